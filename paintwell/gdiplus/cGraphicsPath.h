#pragma once
// A GDI+ path (tracked as kind 5): figures of lines, arcs, Béziers,
// cardinal splines, rectangles, ellipses, pies, polygons, other paths and
// text outlines, each point with GDI+'s type byte (platform/graphics/
// GdipPath.h says which points each figure adds and when figures join).
//
// Overload forms: F single coordinates, bare names integers, Point/Rect
// value objects (a missing one gives 2 without a call), N/FN records (also
// AddBezierPointFn of PointF and AddBezierPointL of POINT records) and raw
// handles, unchecked. One RECT/RECTF record is read in edge form; arrays
// of points, and rectangles in origin-size form, are read from their lower
// bound, and an empty array, a missing element or an lCount outside 1 to
// the elements there are answers 2 without a call. Angles and tension are
// singles in every form. Text outlines take the family and format as
// objects (missing: none) or, in N forms, handles; the point forms lay the
// text out from the origin in a box of size 0. Native is the default
// member.

#include "paintwell/Api.h"
#include "paintwell/gdiplus/NativeWrapper.h"
#include "paintwell/gdiplus/Records.h"
#include "platform/Variant.h"
#include "platform/graphics/GdipTypes.h"

#include <QString>

#include <optional>
#include <vector>

namespace paintwell {

class cFontFamily;
class cGraphics;
class cMatrix;
class cPen;
class cPoint;
class cPointF;
class cRect;
class cRectF;
class cStringFormat;

enum qoGpWarpModeEnum : int32_t { qoGpWarpModePerspectiveEnum = 0, qoGpWarpModeBilinearEnum = 1 };

class PAINTWELL_API cGraphicsPath : public NativeWrapper {
public:
    cGraphicsPath();
    ~cGraphicsPath() override;

    static const NativeClass kClass;

    // Disposes what is held, then makes an empty path with the fill mode
    // (qoGpFillModeEnum; alternate when left out).
    int32_t Create(const pw::Variant& uFillMode = pw::Variant::missing());
    // Create(0): a new empty path under a new handle.
    int32_t Reset();
    pw::Ref<cGraphicsPath> Clone();

#define PAINTWELL_PATH_BOX_FORMS(Name, ...)                                        \
    int32_t Name##F(float X, float Y, float Width, float Height __VA_ARGS__);      \
    int32_t Name(int32_t X, int32_t Y, int32_t Width, int32_t Height __VA_ARGS__); \
    int32_t Name##RectF(const pw::Ref<cRectF>& RECT __VA_ARGS__);                  \
    int32_t Name##RectFN(const RECTF& RECT __VA_ARGS__);                           \
    int32_t Name##Rect(const pw::Ref<cRect>& RECT __VA_ARGS__);                    \
    int32_t Name##RectN(const paintwell::RECT& RECT __VA_ARGS__);
    PAINTWELL_PATH_BOX_FORMS(AddArc, , float startAngle, float sweepAngle)
    PAINTWELL_PATH_BOX_FORMS(AddEllipse)
    PAINTWELL_PATH_BOX_FORMS(AddPie, , float startAngle, float sweepAngle)
    PAINTWELL_PATH_BOX_FORMS(AddRectangle)
#undef PAINTWELL_PATH_BOX_FORMS

    int32_t AddLineF(float X1, float Y1, float X2, float Y2);
    int32_t AddLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    int32_t AddLinePointF(const pw::Ref<cPointF>& pt1, const pw::Ref<cPointF>& pt2);
    int32_t AddLinePointFN(const PointF& pt1, const PointF& pt2);
    int32_t AddLinePoint(const pw::Ref<cPoint>& pt1, const pw::Ref<cPoint>& pt2);
    int32_t AddLinePointN(const POINT& pt1, const POINT& pt2);

    int32_t AddBezierF(float X1, float Y1, float X2, float Y2, float x3, float y3, float x4, float y4);
    int32_t AddBezier(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4);
    int32_t AddBezierPointF(const pw::Ref<cPointF>& pt1, const pw::Ref<cPointF>& pt2, const pw::Ref<cPointF>& pt3,
                            const pw::Ref<cPointF>& pt4);
    int32_t AddBezierPointFn(const PointF& pt1, const PointF& pt2, const PointF& pt3, const PointF& pt4);
    int32_t AddBezierPoint(const pw::Ref<cPoint>& pt1, const pw::Ref<cPoint>& pt2, const pw::Ref<cPoint>& pt3,
                           const pw::Ref<cPoint>& pt4);
    int32_t AddBezierPointL(const POINT& pt1, const POINT& pt2, const POINT& pt3, const POINT& pt4);

