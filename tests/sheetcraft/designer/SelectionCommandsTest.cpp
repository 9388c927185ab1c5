// Copy, cut, paste, delete and select all, with undo and redo.

#include "DesignerEdit.h"

#include "sheetcraft/designer/ContentCommands.h"
#include "sheetcraft/designer/InsertKinds.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/Url.h"

#include "layerdeck/workspace/qoWorkArea.h"
#include "platform/SystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

using namespace designertest;

namespace {

// The clipboard comes from uiStatic() and not from the fixture, so it is emptied before and after
// each test; otherwise one test could paste what another had copied.
struct SelectionCommands : DesignerEdit {
    pw::Ref<Clipboard> clipboard = uiStatic()->ClipBoard();
    SelectionCommands() { clipboard->Clear(); }
    ~SelectionCommands() override
    {
        clipboard->UnHookSysClipboard();
        clipboard->Clear();
    }
    // Texts A…E of 50 × 20 in a row, or the given page.
    void loadRow()
    {
        // The lefts come out as 10, 70, 130, 190 and 250, all at top 10, so neighbours stand 10
        // apart. The cut test relies on B's left of 70.
        auto p = emptyPage(QStringLiteral("P"));
        int32_t x = 10;
        for (const char* n : {"A", "B", "C", "D", "E"}) {
            p->Children()->Add(textObject(n, x, 10, 50, 20));
            x += 60;
        }
        load(p);
    }
    QStringList childNames(const pw::Ref<layerdeck::qoLayer>& parent)
    {
        // The names follow the order of the child list, so comparing two results also checks the
        // layers' places among their siblings.
        QStringList out;
        for (const auto& l : parent->Children()->snapshot()) out << l->Name();
        return out;
    }
    // Reads the selection at one level only, among the children of FirstSelectParent. With no such
    // parent the list is empty, so a size check fails before any index is used.
    QStringList selectedNames()
    {
        QStringList out;
        const auto level = ws()->FirstSelectParent();
        if (!level) return out;
        for (const auto& l : level->Children()->SelectedLayers()->snapshot()) out << l->Name();
        return out;
    }
    // A layer carries its model object in its TagVariant; this cast gets from what is shown to
    // what is edited.
    pw::Ref<IWSObject> objectOf(const pw::Ref<layerdeck::qoLayer>& l)
    {
        return pw::refCast<IWSObject>(l->TagVariant().toObject());
    }
};

TEST_F(SelectionCommands, PastedObjectsKeepTheirArrangementAtTheScrollPosition)
{
    auto p = emptyPage(QStringLiteral("P"));
    p->Children()->Add(textObject("A", 100, 50, 50, 20));
    p->Children()->Add(textObject("B", 160, 90, 50, 20));
    load(p);
    select({"A", "B"});
    ui->Copy();
    ASSERT_FALSE(clipboard->IsEmpty());
    // With the work area at 0,0 the pair's top left corner must land at 0,0. A was copied from
    // 100,50 and B from 160,90, so B keeps its distance and lands at 160 - 100 and 90 - 50, which
    // is 60,40.
    ws()->WorkArea()->LetPos(0, 0);
    ws()->ClearSelection(false);
    ui->Paste();
    const QStringList first = selectedNames();
    ASSERT_EQ(first.size(), 2);
    // The originals are still on the page, so the pasted objects need names of their own;
    // FindLayerByName could not tell them apart otherwise.
    for (const QString& n : first) EXPECT_FALSE(n == "{A}" || n == "{B}") << n.toStdString();
    const auto a = modUnDoReDoFuncs::FindLayerByName(ui->Layer(), first[0]);
    const auto b = modUnDoReDoFuncs::FindLayerByName(ui->Layer(), first[1]);
    EXPECT_EQ(a->Parent(), ui->Layer());
    EXPECT_EQ(QStringLiteral("%1,%2").arg(a->left(0)).arg(a->Top(0)), QStringLiteral("0,0"));
    EXPECT_EQ(QStringLiteral("%1,%2").arg(b->left(0)).arg(b->Top(0)), QStringLiteral("60,40"));
    // The model objects must have moved along with their layers, not just the layers on screen.
    EXPECT_EQ(objectOf(a)->Left(), 0);
    EXPECT_EQ(objectOf(b)->Top(), 40);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(last()->UnDoTip(), QStringLiteral("撤销 粘贴"));
    EXPECT_EQ(pw::refCast<pRDDelete>(last())->DelFor(), 1);

    // The first pasted pair is still selected here. A second paste makes new names but lands on
    // the same spot, without stepping aside.
    ui->Paste();
    const QStringList second = selectedNames();
    ASSERT_EQ(second.size(), 2);
    EXPECT_NE(second[0], first[0]);
    EXPECT_NE(second[1], first[1]);
    const auto a2 = modUnDoReDoFuncs::FindLayerByName(ui->Layer(), second[0]);
    EXPECT_EQ(a2->left(0), a->left(0));
    EXPECT_EQ(a2->Top(0), a->Top(0));

    // Undo has to do two things: take the second pair away and select the first pair again. Redo
    // then brings the second pair back under the names it had, not under freshly made ones.
    ui->UnDo();
    EXPECT_FALSE(modUnDoReDoFuncs::FindLayerByName(ui->Layer(), second[0]));
    EXPECT_EQ(selectedNames(), first);
    ui->ReDo();
    EXPECT_EQ(selectedNames(), second);
}

TEST_F(SelectionCommands, ACutHandsTheCommandTheObjectsAndTheClipboardCopies)
{
    loadRow();
    const auto b = object("B"), c = object("C");
    select({"B", "C"});
    ui->Cut();
    ASSERT_EQ(list->Count(), 1);
    const auto cut = pw::refCast<pRDDelete>(last());
    EXPECT_EQ(cut->UnDoTip(), QStringLiteral("撤销 剪切"));
    EXPECT_EQ(cut->DelFor(), 0);
    // The command holds the very objects taken off the page, so the checks compare references with
    // b and c. The clipboard holds copies with other GUIDs, which keeps a later paste apart from
    // what undo would put back.
    const WsObjSet held = cut->GetWsObjSet();
    ASSERT_EQ(held.Count(), 2);
    EXPECT_EQ(held.WsObjs[0], b);
    EXPECT_EQ(held.WsObjs[1], c);
    const WsObjSet copies = clipboard->GetObjects();
    ASSERT_EQ(copies.Count(), 2);
    EXPECT_EQ(copies.OpType, qoWsObjSetCut);
    EXPECT_NE(copies.WsObjs[0], b);
    EXPECT_NE(copies.WsObjs[0]->GUID(), b->GUID());
    // Copies are stored relative to the left edge of the set. B stood at 70, the smallest left of
    // the two, so its copy has Left 0 and MinLeft keeps the 70.
    EXPECT_EQ(copies.WsObjs[0]->Left(), 0);
    EXPECT_EQ(copies.MinLeft, 70);
    EXPECT_FALSE(layer("B"));
    ui->Paste();
    // A paste that follows a cut carries DelFor 0 like the cut itself, while the paste after a
    // copy in the test above carries 1.
    EXPECT_EQ(pw::refCast<pRDDelete>(last())->DelFor(), 0);

    select({"A"});
    ui->Delete();
    EXPECT_EQ(last()->UnDoTip(), QStringLiteral("撤销 删除"));
    EXPECT_EQ(pw::refCast<pRDDelete>(last())->DelFor(), 1);
}

using DeleteCommands = SelectionCommands;

// B, C and D are taken from the middle on purpose: an undo that merely appended them would give A,
// E, B, C, D and fail the comparison with the order noted before.
TEST_F(DeleteCommands, UndoPutsLayersBackInTheirPlaces)
{
    loadRow();
    const QStringList before = childNames(ui->Layer());
    select({"B", "C", "D"});
    ui->Delete();
    EXPECT_EQ(childNames(ui->Layer()), (QStringList{"{A}", "{E}"}));
    ui->UnDo();
    EXPECT_EQ(childNames(ui->Layer()), before);
    EXPECT_EQ(selectedNames(), (QStringList{"{B}", "{C}", "{D}"}));
    ui->ReDo();
    EXPECT_EQ(childNames(ui->Layer()), (QStringList{"{A}", "{E}"}));
}

TEST_F(SelectionCommands, UndoOfDeletingAGroupBringsBackItsLockedContent)
{
    auto p = emptyPage(QStringLiteral("P"));
    auto g = groupObject("G");
    g->Children()->Add(textObject("X", 5, 5, 40, 20));
    g->Children()->Add(textObject("Y", 50, 5, 40, 20));
    p->Children()->Add(g);
    load(p);
    select({"G"});
    ui->Delete();
    EXPECT_FALSE(layer("G"));
    ui->UnDo();
    ASSERT_TRUE(layer("G"));
    // Only G was selected, yet its children went with it. Undo must rebuild them under G and not
    // under the page, and lock their size and position again as parts of a group.
    ASSERT_TRUE(layer("X"));
    ASSERT_TRUE(layer("Y"));
    EXPECT_EQ(layer("X")->Parent(), layer("G"));
    EXPECT_TRUE(layer("G")->IsCombinationContainer());
    EXPECT_TRUE(layer("X")->IsLockSize());
    EXPECT_TRUE(layer("Y")->IsLockPosition());
}

TEST_F(SelectionCommands, TheBackgroundIsClearedByDeleteOnly)
{
    auto p = emptyPage(QStringLiteral("P"));
    auto background = pw::refCast<Picture>(p->Image());
    background->Url()->SetValue(qoSrcClipboard, {});
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    background->SetImage(pw::Picture::fromImage(image));
    load(p);
    // Selecting the page's own layer makes the background the subject of the commands that follow.
    ws()->SelectLayer(ui->Layer(), false);
    ui->Cut();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_TRUE(background->IsValid());
    ui->Delete();
    ASSERT_EQ(list->Count(), 1);
    // Clearing the background is recorded as a property change, since no object leaves the page.
    // The cut before it recorded nothing and left the picture valid.
    EXPECT_EQ(last()->GetType(), qoURWsObjPropChanges);
    EXPECT_FALSE(background->IsValid());
}

TEST_F(SelectionCommands, PasteTargets)
{
    auto p = everyKindPage();
    auto h = groupObject("H", 300, 300, 100, 100);
    h->Children()->Add(textObject("I", 1, 1, 20, 20));
    p->Children()->Add(h);
    load(p);
    // A paste selects what it made, so the parent of the new selection tells where it went. The
    // calls share one page, and each works on what the earlier ones left there.
    const auto pasteTarget = [&](QStringList copied, const char* first) {
        select(copied);
        ui->Copy();
        select({first});
        ui->Paste();
        return ws()->FirstSelectParent();
    };
    EXPECT_EQ(pasteTarget({"A"}, "C"), layer("C"));           // a picture into the button
    EXPECT_EQ(pasteTarget({"A", "E"}, "C"), ui->Layer());     // with a hot area: the page
    EXPECT_EQ(pasteTarget({"A"}, "H"), ui->Layer());          // a group: the page
    // Asked directly, with a mask of kinds instead of copied objects. The selection is now the
    // object last pasted on the page.
    EXPECT_EQ(ui->FindPasteTarget(qoIWSText | qoIWSPicture), ui->Layer());
}

TEST_F(SelectionCommands, AnotherProgramsTextIsInsertedThroughTheInsertEvents)
{
    load();
    std::vector<std::pair<int32_t, int32_t>> seen;
    ui->eventSource().connect([&](const QString& event, pw::Args& args) {
        if (event == QLatin1String("InsertObject")) seen.emplace_back(args[3].toLong(), args[4].toLong());
    });
    auto* data = new QMimeData;
    data->setText(QStringLiteral("from elsewhere"));
    // The system clipboard takes ownership of the data, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(data);
    // Makes the clipboard look at the system's content now, because the paste below depends on its
    // having noticed the foreign text.
    clipboard->CheckSysClipboard();
    ASSERT_TRUE(clipboard->IsSysClipText());
    ws()->ClearSelection(false);
    ui->Paste();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_pair(int32_t(2), int32_t(qoWOFromAppClipboard)));
    const auto made = ws()->FirstSelect();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Width(), 100);
    EXPECT_EQ(made->Height(), 50);
    EXPECT_EQ(pw::refCast<Text>(objectOf(made))->GetText(), QStringLiteral("from elsewhere"));
    // Foreign text becomes a newly inserted object, so the step is recorded as an addition, unlike
    // the pRDDelete of pasted copies.
    EXPECT_EQ(last()->GetType(), qoURWsObjAdd);
}

