// The dropping milestone, tried as a new user would: a picture file dragged
// from outside onto a page open for editing in a shown window, grouped with
// two texts by mouse clicks and the combine command, and saved; the saved
// file as the page tool prints it, and the page reopened in a new window.

#include "DesignerPages.h"
#include "TestHost.h"

#include "layerdeck/layers/qoLayers.h"
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/model/Global.h"

#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/controls/Kinds.h"
#include "platform/window/WidgetHost.h"

#include <QApplication>
#include <QCursor>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

using namespace designertest;

namespace {

// A designer over a shown widget host of 1000 × 700 with the page file open.
struct DropMilestoneWindow {
    std::shared_ptr<pw::window::WidgetHost> window = pw::window::WidgetHost::create("PictureBox", QSize(1000, 700));
    // The window's picture box takes the drops, as the page window's does.
    pw::Ref<pw::controls::PictureBox> box = pw::makeRef<pw::controls::PictureBox>(window, QStringLiteral("picRoot"));
    pw::Ref<TestHost> host;
    pw::Ref<UnDoReDoList> list = pw::makeRef<UnDoReDoList>();
    pw::Ref<UI> ui;
    bool complete = false;

    bool open(const QString& file, int32_t mode)
    {
        window->show();
        QApplication::processEvents();
        host = pw::makeRef<TestHost>(window);
        box->LetOLEDropMode(1);
        host->setObject(box);
        ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, list));
        ui->eventSource().connect([this](const QString& event, pw::Args&) {
            if (event == "NavigateComplete") complete = true;
        });
        ui->Navigate(pw::Variant(file), mode);
        QElapsedTimer waited;
        waited.start();
        while (!complete && waited.elapsed() < 10000) QApplication::processEvents();
        return complete;
    }
    QWidget* widget() const { return window->widget(); }
    QImage grab() const
    {
        QApplication::processEvents();
        return widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

// The objects' lines of a dump, each as "Kind name rect=… location=…",
// indented as the dump nests them.
QStringList dropMilestoneLines(const QString& dump)
{
    QStringList out;
    for (const QString& line : dump.split(u'\n')) {
        if (!line.startsWith(u' ') || line.trimmed().startsWith(QStringLiteral("background "))) continue;
        const qsizetype indent = line.size() - line.trimmed().size();
        const QString t = line.trimmed();
        const QString kind = t.section(u' ', 0, 0);
        const QString name = t.section(QStringLiteral(" name=\""), 1).section(u'"', 0, 0);
        const QString rect = t.section(QStringLiteral(" rect="), 1).section(u' ', 0, 0);
        const QString location = t.section(QStringLiteral(" location="), 1).section(u' ', 0, 0);
        out << QString(indent, u' ') + kind + u' ' + name + QStringLiteral(" rect=") + rect +
                   QStringLiteral(" location=") + location;
    }
    return out;
}

bool dropMilestoneDark(const QImage& image, QRect square)
{
    for (int y = square.top(); y <= square.bottom(); ++y)
        for (int x = square.left(); x <= square.right(); ++x)
            if (qGray(image.pixel(x, y)) < 100) return true;
    return false;
}

bool dropMilestoneRed(const QImage& image, QPoint at)
{
    const QRgb p = image.pixel(at);
    return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
}

}  // namespace

