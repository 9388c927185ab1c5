/*
 * Draws, clips, measures text and handles transforms on one GDI+ graphics handle. Most operations
 * come in several forms, taking wrapper objects or raw handles, integers or floats, points or
 * records, and these reduce step by step to a few that call the layer. On the way object forms
 * check or unwrap their references, and edge records become sizes. The layer's status normally
 * goes through keep, so GetLastStatus explains a zero, a false or a missing result. The object
 * also lists the cached bitmaps made for it and detaches them before its handle goes.
 */
#include "paintwell/gdiplus/cGraphics.h"

#include "paintwell/gdiplus/PointArrays.h"
#include "paintwell/gdiplus/ValueBinding.h"
#include "paintwell/gdiplus/cBrush.h"
#include "paintwell/gdiplus/cCachedBitmap.h"
#include "paintwell/gdiplus/cColor.h"
#include "paintwell/gdiplus/cFont.h"
#include "paintwell/gdiplus/cGraphicsPath.h"
#include "paintwell/gdiplus/cImage.h"
#include "paintwell/gdiplus/cImageAttributes.h"
#include "paintwell/gdiplus/cMatrix.h"
#include "paintwell/gdiplus/cPen.h"
#include "paintwell/gdiplus/cPoint.h"
#include "paintwell/gdiplus/cRect.h"
#include "paintwell/gdiplus/cSize.h"
#include "paintwell/gdiplus/cStringFormat.h"
#include "platform/ClassRegistry.h"
#include "platform/graphics/GdipDraw.h"
#include "platform/graphics/GdipGraphics.h"
#include "platform/graphics/GdipImage.h"
#include "platform/graphics/GdipPath.h"
#include "platform/graphics/GdipShapes.h"
#include "platform/graphics/GdipText.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace paintwell {

namespace gdip = pw::gdip;
using gdip::CombineMode;

// Graphics handles are tracked under their own kind and freed with deleteGraphics.
const NativeClass cGraphics::kClass{kind::Graphics, &gdip::deleteGraphics};

namespace {
// Lets a graphics be made by class name. It has no handle until one of the CreateFrom forms
// succeeds.
const pw::ClassRegistration graphicsClass{kLibraryName, "cGraphics",
                                          [] { return pw::Ref<pw::Object>(pw::makeRef<cGraphics>()); }};

bool ok(gdip::Status s) { return s == gdip::Status::Ok; }
// A left-out mode is 0, which in GDI+ replaces the current clip. The number is cast as it comes,
// so an unknown mode reaches the layer.
CombineMode modeOf(const pw::Variant& uMode) { return CombineMode(optionalArg<int32_t>(uMode, 0)); }
// Turns null into handle 0 instead of an error, leaving the status to the layer's own check. Forms
// that refuse null without a call test the reference before they get this far.
template <class W>
NativeHandle handleOf(const pw::Ref<W>& w)
{
    return w ? w->handle() : 0;
}
// Integer bounds are the smallest integer rectangle holding the bounds.
RECT integerBounds(const RECTF& r)
{
    // Right and Bottom hold width and height here, as clipBounds fills them. Left 1.5 with width 2
    // ends at 3.5, so the result starts at 1 and is 3 wide, reaching 4; rounding the width alone
    // would give 2 and lose the last half unit. The sum is made in double to keep digits a float
    // would drop.
    const double left = std::floor(r.Left), top = std::floor(r.Top);
    return {int32_t(left), int32_t(top), int32_t(std::ceil(double(r.Left) + r.Right) - left),
            int32_t(std::ceil(double(r.Top) + r.Bottom) - top)};
}
}  // namespace

// Disposing has to happen here, not in the base destructor: by then the cache list is destroyed
// and a virtual call would no longer reach this class's Dispose.
cGraphics::~cGraphics() { Dispose(); }

// The CreateFrom forms all end here, a null image included, so handle and status are set together
// on success and failure alike.
int32_t cGraphics::created(NativeHandle handle, gdip::Status s) { return adopt(handle, s); }

void cGraphics::Dispose()
{
    // A cached bitmap never outlives the handle of its graphics, even when
    // the tracker has freed that handle already.
    fReleaseCachedBitmaps();
    // Last, so that the cached bitmaps are detached before this object gives up its handle.
    NativeWrapper::Dispose();
}

// Disposing first also detaches the cached bitmaps belonging to the old handle. A failed call
// therefore leaves an empty graphics, not the previous one.
int32_t cGraphics::CreateFromHDC(int32_t lhdc)
{
    Dispose();
    NativeHandle h = 0;
    const gdip::Status s = gdip::createFromHDC(NativeHandle(lhdc), h);
    return created(h, s);
}

// The second argument is not passed on; the result is that of CreateFromHDC.
int32_t cGraphics::CreateFromHDCDevice(int32_t lhdc, int32_t) { return CreateFromHDC(lhdc); }

int32_t cGraphics::CreateFromHWnd(int32_t lhWnd)
{
    Dispose();
    NativeHandle h = 0;
    // The id goes through uint32_t first, so one with its top bit set, negative as int32_t, is not
    // sign-extended if WindowId is wider: -1 becomes 0xFFFFFFFF.
    const gdip::Status s = gdip::createFromHWND(pw::gdi::WindowId(uint32_t(lhWnd)), h);
    return created(h, s);
}

int32_t cGraphics::CreateFromImage(const pw::Ref<cImage>& Image)
{
    Dispose();
    // The old handle is already gone at this point, so a null image leaves the object empty with
    // the invalid-parameter status, just as a refused layer call would.
    if (!Image) return created(0, gdip::Status::InvalidParameter);
    NativeHandle h = 0;
    const gdip::Status s = gdip::getImageGraphicsContext(Image->handle(), h);
    return created(h, s);
}

// Takes the raw handle as it is. Even 0 goes to the layer, so the status is the layer's rather
// than one set here.
int32_t cGraphics::CreateFromImageN(int32_t Image)
{
    Dispose();
    NativeHandle h = 0;
    const gdip::Status s = gdip::getImageGraphicsContext(NativeHandle(Image), h);
    return created(h, s);
}

// Settings.

namespace {
template <class T, class Get>
T getting(cGraphics& g, Get get, T failed, int32_t& status)
{
    T value{};
    const gdip::Status s = get(g.handle(), value);
    status = int32_t(s);
    return ok(s) ? value : failed;
}
}  // namespace

// Makes one getter and one setter. Name is the method's name and call the layer's, joined to get
// and set by the preprocessor; failed is what the getter returns when the call does not succeed.
// The setter passes its number on unchecked and returns the status.
#define PAINTWELL_GRAPHICS_SETTING(Name, call, failed)           \
    int32_t cGraphics::Get##Name()                               \
    {                                                            \
        int32_t value = 0;                                       \
        const gdip::Status s = gdip::get##call(handle(), value); \
        keep(s);                                                 \
        return ok(s) ? value : failed;                           \
    }                                                            \
    int32_t cGraphics::Set##Name(int32_t v) { return keep(gdip::set##call(handle(), v)); }

// The three settings with -1 have an invalid value of -1 in GDI+, so their failure shows in the
// result itself. For the others 0 is also a real setting, and only GetLastStatus tells a failure
// from it.
PAINTWELL_GRAPHICS_SETTING(CompositingMode, CompositingMode, 0)
PAINTWELL_GRAPHICS_SETTING(CompositingQuality, CompositingQuality, 0)
PAINTWELL_GRAPHICS_SETTING(InterpolationMode, InterpolationMode, -1)
PAINTWELL_GRAPHICS_SETTING(PixelOffsetMode, PixelOffsetMode, -1)
PAINTWELL_GRAPHICS_SETTING(SmoothingMode, SmoothingMode, -1)
PAINTWELL_GRAPHICS_SETTING(TextRenderingHint, TextRenderingHint, 0)
#undef PAINTWELL_GRAPHICS_SETTING

int32_t cGraphics::GetTextContrast()
{
    // The layer counts contrast unsigned and the interface signed, hence the conversions in this
    // pair of methods.
    uint32_t value = 0;
    const gdip::Status s = gdip::getTextContrast(handle(), value);
    keep(s);
    return ok(s) ? int32_t(value) : 0;
}

int32_t cGraphics::SetTextContrast(int32_t lContrast)
{
    // A negative contrast is no contrast the layer knows: it refuses it.
    return keep(gdip::setTextContrast(handle(), lContrast < 0 ? UINT32_MAX : uint32_t(lContrast)));
}

// 0 on failure is also the number of GDI+'s world unit, so a caller who gets 0 needs GetLastStatus
// to know which it is.
int32_t cGraphics::GetPageUnit()
{
    gdip::Unit unit{};
    const gdip::Status s = gdip::getPageUnit(handle(), unit);
    keep(s);
    return ok(s) ? int32_t(unit) : 0;
}

int32_t cGraphics::SetPageUnit(int32_t uUnit) { return keep(gdip::setPageUnit(handle(), gdip::Unit(uUnit))); }

// The scale multiplies page units on their way to the device, together with the page unit above; a
// failed call gives 0.
float cGraphics::GetPageScale()
{
    float scale = 0;
    const gdip::Status s = gdip::getPageScale(handle(), scale);
    keep(s);
    return ok(s) ? scale : 0;
}

int32_t cGraphics::SetPageScale(float sScale) { return keep(gdip::setPageScale(handle(), sScale)); }

// Reads into locals first, so X and Y keep the caller's values when the call fails.
int32_t cGraphics::GetRenderingOrigin(int32_t& X, int32_t& Y)
{
    int32_t x = 0, y = 0;
    const gdip::Status s = gdip::getRenderingOrigin(handle(), x, y);
    if (ok(s)) {
        X = x;
        Y = y;
    }
    return keep(s);
}

int32_t cGraphics::SetRenderingOrigin(int32_t X, int32_t Y) { return keep(gdip::setRenderingOrigin(handle(), X, Y)); }

// The resolution belongs to the surface behind the graphics, so it can differ between a window and
// an image; 0 marks a failed call.
float cGraphics::GetDpiX()
{
    float dpi = 0;
    const gdip::Status s = gdip::getDpiX(handle(), dpi);
    keep(s);
    return ok(s) ? dpi : 0;
}

float cGraphics::GetDpiY()
{
    float dpi = 0;
    const gdip::Status s = gdip::getDpiY(handle(), dpi);
    keep(s);
    return ok(s) ? dpi : 0;
}

// GDI+ expects the DC back through ReleaseHDC before the graphics is used again, and reports the
// object as busy in between. A 0 means there is nothing to release.
int32_t cGraphics::GetHDC()
{
    NativeHandle dc = 0;
    const gdip::Status s = gdip::getDC(handle(), dc);
    keep(s);
    return ok(s) ? int32_t(dc) : 0;
}

// Returns nothing, so a DC the layer does not accept shows in GetLastStatus only.
void cGraphics::ReleaseHDC(int32_t hdc) { keep(gdip::releaseDC(handle(), NativeHandle(hdc))); }

// Does not involve this graphics' handle and keeps no status. The palette is a new GDI object, and
// GDI+ leaves deleting it to the caller.
int32_t cGraphics::GetHalftonePalette() { return int32_t(gdip::createHalftonePalette()); }

int32_t cGraphics::GetNearestColor(pw::Ref<cColor>& ColorReturn)
{
    // The variable works both ways: it carries the wanted colour in and the nearest one out.
    // Without an object the question is asked for 0.
    gdip::ARGB colour = ColorReturn ? uint32_t(ColorReturn->GetValue()) : 0;
    const gdip::Status s = gdip::getNearestColor(handle(), colour);
    if (ok(s)) {
        // A new cColor is made on success only, so after a failure a null reference stays null and
        // an existing colour keeps its value.
        if (!ColorReturn) ColorReturn = pw::makeRef<cColor>();
        ColorReturn->SetValue(int32_t(colour));
    }
    return keep(s);
}

int32_t cGraphics::GetNearestColorN(int32_t& ColorReturn)
{
    // The bits are the same in both types, only the sign differs: opaque white, 0xFFFFFFFF, is -1
    // to the caller.
    gdip::ARGB colour = uint32_t(ColorReturn);
    const gdip::Status s = gdip::getNearestColor(handle(), colour);
    if (ok(s)) ColorReturn = int32_t(colour);
    return keep(s);
}

// The status is not kept, so GetLastStatus still speaks of the call before this one. Intention 0,
// used when it is left out, asks GDI+ to flush without waiting for the drawing to finish.
void cGraphics::Flush(const pw::Variant& intention) { gdip::flush(handle(), optionalArg<int32_t>(intention, 0)); }

// Setting the clip.

int32_t cGraphics::SetClipGraphics(const pw::Ref<cGraphics>& g, const pw::Variant& uMode)
{
    // Tested here because g is dereferenced for its handle in the next step. The refusal is kept,
    // so it reads like a failed layer call.
    if (!g) return keep(qoInvalidParameter);
    return keep(gdip::setClipGraphics(handle(), g->handle(), modeOf(uMode)));
}

int32_t cGraphics::SetClipGraphicsPath(const pw::Ref<cGraphicsPath>& path, const pw::Variant& uMode)
{
    if (!path) return keep(qoInvalidParameter);
    return SetClipGraphicsPathN(path->Native(), uMode);
}

// The path is only read to set the clip and stays with its owner; SetClipGraphicsPath ends here
// once it has unwrapped its object.
int32_t cGraphics::SetClipGraphicsPathN(int32_t lGraphicsPath, const pw::Variant& uMode)
{
    return keep(gdip::setClipPath(handle(), NativeHandle(lGraphicsPath), modeOf(uMode)));
}

int32_t cGraphics::SetClipRect(const pw::Ref<cRect>& RECT, const pw::Variant& uMode)
{
    if (!RECT) return keep(qoInvalidParameter);
    // The rectangle object hands out width and height itself, so nothing is subtracted, unlike in
    // the record form below.
    return keep(gdip::setClipRectI(handle(), RECT->Left(), RECT->Top(), RECT->Width(), RECT->Height(), modeOf(uMode)));
}

int32_t cGraphics::SetClipRectN(const paintwell::RECT& RECT, const pw::Variant& uMode)
{
    // The record holds edges while the layer wants a size: Left 10 and Right 110 make a width of
    // 100. wrapSub is used because a plain int32_t subtraction of edges far apart could overflow,
    // which C++ leaves undefined.
    return keep(gdip::setClipRectI(handle(), RECT.Left, RECT.Top, wrapSub(RECT.Right, RECT.Left),
                                   wrapSub(RECT.Bottom, RECT.Top), modeOf(uMode)));
}

int32_t cGraphics::SetClipRectF(const pw::Ref<cRectF>& RECT, const pw::Variant& uMode)
{
    if (!RECT) return keep(qoInvalidParameter);
    return keep(gdip::setClipRect(handle(), RECT->Left(), RECT->Top(), RECT->Width(), RECT->Height(), modeOf(uMode)));
}

int32_t cGraphics::SetClipRectFN(const RECTF& RECT, const pw::Variant& uMode)
{
    // Edges become sizes here too. Floats have no undefined overflow, so a plain subtraction is
    // enough.
    return keep(gdip::setClipRect(handle(), RECT.Left, RECT.Top, RECT.Right - RECT.Left, RECT.Bottom - RECT.Top,
                                  modeOf(uMode)));
}

