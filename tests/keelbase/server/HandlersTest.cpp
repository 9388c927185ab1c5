// The built-in handlers: ranges, the file download confined to the home
// folder, and the batch download served once.

#include "ServerTestSupport.h"

#include "keelbase/core/HTTPContext.h"
#include "keelbase/core/StaticClass.h"
#include "keelbase/server/Handlers.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using keelbase::handlers::parseRange;
using testsupport::EngineRig;
using testsupport::httpGet;

// The parser is called on its own here, without an engine. A well-formed header whose start lies
// at or past the end gets 416. A malformed one gets 400, and so do reversed bounds such as
// 900-100.
TEST(Handlers, RangesAsAskedAndRefused)
{
    struct Case {
        const char* value;
        int64_t length;
        int64_t first, last;  // -1: refused
        // Compared for refused rows only, so the 0 in accepted rows is a filler.
        int32_t status;
    };
    // Ends are inclusive and clamped to the file: 500-5000 of 1000 bytes becomes 500 to 999, and
    // the last 5000 bytes become the whole file. An open end is also cut: from 100 in 3000000
    // bytes it stops at 2048100, which is 2048001 bytes. The 20-digit start does not fit 64 bits
    // and counts as malformed, not as past the end.
    for (const Case& c : {
             Case{"bytes=100-199", 1000, 100, 199, 0},
             Case{"bytes=100-", 1000, 100, 999, 0},
             Case{"bytes=100-", 3000000, 100, 2048100, 0},
             Case{"bytes=0-0", 1000, 0, 0, 0},
             Case{"bytes=-100", 1000, 900, 999, 0},
             Case{"bytes=-5000", 1000, 0, 999, 0},
             Case{"bytes=500-5000", 1000, 500, 999, 0},
             Case{"BYTES = 1-2", 1000, 1, 2, 0},
             Case{"bytes=1000-", 1000, -1, -1, 416},
             Case{"bytes=0-", 0, -1, -1, 416},
             Case{"bytes=900-100", 1000, -1, -1, 400},
             Case{"items=1-2", 1000, -1, -1, 400},
             Case{"bytes=12", 1000, -1, -1, 400},
             Case{"bytes=a-b", 1000, -1, -1, 400},
             Case{"bytes=1-2x", 1000, -1, -1, 400},
             Case{"bytes=-", 1000, -1, -1, 400},
             Case{"bytes=99999999999999999999-", 1000, -1, -1, 400},
         }) {
        const auto answer = parseRange(QString::fromLatin1(c.value), c.length);
        if (c.first < 0) {
            EXPECT_FALSE(answer.range) << c.value;
            EXPECT_EQ(answer.status, c.status) << c.value;
        } else {
            // Must be fatal, because the next two lines dereference the optional.
            ASSERT_TRUE(answer.range) << c.value;
            EXPECT_EQ(answer.range->first, c.first) << c.value;
            EXPECT_EQ(answer.range->last, c.last) << c.value;
        }
    }
}

