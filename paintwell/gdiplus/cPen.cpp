/*
 * Wraps one native GDI+ pen as an object whose members can also be reached by name through a
 * member table. The Create methods meet in created(), which frees the pen held, makes a new one
 * and hands it to adopt(). After that, properties and transforms call the native pen through
 * handle() and pass the result to keep(), which returns it as a number and leaves it for
 * GetLastStatus(). Property setters return nothing, so that kept status is the only sign of their
 * failure. Dash pattern and compound array share arrayOf(), getArray() and setArray(), told apart
 * by the native functions passed in. A Create method has to succeed before the other calls have a
 * pen to work on.
 */
#include "paintwell/gdiplus/cPen.h"

#include "paintwell/gdiplus/PointArrays.h"
#include "paintwell/gdiplus/ValueBinding.h"
#include "paintwell/gdiplus/cBrush.h"
#include "paintwell/gdiplus/cColor.h"
#include "paintwell/gdiplus/cMatrix.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/ClassRegistry.h"
#include "platform/Error.h"
#include "platform/graphics/GdipDraw.h"
#include "platform/graphics/GdipPen.h"

#include <vector>

namespace paintwell {

namespace gdip = pw::gdip;

// Pairs the pen's kind with the native function that deletes it. The constructor passes this to
// NativeWrapper, so kind and delete function must stay matched.
const NativeClass cPen::kClass{kind::Pen, &gdip::deletePen};

namespace {
// Nothing else here reads this object; it exists for its constructor, which receives the class
// name and a factory. The factory uses the default constructor, which takes no colour, brush or
// width, so a Create call must follow.
const pw::ClassRegistration penClass{kLibraryName, "cPen", [] { return pw::Ref<pw::Object>(pw::makeRef<cPen>()); }};

bool ok(gdip::Status s) { return s == gdip::Status::Ok; }

// A missing order becomes 0, which in GDI+ is prepend: the new transform acts before the one
// already there. Other numbers are cast unchecked and left to the native call.
gdip::MatrixOrder orderOf(const pw::Variant& uOrder) { return gdip::MatrixOrder(optionalArg<int32_t>(uOrder, 0)); }

// Runs one native getter and puts its status in the out parameter instead of keeping it, so the
// caller must pass it to keep(). On failure the answer is the caller's fallback, whatever the
// native call may have written into value.
template <class T, class Get>
T read(cPen& pen, int32_t& status, Get get, T failed)
{
    T value{};
    const gdip::Status s = get(pen.handle(), value);
    status = int32_t(s);
    return ok(s) ? value : failed;
}
}  // namespace

pw::Ref<cPen> cPen::Clone() { return cloneAs<cPen>(&gdip::clonePen); }

// The common end of the four Create methods. The first number is an ARGB colour or a native brush
// handle, and only fromBrush tells which. The old pen goes first, so a failed creation does not
// leave it in place.
int32_t cPen::created(int32_t colourOrBrush, bool fromBrush, const pw::Variant& Width)
{
    Dispose();
    NativeHandle pen = 0;
    const float width = optionalArg<float>(Width, 1);
    // A colour arrives signed and is reinterpreted bit for bit: -65536 becomes 0xFFFF0000, opaque
    // red.
    const gdip::Status s = fromBrush ? gdip::createPen2(NativeHandle(colourOrBrush), width, gdip::Unit::World, pen)
                                     : gdip::createPen1(uint32_t(colourOrBrush), width, gdip::Unit::World, pen);
    return adopt(pen, s);
}

int32_t cPen::CreateFromBrush(const pw::Ref<cBrush>& Brush, const pw::Variant& Width)
{
    // This path never reaches created(), so it has to dispose here to keep the rule that a Create
    // call drops the old pen even when its argument is nothing.
    if (!Brush) {
        Dispose();
        return keep(qoInvalidParameter);
    }
    return created(Brush->Native(), true, Width);
}

int32_t cPen::CreateFromBrushN(int32_t lBrush, const pw::Variant& Width) { return created(lBrush, true, Width); }

int32_t cPen::CreateFromColor(const pw::Ref<cColor>& Color, const pw::Variant& Width)
{
    // Checked before GetValue() is called on it; the pen held is dropped here too, as with a
    // missing brush.
    if (!Color) {
        Dispose();
        return keep(qoInvalidParameter);
    }
    return CreateFromColorN(Color->GetValue(), Width);
}

int32_t cPen::CreateFromColorN(int32_t Color, const pw::Variant& Width) { return created(Color, false, Width); }

// Numeric settings: the getters answer 0 when the call fails.
#define PAINTWELL_PEN_SETTING(Get, Let, T, getCall, setCall)         \
    T cPen::Get()                                                    \
    {                                                                \
        int32_t status = 0;                                          \
        const T value = read<T>(*this, status, &gdip::getCall, T{}); \
        keep(status);                                                \
        return value;                                                \
    }                                                                \
    void cPen::Let(T value) { keep(gdip::setCall(handle(), value)); }

// Each line below defines a getter and a setter. Since 0 can also be a real setting (dash style 0
// is solid), a getter's 0 means failure only if the kept status says so. Setters check no range: a
// dash cap of 1, which the enum lacks, still goes to the native call.
PAINTWELL_PEN_SETTING(Alignment, LetAlignment, int32_t, getPenMode, setPenMode)
PAINTWELL_PEN_SETTING(DashCap, LetDashCap, int32_t, getPenDashCap, setPenDashCap)
PAINTWELL_PEN_SETTING(DashOffset, LetDashOffset, float, getPenDashOffset, setPenDashOffset)
PAINTWELL_PEN_SETTING(DashStyle, LetDashStyle, int32_t, getPenDashStyle, setPenDashStyle)
PAINTWELL_PEN_SETTING(endCap, LetEndCap, int32_t, getPenEndCap, setPenEndCap)
PAINTWELL_PEN_SETTING(LineJoin, LetLineJoin, int32_t, getPenLineJoin, setPenLineJoin)
PAINTWELL_PEN_SETTING(miterLimit, LetMiterLimit, float, getPenMiterLimit, setPenMiterLimit)
PAINTWELL_PEN_SETTING(startCap, LetStartCap, int32_t, getPenStartCap, setPenStartCap)
PAINTWELL_PEN_SETTING(Width, LetWidth, float, getPenWidth, setPenWidth)
#undef PAINTWELL_PEN_SETTING

int32_t cPen::PenType()
{
    int32_t status = 0;
    // The fallback is -1 because 0 is a real answer here, a solid colour.
    const int32_t type = read<int32_t>(*this, status, &gdip::getPenFillType, -1);
    keep(status);
    return type;
}

pw::Ref<cBrush> cPen::Brush()
{
    NativeHandle brush = 0;
    const int32_t status = keep(gdip::getPenBrushFill(handle(), brush));
    auto b = pw::makeRef<cBrush>();
    // The new brush receives the same status the pen keeps, so a failure shows on either object
    // although a brush is returned.
    b->fSetNative(brush, status);
    return b;
}

void cPen::LetBrush(const pw::Ref<cBrush>& value)
{
    // Records status 2 without a native call, so the pen keeps the fill it had.
    if (!value) {
        keep(qoInvalidParameter);
        return;
    }
    LetBrushN(value->Native());
}

void cPen::LetBrushN(int32_t value) { keep(gdip::setPenBrushFill(handle(), NativeHandle(value))); }

int32_t cPen::ColorN()
{
    // The fill type first: a pen filled otherwise than with a colour has none.
    int32_t type = 0;
    // Two statuses can end the call early: the native failure as it came, or 8 for a fill that is
    // not a solid colour. A pen filled with a hatch brush reports type 1, so the result is 0 with
    // status 8. Transparent black is also 0 as ARGB, so callers must look at the status to tell
    // them apart.
    if (keep(gdip::getPenFillType(handle(), type)) != qoOk) return 0;
    if (type != 0) {
        keep(qoWrongState);
        return 0;
    }
    gdip::ARGB colour = 0;
    return keep(gdip::getPenColor(handle(), colour)) == qoOk ? int32_t(colour) : 0;
}

pw::Ref<cColor> cPen::Color()
{
    const int32_t colour = ColorN();
    // ColorN() has just kept its status, and 0 may be a genuine colour, so the status and not the
    // value decides. No other call that keeps a status may come between these two lines.
    if (GetLastStatus() != qoOk) return {};
    auto c = pw::makeRef<cColor>();
    c->SetValue(colour);
    return c;
}

void cPen::LetColor(const pw::Ref<cColor>& value)
{
    if (!value) {
        keep(qoInvalidParameter);
        return;
    }
    LetColorN(value->GetValue());
}

void cPen::LetColorN(int32_t value) { keep(gdip::setPenColor(handle(), uint32_t(value))); }

// Arrays.

pw::Array cPen::arrayOf(CountCall count, GetArrayCall get)
{
    // A failed count gives an empty array and the status. A count of 0 raises instead, with the
    // kept status still Ok. If the count succeeds but the read fails, an array of n elements still
    // comes back, so check the status before using it.
    int32_t n = 0;
    if (keep(count(handle(), n)) != qoOk) return pw::Array::sized(pw::vt::Single, 0, 0);
    if (n == 0) pw::raise(pw::err::kSubscriptOutOfRange, "Paintwell.cPen");
    std::vector<float> values(size_t(n), 0.0f);
    keep(get(handle(), values));
    // The result has lower bound 0 whatever bound the caller's array had when it was set: a dash
    // pattern of 3 and 1 gives n = 2, with 3 at index 0 and 1 at index 1.
    pw::Array out = pw::Array::sized(pw::vt::Single, 0, n);
    for (int32_t i = 0; i < n; ++i) out.set(i, values[size_t(i)]);
    return out;
}

int32_t cPen::getArray(CountCall count, GetArrayCall get, pw::Variant& countReturn, pw::Variant& arrayReturn)
{
    int32_t n = 0;
    const int32_t status = keep(count(handle(), n));
    // Written before the status check, so the caller's count changes even on failure, while the
    // array is left alone. With no array on the pen the count is already 0 when arrayOf() raises.
    countReturn = pw::Variant(n);
    if (status != qoOk) return status;
    arrayReturn = pw::Variant(arrayOf(count, get));
    // arrayOf() returns the array, not a status, so the outcome of its last native call is fetched
    // from where keep() left it.
    return GetLastStatus();
}

int32_t cPen::setArray(SetArrayCall set, const pw::Variant& array, const pw::Variant& count)
{
    // An empty result means the array or count was refused, and the pen is not touched. For
    // example, an array with bounds 5 to 8 has four elements, so a count of 5 answers 2.
    const auto values = pointarrays::singlesOf(array, count);
    if (!values) return keep(qoInvalidParameter);
    return keep(set(handle(), *values));
}

pw::Array cPen::CompoundArray() { return arrayOf(&gdip::getPenCompoundCount, &gdip::getPenCompoundArray); }

void cPen::LetCompoundArray(const pw::Variant& value)
{
    // A property assignment carries no count, so it is passed as missing.
    setArray(&gdip::setPenCompoundArray, value, pw::Variant::missing());
}

int32_t cPen::GetCompoundArray(pw::Variant& lCountReturn, pw::Variant& compoundArrayReturn)
{
    return getArray(&gdip::getPenCompoundCount, &gdip::getPenCompoundArray, lCountReturn, compoundArrayReturn);
}

// Answers 0 where CompoundArray() would raise, so it can be asked first to avoid the error.
int32_t cPen::GetCompoundArrayCount()
{
    int32_t status = 0;
    const int32_t n = read<int32_t>(*this, status, &gdip::getPenCompoundCount, 0);
    keep(status);
    return n;
}

int32_t cPen::SetCompoundArray(int32_t lCount, const pw::Variant& CompoundArray)
{
    return setArray(&gdip::setPenCompoundArray, CompoundArray, pw::Variant(lCount));
}

pw::Array cPen::DashPattern() { return arrayOf(&gdip::getPenDashCount, &gdip::getPenDashArray); }

void cPen::LetDashPattern(const pw::Variant& value) { setArray(&gdip::setPenDashArray, value, pw::Variant::missing()); }

int32_t cPen::GetDashPattern(pw::Variant& lCountReturn, pw::Variant& dashArrayReturn)
{
    return getArray(&gdip::getPenDashCount, &gdip::getPenDashArray, lCountReturn, dashArrayReturn);
}

// A 0 means either no pattern or a failed call; the kept status tells which.
int32_t cPen::GetDashPatternCount()
{
    int32_t status = 0;
    const int32_t n = read<int32_t>(*this, status, &gdip::getPenDashCount, 0);
    keep(status);
    return n;
}

int32_t cPen::SetDashPattern(int32_t lCount, const pw::Variant& dashArray)
{
    return setArray(&gdip::setPenDashArray, dashArray, pw::Variant(lCount));
}

// The transform.

pw::Ref<cMatrix> cPen::Transform()
{
    pw::Ref<cMatrix> m;
    // The lambda is given the native handle of the matrix to fill, so GDI+ writes the pen's
    // transform straight into it.
    keep(cMatrix::fCopyInto(m, [&](NativeHandle h) { return gdip::getPenTransform(handle(), h); }));
    return m;
}

void cPen::LetTransform(const pw::Ref<cMatrix>& value)
{
    if (!value) {
        keep(qoInvalidParameter);
        return;
    }
    keep(gdip::setPenTransform(handle(), value->handle()));
}

int32_t cPen::MultiplyTransform(const pw::Ref<cMatrix>& matrix, const pw::Variant& uOrder)
{
    // Tested first because the next line reads the matrix's handle.
    if (!matrix) return keep(qoInvalidParameter);
    return keep(gdip::multiplyPenTransform(handle(), matrix->handle(), orderOf(uOrder)));
}

int32_t cPen::ResetTransform() { return keep(gdip::resetPenTransform(handle())); }

int32_t cPen::RotateTransform(float angle, const pw::Variant& uOrder)
{
    // The angle is in degrees. Order matters: on a pen transform that doubles x, a prepended turn
    // of 90 takes (1, 0) to (0, 1), while an appended one takes it to (2, 0) and then (0, 2).
    return keep(gdip::rotatePenTransform(handle(), angle, orderOf(uOrder)));
}

int32_t cPen::ScaleTransform(float sx, float sy, const pw::Variant& uOrder)
{
    return keep(gdip::scalePenTransform(handle(), sx, sy, orderOf(uOrder)));
}

const pw::MemberTable* cPen::memberTable() const
{
    using pw::bind::member;
    // Built once, on the first call, and shared by all pens. A member missing here cannot be found
    // through the table, so new ones need an entry. BrushN has only a setter and PenType only a
    // getter. Members inherited from NativeWrapper name cPen explicitly, since their pointers
    // belong to the base class.
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("Clone", member(&cPen::Clone))
                               .method("CreateFromBrush", member(&cPen::CreateFromBrush))
                               .method("CreateFromBrushN", member(&cPen::CreateFromBrushN))
                               .method("CreateFromColor", member(&cPen::CreateFromColor))
                               .method("CreateFromColorN", member(&cPen::CreateFromColorN))
                               .method("Dispose", member<cPen>(&NativeWrapper::Dispose))
                               .get("Alignment", member(&cPen::Alignment))
                               .let("Alignment", member(&cPen::LetAlignment))
                               .get("Brush", member(&cPen::Brush))
                               .let("Brush", member(&cPen::LetBrush))
                               .let("BrushN", member(&cPen::LetBrushN))
                               .get("Color", member(&cPen::Color))
                               .let("Color", member(&cPen::LetColor))
                               .get("ColorN", member(&cPen::ColorN))
                               .let("ColorN", member(&cPen::LetColorN))
                               .get("CompoundArray", member(&cPen::CompoundArray))
                               .let("CompoundArray", member(&cPen::LetCompoundArray))
                               .method("GetCompoundArray", member(&cPen::GetCompoundArray))
                               .method("GetCompoundArrayCount", member(&cPen::GetCompoundArrayCount))
                               .method("SetCompoundArray", member(&cPen::SetCompoundArray))
                               .get("DashCap", member(&cPen::DashCap))
                               .let("DashCap", member(&cPen::LetDashCap))
                               .get("DashOffset", member(&cPen::DashOffset))
                               .let("DashOffset", member(&cPen::LetDashOffset))
                               .get("DashPattern", member(&cPen::DashPattern))
                               .let("DashPattern", member(&cPen::LetDashPattern))
                               .method("GetDashPattern", member(&cPen::GetDashPattern))
                               .method("GetDashPatternCount", member(&cPen::GetDashPatternCount))
                               .method("SetDashPattern", member(&cPen::SetDashPattern))
                               .get("DashStyle", member(&cPen::DashStyle))
                               .let("DashStyle", member(&cPen::LetDashStyle))
                               .get("endCap", member(&cPen::endCap))
                               .let("endCap", member(&cPen::LetEndCap))
                               .method("GetLastStatus", member<cPen>(&NativeWrapper::GetLastStatus))
                               .get("LineJoin", member(&cPen::LineJoin))
                               .let("LineJoin", member(&cPen::LetLineJoin))
                               .get("miterLimit", member(&cPen::miterLimit))
                               .let("miterLimit", member(&cPen::LetMiterLimit))
                               .get("PenType", member(&cPen::PenType))
                               .get("startCap", member(&cPen::startCap))
                               .let("startCap", member(&cPen::LetStartCap))
                               .get("Transform", member(&cPen::Transform))
                               .let("Transform", member(&cPen::LetTransform))
                               .get("Width", member(&cPen::Width))
                               .let("Width", member(&cPen::LetWidth))
                               .method("MultiplyTransform", member(&cPen::MultiplyTransform))
                               .get("Native", member<cPen>(&NativeWrapper::Native))
                               .method("ResetTransform", member(&cPen::ResetTransform))
                               .method("RotateTransform", member(&cPen::RotateTransform))
                               .method("ScaleTransform", member(&cPen::ScaleTransform))
                               .method("IsAvailable", member<cPen>(&NativeWrapper::IsAvailable)));
    return &table;
}

}  // namespace paintwell
