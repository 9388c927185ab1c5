// Names of cached copies: the digest text and the suffix rule that the
// file-store client and the page library's fetch share.

#include "keelbase/storage/CacheName.h"

#include <QDir>

#include <gtest/gtest.h>

#include <set>

using namespace keelbase;

// Checks the naming of cached copies from the inside out. The digest and the suffix rule are
// pinned by tables first, then fileName, whose results are 32 upper-case hexadecimal digits with
// the suffix after them. pathIn is then fed paths that try to leave the folder, and
// isCacheFileName must accept what fileName builds and refuse near misses. A change to the digest
// input or to the suffix rule shows up here as a changed name.
TEST(CacheName, DigestTextIsUpperCaseMd5OfCodePage936Bytes)
{
    struct Case {
        QString text;
        const char* digest;
    };
    // MD5 adds one marker byte and an 8-byte length, then fills up to a multiple of 64. So 55
    // bytes still fit one block (55 + 9 = 64) and 56 need a second; likewise 119 fit two blocks
    // and 120 need a third.
    const Case cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        // The pad rule's edges.
        {QString(55, u'a'), "EF1772B6DFF9A122358552954AD0DF65"},
        {QString(56, u'a'), "3B0C8AC703F828B04C6C197006D17218"},
        {QString(57, u'a'), "652B906D60AF96844EBD21B674F35E93"},
        {QString(63, u'a'), "B06521F39153D618550606BE297466D5"},
        {QString(64, u'a'), "014842D480B571495A4A0363793F7367"},
        {QString(119, u'a'), "8A7BD0732ED6A28CE75F6DABC90E1613"},
        {QString(120, u'a'), "5F61C0CCAD4CAC44C75FF505E1F1E537"},
        {QString(121, u'a'), "F6ACFCA2D47C87F2B14CA038234D3614"},
        // "中文" is D6 D0 CE C4 in code page 936, not its UTF-8 or UTF-16 units.
        {QString::fromUtf8("中文"), "BCCE109775E8E1972E9F5FCDA3E12895"},
    };
    // The length is printed because the rows of repeated letters differ in nothing else.
    for (const Case& c : cases) EXPECT_EQ(cacheName::md5Text(c.text), QLatin1String(c.digest)) << c.text.size();
}

TEST(CacheName, SuffixRule)
{
    struct Case {
        const char* name;
        const char* suffix;
    };
    // The ending "pg" becomes ".tmp" in whatever case it is written, while other accepted endings
    // keep their point and spelling. An ending that breaks the rule is dropped whole, not
    // shortened: 17 characters give an empty suffix, not the first 16.
    const Case cases[] = {
        {"A.PG", ".tmp"},
        {"dir\\page.Pg", ".tmp"},
        {"readme", ""},
        {"pic.png", ".png"},
        {"x\\arch.tar_gz", ".tar_gz"},
        {"a.x/../../b", ""},       // the file name is "b"
        {"a.x\\..\\..\\b", ""},
        {"dir.d\\file", ""},       // a point in a folder's name is no extension
        {"a. b", ""},              // a blank
        {"a.b:c", ""},             // a colon
        {"a.abcdefghijklmnopq", ""},  // 17 characters
        {"a.abcdefghijklmnop", ".abcdefghijklmnop"},  // 16
        {"a.", ""},
        {"a.\x01", ""},
        {"a.é", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cacheName::suffixOf(QString::fromUtf8(c.name)), QString::fromUtf8(c.suffix)) << c.name;
}

TEST(CacheName, NamesDifferByHostAndPortAndStayInTheFolder)
{
    // Two hosts times two ports for one path: the set merges equal names, so a size of 4 means
    // that no two of them collide.
    std::set<QString> names{cacheName::fileName("", 22222, "a.pg"), cacheName::fileName("h", 22222, "a.pg"),
                            cacheName::fileName("", 22223, "a.pg"), cacheName::fileName("h", 22223, "a.pg")};
    EXPECT_EQ(names.size(), 4u);
    // Fixed names catch a changed digest input that would still keep the four names above
    // distinct.
    EXPECT_EQ(cacheName::fileName("h", 22222, "a.pg"), QStringLiteral("A8C61FD6587E078AAD6AB32E3FABC378.tmp"));
    EXPECT_EQ(cacheName::fileName("127.0.0.1", 22222, QString::fromUtf8("页面\\首页.pg")),
              QStringLiteral("7DB4F0AD2B6FC8B6FAF07EE9DC620D42.tmp"));

    const QString folder = QStringLiteral("/tmp/cache");
    // Climbing with either separator, an absolute path, and control characters in both the stem
    // and the ending.
    for (const char* hostile : {"a.x/../../b", "..\\..\\etc\\passwd", "/etc/passwd", "a\nb.c\td"}) {
        const QString path = cacheName::pathIn(folder, "h", 1, QString::fromUtf8(hostile));
        // The parent must be the folder itself, so a name that climbed out or opened a subfolder
        // fails here.
        EXPECT_EQ(QFileInfo(path).absolutePath(), folder) << hostile;
        const QString file = QFileInfo(path).fileName();
        EXPECT_TRUE(cacheName::isCacheFileName(file)) << hostile;
        // Above 0x20 rules out blanks and control characters along with the two separators.
        for (QChar c : file) EXPECT_TRUE(c.unicode() > 0x20 && c != u'/' && c != u'\\') << hostile;
    }
}

TEST(CacheName, RecognisesOnlyNamesOfTheRule)
{
    // The three shapes fileName can give: the replaced suffix, no suffix and a kept one.
    EXPECT_TRUE(cacheName::isCacheFileName(cacheName::fileName("h", 1, "x.pg")));
    EXPECT_TRUE(cacheName::isCacheFileName(cacheName::fileName("h", 1, "x")));
    EXPECT_TRUE(cacheName::isCacheFileName(cacheName::fileName("h", 1, "x.jpeg")));
    // The digest is well formed, but suffixOf turns "pg" into "tmp", so fileName cannot have
    // produced this name.
    EXPECT_FALSE(cacheName::isCacheFileName("A8C61FD6587E078AAD6AB32E3FABC378.pg"));
    EXPECT_FALSE(cacheName::isCacheFileName("a8c61fd6587e078aad6ab32e3fabc378.tmp"));
    // One digit short: 31 instead of 32.
    EXPECT_FALSE(cacheName::isCacheFileName("A8C61FD6587E078AAD6AB32E3FABC37.tmp"));
    EXPECT_FALSE(cacheName::isCacheFileName("notes.txt"));
    EXPECT_FALSE(cacheName::isCacheFileName("A8C61FD6587E078AAD6AB32E3FABC378.tmp.part"));
}
