#include "keelbase/serial/BagEntries.h"

#include "keelbase/serial/modSerializeFuncs.h"

namespace keelbase {

int32_t BagEntries::indexOf(const pw::Variant& Index) const
{
    if (items.empty()) return -1;
    switch (Index.type()) {
        case pw::vt::Integer:
        case pw::vt::Long: {
            const int32_t at = Index.toLong();
            return at >= 0 && at < count() ? at : -1;
        }
        case pw::vt::String: {
            const QString name = Index.toString();
            for (size_t i = 0; i < items.size(); ++i)
                if (items[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int32_t>(i);
            return -1;
        }
        default: return -1;
    }
}

const BagEntry* BagEntries::find(const pw::Variant& Index) const
{
    const int32_t at = indexOf(Index);
    return at < 0 ? nullptr : &items[size_t(at)];
}

void BagEntries::remove(const pw::Variant& Index, const QString& source)
{
    const int32_t at = indexOf(Index);
    if (at < 0)
        modSerializeFuncs::raiseArgumentOutOfRange(source, QStringLiteral("Index 参数越界"), QStringLiteral("Index"),
                                                   Index);
    items.erase(items.begin() + at);
}

}  // namespace keelbase
