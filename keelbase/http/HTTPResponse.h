#pragma once
// The reply a server-side handler builds and sends on its connection, or a
// reply a client received (read-only). Output state: 0 while nothing was
// sent (header and buffering still changeable), 1 once the header went out,
// 2 once the response ended; output members do nothing in state 2 and on a
// received reply.

#include "keelbase/core/Api.h"
#include "keelbase/core/HTTPContext.h"
#include "keelbase/http/HTTPContentDetails.h"
#include "keelbase/http/HTTPResponseHeader.h"
#include "keelbase/http/IHTTPConnection.h"
#include "keelbase/http/IHTTPReqRes.h"
#include "keelbase/storage/QoMemoryStream.h"

namespace keelbase {

struct KEELBASE_API HTTPResponseRecord {
    bool IsBadOne = false;
    bool IsCompleted = false;
    pw::Ref<IHTTPConnection> Connection;
    bool Buffer = false;
    pw::Ref<HTTPResponseHeader> Header;
    pw::Ref<HTTPContent> Content;
    pw::Ref<QoMemoryStream> OutputStream;
    pw::Ref<pw::Object> Server;
};

class KEELBASE_API HTTPResponse : public ValueClass<HTTPResponse, HTTPResponseRecord>, public virtual IHTTPReqRes {
public:
    static constexpr const char16_t* kClassName = u"HTTPResponse";
    static const std::vector<Field<HTTPResponseRecord>>& fields();

    HTTPResponse();

    bool IsContentCompressed() override;
    int32_t ContentLengthOrig() override;
    bool IsBadOne() override { return record_.IsBadOne; }
    void LetIsBadOne(bool value) override { record_.IsBadOne = value; }
    pw::Ref<pw::Object> Server() { return received() ? nullptr : record_.Server; }
    pw::Ref<HTTPContext> Context();
    pw::Ref<HTTPContent> Content();
    int32_t UseLocation() { return header().UseLocation(); }
    bool Buffer() const { return record_.Buffer; }
    void LetBuffer(bool value);
    QString ContentBoundary() { return header().ContentBoundary(); }
    void LetContentBoundary(const QString& value);
    QString CacheControl() { return header().CacheControl(); }
    void LetCacheControl(const QString& v) { header().LetCacheControl(v); }
    int32_t Cacheability() { return header().Cacheability(); }
    void LetCacheability(int32_t v) { header().LetCacheability(v); }
    int32_t CharsetCategory() { return header().CharsetCategory(); }
    void LetCharsetCategory(int32_t v) { header().LetCharsetCategory(v); }
    QString Charset() { return header().Charset(); }
    void LetCharset(const QString& v) { header().LetCharset(v); }
    pw::Ref<pw::Object> ContentEncoding() { return header().ContentEncoding(); }
    void SetContentEncoding(const pw::Ref<pw::Object>& v) { header().SetContentEncoding(v); }
    QString ContentType() { return header().ContentType(); }
    void LetContentType(const QString& v) { header().LetContentType(v); }
    int32_t ContentLength() override { return header().ContentLength(); }
    void LetContentLength(int32_t v) { header().LetContentLength(v); }
    pw::Ref<pw::Object> HeaderEncoding() { return header().HeaderEncoding(); }
    void SetHeaderEncoding(const pw::Ref<pw::Object>& v) { header().SetHeaderEncoding(v); }
    pw::Ref<NameValueCollection> Headers() { return header().Headers(); }
    pw::Ref<IHTTPReqResHeader> Header() override { return headerRef(); }
    pw::Ref<HTTPResponseHeader> headerRef();
    QString RedirectLocation() { return header().RedirectLocation(); }
    void LetRedirectLocation(const QString& v) { header().LetRedirectLocation(v); }
    QString Status() { return header().Status(); }
    void LetStatus(const QString& v) { header().LetStatus(v); }
    int32_t StatusCode() { return header().StatusCode(); }
    void LetStatusCode(int32_t v) { header().LetStatusCode(v); }
    QString StatusDescription() { return header().StatusDescription(); }
    void AddHeader(const QString& sName, const QString& sValue) { header().AppendHeader(sName, sValue); }
    void AppendHeader(const QString& sName, const QString& sValue) { header().AppendHeader(sName, sValue); }
    bool IsClientConnected();
    bool IsRequestBeingRedirected() { return !header().RedirectLocation().isEmpty(); }
    pw::Ref<QoMemoryStream> OutputStream();
    bool SuppressContent() const { return false; }
    void LetSuppressContent(bool) {}
    void Redirect(const QString& Location);
    // Status 200 and "NewUrl: Location", which the remote-call client follows.
    void RedirectEx(const QString& Location);
    void BinaryWrite(const pw::Variant& Buffer);
    void Clear();
    void ClearContent() { Clear(); }
    void ClearHeaders();
    void CloseIt();
    void EndIt(const pw::Variant& bFlushContentOnly = pw::Variant::missing());
    // Sends what is pending and empties the buffer, so nothing goes out twice.
    void Flush(const pw::Variant& bFlushContentOnly = pw::Variant::missing());
    // Sends a file (or Length bytes from Offset) at once, through the
    // connection's file-range send; false before the header was sent, for
    // a missing file or a range past its end.
    bool TransmitFile(const QString& sFilename, const pw::Variant& Offset = pw::Variant::missing(),
                      const pw::Variant& Length = pw::Variant::missing());
    // Multipart bytes, with an id no part's data collides with while the
    // header can still change (else the header's id).
    void WriteContent(const pw::Ref<HTTPContent>& Content);
    void WriteIt(const pw::Variant& v);
    void WriteChar(uint8_t ch);
    void WriteBytes(const pw::Variant& bData);
    void WriteObject(const pw::Ref<pw::Object>& Obj);
    // Any object with stream persistence, saved by its own persistence.
    void WriteRecordset(const pw::Ref<pw::Object>& oRs);
    void WriteString(const QString& s);
    void WriteFile(const QString& sFilename, const pw::Variant& Offset = pw::Variant::missing(),
                   const pw::Variant& Size = pw::Variant::missing(),
                   const pw::Variant& bReadIntoMemory = pw::Variant::missing());

