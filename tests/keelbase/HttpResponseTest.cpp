// Responses against a connection that records every call: what goes out
// in which send, the output states, redirects and file sends.

#include "HttpSupport.h"
#include "PropBagTestClasses.h"
#include "TestSupport.h"
#include "keelbase/core/Lib.h"
#include "keelbase/http/HTTPResponse.h"
#include "platform/Binding.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace keelbase;
using pw::Ref;
using pw::Variant;

namespace {
// Records each send; reached by member names only, as a socket control is.
class Recorder : public pw::Object {
public:
    // Each call adds one entry, so the tests can check how the bytes are divided into sends and
    // not just what they add up to.
    void SendData(const Variant& data) { sends << data.toBytes(); }
    int32_t State() const { return state; }
    void Close() { ++closes; }
    const pw::MemberTable* memberTable() const override
    {
        using pw::bind::member;
        // The response finds these members by name. One left out of the table could not be
        // reached, even though the class has it.
        static const pw::MemberTable table = pw::MemberTable()
                                                 .method("SendData", member(&Recorder::SendData))
                                                 .get("State", member(&Recorder::State))
                                                 .method("Close", member(&Recorder::Close));
        return &table;
    }
    QList<QByteArray> sends;
    // The response takes 7 as connected and 0 as not connected, so a new recorder starts out
    // connected.
    int32_t state = 7;
    int closes = 0;
};

// What a response sends when nobody has touched its header. The tests compare whole sends with it,
// so a changed default or field order shows up in many of them.
const QByteArray kHeader = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nServer: QoIIS/1.0\r\n\r\n";

// The wire must stay declared before the response: members are initialised in that order, and the
// response is made from the wire.
struct Bound {
    Ref<Recorder> wire = pw::makeRef<Recorder>();
    Ref<HTTPResponse> response = Lib().NewHTTPResponse(wire);
};
}  // namespace

TEST(HTTPResponse, BufferedResponseGoesOutInOneSend)
{
    Bound b;
    b.response->WriteString("Hello");
    // While the response is buffered nothing goes out before this call, which sends header and
    // body together and closes the body with a line end.
    b.response->EndIt();
    ASSERT_EQ(b.wire->sends.size(), 1);
    EXPECT_EQ(b.wire->sends[0], kHeader + "Hello\r\n");
    EXPECT_TRUE(b.response->IsCompleted());
    // A completed response ignores further writes, and ending it again sends nothing.
    b.response->WriteString("more");
    b.response->EndIt();
    EXPECT_EQ(b.wire->sends.size(), 1);

    Bound sized;
    // A set length also brings in the Accept-Ranges field. The 5 covers "Hello" but not the line
    // end added after it.
    sized.response->LetContentLength(5);
    sized.response->WriteString("Hello");
    sized.response->EndIt();
    EXPECT_EQ(sized.wire->sends.value(0),
              "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nAccept-Ranges: bytes\r\n"
              "Content-Length: 5\r\nServer: QoIIS/1.0\r\n\r\nHello\r\n");

    Bound empty;
    // With no body there is no closing line end either; the header goes out alone.
    empty.response->EndIt();
    EXPECT_EQ(empty.wire->sends, QList<QByteArray>{kHeader});
}

TEST(HTTPResponse, FlushThenEndNeverSendsAByteTwice)
{
    Bound b;
    b.response->WriteString("ab");
    // Sends the header with what has been written so far. EndIt then sends just the rest, "cd" and
    // the line end.
    b.response->Flush();
    b.response->WriteString("cd");
    b.response->EndIt();
    EXPECT_EQ(b.wire->sends, (QList<QByteArray>{kHeader + "ab", "cd\r\n"}));
}

TEST(HTTPResponse, UnbufferedWritesBeforeTheHeaderAreLost)
{
    Bound b;
    b.response->LetBuffer(false);
    EXPECT_FALSE(b.response->Buffer());
    // Without a buffer there is nowhere to keep this text, and the header has not gone out yet, so
    // it is dropped.
    b.response->WriteString("lost");
    b.response->Flush();
    // From here on each write is a send of its own, and EndIt adds no closing line end, unlike in
    // buffered mode.
    b.response->WriteString("one");
    b.response->WriteChar('x');
    b.response->LetBuffer(true);  // ignored after the header went out
    b.response->EndIt();
    EXPECT_EQ(b.wire->sends, (QList<QByteArray>{kHeader, "one", "x"}));
    EXPECT_FALSE(b.response->Buffer());

    Bound contentOnly;
    // With true the header counts as gone although nothing was sent. The 404 set afterwards is
    // therefore ignored, and ending the empty response sends nothing.
    contentOnly.response->Flush(Variant(true));
    contentOnly.response->LetStatusCode(404);
    contentOnly.response->EndIt();
    EXPECT_TRUE(contentOnly.wire->sends.isEmpty());
    EXPECT_EQ(contentOnly.response->StatusCode(), 200);
}

