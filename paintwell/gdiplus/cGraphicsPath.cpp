/*
 * Builds, queries and reshapes a GDI+ path held through one native handle, and lists its methods
 * by name in a member table. Construction makes no native path, so Create comes before the drawing
 * calls. Most operations exist in several forms that take float or integer values, objects, plain
 * records or raw handles; each form converts its arguments and passes them on until one form or a
 * private helper makes the native call. The status of drawing and query calls goes through keep,
 * and refused arguments go the same way without reaching GDI+. Methods that answer with a value or
 * a yes or no do not return that status.
 */
#include "paintwell/gdiplus/cGraphicsPath.h"

#include "paintwell/gdiplus/PointArrays.h"
#include "paintwell/gdiplus/ValueBinding.h"
#include "paintwell/gdiplus/ValueObject.h"
#include "paintwell/gdiplus/cFont.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/gdiplus/cMatrix.h"
#include "paintwell/gdiplus/cPen.h"
#include "paintwell/gdiplus/cPoint.h"
#include "paintwell/gdiplus/cRect.h"
#include "paintwell/gdiplus/cStringFormat.h"
#include "platform/ClassRegistry.h"
#include "platform/graphics/GdipPath.h"

#include <algorithm>
#include <cmath>

namespace paintwell {

namespace gdip = pw::gdip;

// Pairs the path kind with the function that deletes such a handle. The constructor hands this to
// NativeWrapper, so a handle adopted here must come from a GDI+ path call and not from another
// kind of object.
const NativeClass cGraphicsPath::kClass{kind::Path, &gdip::deletePath};

namespace {
// The factory returns an object without a native path, because the constructor only passes on
// kClass. Create is what fills it.
const pw::ClassRegistration graphicsPathClass{kLibraryName, "cGraphicsPath",
                                              [] { return pw::Ref<pw::Object>(pw::makeRef<cGraphicsPath>()); }};

// The handle of an optional object argument: 0 when missing, nothing or
// of another class.
template <class W>
NativeHandle objectHandleOf(const pw::Variant& v)
{
    // The two tests come before toObject, so that call only sees variants that hold an object. An
    // object of the wrong class raises no error: refCast yields an empty reference and the result
    // is 0, exactly as if the argument had been left out. Callers that need the object must
    // therefore test for 0 themselves, as outlineVisible does for its pen.
    if (v.isMissing() || !v.isObject()) return 0;
    const auto w = pw::refCast<W>(v.toObject());
    // An object that has no native handle of its own also ends up as 0 here, so 0 does not prove
    // that the argument was absent.
    return w ? w->handle() : 0;
}
// The handle of an optional handle argument: 0 when missing.
NativeHandle rawHandleOf(const pw::Variant& v) { return NativeHandle(optionalArg<int32_t>(v, 0)); }

// Runs call on the first lCount elements of the array in the layer's
// form; 2 without a call when they cannot be read.
template <class Rec, bool IsRecordArray, class Call>
gdip::Status withPathArray(const pw::Variant& array, int32_t lCount, Call&& call)
{
    // The converted items live in this local only, and call receives a span over them. A call must
    // finish with the elements before it returns; storing the span would leave it pointing at
    // freed memory.
    const auto items = pointarrays::layerItemsOf<Rec, IsRecordArray>(array, lCount);
    if (!items) return gdip::Status::InvalidParameter;
    return call(std::span(*items));
}
}  // namespace

// Only the kind and its delete function are set up here, so no GDI+ call is made and no status
// arises from construction.
cGraphicsPath::cGraphicsPath() : NativeWrapper(kClass) {}

cGraphicsPath::~cGraphicsPath() = default;

// Starts a new, empty path and drops the one held before. A missing fill mode counts as 0, which
// is Alternate in GDI+.
int32_t cGraphicsPath::Create(const pw::Variant& uFillMode)
{
    // The old path goes before the new one is requested, so a failing createPath does not bring
    // the old figures back. Raw handle values read earlier through Native belong to the old path
    // and must not be used after this.
    Dispose();
    NativeHandle h = 0;
    // h starts as 0 and is handed to adopt together with the status, so success and failure take
    // the same way out.
    const auto status = gdip::createPath(gdip::FillMode(optionalArg<int32_t>(uFillMode, 0)), h);
    return adopt(h, status);
}

// Empties the path by replacing it, not by clearing it in place. The native handle can therefore
// change, and the fill mode returns to 0 even if SetFillMode had chosen another one.
int32_t cGraphicsPath::Reset() { return Create(pw::Variant(int32_t(0))); }

// Copies through clonePath, so later changes to the figures of the copy do not touch this path.
pw::Ref<cGraphicsPath> cGraphicsPath::Clone() { return cloneAs<cGraphicsPath>(&gdip::clonePath); }

// Box figures: every form ends in the F form.

#define PAINTWELL_UNPACK(...) __VA_ARGS__
// Generates six methods per figure. PARAMS and ARGS are parenthesised lists that begin with their
// own comma, and PAINTWELL_UNPACK strips the parentheses: (, startAngle, sweepAngle) adds two
// arguments, while () adds nothing and leaves no stray comma. RectN goes to the integer form and
// that to the F form, so keep runs once per call. Integers pass through float, which is exact up
// to 16777216; 16777217 becomes 16777216. Integer records subtract with wrapSub because a plain
// signed subtraction that overflows is undefined in C++.
#define PAINTWELL_PATH_BOX_FORMS(Name, call, PARAMS, ARGS)                                                         \
    int32_t cGraphicsPath::Name##F(float X, float Y, float Width, float Height PAINTWELL_UNPACK PARAMS)            \
    {                                                                                                              \
        return keep(call(handle(), X, Y, Width, Height PAINTWELL_UNPACK ARGS));                                    \
    }                                                                                                              \
    int32_t cGraphicsPath::Name(int32_t X, int32_t Y, int32_t Width, int32_t Height PAINTWELL_UNPACK PARAMS)       \
    {                                                                                                              \
        return Name##F(float(X), float(Y), float(Width), float(Height) PAINTWELL_UNPACK ARGS);                     \
    }                                                                                                              \
    int32_t cGraphicsPath::Name##RectF(const pw::Ref<cRectF>& RECT PAINTWELL_UNPACK PARAMS)                        \
    {                                                                                                              \
        if (!RECT) return keep(qoInvalidParameter);                                                                \
        return Name##F(RECT->Left(), RECT->Top(), RECT->Width(), RECT->Height() PAINTWELL_UNPACK ARGS);            \
    }                                                                                                              \
    int32_t cGraphicsPath::Name##RectFN(const RECTF& RECT PAINTWELL_UNPACK PARAMS)                                 \
    {                                                                                                              \
        return Name##F(RECT.Left, RECT.Top, RECT.Right - RECT.Left, RECT.Bottom - RECT.Top PAINTWELL_UNPACK ARGS); \
    }                                                                                                              \
    int32_t cGraphicsPath::Name##Rect(const pw::Ref<cRect>& RECT PAINTWELL_UNPACK PARAMS)                          \
    {                                                                                                              \
        if (!RECT) return keep(qoInvalidParameter);                                                                \
        return Name(RECT->Left(), RECT->Top(), RECT->Width(), RECT->Height() PAINTWELL_UNPACK ARGS);               \
    }                                                                                                              \
    int32_t cGraphicsPath::Name##RectN(const paintwell::RECT& RECT PAINTWELL_UNPACK PARAMS)                        \
    {                                                                                                              \
        return Name(RECT.Left, RECT.Top, wrapSub(RECT.Right, RECT.Left),                                           \
                    wrapSub(RECT.Bottom, RECT.Top) PAINTWELL_UNPACK ARGS);                                         \
    }
// Produces AddArcF, AddArc, AddArcRectF, AddArcRectFN, AddArcRect and AddArcRectN, and the lines
// below do the same for their figures. Each generated name also needs its declaration in the class
// and its entry in memberTable. Only arc and pie carry the two angles, which stay float even in
// the integer forms.
PAINTWELL_PATH_BOX_FORMS(AddArc, gdip::addPathArc, (, float startAngle, float sweepAngle), (, startAngle, sweepAngle))
PAINTWELL_PATH_BOX_FORMS(AddEllipse, gdip::addPathEllipse, (), ())
PAINTWELL_PATH_BOX_FORMS(AddPie, gdip::addPathPie, (, float startAngle, float sweepAngle), (, startAngle, sweepAngle))
PAINTWELL_PATH_BOX_FORMS(AddRectangle, gdip::addPathRectangle, (), ())
#undef PAINTWELL_PATH_BOX_FORMS

int32_t cGraphicsPath::AddLineF(float X1, float Y1, float X2, float Y2)
{
    // The one place where a single line reaches GDI+; the five other AddLine forms end here.
    return keep(gdip::addPathLine(handle(), X1, Y1, X2, Y2));
}

int32_t cGraphicsPath::AddLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    // Going through the float form keeps one native call for both number types, at the price of
    // float precision for coordinates beyond 16777216.
    return AddLineF(float(X1), float(Y1), float(X2), float(Y2));
}

