// The undo list on its own: commands and designers are small fakes that
// log what the list asks of them.

#include "DesignerPages.h"

#include "sheetcraft/model/IUIHost.h"
#include "sheetcraft/model/UnDoReDoList.h"

#include "TestSupport.h"

#include "platform/Error.h"

#include <gtest/gtest.h>

using namespace sheetcraft;

namespace {

struct FakeHost : IUIHost {
    bool selected = false;
    bool Selected() override { return selected; }
    void LetSelected(bool value) override { selected = value; }
};

struct FakeDesigner : IUnDoReDoDesigner {
    pw::Ref<Page> page;
    pw::Ref<FakeHost> host = pw::makeRef<FakeHost>();
    QStringList* log = nullptr;
    explicit FakeDesigner(const QString& guid, QStringList* l) : page(designertest::emptyPage(guid)), log(l)
    {
        page->LetGUID(guid);
    }
    pw::Ref<Page> UnDoReDoPage() override { return page; }
    pw::Ref<IUIHost> UnDoReDoHost() override { return host; }
    void UnDoReDoScrollTo(int32_t l, int32_t t) override { *log << QStringLiteral("scroll %1,%2").arg(l).arg(t); }
    void UnDoReDoRecordedObjects(const pw::Ref<IUnDoReDo>&, bool bUnDo) override
    {
        *log << (bUnDo ? QStringLiteral("routine undo") : QStringLiteral("routine redo"));
    }
    void UnDoReDoRedraw() override { *log << QStringLiteral("redraw"); }
};

struct FakeCommand : IUnDoReDo {
    pw::Ref<FakeDesigner> ui;
    QString name;
    int32_t leftPos = 0;
    bool fail = false;
    int32_t type = qoURUserDragDrop;
    QStringList* log;
    FakeCommand(pw::Ref<FakeDesigner> d, QString n, QStringList* l) : ui(std::move(d)), name(std::move(n)), log(l) {}
    pw::Ref<IUnDoReDoDesigner> UI() override { return ui; }
    void DoIt(bool bUnDo) override
    {
        *log << (bUnDo ? QStringLiteral("undo ") : QStringLiteral("redo ")) + name;
        if (fail) pw::raise(5, QStringLiteral("FakeCommand"));
    }
    int32_t LeftPos() override { return leftPos; }
    int32_t TopPos() override { return 7; }
    QString UnDoTip() override { return QStringLiteral("撤销 ") + name; }
    QString ReDoTip() override { return QStringLiteral("重做 ") + name; }
    int32_t GetType() override { return type; }
};

struct RecordingTool : IUnDoReDoTool {
    bool enabled = false;
    QString tip = QStringLiteral("untouched");
    bool raises = false;
    int calls = 0;
    void LetEnabled(bool value) override
    {
        ++calls;
        if (raises) pw::raise(5, QStringLiteral("tool"));
        enabled = value;
    }
    void LetToolTipText(const QString& value) override
    {
        ++calls;
        if (raises) pw::raise(5, QStringLiteral("tool"));
        tip = value;
    }
};

struct UndoListCursor : ::testing::Test {
    QStringList log;
    pw::Ref<UnDoReDoList> list = pw::makeRef<UnDoReDoList>();
    pw::Ref<RecordingTool> undoTool = pw::makeRef<RecordingTool>(), redoTool = pw::makeRef<RecordingTool>();
    pw::Ref<FakeDesigner> a = pw::makeRef<FakeDesigner>(QStringLiteral("{A}"), &log);
    pw::Ref<FakeDesigner> b = pw::makeRef<FakeDesigner>(QStringLiteral("{B}"), &log);

    UndoListCursor() { list->Create(undoTool, redoTool); }
    pw::Ref<FakeCommand> add(const pw::Ref<FakeDesigner>& d, const QString& name)
    {
        auto c = pw::makeRef<FakeCommand>(d, name, &log);
        list->Add(c);
        return c;
    }
    QStringList names()
    {
        QStringList out;
        for (int32_t i = 0; i < list->Count(); ++i) out << static_cast<FakeCommand&>(*list->Item(i)).name;
        return out;
    }
};

}  // namespace

TEST_F(UndoListCursor, AddRecordsMarksThePageChangedAndSetsTheTools)
{
    EXPECT_EQ(undoTool->calls + redoTool->calls, 0);  // Create refreshes nothing
    add(a, "A1");
    EXPECT_EQ(list->Index(), 0);
    EXPECT_TRUE(list->CanUnDo());
    EXPECT_FALSE(list->CanReDo());
    EXPECT_TRUE(a->page->IsChanged());
    EXPECT_FALSE(b->page->IsChanged());
    EXPECT_TRUE(undoTool->enabled);
    EXPECT_EQ(undoTool->tip, QStringLiteral("撤销 A1"));
    EXPECT_FALSE(redoTool->enabled);
    EXPECT_EQ(redoTool->tip, QStringLiteral("重做"));
}

TEST_F(UndoListCursor, AddAfterTwoUndosDropsBothUndoneCommandsOfAnyPage)
{
    add(a, "A1");
    add(b, "B1");
    add(a, "A2");
    list->DoIt(true);
    list->DoIt(true);
    add(b, "B2");
    EXPECT_EQ(names(), (QStringList{"A1", "B2"}));
    EXPECT_EQ(list->Index(), 1);
}

TEST_F(UndoListCursor, UndoAtTheStartAndRedoAtTheEndDoNothingAtAll)
{
    list->DoIt(true);
    add(a, "A1");
    log.clear();
    const int calls = undoTool->calls + redoTool->calls;
    list->DoIt(false);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(undoTool->calls + redoTool->calls, calls);
    EXPECT_EQ(list->Index(), 0);
}

