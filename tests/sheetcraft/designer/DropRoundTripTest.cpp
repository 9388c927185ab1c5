// Drops undone and redone, pinned on the saved files: undoing a drop saves
// the page as before it, redoing it saves the page as after it.

#include "DesignerEdit.h"
#include "SavedItems.h"

#include "PageDump.h"
#include "platform/DragData.h"
#include "sheetcraft/model/modCreator.h"

#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

using namespace designertest;

namespace {

// Adds a temporary directory to the editing fixture; the sources, the dropped files and the four
// saves of each case live there and vanish with it.
struct DropRoundTrip : DesignerEdit {
    QTemporaryDir dir;
    QString at(const QString& name) const { return dir.filePath(name); }
    // All pictures made here have the same size and pixels, so two of them differ by path alone.
    QString pngFile(const QString& name)
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        image.save(at(name), "PNG");
        return at(name);
    }
    // Raises the drop event on the work space as the window would. x and y are page coordinates
    // and are moved by 25 to where the page layer sits. args[1] is the effect, which the handler
    // may overwrite; it must still be 1 afterwards. A failed ASSERT leaves this helper but not the
    // calling test.
    void dropFile(const QString& file, int32_t x, int32_t y, int32_t shift)
    {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(file)});
        pw::Args args{pw::Variant(pw::Ref<pw::Object>(pw::makeRef<pw::DragData>(&mime))), int32_t(1), int32_t(1),
                      shift, x + 25, y + 25};
        ws()->eventSource().raise(QStringLiteral("OLEDragDrop"), args);
        ASSERT_EQ(args[1].toLong(), 1);
    }
};

}  // namespace

TEST_F(DropRoundTrip, UndoingADropSavesTheOriginalAndRedoingSavesTheDropped)
{
    const QString shown = pngFile(QStringLiteral("shown.png"));
    const QString dropped = pngFile(QStringLiteral("dropped.png"));
    auto component = emptyPage(QStringLiteral("Part"), 120, 80);
    component->Children()->Add(textObject("Inner", 5, 5, 60, 30));
    const QString part = at(QStringLiteral("part.pg"));
    modCreator::writePageFile(part, component);
    struct Case {
        const char* what;
        QString file;
        int32_t x, y, shift;
    };
    // The picture covers 200 to 264 across and 10 to 58 down, so (210, 20) hits it, while (400,
    // 300) and (500, 300) land on the bare page.
    const Case cases[] = {
        {"a png on the page", dropped, 400, 300, 0},
        {"a png replacing a picture's file", dropped, 210, 20, 0},
        {"a Ctrl-drop setting a link", dropped, 210, 20, 2},
        {"a page file as a component", part, 500, 300, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The undo list is shared by the cases, so it is emptied for the count of one below to
        // mean this drop.
        list->Clear();
        auto p = emptyPage(QStringLiteral("P"));
        p->Children()->Add(textObject("A", 10, 10, 100, 50));
        auto picture = modCreator::NewPictureFromFile(shown);
        picture->LetGUID(QStringLiteral("{P}"));
        picture->SetRect(200, 10, 64, 48);
        p->Children()->Add(picture);
        const QString source = at(QStringLiteral("source%1.pg").arg(n));
        modCreator::writePageFile(source, p);
        // The page goes through a file once before the first save, so the designer starts from a
        // page as reading gives it.
        const auto read = modCreator::ReadPageFile(source, false);
        ASSERT_TRUE(read);
        load(read);
        // d0 is the page before the drop, d1 after it, d2 after undo and d3 after redo; d2 must
        // match d0 and d3 must match d1.
        const QString s0 = at(QStringLiteral("d0-%1.pg").arg(n)), s1 = at(QStringLiteral("d1-%1.pg").arg(n));
        const QString s2 = at(QStringLiteral("d2-%1.pg").arg(n)), s3 = at(QStringLiteral("d3-%1.pg").arg(n));
        ASSERT_TRUE(ui->SaveAs(s0, true));
        dropFile(c.file, c.x, c.y, c.shift);
        ASSERT_EQ(list->Count(), 1);
        ASSERT_TRUE(ui->SaveAs(s1, true));
        ui->UnDo();
        ASSERT_TRUE(ui->SaveAs(s2, true));
        ui->ReDo();
        ASSERT_TRUE(ui->SaveAs(s3, true));
        expectSameSavedFiles(s2, s0);
        expectSameSavedFiles(s3, s1);
        // Guards the two comparisons above: a drop that changed nothing would pass both of them.
        EXPECT_NE(pgtool::pageDump(modCreator::ReadPageFile(s1, false)),
                  pgtool::pageDump(modCreator::ReadPageFile(s0, false)));
        ++n;
    }
}