TEST_F(SelectionCommands, SelectAll)
{
    load(everyKindPage());
    ws()->ClearSelection(false);
    ui->SelectAll();
    // D is missing because it is a child of C: with nothing selected, only the page's direct
    // children are taken.
    EXPECT_EQ(selectedNames(), (QStringList{"{A}", "{G}", "{C}", "{E}"}));
    select({"D"});
    // With D selected the level is the inside of C, so a second child is needed there to show that
    // siblings are picked up and the page's objects are not.
    auto sibling = layer("C")->AppendChild(QStringLiteral("{F}"), 0, 0, 5, 5, false);
    sibling->SetTagVariant(pw::Variant(pw::Ref<pw::Object>(textObject("F"))));
    ui->SelectAll();
    EXPECT_EQ(selectedNames(), (QStringList{"{D}", "{F}"}));
    // This layer's tag is a number and not an object. Selecting all from it takes it alone,
    // although {A}, {G}, {C} and {E} share its parent.
    auto tagged = ui->Layer()->AppendChild(QStringLiteral("tagged"), 0, 0, 5, 5, false);
    tagged->LetTagLong(4);
    ws()->SelectLayer(tagged, false);
    ui->SelectAll();
    EXPECT_EQ(selectedNames(), (QStringList{"tagged"}));
}

}  // namespace

namespace {

TEST_F(SelectionCommands, InViewModeEditsApplyAndNothingIsRecorded)
{
    auto p = emptyPage(QStringLiteral("P"));
    for (const char* n : {"A", "B", "C"}) p->Children()->Add(textObject(n, 10, 10, 50, 20));
    load(p, qoView);
    select({"A"});
    ui->Copy();
    ui->Paste();
    // Three texts and one pasted copy make four, so the paste worked although no command was
    // recorded for it.
    EXPECT_EQ(ui->Layer()->Children()->Count(), 4);
    select({"B"});
    ui->Cut();
    select({"C"});
    ui->Delete();
    EXPECT_FALSE(layer("B"));
    EXPECT_FALSE(layer("C"));
    EXPECT_TRUE(ui->NewWsObject(qoIWSHotArea));
    EXPECT_EQ(list->Count(), 0);
}

}  // namespace
