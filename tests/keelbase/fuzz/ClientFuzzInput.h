#pragma once
// One fuzz input for the client side: the first byte chooses what the rest
// is and the size of the arrivals it is cut into. Modes 0 and 1 hand the
// bytes, as the reply to a waiting request (HTTP, or a packet for a
// body-only send), to the own HTTP client over a client-role engine on a
// fake socket; modes 2 and 3 give them to the remote-call reply decoders of
// the HTTP and the socket mode.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace clientfuzz {

void run(const uint8_t* data, size_t size);
// Replies the tests receive, each behind its selector byte.
std::vector<QByteArray> seeds();

}  // namespace clientfuzz
