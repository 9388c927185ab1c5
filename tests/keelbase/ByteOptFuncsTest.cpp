/*
 * Checks the functions that search, compare, write, insert, remove and replace within byte arrays,
 * and those that turn values into bytes and back. Most tests run a table of cases, with texts or
 * hex strings as the expected content. Two ways of refusing bad input run through them: some
 * functions raise and leave the target as it was, others return a count, a flag or an unchanged
 * copy without raising. An array that was never sized stands for "no bytes" and is checked apart
 * from its content, because it reads as the same empty text as an array of length 0.
 */
#include "TestSupport.h"
#include "keelbase/core/Lib.h"
#include "keelbase/storage/modByteOptFuncs.h"
#include "platform/Dispatch.h"

#include <gtest/gtest.h>

#include <string>

using namespace keelbase;
using namespace keelbase::modByteOptFuncs;
using pw::Variant;
using testsupport::errorOf;

namespace {

Variant bytes(const QByteArray& b) { return Variant::fromBytes(b); }
Variant hex(const char* h) { return Variant::fromBytes(QByteArray::fromHex(h)); }
// A byte array without bounds. It is still of the byte array kind, which sets it apart from an
// Empty value.
Variant neverSized() { return pw::Array(pw::vt::Byte); }

// toBytes() gives no bytes for both a never-sized array and one of length 0, so tests that care
// about the difference ask here.
bool isNeverSized(const Variant& v) { return v.isByteArray() && !v.array().isSized(); }

// The bytes as hex; "" for no bytes.
std::string hexOf(const Variant& v) { return v.toBytes().toHex().toStdString(); }
std::string textOf(const Variant& v) { return v.toBytes().toStdString(); }

// An object that can write itself to a stream; its bytes are exactly what Save writes, with
// nothing added. Plain is the counterpart that cannot save itself.
class SavesItself : public pw::IPersistStream {
public:
    explicit SavesItself(QByteArray data) : data_(std::move(data)) {}
    void Save(pw::SystemStream& stream) override { stream.write(data_); }

private:
    QByteArray data_;
};

class Plain : public virtual pw::Object {};

}  // namespace

// ---------------------------------------------------------------- search

TEST(ByteOptSearch, BytInStrFindsAnsiBytes)
{
    // The expected position counts from the start of the data and not from the start argument:
    // searching "abcabc" from 3 answers 3. "Host: a" is 7 bytes and the line break 2, so the
    // header name is found at 9.
    struct Case {
        int32_t start;
        QByteArray data;
        QString text;
        int32_t mode;
        int32_t expected;
    } cases[] = {
        {0, "abc", "", 0, -1},
        {0, "\r\n\r\nbody", "\r\n\r\n", 0, 0},
        {0, "Host: a\r\nContent-Length: 5", "content-length", 1, 9},
        {0, "Content-Length: 5", "content-length", 1, 0},
        {0, "Content-Length: 5", "content-length", 0, -1},
        {3, "abcabc", "abc", 0, 3},
        {4, "abcabc", "abc", 0, -1},
        {4, "abcABC", "abc", 1, -1},
        {6, "abcabc", "c", 0, -1},  // start past the last byte
        {0, "aB", "abc", 1, -1},    // would run past the end
        {0, "abc", "b", 2, -1},     // no such mode
        {0, "", "a", 0, -1},
        {0, "x\xD6\xD0", QString::fromUtf8("中"), 1, 1},
        // Bytes above 0x7F are never folded, not even by 0x20.
        {0, "x\xF6\xF0", QString::fromUtf8("中"), 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.toStdString() + " / " + c.text.toStdString() + " mode " + std::to_string(c.mode));
        EXPECT_EQ(BytInStr(c.start, bytes(c.data), c.text, c.mode), c.expected);
    }
    EXPECT_EQ(BytInStr(0, neverSized(), "a", 0), -1);
    EXPECT_EQ(BytInStr(0, Variant(), "a", 0), -1);
}