// GDI+ copies the region into the clip, so hRgn stays the caller's to delete.
int32_t cGraphics::SetClipHRGN(int32_t hRgn, const pw::Variant& uMode)
{
    return keep(gdip::setClipHrgn(handle(), NativeHandle(hRgn), modeOf(uMode)));
}

// Takes the rectangle out of the current clip. The rectangle object and record forms in floats
// reduce to this one, the integer ones to ExcludeClipSize, so the mode is written in just these
// two places.
int32_t cGraphics::ExcludeClipSizeF(float X, float Y, float Width, float Height)
{
    return keep(gdip::setClipRect(handle(), X, Y, Width, Height, CombineMode::Exclude));
}

int32_t cGraphics::ExcludeClipSize(int32_t X, int32_t Y, int32_t Width, int32_t Height)
{
    return keep(gdip::setClipRectI(handle(), X, Y, Width, Height, CombineMode::Exclude));
}

// The null test has to stand before the members are read; the layer is not called.
int32_t cGraphics::ExcludeClipRectF(const pw::Ref<cRectF>& RECT)
{
    if (!RECT) return keep(qoInvalidParameter);
    return ExcludeClipSizeF(RECT->Left(), RECT->Top(), RECT->Width(), RECT->Height());
}

int32_t cGraphics::ExcludeClipRectFN(const RECTF& RECT)
{
    return ExcludeClipSizeF(RECT.Left, RECT.Top, RECT.Right - RECT.Left, RECT.Bottom - RECT.Top);
}

int32_t cGraphics::ExcludeClipRect(const pw::Ref<cRect>& RECT)
{
    if (!RECT) return keep(qoInvalidParameter);
    return ExcludeClipSize(RECT->Left(), RECT->Top(), RECT->Width(), RECT->Height());
}

int32_t cGraphics::ExcludeClipRectN(const paintwell::RECT& RECT)
{
    // Edges to sizes: Left 5 and Right 25 exclude a strip 20 wide, in which 25 itself is the first
    // column left alone.
    return ExcludeClipSize(RECT.Left, RECT.Top, wrapSub(RECT.Right, RECT.Left), wrapSub(RECT.Bottom, RECT.Top));
}

// Keeps what lies both in the current clip and in the rectangle, so repeated calls can only narrow
// the clip. The other intersecting forms end here or in IntersectClipSize.
int32_t cGraphics::IntersectClipSizeF(float X, float Y, float Width, float Height)
{
    return keep(gdip::setClipRect(handle(), X, Y, Width, Height, CombineMode::Intersect));
}

int32_t cGraphics::IntersectClipSize(int32_t X, int32_t Y, int32_t Width, int32_t Height)
{
    return keep(gdip::setClipRectI(handle(), X, Y, Width, Height, CombineMode::Intersect));
}

int32_t cGraphics::IntersectClipRectF(const pw::Ref<cRectF>& RECT)
{
    if (!RECT) return keep(qoInvalidParameter);
    return IntersectClipSizeF(RECT->Left(), RECT->Top(), RECT->Width(), RECT->Height());
}

int32_t cGraphics::IntersectClipRectFN(const RECTF& RECT)
{
    return IntersectClipSizeF(RECT.Left, RECT.Top, RECT.Right - RECT.Left, RECT.Bottom - RECT.Top);
}

int32_t cGraphics::IntersectClipRect(const pw::Ref<cRect>& RECT)
{
    if (!RECT) return keep(qoInvalidParameter);
    return IntersectClipSize(RECT->Left(), RECT->Top(), RECT->Width(), RECT->Height());
}

int32_t cGraphics::IntersectClipRectN(const paintwell::RECT& RECT)
{
    // Turned into sizes in the same way as for excluding, so that the same record names the same
    // area in both operations.
    return IntersectClipSize(RECT.Left, RECT.Top, wrapSub(RECT.Right, RECT.Left), wrapSub(RECT.Bottom, RECT.Top));
}

// GDI+ goes back to an unbounded clip, not to the one set before the last change; Save and Restore
// serve for that.
int32_t cGraphics::ResetClip() { return keep(gdip::resetClip(handle())); }

int32_t cGraphics::TranslateClipF(float dx, float dy) { return keep(gdip::translateClip(handle(), dx, dy)); }

int32_t cGraphics::TranslateClip(int32_t dx, int32_t dy)
{
    // The layer call takes floats. Whole numbers up to 16777216 are exact there; beyond that the
    // lowest bits are lost, so 16777217 moves the clip by 16777216.
    return keep(gdip::translateClip(handle(), float(dx), float(dy)));
}

// Clip queries.

int32_t cGraphics::clipBounds(RECTF& r, bool visibleOnly)
{
    // Every record filled here has the form X, Y, width, height, so its Right and Bottom are
    // sizes, not edges. integerBounds counts on that.
    gdip::RectF b;
    const gdip::Status s = visibleOnly ? gdip::getVisibleClipBounds(handle(), b) : gdip::getClipBounds(handle(), b);
    // r is written on success only. The record forms pass the caller's own record in, which
    // therefore survives a failure.
    if (ok(s)) r = {b.X, b.Y, b.Width, b.Height};
    return keep(s);
}

namespace {
// The object forms: on success into the caller's object, or a new one.
template <class Obj, class Rec, class Convert>
int32_t boundsInto(pw::Ref<Obj>& target, int32_t status, const RECTF& bounds, Convert convert)
{
    // bounds refers to the same variable the caller's clipBounds call fills. That call is finished
    // before this body runs, whatever order the arguments are evaluated in, so the reference sees
    // the result.
    if (status != qoOk) return status;
    if (!target) target = pw::makeRef<Obj>();
    // convert is either same, for the float object, or integerBounds, which widens the area to
    // whole numbers for the integer one.
    target->CreateFromType(convert(bounds));
    return status;
}
// Stands in as the conversion where none is needed, so the float and integer objects can share
// boundsInto.
RECTF same(const RECTF& r) { return r; }
}  // namespace

int32_t cGraphics::GetClipBoundsRectF(pw::Ref<cRectF>& rectReturn)
{
    RECTF b;
    // b is passed to clipBounds for writing and to boundsInto for reading in one expression; this
    // works because both take it by reference.
    return boundsInto<cRectF, RECTF>(rectReturn, clipBounds(b, false), b, same);
}

int32_t cGraphics::GetClipBoundsRectFN(RECTF& rectReturn) { return clipBounds(rectReturn, false); }

int32_t cGraphics::GetClipBoundsRect(pw::Ref<cRect>& rectReturn)
{
    RECTF b;
    return boundsInto<cRect, paintwell::RECT>(rectReturn, clipBounds(b, false), b, integerBounds);
}

int32_t cGraphics::GetClipBoundsRectN(paintwell::RECT& rectReturn)
{
    RECTF b;
    const int32_t s = clipBounds(b, false);
    // clipBounds leaves b unfilled on failure, so it must not be converted then.
    if (s == qoOk) rectReturn = integerBounds(b);
    return s;
}

// The visible forms follow the same paths as the clip bounds above with the flag set to true,
// which asks for the clip as cut by the surface's visible area.
int32_t cGraphics::GetVisibleClipBoundsRectF(pw::Ref<cRectF>& rectReturn)
{
    RECTF b;
    return boundsInto<cRectF, RECTF>(rectReturn, clipBounds(b, true), b, same);
}

int32_t cGraphics::GetVisibleClipBoundsRectFN(RECTF& rectReturn) { return clipBounds(rectReturn, true); }

int32_t cGraphics::GetVisibleClipBoundsRect(pw::Ref<cRect>& rectReturn)
{
    RECTF b;
    return boundsInto<cRect, paintwell::RECT>(rectReturn, clipBounds(b, true), b, integerBounds);
}

int32_t cGraphics::GetVisibleClipBoundsRectN(paintwell::RECT& rectReturn)
{
    RECTF b;
    const int32_t s = clipBounds(b, true);
    if (s == qoOk) rectReturn = integerBounds(b);
    return s;
}

// A failed query answers false, the same as a clip with something in it. Code that draws on the
// strength of a false may want GetLastStatus as well.
bool cGraphics::IsClipEmpty()
{
    bool empty = false;
    return keep(gdip::isClipEmpty(handle(), empty)) == qoOk && empty;
}

// Can be true while IsClipEmpty is false, when a clip lies wholly outside the visible area.
bool cGraphics::IsVisibleClipEmpty()
{
    bool empty = false;
    return keep(gdip::isVisibleClipEmpty(handle(), empty)) == qoOk && empty;
}

// The point tests all come down to this call. A failure reads as not visible.
bool cGraphics::IsVisibleF(float X, float Y)
{
    bool visible = false;
    return keep(gdip::isVisiblePoint(handle(), X, Y, visible)) == qoOk && visible;
}

// Shares the float test, so very large integers are rounded before they are compared.
bool cGraphics::IsVisible(int32_t X, int32_t Y) { return IsVisibleF(float(X), float(Y)); }

// A null point gives false without a call, and the kept status remains that of the call before.
bool cGraphics::IsVisiblePointF(const pw::Ref<cPointF>& Pt) { return Pt && IsVisibleF(Pt->X(), Pt->Y()); }

bool cGraphics::IsVisiblePointFN(const PointF& Pt) { return IsVisibleF(Pt.X, Pt.Y); }

bool cGraphics::IsVisiblePoint(const pw::Ref<cPoint>& Pt) { return Pt && IsVisible(Pt->X(), Pt->Y()); }

bool cGraphics::IsVisiblePointN(const POINT& Pt) { return IsVisible(Pt.X, Pt.Y); }

// Common end of the rectangle tests. GDI+ answers true as soon as some part of the rectangle lies
// in the visible clip; it need not fit in whole.
bool cGraphics::visibleRect(float x, float y, float w, float h)
{
    bool visible = false;
    return keep(gdip::isVisibleRect(handle(), x, y, w, h, visible)) == qoOk && visible;
}

bool cGraphics::IsVisibleSizeF(float X, float Y, float Width, float Height) { return visibleRect(X, Y, Width, Height); }

bool cGraphics::IsVisibleSize(int32_t X, int32_t Y, int32_t Width, int32_t Height)
{
    return visibleRect(float(X), float(Y), float(Width), float(Height));
}

bool cGraphics::IsVisibleRectF(const pw::Ref<cRectF>& RECT)
{
    // The short circuit keeps a null rectangle from being read; as with points, no status is set
    // for it.
    return RECT && IsVisibleSizeF(RECT->Left(), RECT->Top(), RECT->Width(), RECT->Height());
}

bool cGraphics::IsVisibleRectFN(const RECTF& RECT)
{
    return IsVisibleSizeF(RECT.Left, RECT.Top, RECT.Right - RECT.Left, RECT.Bottom - RECT.Top);
}

bool cGraphics::IsVisibleRect(const pw::Ref<cRect>& RECT)
{
    return RECT && IsVisibleSize(RECT->Left(), RECT->Top(), RECT->Width(), RECT->Height());
}

bool cGraphics::IsVisibleRectN(const paintwell::RECT& RECT)
{
    // The sizes are worked out while the edges are still integers and become floats only in
    // IsVisibleSize.
    return IsVisibleSize(RECT.Left, RECT.Top, wrapSub(RECT.Right, RECT.Left), wrapSub(RECT.Bottom, RECT.Top));
}

// Drawing.

int32_t cGraphics::Clear(const pw::Variant& Color)
{
    // A left-out colour and an object that is no cColor both end as a null reference. isMissing is
    // tested first, so that a missing argument is not asked for its object.
    const auto colour = Color.isMissing() ? pw::Ref<cColor>() : pw::refCast<cColor>(Color.toObject());
    // Without a colour the surface is cleared to 0, which in ARGB is fully transparent black.
    return ClearN(colour ? colour->GetValue() : 0);
}

int32_t cGraphics::ClearN(int32_t Color) { return keep(gdip::graphicsClear(handle(), uint32_t(Color))); }

// Shapes. Every form ends in its family's F or FN form; the tool handle
// travels as the N forms take it.

#define PAINTWELL_UNPACK(...) __VA_ARGS__
// Makes the eight forms of one box shape. Integer forms turn into float ones, rectangles are taken
// apart, and object forms pass through F to FN, the only one that calls the layer. PARAMS and ARGS
// are extra parameters in brackets with their leading comma inside; PAINTWELL_UNPACK strips the
// brackets, so () adds nothing and (, float startAngle) continues the list.
#define PAINTWELL_BOX_FORMS(Name, Tool, call, PARAMS, ARGS)                                                        \
    int32_t cGraphics::Name##FN(int32_t tool, float X, float Y, float Width, float Height PAINTWELL_UNPACK PARAMS) \
    {                                                                                                              \
        return keep(call(handle(), NativeHandle(tool), X, Y, Width, Height PAINTWELL_UNPACK ARGS));                \
    }                                                                                                              \
    int32_t cGraphics::Name##F(const pw::Ref<Tool>& tool, float X, float Y, float Width,                           \
                               float Height PAINTWELL_UNPACK PARAMS)                                               \
    {                                                                                                              \
        if (!tool) return keep(qoInvalidParameter);                                                                \
        return Name##FN(int32_t(tool->handle()), X, Y, Width, Height PAINTWELL_UNPACK ARGS);                       \
    }                                                                                                              \
    int32_t cGraphics::Name(const pw::Ref<Tool>& tool, int32_t X, int32_t Y, int32_t Width,                        \
                            int32_t Height PAINTWELL_UNPACK PARAMS)                                                \
    {                                                                                                              \
        return Name##F(tool, float(X), float(Y), float(Width), float(Height) PAINTWELL_UNPACK ARGS);               \
    }                                                                                                              \
    int32_t cGraphics::Name##N(int32_t tool, int32_t X, int32_t Y, int32_t Width,                                  \
                               int32_t Height PAINTWELL_UNPACK PARAMS)                                             \
    {                                                                                                              \
        return Name##FN(tool, float(X), float(Y), float(Width), float(Height) PAINTWELL_UNPACK ARGS);              \
    }                                                                                                              \
    int32_t cGraphics::Name##RectF(const pw::Ref<Tool>& tool, const pw::Ref<cRectF>& RECT PAINTWELL_UNPACK PARAMS) \
    {                                                                                                              \
        if (!RECT) return keep(qoInvalidParameter);                                                                \
        return Name##F(tool, RECT->Left(), RECT->Top(), RECT->Width(), RECT->Height() PAINTWELL_UNPACK ARGS);      \
    }                                                                                                              \
    int32_t cGraphics::Name##RectFN(int32_t tool, const RECTF& RECT PAINTWELL_UNPACK PARAMS)                       \
    {                                                                                                              \
        return Name##FN(tool, RECT.Left, RECT.Top, RECT.Right - RECT.Left,                                         \
                        RECT.Bottom - RECT.Top PAINTWELL_UNPACK ARGS);                                             \
    }                                                                                                              \
    int32_t cGraphics::Name##Rect(const pw::Ref<Tool>& tool, const pw::Ref<cRect>& RECT PAINTWELL_UNPACK PARAMS)   \
    {                                                                                                              \
        if (!RECT) return keep(qoInvalidParameter);                                                                \
        return Name(tool, RECT->Left(), RECT->Top(), RECT->Width(), RECT->Height() PAINTWELL_UNPACK ARGS);         \
    }                                                                                                              \
    int32_t cGraphics::Name##RectN(int32_t tool, const paintwell::RECT& RECT PAINTWELL_UNPACK PARAMS)              \
    {                                                                                                              \
        return Name##N(tool, RECT.Left, RECT.Top, wrapSub(RECT.Right, RECT.Left),                                  \
                       wrapSub(RECT.Bottom, RECT.Top) PAINTWELL_UNPACK ARGS);                                      \
    }
