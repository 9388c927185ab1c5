// The layer list: keys, removal and renumbering, ordering, look-ups, copies.

#include "FakeWorkSpace.h"
#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/layers/qoLayers.h"
#include "platform/Dispatch.h"

#include <gtest/gtest.h>

#include <set>

using layerdeck::LayerList;
using layerdeck::qoLayer;
using layerdeck::qoLayers;
using layerdecktest::makeRoot;
using pw::Ref;
using pw::Variant;

namespace {

// A root with children of the given names.
Ref<qoLayer> rootWith(std::initializer_list<const char*> names)
{
    auto root = makeRoot();
    // Position and size do not matter to the list, so all children share one rectangle.
    for (const char* n : names) root->AppendChild(n, 0, 0, 5, 5);
    return root;
}

QString order(const Ref<qoLayers>& list)
{
    QStringList out;
    // The number is the one the layer itself holds, not the loop's position, so an index that was
    // not renewed after a change shows up: "a0 c2" would mean that c was never renumbered.
    for (const auto& l : list->items()) out << QStringLiteral("%1%2").arg(l->Name()).arg(l->Index());
    return out.join(' ');
}

std::set<const qoLayer*> identities(const Ref<qoLayers>& list)
{
    // Compares the objects and not their names, so an exchange of two layers with equal names, or
    // a copy put in place of a layer, is noticed.
    std::set<const qoLayer*> out;
    for (const auto& l : list->items()) out.insert(l.get());
    return out;
}

}  // namespace

TEST(LayerList, KeysFindByPositionOrNameOnly)
{
    auto empty = pw::makeRef<qoLayers>();
    // A key that finds nothing gives an empty reference, even on an empty list, and raises no
    // error.
    EXPECT_FALSE(empty->Item(0));
    auto list = rootWith({"Alpha", "b", "c"})->Children();
    struct Case {
        const char* what;
        Variant key;
        int32_t want;
    };
    // Just whole-number types count as positions: 2.0 is refused although it equals a valid one.
    // Names match in any case, so "alpha" finds "Alpha" at 0.
    const Case cases[] = {
        {"position", 2, 2},
        {"16-bit position", int16_t(1), 1},
        {"Count", 3, -1},
        {"negative", -1, -1},
        {"double", 2.0, -1},
        {"small letters", "alpha", 0},
        {"unknown name", "zz", -1},
        {"empty", Variant(), -1},
        {"object", Variant(list), -1},
    };
    for (const Case& c : cases) {
        // The three look-ups must agree for a failed key: -1, False and an empty reference.
        EXPECT_EQ(list->IndexOf(c.key), c.want) << c.what;
        EXPECT_EQ(list->Contains(c.key), c.want >= 0) << c.what;
        EXPECT_EQ(bool(list->Item(c.key)), c.want >= 0) << c.what;
    }
}

TEST(LayerList, RemovalRenumbersTheLayersAfter)
{
    auto list = rootWith({"a", "b", "c", "d", "e"})->Children();
    list->Remove(1);
    EXPECT_EQ(order(list), "a0 c1 d2 e3");
    list->RemoveAt(3);
    EXPECT_EQ(order(list), "a0 c1 d2");
    list->Remove("C");
    EXPECT_EQ(order(list), "a0 d1");
    // A position past the end and a key of a refused type are both ignored. The 1.0 would
    // otherwise have removed d, which is at 1.
    list->Remove(5);
    list->Remove(1.0);
    EXPECT_EQ(order(list), "a0 d1");
    list->RemoveItem(0);
    EXPECT_EQ(order(list), "d1");
}

// The selected list holds the same layer objects as the list of children. If it renumbered them,
// it would overwrite their positions among their siblings. So b and c keep 1 and 2 while they
// change places here.
TEST(LayerList, ASelectedListNeverRenumbers)
{
    auto root = rootWith({"a", "b", "c"});
    auto selected = root->Children()->SelectedLayers();
    for (const auto& l : root->Children()->items()) selected->AddItem(l);
    selected->Remove(0);
    selected->MoveItem(0, 1);
    EXPECT_EQ(order(selected), "c2 b1");
    EXPECT_EQ(order(root->Children()), "a0 b1 c2");
}

