/*
 * Declares point and size helpers that work on records passed in by the caller and keep no data
 * members of their own. Two templates carry the operations, and each is given a coordinate type,
 * its record types and the matching object class by two empty derived classes. A caller typically
 * gets a record from a Create function, passes it through Add or Subtract, and turns it into an
 * object with ToObject when one is needed.
 */
#pragma once
// The point and size rules on plain records (cPointStatic, cPointFStatic,
// cSizeStatic, cSizeFStatic). Stateless: records come by reference, results
// go back by value, and only the Set members write the caller's record.

#include "paintwell/Api.h"
#include "paintwell/gdiplus/Records.h"
#include "paintwell/gdiplus/ValueObject.h"
#include "paintwell/gdiplus/cPoint.h"
#include "paintwell/gdiplus/cSize.h"

namespace paintwell {

// Self is the derived class itself, which memberTable() needs to bind the rows to the registered
// type. PointObj must offer ToType and CreateFromType for Rec, as the conversions are built on
// them.
template <class Self, class T, class Rec, class SizeRec, class PointObj>
class PAINTWELL_API PointStaticValue : public ValueObject {
public:
    Rec Add(const Rec& t, const Rec& Pt) const;
    // Both coordinates are optional (0).
    Rec Create(const pw::Variant& X = pw::Variant::missing(), const pw::Variant& Y = pw::Variant::missing()) const;
    Rec CreateFromSize(const SizeRec& sz) const;
    // (0, 0) for nothing.
    Rec CreateFromObject(const pw::Ref<PointObj>& Pt) const;
    // Relies on the record's own operator==, so a new record type must supply one.
    bool Equals(const Rec& p, const Rec& Pt) const { return p == Pt; }
    Rec Subtract(const Rec& p, const Rec& Pt) const;
    pw::Ref<PointObj> ToObject(const Rec& p) const;
    T GetX(const Rec& p) const { return p.X; }
    T GetY(const Rec& p) const { return p.Y; }
    // Const refers to the helper object, not to the record: p is a non-const reference, and the
    // caller sees the new value at once.
    void SetX(Rec& p, T Newval) const { p.X = Newval; }
    void SetY(Rec& p, T Newval) const { p.Y = Newval; }

    const pw::MemberTable* memberTable() const override;
};

class PAINTWELL_API cPointStatic : public PointStaticValue<cPointStatic, int32_t, POINT, size, cPoint> {};
class PAINTWELL_API cPointFStatic : public PointStaticValue<cPointFStatic, float, PointF, SIZEF, cPointF> {};

template <class Self, class T, class Rec, class SizeObj>
class PAINTWELL_API SizeStaticValue : public ValueObject {
public:
    Rec Add(const Rec& s, const Rec& sz) const;
    Rec Create(T Width, T Height) const;
    // Returns a copy, so changing the result leaves sz as it was.
    Rec CreateFromSize(const Rec& sz) const { return sz; }
    // (0, 0) for nothing.
    Rec CreateFromObject(const pw::Ref<SizeObj>& sz) const;
    bool Equals(const Rec& s, const Rec& sz) const { return s == sz; }
    T GetHeight(const Rec& s) const { return s.CY; }
    void SetHeight(Rec& s, T Newval) const { s.CY = Newval; }
    // Only 0 x 0 is empty.
    bool IsEmpty(const Rec& s) const { return s.CX == 0 && s.CY == 0; }
    Rec Subtract(const Rec& s, const Rec& sz) const;
    pw::Ref<SizeObj> ToObject(const Rec& s) const;
    T GetWidth(const Rec& s) const { return s.CX; }
    void SetWidth(Rec& s, T Newval) const { s.CX = Newval; }

    const pw::MemberTable* memberTable() const override;
};

class PAINTWELL_API cSizeStatic : public SizeStaticValue<cSizeStatic, int32_t, size, cSize> {};
class PAINTWELL_API cSizeFStatic : public SizeStaticValue<cSizeFStatic, float, SIZEF, cSizeF> {};

}  // namespace paintwell
