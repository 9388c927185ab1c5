// The skin bitmaps and the drawing primitives, pixel for pixel.

#include "SkinTestSupport.h"
#include "platform/graphics/GdiDraw.h"
#include "platform/graphics/GdiText.h"
#include "platform/skin/SkinBitmaps.h"
#include "platform/skin/SkinPainters.h"

#include <QFontMetrics>
#include <QFrame>
#include <QListWidget>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <vector>

using namespace pw::skin;
namespace gdi = pw::gdi;
using skintest::rgbAt;

namespace {

// Checks the skin's bitmaps and drawing helpers by reading pixels back and comparing them with
// known colours, counts and rounded numbers. The bitmaps are built anew for each test, after the
// fixture base is constructed, because base classes are initialised before members. The bitmap
// tests read that set directly, while the copying and grid tests fill a small target with a known
// background, draw from the set and tell touched pixels from untouched ones by that background.
// The other tests leave the set alone: they measure widgets, compare drawn captions, or check
// rounding and empty surfaces.
class SkinDrawTest : public ::testing::Test, public skintest::SkinFixtureBase {
protected:
    SkinBitmaps bitmaps = BuildSkinBitmaps();
};

// One horizontal run of expected pixels. It starts at (x, y) and goes right, one colour to a
// column, so a row may cover just part of the bitmap's width.
struct TellingRow {
    const char* bitmap;
    int x;  // first column
    int y;
    std::vector<uint32_t> colours;
};

TEST_F(SkinDrawTest, TellingRowsHoldTheirColours)
{
    // Magenta fills the places where a bitmap has no picture. In the combo rows from x = 8 it
    // narrows the coloured run from 7 pixels at y = 0 to 5, 3 and 1, which makes an arrow pointing
    // down.
    constexpr uint32_t K = 0xFF00FF;
    const std::vector<TellingRow> rows = {
        {"button", 0, 0, {0xBFE1F9, 0x6BB3E3, 0x2C97D8, 0x1B8FD5, 0x2C97D8, 0x6BB3E3, 0xBFE1F9}},
        {"button", 0, 2, {0x2995D7, 0xECF6FC, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xECF6FC, 0x2995D7}},
        {"button", 0, 22, {0x69B2E2, 0x28A3E6, 0x3CBBF8, 0x4CC3FB, 0x3CBBF8, 0x28A3E6, 0x69B2E2}},
        {"button", 0, 63, {0xF2F7FB, 0xAFD5EF, 0x8FC7EA, 0x87C3E8, 0x8FC7EA, 0xAFD5EF, 0xF2F7FB}},
        {"combo", 8, 0, {0x19555F, 0x19555F, 0x19555F, 0x19555F, 0x19555F, 0x19555F, 0x19555F}},
        {"combo", 8, 1, {K, 0x19555F, 0x19555F, 0x19555F, 0x19555F, 0x19555F, K}},
        {"combo", 8, 2, {K, K, 0x19555F, 0x19555F, 0x19555F, K, K}},
        {"combo", 8, 3, {K, K, K, 0x19555F, K, K, K}},
        {"combo", 8, 7, {K, K, K, 0x84A5AC, K, K, K}},
        {"combo", 8, 9, {K, K, K, K, K, K, K}},
        {"combo", 0, 0, {0x4EA0D1, 0xE8F9FF, 0xE8F9FF, 0xE8F9FF, 0x4EA0D1, 0xBEE1F3}},
        {"combo", 1, 17, {0xC0E1F3, 0xC0E1F3, 0xC0E1F3, 0x4EA0D1, 0xE6F8FE}},
        {"option", 0, 0, {K, K, K, 0xBCCFE7, 0x95B3D9, 0x86A8D3, 0x83A6D2, 0x86A8D3, 0x95B3D9, 0xBCCFE7, K, K, K}},
        {"option",
         0,
         6,
         {0x83A6D2, 0xF3F7FA, 0xFDFEFE, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFDFEFE,
          0xF3F7FA, 0x83A6D2}},
        {"option", 0, 19, {0x83A6D2, 0xC4EAF8}},
        {"option", 11, 19, {0xDBF4FC, 0x83A6D2}},
        {"header", 0, 19, {0xC0DAF2, 0xC0DAF2, 0xC0DAF2, 0xC0DAF2, 0xC0DAF2, 0xC0DAF2, 0xC0DAF2, 0xC0DAF2, 0xC0DAF2}},
        {"header", 0, 0, {0xEAF5FE, 0xEAF5FE, 0xEAF5FE, 0xBDE6FD, 0xD3EEFE, 0xBDE6FD, 0x97D7FB, 0x97D7FB, 0x97D7FB}},
        {"mark", 0, 0, {K, K, K, K, K, K, K, K, 0x54B71D}},
        {"mark", 3, 7, {0x359102}},
        {"mark", 1, 9, {0x51B41B, 0x51B41B, 0x51B41B, 0x51B41B, 0x51B41B, 0x51B41B, 0x51B41B}},
        {"mark", 1, 15, {0x399606}},
        {"mark", 10, 9, {0xA6D98B}},
        {"mark", 10, 15, {0x9AC980}},
        {"mark", 17, 0, {0xA8DA8C}},
    };
    for (const TellingRow& row : rows) {
        // A std::string, so that the comparisons below look at the text and not at pointers.
        const std::string name = row.bitmap;
        const MemorySurface& surface = name == "button"   ? bitmaps.ButtonSkin
                                       : name == "combo"  ? bitmaps.ComboButtonSkin
                                       : name == "option" ? bitmaps.OptionSkin
                                       : name == "header" ? bitmaps.HeaderSkin
                                                          : bitmaps.MarkSkin;
        const QImage image = surface.image();
        // Colour i belongs to column x + i: the option row at (11, 19) has two colours, for
        // columns 11 and 12, the last of the bitmap's 13 columns.
        for (size_t i = 0; i < row.colours.size(); ++i)
            EXPECT_EQ(rgbAt(image, row.x + int(i), row.y), row.colours[i])
                << name << " at (" << row.x + int(i) << ", " << row.y << ")";
    }
}

TEST_F(SkinDrawTest, TheFiveBitmapsHaveTheirSizesAndEveryPixelIsWrittenOnce)
{
    const std::vector<std::pair<const MemorySurface*, QSize>> sizes = {{&bitmaps.ButtonSkin, {7, 84}},
                                                                       {&bitmaps.ComboButtonSkin, {15, 18}},
                                                                       {&bitmaps.MarkSkin, {18, 24}},
                                                                       {&bitmaps.OptionSkin, {13, 52}},
                                                                       {&bitmaps.HeaderSkin, {9, 20}}};
    int total = 0;
    for (auto [surface, size] : sizes) {
        EXPECT_EQ(surface->image().size(), size);
        total += size.width() * size.height();
    }
    // 588 + 270 + 432 + 676 + 180, in the order of the list.
    EXPECT_EQ(total, 2146);
    // The build's own count has to equal that area, so one pixel missed or written again moves it
    // off the total.
    EXPECT_EQ(bitmaps.pixelsWritten, 2146);
}

TEST_F(SkinDrawTest, KeyedCopyOfTheCheckMarkChangesExactlyItsPixels)
{
    MemorySurface target(9, 8);
    // The background must be a colour the mark does not contain, or a copied pixel would pass for
    // an untouched one. It reads back as 0x0A141E.
    FillBox(target.dc(), 0, 0, 9, 8, rgb(10, 20, 30));
    ASSERT_TRUE(TransparentCopy(target.dc(), 0, 0, 9, 8, bitmaps.MarkSkin.dc(), 0, 0, kKeyColour));
    const QImage image = target.image(), mark = bitmaps.MarkSkin.image();
    int changed = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 9; ++x) {
            // Still the background, so the copy skipped this pixel. In row 0 that is columns 0 to
            // 7, and column 8 is the first one drawn.
            if (rgbAt(image, x, y) == 0x0A141E) continue;
            ++changed;
            EXPECT_EQ(rgbAt(image, x, y), rgbAt(mark, x, y));
        }
    // The other 46 of the 72 pixels were left out by the key colour.
    EXPECT_EQ(changed, 26);
}

