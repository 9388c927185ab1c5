// Drawing order, grouping and deletion: what the tree and the selection look
// like afterwards, and what AfterBringTo and AfterBringTo2 report.

#include "SelectionCheck.h"
#include "WorkSpaceFixture.h"

#include "layerdeck/layers/qoLayers.h"
#include "platform/GuidText.h"

#include <QRegularExpression>
#include <QSet>

#include <random>

#include <gtest/gtest.h>

namespace workspacetest {
namespace {

// Each test starts with "page" under the root and a, b, c and d on it, side by side without
// overlap. They are appended from bottom to top, so index 0 is the lowest in drawing order and
// moving to the back means moving towards the start of the name list.
class WorkSpaceStructureTest : public WorkSpaceTest {
protected:
    void SetUp() override
    {
        WorkSpaceTest::SetUp();
        page = ws->Layer()->AppendChild3("page", 0, 0, 800, 600);
        for (const char* name : {"a", "b", "c", "d"}) {
            // The child count before the append is the running number, 0 for a up to 3 for d, so a
            // starts at (10, 10) and d at (190, 25).
            const int32_t i = int32_t(page->Children()->Count());
            page->AppendChild3(name, 10 + 60 * i, 10 + 5 * i, 50, 40);
        }
        ws->Attach(hWnd());
    }
    Ref<qoLayer> at(const char* name) const { return page->Children()->Item(QString(name)); }
    QString order() const { return page->Children()->GetNamesList(false, QStringLiteral(",")); }
    // The order of the names counts: the first becomes FirstSelect, so "d,b" makes d the
    // first-selected layer although b is drawn below it. Clearing the listener drops the
    // selection's own events, which leaves those of the tested command.
    void select(const QString& names)
    {
        ws->SelectLys2(page, names, false);
        listener.clear();
    }
    std::string broken() const { return layerdecktest::selectionFault(*ws); }

