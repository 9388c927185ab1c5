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

namespace pw::gfx {

// Scales the w × h pixels at src (rows srcStride bytes apart) onto the
// dw × dh 32-bit pixels at dst. A source pixel is 4 bytes (RGB32,
// premultiplied ARGB) or 3, the first three bytes of a destination pixel
// (BGR888 onto RGB32 in little-endian memory). opaque, and always from 3
// bytes: every pixel written gets 0xFF as its fourth byte (the alpha of
// RGB32 and premultiplied ARGB). Sizes below 1 write nothing.
PW_PLATFORM_API void smoothScale(const uchar* src, qsizetype srcStride, int srcPixelBytes, int w, int h, uchar* dst,
                                 qsizetype dstStride, int dw, int dh, bool opaque);

// The image scaled to w × h: RGB32 stays RGB32 (alpha 0xFF), any other
// format becomes premultiplied ARGB. Null when the image is, a size is below
// 1 or the pixels cannot be allocated.
PW_PLATFORM_API QImage smoothScaled(const QImage& image, int w, int h);

}  // namespace pw::gfx
