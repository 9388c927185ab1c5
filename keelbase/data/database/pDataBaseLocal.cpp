/*
 * Runs statements against one database and tracks its transaction. The fInit methods fill the
 * record and build the connection text; OpenIt parses that text into an engine configuration and
 * opens the engine; Execute passes operations to ExecuteOne, which opens on demand and writes the
 * outcome into each result. The engine, the transaction flag and the last open error sit in a
 * shared DataBaseConnection, and opening, closing, transactions and running are refused off its
 * owner thread. A failed statement is reported in its result, while a failed transaction step
 * raises.
 */
#include "keelbase/data/database/pDataBaseLocal.h"

#include "keelbase/core/Paths.h"
#include "keelbase/core/ValueClassTable.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/data/ConnectionText.h"
#include "platform/data/Engine.h"
#include "platform/data/ShapeCommand.h"

namespace keelbase {

namespace {
const pw::ClassRegistration dataBaseLocalClassRegistration{
    "Keelbase", "pDataBaseLocal", [] { return pw::Ref<pw::Object>(pw::makeRef<pDataBaseLocal>()); }};

const QString kSource = QStringLiteral("Keelbase.pDataBaseAccess");
// The keys whose values are secrets.
constexpr std::initializer_list<QStringView> kPasswordKeys = {u"Password", u"Pwd", u"Jet OLEDB:Database Password"};

QString withoutPassword(const QString& connectionText)
{
    // Text that does not parse yields an empty string, so it is not passed on with a password
    // still in it.
    auto parsed = pw::data::ConnectionText::parse(connectionText);
    return parsed ? parsed->withEmptied(connectionText, kPasswordKeys) : QString();
}

// What Connection answers: the text without its password and the state.
class ConnectionView : public virtual pw::Object {
public:
    // Expects text already stripped of its password. The connection is held weakly, so a view that
    // a caller keeps does not keep the engine alive.
    ConnectionView(QString text, std::weak_ptr<DataBaseConnection> connection)
        : text_(std::move(text)), connection_(std::move(connection))
    {
    }
    QString ConnectionString() const { return text_; }
    int32_t State() const
    {
        auto c = connection_.lock();
        // 1 while the engine is open, 0 once it is closed or the connection object is gone.
        return c && c->engine && c->engine->isOpen() ? 1 : 0;
    }
    const pw::MemberTable* memberTable() const override
    {
        using pw::bind::member;
        static const pw::MemberTable& table =
            pw::permanentTable(pw::MemberTable()
                                   .get("ConnectionString", member(&ConnectionView::ConnectionString))
                                   .get("State", member(&ConnectionView::State)));
        return &table;
    }

private:
    QString text_;
    std::weak_ptr<DataBaseConnection> connection_;
};
}  // namespace

DataBaseConnection::DataBaseConnection() = default;
DataBaseConnection::~DataBaseConnection() = default;

const std::vector<Field<pDataBaseLocalRecord>>& pDataBaseLocal::fields()
{
    using R = pDataBaseLocalRecord;
    static const std::vector<Field<R>> list = [] {
        // Secrets are never written: "Pwd" is empty and the connection text
        // keeps its password piece empty. Bags written with them still read.
        Field<R> password = field(u"Pwd"_qs, &R::PassWord);
        // Only the getter is replaced: the record in memory keeps the password, which OpenIt may
        // still need.
        password.get = [](const R&) { return pw::Variant(QString()); };
        Field<R> text = field(u"CnString"_qs, &R::CnString);
        text.get = [](const R& r) { return pw::Variant(withoutPassword(r.CnString)); };
        return std::vector<Field<R>>{field(u"Key"_qs, &R::Key),           field(u"File"_qs, &R::File),
                                     field(u"Server"_qs, &R::Server),     field(u"DataBase"_qs, &R::DataBase),
                                     field(u"User"_qs, &R::User),         password,
                                     text,                                field(u"Category"_qs, &R::Category)};
    }();
    return list;
}

void pDataBaseLocal::fInitAccess(const QString& sKey, const QString& sFile, const QString& sPwd)
{
    record_.Key = sKey;
    record_.File = sFile;
    record_.PassWord = sPwd;
    record_.Category = 0;
    BuildConnectionString();
}

void pDataBaseLocal::fInitSQLServer(const QString& sKey, const QString& sServer, const QString& sDataBase,
                                    const QString& sUser, const QString& sPwd)
{
    record_.Key = sKey;
    record_.Server = sServer;
    record_.DataBase = sDataBase;
    record_.User = sUser;
    record_.PassWord = sPwd;
    record_.Category = 1;
    BuildConnectionString();
}

// Rebuilds CnString from the record; a category other than 0 or 1 leaves the old text. For
// category 1 with DataBase "Sales" and the user, password and server empty, the text after the
// provider and security parts is "User ID = sa;Initial Catalog = Sales;Data Source = .".
void pDataBaseLocal::BuildConnectionString()
{
    // Values go in quoted when they hold ";", "=", a quote or outer blanks,
    // so none can add or override a key; plain values stand as they are.
    using pw::data::ConnectionText;
    auto value = [](const QString& v) { return ConnectionText::quoteValue(v); };
    const pDataBaseLocalRecord& r = record_;
    if (r.Category == 0) {
        record_.CnString = u"Provider=MSDataShape;Data Provider=Microsoft.Jet.OLEDB.4.0;Data Source="_qs + value(r.File) +
                           u";Persist Security Info=False;Jet OLEDB:Database Password="_qs + value(r.PassWord);
    } else if (r.Category == 1) {
        QString text = u"Provider=MSDataShape;Data Provider=SQLOLEDB.1;Persist Security Info=False;"_qs;
        // The text keeps "sa" for an empty user, as stored texts always had;
        // opening never logs in as sa on its strength (see OpenIt).
        text += u"User ID = "_qs + value(r.User.isEmpty() ? u"sa"_qs : r.User) + u';';
        if (!r.PassWord.isEmpty()) text += u"Password = "_qs + value(r.PassWord) + u';';
        text += u"Initial Catalog = "_qs + value(r.DataBase) + u';';
        text += u"Data Source = "_qs + value(r.Server.isEmpty() ? u"."_qs : r.Server);
        record_.CnString = text;
    }
}

// Raises, for callers that have no result to write into; ExecuteOne makes the same test itself and
// records the failure instead.
void pDataBaseLocal::checkThread() const
{
    if (!record_.connection->owner.isCurrent())
        pw::raise(pw::err::kInvalidCall, kSource, QStringLiteral("A database connection is used only on its own thread."));
}

// Opens afresh even when already open. On failure it returns false with the reason in
// lastOpenError and keeps no engine, so IsActivate then answers false.
bool pDataBaseLocal::OpenIt()
{
    checkThread();
    DataBaseConnection& c = *record_.connection;
    // A replaced connection takes its uncommitted work with it: the flag says so.
    if (c.engine) {
        c.engine->close();
        c.engine.reset();
    }
    c.inTransaction = false;
    c.lastOpenError.clear();
    // Handed to each of the three steps, parsing, configuring and opening, so the one that fails
    // can leave its reason here.
    QString why;
    auto text = pw::data::ConnectionText::parse(record_.CnString, &why);
    std::optional<pw::data::EngineConfig> config;
    if (text) config = pw::data::engineConfigOf(*text, &why);
    if (config) {
        if (config->engine == pw::data::EngineKind::SQLite) {
            config->dataSource = paths::toLocal(config->dataSource);
        } else {
            // An empty user is the server's default user, never an implied "sa".
            if (!text->contains(u"User ID"_qs) || (config->user == u"sa" && record_.User.isEmpty())) config->user.clear();
            // A stored connection text has its password emptied, so the record's own password
            // fills the gap.
            if (config->password.isEmpty()) config->password = record_.PassWord;
        }
        auto engine = pw::data::makeEngine(config->engine);
        if (engine->open(*config, &why)) {
            // Kept only once open has succeeded; a failed engine goes away with this block.
            c.engine = std::move(engine);
            return true;
        }
    }
    c.lastOpenError = why;
    return false;
}

void pDataBaseLocal::CloseIt()
{
    checkThread();
    DataBaseConnection& c = *record_.connection;
    if (!c.engine || !c.engine->isOpen())
        pw::raise(3704, kSource, QStringLiteral("Operation is not allowed when the object is closed."));
    // Closing ends an open transaction, as the engine drops uncommitted work.
    if (c.inTransaction) c.engine->rollback();
    c.inTransaction = false;
    // The closed engine object stays in place, so Connection still answers a view, whose State is
    // then 0.
    c.engine->close();
}

bool pDataBaseLocal::IsActivate()
{
    const DataBaseConnection& c = *record_.connection;
    // Both tests are needed: there is no engine before the first successful open, and a closed one
    // remains after CloseIt.
    return c.engine && c.engine->isOpen();
}

pw::Ref<pw::Object> pDataBaseLocal::Connection()
{
    if (!record_.connection->engine) return nullptr;
    return pw::makeRef<ConnectionView>(withoutPassword(record_.CnString), record_.connection);
}

bool pDataBaseLocal::BeginTrans()
{
    checkThread();
    DataBaseConnection& c = *record_.connection;
    // Transactions do not nest: a second BeginTrans returns false and leaves the running one as it
    // is.
    if (c.inTransaction) return false;
    // False here means the open failed, with the reason in lastOpenError; a begin that the engine
    // refuses raises instead.
    if (!IsActivate() && !OpenIt()) return false;
    pw::data::StatementResult r = c.engine->begin();
    if (!r.succeeded) pw::raise(r.errorNumber, kSource, r.errorText);
    c.inTransaction = true;
    return true;
}

void pDataBaseLocal::endTransaction(bool commit)
{
    checkThread();
    DataBaseConnection& c = *record_.connection;
    if (!c.inTransaction) return;
    // Cleared before the steps that can raise, so the transaction counts as ended even when the
    // commit fails.
    c.inTransaction = false;
    if (!c.engine || !c.engine->isOpen())
        pw::raise(3704, kSource, QStringLiteral("Operation is not allowed when the object is closed."));
    pw::data::StatementResult r = commit ? c.engine->commit() : c.engine->rollback();
    if (!r.succeeded) pw::raise(r.errorNumber, kSource, r.errorText);
}

void pDataBaseLocal::CommitTrans() { endTransaction(true); }
void pDataBaseLocal::RollbackTrans() { endTransaction(false); }

// Tells a single operation from a batch by its class; an object of another class is not run and
// answers false.
bool pDataBaseLocal::Execute(const pw::Ref<pw::Object>& oDbOperations)
{
    if (auto one = pw::refCast<DBOperation>(oDbOperations)) return ExecuteOne(one);
    if (auto batch = pw::refCast<DBOperations>(oDbOperations)) return ExecuteEx(batch);
    return false;
}

// Without a recognised statement this returns false and leaves the result untouched. After that, a
// wrong thread, a failed open or a failed statement goes through the fail lambda, so the caller
// finds the number and text in ErrorInfo.
bool pDataBaseLocal::ExecuteOne(const pw::Ref<DBOperation>& oDbOperation)
{
    if (!oDbOperation) return false;
    pw::Ref<keelbase::SQL> sql = oDbOperation->GetSQL();
    if (!sql || sql->SQLType() == qoSqlUnknown) return false;
    pw::Ref<DBOperateResult> result = oDbOperation->Result();
    if (!result) {
        result = pw::makeRef<DBOperateResult>();
        oDbOperation->LetResult(result);
    }
    const bool isQuery = sql->SQLType() == qoSqlSelect;
    auto fail = [&](int32_t number, const QString& text) {
        // A failed query must not go on showing the rows of an earlier run, so Value becomes a
        // null object; other statements leave Value alone.
        if (isQuery) result->LetValue(pw::Variant(pw::Ref<pw::Object>()));
        result->fFailed(number, text);
        return false;
    };
    // Another thread's call fails before the engine is touched.
    if (!record_.connection->owner.isCurrent())
        return fail(pw::err::kInvalidCall, QStringLiteral("A database connection is used only on its own thread."));
    if (!IsActivate() && !OpenIt()) {
        const QString why = record_.connection->lastOpenError;
        // A reason left by OpenIt is reported under the engine's error number; without one, a
        // fixed text says that the connection did not succeed.
        return why.isEmpty() ? fail(pw::err::kInvalidCall, QStringLiteral("数据库连接不成功！"))
                             : fail(pw::data::kErrEngine, why);
    }
    // Taken only after the open above, because OpenIt replaces the engine and an earlier reference
    // would dangle.
    pw::data::Engine& engine = *record_.connection->engine;
    const QString text = sql->Text();
    // A data-shape command is ours to run: its queries go to the engine one
    // by one and their rows are related here.
    pw::data::StatementResult r =
        pw::data::isShapeCommand(text)
            ? pw::data::runShapeCommand(text, [&engine](const QString& one) { return engine.run(one); })
            : engine.run(text);
    if (!r.succeeded) return fail(r.errorNumber, r.errorText);
    if (isQuery) result->LetValue(r.rows ? pw::Variant(r.rows) : pw::Variant(pw::Ref<pw::Object>()));
    result->fSucceeded(r.affected);
    return true;
}

// Runs the batch in order and stops at the first operation that fails or cannot run. If the second
// of three fails, the first keeps its result and the third is not touched. No transaction is begun
// here, so a caller wanting all or nothing calls BeginTrans first. An empty batch returns true.
bool pDataBaseLocal::ExecuteEx(const pw::Ref<DBOperations>& oDbOperations)
{
    if (!oDbOperations) return false;
    const int32_t count = oDbOperations->Count();
    for (int32_t i = 0; i < count; ++i) {
        pw::Variant at(i);
        if (!ExecuteOne(oDbOperations->Item(at))) return false;
    }
    return true;
}

const pw::MemberTable* pDataBaseLocal::memberTable() const
{
    using pw::bind::member;
    using T = pDataBaseLocal;
    using I = pw::IDataBase;
    // The rows name the IDataBase methods, so calls by name arrive through the interface;
    // LastOpenError is the one row bound to the class itself.
    static const pw::MemberTable& table = pw::permanentTable(withProtocol(
        pw::MemberTable()
            .get("Key", member<T>(&I::Key))
            .get("Server", member<T>(&I::Server))
            .let("Server", member<T>(&I::LetServer))
            .get("File", member<T>(&I::File))
            .let("File", member<T>(&I::LetFile))
            .get("DataBase", member<T>(&I::DataBase))
            .let("DataBase", member<T>(&I::LetDataBase))
            .get("User", member<T>(&I::User))
            .let("User", member<T>(&I::LetUser))
            .get("PassWord", member<T>(&I::PassWord))
            .let("PassWord", member<T>(&I::LetPassWord))
            .get("Category", member<T>(&I::Category))
            .get("Mode", member<T>(&I::Mode))
            .get("Connection", member<T>(&I::Connection))
            .method("TestIt", member<T>(&I::TestIt))
            .method("Open", member<T>(&I::Open))
            .method("Close", member<T>(&I::Close))
            .get("IsActivate", member<T>(&I::IsActivate))
            .method("BeginTrans", member<T>(&I::BeginTrans))
            .method("CommitTrans", member<T>(&I::CommitTrans))
            .method("RollbackTrans", member<T>(&I::RollbackTrans))
            .method("Execute", member<T>(&I::Execute))
            .get("LastOpenError", member(&T::LastOpenError))));
    return &table;
}

}  // namespace keelbase
