// The connection engine against a fake socket: where arrivals split a
// message, keep-alive, spooling, pipelined requests, every cap and time-out,
// and the client role's reports.

#include "ServerTestSupport.h"

#include "keelbase/core/Paths.h"
#include "keelbase/core/ThreadState.h"
#include "keelbase/storage/Compression.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using keelbase::pSckData;
using pw::Ref;
using testsupport::EngineRig;
using testsupport::httpGet;
using testsupport::httpPost;

TEST(Engine, BlankLineIsFoundWhereverTheArrivalsSplitIt)
{
    const QByteArray request = httpGet("/x");
    // Split points counted from the end: CR LF | CR LF, CR | LF CR LF, LF CR | LF, and every byte apart.
    for (int fromEnd : {2, 3, 1, 4}) {
        // A new rig for each split, so no bytes or counts carry over from the split before.
        EngineRig rig;
        EXPECT_TRUE(rig.exchange(request.left(request.size() - fromEnd)).isEmpty());
        EXPECT_EQ(rig.servlet->requests, 0);
        const QByteArray reply = rig.exchange(request.right(fromEnd));
        EXPECT_TRUE(reply.startsWith("HTTP/1.0 200 OK\r\n")) << fromEnd;
        EXPECT_TRUE(reply.endsWith("\r\n\r\nok\r\n")) << fromEnd;
        EXPECT_EQ(rig.servlet->requests, 1);
    }
    EngineRig rig;
    // The search for the blank line has to remember what earlier arrivals ended with; here no
    // arrival holds more than one byte of it, and the servlet must still be called just once.
    for (char c : request) rig.socket->arrive(QByteArray(1, c));
    testsupport::settle();
    EXPECT_EQ(rig.servlet->requests, 1);
}

// A single zero byte does not yet tell a binary packet from anything else, so the engine neither
// leaves its idle state nor refuses the connection until the next byte is there.
TEST(Engine, AFirstZeroByteWaitsForTheSecond)
{
    EngineRig rig;
    rig.socket->arrive(QByteArray(1, '\0'));
    EXPECT_EQ(rig.engine->messageState(), pSckData::kIdle);
    EXPECT_FALSE(rig.socket->closedByUs());
    // Two zero bytes start a binary packet, which waits for its header.
    rig.socket->arrive(QByteArray(1, '\0'));
    EXPECT_EQ(rig.engine->messageState(), pSckData::kHeader);
    EXPECT_FALSE(rig.socket->closedByUs());
    EXPECT_TRUE(rig.socket->takeSent().isEmpty());
}

// Both conditions are needed: a Connection field asking for keep-alive and a User-Agent that
// contains "qoclient" in any case. The second case shows that the name may stand inside a longer
// text; the last two each lack one of the conditions.
TEST(Engine, KeepAliveOnlyForTheSystemsOwnClient)
{
    struct Case {
        const char* fields;
        bool kept;
    };
    for (const Case& c : {Case{"Connection: Keep-Alive\r\nUser-Agent: Mozilla\r\n", false},
                          Case{"Connection: Keep-Alive\r\nUser-Agent: my qoclient 2\r\n", true},
                          Case{"User-Agent: QoClient\r\n", false}, Case{"Connection: keep-alive\r\n", false}}) {
        EngineRig rig;
        EXPECT_FALSE(rig.exchange(httpGet("/", c.fields)).isEmpty());
        EXPECT_FALSE(rig.socket->closedByUs()) << "closed before the answer was out";
        // The fake socket holds what was sent until it is drained. Closing must wait for that
        // moment, or the peer would lose the end of its answer.
        rig.socket->drain();
        EXPECT_EQ(rig.socket->closedByUs(), !c.kept) << c.fields;
        if (c.kept) {
            EXPECT_FALSE(rig.exchange(httpGet("/", c.fields)).isEmpty());
            EXPECT_EQ(rig.servlet->requests, 2);
        }
    }
}

