/*
 * Turns statement text into typed SQL objects, carries them in operations and records what a run
 * reports. Text enters through newOperationFor, which has SQL::fInit classify it; a database
 * object reads the type to decide whether to run it, then calls fSucceeded or fFailed on the
 * operation's result. The IsNull and IsError flags in the records mark the object itself; the
 * outcome of a run is in Succeed.
 */
#include "keelbase/data/database/Statements.h"

#include "keelbase/core/ValueClassTable.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

namespace keelbase {

namespace {
const pw::ClassRegistration sqlClassRegistration{"Keelbase", "SQL", [] { return pw::Ref<pw::Object>(pw::makeRef<SQL>()); }};
const pw::ClassRegistration dbOperationClassRegistration{
    "Keelbase", "DBOperation", [] { return pw::Ref<pw::Object>(pw::makeRef<DBOperation>()); }};
const pw::ClassRegistration dbOperationsClassRegistration{
    "Keelbase", "DBOperations", [] { return pw::Ref<pw::Object>(pw::makeRef<DBOperations>()); }};
const pw::ClassRegistration dbOperateResultClassRegistration{
    "Keelbase", "DBOperateResult", [] { return pw::Ref<pw::Object>(pw::makeRef<DBOperateResult>()); }};

// Hands a new, empty list to a caller that asked for one.
void giveEmptyErrInfos(pw::Variant& oErrInfos)
{
    // A missing argument means the caller wants no list; otherwise whatever the variant held is
    // replaced.
    if (!oErrInfos.isMissing()) oErrInfos = pw::Variant(pw::makeRef<ErrInfos>());
}

// The same source text that pDataBaseLocal raises its errors with, so recorded and raised errors
// agree.
const QString kDatabaseSource = QStringLiteral("Keelbase.pDataBaseAccess");
}  // namespace

// ---------------------------------------------------------------- SQL

const std::vector<Field<SQLRecord>>& SQL::fields()
{
    using R = SQLRecord;
    static const std::vector<Field<R>> list{field(u"SQLText"_qs, &R::Text), field(u"SQLType"_qs, &R::SQLType),
                                            field(u"IsBadOne"_qs, &R::IsBadOne), field(u"IsNull"_qs, &R::IsNull),
                                            field(u"IsError"_qs, &R::IsError)};
    return list;
}

// Classifies by the start of the text alone. Two blanks, a line break and "select 1 " give a Text
// of the line break and "select 1", a head of "SELECT 1" and the type qoSqlSelect. "CREATE TABLE
// t" matches nothing and ends as qoSqlUnknown with IsBadOne set, which pDataBaseLocal refuses to
// run.
void SQL::fInit(const QString& sSQL)
{
    // Only blanks are trimmed from the text; the keyword is looked for after
    // any white space, so a leading line break stays in Text.
    qsizetype first = 0, last = sSQL.size();
    while (first < last && sSQL[first] == u' ') ++first;
    while (last > first && sSQL[last - 1] == u' ') --last;
    record_.Text = sSQL.mid(first, last - first);
    const QString head = record_.Text.trimmed().toUpper();
    record_.IsBadOne = false;
    // Tested ahead of the length check, as the word has only five letters. A data-shape command
    // yields rows, so it counts as a query.
    if (head.startsWith(u"SHAPE")) {
        record_.SQLType = qoSqlSelect;
        return;
    }
    // Each keyword below has six letters, so a shorter text can match none.
    if (record_.Text.size() >= 6) {
        static const std::pair<QStringView, int32_t> keywords[] = {
            {u"SELECT", qoSqlSelect}, {u"INSERT", qoSqlInsert}, {u"UPDATE", qoSqlUpdate}, {u"DELETE", qoSqlDelete}};
        for (auto [keyword, type] : keywords)
            if (head.startsWith(keyword)) {
                record_.SQLType = type;
                return;
            }
    }
    record_.SQLType = qoSqlUnknown;
    record_.IsBadOne = true;
}

// A freshly made object is null through its empty text, although its IsNull flag is false.
bool SQL::IsNull() { return record_.Text.isEmpty() || record_.IsNull; }

bool SQL::IsError(pw::Variant& oErrInfos)
{
    giveEmptyErrInfos(oErrInfos);
    // An unrecognised statement counts as an error even when its IsError flag is not set.
    return record_.IsError || record_.IsBadOne;
}

bool SQL::Usable(pw::Variant& oErrInfos)
{
    giveEmptyErrInfos(oErrInfos);
    // The caller's list was already given above; a missing variant keeps IsError from making a
    // second one.
    pw::Variant none = pw::Variant::missing();
    return !IsNull() && !IsError(none);
}

const pw::MemberTable* SQL::memberTable() const
{
    using pw::bind::member;
    using T = SQL;
    static const pw::MemberTable& table =
        pw::permanentTable(withProtocol(pw::MemberTable()
                                            .get("SQLType", member(&T::SQLType))
                                            .get("IsBadOne", member(&T::IsBadOne))
                                            .get("Text", member(&T::Text))
                                            .method("Usable", member<T>(&T::Usable))
                                            .get("IsNull", member<T>(&T::IsNull))
                                            .method("IsError", member<T>(&T::IsError))));
    return &table;
}

// ---------------------------------------------------------------- DBOperateResult

pw::Ref<ErrInfo> DBOperateResultRecord::nullErrInfo()
{
    // Gives a new result an error record marked null, so ErrorInfo has an object to answer before
    // any run. Each call makes its own record: fFailed refills it in place, and a shared one would
    // show one result's error in another.
    auto record = pw::makeRef<ErrInfo>();
    record->fInitNull();
    return record;
}

const std::vector<Field<DBOperateResultRecord>>& DBOperateResult::fields()
{
    using R = DBOperateResultRecord;
    static const std::vector<Field<R>> list{field(u"Succeed"_qs, &R::Succeed), field(u"Value"_qs, &R::Value),
                                            field(u"ErrorInfo"_qs, &R::ErrorInfo), field(u"IsError"_qs, &R::IsError),
                                            field(u"IsNull"_qs, &R::IsNull)};
    return list;
}

void DBOperateResult::fSucceeded(int64_t affected)
{
    record_.Succeed = true;
    // A 64-bit count held as a double, exact up to 2^53.
    recordsAffected_ = static_cast<double>(affected);
}

void DBOperateResult::fFailed(int32_t number, const QString& description)
{
    // Refilled in place: a caller holding the error record sees the new error.
    auto fresh = pw::makeRef<ErrInfo>();
    fresh->fInit({}, number, kDatabaseSource, description);
    // Rebirth needs a record to refill, so a result without one gets a null record first.
    if (!record_.ErrorInfo) record_.ErrorInfo = DBOperateResultRecord::nullErrInfo();
    record_.ErrorInfo->Rebirth(fresh);
    record_.Succeed = false;
    recordsAffected_ = 0;
}

bool DBOperateResult::IsError(pw::Variant& oErrInfos)
{
    giveEmptyErrInfos(oErrInfos);
    // Answers the record's flag, which fFailed does not touch: a failed run shows in Succeed being
    // false.
    return record_.IsError;
}

bool DBOperateResult::Usable(pw::Variant& oErrInfos)
{
    giveEmptyErrInfos(oErrInfos);
    return !record_.IsNull && !record_.IsError;
}

const pw::MemberTable* DBOperateResult::memberTable() const
{
    using pw::bind::member;
    using T = DBOperateResult;
    // Value has both a let and a set row because it may hold a plain value or an object, such as a
    // record set.
    static const pw::MemberTable& table =
        pw::permanentTable(withProtocol(pw::MemberTable()
                                            .get("Succeed", member(&T::Succeed))
                                            .let("Succeed", member(&T::LetSucceed))
                                            .get("Value", member(&T::Value))
                                            .let("Value", member(&T::LetValue))
                                            .set("Value", member(&T::LetValue))
                                            .get("ErrorInfo", member(&T::ErrorInfo))
                                            .get("RecordsAffected", member(&T::RecordsAffected))
                                            .method("Usable", member<T>(&T::Usable))
                                            .get("IsNull", member<T>(&T::IsNull))
                                            .method("IsError", member<T>(&T::IsError))));
    return &table;
}

// ---------------------------------------------------------------- DBOperation

const std::vector<Field<DBOperationRecord>>& DBOperation::fields()
{
    using R = DBOperationRecord;
    static const std::vector<Field<R>> list{field(u"SQL"_qs, &R::Sql), field(u"Result"_qs, &R::Result),
                                            field(u"IsError"_qs, &R::IsError), field(u"IsNull"_qs, &R::IsNull)};
    return list;
}

int32_t DBOperation::OperationType() const
{
    // LetSQL stores a null reference as readily as a statement, so there may be none to ask.
    if (!record_.Sql) return 0;
    switch (record_.Sql->SQLType()) {
        case qoSqlInsert:
        case qoSqlUpdate: return 1;
        case qoSqlDelete:
        case qoSqlSelect: return 2;
        default: return 0;
    }
}

bool DBOperation::IsError(pw::Variant& oErrInfos)
{
    giveEmptyErrInfos(oErrInfos);
    return record_.IsError;
}

bool DBOperation::Usable(pw::Variant& oErrInfos)
{
    giveEmptyErrInfos(oErrInfos);
    return !record_.IsNull && !record_.IsError;
}

const pw::MemberTable* DBOperation::memberTable() const
{
    using pw::bind::member;
    using T = DBOperation;
    static const pw::MemberTable& table =
        pw::permanentTable(withProtocol(pw::MemberTable()
                                            .get("SQL", member(&T::GetSQL))
                                            .let("SQL", member(&T::LetSQL))
                                            .set("SQL", member(&T::LetSQL))
                                            .get("OperationType", member(&T::OperationType))
                                            .get("Result", member(&T::Result))
                                            .let("Result", member(&T::LetResult))
                                            .set("Result", member(&T::LetResult))
                                            .method("Usable", member<T>(&T::Usable))
                                            .get("IsNull", member<T>(&T::IsNull))
                                            .method("IsError", member<T>(&T::IsError))));
    return &table;
}

// Starts from an operation whose default record already holds an empty SQL. A vSQL of 5 leaves
// that statement in place with the type qoSqlUnknown, so OperationType answers 0 and ExecuteOne
// returns false. A SQL object is shared with the caller, so classifying it again would also change
// this operation.
pw::Ref<DBOperation> newOperationFor(const pw::Variant& vSQL)
{
    auto operation = pw::makeRef<DBOperation>();
    if (vSQL.isString()) {
        auto sql = pw::makeRef<keelbase::SQL>();
        sql->fInit(vSQL.toString());
        operation->fInit(sql);
    } else if (auto sql = vSQL.isObject() ? pw::refCast<keelbase::SQL>(vSQL.toObject()) : nullptr) {
        operation->fInit(sql);
    }
    return operation;
}

// ---------------------------------------------------------------- DBOperations

const std::vector<Field<KeyedListRecord>>& DBOperations::fields()
{
    static const std::vector<Field<KeyedListRecord>> list = keyedListFields<KeyedListRecord>();
    return list;
}

// Since all keys in a batch are the same empty text, entries are told apart by position, which is
// how ExecuteEx walks them.
const pw::MemberTable* DBOperations::memberTable() const
{
    static const pw::MemberTable& table = pw::permanentTable([] {
        pw::MemberTable rows;
        return withProtocol(withKeyedListRows<DBOperations, DBOperation>(rows));
    }());
    return &table;
}

}  // namespace keelbase
