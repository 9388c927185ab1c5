/*
 * Serves a file store for each user and a login service over HTTP on a loopback address, with the
 * accounts in SQLite. A login takes two calls: logInBegin() answers with salt, count and nonce and
 * keeps the exchange in memory, then logInEnd() checks the proof and issues a ticket, which goes
 * back as a cookie. A store call turns that cookie into a user through userOfTicket() and works in
 * that user's folder. Both services share one HostState; the data folder must be prepared and the
 * user store opened before a Host starts.
 */
#include "HostCore.h"

#include "filecourier/FTP.h"
#include "keelbase/http/modFuncsForHttp.h"
#include "keelbase/server/HTTPServer.h"
#include "keelbase/server/IWebServiceProvider.h"
#include "keelbase/server/NetHost.h"
#include "keelbase/server/pSckListener.h"
#include "platform/Binding.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>

#include <sqlite3.h>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pwhost {

// The first two texts come back as the first half of a login answer; the other two are raised as
// errors with kNotLoggedIn.
const QString kNoUsersText = QStringLiteral("尚未建立任何用户，请先用 pagewright-host useradd 建立用户。");
const QString kLoginRefusedText = QStringLiteral("用户名或密码错误！");
const QString kNoTicketText = QStringLiteral("远程服务器：未登录或登录已过期");
const QString kNotYoursText = QStringLiteral("远程服务器：没有访问权限");

namespace {
// The service names serve for registering, for removing in ~Host() and for the log, so they have
// to be the same in all three.
const QString kStoreService = QStringLiteral("Filecourier.FTP");
const QString kUserService = QStringLiteral("QoUserMgrLib.UserMgr");
const QString kCookieName = QStringLiteral("QoTicket");

QByteArray nameOf(const QString& path) { return QFile::encodeName(path); }

// A statement that finalizes itself.
struct Statement {
    // Stays null when the SQL cannot be prepared, which callers test through operator bool;
    // finalizing null does nothing. As each Statement is a local, all are finalized before
    // ~UserStore() closes the database, which sqlite3_close() requires.
    sqlite3_stmt* stmt = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    explicit operator bool() const { return stmt != nullptr; }
    void text(int at, const QString& value)
    {
        const QByteArray utf8 = value.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, as utf8 is gone when this method returns.
        // Parameters count from 1, result columns from 0.
        sqlite3_bind_text(stmt, at, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void blob(int at, const QByteArray& value)
    {
        sqlite3_bind_blob(stmt, at, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    }
    QString columnText(int at) const
    {
        // The text is fetched before its length, because sqlite3_column_bytes() then counts the
        // bytes of the UTF-8 form. An SQL NULL gives an empty string.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, at));
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt, at)) : QString();
    }
    QByteArray columnBlob(int at) const
    {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, at));
        return p ? QByteArray(p, sqlite3_column_bytes(stmt, at)) : QByteArray();
    }
};

// The shape of both login answers: at 0 the error text, empty on success, and at 1 the server's
// message, empty on failure.
pw::Variant textPair(const QString& a, const QString& b)
{
    pw::Array array = pw::Array::sized(pw::vt::String, 0, 2);
    array.set(0, pw::Variant(a));
    array.set(1, pw::Variant(b));
    return pw::Variant(std::move(array));
}

// The ticket in a request's "Cookie" field.
QString ticketIn(const QString& cookieField)
{
    for (const QString& pair : cookieField.split(u';')) {
        const QString trimmed = pair.trimmed();
        // "a=1; QoTicket=ab12" gives "ab12". The "=" belongs to the test, so a cookie whose name
        // merely begins alike does not match, and the first match wins.
        if (trimmed.startsWith(kCookieName + u'=')) return trimmed.mid(kCookieName.size() + 1);
    }
    return {};
}

// Each call in one line: time, peer, service, member, outcome number.
void logCall(const QString& peer, const QString& service, const QString& member, int32_t outcome)
{
    const QString line = QDateTime::currentDateTimeUtc().toString(Qt::ISODate) + u' ' + peer + u' ' + service + u' ' +
                         member + u' ' + QString::number(outcome) + u'\n';
    std::fputs(line.toUtf8().constData(), stderr);
    std::fflush(stderr);
}
}  // namespace

