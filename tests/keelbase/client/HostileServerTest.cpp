// The remote-call client against scripted servers that misbehave: each
// case ends in a clear error, never a hang.

#include "ClientPeers.h"

#include "keelbase/client/WebServiceClient.h"
#include "keelbase/serial/PropBag2.h"
#include "keelbase/server/NetHost.h"
#include "keelbase/server/Packets.h"
#include "keelbase/storage/Compression.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace {

using keelbase::WebServiceClient;

// Gives the number of the error that the call raises, or 0 if it returns normally, so tables can
// use 0 for success. Exceptions of other types pass through and fail the test.
int32_t raisedNumberOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const pw::Error& e) {
        return e.number();
    }
    return 0;
}

TEST(HostileServer, EachMisbehaviourEndsInAClearError)
{
    testsupport::ScopedCoreApp app;
    struct Case {
        const char* name;
        QByteArray reply;
        // When false the connection stays open after the reply, so the client has to end the call
        // by its own judgement and gets no help from a close.
        bool closeAfter;
        int32_t number;
    };
    // Grown to at least 71,680 bytes without the blank line that ends a header, so the client can
    // never see a complete one.
    QByteArray endless = "HTTP/1.0 200 OK\r\n";
    while (endless.size() < 70 * 1024) endless += "X-Filler: yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy\r\n";
    for (const Case& c : {
             // The number tells the kinds apart: a reply refused for its header or status is a
             // wrong HTTP state, a connection that ends too early is a network error, and a body
             // without a Content-Length counts as no data.
             Case{"header lines without end", endless, false, keelbase::qoWSInvokeErrWrongHTTPState},
             Case{"announces 1,000 bytes, sends 10 and closes",
                  "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789", true, keelbase::qoWSInvokeErrNetWorkErr},
             Case{"a body without a length", "HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n",
                  false, keelbase::qoWSInvokeErrReturnNullData},
             Case{"a length past the body cap", "HTTP/1.0 200 OK\r\nContent-Length: 99999999\r\n\r\nxx", false,
                  keelbase::qoWSInvokeErrWrongHTTPState},
             Case{"a status other than 200", "HTTP/1.0 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n", false,
                  keelbase::qoWSInvokeErrWrongHTTPState},
         }) {
        clienttest::ScriptedPeer peer;
        peer.answer = [&](const QString&, const QByteArray&) { return c.reply; };
        peer.closeAfterAnswer = c.closeAfter;
        auto client = pw::makeRef<WebServiceClient>();
        client->fInit(peer.url(), u"Calc"_qs);
        client->LetIsVIAHttp(true);
        // An upper limit for the wait, so a case that the client fails to recognise ends with a
        // wrong number and does not hang the test.
        client->setReplyTimeoutMs(5000);
        EXPECT_EQ(raisedNumberOf([&] { client->CallByName(u"Count"_qs, 2); }), c.number) << c.name;
        // The busy mark must be cleared on the error path as well, or the client would look
        // occupied for good after one failed call.
        EXPECT_FALSE(client->IsBusy()) << c.name;
    }
}

TEST(HostileServer, EndlessRedirectionsOfTheHeadStepEnd)
{
    testsupport::ScopedCoreApp app;
    clienttest::ScriptedPeer peer;
    peer.answer = [&](const QString&, const QByteArray&) {
        // Each reply names the peer itself as the new address, so following it always brings the
        // same answer.
        return clienttest::plainReply({}, "NewUrl: " + peer.url().toUtf8() + "\r\n");
    };
    auto client = pw::makeRef<WebServiceClient>();
    client->fInit(peer.url(), u"Calc"_qs, false, -1, true);
    client->LetIsVIAHttp(true);
    EXPECT_EQ(raisedNumberOf([&] { client->CallByName(u"Count"_qs, 2); }), keelbase::qoWSInvokeErrWrongHTTPState);
    // The first request plus one for each redirection allowed. The address in the last reply is no
    // longer followed, and that is where the call fails.
    EXPECT_EQ(peer.requests, WebServiceClient::kMaxRedirections + 1);
}

}  // namespace

