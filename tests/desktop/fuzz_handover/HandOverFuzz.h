#pragma once
// One fuzz input for the hand-over reader: the bytes as they arrive, read
// whole and at every cut. A complete frame must encode back to the same
// bytes; nothing may crash or read past the input.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace handoverfuzz {

void run(const uint8_t* data, size_t size);
std::vector<QByteArray> seeds();

}  // namespace handoverfuzz
