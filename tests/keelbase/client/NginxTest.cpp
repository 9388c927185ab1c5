// The plain HTTP clients against nginx, started here with a configuration of
// its own on a free loopback port, and against the project's server.

#include "WebPeers.h"

#include "keelbase/client/HTTPDownloader.h"
#include "keelbase/client/XMLHTTP.h"
#include "keelbase/http/HTTPContentDetails.h"
#include "keelbase/http/HTTPRequest.h"
#include "keelbase/http/HTTPResponse.h"
#include "keelbase/http/HttpText.h"
#include "keelbase/server/pSckListener.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {

using keelbase::HTTPDownloader;
using keelbase::XMLHTTP;

// The bytes differ on every run and include zeros, so a test has to keep the array it wrote in
// order to compare. Random data also makes a shifted or cut body show up.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (char& c : bytes) c = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// Creates the parent folders first. ASSERT_TRUE needs a void function and leaves just this helper,
// so a failed open marks the test as failed but does not stop the caller.
void writeSiteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// nginx serving one folder on a free loopback port; stopped at the end.
struct NginxSite {
    // Must stay the first member: root is built from it, and members are destroyed in reverse
    // order, so the folder goes after the nginx process object that uses it.
    QTemporaryDir work;
    QString root = work.filePath(u"site"_qs);
    QProcess nginx;
    int port = 0;

    // Gives the first of the two paths that is executable, or an empty string, which SetUp turns
    // into a skip.
    static QString program()
    {
        for (const char* p : {"/usr/sbin/nginx", "/usr/bin/nginx"})
            if (QFileInfo(QString::fromLatin1(p)).isExecutable()) return QString::fromLatin1(p);
        return {};
    }
    // Another program may take the probed port first: nginx then ends, or
    // the port answers with another site; a fresh port is tried.
    bool start()
    {
        QDir().mkpath(root);
        // nginx's worker may run as another user: the site must be readable to all.
        const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                              QFileDevice::ExeOther;
        // QTemporaryDir makes its folder for the owner alone, so both it and the site folder
        // inside need the execute bit for others before a worker under another user can reach the
        // files.
        QFile::setPermissions(work.path(), open);
        QFile::setPermissions(root, open);
        // A random number served as a file proves that the answer on the port comes from this
        // nginx and not from another program that took the port.
        const QByteArray token = QByteArray::number(QRandomGenerator::global()->generate64());
        QFile tokenFile(root + u"/token.txt"_qs);
        if (!tokenFile.open(QIODevice::WriteOnly)) return false;
        tokenFile.write(token);
        tokenFile.close();
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (startOn(freePort()) && answersWith(token)) return true;
            // The old process has to be gone before the next attempt, because a QProcess that is
            // still running cannot be started again.
            nginx.kill();
            nginx.waitForFinished(5000);
        }
        return false;
    }
    static int freePort()
    {
        QTcpServer probe;
        // Port 0 lets the system choose. The probe closes when it goes out of scope, which frees
        // the port for nginx to bind.
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }
    bool answersWith(const QByteArray& token)
    {
        return testsupport::waitFor([&] {
            // Ends the polling early when nginx has quit, for example because the port was taken.
            // The state check after waitFor then turns that early true into a false result.
            if (nginx.state() == QProcess::NotRunning) return true;
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, quint16(port));
            if (!s.waitForConnected(100)) return false;
            // An HTTP/1.0 request without keep-alive makes nginx close the connection after the
            // reply, which ends the read loop. The request accepts no gzip, so the token arrives
            // as plain bytes.
            s.write("GET /token.txt HTTP/1.0\r\n\r\n");
            QByteArray reply;
            while (s.waitForReadyRead(500)) reply += s.readAll();
            // The body must be exactly the token, right after the blank line that ends the
            // headers; an error page or another site's file does not match.
            return reply.endsWith("\r\n\r\n" + token);
        }) && nginx.state() != QProcess::NotRunning;
    }
    bool startOn(int p)
    {
        port = p;
        const QString w = work.path();
        QFile conf(work.filePath(u"nginx.conf"_qs));
        if (!conf.open(QIODevice::WriteOnly)) return false;
        // "daemon off" keeps nginx as the direct child, so the process state and terminate apply
        // to it. The pid, log and temp paths lie in the work folder, so no system folder has to be
        // writable. X-Connection carries nginx's connection number, which lets a test see reuse.
        // /loop redirects to itself without end.
        conf.write(QStringLiteral(
                       "worker_processes 1;\ndaemon off;\npid %1/nginx.pid;\nerror_log %1/error.log;\n"
                       "events { worker_connections 64; }\n"
                       "http {\n  access_log off;\n  keepalive_timeout 60;\n"
                       "  client_body_temp_path %1/body; proxy_temp_path %1/proxy; fastcgi_temp_path %1/fcgi;\n"
                       "  uwsgi_temp_path %1/uwsgi; scgi_temp_path %1/scgi;\n"
                       "  types { text/plain txt; application/octet-stream bin; }\n"
                       "  server {\n    listen 127.0.0.1:%2;\n    root %3;\n"
                       "    add_header X-Connection $connection;\n"
                       "    gzip on; gzip_types text/plain; gzip_min_length 0;\n"
                       "    location = /old { return 302 /dir/target.txt; }\n"
                       "    location = /loop { return 302 /loop; }\n"
                       "  }\n}\n")
                       .arg(w)
                       .arg(port)
                       .arg(root)
                       .toUtf8());
        // Closing flushes the text to disk before nginx reads it.
        conf.close();
        nginx.start(program(), {u"-c"_qs, conf.fileName(), u"-p"_qs, w});
        // True means just that the process was launched. Whether it is listening is for
        // answersWith to find out.
        return nginx.waitForStarted(5000);
    }
    // Asks nginx to stop and kills it if that takes more than five seconds. This also runs after a
    // skipped test, when nginx was never started, and then does nothing.
    ~NginxSite()
    {
        nginx.terminate();
        if (!nginx.waitForFinished(5000)) nginx.kill();
    }
    QString url(const QString& path) const { return u"http://127.0.0.1:%1%2"_qs.arg(port).arg(path); }
};

