/*
 * Checks the encryption functions of modCrypt and the Crypt object that offers the same work to
 * late-bound callers. The pass phrase is turned into code page 936 bytes, cut to as many bytes as
 * it has UTF-16 units, and hashed with MD5 into an RC4 key. Both ways in are held to the same
 * known bytes, and both return a new array rather than changing the one passed in. Input without
 * bytes is answered before the algorithms are checked.
 */
#include "keelbase/storage/Crypt.h"

#include "platform/Cp936.h"
#include "platform/Dispatch.h"

#include "TestSupport.h"

using namespace keelbase;
using testsupport::errorOf;

namespace {
pw::Variant bytesOf(const char* hex) { return pw::Variant::fromBytes(QByteArray::fromHex(hex)); }
QByteArray encrypt(const QByteArray& bytes, const QString& passPhrase)
{
    return modCrypt::EncryptBytes(pw::Variant::fromBytes(bytes), passPhrase).toBytes();
}
}  // namespace

TEST(Crypt, NeverSizedInGivesNeverSizedOut)
{
    const pw::Variant never = pw::Array(pw::vt::Byte);
    auto crypt = pw::makeRef<Crypt>();
    pw::Variant data = never;
    for (const pw::Variant& out :
         {modCrypt::EncryptBytes(never, u"KeepOutX"_qs), modCrypt::DecryptBytes(never, u"KeepOutX"_qs),
          crypt->EncryptData(data, u"KeepOutX"_qs), crypt->DecryptData(data, u"KeepOutX"_qs)}) {
        // The result must still be a byte array, not an empty variant, so that callers can treat
        // it as one.
        ASSERT_TRUE(out.isByteArray());
        EXPECT_FALSE(out.array().isSized());
    }
    // Sized but empty stays sized.
    EXPECT_TRUE(modCrypt::EncryptBytes(pw::Variant::fromBytes({}), "x").array().isSized());

    pw::Variant one = bytesOf("41");
    // RC4 adds no padding, so one byte in gives one byte out.
    EXPECT_EQ(crypt->EncryptData(one, "x").toBytes().size(), 1);
}

// Expected bytes computed apart from this code: MD5 of the hashed pass-phrase
// bytes as the RC4 key, then RC4.
TEST(Crypt, KnownAnswers)
{
    struct Case {
        QString passPhrase;
        const char* plainHex;
        const char* cipherHex;
    } cases[] = {
        {u"KeepOutX"_qs, "50616765777269676874", "f318447874cba982e830"},  // "Pagewright"
        {u""_qs, "00010203", "656dd178"},                                  // MD5 of no bytes
        {u"中文"_qs, "616263", "1d5952"},                                  // hashes D6 D0 only
        {QString::fromUtf16(u"\U0001F600"), "616263", "4a8e7e"},           // 2 units: hashes 94 39 of 94 39 FC 36
    };
    // Each row is run both ways, so a fault shared by encrypting and decrypting cannot cancel
    // itself out as it could in a round trip.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.passPhrase.toStdString());
        EXPECT_EQ(modCrypt::EncryptBytes(bytesOf(c.plainHex), c.passPhrase).toBytes().toHex(), c.cipherHex);
        EXPECT_EQ(modCrypt::DecryptBytes(bytesOf(c.cipherHex), c.passPhrase).toBytes().toHex(), c.plainHex);
    }
}

TEST(Crypt, RoundTripsKeepLengthAndInput)
{
    for (const QString& passPhrase : {u""_qs, u"KeepOutX"_qs, u"中文密码"_qs}) {
        // 15, 16 and 17 lie around the 16 bytes of an MD5 digest, and 1000 runs well past the
        // 256-byte state of RC4.
        for (int length : {1, 2, 15, 16, 17, 1000}) {
            SCOPED_TRACE(length);
            QByteArray plain(length, Qt::Uninitialized);
            // Since 7 is odd, the longest input goes through all 256 byte values, zero included.
            for (int i = 0; i < length; ++i) plain[i] = char(i * 7 + 3);
            pw::Variant input = pw::Variant::fromBytes(plain);
            const pw::Variant enciphered = modCrypt::EncryptBytes(input, passPhrase);
            EXPECT_EQ(enciphered.toBytes().size(), length);
            EXPECT_EQ(modCrypt::DecryptBytes(enciphered, passPhrase).toBytes(), plain);
            // RC4 is its own inverse.
            EXPECT_EQ(modCrypt::EncryptBytes(enciphered, passPhrase).toBytes(), plain);
            EXPECT_EQ(input.toBytes(), plain);
        }
    }
}

