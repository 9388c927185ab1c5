#pragma once
// The remote-name fuzz harness: one input as a remote name.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace remotenamefuzz {

// Checks the input as UTF-8 text and as code-page-936 bytes; aborts when an
// accepted name gives a cache file outside the rule. Answers whether the
// UTF-8 reading was accepted.
bool run(const uint8_t* data, size_t size);
inline bool run(const QByteArray& input) { return run(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size())); }

std::vector<QByteArray> seeds();

}  // namespace remotenamefuzz
