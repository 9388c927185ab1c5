#pragma once
// Large buffers in large pages. A buffer of many megabytes filled once pays
// a page fault per 4 KB page, and on virtual machines a fault costs
// microseconds: a 128 MB text then takes longer to fault in than to decode.
// Asked for 2 MB pages, the kernel faults such a buffer in a few hundred
// times. Advice only: where the kernel does not take it nothing changes.

#include "platform/Api.h"

#include <cstddef>

namespace pw {

// Buffers from this size up are worth the advice.
inline constexpr size_t kLargeBuffer = size_t(8) << 20;

// Advises the whole large pages inside [data, data + bytes), for a buffer
// not written yet; does nothing below kLargeBuffer.
PW_PLATFORM_API void adviseLargePages(void* data, size_t bytes);

}  // namespace pw
