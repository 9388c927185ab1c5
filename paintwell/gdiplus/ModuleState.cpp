/*
 * Creates each thread's state and starts or stops the graphics layer for that thread, holding at
 * most one start-up token per thread.
 */
#include "paintwell/gdiplus/ModuleState.h"

#include "paintwell/gdiplus/LiveObjectTracker.h"
#include "paintwell/gdiplus/cColor.h"
#include "paintwell/gdiplus/cPointStatic.h"
#include "paintwell/gdiplus/cRectStatic.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/graphics/Startup.h"

namespace paintwell {

ModuleState& ModuleState::thisThread()
{
    thread_local ModuleState state;
    return state;
}

LiveObjectTracker& LiveObjectTracker::thisThread() { return ModuleState::thisThread().tracker; }

namespace mGDIPlus {

bool StartGdiPlus()
{
    uint32_t& token = ModuleState::thisThread().gdiPlusToken;
    if (token != 0) return true;
    // The kept token is set after success, so a failed start leaves it 0 and the next call tries
    // again.
    uint32_t started = 0;
    if (pw::gdip::startup(started) != pw::gdip::Status::Ok) return false;
    token = started;
    return true;
}

void StopGdiPlus()
{
    uint32_t& token = ModuleState::thisThread().gdiPlusToken;
    if (token == 0) return;
    pw::gdip::shutdown(token);
    token = 0;
    // Comes after the shutdown because entries are judged by whether their objects still live.
    LiveObjectTracker::thisThread().ForgetFreed();
}

}  // namespace mGDIPlus

}  // namespace paintwell
