// Alignment, same size and layer order through the designer, recorded as
// undo commands with their exact list texts.

#include "DesignerEdit.h"

#include "sheetcraft/designer/UndoCommands.h"

using namespace designertest;

namespace {

// Builds a page of text objects, each given as name, left, top, width and height. Their sequence
// matters, because it becomes the order of the layers from back to front.
pw::Ref<Page> pageOf(std::initializer_list<std::tuple<const char*, int, int, int, int>> texts)
{
    auto p = emptyPage(QStringLiteral("P"));
    for (const auto& [name, l, t, w, h] : texts) p->Children()->Add(textObject(name, l, t, w, h));
    return p;
}

struct Arrange : DesignerEdit {
    QString order()
    {
        // Layer names carry braces, which are cut off here: "{P1}" has four characters, and mid(1,
        // 2) leaves "P1". Index 0, the backmost layer, comes first.
        QStringList names;
        for (const auto& l : ui->Layer()->Children()->snapshot()) names << l->Name().mid(1, l->Name().size() - 2);
        return names.join(u',');
    }
    QString selected()
    {
        // Lists the selection in the order the designer keeps it, with the braces cut off in the
        // same way.
        QStringList names;
        for (const auto& l : ui->SelectionLevel()) names << l->Name().mid(1, l->Name().size() - 2);
        return names.join(u',');
    }
};

}  // namespace

TEST_F(Arrange, AlignmentRecordsOnlyTheLayersThatMoved)
{
    load();
    select({"A", "B", "C"});
    // The result is the number of layers moved. B goes from 200 to 10, an offset of -190, while A
    // and C do not move and are left out of the record.
    EXPECT_EQ(ui->AlignToLeft(true), 1);
    ASSERT_EQ(list->Count(), 1);
    const auto align = pw::refCast<pRDUserAlign>(last());
    ASSERT_TRUE(align);
    EXPECT_EQ(align->GetRecord().Count, 1);
    EXPECT_EQ(align->GetRecord().Lys, "{B}");
    EXPECT_EQ(align->GetRecord().OffsetXs, "-190");
    EXPECT_EQ(align->GetRecord().OffsetYs, "0");
    EXPECT_EQ(align->UnDoTip(), QStringLiteral("撤销 对齐"));
    EXPECT_EQ(rect("B"), "10,10,100,50");
    // Already aligned: nothing changes and nothing is recorded.
    EXPECT_EQ(ui->AlignToLeft(true), 0);
    // A command that moves nothing must not add an empty step to the undo list.
    EXPECT_EQ(list->Count(), 1);
    ui->UnDo();
    EXPECT_EQ(rect("B"), "200,10,100,50");
    // Undo selects all the layers that took part, not just the one it moved back.
    EXPECT_EQ(selected(), "A,B,C");
}

TEST_F(Arrange, TwoMovesAreListedWithoutBlanksAndUndoMovesOnlyTheMoved)
{
    load(pageOf({{"X", 50, 100, 40, 40}, {"Y", 38, 10, 40, 40}, {"Z", 53, 300, 40, 40}}));
    select({"X", "Y", "Z"});
    // X is selected first and sets the edge at 50, so Y moves from 38 by 12 and Z from 53 by -3.
    EXPECT_EQ(ui->AlignToLeft(true), 2);
    const auto align = pw::refCast<pRDUserAlign>(last());
    EXPECT_EQ(align->GetRecord().Lys, "{Y},{Z}");
    EXPECT_EQ(align->GetRecord().OffsetXs, "12,-3");
    EXPECT_EQ(align->GetRecord().OffsetYs, "0,0");
    // Two commas mean three names: the selection is recorded with X in it, although X did not
    // move.
    EXPECT_EQ(align->GetRecord().LysSelected.count(u','), 2);

    list->Clear();
    load(pageOf({{"X", 50, 100, 40, 40}, {"Y", 200, 100, 40, 40}, {"Z", 300, 130, 40, 40}}));
    select({"X", "Y", "Z"});
    // Y already shares X's top of 100, so only Z moves, up from 130.
    EXPECT_EQ(ui->AlignToTop(true), 1);
    EXPECT_EQ(rect("Z"), "300,100,40,40");
    ui->UnDo();
    EXPECT_EQ(rect("X"), "50,100,40,40");
    EXPECT_EQ(rect("Y"), "200,100,40,40");
    EXPECT_EQ(rect("Z"), "300,130,40,40");
    ui->ReDo();
    EXPECT_EQ(rect("Z"), "300,100,40,40");
}

