#include "sheetcraft/model/WsObjects.h"

#include "sheetcraft/model/IWSObject.h"
#include "sheetcraft/model/PersistFields.h"

#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

namespace sheetcraft {

namespace {
const pw::ClassRegistration wsObjectsClass{"Sheetcraft", "WsObjects",
                                           [] { return pw::Ref<pw::Object>(pw::makeRef<WsObjects>()); }};
}  // namespace

WsObjects::WsObjects() { modMain::RegisterLibrary(); }

WsObjects::~WsObjects() = default;

pw::Ref<IWSObject> WsObjects::Item(int32_t lIndex)
{
    return lIndex >= 0 && lIndex < Count() ? items_[size_t(lIndex)] : nullptr;
}

void WsObjects::SetItem(int32_t lIndex, const pw::Ref<IWSObject>& value)
{
    if (lIndex >= 0 && lIndex < Count()) items_[size_t(lIndex)] = value;
}

int32_t WsObjects::IndexOf(const pw::Variant& Index)
{
    if (Index.type() == pw::vt::Integer || Index.type() == pw::vt::Long) {
        const int32_t at = Index.toLong();
        return at >= 0 && at < Count() ? at : -1;
    }
    if (!Index.isString()) return -1;
    const QString guid = Index.toString();
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i] && items_[i]->GUID().compare(guid, Qt::CaseInsensitive) == 0) return static_cast<int32_t>(i);
    return -1;
}

void WsObjects::Remove(const pw::Variant& Index)
{
    const int32_t at = IndexOf(Index);
    if (at >= 0) items_.erase(items_.begin() + at);
}

void WsObjects::Rebirth(const pw::Ref<WsObjects>& r)
{
    if (r) items_ = r->items_;
}

pw::Ref<WsObjects> WsObjects::Clone(bool bShallow)
{
    if (!bShallow) return deepClone<WsObjects>(*this);
    auto copy = pw::makeRef<WsObjects>();
    copy->items_ = items_;
    return copy;
}

QString WsObjects::ClassName() { return QStringLiteral("Sheetcraft.WsObjects"); }

void WsObjects::WriteProperties(pw::Ref<pw::IProperties>& op)
{
    op->WriteProperty(QStringLiteral("0"), pw::Variant(Count()));
    for (int32_t i = 0; i < Count(); ++i)
        op->WriteProperty(QString::number(i + 1),
                          items_[size_t(i)] ? pw::Variant(items_[size_t(i)]) : pw::Variant(nullptr));
}

void WsObjects::ReadProperties(pw::Ref<pw::IProperties>& op)
{
    // The stored count sizes nothing: items are read one by one, and the
    // first that is missing fails the read long before a false count does.
    const int32_t count = op->ReadProperty(QStringLiteral("0"), pw::Variant(int32_t(0))).toLong();
    std::vector<pw::Ref<IWSObject>> read;
    for (int32_t number = 1; number <= count; ++number) {
        const pw::Variant v = op->ReadProperty(QString::number(number));
        pw::Ref<IWSObject> item = v.isObject() ? pw::refCast<IWSObject>(v.toObject()) : nullptr;
        // A class the reader may not make reads as Nothing: it fails too, so
        // no object is ever dropped without a word.
        if (!item) pw::raise(pw::err::kTypeMismatch, QStringLiteral("WsObjects"));
        read.push_back(convertOldLayout(item));
    }
    items_ = std::move(read);
}

const pw::MemberTable* WsObjects::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable table = pw::MemberTable()
                                             .method("Add", member(&WsObjects::Add))
                                             .get("Count", member(&WsObjects::Count))
                                             .get("Item", member(&WsObjects::Item))
                                             .let("Item", member(&WsObjects::SetItem))
                                             .set("Item", member(&WsObjects::SetItem))
                                             .method("Clear", member(&WsObjects::Clear))
                                             .method("IndexOf", member(&WsObjects::IndexOf))
                                             .method("Remove", member(&WsObjects::Remove))
                                             .method("Rebirth", member(&WsObjects::Rebirth))
                                             .method("Clone", member(&WsObjects::Clone));
    return &table;
}

}  // namespace sheetcraft
