#pragma once
// One fuzz input for the property snapshots: its first byte picks the class,
// the rest is read as the stored text of property "0" (for the component
// snapshot: "0" and the lists "1" to "7", each ended by a zero byte) and, as
// bytes, through the serializer with the page library's allow-list. What
// reads is written back, copied onto a live control (when the process has a
// widget application), listed in a grid and edited by name.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace snapshotfuzz {

// Whether the stored text read without an error.
bool run(const uint8_t* data, size_t size);
inline bool run(const QByteArray& input)
{
    return run(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
}
// Each class's new stored form, behind its class byte.
std::vector<QByteArray> seeds();

}  // namespace snapshotfuzz
