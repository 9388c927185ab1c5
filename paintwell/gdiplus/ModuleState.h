#pragma once
// The library's module state, one copy per thread: the GDI+ start-up token
// this thread holds and the live-object tracker. The shared helper objects
// of the global factory belong here too. Nothing is locked: each thread
// sees only its own copy.

#include "paintwell/Api.h"
#include "paintwell/gdiplus/LiveObjectTracker.h"

#include <cstdint>

namespace paintwell {

struct PAINTWELL_API ModuleState {
    // The token of this thread's start-up; 0 when it has none.
    uint32_t gdiPlusToken = 0;
    LiveObjectTracker tracker;
    // Members that hold wrappers go below the tracker: members end in
    // reverse order, so those wrappers dispose while the tracker still lives.

    static ModuleState& thisThread();
};

}  // namespace paintwell
