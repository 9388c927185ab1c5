// Hit testing, states, selection marks, locks, move limits and the info text.

#include "FakeWorkSpace.h"
#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/layers/qoLayers.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

#include <functional>

using layerdeck::qoLayer;
using layerdecktest::FakeWorkSpace;
using layerdecktest::makeRoot;
using pw::Ref;
using pw::Variant;

namespace {

// An empty reference reads as "none", so a table row can expect a miss in the same string column
// as a hit. No layer in these tests may be called "none" itself.
QString nameOf(const Ref<qoLayer>& l) { return l ? l->Name() : QStringLiteral("none"); }

// root 0,0 1024x768
//   a 100,100 100x100
//     a1 110,110 20x20
//     a2 150,150 100x100 (reaches outside a)
//   g 300,300 100x100 (a combination container)
//     g1 300,300 50x50 (itself a container)
//       g11 300,300 20x20
struct Tree {
    // The members are initialised in the order they are declared, and each layer is appended to
    // one above it, so a parent has to stay before its children. AppendChild takes positions
    // relative to the parent: a1 is given 10,10 and lies at 110,110 because a starts at 100,100.
    Ref<FakeWorkSpace> ws = pw::makeRef<FakeWorkSpace>();
    Ref<qoLayer> root = makeRoot(ws);
    Ref<qoLayer> a = root->AppendChild("a", 100, 100, 100, 100);
    Ref<qoLayer> a1 = a->AppendChild("a1", 10, 10, 20, 20);
    Ref<qoLayer> a2 = a->AppendChild("a2", 50, 50, 100, 100);
    Ref<qoLayer> g = root->AppendChild("g", 300, 300, 100, 100);
    Ref<qoLayer> g1 = g->AppendChild("g1", 0, 0, 50, 50);
    Ref<qoLayer> g11 = g1->AppendChild("g11", 0, 0, 20, 20);
    // Set to the root by default; a row's setUp may point it at another layer to begin the search
    // lower in the tree.
    Ref<qoLayer> start = root;  // where a hit-test case starts
    Tree()
    {
        // Turning a layer into a combination container also sets its hit-test mode to 2, as the
        // lock table below checks, so g and g1 do not answer for their own empty area.
        g->LetIsCombinationContainer(true);
        g1->LetIsCombinationContainer(true);
    }
};

}  // namespace