TEST_F(SkinDrawTest, NineGridOntoItsMarginsDrawsOnlyTheCorners)
{
    MemorySurface target(10, 10);
    FillBox(target.dc(), 0, 0, 10, 10, rgb(1, 2, 3));
    // A 7 × 21 face onto 6 × 6 at (2, 2) with margins 3: four 3 × 3 corners.
    EXPECT_EQ(DrawNineGrid(target.dc(), 2, 2, 6, 6, bitmaps.ButtonSkin.dc(), 0, 0, 7, 21, 3, 3, 3, 3), 1);
    const QImage image = target.image(), face = bitmaps.ButtonSkin.image();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            // The box is half open: columns and rows 2 to 7 belong to it, and all around it the
            // background must survive.
            const bool inside = x >= 2 && x < 8 && y >= 2 && y < 8;
            if (!inside) {
                EXPECT_EQ(rgbAt(image, x, y), 0x010203u) << x << "," << y;
                continue;
            }
            const int cx = x - 2, cy = y - 2;
            // The first three columns come from the face's left edge and the last three from its
            // right: cx = 3 reads column 4 and cx = 5 reads column 6. Downwards, cy = 3 reads row
            // 18 and cy = 5 reads row 20. Column 3 and rows 3 to 17 of the face have no room and
            // are not drawn.
            const int sx = cx < 3 ? cx : 7 - 6 + cx, sy = cy < 3 ? cy : 21 - 6 + cy;
            EXPECT_EQ(rgbAt(image, x, y), rgbAt(face, sx, sy)) << x << "," << y;
        }
}

