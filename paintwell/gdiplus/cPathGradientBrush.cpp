/*
 * Wraps a GDI+ path gradient brush for callers that reach its members by name, passing its native
 * handle to the flat GDI+ functions and turning the answers into objects, records or arrays. The
 * handle lives in an inner cBrush: the create forms drop the old brush, make a new one and store
 * it there through created(), and the later calls read it back through handle(). Results pass
 * through keep(), so the last status stays readable after property calls that return no status
 * themselves. Object forms mostly unwrap their argument and go on to the matching N form, which
 * works on plain numbers and records. The member table at the end ties the script names to these
 * methods.
 */
#include "paintwell/gdiplus/cPathGradientBrush.h"

#include "paintwell/gdiplus/GradientArrays.h"
#include "paintwell/gdiplus/ValueBinding.h"
#include "paintwell/gdiplus/cBlend.h"
#include "paintwell/gdiplus/cColor.h"
#include "paintwell/gdiplus/cGraphicsPath.h"
#include "paintwell/gdiplus/cMatrix.h"
#include "paintwell/gdiplus/cPoint.h"
#include "paintwell/gdiplus/cRect.h"
#include "platform/ClassRegistry.h"
#include "platform/Error.h"
#include "platform/graphics/GdipDraw.h"
#include "platform/graphics/GdipPath.h"

