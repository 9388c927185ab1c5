#pragma once
// One fuzz input for dropping: drag data offered on drag-over and then
// dropped onto a small edit-mode page, raised on the work space and then
// sent as Qt's drag events to the page window's picture box.
//
// Input: a point byte (0 the page, 1 a text, 2 a text inside a group,
// 3 the root outside the page; the high bits the key state), then records
// until the bytes end:
//   type byte   an index into the table of types (DropFuzz.cpp); the last
//               index is a type named by the next length-prefixed bytes
//   length      two bytes, big-endian, cut to what is left
//   bytes       the content (registered payloads as UTF-16LE, a kind digit
//               then a path, or anything)

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dropfuzz {

struct Outcome {
    int32_t overEffect = 0;  // Effect after the drag-over
    int32_t dropEffect = 0;  // Effect after the drop
    bool qtDropTaken = false;  // the picture box took Qt's drop
};

Outcome run(const uint8_t* data, size_t size);
inline Outcome run(const QByteArray& input)
{
    return run(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
}
// Drag data as the tests write it: file lists, texts, pictures, registered
// payloads with and without a digit.
std::vector<QByteArray> seeds();

}  // namespace dropfuzz
