// GDI+ image attributes: each colour adjustment as an image is drawn, the
// categories, the wrap modes and the refusals.

#include "GdipTestSupport.h"

#include "platform/graphics/GdipDraw.h"
#include "platform/graphics/GdipImage.h"
#include "platform/graphics/GdipImageAttributes.h"

#include <lcms2.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace pw;
using gdip::AdjustType;
using gdip::ARGB;
using gdip::Status;
using gfx::Handle;

namespace {
using gdiptest::Canvas;

// Rows stand for the source red, green, blue, alpha and a constant 1, columns for the result, so
// ones on the diagonal change nothing. Tests start from this and alter single cells.
gdip::ColorMatrix identity()
{
    gdip::ColorMatrix m{};
    for (size_t i = 0; i < 5; ++i) m[i][i] = 1;
    return m;
}

// Attributes, freed with the scope.
struct Attributes {
    // The struct owns the handle and disposes it in its destructor. A copy would dispose it a
    // second time, so helpers are given h and not the struct.
    Handle h = 0;
    Attributes() { EXPECT_EQ(gdip::createImageAttributes(h), Status::Ok); }
    ~Attributes() { gdip::disposeImageAttributes(h); }
};

// A one-row image of the colours, drawn 1:1 with the attributes onto a
// transparent canvas (so each drawn pixel is the adjusted colour itself).
std::vector<ARGB> drawnThrough(Handle attributes, const std::vector<ARGB>& colours)
{
    // Each colour gets one pixel, in order, so the returned vector lines up with the input by
    // index.
    QImage row(int(colours.size()), 1, QImage::Format_ARGB32);
    for (size_t i = 0; i < colours.size(); ++i) row.setPixel(int(i), 0, colours[i]);
    Handle picture = 0;
    EXPECT_EQ(gdip::createBitmapFromImage(row, gdip::pf::k32bppARGB, picture), Status::Ok);
    Canvas c(int(colours.size()), 1, 0);
    // The same width serves for source and destination, so nothing is scaled and neighbouring
    // colours cannot blend.
    const float w = float(colours.size());
    EXPECT_EQ(gdip::drawImageRectRect(c.graphics, picture, 0, 0, w, 1, 0, 0, w, 1, gdip::Unit::Pixel, attributes),
              Status::Ok);
    std::vector<ARGB> out;
    for (size_t i = 0; i < colours.size(); ++i) out.push_back(c.pixel(int(i), 0));
    // The picture is freed after the pixels are read. The expectations above do not stop the
    // function, so it is reached even when a draw fails.
    gdip::disposeImage(picture);
    return out;
}
}  // namespace

