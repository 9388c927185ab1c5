#pragma once
// Shared value helpers of the library: assignment of tagged values, back
// references, array searches and the SQL text of values for the query
// builder. Library-internal; no state of its own.

#include "keelbase/core/Api.h"
#include "platform/Object.h"
#include "platform/Variant.h"

#include <QString>

#include <cstdint>

namespace keelbase::modFuncs {

// The target takes the source as it is: an object by counted reference,
// anything else (texts and arrays included) as a copy.
KEELBASE_API void AssignVariant(pw::Variant& target, pw::Variant& source);

// Plain value assignment: an object source gives its default value (raising
// 438 when it has none, 91 for Nothing). Answers Empty.
KEELBASE_API pw::Variant LetVariant(pw::Variant& target, pw::Variant& source);

// Back references are weak, so this locks one: Nothing when it is empty or
// its target has ended.
template <class T>
pw::Ref<T> ObjectFromPointer(const pw::WeakRef<T>& reference)
{
    return reference.lock();
}

// Data-type categories of values (the data types of conditions and update seeds).
inline constexpr int32_t kCategoryText = 0;
inline constexpr int32_t kCategoryNumber = 1;
inline constexpr int32_t kCategoryDate = 2;
inline constexpr int32_t kCategoryBoolean = 3;
inline constexpr int32_t kCategoryText2 = 4;
inline constexpr int32_t kCategoryArray = 5;
inline constexpr int32_t kCategoryObject = 6;
inline constexpr int32_t kCategoryOther = 7;

KEELBASE_API int32_t DataTypeCategoryOf(int32_t kind);

// Writes the database literal and the record-set filter literal of a value.
// False when the category has no literal or check refuses the text (outputs
// untouched), or when the value cannot be written (outputs emptied).
KEELBASE_API bool FormatSqlLiteral(const pw::Variant& value, int32_t category, bool encode, bool check,
                                   QString& databaseLiteral, QString& filterLiteral);

KEELBASE_API QString EncodeValue(const QString& text);

// The number a text begins with (the platform's reader).
using pw::text::leadingNumber;

// The language's "=": numbers by value, texts by character codes, Empty as 0
// or the empty text; a number never equals a text and Null equals nothing.
KEELBASE_API bool valuesEqual(const pw::Variant& first, const pw::Variant& second);

// The thread's current database category (0 Access file, 1 SQL Server),
// which the literals follow; 0 until set on the thread. The data layer's
// DataBaseStatic.Category reads and writes this one value.
KEELBASE_API int32_t DatabaseCategory();
KEELBASE_API void LetDatabaseCategory(int32_t category);

// The one check of a name that enters SQL text (field, column, view, key or
// alias): outer blanks aside, a plain identifier (letters of any script,
// digits and "_", not starting with a digit), two of them joined by one
// ".", or a name in square brackets holding no "]", no '"', no line break
// and no control character.
KEELBASE_API bool IsSqlName(const QString& name);

// A field name that is a reserved word, in brackets; the empty text for blanks.
KEELBASE_API QString QuoteReservedFieldName(const QString& fieldName);

// 0 Condition, 1 ConditionClause, 2 Sort, 3 SortClause, 4 Clause, -1 anything else.
KEELBASE_API int32_t QueryObjectKind(pw::Variant& value);

KEELBASE_API bool IsArrayWithItems(pw::Variant& value);

// Search modes of IndexOfInArray.
inline constexpr int32_t kSearchText = 0;
inline constexpr int32_t kSearchEqual = 1;
inline constexpr int32_t kSearchCompare = 5;

// Index of the first matching element of the first dimension, or -1. A value
// that is not a sized array raises (13, 9), as do values that cannot be compared.
KEELBASE_API int32_t IndexOfInArray(pw::Variant& array, pw::Variant& value, int32_t mode, bool ignoreCase);

// -1, 0 or 1. Values of different kinds compare as equal; Null and Empty
// sort first.
KEELBASE_API int32_t CompareVariants(pw::Variant& first, pw::Variant& second);

// Listing flags of ListColumnValues.
inline constexpr int32_t kListSkipNull = 1;
inline constexpr int32_t kListDistinct = 2;

// The texts prefix + value + suffix of one column of rows (field, record),
// 0-based; a never-sized array when nothing was listed.
KEELBASE_API pw::Variant ListColumnValues(pw::Variant& rows, int16_t column, int32_t flags, pw::Variant prefix,
                                          pw::Variant suffix);

}  // namespace keelbase::modFuncs