    bool ParseContent(pw::Variant& bContent) override { return fParseContent(bContent); }

    // Library-internal.
    void fInit(const pw::Ref<pw::Object>& oSck);
    void SetfServer(const pw::Ref<pw::Object>& server) { record_.Server = server; }
    int32_t fOutputState();
    void fFinish(bool bFlushContentOnly, bool bCompressHeader);
    // Flush and TransmitFile in one: what is pending goes out in front of
    // length bytes from offset of the open file, whose descriptor it takes
    // (see IHTTPConnection::SendFileRange).
    bool fTransmitOpenFile(int fd, int64_t offset, int64_t length);
    bool fParseContent(const pw::Variant& bContent);
    bool IsCompleted() const { return record_.IsCompleted; }

    const pw::MemberTable* memberTable() const override;

private:
    // Without a counted reference of its own: asked many times per answer.
    HTTPResponseHeader& header()
    {
        if (!record_.Header) record_.Header = pw::makeRef<HTTPResponseHeader>();
        return *record_.Header;
    }
    bool received() { return header().UseLocation() == qoHTTPUseAtClient; }
    // Neither received nor ended.
    bool open() { return !received() && fOutputState() != 2; }
    void write(const QByteArray& bytes);
    // What is pending (the header unless sent or flushContentOnly, then the
    // buffered content, with a closing line at the end); the header then counts as sent.
    QByteArray takePending(bool flushContentOnly, bool end, bool compressHeader);
    void writeOut(bool flushContentOnly, bool end, bool compressHeader);
    QString headerField(const QString& name);
};

}  // namespace keelbase
