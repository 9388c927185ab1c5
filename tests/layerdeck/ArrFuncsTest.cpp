// The layer library's array helpers.

#include "layerdeck/layers/pArrFuncs.h"
#include "layerdeck/layers/qoLayers.h"
#include "platform/Collection.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

#include <functional>

using layerdeck::pArrFuncs;
using pw::Variant;

namespace {

// Works on arrays of single letters, so that the order of the elements can be read as a word. Each
// table row builds an array, applies one operation and compares both the returned flag and the
// resulting word. An index outside the array gives false and changes nothing, whereas an array
// that was never sized raises an error, unless Add or AddRange is told to accept it. The later
// tests cover searching, reference counts and the same template on a plain vector.
Variant letters(const char* text)
{
    std::vector<Variant> items;
    for (const char* c = text; *c; ++c) items.emplace_back(QString(QChar(*c)));
    return pw::Array::fromList(items);
}

// The elements as letters, "-" for a never-sized array.
QString text(const Variant& v)
{
    const pw::Array& a = v.array();
    if (!a.isSized()) return "-";
    QString out;
    for (const Variant& e : a.items()) out += e.toString();
    return out;
}

}  // namespace

TEST(ArrFuncs, Table)
{
    // The operation changes the array in place; "want" is the word afterwards, also for a refused
    // operation.
    struct Case {
        const char* what;
        const char* start;
        std::function<bool(Variant&)> op;
        bool ok;
        const char* want;
    };
    // A move takes the element out first and then counts the target in what is left: 3 to 1 puts d
    // into "abce" at 1, giving "adbce". RemoveRange takes a start and a count, so 3, 2 would need
    // five elements and is refused, while a count of 0 succeeds without change. Removing the last
    // remaining element leaves a never-sized array, not one of size 0.
    const Case cases[] = {
        {"move 3 to 1", "abcde", [](Variant& a) { return pArrFuncs::MoveElementTo(a, 3, 1); }, true, "adbce"},
        {"move 1 to 3", "abcde", [](Variant& a) { return pArrFuncs::MoveElementTo(a, 1, 3); }, true, "acdbe"},
        {"move 2 to 2", "abcde", [](Variant& a) { return pArrFuncs::MoveElementTo(a, 2, 2); }, false, "abcde"},
        {"move past the end", "abcde", [](Variant& a) { return pArrFuncs::MoveElementTo(a, 1, 5); }, false, "abcde"},
        {"switch", "abcde", [](Variant& a) { return pArrFuncs::SwitchElement(a, 0, 4); }, true, "ebcda"},
        {"switch out of range", "abc", [](Variant& a) { return pArrFuncs::SwitchElement(a, -1, 2); }, false, "abc"},
        {"remove the only element", "a", [](Variant& a) { return pArrFuncs::Remove(a, 0); }, true, "-"},
        {"remove the last", "abc", [](Variant& a) { return pArrFuncs::Remove(a, 2); }, true, "ab"},
        {"remove past the end", "abc", [](Variant& a) { return pArrFuncs::Remove(a, 3); }, false, "abc"},
        {"remove range 1, 2", "abcd", [](Variant& a) { return pArrFuncs::RemoveRange(a, 1, 2); }, true, "ad"},
        {"remove range 3, 2", "abcd", [](Variant& a) { return pArrFuncs::RemoveRange(a, 3, 2); }, false, "abcd"},
        {"remove range of 0", "abcd", [](Variant& a) { return pArrFuncs::RemoveRange(a, 1, 0); }, true, "abcd"},
        {"remove everything", "ab", [](Variant& a) { return pArrFuncs::RemoveRange(a, 0, 2); }, true, "-"},
        {"add", "ab", [](Variant& a) { return pArrFuncs::Add(a, "c", false); }, true, "abc"},
        {"insert at the count", "ab", [](Variant& a) { return pArrFuncs::Insert(a, 2, "c"); }, true, "abc"},
        {"insert one past", "ab", [](Variant& a) { return pArrFuncs::Insert(a, 3, "c"); }, false, "ab"},
        {"insert first", "ab", [](Variant& a) { return pArrFuncs::Insert(a, 0, "c"); }, true, "cab"},
        {"insert range of bounds 5 to 7", "ab",
         [](Variant& a) {
             // Lower bound 5 and three elements, so the valid indexes are 5 to 7. InsertRange must
             // walk the source by its own bounds: x, y and z land at 1, 2 and 3.
             pw::Array source = pw::Array::sized(pw::vt::Variant, 5, 3);
             source.set(5, "x");
             source.set(6, "y");
             source.set(7, "z");
             return pArrFuncs::InsertRange(a, 1, source);
         },
         true, "axyzb"},
        {"insert range of a collection", "ab",
         [](Variant& a) {
             // A collection serves as a source just like an array, while the plain number in the
             // row after this one does not and gives false.
             auto c = pw::makeRef<pw::Collection>();
             c->Add("x");
             c->Add("y");
             return pArrFuncs::InsertRange(a, 2, Variant(c));
         },
         true, "abxy"},
        {"insert range of no source", "ab", [](Variant& a) { return pArrFuncs::InsertRange(a, 0, 5); }, false, "ab"},
        {"add range", "ab", [](Variant& a) { return pArrFuncs::AddRange(a, letters("cd"), false); }, true, "abcd"},
    };
    for (const Case& c : cases) {
        // Built anew for each row, since the operation alters it.
        Variant a = letters(c.start);
        EXPECT_EQ(c.op(a), c.ok) << c.what;
        EXPECT_EQ(text(a), c.want) << c.what;
    }
}

