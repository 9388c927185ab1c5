#pragma once
// One fuzz input for the XML serializer's reader, and the seed inputs. The
// first byte chooses the reading: Deserialize to a new root, Deserialize
// into a target, or the property store read directly; the rest is the
// document text. The test classes are on the allow-list, so "io"
// elements make objects that read every property kind and container.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace xmlfuzz {

// Reads the input, writes back what it read, and breaks the cycles
// hostile data can make.
void run(const uint8_t* data, size_t size);
// Documents the serializer writes, each behind its selector byte.
std::vector<QByteArray> seeds();

}  // namespace xmlfuzz
