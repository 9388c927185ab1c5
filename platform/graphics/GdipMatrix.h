#pragma once
// GDI+ matrices: affine transforms of row vectors (x' = x·m11 + y·m21 + dx),
// as QTransform keeps them. Prepend applies the new operation first.

#include "platform/Api.h"
#include "platform/graphics/GdipTypes.h"

#include <QTransform>

#include <array>
#include <span>

namespace pw::gdip {

class PW_PLATFORM_API Matrix : public gfx::Entry {
public:
    QTransform m;
};

PW_PLATFORM_API Status createMatrix(Handle& matrix);
PW_PLATFORM_API Status createMatrix2(float m11, float m12, float m21, float m22, float dx, float dy, Handle& matrix);
// Maps the rectangle onto the parallelogram of three points: the images of
// its top-left, top-right and bottom-left corners. Fewer points, or an
// empty rectangle, answer InvalidParameter.
PW_PLATFORM_API Status createMatrix3(const RectF& rect, std::span<const PointF> points, Handle& matrix);
PW_PLATFORM_API Status cloneMatrix(Handle matrix, Handle& clone);
PW_PLATFORM_API Status deleteMatrix(Handle matrix);
PW_PLATFORM_API Status setMatrixElements(Handle matrix, float m11, float m12, float m21, float m22, float dx, float dy);
PW_PLATFORM_API Status getMatrixElements(Handle matrix, std::array<float, 6>& elements);
PW_PLATFORM_API Status multiplyMatrix(Handle matrix, Handle other, MatrixOrder order);
PW_PLATFORM_API Status translateMatrix(Handle matrix, float dx, float dy, MatrixOrder order);
PW_PLATFORM_API Status scaleMatrix(Handle matrix, float sx, float sy, MatrixOrder order);
PW_PLATFORM_API Status rotateMatrix(Handle matrix, float angle, MatrixOrder order);
PW_PLATFORM_API Status rotateMatrixAt(Handle matrix, float angle, const PointF& centre, MatrixOrder order);
PW_PLATFORM_API Status shearMatrix(Handle matrix, float shearX, float shearY, MatrixOrder order);
// A matrix that cannot be inverted answers InvalidParameter and stays.
PW_PLATFORM_API Status invertMatrix(Handle matrix);
PW_PLATFORM_API Status transformMatrixPoints(Handle matrix, std::span<PointF> points);
// Vectors: the translation is not applied.
PW_PLATFORM_API Status vectorTransformMatrixPoints(Handle matrix, std::span<PointF> points);
PW_PLATFORM_API Status isMatrixIdentity(Handle matrix, bool& result);
PW_PLATFORM_API Status isMatrixInvertible(Handle matrix, bool& result);
PW_PLATFORM_API Status isMatrixEqual(Handle matrix, Handle other, bool& result);

}  // namespace pw::gdip
