/*
 * Holds the values of a gradient blend: factors or ARGB colours, their positions and a count,
 * reached by name through the member tables. Create makes fresh zero-filled arrays, while Create2
 * and the property setters store what they are given without testing its type, bounds or agreement
 * with the count. cColorBlend stores its colours as numbers only: Colors builds new cColor objects
 * from them on each read, and LetColors reduces given objects back to numbers. Changing an object
 * that Colors returned therefore leaves the blend as it was until the array is assigned again.
 */
#include "paintwell/gdiplus/cBlend.h"

#include "paintwell/gdiplus/cColor.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/Error.h"

namespace paintwell {

namespace {
const pw::ClassRegistration blendClass{kLibraryName, "cBlend",
                                       [] { return pw::Ref<pw::Object>(pw::makeRef<cBlend>()); }};
const pw::ClassRegistration colorBlendClass{kLibraryName, "cColorBlend",
                                            [] { return pw::Ref<pw::Object>(pw::makeRef<cColorBlend>()); }};

// A zero-filled array 0 to count − 1 of the element kind; never sized when
// count is below 1.
pw::Variant zeroFilled(uint16_t elementType, int32_t count)
{
    // A count of 0 or less still yields a typed array, so the Variant holds an array in either
    // case.
    if (count < 1) return pw::Variant(pw::Array(elementType));
    pw::Array a = pw::Array::sized(elementType, 0, count);
    // The zero is made in the element's own kind, Single or Long, to match the array it fills.
    const pw::Variant zero = elementType == pw::vt::Single ? pw::Variant(0.0f) : pw::Variant(int32_t(0));
    for (int64_t i = 0; i < count; ++i) a.setAt(i, zero);
    return pw::Variant(std::move(a));
}
}  // namespace

pw::Variant cBlend::Create(int32_t lCount)
{
    factors_ = zeroFilled(pw::vt::Single, lCount);
    positions_ = zeroFilled(pw::vt::Single, lCount);
    // The count is stored as given, even below 1: Create(-2) leaves two unsized arrays and a Count
    // of -2.
    count_ = lCount;
    return {};
}

pw::Variant cBlend::Create2(const pw::Variant& sngFactors, const pw::Variant& sngPositions, int32_t lCount)
{
    // Whatever the Variants hold is kept, so a value that is not an array is noticed only by a
    // later reader.
    factors_ = sngFactors;
    positions_ = sngPositions;
    count_ = lCount;
    return {};
}

const pw::MemberTable* cBlend::memberTable() const
{
    using pw::bind::member;
    // Built on the first call and shared by all instances, since the table binds member functions
    // and holds no object's data. Get and let are separate entries under one name.
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .method("Create", member(&cBlend::Create))
                                                                 .method("Create2", member(&cBlend::Create2))
                                                                 .get("Factors", member(&cBlend::Factors))
                                                                 .let("Factors", member(&cBlend::LetFactors))
                                                                 .get("positions", member(&cBlend::positions))
                                                                 .let("positions", member(&cBlend::Letpositions))
                                                                 .get("Count", member(&cBlend::Count))
                                                                 .let("Count", member(&cBlend::LetCount)));
    return &table;
}

pw::Variant cColorBlend::Create(int32_t lCount)
{
    // A zero ARGB is fully transparent black, so after Create(3) Colors answers three transparent
    // colours until Argbs or Colors is assigned.
    argbs_ = zeroFilled(pw::vt::Long, lCount);
    positions_ = zeroFilled(pw::vt::Single, lCount);
    count_ = lCount;
    return {};
}

pw::Variant cColorBlend::Create2(const pw::Variant& Argbs, const pw::Variant& sngPositions, int32_t lCount)
{
    argbs_ = Argbs;
    positions_ = sngPositions;
    count_ = lCount;
    return {};
}

pw::Variant cColorBlend::Colors() const
{
    // Count 0 is answered before Argbs is looked at, so it succeeds even when Argbs holds no
    // array.
    if (count_ == 0) return pw::Variant(pw::Array(pw::vt::Object));
    // Create, Create2 and LetCount accept a negative count, and LetArgbs and Create2 accept a
    // non-array; both end here, before sizing or reading an array with them.
    if (count_ < 0 || !argbs_.isArray()) pw::raise(pw::err::kSubscriptOutOfRange);
    const pw::Array& argbs = argbs_.array();
    pw::Array out = pw::Array::sized(pw::vt::Object, 0, count_);
    // Count, not the size of Argbs, sets the length. With Argbs 0 to 4 and Count 2, two colours
    // come back; with Argbs 0 to 1 and Count 3, the read at index 2 raises and no partial array is
    // returned.
    for (int32_t i = 0; i < count_; ++i) {
        auto c = pw::makeRef<cColor>();
        c->CreateFromARGBColor(argbs.get(i).toLong());  // raises 9 past the array
        out.setAt(i, pw::Variant(pw::Ref<pw::Object>(c)));
    }
    return pw::Variant(std::move(out));
}

void cColorBlend::LetColors(const pw::Variant& colors)
{
    const pw::Array& given = colors.array();
    const int32_t upper = given.ubound();
    // Sized by element count, not by upper bound: an upper bound of 2 needs three elements, 0 to
    // 2.
    pw::Array argbs = pw::Array::sized(pw::vt::Long, 0, upper + 1);
    for (int32_t i = 0; i <= upper; ++i) {
        const auto c = pw::refCast<cColor>(given.get(i).toObject());
        // The cast also yields nothing for an object of another class, so that raises the same
        // error as a missing element.
        if (!c) pw::raise(pw::err::kObjectNotSet);
        argbs.setAt(i, pw::Variant(c->GetValue()));
    }
    // Assigned only after each element has been converted, so an error in the loop leaves the
    // former Argbs in place.
    argbs_ = pw::Variant(std::move(argbs));
}

const pw::MemberTable* cColorBlend::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .method("Create", member(&cColorBlend::Create))
                                                                 .method("Create2", member(&cColorBlend::Create2))
                                                                 .get("Colors", member(&cColorBlend::Colors))
                                                                 .let("Colors", member(&cColorBlend::LetColors))
                                                                 .get("Argbs", member(&cColorBlend::Argbs))
                                                                 .let("Argbs", member(&cColorBlend::LetArgbs))
                                                                 .get("positions", member(&cColorBlend::positions))
                                                                 .let("positions", member(&cColorBlend::Letpositions))
                                                                 .get("Count", member(&cColorBlend::Count))
                                                                 .let("Count", member(&cColorBlend::LetCount)));
    return &table;
}

}  // namespace paintwell