TEST(ArrFuncs, ANeverSizedArray)
{
    // An array with an element type but no bounds. The last argument of Add and AddRange, true
    // here, lets them size it; with false they raise, as shown further down.
    Variant none = pw::Array(pw::vt::Variant);
    EXPECT_TRUE(pArrFuncs::Add(none, "a", true));
    EXPECT_EQ(text(none), "a");
    Variant empty = pw::Array(pw::vt::Variant);
    EXPECT_TRUE(pArrFuncs::AddRange(empty, letters("ab"), true));
    EXPECT_EQ(text(empty), "ab");
    // Arguments are count, start and length. 1 + 2 reaches exactly 3 and is fine; the results 1, 2
    // and 3 stand for a bad start, a bad length and a range that runs past the end, as 2 + 2 does.
    EXPECT_EQ(pArrFuncs::VerifyListRange(3, 1, 2), 0);
    EXPECT_EQ(pArrFuncs::VerifyListRange(3, -1, 2), 1);
    EXPECT_EQ(pArrFuncs::VerifyListRange(3, 1, -2), 2);
    EXPECT_EQ(pArrFuncs::VerifyListRange(3, 2, 2), 3);

    // Each of these needs a sized array. Even removing 0 elements raises here, though it succeeds
    // on a sized array.
    const std::function<void(Variant&)> raising[] = {
        [](Variant& a) { pArrFuncs::MoveElementTo(a, 0, 1); },
        [](Variant& a) { pArrFuncs::SwitchElement(a, 0, 1); },
        [](Variant& a) { pArrFuncs::Remove(a, 0); },
        [](Variant& a) { pArrFuncs::RemoveRange(a, 0, 0); },
        [](Variant& a) { pArrFuncs::Add(a, 1, false); },
        [](Variant& a) { pArrFuncs::AddRange(a, letters("a"), false); },
        [](Variant& a) { pArrFuncs::Insert(a, 0, 1); },
        [](Variant& a) { pArrFuncs::InsertRange(a, 0, letters("a")); },
        [](Variant& a) { pArrFuncs::IndexOf(a, 1); },
    };
    for (const auto& op : raising) {
        // Made afresh, so that no operation meets an array sized by the one before.
        Variant a = pw::Array(pw::vt::Variant);
        try {
            op(a);
            // Reached only if the operation returned instead of raising.
            ADD_FAILURE() << "no error";
        } catch (const pw::Error& e) {
            EXPECT_EQ(e.number(), 9);
        }
    }
}

TEST(ArrFuncs, IndexOfComparesNumbersByValueTextsExactlyObjectsByIdentity)
{
    auto object = pw::makeRef<layerdeck::qoLayers>();
    // One element of each kind, at 0 to 4: whole number, fraction, text, object and empty value.
    Variant a = pw::Array::fromList({int32_t(2), 3.5, "Ab", Variant(object), Variant()});
    // The number types differ, but the values are equal, so it is found.
    EXPECT_EQ(pArrFuncs::IndexOf(a, 2.0), 0);
    EXPECT_EQ(pArrFuncs::IndexOf(a, int16_t(2)), 0);
    // A text is not converted to a number, so "2" does not match the 2 at index 0.
    EXPECT_EQ(pArrFuncs::IndexOf(a, "2"), -1);
    // 3.5 has an exact form in both float and double, so the two compare equal.
    EXPECT_EQ(pArrFuncs::IndexOf(a, 3.5f), 1);
    EXPECT_EQ(pArrFuncs::IndexOf(a, "Ab"), 2);
    EXPECT_EQ(pArrFuncs::IndexOf(a, "ab"), -1);
    EXPECT_EQ(pArrFuncs::IndexOf(a, Variant(object)), 3);
    // Another new object of the same class is not a match; only the very same one is.
    EXPECT_EQ(pArrFuncs::IndexOf(a, Variant(pw::makeRef<layerdeck::qoLayers>())), -1);
    // An empty value can be searched for and matches the empty element.
    EXPECT_EQ(pArrFuncs::IndexOf(a, Variant()), 4);
}

TEST(ArrFuncs, ARemovedObjectIsReleasedOnce)
{
    auto object = pw::makeRef<layerdeck::qoLayers>();
    Variant a = pw::Array::fromList({Variant(object), "b"});
    // Taken once the array holds its reference, so the removal must lower the count by exactly
    // one: no leak and no second release.
    const int before = object->refCount();
    EXPECT_TRUE(pArrFuncs::Remove(a, 0));
    EXPECT_EQ(object->refCount(), before - 1);
    EXPECT_EQ(text(a), "b");
}

TEST(ArrFuncs, TheLayerListMovesAndRemovesThroughTheSameTemplate)
{
    std::vector<int> seq{0, 1, 2, 3, 4};
    // 3 is taken out and put back at index 1, by the same counting as in the table.
    EXPECT_TRUE(layerdeck::arr::moveElementTo(seq, 3, 1));
    EXPECT_EQ(seq, (std::vector<int>{0, 3, 1, 2, 4}));
    EXPECT_TRUE(layerdeck::arr::remove(seq, 4));
    // Four elements are left after the first removal, so index 4 is now one past the end and the
    // same call is refused.
    EXPECT_FALSE(layerdeck::arr::remove(seq, 4));
    EXPECT_EQ(seq, (std::vector<int>{0, 3, 1, 2}));
}
