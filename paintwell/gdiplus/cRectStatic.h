#pragma once
// The rectangle rules on plain records (cRectStatic over RECT, cRectFStatic
// over RECTF). Records hold origin-size form (left, top, width, height)
// unless a member names the edge form (CreateGDI, CreateFromGDIType,
// ToGDIType). Stateless; nothing is clamped; integer sums wrap. Members that
// change a record change the caller's record in place.

#include "paintwell/Api.h"
#include "paintwell/gdiplus/Records.h"
#include "paintwell/gdiplus/ValueObject.h"
#include "paintwell/gdiplus/cRect.h"

namespace paintwell {

template <class Self, class T, class Rec, class PtRec, class SzRec, class RectObj>
class PAINTWELL_API RectStaticValue : public ValueObject {
public:
    T GetBottom(const Rec& t) const { return wrapAdd(t.Top, t.Bottom); }
    // Inclusive on all four edges; singles compare the exact sums.
    bool Contains(const Rec& t, T X, T Y) const;
    bool ContainsPoint(const Rec& t, const PtRec& Pt) const { return Contains(t, Pt.X, Pt.Y); }
    bool ContainsRect(const Rec& t, const Rec& rect) const;
    Rec Create(T Left, T Top, T Width, T Height) const;
    // Edge form.
    Rec CreateGDI(T Left, T Top, T Width, T Height) const;
    Rec CreateFromPointSize(const PtRec& Pt, const SzRec& sz) const { return Create(Pt.X, Pt.Y, sz.CX, sz.CY); }
    // (0, 0, 0, 0) for nothing.
    Rec CreateFromObject(const pw::Ref<RectObj>& uR) const { return uR ? uR->ToType() : Rec{}; }
    // From edge form, not clamped.
    Rec CreateFromGDIType(const Rec& uR) const;
    bool Equals(const Rec& t, const Rec& rect) const { return t == rect; }
    void GetBounds(const Rec& t, Rec& rectReturn) const { rectReturn = t; }
    void GetLocation(const Rec& t, PtRec& PtReturn) const;
    void GetSize(const Rec& t, SzRec& sizeReturn) const;
    T GetHeight(const Rec& t) const { return t.Bottom; }
    void SetHeight(Rec& t, T Newval) const { t.Bottom = Newval; }
    void Inflate(Rec& t, T horizontal, T vertical) const;
    void InflatePoint(Rec& t, const PtRec& Pt) const { Inflate(t, Pt.X, Pt.Y); }
    // t becomes the overlap.
    bool Intersect(Rec& t, const Rec& rect) const { return Intersect3(t, rect, t); }
    // cReturn = the overlap, unclamped; true when it has an area. cReturn may
    // be a or b.
    bool Intersect3(const Rec& a, const Rec& b, Rec& cReturn) const;
    // Strict on all four edges.
    bool IntersectsWith(const Rec& t, const Rec& rect) const;
    bool IsEmptyArea(const Rec& t) const { return !(t.Right > 0 && t.Bottom > 0); }
    T GetLeft(const Rec& t) const { return t.Left; }
    void SetLeft(Rec& t, T Newval) const { t.Left = Newval; }
    void Offset(Rec& t, T horizontal, T vertical) const;
    void OffsetPoint(Rec& t, const PtRec& Pt) const { Offset(t, Pt.X, Pt.Y); }
    T GetRight(const Rec& t) const { return wrapAdd(t.Left, t.Right); }
    T GetTop(const Rec& t) const { return t.Top; }
    void SetTop(Rec& t, T Newval) const { t.Top = Newval; }
    pw::Ref<RectObj> ToObject(const Rec& t) const;
    // Edge form.
    Rec ToGDIType(const Rec& t) const { return CreateGDI(t.Left, t.Top, t.Right, t.Bottom); }
    // The bounding box (an empty record still widens it); as Intersect3.
    bool Union(const Rec& a, const Rec& b, Rec& cReturn) const;
    T GetWidth(const Rec& t) const { return t.Right; }
    void SetWidth(Rec& t, T Newval) const { t.Right = Newval; }

    const pw::MemberTable* memberTable() const override;
};

class PAINTWELL_API cRectStatic : public RectStaticValue<cRectStatic, int32_t, RECT, POINT, size, cRect> {};
class PAINTWELL_API cRectFStatic : public RectStaticValue<cRectFStatic, float, RECTF, PointF, SIZEF, cRectF> {};

}  // namespace paintwell
