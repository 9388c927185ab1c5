// The walk that draws a layer tree, the layer's lists and states, and the
// drawing on a layer's own surface.

#include "DrawingFixture.h"
#include "layerdeck/layers/qoLabel.h"
#include "paintwell/gdi/cGDIBrush.h"
#include "paintwell/gdi/cGDISolidBrush.h"
#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"

using layerdeck::qoLayer;
using layerdecktest::CallbackDrawer;
using layerdecktest::CallbackSinker;
using layerdecktest::DrawingTest;
using layerdecktest::makeRoot;
using pw::Ref;
using pw::Variant;

namespace {

const Variant m = Variant::missing();

// One colour per list, so a pixel tells which list drew last there.
enum : int32_t {
    kRoot = 0x808080,
    kNormal = 0x0000FF,
    kDown = 0x00FF00,
    kOver = 0xFF0000,
    kFocus = 0x00FFFF,
    kOwn = 0xFF00FF,
    kChild = 0x000080,
};

class LayoutTest : public DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        root = makeRoot();
        // The root fills its whole rectangle, as -1 stands for the full width and height. A pixel
        // in kRoot then means that no layer drew there, and one in kBack that the root did not
        // draw either.
        root->Macros()->DrawBackGround(0, 0, -1, -1, kRoot);
    }
    Ref<qoLayer> root;
};

}  // namespace

TEST(LayerLists, MacrosRaisesForAnUnknownStateAndDefaultsToTheNormalAfterList)
{
    auto l = makeRoot();
    try {
        // The states are the single values 1, 2, 4 and 8. A combination such as 3 names no list
        // and raises error 94, and the refused call leaves the mask at 0.
        l->Macros(3);
        FAIL() << "no error";
    } catch (const pw::Error& e) {
        EXPECT_EQ(e.number(), 94);
    }
    EXPECT_EQ(l->MacroStateMask(), 0);
    auto normalAfter = l->Macros();
    EXPECT_EQ(l->Macros(1, false), normalAfter);
    // The second argument chooses between the list drawn before the own surface (true) and the one
    // drawn after it (false). One state can thus have two separate lists, and asking again returns
    // the same object.
    EXPECT_NE(l->Macros(1, true), normalAfter);
    EXPECT_EQ(l->Macros(4, true), l->Macros(4, true));
    // Asking for a list creates it and sets its state bit even while it is empty: 1 for normal and
    // 4 for down make 5. HasMacrosFor looks at the contents instead, so it still answers false for
    // 4.
    EXPECT_EQ(l->MacroStateMask(), 5);

    EXPECT_FALSE(l->HasMacrosFor(4));  // its lists are empty
    l->Macros(4, true)->ActAsButton();
    EXPECT_TRUE(l->HasMacrosFor(4));
    EXPECT_FALSE(l->HasMacrosFor(2));
    // ActAsButton leaves an entry of type 14. HasMacroType finds it without being told the state,
    // though it stands in a list for state 4.
    EXPECT_TRUE(l->HasMacroType(14));
    EXPECT_FALSE(l->HasMacroType(15));

    l->DisableNormalDraw(1);
    // The answer is the index of the new rectangle, counted from 0. Drawing calls can use it to
    // name their target.
    EXPECT_EQ(l->AddProjectRgn(0, 0, 1, 1), 0);
    EXPECT_EQ(l->AddProjectRgn(0, 0, 1, 1, true), 1);
    l->ClearMacros();
    EXPECT_EQ(l->MacroStateMask(), 0);
    EXPECT_FALSE(l->HasMacroType(14));
    EXPECT_FALSE(l->HasMacrosFor(4));
    EXPECT_EQ(l->AddProjectRgn(0, 0, 1, 1), 2);  // rectangles stay
    EXPECT_EQ(l->NormalDrawMask(), 1);
    // The call is refused as a whole. Bit 1 is set and bit 2 is not, so 3 clears neither of them,
    // and the mask remains 1 until exactly that bit is given.
    l->EnableNormalDraw(3);  // not all its bits are in the mask
    EXPECT_EQ(l->NormalDrawMask(), 1);
    l->EnableNormalDraw(1);
    EXPECT_EQ(l->NormalDrawMask(), 0);
}