// Points this thread's private temporary folder, where bodies are spooled,
// at a folder of the test's own while it lives: other test processes spool
// into the shared one at the same moments, and their files would be seen.
class OwnSpoolFolder {
public:
    // The folder is made and limited to its owner before the thread's main path points at it.
    // Since the path look-up may settle on another folder, tests check inUse before they trust
    // what spoolFiles lists.
    OwnSpoolFolder()
    {
        QDir(folder_.path()).mkdir(QStringLiteral("Temporary"));
        QFile::setPermissions(folder_.filePath(QStringLiteral("Temporary")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        keelbase::ThreadState::current().mainPath = folder_.path();
    }
    // The old path is put back in the destructor's body, which runs before the members are
    // destroyed, so the thread never points at a temporary folder that is already deleted.
    ~OwnSpoolFolder() { keelbase::ThreadState::current().mainPath = saved_; }
    bool inUse() const
    {
        return keelbase::paths::privateTempFolder() == folder_.filePath(QStringLiteral("Temporary")) + u'/';
    }

private:
    QTemporaryDir folder_;
    // Read while the members are initialised, before the constructor's body overwrites the main
    // path; this is why it holds the old value.
    QString saved_ = keelbase::ThreadState::current().mainPath;
};

QStringList spoolFiles()
{
    // Hidden files are listed too, so a spool file with a leading dot would not be missed. A
    // folder that does not exist yet gives an empty list.
    return QDir(keelbase::paths::privateTempFolder() + QString::fromUtf16(pSckData::kSpoolFolder))
        .entryList(QDir::Files | QDir::Hidden);
}

TEST(Engine, ABigBodyIsSpooledPrivatelyAndRemovedAfterTheReply)
{
    const OwnSpoolFolder own;
    ASSERT_TRUE(own.inUse());
    EngineRig rig;
    const QStringList before = spoolFiles();
    // The first and last bytes differ from the filling, so a body that loses a byte at either end
    // on its way through the spool file no longer matches.
    QByteArray body(20481, 'b');
    body[0] = 'a';
    body[20480] = 'z';
    const QByteArray request = httpPost("/up", testsupport::formBody(body), testsupport::kFormType);
    // The last 100 bytes are held back to keep the request unfinished. Only in this state can the
    // test see the spool file and its permissions; MemoryType is 1 while the body is on disk.
    rig.socket->arrive(request.left(request.size() - 100));
    EXPECT_EQ(rig.engine->MemoryType(), 1);
    QString spooled;
    for (const QString& name : spoolFiles())
        if (!before.contains(name)) spooled = name;
    ASSERT_FALSE(spooled.isEmpty());
    const QFileInfo file(keelbase::paths::privateTempFolder() + QString::fromUtf16(pSckData::kSpoolFolder) + u'/' +
                         spooled);
    EXPECT_EQ(file.permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_TRUE(rig.exchange(request.right(100)).endsWith("ok\r\n"));
    EXPECT_TRUE(rig.servlet->lastBody.contains(body));
    // The spool file lives until the answer has gone out. Draining ends the exchange, which
    // deletes the file and sets MemoryType back to 0.
    rig.socket->drain();
    EXPECT_FALSE(spoolFiles().contains(spooled));
    EXPECT_EQ(rig.engine->MemoryType(), 0);
}

// Anonymous resident memory of this process, in bytes (file pages not counted).
int64_t residentAnonymousBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    // The eight characters of "RssAnon:" are cut off and the number before the unit is taken as
    // kilobytes: "RssAnon: 2048 kB" gives 2048 * 1024 = 2097152.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("RssAnon:")) return line.mid(8).trimmed().split(' ').value(0).toLongLong() * 1024;
    // A system without this field gives -1 as well; the caller asserts that its first reading is
    // not negative before it compares.
    return -1;
}

// A spooled part is read from its spool file as it is asked for: the request
// holds no copy of its data, and its stream reads, edits and saves like any other.
TEST(Engine, ASpooledPartIsReadAsAStream)
{
    const OwnSpoolFolder own;
    ASSERT_TRUE(own.inUse());
    EngineRig rig;
    // The recording servlet would otherwise keep its own copy of the body, and that copy would be
    // counted as memory held by the request.
    rig.servlet->keepBody = false;
    QByteArray data(15 << 20, '\0');
    // The values change from byte to byte (0, 247, 238 for the first three), so data read from a
    // wrong offset in the spool file would not compare equal.
    for (qsizetype i = 0; i < data.size(); ++i) data[i] = char((i * 7919) >> 5);
    // The delimiter has to fit the boundary that kFormType announces; with any other the engine
    // would find no part.
    const QByteArray delimiter = QByteArray(29, '-') + "b";
    const QByteArray body = delimiter + "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"d.bin\"\r\n" +
                            "Content-Type: application/octet-stream\r\n\r\n" + data + "\r\n" + delimiter + "--\r\n";
    const QByteArray request = httpPost("/up", body, testsupport::kFormType);
    const QString saved = rig.home.filePath(QStringLiteral("saved.bin"));
    int64_t grown = -1;
    QByteArray edited;
    int32_t length = 0;
    rig.servlet->answer = [&](keelbase::HTTPRequest& rq, keelbase::HTTPResponse& rs) {
        // Measured first, while the request is alive and before the test opens its part, so the
        // growth shows what building the request cost.
        grown = residentAnonymousBytes();
        pw::Variant first(int32_t(0));
        pw::Ref<keelbase::HTTPPostedFile> file = rq.Files()->Item(first);
        // On failure this leaves only the lambda, not the test. No answer is then written, and the
        // check on the exchange fails too.
        ASSERT_TRUE(file);
        length = file->ContentLength();
        // Saved before the stream is edited, because the saved file is later compared with the
        // data as they were sent.
        file->SaveAs(saved);
        pw::Ref<keelbase::QoStream> stream = file->InputStream();
        // Two bytes are written at offset 1 and six are read from offset 0, so the result must be
        // byte 0, then "XY", then bytes 3 to 5 unchanged. The edit overwrites and does not insert.
        stream->WriteBlock(pw::Variant::fromBytes("XY"), 1);
        pw::Variant out;
        stream->ReadBlock(out, 0, 6);
        edited = out.toBytes();
        rs.LetBuffer(true);
        rs.WriteString(u"ok"_qs);
        rs.EndIt();
    };
    rig.socket->arrive(request.left(request.size() - 100));
    EXPECT_EQ(rig.engine->MemoryType(), 1);
    // The baseline is taken with all but 100 bytes received and spooled, so the test's own copies
    // of the data are already in it and drop out of the difference.
    const int64_t before = residentAnonymousBytes();
    EXPECT_TRUE(rig.exchange(request.right(100)).endsWith("ok\r\n"));
    ASSERT_GE(before, 0);
    grown -= before;
    // The part is 15 MiB and the limit 4 MiB: one copy of it in memory would exceed the limit
    // clearly, while ordinary allocations stay below it.
    EXPECT_LT(grown, 4 << 20) << "the request holds its part in memory";
    EXPECT_EQ(length, data.size());
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == data);
    EXPECT_EQ(edited, data.left(1) + "XY" + data.mid(3, 3));
    rig.socket->drain();
    EXPECT_TRUE(spoolFiles().isEmpty());
}

TEST(Engine, AClosedConnectionRemovesItsSpoolFile)
{
    const OwnSpoolFolder own;
    ASSERT_TRUE(own.inUse());
    EngineRig rig;
    const QStringList before = spoolFiles();
    // The header announces 30000 bytes but the arrival ends at 25000 bytes of the whole request,
    // so the body is being spooled and can never be completed.
    rig.socket->arrive(httpPost("/up", QByteArray(30000, 'x')).left(25000));
    QString spooled;
    for (const QString& name : spoolFiles())
        if (!before.contains(name)) spooled = name;
    ASSERT_FALSE(spooled.isEmpty());
    // No answer will ever end this exchange, so the close itself has to delete the file. The
    // servlet must not see the partial body.
    rig.socket->peerCloses();
    EXPECT_FALSE(spoolFiles().contains(spooled));
    EXPECT_EQ(rig.servlet->requests, 0);
}

TEST(Engine, RequestsSentBackToBackAreEachAnswered)
{
    // Without these fields the connection would close after the first answer and the second
    // request would never be served.
    const QByteArray alive = "Connection: Keep-Alive\r\nUser-Agent: QoClient\r\n";
    const QByteArray first = httpPost("/a", "one", alive);
    const QByteArray second = httpGet("/b", alive);
    struct Case {
        const char* name;
        std::vector<QByteArray> arrivals;
    };
    for (const Case& c : {Case{"together", {first + second}}, Case{"a lone CR LF between", {first, "\r\n", second}},
                          Case{"CR LF appended", {first + "\r\n" + second}},
                          Case{"split inside the second", {first + second.left(5), second.mid(5)}}}) {
        EngineRig rig;
        std::vector<QByteArray> paths;
        rig.servlet->answer = [&](keelbase::HTTPRequest& rq, keelbase::HTTPResponse& rs) {
            paths.push_back(rq.Path().toUtf8());
            rs.LetBuffer(true);
            rs.WriteString(rq.Path());
            rs.EndIt();
        };
        QByteArray sent;
        // Only the first answer may be out here, even when both requests arrived together. The
        // second request is kept back until the first answer is drained, which keeps the answers
        // in order.
        for (const QByteArray& bytes : c.arrivals) sent += rig.exchange(bytes);
        EXPECT_TRUE(sent.endsWith("/a\r\n")) << c.name;
        rig.socket->drain();
        testsupport::settle();
        EXPECT_TRUE(rig.socket->takeSent().endsWith("/b\r\n")) << c.name;
        EXPECT_EQ(paths, (std::vector<QByteArray>{"/a", "/b"})) << c.name;
        // The first request carried the body "one"; the second has none and must not inherit it.
        EXPECT_EQ(rig.servlet->lastBody, QByteArray()) << c.name;
        EXPECT_FALSE(rig.socket->closedByUs()) << c.name;
    }
}

// n header fields, query entries or form parts of distinct names.
QByteArray manyFields(int n)
{
    QByteArray out;
    for (int i = 0; i < n; ++i) out += "X-F" + QByteArray::number(i) + ": 1\r\n";
    return out;
}
QByteArray manyQueryNames(int n)
{
    QByteArray out = "/q?";
    // The first name goes without the separator: n = 2 gives "/q?n0=1&n1=1".
    for (int i = 0; i < n; ++i) out += (i ? "&n" : "n") + QByteArray::number(i) + "=1";
    return out;
}
QByteArray manyParts(int n)
{
    const QByteArray delimiter = QByteArray(29, '-') + "b";
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += delimiter + "\r\nContent-Disposition: form-data; name=\"f" + QByteArray::number(i) + "\"\r\n\r\nv\r\n";
    // The closing delimiter ends in two more dashes and is not a part, so n stays the exact number
    // that is compared with maxParts.
    return out + delimiter + "--\r\n";
}

TEST(Engine, ASpooledBodyIsCountedBeforeItsPartsAreMade)
{
    const OwnSpoolFolder own;
    for (int parts : {10, 11}) {
        EngineRig rig;
        // Lowered so that even these small forms go to the spool file; the count then has to be
        // made on the file and not on bytes in memory.
        rig.server->LetMinContentSizeForCache(100);
        rig.server->limits().maxParts = 10;
        const QByteArray request = httpPost("/", manyParts(parts), testsupport::kFormType);
        rig.socket->arrive(request.left(request.size() - 10));
        EXPECT_EQ(rig.engine->MemoryType(), 1);
        const QByteArray reply = rig.exchange(request.right(10));
        EXPECT_TRUE(reply.startsWith(parts > 10 ? "HTTP/1.0 413 " : "HTTP/1.0 200 ")) << parts;
        EXPECT_EQ(rig.servlet->requests, parts > 10 ? 0 : 1);
        // At the cap of 10 the form is served, and the body read back from the file equals the
        // posted one byte for byte.
        if (parts == 10) EXPECT_EQ(rig.servlet->lastBody, manyParts(10));
        rig.socket->drain();
        // The refused request must clean up its spool file just as the served one does.
        EXPECT_TRUE(spoolFiles().isEmpty()) << parts;
    }
}

TEST(Engine, EveryCapIsEnforcedWithAClearAnswer)
{
    const QByteArray deflated = testsupport::formBody(QByteArray(2000, 'q'));
    pw::Variant packed = pw::Variant::fromBytes(deflated);
    // Compression works in place: packed goes in with the plain form and comes out with the
    // compressed bytes. Despite its name, deflated stays the plain form and later supplies the
    // true inflated size.
    pw::makeRef<keelbase::Compression>()->CompressByteArray(packed, -1);
    const QByteArray compressed = packed.toBytes();
    struct Case {
        const char* name;
        QByteArray request;
        const char* status;  // empty: closed without an answer
    };
    const QByteArray zipped = "IsContentCompressed: 1\r\nContentLengthOrig: ";
    // Announced sizes are tested on both sides of the truth. 5000 is above the body cap of 4096
    // and refused as such; 1000 is less than the data inflate to; 4000 is within the cap but more
    // than they give. Too many parts or body bytes answer 413, while bad lengths, headers and
    // names answer 400.
    for (const Case& c : {
             Case{"header past the cap", "GET /" + QByteArray(2000, 'a'), "HTTP/1.0 400 "},
             Case{"long header with its blank line", httpGet("/", "X: " + QByteArray(2000, 'a') + "\r\n"),
                  "HTTP/1.0 400 "},
             Case{"negative length", "POST / HTTP/1.0\r\nContent-Length: -1\r\n\r\n", "HTTP/1.0 400 "},
             Case{"body past the cap", httpPost("/", QByteArray(4097, 'b')), "HTTP/1.0 413 "},
             Case{"length past 32 bits", "POST / HTTP/1.0\r\nContent-Length: 99999999999\r\n\r\n", "HTTP/1.0 400 "},
             Case{"inflated size past the cap", httpPost("/", compressed, zipped + "5000\r\n"), "HTTP/1.0 400 "},
             Case{"inflates past its size", httpPost("/", compressed, zipped + "1000\r\n"), "HTTP/1.0 400 "},
             Case{"inflated size missing", httpPost("/", compressed, "IsContentCompressed: 1\r\n"), "HTTP/1.0 400 "},
             Case{"inflates short of its size", httpPost("/", compressed, zipped + "4000\r\n"), "HTTP/1.0 400 "},
             Case{"not a deflated body", httpPost("/", "plain", zipped + "100\r\n"), "HTTP/1.0 400 "},
             Case{"too many header names", httpGet("/", manyFields(21)), "HTTP/1.0 400 "},
             Case{"too many query names", httpGet(manyQueryNames(21)), "HTTP/1.0 400 "},
             Case{"too many parts", httpPost("/", manyParts(11), testsupport::kFormType), "HTTP/1.0 413 "},
         }) {
        EngineRig rig;
        rig.server->limits().maxHeaderBytes = 1024;
        rig.server->limits().maxBodyBytes = 4096;
        rig.server->limits().maxNames = 20;
        rig.server->limits().maxParts = 10;
        const QByteArray reply = rig.exchange(c.request);
        EXPECT_TRUE(reply.startsWith(c.status)) << c.name << ": " << reply.left(40).toStdString();
        EXPECT_EQ(rig.servlet->requests, 0) << c.name;
        // Whatever the peer sends on is dropped; the answer's end closes.
        rig.socket->arrive(QByteArray(3000, 'z'));
        // The refused connection stays open until its answer is drained, so the peer can still
        // read the status.
        rig.socket->drain();
        EXPECT_TRUE(rig.socket->closedByUs()) << c.name;
    }
    // Within the caps the compressed body arrives inflated.
    EngineRig rig;
    rig.server->limits().maxBodyBytes = 4096;
    // The size announced is exactly that of the plain form, the one value that passes after the
    // cases above with too small and too large sizes.
    const QByteArray exact = zipped + QByteArray::number(deflated.size()) + "\r\n" + testsupport::kFormType;
    EXPECT_TRUE(rig.exchange(httpPost("/", compressed, exact)).endsWith("ok\r\n"));
    EXPECT_TRUE(rig.servlet->lastBody.contains(QByteArray(2000, 'q')));
    // As many names and parts as the caps allow are served.
    for (const QByteArray& request : {httpGet("/", manyFields(19)), httpGet(manyQueryNames(20)),
                                      httpPost("/", manyParts(10), testsupport::kFormType)}) {
        EngineRig within;
        within.server->limits().maxNames = 20;
        within.server->limits().maxParts = 10;
        EXPECT_TRUE(within.exchange(request).endsWith("ok\r\n")) << request.left(40).toStdString();
    }
}

TEST(Engine, APeerThatSendsOnBeforeItsAnswerIsCutOffAtTheCap)
{
    EngineRig rig;
    // The two caps together make 5120 bytes. The first 4000 bytes stay below even the body cap
    // alone; with 2000 more the total of 6000 is above both caps added up, and the connection is
    // closed without an answer.
    rig.server->limits().maxHeaderBytes = 1024;
    rig.server->limits().maxBodyBytes = 4096;
    rig.servlet->answer = nullptr;  // nobody answers
    rig.exchange(httpGet("/"));
    rig.socket->arrive(QByteArray(4000, 'x'));
    EXPECT_FALSE(rig.socket->closedByUs());
    rig.socket->arrive(QByteArray(2000, 'x'));
    EXPECT_TRUE(rig.socket->closedByUs());
}

// The memory budget: a body that would not fit is refused with 503 before it
// is read, a spooled body is not read back past it, and bytes pipelined
// behind an unanswered request close the connection once they pass it.
TEST(Engine, TheMemoryBudgetRefusesWhatWouldPassIt)
{
    const OwnSpoolFolder own;
    struct Case {
        const char* name;
        QByteArray request;
        const char* status;
    };
    for (const Case& c : {Case{"body held in memory", httpPost("/", QByteArray(15000, 'm')), "HTTP/1.0 503 "},
                          Case{"spooled body read back", httpPost("/", QByteArray(30000, 's')), "HTTP/1.0 503 "},
                          Case{"within the budget", httpPost("/", QByteArray(5000, 'w')), "HTTP/1.0 200 "}}) {
        EngineRig rig;
        // At about four times its size a body of 15000 bytes needs some 60000 and is refused,
        // while 5000 bytes need some 20000 and fit into 30000. The 30000 byte body goes to disk
        // first and meets the budget only when it is read back.
        rig.server->limits().memoryBudgetBytes = 30000;  // a body costs about four times its size
        const QByteArray reply = rig.exchange(c.request);
        EXPECT_TRUE(reply.startsWith(c.status)) << c.name << ": " << reply.left(30).toStdString();
        rig.socket->drain();
        EXPECT_EQ(rig.servlet->requests, QByteArray(c.status).contains("200") ? 1 : 0) << c.name;
    }
    EngineRig rig;
    rig.server->limits().memoryBudgetBytes = 30000;
    rig.servlet->answer = nullptr;  // nobody answers: what follows is pipelined
    rig.exchange(httpGet("/"));
    // Waiting bytes are counted at about their own size and not fourfold: 20000 are still accepted
    // under a budget of 30000, and 12000 more bring them to 32000 and close the connection.
    rig.socket->arrive(QByteArray(20000, 'p'));
    EXPECT_FALSE(rig.socket->closedByUs());
    rig.socket->arrive(QByteArray(12000, 'p'));
    EXPECT_TRUE(rig.socket->closedByUs());
}

TEST(Engine, EveryTimeOutClosesTheConnection)
{
    struct Case {
        const char* name;
        std::function<void(keelbase::ServerLimits&)> shorten;
        QByteArray sent;
        bool answered;
    };
    const QByteArray alive = "Connection: Keep-Alive\r\nUser-Agent: QoClient\r\n";
    // Each case stops in a different phase: before the blank line, one byte short of the body,
    // with a servlet that stays silent, and after a complete answer. One limit is shortened per
    // case, so the close can be put down to that limit.
    for (const Case& c : {
             Case{"header", [](keelbase::ServerLimits& l) { l.headerTimeoutMs = 30; }, "GET / HTTP/1.0\r\n", false},
             Case{"body", [](keelbase::ServerLimits& l) { l.bodyTimeoutMs = 30; }, httpPost("/", "abc").chopped(1),
                  false},
             Case{"reply", [](keelbase::ServerLimits& l) { l.replyTimeoutMs = 30; }, httpGet("/", "X-Silent: 1\r\n"),
                  false},
             Case{"keep-alive idle", [](keelbase::ServerLimits& l) { l.keepAliveTimeoutMs = 30; }, httpGet("/", alive),
                  true},
         }) {
        EngineRig rig;
        c.shorten(rig.server->limits());
        rig.servlet->answer = [](keelbase::HTTPRequest& rq, keelbase::HTTPResponse& rs) {
            // Returning without EndIt leaves the request open, which is what the reply time-out
            // watches for.
            if (rq.Headers()->Contains(u"X-Silent"_qs)) return;
            rs.LetBuffer(true);
            rs.WriteString(u"ok"_qs);
            rs.EndIt();
        };
        const QByteArray reply = rig.exchange(c.sent);
        // In the keep-alive case the answer has to be out before the connection counts as idle; in
        // the other cases there is nothing to drain.
        rig.socket->drain();
        EXPECT_EQ(!reply.isEmpty(), c.answered) << c.name;
        EXPECT_TRUE(testsupport::waitFor([&] { return rig.socket->closedByUs(); })) << c.name;
    }
}

TEST(Engine, AServletErrorDoesNotEscapeAndTheReplyTimeOutCloses)
{
    EngineRig rig;
    rig.server->limits().replyTimeoutMs = 30;
    // The engine catches the error and logs a warning, but sends no error page. The peer gets no
    // bytes, and the short reply time-out is what finally frees the connection.
    rig.servlet->answer = [](keelbase::HTTPRequest&, keelbase::HTTPResponse&) { pw::raise(5); };
    testsupport::WarningLog warnings;
    EXPECT_TRUE(rig.exchange(httpGet("/")).isEmpty());
    EXPECT_TRUE(warnings.has(u"raised an error"_qs));
    EXPECT_TRUE(testsupport::waitFor([&] { return rig.socket->closedByUs(); }));
}

TEST(Engine, AServletThatClosesTheConnectionEndsTheExchange)
{
    EngineRig rig;
    rig.servlet->answer = [](keelbase::HTTPRequest&, keelbase::HTTPResponse& response) {
        response.WriteString(u"bye"_qs);
        response.CloseIt();
    };
    // The request asks for keep-alive and would qualify for it, yet CloseIt wins. The connection
    // is already closed here without a drain, unlike an ordinary answer.
    rig.exchange(httpGet("/", "Connection: Keep-Alive\r\nUser-Agent: QoClient\r\n"));
    EXPECT_TRUE(rig.socket->closedByUs());
    // Ended at once, not by the reply time-out: the connection is free for its list and pool.
    EXPECT_FALSE(rig.engine->IsInUse());
    EXPECT_EQ(rig.engine->messageState(), pSckData::kIdle);
}

TEST(Engine, AConnectionWithoutAServerAnswers404)
{
    testsupport::ScopedCoreApp app;
    auto socket = pw::makeRef<testsupport::FakeSocket>();
    auto engine = pw::makeRef<pSckData>();
    // The engine has the server role but no server behind it and no listener. It must still answer
    // the request itself and not leave the peer waiting.
    engine->fInit(pSckData::kServer, -1, socket, nullptr, nullptr);
    socket->arrive(httpGet("/index.html"));
    testsupport::settle();
    EXPECT_TRUE(socket->takeSent().startsWith("HTTP/1.0 404 "));
}

using testsupport::ClientLog;

TEST(Engine, TheClientRoleReportsInOrder)
{
    const QByteArray reply = "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello";
    // These reports come in the same order wherever the reply is split; only the ones about the
    // body differ.
    const QStringList head{u"ReadyState 3"_qs, u"AllResponseHeaders"_qs, u"ResponseHeaders"_qs, u"Status 200"_qs,
                           u"BeginReceive 5"_qs};
    struct Case {
        qsizetype split;  // 0: one arrival
        QStringList rest;
    };
    // Receiving gives the bytes so far and the total: a split two bytes before the end reports 3/5
    // and then 5/5. A split right after the header gives no 0/5. ReceiveComplete appears only when
    // body bytes came in a later arrival than the header, so a listener cannot rely on it;
    // ReadyState 4 ends every case.
    for (const Case& c : {Case{0, {u"Receiving 5/5"_qs, u"ResponseBody"_qs, u"ReadyState 4"_qs}},
                          Case{reply.size() - 2,
                               {u"Receiving 3/5"_qs, u"Receiving 5/5"_qs, u"ReceiveComplete"_qs, u"ResponseBody"_qs,
                                u"ReadyState 4"_qs}},
                          Case{reply.size() - 5,
                               {u"Receiving 5/5"_qs, u"ReceiveComplete"_qs, u"ResponseBody"_qs, u"ReadyState 4"_qs}}}) {
        testsupport::ScopedCoreApp app;
        auto socket = pw::makeRef<testsupport::FakeSocket>();
        auto engine = pw::makeRef<pSckData>();
        auto log = pw::makeRef<ClientLog>();
        engine->fInit(pSckData::kClient, -1, socket, log, nullptr);
        socket->Connect();
        engine->SendData(pw::Variant::fromBytes(testsupport::httpGet("/")));
        socket->drain();
        if (c.split == 0) {
            // The line break after the five announced bytes belongs neither to the body nor to a
            // new reply: the body stays "hello" and the engine is idle again.
            socket->arrive(reply + "\r\n");
        } else {
            socket->arrive(reply.left(c.split));
            socket->arrive(reply.mid(c.split));
        }
        EXPECT_EQ(log->calls, QStringList({u"Connected"_qs, u"SendComplete"_qs}) + head + c.rest) << c.split;
        EXPECT_EQ(log->body, "hello");
        EXPECT_EQ(engine->messageState(), pSckData::kIdle);
    }
}

TEST(Engine, AnEmptyClientReplyEndsWithReadyState4)
{
    testsupport::ScopedCoreApp app;
    auto socket = pw::makeRef<testsupport::FakeSocket>();
    auto engine = pw::makeRef<pSckData>();
    auto log = pw::makeRef<ClientLog>();
    engine->fInit(pSckData::kClient, -1, socket, log, nullptr);
    // Without a body there is no BeginReceive and no ResponseBody, so ReadyState 4 is the one sign
    // that the reply is complete.
    socket->arrive("HTTP/1.0 204 No Content\r\n\r\n");
    EXPECT_EQ(log->calls, (QStringList{u"ReadyState 3"_qs, u"AllResponseHeaders"_qs, u"ResponseHeaders"_qs,
                                       u"Status 204"_qs, u"ReadyState 4"_qs}));
    // A socket error that comes after the reply has ended still reaches the listener, with its
    // number unchanged.
    socket->fail(10054, u"reset"_qs);
    EXPECT_EQ(log->calls.last(), u"Error 10054"_qs);
}

}  // namespace
