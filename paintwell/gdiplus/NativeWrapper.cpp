/*
 * Manages a native object's handle through adoption, sharing and release. Creators adopt a handle,
 * fShareNative adds holders through a common share block, and release frees the object when the
 * last holder lets go. The tracker entry is removed after the free call.
 */
#include "paintwell/gdiplus/NativeWrapper.h"

#include "paintwell/gdiplus/LiveObjectTracker.h"
#include "platform/Assert.h"

#include <utility>

namespace paintwell {

NativeWrapper::~NativeWrapper()
{
    if (handle_ != 0) release();
}

void NativeWrapper::Dispose()
{
    if (handle_ == 0) {
        keep(qoGdiplusNotInitialized);
        return;
    }
    release();
}

void NativeWrapper::release()
{
    const NativeHandle h = std::exchange(handle_, 0);
    // Moved into a local, the share still counts this wrapper: with two holders use_count reads 2
    // and the object stays, while a last holder reads 1 and goes on to free it.
    const auto share = std::exchange(share_, nullptr);
    if (share.use_count() > 1) {
        // Another wrapper still holds the object: only this share goes.
        keep(qoGdiplusNotInitialized);
        return;
    }
    // Freed in bulk by the tracker: the handle is stale and only forgotten.
    if (pw::gfx::HandleTable::instance().liveness(h) != pw::gfx::Liveness::Live) return;
    class_.free(h);
    LiveObjectTracker::thisThread().UnregisterNative(h);
    keep(qoGdiplusNotInitialized);
}

int32_t NativeWrapper::adopt(NativeHandle handle, int32_t status, Track track)
{
    PW_ASSERT(handle_ == 0, "a creator adopts only after releasing what it held");
    handle_ = handle;
    share_ = handle != 0 ? std::make_shared<const NativeHandle>(handle) : nullptr;
    if (track == Track::Yes) LiveObjectTracker::thisThread().RegisterNative(handle, class_);
    return keep(status);
}

int32_t NativeWrapper::adopt(NativeHandle handle, pw::gdip::Status status, Track track)
{
    return adopt(handle, static_cast<int32_t>(status), track);
}

void NativeWrapper::fSetNative(NativeHandle handle, int32_t status)
{
    Dispose();
    adopt(handle, status);
}

void NativeWrapper::fShareNative(const NativeWrapper& other, int32_t status)
{
    // Sharing with itself changes the status alone; disposing first would drop the very handle
    // about to be copied.
    if (&other == this) {
        keep(status);
        return;
    }
    Dispose();
    handle_ = other.handle_;
    share_ = other.share_;
    keep(status);
}

}  // namespace paintwell
