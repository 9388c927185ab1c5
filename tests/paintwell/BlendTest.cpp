// The blend carriers: copies in and out, Count kept on its own, and the
// colours of a colour blend as cColor objects.

#include "paintwell/gdiplus/cBlend.h"
#include "paintwell/gdiplus/cColor.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

using namespace paintwell;
using pw::makeRef;

namespace {
// setAt counts positions from 0 whatever the lower bound is, while get and set use the array's own
// indexes. With lower = 1 the first value is read back at index 1.
pw::Variant singlesArray(std::initializer_list<float> values, int32_t lower = 0)
{
    pw::Array a = pw::Array::sized(pw::vt::Single, lower, int32_t(values.size()));
    int64_t i = 0;
    for (float v : values) a.setAt(i++, pw::Variant(v));
    return pw::Variant(std::move(a));
}
pw::Variant longsArray(std::initializer_list<int32_t> values)
{
    pw::Array a = pw::Array::sized(pw::vt::Long, 0, int32_t(values.size()));
    int64_t i = 0;
    for (int32_t v : values) a.setAt(i++, pw::Variant(v));
    return pw::Variant(std::move(a));
}
// Returns the error's number, or 0 if nothing was raised. Exceptions of other types pass through
// and fail the test.
int raisedBy(const std::function<void()>& f)
{
    try {
        f();
    } catch (const pw::Error& e) {
        return e.number();
    }
    return 0;
}
}  // namespace

TEST(Blend, CreateZeroFillsAndCountIsKeptApart)
{
    auto b = makeRef<cBlend>();
    EXPECT_TRUE(b->Create(4).isEmpty());
    EXPECT_EQ(b->Count(), 4);
    const pw::Array factors = b->Factors().array(), positions = b->positions().array();
    ASSERT_EQ(factors.size(), 4);
    EXPECT_EQ(factors.lbound(), 0);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(factors.get(i).toSingle(), 0.0f);
        EXPECT_EQ(positions.get(i).toSingle(), 0.0f);
    }
    // Create2 copies with the arrays' own bounds and compares nothing.
    pw::Variant f = singlesArray({0, 1, 0.5f}, 1), p = singlesArray({0, 0.5f, 1, 2});
    // The factors run from index 1 to 3 and the positions from 0 to 3. These unequal lengths and
    // bounds are accepted and kept, and Count is simply the 3 passed in.
    EXPECT_TRUE(b->Create2(f, p, 3).isEmpty());
    EXPECT_EQ(b->Count(), 3);
    EXPECT_EQ(b->Factors().array().lbound(), 1);
    EXPECT_EQ(b->positions().array().size(), 4);
    // Copies: changing what was handed in or out changes nothing held.
    f.editArray([](pw::Array& a) { a.set(1, pw::Variant(9.0f)); });
    // Index 1 of f is its first value, 0, and index 2 of out its second, 1. Both must still read
    // so from the blend after the edits to 9 and 7.
    pw::Variant out = b->Factors();
    out.editArray([](pw::Array& a) { a.set(2, pw::Variant(7.0f)); });
    EXPECT_EQ(b->Factors().array().get(1).toSingle(), 0.0f);
    EXPECT_EQ(b->Factors().array().get(2).toSingle(), 1.0f);
    b->LetFactors(singlesArray({1}));
    EXPECT_EQ(b->Count(), 3) << "replacing an array leaves Count";
    b->LetCount(1);
    EXPECT_EQ(b->Count(), 1);
}

TEST(Blend, ColorBlendColorsComeAndGoAsColorObjects)
{
    auto cb = makeRef<cColorBlend>();
    EXPECT_TRUE(cb->Create(0).isEmpty());
    EXPECT_FALSE(cb->Colors().array().isSized()) << "Count 0: never sized";
    // Three colours go in with a Count of 2, so Colors builds objects for the first two only.
    cb->Create2(longsArray({int32_t(0xFFFF0000), int32_t(0xFF00FF00), int32_t(0xFF0000FF)}), singlesArray({0, 0.5f, 1}),
                2);
    const pw::Array colors = cb->Colors().array();
    ASSERT_EQ(colors.size(), 2) << "Count, not the array, sizes it";
    EXPECT_EQ(pw::refCast<cColor>(colors.get(1).toObject())->GetValue(), int32_t(0xFF00FF00));

    // Colors (let): zero-based, its own upper bound; Count stays.
    pw::Array given = pw::Array::sized(pw::vt::Object, 0, 4);
    for (int32_t i = 0; i < 4; ++i) {
        auto c = makeRef<cColor>();
        c->CreateFromARGBColor(0x01000000 * (i + 1));
        given.set(i, pw::Variant(pw::Ref<pw::Object>(c)));
    }
    cb->LetColors(pw::Variant(given));
    EXPECT_EQ(cb->Count(), 2);
    EXPECT_EQ(cb->Argbs().array().size(), 4);
    EXPECT_EQ(cb->Argbs().array().get(3).toLong(), 0x04000000);

    // Only the number changes: Argbs still has four entries, so reading Colors runs past them at
    // the fifth.
    cb->LetCount(5);
    EXPECT_EQ(raisedBy([&] { cb->Colors(); }), pw::err::kSubscriptOutOfRange) << "a Count past Argbs";
    // The two elements are never given an object. LetColors must fail before it replaces the held
    // array, which therefore keeps its four entries.
    pw::Array holes = pw::Array::sized(pw::vt::Object, 0, 2);
    EXPECT_EQ(raisedBy([&] { cb->LetColors(pw::Variant(holes)); }), pw::err::kObjectNotSet);
    EXPECT_EQ(cb->Argbs().array().size(), 4) << "nothing changed";

    // Late bound by name.
    pw::Ref<pw::Object> late = cb;
    // Count is still the 5 set above. Create(3) then resizes Argbs from four entries to three,
    // which shows that calls by name act on the same object.
    EXPECT_EQ(pw::invoke(late, "Count", pw::kPropertyGet).toLong(), 5);
    pw::invoke(late, "Create", pw::kMethod, {int32_t(3)});
    EXPECT_EQ(pw::invoke(late, "Argbs", pw::kPropertyGet).array().size(), 3);
}
