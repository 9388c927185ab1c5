#pragma once
// An event table of names in their published order: the first has
// dispatch id 1, each next one the id after.

#include "platform/Binding.h"

#include <initializer_list>

namespace layerdeck {

inline const pw::MemberTable& numberedEvents(std::initializer_list<const char*> names)
{
    pw::MemberTable t;
    int32_t id = 1;
    for (const char* name : names) t.method(QString::fromLatin1(name), {}, id++);
    return pw::permanentTable(std::move(t));
}

}  // namespace layerdeck