TEST(ByteOptSearch, FoldingTouchesAsciiCapitalsOnly)
{
    EXPECT_EQ(LowerAscii('A'), 'a');
    EXPECT_EQ(LowerAscii('Z'), 'z');
    EXPECT_EQ(LowerAscii('@'), '@');
    EXPECT_EQ(LowerAscii('['), '[');
    EXPECT_EQ(LowerAscii(0xC1), 0xC1);
    // 0xe1 is 0xc1 + 0x20, the distance between a capital and its small letter in ASCII. It must
    // still not match, since only the bytes of A to Z are folded.
    EXPECT_EQ(FindBytes(0, hex("00e1"), hex("c1"), 1), -1);
    EXPECT_EQ(FindBytes(0, hex("00c1"), hex("c1"), 1), 1);
    // Differs from BytInStr, which finds nothing for a mode it does not know.
    EXPECT_EQ(FindBytes(1, bytes("xABx"), bytes("ab"), 7), 1);  // any mode but 0 folds
    EXPECT_EQ(FindBytes(0, bytes("abc"), neverSized(), 0), -1);
}

TEST(ByteOptSearch, NegativeStartRaisesByMode)
{
    // The same negative start raises 5 when comparing exactly and 9 when folding, so callers that
    // test the error number depend on the mode.
    EXPECT_EQ(errorOf([] { BytInStr(-1, bytes("abc"), "a", 0); }), 5);
    EXPECT_EQ(errorOf([] { BytInStr(-1, bytes("abc"), "a", 1); }), 9);
    EXPECT_EQ(errorOf([] { FindBytes(-1, bytes("abc"), bytes("a"), 0); }), 5);
    EXPECT_EQ(errorOf([] { FindBytes(-1, bytes("abc"), bytes("a"), 3); }), 9);
    // Arguments of the wrong kind are a type mismatch.
    EXPECT_EQ(errorOf([] { FindBytes(0, Variant("abc"), bytes("a"), 0); }), 13);
}

TEST(ByteOptSearch, LibBytInStrPassesThrough)
{
    auto lib = pw::makeRef<Lib>();
    // Without a mode the search is exact and finds the capital B at 3. With mode 1 the small b at
    // 1 matches first.
    EXPECT_EQ(lib->BytInStr(0, bytes("abcB"), "B"), 3);
    EXPECT_EQ(lib->BytInStr(0, bytes("abcB"), "B", Variant(1)), 1);
    // Late-bound names are found without regard to case.
    EXPECT_EQ(pw::invoke(lib, "bytinstr", pw::kMethod, {Variant(0), bytes("abcB"), Variant("B")}).toLong(), 3);
    EXPECT_EQ(pw::invoke(lib, "BytInStr", pw::kMethod, {Variant(0), bytes("abcB"), Variant("B"), Variant(1)}).toLong(),
              1);
    const pw::MemberTable* table = lib->memberTable();
    // Fixes the member's place in the table: putting another member between these two would change
    // its id and fail here.
    EXPECT_EQ(table->idOfName("BytInStr"), table->idOfName("Libs") + 1);
}

// ---------------------------------------------------------------- compare

TEST(ByteOptCompare, BytesEqualAtRanges)
{
    // A start of -1 aligns the end of other with the end of data, so the comparison begins at the
    // difference of their sizes: 3 - 2 = 1 for "abc" and "bc", but 3 - 4 = -1 for "abcd", which is
    // false. With a start given, a length of -1 takes the whole of other. With both at -1 the
    // sizes must match, and two empty arrays are not equal.
    struct Case {
        QByteArray data, other;
        int32_t mode, start, length;
        bool expected;
    } cases[] = {
        {"abc", "bc", 0, -1, 2, true},  // aligned with the end of data
        {"abc", "bc", 0, -1, -1, false},  {"abc", "abc", 0, -1, -1, true},  {"ABC", "abc", 1, -1, -1, true},
        {"ABC", "abc", 0, -1, -1, false}, {"", "", 0, -1, -1, false},       {"abc", "b", 0, 1, -1, true},
        {"abc", "bc", 0, 2, -1, false},                                      // ends past data
        {"abc", "c", 0, 3, 1, false},                                        // starts past data
        {"abc", "", 0, 0, 1, false},      {"abc", "abcd", 0, -1, 2, false},  // aligned start is negative
        {"abc", "ab", 0, 1, -2, false},   {"xbc", "ab", 0, 0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.toStdString() + " / " + c.other.toStdString());
        EXPECT_EQ(BytesEqualAt(bytes(c.data), bytes(c.other), c.mode, c.start, c.length), c.expected);
    }
    EXPECT_FALSE(BytesEqualAt(neverSized(), neverSized(), 0, -1, -1));
    // Data has two bytes to compare but other has only one, which raises; ranges that do not fit
    // data merely answer false.
    EXPECT_EQ(errorOf([] { BytesEqualAt(bytes("abc"), bytes("a"), 0, 0, 2); }), 9);
}

