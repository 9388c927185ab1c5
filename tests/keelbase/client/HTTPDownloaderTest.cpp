// The URL downloader against scripted loopback peers: its status codes and
// notifications, each download type, SaveAs, and servers that misbehave.

#include "WebPeers.h"

#include "AllocationWatch.h"

#include "keelbase/client/HTTPDownloader.h"
#include "keelbase/client/NetTransfer.h"
#include "keelbase/core/Paths.h"
#include "keelbase/http/HttpText.h"
#include "keelbase/http/modFuncsForHttp.h"
#include "platform/Error.h"
#include "platform/Picture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using keelbase::HTTPDownloader;
using keelbase::NetBounds;
using webtest::WebPeer;
using webtest::WebRequest;

// Writes every notification it hears as one line.
class DownloadLog : public keelbase::IHTTPDownloaderEventListener {
public:
    // Kept in the order heard, so a test can compare the whole list and catch a missing, repeated
    // or misplaced notification at once.
    QStringList lines;
    void OnBegin(const pw::Ref<HTTPDownloader>&) override { lines << u"Begin"_qs; }
    void OnEnd(const pw::Ref<HTTPDownloader>&) override { lines << u"End"_qs; }
    void OnError(const pw::Ref<HTTPDownloader>&, const QString& d) override { lines << u"Error "_qs + d; }
    void OnFindingResource(const pw::Ref<HTTPDownloader>&, const QString&) override { lines << u"Finding"_qs; }
    void OnConnecting(const pw::Ref<HTTPDownloader>&, const QString&) override { lines << u"Connecting"_qs; }
    void OnRedirecting(const pw::Ref<HTTPDownloader>&, const QString& to) override { lines << u"Redirecting "_qs + to; }
    void OnBeginDownloadData(const pw::Ref<HTTPDownloader>&, const QString&, int32_t max) override
    {
        // The announced length goes into the line, so a reply of 3,000 bytes logs "BeginData 3000"
        // and a wrong maximum shows up in a plain list comparison.
        lines << u"BeginData %1"_qs.arg(max);
    }
    void OnDownloadingData(const pw::Ref<HTTPDownloader>&, int32_t) override
    {
        // The list's endsWith compares the whole last entry, so "BeginData 3000" does not count as
        // "Data". A run of reports folds into one line, and the expected list stays the same
        // however the bytes arrive.
        if (!lines.endsWith(u"Data"_qs)) lines << u"Data"_qs;  // how many depends on the socket
    }
    void OnDownloadDataComplete(const pw::Ref<HTTPDownloader>&, int32_t n) override { lines << u"DataComplete %1"_qs.arg(n); }
    void OnUsingCachedCopy(const pw::Ref<HTTPDownloader>&) override { lines << u"Cached"_qs; }
    void OnSendingRequest(const pw::Ref<HTTPDownloader>&, const QString&) override { lines << u"Sending"_qs; }
    void OnMIMETypeAvailable(const pw::Ref<HTTPDownloader>&, const QString& m) override { lines << u"MIME "_qs + m; }
    void OnCacheFileNameAvailable(const pw::Ref<HTTPDownloader>&, const QString&) override { lines << u"CacheFile"_qs; }
    void OnComplete(const pw::Ref<HTTPDownloader>&, int32_t n, const pw::Variant&) override
    {
        lines << u"Complete %1"_qs.arg(n);
        ++completions;
    }
    void OnStatusChange(const pw::Ref<HTTPDownloader>&, int32_t s) override { lines << u"Status %1"_qs.arg(s); }
    // Counted apart from the lines, so a test can ask for exactly one completion, or none, without
    // searching the log.
    int completions = 0;
};

// Gives an idle downloader with no listener yet. Key, url and type have to be right here, because
// the setters do not take effect once a download is running.
pw::Ref<HTTPDownloader> newDownloader(const QString& key, const QString& url, int32_t type)
{
    auto d = pw::makeRef<HTTPDownloader>();
    d->fInit(key, url, type);
    return d;
}

