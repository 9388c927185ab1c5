/*
 * Looks up layers by name in a small fixed tree, running a table of start layer, name and expected
 * layer through FindLayerByName. Results are compared as references, so an empty Ref stands for
 * nothing found. The tree holds "Shared" and "SHARED" at different depths, which lets a single
 * lookup check both the search order and the case folding.
 */
#include "sheetcraft/model/IWSObject.h"
#include "sheetcraft/model/pPropChanges.h"

#include "../layerdeck/FakeWorkSpace.h"
#include "layerdeck/layers/qoLayers.h"

#include <gtest/gtest.h>

namespace {

// root "UI" ─ A ─ a1
//             │  └ a2 ─ "Shared"
//             ├ "SHARED"
//             └ B
struct NamedTree {
    pw::Ref<layerdecktest::FakeWorkSpace> ws = pw::makeRef<layerdecktest::FakeWorkSpace>();
    pw::Ref<layerdeck::qoLayer> root = layerdecktest::makeRoot(ws);
    pw::Ref<layerdeck::qoLayer> a, a1, a2, deepShared, shared, b;
    NamedTree()
    {
        root->LetName("UI");
        a = root->AppendChild("A", 0, 0, 10, 10);
        a1 = a->AppendChild("a1", 0, 0, 5, 5);
        a2 = a->AppendChild("a2", 0, 0, 5, 5);
        deepShared = a2->AppendChild("Shared", 0, 0, 2, 2);
        shared = root->AppendChild("SHARED", 0, 0, 10, 10);
        b = root->AppendChild("B", 0, 0, 10, 10);
    }
};

}  // namespace

TEST(FindLayerByName, SelfFirstThenDepthFirstInChildOrderIgnoringCase)
{
    NamedTree t;
    struct Case {
        const char* from;
        pw::Ref<layerdeck::qoLayer> start;
        QString name;
        pw::Ref<layerdeck::qoLayer> expected;
    };
    // From the root, "shared" passes UI, A, a1 and a2 and stops at deepShared; a breadth-first
    // search would return t.shared and fail that row.
    const Case cases[] = {
        {"root by its own name", t.root, "ui", t.root},
        {"a child's child before a later child", t.root, "shared", t.deepShared},
        {"last child", t.root, "b", t.b},
        {"a subtree finds itself", t.a, "A", t.a},
        {"a subtree searches only below it", t.a, "B", {}},
        {"unknown", t.root, "nothing", {}},
        {"the empty name", t.root, "", {}},
        {"no layer", {}, "UI", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sheetcraft::modUnDoReDoFuncs::FindLayerByName(c.start, c.name), c.expected) << c.from;
}