TEST(LayerLists, ClearMacros2GoesDeepOnlyWhenAsked)
{
    auto root = makeRoot();
    auto child = root->AppendChild("c", 0, 0, 10, 10);
    root->Macros()->DrawBackGround();
    child->Macros()->DrawBackGround();
    // Without an argument the clearing stops at this layer, so the child's mask still shows its
    // normal list.
    root->ClearMacros2();
    EXPECT_EQ(child->MacroStateMask(), 1);
    root->Macros()->DrawBackGround();
    root->ClearMacros2(true);
    EXPECT_EQ(root->MacroStateMask(), 0);
    EXPECT_EQ(child->MacroStateMask(), 0);
}

TEST_F(LayoutTest, TheListsAndTheOwnSurfaceDrawInTheirOrder)
{
    // Each later one covers a shorter band from the left, so column x shows
    // which one drew last there.
    auto l = root->AppendChild("l", 10, 10, 100, 20, true);
    // The five steps nest around the own surface: down list, normal list, own surface, normal
    // list, down list. The state's list is thus the outermost on both sides.
    l->Macros(4, true)->DrawBackGround(0, 0, 50, -1, kDown);
    l->Macros(1, true)->DrawBackGround(0, 0, 40, -1, kNormal);
    auto drawer = pw::makeRef<CallbackDrawer>();
    drawer->draw = [](const Ref<qoLayer>&, const layerdecktest::GdiRef& g, const layerdecktest::PlusRef&) {
        g->Clear(0xFFFFFF);  // white stays transparent
        g->FillRectangle(paintwell::cGDIPlusGlobal().NewcGDISolidBrush(kOwn)->Brush(), 0, 0, 30, 20);
    };
    l->SetDrawer(drawer);
    // Runs the drawer now, so the own surface has its content before the layout copies it.
    l->Draw();
    // kFocus and kOver are merely spare colours here. The layer is in the down state, and no focus
    // or over list exists.
    l->Macros(1, false)->DrawBackGround(0, 0, 20, -1, kFocus);
    l->Macros(4, false)->DrawBackGround(0, 0, 10, -1, kOver);
    l->LetOnDown(true);
    layout(root);
    // The layer begins at x = 10, so x = 15 is its column 5, where the five bands overlap and the
    // last one wins. Each step of 10 to the right leaves one more band behind.
    EXPECT_EQ(px(15, 15), kOver);
    EXPECT_EQ(px(25, 15), kFocus);
    EXPECT_EQ(px(35, 15), kOwn);
    EXPECT_EQ(px(45, 15), kNormal);
    EXPECT_EQ(px(55, 15), kDown);
    EXPECT_EQ(px(65, 15), kRoot);  // white of the own surface left out
}

