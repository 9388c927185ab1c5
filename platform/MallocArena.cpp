#include "platform/MallocArena.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace pw {

void useOneMallocArena()
{
#ifdef M_ARENA_MAX
    // Leaves glibc's sliding mmap and trim thresholds as they are, which
    // setting either threshold would fix at one value.
    mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace pw