TEST(HTTPResponse, Redirects)
{
    Bound b;
    // A redirect ends the response by itself, without a call of EndIt.
    b.response->Redirect("/next");
    ASSERT_EQ(b.wire->sends.size(), 1);
    EXPECT_TRUE(b.wire->sends[0].startsWith("HTTP/1.0 302 Found\r\nLocation: /next\r\nContent-Type: text/html\r\n"));
    EXPECT_TRUE(b.response->IsCompleted());

    Bound ex;
    // Keeps status 200 and names the target in a NewUrl field, so a client that acts on the status
    // alone will not follow it.
    ex.response->RedirectEx("/next");
    ASSERT_EQ(ex.wire->sends.size(), 1);
    EXPECT_TRUE(ex.wire->sends[0].startsWith("HTTP/1.0 200 OK\r\n"));
    EXPECT_TRUE(ex.wire->sends[0].contains("\r\nNewUrl: /next\r\n"));

    Bound late;
    late.response->Flush();
    // The status line has already gone out, so the redirect has no effect. The response stays open
    // and the caller still has to end it.
    late.response->Redirect("/next");
    EXPECT_EQ(late.wire->sends.size(), 1);
    EXPECT_FALSE(late.response->IsCompleted());
}

TEST(HTTPResponse, FilesSentAndRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ten.bin");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("0123456789");
    // Closed before it is sent, so that the written bytes are in the file and not in the buffer of
    // f.
    f.close();
    const QString empty = dir.filePath("empty");
    QFile(empty).open(QIODevice::WriteOnly);

    Bound b;
    // A file can be transmitted only after the header has gone out; the same call succeeds once
    // Flush has sent it.
    EXPECT_FALSE(b.response->TransmitFile(path, Variant(2), Variant(3)));
    b.response->Flush();
    // Start and count are in bytes, the start from 0: 2 and 3 give bytes 2 to 4, "234".
    EXPECT_TRUE(b.response->TransmitFile(path, Variant(2), Variant(3)));
    EXPECT_EQ(b.wire->sends.last(), "234");
    EXPECT_TRUE(b.response->TransmitFile(path));
    EXPECT_EQ(b.wire->sends.last(), "0123456789");
    // Remembered because the calls below must not send anything, whether they fail or, like the
    // empty file, succeed.
    const qsizetype sent = b.wire->sends.size();
    EXPECT_FALSE(b.response->TransmitFile(dir.filePath("missing")));
    // The range would end at 8 + 5 = 13 in a file of 10 bytes. It is refused as a whole and not
    // cut to the two bytes that exist.
    EXPECT_FALSE(b.response->TransmitFile(path, Variant(8), Variant(5)));
    EXPECT_TRUE(b.response->TransmitFile(empty));
    EXPECT_EQ(b.wire->sends.size(), sent);

    Bound memory;
    memory.response->LetBuffer(false);
    // The last argument makes the file part of the buffered body even though buffering is off,
    // where a plain write would be lost before the header. EndIt then sends header, bytes 1 and 2
    // and the line end together.
    memory.response->WriteFile(path, Variant(1), Variant(2), Variant(true));
    memory.response->EndIt();
    EXPECT_EQ(memory.wire->sends, QList<QByteArray>{kHeader + "12\r\n"});
}

TEST(HTTPResponse, WritesByKind)
{
    Bound b;
    // A byte value is written as that byte, 65 being "A". The int32_t 66 on the next line writes
    // nothing, which is why the result has no "B".
    b.response->WriteIt(Variant(uint8_t(65)));
    b.response->WriteIt(Variant(int32_t(66)));
    b.response->WriteIt(Variant("C"));
    b.response->WriteBytes(Variant::fromBytes("D"));
    b.response->BinaryWrite(Variant::fromBytes(QByteArray()));
    auto recordSet = pw::makeRef<bagtest::StreamThing>();
    recordSet->data = "rs";
    b.response->WriteRecordset(recordSet);
    b.response->WriteRecordset(pw::makeRef<bagtest::Plain>());  // saves nothing
    b.response->EndIt();
    ASSERT_EQ(b.wire->sends.size(), 1);
    // Cutting by the size of the default header works because nothing in this test changes the
    // header.
    const QByteArray body = b.wire->sends[0].mid(kHeader.size());
    EXPECT_EQ(body, QByteArray("ACD\x02rs\r\n"));
}