// Starts a download and waits for its end; the downloader's log.
pw::Ref<DownloadLog> runDownload(const pw::Ref<HTTPDownloader>& d, int32_t timeOut = -1)
{
    auto log = pw::makeRef<DownloadLog>();
    // The listener goes in before the start, since "Begin" is the first line a test expects and
    // would otherwise be lost.
    d->LetEventListener(log);
    // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and cannot stand in a
    // function that returns one.
    EXPECT_TRUE(d->BeginDownload(timeOut));
    // Waits on IsOnWork and not on a Complete line, because a run that is timed out ends with
    // "End" and never logs a completion.
    EXPECT_TRUE(testsupport::waitFor([&] { return !d->IsOnWork(); }));
    return log;
}

// Names of the temporary download files that exist now. For process 4321 the pattern is
// "download-4321-*". Tests ask for an empty list to show that a failed or stopped download cleaned
// up, so a test that completes a kFile download must remove its file first.
QStringList privateFiles()
{
    // This process's: other test programs may be downloading beside it.
    const QString mine = u"download-%1-*"_qs.arg(QCoreApplication::applicationPid());
    return QDir(keelbase::paths::privateTempFolder()).entryList({mine}, QDir::Files);
}

// Pins the text for known codes and for gaps between them: -1 is the state before a start, while
// 3, 10 and 99 fall through to "UnKnown Status".
TEST(HTTPDownloader, StatusTextsAreThoseOfTheTable)
{
    const std::vector<std::pair<int32_t, const char*>> rows = {
        {-1, "UnInitialized"}, {0, "An Error Occured"}, {1, "Finding the Resource"}, {2, "Connecting"},
        {3, "UnKnown Status"}, {4, "Begin Download Data"}, {5, "Downloading Data"}, {6, "Download Data Complete"},
        {10, "UnKnown Status"}, {11, "Sending Request"}, {13, "MIME Type Available"},
        {14, "Cache FileName Available"}, {17, "Download Complete"}, {99, "UnKnown Status"}};
    for (const auto& [status, text] : rows) EXPECT_EQ(HTTPDownloader::statusToString(status), QString::fromUtf8(text));
    // DownloadControl keeps a table of its own. Code 3 has a text here though statusToString calls
    // it unknown, so a change to one table must not be copied blindly into the other.
    EXPECT_EQ(keelbase::DownloadControl::StatusCodeText(3), u"Redirecting."_qs);
    EXPECT_EQ(keelbase::DownloadControl::StatusCodeText(14), u"Local Cache File Is Available."_qs);
    EXPECT_EQ(keelbase::DownloadControl::StatusCodeText(7), u"Unknown."_qs);
}

// Other schemes are turned down inside BeginDownload itself: it returns false, the status stays at
// -1 as if never started, and nothing is added to the count of running downloaders. No waiting is
// needed, because there is nothing to wait for.
TEST(HTTPDownloader, OnlyHttpAndHttpsUrlsStart)
{
    testsupport::ScopedCoreApp app;
    webtest::NetworkScope netScope;
    for (const char* url : {"file:///etc/passwd", "qrc:/x", "data:text/plain,secret", "ftp://127.0.0.1/x"}) {
        auto d = newDownloader(u"k"_qs, QString::fromLatin1(url), HTTPDownloader::kBytes);
        EXPECT_FALSE(d->BeginDownload(-1)) << url;
        EXPECT_FALSE(d->IsOnWork()) << url;
        EXPECT_EQ(d->Status(), -1) << url;
        EXPECT_EQ(keelbase::modFuncsForHttp::DownloaderCount(), 0) << url;
    }
}

