#pragma once
// Sort keys and sort lists: a field with a direction, or a literal sort
// text, written as a sort Clause for a record set and for the ordering list
// of a statement. Field keys write only checked names; a literal sort is the
// client's own trusted SQL text.

#include "interfaces/Query.h"
#include "keelbase/core/Api.h"
#include "keelbase/core/ValueClass.h"
#include "keelbase/data/metadata/AlwaysUsable.h"
#include "keelbase/data/query/Clause.h"

#include <vector>

namespace keelbase {

struct KEELBASE_API SortRecord {
    bool IsString = false;
    QString sClause;
    QString Field;
    QString FieldInDB;
    int32_t SortType = 0;
    QString ViewName;
    bool IsNull = false;
    bool IsError = false;
};

class KEELBASE_API Sort : public ValueClass<Sort, SortRecord>, public virtual pw::IUsable {
public:
    static constexpr const char16_t* kClassName = u"Sort";
    static const std::vector<keelbase::Field<SortRecord>>& fields();

    QString Field() const { return record_.Field; }
    QString FieldInDB() const { return record_.FieldInDB; }
    int32_t SortType() const { return record_.SortType; }
    QString ViewName() const { return record_.ViewName; }
    bool IsString() const { return record_.IsString; }

    // A new literal sort: this key's database text, ", " and the other's text.
    pw::Ref<Sort> Append(pw::Variant& vSort, int32_t UseFor = pw::qoUseForDB);
    // The null clause for a null or error key; the error clause for a name
    // the check refuses.
    pw::Ref<Clause> ToClause(int32_t lUseFor = pw::qoUseForDB);

    // Null also for a literal without text and a field key without names.
    bool Usable(pw::Variant& oErrInfos) override;
    bool IsNull() override;
    bool IsError(pw::Variant& oErrInfos) override;

    // A bag without "SortType" reads an ascending key.
    void ReadProperties(pw::Ref<pw::IProperties>& op) override;
    void ReadProperties(pw::IProperties& op) override;

    // Library-internal.
    bool fInit(const QString& sField, const QString& sFieldInDB, int32_t lSortType, const QString& sViewName);
    bool fInitEx(const QString& sClause);
    bool fInitNull();
    bool fInitError();

    const pw::MemberTable* memberTable() const override;
};

struct KEELBASE_API SortClauseRecord {
    std::vector<pw::Variant> Items;  // Sort references, in the order appended
    int32_t Count = 0;
};

class KEELBASE_API SortClause : public ValueClass<SortClause, SortClauseRecord>, public AlwaysUsable {
public:
    static constexpr const char16_t* kClassName = u"SortClause";
    static const std::vector<keelbase::Field<SortClauseRecord>>& fields();

    // A text becomes a literal key, a Sort is appended itself; false otherwise.
    bool Append(pw::Variant& vSort);
    bool AppendEx(const QString& sField = {}, const QString& sFieldInDB = {}, int32_t lSortType = pw::qoAscending);
    int32_t Count() const { return record_.Count; }
    // The usable keys' texts joined by ","; two empty texts when none is.
    pw::Ref<Clause> ToClause(int32_t lUseFor = pw::qoUseForDB);
    // The stored key; a new null sort outside the list.
    pw::Ref<keelbase::Sort> Item(int32_t Index) const;

    // Library-internal.
    bool fInitEx(const QString& sClause);
    bool fAppend(pw::Variant& vSort) { return Append(vSort); }

    const pw::MemberTable* memberTable() const override;

private:
    void appendKey(const pw::Ref<keelbase::Sort>& key);
};

}  // namespace keelbase
