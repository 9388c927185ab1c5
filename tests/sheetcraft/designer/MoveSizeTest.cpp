// Moving and sizing with undo: the work space's After events, raised by hand
// or by mouse gestures on the fake host, written back into the objects and
// recorded, and the values typed into the tool bar.

#include "DesignerEdit.h"

#include "sheetcraft/designer/UndoCommands.h"

#include "layerdeck/layers/Enums.h"
#include "platform/window/Messages.h"

using namespace designertest;

namespace {

using Button = testsupport::MessageDriver::Button;

// Turns gestures into driver messages on the host's window. The tests then compare three results:
// the object's rectangle (rect), its layer's rectangle (layerRect) and the undo list.
struct MoveSize : DesignerEdit {
    // Pressed at from, moved through the given points, released at to.
    void drag(QPoint from, QPoint to, std::initializer_list<QPoint> through = {})
    {
        // The pointer is moved to the end point before the button goes up there, so the release
        // itself brings no further movement.
        driver.press(*host->window(), Button::Left, from);
        for (const QPoint& p : through) driver.move(*host->window(), p);
        driver.move(*host->window(), to);
        driver.release(*host->window(), Button::Left, to);
    }
    // The pointer's start at the middle of the named layer.
    QPoint middleOf(const QString& name)
    {
        // Pressing in the middle keeps clear of the handles on the edges, so the gesture moves the
        // layer and does not resize it.
        const paintwell::RECT r = layer(name)->Rect();
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    void key(int vk, std::initializer_list<int> held)
    {
        // The modifiers must be down before the key and stay down until it is up, as the key's
        // effect depends on them. They are let go at the end so that the next stroke starts with
        // none held.
        for (int h : held) driver.holdKey(h, true);
        driver.keyDown(*host->window(), vk);
        driver.keyUp(*host->window(), vk);
        for (int h : held) driver.holdKey(h, false);
    }
};

}  // namespace

TEST_F(MoveSize, ALeftHandleResizeRecordsItsOffsetsAndUndoesAndRedoes)
{
    auto p = emptyPage(QStringLiteral("P"));
    p->Children()->Add(textObject("X", 100, 100, 50, 30));
    load(p);
    select({"X"});
    const paintwell::RECT r = layer("X")->Rect();
    // The handle sits halfway down the left edge. Pulling it 20 pixels to the left moves x from
    // 100 to 80 and widens the object from 50 to 70, while the right edge stays at 150. The record
    // keeps the shift of the corner, (-20, 0).
    const QPoint leftHandle(r.Left, (r.Top + r.Bottom) / 2);
    drag(leftHandle, leftHandle + QPoint(-20, 0));
    EXPECT_EQ(rect("X"), "80,100,70,30");
    ASSERT_EQ(list->Count(), 1);
    const auto size = pw::refCast<pRDUserSize>(last());
    ASSERT_TRUE(size);
    EXPECT_EQ(size->GetRecord().offsetX, -20);
    EXPECT_EQ(size->GetRecord().offsetY, 0);
    EXPECT_EQ(size->UnDoTip(), QStringLiteral("撤销 调整尺寸"));
    EXPECT_EQ(size->ReDoTip(), QStringLiteral("重做 调整尺寸"));
    EXPECT_TRUE(page->IsChanged());
    EXPECT_TRUE(events.contains("RefreshToolBar"));
    ui->UnDo();
    EXPECT_EQ(rect("X"), "100,100,50,30");
    // Undo has to bring back the layer as well as the object, so both rectangles are read.
    EXPECT_EQ(layerRect("X"), "100,100,50,30");
    ui->ReDo();
    EXPECT_EQ(rect("X"), "80,100,70,30");
}

TEST_F(MoveSize, AResizeThatChangedNothingRecordsNothing)
{
    // Without a page argument the fixture loads one on which A, B and C stand at 10,10, at 200,10
    // and at 10,200, each 100 by 50. Many of the expected values below start from these.
    load();
    select({"A"});
    const paintwell::RECT r = layer("A")->Rect();
    const QPoint rightHandle(r.Right, (r.Top + r.Bottom) / 2);
    driver.press(*host->window(), testsupport::MessageDriver::Button::Left, rightHandle);
    // The edge goes out by 9 pixels and back before the release. What counts is the size at the
    // release against the size at the press, not that the edge moved in between.
    driver.move(*host->window(), rightHandle + QPoint(9, 0));
    driver.move(*host->window(), rightHandle);
    driver.release(*host->window(), testsupport::MessageDriver::Button::Left, rightHandle);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_FALSE(page->IsChanged());
    EXPECT_EQ(rect("A"), "10,10,100,50");
}

TEST_F(MoveSize, ADragOfTwoObjectsMovesBothAndRecordsOneCommand)
{
    load();
    select({"A", "B"});
    // The work space has moved the layers when it reports the drag.
    for (const char* n : {"A", "B"}) layer(n)->OffsetRgn(30, 12);
    // Raising the event moves no layer by itself, which is why the layers were shifted first. The
    // arguments are the drag mode and the offset in x and y: A goes from 10,10 to 40,22 and B from
    // 200,10 to 230,22. One report for two layers gives one command, so a single undo returns
    // both.
    raiseOnWorkSpace("AfterDrag", {int32_t(2), int32_t(30), int32_t(12)});
    EXPECT_EQ(rect("A"), "40,22,100,50");
    EXPECT_EQ(rect("B"), "230,22,100,50");
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(last()->GetType(), qoURUserDragDrop);
    EXPECT_EQ(last()->UnDoTip(), QStringLiteral("撤销 位置移动"));
    ui->UnDo();
    EXPECT_EQ(rect("A"), "10,10,100,50");
    EXPECT_EQ(rect("B"), "200,10,100,50");
    // Redone and undone again with another layer selected meanwhile: the
    // recorded layers are selected again and move, not the selected one.
    ui->ReDo();
    select({"C"});
    ui->UnDo();
    EXPECT_EQ(rect("A"), "10,10,100,50");
    EXPECT_EQ(rect("C"), "10,200,100,50");
    // The selection is now A and C while the command holds A and B. The redo must move B, which is
    // not selected, and leave C where it is.
    select({"A"});
    ws()->AddLayerToSelection(layer("C"), true);  // the same layers' marks differ
    ui->ReDo();
    EXPECT_EQ(rect("A"), "40,22,100,50");
    EXPECT_EQ(rect("B"), "230,22,100,50");
    EXPECT_EQ(rect("C"), "10,200,100,50");
}

TEST_F(MoveSize, ADragThatDidNotMoveOrWasRefusedRecordsNothing)
{
    load();
    select({"A"});
    // Emptied after the selection, so that the check for RefreshToolBar sees only what the two
    // drag reports cause.
    events.clear();
    raiseOnWorkSpace("AfterDrag", {int32_t(2), int32_t(0), int32_t(0)});  // under 5 pixels
    raiseOnWorkSpace("AfterDrag", {int32_t(1), int32_t(30), int32_t(12)});  // drag mode 1
    EXPECT_EQ(list->Count(), 0);
    EXPECT_FALSE(events.contains("RefreshToolBar"));
    EXPECT_FALSE(page->IsChanged());
    EXPECT_EQ(rect("A"), "10,10,100,50");
}

TEST_F(MoveSize, AMouseDragRecordsOneCommandThatUndoesAndRedoes)
{
    load();
    select({"A"});
    // Kept to show that neither the drop nor the undo hangs A under another parent.
    const pw::Ref<layerdeck::qoLayer> pageLayer = layer("A")->Parent();
    const QPoint from = middleOf("A");
    // Through a first step under 5 pixels, as a hand starts a drag.
    drag(from, from + QPoint(40, 25), {from + QPoint(2, 1), from + QPoint(20, 12)});
    EXPECT_EQ(rect("A"), "50,35,100,50");
    EXPECT_EQ(layerRect("A"), "50,35,100,50");
    EXPECT_EQ(layer("A")->Parent(), pageLayer);
    EXPECT_EQ(rect("B"), "200,10,100,50");
    // The press, three moves and the release make one command that holds the whole way, (40, 25),
    // and not one for each move: 10 + 40 = 50 and 10 + 25 = 35.
    ASSERT_EQ(list->Count(), 1);
    const auto move = pw::refCast<pRDUserDrag>(last());
    ASSERT_TRUE(move);
    EXPECT_EQ(move->GetRecord().offsetX, 40);
    EXPECT_EQ(move->GetRecord().offsetY, 25);
    EXPECT_TRUE(page->IsChanged());
    ui->UnDo();
    EXPECT_EQ(rect("A"), "10,10,100,50");
    EXPECT_EQ(layerRect("A"), "10,10,100,50");
    EXPECT_EQ(layer("A")->Parent(), pageLayer);
    ui->ReDo();
    EXPECT_EQ(rect("A"), "50,35,100,50");
    EXPECT_EQ(layerRect("A"), "50,35,100,50");
    EXPECT_EQ(list->Count(), 1);
}

TEST_F(MoveSize, AMouseDragThatOnlyDragsOrMovesUnderFivePixelsRecordsNothing)
{
    struct Case {
        const char* what;
        int32_t lockMode;      // of A; 2 locks its position
        int32_t dragDropMode;  // of A's layer; -1 as loaded
        QPoint by;
    };
    // Each row stops the drag for one reason of its own. The first two go as far as the recorded
    // mouse drag above, so only the lock or the layer's mode can hold them back; the last two stay
    // below the 5 pixels on both axes.
    const Case cases[] = {
        {"position locked", 2, -1, {40, 25}},
        {"drag-only layer", 0, layerdeck::qoLyDDDrag, {40, 25}},
        {"4 pixels on both axes", 0, -1, {4, -4}},
        {"no move", 0, -1, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list outlives the loads of the loop, so it is emptied to keep one row's records from
        // counting in the next.
        list->Clear();
        auto p = emptyPage(QStringLiteral("P"));
        auto a = textObject("A", 10, 10, 100, 50);
        a->LetLockMode(c.lockMode);
        p->Children()->Add(a);
        load(p);
        // The lock belongs to the object and is set before the load. The drag mode belongs to the
        // layer, which is there to be changed only once its page is loaded.
        if (c.dragDropMode >= 0) layer("A")->LetDragDropMode(c.dragDropMode);
        select({"A"});
        events.clear();
        const QPoint from = middleOf("A");
        // The way point is half the distance, so the rows that are refused for their length never
        // pass the limit on the way either.
        drag(from, from + c.by, {from + c.by / 2});
        EXPECT_EQ(list->Count(), 0);
        EXPECT_EQ(rect("A"), "10,10,100,50");
        EXPECT_EQ(layerRect("A"), "10,10,100,50");
        EXPECT_FALSE(page->IsChanged());
        EXPECT_FALSE(events.contains("RefreshToolBar"));
    }
}

TEST_F(MoveSize, ShiftAndCtrlArrowsMoveAndRecordEverythingElseMovesNothing)
{
    using namespace pw::window;
    struct Case {
        const char* what;
        int vk;
        std::initializer_list<int> held;
        const char* first;  // "page", or an object
        int32_t mode;
        const char* rectOfA;
        int records;
    };
    // Shift steps by 10 pixels and Ctrl by 1: Shift+Right takes x from 10 to 20, Ctrl+Up takes y
    // from 10 to 9. With both keys or neither nothing moves, and the last two rows repeat the
    // working Shift+Right with one condition changed, the selected layer or the mode.
    const Case cases[] = {
        {"Shift+Right", VK_RIGHT, {VK_SHIFT}, "A", qoEdit, "20,10,100,50", 1},
        {"Ctrl+Up", VK_UP, {VK_CONTROL}, "A", qoEdit, "10,9,100,50", 1},
        {"plain arrow", VK_RIGHT, {}, "A", qoEdit, "10,10,100,50", 0},
        {"Shift+Ctrl+arrow", VK_RIGHT, {VK_SHIFT, VK_CONTROL}, "A", qoEdit, "10,10,100,50", 0},
        {"the page layer first-selected", VK_RIGHT, {VK_SHIFT}, "page", qoEdit, "10,10,100,50", 0},
        {"view mode", VK_RIGHT, {VK_SHIFT}, "A", qoView, "10,10,100,50", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list->Clear();
        load({}, c.mode);
        if (QString::fromLatin1(c.first) == "page")
            ws()->SelectLayer(ui->Layer(), false);
        else
            ws()->SelectLayer(layer(c.first), false);
        key(c.vk, c.held);
        EXPECT_EQ(layerRect("A"), c.rectOfA);
        // Read from the object too, because a key that moved only the layer would leave the page's
        // data behind.
        EXPECT_EQ(rect("A"), c.rectOfA);
        EXPECT_EQ(list->Count(), c.records);
    }
    // The recorded offsets of the two moves.
    list->Clear();
    load();
    select({"A"});
    key(VK_RIGHT, {VK_SHIFT});
    key(VK_UP, {VK_CONTROL});
    // Two strokes in a row stay two commands, the older at index 0. They are not merged, so each
    // can be undone by itself.
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(pw::refCast<pRDUserDrag>(list->Item(0))->GetRecord().offsetX, 10);
    EXPECT_EQ(pw::refCast<pRDUserDrag>(list->Item(0))->GetRecord().offsetY, 0);
    EXPECT_EQ(pw::refCast<pRDUserDrag>(list->Item(1))->GetRecord().offsetX, 0);
    EXPECT_EQ(pw::refCast<pRDUserDrag>(list->Item(1))->GetRecord().offsetY, -1);
}

TEST_F(MoveSize, ResizingThePageLayerFitsTheWorkAreaAndSizesThePage)
{
    struct Case {
        int32_t w, h;
        int32_t rootW, rootH;
    };
    // In the first case the work area is 325 pixels larger than the page both ways: 900 + 325 =
    // 1225 and 700 + 325 = 1025. In the second 400 + 325 = 725 and 300 + 325 = 625 fall short, and
    // the area is expected at 1000 by 700 instead.
    for (const Case c : {Case{900, 700, 1225, 1025}, Case{400, 300, 1000, 700}}) {
        load();
        ws()->SelectLayer(ui->Layer(), false);
        ui->Layer()->SetSize(c.w, c.h);
        // As with AfterDrag, the event reports a change already made, so SetSize comes first.
        // After the layer come the old size, the new size and the offset, which is zero because
        // the corner stayed in place.
        raiseOnWorkSpace("AfterUserSize", {pw::Variant(pw::Ref<pw::Object>(ui->Layer())), int32_t(800), int32_t(600),
                                           c.w, c.h, int32_t(0), int32_t(0)});
        EXPECT_EQ(ws()->Layer()->Width(), c.rootW);
        EXPECT_EQ(ws()->Layer()->Height(), c.rootH);
        EXPECT_EQ(ws()->WorkArea()->MaxH(), c.rootW);
        EXPECT_EQ(ws()->WorkArea()->MaxV(), c.rootH);
        EXPECT_EQ(page->Width(), c.w);
        EXPECT_EQ(page->Height(), c.h);
    }
}

TEST_F(MoveSize, TypedValuesAreReadLenientlyAndRefusedWhenTheyCannotApply)
{
    struct Case {
        const char* what;
        bool pos;      // ResolveSetPos, else ResolveSetWH
        bool x;        // X or width
        const char* oldText;
        const char* newText;
        bool at96Dpi;  // else one pixel a millimetre
        bool result;
        const char* rectOfA;
    };
    // The limits are inclusive: 3000 for a width, 10000 for a height, and 795 for x on a page 800
    // wide. A position is applied as the difference of the two texts, so "10" to " 12abc" moves A
    // by 2, from 10 to 12. Empty text reads as 0 and halves go to the even number, so 1.5 and 2.5
    // both give 2. Numbers out of range are refused in the old text as well as in the new one.
    const Case cases[] = {
        {"width 3000", false, true, "100", "3000", false, true, "10,10,3000,50"},
        {"width 3001", false, true, "100", "3001", false, false, "10,10,100,50"},
        {"height 10000", false, false, "50", "10000", false, true, "10,10,100,10000"},
        {"height 10001", false, false, "50", "10001", false, false, "10,10,100,50"},
        {"zero", false, true, "100", "0", false, true, "10,10,0,50"},
        {"empty new text", false, true, "100", "", false, true, "10,10,0,50"},
        {"2 then 3 mm at 96 dpi", true, true, "2", "3", true, true, "13,10,100,50"},
        {"equal texts", true, true, "7", "7", false, true, "10,10,100,50"},
        {"page width minus 5", true, true, "10", "795", false, true, "795,10,100,50"},
        {"one more", true, true, "10", "796", false, false, "10,10,100,50"},
        {"past the double's range", true, true, "10", "1e400", false, false, "10,10,100,50"},
        {"a run of 400 digits", true, true, "10", "", false, false, "10,10,100,50"},
        {"old text past 32 bits", false, true, "99999999999", "20", false, false, "10,10,100,50"},
        {"negative", true, true, "10", "-1", false, false, "10,10,100,50"},
        {"leading blank and letters", true, true, "10", " 12abc", false, true, "12,10,100,50"},
        {"1.5 reads as 2", true, true, "10", "1.5", false, true, "2,10,100,50"},
        {"2.5 reads as 2", true, true, "10", "2.5", false, true, "2,10,100,50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list->Clear();
        load();
        select({"A"});
        host->setMillimetresAt96Dpi(c.at96Dpi);
        QString newText = QString::fromUtf8(c.newText);
        // The row is recognised by its name, so the name here and in the table must stay the same;
        // otherwise it would run with an empty text, which is read as 0.
        if (QString::fromLatin1(c.what) == "a run of 400 digits") newText = QString(400, u'9');
        const bool ok = c.pos ? ui->ResolveSetPos(QString::fromUtf8(c.oldText), newText, c.x)
                              : ui->ResolveSetWH(QString::fromUtf8(c.oldText), newText, c.x);
        EXPECT_EQ(ok, c.result);
        EXPECT_EQ(rect("A"), c.rectOfA);
        EXPECT_EQ(layerRect("A"), c.rectOfA);
        // An accepted value records one command even when nothing moves, as with the equal texts.
        // A refused one leaves object, layer and list as they were.
        EXPECT_EQ(list->Count(), c.result ? 1 : 0);
    }
    // 2 mm is 8 pixels and 3 mm 11: the move recorded is (3, 0).
    list->Clear();
    load();
    select({"A", "B"});
    host->setMillimetresAt96Dpi(true);
    // The difference of the texts is applied to the whole selection, so B goes from 200 to 203 and
    // not to the place typed for A.
    ASSERT_TRUE(ui->ResolveSetPos("2", "3", true));
    EXPECT_EQ(rect("B"), "203,10,100,50");
    const auto move = pw::refCast<pRDUserDrag>(last());
    EXPECT_EQ(move->GetRecord().offsetX, 3);
    EXPECT_EQ(move->GetRecord().offsetY, 0);
    // The last argument picks the axis, here y. Equal texts are again accepted and recorded, with
    // an offset of 0.
    ASSERT_TRUE(ui->ResolveSetPos("5", "5", false));
    EXPECT_EQ(pw::refCast<pRDUserDrag>(last())->GetRecord().offsetY, 0);
}

TEST_F(MoveSize, UndoOfATypedWidthRestoresOnlyTheFirstSelected)
{
    load();
    select({"A", "B"});
    // Unlike a typed position, a typed width reaches only the first selected object: A becomes 150
    // wide and B stays at 100.
    ASSERT_TRUE(ui->ResolveSetWH("100", "150", true));
    EXPECT_EQ(rect("A"), "10,10,150,50");
    EXPECT_EQ(rect("B"), "200,10,100,50");
    layer("B")->SetSize(120, 50);  // changed outside the command
    // The command holds nothing for B, so B's width of 120 survives the undo although B is still
    // selected. Restoring the whole selection would set it back to 100.
    ui->UnDo();
    EXPECT_EQ(rect("A"), "10,10,100,50");
    EXPECT_EQ(layerRect("B"), "200,10,120,50");
}

TEST_F(MoveSize, TheCommandsCannotBePersistedButCopyShallowly)
{
    load();
    select({"A"});
    ASSERT_TRUE(ui->ResolveSetWH("100", "150", true));
    const auto size = pw::refCast<pRDUserSize>(last());
    // The shallow copy carries the record's values and points to the same designer and page as the
    // original. A deep copy is refused with error 5.
    const pw::Ref<pRDUserSize> copy = size->Clone(true);
    EXPECT_EQ(copy->GetRecord().NewWidth, 150);
    EXPECT_EQ(copy->UI(), size->UI());
    EXPECT_EQ(copy->Page(), page);
    EXPECT_EQ(testsupport::errorOf([&] { size->Clone(false); }), 5);
}