TEST_F(Arrange, GridCentreAndSpacing)
{
    load(pageOf({{"G", 23, 47, 40, 40}, {"H", 23, 40, 40, 40}}));
    select({"G", "H"});
    // G goes from 23, 47 to 20, 40, which gives the offsets -3 and -7 below. H stays where it is
    // and is not counted.
    EXPECT_EQ(ui->AlignToGrid(true), 1);
    EXPECT_EQ(rect("G"), "20,40,40,40");
    EXPECT_EQ(rect("H"), "23,40,40,40");
    const auto align = pw::refCast<pRDUserAlign>(last());
    EXPECT_EQ(align->GetRecord().OffsetXs, "-3");
    EXPECT_EQ(align->GetRecord().OffsetYs, "-7");
    // With two layers there is nothing to spread, so the call answers 0 and the list does not
    // grow.
    EXPECT_EQ(ui->AdjustCenterSpace(false, true), 0);
    EXPECT_EQ(list->Count(), 1);

    // Centring the page layer itself fits the work area to its new place.
    ws()->SelectLayer(ui->Layer(), false);
    ASSERT_GT(ui->AdjustCenter(false, true), 0);
    // The work area reaches 300 past the right edge of the page, which is 800 wide, but is never
    // narrower than 1000. A left edge of 250 would give 1350, and one of -200 gives 1000 instead
    // of 900.
    const int32_t expected = std::max(ui->Layer()->left(1) + 800 + 300, 1000);
    EXPECT_EQ(ws()->Layer()->Width(), expected);
    EXPECT_EQ(ws()->WorkArea()->MaxH(), expected);
    EXPECT_EQ(ui->Layer()->Width(), 800);
}

TEST_F(Arrange, SameSizeUndoesAndRedoesWidthsAndHeights)
{
    load(pageOf({{"X", 10, 10, 80, 60}, {"Y", 200, 10, 40, 20}, {"Z", 300, 10, 50, 70}}));
    select({"X", "Y", "Z"});
    // X is selected first and lends its size of 80 by 60; the other two are resized and counted,
    // and keep their positions.
    EXPECT_EQ(ui->AdjustSameSizeHV(false), 2);
    ASSERT_EQ(list->Count(), 1);
    const auto same = pw::refCast<pRDUserAdjustSameSize>(last());
    EXPECT_EQ(same->UnDoTip(), QStringLiteral("撤销 统一尺寸"));
    EXPECT_EQ(same->GetRecord().OldWidths, "40,50");
    EXPECT_EQ(same->GetRecord().NewHeights, "60,60");
    EXPECT_EQ(rect("Y"), "200,10,80,60");
    ui->UnDo();
    EXPECT_EQ(rect("Y"), "200,10,40,20");
    EXPECT_EQ(rect("Z"), "300,10,50,70");
    EXPECT_EQ(layerRect("Z"), "300,10,50,70");
    ui->ReDo();
    EXPECT_EQ(rect("Y"), "200,10,80,60");
    EXPECT_EQ(rect("Z"), "300,10,80,60");
}

TEST_F(Arrange, BringToBackUndoRestoresTheWholeOrderAndTheSelection)
{
    load(pageOf({{"P1", 0, 0, 10, 10}, {"P2", 0, 0, 10, 10}, {"P3", 0, 0, 10, 10}, {"P4", 0, 0, 10, 10}}));
    select({"P3", "P4"});
    EXPECT_TRUE(ui->BringToBack(true));
    // The two layers go to the back together and keep their order towards each other.
    EXPECT_EQ(order(), "P3,P4,P1,P2");
    // Another layer is selected before the undo, so the selection found afterwards can only come
    // from the command's record.
    ws()->SelectLayer(layer("P1"), false);
    ui->UnDo();
    EXPECT_EQ(order(), "P1,P2,P3,P4");
    EXPECT_EQ(selected(), "P3,P4");
    // The first selected layer matters beyond the set itself, since alignment and sizing take it
    // as their model.
    EXPECT_EQ(ws()->FirstSelect(), layer("P3"));
    ui->ReDo();
    EXPECT_EQ(order(), "P3,P4,P1,P2");
}

