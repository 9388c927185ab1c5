// The stand-in host as its own process on a free loopback port with a
// temporary data folder, driven through the remote-call client.

#include "TestSupport.h"

#include "HostCore.h"
#include "filecourier/ChunkFormat.h"
#include "filecourier/FTP.h"
#include "filecourier/FTPClient.h"
#include "keelbase/client/RemoteCallClient.h"
#include "keelbase/client/WebServiceClient.h"
#include "keelbase/storage/Scram.h"
#include "platform/Error.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using keelbase::RemoteCallClient;
namespace scram = keelbase::scram;

namespace {

const QString kHost = QStringLiteral(PWHOST_PATH);

struct Outcome {
    int status = -1;
    QString out, err;
};

Outcome runHost(const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(kHost, args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// A serving host; its log is collected as it runs.
struct Serving {
    QProcess process;
    int32_t port = 0;
    QString log;
    Serving(const QString& data, const QString& listen = QStringLiteral("127.0.0.1:0"))
    {
        process.setReadChannel(QProcess::StandardError);
        process.start(kHost, {"--data", data, "serve", "--listen", listen});
        QDeadlineTimer deadline(30000);
        static const QRegularExpression serving(QStringLiteral("serving on 127\\.0\\.0\\.1:(\\d+)"));
        while (port == 0 && !deadline.hasExpired() && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(100);
            log += QString::fromUtf8(process.readAllStandardError());
            const auto m = serving.match(log);
            if (m.hasMatch()) port = m.captured(1).toInt();
        }
    }
    ~Serving()
    {
        process.terminate();
        process.waitForFinished(10000);
    }
    QString readLog()
    {
        QCoreApplication::processEvents();
        log += QString::fromUtf8(process.readAllStandardError());
        return log;
    }
};

struct Raised {
    int32_t number = 0;
    QString text;
};
Raised raisedBy(const std::function<void()>& call)
{
    try {
        call();
    } catch (const pw::Error& e) {
        return {e.number(), e.description()};
    }
    return {};
}

QStringList pairOf(const pw::Variant& v)
{
    QStringList out;
    for (const pw::Variant& item : v.array().items()) out << item.toString();
    return out;
}

pw::Variant userCall(RemoteCallClient& c, const QString& member, const QString& arg)
{
    return c.Call("QoUserMgrLib.dll", "UserMgr", member, 10.0, {pw::Variant(arg)});
}

// Logs in with the client half of the exchange; the message the host gave.
QString logIn(RemoteCallClient& c, const QString& user, const QString& password)
{
    scram::ClientExchange exchange(user, password);
    const QStringList begin = pairOf(userCall(c, "LogInBegin", exchange.clientFirst()));
    if (!begin[0].isEmpty()) return begin[0];
    const std::optional<QString> final = exchange.clientFinal(begin[1]);
    if (!final) return QStringLiteral("client refused");
    const QStringList end = pairOf(userCall(c, "LogInEnd", *final));
    if (!end[0].isEmpty()) return end[0];
    if (!exchange.verifyServerFinal(end[1])) return QStringLiteral("bad server signature");
    return c.acceptOfferedTicket() ? QString() : QStringLiteral("no ticket");
}

pw::Variant storeCall(RemoteCallClient& c, const QString& member, const pw::Args& args)
{
    return c.Call("Filecourier.dll", "FTP", member, 10.0, args);
}

}  // namespace

void servedEndToEnd(Serving& host, const QString& dataPath);

TEST(Host, EndToEnd)
{
    testsupport::ScopedCoreApp app;
    QTemporaryDir data;
    const QString dataPath = data.path() + QStringLiteral("/host");

    // Before any user the host answers with the useradd text.
    {
        Serving empty(dataPath);
        ASSERT_NE(empty.port, 0) << empty.log.toStdString();
        auto c = pw::makeRef<RemoteCallClient>();
        c->Setup("", empty.port, true);
        const Raised failed = raisedBy([&] {
            EXPECT_EQ(pairOf(userCall(*c, "LogInBegin", "n,,n=alice,r=abc"))[0], pwhost::kNoUsersText);
        });
        EXPECT_EQ(failed.number, 0) << failed.text.toStdString() << empty.readLog().toStdString();
    }
    EXPECT_EQ(QFileInfo(dataPath).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    EXPECT_EQ(runHost({"--data", dataPath, "useradd", "alice"}, "alice-secret-1\n").status, 0);
    EXPECT_EQ(runHost({"--data", dataPath, "useradd", "bob"}, "bob-secret-1\n").status, 0);
    EXPECT_NE(runHost({"--data", dataPath, "useradd", "../x"}, "p\n").status, 0);
    EXPECT_EQ(runHost({"--data", dataPath, "setstart", "alice", "x\\a.pg"}).status, 0);
    EXPECT_NE(runHost({"--data", dataPath, "setstart", "alice", "..\\a.pg"}).status, 0);
    EXPECT_EQ(runHost({"--data", dataPath, "list"}).out, QStringLiteral("alice\tx\\a.pg\nbob\t\n"));
    EXPECT_TRUE(QFileInfo(dataPath + "/Users/alice").isDir());
    // Neither the password's bytes nor its text are stored.
    const QByteArray db = [&] {
        QFile f(dataPath + "/users.db");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_FALSE(db.isEmpty());
    EXPECT_FALSE(db.contains("alice-secret-1"));
    EXPECT_EQ(QFileInfo(dataPath + "/users.db").permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    EXPECT_EQ(QFileInfo(dataPath + "/host.key").permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    Serving host(dataPath);
    ASSERT_NE(host.port, 0) << host.log.toStdString();
    try {
        servedEndToEnd(host, dataPath);
    } catch (const pw::Error& e) {
        ADD_FAILURE() << e.what() << "\n" << host.readLog().toStdString();
    }
}

void servedEndToEnd(Serving& host, const QString& dataPath)
{
    auto c = pw::makeRef<RemoteCallClient>();
    c->Setup("", host.port, true);
    RemoteCallClient::ClearTicket("", host.port);

    // Without a ticket the store refuses; a socket-mode call has none.
    Raised r = raisedBy([&] { storeCall(*c, "GetFiles", {pw::Variant("")}); });
    EXPECT_EQ(r.number, 70);
    EXPECT_EQ(r.text, pwhost::kNoTicketText);
    EXPECT_EQ(logIn(*c, "alice", "alice-secret-1"), QString());
    EXPECT_TRUE(RemoteCallClient::HasTicket("", host.port));
    {
        auto socket = pw::makeRef<keelbase::WebServiceClient>();
        socket->fInit(RemoteCallClient::addressOf("", host.port), "Filecourier.FTP", false, 10);
        EXPECT_NE(raisedBy([&] { socket->CallByName("GetFiles", 2, {pw::Variant("")}); }).number, 0);
    }
    EXPECT_EQ(pairOf(storeCall(*c, "GetFiles", {pw::Variant("")})).size(), 0);
    EXPECT_EQ(userCall(*c, "GetStartPage", "alice").toString(), QStringLiteral("x\\a.pg"));
    r = raisedBy([&] { userCall(*c, "GetStartPage", "bob"); });
    EXPECT_EQ(r.number, 70);
    EXPECT_EQ(r.text, pwhost::kNotYoursText);

    // alice uploads a file of three chunks and fetches it back.
    QTemporaryDir user, cache;
    QByteArray bytes(2 * 1572864 + 777, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 31 % 251);
    {
        QFile f(user.path() + "/a.pg");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    auto publisher = pw::makeRef<filecourier::FTPClient>();
    publisher->Start(user.path(), user.path(), "", host.port);
    EXPECT_TRUE(publisher->UpLoadFileFullName(user.path() + "/a.pg"));
    auto fetcher = pw::makeRef<filecourier::FTPClient>();
    fetcher->Start(cache.path(), "", "", host.port);
    const QString local = fetcher->GetFile("a.pg");
    QFile fetched(local);
    ASSERT_TRUE(fetched.open(QIODevice::ReadOnly));
    EXPECT_EQ(fetched.readAll(), bytes);
    // A whole last chunk round-trips; the store's errors keep their numbers.
    const QByteArray chunk = storeCall(*c, "GetFile", {pw::Variant("a.pg"), pw::Variant(int16_t(0))}).toBytes();
    EXPECT_EQ(chunk.size(), 1572865);
    EXPECT_EQ(raisedBy([&] { storeCall(*c, "GetFiles", {pw::Variant("none")}); }).number, 1512);
    r = raisedBy([&] { storeCall(*c, "UpLoadFile", {pw::Variant("z.pg"), pw::Variant::fromBytes(QByteArray(8, '\1')), pw::Variant(int16_t(0))}); });
    EXPECT_EQ(r.number, 1005);
    EXPECT_EQ(r.text, QStringLiteral("提交文件失败"));

    // Members off the list are refused; so is a body over the cap.
    for (const char* member : {"MapToRoot", "Start", "ClassName", "getfile", "LogIn"})
        EXPECT_NE(raisedBy([&] { storeCall(*c, member, {pw::Variant("a")}); }).number, 0) << member;
    EXPECT_NE(raisedBy([&] { userCall(*c, "LogIn", "alice"); }).number, 0);
    QByteArray noise(5 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
    EXPECT_NE(raisedBy([&] { storeCall(*c, "UpLoadFile", {pw::Variant("big.pg"), pw::Variant::fromBytes(noise), pw::Variant(int16_t(0))}); }).number, 0);

    // bob sees only his own folder.
    EXPECT_EQ(logIn(*c, "bob", "bob-secret-1"), QString());
    EXPECT_EQ(pairOf(storeCall(*c, "GetFiles", {pw::Variant("")})).size(), 0);
    EXPECT_EQ(raisedBy([&] { storeCall(*c, "GetFile", {pw::Variant("a.pg"), pw::Variant(int16_t(0))}); }).number, 1511);
    EXPECT_EQ(raisedBy([&] { storeCall(*c, "GetFile", {pw::Variant("..\\alice\\a.pg"), pw::Variant(int16_t(0))}); }).number, 1511);

    // A wrong password and an unknown user get the same text; an unknown
    // name gets the form of a known one's answer, the same salt each time.
    EXPECT_EQ(logIn(*c, "alice", "wrong"), pwhost::kLoginRefusedText);
    EXPECT_EQ(logIn(*c, "nobody", "wrong"), pwhost::kLoginRefusedText);
    const QString first = pairOf(userCall(*c, "LogInBegin", "n,,n=nobody,r=abc"))[1];
    const QString again = pairOf(userCall(*c, "LogInBegin", "n,,n=nobody,r=xyz"))[1];
    static const QRegularExpression form(QStringLiteral("^r=[^,]+,s=([A-Za-z0-9+/=]+),i=200000$"));
    ASSERT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    EXPECT_EQ(form.match(first).captured(1), form.match(again).captured(1));
    EXPECT_TRUE(form.match(pairOf(userCall(*c, "LogInBegin", "n,,n=alice,r=abc"))[1]).hasMatch());

    // passwd and userdel, run while the host serves, end that user's tickets.
    EXPECT_EQ(logIn(*c, "alice", "alice-secret-1"), QString());
    EXPECT_EQ(runHost({"--data", dataPath, "passwd", "alice"}, "alice-secret-2\n").status, 0);
    EXPECT_EQ(raisedBy([&] { storeCall(*c, "GetFiles", {pw::Variant("")}); }).number, 70);
    EXPECT_EQ(logIn(*c, "alice", "alice-secret-1"), pwhost::kLoginRefusedText);
    EXPECT_EQ(logIn(*c, "alice", "alice-secret-2"), QString());
    EXPECT_EQ(pairOf(storeCall(*c, "GetFiles", {pw::Variant("")})).size(), 1);
    EXPECT_EQ(logIn(*c, "bob", "bob-secret-1"), QString());
    EXPECT_EQ(runHost({"--data", dataPath, "userdel", "bob"}).status, 0);
    EXPECT_EQ(raisedBy([&] { storeCall(*c, "GetFiles", {pw::Variant("")}); }).number, 70);

    // One line per call, without a password or a ticket.
    const QString log = host.readLog();
    EXPECT_TRUE(log.contains(QStringLiteral(" Filecourier.FTP GetFiles 70")));
    EXPECT_TRUE(log.contains(QStringLiteral(" QoUserMgrLib.UserMgr LogInEnd 0")));
    EXPECT_FALSE(log.contains(QStringLiteral("secret")));
    EXPECT_FALSE(log.contains(QStringLiteral("QoTicket")));
    EXPECT_FALSE(log.contains(QStringLiteral("n,,n=")));

    // Only loopback addresses, and a port in use ends the second host.
    const Outcome open = runHost({"--data", dataPath, "serve", "--listen", "0.0.0.0:0"});
    EXPECT_NE(open.status, 0);
    EXPECT_TRUE(open.err.contains(QStringLiteral("loopback")));
    const Outcome busy = runHost({"--data", dataPath, "serve", "--listen", "127.0.0.1:" + QString::number(host.port)});
    EXPECT_NE(busy.status, 0);
    RemoteCallClient::ClearTicket("", host.port);
}

// The host's login exchanges on their own: used once, and ended by their life.
TEST(Host, ExchangesAreUsedOnceAndEndWithTheirLife)
{
    QTemporaryDir data;
    pwhost::DataFolder folder{data.path(), {}};
    QString reason;
    ASSERT_TRUE(folder.prepare(&reason)) << reason.toStdString();
    pwhost::UserStore users;
    ASSERT_TRUE(users.open(folder.usersDb(), &reason)) << reason.toStdString();
    ASSERT_TRUE(users.add("carol", *scram::makeVerifiers("pw-carol", scram::randomBytes(16), 4096)));
    pwhost::HostState state(folder, users);
    auto now = pwhost::HostState::Clock::now();
    state.now = [&] { return now; };

    auto begin = [&](scram::ClientExchange& client) {
        const QStringList answer = state.logInBegin(client.clientFirst());
        EXPECT_EQ(answer[0], QString());
        return *client.clientFinal(answer[1]);
    };
    scram::ClientExchange client("carol", "pw-carol");
    const QString final = begin(client);
    QString ticket;
    QStringList end = state.logInEnd(final, &ticket);
    EXPECT_EQ(end[0], QString());
    EXPECT_TRUE(client.verifyServerFinal(end[1]));
    EXPECT_EQ(ticket.size(), 32);
    EXPECT_EQ(state.userOfTicket(ticket), QStringLiteral("carol"));
    // The same client-final message again: refused, no ticket.
    QString again;
    EXPECT_EQ(state.logInEnd(final, &again)[0], pwhost::kLoginRefusedText);
    EXPECT_TRUE(again.isEmpty());
    // An exchange older than its life is refused.
    scram::ClientExchange late("carol", "pw-carol");
    const QString lateFinal = begin(late);
    now += state.exchangeLife + std::chrono::seconds(1);
    EXPECT_EQ(state.logInEnd(lateFinal, &again)[0], pwhost::kLoginRefusedText);
    // A ticket ends after its idle time.
    now += state.ticketIdle + std::chrono::seconds(1);
    EXPECT_EQ(state.userOfTicket(ticket), QString());
}

// An upload left unfinished goes with its ticket: when the ticket ends, its
// part files go and another ticket's stay; a start of the host removes them all.
TEST(Host, UnfinishedUploadsEndWithTheirTicketAndAtTheNextStart)
{
    testsupport::ScopedCoreApp app;
    QTemporaryDir data;
    pwhost::DataFolder folder{data.path(), {}};
    QString reason;
    ASSERT_TRUE(folder.prepare(&reason)) << reason.toStdString();
    pwhost::UserStore users;
    ASSERT_TRUE(users.open(folder.usersDb(), &reason)) << reason.toStdString();
    ASSERT_TRUE(users.add("carol", *scram::makeVerifiers("pw-carol", scram::randomBytes(16), 4096)));
    pwhost::HostState state(folder, users);
    auto now = pwhost::HostState::Clock::now();
    state.now = [&] { return now; };
    auto logIn = [&] {
        scram::ClientExchange client("carol", "pw-carol");
        const QStringList first = state.logInBegin(client.clientFirst());
        QString ticket;
        state.logInEnd(*client.clientFinal(first[1]), &ticket);
        return ticket;
    };
    const QString first = logIn(), second = logIn();
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());

    const QString root = folder.userRoot("carol");
    ASSERT_TRUE(QDir().mkpath(root + "/x"));
    const QByteArray unfinished = QByteArray(filecourier::chunks::kChunkSize, 'u') + QByteArray(1, '\0');
    filecourier::FTP(root, first).UpLoadFile("x\\a.pg", pw::Variant::fromBytes(unfinished), 0);
    filecourier::FTP(root, second).UpLoadFile("b.pg", pw::Variant::fromBytes(unfinished), 0);
    {
        QFile other(root + "/.hidden");
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    }
    auto hidden = [&](const QString& folderPath) {
        return QDir(folderPath).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".pgpart-")).size();
    };
    ASSERT_EQ(hidden(root + "/x"), 1);
    ASSERT_EQ(hidden(root), 1);

    // The second ticket is used near the end of the idle time, the first is not.
    now += state.ticketIdle - std::chrono::seconds(1);
    EXPECT_EQ(state.userOfTicket(second), QStringLiteral("carol"));
    now += std::chrono::seconds(2);
    EXPECT_EQ(state.userOfTicket(first), QString());
    EXPECT_EQ(hidden(root + "/x"), 0);
    EXPECT_EQ(hidden(root), 1);

    // A start removes what any earlier run left, and nothing else.
    pwhost::Host host(folder, users);
    ASSERT_TRUE(host.start(QStringLiteral("127.0.0.1"), 0, &reason)) << reason.toStdString();
    EXPECT_EQ(hidden(root), 0);
    EXPECT_TRUE(QFileInfo::exists(root + "/.hidden"));
    EXPECT_FALSE(QFileInfo::exists(root + "/b.pg"));
}
