#pragma once
// One malloc arena for the whole process. Pictures decode on pool threads
// and are freed on the user-interface thread; with glibc's arena per thread
// the decoded pixels sit in the pool threads' heaps, the interface thread's
// heap holds only its own short-lived buffers, and each time they are
// freed its top exceeds the trim threshold and goes back to the system,
// to be faulted in page by page at the next page drawn. In one arena the
// memory freed by one page's pictures serves the next page's, whichever
// thread allocates it. The cost is one lock for allocations made at the
// same moment on several threads, beyond the per-thread cache of small
// blocks; a decode allocates few, large blocks. Fewer arenas also keep
// less memory at rest.

#include "platform/Api.h"

namespace pw {

// Call first in main, before any other thread starts: a thread keeps the
// arena it took at its first allocation.
PW_PLATFORM_API void useOneMallocArena();

}  // namespace pw
