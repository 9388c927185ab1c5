/*
 * Keeps a picture's pixels behind one recursive lock and lets painting, raw writes and snapshots
 * take turns on them. Pixels can start blank and are then made by the first call that needs them.
 * draw() begins a painter that later drawing calls reuse; a snapshot first calls flush(), which
 * ends it and folds the premultiplied canvas of an ARGB32 image back into image_. Handing pixels
 * out is noted by lendPixels(), and a write in place asks ownPixels() about that note first. The
 * private helpers take no lock, so their callers must hold it.
 */
#include "platform/graphics/Surface.h"

#include <QPainter>

#include <cstring>
#include <thread>
#include <utility>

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
        // AND keeps only the bits set in all of them: 0xFF, 0xFF, 0x80 leave 0x80, and the outer
        // loop stops after that row. An image without rows counts as opaque.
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

Surface::Surface(QSize size, QImage::Format format, std::function<QImage()> make)
    : blank_(true), blankSize_(size), blankFormat_(format), maker_(std::move(make))
{
}

void Surface::makePixels()
{
    if (!blank_) return;
    // Cleared first, and the maker taken out of maker_ before it runs, so a call back into this
    // surface from the maker cannot start it again; what the maker captured is released once it
    // has returned.
    blank_ = false;
    if (maker_) {
        image_ = std::exchange(maker_, {})();
        if (image_.size() == blankSize_ && image_.format() == blankFormat_) return;
        // Pixels of the size and format promised, whatever the maker gave.
        image_ = QImage(blankSize_, blankFormat_);
        image_.fill(0);
        makeOpaque(image_);
        return;
    }
    image_ = QImage(blankSize_, QImage::Format_RGB32);
    image_.fill(blankFill_);
}

std::shared_ptr<Surface> Surface::copy()
{
    std::lock_guard lock(mutex_);
    if (blank_ && maker_) return std::make_shared<Surface>(blankSize_, blankFormat_, maker_);
    if (blank_) return std::make_shared<Surface>(blankSize_, blankFill_);
    flush();
    lendPixels();
    return std::make_shared<Surface>(image_);
}

Surface::~Surface()
{
    if (painter_) painter_->end();  // nothing reads the pixels any more
}

Surface::Drawing Surface::draw(std::shared_ptr<Surface> surface, const void* client)
{
    Drawing d;
    // Taken before the move below, which leaves surface null.
    Surface& s = *surface;
    d.owner_ = std::move(surface);
    d.lock_ = std::unique_lock(s.mutex_);
    s.makePixels();
    s.dropDerived();
    if (!s.painter_) {
        // The empty Drawing still holds the lock until it is destroyed.
        if (!paintable(s.image_)) return d;
        QImage* target = &s.image_;
        // The canvas outlives flush(), so drawing after a snapshot need not premultiply the whole
        // image again; canvasCurrent_ goes false where image_ is changed without it.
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
        if (target == &s.image_) s.ownPixels();
        target->detach();  // a snapshot sharing the pixels keeps what it saw
        s.painter_ = std::make_unique<QPainter>();
        if (!s.painter_->begin(target)) {
            s.painter_.reset();
            return d;
        }
        s.lastClient_ = nullptr;
    }
    d.painter_ = s.painter_.get();
    // Clients A, A, B, A get true, false, true, true; a flush in between forgets the last client,
    // because the next painter starts with default state.
    d.first_ = s.lastClient_ != client;
    s.lastClient_ = client;
    return d;
}

Surface::Pixels Surface::pixels()
{
    Pixels p;
    // weak_from_this() gives an empty pointer instead of throwing when no shared_ptr owns the
    // surface; then the caller must keep it alive while the Pixels exist.
    p.owner_ = weak_from_this().lock();
    p.surface_ = this;
    p.lock_ = std::unique_lock(mutex_);
    makePixels();
    dropDerived();
    // A painter on the image itself may stay: it draws straight into these
    // pixels, which nothing else shares while it is open.
    if (drawsOnCopy()) {
        // The drawing so far is folded in first, as raw writes go to image_ alone; they leave the
        // canvas behind, so the next draw() rebuilds it.
        flush();
        canvasCurrent_ = false;
    }
    ownPixels();
    p.image_ = &image_;
    return p;
}

QImage Surface::image()
{
    std::lock_guard lock(mutex_);
    makePixels();
    flush();
    // After flush(), whose fold may call ownPixels() and so wipe the note of this loan.
    lendPixels();
    return image_;
}

