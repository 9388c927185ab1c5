// The fetch command as a user runs it: a server process, a fetching process
// and, between them, a proxy that cuts the first connection after 1 MiB.

#include "ClientPeers.h"

#include "keelbase/server/Packets.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Adding i >> 12 shifts the byte pattern by one every 4096 bytes, so neighbouring blocks differ:
// with salt 1, byte 0 is 1 and byte 4096 is 2. Two salts below 256 give files that differ at every
// shared position.
QByteArray fetchContent(int n, int salt)
{
    QByteArray bytes(n, '\0');
    for (int i = 0; i < n; ++i) bytes[i] = char((i * 7 + salt + (i >> 12)) & 0xff);
    return bytes;
}

// A failed open ends only this helper: the ASSERT marks the test failed, but the caller runs on.
void writeStamped(const QString& path, const QByteArray& bytes, const QDateTime& time)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    // The buffered bytes must reach the file before it is stamped, since a write at close would
    // move the modification time to now.
    file.flush();
    file.setFileTime(time, QFileDevice::FileModificationTime);
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // The marker keeps a file that can't be opened apart from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

struct FetchRun {
    // Stays -1 when the process did not start or had to be killed, so neither passes for a real
    // exit code.
    int exitCode = -1;
    QString out;
};

// Runs pwfetch to its end while this thread's events (the proxy) go on.
FetchRun runFetch(const QStringList& args)
{
    QProcess process;
    // The proxy's sockets live in this thread, so blocking in waitForFinished instead would stop
    // the bytes the child is waiting for.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);  // a hang fails the test, not the suite
    process.start(QStringLiteral(PWFETCH_PATH), args);
    if (!process.waitForStarted()) return {};
    loop.exec();
    // Still running here means that the timer, not the process, ended the loop.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
}

// The kinds of the packets in what a client sent, in order.
QList<int> packetKinds(const QByteArray& sent)
{
    // Steps from header to header. The last four header bytes hold the body length, little-endian:
    // an 8-byte header with a body of 20 puts the next packet at 28. A trailing partial header is
    // dropped, but a packet with a complete header counts even if its body was cut short.
    QList<int> kinds;
    qsizetype at = 0;
    while (at + 8 <= sent.size()) {
        const bool compressed = uint8_t(sent[at + 3]) & keelbase::packets::kCompressed;
        const qsizetype header = compressed ? 12 : 8;
        if (at + header > sent.size()) break;
        kinds << int(uint8_t(sent[at + 2]));
        at += header + qFromLittleEndian<int32_t>(sent.constData() + at + header - 4);
    }
    return kinds;
}

// A server process serving a folder, and a proxy in front of it that keeps
// what the fetching process sends.
struct ServedFolder {
    QTemporaryDir served;
    QProcess server;
    std::unique_ptr<clienttest::CuttingProxy> proxy;

    bool start()
    {
        // Port 0 is only a request; the port in use is read back from the ready line.
        server.start(QStringLiteral(PWFETCH_PATH), {u"serve"_qs, served.path(), u"--port"_qs, u"0"_qs});
        if (!server.waitForStarted() || !server.waitForReadyRead(30000)) return false;
        const QRegularExpressionMatch port =
            QRegularExpression(u"^ready on 127\\.0\\.0\\.1:(\\d+)"_qs).match(QString::fromUtf8(server.readLine()));
        if (!port.hasMatch()) return false;
        proxy = std::make_unique<clienttest::CuttingProxy>(port.captured(1).toUShort());
        return true;
    }
    // Valid only after start() has returned true, as the proxy doesn't exist before.
    QString address() const { return u"127.0.0.1:"_qs + QString::number(proxy->port()); }
    // The process is gone before the members are destroyed, and with them the folder it serves.
    ~ServedFolder()
    {
        server.kill();
        server.waitForFinished();
    }
};

}  // namespace

