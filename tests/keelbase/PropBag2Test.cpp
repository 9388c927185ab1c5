// PropBag2: the container, its fields and the encoding of every value kind.

#include "MemoryBag.h"
#include "PropBagTestClasses.h"
#include "TestSupport.h"
#include "keelbase/core/Lib.h"
#include "keelbase/serial/PropBag2.h"
#include "platform/Cp936.h"
#include "platform/Dispatch.h"

#include <gtest/gtest.h>

using namespace bagtest;
using keelbase::PropBag2;
using pw::Variant;

namespace {

// Makes a bag with both options given outright. The defaults, names stored and text in the ANSI
// form, are the same as those of a bag that was never initialised.
pw::Ref<PropBag2> bag(bool storeNames = true, bool unicode = false)
{
    auto b = pw::makeRef<PropBag2>();
    b->Init(storeNames, unicode);
    return b;
}

// Encodes one value on its own, without the contents header, entry count or name. A fresh bag is
// used each time, so text takes the ANSI form.
QByteArray single(const Variant& v) { return bytesOf(pw::makeRef<PropBag2>()->fWriteToByteArray(v)); }

// The counterpart of single. No allow-list is passed, so it serves for plain values, arrays and
// Nothing, not for objects that would have to be created.
Variant backFrom(const QByteArray& b) { return pw::makeRef<PropBag2>()->fReadFromByteArray(bytesVariant(b)); }

// Bounds are given as (lower bound, count): the first dimension runs from 1 to 2, the second from
// -2 to 0. setAt counts in storage order, so the six elements hold 10 to 15 as they lie in memory.
Variant array2x3()
{
    pw::Array a = pw::Array::sized(pw::vt::Long, {{1, 2}, {-2, 3}});
    for (int i = 0; i < 6; ++i) a.setAt(i, Variant(int32_t(10 + i)));
    return Variant(a);
}

// Two dimensions of one element each, because a Decimal array with one dimension is refused on
// writing. The element is -2.5: 25 with one decimal place and the sign set.
Variant oneDecimalGrid()
{
    pw::Array a = pw::Array::sized(pw::vt::Decimal, {{0, 1}, {0, 1}});
    a.setAt(0, Variant(pw::Decimal{0, 25, 1, true}));
    return Variant(a);
}

}  // namespace

// The options show in the header: the fourth byte is 01 when names are stored and the fifth is 01
// for Unicode text. The closing 00 00 is a one-byte count field holding zero.
TEST(PropBag2Test, NewBagsWriteTheHeaderAndAZeroCount)
{
    EXPECT_EQ(bytesOf(pw::makeRef<PropBag2>()->Contents()), hex("51 6F 01 01 00 00 00"));
    keelbase::Lib lib;
    EXPECT_EQ(bytesOf(lib.NewPropBag2()->Contents()), hex("51 6F 01 01 00 00 00"));
    // Both options are reversed here, and just the fourth and fifth bytes change.
    EXPECT_EQ(bytesOf(lib.NewPropBag2(Variant(false), Variant(true))->Contents()), hex("51 6F 01 00 01 00 00"));
    EXPECT_TRUE(lib.NewPropBag2()->StorePropName());
    EXPECT_FALSE(lib.NewPropBag2()->InUnicode());
}

