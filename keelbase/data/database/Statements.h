#pragma once
// One piece of work for a database and its outcome: a statement (SQL,
// classified once by its leading keyword), an operation pairing it with the
// result a run fills, an ordered batch of operations, and the result
// (succeeded, the value a query returned, the error record). None holds a
// connection; a database object runs them.

#include "interfaces/Library.h"
#include "keelbase/core/Api.h"
#include "keelbase/core/ErrInfo.h"
#include "keelbase/core/KeyedList.h"
#include "keelbase/core/ValueClass.h"

namespace keelbase {

// Statement kinds.
enum SQLTypeEnum : int32_t { qoSqlUnknown = 0, qoSqlInsert = 1, qoSqlUpdate = 2, qoSqlDelete = 3, qoSqlSelect = 4 };

struct KEELBASE_API SQLRecord {
    QString Text;
    int32_t SQLType = qoSqlUnknown;
    bool IsBadOne = false;
    bool IsNull = false;
    bool IsError = false;
};

class KEELBASE_API SQL : public ValueClass<SQL, SQLRecord>, public virtual pw::IUsable {
public:
    static constexpr const char16_t* kClassName = u"SQL";
    static const std::vector<Field<SQLRecord>>& fields();

    int32_t SQLType() const { return record_.SQLType; }
    bool IsBadOne() const { return record_.IsBadOne; }
    QString Text() const { return record_.Text; }

    bool Usable(pw::Variant& oErrInfos) override;
    bool IsNull() override;
    bool IsError(pw::Variant& oErrInfos) override;

    // Library-internal.
    void fInit(const QString& sSQL);
    void fInitNull() { record_.IsNull = true; }
    void fInitError() { record_.IsNull = record_.IsError = record_.IsBadOne = true; }

    const pw::MemberTable* memberTable() const override;
};

struct KEELBASE_API DBOperateResultRecord {
    bool Succeed = false;
    pw::Variant Value;
    pw::Ref<ErrInfo> ErrorInfo = nullErrInfo();
    bool IsError = false;
    bool IsNull = false;

    static pw::Ref<ErrInfo> nullErrInfo();
};

class KEELBASE_API DBOperateResult : public ValueClass<DBOperateResult, DBOperateResultRecord>,
                                     public virtual pw::IUsable {
public:
    static constexpr const char16_t* kClassName = u"DBOperateResult";
    static const std::vector<Field<DBOperateResultRecord>>& fields();

    bool Succeed() const { return record_.Succeed; }
    void LetSucceed(bool value) { record_.Succeed = value; }
    pw::Variant Value() const { return record_.Value; }
    void LetValue(const pw::Variant& value) { record_.Value = value; }
    pw::Ref<ErrInfo> ErrorInfo() const { return record_.ErrorInfo; }
    // Additive, not persisted: the rows the last run changed (0 for a query
    // and before any run), so an UPDATE that matched nothing can be told
    // from one that changed rows.
    double RecordsAffected() const { return recordsAffected_; }

    bool Usable(pw::Variant& oErrInfos) override;
    bool IsNull() override { return record_.IsNull; }
    bool IsError(pw::Variant& oErrInfos) override;

    // Library-internal: what a run reports.
    void fSucceeded(int64_t affected);
    void fFailed(int32_t number, const QString& description);

    const pw::MemberTable* memberTable() const override;

private:
    double recordsAffected_ = 0;
};

struct KEELBASE_API DBOperationRecord {
    pw::Ref<keelbase::SQL> Sql = pw::makeRef<keelbase::SQL>();
    pw::Ref<DBOperateResult> Result = pw::makeRef<DBOperateResult>();
    bool IsError = false;
    bool IsNull = false;
};

class KEELBASE_API DBOperation : public ValueClass<DBOperation, DBOperationRecord>, public virtual pw::IUsable {
public:
    static constexpr const char16_t* kClassName = u"DBOperation";
    static const std::vector<Field<DBOperationRecord>>& fields();

    pw::Ref<keelbase::SQL> GetSQL() const { return record_.Sql; }
    void LetSQL(const pw::Ref<keelbase::SQL>& value) { record_.Sql = value; }
    // 0 without a recognised statement; 1 INSERT or UPDATE; 2 DELETE or SELECT.
    int32_t OperationType() const;
    pw::Ref<DBOperateResult> Result() const { return record_.Result; }
    void LetResult(const pw::Ref<DBOperateResult>& value) { record_.Result = value; }

    bool Usable(pw::Variant& oErrInfos) override;
    bool IsNull() override { return record_.IsNull; }
    bool IsError(pw::Variant& oErrInfos) override;

    // Library-internal.
    void fInit(const pw::Ref<keelbase::SQL>& oSQL) { record_.Sql = oSQL; }
    void fInitNull() { record_.IsNull = true; }

    const pw::MemberTable* memberTable() const override;
};

// A new operation over vSQL: a text becomes a new statement, a SQL object
// the statement itself; anything else leaves the operation without one,
// which no database runs.
KEELBASE_API pw::Ref<DBOperation> newOperationFor(const pw::Variant& vSQL);

// A batch: every entry's key is the empty text.
class KEELBASE_API DBOperations : public KeyedList<DBOperations, DBOperation> {
public:
    static constexpr const char16_t* kClassName = u"DBOperations";
    static const std::vector<Field<KeyedListRecord>>& fields();
    static pw::Variant keyOf(DBOperation&) { return pw::Variant(QString()); }

    const pw::MemberTable* memberTable() const override;
};

}  // namespace keelbase
