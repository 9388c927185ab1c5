#include "keelbase/runtime/Util.h"

#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/data/Recordset.h"

namespace keelbase {

namespace {
const pw::ClassRegistration utilClassRegistration{"Keelbase", "Util",
                                                  [] { return pw::Ref<pw::Object>(pw::makeRef<Util>()); }};
}  // namespace

pw::Ref<pw::Object> Util::ReadRecordset(pw::Variant& bData)
{
    if (!bData.isArray() || !bData.array().isSized()) return nullptr;
    pw::SystemStream stream(bData.toBytes());
    return pw::data::Recordset::load(stream);
}

const pw::MemberTable* Util::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable().method("ReadRecordset", member(&Util::ReadRecordset)));
    return &table;
}

}  // namespace keelbase