// For DrawArcRect the path is DrawArc, DrawArcF, DrawArcFN. A missing rectangle is caught in the
// first step and a missing pen in DrawArcF, both with the same status. GDI+ takes the angles in
// degrees, clockwise from the x axis. DrawArcRectN turns edges 10 and 60 into a width of 50 on its
// way.
PAINTWELL_BOX_FORMS(DrawArc, cPen, gdip::drawArc, (, float startAngle, float sweepAngle), (, startAngle, sweepAngle))
PAINTWELL_BOX_FORMS(DrawEllipse, cPen, gdip::drawEllipse, (), ())
PAINTWELL_BOX_FORMS(DrawPie, cPen, gdip::drawPie, (, float startAngle, float sweepAngle), (, startAngle, sweepAngle))
PAINTWELL_BOX_FORMS(DrawRectangle, cPen, gdip::drawRectangle, (), ())
PAINTWELL_BOX_FORMS(FillEllipse, cBrush, gdip::fillEllipse, (), ())
PAINTWELL_BOX_FORMS(FillPie, cBrush, gdip::fillPie, (, float startAngle, float sweepAngle), (, startAngle, sweepAngle))
PAINTWELL_BOX_FORMS(FillRectangle, cBrush, gdip::fillRectangle, (), ())
#undef PAINTWELL_BOX_FORMS

int32_t cGraphics::DrawBezierFN(int32_t pen, float X1, float Y1, float X2, float Y2, float x3, float y3, float x4,
                                float y4)
{
    // Start, two control points and end: four points are exactly one curve for the call that draws
    // connected ones, so it serves here too.
    const gdip::PointF points[] = {{X1, Y1}, {X2, Y2}, {x3, y3}, {x4, y4}};
    return keep(gdip::drawBeziers(handle(), NativeHandle(pen), points));
}

int32_t cGraphics::DrawBezierF(const pw::Ref<cPen>& pen, float X1, float Y1, float X2, float Y2, float x3, float y3,
                               float x4, float y4)
{
    // The one pen check for the object forms, which all pass through here. The forms taking a raw
    // handle go straight to DrawBezierFN and leave a handle of 0 to the layer.
    if (!pen) return keep(qoInvalidParameter);
    return DrawBezierFN(int32_t(pen->handle()), X1, Y1, X2, Y2, x3, y3, x4, y4);
}

int32_t cGraphics::DrawBezier(const pw::Ref<cPen>& pen, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t x3,
                              int32_t y3, int32_t x4, int32_t y4)
{
    // The coordinates become floats before the pen is looked at; the check happens one step
    // further on.
    return DrawBezierF(pen, float(X1), float(Y1), float(X2), float(Y2), float(x3), float(y3), float(x4), float(y4));
}

int32_t cGraphics::DrawBezierN(int32_t pen, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t x3, int32_t y3,
                               int32_t x4, int32_t y4)
{
    return DrawBezierFN(pen, float(X1), float(Y1), float(X2), float(Y2), float(x3), float(y3), float(x4), float(y4));
}

int32_t cGraphics::DrawBezierPointF(const pw::Ref<cPen>& pen, const pw::Ref<cPointF>& pt1, const pw::Ref<cPointF>& pt2,
                                    const pw::Ref<cPointF>& pt3, const pw::Ref<cPointF>& pt4)
{
    // All four points are needed, as each is dereferenced in the next line. A missing pen is found
    // later in DrawBezierF and gives the same status.
    if (!pt1 || !pt2 || !pt3 || !pt4) return keep(qoInvalidParameter);
    return DrawBezierF(pen, pt1->X(), pt1->Y(), pt2->X(), pt2->Y(), pt3->X(), pt3->Y(), pt4->X(), pt4->Y());
}

int32_t cGraphics::DrawBezierPointFN(int32_t pen, const PointF& pt1, const PointF& pt2, const PointF& pt3,
                                     const PointF& pt4)
{
    // The records are passed by reference and cannot be null, so there is nothing to check before
    // taking them apart.
    return DrawBezierFN(pen, pt1.X, pt1.Y, pt2.X, pt2.Y, pt3.X, pt3.Y, pt4.X, pt4.Y);
}

int32_t cGraphics::DrawBezierPoint(const pw::Ref<cPen>& pen, const pw::Ref<cPoint>& pt1, const pw::Ref<cPoint>& pt2,
                                   const pw::Ref<cPoint>& pt3, const pw::Ref<cPoint>& pt4)
{
    if (!pt1 || !pt2 || !pt3 || !pt4) return keep(qoInvalidParameter);
    // Integer points take the integer route, DrawBezier and then DrawBezierF, so the conversion to
    // float stays in one place.
    return DrawBezier(pen, pt1->X(), pt1->Y(), pt2->X(), pt2->Y(), pt3->X(), pt3->Y(), pt4->X(), pt4->Y());
}

int32_t cGraphics::DrawBezierPointN(int32_t pen, const POINT& pt1, const POINT& pt2, const POINT& pt3, const POINT& pt4)
{
    return DrawBezierN(pen, pt1.X, pt1.Y, pt2.X, pt2.Y, pt3.X, pt3.Y, pt4.X, pt4.Y);
}

// The line forms all end in this call. The pen is only read and may be used again afterwards.
int32_t cGraphics::DrawLineFN(int32_t pen, float X1, float Y1, float X2, float Y2)
{
    return keep(gdip::drawLine(handle(), NativeHandle(pen), X1, Y1, X2, Y2));
}

int32_t cGraphics::DrawLineF(const pw::Ref<cPen>& pen, float X1, float Y1, float X2, float Y2)
{
    // Checks the pen for DrawLine and the two point forms that take objects, which come through
    // here.
    if (!pen) return keep(qoInvalidParameter);
    return DrawLineFN(int32_t(pen->handle()), X1, Y1, X2, Y2);
}

int32_t cGraphics::DrawLine(const pw::Ref<cPen>& pen, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    return DrawLineF(pen, float(X1), float(Y1), float(X2), float(Y2));
}

int32_t cGraphics::DrawLineN(int32_t pen, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    // The raw-handle forms skip the pen check: int32_t coordinates are widened and go directly to
    // DrawLineFN.
    return DrawLineFN(pen, float(X1), float(Y1), float(X2), float(Y2));
}

int32_t cGraphics::DrawLinePointF(const pw::Ref<cPen>& pen, const pw::Ref<cPointF>& pt1, const pw::Ref<cPointF>& pt2)
{
    // Either point missing refuses the whole line; there is no default of 0, 0 as there is for an
    // image position.
    if (!pt1 || !pt2) return keep(qoInvalidParameter);
    return DrawLineF(pen, pt1->X(), pt1->Y(), pt2->X(), pt2->Y());
}

int32_t cGraphics::DrawLinePointFN(int32_t pen, const PointF& pt1, const PointF& pt2)
{
    return DrawLineFN(pen, pt1.X, pt1.Y, pt2.X, pt2.Y);
}

int32_t cGraphics::DrawLinePoint(const pw::Ref<cPen>& pen, const pw::Ref<cPoint>& pt1, const pw::Ref<cPoint>& pt2)
{
    if (!pt1 || !pt2) return keep(qoInvalidParameter);
    return DrawLine(pen, pt1->X(), pt1->Y(), pt2->X(), pt2->Y());
}

int32_t cGraphics::DrawLinePointN(int32_t pen, const POINT& pt1, const POINT& pt2)
{
    // Follows the integer record to DrawLineN, the counterpart of the object route through
    // DrawLine.
    return DrawLineN(pen, pt1.X, pt1.Y, pt2.X, pt2.Y);
}

namespace {
// Runs call on the first lCount elements of the array in the layer's
// form; 2 without a call when they cannot be read.
template <class Rec, bool IsRecordArray, class Call>
gdip::Status withArray(const pw::Variant& array, int32_t lCount, Call&& call)
{
    // IsRecordArray says whether the elements are records or wrapper objects, and Rec gives their
    // type; both are fixed at compile time by the form being called.
    const auto items = pointarrays::layerItemsOf<Rec, IsRecordArray>(array, lCount);
    if (!items) return gdip::Status::InvalidParameter;
    // The span looks into items, which dies with this function, so call must finish with the list
    // before it returns.
    return call(std::span(*items));
}

// A left-out fill mode is 0, GDI+'s alternate mode, in which areas enclosed an even number of
// times stay empty.
gdip::FillMode fillModeOf(const pw::Variant& uFillMode) { return gdip::FillMode(optionalArg<int32_t>(uFillMode, 0)); }
}  // namespace

// Makes four forms of one array shape. FN and N take a tool handle and an array of records; F and
// the plain name take a tool object and an array of objects. Each one calls the layer itself,
// because the element type has to be known where the array is read. Digit goes after the suffix,
// so DrawCurve with 2 gives DrawCurveFN2. PARAMS and ARGS work as in the box forms.
#define PAINTWELL_ARRAY_FORMS(Name, Digit, Tool, Rec, RecF, call, PARAMS, ARGS)                                        \
    int32_t cGraphics::Name##FN##Digit(int32_t tool, const pw::Variant& items, int32_t lCount PAINTWELL_UNPACK PARAMS) \
    {                                                                                                                  \
        return keep(withArray<RecF, true>(items, lCount, [&](auto list) {                                              \
            return call(handle(), NativeHandle(tool), list PAINTWELL_UNPACK ARGS);                                     \
        }));                                                                                                           \
    }                                                                                                                  \
    int32_t cGraphics::Name##N##Digit(int32_t tool, const pw::Variant& items, int32_t lCount PAINTWELL_UNPACK PARAMS)  \
    {                                                                                                                  \
        return keep(withArray<Rec, true>(items, lCount, [&](auto list) {                                               \
            return call(handle(), NativeHandle(tool), list PAINTWELL_UNPACK ARGS);                                     \
        }));                                                                                                           \
    }                                                                                                                  \
    int32_t cGraphics::Name##F##Digit(const pw::Ref<Tool>& tool, const pw::Variant& items,                             \
                                      int32_t lCount PAINTWELL_UNPACK PARAMS)                                          \
    {                                                                                                                  \
        if (!tool) return keep(qoInvalidParameter);                                                                    \
        return keep(withArray<RecF, false>(                                                                            \
            items, lCount, [&](auto list) { return call(handle(), tool->handle(), list PAINTWELL_UNPACK ARGS); }));    \
    }                                                                                                                  \
    int32_t cGraphics::Name##Digit(const pw::Ref<Tool>& tool, const pw::Variant& items,                                \
                                   int32_t lCount PAINTWELL_UNPACK PARAMS)                                             \
    {                                                                                                                  \
        if (!tool) return keep(qoInvalidParameter);                                                                    \
        return keep(withArray<Rec, false>(                                                                             \
            items, lCount, [&](auto list) { return call(handle(), tool->handle(), list PAINTWELL_UNPACK ARGS); }));    \
    }
// Forms without a digit use kDefaultTension where the call wants a tension; those with 2 take it
// from the caller, and FillClosedCurve2 allows it to be left out. DrawCurve3 also picks a part of
// the curve by offset and number of segments. Connected Bézier curves share their end points, so
// GDI+ wants 4, 7, 10 and so on points for them; the count is judged by the layer.
PAINTWELL_ARRAY_FORMS(DrawBeziersPoint, , cPen, POINT, PointF, gdip::drawBeziers, (), ())
PAINTWELL_ARRAY_FORMS(DrawClosedCurve, , cPen, POINT, PointF, gdip::drawClosedCurve, (), (, gdip::kDefaultTension))
PAINTWELL_ARRAY_FORMS(DrawClosedCurve, 2, cPen, POINT, PointF, gdip::drawClosedCurve, (, float tension), (, tension))
PAINTWELL_ARRAY_FORMS(DrawCurve, , cPen, POINT, PointF, gdip::drawCurve, (), (, gdip::kDefaultTension))
PAINTWELL_ARRAY_FORMS(DrawCurve, 2, cPen, POINT, PointF, gdip::drawCurve, (, float tension), (, tension))
PAINTWELL_ARRAY_FORMS(DrawCurve, 3, cPen, POINT, PointF, gdip::drawCurve3,
                      (, int32_t Offset, int32_t numberOfSegments, float tension),
                      (, Offset, numberOfSegments, tension))
PAINTWELL_ARRAY_FORMS(DrawLinesPoint, , cPen, POINT, PointF, gdip::drawLines, (), ())
PAINTWELL_ARRAY_FORMS(DrawPolygon, , cPen, POINT, PointF, gdip::drawPolygon, (), ())
PAINTWELL_ARRAY_FORMS(DrawRectanglesRect, , cPen, RECT, RECTF, gdip::drawRectangles, (), ())
PAINTWELL_ARRAY_FORMS(FillClosedCurve, , cBrush, POINT, PointF, gdip::fillClosedCurve, (),
                      (, gdip::FillMode::Alternate, gdip::kDefaultTension))
PAINTWELL_ARRAY_FORMS(FillClosedCurve, 2, cBrush, POINT, PointF, gdip::fillClosedCurve,
                      (, int32_t uFillMode, const pw::Variant& tension),
                      (, gdip::FillMode(uFillMode), optionalArg<float>(tension, gdip::kDefaultTension)))
PAINTWELL_ARRAY_FORMS(FillPolygon, , cBrush, POINT, PointF, gdip::fillPolygon, (, const pw::Variant& uFillMode),
                      (, fillModeOf(uFillMode)))
PAINTWELL_ARRAY_FORMS(FillRectanglesRect, , cBrush, RECT, RECTF, gdip::fillRectangles, (), ())
#undef PAINTWELL_ARRAY_FORMS
#undef PAINTWELL_UNPACK

// Paths.

int32_t cGraphics::DrawPath(const pw::Ref<cPen>& pen, const pw::Ref<cGraphicsPath>& path)
{
    // A missing pen or path goes on as handle 0 and the layer gives the status, whereas fillPath
    // below refuses null itself.
    return DrawPathN(int32_t(handleOf(pen)), int32_t(handleOf(path)));
}

int32_t cGraphics::DrawPathN(int32_t pen, int32_t lGraphicsPath)
{
    return keep(gdip::drawPath(handle(), NativeHandle(pen), NativeHandle(lGraphicsPath)));
}

// Registered in the member table under this same lower-case name, while its raw-handle partner is
// FillPathN.
int32_t cGraphics::fillPath(const pw::Ref<cBrush>& Brush, const pw::Ref<cGraphicsPath>& path)
{
    if (!Brush || !path) return keep(qoInvalidParameter);
    return FillPathN(Brush->Native(), path->Native());
}

// The fill mode is a property of the path, so none is passed here, unlike for FillPolygon.
int32_t cGraphics::FillPathN(int32_t Brush, int32_t lGraphicsPath)
{
    return keep(gdip::fillPath(handle(), NativeHandle(Brush), NativeHandle(lGraphicsPath)));
}

// Images.

cGraphics::ImageArg cGraphics::imageArg(const pw::Ref<cImage>& image)
{
    // The last field tells a null image object, which the drawing helpers refuse, from a raw
    // handle. The object is kept beside its handle so that ownSize can ask it for its size.
    return {image, image ? image->handle() : 0, bool(image)};
}

