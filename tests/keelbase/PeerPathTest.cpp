// A peer's URL path made into a file under the home folder: decoded,
// either slash separating, empty segments dropped, and ".", "..", drive
// colons, NUL and a second leading slash refused.

#include "keelbase/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Runs each URL through both functions: peerPathUnder only works out the path, while
// openPeerFileUnder also has to open the file.
TEST(PeerPath, UrlPathsAsFilesUnderTheHome)
{
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath(u"a"_qs));
    for (const QString& name : {u"a/b.txt"_qs, u"\u4f60.txt"_qs, u"c d.txt"_qs}) {
        QFile file(home.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case {
        QString url;
        QString file;  // empty: refused
        // False marks a path that is accepted but has no file: peerPathUnder still returns it, and
        // only the open fails.
        bool exists = true;
    };
    // Escapes are decoded before the checks, so %2F separates segments and %2e%2e is refused like
    // a plain "..". The path "/a/../a/b.txt" is refused although it would lead back to an existing
    // file. A lone %FF is not valid UTF-8, and "/" leaves no segment to name a file.
    const Case cases[] = {
        {u"/a/b.txt"_qs, u"a/b.txt"_qs},
        {u"a/b.txt"_qs, u"a/b.txt"_qs},
        {u"/a//b.txt"_qs, u"a/b.txt"_qs},
        {u"/a/b.txt/"_qs, u"a/b.txt"_qs},
        {u"/a\\b.txt"_qs, u"a/b.txt"_qs},
        {u"\\a/b.txt"_qs, u"a/b.txt"_qs},
        {u"/a%2Fb.txt"_qs, u"a/b.txt"_qs},
        {u"/%61/b.txt"_qs, u"a/b.txt"_qs},
        {u"/%E4%BD%A0.txt"_qs, u"\u4f60.txt"_qs},
        {u"/\u4f60.txt"_qs, u"\u4f60.txt"_qs},
        {u"/c%20d.txt"_qs, u"c d.txt"_qs},
        {u"//a/b.txt"_qs, {}},
        {u"/\\a/b.txt"_qs, {}},
        {u"/a/./b.txt"_qs, {}},
        {u"/a/../a/b.txt"_qs, {}},
        {u"/a/%2e%2e/a/b.txt"_qs, {}},
        {u"/c:b.txt"_qs, {}},
        {u"/a/b.txt%00"_qs, {}},
        {u"/%FF.txt"_qs, {}},
        {u"/"_qs, {}},
        {u"/a/missing"_qs, u"a/missing"_qs, false},
    };
    const QString root = QDir::cleanPath(home.path());
    for (const Case& c : cases) {
        const QString expected = c.file.isEmpty() ? QString() : root + u'/' + c.file;
        EXPECT_EQ(keelbase::paths::peerPathUnder(home.path(), c.url), expected) << c.url.toStdString();
        QString local;
        // The home folder has a trailing slash here and none in the call above; both must lead to
        // the same path. An open descriptor belongs to the caller, hence the close below.
        const int fd = keelbase::paths::openPeerFileUnder(home.path() + u'/', c.url, &local);
        EXPECT_EQ(fd >= 0, !c.file.isEmpty() && c.exists) << c.url.toStdString();
        if (fd >= 0) {
            EXPECT_EQ(local, expected) << c.url.toStdString();
            ::close(fd);
        }
    }
}

}  // namespace
