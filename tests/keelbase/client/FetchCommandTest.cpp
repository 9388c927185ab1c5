// The fetch command as a user runs it: a server process, a fetching process
// and, between them, a proxy that cuts the first connection after 1 MiB.

#include "ClientPeers.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QByteArray fetchContent(int n, int salt)
{
    QByteArray bytes(n, '\0');
    for (int i = 0; i < n; ++i) bytes[i] = char((i * 7 + salt + (i >> 12)) & 0xff);
    return bytes;
}

void writeStamped(const QString& path, const QByteArray& bytes, const QDateTime& time)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.flush();
    file.setFileTime(time, QFileDevice::FileModificationTime);
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

struct FetchRun {
    int exitCode = -1;
    QString out;
};

// Runs pwfetch to its end while this thread's events (the proxy) go on.
FetchRun runFetch(const QStringList& args)
{
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);  // a hang fails the test, not the suite
    process.start(QStringLiteral(PWFETCH_PATH), args);
    if (!process.waitForStarted()) return {};
    loop.exec();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
}

}  // namespace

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
    proxy->cutAfter = 1024 * 1024;
    const QStringList get{u"get"_qs,   u"127.0.0.1:"_qs + QString::number(proxy->port()),
                          u"big.bin"_qs, u"--to"_qs,
                          out.path(),  u"--resume"_qs,
                          u"--chunk"_qs, u"65536"_qs};
    const FetchRun cut = runFetch(get);
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_TRUE(cut.out.startsWith(u"error 2006: 网络错误，数据传输异常或中断。"_qs)) << cut.out.toStdString();
    EXPECT_TRUE(fileBytes(target) == older);

    proxy->cutAfter = -1;
    const FetchRun resumed = runFetch(get);
    EXPECT_EQ(resumed.exitCode, 0) << resumed.out.toStdString();
    const QRegularExpressionMatch fetched = QRegularExpression(u", (\\d+) fetched"_qs).match(resumed.out);
    ASSERT_TRUE(fetched.hasMatch()) << resumed.out.toStdString();
    // About 1 MiB came before the cut; only the rest comes now.
    EXPECT_LT(fetched.captured(1).toLongLong(), newer.size() - 1000 * 1024);
    EXPECT_GT(fetched.captured(1).toLongLong(), newer.size() - 1024 * 1024 - 65536);
    EXPECT_TRUE(fileBytes(target) == newer);
    EXPECT_FALSE(QFile::exists(target + u".dl"_qs));
    EXPECT_FALSE(QFile::exists(target + u".dlcfg"_qs));
    server.kill();
    server.waitForFinished();
}
