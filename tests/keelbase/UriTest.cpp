// The URL splitter: request targets and full URLs, field by field.

#include "HttpSupport.h"
#include "MemoryBag.h"
#include "TestSupport.h"
#include "keelbase/core/Lib.h"
#include "keelbase/http/Uri.h"
#include "platform/Dispatch.h"

#include <gtest/gtest.h>

using namespace keelbase;
using httptest::texts;
using pw::Ref;

namespace {
// Gives a Uri already split by fInit. A text that can't be split still yields an object, so the
// tests look at IsBadOne instead of checking for null.
Ref<Uri> uri(const QString& text)
{
    auto u = pw::makeRef<Uri>();
    u->fInit(text);
    return u;
}

// Every field a caller can read, in one line.
QString describe(Uri& u)
{
    // The order of the names and the single space between them must match the expected strings in
    // the table below exactly. Flags pass through QString::number and print as 0 or 1; an empty
    // field leaves its bare name, as in "query= path=/". OriginalString, PathAndQuery, Segments
    // and IsDefaultPort are not in the line, so other tests read them directly.
    return QStringList{u"bad="_qs + QString::number(u.IsBadOne()),
                       u"abs="_qs + QString::number(u.IsAbsoluteUri()),
                       u"scheme="_qs + u.Scheme(),
                       u"host="_qs + u.Host(),
                       u"port="_qs + QString::number(u.Port()),
                       u"absPath="_qs + u.AbsolutePath(),
                       u"query="_qs + u.Query(),
                       u"path="_qs + u.Path(),
                       u"info="_qs + u.PathInfo(),
                       u"file="_qs + u.FileName(),
                       u"ext="_qs + u.ExtendName(),
                       u"authority="_qs + u.Authority(),
                       u"absUri="_qs + u.AbsoluteUri()}
        .join(u' ');
}
}  // namespace

