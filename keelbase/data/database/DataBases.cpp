#include "keelbase/data/database/DataBases.h"

#include "keelbase/core/ValueClassTable.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

namespace keelbase {

namespace {
const pw::ClassRegistration dataBasesClass{"Keelbase", "DataBases",
                                           [] { return pw::Ref<pw::Object>(pw::makeRef<DataBases>()); }};
}  // namespace

const std::vector<Field<KeyedListRecord>>& DataBases::fields()
{
    static const std::vector<Field<KeyedListRecord>> list = keyedListFields<KeyedListRecord>();
    return list;
}

const pw::MemberTable* DataBases::memberTable() const
{
    using pw::bind::member;
    using L = DataBases;
    using Db = pw::Ref<pw::IDataBase>;
    static const pw::MemberTable& table = pw::permanentTable(withProtocol(
        pw::MemberTable()
            .get("AllKeys", member(&L::AllKeys))
            .get("Keys", member(&L::Keys))
            .method("Add", member(static_cast<int32_t (L::*)(const Db&)>(&L::Add)))
            .get("Item", member(static_cast<Db (L::*)(pw::Variant&)>(&L::Item)), pw::DISPID_VALUE)
            .let("Item", member(static_cast<void (L::*)(pw::Variant&, const Db&)>(&L::LetItem)), pw::DISPID_VALUE)
            .set("Item", member(static_cast<void (L::*)(pw::Variant&, const Db&)>(&L::SetItem)), pw::DISPID_VALUE)
            .method("Contains", member(static_cast<bool (L::*)(pw::Variant&)>(&L::Contains)))
            .method("IndexOf", member(static_cast<int32_t (L::*)(pw::Variant&)>(&L::IndexOf)))
            .get("Count", member(static_cast<int32_t (L::*)()>(&L::Count)))
            .method("Remove", member(static_cast<void (L::*)(pw::Variant&)>(&L::Remove)))
            .method("RemoveAt", member(static_cast<void (L::*)(int32_t)>(&L::RemoveAt)))
            .method("Clear", member(static_cast<void (L::*)()>(&L::Clear)))
            .method("CopyTo", member(static_cast<void (L::*)(pw::Variant&, pw::Variant&)>(&L::CopyTo)))
            .method("Insert", member(static_cast<void (L::*)(int32_t, const Db&)>(&L::Insert)))
            .method("GetEnumerator",
                    member(static_cast<pw::Ref<pw::IEnumerator> (L::*)(pw::Variant&, pw::Variant&)>(&L::GetEnumerator)))
            .method("NewEnum", member(static_cast<pw::Ref<pw::Object> (L::*)()>(&L::NewEnum)))));
    return &table;
}

}  // namespace keelbase