TEST(Handlers, HttpDatesAreUtc)
{
    const QDateTime when(QDate(2026, 3, 7), QTime(1, 2, 3), Qt::UTC);
    EXPECT_EQ(keelbase::handlers::httpDate(when), u"Sat, 07 Mar 2026 01:02:03 GMT"_qs);
    // The same instant expressed at eight hours east reads 09:02:03 on its own clock; the text
    // must come out as 01:02:03 all the same.
    EXPECT_EQ(keelbase::handlers::httpDate(when.toOffsetFromUtc(8 * 3600)), u"Sat, 07 Mar 2026 01:02:03 GMT"_qs);
    struct Case {
        QDate date;
        QTime time;
        const char16_t* text;
    };
    // Dates where weekday or calendar arithmetic tends to slip: the epoch, the second before it,
    // 1900 (not a leap year), a 29 February, and one-digit hours, minutes and seconds that need a
    // leading zero.
    const Case cases[] = {
        {QDate(1970, 1, 1), QTime(0, 0), u"Thu, 01 Jan 1970 00:00:00 GMT"},
        {QDate(1969, 12, 31), QTime(23, 59, 59), u"Wed, 31 Dec 1969 23:59:59 GMT"},
        {QDate(1900, 1, 1), QTime(12, 0), u"Mon, 01 Jan 1900 12:00:00 GMT"},
        {QDate(2024, 2, 29), QTime(23, 59, 59), u"Thu, 29 Feb 2024 23:59:59 GMT"},
        {QDate(2026, 12, 13), QTime(9, 5, 7), u"Sun, 13 Dec 2026 09:05:07 GMT"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keelbase::handlers::httpDate(QDateTime(c.date, c.time, Qt::UTC)), QString::fromUtf16(c.text));
    // A null date-time does not fail: its date part is empty and the fixed suffix remains.
    EXPECT_EQ(keelbase::handlers::httpDate(QDateTime()), u" GMT"_qs);
    // The current second's text, computed at most a second apart.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    // The call is bracketed by two clock readings because the second may turn over in between;
    // either reading's text is then right.
    const QString now = keelbase::handlers::httpDateNow();
    const QDateTime after = QDateTime::currentDateTimeUtc();
    EXPECT_TRUE(now == keelbase::handlers::httpDate(before) || now == keelbase::handlers::httpDate(after)) << now.toStdString();
}

// The letters cycle every 26 bytes, so slices at different offsets start differently: byte 0 is
// 'A', byte 100 is 'W' (100 % 26 = 22) and byte 900 is 'Q'. A range served from a wrong offset
// therefore shows up in the body.
QByteArray thousandBytes()
{
    QByteArray bytes(1000, '\0');
    for (int i = 0; i < 1000; ++i) bytes[i] = char('A' + i % 26);
    return bytes;
}

// A failed open ends only this helper; the test records the failure and carries on. The file is
// closed on return, so the bytes are written out before a request asks for them.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Expects a reply that contains the blank line; the 4 skips its CR LF CR LF. A reply that ends
// right there gives an empty body.
QByteArray bodyOf(const QByteArray& reply) { return reply.mid(reply.indexOf("\r\n\r\n") + 4); }

TEST(Handlers, FileDownloadWithRanges)
{
    const QByteArray file = thousandBytes();
    struct Case {
        const char* fields;
        const char* method;
        const char* status;
        const char* contentRange;  // empty: none
        QByteArray body;
    };
    for (const Case& c : {
             Case{"", "GET", "200 OK", "", file},
             Case{"Range: bytes=100-199\r\n", "GET", "206 ", "bytes 100-199/1000", file.mid(100, 100)},
             Case{"Range: bytes=100-\r\n", "GET", "206 ", "bytes 100-999/1000", file.mid(100)},
             Case{"Range: bytes=0-0\r\n", "GET", "206 ", "bytes 0-0/1000", file.left(1)},
             Case{"Range: bytes=-100\r\n", "GET", "206 ", "bytes 900-999/1000", file.right(100)},
             Case{"Range: bytes=1000-\r\n", "GET", "416 ", "bytes */1000", {}},
             Case{"Range: bytes=900-100\r\n", "GET", "400 ", "", {}},
             Case{"Range: items=1-2\r\n", "GET", "400 ", "", {}},
             Case{"", "HEAD", "200 OK", "", {}},
             Case{"Range: bytes=1-2\r\n", "HEAD", "206 ", "bytes 1-2/1000", {}},
         }) {
        EngineRig rig(true);
        writeFile(rig.home.filePath(u"k1.bin"_qs), file);
        // The fields already end in CR LF, so the last CR LF here is the blank line that ends the
        // request.
        const QByteArray reply =
            rig.exchange(QByteArray(c.method) + " /k1.bin HTTP/1.0\r\n" + QByteArray(c.fields) + "\r\n");
        const std::string name = std::string(c.method) + " " + c.fields;
        EXPECT_TRUE(reply.startsWith(QByteArray("HTTP/1.0 ") + c.status)) << name << reply.left(30).toStdString();
        // Keeps the CR LF of the last header line, so the searches below can demand a line break
        // on both sides of a field wherever it stands.
        const QByteArray head = reply.left(reply.indexOf("\r\n\r\n") + 2);
        if (*c.contentRange) {
            EXPECT_TRUE(head.contains(QByteArray("\r\nContent-Range: ") + c.contentRange + "\r\n")) << name;
        }
        // Checked only where a body is expected, so the HEAD and refused rows do not test the
        // length field.
        if (!c.body.isEmpty()) {
            EXPECT_TRUE(head.contains("\r\nContent-Length: " + QByteArray::number(c.body.size()) + "\r\n")) << name;
        }
        EXPECT_EQ(bodyOf(reply), c.body) << name;
        // The download itself answers the refused ranges too; none of them falls through to the
        // servlet.
        EXPECT_EQ(rig.servlet->requests, 0) << name;
        if (QByteArray(c.status) == "200 OK") {
            EXPECT_TRUE(head.contains(" GMT\r\n")) << name;
            EXPECT_TRUE(head.contains("\r\nDate: ")) << name;
            EXPECT_TRUE(head.contains("\r\nLast-Modified: ")) << name;
        }
    }
}

TEST(Handlers, PathsNeverLeaveTheHomeFolder)
{
    QTemporaryDir outside;
    writeFile(outside.filePath(u"secret"_qs), "SECRET");
    // Dot segments plain and percent-encoded, backslashes, a doubled slash, a drive letter, and
    // two links planted below. The last path is the real absolute location of the outside file
    // behind an extra slash, so it would succeed if the path were taken as absolute.
    for (const QByteArray& path : {QByteArray("/../secret"), QByteArray("/a/../../secret"), QByteArray("/..%2fsecret"),
                                   QByteArray("/..\\secret"), QByteArray("//etc/passwd"), QByteArray("/C:\\x"),
                                   QByteArray("/link/secret"), QByteArray("/filelink"), QByteArray("/%2e%2e/secret"),
                                   "/" + QDir(outside.path()).filePath(u"secret"_qs).toUtf8()}) {
        EngineRig rig(true);
        ASSERT_TRUE(QFile::link(outside.path(), rig.home.filePath(u"link"_qs)));
        ASSERT_TRUE(QFile::link(outside.filePath(u"secret"_qs), rig.home.filePath(u"filelink"_qs)));
        // A path the download declines may reach the servlet, so the servlet says 404 as well. The
        // assertions then hold whichever of the two answers.
        rig.servlet->answer = [](keelbase::HTTPRequest&, keelbase::HTTPResponse& rs) {
            rs.LetStatusCode(404);
            rs.EndIt();
        };
        const QByteArray reply = rig.exchange(httpGet(path));
        EXPECT_FALSE(reply.contains("SECRET")) << path.toStdString();
        EXPECT_TRUE(reply.startsWith("HTTP/1.0 404 ")) << path.toStdString();
    }
}

// Each GET looks its file up anew: one rewritten, replaced, removed or made
// a link out of the home folder between two GETs is answered as it is now.
TEST(Handlers, AFileChangedBetweenTwoGetsIsServedAsItIsNow)
{
    EngineRig rig(true);
    rig.servlet->answer = [](keelbase::HTTPRequest&, keelbase::HTTPResponse& rs) {
        rs.LetStatusCode(404);
        rs.EndIt();
    };
    QTemporaryDir outside;
    writeFile(outside.filePath(u"secret"_qs), "SECRET");
    // The one name that every GET asks for, while the file behind it changes.
    const QString path = rig.home.filePath(u"k1.bin"_qs);
    // A new connection on the rig's server for each GET.
    const auto get = [&] {
        auto socket = pw::makeRef<testsupport::FakeSocket>();
        auto engine = pw::makeRef<keelbase::pSckData>();
        // The engine is bound to the rig's server by its slot, so all these connections share one
        // server and one home folder. Anything the server remembered about the file from an
        // earlier GET would show here.
        engine->fInit(keelbase::pSckData::kServer, rig.server->fSlot(), socket, nullptr, nullptr);
        socket->arrive(httpGet("/k1.bin"));
        testsupport::settle();
        return socket->takeSent();
    };
    writeFile(path, "first");
    EXPECT_EQ(bodyOf(get()), "first");
    writeFile(path, "again");  // in place, same size
    EXPECT_EQ(bodyOf(get()), "again");
    // The replacement is written beside the old file and then moved over its name. QFile::rename
    // does not overwrite, hence the remove first. The new text has 16 bytes against the earlier 5,
    // so a remembered length would be noticed.
    writeFile(rig.home.filePath(u"new"_qs), "replaced, longer");
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(rig.home.filePath(u"new"_qs), path));
    const QByteArray replaced = get();
    EXPECT_TRUE(replaced.contains("\r\nContent-Length: 16\r\n"));
    EXPECT_EQ(bodyOf(replaced), "replaced, longer");
    ASSERT_TRUE(QFile::remove(path));
    // This 404 is the download's own: the count at the end allows the servlet a single request,
    // and that is the link's.
    EXPECT_TRUE(get().startsWith("HTTP/1.0 404 "));
    ASSERT_TRUE(QFile::link(outside.filePath(u"secret"_qs), path));
    const QByteArray linked = get();
    EXPECT_TRUE(linked.startsWith("HTTP/1.0 404 "));
    EXPECT_FALSE(linked.contains("SECRET"));
    EXPECT_EQ(rig.servlet->requests, 1);  // the link's GET, which the download declines
}