// Pins the stored form byte by byte, so a change to the encoder that the decoder happens to share
// still fails here. Contents already saved depend on these bytes.
TEST(PropBag2Test, ValuesHaveTheirPinnedBytes)
{
    struct Case {
        const char* what;
        Variant value;
        const char* bytes;
    };
    // Numbers stand with the low byte first: Integer -2 is FE FF and Currency 12345, which is hex
    // 3039, is 39 30 followed by zeros. An Error value is its tag alone, so its number 5 does not
    // appear.
    const Case cases[] = {
        {"Empty", Variant(), "00"},
        {"Null", Variant::null(), "01"},
        {"Error", Variant(pw::ErrorCode{5}), "0A"},
        {"Byte", Variant(uint8_t(7)), "11 07"},
        {"Integer", Variant(int16_t(-2)), "02 FE FF"},
        {"Boolean true", Variant(true), "0B FF FF"},
        {"Boolean false", Variant(false), "0B 00 00"},
        {"Long", Variant(int32_t(0x01020304)), "03 04 03 02 01"},
        {"Single", Variant(1.5f), "04 00 00 C0 3F"},
        {"Double", Variant(1.0), "05 00 00 00 00 00 00 F0 3F"},
        {"Currency", Variant(pw::Currency{12345}), "06 39 30 00 00 00 00 00 00"},
        {"Date", Variant(pw::Date{1.5}), "07 00 00 00 00 00 00 F8 3F"},
        {"String", Variant(u"中"), "08 00 02 D6 D0"},
        {"Decimal", Variant(pw::Decimal{0, 12345, 3, true}), "0E 0E 00 03 80 00 00 00 00 39 30 00 00 00 00 00 00"},
        {"Nothing", Variant(nullptr), "09 01"},
        {"not persistable", Variant(pw::makeRef<Plain>()), "09 20"},
        {"Variant array never sized", Variant(pw::Array(pw::vt::Variant)), "FF 0C 20 00 00"},
        {"Byte array", Variant::fromBytes(hex("01 02")), "FF 11 20 01 00 00 01 00 00 01 02"},
        {"empty Long array", Variant(pw::Array::sized(pw::vt::Long, 0, 0)), "FF 03 20 01 00 01 FF FF"},
        {"one Long", Variant(pw::Array::fromList({Variant(int32_t(7))}, pw::vt::Long)),
         "FF 03 20 01 00 00 00 00 00 07 00 00 00"},
        // The descriptor image: features, element size, no locks, no data
        // address, then (count, lower bound) from the last dimension on.
        {"2 x 3 Long array", array2x3(),
         "FF 03 20 02 00 80 00 04 00 00 00 00 00 00 00 00 00 00 00 03 00 00 00 FE FF FF FF 02 00 00 00 01 00 00 00"
         "0A 00 00 00 0B 00 00 00 0C 00 00 00 0D 00 00 00 0E 00 00 00 0F 00 00 00"},
        // A Boolean is written as True or False; a Decimal element's reserved
        // word is 0 where a lone Decimal's holds its kind.
        {"Boolean holding another word", Variant::booleanFromRaw(1), "0B FF FF"},
        {"1 x 1 Decimal array", oneDecimalGrid(),
         "FF 0E 20 02 00 80 00 10 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00"
         "00 00 01 80 00 00 00 00 19 00 00 00 00 00 00 00"},
    };
    // Compared as spaced hex, so a failure prints two readable rows, with the case's label after
    // them.
    for (const Case& c : cases) EXPECT_EQ(single(c.value).toHex(' '), hex(c.bytes).toHex(' ')) << c.what;
}

// Walks the limits of the three forms. Up to 255 the tag is 00 with one byte, up to 32767 it is 01
// with two, beyond that 02 with four. So 255 becomes 00 FF, 256 becomes 01 00 01 and 32768 becomes
// 02 00 80 00 00.
TEST(PropBag2Test, CountFieldsTakeTheirShortestTag)
{
    struct Case {
        qsizetype length;
        const char* prefix;
    };
    for (const Case& c : {Case{0, "08 00 00"}, Case{255, "08 00 FF"}, Case{256, "08 01 00 01"},
                          Case{32767, "08 01 FF 7F"}, Case{32768, "08 02 00 80 00 00"}}) {
        const QByteArray b = single(Variant(QString(c.length, u'a')));
        // Each letter a takes one byte, so cutting the text's length off the end leaves the value
        // tag and the count field.
        EXPECT_EQ(b.left(b.size() - c.length), hex(c.prefix)) << c.length;
    }
}

TEST(PropBag2Test, TextCountFieldsCountTheEncodedBytes)
{
    // The count field's tag follows the bytes, which may be up to four per
    // unit; encoding runs in blocks, so pairs and lone surrogates sit at a
    // block's end too.
    const QString han = u"中"_qs, pair = QString::fromUcs4(U"\U0001F600"), lone(QChar(0xDC00));
    // The first three sit around the limits of the count field. In the next two, 4095 letters
    // place the following character so that the pair covers units 4095 and 4096, or a lone
    // surrogate takes unit 4095 with a pair right behind it.
    const QString texts[] = {
        han.repeated(127) + u'a',  // 255 bytes: the short tag still fits
        han.repeated(128),         // 256 bytes from 128 units
        han.repeated(20000),       // 40,000 bytes from 20,000 units
        QString(4095, u'a') + pair + u'b',
        QString(4095, u'a') + lone + pair,
        pair.repeated(3000) + lone,
    };
    for (const QString& text : texts) {
        QString replaced = text;
        // Replaces only the lone surrogates: the low half of the pair is DE00, not DC00, so the
        // emoji stay whole.
        replaced.replace(lone, QString(QChar(0xFFFD)));
        const QByteArray ansi = pw::cp936::encode(replaced);
        const int32_t n = int32_t(ansi.size());
        // Works out the expected count field from the encoded size. For 40,000 bytes, hex 9C40, it
        // gives 02 40 9C 00 00, although the text has only 20,000 units and by that number would
        // take the shorter form.
        QByteArray count = n <= 255     ? hex("00") + char(n)
                           : n <= 32767 ? hex("01") + char(n & 0xFF) + char(n >> 8)
                                        : hex("02") + char(n & 0xFF) + char(n >> 8) + char(n >> 16) + char(n >> 24);
        EXPECT_EQ(single(Variant(text)), hex("08") + count + ansi) << text.size();
        // Expects the text with its replacement characters, since a lone surrogate cannot be
        // restored from the bytes.
        EXPECT_EQ(backFrom(single(Variant(text))).toString(), replaced);
    }
}

