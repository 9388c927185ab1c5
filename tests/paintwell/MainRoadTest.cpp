// The main road end to end, through the global factory only, as the layer
// library draws: a bitmap and its graphics, a tiled background from a
// cached bitmap with part tiles at the edges, a centred label, selection
// handles and a frame; saved as PNG, read back and probed.

#include "WrapperTestSupport.h"

#include "paintwell/gdiplus/cBitmap.h"
#include "paintwell/gdiplus/cBrush.h"
#include "paintwell/gdiplus/cCachedBitmap.h"
#include "paintwell/gdiplus/cFont.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/gdiplus/cImage.h"
#include "paintwell/gdiplus/cPen.h"
#include "paintwell/gdiplus/cRect.h"
#include "paintwell/gdiplus/cStringFormat.h"
#include "paintwell/global/cGDIPlusGlobal.h"

#include "GuiApp.h"

#include <QRect>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

using namespace paintwell;
using pw::makeRef;
using pw::Ref;

namespace {
constexpr int32_t kBlack = int32_t(0xFF000000), kWhite = int32_t(0xFFFFFFFF);
constexpr int kTileW = 30, kTileH = 20;

// The tile's colour at a point: four quarters of distinct colours.
int32_t tileColour(int x, int y)
{
    const bool right = x % kTileW >= kTileW / 2, low = y % kTileH >= kTileH / 2;
    return int32_t(right ? (low ? 0xFF3060C0 : 0xFFC06030) : (low ? 0xFF30C060 : 0xFFC0C030));
}

// Ink is what the label draws: dark, and unlike any tile colour.
bool isInk(int32_t argb)
{
    const uint32_t c = uint32_t(argb);
    return ((c >> 16) & 0xFF) < 0x30 && ((c >> 8) & 0xFF) < 0x30 && (c & 0xFF) < 0x30;
}
}  // namespace