// Runs three colours through one adjustment at a time and compares the drawn pixels exactly. The
// cases share the input but not the attributes, so no setting carries over to the next.
TEST_F(GdipTest, EachAdjustmentChangesTheDrawnColours)
{
    // m[0][2] sends red into blue and m[2][0] blue into red, while green, alpha and the constant
    // stay: 0xFF402010 comes out as 0xFF102040.
    const gdip::ColorMatrix swapRedBlue = [] {
        gdip::ColorMatrix m{};
        m[0][2] = m[2][0] = m[1][1] = m[3][3] = m[4][4] = 1;
        return m;
    }();
    // Row 4 is added to every pixel: 0.2 × 255 = 51, so red 0x80 (128) becomes 179 = 0xB3 and 0x40
    // (64) becomes 115 = 0x73. Orange already has red 0xFF and is clamped there.
    const gdip::ColorMatrix plusRed = [] {
        gdip::ColorMatrix m = identity();
        m[4][0] = 0.2f;
        return m;
    }();
    // With alpha 0 nothing lands on the transparent canvas, so the expected pixels are 0 and not
    // the old colour with its alpha removed.
    const gdip::ColorMatrix noAlpha = [] {
        gdip::ColorMatrix m = identity();
        m[3][3] = 0;
        return m;
    }();
    // Clears alpha along with the colours, so a pixel that goes through this matrix reads as 0.
    // That tells it apart from one that was skipped.
    const gdip::ColorMatrix toBlack{};
    // Adds 1 to red, green and blue and leaves alpha, so an opaque pixel that goes through it
    // clamps to white.
    const gdip::ColorMatrix whiteGreys = [] {
        gdip::ColorMatrix m = identity();
        m[4][0] = m[4][1] = m[4][2] = 1;
        return m;
    }();
    // One colour has equal channels, for the grey rules; one has a full and an empty channel, for
    // clamping; one has three different low channels, so that swapped or mixed channels show.
    constexpr ARGB kGrey = 0xFF808080, kOrange = 0xFFFF8000, kDim = 0xFF402010;
    const std::vector<ARGB> input{kGrey, kOrange, kDim};
    const gdip::ColorMap swap[] = {{kOrange, 0xFF00FF00}};
    const struct {
        const char* name;
        // Returns the status of the call under test, so that a refused setting fails the case
        // before anything is drawn.
        std::function<Status(Handle)> set;
        // One result per input colour, in the same order. An output channel shows ink inverted as
        // grey: cyan follows red (0x40 for the dim colour), yellow follows blue (0x10), and black
        // follows the largest channel (0x40 again). Orange therefore reads white as cyan and black
        // as yellow.
        std::vector<ARGB> expected;
    } cases[] = {
        {"nothing set", [](Handle) { return Status::Ok; }, input},
        {"a key of one colour",
         [&](Handle a) { return gdip::setImageAttributesColorKeys(a, AdjustType::Default, true, kOrange, kOrange); },
         {kGrey, 0, kDim}},
        {"a key range (alpha not compared)",
         [&](Handle a) {
             // A pixel is keyed out when its red, green and blue all lie between the two limits,
             // ends included. Grey sits exactly on the upper limit 0x80 and goes, the dim colour
             // lies inside and goes, and orange stays because its red is 0xFF.
             return gdip::setImageAttributesColorKeys(a, AdjustType::Default, true, 0x00000000, 0x00808080);
         },
         {0, kOrange, 0}},
        {"a colour matrix",
         [&](Handle a) {
             return gdip::setImageAttributesColorMatrix(a, AdjustType::Default, true, &swapRedBlue, nullptr, 0);
         },
         {kGrey, 0xFF0080FF, 0xFF102040}},
        {"a translation",
         [&](Handle a) {
             return gdip::setImageAttributesColorMatrix(a, AdjustType::Default, true, &plusRed, nullptr, 0);
         },
         {0xFFB38080, 0xFFFF8000, 0xFF732010}},
        {"alpha to 0",
         [&](Handle a) {
             return gdip::setImageAttributesColorMatrix(a, AdjustType::Default, true, &noAlpha, nullptr, 0);
         },
         {0, 0, 0}},
        {"greys skipped",
         [&](Handle a) {
             // Grey comes out untouched, while the other two go through the clearing matrix and
             // vanish.
             return gdip::setImageAttributesColorMatrix(a, AdjustType::Default, true, &toBlack, nullptr,
                                                        gdip::matrixflag::kSkipGrays);
         },
         {kGrey, 0, 0}},
        {"greys through the grey matrix",
         [&](Handle a) {
             // The second matrix is used for greys alone: grey turns white, and the other two
             // still take the first matrix and come out as 0.
             return gdip::setImageAttributesColorMatrix(a, AdjustType::Default, true, &toBlack, &whiteGreys,
                                                        gdip::matrixflag::kAltGray);
         },
         {0xFFFFFFFF, 0, 0}},
        {"a grey matrix without the flag is unused",
         [&](Handle a) {
             // Same matrices as the case before, but flags 0, so grey takes the colour matrix as
             // well and vanishes.
             return gdip::setImageAttributesColorMatrix(a, AdjustType::Default, true, &toBlack, &whiteGreys, 0);
         },
         {0, 0, 0}},
        {"a remap table",
         [&](Handle a) { return gdip::setImageAttributesRemapTable(a, AdjustType::Default, true, swap); },
         {kGrey, 0xFF00FF00, kDim}},
        {"gamma 2 darkens",
         [](Handle a) { return gdip::setImageAttributesGamma(a, AdjustType::Default, true, 2); },
         {0xFF404040, 0xFFFF4000, 0xFF100401}},
        {"a threshold",
         [](Handle a) { return gdip::setImageAttributesThreshold(a, AdjustType::Default, true, 0.5f); },
         {0xFFFFFFFF, 0xFFFFFF00, 0xFF000000}},
        {"the cyan channel",
         [](Handle a) { return gdip::setImageAttributesOutputChannel(a, AdjustType::Default, true, 0); },
         {kGrey, 0xFFFFFFFF, 0xFF404040}},
        {"the black channel",
         [](Handle a) { return gdip::setImageAttributesOutputChannel(a, AdjustType::Default, true, 3); },
         {kGrey, 0xFFFFFFFF, 0xFF404040}},
        {"the yellow channel",
         [](Handle a) { return gdip::setImageAttributesOutputChannel(a, AdjustType::Default, true, 2); },
         {kGrey, 0xFF000000, 0xFF101010}},
        {"the bitmap category's own",
         [](Handle a) { return gdip::setImageAttributesThreshold(a, AdjustType::Bitmap, true, 0.5f); },
         {0xFFFFFFFF, 0xFFFFFF00, 0xFF000000}},
        {"another category's only",
         [](Handle a) { return gdip::setImageAttributesThreshold(a, AdjustType::Brush, true, 0.5f); }, input},
        {"no-op",
         [](Handle a) {
             // The threshold alone would give white, yellow and black: a channel at or above half
             // goes to 0xFF, so 0x80 does, and a lower one goes to 0. No-op has to suppress that
             // setting although it is still stored.
             gdip::setImageAttributesThreshold(a, AdjustType::Default, true, 0.5f);
             return gdip::setImageAttributesNoOp(a, AdjustType::Default, true);
         },
         input},
        {"a cleared adjustment",
         [](Handle a) {
             // Gamma 2 squares a channel as a fraction of 255: 0x80 gives 128² / 255 ≈ 64 = 0x40,
             // and 0x20 gives 4. Passing false takes the setting away again, so the input comes
             // back.
             gdip::setImageAttributesGamma(a, AdjustType::Default, true, 2);
             return gdip::setImageAttributesGamma(a, AdjustType::Default, false, 0);
         },
         input},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        Attributes a;
        ASSERT_EQ(t.set(a.h), Status::Ok);
        const auto out = drawnThrough(a.h, input);
        for (size_t i = 0; i < input.size(); ++i)
            EXPECT_EQ(out[i], t.expected[i]) << std::hex << "pixel " << i << " from " << input[i];
    }
}

