#pragma once
// Blits between DCs and DIB sections, in our own loops on the surfaces'
// pixels: opaque copies, keyed copies (the source's RGB compared with the
// key, its fourth byte ignored) and constant-alpha blends, unstretched or
// stretched (nearest source pixel). Every copy is clipped to the source
// image, the destination image and the destination's clip region, so no
// read or write leaves an image; what lies outside is left as it is.
// Destination pixels are written opaque (fourth byte 0xFF).
//
// The blend: dst = (src × a + dst × (255 − a) + 127) / 255 per channel.
//
// A DIB section is a 32-bit bitmap whose rows a DibView offers bottom-up
// (row 0 is the picture's bottom row), B, G, R, A per pixel, as the DIB
// record describes; a new one is all zero bytes. Its fourth bytes keep what
// is written there (straight alpha of a decoded image) until drawing
// through the painter on one of its DCs sets them to 0xFF.

#include "platform/Api.h"
#include "platform/graphics/Gdi.h"

#include <QImage>
#include <QSize>

#include <vector>

namespace pw::gdi {

// False (nothing drawn) for a negative size or a freed handle.
PW_PLATFORM_API bool bitBlt(Handle dst, int x, int y, int width, int height, Handle src, int xSrc, int ySrc);
// smooth: a smooth scale (the HALFTONE stretch mode), else nearest pixel.
PW_PLATFORM_API bool stretchBlt(Handle dst, int x, int y, int width, int height, Handle src, int xSrc, int ySrc,
                                int srcWidth, int srcHeight, bool smooth = false);
// The pixels a smooth stretch of a picture in that format reads and
// averages: RGB32 and premultiplied ARGB as they are, any other format
// premultiplied.
PW_PLATFORM_API QImage::Format smoothStretchReadFormat(QImage::Format format);
// Has the bitmap's whole picture scaled smoothly to each size now (on any
// thread) for a smooth stretch soon after (Surface::scaleAhead).
PW_PLATFORM_API void smoothStretchAhead(Handle bitmap, const std::vector<QSize>& sizes);
PW_PLATFORM_API bool transparentBlt(Handle dst, int x, int y, int width, int height, Handle src, int xSrc, int ySrc,
                                    int srcWidth, int srcHeight, uint32_t transparent);
// A keyed copy whose key is the source's fourth byte: the source pixels
// whose fourth byte is 0 leave the destination as it is (a DIB section
// that keeps its fourth bytes can so carry its own mask).
PW_PLATFORM_API bool drawnPixelsBlt(Handle dst, int x, int y, int width, int height, Handle src, int xSrc, int ySrc,
                                    int srcWidth, int srcHeight);
PW_PLATFORM_API bool alphaBlend(Handle dst, int x, int y, int width, int height, Handle src, int xSrc, int ySrc,
                                int srcWidth, int srcHeight, uint8_t alpha);

// A new bitmap of width × height holding what the DC shows from (x, y), as
// a bitBlt onto a new (black) bitmap would; 0 when the size cannot be
// made. The whole of a bitmap's or a window's opaque pixels is shared until
// either side is written.
PW_PLATFORM_API Handle copyToNewBitmap(Handle dc, int x, int y, int width, int height);

// A DIB section of that size; 0 when a side is below 1 or too large.
PW_PLATFORM_API Handle createDIBSection(int width, int height);

// A window that a whole picture was copied onto, unclipped and unstretched,
// takes that picture's pixels shared once it has been still for half a
// second, if the two are still the same (so a page at rest holds its picture
// once). This does it now, for every such copy, on the thread that draws
// on those windows.
PW_PLATFORM_API void shareStillWindows();

// Raw access to a DIB section's pixels, bottom-up, holding its surface
// for as long as the view lives.
class PW_PLATFORM_API DibView {
public:
    explicit DibView(Handle dibSection);
    explicit operator bool() const { return image_ != nullptr; }
    int width() const;
    int height() const;
    // Row r counted from the bottom of the picture; width × 4 bytes.
    uchar* row(int r) const;

private:
    gfx::Surface::Pixels pixels_;
    QImage* image_ = nullptr;
};

}  // namespace pw::gdi
