#include "HttpFuzzInput.h"

#include "keelbase/http/HTTPRequest.h"
#include "keelbase/http/HTTPRequestHeader.h"
#include "keelbase/http/HTTPResponseHeader.h"
#include "keelbase/http/HttpText.h"
#include "keelbase/http/Uri.h"

namespace httpfuzz {

namespace {
enum Reader : uint8_t {
    kRequest,
    kResponse,
    kRequestPacked,
    kResponsePacked,
    kUri,
    kMultipart,       // the fixed id
    kMultipartOwnId,  // an id: the text up to the first CR LF
    kMessage,         // a whole request message
    kReaders
};

void readUri(keelbase::Uri& u)
{
    (void)u.Path(), (void)u.PathInfo(), (void)u.AbsoluteUri(), (void)u.Authority(), (void)u.FileName();
    (void)u.ExtendName(), (void)u.PathAndQuery(), (void)u.Scheme(), (void)u.Segments(), (void)u.IsDefaultPort();
}

void readParts(keelbase::HTTPContentDetails& parts)
{
    for (int32_t i = 0; i < parts.Count(); ++i) {
        pw::Variant at(i);
        pw::Ref<keelbase::HTTPContentDetail> part = parts.Item(at);
        try {
            (void)part->Value();
            (void)part->ToBinary();
        } catch (const pw::Error&) {
            // Damaged values and parts without data answer with an error.
        }
    }
}

void readNames(keelbase::NameValueCollection* c)
{
    if (!c) return;
    for (int32_t i = 0; i < c->Count(); ++i) (void)c->GetValues(pw::Variant(i));
}
}  // namespace

void run(const uint8_t* data, size_t size)
{
    if (size == 0) return;
    const uint8_t reader = data[0] % kReaders;
    QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (reader == kUri) {
        auto u = pw::makeRef<keelbase::Uri>();
        u->fInit(QString::fromUtf8(rest));
        readUri(*u);
        return;
    }
    if (reader == kMultipart || reader == kMultipartOwnId) {
        QString id = QString::fromUtf16(keelbase::kFixedBoundaryId);
        if (reader == kMultipartOwnId) {
            const qsizetype end = rest.indexOf("\r\n");
            id = QString::fromLatin1(rest.left(end < 0 ? 0 : end));
            rest = rest.mid(end < 0 ? 0 : end + 2);
        }
        auto parts = pw::makeRef<keelbase::HTTPContentDetails>();
        parts->fParse(rest, id);
        readParts(*parts);
        return;
    }
    if (reader == kMessage) {
        auto request = pw::makeRef<keelbase::HTTPRequest>();
        request->fInitFrBinary(rest);
        readNames(request->Form().get());
        (void)request->TotalBytes();
        try {
            (void)request->ToBinary();
        } catch (const pw::Error&) {
        }
        return;
    }
    if (reader == kRequestPacked || reader == kResponsePacked) rest = keelbase::http::compressHeaderBlock(rest);
    pw::Variant block = pw::Variant::fromBytes(rest), all;
    if (reader == kRequest || reader == kRequestPacked) {
        auto h = pw::makeRef<keelbase::HTTPRequestHeader>();
        if (h->ParseBinary(block, all)) {
            readNames(h->Headers().get());
            readNames(h->QueryString().get());
            readUri(*h->url());
            (void)h->ToBinary();
        }
    } else {
        auto h = pw::makeRef<keelbase::HTTPResponseHeader>();
        h->ParseBinary(block, all);
        readNames(h->Headers().get());
        (void)h->fToBinary(false);
        (void)h->fToBinary(true);
    }
}

std::vector<QByteArray> seeds()
{
    auto behind = [](Reader r, const QByteArray& bytes) { return char(r) + bytes; };
    const QByteArray request =
        "POST /a/b.htm/more?x=1&y>=2&n in (1) HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Content-Type: multipart/form-data; boundary=----F501890B\r\nContent-Length: 12\r\n"
        "X-A: 1\r\nx-a: 2\r\n";
    auto response = pw::makeRef<keelbase::HTTPResponseHeader>();
    response->LetContentLength(5);
    response->LetContentBoundary("F501890B");
    response->LetRedirectLocation("/next");
    response->AppendHeader("Set-Cookie", "a=1");
    QByteArray plain = response->ToBinary().toBytes();
    plain.chop(4);
    QByteArray packed = response->fToBinary(true);
    packed.chop(4);
    auto content = pw::makeRef<keelbase::HTTPContent>();
    content->WriteValue(pw::Variant("abc"));
    content->WriteValue(pw::Variant(int32_t(5)));
    content->WriteValue(pw::Variant(""));
    const QByteArray fixedBody = content->Details()->ToBinary().toBytes();
    const QByteArray ownBody = content->Details()->toBytes(u"ID42"_qs);
    const QByteArray message =
        "POST /f HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=---ID42\r\n\r\n" + ownBody;
    return {behind(kMultipart, fixedBody),
            behind(kMultipartOwnId, "ID42\r\n" + ownBody),
            behind(kMessage, message),
            behind(kRequest, request),
            behind(kRequestPacked, request),
            behind(kRequest, keelbase::http::compressHeaderBlock(request)),
            behind(kResponse, plain),
            behind(kResponse, packed),
            behind(kResponsePacked, plain),
            behind(kUri, "HTTP://Host:8080/a/b.htm?x=1&y=2"),
            behind(kUri, "/cgi/run.exe/more/info")};
}

}  // namespace httpfuzz