// The default category holds gamma 2 throughout, which turns 0x80 into 0x40. The cases then change
// the bitmap category to see which one the draw uses. The two never add up: at threshold 0.4 the
// plain grey (0.50) turns white, whereas grey darkened by gamma first (0.25) would turn black.
TEST_F(GdipTest, ABitmapCategoryOfItsOwnReplacesTheDefaultOne)
{
    const std::vector<ARGB> input{0xFF808080};
    const struct {
        const char* name;
        std::function<void(Handle)> set;
        ARGB expected;
    } cases[] = {
        {"default alone", [](Handle) {}, 0xFF404040},
        {"bitmap threshold", [](Handle a) { gdip::setImageAttributesThreshold(a, AdjustType::Bitmap, true, 0.4f); },
         0xFFFFFFFF},
        {"bitmap no-op", [](Handle a) { gdip::setImageAttributesNoOp(a, AdjustType::Bitmap, true); }, 0xFF808080},
        {"bitmap set, then reset",
         [](Handle a) {
             // Reset removes the bitmap category's own settings, so the default gamma shows again.
             // Setting it to identity, the next case, keeps a category of its own that changes
             // nothing, and the grey stays 0x80.
             gdip::setImageAttributesThreshold(a, AdjustType::Bitmap, true, 0.4f);
             gdip::resetImageAttributes(a, AdjustType::Bitmap);
         },
         0xFF404040},
        {"bitmap identity", [](Handle a) { gdip::setImageAttributesToIdentity(a, AdjustType::Bitmap); }, 0xFF808080},
        {"default reset",
         [](Handle a) {
             // Resetting the default leaves the bitmap category alone, so its threshold still
             // turns the grey white.
             gdip::setImageAttributesThreshold(a, AdjustType::Bitmap, true, 0.4f);
             gdip::resetImageAttributes(a, AdjustType::Default);
         },
         0xFFFFFFFF},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        Attributes a;
        // Set before the case runs, so that the case works on attributes that already have a
        // default.
        ASSERT_EQ(gdip::setImageAttributesGamma(a.h, AdjustType::Default, true, 2), Status::Ok);
        t.set(a.h);
        EXPECT_EQ(drawnThrough(a.h, input)[0], t.expected);
    }
}

