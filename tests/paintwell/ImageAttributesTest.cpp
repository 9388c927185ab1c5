// The image-attributes wrapper: lifetime and tracking, each member's call
// and category, and images drawn through cGraphics with the attributes.

#include "paintwell/gdiplus/LiveObjectTracker.h"
#include "paintwell/gdiplus/cBitmap.h"
#include "paintwell/gdiplus/cColor.h"
#include "paintwell/gdiplus/cImage.h"
#include "paintwell/gdiplus/cImageAttributes.h"
#include "paintwell/global/cGDIPlusGlobal.h"
#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"

#include "WrapperTestSupport.h"

using namespace paintwell;
using pw::makeRef;
using pw::Ref;
using pw::Variant;
using wrappertest::Canvas;

namespace {
// Signed, as the wrapper takes colours. Canvas pixels are unsigned, so the comparisons cast these
// back.
constexpr int32_t kGrey = int32_t(0xFF808080), kRed = int32_t(0xFFFF0000), kWhite = int32_t(0xFFFFFFFF);

Ref<cColor> colour(int32_t argb)
{
    auto c = makeRef<cColor>();
    c->CreateFromARGBColor(argb);
    return c;
}

// A row of two pixels: grey, red.
Ref<cImage> greyAndRed()
{
    // The wrapper of the bitmap is local to this function; callers hold just the image taken from
    // it.
    auto bitmap = makeRef<cBitmap>();
    EXPECT_EQ(bitmap->CreateFromSizeFormat(2, 1), qoOk);
    bitmap->SetPixelN(0, 0, kGrey);
    bitmap->SetPixelN(1, 0, kRed);
    return bitmap->Image();
}

// The two pixels as drawn 1:1 onto white with the attributes.
std::pair<uint32_t, uint32_t> drawnWith(const Variant& attributes)
{
    auto image = greyAndRed();
    Canvas c(4, 2);
    c.g->ClearN(kWhite);
    // Source and destination rectangles are equal, so no scaling mixes the two colours. A pixel
    // the attributes make transparent shows the white canvas. Image and canvas are new on each
    // call, so calls do not affect one another.
    EXPECT_EQ(c.g->DrawImageRectRectFv(image, 0, 0, 2, 1, 0, 0, 2, 1, Variant(2), attributes), qoOk);
    return {c.pixel(0, 0), c.pixel(1, 0)};
}

// Passes the attributes as an object. The drawing call also takes their native handle as a number,
// which the colour key test uses.
Variant with(const Ref<cImageAttributes>& a) { return Variant(Ref<pw::Object>(a)); }

// Builds the map array with a chosen lower bound. The elements are set by their position from 0,
// so the bound changes nothing in their order; the tests vary it to show that the wrapper copes
// with different bounds.
Variant colorMaps(std::vector<ColorMap> maps, int32_t lower)
{
    pw::Array a = pw::Array::sized(pw::vt::Record, lower, int32_t(maps.size()));
    for (size_t i = 0; i < maps.size(); ++i) a.setAt(int64_t(i), recordVariant(maps[i]));
    return Variant(std::move(a));
}

// The palette entries as the category adjusts them.
std::vector<int32_t> adjusted(cImageAttributes& a, std::vector<int32_t> entries, int32_t type)
{
    // GetAdjustedPalette rewrites the record in place, so the result is read from the same
    // variable. The entries must fit the palette's fixed array, as the copy does not check.
    ColorPalette palette;
    palette.Count = uint32_t(entries.size());
    std::copy(entries.begin(), entries.end(), palette.Entries.begin());
    EXPECT_EQ(a.GetAdjustedPalette(palette, Variant(type)), qoOk);
    return {palette.Entries.begin(), palette.Entries.begin() + palette.Count};
}
}  // namespace

