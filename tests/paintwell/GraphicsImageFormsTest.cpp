// cGraphics' DrawImage families: every form from equivalent input draws
// the same pixels; the −1 rule, source sizes and units, and refusals.

#include "WrapperTestSupport.h"
#include "paintwell/gdiplus/cBitmap.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/gdiplus/cImage.h"
#include "paintwell/gdiplus/cPoint.h"
#include "paintwell/gdiplus/cRect.h"

#include <QImage>

#include <functional>

using namespace paintwell;
using pw::makeRef;
using pw::Ref;
using wrappertest::Canvas;

namespace {
constexpr uint32_t kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

// An image of distinct opaque pixels.
Ref<cImage> pattern(int w, int h)
{
    // Red grows by 40 with x and green by 40 with y. qRgb keeps the low byte of each part, so at x
    // = 7 the 280 becomes 24, which no smaller x gives. Blue stays 200, so a drawn pixel cannot be
    // mistaken for the white background.
    auto bitmap = makeRef<cBitmap>();
    EXPECT_EQ(bitmap->CreateFromSizeFormat(w, h), qoOk);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bitmap->SetPixelN(x, y, int32_t(qRgb(40 * x, 40 * y, 200)));
    return bitmap->Image();
}

// Runs one draw call on a fresh white canvas and returns its pixels, so one form cannot profit
// from what another left. A test that expects a refusal passes that status as expected and
// compares the result with blank().
QImage drawn(const std::function<int32_t(cGraphics&)>& draw, int32_t expected = qoOk, int w = 40, int h = 40)
{
    Canvas c(w, h);
    c.g->ClearN(int32_t(kWhite));
    c.g->SetInterpolationMode(5);  // nearest neighbour: exact pixels
    const int32_t status = draw(*c.g);
    EXPECT_EQ(status, expected);
    EXPECT_EQ(c.g->GetLastStatus(), status);
    // QImage's == compares size and format too, so this has to stay the format that blank() uses.
    // Format_ARGB32 is not premultiplied and keeps the values as they are set.
    QImage out(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.setPixel(x, y, c.pixel(x, y));
    return out;
}

QImage blank(int w = 40, int h = 40)
{
    QImage out(w, h, QImage::Format_ARGB32);
    out.fill(kWhite);
    return out;
}

// Wraps each point in its own cPointF. setAt counts from zero whatever the lower bound, so i goes
// in unshifted although this array starts at 1.
pw::Variant objectPoints(const std::vector<PointF>& ps)
{
    pw::Array a = pw::Array::sized(pw::vt::Object, 1, int32_t(ps.size()));  // any lower bound
    for (size_t i = 0; i < ps.size(); ++i) {
        auto p = makeRef<cPointF>();
        p->CreateFromType(ps[i]);
        a.setAt(int64_t(i), pw::Variant(Ref<pw::Object>(p)));
    }
    return pw::Variant(std::move(a));
}

template <class Rec>
pw::Variant recordPoints(const std::vector<Rec>& ps)
{
    pw::Array a = pw::Array::sized(pw::vt::Record, 0, int32_t(ps.size()));
    for (size_t i = 0; i < ps.size(); ++i) a.setAt(int64_t(i), recordVariant(ps[i]));
    return pw::Variant(std::move(a));
}

// The literal decides what the variant holds: v(5.f) a float, v(5) an int32_t. The tables below
// use this to give the coordinates in the number type of the form.
pw::Variant v(float x) { return pw::Variant(x); }
pw::Variant v(int32_t x) { return pw::Variant(x); }
}  // namespace

TEST_F(WrapperTest, EveryDrawImageFormDrawsAlikeFromEquivalentInput)
{
    // The 4 × 4 image at its own size at (5, 5).
    auto img = pattern(4, 4);
    const int32_t h = img->Native();
    auto rectF = makeRef<cRectF>();
    // The rectangle objects take x, y, width and height. The rectangle records in the table hold
    // left, top, right and bottom, so the same area is (5, 5, 9, 9) there: 9 − 5 = 4.
    rectF->Create(5, 5, 4, 4);
    auto rect = makeRef<cRect>();
    rect->Create(5, 5, 4, 4);
    auto ptF = makeRef<cPointF>();
    ptF->CreateFromType(PointF{5, 5});
    auto pt = makeRef<cPoint>();
    pt->CreateFromType(POINT{5, 5});
    // Upper left, upper right and lower left corners, 9 − 5 = 4 apart like the image's own size.
    // The fourth point lies off the 40 × 40 canvas; the row that passes a count of 4 must still
    // match, so it has no say in the result.
    const std::vector<PointF> corners{{5, 5}, {9, 5}, {5, 9}, {99, 99}};
    const std::vector<POINT> cornersI{{5, 5}, {9, 5}, {5, 9}};
    const pw::Variant missing = pw::Variant::missing();
    // Sizes reach the forms given, left out or as −1: RectFv passes 4 and 4, Rectv nothing, RectNv
    // −1 and 4, and the pixels must be the same. The lambdas capture by reference, so the objects
    // above must outlive the table.
    const struct {
        const char* name;
        std::function<int32_t(cGraphics&)> draw;
    } forms[] = {
        {"PointFv", [&](cGraphics& g) { return g.DrawImagePointFv(img, v(5.f), v(5.f)); }},
        {"PointFNv", [&](cGraphics& g) { return g.DrawImagePointFNv(h, v(5.f), v(5.f)); }},
        {"PointNv", [&](cGraphics& g) { return g.DrawImagePointNv(h, v(5), v(5)); }},
        {"PointF", [&](cGraphics& g) { return g.DrawImagePointF(img, ptF); }},
        {"PointFN",
         [&](cGraphics& g) {
             return g.DrawImagePointFN(h, PointF{5, 5});
         }},
        {"Point", [&](cGraphics& g) { return g.DrawImagePoint(img, pt); }},
        {"PointN",
         [&](cGraphics& g) {
             return g.DrawImagePointN(h, POINT{5, 5});
         }},
        {"RectFv", [&](cGraphics& g) { return g.DrawImageRectFv(img, v(5.f), v(5.f), v(4.f), v(4.f)); }},
        {"RectFNv", [&](cGraphics& g) { return g.DrawImageRectFNv(h, v(5.f), v(5.f)); }},
        {"Rectv", [&](cGraphics& g) { return g.DrawImageRectv(img, v(5), v(5)); }},
        {"RectNv", [&](cGraphics& g) { return g.DrawImageRectNv(h, v(5), v(5), v(-1), v(4)); }},
        {"RectF", [&](cGraphics& g) { return g.DrawImageRectF(img, rectF); }},
        {"RectFN edges",
         [&](cGraphics& g) {
             return g.DrawImageRectFN(h, RECTF{5, 5, 9, 9});
         }},
        {"Rect", [&](cGraphics& g) { return g.DrawImageRect(img, rect); }},
        {"RectN edges",
         [&](cGraphics& g) {
             return g.DrawImageRectN(h, RECT{5, 5, 9, 9});
         }},
        {"RectRectFv", [&](cGraphics& g) { return g.DrawImageRectRectFv(img, 5, 5, 4, 4, 0, 0, 4, 4); }},
        {"RectRectFNv", [&](cGraphics& g) { return g.DrawImageRectRectFNv(h, 5, 5, 4, 4, 0, 0, 4, 4); }},
        {"RectRectNv", [&](cGraphics& g) { return g.DrawImageRectRectNv(h, 5, 5, 4, 4, 0, 0, 4, 4); }},
        {"RectRectF", [&](cGraphics& g) { return g.DrawImageRectRectF(img, rectF); }},
        {"RectRectFN",
         [&](cGraphics& g) {
             // A source position without a size takes the image's 4 × 4. RectRectN below leaves
             // out the position too and gets the whole image.
             return g.DrawImageRectRectFN(h, RECTF{5, 5, 9, 9}, v(0.f), v(0.f));
         }},
        {"RectRect", [&](cGraphics& g) { return g.DrawImageRectRect(img, rect, v(0), v(0), v(-1), v(-1)); }},
        {"RectRectN",
         [&](cGraphics& g) {
             return g.DrawImageRectRectN(h, RECT{5, 5, 9, 9});
         }},
        {"PointRectF", [&](cGraphics& g) { return g.DrawImagePointRectF(img, 5, 5); }},
        {"PointRectFN", [&](cGraphics& g) { return g.DrawImagePointRectFN(h, 5, 5, v(0.f), v(0.f), v(4.f)); }},
        {"PointRect", [&](cGraphics& g) { return g.DrawImagePointRect(img, 5, 5); }},
        {"PointRectN", [&](cGraphics& g) { return g.DrawImagePointRectN(h, 5, 5, missing, missing, v(-1), v(-1)); }},
        {"AffineF", [&](cGraphics& g) { return g.DrawImageAffineF(img, objectPoints(corners), 3); }},
        {"AffineFN of four", [&](cGraphics& g) { return g.DrawImageAffineFN(h, recordPoints(corners), 4); }},
        {"AffineN", [&](cGraphics& g) { return g.DrawImageAffineN(h, recordPoints(cornersI), 3); }},
        {"PointsRectF",
         [&](cGraphics& g) {
             // The −1 sizes must be spelled out, since this form takes a missing source size as 0
             // × 0 and refuses to draw. PointsRectN in the last row leaves them out and still
             // draws the whole image.
             return g.DrawImagePointsRectF(img, objectPoints(corners), 3, v(0.f), v(0.f), v(-1.f), v(-1.f));
         }},
        {"PointsRectFN",
         [&](cGraphics& g) {
             return g.DrawImagePointsRectFN(h, recordPoints(corners), 3, v(0.f), v(0.f), v(4.f), v(4.f));
         }},
        {"PointsRectN", [&](cGraphics& g) { return g.DrawImagePointsRectN(h, recordPoints(cornersI), 3); }},
    };
    const QImage reference = drawn([&](cGraphics& g) { return g.DrawImagePointv(img, v(5), v(5)); });
    // Without this check, a reference that drew nothing would match forms that also drew nothing,
    // and the loop would pass on empty canvases.
    ASSERT_NE(reference, blank());
    for (const auto& f : forms) EXPECT_EQ(drawn(f.draw), reference) << f.name;
}

TEST_F(WrapperTest, DrawImageSizesFollowTheMinusOneRule)
{
    auto img = pattern(4, 6);
    Canvas c(80, 40);
    c.g->ClearN(int32_t(kWhite));
    c.g->SetInterpolationMode(5);
    // X and Y only: the natural size.
    ASSERT_EQ(c.g->DrawImageRectv(img, v(10), v(20)), qoOk);
    // 4 wide from x = 10 ends at column 13, and 6 high from y = 20 ends at row 25. Column 14 and
    // row 26 are the first ones outside.
    EXPECT_NE(c.pixel(13, 25), kWhite);
    EXPECT_EQ(c.pixel(14, 25), kWhite);
    EXPECT_EQ(c.pixel(13, 26), kWhite);
    // Width 50: 50 wide at the image's height.
    ASSERT_EQ(c.g->DrawImageRectv(img, v(20), v(0), v(50)), qoOk);
    // Columns 20 to 69 are covered, 20 + 50 − 1. The height stays 6: scaling in proportion would
    // give 50 × 6 / 4 = 75 rows and colour (40, 6). The first draw, at x 10 to 13, does not touch
    // these pixels.
    EXPECT_NE(c.pixel(69, 5), kWhite);
    EXPECT_EQ(c.pixel(70, 5), kWhite);
    EXPECT_EQ(c.pixel(40, 6), kWhite);
    // An image the layer does not know: 2, nothing drawn.
    EXPECT_EQ(
        drawn([](cGraphics& g) { return g.DrawImageRectNv(999999, v(0), v(0), v(-1), v(5)); }, qoInvalidParameter),
        blank());
    // The source size of the F points form: left out is 0 × 0 (nothing to
    // draw), −1 the image's.
    const std::vector<PointF> corners{{0, 0}, {4, 0}, {0, 6}};
    EXPECT_EQ(
        drawn([&](cGraphics& g) { return g.DrawImagePointsRectF(img, objectPoints(corners), 3); }, qoInvalidParameter),
        blank());
    EXPECT_NE(drawn([&](cGraphics& g) {
                  return g.DrawImagePointsRectF(img, objectPoints(corners), 3, v(0.f), v(0.f), v(-1.f), v(-1.f));
              }),
              blank());
}

TEST_F(WrapperTest, ARectRectSourceOfOnlyAPositionTakesTheImagesSize)
{
    auto img = pattern(8, 8);
    auto dest = makeRef<cRect>();
    // The source keeps the image's full 8 × 8 although it starts at (4, 4), so the scale is 16 / 8
    // = 2. Cut down to the 4 × 4 left over, it would be scaled by 4 and pixel (8, 8) would be
    // coloured.
    dest->Create(0, 0, 16, 16);
    Canvas c(20, 20);
    c.g->ClearN(int32_t(kWhite));
    c.g->SetInterpolationMode(5);
    ASSERT_EQ(c.g->DrawImageRectRect(img, dest, v(4), v(4)), qoOk);
    // Source (4, 4, 8, 8) doubled: the image's pixel (4, 4) at the origin,
    // its last pixel at 6 and 7, past the image nothing.
    pw::gdip::ARGB first = 0, last = 0;
    pw::gdip::bitmapGetPixel(img->handle(), 4, 4, first);
    pw::gdip::bitmapGetPixel(img->handle(), 7, 7, last);
    EXPECT_EQ(c.pixel(0, 0), first);
    EXPECT_EQ(c.pixel(7, 7), last);
    EXPECT_EQ(c.pixel(8, 8), kWhite);
}

TEST_F(WrapperTest, DrawImageKeepsSinglesAndReadsSourceUnits)
{
    auto img = makeRef<cBitmap>();
    ASSERT_EQ(img->CreateFromSizeFormat(10, 10), qoOk);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) img->SetPixelN(x, y, int32_t(kBlack));
    // 100.5 wide reaches the centre of column 100, which 100 wide does not.
    Canvas c(110, 10);
    c.g->ClearN(int32_t(kWhite));
    ASSERT_EQ(c.g->DrawImageRectRectFv(img->Image(), 0, 0, 100.5f, 10, 0, 0, 10, 10), qoOk);
    EXPECT_NE(c.pixel(100, 5), kWhite);
    EXPECT_EQ(c.pixel(101, 5), kWhite);
    Canvas whole(110, 10);
    whole.g->ClearN(int32_t(kWhite));
    // The integer form as the counterpart: 100 wide covers columns 0 to 99 and leaves column 100
    // white.
    ASSERT_EQ(whole.g->DrawImageRectRectv(img->Image(), 0, 0, 100, 10, 0, 0, 10, 10), qoOk);
    EXPECT_EQ(whole.pixel(100, 5), kWhite);

