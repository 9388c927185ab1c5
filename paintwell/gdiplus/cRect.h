#pragma once
// Rectangle values: cRect with 32-bit integer fields, cRectF with singles.
// A rectangle keeps Left, Top, Width and Height; its right and bottom edges
// are sums (rounded to single in cRectF). Width and Height may be zero or
// negative; only the Right and Bottom setters clamp at 0. Integer arithmetic
// wraps. Point containment is inclusive on all four edges, the overlap test
// strict.

#include "paintwell/Api.h"
#include "paintwell/gdiplus/Records.h"
#include "paintwell/gdiplus/ValueObject.h"
#include "paintwell/gdiplus/cPoint.h"
#include "paintwell/gdiplus/cSize.h"

namespace paintwell {

template <class Self, class T, class Rec, class PointObj, class SizeObj>
class PAINTWELL_API RectValue : public ValueObject {
public:
    T Bottom() const;
    // Height = value - Top, 0 when that is negative.
    void LetBottom(T value);
    pw::Ref<Self> Clone() const;
    bool Contains(T X, T Y) const;
    bool ContainsPoint(const pw::Ref<PointObj>& Pt) const;
    bool ContainsRect(const pw::Ref<Self>& rect) const;
    void Create(T Left, T Top, T Width, T Height);
    // Each part only when it is given.
    void CreateFromPointSize(const pw::Ref<PointObj>& Pt, const pw::Ref<SizeObj>& sz);
    // Origin-size form.
    void CreateFromType(const Rec& uR);
    // Edge form, not clamped.
    void CreateFromGDIType(const Rec& uR);
    bool Equals(const pw::Ref<Self>& rect) const;
    pw::Ref<Self> Bounds() const { return Clone(); }
    pw::Ref<PointObj> Location() const;
    pw::Ref<SizeObj> size() const;
    // Fill the caller's object, or a new one handed back when it is nothing.
    void GetBounds(pw::Ref<Self>& rectReturn) const;
    void GetLocation(pw::Ref<PointObj>& PtReturn) const;
    void GetSize(pw::Ref<SizeObj>& sizeReturn) const;
    T Height() const { return height_; }
    void LetHeight(T value) { height_ = value; }
    void Inflate(T horizontal, T vertical);
    void InflatePoint(const pw::Ref<PointObj>& Pt);
    // This rectangle becomes the overlap.
    bool Intersect(const pw::Ref<Self>& rect);
    // cReturn = the overlap of a and b, unclamped (a new rectangle when it is
    // nothing); true when the overlap has an area. a or b nothing: false and
    // cReturn untouched. cReturn may be a or b.
    bool Intersect3(const pw::Ref<Self>& a, const pw::Ref<Self>& b, pw::Ref<Self>& cReturn) const;
    bool IntersectsWith(const pw::Ref<Self>& rect) const;
    bool IsEmptyArea() const { return !(width_ > 0 && height_ > 0); }
    T Left() const { return left_; }
    void LetLeft(T value) { left_ = value; }
    void Offset(T horizontal, T vertical);
    void OffsetPoint(const pw::Ref<PointObj>& Pt);
    T Right() const;
    // Width = value - Left, 0 when that is negative.
    void LetRight(T value);
    T Top() const { return top_; }
    void LetTop(T value) { top_ = value; }
    Rec ToType() const;
    Rec ToGDIType() const;
    // The bounding box of a and b (an empty one still widens it); as Intersect3.
    bool Union(const pw::Ref<Self>& a, const pw::Ref<Self>& b, pw::Ref<Self>& cReturn) const;
    T Width() const { return width_; }
    void LetWidth(T value) { width_ = value; }

protected:
    T left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

class cRectF;

class PAINTWELL_API cRect : public RectValue<cRect, int32_t, RECT, cPoint, cSize> {
public:
    // The window's client rectangle (left and top 0), or its rectangle on
    // the screen; (0, 0, 0, 0) when the window services do not know it.
    void CreateFromClientRect(int32_t lhWnd);
    void CreateFromWindowRect(int32_t lhWnd);
    // A moved copy; this rectangle is unchanged.
    pw::Ref<cRect> GetOffset(int32_t horizontal, int32_t vertical) const;
    // Each field to the nearest single.
    pw::Ref<cRectF> ToF() const;

    const pw::MemberTable* memberTable() const override;
};

class PAINTWELL_API cRectF : public RectValue<cRectF, float, RECTF, cPointF, cSizeF> {
public:
    // Each field rounded on its own, halves to even; a field outside the
    // 32-bit range raises 6 (overflow).
    pw::Ref<cRect> ToL() const;

    const pw::MemberTable* memberTable() const override;
};

}  // namespace paintwell
