// Request and response headers: the header block (plain and compressed),
// the request and status lines, field lines, the writers and the lock.

#include "HttpSupport.h"
#include "MemoryBag.h"
#include "TestSupport.h"
#include "keelbase/http/HTTPRequestHeader.h"
#include "keelbase/http/HTTPResponseHeader.h"
#include "keelbase/http/HttpText.h"
#include "platform/Cp936.h"

#include <zlib.h>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace keelbase;
using httptest::bytes;
using pw::Ref;
using pw::Variant;

namespace {
// Compresses text for use as the zlib part of a header block. compressBound gives the worst-case
// size, so the buffer is always large enough for the one compress2 call.
QByteArray zlibOf(const QByteArray& text)
{
    uLongf size = compressBound(uLong(text.size()));
    QByteArray out(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.constData()),
              uLong(text.size()), Z_DEFAULT_COMPRESSION);
    // compress2 has overwritten size with the length it really used. Cutting the buffer to it
    // matters because readHeaderBlock refuses surplus bytes after the zlib data.
    out.resize(qsizetype(size));
    return out;
}

// Builds the compressed form of a header block: one zero byte, the plain length as a little-endian
// 32-bit number, then the zlib data. The length is passed in and not worked out, so that a test
// can state a false one.
QByteArray block(int32_t length, const QByteArray& zlib)
{
    QByteArray b(5, '\0');
    // Writing at offset 1 leaves byte 0 at zero, the mark that tells a compressed block from plain
    // text. A length of 100 gives the prefix 00 64 00 00 00.
    qToLittleEndian<qint32>(length, b.data() + 1);
    return b + zlib;
}

// Parses text into a new request header and returns it even when the parse fails, so a test can
// look at a refused header too. Callers that need the outcome pass ok; the others rely on their
// own checks of the fields.
Ref<HTTPRequestHeader> request(const QByteArray& text, bool* ok = nullptr)
{
    auto h = pw::makeRef<HTTPRequestHeader>();
    Variant raw = bytes(text), all;
    const bool parsed = h->ParseBinary(raw, all);
    // The return value and the IsBadOne flag must agree after each parse, good or bad. Keeping the
    // check here applies it to every request the tests build.
    EXPECT_EQ(parsed, !h->IsBadOne());
    if (ok) *ok = parsed;
    return h;
}

// The response counterpart of request(), with the same check that the result and IsBadOne agree. A
// header that parsed well comes back locked, so setters called on it have no effect.
Ref<HTTPResponseHeader> response(const QByteArray& text, bool* ok = nullptr)
{
    auto h = pw::makeRef<HTTPResponseHeader>();
    Variant raw = bytes(text), all;
    const bool parsed = h->ParseBinary(raw, all);
    EXPECT_EQ(parsed, !h->IsBadOne());
    if (ok) *ok = parsed;
    return h;
}

QByteArray text(const Variant& v) { return v.toBytes(); }
}  // namespace

