#pragma once
// A graphics' clip: an area in device space, "infinite" until set. It is
// kept as a QRegion while every piece combined into it is a rectangle with
// integer edges (the common case, exact and fast), else as a path, so that
// transformed clips combine alike. The infinite area is the square GDI+
// uses, ±4194304 on each axis, so every combine mode has one definition.

#include "platform/Api.h"
#include "platform/graphics/GdipTypes.h"

#include <QPainterPath>
#include <QRegion>

#include <optional>

class QPainter;

namespace pw::gfx {

class PW_PLATFORM_API Clip {
public:
    static QRectF infiniteRect();

    bool isInfinite() const { return infinite_; }
    bool isEmpty() const;
    void reset();
    void combine(const QRectF& deviceRect, gdip::CombineMode mode);
    void combine(const QPainterPath& devicePath, gdip::CombineMode mode);
    void translate(qreal dx, qreal dy);
    QRectF bounds() const;
    bool contains(const QPointF& devicePoint) const;
    bool intersects(const QRectF& deviceRect) const;
    void applyTo(QPainter& painter) const;
    QPainterPath path() const;
    // The area as integer rectangles, or null while it is a path; for an
    // infinite clip, the infinite square.
    std::optional<QRegion> region() const;
    // Changes with every change of the area, never to a value used before,
    // so that a painter holding it need not be given it again.
    uint64_t version() const { return version_; }

private:
    void changed();

    uint64_t version_ = 0;  // the infinite clip every clip starts as
    bool infinite_ = true;
    std::optional<QRegion> region_ = QRegion();  // the area while it is made of integer rectangles
    QPainterPath path_;                          // the area otherwise
};

}  // namespace pw::gfx
