#pragma once
// A GDI+ matrix: the affine transform (x, y) → (x·m11 + y·m21 + dx,
// x·m12 + y·m22 + dy). Elements travel in the order m11, m12, m21, m22, dx,
// dy; angles are in degrees; uOrder is optional, prepend (0) by default.
//
// Arrays of points are 1-D arrays of cPoint/cPointF objects or of POINT/
// PointF records with any lower bound; lCount (default 1) must lie between
// 1 and the number of elements, else status 2 and no call. The
// CreateRectPoint… forms map the rectangle (origin-size form) onto the
// parallelogram with corners Pt (top-left), then top-right and bottom-left:
// the N forms take those three points as an array of three records; the
// object forms take the same-size rectangle at Pt (Pt, Pt + (width, 0),
// Pt + (0, height)).

#include "paintwell/Api.h"
#include "paintwell/gdiplus/NativeWrapper.h"
#include "paintwell/gdiplus/Records.h"
#include "paintwell/gdiplus/cPoint.h"
#include "paintwell/gdiplus/cRect.h"
#include "platform/Variant.h"
#include "platform/graphics/GdipTypes.h"

#include <functional>
#include <vector>

namespace paintwell {

enum qoGpMatrixOrderEnum : int32_t { qoGpMatrixOrderPrepend = 0, qoGpMatrixOrderAppend = 1 };

class PAINTWELL_API cMatrix : public NativeWrapper {
public:
    cMatrix();
    ~cMatrix() override;

    pw::Ref<cMatrix> Clone();
    int32_t Create();
    int32_t Create2(float m11, float m12, float m21, float m22, float dx, float dy);
    int32_t CreateRectPointF(const pw::Ref<cRectF>& RECT, const pw::Ref<cPointF>& Pt);
    int32_t CreateRectPoint(const pw::Ref<cRect>& RECT, const pw::Ref<cPoint>& Pt);
    // Pt: an array of (at least) three PointF / POINT records.
    int32_t CreateRectPointFN(const RECTF& RECT, const pw::Variant& Pt);
    int32_t CreateRectPointN(const RECT& RECT, const pw::Variant& Pt);
    // Missing matrix: false, no call, status unchanged.
    bool Equals(const pw::Ref<cMatrix>& matrix);
    // m becomes an array of six singles indexed 0 to 5.
    int32_t GetElements(pw::Variant& m);
    int32_t Invert();
    bool IsIdentity();
    bool IsInvertible();
    int32_t Multiply(const pw::Ref<cMatrix>& matrix, const pw::Variant& uOrder = pw::Variant::missing());
    // The translation elements, 0 when they cannot be read.
    float offsetX();
    float offsetY();
    int32_t Reset();
    int32_t Rotate(float angle, const pw::Variant& uOrder = pw::Variant::missing());
    int32_t RotateAt(float angle, const pw::Ref<cPointF>& center, const pw::Variant& uOrder = pw::Variant::missing());
    int32_t RotateAtN(float angle, const PointF& center, const pw::Variant& uOrder = pw::Variant::missing());
    int32_t ScaleMatrix(float scaleX, float scaleY, const pw::Variant& uOrder = pw::Variant::missing());
    int32_t SetElements(float m11, float m12, float m21, float m22, float dx, float dy);
    int32_t Shear(float shearX, float shearY, const pw::Variant& uOrder = pw::Variant::missing());
    int32_t TransformPointsF(pw::Variant& ptsReturn, const pw::Variant& lCount = pw::Variant::missing());
    int32_t TransformPointsFN(pw::Variant& ptsReturn, const pw::Variant& lCount = pw::Variant::missing());
    int32_t TransformPoints(pw::Variant& ptsReturn, const pw::Variant& lCount = pw::Variant::missing());
    int32_t TransformPointsN(pw::Variant& ptsReturn, const pw::Variant& lCount = pw::Variant::missing());
    int32_t TransformVectorsF(pw::Variant& ptsReturn, const pw::Variant& lCount = pw::Variant::missing());
    int32_t TransformVectorsFN(pw::Variant& ptsReturn, const pw::Variant& lCount = pw::Variant::missing());
    int32_t TransformVectors(pw::Variant& ptsReturn, const pw::Variant& lCount = pw::Variant::missing());
    int32_t TransformVectorsN(pw::Variant& ptsReturn, const pw::Variant& lCount = pw::Variant::missing());
    int32_t Translate(float offsetX, float offsetY, const pw::Variant& uOrder = pw::Variant::missing());

    const pw::MemberTable* memberTable() const override;

    // Library-internal, for the transform getters of graphics, pens and
    // brushes: a new native matrix into which copy writes the transform,
    // handed to target (a new cMatrix when it is nothing) with the status of
    // the last call. On failure target holds nothing and no native matrix
    // is left behind. Answers the status.
    static int32_t fCopyInto(pw::Ref<cMatrix>& target, const std::function<pw::gdip::Status(NativeHandle)>& copy);

private:
    int32_t createFrom(const pw::gdip::RectF& rect, const std::vector<pw::gdip::PointF>& corners);
    float element(size_t index);
};

}  // namespace paintwell
