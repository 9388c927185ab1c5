/*
 * Advises the kernel to back big buffers with large pages.
 */
#include "platform/LargePages.h"

#include <cstdint>

#include <sys/mman.h>

namespace pw {

void adviseLargePages(void* data, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    if (bytes < kLargeBuffer) return;
    constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
    const auto first = reinterpret_cast<uintptr_t>(data);
    // Start rounds up and end rounds down: 10 MB at address 3 MB gives 4 to 12 MB.
    const uintptr_t begin = (first + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (first + bytes) & ~(kLargePage - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace pw