    Ref<qoLayer> page;
};

TEST_F(WorkSpaceStructureTest, BringToBackAndFrontKeepRelativeOrder)
{
    select("d,b");
    EXPECT_TRUE(ws->BringToBack(true));
    EXPECT_EQ(order(), "b,d,a,c");
    // The arguments are True for back or False for front, then the sibling names before and after.
    // The old list is what UndoStandIn below uses to restore the order.
    EXPECT_EQ(listener.lines({"AfterBringTo"}), QStringList{"AfterBringTo(True, a,b,c,d, b,d,a,c)"});
    EXPECT_EQ(at("a")->Index(), 2);
    EXPECT_TRUE(ws->BringToFront(false));
    EXPECT_EQ(order(), "a,c,b,d");
    EXPECT_EQ(ws->FirstSelect(), at("d"));  // the selection is unchanged
    EXPECT_EQ(broken(), "");
    listener.clear();
    EXPECT_TRUE(ws->BringToFront(false));  // no change in order: still True and reported
    EXPECT_EQ(listener.lines({"AfterBringTo"}), QStringList{"AfterBringTo(False, a,c,b,d, a,c,b,d)"});
}

TEST_F(WorkSpaceStructureTest, BringToFrontWithEverythingSelectedDoesNothing)
{
    // With all siblings selected there is none left to pass, so both commands return False and
    // raise nothing. In the test above a selection already on top still gave True and an event.
    select("a,b,c,d");
    EXPECT_FALSE(ws->BringToFront(true));
    EXPECT_FALSE(ws->BringToBack(true));
    EXPECT_TRUE(listener.events().empty());
    ws->ClearSelection(false);
    EXPECT_FALSE(ws->BringToBack(true));
}

TEST_F(WorkSpaceStructureTest, ShiftingOneLayerStaysInRange)
{
    // One row is one call. A move that would leave the places 0 to 3 is refused whole and not cut
    // down: b at 1 moved two back would land at -1, so it stays at 1, while d from 3 lands at 1.
    const struct {
        const char* layer;
        bool back;
        int32_t count;
        bool moved;
        const char* order;
    } cases[] = {
        {"b", true, 2, false, "a,b,c,d"},   // from place 1 two down
        {"d", true, 2, true, "a,d,b,c"},    // from 3 to 1
        {"d", false, 1, false, "a,b,c,d"},  // already on top
        {"a", false, 3, true, "b,c,d,a"},
        {"c", true, 0, true, "a,b,c,d"},    // reported from 2 to 2
    };
    for (const auto& c : cases) {
        page->Children()->ReOrder("a,b,c,d");
        listener.clear();
        const Ref<qoLayer> layer = at(c.layer);
        // Read before the call because the event reports the old place; the Index() in the
        // expected text is read after it. For d moved two back this gives 3 and 1.
        const int32_t old = layer->Index();
        const bool moved = c.back ? ws->BringToBack2(layer, c.count, false) : ws->BringToFront2(layer, c.count, false);
        EXPECT_EQ(moved, c.moved) << c.layer;
        EXPECT_EQ(order(), c.order) << c.layer;
        EXPECT_EQ(listener.lines({"AfterBringTo2"}),
                  c.moved ? QStringList{QString("AfterBringTo2(Object, %1, %2)").arg(old).arg(layer->Index())}
                          : QStringList{})
            << c.layer;
    }
}

TEST_F(WorkSpaceStructureTest, CombineThenCancelGivesTheSelectionBack)
{
    ws->LetLyFocusAppearance(layerdeck::qoLyFAppearanceHandle);
    select("c,a,d");
    const auto rectA = at("a")->Rect();
    const Ref<qoLayer> first = at("c");
    const Ref<qoLayer> group = ws->CombineSelected(true);
    ASSERT_TRUE(group);
    EXPECT_TRUE(group->IsCombinationContainer());
    EXPECT_EQ(order(), "b," + group->Name());
    EXPECT_EQ(group->Children()->GetNamesList(false, QStringLiteral(",")), "a,c,d");  // drawing order kept
    // The container spans its members: its left is a's 10, its right is d's left of 190 plus 50,
    // so 240.
    EXPECT_EQ(group->Rect().Left, 10);
    EXPECT_EQ(group->Rect().Right, 10 + 60 * 3 + 50);
    EXPECT_EQ(ws->FirstSelect(), group);
    EXPECT_EQ(ws->FirstSelectedInCombination(), first);
    EXPECT_EQ(first->InnerLockMode(), 3);
    EXPECT_TRUE(group->Children()->Item(QString("a"))->Rect() == rectA);  // members keep their rectangles
    EXPECT_EQ(broken(), "");
    // Selects the container with c as the chosen member, so that the cancel can hand the first
    // selection back to c.
    ws->SelectLayerWithLyInCombination(group, first, false);
    ws->CancelCombineForSelected(true);
    // The members stay where the container stood, above b, in their drawing order. Cancelling
    // therefore does not bring back the a,b,c,d from before the combine.
    EXPECT_EQ(order(), "b,a,c,d");
    EXPECT_EQ(ws->FirstSelect(), first);
    EXPECT_EQ(ws->FirstSelectParent(), page);
    EXPECT_EQ(page->Children()->SelectedLayers()->Count(), 3);
    EXPECT_EQ(first->InnerLockMode(), 0);
    EXPECT_TRUE(at("a")->Rect() == rectA);
    EXPECT_GT(first->Handles()->Count(), 0);
    EXPECT_EQ(broken(), "");
}

TEST_F(WorkSpaceStructureTest, CombiningInsideAContainerReturnsIt)
{
    select("a,b");
    const Ref<qoLayer> group = ws->CombineSelected(false);
    // The selected layers are now members, with the container as their parent. Combining them
    // again gives back that container and adds no second level.
    ws->SelectLys2(group, "a,b", false);
    const QString before = group->Children()->GetNamesList(false, QStringLiteral(","));
    EXPECT_EQ(ws->CombineSelected(false), group);
    EXPECT_EQ(group->Children()->GetNamesList(false, QStringLiteral(",")), before);
}

TEST_F(WorkSpaceStructureTest, CancelWithTwoSelectedDoesNothing)
{
    select("a,b");
    const Ref<qoLayer> group = ws->CombineSelected(false);
    select(group->Name() + ",c");  // the container first-selected, with another layer
    ws->CancelCombineForSelected(true);
    EXPECT_TRUE(listener.events().empty());
    EXPECT_EQ(group->Children()->Count(), 2);
}

TEST_F(WorkSpaceStructureTest, ContainerNamesAreNewGuidTexts)
{
    const QRegularExpression form("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");
    QSet<QString> seen;
    for (int i = 0; i < 5; ++i) {
        // One selected layer is enough for a container. The cancel at the end of the round puts a
        // back on the page, where the next round looks for it.
        select("a");
        const Ref<qoLayer> group = ws->CombineSelected(false);
        EXPECT_TRUE(form.match(group->Name()).hasMatch()) << group->Name().toStdString();
        seen.insert(group->Name());
        ws->CancelCombineForSelected(false);
    }
    EXPECT_EQ(seen.size(), 5);
    EXPECT_EQ(pw::guidText(QUuid("{0a1b2c3d-0001-0002-0a0b-00000000beef}")), "{0A1B2C3D-0001-0002-0A0B-00000000BEEF}");
}

TEST_F(WorkSpaceStructureTest, DeletionSelectsTheBottomSiblingOrTheParent)
{
    // DeleteSelected leaves something selected while it can: first a, the lowest of the siblings
    // that are left, then page once its last children are gone, and nothing when the root has no
    // child left.
    select("b,c");
    ws->DeleteSelected(false);
    EXPECT_EQ(order(), "a,d");
    EXPECT_EQ(ws->FirstSelect(), at("a"));
    select("a,d");
    ws->DeleteSelected(false);
    EXPECT_EQ(ws->FirstSelect(), page);  // the last children of a layer: that layer
    EXPECT_EQ(ws->FirstSelectParent(), ws->Layer());
    EXPECT_EQ(broken(), "");
    listener.clear();
    ws->DeleteSelected(true);  // the root's only child: nothing selected, still laid out
    EXPECT_FALSE(ws->FirstSelect());
    EXPECT_EQ(ws->Layer()->Children()->Count(), 0);
    EXPECT_EQ(listener.lines({"Layout"}).size(), 1);
}

TEST_F(WorkSpaceStructureTest, DeleteDirectlySelectsNothingAndARefusalKeepsEverything)
{
    select("a,b");
    // Setting args[0] of BeforeSelChange refuses the change of selection. Both delete commands
    // must then leave all four layers in place. The answer is installed after select(), or that
    // selection would be refused too.
    listener.answer([](const QString& e, pw::Args& args) {
        if (e == "BeforeSelChange") args[0] = true;
    });
    ws->DeleteSelected(true);
    ws->DeleteSelectedDirectly(true);
    EXPECT_EQ(order(), "a,b,c,d");
    listener.answer({});
    // Unlike DeleteSelected this picks no sibling: c and d are left, yet FirstSelect is null.
    ws->DeleteSelectedDirectly(false);
    EXPECT_EQ(order(), "c,d");
    EXPECT_FALSE(ws->FirstSelect());
    EXPECT_EQ(broken(), "");
}

TEST_F(WorkSpaceStructureTest, SameNamedSiblingsAreHandledByIdentity)
{
    // The names differ only in case and low is appended first, so a step that looked layers up by
    // name without regard to case would hit low in place of high.
    const Ref<qoLayer> low = page->AppendChild3("x", 400, 300, 20, 20);
    const Ref<qoLayer> high = page->AppendChild3("X", 430, 300, 20, 20);
    ws->SelectLayer(high, false);
    const Ref<qoLayer> group = ws->CombineSelected(false);
    EXPECT_EQ(low->standingParent(), page);
    EXPECT_EQ(high->standingParent(), group);
    ws->CancelCombineForSelected(false);
    EXPECT_EQ(high->standingParent(), page);
    EXPECT_EQ(low->standingParent(), page);
    EXPECT_EQ(ws->FirstSelect(), high);
    ws->DeleteSelected(false);
    EXPECT_EQ(low->standingParent(), page);
    // The Ref held here keeps the deleted layer alive, so its parent can still be read; null means
    // it is out of the tree.
    EXPECT_FALSE(high->standingParent());
    EXPECT_EQ(broken(), "");
}

TEST_F(WorkSpaceStructureTest, StructureCommandsAreReachableByName)
{
    for (const char* name : {"BringToBack", "BringToFront", "BringToBack2", "BringToFront2", "CombineSelected",
                             "CancelCombineForSelected", "DeleteSelected", "DeleteSelectedDirectly"})
        EXPECT_TRUE(ws->memberTable()->find(name)) << name;
}

}  // namespace
}  // namespace workspacetest