// Listed layers move to the front in the order given, and the rest follow in the order they had:
// "c,a" on a, b, c, d gives c, a, b, d. Names are compared with their spaces, so " c" matches
// nothing.
TEST(LayerList, ReOrderTable)
{
    struct Case {
        const char* what;
        std::initializer_list<const char*> names;
        const char* text;
        const char* want;  // empty: any order, only the set is checked
    };
    const Case cases[] = {
        {"front names", {"a", "b", "c", "d"}, "c,a", "c0 a1 b2 d3"},
        {"unknown skipped", {"a", "b", "c", "d"}, "c,x,a", "c0 a1 b2 d3"},
        {"empty text", {"a", "b", "c", "d"}, "", "a0 b1 c2 d3"},
        {"whole list", {"a", "b", "c", "d"}, "d,c,b,a", "d0 c1 b2 a3"},
        {"case-insensitive", {"a", "b", "c", "d"}, "C,A", "c0 a1 b2 d3"},
        {"no trimming", {"a", "b", "c", "d"}, " c,a", "a0 b1 c2 d3"},
        {"name twice", {"a", "b", "c", "d"}, "c,c,a", "c0 a1 b2 d3"},
        {"equal names", {"a", "A", "b"}, "b,a", ""},
        {"equal names both listed", {"a", "A", "b"}, "a,b,a", ""},
        {"only unknown names", {"a", "b"}, "x,y", "a0 b1"},
    };
    for (const Case& c : cases) {
        auto list = rootWith(c.names)->Children();
        const auto before = identities(list);
        list->ReOrder(c.text);
        EXPECT_EQ(list->Count(), int32_t(c.names.size())) << c.what;
        // Together with the count this shows that no layer is lost, doubled or replaced, also in
        // the rows where equal names leave the order open.
        EXPECT_EQ(identities(list), before) << c.what;
        if (*c.want) {
            EXPECT_EQ(order(list), c.want) << c.what;
        }
        for (int32_t i = 0; i < list->Count(); ++i) EXPECT_EQ(list->Item(i)->Index(), i) << c.what;
    }
    // Equal names: each name claims the first layer it can.
    auto root = rootWith({"a", "A", "b"});
    Ref<qoLayer> first = root->Children()->Item(0), second = root->Children()->Item(1);
    root->Children()->ReOrder("b,a,a");
    EXPECT_EQ(order(root->Children()), "b0 a1 A2");
    EXPECT_EQ(root->Children()->Item(1), first);
    EXPECT_EQ(root->Children()->Item(2), second);
}

TEST(LayerList, RearrangeNeedsEveryLayerOnce)
{
    auto list = rootWith({"a", "b", "c", "d"})->Children();
    // Reads the present position, so the four layers are fetched into variables before the first
    // rearrangement moves them.
    auto at = [&](int i) { return list->Item(i); };
    Ref<qoLayer> a = at(0), b = at(1), c = at(2), d = at(3);
    // The last argument says which group comes first: True puts b, d before a, c, and False puts
    // a, c in front. Inside each group the order is as passed.
    EXPECT_TRUE(list->Rearrange({b, d}, {a, c}, true));
    EXPECT_EQ(order(list), "b0 d1 a2 c3");
    EXPECT_TRUE(list->Rearrange({b, d}, {a, c}, false));
    EXPECT_EQ(order(list), "a0 c1 b2 d3");
    // In turn: c is missing, a is given twice, a is in both groups, one entry is empty, and one
    // layer is from outside the list. The check has to come before any move, since a refusal must
    // leave the order alone.
    const std::pair<LayerList, LayerList> refused[] = {
        {{b, d}, {a}}, {{b, d}, {a, a}}, {{b, d, a, c}, {a}}, {{b, d}, {a, {}}}, {{b, d}, {a, pw::makeRef<qoLayer>()}},
    };
    for (const auto& [first, second] : refused) {
        EXPECT_FALSE(list->Rearrange(first, second, true));
        EXPECT_EQ(order(list), "a0 c1 b2 d3");
    }
    EXPECT_TRUE(list->RearrangeByNames("d", "a,c,b", true));
    EXPECT_EQ(order(list), "d0 a1 c2 b3");
    // One unknown name refuses the whole call, unlike ReOrder, which skips it.
    EXPECT_FALSE(list->RearrangeByNames("d,x", "a,c,b", true));
    EXPECT_FALSE(list->RearrangeByNames("d", "", true));
    EXPECT_FALSE(list->RearrangeByNames("d", "a,c,d", true));
    EXPECT_EQ(order(list), "d0 a1 c2 b3");
    // With four layers the last valid position is 3. Targets and sources outside the range are
    // ignored, not moved to the nearest end.
    list->MoveItem(0, 4);
    list->MoveItem(-1, 0);
    EXPECT_EQ(order(list), "d0 a1 c2 b3");
    list->MoveItem(3, 1);
    EXPECT_EQ(order(list), "d0 b1 a2 c3");
}

