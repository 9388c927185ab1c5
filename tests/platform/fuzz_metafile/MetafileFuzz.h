#pragma once
// One fuzz input for the metafile player: the bytes are read as a metafile,
// played at its own size and at a larger and a smaller one, and loaded as
// an image (drawn scaled onto a small bitmap) and as a picture. GDI+ is
// started for the call.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace metafilefuzz {

void run(const uint8_t* data, size_t size);
// Small EMF and WMF files of every kind of record the player draws.
std::vector<QByteArray> seeds();

}  // namespace metafilefuzz
