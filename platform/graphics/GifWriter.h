#pragma once
// GIF writing with giflib. An image of at most 256 colours (transparent
// pixels counted as one) keeps its colours exactly; otherwise colours are
// quantised onto the 6 × 7 × 6 cube (each channel to its nearest level, no
// dithering). Fully transparent pixels become the transparent index;
// partial alpha is dropped. Every frame given is written; several frames
// make an animation with the given delay (hundredths of a second). Sides
// are 16-bit fields: a picture wider or taller than 65,535 is not written.

#include "platform/Api.h"

#include <QByteArray>
#include <QImage>

#include <vector>

namespace pw::gfx {

constexpr int kMaxGifSide = 65535;
inline bool fitsGif(QSize size) { return size.width() <= kMaxGifSide && size.height() <= kMaxGifSide; }

// Empty on failure.
PW_PLATFORM_API QByteArray writeGif(const std::vector<QImage>& frames, int delayCentiseconds = 10);

}  // namespace pw::gfx