// Member order matters: the application object is made first and destroyed last, so it still
// exists while the site stops nginx.
class Nginx : public ::testing::Test {
protected:
    testsupport::ScopedCoreApp app;
    webtest::NetworkScope netScope;
    NginxSite site;
    QByteArray text;
    QByteArray binary = randomBytes(5000);
    void SetUp() override
    {
        if (NginxSite::program().isEmpty()) GTEST_SKIP() << "nginx is missing: tools/setup-debian.sh";
        // 4000 lines make 86890 bytes of repetitive text, which compresses well and is large
        // enough to be sent in several pieces.
        for (int i = 0; i < 4000; ++i) text += "line " + QByteArray::number(i) + " of the text\n";
        writeSiteFile(site.root + u"/a.txt"_qs, text);
        writeSiteFile(site.root + u"/dir/target.txt"_qs, "the target\n");
        writeSiteFile(site.root + u"/b.bin"_qs, binary);
        ASSERT_TRUE(site.start()) << qPrintable(site.nginx.readAllStandardError());
    }
    // Returns a finished request in both modes: an asynchronous one is waited for until ReadyState
    // is 4. The Range header has to be set between OpenIt and Send.
    pw::Ref<XMLHTTP> get(const QString& path, const QString& range = {}, bool async = false)
    {
        auto request = pw::makeRef<XMLHTTP>();
        EXPECT_TRUE(request->OpenIt(XMLHTTP::kGet, site.url(path), async));
        if (!range.isEmpty()) request->SetRequestHeader(u"Range"_qs, range);
        request->Send();
        if (async) EXPECT_TRUE(testsupport::waitFor([&] { return request->ReadyState() == 4; }));
        return request;
    }
};

TEST_F(Nginx, SynchronousAndAsynchronousGetsGiveTheFile)
{
    for (bool async : {false, true}) {
        auto request = get(u"/b.bin"_qs, {}, async);
        EXPECT_EQ(request->Status(), 200) << async;
        EXPECT_EQ(keelbase::http::bytesOf(request->ResponseBody()), binary) << async;
    }
}

TEST_F(Nginx, TwoRequestsInTurnShareTheConnection)
{
    auto first = get(u"/b.bin"_qs);
    auto second = get(u"/dir/target.txt"_qs);
    // Checked first because two missing headers would also compare as equal. After that, equal
    // connection numbers mean that one connection served both requests.
    EXPECT_FALSE(first->GetResponseHeader(u"X-Connection"_qs).isEmpty());
    EXPECT_EQ(first->GetResponseHeader(u"X-Connection"_qs), second->GetResponseHeader(u"X-Connection"_qs));
}