    // Array families: F an array of cPointF (cRectF), FN of PointF (RECTF)
    // records, the bare name of cPoint (cRect), N of POINT (RECT) records.
#define PAINTWELL_PATH_ARRAY_FORMS(Name, Digit, Array, ...)                        \
    int32_t Name##F##Digit(const pw::Variant& Array, int32_t lCount __VA_ARGS__);  \
    int32_t Name##FN##Digit(const pw::Variant& Array, int32_t lCount __VA_ARGS__); \
    int32_t Name##Digit(const pw::Variant& Array, int32_t lCount __VA_ARGS__);     \
    int32_t Name##N##Digit(const pw::Variant& Array, int32_t lCount __VA_ARGS__);
    PAINTWELL_PATH_ARRAY_FORMS(AddBeziersPoint, , uPoints)
    PAINTWELL_PATH_ARRAY_FORMS(AddClosedCurve, , uPoints)
    PAINTWELL_PATH_ARRAY_FORMS(AddClosedCurve, 2, uPoints, , float tension)
    PAINTWELL_PATH_ARRAY_FORMS(AddCurve, , uPoints)
    PAINTWELL_PATH_ARRAY_FORMS(AddCurve, 2, uPoints, , float tension)
    PAINTWELL_PATH_ARRAY_FORMS(AddCurve, 3, uPoints, , int32_t Offset, int32_t numberOfSegments, float tension)
    PAINTWELL_PATH_ARRAY_FORMS(AddLines, , uPoints)
    PAINTWELL_PATH_ARRAY_FORMS(AddPolygon, , uPoints)
#undef PAINTWELL_PATH_ARRAY_FORMS
    // The status inside a VARIANT of type VT_I4.
    pw::Variant AddRectanglesF(const pw::Variant& uRects, int32_t lCount);
    pw::Variant AddRectanglesFN(const pw::Variant& uRects, int32_t lCount);
    pw::Variant AddRectangles(const pw::Variant& uRects, int32_t lCount);
    pw::Variant AddRectanglesN(const pw::Variant& uRects, int32_t lCount);

    // bConnect joins the added path's first figure to the open figure (it is
    // only read).
    int32_t AddPath(const pw::Ref<cGraphicsPath>& addingPath, bool bConnect);
    int32_t AddPathN(int32_t lGraphicsPath, bool bConnect);

    // Text outlines: style the font style bits, emSize in world units,
    // Length −1 (the default) up to the first zero character.
    int32_t AddStringPointF(const QString& StrAdd, int32_t style, float emSize, const pw::Ref<cPointF>& origin,
                            const pw::Variant& Length = pw::Variant::missing(),
                            const pw::Variant& family = pw::Variant::missing(),
                            const pw::Variant& format = pw::Variant::missing());
    int32_t AddStringPointFN(const QString& StrAdd, int32_t style, float emSize, const PointF& origin,
                             const pw::Variant& Length = pw::Variant::missing(),
                             const pw::Variant& family = pw::Variant::missing(),
                             const pw::Variant& format = pw::Variant::missing());
    int32_t AddStringPoint(const QString& StrAdd, int32_t style, float emSize, const pw::Ref<cPoint>& origin,
                           const pw::Variant& Length = pw::Variant::missing(),
                           const pw::Variant& family = pw::Variant::missing(),
                           const pw::Variant& format = pw::Variant::missing());
    int32_t AddStringPointN(const QString& StrAdd, int32_t style, float emSize, const POINT& origin,
                            const pw::Variant& Length = pw::Variant::missing(),
                            const pw::Variant& family = pw::Variant::missing(),
                            const pw::Variant& format = pw::Variant::missing());
    int32_t AddStringRectF(const QString& StrAdd, int32_t style, float emSize, const pw::Ref<cRectF>& layoutRect,
                           const pw::Variant& Length = pw::Variant::missing(),
                           const pw::Variant& family = pw::Variant::missing(),
                           const pw::Variant& format = pw::Variant::missing());
    // The record in origin-size form.
    int32_t AddStringRectFN(const QString& StrAdd, int32_t style, float emSize, const RECTF& layoutRect,
                            const pw::Variant& Length = pw::Variant::missing(),
                            const pw::Variant& family = pw::Variant::missing(),
                            const pw::Variant& format = pw::Variant::missing());
    int32_t AddStringRect(const QString& StrAdd, int32_t style, float emSize, const pw::Ref<cRect>& layoutRect,
                          const pw::Variant& Length = pw::Variant::missing(),
                          const pw::Variant& family = pw::Variant::missing(),
                          const pw::Variant& format = pw::Variant::missing());
    // The record in origin-size form.
    int32_t AddStringRectN(const QString& StrAdd, int32_t style, float emSize, const paintwell::RECT& layoutRect,
                           const pw::Variant& Length = pw::Variant::missing(),
                           const pw::Variant& family = pw::Variant::missing(),
                           const pw::Variant& format = pw::Variant::missing());

