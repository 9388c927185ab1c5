#pragma once
// The shared surface: every pixel buffer GDI or GDI+ draws on is one
// Surface, an image plus at most one painter, begun lazily by the first
// drawing call and shared by every client drawing on it (graphics made from
// an image, a DC or a window, and GDI DCs). A client keeps no painter state
// between calls: each drawing call applies its own transform, clip,
// composition mode, hints, pen, brush and font. Raw pixel access ends the
// painter first; replacing the image ends it too; no painter is ever begun
// twice on one image.
//
// An opaque surface (Format_RGB32: the DC surfaces, B,G,R,A in memory) is
// drawn as opaque RGB: the fourth byte is never read as coverage, and when a
// painter begins after raw access, it is set to 0xFF so that drawn pixels
// end opaque.

#include "platform/Api.h"

#include <QImage>

#include <memory>

class QPainter;

namespace pw::gfx {

class PW_PLATFORM_API Surface {
public:
    explicit Surface(QImage image);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // The painter, begun if needed. firstForClient is false when the same
    // client drew last and nothing came between, so it may skip re-applying
    // its state. Null when the image cannot be painted on (indexed formats,
    // an empty image).
    QPainter* painter(const void* client, bool* firstForClient = nullptr);
    // The one raw pixel accessor: ends the painter first.
    QImage& pixels();
    // Read-only view; ends the painter too, so that what was drawn is there.
    const QImage& image() { return pixels(); }
    void replace(QImage image);
    QSize size() const { return image_.size(); }
    bool isOpaqueRgb() const { return image_.format() == QImage::Format_RGB32; }

private:
    void endPainter();

    QImage image_;
    std::unique_ptr<QPainter> painter_;
    const void* lastClient_ = nullptr;
    bool rawTouched_ = true;
};

using SurfacePtr = std::shared_ptr<Surface>;

}  // namespace pw::gfx
