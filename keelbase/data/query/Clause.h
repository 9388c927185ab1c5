#pragma once
// A written clause: the database text and the record-set text of a
// condition or sort (or of their lists), and which of them ToString gives.

#include "interfaces/Query.h"
#include "keelbase/core/Api.h"
#include "keelbase/core/ValueClass.h"
#include "keelbase/data/query/NullErrorMarks.h"

namespace keelbase {

struct KEELBASE_API ClauseRecord {
    int32_t ClauseType = pw::qoConditionClause;
    int32_t DefaultUseFor = pw::qoUseForRs;
    QString UseForRs;
    QString UseForDB;
    bool IsNull = false;
    bool IsError = false;
};

class KEELBASE_API Clause : public ValueClass<Clause, ClauseRecord>, public NullErrorMarks<Clause> {
public:
    static constexpr const char16_t* kClassName = u"Clause";
    static const std::vector<Field<ClauseRecord>>& fields();

    int32_t ClauseType() const { return record_.ClauseType; }
    void LetClauseType(int32_t v) { record_.ClauseType = v; }
    QString UseForDB() const { return record_.UseForDB; }
    void LetUseForDB(const QString& v) { record_.UseForDB = v; }
    QString UseForRs() const { return record_.UseForRs; }
    void LetUseForRs(const QString& v) { record_.UseForRs = v; }
    int32_t DefaultUseFor() const { return record_.DefaultUseFor; }
    // The record-set text for use 1, the database text for any other.
    QString ToString() override;
    // The serializers re-create the object by the class's default text.
    QString ClassName() override { return libraryText(kClassName); }
    QString Classname() override { return libraryText(kClassName); }

    // Library-internal.
    bool fInit(int32_t lClauseType, int32_t lDefaultUseFor, const QString& sUseForRs, const QString& sUseForDB);
    bool fInitNull(int32_t lClauseType, int32_t lDefaultUseFor);
    bool fInitError(int32_t lClauseType, int32_t lDefaultUseFor);

    const ClauseRecord& stateRecord() const { return record_; }
    const pw::MemberTable* memberTable() const override;
};

}  // namespace keelbase
