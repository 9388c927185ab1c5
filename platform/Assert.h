#pragma once
#include "platform/Api.h"
// Internal invariants: what must never happen whatever the input (a count
// below zero, a release on an ended object, a per-thread object used on
// another thread). Checked in the test and sanitizer builds, where a failure
// prints where it happened and aborts; compiled out elsewhere. Faults that
// input or callers can cause are numbered errors (pw::raise), never these.

namespace pw::detail {
[[noreturn]] PW_PLATFORM_API void assertionFailed(const char* condition, const char* what, const char* file, int line) noexcept;
}  // namespace pw::detail

#if defined(PW_INTERNAL_CHECKS) && PW_INTERNAL_CHECKS
#define PW_ASSERT(condition, what) \
    ((condition) ? void(0) : ::pw::detail::assertionFailed(#condition, what, __FILE__, __LINE__))
#else
#define PW_ASSERT(condition, what) ((void)0)
#endif
