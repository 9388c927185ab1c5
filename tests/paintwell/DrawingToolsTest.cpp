// Brushes, pens, fonts, font families and string formats: creation,
// lifetime and the members the main road uses.

#include "WrapperTestSupport.h"

#include "paintwell/gdiplus/LiveObjectTracker.h"
#include "paintwell/gdiplus/cBrush.h"
#include "paintwell/gdiplus/cColor.h"
#include "paintwell/gdiplus/cFont.h"
#include "paintwell/gdiplus/cPen.h"
#include "paintwell/gdiplus/cStringFormat.h"
#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"
#include "platform/graphics/GdipText.h"

#include "GuiApp.h"

#include <functional>
#include <typeinfo>

using namespace paintwell;
using pw::makeRef;
using pw::Ref;
namespace gdip = pw::gdip;

namespace {
// Checks the wrappers around native drawing objects: what they hold when new, after a good or
// refused Create, when cloned and when disposed. The tests read GetLastStatus straight after the
// call in question, since a later call may replace it, and use Native to see whether a handle is
// held. Where a handle must have been freed, they keep its number first and ask the HandleTable
// about it afterwards.
Ref<cColor> colour(uint32_t argb)
{
    auto c = makeRef<cColor>();
    c->SetValue(int32_t(argb));
    return c;
}
}  // namespace

TEST_F(WrapperTest, EveryNewToolHoldsNothingAndClonesEmptyWithStatus2)
{
    // The objects are made by name and handled through StatusKeeper, so one loop covers classes
    // whose Create methods differ.
    for (const char* name : {"cBrush", "cSolidBrush", "cPen", "cFont", "cFontFamily", "cStringFormat"}) {
        const Ref<pw::Object> made = pw::ClassRegistry::create(QStringLiteral("Paintwell.") + QLatin1String(name));
        auto w = pw::refCast<StatusKeeper>(made);
        ASSERT_TRUE(w) << name;
        EXPECT_EQ(w->GetLastStatus(), qoGdiplusNotInitialized) << name;
        EXPECT_FALSE(w->IsAvailable()) << name;
        EXPECT_EQ(pw::invoke(made, "Native", pw::kPropertyGet).toLong(), 0) << name;
        auto copy = pw::refCast<StatusKeeper>(pw::invoke(made, "Clone", pw::kMethod).toObject());
        ASSERT_TRUE(copy) << name;
        // typeid on a reference to a polymorphic object gives its dynamic type, so a Clone that
        // returned some other wrapper class would fail here.
        const StatusKeeper &copied = *copy, &original = *w;
        EXPECT_EQ(typeid(copied), typeid(original)) << name;
        // The copy's status differs from the original's: a new wrapper is not initialized, while
        // cloning an empty one counts as an invalid parameter.
        EXPECT_EQ(copy->GetLastStatus(), qoInvalidParameter) << name;
        EXPECT_EQ(pw::invoke(Ref<pw::Object>(copy), "Native", pw::kPropertyGet).toLong(), 0) << name;
    }
    auto solid = makeRef<cSolidBrush>();
    ASSERT_TRUE(solid->Brush());
    EXPECT_EQ(solid->Brush()->GetLastStatus(), qoGdiplusNotInitialized);
}

