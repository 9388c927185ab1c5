// The clipboard milestone, tried as a new user would: two texts of a page
// in a shown window clicked, cut and pasted at the scrolled-to corner,
// another program's text pasted, undone, redone and saved; the saved file
// as the page tool prints it, and the window afterwards.

#include "DesignerPages.h"
#include "TestHost.h"

#include "sheetcraft/designer/UI.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/UIStatic.h"

#include "layerdeck/workspace/qoWorkArea.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/window/WidgetHost.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QElapsedTimer>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace designertest;

namespace {

// The dump's texts in order: "guid text rect".
QStringList dumpedTexts(const QString& dump)
{
    // Each field is cut out by taking what follows its opening mark up to the next quote, or the
    // next space for rect. A line such as `Text guid="{A}" text="A" rect=10,10,50,20` becomes "{A}
    // A 10,10,50,20". A field that is absent leaves an empty part, not an error.
    QStringList out;
    for (const QString& line : dump.split(u'\n')) {
        const QString t = line.trimmed();
        if (!t.startsWith(QStringLiteral("Text "))) continue;
        const QString guid = t.section(QStringLiteral("guid=\""), 1).section(u'"', 0, 0);
        const QString text = t.section(QStringLiteral(" text=\""), 1).section(u'"', 0, 0);
        const QString rect = t.section(QStringLiteral(" rect="), 1).section(u' ', 0, 0);
        out << guid + u' ' + text + u' ' + rect;
    }
    return out;
}

// True as soon as one pixel's grey value is below 100 on the 0 to 255 scale. The square has to lie
// inside the image, since no bounds are checked here.
bool darkPixelIn(const QImage& image, QRect square)
{
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence the
    // inclusive loops.
    for (int y = square.top(); y <= square.bottom(); ++y)
        for (int x = square.left(); x <= square.right(); ++x)
            if (qGray(image.pixel(x, y)) < 100) return true;
    return false;
}

}  // namespace

