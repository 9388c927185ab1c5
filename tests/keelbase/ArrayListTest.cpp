// The class library's ArrayList, Hashtable and DictionaryEntry.

#include "TestSupport.h"
#include "keelbase/core/ArrayList.h"
#include "platform/Dispatch.h"

#include <gtest/gtest.h>

using namespace keelbase;
using pw::Variant;

TEST(ArrayList, KeepsOrderRemovesByIdentityAndByRange)
{
    auto list = pw::makeRef<ArrayList>();
    auto shared = pw::makeRef<ArrayList>();
    // Remove and Item compare kind as well as value. The list therefore holds an int32_t 1 and an
    // int16_t 1 as two different elements, and of its five entries only the int16_t is taken out
    // below.
    for (const Variant& v : {Variant(int32_t(1)), Variant(shared), Variant("a"), Variant(int16_t(1)), Variant("b")})
        list->Add(v);
    list->Remove(Variant("A"));                       // another text: nothing
    list->Remove(Variant(int16_t(1)));                // the Integer, not the Long
    list->Remove(Variant(pw::makeRef<ArrayList>()));  // another object: nothing
    ASSERT_EQ(list->Count(), 4);
    EXPECT_TRUE(list->Item(0).sameAs(Variant(int32_t(1))));
    list->Remove(Variant(shared));
    EXPECT_TRUE(list->Item(1).sameAs(Variant("a")));
    // Three elements are left here: 1, "a" and "b". Removing two from index 2 would need index 3,
    // so the call raises, and the later RemoveRange(0, 2) relies on nothing having been removed.
    EXPECT_EQ(testsupport::errorOf([&] { list->RemoveRange(2, 2); }), pw::err::kSubscriptOutOfRange);
    EXPECT_EQ(testsupport::errorOf([&] { list->Item(3); }), pw::err::kSubscriptOutOfRange);
    list->RemoveRange(0, 2);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_TRUE(
        pw::invoke(pw::Ref<pw::Object>(list), "Item", pw::kPropertyGet, {Variant(int32_t(0))}).sameAs(Variant("b")));
}

TEST(Hashtable, KeysEqualByKindAndValueInAddingOrder)
{
    auto table = pw::makeRef<Hashtable>();
    auto key = pw::makeRef<ArrayList>();
    // All seven are distinct keys: text differs by case, 1 differs by kind (int32_t, int16_t,
    // double), and the two lists differ by identity although both are empty.
    const Variant keys[] = {Variant("a"),
                            Variant("A"),
                            Variant(int32_t(1)),
                            Variant(int16_t(1)),
                            Variant(1.0),
                            Variant(key),
                            Variant(pw::makeRef<ArrayList>())};
    int32_t n = 0;
    for (const Variant& k : keys) table->Add(k, Variant(n++));
    EXPECT_EQ(table->Count(), 7);
    for (const Variant& k : keys)
        EXPECT_EQ(testsupport::errorOf([&] { table->Add(k, Variant()); }), pw::err::kInvalidCall);
    // Empty, Null, Nothing and arrays are refused as keys with the same error as a duplicate.
    for (const Variant& bad : {Variant(), Variant::null(), Variant(nullptr), Variant(pw::Array(pw::vt::Long))})
        EXPECT_EQ(testsupport::errorOf([&] { table->Add(bad, Variant()); }), pw::err::kInvalidCall);
    EXPECT_TRUE(table->Item(Variant(int16_t(1))).sameAs(Variant(int32_t(3))));
    EXPECT_TRUE(table->Item(Variant(key)).sameAs(Variant(int32_t(5))));
    // Reading an absent key answers Empty and does not raise.
    EXPECT_TRUE(table->Item(Variant("b")).isEmpty());
    n = 0;
    for (const Variant& e : pw::each(table->GetEnumerator())) {
        auto entry = pw::refCast<DictionaryEntry>(e.toObject());
        ASSERT_TRUE(entry);
        EXPECT_TRUE(entry->Key().sameAs(keys[n]));
        // n moves on only here, after the key check has used it, so key and value are compared at
        // the same position.
        EXPECT_TRUE(entry->Value().sameAs(Variant(n++)));
    }
    EXPECT_EQ(n, 7);
}