// A whole fetch asks for a head only where a local copy may be current; a
// file with no local copy takes one get, which also tells a missing file.
TEST(FetchCommand, AWholeFetchAsksForAHeadOnlyWhereALocalCopyExists)
{
    // Declared first so that it is destroyed last, after the process and the proxy's sockets.
    testsupport::ScopedCoreApp app;
    ServedFolder folder;
    const QDateTime remoteTime(QDate(2024, 3, 4), QTime(5, 6, 7));
    const QByteArray a = fetchContent(3000, 1), b = fetchContent(5000, 2);
    writeStamped(folder.served.filePath(u"a.bin"_qs), a, remoteTime);
    writeStamped(folder.served.filePath(u"b.bin"_qs), b, remoteTime);
    ASSERT_TRUE(folder.start());
    struct Case {
        const char* name;
        bool currentA;  // a.bin is there already with the remote time
        bool olderB;    // b.bin is there, older
        QList<int> kinds;
    };
    const int head = keelbase::packets::kFileInfo, get = keelbase::packets::kFileGet;
    // Three names are requested. In the second case both heads come before the first get, and
    // a.bin, being current, gets none, which leaves the gets for b.bin and missing.bin.
    for (const Case& c : {Case{"no local copies", false, false, {get, get, get}},
                          Case{"a current, b older", true, true, {head, head, get, get}}}) {
        QTemporaryDir out;
        // The contents differ from the remote file on purpose: only the matching time makes this
        // copy current, and a needless fetch would show in the bytes.
        if (c.currentA) writeStamped(out.filePath(u"a.bin"_qs), "current", remoteTime);
        if (c.olderB) writeStamped(out.filePath(u"b.bin"_qs), "older", QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5)));
        // Both cases share one proxy, which adds up what all connections send.
        folder.proxy->passedUp.clear();
        const FetchRun run = runFetch(
            {u"get"_qs, folder.address(), u"a.bin"_qs, u"b.bin"_qs, u"missing.bin"_qs, u"--to"_qs, out.path()});
        EXPECT_EQ(run.exitCode, 0) << c.name << run.out.toStdString();
        EXPECT_EQ(packetKinds(folder.proxy->passedUp), c.kinds) << c.name;
        EXPECT_TRUE(fileBytes(out.filePath(u"a.bin"_qs)) == (c.currentA ? QByteArray("current") : a)) << c.name;
        EXPECT_TRUE(fileBytes(out.filePath(u"b.bin"_qs)) == b) << c.name;
        EXPECT_TRUE(run.out.contains(u"missing.bin: no such remote file"_qs)) << c.name << run.out.toStdString();
        // Hidden files are listed too, so a leftover temporary file or an empty missing.bin would
        // fail this.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{u"a.bin"_qs, u"b.bin"_qs}))
            << c.name;
    }
}

TEST(FetchCommand, ACutResumableFetchGoesOnWithOnlyTheRemainingBytes)
{
    testsupport::ScopedCoreApp app;
    QTemporaryDir served, out;
    const QByteArray newer = fetchContent(4 * 1024 * 1024, 1);
    const QByteArray older = fetchContent(3 * 1024 * 1024, 2);
    writeStamped(served.filePath(u"big.bin"_qs), newer, QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7)));
    const QString target = out.filePath(u"big.bin"_qs);
    writeStamped(target, older, QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5)));

    QProcess server;
    server.start(QStringLiteral(PWFETCH_PATH), {u"serve"_qs, served.path(), u"--port"_qs, u"0"_qs});
    ASSERT_TRUE(server.waitForStarted());
    ASSERT_TRUE(server.waitForReadyRead(30000));
    const QString ready = QString::fromUtf8(server.readLine());
    const QRegularExpressionMatch port = QRegularExpression(u"^ready on 127\\.0\\.0\\.1:(\\d+)"_qs).match(ready);
    ASSERT_TRUE(port.hasMatch()) << ready.toStdString();

    auto proxy = std::make_unique<clienttest::CuttingProxy>(port.captured(1).toUShort());
    // The proxy counts every byte it passes back on a connection, packet headers included, so
    // slightly less than 1 MiB of file data arrives.
    proxy->cutAfter = 1024 * 1024;
    const QStringList get{u"get"_qs,     u"127.0.0.1:"_qs + QString::number(proxy->port()),
                          u"big.bin"_qs, u"--to"_qs,
                          out.path(),    u"--resume"_qs,
                          u"--chunk"_qs, u"65536"_qs};
    const FetchRun cut = runFetch(get);
    EXPECT_EQ(cut.exitCode, 1);
    // Matching from the start also requires that nothing is printed before the error.
    EXPECT_TRUE(cut.out.startsWith(u"error 2006: 网络错误，数据传输异常或中断。"_qs)) << cut.out.toStdString();
    // The interrupted fetch must not touch the existing copy.
    EXPECT_TRUE(fileBytes(target) == older);

    // The proxy resets this when it cuts; setting it here keeps the second run whole even if the
    // first never reached the limit.
    proxy->cutAfter = -1;
    const FetchRun resumed = runFetch(get);
    EXPECT_EQ(resumed.exitCode, 0) << resumed.out.toStdString();
    const QRegularExpressionMatch fetched = QRegularExpression(u", (\\d+) fetched"_qs).match(resumed.out);
    ASSERT_TRUE(fetched.hasMatch()) << resumed.out.toStdString();
    // About 1 MiB came before the cut; only the rest comes now.
    EXPECT_LT(fetched.captured(1).toLongLong(), newer.size() - 1000 * 1024);
    // Together the bounds admit 3080193 to 3170303 bytes. Keeping only 15 whole chunks of 65536
    // would leave 3211264 to fetch, too many, so part of a chunk has to count as well. The lower
    // bound allows one chunk of slack below the 3145728 bytes that a full 1 MiB would leave.
    EXPECT_GT(fetched.captured(1).toLongLong(), newer.size() - 1024 * 1024 - 65536);
    // Equal bytes show that the two parts join at the right offset, with nothing of the older file
    // left in.
    EXPECT_TRUE(fileBytes(target) == newer);
    // The side files next to the target must be gone once the fetch has succeeded.
    EXPECT_FALSE(QFile::exists(target + u".dl"_qs));
    EXPECT_FALSE(QFile::exists(target + u".dlcfg"_qs));
    server.kill();
    server.waitForFinished();
}