bool isValidUserName(const QString& name)
{
    // The name also serves as a folder name, hence no "." or "..", no separators and no control
    // characters. The test for empty must come first, since front() and back() need a character.
    if (name.isEmpty() || name.size() > kMaxNameChars || name == u"." || name == u"..") return false;
    if (name.front().isSpace() || name.back().isSpace()) return false;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7F ||
            c.category() == QChar::Other_Control)
            return false;
    // Accepts only names already in their prepared form. "x²" would become "x2" and is refused, so
    // two spellings of one prepared name cannot both be stored.
    return scram::saslPrep(name) == name;
}

// ---------------------------------------------------------------- the user store

UserStore::~UserStore() { sqlite3_close(db_); }

bool UserStore::open(const QString& path, QString* reason)
{
    // Made private before SQLite writes anything into it.
    const int fd = ::open(nameOf(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    // The mode given to open() counts only for a new file; fchmod() also narrows one that was
    // there before.
    if (fd < 0 || ::fchmod(fd, 0600) != 0) {
        if (fd >= 0) ::close(fd);
        *reason = QStringLiteral("cannot open ") + path;
        return false;
    }
    ::close(fd);
    // Opens without SQLITE_OPEN_CREATE, as the file exists by now; SQLite takes an empty file as
    // an empty database.
    if (sqlite3_open_v2(nameOf(path).constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) !=
        SQLITE_OK) {
        *reason = QStringLiteral("cannot open ") + path;
        return false;
    }
    // Waits up to five seconds for a lock, for instance when useradd writes while another process
    // serves from the same file.
    sqlite3_busy_timeout(db_, 5000);
    Statement create(db_,
                     "CREATE TABLE IF NOT EXISTS users(name TEXT PRIMARY KEY, salt BLOB, iterations INTEGER, "
                     "stored_key BLOB, server_key BLOB, start_page TEXT)");
    if (!create || sqlite3_step(create.stmt) != SQLITE_DONE) {
        *reason = QStringLiteral("cannot use ") + path;
        return false;
    }
    return true;
}

// A query that fails gives 0 as well, and logInBegin() then answers as if there were no users.
int64_t UserStore::count()
{
    Statement s(db_, "SELECT COUNT(*) FROM users");
    return s && sqlite3_step(s.stmt) == SQLITE_ROW ? sqlite3_column_int64(s.stmt, 0) : 0;
}

// Gives nullopt both for an unknown name and for a failed query. Names are compared exactly,
// including their case.
std::optional<UserRow> UserStore::find(const QString& name)
{
    Statement s(db_, "SELECT salt, iterations, stored_key, server_key, start_page FROM users WHERE name = ?1");
    if (!s) return std::nullopt;
    s.text(1, name);
    if (sqlite3_step(s.stmt) != SQLITE_ROW) return std::nullopt;
    UserRow row;
    row.name = name;
    row.verifiers.salt = s.columnBlob(0);
    row.verifiers.iterations = int32_t(sqlite3_column_int64(s.stmt, 1));
    row.verifiers.storedKey = s.columnBlob(2);
    row.verifiers.serverKey = s.columnBlob(3);
    row.startPage = s.columnText(4);
    return row;
}

// The primary key makes the insert fail for a name already there, so an existing user's verifiers
// are not overwritten.
bool UserStore::add(const QString& name, const scram::Verifiers& v)
{
    Statement s(db_,
                "INSERT INTO users(name, salt, iterations, stored_key, server_key, start_page) "
                "VALUES(?1, ?2, ?3, ?4, ?5, '')");
    if (!s) return false;
    s.text(1, name);
    s.blob(2, v.salt);
    sqlite3_bind_int64(s.stmt, 3, v.iterations);
    s.blob(4, v.storedKey);
    s.blob(5, v.serverKey);
    return sqlite3_step(s.stmt) == SQLITE_DONE;
}

// Salt, count and both keys belong together and change in one statement, so a reader sees either
// the old set or the new one.
bool UserStore::setVerifiers(const QString& name, const scram::Verifiers& v)
{
    Statement s(db_, "UPDATE users SET salt = ?2, iterations = ?3, stored_key = ?4, server_key = ?5 WHERE name = ?1");
    if (!s) return false;
    s.text(1, name);
    s.blob(2, v.salt);
    sqlite3_bind_int64(s.stmt, 3, v.iterations);
    s.blob(4, v.storedKey);
    s.blob(5, v.serverKey);
    // An UPDATE that matches no row also ends with SQLITE_DONE; only the count of changed rows
    // tells that the user exists.
    return sqlite3_step(s.stmt) == SQLITE_DONE && sqlite3_changes(db_) == 1;
}

bool UserStore::remove(const QString& name)
{
    Statement s(db_, "DELETE FROM users WHERE name = ?1");
    if (!s) return false;
    s.text(1, name);
    return sqlite3_step(s.stmt) == SQLITE_DONE && sqlite3_changes(db_) == 1;
}

bool UserStore::setStartPage(const QString& name, const QString& path)
{
    Statement s(db_, "UPDATE users SET start_page = ?2 WHERE name = ?1");
    if (!s) return false;
    s.text(1, name);
    s.text(2, path);
    return sqlite3_step(s.stmt) == SQLITE_DONE && sqlite3_changes(db_) == 1;
}

std::vector<std::pair<QString, QString>> UserStore::list()
{
    std::vector<std::pair<QString, QString>> out;
    Statement s(db_, "SELECT name, start_page FROM users ORDER BY name");
    while (s && sqlite3_step(s.stmt) == SQLITE_ROW) out.emplace_back(s.columnText(0), s.columnText(1));
    return out;
}

// ---------------------------------------------------------------- the data folder

QString defaultDataFolder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/pagewright-host");
}

// Makes the folder and the users' root, then loads the host key or makes it on the first run. The
// modes are set on each run, so folders that already exist are narrowed too.
bool DataFolder::prepare(QString* reason)
{
    if (!QDir().mkpath(path) || ::chmod(nameOf(path).constData(), 0700) != 0) {
        *reason = QStringLiteral("cannot make the data folder ") + path;
        return false;
    }
    const QString users = usersRoot();
    if (!QDir().mkpath(users) || ::chmod(nameOf(users).constData(), 0700) != 0) {
        *reason = QStringLiteral("cannot make ") + users;
        return false;
    }
    const QString keyPath = path + QStringLiteral("/host.key");
    int fd = ::open(nameOf(keyPath).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // O_EXCL keeps an existing key from being replaced: if host.key is there but could not be
        // opened for reading, this fails too and the host does not start.
        fd = ::open(nameOf(keyPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        const QByteArray key = scram::randomBytes(kHostKeyBytes);
        // The key is used only once it is wholly written and synced, since later runs must read
        // the same bytes for fakeSalt() to keep its answers.
        if (fd < 0 || ::write(fd, key.constData(), size_t(key.size())) != key.size() || ::fsync(fd) != 0) {
            if (fd >= 0) ::close(fd);
            *reason = QStringLiteral("cannot make ") + keyPath;
            return false;
        }
        ::close(fd);
        hostKey = key;
        return true;
    }
    QByteArray key(kHostKeyBytes, Qt::Uninitialized);
    const ssize_t got = ::read(fd, key.data(), size_t(key.size()));
    ::close(fd);
    // A file shorter than the key is refused, not filled up.
    if (got != kHostKeyBytes) {
        *reason = QStringLiteral("cannot read ") + keyPath;
        return false;
    }
    hostKey = key;
    return true;
}

// ---------------------------------------------------------------- logins and tickets

QByteArray HostState::fakeSalt(const QString& name) const
{
    // The same name gets the same salt each time, across restarts too, just as a stored user does.
    // The result is cut to the length of a real salt.
    return scram::hmacSha256(folder_.hostKey, "salt:" + name.toUtf8()).left(scram::kSaltBytes);
}

QStringList HostState::logInBegin(const QString& clientFirst)
{
    // Answers are pairs: error text and empty message, or empty text and the server's message.
    if (users_.count() == 0) return {kNoUsersText, QString()};
    const std::optional<scram::ClientFirst> first = scram::parseClientFirst(clientFirst);
    if (!first) return {kLoginRefusedText, QString()};
    const Clock::time_point at = now();
    // Exchanges end at their LogInEnd, after their life, or as the oldest past the cap.
    for (auto it = exchanges_.begin(); it != exchanges_.end();)
        it = at - it->second.begun > exchangeLife ? exchanges_.erase(it) : std::next(it);
    // Leaves room for one more, so the insert below stays within the cap. With orders 4, 5 and 6
    // pending, 4 goes first; the running number decides, as two start times can be equal.
    while (exchanges_.size() >= size_t(kMaxPendingExchanges)) {
        auto oldest = std::min_element(exchanges_.begin(), exchanges_.end(),
                                       [](const auto& a, const auto& b) { return a.second.order < b.second.order; });
        exchanges_.erase(oldest);
    }
    // An unknown user gets a salt of the host's secret and the name, and the
    // default count: the answer does not tell whether the user exists.
    const std::optional<UserRow> row = users_.find(first->user);
    const QByteArray salt = row ? row->verifiers.salt : fakeSalt(first->user);
    const int32_t iterations = row ? row->verifiers.iterations : kIterations;
    auto server = std::make_unique<scram::ServerExchange>(*first, salt, iterations);
    const QString serverFirst = server->serverFirst();
    // Takes the first field without its "r=": "r=abc,s=...,i=..." gives "abc". The client repeats
    // this nonce in its final message, which is how logInEnd() finds the exchange.
    const QString nonce = serverFirst.section(u',', 0, 0).mid(2);
    exchanges_[nonce] = Exchange{std::move(server), first->user, at, nextOrder_++};
    return {QString(), serverFirst};
}

QStringList HostState::logInEnd(const QString& clientFinal, QString* ticket)
{
    const QStringList parts = clientFinal.split(u',');
    // Expects three fields such as "c=...,r=abc,p=..." and takes "abc" from the second.
    const QString nonce = parts.size() == 3 && parts[1].startsWith(u"r=") ? parts[1].mid(2) : QString();
    auto it = exchanges_.find(nonce);
    std::unique_ptr<scram::ServerExchange> server;
    QString user;
    if (it != exchanges_.end()) {
        // An exchange past its life is dropped as well, but its server part is not taken over, so
        // the login ends as refused.
        if (now() - it->second.begun <= exchangeLife) {
            server = std::move(it->second.server);
            user = it->second.user;
        }
        exchanges_.erase(it);  // used once
    }
    // Read again, as the account may have changed since logInBegin(). After a removal there is no
    // row; after a new password the proof no longer fits the stored key.
    const std::optional<UserRow> row = server ? users_.find(user) : std::nullopt;
    // The same work whether or not the login can succeed.
    const scram::Verifiers fake{QByteArray(), 0, QByteArray(32, '\0'), QByteArray(32, '\0')};
    const scram::Verifiers& v = row ? row->verifiers : fake;
    const scram::ServerExchange dummy(scram::ClientFirst{QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")},
                                      QByteArray(), 0, QStringLiteral("-"));
    // Both branches are lvalues, so the exchange is used in place and not copied.
    const std::optional<QString> serverFinal = (server ? *server : dummy).finish(clientFinal, v.storedKey, v.serverKey);
    // One text for all causes: unknown exchange, expired exchange, missing user or wrong proof.
    if (!row || !serverFinal) return {kLoginRefusedText, QString()};
    const QString t = QString::fromLatin1(scram::randomBytes(16).toHex());
    // Remembers the stored key of this login, so that userOfTicket() can notice a later change of
    // password.
    tickets_[t] = Ticket{user, v.storedKey, now()};
    *ticket = t;
    return {QString(), *serverFinal};
}

void HostState::endTicket(std::map<QString, Ticket>::iterator it)
{
    // Must precede the erase, which destroys the user and ticket text used here. The caller's
    // iterator is invalid afterwards.
    filecourier::FTP::removePartFiles(folder_.userRoot(it->second.user), it->first);
    tickets_.erase(it);
}

QString HostState::userOfTicket(const QString& ticket)
{
    auto it = tickets_.find(ticket);
    if (it == tickets_.end()) return {};
    const Clock::time_point at = now();
    const std::optional<UserRow> row = users_.find(it->second.user);
    // Ends the ticket when it lay idle too long, when the user is gone or when the password was
    // changed. The row is read on each call, so a change made by another process counts from the
    // next one.
    if (at - it->second.lastUsed > ticketIdle || !row || row->verifiers.storedKey != it->second.storedKey) {
        endTicket(it);
        return {};
    }
    // The idle time starts afresh with each use, so a ticket in steady use does not run out.
    it->second.lastUsed = at;
    return it->second.user;
}

// ---------------------------------------------------------------- the services

namespace {
// What both services share: the peer told before each call, the call's
// header fields, and the log line.
class ServiceBase : public keelbase::IWebServiceProvider, public keelbase::IWebServiceCallContext {
public:
    explicit ServiceBase(HostState& state) : state_(state) {}
    void LetRemoteHost(const QString&) override {}
    void LetRemoteHostIP(const QString& ip) override { peerIp_ = ip; }
    void LetRemotePort(int32_t port) override { peerPort_ = port; }
    // Refuses control whatever the request is.
    void RequestControl(const pw::Ref<pw::Object>&, const QString&, bool& forbidden) override { forbidden = true; }
    void LetCallContext(keelbase::WebServiceCallContext* context) override { context_ = context; }

protected:
    QString peer() const { return peerIp_ + u':' + QString::number(peerPort_); }
    QString ticket() const
    {
        // Without a context there is no cookie, so the ticket is empty and requireUser() raises.
        return context_ ? ticketIn(context_->RequestHeader(QStringLiteral("Cookie"))) : QString();
    }
    // The user of the call's ticket; raises 70 without one.
    QString requireUser()
    {
        const QString t = ticket();
        const QString user = t.isEmpty() ? QString() : state_.userOfTicket(t);
        // A missing, unknown or ended ticket raises the same error.
        if (user.isEmpty()) pw::raise(kNotLoggedIn, QString(), kNoTicketText);
        return user;
    }
    // Runs a call and logs it with its outcome number.
    template <class F>
    pw::Variant logged(const QString& service, const QString& member, F&& call)
    {
        // The error is logged and then thrown on, so the client still gets it. A refused login is
        // an ordinary answer, not an error, and is logged with 0.
        try {
            pw::Variant result = call();
            logCall(peer(), service, member, 0);
            return result;
        } catch (const pw::Error& e) {
            logCall(peer(), service, member, e.number());
            throw;
        }
    }

    // Owned by the Host, which has to outlive the calls into its services.
    HostState& state_;
    keelbase::WebServiceCallContext* context_ = nullptr;
    QString peerIp_;
    int32_t peerPort_ = 0;
};

// Forwards the members of filecourier::FTP by name, each call on a new FTP object rooted in the
// folder of the ticket's user.
class StoreService : public ServiceBase {
public:
    using ServiceBase::ServiceBase;
    pw::Variant call(const QString& member, pw::Args& args)
    {
        return logged(kStoreService, member, [&] {
            // Runs inside logged(), so that calls without a valid ticket show up in the log too.
            const QString user = requireUser();
            const QString root = state_.folder().userRoot(user);
            QDir().mkpath(root);
            // The ticket goes along because endTicket() later hands the same text to
            // removePartFiles() to clear that login's unfinished uploads.
            auto ftp = pw::makeRef<filecourier::FTP>(root, ticket());
            return pw::invoke(*ftp, member, pw::kMethod, args);
        });
    }
    const pw::MemberTable* memberTable() const override
    {
        // Built once, on first use. Each entry captures its name by value, since the table
        // outlives the loop.
        static const pw::MemberTable& table = [] {
            pw::MemberTable t;
            for (const QString& name : filecourier::FTP::memberNames())
                t.method(name, [name](pw::Object& self, pw::Args& args) {
                    return dynamic_cast<StoreService&>(self).call(name, args);
                });
            // std::cref carries a reference out of the lambda, whose deduced return type would
            // otherwise make it a copy.
            return std::cref(pw::permanentTable(std::move(t)));
        }();
        return &table;
    }
};

// Offers the two login steps, which need no ticket, and the start page, which does; the login work
// itself is done in HostState.
class UserService : public ServiceBase {
public:
    UserService(HostState& state, UserStore& users) : ServiceBase(state), users_(users) {}
    pw::Variant LogInBegin(const QString& message)
    {
        return logged(kUserService, QStringLiteral("LogInBegin"), [&] {
            const QStringList answer = state_.logInBegin(message);
            return textPair(answer[0], answer[1]);
        });
    }
    pw::Variant LogInEnd(const QString& message)
    {
        return logged(kUserService, QStringLiteral("LogInEnd"), [&] {
            QString ticket;
            const QStringList answer = state_.logInEnd(message, &ticket);
            // Only a successful login fills the ticket. It travels in the header alone, not in the
            // answer pair.
            if (!ticket.isEmpty() && context_)
                context_->AddReplyHeader(QStringLiteral("Set-Cookie"), kCookieName + u'=' + ticket);
            return textPair(answer[0], answer[1]);
        });
    }
    pw::Variant GetStartPage(const QString& user)
    {
        return logged(kUserService, QStringLiteral("GetStartPage"), [&] {
            const QString own = requireUser();
            // A user can ask only for their own page; another name raises the same number as a
            // missing login, but with its own text.
            if (own != user) pw::raise(kNotLoggedIn, QString(), kNotYoursText);
            // Read afresh, so a page set with setstart shows at the next call.
            const std::optional<UserRow> row = users_.find(own);
            return pw::Variant(row ? row->startPage : QString());
        });
    }
    const pw::MemberTable* memberTable() const override
    {
        // These names must match the list that Host::start() allows, or a member cannot be
        // reached.
        static const pw::MemberTable& table = pw::permanentTable(
            pw::MemberTable()
                .method("LogInBegin", [](pw::Object& self, pw::Args& args) {
                    return dynamic_cast<UserService&>(self).LogInBegin(args.at(0).toString());
                })
                .method("LogInEnd", [](pw::Object& self, pw::Args& args) {
                    return dynamic_cast<UserService&>(self).LogInEnd(args.at(0).toString());
                })
                .method("GetStartPage", [](pw::Object& self, pw::Args& args) {
                    return dynamic_cast<UserService&>(self).GetStartPage(args.at(0).toString());
                }));
        return &table;
    }

private:
    UserStore& users_;
};
}  // namespace

// The two services exist from the constructor on; server stays empty until start() has succeeded,
// which port() relies on.
struct Host::Services {
    pw::Ref<StoreService> store;
    pw::Ref<UserService> users;
    pw::Ref<keelbase::HTTPServer> server;
};

Host::Host(DataFolder folder, UserStore& users)
    : state_(std::make_unique<HostState>(std::move(folder), users)), services_(std::make_unique<Services>())
{
    // Both take a reference into state_, which the initializer list has already filled.
    services_->store = pw::makeRef<StoreService>(*state_);
    services_->users = pw::makeRef<UserService>(*state_, users);
}

Host::~Host()
{
    keelbase::modFuncsForHttp::RemoveWebService(kStoreService);
    keelbase::modFuncsForHttp::RemoveWebService(kUserService);
    // Removes the first server until none is left, since the others move up. This clears the whole
    // NetHost, not just the server added by start().
    keelbase::NetHost& host = keelbase::NetHost::current();
    while (!host.servers().empty()) host.RemoveServer(pw::Variant(int32_t(0)));
}

bool Host::start(const QString& address, int32_t port, QString* reason)
{
    QHostAddress listen;
    if (!listen.setAddress(address) || !listen.isLoopback()) {
        *reason = QStringLiteral("the host serves this machine only: ") + address + QStringLiteral(" is not a loopback address");
        return false;
    }
    // Unfinished uploads of an earlier run.
    filecourier::FTP::removePartFiles(state_->folder().usersRoot());
    // Filled from the same memberNames() as StoreService's table, so a member new to FTP appears
    // in both.
    keelbase::modFuncsForHttp::ProviderAllowList storeMembers;
    // Names as the store spells them: "getfile" is no member of ours.
    for (const QString& name : filecourier::FTP::memberNames())
        storeMembers.push_back({name, keelbase::modFuncsForHttp::kCallableKinds, true});
    keelbase::modFuncsForHttp::AddWebService(services_->store, pw::Variant(kStoreService), storeMembers);
    keelbase::modFuncsForHttp::AddWebService(
        services_->users, pw::Variant(kUserService),
        {{QStringLiteral("LogInBegin"), keelbase::modFuncsForHttp::kCallableKinds, true},
         {QStringLiteral("LogInEnd"), keelbase::modFuncsForHttp::kCallableKinds, true},
         {QStringLiteral("GetStartPage"), keelbase::modFuncsForHttp::kCallableKinds, true}});
    auto server = pw::refCast<keelbase::HTTPServer>(
        keelbase::NetHost::current().AddHTTPServer(QStringLiteral("pagewright-host"), port, QString(), QString()));
    if (!server) {
        *reason = QStringLiteral("no server slot");
        return false;
    }
    // All settings come before Start(), so no request is served under the defaults.
    server->LetUseDefaultMethodForFileGet(false);
    server->LetUseDefaultMethodForBatchDown(false);
    server->LetAllowUploads(false);
    server->LetListenAddress(address);
    server->limits().maxBodyBytes = kMaxRequestBodyBytes;
    try {
        // A port that cannot be had arrives as a pw::Error and becomes the reason. The services
        // registered above stay until ~Host() removes them.
        server->LetPort(port);
        server->Start();
    } catch (const pw::Error& e) {
        *reason = QStringLiteral("cannot listen on ") + address + u':' + QString::number(port) + QStringLiteral(": ") +
                  e.description();
        return false;
    }
    services_->server = server;
    return true;
}

int32_t Host::port() const
{
    // Gives 0 before a successful start, and after it the port the listener itself reports.
    return services_->server && services_->server->fListener() ? services_->server->fListener()->LocalPort() : 0;
}

}  // namespace pwhost
