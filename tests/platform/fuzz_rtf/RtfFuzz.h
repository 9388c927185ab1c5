#pragma once
// One fuzz input for the rich-text layer: the bytes are read as RTF; what
// reads is written, read back (which must succeed with the same text) and
// laid out and drawn into a small image. Needs a GUI application.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rtffuzz {

void run(const uint8_t* data, size_t size);
// Documents in the forms rich-edit controls and word processors write.
std::vector<QByteArray> seeds();

}  // namespace rtffuzz
