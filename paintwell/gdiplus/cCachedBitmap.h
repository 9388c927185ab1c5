#pragma once
// A copy of an image converted once for one graphics, to be blitted onto
// it unscaled many times. It registers with the graphics it was made for
// (that graphics' BitmapCache) and takes itself out when it is disposed or
// ends; when the graphics goes first, the graphics frees the copy and
// detaches this object, which then holds nothing. Not tracked.

#include "paintwell/Api.h"
#include "paintwell/gdiplus/NativeWrapper.h"

namespace paintwell {

class cGraphics;
class cImage;

class PAINTWELL_API cCachedBitmap : public NativeWrapper {
public:
    cCachedBitmap() : NativeWrapper(kClass) {}
    ~cCachedBitmap() override;

    // No copy is made: always nothing.
    pw::Ref<cCachedBitmap> Clone() const { return {}; }
    // Takes this object out of its graphics' cache, then frees the copy.
    void Dispose() override;
    int32_t Create(const pw::Ref<cGraphics>& oGr, const pw::Ref<cImage>& oImg);

    // Forgets the owner and ends holding the copy (status 18).
    void fDetach();

    const pw::MemberTable* memberTable() const override;

private:
    static const NativeClass kClass;
    cGraphics* owner_ = nullptr;  // not owned: it detaches this object before it goes
};

}  // namespace paintwell
