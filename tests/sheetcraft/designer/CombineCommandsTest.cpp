// Inner grouping of buttons and combining layers through the designer's
// entry points, with their undo and redo.

#include "DesignerEdit.h"
#include "SavedItems.h"

#include "PageDump.h"
#include "sheetcraft/model/modCreator.h"

#include <QTemporaryDir>

#include <functional>

#include "sheetcraft/designer/CombineCommands.h"
#include "sheetcraft/kinds/Button.h"
#include "sheetcraft/kinds/Combination.h"
#include "sheetcraft/model/WsObjects.h"

using namespace designertest;

namespace {

// Turns the state of the page into short strings, so a test can take one before a command and
// compare the whole of it after undo and redo. Layers and model objects are read separately, by
// tree() and objectPlace(), because a command has to move both.
struct CombineCommands : DesignerEdit {
    // The layer tree under the page layer: names without braces, rectangles
    // relative to the parent, "+" for a group container.
    static QString tree(const pw::Ref<layerdeck::qoLayer>& layer)
    {
        // Goes down through the children, with a level's content in round brackets. A page with
        // text A and a group G of two texts reads "A@10,10 G+@200,200(X@0,0 Y@150,100)".
        QStringList parts;
        for (const auto& l : layer->Children()->snapshot()) {
            // Drops the first and last character, the braces of names like "{A}".
            QString name = l->Name().mid(1, l->Name().size() - 2);
            if (l->IsCombinationContainer()) name += u'+';
            QString text = QStringLiteral("%1@%2,%3").arg(name).arg(l->left(layerdeck::qoPosRtParent)).arg(
                l->Top(layerdeck::qoPosRtParent));
            if (l->Children()->Count() > 0) text += u'(' + tree(l) + u')';
            parts << text;
        }
        return parts.join(u' ');
    }
    QString tree() { return tree(ui->Layer()); }
    // Each object's lock mode, depth first.
    static QString locks(const pw::Ref<layerdeck::qoLayer>& layer)
    {
        // A layer without an object adds nothing itself, but its children are still visited.
        QString text;
        for (const auto& l : layer->Children()->snapshot()) {
            const pw::Variant tag = l->TagVariant();
            if (const auto o = tag.isObject() ? pw::refCast<IWSObject>(tag.toObject()) : nullptr)
                text += QString::number(o->LockMode()) + u' ';
            text += locks(l);
        }
        return text;
    }
    // Only the page layer's direct children, from first to last, with braces kept. This shows a
    // change in stacking that positions alone would hide.
    QString order()
    {
        QStringList names;
        for (const auto& l : ui->Layer()->Children()->snapshot()) names << l->Name();
        return names.join(u',');
    }
    QString objectPlace(const pw::Ref<IWSObject>& o) { return QStringLiteral("%1,%2").arg(o->Left()).arg(o->Top()); }
};

pw::Ref<Page> pageOfTexts(std::initializer_list<std::tuple<const char*, int, int>> texts)
{
    // All texts are 100 by 50, which the bounds expected in the tests rely on.
    auto p = emptyPage(QStringLiteral("P"));
    for (const auto& [name, l, t] : texts) p->Children()->Add(textObject(name, l, t, 100, 50));
    return p;
}

// A page holding button Btn (a text T inside) and, in group G, button In
// (a text U inside) beside text V.
pw::Ref<Page> pageWithButtons()
{
    auto p = emptyPage(QStringLiteral("P"));
    auto btn = buttonObject("Btn", 10, 10, 120, 60);
    btn->Children()->Add(textObject("T", 5, 5, 50, 20));
    p->Children()->Add(btn);
    auto g = groupObject("G", 200, 200, 300, 200);
    // Positions inside a container are relative to it: In sits at 10,10 in G, which is 210,210 on
    // the page.
    auto in = buttonObject("In", 10, 10, 120, 60);
    in->Children()->Add(textObject("U", 5, 5, 50, 20));
    g->Children()->Add(in);
    g->Children()->Add(textObject("V", 150, 10, 100, 50));
    p->Children()->Add(g);
    return p;
}

}  // namespace