namespace workspacetest {
namespace {

// A stand-in for the page designer: it keeps only the contents of the edit
// events (for AfterDrag, as the designer does, the selection it moved) and
// undoes them newest first. Every rectangle and every level's drawing order
// must come back exactly.
class UndoStandIn {
public:
    explicit UndoStandIn(const Ref<qoWorkSpace>& ws) : ws_(ws), root_(ws->Layer()) {}
    void record(const QString& e, const pw::Args& args)
    {
        if (e == "AfterAlign" || e == "AfterAdjustSameSize" || e == "AfterBringTo" || e == "AfterBringTo2" ||
            e == "AfterUserSize")
            kept_.push_back({e, args});
        if (e == "AfterDrag") {
            // AfterDrag brings the offset but not the moved layers. They are read from the
            // selection now, before a later step changes it, and go behind the event's own three
            // arguments, which is why undo() reads them from index 3. Working on a copy leaves the
            // caller's arguments alone.
            pw::Args kept = args;
            for (const auto& layer : ws_->FirstSelectParent()->Children()->SelectedLayers()->items())
                kept.push_back(pw::Variant(layer));
            kept_.push_back({e, kept});
        }
    }
    void undoAll()
    {
        // Newest first, because an old size, place or order fits the state that the later edits
        // started from. The calls made by undo() must not raise a kept kind of event: record()
        // would then grow kept_ while this loop walks it.
        for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) undo(it->first, it->second);
        kept_.clear();
    }
    size_t count() const { return kept_.size(); }

private:
    // Searches the tree below the root, not just its direct children, so the names in the tree
    // must be unique.
    Ref<qoLayer> find(const pw::Variant& name) const { return root_->Children()->FindLayer(name.toString()); }
    void undo(const QString& e, const pw::Args& a)
    {
        // The arguments are the count, then parallel arrays of names, x offsets and y offsets. A
        // layer aligned by (5, -3) goes back by (-5, 3).
        if (e == "AfterAlign") {
            for (int32_t i = 0; i < a[0].toLong(); ++i)
                find(a[1].array().get(i))->OffsetRgn(-a[2].array().get(i).toLong(), -a[3].array().get(i).toLong());
        } else if (e == "AfterAdjustSameSize") {
            // Here the two number arrays hold the old widths and heights. Left and Top stay, so a
            // layer at 20 with an old width of 60 gets Right 80.
            for (int32_t i = 0; i < a[0].toLong(); ++i) {
                const auto layer = find(a[1].array().get(i));
                paintwell::RECT r = layer->Rect();
                r.Right = r.Left + a[2].array().get(i).toLong();
                r.Bottom = r.Top + a[3].array().get(i).toLong();
                layer->LetRect(r);
            }
        } else if (e == "AfterBringTo") {
            // The old text lists the siblings of one parent, so its first name is enough to find
            // that parent, which then takes the whole list as its order.
            const QString old = a[1].toString();
            find(old.section(',', 0, 0))->Parent()->Children()->ReOrder(old);
        } else if (e == "AfterBringTo2") {
            pw::refCast<qoLayer>(a[0].toObject())->ZOrder(a[1].toLong());
        } else if (e == "AfterDrag") {
            for (size_t i = 3; i < a.size(); ++i)
                pw::refCast<qoLayer>(a[i].toObject())->OffsetRgn(-a[1].toLong(), -a[2].toLong());
        } else if (e == "AfterUserSize") {
            const auto layer = pw::refCast<qoLayer>(a[0].toObject());
            if (a[1].toLong() == 0 && a[3].toLong() == 0) return;  // nothing changed
            // The layer is moved back before its rectangle is read; a copy taken earlier would put
            // it at the wrong place again through LetRect.
            layer->OffsetDeeply(-a[5].toLong(), -a[6].toLong(), 3);
            paintwell::RECT r = layer->Rect();
            r.Right = r.Left + a[1].toLong();
            r.Bottom = r.Top + a[2].toLong();
            layer->LetRect(r);
        }
    }

