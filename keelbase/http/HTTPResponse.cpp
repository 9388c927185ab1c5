/*
 * Builds a reply and sends it: written data collects in a memory stream or goes straight to the
 * connection, and the header travels in front of the first flushed output. WriteString,
 * WriteObject and their like turn their argument into bytes for write(), while Flush and EndIt
 * pass through writeOut() to takePending(), which joins header and buffered bytes and marks the
 * header as sent. That mark and IsCompleted together give the output state which the guards test,
 * so status, boundary and buffering must be settled before the first flush. For a received reply,
 * fParseContent() splits the body with the boundary held by the header.
 */
#include "keelbase/http/HTTPResponse.h"

#include "keelbase/core/ThreadState.h"
#include "keelbase/core/ValueClassTable.h"
#include "keelbase/core/VarTypeStatic.h"
#include "keelbase/http/HttpText.h"
#include "keelbase/serial/StreamSerializerStatic.h"
#include "keelbase/storage/modByteOptFuncs.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/Cp936.h"

#include <QFile>

#include <cmath>

#include <unistd.h>

namespace keelbase {

namespace {
// Constructed during static initialization, so the factory is handed over without a call from
// elsewhere in this code.
const pw::ClassRegistration registration{"Keelbase", "HTTPResponse",
                                         [] { return pw::Ref<pw::Object>(pw::makeRef<HTTPResponse>()); }};

bool flagOf(const pw::Variant& v) { return !v.isMissing() && v.toBool(); }
int32_t longOr(const pw::Variant& v, int32_t fallback) { return v.isMissing() ? fallback : v.toLong(); }

// A file offset: any whole number up to 2^53 (a Double holds those exactly), so files past 2 GiB are reached.
int64_t offsetOr(const pw::Variant& v, int64_t fallback)
{
    // -1 doubles as "no offset": callers pass it as the fallback, and a negative, fractional or
    // NaN value ends there too. 4096.0 gives 4096, 1.5 gives -1.
    if (v.isMissing()) return fallback;
    const double d = v.toDouble();
    return d >= 0 && d <= 9007199254740992.0 && d == std::floor(d) ? int64_t(d) : -1;
}

// The chosen bytes of a file (Length from Offset, or the whole file);
// nullopt when it cannot be read or the range runs past its end.
std::optional<QByteArray> fileRange(const QString& path, int64_t offset, int32_t length)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    const qint64 size = file.size();
    // A range needs both values: with a missing Length (-1) or a Length of 0 the whole file is
    // read, whatever the offset.
    const bool ranged = offset >= 0 && length > 0;
    if (!ranged) return file.readAll();
    // For a file of 100 bytes, offset 80 with length 20 just fits, while offset 90 with length 20
    // reaches 110 and is refused. The sum is 64-bit and offsetOr() caps the offset at 2^53, so it
    // cannot overflow.
    if (offset + length > size || !file.seek(offset)) return std::nullopt;
    QByteArray bytes = file.read(length);
    // A file that shrinks after size() was taken can give a short read; a partial range counts as
    // failure.
    if (bytes.size() != length) return std::nullopt;
    return bytes;
}
}  // namespace

// The list is built once, on the first call. Buffer goes by the name BufferOutput here, and
// Connection and Server are left out.
const std::vector<Field<HTTPResponseRecord>>& HTTPResponse::fields()
{
    using R = HTTPResponseRecord;
    static const std::vector<Field<R>> list{
        field(u"IsBadOne"_qs, &R::IsBadOne),   field(u"IsCompleted"_qs, &R::IsCompleted),
        field(u"BufferOutput"_qs, &R::Buffer), field(u"Header"_qs, &R::Header),
        field(u"Content"_qs, &R::Content),     field(u"OutputStream"_qs, &R::OutputStream)};
    return list;
}

// Buffering starts on, although the bare record defaults to off, so output written before the
// header is sent is kept and not discarded by write().
HTTPResponse::HTTPResponse()
{
    record_.Buffer = true;
    record_.Header = pw::makeRef<HTTPResponseHeader>();
    record_.Content = pw::makeRef<HTTPContent>();
}