TEST_F(CombineCommands, AggregatingAndSplittingGoBackAndForth)
{
    struct Case {
        bool split;  // the command splits; else it aggregates after a split
        const char* tip;
    };
    for (const Case& c : {Case{true, "分拆内部组合"}, Case{false, "内部组合"}}) {
        load(pageWithButtons());
        const auto btn = pw::refCast<Button>(object("Btn"));
        if (!c.split) {  // a new button is aggregated: split it first, unrecorded
            // The state is kept in two places, the button's flag and its layer's hit testing, and
            // both have to be changed for a consistent split button.
            btn->LetIsChildrenAggregated(false);
            layer("Btn")->LetCanHittestChildren(true);
        }
        select({"Btn"});
        // "1/0" is an aggregated button whose children cannot be hit, "0/1" a split one whose
        // children can.
        auto state = [&] {
            return QStringLiteral("%1/%2").arg(btn->IsChildrenAggregated()).arg(layer("Btn")->CanHittestChildren());
        };
        const QString before = state();
        if (c.split)
            ui->ResolveCancelAggregate();
        else
            ui->ResolveAggregate();
        const QString after = state();
        EXPECT_NE(before, after);
        EXPECT_EQ(after, c.split ? "0/1" : "1/0");
        ASSERT_EQ(list->Count(), 1);
        EXPECT_EQ(last()->GetType(), qoURAggregate);
        EXPECT_EQ(last()->UnDoTip(), QStringLiteral("撤销 ") + QString::fromUtf8(c.tip));
        EXPECT_EQ(last()->ReDoTip(), QStringLiteral("重做 ") + QString::fromUtf8(c.tip));
        // Undo and redo are compared through the same pair of flags, so a command that restored
        // only one of them would fail.
        ui->UnDo();
        EXPECT_EQ(state(), before);
        ui->ReDo();
        EXPECT_EQ(state(), after);
        ui->Destroy();
        // Starts the next case with a new designer and an empty undo list, so that a count of 1
        // again means this case's command.
        ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, list = pw::makeRef<UnDoReDoList>()));
    }
}

TEST_F(CombineCommands, TheInnerSelectionOfAGroupIsTheButtonAggregated)
{
    load(pageWithButtons());
    // Selects G as the outer layer with In as the selection inside it. FirstSelect still gives G,
    // so the command has to look further in to find the button.
    ws()->SelectLayerWithLyInCombination(layer("G"), layer("In"), false);
    ASSERT_EQ(ws()->FirstSelect(), layer("G"));
    const auto in = pw::refCast<Button>(object("In"));
    ui->ResolveCancelAggregate();
    EXPECT_FALSE(in->IsChildrenAggregated());
    EXPECT_TRUE(layer("In")->CanHittestChildren());
    ASSERT_EQ(list->Count(), 1);
    // Undo has to act on the button that the command recorded, not on whatever is selected when it
    // runs.
    ws()->SelectLayer(layer("Btn"), false);  // elsewhere meanwhile
    ui->UnDo();
    EXPECT_TRUE(in->IsChildrenAggregated());
    EXPECT_FALSE(layer("In")->CanHittestChildren());
    EXPECT_TRUE(pw::refCast<Button>(object("Btn"))->IsChildrenAggregated());  // untouched
    ui->ReDo();
    EXPECT_FALSE(in->IsChildrenAggregated());
}