// Links that stay inside the home folder are followed, relative ones by the
// kernel's confined lookup and absolute ones (which it refuses to follow
// there) by the resolution it falls back to.
TEST(Handlers, LinksThatStayInsideTheHomeFolderAreServed)
{
    for (bool absolute : {false, true}) {
        EngineRig rig(true);
        ASSERT_TRUE(QDir(rig.home.path()).mkpath(u"sub"_qs));
        writeFile(rig.home.filePath(u"sub/k1.bin"_qs), "inside");
        // A relative link target is resolved from the folder that holds the link, so plain "sub"
        // means the home folder's own sub.
        ASSERT_TRUE(QFile::link(absolute ? rig.home.filePath(u"sub"_qs) : u"sub"_qs, rig.home.filePath(u"in"_qs)));
        const QByteArray reply = rig.exchange(httpGet("/in/k1.bin"));
        EXPECT_TRUE(reply.startsWith("HTTP/1.0 200 ")) << absolute << reply.left(30).toStdString();
        EXPECT_EQ(bodyOf(reply), "inside") << absolute;
        EXPECT_EQ(rig.servlet->requests, 0) << absolute;
    }
}

TEST(Handlers, AQueryOrASwitchSendsTheRequestToTheServlets)
{
    for (bool queried : {true, false}) {
        EngineRig rig(true);
        writeFile(rig.home.filePath(u"k1.bin"_qs), "file");
        // Only the pass without a query turns the switch off. In the other pass the download stays
        // enabled, so the query alone must divert the request.
        if (!queried) rig.server->LetUseDefaultMethodForFileGet(false);
        const QByteArray reply = rig.exchange(httpGet(queried ? "/k1.bin?x=1" : "/k1.bin"));
        // This ending is the servlet's reply; the download would have sent the text "file".
        EXPECT_TRUE(reply.endsWith("ok\r\n")) << queried;
        EXPECT_EQ(rig.servlet->requests, 1);
    }
}