TEST(ClipboardMilestone, TextsAreCutPastedAndAnotherProgramsTextInserted)
{
    ASSERT_TRUE(paintwell::mGDIPlus::StartGdiPlus());
    QTemporaryDir dir;
    const QString file = dir.filePath("abc.pg");
    auto p = emptyPage(QStringLiteral("ABC"), 800, 600);
    // B and C lie 60 across and 40 down from each other; the paste has to keep that distance.
    p->Children()->Add(textObject("A", 10, 10, 50, 20));
    p->Children()->Add(textObject("B", 100, 50, 50, 20));
    p->Children()->Add(textObject("C", 160, 90, 50, 20));
    modCreator::writePageFile(file, p);

    const auto window = pw::window::WidgetHost::create("PictureBox", QSize(1000, 700));
    window->show();
    QApplication::processEvents();
    const auto host = pw::makeRef<TestHost>(window);
    auto list = pw::makeRef<UnDoReDoList>();
    const pw::Ref<Clipboard> clipboard = uiStatic()->ClipBoard();
    // The clipboard comes from uiStatic() and is not made here, so whatever it still holds is
    // dropped first.
    clipboard->Clear();
    clipboard->HookSysClipboard(host->hwnd());
    const pw::Ref<UI> ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, list));
    QStringList events;
    // Connected before Navigate, so that the completion event cannot be missed.
    ui->eventSource().connect([&](const QString& event, pw::Args&) { events << event; });
    ui->Navigate(pw::Variant(file), qoEdit);
    QElapsedTimer waited;
    // Loading finishes through the event loop, so events are pumped until NavigateComplete arrives
    // or ten seconds have passed.
    waited.start();
    while (!events.contains("NavigateComplete") && waited.elapsed() < 10000) QApplication::processEvents();
    ASSERT_TRUE(events.contains("NavigateComplete"));
    QWidget* const w = window->widget();
    // Page to window coordinates: the page's corner shows 25 pixels in. Page point 110,55 is
    // window point 135,80, which lies inside B (100 to 150 across, 50 to 70 down).
    const auto at = [](int x, int y) { return QPoint(25 + x, 25 + y); };
    const auto click = [&](QPoint pt, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The cursor itself is placed too, so code asking for its position and code reading the
        // mouse event get the same point.
        QCursor::setPos(w->mapToGlobal(pt));
        QTest::mouseMove(w, pt);
        QTest::mouseClick(w, Qt::LeftButton, modifiers, pt);
    };

    click(at(110, 55));
    click(at(170, 95), Qt::ControlModifier);
    ASSERT_EQ(ui->SelectionLevel().size(), 2u);
    ui->Cut();
    // The system clipboard owns this object, and it is replaced by the next setMimeData, so it is
    // read here and not kept.
    const QMimeData* held = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->text(), QStringLiteral("B"));
    EXPECT_EQ(held->data(Clipboard::kMarkerType), clipboard->CurrentMarker().toLatin1());
    // Scrolls to the page's corner, where the paste is to land. B goes to 0,0 and C to 160-100,
    // 90-50, that is 60,40.
    ui->WorkSpaceObject()->WorkArea()->LetPos(0, 0);
    ui->Paste();
    // Carries no marker of ours, so the next paste has to take this text and not the objects still
    // held from the cut. setMimeData takes ownership, so it is not deleted here.
    auto* theirs = new QMimeData;
    theirs->setText(QStringLiteral("hello"));
    QGuiApplication::clipboard()->setMimeData(theirs);
    ui->Paste();
    // One command for the cut and one for each paste.
    EXPECT_EQ(list->Count(), 3);
    // Takes back both pastes and then repeats them; the cut stays done throughout. The save below
    // therefore sees what redo rebuilt.
    ui->UnDo();
    ui->UnDo();
    ui->ReDo();
    ui->ReDo();
    EXPECT_TRUE(ui->Save(ui->Page()->Url(), true));

    QProcess tool;
    tool.start(QStringLiteral(PGTOOL_PATH), {QStringLiteral("dump"), file});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0);
    const QStringList texts = dumpedTexts(QString::fromUtf8(tool.readAllStandardOutput()));
    // A stayed, B and C were pasted, and hello came from outside. The size is asserted because the
    // lines below index the list.
    ASSERT_EQ(texts.size(), 4);
    EXPECT_EQ(texts[0], QStringLiteral("{A} A 10,10,50,20"));
    // Only the end is compared, since a pasted object has a guid that the test cannot know
    // beforehand.
    EXPECT_TRUE(texts[1].endsWith(QStringLiteral(" B 0,0,50,20"))) << texts[1].toStdString();
    EXPECT_TRUE(texts[2].endsWith(QStringLiteral(" C 60,40,50,20"))) << texts[2].toStdString();
    EXPECT_TRUE(texts[3].endsWith(QStringLiteral(" hello 1,1,100,50"))) << texts[3].toStdString();
    for (int i = 1; i < 3; ++i) {
        EXPECT_FALSE(texts[i].startsWith(QStringLiteral("{B} ")));
        EXPECT_FALSE(texts[i].startsWith(QStringLiteral("{C} ")));
    }

    QApplication::processEvents();
    // The 32-bit RGB format drops any alpha, so qGray sees plain colours.
    const QImage shown = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(darkPixelIn(shown, QRect(at(10, 10), QSize(14, 16))));
    EXPECT_TRUE(darkPixelIn(shown, QRect(at(0, 0), QSize(14, 16))));
    EXPECT_TRUE(darkPixelIn(shown, QRect(at(60, 40), QSize(14, 16))));
    EXPECT_TRUE(darkPixelIn(shown, QRect(at(1, 1), QSize(40, 18))));
    // This square starts at 110 across, just past pasted C (60 to 109) and hello (1 to 100), so
    // only a leftover of the old B could darken it.
    EXPECT_FALSE(darkPixelIn(shown, QRect(at(110, 53), QSize(14, 14))));  // B no longer there
    // The hook goes first, while the window it was given still exists; clearing then leaves
    // nothing behind for whoever uses this clipboard next.
    clipboard->UnHookSysClipboard();
    clipboard->Clear();
    ui->Destroy();
    paintwell::mGDIPlus::StopGdiPlus();
}