TEST_F(SkinDrawTest, NineGridOfNothingDrawsNothing)
{
    MemorySurface target(4, 4);
    // Each case sets one of target width, target height, source width and source height to zero,
    // and any one of them is enough to stop the drawing.
    for (auto [w, h, sw, sh] :
         std::vector<std::array<int, 4>>{{0, 4, 7, 21}, {4, 0, 7, 21}, {4, 4, 0, 21}, {4, 4, 7, 0}})
        EXPECT_EQ(DrawNineGrid(target.dc(), 0, 0, w, h, bitmaps.ButtonSkin.dc(), 0, 0, sw, sh, 3, 3, 3, 3), 0);
    // Nothing has painted the target, so this is the white a new surface starts with.
    EXPECT_EQ(rgbAt(target.image(), 1, 1), 0xFFFFFFu);
}

TEST_F(SkinDrawTest, BorderThicknessRoundsHalvesToEven)
{
    struct Case {
        int difference;
        int expected;
    };
    for (Case c : {Case{4, 2}, Case{3, 2}, Case{5, 2}, Case{7, 4}, Case{2, 1}, Case{0, 0}}) {
        QFrame frame;
        frame.resize(40, 30);
        // Margins on the right and bottom alone make the contents smaller than the frame by the
        // difference, in both directions. The thickness is half of that: 3 gives 1.5 and rounds up
        // to 2, 5 gives 2.5 and rounds down to 2.
        frame.setContentsMargins(0, 0, c.difference, c.difference);
        const BorderThickness t = GetBorderThickness(&frame);
        EXPECT_EQ(t.horizontal, c.expected) << c.difference;
        EXPECT_EQ(t.vertical, c.expected) << c.difference;
    }
}

