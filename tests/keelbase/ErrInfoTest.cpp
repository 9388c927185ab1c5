/*
 * Exercises error records, the ordered list that holds them, the result object that carries such a
 * list, and the helper that asks a value whether it is usable, null or an error. Two small
 * builders supply the data: one makes a single record, the other a list of three whose keys and
 * sources differ in ways that show how look-ups compare. Each test builds its own objects, so the
 * tests share no state and can run in any order. Persistence is checked by writing into a
 * MemoryBag and reading it back, and raised errors are reduced to their numbers by errorOf.
 */
#include "MemoryBag.h"
#include "keelbase/core/ErrInfo.h"
#include "keelbase/core/UsableStatic.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace keelbase;
using testsupport::errorOf;
using pw::Ref;
using pw::Variant;

namespace {

// The description is derived from the number, so record(5) carries "text 5"; tests that check a
// description rely on this pattern.
Ref<ErrInfo> record(int32_t number, const QString& key = {}, const QString& source = {})
{
    auto r = pw::makeRef<ErrInfo>();
    r->fInit(key, number, source, QStringLiteral("text %1").arg(number));
    return r;
}

// A list of three: numbers 3, 7, 404; keys "a", "A", "b"; sources "S1", "s2", "S3".
Ref<ErrInfos> threeRecords()
{
    // Positions follow the order of the Add calls, 0 to 2. "a" and "A" are both kept although a
    // key look-up treats them as equal, which lets the selector tests show which one wins.
    auto list = pw::makeRef<ErrInfos>();
    list->Add(record(3, "a", "S1"));
    list->Add(record(7, "A", "s2"));
    list->Add(record(404, "b", "S3"));
    return list;
}
}  // namespace

TEST(ErrInfo, RaiseUsesTheRecordWhereArgumentsAreMissing)
{
    auto r = record(5, "", "Http.Start");
    try {
        r->Raise();
        FAIL();
    } catch (const pw::Error& e) {
        EXPECT_EQ(e.number(), 5);
        EXPECT_EQ(e.source(), "Http.Start");
        EXPECT_EQ(e.description(), "text 5");
    }
    try {
        // Only the number is passed, so 7 replaces the record's 5 while the source still comes
        // from the record.
        r->Raise(Variant(7));
    } catch (const pw::Error& e) {
        EXPECT_EQ(e.number(), 7);
        EXPECT_EQ(e.source(), "Http.Start");
    }
    EXPECT_EQ(r->Number(), 5);  // given arguments do not change the record
    EXPECT_EQ(errorOf([&] { r->Raise(Variant(9), Variant("x"), Variant("y")); }), 9);
}

TEST(ErrInfo, ClearTurnsANullRecordIntoAnOrdinaryEmptyOne)
{
    auto r = record(5, "k");
    // The null mark goes on top of the existing values, so Clear has two things to undo here: the
    // mark itself and the number 5 with key "k".
    r->fInitNull();
    r->Clear();
    EXPECT_FALSE(r->isNullInstance());
    EXPECT_EQ(r->Number(), 0);
    EXPECT_EQ(r->Key(), "");
    EXPECT_EQ(r->ToString(), "Keelbase.ErrInfo");
}