TEST_F(WrapperTest, ASolidBrushAndItsInnerBrush)
{
    auto brush = makeRef<cSolidBrush>();
    ASSERT_EQ(brush->Create(colour(0xFF336699)), qoOk);
    EXPECT_EQ(uint32_t(brush->ColorN()), 0xFF336699u);
    // The solid brush and its inner brush share one native handle; the clone below must have its
    // own.
    EXPECT_EQ(brush->Native(), brush->Brush()->Native());
    auto clone = brush->Clone();
    EXPECT_TRUE(clone->IsAvailable());
    EXPECT_NE(clone->Native(), brush->Native());
    EXPECT_EQ(clone->ColorN(), brush->ColorN());
    brush->LetColor(colour(0xFF000000));
    EXPECT_EQ(uint32_t(brush->Color()->GetValue()), 0xFF000000u);
    EXPECT_EQ(uint32_t(clone->ColorN()), 0xFF336699u) << "the clone is a copy";
    brush->LetColor({});
    EXPECT_EQ(brush->GetLastStatus(), qoInvalidParameter);

    // GetType's status stays with the inner brush.
    auto empty = makeRef<cSolidBrush>();
    EXPECT_EQ(empty->GetType(), 0);
    // A caller who wants to know why GetType gave 0 has to ask the inner brush, as the outer
    // status does not move.
    EXPECT_EQ(empty->Brush()->GetLastStatus(), qoInvalidParameter);
    EXPECT_EQ(empty->GetLastStatus(), qoGdiplusNotInitialized);
    EXPECT_FALSE(empty->Color());
    EXPECT_EQ(empty->GetLastStatus(), qoInvalidParameter);

    // Create with no colour frees the brush held and makes none.
    const NativeHandle old = brush->handle();
    EXPECT_EQ(brush->Create({}), qoInvalidParameter);
    EXPECT_EQ(brush->Native(), 0);
    // The old handle number was copied before Create, because the brush reports 0 afterwards.
    EXPECT_EQ(pw::gfx::HandleTable::instance().liveness(old), pw::gfx::Liveness::Freed);

    // Disposing the solid brush frees the native brush under a kept inner one.
    Ref<cBrush> kept = clone->Brush();
    clone->Dispose();
    // The inner wrapper outlives the solid brush through this reference, yet must not go on
    // reporting the freed handle.
    EXPECT_EQ(kept->Native(), 0);
    EXPECT_EQ(kept->GetLastStatus(), qoGdiplusNotInitialized);
    EXPECT_EQ(clone->GetLastStatus(), qoGdiplusNotInitialized);

    // SetBrush replaces the inner brush; given nothing, an empty one.
    auto other = makeRef<cSolidBrush>();
    ASSERT_EQ(other->CreateN(int32_t(0xFF00FF00)), qoOk);
    brush->SetBrush(other->Brush());
    // Both solid brushes now show the same native handle; SetBrush shares the inner brush and does
    // not clone it.
    EXPECT_EQ(brush->Native(), other->Native());
    brush->SetBrush({});
    EXPECT_EQ(brush->Native(), 0);
}

TEST_F(WrapperTest, PensFromColoursAndTheirWidths)
{
    auto pen = makeRef<cPen>();
    ASSERT_EQ(pen->CreateFromColor(colour(0xFF112233)), qoOk);
    EXPECT_EQ(pen->Width(), 1.f);
    pen->LetWidth(2.5f);
    EXPECT_EQ(pen->Width(), 2.5f);
    auto clone = pen->Clone();
    EXPECT_TRUE(clone->IsAvailable());
    EXPECT_EQ(clone->Width(), 2.5f);
    ASSERT_EQ(pen->CreateFromColorN(int32_t(0xFF000000), 3.f), qoOk);
    EXPECT_EQ(pen->Width(), 3.f);
    // The pen is released first, then the missing colour refused.
    EXPECT_EQ(pen->CreateFromColor({}), qoInvalidParameter);
    // The pen of width 3 made above is gone although the new Create failed, so a failed Create
    // does not keep the earlier pen.
    EXPECT_EQ(pen->Native(), 0);
    EXPECT_EQ(pen->Width(), 0.f);
    EXPECT_EQ(pen->GetLastStatus(), qoInvalidParameter);
    pen->Dispose();
    EXPECT_EQ(pen->GetLastStatus(), qoGdiplusNotInitialized);
}

TEST_F(WrapperTest, TheTrackerCountsPensAndFontsAndKeepsTheOrder)
{
    testsupport::ScopedGuiApp app;
    EXPECT_EQ(MemoryMgrGetCount(), 0);
    auto untracked = makeRef<cPen>();
    // Made before the tracker is switched on, this pen stays out of the count: three tools are
    // live further down, but the count is 2.
    ASSERT_EQ(untracked->CreateFromColorN(0), qoOk);
    EXPECT_EQ(MemoryMgrGetCount(), 0) << "the tracker is off";

    LetMemoryMgrOnOff(true);
    auto pen = makeRef<cPen>();
    auto font = makeRef<cFont>();
    ASSERT_EQ(pen->CreateFromColorN(0), qoOk);
    ASSERT_EQ(font->Create("宋体", 9, 0), qoOk);
    EXPECT_EQ(MemoryMgrGetCount(), 2) << "the font's temporary family is gone";
    pen->Dispose();
    ASSERT_EQ(MemoryMgrGetCount(), 1);
    // With the pen gone, the font must have moved up to the first entry.
    EXPECT_EQ(LiveObjectTracker::thisThread().entries()[0].handle, font->handle());

    // Freed in bulk: Dispose forgets the handle and keeps the status.
    auto format = makeRef<cStringFormat>();
    ASSERT_EQ(format->Create(), qoOk);
    format->LetAlignment(7);
    // This failed status serves as a marker. An ordinary Dispose would replace it with
    // qoGdiplusNotInitialized, as in the pen test above.
    ASSERT_EQ(format->GetLastStatus(), qoInvalidParameter);
    MemoryMgrDisposeAll();
    format->Dispose();
    EXPECT_EQ(format->Native(), 0);
    EXPECT_EQ(format->GetLastStatus(), qoInvalidParameter);
    font->Dispose();
    EXPECT_EQ(font->Native(), 0);
    // The font's marker is the qoOk from its Create, which also has to survive.
    EXPECT_EQ(font->GetLastStatus(), qoOk);
}

