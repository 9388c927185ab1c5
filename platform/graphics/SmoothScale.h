#pragma once
// The smooth scale of 32-bit pixels behind thumbnails and the halftone
// stretch: the whole source stretched onto the whole destination, the aspect
// ratio not kept. Each axis on its own: a shrunk axis averages the source
// pixels a destination pixel covers, each by the part of it covered; an
// enlarged one interpolates linearly between the two source pixels nearest
// to the destination pixel's centre. The four bytes of a pixel are filtered
// alike, so premultiplied pixels stay premultiplied and a uniform colour
// stays exactly that colour. Weights are fixed point (1/32768), one thread.

#include "platform/Api.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace pw::gfx {

// Scales the w × h pixels at src (rows srcStride bytes apart) onto the
// dw × dh 32-bit pixels at dst. A source pixel is 4 bytes (RGB32,
// premultiplied ARGB) or 3, the first three bytes of a destination pixel
// (BGR888 onto RGB32 in little-endian memory). opaque, and always from 3
// bytes: every pixel written gets 0xFF as its fourth byte (the alpha of
// RGB32 and premultiplied ARGB). Sizes below 1 write nothing.
PW_PLATFORM_API void smoothScale(const uchar* src, qsizetype srcStride, int srcPixelBytes, int w, int h, uchar* dst,
                                 qsizetype dstStride, int dw, int dh, bool opaque);

// Storage whose new elements are left unset, for buffers written whole
// before they are read (a zero fill first cost as much as a tenth of a pass).
template <class T>
struct UnsetAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// A smooth scale in two halves, for pictures scaled to several widths at
// one height: the source filtered down its columns to dh rows, kept, then
// each width filtered across from them, to the pixels smoothScale writes.
struct ScaledColumns {
    int width = 0, sourceHeight = 0, pixelBytes = 4;  // the source's
    int height = 0;                                   // the destination's
    // height rows of width × pixelBytes values, 256 times the byte values,
    // and one spare value (0).
    std::vector<uint16_t, UnsetAllocator<uint16_t>> values;

    size_t rowValues() const { return size_t(width) * size_t(pixelBytes); }
    size_t bytes() const { return values.size() * sizeof(uint16_t); }
};

// Empty when a size is below 1 or a pixel not 3 or 4 bytes.
PW_PLATFORM_API ScaledColumns scaleColumns(const uchar* src, qsizetype srcStride, int srcPixelBytes, int w, int h,
                                           int dh);
// Writes columns.height rows of dw pixels, as smoothScale would.
PW_PLATFORM_API void scaleAcross(const ScaledColumns& columns, uchar* dst, qsizetype dstStride, int dw, bool opaque);

// The image scaled to w × h: RGB32 stays RGB32 (alpha 0xFF), any other
// format becomes premultiplied ARGB. Null when the image is, a size is below
// 1 or the pixels cannot be allocated.
PW_PLATFORM_API QImage smoothScaled(const QImage& image, int w, int h);

}  // namespace pw::gfx