int32_t cGraphicsPath::AddLinePointF(const pw::Ref<cPointF>& pt1, const pw::Ref<cPointF>& pt2)
{
    // Both references are tested before either is read, so one empty point refuses the whole line
    // and the path stays as it was. The refusal goes through keep like a native status, so callers
    // handle both in the same way.
    if (!pt1 || !pt2) return keep(qoInvalidParameter);
    return AddLineF(pt1->X(), pt1->Y(), pt2->X(), pt2->Y());
}

int32_t cGraphicsPath::AddLinePointFN(const PointF& pt1, const PointF& pt2)
{
    return AddLineF(pt1.X, pt1.Y, pt2.X, pt2.Y);
}

int32_t cGraphicsPath::AddLinePoint(const pw::Ref<cPoint>& pt1, const pw::Ref<cPoint>& pt2)
{
    // Same rule as in AddLinePointF: nothing is added unless both ends are present.
    if (!pt1 || !pt2) return keep(qoInvalidParameter);
    return AddLine(pt1->X(), pt1->Y(), pt2->X(), pt2->Y());
}

int32_t cGraphicsPath::AddLinePointN(const POINT& pt1, const POINT& pt2) { return AddLine(pt1.X, pt1.Y, pt2.X, pt2.Y); }

int32_t cGraphicsPath::AddBezierF(float X1, float Y1, float X2, float Y2, float x3, float y3, float x4, float y4)
{
    // A single curve uses the call for curve chains, with a list of just four points: start, two
    // control points, end. In such a chain every further curve takes three more points, since it
    // starts where the last one ended; 7 points make two curves.
    const gdip::PointF points[] = {{X1, Y1}, {X2, Y2}, {x3, y3}, {x4, y4}};
    return keep(gdip::addPathBeziers(handle(), points));
}

int32_t cGraphicsPath::AddBezier(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t x3, int32_t y3, int32_t x4,
                                 int32_t y4)
{
    // The order of the eight values matters: start, first control, second control, end, each as X
    // then Y. Swapping pairs still compiles but bends the curve differently.
    return AddBezierF(float(X1), float(Y1), float(X2), float(Y2), float(x3), float(y3), float(x4), float(y4));
}

int32_t cGraphicsPath::AddBezierPointF(const pw::Ref<cPointF>& pt1, const pw::Ref<cPointF>& pt2,
                                       const pw::Ref<cPointF>& pt3, const pw::Ref<cPointF>& pt4)
{
    // All four references are needed; the test comes first because the next line reads every one
    // of them.
    if (!pt1 || !pt2 || !pt3 || !pt4) return keep(qoInvalidParameter);
    return AddBezierF(pt1->X(), pt1->Y(), pt2->X(), pt2->Y(), pt3->X(), pt3->Y(), pt4->X(), pt4->Y());
}

// The lower-case n is part of the published name: memberTable lists the same spelling, so both
// have to change together. The POINT form further down ends in L for its part, where its siblings
// end in N.
int32_t cGraphicsPath::AddBezierPointFn(const PointF& pt1, const PointF& pt2, const PointF& pt3, const PointF& pt4)
{
    return AddBezierF(pt1.X, pt1.Y, pt2.X, pt2.Y, pt3.X, pt3.Y, pt4.X, pt4.Y);
}

int32_t cGraphicsPath::AddBezierPoint(const pw::Ref<cPoint>& pt1, const pw::Ref<cPoint>& pt2,
                                      const pw::Ref<cPoint>& pt3, const pw::Ref<cPoint>& pt4)
{
    if (!pt1 || !pt2 || !pt3 || !pt4) return keep(qoInvalidParameter);
    // Takes the integer route, so the coordinates become floats in AddBezier and not here.
    return AddBezier(pt1->X(), pt1->Y(), pt2->X(), pt2->Y(), pt3->X(), pt3->Y(), pt4->X(), pt4->Y());
}

