#pragma once
// The shared work of ConditionStatic and SortStatic: clauses of any value,
// conversions into the four query classes, and the tests of a family.

#include "keelbase/core/Api.h"
#include "keelbase/data/query/Clause.h"

namespace keelbase::modStaticFuncsForCdSt {

// Object kinds: 0 Condition, 1 ConditionClause, 2 Sort, 3 SortClause.
inline constexpr int32_t kConditionKind = 0;
inline constexpr int32_t kConditionClauseKind = 1;
inline constexpr int32_t kSortKind = 2;
inline constexpr int32_t kSortClauseKind = 3;

enum class Family { Condition, Sort };

// Value kinds within a family: 1 a text, 3 the single class, 4 the list
// class, 0 anything else.
KEELBASE_API int32_t QueryValueKind(const pw::Variant& vValue, Family family);
KEELBASE_API bool IsUsableValue(const pw::Variant& vValue, Family family);
// A text's literal clause, a family object's own clause, or the family's
// error clause for anything else.
KEELBASE_API pw::Ref<Clause> ClauseOf(const pw::Variant& vValue, int32_t lUseFor, Family family);
KEELBASE_API QString ClauseTextOf(const pw::Variant& vValue, int32_t lUseFor, Family family);
// True for a condition or condition list that cannot be written (its clause
// is the error clause): a query, filter or search with it must not run, as
// its empty text would restrict nothing.
KEELBASE_API bool IsRefusedCondition(const pw::Variant& vValue);
KEELBASE_API pw::Ref<pw::Object> NewQueryObject(int32_t kind);
KEELBASE_API bool IsQueryObjectOfKind(const pw::Variant& vValue, int32_t kind);
// A text as a literal, an object of the kind itself, a family single in a
// new list; the null instance for Nothing, missing or Empty, the error
// instance otherwise. A sort list has neither: a new empty list instead.
KEELBASE_API pw::Ref<pw::Object> ConvertToQueryObject(const pw::Variant& vValue, int32_t kind);

}  // namespace keelbase::modStaticFuncsForCdSt
