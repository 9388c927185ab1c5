#pragma once
// One fuzz input for the serializers' readers and the decompression of a
// byte array, and the seed inputs. The first byte chooses the reader; the
// rest is its data. Readers get an
// allow-list of the test classes, so object records really make objects and
// run their ReadProperties.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzzinput {

// Registers the test classes with this thread's library registry (once).
void setUp();
// Reads the input with the reader its first byte names, writes back what it
// read, and breaks the reference cycles hostile data can make.
void run(const uint8_t* data, size_t size);
// Contents the bags and the serializer write, each behind its selector byte.
std::vector<QByteArray> seeds();

}  // namespace fuzzinput
