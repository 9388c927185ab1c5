#pragma once
// One fuzz input for the settings store: the bytes are a store file on disk;
// every key and value in it is read, then a value is written and must read
// back equal, and a second write of the same value must leave the file as it
// is.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace settingsfuzz {

void run(const uint8_t* data, size_t size);
// Store files in the form the store writes, every value type among them.
std::vector<QByteArray> seeds();

}  // namespace settingsfuzz
