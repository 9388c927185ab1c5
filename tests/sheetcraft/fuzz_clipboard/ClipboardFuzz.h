#pragma once
// One fuzz input for the clipboard: MIME types and bytes put on the system
// clipboard of Qt's offscreen platform as another program would, the change
// notice heard by the hooked process clipboard, then a paste into a small
// edit-mode page and a layout.
//
// Input: a flags byte (bit 0: copy a text first, so objects are held; bit 1:
// the clipboard is not hooked), then records until the bytes end:
//   type byte   an index into the table of types (ClipboardFuzz.cpp); the
//               last index is a type named by the next length-prefixed bytes
//   length      two bytes, big-endian, cut to what is left
//   bytes       the content; for our own type, the first byte 1 puts the
//               current marker there instead

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace clipboardfuzz {

struct Outcome {
    int32_t types = 0;   // MIME types offered
    int32_t pasted = 0;  // layers the paste added
};

Outcome run(const uint8_t* data, size_t size);
inline Outcome run(const QByteArray& input)
{
    return run(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
}
// Clipboard contents as the tests write them: texts, rich texts, pictures,
// file lists, our own type with and without a marker.
std::vector<QByteArray> seeds();

}  // namespace clipboardfuzz