TEST_F(WrapperTest, TheMainRoadPictureThroughTheGlobalFactory)
{
    testsupport::ScopedGuiApp app;
    auto global = makeRef<cGDIPlusGlobal>();

    // The test picture: a tile of four coloured quarters.
    auto tile = global->NewcBitmapFromSizeFormat(kTileW, kTileH);
    ASSERT_TRUE(tile->IsAvailable());
    {
        auto painter = global->NewcGraphicsFromImage(tile->Image());
        for (int qy : {0, kTileH / 2})
            for (int qx : {0, kTileW / 2})
                ASSERT_EQ(painter->FillRectangleRect(global->NewcSolidBrushN(tileColour(qx, qy))->Brush(),
                                                     global->NewcRect(qx, qy, kTileW / 2, kTileH / 2)),
                          qoOk);
    }

    auto page = global->NewcBitmapFromSizeFormat(1024, 768);
    ASSERT_TRUE(page->IsAvailable());
    auto g = global->NewcGraphicsFromImage(page->Image());
    ASSERT_TRUE(g->IsAvailable());
    ASSERT_EQ(g->SetSmoothingMode(4), qoOk);
    ASSERT_EQ(g->SetTextRenderingHint(5), qoOk);

    // Whole tiles blitted from the cached bitmap, the part tiles at the edges drawn from a source rectangle.
    auto cached = g->CacheBitmap(tile->Image());
    ASSERT_TRUE(cached->IsAvailable());
    for (int y = 0; y < 768; y += kTileH) {
        for (int x = 0; x < 1024; x += kTileW) {
            const int w = std::min(kTileW, 1024 - x), h = std::min(kTileH, 768 - y);
            if (w == kTileW && h == kTileH)
                ASSERT_EQ(g->DrawCachedBitmapV(g->CacheBitmap(tile->Image()), x, y), qoOk);
            else
                ASSERT_EQ(g->DrawImageRectRectv(tile->Image(), x, y, w, h, 0, 0, w, h), qoOk);
        }
    }

    // The label, centred in its rectangle, in the system's UI face.
    const QRect label(400, 300, 224, 60);
    auto font = global->NewcFont("宋体", 20, 0, 2);
    auto format = global->NewcStringFormat();
    format->LetAlignment(1);
    format->LetLineAlignment(1);
    auto ink = global->NewcSolidBrushN(kBlack);
    ASSERT_TRUE(font->IsAvailable() && format->IsAvailable() && ink->IsAvailable());
    ASSERT_EQ(g->DrawStringRectF("页面标题 Title", font, ink->Brush(), format,
                                 global->NewcRectF(label.x(), label.y(), label.width(), label.height())),
              qoOk);

    // The frame and its eight 7 × 7 handles.
    const QRect frame(300, 250, 424, 160);
    auto pen = global->NewcPenFromColorN(kBlack);
    auto white = global->NewcSolidBrushN(kWhite);
    ASSERT_EQ(g->DrawRectangleRect(pen, global->NewcRect(frame.x(), frame.y(), frame.width(), frame.height())), qoOk);
    std::vector<QPoint> handles;
    for (int hx : {frame.left(), frame.center().x(), frame.left() + frame.width()})
        for (int hy : {frame.top(), frame.center().y(), frame.top() + frame.height()})
            if (QPoint(hx, hy) != frame.center()) handles.emplace_back(hx, hy);
    ASSERT_EQ(handles.size(), 8u);
    for (QPoint h : handles) {
        ASSERT_EQ(g->FillEllipse(white->Brush(), h.x() - 3, h.y() - 3, 7, 7), qoOk);
        ASSERT_EQ(g->DrawEllipse(pen, h.x() - 3, h.y() - 3, 7, 7), qoOk);
    }
    g->Dispose();
    EXPECT_FALSE(cached->IsAvailable()) << "the cached bitmap went with its graphics";

    QTemporaryDir dir;
    const QString path = dir.filePath("road.png");
    ASSERT_TRUE(page->Image()->SaveToFile(path, 3));
    auto back = global->NewcBitmapFromFile(path);
    ASSERT_TRUE(back->IsAvailable());
    EXPECT_EQ(back->Image()->GetWidth(), 1024);
    EXPECT_EQ(back->Image()->GetHeight(), 768);
    EXPECT_EQ(back->Image()->GetRawFormat(), qoGpIFormatPNG);

    // Tiles away from the drawing, whole and part tiles alike.
    for (QPoint p : {QPoint(5, 5), QPoint(20, 15), QPoint(100, 600), QPoint(1022, 3), QPoint(10, 761),
                     QPoint(1023, 767), QPoint(1000, 400)})
        EXPECT_EQ(back->GetPixelN(p.x(), p.y()), tileColour(p.x(), p.y())) << p.x() << "," << p.y();
    for (QPoint h : handles) EXPECT_EQ(back->GetPixelN(h.x(), h.y()), kWhite) << h.x() << "," << h.y();
    // Ink inside the label's rectangle, its bounds centred there; none elsewhere in the frame.
    int inked = 0;
    QRect inkBounds;
    for (int y = label.top(); y <= label.bottom(); ++y)
        for (int x = label.left(); x <= label.right(); ++x)
            if (isInk(back->GetPixelN(x, y))) {
                ++inked;
                inkBounds |= QRect(x, y, 1, 1);
            }
    EXPECT_GT(inked, 40);
    EXPECT_LE(std::abs(inkBounds.center().x() - label.center().x()), 3);
    EXPECT_LE(std::abs(inkBounds.center().y() - label.center().y()), 3);
    for (int y = frame.top() + 5; y < frame.bottom() - 5; ++y)
        for (int x = frame.left() + 5; x < frame.right() - 5; ++x)
            if (!label.contains(x, y)) {
                ASSERT_FALSE(isInk(back->GetPixelN(x, y))) << x << "," << y;
            }
}