TEST_F(Arrange, SingleLayerMovesAndTheirTips)
{
    load(pageOf({{"L0", 0, 0, 10, 10}, {"L1", 0, 0, 10, 10}, {"L2", 0, 0, 10, 10}, {"L3", 0, 0, 10, 10},
                 {"L4", 0, 0, 10, 10}, {"L5", 0, 0, 10, 10}}));
    select({"L5"});
    // Two steps back from index 5 leads to 3.
    EXPECT_TRUE(ui->BringToBack2(layer("L5"), 2, true));
    EXPECT_EQ(last()->UnDoTip(), QStringLiteral("撤销 置后"));
    EXPECT_EQ(last()->ReDoTip(), QStringLiteral("重做 置后"));
    EXPECT_EQ(layer("L5")->Index(), 3);
    // L0 is at index 0 and cannot go further back: the call answers false and records nothing.
    EXPECT_FALSE(ui->BringToBack2(layer("L0"), 1, true));
    EXPECT_EQ(list->Count(), 1);

    select({"L1"});
    // Two steps forward from index 1 leads to 3; undo and redo then switch between these two
    // places.
    EXPECT_TRUE(ui->BringToFront2(layer("L1"), 2, true));
    EXPECT_EQ(layer("L1")->Index(), 3);
    EXPECT_EQ(last()->UnDoTip(), QStringLiteral("撤销 置前"));
    ui->UnDo();
    EXPECT_EQ(layer("L1")->Index(), 1);
    ui->ReDo();
    EXPECT_EQ(layer("L1")->Index(), 3);
}

TEST_F(Arrange, InViewModeOrWithoutAListLayersMoveAndNothingIsRecorded)
{
    load({}, qoView);
    select({"C"});
    EXPECT_TRUE(ui->BringToBack(true));
    EXPECT_EQ(order(), "C,A,B");
    // The layers were reordered all the same, so view mode stops the recording and not the move.
    EXPECT_EQ(list->Count(), 0);

    // This designer is created without an undo list, to reach the other case in which nothing can
    // be recorded.
    const pw::Ref<UI> bare = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, {}));
    auto p = emptyPage(QStringLiteral("Q"));
    p->Children()->Add(textObject("A"));
    p->Children()->Add(textObject("B"));
    bare->LoadPage(p, qoEdit, false, {}, -1, -1);
    driver.rest(20);
    bare->WorkSpaceObject()->SelectLayer(modUnDoReDoFuncs::FindLayerByName(bare->Layer(), "{B}"), false);
    EXPECT_TRUE(bare->BringToBack(true));
    EXPECT_EQ(bare->Layer()->Children()->Item(pw::Variant(int32_t(0)))->Name(), "{B}");
    // Moving the layer leaves the page unmarked when there is no list, even in edit mode.
    EXPECT_FALSE(p->IsChanged());
    bare->Destroy();
}

TEST(LayerOrderCommands, GoneLayersReorderNothing)
{
    // A Google Test fixture is abstract until TestBody is defined. The empty body lets this plain
    // test create one as a local object.
    struct Fixture : Arrange {
        void TestBody() override {}
    } f;
    f.load(pageOf({{"P1", 0, 0, 10, 10}, {"P2", 0, 0, 10, 10}, {"P3", 0, 0, 10, 10}, {"Q", 0, 0, 10, 10}}));
    f.select({"P2", "P3"});
    ASSERT_TRUE(f.ui->BringToBack(true));
    f.select({"P1"});
    ASSERT_TRUE(f.ui->BringToFront2(f.layer("P1"), 1, true));
    // From P1,P2,P3,Q the first command makes P2,P3,P1,Q, and the second moves P1 one step forward
    // past Q.
    EXPECT_EQ(f.order(), "P2,P3,Q,P1");
    // The recorded layers go, as a deletion takes them.
    f.select({"P2", "P3"});
    f.ws()->DeleteSelectedDirectly(false);
    ASSERT_EQ(f.order(), "Q,P1");
    f.list->Clear();
    // Commands recorded before the deletion, undone with Q selected.
    auto bringTo = pw::makeRef<pRDBringTo>();
    bringTo->Init(f.ui, "{P2}:3|3|,{P3}:3|1|", true, "{P1},{P2},{P3},{Q}", "{P2},{P3},{P1},{Q}");
    f.list->Add(bringTo);
    auto bringTo2 = pw::makeRef<pRDBringTo2>();
    // {P9} was never on the page, so this command cannot find its layer either.
    bringTo2->Init(f.ui, "{P9}:3|3|", 0, 1);
    f.list->Add(bringTo2);
    f.select({"Q"});
    // Undo starts with the command added last, the one for {P9}; the second undo below reaches the
    // other. Both must leave the order of the remaining layers alone.
    f.ui->UnDo();
    EXPECT_EQ(f.order(), "Q,P1");
    f.select({"Q"});
    f.ui->UnDo();
    EXPECT_EQ(f.order(), "Q,P1");
}