TEST_F(CombineCommands, CombiningThreeSiblingsAndUndoingIt)
{
    // D stands between B and C in the order and is not selected, so undo has to put C back behind
    // D, not just add the three at the end.
    load(pageOfTexts({{"A", 10, 10}, {"B", 200, 10}, {"D", 400, 400}, {"C", 10, 200}}));
    const QString orderBefore = order(), treeBefore = tree();
    // Selected in another order than they have on the page.
    select({"B", "A", "C"});
    ui->ResolveCombinate();
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(last()->GetType(), qoURCombine);
    EXPECT_EQ(last()->UnDoTip(), QStringLiteral("撤销 组合"));
    EXPECT_EQ(last()->ReDoTip(), QStringLiteral("重做 组合"));
    const auto container = ws()->FirstSelect();
    ASSERT_TRUE(container && container->IsCombinationContainer());
    // The new container layer carries the new group object, and both go by the same GUID.
    const auto group = pw::refCast<Combination>(container->TagVariant().toObject());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->GUID(), container->Name());
    // 36 characters of GUID and two braces.
    EXPECT_EQ(container->Name().size(), 38);  // a new GUID
    // The union of the three rectangles: from 10,10 to B's right edge at 200+100 and C's bottom
    // edge at 200+50, which gives a width of 290 and a height of 240.
    EXPECT_EQ(QStringLiteral("%1,%2,%3,%4").arg(group->Left()).arg(group->Top()).arg(group->Width()).arg(
                  group->Height()),
              "10,10,290,240");
    EXPECT_EQ(objectPlace(object("A")), "0,0");
    // Members become relative to the group: B goes from 200 to 200-10 across, and C likewise to
    // 190 down.
    EXPECT_EQ(objectPlace(object("B")), "190,0");
    EXPECT_EQ(objectPlace(object("C")), "0,190");
    EXPECT_EQ(object("A")->LockMode() & 3, 3);  // locked inside the group
    const QString name = container->Name(), treeAfter = tree();

    ui->UnDo();
    EXPECT_EQ(order(), orderBefore);
    // Both the layers and the objects have to return to page coordinates, hence the tree and the
    // single places below.
    EXPECT_EQ(tree(), treeBefore);
    EXPECT_EQ(objectPlace(object("B")), "200,10");
    EXPECT_EQ(objectPlace(object("C")), "10,200");
    EXPECT_EQ(object("A")->LockMode() & 3, 0);

    ui->ReDo();
    EXPECT_EQ(tree(), treeAfter);
    const auto again = ws()->FirstSelect();
    ASSERT_TRUE(again);
    // Redo brings back the same group, with its GUID and the very object of the first run, so
    // later commands that refer to it stay valid.
    EXPECT_EQ(again->Name(), name);
    EXPECT_EQ(again->TagVariant().toObject().get(), static_cast<pw::Object*>(group.get()));
    EXPECT_EQ(objectPlace(object("B")), "190,0");
}

TEST_F(CombineCommands, UndoingACancelledCombinationBringsTheGroupBack)
{
    auto p = emptyPage(QStringLiteral("P"));
    p->Children()->Add(textObject("A", 10, 10, 100, 50));
    auto g = groupObject("G", 200, 200, 300, 200);
    // A name that differs from the default, to see that undo restores the group itself and not a
    // new one made from its members.
    g->LetName(QStringLiteral("kept"));
    g->Children()->Add(textObject("X", 0, 0, 100, 50));
    g->Children()->Add(textObject("Y", 150, 100, 100, 50));
    p->Children()->Add(g);
    p->Children()->Add(textObject("B", 10, 300, 100, 50));
    load(p);
    const QString orderBefore = order(), treeBefore = tree();
    select({"G"});
    ui->ResolveCancelCombinate();
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(last()->GetType(), qoURCancelCombine);
    EXPECT_EQ(last()->UnDoTip(), QStringLiteral("撤销 取消组合"));
    EXPECT_EQ(last()->ReDoTip(), QStringLiteral("重做 取消组合"));
    EXPECT_FALSE(layer("G"));
    // The members get page coordinates: Y goes to 200+150, 200+100. They are placed after B, at
    // the end, not where the group stood.
    EXPECT_EQ(tree(), "A@10,10 B@10,300 X@200,200 Y@350,300");
    EXPECT_EQ(objectPlace(object("Y")), "350,300");
    const QString treeAfter = tree();

    ui->UnDo();
    EXPECT_EQ(order(), orderBefore);
    EXPECT_EQ(tree(), treeBefore);
    ASSERT_TRUE(layer("G"));
    // The layer is made again but has to carry the original group object.
    EXPECT_EQ(layer("G")->TagVariant().toObject().get(), static_cast<pw::Object*>(g.get()));
    EXPECT_EQ(g->Name(), "kept");
    EXPECT_EQ(objectPlace(g), "200,200");
    // Y is relative to the group once more.
    EXPECT_EQ(objectPlace(object("Y")), "150,100");

    ui->ReDo();
    EXPECT_EQ(tree(), treeAfter);
    EXPECT_FALSE(layer("G"));
}

