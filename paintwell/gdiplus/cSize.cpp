/*
 * Holds the arithmetic of a width and height pair once, as a template that serves both the integer
 * and the single size class. Add and Subtract fill a fresh object through Create, while the Create
 * members overwrite the object they are called on. ToType and CreateFromType carry the two extents
 * to and from the plain record.
 */
#include "paintwell/gdiplus/cSize.h"

#include "paintwell/gdiplus/ValueBinding.h"
#include "platform/ClassRegistry.h"

namespace paintwell {

namespace {
const pw::ClassRegistration sizeClass{kLibraryName, "cSize", [] { return pw::Ref<pw::Object>(pw::makeRef<cSize>()); }};
const pw::ClassRegistration sizeFClass{kLibraryName, "cSizeF",
                                       [] { return pw::Ref<pw::Object>(pw::makeRef<cSizeF>()); }};
}  // namespace

template <class Self, class T, class Rec>
pw::Ref<Self> SizeValue<Self, T, Rec>::Add(const pw::Ref<Self>& sz) const
{
    auto sum = pw::makeRef<Self>();
    // A missing operand counts as 0 x 0, so the result is then a plain copy. Integer extents wrap:
    // 2147483647 plus 1 gives -2147483648.
    sum->Create(sz ? wrapAdd(width_, sz->width_) : width_, sz ? wrapAdd(height_, sz->height_) : height_);
    return sum;
}

template <class Self, class T, class Rec>
pw::Ref<Self> SizeValue<Self, T, Rec>::Subtract(const pw::Ref<Self>& sz) const
{
    auto difference = pw::makeRef<Self>();
    // The result may go negative, as nothing is clamped: 3 x 5 minus 10 x 2 gives -7 x 3.
    difference->Create(sz ? wrapSub(width_, sz->width_) : width_, sz ? wrapSub(height_, sz->height_) : height_);
    return difference;
}

template <class Self, class T, class Rec>
void SizeValue<Self, T, Rec>::Create(T Width, T Height)
{
    width_ = Width;
    height_ = Height;
}

template <class Self, class T, class Rec>
void SizeValue<Self, T, Rec>::CreateFromSize(const pw::Ref<Self>& sz)
{
    if (sz) Create(sz->width_, sz->height_);
}

template <class Self, class T, class Rec>
void SizeValue<Self, T, Rec>::CreateFromType(const Rec& sz)
{
    Create(sz.CX, sz.CY);
}

template <class Self, class T, class Rec>
bool SizeValue<Self, T, Rec>::Equals(const pw::Ref<Self>& sz) const
{
    // With singles there is no tolerance, and a NaN extent makes a size unequal even to itself.
    return sz && sz->width_ == width_ && sz->height_ == height_;
}

template <class Self, class T, class Rec>
Rec SizeValue<Self, T, Rec>::ToType() const
{
    Rec r;
    r.CX = width_;
    r.CY = height_;
    return r;
}

template <class Self, class T, class Rec>
const pw::MemberTable* SizeValue<Self, T, Rec>::memberTable() const
{
    using pw::bind::member;
    using V = SizeValue;
    // Built on the first call and then shared by all objects of the same instantiation.
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("Add", member<Self>(&V::Add))
                               .method("Create", member<Self>(&V::Create))
                               .method("CreateFromSize", member<Self>(&V::CreateFromSize))
                               .method("CreateFromType", member<Self>(&V::CreateFromType))
                               .method("Equals", member<Self>(&V::Equals))
                               .get("Height", member<Self>(&V::Height))
                               .let("Height", member<Self>(&V::LetHeight))
                               .method("IsEmpty", member<Self>(&V::IsEmpty))
                               .method("Subtract", member<Self>(&V::Subtract))
                               .method("ToType", member<Self>(&V::ToType))
                               .get("Width", member<Self>(&V::Width))
                               .let("Width", member<Self>(&V::LetWidth)));
    return &table;
}

// The member bodies live in this source file, so a further size type needs its own instantiation
// line here.
template class SizeValue<cSize, int32_t, size>;
template class SizeValue<cSizeF, float, SIZEF>;

}  // namespace paintwell
