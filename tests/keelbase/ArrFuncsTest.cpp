/*
 * Exercises list operations on arrays held in a Variant, with the element count carried by the
 * caller in a separate variable. Lists are written as short strings of letters, and two helpers
 * convert them to arrays and back, so a case reads as before and after. The tests tell two kinds
 * of failure apart: a position out of range returns false, while an unusable array or a count that
 * contradicts it raises an error; neither may change the array or the count. Two ways of obtaining
 * the functions, static and created, run through the main tables.
 */
#include "keelbase/core/ArrFuncs.h"
#include "keelbase/core/ThreadState.h"
#include "platform/Binding.h"
#include "platform/Collection.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace keelbase;
using testsupport::errorOf;
using pw::Variant;

namespace {

// A list of one-letter texts: "abc" is [a, b, c]; "-" is a never-sized array.
Variant list(const char* letters)
{
    // An array without bounds is a different state from one with elements, and several operations
    // treat it differently, so it needs its own notation.
    if (QString(letters) == "-") return Variant(pw::Array());
    std::vector<Variant> items;
    for (QChar ch : QString(letters)) items.emplace_back(QString(ch));
    return Variant(pw::Array::fromList(items));
}

// The reverse of list. It walks from the lower to the upper bound, so it shows what the array
// really holds and not what the caller's count claims.
QString letters(const Variant& ar)
{
    const pw::Array& a = ar.array();
    if (!a.isSized()) return "-";
    QString s;
    for (int32_t i = a.lbound(); i <= a.ubound(); ++i) s += a.get(i).toString();
    return s;
}

// The same letters in a Collection, to show that range operations accept a source that is not an
// array.
Variant collection(const char* letters)
{
    auto c = pw::makeRef<pw::Collection>();
    for (QChar ch : QString(letters)) c->Add(QString(ch));
    return Variant(c);
}


// An object whose default value is its name: a list must keep the object,
// never its default value.
class Named : public virtual pw::Object {
public:
    explicit Named(QString name) : name_(std::move(name)) {}
    QString Name() const { return name_; }
    const pw::MemberTable* memberTable() const override
    {
        // Name is registered under DISPID_VALUE, which makes it the default value. The table is
        // static because the caller receives a pointer to it that must outlast the call.
        static const pw::MemberTable table =
            pw::MemberTable().get("Name", pw::bind::member(&Named::Name), pw::DISPID_VALUE);
        return &table;
    }

private:
    QString name_;
};

// Has neither elements nor a default value of its own, so it can be neither a range source nor
// compared with a text.
class Plain : public virtual pw::Object {};

// Both faces run the same cases.
std::vector<pw::Ref<pArrFuncs>> faces() { return {staticInstance<ArrFuncsStatic>(), pw::makeRef<pArrFuncs>()}; }

}  // namespace

TEST(ArrFuncs, StaticFaceAnswersAsAClass)
{
    pw::Ref<ArrFuncsStatic> f = staticInstance<ArrFuncsStatic>();
    EXPECT_EQ(f->Name(), "ArrFuncs");
    EXPECT_EQ(f->ToString(), "Keelbase.ArrFuncs");
}

// The result is a code: 0 fits, 1 negative index, 2 negative count, 3 past the end. The index is
// judged first, so -1 with count -1 gives 1. Index 5 with count 1 in a list of 5 ends at 6 and
// gives 3; an empty range in an empty list gives 0.
TEST(ArrFuncs, VerifyListRange)
{
    struct Case {
        int32_t size, index, count, code;
    } cases[] = {
        {5, 4, 1, 0}, {5, 5, 1, 3}, {5, -1, 1, 1}, {5, 2, -1, 2}, {5, -1, -1, 1}, {0, 0, 0, 0}, {5, 0, 6, 3},
    };
    for (auto& f : faces())
        for (const Case& c : cases)
            EXPECT_EQ(f->VerifyListRange(c.size, c.index, c.count), c.code)
                << c.size << " " << c.index << " " << c.count;
    pArrFuncs f;
    // Index plus count does not fit in 32 bits here, and that raises an error instead of giving
    // code 3.
    EXPECT_EQ(errorOf([&] { f.VerifyListRange(5, INT32_MAX, 1); }), pw::err::kOverflow);
}

