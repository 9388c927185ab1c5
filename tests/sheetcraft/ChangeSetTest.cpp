/*
 * Covers sets of recorded property changes: what AddPropChange decides to record, and what
 * applying and cancelling a set does to its owner. A record holds a property name, a kind, and the
 * old and new value; applying writes the new values through the owner, cancelling writes the old
 * ones back. A set may also hold another set, which acts on its own owner. The last test covers
 * the shared static object, whose Rebirth copies style from one object to another.
 */
#include "SheetcraftTestSupport.h"

#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/pPropChanges.h"

#include <gtest/gtest.h>

using namespace sheetcraft;
using namespace sctest;
using namespace sheetcraft::modUnDoReDoFuncs;

namespace {

// The owner is given before any record is added, as a nested set is applied to the owner it
// carries and not to that of the outer set.
pw::Ref<pPropChanges> setFor(const pw::Ref<IWSObject>& owner)
{
    auto set = pw::makeRef<pPropChanges>();
    set->SetWsObj(owner);
    return set;
}

}  // namespace

// Each case starts with a new set, so the count after one call is 1 if the change was recorded and
// 0 if it was dropped.
TEST(ChangeSet, RecordsOnlyWhatDiffersUnderItsKind)
{
    // u1 and u2 differ only in the case of the path and count as equal Urls, while other has the
    // same path but another source type and counts as different.
    auto u1 = url(qoSrcFile, "a.jpg"), u2 = url(qoSrcFile, "A.JPG"), other = url(qoSrcAutoFile, "a.jpg");
    auto link1 = pw::makeRef<SuperLink>(), link2 = pw::makeRef<SuperLink>();
    auto o1 = object(), o2 = object();
    struct Case {
        const char* what;
        int32_t kind;
        pw::Variant current, next;
        bool records;
    };
    // The kind picks the comparison. Kind 0 compares texts with case, so abc to ABC is recorded;
    // kind 1 compares numbers by value, so 3 and 3.0 are equal; kind 4 compares Urls and links by
    // content and other objects by identity. Kind 5 has no comparison and is recorded even for 1
    // and 1.
    const Case cases[] = {
        {"texts in other case", 0, pw::Variant("abc"), pw::Variant("ABC"), true},
        {"equal texts", 0, pw::Variant("abc"), pw::Variant("abc"), false},
        {"equal numbers", 1, pw::Variant(int32_t(3)), pw::Variant(3.0), false},
        {"other numbers", 1, pw::Variant(int32_t(3)), pw::Variant(int32_t(4)), true},
        {"equal truth values", 2, pw::Variant(true), pw::Variant(true), false},
        {"equal Urls", 4, pw::Variant(u1), pw::Variant(u2), false},
        {"Urls of other types", 4, pw::Variant(u1), pw::Variant(other), true},
        {"Nothing and a Url", 4, pw::Variant(nullptr), pw::Variant(u1), true},
        {"a Url and Nothing", 4, pw::Variant(u1), pw::Variant(nullptr), true},
        {"Nothing and Nothing", 4, pw::Variant(nullptr), pw::Variant(nullptr), false},
        {"equal links", 4, pw::Variant(link1), pw::Variant(link2), false},
        {"two other objects", 4, pw::Variant(o1), pw::Variant(o2), true},
        {"the same object", 4, pw::Variant(o1), pw::Variant(o1), false},
        {"an unused kind", 5, pw::Variant(int32_t(1)), pw::Variant(int32_t(1)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto set = setFor(object());
        AddPropChange(set, QStringLiteral("P"), c.kind, c.current, c.next);
        // This has to be an ASSERT: with an empty set, Item(0) below would raise an error instead
        // of reporting the failed case.
        ASSERT_EQ(set->Count(), c.records ? 1 : 0);
        if (!c.records) continue;
        const PropChange record = set->Item(0);
        EXPECT_EQ(record.PropName, QStringLiteral("P"));
        EXPECT_EQ(record.Kind, c.kind);
        // A record keeps the given object itself, not a copy, so that cancelling can put the same
        // instance back.
        if (c.kind == 4) {
            EXPECT_TRUE(record.NewValue.toObject() == c.next.toObject());
            EXPECT_TRUE(record.OldValue.toObject() == c.current.toObject());
        } else {
            EXPECT_EQ(record.NewValue.toString(), c.next.toString());
            EXPECT_EQ(record.OldValue.toString(), c.current.toString());
        }
    }
}

TEST(ChangeSet, CancellingRunsBackwardsSoATwiceChangedValueIsRestored)
{
    // Undone first to last, the set below came back with 2, the value in
    // between, instead of 1.
    auto o = object();
    o->LetBorderWidth(1);
    auto set = setFor(o);
    // The two records form a chain, 1 to 2 and 2 to 3. Applying in order leaves 3; cancelling
    // takes the second record first, writes 2, then writes 1 from the first.
    AddPropChange(set, QStringLiteral("BorderWidth"), 1, int32_t(1), int32_t(2));
    AddPropChange(set, QStringLiteral("BorderWidth"), 1, int32_t(2), int32_t(3));
    EXPECT_TRUE(o->ApplyChanges(set));
    EXPECT_EQ(o->BorderWidth(), 3);
    EXPECT_TRUE(o->CancelApplyChanges(set));
    EXPECT_EQ(o->BorderWidth(), 1);
}

TEST(ChangeSet, NestedSetsGoToTheirOwnOwnerAndEmptySetsDoNothing)
{
    auto outer = object(QStringLiteral("outer")), inner = object(QStringLiteral("inner"));
    auto innerSet = setFor(inner);
    AddPropChange(innerSet, QStringLiteral("Name"), 0, QStringLiteral("inner"), QStringLiteral("renamed"));
    auto link = pw::makeRef<SuperLink>();
    link->LetAction(qoSLAPrev);
    auto set = setFor(outer);
    // A nested set takes one place in the outer set, as a record of kind 4, so the count below is
    // 2 with the link change.
    set->Add2(innerSet);
    AddPropChange(set, QStringLiteral("SuperLink"), 4, pw::Variant(outer->SuperLink()), pw::Variant(link));
    ASSERT_EQ(set->Count(), 2);
    EXPECT_EQ(set->Item(0).PropName, QStringLiteral("1"));
    EXPECT_EQ(set->Item(0).Kind, 4);
    // Taken before the set is applied, so that the check after cancelling can tell the original
    // link from an equal new one.
    const pw::Ref<SuperLink> oldLink = outer->SuperLink();

    EXPECT_TRUE(ApplyPropChanges(outer, set));
    EXPECT_EQ(inner->Name(), QStringLiteral("renamed"));
    EXPECT_EQ(outer->Name(), QStringLiteral("outer"));
    EXPECT_TRUE(outer->SuperLink() == link);
    EXPECT_TRUE(CancelPropChanges(outer, set));
    EXPECT_EQ(inner->Name(), QStringLiteral("inner"));
    EXPECT_TRUE(outer->SuperLink() == oldLink);

    auto empty = setFor(outer);
    // False means that nothing was applied; an empty set and a null one are both accepted without
    // an error.
    EXPECT_FALSE(ApplyPropChanges(outer, empty));
    EXPECT_FALSE(CancelPropChanges(outer, nullptr));
    EXPECT_FALSE(outer->ApplyChanges(nullptr));
    EXPECT_EQ(outer->Name(), QStringLiteral("outer"));

    // Two records allow the indexes 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(testsupport::errorOf([&] { set->Item(2); }), pw::err::kSubscriptOutOfRange);
    EXPECT_EQ(testsupport::errorOf([&] { set->Item(-1); }), pw::err::kSubscriptOutOfRange);
    auto unknown = setFor(outer);
    // Recording does not check the name. The error comes only when the set is applied and the name
    // is looked up on the owner.
    AddPropChange(unknown, QStringLiteral("NoSuchProperty"), 1, int32_t(1), int32_t(2));
    EXPECT_EQ(testsupport::errorOf([&] { outer->ApplyChanges(unknown); }), pw::err::kMemberNotFound);
}

// The source has 5 and 6 as transparencies, yet the target ends with 0 and 255, and its position
// and size stay at 0: the style part covers the colours, the border width and the border style.
TEST(ChangeSet, StaticRebirthCopiesTheStyleWithoutTransparencies)
{
    auto from = object(), to = object();
    from->LetBackColor(1);
    from->LetBorderColor(2);
    from->LetBorderWidth(3);
    from->LetBorderStyle(4);
    from->LetBackTransparency(5);
    from->LetBorderTransparency(6);
    from->SetRect(7, 8, 9, 10);
    iwsObjectStatic()->Rebirth(to, from, qoWOCPartStyle);
    EXPECT_EQ(to->BackColor(), 1);
    EXPECT_EQ(to->BorderColor(), 2);
    EXPECT_EQ(to->BorderWidth(), 3);
    EXPECT_EQ(to->BorderStyle(), 4);
    EXPECT_EQ(to->BackTransparency(), 0);
    EXPECT_EQ(to->BorderTransparency(), 255);
    EXPECT_EQ(to->Left(), 0);
    EXPECT_EQ(to->Width(), 0);
    // Each call returns the same shared instance.
    EXPECT_TRUE(iwsObjectStatic() == iwsObjectStatic());
    // A null target must be tolerated; the test passes if the call returns without an error.
    iwsObjectStatic()->Rebirth(nullptr, from, qoWOCPartAll);
}