// The values lean towards the edges: the lowest Integer, a negative Currency, a Decimal that uses
// its high part and 28 places, and an empty text. An Error value is left out because it does not
// come back as it was.
TEST(PropBag2Test, EveryScalarKindReadsBackAsWritten)
{
    const Variant values[] = {Variant(),
                              Variant::null(),
                              Variant(uint8_t(200)),
                              Variant(int16_t(-32768)),
                              Variant(true),
                              Variant(false),
                              Variant(int32_t(-123456789)),
                              Variant(-0.25f),
                              Variant(3.141592653589793),
                              Variant(pw::Currency{-922337203685477580}),
                              Variant(pw::Date{45000.75}),
                              Variant(pw::Decimal{0x12345678, 0x9ABCDEF012345678ull, 28, true}),
                              Variant(pw::Decimal{0, 5, 0, false}),
                              Variant(QStringLiteral("text")),
                              Variant(QString())};
    // Prints the type number on failure, as the table has no labels.
    for (const Variant& v : values) EXPECT_TRUE(backFrom(single(v)).sameAs(v)) << v.type();
}

// Only the tag of an Error value is stored, so its number cannot return. Whatever the number was,
// the reader produces the missing marker.
TEST(PropBag2Test, AnErrorValueReadsBackAsTheMissingMarker)
{
    auto b = bag();
    b->WriteProperty(QStringLiteral("e"), Variant(pw::ErrorCode{5}));
    auto back = bag();
    back->LetContents(b->Contents());
    EXPECT_TRUE(back->ReadProperty(Variant("e")).isMissing());
}

// The same text goes through both forms and must come back unchanged, including the characters
// that code page 936 itself does not hold.
TEST(PropBag2Test, TextsSurviveInBothForms)
{
    // An emoji and a Han character outside code page 936, next to ones inside it.
    const QString text = QString::fromUtf8("中文 \xF0\x9F\x98\x80 \xF0\xA0\x80\x80 end");
    for (bool unicode : {false, true}) {
        auto b = bag(true, unicode);
        b->WriteProperty(QStringLiteral("名字"), Variant(text));
        // Starts with the default options on purpose. InUnicode has to follow the header of the
        // contents that are read, not what the bag was set to before.
        auto back = pw::makeRef<PropBag2>();
        back->LetContents(b->Contents());
        EXPECT_EQ(back->InUnicode(), unicode);
        EXPECT_EQ(back->ReadProperty(Variant(u"名字")).toString(), text) << unicode;
    }
    EXPECT_EQ(single(Variant(u"中")), hex("08 00 02 D6 D0"));
    // Both forms give a count of 2, since the field counts bytes: D6 D0 is one double-byte
    // character, 2D 4E one UTF-16 unit with the low byte first.
    EXPECT_EQ(bytesOf(bag(false, true)->fWriteToByteArray(Variant(u"中"))), hex("08 00 02 2D 4E"));
}

// The first unit is a high surrogate with no low one behind it. It is replaced alone, and the x
// that follows must not be swallowed as its other half.
TEST(PropBag2Test, ALoneSurrogateIsWrittenAsTheReplacementCharacter)
{
    const QString lone = QString(QChar(0xD800)) + u'x';
    EXPECT_EQ(backFrom(single(Variant(lone))).toString(), QString(QChar(0xFFFD)) + u'x');
}

// Covers lower bounds other than zero, arrays within arrays, an array that was never sized, and
// empty arrays whose lower bound has to survive although they hold no element.
TEST(PropBag2Test, ArraysKeepTheirBoundsAndElements)
{
    pw::Array oneToThree = pw::Array::sized(pw::vt::String, 1, 3);
    oneToThree.set(1, Variant("a"));
    // Index 2 is left unset, so an element at its default value has to keep its place between the
    // other two.
    oneToThree.set(3, Variant("c"));
    Variant inner = Variant(pw::Array::fromList({Variant(int32_t(1)), Variant("x")}));
    Variant nested = Variant(pw::Array::fromList(
        {inner, Variant(pw::Array::fromList({inner, Variant::null()})), Variant(pw::Decimal{0, 1, 1, false})}));
    pw::Array bytes2d = pw::Array::sized(pw::vt::Byte, {{0, 2}, {5, 2}});
    bytes2d.setAt(3, Variant(uint8_t(9)));
    // Two dimensions again, since that is the shape in which Decimals can be written.
    pw::Array decimals2d = pw::Array::sized(pw::vt::Decimal, {{0, 1}, {0, 2}});
    decimals2d.setAt(1, Variant(pw::Decimal{0, 25, 1, true}));
    const Variant values[] = {Variant(oneToThree),
                              array2x3(),
                              nested,
                              Variant(bytes2d),
                              Variant(decimals2d),
                              Variant(pw::Array(pw::vt::Double)),
                              Variant(pw::Array::sized(pw::vt::Integer, 0, 0)),
                              Variant(pw::Array::sized(pw::vt::Integer, 5, 0)),
                              Variant(pw::Array::fromList({Variant(nullptr)}, pw::vt::Object))};
    for (const Variant& v : values) {
        const Variant back = backFrom(single(v));
        EXPECT_TRUE(back.sameAs(v)) << v.type();
    }
    // Looks at the bounds one by one as well, so that the check does not rest on sameAs alone.
    const Variant back = backFrom(single(array2x3()));
    EXPECT_EQ(back.array().lbound(1), 1);
    EXPECT_EQ(back.array().ubound(1), 2);
    EXPECT_EQ(back.array().lbound(2), -2);
    EXPECT_EQ(back.array().ubound(2), 0);
    // The element at (2, 0) lies at (2 - 1) + 2 * (0 + 2) = 5 in storage order, and array2x3 put
    // 10 + 5 = 15 there.
    EXPECT_EQ(back.array().get(std::vector<int32_t>{2, 0}).toLong(), 15);
}

