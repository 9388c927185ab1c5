/*
 * Runs a table of cases against the one shared FlagsOperatorStatic, which tests, removes, adds and
 * splits bit flags held in a Long. A case names an operation, a starting value and an argument;
 * run() turns the operation into the matching call and gives back a Variant, which the loop
 * compares with the expected one. Operations that change their number by reference are checked for
 * both the answer and the value left behind. A case may expect an error number in place of a
 * result.
 */
#include "keelbase/core/FlagsOperatorStatic.h"
#include "keelbase/core/ThreadState.h"

#include <gtest/gtest.h>

using namespace keelbase;
using pw::Variant;

namespace {
// Lets a table row name its operation as plain data; run() holds the one place where each name
// becomes a call.
enum class Op { IsComprise, IsAnyOneComprise, Dispart, CallIn, DispartWithout, Comprise, CompriseEx };

// Builds an array that starts at index 0, the form the operations expect. fromOne() builds the one
// that starts at 1.
Variant list(const std::vector<Variant>& items) { return pw::Array::fromList(items); }
Variant longs(const std::vector<Variant>& items) { return pw::Array::fromList(items, pw::vt::Long); }
// What a by-reference operation answers and what it leaves in E_num.
Variant answersAndLeaves(int32_t answer, int32_t left) { return list({answer, left}); }

// e is a copy that belongs to this call, so an operation can change it by reference while the
// table row keeps its starting value.
Variant run(FlagsOperatorStatic& ops, Op op, int32_t e, Variant arg)
{
    int32_t answer = 0;  // taken before E_num is read back
    switch (op) {
        case Op::IsComprise: return ops.IsComprise(e, arg);
        case Op::IsAnyOneComprise: return ops.IsAnyOneComprise(e, arg);
        case Op::Comprise: return ops.Comprise(e, arg);
        case Op::CompriseEx: return ops.CompriseEx(e, arg);
        // The answer is stored first because C++ does not fix the order in which function
        // arguments are evaluated. Inside one call expression, e could be read before the
        // operation changed it.
        case Op::Dispart: answer = ops.Dispart(e, arg); break;
        case Op::CallIn: answer = ops.CallIn(e, arg); break;
        case Op::DispartWithout: answer = ops.DispartWithout(e, arg); break;
    }
    return answersAndLeaves(answer, e);
}

// The same items at indexes 1 to n, for the rows that check how the lower bound is treated.
Variant fromOne(std::vector<Variant> items)
{
    pw::Array a = pw::Array::sized(pw::vt::Variant, 1, int32_t(items.size()));
    for (size_t i = 0; i < items.size(); ++i) a.set(int32_t(i + 1), items[i]);
    return a;
}
}  // namespace

