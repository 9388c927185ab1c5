/*
 * Holds the status and fields of a reply header and converts them to bytes and back. The setters
 * change the record only while it is not locked(), and several drop values they do not know.
 * toBytes() writes the record as HTTP/1.0 text through HeaderBytes, and fToBinary() can compress
 * that text. ParseBinary() works the other way: it fills the record directly, without the setters'
 * checks, and marks it as client-side once the whole block has been read. Cacheability and charset
 * are stored as indexes into the name tables below, so the order of those tables carries meaning.
 */
#include "keelbase/http/HTTPResponseHeader.h"

#include "keelbase/core/ValueClassTable.h"
#include "keelbase/http/HttpText.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/Cp936.h"

#include <array>
#include <charconv>
#include <string>
#include <string_view>

namespace keelbase {

namespace {
// Runs during static initialization and supplies the factory for this class.
const pw::ClassRegistration registration{"Keelbase", "HTTPResponseHeader",
                                         [] { return pw::Ref<pw::Object>(pw::makeRef<HTTPResponseHeader>()); }};

struct Reason {
    int32_t code;
    // Has to point to text that lives as long as the program: reasonOf() returns strings that
    // refer to it without a copy.
    const char16_t* text;
};
// The reason phrases, spelled as peers have always received them.
constexpr Reason kReasons[] = {
    {100, u"Continue"},
    {101, u"Switching Protocols"},
    {200, u"OK"},
    {201, u"Created"},
    {202, u"Accepted"},
    {203, u"Non-Authoritative Infomation"},
    {204, u"No Content"},
    {205, u"Reset Content"},
    {206, u"Partial Content"},
    {300, u"Multiple Choices"},
    {301, u"Moved Permanently"},
    {302, u"Found"},
    {303, u"See Other"},
    {304, u"Not Modified"},
    {305, u"Use Proxy"},
    {307, u"Tempory Redirect"},
    {400, u"Bad Request"},
    {401, u"Unauthorized"},
    {402, u"Payment Required"},
    {403, u"Forbidden"},
    {404, u"Not Found"},
    {405, u"Mothod Not Allowed"},
    {406, u"Not Acceptable"},
    {407, u"Proxy Authentication Required"},
    {408, u"Request Time-out"},
    {409, u"Conflict"},
    {410, u"Gone"},
    {411, u"Length Required"},
    {412, u"Precondition Failed"},
    {413, u"Request Entity Too Large"},
    {414, u"Request Uri Too Large"},
    {415, u"Unsupport Media Type"},
    {416, u"Request range not satisfiable"},
    {417, u"Expectation Failed"},
    {500, u"Internal Server Error"},
    {501, u"Not Implemented"},
    {502, u"Bad GateWay"},
    {503, u"Service Unavailable"},
    {504, u"Gateway Time-out"},
    {505, u"Http Version not supported"},
};

// Checks ranges, not the table of reasons. 306 is accepted, for example, although it has no entry
// there, and is then sent with the fallback reason.
bool acceptedCode(int32_t c)
{
    return (c >= 100 && c <= 101) || (c >= 200 && c <= 206) || (c >= 300 && c <= 307) || (c >= 400 && c <= 417) ||
           (c >= 500 && c <= 505);
}

// The position is the Cacheability value: 0 is Private, 1 no-cache, 2 Public. LetCacheability()
// has the limit 2 written out, so a longer table needs a change there too.
constexpr std::array<const char16_t*, 3> kCacheControls{u"Private", u"no-cache", u"Public"};
// The position is the CharsetCategory value, so a new name belongs at the end; inserting one
// earlier would change what stored categories mean.
constexpr std::array<const char16_t*, 5> kCharsets{u"UTF-8", u"GBK", u"GB2312", u"GB18030", u"ISO-8859-1"};

bool isNamed(const QString& name, QStringView wanted) { return name.compare(wanted, Qt::CaseInsensitive) == 0; }

// The Cache-Control texts that set a cacheability, in any letter case.
std::optional<int32_t> cacheabilityOf(const QString& text)
{
    // The whole text must match: "NO-CACHE" gives 1, but "no-cache, no-store" matches nothing.
    for (int32_t i = 0; i < int32_t(kCacheControls.size()); ++i)
        if (text.compare(QStringView(kCacheControls[size_t(i)]), Qt::CaseInsensitive) == 0) return i;
    return std::nullopt;
}
}  // namespace

// Both properties have getters only, so an encoding cannot be changed through this table.
const pw::MemberTable* HttpTextEncoding::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .get("CodePage", member(&HttpTextEncoding::CodePage))
                                                                 .get("WebName", member(&HttpTextEncoding::WebName)));
    return &table;
}

