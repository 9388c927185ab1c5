#pragma once
// The thread's list of live native objects made by the wrappers, in the
// order they were made: (handle, kind), and the call that frees each.
// Entries are added only while the switch is on and removed whenever their
// object is freed, switch on or off, so an entry always names a live object
// and DisposeAll never frees a handle twice. Handles are never reused, so a
// wrapper still holding a handle freed here is refused by the layer and
// forgets it (NativeWrapper::Dispose). Meant for diagnostics and bulk
// clean-up, not for many objects: removal searches from the oldest entry.

#include "paintwell/Api.h"
#include "paintwell/gdiplus/NativeWrapper.h"

#include <span>
#include <vector>

namespace paintwell {

class PAINTWELL_API LiveObjectTracker {
public:
    struct Entry {
        NativeHandle handle;
        int32_t kind;
        FreeCall free;
    };

    // The calling thread's tracker.
    static LiveObjectTracker& thisThread();

    bool isOn() const { return on_; }
    // Switching off keeps the entries.
    void setOn(bool on) { on_ = on; }
    int32_t count() const { return static_cast<int32_t>(entries_.size()); }
    std::span<const Entry> entries() const { return entries_; }

    // Adds an entry while the switch is on; handle 0 adds nothing.
    void RegisterNative(NativeHandle handle, const NativeClass& cls);
    // Removes the first entry of the handle, if any.
    void UnregisterNative(NativeHandle handle);
    // Drops the entries whose objects are gone (the layer's last shutdown
    // frees every object).
    void ForgetFreed();
    // Frees every entry with its own class's call, in order, ignoring their
    // statuses, and empties the list. The switch keeps its value.
    void DisposeAll();

private:
    bool on_ = false;
    std::vector<Entry> entries_;
};

// The members cGDIPlusGlobal offers on the calling thread's tracker.
PAINTWELL_API bool MemoryMgrOnOff();
PAINTWELL_API void LetMemoryMgrOnOff(bool on);
PAINTWELL_API int32_t MemoryMgrGetCount();
PAINTWELL_API void MemoryMgrDisposeAll();

}  // namespace paintwell
