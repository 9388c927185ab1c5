#pragma once
// One fuzz input for the HTTP message readers, and the seed inputs. The
// first byte chooses the reader: the request or the response header on the
// raw block, either of them on a block compressed from the rest (so the
// text parser is also reached through the compressed road), or a Uri on the
// rest as text, a multipart body (with the fixed id or one taken from the
// input), or a whole request message; every property is then read and what
// was read written back.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace httpfuzz {

void run(const uint8_t* data, size_t size);
// Messages the tests write, each behind its selector byte.
std::vector<QByteArray> seeds();

}  // namespace httpfuzz
