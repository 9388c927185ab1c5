#pragma once
// One fuzz input for the GIF player: its first bytes are saved values
// ("Delay", "Stretch", "Mirror", "DelayLoad", "Loops") read from a bag, the
// rest a GIF loaded from an array in user mode, everything at once, under a
// low strip cap. The first frames are painted with composition, Stretch 1
// and both mirrorings, and the frame on show is encoded; the input aborts
// unless the stream parses and decodes back to the frame's indices.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gifplayerfuzz {

constexpr size_t kSavedBytes = 5;

void run(const uint8_t* data, size_t size);
// GIFs the player's tests write, each behind a few saved values.
std::vector<QByteArray> seeds();

}  // namespace gifplayerfuzz