// A text without a scheme leaves the host empty and the port 0, which is why its authority reads
// ":0" and its absUri starts with "://:0". IsAbsoluteUri is 1 for these targets and 0 for full
// URLs. Blank text counts as "/", and "a/b.htm" gains a leading slash.
TEST(Uri, FieldsOfTargetsAndUrls)
{
    // The last dot in the path decides the split. Path runs to the end of the segment holding that
    // dot, and what follows its slash becomes PathInfo: "/a.b/c.d/e" gives path "/a.b/c.d", info
    // "e", file "c" and ext "d". Without a dot, as in "/list", the whole path stays in Path, and
    // the file and ext are empty.
    struct Case {
        const char* text;
        const char* fields;
    } cases[] = {
        {"", "bad=0 abs=1 scheme= host= port=0 absPath=/ query= path=/ info= file= ext= authority=:0 absUri=://:0/"},
        {"   ", "bad=0 abs=1 scheme= host= port=0 absPath=/ query= path=/ info= file= ext= authority=:0 absUri=://:0/"},
        {"a/b.htm",
         "bad=0 abs=1 scheme= host= port=0 absPath=/a/b.htm query= path=/a/b.htm info= file=b ext=htm authority=:0 "
         "absUri=://:0/a/b.htm"},
        {"?x=1",
         "bad=0 abs=1 scheme= host= port=0 absPath=/ query=?x=1 path=/ info= file= ext= authority=:0 "
         "absUri=://:0/?x=1"},
        // A target that begins with "/" is a path even with ":" in its query.
        {"/list?t=10:30",
         "bad=0 abs=1 scheme= host= port=0 absPath=/list query=?t=10:30 path=/list info= file= ext= authority=:0 "
         "absUri=://:0/list?t=10:30"},
        {"http://h",
         "bad=0 abs=0 scheme=http host=h port=80 absPath= query= path=/ info= file= ext= authority=h:80 "
         "absUri=http://h:80"},
        {"HTTP://Host:8080/a/b.htm?x=1&y=2",
         "bad=0 abs=0 scheme=http host=Host port=8080 absPath=/a/b.htm query=?x=1&y=2 path=/a/b.htm info= file=b "
         "ext=htm "
         "authority=Host:8080 absUri=HTTP://Host:8080/a/b.htm?x=1&y=2"},
        {"/cgi/run.exe/more/info",
         "bad=0 abs=1 scheme= host= port=0 absPath=/cgi/run.exe/more/info query= path=/cgi/run.exe info=more/info "
         "file=run "
         "ext=exe authority=:0 absUri=://:0/cgi/run.exe/more/info"},
        {"/a.b/c.d/e",
         "bad=0 abs=1 scheme= host= port=0 absPath=/a.b/c.d/e query= path=/a.b/c.d info=e file=c ext=d authority=:0 "
         "absUri=://:0/a.b/c.d/e"},
        {"/dir.x/page",
         "bad=0 abs=1 scheme= host= port=0 absPath=/dir.x/page query= path=/dir.x info=page file=dir ext=x "
         "authority=:0 "
         "absUri=://:0/dir.x/page"},
        {"http://h?x=1",
         "bad=0 abs=0 scheme=http host=h?x=1 port=80 absPath= query= path=/ info= file= ext= "
         "authority=h?x=1:80 absUri=http://h?x=1:80"},
        {"http://h:8080?x",
         "bad=0 abs=0 scheme=http host=h port=8080 absPath= query= path=/ info= file= ext= "
         "authority=h:8080 absUri=http://h:8080"},
        {"http://h:8 0/",
         "bad=0 abs=0 scheme=http host=h port=80 absPath=/ query= path=/ info= file= ext= authority=h:80 "
         "absUri=http://h:80/"},
        {"http://h:99999/",
         "bad=0 abs=0 scheme=http host=h port=99999 absPath=/ query= path=/ info= file= ext= "
         "authority=h:99999 absUri=http://h:99999/"},
        {"http://u:p@h/",
         "bad=1 abs=0 scheme= host= port=0 absPath= query= path=/ info= file= ext= authority= absUri="},
        {"http://u:1@h/",
         "bad=0 abs=0 scheme=http host=u port=1 absPath=/ query= path=/ info= file= ext= authority=u:1 "
         "absUri=http://u:1/"},
    };
    // The temporary Ref lives until the end of the full expression, so the reference describe()
    // takes stays valid. The text is streamed because rows have no name to show in a failure.
    for (const Case& c : cases) EXPECT_EQ(describe(*uri(c.text)), c.fields) << c.text;
}

TEST(Uri, TextsThatAreNoUrlAreBad)
{
    // The texts fail for different reasons: an empty, zero or non-numeric port, an empty host, a
    // missing "//", or a port too large for 32 bits. A port such as 99999 still parses in the
    // table above.
    for (const char* text : {"http://h:/a", "http://h:0/a", "http://:80/a", "http:/h/a", "mailto:x", "C:\\dir\\f.htm",
                             "http://h:abc/", "http://", "http://h:99999999999/"}) {
        auto u = uri(text);
        EXPECT_TRUE(u->IsBadOne()) << text;
        // Full URLs also answer false here, so this flag can't tell a bad text from a good URL;
        // only IsBadOne does.
        EXPECT_FALSE(u->IsAbsoluteUri()) << text;
        // Path falls back to "/" even when nothing was parsed, while the other texts read here
        // stay empty.
        EXPECT_EQ(u->Path(), "/") << text;
        EXPECT_EQ(u->AbsoluteUri(), "") << text;
        EXPECT_EQ(u->OriginalString(), "") << text;
        EXPECT_EQ(u->Port(), 0) << text;
    }
}

TEST(Uri, SchemeKeepsItsCaseOnlyInAbsoluteUri)
{
    auto u = uri("HtTp://h/x");
    EXPECT_EQ(u->Scheme(), "http");
    // The default port is written out although the input had none.
    EXPECT_EQ(u->AbsoluteUri(), "HtTp://h:80/x");
    // OriginalString returns the rebuilt text, with ":80" in it, not the characters passed in.
    EXPECT_EQ(u->OriginalString(), u->AbsoluteUri());
    EXPECT_EQ(u->PathAndQuery(), "/x");
    EXPECT_TRUE(u->IsDefaultPort());
}

