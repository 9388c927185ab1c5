#pragma once
// GDI+ pens and the stroke they draw.
//
// Dash patterns are in units of the pen's width (a width under 1 counts as
// 1), with GDI+'s patterns: dash 3-1, dot 1-1, dash-dot 3-1-1-1,
// dash-dot-dot 3-1-1-1-1-1, or the pen's own (style 5). A pen that Qt's
// QPen draws as GDI+ does (the same cap at both ends, dashes whose ends
// the line cap also suits, no compound line, no inset, no transform) goes
// through QPen; any other is drawn as an outline we build:
//   - dashes are cut from the figure's polyline, each ended with the dash
//     cap (flat, round or triangle), the figure's own ends with the start
//     and end caps;
//   - caps: flat, square (half the width on), round, triangle (apex half
//     the width on); anchors centred on the end point, twice the width
//     across: square, round, diamond, and an arrow whose tip is the end
//     point; no-anchor is flat. A custom cap (255) needs a cap object,
//     which no pen holds: setting it answers 2;
//   - joins: miter (cut at the miter limit, as GDI+'s Miter does), bevel,
//     round, and miter-clipped (a bevel past the limit);
//   - a compound line strokes each pair of its fractions (0 is one edge
//     of the width, 1 the other) as a band of its own;
//   - inset alignment puts the whole width inside a closed figure; open
//     figures stay centred, as in GDI+;
//   - the pen's transform shapes the nib: the stroke is built in the
//     transform's untransformed space and mapped back (its translation
//     is not applied).

#include "platform/Api.h"
#include "platform/graphics/GdipTypes.h"

#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include <memory>
#include <span>
#include <vector>

class QPainter;

namespace pw::gdip {

class Brush;

class PW_PLATFORM_API Pen : public gfx::Entry {
public:
    ARGB colour = 0;
    int32_t fillType = 0;  // the brush type of the fill; 0 solid colour
    // A copy of the brush of any other fill, taken when it was set.
    std::shared_ptr<const Brush> fill;
    float width = 1;
    Unit unit = Unit::World;
    int32_t alignment = 0;           // 0 centre, 1 inset
    int32_t dashStyle = 0;           // solid
    std::vector<float> dashPattern;  // style 5's, in widths
    float dashOffset = 0;            // in widths
    int32_t dashCap = 0;             // flat
    int32_t startCap = 0, endCap = 0;
    int32_t lineJoin = 0;  // miter
    float miterLimit = 10;
    std::vector<float> compound;  // pairs of fractions of the width; empty: one line
    QTransform transform;

    // The dash pattern in widths; empty when solid.
    std::vector<float> dashes() const;
    // Whether QPen draws this pen as GDI+ does.
    bool qtDraws() const;
    QPen qtPen() const;
    // The area the pen covers stroking the path, to be filled with its colour.
    QPainterPath outline(const QPainterPath& path) const;
};

PW_PLATFORM_API Status createPen1(ARGB colour, float width, Unit unit, Handle& pen);
// A pen filled from a brush of any type: a copy of the brush as it is now.
PW_PLATFORM_API Status createPen2(Handle brush, float width, Unit unit, Handle& pen);
PW_PLATFORM_API Status clonePen(Handle pen, Handle& clone);
PW_PLATFORM_API Status deletePen(Handle pen);

PW_PLATFORM_API Status getPenWidth(Handle pen, float& width);
PW_PLATFORM_API Status setPenWidth(Handle pen, float width);
PW_PLATFORM_API Status getPenUnit(Handle pen, Unit& unit);
PW_PLATFORM_API Status getPenColor(Handle pen, ARGB& colour);
PW_PLATFORM_API Status setPenColor(Handle pen, ARGB colour);
PW_PLATFORM_API Status getPenFillType(Handle pen, int32_t& type);
// A new brush of the pen's fill; setting one copies the brush as it is.
PW_PLATFORM_API Status getPenBrushFill(Handle pen, Handle& brush);
PW_PLATFORM_API Status setPenBrushFill(Handle pen, Handle brush);
PW_PLATFORM_API Status getPenMode(Handle pen, int32_t& alignment);
PW_PLATFORM_API Status setPenMode(Handle pen, int32_t alignment);

PW_PLATFORM_API Status getPenDashStyle(Handle pen, int32_t& style);
PW_PLATFORM_API Status setPenDashStyle(Handle pen, int32_t style);
PW_PLATFORM_API Status getPenDashCap(Handle pen, int32_t& cap);
PW_PLATFORM_API Status setPenDashCap(Handle pen, int32_t cap);
PW_PLATFORM_API Status getPenDashOffset(Handle pen, float& offset);
PW_PLATFORM_API Status setPenDashOffset(Handle pen, float offset);
// The pattern of the dash style (none for a solid pen: count 0).
PW_PLATFORM_API Status getPenDashCount(Handle pen, int32_t& count);
// The first dashes.size() values of the pattern; more than it holds: 2.
PW_PLATFORM_API Status getPenDashArray(Handle pen, std::span<float> dashes);
// Values above 0; makes the style custom (5).
PW_PLATFORM_API Status setPenDashArray(Handle pen, std::span<const float> dashes);

PW_PLATFORM_API Status getPenCompoundCount(Handle pen, int32_t& count);
PW_PLATFORM_API Status getPenCompoundArray(Handle pen, std::span<float> values);
// An even number of fractions from 0 to 1, none below the one before.
PW_PLATFORM_API Status setPenCompoundArray(Handle pen, std::span<const float> values);

PW_PLATFORM_API Status getPenStartCap(Handle pen, int32_t& cap);
PW_PLATFORM_API Status setPenStartCap(Handle pen, int32_t cap);
PW_PLATFORM_API Status getPenEndCap(Handle pen, int32_t& cap);
PW_PLATFORM_API Status setPenEndCap(Handle pen, int32_t cap);
PW_PLATFORM_API Status getPenLineJoin(Handle pen, int32_t& join);
PW_PLATFORM_API Status setPenLineJoin(Handle pen, int32_t join);
PW_PLATFORM_API Status getPenMiterLimit(Handle pen, float& limit);
PW_PLATFORM_API Status setPenMiterLimit(Handle pen, float limit);

// The pen's transform (matrices: GdipMatrix.h).
PW_PLATFORM_API Status setPenTransform(Handle pen, Handle matrix);
PW_PLATFORM_API Status getPenTransform(Handle pen, Handle matrix);
PW_PLATFORM_API Status resetPenTransform(Handle pen);
PW_PLATFORM_API Status multiplyPenTransform(Handle pen, Handle matrix, MatrixOrder order);
PW_PLATFORM_API Status translatePenTransform(Handle pen, float dx, float dy, MatrixOrder order);
PW_PLATFORM_API Status scalePenTransform(Handle pen, float sx, float sy, MatrixOrder order);
PW_PLATFORM_API Status rotatePenTransform(Handle pen, float angle, MatrixOrder order);

}  // namespace pw::gdip
