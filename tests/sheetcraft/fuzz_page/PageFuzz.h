#pragma once
// One fuzz input for the page reader, read two ways: as the bytes of a
// whole page file, and as the item "Page" of a package the harness builds
// (so the serializer and every kind's reader see it). A page that reads is
// walked and dumped as pgtool prints it.

#include "sheetcraft/model/modCreator.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pagefuzz {

struct Outcome {
    sheetcraft::modCreator::PageFileProblem asFile, asItem;
    int32_t objects = 0;  // dumped lines of the pages read
};

Outcome run(const uint8_t* data, size_t size);
inline Outcome run(const QByteArray& input)
{
    return run(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
}
// The fixture pages, as whole files and as the bytes of their item "Page".
std::vector<QByteArray> seeds();

// For harnesses that read pages the same way: the library entry that
// remembers every object made (once a thread), the emptying of their lists
// after each input (a read failing halfway can leave a cycle), and a
// package whose one item "Page" holds the bytes.
void prepare();
void breakCycles();
QByteArray packageOf(const QByteArray& pageItem);

}  // namespace pagefuzz
