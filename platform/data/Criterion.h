#pragma once
// The criterion language of record-set filters and searches:
//
//   criterion  := [AND | OR] or-list
//   or-list    := and-list { OR and-list }
//   and-list   := primary { AND primary }
//   primary    := "(" or-list ")" | field operator [literal]
//   field      := name | [name]
//   operator   := = | <> | < | > | <= | >= | LIKE
//   literal    := '…' ('' for a quote) | #date# | [-]number | True | False | Null
//
// Texts compare without regard to case, numbers and dates by value. Null
// equals nothing: "F = Null" and "F <> Null" test for Null, and any other
// comparison with a Null value fails. A comparison with nothing after "="
// or "<>" is the same Null test, as the query objects write it for a null
// date, and one leading AND or OR is skipped, as their condition lists
// begin with one. LIKE takes "*" or "%" for any run of characters.

#include "platform/Variant.h"
#include "platform/data/Api.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace pw::data {

class PW_DATA_API Criterion {
public:
    // Raises 3001 with the reason when the text is not a criterion. An empty
    // or blank text matches every row.
    static Criterion parse(const QString& text);

    // The field names the criterion reads, in the order they appear.
    const std::vector<QString>& fieldNames() const { return names_; }
    // valueOf gives the value of the n-th name of fieldNames().
    bool matches(const std::function<Variant(int nameIndex)>& valueOf) const;

    struct Node;

private:
    std::shared_ptr<const Node> root_;
    std::vector<QString> names_;
};

// Compares two values the way filters and sorts do: Null (and Empty) before
// everything, texts without regard to case, numbers and dates by value,
// otherwise by text. Answers <0, 0 or >0.
PW_DATA_API int compareValues(const Variant& a, const Variant& b);

// "*" and "%" match any run of characters; case is ignored.
PW_DATA_API bool likeMatches(const QString& text, const QString& pattern);

}  // namespace pw::data
