// GUID texts and the conversion of value-object arrays to records.

#include "paintwell/gdiplus/cPoint.h"
#include "paintwell/gdiplus/cRect.h"
#include "paintwell/gdiplus/mGDIPlus.h"

#include <gtest/gtest.h>

using namespace paintwell;
using pw::makeRef;

TEST(GdiPlusHelpers, GuidTextsRoundTripInTheRegistryForm)
{
    const char* texts[] = {
        "{B96B3CAE-0728-11D3-9D7B-0000F81EF32E}", "{557CF406-1A04-11D3-9A73-0000F81EF32E}",
        "{00000001-FFFF-8000-0102-030405060708}",  // 16-bit fields with the top bit set
    };
    for (const char* text : texts) {
        const Clsid guid = mGDIPlus::GUIDFromText(text);
        EXPECT_NE(guid, Clsid{}) << text;
        EXPECT_EQ(mGDIPlus::GUIDToText(guid), QString(text));
    }
    const Clsid lower = mGDIPlus::GUIDFromText("{b96b3cae-0728-11d3-9d7b-0000f81ef32e}");
    EXPECT_EQ(lower.Data1, 0xB96B3CAEu);
    EXPECT_EQ(lower.Data2, 0x0728);
    EXPECT_EQ(lower.Data4[7], 0x2E);
}

TEST(GdiPlusHelpers, TextThatIsNoGuidGivesSixteenZeroBytes)
{
    for (const char* junk : {"", "junk", "B96B3CAE-0728-11D3-9D7B-0000F81EF32E",
                             "{B96B3CAE-0728-11D3-9D7B-0000F81EF32}", "{G96B3CAE-0728-11D3-9D7B-0000F81EF32E}",
                             "{B96B3CAE-0728-11D3-9D7B-0000F81EF32E}x", "(B96B3CAE-0728-11D3-9D7B-0000F81EF32E)"}) {
        EXPECT_EQ(mGDIPlus::GUIDFromText(junk), Clsid{}) << junk;
    }
}

TEST(GdiPlusHelpers, ObjectArraysBecomeRecords)
{
    auto a = makeRef<cPoint>();
    a->Create(1, 2);
    auto b = makeRef<cPoint>();
    b->Create(3, 4);
    pw::Array points = pw::Array::fromList({pw::Variant(a), pw::Variant(b)}, pw::vt::Object);
    auto records = mGDIPlus::PointArrayToRecords(points);
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[1], (POINT{.X = 3, .Y = 4}));

    auto r = makeRef<cRectF>();
    r->Create(1, 2, 3, 4);
    auto rects = mGDIPlus::RectFArrayToRecords(pw::Array::fromList({pw::Variant(r)}, pw::vt::Object));
    ASSERT_TRUE(rects);
    EXPECT_EQ((*rects)[0], (RECTF{.Left = 1, .Top = 2, .Right = 3, .Bottom = 4})) << "origin-size form";
}

TEST(GdiPlusHelpers, EmptyArraysAndMissingOrForeignElementsAreRefused)
{
    auto p = makeRef<cPoint>();
    const pw::Array refused[] = {
        pw::Array(pw::vt::Object),                                                    // never sized
        pw::Array::sized(pw::vt::Object, 0, 0),                                       // sized and empty
        pw::Array::fromList({pw::Variant(p), pw::Variant(nullptr)}, pw::vt::Object),  // a missing element
        pw::Array::fromList({pw::Variant(makeRef<cPointF>())}, pw::vt::Object),       // another class
        pw::Array::fromList({pw::Variant(5)}),                                        // not an object
    };
    for (const pw::Array& array : refused) EXPECT_FALSE(mGDIPlus::PointArrayToRecords(array));
}
