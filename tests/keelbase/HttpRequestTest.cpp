// Requests: the whole message read, the flags of the system's own header
// fields, the file a GET asks for (never outside the home folder), the
// peer's locality and persistence.

#include "HttpSupport.h"
#include "TestSupport.h"
#include "keelbase/core/Lib.h"
#include "keelbase/http/HTTPRequest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace keelbase;
using pw::Ref;
using pw::Variant;

namespace {
Ref<HTTPRequest> request(const QByteArray& message)
{
    Variant bytes = Variant::fromBytes(message);
    return Lib().NewHTTPRequest(bytes);
}

// The two answers a request needs from its server to find a file. Both are passed in, so a test
// can also play a server without a home folder.
class Home : public IHTTPServerHome {
public:
    Home(QString home, QString page) : home_(std::move(home)), page_(std::move(page)) {}
    QString HomePath() override { return home_; }
    QString DefaultPage() override { return page_; }

private:
    QString home_, page_;
};
}  // namespace

TEST(HTTPRequest, FlagsOfTheSystemsHeaderFields)
{
    // The two compression flags need exactly "1"; "01" and "true" leave them off. WebService
    // counts by its presence, even with an empty value. ContentLengthOrig falls back to 0 when the
    // number does not fit: 99999999999 is above the int32_t limit of 2147483647. Without a
    // Connection field the connection is not kept alive, although the request line says HTTP/1.1.
    struct Case {
        const char* fields;
        bool alive, compress, compressed, webService, contentOnly;
        int32_t lengthOrig;
    } cases[] = {
        {"Connection: keep-alive", true, false, false, false, false, 0},
        {"Connection: close", false, false, false, false, false, 0},
        {"", false, false, false, false, false, 0},
        {"RequireContentCompress: 1\r\nIsContentCompressed: 1", false, true, true, false, false, 0},
        {"RequireContentCompress: true\r\nIsContentCompressed: 01", false, false, false, false, false, 0},
        {"ContentLengthOrig: 2048", false, false, false, false, false, 2048},
        {"ContentLengthOrig: 99999999999", false, false, false, false, false, 0},
        {"WebService:", false, false, false, true, false, 0},
        {"WebService: Calc\r\nRequestContentOnly: True", false, false, false, true, true, 0},
    };
    for (const Case& c : cases) {
        auto r = request(QByteArray("POST /x HTTP/1.1\r\n") + c.fields + "\r\n\r\n");
        // A message that was not accepted would make the flags below meaningless, so the test
        // stops here.
        ASSERT_FALSE(r->IsBadOne()) << c.fields;
        EXPECT_EQ(r->RequireConnectionAlive(), c.alive) << c.fields;
        EXPECT_EQ(r->RequireContentCompress(), c.compress) << c.fields;
        EXPECT_EQ(r->IsContentCompressed(), c.compressed) << c.fields;
        EXPECT_EQ(r->IsWebService(), c.webService) << c.fields;
        EXPECT_EQ(r->RequestContentOnly(), c.contentOnly) << c.fields;
        EXPECT_EQ(r->ContentLengthOrig(), c.lengthOrig) << c.fields;
    }
    EXPECT_EQ(request("POST / HTTP/1.1\r\nWebService: Calc\r\n\r\n")->GetWebService(), "Calc");
    // An empty value still marks the request as a web service call, as the table above shows, so
    // callers must be ready for an empty name.
    EXPECT_EQ(request("POST / HTTP/1.1\r\nWebService:\r\n\r\n")->GetWebService(), "");
}