// Each step is logged as its status number followed by its own notification, with "Begin" standing
// alone at the front. The numbers do not rise steadily: the order is 1, 2, 11, 13, 4, 5, 6, 17.
TEST(HTTPDownloader, TheListenerHearsTheStepsInOrderAndEachStatusOnce)
{
    testsupport::ScopedCoreApp app;
    webtest::NetworkScope netScope;
    WebPeer peer;
    peer.script = [](QTcpSocket* s, const WebRequest&) {
        s->write(webtest::okReply(QByteArray(3000, 'z'), "Content-Type: text/plain\r\n"));
    };
    auto d = newDownloader(u"order"_qs, peer.url(), HTTPDownloader::kBytes);
    auto log = runDownload(d);
    // The exact list also shows what must not appear. A download that completes ends with
    // "Complete" and logs no "End", which is heard when a time-out or a cancel stops it.
    EXPECT_EQ(log->lines, QStringList({u"Begin"_qs, u"Status 1"_qs, u"Finding"_qs, u"Status 2"_qs, u"Connecting"_qs,
                                       u"Status 11"_qs, u"Sending"_qs, u"Status 13"_qs, u"MIME text/plain"_qs,
                                       u"Status 4"_qs, u"BeginData 3000"_qs, u"Status 5"_qs, u"Data"_qs,
                                       u"Status 6"_qs, u"DataComplete 3000"_qs, u"Status 17"_qs, u"Complete 3000"_qs}))
        << log->lines.join(u", "_qs).toStdString();
    // The count must fall back to 0 although the test still holds the downloader, so it follows
    // running downloads and not living objects.
    EXPECT_EQ(keelbase::modFuncsForHttp::DownloaderCount(), 0);
    EXPECT_EQ(d->MIMEType(), u"text/plain"_qs);
    EXPECT_EQ(d->BytesMax(), 3000);
    EXPECT_EQ(d->BytesRead(), 3000);
}

// Progress reports as the listener hears them: each with more bytes than the
// one before, the last with the whole body, before the data-complete step.
TEST(HTTPDownloader, ProgressReportsGrowUpToTheWholeBody)
{
    testsupport::ScopedCoreApp app;
    webtest::NetworkScope netScope;
    // Keeps the raw byte counts that the base class folds into one "Data" line. The override calls
    // the base as well, because the test also looks for the data-complete line in the log.
    struct ProgressLog : DownloadLog {
        std::vector<int32_t> reports;
        void OnDownloadingData(const pw::Ref<HTTPDownloader>& d, int32_t n) override
        {
            reports.push_back(n);
            DownloadLog::OnDownloadingData(d, n);
        }
    };
    // 5 << 20 is 5,242,880 bytes.
    const QByteArray large(5 << 20, 'L');  // more than one read buffer's worth
    WebPeer peer;
    peer.script = [&](QTcpSocket* s, const WebRequest& r) {
        if (r.path() == "/large") {
            s->write(webtest::okReply(large));
        } else {
            // The header announces six bytes and the body follows slowly, so the small reply has
            // progress to report as well as the large one.
            s->write("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\n");
            webtest::drip(s, "abcdef", 30);
        }
    };
    struct Row {
        QString path;
        int32_t type;
        qsizetype size;
    };
    for (const auto& [path, type, size] :
         std::vector<Row>{{u"/large"_qs, HTTPDownloader::kFile, large.size()}, {u"/drip"_qs, HTTPDownloader::kBytes, 6}}) {
        auto d = newDownloader(u"p"_qs, peer.url(path), type);
        auto log = pw::makeRef<ProgressLog>();
        d->LetEventListener(log);
        ASSERT_TRUE(d->BeginDownload(-1));
        ASSERT_TRUE(testsupport::waitFor([&] { return !d->IsOnWork(); }));
        ASSERT_EQ(d->Status(), 17) << path.toStdString();
        ASSERT_FALSE(log->reports.empty()) << path.toStdString();
        // Looks for the first neighbouring pair where the earlier count is not smaller than the
        // later. Reports 2, 4, 4, 6 stop at the pair 4, 4 and fail; 2, 4, 6 find no pair and pass.
        // A single report passes too, so the check on the last value below is still needed.
        const bool growing = std::adjacent_find(log->reports.begin(), log->reports.end(), std::greater_equal<>()) ==
                             log->reports.end();
        EXPECT_TRUE(growing) << path.toStdString() << ": " << testing::PrintToString(log->reports);
        EXPECT_EQ(log->reports.back(), size) << path.toStdString();
        EXPECT_TRUE(log->lines.contains(u"DataComplete %1"_qs.arg(size))) << path.toStdString();
        EXPECT_EQ(d->BytesRead(), size) << path.toStdString();
        // The value of a kFile download is the path of a temporary file that stays after success.
        // Left in place, it would make a later test's check for leftover files fail.
        if (type == HTTPDownloader::kFile) QFile::remove(d->Value().toString());
    }
}

