// The layer tree: creation, links and ownership, geometry, moving, sizes,
// own surfaces, z-order, intersections, tags.

#include "FakeWorkSpace.h"
#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/layers/qoLayers.h"
#include "paintwell/gdi/cGDIGraphics.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using layerdeck::qoLayer;
using layerdeck::qoLayers;
using layerdecktest::FakeWorkSpace;
using layerdecktest::makeRoot;
using pw::Ref;
using pw::Variant;

namespace {

// An argument the caller left out, which is not the same as zero. Letleft(missing, 20) takes the
// default frame, the parent's, and Move(30, missing, 0) keeps the top while it really sets the
// width to 0.
const Variant missing = Variant::missing();

// The edges come in work-space coordinates, so a child's string already contains the offsets of
// its ancestors. A child put at 5,5 in a parent at 10,20 reads 15,25 for its left and top.
QString rectOf(const qoLayer& l)
{
    const auto r = l.Rect();
    return QStringLiteral("%1,%2,%3,%4").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom);
}

// Pairs a name with the layer's stored Index, not with its position in the list. A list that was
// not renumbered therefore shows a gap, as in a@0, c@2.
QStringList namesOf(const Ref<qoLayers>& list)
{
    QStringList out;
    for (const auto& l : list->items()) out << QStringLiteral("%1@%2").arg(l->Name()).arg(l->Index());
    return out;
}

}  // namespace

// The layer is made directly and not through AppendChild, so it has no parent and no work space,
// and its size stays 0 by 0 where AppendChild would have raised both sides to 2.
TEST(LayerTree, ANewLayerHasThePublishedDefaults)
{
    auto l = pw::makeRef<qoLayer>();
    EXPECT_EQ(l->Name(), "");
    EXPECT_EQ(l->Index(), 0);
    EXPECT_FALSE(l->Parent());
    EXPECT_FALSE(l->WorkSpace());
    EXPECT_EQ(rectOf(*l), "0,0,0,0");
    EXPECT_FALSE(l->HasDc());
    EXPECT_TRUE(l->Visible());
    EXPECT_EQ(l->BackStyle(), layerdeck::qoBackStyleOpaque);
    EXPECT_EQ(l->LyFocusAppearance(), -1);
    EXPECT_EQ(l->HittestMode(), 3);
    EXPECT_FALSE(l->IsCombinationContainer());
    EXPECT_TRUE(l->IsContainer());
    EXPECT_EQ(l->SelectMark(), 0);
    EXPECT_EQ(l->LockMode(), 0);
    EXPECT_EQ(l->MoveOrientation(), 15);
    EXPECT_EQ(l->DragDropMode(), 2);
    EXPECT_EQ(l->DragBehavior(), 0);
    EXPECT_EQ(l->DragMoveStep(), -1);
    EXPECT_FALSE(l->CannotDragBeyondTheMark());
    EXPECT_EQ(l->MousePointer(), 0);
    EXPECT_TRUE(l->CanGetFocus());
    EXPECT_FALSE(l->CanDragSelectOn());
    EXPECT_EQ(l->HandlesFlags(), 255);
    EXPECT_EQ(l->SizeOrientation(), 255);
    EXPECT_FALSE(l->IsHandle());
    EXPECT_FALSE(l->IsAnimationLayer());
    EXPECT_EQ(l->EffectMode(), 0);
    EXPECT_EQ(l->TooltipIcon(), 2);
    EXPECT_EQ(l->TooltipTransparentAlpha(), 100);
    // The two tags are separate slots with different blank values: the variant one starts as
    // Empty, the object one as Nothing.
    EXPECT_TRUE(l->TagVariant().isEmpty());
    EXPECT_TRUE(l->TagObject().isNothing());
    EXPECT_EQ(l->Children()->Count(), 0);
    EXPECT_EQ(l->Handles()->Count(), 0);
}

TEST(LayerTree, AppendChildMakesSizesOfAtLeastTwoWhichTheSettersMayLower)
{
    auto root = makeRoot();
    // The floor of 2 works on one side at a time: -4 by 3 becomes 2 by 3, and 5 by 6 passes
    // unchanged.
    const struct {
        int w, h, wantW, wantH;
    } cases[] = {{0, 5, 2, 5}, {1, 5, 2, 5}, {5, 0, 5, 2}, {5, 1, 5, 2}, {-4, 3, 2, 3}, {5, 6, 5, 6}};
    for (const auto& c : cases) {
        auto l = root->AppendChild("a", 0, 0, c.w, c.h);
        EXPECT_EQ(l->Width(), c.wantW) << c.w;
        EXPECT_EQ(l->Height(), c.wantH) << c.h;
    }
    auto l = root->AppendChild("a", 0, 0, 0, 0);
    // A layer may become narrower after its creation, since the setter stores 0 as given. The
    // negative height below leaves the height at 2.
    l->LetWidth(0);
    EXPECT_EQ(l->Width(), 0);
    l->LetHeight(-3);
    EXPECT_EQ(l->Height(), 2);
}