// Built on the first call and then reused. ContentEncoding and HeaderEncoding are not in the list.
const std::vector<Field<HTTPResponseHeaderRecord>>& HTTPResponseHeader::fields()
{
    using R = HTTPResponseHeaderRecord;
    static const std::vector<Field<R>> list{
        field(u"UseLocation"_qs, &R::UseLocation),   field(u"IsBadOne"_qs, &R::IsBadOne),
        field(u"HeadersSent"_qs, &R::HeadersSent),   field(u"ContentBoundary"_qs, &R::ContentBoundary),
        field(u"Cacheability"_qs, &R::Cacheability), field(u"CharsetCategory"_qs, &R::CharsetCategory),
        field(u"ContentType"_qs, &R::ContentType),   field(u"ContentLength"_qs, &R::ContentLength),
        field(u"Headers"_qs, &R::Headers),           field(u"RedirectLocation"_qs, &R::RedirectLocation),
        field(u"StatusCode"_qs, &R::StatusCode)};
    return list;
}

HTTPResponseHeader::HTTPResponseHeader()
{
    record_.Cacheability = qoHTTPCacheNoCache;
    record_.ContentType = u"text/html"_qs;
    record_.StatusCode = 200;
    record_.ContentEncoding = pw::makeRef<HttpTextEncoding>();
    // Both encodings start as the same object. The setters replace the references one at a time,
    // so setting one leaves the other on the first object.
    record_.HeaderEncoding = record_.ContentEncoding;
}

// Searches the table in order and falls back to a fixed text, so the status line has a reason for
// any code. That matters for parsed replies, whose codes are not limited to the accepted ranges.
QString HTTPResponseHeader::reasonOf(int32_t code)
{
    // Over the static text, uncopied: every answer asks for its reason.
    for (const Reason& r : kReasons)
        if (r.code == code)
            return QString::fromRawData(reinterpret_cast<const QChar*>(r.text),
                                        qsizetype(std::char_traits<char16_t>::length(r.text)));
    return u"UnKnown"_qs;
}

void HTTPResponseHeader::LetContentBoundary(const QString& v)
{
    if (!locked()) record_.ContentBoundary = v;
}

// Gives an empty string for an index outside the table, which guards against a record filled by
// other means than LetCacheability().
QString HTTPResponseHeader::CacheControl() const
{
    const int32_t c = record_.Cacheability;
    return c >= 0 && c < int32_t(kCacheControls.size()) ? QString::fromUtf16(kCacheControls[size_t(c)]) : QString();
}

// Unknown text leaves the present cacheability in place; there is no error to notice.
void HTTPResponseHeader::LetCacheControl(const QString& v)
{
    if (locked()) return;
    if (const std::optional<int32_t> c = cacheabilityOf(v)) record_.Cacheability = *c;
}

void HTTPResponseHeader::LetCacheability(int32_t v)
{
    if (!locked() && v >= 0 && v <= 2) record_.Cacheability = v;
}

// Stores any number, unlike LetCacheability(). The range is checked on reading: with 7 stored,
// Charset() returns an empty string.
void HTTPResponseHeader::LetCharsetCategory(int32_t v)
{
    if (!locked()) record_.CharsetCategory = v;
}

QString HTTPResponseHeader::Charset() const
{
    const int32_t c = record_.CharsetCategory;
    return c >= 0 && c < int32_t(kCharsets.size()) ? QString::fromUtf16(kCharsets[size_t(c)]) : QString();
}