// Each row runs one search on a new tree and compares the name found. The points are absolute. A
// layer covers its left and top edge but not its right and bottom one: a spans 100 to 199, so x =
// 100 hits it and x = 200 falls through to the root.
TEST(LayerHitTest, Table)
{
    struct Case {
        const char* what;
        // May be null, which leaves the tree as built.
        std::function<void(Tree&)> setUp;
        int x, y;
        bool handles, deep;
        // A levels value of -1 sets no limit. Otherwise the start layer counts as the first level:
        // 1 can return just the start, 2 also reaches its children.
        int levels, selMode;
        const char* want;
    };
    // The mode rows read the hit-test mode as two bits: 1 lets the layer answer for itself, 2 lets
    // its children be searched. With 105,105 no child of a is there, so mode 3 returns a while
    // mode 2 falls back to the root. At 220,220 the point is inside a2 but outside a, so a2 is not
    // reached, and a root in mode 2 cannot answer either: the result is "none".
    const Case cases[] = {
        {"left edge hits", nullptr, 100, 120, false, false, -1, 3, "a"},
        {"right edge misses", nullptr, 200, 120, false, false, -1, 3, "oRoot"},
        {"bottom edge misses", nullptr, 120, 200, false, false, -1, 3, "oRoot"},
        {"child found", nullptr, 115, 115, false, false, -1, 3, "a1"},
        {"invisible hides subtree", [](Tree& t) { t.a->LetVisible(false); }, 115, 115, false, false, -1, 3, "oRoot"},
        {"child outside its parent", [](Tree& t) { t.root->LetHittestMode(2); }, 220, 220, false, false, -1, 3, "none"},
        {"mode 0 hides", [](Tree& t) { t.a->LetHittestMode(0); }, 115, 115, false, false, -1, 3, "oRoot"},
        {"mode 1 stops at the layer", [](Tree& t) { t.a->LetHittestMode(1); }, 115, 115, false, false, -1, 3, "a"},
        {"mode 2 without child", [](Tree& t) { t.a->LetHittestMode(2); }, 105, 105, false, false, -1, 3, "oRoot"},
        {"mode 3 without child", nullptr, 105, 105, false, false, -1, 3, "a"},
        {"container whole", nullptr, 305, 305, false, false, -1, 3, "g"},
        {"container deep", nullptr, 305, 305, false, true, -1, 3, "g11"},
        {"nested container whole in mode 2", [](Tree& t) { t.start = t.g; }, 305, 305, false, true, 2, 2, "g1"},
        {"nested container deep in mode 3", [](Tree& t) { t.start = t.g; }, 305, 305, false, true, -1, 3, "g11"},
        {"container deep, no child there", [](Tree& t) { t.start = t.g; }, 380, 380, false, true, -1, 3, "none"},
        {"the root under an empty container part", nullptr, 380, 380, false, true, -1, 3, "oRoot"},
        {"levels 1 stops at the start", nullptr, 115, 115, false, false, 1, 3, "oRoot"},
        {"levels 2 goes one down", nullptr, 115, 115, false, false, 2, 3, "a"},
        {"a child's handle before the child",
         [](Tree& t) {
             // a1 spans 110 to 129, so 127,127 lies in the layer and also in the handle at its
             // bottom right corner. The handle wins and is known by its name, "128".
             t.a1->LetSelectedFlag(true);
             t.a1->RebuildHandles(false, layerdeck::qoLyFAppearanceHandle);
         },
         127, 127, true, false, -1, 3, "128"},
        {"handles ignored unless asked", [](Tree& t) { t.a1->RebuildHandles(false, layerdeck::qoLyFAppearanceHandle); },
         127, 127, false, false, -1, 3, "a1"},
        {"a handle stands before a later sibling",
         [](Tree& t) {
             // This row does not select a1 and still gets the handle, so it is the built handles
             // that count in a search, not the selected flag.
             t.a1->RebuildHandles(false, layerdeck::qoLyFAppearanceHandle);
             // LetRect takes absolute edges, unlike AppendChild. The point 156,156 is then inside
             // a1 (110 to 159) and inside a2 (150 to 249), which puts a handle of the earlier
             // sibling in competition with the later sibling.
             t.a1->LetRect({.Left = 110, .Top = 110, .Right = 160, .Bottom = 160});  // a2 now lies over it
             t.a1->RebuildHandles(false, layerdeck::qoLyFAppearanceHandle);
         },
         156, 156, true, false, -1, 3, "128"},
    };
    for (const Case& c : cases) {
        // A new tree for each row keeps one setUp from changing the result of the next.
        Tree t;
        // Calling an empty std::function throws, hence the test before the call.
        if (c.setUp) c.setUp(t);
        // The search counts its level argument down, and the rows are const, so it is given a
        // variable of its own.
        int32_t levels = c.levels;
        EXPECT_EQ(nameOf(t.start->HitTestInner(c.x, c.y, c.handles, c.deep, levels, c.selMode)), c.want) << c.what;
    }
}

// HitTest hands the remaining levels back through the caller's Variant. One visited layer takes 1
// down to 0, so a caller that reuses the variable must set it again, as this test does before its
// second search.
TEST(LayerHitTest, TheCallersLevelCounterIsUsedUp)
{
    Tree t;
    Variant levels = 1;
    EXPECT_EQ(nameOf(t.root->HitTest(115, 115, Variant::missing(), Variant::missing(), levels, Variant::missing())),
              "oRoot");
    EXPECT_EQ(levels.toLong(), 0);
    // In mode 2 the root may not answer for itself, and a single level leaves none for its
    // children, so nothing is found although a1 lies under the point.
    t.root->LetHittestMode(2);
    levels = 1;
    EXPECT_EQ(nameOf(t.root->HitTest(115, 115, false, false, levels, 3)), "none");
    // A missing level argument means no limit, and the search gets down to a1.
    Variant unlimited = Variant::missing();
    EXPECT_EQ(nameOf(t.root->HitTest(115, 115, false, false, unlimited, 3)), "a1");
}