// A raw handle counts as present even when it is 0, so the layer decides about it and supplies the
// status.
cGraphics::ImageArg cGraphics::imageArg(int32_t image) { return {{}, NativeHandle(image), true}; }

// Replaces each size of -1 by the image's own, one side independently of the other: width -1 and
// height 50 on an image of 200 by 100 give 200 by 50, so proportions are not kept. It returns
// false when the size cannot be read, with both values unchanged.
bool cGraphics::ownSize(const ImageArg& image, float& width, float& height)
{
    // With both sizes given, the image is not asked at all, so a bad handle is first noticed by
    // the drawing call.
    if (width != -1 && height != -1) return true;
    uint32_t w = 0, h = 0;
    if (image.object) {
        w = uint32_t(image.object->GetWidth());
        h = uint32_t(image.object->GetHeight());
    } else if (!ok(gdip::getImageWidth(image.handle, w)) || !ok(gdip::getImageHeight(image.handle, h))) {
        return false;
    }
    if (width == -1) width = float(w);
    if (height == -1) height = float(h);
    return true;
}

namespace {
// The handle of an image-attributes argument: none when left out or
// nothing, a cImageAttributes' own or a raw handle; nullopt for an object
// of another class.
std::optional<NativeHandle> attributesOf(const pw::Variant& v)
{
    // Handle 0 is a valid answer meaning no attributes, so a refusal needs a value of its own;
    // callers must test the optional before they read it.
    if (v.isMissing() || v.isEmpty() || v.isNothing()) return NativeHandle(0);
    if (v.isObject()) {
        const auto attributes = pw::refCast<cImageAttributes>(v.toObject());
        if (!attributes) return std::nullopt;
        return attributes->handle();
    }
    // Whatever is neither left out nor an object is read as a number and taken for a raw handle.
    return NativeHandle(v.toLong());
}

// A left-out source unit is 2, pixels in GDI+, and not 3 as for fonts.
gdip::Unit unitOf(const pw::Variant& v) { return gdip::Unit(optionalArg<int32_t>(v, 2)); }

// A source rectangle of values: position 0 and sizes −1 (or unsized) when
// left out.
gdip::RectF sourceOf(const pw::Variant& x, const pw::Variant& y, const pw::Variant& w, const pw::Variant& h,
                     float unsized = -1)
{
    // The float forms of DrawImagePointsRect pass 0 as unsized. ownSize replaces -1 only, so a
    // size left out there stays 0, while in the integer forms it becomes the image's.
    return {optionalArg<float>(x, 0), optionalArg<float>(y, 0), optionalArg<float>(w, unsized),
            optionalArg<float>(h, unsized)};
}

// The first lCount points of an array of objects or records: 3 or 4 of
// them, the parallelogram of the first three.
template <class Rec>
std::optional<std::vector<gdip::PointF>> parallelogramOf(const pw::Variant& points, int32_t lCount, bool records)
{
    // Three corners fix a parallelogram: in GDI+ upper left, upper right and lower left, from
    // which the fourth follows. Any count other than 3 or 4 is refused before the array is read.
    if (lCount != 3 && lCount != 4) return std::nullopt;
    // layerItemsOf takes the record flag as a template argument but records is known only at run
    // time, hence the two calls.
    auto p = records ? pointarrays::layerItemsOf<Rec, true>(points, lCount)
                     : pointarrays::layerItemsOf<Rec, false>(points, lCount);
    // Cut after reading: with a count of 4 the fourth element must still be readable although it
    // is then dropped.
    if (p) p->resize(3);
    return p;
}
}  // namespace

// width and height are copies, which lets ownSize fill them in without touching the caller's
// values.
int32_t cGraphics::imageRect(const ImageArg& image, float x, float y, float width, float height)
{
    if (!image.present) return keep(qoInvalidParameter);
    // Comes after the test for a missing image, because ownSize would otherwise take a null object
    // for a raw handle of 0 and ask the layer for its size.
    if (!ownSize(image, width, height)) return keep(qoInvalidParameter);
    return keep(gdip::drawImageRect(handle(), image.handle, x, y, width, height));
}

// Passes the source sizes on as they are, -1 included. The forms in which -1 stands for the
// image's own size call ownSize before they come here.
int32_t cGraphics::imageRectRect(const ImageArg& image, const gdip::RectF& dst, const gdip::RectF& src,
                                 const pw::Variant& srcUnit, const pw::Variant& imageAttributes)
{
    if (!image.present) return keep(qoInvalidParameter);
    const auto attributes = attributesOf(imageAttributes);
    // An object of another class given as attributes stops the drawing; it is not treated as if
    // the argument were left out.
    if (!attributes) return keep(qoInvalidParameter);
    return keep(gdip::drawImageRectRect(handle(), image.handle, dst.X, dst.Y, dst.Width, dst.Height, src.X, src.Y,
                                        src.Width, src.Height, unitOf(srcUnit), *attributes));
}

int32_t cGraphics::imagePoints(const ImageArg& image, std::optional<std::vector<gdip::PointF>> points,
                               const gdip::RectF* src, const pw::Variant& srcUnit, const pw::Variant& imageAttributes)
{
    // An empty points covers both a wrong count and an array that could not be read.
    if (!image.present || !points) return keep(qoInvalidParameter);
    // Without a source rectangle the whole image is fitted into the parallelogram, and srcUnit and
    // imageAttributes are not looked at.
    if (!src) return keep(gdip::drawImagePoints(handle(), image.handle, *points));
    // src is const, and ownSize needs something it can write the image's sizes into.
    gdip::RectF source = *src;
    if (!ownSize(image, source.Width, source.Height)) return keep(qoInvalidParameter);
    const auto attributes = attributesOf(imageAttributes);
    if (!attributes) return keep(qoInvalidParameter);
    return keep(gdip::drawImagePointsRect(handle(), image.handle, *points, source.X, source.Y, source.Width,
                                          source.Height, unitOf(srcUnit), *attributes));
}

// The image at its own size: the layer's drawImage.
#define PAINTWELL_IMAGE_POINT(Name, ImageType)                                                                    \
    int32_t cGraphics::Name(ImageType Image, const pw::Variant& X, const pw::Variant& Y)                          \
    {                                                                                                             \
        const ImageArg image = imageArg(Image);                                                                   \
        if (!image.present) return keep(qoInvalidParameter);                                                      \
        return keep(gdip::drawImage(handle(), image.handle, optionalArg<float>(X, 0), optionalArg<float>(Y, 0))); \
    }
// All four read X and Y as floats, the ones for integers too, so their code differs only in the
// kind of image argument. A left-out coordinate is 0.
PAINTWELL_IMAGE_POINT(DrawImagePointFv, const pw::Ref<cImage>&)
PAINTWELL_IMAGE_POINT(DrawImagePointFNv, int32_t)
PAINTWELL_IMAGE_POINT(DrawImagePointv, const pw::Ref<cImage>&)
PAINTWELL_IMAGE_POINT(DrawImagePointNv, int32_t)
#undef PAINTWELL_IMAGE_POINT

int32_t cGraphics::DrawImagePointF(const pw::Ref<cImage>& Image, const pw::Ref<cPointF>& Pt)
{
    // A missing point means position 0, 0 here, while DrawImageRectF refuses a missing rectangle.
    // The coordinates are packed into variants because the v form takes optional arguments.
    return DrawImagePointFv(Image, pw::Variant(Pt ? Pt->X() : 0.f), pw::Variant(Pt ? Pt->Y() : 0.f));
}

int32_t cGraphics::DrawImagePointFN(int32_t Image, const PointF& Pt)
{
    return DrawImagePointFNv(Image, pw::Variant(Pt.X), pw::Variant(Pt.Y));
}

int32_t cGraphics::DrawImagePoint(const pw::Ref<cImage>& Image, const pw::Ref<cPoint>& Pt)
{
    // The integers are packed as integers and read back as floats by the v form, so the point ends
    // in the same layer call as a float one.
    return DrawImagePointv(Image, pw::Variant(Pt ? Pt->X() : 0), pw::Variant(Pt ? Pt->Y() : 0));
}

int32_t cGraphics::DrawImagePointN(int32_t Image, const POINT& Pt)
{
    return DrawImagePointNv(Image, pw::Variant(Pt.X), pw::Variant(Pt.Y));
}

// Integer forms read integers, single forms singles; −1 sizes are the image's.
#define PAINTWELL_IMAGE_RECT(Name, ImageType, T)                                                                   \
    int32_t cGraphics::Name(ImageType Image, const pw::Variant& X, const pw::Variant& Y, const pw::Variant& Width, \
                            const pw::Variant& Height)                                                             \
    {                                                                                                              \
        return imageRect(imageArg(Image), float(optionalArg<T>(X, 0)), float(optionalArg<T>(Y, 0)),                \
                         float(optionalArg<T>(Width, -1)), float(optionalArg<T>(Height, -1)));                     \
    }
// T decides how an argument is read before it becomes a float, so a fraction in a coordinate
// survives only in the two float forms. Position defaults to 0 and each size to -1, which
// imageRect turns into the image's own.
PAINTWELL_IMAGE_RECT(DrawImageRectFv, const pw::Ref<cImage>&, float)
PAINTWELL_IMAGE_RECT(DrawImageRectFNv, int32_t, float)
PAINTWELL_IMAGE_RECT(DrawImageRectv, const pw::Ref<cImage>&, int32_t)
PAINTWELL_IMAGE_RECT(DrawImageRectNv, int32_t, int32_t)
#undef PAINTWELL_IMAGE_RECT

int32_t cGraphics::DrawImageRectF(const pw::Ref<cImage>& Image, const pw::Ref<cRectF>& RECT)
{
    if (!RECT) return keep(qoInvalidParameter);
    // A rectangle object can carry -1 as width or height, and then gets the image's size just as a
    // left-out argument does.
    return imageRect(imageArg(Image), RECT->Left(), RECT->Top(), RECT->Width(), RECT->Height());
}

int32_t cGraphics::DrawImageRectFN(int32_t Image, const RECTF& RECT)
{
    // The sizes come from subtracting edges, so Left 10 with Right 9 makes a width of -1, which
    // imageRect reads as the image's own width.
    return imageRect(imageArg(Image), RECT.Left, RECT.Top, RECT.Right - RECT.Left, RECT.Bottom - RECT.Top);
}

int32_t cGraphics::DrawImageRect(const pw::Ref<cImage>& Image, const pw::Ref<cRect>& RECT)
{
    if (!RECT) return keep(qoInvalidParameter);
    return imageRect(imageArg(Image), float(RECT->Left()), float(RECT->Top()), float(RECT->Width()),
                     float(RECT->Height()));
}

int32_t cGraphics::DrawImageRectN(int32_t Image, const paintwell::RECT& RECT)
{
    // Subtracted in int64_t, so edges far apart neither overflow nor wrap: -2000000000 and
    // 2000000000 give 4000000000, which int32_t could not hold.
    return imageRect(imageArg(Image), float(RECT.Left), float(RECT.Top), float(int64_t(RECT.Right) - RECT.Left),
                     float(int64_t(RECT.Bottom) - RECT.Top));
}

// All eight coordinates are required here, and the source sizes go on without passing through
// ownSize. The last two parameters are unnamed and have no effect.
#define PAINTWELL_IMAGE_RECT_RECT(Name, ImageType, T)                                                                  \
    int32_t cGraphics::Name(ImageType Image, T dstX, T dstY, T dstWidth, T dstHeight, T srcx, T srcy, T srcwidth,      \
                            T srcheight, const pw::Variant& srcUnit, const pw::Variant& imageAttributes,               \
                            const pw::Variant&, const pw::Variant&)                                                    \
    {                                                                                                                  \
        return imageRectRect(imageArg(Image), {float(dstX), float(dstY), float(dstWidth), float(dstHeight)},           \
                             {float(srcx), float(srcy), float(srcwidth), float(srcheight)}, srcUnit, imageAttributes); \
    }
// T is the type in which the coordinates arrive; after the conversion in the macro all four forms
// share imageRectRect.
PAINTWELL_IMAGE_RECT_RECT(DrawImageRectRectFv, const pw::Ref<cImage>&, float)
PAINTWELL_IMAGE_RECT_RECT(DrawImageRectRectFNv, int32_t, float)
PAINTWELL_IMAGE_RECT_RECT(DrawImageRectRectv, const pw::Ref<cImage>&, int32_t)
PAINTWELL_IMAGE_RECT_RECT(DrawImageRectRectNv, int32_t, int32_t)
#undef PAINTWELL_IMAGE_RECT_RECT

// Destination rectangle objects or edge-form records; −1 source sizes are
// the image's before the v member.
#define PAINTWELL_IMAGE_RECT_SOURCE(Name, ImageType, RectType, Missing, Dst)                                       \
    int32_t cGraphics::Name(ImageType Image, RectType destRect, const pw::Variant& srcx, const pw::Variant& srcy,  \
                            const pw::Variant& srcwidth, const pw::Variant& srcheight, const pw::Variant& srcUnit, \
                            const pw::Variant& imageAttributes, const pw::Variant&, const pw::Variant&)            \
    {                                                                                                              \
        if (Missing) return keep(qoInvalidParameter);                                                              \
        const ImageArg image = imageArg(Image);                                                                    \
        gdip::RectF src = sourceOf(srcx, srcy, srcwidth, srcheight);                                               \
        if (image.present && !ownSize(image, src.Width, src.Height)) return keep(qoInvalidParameter);              \
        return imageRectRect(image, Dst, src, srcUnit, imageAttributes);                                           \
    }
PAINTWELL_IMAGE_RECT_SOURCE(DrawImageRectRectF, const pw::Ref<cImage>&, const pw::Ref<cRectF>&, !destRect,
                            (gdip::RectF{destRect->Left(), destRect->Top(), destRect->Width(), destRect->Height()}))
PAINTWELL_IMAGE_RECT_SOURCE(DrawImageRectRectFN, int32_t, const RECTF&, false,
                            (gdip::RectF{destRect.Left, destRect.Top, destRect.Right - destRect.Left,
                                         destRect.Bottom - destRect.Top}))
PAINTWELL_IMAGE_RECT_SOURCE(DrawImageRectRect, const pw::Ref<cImage>&, const pw::Ref<cRect>&, !destRect,
                            (gdip::RectF{float(destRect->Left()), float(destRect->Top()), float(destRect->Width()),
                                         float(destRect->Height())}))
PAINTWELL_IMAGE_RECT_SOURCE(DrawImageRectRectN, int32_t, const paintwell::RECT&, false,
                            (gdip::RectF{float(destRect.Left), float(destRect.Top),
                                         float(int64_t(destRect.Right) - destRect.Left),
                                         float(int64_t(destRect.Bottom) - destRect.Top)}))
#undef PAINTWELL_IMAGE_RECT_SOURCE

#define PAINTWELL_IMAGE_POINTS_RECT(Name, ImageType, Rec, Records, Unsized)                                          \
    int32_t cGraphics::Name(ImageType Image, const pw::Variant& destPoints, int32_t lCount, const pw::Variant& srcx, \
                            const pw::Variant& srcy, const pw::Variant& srcwidth, const pw::Variant& srcheight,      \
                            const pw::Variant& srcUnit, const pw::Variant& imageAttributes, const pw::Variant&,      \
                            const pw::Variant&)                                                                      \
    {                                                                                                                \
        const gdip::RectF src = sourceOf(srcx, srcy, srcwidth, srcheight, Unsized);                                  \
        return imagePoints(imageArg(Image), parallelogramOf<Rec>(destPoints, lCount, Records), &src, srcUnit,        \
                           imageAttributes);                                                                         \
    }