TEST_F(WrapperTest, ImageAttributesLiveAsKind6AndCreateReleasesTheFirst)
{
    // Tracking is switched on before the object is created, so that the counts below include it.
    LetMemoryMgrOnOff(true);
    auto a = makeRef<cImageAttributes>();
    EXPECT_EQ(a->GetLastStatus(), qoGdiplusNotInitialized);
    EXPECT_EQ(a->SetGamma(2.2f), qoInvalidParameter) << "nothing held";
    // Taken before the first Create as a baseline. Two Creates must leave it one higher, not two,
    // which proves that the second released what the first had made.
    const size_t live = pw::gfx::HandleTable::instance().liveCount();
    ASSERT_EQ(a->Create(), qoOk);
    const NativeHandle first = a->handle();
    ASSERT_EQ(a->Create(), qoOk);
    EXPECT_NE(a->handle(), first);
    EXPECT_EQ(pw::gfx::HandleTable::instance().liveCount(), live + 1) << "the first object is freed";
    ASSERT_EQ(MemoryMgrGetCount(), 1);
    EXPECT_EQ(LiveObjectTracker::thisThread().entries()[0].kind, kind::ImageAttributes);
    // Dispose takes the object back to its state before Create and removes it from the tracker.
    a->Dispose();
    EXPECT_EQ(a->GetLastStatus(), qoGdiplusNotInitialized);
    EXPECT_EQ(MemoryMgrGetCount(), 0);

    cGDIPlusGlobal factory;
    // Unlike makeRef, the factory returns an object on which Create has already been done.
    auto made = factory.NewcImageAttributes();
    EXPECT_EQ(made->GetLastStatus(), qoOk);
    EXPECT_NE(made->Native(), 0);
    made->Dispose();
}

TEST_F(WrapperTest, ColourKeysMakeTheirColoursTransparent)
{
    auto a = makeRef<cImageAttributes>();
    ASSERT_EQ(a->Create(), qoOk);
    // The high colour is a null reference. The refusal must leave no half-set key, which the
    // drawing below confirms.
    EXPECT_EQ(a->SetColorKey(colour(kRed), {}), qoInvalidParameter) << "no high colour";
    EXPECT_EQ(a->GetLastStatus(), qoInvalidParameter);
    EXPECT_EQ(drawnWith(with(a)), std::make_pair(uint32_t(kGrey), uint32_t(kRed))) << "nothing was set";
    // With equal low and high colours the key matches that one colour.
    ASSERT_EQ(a->SetColorKeyN(kRed, kRed), qoOk);
    EXPECT_EQ(drawnWith(with(a)), std::make_pair(uint32_t(kGrey), uint32_t(kWhite))) << "exactly red";
    // The range runs channel by channel from 00 to 80, both ends included. Grey has 80 in all
    // three and is keyed out; red's FF lies above the range, so it stays.
    ASSERT_EQ(a->SetColorKey(colour(int32_t(0xFF000000)), colour(kGrey)), qoOk);
    EXPECT_EQ(drawnWith(with(a)), std::make_pair(uint32_t(kWhite), uint32_t(kRed)));
    EXPECT_EQ(drawnWith(Variant(a->Native())), std::make_pair(uint32_t(kWhite), uint32_t(kRed))) << "by handle";
    ASSERT_EQ(a->ClearColorKey(), qoOk);
    EXPECT_EQ(drawnWith(with(a)), std::make_pair(uint32_t(kGrey), uint32_t(kRed)));
    a->Dispose();
}