// WriteProperty raises for values whose stored form could not be read back, instead of losing them
// silently, and the entry is not added. This is stricter than fWriteToByteArray, which writes the
// same Plain object as 09 20.
TEST(PropBag2Test, DataThatWouldReadBackEmptyIsRefusedOnWriting)
{
    // Runs from -3 to -1. Its upper bound of -1 is also the one that an empty array starting at 0
    // has.
    pw::Array minusThree = pw::Array::sized(pw::vt::Long, -3, 3);
    pw::Array text2d = pw::Array::sized(pw::vt::String, {{0, 2}, {0, 2}});
    pw::Array decimals = pw::Array::sized(pw::vt::Decimal, 0, 2);
    pw::Array errors = pw::Array::sized(pw::vt::Error, 0, 2);
    pw::Array unknowns(pw::vt::Unknown);
    struct Case {
        const char* what;
        Variant value;
        int32_t error;
    };
    const Case cases[] = {
        {"-3 to -1", Variant(minusThree), 5},
        {"2-D texts", Variant(text2d), 5},
        {"1-D Decimals", Variant(decimals), 5},
        {"1-D Errors", Variant(errors), 5},
        {"Date past the year 9999", Variant(pw::Date{3e6}), 5},
        {"Unknowns", Variant(unknowns), 5},
        {"inside a Variant array", Variant(pw::Array::fromList({Variant(minusThree)})), 5},
        {"not persistable", Variant(pw::makeRef<Plain>()), 5},
        {"record", Variant(std::make_shared<const pw::Record>()), pw::kObjectErrorBase},
    };
    for (const Case& c : cases) {
        // A new bag for each case, so that a count of 0 afterwards proves that the refused value
        // left no entry.
        auto b = bag();
        int32_t error = testsupport::errorOf([&] { b->WriteProperty(QStringLiteral("v"), Variant(c.value)); });
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(b->Count(), 0) << c.what;
    }
    // The error number was checked in the loop above; here it is the wording that callers see.
    try {
        bag()->WriteProperty(QStringLiteral("v"), Variant(std::make_shared<const pw::Record>()));
    } catch (const pw::Error& e) {
        EXPECT_EQ(e.description(), QStringLiteral("UDT is not persistable!"));
    }
}

// Names may repeat: Alpha and ALPHA are two entries, a lookup by name finds the first, and the
// second is reached by its position 1. Positions count from 0.
TEST(PropBag2Test, LookupIsByPositionOrByNameIgnoringCase)
{
    auto b = bag();
    for (const char* name : {"Alpha", "ALPHA", "Gamma"})
        b->WriteProperty(QString::fromLatin1(name), Variant(QString::fromLatin1(name)));
    EXPECT_EQ(b->ReadProperty(Variant("alpha")).toString(), QStringLiteral("Alpha"));
    EXPECT_EQ(b->ReadProperty(Variant(int32_t(2))).toString(), QStringLiteral("Gamma"));
    EXPECT_EQ(b->ReadProperty(Variant(int16_t(1))).toString(), QStringLiteral("ALPHA"));
    // Position 2 exists, but a Double is not taken as a position, so the result is Empty. The Byte
    // 0 below is turned down in the same way.
    EXPECT_TRUE(b->ReadProperty(Variant(2.0)).isEmpty());
    // One past the last position is not an error when reading; the caller's default comes back.
    EXPECT_EQ(b->ReadProperty(Variant(3), Variant("dflt")).toString(), QStringLiteral("dflt"));
    EXPECT_TRUE(b->ReadProperty(QStringLiteral("none"), Variant::missing()).isMissing());
    EXPECT_EQ(b->IndexOf(Variant(uint8_t(0))), -1);
    EXPECT_TRUE(b->Contains(Variant("GAMMA")));
    // A negative position is simply not contained and does not count from the end.
    EXPECT_FALSE(b->Contains(Variant(int32_t(-1))));
}