TEST_F(Nginx, AGzipChunkedReplyArrivesInflated)
{
    auto request = get(u"/a.txt"_qs);
    EXPECT_EQ(request->Status(), 200);
    // nginx compresses while sending and does not know the final length, so it sends chunks. The
    // client leaves both headers visible although the body it gives is already unchunked and
    // inflated.
    EXPECT_TRUE(request->GetAllResponseHeaders().contains(u"Transfer-Encoding: chunked"_qs))
        << request->GetAllResponseHeaders().toStdString();
    EXPECT_EQ(request->GetResponseHeader(u"Content-Encoding"_qs), u"gzip"_qs);
    EXPECT_EQ(keelbase::http::bytesOf(request->ResponseBody()), text);
}

TEST_F(Nginx, ARedirectGivesTheTargetAndALoopEnds)
{
    auto request = get(u"/old"_qs);
    EXPECT_EQ(request->Status(), 200);
    EXPECT_EQ(request->ResponseText(), u"the target\n"_qs);
    auto loop = get(u"/loop"_qs);
    // An endless redirect ends as a completed request with status 0, not with the last 302.
    EXPECT_EQ(loop->ReadyState(), 4);
    EXPECT_EQ(loop->Status(), 0);

    auto d = pw::makeRef<HTTPDownloader>();
    d->fInit(u"ng"_qs, site.url(u"/old"_qs), HTTPDownloader::kText);
    ASSERT_TRUE(d->BeginDownload(-1));
    // BeginDownload returns while the work goes on, so the results are read after IsOnWork turns
    // false. Status 17 is what a successful download ends with.
    ASSERT_TRUE(testsupport::waitFor([&] { return !d->IsOnWork(); }));
    EXPECT_EQ(d->Status(), 17);
    // Address and file name follow the redirect: the name is target.txt, not old.
    EXPECT_EQ(d->CurrentUrl(), site.url(u"/dir/target.txt"_qs));
    EXPECT_EQ(d->FileName(), u"target.txt"_qs);
    EXPECT_EQ(d->Value().toString(), u"the target\n"_qs);
}

TEST_F(Nginx, RangesAndMissingFiles)
{
    struct Case {
        const char* range;
        int32_t status;
        QByteArray body;
    };
    // Range ends are inclusive, so 100-199 is 100 bytes; "-10" means the last ten. The file has
    // 5000 bytes, so a start at 9000 gives 416, whose body is not compared.
    for (const Case& c : {Case{"bytes=100-199", 206, binary.mid(100, 100)}, Case{"bytes=-10", 206, binary.right(10)},
                          Case{"bytes=9000-", 416, {}}}) {
        auto request = get(u"/b.bin"_qs, QString::fromLatin1(c.range));
        EXPECT_EQ(request->Status(), c.status) << c.range;
        if (c.status == 206) EXPECT_EQ(keelbase::http::bytesOf(request->ResponseBody()), c.body) << c.range;
    }
    EXPECT_EQ(get(u"/missing.txt"_qs)->Status(), 404);
    auto d = pw::makeRef<HTTPDownloader>();
    d->fInit(u"ng404"_qs, site.url(u"/missing.txt"_qs), HTTPDownloader::kBytes);
    ASSERT_TRUE(d->BeginDownload(-1));
    ASSERT_TRUE(testsupport::waitFor([&] { return !d->IsOnWork(); }));
    // A download that meets a 404 ends with status 0, and the HTTP code is found in the error
    // text.
    EXPECT_EQ(d->Status(), 0);
    EXPECT_TRUE(d->ErrDescription().contains(u"404"_qs));
}

TEST_F(Nginx, EveryDownloadTypeFromNginx)
{
    struct Case {
        int32_t type;
        const char* path;
    };
    for (const Case& c : {Case{HTTPDownloader::kText, "/a.txt"}, Case{HTTPDownloader::kFile, "/b.bin"},
                          Case{HTTPDownloader::kBytes, "/b.bin"}}) {
        auto d = pw::makeRef<HTTPDownloader>();
        d->fInit(u"t%1"_qs.arg(c.type), site.url(QString::fromLatin1(c.path)), c.type);
        ASSERT_TRUE(d->BeginDownload(-1));
        ASSERT_TRUE(testsupport::waitFor([&] { return !d->IsOnWork(); }));
        ASSERT_EQ(d->Status(), 17) << c.path << d->ErrDescription().toStdString();
        QTemporaryDir out;
        // SaveAs takes a folder, and the file gets the download's own FileName, a.txt or b.bin
        // here.
        d->SaveAs(out.path());
        QFile saved(QDir(out.path()).filePath(d->FileName()));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << c.path;
        EXPECT_EQ(saved.readAll(), c.type == HTTPDownloader::kText ? text : binary) << c.path;
        // For kFile the value is the path of a file that is still there after SaveAs, so the test
        // removes it.
        if (c.type == HTTPDownloader::kFile) QFile::remove(d->Value().toString());
    }
}

