#pragma once
// GDI+ graphics over the shared surface (Surface.h). A graphics draws on an
// image, on a DC (whose surface it finds at each call, so a bitmap selected
// later is drawn on) or on a registered window (whose invalidate callback
// hears of every area drawn). It keeps its own state and applies it at each
// drawing call; its clip is its own (Clip.h), in device space.
//
// Page units convert at 96 DPI into the device transform: device = world ×
// page scale × unit size. The world transform is identity until the drawing
// layer sets it.
//
// Pixel offset: Qt puts a pixel's centre at +0.5. Anti-aliased shapes under
// the modes Default, HighSpeed and None are drawn half a pixel further on,
// so that their coordinates name pixel centres as in GDI+ (a 1-pixel line
// at an integer coordinate covers one row); Half and HighQuality draw as Qt
// does. Aliased shapes, images and text are never shifted.

#include "platform/Api.h"
#include "platform/graphics/Clip.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdipTypes.h"
#include "platform/graphics/TextLayout.h"

#include <QPainter>
#include <QTransform>

#include <optional>
#include <span>
#include <vector>

namespace pw::gdip {

class Image;

class PW_PLATFORM_API Graphics : public gfx::Entry {
public:
    ~Graphics() override;

    std::shared_ptr<Image> image;  // drawing on an image
    Handle dc = 0;                 // drawing on a DC
    gdi::WindowId window = 0;      // drawing on a window
    bool onWindow = false;

    int32_t compositingMode = 0;     // SourceOver
    int32_t compositingQuality = 0;  // Default
    int32_t interpolationMode = 0;   // Default
    int32_t smoothingMode = 0;       // Default
    int32_t pixelOffsetMode = 0;     // Default
    int32_t textRenderingHint = 0;   // SystemDefault
    uint32_t textContrast = 4;
    int32_t originX = 0, originY = 0;
    Unit pageUnit = Unit::Display;
    float pageScale = 1;
    QTransform world;
    gfx::Clip clip;
    std::vector<Handle> lentDcs;
    gfx::LastLayout lastLayout;  // DrawString's
    // What Save and BeginContainer keep, under the token they hand out
    // (never 0, never handed out twice by this graphics): every setting,
    // the page and world transforms and the clip. Restoring one drops it
    // and every one kept after it.
    struct Saved {
        uint32_t token;
        int32_t compositingMode, compositingQuality, interpolationMode, smoothingMode, pixelOffsetMode,
            textRenderingHint;
        uint32_t textContrast;
        int32_t originX, originY;
        Unit pageUnit;
        float pageScale;
        QTransform world;
        gfx::Clip clip;
    };
    std::vector<Saved> saved;
    uint32_t lastToken = 0;
    // The colour the painter fills with (no pen, that solid brush) as this
    // graphics' last fill set it; empty when not known to hold: begin()
    // empties it when it sets all of its state, and a call that sets the
    // pen or brush otherwise empties it too.
    std::optional<ARGB> fillSet;