// One reply body is fetched as text, as bytes and as a file, and a PNG as a picture, so the
// differences in Value come from the download type alone.
TEST(HTTPDownloader, EachTypeGivesItsValue)
{
    testsupport::ScopedCoreApp app;
    webtest::NetworkScope netScope;
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    WebPeer peer;
    peer.script = [&](QTcpSocket* s, const WebRequest& r) {
        // The four bytes are 你好 in GBK, two bytes to a character, and are not valid UTF-8. Decoded
        // text and raw bytes therefore differ, and a mix-up between the two shows.
        s->write(webtest::okReply(r.path() == "/p.png" ? png : QByteArray("\xc4\xe3\xba\xc3")));
    };
    auto text = newDownloader(u"t"_qs, peer.url(u"/t.txt"_qs), HTTPDownloader::kText);
    runDownload(text);
    EXPECT_EQ(text->Value().toString(), u"你好"_qs);
    EXPECT_EQ(text->FileName(), u"t.txt"_qs);

    auto picture = newDownloader(u"p"_qs, peer.url(u"/p.png"_qs), HTTPDownloader::kPicture);
    runDownload(picture);
    // The picture comes back as an object inside the variant. The cast gives a null reference if
    // it is of another class, for instance when the PNG was not decoded.
    auto loaded = pw::refCast<pw::Picture>(picture->Value().toObject());
    ASSERT_TRUE(loaded);

    auto bytes = newDownloader(u"b"_qs, peer.url(u"/b"_qs), HTTPDownloader::kBytes);
    runDownload(bytes);
    EXPECT_EQ(keelbase::http::bytesOf(bytes->Value()), QByteArray("\xc4\xe3\xba\xc3"));

    auto file = newDownloader(u"f"_qs, peer.url(u"/f.bin"_qs), HTTPDownloader::kFile);
    runDownload(file);
    // For kFile the value is a path and not the content, so the test opens the file to see the
    // body.
    const QString local = file->Value().toString();
    EXPECT_EQ(QFileInfo(local).absolutePath(), QDir(keelbase::paths::privateTempFolder()).absolutePath());
    QFile f(local);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\xc4\xe3\xba\xc3"));
    EXPECT_TRUE(f.permissions() & QFile::ReadOwner);
    EXPECT_TRUE(f.permissions() & QFile::WriteOwner);
    // Nobody but the owner may read or write the temporary file, since it lies in a folder for
    // private files and may hold whatever the server sent.
    EXPECT_EQ(f.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);

    // SaveAs writes the received bytes, not the decoded text.
    QTemporaryDir dir;
    // Without a name SaveAs takes FileName, here "t.txt" from the last part of the url.
    text->SaveAs(dir.path());
    QFile saved(dir.filePath(u"t.txt"_qs));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("\xc4\xe3\xba\xc3"));
    file->SaveAs(dir.path(), u"copy.bin"_qs);
    QFile copy(dir.filePath(u"copy.bin"_qs));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("\xc4\xe3\xba\xc3"));
    // An existing target is left alone without overwrite, replaced with it.
    bytes->SaveAs(dir.path(), u"copy.bin"_qs, false);
    copy.seek(0);
    EXPECT_EQ(copy.readAll(), QByteArray("\xc4\xe3\xba\xc3"));
    // The PNG differs from the four bytes already in copy.bin, so reading it back proves that the
    // target was really replaced.
    picture->SaveAs(dir.path(), u"copy.bin"_qs, true);
    // Opened afresh by name, because the older handle could still point at the previous file if
    // the replacement was made by renaming.
    QFile replaced(dir.filePath(u"copy.bin"_qs));
    ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
    EXPECT_EQ(replaced.readAll(), png);
    // A missing folder.
    try {
        // A missing folder raises an error rather than being created or passed over. The line
        // after it is reached only when nothing was thrown.
        text->SaveAs(dir.filePath(u"missing"_qs));
        ADD_FAILURE() << "no error for a missing folder";
    } catch (const pw::Error& e) {
        EXPECT_EQ(e.description(), u"路径未找到"_qs);
    }
    QFile::remove(local);
}