TEST(LayerTree, AppendChildLinksPlacesAndNumbersTheChild)
{
    auto ws = pw::makeRef<FakeWorkSpace>();
    auto root = makeRoot(ws);
    auto a = root->AppendChild("a", 10, 20, 30, 40);
    auto b = a->AppendChild("b", 5, 5, 10, 10);
    // Both children get the same numbers but land apart: b is placed from the corner of a at
    // 10,20, while c is not.
    auto c = a->AppendChild3("c", 5, 5, 10, 10);
    EXPECT_EQ(rectOf(*a), "10,20,40,60");
    EXPECT_EQ(rectOf(*b), "15,25,25,35");
    EXPECT_EQ(rectOf(*c), "5,5,15,15");  // work-space coordinates
    EXPECT_EQ(b->Parent(), a);
    EXPECT_EQ(c->WorkSpace(), Ref<layerdeck::IWorkSpace>(ws));
    EXPECT_EQ(namesOf(a->Children()), QStringList({"b@0", "c@1"}));
    // A sibling is placed from the parent the two layers share, not from b itself: 10+1 gives the
    // left 11 and 20+2 the top 22. Measured from b at 15,25 the result would be 16,27.
    auto d = b->AppendSibling("d", 1, 2, 3, 4);
    EXPECT_EQ(d->Parent(), a);
    EXPECT_EQ(rectOf(*d), "11,22,14,26");
    // The root has no parent whose list could take a sibling, so both forms answer an empty
    // reference.
    EXPECT_FALSE(root->AppendSibling("x", 0, 0, 5, 5));
    EXPECT_FALSE(root->AppendSibling2(pw::makeRef<qoLayer>(), 0, 0));
}

TEST(LayerTree, LeftAndTopReadAndMoveInTheirFrame)
{
    auto ws = pw::makeRef<FakeWorkSpace>();
    auto root = makeRoot(ws);
    // Moves the root off the origin so that the parent frame and the work-space frame give
    // different numbers. At 0,0 a mix-up of the two would go unnoticed.
    root->OffsetRgn(7, 9);
    EXPECT_EQ(root->left(), 7);  // no parent: the work-space left
    EXPECT_EQ(root->left(int32_t(layerdeck::qoPosRtWorkSpace)), 7);
    auto a = root->AppendChild("a", 20, 30, 100, 100);
    auto child = a->AppendChild("c", 1, 1, 5, 5);
    // A bare layer at 0,0,0,0 serves as the handle. Its final rectangle then shows directly by how
    // much the handles were moved.
    a->Handles()->AddItem(pw::makeRef<qoLayer>());
    // In work-space terms a stands at 27,39. The default frame takes the root's 7 off again and
    // answers 20, while frame 1 answers the top as it is, 9+30.
    EXPECT_EQ(a->left(), 20);
    EXPECT_EQ(a->Top(int32_t(1)), 39);

    const QString before = rectOf(*child);
    // Setting the value the layer already has is a move by zero, so the child must stay where it
    // is.
    a->Letleft(missing, 20);
    EXPECT_EQ(rectOf(*child), before);
    // The left goes from 20 to 25 in the parent's frame and the top from 39 to 49 in the
    // work-space frame, an offset of 5,10. The child and the handle are shifted by the same
    // amount, because their rectangles are kept in work-space coordinates and would otherwise stay
    // behind.
    a->Letleft(missing, 25);
    a->LetTop(int32_t(1), 49);
    EXPECT_EQ(rectOf(*a), "32,49,132,149");
    EXPECT_EQ(rectOf(*child), "33,50,38,55");
    EXPECT_EQ(rectOf(*a->Handles()->Item(0)), "5,10,5,10");
}

TEST(LayerTree, MoveChangesOnlyWhatIsGiven)
{
    auto root = makeRoot();
    auto a = root->AppendChild("a", 10, 10, 50, 40);
    auto child = a->AppendChild("c", 0, 0, 5, 5);
    // Only the left is given, so the top and the size stay. The child follows by the same 20, from
    // 10 to 30.
    a->Move(30);
    EXPECT_EQ(rectOf(*a), "30,10,80,50");
    EXPECT_EQ(rectOf(*child), "30,10,35,15");
    // A width of -1 means "keep", so the right edge remains 30+50, while the height 15 is taken
    // and the bottom becomes 20+15.
    a->Move(30, 20, -1, 15);
    EXPECT_EQ(rectOf(*a), "30,20,80,35");
    // Zero is a real width here, unlike -1 or a missing argument: the right edge falls onto the
    // left one at 30. The omitted height keeps the 15 set before.
    a->Move(30, missing, 0);
    EXPECT_EQ(rectOf(*a), "30,20,30,35");
}

