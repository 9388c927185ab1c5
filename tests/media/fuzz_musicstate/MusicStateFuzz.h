#pragma once
// One fuzz input for the music state: the bytes are read as the state file
// (with its allow-list); when they give an application state, its music
// list is built on a headless work space, and its saved values are written
// into a fresh bag, read into a new list and written again, which must give
// the same values.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace musicstatefuzz {

void run(const uint8_t* data, size_t size);
// State files as the program writes them, and damaged ones.
std::vector<QByteArray> seeds();

}  // namespace musicstatefuzz
