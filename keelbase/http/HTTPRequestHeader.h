#pragma once
// The request line and header fields of one HTTP request: parsed from a
// received header block (ParseBinary) or written back (ToBinary).

#include "keelbase/core/Api.h"
#include "keelbase/core/ValueClass.h"
#include "keelbase/http/HttpEnums.h"
#include "keelbase/http/IHTTPReqResHeader.h"
#include "keelbase/http/NameValueCollection.h"
#include "keelbase/http/Uri.h"

namespace keelbase {

struct KEELBASE_API HTTPRequestHeaderRecord {
    bool IsBadOne = false;
    bool IsCompressed = false;
    int32_t ContentLength = 0;
    QString ContentType;
    pw::Ref<NameValueCollection> Headers;
    int32_t HTTPMethodType = qoHTTPMethodGet;
    pw::Ref<NameValueCollection> QueryString;
    pw::Ref<keelbase::Uri> url;
    QString ContentBoundary;
    QString UserHostAddress;
};

class KEELBASE_API HTTPRequestHeader : public ValueClass<HTTPRequestHeader, HTTPRequestHeaderRecord>,
                                       public virtual IHTTPReqResHeader {
public:
    static constexpr const char16_t* kClassName = u"HTTPRequestHeader";
    static const std::vector<Field<HTTPRequestHeaderRecord>>& fields();

    bool IsBadOne() override { return record_.IsBadOne; }
    bool IsCompressed() const { return record_.IsCompressed; }
    int32_t ContentLength() override { return record_.ContentLength; }
    QString ContentType() const { return record_.ContentType; }
    QString FilePath() const { return Path(); }
    // The collections and the Uri are the header's own, not copies; Nothing
    // before the first parse.
    pw::Ref<NameValueCollection> Headers() const { return record_.Headers; }
    // "GET", "POST", "HEAD", or empty text for another value.
    QString HTTPMethod() const;
    int32_t HTTPMethodType() const { return record_.HTTPMethodType; }
    void LetHTTPMethodType(int32_t value) { record_.HTTPMethodType = value; }
    // Whether the client wrote "Host: 127.0.0.1"; the request's own IsLocal
    // asks the connection instead, since any client can write this.
    bool IsLocal() const { return record_.UserHostAddress == u"127.0.0.1"; }
    QString Path() const { return record_.url ? record_.url->Path() : QString(); }
    QString PathInfo() const { return record_.url ? record_.url->PathInfo() : QString(); }
    pw::Ref<NameValueCollection> QueryString() const { return record_.QueryString; }
    QString RawUrl() const { return record_.url ? record_.url->AbsolutePath() + record_.url->Query() : QString(); }
    pw::Ref<keelbase::Uri> url() const { return record_.url; }
    QString UserHostAddress() const { return record_.UserHostAddress; }
    QString UserHostName() const { return {}; }
    QString ContentBoundary() const { return record_.ContentBoundary; }
    // The request line and fields as code-page-936 bytes, each line ended by
    // CR LF, never compressed; the empty line is the request's to write.
    pw::Variant ToBinary();
    // The header text of ToBinary.
    QString toText();

    bool ParseBinary(pw::Variant& bHeaders, pw::Variant& sOutAllHeaders) override;

    const pw::MemberTable* memberTable() const override;
};

}  // namespace keelbase
