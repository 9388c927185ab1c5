/*
 * Implements the rectangle objects: edge arithmetic, containment, overlap and union, conversions
 * to and from records, and the queries for window rectangles. The stored state is an origin and an
 * extent, so code that thinks in edges goes through Right() and Bottom() and turns its result back
 * into a width and height before Create stores it. RectValue holds the shared behaviour; cRect
 * adds the window queries, GetOffset and ToF, and cRectF adds ToL. Intersect works through
 * Intersect3, and the point and size variants unpack their argument and call the plain form.
 */
#include "paintwell/gdiplus/cRect.h"

#include "paintwell/gdiplus/ValueBinding.h"
#include "platform/ClassRegistry.h"
#include "platform/WindowGeometry.h"

#include <algorithm>
#include <limits>

namespace paintwell {

namespace {
const pw::ClassRegistration rectClass{kLibraryName, "cRect", [] { return pw::Ref<pw::Object>(pw::makeRef<cRect>()); }};
const pw::ClassRegistration rectFClass{kLibraryName, "cRectF",
                                       [] { return pw::Ref<pw::Object>(pw::makeRef<cRectF>()); }};

// An edge for containment: a wrapped sum, or for singles the exact sum, not
// rounded to single first.
int32_t edge(int32_t origin, int32_t extent) { return wrapAdd(origin, extent); }
// With origin 16777216 and extent 3 the edge is 16777219 here, while a single would round it to
// 16777220 and let a point at 16777220 count as inside.
double edge(float origin, float extent) { return double(origin) + double(extent); }

// The rows both classes share, in their slot order, with each class's own
// rows where they stand.
template <class R>
pw::MemberTable rectTable()
{
    using pw::bind::member;
    using V = typename R::RectValue;
    // Decides at compile time which class-specific rows go in. They are inserted in the middle of
    // the chain, so moving one changes the slots of the rows after it.
    constexpr bool isInteger = std::is_same_v<R, cRect>;
    pw::MemberTable table;
    table.get("Bottom", member<R>(&V::Bottom))
        .let("Bottom", member<R>(&V::LetBottom))
        .method("Clone", member<R>(&V::Clone))
        .method("Contains", member<R>(&V::Contains))
        .method("ContainsPoint", member<R>(&V::ContainsPoint))
        .method("ContainsRect", member<R>(&V::ContainsRect))
        .method("Create", member<R>(&V::Create))
        .method("CreateFromPointSize", member<R>(&V::CreateFromPointSize))
        .method("CreateFromType", member<R>(&V::CreateFromType))
        .method("CreateFromGDIType", member<R>(&V::CreateFromGDIType));
    // The condition must be constexpr: a plain if would still compile the binding of cRect
    // functions for cRectF.
    if constexpr (isInteger)
        table.method("CreateFromClientRect", member<R>(&cRect::CreateFromClientRect))
            .method("CreateFromWindowRect", member<R>(&cRect::CreateFromWindowRect));
    table.method("Equals", member<R>(&V::Equals))
        .get("Bounds", member<R>(&V::Bounds))
        .get("Location", member<R>(&V::Location))
        .get("size", member<R>(&V::size))
        .method("GetBounds", member<R>(&V::GetBounds))
        .method("GetLocation", member<R>(&V::GetLocation))
        .method("GetSize", member<R>(&V::GetSize))
        .get("Height", member<R>(&V::Height))
        .let("Height", member<R>(&V::LetHeight))
        .method("Inflate", member<R>(&V::Inflate))
        .method("InflatePoint", member<R>(&V::InflatePoint))
        .method("Intersect", member<R>(&V::Intersect))
        .method("Intersect3", member<R>(&V::Intersect3))
        .method("IntersectsWith", member<R>(&V::IntersectsWith))
        .method("IsEmptyArea", member<R>(&V::IsEmptyArea))
        .get("Left", member<R>(&V::Left))
        .let("Left", member<R>(&V::LetLeft))
        .method("Offset", member<R>(&V::Offset));
    if constexpr (isInteger) table.method("GetOffset", member<R>(&cRect::GetOffset));
    table.method("OffsetPoint", member<R>(&V::OffsetPoint))
        .get("Right", member<R>(&V::Right))
        .let("Right", member<R>(&V::LetRight))
        .get("Top", member<R>(&V::Top))
        .let("Top", member<R>(&V::LetTop))
        .method("ToType", member<R>(&V::ToType))
        .method("ToGDIType", member<R>(&V::ToGDIType));
    if constexpr (isInteger)
        table.method("ToF", member<R>(&cRect::ToF));
    else
        table.method("ToL", member<R>(&cRectF::ToL));
    table.method("Union", member<R>(&V::Union))
        .get("Width", member<R>(&V::Width))
        .let("Width", member<R>(&V::LetWidth));
    return table;
}
}  // namespace

#define RECT_MEMBER(result)                                                  \
    template <class Self, class T, class Rec, class PointObj, class SizeObj> \
    result RectValue<Self, T, Rec, PointObj, SizeObj>

RECT_MEMBER(T)::Bottom() const { return wrapAdd(top_, height_); }

// Moves the lower edge and keeps Top, so only the height changes. With Top 10, a value of 25 gives
// height 15; a value of 4 gives -6, stored as 0, and Bottom() then reads 10, not 4.
RECT_MEMBER(void)::LetBottom(T value) { height_ = std::max(wrapSub(value, top_), T(0)); }

RECT_MEMBER(T)::Right() const { return wrapAdd(left_, width_); }

RECT_MEMBER(void)::LetRight(T value) { width_ = std::max(wrapSub(value, left_), T(0)); }

RECT_MEMBER(pw::Ref<Self>)::Clone() const
{
    auto copy = pw::makeRef<Self>();
    copy->Create(left_, top_, width_, height_);
    return copy;
}

RECT_MEMBER(bool)::Contains(T X, T Y) const
{
    // With left 10 and width 5, both 10 and 15 are inside. Width 0 still admits the left edge
    // itself, and a negative width admits nothing. An integer edge that wraps past the maximum
    // turns negative, so a rectangle starting at 2147483647 with width 1 contains no point.
    return left_ <= X && X <= edge(left_, width_) && top_ <= Y && Y <= edge(top_, height_);
}

RECT_MEMBER(bool)::ContainsPoint(const pw::Ref<PointObj>& Pt) const { return Pt && Contains(Pt->X(), Pt->Y()); }

RECT_MEMBER(bool)::ContainsRect(const pw::Ref<Self>& rect) const
{
    // Shared edges count as contained, so a rectangle of non-negative size contains itself. For
    // singles this compares the rounded Right() and Bottom(), not the double sums that Contains
    // uses.
    return rect && left_ <= rect->Left() && rect->Right() <= Right() && top_ <= rect->Top() &&
           rect->Bottom() <= Bottom();
}

RECT_MEMBER(void)::Create(T Left, T Top, T Width, T Height)
{
    left_ = Left;
    top_ = Top;
    width_ = Width;
    height_ = Height;
}

// Position and size are independent: giving only a size resizes the rectangle where it stands.
RECT_MEMBER(void)::CreateFromPointSize(const pw::Ref<PointObj>& Pt, const pw::Ref<SizeObj>& sz)
{
    if (Pt) {
        left_ = Pt->X();
        top_ = Pt->Y();
    }
    if (sz) {
        width_ = sz->Width();
        height_ = sz->Height();
    }
}

// In this form the record's Right and Bottom fields carry the width and the height, so they are
// passed on without subtracting.
RECT_MEMBER(void)::CreateFromType(const Rec& uR) { Create(uR.Left, uR.Top, uR.Right, uR.Bottom); }

RECT_MEMBER(void)::CreateFromGDIType(const Rec& uR)
{
    // Edges (10, 20, 110, 70) become origin (10, 20) with size 100 by 50. Swapped edges give a
    // negative extent, which is stored as it is.
    Create(uR.Left, uR.Top, wrapSub(uR.Right, uR.Left), wrapSub(uR.Bottom, uR.Top));
}

RECT_MEMBER(bool)::Equals(const pw::Ref<Self>& rect) const
{
    return rect && rect->left_ == left_ && rect->top_ == top_ && rect->width_ == width_ && rect->height_ == height_;
}

RECT_MEMBER(pw::Ref<PointObj>)::Location() const
{
    // Starting from an empty reference makes GetLocation create the point, so each call returns a
    // new object that is not tied to this rectangle.
    pw::Ref<PointObj> point;
    GetLocation(point);
    return point;
}

RECT_MEMBER(pw::Ref<SizeObj>)::size() const
{
    pw::Ref<SizeObj> extent;
    GetSize(extent);
    return extent;
}

RECT_MEMBER(void)::GetBounds(pw::Ref<Self>& rectReturn) const
{
    // An object supplied by the caller is overwritten in place, so others holding it see the new
    // values. Create takes its arguments by value, so passing this same rectangle is harmless.
    if (!rectReturn) rectReturn = pw::makeRef<Self>();
    rectReturn->Create(left_, top_, width_, height_);
}

RECT_MEMBER(void)::GetLocation(pw::Ref<PointObj>& PtReturn) const
{
    if (!PtReturn) PtReturn = pw::makeRef<PointObj>();
    PtReturn->Create(left_, top_);
}

RECT_MEMBER(void)::GetSize(pw::Ref<SizeObj>& sizeReturn) const
{
    if (!sizeReturn) sizeReturn = pw::makeRef<SizeObj>();
    sizeReturn->Create(width_, height_);
}

RECT_MEMBER(void)::Inflate(T horizontal, T vertical)
{
    left_ = wrapSub(left_, horizontal);
    top_ = wrapSub(top_, vertical);
    // The extent grows by twice the amount because both opposite edges move. Left 10 and width 20
    // inflated by 3 give left 7 and width 26, so the right edge goes from 30 to 33. Negative
    // amounts shrink without a clamp: width 4 inflated by -3 ends at -2.
    width_ = wrapAdd(width_, wrapAdd(horizontal, horizontal));
    height_ = wrapAdd(height_, wrapAdd(vertical, vertical));
}

RECT_MEMBER(void)::InflatePoint(const pw::Ref<PointObj>& Pt)
{
    if (Pt) Inflate(Pt->X(), Pt->Y());
}

RECT_MEMBER(bool)::Intersect(const pw::Ref<Self>& rect)
{
    // The cast holds because Self derives from this template. Passing the same reference as first
    // operand and as target makes Intersect3 write into this object instead of creating one; when
    // rect is nothing, it returns false and this rectangle keeps its values.
    pw::Ref<Self> self(static_cast<Self*>(this));
    return Intersect3(self, rect, self);
}

RECT_MEMBER(bool)::Intersect3(const pw::Ref<Self>& a, const pw::Ref<Self>& b, pw::Ref<Self>& cReturn) const
{
    if (!a || !b) return false;
    // Every edge is read before cReturn, which may be a or b, is written.
    const T right = smallerOf(a->Right(), b->Right());
    const T bottom = smallerOf(a->Bottom(), b->Bottom());
    // For (0, 0, 10, 10) and (5, 5, 10, 10) the edges are left 5, top 5, right 10 and bottom 10,
    // giving (5, 5, 5, 5) and true. If the second starts at left 20, right stays 10 and left
    // becomes 20: width -10 is stored and the result is false.
    const T left = largerOf(a->Left(), b->Left());
    const T top = largerOf(a->Top(), b->Top());
    if (!cReturn) cReturn = pw::makeRef<Self>();
    cReturn->Create(left, top, wrapSub(right, left), wrapSub(bottom, top));
    return !cReturn->IsEmptyArea();
}

RECT_MEMBER(bool)::Union(const pw::Ref<Self>& a, const pw::Ref<Self>& b, pw::Ref<Self>& cReturn) const
{
    if (!a || !b) return false;
    // As in Intersect3, all four edges are taken first, because the target may be one of the
    // operands. (0, 0, 10, 10) and (20, 5, 10, 10) give right 30 and bottom 15, hence (0, 0, 30,
    // 15).
    const T right = largerOf(a->Right(), b->Right());
    const T bottom = largerOf(a->Bottom(), b->Bottom());
    const T left = smallerOf(a->Left(), b->Left());
    const T top = smallerOf(a->Top(), b->Top());
    if (!cReturn) cReturn = pw::makeRef<Self>();
    cReturn->Create(left, top, wrapSub(right, left), wrapSub(bottom, top));
    return !cReturn->IsEmptyArea();
}

RECT_MEMBER(bool)::IntersectsWith(const pw::Ref<Self>& rect) const
{
    // Rectangles that merely touch, one ending at 10 and the other starting at 10, do not
    // intersect. A zero-width one lying strictly inside another does pass this test, although
    // Intersect3 returns false for the same pair.
    return rect && rect->Left() < Right() && left_ < rect->Right() && rect->Top() < Bottom() && top_ < rect->Bottom();
}

RECT_MEMBER(void)::Offset(T horizontal, T vertical)
{
    left_ = wrapAdd(left_, horizontal);
    top_ = wrapAdd(top_, vertical);
}

RECT_MEMBER(void)::OffsetPoint(const pw::Ref<PointObj>& Pt)
{
    if (Pt) Offset(Pt->X(), Pt->Y());
}

RECT_MEMBER(Rec)::ToType() const
{
    Rec r;
    r.Left = left_;
    r.Top = top_;
    // The mirror of CreateFromType: the extent goes into the fields named for edges. Use ToGDIType
    // for real edges, as the record itself does not tell the two forms apart.
    r.Right = width_;
    r.Bottom = height_;
    return r;
}

RECT_MEMBER(Rec)::ToGDIType() const
{
    Rec r;
    r.Left = left_;
    r.Top = top_;
    r.Right = Right();
    r.Bottom = Bottom();
    return r;
}

#undef RECT_MEMBER

// Both instantiations must follow the member definitions above, since only bodies seen so far are
// generated.
template class RectValue<cRect, int32_t, RECT, cPoint, cSize>;
template class RectValue<cRectF, float, RECTF, cPointF, cSizeF>;

namespace {
// Takes width() and height() and not right() and bottom(), because QRect's right() is left + width
// - 1, one less than the edge used here.
void storeWindowRect(cRect& rect, const QRect& area) { rect.Create(area.x(), area.y(), area.width(), area.height()); }
}  // namespace

void cRect::CreateFromClientRect(int32_t lhWnd)
{
    QRect area;  // a window the services do not know leaves (0, 0, 0, 0)
    pw::windowGeometry::clientRect(lhWnd, area);
    // Only the size of the answer is used; the origin is forced to (0, 0).
    storeWindowRect(*this, QRect(0, 0, area.width(), area.height()));
}

void cRect::CreateFromWindowRect(int32_t lhWnd)
{
    QRect area;
    pw::windowGeometry::windowRect(lhWnd, area);
    storeWindowRect(*this, area);
}

pw::Ref<cRect> cRect::GetOffset(int32_t horizontal, int32_t vertical) const
{
    // The move is applied to the clone, which is why this function can be const.
    pw::Ref<cRect> moved = Clone();
    moved->Offset(horizontal, vertical);
    return moved;
}

pw::Ref<cRectF> cRect::ToF() const
{
    auto rect = pw::makeRef<cRectF>();
    // Origin and extent are converted separately, so for large values the right edge may differ
    // from the integer one.
    rect->Create(float(left_), float(top_), float(width_), float(height_));
    return rect;
}

pw::Ref<cRect> cRectF::ToL() const
{
    auto toLong = [](float v) {
        // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The range is tested after
        // rounding and before the cast, as converting an out-of-range value to int32_t is
        // undefined.
        const double rounded = pw::roundHalfEven(v);
        // Written so that a NaN fails too.
        if (!(rounded >= std::numeric_limits<int32_t>::min() && rounded <= std::numeric_limits<int32_t>::max()))
            pw::raise(pw::err::kOverflow, "Paintwell.cRectF");
        return static_cast<int32_t>(rounded);
    };
    // All four fields are converted before the rectangle is made, so an overflow never leaves one
    // half filled. Rounding each alone can shift the far edge: left 1.5 and width 1.5 end at 3,
    // but become 2 and 2, ending at 4.
    const int32_t left = toLong(left_), top = toLong(top_), width = toLong(width_), height = toLong(height_);
    auto rect = pw::makeRef<cRect>();
    rect->Create(left, top, width, height);
    return rect;
}

const pw::MemberTable* cRect::memberTable() const
{
    // One table serves all cRect objects, while cRectF keeps its own because its rows differ.
    static const pw::MemberTable& table = pw::permanentTable(rectTable<cRect>());
    return &table;
}

const pw::MemberTable* cRectF::memberTable() const
{
    static const pw::MemberTable& table = pw::permanentTable(rectTable<cRectF>());
    return &table;
}

}  // namespace paintwell
