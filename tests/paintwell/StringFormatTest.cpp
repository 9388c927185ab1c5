// String formats: their settings, tab stops, digit substitution, the
// generic formats and copies.

#include "WrapperTestSupport.h"

#include "paintwell/gdiplus/cStringFormat.h"
#include "paintwell/global/cGDIPlusGlobal.h"

#include <functional>

using namespace paintwell;
using pw::makeRef;
using pw::Ref;

// Each enumerated setting is given an accepted value and then one outside its range. The refusal
// must show in the status and leave the accepted value in force.
TEST_F(WrapperTest, ANewFormatIsNearNearCharacterAndEachSettingRoundTrips)
{
    auto global = makeRef<cGDIPlusGlobal>();
    auto f = global->NewcStringFormat();
    ASSERT_EQ(f->GetLastStatus(), qoOk);
    EXPECT_EQ(f->FormatFlags(), 0);
    EXPECT_EQ(f->Alignment(), 0);
    EXPECT_EQ(f->LineAlignment(), 0);
    EXPECT_EQ(f->trimming(), 1);
    EXPECT_EQ(f->HotkeyPrefix(), 0);
    EXPECT_EQ(f->TabStopCount(), 0);
    EXPECT_EQ(f->MeasurableCharacterRangeCount(), 0);
    // The setters and getters are held as member pointers, so one loop can put every listed
    // setting through the same steps.
    struct Case {
        const char* name;
        std::function<void(cStringFormat&, int32_t)> let;
        std::function<int32_t(cStringFormat&)> get;
        int32_t good, bad;
    };
    const Case cases[] = {
        {"Alignment", &cStringFormat::LetAlignment, &cStringFormat::Alignment, 1, 3},
        {"LineAlignment", &cStringFormat::LetLineAlignment, &cStringFormat::LineAlignment, 2, -1},
        {"HotkeyPrefix", &cStringFormat::LetHotkeyPrefix, &cStringFormat::HotkeyPrefix, 2, 3},
        {"trimming", &cStringFormat::Lettrimming, &cStringFormat::trimming, 5, 6},
    };
    for (const Case& k : cases) {
        k.let(*f, k.good);
        EXPECT_EQ(f->GetLastStatus(), qoOk) << k.name;
        EXPECT_EQ(k.get(*f), k.good) << k.name;
        k.let(*f, k.bad);
        EXPECT_EQ(f->GetLastStatus(), qoInvalidParameter) << k.name;
        EXPECT_EQ(k.get(*f), k.good) << k.name << " kept";
        // A format that was never created has nothing to ask: the getter answers 0, which is also
        // a legal setting, so just the status tells the two apart.
        auto none = makeRef<cStringFormat>();
        EXPECT_EQ(k.get(*none), 0) << k.name;
        EXPECT_EQ(none->GetLastStatus(), qoInvalidParameter) << k.name;
    }
    f->LetFormatFlags(0x1000 | 0x4000);
    EXPECT_EQ(f->FormatFlags(), 0x5000);

    EXPECT_EQ(f->SetDigitSubstitution(0x0804, 2), qoOk);
    EXPECT_EQ(f->DigitSubstitutionLanguage(), 0x0804);
    EXPECT_EQ(f->DigitSubstitutionMethod(), 2);
    // The whole call is refused for its method, so the 2 set before stays.
    EXPECT_EQ(f->SetDigitSubstitution(0x0409, 4), qoInvalidParameter) << "no such method";
    EXPECT_EQ(f->DigitSubstitutionMethod(), 2);

    // A copy keeps every setting.
    auto copy = global->NewcStringFormatFromStringFormat(f);
    EXPECT_EQ(copy->GetLastStatus(), qoOk);
    EXPECT_EQ(copy->Alignment(), 1);
    EXPECT_EQ(copy->DigitSubstitutionLanguage(), 0x0804);
    // The factory returns an object even for a missing source, and the failure is found in its
    // status. A zero handle likewise gives a format that is not available.
    EXPECT_EQ(global->NewcStringFormatFromStringFormat({})->GetLastStatus(), qoInvalidParameter);
    EXPECT_FALSE(global->NewcStringFormatFromStringFormatN(0)->IsAvailable());
}

TEST_F(WrapperTest, TabStopsRoundTripFromAnyLowerBound)
{
    auto f = makeRef<cStringFormat>();
    ASSERT_EQ(f->Create(), qoOk);
    // The array's indexes start at 1, while setAt and at count positions from 0. The stops must be
    // read by position, or the first would be lost.
    pw::Array stops = pw::Array::sized(pw::vt::Single, 1, 4);
    for (int32_t i = 0; i < 4; ++i) stops.setAt(i, pw::Variant(float(10 * (i + 1))));
    const pw::Variant given(std::move(stops));
    // Three of the four elements are used; a count below the array's size is allowed.
    ASSERT_EQ(f->SetTabStops(3, 5.5f, given), qoOk);
    EXPECT_EQ(f->TabStopCount(), 3);
    pw::Variant first, back;
    ASSERT_EQ(f->GetTabStops(3, first, back), qoOk);
    EXPECT_EQ(first.toSingle(), 5.5f);
    ASSERT_TRUE(back.isArray());
    ASSERT_EQ(back.array().size(), 3);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(back.array().at(i).toSingle(), float(10 * (i + 1))) << i;

    // With three stops stored, asking for none or for four is refused, and the caller's variant
    // must come back as it was.
    pw::Variant untouched(7);
    for (int32_t bad : {0, 4}) {
        EXPECT_EQ(f->GetTabStops(bad, first, untouched), qoInvalidParameter) << bad;
        EXPECT_EQ(untouched.toLong(), 7) << bad;
    }
    EXPECT_EQ(f->SetTabStops(5, 0, given), qoInvalidParameter) << "past the array";
    EXPECT_EQ(f->SetTabStops(1, 0, pw::Variant(3)), qoInvalidParameter) << "no array";
    // Neither refused call has cleared or shortened the stops set earlier.
    EXPECT_EQ(f->TabStopCount(), 3);
}

// The generic formats do not need the object they are called on to hold a format. The call sets
// its status to 0 but gives it no handle.
TEST_F(WrapperTest, GenericFormatsComeFromAFormatThatHoldsNothing)
{
    auto empty = makeRef<cStringFormat>();
    auto typographic = empty->GenericTypographic();
    EXPECT_EQ(empty->GetLastStatus(), qoOk);
    EXPECT_TRUE(typographic->IsAvailable());
    // The typographic format has the flags 0x4000, 0x2000 and 0x4 set, where the default one has
    // none.
    EXPECT_EQ(typographic->FormatFlags(), 0x6004);
    EXPECT_EQ(typographic->trimming(), 0);
    auto byDefault = empty->GenericDefault();
    EXPECT_EQ(byDefault->FormatFlags(), 0);
    EXPECT_EQ(byDefault->trimming(), 1);
    EXPECT_EQ(empty->Native(), 0) << "it still holds nothing";
}