TEST(ByteOptCompare, UpperIndex)
{
    // No bytes gives -1, whether or not the array was ever sized, so the result plus 1 is the
    // number of bytes.
    EXPECT_EQ(UpperIndex(neverSized()), -1);
    EXPECT_EQ(UpperIndex(bytes("")), -1);
    EXPECT_EQ(UpperIndex(bytes("abc")), 2);
}

// ---------------------------------------------------------------- writes

TEST(ByteOptWrite, WriteBytesAtSetsTheLength)
{
    const Variant ten = hex("0102030405060708090a");
    // The new length is position + count, whether that shortens or extends the target: 2 + 1 = 3
    // bytes, 12 + 1 = 13. The source has two bytes, but with a count of 1 only 7f is written.
    struct Case {
        int32_t position;
        const char* expected;
    } cases[] = {
        {2, "01027f"},                       // the tail is dropped
        {12, "0102030405060708090a00007f"},  // the gap is zero
        {10, "0102030405060708090a7f"},
        {0, "7f"},
    };
    for (const Case& c : cases) {
        Variant target = ten;
        WriteBytesAt(target, c.position, hex("7fee"), 1);
        EXPECT_EQ(hexOf(target), c.expected) << c.position;
    }
    EXPECT_EQ(hexOf(ten), "0102030405060708090a");  // a copy was changed, not the original

    // An Empty target becomes a byte array, with the skipped position 0 filled with zero.
    Variant empty;
    WriteBytesAt(empty, 1, hex("aa"), 1);
    EXPECT_EQ(hexOf(empty), "00aa");
}

TEST(ByteOptWrite, WriteBytesAtRefusesWithTheTargetUnchanged)
{
    struct Case {
        int32_t position;
        Variant source;
        int32_t count;
    } cases[] = {
        {2, hex("aa"), 0},
        {2, neverSized(), 1},
        {2, hex("aa"), 2},  // source shorter than count
        {-1, hex("aa"), 1},
    };
    // The checks come before any change, so a caller that catches the error still has its old
    // bytes.
    for (const Case& c : cases) {
        Variant target = hex("01020304");
        EXPECT_EQ(errorOf([&] { WriteBytesAt(target, c.position, c.source, c.count); }), 9);
        EXPECT_EQ(hexOf(target), "01020304");
    }
    // A target that is not a byte array is a type mismatch, not a range error.
    Variant text("abc");
    EXPECT_EQ(errorOf([&] { WriteBytesAt(text, 0, hex("aa"), 1); }), 13);
}