TEST(LayerList, FindLayerIsDepthFirstInDrawingOrder)
{
    auto root = rootWith({"a", "x"});
    // The X two levels below a comes before the top-level x, because a layer's whole subtree is
    // searched before its next sibling.
    Ref<qoLayer> grandchild = root->Children()->Item(0)->AppendChild("b", 0, 0, 5, 5)->AppendChild("X", 0, 0, 2, 2);
    EXPECT_EQ(root->Children()->FindLayer("x"), grandchild);
    EXPECT_EQ(root->Children()->FindLayer("B")->Name(), "b");
    EXPECT_FALSE(root->Children()->FindLayer("nobody"));
    EXPECT_FALSE(pw::makeRef<qoLayers>()->FindLayer("x"));
}

TEST(LayerList, NamesListAndArrays)
{
    auto list = rootWith({"a", "b", "c"})->Children();
    EXPECT_EQ(list->GetNamesList(), "a,b,c");
    EXPECT_EQ(list->GetNamesList(false, ";"), "a;b;c");
    list->Item(1)->LetSelectedFlag(true);
    // With True each entry is the layer's GetInfo text in place of its name; the middle field is
    // the mark, 1 for the selected b.
    EXPECT_EQ(list->GetNamesList(true), "a:3|0|,b:3|1|,c:3|0|");
    auto empty = pw::makeRef<qoLayers>();
    EXPECT_EQ(empty->GetNamesList(), "");
    EXPECT_EQ(empty->GetNamesList(false, ";"), "");
    pw::Array none = empty->ToArray();
    // An empty list gives an array without bounds, so a caller has to ask isSized before it loops
    // over it.
    EXPECT_FALSE(none.isSized());
    pw::Array three = list->ToArray();
    ASSERT_EQ(three.size(), 3);
    EXPECT_EQ(three.lbound(), 0);
    EXPECT_EQ(three.get(2).toObject(), Ref<pw::Object>(list->Item(2)));
}

TEST(LayerList, ClearCloneAndRebirth)
{
    auto root = rootWith({"a", "b"});
    auto list = root->Children();
    auto selected = list->SelectedLayers();
    EXPECT_EQ(list->SelectedLayers(), selected);
    auto clone = list->Clone();
    EXPECT_FALSE(clone->owner());
    EXPECT_EQ(clone->Count(), 2);
    // A clone has its own list of layers but shares the selected list, so a layer added through
    // the clone also appears in the original's selection.
    EXPECT_EQ(clone->SelectedLayers(), selected);
    clone->SelectedLayers()->AddItem(list->Item(0));
    EXPECT_EQ(list->SelectedLayers()->Count(), 1);
    clone->Remove(0);  // a clone holds no positions
    EXPECT_EQ(order(clone), "b1");

    auto other = pw::makeRef<qoLayers>();
    other->Rebirth(list);
    EXPECT_EQ(other->Count(), 2);
    EXPECT_EQ(other->SelectedLayers(), selected);
    // An empty source is ignored and the list keeps what it had.
    other->Rebirth({});
    EXPECT_EQ(other->Count(), 2);

    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    auto fresh = list->SelectedLayers();
    // Clear drops the shared selected list and makes a new one on demand; it does not empty the
    // old one, which the clone still uses.
    EXPECT_NE(fresh, selected);
    EXPECT_EQ(fresh->Count(), 0);
    EXPECT_EQ(list->owner(), root);
}

TEST(LayerList, LateBoundItemIsTheDefaultMember)
{
    auto list = rootWith({"a", "b"})->Children();
    pw::Args key{Variant("B")};
    // The key goes to Item through the default member's id, and "B" finds the layer at position 1
    // by the same case-blind rule as a direct call.
    EXPECT_EQ(pw::invoke(*list, pw::DISPID_VALUE, pw::kPropertyGet, key).toObject(), Ref<pw::Object>(list->Item(1)));
    EXPECT_EQ(pw::invoke(list, "GetNamesList", pw::kMethod).toString(), "a,b");
    EXPECT_EQ(pw::invoke(list, "Count", pw::kPropertyGet).toLong(), 2);
}