// Each case runs one operation on a new list and checks the result, the elements and the count
// together, since the array and its count have to move in step.
TEST(ArrFuncs, OperationsChangeArrayAndCount)
{
    using Op = std::function<bool(pArrFuncs&, Variant&, int32_t&)>;
    // These small factories bind the arguments, so every table row has the same call shape.
    // Captured values are const inside the lambda, so each call passes a local copy that the
    // function may take by reference.
    auto add = [](const char* v) {
        return Op([=](pArrFuncs& f, Variant& ar, int32_t& n) {
            Variant x(v);
            return f.Add(ar, n, x);
        });
    };
    auto insert = [](int32_t at, const char* v) {
        return Op([=](pArrFuncs& f, Variant& ar, int32_t& n) {
            Variant x(v);
            return f.Insert(ar, n, at, x);
        });
    };
    auto insertRange = [](int32_t at, Variant source) {
        return Op([=](pArrFuncs& f, Variant& ar, int32_t& n) {
            Variant c = source;
            return f.InsertRange(ar, n, at, c);
        });
    };
    auto addRange = [](Variant source) {
        return Op([=](pArrFuncs& f, Variant& ar, int32_t& n) {
            Variant c = source;
            return f.AddRange(ar, n, c);
        });
    };
    auto remove = [](int32_t at) {
        return Op([=](pArrFuncs& f, Variant& ar, int32_t& n) { return f.Remove(ar, n, at); });
    };
    auto removeRange = [](int32_t at, int32_t count) {
        return Op([=](pArrFuncs& f, Variant& ar, int32_t& n) { return f.RemoveRange(ar, n, at, count); });
    };
    // Moving and swapping do not change the length, so the count is not passed on.
    auto move = [](int32_t from, int32_t to) {
        return Op([=](pArrFuncs& f, Variant& ar, int32_t&) { return f.MoveElementTo(ar, from, to); });
    };
    auto swap = [](int32_t a, int32_t b) {
        return Op([=](pArrFuncs& f, Variant& ar, int32_t&) { return f.SwitchElement(ar, a, b); });
    };

    // Insert accepts only positions of existing elements, so "ab" refuses 2 and appending is left
    // to Add, whereas InsertRange also accepts the end. MoveElementTo names the final position:
    // moving 0 to 2 in "abc" gives "bca". Removing the last remaining element leaves a never-sized
    // array, not an empty sized one. A range of no elements succeeds, but moving or swapping an
    // element with itself returns false.
    struct Case {
        const char* what;
        const char* before;
        Op op;
        bool result;
        const char* after;  // "-": never sized
    } cases[] = {
        {"Add to an empty list", "-", add("x"), true, "x"},
        {"Add behind the last", "ab", add("x"), true, "abx"},
        {"Insert at 0", "ab", insert(0, "x"), true, "xab"},
        {"Insert at 1", "ab", insert(1, "x"), true, "axb"},
        {"Insert behind the last", "ab", insert(2, "x"), false, "ab"},
        {"Insert at -1", "ab", insert(-1, "x"), false, "ab"},
        {"InsertRange array at the end", "ab", insertRange(2, list("xy")), true, "abxy"},
        {"InsertRange Collection inside", "ab", insertRange(1, collection("xy")), true, "axyb"},
        {"InsertRange past the end", "ab", insertRange(3, list("xy")), false, "ab"},
        {"InsertRange at -1", "ab", insertRange(-1, list("xy")), false, "ab"},
        {"InsertRange from a number", "ab", insertRange(0, Variant(5)), false, "ab"},
        {"AddRange array to an empty list", "-", addRange(list("x")), true, "x"},
        {"AddRange Collection", "ab", addRange(collection("xyz")), true, "abxyz"},
        {"AddRange from a number", "ab", addRange(Variant(5)), false, "ab"},
        {"AddRange from Nothing", "ab", addRange(Variant(nullptr)), false, "ab"},
        {"AddRange from a plain object", "ab", addRange(Variant(pw::makeRef<Plain>())), false, "ab"},
        {"AddRange of no items", "-", addRange(list("-")), true, "-"},
        {"Remove the only element", "a", remove(0), true, "-"},
        {"Remove from the middle", "abc", remove(1), true, "ac"},
        {"Remove the last", "abc", remove(2), true, "ab"},
        {"Remove past the end", "abc", remove(3), false, "abc"},
        {"Remove from an empty list", "-", remove(0), false, "-"},
        {"RemoveRange inside", "abcd", removeRange(1, 2), true, "ad"},
        {"RemoveRange everything", "abcd", removeRange(0, 4), true, "-"},
        {"RemoveRange of none", "abcd", removeRange(1, 0), true, "abcd"},
        {"RemoveRange past the end", "abcd", removeRange(3, 2), false, "abcd"},
        {"RemoveRange negative count", "abcd", removeRange(0, -1), false, "abcd"},
        {"MoveElementTo forward", "abc", move(0, 2), true, "bca"},
        {"MoveElementTo backward", "abc", move(2, 0), true, "cab"},
        {"MoveElementTo in place", "abc", move(1, 1), false, "abc"},
        {"MoveElementTo past the end", "abc", move(0, 3), false, "abc"},
        {"SwitchElement", "abc", swap(0, 2), true, "cba"},
        {"SwitchElement with itself", "abc", swap(1, 1), false, "abc"},
        {"SwitchElement past the end", "abc", swap(-1, 2), false, "abc"},
    };
    for (auto& f : faces())
        for (const Case& c : cases) {
            // Made anew for every face and case, because the operation changes it.
            Variant ar = list(c.before);
            // The text "-" has length 1 but stands for no elements, so it has to be mapped to 0.
            int32_t count = letters(ar) == "-" ? 0 : int32_t(letters(ar).size());
            EXPECT_EQ(c.op(*f, ar, count), c.result) << c.what;
            EXPECT_EQ(letters(ar), c.after) << c.what;
            EXPECT_EQ(count, QString(c.after) == "-" ? 0 : QString(c.after).size()) << c.what;
        }
}