// State is a sum of bits: 1 for down, 2 for on track, 4 for the first-selected mark. Mark 2
// therefore raises it from 3 to 7 without making the layer selected. Mark 5 is 1 + 4 and lacks the
// 2, so State falls back to 3.
TEST(LayerStates, StateAndMarks)
{
    auto l = pw::makeRef<qoLayer>();
    l->LetOnDown(true);
    EXPECT_EQ(l->State(), 1);
    l->LetOnTrackState(true);
    EXPECT_EQ(l->State(), 3);
    EXPECT_TRUE(l->IsOnTrack());
    l->ParseSelectMark(2);
    EXPECT_EQ(l->State(), 7);
    EXPECT_TRUE(l->FirstSelected());
    EXPECT_FALSE(l->Selected());
    l->LetSelectMark(5);
    EXPECT_EQ(l->SelectMark(), 5);
    EXPECT_TRUE(l->FirstSelectedInCombinationFlag());
    EXPECT_EQ(l->State(), 3);
}

TEST(LayerLocks, Table)
{
    struct Case {
        const char* what;
        // A row returns a single number. Where several layers matter, their modes are packed as
        // decimal digits, which works because each mode is one digit.
        std::function<int32_t(Tree&)> run;
        int32_t want;
    };
    const Case cases[] = {
        {"IsCombinationContainer False after mode 1",
         [](Tree& t) {
             t.a->LetHittestMode(1);
             // Switching the container flag off sets mode 3 whatever the mode was; the 1 set
             // before is not restored.
             t.a->LetIsCombinationContainer(false);
             return t.a->HittestMode();
         },
         3},
        {"IsCombinationContainer True gives 2", [](Tree& t) { return t.g->HittestMode(); }, 2},
        {"CanHittestMe False",
         [](Tree& t) {
             // The default mode 3 loses bit 1 here and leaves 2; the next row takes bit 2 away
             // instead and leaves 1.
             t.a->LetCanHittestMe(false);
             return t.a->HittestMode();
         },
         2},
        {"CanHittestChildren False",
         [](Tree& t) {
             t.a->LetCanHittestChildren(false);
             return t.a->HittestMode();
         },
         1},
        {"CancelLockSize on 2",
         [](Tree& t) {
             // In a lock mode bit 1 is the size and bit 2 the position. Cancelling clears the bit
             // and does not subtract: 2 stays 2, 3 becomes 2 and 0 stays 0.
             t.a->LetLockMode(2);
             t.a->CancelLockSize();
             return t.a->LockMode();
         },
         2},
        {"CancelLockSize on 3",
         [](Tree& t) {
             t.a->LetLockMode(3);
             t.a->CancelLockSize();
             return t.a->LockMode();
         },
         2},
        {"CancelLockSize on 0",
         [](Tree& t) {
             t.a->CancelLockSize();
             return t.a->LockMode();
         },
         0},
        {"LockSize then LockPosition",
         [](Tree& t) {
             t.a->LockSize();
             t.a->LockPosition();
             return t.a->LockMode();
         },
         3},
        {"IsLockSize from the inner lock",
         [](Tree& t) {
             t.a->LetInnerLockMode(1);
             // IsLockSize takes the layer's own lock and the inner lock together, while
             // fIsLockSize looks at the layer's own lock alone.
             return int32_t(t.a->IsLockSize() && !t.a->fIsLockSize());
         },
         1},
        {"IsLockAll from the inner lock",
         [](Tree& t) {
             t.a->LetInnerLockMode(3);
             return int32_t(t.a->IsLockAll());
         },
         1},
        {"IsLockAll let False",
         [](Tree& t) {
             t.a->LetLockMode(1);
             // Letting the full lock go clears a partial one as well: just the size was locked,
             // and the mode still ends at 0.
             t.a->LetIsLockAll(false);
             return t.a->LockMode();
         },
         0},
        {"IsLockPosition let",
         [](Tree& t) {
             t.a->LetIsLockPosition(true);
             return t.a->LockMode();
         },
         2},
        {"SetInnerLock(2, 3) reaches every descendant",
         [](Tree& t) {
             // The first argument 2 aims at the descendants and leaves the layer itself out. The
             // root's thousands digit is thus 0, and 333 shows a1, g11 and g all at 3.
             t.root->SetInnerLock(2, 3);
             return t.root->InnerLockMode() * 1000 + t.a1->InnerLockMode() * 100 + t.g11->InnerLockMode() * 10 +
                    t.g->InnerLockMode();
         },
         333},
        {"ClearInnerLock(2, 1) stops one container deep",
         [](Tree& t) {
             t.root->SetInnerLock(3, 3);
             // The second argument is the depth. With 1, g1 is cleared and g11 below it keeps its
             // 3; g keeps its own because 2 leaves it out. The digits read 3, 0, 3. The next row
             // goes down without limit and gives 3, 0, 0.
             t.g->ClearInnerLock(2, 1);
             return t.g->InnerLockMode() * 100 + t.g1->InnerLockMode() * 10 + t.g11->InnerLockMode();
         },
         303},
        {"ClearInnerLock(2, -1) passes all",
         [](Tree& t) {
             t.root->SetInnerLock(3, 3);
             t.g->CancelLockAllInner(2);
             return t.g->InnerLockMode() * 100 + t.g1->InnerLockMode() * 10 + t.g11->InnerLockMode();
         },
         300},
        {"LockAllInner default mode",
         [](Tree& t) {
             t.a->LockAllInner(1);
             return t.a->InnerLockMode();
         },
         3},
        {"MoveLimit never set", [](Tree& t) { return t.a->MoveLimit(1, true); }, -1},
        {"MoveLimit vertical",
         [](Tree& t) {
             t.a->LetMoveLimit(2, false, 40);
             return t.a->MoveLimit(2, false);
         },
         40},
        {"MoveLimit horizontal slot serves other flags",
         [](Tree& t) {
             // Each direction stores one limit and the set of flags it serves. The second call
             // adds flag 4 to flag 1 and overwrites 7 with 9, so asking for 5 (1 + 4) finds both
             // flags and returns 9. Asking for 3 when just 1 was set returns -1.
             t.a->LetMoveLimit(1, true, 7);
             t.a->LetMoveLimit(4, true, 9);
             return t.a->MoveLimit(5, true);
         },
         9},
        {"MoveLimit of a flag only partly set",
         [](Tree& t) {
             t.a->LetMoveLimit(1, true, 7);
             return t.a->MoveLimit(3, true);
         },
         -1},
        {"MoveLimit set to -1 reads -1",
         [](Tree& t) {
             // A stored -1 cannot be told from a limit that was never set.
             t.a->LetMoveLimit(2, true, -1);
             return t.a->MoveLimit(2, true);
         },
         -1},
    };
    for (const Case& c : cases) {
        Tree t;
        EXPECT_EQ(c.run(t), c.want) << c.what;
    }
}