// Some rows worked out: 10 is 2 + 8, bits 1 and 3, so Comprise picks the names at indexes 1 and 3,
// "b" and "d" of a,b,c,d. Names that start at index 1 are not shifted: 6 has bits 1 and 2 and
// takes the names stored there. Dispart of 7 by 3 and then 2 gives 4, as 2 is no longer set after
// the first step; tested against the old 7 it would be removed twice.
TEST(FlagsOperatorStatic, Operations)
{
    pw::Ref<FlagsOperatorStatic> ops = staticInstance<FlagsOperatorStatic>();
    const Variant missing = Variant::missing();
    // An empty list is a case of its own: IsComprise answers false for it, though a list holding
    // only non-flags answers true. The operations that change the number answer 0 but leave the
    // number as it was.
    const Variant empty = list({});
    const Variant neverSized = pw::Array();
    // A row without an error expects a normal return. DispartWithout compares single bits with the
    // listed values: 14 is 2 + 4 + 8, so a listed 6 matches none of them and nothing is kept. It
    // compares by value, so there a Double 2.0 counts, while the two tests and CallIn pass over
    // elements that are not whole numbers.
    struct Case {
        const char* what;
        Op op;
        int32_t e;
        Variant arg;
        Variant expected;
        int32_t error = 0;
    } cases[] = {
        {"IsComprise all set", Op::IsComprise, 7, list({1, 2}), true},
        {"IsComprise one unset", Op::IsComprise, 5, list({1, 2}), false},
        {"IsComprise 0 is always in", Op::IsComprise, 5, list({0}), true},
        {"IsComprise a text is no flag", Op::IsComprise, 5, list({"1"}), true},
        {"IsComprise a Double is no flag", Op::IsComprise, 1, list({8.0}), true},
        {"IsComprise a 16-bit flag of two bits", Op::IsComprise, 7, list({int16_t(6)}), true},
        {"IsComprise empty list", Op::IsComprise, 5, empty, false},
        {"IsComprise never-sized list", Op::IsComprise, 5, neverSized, false},
        {"IsAnyOneComprise one set", Op::IsAnyOneComprise, 5, list({2, 4}), true},
        {"IsAnyOneComprise none set", Op::IsAnyOneComprise, 5, list({2, 8}), false},
        {"IsAnyOneComprise a Double is no flag", Op::IsAnyOneComprise, 5, list({4.0}), false},
        {"IsAnyOneComprise empty list", Op::IsAnyOneComprise, 5, empty, false},
        {"Dispart removes", Op::Dispart, 7, list({1, 4}), answersAndLeaves(2, 2)},
        {"Dispart of an unset flag", Op::Dispart, 7, list({8}), answersAndLeaves(7, 7)},
        {"Dispart tests the updated value", Op::Dispart, 7, list({3, 2}), answersAndLeaves(4, 4)},
        {"Dispart empty list answers 0, keeps the value", Op::Dispart, 7, empty, answersAndLeaves(0, 7)},
        {"Dispart of the split leaves the value", Op::Dispart, 10, Variant(ops->Comprise(10)),
         answersAndLeaves(10, 10)},
        {"CallIn adds", Op::CallIn, 1, list({2, 4}), answersAndLeaves(7, 7)},
        {"CallIn a text is no flag", Op::CallIn, 1, list({"2"}), answersAndLeaves(1, 1)},
        {"CallIn empty list answers 0, keeps the value", Op::CallIn, 1, empty, answersAndLeaves(0, 1)},
        {"Comprise as doubles", Op::Comprise, 10, missing, list({2.0, 8.0})},
        {"Comprise the highest bit", Op::Comprise, 1 << 30, missing, list({1073741824.0})},
        {"Comprise names text", Op::Comprise, 10, "a,b,c,d", list({"b", "d"})},
        {"Comprise names array too short", Op::Comprise, 10, list({"a", "b"}), list({"b", ""})},
        {"Comprise Empty name", Op::Comprise, 10, list({"a", Variant(), "c", "d"}), list({"", "d"})},
        {"Comprise names from index 1", Op::Comprise, 6, fromOne({"x", "y"}), list({"x", "y"})},
        {"Comprise empty names text", Op::Comprise, 10, "", list({2.0, 8.0})},
        {"Comprise empty names array", Op::Comprise, 10, empty, list({2.0, 8.0})},
        {"Comprise names of another kind", Op::Comprise, 10, 5, list({2.0, 8.0})},
        {"Comprise 0", Op::Comprise, 0, "a,b", list({Variant()})},
        {"Comprise negative", Op::Comprise, -1, missing, neverSized},
        {"CompriseEx bit numbers", Op::CompriseEx, 10, true, longs({1, 3})},
        {"CompriseEx flag values", Op::CompriseEx, 10, missing, longs({2, 8})},
        {"CompriseEx 0", Op::CompriseEx, 0, missing, pw::Array(pw::vt::Long)},
        {"CompriseEx negative", Op::CompriseEx, -4, true, pw::Array(pw::vt::Long)},
        {"DispartWithout keeps listed", Op::DispartWithout, 14, list({2, 8}), answersAndLeaves(10, 10)},
        {"DispartWithout several bits match none", Op::DispartWithout, 14, list({6}), answersAndLeaves(0, 0)},
        {"DispartWithout by value", Op::DispartWithout, 14, list({2.0, int16_t(8)}), answersAndLeaves(10, 10)},
        {"DispartWithout a text matches none", Op::DispartWithout, 14, list({"2"}), answersAndLeaves(0, 0)},
        {"DispartWithout of 0", Op::DispartWithout, 0, list({2}), answersAndLeaves(0, 0)},
        {"DispartWithout empty list answers 0, keeps the value", Op::DispartWithout, 14, empty, answersAndLeaves(0, 14)},
        {"a 32768-element list", Op::IsComprise, 5, pw::Array::sized(pw::vt::Variant, 0, 32768), true},
        {"a 32769-element list overflows",
         Op::IsComprise,
         5,
         pw::Array::sized(pw::vt::Variant, 0, 32769),
         {},
         pw::err::kOverflow},
        {"a list from index 1", Op::Dispart, 7, fromOne({1}), {}, pw::err::kSubscriptOutOfRange},
        {"a list that is no array", Op::CallIn, 7, 1, {}, pw::err::kTypeMismatch},
        {"DispartWithout negative", Op::DispartWithout, -2, list({2}), {}, pw::err::kSubscriptOutOfRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            Variant result = run(*ops, c.op, c.e, c.arg);
            // A row that expects an error must not get this far, so a missing error fails here.
            EXPECT_EQ(c.error, 0);
            EXPECT_TRUE(result.sameAs(c.expected));
        } catch (const pw::Error& e) {
            // A row that expects no error holds 0, so an unexpected error fails here and shows its
            // number.
            EXPECT_EQ(e.number(), c.error);
        }
    }
}

TEST(FlagsOperatorStatic, ClassAnswers)
{
    pw::Ref<FlagsOperatorStatic> ops = staticInstance<FlagsOperatorStatic>();
    EXPECT_EQ(ops->Name(), "FlagsOperator");
    EXPECT_EQ(ops->ToString(), "Keelbase.FlagsOperator");
}