TEST_F(WrapperTest, FontsFallBackToSansSerifForAnUnknownFamily)
{
    testsupport::ScopedGuiApp app;
    auto generic = makeRef<cFontFamily>()->GenericSansSerif();
    ASSERT_TRUE(generic->IsAvailable());
    auto font = makeRef<cFont>();
    // A font accepts an unknown family and still reports qoOk, while cFontFamily below refuses the
    // same name with qoFontFamilyNotFound.
    EXPECT_EQ(font->Create("No Such Family 42", 12, 1), qoOk);
    const auto made = gdip::findFont(font->handle());
    ASSERT_TRUE(made);
    NativeHandle genericFont = 0;
    // The reference font is built from the generic family directly, so the comparison does not
    // depend on which fonts the machine has. No wrapper owns it, hence the deleteFont below.
    ASSERT_EQ(gdip::createFont(generic->handle(), 12, 1, gdip::Unit::Point, genericFont), gdip::Status::Ok);
    EXPECT_EQ(made->family->qtFamily, gdip::findFont(genericFont)->family->qtFamily);
    EXPECT_EQ(made->unit, gdip::Unit::Point) << "points when no unit is given";
    gdip::deleteFont(genericFont);

    EXPECT_EQ(font->Create("宋体", 20, 0, 2), qoOk);
    // The fourth argument, 2, selects pixels in place of the default points.
    EXPECT_EQ(gdip::findFont(font->handle())->unit, gdip::Unit::Pixel);
    EXPECT_EQ(font->Clone()->GetLastStatus(), qoOk);

    EXPECT_EQ(font->Create("", 12, 0), qoInvalidParameter);
    EXPECT_EQ(font->Native(), 0);
    auto family = makeRef<cFontFamily>();
    EXPECT_EQ(family->Create(""), qoInvalidParameter);
    EXPECT_EQ(family->Create("No Such Family 42"), qoFontFamilyNotFound);
    EXPECT_EQ(family->Native(), 0);
    EXPECT_EQ(family->Create("宋体"), qoOk);
    const NativeHandle first = family->handle();
    EXPECT_EQ(family->Create("宋体"), qoOk);
    EXPECT_EQ(pw::gfx::HandleTable::instance().liveness(first), pw::gfx::Liveness::Freed)
        << "a second Create leaves one live family";
}

TEST_F(WrapperTest, StringFormatsStartNearAndKeepTheirAlignments)
{
    auto format = makeRef<cStringFormat>();
    EXPECT_EQ(format->Alignment(), 0);
    // The value 0 is also what a real format starts with, so only the status tells an empty format
    // from a created one.
    EXPECT_EQ(format->GetLastStatus(), qoInvalidParameter);
    ASSERT_EQ(format->Create(), qoOk);
    EXPECT_EQ(format->Alignment(), 0);
    EXPECT_EQ(format->LineAlignment(), 0);
    format->LetAlignment(1);
    EXPECT_EQ(format->GetLastStatus(), qoOk);
    format->LetLineAlignment(2);
    EXPECT_EQ(format->Alignment(), 1);
    EXPECT_EQ(format->LineAlignment(), 2);
    auto clone = format->Clone();
    EXPECT_EQ(clone->Alignment(), 1);
    EXPECT_EQ(clone->LineAlignment(), 2);
    format->LetAlignment(3);
    EXPECT_EQ(format->GetLastStatus(), qoInvalidParameter);
    // A refused value leaves the earlier one in place: after the attempt with 3 the alignment is
    // still 1.
    EXPECT_EQ(format->Alignment(), 1);
}