PAINTWELL_IMAGE_POINTS_RECT(DrawImagePointsRectF, const pw::Ref<cImage>&, PointF, false, 0)
PAINTWELL_IMAGE_POINTS_RECT(DrawImagePointsRectFN, int32_t, PointF, true, 0)
PAINTWELL_IMAGE_POINTS_RECT(DrawImagePointsRect, const pw::Ref<cImage>&, POINT, false, -1)
PAINTWELL_IMAGE_POINTS_RECT(DrawImagePointsRectN, int32_t, POINT, true, -1)
#undef PAINTWELL_IMAGE_POINTS_RECT

#define PAINTWELL_IMAGE_POINT_RECT(Name, ImageType, T)                                                            \
    int32_t cGraphics::Name(ImageType Image, T X, T Y, const pw::Variant& srcx, const pw::Variant& srcy,          \
                            const pw::Variant& srcwidth, const pw::Variant& srcheight, const pw::Variant& uUnit)  \
    {                                                                                                             \
        const ImageArg image = imageArg(Image);                                                                   \
        gdip::RectF src = sourceOf(srcx, srcy, srcwidth, srcheight);                                              \
        if (!image.present || !ownSize(image, src.Width, src.Height)) return keep(qoInvalidParameter);            \
        return keep(gdip::drawImagePointRect(handle(), image.handle, float(X), float(Y), src.X, src.Y, src.Width, \
                                             src.Height, unitOf(uUnit)));                                         \
    }
PAINTWELL_IMAGE_POINT_RECT(DrawImagePointRectF, const pw::Ref<cImage>&, float)
PAINTWELL_IMAGE_POINT_RECT(DrawImagePointRectFN, int32_t, float)
PAINTWELL_IMAGE_POINT_RECT(DrawImagePointRect, const pw::Ref<cImage>&, int32_t)
PAINTWELL_IMAGE_POINT_RECT(DrawImagePointRectN, int32_t, int32_t)
#undef PAINTWELL_IMAGE_POINT_RECT

int32_t cGraphics::DrawImageAffineF(const pw::Ref<cImage>& Image, const pw::Variant& destPoints, int32_t lCount)
{
    // The null source chooses the whole-image call in imagePoints, so the empty variants for unit
    // and attributes are never read.
    return imagePoints(imageArg(Image), parallelogramOf<PointF>(destPoints, lCount, false), nullptr, {}, {});
}

int32_t cGraphics::DrawImageAffineFN(int32_t Image, const pw::Variant& destPoints, int32_t lCount)
{
    // true says that the array holds records, as the raw-handle forms do throughout; the object
    // forms pass false.
    return imagePoints(imageArg(Image), parallelogramOf<PointF>(destPoints, lCount, true), nullptr, {}, {});
}

int32_t cGraphics::DrawImageAffine(const pw::Ref<cImage>& Image, const pw::Variant& destPoints, int32_t lCount)
{
    // Integer points are converted to floats while the array is read, so from here on the path is
    // that of the float form.
    return imagePoints(imageArg(Image), parallelogramOf<POINT>(destPoints, lCount, false), nullptr, {}, {});
}

int32_t cGraphics::DrawImageAffineN(int32_t Image, const pw::Variant& destPoints, int32_t lCount)
{
    return imagePoints(imageArg(Image), parallelogramOf<POINT>(destPoints, lCount, true), nullptr, {}, {});
}

// Text.

int32_t cGraphics::drawString(const QString& text, NativeHandle font, NativeHandle brush, const gdip::RectF& box,
                              NativeHandle format, const pw::Variant& lLength)
{
    // The DrawString forms all end here; the driver-string forms have a layer call of their own. A
    // left-out length is -1, by which GDI+ means the whole text.
    return keep(gdip::drawString(handle(), text, optionalArg<int32_t>(lLength, -1), font, box, format, brush));
}

int32_t cGraphics::DrawStringF(const QString& sText, const pw::Ref<cFont>& font, const pw::Ref<cBrush>& Brush,
                               const pw::Variant& originX, const pw::Variant& originY, const pw::Variant& lLength)
{
    return drawString(sText, handleOf(font), handleOf(Brush),
                      {optionalArg<float>(originX, 0), optionalArg<float>(originY, 0), 0, 0}, 0, lLength);
}

int32_t cGraphics::DrawStringFN(const QString& sText, int32_t font, int32_t Brush, const pw::Variant& originX,
                                const pw::Variant& originY, const pw::Variant& lLength)
{
    // The same as the object form, except that font and brush are raw handles; the 0 after the box
    // means no string format.
    return drawString(sText, NativeHandle(font), NativeHandle(Brush),
                      {optionalArg<float>(originX, 0), optionalArg<float>(originY, 0), 0, 0}, 0, lLength);
}

int32_t cGraphics::DrawStringPointF(const QString& sText, const pw::Ref<cFont>& font, const pw::Ref<cBrush>& Brush,
                                    const pw::Ref<cPointF>& origin, const pw::Variant& lLength)
{
    // The empty reference stands for no format. handleOf makes it 0, and GDI+ uses its default
    // formatting.
    return DrawStringPointF2(sText, font, Brush, origin, {}, lLength);
}

int32_t cGraphics::DrawStringPointFN(const QString& sText, int32_t font, int32_t Brush, const PointF& origin,
                                     const pw::Variant& lLength)
{
    return DrawStringPointFN2(sText, font, Brush, origin, 0, lLength);
}

int32_t cGraphics::DrawStringPointF2(const QString& sText, const pw::Ref<cFont>& font, const pw::Ref<cBrush>& Brush,
                                     const pw::Ref<cPointF>& origin, const pw::Ref<cStringFormat>& StringFormat,
                                     const pw::Variant& lLength)
{
    // A missing origin is drawn at 0, 0. Measuring is stricter: MeasureStringPointFormat refuses
    // it.
    const gdip::RectF at{origin ? origin->X() : 0, origin ? origin->Y() : 0, 0, 0};
    // Font, brush and format may each be null here. For the format that is a choice; for the other
    // two the layer's status tells the caller.
    return drawString(sText, handleOf(font), handleOf(Brush), at, handleOf(StringFormat), lLength);
}

int32_t cGraphics::DrawStringPointFN2(const QString& sText, int32_t font, int32_t Brush, const PointF& origin,
                                      int32_t StringFormat, const pw::Variant& lLength)
{
    // The length goes on as the variant it came in, so its default is applied in drawString alone.
    return drawString(sText, NativeHandle(font), NativeHandle(Brush), {origin.X, origin.Y, 0, 0},
                      NativeHandle(StringFormat), lLength);
}

int32_t cGraphics::DrawStringF2(const QString& sText, const pw::Ref<cFont>& font, const pw::Ref<cBrush>& Brush,
                                float originX, float originY, const pw::Ref<cStringFormat>& StringFormat,
                                const pw::Variant& lLength)
{
    return drawString(sText, handleOf(font), handleOf(Brush), {originX, originY, 0, 0}, handleOf(StringFormat),
                      lLength);
}

int32_t cGraphics::DrawStringFN2(const QString& sText, int32_t font, int32_t Brush, float originX, float originY,
                                 const pw::Variant& StringFormat, const pw::Variant& lLength)
{
    // Here the format is an optional number, while DrawStringPointFN2 always wants one; left out,
    // it becomes 0, no format.
    return drawString(sText, NativeHandle(font), NativeHandle(Brush), {originX, originY, 0, 0},
                      NativeHandle(optionalArg<int32_t>(StringFormat, 0)), lLength);
}

int32_t cGraphics::DrawStringRectF(const QString& sText, const pw::Ref<cFont>& font, const pw::Ref<cBrush>& Brush,
                                   const pw::Ref<cStringFormat>& StringFormat, const pw::Ref<cRectF>& layoutRect,
                                   const pw::Variant& lLength)
{
    // Of the objects passed in, only the rectangle is checked here, because its members are read
    // next.
    if (!layoutRect) return keep(qoInvalidParameter);
    const gdip::RectF box{layoutRect->Left(), layoutRect->Top(), layoutRect->Width(), layoutRect->Height()};
    return drawString(sText, handleOf(font), handleOf(Brush), box, handleOf(StringFormat), lLength);
}

int32_t cGraphics::DrawStringRectFN(const QString& sText, int32_t font, int32_t Brush, int32_t StringFormat,
                                    const RECTF& layoutRect, const pw::Variant& lLength)
{
    // The record goes through pointarrays::toF, the same conversion MeasureStringRectFormatN uses,
    // so a text measured and drawn with one record has the same box.
    return drawString(sText, NativeHandle(font), NativeHandle(Brush), pointarrays::toF(layoutRect),
                      NativeHandle(StringFormat), lLength);
}

// Fills an ellipse with a gradient running from StartColor at the hot spot to EndColor along the
// edge. The steps build on each other: path, brush made from the path, brush settings, fill. The
// statuses are not kept, so GetLastStatus does not reflect this method.
void cGraphics::DrawSpotLight(int32_t X, int32_t Y, int32_t RadiusX, int32_t RadiusY, int32_t HotX, int32_t HotY,
                              float FocusScale, int32_t StartColor, int32_t EndColor)
{
    NativeHandle path = 0, brush = 0;
    gdip::createPath(gdip::FillMode::Winding, path);
    // Integer geometry, as the integer path call takes it.
    const auto box = [](int64_t v) { return float(v); };
    // X and Y are the centre: X 100 with RadiusX 30 gives a left edge of 70 and a width of 60. The
    // sums are made in int64_t because doubling a large radius would overflow int32_t.
    gdip::addPathEllipse(path, box(int64_t(X) - RadiusX), box(int64_t(Y) - RadiusY), box(2 * int64_t(RadiusX)),
                         box(2 * int64_t(RadiusY)));
    // The gradient takes its shape from the path, so the ellipse has to be in it already.
    gdip::createPathGradientFromPath(path, brush);
    gdip::setPathGradientCenterColor(brush, uint32_t(StartColor));
    // The hot spot need not be the centre of the ellipse; moving it shifts the highlight while the
    // outline stays.
    gdip::setPathGradientCenterPoint(brush, {float(HotX), float(HotY)});
    // One scale for both directions keeps the inner area in the shape of the ellipse. In GDI+ a
    // scale of 0.5 gives an inner figure half as large that is filled wholly with the centre
    // colour.
    gdip::setPathGradientFocusScales(brush, FocusScale, FocusScale);
    const gdip::ARGB end = uint32_t(EndColor);
    // The count is passed by reference, as the layer may write back how many colours it used, so a
    // constant would not do. One colour stands for the whole edge.
    int32_t count = 1;
    gdip::setPathGradientSurroundColorsWithCount(brush, std::span<const gdip::ARGB>(&end, 1), count);
    gdip::fillPath(handle(), brush, path);
    // Both objects exist for this call only and bypass the wrappers, so they must be freed by
    // hand, after the fill has used them.
    gdip::deleteBrush(brush);
    gdip::deletePath(path);
}

// The all-in-one form: it builds font, format, colour, brush and box from plain values and then
// draws like DrawStringRectF. Failures while building are not returned separately; the result is
// the status of the drawing call.
int32_t cGraphics::DrawString(const QString& sText, const pw::Variant& familyName, const pw::Variant& emSize,
                              const pw::Variant& style, const pw::Variant& lColor, const pw::Variant& bTransparency,
                              const pw::Variant& lAlignment, const pw::Variant& lLineAlignment,
                              const pw::Variant& lLeft, const pw::Variant& lTop, const pw::Variant& lWidth,
                              const pw::Variant& lHeight, const pw::Variant& lLength)
{
    // textFont is used rather than cFont::Create so that an empty name still gives a font. A
    // left-out name is Arial, which differs from passing an empty one: that goes straight to the
    // generic sans-serif. The size is in pixels, not points, so the default is nine pixels.
    const auto font =
        textFont(familyName.isMissing() ? QStringLiteral("Arial") : familyName.toString(),
                 optionalArg<float>(emSize, 9), optionalArg<int32_t>(style, 0), int32_t(gdip::Unit::Pixel));
    auto format = pw::makeRef<cStringFormat>();
    // The format has to exist before the two alignments can be set on it. Left out, both are 0,
    // which is GDI+'s near alignment: left and top for left-to-right text.
    format->Create(pw::Variant(int32_t(0)), pw::Variant(int16_t(0)));
    format->LetAlignment(optionalArg<int32_t>(lAlignment, 0));
    format->LetLineAlignment(optionalArg<int32_t>(lLineAlignment, 0));
    auto colour = pw::makeRef<cColor>();
    // The first value is a plain RGB colour, 0 and thus black when left out; the second is a byte
    // of its own with 255 as its default.
    colour->CreateFromRGBColor(optionalArg<int32_t>(lColor, 0), pw::Variant(optionalArg<uint8_t>(bTransparency, 255)));
    auto brush = pw::makeRef<cSolidBrush>();
    brush->Create(colour);
    auto box = pw::makeRef<cRectF>();
    // All four numbers are read as integers. With none given the box is 10 by 10 at 0, 0, so for
    // more than a character or so the caller has to pass a size.
    box->Create(float(optionalArg<int32_t>(lLeft, 0)), float(optionalArg<int32_t>(lTop, 0)),
                float(optionalArg<int32_t>(lWidth, 10)), float(optionalArg<int32_t>(lHeight, 10)));
    // The temporary objects are locals and live until this call returns, which is as long as their
    // handles are needed.
    return DrawStringRectF(sText, font, brush->Brush(), format, box, lLength);
}

int32_t cGraphics::DrawDriverString(const QString& Text, const pw::Variant& lLength, const pw::Ref<cFont>& font,
                                    const pw::Ref<cBrush>& Brush, const pw::Ref<cPointF>& positions,
                                    const pw::Variant& flags, const pw::Ref<cMatrix>& matrix)
{
    // A single position is passed for the whole text. Whether GDI+ places the following characters
    // from it depends on flags, so these must fit that use. A missing point is 0, 0.
    const gdip::PointF at{positions ? positions->X() : 0, positions ? positions->Y() : 0};
    return keep(gdip::drawDriverString(handle(), Text, optionalArg<int32_t>(lLength, -1), handleOf(font),
                                       handleOf(Brush), std::span(&at, 1), optionalArg<int32_t>(flags, 0),
                                       matrix ? NativeHandle(matrix->Native()) : 0));
}

int32_t cGraphics::DrawDriverStringN(const QString& Text, const pw::Variant& positions, const pw::Variant& lLength,
                                     const pw::Variant& font, const pw::Variant& Brush, const pw::Variant& flags,
                                     const pw::Variant& matrix)
{
    // The argument's type does not say what the array holds, so it is tried as records first and
    // as point objects second.
    auto records = pointarrays::recordsOf<PointF, true>(positions);
    if (!records) records = pointarrays::recordsOf<PointF, false>(positions);
    // An empty array is refused along with an unreadable one, since there would be no position at
    // all.
    if (!records || records->empty()) return keep(qoInvalidParameter);
    std::vector<gdip::PointF> at;
    // The positions are copied into the layer's own point type, as its call takes a run of those.
    for (const PointF& p : *records) at.push_back(pointarrays::toF(p));
    return keep(gdip::drawDriverString(handle(), Text, optionalArg<int32_t>(lLength, -1),
                                       NativeHandle(optionalArg<int32_t>(font, 0)),
                                       NativeHandle(optionalArg<int32_t>(Brush, 0)), at, optionalArg<int32_t>(flags, 0),
                                       NativeHandle(optionalArg<int32_t>(matrix, 0))));
}

