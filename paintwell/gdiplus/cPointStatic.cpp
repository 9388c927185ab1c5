/*
 * Implements point and size operations on plain records, together with the registration and member
 * tables of the four classes that expose them. Each function builds its result in a local record
 * and returns it, so an argument may be used again afterwards with its old value. CreateFromObject
 * and ToObject are the bridge to the reference-counted point and size objects, which do their own
 * copying through ToType and CreateFromType. The two macros only spell out the long template
 * heads, and the instantiations at the end produce the code for the integer and single variants.
 */
#include "paintwell/gdiplus/cPointStatic.h"

#include "paintwell/gdiplus/ValueBinding.h"
#include "platform/ClassRegistry.h"

namespace paintwell {

namespace {
// Builds the registry entry for one class. The lambda captures nothing, because the class to
// create is fixed by the template argument and not by the name, so the two must be kept matching
// at each call below.
template <class C>
pw::ClassRegistration registration(const char* name)
{
    return pw::ClassRegistration{kLibraryName, name, [] { return pw::Ref<pw::Object>(pw::makeRef<C>()); }};
}
// These constants do their work in their initialisers: nothing else in the source refers to them,
// yet removing one takes its class out of the registry.
const pw::ClassRegistration pointStaticClass = registration<cPointStatic>("cPointStatic");
const pw::ClassRegistration pointFStaticClass = registration<cPointFStatic>("cPointFStatic");
const pw::ClassRegistration sizeStaticClass = registration<cSizeStatic>("cSizeStatic");
const pw::ClassRegistration sizeFStaticClass = registration<cSizeFStatic>("cSizeFStatic");
}  // namespace

// The library's class entry (its classes register as it loads).
PW_CLASS_ENTRY("Paintwell")

#define POINT_STATIC(result)                                                 \
    template <class Self, class T, class Rec, class SizeRec, class PointObj> \
    result PointStaticValue<Self, T, Rec, SizeRec, PointObj>

POINT_STATIC(Rec)::Add(const Rec& t, const Rec& Pt) const
{
    Rec r;
    // Integer coordinates wrap here as they do in the point objects: 2147483647 plus 1 gives
    // -2147483648.
    r.X = wrapAdd(t.X, Pt.X);
    r.Y = wrapAdd(t.Y, Pt.Y);
    return r;
}

POINT_STATIC(Rec)::Subtract(const Rec& p, const Rec& Pt) const
{
    Rec r;
    r.X = wrapSub(p.X, Pt.X);
    r.Y = wrapSub(p.Y, Pt.Y);
    return r;
}

POINT_STATIC(Rec)::Create(const pw::Variant& X, const pw::Variant& Y) const
{
    Rec r;
    // An omitted argument becomes 0 for that coordinate alone, so X can be given without Y.
    r.X = optionalArg<T>(X, 0);
    r.Y = optionalArg<T>(Y, 0);
    return r;
}

POINT_STATIC(Rec)::CreateFromSize(const SizeRec& sz) const
{
    Rec r;
    // The width becomes X and the height Y, with no check on the sign: a size of -3 by 4 gives the
    // point (-3, 4).
    r.X = sz.CX;
    r.Y = sz.CY;
    return r;
}

// The braces in Rec{} matter, since they ask for a value-initialised record and not one with unset
// fields.
POINT_STATIC(Rec)::CreateFromObject(const pw::Ref<PointObj>& Pt) const { return Pt ? Pt->ToType() : Rec{}; }

POINT_STATIC(pw::Ref<PointObj>)::ToObject(const Rec& p) const
{
    auto point = pw::makeRef<PointObj>();
    // The object receives the two coordinates as values, so a later SetX on the record does not
    // reach it.
    point->CreateFromType(p);
    return point;
}

POINT_STATIC(const pw::MemberTable*)::memberTable() const
{
    using pw::bind::member;
    using V = PointStaticValue;
    // A function-local static in a template exists once per instantiation, so the integer and the
    // single class each get a table of their own. It is filled on the first call, and member<Self>
    // binds the base's functions to the derived class that was registered.
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("Add", member<Self>(&V::Add))
                               .method("Create", member<Self>(&V::Create))
                               .method("CreateFromSize", member<Self>(&V::CreateFromSize))
                               .method("CreateFromObject", member<Self>(&V::CreateFromObject))
                               .method("Equals", member<Self>(&V::Equals))
                               .method("Subtract", member<Self>(&V::Subtract))
                               .method("ToObject", member<Self>(&V::ToObject))
                               .method("GetX", member<Self>(&V::GetX))
                               .method("GetY", member<Self>(&V::GetY))
                               .method("SetX", member<Self>(&V::SetX))
                               .method("SetY", member<Self>(&V::SetY)));
    return &table;
}