TEST(ByteOptWrite, WriteValueAtConvertsTheValue)
{
    // Unlike WriteBytesAt, unusable input does not raise: the result is 0 and the target stays as
    // it was. For "xyz" with start 1 and count 1 only y (79) is written, at position 4 behind
    // "abcd". The number 1 becomes four bytes, lowest first.
    struct Case {
        Variant value;
        int32_t position, start, count;
        int32_t written;
        const char* expected;
    } cases[] = {
        {QString::fromUtf8("中文"), 0, 0, -1, 4, "d6d0cec4"},
        {"xy", 1, 0, -1, 2, "617879"},  // the tail after the bytes is dropped
        {"xyz", 4, 1, 1, 1, "6162636479"},
        {int32_t(1), 2, 9, 9, 4, "616201000000"},  // range ignored for numbers
        {"", 0, 0, -1, 0, "61626364"},
        {"xy", -1, 0, -1, 0, "61626364"},
        {"xy", 0, 2, -1, 0, "61626364"},
        {Variant(), 0, 0, -1, 0, "61626364"},
    };
    for (const Case& c : cases) {
        Variant target = bytes("abcd");
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(WriteValueAt(target, c.value, c.position, c.start, c.count), c.written);
        EXPECT_EQ(hexOf(target), c.expected);
    }
    // A target without bytes takes the value at position 0 and becomes sized.
    Variant fresh = neverSized();
    EXPECT_EQ(WriteValueAt(fresh, QString::fromUtf8("中文"), 0, 0, -1), 4);
    EXPECT_EQ(hexOf(fresh), "d6d0cec4");
}

TEST(ByteOptWrite, AppendsGoAtTheEnd)
{
    Variant target;
    AppendString(target, "GET ");
    // Empty text and a never-sized source append nothing and do not raise.
    AppendString(target, "");
    AppendBytes(target, bytes("/a"));
    AppendBytes(target, neverSized());
    // The range takes two characters from index 0, so the "!" is left out.
    EXPECT_EQ(AppendValue(target, "\r\n!", 0, 2), 2);
    EXPECT_EQ(AppendValue(target, int16_t(1), 0, -1), 2);
    // 4 + 2 + 2 + 2 bytes. The length is given because the last byte is zero, where a plain C
    // string would end.
    EXPECT_EQ(textOf(target), std::string("GET /a\r\n\x01\x00", 10));
    EXPECT_EQ(errorOf([&] { AppendBytes(target, Variant("x")); }), 13);
}

// ---------------------------------------------------------------- inserts

