// The work space's selection: the public Select… methods, the layers'
// Selected let, the four events with their order and cancel rules, and the
// three invariants (one level; one first-selected layer; at most one inner
// selection inside the first-selected combination container).

#include "SelectionCheck.h"
#include "WorkSpaceFixture.h"

#include "layerdeck/layers/qoLayers.h"
#include "platform/Dispatch.h"

#include <gtest/gtest.h>

#include <random>

namespace workspacetest {
namespace {

// Writes the focus calls of the layers it sinks into the test's sequence.
class FocusLog : public CallbackSinker {
public:
    // The sink keeps only a reference, so the list passed in has to outlive every layer that may
    // still call it.
    explicit FocusLog(QStringList& log) : log_(log) {}
    void GotFocus(const LayerRef& l, const LayerRef&) override { log_ << "GotFocus:" + l->Name(); }
    void LostFocus(const LayerRef& l) override { log_ << "LostFocus:" + l->Name(); }

private:
    // Shared with the fixture's event callback, so focus calls and work space events land in one
    // list and their relative order can be compared.
    QStringList& log_;
};

// A page with plain layers a, b, c, d; a container with two children; a
// combination container holding a group with a leaf; a layer that cannot
// get focus; an invisible one; two siblings named "x" and "X".
struct SelectionTree {
    Ref<qoLayer> page, a, b, c, d, box, boxIn1, boxIn2, combo, group, leaf, noFocus, hidden, lowX, highX;
};

// Builds the tree, attaches the work space and records what happens from then on. Tests read the
// event order from log, the layout count from listener and the resulting state from the layers'
// own flags.
class WorkSpaceSelectionTest : public WorkSpaceTest {
protected:
    void SetUp() override
    {
        WorkSpaceTest::SetUp();
        t.page = ws->Layer()->AppendChild3("page", 0, 0, 1024, 768);
        t.page->Macros()->DrawBackGround(0, 0, -1, -1, kPage);
        t.a = t.page->AppendChild3("a", 10, 10, 50, 50);
        t.b = t.page->AppendChild3("b", 70, 10, 50, 50);
        t.c = t.page->AppendChild3("c", 130, 10, 50, 50);
        t.d = t.page->AppendChild3("d", 190, 10, 50, 50);
        t.box = t.page->AppendChild3("box", 10, 100, 200, 150);
        t.boxIn1 = t.box->AppendChild3("boxIn1", 20, 110, 40, 40);
        t.boxIn2 = t.box->AppendChild3("boxIn2", 80, 110, 40, 40);
        t.combo = t.page->AppendChild3("combo", 300, 100, 200, 150);
        t.combo->LetIsCombinationContainer(true);
        t.group = t.combo->AppendChild3("group", 310, 110, 100, 100);
        t.leaf = t.group->AppendChild3("leaf", 320, 120, 30, 30);
        t.noFocus = t.page->AppendChild3("noFocus", 250, 10, 30, 30);
        t.noFocus->LetCanGetFocus(false);
        t.hidden = t.page->AppendChild3("hidden", 290, 10, 30, 30);
        t.hidden->LetVisible(false);
        t.lowX = t.page->AppendChild3("x", 330, 10, 30, 30);
        t.highX = t.page->AppendChild3("X", 370, 10, 30, 30);
        auto sink = pw::makeRef<FocusLog>(log);
        for (const auto& l : all()) l->SetEventSinker(sink);
        ws->Attach(hWnd());
        // The event is logged before onEvent runs, so a cancelled event still shows up in the log.
        // args is passed by reference, which lets a test cancel by setting args[0].
        listener.answer([this](const QString& e, pw::Args& args) {
            log << e;
            if (onEvent) onEvent(e, args);
        });
        // Both records are emptied after Attach, so a test sees only what its own calls cause.
        log.clear();
        listener.clear();
    }

