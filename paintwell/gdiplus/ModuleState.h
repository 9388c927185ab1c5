#pragma once
// The library's module state, one copy per thread: the GDI+ start-up token
// this thread holds and the live-object tracker. The shared helper objects
// of the global factory belong here too. Nothing is locked: each thread
// sees only its own copy.

#include "paintwell/Api.h"
#include "paintwell/gdiplus/LiveObjectTracker.h"

#include <cstdint>

namespace paintwell {

class cColor;
class cPointFStatic;
class cPointStatic;
class cRectFStatic;
class cRectStatic;
class cSizeFStatic;
class cSizeStatic;

struct PAINTWELL_API ModuleState {
    // The token of this thread's start-up; 0 when it has none.
    uint32_t gdiPlusToken = 0;
    LiveObjectTracker tracker;
    // Members that hold wrappers go below the tracker: members end in
    // reverse order, so those wrappers dispose while the tracker still lives.
    // The global factory's shared helper objects, each made on first request.
    struct SharedObjects {
        pw::Ref<cRectStatic> rect;
        pw::Ref<cRectFStatic> rectF;
        pw::Ref<cPointStatic> point;
        pw::Ref<cPointFStatic> pointF;
        pw::Ref<cSizeStatic> size;
        pw::Ref<cSizeFStatic> sizeF;
        pw::Ref<cColor> color;
    } shared;

    static ModuleState& thisThread();
};

}  // namespace paintwell