TEST(PropBag2Test, FindPropertyHandsOutTheStoredValueItself)
{
    // Readers look at values in place: no copy of a text, no count taken
    // on an object. Other bags read into the holder.
    auto b = bag();
    auto held = pw::makeRef<Node>();
    b->WriteProperty(QStringLiteral("Text"), Variant(QStringLiteral("stored text")));
    b->WriteProperty(QStringLiteral("Object"), Variant(held));
    b->WriteProperty(QStringLiteral("Number"), Variant(int32_t(7)));
    // Taken after the write, so it already includes the bag's own hold on the object.
    const int countBefore = held->refCount();

    Variant holder;
    const Variant* text = b->FindProperty(QStringLiteral("TEXT"), holder);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text, b->FindProperty(QStringLiteral("text"), holder));
    // Equal data pointers mean that the text itself is shared; a copied text would have a buffer
    // of its own.
    EXPECT_EQ(text->heldString()->constData(), b->ReadProperty(QStringLiteral("Text")).toString().constData());
    const Variant* object = b->FindProperty(QStringLiteral("Object"), holder);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->heldObject(), held.get());
    EXPECT_EQ(held->refCount(), countBefore);
    EXPECT_EQ(b->FindProperty(QStringLiteral("Number"), holder)->toLong(), 7);
    EXPECT_EQ(b->FindProperty(QStringLiteral("Absent"), holder), nullptr);
    // PropBag2 hands out its own entry and leaves the holder alone, even when the name is not
    // found.
    EXPECT_TRUE(holder.isEmpty());
    EXPECT_EQ(object->heldString(), nullptr);
    EXPECT_EQ(text->heldObject(), nullptr);

    MemoryBag other;
    Variant stored(QStringLiteral("t"));
    other.WriteProperty(QStringLiteral("Text"), stored);
    // MemoryBag shows the other way: it fills the holder and returns its address. Callers must
    // therefore use the returned pointer and keep the holder alive as long as they need the value.
    EXPECT_EQ(other.FindProperty(QStringLiteral("text"), holder), &holder);
    EXPECT_EQ(holder.toString(), QStringLiteral("t"));
    EXPECT_EQ(other.FindProperty(QStringLiteral("Absent"), holder), nullptr);
}

// Lookups are placed between the changes on purpose. Any index built by an earlier lookup must
// take in later writes and must not outlive a removal, a Clone, new contents or Clear.
TEST(PropBag2Test, NameLookupsFollowEveryChangeOfTheEntries)
{
    auto b = bag();
    // Each value is the position its entry receives, since Count is read before the entry is
    // added.
    auto write = [](const pw::Ref<PropBag2>& to, const QString& name) {
        to->WriteProperty(name, Variant(int32_t(to->Count())));
    };
    auto at = [](const pw::Ref<PropBag2>& in, const QString& name) { return in->IndexOf(Variant(name)); };
    write(b, u"Alpha"_qs);
    write(b, u"beta"_qs);
    EXPECT_EQ(at(b, u"ALPHA"_qs), 0);
    write(b, u"alpha"_qs);  // after a look-up: the first entry of a name still wins
    write(b, u"Gamma"_qs);
    EXPECT_EQ(at(b, u"aLpHa"_qs), 0);
    EXPECT_EQ(at(b, u"gamma"_qs), 3);
    // Removes position 0 and leaves beta, alpha, Gamma at 0, 1 and 2, so every remembered position
    // has to drop by one.
    b->Remove(Variant(u"ALPHA"_qs));  // the later entry of the name moves up and is found
    EXPECT_EQ(at(b, u"alpha"_qs), 1);
    EXPECT_EQ(at(b, u"GAMMA"_qs), 2);
    EXPECT_EQ(at(b, u"delta"_qs), -1);

    // Case beyond ASCII, as the text comparison folds it: Latin, Greek with
    // its final sigma, and a letter outside the Basic Multilingual Plane.
    const std::pair<QString, QString> folds[] = {
        {u"ÄRGER"_qs, u"ärger"_qs},
        {u"ΣΊΣΥΦΟΣ"_qs, u"σίσυφος"_qs},
        {QString::fromUcs4(U"\U00010400x"), QString::fromUcs4(U"\U00010428X")},
    };
    for (const auto& [written, sought] : folds) {
        write(b, written);
        // The name was just added, so it must be found at the last position.
        EXPECT_EQ(at(b, sought), b->Count() - 1) << sought.toStdString();
    }

    // Enough names to grow the index several times; each still found.
    for (int i = 0; i < 1000; ++i) write(b, QStringLiteral("n%1").arg(i));
    // Three entries were left after the removal and three came from the folding pairs, so n0
    // stands at position 6 and n97 at 103.
    for (int i = 0; i < 1000; i += 97) EXPECT_EQ(at(b, QStringLiteral("N%1").arg(i)), 6 + i);

    auto copy = pw::refCast<PropBag2>(b->Clone());
    write(copy, u"copied"_qs);
    // The copy started with the same entries, so its added name gets the position equal to the
    // original's count. The next check makes sure that the original has not gained it.
    EXPECT_EQ(at(copy, u"COPIED"_qs), b->Count());
    EXPECT_EQ(at(b, u"copied"_qs), -1);

    auto other = bag();
    write(other, u"Zeta"_qs);
    // New contents replace the old entries: zeta is found at 0 and alpha is gone.
    b->LetContents(other->Contents());
    EXPECT_EQ(at(b, u"zeta"_qs), 0);
    EXPECT_EQ(at(b, u"alpha"_qs), -1);
    b->Clear();
    EXPECT_EQ(at(b, u"zeta"_qs), -1);
}

