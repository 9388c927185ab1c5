/*
 * Creates, reads and changes a GDI+ linear gradient brush whose handle lives in an inner cBrush.
 * The object forms of the Create members check their references, unwrap them to records and ARGB
 * numbers and call the matching N form; that one calls the layer and passes the outcome to
 * created. The other members hand the current handle to the layer and store its status with keep.
 * A Create member drops the old brush before anything else, so a failed one does not bring it
 * back.
 */
#include "paintwell/gdiplus/cLinearGradientBrush.h"

#include "paintwell/gdiplus/GradientArrays.h"
#include "paintwell/gdiplus/ValueBinding.h"
#include "paintwell/gdiplus/cColor.h"
#include "paintwell/gdiplus/cMatrix.h"
#include "paintwell/gdiplus/cPoint.h"
#include "paintwell/gdiplus/cRect.h"
#include "platform/ClassRegistry.h"
#include "platform/graphics/GdipDraw.h"

namespace paintwell {

namespace gdip = pw::gdip;
using namespace gradientarrays;

namespace {
// Lets the class be created by name. The factory makes only the wrapper; one of the Create members
// has to run before there is a gradient to work on.
const pw::ClassRegistration linearGradientBrushClass{
    kLibraryName, "cLinearGradientBrush", [] { return pw::Ref<pw::Object>(pw::makeRef<cLinearGradientBrush>()); }};

// A missing wrap mode becomes 0, which is tiling. Numbers outside the enum are not caught here.
gdip::WrapMode linearWrapOf(const pw::Variant& v) { return gdip::WrapMode(optionalArg<int32_t>(v, 0)); }
// A missing order becomes 0, which in GDI+ means prepend: the new transform is applied before the
// one already there.
gdip::MatrixOrder linearOrderOf(const pw::Variant& v) { return gdip::MatrixOrder(optionalArg<int32_t>(v, 0)); }
// Whole-number points go to the layer as floats, which are exact up to 16,777,216; 16,777,217
// would arrive as 16,777,216.
gdip::PointF layerPoint(const POINT& p) { return {float(p.X), float(p.Y)}; }
gdip::PointF layerPoint(const PointF& p) { return {p.X, p.Y}; }
// Records in origin-size form.
gdip::RectF layerRect(const RECTF& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }
// Despite their names, Right and Bottom are passed as width and height. A record of 10, 20, 100,
// 50 is a rectangle at (10, 20) that is 100 wide and 50 high, not one ending at (100, 50).
gdip::RectF layerRect(const paintwell::RECT& r)
{
    return {float(r.Left), float(r.Top), float(r.Right), float(r.Bottom)};
}
// The missing test comes before toBool, so an angle argument left out means not scalable and is
// never converted.
bool scalableOf(const pw::Variant& v) { return !v.isMissing() && v.toBool(); }
}  // namespace

// Common end of the N form Create members. The handle goes to the inner brush, and the status is
// recorded twice, there and in this object, so that both report the same outcome. It runs after
// failures as well.
int32_t cLinearGradientBrush::created(gdip::Status status, NativeHandle brush)
{
    inner()->fSetNative(brush, int32_t(status));
    return keep(status);
}

// Returns an object even when the layer could not copy the brush, so a caller must look at the
// status and not at the reference. That status is stored in three places: this object, the clone
// and the clone's inner brush.
pw::Ref<cLinearGradientBrush> cLinearGradientBrush::Clone()
{
    NativeHandle copy = 0;
    const int32_t status = keep(gdip::cloneBrush(handle(), copy));
    auto clone = pw::makeRef<cLinearGradientBrush>();
    clone->inner()->fSetNative(copy, status);
    clone->keep(status);
    return clone;
}

// Dispose precedes the argument check, so a call with a missing point or colour also gives up the
// current brush and then reports an invalid parameter. The N form disposes again because it can be
// called on its own.
int32_t cLinearGradientBrush::CreateLineBrushF(const pw::Ref<cPointF>& Point1, const pw::Ref<cPointF>& Point2,
                                               const pw::Ref<cColor>& color1, const pw::Ref<cColor>& color2,
                                               const pw::Variant& lWrapMode)
{
    Dispose();
    if (!Point1 || !Point2 || !color1 || !color2) return keep(qoInvalidParameter);
    return CreateLineBrushFN(Point1->ToType(), Point2->ToType(), color1->GetValue(), color2->GetValue(), lWrapMode);
}

int32_t cLinearGradientBrush::CreateLineBrushFN(const PointF& Point1, const PointF& Point2, int32_t color1,
                                                int32_t color2, const pw::Variant& lWrapMode)
{
    Dispose();
    NativeHandle h = 0;
    // The colours are cast from signed to unsigned with their bits kept: -65536 becomes
    // 0xFFFF0000, an opaque red.
    const auto s = gdip::createLineBrush(layerPoint(Point1), layerPoint(Point2), uint32_t(color1), uint32_t(color2),
                                         linearWrapOf(lWrapMode), h);
    return created(s, h);
}

// Same steps as the F form, with whole-number points. The references are tested before ToType and
// GetValue are called through them.
int32_t cLinearGradientBrush::CreateLineBrush(const pw::Ref<cPoint>& Point1, const pw::Ref<cPoint>& Point2,
                                              const pw::Ref<cColor>& color1, const pw::Ref<cColor>& color2,
                                              const pw::Variant& lWrapMode)
{
    Dispose();
    if (!Point1 || !Point2 || !color1 || !color2) return keep(qoInvalidParameter);
    return CreateLineBrushN(Point1->ToType(), Point2->ToType(), color1->GetValue(), color2->GetValue(), lWrapMode);
}

int32_t cLinearGradientBrush::CreateLineBrushN(const POINT& Point1, const POINT& Point2, int32_t color1, int32_t color2,
                                               const pw::Variant& lWrapMode)
{
    Dispose();
    NativeHandle h = 0;
    // The layer function is the one the F form uses; the layerPoint overload for POINT makes the
    // floats it needs.
    const auto s = gdip::createLineBrush(layerPoint(Point1), layerPoint(Point2), uint32_t(color1), uint32_t(color2),
                                         linearWrapOf(lWrapMode), h);
    return created(s, h);
}

// The parameter called RECT hides the record type of the same name inside the body, so code added
// here that needs the type must write paintwell::RECT.
int32_t cLinearGradientBrush::CreateLineBrushFromRectF(const pw::Ref<cRectF>& RECT, const pw::Ref<cColor>& color1,
                                                       const pw::Ref<cColor>& color2, const pw::Variant& lWrapMode,
                                                       const pw::Variant& uMode)
{
    Dispose();
    if (!RECT || !color1 || !color2) return keep(qoInvalidParameter);
    return CreateLineBrushFromRectFN(RECT->ToType(), color1->GetValue(), color2->GetValue(), lWrapMode, uMode);
}

int32_t cLinearGradientBrush::CreateLineBrushFromRectFN(const RECTF& RECT, int32_t color1, int32_t color2,
                                                        const pw::Variant& lWrapMode, const pw::Variant& uMode)
{
    Dispose();
    NativeHandle h = 0;
    // The layer expects the mode before the wrap mode, the reverse of this member's own
    // parameters. Both are plain numbers on the way in, so a mix-up would compile: with lWrapMode
    // 3 and uMode left out, the layer must get mode 0 and wrap mode 3.
    const auto s = gdip::createLineBrushFromRect(layerRect(RECT), uint32_t(color1), uint32_t(color2),
                                                 optionalArg<int32_t>(uMode, 0), linearWrapOf(lWrapMode), h);
    return created(s, h);
}

// A missing rectangle or colour ends the call after the old brush has been given up, as in the
// point forms.
int32_t cLinearGradientBrush::CreateLineBrushFromRect(const pw::Ref<cRect>& RECT, const pw::Ref<cColor>& color1,
                                                      const pw::Ref<cColor>& color2, const pw::Variant& lWrapMode,
                                                      const pw::Variant& uMode)
{
    Dispose();
    if (!RECT || !color1 || !color2) return keep(qoInvalidParameter);
    return CreateLineBrushFromRectN(RECT->ToType(), color1->GetValue(), color2->GetValue(), lWrapMode, uMode);
}

int32_t cLinearGradientBrush::CreateLineBrushFromRectN(const paintwell::RECT& RECT, int32_t color1, int32_t color2,
                                                       const pw::Variant& lWrapMode, const pw::Variant& uMode)
{
    Dispose();
    NativeHandle h = 0;
    // The RECT overload of layerRect converts to floats here, so large coordinates are rounded in
    // the same way as whole-number points.
    const auto s = gdip::createLineBrushFromRect(layerRect(RECT), uint32_t(color1), uint32_t(color2),
                                                 optionalArg<int32_t>(uMode, 0), linearWrapOf(lWrapMode), h);
    return created(s, h);
}

// The angle and the scalable flag take the place of the mode. Only the references are checked; the
// angle goes on as given.
int32_t cLinearGradientBrush::CreateLineBrushFromRectWithAngleF(const pw::Ref<cRectF>& RECT,
                                                                const pw::Ref<cColor>& color1,
                                                                const pw::Ref<cColor>& color2, float angle,
                                                                const pw::Variant& isAngleScalable,
                                                                const pw::Variant& lWrapMode)
{
    Dispose();
    if (!RECT || !color1 || !color2) return keep(qoInvalidParameter);
    return CreateLineBrushFromRectWithAngleFN(RECT->ToType(), color1->GetValue(), color2->GetValue(), angle,
                                              isAngleScalable, lWrapMode);
}

int32_t cLinearGradientBrush::CreateLineBrushFromRectWithAngleFN(const RECTF& RECT, int32_t color1, int32_t color2,
                                                                 float angle, const pw::Variant& isAngleScalable,
                                                                 const pw::Variant& lWrapMode)
{
    Dispose();
    NativeHandle h = 0;
    // GDI+ takes the angle in degrees, clockwise from the x axis. When scalable is true, the
    // rectangle's proportions also affect the final direction.
    const auto s = gdip::createLineBrushFromRectWithAngle(layerRect(RECT), uint32_t(color1), uint32_t(color2), angle,
                                                          scalableOf(isAngleScalable), linearWrapOf(lWrapMode), h);
    return created(s, h);
}

// Differs from the F form only in the type of rectangle, and leads to the N form that takes a
// RECT.
int32_t cLinearGradientBrush::CreateLineBrushFromRectWithAngle(const pw::Ref<cRect>& RECT,
                                                               const pw::Ref<cColor>& color1,
                                                               const pw::Ref<cColor>& color2, float angle,
                                                               const pw::Variant& isAngleScalable,
                                                               const pw::Variant& lWrapMode)
{
    Dispose();
    if (!RECT || !color1 || !color2) return keep(qoInvalidParameter);
    return CreateLineBrushFromRectWithAngleN(RECT->ToType(), color1->GetValue(), color2->GetValue(), angle,
                                             isAngleScalable, lWrapMode);
}

int32_t cLinearGradientBrush::CreateLineBrushFromRectWithAngleN(const paintwell::RECT& RECT, int32_t color1,
                                                                int32_t color2, float angle,
                                                                const pw::Variant& isAngleScalable,
                                                                const pw::Variant& lWrapMode)
{
    Dispose();
    NativeHandle h = 0;
    // As in the other N forms, h starts at 0 and is passed on whatever the status, so created has
    // a defined handle to store.
    const auto s = gdip::createLineBrushFromRectWithAngle(layerRect(RECT), uint32_t(color1), uint32_t(color2), angle,
                                                          scalableOf(isAngleScalable), linearWrapOf(lWrapMode), h);
    return created(s, h);
}

// lCount is the size of both buffers handed to the layer, so it should come from GetBlendCount.
// Values below 1 are refused first because the cast to size_t would turn -1 into a huge length;
// the caller's variants are then left alone.
int32_t cLinearGradientBrush::GetBlend(int32_t lCount, pw::Variant& blendFactorsReturn,
                                       pw::Variant& blendPositionsReturn)
{
    if (lCount < 1) return keep(qoInvalidParameter);
    std::vector<float> factors(size_t(lCount), 0.0f), positions(size_t(lCount), 0.0f);
    const int32_t s = keep(gdip::getLineBlend(handle(), factors, positions));
    // Both results are replaced whatever the status. Where the layer wrote nothing they hold
    // lCount zeros, so the returned status decides whether the numbers mean anything.
    blendFactorsReturn = singlesArray(factors);
    blendPositionsReturn = singlesArray(positions);
    return s;
}

// A failure also answers 0, so GetLastStatus is needed to tell it from a real count.
int32_t cLinearGradientBrush::GetBlendCount()
{
    int32_t n = 0;
    return keep(gdip::getLineBlendCount(handle(), n)) == qoOk ? n : 0;
}

// False stands for correction switched off and for a failed query alike; the kept status tells
// them apart.
bool cLinearGradientBrush::GetGammaCorrection()
{
    bool on = false;
    return keep(gdip::getLineGammaCorrection(handle(), on)) == qoOk && on;
}

// Gives the lCount that the two readers of interpolation colours need. It answers 0 on failure
// too.
int32_t cLinearGradientBrush::GetInterpolationColorCount()
{
    int32_t n = 0;
    return keep(gdip::getLinePresetBlendCount(handle(), n)) == qoOk ? n : 0;
}

// The positions are replaced after every layer call, but the colour objects are built only on
// success. After a failure the caller may thus hold new positions beside old colours.
int32_t cLinearGradientBrush::GetInterpolationColors(int32_t lCount, pw::Variant& presetColorsReturn,
                                                     pw::Variant& blendPositionsReturn)
{
    if (lCount < 1) return keep(qoInvalidParameter);
    std::vector<uint32_t> colours(size_t(lCount), 0);
    std::vector<float> positions(size_t(lCount), 0.0f);
    const int32_t s = keep(gdip::getLinePresetBlend(handle(), colours, positions));
    blendPositionsReturn = singlesArray(positions);
    if (s == qoOk) presetColorsReturn = colourObjectsArray(colours);
    return s;
}

// Unlike the object form, this one replaces both arrays whatever the status, so a failed layer
// call still gives arrays of lCount entries.
int32_t cLinearGradientBrush::GetInterpolationColorsN(int32_t lCount, pw::Variant& presetColorsReturn,
                                                      pw::Variant& blendPositionsReturn)
{
    if (lCount < 1) return keep(qoInvalidParameter);
    std::vector<uint32_t> colours(size_t(lCount), 0);
    std::vector<float> positions(size_t(lCount), 0.0f);
    const int32_t s = keep(gdip::getLinePresetBlend(handle(), colours, positions));
    presetColorsReturn = longsArray(colours);
    blendPositionsReturn = singlesArray(positions);
    return s;
}

// The pair has a fixed size, so no count is asked for. On failure ColorsReturn keeps what it held.
int32_t cLinearGradientBrush::GetLinearColors(pw::Variant& ColorsReturn)
{
    uint32_t c[2] = {0, 0};
    const int32_t s = keep(gdip::getLineColors(handle(), c[0], c[1]));
    if (s == qoOk) ColorsReturn = colourObjectsArray(c);
    return s;
}

int32_t cLinearGradientBrush::GetLinearColorsN(pw::Variant& ColorsReturn)
{
    uint32_t c[2] = {0, 0};
    const int32_t s = keep(gdip::getLineColors(handle(), c[0], c[1]));
    // Written without a status test: the caller gets a two-entry array even on failure, with zeros
    // where the layer set nothing.
    ColorsReturn = longsArray(c);
    return s;
}

// An object passed in is refilled in place, so other holders of it see the new values; a new one
// is made only for an empty reference. On failure it is still written, with the empty rectangle
// that GetRectangleFN supplies.
int32_t cLinearGradientBrush::GetRectangleF(pw::Ref<cRectF>& rectReturn)
{
    RECTF r;
    const int32_t s = GetRectangleFN(r);
    if (!rectReturn) rectReturn = pw::makeRef<cRectF>();
    rectReturn->CreateFromType(r);
    return s;
}

int32_t cLinearGradientBrush::GetRectangleFN(RECTF& rectReturn)
{
    gdip::RectF r;
    const int32_t s = keep(gdip::getLineRect(handle(), r));
    // Width and height are stored in Right and Bottom, the same form layerRect reads, so a
    // rectangle read here can be given back to a Create member unchanged.
    rectReturn = s == qoOk ? RECTF{r.X, r.Y, r.Width, r.Height} : RECTF{};
    return s;
}

// Follows the float form: the caller's object is reused if there is one, and is overwritten on
// failure too.
int32_t cLinearGradientBrush::GetRectangle(pw::Ref<cRect>& rectReturn)
{
    paintwell::RECT r;
    const int32_t s = GetRectangleN(r);
    if (!rectReturn) rectReturn = pw::makeRef<cRect>();
    rectReturn->CreateFromType(r);
    return s;
}

int32_t cLinearGradientBrush::GetRectangleN(paintwell::RECT& rectReturn)
{
    gdip::Rect r;
    // Asks the layer for its whole-number rectangle, so any rounding is done there and not in this
    // member.
    const int32_t s = keep(gdip::getLineRectI(handle(), r));
    rectReturn = s == qoOk ? paintwell::RECT{r.X, r.Y, r.Width, r.Height} : paintwell::RECT{};
    return s;
}

// The layer writes into a matrix that already exists, so the caller has to supply one. fCopyInto
// calls the lambda with the handle to fill. The local copy of the reference is there because the
// parameter is const; both refer to the same matrix object.
int32_t cLinearGradientBrush::GetTransform(const pw::Ref<cMatrix>& matrix)
{
    if (!matrix) return keep(qoInvalidParameter);
    pw::Ref<cMatrix> target = matrix;
    return keep(cMatrix::fCopyInto(target, [&](NativeHandle m) { return gdip::getLineTransform(handle(), m); }));
}

// The 0 returned on failure is also the number for tiling, so check the kept status before relying
// on it.
int32_t cLinearGradientBrush::GetWrapMode()
{
    gdip::WrapMode wrap{};
    return keep(gdip::getLineWrapMode(handle(), wrap)) == qoOk ? int32_t(wrap) : 0;
}

// The matrix is tested first because its handle is read through the reference. order decides on
// which side it is multiplied, and that matters: moving and then scaling differs from scaling and
// then moving.
int32_t cLinearGradientBrush::MultiplyTransform(const pw::Ref<cMatrix>& matrix, const pw::Variant& order)
{
    if (!matrix) return keep(qoInvalidParameter);
    return keep(gdip::multiplyLineTransform(handle(), matrix->handle(), linearOrderOf(order)));
}

// Puts the identity back, discarding whatever the transform members have built up.
int32_t cLinearGradientBrush::ResetTransform() { return keep(gdip::resetLineTransform(handle())); }

// Adds to the transform already present and does not replace it: two calls with 30 and the same
// order turn the gradient by 60 degrees.
int32_t cLinearGradientBrush::RotateTransform(float angle, const pw::Variant& order)
{
    return keep(gdip::rotateLineTransform(handle(), angle, linearOrderOf(order)));
}

// Factors multiply with those of earlier calls, so 2 followed by 0.5 restores the size.
int32_t cLinearGradientBrush::ScaleTransform(float sx, float sy, const pw::Variant& order)
{
    return keep(gdip::scaleLineTransform(handle(), sx, sy, linearOrderOf(order)));
}

// Both arrays are converted with the same lCount so that factors and positions pair up, and the
// layer is called only if both conversions succeed. Factors 0, 1, 0 at positions 0, 0.5, 1 with
// lCount 3 run from the first colour to the second and back.
int32_t cLinearGradientBrush::SetBlend(int32_t lCount, const pw::Variant& blendFactors,
                                       const pw::Variant& blendPositions)
{
    const auto factors = pointarrays::singlesOf(blendFactors, pw::Variant(lCount));
    const auto positions = pointarrays::singlesOf(blendPositions, pw::Variant(lCount));
    if (!factors || !positions) return keep(qoInvalidParameter);
    return keep(gdip::setLineBlend(handle(), *factors, *positions));
}

// A missing scale becomes 1, so the second colour is reached in full at the focus. The falloff on
// either side follows a bell curve.
int32_t cLinearGradientBrush::SetBlendBellShape(float focus, const pw::Variant& sScale)
{
    return keep(gdip::setLineSigmaBlend(handle(), focus, optionalArg<float>(sScale, 1.0f)));
}

// Takes the same arguments and default as the bell shape, but the colour changes in a straight
// line on both sides of the focus.
int32_t cLinearGradientBrush::SetBlendTriangularShape(float focus, const pw::Variant& sScale)
{
    return keep(gdip::setLineLinearBlend(handle(), focus, optionalArg<float>(sScale, 1.0f)));
}

// An empty reference is replaced by a new cBrush because created and Clone call through inner()
// without testing it.
void cLinearGradientBrush::SetBrush(const pw::Ref<cBrush>& value) { setInner(value ? value : pw::makeRef<cBrush>()); }

int32_t cLinearGradientBrush::SetGammaCorrection(bool useGammaCorrection)
{
    return keep(gdip::setLineGammaCorrection(handle(), useGammaCorrection));
}

// colourObjectsOf converts the whole array and knows nothing of lCount, so the length is compared
// and trimmed here. With lCount 3, five colours are cut to the first three and two colours are
// refused.
int32_t cLinearGradientBrush::SetInterpolationColors(int32_t lCount, const pw::Variant& presetColors,
                                                     const pw::Variant& blendPositions)
{
    if (lCount < 1) return keep(qoInvalidParameter);
    auto colours = colourObjectsOf(presetColors);
    const auto positions = pointarrays::singlesOf(blendPositions, pw::Variant(lCount));
    // The order matters: colours must be known to hold a value before its size is read.
    if (!colours || !positions || colours->size() < size_t(lCount)) return keep(qoInvalidParameter);
    colours->resize(size_t(lCount));
    return keep(gdip::setLinePresetBlend(handle(), *colours, *positions));
}

// argbsOf receives lCount itself, so the separate length test and the trimming of the object form
// are not needed.
int32_t cLinearGradientBrush::SetInterpolationColorsN(int32_t lCount, const pw::Variant& presetColors,
                                                      const pw::Variant& blendPositions)
{
    const auto colours = argbsOf(presetColors, lCount);
    const auto positions = pointarrays::singlesOf(blendPositions, pw::Variant(lCount));
    if (!colours || !positions) return keep(qoInvalidParameter);
    return keep(gdip::setLinePresetBlend(handle(), *colours, *positions));
}

// Both colours are required, and a missing one leaves the brush as it is, since nothing is
// disposed here.
int32_t cLinearGradientBrush::SetLinearColors(const pw::Ref<cColor>& color1, const pw::Ref<cColor>& color2)
{
    if (!color1 || !color2) return keep(qoInvalidParameter);
    return SetLinearColorsN(color1->GetValue(), color2->GetValue());
}

// The layer sets the two colours together. To change one, read the pair with GetLinearColorsN and
// pass the other back.
int32_t cLinearGradientBrush::SetLinearColorsN(int32_t color1, int32_t color2)
{
    return keep(gdip::setLineColors(handle(), uint32_t(color1), uint32_t(color2)));
}

// Replaces the whole transform, where MultiplyTransform combines with it.
int32_t cLinearGradientBrush::SetTransform(const pw::Ref<cMatrix>& matrix)
{
    if (!matrix) return keep(qoInvalidParameter);
    return keep(gdip::setLineTransform(handle(), matrix->handle()));
}

// The wrap mode is required here, unlike in the Create members, and is cast without a range check.
int32_t cLinearGradientBrush::SetWrapMode(int32_t uWrap)
{
    return keep(gdip::setLineWrapMode(handle(), gdip::WrapMode(uWrap)));
}

// The order decides whether the shift is affected by what is already there: prepended to a scale
// of 2, a dx of 10 moves the gradient by 20; appended, by 10.
int32_t cLinearGradientBrush::TranslateTransform(float dx, float dy, const pw::Variant& order)
{
    return keep(gdip::translateLineTransform(handle(), dx, dy, linearOrderOf(order)));
}

// Built once, on the first call, and shared by all objects of the class. A new public member can
// be reached by name only after it is added here. Dispose and Native come from
// CompositeWrapper<cBrush>, and the two status members from StatusKeeper, so they are bound
// through member<Self>.
const pw::MemberTable* cLinearGradientBrush::memberTable() const
{
    using pw::bind::member;
    using Self = cLinearGradientBrush;
    static const pw::MemberTable& table = pw::permanentTable(
        pw::MemberTable()
            .get("Brush", member(&Self::Brush))
            .method("Clone", member(&Self::Clone))
            .method("CreateLineBrushF", member(&Self::CreateLineBrushF))
            .method("CreateLineBrushFN", member(&Self::CreateLineBrushFN))
            .method("CreateLineBrush", member(&Self::CreateLineBrush))
            .method("CreateLineBrushN", member(&Self::CreateLineBrushN))
            .method("CreateLineBrushFromRectF", member(&Self::CreateLineBrushFromRectF))
            .method("CreateLineBrushFromRectFN", member(&Self::CreateLineBrushFromRectFN))
            .method("CreateLineBrushFromRect", member(&Self::CreateLineBrushFromRect))
            .method("CreateLineBrushFromRectN", member(&Self::CreateLineBrushFromRectN))
            .method("CreateLineBrushFromRectWithAngleF", member(&Self::CreateLineBrushFromRectWithAngleF))
            .method("CreateLineBrushFromRectWithAngleFN", member(&Self::CreateLineBrushFromRectWithAngleFN))
            .method("CreateLineBrushFromRectWithAngle", member(&Self::CreateLineBrushFromRectWithAngle))
            .method("CreateLineBrushFromRectWithAngleN", member(&Self::CreateLineBrushFromRectWithAngleN))
            .method("Dispose", member<Self>(&CompositeWrapper<cBrush>::Dispose))
            .method("GetBlend", member(&Self::GetBlend))
            .method("GetBlendCount", member(&Self::GetBlendCount))
            .method("GetGammaCorrection", member(&Self::GetGammaCorrection))
            .method("GetInterpolationColorCount", member(&Self::GetInterpolationColorCount))
            .method("GetInterpolationColors", member(&Self::GetInterpolationColors))
            .method("GetInterpolationColorsN", member(&Self::GetInterpolationColorsN))
            .method("GetLastStatus", member<Self>(&StatusKeeper::GetLastStatus))
            .method("GetLinearColors", member(&Self::GetLinearColors))
            .method("GetLinearColorsN", member(&Self::GetLinearColorsN))
            .method("GetRectangleF", member(&Self::GetRectangleF))
            .method("GetRectangleFN", member(&Self::GetRectangleFN))
            .method("GetRectangle", member(&Self::GetRectangle))
            .method("GetRectangleN", member(&Self::GetRectangleN))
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
            .method("SetGammaCorrection", member(&Self::SetGammaCorrection))
            .method("SetInterpolationColors", member(&Self::SetInterpolationColors))
            .method("SetInterpolationColorsN", member(&Self::SetInterpolationColorsN))
            .method("SetLinearColors", member(&Self::SetLinearColors))
            .method("SetLinearColorsN", member(&Self::SetLinearColorsN))
            .method("SetTransform", member(&Self::SetTransform))
            .method("SetWrapMode", member(&Self::SetWrapMode))
            .method("TranslateTransform", member(&Self::TranslateTransform))
            .method("IsAvailable", member<Self>(&StatusKeeper::IsAvailable)));
    return &table;
}

}  // namespace paintwell
