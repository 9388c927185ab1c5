// The brush sample sheet brushdemo writes (tools/brushdemo): its probe
// pixels.

#include "WrapperTestSupport.h"

#include "BrushSheet.h"
#include "GuiApp.h"

#include <QImage>

#include <algorithm>

namespace {
int sheetGap(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}
}  // namespace

TEST_F(WrapperTest, TheBrushSheetShowsItsProbes)
{
    testsupport::ScopedGuiApp app;
    const QImage sheet = QImage::fromData(brushsheet::draw(), "PNG").convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(sheet.size(), QSize(brushsheet::kWidth, brushsheet::kHeight));
    constexpr QRgb kPaper = 0xFFFFFFFF;

    // Each wrap mode's tiles: the first copy at the box's corner, then the
    // next one to the right and below, repeated, mirrored or absent.
    const auto* colour = brushsheet::kTextureColours;
    struct Tiles {
        QRgb right, below;  // the pixels one past the first copy, right and below
    };
    const Tiles tiles[] = {
        {colour[0], colour[0]},  // tile
        {colour[1], colour[0]},  // flip X: the copy's right edge comes first
        {colour[0], colour[2]},  // flip Y
        {colour[1], colour[2]},  // flip XY
        {kPaper, kPaper},        // clamp: one copy only
    };
    for (int wrap = 0; wrap < 5; ++wrap) {
        const QPoint at = brushsheet::textureBox(wrap).topLeft();
        EXPECT_EQ(sheet.pixel(at + QPoint(1, 1)), colour[0]) << wrap;
        EXPECT_EQ(sheet.pixel(at + QPoint(9, 1)), colour[1]) << wrap;
        EXPECT_EQ(sheet.pixel(at + QPoint(1, 9)), colour[2]) << wrap;
        EXPECT_EQ(sheet.pixel(at + QPoint(9, 9)), colour[3]) << wrap;
        EXPECT_EQ(sheet.pixel(at + QPoint(17, 1)), tiles[wrap].right) << wrap;
        EXPECT_EQ(sheet.pixel(at + QPoint(1, 17)), tiles[wrap].below) << wrap;
    }

    // The spot lights: the start colour at the hot spot, the end colour at
    // the edge, paper just outside.
    for (const brushsheet::SpotLight& s : brushsheet::kSpotLights) {
        EXPECT_LE(sheetGap(sheet.pixel(s.hot), s.start), 6);
        EXPECT_LE(sheetGap(sheet.pixel(s.centre + QPoint(s.radiusX - 2, 0)), s.end), 24);
        EXPECT_EQ(sheet.pixel(s.centre + QPoint(s.radiusX + 2, 0)), kPaper);
        EXPECT_EQ(sheet.pixel(s.centre - QPoint(0, s.radiusY + 2)), kPaper);
    }

    // The text outline's ink lies in its box and fills much of it.
    QRect ink;
    const QRect box = brushsheet::kTextBox;
    for (int y = box.top() - 10; y <= box.bottom() + 10; ++y)
        for (int x = box.left(); x <= box.right() + 10; ++x)
            if (sheetGap(sheet.pixel(x, y), kPaper) > 64) ink |= QRect(x, y, 1, 1);
    EXPECT_TRUE(box.contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width() << "×" << ink.height();
    EXPECT_GT(ink.width(), 400);
    EXPECT_GT(ink.height(), 70);
}