TEST_F(CombineCommands, ACombineThenItsCancelUndoBothWays)
{
    load(pageOfTexts({{"A", 10, 10}, {"B", 200, 10}, {"C", 10, 200}}));
    const QString treeBefore = tree();
    select({"A", "B"});
    ui->ResolveCombinate();
    const QString combined = tree();
    // Needs no selection of its own, because combining leaves the new container selected.
    ui->ResolveCancelCombinate();
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(objectPlace(object("B")), "200,10");
    // Takes back the cancel first. That needs the group made by the combine, so the two commands
    // have to agree on the same container.
    ui->UnDo();
    EXPECT_EQ(tree(), combined);
    ui->UnDo();
    EXPECT_EQ(tree(), treeBefore);
    ui->ReDo();
    EXPECT_EQ(tree(), combined);
    // The second redo cancels a group that the first redo has just brought back.
    ui->ReDo();
    EXPECT_EQ(objectPlace(object("B")), "200,10");
}

namespace {

// Groups nested levels deep, the innermost holding a text.
pw::Ref<Page> pageWithNestedGroups(int levels)
{
    // The text counts as the last level, so there is one group fewer than levels. With 3, N2 holds
    // the text and N1 holds N2; with 1 there is no group.
    auto p = emptyPage(QStringLiteral("P"));
    pw::Ref<IWSObject> inner = textObject("Deep", 1, 1, 10, 10);
    // Works from the inside outwards, so N1 ends up as the outermost group, the one the tests
    // select.
    for (int i = levels - 1; i >= 1; --i) {
        auto g = groupObject(QStringLiteral("N%1").arg(i), 1, 1, 400, 400);
        g->Children()->Add(inner);
        inner = g;
    }
    p->Children()->Add(inner);
    p->Children()->Add(textObject("Side", 500, 500, 50, 50));
    return p;
}

}  // namespace

TEST_F(CombineCommands, FailedPreconditionsRecordNothing)
{
    // Each case brings its page, its selection and the entry point to call. The selection is a
    // function because layers exist only after the page has been loaded.
    struct Case {
        const char* what;
        std::function<pw::Ref<Page>()> page;
        std::function<void(CombineCommands&)> select;
        void (UI::*resolve)();
    };
    const Case cases[] = {
        {"combine, nothing selected", [] { return pageOfTexts({{"A", 10, 10}, {"B", 200, 10}}); },
         [](CombineCommands& t) { t.ws()->ClearSelection(false); }, &UI::ResolveCombinate},
        {"combine inside a group", pageWithButtons,
         [](CombineCommands& t) { t.ws()->SelectLayer(t.layer("V"), false); }, &UI::ResolveCombinate},
        {"combine the page layer", [] { return pageOfTexts({{"A", 10, 10}}); },
         [](CombineCommands& t) { t.ws()->SelectLayer(t.ui->Layer(), false); }, &UI::ResolveCombinate},
        {"combine past the nesting limit", [] { return pageWithNestedGroups(kMaxNesting); },
         [](CombineCommands& t) { t.select({"N1", "Side"}); }, &UI::ResolveCombinate},
        {"cancel, nothing selected", pageWithButtons, [](CombineCommands& t) { t.ws()->ClearSelection(false); },
         &UI::ResolveCancelCombinate},
        {"cancel a text", pageWithButtons, [](CombineCommands& t) { t.select({"Btn"}); },
         &UI::ResolveCancelCombinate},
        {"cancel a group and a button", pageWithButtons, [](CombineCommands& t) { t.select({"G", "Btn"}); },
         &UI::ResolveCancelCombinate},
        {"aggregate a group", pageWithButtons, [](CombineCommands& t) { t.select({"G"}); },
         &UI::ResolveAggregate},
        {"split a text", [] { return pageOfTexts({{"A", 10, 10}}); }, [](CombineCommands& t) { t.select({"A"}); },
         &UI::ResolveCancelAggregate},
        {"split, nothing selected", pageWithButtons, [](CombineCommands& t) { t.ws()->ClearSelection(false); },
         &UI::ResolveCancelAggregate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.page());
        c.select(*this);
        // Taken after the selection is made, so that only the command's own effect is compared.
        const QString before = tree(), locksBefore = locks(ui->Layer());
        (ui.get()->*c.resolve)();
        EXPECT_EQ(tree(), before);
        EXPECT_EQ(list->Count(), 0);
        // Combining locks its members, so a refusal that came too late could leave locks behind on
        // an otherwise unchanged tree.
        EXPECT_EQ(locks(ui->Layer()), locksBefore);
        // True for the page with buttons and a group, where the aggregation flag and the group's
        // members could also have been touched.
        if (before.contains("Btn")) {
            EXPECT_TRUE(pw::refCast<Button>(object("Btn"))->IsChildrenAggregated());
            EXPECT_EQ(object("G")->Children()->Count(), 2);  // no second object for the group
        }
        ui->Destroy();
        // A new designer and undo list for each case, so that a command recorded by one cannot
        // show in the next.
        ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, list = pw::makeRef<UnDoReDoList>()));
    }
}