TEST_F(LayoutTest, TheStateIsDownThenOverThenFocus)
{
    struct Case {
        const char* name;
        bool down, over, first;
        // A sum of state bits: 15 gives the layer all four lists, 11 leaves out the down list (4)
        // and 14 the normal one (1).
        int32_t lists;  // states with a list
        // Passed to DisableNormalDraw. With 1 the normal list is left out while the layer is drawn
        // as down.
        int32_t normalOff;
        QList<int32_t> shown;  // colours of the bands normal, down, over, focus
    };
    // One state is chosen, the first in the order down, over, focus that applies and has a list.
    // With lists 11 a pressed and selected layer falls through to focus. In the same way "normal
    // off while down" has no effect if the down list is missing, because down was not the chosen
    // state.
    const Case cases[] = {
        {"none", false, false, false, 15, 0, {kNormal, kRoot, kRoot, kRoot}},
        {"down", true, true, true, 15, 0, {kNormal, kDown, kRoot, kRoot}},
        {"over", false, true, true, 15, 0, {kNormal, kRoot, kOver, kRoot}},
        {"first selected", false, false, true, 15, 0, {kNormal, kRoot, kRoot, kFocus}},
        {"down without a down list", true, false, true, 11, 0, {kNormal, kRoot, kRoot, kFocus}},
        {"down, normal off while down", true, false, false, 15, 1, {kRoot, kDown, kRoot, kRoot}},
        {"down list missing, normal off while down", true, false, false, 11, 1, {kNormal, kRoot, kRoot, kRoot}},
        {"over, normal off while down", false, true, false, 15, 1, {kNormal, kRoot, kOver, kRoot}},
        {"no normal list", false, true, false, 14, 0, {kRoot, kRoot, kOver, kRoot}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The surface and the children are shared by the cases, so both are emptied first.
        // Otherwise a band of the last case could pass for one of this case.
        gr->Clear(kBack);
        root->Children()->Clear();
        auto l = root->AppendChild("l", 0, 0, 40, 10);
        const int32_t colours[] = {kNormal, kDown, kOver, kFocus};
        const int32_t states[] = {1, 4, 2, 8};
        // Band i covers the columns 10*i to 10*i+9, and the pixels are read in the middle of the
        // bands at 5, 15, 25 and 35. The over state is 2 but has the third band.
        for (int i = 0; i < 4; ++i)
            if (c.lists & states[i]) l->Macros(states[i])->DrawBackGround(10 * i, 0, 10, -1, colours[i]);
        l->LetOnDown(c.down);
        l->LetOnTrack(c.over);
        l->LetFirstSelectedFlag(c.first);
        l->DisableNormalDraw(c.normalOff);
        layout(root);
        EXPECT_EQ((QList<int32_t>{px(5, 5), px(15, 5), px(25, 5), px(35, 5)}), c.shown);
    }
}

TEST_F(LayoutTest, ALayerOutsideTheClipReplaysItsListsButNotItsSurfaceOrChildren)
{
    auto l = root->AppendChild("l", 300, 0, 50, 50, true);
    l->Graphics()->Clear(kOwn);
    // This rectangle does not move with the layer: the layer stands at x = 300, yet the drawing
    // appears at 0,100 in the view. That is why a layer outside the clip must still replay its
    // lists.
    l->AddProjectRgn(0, 100, 10, 10);
    l->Macros()->DrawBackGround(0, 0, 10, 10, kNormal, 0);  // its target lies in the view
    // The child is at 300-300 = 0, well inside the view. The walk leaves out the subtree of a
    // layer outside the clip without testing the children one by one.
    l->AppendChild("c", -300, 0, 10, 10)->Macros()->DrawBackGround(0, 0, -1, -1, kChild);
    layout(root);
    EXPECT_EQ(px(5, 105), kNormal);
    EXPECT_EQ(px(5, 5), kRoot);  // the child lies inside the view but is not drawn
    EXPECT_EQ(ink(0, 0, 200, 150), 200 * 150);
}

TEST_F(LayoutTest, AnOwnSurfaceWithoutListsShowsNothingWhileItsChildrenShow)
{
    // The layer gets no list on purpose. Its surface is copied as a step between the lists, so
    // filling the surface alone does not make it appear.
    auto l = root->AppendChild("l", 0, 0, 50, 50, true);
    l->Graphics()->Clear(kOwn);
    l->AppendChild("c", 5, 5, 10, 10)->Macros()->DrawBackGround(0, 0, -1, -1, kChild);
    layout(root);
    EXPECT_EQ(px(20, 20), kRoot);
    EXPECT_EQ(px(7, 7), kChild);
}

TEST_F(LayoutTest, PriorityChildrenLieOverLaterSiblingsAndDecorationsOverAll)
{
    auto a = root->AppendChild("a", 0, 0, 50, 50);
    auto b = root->AppendChild("b", 10, 10, 50, 50);
    a->Macros()->DrawBackGround(0, 0, -1, -1, kNormal);
    b->Macros()->DrawBackGround(0, 0, -1, -1, kDown);
    // The later sibling b would normally cover the overlap from 10 to 50. The priority flag puts a
    // on top there, while b keeps the part outside a.
    a->LetHasPriorityToLayout(true);
    a->LetSelectedFlag(true);
    a->LetLyFocusAppearance(1);
    layout(root);
    EXPECT_EQ(px(20, 20), kNormal);  // a over b
    EXPECT_EQ(px(55, 55), kDown);
    // The focus rectangle one pixel outside a, over b: every other pixel inverted.
    EXPECT_EQ(px(50, 10), 0xFFFFFF ^ kDown);
    // The layer a ends at column 49, so its focus rectangle runs down column 50, inside b. Row 10
    // is inverted and row 11 is not, which shows both the dots and that the decoration comes after
    // b.
    EXPECT_EQ(px(50, 11), kDown);
}

TEST_F(LayoutTest, AUserFocusRectangleIsADottedPenOfItsColour)
{
    auto a = root->AppendChild("a", 20, 20, 30, 30);
    a->LetSelectedFlag(true);
    layerdeck::LayoutContext ctx;
    ctx.gr = gr;
    ctx.grPlus = grPlus;
    // The layer's own appearance is left at its default of -1, so the one given here in the
    // context decides that a rectangle is drawn.
    ctx.appearance = 1;
    ctx.udFocus = true;
    ctx.udColor = kOver;
    root->LayoutDeeply(ctx, {.Left = 0, .Top = 0, .Right = 200, .Bottom = 150});
    // Row 19 lies one pixel above the layer, and 19 to 50 are 32 columns. More than 5 but fewer
    // than 32 coloured pixels prove a broken line without tying the test to one dash pattern.
    int dots = 0;
    for (int x = 19; x <= 50; ++x) dots += px(x, 19) == kOver;
    EXPECT_GT(dots, 5);
    EXPECT_LT(dots, 32);
    EXPECT_EQ(px(30, 30), kRoot);
}

TEST_F(LayoutTest, AStopLayerEndsTheWalkAndAStartLayerBeginsIt)
{
    auto a = root->AppendChild("a", 0, 0, 50, 50);
    auto b = root->AppendChild("b", 60, 0, 50, 50);
    a->Macros()->DrawBackGround(0, 0, -1, -1, kNormal);
    b->Macros()->DrawBackGround(0, 0, -1, -1, kDown);
    // The stop layer itself is not drawn, nor is its later sibling b. The root was drawn before
    // the walk came to a, so its colour is what remains.
    layout(root, 0, 0, a);
    EXPECT_EQ(px(10, 10), kRoot);
    EXPECT_EQ(px(70, 10), kRoot);

    gr->Clear(kBack);
    layerdeck::LayoutContext ctx;
    ctx.gr = gr;
    ctx.grPlus = grPlus;
    // What comes before the start layer is skipped, including the root's own background. That is
    // why the pixel at 10,10 keeps the clear colour and not kRoot.
    ctx.startLayer = b;
    root->LayoutDeeply(ctx, {.Left = 0, .Top = 0, .Right = 200, .Bottom = 150});
    EXPECT_TRUE(ctx.started);
    EXPECT_EQ(px(10, 10), kBack);
    EXPECT_EQ(px(70, 10), kDown);
}

TEST_F(LayoutTest, AnOwnSurfaceLargerThanItsParentIsCopiedWhole)
{
    auto parent = root->AppendChild("p", 10, 10, 20, 20);
    parent->Macros()->DrawBackGround(0, 0, -1, -1, kNormal);
    auto big = parent->AppendChild("big", 0, 0, 80, 80, true);
    big->Graphics()->Clear(kOwn);
    // A list of one pixel is enough to have the surface copied. Without it the large layer would
    // show nothing.
    big->Macros()->DrawBackGround(0, 0, 1, 1, kOwn);
    layout(root);
    // The surface covers 10 to 89 although the parent ends at 30, so the parent's rectangle must
    // not clip the copy. Pixel 90 is the first one outside.
    EXPECT_EQ(px(85, 85), kOwn);
    EXPECT_EQ(px(90, 90), kRoot);
}

TEST_F(LayoutTest, AFailedOperationNeverHidesALaterOwnSurface)
{
    auto l = root->AppendChild("l", 0, 0, 50, 50, true);
    l->Graphics()->Clear(kOwn);
    // The failed call leaves its status on the target. The copy of the own surface comes later and
    // must not take that old status for a failure of its own.
    l->Macros()->DrawRitchText("", 0, 0, 10, 10);  // answers 1 on the target
    layout(root);
    EXPECT_NE(gr->GetLastStatus(), 2);
    EXPECT_EQ(px(20, 20), kOwn);
}

TEST_F(LayoutTest, LayoutAndOutputPutsTheLayerAtTheOrigin)
{
    auto l = root->AppendChild("l", 300, 200, 40, 30);
    l->Macros()->DrawFrame(0, 0, -1, -1, 0, 1, kNormal);
    l->AppendChild("c", 5, 5, 10, 10)->Macros()->DrawBackGround(0, 0, -1, -1, kChild);
    // Passed in empty and filled by the call, which makes a surface of the layer's size.
    layerdecktest::GdiRef out;
    layerdecktest::PlusRef outPlus;
    l->LayoutAndOutput(out, outPlus);
    ASSERT_TRUE(out && outPlus);
    EXPECT_EQ(out->Width(), 40);
    EXPECT_EQ(out->Height(), 30);
    EXPECT_EQ(out->GetPixel(0, 0), kNormal);
    // The far corner of the frame is at 39,29, so the layer's place at 300,200 is fully taken out.
    // The child at 5,5 covers 7,7 for the same reason.
    EXPECT_EQ(out->GetPixel(39, 29), kNormal);
    EXPECT_EQ(out->GetPixel(7, 7), kChild);
    EXPECT_EQ(out->GetPixel(20, 20), 0);  // a new surface is black
}

// A part drawn alone is that part of the whole drawing: gradients, frames,
// text and children cut by its edges, black beyond the layer.
TEST_F(LayoutTest, APartDrawnAloneIsThatPartOfTheWhole)
{
    auto l = root->AppendChild("l", 20, 10, 300, 200);
    // A gradient shows a wrong origin at once: its colours must be worked out over the full 300 by
    // 200 layer, not over the part, or the same pixel would get another colour.
    l->Macros()->DrawGradientBackGround(0, 0, -1, -1, 0x2040F0, 0xF08020, false);
    l->Macros()->DrawFrame(0, 0, -1, -1, 0, 3, kNormal);
    l->Macros()->DrawString("Part of the page 版面", "Arial", 14, 0, 0x101010, 0, 0, 5, 30, 290, 60);
    auto c = l->AppendChild("c", 150, 80, 100, 90);
    c->Macros()->DrawGradientBackGround(0, 0, -1, -1, 0x00FF00, 0x0000FF, true);
    c->AppendChild("d", 60, 50, 70, 70)->Macros()->DrawBackGround(0, 0, -1, -1, kChild);
    layerdecktest::GdiRef whole, part;
    layerdecktest::PlusRef wholePlus, partPlus;
    l->LayoutAndOutput(whole, wholePlus);
    ASSERT_TRUE(whole);
    const QRect all(0, 0, 300, 200);
    struct Part {
        int32_t left, top, width, height;
    };
    // The first part is the whole layer and the second lies within it. The third runs past the
    // right and bottom edges (200+180 is 380, 150+120 is 270), and the last starts at negative
    // coordinates.
    for (const Part& p : {Part{0, 0, 300, 200}, Part{37, 41, 160, 90}, Part{200, 150, 180, 120}, Part{-15, -5, 60, 50}}) {
        SCOPED_TRACE(testing::Message() << p.left << "," << p.top << " " << p.width << "x" << p.height);
        l->LayoutPartAndOutput({.Left = p.left, .Top = p.top, .Right = p.left + p.width, .Bottom = p.top + p.height},
                               part, partPlus);
        ASSERT_TRUE(part);
        ASSERT_EQ(part->Width(), p.width);
        ASSERT_EQ(part->Height(), p.height);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                // Pixel x,y of the part is pixel left+x, top+y of the whole. Outside the layer
                // there is nothing to read, so black is expected instead.
                const int32_t expected =
                    all.contains(p.left + x, p.top + y) ? whole->GetPixel(p.left + x, p.top + y) : 0;
                ASSERT_EQ(part->GetPixel(x, y), expected) << x << "," << y;
            }
    }
}

