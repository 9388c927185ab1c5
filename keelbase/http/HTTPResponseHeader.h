#pragma once
// The status and header fields of one HTTP response. On the server the
// response fills it and writes it once (then HeadersSent locks it); on a
// client the parser fills it from a received block (then UseLocation 1
// locks it). Locked setters do nothing, without error.

#include "keelbase/core/Api.h"
#include "keelbase/core/ValueClass.h"
#include "keelbase/http/HttpEnums.h"
#include "keelbase/http/IHTTPReqResHeader.h"
#include "keelbase/http/NameValueCollection.h"

namespace keelbase {

// The text encoding the response keeps for its header and content: the
// wire's code page. Nothing in the HTTP model reads more of it.
class KEELBASE_API HttpTextEncoding : public virtual pw::Object {
public:
    int32_t CodePage() const { return 936; }
    QString WebName() const { return u"gb2312"_qs; }
    const pw::MemberTable* memberTable() const override;
};

struct KEELBASE_API HTTPResponseHeaderRecord {
    int32_t UseLocation = qoHTTPUseAtServer;
    bool IsBadOne = false;
    bool HeadersSent = false;
    QString ContentBoundary;
    int32_t Cacheability = 0;
    int32_t CharsetCategory = 0;
    pw::Ref<pw::Object> ContentEncoding;
    QString ContentType;
    int32_t ContentLength = 0;
    pw::Ref<pw::Object> HeaderEncoding;
    pw::Ref<NameValueCollection> Headers;
    QString RedirectLocation;
    int32_t StatusCode = 0;
};

class KEELBASE_API HTTPResponseHeader : public ValueClass<HTTPResponseHeader, HTTPResponseHeaderRecord>,
                                        public virtual IHTTPReqResHeader {
public:
    static constexpr const char16_t* kClassName = u"HTTPResponseHeader";
    static const std::vector<Field<HTTPResponseHeaderRecord>>& fields();

    // 200, "text/html", no-cache, UTF-8, and one encoding object in both fields.
    HTTPResponseHeader();

    int32_t UseLocation() const { return record_.UseLocation; }
    bool IsBadOne() override { return record_.IsBadOne; }
    QString ContentBoundary() const { return record_.ContentBoundary; }
    void LetContentBoundary(const QString& v);
    QString CacheControl() const;
    void LetCacheControl(const QString& v);
    int32_t Cacheability() const { return record_.Cacheability; }
    void LetCacheability(int32_t v);
    int32_t CharsetCategory() const { return record_.CharsetCategory; }
    void LetCharsetCategory(int32_t v);
    QString Charset() const;
    void LetCharset(const QString& v);
    pw::Ref<pw::Object> ContentEncoding() const { return record_.ContentEncoding; }
    void SetContentEncoding(const pw::Ref<pw::Object>& v);
    QString ContentType() const { return record_.ContentType; }
    void LetContentType(const QString& v);
    int32_t ContentLength() override { return record_.ContentLength; }
    void LetContentLength(int32_t v);
    pw::Ref<pw::Object> HeaderEncoding() const { return record_.HeaderEncoding; }
    void SetHeaderEncoding(const pw::Ref<pw::Object>& v);
    // Made empty on first use (whatever the lock); entries added to it
    // directly are written too.
    pw::Ref<NameValueCollection> Headers();
    QString RedirectLocation() const { return record_.RedirectLocation; }
    void LetRedirectLocation(const QString& v);
    QString Status() const { return QString::number(record_.StatusCode); }
    void LetStatus(const QString& v);
    int32_t StatusCode() const { return record_.StatusCode; }
    // Only the codes of the reason table's ranges; others change nothing.
    void LetStatusCode(int32_t v);
    QString StatusDescription() const { return reasonOf(record_.StatusCode); }
    void AddHeader(const QString& sName, const QString& sValue) { AppendHeader(sName, sValue); }
    void AppendHeader(const QString& sName, const QString& sValue);
    // The header as code-page-936 bytes, ended by the empty line.
    pw::Variant ToBinary() { return pw::Variant::fromBytes(fToBinary(false)); }

    // Library-internal, for the response.
    int32_t fUseLocation() const { return record_.UseLocation; }
    void LetfUseLocation(int32_t v) { record_.UseLocation = v; }
    bool fHeadersSent() const { return record_.HeadersSent; }
    void LetfHeadersSent(bool v) { record_.HeadersSent = v; }
    // Plain: the text and the empty line. Compressed: the compressed block
    // of the text without its last CR LF, then CR LF CR LF.
    QByteArray fToBinary(bool bCompress);
    // The header's code-page-936 bytes, each line ended by CR LF, then the empty line.
    QByteArray toBytes();

    bool ParseBinary(pw::Variant& bHeaders, pw::Variant& sOutAllHeaders) override;

    // The reason text of a status code ("UnKnown" for codes outside the table).
    static QString reasonOf(int32_t code);

    const pw::MemberTable* memberTable() const override;

private:
    bool locked() const { return record_.UseLocation == qoHTTPUseAtClient || record_.HeadersSent; }
};

}  // namespace keelbase
