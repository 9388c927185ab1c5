#pragma once
// Copying one decoded GIF frame onto a DC, for the GIF viewer and the GIF
// player: the frame's indices are looked up in its own colour table, and a
// transparent frame is drawn with one keyed copy, so the destination stays
// where the frame holds its transparent index. Scaled keyed copies take the
// nearest source pixel; scaled opaque copies are smoothed.

#include "paintwell/Api.h"
#include "paintwell/gif/GifStrip.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <optional>

namespace paintwell {

// Frame k's colours as an opaque image; a transparent frame's transparent
// index takes a key colour (0x00RRGGBB, written to key) that no other entry
// of its table has. A null image when it cannot be made.
PAINTWELL_API QImage frameColors(gif::FrameStrip& strip, size_t k, uint32_t& key);

// Frame k's colours onto the DC's rectangle r: the frame's whole cell
// stretched onto r when scaled, else its top-left r.size() pixels.
PAINTWELL_API void copyFrameColors(gif::FrameStrip& strip, size_t k, uint32_t dc, const QRect& r, bool scaled);

// Frame k's colours written straight into the pixels of a 32-bit DIB
// section at (x, y) of the picture (top-down coordinates), clipped to it,
// opaque; where a transparent frame holds its transparent index the pixel
// stays. What copyFrameColors gives unscaled on a DC over that section with
// nothing clipping it, without an image and a DC in between: for a
// composition surface its owner draws on alone.
PAINTWELL_API void writeFrameColors(gif::FrameStrip& strip, size_t k, uint32_t dibSection, int x, int y);

// The image the picture loader reads from the one-frame GIF that
// writeOneFrameGif makes of this cell, table and transparency: RGB32, or
// ARGB32 with the transparent index's colour at alpha 0. The encoder hands
// out its picture without decoding its own bytes again. Null when it cannot
// be made.
PAINTWELL_API QImage oneFrameImage(const gif::IndexCell& cell, const gif::ColorTable& table,
                                   std::optional<uint8_t> transparentIndex);
// The same image written over image, whose pixels are written again where
// nothing else shares them and they have the size and format.
PAINTWELL_API void oneFrameImage(const gif::IndexCell& cell, const gif::ColorTable& table,
                                 std::optional<uint8_t> transparentIndex, QImage& image);

// A COLORREF (0x00BBGGRR) of a colour kept as 0x00RRGGBB.
inline uint32_t colorRefOf(uint32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

}  // namespace paintwell