// The Location is a path without a host, so it has to be resolved against the address that sent
// it. CurrentUrl and FileName then follow the target: "new.txt", not "old".
TEST(HTTPDownloader, ARedirectGivesTheFinalLocationAndItsFileName)
{
    testsupport::ScopedCoreApp app;
    webtest::NetworkScope netScope;
    WebPeer peer;
    peer.script = [](QTcpSocket* s, const WebRequest& r) {
        if (r.path() == "/old")
            s->write("HTTP/1.1 302 Found\r\nLocation: /dir/new.txt\r\nContent-Length: 0\r\n\r\n");
        else
            s->write(webtest::okReply("target"));
    };
    auto d = newDownloader(u"r"_qs, peer.url(u"/old"_qs), HTTPDownloader::kBytes);
    auto log = runDownload(d);
    EXPECT_EQ(d->Status(), 17);
    EXPECT_EQ(d->CurrentUrl(), peer.url(u"/dir/new.txt"_qs));
    EXPECT_EQ(d->FileName(), u"new.txt"_qs);
    // Redirecting is a step like the others, with a status line and a notification that carries
    // the full resolved address.
    EXPECT_TRUE(log->lines.contains(u"Status 3"_qs));
    EXPECT_TRUE(log->lines.contains(u"Redirecting "_qs + peer.url(u"/dir/new.txt"_qs)));
}

TEST(HTTPDownloader, SettersWaitWhileItRunsAndAQueryLeavesNoFileName)
{
    testsupport::ScopedCoreApp app;
    webtest::NetworkScope netScope;
    WebPeer peer;
    peer.script = [](QTcpSocket* s, const WebRequest&) { s->write(webtest::okReply("q")); };
    auto d = newDownloader(u"s"_qs, peer.url(u"/a.txt?x=1"_qs), HTTPDownloader::kBytes);
    // The path ends in "a.txt", yet an address with a query gives an empty name.
    EXPECT_EQ(d->FileName(), QString());
    ASSERT_TRUE(d->BeginDownload(-1));
    // A second start is refused and must not disturb the first, which still runs to status 17
    // below.
    EXPECT_FALSE(d->BeginDownload(-1));
    // Had this address taken hold, the request would have gone to port 1 instead of the scripted
    // peer, so the later status 17 speaks for the old address still being in use.
    d->Leturl(u"http://127.0.0.1:1/other"_qs);
    d->LetKey(u"other"_qs);
    d->LetDownloadType(HTTPDownloader::kText);
    EXPECT_EQ(d->Key(), u"s"_qs);
    EXPECT_EQ(d->DownloadType(), HTTPDownloader::kBytes);
    ASSERT_TRUE(testsupport::waitFor([&] { return !d->IsOnWork(); }));
    EXPECT_EQ(d->Status(), 17);
    EXPECT_EQ(d->FileName(), QString());
}