TEST(LayerTree, OffsetByStopsAtTheParentsEdgeWhenAsked)
{
    auto root = makeRoot();
    auto parent = root->AppendChild("p", 100, 100, 200, 200);
    auto l = parent->AppendChild("l", 20, 30, 10, 10);
    l->LetCannotDragBeyondTheMark(true);
    // From the left 20 a step of -50 would end at -30. The move is shortened to reach the parent's
    // edge at 0.
    l->OffsetBy(-50, 0);
    EXPECT_EQ(l->left(), 0);
    l->OffsetBy(0, -10);
    EXPECT_EQ(l->Top(), 20);
    // The two axes are limited separately: the left takes its full step from 0 to 5, while the top
    // would go from 20 to -80 and stops at 0. A stop on one axis must not cancel the other.
    l->OffsetBy(5, -100);
    EXPECT_EQ(l->left(), 5);
    EXPECT_EQ(l->Top(), 0);
    // Without the flag the same layer may leave its parent: 5-50 gives -45.
    l->LetCannotDragBeyondTheMark(false);
    l->OffsetBy(-50, 0);
    EXPECT_EQ(l->left(), -45);
}

TEST(LayerTree, ZOrderMovesWithinTheParentsListAndRenumbers)
{
    auto root = makeRoot();
    for (const char* n : {"a", "b", "c", "d"}) root->AppendChild(n, 0, 0, 5, 5);
    auto c = root->Children()->Item(2);
    // Three refusals: the place it already has, a place past the end (4 in a list of four, whose
    // last index is 3) and a negative one. The list must be the same afterwards, which the next
    // check shows.
    EXPECT_FALSE(c->ZOrder(2));
    EXPECT_FALSE(c->ZOrder(4));
    EXPECT_FALSE(c->ZOrder(-1));
    EXPECT_EQ(namesOf(root->Children()), QStringList({"a@0", "b@1", "c@2", "d@3"}));
    EXPECT_TRUE(c->ZOrder(0));
    EXPECT_EQ(namesOf(root->Children()), QStringList({"c@0", "a@1", "b@2", "d@3"}));
    // Setting the Index moves the layer just as ZOrder does. Here a is taken out of place 1 and
    // put in at 3, so b and d move down by one and the list is numbered afresh.
    root->Children()->Item(1)->LetIndex(3);
    EXPECT_EQ(namesOf(root->Children()), QStringList({"c@0", "b@1", "d@2", "a@3"}));
    EXPECT_FALSE(root->ZOrder(0));  // no parent
}

TEST(LayerTree, ZOrderOfARemovedLayerOrAHandleChangesNothing)
{
    auto ws = pw::makeRef<FakeWorkSpace>();
    auto root = makeRoot(ws);
    for (const char* n : {"a", "b", "c"}) root->AppendChild(n, 0, 0, 5, 5);
    Ref<qoLayer> b = root->Children()->Item(1);
    root->Children()->RemoveItem(1);  // b keeps its Index 1 and its parent link
    EXPECT_EQ(b->Parent(), root);
    // The stale Index 1 is now the position of c. If ZOrder trusted the parent link and the Index
    // without looking for the layer itself in the list, it would move c to the front, or bring b
    // back.
    EXPECT_FALSE(b->ZOrder(0));
    EXPECT_EQ(namesOf(root->Children()), QStringList({"a@0", "c@2"}));
    auto a = root->Children()->Item(0);
    a->LetSelectedFlag(true);
    a->RebuildHandles(false, layerdeck::qoLyFAppearanceHandle);
    // A handle lives in the Handles list, not among the children. A move of the fourth one to
    // place 0 would push the handle named "1" from the front, so the check after it looks at that
    // name.
    Ref<qoLayer> handle = a->Handles()->Item(3);
    EXPECT_FALSE(handle->ZOrder(0));
    EXPECT_EQ(a->Handles()->Item(0)->Name(), "1");
}

TEST(LayerTree, IntersectionsAndVisibility)
{
    auto ws = pw::makeRef<FakeWorkSpace>();
    auto root = makeRoot(ws);
    auto inside = root->AppendChild("in", 10, 10, 20, 20);
    auto outside = root->AppendChild("out", 500, 500, 20, 20);
    EXPECT_FALSE(root->IsAreaVisible());
    EXPECT_FALSE(inside->IsAreaVisible());  // no work area yet
    // The area starts at the origin and is large enough for the layer at 10,10 but not for the one
    // at 500,500.
    ws->area = layerdeck::VisibleArea{.LeftPos = 0, .TopPos = 0, .MinH = 100, .MinV = 100};
    EXPECT_TRUE(inside->IsAreaVisible());
    EXPECT_FALSE(outside->IsAreaVisible());
    auto loose = pw::makeRef<qoLayer>();
    // This layer has a work space with an area and lies inside that area, so the missing parent is
    // what makes the answer false.
    loose->Init("x", 10, 10, 5, 5, false, false);
    loose->SetWorkSpacePtr(ws);
    EXPECT_FALSE(loose->IsAreaVisible());  // no parent

    EXPECT_TRUE(inside->IsIntersectWith(root));
    EXPECT_FALSE(inside->IsIntersectWith(outside));
    EXPECT_FALSE(inside->IsIntersectWith({}));
    // The layer spans 10 to 30, so 29,29 is its last pixel. The right and bottom edges do not
    // belong to it.
    EXPECT_TRUE(inside->IsIntersectWith2(29, 29, 1, 1));
    EXPECT_FALSE(inside->IsIntersectWith2(30, 10, 5, 5));  // right edge lies outside
    // The two rectangles share just the corner point 10,10. With exclusive right and bottom edges
    // they have no pixel in common and do not intersect.
    EXPECT_FALSE(inside->IsIntersectWith3({.Left = 0, .Top = 0, .Right = 10, .Bottom = 10}));

    // The layer passes its own work-space rectangle to the work space, and the fake writes the
    // call down. A layer without a work space has nobody to ask and answers false.
    EXPECT_TRUE(inside->EnsureVisible());
    EXPECT_EQ(ws->calls.last(), "EnsureVisibleRgn(10,10,30,30)");
    EXPECT_FALSE(pw::makeRef<qoLayer>()->EnsureVisible());
}