// The text is name, colon, parts, bar, mark, bar, child. Parts is the argument: 1 writes the mark,
// 2 the child, and the default 3 both. A part left out keeps its bar, as in "a:2||b", so the
// fields stay in place.
TEST(LayerInfo, GetInfoWritesNameFlagsMarkAndSelectedChild)
{
    Tree t;
    auto l = t.root->AppendChild("L", 0, 0, 5, 5);
    l->LetSelectedFlag(true);
    EXPECT_EQ(l->GetInfo(1), "L:1|1|");
    t.a->LetName("a");
    t.a->ParseSelectMark(3);
    t.a2->LetName("b");
    t.a2->LetSelectedFlag(true);
    t.a->Children()->SelectedLayers()->AddItem(t.a2);
    EXPECT_EQ(t.a->GetInfo(), "a:3|3|b");
    EXPECT_EQ(t.a->GetInfo(2), "a:2||b");
    // The child is written while the layer carries the first-selected mark. Taking that bit away
    // turns mark 3 into 1 and empties the child field, although b is still in the selected list.
    t.a->LetFirstSelectedFlag(false);
    EXPECT_EQ(t.a->GetInfo(), "a:3|1|");
}

TEST(LayerInfo, ParseInfoSetsNameMarksAndTheSelectedChild)
{
    Tree t;
    auto l = t.root->AppendChild("x", 0, 0, 5, 5);
    // A mark of 6 beforehand shows that parsing replaces the mark: the result is 1, where merging
    // the bits would give 7.
    l->ParseSelectMark(6);
    EXPECT_TRUE(l->ParseInfo("L:1|1|"));
    EXPECT_EQ(l->Name(), "L");
    EXPECT_EQ(l->SelectMark(), 1);

    // The child is looked up without regard to case. Naming it gives it mark 7, builds its eight
    // handles and puts it in the selected list of its parent.
    EXPECT_TRUE(t.a->ParseInfo("a:3|3|A2"));
    EXPECT_EQ(t.a->SelectMark(), 3);
    EXPECT_EQ(t.a2->SelectMark(), 7);
    EXPECT_EQ(t.a2->Handles()->Count(), 8);
    ASSERT_EQ(t.a->Children()->SelectedLayers()->Count(), 1);
    EXPECT_TRUE(t.a->ParseInfo("a:3|3|a2"));
    EXPECT_EQ(t.a->Children()->SelectedLayers()->Count(), 1);  // not listed twice
    EXPECT_TRUE(t.a->ParseInfo("a:2|x|nobody"));               // no such child: skipped; the mark part is not read
    // With parts 0 neither field is read, so text that is no number raises no error.
    EXPECT_TRUE(t.a->ParseInfo("a:0|x|y"));
    // The second argument narrows the parts named in the text: 3 limited to 1 leaves the mark
    // alone, and a1 stays unmarked.
    EXPECT_TRUE(t.a->ParseInfo("a:3|1|a1", 1));  // the child part is not parsed
    EXPECT_EQ(t.a1->SelectMark(), 0);
}

