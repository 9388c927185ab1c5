#pragma once
// A GDI+ image keyed as the GDI surface keys a picture as it draws it, for
// images that are drawn through GDI+ and so get no colour mask there.

#include "layerdeck/Api.h"
#include "paintwell/gdiplus/IImage.h"

#include <cstdint>

namespace layerdeck {

// mask -2: the colour of pixel (0, 0), any other value but -1: that colour
// (0x00BBGGRR). A 32-bit ARGB copy whose pixels of the key colour, compared
// by red, green and blue, are transparent; a copy, since loaded images are
// shared. A GDI picture, an image that did not decode, or mask -1, is the
// image itself (nothing stays nothing); nothing when the copy cannot be
// made.
LAYERDECK_API pw::Ref<paintwell::IImage> keyedImage(const pw::Ref<paintwell::IImage>& image, int32_t mask);

}  // namespace layerdeck