// The project's server: ranges of its file handler, its open-end cap.
TEST(ProjectServer, RangesFromTheFileHandler)
{
    testsupport::EngineRig rig{true};
    webtest::NetworkScope netScope;
    // 3145728 bytes, more than the server sends for one open-ended range, so the cap shows.
    const QByteArray big = randomBytes(3 << 20);
    writeSiteFile(rig.home.filePath(u"big.bin"_qs), big);
    rig.server->LetPort(0);
    rig.server->Start();
    // Port 0 lets the system choose, so the real port can be read from the listener after Start.
    const QString base = u"http://127.0.0.1:%1"_qs.arg(rig.server->fListener()->LocalPort());
    struct Case {
        const char* range;
        int32_t status;
        QByteArray body;
    };
    // "bytes=5-" could reach to the end of the file, 3145723 bytes, but the server stops after
    // 2048001, that is at byte 2048005.
    for (const Case& c : {Case{"bytes=100-199", 206, big.mid(100, 100)}, Case{"bytes=-10", 206, big.right(10)},
                          Case{"bytes=99999999-", 416, {}}, Case{"bytes=5-", 206, big.mid(5, 2048001)}}) {
        auto request = pw::makeRef<XMLHTTP>();
        ASSERT_TRUE(request->OpenIt(XMLHTTP::kGet, base + u"/big.bin"_qs, false));
        request->SetRequestHeader(u"Range"_qs, QString::fromLatin1(c.range));
        request->Send();
        EXPECT_EQ(request->Status(), c.status) << c.range << " " << request->errorText().toStdString();
        if (c.status != 206) continue;
        const QByteArray body = keelbase::http::bytesOf(request->ResponseBody());
        EXPECT_EQ(body, c.body) << c.range;
        // Finds the body's start by searching for its first 64 bytes, which in random data occur
        // in one place. For 100-199 this gives 100 and 100 + 100 - 1 = 199; for the ten-byte tail
        // the whole body is searched for.
        EXPECT_TRUE(request->GetResponseHeader(u"Content-Range"_qs)
                        .startsWith(u"bytes %1-%2/"_qs.arg(big.indexOf(body.left(64))).arg(big.indexOf(body.left(64)) + body.size() - 1)))
            << c.range << " " << request->GetResponseHeader(u"Content-Range"_qs).toStdString();
    }
}

}  // namespace

namespace {

// pwfetch url, as a user runs it, against pwfetch serve and against nginx.
QString runPwfetch(const QStringList& args, int* exitCode)
{
    QProcess fetch;
    fetch.start(QCoreApplication::applicationDirPath() + u"/pwfetch"_qs, args);
    EXPECT_TRUE(fetch.waitForFinished(30000));
    *exitCode = fetch.exitCode();
    return QString::fromUtf8(fetch.readAllStandardOutput());
}

TEST_F(Nginx, PwfetchUrlSavesThePageFromBothServers)
{
    const QString pwfetch = QCoreApplication::applicationDirPath() + u"/pwfetch"_qs;
    if (!QFileInfo(pwfetch).isExecutable()) GTEST_SKIP() << "no pwfetch beside the tests";
    const QByteArray page = randomBytes(200000);
    writeSiteFile(site.root + u"/sample.pg"_qs, page);
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    // The port must be released before the served process can bind it.
    probe.close();
    QProcess serve;
    serve.start(pwfetch, {u"serve"_qs, site.root, u"--port"_qs, QString::number(port)});
    ASSERT_TRUE(testsupport::waitFor([&] {
        serve.waitForReadyRead(50);
        // peek leaves the bytes in the buffer, so every poll looks at the output from its
        // beginning, even if "ready" arrives in pieces.
        return serve.peek(64).startsWith("ready");
    }));
    const QString ours = u"http://127.0.0.1:%1/sample.pg"_qs.arg(port);
    for (const QString& url : {ours, site.url(u"/sample.pg"_qs)}) {
        QTemporaryDir out;
        int code = -1;
        const QString printed = runPwfetch({u"url"_qs, url, u"--to"_qs, out.path()}, &code);
        EXPECT_EQ(code, 0) << printed.toStdString();
        QStringList codes;
        // Progress lines read as the address, a colon, a space and then a status number. The
        // number up to the next space is kept, and lines where something other than a digit
        // follows are passed over.
        for (const QString& line : printed.split(u'\n'))
            if (line.startsWith(url + u": "_qs) && line.mid(url.size() + 2, 1).front().isDigit())
                codes << line.mid(url.size() + 2).section(u' ', 0, 0);
        // The order is the order of reporting, not of size, and it must be the same for both
        // servers, ending in 17 for success.
        EXPECT_EQ(codes, QStringList({u"1"_qs, u"2"_qs, u"11"_qs, u"13"_qs, u"4"_qs, u"5"_qs, u"6"_qs, u"14"_qs, u"17"_qs}))
            << printed.toStdString();
        QFile saved(QDir(out.path()).filePath(u"sample.pg"_qs));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << printed.toStdString();
        EXPECT_EQ(saved.readAll(), page);
    }
    // Starts at 0 so that the expected 1 can come from nowhere but the program's exit.
    int code = 0;
    QTemporaryDir out;
    const QString printed = runPwfetch({u"url"_qs, site.url(u"/none.pg"_qs), u"--to"_qs, out.path()}, &code);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(printed.contains(u"404"_qs)) << printed.toStdString();
    serve.terminate();
    if (!serve.waitForFinished(5000)) serve.kill();
}

}  // namespace

