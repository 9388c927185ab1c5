// The count of layers drawn above a layer that cover it.

#include "FakeWorkSpace.h"
#include "layerdeck/layers/modLyFuncs.h"
#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/layers/qoLayers.h"

#include <gtest/gtest.h>

#include <functional>

using layerdeck::qoLayer;
using layerdeck::modLyFuncs::CountLayersAbove;
using layerdecktest::makeRoot;
using pw::Ref;

namespace {

// root
//   p (0,0 200x200)
//     L (10,10 50x50)
//     s1 (20,20 10x10) with s11 (20,20 5x5)
//     s2 (500,500 10x10): does not cover L
//   q (0,0 100x100): a later sibling of L's parent, with q1 (15,15 5x5)
struct Tree {
    // Members are initialised in the order they are declared, so each parent must stand above the
    // layers appended to it. The order of siblings matters too: a later one counts as drawn above
    // an earlier one.
    Ref<qoLayer> root = makeRoot();
    Ref<qoLayer> p = root->AppendChild("p", 0, 0, 200, 200);
    Ref<qoLayer> L = p->AppendChild("L", 10, 10, 50, 50);
    Ref<qoLayer> s1 = p->AppendChild("s1", 20, 20, 10, 10);
    // Positions are relative to the parent: (0,0) inside s1 lands on (20,20) of the root, which is
    // within L.
    Ref<qoLayer> s11 = s1->AppendChild("s11", 0, 0, 5, 5);
    Ref<qoLayer> s2 = p->AppendChild("s2", 500, 500, 10, 10);
    Ref<qoLayer> q = root->AppendChild("q", 0, 0, 100, 100);
    Ref<qoLayer> q1 = q->AppendChild("q1", 15, 15, 5, 5);
    // L's own child covers it but is not counted; otherwise the first case would give 5, not 4.
    Ref<qoLayer> Lchild = L->AppendChild("Lc", 0, 0, 5, 5);
};

}  // namespace

TEST(CountLayersAbove, Table)
{
    struct Case {
        const char* what;
        // May be null, which leaves the tree as built.
        std::function<void(Tree&)> setUp;
        std::function<Ref<qoLayer>(Tree&)> target;
        bool stop, animation;
        int32_t want;
    };
    auto L = [](Tree& t) { return t.L; };
    // With nothing hidden, L is covered by s1, s11, q and q1, hence 4. Hiding s1 also takes out
    // s11 and leaves q and q1, hence 2.
    const Case cases[] = {
        {"everything above", nullptr, L, false, false, 4},
        {"stop at the first", nullptr, L, true, false, 1},
        {"stop, nothing above",
         [](Tree& t) {
             t.s1->LetVisible(false);
             t.q->LetVisible(false);
         },
         L, true, false, 0},
        {"the root's last child", nullptr, [](Tree& t) { return t.q; }, true, false, 0},
        {"the root's last child, no stop", nullptr, [](Tree& t) { return t.q; }, false, false, 0},
        {"a hidden sibling and its descendants", [](Tree& t) { t.s1->LetVisible(false); }, L, false, false, 2},
        {"ancestors' later siblings count", [](Tree& t) { t.s1->LetVisible(false); }, L, true, false, 1},
        {"animation inside a plain sibling", [](Tree& t) { t.s11->LetIsAnimationLayer(true); }, L, false, true, 0},
        {"animation sibling with its animation child",
         [](Tree& t) {
             // q1 is marked too, but its parent q is not, so q1 is not reached and only s1 and s11
             // count.
             t.s1->LetIsAnimationLayer(true);
             t.s11->LetIsAnimationLayer(true);
             t.q1->LetIsAnimationLayer(true);
         },
         L, false, true, 2},
        {"no parent", nullptr, [](Tree& t) { return t.root; }, false, false, 0},
    };
    for (const Case& c : cases) {
        // Each case gets a new tree, because setUp hides or marks layers.
        Tree t;
        if (c.setUp) c.setUp(t);
        EXPECT_EQ(CountLayersAbove(*c.target(t), c.stop, c.animation), c.want) << c.what;
    }
}