// A file past 4 GiB (sparse, so it costs no disk): ranges anywhere in it are
// served with 64-bit offsets, a range longer than a 32-bit length is cut and
// says so, and the whole file, whose length no header could carry, is
// refused with 501 pointing at ranges; never a wrong status or range.
TEST(Handlers, AFilePast4GiBIsServedInRangesWith64BitOffsets)
{
    // 4294968296 bytes, so the last valid offset is 4294968295 and both are beyond 32 bits.
    const int64_t size = (int64_t(1) << 32) + 1000;
    struct Case {
        const char* fields;
        const char* status;
        const char* contentRange;  // empty: none
        int64_t offset, length;    // of the file send; length 0: none
    };
    // An open end is cut to 2048001 bytes: from 3221225472 it stops at 3223273472. An explicit end
    // is cut only at 2147483647 bytes, so 0-4294968295 is answered as 0-2147483646. The last 10
    // bytes start at 4294968286, and a start equal to the size gets 416.
    for (const Case& c : {
             Case{"Range: bytes=4294967296-4294967395\r\n", "206 ", "bytes 4294967296-4294967395/4294968296",
                  4294967296, 100},
             Case{"Range: bytes=3221225472-\r\n", "206 ", "bytes 3221225472-3223273472/4294968296", 3221225472,
                  2048001},
             Case{"Range: bytes=-10\r\n", "206 ", "bytes 4294968286-4294968295/4294968296", 4294968286, 10},
             Case{"Range: bytes=0-4294968295\r\n", "206 ", "bytes 0-2147483646/4294968296", 0, 2147483647},
             Case{"Range: bytes=4294968296-\r\n", "416 ", "bytes */4294968296", 0, 0},
             Case{"", "501 ", "", 0, 0},
         }) {
        EngineRig rig(true);
        QFile big(rig.home.filePath(u"big.bin"_qs));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(size));
        big.close();
        const QByteArray reply = rig.exchange(httpGet("/big.bin", c.fields));
        EXPECT_TRUE(reply.startsWith(QByteArray("HTTP/1.0 ") + c.status)) << c.fields << reply.left(30).toStdString();
        if (*c.contentRange) {
            EXPECT_TRUE(reply.contains(QByteArray("\r\nContent-Range: ") + c.contentRange + "\r\n")) << c.fields;
        }
        if (c.length > 0) {
            EXPECT_TRUE(reply.contains("\r\nContent-Length: " + QByteArray::number(c.length) + "\r\n")) << c.fields;
            // The body is checked through the recorded offset and length instead of its bytes,
            // which for one row would be 2 GiB. The count must be fatal because element 0 is read
            // next.
            ASSERT_EQ(rig.socket->fileSends.size(), 1u) << c.fields;
            EXPECT_EQ(rig.socket->fileSends[0].offset, c.offset) << c.fields;
            EXPECT_EQ(rig.socket->fileSends[0].length, c.length) << c.fields;
        } else {
            EXPECT_TRUE(rig.socket->fileSends.empty()) << c.fields;
        }
    }
}

