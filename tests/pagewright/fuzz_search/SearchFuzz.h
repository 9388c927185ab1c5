#pragma once
// Hostile package item stores for the search view, without a window.
//
// An input's first byte chooses the store kind (even: the package file's
// own format, odd: the database package); the rest is the store's file.
// When it opens, the search runs in both kinds over a few fixed texts and
// over each text item's own first word, and the entry of every page a
// search found or a text names is built (memo split, thumbnail decode).

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace searchfuzz {

struct Outcome {
    bool opened = false;
    int found = 0;    // pages the searches found, with repeats
    int entries = 0;  // entries built
    int thumbnails = 0;
};

Outcome run(const uint8_t* data, size_t size);
inline Outcome run(const QByteArray& bytes)
{
    return run(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
}
// A package of each kind with two pages, their thumbnails (one of junk
// bytes), text and tag items and a memo without "|".
std::vector<QByteArray> seeds();

}  // namespace searchfuzz
