// pMD5 and the names of the remote fetch: the digest, the cache names and
// the remote-name check.

#include "platform/Cp936.h"
#include "platform/Error.h"
#include "sheetcraft/model/RemoteFileGet.h"
#include "sheetcraft/model/RemoteNames.h"
#include "sheetcraft/model/pMD5.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

using sheetcraft::pMD5;

namespace {

// Gives the reference digest from Qt, so pMD5 is compared with an independent implementation.
// toHex yields lowercase digits and pMD5 prints uppercase ones, hence toUpper.
QString qtMd5(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

// Feeds bytes through Init, Update and Final in the order they need. Starting with MD5Init lets
// one object serve several runs. The last piece is shorter, so its own size is passed, not piece:
// 55 bytes by 7 make seven pieces of 7 and one of 6. piece must be positive, or the loop would not
// advance.
QString incremental(pMD5& md5, const QByteArray& bytes, int piece)
{
    md5.MD5Init();
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        const QByteArray part = bytes.mid(at, piece);
        md5.MD5Update(int32_t(part.size()), part);
    }
    md5.MD5Final();
    return md5.GetValues();
}

}  // namespace

TEST(Md5, DigestTextsOfTheStandardInputs)
{
    pMD5 md5;
    EXPECT_EQ(md5.Md5_String_Calc(QString()), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(md5.Md5_String_Calc(u"abc"_qs), "900150983CD24FB0D6963F7D28E17F72");
    // The same text on the same object again: nothing of the first call may leak into the second.
    EXPECT_EQ(md5.Md5_String_Calc(u"abc"_qs), "900150983CD24FB0D6963F7D28E17F72");
    // Chinese text is hashed over its code-page-936 bytes D6 D0 CE C4.
    EXPECT_EQ(pw::cp936::encode(u"中文"_qs), QByteArray("\xD6\xD0\xCE\xC4"));
    EXPECT_EQ(md5.Md5_String_Calc(u"中文"_qs), "BCCE109775E8E1972E9F5FCDA3E12895");
    EXPECT_NE(md5.Md5_String_Calc(u"中文"_qs), "73C6C8CD2F94355EF015E5265D5E65B1");
}

TEST(Md5, PadBoundariesEqualTheStandardDigest)
{
    // MD5 pads with one marker byte and an eight-byte length up to a multiple of 64. 55 + 1 + 8 =
    // 64 still fits one block, while 56 needs a second; 119 and 120 are the same edge one block
    // later.
    for (int length : {55, 56, 57, 63, 64, 119, 120, 121}) {
        SCOPED_TRACE(length);
        QByteArray bytes(length, '\0');
        for (int i = 0; i < length; ++i) bytes[i] = char('a' + i % 26);
        pMD5 md5;
        EXPECT_EQ(md5.Md5_String_Calc(QString::fromLatin1(bytes)), qtMd5(bytes));
        // Fed in pieces and read after the end: the digest, not the initial words.
        EXPECT_EQ(incremental(md5, bytes, 7), qtMd5(bytes));
        EXPECT_EQ(incremental(md5, bytes, 64), qtMd5(bytes));
    }
}

TEST(Md5, InitialWordsAndRegisters)
{
    pMD5 md5;
    md5.MD5Init();
    // Each register prints low byte first, so 1732584193, which is 0x67452301, appears as
    // 01234567.
    EXPECT_EQ(md5.GetValues(), "0123456789ABCDEFFEDCBA9876543210");
    EXPECT_EQ(md5.RegisterA(), "1732584193");
    EXPECT_EQ(md5.RegisterB(), "-271733879");
    EXPECT_EQ(md5.RegisterC(), "-1732584194");
    EXPECT_EQ(md5.RegisterD(), "271733878");
    // Md5_String_Calc leaves the object's own state alone.
    md5.Md5_String_Calc(u"abc"_qs);
    EXPECT_EQ(md5.GetValues(), "0123456789ABCDEFFEDCBA9876543210");
}

TEST(Md5, LongLeftRotateTakesTheCountModulo32)
{
    struct Case {
        int32_t bits;
        int32_t expected;
    };
    // Both end bits are set, so a wrap shows: one step left gives 3. A count of -1 acts as 31,
    // which equals one step right and gives 0xC0000000.
    const int32_t start = int32_t(0x80000001u);
    for (const Case& c : {Case{1, 3}, Case{33, 3}, Case{0, start}, Case{32, start}, Case{-1, int32_t(0xC0000000u)},
                          Case{31, int32_t(0xC0000000u)}}) {
        SCOPED_TRACE(c.bits);
        int32_t value = start;
        EXPECT_EQ(pMD5::LongLeftRotate(value, c.bits), c.expected);
        EXPECT_EQ(value, c.expected);
    }
}

TEST(Md5, UpdateBeyondTheArrayRaises9AndHashesNothing)
{
    pMD5 md5;
    md5.MD5Init();
    md5.MD5Update(2, "ab");
    const QString before = md5.GetValues();
    try {
        md5.MD5Update(4, "abc");
        FAIL() << "no error";
    } catch (const pw::Error& e) {
        EXPECT_EQ(e.number(), 9);
    }
    md5.MD5Update(0, "zz");
    md5.MD5Update(-3, "zz");
    EXPECT_EQ(md5.GetValues(), before);
    md5.MD5Update(1, "c");
    // Two bytes fill no 64-byte block, so the registers alone would not reveal a stray byte.
    // Finishing to the digest of "abc" shows that the refused and the empty updates added nothing.
    md5.MD5Final();
    EXPECT_EQ(md5.GetValues(), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(RemoteNames, CacheNames)
{
    struct Case {
        const char16_t* host;
        int32_t port;
        const char16_t* name;
        const char* expected;  // a digest, or "*" + the suffix for a suffix-only check
    };
    // The port is part of the digest. A pg extension in either case becomes .tmp, others keep
    // their spelling. A dot in a folder name starts no extension, and one with a space or colon,
    // or longer than 16 characters, is dropped.
    const Case cases[] = {
        {u"127.0.0.1", 22222, u"首页.pg", "5A85A656CF57F7EC9552344F61884BF5.tmp"},
        {u"127.0.0.1", 22223, u"首页.pg", "4591D1EE4D382D309A4E04766C3D0DCD.tmp"},
        {u"127.0.0.1", 22222, u"docs\\logo.PNG", "69E812D4DB1C60AD61807FD545C1333D.PNG"},
        {u"127.0.0.1", 22222, u"readme", "F6FDE256A1579253770CA85AF93FDA80"},
        {u"h", 1, u"a.PG", "*.tmp"},
        {u"h", 1, u"v1.2\\readme", "*"},
        {u"h", 1, u"a.tar_gz", "*.tar_gz"},
        {u"h", 1, u"a.b c", "*"},
        {u"h", 1, u"a.b:c", "*"},
        {u"h", 1, u"a.abcdefghijklmnopq", "*"},
        {u"h", 1, u"a.abcdefghijklmnop", "*.abcdefghijklmnop"},
    };
    for (const Case& c : cases) {
        const QString host = QString::fromUtf16(c.host), name = QString::fromUtf16(c.name);
        SCOPED_TRACE(name.toStdString());
        const QString got = sheetcraft::remoteCacheName(host, c.port, name);
        const QString digest = pMD5().Md5_String_Calc(host + u':' + QString::number(c.port) + u':' + name);
        if (c.expected[0] == '*')
            EXPECT_EQ(got, digest + QString::fromLatin1(c.expected + 1));
        else
            EXPECT_EQ(got, QString::fromLatin1(c.expected));
    }
}

TEST(RemoteNames, TheCheckRefusesWhatCouldLeaveTheUsersFolder)
{
    const QString accepted[] = {u"a.pg"_qs, u"docs\\logo.png"_qs, u"docs/logo.png"_qs, u"a..b.pg"_qs, u"首页.pg"_qs,
                                QString(4096, u'a')};
    for (const QString& name : accepted) EXPECT_TRUE(sheetcraft::isRemoteNameAccepted(name)) << name.left(40).toStdString();
    // The explicit length 6 keeps the text after the embedded zero. 2049 Chinese characters are
    // refused though 4096 letters pass, because the limit counts encoded bytes: at two bytes each
    // they already make 4098.
    const QString refused[] = {QString(),
                               u"..\\x.pg"_qs,
                               u"docs\\..\\..\\x"_qs,
                               u"a/.."_qs,
                               u"C:\\x.pg"_qs,
                               u"http://h/x"_qs,
                               u"file:///etc/passwd"_qs,
                               u"/etc/passwd"_qs,
                               u"\\x.pg"_qs,
                               u"a\tb.pg"_qs,
                               QString::fromUtf16(u"a\0b.pg", 6),
                               QString(4097, u'a'),
                               QString(2049, u'中')};
    for (const QString& name : refused) EXPECT_FALSE(sheetcraft::isRemoteNameAccepted(name)) << name.left(40).toStdString();
}