TEST(DropMilestone, AFileDroppedFromOutsideIsGroupedSavedAndShown)
{
    ASSERT_TRUE(paintwell::mGDIPlus::StartGdiPlus());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ab.pg"));
    const QString png = dir.filePath(QStringLiteral("red.png"));
    {
        // Red within a black frame: a picture's top-left colour is see-through.
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter(&image).fillRect(1, 1, 62, 46, Qt::red);
        ASSERT_TRUE(image.save(png, "PNG"));
        auto p = emptyPage(QStringLiteral("AB"), 800, 600);
        p->Children()->Add(textObject("A", 10, 10, 100, 50));
        p->Children()->Add(textObject("B", 200, 10, 100, 50));
        modCreator::writePageFile(file, p);
    }

    DropMilestoneWindow edited;
    ASSERT_TRUE(edited.open(file, qoEdit));
    UI& ui = *edited.ui;
    QWidget* const w = edited.widget();
    ASSERT_TRUE(w->acceptDrops());
    // The page layer stands at (25, 25) of the window.
    const auto at = [](int x, int y) { return QPoint(25 + x, 25 + y); };

    // The file dragged in from another program and dropped at (300, 200).
    {
        QMimeData mime;
        mime.setData(QStringLiteral("text/uri-list"), QUrl::fromLocalFile(png).toEncoded() + "\r\n");
        const QPoint point(300, 200);
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragEnterEvent enter(point, offered, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDragMoveEvent move(point, offered, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        EXPECT_TRUE(move.isAccepted());
        QDropEvent drop(QPointF(point), offered, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &drop);
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    }
    ASSERT_EQ(ui.Layer()->Children()->Count(), 3);
    const auto picture = ui.WorkSpaceObject()->FirstSelect();
    ASSERT_TRUE(picture);
    ASSERT_EQ(edited.list->Count(), 1);

    // A, B and the picture selected with the mouse, Ctrl held for the
    // second and third; the pointer goes where the events say.
    const auto click = [&](QPoint p, Qt::KeyboardModifiers modifiers) {
        QCursor::setPos(w->mapToGlobal(p));
        QTest::mouseMove(w, p);
        QTest::mouseClick(w, Qt::LeftButton, modifiers, p);
    };
    click(at(50, 30), Qt::NoModifier);
    click(at(250, 30), Qt::ControlModifier);
    click(at(300, 200), Qt::ControlModifier);
    ASSERT_EQ(ui.SelectionLevel().size(), 3u);
    ui.ResolveCombinate();
    ASSERT_EQ(edited.list->Count(), 2);
    ASSERT_EQ(ui.Layer()->Children()->Count(), 1);
    EXPECT_TRUE(ui.Save(ui.Page()->Url(), true));
    EXPECT_FALSE(ui.Page()->IsChanged());
    edited.ui->Destroy();

    QProcess tool;
    tool.start(QStringLiteral(PGTOOL_PATH), {QStringLiteral("dump"), file});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0);
    const QString quotedPng = u'"' + png + u'"';
    EXPECT_EQ(dropMilestoneLines(QString::fromUtf8(tool.readAllStandardOutput())),
              (QStringList{QStringLiteral("  Combination  rect=10,10,329,213 location=0:\"\""),
                           QStringLiteral("    Text A rect=0,0,100,50 location=0:\"\""),
                           QStringLiteral("    Text B rect=190,0,100,50 location=0:\"\""),
                           QStringLiteral("    Picture  rect=265,165,64,48 location=3:") + quotedPng}));

    // Reopened in a new window, the group stands where the file puts it:
    // the picture at (275, 175) of the page, the texts at their places.
    DropMilestoneWindow reopened;
    ASSERT_TRUE(reopened.open(file, qoEdit));
    const QImage shown = reopened.grab();
    shown.save(QCoreApplication::applicationDirPath() + QStringLiteral("/drop-milestone.png"));
    EXPECT_TRUE(dropMilestoneRed(shown, at(275 + 2, 175 + 2)));
    EXPECT_TRUE(dropMilestoneRed(shown, at(275 + 61, 175 + 45)));
    EXPECT_FALSE(dropMilestoneRed(shown, at(275 - 3, 175 + 24)));
    EXPECT_FALSE(dropMilestoneRed(shown, at(275 + 32, 175 - 3)));
    EXPECT_FALSE(dropMilestoneRed(shown, at(275 + 67, 175 + 24)));
    EXPECT_FALSE(dropMilestoneRed(shown, at(275 + 32, 175 + 51)));
    EXPECT_TRUE(dropMilestoneDark(shown, QRect(at(10, 10), QSize(14, 16))));
    EXPECT_TRUE(dropMilestoneDark(shown, QRect(at(200, 10), QSize(14, 16))));
    reopened.ui->Destroy();
    paintwell::mGDIPlus::StopGdiPlus();
}