TEST_F(GdipTest, WrapModesSayWhatASourcePastTheImageShows)
{
    // 2 × 2: a b / c d, drawn from the source (0, 0, 4, 4) onto 4 × 4 pixels.
    constexpr ARGB a = 0xFFFF0000, b = 0xFF00FF00, c = 0xFF0000FF, d = 0xFFFFFF00, kBorder = 0xFF123456;
    // Four different colours, so that a repeated tile and a mirrored one can be told apart from
    // single pixels.
    QImage quad(2, 2, QImage::Format_ARGB32);
    quad.setPixel(0, 0, a);
    quad.setPixel(1, 0, b);
    quad.setPixel(0, 1, c);
    quad.setPixel(1, 1, d);
    Handle picture = 0;
    ASSERT_EQ(gdip::createBitmapFromImage(quad, gdip::pf::k32bppARGB, picture), Status::Ok);
    const struct {
        gdip::WrapMode wrap;
        ARGB border;
        // Samples from the tile to the right, the tile below and the diagonal one. With TileFlipX
        // the right tile is mirrored, so (2, 0) shows b and (3, 3) shows c. With both flips (3, 3)
        // is back at a.
        ARGB at20, at02, at33;
    } cases[] = {
        {gdip::WrapMode::Tile, 0, a, a, d},
        {gdip::WrapMode::TileFlipX, 0, b, a, c},
        {gdip::WrapMode::TileFlipY, 0, a, c, b},
        {gdip::WrapMode::TileFlipXY, 0, b, c, a},
        {gdip::WrapMode::Clamp, kBorder, kBorder, kBorder, kBorder},
        {gdip::WrapMode::Clamp, 0, 0, 0, 0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(int(t.wrap));
        Attributes attributes;
        ASSERT_EQ(gdip::setImageAttributesWrapMode(attributes.h, t.wrap, t.border, false), Status::Ok);
        // Larger than the 4 × 4 destination, so that pixel (4, 4) can show that nothing is drawn
        // outside it.
        Canvas canvas(8, 8, 0);
        gdip::setInterpolationMode(canvas.graphics, 5);
        ASSERT_EQ(
            gdip::drawImageRectRect(canvas.graphics, picture, 0, 0, 4, 4, 0, 0, 4, 4, gdip::Unit::Pixel, attributes.h),
            Status::Ok);
        // Both points lie inside the image, where the wrap mode must make no difference.
        EXPECT_EQ(canvas.pixel(0, 0), a);
        EXPECT_EQ(canvas.pixel(1, 1), d);
        EXPECT_EQ(canvas.pixel(2, 0), t.at20);
        EXPECT_EQ(canvas.pixel(0, 2), t.at02);
        EXPECT_EQ(canvas.pixel(3, 3), t.at33);
        EXPECT_EQ(canvas.pixel(4, 4), 0u);
    }
    // A tiled source too large for any buffer is refused before anything is made.
    Attributes tiled;
    gdip::setImageAttributesWrapMode(tiled.h, gdip::WrapMode::Tile, 0, false);
    Canvas canvas(8, 8, 0);
    // The source asks for 100000 × 100000, that is 10^10 pixels. The call has to fail with the
    // canvas still empty, not after a partial draw.
    EXPECT_EQ(
        gdip::drawImageRectRect(canvas.graphics, picture, 0, 0, 4, 4, 0, 0, 100000, 100000, gdip::Unit::Pixel, tiled.h),
        Status::OutOfMemory);
    EXPECT_EQ(canvas.pixel(0, 0), 0u);
    // One picture serves every case and the oversized draw, so it is freed last.
    gdip::disposeImage(picture);
}

// Pushes bad arguments at a single attributes object and then draws through it, so that a refused
// value that was stored anyway would show in the result.
TEST_F(GdipTest, ImageAttributesRefuseWhatTheyCannotHold)
{
    Attributes a;
    const gdip::ColorMatrix m = identity();
    const struct {
        const char* name;
        std::function<Status()> call;
        Status status;
    } cases[] = {
        {"category 5", [&] { return gdip::setImageAttributesGamma(a.h, AdjustType(5), true, 1); },
         Status::InvalidParameter},
        {"category any", [&] { return gdip::resetImageAttributes(a.h, AdjustType(6)); }, Status::InvalidParameter},
        {"gamma 0", [&] { return gdip::setImageAttributesGamma(a.h, AdjustType::Default, true, 0); },
         Status::InvalidParameter},
        {"threshold NaN", [&] { return gdip::setImageAttributesThreshold(a.h, AdjustType::Default, true, NAN); },
         Status::InvalidParameter},
        {"alternate grey without a grey matrix",
         [&] {
             // The matrix itself is valid. The call is refused because the flag asks for a grey
             // matrix and none is given.
             return gdip::setImageAttributesColorMatrix(a.h, AdjustType::Default, true, &m, nullptr,
                                                        gdip::matrixflag::kAltGray);
         },
         Status::InvalidParameter},
        {"matrix flags 3",
         [&] { return gdip::setImageAttributesColorMatrix(a.h, AdjustType::Default, true, &m, nullptr, 3); },
         Status::InvalidParameter},
        {"no colour matrix",
         [&] { return gdip::setImageAttributesColorMatrix(a.h, AdjustType::Default, true, nullptr, nullptr, 0); },
         Status::InvalidParameter},
        {"channel 4", [&] { return gdip::setImageAttributesOutputChannel(a.h, AdjustType::Default, true, 4); },
         Status::InvalidParameter},
        {"an empty remap table", [&] { return gdip::setImageAttributesRemapTable(a.h, AdjustType::Default, true, {}); },
         Status::InvalidParameter},
        {"wrap mode 5", [&] { return gdip::setImageAttributesWrapMode(a.h, gdip::WrapMode(5), 0, false); },
         Status::InvalidParameter},
        {"a colour profile",
         [&] { return gdip::setImageAttributesOutputChannelColorProfile(a.h, AdjustType::Default, true, "sRGB.icc"); },
         Status::FileNotFound},
        {"no colour profile",
         [&] { return gdip::setImageAttributesOutputChannelColorProfile(a.h, AdjustType::Default, false, {}); },
         Status::Ok},
        {"no attributes", [&] { return gdip::setImageAttributesNoOp(0, AdjustType::Default, true); },
         Status::InvalidParameter},
    };
    // The order does not matter, since the refused calls store nothing and the accepted one just
    // clears a profile that was never set.
    for (const auto& t : cases) EXPECT_EQ(t.call(), t.status) << t.name;
    EXPECT_EQ(drawnThrough(a.h, {0xFF808080})[0], 0xFF808080u) << "nothing refused was kept";

    // A freed handle draws nothing.
    Handle freed = 0;
    // Created and disposed first, so the handle is a real one that has ended and not an arbitrary
    // number.
    ASSERT_EQ(gdip::createImageAttributes(freed), Status::Ok);
    ASSERT_EQ(gdip::disposeImageAttributes(freed), Status::Ok);
    Handle picture = 0;
    QImage red(2, 2, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_EQ(gdip::createBitmapFromImage(red, gdip::pf::k32bppARGB, picture), Status::Ok);
    Canvas c(4, 4, 0);
    // Bad attributes refuse the whole draw. Falling back to an unadjusted draw would leave red at
    // (0, 0).
    EXPECT_EQ(gdip::drawImageRectRect(c.graphics, picture, 0, 0, 2, 2, 0, 0, 2, 2, gdip::Unit::Pixel, freed),
              Status::InvalidParameter);
    EXPECT_EQ(c.pixel(0, 0), 0u);
    gdip::disposeImage(picture);
}

// Puts gamma in the default category and a remap in the brush category, so a clone that copied
// just one of them would fail either the draw or a palette check.
TEST_F(GdipTest, ClonesCarryEveryAdjustmentAndAdjustedPalettesFollowTheCategory)
{
    Attributes a;
    ASSERT_EQ(gdip::setImageAttributesGamma(a.h, AdjustType::Default, true, 2), Status::Ok);
    const gdip::ColorMap map[] = {{0xFF000000, 0xFFFFFFFF}};
    ASSERT_EQ(gdip::setImageAttributesRemapTable(a.h, AdjustType::Brush, true, map), Status::Ok);
    Handle clone = 0;
    ASSERT_EQ(gdip::cloneImageAttributes(a.h, clone), Status::Ok);
    // Changes the original after cloning. The clone must still darken 0x80 to 0x40, and the
    // original must now leave it alone.
    gdip::setImageAttributesGamma(a.h, AdjustType::Default, false, 0);  // the clone keeps its own
    EXPECT_EQ(drawnThrough(clone, {0xFF808080})[0], 0xFF404040u);
    EXPECT_EQ(drawnThrough(a.h, {0xFF808080})[0], 0xFF808080u);

    gdip::ColorPalette palette;
    palette.Entries = {0xFF000000, 0xFF808080};
    // The entries are adjusted in place. The brush has settings of its own, so the remap turns
    // black white, and the grey stays 0x80 because the default gamma is not added.
    ASSERT_EQ(gdip::getImageAttributesAdjustedPalette(clone, palette, AdjustType::Brush), Status::Ok);
    EXPECT_EQ(palette.Entries, (std::vector<ARGB>{0xFFFFFFFF, 0xFF808080})) << "the brush's own: the remap";
    // Filled again because the call above overwrote the entries.
    palette.Entries = {0xFF000000, 0xFF808080};
    // Nothing was set for pens, so the default gamma applies: black stays black and 0x80 becomes
    // 0x40.
    ASSERT_EQ(gdip::getImageAttributesAdjustedPalette(clone, palette, AdjustType::Pen), Status::Ok);
    EXPECT_EQ(palette.Entries, (std::vector<ARGB>{0xFF000000, 0xFF404040})) << "the pen has the default's";
    EXPECT_EQ(gdip::getImageAttributesAdjustedPalette(clone, palette, AdjustType(5)), Status::InvalidParameter);
    gdip::disposeImageAttributes(clone);
}

namespace {
// A CMYK output profile whose inks are half of 1 − r, 1 − g, 1 − b and no
// black, written to path.
bool writeHalfInkProfile(const QString& path)
{
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // Turns a Lab colour into sRGB, so that the inks in the table can be worked out from red,
    // green and blue.
    cmsHTRANSFORM toRgb = cmsCreateTransform(lab, TYPE_Lab_FLT, srgb, TYPE_RGB_FLT, INTENT_PERCEPTUAL, 0);
    cmsPipeline* pcsToInk = cmsPipelineAlloc(nullptr, 3, 4);
    // 17 grid points on each Lab axis make 17³ = 4913 nodes of four inks. The null table leaves
    // the values to the sampler below.
    cmsStage* table = cmsStageAllocCLut16bit(nullptr, 17, 3, 4, nullptr);
    // Little CMS calls the lambda once for each node. It is passed as a plain function pointer and
    // so cannot capture anything, which is why the transform travels through cargo.
    cmsStageSampleCLut16bit(
        table,
        [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
            cmsCIELab labValue;
            // Node positions arrive as 16-bit encoded Lab, while the transform expects real L, a
            // and b values.
            cmsLabEncoded2Float(&labValue, in);
            const float labIn[3] = {float(labValue.L), float(labValue.a), float(labValue.b)};
            float rgb[3];
            cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), labIn, rgb, 1);
            // Red 0 gives 1 × 0.5 × 65535 = 32767.5, rounded to 32768, which is half ink. Many Lab
            // nodes lie outside sRGB and yield values below 0 or above 1, so the clamp keeps the
            // ink between none and half.
            for (int i = 0; i < 3; ++i)
                out[i] = cmsUInt16Number(std::lround(std::clamp(1.0f - rgb[i], 0.0f, 1.0f) * 0.5f * 65535));
            out[3] = 0;
            // A non-zero result tells the sampler to go on; 0 would stop it.
            return 1;
        },
        toRgb, 0);
    // B curves, the table, A curves: the layout of a version 4 BToA tag.
    cmsPipelineInsertStage(pcsToInk, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    // Inserted stages belong to the pipeline, so cmsPipelineFree releases them and the table is
    // not freed by itself.
    cmsPipelineInsertStage(pcsToInk, cmsAT_END, table);
    // Four curves here against three before the table, to match its outputs. Null curves are
    // identity curves.
    cmsPipelineInsertStage(pcsToInk, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    cmsHPROFILE out = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(out, 4.3);
    // Class, colour space and connection space have to agree with the tag: Lab goes in and four
    // inks come out.
    cmsSetDeviceClass(out, cmsSigOutputClass);
    cmsSetColorSpace(out, cmsSigCmykData);
    cmsSetPCS(out, cmsSigLabData);
    // The file is saved only if the tag could be written. The result is held back until the
    // handles below are released, so failure frees them too.
    const bool written =
        cmsWriteTag(out, cmsSigBToA0Tag, pcsToInk) && cmsSaveProfileToFile(out, path.toLocal8Bit().constData());
    cmsPipelineFree(pcsToInk);
    cmsCloseProfile(out);
    cmsDeleteTransform(toRgb);
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
    return written;
}
}  // namespace

// Fixes the look of the plain cyan channel first, then checks that four unusable paths leave it
// alone, that the CMYK profile changes it by the expected amount, and that switching the profile
// off restores it.
TEST_F(GdipTest, TheOutputChannelReadsACmykOutputProfile)
{
    QTemporaryDir dir;
    const QString cmyk = dir.filePath(QStringLiteral("half-ink.icc"));
    ASSERT_TRUE(writeHalfInkProfile(cmyk));
    const QString display = dir.filePath(QStringLiteral("srgb.icc"));
    {
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        ASSERT_TRUE(cmsSaveProfileToFile(srgb, display.toLocal8Bit().constData()));
        cmsCloseProfile(srgb);
    }
    const QString truncated = dir.filePath(QStringLiteral("cut.icc"));
    {
        // The inner scope closes both files, so the shortened copy is on disk before it is opened
        // by name.
        QFile in(cmyk), out(truncated);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        // 200 bytes keep the 128-byte ICC header but cut off the ink table, which alone takes 4913
        // × 4 two-byte values.
        out.write(in.readAll().left(200));
    }
    constexpr ARGB kCyan = 0xFF00FFFF, kWhite = 0xFFFFFFFF;
    Attributes a;
    // The profile refines a channel that is already chosen, so the channel is set first. Without a
    // profile, cyan is full ink and reads black, and white is no ink and reads white.
    ASSERT_EQ(gdip::setImageAttributesOutputChannel(a.h, AdjustType::Default, true, 0), Status::Ok);
    const std::vector<ARGB> plain = drawnThrough(a.h, {kCyan, kWhite});
    EXPECT_EQ(plain, (std::vector<ARGB>{0xFF000000, 0xFFFFFFFF}));
    struct Refusal {
        const char* what;
        QString path;
        Status expected;
    };
    // A path with no file answers FileNotFound. The other three exist but cannot serve: a valid
    // RGB display profile, a cut-off file and a folder.
    for (const Refusal& r : {Refusal{"missing", dir.filePath(QStringLiteral("none.icc")), Status::FileNotFound},
                             Refusal{"display", display, Status::InvalidParameter},
                             Refusal{"truncated", truncated, Status::InvalidParameter},
                             Refusal{"folder", dir.path(), Status::InvalidParameter}}) {
        EXPECT_EQ(gdip::setImageAttributesOutputChannelColorProfile(a.h, AdjustType::Default, true, r.path), r.expected)
            << r.what;
        // Drawn again after each refusal, to show that the channel still works as it did without a
        // profile.
        EXPECT_EQ(drawnThrough(a.h, {kCyan, kWhite}), plain) << r.what;
    }
    ASSERT_EQ(gdip::setImageAttributesOutputChannelColorProfile(a.h, AdjustType::Default, true, cmyk), Status::Ok);
    const std::vector<ARGB> profiled = drawnThrough(a.h, {kCyan, kWhite});
    // The profile's own cyan ink, about half of the full ink the plain
    // channel reads.
    const int expectedCyan = [&] {
        // The expected value comes from Little CMS reading the same file, since interpolation
        // between table nodes need not give exactly half.
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsHPROFILE out = cmsOpenProfileFromFile(cmyk.toLocal8Bit().constData(), "r");
        cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_RGB_FLT, out, TYPE_CMYK_FLT, INTENT_PERCEPTUAL, 0);
        const float rgb[3] = {0, 1, 1};
        float inks[4] = {};
        cmsDoTransform(t, rgb, inks, 1);
        cmsDeleteTransform(t);
        cmsCloseProfile(out);
        cmsCloseProfile(srgb);
        // Float CMYK inks run from 0 to 100, and the channel shows ink inverted: 50 gives 255 ×
        // 0.5 = 127.5, rounded to 128.
        return int(std::lround(255 * (1 - inks[0] / 100)));
    }();
    // Checks the reference value itself. It must lie near the middle, well away from the 0 of the
    // plain channel, or the comparison below would prove little.
    EXPECT_GT(expectedCyan, 100);
    EXPECT_LT(expectedCyan, 180);
    EXPECT_NEAR(qRed(profiled[0]), expectedCyan, 1);
    // White is allowed a wider margin than cyan, because the table may leave a trace of ink there.
    EXPECT_NEAR(qRed(profiled[1]), 255, 3);
    // A refusal keeps the profile set before it.
    EXPECT_EQ(gdip::setImageAttributesOutputChannelColorProfile(a.h, AdjustType::Default, true, display),
              Status::InvalidParameter);
    // Equal to the profiled colours and not to the plain ones, so the refused display profile
    // neither replaced nor cleared the CMYK one.
    EXPECT_EQ(drawnThrough(a.h, {kCyan, kWhite}), profiled);
    // Switching off needs no path. The cyan channel itself stays chosen, so the result is the
    // plain reading and not the original colours.
    ASSERT_EQ(gdip::setImageAttributesOutputChannelColorProfile(a.h, AdjustType::Default, false, {}), Status::Ok);
    EXPECT_EQ(drawnThrough(a.h, {kCyan, kWhite}), plain);
}