namespace {

// A reply whose code is no number is not one of ours: invalid data, not a type error.
TEST(HostileServer, AReplyCodeOfTheWrongTypeIsInvalidData)
{
    // Laid out like a good reply, code first and result second, with text where the number
    // belongs. The framing is right, so only the type of the code can cause the refusal.
    auto content = pw::makeRef<keelbase::HTTPContent>();
    content->WriteValue(pw::Variant(u"not a number"_qs));
    content->WriteValue(pw::Variant(u"x"_qs));
    const QByteArray body = content->Details()->toBytes(QString::fromUtf16(keelbase::kFixedBoundaryId));
    // The decoder is called directly, without a server, and hands its verdict back as a number in
    // the result instead of raising it.
    const auto http = WebServiceClient::decodeHttpReply(body, QString(), std::make_shared<keelbase::SerialAllowList>());
    EXPECT_EQ(http.number, keelbase::qoWSInvokeErrReturnInvalidData);
    auto bag = pw::makeRef<keelbase::PropBag2>();
    pw::Variant text(u"not a number"_qs);
    // In the socket form the code is the entry named "0". It is the only entry here, so the
    // decoder has to judge the code before it looks for a result.
    bag->WriteProperty(u"0"_qs, text);
    const keelbase::SerialAllowList none;
    EXPECT_EQ(WebServiceClient::decodeSocketReply(bag->fArgsToBinary().toBytes(), &none).number,
              keelbase::qoWSInvokeErrReturnInvalidData);
}

}  // namespace

// ---------------------------------------------------------------- the table

namespace {

// A call's reply over HTTP: code 0 and the result.
QByteArray goodCallReply(const QString& result)
{
    auto content = pw::makeRef<keelbase::HTTPContent>();
    // The code must be a number and come first; a reply with text in this place is invalid data,
    // as the test above shows.
    content->WriteValue(pw::Variant(int32_t(0)));
    content->WriteValue(pw::Variant(result));
    return clienttest::plainReply(content->Details()->toBytes(QString::fromUtf16(keelbase::kFixedBoundaryId)),
                                  "Connection: Keep-Alive\r\n");
}

// The engine's own time-outs of connections without a server, shortened for a test.
struct ShortTimeOuts {
    // Initialised before the constructor's body runs, so it holds the limits as they were before
    // the shortening.
    keelbase::ServerLimits saved = keelbase::NetHost::current().defaultLimits();
    ShortTimeOuts()
    {
        keelbase::NetHost::current().defaultLimits().headerTimeoutMs = 300;
        keelbase::NetHost::current().defaultLimits().bodyTimeoutMs = 300;
    }
    // A destructor restores the limits however the test is left, by an ASSERT or an exception too,
    // so later tests do not inherit 300 ms.
    ~ShortTimeOuts() { keelbase::NetHost::current().defaultLimits() = saved; }
};

// One misbehaving server and what the client must make of it. The script prepares a fresh peer;
// the flags with defaults name the extra checks, so a row sets only those it needs.
struct HostileRow {
    const char* name;
    std::function<void(clienttest::ScriptedPeer&)> script;
    int32_t number;           // what the call ends with (0: it succeeds)
    QString result;           // the result of a call that succeeds
    bool abortFromAnotherThread = false;
    bool closed = false;      // the connection ends closed
    // -1 means that the row makes no claim about the status and the check is skipped.
    int32_t status = -1;      // the transport's status, when the row names one
};

}  // namespace

