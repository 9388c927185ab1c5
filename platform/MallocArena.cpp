#include "platform/MallocArena.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace pw {

void useOneMallocArena()
{
#ifdef M_ARENA_MAX
    // Pictures decoded on the pool threads and the main thread's buffers
    // then share one heap: what one page frees serves the next, instead of
    // the main heap's top shrinking and faulting back in on every page.
    // glibc's sliding mmap and trim thresholds stay as they are (setting
    // either would fix it at one value).
    mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace pw
