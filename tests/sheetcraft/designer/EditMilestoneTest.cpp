// The editing milestone, tried as a new user would: a page file opened for
// editing in a shown window, edited with the mouse and the tool-bar
// commands, undone, redone and saved; the saved file as the page tool
// prints it, and the window as it shows the page afterwards.

#include "DesignerPages.h"
#include "TestHost.h"

#include "sheetcraft/designer/UI.h"
#include "sheetcraft/model/Global.h"

#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/window/WidgetHost.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace designertest;

namespace {

// The dump's line of each object, in order: "name rect=…".
QStringList objectLines(const QString& dump)
{
    QStringList out;
    for (const QString& line : dump.split(u'\n')) {
        const QString t = line.trimmed();
        if (!t.startsWith(QStringLiteral("Text "))) continue;
        const QString name = t.section(QStringLiteral("name=\""), 1).section(u'"', 0, 0);
        const QString rect = t.section(QStringLiteral(" rect="), 1).section(u' ', 0, 0);
        out << name + QStringLiteral(" rect=") + rect;
    }
    return out;
}

// Some dark pixel (a glyph) in the square at that place of the window.
bool darkIn(const QImage& image, QRect square)
{
    for (int y = square.top(); y <= square.bottom(); ++y)
        for (int x = square.left(); x <= square.right(); ++x)
            if (qGray(image.pixel(x, y)) < 100) return true;
    return false;
}

}  // namespace

TEST(EditMilestone, APageIsEditedWithTheMouseUndoneRedoneAndSaved)
{
    ASSERT_TRUE(paintwell::mGDIPlus::StartGdiPlus());
    QTemporaryDir dir;
    const QString file = dir.filePath("abc.pg");
    auto p = emptyPage(QStringLiteral("ABC"), 800, 600);
    p->Children()->Add(textObject("A", 10, 10, 100, 50));
    p->Children()->Add(textObject("B", 200, 10, 100, 50));
    p->Children()->Add(textObject("C", 10, 200, 100, 50));
    modCreator::writePageFile(file, p);

    const auto window = pw::window::WidgetHost::create("PictureBox", QSize(1000, 700));
    window->show();
    QApplication::processEvents();
    const auto host = pw::makeRef<TestHost>(window);
    auto list = pw::makeRef<UnDoReDoList>();
    const pw::Ref<UI> ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, list));
    QStringList events;
    ui->eventSource().connect([&](const QString& event, pw::Args&) { events << event; });
    ui->Navigate(pw::Variant(file), qoEdit);
    QElapsedTimer waited;
    waited.start();
    while (!events.contains("NavigateComplete") && waited.elapsed() < 10000) QApplication::processEvents();
    ASSERT_TRUE(events.contains("NavigateComplete"));
    QWidget* const w = window->widget();
    const auto layerOf = [&](const char* name) {
        return modUnDoReDoFuncs::FindLayerByName(ui->Layer(), QStringLiteral("{%1}").arg(name));
    };
    // The page layer stands at (25, 25) of the window.
    const auto at = [](int x, int y) { return QPoint(25 + x, 25 + y); };
    // The pointer goes where the events say, as a real mouse's does.
    const auto click = [&](QPoint p, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QCursor::setPos(w->mapToGlobal(p));
        QTest::mouseMove(w, p);
        QTest::mouseClick(w, Qt::LeftButton, modifiers, p);
    };
    const auto press = [&](QPoint p) {
        QCursor::setPos(w->mapToGlobal(p));
        QTest::mouseMove(w, p);
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, p);
    };
    const auto moveTo = [&](QPoint p) {
        QCursor::setPos(w->mapToGlobal(p));
        QTest::mouseMove(w, p);
    };
    const auto release = [&](QPoint p) {
        QCursor::setPos(w->mapToGlobal(p));
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, p);
    };

    // A dragged by (30, 12). Dragging itself lands with the work space's
    // drag; it is played here as the work space reports it.
    click(at(50, 30));
    ASSERT_EQ(ui->WorkSpaceObject()->FirstSelect(), layerOf("A"));
    layerOf("A")->OffsetRgn(30, 12);
    pw::Args dragged{int32_t(2), int32_t(30), int32_t(12)};
    ui->WorkSpaceObject()->eventSource().raise(QStringLiteral("AfterDrag"), dragged);

    // B resized by its right handle to a width of 140.
    click(at(250, 30));
    ASSERT_EQ(ui->WorkSpaceObject()->FirstSelect(), layerOf("B"));
    press(at(300, 35));
    moveTo(at(320, 35));
    moveTo(at(340, 35));
    release(at(340, 35));
    EXPECT_EQ(layerOf("B")->Width(), 140);

    // Aligned to the left of A: a Ctrl-click makes its layer the first
    // selected, the one the others align to, so C is clicked and A
    // Ctrl-clicked.
    click(at(50, 220));
    click(at(80, 40), Qt::ControlModifier);
    ASSERT_EQ(ui->WorkSpaceObject()->FirstSelect(), layerOf("A"));
    EXPECT_EQ(ui->SelectionLevel().size(), 2u);
    EXPECT_EQ(ui->AlignToLeft(true), 1);
    // C alone sent to the back (a click on a selected layer keeps the
    // others selected, so the page is clicked first); undone and redone.
    click(at(600, 400));
    click(at(70, 220));
    ASSERT_EQ(ui->SelectionLevel().size(), 1u);
    ASSERT_EQ(ui->WorkSpaceObject()->FirstSelect(), layerOf("C"));
    EXPECT_TRUE(ui->BringToBack(true));
    EXPECT_EQ(list->Count(), 4);
    ui->UnDo();
    ui->ReDo();
    EXPECT_TRUE(ui->Save(ui->Page()->Url(), true));
    EXPECT_FALSE(list->CanUnDo());
    EXPECT_FALSE(ui->Page()->IsChanged());

    QProcess tool;
    tool.start(QStringLiteral(PGTOOL_PATH), {QStringLiteral("dump"), file});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0);
    EXPECT_EQ(objectLines(QString::fromUtf8(tool.readAllStandardOutput())),
              (QStringList{"C rect=40,200,100,50", "A rect=40,22,100,50", "B rect=200,10,140,50"}));

    // The window shows the texts where the file puts them, A no longer at its old place.
    QApplication::processEvents();
    const QImage shown = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(darkIn(shown, QRect(at(40, 22), QSize(14, 16))));
    EXPECT_FALSE(darkIn(shown, QRect(at(10, 10), QSize(14, 10))));
    EXPECT_TRUE(darkIn(shown, QRect(at(200, 10), QSize(14, 16))));
    EXPECT_TRUE(darkIn(shown, QRect(at(41, 201), QSize(14, 16))));
    ui->Destroy();
    paintwell::mGDIPlus::StopGdiPlus();
}