TEST(HostileServer, EveryRowEndsInItsErrorAndTheNextCallOnTheClientWorks)
{
    testsupport::ScopedCoreApp app;
    ShortTimeOuts shortened;
    QByteArray endless = "HTTP/1.0 200 OK\r\n";
    while (endless.size() < 70 * 1024) endless += "X-Filler: yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy\r\n";
    // Turns fixed bytes into a script that answers every request with them. Both lambdas hold the
    // bytes by value, because the parameter is gone by the time the peer answers.
    const auto answering = [](QByteArray bytes) {
        return [bytes](clienttest::ScriptedPeer& peer) {
            peer.answer = [bytes](const QString&, const QByteArray&) { return bytes; };
        };
    };
    // A complete and valid reply, kept outside the table because the row's lambdas refer to it and
    // use it while the loop runs.
    const QByteArray dripped = goodCallReply(u"late"_qs);
    const std::vector<HostileRow> rows{
        {"header lines without end", answering(endless), keelbase::qoWSInvokeErrWrongHTTPState, {}, false, true, 400},
        {"one header sent slowly and never ended",
         [](clienttest::ScriptedPeer& peer) {
             peer.answer = [](const QString&, const QByteArray&) { return QByteArray("HTTP/1.0 200 OK\r\nX-Slow: "); };
             // Something keeps arriving, so the connection never falls silent and the blank line
             // never comes. The call still has to end, and as a network error, unlike the endless
             // lines, which are refused as a wrong HTTP state.
             peer.dripMs = 20;
             peer.trickle = "a";
         },
         keelbase::qoWSInvokeErrNetWorkErr, {}, false, true},
        {"more than its Content-Length, a second reply behind it",
         answering(goodCallReply(u"first"_qs) + goodCallReply(u"stray"_qs)), 0, u"first"_qs, false, true},
        {"a chunked body without end",
         [](clienttest::ScriptedPeer& peer) {
             peer.answer = [](const QString&, const QByteArray&) {
                 return QByteArray("HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n");
             };
             // Endless chunks give the same error as the single chunk in the first test: without a
             // Content-Length the client takes the reply as having no data, and it must not wait
             // for the chunks to end.
             peer.dripMs = 1;
             peer.trickle = "5\r\nhello\r\n";
         },
         keelbase::qoWSInvokeErrReturnNullData, {}, false, true},
        {"a Content-Length past the body cap",
         answering("HTTP/1.0 200 OK\r\nContent-Length: 99999999\r\n\r\nxx"), keelbase::qoWSInvokeErrWrongHTTPState, {},
         false, false, 413},
        {"a reply dripped a byte at a time, aborted from another thread",
         [&](clienttest::ScriptedPeer& peer) {
             peer.answer = [&](const QString&, const QByteArray&) { return dripped; };
             peer.dripMs = 20;
         },
         // Unaborted, the reply would arrive whole and the call succeed.
         keelbase::qoWSInvokeErrNetWorkErr, {}, true, true},
        {"a pause longer than the body time-out",
         answering("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n0123456789"), keelbase::qoWSInvokeErrNetWorkErr, {},
         false, true},
    };
    for (const HostileRow& row : rows) {
        clienttest::ScriptedPeer peer;
        row.script(peer);
        auto client = pw::makeRef<WebServiceClient>();
        client->fInit(peer.url(), u"Calc"_qs);
        client->LetIsVIAHttp(true);
        client->setReplyTimeoutMs(10000);
        // Stays empty unless the row wants an abort; only a started thread is joinable, which is
        // what the check after the call relies on.
        std::thread other;
        if (row.abortFromAnotherThread)
            other = std::thread([client] {
                // Gives the call time to get under way, since an abort that came first would have
                // nothing to stop.
                QThread::msleep(200);
                client->Abort();
            });
        pw::Variant result;
        EXPECT_EQ(raisedNumberOf([&] { result = client->CallByName(u"Count"_qs, 2); }), row.number) << row.name;
        // Joined before the variable goes out of scope, because destroying a thread that is still
        // joinable ends the whole program.
        if (other.joinable()) other.join();
        // For the row with two replies the result must be "first", so the stray one was neither
        // appended nor taken instead.
        if (row.number == 0) EXPECT_EQ(result.toString(), row.result) << row.name;
        // The peer sent 200 in both rows that name a status. The 400 and 413 are therefore set on
        // the client's side, for a header without end and for a length past the cap.
        if (row.status >= 0) EXPECT_EQ(client->fXMLHttp()->Status(), row.status) << row.name;
        EXPECT_FALSE(client->IsBusy()) << row.name;
        // The peer learns of the close through its event loop a little later, so this waits and
        // does not test once.
        if (row.closed) EXPECT_TRUE(testsupport::waitFor([&] { return peer.allClosed(); })) << row.name;
        // The same client's next call gets its own reply.
        peer.dripMs = 0;
        // Without this reset the good answer would also go out slowly, with the trickle of the old
        // row behind it.
        peer.trickle.clear();
        // "own" appears in none of the rows' replies, so bytes left over from the failed call
        // cannot pass for the answer to this one.
        peer.answer = [](const QString&, const QByteArray&) { return goodCallReply(u"own"_qs); };
        pw::Variant again;
        EXPECT_EQ(raisedNumberOf([&] { again = client->CallByName(u"Count"_qs, 2); }), 0) << row.name;
        EXPECT_EQ(again.toString(), u"own"_qs) << row.name;
    }
}

