// Commands and the designers they were recorded in: a reload or a Destroy
// drops exactly that designer's commands, and commands find the right
// layer even on a page whose objects repeated a GUID.

#include "DesignerEdit.h"

#include "sheetcraft/model/UIStatic.h"

using namespace designertest;

namespace {

// A fresh page on each call with the same two names, A and B, both 100 by 50. Tests use the
// repeated names to see whether an old command reaches a new page.
pw::Ref<Page> twoTexts(const QString& caption)
{
    auto p = emptyPage(caption);
    p->Children()->Add(textObject("A", 10, 10, 100, 50));
    p->Children()->Add(textObject("B", 200, 10, 100, 50));
    return p;
}

// A designer recording into the list that uiStatic() hands out, so two of them mix their commands
// in one list. Nothing here calls Destroy(); the test has to.
struct SharedListDesigner {
    testsupport::MessageDriver& driver;
    pw::Ref<TestHost> host = TestHost::onFakeWindow(1000, 700);
    pw::Ref<UI> ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, uiStatic()->UnDoReDoList()));
    // The rest lets the load finish before layers are looked up.
    void load(const pw::Ref<Page>& p, int32_t mode)
    {
        ui->LoadPage(p, mode, false, {}, -1, -1);
        driver.rest(20);
    }
    // Layers are found by their object's GUID in braces, so "A" is looked up as "{A}".
    pw::Ref<layerdeck::qoLayer> layer(const QString& name)
    {
        return modUnDoReDoFuncs::FindLayerByName(ui->Layer(), QStringLiteral("{%1}").arg(name));
    }
    int32_t widthOf(const QString& name) { return layer(name)->Width(); }
    // Selects one layer and changes its width from 100 to 150, which records one command.
    // ASSERT_TRUE returns from this function only, so it must stay void.
    void widen(const QString& name)
    {
        ui->WorkSpaceObject()->SelectLayer(layer(name), false);
        ASSERT_TRUE(ui->ResolveSetWH("100", "150", true));
    }
};

// The shared list outlives a single test, so it is emptied on both sides to let counts start at 0.
struct UndoList : ::testing::Test {
    testsupport::MessageDriver driver;
    pw::Ref<UnDoReDoList> shared = uiStatic()->UnDoReDoList();
    UndoList() { shared->Clear(); }
    ~UndoList() override { shared->Clear(); }
};

}  // namespace

// The first designer records two commands around one of the second's. Its reload removes both,
// leaving the second's at index 0, and undoing that one takes only the second's A from 150 back to
// 100.
TEST_F(UndoList, AReloadOrDestroyDropsExactlyItsDesignersCommands)
{
    SharedListDesigner first{driver}, second{driver};
    first.load(twoTexts("One"), qoEdit);
    second.load(twoTexts("Two"), qoEdit);
    first.widen("A");
    second.widen("A");
    first.widen("B");
    ASSERT_EQ(shared->Count(), 3);

    // The new page's layers carry the old names; no old command reaches them.
    first.load(twoTexts("One again"), qoEdit);
    EXPECT_EQ(shared->Count(), 1);
    EXPECT_EQ(shared->Index(), 0);
    shared->DoIt(true);
    EXPECT_EQ(second.widthOf("A"), 100);
    EXPECT_EQ(first.widthOf("A"), 100);
    EXPECT_EQ(first.widthOf("B"), 100);
    shared->DoIt(false);
    EXPECT_EQ(second.widthOf("A"), 150);

    // Commands recorded before a reload into view mode, then Destroy.
    first.widen("A");
    first.load(twoTexts("One viewed"), qoView);
    first.ui->Destroy();
    EXPECT_EQ(shared->Count(), 1);
    // Gives the second designer another command, so its Destroy() has more than one to drop.
    second.widen("B");
    second.ui->Destroy();
    EXPECT_EQ(shared->Count(), 0);
    EXPECT_FALSE(shared->CanUnDo());
}

// Passing a list to NewDesigner makes it the designer's own, and Destroy() then empties it.
TEST_F(UndoList, ADesignerWithAListOfItsOwnClearsItOnDestroy)
{
    auto own = pw::makeRef<UnDoReDoList>();
    const auto host = TestHost::onFakeWindow(1000, 700);
    const pw::Ref<UI> ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, own));
    EXPECT_TRUE(ui->UseOwnUndoRedoList());
    ui->LoadPage(twoTexts("Own"), qoEdit, false, {}, -1, -1);
    driver.rest(20);
    ui->WorkSpaceObject()->SelectLayer(modUnDoReDoFuncs::FindLayerByName(ui->Layer(), "{A}"), false);
    ASSERT_TRUE(ui->ResolveSetWH("100", "150", true));
    ASSERT_EQ(own->Count(), 1);
    ui->Destroy();
    EXPECT_EQ(own->Count(), 0);
}

// Both objects start with the GUID "{T}". Loading lets the first keep it and gives the second a
// new one, so the recorded command can tell them apart.
TEST_F(UndoList, AnUndoOnAPageWhoseObjectsShareAGuidMovesTheRightOne)
{
    SharedListDesigner d{driver};
    auto p = emptyPage("Twins");
    auto first = textObject("T", 10, 10, 100, 50);
    auto second = textObject("T", 300, 10, 100, 50);
    p->Children()->Add(first);
    p->Children()->Add(second);
    d.load(p, qoEdit);
    ASSERT_NE(first->GUID(), second->GUID());
    EXPECT_EQ(first->GUID(), "{T}");
    const auto secondLayer = modUnDoReDoFuncs::FindLayerByName(d.ui->Layer(), second->GUID());
    ASSERT_TRUE(secondLayer);
    d.ui->WorkSpaceObject()->SelectLayer(secondLayer, false);
    // Moves the second object from 300 to 320. Undo must restore 300 there and leave the first at
    // 10.
    ASSERT_TRUE(d.ui->ResolveSetPos("300", "320", true));
    EXPECT_EQ(second->Left(), 320);
    d.ui->UnDo();
    EXPECT_EQ(second->Left(), 300);
    EXPECT_EQ(first->Left(), 10);
    d.ui->Destroy();
}