TEST(Uri, Segments)
{
    // Each segment keeps its trailing slash, so joining them gives the path back. A path ending in
    // a slash gets an empty last segment: "/a/" splits into "/", "a/" and "". A URL with no path
    // has no segments at all.
    struct Case {
        const char* text;
        QStringList segments;
    } cases[] = {
        {"/a/b.htm", {"/", "a/", "b.htm"}},
        {"/", {"/", ""}},
        {"/a/", {"/", "a/", ""}},
        {"http://h", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(texts(uri(c.text)->Segments()), c.segments) << c.text;
}

TEST(Uri, LongTextsParse)
{
    // 40000 characters is beyond 32767, so a position kept in a signed 16-bit integer would
    // overflow before reaching the extension or the query.
    const QString path = u'/' + QString(40000, u'a') + u"/x.htm?q=1"_qs;
    auto u = uri(path);
    EXPECT_FALSE(u->IsBadOne());
    EXPECT_EQ(u->ExtendName(), "htm");
    EXPECT_EQ(u->Query(), "?q=1");
    auto url = uri(u"http://h:81"_qs + path);
    // 81 differs from the default 80, so this proves the port was read from the text.
    EXPECT_EQ(url->Port(), 81);
    EXPECT_EQ(url->FileName(), "x");
}

TEST(Uri, PersistenceKeepsTheEightProperties)
{
    // The extra "/more" after the file gives the original a non-empty PathInfo, so the empty value
    // after reading back means something.
    auto original = uri("HTTP://Host:8080/a/b.htm/more?x=1");
    auto back = pw::makeRef<Uri>();
    back->DeserializeFromStream(original->SerializeToStream());
    EXPECT_EQ(back->Host(), "Host");
    EXPECT_EQ(back->Port(), 8080);
    EXPECT_EQ(back->Scheme(), "http");
    EXPECT_EQ(back->AbsolutePath(), "/a/b.htm/more");
    EXPECT_EQ(back->Query(), "?x=1");
    EXPECT_FALSE(back->IsBadOne());
    // Neither stored nor made again.
    EXPECT_EQ(back->Path(), "");
    EXPECT_EQ(back->PathInfo(), "");
    EXPECT_EQ(back->FileName(), "");
    EXPECT_EQ(back->ExtendName(), "");

    auto fromXml = pw::makeRef<Uri>();
    fromXml->Deserialize(original->Serialize());
    // Equality here includes the upper-case "HTTP", which the lower-case Scheme could not restore
    // by itself.
    EXPECT_EQ(fromXml->AbsoluteUri(), original->AbsoluteUri());

    // A bag without some properties keeps their reset values.
    auto bag = pw::makeRef<MemoryBag>();
    bag->entries = {{"Host", pw::Variant("only")}};
    pw::Ref<pw::IProperties> props = bag;
    // Starts from a parsed URL with port 9 and path "/y", so the 0 and the empty path below show
    // that reading resets fields missing from the bag instead of keeping old ones.
    auto partial = uri("http://x:9/y");
    pw::Ref<pw::IStreamPersistence>(partial)->ReadProperties(props);
    EXPECT_EQ(partial->Host(), "only");
    EXPECT_EQ(partial->Port(), 0);
    EXPECT_EQ(partial->AbsolutePath(), "");
}

TEST(Uri, LibMakesOneForAnyText)
{
    auto good = keelbase::Lib().NewUri(pw::Variant("http://h:81/x.htm"));
    EXPECT_EQ(good->Port(), 81);
    auto bad = keelbase::Lib().NewUri(pw::Variant("mailto:x"));
    // Stops the test before the next line would dereference a null result.
    ASSERT_TRUE(bad);
    EXPECT_TRUE(bad->IsBadOne());
    // The same factory reached by name through the dispatch layer, which returns a generic object
    // that has to be cast back.
    auto late =
        pw::invoke(pw::Ref<pw::Object>(pw::makeRef<keelbase::Lib>()), "NewUri", pw::kMethod, {pw::Variant("/a")});
    EXPECT_EQ(pw::refCast<keelbase::Uri>(late.toObject())->AbsolutePath(), "/a");
}
