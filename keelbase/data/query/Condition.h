#pragma once
// One test on a field of a data class (field, operator, value), or a literal
// condition text, written as a Clause for the database and for a record-set
// filter. Field conditions write their values only as escaped literals and
// their names only when they pass the name check; a literal condition is
// the client's own trusted SQL text.

#include "interfaces/Query.h"
#include "keelbase/core/Api.h"
#include "keelbase/core/ValueClass.h"
#include "keelbase/data/query/Clause.h"
#include "keelbase/data/query/NullErrorMarks.h"

namespace keelbase {

struct KEELBASE_API ConditionRecord {
    bool IsString = false;
    QString sClause;
    QString Field;
    QString FieldInDB;
    int32_t Operator = pw::qoEqual;
    pw::Variant Value;
    int32_t DataType = pw::qoText0;
    bool NeedEncrypt = false;
    QString ViewName;
    bool IsNull = false;
    bool IsError = false;
};

class KEELBASE_API Condition : public ValueClass<Condition, ConditionRecord>, public NullErrorMarks<Condition> {
public:
    static constexpr const char16_t* kClassName = u"Condition";
    static const std::vector<keelbase::Field<ConditionRecord>>& fields();

    QString Field() const { return record_.Field; }
    QString FieldInDB() const { return record_.FieldInDB; }
    int32_t Operator() const { return record_.Operator; }
    pw::Variant Value() const { return record_.Value; }
    int32_t DataType() const { return record_.DataType; }
    bool NeedEncrypt() const { return record_.NeedEncrypt; }
    QString ViewName() const { return record_.ViewName; }
    bool IsString() const { return record_.IsString; }

    // A new literal condition: this condition's database text joined with
    // the other's text (AND for relation 1, OR otherwise).
    pw::Ref<Condition> Append(pw::Variant& vCondition, int32_t UseFor = pw::qoUseForDB,
                              int32_t lRelationshipAlong = pw::qoAnd);
    // Both texts, whatever the use; the use only becomes the clause's
    // default. An unwritable value or name gives the error clause.
    pw::Ref<keelbase::Clause> ToClause(int32_t lUseFor = pw::qoUseForDB);

    // Library-internal.
    void fInit(const QString& sField, const QString& sFieldInDB, int32_t lOperator, const pw::Variant& vValue,
               int32_t lDataType, bool blNeedEncrypt, const QString& sViewName);
    bool fInitEx(const QString& sClause);
    void fInitNull() { record_.IsNull = true; }
    void fInitError() { record_.IsNull = record_.IsError = true; }

    const ConditionRecord& stateRecord() const { return record_; }
    const pw::MemberTable* memberTable() const override;
};

// The view-name prefix of a field name: empty, or the view name followed
// by "_" unless it already ends in one.
KEELBASE_API QString viewPrefixOf(const QString& viewName);

// The names a condition or sort writes pass the one name check; an empty
// name is left as it is, and so is an empty view name.
KEELBASE_API bool namesAreWritable(std::initializer_list<QString> names);

}  // namespace keelbase
