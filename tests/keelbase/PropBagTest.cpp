// PropBag: the first-format ("EMPB") contents, inline object records and
// the side bag.

#include "AllocationWatch.h"
#include "MemoryBag.h"
#include "PropBagTestClasses.h"
#include "TestSupport.h"
#include "keelbase/core/Lib.h"
#include "keelbase/serial/PropBag.h"

#include <gtest/gtest.h>

using namespace bagtest;
using keelbase::PropBag;
using keelbase::SerialAllowList;
using pw::Variant;

namespace {

using PropBagTest = BagTest;
QByteArray contentsOf(std::initializer_list<std::pair<QString, Variant>> e) { return contentsOfBag<PropBag>(e); }
// A null allow list still lets plain values load, but an entry holding a Node then reads back as
// Nothing.
pw::Ref<PropBag> read(const QByteArray& c, const SerialAllowList* allow) { return readBag<PropBag>(c, allow); }

}  // namespace

TEST_F(PropBagTest, EntriesHaveFixedWidthFields)
{
    // An empty bag is eight bytes: the four signature letters and a 32-bit entry count of zero.
    EXPECT_EQ(bytesOf(keelbase::Lib().NewPropBag()->Contents()), hex("45 4D 50 42 00 00 00 00"));
    struct Case {
        const char* what;
        Variant value;
        const char* entry;
    };
    // An entry is a 16-bit type, the name's length in bytes as 32 bits, the UTF-16 name and then
    // the value, all little-endian. The name "a" gives 02 00 00 00 61 00, so Integer 5 ends in 05
    // 00. Empty, Null and Error stop after the name, which means the error code 5 is not stored.
    // The byte array has its element count 2 and lower bound 0 just before its data, while a
    // never-sized array ends at a dimension count of zero.
    const Case cases[] = {
        {"Integer", Variant(int16_t(5)), "02 00 02 00 00 00 61 00 05 00"},
        {"Empty", Variant(), "00 00 02 00 00 00 61 00"},
        {"Null", Variant::null(), "01 00 02 00 00 00 61 00"},
        {"Error", Variant(pw::ErrorCode{5}), "0A 00 02 00 00 00 61 00"},
        {"text", Variant(u"中"), "08 00 02 00 00 00 61 00 02 00 00 00 2D 4E"},
        {"Nothing", Variant(nullptr), "09 00 02 00 00 00 61 00 02 00 00 00 4E 00"},
        {"Byte array", Variant::fromBytes(hex("07 08")),
         "11 20 02 00 00 00 61 00 01 00 80 00 01 00 00 00 00 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 07 08"},
        {"never-sized array", Variant(pw::Array(pw::vt::Long)), "03 20 02 00 00 00 61 00 00 00"},
    };
    // The expected bytes are the signature, a count of one and the entry. Both sides are compared
    // as spaced hex so that a failure prints readable bytes.
    for (const Case& c : cases)
        EXPECT_EQ(contentsOf({{"a", c.value}}).toHex(' '), (hex("45 4D 50 42 01 00 00 00") + hex(c.entry)).toHex(' '))
            << c.what;
}

