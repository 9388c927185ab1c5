// The batch download client against the project's server, and ping with a
// stub program in place of the system's.

#include "WebPeers.h"

#include "keelbase/client/HTTPBatchDown.h"
#include "keelbase/client/XMLHTTP.h"
#include "keelbase/core/Lib.h"
#include "keelbase/http/HttpText.h"
#include "keelbase/http/modFuncsForHttp.h"
#include "keelbase/server/pSckListener.h"
#include "keelbase/storage/Compression.h"
#include "platform/ClassRegistry.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using keelbase::HTTPBatchDown;
using keelbase::Network;

TEST(HTTPBatchDown, ThreePartsAreJoinedAndInflatedAndEachNameIsServedOnce)
{
    testsupport::ScopedCoreApp app;
    testsupport::EngineRig rig{true};
    webtest::NetworkScope netScope;
    // Port 0 lets the system pick a free port, so the real number can be asked of the listener
    // once the server has started.
    rig.server->LetPort(0);
    rig.server->Start();
    const int port = rig.server->fListener()->LocalPort();
    QByteArray original;
    for (int i = 0; i < 5000; ++i) original += QByteArray::number(i * 7919) + ',';
    pw::Variant packed = pw::Variant::fromBytes(original);
    // Compresses packed in place, so stream below holds the compressed bytes while original keeps
    // the text to compare with.
    ASSERT_EQ(pw::makeRef<keelbase::Compression>()->CompressByteArray(packed, 6), 0);
    const QByteArray stream = keelbase::http::bytesOf(packed);
    const qsizetype third = stream.size() / 3;
    const QStringList names = {u"part-a"_qs, u"part-b"_qs, u"part-c"_qs};
    keelbase::modFuncsForHttp::AddBatchDownload(names[0], stream.left(third));
    keelbase::modFuncsForHttp::AddBatchDownload(names[1], stream.mid(third, third));
    // Integer division can drop up to two bytes, so the last part runs to the end: a stream of 100
    // bytes gives parts of 33, 33 and 34.
    keelbase::modFuncsForHttp::AddBatchDownload(names[2], stream.mid(2 * third));

    auto batch = pw::makeRef<HTTPBatchDown>();
    // The first size is that of the inflated result, the second that of the joined compressed
    // parts, which is what BytesRead() must reach.
    batch->Reset(int32_t(original.size()), int32_t(stream.size()));
    for (const QString& name : names) batch->AddTask(u"127.0.0.1"_qs, port, name);
    EXPECT_EQ(keelbase::http::bytesOf(batch->GetBytes()), QByteArray());  // not begun
    batch->Begin();
    // A task added after Begin() is dropped, so the count stays 3 and the unknown name cannot turn
    // the batch into an error.
    batch->AddTask(u"127.0.0.1"_qs, port, u"ignored"_qs);
    EXPECT_EQ(batch->tasks().size(), 3u);
    // Waits for an error as well, so a failed part shows in the next check and not as a time-out.
    ASSERT_TRUE(testsupport::waitFor([&] { return batch->IsComplete() || batch->IsAnyError(); }));
    EXPECT_TRUE(batch->IsComplete());
    EXPECT_EQ(batch->BytesRead(), int32_t(stream.size()));
    EXPECT_EQ(keelbase::http::bytesOf(batch->GetBytes()), original);

    // The names were served once: a second fetch fails.
    auto again = pw::makeRef<HTTPBatchDown>();
    again->Reset(int32_t(original.size()), int32_t(stream.size()));
    for (const QString& name : names) again->AddTask(u"127.0.0.1"_qs, port, name);
    again->Begin();
    ASSERT_TRUE(testsupport::waitFor([&] { return again->IsAnyError(); }));
    EXPECT_FALSE(again->IsComplete());
    EXPECT_EQ(keelbase::http::bytesOf(again->GetBytes()), QByteArray());
    // Reset takes new tasks again.
    again->Reset(0, 0);
    // Reset() clears the error and the old tasks and lets AddTask() work once more, so the count
    // below is 1 and not 3 or 4.
    EXPECT_FALSE(again->IsAnyError());
    again->AddTask(u"127.0.0.1"_qs, port, u"other"_qs);
    EXPECT_EQ(again->tasks().size(), 1u);
}

TEST(HTTPBatchDown, PartUrlsLeaveOutAPortOfZeroOrBelow)
{
    // The name goes into the URL as it stands: the space in "a b" is not percent-encoded at this
    // step.
    EXPECT_EQ(HTTPBatchDown::partUrl(u"h"_qs, 0, u"a b"_qs), u"http://h/BatchDownload?Name=a b"_qs);
    EXPECT_EQ(HTTPBatchDown::partUrl(u"h"_qs, -3, u"n"_qs), u"http://h/BatchDownload?Name=n"_qs);
    EXPECT_EQ(HTTPBatchDown::partUrl(u"h"_qs, 81, u"n"_qs), u"http://h:81/BatchDownload?Name=n"_qs);
}