int32_t cGraphicsPath::AddBezierPointL(const POINT& pt1, const POINT& pt2, const POINT& pt3, const POINT& pt4)
{
    return AddBezier(pt1.X, pt1.Y, pt2.X, pt2.Y, pt3.X, pt3.Y, pt4.X, pt4.Y);
}

// Array figures.

#define PAINTWELL_PATH_ARRAY_FORMS(Name, Digit, Rec, RecF, call, PARAMS, ARGS)                                         \
    int32_t cGraphicsPath::Name##FN##Digit(const pw::Variant& items, int32_t lCount PAINTWELL_UNPACK PARAMS)           \
    {                                                                                                                  \
        return keep(withPathArray<RecF, true>(items, lCount,                                                           \
                                              [&](auto list) { return call(handle(), list PAINTWELL_UNPACK ARGS); })); \
    }                                                                                                                  \
    int32_t cGraphicsPath::Name##N##Digit(const pw::Variant& items, int32_t lCount PAINTWELL_UNPACK PARAMS)            \
    {                                                                                                                  \
        return keep(withPathArray<Rec, true>(items, lCount,                                                            \
                                             [&](auto list) { return call(handle(), list PAINTWELL_UNPACK ARGS); }));  \
    }                                                                                                                  \
    int32_t cGraphicsPath::Name##F##Digit(const pw::Variant& items, int32_t lCount PAINTWELL_UNPACK PARAMS)            \
    {                                                                                                                  \
        return keep(withPathArray<RecF, false>(                                                                        \
            items, lCount, [&](auto list) { return call(handle(), list PAINTWELL_UNPACK ARGS); }));                    \
    }                                                                                                                  \
    int32_t cGraphicsPath::Name##Digit(const pw::Variant& items, int32_t lCount PAINTWELL_UNPACK PARAMS)               \
    {                                                                                                                  \
        return keep(withPathArray<Rec, false>(items, lCount,                                                           \
                                              [&](auto list) { return call(handle(), list PAINTWELL_UNPACK ARGS); })); \
    }
// Each line generates four methods. F and FN read float points, the other two integer points; FN
// and N expect an array of records, the other two an array of objects. Digit is put at the very
// end, giving AddCurveF2 and AddCurveFN2, and may be empty. The curve forms without a digit call
// the same native function as the 2 forms, but with kDefaultTension. Only the 3 forms take an
// offset and a segment count, which select a part of the curve.
PAINTWELL_PATH_ARRAY_FORMS(AddBeziersPoint, , POINT, PointF, gdip::addPathBeziers, (), ())
PAINTWELL_PATH_ARRAY_FORMS(AddClosedCurve, , POINT, PointF, gdip::addPathClosedCurve2, (), (, gdip::kDefaultTension))
PAINTWELL_PATH_ARRAY_FORMS(AddClosedCurve, 2, POINT, PointF, gdip::addPathClosedCurve2, (, float tension), (, tension))
PAINTWELL_PATH_ARRAY_FORMS(AddCurve, , POINT, PointF, gdip::addPathCurve2, (), (, gdip::kDefaultTension))
PAINTWELL_PATH_ARRAY_FORMS(AddCurve, 2, POINT, PointF, gdip::addPathCurve2, (, float tension), (, tension))
PAINTWELL_PATH_ARRAY_FORMS(AddCurve, 3, POINT, PointF, gdip::addPathCurve3,
                           (, int32_t Offset, int32_t numberOfSegments, float tension),
                           (, Offset, numberOfSegments, tension))
PAINTWELL_PATH_ARRAY_FORMS(AddLines, , POINT, PointF, gdip::addPathLine2, (), ())
PAINTWELL_PATH_ARRAY_FORMS(AddPolygon, , POINT, PointF, gdip::addPathPolygon, (), ())
#undef PAINTWELL_PATH_ARRAY_FORMS

pw::Variant cGraphicsPath::AddRectanglesF(const pw::Variant& uRects, int32_t lCount)
{
    // The four rectangle list methods share one native call and differ only in the element type
    // and in whether the array holds records or objects. They are written out because they return
    // the status inside a Variant, whereas the array macro produces methods that return int32_t.
    return pw::Variant(keep(withPathArray<RECTF, false>(
        uRects, lCount, [&](auto list) { return gdip::addPathRectangles(handle(), list); })));
}

pw::Variant cGraphicsPath::AddRectanglesFN(const pw::Variant& uRects, int32_t lCount)
{
    // The true flag asks for an array of RECTF records; with false, as above, the elements are
    // objects. An array that cannot be read in the expected form gives InvalidParameter and adds
    // nothing.
    return pw::Variant(keep(withPathArray<RECTF, true>(
        uRects, lCount, [&](auto list) { return gdip::addPathRectangles(handle(), list); })));
}

pw::Variant cGraphicsPath::AddRectangles(const pw::Variant& uRects, int32_t lCount)
{
    return pw::Variant(keep(withPathArray<RECT, false>(
        uRects, lCount, [&](auto list) { return gdip::addPathRectangles(handle(), list); })));
}

pw::Variant cGraphicsPath::AddRectanglesN(const pw::Variant& uRects, int32_t lCount)
{
    // lCount says how many leading elements are used, so a longer array may be passed and its
    // remaining rectangles are ignored.
    return pw::Variant(keep(
        withPathArray<RECT, true>(uRects, lCount, [&](auto list) { return gdip::addPathRectangles(handle(), list); })));
}

int32_t cGraphicsPath::AddPath(const pw::Ref<cGraphicsPath>& addingPath, bool bConnect)
{
    // An empty reference is refused here because the next line reads the handle from it.
    if (!addingPath) return keep(qoInvalidParameter);
    return AddPathN(addingPath->Native(), bConnect);
}

int32_t cGraphicsPath::AddPathN(int32_t lGraphicsPath, bool bConnect)
{
    // Adds the figures of the other path to this one. With bConnect set, GDI+ joins the first
    // added figure to the last figure here if both are open; otherwise the added figures stay
    // separate.
    return keep(gdip::addPathPath(handle(), NativeHandle(lGraphicsPath), bConnect));
}

// Text outlines.

int32_t cGraphicsPath::addString(const QString& text, int32_t style, float emSize, const gdip::RectF& box,
                                 const pw::Variant& length, NativeHandle family, NativeHandle format)
{
    // Shared end of the eight AddString forms. A missing Length becomes -1, which in GDI+ stands
    // for the whole string up to its terminator. Note the order in the native call: family comes
    // before style, unlike in this helper's own parameter list.
    return keep(
        gdip::addPathString(handle(), text, optionalArg<int32_t>(length, -1), family, style, emSize, box, format));
}