TEST(LayerTree, SizesAndTheirSetters)
{
    auto root = makeRoot();
    auto l = root->AppendChild("l", 0, 0, 100, 30);
    EXPECT_EQ(l->ClientHeight(), 30);
    EXPECT_EQ(l->ClientWidth(), 100);
    // One -1 makes SetSize drop the whole call: the valid height of 50 is not applied either. Move
    // differs, since there -1 keeps just its own side.
    l->SetSize(-1, 50);
    EXPECT_EQ(rectOf(*l), "0,0,100,30");
    l->SetSize(40, 50);
    EXPECT_EQ(rectOf(*l), "0,0,40,50");
    // LetRect keeps a reversed rectangle as given, so Width is 1-5 = -4. Code that needs a usable
    // extent reads ClientWidth, which answers 0 for it.
    l->LetRect({.Left = 5, .Top = 5, .Right = 1, .Bottom = 1});
    EXPECT_EQ(l->Width(), -4);
    EXPECT_EQ(l->ClientWidth(), 0);
}

TEST(LayerTree, AnOwnSurfaceIsRemadeEmptyAtTheNewSize)
{
    ASSERT_TRUE(paintwell::mGDIPlus::StartGdiPlus());
    {
        // The inner block ends before StopGdiPlus, so the layers and their surfaces are released
        // while GDI+ is still running.
        auto root = makeRoot();
        auto l = root->AppendChild("l", 0, 0, 20, 10, true);
        ASSERT_TRUE(l->HasDc());
        // Holding the first surface keeps it alive past the resize. The later comparison then
        // cannot be fooled by a new object made at the same address.
        auto first = l->Graphics();
        ASSERT_TRUE(first && l->GraphicsPlus());
        EXPECT_EQ(first->Width(), 20);
        EXPECT_EQ(l->GraphicsPlus()->GetLastStatus(), 0);
        // Fills the old surface with white, so that a pixel carried over to the new one would show
        // up as non-zero in the loop below.
        first->Clear(0xFFFFFF);
        l->SetSize(30, 12);
        auto second = l->Graphics();
        ASSERT_NE(second, first);
        EXPECT_EQ(second->Width(), 30);
        EXPECT_EQ(second->Height(), 12);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 30; ++x) ASSERT_EQ(second->GetPixel(x, y), 0) << x << "," << y;
        // A change of width through Move must remake the surface as well, not just one through
        // SetSize.
        l->Move(0, 0, 8);
        EXPECT_EQ(l->Graphics()->Width(), 8);
        auto plain = root->AppendChild("p", 0, 0, 20, 10);
        plain->SetSize(5, 5);
        EXPECT_FALSE(plain->Graphics());
    }
    paintwell::mGDIPlus::StopGdiPlus();
}

TEST(LayerTree, TooltipAlphaContainerAndTags)
{
    auto root = makeRoot();
    auto l = root->AppendChild("l", 0, 0, 5, 5);
    l->LetTooltipTransparentAlpha(101);
    // Values outside 0 to 100 are ignored, not brought to the nearest end. A limited -1 would have
    // left 0 here, but the value is still 100.
    l->LetTooltipTransparentAlpha(-1);
    EXPECT_EQ(l->TooltipTransparentAlpha(), 100);
    l->LetTooltipTransparentAlpha(0);
    EXPECT_EQ(l->TooltipTransparentAlpha(), 0);

    // While a layer has children, clearing the flag does not show: the root still answers that it
    // is a container. The childless l does take the change.
    root->LetIsContainer(false);
    EXPECT_TRUE(root->IsContainer());  // it has children
    l->LetIsContainer(false);
    EXPECT_FALSE(l->IsContainer());
    EXPECT_TRUE(l->AppendChild("x", 0, 0, 5, 5));  // kept as specified: not a container, still a parent

    auto tag = pw::makeRef<qoLayers>();
    l->LetTagObject(Variant(tag));
    EXPECT_EQ(l->TagObject().toObject(), Ref<pw::Object>(tag));
    l->LetTagVariant(Variant(QStringLiteral("t")));
    EXPECT_EQ(l->TagVariant().toString(), "t");
    auto other = pw::makeRef<qoLayer>();
    // A late-bound assignment of an object uses the property-set kind, in contrast to the
    // property-let kind used for plain values. It replaces the tag that was there.
    pw::invoke(l, "TagObject", pw::kPropertySet, {Variant(other)});
    EXPECT_EQ(l->TagObject().toObject(), Ref<pw::Object>(other));
}

