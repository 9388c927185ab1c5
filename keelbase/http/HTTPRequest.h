#pragma once
// One HTTP request as the server received it: the remote end, the parsed
// header, the multipart body with the form values and posted files taken
// from it, and the server it belongs to.

#include "keelbase/core/Api.h"
#include "keelbase/core/HTTPContext.h"
#include "keelbase/http/HTTPPostedFile.h"
#include "keelbase/http/HTTPRequestHeader.h"
#include "keelbase/http/IHTTPReqRes.h"

namespace keelbase {

struct KEELBASE_API HTTPRequestRecord {
    bool IsBadOne = false;
    QString RemoteHost;
    QString RemoteHostIP;
    int32_t RemotePort = 0;
    pw::Ref<HTTPRequestHeader> Header;
    pw::Ref<HTTPContent> Content;
    pw::Ref<NameValueCollection> Form;
    pw::Ref<HTTPFileCollection> Files;
    pw::Ref<pw::Object> Server;
};

class KEELBASE_API HTTPRequest : public ValueClass<HTTPRequest, HTTPRequestRecord>, public virtual IHTTPReqRes {
public:
    static constexpr const char16_t* kClassName = u"HTTPRequest";
    static const std::vector<Field<HTTPRequestRecord>>& fields();

    QString RemoteHost() const { return record_.RemoteHost; }
    QString RemoteHostIP() const { return record_.RemoteHostIP; }
    int32_t RemotePort() const { return record_.RemotePort; }
    bool IsBadOne() override { return record_.IsBadOne; }
    void LetIsBadOne(bool value) override { record_.IsBadOne = value; }
    pw::Ref<pw::Object> Server() const { return record_.Server; }
    // The thread's HTTP context.
    pw::Ref<HTTPContext> Context();

    // The flags of the system's own header fields.
    bool RequestContentOnly();
    bool IsWebService();
    bool RequireConnectionAlive();
    bool RequireContentCompress();
    bool IsHeaderCompressed() { return header().IsCompressed(); }
    bool IsContentCompressed() override;
    int32_t ContentLengthOrig() override;
    // Exactly one query pair and the path "/BatchDownload" (any case).
    bool IsBatchDownload();
    QString GetWebService();
    bool IsFileGet() { return !GetFileToGet().isEmpty(); }
    // The local file a plain GET asks for, never outside the server's home
    // folder (keelbase::paths::peerPathUnder); empty for none.
    QString GetFileToGet();
    // That file opened for reading (keelbase::paths::openPeerFileUnder), its
    // path in local; -1 for none.
    int fOpenFileToGet(QString& local);

    int32_t ContentLength() override { return header().ContentLength(); }
    QString ContentType() { return header().ContentType(); }
    QString FilePath() { return header().Path(); }
    pw::Ref<IHTTPReqResHeader> Header() override { return headerRef(); }
    pw::Ref<HTTPRequestHeader> headerRef();
    pw::Ref<HTTPContent> Content();
    pw::Ref<NameValueCollection> Form();
    pw::Ref<HTTPFileCollection> Files();
    pw::Ref<NameValueCollection> Headers() { return header().Headers(); }
    QString HTTPMethod() { return header().HTTPMethod(); }
    int32_t HTTPMethodType() { return header().HTTPMethodType(); }
    void LetHTTPMethodType(int32_t value) { header().LetHTTPMethodType(value); }
    // A new memory stream holding the body, positioned after its last byte.
    pw::Ref<QoStream> InputStream();
    // Whether the peer of the connection is a loopback address (what the
    // client wrote into "Host" decides nothing); false without a remote end.
    bool IsLocal();
    pw::Ref<NameValueCollection> params() { return {}; }
    QString Path() { return header().Path(); }
    QString PathInfo() { return header().PathInfo(); }
    pw::Ref<NameValueCollection> QueryString() { return header().QueryString(); }
    QString RawUrl() { return header().RawUrl(); }
    // The parts' lengths; a part without data counts 0.
    int32_t TotalBytes();
    pw::Ref<keelbase::Uri> url() { return header().url(); }
    QString UserHostAddress() { return header().UserHostAddress(); }
    QString UserHostName() { return {}; }
    void SaveAs(const pw::Variant&, const pw::Variant&) {}
    // The header, the empty line, then the body.
    pw::Variant ToBinary();

    bool ParseContent(pw::Variant& bContent) override;
    // Library-internal: the body is a view of all of file (a spooled body);
    // the parts' data streams read the file.
    bool fParseSpooledContent(QByteArrayView body, const std::shared_ptr<const SharedReadFile>& file);

    // Library-internal.
    bool fInitFrBinary(const QByteArray& bytes);
    void fSetRemote(const QString& host, const QString& ip, int32_t port);
    void SetfServer(const pw::Ref<pw::Object>& server) { record_.Server = server; }

    const pw::MemberTable* memberTable() const override;

private:
    // Without a counted reference of its own: asked many times per request.
    HTTPRequestHeader& header()
    {
        if (!record_.Header) record_.Header = pw::makeRef<HTTPRequestHeader>();
        return *record_.Header;
    }
    // The header field's value; empty when absent.
    QString field(const QString& name);
    // The URL path of a plain GET for a file, and the home folder (for "/"
    // the home page's path); empty for none.
    QString fileTarget(QString& home);
};

}  // namespace keelbase