    // A parent comes before its children here, and this order fixes the order of names in
    // selectedNames(). A new layer in the tree must be added here too, or it gets no focus sink
    // and its flags go unchecked.
    std::vector<Ref<qoLayer>> all() const
    {
        return {t.page, t.a,    t.b,    t.c,     t.d,      t.box,  t.boxIn1, t.boxIn2,
                t.combo, t.group, t.leaf, t.noFocus, t.hidden, t.lowX, t.highX};
    }

    // The selected-looking layers, by name, in the tree's order.
    QStringList selectedNames() const
    {
        QStringList out;
        // Flags are read from every layer at every level, so a mark left behind on another level
        // shows up as an extra name. The order in which layers were selected is lost: selecting c,
        // then a, gives "a", "c".
        for (const auto& l : all())
            if (l->SelectedFlag()) out << l->Name();
        return out;
    }
    QStringList selectionEvents() const
    {
        QStringList out;
        // Drops unrelated events such as Layout. "BeforeSelChange" passes through "Sel",
        // "LostFocus:a" through "Focus".
        for (const auto& e : log)
            if (e.contains("Sel") || e.contains("Focus")) out << e;
        return out;
    }
    // Counts since the last listener.clear(); clearing log does not reset it.
    int layouts() const { return int(listener.lines({"Layout"}).size()); }

    // Gives an empty string while the invariants hold, otherwise a description of the fault, which
    // then appears in the failed comparison.
    std::string broken() const { return layerdecktest::selectionFault(*ws); }