// Text measuring.

int32_t cGraphics::measureString(const QString& text, NativeHandle font, const gdip::RectF& box, NativeHandle format,
                                 gdip::RectF& result, const pw::Variant& lLength, int32_t* codepointsFitted,
                                 int32_t* linesFilled)
{
    // The two count pointers may be null for callers that do not want them. Apart from the result
    // the arguments match drawString's, so a text is measured as it would be drawn.
    return keep(gdip::measureString(handle(), text, optionalArg<int32_t>(lLength, -1), font, box, format, result,
                                    codepointsFitted, linesFilled));
}

namespace {
// Fills a box object (a new one when there is none) on success.
int32_t boxInto(int32_t status, const gdip::RectF& r, pw::Ref<cRectF>& box)
{
    // r refers to the variable that the measuring call in the same expression fills. Arguments are
    // complete before this body starts, so r holds the result by now.
    if (status != qoOk) return status;
    if (!box) box = pw::makeRef<cRectF>();
    box->Create(r.X, r.Y, r.Width, r.Height);
    return status;
}

int32_t boxInto(int32_t status, const gdip::RectF& r, RECTF& box)
{
    // The record overload is chosen by the type of the caller's box. Here too Right and Bottom
    // receive width and height, not edges.
    if (status == qoOk) box = {r.X, r.Y, r.Width, r.Height};
    return status;
}
}  // namespace

int32_t cGraphics::MeasureStringPoint(const QString& sText, const pw::Ref<cFont>& font, const pw::Ref<cPointF>& origin,
                                      pw::Ref<cRectF>& boundingBoxReturn, const pw::Variant& lLength)
{
    // The forms without a format are the Format forms with an empty one, so there is one path for
    // both.
    return MeasureStringPointFormat(sText, font, origin, {}, boundingBoxReturn, lLength);
}

int32_t cGraphics::MeasureStringPointN(const QString& sText, int32_t font, const PointF& origin,
                                       RECTF& boundingBoxReturn, const pw::Variant& lLength)
{
    return MeasureStringPointFormatN(sText, font, origin, 0, boundingBoxReturn, lLength);
}

int32_t cGraphics::MeasureStringPointFormat(const QString& sText, const pw::Ref<cFont>& font,
                                            const pw::Ref<cPointF>& origin, const pw::Ref<cStringFormat>& StringFormat,
                                            pw::Ref<cRectF>& boundingBoxReturn, const pw::Variant& lLength)
{
    // The origin is required here, although drawing accepts a missing one as 0, 0.
    if (!origin) return keep(qoInvalidParameter);
    gdip::RectF r{};
    return boxInto(
        measureString(sText, handleOf(font), {origin->X(), origin->Y(), 0, 0}, handleOf(StringFormat), r, lLength), r,
        boundingBoxReturn);
}

int32_t cGraphics::MeasureStringPointFormatN(const QString& sText, int32_t font, const PointF& origin,
                                             int32_t StringFormat, RECTF& boundingBoxReturn, const pw::Variant& lLength)
{
    gdip::RectF r{};
    // The raw-handle form has no origin to check and fills a record instead of an object, but
    // measures in the same way.
    return boxInto(
        measureString(sText, NativeHandle(font), {origin.X, origin.Y, 0, 0}, NativeHandle(StringFormat), r, lLength), r,
        boundingBoxReturn);
}

int32_t cGraphics::MeasureStringRect(const QString& sText, const pw::Ref<cFont>& font,
                                     const pw::Ref<cRectF>& layoutRect, pw::Ref<cRectF>& boundingBoxReturn,
                                     const pw::Variant& lLength)
{
    return MeasureStringRectFormat(sText, font, layoutRect, {}, boundingBoxReturn, lLength);
}

int32_t cGraphics::MeasureStringRectN(const QString& sText, int32_t font, const RECTF& layoutRect,
                                      RECTF& boundingBoxReturn, const pw::Variant& lLength)
{
    return MeasureStringRectFormatN(sText, font, layoutRect, 0, boundingBoxReturn, lLength);
}

int32_t cGraphics::MeasureStringRectFormat(const QString& sText, const pw::Ref<cFont>& font,
                                           const pw::Ref<cRectF>& layoutRect,
                                           const pw::Ref<cStringFormat>& StringFormat,
                                           pw::Ref<cRectF>& boundingBoxReturn, const pw::Variant& lLength,
                                           int32_t* codepointsFitted, int32_t* linesFilled)
{
    // Refused before the measuring, so the box and both counts keep the caller's values.
    if (!layoutRect) return keep(qoInvalidParameter);
    gdip::RectF r{};
    // The width and height limit the text, which is wrapped to them as the format allows; that is
    // what makes the two counts useful.
    const gdip::RectF box{layoutRect->Left(), layoutRect->Top(), layoutRect->Width(), layoutRect->Height()};
    return boxInto(
        measureString(sText, handleOf(font), box, handleOf(StringFormat), r, lLength, codepointsFitted, linesFilled), r,
        boundingBoxReturn);
}

int32_t cGraphics::MeasureStringRectFormatN(const QString& sText, int32_t font, const RECTF& layoutRect,
                                            int32_t StringFormat, RECTF& boundingBoxReturn, const pw::Variant& lLength,
                                            int32_t* codepointsFitted, int32_t* linesFilled)
{
    gdip::RectF r{};
    // The box is converted with pointarrays::toF as in DrawStringRectFN; both places have to
    // change together.
    return boxInto(measureString(sText, NativeHandle(font), pointarrays::toF(layoutRect), NativeHandle(StringFormat), r,
                                 lLength, codepointsFitted, linesFilled),
                   r, boundingBoxReturn);
}

int32_t cGraphics::MeasureStringSizeFormat(const QString& sText, const pw::Ref<cFont>& font,
                                           const pw::Ref<cSizeF>& layoutRectSize,
                                           const pw::Ref<cStringFormat>& StringFormat, pw::Ref<cSizeF>& sizeReturn,
                                           const pw::Variant& lLength, int32_t* codepointsFitted, int32_t* linesFilled)
{
    // Without a size there is nothing to lay the text out in. An empty font or format, by
    // contrast, goes on as 0.
    if (!layoutRectSize) return keep(qoInvalidParameter);
    gdip::RectF r{};
    // The layout box sits at 0, 0 because the caller wants a size only; the position in the
    // measured box is dropped.
    const int32_t s = measureString(sText, handleOf(font), {0, 0, layoutRectSize->Width(), layoutRectSize->Height()},
                                    handleOf(StringFormat), r, lLength, codepointsFitted, linesFilled);
    if (s != qoOk) return s;
    // A size object is made only after success, so a failed call leaves a null reference null.
    if (!sizeReturn) sizeReturn = pw::makeRef<cSizeF>();
    sizeReturn->Create(r.Width, r.Height);
    return s;
}

int32_t cGraphics::MeasureStringSizeFormatN(const QString& sText, int32_t font, const SIZEF& layoutRectSize,
                                            int32_t StringFormat, SIZEF& sizeReturn, const pw::Variant& lLength,
                                            int32_t* codepointsFitted, int32_t* linesFilled)
{
    gdip::RectF r{};
    const int32_t s = measureString(sText, NativeHandle(font), {0, 0, layoutRectSize.CX, layoutRectSize.CY},
                                    NativeHandle(StringFormat), r, lLength, codepointsFitted, linesFilled);
    // The record is assigned whatever the status is, while the object form leaves its size alone
    // on failure. Callers should look at the status before they use the numbers.
    sizeReturn = {r.Width, r.Height};
    return s;
}

// The world transform.

namespace {
// A left-out order is 0, prepend in GDI+: the new step is applied to the points before the
// transform already set.
gdip::MatrixOrder orderOf(const pw::Variant& uOrder) { return gdip::MatrixOrder(optionalArg<int32_t>(uOrder, 0)); }
}  // namespace

int32_t cGraphics::MultiplyTransform(const pw::Ref<cMatrix>& matrix, const pw::Variant& uOrder)
{
    if (!matrix) return keep(qoInvalidParameter);
    // The matrix is read through its handle and not changed; the product is stored in the
    // graphics.
    return MultiplyTransformN(matrix->Native(), uOrder);
}

int32_t cGraphics::MultiplyTransformN(int32_t matrix, const pw::Variant& uOrder)
{
    return keep(gdip::multiplyWorldTransform(handle(), NativeHandle(matrix), orderOf(uOrder)));
}

// Back to the identity. Page unit and scale are separate settings and stay as they are.
int32_t cGraphics::ResetTransform() { return keep(gdip::resetWorldTransform(handle())); }

// GDI+ takes the angle in degrees. The order matters when a translation is already set: prepended,
// the rotation turns about the translated origin, appended, about the original one.
int32_t cGraphics::RotateTransform(float angle, const pw::Variant& uOrder)
{
    return keep(gdip::rotateWorldTransform(handle(), angle, orderOf(uOrder)));
}

int32_t cGraphics::ScaleTransform(float sx, float sy, const pw::Variant& uOrder)
{
    // Factors of 2 and 1 double the horizontal size only; a later translation that is prepended is
    // then scaled as well.
    return keep(gdip::scaleWorldTransform(handle(), sx, sy, orderOf(uOrder)));
}

int32_t cGraphics::TranslateTransform(float dx, float dy, const pw::Variant& uOrder)
{
    // With the default order the offset is measured in the current world units: after scaling by
    // 2, a dx of 10 moves the drawing by 20.
    return keep(gdip::translateWorldTransform(handle(), dx, dy, orderOf(uOrder)));
}

int32_t cGraphics::GetTransform(pw::Ref<cMatrix>& matrixReturn)
{
    // fCopyInto sees to the matrix object and the lambda writes the world transform into its
    // handle. The caller gets a copy, so changing it has no effect until SetTransform is called.
    return keep(cMatrix::fCopyInto(matrixReturn, [&](NativeHandle m) { return gdip::getWorldTransform(handle(), m); }));
}

int32_t cGraphics::SetTransform(const pw::Ref<cMatrix>& matrix)
{
    // Null is refused rather than taken as the identity; ResetTransform is the call for that.
    if (!matrix) return keep(qoInvalidParameter);
    return SetTransformN(matrix->Native());
}

int32_t cGraphics::SetTransformN(int32_t matrix)
{
    // Replaces the transform outright, where MultiplyTransformN combines with it.
    return keep(gdip::setWorldTransform(handle(), NativeHandle(matrix)));
}

// The lambda transforms the points in place as floats, and transformArray carries them back into
// the caller's array, which is why pts is not const. The target space comes before the source:
// from world to device is 2, 0 in GDI+'s numbering.
#define PAINTWELL_TRANSFORM_POINTS(Name, Obj, Rec, isRecords)                                                     \
    int32_t cGraphics::Name(int32_t destSpace, int32_t srcSpace, pw::Variant& pts, int32_t lCount)                \
    {                                                                                                             \
        return keep(pointarrays::transformArray<Obj, Rec, isRecords>(                                             \
            pts, pw::Variant(lCount),                                                                             \
            [&](std::span<gdip::PointF> p) { return gdip::transformPoints(handle(), destSpace, srcSpace, p); })); \
    }
// Obj and Rec name the object and record type of an element, and the flag says which of the two
// the array holds. The two integer forms get whole numbers back, so fractions from a rotation or
// scaling are not preserved there.
PAINTWELL_TRANSFORM_POINTS(TransformPointsF, cPointF, PointF, false)
PAINTWELL_TRANSFORM_POINTS(TransformPointsFN, cPointF, PointF, true)
PAINTWELL_TRANSFORM_POINTS(TransformPoints, cPoint, POINT, false)
PAINTWELL_TRANSFORM_POINTS(TransformPointsN, cPoint, POINT, true)
#undef PAINTWELL_TRANSFORM_POINTS

// Containers and saved states.

int32_t cGraphics::container(const RECTF& dst, const RECTF& src, int32_t unit)
{
    // The return value is the token, not a status: it is 0 unless the layer sets it, and the
    // reason for a failure is found through GetLastStatus. The token goes through int32_t and back
    // to uint32_t in EndContainer without losing a bit.
    uint32_t token = 0;
    keep(gdip::beginContainer(handle(), {dst.Left, dst.Top, dst.Right, dst.Bottom},
                              {src.Left, src.Top, src.Right, src.Bottom}, gdip::Unit(unit), token));
    return int32_t(token);
}

int32_t cGraphics::BeginContainer()
{
    uint32_t token = 0;
    // Opens a container without rectangles, so no extra scaling or shift comes with it.
    keep(gdip::beginContainer2(handle(), token));
    return int32_t(token);
}

int32_t cGraphics::BeginContainerRectF(const pw::Ref<cRectF>& dstRect, const pw::Ref<cRectF>& srcRect, int32_t uUnit)
{
    // Returns 0 instead of the status because callers take the result for a token; the status is
    // only kept.
    if (!dstRect || !srcRect) {
        keep(qoInvalidParameter);
        return 0;
    }
    return BeginContainerRectFN(dstRect->ToType(), srcRect->ToType(), uUnit);
}

int32_t cGraphics::BeginContainerRectFN(const RECTF& dstRect, const RECTF& srcRect, int32_t uUnit)
{
    return container(dstRect, srcRect, uUnit);
}

int32_t cGraphics::BeginContainerRect(const pw::Ref<cRect>& dstRect, const pw::Ref<cRect>& srcRect, int32_t uUnit)
{
    if (!dstRect || !srcRect) {
        keep(qoInvalidParameter);
        return 0;
    }
    return BeginContainerRectN(dstRect->ToType(), srcRect->ToType(), uUnit);
}

int32_t cGraphics::BeginContainerRectN(const paintwell::RECT& dstRect, const paintwell::RECT& srcRect, int32_t uUnit)
{
    // Widens integer edges to floats so that both kinds of rectangle can share container.
    const auto single = [](const paintwell::RECT& r) {
        return RECTF{float(r.Left), float(r.Top), float(r.Right), float(r.Bottom)};
    };
    return container(single(dstRect), single(srcRect), uUnit);
}

// Wants the token its BeginContainer call returned. GDI+ then drops everything set since that
// call, including containers and saves opened inside it.
int32_t cGraphics::EndContainer(int32_t lState) { return keep(gdip::endContainer(handle(), uint32_t(lState))); }

int32_t cGraphics::Save()
{
    // The token names this saved state and is what Restore expects. Saves may be nested: restoring
    // an outer one discards the inner ones with it.
    uint32_t token = 0;
    keep(gdip::saveGraphics(handle(), token));
    return int32_t(token);
}

int32_t cGraphics::Restore(int32_t gstate) { return keep(gdip::restoreGraphics(handle(), uint32_t(gstate))); }

// Cached bitmaps.

