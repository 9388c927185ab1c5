#pragma once
// One fuzz input for the designer: written as the item "Page" of a page
// file and read through the page-file reader; a page that reads is loaded
// into a designer over a windowless host in edit and then in view mode,
// each load finished by its tick, and the designer torn down.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace designerfuzz {

struct Outcome {
    bool read = false;      // the reader gave a page
    int32_t completed = 0;  // loads that ran to NavigateComplete
};

Outcome run(const uint8_t* data, size_t size);
inline Outcome run(const QByteArray& input)
{
    return run(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
}
// The bytes of "Page" of the page reader's fixture pages and of pages the
// designer's tests build.
std::vector<QByteArray> seeds();

}  // namespace designerfuzz
