/*
 * Draws a sheet of brush samples into an in-memory bitmap and returns it encoded as PNG. The entry
 * function makes one factory object and one graphics object over the bitmap and hands both to the
 * drawing helpers, which create their brushes, paths and points from the factory. The helpers
 * share nothing else and work in separate horizontal bands: linear gradients from y 20, textures
 * from 220, paths from 360, text and lights from 560. Small converters turn C++ vectors into the
 * typed variant arrays that the brush setters take.
 */
#include "BrushSheet.h"

#include "paintwell/gdiplus/cBitmap.h"
#include "paintwell/gdiplus/cColor.h"
#include "paintwell/gdiplus/cFont.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/gdiplus/cGraphicsPath.h"
#include "paintwell/gdiplus/cImage.h"
#include "paintwell/gdiplus/cImageAttributes.h"
#include "paintwell/gdiplus/cImageSaveParameters.h"
#include "paintwell/gdiplus/cLinearGradientBrush.h"
#include "paintwell/gdiplus/cPathGradientBrush.h"
#include "paintwell/gdiplus/cPen.h"
#include "paintwell/gdiplus/cPoint.h"
#include "paintwell/gdiplus/cRect.h"
#include "paintwell/gdiplus/cTextureBrush.h"
#include "paintwell/global/cGDIPlusGlobal.h"

#include <vector>

