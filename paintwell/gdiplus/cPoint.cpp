/*
 * Implements the arithmetic, the conversions and the member tables of the integer and single point
 * objects. PointValue holds the behaviour both share, and the explicit instantiations tie it to a
 * coordinate type, a record and a size class. The Create functions all end in set(), which
 * overwrites both coordinates together, while Add, Subtract and ToF leave the object alone and
 * fill a fresh one. The registration constants give each class a name and a factory, and
 * memberTable() hands out the table that pointTable() builds for that class.
 */
#include "paintwell/gdiplus/cPoint.h"

#include "paintwell/gdiplus/ValueBinding.h"
#include "platform/ClassRegistry.h"
#include "platform/WindowGeometry.h"

namespace paintwell {

namespace {
const pw::ClassRegistration pointClass{kLibraryName, "cPoint",
                                       [] { return pw::Ref<pw::Object>(pw::makeRef<cPoint>()); }};
const pw::ClassRegistration pointFClass{kLibraryName, "cPointF",
                                        [] { return pw::Ref<pw::Object>(pw::makeRef<cPointF>()); }};

// The rows both classes share, in their slot order; extra adds the integer
// class's own rows where they stand.
template <class P>
pw::MemberTable pointTable()
{
    using pw::bind::member;
    using V = typename P::PointValue;
    pw::MemberTable table;
    table.method("Add", member<P>(&V::Add)).method("Create", member<P>(&V::Create));
    // This row stands between Create and CreateFromPoint. Adding it at the end of the chain
    // instead would move the slot of each shared row that follows.
    if constexpr (std::is_same_v<P, cPoint>)
        table.method("CreateFromCursorPos", member<P>(&cPoint::CreateFromCursorPos));
    table.method("CreateFromPoint", member<P>(&V::CreateFromPoint))
        .method("CreateFromSize", member<P>(&V::CreateFromSize))
        .method("CreateFromType", member<P>(&V::CreateFromType))
        .method("Equals", member<P>(&V::Equals))
        .method("Subtract", member<P>(&V::Subtract))
        .method("ToType", member<P>(&V::ToType));
    if constexpr (std::is_same_v<P, cPoint>) table.method("ToF", member<P>(&cPoint::ToF));
    table.get("X", member<P>(&V::X))
        .let("X", member<P>(&V::LetX))
        .get("Y", member<P>(&V::Y))
        .let("Y", member<P>(&V::LetY));
    return table;
}
}  // namespace

template <class Self, class T, class Rec, class SizeObj>
pw::Ref<Self> PointValue<Self, T, Rec, SizeObj>::Add(const pw::Ref<Self>& Pt) const
{
    auto sum = pw::makeRef<Self>();
    // A missing operand counts as (0, 0), so the result is a plain copy. Integer sums wrap:
    // 2147483647 plus 1 gives -2147483648.
    sum->set(Pt ? wrapAdd(x_, Pt->x_) : x_, Pt ? wrapAdd(y_, Pt->y_) : y_);
    return sum;
}

template <class Self, class T, class Rec, class SizeObj>
pw::Ref<Self> PointValue<Self, T, Rec, SizeObj>::Subtract(const pw::Ref<Self>& Pt) const
{
    auto difference = pw::makeRef<Self>();
    difference->set(Pt ? wrapSub(x_, Pt->x_) : x_, Pt ? wrapSub(y_, Pt->y_) : y_);
    return difference;
}

template <class Self, class T, class Rec, class SizeObj>
void PointValue<Self, T, Rec, SizeObj>::Create(const pw::Variant& X, const pw::Variant& Y)
{
    set(optionalArg<T>(X, 0), optionalArg<T>(Y, 0));
}

template <class Self, class T, class Rec, class SizeObj>
void PointValue<Self, T, Rec, SizeObj>::CreateFromPoint(const pw::Ref<Self>& Pt)
{
    if (Pt) set(Pt->x_, Pt->y_);
}

template <class Self, class T, class Rec, class SizeObj>
void PointValue<Self, T, Rec, SizeObj>::CreateFromSize(const pw::Ref<SizeObj>& sz)
{
    if (sz) set(sz->Width(), sz->Height());
}

template <class Self, class T, class Rec, class SizeObj>
void PointValue<Self, T, Rec, SizeObj>::CreateFromType(const Rec& Pt)
{
    set(Pt.X, Pt.Y);
}

template <class Self, class T, class Rec, class SizeObj>
bool PointValue<Self, T, Rec, SizeObj>::Equals(const pw::Ref<Self>& Pt) const
{
    // Being exact, singles that print alike can still differ, and a NaN coordinate makes a point
    // unequal even to itself.
    return Pt && Pt->x_ == x_ && Pt->y_ == y_;
}

template <class Self, class T, class Rec, class SizeObj>
Rec PointValue<Self, T, Rec, SizeObj>::ToType() const
{
    Rec r;
    r.X = x_;
    r.Y = y_;
    return r;
}

// The member bodies live in this source file, so other sources link against these two
// instantiations. A further point class needs its own line here.
template class PointValue<cPoint, int32_t, POINT, cSize>;
template class PointValue<cPointF, float, PointF, cSizeF>;

void cPoint::CreateFromCursorPos(const pw::Variant& lhWnd)
{
    // Neither answer is checked: what a failed call did not fill stays 0.
    QPoint at;
    pw::windowGeometry::cursorPos(at);
    const int32_t window = optionalArg<int32_t>(lhWnd, 0);
    // Handle 0, also the default for an omitted argument, keeps screen coordinates; another value
    // converts the point in place.
    if (window != 0) pw::windowGeometry::screenToClient(window, at);
    set(at.x(), at.y());
}

pw::Ref<cPointF> cPoint::ToF() const
{
    auto point = pw::makeRef<cPointF>();
    // set() is protected in cPointF's own base, so cPoint has to go through the public setters.
    // Above 16777216 a single cannot hold each integer: 16777217 becomes 16777216.
    point->LetX(static_cast<float>(x_));
    point->LetY(static_cast<float>(y_));
    return point;
}

const pw::MemberTable* cPoint::memberTable() const
{
    // Built once, on the first call, and then shared by all cPoint objects.
    static const pw::MemberTable& table = pw::permanentTable(pointTable<cPoint>());
    return &table;
}

const pw::MemberTable* cPointF::memberTable() const
{
    static const pw::MemberTable& table = pw::permanentTable(pointTable<cPointF>());
    return &table;
}

}  // namespace paintwell
