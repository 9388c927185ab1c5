#pragma once
// An anti-aliased rectangle fill in parts (not published to users): the
// pixels QPainter::fillRect gives with anti-aliasing, without the cost of
// its anti-aliased spans.
//
// Qt's raster engine scan-converts such a rectangle into two or three spans
// per row (a partly covered column at each side, the whole columns between)
// and blends them in batches of 256, each batch split over its thread pool;
// a fill without anti-aliasing sends one span per row in batches of 512. A
// large gradient fill spends most of its time in the extra dispatch rounds.
// So the whole columns are filled without anti-aliasing (one span per row,
// starting where Qt's span starts, since a gradient or transformed texture
// is fetched incrementally along a span), each partly covered column in
// short runs the raster engine blends on the calling thread, and every
// partly covered pixel is then blended from its saved background exactly as
// Qt blends it at its coverage, which is taken from the same fixed-point
// arithmetic as Qt's rasteriser.

#include "platform/Api.h"

#include <QRectF>

class QPainter;
class QRegion;

namespace pw::gdip {

// Fills rect (painter units) with the painter's brush, pixel for pixel as
// QPainter::fillRect(rect, painter.brush()) with anti-aliasing does. clip is
// the painter's clip in device pixels, null when it has none. Answers false,
// drawing nothing, unless: anti-aliasing on; a transform of at most a
// translation and an equal positive scale; opacity 1; composition source
// over or source; a raster image device of premultiplied ARGB or RGB32; a
// linear gradient in logical units with opaque stops, or a texture whose
// pixels are all opaque.
PW_PLATFORM_API bool fillRectInParts(QPainter& painter, const QRectF& rect, const QRegion* clip);

}  // namespace pw::gdip