// Ownership and identity.

TEST(LayerOwnership, AChildOutlivingItsParentAnswersNoParent)
{
    // Declared outside the block so that the child outlives the parent, which is held by nothing
    // but the local in the block.
    Ref<qoLayer> child;
    pw::WeakRef<qoLayer> parentWatch;
    {
        auto parent = makeRoot();
        child = parent->AppendChild("c", 0, 0, 5, 5);
        child->AppendChild("gc", 0, 0, 5, 5);
        parentWatch = parent;
    }
    EXPECT_TRUE(parentWatch.expired());
    // The link to the parent is weak. It neither keeps the parent alive nor dangles after its end,
    // but answers an empty reference, and ZOrder then refuses.
    EXPECT_FALSE(child->Parent());
    EXPECT_FALSE(child->ZOrder(0));
    // The child's own subtree is untouched by the loss of the parent, because the ownership runs
    // downwards through the lists.
    EXPECT_EQ(child->Children()->Item(0)->Parent(), child);
}

TEST(LayerOwnership, ASubtreeRemovedWithNoOtherHolderIsFreed)
{
    auto root = makeRoot();
    auto a = root->AppendChild("a", 0, 0, 5, 5);
    // Weak references watch without holding. The second one watches gg, two levels below a, so the
    // check covers a chain of lists and not just the direct child.
    pw::WeakRef<qoLayer> aWatch(a), grandchild(a->AppendChild("g", 0, 0, 5, 5)->AppendChild("gg", 0, 0, 2, 2));
    a->RebuildHandles(false, layerdeck::qoLyFAppearanceHandle);
    pw::WeakRef<qoLayer> handle(a->Handles()->Item(0));
    // With the local reference gone, the root's list is the last holder of a. Taking a out of it
    // must free the subtree and the handles, which fails if a child or a handle holds its parent
    // strongly.
    a.reset();
    root->Children()->Remove(0);
    EXPECT_TRUE(aWatch.expired());
    EXPECT_TRUE(grandchild.expired());
    EXPECT_TRUE(handle.expired());
}

TEST(LayerOwnership, ReleasingTheRootFreesTheWholeTreeAndRaisesNothing)
{
    pw::WeakRef<qoLayer> leaf;
    {
        auto root = makeRoot(pw::makeRef<FakeWorkSpace>());
        auto l = root;
        // Each pass goes one level down and lets go of the layer above, so the chain grows 50
        // levels deep with each layer held by its parent's list. Releasing the root has to unwind
        // that whole chain.
        for (int i = 0; i < 50; ++i) l = l->AppendChild(QString::number(i), 0, 0, 5, 5);
        leaf = l;
    }
    EXPECT_TRUE(leaf.expired());
}

TEST(LayerOwnership, AppendChild2RefusesCyclesAndHandlesAndChangesNothing)
{
    auto root = makeRoot();
    auto parent = root->AppendChild("p", 10, 10, 50, 50);
    auto l = parent->AppendChild("l", 5, 5, 20, 20);
    auto child = l->AppendChild("c", 0, 0, 5, 5);
    l->RebuildHandles(false, layerdeck::qoLyFAppearanceHandle);
    // The names with their indexes and the rectangle are noted beforehand, because a refusal must
    // come before the first change. Detaching the layer first and checking afterwards would lose
    // it from its old list.
    const QStringList tree = namesOf(root->Children()) + namesOf(parent->Children()) + namesOf(l->Children());
    const QString where = rectOf(*l);
    // For l the first three would close a cycle: itself, its parent and the root. They are
    // ancestors of child too. The fourth is a handle, which may not become a child.
    for (const Ref<qoLayer>& refused : {l, parent, root, l->Handles()->Item(0)}) {
        EXPECT_FALSE(l->AppendChild2(refused, 1, 1)) << refused->Name().toStdString();
        EXPECT_FALSE(child->AppendChild2(refused, 1, 1)) << refused->Name().toStdString();
    }
    EXPECT_FALSE(l->AppendChild2({}, 0, 0));
    EXPECT_EQ(namesOf(root->Children()) + namesOf(parent->Children()) + namesOf(l->Children()), tree);
    EXPECT_EQ(rectOf(*l), where);
    EXPECT_EQ(l->Parent(), parent);
}