// A bad shape, such as no colon, an empty name or too few or too many bars, answers False. A mark
// or parts field that should be a number and is not raises error 13. Asking for a child on a layer
// that stands outside a tree answers False too.
TEST(LayerInfo, AFailingParseLeavesTheLayerAsItWas)
{
    Tree t;
    auto loose = pw::makeRef<qoLayer>();
    struct Case {
        const char* text;
        bool onLoose;
        int error;  // 0: answers False
    };
    const Case cases[] = {
        {"", false, 0},        {"L1|1|", false, 0},    {"L:1|1", false, 0},   {":1|1|", false, 0},
        {"L:", false, 0},      {"L:1|1|||", false, 0}, {"L:x|1|", false, 13}, {"L:|1|", false, 13},
        {"L:1|y|", false, 13}, {"L:1||", false, 13},   {"L:2|1|a1", true, 0}, {"L:3|1|a1", true, 0},
    };
    for (const Case& c : cases) {
        Ref<qoLayer> l = c.onLoose ? loose : t.a;
        // The two layers are shared by all rows, so the name and mark are put back before each
        // one.
        l->LetName("keep");
        l->ParseSelectMark(5);
        if (c.error) {
            try {
                l->ParseInfo(c.text);
                // ADD_FAILURE records the failure and lets the remaining rows run, where FAIL
                // would leave the test.
                ADD_FAILURE() << c.text << ": no error";
            } catch (const pw::Error& e) {
                EXPECT_EQ(e.number(), c.error) << c.text;
            }
        } else {
            EXPECT_FALSE(l->ParseInfo(c.text)) << c.text;
        }
        // In "L:1|y|" the name is readable and just the mark is bad, and still the name must not
        // change: ParseInfo may write nothing until the whole text has been accepted.
        EXPECT_EQ(l->Name(), "keep") << c.text;
        EXPECT_EQ(l->SelectMark(), 5) << c.text;
    }
}
