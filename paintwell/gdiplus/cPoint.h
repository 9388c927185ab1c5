#pragma once
// Point values: cPoint with 32-bit integer coordinates, cPointF with singles.
// Integer arithmetic wraps; singles compare exactly.

#include "paintwell/Api.h"
#include "paintwell/gdiplus/Records.h"
#include "paintwell/gdiplus/ValueObject.h"
#include "paintwell/gdiplus/cSize.h"

namespace paintwell {

template <class Self, class T, class Rec, class SizeObj>
class PAINTWELL_API PointValue : public ValueObject {
public:
    // A new point; the object itself never changes. Nothing adds nothing.
    pw::Ref<Self> Add(const pw::Ref<Self>& Pt) const;
    // Both coordinates are optional (0).
    void Create(const pw::Variant& X = pw::Variant::missing(), const pw::Variant& Y = pw::Variant::missing());
    // Nothing leaves the point unchanged.
    void CreateFromPoint(const pw::Ref<Self>& Pt);
    // X from the width, Y from the height; nothing changes nothing.
    void CreateFromSize(const pw::Ref<SizeObj>& sz);
    void CreateFromType(const Rec& Pt);
    // Exact comparison; false for nothing.
    bool Equals(const pw::Ref<Self>& Pt) const;
    pw::Ref<Self> Subtract(const pw::Ref<Self>& Pt) const;
    Rec ToType() const;
    T X() const { return x_; }
    void LetX(T value) { x_ = value; }
    T Y() const { return y_; }
    void LetY(T value) { y_ = value; }

protected:
    void set(T x, T y)
    {
        x_ = x;
        y_ = y;
    }
    T x_ = 0, y_ = 0;
};

class cPointF;

class PAINTWELL_API cPoint : public PointValue<cPoint, int32_t, POINT, cSize> {
public:
    // The cursor in screen coordinates, or in lhWnd's client coordinates
    // when one is given; what the window services cannot tell stays 0.
    void CreateFromCursorPos(const pw::Variant& lhWnd = pw::Variant::missing());
    // Each coordinate to the nearest single.
    pw::Ref<cPointF> ToF() const;

    const pw::MemberTable* memberTable() const override;
};

class PAINTWELL_API cPointF : public PointValue<cPointF, float, PointF, cSizeF> {
public:
    const pw::MemberTable* memberTable() const override;
};

}  // namespace paintwell
