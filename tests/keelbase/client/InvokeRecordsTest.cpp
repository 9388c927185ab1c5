// The remote-call records: the argument list's look-ups and edits, the
// value-class protocol and both serializers.

#include "keelbase/client/WebServiceInvoke.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using keelbase::WebServiceInvoke;
using keelbase::WebServiceInvokeArg;
using keelbase::WebServiceInvokeArgs;
using pw::Variant;

// Builds a separate record on each call, so two calls with the same name still give different
// objects. The identity look-ups below depend on that: an outsider named "x" must not be taken for
// the listed "x".
pw::Ref<WebServiceInvokeArg> arg(const QString& name, const Variant& value)
{
    auto a = pw::makeRef<WebServiceInvokeArg>();
    a->LetName(name);
    a->LetValue(value);
    return a;
}

TEST(InvokeRecords, ANewCallHasAnEmptyArgumentList)
{
    auto call = pw::makeRef<WebServiceInvoke>();
    ASSERT_TRUE(call->Args());
    EXPECT_EQ(call->Args()->Count(), 0);
}

TEST(InvokeRecords, TheListFindsByPositionNameAndIdentity)
{
    auto list = pw::makeRef<WebServiceInvokeArgs>();
    auto first = arg(u"x"_qs, Variant(1));
    auto second = arg(u"X"_qs, Variant(2));
    // Add returns the position it filled, and -1 for a null record, which leaves the count at 2.
    EXPECT_EQ(list->Add(first), 0);
    EXPECT_EQ(list->Add(second), 1);
    EXPECT_EQ(list->Add(nullptr), -1);
    struct Case {
        const char* name;
        Variant index;
        int32_t at;
    };
    const auto outsider = arg(u"x"_qs, Variant(3));
    // An integer of any width shown here counts as a position, but the double 1.0 finds nothing
    // although position 1 is filled. Positions start at 0, so with two records 2 is already past
    // the end.
    for (const Case& c : {Case{"name, first of two", Variant(u"x"_qs), 0}, Case{"position", Variant(int16_t(1)), 1},
                          Case{"the object", Variant(pw::Ref<pw::Object>(second)), 1},
                          Case{"an object not in the list", Variant(pw::Ref<pw::Object>(outsider)), -1},
                          Case{"a floating-point number", Variant(1.0), -1}, Case{"past the end", Variant(2), -1}}) {
        // c is const, and IndexOf and Item each get their own copy, so nothing the first call does
        // to its argument can reach the second.
        Variant index = c.index;
        EXPECT_EQ(list->IndexOf(index), c.at) << c.name;
        Variant again = c.index;
        EXPECT_EQ(list->Item(again).get(), c.at < 0 ? nullptr : (c.at == 0 ? first.get() : second.get())) << c.name;
    }
    // Renaming keeps the key.
    first->LetName(u"renamed"_qs);
    // The list goes on answering to the name the record had when it was added: "x" still gives 0,
    // while the new name gives -1.
    Variant renamed(u"renamed"_qs), old(u"x"_qs);
    EXPECT_EQ(list->IndexOf(renamed), -1);
    EXPECT_EQ(list->IndexOf(old), 0);
    // Remove by name takes the first; Insert and RemoveAt at Count do nothing.
    list->Insert(list->Count(), outsider);
    list->RemoveAt(list->Count());
    EXPECT_EQ(list->Count(), 2);
    Variant byName(u"x"_qs);
    list->Remove(byName);
    ASSERT_EQ(list->Count(), 1);
    // With the first record removed, the second moves down from position 1 to 0.
    Variant zero(0);
    EXPECT_EQ(list->Item(zero).get(), second.get());
    auto empty = pw::makeRef<WebServiceInvokeArgs>();
    // In an empty list 0 equals Count, so this insert is dropped as well; a list gets its first
    // record through Add.
    empty->Insert(0, outsider);
    EXPECT_EQ(empty->Count(), 0);
}

TEST(InvokeRecords, TypeCodesAndSharedClones)
{
    auto call = pw::makeRef<WebServiceInvoke>();
    // An object value reports type code 9 and a string value 8.
    call->LetReturnValue(Variant(pw::Ref<pw::Object>(pw::makeRef<WebServiceInvokeArgs>())));
    EXPECT_EQ(call->ReturnType(), 9);
    EXPECT_EQ(arg(u"a"_qs, Variant(u"t"_qs))->VarType(), 8);
    auto clone = pw::refCast<WebServiceInvoke>(call->Clone());
    ASSERT_TRUE(clone);
    // The clone holds the same argument list, not a copy, so a record added through the clone
    // shows up in the original call.
    clone->Args()->Add(arg(u"shared"_qs, Variant(1)));
    Variant name(u"shared"_qs);
    EXPECT_TRUE(call->Args()->Contains(name));
}

TEST(InvokeRecords, EachClassRoundTripsThroughBothSerializers)
{
    testsupport::ScopedCoreApp app;
    auto call = pw::makeRef<WebServiceInvoke>();
    call->LetName(u"Join"_qs);
    call->LetInvokeKind(3);
    call->LetReturnValue(Variant(u"abc"_qs));
    call->LetNewValue(Variant(int32_t(7)));
    call->LetInvokeResult(5);
    call->Args()->Add(arg(u"a"_qs, Variant(u"one"_qs)));
    // 2.5 has an exact binary form, so the comparison after the round trip can be for equality.
    call->Args()->Add(arg(u"b"_qs, Variant(2.5)));
    for (bool xml : {false, true}) {
        auto back = pw::makeRef<WebServiceInvoke>();
        if (xml)
            back->Deserialize(call->Serialize());
        else
            back->DeserializeFromStream(call->SerializeToStream());
        EXPECT_EQ(back->Name(), u"Join"_qs) << xml;
        EXPECT_EQ(back->InvokeKind(), 3) << xml;
        EXPECT_EQ(back->ReturnValue().toString(), u"abc"_qs) << xml;
        EXPECT_EQ(back->NewValue().toLong(), 7) << xml;
        EXPECT_EQ(back->InvokeResult(), 5) << xml;
        ASSERT_TRUE(back->Args()) << xml;
        ASSERT_EQ(back->Args()->Count(), 2) << xml;
        // Looking up by name checks that the rebuilt list has its keys again, not just its records
        // in order.
        Variant second(u"b"_qs);
        pw::Ref<WebServiceInvokeArg> b = back->Args()->Item(second);
        ASSERT_TRUE(b) << xml;
        EXPECT_EQ(b->Value().toDouble(), 2.5) << xml;
    }
}

}  // namespace
