#include "platform/Cp936.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <QList>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace pw;

QString text(const std::u32string& s) { return QString::fromUcs4(s.data(), static_cast<qsizetype>(s.size())); }

std::string hex(const QByteArray& bytes) { return bytes.toHex(' ').toStdString(); }

std::string codePoints(const QString& s)
{
    std::string out;
    for (char32_t cp : s.toUcs4()) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%sU+%04X", out.empty() ? "" : " ", static_cast<unsigned>(cp));
        out += buf;
    }
    return out;
}

// glibc as the reference codec.
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (ok()) iconv_close(cd_);
    }
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Empty result when the input cannot be converted as a whole.
    QByteArray run(QByteArray in)
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char out[16];
        char* inPtr = in.data();
        size_t inLeft = static_cast<size_t>(in.size());
        char* outPtr = out;
        size_t outLeft = sizeof out;
        if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return {};
        return QByteArray(out, static_cast<qsizetype>(sizeof out - outLeft));
    }

private:
    iconv_t cd_;
};

QByteArray utf16le(char32_t cp)
{
    QByteArray out;
    for (QChar c : QString::fromUcs4(&cp, 1)) {
        out.append(static_cast<char>(c.unicode() & 0xFF));
        out.append(static_cast<char>(c.unicode() >> 8));
    }
    return out;
}

QString fromUtf16le(const QByteArray& bytes)
{
    QString out;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        out.append(
            QChar(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8)));
    return out;
}

TEST(Cp936, KnownCodesEncodeAndDecode)
{
    const struct {
        std::u32string text;
        const char* bytes;
    } cases[] = {
        {U"超文本文档", "b3acce c4b1be cec4 b5b5"},
        {U"€", "80"},
        {U"A€B", "418042"},
        {U"\u0080", "81308130"},  // first four-byte code
        {U"\u0100", "81308b38"},
        {U"\uFFFF", "8431a439"},  // last BMP four-byte code
        {U"\uE000", "aaa1"},      // user-defined area: GB18030 two bytes
        {U"\uFE10", "a6d9"},
        {U"\uE78D", "84318236"},  // GB18030-2022 codes glibc lacks
        {U"\uE81E", "82359037"},
        {U"\uE816", "fe51"},
        {U"\U00010000", "90308130"},
        {U"\U0001F600", "9439fc36"},
        {U"\U00020087", "95329031"},  // glibc writes fe51, GB18030 four bytes
        {U"\U0010FFFF", "e3329a35"},
        {U"x\U0001F600\u4E2Dy", "78 9439fc36 d6d0 79"},
    };
    for (const auto& c : cases) {
        const QString s = text(c.text);
        const QByteArray bytes = QByteArray::fromHex(QByteArray(c.bytes).replace(' ', ""));
        EXPECT_EQ(hex(cp936::encode(s)), hex(bytes)) << codePoints(s);
        EXPECT_EQ(codePoints(cp936::decode(bytes)), codePoints(s)) << hex(bytes);
    }
}

TEST(Cp936, AgreesWithIconvWhereIconvKnowsTheCode)
{
    Iconv toCp936("CP936", "UTF-16LE");
    Iconv toGb18030("GB18030", "UTF-16LE");
    Iconv fromCp936("UTF-16LE", "CP936");
    Iconv fromGb18030("UTF-16LE", "GB18030");
    ASSERT_TRUE(toCp936.ok() && toGb18030.ok() && fromCp936.ok() && fromGb18030.ok());

    std::vector<std::string> mismatches;
    for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const QByteArray in = utf16le(cp);
        QByteArray expected = toCp936.run(in);
        if (expected.isEmpty()) expected = toGb18030.run(in);
        // glibc gives six supplementary ideographs GBK codes; KnownCodes pins ours.
        if (expected.isEmpty() || (cp > 0xFFFF && expected.size() != 4)) continue;
        const QByteArray actual = cp936::encode(QString::fromUcs4(&cp, 1));
        if (actual != expected)
            mismatches.push_back("encode " + codePoints(QString::fromUcs4(&cp, 1)) + ": " + hex(actual) + " want " +
                                 hex(expected));
    }

    // Every double byte: CP936's meaning first, else GB18030's.
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const QByteArray in{static_cast<char>(lead), static_cast<char>(trail)};
            QString expected = fromUtf16le(fromCp936.run(in));
            if (expected.isEmpty()) expected = fromUtf16le(fromGb18030.run(in));
            // € belongs to 0x80 in CP936; supplementary answers are glibc's own.
            if (expected.isEmpty() || expected == u"€" || expected.size() != 1) continue;
            const QString actual = cp936::decode(in);
            if (actual != expected)
                mismatches.push_back("decode " + hex(in) + ": " + codePoints(actual) + " want " + codePoints(expected));
        }
    }
    EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " mismatches, first: " << mismatches.front();
}

