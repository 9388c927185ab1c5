#pragma once
// The database object: a connection to a database file (SQLite) or a
// database server (PostgreSQL), chosen by the connection text it builds
// once at creation. It opens on demand, runs operations and batches, and
// reports every failure of a run inside the operation's result.
//
// The password and the piece of the connection text that holds it are never
// persisted, logged or shown: a database read from a bag sets PassWord
// before it opens. A connection belongs to the thread that made the object;
// clones share it, the transaction flag included.

#include "interfaces/Data.h"
#include "keelbase/core/Api.h"
#include "keelbase/core/ValueClass.h"
#include "keelbase/data/database/Statements.h"
#include "platform/OwnerThread.h"

#include <memory>

namespace pw::data {
class Engine;
}

namespace keelbase {

// What clones share: the engine, the transaction flag, the last open error.
struct KEELBASE_API DataBaseConnection {
    DataBaseConnection();
    ~DataBaseConnection();
    std::unique_ptr<pw::data::Engine> engine;
    bool inTransaction = false;
    QString lastOpenError;
    pw::OwnerThread owner;
};

struct KEELBASE_API pDataBaseLocalRecord {
    QString Key, File, Server, DataBase, User, PassWord, CnString;
    int32_t Category = 0;
    std::shared_ptr<DataBaseConnection> connection = std::make_shared<DataBaseConnection>();
};

class KEELBASE_API pDataBaseLocal : public ValueClass<pDataBaseLocal, pDataBaseLocalRecord>,
                                    public virtual pw::IDataBase {
public:
    static constexpr const char16_t* kClassName = u"pDataBaseLocal";
    static const std::vector<Field<pDataBaseLocalRecord>>& fields();

    QString Key() override { return record_.Key; }
    QString Server() override { return record_.Server; }
    void LetServer(const QString& value) override { record_.Server = value; }
    QString File() override { return record_.File; }
    void LetFile(const QString& value) override { record_.File = value; }
    QString DataBase() override { return record_.DataBase; }
    void LetDataBase(const QString& value) override { record_.DataBase = value; }
    QString User() override { return record_.User; }
    void LetUser(const QString& value) override { record_.User = value; }
    QString PassWord() override { return record_.PassWord; }
    void LetPassWord(const QString& value) override { record_.PassWord = value; }
    int32_t Category() override { return record_.Category; }
    int32_t Mode() override { return 0; }
    // Nothing before the first open and after a failed one; else an object
    // telling the connection text (without its password) and its state.
    pw::Ref<pw::Object> Connection() override;
    bool TestIt() override { return OpenIt(); }
    bool Open() override { return OpenIt(); }
    void Close() override { CloseIt(); }
    bool IsActivate() override;
    bool BeginTrans() override;
    void CommitTrans() override;
    void RollbackTrans() override;
    bool Execute(const pw::Ref<pw::Object>& oDbOperations) override;

    bool OpenIt();
    void CloseIt();
    bool ExecuteOne(const pw::Ref<DBOperation>& oDbOperation);
    bool ExecuteEx(const pw::Ref<DBOperations>& oDbOperations);
    // Additive: why the last open failed (empty when it did not).
    QString LastOpenError() const { return record_.connection->lastOpenError; }
    QString ConnectionString() const { return record_.CnString; }

    // Library-internal.
    void fInitAccess(const QString& sKey, const QString& sFile, const QString& sPwd);
    void fInitSQLServer(const QString& sKey, const QString& sServer, const QString& sDataBase, const QString& sUser,
                        const QString& sPwd);
    void BuildConnectionString();

    const pw::MemberTable* memberTable() const override;

private:
    void checkThread() const;
    void endTransaction(bool commit);
};

}  // namespace keelbase
