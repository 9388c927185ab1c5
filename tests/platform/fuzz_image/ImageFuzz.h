#pragma once
// One fuzz input for the graphics layer's images: the bytes are decoded as
// any format the layer reads; every frame of what decodes is read back
// (size, format, palette, a pixel, a lock in 32bppARGB), turned into a
// thumbnail and drawn onto a small bitmap. GDI+ is started for the call.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imagefuzz {

void run(const uint8_t* data, size_t size);
// Small valid files of every format the layer reads, written by its own
// encoders (and Qt's for icons), a two-frame GIF among them.
std::vector<QByteArray> seeds();

}  // namespace imagefuzz
