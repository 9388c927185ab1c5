#include "platform/graphics/Clip.h"

#include <QPainter>

#include <atomic>
#include <cmath>

namespace pw::gfx {

using gdip::CombineMode;

namespace {
constexpr qreal kInfinite = 4194304.0;

bool isIntegerRect(const QRectF& r)
{
    return std::floor(r.x()) == r.x() && std::floor(r.y()) == r.y() && std::floor(r.width()) == r.width() &&
           std::floor(r.height()) == r.height() && std::abs(r.x()) <= kInfinite && std::abs(r.y()) <= kInfinite &&
           std::abs(r.right()) <= kInfinite && std::abs(r.bottom()) <= kInfinite;
}

template <class Area>
Area combined(const Area& current, const Area& other, CombineMode mode)
{
    switch (mode) {
        case CombineMode::Replace: return other;
        case CombineMode::Intersect: return current.intersected(other);
        case CombineMode::Union: return current.united(other);
        case CombineMode::Xor: return current.subtracted(other).united(other.subtracted(current));
        case CombineMode::Exclude: return current.subtracted(other);
        case CombineMode::Complement: return other.subtracted(current);
    }
    return current;
}
}  // namespace

QRectF Clip::infiniteRect() { return QRectF(-kInfinite, -kInfinite, 2 * kInfinite, 2 * kInfinite); }

bool Clip::isEmpty() const { return !infinite_ && (region_ ? region_->isEmpty() : path_.isEmpty()); }

void Clip::changed()
{
    static std::atomic<uint64_t> last{0};
    version_ = ++last;
}

void Clip::reset()
{
    changed();
    infinite_ = true;
    region_ = QRegion();
    path_ = QPainterPath();
}

QPainterPath Clip::path() const
{
    QPainterPath p;
    if (infinite_)
        p.addRect(infiniteRect());
    else if (region_)
        p.addRegion(*region_);
    else
        p = path_;
    return p;
}

std::optional<QRegion> Clip::region() const
{
    if (infinite_) return QRegion(infiniteRect().toRect());
    return region_;
}

void Clip::combine(const QRectF& deviceRect, CombineMode mode)
{
    const QRectF r = deviceRect.normalized();
    if (infinite_ && (mode == CombineMode::Union)) return;
    if (region_ && isIntegerRect(r)) {
        QRegion current = infinite_ ? QRegion(infiniteRect().toRect()) : *region_;
        region_ = combined(current, QRegion(r.toRect()), mode);
        infinite_ = false;
        changed();
        return;
    }
    QPainterPath p;
    p.addRect(r);
    combine(p, mode);
}

void Clip::combine(const QPainterPath& devicePath, CombineMode mode)
{
    if (infinite_ && mode == CombineMode::Union) return;
    path_ = combined(path(), devicePath.simplified(), mode);
    region_.reset();
    infinite_ = false;
    changed();
}

void Clip::translate(qreal dx, qreal dy)
{
    if (infinite_) return;
    changed();
    // Whole steps within the infinite square move the region; anything else
    // (beyond it an int would overflow) makes it a path.
    if (region_ && std::floor(dx) == dx && std::floor(dy) == dy && std::abs(dx) <= kInfinite &&
        std::abs(dy) <= kInfinite) {
        region_->translate(int(dx), int(dy));
        return;
    }
    if (region_) path_ = path();
    region_.reset();
    path_.translate(dx, dy);
}

QRectF Clip::bounds() const
{
    if (infinite_) return infiniteRect();
    return region_ ? QRectF(region_->boundingRect()) : path_.boundingRect();
}

bool Clip::contains(const QPointF& p) const
{
    if (infinite_) return true;
    if (region_) return region_->contains(QPoint(int(std::floor(p.x())), int(std::floor(p.y()))));
    return path_.contains(p);
}

bool Clip::intersects(const QRectF& r) const
{
    if (infinite_) return true;
    if (region_) return region_->intersects(r.toAlignedRect());
    return path_.intersects(r);
}

void Clip::applyTo(QPainter& painter) const
{
    if (infinite_) {
        painter.setClipping(false);
        return;
    }
    // The clip is in device space: set it with no transform.
    const QTransform saved = painter.transform();
    painter.resetTransform();
    if (region_)
        painter.setClipRegion(*region_);
    else
        painter.setClipPath(path_);
    painter.setTransform(saved);
}

}  // namespace pw::gfx