// Source and target are the same variable, so the source must not be read as it grows or after it
// was replaced. Two elements become four, with the original order repeated.
TEST(ArrFuncs, AddRangeOfTheListItselfDoublesIt)
{
    pArrFuncs f;
    Variant ar = list("ab");
    int32_t count = 2;
    EXPECT_TRUE(f.AddRange(ar, count, ar));
    EXPECT_EQ(letters(ar), "abab");
    EXPECT_EQ(count, 4);
}

// A default Variant holds no array at all, yet Add turns it into a list of one. Another value that
// is not an array, such as a number, is refused in the next test.
TEST(ArrFuncs, EmptyValueIsAnEmptyList)
{
    pArrFuncs f;
    Variant ar, x("x");
    int32_t count = 0;
    EXPECT_TRUE(f.Add(ar, count, x));
    EXPECT_EQ(letters(ar), "x");
    EXPECT_EQ(count, 1);
}

// Covers arrays that are never sized, have the wrong shape or disagree with the count. The check
// has to come before any change, because the caller keeps using both variables after the error.
TEST(ArrFuncs, BadArraysRaiseAndChangeNothing)
{
    using Op = std::function<void(pArrFuncs&, Variant&, int32_t&)>;
    struct Case {
        const char* what;
        const char* before;
        // Given apart from the letters so that a case can make the two disagree.
        int32_t count;
        Op op;
        int32_t error;
    } cases[] = {
        {"MoveElementTo, never sized", "-", 0, [](pArrFuncs& f, Variant& ar, int32_t&) { f.MoveElementTo(ar, 0, 1); },
         9},
        {"SwitchElement, never sized", "-", 0, [](pArrFuncs& f, Variant& ar, int32_t&) { f.SwitchElement(ar, 0, 1); },
         9},
        {"Insert, never sized", "-", 0,
         [](pArrFuncs& f, Variant& ar, int32_t& n) {
             // Position 0 does not start a list: with nothing sized, Insert raises an error, while
             // Add in the same state succeeds.
             Variant x("x");
             f.Insert(ar, n, 0, x);
         },
         9},
        {"InsertRange, never sized", "-", 0,
         [](pArrFuncs& f, Variant& ar, int32_t& n) {
             Variant c = list("x");
             f.InsertRange(ar, n, 0, c);
         },
         9},
        {"AddRange with a count, never sized", "-", 1,
         [](pArrFuncs& f, Variant& ar, int32_t& n) {
             // With a count of 0 the same call would start a new list; a count of 1 claims an
             // element that the array does not have.
             Variant c = list("x");
             f.AddRange(ar, n, c);
         },
         9},
        {"IndexOf, never sized", "-", 0,
         [](pArrFuncs& f, Variant& ar, int32_t&) {
             // Searching a never-sized array raises an error; -1 is kept for a real array without
             // a match.
             Variant x("x");
             f.IndexOf(ar, x);
         },
         9},
        // A count that disagrees with the array would cut elements off.
        {"Add, count below the size", "ab", 1,
         [](pArrFuncs& f, Variant& ar, int32_t& n) {
             Variant x("x");
             f.Add(ar, n, x);
         },
         9},
        {"Remove, count above the size", "ab", 5, [](pArrFuncs& f, Variant& ar, int32_t& n) { f.Remove(ar, n, 3); }, 9},
        {"InsertRange, count below the size", "ab", 1,
         [](pArrFuncs& f, Variant& ar, int32_t& n) {
             // Position 0 would be valid for either length, so the mismatch alone, count 1 against
             // two elements, brings the error.
             Variant c = list("x");
             f.InsertRange(ar, n, 0, c);
         },
         9},
        {"InsertRange from a two-dimensional array", "ab", 2,
         [](pArrFuncs& f, Variant& ar, int32_t& n) {
             // Here the target and its count are good and the source is at fault, since a list has
             // one dimension. The target must still come through unchanged.
             Variant c(pw::Array::sized(pw::vt::Variant, {{0, 2}, {0, 2}}));
             f.InsertRange(ar, n, 0, c);
         },
         9},
    };
    pArrFuncs f;
    for (const Case& c : cases) {
        Variant ar = list(c.before);
        int32_t count = c.count;
        EXPECT_EQ(errorOf([&] { c.op(f, ar, count); }), c.error) << c.what;
        // Checking the code alone would miss an operation that changed the list first and raised
        // the error later.
        EXPECT_EQ(letters(ar), c.before) << c.what;
        EXPECT_EQ(count, c.count) << c.what;
    }

    Variant notAList(5), x("x");
    int32_t count = 0;
    EXPECT_EQ(errorOf([&] { f.Add(notAList, count, x); }), pw::err::kTypeMismatch);
    // Bounds 1 to 2 give two elements, which agrees with the count set below, so the lower bound
    // is the only thing wrong: lists must start at 0.
    Variant oneBased(pw::Array::sized(pw::vt::Variant, 1, 2));
    count = 2;
    EXPECT_EQ(errorOf([&] { f.Remove(oneBased, count, 0); }), pw::err::kSubscriptOutOfRange);
}

