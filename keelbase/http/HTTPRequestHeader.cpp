#include "keelbase/http/HTTPRequestHeader.h"

#include "keelbase/core/ValueClassTable.h"
#include "keelbase/http/HttpText.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/Cp936.h"

namespace keelbase {

namespace {
const pw::ClassRegistration registration{"Keelbase", "HTTPRequestHeader",
                                         [] { return pw::Ref<pw::Object>(pw::makeRef<HTTPRequestHeader>()); }};

// The query string's pairs: each "&" piece split at the first operator of
// this list (in this order) that it holds anywhere; pieces without one are
// dropped. Nothing is decoded.
void fillQuery(NameValueCollection& query, QStringView text)
{
    static const QString kOperators[] = {u"="_qs, u">"_qs, u">="_qs, u"<"_qs, u"<="_qs, u"<>"_qs, u"LIKE"_qs, u"IN"_qs};
    if (text.isEmpty()) return;
    for (QStringView piece : text.split(u'&')) {
        for (const QString& op : kOperators) {
            const qsizetype at = piece.indexOf(op, 0, Qt::CaseInsensitive);
            if (at < 0) continue;
            query.Add(http::trimBlanks(piece.left(at)), http::trimBlanks(piece.mid(at + op.size())));
            break;
        }
    }
}

bool isNamed(const QString& name, QStringView wanted) { return name.compare(wanted, Qt::CaseInsensitive) == 0; }
}  // namespace

const std::vector<Field<HTTPRequestHeaderRecord>>& HTTPRequestHeader::fields()
{
    using R = HTTPRequestHeaderRecord;
    static const std::vector<Field<R>> list{field(u"IsBadOne"_qs, &R::IsBadOne),
                                            field(u"ContentLength"_qs, &R::ContentLength),
                                            field(u"ContentType"_qs, &R::ContentType),
                                            field(u"Headers"_qs, &R::Headers),
                                            field(u"HTTPMethodType"_qs, &R::HTTPMethodType),
                                            field(u"QueryString"_qs, &R::QueryString),
                                            field(u"Uri"_qs, &R::url),
                                            field(u"ContentBoundary"_qs, &R::ContentBoundary),
                                            field(u"UserHostAddress"_qs, &R::UserHostAddress)};
    return list;
}

QString HTTPRequestHeader::HTTPMethod() const
{
    switch (record_.HTTPMethodType) {
        case qoHTTPMethodGet: return u"GET"_qs;
        case qoHTTPMethodPost: return u"POST"_qs;
        case qoHTTPMethodHead: return u"HEAD"_qs;
        default: return {};
    }
}

bool HTTPRequestHeader::ParseBinary(pw::Variant& bHeaders, pw::Variant& sOutAllHeaders)
{
    HTTPRequestHeaderRecord& r = record_;
    r.IsBadOne = true;
    bool compressed = false;
    const std::optional<http::HeaderLines> block = http::headerLines(bHeaders, sOutAllHeaders, compressed);
    if (!block) return false;
    if (compressed) r.IsCompressed = true;

    // The request line: method, target, " HTTP/" and a version not looked at.
    const QStringView first = block->lines.front();
    const qsizetype blank = first.indexOf(u' ');
    if (blank < 0) return false;
    const QString method = http::trimBlanks(first.left(blank)).toUpper();
    int32_t methodType;
    if (method == u"GET")
        methodType = qoHTTPMethodGet;
    else if (method == u"POST")
        methodType = qoHTTPMethodPost;
    else if (method == u"HEAD")
        methodType = qoHTTPMethodHead;
    else
        return false;
    r.HTTPMethodType = methodType;
    const QStringView rest = first.mid(blank + 1);
    const qsizetype version = rest.indexOf(u" HTTP/");
    if (version < 0) return false;
    r.url = pw::makeRef<keelbase::Uri>();
    r.url->fInit(http::trimBlanks(rest.left(version)));
    if (r.url->IsBadOne()) return false;

    r.QueryString = pw::makeRef<NameValueCollection>();
    fillQuery(*r.QueryString, QStringView(r.url->Query()).mid(1));

    r.Headers = pw::makeRef<NameValueCollection>();
    const bool fieldsRead = http::forEachField(
        block->lines, [&r](const QString& name, const QString& value, const std::optional<QString>& boundary) {
            if (boundary) r.ContentBoundary = *boundary;
            r.Headers->Add(name, value);
            if (isNamed(name, u"Content-Length")) {
                const std::optional<int32_t> length = http::lenientLong(value);
                if (!length) return false;  // past 32 bits: the header is bad
                r.ContentLength = *length;
            } else if (isNamed(name, u"Content-Type")) {
                r.ContentType = value;
            } else if (isNamed(name, u"Host")) {
                r.UserHostAddress = value;
            }
            return true;
        });
    if (!fieldsRead) return false;
    r.IsBadOne = false;
    return true;
}

QString HTTPRequestHeader::toText()
{
    QString text = HTTPMethod() + u' ' + http::oneLine(RawUrl()) + u" HTTP/1.1\r\n"_qs;
    const bool writesType = !record_.ContentType.isEmpty();
    const bool writesLength = record_.ContentLength > 0;
    if (record_.Headers)
        for (const auto& entry : record_.Headers->entries()) {
            const QString name = entry->Key().toString();
            // Written once, below, from the fields.
            if ((writesType && isNamed(name, u"Content-Type")) || (writesLength && isNamed(name, u"Content-Length")))
                continue;
            text += http::oneLine(name) + u": "_qs + http::oneLine(entry->Value().toString()) + u"\r\n"_qs;
        }
    if (writesType) {
        text += u"Content-Type: "_qs + http::oneLine(record_.ContentType);
        if (writesLength)
            text +=
                u"; boundary="_qs + QString::fromUtf16(http::kBoundaryDashes) + http::oneLine(record_.ContentBoundary);
        text += u"\r\n"_qs;
    }
    if (writesLength) text += u"Content-Length: "_qs + QString::number(record_.ContentLength) + u"\r\n"_qs;
    return text;
}

pw::Variant HTTPRequestHeader::ToBinary() { return pw::Variant::fromBytes(pw::cp936::encode(toText())); }

const pw::MemberTable* HTTPRequestHeader::memberTable() const
{
    using pw::bind::member;
    using H = HTTPRequestHeader;
    static const pw::MemberTable& table =
        pw::permanentTable(withProtocol(pw::MemberTable()
                                            .get("IsBadOne", member(&H::IsBadOne))
                                            .get("IsCompressed", member(&H::IsCompressed))
                                            .get("ContentLength", member(&H::ContentLength))
                                            .get("ContentType", member(&H::ContentType))
                                            .get("FilePath", member(&H::FilePath))
                                            .get("Headers", member(&H::Headers))
                                            .get("HTTPMethod", member(&H::HTTPMethod))
                                            .get("HTTPMethodType", member(&H::HTTPMethodType))
                                            .let("HTTPMethodType", member(&H::LetHTTPMethodType))
                                            .get("IsLocal", member(&H::IsLocal))
                                            .get("Path", member(&H::Path))
                                            .get("PathInfo", member(&H::PathInfo))
                                            .get("QueryString", member(&H::QueryString))
                                            .get("RawUrl", member(&H::RawUrl))
                                            .get("url", member(&H::url))
                                            .get("UserHostAddress", member(&H::UserHostAddress))
                                            .get("UserHostName", member(&H::UserHostName))
                                            .get("ContentBoundary", member(&H::ContentBoundary))
                                            .method("ToBinary", member(&H::ToBinary))
                                            .method("ParseBinary", member(&H::ParseBinary))));
    return &table;
}

}  // namespace keelbase