TEST(LayerDraw, TheDrawerComesBeforeTheSinkerAndInvisibleChildrenAreReached)
{
    ASSERT_TRUE(paintwell::mGDIPlus::StartGdiPlus());
    QStringList calls;
    auto root = makeRoot();
    auto l = root->AppendChild("l", 0, 0, 10, 10, true);
    auto hidden = l->AppendChild("hidden", 0, 0, 5, 5, true);
    // Hiding a layer keeps it out of a layout, but Draw fills own surfaces and goes into hidden
    // layers as well.
    hidden->LetVisible(false);
    for (const Ref<qoLayer>& ly : {l, hidden}) {
        auto drawer = pw::makeRef<CallbackDrawer>();
        drawer->draw = [&](const Ref<qoLayer>& who, auto&, auto&) { calls << "drawer " + who->Name(); };
        auto sinker = pw::makeRef<CallbackSinker>();
        sinker->draw = [&](const Ref<qoLayer>& who, auto&, auto&) { calls << "sinker " + who->Name(); };
        ly->SetDrawer(drawer);
        ly->SetEventSinker(sinker);
    }
    root->Draw();
    // The order is fixed in two ways: within a layer the drawer runs before the sinker, and a
    // layer is finished before its children.
    EXPECT_EQ(calls, (QStringList{"drawer l", "sinker l", "drawer hidden", "sinker hidden"}));
    root->ClearEventSinker();
    paintwell::mGDIPlus::StopGdiPlus();
}

