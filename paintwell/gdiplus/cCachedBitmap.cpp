/*
 * Makes a device-ready copy of an image for one graphics and keeps the two objects' lifetimes in
 * step. Create registers the copy with the graphics; Dispose unregisters and frees it; fDetach
 * serves the case where the graphics ends first. The owner is a plain pointer, valid only while
 * that registration stands.
 */
#include "paintwell/gdiplus/cCachedBitmap.h"

#include "paintwell/gdiplus/ValueBinding.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/gdiplus/cImage.h"
#include "platform/ClassRegistry.h"
#include "platform/graphics/GdipDraw.h"

namespace paintwell {

const NativeClass cCachedBitmap::kClass{kind::Untracked, &pw::gdip::deleteCachedBitmap};

namespace {
const pw::ClassRegistration cachedBitmapClass{kLibraryName, "cCachedBitmap",
                                              [] { return pw::Ref<pw::Object>(pw::makeRef<cCachedBitmap>()); }};
}  // namespace

cCachedBitmap::~cCachedBitmap() { Dispose(); }

void cCachedBitmap::Dispose()
{
    // Unregistering comes first, while the handle is still held; after the base Dispose the test
    // for a handle would fail and the graphics would keep a stale entry.
    if (owner_ && handle() != 0) owner_->fUnregisterCachedBitmap(this);
    owner_ = nullptr;
    NativeWrapper::Dispose();
    // Kept last, so it replaces any status left by the base Dispose.
    keep(qoGdiplusNotInitialized);
}

void cCachedBitmap::fDetach()
{
    // Cleared before Dispose so that it does not call back into the graphics that is detaching
    // this object.
    owner_ = nullptr;
    Dispose();
}

int32_t cCachedBitmap::Create(const pw::Ref<cGraphics>& oGr, const pw::Ref<cImage>& oImg)
{
    // Leaves any earlier graphics before joining a new one, even if the arguments then prove
    // invalid.
    Dispose();
    if (!oGr || !oImg) return keep(qoInvalidParameter);
    NativeHandle cached = 0;
    const pw::gdip::Status made = pw::gdip::createCachedBitmap(oImg->handle(), oGr->handle(), cached);
    const int32_t status = adopt(cached, made, Track::No);
    // Only a successful copy is registered, so a failed one leaves no owner to unregister from.
    if (status == qoOk) {
        owner_ = oGr.get();
        owner_->fRegisterCachedBitmap(this, oImg->Native());
    }
    return status;
}

const pw::MemberTable* cCachedBitmap::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("Clone", member(&cCachedBitmap::Clone))
                               .method("Dispose", member<cCachedBitmap>(&cCachedBitmap::Dispose))
                               .method("Create", member(&cCachedBitmap::Create))
                               .get("Native", member<cCachedBitmap>(&NativeWrapper::Native))
                               .method("IsAvailable", member<cCachedBitmap>(&NativeWrapper::IsAvailable)));
    return &table;
}

}  // namespace paintwell