TEST(ErrInfo, PersistenceRoundTripAndMissingFields)
{
    auto r = record(42, "key", "src");
    // Marking the record null does not wipe its fields: "key", 42 and "src" must still come back
    // from the bag, together with the null mark.
    r->fInitNull();
    MemoryBag bag;
    r->WriteProperties(bag);
    // The names are compared as a list, so the order in which the fields are written matters as
    // well as their spelling.
    EXPECT_EQ(bag.names, QStringList({"Key", "Number", "Source", "Description", "IsNull"}));

    auto back = pw::makeRef<ErrInfo>();
    // A value set beforehand shows that reading overwrites what the record held, rather than
    // filling only empty fields.
    back->LetSource("stale");
    back->ReadProperties(bag);
    EXPECT_EQ(back->Key(), "key");
    EXPECT_EQ(back->Number(), 42);
    EXPECT_EQ(back->Source(), "src");
    EXPECT_EQ(back->Description(), "text 42");
    EXPECT_TRUE(back->isNullInstance());

    // A missing field and an unreadable one each leave only that field empty.
    MemoryBag partial;
    partial.entries = {{"Key", Variant("k")}, {"Number", Variant("not a number")}, {"Source", Variant("s")}};
    // The same record is read into again while it still holds "text 42" and the null mark from the
    // full bag. Both must be reset, since the partial bag has neither field.
    back->ReadProperties(partial);
    EXPECT_EQ(back->Key(), "k");
    EXPECT_EQ(back->Number(), 0);
    EXPECT_EQ(back->Source(), "s");
    EXPECT_EQ(back->Description(), "");
    EXPECT_FALSE(back->isNullInstance());
}

TEST(ErrInfo, CloneAndRebirthCopyTheRecord)
{
    auto r = record(5, "k");
    auto copy = r->cloned();
    EXPECT_NE(copy.get(), r.get());
    EXPECT_EQ(copy->Number(), 5);
    copy->LetNumber(6);
    EXPECT_EQ(r->Number(), 5);

    // Rebirth copies the other record's values into this one, so the 6 set on the copy arrives
    // here. A null argument leaves the record as it was.
    r->Rebirth(copy);
    EXPECT_EQ(r->Number(), 6);
    r->Rebirth(nullptr);
    EXPECT_EQ(r->Number(), 6);
}

TEST(ErrInfos, LookUpsBySelector)
{
    auto list = threeRecords();
    struct Case {
        Variant index;
        int32_t via;
        int32_t expected;
    } cases[] = {
        {Variant(1), qoViaIndex, 1},
        {Variant(), qoViaIndex, 0},          // empty counts as 0
        {Variant("1"), qoViaIndex, 1},       // a text that reads as a number
        {Variant(1.5), qoViaIndex, 2},       // halves to the even neighbour
        {Variant(0.5), qoViaIndex, 0},
        {Variant(2.6), qoViaIndex, -1},      // rounds past the end
        {Variant(-1), qoViaIndex, -1},
        {Variant(3), qoViaIndex, -1},
        {Variant::null(), qoViaIndex, -1},
        {Variant("A"), qoViaKey, 0},         // keys differ only in case: the first wins
        {Variant("b"), qoViaKey, 2},
        {Variant("zz"), qoViaKey, -1},
        {Variant::null(), qoViaKey, -1},
        {Variant(404), qoViaNumber, 2},
        {Variant(404.0), qoViaNumber, 2},
        {Variant("404"), qoViaNumber, -1},   // a text never equals a number
        {Variant("S2"), qoViaSource, 1},
        {Variant("s9"), qoViaSource, -1},
        {Variant(1), 9, -1},                 // an unknown selector
    };
    // Contains must agree with IndexOf on every row, -1 meaning not found. For positions the value
    // is rounded first and then checked against 0 to 2: 1.5 becomes 2 and is found, 2.6 becomes 3
    // and is not.
    for (const Case& c : cases) {
        EXPECT_EQ(list->IndexOf(c.index, c.via), c.expected) << c.index.toString().toStdString() << " via " << c.via;
        EXPECT_EQ(list->Contains(c.index, c.via), c.expected != -1);
    }
    EXPECT_TRUE(list->Contains(Variant(404), qoViaNumber));
    EXPECT_EQ(list->Item(Variant(1))->Number(), 7);
    EXPECT_EQ(pw::makeRef<ErrInfos>()->IndexOf(Variant(0)), -1);
}