TEST_F(CombineCommands, OneLevelWithinTheLimitStillCombines)
{
    // Combining adds one level around N1: kMaxNesting - 1 levels become exactly kMaxNesting, which
    // is still allowed. The refused case above starts with one level more.
    load(pageWithNestedGroups(kMaxNesting - 1));
    select({"N1", "Side"});
    ui->ResolveCombinate();
    EXPECT_EQ(list->Count(), 1);
    ASSERT_TRUE(ws()->FirstSelect());
    EXPECT_TRUE(ws()->FirstSelect()->IsCombinationContainer());
}

TEST_F(CombineCommands, CommandsCopyShallowAndRefuseToBePersisted)
{
    load(pageOfTexts({{"A", 10, 10}, {"B", 200, 10}}));
    select({"A", "B"});
    ui->ResolveCombinate();
    const auto combine = pw::refCast<pRDCombine>(last());
    ASSERT_TRUE(combine);
    // A shallow clone shares the layers, the group object and the order list with the command it
    // came from, which is why the fields compare equal.
    const auto copy = combine->Clone(true);
    EXPECT_EQ(copy->GetRecord().Ly, combine->GetRecord().Ly);
    EXPECT_EQ(copy->GetRecord().WsObj, combine->GetRecord().WsObj);
    EXPECT_EQ(copy->GetRecord().LysOrder, combine->GetRecord().LysOrder);
    EXPECT_EQ(copy->LeftPos(), combine->LeftPos());
    auto reborn = pw::makeRef<pRDCombine>();
    // Fills an empty command from another one's record, the second way to the same shared content.
    reborn->Rebirth(combine);
    EXPECT_EQ(reborn->GetRecord().LysSelected, combine->GetRecord().LysSelected);
    // A deep copy is refused with error 5. The other two commands below have no record yet, so the
    // refusal does not depend on their content.
    EXPECT_EQ(testsupport::errorOf([&] { combine->Clone(false); }), 5);
    EXPECT_EQ(testsupport::errorOf([] { pw::makeRef<pRDAggregate>()->Clone(false); }), 5);
    EXPECT_EQ(testsupport::errorOf([] { pw::makeRef<pRDCancelCombine>()->Clone(false); }), 5);
}

// --- Saved round trips ------------------------------------------------------------

