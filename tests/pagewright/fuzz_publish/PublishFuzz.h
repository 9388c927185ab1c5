#pragma once
// Hostile remote listings for the publishing scan, and hostile texts for the
// project record's property "0".
//
// An input's first byte chooses: even, the record reads the rest as its
// property "0" (and a record that reads writes and reads back equal); odd,
// the rest is a script of listings separated by NUL bytes, one listing for
// each GetFiles or GetDirectories call in turn, its entries separated by
// line feeds. The scan and the apply phase then run over a fixed users
// folder (a file outside it, a link to it and a link to its parent lie
// beside and inside it); every local path the run reads, uploads or
// descends into must lie inside the users folder.

#include <QByteArray>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace publishfuzz {

struct Outcome {
    bool recordRead = false;
    int calls = 0;          // store calls answered
    QStringList uploaded;   // local paths handed to the upload
};

Outcome run(const uint8_t* data, size_t size);
inline Outcome run(const QByteArray& bytes)
{
    return run(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
}
std::vector<QByteArray> seeds();

}  // namespace publishfuzz
