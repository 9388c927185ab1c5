// Fills the core's entry that tells the query objects apart, as the library
// loads: the core's modFuncs::QueryObjectKind cannot include this layer.

#include "keelbase/core/UpperLayers.h"
#include "keelbase/data/query/Clause.h"
#include "keelbase/data/query/Condition.h"
#include "keelbase/data/query/ConditionClause.h"
#include "keelbase/data/query/Sort.h"

namespace keelbase {

namespace {
// In this order: Condition, ConditionClause, Sort, SortClause, Clause.
int32_t queryKindOf(const pw::Ref<pw::Object>& object)
{
    if (pw::refCast<Condition>(object)) return 0;
    if (pw::refCast<ConditionClause>(object)) return 1;
    if (pw::refCast<Sort>(object)) return 2;
    if (pw::refCast<SortClause>(object)) return 3;
    if (pw::refCast<Clause>(object)) return 4;
    return -1;
}

const bool kQueryKindRegistered = [] {
    upperLayers().queryObjectKind = &queryKindOf;
    return true;
}();
}  // namespace

}  // namespace keelbase