TEST_F(WrapperTest, EachMemberSetsItsAdjustmentForItsCategory)
{
    // Turns a channel value v into 1 - v: the diagonal negates it and the last row adds 1. Grey 80
    // becomes 255 - 128 = 127, or 7F, and red FF0000 becomes 00FFFF.
    ColorMatrix invert;
    for (size_t i = 0; i < 3; ++i) {
        invert.m[i][i] = -1;
        invert.m[4][i] = 1;
    }
    // Passes alpha through unchanged, so the inverted colours stay opaque.
    invert.m[3][3] = invert.m[4][4] = 1;
    // The colour channels are multiplied by 0 and get 1 added, so any input turns white. As the
    // matrix for greys it makes it plain which of the two was applied.
    ColorMatrix toWhite;
    toWhite.m[3][3] = 1;
    for (size_t i = 0; i < 3; ++i) toWhite.m[4][i] = 1;
    // The first map leaves white as it is and the second turns red white. The count passed with
    // the table thus decides the outcome: 2 reaches the red map, 1 does not.
    const Variant redToWhite = colorMaps({{kWhite, kWhite}, {kRed, kWhite}}, 1);
    const struct {
        const char* name;
        std::function<int32_t(cImageAttributes&)> set;
        // Gamma 2 takes grey to (128 / 255)^2 * 255 = 64, or 40 in hex. Threshold 0.6 cuts at 153,
        // so 128 drops to 0. Red's channels are 0 and 255, which both leave alone.
        std::vector<int32_t> expected;  // grey, red
    } cases[] = {
        {"colour matrix",
         [&](cImageAttributes& a) { return a.SetColorMatrix(invert); },
         {int32_t(0xFF7F7F7F), int32_t(0xFF00FFFF)}},
        {"matrices with alternate greys",
         [&](cImageAttributes& a) { return a.SetColorMatrices(invert, toWhite, Variant(qoCMatrixFlagsAltGray)); },
         {kWhite, int32_t(0xFF00FFFF)}},
        {"matrix skipping greys",
         [&](cImageAttributes& a) { return a.SetColorMatrix(invert, Variant(qoCMatrixFlagsSkipGrays)); },
         {kGrey, int32_t(0xFF00FFFF)}},
        {"matrix cleared",
         [&](cImageAttributes& a) {
             // The matrix is set first so that there is something to clear; the original colours
             // must come back.
             a.SetColorMatrix(invert);
             return a.ClearColorMatrix();
         },
         {kGrey, kRed}},
        {"remap table of the second entry on",
         [&](cImageAttributes& a) { return a.SetRemapTable(2, redToWhite); },
         {kGrey, kWhite}},
        {"remap table of one entry",
         [&](cImageAttributes& a) { return a.SetRemapTable(1, redToWhite); },
         {kGrey, kRed}},
        {"gamma", [](cImageAttributes& a) { return a.SetGamma(2); }, {int32_t(0xFF404040), kRed}},
        {"threshold", [](cImageAttributes& a) { return a.SetThreshold(0.6f); }, {int32_t(0xFF000000), kRed}},
        {"output channel",
         [](cImageAttributes& a) { return a.SetOutputChannel(qoGpCChannelFlagsM); },
         {kGrey, int32_t(0xFF000000)}},
        {"bitmap category",
         [](cImageAttributes& a) { return a.SetGamma(2, Variant(qoGpCAdjustTypeBitmap)); },
         {int32_t(0xFF404040), kRed}},
        {"pen category", [](cImageAttributes& a) { return a.SetGamma(2, Variant(qoGpCAdjustTypePen)); }, {kGrey, kRed}},
        {"no-op",
         [](cImageAttributes& a) {
             // The no-op overrides the gamma without deleting it. The next case shows this: once
             // the no-op is cleared, the gamma is back.
             a.SetGamma(2);
             return a.SetNoOp();
         },
         {kGrey, kRed}},
        {"no-op cleared",
         [](cImageAttributes& a) {
             a.SetGamma(2);
             a.SetNoOp();
             return a.ClearNoOp();
         },
         {int32_t(0xFF404040), kRed}},
        {"identity of the bitmap category",
         [](cImageAttributes& a) {
             // The gamma is set for the default category and stays there. Images use the bitmap
             // category first, and its explicit identity hides the default.
             a.SetGamma(2);
             return a.SetToIdentity(Variant(qoGpCAdjustTypeBitmap));
         },
         {kGrey, kRed}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        // New attributes for each case, so no adjustment carries over from the one before.
        auto a = makeRef<cImageAttributes>();
        ASSERT_EQ(a->Create(), qoOk);
        ASSERT_EQ(t.set(*a), qoOk);
        EXPECT_EQ(a->GetLastStatus(), qoOk);
        const auto [grey, red] = drawnWith(with(a));
        EXPECT_EQ(grey, uint32_t(t.expected[0])) << std::hex << grey;
        EXPECT_EQ(red, uint32_t(t.expected[1])) << std::hex << red;
        a->Dispose();
    }
}

TEST_F(WrapperTest, BrushRemapTablesAndResetsKeepToTheirCategory)
{
    auto a = makeRef<cImageAttributes>();
    ASSERT_EQ(a->Create(), qoOk);
    // One map in an array whose lower bound is 3. The count of 2 below is refused because it
    // exceeds the number of elements, whatever the bound.
    const Variant redToWhite = colorMaps({{kRed, kWhite}}, 3);
    EXPECT_EQ(a->SetBrushRemapTable(2, redToWhite), qoInvalidParameter) << "past the array";
    EXPECT_EQ(a->SetBrushRemapTable(1, Variant(5)), qoInvalidParameter) << "no array";
    ASSERT_EQ(a->SetBrushRemapTable(1, redToWhite), qoOk);
    // The default category gets a different map, grey to red, so the results below tell which
    // table was used.
    ASSERT_EQ(a->SetRemapTable(1, colorMaps({{kGrey, kRed}}, 0)), qoOk);
    // A category with a table of its own does not also use the default one: red turns white, but
    // grey stays grey.
    EXPECT_EQ(adjusted(*a, {kRed, kGrey}, qoGpCAdjustTypeBrush), (std::vector<int32_t>{kWhite, kGrey}));
    EXPECT_EQ(adjusted(*a, {kRed, kGrey}, qoGpCAdjustTypeDefault), (std::vector<int32_t>{kRed, kRed}));
    ASSERT_EQ(a->ClearBrushRemapTable(), qoOk);
    EXPECT_EQ(adjusted(*a, {kRed, kGrey}, qoGpCAdjustTypeBrush), (std::vector<int32_t>{kRed, kRed}))
        << "the brush falls back on the default category";
    EXPECT_EQ(adjusted(*a, {kRed, kGrey}, qoGpCAdjustTypeDefault), (std::vector<int32_t>{kRed, kRed}));

    // Reset(bitmap) clears the bitmap category alone.
    ASSERT_EQ(a->SetThreshold(0.6f, Variant(qoGpCAdjustTypeBitmap)), qoOk);
    ASSERT_EQ(a->SetGamma(2, Variant(qoGpCAdjustTypeText)), qoOk);
    EXPECT_EQ(adjusted(*a, {kGrey}, qoGpCAdjustTypeBitmap), (std::vector<int32_t>{int32_t(0xFF000000)}));
    ASSERT_EQ(a->Reset(Variant(qoGpCAdjustTypeBitmap)), qoOk);
    EXPECT_EQ(adjusted(*a, {kGrey}, qoGpCAdjustTypeBitmap), (std::vector<int32_t>{kRed})) << "the default's";
    // The text category's gamma is still in force, giving 40 for 80, so the reset did not reach
    // it.
    EXPECT_EQ(adjusted(*a, {kGrey}, qoGpCAdjustTypeText), (std::vector<int32_t>{int32_t(0xFF404040)}));

    ColorPalette tooLong;
    // A count of 257 is more than the palette record can hold and must be refused before the
    // entries are read.
    tooLong.Count = 257;
    EXPECT_EQ(a->GetAdjustedPalette(tooLong), qoInvalidParameter);
    EXPECT_EQ(a->Reset(Variant(qoGpCAdjustTypeAny)), qoInvalidParameter);
    a->Dispose();
}

TEST_F(WrapperTest, WrapModesAndClonesCarryOver)
{
    auto a = makeRef<cImageAttributes>();
    ASSERT_EQ(a->Create(), qoOk);
    ASSERT_EQ(a->SetWrapMode(qoGpWModeTileFlipX), qoOk);
    auto image = greyAndRed();
    Canvas c(8, 2);
    c.g->ClearN(kWhite);
    c.g->SetInterpolationMode(5);
    // The source is 4 wide but the image has 2 pixels, so columns 2 and 3 come from the wrap mode.
    // The mirrored tile gives grey, red, red, grey; plain tiling would give grey, red, grey, red.
    ASSERT_EQ(c.g->DrawImageRectRectFv(image, 0, 0, 4, 1, 0, 0, 4, 1, Variant(2), with(a)), qoOk);
    EXPECT_EQ(c.pixel(2, 0), uint32_t(kRed)) << "the second tile flipped";
    EXPECT_EQ(c.pixel(3, 0), uint32_t(kGrey));
    ASSERT_EQ(a->SetWrapMode(qoGpWModeClamp), qoOk);  // no colour: transparent black
    // Drawn on the second row, which is still white, so the transparent columns can be seen as
    // untouched canvas.
    ASSERT_EQ(c.g->DrawImageRectRectFv(image, 0, 1, 4, 1, 0, 0, 4, 1, Variant(2), with(a)), qoOk);
    EXPECT_EQ(c.pixel(2, 1), uint32_t(kWhite));
    // Now clamping has a colour, and the columns outside the image are filled with red.
    ASSERT_EQ(a->SetWrapModeN(qoGpWModeClamp, Variant(kRed), Variant(true)), qoOk);
    ASSERT_EQ(c.g->DrawImageRectRectFv(image, 0, 1, 4, 1, 0, 0, 4, 1, Variant(2), with(a)), qoOk);
    EXPECT_EQ(c.pixel(3, 1), uint32_t(kRed));
    EXPECT_EQ(a->SetWrapMode(7), qoInvalidParameter);

    ASSERT_EQ(a->SetGamma(0.5f), qoOk);
    Ref<cImageAttributes> copy = a->Clone();
    EXPECT_EQ(copy->GetLastStatus(), qoOk);
    const auto fromSource = drawnWith(with(a));
    // Gamma 0.5 is a square root: sqrt(128 / 255) * 255 is about 181, or B5.
    EXPECT_EQ(fromSource.first, 0xFFB5B5B5u) << std::hex << fromSource.first;
    EXPECT_EQ(drawnWith(with(copy)), fromSource);
    // Saved before Dispose, which gives up the handle; the last draw below passes it to show that
    // a freed handle is refused.
    const NativeHandle freed = copy->handle();
    copy->Dispose();
    EXPECT_EQ(a->SetThreshold(0.5f), qoOk) << "the source outlives its clone";
    EXPECT_EQ(a->SetOutputChannelColorProfile("sRGB.icc"), qoFileNotFound);
    EXPECT_EQ(a->ClearOutputChannelColorProfile(), qoOk);
    a->Dispose();
    // Cloning disposed attributes still returns an object, and the failure is found in that
    // object's status.
    EXPECT_EQ(a->Clone()->GetLastStatus(), qoInvalidParameter);

    // Another class where attributes belong, or a freed handle: 2, nothing drawn.
    Canvas d(4, 2);
    d.g->ClearN(kWhite);
    EXPECT_EQ(d.g->DrawImageRectRectFv(image, 0, 0, 2, 1, 0, 0, 2, 1, Variant(2), Variant(Ref<pw::Object>(image))),
              qoInvalidParameter);
    EXPECT_EQ(d.g->DrawImageRectRectFv(image, 0, 0, 2, 1, 0, 0, 2, 1, Variant(2), Variant(int32_t(freed))),
              qoInvalidParameter);
    EXPECT_EQ(d.pixel(0, 0), uint32_t(kWhite));
}

TEST_F(WrapperTest, ImageAttributesAreReachableByName)
{
    Ref<pw::Object> obj = pw::ClassRegistry::create("Paintwell.cImageAttributes");
    ASSERT_TRUE(obj);
    EXPECT_EQ(pw::invoke(obj, "Create", pw::kMethod).toLong(), qoOk);
    ColorMatrix grey;
    // Each output channel is the mean of the three inputs. For 3000C0 that is (48 + 0 + 192) / 3 =
    // 80, or 50 in hex, as expected below.
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) grey.m[i][j] = 1.0f / 3;
    grey.m[3][3] = grey.m[4][4] = 1;
    EXPECT_EQ(pw::invoke(obj, "SetColorMatrix", pw::kMethod, {recordVariant(grey)}).toLong(), qoOk);
    ColorPalette palette;
    palette.Count = 1;
    palette.Entries[0] = int32_t(0xFF3000C0);
    // A named variable, because the adjusted palette is written back into the argument. The
    // palette record above keeps its old entries, so the result is read from args[0].
    pw::Args args{recordVariant(palette)};
    EXPECT_EQ(pw::invoke(*obj, "GetAdjustedPalette", pw::kMethod, args).toLong(), qoOk);
    EXPECT_EQ(uint32_t(recordFrom<ColorPalette>(args[0]).Entries[0]), 0xFF505050u) << "written back";
    pw::invoke(obj, "Dispose", pw::kMethod);
}