// Zero bytes with status 200 is a full success. Both downloads end with the line "Complete 0", so
// a listener cannot tell them apart by the byte count and has to look at the status or the error.
TEST(HTTPDownloader, AnEmptyReadIsASuccessAndAnErrorStatusAFailure)
{
    testsupport::ScopedCoreApp app;
    webtest::NetworkScope netScope;
    WebPeer peer;
    peer.script = [](QTcpSocket* s, const WebRequest& r) {
        if (r.path() == "/empty")
            s->write(webtest::okReply(""));
        else
            s->write("HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope");
    };
    auto empty = newDownloader(u"e"_qs, peer.url(u"/empty"_qs), HTTPDownloader::kBytes);
    auto log = runDownload(empty);
    EXPECT_EQ(empty->Status(), 17);
    EXPECT_EQ(empty->ErrDescription(), QString());
    EXPECT_TRUE(log->lines.endsWith(u"Complete 0"_qs));

    auto missing = newDownloader(u"m"_qs, peer.url(u"/missing"_qs), HTTPDownloader::kFile);
    log = runDownload(missing);
    EXPECT_EQ(missing->Status(), 0);
    EXPECT_TRUE(missing->ErrOccured());
    EXPECT_TRUE(missing->ErrDescription().contains(u"404"_qs)) << missing->ErrDescription().toStdString();
    // The 404 reply does have a body of four bytes, "nope", but the completion reports 0: the body
    // of an error reply does not count as downloaded data.
    EXPECT_TRUE(log->lines.endsWith(u"Complete 0"_qs));
    EXPECT_EQ(missing->Value().toString(), QString());
    EXPECT_TRUE(privateFiles().isEmpty());
}

// A download whose reply stops anywhere inside its framing's last part ends
// failed, with no file left; the whole reply completes.
TEST(HTTPDownloader, AReplyCutAtAnyByteOfItsEndFails)
{
    testsupport::ScopedCoreApp app;
    webtest::NetworkScope netScope;
    for (const webtest::CutReply& reply : webtest::cutReplies()) {
        // The upper bound is included, so the last round sends the reply whole. With a last part
        // starting at byte 50 of 60, the cuts run from 50 to 60: ten that must fail and one that
        // must complete.
        for (qsizetype cut = reply.lastPart; cut <= reply.whole.size(); ++cut) {
            for (int32_t type : {HTTPDownloader::kFile, HTTPDownloader::kBytes}) {
                WebPeer peer;
                peer.script = [&](QTcpSocket* s, const WebRequest&) {
                    s->write(reply.whole.left(cut));
                    // Qt sends what was written before it closes the socket, so the client
                    // receives exactly the first cut bytes and then the end of the connection.
                    s->disconnectFromHost();
                };
                auto d = newDownloader(u"cut"_qs, peer.url(), type);
                runDownload(d);
                const bool whole = cut == reply.whole.size();
                EXPECT_EQ(d->Status(), whole ? 17 : 0) << cut << " " << type << " of " << reply.whole.toStdString();
                if (whole) {
                    // BytesRead counts the body alone; chunk sizes and other framing in the reply
                    // are left out.
                    EXPECT_EQ(d->BytesRead(), reply.body.size()) << cut;
                    // Removed before the check below, which would take the file of a successful
                    // download for a leftover.
                    if (type == HTTPDownloader::kFile) QFile::remove(d->Value().toString());
                }
                EXPECT_TRUE(privateFiles().isEmpty()) << cut;
            }
        }
    }
}

