/*
 * Reports a failed internal check on stderr, then aborts the process.
 */
#include "platform/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace pw::detail {

void assertionFailed(const char* condition, const char* what, const char* file, int line) noexcept
{
    std::fprintf(stderr, "%s:%d: internal check failed: %s (%s)\n", file, line, what, condition);
    // std::abort need not flush streams.
    std::fflush(stderr);
    std::abort();
}

}  // namespace pw::detail