int32_t cGraphicsPath::AddStringPointF(const QString& StrAdd, int32_t style, float emSize,
                                       const pw::Ref<cPointF>& origin, const pw::Variant& Length,
                                       const pw::Variant& family, const pw::Variant& format)
{
    if (!origin) return keep(qoInvalidParameter);
    // A point is turned into a box with width and height 0, which carries only the origin; the
    // Rect forms supply a real layout box. Family and format arrive as optional objects, and a
    // missing one or one of another class is passed on as handle 0.
    return addString(StrAdd, style, emSize, {origin->X(), origin->Y(), 0, 0}, Length,
                     objectHandleOf<cFontFamily>(family), objectHandleOf<cStringFormat>(format));
}

int32_t cGraphicsPath::AddStringPointFN(const QString& StrAdd, int32_t style, float emSize, const PointF& origin,
                                        const pw::Variant& Length, const pw::Variant& family, const pw::Variant& format)
{
    // The N forms take family and format as numeric handles instead of objects, with 0 for a
    // missing one. Passing a cFontFamily object belongs to the forms without N.
    return addString(StrAdd, style, emSize, {origin.X, origin.Y, 0, 0}, Length,
                     NativeHandle(optionalArg<int32_t>(family, 0)), NativeHandle(optionalArg<int32_t>(format, 0)));
}

int32_t cGraphicsPath::AddStringPoint(const QString& StrAdd, int32_t style, float emSize, const pw::Ref<cPoint>& origin,
                                      const pw::Variant& Length, const pw::Variant& family, const pw::Variant& format)
{
    if (!origin) return keep(qoInvalidParameter);
    // The casts are required: the origin is integer, and brace initialisation of the float box
    // does not allow an implicit narrowing conversion.
    return addString(StrAdd, style, emSize, {float(origin->X()), float(origin->Y()), 0, 0}, Length,
                     objectHandleOf<cFontFamily>(family), objectHandleOf<cStringFormat>(format));
}

int32_t cGraphicsPath::AddStringPointN(const QString& StrAdd, int32_t style, float emSize, const POINT& origin,
                                       const pw::Variant& Length, const pw::Variant& family, const pw::Variant& format)
{
    return addString(StrAdd, style, emSize, {float(origin.X), float(origin.Y), 0, 0}, Length,
                     NativeHandle(optionalArg<int32_t>(family, 0)), NativeHandle(optionalArg<int32_t>(format, 0)));
}

int32_t cGraphicsPath::AddStringRectF(const QString& StrAdd, int32_t style, float emSize,
                                      const pw::Ref<cRectF>& layoutRect, const pw::Variant& Length,
                                      const pw::Variant& family, const pw::Variant& format)
{
    // Only the rectangle is mandatory among the object arguments; family and format may be missing
    // and then become 0.
    if (!layoutRect) return keep(qoInvalidParameter);
    return addString(StrAdd, style, emSize,
                     {layoutRect->Left(), layoutRect->Top(), layoutRect->Width(), layoutRect->Height()}, Length,
                     objectHandleOf<cFontFamily>(family), objectHandleOf<cStringFormat>(format));
}

int32_t cGraphicsPath::AddStringRectFN(const QString& StrAdd, int32_t style, float emSize, const RECTF& layoutRect,
                                       const pw::Variant& Length, const pw::Variant& family, const pw::Variant& format)
{
    // The record goes through toF to become the layer's box, while the object form above reads the
    // four values one by one.
    return addString(StrAdd, style, emSize, pointarrays::toF(layoutRect), Length,
                     NativeHandle(optionalArg<int32_t>(family, 0)), NativeHandle(optionalArg<int32_t>(format, 0)));
}

int32_t cGraphicsPath::AddStringRect(const QString& StrAdd, int32_t style, float emSize,
                                     const pw::Ref<cRect>& layoutRect, const pw::Variant& Length,
                                     const pw::Variant& family, const pw::Variant& format)
{
    if (!layoutRect) return keep(qoInvalidParameter);
    // Integer rectangle values are cast one by one for the same narrowing rule as in
    // AddStringPoint.
    return addString(
        StrAdd, style, emSize,
        {float(layoutRect->Left()), float(layoutRect->Top()), float(layoutRect->Width()), float(layoutRect->Height())},
        Length, objectHandleOf<cFontFamily>(family), objectHandleOf<cStringFormat>(format));
}

int32_t cGraphicsPath::AddStringRectN(const QString& StrAdd, int32_t style, float emSize,
                                      const paintwell::RECT& layoutRect, const pw::Variant& Length,
                                      const pw::Variant& family, const pw::Variant& format)
{
    // Integer counterpart of AddStringRectFN; toF is called with a RECT here, so the conversion to
    // float happens inside it.
    return addString(StrAdd, style, emSize, pointarrays::toF(layoutRect), Length,
                     NativeHandle(optionalArg<int32_t>(family, 0)), NativeHandle(optionalArg<int32_t>(format, 0)));
}

// Figures and state.

int32_t cGraphicsPath::StartFigure() { return keep(gdip::startPathFigure(handle())); }
// Joins the end of the current figure to its start, and the next line or curve begins a new
// figure. StartFigure also begins a new one but leaves the old figure open.
int32_t cGraphicsPath::CloseFigure() { return keep(gdip::closePathFigure(handle())); }
// Unlike CloseFigure, this closes every open figure in the path, including those left open by
// earlier StartFigure calls.
int32_t cGraphicsPath::CloseAllFigures() { return keep(gdip::closePathFigures(handle())); }
// Markers divide the path into sections and draw nothing themselves; ClearMarkers removes all of
// them at once.
int32_t cGraphicsPath::SetMarker() { return keep(gdip::setPathMarker(handle())); }
int32_t cGraphicsPath::ClearMarkers() { return keep(gdip::clearPathMarkers(handle())); }
// Turns the order of the points round, so GetLastPoint forms afterwards give what used to be the
// first point.
int32_t cGraphicsPath::Reverse() { return keep(gdip::reversePath(handle())); }
int32_t cGraphicsPath::SetFillMode(int32_t uFill)
{
    // Changes the mode of the existing path and leaves its figures alone, whereas Create with a
    // fill mode starts an empty path.
    return keep(gdip::setPathFillMode(handle(), gdip::FillMode(uFill)));
}

int32_t cGraphicsPath::GetFillMode()
{
    // The starting value is what the caller gets if the native call fails without writing a mode.
    // A result of Alternate alone is therefore no proof that the query worked.
    gdip::FillMode mode = gdip::FillMode::Alternate;
    keep(gdip::getPathFillMode(handle(), mode));
    return int32_t(mode);
}