TEST(HTTPRequest, BatchDownloads)
{
    // The path is matched without regard to case and must come with a Name in the query. One more
    // parameter, as in "Name=abc&x=1", makes it an ordinary request.
    struct Case {
        const char* target;
        bool batch;
    } cases[] = {
        {"/BatchDownload?Name=abc", true}, {"/batchdownload?Name=abc", true}, {"/BatchDownload?Name=abc&x=1", false},
        {"/BatchDownload", false},         {"/Other?Name=abc", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(request(QByteArray("GET ") + c.target + " HTTP/1.0\r\n\r\n")->IsBatchDownload(), c.batch) << c.target;
}

TEST(HTTPRequest, WholeMessages)
{
    // The header is never closed by an empty line, so the message counts as incomplete.
    auto bad = request("GET / HTTP/1.0\r\n");
    EXPECT_TRUE(bad->IsBadOne());
    // Here the empty line comes first, which leaves no header at all.
    EXPECT_TRUE(request("\r\n\r\nGET / HTTP/1.0")->IsBadOne());
    // GET and POST without any header field are accepted elsewhere in these tests, so it is PUT
    // that is refused here. The accessors still answer on a bad request, with an empty form and
    // path.
    auto badHeader = request("PUT / HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(badHeader->IsBadOne());
    EXPECT_EQ(badHeader->Form()->Count(), 0);
    EXPECT_EQ(badHeader->Path(), "");

    auto empty = request("GET /a HTTP/1.0\r\nHost: h\r\n\r\n");
    EXPECT_FALSE(empty->IsBadOne());
    // Without a body, Content and Form are still objects with a count of 0, so callers need no
    // null check for this case.
    EXPECT_EQ(empty->Content()->Details()->Count(), 0);
    EXPECT_EQ(empty->Form()->Count(), 0);
    EXPECT_EQ(empty->TotalBytes(), 0);
    // Writing back does not keep the version that was read: HTTP/1.0 comes out as HTTP/1.1.
    EXPECT_EQ(empty->ToBinary().toBytes(), "GET /a HTTP/1.1\r\nHost: h\r\n\r\n");

    // The values are written without names, so the form knows them by their position, as "0" and
    // "1".
    auto content = pw::makeRef<HTTPContent>();
    content->WriteValue(Variant("1"));
    content->WriteValue(Variant("abcd"));
    // toBytes takes the bare id, while the boundary in the Content-Type field has dashes in front
    // of it. Both must carry the same id or the parts are not found.
    const QByteArray body = content->Details()->toBytes(u"ID42"_qs);
    auto posted =
        request("POST /f HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=---ID42\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\n\r\n" + body);
    ASSERT_FALSE(posted->IsBadOne());
    EXPECT_EQ(posted->Form()->Item(Variant("0")), "1");
    EXPECT_EQ(posted->Form()->Item(Variant("1")), "abcd");
    // Counts the bytes of the values, 1 + 4, and not the multipart body around them; ContentLength
    // further down gives the size of that body.
    EXPECT_EQ(posted->TotalBytes(), 5);
    auto stream = posted->InputStream();
    // The stream is handed over standing at its end. Code that reads from the current position has
    // to move back first, while ToArray gives the whole body regardless.
    EXPECT_EQ(stream->Position(), stream->Length());
    EXPECT_EQ(stream->ToArray().toBytes(), body);
    // Written back and read again: the same request.
    auto again = request(posted->ToBinary().toBytes());
    EXPECT_EQ(again->Form()->Item(Variant("1")), "abcd");
    EXPECT_EQ(again->ContentLength(), body.size());
}

TEST(HTTPRequest, IsLocalAsksThePeerNotTheHostField)
{
    // The Host field is written by the client and proves nothing about where it is, so a loopback
    // address there must not count.
    auto r = request("GET / HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_FALSE(r->IsLocal());  // no remote end
    // All of 127.x.x.x is local, and so are the IPv6 loopback and its IPv4-mapped form. Names are
    // not resolved, and "1270.0.0.1" guards against a plain comparison of the first three
    // characters.
    struct Case {
        const char* ip;
        bool local;
    } cases[] = {{"127.0.0.1", true}, {"127.1.2.3", true}, {"::1", true},        {"::ffff:127.0.0.1", true},
                 {"10.0.0.5", false}, {"", false},         {"localhost", false}, {"1270.0.0.1", false}};
    for (const Case& c : cases) {
        // The same request gets a new peer each round, so the answer has to follow the latest one
        // and must not be remembered.
        r->fSetRemote("peer", c.ip, 4000);
        EXPECT_EQ(r->IsLocal(), c.local) << c.ip;
    }
}

TEST(HTTPRequest, FileToGetStaysInsideTheHomeFolder)
{
    QTemporaryDir dir, outside;
    QDir(dir.path()).mkpath("home/docs");
    const QString home = dir.filePath("home") + u'/';
    // Opening for writing is enough to create the files; their content does not matter here.
    for (const QString& name : {u"home/docs/a.txt"_qs, u"home/docs/中.txt"_qs, u"home/index.htm"_qs}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QFile secret(outside.filePath("secret"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    // A link inside the home folder that leads out of it: "/out/secret" looks harmless as text,
    // and only resolving the link shows that the file lies elsewhere.
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath("home/out")));

    auto server = pw::makeRef<Home>(home, home + u"index.htm"_qs);
    // Every target gets a request of its own with the server attached, since without a server
    // there is no home folder to look in.
    auto fileOf = [&](const QByteArray& target, const QByteArray& method = "GET") {
        auto r = request(method + ' ' + target + " HTTP/1.0\r\n\r\n");
        r->SetfServer(server);
        return r->GetFileToGet();
    };
    EXPECT_EQ(fileOf("/"), home + u"index.htm"_qs);
    // Canonical paths are compared because the temporary folder may itself be reached through
    // links. They are empty for missing files, so the check relies on a.txt having been created
    // above.
    EXPECT_EQ(QFileInfo(fileOf("/docs/a.txt")).canonicalFilePath(),
              QFileInfo(home + u"docs/a.txt"_qs).canonicalFilePath());
    // %E4%B8%AD is the UTF-8 form of 中, so the target is decoded before the file is looked up.
    EXPECT_EQ(QFileInfo(fileOf("/docs/%E4%B8%AD.txt")).fileName(), u"中.txt"_qs);
    EXPECT_TRUE(request("GET /docs/a.txt HTTP/1.0\r\n\r\n")->GetFileToGet().isEmpty());  // no server
    // The first target names an existing file and is refused for its query. "/a/../../x" goes into
    // a, back to the home folder and then above it. "%2e%2e" is ".." once decoded, "%00" is a null
    // character, and %FF is not valid UTF-8.
    for (const char* refused : {"/docs/a.txt?x=1", "/../x", "/a/../../x", "/..\\x", "/a/%2e%2e/x", "/a%00b",
                                "//etc/passwd", "/C:/x", "/out/secret", "/docs/%FF.txt", "/run.exe/more"})
        EXPECT_TRUE(fileOf(refused).isEmpty()) << refused;
    EXPECT_FALSE(fileOf("/docs/a.txt", "POST").isEmpty());  // a POST without parts

    // An empty home path must not turn the target into a path from the root or the working folder;
    // the request then names no file at all.
    auto noHome = pw::makeRef<Home>(QString(), QString());
    auto r = request("GET /docs/a.txt HTTP/1.0\r\n\r\n");
    r->SetfServer(noHome);
    EXPECT_TRUE(r->GetFileToGet().isEmpty());
    EXPECT_FALSE(r->IsFileGet());
}

TEST(HTTPRequest, PersistenceKeepsHeaderAndBody)
{
    auto content = pw::makeRef<HTTPContent>();
    content->WriteValue(Variant("v"));
    const QByteArray body = content->Details()->toBytes(QString::fromUtf16(kFixedBoundaryId));
    // The message has no Content-Length, so the body is simply what follows the empty line.
    auto r = request("POST /p HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=---" +
                     QString::fromUtf16(kFixedBoundaryId).toLatin1() + "\r\n\r\n" + body);
    // Set only to show below that the peer is not written along: it belongs to the connection, not
    // to the message.
    r->fSetRemote("h", "127.0.0.1", 5);
    auto back = pw::makeRef<HTTPRequest>();
    back->DeserializeFromStream(r->SerializeToStream());
    // Asserted because the next line goes through the url.
    ASSERT_TRUE(back->url());
    EXPECT_EQ(back->url()->AbsolutePath(), "/p");  // a Uri read back keeps no Path
    EXPECT_EQ(back->Form()->Item(Variant("0")), "v");
    EXPECT_EQ(back->Content()->Details()->Count(), 1);
    EXPECT_EQ(back->RemoteHostIP(), "");
    // A request that was given no context hands out the shared one; pointers are compared, so it
    // has to be the same object.
    EXPECT_EQ(pw::makeRef<HTTPRequest>()->Context().get(), Lib().HTTPContext().get());
}
