/*
 * Parses one text into the parts of a URL and answers questions from those parts. fInit works on a
 * fresh record: it chooses between a plain path and a full URL, splits off the query, then derives
 * path, path info and file name from the absolute path, so the steps must run in that order. The
 * record replaces the object's own only at the end, and the read methods build their answers from
 * it. Text that does not parse sets IsBadOne and leaves the other parts at their defaults, apart
 * from Path.
 */
#include "keelbase/http/Uri.h"

#include "keelbase/core/ValueClassTable.h"
#include "keelbase/http/HttpText.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

namespace keelbase {

namespace {
// The factory does not call fInit, so a Uri made through it holds the record's defaults: empty
// texts, port 0 and IsBadOne false.
const pw::ClassRegistration registration{"Keelbase", "Uri", [] { return pw::Ref<pw::Object>(pw::makeRef<Uri>()); }};

// Step A: a path and its query ("?" and what follows).
void splitPathQuery(QString text, UriRecord& r)
{
    if (!text.startsWith(u'/')) text.prepend(u'/');
    const qsizetype q = text.indexOf(u'?');
    r.AbsolutePath = q < 0 ? text : text.left(q);
    // The query keeps its "?" because PathAndQuery and AbsoluteUri simply join the two parts:
    // "a.htm?x=1" becomes "/a.htm" and "?x=1".
    r.Query = q < 0 ? QString() : text.mid(q);
}

// Step B: scheme "://" host [":" port] [path]. False when the text is no URL.
bool parseUrl(const QString& text, UriRecord& r)
{
    const qsizetype sep = text.indexOf(u"://");
    if (sep < 0) return false;
    r.Scheme = text.left(sep);
    const QString rest = text.mid(sep + 3);
    if (rest.isEmpty()) return false;
    // The host part is cut at the slash before a colon is looked for, so that a ":" in the path or
    // query is not taken for the start of a port.
    const qsizetype slash = rest.indexOf(u'/');
    QString hostPart = slash < 0 ? rest : rest.left(slash);
    const qsizetype colon = hostPart.indexOf(u':');
    if (colon < 0) {
        r.Port = 80;
    } else {
        // The view points into hostPart, so the port must be read before the truncate below.
        const std::optional<int32_t> port = http::lenientLong(QStringView(hostPart).mid(colon + 1));
        if (!port) return false;  // past 32 bits
        r.Port = *port;
        hostPart.truncate(colon);
    }
    r.Host = hostPart;
    if (r.Host.isEmpty() || r.Port == 0) return false;
    // Without a slash, AbsolutePath and Query stay empty; splitPathInfo still gives such a URL the
    // Path "/".
    if (slash >= 0) splitPathQuery(rest.mid(slash), r);
    return true;
}

// Step C: the path and the path info after the file ("/run.exe/more/info").
void splitPathInfo(UriRecord& r)
{
    const QString& abs = r.AbsolutePath;
    if (abs == u"/") {
        r.Path = abs;
        return;
    }
    const qsizetype dot = abs.lastIndexOf(u'.');
    if (dot < 0) {
        r.Path = abs.isEmpty() ? u"/"_qs : abs;
        return;
    }
    // In "/run.exe/more/info" the last dot is at 4 and the next slash at 8, so Path is "/run.exe"
    // and PathInfo is "more/info", without its leading slash.
    const qsizetype slash = abs.indexOf(u'/', dot);
    r.Path = slash < 0 ? abs : abs.left(slash);
    r.PathInfo = slash < 0 ? QString() : abs.mid(slash + 1);
}

// Step D: the file name and extension of the path's last segment.
void splitFileName(UriRecord& r)
{
    const qsizetype slash = r.Path.lastIndexOf(u'/');
    const qsizetype dot = r.Path.lastIndexOf(u'.');
    if (slash < 0 || dot < 0 || dot < slash) return;
    // For "/a/b.htm" the slash is at 2 and the dot at 4, so one character, "b", is the file name
    // and "htm" the extension. A path without a dot leaves both empty.
    r.FileName = r.Path.mid(slash + 1, dot - slash - 1);
    r.ExtendName = r.Path.mid(dot + 1);
}

QString trimSpaces(const QString& text) { return http::trimBlanks(text); }
}  // namespace

const std::vector<Field<UriRecord>>& Uri::fields()
{
    using R = UriRecord;
    // Path, PathInfo, FileName and ExtendName are not in this list; fInit derives them from
    // AbsolutePath.
    static const std::vector<Field<R>> list{field(u"IsAbsoluteUri"_qs, &R::IsAbsoluteUri),
                                            field(u"IsBadOne"_qs, &R::IsBadOne),
                                            field(u"OriginalString"_qs, &R::OriginalString),
                                            field(u"Scheme"_qs, &R::Scheme),
                                            field(u"Host"_qs, &R::Host),
                                            field(u"Port"_qs, &R::Port),
                                            field(u"AbsolutePath"_qs, &R::AbsolutePath),
                                            field(u"Query"_qs, &R::Query)};
    return list;
}

void Uri::fInit(const QString& text)
{
    UriRecord r;
    r.OriginalString = trimSpaces(text);
    // Empty or blank text is read as the root path, not as a bad one.
    if (r.OriginalString.isEmpty()) r.OriginalString = u"/"_qs;
    // A text that begins with "/" is a path even when its query holds ":";
    // full URLs never begin with "/".
    if (r.OriginalString.startsWith(u'/') || !r.OriginalString.contains(u':')) {
        r.IsAbsoluteUri = true;
        splitPathQuery(r.OriginalString, r);
    } else if (!parseUrl(r.OriginalString, r)) {
        // Clears whatever parseUrl stored before it gave up, OriginalString included.
        r = UriRecord{};
        r.IsBadOne = true;
    }
    // This runs for a bad text as well: its AbsolutePath is empty, so Path becomes "/".
    splitPathInfo(r);
    if (!r.IsBadOne && !r.Path.isEmpty()) splitFileName(r);
    record_ = std::move(r);
}

QString Uri::AbsoluteUri() const
{
    if (record_.IsBadOne) return {};
    return record_.Scheme + u"://"_qs + Authority() + record_.AbsolutePath + record_.Query;
}

QString Uri::Authority() const
{
    if (record_.IsBadOne) return {};
    return record_.Host + u':' + QString::number(record_.Port);
}

pw::Variant Uri::Segments() const
{
    std::vector<pw::Variant> parts;
    if (!record_.AbsolutePath.isEmpty()) {
        const QStringList pieces = record_.AbsolutePath.split(u'/');
        // Each piece but the last was followed by a "/" in the path and gets it back. A path
        // ending in "/" therefore ends with an empty element: "/a/" gives "/", "a/" and "".
        for (qsizetype i = 0; i < pieces.size(); ++i)
            parts.emplace_back(i + 1 < pieces.size() ? pieces[i] + u'/' : pieces[i]);
    }
    return toVariantArray(parts, pw::vt::String);
}

const pw::MemberTable* Uri::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table =
        pw::permanentTable(withProtocol(pw::MemberTable()
                                            .get("Path", member(&Uri::Path))
                                            .get("PathInfo", member(&Uri::PathInfo))
                                            .method("NewUri", member(&Uri::NewUri))
                                            .method("NewUriEx", member(&Uri::NewUriEx))
                                            .get("IsBadOne", member(&Uri::IsBadOne))
                                            .get("IsAbsoluteUri", member(&Uri::IsAbsoluteUri))
                                            .get("AbsolutePath", member(&Uri::AbsolutePath))
                                            .get("AbsoluteUri", member(&Uri::AbsoluteUri))
                                            .get("FileName", member(&Uri::FileName))
                                            .get("ExtendName", member(&Uri::ExtendName))
                                            .get("Authority", member(&Uri::Authority))
                                            .get("Host", member(&Uri::Host))
                                            .get("IsDefaultPort", member(&Uri::IsDefaultPort))
                                            .get("OriginalString", member(&Uri::OriginalString))
                                            .get("PathAndQuery", member(&Uri::PathAndQuery))
                                            .get("Port", member(&Uri::Port))
                                            .get("Query", member(&Uri::Query))
                                            .get("Scheme", member(&Uri::Scheme))
                                            .get("Segments", member(&Uri::Segments))));
    return &table;
}

}  // namespace keelbase
