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

namespace paintwell {

class cFontFamily;
class cPoint;
class cPointF;
class cRect;
class cRectF;
class cStringFormat;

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
                            const pw::Variant& Length = pw::Variant::missing(), const pw::Ref<cFontFamily>& family = {},
                            const pw::Ref<cStringFormat>& format = {});
    int32_t AddStringPointFN(const QString& StrAdd, int32_t style, float emSize, const PointF& origin,
                             const pw::Variant& Length = pw::Variant::missing(),
                             const pw::Variant& family = pw::Variant::missing(),
                             const pw::Variant& format = pw::Variant::missing());
    int32_t AddStringPoint(const QString& StrAdd, int32_t style, float emSize, const pw::Ref<cPoint>& origin,
                           const pw::Variant& Length = pw::Variant::missing(), const pw::Ref<cFontFamily>& family = {},
                           const pw::Ref<cStringFormat>& format = {});
    int32_t AddStringPointN(const QString& StrAdd, int32_t style, float emSize, const POINT& origin,
                            const pw::Variant& Length = pw::Variant::missing(),
                            const pw::Variant& family = pw::Variant::missing(),
                            const pw::Variant& format = pw::Variant::missing());
    int32_t AddStringRectF(const QString& StrAdd, int32_t style, float emSize, const pw::Ref<cRectF>& layoutRect,
                           const pw::Variant& Length = pw::Variant::missing(), const pw::Ref<cFontFamily>& family = {},
                           const pw::Ref<cStringFormat>& format = {});
    // The record in origin-size form.
    int32_t AddStringRectFN(const QString& StrAdd, int32_t style, float emSize, const RECTF& layoutRect,
                            const pw::Variant& Length = pw::Variant::missing(),
                            const pw::Variant& family = pw::Variant::missing(),
                            const pw::Variant& format = pw::Variant::missing());
    int32_t AddStringRect(const QString& StrAdd, int32_t style, float emSize, const pw::Ref<cRect>& layoutRect,
                          const pw::Variant& Length = pw::Variant::missing(), const pw::Ref<cFontFamily>& family = {},
                          const pw::Ref<cStringFormat>& format = {});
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

    const pw::MemberTable* memberTable() const override;

private:
    int32_t addString(const QString& text, int32_t style, float emSize, const pw::gdip::RectF& box,
                      const pw::Variant& length, NativeHandle family, NativeHandle format);
};

}  // namespace paintwell