TEST_F(SkinDrawTest, BorderThicknessTakesOffOnlyTheScrollBarsShown)
{
    // A list with a vertical bar and no horizontal one: the frame alone.
    QListWidget list;
    for (int i = 0; i < 50; ++i) list.addItem(QString::number(i));
    list.setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list.resize(120, 80);
    list.show();
    QApplication::processEvents();
    // With no bar on show the checks below would pass without testing that its width is taken off.
    ASSERT_TRUE(list.verticalScrollBar()->isVisible());
    const BorderThickness t = GetBorderThickness(&list);
    // The bar narrows the viewport sideways only. If its width were not subtracted, the horizontal
    // thickness would exceed the vertical one.
    EXPECT_EQ(t.horizontal, list.frameWidth());
    EXPECT_EQ(t.vertical, list.frameWidth());
}

TEST_F(SkinDrawTest, WindowBoxIsTheWidgetOnTheScreen)
{
    QWidget form;
    form.setGeometry(100, 50, 200, 150);
    QWidget child(&form);
    child.setGeometry(10, 20, 30, 40);
    form.show();
    const WindowBox box = GetWindowBox(&child);
    // The expected corner is asked of Qt and not worked out as (110, 70), because the window
    // system may place the form elsewhere.
    const QPoint origin = child.mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(box.left, origin.x());
    EXPECT_EQ(box.top, origin.y());
    // Right and bottom lie one past the last pixel, unlike QRect::right() and QRect::bottom(), so
    // the plain difference is the size.
    EXPECT_EQ(box.right - box.left, 30);
    EXPECT_EQ(box.bottom - box.top, 40);
    EXPECT_EQ(box.width, 30);
    EXPECT_EQ(box.height, 40);
    EXPECT_EQ(GetWindowBox(nullptr).width, 0);
}

TEST_F(SkinDrawTest, OverlongCaptionEndsWithAnEllipsisOnOneLine)
{
    const QString text = "A caption far too long for its little box";
    MemorySurface drawn(60, 20), expected(60, 20);
    QRect inked;
    gdi::setBkMode(drawn.dc(), gdi::TRANSPARENT);
    DrawTextBox(drawn.dc(), text, 0, 0, 60, 20);
    // The text has to be measured in the font it is drawn with, or the cut would fall at another
    // letter.
    const QString elided = QFontMetrics(gdi::qtFont(gdi::defaultUiFont())).elidedText(text, Qt::ElideRight, 60);
    // Makes sure the caption really was too long for 60 pixels.
    ASSERT_TRUE(elided.endsWith(QChar(0x2026)));
    gdi::setBkMode(expected.dc(), gdi::TRANSPARENT);
    // The text is already shortened here, so the ellipsis flag is taken out and the drawing must
    // not cut it a second time.
    gdi::drawText(expected.dc(), elided, -1, QRect(0, 0, 60, 20), kCaptionFormat & ~gdi::DT_END_ELLIPSIS, &inked);
    EXPECT_EQ(drawn.image(), expected.image());
    EXPECT_LT(inked.height(), 20);
}

TEST_F(SkinDrawTest, RoundingTiesGoToTheEvenPixel)
{
    struct Case {
        double value;
        int expected;
    };
    for (Case c : {Case{2.5, 2}, Case{3.5, 4}, Case{-0.5, 0}, Case{1.4, 1}, Case{1.6, 2}})
        EXPECT_EQ(RoundPixel(c.value), c.expected) << c.value;
    // Half the space left over, rounded the same way: (13 - 8) / 2 = 2.5 gives 2, and (15 - 8) / 2
    // = 3.5 gives 4.
    EXPECT_EQ(CenteredOffset(13, 8), 2);
    EXPECT_EQ(CenteredOffset(15, 8), 4);
}

TEST_F(SkinDrawTest, AMemorySurfaceOfNoSizeIsEmptyAndDrawsNothing)
{
    // One zero side is enough to make the surface empty, whatever the other side is.
    MemorySurface none(0, 5);
    EXPECT_FALSE(none);
    EXPECT_FALSE(FillBox(none.dc(), 0, 0, 1, 1, kWhite));
}

}  // namespace
