#include "layerdeck/layers/Global.h"

#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

PW_CLASS_ENTRY("Layerdeck")

namespace layerdeck {

namespace {
const pw::ClassRegistration globalClass{kLibraryName, "Global",
                                        [] { return pw::Ref<pw::Object>(pw::makeRef<Global>()); }};
}  // namespace

const pw::MemberTable* Global::memberTable() const
{
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable());
    return &table;
}

}  // namespace layerdeck
