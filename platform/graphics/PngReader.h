#pragma once
// The common PNG files read by libpng straight from memory into the pixels
// the image layer keeps for them (GdipImage.h): 8-bit grey and RGB as
// 24bppRGB, 8-bit grey with alpha and RGBA as 32bppARGB, 1-bit palettes as
// 1bppIndexed and 2-, 4- and 8-bit palettes as 8bppIndexed; interlaced or
// not. The result equals what Qt's reader followed by the layer's
// normalisation gives for the same bytes (pixels, colour table, resolution,
// offset, texts, sRGB colour space), without Qt's intermediate image or
// conversion. Every other file (16 bits, grey below 8 bits, a transparent
// colour of grey or RGB, ICC profiles, chromaticities, a gamma without
// sRGB) is left to Qt's reader, and so is every file libpng fails on, so
// that its answer stays Qt's.
//
// The chunks' CRCs are checked; the zlib stream's Adler-32 is not: it
// covers the same bytes again after inflating, and computing it over every
// inflated byte costs about a seventh of the decoding time.

#include "platform/Api.h"

#include <QImage>

#include <cstdint>
#include <span>

namespace pw::gdip {

enum class PngRead {
    Decoded,     // image and pixelFormat are set
    NotHandled,  // not a file this reader takes
    Failed,      // damaged, cut short, or refused by libpng
    TooLarge,    // past the layer's size limit, found before allocating
};

PW_PLATFORM_API PngRead readPng(std::span<const uint8_t> bytes, QImage& image, int32_t& pixelFormat);

}  // namespace pw::gdip