TEST(Network, TheClassesAreRegisteredByName)
{
    for (const char* name : {"XMLHTTP", "HTTPBatchDown", "Network"})
        EXPECT_TRUE(pw::ClassRegistry::create(u"Keelbase"_qs, QString::fromLatin1(name))) << name;
}

// A stub ping program that writes its arguments to a file and exits with
// the status the test gives.
struct StubPing {
    // Must stay ahead of args and program, whose initializers call dir.filePath() and run in
    // declaration order.
    QTemporaryDir dir;
    QString args = dir.filePath(u"args"_qs);
    QString program = dir.filePath(u"ping"_qs);
    explicit StubPing(int status)
    {
        QFile f(program);
        f.open(QIODevice::WriteOnly);
        // The quoted "$@" keeps arguments apart and printf ends each with a newline, so -c and 2
        // are recorded as two lines. The exit status is what Ping() has to turn into true or
        // false.
        f.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + args.toUtf8() + "'\nexit " + QByteArray::number(status) + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Network::setPingProgram(program);
    }
    // The destructor body runs before dir is removed, so the setting does not go on naming a
    // script that is gone.
    ~StubPing() { Network::setPingProgram({}); }
    QByteArray heard() const
    {
        QFile f(args);
        // The script creates the args file, so a file that cannot be opened shows that the program
        // was not started.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(not run)");
    }
};

TEST(Network, PingRunsTheProgramWithFixedArgumentsAndAnswersItsStatus)
{
    testsupport::ScopedCoreApp app;
    webtest::NetworkScope netScope;
    auto network = pw::makeRef<Network>();
    {
        StubPing stub(0);
        EXPECT_TRUE(network->Ping(u"host-1.example"_qs));
        EXPECT_EQ(stub.heard(), "-c\n2\n-W\n2\nhost-1.example\n");
    }
    {
        StubPing stub(1);
        EXPECT_FALSE(network->Ping(u"127.0.0.1"_qs));
        EXPECT_EQ(stub.heard(), "-c\n2\n-W\n2\n127.0.0.1\n");
    }
    // The stub would exit with 0, so false here has to come from a check of the host before the
    // program starts. The list covers shell characters, a space, a slash, an empty name and -c,
    // which ping would take for an option.
    for (const char* host : {"a;touch x", "-c", "", "a b", "$(id)", "a/b", "::1;x"}) {
        StubPing stub(0);
        EXPECT_FALSE(network->Ping(QString::fromLatin1(host))) << host;
        EXPECT_EQ(stub.heard(), "(not run)") << host;
    }
    StubPing v6(0);
    // Colons are accepted for IPv6 addresses; it was the rest of "::1;x" that had it refused
    // above.
    EXPECT_TRUE(network->Ping(u"::1"_qs));
}

TEST(Network, ARealPingOfLoopbackAnswersTrueWhereTheSystemAllowsIt)
{
    testsupport::ScopedCoreApp app;
    webtest::NetworkScope netScope;
    if (!QFileInfo::exists(u"/usr/bin/ping"_qs) && !QFileInfo::exists(u"/bin/ping"_qs))
        GTEST_SKIP() << "no ping program";
    QProcess probe;
    // Runs ping directly first, because containers and restricted accounts may forbid it. Without
    // this probe the test would fail there for reasons that have nothing to do with Network.
    probe.start(u"/bin/sh"_qs, {u"-c"_qs, u"ping -c 1 -W 1 127.0.0.1 >/dev/null 2>&1"_qs});
    probe.waitForFinished(5000);
    if (probe.exitCode() != 0) GTEST_SKIP() << "ping is not allowed here";
    EXPECT_TRUE(pw::makeRef<Network>()->Ping(u"127.0.0.1"_qs));
}

}  // namespace

namespace {

TEST(Network, LibMakesTheRequestObjectAndTheDownloader)
{
    testsupport::ScopedCoreApp app;
    webtest::NetworkScope netScope;
    keelbase::Lib lib;
    EXPECT_EQ(lib.NewXMLHTTP()->ReadyState(), 0);
    auto d = lib.NewHTTPDownloader(u"key"_qs, u"http://h/x"_qs, keelbase::HTTPDownloader::kFile);
    EXPECT_EQ(d->Key(), u"key"_qs);
    EXPECT_EQ(d->url(), u"http://h/x"_qs);
    EXPECT_EQ(d->DownloadType(), keelbase::HTTPDownloader::kFile);
    // A downloader that was just made reports -1, which cannot be confused with an HTTP status.
    EXPECT_EQ(d->Status(), -1);
}

}  // namespace
