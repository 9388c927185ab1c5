#pragma once
// An ordered list of conditions and text entries, each with the relation
// that joins it to what comes before and a parenthesis code, written as one
// condition Clause. A text entry is the client's own trusted SQL text.

#include "interfaces/Query.h"
#include "keelbase/core/Api.h"
#include "keelbase/core/ValueClass.h"
#include "keelbase/data/query/Condition.h"
#include "keelbase/data/query/NullErrorMarks.h"

#include <vector>

namespace keelbase {

struct KEELBASE_API ConditionClauseRecord {
    // Four parallel arrays, one element per entry in the order appended.
    std::vector<pw::Variant> Conditions;  // a Condition object or a text
    std::vector<int32_t> RelationshipAlongs;
    std::vector<int32_t> Parentheses;
    std::vector<bool> IsConditions;
    int32_t CdCount = 0;     // Condition entries
    int32_t EntryCount = 0;  // all entries
    bool IsNull = false;
    bool IsError = false;
};

class KEELBASE_API ConditionClause : public ValueClass<ConditionClause, ConditionClauseRecord>,
                                     public NullErrorMarks<ConditionClause> {
public:
    static constexpr const char16_t* kClassName = u"ConditionClause";
    static const std::vector<keelbase::Field<ConditionClauseRecord>>& fields();

    // Appends lParenthesesCount text entries; only the first keeps the relation.
    bool AppendString(int32_t lRelationshipAlong = pw::qoAnd, const QString& sClause = {},
                      int32_t lParentheses = pw::qoNoParentheses, int32_t lParenthesesCount = 1);
    // A text becomes a literal condition, a Condition is appended itself;
    // false (and nothing appended) for anything else.
    bool Append(pw::Variant& vCondition, int32_t lRelationshipAlong = pw::qoAnd,
                int32_t lParentheses = pw::qoNoParentheses);
    // A field condition without a view name.
    bool AppendEx(const QString& sField, const QString& sFieldInDB, int32_t lOperator, const pw::Variant& vValue,
                  int32_t lDataType = 0, bool blNeedEncrypt = false, int32_t lRelationshipAlong = pw::qoAnd,
                  int32_t lParentheses = pw::qoNoParentheses);
    int32_t Count() const { return record_.CdCount; }
    // The Index-th Condition entry itself; a new null Condition outside the range.
    pw::Ref<Condition> Item(int32_t Index) const;
    pw::Ref<Clause> ToClause(int32_t lUseFor = pw::qoUseForDB);

    // Library-internal.
    bool fInitEx(const QString& sClause);
    bool fAppend(pw::Variant& vCondition, int32_t lRelationshipAlong, int32_t lParentheses)
    {
        return Append(vCondition, lRelationshipAlong, lParentheses);
    }
    void fInitNull() { record_.IsNull = true; }
    void fInitError() { record_.IsNull = record_.IsError = true; }

    const ConditionClauseRecord& stateRecord() const { return record_; }
    const pw::MemberTable* memberTable() const override;

private:
    void appendEntry(const pw::Variant& item, bool isCondition, int32_t relation, int32_t parentheses);
};

}  // namespace keelbase
