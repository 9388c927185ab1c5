/*
 * Implements rectangle operations on plain records, for integers and for singles, and registers
 * the two classes that offer them. The working form of a record keeps the width in Right and the
 * height in Bottom; CreateGDI produces true edges instead, and CreateFromGDIType turns such edges
 * back into the working form. Results are mostly assembled by Create, the one place that maps the
 * four values to fields. Containment uses the local edge() sums, whereas overlap and union go
 * through GetRight and GetBottom. Some functions return a record, others write into one the caller
 * passes.
 */
#include "paintwell/gdiplus/cRectStatic.h"

#include "paintwell/gdiplus/ValueBinding.h"
#include "platform/ClassRegistry.h"

namespace paintwell {

namespace {
// The factory lets the registry create the helper by name; the object matters only for its
// functions, as the rectangles arrive as arguments.
const pw::ClassRegistration rectStaticClass{kLibraryName, "cRectStatic",
                                            [] { return pw::Ref<pw::Object>(pw::makeRef<cRectStatic>()); }};
const pw::ClassRegistration rectFStaticClass{kLibraryName, "cRectFStatic",
                                             [] { return pw::Ref<pw::Object>(pw::makeRef<cRectFStatic>()); }};

// A far edge for containment: a wrapped sum, or for singles the exact sum.
int32_t edge(int32_t origin, int32_t extent) { return wrapAdd(origin, extent); }
// Widening both operands first keeps digits a single sum would drop: 16777216 plus 3 is 16777219
// here, but 16777220 in single.
double edge(float origin, float extent) { return double(origin) + double(extent); }
}  // namespace

#define RECT_STATIC(result)                                                            \
    template <class Self, class T, class Rec, class PtRec, class SzRec, class RectObj> \
    result RectStaticValue<Self, T, Rec, PtRec, SzRec, RectObj>

RECT_STATIC(bool)::Contains(const Rec& t, T X, T Y) const
{
    // t.Right is used as the width, so Left 10 and Right 5 span 10 to 15, both ends included.
    // Passing a record with true edges would give a span that is too wide or misplaced.
    return t.Left <= X && X <= edge(t.Left, t.Right) && t.Top <= Y && Y <= edge(t.Top, t.Bottom);
}

RECT_STATIC(bool)::ContainsRect(const Rec& t, const Rec& rect) const
{
    // Far edges are compared through edge(), so for singles in double precision, where the
    // rectangle objects compare edges rounded to single. Equal edges pass.
    return t.Left <= rect.Left && edge(rect.Left, rect.Right) <= edge(t.Left, t.Right) && t.Top <= rect.Top &&
           edge(rect.Top, rect.Bottom) <= edge(t.Top, t.Bottom);
}

RECT_STATIC(Rec)::Create(T Left, T Top, T Width, T Height) const
{
    Rec r;
    r.Left = Left;
    r.Top = Top;
    // The field names and their contents differ here on purpose of the working form: Right takes
    // the width and Bottom the height. Negative values are kept.
    r.Right = Width;
    r.Bottom = Height;
    return r;
}

RECT_STATIC(Rec)::CreateGDI(T Left, T Top, T Width, T Height) const
{
    // Takes a width and height but returns edges: (10, 20, 100, 50) gives Right 110 and Bottom 70.
    // Send such a record through CreateFromGDIType before handing it to Contains or Inflate, which
    // would read 110 as a width.
    return Create(Left, Top, wrapAdd(Left, Width), wrapAdd(Top, Height));
}

RECT_STATIC(Rec)::CreateFromGDIType(const Rec& uR) const
{
    // Undoes CreateGDI: (10, 20, 110, 70) becomes width 100 and height 50. A right edge left of
    // Left gives a negative width, with no clamp.
    return Create(uR.Left, uR.Top, wrapSub(uR.Right, uR.Left), wrapSub(uR.Bottom, uR.Top));
}

RECT_STATIC(void)::GetLocation(const Rec& t, PtRec& PtReturn) const
{
    // Both fields of the caller's record are overwritten, so it needs no preparation.
    PtReturn.X = t.Left;
    PtReturn.Y = t.Top;
}

RECT_STATIC(void)::GetSize(const Rec& t, SzRec& sizeReturn) const
{
    sizeReturn.CX = t.Right;
    sizeReturn.CY = t.Bottom;
}

RECT_STATIC(void)::Inflate(Rec& t, T horizontal, T vertical) const
{
    // The arguments are computed from the old t before the assignment replaces it. The extent
    // changes by twice the amount to move both sides: Left 10 and width 20 with 3 become 7 and 26.
    t = Create(wrapSub(t.Left, horizontal), wrapSub(t.Top, vertical), wrapAdd(t.Right, wrapAdd(horizontal, horizontal)),
               wrapAdd(t.Bottom, wrapAdd(vertical, vertical)));
}

RECT_STATIC(void)::Offset(Rec& t, T horizontal, T vertical) const
{
    // Right and Bottom stay untouched because they hold the extent; adding the offset to them as
    // well would resize the rectangle.
    t.Left = wrapAdd(t.Left, horizontal);
    t.Top = wrapAdd(t.Top, vertical);
}

RECT_STATIC(bool)::Intersect3(const Rec& a, const Rec& b, Rec& cReturn) const
{
    // Every edge is read before cReturn, which may be a or b, is written.
    const T right = smallerOf(GetRight(a), GetRight(b));
    const T bottom = smallerOf(GetBottom(a), GetBottom(b));
    const T left = largerOf(a.Left, b.Left);
    const T top = largerOf(a.Top, b.Top);
    // The far edges are turned back into an extent. If right is 10 and left is 20, the rectangles
    // lie apart and -10 is stored as the width, so check the return value before using cReturn.
    cReturn = Create(left, top, wrapSub(right, left), wrapSub(bottom, top));
    return !IsEmptyArea(cReturn);
}

RECT_STATIC(bool)::Union(const Rec& a, const Rec& b, Rec& cReturn) const
{
    // The order matters as in Intersect3: assigning cReturn earlier would spoil the remaining
    // reads when it is also a or b. The outermost edges win, so far edges 10 and 30 with left
    // edges 0 and 20 give left 0 and width 30.
    const T right = largerOf(GetRight(a), GetRight(b));
    const T bottom = largerOf(GetBottom(a), GetBottom(b));
    const T left = smallerOf(a.Left, b.Left);
    const T top = smallerOf(a.Top, b.Top);
    cReturn = Create(left, top, wrapSub(right, left), wrapSub(bottom, top));
    return !IsEmptyArea(cReturn);
}

RECT_STATIC(bool)::IntersectsWith(const Rec& t, const Rec& rect) const
{
    // Strict comparisons on all four sides, so rectangles that share only an edge or a corner do
    // not intersect.
    return t.Left < GetRight(rect) && t.Top < GetBottom(rect) && rect.Left < GetRight(t) && rect.Top < GetBottom(t);
}

RECT_STATIC(pw::Ref<RectObj>)::ToObject(const Rec& t) const
{
    auto rect = pw::makeRef<RectObj>();
    // CreateFromType reads Right and Bottom as width and height, which matches the working form. A
    // record holding true edges needs CreateFromGDIType first.
    rect->CreateFromType(t);
    return rect;
}

RECT_STATIC(const pw::MemberTable*)::memberTable() const
{
    using pw::bind::member;
    using V = RectStaticValue;
    // Created on the first call, once for each instantiation, and reused from then on. Rows such
    // as Inflate and Offset bind functions that take the record by non-const reference, so they
    // change the caller's record.
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("GetBottom", member<Self>(&V::GetBottom))
                               .method("Contains", member<Self>(&V::Contains))
                               .method("ContainsPoint", member<Self>(&V::ContainsPoint))
                               .method("ContainsRect", member<Self>(&V::ContainsRect))
                               .method("Create", member<Self>(&V::Create))
                               .method("CreateGDI", member<Self>(&V::CreateGDI))
                               .method("CreateFromPointSize", member<Self>(&V::CreateFromPointSize))
                               .method("CreateFromObject", member<Self>(&V::CreateFromObject))
                               .method("CreateFromGDIType", member<Self>(&V::CreateFromGDIType))
                               .method("Equals", member<Self>(&V::Equals))
                               .method("GetBounds", member<Self>(&V::GetBounds))
                               .method("GetLocation", member<Self>(&V::GetLocation))
                               .method("GetSize", member<Self>(&V::GetSize))
                               .method("GetHeight", member<Self>(&V::GetHeight))
                               .method("SetHeight", member<Self>(&V::SetHeight))
                               .method("Inflate", member<Self>(&V::Inflate))
                               .method("InflatePoint", member<Self>(&V::InflatePoint))
                               .method("Intersect", member<Self>(&V::Intersect))
                               .method("Intersect3", member<Self>(&V::Intersect3))
                               .method("IntersectsWith", member<Self>(&V::IntersectsWith))
                               .method("IsEmptyArea", member<Self>(&V::IsEmptyArea))
                               .method("GetLeft", member<Self>(&V::GetLeft))
                               .method("SetLeft", member<Self>(&V::SetLeft))
                               .method("Offset", member<Self>(&V::Offset))
                               .method("OffsetPoint", member<Self>(&V::OffsetPoint))
                               .method("GetRight", member<Self>(&V::GetRight))
                               .method("GetTop", member<Self>(&V::GetTop))
                               .method("SetTop", member<Self>(&V::SetTop))
                               .method("ToObject", member<Self>(&V::ToObject))
                               .method("ToGDIType", member<Self>(&V::ToGDIType))
                               .method("Union", member<Self>(&V::Union))
                               .method("GetWidth", member<Self>(&V::GetWidth))
                               .method("SetWidth", member<Self>(&V::SetWidth)));
    return &table;
}

#undef RECT_STATIC

// Generates both variants for other sources to link against, which is why these lines come after
// the last member body. The record, point, size and object types in one line must agree on the
// coordinate type.
template class RectStaticValue<cRectStatic, int32_t, RECT, POINT, size, cRect>;
template class RectStaticValue<cRectFStatic, float, RECTF, PointF, SIZEF, cRectF>;

}  // namespace paintwell