// Without a servlet nobody else could answer: every request the built-in
// handlers decline is answered at once and frees its connection, instead of
// holding it for the reply time-out.
TEST(Handlers, ARequestNobodyServesIsAnswered404AtOnce)
{
    for (const QByteArray& request :
         {httpGet("/k1.bin?x=1"), httpGet("/"), httpGet("/../secret"), httpGet("/a/../../secret"),
          testsupport::httpPost("/", "abc"), testsupport::httpPost("/k1.bin", "abc"),
          QByteArray("HEAD / HTTP/1.0\r\nWebService: Calc\r\n\r\n"), httpGet("/", "WebService: \r\n")}) {
        EngineRig rig(true);
        writeFile(rig.home.filePath(u"k1.bin"_qs), "file");
        // With the servlet gone there is nothing to fall back on, which is the situation under
        // test.
        rig.server->RemoveServlet(rig.servlet);
        const QByteArray reply = rig.exchange(request);
        EXPECT_TRUE(reply.startsWith("HTTP/1.0 404 ")) << request.toStdString();
        EXPECT_FALSE(reply.contains("file")) << request.toStdString();
        // The connection closes only once the reply has been drained, so this must come before the
        // two checks below.
        rig.socket->drain();
        EXPECT_TRUE(rig.socket->closedByUs()) << request.toStdString();
        EXPECT_FALSE(rig.engine->IsInUse()) << request.toStdString();
    }
}

TEST(Handlers, ABatchEntryIsServedOnce)
{
    EngineRig rig;
    // The entry is registered on the static instance, not on a rig, so the second rig looks in the
    // same place. Its 404 shows that the first download used the entry up.
    keelbase::staticInstance<keelbase::HTTPContext>()->RegisterBatchDownload(u"Pack"_qs,
                                                                             pw::Variant::fromBytes("packed bytes"));
    const QByteArray first = rig.exchange(httpGet("/BatchDownload?Name=Pack"));
    EXPECT_TRUE(first.startsWith("HTTP/1.0 200 OK\r\n"));
    EXPECT_TRUE(first.contains("Content-Type: application/octet-stream\r\n"));
    EXPECT_EQ(bodyOf(first), "packed bytes");
    rig.socket->drain();
    EngineRig again;
    EXPECT_TRUE(again.exchange(httpGet("/BatchDownload?Name=Pack")).startsWith("HTTP/1.0 404 "));
}

}  // namespace