namespace {

// Builds a packet as a server would send it: a header, then the block of entries with the raw data
// directly behind it. With the compressed flag, entries and data are packed together.
QByteArray replyPacket(uint8_t kind, const std::vector<pw::Variant>& entries, const QByteArray& data = {},
                       uint8_t flags = 0)
{
    const QByteArray payload = testsupport::argBlock(entries) + data;
    if (flags & keelbase::packets::kCompressed) {
        QByteArray packed;
        keelbase::Compression::fDeflate(payload.constData(), payload.size(), packed);
        // A compressed packet names two sizes, the packed one that follows on the wire and the one
        // after unpacking. The plain form below names only the first.
        return keelbase::packets::header(kind, flags, packed.size(), int32_t(payload.size())) + packed;
    }
    return keelbase::packets::header(kind, flags, payload.size()) + payload;
}

QByteArray bytesOfFile(const QString& path)
{
    QFile file(path);
    // A marker stands for a file that cannot be opened, so a missing file does not compare equal
    // to an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

TEST(HostileServer, APacketPayloadPastTheCapClosesTheConnection)
{
    testsupport::ScopedCoreApp app;
    clienttest::ScriptedPeer peer;
    peer.packets = true;
    int n = 0;
    peer.answer = [&](const QString&, const QByteArray&) {
        // The header announces 17,825,792 bytes and only four follow. The client has to give up on
        // the announced size alone, as the rest never comes. From the second request on the answer
        // is a good one.
        return ++n == 1 ? keelbase::packets::header(keelbase::packets::kCall, 0, 17 * 1024 * 1024) + "xxxx"
                        : replyPacket(keelbase::packets::kCall, {pw::Variant(int32_t(0)), pw::Variant(u"own"_qs)});
    };
    auto client = pw::makeRef<WebServiceClient>();
    client->fInit(peer.url(), u"Calc"_qs);
    EXPECT_EQ(raisedNumberOf([&] { client->CallByName(u"Count"_qs, 2); }), keelbase::qoWSInvokeErrNetWorkErr);
    // Without the close, the bytes of the refused packet would be read as the start of the next
    // reply.
    EXPECT_TRUE(testsupport::waitFor([&] { return peer.allClosed(); }));
    pw::Variant again;
    EXPECT_EQ(raisedNumberOf([&] { again = client->CallByName(u"Count"_qs, 2); }), 0);
    EXPECT_EQ(again.toString(), u"own"_qs);
}

// A ranged get answered with data that cannot go into the attached file:
// the engine refuses it (400) and writes nothing into the side files.
TEST(HostileServer, ARangedGetAnsweredWrongLeavesTheSideFilesAsTheyWere)
{
    testsupport::ScopedCoreApp app;
    const pw::Date stamp{45000.5};
    const QByteArray content = "0123456789";
    using keelbase::packets::kFileGet;
    using keelbase::packets::kFileInfo;
    struct Case {
        const char* name;
        QByteArray reply;
    };
    const std::vector<pw::Variant> ok{pw::Variant(int32_t(0)), pw::Variant(stamp)};
    for (const Case& c : {
             // Twenty bytes where the whole file has ten, so writing them would run past the end
             // of the attached file.
             Case{"more data than the range", replyPacket(kFileGet, ok, content + "0123456789")},
             Case{"compressed", replyPacket(kFileGet, ok, content, keelbase::packets::kCompressed)},
             Case{"as HTTP", clienttest::plainReply(content)},
         }) {
        QTemporaryDir local;
        const QString target = local.filePath(u"f.bin"_qs);
        clienttest::ScriptedPeer peer;
        peer.packets = true;
        // The same peer first gives the wrong answer and then, once this is cleared, the right
        // one, so the second call shows that the refusal left nothing in the way.
        bool wrong = true;
        QByteArray dataAtAttach, stateAtAttach;
        peer.answer = [&](const QString&, const QByteArray& request) {
            // The third byte of a request holds its kind, which is how the script tells the
            // question about the file from the get itself.
            if (uint8_t(request[2]) == kFileInfo)
                return replyPacket(kFileInfo, {pw::Variant(int32_t(0)), pw::Variant(int32_t(content.size())),
                                               pw::Variant(int16_t(0)), pw::Variant(stamp)});
            // The side files as the get attached them.
            dataAtAttach = bytesOfFile(target + u".dl"_qs);
            // Read while the peer is answering the get, after the client has set up its side files
            // and before it has seen the reply. This is the state that the refusal must leave
            // untouched.
            stateAtAttach = bytesOfFile(target + u".dlcfg"_qs);
            return wrong ? c.reply : replyPacket(kFileGet, ok, content);
        };
        auto client = pw::makeRef<WebServiceClient>();
        client->fInit(peer.url(), u"Files"_qs);
        EXPECT_EQ(raisedNumberOf([&] { client->FileGetInResumeBrokenTransferMode(u"f.bin"_qs, target, 10); }),
                  keelbase::qoWSInvokeErrWrongHTTPState)
            << c.name;
        // The data file is made at its full length of ten zero bytes before anything is received,
        // so its size says nothing about how much has arrived. That is what the record beside it
        // is for.
        EXPECT_EQ(dataAtAttach, QByteArray(10, '\0')) << c.name;
        EXPECT_EQ(bytesOfFile(target + u".dl"_qs), dataAtAttach) << c.name;
        EXPECT_EQ(bytesOfFile(target + u".dlcfg"_qs), stateAtAttach) << c.name;
        const std::optional<keelbase::SideRecord> state = keelbase::SideRecord::read(stateAtAttach);
        ASSERT_TRUE(state) << c.name;
        // If the refused bytes were counted here, a later call would skip them and leave zeros in
        // the finished file.
        EXPECT_EQ(state->totalReceived, 0) << c.name;
        // The target's own name appears only once the file is whole, so its existence can be taken
        // as a sign of completion.
        EXPECT_FALSE(QFile::exists(target)) << c.name;
        wrong = false;
        EXPECT_TRUE(client->FileGetInResumeBrokenTransferMode(u"f.bin"_qs, target, 10)) << c.name;
        EXPECT_EQ(bytesOfFile(target), content) << c.name;
        // After success the data and state files are gone and only the target remains; hidden
        // files are listed too, so nothing can be left under a dotted name.
        EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"f.bin"_qs}) << c.name;
    }
}

