/*
 * Keeps the process-wide list of page object kinds, filled by KindRegistration and searched by
 * findKind, where the first entry of a name wins.
 */
#include "sheetcraft/model/KindRegistry.h"

namespace sheetcraft {

namespace {
std::vector<KindEntry>& kinds()
{
    // Made on first use: registrations run while the library loads.
    static std::vector<KindEntry> list;
    return list;
}
}  // namespace

KindRegistration::KindRegistration(const KindEntry& entry)
    : creation_(QStringLiteral("Sheetcraft"), QString::fromLatin1(entry.name), [make = entry.make] { return make(); })
{
    kinds().push_back(entry);
}

const std::vector<KindEntry>& registeredKinds() { return kinds(); }

const KindEntry* findKind(QStringView className)
{
    // Without a dot lastIndexOf gives -1, so mid(0) keeps the whole name; "Sheetcraft.Picture"
    // becomes "Picture".
    const QStringView name = className.mid(className.lastIndexOf(u'.') + 1);
    for (const KindEntry& kind : kinds())
        if (name == QLatin1String(kind.name)) return &kind;
    return nullptr;
}

}  // namespace sheetcraft