// Equality follows the values, not their types: an int16 2 matches the 2 stored beside a double.
// An Empty value matches 0 and passes over Null, and Null does not match even Null. The first
// match wins, so "b" in "abb" gives 1.
TEST(ArrFuncs, IndexOfUsesValueEquality)
{
    auto a = pw::makeRef<Named>("a");
    auto b = pw::makeRef<Named>("b");
    struct Case {
        Variant items;
        Variant value;
        int32_t index;
    } cases[] = {
        {list("abb"), "b", 1},
        {list("abb"), "z", -1},
        {list("abb"), "B", -1},  // texts compare by their characters
        {Variant(pw::Array::fromList({1.0, 2})), Variant(int16_t(2)), 1},
        {Variant(pw::Array::fromList({1.0, 2})), "2", -1},  // a number never equals a text
        {Variant(pw::Array::fromList({Variant::null(), 0})), Variant(), 1},
        {Variant(pw::Array::fromList({Variant::null()})), Variant::null(), -1},
        {Variant(pw::Array::fromList({Variant(a), Variant(b)})), "b", 1},  // by default value
        {Variant(pw::Array::sized(pw::vt::Variant, 0, 0)), "a", -1},
    };
    pArrFuncs f;
    for (Case& c : cases) EXPECT_EQ(f.IndexOf(c.items, c.value), c.index) << c.value.toString().toStdString();

    // An object without a default value cannot be compared: the error reaches the caller.
    Variant plain(pw::Array::fromList({Variant(pw::makeRef<Plain>())})), x("x");
    EXPECT_EQ(errorOf([&] { f.IndexOf(plain, x); }), pw::err::kTypeMismatch);
}

// Runs three operations in a row on objects that have a default value. Copying an element by value
// would silently replace the object by its name, and the order would still look right.
TEST(ArrFuncs, ObjectsKeepTheirIdentity)
{
    auto a = pw::makeRef<Named>("a");
    auto b = pw::makeRef<Named>("b");
    auto c = pw::makeRef<Named>("c");
    auto x = pw::makeRef<Named>("x");
    // The array holds references to the same objects as a, b and c, which stay alive in this scope
    // for the pointer comparison at the end.
    Variant ar(pw::Array::fromList({Variant(a), Variant(b), Variant(c)}));
    int32_t count = 3;
    Variant value(x);
    pArrFuncs f;
    // Asserted, because each step starts from the order the previous one left.
    ASSERT_TRUE(f.Insert(ar, count, 1, value));  // a x b c
    ASSERT_TRUE(f.MoveElementTo(ar, 0, 3));      // x b c a
    ASSERT_TRUE(f.SwitchElement(ar, 1, 2));      // x c b a
    // Compared as addresses, so an equal name on another object would not pass.
    const pw::Object* expected[] = {x.get(), c.get(), b.get(), a.get()};
    for (int32_t i = 0; i < 4; ++i) {
        Variant element = ar.array().get(i);
        // Checked before toObject is called: an element reduced to its default value would be a
        // text here.
        ASSERT_EQ(element.type(), pw::vt::Object);
        EXPECT_EQ(element.toObject().get(), expected[i]) << i;
    }
}