TEST_F(LayoutTest, ASinkerMayChangeTheTreeDuringALayout)
{
    auto a = root->AppendChild("a", 0, 0, 20, 20);
    auto b = root->AppendChild("b", 30, 0, 20, 20);
    auto c = root->AppendChild("c", 60, 0, 20, 20);
    for (const Ref<qoLayer>& l : {a, b, c}) l->Macros()->DrawBackGround(0, 0, -1, -1, kNormal);
    auto sinker = pw::makeRef<CallbackSinker>();
    // The event comes in the middle of the walk, before a itself is drawn. Removing c and dropping
    // the local reference leaves the walk as its last holder, so the walk has to own the layers it
    // still means to visit.
    sinker->beforeLayout = [&](const Ref<qoLayer>&) {
        root->Children()->Remove(2);  // c, a later sibling
        c.reset();
        // The layer b stays in the tree but loses its lists. They are read when its turn comes,
        // not at the start of the walk, so it draws nothing.
        b->ClearMacros();
    };
    a->SetEventSinker(sinker);
    layout(root);
    EXPECT_EQ(px(5, 5), kNormal);
    EXPECT_EQ(px(35, 5), kRoot);    // its lists went
    EXPECT_EQ(px(65, 5), kNormal);  // drawn from the walk's snapshot, once
    EXPECT_EQ(root->Children()->Count(), 2);
    gr->Clear(kBack);
    layout(root);  // the change shows at the next layout
    EXPECT_EQ(px(65, 5), kRoot);
    a->ClearEventSinker();
}

