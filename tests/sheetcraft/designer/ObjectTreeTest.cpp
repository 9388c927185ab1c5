// Copies of whole object trees: new identities everywhere, the source's
// lists untouched, and optional marking of each source with its copy.

#include "DesignerEdit.h"

#include "sheetcraft/model/Url.h"

#include <QSet>

using namespace designertest;

namespace {

// G holding text a and group H, H holding text b.
pw::Ref<IWSObject> threeLevels()
{
    auto g = groupObject("G");
    g->Children()->Add(textObject("a"));
    auto h = groupObject("H");
    h->Children()->Add(textObject("b"));
    g->Children()->Add(h);
    return g;
}

// Visits a parent before its children and these in list order, so threeLevels gives G, a, H, b.
// The tests pair source and copy by this order. An object without a child list is visited as a
// leaf.
void walk(const pw::Ref<IWSObject>& o, const std::function<void(IWSObject&)>& f)
{
    f(*o);
    if (const auto list = o->existingChildren())
        for (int32_t i = 0; i < list->Count(); ++i) walk(list->Item(i), f);
}

QStringList guidsOf(const pw::Ref<IWSObject>& o)
{
    QStringList out;
    walk(o, [&](IWSObject& x) { out << x.GUID(); });
    return out;
}

using ObjectTree = DesignerEdit;

}  // namespace

TEST_F(ObjectTree, ACopyHasNewGuidsEverywhereAndLeavesTheSourceAsItWas)
{
    const pw::Ref<IWSObject> source = threeLevels();
    const QStringList before = guidsOf(source);
    int32_t sets = 0;
    const pw::Ref<IWSObject> one = ui->CloneWsObjectTree(source, false, sets);
    const pw::Ref<IWSObject> two = ui->CloneWsObjectTree(source, false, sets);
    EXPECT_EQ(guidsOf(source), before);
    QSet<QString> all;
    for (const auto& tree : {source, one, two})
        for (const QString& g : guidsOf(tree)) all.insert(g);
    // Three trees of four objects make 12 different GUIDs. One GUID shared between source and
    // copies, or between the two copies, would leave the set smaller.
    EXPECT_EQ(all.size(), 12);
    EXPECT_EQ(guidsOf(one).size(), 4);
    // The source's lists still hold the source's children, and no copy shares one.
    QSet<const IWSObject*> sourceObjects, copyObjects;
    walk(source, [&](IWSObject& x) { sourceObjects.insert(&x); });
    walk(one, [&](IWSObject& x) { copyObjects.insert(&x); });
    EXPECT_FALSE(sourceObjects.intersects(copyObjects));
    // Item(1) is H and its Item(0) is b, so the deepest level is reached in both trees.
    EXPECT_EQ(source->Children()->Item(1)->Children()->Item(0)->Name(), "b");
    EXPECT_EQ(one->Children()->Item(1)->Children()->Item(0)->Name(), "b");
    // Without marking nothing is recorded and no Templete changes.
    EXPECT_EQ(sets, 0);
    walk(source, [](IWSObject& x) { EXPECT_TRUE(x.Templete().isEmpty()); });
}

TEST_F(ObjectTree, MarkingNamesEachCopyInItsSourceAndRecordsOneSetEach)
{
    const pw::Ref<IWSObject> source = threeLevels();
    // Every source is locked, so that the copies' LockMode of 0 below is a change made by the
    // marking and not a value carried over.
    walk(source, [](IWSObject& x) { x.LetLockMode(3); });
    int32_t count = 0;
    std::vector<pw::Ref<pPropChanges>> sets;
    const pw::Ref<IWSObject> copy = ui->CloneWsObjectTree(source, true, count, &sets);
    EXPECT_EQ(count, 4);
    ASSERT_EQ(sets.size(), 4u);
    std::vector<IWSObject*> sources, copies;
    walk(source, [&](IWSObject& x) { sources.push_back(&x); });
    walk(copy, [&](IWSObject& x) { copies.push_back(&x); });
    // Both trees have the same shape, so index i names an object and its own copy. The recorded
    // sets follow the same order, parent first, and each belongs to the source, whose Templete is
    // what changed.
    for (size_t i = 0; i < sources.size(); ++i) {
        EXPECT_EQ(sources[i]->Templete(), copies[i]->GUID());
        EXPECT_EQ(copies[i]->TagLockMode(), 7);
        EXPECT_EQ(copies[i]->LockMode(), 0);
        EXPECT_EQ(sets[i]->WsObj().get(), sources[i]);
        EXPECT_EQ(sets[i]->Item(0).PropName, "Templete");
    }
    // Without a list the marking happens and nothing is recorded.
    int32_t none = 0;
    // A second marking replaces the first, so the source then names the newer copy. The count
    // stays 0 because it counts recorded sets, not marked objects.
    const pw::Ref<IWSObject> again = ui->CloneWsObjectTree(source, true, none);
    EXPECT_EQ(none, 0);
    EXPECT_EQ(source->Templete(), again->GUID());
}

TEST_F(ObjectTree, ANestedComponentInstanceIsMarkedButNotItsContent)
{
    const pw::Ref<IWSObject> source = threeLevels();
    const pw::Ref<IWSObject> instance = source->Children()->Item(1);  // H
    // With a source file and a Templete, H counts as an instance of a component, and marking goes
    // no deeper than H itself.
    instance->Url()->SetValue(qoSrcFile, QStringLiteral("/components/h.pg"));
    instance->LetTemplete(QStringLiteral("{old}"));
    const pw::Ref<IWSObject> inner = instance->Children()->Item(0);
    inner->LetTemplete(QStringLiteral("{inner}"));
    inner->LetLockMode(2);
    inner->LetTagLockMode(1);
    int32_t count = 0;
    std::vector<pw::Ref<pPropChanges>> sets;
    const pw::Ref<IWSObject> copy = ui->CloneWsObjectTree(source, true, count, &sets);
    const pw::Ref<IWSObject> instanceCopy = copy->Children()->Item(1);
    // H's old mark gives way to the GUID of its copy, while b keeps {inner}.
    EXPECT_EQ(instance->Templete(), instanceCopy->GUID());
    EXPECT_EQ(inner->Templete(), "{inner}");
    const pw::Ref<IWSObject> innerCopy = instanceCopy->Children()->Item(0);
    // The content of the instance is still copied with new GUIDs; only the marking is skipped, so
    // b's copy keeps the lock values 2 and 1 that a marked copy would have lost.
    EXPECT_NE(innerCopy->GUID(), inner->GUID());
    EXPECT_EQ(innerCopy->LockMode(), 2);
    EXPECT_EQ(innerCopy->TagLockMode(), 1);
    // G, a and H are recorded; b is not.
    EXPECT_EQ(count, 3);
}