TEST(Cp936, EveryBmpCharacterRoundTrips)
{
    QString all;
    std::vector<std::string> failures;
    for (char32_t cp = 0; cp <= 0xFFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const QString s = QString::fromUcs4(&cp, 1);
        all += s;
        const QByteArray bytes = cp936::encode(s);
        if (cp936::decode(bytes) != s || (cp != '?' && bytes.contains('?')))
            failures.push_back(codePoints(s) + " -> " + hex(bytes));
    }
    EXPECT_TRUE(failures.empty()) << failures.size() << " failures, first: " << failures.front();
    // Concatenated codes must not run into each other.
    EXPECT_TRUE(cp936::decode(cp936::encode(all)) == all);
}

TEST(Cp936, LoneSurrogatesBecomeQuestionMarks)
{
    const struct {
        std::u16string text;
        const char* bytes;
    } cases[] = {
        {u"A\xD800"
         u"B",
         "A?B"},
        {u"\xDC00\xD800", "??"},
        {u"x\xD83D", "x?"},
        {u"\xDE00y", "?y"},
    };
    for (const auto& c : cases) {
        const QString s = QString::fromUtf16(c.text.data(), static_cast<qsizetype>(c.text.size()));
        EXPECT_EQ(cp936::encode(s), QByteArray(c.bytes)) << codePoints(s);
    }
}

TEST(Cp936, InvalidBytesDecodeToReplacementAndResync)
{
    const struct {
        const char* bytes;
        std::u32string text;
    } cases[] = {
        {"41b3", U"A\uFFFD"},     // double byte cut off at the end
        {"b32042", U"\uFFFD B"},  // trail byte out of range
        {"817f", U"\uFFFD\u007F"},
        {"ff41", U"\uFFFDA"},
        {"813081", U"\uFFFD0\uFFFD"},        // four-byte code cut off
        {"81308140", U"\uFFFD0丂"},          // bad fourth byte; 81 40 is a double byte
        {"8431a53041", U"\uFFFD1\uFFFD0A"},  // past the last BMP code
        {"85308130", U"\uFFFD0\uFFFD0"},     // between BMP and supplementary leads
        {"e3329a36", U"\uFFFD2\uFFFD6"},     // past U+10FFFF
        {"fe", U"\uFFFD"},
    };
    for (const auto& c : cases) {
        const QByteArray bytes = QByteArray::fromHex(c.bytes);
        // Exact-size heap copy so a sanitizer sees any read past the end.
        const std::vector<char> exact(bytes.begin(), bytes.end());
        EXPECT_EQ(codePoints(cp936::decode(exact.data(), static_cast<qsizetype>(exact.size()))),
                  codePoints(text(c.text)))
            << c.bytes;
    }
}

TEST(Cp936, DecodeStopsAtTheGivenSize)
{
    const char buffer[] = "\xB3\xAC\x90\x30\x81\x30";
    EXPECT_EQ(cp936::decode(buffer, 1), QString(QChar(0xFFFD)));
    EXPECT_EQ(codePoints(cp936::decode(buffer, 5)), "U+8D85 U+FFFD U+0030 U+FFFD");
    EXPECT_EQ(codePoints(cp936::decode(buffer, 6)), "U+8D85 U+10000");
    EXPECT_TRUE(cp936::decode(nullptr, 0).isEmpty());
}