TEST(ErrInfos, PositionLookUpsRaiseForValuesThatAreNoNumbers)
{
    auto list = threeRecords();
    // A text that can't be read as a number raises an error, unlike a null or an out-of-range
    // position, which just counts as not found.
    EXPECT_EQ(errorOf([&] { list->Item(Variant("x")); }), pw::err::kTypeMismatch);
    EXPECT_EQ(errorOf([&] { list->IndexOf(Variant(record(1))); }), pw::err::kTypeMismatch);
    // Remove reads its argument as a position and does not search for the record, so passing a
    // record is a type mismatch.
    Variant value(record(1));
    EXPECT_EQ(errorOf([&] { list->Remove(value); }), pw::err::kTypeMismatch);
}

TEST(ErrInfos, MissesGiveAFreshNullRecordEachTime)
{
    auto list = threeRecords();
    auto a = list->Item(Variant("nokey"), qoViaKey);
    auto b = list->Item(Variant("nokey"), qoViaKey);
    // Both results are held at once, so differing addresses prove two separate objects and not one
    // address used again.
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->isNullInstance());
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(list->Count(), 3);  // not stored
    // -1 and 3 lie just outside the valid positions 0 to 2; Item answers them with a null record
    // instead of raising.
    EXPECT_TRUE(list->Item(Variant(-1))->isNullInstance());
    EXPECT_TRUE(list->Item(Variant(3))->isNullInstance());
}

TEST(ErrInfos, KeysStayAsAddedWhileLookUpsSeeTheRecordsNow)
{
    auto list = pw::makeRef<ErrInfos>();
    EXPECT_FALSE(list->AllKeys().array().isSized());
    // The record has no key of its own, so the list derives one from the number at the time of
    // adding: "3" here, "7" for the next.
    auto first = record(3);
    list->Add(first);
    list->Add(record(7));
    first->LetNumber(9);
    const pw::Array keys = list->AllKeys().array();
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys.get(0).toString(), "3");
    EXPECT_EQ(keys.get(1).toString(), "7");
    // The number look-up reads the record itself, so it finds 9 and no longer 3, although the
    // stored key is still "3".
    EXPECT_EQ(list->IndexOf(Variant(9), qoViaNumber), 0);
    EXPECT_EQ(list->IndexOf(Variant(3), qoViaNumber), -1);

    // After Item(0) = other, the pair keeps its old key.
    list->LetItem(Variant(0), record(11));
    EXPECT_EQ(list->AllKeys().array().get(0).toString(), "3");
    EXPECT_EQ(list->Item(Variant(0))->Number(), 11);
    // Keys come out of Item as text and out of the enumerator as numbers.
    auto keyList = list->Keys();
    EXPECT_EQ(keyList->Item(0), "3");
    auto e = keyList->GetEnumerator();
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(e->Current().type(), pw::vt::Long);
}

TEST(ErrInfos, AddAppendInsertRemove)
{
    auto list = pw::makeRef<ErrInfos>();
    EXPECT_EQ(list->Add(nullptr), -1);
    EXPECT_EQ(list->Count(), 0);
    list->Insert(0, record(1));  // an empty list takes no insertion
    EXPECT_EQ(list->Count(), 0);

    EXPECT_EQ(list->Add(record(1)), 0);
    auto twice = record(2);
    EXPECT_EQ(list->Add(twice), 1);
    EXPECT_EQ(list->Add(twice), 2);  // duplicates are accepted
    // Takes the second entry of the doubled record away again, leaving 1 and 2. Position 2 then
    // equals the count, which the next Insert must ignore.
    list->RemoveAt(2);
    list->Insert(2, record(5));      // Insert never appends
    EXPECT_EQ(list->Count(), 2);
    auto middle = record(9);
    // An insertion before an existing position shifts the rest back: the numbers now run 1, 9, 2.
    list->Insert(1, middle);
    EXPECT_EQ(list->Item(Variant(1)).get(), middle.get());
    EXPECT_EQ(list->Count(), 3);

    list->Append("k", Variant(12), "src", "desc");
    auto appended = list->Item(Variant(3));
    EXPECT_EQ(appended->Key(), "k");
    EXPECT_EQ(appended->Number(), 12);
    EXPECT_EQ(appended->Description(), "desc");
    // With no arguments Append still adds a record, an empty one with number 0, at position 4.
    list->Append();
    EXPECT_EQ(list->Item(Variant(4))->Number(), 0);

    list->RemoveAt(-1);
    list->RemoveAt(list->Count());
    EXPECT_EQ(list->Count(), 5);
    Variant first(0);
    // The argument is position 0, so record 1 goes and the record inserted earlier at 1 moves to
    // the front.
    list->Remove(first);
    EXPECT_EQ(list->Item(Variant(0)).get(), middle.get());
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_FALSE(list->AllKeys().array().isSized());
}

