// PropBag2 against damaged and hostile contents: every count and length is
// bounded by the bytes present, nesting is capped, and a bad read raises the
// malformed-contents error with the bag left empty.

#include "PropBagTestClasses.h"
#include "TestSupport.h"
#include "keelbase/core/Lib.h"
#include "keelbase/serial/PropBag2.h"
#include "keelbase/serial/StreamSerializerStatic.h"

#include <gtest/gtest.h>

using namespace bagtest;
using keelbase::PropBag2;
using keelbase::SerialAllowList;
using pw::Variant;

namespace {

constexpr int32_t kMalformed = keelbase::codec::kMalformedContents;

// Copies the value as it lies in memory, which gives the low byte first only on a little-endian
// machine.
QByteArray le32(int32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); }

// Writes a tag and then the value in the fewest bytes: 5 gives 00 05, 256 gives 01 00 01, 70000
// gives 02 70 11 01 00. Negative values never use the one-byte form, so -1 gives 01 FF FF.
QByteArray countField(int32_t v)
{
    if (v >= 0 && v <= 255) return hex("00") + char(v);
    if (v >= -32768 && v <= 32767) return hex("01") + QByteArray(reinterpret_cast<const char*>(&v), 2);
    return hex("02") + le32(v);
}

QByteArray text(const QByteArray& ascii) { return countField(int32_t(ascii.size())) + ascii; }

// Child contents holding `levels` nested TestLib.Node records, each as the
// entry "c"; base is where these contents start within their unit.
QByteArray chain(int levels, int base)
{
    // Six bytes: a count of one entry, the name "c" with its length, and 09 for an object value.
    // At level 0 a one-byte record closes the chain.
    const QByteArray prefix = countField(1) + text("c") + hex("09");
    if (levels == 0) return prefix + hex("01");
    // Nested contents are a unit of their own, so their offsets start again from 0.
    const QByteArray inner = chain(levels - 1, 0);
    const QByteArray head = hex("02") + text("TestLib.Node");
    const QByteArray tail = countField(int32_t(inner.size())) + inner;
    // The end offset counts from the start of the unit and includes its own four bytes. For
    // chain(1, 5) that is 5 + 6 + 15 + 4 + 9 = 39, exactly the length of header and chain
    // together.
    const int32_t end = base + int32_t(prefix.size() + head.size() + 4 + tail.size());
    return prefix + head + le32(end) + tail;
}

// These five bytes are why the callers pass 5 as the base to chain.
const QByteArray kBagHeader = hex("51 6F 01 01 00");

// One entry named "" holding the value bytes that follow its type field.
QByteArray entry(const char* typeAndValue) { return kBagHeader + hex("00 01 00 00") + hex(typeAndValue); }

// Returns the error number from loading the contents, or 0. The bag holds an entry beforehand, so
// a count of 0 after a failure shows that the old contents were dropped too and not only the
// half-read new ones.
int32_t readError(const QByteArray& contents, const SerialAllowList* allow = nullptr)
{
    auto bag = pw::makeRef<PropBag2>();
    bag->WriteProperty(QStringLiteral("old"), Variant(1.0));
    int32_t error = testsupport::errorOf([&] { bag->LetContents(bytesVariant(contents), allow); });
    if (error) {
        EXPECT_EQ(bag->Count(), 0);
    }
    return error;
}

class PropBag2HostileTest : public ::testing::Test {
protected:
    void SetUp() override { registerStandardThings(); }
    ScopedTestLib lib_;
    // Passed along wherever the contents hold object records, so that they are judged by their
    // bytes.
    SerialAllowList allow_ = allowAll();
};

}  // namespace