TEST_F(PropBagTest, ValuesReadBackAsWritten)
{
    // Each pair is a lower bound and an element count, so this holds 2 * 3 = 6 elements, and the
    // loop sets them by flat position whatever the bounds are.
    pw::Array grid = pw::Array::sized(pw::vt::Long, {{1, 2}, {-2, 3}});
    for (int i = 0; i < 6; ++i) grid.setAt(i, Variant(int32_t(i * 7)));
    pw::Array decimals = pw::Array::sized(pw::vt::Decimal, 0, 2);
    decimals.setAt(1, Variant(pw::Decimal{0, 31, 1, true}));
    // The lower bound is 3, yet the single element is set at position 0, because setAt counts from
    // the start of the data and not from the bound.
    pw::Array errors = pw::Array::sized(pw::vt::Error, 3, 1);
    errors.setAt(0, Variant(pw::ErrorCode{7}));
    const Variant values[] = {Variant(true),
                              Variant(uint8_t(9)),
                              Variant(int32_t(-5)),
                              Variant(2.5f),
                              Variant(-1e300),
                              Variant(pw::Currency{99}),
                              Variant(pw::Date{2.25}),
                              Variant(pw::Decimal{3, 4, 5, true}),
                              Variant(QStringLiteral("文字 \U0001F600")),
                              Variant(grid),
                              Variant(decimals),
                              Variant(errors),
                              Variant(pw::Array::fromList({Variant(pw::Array::fromList({Variant(1.0)})), Variant()})),
                              Variant(pw::Array::sized(pw::vt::String, 0, 0))};
    for (const Variant& v : values) {
        auto back = read(contentsOf({{"v", v}}), &allow_);
        EXPECT_TRUE(back->ReadProperty(Variant("v")).sameAs(v)) << v.type();
    }
    // The entry has no room for the code, so 5 cannot come back and the reader yields the missing
    // value instead. This is why a bare error is checked here and not in the list above, where
    // only an array of errors appears.
    EXPECT_TRUE(read(contentsOf({{"e", Variant(pw::ErrorCode{5})}}), nullptr)->ReadProperty(Variant("e")).isMissing());
}

