#pragma once
// The codes of the query objects (conditions, sorts and their lists, update
// lists, aggregate and list-value items), shared with the data libraries
// that build queries.

#include <cstdint>

namespace pw {

// The comparison of a condition. Every other code above 5 is NOT IN too.
enum qoOperatorEnum : int32_t {
    qoEqual = 0,
    qoGreater = 1,
    qoGreaterOrEqual = 2,
    qoNotEqual = 3,
    qoLess = 4,
    qoLessOrEqual = 5,
    qoIn = 6,
    qoNotIn = 7,
    qoLike = 10,
};

// Which text of a clause is meant: the record-set filter or sort, or the database's.
enum qoUseForEnum : int32_t {
    qoUseForRs = 1,
    qoUseForDB = 2,
};

// How an entry joins the entries before it; every value but 1 is OR.
enum qoRelationshipEnum : int32_t {
    qoAnd = 1,
    qoOr = 2,
};

// Whether an entry of a condition list stands in parentheses.
enum qoParenthesesEnum : int32_t {
    qoNoParentheses = 0,
    qoParentheses = 1,
};

enum qoClauseTypeEnum : int32_t {
    qoConditionClause = 0,
    qoSortClause = 1,
};

// How a value is written as a literal; 0 is text as well, any other value
// has no literal.
enum qoDataTypeEnum : int32_t {
    qoText0 = 0,
    qoNumber = 1,
    qoDate = 2,
    qoBoolean = 3,
    qoText = 4,
};

enum qoSortTypeEnum : int32_t {
    qoAscending = 1,
    qoDescending = 2,
};

// Setting bits of a list-value item.
enum qoListValueSettingEnum : int32_t {
    qoListSkipNull = 1,
    qoListDistinct = 2,
};

}  // namespace pw
