#pragma once
// The stand-in host: serves the file store and a user manager on this
// machine. Its data folder holds users.db (the SCRAM verifiers of each
// user's password, never the password), host.key (the host's secret) and
// Users/<name>/, each user's own store root.
//
// Two services, each with its member allow-list:
//   "Filecourier.FTP"       the store's 14 members, served with the root of
//                           the calling ticket's user
//   "QoUserMgrLib.UserMgr"  LogInBegin, LogInEnd, GetStartPage
// A store call or GetStartPage without a live ticket raises 70.

#include "keelbase/storage/Scram.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;

namespace pwhost {

namespace scram = keelbase::scram;

inline constexpr int32_t kIterations = 200000;
inline constexpr int kHostKeyBytes = 32;
inline constexpr int kMaxNameChars = 64;
inline constexpr int kMaxPendingExchanges = 1024;
inline constexpr int64_t kMaxRequestBodyBytes = 4 * 1024 * 1024;
inline constexpr int32_t kNotLoggedIn = 70;
inline constexpr int32_t kDefaultPort = 22222;

extern const QString kNoUsersText;      // the store holds no user
extern const QString kLoginRefusedText; // every refusal of a login
extern const QString kNoTicketText;
extern const QString kNotYoursText;

// A user name is one path component: 1 to 64 characters, no "/", "\", ":",
// NUL or control characters, not "." or "..", no blank at either end.
bool isValidUserName(const QString& name);

struct UserRow {
    QString name;
    scram::Verifiers verifiers;
    QString startPage;
};

// users(name, salt, iterations, stored_key, server_key, start_page), through
// prepared statements only.
class UserStore {
public:
    ~UserStore();
    // Opens (and makes, mode 0600) the file; false with a reason.
    bool open(const QString& path, QString* reason);
    int64_t count();
    std::optional<UserRow> find(const QString& name);
    bool add(const QString& name, const scram::Verifiers& v);
    bool setVerifiers(const QString& name, const scram::Verifiers& v);
    bool remove(const QString& name);
    bool setStartPage(const QString& name, const QString& path);
    std::vector<std::pair<QString, QString>> list();

private:
    sqlite3* db_ = nullptr;
};

// The data folder: made with mode 0700; host.key made at the first start.
struct DataFolder {
    QString path;
    QString usersDb() const { return path + QStringLiteral("/users.db"); }
    QString usersRoot() const { return path + QStringLiteral("/Users"); }
    QString userRoot(const QString& name) const { return usersRoot() + u'/' + name; }
    // Makes the folder, its Users folder and host.key as needed; false with a reason.
    bool prepare(QString* reason);
    QByteArray hostKey;
};

// The default data folder: "pagewright-host" under $XDG_DATA_HOME.
QString defaultDataFolder();

// The host's memory: login exchanges under way and live tickets.
class HostState {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kExchangeLife{60};
    static constexpr std::chrono::hours kTicketIdle{8};

    HostState(DataFolder folder, UserStore& users) : folder_(std::move(folder)), users_(users) {}

    // Answers of the user manager: (message, server message).
    QStringList logInBegin(const QString& clientFirst);
    // On success also the new ticket.
    QStringList logInEnd(const QString& clientFinal, QString* ticket);
    // The user of a live ticket whose verifiers still stand; "" otherwise.
    QString userOfTicket(const QString& ticket);
    const DataFolder& folder() const { return folder_; }

    // Tests shorten the lives.
    std::chrono::milliseconds exchangeLife{kExchangeLife};
    std::chrono::milliseconds ticketIdle{kTicketIdle};
    std::function<Clock::time_point()> now = [] { return Clock::now(); };

private:
    struct Exchange {
        std::unique_ptr<scram::ServerExchange> server;
        QString user;
        Clock::time_point begun;
        uint64_t order;
    };
    struct Ticket {
        QString user;
        QByteArray storedKey;
        Clock::time_point lastUsed;
    };
    QByteArray fakeSalt(const QString& name) const;
    void endTicket(std::map<QString, Ticket>::iterator it);

    DataFolder folder_;
    UserStore& users_;
    std::map<QString, Exchange> exchanges_;  // by the whole nonce
    uint64_t nextOrder_ = 0;
    std::map<QString, Ticket> tickets_;
};

// The two services on an HTTP server of this thread; each call logged in one
// line on standard error.
class Host {
public:
    Host(DataFolder folder, UserStore& users);
    ~Host();
    // Listens on a loopback address; false with a reason.
    bool start(const QString& address, int32_t port, QString* reason);
    int32_t port() const;
    HostState& state() { return *state_; }

private:
    struct Services;
    std::unique_ptr<HostState> state_;
    std::unique_ptr<Services> services_;
};

// The administration and serve commands; answers the exit status.
int runCommand(const QStringList& args);

}  // namespace pwhost