// A server that does not speak the compressed header block: nginx answers
// "400 Bad Request", which arrives as a status, without a hang.
TEST(HostileServer, NginxRefusesTheCompressedHeaderBlockWithFourHundred)
{
    const QString nginx = QFile::exists(u"/usr/sbin/nginx"_qs) ? u"/usr/sbin/nginx"_qs : QString();
    if (nginx.isEmpty()) GTEST_SKIP() << "nginx is not installed (tools/setup-debian.sh installs it)";
    testsupport::ScopedCoreApp app;
    QTemporaryDir work;
    QTcpServer probe;  // a free loopback port for nginx
    // Port 0 lets the system pick a free port. The number has to be read before the probe is
    // closed, and the probe closed before nginx can bind to it.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const int port = probe.serverPort();
    probe.close();
    QDir(work.path()).mkpath(u"site"_qs);
    QFile conf(work.filePath(u"nginx.conf"_qs));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    // With "daemon off" nginx stays the child process that was started, so terminate and kill
    // reach it. Its pid, log and temporary paths all lie in the work folder, so it needs no system
    // folders and leaves nothing behind.
    conf.write(QStringLiteral("worker_processes 1;\ndaemon off;\npid %1/nginx.pid;\nerror_log %1/error.log;\n"
                              "events { worker_connections 64; }\n"
                              "http { access_log off; client_body_temp_path %1/body; proxy_temp_path %1/proxy;\n"
                              "  fastcgi_temp_path %1/fcgi; uwsgi_temp_path %1/uwsgi; scgi_temp_path %1/scgi;\n"
                              "  server { listen 127.0.0.1:%2; root %1/site; } }\n")
                   .arg(work.path())
                   .arg(port)
                   .toUtf8());
    // Closing writes out what is still buffered; nginx would otherwise read a cut configuration.
    conf.close();
    QProcess server;
    server.start(nginx, {u"-p"_qs, work.path(), u"-c"_qs, conf.fileName()});
    ASSERT_TRUE(server.waitForStarted());
    // A started process does not yet listen, so the test keeps trying to connect until the port
    // answers.
    const bool up = testsupport::waitFor([&] {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(port));
        return s.waitForConnected(200);
    });
    if (!up) {
        server.kill();
        server.waitForFinished();
        GTEST_SKIP() << "nginx did not start: " << bytesOfFile(work.filePath(u"error.log"_qs)).toStdString();
    }
    auto client = pw::makeRef<WebServiceClient>();
    client->fInit(u"http://127.0.0.1:"_qs + QString::number(port) + u'/', u"Calc"_qs);
    client->LetIsVIAHttp(true);
    EXPECT_EQ(raisedNumberOf([&] { client->CallByName(u"Count"_qs, 2); }), keelbase::qoWSInvokeErrWrongHTTPState);
    // The status is the one nginx sent, so the refusal arrives as an ordinary HTTP answer, and the
    // caller sees it as a wrong HTTP state.
    EXPECT_EQ(client->fXMLHttp()->Status(), 400);
    server.terminate();
    // nginx gets five seconds to stop in good order and is then killed. It must be gone before the
    // work folder is deleted at the end of the test.
    if (!server.waitForFinished(5000)) {
        server.kill();
        server.waitForFinished();
    }
}

