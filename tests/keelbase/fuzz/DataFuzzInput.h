#pragma once
// One fuzz input for the data layer's readers of outside bytes; the first
// byte chooses which reads the rest:
//   0 the record set's binary form (read; what reads must write and read
//     back to the same bytes),
//   1 a filter or search criterion (parsed, then applied to a small set),
//   2 the one-statement check,
//   3 a connection text (what parses must write and parse back the same),
//   4 a data-shape command (one that does not read runs nothing; one that
//     reads runs over a small set for every query).
// Only the data layer's numbered errors may come out.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace datafuzz {

void run(const uint8_t* data, size_t size);
std::vector<QByteArray> seeds();

}  // namespace datafuzz
