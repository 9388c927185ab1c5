#pragma once
// The threads that compress and inflate a large item's chunks at once. A
// package's chunks are independent zlib streams, so they can be coded in any
// order and joined in order after.
//
// One pool per process, as many threads as the machine has cores (the
// calling thread counted), made on first use and never ended: forEach
// works from any thread until the process is gone, static destructors
// included. A task sees only bytes: it
// must not raise, and must not touch per-thread module state (ThreadState,
// objects, the class registry), which pool threads do not have.

#include "keelbase/core/Api.h"

#include <cstddef>
#include <functional>

namespace keelbase::chunkpool {

// Runs task(i) for every i in [0, count) and answers whether every call
// answered true. In parallel, the calls run on the pool and the calling
// thread in no particular order; otherwise in order on the calling thread,
// stopping at the first false. Returns when no call is running.
KEELBASE_API bool forEach(size_t count, bool parallel, const std::function<bool(size_t)>& task);

}  // namespace keelbase::chunkpool