pw::Ref<cCachedBitmap> cGraphics::CacheBitmap(const pw::Ref<cImage>& oImg)
{
    // A null image skips the search and goes on to Create, so the caller still gets an object,
    // whose status says what went wrong.
    if (oImg) {
        const auto found =
            std::find_if(cache_.begin(), cache_.end(), [&](const CacheEntry& e) { return e.image == oImg->Native(); });
        // The key is the image's handle alone: a second request for the same image gives the same
        // bitmap object, even if the picture has been changed in between.
        if (found != cache_.end()) return pw::Ref<cCachedBitmap>(found->cached);
    }
    auto made = pw::makeRef<cCachedBitmap>();
    // Nothing is added to the list here; entries come in through fRegisterCachedBitmap only.
    made->Create(pw::Ref<cGraphics>(this), oImg);
    return made;
}

int32_t cGraphics::DrawCachedBitmapV(const pw::Ref<cCachedBitmap>& oCachedBitmap, int32_t X, int32_t Y)
{
    // The bitmap's handle is read from the object at each call, so one that has been detached in
    // the meantime is judged by what it holds now.
    if (!oCachedBitmap) return keep(qoInvalidParameter);
    return keep(gdip::drawCachedBitmap(handle(), oCachedBitmap->handle(), X, Y));
}

// Stores a plain pointer that does not keep the bitmap alive. The bitmap must be unregistered
// before it goes away, or CacheBitmap would hand out a dead object.
void cGraphics::fRegisterCachedBitmap(cCachedBitmap* cached, int32_t imageNative)
{
    cache_.push_back({cached, imageNative});
}

void cGraphics::fUnregisterCachedBitmap(const cCachedBitmap* cached)
{
    const auto found =
        std::find_if(cache_.begin(), cache_.end(), [&](const CacheEntry& e) { return e.cached == cached; });
    // A pointer that is not listed is simply ignored, which makes a second call for the same
    // bitmap harmless.
    if (found != cache_.end()) cache_.erase(found);
}

void cGraphics::fReleaseCachedBitmaps()
{
    // The list is emptied before the first fDetach, and the loop runs over the old contents. A
    // bitmap that unregisters itself meanwhile finds an empty list, where erasing from the list
    // being walked would break the loop.
    for (const CacheEntry& e : std::exchange(cache_, {})) e.cached->fDetach();
}

std::vector<cCachedBitmap*> cGraphics::fCachedBitmaps() const
{
    // A copy of the pointers, unaffected by later changes to the list. The bitmaps are not held by
    // it, so it should not be kept for long.
    std::vector<cCachedBitmap*> list;
    for (const CacheEntry& e : cache_) list.push_back(e.cached);
    return list;
}

namespace {
// A measuring member whose last two arguments, codepointsFitted and
// linesFilled, are optional numbers written back to the caller.
template <auto Measure, class... A>
pw::MemberCall countsWrittenBack()
{
    // The methods take int32_t pointers for the counts, while callers by name pass variants. This
    // wrapper stands between them: A lists the types of the other arguments, which have to match
    // the method's parameters in order.
    return [](pw::Object& self, pw::Args& args) {
        auto& g = pw::bind::objectAs<cGraphics>(self);
        return pw::bind::callTyped<A..., pw::Variant&, pw::Variant&>(
            [&](A... a, pw::Variant& fitted, pw::Variant& lines) {
                // A left-out count starts at 0, and the method gets a valid address all the same.
                // Only a given one is read as a number.
                int32_t f = fitted.isMissing() ? 0 : fitted.toLong(), l = lines.isMissing() ? 0 : lines.toLong();
                const int32_t s = std::invoke(Measure, g, a..., &f, &l);
                // Counts go back whatever the status is, but only into arguments that were passed;
                // if the layer did not change them, the caller sees the old numbers again.
                if (!fitted.isMissing()) fitted = pw::Variant(f);
                if (!lines.isMissing()) lines = pw::Variant(l);
                return s;
            },
            args);
    };
}
}  // namespace