    int32_t StartFigure();
    int32_t CloseFigure();
    int32_t CloseAllFigures();
    int32_t SetMarker();
    int32_t ClearMarkers();
    int32_t Reverse();
    int32_t SetFillMode(int32_t uFill);
    // The fill mode (0 when it cannot be read); the status is only kept.
    int32_t GetFillMode();
    // The number of points (0 when it cannot be read).
    int32_t GetPointCount();

    // Queries. The optional matrix, pen and graphics are objects (missing:
    // none) or, in N forms, handles (0: none). A bounds or last-point
    // object is loaded only on success, and made when the variable holds
    // none; a record is written in origin-size form.
    int32_t GetBoundsF(pw::Ref<cRectF>& boundsReturn, const pw::Variant& matrix = pw::Variant::missing(),
                       const pw::Variant& pen = pw::Variant::missing());
    // The smallest integer rectangle holding the bounds.
    int32_t GetBounds(pw::Ref<cRect>& boundsReturn, const pw::Variant& matrix = pw::Variant::missing(),
                      const pw::Variant& pen = pw::Variant::missing());
    int32_t GetBoundsFN(RECTF& boundsReturn, const pw::Variant& matrix = pw::Variant::missing(),
                        const pw::Variant& pen = pw::Variant::missing());
    int32_t GetBoundsN(paintwell::RECT& boundsReturn, const pw::Variant& matrix = pw::Variant::missing(),
                       const pw::Variant& pen = pw::Variant::missing());
    int32_t GetLastPointF(pw::Ref<cPointF>& lastPointReturn);
    int32_t GetLastPointFN(PointF& lastPointReturn);
    // uPoints becomes an array indexed 0 to lCount − 1 of new objects (or
    // records): every point when lCount is at least the point count (the
    // rest (0, 0)); fewer answer 5 (qoInsufficientBuffer) with every
    // element (0, 0). An lCount below 1 answers 2 and leaves uPoints alone.
    // Integer points round to the nearest.
    int32_t GetPathPointsF(pw::Variant& uPoints, int32_t lCount);
    int32_t GetPathPointsFN(pw::Variant& uPoints, int32_t lCount);
    int32_t GetPathPoints(pw::Variant& uPoints, int32_t lCount);
    int32_t GetPathPointsN(pw::Variant& uPoints, int32_t lCount);

