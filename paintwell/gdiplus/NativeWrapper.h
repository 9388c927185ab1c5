#pragma once
// What every GDI+ wrapper class shares, written once.
//
// A wrapper owns one native object of the GDI+ layer (platform/graphics) by
// its handle, keeps the status of its last call, and never raises. A new
// wrapper class:
//   - derives from NativeWrapper and hands its constructor the class's
//     NativeClass: its tracker kind and the layer's call that frees it
//     (`static constexpr NativeClass kClass{kind::Matrix, &pw::gdip::deleteMatrix};`);
//   - returns and keeps each layer call's status with `keep(call(...))`; a
//     member that returns something else still keeps the status;
//   - answers a missing wrapper or value argument with `keep(qoInvalidParameter)`
//     and no call (`if (!m) return keep(qoInvalidParameter);`);
//   - creates through `Dispose()` then `adopt(handle, status)`, which stores
//     the handle, keeps the status and registers the handle with the
//     thread's tracker (`adopt(h, s, Track::No)` for creators that do not);
//   - clones with `cloneAs<cX>(&pw::gdip::cloneX)`; the copy arrives through
//     `fSetNative`;
//   - lists `Native`, `Dispose`, `GetLastStatus` and `IsAvailable` in its own
//     member table, in its slot order, as `member<cX>(&NativeWrapper::…)`;
//   - if its Dispose must do more first (a graphics releases its cached
//     bitmaps), overrides Dispose and calls it from its own destructor too:
//     the base destructor only runs the base's.
// A composite wrapper (a bitmap over its image, a solid brush over its
// brush) derives from CompositeWrapper<Inner> instead: its Native is the
// inner object's, its status is its own, and Dispose disposes the inner
// object and copies the inner status.
//
// Dispose: holding nothing → status 18. A handle whose object is already
// gone (freed in bulk by the tracker) is forgotten without a call, keeping
// the status. A handle shared with another wrapper (fShareNative) drops
// this wrapper's share; the last share frees the object with the class's
// call, removes the tracker entry and leaves status 18.

#include "paintwell/Api.h"
#include "platform/Object.h"
#include "platform/graphics/GpStatus.h"
#include "platform/graphics/HandleTable.h"

#include <cstdint>
#include <memory>

namespace paintwell {

// qoGpStatusEnum: the GDI+ status values every wrapper returns and keeps.
enum qoGpStatusEnum : int32_t {
    qoOk = 0,
    qoGenericError = 1,
    qoInvalidParameter = 2,
    qoOutOfMemory = 3,
    qoObjectBusy = 4,
    qoInsufficientBuffer = 5,
    qoNotImplemented = 6,
    qoWin32Error = 7,
    qoWrongState = 8,
    qoAborted = 9,
    qoFileNotFound = 10,
    qoValueOverflow = 11,
    qoAccessDenied = 12,
    qoUnknownImageFormat = 13,
    qoFontFamilyNotFound = 14,
    qoFontStyleNotFound = 15,
    qoNotTrueTypeFont = 16,
    qoUnsupportedGdiplusVersion = 17,
    qoGdiplusNotInitialized = 18,
    qoPropertyNotFound = 19,
    qoPropertyNotSupported = 20,
};

using NativeHandle = pw::gfx::Handle;
using FreeCall = pw::gdip::Status (*)(NativeHandle);

// The tracker's kind codes.
namespace kind {
constexpr int32_t Image = 0;
constexpr int32_t Brush = 1;
constexpr int32_t Font = 2;
constexpr int32_t FontFamilyOrStringFormat = 3;
constexpr int32_t Graphics = 4;
constexpr int32_t Path = 5;
constexpr int32_t ImageAttributes = 6;
constexpr int32_t Matrix = 7;
constexpr int32_t Pen = 8;
constexpr int32_t Untracked = -1;  // cached bitmaps, font collections
}  // namespace kind

// A wrapper class's native side: its tracker kind and the call that frees
// its objects (font families and string formats share a kind, not a call).
struct NativeClass {
    int32_t kind;
    FreeCall free;
};

// The last status and what it answers.
class PAINTWELL_API StatusKeeper : public virtual pw::Object {
public:
    int32_t GetLastStatus() const { return status_; }
    bool IsAvailable() const { return status_ == qoOk; }

protected:
    int32_t keep(int32_t status) { return status_ = status; }
    int32_t keep(pw::gdip::Status status) { return keep(static_cast<int32_t>(status)); }
    ~StatusKeeper() override = default;

private:
    int32_t status_ = qoGdiplusNotInitialized;
};

class PAINTWELL_API NativeWrapper : public StatusKeeper {
public:
    enum class Track { Yes, No };

    int32_t Native() const { return static_cast<int32_t>(handle_); }
    NativeHandle handle() const { return handle_; }
    virtual void Dispose();
    // Library-internal: releases what is held, then takes the handle and
    // status and registers the handle.
    void fSetNative(NativeHandle handle, int32_t status);
    // Library-internal: releases what is held and holds other's object too,
    // with the given status: each Dispose drops one share, the last frees it.
    void fShareNative(const NativeWrapper& other, int32_t status);

protected:
    explicit NativeWrapper(const NativeClass& cls) : class_(cls) {}
    ~NativeWrapper() override;

    // Stores a newly created handle (0 when creation failed) and keeps the
    // status; returns it.
    int32_t adopt(NativeHandle handle, pw::gdip::Status status, Track track = Track::Yes);
    int32_t adopt(NativeHandle handle, int32_t status, Track track = Track::Yes);
    // Clone: the copy call's status is kept here and handed, with the copy,
    // to a new wrapper of class W, which is returned even on failure.
    template <class W>
    pw::Ref<W> cloneAs(pw::gdip::Status (*cloneCall)(NativeHandle, NativeHandle&))
    {
        NativeHandle copy = 0;
        const int32_t status = keep(cloneCall(handle_, copy));
        auto clone = pw::makeRef<W>();
        clone->fSetNative(copy, status);
        return clone;
    }

private:
    void release();

    NativeClass class_;
    NativeHandle handle_ = 0;
    // Wrappers holding the same object hold the same share block.
    std::shared_ptr<const NativeHandle> share_;
};

// A wrapper over one inner wrapper, made at construction and disposed at
// once so that the new composite reads status 18.
template <class Inner>
class CompositeWrapper : public StatusKeeper {
public:
    int32_t Native() const { return inner_->Native(); }
    NativeHandle handle() const { return inner_->handle(); }
    virtual void Dispose()
    {
        inner_->Dispose();
        keep(inner_->GetLastStatus());
    }

protected:
    CompositeWrapper() : inner_(pw::makeRef<Inner>()) { Dispose(); }
    ~CompositeWrapper() override = default;  // the inner wrapper disposes as it ends

    const pw::Ref<Inner>& inner() const { return inner_; }
    void setInner(pw::Ref<Inner> inner) { inner_ = std::move(inner); }

private:
    pw::Ref<Inner> inner_;
};

}  // namespace paintwell