// Same lazy creation as header(), but returns a counted reference for callers that keep the
// object. A record whose Header is null is repaired here, so the result is not null.
pw::Ref<HTTPResponseHeader> HTTPResponse::headerRef()
{
    if (!record_.Header) record_.Header = pw::makeRef<HTTPResponseHeader>();
    return record_.Header;
}

pw::Ref<HTTPContent> HTTPResponse::Content()
{
    if (!record_.Content) record_.Content = pw::makeRef<HTTPContent>();
    return record_.Content;
}

QString HTTPResponse::headerField(const QString& name) { return header().Headers()->Item(pw::Variant(name)); }

bool HTTPResponse::IsContentCompressed() { return headerField(u"IsContentCompressed"_qs) == u"1"; }

// Text that does not read as a 32-bit number counts as 0, so 0 does not tell a missing field from
// a real zero.
int32_t HTTPResponse::ContentLengthOrig()
{
    return http::lenientLong(headerField(u"ContentLengthOrig"_qs)).value_or(0);
}

pw::Ref<HTTPContext> HTTPResponse::Context() { return received() ? nullptr : staticInstance<HTTPContext>(); }

// IsCompleted alone does not give 2: the header must have been sent as well. fFinish() brings
// about both, since takePending() sets the sent mark before IsCompleted is set.
int32_t HTTPResponse::fOutputState()
{
    if (!header().fHeadersSent()) return 0;
    return record_.IsCompleted ? 2 : 1;
}

// Fixed once the header is out: turning buffering off later would let direct writes overtake bytes
// still waiting in OutputStream.
void HTTPResponse::LetBuffer(bool value)
{
    if (!received() && fOutputState() == 0) record_.Buffer = value;
}

void HTTPResponse::LetContentBoundary(const QString& value)
{
    if (!received() && fOutputState() == 0) header().LetContentBoundary(value);
}

// The null test comes before State(), so a reply without a connection counts as not connected.
bool HTTPResponse::IsClientConnected() { return !received() && record_.Connection && record_.Connection->State() == 7; }

// Creates the stream on demand, also after takePending() or Clear() dropped the previous one. Do
// not hold the returned reference across a flush: what is written to the old stream afterwards is
// no longer part of the reply.
pw::Ref<QoMemoryStream> HTTPResponse::OutputStream()
{
    if (received()) return nullptr;
    if (!record_.OutputStream) {
        record_.OutputStream = pw::makeRef<QoMemoryStream>();
        record_.OutputStream->MarkOpen();
    }
    return record_.OutputStream;
}

// The common end of the write members: a received or ended reply and empty input are ignored
// without an error. With Buffer off, bytes go out only after a Flush has sent the header, because
// body bytes must not precede it.
void HTTPResponse::write(const QByteArray& bytes)
{
    if (!open() || bytes.isEmpty()) return;
    if (record_.Buffer) {
        OutputStream()->WriteBlock(pw::Variant::fromBytes(bytes));
    } else if (header().fHeadersSent() && record_.Connection) {
        record_.Connection->SendData(pw::Variant::fromBytes(bytes));
    }
    // Unbuffered before the header went out: discarded.
}

QByteArray HTTPResponse::takePending(bool flushContentOnly, bool end, bool compressHeader)
{
    QByteArray message;
    // With flushContentOnly the header is skipped, yet it is marked as sent below, so later calls
    // do not produce it either.
    if (!header().fHeadersSent() && !flushContentOnly) message = header().fToBinary(compressHeader);
    if (record_.OutputStream && record_.OutputStream->Length() > 0) {
        const QByteArray content = record_.OutputStream->ToArray().toBytes();
        // Sent once: the buffer starts again empty.
        record_.OutputStream = nullptr;
        // Content alone needs no joining, so the array is passed on as it is.
        if (message.isEmpty() && !end) {
            message = content;
        } else {
            // One buffer of the message's size: a large body is copied once.
            message.reserve(message.size() + content.size() + 2);
            message.append(content);
            // The closing line is added only behind buffered content. With "abc" pending and the
            // header unsent, end gives header + "abc\r\n"; with nothing pending it gives the
            // header alone.
            if (end) message.append("\r\n");
        }
    }
    // Must follow fToBinary() above, as the test for an unsent header reads this same mark. From
    // here on the output state is at least 1.
    header().LetfHeadersSent(true);
    return message;
}