// Compares without regard to case, so "gbk" selects 1. A name not in the table changes nothing.
void HTTPResponseHeader::LetCharset(const QString& v)
{
    if (locked()) return;
    for (int32_t i = 0; i < int32_t(kCharsets.size()); ++i)
        if (v.compare(QStringView(kCharsets[size_t(i)]), Qt::CaseInsensitive) == 0) record_.CharsetCategory = i;
}

void HTTPResponseHeader::SetContentEncoding(const pw::Ref<pw::Object>& v)
{
    if (!locked()) record_.ContentEncoding = v;
}

void HTTPResponseHeader::LetContentType(const QString& v)
{
    if (!locked()) record_.ContentType = v;
}

void HTTPResponseHeader::LetContentLength(int32_t v)
{
    if (!locked()) record_.ContentLength = v;
}

void HTTPResponseHeader::SetHeaderEncoding(const pw::Ref<pw::Object>& v)
{
    if (!locked()) record_.HeaderEncoding = v;
}

// Created on first use. toBytes() tests the member for null instead of calling this, so writing a
// header does not create an empty collection.
pw::Ref<NameValueCollection> HTTPResponseHeader::Headers()
{
    if (!record_.Headers) record_.Headers = pw::makeRef<NameValueCollection>();
    return record_.Headers;
}

void HTTPResponseHeader::LetRedirectLocation(const QString& v)
{
    if (!locked()) record_.RedirectLocation = v;
}

// Goes through LetStatusCode(), so the lock and the accepted ranges apply here too: " 404 " sets
// 404, "404 Not Found" is not a number, and "999" is a number but out of range. Both of the latter
// leave the status alone.
void HTTPResponseHeader::LetStatus(const QString& v)
{
    // Numeric text only: an optional sign and digits, blanks around.
    bool ok = false;
    const int32_t code = http::trimBlanks(v).toInt(&ok);
    if (ok) LetStatusCode(code);
}

void HTTPResponseHeader::LetStatusCode(int32_t v)
{
    if (!locked() && acceptedCode(v)) record_.StatusCode = v;
}

void HTTPResponseHeader::AppendHeader(const QString& sName, const QString& sValue)
{
    if (!locked()) Headers()->Add(sName, sValue);
}

namespace {
// A header's bytes, written into one buffer: this runs for every answer,
// and a QByteArray's own appends cost several times the bytes.
class HeaderBytes {
public:
    // Room for a header of ordinary size, so that the many small appends seldom reallocate.
    HeaderBytes() { bytes_.reserve(512); }
    void add(std::string_view ascii) { bytes_.append(ascii); }
    void number(int32_t n)
    {
        // The longest value, -2147483648, takes 11 characters. to_chars writes no terminator, so
        // the end comes from the pointer it returns.
        char digits[12];
        bytes_.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
    }
    // Text in code page 936, on one line: CR and LF become blanks (no
    // encoded character holds those bytes).
    void text(QStringView value)
    {
        // Assumes plain ASCII and makes room for one byte per character. The pointer below stays
        // valid because the string is not resized while the loop continues.
        const size_t from = bytes_.size();
        bytes_.resize(from + size_t(value.size()));
        char* at = bytes_.data() + from;
        for (const QChar c : value) {
            const char16_t unit = c.unicode();
            if (unit >= 0x80) {
                // The first character from 0x80 up ends the fast path. The bytes this call has
                // written are cut off and the whole value is encoded anew: after "ab" and a
                // Chinese character, the "ab" is dropped here and comes back through
                // encodeAppend(). The return is needed, as the write pointer is no longer valid.
                bytes_.resize(from);
                QByteArray encoded;
                pw::cp936::encodeAppend(encoded, value);
                encoded.replace('\r', ' ').replace('\n', ' ');
                bytes_.append(encoded.constData(), size_t(encoded.size()));
                return;
            }
            *at++ = unit == u'\r' || unit == u'\n' ? ' ' : char(unit);
        }
    }
    // Only the value is cleaned of line breaks; the name is added as given, so it should be a
    // literal.
    void field(std::string_view name, QStringView value)
    {
        add(name);
        add(": ");
        text(value);
        add("\r\n");
    }
    QByteArray bytes() const { return QByteArray(bytes_.data(), qsizetype(bytes_.size())); }

private:
    std::string bytes_;
};
}  // namespace