    // Hit tests: false, status kept, when the test fails; a missing point
    // object or pen answers false and 2 without a call.
    bool IsVisibleF(float X, float Y, const pw::Variant& g = pw::Variant::missing());
    bool IsVisible(int32_t X, int32_t Y, const pw::Variant& g = pw::Variant::missing());
    bool IsVisibleFN(float X, float Y, const pw::Variant& g = pw::Variant::missing());
    bool IsVisibleN(int32_t X, int32_t Y, const pw::Variant& g = pw::Variant::missing());
    bool IsVisiblePointF(const pw::Ref<cPointF>& Pt, const pw::Variant& g = pw::Variant::missing());
    bool IsVisiblePoint(const pw::Ref<cPoint>& Pt, const pw::Variant& g = pw::Variant::missing());
    bool IsVisiblePointFN(const PointF& Pt, const pw::Variant& g = pw::Variant::missing());
    bool IsVisiblePointN(const POINT& Pt, const pw::Variant& g = pw::Variant::missing());
    bool IsOutlineVisibleF(float X, float Y, const pw::Ref<cPen>& pen, const pw::Variant& g = pw::Variant::missing());
    bool IsOutlineVisible(int32_t X, int32_t Y, const pw::Ref<cPen>& pen,
                          const pw::Variant& g = pw::Variant::missing());
    bool IsOutlineVisibleFN(float X, float Y, int32_t pen, const pw::Variant& g = pw::Variant::missing());
    bool IsOutlineVisibleN(int32_t X, int32_t Y, int32_t pen, const pw::Variant& g = pw::Variant::missing());
    bool IsOutlineVisiblePointF(const pw::Ref<cPointF>& Pt, const pw::Ref<cPen>& pen,
                                const pw::Variant& g = pw::Variant::missing());
    bool IsOutlineVisiblePoint(const pw::Ref<cPoint>& Pt, const pw::Ref<cPen>& pen,
                               const pw::Variant& g = pw::Variant::missing());
    bool IsOutlineVisiblePointFN(const PointF& Pt, int32_t pen, const pw::Variant& g = pw::Variant::missing());
    bool IsOutlineVisiblePointN(const POINT& Pt, int32_t pen, const pw::Variant& g = pw::Variant::missing());

    // Shape changes; flatness 0.25 when left out.
    int32_t Flatten(const pw::Variant& matrix = pw::Variant::missing(),
                    const pw::Variant& flatness = pw::Variant::missing());
    int32_t FlattenN(const pw::Variant& matrix = pw::Variant::missing(),
                     const pw::Variant& flatness = pw::Variant::missing());
    int32_t Outline(const pw::Variant& matrix = pw::Variant::missing(),
                    const pw::Variant& flatness = pw::Variant::missing());
    int32_t OutlineN(const pw::Variant& matrix = pw::Variant::missing(),
                     const pw::Variant& flatness = pw::Variant::missing());
    int32_t Widen(const pw::Ref<cPen>& pen, const pw::Variant& matrix = pw::Variant::missing(),
                  const pw::Variant& flatness = pw::Variant::missing());
    int32_t WidenN(int32_t pen, const pw::Variant& matrix = pw::Variant::missing(),
                   const pw::Variant& flatness = pw::Variant::missing());
    int32_t Transform(const pw::Ref<cMatrix>& matrix);
    int32_t TransformN(int32_t matrix);
    // destPoints: cPointF objects (PointF records in WarpN) from the lower
    // bound; lCount 3 (a parallelogram) or 4 within the array, else 2. The
    // source rectangle is Left, Top, Width, Height of the object, or the
    // record in edge form.
    int32_t Warp(const pw::Variant& destPoints, int32_t lCount, const pw::Ref<cRectF>& srcRect,
                 const pw::Variant& matrix = pw::Variant::missing(),
                 const pw::Variant& uWarpMode = pw::Variant::missing(),
                 const pw::Variant& flatness = pw::Variant::missing());
    int32_t WarpN(const pw::Variant& destPoints, int32_t lCount, const RECTF& srcRect,
                  const pw::Variant& matrix = pw::Variant::missing(),
                  const pw::Variant& uWarpMode = pw::Variant::missing(),
                  const pw::Variant& flatness = pw::Variant::missing());

    const pw::MemberTable* memberTable() const override;

private:
    int32_t bounds(pw::gdip::RectF& r, NativeHandle matrix, NativeHandle pen);
    template <class Obj, class Rec, bool IsRecordArray>
    int32_t pathPoints(pw::Variant& uPoints, int32_t lCount);
    bool visible(float x, float y, NativeHandle g);
    bool outlineVisible(float x, float y, NativeHandle pen, NativeHandle g);
    int32_t warp(const std::optional<std::vector<pw::gdip::PointF>>& points, const pw::gdip::RectF& from,
                 NativeHandle matrix, const pw::Variant& uWarpMode, const pw::Variant& flatness);
    int32_t addString(const QString& text, int32_t style, float emSize, const pw::gdip::RectF& box,
                      const pw::Variant& length, NativeHandle family, NativeHandle format);
};

}  // namespace paintwell