TEST_F(CombineCommands, UndoAndRedoSaveTheSameFilesAsBeforeAndAfter)
{
    QTemporaryDir dir;
    // commands is how many entries the edit leaves on the undo list, and so how often undo and
    // redo have to be called.
    struct Case {
        const char* what;
        std::function<void(CombineCommands&)> edit;
        int commands;
        const char* dumpAfter;  // a line the page file holds after the edit
    };
    const Case cases[] = {
        {"a combine of three siblings in the middle of the order",
         [](CombineCommands& t) {
             // The order on the page is A, B, G, D, C, E, so the unselected G stands between the
             // members and has to keep its place after undo.
             t.select({"B", "D", "C"});
             t.ui->ResolveCombinate();
         },
         1, "Combination"},
        {"a cancel of a group",
         [](CombineCommands& t) {
             t.select({"G"});
             t.ui->ResolveCancelCombinate();
         },
         1, "X"},
        {"a combine then its cancel",
         [](CombineCommands& t) {
             // Puts a group inside a group and then removes the outer one again, which has to
             // leave G whole.
             t.select({"A", "G"});
             t.ui->ResolveCombinate();
             t.ui->ResolveCancelCombinate();
         },
         2, "G"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The designer is kept for all cases, so the undo list is emptied to count only this
        // case's commands.
        list->Clear();
        const QString source = dir.filePath(QStringLiteral("source%1.pg").arg(n));
        auto p = emptyPage(QStringLiteral("P"));
        p->Children()->Add(textObject("A", 10, 10, 100, 50));
        p->Children()->Add(textObject("B", 200, 10, 100, 50));
        // X reaches 100,50 and Y reaches 150+100, 100+50, hence 250 by 150. With other sizes,
        // bounds worked out again by undo could differ from the file saved first.
        auto g = groupObject("G", 300, 300, 250, 150);  // its content's bounds, as grouping makes it
        g->Children()->Add(textObject("X", 0, 0, 100, 50));
        g->Children()->Add(textObject("Y", 150, 100, 100, 50));
        p->Children()->Add(g);
        p->Children()->Add(textObject("D", 400, 10, 100, 50));
        p->Children()->Add(textObject("C", 10, 200, 60, 20));
        p->Children()->Add(textObject("E", 600, 10, 60, 20));
        modCreator::writePageFile(source, p);
        // The page goes through a file first, so the edits work on objects as reading makes them,
        // not on those built in this test.
        const auto read = modCreator::ReadPageFile(source, false);
        ASSERT_TRUE(read);
        load(read);
        QString s[4];
        // 0 is saved before the edit, 1 after it, 2 after undo and 3 after redo. The case number
        // keeps the cases' files apart.
        for (int i = 0; i < 4; ++i) s[i] = dir.filePath(QStringLiteral("s%1-%2.pg").arg(i).arg(n));
        ASSERT_TRUE(ui->SaveAs(s[0], true));
        c.edit(*this);
        ASSERT_EQ(list->Count(), c.commands);
        ASSERT_TRUE(ui->SaveAs(s[1], true));
        // Goes back over all of the edit's commands, so that file 2 is comparable with file 0.
        for (int i = 0; i < c.commands; ++i) ui->UnDo();
        ASSERT_TRUE(ui->SaveAs(s[2], true));
        for (int i = 0; i < c.commands; ++i) ui->ReDo();
        ASSERT_TRUE(ui->SaveAs(s[3], true));
        // Comparing saved files catches differences that the tree and the places do not show.
        expectSameSavedFiles(s[2], s[0]);
        expectSameSavedFiles(s[3], s[1]);
        // Makes sure the edit changed something that is saved. Without this, an edit with no
        // effect would pass both comparisons above.
        EXPECT_FALSE(savedItems(s[1])[3].bytes == savedItems(s[0])[3].bytes);
        const auto edited = modCreator::ReadPageFile(s[1], false);
        ASSERT_TRUE(edited);
        // Reads the edited file back and looks for the expected word in its dump, so the file is
        // known to be readable as well as different.
        EXPECT_TRUE(pgtool::pageDump(edited).contains(QString::fromLatin1(c.dumpAfter)));
        ++n;
    }
}