namespace paintwell {

namespace gdip = pw::gdip;
using namespace gradientarrays;

namespace {
// Registers the factory while statics are initialised, so nothing else in the code needs to refer
// to this constant. The lambda returns the new brush as a plain object reference, the form the
// registry works with.
const pw::ClassRegistration pathGradientBrushClass{
    kLibraryName, "cPathGradientBrush", [] { return pw::Ref<pw::Object>(pw::makeRef<cPathGradientBrush>()); }};

// A missing order means 0, which is prepend; any other number is cast as it stands and left for
// GDI+ to judge.
gdip::MatrixOrder pathOrderOf(const pw::Variant& v) { return gdip::MatrixOrder(optionalArg<int32_t>(v, 0)); }
// GDI+ keeps the centre in floats, so the integer getter rounds each coordinate by itself here.
// The fraction is lost: reading a centre with GetCenterPointN and writing it back with
// SetCenterPointN can move it.
POINT roundedPoint(const gdip::PointF& p) { return {mGDIPlus::RoundToLong(p.X), mGDIPlus::RoundToLong(p.Y)}; }
}  // namespace

// Common end of the create forms that reach GDI+. It runs on failure too, so the inner brush
// receives the handle and the status together, and this wrapper keeps the same status as its inner
// brush.
int32_t cPathGradientBrush::created(gdip::Status status, NativeHandle brush)
{
    inner()->fSetNative(brush, int32_t(status));
    return keep(status);
}

// Returns an object even when cloning fails, so callers must look at the status and not test for
// nothing. That status is stored in three places: this brush, the clone and the clone's inner
// brush.
pw::Ref<cPathGradientBrush> cPathGradientBrush::Clone()
{
    NativeHandle copy = 0;
    const int32_t status = keep(gdip::cloneBrush(handle(), copy));
    auto clone = pw::makeRef<cPathGradientBrush>();
    clone->inner()->fSetNative(copy, status);
    clone->keep(status);
    return clone;
}

int32_t cPathGradientBrush::Create(const pw::Ref<cGraphicsPath>& path)
{
    // Disposing comes before the argument check, so a missing path still gives up the brush held
    // so far. A failed create therefore does not leave the earlier brush in use.
    Dispose();
    if (!path) return keep(qoInvalidParameter);
    return CreateN(path->Native());
}

int32_t cPathGradientBrush::CreateN(int32_t lGraphicsPath)
{
    // Create has already disposed when it arrives here, so Dispose must bear being called twice in
    // a row. Direct callers of CreateN rely on this call.
    Dispose();
    // Starts at 0 so that a failed call that writes nothing stores no handle in created().
    NativeHandle h = 0;
    const auto s = gdip::createPathGradientFromPath(NativeHandle(lGraphicsPath), h);
    return created(s, h);
}

// Shared by the four point-array forms. An empty optional means the array could not be read as
// asked; it ends with the invalid parameter status and no native call, but after the old brush is
// gone.
int32_t cPathGradientBrush::createFrom(const std::optional<std::vector<gdip::PointF>>& points,
                                       const pw::Variant& uWrapMode)
{
    Dispose();
    if (!points) return keep(qoInvalidParameter);
    NativeHandle h = 0;
    // A missing wrap mode becomes Clamp; a given number is cast without a check here.
    const auto s = gdip::createPathGradient(
        *points, gdip::WrapMode(optionalArg<int32_t>(uWrapMode, int32_t(gdip::WrapMode::Clamp))), h);
    return created(s, h);
}

// The four forms differ only in the template arguments: PointF or POINT as the element type, and
// true for the N forms, false for the others. The array is read before createFrom disposes the old
// brush.
int32_t cPathGradientBrush::CreatePointF(const pw::Variant& uPoints, int32_t lCount, const pw::Variant& uWrapMode)
{
    return createFrom(pointarrays::layerItemsOf<PointF, false>(uPoints, lCount), uWrapMode);
}

int32_t cPathGradientBrush::CreatePoint(const pw::Variant& uPoints, int32_t lCount, const pw::Variant& uWrapMode)
{
    return createFrom(pointarrays::layerItemsOf<POINT, false>(uPoints, lCount), uWrapMode);
}

int32_t cPathGradientBrush::CreatePointFN(const pw::Variant& uPoints, int32_t lCount, const pw::Variant& uWrapMode)
{
    return createFrom(pointarrays::layerItemsOf<PointF, true>(uPoints, lCount), uWrapMode);
}

int32_t cPathGradientBrush::CreatePointN(const pw::Variant& uPoints, int32_t lCount, const pw::Variant& uWrapMode)
{
    return createFrom(pointarrays::layerItemsOf<POINT, true>(uPoints, lCount), uWrapMode);
}

// Blend and preset objects.

pw::Ref<cBlend> cPathGradientBrush::blend()
{
    // The count must be fetched first, because the vectors passed to the second call tell it how
    // many entries to fill. If either call fails the answer is nothing, and the kept status tells
    // why.
    int32_t count = 0;
    if (keep(gdip::getPathGradientBlendCount(handle(), count)) != qoOk) return {};
    std::vector<float> factors(static_cast<size_t>(count)), positions(static_cast<size_t>(count));
    if (keep(gdip::getPathGradientBlend(handle(), factors, positions)) != qoOk) return {};
    auto b = pw::makeRef<cBlend>();
    b->Create2(singlesArray(factors), singlesArray(positions), count);
    return b;
}

// Takes the factors and positions out of the object and sets them in one native call. As a
// property assignment it returns nothing; a failure shows only in the last status.
void cPathGradientBrush::Letblend(const pw::Ref<cBlend>& value)
{
    if (!value) {
        keep(qoInvalidParameter);
        return;
    }
    // An empty blend is ignored: no native call is made, the brush keeps its present blend and the
    // last status stays as it was.
    if (value->Count() == 0) return;
    // Both arrays are read with the same count, so factor i and position i stay paired. If either
    // cannot be read, neither is sent.
    const auto factors = pointarrays::singlesOf(value->Factors(), pw::Variant(value->Count()));
    const auto positions = pointarrays::singlesOf(value->positions(), pw::Variant(value->Count()));
    if (!factors || !positions) {
        keep(qoInvalidParameter);
        return;
    }
    keep(gdip::setPathGradientBlend(handle(), *factors, *positions));
}

// Reads the preset colours in the same two steps as blend(), count first and then the entries.
pw::Ref<cColorBlend> cPathGradientBrush::InterpolationColors()
{
    int32_t count = 0;
    if (keep(gdip::getPathGradientPresetBlendCount(handle(), count)) != qoOk) return {};
    // A brush without preset colours ends here with a raised error, not with an empty object. The
    // status kept just before is still Ok, so the last status does not show this case; callers
    // have to handle the error.
    if (count < 1) pw::raise(pw::err::kSubscriptOutOfRange, "Paintwell.cPathGradientBrush");
    std::vector<uint32_t> colours(static_cast<size_t>(count));
    std::vector<float> positions(static_cast<size_t>(count));
    if (keep(gdip::getPathGradientPresetBlend(handle(), colours, positions)) != qoOk) return {};
    auto c = pw::makeRef<cColorBlend>();
    c->Create2(longsArray(colours), singlesArray(positions), count);
    return c;
}

// Counterpart of InterpolationColors. Unlike reading, assigning an empty object raises nothing: it
// returns at the zero count with brush and status unchanged.
void cPathGradientBrush::LetInterpolationColors(const pw::Ref<cColorBlend>& value)
{
    if (!value) {
        keep(qoInvalidParameter);
        return;
    }
    if (value->Count() == 0) return;
    // The colours are read as plain ARGB numbers and cut to the object's own count, the same one
    // used for the positions.
    const auto colours = argbsOf(value->Argbs(), value->Count());
    const auto positions = pointarrays::singlesOf(value->positions(), pw::Variant(value->Count()));
    if (!colours || !positions) {
        keep(qoInvalidParameter);
        return;
    }
    keep(gdip::setPathGradientPresetBlend(handle(), *colours, *positions));
}

// Centre, focus, gamma and boundary.

pw::Ref<cColor> cPathGradientBrush::CenterColor()
{
    // Starts as nothing so that GetCenterColor makes a new object; each read thus gives the caller
    // a colour of its own.
    pw::Ref<cColor> c;
    return GetCenterColor(c) == qoOk ? c : pw::Ref<cColor>();
}

void cPathGradientBrush::LetCenterColor(const pw::Ref<cColor>& value) { SetCenterColor(value); }

int32_t cPathGradientBrush::CenterColorN()
{
    gdip::ARGB c = 0;
    // The 32 bits are kept and only the sign changes: opaque blue, 0xFF0000FF, is answered as
    // -16776961. A failed read answers 0, which is also the value of fully transparent black, so
    // only the status can tell the two apart.
    return keep(gdip::getPathGradientCenterColor(handle(), c)) == qoOk ? int32_t(c) : 0;
}

void cPathGradientBrush::LetCenterColorN(int32_t value) { SetCenterColorN(value); }

pw::Ref<cPointF> cPathGradientBrush::CenterPointF()
{
    pw::Ref<cPointF> p;
    return GetCenterPointF(p) == qoOk ? p : pw::Ref<cPointF>();
}

void cPathGradientBrush::LetCenterPointF(const pw::Ref<cPointF>& value) { SetCenterPointF(value); }

PointF cPathGradientBrush::CenterPointFN()
{
    // No status check is needed here, since GetCenterPointFN writes the record on failure too and
    // then sets it to its default value.
    PointF p;
    GetCenterPointFN(p);
    return p;
}

void cPathGradientBrush::LetCenterPointFN(const PointF& value) { SetCenterPointFN(value); }

pw::Ref<cPoint> cPathGradientBrush::CenterPoint()
{
    pw::Ref<cPoint> p;
    return GetCenterPoint(p) == qoOk ? p : pw::Ref<cPoint>();
}

void cPathGradientBrush::LetCenterPoint(const pw::Ref<cPoint>& value) { SetCenterPoint(value); }

POINT cPathGradientBrush::CenterPointN()
{
    POINT p;
    GetCenterPointN(p);
    return p;
}

void cPathGradientBrush::LetCenterPointN(const POINT& value) { SetCenterPointN(value); }

pw::Ref<cPointF> cPathGradientBrush::FocusScales()
{
    // On failure the object form answers nothing, while FocusScalesN answers a default record that
    // may look like a real pair of scales.
    float x = 0, y = 0;
    if (keep(gdip::getPathGradientFocusScales(handle(), x, y)) != qoOk) return {};
    auto p = pw::makeRef<cPointF>();
    p->Create(x, y);
    return p;
}

void cPathGradientBrush::LetFocusScales(const pw::Ref<cPointF>& value)
{
    if (!value) {
        keep(qoInvalidParameter);
        return;
    }
    // SetFocusScales takes the two numbers directly, so this form and the N form meet in the same
    // native call.
    SetFocusScales(value->X(), value->Y());
}

PointF cPathGradientBrush::FocusScalesN()
{
    float x = 0, y = 0;
    if (keep(gdip::getPathGradientFocusScales(handle(), x, y)) != qoOk) return {};
    return {x, y};
}

void cPathGradientBrush::LetFocusScalesN(const PointF& value) { SetFocusScales(value.X, value.Y); }

pw::Ref<cGraphicsPath> cPathGradientBrush::GraphicsPath()
{
    // Never ends as nothing, unlike CenterColor: GetGraphicsPath makes the object even when it
    // fails. The failed path then carries handle 0 and the status.
    pw::Ref<cGraphicsPath> path;
    GetGraphicsPath(path);
    return path;
}

// The caller chooses the number of entries, normally from GetBlendCount. With lCount 3, two
// vectors of three zeros are passed to GDI+ to be filled.
int32_t cPathGradientBrush::GetBlend(int32_t lCount, pw::Variant& blendFactorsReturn, pw::Variant& blendPositionsReturn)
{
    if (lCount < 1) return keep(qoInvalidParameter);
    std::vector<float> factors(size_t(lCount), 0.0f), positions(size_t(lCount), 0.0f);
    const int32_t s = keep(gdip::getPathGradientBlend(handle(), factors, positions));
    // Both arrays are handed back whatever the status, so on failure the caller's variants are
    // still replaced. Check the returned status before using them.
    blendFactorsReturn = singlesArray(factors);
    blendPositionsReturn = singlesArray(positions);
    return s;
}

int32_t cPathGradientBrush::GetBlendCount(pw::Variant& lCountReturn)
{
    int32_t n = 0;
    const int32_t s = keep(gdip::getPathGradientBlendCount(handle(), n));
    // On failure the caller's variable keeps its old value. The other count getters of this shape
    // follow the same rule.
    if (s == qoOk) lCountReturn = pw::Variant(n);
    return s;
}

int32_t cPathGradientBrush::GetCenterColor(pw::Ref<cColor>& ColorReturn)
{
    gdip::ARGB c = 0;
    const int32_t s = keep(gdip::getPathGradientCenterColor(handle(), c));
    if (s != qoOk) return s;
    // An object passed in is reused, so others who hold it see the new colour too; only an empty
    // reference gets a new one. This comes after the status check, so a failed read leaves the
    // argument alone.
    if (!ColorReturn) ColorReturn = pw::makeRef<cColor>();
    ColorReturn->SetValue(int32_t(c));
    return s;
}

int32_t cPathGradientBrush::GetCenterColorN(pw::Variant& ColorReturn)
{
    gdip::ARGB c = 0;
    const int32_t s = keep(gdip::getPathGradientCenterColor(handle(), c));
    if (s == qoOk) ColorReturn = pw::Variant(int32_t(c));
    return s;
}

// Works through the record form, which makes the native call and keeps the status; this method
// only wraps the result. The integer form below does the same with GetCenterPointN.
int32_t cPathGradientBrush::GetCenterPointF(pw::Ref<cPointF>& PtReturn)
{
    PointF p;
    const int32_t s = GetCenterPointFN(p);
    if (s != qoOk) return s;
    if (!PtReturn) PtReturn = pw::makeRef<cPointF>();
    PtReturn->CreateFromType(p);
    return s;
}

int32_t cPathGradientBrush::GetCenterPoint(pw::Ref<cPoint>& PtReturn)
{
    POINT p;
    const int32_t s = GetCenterPointN(p);
    if (s != qoOk) return s;
    if (!PtReturn) PtReturn = pw::makeRef<cPoint>();
    PtReturn->CreateFromType(p);
    return s;
}

int32_t cPathGradientBrush::GetCenterPointFN(PointF& PtReturn)
{
    gdip::PointF p;
    const int32_t s = keep(gdip::getPathGradientCenterPoint(handle(), p));
    // Record results are cleared on failure, while object and variant results of the centre
    // getters are left as they were. The property reads rely on this clearing.
    PtReturn = s == qoOk ? PointF{p.X, p.Y} : PointF{};
    return s;
}

int32_t cPathGradientBrush::GetCenterPointN(POINT& PtReturn)
{
    gdip::PointF p;
    const int32_t s = keep(gdip::getPathGradientCenterPoint(handle(), p));
    PtReturn = s == qoOk ? roundedPoint(p) : POINT{};
    return s;
}

int32_t cPathGradientBrush::GetFocusScales(pw::Variant& xReturn, pw::Variant& yReturn)
{
    float x = 0, y = 0;
    const int32_t s = keep(gdip::getPathGradientFocusScales(handle(), x, y));
    // Both values are written together or not at all, so the caller cannot end up with a new x
    // beside an old y.
    if (s == qoOk) {
        xReturn = pw::Variant(x);
        yReturn = pw::Variant(y);
    }
    return s;
}

bool cPathGradientBrush::GetGammaCorrection()
{
    bool on = false;
    // A failed read also answers false, so false alone does not prove that gamma correction is
    // off; the last status tells.
    return keep(gdip::getPathGradientGammaCorrection(handle(), on)) == qoOk && on;
}

// GDI+ copies the boundary into a path that must already exist, so an empty native path is created
// first and filled by the second call.
int32_t cPathGradientBrush::GetGraphicsPath(pw::Ref<cGraphicsPath>& pathReturn)
{
    NativeHandle path = 0;
    gdip::Status s = gdip::createPath(gdip::FillMode::Alternate, path);
    if (s == gdip::Status::Ok) s = gdip::getPathGradientPath(handle(), path);
    // Covers the case where the path was created but could not be filled: it is deleted here,
    // since no wrapper owns it yet. Setting it to 0 keeps the deleted handle from reaching
    // fSetNative below.
    if (s != gdip::Status::Ok && path) {
        gdip::deletePath(path);
        path = 0;
    }
    keep(s);
    if (!pathReturn) pathReturn = pw::makeRef<cGraphicsPath>();
    // Runs on failure as well, so a path object passed in loses what it held and takes handle 0
    // with the failing status.
    pathReturn->fSetNative(path, int32_t(s));
    return int32_t(s);
}

int32_t cPathGradientBrush::GetInterpolationColorCount(pw::Variant& lCountReturn)
{
    int32_t n = 0;
    const int32_t s = keep(gdip::getPathGradientPresetBlendCount(handle(), n));
    if (s == qoOk) lCountReturn = pw::Variant(n);
    return s;
}

int32_t cPathGradientBrush::GetInterpolationColors(int32_t lCount, pw::Variant& presetColorsReturn,
                                                   pw::Variant& blendPositionsReturn)
{
    // A count below 1 is answered with a status here, but the N form raises an error for the same
    // input and leaves the last status unchanged.
    if (lCount < 1) return keep(qoInvalidParameter);
    std::vector<uint32_t> colours(size_t(lCount), 0);
    std::vector<float> positions(size_t(lCount), 0.0f);
    const int32_t s = keep(gdip::getPathGradientPresetBlend(handle(), colours, positions));
    blendPositionsReturn = singlesArray(positions);
    // Only the colours wait for success; the positions have been written by then in any case.
    // After a failure the caller may hold new positions beside its old colours.
    if (s == qoOk) presetColorsReturn = colourObjectsArray(colours);
    return s;
}

int32_t cPathGradientBrush::GetInterpolationColorsN(int32_t lCount, pw::Variant& presetColorsReturn,
                                                    pw::Variant& blendPositionsReturn)
{
    // Raised before any native call. Code that moves between the two forms must move its handling
    // of a bad count as well.
    if (lCount < 1) pw::raise(pw::err::kSubscriptOutOfRange, "Paintwell.cPathGradientBrush");
    std::vector<uint32_t> colours(size_t(lCount), 0);
    std::vector<float> positions(size_t(lCount), 0.0f);
    const int32_t s = keep(gdip::getPathGradientPresetBlend(handle(), colours, positions));
    // Unlike the object form, both arrays are replaced even when the call failed.
    presetColorsReturn = longsArray(colours);
    blendPositionsReturn = singlesArray(positions);
    return s;
}

int32_t cPathGradientBrush::GetPointCount(pw::Variant& lCountReturn)
{
    int32_t n = 0;
    const int32_t s = keep(gdip::getPathGradientPointCount(handle(), n));
    if (s == qoOk) lCountReturn = pw::Variant(n);
    return s;
}

// Goes through GetRectangleFN, which calls GDI+ and keeps the status. The caller's object is
// touched only on success, and an empty reference gets a new one.
int32_t cPathGradientBrush::GetRectangleF(pw::Ref<cRectF>& rectReturn)
{
    RECTF r;
    const int32_t s = GetRectangleFN(r);
    if (s != qoOk) return s;
    if (!rectReturn) rectReturn = pw::makeRef<cRectF>();
    rectReturn->CreateFromType(r);
    return s;
}

int32_t cPathGradientBrush::GetRectangle(pw::Ref<cRect>& rectReturn)
{
    paintwell::RECT r;
    const int32_t s = GetRectangleN(r);
    if (s != qoOk) return s;
    if (!rectReturn) rectReturn = pw::makeRef<cRect>();
    rectReturn->CreateFromType(r);
    return s;
}

int32_t cPathGradientBrush::GetRectangleFN(RECTF& rectReturn)
{
    gdip::RectF r;
    const int32_t s = keep(gdip::getPathGradientRect(handle(), r));
    // A failed call clears the record, so old bounds cannot be mistaken for the current ones.
    rectReturn = s == qoOk ? RECTF{r.X, r.Y, r.Width, r.Height} : RECTF{};
    return s;
}

int32_t cPathGradientBrush::GetRectangleN(paintwell::RECT& rectReturn)
{
    gdip::Rect r;
    // Asks GDI+ for its own integer rectangle and does not round the float one, so the two forms
    // need not agree with roundedPoint's way of rounding.
    const int32_t s = keep(gdip::getPathGradientRectI(handle(), r));
    rectReturn = s == qoOk ? paintwell::RECT{r.X, r.Y, r.Width, r.Height} : paintwell::RECT{};
    return s;
}

int32_t cPathGradientBrush::GetSurroundColorCount(pw::Variant& lCountReturn)
{
    int32_t n = 0;
    const int32_t s = keep(gdip::getPathGradientSurroundColorCount(handle(), n));
    if (s == qoOk) lCountReturn = pw::Variant(n);
    return s;
}

// lCountReturn is read as well as written: it must hold at least 1 on entry. Beyond that its value
// is not used, so passing 1 for a brush with four surround colours still brings back all four.
int32_t cPathGradientBrush::GetSurroundColors(pw::Variant& lCountReturn, pw::Variant& qoColorsEnumReturn)
{
    if (lCountReturn.toLong() < 1) return keep(qoInvalidParameter);
    int32_t count = 0;
    if (keep(gdip::getPathGradientSurroundColorCount(handle(), count)) != qoOk) return GetLastStatus();
    // At least one slot is reserved so that the call never gets an empty buffer, even if the brush
    // reports a count of 0.
    std::vector<uint32_t> colours(size_t(std::max(count, 1)), 0);
    const int32_t s = keep(gdip::getPathGradientSurroundColorsWithCount(handle(), colours, count));
    if (s != qoOk) return s;
    // The count is read again after the call, which may have changed it. With room for 4 and an
    // answer of 1, the caller gets an array of one colour and a count of 1.
    colours.resize(static_cast<size_t>(count));
    qoColorsEnumReturn = colourObjectsArray(colours);
    lCountReturn = pw::Variant(count);
    return s;
}

// Differs from the object form in two ways: the count passed in is ignored, and the array and
// count are written back even if reading the colours fails.
int32_t cPathGradientBrush::GetSurroundColorsN(pw::Variant& lCountReturn, pw::Variant& qoColorsEnumReturn)
{
    int32_t count = 0;
    if (keep(gdip::getPathGradientSurroundColorCount(handle(), count)) != qoOk) return GetLastStatus();
    // Written before the colours are read and again afterwards, when the second call may have
    // given another number.
    lCountReturn = pw::Variant(count);
    std::vector<uint32_t> colours(size_t(std::max(count, 1)), 0);
    const int32_t s = keep(gdip::getPathGradientSurroundColorsWithCount(handle(), colours, count));
    // Bounded at 0 because a negative count turned into size_t would ask for a huge vector.
    colours.resize(size_t(std::max(count, 0)));
    qoColorsEnumReturn = longsArray(colours);
    lCountReturn = pw::Variant(count);
    return s;
}

int32_t cPathGradientBrush::GetTransform(pw::Ref<cMatrix>& matrixReturn)
{
    // fCopyInto is static and cannot reach this brush's status, so its answer has to be kept here.
    // The lambda supplies the one step particular to this brush: writing its transform into the
    // new native matrix.
    return keep(
        cMatrix::fCopyInto(matrixReturn, [&](NativeHandle m) { return gdip::getPathGradientTransform(handle(), m); }));
}

int32_t cPathGradientBrush::GetWrapMode(pw::Variant& lWrapModeReturn)
{
    gdip::WrapMode wrap{};
    const int32_t s = keep(gdip::getPathGradientWrapMode(handle(), wrap));
    if (s == qoOk) lWrapModeReturn = pw::Variant(int32_t(wrap));
    return s;
}

int32_t cPathGradientBrush::MultiplyTransform(const pw::Ref<cMatrix>& matrix, const pw::Variant& order)
{
    // The check has to precede matrix->handle(), which would otherwise go through an empty
    // reference. The brush's transform stays as it was.
    if (!matrix) return keep(qoInvalidParameter);
    return keep(gdip::multiplyPathGradientTransform(handle(), matrix->handle(), pathOrderOf(order)));
}

int32_t cPathGradientBrush::ResetTransform() { return keep(gdip::resetPathGradientTransform(handle())); }

int32_t cPathGradientBrush::RotateTransform(float angle, const pw::Variant& order)
{
    return keep(gdip::rotatePathGradientTransform(handle(), angle, pathOrderOf(order)));
}

int32_t cPathGradientBrush::ScaleTransform(float sx, float sy, const pw::Variant& order)
{
    return keep(gdip::scalePathGradientTransform(handle(), sx, sy, pathOrderOf(order)));
}

// Both arrays are read for lCount entries before GDI+ is called, so one unreadable array leaves
// the present blend whole.
int32_t cPathGradientBrush::SetBlend(const pw::Variant& blendFactors, const pw::Variant& blendPositions, int32_t lCount)
{
    const auto factors = pointarrays::singlesOf(blendFactors, pw::Variant(lCount));
    const auto positions = pointarrays::singlesOf(blendPositions, pw::Variant(lCount));
    if (!factors || !positions) return keep(qoInvalidParameter);
    return keep(gdip::setPathGradientBlend(handle(), *factors, *positions));
}

int32_t cPathGradientBrush::SetBlendBellShape(float focus, const pw::Variant& sScale)
{
    // A missing scale means 1.0. The focus is passed on unchecked, so a value out of range shows
    // up as the status GDI+ answers. The triangular form works alike, with a linear falloff in
    // place of the bell curve.
    return keep(gdip::setPathGradientSigmaBlend(handle(), focus, optionalArg<float>(sScale, 1.0f)));
}

int32_t cPathGradientBrush::SetBlendTriangularShape(float focus, const pw::Variant& sScale)
{
    return keep(gdip::setPathGradientLinearBlend(handle(), focus, optionalArg<float>(sScale, 1.0f)));
}

// Nothing is replaced by a new, empty cBrush, so that the methods here can go on using inner()
// without a null check. The last status is not touched.
void cPathGradientBrush::SetBrush(const pw::Ref<cBrush>& value) { setInner(value ? value : pw::makeRef<cBrush>()); }

int32_t cPathGradientBrush::SetCenterColor(const pw::Ref<cColor>& Color)
{
    if (!Color) return keep(qoInvalidParameter);
    // GetValue gives the colour as a signed number, so the object form and the N form share one
    // native call.
    return SetCenterColorN(Color->GetValue());
}

int32_t cPathGradientBrush::SetCenterColorN(int32_t Color)
{
    // Undoes the signed form used by CenterColorN: -16776961 becomes 0xFF0000FF again.
    return keep(gdip::setPathGradientCenterColor(handle(), uint32_t(Color)));
}

int32_t cPathGradientBrush::SetCenterPointF(const pw::Ref<cPointF>& Pt)
{
    if (!Pt) return keep(qoInvalidParameter);
    // Only the record form calls GDI+; the object forms check for nothing and convert.
    return SetCenterPointFN(Pt->ToType());
}

int32_t cPathGradientBrush::SetCenterPoint(const pw::Ref<cPoint>& Pt)
{
    if (!Pt) return keep(qoInvalidParameter);
    return SetCenterPointN(Pt->ToType());
}

int32_t cPathGradientBrush::SetCenterPointFN(const PointF& Pt)
{
    return keep(gdip::setPathGradientCenterPoint(handle(), {Pt.X, Pt.Y}));
}

int32_t cPathGradientBrush::SetCenterPointN(const POINT& Pt)
{
    // The brush stores floats, which hold whole numbers exactly up to 16777216. Beyond that a
    // coordinate may shift: 16777217 arrives as 16777216.
    return keep(gdip::setPathGradientCenterPoint(handle(), {float(Pt.X), float(Pt.Y)}));
}

int32_t cPathGradientBrush::SetFocusScales(float xScale, float yScale)
{
    return keep(gdip::setPathGradientFocusScales(handle(), xScale, yScale));
}

int32_t cPathGradientBrush::SetGammaCorrection(bool useGammaCorrection)
{
    return keep(gdip::setPathGradientGammaCorrection(handle(), useGammaCorrection));
}

int32_t cPathGradientBrush::SetGraphicsPath(const pw::Ref<cGraphicsPath>& path)
{
    if (!path) return keep(qoInvalidParameter);
    // The wrapper passes its native handle as a number, the same value a caller of the N form
    // supplies directly.
    return SetGraphicsPathN(path->Native());
}

int32_t cPathGradientBrush::SetGraphicsPathN(int32_t lGraphicsPath)
{
    return keep(gdip::setPathGradientPath(handle(), NativeHandle(lGraphicsPath)));
}

int32_t cPathGradientBrush::SetInterpolationColors(const pw::Variant& presetColors, const pw::Variant& blendPositions,
                                                   int32_t lCount)
{
    if (lCount < 1) return keep(qoInvalidParameter);
    // colourObjectsOf takes no count and reads the whole array, which is why the size is compared
    // with lCount below.
    auto colours = colourObjectsOf(presetColors);
    const auto positions = pointarrays::singlesOf(blendPositions, pw::Variant(lCount));
    if (!colours || !positions || colours->size() < size_t(lCount)) return keep(qoInvalidParameter);
    // Cuts surplus colours so that both lists have the same length: with five colours and lCount
    // 3, the first three go with the three positions.
    colours->resize(static_cast<size_t>(lCount));
    return keep(gdip::setPathGradientPresetBlend(handle(), *colours, *positions));
}

int32_t cPathGradientBrush::SetInterpolationColorsN(const pw::Variant& presetColors, const pw::Variant& blendPositions,
                                                    int32_t lCount)
{
    if (lCount < 1) return keep(qoInvalidParameter);
    // Here the count goes straight into the reading, so no later size check or cut is needed as in
    // the object form.
    const auto colours = argbsOf(presetColors, lCount);
    const auto positions = pointarrays::singlesOf(blendPositions, pw::Variant(lCount));
    if (!colours || !positions) return keep(qoInvalidParameter);
    return keep(gdip::setPathGradientPresetBlend(handle(), *colours, *positions));
}

// Common part of both surround setters. The caller's array arrives already read, possibly as an
// empty optional, and is judged only after the counts. countAlways decides whether lCount is also
// written after a failed native set; the earlier exits leave it alone in both cases.
int32_t cPathGradientBrush::setSurround(const std::optional<std::vector<uint32_t>>& colours, pw::Variant& lCount,
                                        bool countAlways)
{
    const int32_t wanted = lCount.toLong();
    if (wanted < 1) return keep(qoInvalidParameter);
    int32_t count = 0;
    if (keep(gdip::getPathGradientSurroundColorCount(handle(), count)) != qoOk) return GetLastStatus();
    // lCount must cover the brush's own count. For a brush with 4 surround colours, 3 is refused
    // as an insufficient buffer, while 6 passes and only the first 4 colours are used.
    if (wanted < count || count < 1) return keep(qoInsufficientBuffer);
    // The brush takes its own count: the array must hold that many.
    if (!colours || colours->size() < size_t(count)) return keep(qoInvalidParameter);
    int32_t taken = 0;
    // The span limits the call to the brush's count, so surplus colours in the array are not sent.
    // taken receives the number GDI+ reports.
    const int32_t s = keep(gdip::setPathGradientSurroundColorsWithCount(
        handle(), std::span<const uint32_t>(colours->data(), size_t(count)), taken));
    // With countAlways set, a failed call still overwrites lCount, with 0 if GDI+ reported
    // nothing.
    if (s == qoOk || countAlways) lCount = pw::Variant(taken);
    return s;
}

int32_t cPathGradientBrush::SetSurroundColors(const pw::Variant& qoColorsEnum, pw::Variant& lCount)
{
    // Passes false, so lCount changes only when the colours were really set.
    return setSurround(colourObjectsOf(qoColorsEnum), lCount, false);
}

int32_t cPathGradientBrush::SetSurroundColorsN(const pw::Variant& qoColorsEnum, pw::Variant& lCount)
{
    // argbsOf needs a count, so the array's full size is given and setSurround compares it with
    // the brush's count later. Anything that is not an array becomes an empty optional, which ends
    // there as an invalid parameter.
    const pw::Array* a = qoColorsEnum.isArray() ? &qoColorsEnum.array() : nullptr;
    return setSurround(a ? argbsOf(qoColorsEnum, int32_t(a->size())) : std::nullopt, lCount, true);
}

int32_t cPathGradientBrush::SetTransform(const pw::Ref<cMatrix>& matrix)
{
    if (!matrix) return keep(qoInvalidParameter);
    // Replaces the whole transform, whereas MultiplyTransform combines the given matrix with the
    // present one.
    return keep(gdip::setPathGradientTransform(handle(), matrix->handle()));
}

int32_t cPathGradientBrush::TranslateTransform(float dx, float dy, const pw::Variant& order)
{
    // The order matters once a transform exists. After scaling by 2, a translation of 10 takes x =
    // 1 to (1 + 10) · 2 = 22 when prepended, the default, but to 1 · 2 + 10 = 12 when appended.
    return keep(gdip::translatePathGradientTransform(handle(), dx, dy, pathOrderOf(order)));
}

int32_t cPathGradientBrush::SetWrapMode(int32_t uWrap)
{
    // The number is cast without a check; GDI+ judges it and its status is kept.
    return keep(gdip::setPathGradientWrapMode(handle(), gdip::WrapMode(uWrap)));
}

const pw::MemberTable* cPathGradientBrush::memberTable() const
{
    using pw::bind::member;
    using Self = cPathGradientBrush;
    // Built once, on the first call, and shared by all brushes; the static reference needs a table
    // that outlives the call. Object properties are listed under both let and set with the same
    // method, so either kind of assignment works, while the number and record properties have let
    // only. Members inherited from a base name Self explicitly, because their pointers carry the
    // base class type. A new public method is not reachable by name until it is added here.
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .get("Brush", member(&Self::Brush))
                               .method("Clone", member(&Self::Clone))
                               .method("Create", member(&Self::Create))
                               .method("CreateN", member(&Self::CreateN))
                               .method("CreatePointF", member(&Self::CreatePointF))
                               .method("CreatePoint", member(&Self::CreatePoint))
                               .method("CreatePointFN", member(&Self::CreatePointFN))
                               .method("CreatePointN", member(&Self::CreatePointN))
                               .method("Dispose", member<Self>(&CompositeWrapper<cBrush>::Dispose))
                               .get("blend", member(&Self::blend))
                               .let("blend", member(&Self::Letblend))
                               .set("blend", member(&Self::Letblend))
                               .get("CenterColor", member(&Self::CenterColor))
                               .let("CenterColor", member(&Self::LetCenterColor))
                               .set("CenterColor", member(&Self::LetCenterColor))
                               .get("CenterColorN", member(&Self::CenterColorN))
                               .let("CenterColorN", member(&Self::LetCenterColorN))
                               .get("CenterPointF", member(&Self::CenterPointF))
                               .let("CenterPointF", member(&Self::LetCenterPointF))
                               .set("CenterPointF", member(&Self::LetCenterPointF))
                               .get("CenterPointFN", member(&Self::CenterPointFN))
                               .let("CenterPointFN", member(&Self::LetCenterPointFN))
                               .get("CenterPoint", member(&Self::CenterPoint))
                               .let("CenterPoint", member(&Self::LetCenterPoint))
                               .set("CenterPoint", member(&Self::LetCenterPoint))
                               .get("CenterPointN", member(&Self::CenterPointN))
                               .let("CenterPointN", member(&Self::LetCenterPointN))
                               .get("FocusScales", member(&Self::FocusScales))
                               .let("FocusScales", member(&Self::LetFocusScales))
                               .set("FocusScales", member(&Self::LetFocusScales))
                               .get("FocusScalesN", member(&Self::FocusScalesN))
                               .let("FocusScalesN", member(&Self::LetFocusScalesN))
                               .get("GammaCorrection", member(&Self::GammaCorrection))
                               .let("GammaCorrection", member(&Self::LetGammaCorrection))
                               .get("GraphicsPath", member(&Self::GraphicsPath))
                               .let("GraphicsPath", member(&Self::LetGraphicsPath))
                               .set("GraphicsPath", member(&Self::LetGraphicsPath))
                               .let("GraphicsPathN", member(&Self::LetGraphicsPathN))
                               .get("InterpolationColors", member(&Self::InterpolationColors))
                               .let("InterpolationColors", member(&Self::LetInterpolationColors))
                               .set("InterpolationColors", member(&Self::LetInterpolationColors))
                               .method("GetBlend", member(&Self::GetBlend))
                               .method("GetBlendCount", member(&Self::GetBlendCount))
                               .method("GetCenterColor", member(&Self::GetCenterColor))
                               .method("GetCenterColorN", member(&Self::GetCenterColorN))
                               .method("GetCenterPointF", member(&Self::GetCenterPointF))
                               .method("GetCenterPoint", member(&Self::GetCenterPoint))
                               .method("GetCenterPointFN", member(&Self::GetCenterPointFN))
                               .method("GetCenterPointN", member(&Self::GetCenterPointN))
                               .method("GetFocusScales", member(&Self::GetFocusScales))
                               .method("GetGammaCorrection", member(&Self::GetGammaCorrection))
                               .method("GetGraphicsPath", member(&Self::GetGraphicsPath))
                               .method("GetInterpolationColorCount", member(&Self::GetInterpolationColorCount))
                               .method("GetInterpolationColors", member(&Self::GetInterpolationColors))
                               .method("GetInterpolationColorsN", member(&Self::GetInterpolationColorsN))
                               .method("GetLastStatus", member<Self>(&StatusKeeper::GetLastStatus))
                               .method("GetPointCount", member(&Self::GetPointCount))
                               .method("GetRectangleF", member(&Self::GetRectangleF))
                               .method("GetRectangle", member(&Self::GetRectangle))
                               .method("GetRectangleFN", member(&Self::GetRectangleFN))
                               .method("GetRectangleN", member(&Self::GetRectangleN))
                               .method("GetSurroundColorCount", member(&Self::GetSurroundColorCount))
                               .method("GetSurroundColors", member(&Self::GetSurroundColors))
                               .method("GetSurroundColorsN", member(&Self::GetSurroundColorsN))
                               .method("GetTransform", member(&Self::GetTransform))
                               .method("GetType", member(&Self::GetType))
                               .method("GetWrapMode", member(&Self::GetWrapMode))
                               .method("MultiplyTransform", member(&Self::MultiplyTransform))
                               .get("Native", member<Self>(&CompositeWrapper<cBrush>::Native))
                               .method("ResetTransform", member(&Self::ResetTransform))
                               .method("RotateTransform", member(&Self::RotateTransform))
                               .method("ScaleTransform", member(&Self::ScaleTransform))
                               .method("SetBlend", member(&Self::SetBlend))
                               .method("SetBlendBellShape", member(&Self::SetBlendBellShape))
                               .method("SetBlendTriangularShape", member(&Self::SetBlendTriangularShape))
                               .method("SetBrush", member(&Self::SetBrush))
                               .method("SetCenterColor", member(&Self::SetCenterColor))
                               .method("SetCenterColorN", member(&Self::SetCenterColorN))
                               .method("SetCenterPointF", member(&Self::SetCenterPointF))
                               .method("SetCenterPoint", member(&Self::SetCenterPoint))
                               .method("SetCenterPointFN", member(&Self::SetCenterPointFN))
                               .method("SetCenterPointN", member(&Self::SetCenterPointN))
                               .method("SetFocusScales", member(&Self::SetFocusScales))
                               .method("SetGammaCorrection", member(&Self::SetGammaCorrection))
                               .method("SetGraphicsPath", member(&Self::SetGraphicsPath))
                               .method("SetGraphicsPathN", member(&Self::SetGraphicsPathN))
                               .method("SetInterpolationColors", member(&Self::SetInterpolationColors))
                               .method("SetInterpolationColorsN", member(&Self::SetInterpolationColorsN))
                               .method("SetSurroundColors", member(&Self::SetSurroundColors))
                               .method("SetSurroundColorsN", member(&Self::SetSurroundColorsN))
                               .method("SetTransform", member(&Self::SetTransform))
                               .method("TranslateTransform", member(&Self::TranslateTransform))
                               .method("SetWrapMode", member(&Self::SetWrapMode))
                               .method("IsAvailable", member<Self>(&StatusKeeper::IsAvailable)));
    return &table;
}

}  // namespace paintwell
