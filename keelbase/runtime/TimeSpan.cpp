/*
 * Shows late-bound callers the total milliseconds as a get with no let, through a table built once
 * and shared.
 */
#include "keelbase/runtime/TimeSpan.h"

#include "platform/Binding.h"

namespace keelbase {

const pw::MemberTable* TimeSpan::memberTable() const
{
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable().get("TotalMilliseconds", pw::bind::member(&TimeSpan::TotalMilliseconds)));
    return &table;
}

}  // namespace keelbase
