#pragma once
// GDI+ brushes: one handle kind for every brush, as GDI+ has. A brush is a
// solid colour or a linear gradient; every fill, pen and text call takes
// any of them (GdipPaint.h sets the painter for one).
//
// Linear gradients go through QBrush, placed by the gradient's own
// geometry, the brush transform and the graphics' world transform alone
// (the rendering origin moves no gradient):
//   - from two points, the colours run along the line between them; the
//     rectangle reported is the square around that line (centred on its
//     middle, the line's length a side); equal points answer 2;
//   - from a rectangle with an angle (degrees, clockwise from the x axis):
//     the start and end colours fall on the corners furthest back and
//     furthest forward along the angle; when the angle is scalable it is
//     first mapped through the rectangle's aspect (tan θ′ = tan θ × height /
//     width), and the colour lines follow the aspect as well (the angle is
//     laid across the unit square, which is then stretched onto the
//     rectangle). The modes are the angles 0 (horizontal), 90 (vertical), 45
//     (forward diagonal) and 135 (backward diagonal), all scalable. A
//     rectangle without area answers 2;
//   - wrap: tile and flip Y repeat, flip X and flip XY reflect; clamp (4)
//     is refused with 2, at creation and in setLineWrapMode;
//   - a blend (factors at positions) or preset colours (colours at
//     positions) need at least two entries whose positions start at 0,
//     end at 1 and never decrease, else 2; setting one clears the other.
//     Without one the blend reads back as factors (0, 1) at (0, 1) and the
//     preset count is 0;
//   - the bell blend is kBellPoints points (kBellPoints / 2 + 1 when the
//     focus is 0 or 1): a normal curve's cumulative rise over ±2 σ from the
//     ends to the focus on each side; the triangular blend is 3 points, or
//     2 when the focus is 0 or 1;
//   - gamma correction interpolates in linear light (gamma 2.2) through
//     kGammaStops sampled stops.
// A coordinate, angle, focus, scale or factor that is not finite answers 2
// and changes nothing.

#include "platform/Api.h"
#include "platform/graphics/GdipTypes.h"

#include <QBrush>
#include <QPointF>
#include <QTransform>

#include <span>
#include <vector>

namespace pw::gdip {

namespace brushtype {
constexpr int32_t kSolid = 0;
constexpr int32_t kLinearGradient = 4;
}  // namespace brushtype

constexpr int kBellPoints = 65;
constexpr int kGammaStops = 64;

// Factors (colours for presets) at relative positions, from 0 to 1.
struct GradientBlend {
    std::vector<float> factors, positions;
};
struct GradientPreset {
    std::vector<ARGB> colours;
    std::vector<float> positions;
};

class PW_PLATFORM_API Brush : public gfx::Entry {
public:
    int32_t type = brushtype::kSolid;
    ARGB colour = 0;  // a solid brush's colour
    // A linear gradient: its line (mapped by placement into brush space),
    // the rectangle it reports, its colours.
    QPointF start, end;
    QTransform placement;
    RectF rect;
    ARGB startColour = 0, endColour = 0;
    WrapMode wrap = WrapMode::Tile;
    bool gamma = false;
    GradientBlend blend;    // empty: the plain run
    GradientPreset preset;  // not empty: replaces the blend and the colours
    QTransform transform;

    bool isSolid() const { return type == brushtype::kSolid; }
    // The colour at t (0 to 1) along a gradient, blend and preset applied.
    ARGB colourAt(double t) const;
    // What QPainter fills with, in world units.
    QBrush qtBrush() const;
};

// The brush behind h (any type), or null.
PW_PLATFORM_API std::shared_ptr<Brush> findBrush(Handle h);

PW_PLATFORM_API Status createLineBrush(const PointF& point1, const PointF& point2, ARGB colour1, ARGB colour2,
                                       WrapMode wrap, Handle& brush);
PW_PLATFORM_API Status createLineBrushFromRect(const RectF& rect, ARGB colour1, ARGB colour2, int32_t mode,
                                               WrapMode wrap, Handle& brush);
PW_PLATFORM_API Status createLineBrushFromRectWithAngle(const RectF& rect, ARGB colour1, ARGB colour2, float angle,
                                                        bool isAngleScalable, WrapMode wrap, Handle& brush);
PW_PLATFORM_API Status getLineColors(Handle brush, ARGB& colour1, ARGB& colour2);
PW_PLATFORM_API Status setLineColors(Handle brush, ARGB colour1, ARGB colour2);
PW_PLATFORM_API Status getLineRect(Handle brush, RectF& rect);
// The rectangle rounded to the nearest integers.
PW_PLATFORM_API Status getLineRectI(Handle brush, Rect& rect);
PW_PLATFORM_API Status getLineWrapMode(Handle brush, WrapMode& wrap);
PW_PLATFORM_API Status setLineWrapMode(Handle brush, WrapMode wrap);
PW_PLATFORM_API Status getLineGammaCorrection(Handle brush, bool& useGamma);
PW_PLATFORM_API Status setLineGammaCorrection(Handle brush, bool useGamma);
PW_PLATFORM_API Status getLineBlendCount(Handle brush, int32_t& count);
// Both spans as long as the blend, or longer (the rest untouched); shorter
// answers 5 (InsufficientBuffer).
PW_PLATFORM_API Status getLineBlend(Handle brush, std::span<float> factors, std::span<float> positions);
PW_PLATFORM_API Status setLineBlend(Handle brush, std::span<const float> factors, std::span<const float> positions);
PW_PLATFORM_API Status setLineSigmaBlend(Handle brush, float focus, float scale);
PW_PLATFORM_API Status setLineLinearBlend(Handle brush, float focus, float scale);
PW_PLATFORM_API Status getLinePresetBlendCount(Handle brush, int32_t& count);
// As getLineBlend; without preset colours 2.
PW_PLATFORM_API Status getLinePresetBlend(Handle brush, std::span<ARGB> colours, std::span<float> positions);
PW_PLATFORM_API Status setLinePresetBlend(Handle brush, std::span<const ARGB> colours,
                                          std::span<const float> positions);
// The brush transform (matrices: GdipMatrix.h); one that cannot be
// inverted answers 2.
PW_PLATFORM_API Status setLineTransform(Handle brush, Handle matrix);
PW_PLATFORM_API Status getLineTransform(Handle brush, Handle matrix);
PW_PLATFORM_API Status resetLineTransform(Handle brush);
PW_PLATFORM_API Status multiplyLineTransform(Handle brush, Handle matrix, MatrixOrder order);
PW_PLATFORM_API Status translateLineTransform(Handle brush, float dx, float dy, MatrixOrder order);
PW_PLATFORM_API Status scaleLineTransform(Handle brush, float sx, float sy, MatrixOrder order);
PW_PLATFORM_API Status rotateLineTransform(Handle brush, float angle, MatrixOrder order);

}  // namespace pw::gdip