QImage Surface::imageIn(QImage::Format format)
{
    std::lock_guard lock(mutex_);
    makePixels();
    flush();
    lendPixels();  // the conversion to the same format shares them
    return convertedTo(format);
}

QImage Surface::convertedTo(QImage::Format format)
{
    if (converted_.isNull() || converted_.format() != format) converted_ = image_.convertToFormat(format);
    return converted_;
}

std::shared_ptr<const ScaledColumns> Surface::columnsScaledTo(QImage::Format format, int dh)
{
    const bool threeBytes = format == QImage::Format_BGR888 && Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    if (!threeBytes && format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) return {};
    std::lock_guard lock(mutex_);
    makePixels();
    flush();
    for (const KeptColumns& kept : columns_)
        if (kept.format == format && kept.columns->height == dh) return kept.columns;
    const QImage source = image_.format() == format ? image_ : convertedTo(format);
    if (source.isNull()) return {};
    auto made = std::make_shared<const ScaledColumns>(scaleColumns(
        source.constBits(), source.bytesPerLine(), threeBytes ? 3 : 4, source.width(), source.height(), dh));
    if (made->values.empty()) return {};
    // Within half the picture's own size in all, the oldest going first.
    const size_t budget = size_t(source.sizeInBytes()) / 2;
    if (made->bytes() > budget) return made;
    size_t kept = made->bytes();
    for (const KeptColumns& k : columns_) kept += k.columns->bytes();
    // Stops at the latest with columns_ empty, as the new pass alone fits the budget, so front()
    // always has an element.
    while (kept > budget) {
        kept -= columns_.front().columns->bytes();
        columns_.erase(columns_.begin());
    }
    columns_.push_back({format, made});
    return made;
}

void Surface::scaleAhead(QImage::Format format, int dw, int dh, bool opaque)
{
    // Under the lock throughout: the scale kept is of the pixels as they are.
    std::lock_guard lock(mutex_);
    const std::shared_ptr<const ScaledColumns> columns = columnsScaledTo(format, dh);
    if (!columns || dw < 1) return;
    // Premultiplied ARGB whatever format says: that names the format the columns were filtered in
    // and is only part of the key takeScaledAhead() matches.
    QImage pixels(dw, dh, QImage::Format_ARGB32_Premultiplied);
    if (pixels.isNull()) return;
    scaleAcross(*columns, pixels.bits(), pixels.bytesPerLine(), dw, opaque);
    scaledAhead_.push_back({format, opaque, std::move(pixels)});
}

QImage Surface::takeScaledAhead(QImage::Format format, int dw, int dh, bool opaque)
{
    std::lock_guard lock(mutex_);
    for (auto it = scaledAhead_.begin(); it != scaledAhead_.end(); ++it)
        if (it->format == format && it->opaque == opaque && it->pixels.size() == QSize(dw, dh)) {
            QImage out = std::move(it->pixels);
            scaledAhead_.erase(it);
            return out;
        }
    return {};
}

void Surface::dropDerived()
{
    if (!converted_.isNull()) converted_ = QImage();
    columns_.clear();
    scaledAhead_.clear();
}

// Still holding the lock: the members end after this.
Surface::Drawing::~Drawing()
{
    // A session moved from no longer owns the lock, though its painter_ may still be set, so the
    // lock decides; an empty Drawing that owns it drops the derived copies too.
    if (lock_.owns_lock()) owner_->dropDerived();
}

Surface::Pixels::~Pixels()
{
    if (lock_.owns_lock()) surface_->dropDerived();
}

// The session held before ends as a destroyed one would.
Surface::Drawing& Surface::Drawing::operator=(Drawing&& other) noexcept
{
    if (this == &other) return *this;
    // Ends on return: derived copies dropped, lock released, then the owner. Assigning owner_
    // straight over the old one could destroy the surface while its mutex was still locked.
    const Drawing ended(std::move(*this));
    owner_ = std::move(other.owner_);
    lock_ = std::move(other.lock_);
    painter_ = std::exchange(other.painter_, nullptr);
    first_ = other.first_;
    return *this;
}

Surface::Pixels& Surface::Pixels::operator=(Pixels&& other) noexcept
{
    if (this == &other) return *this;
    const Pixels ended(std::move(*this));
    owner_ = std::move(other.owner_);
    surface_ = std::exchange(other.surface_, nullptr);
    lock_ = std::move(other.lock_);
    image_ = std::exchange(other.image_, nullptr);
    return *this;
}