// Blanks, tabs and line feeds are skipped even between digits, so "\t1\n2" reads as 12. Reading
// stops at the first character that doesn't fit: "12abc" gives 12, and "1e" gives 1 because its
// exponent has no digits. Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
TEST(HttpText, LenientNumbers)
{
    struct Case {
        const char* text;
        // nullopt stands for a number outside the 32-bit range. It has to stay apart from 0, which
        // is the result for empty text and for text without a number.
        std::optional<int32_t> value;
    } cases[] = {
        {" 12", 12},
        {"\t1\n2", 12},
        {"&H1F", 31},
        {"&h1f", 31},
        {"&O17", 15},
        {"2.5", 2},
        {"3.5", 4},
        {"-2.5", -2},
        {"abc", 0},
        {"", 0},
        {"12abc", 12},
        {"1e3", 1000},
        {"1D2", 100},
        {"1e", 1},
        {".5", 0},
        {"+7", 7},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"99999999999", std::nullopt},
        {"1e400", std::nullopt},
        {"&H1FFFFFFFF", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(http::lenientLong(QString::fromLatin1(c.text)), c.value) << c.text;
}

// A compressed block is good only if its stated length equals the inflated size exactly. The plain
// text here has 23 bytes, so 22 and 24 are both refused, as are zero, negative and oversized
// lengths, and data that is cut short or followed by more bytes.
TEST(HttpText, HeaderBlocks)
{
    const QByteArray plain = "GET / HTTP/1.0\r\nHost: h";
    const QByteArray zlib = zlibOf(plain);
    struct Case {
        const char* name;
        QByteArray block;
        bool good;
    } cases[] = {
        {"plain", plain, true},
        {"compressed", block(int32_t(plain.size()), zlib), true},
        {"empty", {}, false},
        {"short", QByteArray(5, '\0'), false},
        {"length 0", block(0, zlib), false},
        {"negative length", block(-5, zlib), false},
        {"above 64 KiB", block(64 * 1024 + 1, zlib), false},
        {"huge length", block(INT32_MAX, zlib), false},
        {"length too small", block(int32_t(plain.size()) - 1, zlib), false},
        {"length too large", block(int32_t(plain.size()) + 1, zlib), false},
        {"truncated zlib", block(int32_t(plain.size()), zlib.left(zlib.size() - 3)), false},
        {"surplus zlib", block(int32_t(plain.size()), zlib + "xyz"), false},
        {"not zlib", block(int32_t(plain.size()), "garbage!"), false},
    };
    for (const Case& c : cases) {
        // Starts as true so that the plain row proves the function itself sets the flag to false.
        bool compressed = true;
        const std::optional<QByteArray> got = http::readHeaderBlock(c.block, compressed);
        EXPECT_EQ(got.has_value(), c.good) << c.name;
        if (got) {
            EXPECT_EQ(*got, plain) << c.name;
            // Byte 0 decides the expected flag. The index is safe for the empty row because that
            // row yields no value and never gets here.
            EXPECT_EQ(compressed, c.block[0] == '\0') << c.name;
        }
    }
}

// The method is matched in any letter case and numbered 0 for GET, 1 for POST and 2 for HEAD,
// while "HTTP/" must be in capitals and may lack a version. The path ends before the query, and a
// colon inside the query, as in t=10:30, isn't taken for a port.
TEST(HTTPRequestHeader, RequestLines)
{
    struct Case {
        const char* line;
        bool good;
        int32_t method;
        const char* path;
    } cases[] = {
        {"get /a HTTP/1.0", true, 0, "/a"},
        {"POST /a HTTP/1.1", true, 1, "/a"},
        {"head /a HTTP/1.1", true, 2, "/a"},
        {"PUT /a HTTP/1.1", false, 0, ""},
        {"GET /a", false, 0, ""},
        {"GET /a HTTP/", true, 0, "/a"},
        {"GET  /a HTTP/1.0", true, 0, "/a"},
        {"GET/a HTTP/1.0", false, 0, ""},
        {"GET /list?t=10:30 HTTP/1.0", true, 0, "/list"},
        {"GET http://h:0/ HTTP/1.0", false, 0, ""},
        {"GET /a http/1.0", false, 0, ""},
        // Lines ended by LF alone are one line.
        {"GET /a HTTP/1.0\nHost: h", true, 0, "/a"},
    };
    for (const Case& c : cases) {
        bool ok = false;
        auto h = request(c.line, &ok);
        EXPECT_EQ(ok, c.good) << c.line;
        // Refused rows carry only filler for method and path, so there is nothing further to
        // compare.
        if (!ok) continue;
        EXPECT_EQ(h->HTTPMethodType(), c.method) << c.line;
        EXPECT_EQ(h->Path(), c.path) << c.line;
    }
    // Only CR LF separates lines. The Host text after the bare LF therefore belongs to the request
    // line and must not turn up as a field.
    auto lf = request("GET /a HTTP/1.0\nHost: h");
    EXPECT_EQ(lf->Headers()->Count(), 0);
}

TEST(HTTPRequestHeader, FieldsAndQuery)
{
    // Each field line tests one rule. Names match in any case, a line without a colon is dropped,
    // and a repeated name joins its values with a comma under the first spelling. The boundary
    // loses all its hyphens, so "----ab-cd" becomes "abcd". The last line shows that a trailing
    // blank is cut but a leading tab is kept.
    auto h = request(
        "GET /a/b.htm?a=1&b=2&c&q=a%20b&x>=1&n in (1) HTTP/1.1\r\n"
        "content-length: 12\r\n"
        "X-Flag\r\n"
        "X-A: 1\r\n"
        "x-a: 2\r\n"
        "Host: 127.0.0.1\r\n"
        "Content-Type: multipart/form-data; boundary=----ab-cd\r\n"
        "T:\tv \r\n");
    ASSERT_FALSE(h->IsBadOne());
    EXPECT_EQ(h->ContentLength(), 12);
    EXPECT_EQ(h->ContentType(), "multipart/form-data");
    EXPECT_EQ(h->ContentBoundary(), "abcd");
    EXPECT_EQ(h->Headers()->Item(Variant("Content-Type")), "multipart/form-data");
    EXPECT_EQ(h->Headers()->Item(Variant("x-a")), "1,2");
    // X-A sits directly after content-length because the dropped X-Flag line takes up no position.
    EXPECT_EQ(h->Headers()->GetKey(1), "X-A");
    EXPECT_EQ(h->Headers()->Item(Variant("T")), "\tv");
    EXPECT_FALSE(h->Headers()->Contains("X-Flag"));
    EXPECT_TRUE(h->IsLocal());
    EXPECT_EQ(h->RawUrl(), "/a/b.htm?a=1&b=2&c&q=a%20b&x>=1&n in (1)");

    // Parts are split at "&" and then at "=", so "x>=1" gives the key "x>" with the value 1. A
    // part without a value, such as "c", is left out, and "n in (1)" is split at the word "in".
    // Values stay encoded: %20 isn't turned into a blank.
    const auto q = h->QueryString();
    EXPECT_EQ(q->Item(Variant("a")), "1");
    EXPECT_EQ(q->Item(Variant("b")), "2");
    EXPECT_FALSE(q->Contains("c"));
    EXPECT_EQ(q->Item(Variant("q")), "a%20b");
    EXPECT_EQ(q->Item(Variant("x>")), "1");
    EXPECT_EQ(q->Item(Variant("n")), "(1)");

    EXPECT_EQ(request("GET /? HTTP/1.0")->QueryString()->Count(), 0);
    for (const char* host : {"127.0.0.1:8080", "localhost"})
        EXPECT_FALSE(request(QByteArray("GET / HTTP/1.0\r\nHost: ") + host)->IsLocal()) << host;
    auto upper = request("GET / HTTP/1.0\r\nContent-Type: a/b; BOUNDARY=xy");
    EXPECT_EQ(upper->ContentBoundary(), "xy");
    // The boundary is recognised only after a semicolon and a blank. Without the blank the whole
    // value stays in ContentType and the boundary is empty.
    auto tight = request("GET / HTTP/1.0\r\nContent-Type: a/b;boundary=xy");
    EXPECT_EQ(tight->ContentBoundary(), "");
    EXPECT_EQ(tight->ContentType(), "a/b;boundary=xy");
}

// 99999999999 is above the 32-bit limit of 2147483647. The parse must report this through its
// result and IsBadOne; an exception would end the test as a failure.
TEST(HTTPRequestHeader, ContentLengthPast32BitsIsBadWithoutRaising)
{
    bool ok = true;
    auto h = request("POST / HTTP/1.0\r\nContent-Length: 99999999999\r\n", &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(h->IsBadOne());
}

TEST(HTTPRequestHeader, CompressedBlockSetsIsCompressed)
{
    const QByteArray plain = "POST /x HTTP/1.1\r\nContent-Length: 3\r\nHost: h\r\n";
    auto h = request(block(int32_t(plain.size()), zlibOf(plain)));
    EXPECT_TRUE(h->IsCompressed());
    EXPECT_EQ(h->ContentLength(), 3);
    EXPECT_EQ(h->UserHostAddress(), "h");
    // A later plain parse keeps the flag.
    Variant raw = bytes("GET / HTTP/1.0"), all;
    // Parses a second time into the same object, which shows what is carried over from the first
    // parse. The second argument receives the header text that was read.
    h->ParseBinary(raw, all);
    EXPECT_TRUE(h->IsCompressed());
    EXPECT_EQ(all.toString(), "GET / HTTP/1.0");

    bool ok = true;
    request(block(0, zlibOf(plain)), &ok);
    EXPECT_FALSE(ok);
}

// The writer puts out HTTP/1.1 whatever version was parsed. Content-Type and Content-Length come
// from the parsed members, and their entries in the collection are skipped so that neither appears
// twice. The boundary "--b" is stored as "b" and written behind a fixed run of hyphens. Unlike a
// response, the text ends without a blank line.
TEST(HTTPRequestHeader, WriterCarriesContentFieldsOnce)
{
    auto h =
        request("POST /a?x=1 HTTP/1.0\r\nHost: h\r\nContent-Type: text/xml; boundary=--b\r\nContent-Length: 10\r\n");
    EXPECT_EQ(text(h->ToBinary()),
              "POST /a?x=1 HTTP/1.1\r\nHost: h\r\nContent-Type: text/xml; boundary="
              "---------------------------b\r\nContent-Length: 10\r\n");
    // With a content length set, the boundary parameter is written even when no boundary was
    // given, and then consists of the hyphens alone.
    auto noBoundary = request("POST /a HTTP/1.0\r\nContent-Type: text/xml\r\nContent-Length: 10\r\n");
    EXPECT_EQ(
        text(noBoundary->ToBinary()),
        "POST /a HTTP/1.1\r\nContent-Type: text/xml; boundary=---------------------------\r\nContent-Length: 10\r\n");
    // Without a length the entry itself is written.
    auto zero = request("GET /a HTTP/1.0\r\nContent-Length: 0\r\n");
    EXPECT_EQ(text(zero->ToBinary()), "GET /a HTTP/1.1\r\nContent-Length: 0\r\n");
    // Non-ASCII text goes out in code page 936.
    auto chinese = request(pw::cp936::encode(u"GET /中 HTTP/1.0\r\nX: 文\r\n"_qs));
    EXPECT_EQ(chinese->Path(), u"/中"_qs);
    EXPECT_EQ(text(chinese->ToBinary()), pw::cp936::encode(u"GET /中 HTTP/1.1\r\nX: 文\r\n"_qs));
}

TEST(HTTPRequestHeader, PersistenceAndSharing)
{
    auto h =
        request("POST /a/b.htm?x=1 HTTP/1.0\r\nHost: h\r\nContent-Type: a/b; boundary=-q\r\nContent-Length: 4\r\n");
    auto back = pw::makeRef<HTTPRequestHeader>();
    back->DeserializeFromStream(h->SerializeToStream());
    EXPECT_EQ(back->HTTPMethodType(), 1);
    EXPECT_EQ(back->ContentLength(), 4);
    EXPECT_EQ(back->ContentType(), "a/b");
    EXPECT_EQ(back->ContentBoundary(), "q");
    EXPECT_EQ(back->UserHostAddress(), "h");
    EXPECT_EQ(back->Headers()->Item(Variant("host")), "h");
    EXPECT_EQ(back->QueryString()->Item(Variant("x")), "1");
    ASSERT_TRUE(back->url());
    EXPECT_EQ(back->url()->AbsolutePath(), "/a/b.htm");
    EXPECT_FALSE(back->IsCompressed());

    // A clone shares the header collection and the URL object with its source, as the equal
    // pointers show. A change made to the collection through one is therefore visible through the
    // other.
    auto clone = h->cloned();
    EXPECT_EQ(clone->Headers().get(), h->Headers().get());
    EXPECT_EQ(clone->url().get(), h->url().get());
}

// Cache control and charset have defaults that can be read back but don't appear in the written
// text. Content and header encoding start out as one shared object.
TEST(HTTPResponseHeader, NewHeaderWritesTheDefaults)
{
    auto h = pw::makeRef<HTTPResponseHeader>();
    EXPECT_EQ(text(h->ToBinary()), "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nServer: QoIIS/1.0\r\n\r\n");
    EXPECT_EQ(h->CacheControl(), "no-cache");
    EXPECT_EQ(h->Charset(), "UTF-8");
    ASSERT_TRUE(h->ContentEncoding());
    EXPECT_EQ(h->ContentEncoding().get(), h->HeaderEncoding().get());

    // Accept-Ranges and Content-Length are absent from the default text and appear once a length
    // is set. Location goes before Content-Type, and setting it leaves the status at 200.
    // AppendHeader and AddHeader both join onto an existing name, giving "X-A: 1,2".
    h->LetContentLength(5);
    h->LetContentBoundary("F501890B");
    h->LetRedirectLocation("/next");
    h->AppendHeader("X-A", "1");
    h->AddHeader("x-a", "2");
    EXPECT_EQ(text(h->ToBinary()),
              "HTTP/1.0 200 OK\r\nLocation: /next\r\nContent-Type: text/html; boundary="
              "---------------------------F501890B\r\nAccept-Ranges: bytes\r\nContent-Length: 5\r\n"
              "Server: QoIIS/1.0\r\nX-A: 1,2\r\n\r\n");
}

// The reasons are compared letter for letter, both in the status line and from reasonOf, so any
// change of spelling there must be made here as well.
TEST(HTTPResponseHeader, ReasonTable)
{
    const std::pair<int32_t, const char*> reasons[] = {
        {100, "Continue"},
        {101, "Switching Protocols"},
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {203, "Non-Authoritative Infomation"},
        {204, "No Content"},
        {205, "Reset Content"},
        {206, "Partial Content"},
        {300, "Multiple Choices"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {305, "Use Proxy"},
        {306, "UnKnown"},
        {307, "Tempory Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {402, "Payment Required"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Mothod Not Allowed"},
        {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"},
        {408, "Request Time-out"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "Length Required"},
        {412, "Precondition Failed"},
        {413, "Request Entity Too Large"},
        {414, "Request Uri Too Large"},
        {415, "Unsupport Media Type"},
        {416, "Request range not satisfiable"},
        {417, "Expectation Failed"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad GateWay"},
        {503, "Service Unavailable"},
        {504, "Gateway Time-out"},
        {505, "Http Version not supported"},
        {999, "UnKnown"},
        {0, "UnKnown"},
    };
    for (const auto& [code, reason] : reasons) {
        auto h = pw::makeRef<HTTPResponseHeader>();
        h->LetStatusCode(code);
        // 306 can be set although its reason is "UnKnown", so it goes through the setter and the
        // writer too. 0 and 999 are checked against reasonOf alone.
        if (QString(reason) != "UnKnown" || code == 306) {
            EXPECT_EQ(h->StatusCode(), code);
            EXPECT_TRUE(text(h->ToBinary())
                            .startsWith(QByteArray("HTTP/1.0 ") + QByteArray::number(code) + ' ' + reason + "\r\n"))
                << code;
        }
        EXPECT_EQ(HTTPResponseHeader::reasonOf(code), reason) << code;
    }
}

// A setter that gets a value it doesn't know keeps the earlier one and reports nothing, so each
// check after a refused value expects the last accepted one. Names are matched in any case and
// read back in a fixed spelling: "public" as "Public", "gb2312" as "GB2312".
TEST(HTTPResponseHeader, SettersCheckTheirValues)
{
    auto h = pw::makeRef<HTTPResponseHeader>();
    for (int32_t refused : {308, 418, 600, 99, -1}) {
        h->LetStatusCode(refused);
        EXPECT_EQ(h->StatusCode(), 200) << refused;
    }
    h->LetStatus("404");
    EXPECT_EQ(h->StatusCode(), 404);
    h->LetStatus("abc");
    EXPECT_EQ(h->Status(), "404");
    h->LetCacheControl("NO-CACHE");
    EXPECT_EQ(h->Cacheability(), 1);
    h->LetCacheControl("public");
    EXPECT_EQ(h->CacheControl(), "Public");
    h->LetCacheControl("no-store");
    EXPECT_EQ(h->Cacheability(), 2);
    h->LetCacheability(3);
    EXPECT_EQ(h->Cacheability(), 2);
    h->LetCharset("gb2312");
    EXPECT_EQ(h->CharsetCategory(), 2);
    EXPECT_EQ(h->Charset(), "GB2312");
    h->LetCharset("latin1");
    EXPECT_EQ(h->CharsetCategory(), 2);
    // The numeric charset setter differs from the others: 9 is not ignored but replaces category
    // 2, and the charset name then reads as empty.
    h->LetCharsetCategory(9);
    EXPECT_EQ(h->Charset(), "");
}

// Once the header counts as sent, the setters do nothing and raise no error. The written text must
// stay the same byte for byte.
TEST(HTTPResponseHeader, SentHeaderIsLocked)
{
    auto h = pw::makeRef<HTTPResponseHeader>();
    const QByteArray before = text(h->ToBinary());
    h->LetfHeadersSent(true);
    h->AppendHeader("X", "1");
    h->LetContentType("text/plain");
    h->LetStatusCode(404);
    h->LetContentLength(9);
    h->LetCharset("GBK");
    EXPECT_EQ(text(h->ToBinary()), before);
    // The charset isn't part of the written text, so comparing the bytes wouldn't reveal a change;
    // it needs its own check.
    EXPECT_EQ(h->CharsetCategory(), 0);
    // The collection itself is not locked.
    h->Headers()->Add("Y", "2");
    EXPECT_TRUE(text(h->ToBinary()).contains("Y: 2\r\n"));
}

// A blank must follow the code, so "HTTP/1.1 200" fails while "HTTP/1.1 200 " passes with an empty
// reason. The code is read leniently: "abc" gives 0, and 999 is accepted, but a number past 32
// bits makes the header bad.
TEST(HTTPResponseHeader, StatusLinesAndFields)
{
    struct Case {
        const char* block;
        bool good;
        int32_t code;
    } cases[] = {
        {"HTTP/1.1 200", false, 0},  {"HTTP/1.1 200 ", true, 200}, {"HTTP/1.1 999 Strange", true, 999},
        {"HTTP/1.1 abc x", true, 0}, {"HTTP/1.1", false, 0},       {"HTTP/1.1 99999999999 Big", false, 0},
    };
    for (const Case& c : cases) {
        bool ok = false;
        auto h = response(c.block, &ok);
        EXPECT_EQ(ok, c.good) << c.block;
        if (ok) {
            EXPECT_EQ(h->StatusCode(), c.code) << c.block;
        }
        // UseLocation is 1 after a good parse and stays 0 after a failed one.
        EXPECT_EQ(h->UseLocation(), ok ? 1 : 0) << c.block;
    }
    // No Content-Type is sent here, so the default text/html remains. Repeated Set-Cookie lines
    // are joined with a comma like any other field.
    auto h = response(
        "HTTP/1.0 302 Found\r\nLocation: /x\r\nCache-Control: PUBLIC\r\nSet-Cookie: a=1\r\n"
        "Set-Cookie: b=2\r\nContent-Length: 7\r\n");
    EXPECT_EQ(h->ContentType(), "text/html");
    EXPECT_EQ(h->RedirectLocation(), "/x");
    EXPECT_EQ(h->Cacheability(), 2);
    EXPECT_EQ(h->ContentLength(), 7);
    EXPECT_EQ(h->Headers()->Item(Variant("set-cookie")), "a=1,b=2");
    EXPECT_EQ(h->StatusDescription(), "Found");
    // Parsed: locked.
    h->LetContentType("x/y");
    EXPECT_EQ(h->ContentType(), "text/html");
    bool ok = true;
    response("HTTP/1.0 200 OK\r\nContent-Length: 99999999999\r\n", &ok);
    EXPECT_FALSE(ok);
}

TEST(HTTPResponseHeader, CompressedFormRoundTrips)
{
    auto h = pw::makeRef<HTTPResponseHeader>();
    h->LetContentType("text/plain");
    // Pad the text to exactly 100 bytes without its last CR LF.
    h->AppendHeader("X-Pad", "");
    // The 4 bytes taken off are the CR LF of the last field and the blank line after it. The
    // compressed form counts its length without them.
    const qsizetype unpadded = text(h->ToBinary()).size() - 4;
    // Filling the empty value with the missing number of characters brings the text to 100 bytes,
    // which makes the length in the prefix a known value.
    h->Headers()->SetValue("X-Pad", QString(100 - unpadded, u'p'));
    const QByteArray plain = text(h->ToBinary());
    ASSERT_EQ(plain.size() - 4, 100);
    const QByteArray packed = h->fToBinary(true);
    // 100 is 0x64, stored with the low byte first after the zero mark. The explicit size of 5 is
    // needed because the literal contains zero bytes and would otherwise end at the first one.
    EXPECT_TRUE(packed.startsWith(QByteArray("\x00\x64\x00\x00\x00", 5)));
    EXPECT_TRUE(packed.endsWith("\r\n\r\n"));

    bool ok = false;
    // The closing CR LF pairs follow the zlib data uncompressed. They must be removed before
    // parsing, since the reader refuses bytes after the end of the zlib data.
    auto back = response(packed.left(packed.size() - 4), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(back->ContentType(), "text/plain");
    EXPECT_EQ(back->Headers()->Item(Variant("X-Pad")), h->Headers()->Item(Variant("X-Pad")));
    EXPECT_EQ(back->StatusCode(), 200);
}

// A new header has both encodings set, but after loading from a stream they are empty. Code that
// uses a restored header must expect that.
TEST(HTTPResponseHeader, PersistenceLeavesTheEncodingsEmpty)
{
    auto h = pw::makeRef<HTTPResponseHeader>();
    h->LetStatusCode(404);
    h->LetContentType("text/plain");
    h->AppendHeader("X", "1");
    auto back = pw::makeRef<HTTPResponseHeader>();
    back->DeserializeFromStream(h->SerializeToStream());
    EXPECT_EQ(back->StatusCode(), 404);
    EXPECT_EQ(back->ContentType(), "text/plain");
    EXPECT_EQ(back->Cacheability(), 1);
    EXPECT_EQ(back->Headers()->Item(Variant("x")), "1");
    EXPECT_FALSE(back->ContentEncoding());
    EXPECT_FALSE(back->HeaderEncoding());

    // Only the status code is in this bag. Missing entries don't keep the defaults of a new
    // header: the content type becomes empty instead of text/html, and cacheability becomes 0
    // instead of 1.
    auto bag = pw::makeRef<MemoryBag>();
    bag->entries = {{"StatusCode", Variant(int32_t(302))}};
    pw::Ref<pw::IProperties> props = bag;
    auto partial = pw::makeRef<HTTPResponseHeader>();
    pw::Ref<pw::IStreamPersistence>(partial)->ReadProperties(props);
    EXPECT_EQ(partial->StatusCode(), 302);
    EXPECT_EQ(partial->ContentType(), "");
    EXPECT_EQ(partial->Cacheability(), 0);
}
