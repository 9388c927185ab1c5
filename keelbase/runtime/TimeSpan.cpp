#include "keelbase/runtime/TimeSpan.h"

#include "platform/Binding.h"

namespace keelbase {

const pw::MemberTable* TimeSpan::memberTable() const
{
    static const pw::MemberTable& table = *new pw::MemberTable(
        pw::MemberTable().get("TotalMilliseconds", pw::bind::member(&TimeSpan::TotalMilliseconds)));
    return &table;
}

}  // namespace keelbase