// A head that names a negative length other than -1 is no head of a file:
// nothing is created from it.
TEST(HostileServer, AHeadWithANegativeLengthIsInvalidData)
{
    testsupport::ScopedCoreApp app;
    QTemporaryDir local;
    clienttest::ScriptedPeer peer;
    peer.packets = true;
    peer.answer = [&](const QString&, const QByteArray&) {
        // The code says success and only the length of -5 is wrong, so the client has to check the
        // value and cannot rely on the code.
        return replyPacket(keelbase::packets::kFileInfo, {pw::Variant(int32_t(0)), pw::Variant(int32_t(-5)),
                                                          pw::Variant(int16_t(0)), pw::Variant(pw::Date{45000})});
    };
    auto client = pw::makeRef<WebServiceClient>();
    client->fInit(peer.url(), u"Files"_qs);
    const QString target = local.filePath(u"f.bin"_qs);
    EXPECT_EQ(raisedNumberOf([&] { client->FileGetInResumeBrokenTransferMode(u"f.bin"_qs, target, 10); }),
              keelbase::qoWSInvokeErrReturnInvalidData);
    // The plain get goes its own way to the file, so it is checked beside the resuming one. Both
    // must refuse before creating anything, or the folder would not be empty.
    EXPECT_EQ(raisedNumberOf([&] { client->FileGet(u"f.bin"_qs, target); }), keelbase::qoWSInvokeErrReturnInvalidData);
    EXPECT_TRUE(QDir(local.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A whole reply shorter than the head said: the new file, made at the head's
// length, must not pass for the remote file with zeros at its end.
TEST(HostileServer, AGetShorterThanItsHeadKeepsTheOldFile)
{
    testsupport::ScopedCoreApp app;
    QTemporaryDir local;
    const QString target = local.filePath(u"f.bin"_qs);
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    const pw::Date stamp{45000.5};
    clienttest::ScriptedPeer peer;
    peer.packets = true;
    peer.answer = [&](const QString&, const QByteArray& request) {
        if (uint8_t(request[2]) == keelbase::packets::kFileInfo)
            return replyPacket(keelbase::packets::kFileInfo, {pw::Variant(int32_t(0)), pw::Variant(int32_t(1000)),
                                                              pw::Variant(int16_t(0)), pw::Variant(stamp)});
        // The head promised 1,000 bytes and ten arrive in a reply that is complete in itself.
        // Without a comparison of the two, the file would end in 990 zeros and look finished.
        return replyPacket(keelbase::packets::kFileGet, {pw::Variant(int32_t(0)), pw::Variant(stamp)},
                           QByteArray(10, 'x'));
    };
    auto client = pw::makeRef<WebServiceClient>();
    client->fInit(peer.url(), u"Files"_qs);
    EXPECT_EQ(raisedNumberOf([&] { client->FileGet(u"f.bin"_qs, target); }), keelbase::qoWSInvokeErrNetWorkErr);
    // The new content is gathered apart from the target, so a failure leaves the old file as it
    // was. The listing below shows that the unfinished one was removed as well.
    EXPECT_EQ(bytesOfFile(target), QByteArray("old contents"));
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"f.bin"_qs});
}
