#pragma once
// Hostile bytes as a presentation file into the slide-id reader.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace slideidfuzz {

void run(const uint8_t* data, size_t size);
// Small ".pptx" containers: the fuzzer's starting points.
std::vector<QByteArray> seeds();

}  // namespace slideidfuzz
