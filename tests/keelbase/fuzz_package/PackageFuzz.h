#pragma once
// One fuzz input for the package reader, and the seed inputs.
//
// The first byte chooses how the rest is used:
//   bit 0  0: the rest is the whole package file.
//          1: structured: a 32-bit data-area length n, n bytes of data area,
//             then the plain directory; the harness enciphers the directory
//             and adds a sound trailer, so the input reaches the directory
//             decoder and the item reader instead of failing the signature.
//   bit 1  after reading, change a secret key, flush with CRCs, reopen and
//          read everything again.
//   bit 2  structured: the trailer's CRC flag.
//   bit 3  structured: open with the password the directory holds.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace packagefuzz {

enum Mode : uint8_t {
    kStructured = 1,
    kRewrite = 2,
    kCrcFlag = 4,
    kOwnPassword = 8,
};

struct Outcome {
    int32_t openResult = 0;
    int32_t items = 0;
    // Items whose data read back (items of length 0 count as read).
    int32_t readable = 0;
};

// Opens the input as a package in a private folder, walks the item list and
// reads every item. With kRewrite, the outcome is that of the reopened package.
Outcome run(const uint8_t* data, size_t size);
inline Outcome run(const QByteArray& input)
{
    return run(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
}

// The structured input that stands for a package file (whose trailer and
// directory are sound), with the given mode bits besides kStructured.
QByteArray structuredFrom(const QByteArray& package, uint8_t mode);

// Valid packages written by the library, raw and structured; every one
// opens and reads back whole.
std::vector<QByteArray> seeds();

}  // namespace packagefuzz
