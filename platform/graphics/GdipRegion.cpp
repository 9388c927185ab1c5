/*
 * Regions held as entries of the handle table, each wrapping a gfx::Clip as its area. The create
 * functions build the area first and add an entry last, while the other region functions find the
 * entry by its handle and work on the area in place. Two regions, or a region and a graphics'
 * clip, are joined by one shared routine; only for the clip is the area first mapped to device
 * space. Filling turns the area into a path and leaves the drawing to fillPath.
 */
#include "platform/graphics/GdipRegion.h"

#include "platform/graphics/GdipCommon.h"
#include "platform/graphics/GdipGraphics.h"
#include "platform/graphics/GdipPaint.h"
#include "platform/graphics/GdipPath.h"

#include <cmath>

namespace pw::gdip {

using gfx::Kind;

namespace {
template <class F>
Status withRegion(Handle h, F&& f)
{
    return withEntry<Region>(h, Kind::GdipRegion, std::forward<F>(f));
}

// The last step of creating a region: the checks are done by now, so a refused argument adds no
// entry to the table.
Status addRegion(gfx::Clip area, Handle& region)
{
    auto r = std::make_shared<Region>();
    r->area = std::move(area);
    region = table().add(Kind::GdipRegion, std::move(r));
    return Status::Ok;
}

// The other area combined in, through toDevice: an infinite one is the
// infinite square (replacing with it makes the area infinite again).
void combineArea(gfx::Clip& area, const gfx::Clip& other, const QTransform& toDevice, CombineMode mode)
{
    // Handled before toDevice is used, so the infinite square is the same under any transform.
    if (other.isInfinite()) {
        if (mode == CombineMode::Replace)
            area.reset();
        else
            area.combine(gfx::Clip::infiniteRect(), mode);
        return;
    }
    // A lone rectangle under the identity is combined as a rectangle, its bounds being the area
    // itself. Several rectangles, none, or a real transform go by path: scaled by 2, a 5 by 5
    // square at (10, 10) becomes 10 by 10 at (20, 20).
    const std::optional<QRegion> rects = other.region();
    if (toDevice.isIdentity() && rects && rects->rectCount() == 1)
        area.combine(QRectF(rects->boundingRect()), mode);
    else
        area.combine(toDevice.map(other.path()), mode);
}

// One sum tests all four: a NaN or infinity carries through it, and opposite infinities add to NaN
// rather than cancel. Finite values whose sum overflows are refused too.
bool finiteRect(const RectF& r) { return std::isfinite(r.X + r.Y + r.Width + r.Height); }
}  // namespace

Status createRegion(Handle& region)
{
    PW_GDIP_STARTED();
    return addRegion(gfx::Clip(), region);
}

Status createRegionRect(const RectF& rect, Handle& region)
{
    PW_GDIP_STARTED();
    // Cleared before the check, so a refused rectangle leaves 0 and not an old handle.
    region = 0;
    if (!finiteRect(rect)) return Status::InvalidParameter;
    gfx::Clip area;
    area.combine(QRectF(rect.X, rect.Y, rect.Width, rect.Height), CombineMode::Replace);
    return addRegion(std::move(area), region);
}

Status createRegionPath(Handle path, Handle& region)
{
    PW_GDIP_STARTED();
    region = 0;
    const auto p = pathOf(path);
    if (!p) return Status::InvalidParameter;
    gfx::Clip area;
    area.combine(*p, CombineMode::Replace);
    return addRegion(std::move(area), region);
}

Status cloneRegion(Handle region, Handle& clone) { return cloneEntry<Region>(region, Kind::GdipRegion, clone); }
Status deleteRegion(Handle region) { return removeEntry(region, Kind::GdipRegion); }

Status setInfinite(Handle region)
{
    return withRegion(region, [](Region& r) { return r.area.reset(), Status::Ok; });
}

Status setEmpty(Handle region)
{
    // Replacing with a null rectangle leaves nothing covered, whereas reset() would make the area
    // infinite.
    return withRegion(region, [](Region& r) { return r.area.combine(QRectF(), CombineMode::Replace), Status::Ok; });
}

Status combineRegionRect(Handle region, const RectF& rect, CombineMode mode)
{
    return withRegion(region, [&](Region& r) {
        // Tested before the combine, so a refused call leaves the area as it was.
        if (!validMode(mode) || !finiteRect(rect)) return Status::InvalidParameter;
        r.area.combine(QRectF(rect.X, rect.Y, rect.Width, rect.Height), mode);
        return Status::Ok;
    });
}

Status combineRegionPath(Handle region, Handle path, CombineMode mode)
{
    return withRegion(region, [&](Region& r) {
        const auto p = pathOf(path);
        if (!p || !validMode(mode)) return Status::InvalidParameter;
        r.area.combine(*p, mode);
        return Status::Ok;
    });
}

Status combineRegionRegion(Handle region, Handle other, CombineMode mode)
{
    auto o = table().get<Region>(other, Kind::GdipRegion);
    return withRegion(region, [&](Region& r) {
        if (!o || !validMode(mode)) return Status::InvalidParameter;
        const gfx::Clip copy = o->area;  // the region may be combined with itself
        combineArea(r.area, copy, QTransform(), mode);
        return Status::Ok;
    });
}

Status isInfiniteRegion(Handle region, bool& infinite)
{
    return withRegion(region, [&](Region& r) { return infinite = r.area.isInfinite(), Status::Ok; });
}

Status isEmptyRegion(Handle region, bool& empty)
{
    return withRegion(region, [&](Region& r) { return empty = r.area.isEmpty(), Status::Ok; });
}

Status setClipRegion(Handle graphics, Handle region, CombineMode mode)
{
    PW_GDIP_STARTED();
    auto g = findGraphics(graphics);
    auto r = table().get<Region>(region, Kind::GdipRegion);
    // The clip changes only once both handles and the mode have passed; the region is only read.
    if (!g || !r || !validMode(mode)) return Status::InvalidParameter;
    // Taken into device space now: a later transform leaves it in place.
    combineArea(g->clip, r->area, g->deviceTransform(), mode);
    return Status::Ok;
}

Status fillRegion(Handle graphics, Handle brush, Handle region)
{
    PW_GDIP_STARTED();
    auto r = table().get<Region>(region, Kind::GdipRegion);
    if (!r) return Status::InvalidParameter;
    // The graphics and brush handles go on unexamined, and fillPath's status is the answer.
    return fillPath(graphics, brush, r->area.path());
}

}  // namespace pw::gdip