TEST(ErrInfos, EnumeratorYieldsPairsWhoseValuesAreTheRecords)
{
    auto list = threeRecords();
    int n = 0;
    for (const Variant& pair : pw::each(list->GetEnumerator())) {
        auto kv = pw::refCast<KeyValuePair>(pair.toObject());
        ASSERT_TRUE(kv);
        // Compares addresses: the enumerator must hand out the stored record itself, in list
        // order, and not a copy.
        EXPECT_EQ(pw::refCast<ErrInfo>(kv->Value().toObject()).get(), list->Item(Variant(n)).get());
        ++n;
    }
    // Guards against an enumerator that yields nothing, in which case the checks in the loop would
    // never run.
    EXPECT_EQ(n, 3);
}

TEST(ErrInfos, CopyTo)
{
    auto list = threeRecords();
    Variant target(pw::Array::sized(pw::vt::Variant, 0, 5));
    Variant at(1);
    // Three pairs copied from index 1 fill 1 to 3, so element 0 stays empty and element 3 holds
    // the last pair.
    list->CopyTo(target, at);
    EXPECT_TRUE(target.array().get(0).isEmpty());
    EXPECT_TRUE(pw::refCast<KeyValuePair>(target.array().get(3).toObject()));

    Variant missing = Variant::missing();
    EXPECT_EQ(errorOf([&] { list->CopyTo(target, missing); }), pw::err::kTypeMismatch);
    // Three elements starting at 2147483646 would end at 2147483648, past the 32-bit range, so the
    // call raises overflow.
    Variant far(INT32_MAX - 1);
    EXPECT_EQ(errorOf([&] { list->CopyTo(target, far); }), pw::err::kOverflow);
    Variant never{pw::Array(pw::vt::Variant)}, zero(0);
    list->CopyTo(never, zero);  // nothing to copy into: nothing happens
    EXPECT_FALSE(never.array().isSized());
}

TEST(ErrInfos, IListMembersMapOntoThePositionLookUp)
{
    auto list = threeRecords();
    pw::Ref<pw::IList> asList = list;
    EXPECT_FALSE(asList->IsFixedSize());
    EXPECT_FALSE(asList->IsReadOnly());
    // Through the interface, too, a plain number means a position for look-ups and Remove, while
    // Add accepts only a record and answers -1 for the 5.
    Variant one(1), notARecord(5);
    EXPECT_TRUE(asList->Contains(one, nullptr));
    EXPECT_EQ(asList->IndexOf(one, nullptr), 1);
    EXPECT_EQ(asList->Add(notARecord), -1);
    Variant r(record(8));
    EXPECT_EQ(asList->Add(r), 3);
    EXPECT_EQ(pw::refCast<ErrInfo>(asList->Item(3).toObject())->Number(), 8);
    asList->Remove(one, nullptr);
    EXPECT_EQ(asList->Count(), 3);
}

TEST(ErrInfos, CloneSharesTheRecords)
{
    auto list = threeRecords();
    auto copy = list->cloned();
    // The change is made through the copy and seen through the original, since both lists point to
    // the same record.
    copy->Item(Variant(0))->LetDescription("changed");
    EXPECT_EQ(list->Item(Variant(0))->Description(), "changed");
    copy->Add(record(1));
    EXPECT_EQ(list->Count(), 3);  // the pair array itself is copied
}

