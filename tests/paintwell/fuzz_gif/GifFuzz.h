#pragma once
// One fuzz input for the GIF core: the bytes are parsed, the frame strip
// built (under a low strip limit) and every frame decoded into its cell;
// the first frames are then written by the one-frame writer, parsed and
// decoded again, and the input aborts unless the indices come back equal.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace giffuzz {

void run(const uint8_t* data, size_t size);
// Small GIFs: giflib's (through the graphics layer's writer), our writer's,
// an interlaced one and a few damaged ones.
std::vector<QByteArray> seeds();

}  // namespace giffuzz
