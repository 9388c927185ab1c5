/*
 * Keeps the drawing state of GDI+ style graphics objects and brings a QPainter in line with it
 * when something is drawn. Setters and getters find the object by handle through withGraphics and
 * work on its plain fields, without touching a painter. A drawing call takes its painter from
 * begin() or beginShape(), which find the target surface and send over the settings that differ
 * from those last applied, and reports the area it touched to drawn(). Two counters drive that
 * comparison: the state version, raised by setters through changeGraphics, and the clip's own
 * version. Clips are held in device space, so world coordinates pass through deviceTransform() on
 * the way in and its inverse on the way out.
 */
#include "platform/graphics/GdipGraphics.h"

#include "platform/graphics/GdipCommon.h"
#include "platform/graphics/GdipImage.h"
#include "platform/graphics/GdipMatrix.h"
#include "platform/graphics/GdipPath.h"

#include <QPainter>

#include <algorithm>
#include <functional>

namespace pw::gdip {

using gfx::Kind;

namespace {
// Runs f on the graphics that h names, or answers InvalidParameter when there is none. The shared
// pointer g is held until f returns, so the object outlives its handle if that is deleted during
// the call.
template <class F>
Status withGraphics(Handle h, F&& f)
{
    PW_GDIP_STARTED();
    auto g = findGraphics(h);
    if (!g) return Status::InvalidParameter;
    return f(*g);
}

// A call that may change the state begin() applies.
template <class F>
Status changeGraphics(Handle h, F&& f)
{
    // The version goes up before f has checked its arguments, so a refused value raises it too.
    // That costs the next begin() a comparison which finds nothing to set; the stored state is
    // unchanged.
    return withGraphics(h, [&](Graphics& g) {
        g.stateChanged();
        return f(g);
    });
}

// A setter that keeps a value in a range, and its getter.
Status setIn(Handle h, int32_t Graphics::*field, int32_t value, int32_t low, int32_t high)
{
    // Both ends of the range are allowed and a refused value leaves the field as it was: with the
    // range 0 to 6 of setSmoothingMode, 6 is stored and 7 answers InvalidParameter.
    return changeGraphics(h, [&](Graphics& g) {
        if (value < low || value > high) return Status::InvalidParameter;
        g.*field = value;
        return Status::Ok;
    });
}

Status getOf(Handle h, int32_t Graphics::*field, int32_t& value)
{
    return withGraphics(h, [&](Graphics& g) {
        value = g.*field;
        return Status::Ok;
    });
}

Handle addGraphics(std::shared_ptr<Graphics> g) { return table().add(Kind::Graphics, std::move(g)); }
}  // namespace

// DCs still on loan go with the graphics. releaseDC takes a handle off this list before deleting
// it, so none is deleted twice.
Graphics::~Graphics()
{
    for (Handle dc : lentDcs) gdi::deleteDC(dc);
}

// The image comes first, then the window, then the DC. A window is looked up again at each call,
// so one that is no longer registered gives null, which begin() turns into InvalidParameter.
gfx::SurfacePtr Graphics::surface() const
{
    if (image) return image->surface;
    if (onWindow) {
        gdi::Window w;
        return gdi::findWindow(window, w) ? w.surface : nullptr;
    }
    return gdi::dcSurface(dc);
}

// Multiplies the scale by the size of the page unit in pixels: a scale of 2 with a unit of 96
// pixels gives 192.
qreal Graphics::pagePixels() const { return pageScale * unitSize(pageUnit); }

QTransform Graphics::deviceTransform() const
{
    const qreal k = pagePixels();
    // Qt applies the left factor first, so the page scale also stretches the world's translation:
    // with a translation of 10 and k = 2, x = 0 goes to 10 and then to 20.
    return k == 1 ? world : world * QTransform::fromScale(k, k);
}

gfx::Surface::Drawing Graphics::begin(Status& status) { return begin(status, false); }

gfx::Surface::Drawing Graphics::beginShape(Status& status) { return begin(status, true); }

// Both public forms end here; shape says whether the half-pixel shift may apply. The checks run
// before the painter is asked for, and status is set on each way out.
gfx::Surface::Drawing Graphics::begin(Status& status, bool shape)
{
    gfx::SurfacePtr target = surface();
    if (!target) {
        status = Status::InvalidParameter;
        return {};
    }
    // A locked bitmap's pixels belong to its lock buffer until the unlock.
    if (image && image->lock) {
        status = Status::ObjectBusy;
        return {};
    }
    // Passing this names the client, which is what lets firstForClient() below tell whether the
    // remembered state can still describe the painter.
    gfx::Surface::Drawing p = gfx::Surface::draw(std::move(target), this);
    if (!p) {
        status = Status::WrongState;
        return p;
    }
    status = Status::Ok;
    // The values in applied_ can be relied on only while the painter still holds them. A first
    // call for this client, or one after painterChanged(), therefore sets the whole state without
    // comparing.
    const bool all = p.firstForClient() || !appliedKnown_;
    // The kind of call is part of the test because a shape and an image drawn under the same state
    // version can need transforms half a pixel apart. The clip is tested separately, as its
    // changes do not raise stateVersion_.
    if (!all && appliedVersion_ == stateVersion_ && appliedShape_ == shape && appliedClip_ == clip.version())
        return p;  // the painter holds this graphics' state as it last set it
    // The painter's pen and brush are no longer known to be those of this graphics' last fill, so
    // the next fill must set them again.
    if (all) fillSet.reset();
    // Compared with what this graphics last set rather than read back from
    // the painter, which costs more than the drawing of a small shape.
    const bool smooth = smoothingMode == 2 || smoothingMode >= 4;
    const bool halfOffset = pixelOffsetMode == 2 || pixelOffsetMode == 4;
    QTransform transform = deviceTransform();
    // Multiplied on the right, the shift comes after the scaling and stays half a device pixel at
    // any scale: at a scale of 4, x = 3 gives 12 and then 12.5. On the left it would have moved
    // the shape by 2 pixels.
    if (shape && smooth && !halfOffset) transform *= QTransform::fromTranslate(0.5, 0.5);
    if (all || applied_.transform != transform) {
        p->setTransform(transform);
        applied_.transform = transform;
    }
    if (all || appliedClip_ != clip.version()) {
        clip.applyTo(*p);
        appliedClip_ = clip.version();
    }
    const auto mode = compositingMode == 1 ? QPainter::CompositionMode_Source : QPainter::CompositionMode_SourceOver;
    if (all || applied_.mode != mode) {
        p->setCompositionMode(mode);
        applied_.mode = mode;
    }
    QPainter::RenderHints hints;
    hints.setFlag(QPainter::Antialiasing, smooth);
    hints.setFlag(QPainter::TextAntialiasing, textRenderingHint != 1 && textRenderingHint != 2);
    hints.setFlag(QPainter::SmoothPixmapTransform, interpolationMode != 5 && interpolationMode != 1);
    if (all || applied_.hints != hints) {
        // Setting hints with true only adds to those already on, so the ones not wanted are
        // switched off first; otherwise antialiasing would stay on after a change to an aliased
        // mode.
        p->setRenderHints(~hints, false);
        p->setRenderHints(hints, true);
        applied_.hints = hints;
    }
    const QPoint origin(originX, originY);
    if (all || applied_.origin != origin) {
        p->setBrushOrigin(origin);
        applied_.origin = origin;
    }
    if (all) p->setOpacity(1);  // nothing in a call changes it
    // Recorded only after the painter has been given everything, so that the early return above
    // can trust these three values together.
    appliedKnown_ = true;
    appliedVersion_ = stateVersion_;
    appliedShape_ = shape;
    return p;
}

// Raising the state version would not be enough: begin() would compare with applied_, find it
// equal and leave the painter as the drawing call altered it. Clearing this flag makes it skip the
// comparison.
void Graphics::painterChanged() { appliedKnown_ = false; }

// Answers from the last lookup while handle, kind and the table's removal count are the same. The
// pointer is kept alive by tool_, which a later call with another handle or kind replaces, so a
// caller needing two tools at once cannot count on the first one after asking for the second.
gfx::Entry* Graphics::tool(Handle h, Kind kind)
{
    const uint64_t removals = table().removals();  // before the lookup, so a removal during it is seen next time
    if (h != toolHandle_ || kind != toolKind_ || removals != toolRemovals_) {
        tool_ = table().find(h, kind);
        // A failed lookup is remembered as handle 0, so a nonzero handle that was not found is
        // looked up again next time instead of having its miss repeated.
        toolHandle_ = tool_ ? h : 0;
        toolKind_ = kind;
        toolRemovals_ = removals;
    }
    return tool_.get();
}

// Tells a window which pixels to show again; for images and DCs there is nobody to tell.
void Graphics::drawn(const QRectF& deviceArea)
{
    if (!onWindow) return;
    gdi::Window w;
    if (!gdi::findWindow(window, w) || !w.invalidate) return;
    // Rounded outwards to whole pixels, then widened by one on each side and cut to the surface.
    // An area from 10.2 to 15.2 becomes pixels 10 to 15 and then 9 to 16.
    QRect area = deviceArea.toAlignedRect().adjusted(-1, -1, 1, 1) & QRect(QPoint(), w.surface->size());
    // The clip's bounding box is enough here: it may invalidate more than was drawn, but not less.
    if (!clip.isInfinite()) area &= clip.bounds().toAlignedRect();
    if (!area.isEmpty()) w.invalidate(area);
}

std::shared_ptr<Graphics> findGraphics(Handle h) { return table().get<Graphics>(h, Kind::Graphics); }

Status getImageGraphicsContext(Handle imageHandle, Handle& graphics)
{
    PW_GDIP_STARTED();
    graphics = 0;
    auto image = findImage(imageHandle);
    if (!image) return Status::InvalidParameter;
    // Indexed images cannot be drawn on, as in GDI+.
    if (qtFormatOf(image->pixelFormat) == QImage::Format_Indexed8 || image->pixelFormat == pf::k1bppIndexed)
        return Status::OutOfMemory;
    auto g = std::make_shared<Graphics>();
    // The graphics shares ownership of the image, so the pixels stay available to it after the
    // image's own handle is deleted.
    g->image = std::move(image);
    graphics = addGraphics(std::move(g));
    return Status::Ok;
}

Status createFromHDC(Handle dc, Handle& graphics)
{
    PW_GDIP_STARTED();
    graphics = 0;
    if (!gdi::dc(dc)) return Status::OutOfMemory;  // what GDI+ answers for a bad DC
    auto g = std::make_shared<Graphics>();
    // Just the handle is kept. The DC is checked here once, and its surface is looked up again at
    // each call.
    g->dc = dc;
    graphics = addGraphics(std::move(g));
    return Status::Ok;
}

Status createFromHWND(gdi::WindowId window, Handle& graphics)
{
    PW_GDIP_STARTED();
    graphics = 0;
    gdi::Window w;
    if (!gdi::findWindow(window, w)) return Status::OutOfMemory;
    auto g = std::make_shared<Graphics>();
    g->window = window;
    // This flag, not a nonzero window id, is what makes surface() and drawn() take the window
    // path.
    g->onWindow = true;
    graphics = addGraphics(std::move(g));
    return Status::Ok;
}

// Takes the handle out of the table; the destructor, and with it the release of lent DCs, runs
// when the last shared pointer goes, which may be at the end of a call still in progress.
Status deleteGraphics(Handle h) { return removeEntry(h, Kind::Graphics); }

Status getDC(Handle h, Handle& dc)
{
    dc = 0;
    return withGraphics(h, [&](Graphics& g) {
        dc = gdi::createDcOn(g.surface());
        if (!dc) return Status::InvalidParameter;
        // Recorded so that releaseDC can recognise it and the destructor can delete it if it is
        // never given back.
        g.lentDcs.push_back(dc);
        return Status::Ok;
    });
}

Status releaseDC(Handle h, Handle dc)
{
    return withGraphics(h, [&](Graphics& g) {
        auto it = std::find(g.lentDcs.begin(), g.lentDcs.end(), dc);
        // A DC that this graphics did not lend, or that was already released, is refused and not
        // deleted.
        if (it == g.lentDcs.end()) return Status::InvalidParameter;
        g.lentDcs.erase(it);
        gdi::deleteDC(dc);
        return Status::Ok;
    });
}

// Checks the handle and does nothing else; the intention is ignored.
Status flush(Handle h, int32_t)
{
    return withGraphics(h, [&](Graphics&) { return Status::Ok; });
}

Status setCompositingMode(Handle g, int32_t v) { return setIn(g, &Graphics::compositingMode, v, 0, 1); }
Status getCompositingMode(Handle g, int32_t& v) { return getOf(g, &Graphics::compositingMode, v); }
Status setCompositingQuality(Handle g, int32_t v) { return setIn(g, &Graphics::compositingQuality, v, 0, 4); }
Status getCompositingQuality(Handle g, int32_t& v) { return getOf(g, &Graphics::compositingQuality, v); }
Status setInterpolationMode(Handle g, int32_t v) { return setIn(g, &Graphics::interpolationMode, v, 0, 7); }
Status getInterpolationMode(Handle g, int32_t& v) { return getOf(g, &Graphics::interpolationMode, v); }
Status setSmoothingMode(Handle g, int32_t v) { return setIn(g, &Graphics::smoothingMode, v, 0, 6); }
Status getSmoothingMode(Handle g, int32_t& v) { return getOf(g, &Graphics::smoothingMode, v); }
Status setPixelOffsetMode(Handle g, int32_t v) { return setIn(g, &Graphics::pixelOffsetMode, v, 0, 4); }
Status getPixelOffsetMode(Handle g, int32_t& v) { return getOf(g, &Graphics::pixelOffsetMode, v); }
Status setTextRenderingHint(Handle g, int32_t v) { return setIn(g, &Graphics::textRenderingHint, v, 0, 5); }
Status getTextRenderingHint(Handle g, int32_t& v) { return getOf(g, &Graphics::textRenderingHint, v); }

Status setTextContrast(Handle h, uint32_t contrast)
{
    // Not changeGraphics, because begin() does not apply the contrast to the painter.
    return withGraphics(h, [&](Graphics& g) {
        if (contrast > 12) return Status::InvalidParameter;
        g.textContrast = contrast;
        return Status::Ok;
    });
}

Status getTextContrast(Handle h, uint32_t& contrast)
{
    return withGraphics(h, [&](Graphics& g) {
        contrast = g.textContrast;
        return Status::Ok;
    });
}

Status setRenderingOrigin(Handle h, int32_t x, int32_t y)
{
    return changeGraphics(h, [&](Graphics& g) {
        g.originX = x;
        g.originY = y;
        return Status::Ok;
    });
}

Status getRenderingOrigin(Handle h, int32_t& x, int32_t& y)
{
    return withGraphics(h, [&](Graphics& g) {
        x = g.originX;
        y = g.originY;
        return Status::Ok;
    });
}

Status setPageUnit(Handle h, Unit unit)
{
    return changeGraphics(h, [&](Graphics& g) {
        // Unit 0 is refused as a page unit, although beginContainer accepts it.
        if (int32_t(unit) < 1 || int32_t(unit) > 6) return Status::InvalidParameter;
        g.pageUnit = unit;
        return Status::Ok;
    });
}

Status getPageUnit(Handle h, Unit& unit)
{
    return withGraphics(h, [&](Graphics& g) {
        unit = g.pageUnit;
        return Status::Ok;
    });
}

Status setPageScale(Handle h, float scale)
{
    return changeGraphics(h, [&](Graphics& g) {
        // Written as a negation so that NaN, which fails every comparison, is refused along with
        // zero and negative values; the upper limit also keeps infinity out. beginContainer
        // divides by a product of this scale.
        if (!(scale > 0) || scale > 1e9f) return Status::InvalidParameter;
        g.pageScale = scale;
        return Status::Ok;
    });
}

Status getPageScale(Handle h, float& scale)
{
    return withGraphics(h, [&](Graphics& g) {
        scale = g.pageScale;
        return Status::Ok;
    });
}

Status getDpiX(Handle h, float& dpi)
{
    return withGraphics(h, [&](Graphics&) {
        // A fixed value whatever the target, in step with the 96 DPI at which page units are
        // converted.
        dpi = 96;
        return Status::Ok;
    });
}

Status getDpiY(Handle h, float& dpi) { return getDpiX(h, dpi); }

Status getNearestColor(Handle h, ARGB&)
{
    // Every surface is 32-bit: the nearest colour is the colour itself.
    return withGraphics(h, [&](Graphics&) { return Status::Ok; });
}

namespace {
// Hands f the world transform itself, to change in place, with the state version already raised.
Status withWorld(Handle h, const std::function<Status(QTransform&)>& f)
{
    return changeGraphics(h, [&](Graphics& g) { return f(g.world); });
}

Status applyWorld(Handle h, const QTransform& op, MatrixOrder order)
{
    return withWorld(h, [&](QTransform& world) { return compose(world, op, order); });
}

std::shared_ptr<Matrix> findMatrix(Handle h) { return table().get<Matrix>(h, Kind::Matrix); }
}  // namespace

Status setWorldTransform(Handle h, Handle matrix)
{
    return withWorld(h, [&](QTransform& world) {
        auto m = findMatrix(matrix);
        if (!m) return Status::InvalidParameter;
        // Copied by value, so later changes to the matrix object do not reach the graphics.
        world = m->m;
        return Status::Ok;
    });
}

Status getWorldTransform(Handle h, Handle matrix)
{
    return withWorld(h, [&](QTransform& world) {
        auto m = findMatrix(matrix);
        if (!m) return Status::InvalidParameter;
        m->m = world;
        return Status::Ok;
    });
}

Status resetWorldTransform(Handle h)
{
    return withWorld(h, [&](QTransform& world) {
        world.reset();
        return Status::Ok;
    });
}

Status multiplyWorldTransform(Handle h, Handle matrix, MatrixOrder order)
{
    // Needed here as well, because the matrix is looked up before withGraphics gets to its own.
    PW_GDIP_STARTED();
    auto m = findMatrix(matrix);
    if (!m) return Status::InvalidParameter;
    return applyWorld(h, m->m, order);
}

Status translateWorldTransform(Handle h, float dx, float dy, MatrixOrder order)
{
    return applyWorld(h, QTransform::fromTranslate(dx, dy), order);
}

Status scaleWorldTransform(Handle h, float sx, float sy, MatrixOrder order)
{
    return applyWorld(h, QTransform::fromScale(sx, sy), order);
}

Status rotateWorldTransform(Handle h, float angle, MatrixOrder order)
{
    return applyWorld(h, QTransform().rotate(angle), order);
}

Status saveGraphics(Handle h, uint32_t& token)
{
    token = 0;
    return withGraphics(h, [&](Graphics& g) {
        // Counted up before use, so the first token is 1 and 0 can mean that nothing was saved.
        // Restoring does not lower the counter, which keeps old tokens from coming back to life.
        token = ++g.lastToken;
        // The values must follow the member order of Saved. Neighbouring ones share a type, so two
        // swapped by mistake would still compile and come back in each other's place.
        g.saved.push_back({token, g.compositingMode, g.compositingQuality, g.interpolationMode, g.smoothingMode,
                           g.pixelOffsetMode, g.textRenderingHint, g.textContrast, g.originX, g.originY, g.pageUnit,
                           g.pageScale, g.world, g.clip});
        return Status::Ok;
    });
}

Status restoreGraphics(Handle h, uint32_t token)
{
    return changeGraphics(h, [&](Graphics& g) {
        const auto found =
            std::find_if(g.saved.begin(), g.saved.end(), [&](const Graphics::Saved& s) { return s.token == token; });
        if (found == g.saved.end()) return Status::InvalidParameter;
        // A reference into the saved list, valid only until the erase at the end, which is why
        // that comes after the last copy.
        const Graphics::Saved& s = *found;
        g.compositingMode = s.compositingMode;
        g.compositingQuality = s.compositingQuality;
        g.interpolationMode = s.interpolationMode;
        g.smoothingMode = s.smoothingMode;
        g.pixelOffsetMode = s.pixelOffsetMode;
        g.textRenderingHint = s.textRenderingHint;
        g.textContrast = s.textContrast;
        g.originX = s.originX;
        g.originY = s.originY;
        g.pageUnit = s.pageUnit;
        g.pageScale = s.pageScale;
        g.world = s.world;
        g.clip = s.clip;  // its version names its area, so the painter is given it again
        // Drops this entry and those saved after it. With tokens 1, 2 and 3 kept, restoring 2
        // leaves just 1; token 3 is then refused, and the next save hands out 4.
        g.saved.erase(found, g.saved.end());
        return Status::Ok;
    });
}

Status beginContainer(Handle h, const RectF& dst, const RectF& src, Unit unit, uint32_t& token)
{
    token = 0;
    return withGraphics(h, [&](Graphics& g) {
        // The source size is a divisor below, so zero is refused. Nothing has been saved at this
        // point, and the token stays 0.
        if (src.Width == 0 || src.Height == 0 || int32_t(unit) < 0 || int32_t(unit) > 6)
            return Status::InvalidParameter;
        // The destination in the unit, read in the graphics' world units.
        const qreal toWorld = unitSize(unit) / g.pagePixels();
        // Moves the source corner to the origin, scales, then moves to the destination. With
        // toWorld at 1, source (10, 10, 100, 50) and destination (0, 0, 200, 100), the point (60,
        // 35) goes to (50, 25) and then (100, 50).
        const QTransform map =
            QTransform::fromTranslate(-src.X, -src.Y) *
            QTransform::fromScale(dst.Width * toWorld / src.Width, dst.Height * toWorld / src.Height) *
            QTransform::fromTranslate(dst.X * toWorld, dst.Y * toWorld);
        // Must come before the world changes, so that ending the container brings back the
        // transform from outside it.
        saveGraphics(h, token);
        // On the left, so container coordinates are first mapped to the outer world coordinates
        // and then follow the outer transform.
        g.world = map * g.world;
        g.stateChanged();
        return Status::Ok;
    });
}

// Containers and saves share one token sequence and one list, so ending an outer container also
// drops the saves and containers opened inside it.
Status beginContainer2(Handle h, uint32_t& token) { return saveGraphics(h, token); }

Status endContainer(Handle h, uint32_t token) { return restoreGraphics(h, token); }

Status transformPoints(Handle h, int32_t to, int32_t from, std::span<PointF> points)
{
    return withGraphics(h, [&](Graphics& g) {
        if (to < 0 || to > 2 || from < 0 || from > 2 || points.empty()) return Status::InvalidParameter;
        // Each space to device, then device to the target space.
        const QTransform page =
            QTransform::fromScale(g.pageScale * unitSize(g.pageUnit), g.pageScale * unitSize(g.pageUnit));
        // Indexed by the space numbers: 0 world, 1 page, 2 device. Device needs no mapping, hence
        // the identity.
        const QTransform toDevice[3] = {g.world * page, page, QTransform()};
        bool invertible = false;
        // Only the target's mapping is inverted. A world scaled to zero can still be mapped to the
        // page or device, but asking for world coordinates then answers InvalidParameter.
        const QTransform fromDevice = toDevice[to].inverted(&invertible);
        if (!invertible) return Status::InvalidParameter;
        // With a world translation of 10 and a page factor of 2, world x = 5 goes to device 30 and
        // comes back as page 15.
        const QTransform t = toDevice[from] * fromDevice;
        for (PointF& p : points) {
            const QPointF q = t.map(QPointF(p.X, p.Y));
            p = {float(q.x()), float(q.y())};
        }
        return Status::Ok;
    });
}

Status setClipGraphics(Handle h, Handle source, CombineMode mode)
{
    // This and the other clip setters use withGraphics, not changeGraphics, because begin()
    // notices a new clip by the clip's own version.
    return withGraphics(h, [&](Graphics& g) {
        auto s = findGraphics(source);
        if (!s || !validMode(mode)) return Status::InvalidParameter;
        // Both clips are in device space, so the source's is taken over without any transform. An
        // unlimited one is handled apart: replacing with it means having no clip, and the other
        // modes combine with a rectangle that represents it.
        if (s->clip.isInfinite()) {
            if (mode == CombineMode::Replace)
                g.clip.reset();
            else
                g.clip.combine(gfx::Clip::infiniteRect(), mode);
        } else {
            g.clip.combine(s->clip.path(), mode);
        }
        return Status::Ok;
    });
}

Status setClipRect(Handle h, float x, float y, float width, float height, CombineMode mode)
{
    return withGraphics(h, [&](Graphics& g) {
        if (!validMode(mode)) return Status::InvalidParameter;
        const QTransform t = g.deviceTransform();
        const QRectF r(x, y, width, height);
        // Up to scaling, a rectangle maps to an upright rectangle. Once rotation or shear is
        // involved, mapRect would give the bounding box, which for a square turned by 45 degrees
        // has twice its area, so the outline is mapped as a path. A negative width is turned round
        // first: x = 10 with width -4 covers 6 to 10.
        if (t.type() <= QTransform::TxScale)
            g.clip.combine(t.mapRect(r.normalized()), mode);
        else {
            QPainterPath p;
            p.addRect(r.normalized());
            g.clip.combine(t.map(p), mode);
        }
        return Status::Ok;
    });
}

Status setClipRectI(Handle g, int x, int y, int width, int height, CombineMode mode)
{
    return setClipRect(g, float(x), float(y), float(width), float(height), mode);
}

Status setClipPath(Handle h, Handle path, CombineMode mode)
{
    return withGraphics(h, [&](Graphics& g) {
        const auto p = pathOf(path);
        if (!p || !validMode(mode)) return Status::InvalidParameter;
        // Taken into device space now: a later transform leaves it in place.
        g.clip.combine(g.deviceTransform().map(*p), mode);
        return Status::Ok;
    });
}

Status setClipHrgn(Handle h, Handle regionHandle, CombineMode mode)
{
    return withGraphics(h, [&](Graphics& g) {
        auto r = gdi::region(regionHandle);
        if (!r || !validMode(mode)) return Status::InvalidParameter;
        // A GDI region is in device pixels already.
        QPainterPath p;
        p.addRegion(r->region);
        // One rectangle equals its bounding box, so nothing is lost. With several, the box would
        // take in the gaps: for 0 to 10 and 20 to 30 it would add 10 to 20.
        if (r->region.rectCount() == 1)
            g.clip.combine(QRectF(r->region.boundingRect()), mode);
        else
            g.clip.combine(p, mode);
        return Status::Ok;
    });
}

Status resetClip(Handle h)
{
    return withGraphics(h, [&](Graphics& g) {
        g.clip.reset();
        return Status::Ok;
    });
}

Status translateClip(Handle h, float dx, float dy)
{
    return withGraphics(h, [&](Graphics& g) {
        const QTransform t = g.deviceTransform();
        // Maps the offset as a direction: subtracting the mapped origin cancels the transform's
        // own translation. With a scale of 2 and a translation of 100, dx = 5 gives 110 - 100 =
        // 10.
        const QPointF d = t.map(QPointF(dx, dy)) - t.map(QPointF(0, 0));
        g.clip.translate(d.x(), d.y());
        return Status::Ok;
    });
}

namespace {
// Under rotation the result is the bounding box of the mapped rectangle. When the transform has no
// inverse, the device rectangle is answered unchanged.
RectF toWorld(const Graphics& g, const QRectF& device)
{
    bool invertible = false;
    const QTransform inverse = g.deviceTransform().inverted(&invertible);
    const QRectF r = invertible ? inverse.mapRect(device) : device;
    return {float(r.x()), float(r.y()), float(r.width()), float(r.height())};
}

// The clip's bounding box cut to the surface, and empty when there is no surface. It may cover
// places the clip leaves out, so the visibility tests below also ask the clip itself.
QRectF visibleDevice(Graphics& g)
{
    gfx::SurfacePtr s = g.surface();
    const QRectF surface = s ? QRectF(QPointF(), QSizeF(s->size())) : QRectF();
    return g.clip.bounds() & surface;
}
}  // namespace

Status getClipBounds(Handle h, RectF& bounds)
{
    return withGraphics(h, [&](Graphics& g) {
        // An empty clip gives a rectangle of zero size, placed where the device origin falls in
        // world coordinates.
        bounds = toWorld(g, g.clip.isEmpty() ? QRectF() : g.clip.bounds());
        return Status::Ok;
    });
}

Status getVisibleClipBounds(Handle h, RectF& bounds)
{
    return withGraphics(h, [&](Graphics& g) {
        bounds = toWorld(g, g.clip.isEmpty() ? QRectF() : visibleDevice(g));
        return Status::Ok;
    });
}

Status isClipEmpty(Handle h, bool& empty)
{
    return withGraphics(h, [&](Graphics& g) {
        empty = g.clip.isEmpty();
        return Status::Ok;
    });
}

Status isVisibleClipEmpty(Handle h, bool& empty)
{
    return withGraphics(h, [&](Graphics& g) {
        // The last test catches a clip whose bounding box reaches the surface while its shape does
        // not, such as an L whose empty corner is all that overlaps it.
        empty = g.clip.isEmpty() || visibleDevice(g).isEmpty() || !g.clip.intersects(visibleDevice(g));
        return Status::Ok;
    });
}

Status isVisiblePoint(Handle h, float x, float y, bool& visible)
{
    return withGraphics(h, [&](Graphics& g) {
        const QPointF p = g.deviceTransform().map(QPointF(x, y));
        const QRectF v = visibleDevice(g);
        // Half-open, as pixels are: the right and bottom edges are outside.
        visible =
            p.x() >= v.left() && p.x() < v.right() && p.y() >= v.top() && p.y() < v.bottom() && g.clip.contains(p);
        return Status::Ok;
    });
}

Status isVisibleRect(Handle h, float x, float y, float width, float height, bool& visible)
{
    return withGraphics(h, [&](Graphics& g) {
        // A rotated rectangle is judged by its device bounding box, so it can count as visible
        // when just a corner of that box meets the clip. One with no width or height is not
        // visible.
        const QRectF r = g.deviceTransform().mapRect(QRectF(x, y, width, height)) & visibleDevice(g);
        visible = !r.isEmpty() && g.clip.intersects(r);
        return Status::Ok;
    });
}

}  // namespace pw::gdip