TEST(HTTPDownloader, HostileServersEndEachDownload)
{
    testsupport::ScopedCoreApp app;
    webtest::NetworkScope netScope;
    // A copy of bounds shared by the whole process. The test body uses EXPECT throughout, because
    // an ASSERT would return before the last line puts the bounds back, and later tests would run
    // with the small ones.
    NetBounds saved = NetBounds::current();
    NetBounds::current().headerTimeoutMs = 500;
    // Both body caps become 4,194,304 bytes, since each case runs as a file and as bytes, and an
    // endless body should reach its cap quickly.
    NetBounds::current().memoryBodyBytes = 4 << 20;
    NetBounds::current().fileBodyBytes = 4 << 20;
    const QByteArray filler(1000, 'y');
    using Script = std::function<void(QTcpSocket*, const WebRequest&)>;
    const std::vector<std::pair<const char*, Script>> cases = {
        {"header lines without end",
         [](QTcpSocket* s, const WebRequest&) {
             s->write("HTTP/1.1 200 OK\r\n");
             webtest::every(s, 5, [] { return QByteArray("X-Filler: y\r\n"); });
         }},
        {"announces 1,000 bytes, sends 10 and closes",
         [](QTcpSocket* s, const WebRequest&) {
             // The close comes 990 bytes early. The announced length decides, so this is a failure
             // and not a short success.
             s->write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789");
             s->disconnectFromHost();
         }},
        {"a chunked body without end",
         [&](QTcpSocket* s, const WebRequest&) {
             s->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
             // 3e8 is 1,000 in hexadecimal, the filler's size, so the chunks are well formed and
             // only the end is missing. The cap of 4,194,304 bytes is passed within the 4,195th
             // chunk.
             webtest::streamTo(s, [&] { return "3e8\r\n" + filler + "\r\n"; });
         }},
        {"a length past the cap",
         [](QTcpSocket* s, const WebRequest&) { s->write("HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\nxx"); }},
        {"a chunked body cut before its last chunk",
         [](QTcpSocket* s, const WebRequest&) {
             // The chunk itself is whole, but the zero-sized chunk that ends such a body never
             // comes, so the close means a cut reply.
             s->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n");
             s->disconnectFromHost();
         }},
        {"a redirect to itself",
         [](QTcpSocket* s, const WebRequest&) {
             // The script gives the same answer for every path, so following the redirect leads
             // nowhere new and the number of hops has to be limited.
             s->write("HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Length: 0\r\n\r\n");
         }},
        {"a redirect to a local file",
         [](QTcpSocket* s, const WebRequest&) {
             // The scheme rule for the first address holds for redirect targets too; otherwise a
             // server could point the download at a local file.
             s->write("HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n");
         }},
        {"more than its length, a second reply behind it",
         [](QTcpSocket* s, const WebRequest&) {
             // Three bytes are announced, so the body is "abc". The "def" and the stray reply
             // behind it must not be added to it.
             s->write("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef" + webtest::okReply("stray"));
         }},
        {"a body without a length, then close",
         [](QTcpSocket* s, const WebRequest&) {
             // With neither length nor chunks, the close is what ends the body. The same close
             // that spoils the cut replies above is therefore the regular end here.
             s->write("HTTP/1.0 200 OK\r\n\r\nabc");
             s->disconnectFromHost();
         }},
    };
    // These two end well: the announced bytes, or all bytes up to the close.
    const QSet<QString> succeeding = {u"more than its length, a second reply behind it"_qs,
                                      u"a body without a length, then close"_qs};
    testsupport::AllocationWatch allocations;
    for (const auto& [name, script] : cases) {
        for (int32_t type : {HTTPDownloader::kFile, HTTPDownloader::kBytes}) {
            WebPeer peer;
            peer.script = script;
            auto d = newDownloader(u"h"_qs, peer.url(), type);
            auto log = runDownload(d);
            // Success or failure, the listener hears exactly one completion, so it can release
            // what it holds there without guarding against a second call.
            EXPECT_EQ(log->completions, 1) << name;
            if (succeeding.contains(QString::fromLatin1(name))) {
                EXPECT_EQ(d->Status(), 17) << name << " " << type;
                EXPECT_EQ(d->BytesRead(), 3) << name;
                if (type == HTTPDownloader::kFile) QFile::remove(d->Value().toString());
            } else {
                EXPECT_EQ(d->Status(), 0) << name << " " << type;
                EXPECT_FALSE(d->ErrDescription().isEmpty()) << name;
                EXPECT_TRUE(log->lines.endsWith(u"Complete 0"_qs))
                    << name << " " << log->lines.join(u", "_qs).toStdString();
            }
            EXPECT_TRUE(privateFiles().isEmpty()) << name;
            peer.script = [](QTcpSocket* s, const WebRequest&) { s->write(webtest::okReply("next")); };
            // A new downloader asks the same peer right after the bad reply. It has to complete,
            // so nothing the previous download left behind may block or spoil the next one.
            auto next = newDownloader(u"n"_qs, peer.url(u"/next"_qs), type);
            runDownload(next);
            EXPECT_EQ(next->Status(), 17) << name << " " << next->ErrDescription().toStdString();
            if (type == HTTPDownloader::kFile) QFile::remove(next->Value().toString());
        }
    }
    // 16,777,216 bytes, four times the body cap. Reserving room for the announced 99,999,999,999
    // bytes up front would break this limit, even though that download fails anyway.
    if (testsupport::AllocationWatch::available()) EXPECT_LT(allocations.largest(), size_t(16) << 20);
    NetBounds::current() = saved;
}