#undef POINT_STATIC

// The heads for sizes take four parameters where the point heads take five, as a size needs no
// second record type.
#define SIZE_STATIC(result)                                  \
    template <class Self, class T, class Rec, class SizeObj> \
    result SizeStaticValue<Self, T, Rec, SizeObj>

SIZE_STATIC(Rec)::Add(const Rec& s, const Rec& sz) const
{
    Rec r;
    r.CX = wrapAdd(s.CX, sz.CX);
    r.CY = wrapAdd(s.CY, sz.CY);
    return r;
}

SIZE_STATIC(Rec)::Subtract(const Rec& s, const Rec& sz) const
{
    Rec r;
    r.CX = wrapSub(s.CX, sz.CX);
    r.CY = wrapSub(s.CY, sz.CY);
    return r;
}

// Both arguments are required here and already have the field type, unlike the point version,
// which accepts omitted ones. Negative values are stored as given.
SIZE_STATIC(Rec)::Create(T Width, T Height) const
{
    Rec r;
    r.CX = Width;
    r.CY = Height;
    return r;
}

// The object is only read; what comes back is a separate record that can be changed freely.
SIZE_STATIC(Rec)::CreateFromObject(const pw::Ref<SizeObj>& sz) const { return sz ? sz->ToType() : Rec{}; }

SIZE_STATIC(pw::Ref<SizeObj>)::ToObject(const Rec& s) const
{
    auto extent = pw::makeRef<SizeObj>();
    extent->CreateFromType(s);
    return extent;
}

SIZE_STATIC(const pw::MemberTable*)::memberTable() const
{
    using pw::bind::member;
    using V = SizeStaticValue;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("Add", member<Self>(&V::Add))
                               .method("Create", member<Self>(&V::Create))
                               .method("CreateFromSize", member<Self>(&V::CreateFromSize))
                               .method("CreateFromObject", member<Self>(&V::CreateFromObject))
                               .method("Equals", member<Self>(&V::Equals))
                               .method("GetHeight", member<Self>(&V::GetHeight))
                               .method("SetHeight", member<Self>(&V::SetHeight))
                               .method("IsEmpty", member<Self>(&V::IsEmpty))
                               .method("Subtract", member<Self>(&V::Subtract))
                               .method("ToObject", member<Self>(&V::ToObject))
                               .method("GetWidth", member<Self>(&V::GetWidth))
                               .method("SetWidth", member<Self>(&V::SetWidth)));
    return &table;
}

#undef SIZE_STATIC

// These must stay below the member definitions, because an explicit instantiation generates only
// the members whose bodies are already known at that point. In each line the record, the size
// record and the object class have to share the coordinate type.
template class PointStaticValue<cPointStatic, int32_t, POINT, size, cPoint>;
template class PointStaticValue<cPointFStatic, float, PointF, SIZEF, cPointF>;
template class SizeStaticValue<cSizeStatic, int32_t, size, cSize>;
template class SizeStaticValue<cSizeFStatic, float, SIZEF, cSizeF>;

}  // namespace paintwell
