#pragma once
// Size values: cSize with 32-bit integer extents, cSizeF with singles. Any
// extent is allowed, negative ones included; integer arithmetic wraps.

#include "paintwell/Api.h"
#include "paintwell/gdiplus/Records.h"
#include "paintwell/gdiplus/ValueObject.h"

namespace paintwell {

template <class Self, class T, class Rec>
class PAINTWELL_API SizeValue : public ValueObject {
public:
    // A new size; the object itself never changes. Nothing adds nothing.
    pw::Ref<Self> Add(const pw::Ref<Self>& sz) const;
    void Create(T Width, T Height);
    // Nothing leaves the size unchanged.
    void CreateFromSize(const pw::Ref<Self>& sz);
    void CreateFromType(const Rec& sz);
    // Exact comparison; false for nothing.
    bool Equals(const pw::Ref<Self>& sz) const;
    T Height() const { return height_; }
    void LetHeight(T value) { height_ = value; }
    // Only 0 x 0 is empty (rectangles use another rule).
    bool IsEmpty() const { return width_ == 0 && height_ == 0; }
    pw::Ref<Self> Subtract(const pw::Ref<Self>& sz) const;
    Rec ToType() const;
    T Width() const { return width_; }
    void LetWidth(T value) { width_ = value; }

    const pw::MemberTable* memberTable() const override;

protected:
    T width_ = 0, height_ = 0;
};

class PAINTWELL_API cSize : public SizeValue<cSize, int32_t, size> {};
class PAINTWELL_API cSizeF : public SizeValue<cSizeF, float, SIZEF> {};

}  // namespace paintwell