TEST(HTTPResponse, WriteContentTakesASafeBoundary)
{
    const QByteArray fixed = QString::fromUtf16(kFixedBoundaryId).toLatin1();
    auto content = pw::makeRef<HTTPContent>();
    // The value contains the very delimiter line that the fixed id would produce. With that id a
    // reader would take it for the end of the part and cut the value short.
    content->WriteValue(Variant::fromBytes("x\r\n-----------------------------" + fixed + "\r\ny"));
    Bound b;
    b.response->LetContentBoundary(QString::fromLatin1(fixed));
    b.response->WriteContent(content);
    b.response->EndIt();
    // Asked for after writing, because WriteContent replaced the id set above when it found it in
    // the data.
    const QString id = b.response->ContentBoundary();
    EXPECT_NE(id.toLatin1(), fixed);
    // A client reads the id from the header and gets the value whole.
    auto received = pw::makeRef<HTTPResponse>();
    QByteArray head, bodyBytes;
    const QByteArray wire = b.wire->sends.value(0);
    const qsizetype split = wire.indexOf("\r\n\r\n");
    // The header is passed on without its empty line; the body starts four bytes after the split,
    // behind the two line ends.
    Variant block = Variant::fromBytes(wire.left(split)), text;
    ASSERT_TRUE(received->headerRef()->ParseBinary(block, text));
    EXPECT_EQ(received->ContentBoundary(), id);
    received->fParseContent(Variant::fromBytes(wire.mid(split + 4)));
    Variant zero(int32_t(0));
    // The value comes back with the delimiter-like line intact, which is the point of the new id.
    EXPECT_EQ(received->Content()->Details()->Item(zero)->Value().toBytes(),
              "x\r\n-----------------------------" + fixed + "\r\ny");
    // Received: read-only.
    EXPECT_FALSE(received->OutputStream());
    EXPECT_FALSE(received->Context());
    EXPECT_FALSE(received->IsClientConnected());
}

TEST(HTTPResponse, FlagsAndConnection)
{
    Bound b;
    EXPECT_TRUE(b.response->IsClientConnected());
    b.wire->state = 0;
    EXPECT_FALSE(b.response->IsClientConnected());
    // Close reaches the wire only while the state says connected: no call at 0, one call at 7.
    b.response->CloseIt();
    EXPECT_EQ(b.wire->closes, 0);
    b.wire->state = 7;
    b.response->CloseIt();
    EXPECT_EQ(b.wire->closes, 1);
    for (const char* value : {"01", "true"}) {
        auto r = pw::makeRef<HTTPResponse>();
        // As in requests, the flag needs exactly "1"; other spellings of true or one do not count.
        r->AppendHeader("IsContentCompressed", value);
        EXPECT_FALSE(r->IsContentCompressed()) << value;
    }
    auto r = pw::makeRef<HTTPResponse>();
    r->AppendHeader("IsContentCompressed", "1");
    r->AppendHeader("ContentLengthOrig", "2048");
    EXPECT_TRUE(r->IsContentCompressed());
    EXPECT_EQ(r->ContentLengthOrig(), 2048);
    // A response that has parsed nothing still hands out the shared context, unlike the received
    // one in the test before.
    EXPECT_EQ(r->Context().get(), Lib().HTTPContext().get());
}

TEST(HTTPResponse, ValuesCannotStartALineOfTheirOwn)
{
    Bound b;
    // CR and LF each become a space, so the line end leaves two spaces and "Set-Cookie" stays part
    // of the X-A value.
    b.response->AppendHeader("X-A", "1\r\nSet-Cookie: stolen=1");
    b.response->Redirect("/next\r\n\r\n<html>");
    ASSERT_EQ(b.wire->sends.size(), 1);
    const QByteArray sent = b.wire->sends[0];
    EXPECT_TRUE(sent.contains("\r\nLocation: /next    <html>\r\n"));
    EXPECT_TRUE(sent.contains("\r\nX-A: 1  Set-Cookie: stolen=1\r\n"));
    EXPECT_FALSE(sent.contains("\r\nSet-Cookie"));
    EXPECT_TRUE(sent.endsWith("\r\n\r\n"));
    // The one empty line is the end of the header. A second would mean that the redirect target
    // had started a body of its own.
    EXPECT_EQ(sent.count("\r\n\r\n"), 1);

    auto part = pw::makeRef<HTTPContentDetail>();
    // The name holds a quote and a line end; let through, they would close the name early and add
    // a Content-Type line to the part, making four line ends where three belong.
    part->fInitValue("a\"\r\nContent-Type: 9", Variant("v"));
    const QByteArray bytes = part->ToBinary().toBytes();
    EXPECT_EQ(bytes.count("\r\n"), 3);  // the disposition line, the empty line, after the data
}