int32_t cGraphicsPath::GetPointCount()
{
    // Starts at 0, so a failed call that writes nothing looks like an empty path. The number is
    // also the right lCount for the GetPathPoints forms.
    int32_t count = 0;
    keep(gdip::getPointCount(handle(), count));
    return count;
}

#undef PAINTWELL_UNPACK

// Queries.

int32_t cGraphicsPath::bounds(gdip::RectF& r, NativeHandle matrix, NativeHandle pen)
{
    // Common end of the four bounds methods. A matrix of 0 means that no transformation is
    // applied, and a pen of 0 that only the bare geometry counts; with a pen, GDI+ enlarges the
    // bounds to leave room for the stroke.
    return keep(gdip::getPathWorldBounds(handle(), r, matrix, pen));
}

int32_t cGraphicsPath::GetBoundsF(pw::Ref<cRectF>& boundsReturn, const pw::Variant& matrix, const pw::Variant& pen)
{
    gdip::RectF r;
    const int32_t s = bounds(r, objectHandleOf<cMatrix>(matrix), objectHandleOf<cPen>(pen));
    // Leaving here on failure keeps the caller's rectangle as it was, and no object is created for
    // an empty reference.
    if (s != qoOk) return s;
    // An object passed in is filled in place, so other holders of the same reference see the new
    // bounds too. A new one is made only when the reference is empty.
    if (!boundsReturn) boundsReturn = pw::makeRef<cRectF>();
    boundsReturn->CreateFromType(RECTF{r.X, r.Y, r.Width, r.Height});
    return s;
}

int32_t cGraphicsPath::GetBounds(pw::Ref<cRect>& boundsReturn, const pw::Variant& matrix, const pw::Variant& pen)
{
    RECT whole;
    // Turns the optional objects into handle numbers and wraps them as variants, because
    // GetBoundsN expects raw handles. This way the rounding to integers exists in one place only.
    // A missing matrix or pen becomes 0, which GetBoundsN passes on as none.
    const int32_t s = GetBoundsN(whole, pw::Variant(int32_t(objectHandleOf<cMatrix>(matrix))),
                                 pw::Variant(int32_t(objectHandleOf<cPen>(pen))));
    if (s != qoOk) return s;
    if (!boundsReturn) boundsReturn = pw::makeRef<cRect>();
    boundsReturn->CreateFromType(whole);
    return s;
}

int32_t cGraphicsPath::GetBoundsFN(RECTF& boundsReturn, const pw::Variant& matrix, const pw::Variant& pen)
{
    gdip::RectF r;
    // The optional arguments are read as handle numbers here; GetBoundsF is the form for cMatrix
    // and cPen objects.
    const int32_t s = bounds(r, rawHandleOf(matrix), rawHandleOf(pen));
    // The record is written only on success, so after a failure it still holds the caller's old
    // values.
    if (s == qoOk) boundsReturn = {r.X, r.Y, r.Width, r.Height};
    return s;
}

int32_t cGraphicsPath::GetBoundsN(paintwell::RECT& boundsReturn, const pw::Variant& matrix, const pw::Variant& pen)
{
    gdip::RectF r;
    const int32_t s = bounds(r, rawHandleOf(matrix), rawHandleOf(pen));
    if (s != qoOk) return s;
    // The smallest integer rectangle holding the bounds.
    const double left = std::floor(double(r.X)), top = std::floor(double(r.Y));
    // The far edge is rounded up and the extent is then counted from the rounded-down start. With
    // X 0.5 and Width 2 the start is 0, the edge 2.5 becomes 3 and the extent is 3; rounding Width
    // by itself would give 2 and cut off the right side. Using floor instead of a plain cast
    // matters for negative values: -0.5 must start at -1, not 0. The sum is formed in double, so
    // it is not rounded to float first.
    boundsReturn = {int32_t(left), int32_t(top), int32_t(std::ceil(double(r.X) + r.Width) - left),
                    int32_t(std::ceil(double(r.Y) + r.Height) - top)};
    return s;
}

int32_t cGraphicsPath::GetLastPointF(pw::Ref<cPointF>& lastPointReturn)
{
    PointF p;
    // Reads into a local record first, so a failure changes neither the caller's reference nor the
    // object behind it. The status has already gone through keep in GetLastPointFN and is not
    // passed there again.
    const int32_t s = GetLastPointFN(p);
    if (s != qoOk) return s;
    if (!lastPointReturn) lastPointReturn = pw::makeRef<cPointF>();
    lastPointReturn->CreateFromType(p);
    return s;
}

int32_t cGraphicsPath::GetLastPointFN(PointF& lastPointReturn)
{
    gdip::PointF p;
    const int32_t s = keep(gdip::getPathLastPoint(handle(), p));
    // Copies field by field because the layer's point and the published PointF are separate types.
    // On failure the caller's record stays untouched.
    if (s == qoOk) lastPointReturn = {p.X, p.Y};
    return s;
}

// Shared body of the four GetPathPoints forms. Rec is the record each point is converted to, and
// IsRecordArray chooses between an array of those records and an array of Obj objects filled from
// them; in the record case Obj is not used.
template <class Obj, class Rec, bool IsRecordArray>
int32_t cGraphicsPath::pathPoints(pw::Variant& uPoints, int32_t lCount)
{
    // Must come before the vector is made: a negative count cast to size_t would become a huge
    // size. In this case uPoints is left as it was.
    if (lCount < 1) return keep(qoInvalidParameter);
    std::vector<gdip::PointF> points(static_cast<size_t>(lCount));
    const int32_t s = keep(gdip::getPathPoints(handle(), points));
    // GDI+ reports this status when lCount is smaller than the number of points in the path. The
    // buffer is then cleared so that no partial data gets out: for a path of 4 points and an
    // lCount of 3, the caller receives three zero points along with the status.
    if (s == qoInsufficientBuffer) std::fill(points.begin(), points.end(), gdip::PointF{});
    // The native call always fills float points, so the integer forms get theirs by converting
    // afterwards through fromF.
    std::vector<Rec> records(points.size());
    for (size_t i = 0; i < points.size(); ++i) pointarrays::fromF(points[i], records[i]);
    // The result has lCount elements with indexes from 0 to lCount - 1. If lCount exceeds the
    // number of points, the elements past the last real point hold only the buffer's initial
    // values, so the caller should take the count from GetPointCount.
    pw::Array out = pw::Array::sized(IsRecordArray ? pw::vt::Record : pw::vt::Object, 0, lCount);
    for (size_t i = 0; i < records.size(); ++i) {
        if constexpr (IsRecordArray) {
            out.setAt(int64_t(i), recordVariant(records[i]));
        } else {
            // Each point gets an object of its own, so changing one element later does not affect
            // the others.
            auto o = pw::makeRef<Obj>();
            o->CreateFromType(records[i]);
            out.setAt(int64_t(i), pw::Variant(pw::Ref<pw::Object>(o)));
        }
    }
    // The caller's variant is replaced as a whole, and only once the array is complete. This
    // happens for a failed native call as well, so the returned status, not the presence of an
    // array, tells whether the points are real.
    uPoints = pw::Variant(std::move(out));
    return s;
}

