#pragma once
// Hostile bytes as a Flash movie into the readers of its file.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace moviefuzz {

void run(const uint8_t* data, size_t size);
// Small movies, plain and zlib-packed, with and without the UseNetwork
// bit: the fuzzer's starting points.
std::vector<QByteArray> seeds();

}  // namespace moviefuzz
