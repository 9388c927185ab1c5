#pragma once
// Helpers shared by the GDI+ layer's sources (not published to users).

#include "platform/graphics/GdipTypes.h"
#include "platform/graphics/Startup.h"

#include <QTransform>

#include <memory>

#define PW_GDIP_STARTED()                                                               \
    do {                                                                                \
        if (!::pw::gdip::isStarted()) return ::pw::gdip::Status::GdiplusNotInitialized; \
    } while (0)

namespace pw::gdip {

inline gfx::HandleTable& table() { return gfx::HandleTable::instance(); }

// Runs f on the live entry of kind behind h; 2 for another kind or a freed
// handle.
template <class T, class F>
Status withEntry(Handle h, gfx::Kind kind, F&& f)
{
    PW_GDIP_STARTED();
    auto e = table().get<T>(h, kind);
    if (!e) return Status::InvalidParameter;
    return f(*e);
}

// A new handle on a copy of the entry behind h; clone is 0 on failure.
template <class T>
Status cloneEntry(Handle h, gfx::Kind kind, Handle& clone)
{
    clone = 0;
    return withEntry<T>(h, kind, [&](T& e) {
        clone = table().add(kind, std::make_shared<T>(e));
        return Status::Ok;
    });
}

// Composes op into a transform: Prepend applies op first. Another order
// answers 2 and changes nothing.
inline Status compose(QTransform& target, const QTransform& op, MatrixOrder order)
{
    if (order != MatrixOrder::Prepend && order != MatrixOrder::Append) return Status::InvalidParameter;
    target = order == MatrixOrder::Prepend ? op * target : target * op;
    return Status::Ok;
}

// Device pixels per unit at 96 DPI; World, Display and Pixel count as pixels.
inline qreal unitSize(Unit unit)
{
    switch (unit) {
        case Unit::Point: return 96.0 / 72.0;
        case Unit::Inch: return 96.0;
        case Unit::Document: return 96.0 / 300.0;
        case Unit::Millimeter: return 96.0 / 25.4;
        default: return 1.0;
    }
}

inline Status removeEntry(Handle h, gfx::Kind kind)
{
    PW_GDIP_STARTED();
    return table().remove(h, kind) ? Status::Ok : Status::InvalidParameter;
}

}  // namespace pw::gdip