TEST(ErrInfos, PersistenceWritesItemsCountAndIsNull)
{
    auto list = threeRecords();
    MemoryBag bag;
    list->WriteProperties(bag);
    EXPECT_EQ(bag.names, QStringList({"Items", "Count", "IsNull"}));
    auto back = pw::makeRef<ErrInfos>();
    back->ReadProperties(bag);
    ASSERT_EQ(back->Count(), 3);
    EXPECT_EQ(back->Item(Variant(2))->Number(), 404);
}

TEST(Result, ValueAndErrorsAndSharedListAfterClone)
{
    auto result = pw::makeRef<Result>();
    ASSERT_TRUE(result->ErrorInfos());
    EXPECT_EQ(result->ErrorInfos()->Count(), 0);
    auto held = record(1);
    result->SetValue(Variant(held));
    EXPECT_EQ(result->Value().toObject().get(), static_cast<pw::Object*>(held.get()));

    auto copy = result->cloned();
    // The clone shares its error list with the original, unlike a cloned ErrInfos, which has its
    // own: a record added through the copy raises the original's count to 1.
    copy->ErrorInfos()->Add(record(2));
    EXPECT_EQ(result->ErrorInfos()->Count(), 1);

    // A bag without "ErrorInfos" leaves the result without an error list.
    MemoryBag bag;
    bag.entries = {{"Value", Variant(5)}};
    result->ReadProperties(bag);
    EXPECT_FALSE(result->ErrorInfos());
    EXPECT_EQ(result->Value().toLong(), 5);
}

TEST(UsableStatic, Tests)
{
    UsableStatic usable;
    // Two kinds of absence are kept apart: "nothing" holds a null object reference, "empty" holds
    // no value at all. Neither is usable, and neither is a plain number, even a nonzero one.
    Variant nothing(nullptr), number(5), empty, object(record(1));
    EXPECT_FALSE(usable.Usable(empty));
    EXPECT_FALSE(usable.Usable(number));
    EXPECT_FALSE(usable.Usable(nothing));
    EXPECT_TRUE(usable.Usable(object));  // an object without IUsable
    EXPECT_FALSE(usable.IsNull(object));
    EXPECT_FALSE(usable.IsError(object));
    EXPECT_FALSE(usable.IsEffectiveObject(nothing));
    EXPECT_TRUE(usable.IsEffectiveObject(object));
    EXPECT_TRUE(usable.IsNothing(nullptr));
    EXPECT_EQ(usable.ToString(), "Keelbase.Usable");
}

namespace {
// An IUsable object that reports what it was handed.
struct Gauge : pw::IUsable {
    bool Usable(Variant& oErrInfos) override
    {
        // Writes a new list over whatever was passed in, so the test below can tell whether the
        // caller's own variable was exposed to it.
        oErrInfos = Variant(pw::makeRef<ErrInfos>());
        return false;
    }
    bool IsNull() override { return true; }
    // The comma runs Usable only for its write to the argument, drops its false and returns true.
    bool IsError(Variant& oErrInfos) override { return Usable(oErrInfos), true; }
};
}  // namespace

TEST(UsableStatic, AsksIUsableAndNeverReplacesTheCallersList)
{
    UsableStatic usable;
    Variant gauge(pw::makeRef<Gauge>());
    // The 5 is a marker: had Gauge's list reached this variable, it would hold an object and the
    // last check would fail.
    Variant callersList(5);
    EXPECT_FALSE(usable.Usable(gauge, callersList));
    EXPECT_TRUE(usable.IsNull(gauge));
    EXPECT_TRUE(usable.IsError(gauge, callersList));
    EXPECT_EQ(callersList.toLong(), 5);
}