// Writes the status line, the fields kept in their own members, the collected headers and an empty
// line, in that order. It changes nothing that is sent, so it can be called repeatedly.
QByteArray HTTPResponseHeader::toBytes()
{
    const HTTPResponseHeaderRecord& r = record_;
    HeaderBytes out;
    out.add("HTTP/1.0 ");
    out.number(r.StatusCode);
    out.add(" ");
    out.text(reasonOf(r.StatusCode));
    out.add("\r\n");
    if (!r.RedirectLocation.isEmpty()) out.field("Location", r.RedirectLocation);
    out.add("Content-Type: ");
    out.text(r.ContentType);
    // The boundary continues the Content-Type line, so it must come before that line's CR LF. The
    // dashes are added here; ContentBoundary holds the id without them.
    if (!r.ContentBoundary.isEmpty()) {
        out.add("; boundary=");
        out.text(http::kBoundaryDashes);
        out.text(r.ContentBoundary);
    }
    out.add("\r\n");
    // A length of 0 counts as not set, and then neither of the two lines is written.
    if (r.ContentLength > 0) {
        out.add("Accept-Ranges: bytes\r\nContent-Length: ");
        out.number(r.ContentLength);
        out.add("\r\n");
    }
    out.add("Server: QoIIS/1.0\r\n");
    if (r.Headers) {
        for (const auto& entry : r.Headers->entries()) {
            // Names pass through text() as well as values, so a line break in either becomes a
            // blank and cannot start a new header line.
            out.text(entry->Key().toString());
            out.add(": ");
            out.text(entry->Value().toString());
            out.add("\r\n");
        }
    }
    // The empty line ends the header. With the CR LF of the line before it, the result ends in
    // exactly the four bytes that fToBinary() cuts off.
    out.add("\r\n");
    return out.bytes();
}

QByteArray HTTPResponseHeader::fToBinary(bool bCompress)
{
    QByteArray bytes = toBytes();
    if (!bCompress) return bytes;
    // The closing "\r\n\r\n" stays outside the compressed block and is put back uncompressed, so
    // both forms end alike.
    bytes.chop(4);
    QByteArray block = http::compressHeaderBlock(bytes);
    // An empty result means there is no compressed form to send; the plain header goes out
    // instead.
    if (block.isEmpty()) return bytes.append("\r\n\r\n");
    return block + "\r\n\r\n";
}

