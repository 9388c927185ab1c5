#pragma once
// The shared surface: every pixel buffer GDI or GDI+ draws on is one
// Surface, an image plus at most one painter, begun lazily by the first
// drawing call and shared by every client drawing on it (graphics made from
// an image, a DC or a window, and GDI DCs).
//
// Pixel ownership: a surface is written by its owner (one thread at a time:
// drawing calls and raw writes); any thread may read it. Every draw, write
// and read holds the surface's lock for that call only; a thread holding a
// Drawing or Pixels of a surface asks it only its size and format. A read is a
// snapshot: the drawing so far is flushed (the painter ends) and the reader
// gets an implicitly shared QImage that no later drawing changes, because
// the next painter detaches (copies) the pixels while a snapshot still
// shares them. A snapshot may cross threads; a thread drawing one source
// onto its own bitmap never touches the source again after taking it.
//
// Formats: the image keeps the pixel format its owner reports. A straight
// Format_ARGB32 image is drawn on through a premultiplied copy (Qt's fast
// path), made when drawing begins and folded back when it is flushed: a
// pixel whose premultiplied value the drawing did not change keeps its
// exact straight value, a changed one becomes its straight equivalent.
// Other formats are drawn on directly, and raw writes leave their painter
// open.
//
// An opaque surface (Format_RGB32: the DC surfaces, B,G,R,A in memory) is
// drawn as opaque RGB: the fourth byte is never read as coverage. It is set
// to 0xFF once when the image is given (constructor, replace), and every
// raw writer keeps it so.

#include "platform/Api.h"
#include "platform/graphics/SmoothScale.h"

#include <QImage>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QPainter;

namespace pw::gfx {

class PW_PLATFORM_API Surface : public std::enable_shared_from_this<Surface> {
public:
    explicit Surface(QImage image);
    // An image whose fourth bytes its maker settled: filled opaque already,
    // or a DIB's, which start as zero bytes and are its writers' to keep.
    // Taken as it is, without the pass over every pixel.
    struct AsGiven {};
    Surface(QImage image, AsGiven);
    // An opaque surface of that size, every pixel the colour, whose pixels
    // are made when it is first drawn on, written or read: a window that
    // nothing draws on never allocates them.
    Surface(QSize size, QRgb fill);
    // A surface of that size and format whose pixels make gives when they
    // are first drawn on, written or read (a picture drawn only when it is
    // needed); make runs once, holding the surface, and what it gives that
    // is not of the size and format becomes pixels of 0.
    Surface(QSize size, QImage::Format format, std::function<QImage()> make);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // One drawing call, holding the surface until it ends. Empty (false)
    // when the image cannot be painted on (indexed formats, an empty image).
    class Drawing {
    public:
        Drawing() = default;
        Drawing(Drawing&&) = default;
        Drawing& operator=(Drawing&& other) noexcept;
        ~Drawing();
        explicit operator bool() const { return painter_ != nullptr; }
        QPainter* operator->() const { return painter_; }
        QPainter& operator*() const { return *painter_; }
        // False when the same client drew last and nothing came between,
        // so it may skip re-applying its state.
        bool firstForClient() const { return first_; }

    private:
        friend class Surface;
        std::shared_ptr<Surface> owner_;  // outlives the lock
        std::unique_lock<std::recursive_mutex> lock_;
        QPainter* painter_ = nullptr;
        bool first_ = true;
    };
    // The caller's pointer to the surface becomes the Drawing's.
    static Drawing draw(std::shared_ptr<Surface> surface, const void* client);

    // Raw pixel access for writing (pixel-exact loops, blits, LockBits,
    // SetPixel, palettes), holding the surface until it ends.
    class Pixels {
    public:
        Pixels() = default;
        Pixels(Pixels&&) = default;
        Pixels& operator=(Pixels&& other) noexcept;
        ~Pixels();
        QImage& operator*() const { return *image_; }
        QImage* operator->() const { return image_; }

    private:
        friend class Surface;
        std::shared_ptr<Surface> owner_;  // when the surface is shared
        Surface* surface_ = nullptr;
        std::unique_lock<std::recursive_mutex> lock_;
        QImage* image_ = nullptr;
    };
    Pixels pixels();