TEST(PropBag2Test, NamesMatchAsQtFoldsTheirCaseInSmallAndLargeBags)
{
    // Pairs that mix ASCII with letters whose folding reaches ASCII (the
    // Kelvin sign, the long s) or that differ in length.
    const std::pair<QString, QString> pairs[] = {
        {u"Kelvin"_qs, u"\u212Aelvin"_qs}, {u"sun"_qs, u"\u017Fun"_qs}, {u"ab"_qs, u"AB"_qs}, {u"ab"_qs, u"abc"_qs},
        {u"a\u00C9"_qs, u"A\u00E9"_qs},    {u"1"_qs, u"10"_qs},         {u"x@"_qs, u"x`"_qs}, {u"[z"_qs, u"{z"_qs},
    };
    for (const int filler : {0, 40}) {  // searched in order, then through the index
        for (const auto& [written, sought] : pairs) {
            auto b = bag();
            for (int i = 0; i < filler; ++i) b->WriteProperty(QStringLiteral("filler%1").arg(i), Variant(i));
            b->WriteProperty(written, Variant(int32_t(-1)));
            // The expected answer comes from Qt's own comparison, so the bag is held to the same
            // folding rather than to a list kept by hand.
            const bool same = QStringView(written).compare(sought, Qt::CaseInsensitive) == 0;
            // The entry was written after the fillers, so its position is 0 or 40.
            EXPECT_EQ(b->IndexOf(Variant(sought)), same ? filler : -1)
                << written.toStdString() << " / " << sought.toStdString() << " after " << filler;
        }
    }
}

// With names off, the name given to WriteProperty is dropped from the contents: after the count 00
// 01 comes the value directly. The bag reading them takes the setting from the header and has
// nothing to match a name against.
TEST(PropBag2Test, WithoutStoredNamesEntriesAreFoundByPositionOnly)
{
    auto b = bag(false);
    b->WriteProperty(QStringLiteral("name"), Variant(int32_t(4)));
    EXPECT_EQ(bytesOf(b->Contents()), hex("51 6F 01 00 00 00 01 03 04 00 00 00"));
    auto back = pw::makeRef<PropBag2>();
    back->LetContents(b->Contents());
    EXPECT_FALSE(back->Contains(Variant("name")));
    EXPECT_EQ(back->ReadProperty(Variant(int32_t(0))).toLong(), 4);
}

// Bytes that do not begin with the expected header raise nothing, but the bag does not keep its
// earlier entry either. The last case is cut off inside the header.
TEST(PropBag2Test, ContentsWithoutTheHeaderGiveAnEmptyBag)
{
    for (const char* bytes : {"00", "51 70 01 01 00 01", "45 4D 50 42 00 00 00 00", "51"}) {
        auto b = bag();
        b->WriteProperty(QStringLiteral("old"), Variant(1.0));
        b->LetContents(bytesVariant(hex(bytes)));
        EXPECT_EQ(b->Count(), 0) << bytes;
    }
}

// Reading loses nothing that writing needs, across an unnamed entry, a text long enough for the
// two-byte count, an array with its own bounds, a Decimal and Chinese text. The second bag has to
// arrive at the same bytes without being configured.
TEST(PropBag2Test, ReadAndWrittenAgainGivesTheSameBytes)
{
    auto b = bag();
    b->WriteProperty(QStringLiteral("n"), Variant(int32_t(-70000)));
    b->WriteProperty(QString(), Variant(QString(300, u'x')));
    b->WriteProperty(QStringLiteral("a"), array2x3());
    b->WriteProperty(QStringLiteral("d"), Variant(pw::Decimal{1, 2, 3, true}));
    b->WriteProperty(QStringLiteral("t"), Variant(u"汉字"));
    const Variant first = b->Contents();
    auto back = pw::makeRef<PropBag2>();
    back->LetContents(first);
    EXPECT_EQ(bytesOf(back->Contents()), bytesOf(first));
}

