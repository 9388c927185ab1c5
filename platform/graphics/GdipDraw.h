#pragma once
// GDI+ solid brushes (every brush type: GdipBrush.h), cached bitmaps and
// the drawing calls of the main road (pens: GdipPen.h).
// Shapes and images go through the surface's painter with the graphics'
// state (GdipGraphics.h). Every call with a list takes it as a span: an
// empty list answers InvalidParameter (2).

#include "platform/Api.h"
#include "platform/graphics/GdipBrush.h"
#include "platform/graphics/GdipPen.h"
#include "platform/graphics/GdipTypes.h"

#include <QColor>
#include <QImage>

#include <span>

namespace pw::gdip {

// A copy of an image in the format that blits fastest onto 32-bit
// surfaces, made once: RGB32 when every pixel is opaque, else
// premultiplied ARGB.
class PW_PLATFORM_API CachedBitmap : public gfx::Entry {
public:
    QImage pixels;
};

PW_PLATFORM_API Status createSolidFill(ARGB colour, Handle& brush);
// A brush of another type answers 2.
PW_PLATFORM_API Status getSolidFillColor(Handle brush, ARGB& colour);
PW_PLATFORM_API Status setSolidFillColor(Handle brush, ARGB colour);
PW_PLATFORM_API Status getBrushType(Handle brush, int32_t& type);
PW_PLATFORM_API Status cloneBrush(Handle brush, Handle& clone);
PW_PLATFORM_API Status deleteBrush(Handle brush);

// Clear ignores clip-free composition: it replaces every pixel in the clip.
PW_PLATFORM_API Status graphicsClear(Handle graphics, ARGB colour);
PW_PLATFORM_API Status drawLine(Handle graphics, Handle pen, float x1, float y1, float x2, float y2);
PW_PLATFORM_API Status drawRectangle(Handle graphics, Handle pen, float x, float y, float width, float height);
PW_PLATFORM_API Status drawRectangles(Handle graphics, Handle pen, std::span<const RectF> rects);
PW_PLATFORM_API Status fillRectangle(Handle graphics, Handle brush, float x, float y, float width, float height);
PW_PLATFORM_API Status fillRectangles(Handle graphics, Handle brush, std::span<const RectF> rects);
PW_PLATFORM_API Status drawEllipse(Handle graphics, Handle pen, float x, float y, float width, float height);
PW_PLATFORM_API Status fillEllipse(Handle graphics, Handle brush, float x, float y, float width, float height);
// An image at its own pixel size (resolution is not applied).
PW_PLATFORM_API Status drawImage(Handle graphics, Handle image, float x, float y);
PW_PLATFORM_API Status drawImageRect(Handle graphics, Handle image, float x, float y, float width, float height);
// Source rectangles are in srcUnit at the image's resolution (World,
// Display and Pixel count as pixels whatever the resolution); a source
// without area answers 2.
// Image attributes (GdipImageAttributes.h; 0 for none) adjust the pixels'
// colours and say what the source shows past the image's edges.
PW_PLATFORM_API Status drawImageRectRect(Handle graphics, Handle image, float dstX, float dstY, float dstWidth,
                                         float dstHeight, float srcX, float srcY, float srcWidth, float srcHeight,
                                         Unit srcUnit, Handle imageAttributes = 0);
// The source rectangle unscaled (its size in pixels) at (x, y).
PW_PLATFORM_API Status drawImagePointRect(Handle graphics, Handle image, float x, float y, float srcX, float srcY,
                                          float srcWidth, float srcHeight, Unit srcUnit);
// The source rectangle (the whole image: drawImagePoints) onto the
// parallelogram of three points: where its upper-left, upper-right and
// lower-left corners go. Other counts answer 2.
PW_PLATFORM_API Status drawImagePoints(Handle graphics, Handle image, std::span<const PointF> points);
PW_PLATFORM_API Status drawImagePointsRect(Handle graphics, Handle image, std::span<const PointF> points, float srcX,
                                           float srcY, float srcWidth, float srcHeight, Unit srcUnit,
                                           Handle imageAttributes = 0);

PW_PLATFORM_API Status createCachedBitmap(Handle image, Handle graphics, Handle& cached);
PW_PLATFORM_API Status deleteCachedBitmap(Handle cached);
// Honours the translation of the graphics' transform only: any other
// transform answers WrongState (8).
PW_PLATFORM_API Status drawCachedBitmap(Handle graphics, Handle cached, int x, int y);

}  // namespace pw::gdip