TEST_F(PropBagTest, ATextElementKeepsOnlyWhatComesBeforeANul)
{
    // The element is five characters long, "ab", a NUL and "cd", and two of them come back.
    Variant texts =
        Variant(pw::Array::fromList({Variant(QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"))}, pw::vt::String));
    auto back = read(contentsOf({{"t", texts}}), nullptr);
    EXPECT_EQ(back->ReadProperty(Variant("t")).array().at(0).toString(), QStringLiteral("ab"));
}

TEST_F(PropBagTest, ObjectsAreWrittenInlineWithoutASideBag)
{
    auto shared = node(QStringLiteral("shared"), Variant(int32_t(3)));
    auto back = read(contentsOf({{"x", Variant(shared)}, {"y", Variant(shared)}, {"n", Variant(nullptr)}}), &allow_);
    auto x = pw::refCast<Node>(back->ReadProperty(Variant("x")).toObject());
    auto y = pw::refCast<Node>(back->ReadProperty(Variant("y")).toObject());
    ASSERT_TRUE(x && y);
    // Without a side bag both entries carry a full record of the node, so reading makes two
    // separate objects with equal values and the shared identity is lost.
    EXPECT_NE(x, y);
    EXPECT_EQ(y->value.toLong(), 3);
    EXPECT_TRUE(back->ReadProperty(Variant("n")).isNothing());
}

TEST_F(PropBagTest, ASideBagKeepsEachObjectOnce)
{
    auto shared = node(QStringLiteral("shared"));
    auto bag = pw::makeRef<PropBag>();
    auto side = pw::makeRef<PropBag>();
    bag->SetfSideBag(side);
    bag->WriteProperty(QStringLiteral("x"), Variant(shared));
    bag->WriteProperty(QStringLiteral("y"), Variant(shared));
    bag->WriteProperty(QStringLiteral("z"), Variant(nullptr));
    // Three writes leave two entries, since x and y refer to the same stored object.
    EXPECT_EQ(side->Count(), 2);
    EXPECT_EQ(bag->ReadProperty(Variant("x")).toObject(), pw::Ref<pw::Object>(shared));
    // Detaching the side bag exposes what the main bag really holds for an object, which is a text
    // key into the side bag.
    bag->SetfSideBag(nullptr);
    EXPECT_EQ(bag->ReadProperty(Variant("x")).toString(), QStringLiteral("{Obj}1"));
    EXPECT_EQ(bag->ReadProperty(Variant("z")).toString(), QStringLiteral("{Obj}0"));

    auto back = pw::makeRef<PropBag>();
    auto backSide = pw::makeRef<PropBag>();
    back->SetfSideBag(backSide);
    // The main bag is loaded while its side bag is still empty, which works because the keys are
    // looked up in ReadProperty and not during LetContents.
    back->LetContents(bag->Contents(), &allow_);
    backSide->LetContents(side->Contents(), &allow_);
    auto x = pw::refCast<Node>(back->ReadProperty(Variant("x")).toObject());
    ASSERT_TRUE(x);
    // The name is asked for in the other case, and the same instance must come back. The read
    // count of one shows that the second lookup did not load the node again.
    EXPECT_EQ(x, pw::refCast<Node>(back->ReadProperty(Variant("Y")).toObject()));
    EXPECT_EQ(Node::reads, 1);
    EXPECT_TRUE(back->ReadProperty(Variant("z")).isNothing());
    // With the side bag emptied the keys in the main bag lead nowhere. Such a read gives Nothing,
    // or the caller's fallback if one was passed.
    backSide->Clear();
    EXPECT_TRUE(back->ReadProperty(Variant("x")).isNothing());
    Variant fallback(pw::makeRef<Plain>());
    EXPECT_EQ(back->ReadProperty(Variant("x"), fallback).toObject(), fallback.toObject());
}

TEST_F(PropBagTest, StandardObjectsRoundTripAsORecords)
{
    auto s = pw::makeRef<StreamThing>();
    s->data = "abc";
    auto i = pw::makeRef<InitThing>();
    i->data = "de";
    auto b = pw::makeRef<BagThing>();
    b->caption = Variant(QStringLiteral("cap"));
    // The plain value comes last so that a loader taking too many or too few bytes of its own
    // record would spoil it.
    auto back =
        read(contentsOf({{"s", Variant(s)}, {"i", Variant(i)}, {"b", Variant(b)}, {"after", Variant(1.0)}}), &allow_);
    ASSERT_TRUE(pw::refCast<StreamThing>(back->ReadProperty(Variant("s")).toObject()));
    EXPECT_EQ(pw::refCast<StreamThing>(back->ReadProperty(Variant("s")).toObject())->data, QByteArray("abc"));
    EXPECT_EQ(pw::refCast<InitThing>(back->ReadProperty(Variant("i")).toObject())->data, QByteArray("de"));
    auto b2 = pw::refCast<BagThing>(back->ReadProperty(Variant("b")).toObject());
    ASSERT_TRUE(b2);
    EXPECT_EQ(b2->caption.toString(), QStringLiteral("cap"));
    // BagThing's Load asks for a property that its Save leaves out. The field starts out Empty, so
    // the missing value must have been put there by the bag's Read.
    EXPECT_TRUE(b2->neverWritten.isMissing());
    EXPECT_EQ(back->ReadProperty(Variant("after")).toDouble(), 1.0);
}

TEST_F(PropBagTest, StandardObjectsAreReadInPlace)
{
    // No length says where a standard object's stream data ends, so its
    // loader reads from the rest of the contents: what reading takes must
    // grow with the contents, not with their square.
    if (!testsupport::AllocationWatch::available()) GTEST_SKIP() << "needs the sanitizer's allocation hooks";
    auto s = pw::makeRef<StreamThing>();
    s->data = "stream data";
    auto i = pw::makeRef<InitThing>();
    i->data = "init data";
    for (const Variant& thing : {Variant(s), Variant(i)}) {
        auto allocatedReading = [&](int n) {
            auto bag = pw::makeRef<PropBag>();
            for (int k = 0; k < n; ++k) bag->WriteProperty(QString::number(k), Variant(thing));
            bag->WriteProperty(QStringLiteral("after"), Variant(1.0));
            const QByteArray contents = bytesOf(bag->Contents());
            // The watch starts after the contents are built, so the allocations made while writing
            // are not counted.
            testsupport::AllocationWatch watch;
            auto back = read(contents, &allow_);
            EXPECT_EQ(back->Count(), n + 1);
            EXPECT_EQ(back->ReadProperty(Variant("after")).toDouble(), 1.0);
            return watch.total();
        };
        const size_t once = allocatedReading(1000);
        // Twice the entries should cost about twice the memory, whereas copying the rest of the
        // contents for each object would cost about four times. The limit of three separates the
        // two and leaves room for noise.
        EXPECT_LT(allocatedReading(2000), 3 * once);
    }
}

TEST_F(PropBagTest, UnknownClassesReadAsNothingOrFailWhenTheyCannotBeSkipped)
{
    // The array in the node's value makes the reader skip nested data, not just a flat record,
    // before it can reach "after".
    auto n = node(QStringLiteral("n"), Variant(pw::Array::fromList({Variant(u"x")})));
    const QByteArray named = contentsOf({{"n", Variant(n)}, {"after", Variant(int16_t(4))}});
    auto back = read(named, nullptr);
    EXPECT_TRUE(back->ReadProperty(Variant("n")).isNothing());
    EXPECT_EQ(back->ReadProperty(Variant("after")).toInteger(), 4);
    EXPECT_EQ(Node::reads, 0);

    auto i = pw::makeRef<InitThing>();
    const QByteArray standard = contentsOf({{"i", Variant(i)}, {"after", Variant(int16_t(4))}});
    // This list lacks InitThing's class id. A standard object's data has no stored length, so the
    // reader cannot step over it to the next entry and has to fail.
    SerialAllowList namesOnly{QStringLiteral("TestLib.Node")};
    EXPECT_EQ(testsupport::errorOf([&] { read(standard, &namesOnly); }), keelbase::codec::kMalformedContents);
}

TEST_F(PropBagTest, OnlyPersistableObjectsAreWritten)
{
    auto bag = pw::makeRef<PropBag>();
    EXPECT_EQ(testsupport::errorOf([&] { bag->WriteProperty(QStringLiteral("p"), Variant(pw::makeRef<Plain>())); }), 5);
    // An object inside an array is accepted here and is refused only when Contents writes the
    // elements, unlike the direct write above.
    bag->WriteProperty(QStringLiteral("a"),
                       Variant(pw::Array::fromList({Variant(pw::makeRef<Plain>())}, pw::vt::Object)));
    try {
        bag->Contents();
        FAIL();
    } catch (const pw::Error& e) {
        EXPECT_EQ(e.number(), 5);
        EXPECT_EQ(e.source(), QStringLiteral("QoSerializationLib.PropBag"));
        EXPECT_EQ(e.description(), QStringLiteral("The object class isn't persistable: Plain"));
    }
    EXPECT_EQ(testsupport::errorOf(
                  [&] { bag->WriteProperty(QStringLiteral("r"), Variant(std::make_shared<const pw::Record>())); }),
              pw::kObjectErrorBase);
}

TEST_F(PropBagTest, LookupRemoveAndClone)
{
    auto bag = pw::makeRef<PropBag>();
    bag->WriteProperty(QStringLiteral("One"), Variant(int32_t(1)));
    // Names differing only in case do not replace each other: both entries stay, and a lookup
    // finds the earlier one.
    bag->WriteProperty(QStringLiteral("one"), Variant(int32_t(2)));
    EXPECT_EQ(bag->ReadProperty(Variant("ONE")).toLong(), 1);
    // A Double is not taken as a position, or this would find an entry; the int32_t 0 passed to
    // Remove below is one, counted from zero.
    EXPECT_TRUE(bag->ReadProperty(Variant(1.0)).isEmpty());
    auto copy = pw::refCast<PropBag>(bag->Clone());
    bag->Remove(Variant(int32_t(0)));
    EXPECT_EQ(bag->ReadProperty(Variant("ONE")).toLong(), 2);
    EXPECT_EQ(copy->Count(), 2);
    EXPECT_EQ(testsupport::errorOf([&] { bag->Remove(Variant("none")); }), 9);
    // A value that is not a byte array is refused before the bag is touched, so the remaining
    // entry is still there afterwards.
    EXPECT_EQ(testsupport::errorOf([&] { bag->LetContents(Variant(1)); }), 5);
    EXPECT_EQ(bag->Count(), 1);
    EXPECT_TRUE(keelbase::Lib().IsPropBag(Variant(bag)));
    EXPECT_FALSE(keelbase::Lib().IsPropBag(Variant(pw::makeRef<keelbase::PropBag2>())));
    EXPECT_EQ(bag->ToString(), QStringLiteral("Keelbase.PropBag"));
}

TEST_F(PropBagTest, DamagedContentsRaiseTheMalformedError)
{
    auto b = pw::makeRef<BagThing>();
    b->caption = Variant(node(QStringLiteral("inner")));
    pw::Array grid = pw::Array::sized(pw::vt::Variant, {{0, 2}, {0, 2}});
    grid.setAt(3, Variant(u"x"));
    const QByteArray contents =
        contentsOf({{"b", Variant(b)}, {"grid", Variant(grid)}, {"t", Variant(u"text")}, {"n", Variant(nullptr)}});
    EXPECT_EQ(read(contents, &allow_)->Count(), 4);
    // Every proper prefix is tried. Below four bytes the signature is incomplete and the load
    // quietly leaves an empty bag; from four bytes on the cut is an error. The count must be zero
    // even when the cut falls in a late entry, so entries read before the failure are not kept.
    for (qsizetype n = 0; n < contents.size(); ++n) {
        auto bag = pw::makeRef<PropBag>();
        int32_t error = testsupport::errorOf([&] { bag->LetContents(bytesVariant(contents.left(n)), &allow_); });
        EXPECT_EQ(error, n < 4 ? 0 : keelbase::codec::kMalformedContents) << n;
        EXPECT_EQ(bag->Count(), 0);
    }
    // These are an entry count of 0x7FFFFFFF, one with all bits set, a text of 0x7FFFFFFF bytes,
    // an array of two dimensions with 0x7FFFFFFF elements each, and an entry of type 0C with
    // nothing after it. The array's element count is near 2^62, so size checks must not wrap
    // around.
    for (const char* damaged :
         {"45 4D 50 42 FF FF FF 7F", "45 4D 50 42 FF FF FF FF", "45 4D 50 42 01 00 00 00 08 00 00 00 00 00 FF FF FF 7F",
          "45 4D 50 42 01 00 00 00 03 20 00 00 00 00 02 00 80 00 04 00 00 00 00 00 00 00 00 00 00"
          "00 00 FF FF FF 7F 00 00 00 00 FF FF FF 7F 00 00 00 00",
          "45 4D 50 42 01 00 00 00 0C 00 00 00 00 00"})
        EXPECT_EQ(testsupport::errorOf([&] { read(hex(damaged), &allow_); }), keelbase::codec::kMalformedContents)
            << damaged;
}

TEST_F(PropBagTest, AWriterMayLeaveAnotherBagBehind)
{
    auto swapper = pw::makeRef<BagSwapper>();
    // The writer puts "dropped" into the bag it was given and "kept" into this one, so the name
    // read back tells which bag was stored.
    swapper->replacement = [] { return pw::Ref<pw::IProperties>(pw::makeRef<PropBag>()); };
    auto x =
        pw::refCast<Node>(read(contentsOf({{"x", Variant(swapper)}}), &allow_)->ReadProperty(Variant("x")).toObject());
    ASSERT_TRUE(x);
    EXPECT_EQ(x->name, "kept");

    swapper->replacement = [] { return pw::Ref<pw::IProperties>(); };
    EXPECT_EQ(testsupport::errorOf([&] { contentsOf({{"x", Variant(swapper)}}); }), pw::err::kObjectNotSet);
    // MemoryBag takes the writer's properties like any other IProperties, but a PropBag cannot
    // store it as the object's record, so the write ends in a type mismatch.
    swapper->replacement = [] { return pw::Ref<pw::IProperties>(pw::makeRef<MemoryBag>()); };
    EXPECT_EQ(testsupport::errorOf([&] { contentsOf({{"x", Variant(swapper)}}); }), pw::err::kTypeMismatch);
}
