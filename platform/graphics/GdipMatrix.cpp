/*
 * Keeps affine matrices in the layer's handle table and works on them through plain functions that
 * take a handle and answer a Status. Reads and changes go through withMatrix, which finds the
 * entry and passes its QTransform to a lambda by reference, so an assignment there changes the
 * stored matrix itself. Translate, scale, rotate, shear and multiply each supply a second
 * transform to apply, which composes it on the side the order argument names. New entries, clones
 * included, come from add.
 */
#include "platform/graphics/GdipMatrix.h"

#include "platform/graphics/GdipCommon.h"

namespace pw::gdip {

using gfx::Kind;

namespace {
template <class F>
Status withMatrix(Handle h, F&& f)
{
    PW_GDIP_STARTED();
    auto m = table().get<Matrix>(h, Kind::Matrix);
    if (!m) return Status::InvalidParameter;
    return f(m->m);
}

Status apply(Handle h, const QTransform& op, MatrixOrder order)
{
    return withMatrix(h, [&](QTransform& m) { return compose(m, op, order); });
}

Handle add(const QTransform& t)
{
    auto m = std::make_shared<Matrix>();
    m->m = t;
    return table().add(Kind::Matrix, std::move(m));
}
}  // namespace

Status createMatrix(Handle& matrix) { return createMatrix2(1, 0, 0, 1, 0, 0, matrix); }

Status createMatrix2(float m11, float m12, float m21, float m22, float dx, float dy, Handle& matrix)
{
    PW_GDIP_STARTED();
    matrix = add(QTransform(m11, m12, m21, m22, dx, dy));
    return Status::Ok;
}

Status createMatrix3(const RectF& r, std::span<const PointF> p, Handle& matrix)
{
    PW_GDIP_STARTED();
    matrix = 0;
    // The width and height are divisors below, so zero is refused here; a negative size passes.
    if (p.size() < 3 || r.Width == 0 || r.Height == 0) return Status::InvalidParameter;
    const qreal m11 = (p[1].X - p[0].X) / r.Width, m12 = (p[1].Y - p[0].Y) / r.Width;
    const qreal m21 = (p[2].X - p[0].X) / r.Height, m22 = (p[2].Y - p[0].Y) / r.Height;
    // The offset makes the rectangle's top-left land on p[0]. For the rectangle (10, 0, 20, 10)
    // and the points (0, 0), (40, 0), (0, 10), m11 is 40 / 20 = 2 and dx is 0 − 10·2 = −20, so x =
    // 10 goes to 0 and x = 30 to 40.
    matrix = add(QTransform(m11, m12, m21, m22, p[0].X - r.X * m11 - r.Y * m21, p[0].Y - r.X * m12 - r.Y * m22));
    return Status::Ok;
}

Status cloneMatrix(Handle h, Handle& clone)
{
    clone = 0;
    return withMatrix(h, [&](QTransform& m) {
        clone = add(m);
        return Status::Ok;
    });
}

Status deleteMatrix(Handle h) { return removeEntry(h, Kind::Matrix); }

Status setMatrixElements(Handle h, float m11, float m12, float m21, float m22, float dx, float dy)
{
    return withMatrix(h, [&](QTransform& m) {
        m = QTransform(m11, m12, m21, m22, dx, dy);
        return Status::Ok;
    });
}

Status getMatrixElements(Handle h, std::array<float, 6>& e)
{
    return withMatrix(h, [&](QTransform& m) {
        e = {float(m.m11()), float(m.m12()), float(m.m21()), float(m.m22()), float(m.dx()), float(m.dy())};
        return Status::Ok;
    });
}

Status multiplyMatrix(Handle h, Handle other, MatrixOrder order)
{
    PW_GDIP_STARTED();
    auto o = table().get<Matrix>(other, Kind::Matrix);
    if (!o) return Status::InvalidParameter;
    return apply(h, o->m, order);
}

Status translateMatrix(Handle h, float dx, float dy, MatrixOrder order)
{
    return apply(h, QTransform::fromTranslate(dx, dy), order);
}

Status scaleMatrix(Handle h, float sx, float sy, MatrixOrder order)
{
    return apply(h, QTransform::fromScale(sx, sy), order);
}

Status rotateMatrix(Handle h, float angle, MatrixOrder order) { return apply(h, QTransform().rotate(angle), order); }

Status rotateMatrixAt(Handle h, float angle, const PointF& c, MatrixOrder order)
{
    // With row vectors the leftmost factor acts first: centre to origin, turn, and back. Around
    // (10, 0) by 90 degrees, (20, 0) becomes (10, 0), then (0, 10), then (10, 10).
    const QTransform op =
        QTransform::fromTranslate(-c.X, -c.Y) * QTransform().rotate(angle) * QTransform::fromTranslate(c.X, c.Y);
    return apply(h, op, order);
}

Status shearMatrix(Handle h, float shearX, float shearY, MatrixOrder order)
{
    // shearX sits in m21, so x' = x + shearX·y: 0.5 takes (0, 10) to (5, 10).
    return apply(h, QTransform(1, shearY, shearX, 1, 0, 0), order);
}

Status invertMatrix(Handle h)
{
    return withMatrix(h, [&](QTransform& m) {
        bool ok = false;
        // Qt returns the identity for a singular matrix, so the result waits in a local until ok
        // is known; assigned directly, it would replace the caller's matrix.
        const QTransform inverse = m.inverted(&ok);
        if (!ok) return Status::InvalidParameter;
        m = inverse;
        return Status::Ok;
    });
}

Status transformMatrixPoints(Handle h, std::span<PointF> points)
{
    return withMatrix(h, [&](QTransform& m) {
        if (points.empty()) return Status::InvalidParameter;
        for (PointF& p : points) {
            const QPointF q = m.map(QPointF(p.X, p.Y));
            p = {float(q.x()), float(q.y())};
        }
        return Status::Ok;
    });
}

Status vectorTransformMatrixPoints(Handle h, std::span<PointF> points)
{
    return withMatrix(h, [&](QTransform& m) {
        if (points.empty()) return Status::InvalidParameter;
        // Both components are computed before p is overwritten, as each needs the old X and Y.
        for (PointF& p : points) p = {float(p.X * m.m11() + p.Y * m.m21()), float(p.X * m.m12() + p.Y * m.m22())};
        return Status::Ok;
    });
}

Status isMatrixIdentity(Handle h, bool& result)
{
    return withMatrix(h, [&](QTransform& m) {
        result = m.isIdentity();
        return Status::Ok;
    });
}

Status isMatrixInvertible(Handle h, bool& result)
{
    return withMatrix(h, [&](QTransform& m) {
        result = m.isInvertible();
        return Status::Ok;
    });
}

Status isMatrixEqual(Handle h, Handle other, bool& result)
{
    PW_GDIP_STARTED();
    auto o = table().get<Matrix>(other, Kind::Matrix);
    if (!o) return Status::InvalidParameter;
    return withMatrix(h, [&](QTransform& m) {
        result = m == o->m;
        return Status::Ok;
    });
}

}  // namespace pw::gdip