bool HTTPResponseHeader::ParseBinary(pw::Variant& bHeaders, pw::Variant& sOutAllHeaders)
{
    HTTPResponseHeaderRecord& r = record_;
    // Set first, so that each early return below leaves the header marked as bad. It is cleared
    // only at the very end.
    r.IsBadOne = true;
    bool compressed = false;
    const std::optional<http::HeaderLines> block = http::headerLines(bHeaders, sOutAllHeaders, compressed);
    if (!block) return false;

    // The status line: version, code and a reason phrase, neither of the
    // two looked at; a line without the second blank is refused.
    const QStringView first = block->lines.front();
    // In "HTTP/1.0 200 OK" the blanks are at 8 and 12, so mid(9, 3) yields "200".
    const qsizetype blank = first.indexOf(u' ');
    if (blank < 0) return false;
    const qsizetype second = first.indexOf(u' ', blank + 1);
    if (second < 0) return false;
    const std::optional<int32_t> code = http::lenientLong(http::trimBlanks(first.mid(blank + 1, second - blank - 1)));
    if (!code) return false;
    // Stored without acceptedCode(), so a peer's 299 is kept as received. If a later field fails,
    // this value remains, so callers must go by the result or IsBadOne.
    r.StatusCode = *code;

    // A new collection drops the fields of an earlier parse. The separate members are overwritten
    // only when their field occurs, and otherwise keep their value.
    r.Headers = pw::makeRef<NameValueCollection>();
    const bool fieldsRead = http::forEachField(
        block->lines, [&r](const QString& name, const QString& value, const std::optional<QString>& boundary) {
            if (boundary) r.ContentBoundary = *boundary;
            // Added before the name is examined, so fields without a member of their own remain
            // available through Headers().
            r.Headers->Add(name, value);
            if (isNamed(name, u"Location")) {
                r.RedirectLocation = value;
            } else if (isNamed(name, u"Cache-Control")) {
                // A directive outside the table leaves Cacheability as it was, but its text is
                // still in Headers.
                if (const std::optional<int32_t> c = cacheabilityOf(value)) r.Cacheability = *c;
            } else if (isNamed(name, u"Content-Length")) {
                const std::optional<int32_t> length = http::lenientLong(value);
                if (!length) return false;  // past 32 bits: the header is bad
                r.ContentLength = *length;
            } else if (isNamed(name, u"Content-Type")) {
                r.ContentType = value;
            }
            return true;
        });
    if (!fieldsRead) return false;
    r.IsBadOne = false;
    // From now on HTTPResponse::received() is true for a reply with this header, which turns off
    // its output members.
    r.UseLocation = qoHTTPUseAtClient;
    return true;
}

const pw::MemberTable* HTTPResponseHeader::memberTable() const
{
    using pw::bind::member;
    using H = HTTPResponseHeader;
    // Built once for all instances. AddHeader and AppendHeader are both listed, and
    // StatusDescription has no setter, as it follows from the status code.
    static const pw::MemberTable& table =
        pw::permanentTable(withProtocol(pw::MemberTable()
                                            .get("UseLocation", member(&H::UseLocation))
                                            .get("IsBadOne", member(&H::IsBadOne))
                                            .get("ContentBoundary", member(&H::ContentBoundary))
                                            .let("ContentBoundary", member(&H::LetContentBoundary))
                                            .get("CacheControl", member(&H::CacheControl))
                                            .let("CacheControl", member(&H::LetCacheControl))
                                            .get("Cacheability", member(&H::Cacheability))
                                            .let("Cacheability", member(&H::LetCacheability))
                                            .get("CharsetCategory", member(&H::CharsetCategory))
                                            .let("CharsetCategory", member(&H::LetCharsetCategory))
                                            .get("Charset", member(&H::Charset))
                                            .let("Charset", member(&H::LetCharset))
                                            .get("ContentEncoding", member(&H::ContentEncoding))
                                            .let("ContentEncoding", member(&H::SetContentEncoding))
                                            .set("ContentEncoding", member(&H::SetContentEncoding))
                                            .get("ContentType", member(&H::ContentType))
                                            .let("ContentType", member(&H::LetContentType))
                                            .get("ContentLength", member(&H::ContentLength))
                                            .let("ContentLength", member(&H::LetContentLength))
                                            .get("HeaderEncoding", member(&H::HeaderEncoding))
                                            .let("HeaderEncoding", member(&H::SetHeaderEncoding))
                                            .set("HeaderEncoding", member(&H::SetHeaderEncoding))
                                            .get("Headers", member(&H::Headers))
                                            .get("RedirectLocation", member(&H::RedirectLocation))
                                            .let("RedirectLocation", member(&H::LetRedirectLocation))
                                            .get("Status", member(&H::Status))
                                            .let("Status", member(&H::LetStatus))
                                            .get("StatusCode", member(&H::StatusCode))
                                            .let("StatusCode", member(&H::LetStatusCode))
                                            .get("StatusDescription", member(&H::StatusDescription))
                                            .method("AddHeader", member(&H::AddHeader))
                                            .method("AppendHeader", member(&H::AppendHeader))
                                            .method("ToBinary", member(&H::ToBinary))
                                            .method("ParseBinary", member(&H::ParseBinary))));
    return &table;
}

}  // namespace keelbase
