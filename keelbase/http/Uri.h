#pragma once
// One URL text split once, when it is made (fInit), into scheme, host,
// port, path, path info, query, file name and extension. It takes request
// targets ("/a/b.htm?x=1") and full URLs ("http://host:8080/a"); a text it
// cannot read gives a Uri with IsBadOne true, never an error.

#include "keelbase/core/Api.h"
#include "keelbase/core/ValueClass.h"

namespace keelbase {

struct KEELBASE_API UriRecord {
    QString FileName;
    QString ExtendName;
    bool IsAbsoluteUri = false;
    bool IsBadOne = false;
    QString OriginalString;
    QString Scheme;
    QString Host;
    int32_t Port = 0;
    QString AbsolutePath;
    QString Path;
    QString PathInfo;
    QString Query;
};

class KEELBASE_API Uri : public ValueClass<Uri, UriRecord> {
public:
    static constexpr const char16_t* kClassName = u"Uri";
    static const std::vector<Field<UriRecord>>& fields();

    // Library-internal: parses text (see Uri.cpp for the rules).
    void fInit(const QString& text);

    QString Path() const { return record_.Path; }
    QString PathInfo() const { return record_.PathInfo; }
    // Kept for callers that name them; they do nothing.
    void NewUri(const pw::Variant&, const pw::Variant&) {}
    void NewUriEx(const pw::Variant&, const pw::Variant&) {}
    bool IsBadOne() const { return record_.IsBadOne; }
    // True exactly when the text was a path (no scheme).
    bool IsAbsoluteUri() const { return record_.IsAbsoluteUri; }
    QString AbsolutePath() const { return record_.AbsolutePath; }
    // Scheme as written, "://", host, ":", port, path and query; empty when bad.
    QString AbsoluteUri() const;
    QString FileName() const { return record_.IsBadOne ? QString() : record_.FileName; }
    QString ExtendName() const { return record_.IsBadOne ? QString() : record_.ExtendName; }
    // Host, ":" and the port, always written; empty when bad.
    QString Authority() const;
    QString Host() const { return record_.Host; }
    bool IsDefaultPort() const { return record_.Port == 80; }
    QString OriginalString() const { return AbsoluteUri(); }
    QString PathAndQuery() const { return record_.AbsolutePath + record_.Query; }
    int32_t Port() const { return record_.Port; }
    QString Query() const { return record_.Query; }
    QString Scheme() const { return record_.Scheme.toLower(); }
    // The absolute path split after every "/": "/a/b.htm" gives "/", "a/", "b.htm".
    pw::Variant Segments() const;

    const pw::MemberTable* memberTable() const override;
};

}  // namespace keelbase