void HTTPResponse::writeOut(bool flushContentOnly, bool end, bool compressHeader)
{
    if (!open()) return;
    // Taken before the connection is tested: without a connection the pending bytes are dropped
    // and the header still counts as sent.
    const QByteArray message = takePending(flushContentOnly, end, compressHeader);
    if (!message.isEmpty() && record_.Connection) record_.Connection->SendData(pw::Variant::fromBytes(message));
}

void HTTPResponse::Flush(const pw::Variant& bFlushContentOnly) { writeOut(flagOf(bFlushContentOnly), false, false); }

void HTTPResponse::EndIt(const pw::Variant& bFlushContentOnly) { fFinish(flagOf(bFlushContentOnly), false); }

void HTTPResponse::fFinish(bool bFlushContentOnly, bool bCompressHeader)
{
    if (!open()) return;
    // Must run before IsCompleted is set. Once the header is out, that flag makes the state 2, and
    // writeOut() would then return without sending the rest.
    writeOut(bFlushContentOnly, true, bCompressHeader);
    record_.IsCompleted = true;
}

// Works only in state 0. Status and location are set before EndIt(), which sends the header and
// ends the reply, so nothing can be written after it. Content already buffered goes out with it.
void HTTPResponse::Redirect(const QString& Location)
{
    if (received() || fOutputState() != 0) return;
    header().LetStatusCode(302);
    header().LetRedirectLocation(Location);
    EndIt();
}

void HTTPResponse::RedirectEx(const QString& Location)
{
    if (received() || fOutputState() != 0) return;
    header().LetStatusCode(200);
    header().AppendHeader(u"NewUrl"_qs, Location);
    EndIt();
}

void HTTPResponse::BinaryWrite(const pw::Variant& Buffer) { write(http::bytesOf(Buffer)); }

// Drops only content not yet flushed; the header and bytes already sent are unaffected.
void HTTPResponse::Clear()
{
    if (open()) record_.OutputStream = nullptr;
}

// Brings the header back to its starting values while it is still unsent, and turns buffering on
// again as the constructor does.
void HTTPResponse::ClearHeaders()
{
    if (received() || fOutputState() != 0) return;
    HTTPResponseHeader& h = header();
    h.Headers()->Clear();
    record_.Buffer = true;
    h.LetCacheability(qoHTTPCacheNoCache);
    h.LetCharsetCategory(qoHTTPCharsetUTF8);
    // One encoding object serves both content and header, as in the header's own constructor.
    auto encoding = pw::makeRef<HttpTextEncoding>();
    h.SetContentEncoding(encoding);
    h.SetHeaderEncoding(encoding);
    h.LetContentType(u"text/html"_qs);
    h.LetStatusCode(200);
    h.LetRedirectLocation({});
}

void HTTPResponse::CloseIt()
{
    if (!received() && record_.Connection && record_.Connection->State() != 0) record_.Connection->Close();
}

// Needs the header out already, so call Flush first. Buffered content is not sent by this call and
// stays pending; fTransmitOpenFile() is the variant that puts it in front. Missing Offset and
// Length are passed on as -1.
bool HTTPResponse::TransmitFile(const QString& sFilename, const pw::Variant& Offset, const pw::Variant& Length)
{
    if (!open() || !header().fHeadersSent() || sFilename.isEmpty() || !record_.Connection) return false;
    return record_.Connection->SendFileRange(sFilename, offsetOr(Offset, -1), longOr(Length, -1));
}

bool HTTPResponse::fTransmitOpenFile(int fd, int64_t offset, int64_t length)
{
    if (!open() || !record_.Connection) {
        ::close(fd);
        return false;
    }
    // The pending bytes are taken before the send is tried. If it reports false, the buffer is
    // already empty and the header marked as sent, so a second call would not repeat them.
    return record_.Connection->SendFileRange(takePending(false, false, false), fd, offset, length);
}