int32_t cGraphicsPath::GetPathPointsF(pw::Variant& uPoints, int32_t lCount)
{
    // The template arguments decide the form: PointF or POINT sets the number type, and the flag
    // is true for the two names that end in N.
    return pathPoints<cPointF, PointF, false>(uPoints, lCount);
}
int32_t cGraphicsPath::GetPathPointsFN(pw::Variant& uPoints, int32_t lCount)
{
    return pathPoints<cPointF, PointF, true>(uPoints, lCount);
}
int32_t cGraphicsPath::GetPathPoints(pw::Variant& uPoints, int32_t lCount)
{
    return pathPoints<cPoint, POINT, false>(uPoints, lCount);
}
int32_t cGraphicsPath::GetPathPointsN(pw::Variant& uPoints, int32_t lCount)
{
    return pathPoints<cPoint, POINT, true>(uPoints, lCount);
}

bool cGraphicsPath::visible(float x, float y, NativeHandle g)
{
    // Stays false if the call fails without writing, so an error reads as not visible. Only the
    // status given to keep tells the two apart. A g of 0 means that no graphics object takes part
    // in the test.
    bool in = false;
    keep(gdip::isVisiblePathPoint(handle(), x, y, g, in));
    return in;
}

bool cGraphicsPath::outlineVisible(float x, float y, NativeHandle pen, NativeHandle g)
{
    // The pen is required, because its width decides how far from the line a point still counts as
    // on the outline. Testing it here covers both the object and the raw handle forms, while g may
    // remain 0.
    if (pen == 0) {
        keep(qoInvalidParameter);
        return false;
    }
    // As in visible, false is also the answer when the native call fails.
    bool on = false;
    keep(gdip::isOutlineVisiblePathPoint(handle(), x, y, pen, g, on));
    return on;
}

bool cGraphicsPath::IsVisibleF(float X, float Y, const pw::Variant& g)
{
    // A missing g, or an object of another class, becomes 0 and the test goes ahead without a
    // graphics object.
    return visible(X, Y, objectHandleOf<cGraphics>(g));
}
// The integer form hands g on unread, so the object rule of IsVisibleF applies to it as well.
bool cGraphicsPath::IsVisible(int32_t X, int32_t Y, const pw::Variant& g) { return IsVisibleF(float(X), float(Y), g); }
// Here g is a handle number; the three other forms with N in their names pass theirs on to this
// one.
bool cGraphicsPath::IsVisibleFN(float X, float Y, const pw::Variant& g) { return visible(X, Y, rawHandleOf(g)); }
bool cGraphicsPath::IsVisibleN(int32_t X, int32_t Y, const pw::Variant& g)
{
    return IsVisibleFN(float(X), float(Y), g);
}

bool cGraphicsPath::IsVisiblePointF(const pw::Ref<cPointF>& Pt, const pw::Variant& g)
{
    // The comma runs keep for its effect and then yields false. Returning the result of keep
    // itself would be wrong, since a nonzero status converts to true and would report the point as
    // visible.
    if (!Pt) return keep(qoInvalidParameter), false;
    return IsVisibleF(Pt->X(), Pt->Y(), g);
}
bool cGraphicsPath::IsVisiblePoint(const pw::Ref<cPoint>& Pt, const pw::Variant& g)
{
    if (!Pt) return keep(qoInvalidParameter), false;
    return IsVisible(Pt->X(), Pt->Y(), g);
}
bool cGraphicsPath::IsVisiblePointFN(const PointF& Pt, const pw::Variant& g) { return IsVisibleFN(Pt.X, Pt.Y, g); }
bool cGraphicsPath::IsVisiblePointN(const POINT& Pt, const pw::Variant& g) { return IsVisibleN(Pt.X, Pt.Y, g); }

bool cGraphicsPath::IsOutlineVisibleF(float X, float Y, const pw::Ref<cPen>& pen, const pw::Variant& g)
{
    // An empty pen reference needs no status of its own here: it becomes 0, and outlineVisible
    // refuses that.
    return outlineVisible(X, Y, pen ? pen->handle() : 0, objectHandleOf<cGraphics>(g));
}
bool cGraphicsPath::IsOutlineVisible(int32_t X, int32_t Y, const pw::Ref<cPen>& pen, const pw::Variant& g)
{
    return IsOutlineVisibleF(float(X), float(Y), pen, g);
}
bool cGraphicsPath::IsOutlineVisibleFN(float X, float Y, int32_t pen, const pw::Variant& g)
{
    // The pen number is passed on as it is; 0 is refused in outlineVisible just like an empty pen
    // reference.
    return outlineVisible(X, Y, NativeHandle(pen), rawHandleOf(g));
}
bool cGraphicsPath::IsOutlineVisibleN(int32_t X, int32_t Y, int32_t pen, const pw::Variant& g)
{
    return IsOutlineVisibleFN(float(X), float(Y), pen, g);
}
bool cGraphicsPath::IsOutlineVisiblePointF(const pw::Ref<cPointF>& Pt, const pw::Ref<cPen>& pen, const pw::Variant& g)
{
    // Only the point is tested at this level. A missing pen travels on and is refused further
    // down, so either way the result is false and the status InvalidParameter.
    if (!Pt) return keep(qoInvalidParameter), false;
    return IsOutlineVisibleF(Pt->X(), Pt->Y(), pen, g);
}
bool cGraphicsPath::IsOutlineVisiblePoint(const pw::Ref<cPoint>& Pt, const pw::Ref<cPen>& pen, const pw::Variant& g)
{
    if (!Pt) return keep(qoInvalidParameter), false;
    return IsOutlineVisible(Pt->X(), Pt->Y(), pen, g);
}
bool cGraphicsPath::IsOutlineVisiblePointFN(const PointF& Pt, int32_t pen, const pw::Variant& g)
{
    return IsOutlineVisibleFN(Pt.X, Pt.Y, pen, g);
}
bool cGraphicsPath::IsOutlineVisiblePointN(const POINT& Pt, int32_t pen, const pw::Variant& g)
{
    return IsOutlineVisibleN(Pt.X, Pt.Y, pen, g);
}