TEST_F(PropBag2HostileTest, DamagedContentsRaiseTheMalformedError)
{
    struct Case {
        const char* what;
        QByteArray contents;
    };
    // In entry(), 03 introduces a Long, and FF 03 20 an array of Longs, followed by the dimension
    // count and then the upper and lower bound. "More elements than bytes" claims an upper bound
    // of 100000 with no data behind it. The end offset of an object record must fit exactly:
    // nested contents of length 2 that start at byte 22 end at 24, so both 0x19 (25) and a length
    // that runs past 0x17 (23) are refused.
    const Case cases[] = {
        {"largest entry count", kBagHeader + hex("02 FF FF FF 7F")},
        {"negative entry count", kBagHeader + hex("01 FF FF")},
        {"count tag 3", kBagHeader + hex("03 01")},
        {"name longer than the contents", kBagHeader + hex("00 01 02 FF FF FF 7F 61")},
        {"negative name length", kBagHeader + hex("00 01 01 FE FF")},
        {"text value cut short", entry("08 00 05 61 62")},
        {"Long cut short", entry("03 01 02")},
        {"Decimal scale past 28", entry("0E 0E 00 1D 00 00 00 00 00 00 00 00 00 00 00 00 00")},
        {"Variant inside a Variant", entry("0C")},
        {"Date past the year 9999", entry("07 00 00 00 00 00 00 F0 7F")},
        {"largest upper bound", entry("FF 03 20 01 00 02 FF FF FF 7F 00 00")},
        {"more elements than bytes", entry("FF 03 20 01 00 02 A0 86 01 00 00 00")},
        {"upper bound below the lower", entry("FF 03 20 01 00 00 00 00 05")},
        {"negative dimension count", entry("FF 03 20 FF FF")},
        {"61 dimensions", entry("FF 03 20 3D 00")},
        {"overflowing N-D product", entry("FF 03 20 02 00 80 00 04 00 00 00 00 00 00 00 00 00 00 00 FF FF FF 7F 00 00 "
                                          "00 00 FF FF FF 7F 00 00 00 00")},
        {"negative N-D count", entry("FF 11 20 02 00 80 00 01 00 00 00 00 00 00 00 00 00 00 00 FF FF FF FF 00 00 00 00 "
                                     "01 00 00 00 00 00 00 00")},
        {"wrong element size",
         entry(
             "FF 03 20 02 00 80 00 08 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00"
             "01 00 00 00")},
        {"array of Unknown", entry("FF 0D 20 00 00")},
        {"array of an unknown kind", entry("FF 14 20 00 00")},
        {"more text elements than the budget", entry("FF 08 20 02 00 80 01 04 00 00 00 00 00 00 00 00 00 00 00 01 00 "
                                                     "01 00 00 00 00 00 01 00 00 00 00 00 00 00")},
        {"more byteless elements than the budget", entry("FF 0A 20 01 00 02 00 00 01 00 00 00")},
        {"record type 3", entry("09 03")},
        {"record type 0x41", entry("09 41 00 00")},
        {"record type 0x60", entry("09 60 00 00")},
        {"back-reference to an empty list", entry("09 42 00 00")},
        {"negative back-reference", entry("09 42 FF FF")},
        {"end offset past the contents", entry("09 02 00 03 61 2E 62 FF 00 00 00 00 01 00 00")},
        {"end offset before the record", entry("09 02 00 03 61 2E 62 00 00 00 00 00 01 00 00")},
        {"negative end offset", entry("09 02 00 03 61 2E 62 FF FF FF FF 00 01 00 00")},
        {"nested length past the end offset", entry("09 02 00 03 61 2E 62 17 00 00 00 00 05 00 00")},
        {"end offset past the nested contents", entry("09 02 00 03 61 2E 62 19 00 00 00 00 02 00 00 00")},
        {"stream record past the end", entry("09 08") + QByteArray(16, '\0') + le32(1000)},
        {"objects nested past the cap", kBagHeader + chain(257, 5)},
        {"cut-short header", hex("51 6F 01")},
    };
    // Each case goes through two ways of reading: LetContents raises the error, while Deserialize2
    // reports it by returning false.
    for (const Case& c : cases) {
        EXPECT_EQ(readError(c.contents, &allow_), kMalformed) << c.what;
        // Starts out as a real object, so Nothing afterwards proves that the failed read cleared
        // it.
        Variant none = Variant(pw::makeRef<Node>());
        EXPECT_FALSE(keelbase::Lib().StreamSerializer()->Deserialize2(bytesVariant(c.contents), none, {}, &allow_))
            << c.what;
        EXPECT_TRUE(none.isNothing()) << c.what;
    }
}

TEST_F(PropBag2HostileTest, LimitsAreInclusive)
{
    // One level fewer than the 257 refused above.
    EXPECT_EQ(readError(kBagHeader + chain(256, 5), &allow_), 0);
    // The upper bound 65535 with lower bound 0 makes 65536 elements; the table above refuses one
    // more. Elements that take no bytes can't be bounded by the length of the contents, so a fixed
    // cap has to hold.
    EXPECT_EQ(readError(entry("FF 0A 20 01 00 02 FF FF 00 00 00 00")), 0);  // 65536 byteless Errors
    // 0x3C is 60 dimensions, each with 8 zero bytes for its bounds; 0x3D, or 61, is refused above.
    EXPECT_EQ(readError(entry("FF 03 20 3C 00 80 00 04 00 00 00 00 00 00 00 00 00 00 00") + QByteArray(60 * 8, '\0')),
              0);  // 60 empty dimensions
}

