// The milestone as a new user meets it: the built host as its own process
// with a user added from a pipe; a folder published through the proxy on a
// worker, listed, and fetched back into a cache folder byte for byte; the
// host's log one line per call, without a password or a ticket.

#include "TestSupport.h"

#include "keelbase/client/RemoteCallClient.h"
#include "keelbase/runtime/ClassLoader.h"
#include "keelbase/runtime/WorkerHost.h"
#include "keelbase/storage/Scram.h"
#include "pagewright/project/pFTPClient.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kMilestoneHost = QStringLiteral(PWHOST_PATH);

QString milestoneLibraryPath()
{
    return QDir(keelbase::modCreateObj::libraryFolder()).filePath(QString::fromUtf16(keelbase::kFileStoreLibraryFile));
}

// The login calls answer with an array: element 0 is an error text, empty on success, and element
// 1 is the server's message.
QStringList milestonePair(const pw::Variant& v)
{
    QStringList out;
    for (const pw::Variant& item : v.array().items()) out << item.toString();
    return out;
}

void writeMilestoneFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // ASSERT_TRUE returns from this helper only, which is why it must be void; the test itself
    // carries on after a failure here.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readMilestoneFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// The steps build on each other: the user must exist before the login, the port comes from the
// running host's log, and the calls are counted only after the host has stopped.
TEST(Milestone, PublishListAndFetchBackThroughTheHost)
{
    testsupport::ScopedCoreApp app;
    QTemporaryDir data;
    const QString dataPath = data.path() + QStringLiteral("/host");
    QProcess add;
    add.start(kMilestoneHost, {"--data", dataPath, "useradd", "alice"});
    add.write("correct horse battery\n");
    // Closing the channel gives the host end of input after the password line.
    add.closeWriteChannel();
    ASSERT_TRUE(add.waitForFinished(60000));
    ASSERT_EQ(add.exitCode(), 0) << add.readAllStandardError().toStdString();

    QProcess host;
    // The host announces its port on standard error, and waitForReadyRead waits only on the
    // current read channel.
    host.setReadChannel(QProcess::StandardError);
    // Port 0 lets the system choose a free one, so the test does not clash with other servers; the
    // real number is then read from the log.
    host.start(kMilestoneHost, {"--data", dataPath, "serve", "--listen", "127.0.0.1:0"});
    QString log;
    int32_t port = 0;
    static const QRegularExpression serving(QStringLiteral("serving on 127\\.0\\.0\\.1:(\\d+)"));
    // Polls in steps of up to 100 ms for 30 seconds. The text is collected in log, so an
    // announcement that arrives in pieces can still match.
    for (QDeadlineTimer deadline(30000); port == 0 && !deadline.hasExpired();) {
        host.waitForReadyRead(100);
        log += QString::fromUtf8(host.readAllStandardError());
        if (const auto m = serving.match(log); m.hasMatch()) port = m.captured(1).toInt();
    }
    ASSERT_NE(port, 0) << log.toStdString();

    QProcess list;
    list.start(kMilestoneHost, {"--data", dataPath, "list"});
    ASSERT_TRUE(list.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(list.readAllStandardOutput()), QStringLiteral("alice\t\n"));

    // The login, as the login dialog makes it.
    auto login = pw::makeRef<keelbase::RemoteCallClient>();
    login->Setup("", port, true);
    // A SCRAM exchange proves knowledge of the password without sending it. The server's first
    // answer goes into clientFinal, and its last one shows that the server knows the user's
    // credentials too, so it is checked before the ticket is accepted.
    keelbase::scram::ClientExchange exchange("alice", "correct horse battery");
    const QStringList begin = milestonePair(login->Call("QoUserMgrLib.dll", "UserMgr", "LogInBegin", 10.0, {exchange.clientFirst()}));
    ASSERT_EQ(begin[0], QString());
    const auto final = exchange.clientFinal(begin[1]);
    ASSERT_TRUE(final);
    const QStringList end = milestonePair(login->Call("QoUserMgrLib.dll", "UserMgr", "LogInEnd", 10.0, {*final}));
    ASSERT_EQ(end[0], QString());
    ASSERT_TRUE(exchange.verifyServerFinal(end[1]));
    ASSERT_TRUE(login->acceptOfferedTicket());

    // Publish a folder through the proxy.
    QTemporaryDir user;
    std::map<QString, QByteArray> files;
    files[QStringLiteral("start.pg")] = QByteArray("start page");
    // Large enough to need two chunks. With one call for each of the two smaller files, including
    // the empty one, that makes the four calls counted in the log.
    files[QStringLiteral("pics/a.png")] = QByteArray(1572864 + 3, 'p');
    files[QStringLiteral("pics/deep/empty.txt")] = QByteArray();
    for (const auto& [name, bytes] : files) writeMilestoneFile(user.path() + u'/' + name, bytes);
    auto publisher = pw::makeRef<pagewright::pFTPClient>(milestoneLibraryPath());
    publisher->Start(user.path(), user.path(), QString(), port);
    // The parent folder comes before its child. Remote paths use backslashes, while the local
    // paths below use slashes.
    EXPECT_TRUE(publisher->CreateDirectories(
        pw::Variant(pw::Array::fromList({pw::Variant("pics"), pw::Variant("pics\\deep")}, pw::vt::String))));
    for (const auto& [name, bytes] : files) EXPECT_TRUE(publisher->UpLoadFileFullName(user.path() + u'/' + name));
    // Only start.pg lies at the top, so a count of 1 also shows that a listing does not go into
    // subfolders.
    EXPECT_EQ(publisher->GetFiles("").array().size(), 1);
    // An entry is the path from the published root, then a bar and further fields; section keeps
    // the part before the first bar.
    EXPECT_EQ(publisher->GetFiles("pics").array().at(0).toString().section(u'|', 0, 0), QStringLiteral("pics\\a.png"));
    EXPECT_EQ(publisher->GetDirectories("pics").array().at(0).toString(), QStringLiteral("pics\\deep"));

    // Fetch it back into a cache folder.
    QTemporaryDir cache;
    auto fetcher = pw::makeRef<pagewright::pFTPClient>(milestoneLibraryPath());
    fetcher->Start(cache.path(), QString(), QString(), port);
    for (const auto& [name, bytes] : files) {
        QString remote = name;
        // The keys of files are local names, so pics/a.png must become pics\a.png to match the
        // remote side.
        remote.replace(u'/', u'\\');
        // GetFile returns the path of the local copy, which is read and compared with the bytes
        // first written.
        EXPECT_EQ(readMilestoneFile(fetcher->GetFile(remote)), bytes) << name.toStdString();
    }

    // The host is stopped before the rest of its log is read, so that its last lines are included
    // in the counts.
    host.terminate();
    host.waitForFinished(10000);
    log += QString::fromUtf8(host.readAllStandardError());
    const QStringList lines = log.split(u'\n', Qt::SkipEmptyParts).filter(QStringLiteral(" 127.0.0.1:"));
    // LogInBegin, LogInEnd, the folders, three files of four chunks, three
    // listings, and per fetched file a chunk call for each chunk.
    EXPECT_EQ(lines.filter(QStringLiteral(" UpLoadFile 0")).size(), 4);
    EXPECT_EQ(lines.filter(QStringLiteral(" LogInEnd 0")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral(" GetFile 0")).size(), 4);
    // Searches the whole log, not just the call lines, for a word of the password.
    EXPECT_FALSE(log.contains(QStringLiteral("horse")));
    EXPECT_FALSE(log.contains(QStringLiteral("QoTicket")));
    // The ticket is kept outside the login object, by host and port, so it is dropped here to keep
    // it from later tests in the same process.
    keelbase::RemoteCallClient::ClearTicket("", port);
}