// Shape changes.

namespace {
// Flatness is the largest distance allowed between a curve and the straight lines that replace it:
// a smaller value follows the curve more closely and produces more points. A missing argument
// takes the layer's default.
float flatnessOf(const pw::Variant& flatness) { return optionalArg<float>(flatness, gdip::kDefaultFlatness); }
}  // namespace

int32_t cGraphicsPath::Flatten(const pw::Variant& matrix, const pw::Variant& flatness)
{
    // Replaces the curves of this path by line segments in place, so the original curves are lost
    // and the point count usually changes. Clone first if they are still needed. A matrix is
    // optional; 0 means that the points are not transformed.
    return keep(gdip::flattenPath(handle(), objectHandleOf<cMatrix>(matrix), flatnessOf(flatness)));
}
int32_t cGraphicsPath::FlattenN(const pw::Variant& matrix, const pw::Variant& flatness)
{
    // Differs from Flatten only in reading the matrix as a handle number.
    return keep(gdip::flattenPath(handle(), rawHandleOf(matrix), flatnessOf(flatness)));
}
int32_t cGraphicsPath::Outline(const pw::Variant& matrix, const pw::Variant& flatness)
{
    // Also rewrites this path in place, and takes its optional matrix and flatness by the same
    // rules as Flatten.
    return keep(gdip::windingModeOutline(handle(), objectHandleOf<cMatrix>(matrix), flatnessOf(flatness)));
}
int32_t cGraphicsPath::OutlineN(const pw::Variant& matrix, const pw::Variant& flatness)
{
    return keep(gdip::windingModeOutline(handle(), rawHandleOf(matrix), flatnessOf(flatness)));
}
int32_t cGraphicsPath::Widen(const pw::Ref<cPen>& pen, const pw::Variant& matrix, const pw::Variant& flatness)
{
    // The pen cannot be left out, because the path is replaced by the area that this pen would
    // cover when drawing it. The matrix stays optional.
    if (!pen) return keep(qoInvalidParameter);
    return keep(gdip::widenPath(handle(), pen->handle(), objectHandleOf<cMatrix>(matrix), flatnessOf(flatness)));
}
int32_t cGraphicsPath::WidenN(int32_t pen, const pw::Variant& matrix, const pw::Variant& flatness)
{
    // With raw handles, 0 plays the part of the empty reference and is refused before any native
    // call.
    if (pen == 0) return keep(qoInvalidParameter);
    return keep(gdip::widenPath(handle(), NativeHandle(pen), rawHandleOf(matrix), flatnessOf(flatness)));
}
int32_t cGraphicsPath::Transform(const pw::Ref<cMatrix>& matrix)
{
    if (!matrix) return keep(qoInvalidParameter);
    // Passing the handle number on means that TransformN's test for 0 also applies to what the
    // object supplies.
    return TransformN(matrix->Native());
}
int32_t cGraphicsPath::TransformN(int32_t matrix)
{
    // Elsewhere a matrix of 0 means no transformation, but here the matrix is the whole point of
    // the call, so 0 is refused.
    if (matrix == 0) return keep(qoInvalidParameter);
    return keep(gdip::transformPath(handle(), NativeHandle(matrix)));
}

int32_t cGraphicsPath::warp(const std::optional<std::vector<gdip::PointF>>& points, const gdip::RectF& from,
                            NativeHandle matrix, const pw::Variant& uWarpMode, const pw::Variant& flatness)
{
    // The target is given by its corners: four points, or three for a parallelogram whose fourth
    // corner GDI+ works out. Any other number is refused without a native call, for instance an
    // lCount of 5. The first test also catches an array that could not be read, and must come
    // first because the others look inside the optional.
    if (!points || (points->size() != 3 && points->size() != 4)) return keep(qoInvalidParameter);
    // The source rectangle is mapped onto the target points, so its size sets the scale. A missing
    // warp mode means perspective. Curves become line segments in the process, which is why
    // flatness matters here too.
    return keep(gdip::warpPath(handle(), matrix, *points, from.X, from.Y, from.Width, from.Height,
                               gdip::WarpMode(optionalArg<int32_t>(uWarpMode, qoGpWarpModePerspectiveEnum)),
                               flatnessOf(flatness)));
}

int32_t cGraphicsPath::Warp(const pw::Variant& destPoints, int32_t lCount, const pw::Ref<cRectF>& srcRect,
                            const pw::Variant& matrix, const pw::Variant& uWarpMode, const pw::Variant& flatness)
{
    // The rectangle is tested before the array is converted, because its four values are read in
    // the same call.
    if (!srcRect) return keep(qoInvalidParameter);
    return warp(pointarrays::layerItemsOf<PointF, false>(destPoints, lCount),
                {srcRect->Left(), srcRect->Top(), srcRect->Width(), srcRect->Height()}, objectHandleOf<cMatrix>(matrix),
                uWarpMode, flatness);
}

int32_t cGraphicsPath::WarpN(const pw::Variant& destPoints, int32_t lCount, const RECTF& srcRect,
                             const pw::Variant& matrix, const pw::Variant& uWarpMode, const pw::Variant& flatness)
{
    // The record stores edges but the layer wants a size, so width and height are worked out here:
    // edges 10, 20, 110, 70 give the box 10, 20, 100, 50.
    return warp(pointarrays::layerItemsOf<PointF, true>(destPoints, lCount),
                {srcRect.Left, srcRect.Top, srcRect.Right - srcRect.Left, srcRect.Bottom - srcRect.Top},
                rawHandleOf(matrix), uWarpMode, flatness);
}

