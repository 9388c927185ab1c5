/*
 * Holds one GDI+ matrix behind an object that can be made by class name and called through a table
 * of member names. The Create forms drop the matrix held so far, build a new one and hand it with
 * its status to adopt. The other operations work in place on handle() and pass the result through
 * keep, which records the status and returns it, so a Create form, Clone or fCopyInto has to
 * supply a matrix first. Variant arguments are checked before the native call, and a bad one is
 * answered with qoInvalidParameter. Points travel as float records, whatever form the caller's
 * array has.
 */
#include "paintwell/gdiplus/cMatrix.h"

#include "paintwell/gdiplus/PointArrays.h"

#include "paintwell/gdiplus/ValueBinding.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/ClassRegistry.h"
#include "platform/graphics/GdipMatrix.h"

namespace paintwell {

namespace gdip = pw::gdip;
using pointarrays::toF;
using pointarrays::transformArray;

namespace {
// Built during static initialization, so the name can be looked up without other code here running
// first. The factory yields an object on which no Create form has run yet.
const pw::ClassRegistration matrixClass{kLibraryName, "cMatrix",
                                        [] { return pw::Ref<pw::Object>(pw::makeRef<cMatrix>()); }};

// Pairs the handle kind with the function that frees it; the constructor passes this to
// NativeWrapper.
constexpr NativeClass kMatrixClass{kind::Matrix, &gdip::deleteMatrix};

// The order argument; nullopt for a value that is neither order.
std::optional<gdip::MatrixOrder> orderOf(const pw::Variant& uOrder)
{
    // A left-out order means prepend, so the new operation acts on a point before what the matrix
    // already does.
    const int32_t order = optionalArg<int32_t>(uOrder, qoGpMatrixOrderPrepend);
    if (order != qoGpMatrixOrderPrepend && order != qoGpMatrixOrderAppend) return std::nullopt;
    // The cast relies on both enums using the same numbers, which is why other values are turned
    // away above.
    return static_cast<gdip::MatrixOrder>(order);
}

// The three corners of an array of three point records.
template <class Rec>
std::optional<std::vector<gdip::PointF>> cornersOf(const pw::Variant& Pt)
{
    // Fewer than three records, or something that is no array, gives nullopt; records after the
    // third are ignored.
    if (!Pt.isArray()) return std::nullopt;
    const auto records = mGDIPlus::RecordArrayToRecords<Rec>(Pt.array());
    if (!records || records->size() < 3) return std::nullopt;
    return std::vector<gdip::PointF>{toF((*records)[0]), toF((*records)[1]), toF((*records)[2])};
}

// The same-size rectangle at the point.
std::vector<gdip::PointF> cornersAt(const gdip::RectF& rect, float x, float y)
{
    // Upper left, upper right, lower left, the order createMatrix3 expects; the fourth corner
    // follows from these. With the size unchanged the matrix is a pure shift: a rectangle at 10,
    // 20 sized 100 by 50 and the point 15, 25 give (15, 25), (115, 25), (15, 75), a move by 5, 5.
    return {{x, y}, {x + rect.Width, y}, {x, y + rect.Height}};
}
}  // namespace

cMatrix::cMatrix() : NativeWrapper(kMatrixClass) {}
cMatrix::~cMatrix() = default;

pw::Ref<cMatrix> cMatrix::Clone() { return cloneAs<cMatrix>(&gdip::cloneMatrix); }

// Lets other code fill a matrix object: a fresh native matrix is made, copy writes into it, and
// target receives it. The status is both stored in target and returned.
int32_t cMatrix::fCopyInto(pw::Ref<cMatrix>& target, const std::function<gdip::Status(NativeHandle)>& copy)
{
    NativeHandle h = 0;
    gdip::Status s = gdip::createMatrix(h);
    if (s == gdip::Status::Ok) s = copy(h);
    // A matrix that was made but not filled is freed here, so target gets 0 and not a half-written
    // handle.
    if (s != gdip::Status::Ok && h) {
        gdip::deleteMatrix(h);
        h = 0;
    }
    // Runs on failure too: the caller ends up with an object that carries the status.
    if (!target) target = pw::makeRef<cMatrix>();
    target->fSetNative(h, int32_t(s));
    return int32_t(s);
}

int32_t cMatrix::Create()
{
    // Comes first, so the old matrix is gone even when the creation below fails.
    Dispose();
    gdip::Handle h = 0;
    const auto status = gdip::createMatrix(h);
    return adopt(h, status);
}

int32_t cMatrix::Create2(float m11, float m12, float m21, float m22, float dx, float dy)
{
    Dispose();
    gdip::Handle h = 0;
    const auto status = gdip::createMatrix2(m11, m12, m21, m22, dx, dy, h);
    return adopt(h, status);
}

// Shared last step of the four rectangle forms. It doesn't dispose, so callers must have done that
// already.
int32_t cMatrix::createFrom(const gdip::RectF& rect, const std::vector<gdip::PointF>& corners)
{
    gdip::Handle h = 0;
    const auto status = gdip::createMatrix3(rect, corners, h);
    return adopt(h, status);
}

int32_t cMatrix::CreateRectPointF(const pw::Ref<cRectF>& RECT, const pw::Ref<cPointF>& Pt)
{
    Dispose();
    if (!RECT || !Pt) return keep(qoInvalidParameter);
    const RECTF r = RECT->ToType();
    // Right and Bottom hold width and height here, so they go straight into the size fields
    // without subtracting Left and Top.
    const gdip::RectF rect{r.Left, r.Top, r.Right, r.Bottom};
    return createFrom(rect, cornersAt(rect, Pt->X(), Pt->Y()));
}

int32_t cMatrix::CreateRectPoint(const pw::Ref<cRect>& RECT, const pw::Ref<cPoint>& Pt)
{
    Dispose();
    if (!RECT || !Pt) return keep(qoInvalidParameter);
    const paintwell::RECT r = RECT->ToType();
    const gdip::RectF rect{float(r.Left), float(r.Top), float(r.Right), float(r.Bottom)};
    return createFrom(rect, cornersAt(rect, float(Pt->X()), float(Pt->Y())));
}

// Unlike CreateRectPointF, which takes one point and can only shift, this takes three corners, so
// the result can also scale, turn and shear the rectangle.
int32_t cMatrix::CreateRectPointFN(const RECTF& RECT, const pw::Variant& Pt)
{
    Dispose();
    const auto corners = cornersOf<PointF>(Pt);
    if (!corners) return keep(qoInvalidParameter);
    return createFrom({RECT.Left, RECT.Top, RECT.Right, RECT.Bottom}, *corners);
}

int32_t cMatrix::CreateRectPointN(const paintwell::RECT& RECT, const pw::Variant& Pt)
{
    Dispose();
    const auto corners = cornersOf<POINT>(Pt);
    if (!corners) return keep(qoInvalidParameter);
    return createFrom({float(RECT.Left), float(RECT.Top), float(RECT.Right), float(RECT.Bottom)}, *corners);
}

bool cMatrix::Equals(const pw::Ref<cMatrix>& matrix)
{
    // Returns before keep, so the status of the previous call stays in place.
    if (!matrix) return false;
    bool equal = false;
    // False stands for a failed comparison as well as for unequal matrices; the kept status tells
    // them apart.
    return keep(gdip::isMatrixEqual(handle(), matrix->handle(), equal)) == qoOk && equal;
}

int32_t cMatrix::GetElements(pw::Variant& m)
{
    std::array<float, 6> elements{};
    const int32_t status = keep(gdip::getMatrixElements(handle(), elements));
    // The order is m11, m12, m21, m22, dx, dy at 0 to 5. The array replaces m whatever the status
    // is.
    pw::Array out = pw::Array::sized(pw::vt::Single, 0, 6);
    for (int32_t i = 0; i < 6; ++i) out.set(i, elements[size_t(i)]);
    m = pw::Variant(std::move(out));
    return status;
}

// Reads all six elements to return one; index must be 0 to 5. A failed read gives 0, which looks
// like a real 0 unless the status is checked.
float cMatrix::element(size_t index)
{
    std::array<float, 6> elements{};
    if (keep(gdip::getMatrixElements(handle(), elements)) != qoOk) return 0;
    return elements[index];
}

float cMatrix::offsetX() { return element(4); }
float cMatrix::offsetY() { return element(5); }

int32_t cMatrix::Invert() { return keep(gdip::invertMatrix(handle())); }

bool cMatrix::IsIdentity()
{
    bool result = false;
    // A failed call also answers false.
    return keep(gdip::isMatrixIdentity(handle(), result)) == qoOk && result;
}

bool cMatrix::IsInvertible()
{
    bool result = false;
    return keep(gdip::isMatrixInvertible(handle(), result)) == qoOk && result;
}

int32_t cMatrix::Multiply(const pw::Ref<cMatrix>& matrix, const pw::Variant& uOrder)
{
    const auto order = orderOf(uOrder);
    if (!matrix || !order) return keep(qoInvalidParameter);
    return keep(gdip::multiplyMatrix(handle(), matrix->handle(), *order));
}

// Writes the identity into the existing matrix, so the handle stays the same, unlike with Create.
int32_t cMatrix::Reset() { return keep(gdip::setMatrixElements(handle(), 1, 0, 0, 1, 0, 0)); }

int32_t cMatrix::Rotate(float angle, const pw::Variant& uOrder)
{
    const auto order = orderOf(uOrder);
    if (!order) return keep(qoInvalidParameter);
    return keep(gdip::rotateMatrix(handle(), angle, *order));
}

int32_t cMatrix::RotateAt(float angle, const pw::Ref<cPointF>& center, const pw::Variant& uOrder)
{
    if (!center) return keep(qoInvalidParameter);
    return RotateAtN(angle, center->ToType(), uOrder);
}

int32_t cMatrix::RotateAtN(float angle, const PointF& center, const pw::Variant& uOrder)
{
    const auto order = orderOf(uOrder);
    if (!order) return keep(qoInvalidParameter);
    // Into the centre, turn, back out: each step keeps its status and a
    // failing one does not stop the next.
    const float sign = *order == gdip::MatrixOrder::Prepend ? 1.0f : -1.0f;
    // The sign follows the order because prepended steps reach a point in reverse. With centre
    // (10, 0), prepend issues +10, turn, −10, and a point meets −10, turn, +10; append issues −10,
    // turn, +10 and the point meets them as issued. Either way the centre stays where it was.
    keep(gdip::translateMatrix(handle(), sign * center.X, sign * center.Y, *order));
    keep(gdip::rotateMatrix(handle(), angle, *order));
    return keep(gdip::translateMatrix(handle(), -sign * center.X, -sign * center.Y, *order));
}

int32_t cMatrix::ScaleMatrix(float scaleX, float scaleY, const pw::Variant& uOrder)
{
    const auto order = orderOf(uOrder);
    if (!order) return keep(qoInvalidParameter);
    // On a matrix that shifts x by 10, doubling with prepend takes 1 to 2 and then 12; with append
    // 1 goes to 11 and then 22.
    return keep(gdip::scaleMatrix(handle(), scaleX, scaleY, *order));
}

int32_t cMatrix::SetElements(float m11, float m12, float m21, float m22, float dx, float dy)
{
    return keep(gdip::setMatrixElements(handle(), m11, m12, m21, m22, dx, dy));
}

int32_t cMatrix::Shear(float shearX, float shearY, const pw::Variant& uOrder)
{
    const auto order = orderOf(uOrder);
    if (!order) return keep(qoInvalidParameter);
    return keep(gdip::shearMatrix(handle(), shearX, shearY, *order));
}

int32_t cMatrix::Translate(float offsetX, float offsetY, const pw::Variant& uOrder)
{
    const auto order = orderOf(uOrder);
    if (!order) return keep(qoInvalidParameter);
    // On a matrix that doubles x, a shift of 5 raises offsetX by 10 with prepend, since it is
    // doubled too, and by 5 with append.
    return keep(gdip::translateMatrix(handle(), offsetX, offsetY, *order));
}

int32_t cMatrix::TransformPointsF(pw::Variant& pts, const pw::Variant& lCount)
{
    // The template arguments name the point class, its record and whether the array holds records
    // (true, the N forms) or objects (false).
    return keep(transformArray<cPointF, PointF, false>(
        pts, lCount, [&](std::span<gdip::PointF> p) { return gdip::transformMatrixPoints(handle(), p); }));
}
int32_t cMatrix::TransformPointsFN(pw::Variant& pts, const pw::Variant& lCount)
{
    return keep(transformArray<cPointF, PointF, true>(
        pts, lCount, [&](std::span<gdip::PointF> p) { return gdip::transformMatrixPoints(handle(), p); }));
}
int32_t cMatrix::TransformPoints(pw::Variant& pts, const pw::Variant& lCount)
{
    // Integer points are transformed as floats as well; only the element types differ from
    // TransformPointsF.
    return keep(transformArray<cPoint, POINT, false>(
        pts, lCount, [&](std::span<gdip::PointF> p) { return gdip::transformMatrixPoints(handle(), p); }));
}
int32_t cMatrix::TransformPointsN(pw::Variant& pts, const pw::Variant& lCount)
{
    return keep(transformArray<cPoint, POINT, true>(
        pts, lCount, [&](std::span<gdip::PointF> p) { return gdip::transformMatrixPoints(handle(), p); }));
}
// Vectors take the scaling, turning and shearing but not dx and dy: under a pure shift by 5, 5 the
// point (1, 2) becomes (6, 7), while the vector (1, 2) stays as it is.
int32_t cMatrix::TransformVectorsF(pw::Variant& pts, const pw::Variant& lCount)
{
    return keep(transformArray<cPointF, PointF, false>(
        pts, lCount, [&](std::span<gdip::PointF> p) { return gdip::vectorTransformMatrixPoints(handle(), p); }));
}
int32_t cMatrix::TransformVectorsFN(pw::Variant& pts, const pw::Variant& lCount)
{
    return keep(transformArray<cPointF, PointF, true>(
        pts, lCount, [&](std::span<gdip::PointF> p) { return gdip::vectorTransformMatrixPoints(handle(), p); }));
}
int32_t cMatrix::TransformVectors(pw::Variant& pts, const pw::Variant& lCount)
{
    return keep(transformArray<cPoint, POINT, false>(
        pts, lCount, [&](std::span<gdip::PointF> p) { return gdip::vectorTransformMatrixPoints(handle(), p); }));
}
int32_t cMatrix::TransformVectorsN(pw::Variant& pts, const pw::Variant& lCount)
{
    return keep(transformArray<cPoint, POINT, true>(
        pts, lCount, [&](std::span<gdip::PointF> p) { return gdip::vectorTransformMatrixPoints(handle(), p); }));
}

const pw::MemberTable* cMatrix::memberTable() const
{
    using pw::bind::member;
    using M = cMatrix;
    // Built on the first call and shared by all instances. Callers find members by these strings,
    // so a renamed C++ method must keep its string. Inherited members need member<M> spelled out,
    // since their pointers have the base class's type.
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("Clone", member(&M::Clone))
                               .method("Create", member(&M::Create))
                               .method("Create2", member(&M::Create2))
                               .method("CreateRectPointF", member(&M::CreateRectPointF))
                               .method("CreateRectPoint", member(&M::CreateRectPoint))
                               .method("CreateRectPointFN", member(&M::CreateRectPointFN))
                               .method("CreateRectPointN", member(&M::CreateRectPointN))
                               .method("Dispose", member<M>(&NativeWrapper::Dispose))
                               .method("Equals", member(&M::Equals))
                               .method("GetElements", member(&M::GetElements))
                               .method("GetLastStatus", member<M>(&StatusKeeper::GetLastStatus))
                               .method("Invert", member(&M::Invert))
                               .method("IsIdentity", member(&M::IsIdentity))
                               .method("IsInvertible", member(&M::IsInvertible))
                               .method("Multiply", member(&M::Multiply))
                               .get("Native", member<M>(&NativeWrapper::Native))
                               .method("offsetX", member(&M::offsetX))
                               .method("offsetY", member(&M::offsetY))
                               .method("Reset", member(&M::Reset))
                               .method("Rotate", member(&M::Rotate))
                               .method("RotateAt", member(&M::RotateAt))
                               .method("RotateAtN", member(&M::RotateAtN))
                               .method("ScaleMatrix", member(&M::ScaleMatrix))
                               .method("SetElements", member(&M::SetElements))
                               .method("Shear", member(&M::Shear))
                               .method("TransformPointsF", member(&M::TransformPointsF))
                               .method("TransformPointsFN", member(&M::TransformPointsFN))
                               .method("TransformPoints", member(&M::TransformPoints))
                               .method("TransformPointsN", member(&M::TransformPointsN))
                               .method("TransformVectorsF", member(&M::TransformVectorsF))
                               .method("TransformVectorsFN", member(&M::TransformVectorsFN))
                               .method("TransformVectors", member(&M::TransformVectors))
                               .method("TransformVectorsN", member(&M::TransformVectorsN))
                               .method("Translate", member(&M::Translate))
                               .method("IsAvailable", member<M>(&StatusKeeper::IsAvailable)));
    return &table;
}

}  // namespace paintwell