TEST(ByteOptInsert, InsertValueAtNeedsAnIndexOfTheTarget)
{
    // The position must be the index of an existing byte, so for "abc" 0 to 2 will do and 3 will
    // not; adding at the end is left to the append functions. A never-sized target has no index at
    // all, so even 0 inserts nothing.
    struct Case {
        Variant target;
        int32_t position;
        Variant value;
        int32_t inserted;
        std::string expected;
    } cases[] = {
        {bytes("abc"), 1, "xy", 2, "axybc"}, {bytes("abc"), 0, bytes("xyz"), 3, "xyzabc"},
        {bytes("abc"), 3, "x", 0, "abc"},  // no insertion at the end
        {bytes("abc"), -1, "x", 0, "abc"},   {bytes("abc"), 1, "", 0, "abc"},
        {neverSized(), 0, "x", 0, ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(InsertValueAt(c.target, c.position, c.value, 0, -1), c.inserted);
        EXPECT_EQ(textOf(c.target), c.expected);
    }
}

TEST(ByteOptInsert, InsertBytesMovesTheTail)
{
    Variant target = bytes("abc");
    // Takes two bytes of the source from index 1, "yz", and puts them before the "b".
    InsertBytes(target, 1, bytes("xyz"), 1, 2);
    EXPECT_EQ(textOf(target), "ayzbc");

    // Where InsertValueAt answers 0, this raises. A count of -1 does not mean "the rest" here but
    // is refused like any other negative count.
    struct Case {
        Variant target;
        int32_t position, sourceStart, count;
    } refused[] = {
        {neverSized(), 0, 0, 1},  {bytes("abc"), 3, 0, 1},  // at the end
        {bytes("abc"), -1, 0, 1}, {bytes("abc"), 0, 2, 2},  // past the source
        {bytes("abc"), 0, -1, 1}, {bytes("abc"), 0, 0, -1},
    };
    for (Case& c : refused) {
        // Kept for comparing by kind and content, since a never-sized target must not turn into an
        // array of length 0.
        Variant before = c.target;
        EXPECT_EQ(errorOf([&] { InsertBytes(c.target, c.position, bytes("xyz"), c.sourceStart, c.count); }), 9);
        EXPECT_TRUE(c.target.sameAs(before));
    }
}

// ---------------------------------------------------------------- removal

TEST(ByteOptRemove, RemoveBytesWithinTheTargetOnly)
{
    // A range is removed only if it lies wholly inside the five bytes: start 3 with count 2 ends
    // exactly at 5 and works, count 3 would end at 6 and removes nothing. It is not cut down to
    // fit.
    struct Case {
        int32_t start, count;
        std::string expected;
    } cases[] = {
        {1, 3, "ae"},     {3, 3, "abcde"}, {1, 0, "abcde"}, {1, -2, "abcde"},
        {-1, 2, "abcde"}, {5, 1, "abcde"}, {3, 2, "abc"},   {0, 5, ""},
    };
    for (const Case& c : cases) {
        Variant target = bytes("abcde");
        // The answer is false whether or not bytes were removed, so callers cannot use it to tell.
        EXPECT_FALSE(RemoveBytes(target, c.start, c.count));
        EXPECT_EQ(textOf(target), c.expected) << c.start << "," << c.count;
        // Removing all bytes leaves a never-sized array, not one of length 0.
        EXPECT_EQ(isNeverSized(target), c.expected.empty());
    }
}

TEST(ByteOptRemove, CutBytesIgnoresRangesOutsideTheTarget)
{
    Variant target = bytes("abcde");
    // Neither a negative count nor a range ending past the target (4 + 2 = 6 of 5 bytes) raises;
    // both leave the bytes alone.
    CutBytes(target, 1, -1);
    CutBytes(target, 4, 2);
    EXPECT_EQ(textOf(target), "abcde");
    CutBytes(target, 0, 2);
    EXPECT_EQ(textOf(target), "cde");
}

// ---------------------------------------------------------------- replacement

TEST(ByteOptReplace, ReplaceBytesOccurrences)
{
    // A length of -1 reaches to the end and times of -1 sets no limit. A start above 0 limits the
    // search but not the result: bytes before it are copied, so "abab" from 1 gives "abxyz". A
    // length of 3 covers only "aba", and the second "ab" does not fit in it. After a match the
    // search goes on behind it, so "aaa" has one "aa" and gives "ba".
    struct Case {
        QByteArray data;
        Variant find, replacement;
        int32_t start, length, times, mode;
        std::string expected;
    } cases[] = {
        {"abab", "ab", "xyz", 0, -1, -1, 0, "xyzxyz"},
        {"abab", "ab", "xyz", 0, -1, 1, 0, "xyzab"},
        {"abab", "ab", "xyz", 1, -1, -1, 0, "abxyz"},
        {"abab", "ab", "xyz", 0, 3, -1, 0, "xyzab"},  // the second one ends past the range
        {"abab", "ab", "", 0, -1, -1, 0, ""},
        {"xabab", "ab", "", 0, -1, -1, 0, "x"},
        {"AB", "ab", "xyz", 0, -1, -1, 1, "xyz"},
        {"AB", "ab", "xyz", 0, -1, -1, 0, "AB"},
        {"AB", "AB", "xyz", 1, -1, -1, 0, "AB"},  // whole-array match needs start 0
        {"aaa", "aa", "b", 0, -1, -1, 0, "ba"},   // no overlap
        {"abab", "ab", "c", 0, 100, -1, 0, "cc"},
        {"aXbXc", "x", "--", 0, -1, -1, 1, "a--b--c"},
        {"abab", bytes("b"), int16_t(0x4141), 0, -1, -1, 0, "aAAaAA"},
        // refused: the unchanged copy
        {"abab", "ab", "x", -1, -1, -1, 0, "abab"},
        {"abab", "ab", "x", 4, -1, -1, 0, "abab"},
        {"abab", "ab", "x", 0, 0, -1, 0, "abab"},
        {"abab", "ab", "x", 0, -2, -1, 0, "abab"},
        {"abab", "ab", "x", 0, -1, 0, 0, "abab"},
        {"abab", "ab", "x", 0, -1, -2, 0, "abab"},
        {"abab", "", "x", 0, -1, -1, 0, "abab"},
        {"ab", "abc", "x", 0, -1, -1, 0, "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.toStdString() + " -> " + c.expected);
        // Kept in a variable to check afterwards that the replacement was made in a copy.
        Variant data = bytes(c.data);
        Variant result = ReplaceBytes(data, c.find, c.replacement, c.start, c.length, c.times, c.mode);
        EXPECT_EQ(textOf(result), c.expected);
        EXPECT_EQ(textOf(data), c.data.toStdString());
    }
    EXPECT_TRUE(isNeverSized(ReplaceBytes(neverSized(), "a", "b", 0, -1, -1, 0)));
}

TEST(ByteOptReplace, ReplaceRangeByLength)
{
    // The value may be longer or shorter than the range it replaces: one byte at 1 replaced by
    // "xyz" gives "axyzc". A range that does not fit, such as start 2 with length 2, gives back
    // the bytes unchanged. So does a length of 0, which means this cannot be used to insert.
    struct Case {
        int32_t start, length;
        Variant value;
        std::string expected;
    } cases[] = {
        {2, 1, "xyz", "abxyz"}, {0, 2, "z", "zc"},  {1, 1, "", "ac"},    {0, 3, "xyz", "xyz"}, {1, 1, "xyz", "axyzc"},
        {0, 3, Variant(), ""},  {2, 2, "x", "abc"}, {-1, 1, "x", "abc"}, {0, 0, "x", "abc"},   {3, 1, "x", "abc"},
    };
    for (const Case& c : cases) {
        Variant data = bytes("abc");
        EXPECT_EQ(textOf(ReplaceRange(data, c.start, c.length, c.value)), c.expected) << c.start << "," << c.length;
        EXPECT_EQ(textOf(data), "abc");
    }
}

// ---------------------------------------------------------------- value bytes

TEST(ValueBytes, TypeCodeSeesObjectsAs9)
{
    auto obj = pw::makeRef<Plain>();
    // Objects answer 9 however they are held, and so does Nothing.
    EXPECT_EQ(TypeCode(Variant(obj)), 9);
    EXPECT_EQ(TypeCode(Variant::unknown(obj)), 9);
    EXPECT_EQ(TypeCode(Variant(nullptr)), 9);
    // 8192 for an array plus 17, the code of a single Byte.
    EXPECT_EQ(TypeCode(bytes("a")), 8209);
    EXPECT_EQ(TypeCode(Variant("a")), 8);
    EXPECT_EQ(TypeCode(Variant()), 0);
}

TEST(ValueBytes, VariantToBytesByKind)
{
    // Minus 5 with one decimal place. In the expected bytes, 01 is that scale, 80 the sign, and 05
    // the start of the low part, lowest byte first.
    pw::Decimal decimal{0, 5, 1, true};  // -0.5
    // Numbers are stored lowest byte first at the width of their kind. Currency gives its scaled
    // whole number, here 10000 = 0x2710, and text gives its ANSI bytes without a length.
    struct Case {
        Variant value;
        const char* hex;
    } cases[] = {
        {true, "ffff"},
        {false, "0000"},
        {pw::Currency{10000}, "1027000000000000"},
        {int16_t(-2), "feff"},
        {int32_t(1), "01000000"},
        {1.0f, "0000803f"},
        {1.0, "000000000000f03f"},
        {pw::Date{1.0}, "000000000000f03f"},
        {uint8_t(0xab), "ab"},
        {decimal,
         "0e0001800000000005000000"
         "00000000"},
        {QString::fromUtf8("中文"), "d6d0cec4"},
        {hex("00ff"), "00ff"},
        {"", ""},
        {Variant(), ""},
        {Variant::null(), ""},
        {Variant(pw::makeRef<SavesItself>("xy")), "7879"},  // persisted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        Variant result = VariantToBytes(c.value);
        EXPECT_EQ(hexOf(result), c.hex);
        // An empty expected text means that there are no bytes, and the result must then be never
        // sized.
        EXPECT_EQ(isNeverSized(result), *c.hex == 0);
    }
}

TEST(ValueBytes, PersistToBytesByKind)
{
    // Text differs from VariantToBytes: four bytes with the length in bytes come first, then two
    // bytes for each character, so "ab" starts with 4. Empty text still yields its four zero
    // bytes, while arrays, Empty, Null and objects that cannot save themselves yield none.
    struct Case {
        Variant value;
        const char* hex;
    } cases[] = {
        {"ab", "0400000061006200"},
        {QString::fromUtf8("中"), "020000002d4e"},
        {"", "00000000"},
        {true, "ffff"},
        {int32_t(-1), "ffffffff"},
        {pw::Currency{1}, "0100000000000000"},
        {uint8_t(7), "07"},
        {Variant(), ""},
        {Variant::null(), ""},
        {Variant::missing(), ""},
        {hex("0102"), ""},
        {pw::Array::fromList({Variant(1)}), ""},
        {Variant(pw::makeRef<Plain>()), ""},
        {Variant(nullptr), ""},
        {Variant(pw::makeRef<SavesItself>("")), ""},
        {Variant::unknown(pw::makeRef<SavesItself>("abc")), "616263"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        Variant result = PersistToBytes(c.value);
        EXPECT_EQ(hexOf(result), c.hex);
        EXPECT_EQ(isNeverSized(result), *c.hex == 0);
    }
}

TEST(ValueBytes, StreamToBytesTakesTheWholeContent)
{
    auto stream = pw::makeRef<pw::SystemStream>(QByteArray("abc"));
    // The stream stands at 2, yet all of "abc" must come back.
    stream->seek(2);
    EXPECT_EQ(textOf(StreamToBytes(stream)), "abc");
    EXPECT_TRUE(isNeverSized(StreamToBytes(nullptr)));
    // A stream without content gives the same result as no stream at all.
    EXPECT_TRUE(isNeverSized(StreamToBytes(pw::makeRef<pw::SystemStream>())));
}

TEST(ValueBytes, ValueRangeToBytesCases)
{
    // For text the range counts characters and not bytes: start 1 and count 1 of the two Chinese
    // characters give the two bytes of the second. For byte arrays it counts bytes. Numbers ignore
    // the range, and so do empty text and arrays without bytes, which succeed with nothing.
    struct Case {
        Variant value;
        int32_t position, start, count;
        bool ok;
        const char* hex;
    } cases[] = {
        {"abc", 0, 1, -1, true, "6263"},
        {"abc", 0, 1, 3, false, ""},
        {"abc", 0, 3, -1, false, ""},
        {"abc", 0, -1, 1, false, ""},
        {"abc", 0, 0, 0, false, ""},
        {"abc", -1, 0, -1, false, ""},
        {"abc", 7, 0, 1, true, "61"},  // the position is only tested
        {QString::fromUtf8("中文"), 0, 0, -1, true, "d6d0cec4"},
        {QString::fromUtf8("中文"), 0, 1, 1, true, "cec4"},
        {"", 0, 5, 5, true, ""},
        {hex("010203"), 0, 0, -1, true, "010203"},
        {hex("010203"), 0, 1, 1, true, "02"},
        {hex("010203"), 0, 2, 2, false, ""},
        {neverSized(), 0, 5, 5, true, ""},
        {int32_t(1), 0, 9, 9, true, "01000000"},
        {Variant(pw::makeRef<Plain>()), 0, 0, -1, false, ""},
        {Variant(), 0, 0, -1, false, ""},
        {Variant::null(), 0, 0, -1, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hex) + (c.ok ? " ok" : " refused"));
        // Both outputs start with recognisable values, because a refusal must leave the two of
        // them alone.
        Variant out("untouched");
        int32_t count = -7;
        EXPECT_EQ(ValueRangeToBytes(out, count, c.value, c.position, c.start, c.count), c.ok);
        if (c.ok) {
            EXPECT_EQ(hexOf(out), c.hex);
            EXPECT_EQ(count, out.toBytes().size());
        } else {
            EXPECT_EQ(out.toString(), "untouched");
            EXPECT_EQ(count, -7);
        }
    }
}

TEST(ValueBytes, BytesToVariantReadsWithinWidthAndSource)
{
    // A read takes the least of the length, the width of the kind and what is left in the source.
    // From "0102" at position 1 only 02 is left, so a Long becomes 2. Of seven bytes it takes
    // four, giving 0x04030201.
    struct Case {
        const char* source;
        int32_t type, position, length;
        Variant expected;
    } cases[] = {
        {"01000000", 3, 0, 4, int32_t(1)},
        {"ffff", 11, 0, 2, true},
        {"0000", 11, 0, 2, false},
        {"0100", 11, 0, 2, Variant::booleanFromRaw(1)},  // the stored word is kept
        {"41", 8, 0, 0, QString()},
        {"d6d0cec4", 8, 0, 4, QString::fromUtf8("中文")},
        {"d6d0cec4", 8, 2, 100, QString::fromUtf8("文")},  // stops at the end of the source
        {"010203", 8209, 1, 2, hex("0203")},
        {"010203", 8209, 1, 9, hex("0203")},
        {"0102", 3, 0, 2, int32_t(0x0201)},  // missing high bytes are 0
        {"01020304050607", 3, 0, 100, int32_t(0x04030201)},
        {"0102", 3, 1, 4, int32_t(2)},
        {"0102", 3, 0, 0, int32_t(0)},
        {"feff", 2, 0, 2, int16_t(-2)},
        {"0000803f", 4, 0, 4, 1.0f},
        {"000000000000f03f", 5, 0, 8, 1.0},
        {"1027000000000000", 6, 0, 8, pw::Currency{10000}},
        {"000000000000f03f", 7, 0, 8, pw::Date{1.0}},
        {"00ab", 17, 1, 5, uint8_t(0xab)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " as " + std::to_string(c.type));
        Variant out;
        BytesToVariant(hex(c.source), out, c.type, c.position, c.length);
        EXPECT_TRUE(out.sameAs(c.expected)) << out.toString().toStdString();
    }
    // Reading zero bytes as a byte array leaves a never-sized array.
    Variant out = neverSized();
    BytesToVariant(hex("01"), out, 8209, 0, 0);
    EXPECT_TRUE(isNeverSized(out));
}

TEST(ValueBytes, BytesToVariantLeavesOtherKindsAndRefusesOutsidePositions)
{
    // For these kinds nothing is read and nothing is raised; the output keeps its value. 14 is the
    // decimal, which VariantToBytes can write but this function does not read back.
    for (int32_t type : {14, 9, 0, 8204}) {
        Variant out("keep");
        BytesToVariant(hex("0e0001800000000005000000"), out, type, 0, 16);
        EXPECT_EQ(out.toString(), "keep") << type;
    }
    // The position must be an index of the source, also for text and even if little would be read,
    // and the length may not be negative. The output is unchanged after the error.
    struct Case {
        Variant source;
        int32_t type, position, length;
    } refused[] = {
        {hex("0102"), 3, 2, 4}, {hex("0102"), 3, -1, 4}, {neverSized(), 3, 0, 4},
        {hex("0102"), 8, 2, 1}, {hex("0102"), 3, 0, -1},
    };
    for (const Case& c : refused) {
        Variant out("keep");
        EXPECT_EQ(errorOf([&] { BytesToVariant(c.source, out, c.type, c.position, c.length); }), 9);
        EXPECT_EQ(out.toString(), "keep");
    }
}

TEST(ValueBytes, FixedWidthValuesReadBackTheirBytes)
{
    // Decimal is not among these, because it is not read back.
    const Variant values[] = {
        int16_t(-300), int32_t(-70000), 2.5f,        -1.25e300, pw::Currency{-123456789}, pw::Date{45000.75},
        true,          false,           uint8_t(200)};
    for (const Variant& v : values) {
        Variant raw = VariantToBytes(v);
        Variant out;
        // The kind is not stored in the bytes, so the reader has to be given the type code of the
        // original value. The length is the whole array.
        BytesToVariant(raw, out, TypeCode(v), 0, UpperIndex(raw) + 1);
        EXPECT_TRUE(out.sameAs(v)) << v.toString().toStdString();
    }
}