TEST(HTTPDownloader, ATimeOutOrCancelEndsADrippingDownloadAndLeavesNoFile)
{
    testsupport::ScopedCoreApp app;
    webtest::NetworkScope netScope;
    WebPeer peer;
    peer.script = [](QTcpSocket* s, const WebRequest&) {
        // The body comes so slowly that neither run can finish by itself before it is stopped.
        s->write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n");
        webtest::drip(s, QByteArray(100, 'd'), 500);
    };
    auto timed = newDownloader(u"d1"_qs, peer.url(), HTTPDownloader::kFile);
    auto log = runDownload(timed, 2);
    EXPECT_EQ(log->lines.last(), u"End"_qs);
    // A time-out is reported by "End" alone. Code that waits only for a completion would wait
    // forever.
    EXPECT_EQ(log->completions, 0);
    EXPECT_NE(timed->Status(), 0);  // unchanged by the time-out
    EXPECT_TRUE(privateFiles().isEmpty());

    auto cancelled = newDownloader(u"d2"_qs, peer.url(), HTTPDownloader::kFile);
    auto log2 = pw::makeRef<DownloadLog>();
    cancelled->LetEventListener(log2);
    ASSERT_TRUE(cancelled->BeginDownload(-1));
    // Some body bytes must have come first, so the cancel falls in the middle of the data and not
    // before the connection is made.
    ASSERT_TRUE(testsupport::waitFor([&] { return cancelled->BytesRead() > 0; }));
    cancelled->Cancel();
    // Cancel works at once: with no further waiting the downloader is idle, "End" has been logged,
    // the count is back to 0 and the temporary file is gone.
    EXPECT_FALSE(cancelled->IsOnWork());
    EXPECT_EQ(log2->lines.last(), u"End"_qs);
    EXPECT_EQ(keelbase::modFuncsForHttp::DownloaderCount(), 0);
    EXPECT_TRUE(privateFiles().isEmpty());
}

TEST(HTTPDownloader, ADotDotNameIsNeverWritten)
{
    testsupport::ScopedCoreApp app;
    webtest::NetworkScope netScope;
    WebPeer peer;
    peer.script = [](QTcpSocket* s, const WebRequest&) { s->write(webtest::okReply("dots")); };
    QTemporaryDir root;
    // The target folder lies inside another temporary one, so a name that climbs a level would
    // write into root, where the last check would see it.
    QDir(root.path()).mkdir(u"inner"_qs);
    const QString inner = root.filePath(u"inner"_qs);
    auto d = newDownloader(u"dd"_qs, peer.url(u"/x/.."_qs), HTTPDownloader::kBytes);
    runDownload(d);
    ASSERT_EQ(d->Status(), 17);
    // The name is kept exactly as the address gives it. The guard is in SaveAs, so code that uses
    // FileName directly must check it for itself.
    EXPECT_EQ(d->FileName(), u".."_qs);
    d->SaveAs(inner);
    // Refused names are passed over without an error, unlike a missing folder, which raises one.
    // Both kinds of slash are refused on every platform.
    for (const char* bad : {".", "..", "a/b", "a\\b", "a\nb"}) d->SaveAs(inner, QString::fromLatin1(bad));
    // Stands outside the loop because a plain C string would end at the zero and arrive as "a".
    // The literal suffix passes the length on, so all three characters reach SaveAs.
    d->SaveAs(inner, QString(u"a\0b"_qs));
    EXPECT_TRUE(QDir(inner).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({u"inner"_qs}));
}

}  // namespace
