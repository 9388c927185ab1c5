/*
 * Compares the edges of a moved layer with those of another and draws a line for each match. The
 * flags from EdgeAlignFlags choose the lines in DrawAlignGuides, so both rectangles must use the
 * picture's coordinates when drawing.
 */
#include "layerdeck/workspace/AlignGuides.h"

#include <algorithm>

namespace layerdeck {

int32_t EdgeAlignFlags(const paintwell::RECT& m, const paintwell::RECT& o)
{
    int32_t flags = 0;
    if (m.Left == o.Left) flags |= 1;
    if (m.Top == o.Top) flags |= 2;
    if (m.Right == o.Right) flags |= 4;
    if (m.Bottom == o.Bottom) flags |= 8;
    if (m.Left == o.Right) flags |= 16;
    if (o.Left == m.Right) flags |= 32;
    if (m.Top == o.Bottom) flags |= 64;
    if (o.Top == m.Bottom) flags |= 128;
    return flags;
}

namespace {

// A COLORREF keeps red in its lowest byte, QRgb keeps blue there, so the bytes are taken apart and
// put together again.
const QRgb kGuide = qRgb(kAlignGuideColor & 0xFF, (kAlignGuideColor >> 8) & 0xFF, (kAlignGuideColor >> 16) & 0xFF);

// y1 itself is not drawn.
void vertical(QImage& p, int x, int y0, int y1)
{
    if (x < 0 || x >= p.width()) return;
    for (int y = std::max(y0, 0); y < std::min(y1, p.height()); ++y) p.setPixel(x, y, kGuide);
}

void horizontal(QImage& p, int y, int x0, int x1)
{
    if (y < 0 || y >= p.height()) return;
    for (int x = std::max(x0, 0); x < std::min(x1, p.width()); ++x) p.setPixel(x, y, kGuide);
}

}  // namespace

void DrawAlignGuides(QImage& picture, const paintwell::RECT& m, const paintwell::RECT& o, int32_t flags)
{
    const int top = std::min(m.Top, o.Top), bottom = std::max(m.Bottom, o.Bottom);
    const int left = std::min(m.Left, o.Left), right = std::max(m.Right, o.Right);
    // A moved right edge and another's left edge both at 30 give flag 32 and a line at x 30.
    if (flags & (1 | 16)) vertical(picture, m.Left, top, bottom);
    if (flags & (4 | 32)) vertical(picture, m.Right, top, bottom);
    if (flags & (2 | 64)) horizontal(picture, m.Top, left, right);
    if (flags & (8 | 128)) horizontal(picture, m.Bottom, left, right);
}

}  // namespace layerdeck