TEST_F(UndoListCursor, UndoBringsThePageForwardScrollsRunsRedrawsAndLeavesIsChanged)
{
    add(a, "A1");
    auto b1 = add(b, "B1");
    b1->leftPos = 40;
    a->host->selected = true;
    b->page->LetIsChanged(false);
    log.clear();
    list->DoIt(true);
    EXPECT_TRUE(b->host->selected);
    EXPECT_EQ(log, (QStringList{"scroll 40,7", "undo B1", "redraw"}));
    EXPECT_FALSE(b->page->IsChanged());
    // A negative LeftPos does not scroll.
    log.clear();
    static_cast<FakeCommand&>(*list->Item(0)).leftPos = -1;
    list->DoIt(true);
    EXPECT_EQ(log, (QStringList{"undo A1", "redraw"}));
    EXPECT_EQ(list->Index(), -1);
    EXPECT_FALSE(list->CanUnDo());
    EXPECT_TRUE(list->CanReDo());
    EXPECT_EQ(undoTool->tip, QStringLiteral("撤销"));
    EXPECT_EQ(redoTool->tip, QStringLiteral("重做 A1"));
}

TEST_F(UndoListCursor, DeleteAndInsertCommandsRunThroughTheDesignersRoutines)
{
    for (int32_t type : {qoURWsObjDeleteForEdit, qoURWsObjAddForPaste, qoURWsObjAdd}) {
        auto c = add(a, "D");
        c->type = type;
        log.clear();
        list->DoIt(true);
        list->DoIt(false);
        EXPECT_EQ(log, (QStringList{"scroll 0,7", "routine undo", "redraw", "scroll 0,7", "routine redo", "redraw"}))
            << type;
    }
}

TEST_F(UndoListCursor, RemoveForPageKeepsTheCursorOnTheNearestSurvivor)
{
    struct Case {
        const char* what;
        QStringList pages;  // one command per entry, "A" or "B"
        int undos;
        QStringList left;
        int32_t index;
        bool canUnDo, canReDo;
        bool toolsTouched;
    };
    const Case cases[] = {
        {"no command of the page", {"B", "B"}, 0, {"B0", "B1"}, 1, true, false, false},
        {"every command", {"A", "A"}, 1, {}, -1, false, false, true},
        {"A1 B1 A2 on A2", {"A", "B", "A"}, 0, {"B1"}, 0, true, false, true},
        {"A1 done, B1 undone", {"A", "B"}, 1, {"B1"}, -1, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list->Clear();
        for (int i = 0; i < c.pages.size(); ++i)
            add(c.pages[i] == "A" ? a : b, c.pages[i] + QString::number(i));
        for (int i = 0; i < c.undos; ++i) list->DoIt(true);
        const bool canUnDoBefore = list->CanUnDo();
        undoTool->tip = QStringLiteral("untouched");
        list->RemoveForPage(QStringLiteral("{A}"));
        EXPECT_EQ(names(), c.left);
        EXPECT_EQ(list->Index(), c.index);
        EXPECT_EQ(list->CanUnDo(), c.toolsTouched ? c.canUnDo : canUnDoBefore);
        EXPECT_EQ(list->CanReDo(), c.canReDo);
        EXPECT_EQ(undoTool->tip == QStringLiteral("untouched"), !c.toolsTouched);
    }
}

TEST_F(UndoListCursor, RemoveForDesignerDropsByIdentityNotByPageKey)
{
    // A second designer showing a page of the same GUID keeps its commands.
    auto twin = pw::makeRef<FakeDesigner>(QStringLiteral("{A}"), &log);
    add(a, "A1");
    add(twin, "T1");
    add(a, "A2");
    list->RemoveForDesigner(a.get());
    EXPECT_EQ(names(), QStringList{"T1"});
    EXPECT_EQ(list->Index(), 0);
    EXPECT_EQ(list->CountIt(QStringLiteral("{A}")), 1);
}

TEST_F(UndoListCursor, AFailedRedoStaysOnTheCommandAndAFailingToolChangesNothingElse)
{
    auto c = add(a, "A1");
    list->DoIt(true);
    c->fail = true;
    EXPECT_EQ(testsupport::errorOf([&] { list->DoIt(false); }), 5);
    EXPECT_EQ(list->Index(), 0);
    EXPECT_FALSE(list->CanUnDo());  // not refreshed
    c->fail = false;
    undoTool->raises = true;
    list->DoIt(true);
    list->DoIt(false);
    EXPECT_EQ(list->Index(), 0);
    EXPECT_TRUE(list->CanUnDo());
    EXPECT_EQ(redoTool->tip, QStringLiteral("重做"));
}

TEST_F(UndoListCursor, CountAndListOfAnUnknownPageAreEmpty)
{
    add(a, "A1");
    EXPECT_EQ(list->CountIt(QStringLiteral("{nobody}")), 0);
    EXPECT_EQ(list->ListIt(QStringLiteral("{nobody}"))->Count(), 0);
    EXPECT_EQ(list->CountIt(QStringLiteral("{a}")), 0);  // exact text
    EXPECT_EQ(list->ListIt(QStringLiteral("{A}"))->Count(), 1);
}

TEST_F(UndoListCursor, ACommandWhoseDesignerShowsNoPageIsNotAdded)
{
    a->page = nullptr;
    EXPECT_EQ(testsupport::errorOf([&] { add(a, "A1"); }), 91);
    EXPECT_EQ(list->Count(), 0);
}