TEST(PropBag2Test, RemoveDropsTheEntryOrRaisesOutOfRange)
{
    auto one = bag();
    one->WriteProperty(QStringLiteral("x"), Variant(1.0));
    one->Remove(Variant("X"));
    EXPECT_EQ(one->Count(), 0);

    auto b = bag();
    for (int i = 0; i < 3; ++i) b->WriteProperty(QString::number(i), Variant(int32_t(i)));
    // Entry 2 moves up to position 1, which the next line reads. The Variant(int32_t(1)) there is
    // a position, although the names are digits too.
    b->RemoveAt(1);
    EXPECT_EQ(b->ReadProperty(Variant(int32_t(1))).toLong(), 2);
    // Reading past the end falls back to a default, while removing past the end raises error 9 and
    // leaves both remaining entries in place.
    try {
        b->Remove(Variant(int32_t(7)));
        FAIL();
    } catch (const pw::Error& e) {
        EXPECT_EQ(e.number(), 9);
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("Index 参数越界")));
        EXPECT_TRUE(e.description().contains(QStringLiteral("Index")));
    }
    EXPECT_EQ(b->Count(), 2);
}

// A text, a number and an array of another element type are refused with error 5 before anything
// changes, so the old entry is still there. This differs from a Byte array without the header,
// which is accepted and empties the bag.
TEST(PropBag2Test, ContentsLetTakesOnlyAByteArray)
{
    auto b = bag();
    b->WriteProperty(QStringLiteral("keep"), Variant(1.0));
    for (const Variant& v : {Variant("51 6F"), Variant(int32_t(1)), Variant(pw::Array(pw::vt::Integer))}) {
        try {
            b->LetContents(v);
            FAIL();
        } catch (const pw::Error& e) {
            EXPECT_EQ(e.number(), 5);
            EXPECT_TRUE(e.description().startsWith(QStringLiteral("Contents(Let)只接受Byte型的数组")));
            EXPECT_TRUE(e.description().contains(QStringLiteral("Newval")));
        }
        EXPECT_EQ(b->Count(), 1);
    }
    // An array that was never sized still has the right type, so it counts as contents without
    // entries.
    b->LetContents(Variant(pw::Array(pw::vt::Byte)));
    EXPECT_EQ(b->Count(), 0);
}

// A never-sized array is allocated to fit, 2 zero bytes plus 7 bytes of contents, while an array
// that already has a size keeps it.
TEST(PropBag2Test, ReadContentsCopiesIntoTheCallersArray)
{
    auto b = pw::makeRef<PropBag2>();
    const QByteArray contents = hex("51 6F 01 01 00 00 00");
    Variant unsized = Variant(pw::Array(pw::vt::Byte));
    b->ReadContents(unsized, 2);
    EXPECT_EQ(unsized.toBytes(), QByteArray(2, '\0') + contents);

    Variant roomy = Variant::fromBytes(QByteArray(10, 'x'));
    // The 7 bytes go in from index 1 of 10; the one before and the two after keep their x.
    b->ReadContents(roomy, 1);
    EXPECT_EQ(roomy.toBytes(), "x" + contents + "xx");
    // Offset 4 would need 4 + 7 = 11 bytes, and -1 and 10 lie outside the array. In each case
    // nothing at all is written, not even a part, and no error is raised.
    for (int32_t at : {-1, 4, 10}) {
        Variant tight = Variant::fromBytes(QByteArray(10, 'x'));
        b->ReadContents(tight, at);
        EXPECT_EQ(tight.toBytes(), QByteArray(10, 'x')) << at;
    }
}

// Reading begins where the stream stands and stops right behind the last entry, so contents can
// sit in the middle of a larger stream. The bytes of tail must be left for the next reader.
TEST(PropBag2Test, ContentsStreamsStartAtTheirPosition)
{
    auto b = bag();
    b->WriteProperty(QStringLiteral("v"), Variant(int16_t(3)));
    pw::Ref<pw::SystemStream> s = b->ContentsStream();
    EXPECT_EQ(s->pos(), 0);
    auto carrier = pw::makeRef<pw::SystemStream>(QByteArray("ab") + s->bytes() + "tail");
    carrier->seek(2);
    auto back = pw::makeRef<PropBag2>();
    back->LetContentsStream(carrier);
    EXPECT_EQ(back->ReadProperty(Variant("v")).toInteger(), 3);
    EXPECT_EQ(carrier->pos(), 2 + s->size());
}