TEST(LayerOwnership, AppendChild2MovesALayerOutOfItsOldList)
{
    auto root = makeRoot();
    auto from = root->AppendChild("from", 0, 0, 100, 100);
    auto to = root->AppendChild("to", 200, 200, 100, 100);
    for (const char* n : {"a", "b", "c"}) from->AppendChild(n, 0, 0, 5, 5);
    auto b = from->Children()->Item(1);
    b->AppendChild("bc", 1, 1, 2, 2);
    // Being selected is recorded in the old parent's list, so the move has to clear that entry
    // too. Otherwise the old list would go on naming a layer it no longer has.
    from->Children()->SelectedLayers()->AddItem(b);
    ASSERT_EQ(to->AppendChild2(b, 10, 20), b);
    // Adoption renumbers the old list, so c goes from 2 to 1. A plain RemoveItem leaves such a gap
    // open.
    EXPECT_EQ(namesOf(from->Children()), QStringList({"a@0", "c@1"}));
    EXPECT_EQ(from->Children()->SelectedLayers()->Count(), 0);
    EXPECT_EQ(namesOf(to->Children()), QStringList({"b@0"}));
    EXPECT_EQ(b->Parent(), to);
    // The target stands at 200,200, so 10,20 becomes 210,220. The child of b was at 1,1 and is
    // shifted by the same 210,220 to 211,221.
    EXPECT_EQ(rectOf(*b), "210,220,215,225");
    EXPECT_EQ(rectOf(*b->Children()->Item(0)), "211,221,213,223");
    // A grandchild may be adopted by its grandparent's sibling, and back up.
    auto bc = b->Children()->Item(0);
    EXPECT_EQ(root->AppendChild2(bc, 0, 0), bc);
    EXPECT_EQ(b->Children()->Count(), 0);
    EXPECT_EQ(bc->Index(), 2);
}

TEST(LayerOwnership, AStaleParentLinkDoesNotBlockAdoption)
{
    auto root = makeRoot();
    auto a = root->AppendChild("a", 0, 0, 5, 5);
    auto b = a->AppendChild("b", 0, 0, 5, 5);
    a->Children()->Remove(0);                // b keeps a stale link to a
    // The search for cycles must count a parent link only where the parent's list really contains
    // the layer. Following Parent() alone from b would find a and refuse a legal adoption.
    EXPECT_EQ(b->AppendChild2(a, 0, 0), a);  // a is no ancestor of b any more
    EXPECT_EQ(root->Children()->Count(), 0);
    EXPECT_EQ(a->Parent(), b);
    EXPECT_FALSE(a->AppendChild2(b, 0, 0));  // now b is a's parent
}

TEST(LayerOwnership, EqualNamesAreRemovedByIdentity)
{
    auto root = makeRoot();
    auto lower = root->AppendChild("a", 0, 0, 5, 5);
    // The key lookup ignores case, so "A" also matches the lower layer. Removing the upper one by
    // its name would take the wrong layer, which is why removal goes by the object.
    auto upper = root->AppendChild("A", 0, 0, 5, 5);
    auto list = root->Children();
    EXPECT_EQ(list->Item("A"), lower);  // the public key: first match wins
    EXPECT_TRUE(list->removeLayer(upper.get()));
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->Item(0), lower);
    list->AddItem(upper, 1);
    EXPECT_TRUE(list->removeLayerItem(lower.get()));
    EXPECT_EQ(list->Item(0), upper);
    // The lower layer has already left the list. Removing it again answers false, and its position
    // is -1.
    EXPECT_FALSE(list->removeLayer(lower.get()));
    EXPECT_EQ(list->positionOf(lower.get()), -1);
}

namespace {
// A sinker that holds its own layer, as the published design allows.
class HoldingSinker : public layerdeck::ILayerEventSinker {
public:
    // A strong reference. Together with the layer's own hold on its sinker it forms a cycle that
    // does not end by itself, so somebody has to call ClearEventSinker.
    Ref<qoLayer> held;
    pw::WeakRef<qoLayer>* onEnd = nullptr;
    ~HoldingSinker() override
    {
        // Its end may reach into the tree.
        if (held && held->Parent()) held->Parent()->Children()->Clear();
    }
    // The events do nothing, since the tests use this class for its hold on a layer and for what
    // its destructor does.
    void KeyDown(const Ref<qoLayer>&, int16_t, int16_t) override {}
    void KeyUp(const Ref<qoLayer>&, int16_t, int16_t) override {}
    void KeyPress(const Ref<qoLayer>&, int16_t&) override {}
    void MouseDown(const Ref<qoLayer>&, int16_t, int16_t, int32_t, int32_t) override {}
    void MouseMove(const Ref<qoLayer>&, int16_t, int16_t, int32_t, int32_t) override {}
    void MouseUp(const Ref<qoLayer>&, int16_t, int16_t, int32_t, int32_t) override {}
    void MouseEnter(const Ref<qoLayer>&, const Ref<qoLayer>&) override {}
    void MouseHover(const Ref<qoLayer>&, int16_t, int16_t, int32_t, int32_t) override {}
    void MouseLeave(const Ref<qoLayer>&) override {}
    void ReturnClick(const Ref<qoLayer>&) override {}
    void Click(const Ref<qoLayer>&) override {}
    void DblClick(const Ref<qoLayer>&, int32_t, int32_t) override {}
    void GotFocus(const Ref<qoLayer>&, const Ref<qoLayer>&) override {}
    void LostFocus(const Ref<qoLayer>&) override {}
    void Draw(const Ref<qoLayer>&, const Ref<paintwell::cGDIGraphics>&, const Ref<paintwell::cGraphics>&) override {}
    void MouseWheel(const Ref<qoLayer>&, bool) override {}
    void BeforeDrag(const Ref<qoLayer>&, bool&) override {}
    void AfterDrag(const Ref<qoLayer>&, int32_t, int32_t) override {}
    void StartDrag(const Ref<qoLayer>&) override {}
    void DragOver(const Ref<qoLayer>&, bool&) override {}
    void Draging(const Ref<qoLayer>&, int32_t, int32_t) override {}
    void DragDrop(const Ref<qoLayer>&, bool&) override {}
    void BeforeLayout(const Ref<qoLayer>&, const Ref<paintwell::cGDIGraphics>&, const Ref<paintwell::cGraphics>&,
                      int32_t&) override
    {
    }
};
}  // namespace