TEST(Crypt, PassPhraseHashesAsManyBytesAsItHasUnits)
{
    const QByteArray plain = "same key stream?";
    // "中文" hashes D6 D0, as does any two-unit text that starts with "中".
    EXPECT_EQ(pw::cp936::encode(u"中文"_qs).left(2), QByteArray("\xD6\xD0"));
    // "中a" encodes to D6 D0 61 and has two units, so the 61 is cut off and the key is the same as
    // for "中文".
    EXPECT_EQ(encrypt(plain, u"中文"_qs), encrypt(plain, u"中a"_qs));
    EXPECT_NE(encrypt(plain, u"中文"_qs), encrypt(plain, u"中"_qs));  // one unit: D6 alone
    EXPECT_NE(encrypt(plain, u"KeepOutX"_qs), encrypt(plain, u"KeepOutY"_qs));
}

TEST(Crypt, CryptDefaultsToMd5AndRc4)
{
    EXPECT_EQ(CALG_MD5, 0x8003);
    EXPECT_EQ(CALG_RC4, 0x6801);
    auto crypt = pw::makeRef<Crypt>();
    pw::Variant data = bytesOf("50616765777269676874");
    const QByteArray expected = QByteArray::fromHex("f318447874cba982e830");
    EXPECT_EQ(crypt->EncryptData(data, u"KeepOutX"_qs).toBytes(), expected);
    EXPECT_EQ(crypt->EncryptData(data, u"KeepOutX"_qs, 0x8003, 0x6801).toBytes(), expected);
    EXPECT_EQ(data.toBytes(), QByteArray("Pagewright"));

    // Late-bound, with the algorithms left out.
    pw::Args args{data, "KeepOutX"};
    // The lower-case name is deliberate: late-bound names are matched without regard to case.
    EXPECT_EQ(pw::invoke(*crypt, u"encryptdata"_qs, pw::kMethod, args).toBytes(), expected);
    pw::Args back{pw::Variant::fromBytes(expected), "KeepOutX"};
    EXPECT_EQ(pw::invoke(*crypt, u"DecryptData"_qs, pw::kMethod, back).toBytes(), QByteArray("Pagewright"));
}

TEST(Crypt, OtherAlgorithmsAndKindsAreRefused)
{
    auto crypt = pw::makeRef<Crypt>();
    pw::Variant data = bytesOf("010203");
    struct Case {
        int32_t hash, cipher;
    } cases[] = {{0x8004, 0x6801}, {0x8003, 0x6602}, {0, 0}, {0x800C, 0x6610}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hash);
        EXPECT_EQ(errorOf([&] { modCrypt::EncryptBytes(data, "k", c.hash, c.cipher); }), pw::err::kInvalidCall);
        EXPECT_EQ(errorOf([&] { modCrypt::DecryptBytes(data, "k", c.hash, c.cipher); }), pw::err::kInvalidCall);
        EXPECT_EQ(errorOf([&] { crypt->EncryptData(data, "k", c.hash, c.cipher); }), pw::err::kInvalidCall);
        // No bytes: answered before the algorithms are looked at.
        EXPECT_FALSE(modCrypt::EncryptBytes(pw::Array(pw::vt::Byte), "k", c.hash, c.cipher).array().isSized());
    }
    pw::Variant text = "abc";
    // An array of variants is refused even though its one element holds a byte; the element type
    // of the array itself must be Byte.
    pw::Variant variants = pw::Array::fromList({pw::Variant(uint8_t(1))});
    EXPECT_EQ(errorOf([&] { crypt->EncryptData(text, "k"); }), pw::err::kTypeMismatch);
    EXPECT_EQ(errorOf([&] { crypt->DecryptData(variants, "k"); }), pw::err::kTypeMismatch);
}