    Ref<qoWorkSpace> ws_;
    Ref<qoLayer> root_;
    std::vector<std::pair<QString, pw::Args>> kept_;
};

// Writes the children in drawing order, each with its rectangle and, by recursion, its own
// children in brackets, so a change of place, size or order at any depth changes the text. The
// layer passed in is not part of it. In the test below l0 starts as
// l0(20,40,80,90)[l0in(25,45,35,55)[] ].
QString treeState(const Ref<qoLayer>& layer)
{
    QString out;
    for (const auto& child : layer->Children()->items()) {
        const auto r = child->Rect();
        out += QString("%1(%2,%3,%4,%5)[%6] ")
                   .arg(child->Name())
                   .arg(r.Left)
                   .arg(r.Top)
                   .arg(r.Right)
                   .arg(r.Bottom)
                   .arg(treeState(child));
    }
    return out;
}

TEST_F(WorkSpaceTest, TheEditEventsAloneUndoARandomMix)
{
    auto page = ws->Layer()->AppendChild3("page", 0, 0, 900, 700);
    for (int i = 0; i < 6; ++i) {
        auto l = page->AppendChild3(QString("l%1").arg(i), 20 + 130 * i, 40 + 17 * i, 60 + 7 * i, 50 + 5 * i);
        l->AppendChild3(QString("l%1in").arg(i), 25 + 130 * i, 45 + 17 * i, 10, 10);
    }
    ws->LetLyFocusAppearance(layerdeck::qoLyFAppearanceHandle);
    ws->Attach(hWnd());
    UndoStandIn designer(ws);
    listener.answer([&](const QString& e, pw::Args& args) { designer.record(e, args); });
    const QString start = treeState(ws->Layer());
    // The fixed seed gives the same numbers in each run, so a failure can be repeated. One draw
    // more or less in a step shifts all that follow.
    std::mt19937 rng(2024);
    for (int step = 0; step < 120; ++step) {
        QStringList names;
        for (int i = 0; i < 6; ++i)
            if (rng() % 2) names << QString("l%1").arg(i);
        // The drag step reads the rectangle of FirstSelect, so something must be selected.
        if (names.isEmpty()) names << "l0";
        ws->SelectLys2(page, names.join(','), false);
        const bool v = rng() % 2;
        // Values 0 to 7 have their own case; 8, 9 and 10 go to default, so a resize comes up about
        // three times in eleven.
        switch (rng() % 11) {
        case 0: ws->AlignSelected(int32_t(rng() % 6), false); break;
        case 1: ws->AlignToGrid(false); break;
        case 2: ws->AdjustCenter(v, false); break;
        case 3: ws->AdjustCenterSpace(v, false); break;
        case 4: ws->AdjustSameSizeHV(false); break;
        case 5: v ? ws->BringToBack(false) : ws->BringToFront(false); break;
        case 6: {
            const auto layer = page->Children()->Item(int32_t(rng() % 6));
            v ? ws->BringToBack2(layer, int32_t(rng() % 4), false) : ws->BringToFront2(layer, int32_t(rng() % 4), false);
            break;
        }
        case 7: {
            // A drag of the selection with the mouse, moved after or while dragging.
            const auto first = ws->FirstSelect();
            for (const auto& l : page->Children()->items()) l->LetDragBehavior(v ? 1 : 0);
            const auto r = first->Rect();
            const QPoint from((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
            const QPoint to = from + QPoint(int(rng() % 61) - 30, int(rng() % 61) - 30);
            driver.press(*host, MessageDriver::Button::Left, from);
            // A stop half way gives the drag more than one move, and its single undo must still
            // take back the whole offset.
            driver.move(*host, (from + to) / 2);
            driver.move(*host, to);
            driver.release(*host, MessageDriver::Button::Left, to);
            break;
        }
        default: {
            // A resize by the bottom-right handle with the mouse.
            ws->SelectLayer(page->Children()->Item(int32_t(rng() % 6)), true);
            const auto r = ws->FirstSelect()->Rect();
            const QPoint from(r.Right, r.Bottom), to = from + QPoint(int(rng() % 41) - 20, int(rng() % 41) - 20);
            driver.press(*host, MessageDriver::Button::Left, from);
            driver.move(*host, to);
            driver.release(*host, MessageDriver::Button::Left, to);
            break;
        }
        }
    }
    // Too few events, or a tree that ended where it began, would let the last comparison pass
    // without testing the undo.
    EXPECT_GT(designer.count(), 40u);
    EXPECT_NE(treeState(ws->Layer()), start);
    designer.undoAll();
    EXPECT_EQ(treeState(ws->Layer()).toStdString(), start.toStdString());
}

}  // namespace
}  // namespace workspacetest