bool Surface::pixel(int x, int y, QRgb& value)
{
    std::lock_guard lock(mutex_);
    makePixels();
    if (!image_.valid(x, y)) return false;
    value = image_.pixel(x, y);
    // With a canvas drawing open, image_ is behind: 0x80FF0000 premultiplies to 0x80800000, and a
    // canvas pixel still equal to that counts as not drawn on, so the exact straight value is
    // answered.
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
    dropDerived();
    ownPixels();
    // 32-bit pixels are stored directly, as QImage::setPixel would but
    // without its general path.
    switch (image_.format()) {
        case QImage::Format_ARGB32:
            reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = value;
            // Both copies change together, so the canvas stays current: an open painter goes on
            // over the new value and flush() sees this pixel as unchanged.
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
    maker_ = {};
    lentTo_ = {};
    lentToMany_ = false;
    dropDerived();
    makeOpaque(image_);
    canvas_ = QImage();
    canvasCurrent_ = false;
}

bool Surface::exchangeOpaque(QImage& image)
{
    std::lock_guard lock(mutex_);
    // A blank surface answers from what it promised, so its pixels are not made only to be swapped
    // away.
    const QSize current = blank_ ? blankSize_ : image_.size();
    const QImage::Format format = blank_ ? blankFormat_ : image_.format();
    if (format != QImage::Format_RGB32 || image.format() != QImage::Format_RGB32 || image.size() != current)
        return false;
    flush();
    blank_ = false;
    maker_ = {};
    image_.swap(image);
    lentTo_ = {};
    lentToMany_ = false;
    dropDerived();
    canvas_ = QImage();
    canvasCurrent_ = false;
    return true;
}

bool Surface::shareIfSame(const QImage& image)
{
    QImage shared = image;  // gives back the pixels it replaces, released last
    std::lock_guard lock(mutex_);
    if (blank_ || image_.format() != QImage::Format_RGB32 || image.format() != QImage::Format_RGB32 ||
        image.size() != image_.size() || image.constBits() == image_.constBits())
        return false;
    flush();
    const size_t row = size_t(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y)
        if (std::memcmp(image.constScanLine(y), image_.constScanLine(y), row) != 0) return false;
    return exchangeOpaque(shared);
}

void Surface::resize(QSize size, QRgb fill)
{
    std::lock_guard lock(mutex_);
    const QRgb opaque = fill | 0xFF000000u;
    // Only for the same colour: a white 10 × 10 blank grown to 20 × 10 with black must keep a
    // white left half, so its pixels are made first.
    if (blank_ && !maker_ && opaque == blankFill_) {
        blankSize_ = size;
        return;
    }
    makePixels();
    flush();
    QImage image(size, QImage::Format_RGB32);
    image.fill(opaque);
    {
        QPainter p(&image);
        // Unscaled from the top left corner: going from 100 × 50 to 60 × 80 loses columns 60 to 99
        // and shows the colour in rows 50 to 79.
        p.drawImage(0, 0, image_);
    }
    image_ = std::move(image);  // opaque pixels drawn on opaque ones
    lentTo_ = {};
    lentToMany_ = false;
    dropDerived();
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
    return blank_ ? blankFormat_ : image_.format();
}

void Surface::lendPixels()
{
    const std::thread::id self = std::this_thread::get_id();
    // A default id means not lent. Loans to A and A again leave lentTo_ at A; one to B then sets
    // lentToMany_, and ownPixels() copies whichever thread writes.
    if (lentTo_ == std::thread::id())
        lentTo_ = self;
    else if (lentTo_ != self)
        lentToMany_ = true;
}

// No painter is open on the pixels here: lending them ended it, and a
// painter begun since began after this.
void Surface::ownPixels()
{
    if (lentTo_ == std::thread::id()) return;
    // Lent to the writing thread alone, no copy is made here and Qt's detach copies only if the
    // snapshot is still held. Clearing the note afterwards lets further writes return at once
    // until the next loan.
    if (lentToMany_ || lentTo_ != std::this_thread::get_id())
        if (QImage own = image_.copy(); !own.isNull()) image_ = std::move(own);  // else Qt's own detach decides
    lentTo_ = {};
    lentToMany_ = false;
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
        ownPixels();
        // ownPixels() may have replaced image_, so the pointer s is no longer usable and the row
        // is fetched afresh; pixels before x are known to be unchanged. For the rest the compare
        // matters: straight 0x01640000 premultiplies to 0x01000000, and unpremultiplying that
        // would lose its red of 100.
        auto* row = reinterpret_cast<QRgb*>(image_.scanLine(y));  // detaches from snapshots only here
        for (; x < width; ++x)
            if (c[x] != qPremultiply(row[x])) row[x] = qUnpremultiply(c[x]);
    }
}

}  // namespace pw::gfx