TEST(LayerOwnership, ClearEventSinkerBreaksTheCycleEvenWhenTheSinkerChangesTheTree)
{
    auto root = makeRoot();
    // Only weak references leave the loop. Afterwards each layer is held by the root's list and by
    // its own sinker.
    pw::WeakRef<qoLayer> watched[3];
    for (int i = 0; i < 3; ++i) {
        auto l = root->AppendChild(QString::number(i), 0, 0, 5, 5);
        auto sinker = pw::makeRef<HoldingSinker>();
        sinker->held = l;
        l->SetEventSinker(sinker);
        watched[i] = l;
    }
    // Releasing the first sinker runs its destructor, which empties the root's list in the middle
    // of the walk. The walk must still reach the other two layers, whose cycles would otherwise
    // keep them alive after they have left the list.
    root->ClearEventSinker();
    EXPECT_EQ(root->Children()->Count(), 0);
    for (auto& w : watched) EXPECT_TRUE(w.expired());
}

TEST(LayerOwnership, ClearEventSinkerShallowKeepsTheChildrensSinkers)
{
    auto root = makeRoot();
    auto l = root->AppendChild("l", 0, 0, 5, 5);
    auto sinker = pw::makeRef<HoldingSinker>();
    l->SetEventSinker(sinker);
    root->SetEventSinker(sinker);
    // With false the call stops at this layer. The child has the same sinker object, and its link
    // must survive.
    root->ClearEventSinker(false);
    EXPECT_FALSE(root->EventSinker());
    EXPECT_TRUE(l->EventSinker());
    l->ClearEventSinker();
    EXPECT_FALSE(l->EventSinker());
}

TEST(LayerTree, SelectedLetGoesThroughTheWorkSpaceOrRaises91)
{
    auto ws = pw::makeRef<FakeWorkSpace>();
    auto root = makeRoot(ws);
    auto l = root->AppendChild("l", 0, 0, 5, 5);
    // The setter does not touch the layer's flag but asks the work space. The fake just records
    // the request, so Selected stays false.
    l->LetSelected(true);
    EXPECT_EQ(ws->calls, QStringList({"SetLayerSelected(l,1)"}));
    EXPECT_FALSE(l->Selected());  // the work space decides
    try {
        // Without a work space the request cannot be passed on, and the call raises error 91
        // instead of being silently dropped.
        pw::makeRef<qoLayer>()->LetSelected(true);
        FAIL() << "no error";
    } catch (const pw::Error& e) {
        EXPECT_EQ(e.number(), 91);
    }
}

TEST(LayerTree, LateBoundCallsReachTheMembers)
{
    auto root = makeRoot();
    Ref<pw::Object> l = pw::invoke(root, "AppendChild", pw::kMethod, {Variant("x"), 1, 2, 3, 4}).toObject();
    ASSERT_TRUE(l);
    EXPECT_EQ(pw::invoke(l, "left", pw::kPropertyGet).toLong(), 1);
    // The value comes last in a property-let call. With a single argument the frame is left out
    // and the parent's applies, and in {1, 7} further down 1 is the frame and 7 the new top.
    pw::invoke(l, "left", pw::kPropertyLet, {10});
    EXPECT_EQ(pw::invoke(l, "left", pw::kPropertyGet, {1}).toLong(), 10);
    pw::invoke(l, "Top", pw::kPropertyLet, {1, 7});
    EXPECT_EQ(pw::invoke(l, "Top", pw::kPropertyGet).toLong(), 7);
    // True arrives as -1 when a late-bound Boolean is read as a number, so callers must not
    // compare it with 1.
    EXPECT_EQ(pw::invoke(l, "Visible", pw::kPropertyGet).toLong(), -1);
    // Arguments missing at the end of a late-bound call count as left out, so the width remains 3.
    pw::invoke(l, "Move", pw::kMethod, {0});
    EXPECT_EQ(pw::invoke(l, "Width", pw::kPropertyGet).toLong(), 3);
    EXPECT_EQ(pw::invoke(root, "Children", pw::kPropertyGet).toObject(), Ref<pw::Object>(root->Children()));
}