// Gives the list that ties each published name to its method. A new method has to be added here by
// hand, and a name here must stay as it is for callers that use it.
const pw::MemberTable* cGraphicsPath::memberTable() const
{
    using pw::bind::member;
    using M = cGraphicsPath;
    // Built on the first call and shared by all objects of the class; C++ guarantees that the
    // initialisation of a local static runs once, even with several threads. Dispose,
    // GetLastStatus, Native and IsAvailable come from base classes, so member is given M
    // explicitly: the member pointer alone would name the base. Native is registered under
    // DISPID_VALUE, which makes it the default member in COM terms, and as a getter only.
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("AddArcF", member(&M::AddArcF))
                               .method("AddArc", member(&M::AddArc))
                               .method("AddArcRectF", member(&M::AddArcRectF))
                               .method("AddArcRectFN", member(&M::AddArcRectFN))
                               .method("AddArcRect", member(&M::AddArcRect))
                               .method("AddArcRectN", member(&M::AddArcRectN))
                               .method("AddBezierF", member(&M::AddBezierF))
                               .method("AddBezier", member(&M::AddBezier))
                               .method("AddBezierPointF", member(&M::AddBezierPointF))
                               .method("AddBezierPointFn", member(&M::AddBezierPointFn))
                               .method("AddBezierPoint", member(&M::AddBezierPoint))
                               .method("AddBezierPointL", member(&M::AddBezierPointL))
                               .method("AddBeziersPointF", member(&M::AddBeziersPointF))
                               .method("AddBeziersPointFN", member(&M::AddBeziersPointFN))
                               .method("AddBeziersPoint", member(&M::AddBeziersPoint))
                               .method("AddBeziersPointN", member(&M::AddBeziersPointN))
                               .method("AddClosedCurveF", member(&M::AddClosedCurveF))
                               .method("AddClosedCurveFN", member(&M::AddClosedCurveFN))
                               .method("AddClosedCurveF2", member(&M::AddClosedCurveF2))
                               .method("AddClosedCurveFN2", member(&M::AddClosedCurveFN2))
                               .method("AddClosedCurve", member(&M::AddClosedCurve))
                               .method("AddClosedCurveN", member(&M::AddClosedCurveN))
                               .method("AddClosedCurve2", member(&M::AddClosedCurve2))
                               .method("AddClosedCurveN2", member(&M::AddClosedCurveN2))
                               .method("AddCurveF", member(&M::AddCurveF))
                               .method("AddCurveFN", member(&M::AddCurveFN))
                               .method("AddCurveF2", member(&M::AddCurveF2))
                               .method("AddCurveFN2", member(&M::AddCurveFN2))
                               .method("AddCurveF3", member(&M::AddCurveF3))
                               .method("AddCurveFN3", member(&M::AddCurveFN3))
                               .method("AddCurve", member(&M::AddCurve))
                               .method("AddCurveN", member(&M::AddCurveN))
                               .method("AddCurve2", member(&M::AddCurve2))
                               .method("AddCurveN2", member(&M::AddCurveN2))
                               .method("AddCurve3", member(&M::AddCurve3))
                               .method("AddCurveN3", member(&M::AddCurveN3))
                               .method("AddEllipseF", member(&M::AddEllipseF))
                               .method("AddEllipse", member(&M::AddEllipse))
                               .method("AddEllipseRectF", member(&M::AddEllipseRectF))
                               .method("AddEllipseRectFN", member(&M::AddEllipseRectFN))
                               .method("AddEllipseRect", member(&M::AddEllipseRect))
                               .method("AddEllipseRectN", member(&M::AddEllipseRectN))
                               .method("AddLineF", member(&M::AddLineF))
                               .method("AddLine", member(&M::AddLine))
                               .method("AddLinePointF", member(&M::AddLinePointF))
                               .method("AddLinePointFN", member(&M::AddLinePointFN))
                               .method("AddLinePoint", member(&M::AddLinePoint))
                               .method("AddLinePointN", member(&M::AddLinePointN))
                               .method("AddLinesF", member(&M::AddLinesF))
                               .method("AddLinesFN", member(&M::AddLinesFN))
                               .method("AddLines", member(&M::AddLines))
                               .method("AddLinesN", member(&M::AddLinesN))
                               .method("AddPath", member(&M::AddPath))
                               .method("AddPathN", member(&M::AddPathN))
                               .method("AddPieF", member(&M::AddPieF))
                               .method("AddPie", member(&M::AddPie))
                               .method("AddPieRectF", member(&M::AddPieRectF))
                               .method("AddPieRectFN", member(&M::AddPieRectFN))
                               .method("AddPieRect", member(&M::AddPieRect))
                               .method("AddPieRectN", member(&M::AddPieRectN))
                               .method("AddPolygonF", member(&M::AddPolygonF))
                               .method("AddPolygonFN", member(&M::AddPolygonFN))
                               .method("AddPolygon", member(&M::AddPolygon))
                               .method("AddPolygonN", member(&M::AddPolygonN))
                               .method("AddRectangleF", member(&M::AddRectangleF))
                               .method("AddRectangle", member(&M::AddRectangle))
                               .method("AddRectangleRectF", member(&M::AddRectangleRectF))
                               .method("AddRectangleRectFN", member(&M::AddRectangleRectFN))
                               .method("AddRectangleRect", member(&M::AddRectangleRect))
                               .method("AddRectangleRectN", member(&M::AddRectangleRectN))
                               .method("AddRectanglesF", member(&M::AddRectanglesF))
                               .method("AddRectanglesFN", member(&M::AddRectanglesFN))
                               .method("AddRectangles", member(&M::AddRectangles))
                               .method("AddRectanglesN", member(&M::AddRectanglesN))
                               .method("AddStringPointF", member(&M::AddStringPointF))
                               .method("AddStringPointFN", member(&M::AddStringPointFN))
                               .method("AddStringPoint", member(&M::AddStringPoint))
                               .method("AddStringPointN", member(&M::AddStringPointN))
                               .method("AddStringRectF", member(&M::AddStringRectF))
                               .method("AddStringRectFN", member(&M::AddStringRectFN))
                               .method("AddStringRect", member(&M::AddStringRect))
                               .method("AddStringRectN", member(&M::AddStringRectN))
                               .method("ClearMarkers", member(&M::ClearMarkers))
                               .method("Clone", member(&M::Clone))
                               .method("CloseAllFigures", member(&M::CloseAllFigures))
                               .method("CloseFigure", member(&M::CloseFigure))
                               .method("Create", member(&M::Create))
                               .method("Dispose", member<M>(&NativeWrapper::Dispose))
                               .method("GetFillMode", member(&M::GetFillMode))
                               .method("GetLastStatus", member<M>(&StatusKeeper::GetLastStatus))
                               .method("GetPointCount", member(&M::GetPointCount))
                               .get("Native", member<M>(&NativeWrapper::Native), pw::DISPID_VALUE)
                               .method("Reset", member(&M::Reset))
                               .method("Reverse", member(&M::Reverse))
                               .method("SetFillMode", member(&M::SetFillMode))
                               .method("SetMarker", member(&M::SetMarker))
                               .method("StartFigure", member(&M::StartFigure))
                               .method("IsAvailable", member<M>(&StatusKeeper::IsAvailable)));
    return &table;
}

}  // namespace paintwell