const pw::MemberTable* cGraphics::memberTable() const
{
    using pw::bind::member;
    // The by-reference numbers of the two members that write them back.
    const pw::MemberCall renderingOrigin = [](pw::Object& self, pw::Args& args) {
        auto& g = pw::bind::objectAs<cGraphics>(self);
        return pw::bind::callTyped<pw::Variant&, pw::Variant&>(
            [&](pw::Variant& X, pw::Variant& Y) {
                // The method needs two int32_t references, so the variants are read into locals. A
                // left-out argument counts as 0 here.
                int32_t x = X.isMissing() ? 0 : X.toLong(), y = Y.isMissing() ? 0 : Y.toLong();
                const int32_t s = g.GetRenderingOrigin(x, y);
                // On failure the variants are left as they are, type included; writing back the
                // unchanged numbers could still turn, say, a text into a number.
                if (s == qoOk) {
                    X = pw::Variant(x);
                    Y = pw::Variant(y);
                }
                return s;
            },
            args);
    };
    const pw::MemberCall nearestColorN = [](pw::Object& self, pw::Args& args) {
        auto& g = pw::bind::objectAs<cGraphics>(self);
        return pw::bind::callTyped<pw::Variant&>(
            [&](pw::Variant& colour) {
                int32_t c = colour.toLong();
                const int32_t s = g.GetNearestColorN(c);
                // The number both asks and answers, as in GetNearestColorN itself, and replaces
                // the caller's variant on success only.
                if (s == qoOk) colour = pw::Variant(c);
                return s;
            },
            args);
    };
    // The matrix GetTransform fills (or makes) goes back to the caller.
    const pw::MemberCall getTransform = [](pw::Object& self, pw::Args& args) {
        auto& g = pw::bind::objectAs<cGraphics>(self);
        return pw::bind::callTyped<pw::Variant&>(
            [&](pw::Variant& matrix) {
                // A left-out argument starts as a null reference, and so does an object of another
                // class; the method is then given no matrix to fill.
                auto m = matrix.isMissing() ? pw::Ref<cMatrix>() : pw::refCast<cMatrix>(matrix.toObject());
                const int32_t s = g.GetTransform(m);
                // Assigned back in every case, because the method may have put a different object
                // into the reference than the caller passed.
                matrix = pw::Variant(pw::Ref<pw::Object>(m));
                return s;
            },
            args);
    };
    // Built on the first call and shared by all graphics from then on. The names must be spelled
    // as callers use them, fillPath with its small letter included. Native is registered under
    // DISPID_VALUE, which makes it the default property, so the object used as a plain value gives
    // its handle. Dispose names this class's own version, not the base one, so that a call by name
    // detaches the cached bitmaps too.
    static const pw::MemberTable& table = pw::permanentTable(
        pw::MemberTable()
            .method("BeginContainer", member(&cGraphics::BeginContainer))
            .method("BeginContainerRectF", member(&cGraphics::BeginContainerRectF))
            .method("BeginContainerRectFN", member(&cGraphics::BeginContainerRectFN))
            .method("BeginContainerRect", member(&cGraphics::BeginContainerRect))
            .method("BeginContainerRectN", member(&cGraphics::BeginContainerRectN))
            .method("CacheBitmap", member(&cGraphics::CacheBitmap))
            .method("Clear", member(&cGraphics::Clear))
            .method("ClearN", member(&cGraphics::ClearN))
            .method("DrawArcF", member(&cGraphics::DrawArcF))
            .method("DrawArcFN", member(&cGraphics::DrawArcFN))
            .method("DrawArc", member(&cGraphics::DrawArc))
            .method("DrawArcN", member(&cGraphics::DrawArcN))
            .method("DrawArcRectF", member(&cGraphics::DrawArcRectF))
            .method("DrawArcRectFN", member(&cGraphics::DrawArcRectFN))
            .method("DrawArcRect", member(&cGraphics::DrawArcRect))
            .method("DrawArcRectN", member(&cGraphics::DrawArcRectN))
            .method("DrawBezierF", member(&cGraphics::DrawBezierF))
            .method("DrawBezierFN", member(&cGraphics::DrawBezierFN))
            .method("DrawBezier", member(&cGraphics::DrawBezier))
            .method("DrawBezierN", member(&cGraphics::DrawBezierN))
            .method("DrawBezierPointF", member(&cGraphics::DrawBezierPointF))
            .method("DrawBezierPointFN", member(&cGraphics::DrawBezierPointFN))
            .method("DrawBezierPoint", member(&cGraphics::DrawBezierPoint))
            .method("DrawBezierPointN", member(&cGraphics::DrawBezierPointN))
            .method("DrawBeziersPointF", member(&cGraphics::DrawBeziersPointF))
            .method("DrawBeziersPointFN", member(&cGraphics::DrawBeziersPointFN))
            .method("DrawBeziersPoint", member(&cGraphics::DrawBeziersPoint))
            .method("DrawBeziersPointN", member(&cGraphics::DrawBeziersPointN))
            .method("DrawClosedCurveF", member(&cGraphics::DrawClosedCurveF))
            .method("DrawClosedCurveFN", member(&cGraphics::DrawClosedCurveFN))
            .method("DrawClosedCurve", member(&cGraphics::DrawClosedCurve))
            .method("DrawClosedCurveN", member(&cGraphics::DrawClosedCurveN))
            .method("DrawClosedCurveF2", member(&cGraphics::DrawClosedCurveF2))
            .method("DrawClosedCurveFN2", member(&cGraphics::DrawClosedCurveFN2))
            .method("DrawClosedCurve2", member(&cGraphics::DrawClosedCurve2))
            .method("DrawClosedCurveN2", member(&cGraphics::DrawClosedCurveN2))
            .method("DrawCurveF", member(&cGraphics::DrawCurveF))
            .method("DrawCurveFN", member(&cGraphics::DrawCurveFN))
            .method("DrawCurve", member(&cGraphics::DrawCurve))
            .method("DrawCurveN", member(&cGraphics::DrawCurveN))
            .method("DrawCurveF2", member(&cGraphics::DrawCurveF2))
            .method("DrawCurveFN2", member(&cGraphics::DrawCurveFN2))
            .method("DrawCurve2", member(&cGraphics::DrawCurve2))
            .method("DrawCurveN2", member(&cGraphics::DrawCurveN2))
            .method("DrawCurveF3", member(&cGraphics::DrawCurveF3))
            .method("DrawCurveFN3", member(&cGraphics::DrawCurveFN3))
            .method("DrawCurve3", member(&cGraphics::DrawCurve3))
            .method("DrawCurveN3", member(&cGraphics::DrawCurveN3))
            .method("DrawEllipseF", member(&cGraphics::DrawEllipseF))
            .method("DrawEllipseFN", member(&cGraphics::DrawEllipseFN))
            .method("DrawEllipse", member(&cGraphics::DrawEllipse))
            .method("DrawEllipseN", member(&cGraphics::DrawEllipseN))
            .method("DrawEllipseRectF", member(&cGraphics::DrawEllipseRectF))
            .method("DrawEllipseRectFN", member(&cGraphics::DrawEllipseRectFN))
            .method("DrawEllipseRect", member(&cGraphics::DrawEllipseRect))
            .method("DrawEllipseRectN", member(&cGraphics::DrawEllipseRectN))
            .method("DrawCachedBitmapV", member(&cGraphics::DrawCachedBitmapV))
            .method("DrawImagePointFv", member(&cGraphics::DrawImagePointFv))
            .method("DrawImagePointFNv", member(&cGraphics::DrawImagePointFNv))
            .method("DrawImagePointv", member(&cGraphics::DrawImagePointv))
            .method("DrawImagePointNv", member(&cGraphics::DrawImagePointNv))
            .method("DrawImageRectFv", member(&cGraphics::DrawImageRectFv))
            .method("DrawImageRectFNv", member(&cGraphics::DrawImageRectFNv))
            .method("DrawImageRectv", member(&cGraphics::DrawImageRectv))
            .method("DrawImageRectNv", member(&cGraphics::DrawImageRectNv))
            .method("DrawImageRectRectFv", member(&cGraphics::DrawImageRectRectFv))
            .method("DrawImageRectRectFNv", member(&cGraphics::DrawImageRectRectFNv))
            .method("DrawImageRectRectv", member(&cGraphics::DrawImageRectRectv))
            .method("DrawImageRectRectNv", member(&cGraphics::DrawImageRectRectNv))
            .method("DrawImagePointF", member(&cGraphics::DrawImagePointF))
            .method("DrawImagePointFN", member(&cGraphics::DrawImagePointFN))
            .method("DrawImagePoint", member(&cGraphics::DrawImagePoint))
            .method("DrawImagePointN", member(&cGraphics::DrawImagePointN))
            .method("DrawImageRectF", member(&cGraphics::DrawImageRectF))
            .method("DrawImageRectFN", member(&cGraphics::DrawImageRectFN))
            .method("DrawImageRect", member(&cGraphics::DrawImageRect))
            .method("DrawImageRectN", member(&cGraphics::DrawImageRectN))
            .method("DrawImageRectRectF", member(&cGraphics::DrawImageRectRectF))
            .method("DrawImageRectRectFN", member(&cGraphics::DrawImageRectRectFN))
            .method("DrawImageRectRect", member(&cGraphics::DrawImageRectRect))
            .method("DrawImageRectRectN", member(&cGraphics::DrawImageRectRectN))
            .method("DrawImagePointsRectF", member(&cGraphics::DrawImagePointsRectF))
            .method("DrawImagePointsRectFN", member(&cGraphics::DrawImagePointsRectFN))
            .method("DrawImagePointsRect", member(&cGraphics::DrawImagePointsRect))
            .method("DrawImagePointsRectN", member(&cGraphics::DrawImagePointsRectN))
            .method("DrawImagePointRectF", member(&cGraphics::DrawImagePointRectF))
            .method("DrawImagePointRectFN", member(&cGraphics::DrawImagePointRectFN))
            .method("DrawImagePointRect", member(&cGraphics::DrawImagePointRect))
            .method("DrawImagePointRectN", member(&cGraphics::DrawImagePointRectN))
            .method("DrawImageAffineF", member(&cGraphics::DrawImageAffineF))
            .method("DrawImageAffineFN", member(&cGraphics::DrawImageAffineFN))
            .method("DrawImageAffine", member(&cGraphics::DrawImageAffine))
            .method("DrawImageAffineN", member(&cGraphics::DrawImageAffineN))
            .method("DrawLineF", member(&cGraphics::DrawLineF))
            .method("DrawLineFN", member(&cGraphics::DrawLineFN))
            .method("DrawLine", member(&cGraphics::DrawLine))
            .method("DrawLineN", member(&cGraphics::DrawLineN))
            .method("DrawLinePointF", member(&cGraphics::DrawLinePointF))
            .method("DrawLinePointFN", member(&cGraphics::DrawLinePointFN))
            .method("DrawLinePoint", member(&cGraphics::DrawLinePoint))
            .method("DrawLinePointN", member(&cGraphics::DrawLinePointN))
            .method("DrawLinesPointF", member(&cGraphics::DrawLinesPointF))
            .method("DrawLinesPointFN", member(&cGraphics::DrawLinesPointFN))
            .method("DrawLinesPoint", member(&cGraphics::DrawLinesPoint))
            .method("DrawLinesPointN", member(&cGraphics::DrawLinesPointN))
            .method("DrawPath", member(&cGraphics::DrawPath))
            .method("DrawPathN", member(&cGraphics::DrawPathN))
            .method("DrawPieF", member(&cGraphics::DrawPieF))
            .method("DrawPieFN", member(&cGraphics::DrawPieFN))
            .method("DrawPie", member(&cGraphics::DrawPie))
            .method("DrawPieN", member(&cGraphics::DrawPieN))
            .method("DrawPieRectF", member(&cGraphics::DrawPieRectF))
            .method("DrawPieRectFN", member(&cGraphics::DrawPieRectFN))
            .method("DrawPieRect", member(&cGraphics::DrawPieRect))
            .method("DrawPieRectN", member(&cGraphics::DrawPieRectN))
            .method("DrawPolygonF", member(&cGraphics::DrawPolygonF))
            .method("DrawPolygonFN", member(&cGraphics::DrawPolygonFN))
            .method("DrawPolygon", member(&cGraphics::DrawPolygon))
            .method("DrawPolygonN", member(&cGraphics::DrawPolygonN))
            .method("DrawRectangleF", member(&cGraphics::DrawRectangleF))
            .method("DrawRectangleFN", member(&cGraphics::DrawRectangleFN))
            .method("DrawRectangle", member(&cGraphics::DrawRectangle))
            .method("DrawRectangleN", member(&cGraphics::DrawRectangleN))
            .method("DrawRectangleRectF", member(&cGraphics::DrawRectangleRectF))
            .method("DrawRectangleRectFN", member(&cGraphics::DrawRectangleRectFN))
            .method("DrawRectangleRect", member(&cGraphics::DrawRectangleRect))
            .method("DrawRectangleRectN", member(&cGraphics::DrawRectangleRectN))
            .method("DrawRectanglesRectF", member(&cGraphics::DrawRectanglesRectF))
            .method("DrawRectanglesRectFN", member(&cGraphics::DrawRectanglesRectFN))
            .method("DrawRectanglesRect", member(&cGraphics::DrawRectanglesRect))
            .method("DrawRectanglesRectN", member(&cGraphics::DrawRectanglesRectN))
            .method("DrawStringF", member(&cGraphics::DrawStringF))
            .method("DrawStringFN", member(&cGraphics::DrawStringFN))
            .method("DrawStringPointF", member(&cGraphics::DrawStringPointF))
            .method("DrawStringPointFN", member(&cGraphics::DrawStringPointFN))
            .method("DrawStringPointF2", member(&cGraphics::DrawStringPointF2))
            .method("DrawStringPointFN2", member(&cGraphics::DrawStringPointFN2))
            .method("DrawStringF2", member(&cGraphics::DrawStringF2))
            .method("DrawStringFN2", member(&cGraphics::DrawStringFN2))
            .method("DrawStringRectF", member(&cGraphics::DrawStringRectF))
            .method("DrawStringRectFN", member(&cGraphics::DrawStringRectFN))
            .method("DrawString", member(&cGraphics::DrawString))
            .method("DrawDriverString", member(&cGraphics::DrawDriverString))
            .method("DrawDriverStringN", member(&cGraphics::DrawDriverStringN))
            .method("DrawSpotLight", member(&cGraphics::DrawSpotLight))
            .method("MeasureStringPoint", member(&cGraphics::MeasureStringPoint))
            .method("MeasureStringPointN", member(&cGraphics::MeasureStringPointN))
            .method("MeasureStringPointFormat", member(&cGraphics::MeasureStringPointFormat))
            .method("MeasureStringPointFormatN", member(&cGraphics::MeasureStringPointFormatN))
            .method("MeasureStringRect", member(&cGraphics::MeasureStringRect))
            .method("MeasureStringRectN", member(&cGraphics::MeasureStringRectN))
            .method("MeasureStringRectFormat",
                    countsWrittenBack<&cGraphics::MeasureStringRectFormat, const QString&, const pw::Ref<cFont>&,
                                      const pw::Ref<cRectF>&, const pw::Ref<cStringFormat>&, pw::Ref<cRectF>&,
                                      const pw::Variant&>())
            .method("MeasureStringRectFormatN",
                    countsWrittenBack<&cGraphics::MeasureStringRectFormatN, const QString&, int32_t, const RECTF&,
                                      int32_t, RECTF&, const pw::Variant&>())
            .method("MeasureStringSizeFormat",
                    countsWrittenBack<&cGraphics::MeasureStringSizeFormat, const QString&, const pw::Ref<cFont>&,
                                      const pw::Ref<cSizeF>&, const pw::Ref<cStringFormat>&, pw::Ref<cSizeF>&,
                                      const pw::Variant&>())
            .method("MeasureStringSizeFormatN",
                    countsWrittenBack<&cGraphics::MeasureStringSizeFormatN, const QString&, int32_t, const SIZEF&,
                                      int32_t, SIZEF&, const pw::Variant&>())
            .method("EndContainer", member(&cGraphics::EndContainer))
            .method("ExcludeClipSizeF", member(&cGraphics::ExcludeClipSizeF))
            .method("ExcludeClipSize", member(&cGraphics::ExcludeClipSize))
            .method("ExcludeClipRectF", member(&cGraphics::ExcludeClipRectF))
            .method("ExcludeClipRectFN", member(&cGraphics::ExcludeClipRectFN))
            .method("ExcludeClipRect", member(&cGraphics::ExcludeClipRect))
            .method("ExcludeClipRectN", member(&cGraphics::ExcludeClipRectN))
            .method("FillClosedCurveF", member(&cGraphics::FillClosedCurveF))
            .method("FillClosedCurveFN", member(&cGraphics::FillClosedCurveFN))
            .method("FillClosedCurve", member(&cGraphics::FillClosedCurve))
            .method("FillClosedCurveN", member(&cGraphics::FillClosedCurveN))
            .method("FillClosedCurveF2", member(&cGraphics::FillClosedCurveF2))
            .method("FillClosedCurveFN2", member(&cGraphics::FillClosedCurveFN2))
            .method("FillClosedCurve2", member(&cGraphics::FillClosedCurve2))
            .method("FillClosedCurveN2", member(&cGraphics::FillClosedCurveN2))
            .method("FillEllipseF", member(&cGraphics::FillEllipseF))
            .method("FillEllipseFN", member(&cGraphics::FillEllipseFN))
            .method("FillEllipse", member(&cGraphics::FillEllipse))
            .method("FillEllipseN", member(&cGraphics::FillEllipseN))
            .method("FillEllipseRectF", member(&cGraphics::FillEllipseRectF))
            .method("FillEllipseRectFN", member(&cGraphics::FillEllipseRectFN))
            .method("FillEllipseRect", member(&cGraphics::FillEllipseRect))
            .method("FillEllipseRectN", member(&cGraphics::FillEllipseRectN))
            .method("fillPath", member(&cGraphics::fillPath))
            .method("FillPathN", member(&cGraphics::FillPathN))
            .method("FillPieF", member(&cGraphics::FillPieF))
            .method("FillPieFN", member(&cGraphics::FillPieFN))
            .method("FillPie", member(&cGraphics::FillPie))
            .method("FillPieN", member(&cGraphics::FillPieN))
            .method("FillPieRectF", member(&cGraphics::FillPieRectF))
            .method("FillPieRectFN", member(&cGraphics::FillPieRectFN))
            .method("FillPieRect", member(&cGraphics::FillPieRect))
            .method("FillPieRectN", member(&cGraphics::FillPieRectN))
            .method("FillPolygonF", member(&cGraphics::FillPolygonF))
            .method("FillPolygonFN", member(&cGraphics::FillPolygonFN))
            .method("FillPolygon", member(&cGraphics::FillPolygon))
            .method("FillPolygonN", member(&cGraphics::FillPolygonN))
            .method("FillRectangleF", member(&cGraphics::FillRectangleF))
            .method("FillRectangleFN", member(&cGraphics::FillRectangleFN))
            .method("FillRectangle", member(&cGraphics::FillRectangle))
            .method("FillRectangleN", member(&cGraphics::FillRectangleN))
            .method("FillRectangleRectF", member(&cGraphics::FillRectangleRectF))
            .method("FillRectangleRectFN", member(&cGraphics::FillRectangleRectFN))
            .method("FillRectangleRect", member(&cGraphics::FillRectangleRect))
            .method("FillRectangleRectN", member(&cGraphics::FillRectangleRectN))
            .method("FillRectanglesRectF", member(&cGraphics::FillRectanglesRectF))
            .method("FillRectanglesRectFN", member(&cGraphics::FillRectanglesRectFN))
            .method("FillRectanglesRect", member(&cGraphics::FillRectanglesRect))
            .method("FillRectanglesRectN", member(&cGraphics::FillRectanglesRectN))
            .method("Flush", member(&cGraphics::Flush))
            .method("GetClipBoundsRectF", member(&cGraphics::GetClipBoundsRectF))
            .method("GetClipBoundsRectFN", member(&cGraphics::GetClipBoundsRectFN))
            .method("GetClipBoundsRect", member(&cGraphics::GetClipBoundsRect))
            .method("GetClipBoundsRectN", member(&cGraphics::GetClipBoundsRectN))
            .method("GetCompositingMode", member(&cGraphics::GetCompositingMode))
            .method("GetCompositingQuality", member(&cGraphics::GetCompositingQuality))
            .method("GetDpiX", member(&cGraphics::GetDpiX))
            .method("GetDpiY", member(&cGraphics::GetDpiY))
            .method("GetHalftonePalette", member(&cGraphics::GetHalftonePalette))
            .method("GetHDC", member(&cGraphics::GetHDC))
            .method("GetInterpolationMode", member(&cGraphics::GetInterpolationMode))
            .method("GetLastStatus", member<cGraphics>(&NativeWrapper::GetLastStatus))
            .method("GetNearestColor", member(&cGraphics::GetNearestColor))
            .method("GetNearestColorN", nearestColorN)
            .method("GetPageScale", member(&cGraphics::GetPageScale))
            .method("GetPageUnit", member(&cGraphics::GetPageUnit))
            .method("GetPixelOffsetMode", member(&cGraphics::GetPixelOffsetMode))
            .method("GetRenderingOrigin", renderingOrigin)
            .method("GetSmoothingMode", member(&cGraphics::GetSmoothingMode))
            .method("GetTextContrast", member(&cGraphics::GetTextContrast))
            .method("GetTransform", getTransform)
            .method("GetTextRenderingHint", member(&cGraphics::GetTextRenderingHint))
            .method("GetVisibleClipBoundsRectF", member(&cGraphics::GetVisibleClipBoundsRectF))
            .method("GetVisibleClipBoundsRectFN", member(&cGraphics::GetVisibleClipBoundsRectFN))
            .method("GetVisibleClipBoundsRect", member(&cGraphics::GetVisibleClipBoundsRect))
            .method("GetVisibleClipBoundsRectN", member(&cGraphics::GetVisibleClipBoundsRectN))
            .method("IntersectClipSizeF", member(&cGraphics::IntersectClipSizeF))
            .method("IntersectClipSize", member(&cGraphics::IntersectClipSize))
            .method("IntersectClipRectF", member(&cGraphics::IntersectClipRectF))
            .method("IntersectClipRectFN", member(&cGraphics::IntersectClipRectFN))
            .method("IntersectClipRect", member(&cGraphics::IntersectClipRect))
            .method("IntersectClipRectN", member(&cGraphics::IntersectClipRectN))
            .method("IsClipEmpty", member(&cGraphics::IsClipEmpty))
            .method("IsVisibleF", member(&cGraphics::IsVisibleF))
            .method("IsVisible", member(&cGraphics::IsVisible))
            .method("IsVisiblePointF", member(&cGraphics::IsVisiblePointF))
            .method("IsVisiblePointFN", member(&cGraphics::IsVisiblePointFN))
            .method("IsVisiblePoint", member(&cGraphics::IsVisiblePoint))
            .method("IsVisiblePointN", member(&cGraphics::IsVisiblePointN))
            .method("IsVisibleSizeF", member(&cGraphics::IsVisibleSizeF))
            .method("IsVisibleSize", member(&cGraphics::IsVisibleSize))
            .method("IsVisibleRectF", member(&cGraphics::IsVisibleRectF))
            .method("IsVisibleRectFN", member(&cGraphics::IsVisibleRectFN))
            .method("IsVisibleRect", member(&cGraphics::IsVisibleRect))
            .method("IsVisibleRectN", member(&cGraphics::IsVisibleRectN))
            .method("IsVisibleClipEmpty", member(&cGraphics::IsVisibleClipEmpty))
            .method("MultiplyTransform", member(&cGraphics::MultiplyTransform))
            .method("MultiplyTransformN", member(&cGraphics::MultiplyTransformN))
            .get("Native", member<cGraphics>(&NativeWrapper::Native), pw::DISPID_VALUE)
            .method("ReleaseHDC", member(&cGraphics::ReleaseHDC))
            .method("ResetClip", member(&cGraphics::ResetClip))
            .method("ResetTransform", member(&cGraphics::ResetTransform))
            .method("Restore", member(&cGraphics::Restore))
            .method("RotateTransform", member(&cGraphics::RotateTransform))
            .method("Save", member(&cGraphics::Save))
            .method("ScaleTransform", member(&cGraphics::ScaleTransform))
            .method("SetClipGraphics", member(&cGraphics::SetClipGraphics))
            .method("SetClipGraphicsPath", member(&cGraphics::SetClipGraphicsPath))
            .method("SetClipGraphicsPathN", member(&cGraphics::SetClipGraphicsPathN))
            .method("SetClipRect", member(&cGraphics::SetClipRect))
            .method("SetClipRectN", member(&cGraphics::SetClipRectN))
            .method("SetClipRectF", member(&cGraphics::SetClipRectF))
            .method("SetClipRectFN", member(&cGraphics::SetClipRectFN))
            .method("SetClipHRGN", member(&cGraphics::SetClipHRGN))
            .method("SetCompositingMode", member(&cGraphics::SetCompositingMode))
            .method("SetCompositingQuality", member(&cGraphics::SetCompositingQuality))
            .method("SetInterpolationMode", member(&cGraphics::SetInterpolationMode))
            .method("SetPageScale", member(&cGraphics::SetPageScale))
            .method("SetPageUnit", member(&cGraphics::SetPageUnit))
            .method("SetPixelOffsetMode", member(&cGraphics::SetPixelOffsetMode))
            .method("SetRenderingOrigin", member(&cGraphics::SetRenderingOrigin))
            .method("SetSmoothingMode", member(&cGraphics::SetSmoothingMode))
            .method("SetTextContrast", member(&cGraphics::SetTextContrast))
            .method("SetTextRenderingHint", member(&cGraphics::SetTextRenderingHint))
            .method("SetTransform", member(&cGraphics::SetTransform))
            .method("SetTransformN", member(&cGraphics::SetTransformN))
            .method("TransformPointsF", member(&cGraphics::TransformPointsF))
            .method("TransformPointsFN", member(&cGraphics::TransformPointsFN))
            .method("TransformPoints", member(&cGraphics::TransformPoints))
            .method("TransformPointsN", member(&cGraphics::TransformPointsN))
            .method("TranslateClipF", member(&cGraphics::TranslateClipF))
            .method("TranslateClip", member(&cGraphics::TranslateClip))
            .method("TranslateTransform", member(&cGraphics::TranslateTransform))
            .method("CreateFromHDC", member(&cGraphics::CreateFromHDC))
            .method("CreateFromHDCDevice", member(&cGraphics::CreateFromHDCDevice))
            .method("CreateFromHWnd", member(&cGraphics::CreateFromHWnd))
            .method("CreateFromImage", member(&cGraphics::CreateFromImage))
            .method("CreateFromImageN", member(&cGraphics::CreateFromImageN))
            .method("Dispose", member<cGraphics>(&cGraphics::Dispose))
            .method("IsAvailable", member<cGraphics>(&NativeWrapper::IsAvailable)));
    return &table;
}

}  // namespace paintwell