void HTTPResponse::WriteContent(const pw::Ref<HTTPContent>& content)
{
    if (!content || content->Details()->Count() == 0) return;
    HTTPContentDetails& parts = *content->Details();
    QString id = header().ContentBoundary();
    if (!received() && fOutputState() == 0) {
        // The id used between the parts and the one announced in Content-Type must be the same, so
        // the adjusted id is stored in the header before it goes out. After that the announced id
        // is kept.
        id = parts.fSafeBoundary(id);
        header().LetContentBoundary(id);
    }
    write(parts.toBytes(id));
}

// Chooses the writer by the value's type: a Byte becomes one raw byte, a String is encoded, an
// Object is serialized. Other types write nothing.
void HTTPResponse::WriteIt(const pw::Variant& v)
{
    pw::Variant value = v;
    switch (staticInstance<VarTypeStatic>()->VarType(value)) {
        case pw::vt::Byte: WriteChar(uint8_t(v.toLong())); break;
        case pw::vt::String: WriteString(v.toString()); break;
        case pw::vt::Object: WriteObject(v.toObject()); break;
        default: break;
    }
}

void HTTPResponse::WriteChar(uint8_t ch) { write(QByteArray(1, char(ch))); }

void HTTPResponse::WriteBytes(const pw::Variant& bData) { write(http::bytesOf(bData)); }

void HTTPResponse::WriteObject(const pw::Ref<pw::Object>& Obj)
{
    // write() would refuse as well, but testing here saves serializing an object whose bytes would
    // be thrown away.
    if (!open()) return;
    write(http::bytesOf(staticInstance<StreamSerializerStatic>()->Serialize(Obj)));
}

void HTTPResponse::WriteRecordset(const pw::Ref<pw::Object>& oRs)
{
    if (!open()) return;
    write(http::bytesOf(modByteOptFuncs::PersistToBytes(pw::Variant(oRs))));
}

// Text leaves in code page 936; the header's CharsetCategory is not consulted.
void HTTPResponse::WriteString(const QString& s) { write(pw::cp936::encode(s)); }

void HTTPResponse::WriteFile(const QString& sFilename, const pw::Variant& Offset, const pw::Variant& Size,
                             const pw::Variant& bReadIntoMemory)
{
    // By default the file goes straight to the connection, under TransmitFile's conditions, and
    // its result is not passed on.
    if (!flagOf(bReadIntoMemory)) {
        TransmitFile(sFilename, Offset, Size);
        return;
    }
    if (!open()) return;
    const std::optional<QByteArray> bytes = fileRange(sFilename, offsetOr(Offset, -1), longOr(Size, -1));
    // Goes to OutputStream directly and not through write(), so the bytes wait for the next Flush
    // or EndIt even when Buffer is off. An unreadable file or a range past its end adds nothing.
    if (bytes && !bytes->isEmpty()) OutputStream()->WriteBlock(pw::Variant::fromBytes(*bytes));
}

// Ties the reply to its connection and marks the header as server-side, which makes received()
// false and so opens the output members.
void HTTPResponse::fInit(const pw::Ref<pw::Object>& oSck)
{
    record_.Connection = connectionOf(oSck);
    header().LetfUseLocation(qoHTTPUseAtServer);
}

// The header has to be parsed first, since its ContentBoundary separates the parts. A fresh
// HTTPContent replaces the old one, so parts of an earlier parse do not linger.
bool HTTPResponse::fParseContent(const pw::Variant& bContent)
{
    record_.Content = pw::makeRef<HTTPContent>();
    record_.Content->Details()->fParse(http::bytesOf(bContent), header().ContentBoundary());
    return true;
}