// Decoded piece by piece, the bytes a piece leaves handed in again before
// the next piece, any cut gives what one decode of the whole gives.
TEST(Cp936, DecodingInPiecesCutAnywhereGivesTheWholeDecode)
{
    // ASCII runs past eight bytes, double bytes, BMP and supplementary
    // four-byte codes, invalid and cut-off sequences.
    const QByteArray bytes = QByteArray::fromHex(
        "4142434445464748494ab3ac8130813090308130e3329a3641b3fe81308140ff41"
        "8431a5304185308130b3204281308139ee3a4b4c4d4e4f505152b3");
    const QString whole = cp936::decode(bytes);
    for (qsizetype piece = 4; piece <= bytes.size(); ++piece) {
        SCOPED_TRACE(piece);
        std::vector<char16_t> out(size_t(bytes.size()));
        qsizetype written = 0;
        for (qsizetype at = 0; at < bytes.size();) {
            const qsizetype size = std::min(piece, bytes.size() - at);
            const bool last = at + size == bytes.size();
            // Exact-size copy so a sanitizer sees any read past the piece.
            const std::vector<char> exact(bytes.begin() + at, bytes.begin() + at + size);
            qsizetype used = 0;
            written += cp936::decodeTo(out.data() + written, exact.data(), size, last, used);
            ASSERT_GT(used, 0);
            ASSERT_GE(used, last ? size : size - (cp936::kLongestSequence - 1));
            at += used;
        }
        EXPECT_EQ(codePoints(QString::fromUtf16(out.data(), written)), codePoints(whole));
    }
}

}  // namespace

// The tables cost half a megabyte; a process that converts only ASCII (the
// keys and headers of most files) never builds them. Run in a fresh process,
// since earlier tests here build them.
TEST(Cp936, AsciiAloneBuildsNoTables)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const QByteArray bytes = pw::cp936::encode(QStringLiteral("Key: value 0123"));
            const bool plain = pw::cp936::decode(bytes) == QStringLiteral("Key: value 0123") &&
                               pw::cp936::encodedSize(u"ascii") == 5 && !pw::cp936::tablesBuilt();
            const bool wide =
                pw::cp936::encode(QStringLiteral("页")) == QByteArray("\xD2\xB3") && pw::cp936::tablesBuilt();
            std::_Exit(plain && wide ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Code page 936's own double bytes decode through their own table; a code
// only GB18030 gives (here the first user-defined one) needs the whole
// tables, and decodes the same as when they came first.
TEST(Cp936, OwnDoubleBytesDecodeWithoutTheWholeTables)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool own = pw::cp936::decode(QByteArray("\xD2\xB3\xC3\xE6")) == QStringLiteral("页面") &&
                             !pw::cp936::tablesBuilt();
            const bool userDefined =
                pw::cp936::decode(QByteArray("\xAA\xA1")) == QString(QChar(0xE000)) && pw::cp936::tablesBuilt();
            std::_Exit(own && userDefined ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// The tables are made when first needed, decoding's own one apart: the codes
// are the same whichever direction a process converts first. Fresh processes,
// since earlier tests here build both.
TEST(Cp936, EitherDirectionFirstGivesTheSameCodes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        char16_t unit;
        QByteArray bytes;
    } codes[] = {
        {u'页', QByteArray("\xD2\xB3")},              // code page 936
        {u'\u00B7', QByteArray("\xA1\xA4")},          // code page 936, below its ideographs
        {u'\u20AC', QByteArray("\x80")},              // the euro sign's one byte
        {u'\u0080', QByteArray("\x81\x30\x81\x30")},  // GB18030's four bytes
        {u'\uE78D', QByteArray("\x84\x31\x82\x36")},  // a fallback of ours
        {u'\uE816', QByteArray("\xFE\x51")},          // a fallback to two bytes
    };
    auto encodes = [&] {
        for (const auto& c : codes)
            if (pw::cp936::encode(QString(QChar(c.unit))) != c.bytes) return false;
        return true;
    };
    auto decodes = [&] {
        for (const auto& c : codes)
            if (pw::cp936::decode(c.bytes) != QString(QChar(c.unit))) return false;
        return true;
    };
    EXPECT_EXIT(std::_Exit(decodes() && encodes() && decodes() ? 0 : 1), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::_Exit(encodes() && decodes() && encodes() ? 0 : 1), testing::ExitedWithCode(0), "");
}
