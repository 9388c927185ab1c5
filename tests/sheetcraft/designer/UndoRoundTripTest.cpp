// Undo and redo pinned byte for byte: a page saved before its edits, after
// them, after undoing them all and after redoing them all.

#include "DesignerEdit.h"
#include "SavedItems.h"

#include "sheetcraft/model/modCreator.h"

#include "PageDump.h"

#include "platform/window/Messages.h"

#include <QTemporaryDir>

using namespace designertest;

namespace {

using Button = testsupport::MessageDriver::Button;

struct RoundTrip : DesignerEdit {
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

    void drag()
    {
        select({"A", "B"});
        for (const char* n : {"A", "B"}) layer(n)->OffsetRgn(30, 12);  // as the work space moves them
        raiseOnWorkSpace("AfterDrag", {int32_t(2), int32_t(30), int32_t(12)});
    }
    void resizeByLeftHandle()
    {
        select({"C"});
        const paintwell::RECT r = layer("C")->Rect();
        const QPoint from(r.Left, (r.Top + r.Bottom) / 2), to = from + QPoint(-7, 0);
        driver.press(*host->window(), Button::Left, from);
        driver.move(*host->window(), to);
        driver.release(*host->window(), Button::Left, to);
    }
    void keyMove()
    {
        select({"B"});
        driver.holdKey(pw::window::VK_SHIFT, true);
        driver.keyDown(*host->window(), pw::window::VK_DOWN);
        driver.keyUp(*host->window(), pw::window::VK_DOWN);
        driver.holdKey(pw::window::VK_SHIFT, false);
    }
    void alignThree()
    {
        select({"C", "A", "B"});
        ui->AlignToLeft(true);
    }
    void sameSize()
    {
        select({"A", "C"});
        ui->AdjustSameSizeHV(false);
    }
    void bringToBack()
    {
        select({"C"});
        ui->BringToBack(true);
    }
    void pageWidth()
    {
        ws()->SelectLayer(ui->Layer(), false);
        ui->ResolveSetWH("800", "640", true);
    }
};


}  // namespace

TEST_F(RoundTrip, UndoingEveryEditSavesTheOriginalAndRedoingSavesTheEdited)
{
    using Edit = void (RoundTrip::*)();
    struct Case {
        const char* what;
        std::vector<Edit> edits;
    };
    const std::vector<Edit> all = {&RoundTrip::drag,      &RoundTrip::resizeByLeftHandle, &RoundTrip::keyMove,
                                   &RoundTrip::alignThree, &RoundTrip::sameSize,          &RoundTrip::bringToBack,
                                   &RoundTrip::pageWidth};
    const Case cases[] = {
        {"a drag", {&RoundTrip::drag}},
        {"a resize by the left handle", {&RoundTrip::resizeByLeftHandle}},
        {"a key move", {&RoundTrip::keyMove}},
        {"an align of three", {&RoundTrip::alignThree}},
        {"a same size", {&RoundTrip::sameSize}},
        {"a bring-to-back", {&RoundTrip::bringToBack}},
        {"a typed width of the page layer", {&RoundTrip::pageWidth}},
        {"all of them", all},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list->Clear();
        const QString source = path(QStringLiteral("source%1.pg").arg(n));
        auto p = emptyPage(QStringLiteral("P"));
        p->Children()->Add(textObject("A", 10, 10, 100, 50));
        p->Children()->Add(textObject("B", 200, 10, 100, 50));
        p->Children()->Add(textObject("C", 10, 200, 60, 20));
        modCreator::writePageFile(source, p);
        const auto read = modCreator::ReadPageFile(source, false);
        ASSERT_TRUE(read);
        load(read);
        const QString s0 = path(QStringLiteral("s0-%1.pg").arg(n)), s1 = path(QStringLiteral("s1-%1.pg").arg(n));
        const QString s2 = path(QStringLiteral("s2-%1.pg").arg(n)), s3 = path(QStringLiteral("s3-%1.pg").arg(n));
        ASSERT_TRUE(ui->SaveAs(s0, true));
        for (Edit e : c.edits) (this->*e)();
        ASSERT_EQ(list->Count(), int32_t(c.edits.size()));
        ASSERT_TRUE(ui->SaveAs(s1, true));
        for (size_t i = 0; i < c.edits.size(); ++i) ui->UnDo();
        ASSERT_TRUE(ui->SaveAs(s2, true));
        for (size_t i = 0; i < c.edits.size(); ++i) ui->ReDo();
        ASSERT_TRUE(ui->SaveAs(s3, true));
        expectSameSavedFiles(s2, s0);
        expectSameSavedFiles(s3, s1);
        // The edits did change the file.
        EXPECT_FALSE(savedItems(s1)[3].bytes == savedItems(s0)[3].bytes);
        ++n;
    }
}
