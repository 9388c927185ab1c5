#pragma once
// One fuzz input for the connection engine on the server side: the first
// byte sets the size of the arrivals the rest is cut into, and whether the
// sends drain after each one; the bytes then reach an engine on a fake
// socket under a server with small caps, a home folder with a file and
// uploads on, a servlet that echoes the body, a remote-call provider on its
// allow-list, and spooling from 1 KiB. A connection the engine closes is
// replaced by a new one for the rest of the input. The same arrivals also
// reach a client-role engine that attached a download's data file and side
// record; the input aborts if anything outside the attached block changed.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace enginefuzz {

void run(const uint8_t* data, size_t size);
// Messages the tests send, each behind its selector byte.
std::vector<QByteArray> seeds();

}  // namespace enginefuzz
