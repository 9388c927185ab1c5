// The replay of a recorded list onto a GDI surface and the GDI+ graphics
// on the same DC. Every pen, brush, font and blend surface is made for its
// record and released with it.

#include "layerdeck/layers/MacroReplay.h"
#include "layerdeck/layers/modDrawFuncs.h"
#include "layerdeck/layers/qoLabel.h"
#include "layerdeck/layers/qoLayer.h"
#include "paintwell/gdi/cGDIBrush.h"
#include "paintwell/gdi/cGDIPen.h"
#include "paintwell/gdi/cGDISolidBrush.h"
#include "paintwell/gdiplus/cBrush.h"
#include "paintwell/gdiplus/cColor.h"
#include "paintwell/gdiplus/cFont.h"
#include "paintwell/gdiplus/cPen.h"
#include "paintwell/gdiplus/cRect.h"
#include "paintwell/gdiplus/cStringFormat.h"
#include "paintwell/global/cGDIPlusGlobal.h"

#include <cmath>

namespace layerdeck {

namespace {

// A GDI+ brush of the colour's low three bytes, opaque: never translated.
pw::Ref<paintwell::cSolidBrush> rgbBrush(paintwell::cGDIPlusGlobal& factory, int32_t color)
{
    return factory.NewcSolidBrush(factory.NewcColorFromRGBColor(color, 255));
}

// Halves to the even neighbour, as the rich-text rectangle is placed.
float evenRounded(double v) { return float(std::nearbyint(v)); }

// Draws the sides named by the bits of the border value: 1 left, 2 top, 4 right, 8 bottom. All
// four together are drawn as one rectangle.
void drawFrame(const qoLayer& layer, const MacroValues& v, paintwell::cGDIGraphics& gr, int32_t tx, int32_t ty)
{
    const int32_t borderWidth = v.l(5), border = v.l(7);
    const int32_t w = layer.ResolveLayerSize(v.l(2), true), h = layer.ResolveLayerSize(v.l(3), false);
    const int32_t x = v.l(0) + tx, y = v.l(1) + ty;
    const int32_t style = v.l(4), color = v.l(6);
    // Plain GDI draws a pen of width 0 one pixel wide, so no border has to be caught here.
    if (borderWidth == 0) return;
    paintwell::cGDIPlusGlobal factory;
    const pw::Ref<paintwell::cGDIPen> pen = factory.NewcGDIPen(style, color, borderWidth);
    if (border == 15) {
        gr.DrawRectangle(pen, x, y, w, h);
        return;
    }
    if (border & 2) gr.DrawLine(pen, x, y, x + w, y);
    if (border & 1) gr.DrawLine(pen, x, y, x, y + h);
    if (border & 4) {
        // The right and bottom lines move inward as the pen gets wider: with x 0 and w 100 a pen
        // of 1 is drawn at 100 and a pen of 3 at 98.
        const int32_t xr = x + w - borderWidth + 1;
        gr.DrawLine(pen, xr, y, xr, y + h);
    }
    if (border & 8) {
        const int32_t yb = y + h - borderWidth + 1;
        gr.DrawLine(pen, x, yb, x + w, yb);
    }
}

// Reads all its values first, then builds font, format and brush for this one call. Only the
// corner of the layout rectangle moves with the target; its size stays as recorded.
void drawString(const MacroValues& v, paintwell::cGraphics& grPlus, int32_t tx, int32_t ty)
{
    const QString text = v.s(0), family = v.s(1);
    const float emSize = v.f(2), left = v.f(7), top = v.f(8), width = v.f(9), height = v.f(10);
    const int32_t style = v.l(3), color = v.l(4), alignment = v.l(5), lineAlignment = v.l(6), length = v.l(11);
    paintwell::cGDIPlusGlobal factory;
    auto font = paintwell::textFont(family, emSize, style, 2);
    auto format = factory.NewcStringFormat(0, 0);
    format->LetAlignment(alignment);
    format->LetLineAlignment(lineAlignment);
    auto brush = rgbBrush(factory, color);
    auto layout = factory.NewcRectF(left + float(tx), top + float(ty), width, height);
    grPlus.DrawStringRectF(text, font, brush->Brush(), format, layout, length);
}

void drawLinePlus(const MacroValues& v, paintwell::cGraphics& grPlus, int32_t tx, int32_t ty)
{
    const int32_t x1 = v.l(0), y1 = v.l(1), x2 = v.l(2), y2 = v.l(3), dash = v.l(4), width = v.l(5), color = v.l(6),
                  startCap = v.l(7), endCap = v.l(8);
    paintwell::cGDIPlusGlobal factory;
    auto brush = rgbBrush(factory, color);
    // The recorded width is a whole number, while the pen takes a float.
    auto pen = factory.NewcPenFromBrush(brush->Brush(), float(width));
    pen->LetDashStyle(dash);
    pen->LetStartCap(startCap);
    pen->LetEndCap(endCap);
    grPlus.DrawLine(pen, x1 + tx, y1 + ty, x2 + tx, y2 + ty);
}

// Lays one colour over an area of the layer's size: a temporary surface is filled with it and
// blended onto the target with a single alpha for all pixels. The size is the layer's even when
// the record draws on a project region.
void drawBlend(const qoLayer& layer, const MacroValues& v, paintwell::cGDIGraphics& gr, int32_t tx, int32_t ty)
{
    const int32_t color = v.l(0);
    const uint8_t alpha = v.byte(1);
    const int32_t w = layer.Width(), h = layer.Height();
    // An empty layer leaves before a surface without pixels is asked for.
    if (w <= 0 || h <= 0) return;
    paintwell::cGDIPlusGlobal factory;
    auto wash = factory.NewcGDIGraphicsFromSize2(w, h);
    wash->FillRectangle(factory.NewcGDISolidBrush(color)->Brush(), 0, 0, w, h);
    wash->DrawToDcAlphaBlend(gr.Native(), tx, ty, w, h, 0, 0, w, h, alpha);
}

}  // namespace

// Replays the records in list order, so later ones paint over earlier ones. For each it finds the
// target rectangle, skips it if the clip does not touch it, and turns the recorded positions into
// surface positions with tx and ty. The origin ox, oy is where the surface begins in the
// coordinates of the layer and the clip.
void qoLayer::ReplayMacros(const pw::Ref<IWorkSpace>& ws, qoLayerMacro& list, paintwell::cGDIGraphics& gr,
                           paintwell::cGraphics& grPlus, int32_t ox, int32_t oy, const paintwell::RECT& clip)
{
    const int32_t count = list.Count();
    for (int32_t i = 0; i < count; ++i) {
        // This is a copy; a picture record that changes is written back to the same index by
        // replayPicture.
        MacroRecord record = list.GetMacro(i);
        if (!record.Enabled) continue;
        paintwell::RECT target = rect_;
        bool fixed = false;
        // DrawOn -1 means the layer's own rectangle and 0 or more a project region. An index
        // without a region, or another negative value, skips the record.
        if (record.DrawOn >= 0 && record.DrawOn < int32_t(projectRgns_.size())) {
            target = projectRgns_[record.DrawOn].rect;
            fixed = projectRgns_[record.DrawOn].absolute;
        } else if (record.DrawOn != -1) {
            continue;
        }
        paintwell::RECT c = clip;
        // An absolute region is already in surface coordinates, so the clip is brought there
        // before the two are compared. With ox 100 a clip from 150 to 250 becomes 50 to 150.
        if (fixed) c = {.Left = c.Left - ox, .Top = c.Top - oy, .Right = c.Right - ox, .Bottom = c.Bottom - oy};
        // Rectangles that only share an edge do not overlap, and an empty one overlaps nothing.
        if (std::max(target.Left, c.Left) >= std::min(target.Right, c.Right) ||
            std::max(target.Top, c.Top) >= std::min(target.Bottom, c.Bottom))
            continue;
        // With ox 100 a region at 160 and an absolute one at 60 both give tx 60.
        const int32_t tx = fixed ? target.Left : target.Left - ox, ty = fixed ? target.Top : target.Top - oy;
        const MacroValues v(record);
        paintwell::cGDIPlusGlobal factory;
        // The try block stands inside the loop, so a failing record ends only itself and the next
        // one is still drawn.
        try {
            switch (record.Type) {
                case qoLyMDrawLine: {
                    const int32_t x1 = v.l(0), y1 = v.l(1), x2 = v.l(2), y2 = v.l(3);
                    // The record holds style, width, colour at 4, 5 and 6, but the pen takes the
                    // colour before the width.
                    auto pen = factory.NewcGDIPen(v.l(4), v.l(6), v.l(5));
                    gr.DrawLine(pen, x1 + tx, y1 + ty, x2 + tx, y2 + ty);
                    break;
                }
                case qoLyMDrawLinePlus: drawLinePlus(v, grPlus, tx, ty); break;
                case qoLyMGradientBackGround: {
                    const int32_t x = v.l(0), y = v.l(1), w = ResolveLayerSize(v.l(2), true),
                                  h = ResolveLayerSize(v.l(3), false);
                    gr.FillRectangle2(x + tx, y + ty, w, h, v.l(4), v.l(5), v.b(6), v.b(7), v.l(8));
                    break;
                }
                case qoLyMDrawBackGround: {
                    const int32_t x = v.l(0), y = v.l(1), w = ResolveLayerSize(v.l(2), true),
                                  h = ResolveLayerSize(v.l(3), false);
                    // The brush is a temporary that lives to the end of this statement, long
                    // enough for the fill.
                    gr.FillRectangle(factory.NewcGDISolidBrush(v.l(4))->Brush(), x + tx, y + ty, w, h);
                    break;
                }
                case qoLyMDrawPicture2:
                case qoLyMDrawPicture:
                case qoLyMDrawImagePlus:
                    // The record is moved away here, so nothing after the switch may rely on it.
                    replayPicture(ws, *this, list, i, std::move(record), gr, grPlus, tx, ty);
                    break;
                case qoLyMDrawLabel: {
                    const pw::Ref<pw::Object> object = v.o(0);
                    if (!object) break;
                    const auto label = pw::refCast<qoLabel>(object);
                    // A missing object is passed over quietly, while one of another class raises
                    // an error that the catch below turns into drawing nothing.
                    if (!label) pw::raise(pw::err::kTypeMismatch);
                    modDrawFuncs::DrawLabel(gr.Native(), tx, ty, *label, true);
                    break;
                }
                case qoLyMDrawFrame: drawFrame(*this, v, gr, tx, ty); break;
                case qoLyMDrawGrid: {
                    const int32_t xEnd = v.l(3), yEnd = v.l(4);
                    // These are end positions, not sizes, so they are shifted by tx and ty like
                    // the start. An end of -1 stands for the layer's own extent.
                    gr.DrawGrid(v.l(0), v.l(1) + tx, v.l(2) + ty, (xEnd == -1 ? Width() : xEnd) + tx,
                                (yEnd == -1 ? Height() : yEnd) + ty, v.l(5), v.l(6));
                    break;
                }
                case qoLyMDrawString: drawString(v, grPlus, tx, ty); break;
                case qoLyMDrawRichText:
                case qoLyMDrawRichTextFromFile: {
                    const QString text = v.s(0);
                    // The offset is added before rounding, because halves go to the even
                    // neighbour: 2.5 with tx 1 gives 3.5 and so 4, while rounding first would give
                    // 3.
                    const float left = evenRounded(double(v.f(1)) + tx), top = evenRounded(double(v.f(2)) + ty),
                                width = evenRounded(v.f(3)), height = evenRounded(v.f(4));
                    if (record.Type == qoLyMDrawRichText)
                        gr.DrawRitchText(text, left, top, width, height);
                    else
                        gr.DrawRitchTextFromFile(text, left, top, width, height);
                    break;
                }
                case qoLyMTActAsButton:
                case qoLyMTActAsRadioButton: {
                    // A radio button also looks pressed while the list's radio state is set,
                    // without onDown_.
                    const bool pressed = onDown_ || (record.Type == qoLyMTActAsRadioButton && list.RadioState() != 0);
                    // With neither a pressed state nor onTrack_ there is no border at all;
                    // onTrack_ alone gives the unpressed one.
                    if (!pressed && !onTrack_) break;
                    const paintwell::RECT r{.Left = tx, .Top = ty, .Right = tx + Width(), .Bottom = ty + Height()};
                    modDrawFuncs::Draw3DBorder(gr.Native(), r, true, pressed);
                    break;
                }
                case qoLyMDrawBlendly: drawBlend(*this, v, gr, tx, ty); break;
                default: break;  // moves and offsets draw nothing
            }
        } catch (const pw::Error&) {
            // A value that does not convert: this record draws nothing.
        }
    }
}

}  // namespace layerdeck
