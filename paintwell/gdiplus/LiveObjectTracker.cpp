/*
 * Adds, drops and bulk-frees the entries of one thread's list; the functions at the end act on the
 * calling thread's tracker alone.
 */
#include "paintwell/gdiplus/LiveObjectTracker.h"

#include <algorithm>

namespace paintwell {

void LiveObjectTracker::RegisterNative(NativeHandle handle, const NativeClass& cls)
{
    // Untracked kinds and failed creations, which arrive with handle 0, are left out.
    if (!on_ || handle == 0 || cls.kind == kind::Untracked) return;
    entries_.push_back({handle, cls.kind, cls.free});
}

void LiveObjectTracker::UnregisterNative(NativeHandle handle)
{
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.handle == handle; });
    // An object made while the switch was off has no entry, so finding none is normal.
    if (it != entries_.end()) entries_.erase(it);
}

void LiveObjectTracker::ForgetFreed()
{
    // Anything not reported Live is dropped without a free call.
    std::erase_if(entries_, [](const Entry& e) {
        return pw::gfx::HandleTable::instance().liveness(e.handle) != pw::gfx::Liveness::Live;
    });
}

void LiveObjectTracker::DisposeAll()
{
    // Taken out first: a free call never sees a half-emptied list.
    const std::vector<Entry> freeing = std::move(entries_);
    entries_.clear();
    for (const Entry& e : freeing) e.free(e.handle);
}

bool MemoryMgrOnOff() { return LiveObjectTracker::thisThread().isOn(); }
void LetMemoryMgrOnOff(bool on) { LiveObjectTracker::thisThread().setOn(on); }
int32_t MemoryMgrGetCount() { return LiveObjectTracker::thisThread().count(); }
void MemoryMgrDisposeAll() { LiveObjectTracker::thisThread().DisposeAll(); }

}  // namespace paintwell