    gfx::SurfacePtr surface() const;
    // Device pixels per world unit of the page transform.
    qreal pagePixels() const;
    // World to device.
    QTransform deviceTransform() const;
    // Begins a drawing call: the painter with this graphics' state applied,
    // holding the surface for the call, or empty (status set) when there is
    // nothing to draw on or the image is locked (ObjectBusy). Only the state
    // that differs from what it set last is set when this graphics drew last.
    gfx::Surface::Drawing begin(Status& status);
    // Begins a shape's drawing call: begin() plus the pixel offset.
    gfx::Surface::Drawing beginShape(Status& status);
    // A drawing call that changes the painter's transform, composition,
    // hints or brush origin after begin() says so: the next call sets them
    // all again.
    void painterChanged();
    // Every setter of the state begin() applies (the settings, page unit
    // and scale, world transform; the clip has its own version) says so,
    // so that begin() may skip comparing when nothing changed.
    void stateChanged() { ++stateVersion_; }
    // Ends a drawing call that touched a device-space area.
    void drawn(const QRectF& deviceArea);
    // The pen or brush named by h, or null: what the table answers, kept
    // from this graphics' last call while no handle has been freed since,
    // which spares the table's lock on each call. Alive while this graphics
    // is (a freed tool's memory goes at the next lookup).
    gfx::Entry* tool(Handle h, gfx::Kind kind);

private:
    gfx::Surface::Drawing begin(Status& status, bool shape);
    uint64_t appliedClip_ = ~uint64_t(0);  // the clip version last set on the painter; none yet
    // The rest of the state last set on the painter, while appliedKnown_.
    struct {
        QTransform transform;
        QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
        QPainter::RenderHints hints;
        QPoint origin;
    } applied_;
    bool appliedKnown_ = false;
    uint64_t stateVersion_ = 0;
    // The state version and kind of call (shape or not) applied last.
    uint64_t appliedVersion_ = 0;
    bool appliedShape_ = false;
    std::shared_ptr<gfx::Entry> tool_;
    Handle toolHandle_ = 0;
    gfx::Kind toolKind_ = gfx::Kind::Brush;
    uint64_t toolRemovals_ = 0;
};

PW_PLATFORM_API std::shared_ptr<Graphics> findGraphics(Handle h);

PW_PLATFORM_API Status getImageGraphicsContext(Handle image, Handle& graphics);
PW_PLATFORM_API Status createFromHDC(Handle dc, Handle& graphics);
PW_PLATFORM_API Status createFromHWND(gdi::WindowId window, Handle& graphics);
PW_PLATFORM_API Status deleteGraphics(Handle graphics);
// Lends a DC on the graphics' surface; the graphics stays usable.
PW_PLATFORM_API Status getDC(Handle graphics, Handle& dc);
PW_PLATFORM_API Status releaseDC(Handle graphics, Handle dc);
PW_PLATFORM_API Status flush(Handle graphics, int32_t intention);

// Settings; each getter answers what its setter stored.
PW_PLATFORM_API Status setCompositingMode(Handle g, int32_t mode);
PW_PLATFORM_API Status getCompositingMode(Handle g, int32_t& mode);
PW_PLATFORM_API Status setCompositingQuality(Handle g, int32_t quality);
PW_PLATFORM_API Status getCompositingQuality(Handle g, int32_t& quality);
PW_PLATFORM_API Status setInterpolationMode(Handle g, int32_t mode);
PW_PLATFORM_API Status getInterpolationMode(Handle g, int32_t& mode);
PW_PLATFORM_API Status setSmoothingMode(Handle g, int32_t mode);
PW_PLATFORM_API Status getSmoothingMode(Handle g, int32_t& mode);
PW_PLATFORM_API Status setPixelOffsetMode(Handle g, int32_t mode);
PW_PLATFORM_API Status getPixelOffsetMode(Handle g, int32_t& mode);
PW_PLATFORM_API Status setTextRenderingHint(Handle g, int32_t hint);
PW_PLATFORM_API Status getTextRenderingHint(Handle g, int32_t& hint);
PW_PLATFORM_API Status setTextContrast(Handle g, uint32_t contrast);
PW_PLATFORM_API Status getTextContrast(Handle g, uint32_t& contrast);
PW_PLATFORM_API Status setRenderingOrigin(Handle g, int32_t x, int32_t y);
PW_PLATFORM_API Status getRenderingOrigin(Handle g, int32_t& x, int32_t& y);
PW_PLATFORM_API Status setPageUnit(Handle g, Unit unit);
PW_PLATFORM_API Status getPageUnit(Handle g, Unit& unit);
PW_PLATFORM_API Status setPageScale(Handle g, float scale);
PW_PLATFORM_API Status getPageScale(Handle g, float& scale);
PW_PLATFORM_API Status getDpiX(Handle g, float& dpi);
PW_PLATFORM_API Status getDpiY(Handle g, float& dpi);
PW_PLATFORM_API Status getNearestColor(Handle g, ARGB& colour);

// The world transform (matrices: GdipMatrix.h).
PW_PLATFORM_API Status setWorldTransform(Handle g, Handle matrix);
PW_PLATFORM_API Status getWorldTransform(Handle g, Handle matrix);
PW_PLATFORM_API Status resetWorldTransform(Handle g);
PW_PLATFORM_API Status multiplyWorldTransform(Handle g, Handle matrix, MatrixOrder order);
PW_PLATFORM_API Status translateWorldTransform(Handle g, float dx, float dy, MatrixOrder order);
PW_PLATFORM_API Status scaleWorldTransform(Handle g, float sx, float sy, MatrixOrder order);
PW_PLATFORM_API Status rotateWorldTransform(Handle g, float angle, MatrixOrder order);
// Saved states and containers: each answers a token for its restore. A
// container maps the source rectangle (in unit) onto the destination
// rectangle (in world units) on top of the world transform; the plain one
// maps nothing. A token this graphics did not hand out, or one already
// restored, answers InvalidParameter.
PW_PLATFORM_API Status saveGraphics(Handle g, uint32_t& token);
PW_PLATFORM_API Status restoreGraphics(Handle g, uint32_t token);
PW_PLATFORM_API Status beginContainer(Handle g, const RectF& destination, const RectF& source, Unit unit,
                                      uint32_t& token);
PW_PLATFORM_API Status beginContainer2(Handle g, uint32_t& token);
PW_PLATFORM_API Status endContainer(Handle g, uint32_t token);
// Coordinate spaces: 0 world, 1 page, 2 device.
PW_PLATFORM_API Status transformPoints(Handle g, int32_t to, int32_t from, std::span<PointF> points);

// Clip. Rectangles are in world units.
PW_PLATFORM_API Status setClipGraphics(Handle g, Handle source, CombineMode mode);
PW_PLATFORM_API Status setClipRect(Handle g, float x, float y, float width, float height, CombineMode mode);
PW_PLATFORM_API Status setClipRectI(Handle g, int x, int y, int width, int height, CombineMode mode);
// A path (GdipPath.h) in world units, with its own fill mode.
PW_PLATFORM_API Status setClipPath(Handle g, Handle path, CombineMode mode);
PW_PLATFORM_API Status setClipHrgn(Handle g, Handle region, CombineMode mode);
PW_PLATFORM_API Status resetClip(Handle g);
PW_PLATFORM_API Status translateClip(Handle g, float dx, float dy);
PW_PLATFORM_API Status getClipBounds(Handle g, RectF& bounds);
PW_PLATFORM_API Status getVisibleClipBounds(Handle g, RectF& bounds);
PW_PLATFORM_API Status isClipEmpty(Handle g, bool& empty);
PW_PLATFORM_API Status isVisibleClipEmpty(Handle g, bool& empty);
PW_PLATFORM_API Status isVisiblePoint(Handle g, float x, float y, bool& visible);
PW_PLATFORM_API Status isVisibleRect(Handle g, float x, float y, float width, float height, bool& visible);

}  // namespace pw::gdip