namespace brushsheet {

using namespace paintwell;
using pw::Ref;

namespace {
// An opaque colour does not fit in a signed 32-bit integer, so the cast keeps its bit pattern:
// 0xFFFFFFFF becomes -1.
int32_t argb(unsigned c) { return int32_t(c); }

pw::Variant singles(const std::vector<float>& values)
{
    pw::Array a = pw::Array::sized(pw::vt::Single, 0, int32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i) a.setAt(int64_t(i), pw::Variant(values[i]));
    return pw::Variant(std::move(a));
}

pw::Variant longs(const std::vector<int32_t>& values)
{
    pw::Array a = pw::Array::sized(pw::vt::Long, 0, int32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i) a.setAt(int64_t(i), pw::Variant(values[i]));
    return pw::Variant(std::move(a));
}

// The order of the pairs is kept, and callers rely on it to match colours and warp targets to
// corners.
pw::Variant pointsOf(cGDIPlusGlobal& global, const std::vector<std::pair<float, float>>& xy)
{
    pw::Array a = pw::Array::sized(pw::vt::Object, 0, int32_t(xy.size()));
    for (size_t i = 0; i < xy.size(); ++i)
        a.setAt(int64_t(i), pw::Variant(global.NewcPointF(xy[i].first, xy[i].second)));
    return pw::Variant(std::move(a));
}

// The 16 × 16 texture of four coloured squares.
Ref<cBitmap> texturePicture(cGDIPlusGlobal& global)
{
    auto bitmap = global.NewcBitmapFromSizeFormat(16, 16);
    // The two comparisons give an index from 0 to 3: pixel (10, 3) is upper and right, so 0 * 2 +
    // 1 picks colour 1.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) bitmap->SetPixelN(x, y, argb(kTextureColours[(y >= 8) * 2 + (x >= 8)]));
    return bitmap;
}

// Linear brushes: two wrap modes, a blend that holds the start colour to
// the middle, and three presets at an angle.
void drawLinear(cGDIPlusGlobal& global, cGraphics& g)
{
    // The gradient is 115 pixels long and the box 230 wide, so the wrap mode decides the second
    // half: red reaches blue at x 135 and starts over, while the flipped brush below runs back to
    // red.
    auto tile = global.NewcLinearGradientBrushN(POINT{20, 0}, POINT{135, 0}, argb(0xFFD02020), argb(0xFF2040D0));
    g.FillRectangleN(tile->Native(), 20, 20, 230, 180);
    auto flip = global.NewcLinearGradientBrushN(POINT{270, 0}, POINT{385, 0}, argb(0xFFD02020), argb(0xFF2040D0),
                                                pw::Variant(int32_t(qoGpWModeTileFlipX)));
    g.FillRectangleN(flip->Native(), 270, 20, 230, 180);
    auto blend = global.NewcLinearGradientBrushRectN(RECT{520, 20, 230, 180}, argb(0xFF101010), argb(0xFFF0F0F0));
    // Factor 0 is the start colour and 1 the end colour, given at positions 0, 0.5 and 1.
    blend->SetBlend(3, singles({0, 0, 1}), singles({0, 0.5f, 1}));
    g.FillRectangleN(blend->Native(), 520, 20, 230, 180);
    // Both colours are 0 because the three presets set next take their place.
    auto preset = global.NewcLinearGradientBrushRectWithAngleN(RECT{770, 20, 230, 180}, 0, 0, 30, true);
    preset->SetInterpolationColorsN(3, longs({argb(0xFFFF4000), argb(0xFF00C060), argb(0xFF4000FF)}),
                                    singles({0, 0.5f, 1}));
    g.FillRectangleN(preset->Native(), 770, 20, 230, 180);
}

void drawTextures(cGDIPlusGlobal& global, cGraphics& g)
{
    auto picture = texturePicture(global);
    for (int wrap = 0; wrap <= qoGpWModeClamp; ++wrap) {
        const QRect box = textureBox(wrap);
        auto texture = global.NewcTextureBrush(picture->Image(), pw::Variant(int32_t(wrap)));
        // A texture is laid out from the sheet's origin, not from the filled box. Without the
        // shift the first box, at x 20, would begin 4 pixels into a tile (20 = 16 + 4).
        texture->TranslateTransform(float(box.x()), float(box.y()));
        g.FillRectangleN(texture->Native(), box.x(), box.y(), box.width(), box.height());
    }
}

// Path gradients, a widened and a warped path.
void drawPaths(cGDIPlusGlobal& global, cGraphics& g)
{
    auto triangle = global.NewcPathGradientBrushPointF(pointsOf(global, {{30, 540}, {240, 540}, {135, 370}}), 3);
    pw::Variant count(int32_t(3));
    // Colours pair with the points by position: red at (30, 540), green at (240, 540), blue at
    // (135, 370).
    triangle->SetSurroundColorsN(longs({argb(0xFFE02020), argb(0xFF20C040), argb(0xFF2040E0)}), count);
    triangle->SetCenterColorN(argb(0xFFFFFFFF));
    g.FillRectangleN(triangle->Native(), 20, 360, 230, 180);

    auto ellipse = global.NewcGraphicsPath();
    ellipse->AddEllipseF(280, 370, 210, 160);
    auto glow = global.NewcPathGradientBrush(ellipse);
    glow->SetCenterColorN(argb(0xFFFFF0C0));
    pw::Variant one(int32_t(17));
    glow->SetSurroundColorsN(longs(std::vector<int32_t>(13, argb(0xFF602000))), one);
    glow->SetFocusScales(0.4f, 0.4f);
    glow->SetBlendBellShape(0.5f);
    g.fillPath(glow->Brush(), ellipse);

    auto ring = global.NewcGraphicsPath();
    ring->AddEllipseF(560, 390, 150, 120);
    auto dashed = global.NewcPenFromColorN(argb(0xFF000000), 14.f);
    dashed->LetDashStyle(1);
    // Widen replaces the ellipse with the outline of its stroke, so the fill below colours the
    // dashes and not the inside. The pen's black never shows.
    ring->Widen(dashed);
    auto ringFill = global.NewcLinearGradientBrushRectN(RECT{540, 370, 190, 160}, argb(0xFF0080C0), argb(0xFFC04080),
                                                        pw::Variant(int32_t(qoGpWModeTile)), pw::Variant(int32_t(2)));
    g.fillPath(ringFill->Brush(), ring);

    auto grid = global.NewcGraphicsPath();
    for (int i = 0; i <= 4; ++i) {
        grid->AddLineF(0, float(i * 25), 100, float(i * 25));
        // Without a new figure the next AddLineF would be joined to this line by an extra segment.
        grid->StartFigure();
        grid->AddLineF(float(i * 25), 0, float(i * 25), 100);
        grid->StartFigure();
    }
    // The targets are upper left, upper right, lower left, lower right, so (100, 100) lands at
    // (1000, 520). Warping before the stroke keeps the pen 2 pixels wide.
    grid->Warp(pointsOf(global, {{800, 380}, {980, 400}, {780, 530}, {1000, 520}}), 4,
               global.NewcRectF(0, 0, 100, 100));
    g.DrawPath(global.NewcPenFromColorN(argb(0xFF303030), 2.f), grid);
}

void drawTextAndLights(cGDIPlusGlobal& global, cGraphics& g)
{
    auto family = global.NewcFontFamily(QStringLiteral("DejaVu Sans"));
    auto outline = global.NewcGraphicsPath();
    const QRect box = kTextBox;
    outline->AddStringRectF(QStringLiteral("Brushes"), 1, 110,
                            global.NewcRectF(float(box.x()), float(box.y()), float(box.width()), float(box.height())),
                            pw::Variant(int32_t(-1)), pw::Variant(family));
    auto ink = global.NewcLinearGradientBrushRectN(RECT{box.x(), box.y(), box.width(), box.height()}, argb(0xFF2060C0),
                                                   argb(0xFFC02060));
    g.fillPath(ink->Brush(), outline);
    for (const SpotLight& s : kSpotLights)
        g.DrawSpotLight(s.centre.x(), s.centre.y(), s.radiusX, s.radiusY, s.hot.x(), s.hot.y(), 0, argb(s.start),
                        argb(s.end));
}
}  // namespace

QByteArray draw()
{
    auto global = pw::makeRef<cGDIPlusGlobal>();
    auto sheet = global->NewcBitmapFromSizeFormat(kWidth, kHeight);
    auto g = global->NewcGraphicsFromImage(sheet->Image());
    if (!g->IsAvailable()) return {};
    g->ClearN(argb(0xFFFFFFFF));
    g->SetSmoothingMode(qoGpSmoothingModeAntiAlias);
    drawLinear(*global, *g);
    drawTextures(*global, *g);
    drawPaths(*global, *g);
    drawTextAndLights(*global, *g);
    g->Dispose();
    pw::Variant bytes;
    // A failed save gives an empty array, the same answer as an unavailable graphics object.
    if (!sheet->Image()->SaveToBytes(bytes, qoGpSavePNG)) return {};
    return bytes.toBytes();
}

}  // namespace brushsheet
