#include "platform/graphics/Surface.h"

#include <QPainter>

namespace pw::gfx {

namespace {
// Read first: an image that is opaque already (a decoded picture, a
// snapshot) keeps sharing its pixels instead of being copied to be written.
bool isOpaque(const QImage& image)
{
    const int width = image.width(), height = image.height();
    QRgb alpha = 0xFFu;
    for (int y = 0; y < height && alpha == 0xFFu; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) alpha &= row[x] >> 24;
    }
    return alpha == 0xFFu;
}

void makeOpaque(QImage& image)
{
    if (image.format() != QImage::Format_RGB32 || isOpaque(image)) return;
    const int width = image.width(), height = image.height();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) row[x] |= 0xFF000000u;
    }
}

bool paintable(const QImage& image)
{
    const QImage::Format f = image.format();
    return !image.isNull() && f != QImage::Format_Indexed8 && f != QImage::Format_Mono && f != QImage::Format_MonoLSB;
}
}  // namespace

Surface::Surface(QImage image) : image_(std::move(image)) { makeOpaque(image_); }

Surface::Surface(QImage image, AsGiven) : image_(std::move(image)) {}

Surface::Surface(QSize size, QRgb fill) : blank_(true), blankSize_(size), blankFill_(fill | 0xFF000000u) {}

void Surface::makePixels()
{
    if (!blank_) return;
    blank_ = false;
    image_ = QImage(blankSize_, QImage::Format_RGB32);
    image_.fill(blankFill_);
}

Surface::~Surface()
{
    if (painter_) painter_->end();  // nothing reads the pixels any more
}

Surface::Drawing Surface::draw(std::shared_ptr<Surface> surface, const void* client)
{
    Drawing d;
    Surface& s = *surface;
    d.owner_ = std::move(surface);
    d.lock_ = std::unique_lock(s.mutex_);
    s.makePixels();
    s.converted_ = QImage();
    if (!s.painter_) {
        if (!paintable(s.image_)) return d;
        QImage* target = &s.image_;
        if (s.drawsOnCopy()) {
            // The same per-pixel rule as the fold in flush(), so that an
            // undrawn pixel is always recognised there.
            if (!s.canvasCurrent_) {
                s.canvas_ = QImage(s.image_.size(), QImage::Format_ARGB32_Premultiplied);
                const int width = s.image_.width(), height = s.image_.height();
                for (int y = 0; y < height; ++y) {
                    const auto* from = reinterpret_cast<const QRgb*>(s.image_.constScanLine(y));
                    auto* c = reinterpret_cast<QRgb*>(s.canvas_.scanLine(y));
                    for (int x = 0; x < width; ++x) c[x] = qPremultiply(from[x]);
                }
                s.canvasCurrent_ = true;
            }
            target = &s.canvas_;
        }
        target->detach();  // a snapshot sharing the pixels keeps what it saw
        s.painter_ = std::make_unique<QPainter>();
        if (!s.painter_->begin(target)) {
            s.painter_.reset();
            return d;
        }
        s.lastClient_ = nullptr;
    }
    d.painter_ = s.painter_.get();
    d.first_ = s.lastClient_ != client;
    s.lastClient_ = client;
    return d;
}

Surface::Pixels Surface::pixels()
{
    Pixels p;
    p.owner_ = weak_from_this().lock();
    p.lock_ = std::unique_lock(mutex_);
    makePixels();
    converted_ = QImage();
    // A painter on the image itself may stay: it draws straight into these
    // pixels, which nothing else shares while it is open.
    if (drawsOnCopy()) {
        flush();
        canvasCurrent_ = false;
    }
    p.image_ = &image_;
    return p;
}

QImage Surface::image()
{
    std::lock_guard lock(mutex_);
    makePixels();
    flush();
    return image_;
}

QImage Surface::imageIn(QImage::Format format)
{
    std::lock_guard lock(mutex_);
    makePixels();
    flush();
    if (converted_.isNull() || converted_.format() != format) converted_ = image_.convertToFormat(format);
    return converted_;
}