namespace {

TEST(ProjectServer, AServletReadsThePartsOfAnHttpContentBody)
{
    testsupport::EngineRig rig;
    webtest::NetworkScope netScope;
    QStringList heard;
    // Runs inside this process when the request arrives and notes each form entry as key=value.
    // EndIt completes the reply; without it the client would go on waiting, as the time-out test
    // below shows.
    rig.servlet->answer = [&](keelbase::HTTPRequest& rq, keelbase::HTTPResponse& rs) {
        for (const pw::Ref<keelbase::KeyValuePair>& e : rq.Form()->entries())
            heard << e->Key().toString() + u'=' + e->Value().toString();
        rs.LetBuffer(true);
        rs.WriteString(u"read"_qs);
        rs.EndIt();
    };
    rig.server->LetPort(0);
    rig.server->Start();
    const QString url = u"http://127.0.0.1:%1/post"_qs.arg(rig.server->fListener()->LocalPort());
    auto content = pw::makeRef<keelbase::HTTPContent>();
    content->WriteValue(pw::Variant(u"value1"_qs));
    auto request = pw::makeRef<XMLHTTP>();
    ASSERT_TRUE(request->OpenIt(XMLHTTP::kPost, url, false));
    // Goes after OpenIt and before Send, so that the content type travels with the body and the
    // server can split it into form entries.
    request->SetDefaultContentContentTypeHeader();
    request->Send(pw::Variant(pw::Ref<pw::Object>(content)));
    EXPECT_EQ(request->Status(), 200) << request->errorText().toStdString();
    EXPECT_TRUE(request->ResponseText().startsWith(u"read"_qs));
    // One written value must give one entry; the assertion also guards the heard[0] below. No key
    // was given to WriteValue, so just the "=value1" ending is checked.
    ASSERT_EQ(heard.size(), 1);
    EXPECT_TRUE(heard[0].endsWith(u"=value1"_qs)) << heard[0].toStdString();
}

TEST(ProjectServer, AOneSecondTimeOutAbortsARequestTheServletNeverEnds)
{
    testsupport::EngineRig rig;
    webtest::NetworkScope netScope;
    // Returns without EndIt, so the request stays open and no reply is completed.
    rig.servlet->answer = [](keelbase::HTTPRequest&, keelbase::HTTPResponse&) {};
    rig.server->LetPort(0);
    rig.server->Start();
    auto request = pw::makeRef<XMLHTTP>();
    ASSERT_TRUE(request->OpenIt(XMLHTTP::kGet, u"http://127.0.0.1:%1/never?x=1"_qs.arg(rig.server->fListener()->LocalPort()),
                                false, 1));
    request->Send();
    EXPECT_TRUE(request->IsTimedOut());
    EXPECT_EQ(request->ReadyState(), 4);
    EXPECT_EQ(request->Status(), 0);
    // The servlet did get the request, so the time-out came from waiting for the reply and not
    // from a failed connection.
    EXPECT_EQ(rig.servlet->requests, 1);
}

}  // namespace