// Rectangles from page data reach the tree unchecked: every edge it keeps
// stays within +-(2^30 - 1), computed without overflow, so that any sum or
// difference of two edges fits (the sanitizer build stops on an overflow).
TEST(LayerTree, EdgesFromTheEndsOfTheIntegerRangeAreKeptWithinBounds)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
    // The limit is 1073741823. Two edges at opposite ends are 2147483646 apart, which is one less
    // than the largest 32-bit integer.
    constexpr int32_t kEdge = (1 << 30) - 1;
    auto root = makeRoot();
    // The group starts at 100 so that a child's left needs an addition too: 2147483000+100 still
    // fits into 32 bits, but the width of 2000 on top does not.
    auto group = root->AppendChild("group", 100, 0, 100, 100);
    const struct {
        const char* what;
        std::function<Ref<qoLayer>()> make;
        QString want;
    } cases[] = {
        {"far right inside a group", [&] { return group->AppendChild("a", 2147483000, 10, 2000, 30); },
         QStringLiteral("%1,10,%1,40").arg(kEdge)},
        {"widest", [&] { return root->AppendChild("a", 0, 100, kMax, 30); }, QStringLiteral("0,100,%1,130").arg(kEdge)},
        {"far left", [&] { return root->AppendChild("a", kMin, kMin, 10, 10); },
         QStringLiteral("%1,%1,%2,%2").arg(-kEdge).arg(-kEdge + 10)},
        {"sized to the end", [&] { auto l = root->AppendChild("a", 5, 5, 10, 10); l->SetSize(kMax, kMax); return l; },
         QStringLiteral("5,5,%1,%1").arg(kEdge)},
        {"width and height set",
         [&] {
             // Here the left edge is negative and stays at -5. The right one would be
             // -5+2147483647 and is cut to the limit, so the stored width is smaller than the one
             // asked for.
             auto l = root->AppendChild("a", -5, -5, 10, 10);
             l->LetWidth(kMax);
             l->LetHeight(kMax);
             return l;
         },
         QStringLiteral("-5,-5,%1,%1").arg(kEdge)},
        {"moved to the far end",
         [&] { auto l = root->AppendChild("a", 5, 5, 10, 10); l->Move(kMax, Variant(kMin), Variant(kMax), missing); return l; },
         QStringLiteral("%1,%2,%1,%2").arg(kEdge).arg(-kEdge)},
        {"offset twice",
         [&] { auto l = root->AppendChild("a", 5, 5, 10, 10); l->OffsetRgn(kMax, kMin); l->OffsetRgn(kMax, kMin); return l; },
         QStringLiteral("%1,%2,%1,%2").arg(kEdge).arg(-kEdge)},
        {"left and top set",
         [&] {
             // Within the group the new left is 100+kMax, which is past the 32-bit range before
             // the limit is applied. The sum must be formed in a wider type or limited beforehand.
             auto l = group->AppendChild("a", 5, 5, 10, 10);
             l->Letleft(missing, kMax);
             l->LetTop(missing, kMin);
             return l;
         },
         QStringLiteral("%1,%2,%1,%2").arg(kEdge).arg(-kEdge)},
        {"rectangle set",
         [&] { auto l = root->AppendChild("a", 5, 5, 10, 10); l->LetRect({kMin, kMin, kMax, kMax}); return l; },
         QStringLiteral("%1,%1,%2,%2").arg(-kEdge).arg(kEdge)},
        {"adopted at the far end",
         [&] { return group->AppendChild2(root->AppendChild("a", 0, 0, 10, 10), kMax, kMax); },
         QStringLiteral("%1,%1,%1,%1").arg(kEdge)},
    };
    for (const auto& c : cases) {
        const Ref<qoLayer> l = c.make();
        ASSERT_TRUE(l) << c.what;
        EXPECT_EQ(rectOf(*l), c.want) << c.what;
        // Cutting both edges to the limit may flatten a layer to width 0, but must not turn it
        // inside out.
        EXPECT_GE(l->Width(), 0) << c.what;
        EXPECT_GE(l->Height(), 0) << c.what;
        // Measured against any other layer without overflow.
        EXPECT_FALSE(l->IsIntersectWith2(kMin, kMin, 1, 1)) << c.what;
        // The answers are not compared. The calls are here to make the layer subtract its parent's
        // edges from its own while the values are extreme.
        l->left(Variant(layerdeck::qoPosRtParent));
        l->Top(Variant(layerdeck::qoPosRtParent));
    }
    // The group's far child never shows inside the group.
    EXPECT_FALSE(group->Children()->Item(pw::Variant(int32_t(0)))->IsIntersectWith(group));
}