    SelectionTree t;
    QStringList log;
    // Empty by default; a test sets it to cancel events, usually after its starting selection is
    // in place so that the setup itself is not refused.
    std::function<void(const QString&, pw::Args&)> onEvent;
};

TEST_F(WorkSpaceSelectionTest, SelectedLetSelectsReplacesAndDeselects)
{
    t.a->LetSelected(true);
    EXPECT_EQ(selectionEvents(), (QStringList{"BeforeSelChange", "BeforeFirstSelChange", "GotFocus:a",
                                              "AfterFirstSelChange", "AfterSelChange"}));
    EXPECT_EQ(ws->FirstSelect(), t.a);
    EXPECT_EQ(ws->FirstSelectParent(), t.page);
    log.clear();
    // The swap takes one round of events: a loses focus and b gains it between the same Before and
    // After pair. SelectLayer needs two rounds for the same change.
    t.b->LetSelected(true);  // MultiSelect False: replaces
    EXPECT_EQ(selectionEvents(), (QStringList{"BeforeSelChange", "BeforeFirstSelChange", "LostFocus:a",
                                              "GotFocus:b", "AfterFirstSelChange", "AfterSelChange"}));
    EXPECT_EQ(selectedNames(), QStringList{"b"});
    ws->LetMultiSelect(true);
    // Adding to the selection leaves the first mark where it was, so b stays first although c came
    // later.
    t.c->LetSelected(true);
    EXPECT_EQ(selectedNames(), (QStringList{"b", "c"}));
    EXPECT_EQ(ws->FirstSelect(), t.b);
    log.clear();
    t.b->LetSelected(false);  // the first mark passes on
    EXPECT_EQ(ws->FirstSelect(), t.c);
    EXPECT_EQ(selectionEvents(), (QStringList{"BeforeSelChange", "BeforeFirstSelChange", "LostFocus:b",
                                              "GotFocus:c", "AfterFirstSelChange", "AfterSelChange"}));
    // c was the last selected layer, so there is nobody to pass the mark to and the parent is
    // reset together with the first layer.
    t.c->LetSelected(false);
    EXPECT_FALSE(ws->FirstSelect());
    EXPECT_FALSE(ws->FirstSelectParent());
    EXPECT_EQ(broken(), "");
}

TEST_F(WorkSpaceSelectionTest, AnotherLevelNeverJoinsTheSelection)
{
    // MultiSelect: the old level is cleared first; replace: the whole old level goes.
    for (const bool multi : {true, false}) {
        ws->LetMultiSelect(multi);
        // Restores three selected layers on the page for each round; in the second round this also
        // replaces boxIn1, left over from the first.
        ws->SelectLys2(t.page, "a,b,c", false);
        t.boxIn1->LetSelected(true);
        EXPECT_EQ(selectedNames(), QStringList{"boxIn1"}) << multi;
        EXPECT_EQ(ws->FirstSelectParent(), t.box);
        // The page's own list of selected layers is checked as well as the flags, since the two
        // could drift apart.
        EXPECT_EQ(t.page->Children()->SelectedLayers()->Count(), 0);
        EXPECT_EQ(broken(), "") << multi;
    }
}

TEST_F(WorkSpaceSelectionTest, ReplaceWithinOneLevelDeselectsOnlyTheFirstSelected)
{
    ws->SelectLys2(t.page, "a,b", false);
    // a is first because it was listed first, so it alone makes way for c. b was selected but not
    // first and stays, which leaves two layers selected even without MultiSelect.
    t.c->LetSelected(true);
    EXPECT_EQ(selectedNames(), (QStringList{"b", "c"}));
    EXPECT_EQ(ws->FirstSelect(), t.c);
    EXPECT_EQ(broken(), "");
}

TEST_F(WorkSpaceSelectionTest, CanGetFocusFalseRefusesOnlyTheSelectedLet)
{
    t.noFocus->LetSelected(true);
    // The whole log is compared, so the refusal must come before any event is raised.
    EXPECT_TRUE(log.isEmpty());
    EXPECT_FALSE(t.noFocus->Selected());
    // SelectLayer and SelectAll do not consult CanGetFocus, and SelectAll takes invisible layers
    // too.
    ws->SelectLayer(t.noFocus, false);
    EXPECT_EQ(ws->FirstSelect(), t.noFocus);
    ws->SelectAll(t.page, false);
    EXPECT_TRUE(t.noFocus->Selected());
    EXPECT_TRUE(t.hidden->Selected());
    EXPECT_EQ(broken(), "");
}

TEST_F(WorkSpaceSelectionTest, SelectLayerOnTheFirstSelectedDoesNothing)
{
    ws->SelectLayer(t.a, true);
    EXPECT_EQ(layouts(), 1);
    log.clear();
    listener.clear();
    // Even with the layout argument true, selecting the layer that is already first raises no
    // event and lays nothing out.
    ws->SelectLayer(t.a, true);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(layouts(), 0);
}

TEST_F(WorkSpaceSelectionTest, SelectLysWithNoEntriesClearsAndLaysOut)
{
    ws->SelectLayer(t.a, false);
    listener.clear();
    // A count of zero is a valid request to clear. The last argument alone decides about the
    // layout: the next call passes false and the count stays at 1.
    ws->SelectLys(t.page, 0, {}, true);
    EXPECT_TRUE(selectedNames().isEmpty());
    EXPECT_EQ(layouts(), 1);
    ws->SelectLys(t.page, 0, {}, false);
    EXPECT_EQ(layouts(), 1);
}

TEST_F(WorkSpaceSelectionTest, SelectLysPicksTheFirstSelectedLayer)
{
    struct Case {
        const char* list;
        const char* first;
        const char* selected;
    };
    // In the text form the number after the first bar carries the marks: 3 is selected and first,
    // 1 is selected only, 0 is neither. With plain names the first one that finds a child becomes
    // first, so "c,nobody,b" gives c.
    const Case cases[] = {
        {"c,a,b", "c", "a,b,c"},
        {"c,nobody,b", "c", "b,c"},                 // a name that finds no child is skipped
        {"nobody,b", "b", "b"},
        {"a:3|1|,b:3|3|,c:3|1|", "b", "a,b,c"},     // text mode: the text with the first mark
        {"a:3|1|,b:3|1|,c:3|1|", "c", "a,b,c"},     // else the last listed layer
        {"a:3|3|,b:3|3|", "a", "a,b"},              // one first mark only
        {"a:3|0|,b:3|1|", "b", "b"},                // a text without the selected mark
    };
    for (const auto& c : cases) {
        // Starts each case from an empty selection, so no first mark carries over from the case
        // before.
        ws->ClearSelection(false);
        ws->SelectLys2(t.page, c.list, false);
        EXPECT_EQ(ws->FirstSelect() ? ws->FirstSelect()->Name() : QString(), QString(c.first)) << c.list;
        // The expected names stand in tree order, not list order: "c,a,b" is compared as "a,b,c".
        EXPECT_EQ(selectedNames().join(','), QString(c.selected)) << c.list;
        EXPECT_EQ(broken(), "") << c.list;
    }
}

TEST_F(WorkSpaceSelectionTest, SelectLysFormsFindTheLevelByName)
{
    // No parent is passed; the level is that of the layer found by the first name. boxIn2 leads to
    // box and also becomes first because it is listed first.
    ws->SelectLys3(2, {"boxIn2", "boxIn1"}, false);
    EXPECT_EQ(ws->FirstSelectParent(), t.box);
    EXPECT_EQ(ws->FirstSelect(), t.boxIn2);
    ws->SelectLys4("b,a", false);
    EXPECT_EQ(ws->FirstSelect(), t.b);
    EXPECT_EQ(selectedNames(), (QStringList{"a", "b"}));
    ws->SelectLys4("nobody,a", false);  // the first name decides; nothing changes
    EXPECT_EQ(ws->FirstSelect(), t.b);
    log.clear();
    // An empty text leaves the selection alone and raises nothing, unlike SelectLys with a count
    // of zero, which clears.
    ws->SelectLys2(t.page, "", true);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(selectedNames(), (QStringList{"a", "b"}));
}

TEST_F(WorkSpaceSelectionTest, SelectLayer2TakesANameOrAnInfoText)
{
    ws->SelectLayer2("boxIn1", false);
    EXPECT_EQ(ws->FirstSelect(), t.boxIn1);
    // The name after the last bar is the inner selection, so one text restores both the container
    // and the leaf selected inside it.
    ws->SelectLayer2(t.combo->Name() + ":3|3|leaf", false);
    EXPECT_EQ(ws->FirstSelect(), t.combo);
    EXPECT_EQ(ws->FirstSelectedInCombination(), t.leaf);
    EXPECT_EQ(broken(), "");
    log.clear();
    // Clearing is a complete round of its own. The second round has already raised its Before
    // events when the name finds no layer, so it ends without After events and the selection stays
    // empty.
    ws->SelectLayer2("nobody", true);  // cleared, Before events, then nothing
    EXPECT_EQ(selectionEvents(), (QStringList{"BeforeSelChange", "BeforeFirstSelChange", "LostFocus:combo",
                                              "AfterFirstSelChange", "AfterSelChange", "BeforeSelChange",
                                              "BeforeFirstSelChange"}));
    EXPECT_TRUE(selectedNames().isEmpty());
}

TEST_F(WorkSpaceSelectionTest, UnselectLayerPassFirstPassesTheMarkOn)
{
    ws->SelectLys2(t.page, "a,b,c", false);
    // The first mark is moved off a, so that the layer being removed is the one that has to hand
    // it on.
    ASSERT_TRUE(ws->SetFirstSelected(t.b));
    EXPECT_TRUE(ws->UnselectLayerPassFirst(t.b));
    EXPECT_EQ(ws->FirstSelect(), t.c);
    ws->SelectLys2(t.page, "a,b,c", false);
    ASSERT_TRUE(ws->SetFirstSelected(t.c));
    // The mark goes to the next selected layer and wraps at the end: from b it went to c, from c
    // it returns to a.
    EXPECT_TRUE(ws->UnselectLayerPassFirst(t.c));
    EXPECT_EQ(ws->FirstSelect(), t.a);
    EXPECT_EQ(broken(), "");
}

TEST_F(WorkSpaceSelectionTest, UnselectLayerCannotBeRefusedAndKeepsAFirstSelected)
{
    ws->SelectLys2(t.page, "a,b", false);
    // Sets the cancel argument in every Before event; the removals below must go through all the
    // same.
    onEvent = [](const QString& e, pw::Args& args) {
        if (e.startsWith("Before")) args[0] = true;
    };
    EXPECT_TRUE(ws->UnselectLayer(t.a));
    EXPECT_EQ(selectedNames(), QStringList{"b"});
    EXPECT_EQ(ws->FirstSelect(), t.b);
    EXPECT_EQ(broken(), "");
    // Removing the last selected layer is the one case in which no first-selected layer remains.
    EXPECT_TRUE(ws->UnselectLayer(t.b));
    EXPECT_FALSE(ws->FirstSelect());
    EXPECT_EQ(broken(), "");
}

TEST_F(WorkSpaceSelectionTest, SelectAllFromNothingRaisesNoBeforeEvent)
{
    ws->SelectAll(nullptr, false);  // nothing selected: the root's children
    // The full list is compared, so it also proves that no Before event and no layout occurred.
    EXPECT_EQ(listener.names(), (QStringList{"AfterFirstSelChange", "AfterFirstSelChange", "AfterSelChange"}));
    EXPECT_EQ(ws->FirstSelect(), t.page);
    listener.clear();
    ws->SelectLayer(t.a, false);
    ws->SelectAll(nullptr, false);  // the level of the selection
    // a was already first on this level and keeps the mark; the other children of the page only
    // join it.
    EXPECT_EQ(ws->FirstSelect(), t.a);
    EXPECT_EQ(t.page->Children()->SelectedLayers()->Count(), t.page->Children()->Count());
    EXPECT_EQ(broken(), "");
}

TEST_F(WorkSpaceSelectionTest, TheInnerSelectionOfTheFocusedContainerSwapsAlone)
{
    ws->SelectLayerWithLyInCombination(t.combo, t.group, false);
    EXPECT_EQ(ws->FirstSelectedInCombination(), t.group);
    EXPECT_EQ(broken(), "");
    log.clear();
    ws->SelectLayerWithLyInCombination(t.combo, t.leaf, false);
    // The container keeps the focus while its inner selection changes, so there are no focus
    // calls, no first-change events and no After event.
    EXPECT_EQ(log, QStringList{"BeforeSelChange"});
    EXPECT_EQ(ws->FirstSelectedInCombination(), t.leaf);
    EXPECT_EQ(t.group->SelectMark(), 0);
    EXPECT_EQ(broken(), "");
    // a is a child of the page, not of the container, so the request leaves leaf as the inner
    // selection.
    ws->SelectLayerWithLyInCombination(t.combo, t.a, false);  // not inside: no inner change
    EXPECT_EQ(ws->FirstSelectedInCombination(), t.leaf);
    ws->SelectLayer(t.a, false);  // unfocusing the container clears its inner selection
    EXPECT_FALSE(ws->FirstSelectedInCombination());
    EXPECT_EQ(t.leaf->SelectMark(), 0);
    EXPECT_EQ(broken(), "");
}

TEST_F(WorkSpaceSelectionTest, CancelledBeforeEventsKeepTheSelection)
{
    ws->SelectLys2(t.page, "a,b", false);
    for (const char* cancelled : {"BeforeSelChange", "BeforeFirstSelChange"}) {
        // Captures the name by value and replaces the handler of the round before, so just one of
        // the two events is cancelled at a time.
        onEvent = [cancelled](const QString& e, pw::Args& args) {
            if (e == cancelled) args[0] = true;
        };
        listener.clear();
        ws->ClearSelection(true);
        EXPECT_EQ(selectedNames(), (QStringList{"a", "b"})) << cancelled;
        // A refused clear still lays out when asked to; the cancel stops only the change of
        // selection.
        EXPECT_EQ(layouts(), 1) << cancelled;
        // Tries the other ways of changing the selection against the same cancel. As none
        // succeeds, the second round again starts from a and b.
        t.c->LetSelected(true);
        ws->SelectLayer(t.d, false);
        ws->SelectAll(t.page, false);
        EXPECT_EQ(selectedNames(), (QStringList{"a", "b"})) << cancelled;
        EXPECT_EQ(broken(), "");
    }
}

TEST_F(WorkSpaceSelectionTest, FocusCallsComeBeforeAfterFirstSelChange)
{
    ws->SelectLayer(t.a, false);
    log.clear();
    // SelectLayer first clears a in a full round, then selects b in another. In both, the focus
    // call falls between BeforeFirstSelChange and AfterFirstSelChange.
    ws->SelectLayer(t.b, false);
    EXPECT_EQ(selectionEvents(),
              (QStringList{"BeforeSelChange", "BeforeFirstSelChange", "LostFocus:a", "AfterFirstSelChange",
                           "AfterSelChange", "BeforeSelChange", "BeforeFirstSelChange", "GotFocus:b",
                           "AfterFirstSelChange", "AfterSelChange"}));
}

TEST_F(WorkSpaceSelectionTest, SameNamedSiblingsAreDeselectedByIdentity)
{
    ws->LetMultiSelect(true);
    ws->SelectLayer(t.lowX, false);
    t.highX->LetSelected(true);
    // A lookup by name that ignores case could hit X instead. x also holds the first mark here, so
    // the mark must pass to its near namesake.
    t.lowX->LetSelected(false);
    EXPECT_EQ(selectedNames(), QStringList{"X"});
    EXPECT_EQ(ws->FirstSelect(), t.highX);
    EXPECT_EQ(broken(), "");
}

TEST_F(WorkSpaceSelectionTest, DetachedPublicMethodsDoNothing)
{
    ws->Detach();
    ws->SelectLayer(t.a, true);
    ws->SelectAll(t.page, true);
    ws->SelectLys2(t.page, "a,b", true);
    // The Selected let is covered too, since it changes the work space's selection through the
    // layer.
    t.b->LetSelected(true);
    EXPECT_TRUE(selectedNames().isEmpty());
    EXPECT_TRUE(log.isEmpty());
}

// Runs every pairing of four events and four actions on a work space of its own, because Release
// drops the last strong reference, which the fixture's ws could not allow. The calls must survive
// losing their selection, their window, their layers or their owner midway.
TEST_F(WorkSpaceSelectionTest, HandlersMayClearDetachOrReleaseInsideEvents)
{
    enum Act { Clear, Detach, Release, RemoveParent };
    for (const char* event : {"BeforeSelChange", "BeforeFirstSelChange", "AfterFirstSelChange", "AfterSelChange"})
        for (const Act act : {Clear, Detach, Release, RemoveParent}) {
            SCOPED_TRACE(std::string(event) + " " + std::to_string(act));
            auto space = pw::makeRef<qoWorkSpace>();
            auto host2 = FakeHost::create("PictureBox", QSize(200, 200));
            auto page = space->Layer()->AppendChild3("page", 0, 0, 200, 200);
            auto a = page->AppendChild3("a", 0, 0, 20, 20), b = page->AppendChild3("b", 30, 0, 20, 20);
            space->Attach(static_cast<int32_t>(host2->handle()));
            space->SelectLayer(a, false);
            // Lets the handler and the checks reach the work space without keeping it alive, which
            // would defeat the Release case.
            pw::WeakRef<qoWorkSpace> weak(space.get());
            // The handler acts once. Its own action can raise the same event again, and without
            // this flag it would re-enter itself.
            bool done = false;
            const int cookie =
                space->eventSource().connect([&, event, act](const QString& e, int32_t, pw::Args&) {
                    if (e != event || done) return;
                    done = true;
                    if (auto held = weak.lock()) {
                        if (act == Clear) held->ClearSelection(false);
                        if (act == Detach) held->Detach();
                        if (act == RemoveParent) held->Layer()->Children()->removeLayer(page.get());
                    }
                    // Stands outside the block above, so the locked reference is already gone. The
                    // running SelectLys2 then has to keep its object alive until it returns.
                    if (act == Release) space = nullptr;
                });
            space->SelectLys2(page, "b,a", true);
            // After Clear this selects afresh; after Detach it must do nothing; after Release the
            // lock fails and the call is skipped.
            if (auto held = weak.lock()) held->SelectLayer(b, true);
            EXPECT_TRUE(done);
            if (act == Release) {
                // Checks that the interrupted call left no strong reference behind.
                EXPECT_FALSE(weak.lock());
            }
            if (auto held = weak.lock()) {
                // The handler refers to locals of this round, so it is removed before they go out
                // of scope and the work space is torn down.
                held->eventSource().disconnect(cookie);
                if (held->Layer()) {  // still attached: the selection is whole
                    // Holds whatever the action did: there is a first-selected layer exactly when
                    // a or b is marked. Both layers are still held here, so their flags can be
                    // read even after the page was removed.
                    EXPECT_EQ(bool(held->FirstSelect()), a->SelectedFlag() || b->SelectedFlag());
                    EXPECT_FALSE(a->FirstSelectedFlag() && b->FirstSelectedFlag());
                }
            }
        }
}

TEST_F(WorkSpaceSelectionTest, InvariantsHoldThroughARandomMix)
{
    // A fixed seed keeps the run repeatable, so the step number in a failure message is of use.
    std::mt19937 rng(4711);
    const auto layers = all();
    auto pick = [&] { return layers[rng() % layers.size()]; };
    for (int step = 0; step < 400; ++step) {
        ws->LetMultiSelect(rng() % 2);
        const auto l = pick();
        switch (rng() % 9) {
        case 0: l->LetSelected(!l->Selected()); break;
        case 1: ws->SelectLayer(l, false); break;
        case 2: ws->SelectAll(rng() % 2 ? l : nullptr, false); break;
        case 3: ws->ClearSelection(false); break;
        // The names may be equal or belong to layers that are not children of the page, so this
        // also feeds duplicates and misses.
        case 4: ws->SelectLys2(t.page, pick()->Name() + "," + pick()->Name(), false); break;
        // The outer layer is often no combination container, and the inner one need not lie inside
        // it.
        case 5: ws->SelectLayerWithLyInCombination(rng() % 2 ? t.combo : l, pick(), false); break;
        case 6: ws->UnselectLayerPassFirst(l); break;
        case 7: ws->SetFirstSelected(l); break;
        // Feeds a layer's own info text back in, so the marks it carries match its current state.
        case 8: ws->SelectLayer2(l->GetInfo(), false); break;
        }
        // Checked after each step and stops at the first fault, since later steps would only build
        // on a broken state.
        ASSERT_EQ(broken(), "") << "step " << step;
    }
}

TEST_F(WorkSpaceSelectionTest, SelectionMethodsAreReachableByName)
{
    pw::Args one{pw::Variant(t.a), pw::Variant(false)};
    pw::invoke(*ws, "SelectLayer", pw::kMethod, one);
    EXPECT_EQ(ws->FirstSelect(), t.a);
    pw::Array names = pw::Array::fromList({pw::Variant("c"), pw::Variant("d")}, pw::vt::String);
    // The arguments follow the order of the direct call: parent, count, names, layout. SelectLys3
    // below has no parent and starts with the count.
    pw::Args lys{pw::Variant(t.page), pw::Variant(int32_t(2)), pw::Variant(names), pw::Variant(false)};
    pw::invoke(*ws, "SelectLys", pw::kMethod, lys);
    EXPECT_EQ(selectedNames(), (QStringList{"c", "d"}));
    pw::Args three{pw::Variant(int32_t(1)), pw::Variant(pw::Array::fromList({pw::Variant("b")}, pw::vt::String)),
                   pw::Variant(false)};
    pw::invoke(*ws, "SelectLys3", pw::kMethod, three);
    EXPECT_EQ(ws->FirstSelect(), t.b);
    // These are only looked up in the member table, not called.
    for (const char* name : {"SelectAll", "ClearSelection", "SelectLys2", "SelectLys4", "SelectLayer2",
                             "SelectLayerWithLyInCombination"})
        EXPECT_TRUE(ws->memberTable()->find(name)) << name;
}

}  // namespace
}  // namespace workspacetest