TEST_F(PropBag2HostileTest, EveryCutOfValidContentsIsRefused)
{
    // The same objects are reached by several routes: shared is both the value and the child of
    // root, and root is stored under its own name and again inside thing. The cuts therefore also
    // fall in records for objects already met.
    auto shared = node(QStringLiteral("shared"), Variant(pw::Array::fromList({Variant(u"中"), Variant(2.5)})));
    auto root = node(QStringLiteral("root"), Variant(shared));
    root->child = shared;
    auto thing = pw::makeRef<BagThing>();
    thing->caption = Variant(root);
    auto bag = pw::makeRef<PropBag2>();
    bag->WriteProperty(QStringLiteral("root"), Variant(root));
    bag->WriteProperty(QStringLiteral("thing"), Variant(thing));
    bag->WriteProperty(QStringLiteral("grid"), Variant(pw::Array::sized(pw::vt::Double, {{0, 2}, {1, 2}})));
    const QByteArray contents = bytesOf(bag->Contents());
    // The whole must load first, or the refusals below would prove nothing about the cuts.
    EXPECT_EQ(readError(contents, &allow_), 0);
    // Runs up to one byte short of the whole; cuts to 0 or 1 bytes are not tried here.
    for (qsizetype n = 2; n < contents.size(); ++n) EXPECT_EQ(readError(contents.left(n), &allow_), kMalformed) << n;
}

TEST_F(PropBag2HostileTest, WritingRefusesWhatReadingWouldRefuse)
{
    pw::Ref<Node> top = node(QStringLiteral("0"));
    pw::Ref<Node> last = top;
    // The assignment yields the new child, so last moves down one node each time. With top this
    // makes 256 nodes, the deepest chain that may be written.
    for (int i = 1; i < 256; ++i) last = pw::refCast<Node>(last->child = node(QString::number(i)));
    EXPECT_EQ(testsupport::errorOf([&] { pw::makeRef<PropBag2>()->fWriteToByteArray(Variant(top)); }), 0);
    last->child = node(QStringLiteral("one too deep"));
    EXPECT_EQ(testsupport::errorOf([&] { pw::makeRef<PropBag2>()->fWriteToByteArray(Variant(top)); }),
              keelbase::codec::kTooDeep);

    Variant nested = Variant(int32_t(1));
    // Wraps the number in 257 arrays, one more than allowed; WriteProperty already refuses it,
    // before any contents are asked for.
    for (int i = 0; i < 257; ++i) nested = Variant(pw::Array::fromList({nested}));
    EXPECT_EQ(testsupport::errorOf([&] { pw::makeRef<PropBag2>()->WriteProperty(QStringLiteral("n"), nested); }),
              keelbase::codec::kTooDeep);
    // Each repeat is an array of Variants with one dimension and both bounds 0, so its single
    // element is the next level. The innermost value is the Long 1.
    auto deep = [](int levels) { return hex("FF 0C 20 01 00 00 00 00 00").repeated(levels) + hex("03 01 00 00 00"); };
    auto readDeep = [&](int levels) {
        return testsupport::errorOf([&] { pw::makeRef<PropBag2>()->fReadFromByteArray(bytesVariant(deep(levels))); });
    };
    // Reading stops at the same depth as writing but reports it as malformed contents, not as too
    // deep.
    EXPECT_EQ(readDeep(256), 0);
    EXPECT_EQ(readDeep(257), kMalformed);
}

TEST_F(PropBag2HostileTest, DamagedArgumentBlocksRaiseTheMalformedError)
{
    struct Case {
        const char* what;
        const char* block;
    };
    // A block starts with its length and its argument count, two bytes each, so a length of 3
    // can't even cover the header. In "argument running past the length", the Long needs bytes 4
    // to 8 while the block claims to end at 6.
    const Case cases[] = {
        {"argument count beyond the block", "05 00 02 00 03"},
        {"length beyond the data", "10 00 00 00"},
        {"length below the header", "03 00 00 00"},
        {"negative count", "04 00 FF FF"},
        {"argument running past the length", "06 00 01 00 03 01 00 00 00"},
        {"end offset counted from the block", "13 00 01 00 09 02 00 03 61 2E 62 13 00 00 00 00 02 00 00"},
    };
    for (const Case& c : cases) {
        auto bag = pw::makeRef<PropBag2>();
        bag->WriteProperty(QStringLiteral("old"), Variant(1.0));
        EXPECT_EQ(testsupport::errorOf([&] { bag->fArgsReadFromBinary(bytesVariant(hex(c.block)), &allow_); }),
                  kMalformed)
            << c.what;
        EXPECT_EQ(bag->Count(), 0) << c.what;
    }
    // The same record with its end offset counted from its argument.
    auto bag = pw::makeRef<PropBag2>();
    // The object record takes 15 bytes, so its end offset is 0x0F; counted from the block it would
    // be 0x13, which is refused above. The result is the length of the block: 4 + 15 + 3 = 22, or
    // 0x16.
    EXPECT_EQ(bag->fArgsReadFromBinary(bytesVariant(hex("16 00 02 00 09 02 00 03 61 2E 62 0F 00 00 00 00 02 00 00 "
                                                        "02 07 00"))),
              0x16);
    // The record comes out as Nothing but still takes up index 0, and the Integer after it is read
    // correctly.
    EXPECT_TRUE(bag->ReadProperty(Variant(int32_t(0))).isNothing());
    EXPECT_EQ(bag->ReadProperty(Variant(int32_t(1))).toInteger(), 7);
}