bool Surface::pixel(int x, int y, QRgb& value)
{
    std::lock_guard lock(mutex_);
    makePixels();
    if (!image_.valid(x, y)) return false;
    value = image_.pixel(x, y);
    if (painter_ && drawsOnCopy()) {
        // The fold's rule for this one pixel.
        const QRgb drawn = reinterpret_cast<const QRgb*>(canvas_.constScanLine(y))[x];
        if (drawn != qPremultiply(value)) value = qUnpremultiply(drawn);
    }
    return true;
}

bool Surface::setPixel(int x, int y, QRgb value)
{
    std::lock_guard lock(mutex_);
    makePixels();
    if (!image_.valid(x, y)) return false;
    converted_ = QImage();
    // 32-bit pixels are stored directly, as QImage::setPixel would but
    // without its general path.
    switch (image_.format()) {
        case QImage::Format_ARGB32:
            reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = value;
            if (canvasCurrent_) reinterpret_cast<QRgb*>(canvas_.scanLine(y))[x] = qPremultiply(value);
            break;
        case QImage::Format_RGB32:
            reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = value | 0xFF000000u;  // opaque: the fourth byte stays 0xFF
            break;
        case QImage::Format_ARGB32_Premultiplied: reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = value; break;
        default: image_.setPixel(x, y, value);
    }
    return true;
}

void Surface::replace(QImage image)
{
    std::lock_guard lock(mutex_);
    flush();
    image_ = std::move(image);
    blank_ = false;
    converted_ = QImage();
    makeOpaque(image_);
    canvas_ = QImage();
    canvasCurrent_ = false;
}

bool Surface::exchangeOpaque(QImage& image)
{
    std::lock_guard lock(mutex_);
    const QSize current = blank_ ? blankSize_ : image_.size();
    const QImage::Format format = blank_ ? QImage::Format_RGB32 : image_.format();
    if (format != QImage::Format_RGB32 || image.format() != QImage::Format_RGB32 || image.size() != current)
        return false;
    flush();
    blank_ = false;
    image_.swap(image);
    converted_ = QImage();
    canvas_ = QImage();
    canvasCurrent_ = false;
    return true;
}

void Surface::resize(QSize size, QRgb fill)
{
    std::lock_guard lock(mutex_);
    const QRgb opaque = fill | 0xFF000000u;
    if (blank_ && opaque == blankFill_) {
        blankSize_ = size;
        return;
    }
    makePixels();
    flush();
    QImage image(size, QImage::Format_RGB32);
    image.fill(opaque);
    {
        QPainter p(&image);
        p.drawImage(0, 0, image_);
    }
    image_ = std::move(image);  // opaque pixels drawn on opaque ones
    converted_ = QImage();
    canvas_ = QImage();
    canvasCurrent_ = false;
}

QSize Surface::size() const
{
    std::lock_guard lock(mutex_);
    return blank_ ? blankSize_ : image_.size();
}

QImage::Format Surface::format() const
{
    std::lock_guard lock(mutex_);
    return blank_ ? QImage::Format_RGB32 : image_.format();
}

void Surface::flush()
{
    if (!painter_) return;
    painter_->end();
    painter_.reset();
    lastClient_ = nullptr;
    if (!drawsOnCopy()) return;
    // Fold the drawing back into the straight pixels.
    const int width = image_.width(), height = image_.height();
    for (int y = 0; y < height; ++y) {
        const auto* c = reinterpret_cast<const QRgb*>(canvas_.constScanLine(y));
        const auto* s = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
        int x = 0;
        while (x < width && c[x] == qPremultiply(s[x])) ++x;
        if (x == width) continue;
        auto* row = reinterpret_cast<QRgb*>(image_.scanLine(y));  // detaches from snapshots only here
        for (; x < width; ++x)
            if (c[x] != qPremultiply(row[x])) row[x] = qUnpremultiply(c[x]);
    }
}

}  // namespace pw::gfx