    // A snapshot of what was drawn, safe to keep and to read on any thread.
    QImage image();
    // A new surface holding these pixels as a snapshot; while they are not
    // made yet, one that makes them the same way when first needed.
    std::shared_ptr<Surface> copy();
    // A snapshot in that format. The converted copy is kept until the pixels
    // change, so a picture scaled to many sizes is converted once.
    QImage imageIn(QImage::Format format);
    // The whole picture's columns smoothly filtered down to dh rows
    // (scaleColumns) in that format, RGB32, premultiplied ARGB or (in
    // little-endian memory) BGR888, converted as imageIn converts. Kept
    // until the pixels change while they take no more than half the
    // picture's room, so that a picture scaled to several widths at one
    // height filters its columns once. Null for another format or no pixels.
    std::shared_ptr<const ScaledColumns> columnsScaledTo(QImage::Format format, int dh);
    // The whole picture smoothly scaled to dw × dh from columnsScaledTo's
    // pass, as scaleAcross writes it (opaque: alpha 0xFF), made now (on any
    // thread, for a scale the picture will need soon) and kept until it is
    // taken or the pixels change.
    void scaleAhead(QImage::Format format, int dw, int dh, bool opaque);
    // The kept scale of that format, size and alpha, taken; null when none.
    QImage takeScaledAhead(QImage::Format format, int dw, int dh, bool opaque);
    // One pixel, read or written without ending the drawing (GetPixel,
    // SetPixel): QImage::pixel's value, straight for a straight image;
    // written as QImage::setPixel takes it. False outside the image.
    bool pixel(int x, int y, QRgb& value);
    bool setPixel(int x, int y, QRgb value);
    void replace(QImage image);
    // An opaque surface takes an opaque image of its own size as its pixels,
    // without a copy, and gives back the pixels it held in its place (null
    // when none were made yet). False, nothing changed, when either is not
    // Format_RGB32 or the sizes differ.
    bool exchangeOpaque(QImage& image);
    // An opaque surface whose pixels equal a picture's byte for byte (a
    // snapshot of another surface) takes the picture's pixels, shared: the
    // next drawing or write on either side copies them, as for any
    // snapshot. False, nothing changed, when they differ in any way.
    bool shareIfSame(const QImage& image);
    // An opaque surface takes a new size, keeping the pixels both sizes
    // share; the rest is the colour.
    void resize(QSize size, QRgb fill);
    QSize size() const;
    QImage::Format format() const;
    bool isOpaqueRgb() const { return format() == QImage::Format_RGB32; }

private:
    void flush();
    void makePixels();
    // A snapshot of the pixels goes out to the calling thread.
    void lendPixels();
    // Before the pixels are written where they are: pixels lent to another
    // thread since they were last written are copied first. Whether that
    // thread still holds them is Qt's reference count, read relaxed when a
    // write decides whether to copy, which orders none of that thread's
    // reads before this write; a snapshot taken on the writing thread
    // itself is ordered by that thread's own steps.
    void ownPixels();
    // What is kept from the pixels goes: called as a write begins and ends
    // (a thread writing may read its own surface in between).
    void dropDerived();
    QImage convertedTo(QImage::Format format);
    bool drawsOnCopy() const { return image_.format() == QImage::Format_ARGB32; }

    mutable std::recursive_mutex mutex_;
    QImage image_;
    // The pixels not made yet: image_ is null, and is blankSize_ of
    // blankFill_ once made, or what maker_ makes.
    bool blank_ = false;
    QSize blankSize_;
    QRgb blankFill_ = 0;
    QImage::Format blankFormat_ = QImage::Format_RGB32;
    std::function<QImage()> maker_;
    // The premultiplied copy a straight image is drawn on; current while it
    // equals the image premultiplied, pixel for pixel.
    QImage canvas_;
    bool canvasCurrent_ = false;
    // Kept from the pixels, dropped by every draw and write: imageIn's last
    // conversion, columnsScaledTo's passes, newest last, and the scales
    // made ahead.
    QImage converted_;
    struct KeptColumns {
        QImage::Format format;
        std::shared_ptr<const ScaledColumns> columns;
    };
    std::vector<KeptColumns> columns_;
    struct KeptScale {
        QImage::Format format;
        bool opaque;
        QImage pixels;
    };
    std::vector<KeptScale> scaledAhead_;
    std::unique_ptr<QPainter> painter_;
    const void* lastClient_ = nullptr;
    // The thread the pixels were lent to since they were last written
    // (none: not lent), and whether more than one took them.
    std::thread::id lentTo_;
    bool lentToMany_ = false;
};

using SurfacePtr = std::shared_ptr<Surface>;

}  // namespace pw::gfx