TEST_F(LayoutTest, HiddenLayersAndAnimationLayersWhenSkippedDrawNothing)
{
    auto hidden = root->AppendChild("h", 0, 0, 20, 20);
    hidden->Macros()->DrawBackGround(0, 0, -1, -1, kNormal);
    // This child is itself visible and would show at 5,5 if the walk merely skipped the lists of
    // its hidden parent.
    hidden->AppendChild("hc", 0, 0, 10, 10)->Macros()->DrawBackGround(0, 0, -1, -1, kChild);
    hidden->LetVisible(false);
    auto anim = root->AppendChild("a", 30, 0, 20, 20);
    anim->Macros()->DrawBackGround(0, 0, -1, -1, kNormal);
    anim->LetIsAnimationLayer(true);
    layerdeck::LayoutContext ctx;
    ctx.gr = gr;
    ctx.grPlus = grPlus;
    ctx.skipAnimation = true;
    root->LayoutDeeply(ctx, {.Left = 0, .Top = 0, .Right = 200, .Bottom = 150});
    EXPECT_EQ(px(5, 5), kRoot);
    EXPECT_EQ(px(35, 5), kRoot);
    // The second pass uses the same context and the same surface, so the layer appears because of
    // this flag alone.
    ctx.skipAnimation = false;
    root->LayoutDeeply(ctx, {.Left = 0, .Top = 0, .Right = 200, .Bottom = 150});
    EXPECT_EQ(px(35, 5), kNormal);
}