// Both options differ from their defaults here, so a copy that carried over only the entries would
// be noticed.
TEST(PropBag2Test, CloneAndRebirthCopyTheWholeState)
{
    auto b = bag(false, true);
    b->WriteProperty(QStringLiteral("v"), Variant(int16_t(3)));
    auto copy = pw::refCast<PropBag2>(b->Clone());
    ASSERT_TRUE(copy);
    // Clears the original to prove that the copy holds entries of its own.
    b->Clear();
    EXPECT_EQ(copy->Count(), 1);
    EXPECT_TRUE(copy->InUnicode());
    auto reborn = pw::makeRef<PropBag2>();
    reborn->Rebirth(copy);
    EXPECT_EQ(bytesOf(reborn->Contents()), bytesOf(copy->Contents()));
    // A null source leaves the bag as it is and does not empty it.
    reborn->Rebirth(nullptr);
    EXPECT_EQ(reborn->Count(), 1);
    Variant self(reborn);
    EXPECT_TRUE(reborn->Equals(self));
    EXPECT_EQ(reborn->ToString(), QStringLiteral("Keelbase.PropBag2"));
}

// An argument block starts with its total length and the number of arguments, two bytes each, and
// the four bytes themselves are counted. With an Integer of 3 bytes and a text of 5, the total is
// 4 + 3 + 5 = 12, or 0C 00. Names are not written.
TEST(SerializeArgsTest, SingleValuesAndArgumentBlocks)
{
    auto b = pw::makeRef<keelbase::Lib>()->NewPropBag2(Variant(true), Variant(false));
    EXPECT_EQ(bytesOf(b->fArgsToBinary()), hex("04 00 00 00"));
    EXPECT_TRUE(b->fReadFromByteArray(Variant(pw::Array(pw::vt::Byte))).isEmpty());
    EXPECT_EQ(b->fArgsReadFromBinary(Variant(pw::Array(pw::vt::Byte))), 0);

    b->WriteProperty(QStringLiteral("a"), Variant(int16_t(1)));
    b->WriteProperty(QStringLiteral("b"), Variant(u"中"));
    const QByteArray block = bytesOf(b->fArgsToBinary());
    EXPECT_EQ(block, hex("0C 00 02 00 02 01 00 08 00 02 D6 D0"));
    auto back = pw::makeRef<PropBag2>();
    // Reading a block replaces what the bag held, so this entry must not be among the two counted
    // below.
    back->WriteProperty(QStringLiteral("stale"), Variant(1.0));
    // The result is the number of bytes taken up by the block; for the never-sized array above it
    // is 0.
    EXPECT_EQ(back->fArgsReadFromBinary(bytesVariant(block)), 12);
    ASSERT_EQ(back->Count(), 2);
    EXPECT_EQ(back->ReadProperty(Variant(int32_t(1))).toString(), QStringLiteral("中"));
    EXPECT_EQ(bytesOf(back->fArgsToBinary()), block);
}

// The length field limits a block to 32767 bytes. The text's overhead is 8: four bytes of block
// head, one tag, and three for a count above 255. That fills the block to the last byte.
TEST(SerializeArgsTest, BlocksOf32768BytesOrMoreOverflow)
{
    auto b = bag();
    b->WriteProperty(QStringLiteral("big"), Variant(QString(32767 - 8, u'a')));
    EXPECT_EQ(bytesOf(b->fArgsToBinary()).size(), 32767);
    // An Empty value takes a single byte, the least that can be added, and brings the total to
    // 32768.
    b->WriteProperty(QStringLiteral("one more"), Variant());
    EXPECT_EQ(testsupport::errorOf([&] { b->fArgsToBinary(); }), pw::err::kOverflow);
}

// Calls everything by name through the dispatch layer, as a caller without the type would, on both
// kinds of bag. Contents is read, the bag is cleared and the same contents are assigned again, so
// the final count of 1 shows that the property works in both directions.
TEST(PropBag2Test, LateBoundCallersReachTheBags)
{
    auto lib = pw::makeRef<keelbase::Lib>();
    for (const char* maker : {"NewPropBag2", "NewPropBag"}) {
        pw::Ref<pw::Object> b =
            pw::invoke(pw::Ref<pw::Object>(lib), QString::fromLatin1(maker), pw::kMethod).toObject();
        ASSERT_TRUE(b) << maker;
        pw::invoke(b, QStringLiteral("WriteProperty"), pw::kMethod, {Variant("k"), Variant(int16_t(4))});
        EXPECT_EQ(pw::invoke(b, QStringLiteral("Count"), pw::kPropertyGet).toLong(), 1) << maker;
        EXPECT_EQ(pw::invoke(b, QStringLiteral("ReadProperty"), pw::kMethod, {Variant("K")}).toInteger(), 4) << maker;
        const Variant contents = pw::invoke(b, QStringLiteral("Contents"), pw::kPropertyGet);
        pw::invoke(b, QStringLiteral("Clear"), pw::kMethod);
        pw::invoke(b, QStringLiteral("Contents"), pw::kPropertyLet, {contents});
        EXPECT_EQ(pw::invoke(b, QStringLiteral("Count"), pw::kPropertyGet).toLong(), 1) << maker;
    }
}