    // A source in inches or millimetres picks what its pixels pick.
    auto p = pattern(8, 8);
    const QImage inPixels = drawn([&](cGraphics& g) { return g.DrawImageRectRectFv(p, 0, 0, 8, 8, 2, 2, 4, 4); });
    // At 96 pixels to the inch, 2 / 96 inch is 2 pixels and 4 / 96 inch is 4, the same source as
    // above.
    EXPECT_EQ(drawn([&](cGraphics& g) {
                  return g.DrawImageRectRectFv(p, 0, 0, 8, 8, 2 / 96.f, 2 / 96.f, 4 / 96.f, 4 / 96.f, v(4));
              }),
              inPixels);
    // An inch is 25.4 mm, so a pixel is 25.4 / 96, about 0.265 mm, and 2 * mm is again 2 pixels.
    EXPECT_EQ(drawn([&](cGraphics& g) {
                  const float mm = 25.4f / 96;
                  return g.DrawImageRectRectFv(p, 0, 0, 8, 8, 2 * mm, 2 * mm, 4 * mm, 4 * mm, v(6));
              }),
              inPixels);
}

TEST_F(WrapperTest, DrawImageRefusesWhatItCannotDraw)
{
    auto img = pattern(4, 4);
    // The tests above draw with three and with four points, so these lists sit just outside that
    // range. The two-point list also serves with a count of 3, one more than it holds.
    const std::vector<PointF> two{{0, 0}, {4, 0}}, five{{0, 0}, {4, 0}, {0, 4}, {4, 4}, {2, 2}};
    const struct {
        const char* name;
        std::function<int32_t(cGraphics&)> draw;
        int32_t status;
    } refusals[] = {
        {"affine of two", [&](cGraphics& g) { return g.DrawImageAffineF(img, objectPoints(two), 2); },
         qoInvalidParameter},
        {"affine of five", [&](cGraphics& g) { return g.DrawImageAffineF(img, objectPoints(five), 5); },
         qoInvalidParameter},
        {"count past the array", [&](cGraphics& g) { return g.DrawImageAffineFN(img->Native(), recordPoints(two), 3); },
         qoInvalidParameter},
        {"no image", [](cGraphics& g) { return g.DrawImagePointv({}, v(0), v(0)); }, qoInvalidParameter},
        {"no rectangle", [&](cGraphics& g) { return g.DrawImageRectF(img, {}); }, qoInvalidParameter},
        {"no destination", [&](cGraphics& g) { return g.DrawImageRectRect(img, {}); }, qoInvalidParameter},
        {"attributes of another class",
         [&](cGraphics& g) {
             // The attributes argument gets a live object of the wrong class, the image itself, so
             // checking that something was passed would not be enough.
             return g.DrawImageRectRectFv(img, 0, 0, 4, 4, 0, 0, 4, 4, v(2), pw::Variant(Ref<pw::Object>(img)));
         },
         qoInvalidParameter},
        {"attributes that are no handle",
         [&](cGraphics& g) { return g.DrawImageRectRectFNv(img->Native(), 0, 0, 4, 4, 0, 0, 4, 4, v(2), v(9999)); },
         qoInvalidParameter},
    };
    for (const auto& r : refusals) EXPECT_EQ(drawn(r.draw, r.status), blank()) << r.name;
}