const pw::MemberTable* HTTPResponse::memberTable() const
{
    using pw::bind::member;
    using R = HTTPResponse;
    // Built once and shared by all instances. Buffer and BufferOutput are two names for one
    // property, and ContentEncoding and HeaderEncoding bind let and set to the same setter. A new
    // class member is not reachable by name until it is listed here.
    static const pw::MemberTable& table =
        pw::permanentTable(withProtocol(pw::MemberTable()
                                            .get("IsContentCompressed", member(&R::IsContentCompressed))
                                            .get("ContentLengthOrig", member(&R::ContentLengthOrig))
                                            .get("IsBadOne", member(&R::IsBadOne))
                                            .get("Server", member(&R::Server))
                                            .get("Context", member(&R::Context))
                                            .get("Content", member(&R::Content))
                                            .get("UseLocation", member(&R::UseLocation))
                                            .get("Buffer", member(&R::Buffer))
                                            .let("Buffer", member(&R::LetBuffer))
                                            .get("BufferOutput", member(&R::Buffer))
                                            .let("BufferOutput", member(&R::LetBuffer))
                                            .get("ContentBoundary", member(&R::ContentBoundary))
                                            .let("ContentBoundary", member(&R::LetContentBoundary))
                                            .get("CacheControl", member(&R::CacheControl))
                                            .let("CacheControl", member(&R::LetCacheControl))
                                            .get("Cacheability", member(&R::Cacheability))
                                            .let("Cacheability", member(&R::LetCacheability))
                                            .get("CharsetCategory", member(&R::CharsetCategory))
                                            .let("CharsetCategory", member(&R::LetCharsetCategory))
                                            .get("Charset", member(&R::Charset))
                                            .let("Charset", member(&R::LetCharset))
                                            .get("ContentEncoding", member(&R::ContentEncoding))
                                            .let("ContentEncoding", member(&R::SetContentEncoding))
                                            .set("ContentEncoding", member(&R::SetContentEncoding))
                                            .get("ContentType", member(&R::ContentType))
                                            .let("ContentType", member(&R::LetContentType))
                                            .get("ContentLength", member(&R::ContentLength))
                                            .let("ContentLength", member(&R::LetContentLength))
                                            .get("HeaderEncoding", member(&R::HeaderEncoding))
                                            .let("HeaderEncoding", member(&R::SetHeaderEncoding))
                                            .set("HeaderEncoding", member(&R::SetHeaderEncoding))
                                            .get("Headers", member(&R::Headers))
                                            .get("Header", member(&R::headerRef))
                                            .get("RedirectLocation", member(&R::RedirectLocation))
                                            .let("RedirectLocation", member(&R::LetRedirectLocation))
                                            .get("Status", member(&R::Status))
                                            .let("Status", member(&R::LetStatus))
                                            .get("StatusCode", member(&R::StatusCode))
                                            .let("StatusCode", member(&R::LetStatusCode))
                                            .get("StatusDescription", member(&R::StatusDescription))
                                            .method("AddHeader", member(&R::AddHeader))
                                            .method("AppendHeader", member(&R::AppendHeader))
                                            .get("IsClientConnected", member(&R::IsClientConnected))
                                            .get("IsRequestBeingRedirected", member(&R::IsRequestBeingRedirected))
                                            .get("OutputStream", member(&R::OutputStream))
                                            .get("SuppressContent", member(&R::SuppressContent))
                                            .let("SuppressContent", member(&R::LetSuppressContent))
                                            .method("Redirect", member(&R::Redirect))
                                            .method("RedirectEx", member(&R::RedirectEx))
                                            .method("BinaryWrite", member(&R::BinaryWrite))
                                            .method("Clear", member(&R::Clear))
                                            .method("ClearContent", member(&R::ClearContent))
                                            .method("ClearHeaders", member(&R::ClearHeaders))
                                            .method("CloseIt", member(&R::CloseIt))
                                            .method("EndIt", member(&R::EndIt))
                                            .method("Flush", member(&R::Flush))
                                            .method("TransmitFile", member(&R::TransmitFile))
                                            .method("WriteContent", member(&R::WriteContent))
                                            .method("WriteIt", member(&R::WriteIt))
                                            .method("WriteChar", member(&R::WriteChar))
                                            .method("WriteBytes", member(&R::WriteBytes))
                                            .method("WriteObject", member(&R::WriteObject))
                                            .method("WriteRecordset", member(&R::WriteRecordset))
                                            .method("WriteString", member(&R::WriteString))
                                            .method("WriteFile", member(&R::WriteFile))));
    return &table;
}

}  // namespace keelbase
