#pragma once
// One fuzz input for the file store. The first byte chooses the mode:
// 0 a sequence of store operations (paths, chunk bytes, chunk numbers) on
// an FTP in a temporary root, after which the sentinel folder beside the
// root must be untouched; 1 the readers of listing entries, time texts,
// chunks, store paths and cache names; 2 both halves of the login exchange
// fed hostile messages.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace storefuzz {

void run(const uint8_t* data, size_t size);
std::vector<QByteArray> seeds();

}  // namespace storefuzz