TEST_F(LayoutTest, OwnSurfaceMembersDrawOnTheOwnSurface)
{
    auto l = root->AppendChild("l", 0, 0, 40, 20, true);
    // These members paint at once on the layer's own surface and record nothing in a list. The
    // result can therefore be read without a layout.
    l->DrawBackGround(0, 0, -1, -1, kNormal);
    // The end point is not painted: the line from 0 to 10 colours column 9 but leaves column 10 in
    // the background colour.
    l->DrawLine(0, 5, 10, 5, 0, 1, kDown);
    l->DrawGradientBackGround(20, 0, 10, 10, 0xFFFFFF, 0, true);
    auto plain = root->AppendChild("plain", 0, 0, 40, 20);
    plain->DrawBackGround();  // no own surface: nothing
    EXPECT_EQ(l->Graphics()->GetPixel(39, 19), kNormal);
    EXPECT_EQ(l->Graphics()->GetPixel(9, 5), kDown);
    EXPECT_EQ(l->Graphics()->GetPixel(10, 5), kNormal);
    EXPECT_NE(l->Graphics()->GetPixel(20, 0), l->Graphics()->GetPixel(29, 0));
}

TEST(LayerLists, LateBoundCallersReachTheListsAndTheirLabels)
{
    auto l = makeRoot();
    const Ref<pw::Object> layer(l);
    const Variant list = pw::invoke(layer, QStringLiteral("Macros"), pw::kPropertyGet, {Variant(4), Variant(true)});
    EXPECT_EQ(list.toObject(), Ref<pw::Object>(l->Macros(4, true)));
    // The optional last flag is left out, as a script caller may do, and the answer is again the
    // index of the new rectangle, 0 for the first.
    EXPECT_EQ(pw::invoke(layer, QStringLiteral("AddProjectRgn"), pw::kMethod, {1, 2, 3, 4}).toLong(), 0);
    pw::invoke(layer, QStringLiteral("HasPriorityToLayout"), pw::kPropertyLet, {true});
    EXPECT_TRUE(l->HasPriorityToLayout());
    // The label is made by its class name, so the test covers the registration too. The cast
    // proves that the object really is a label.
    const Ref<pw::Object> label = pw::ClassRegistry::create("Layerdeck", "qoLabel");
    ASSERT_TRUE(pw::refCast<layerdeck::qoLabel>(label));
    pw::invoke(list.toObject(), QStringLiteral("DrawLabel"), pw::kMethod, {Variant(label)});
    // The late-bound DrawLabel must reach the same list object that l returns, where it leaves one
    // entry of type 7 at index 0.
    EXPECT_EQ(l->Macros(4, true)->GetMacro(0).Type, 7);
}
