// The drop milestone through the real main window: a picture file dragged
// from outside onto a page window's picture box with Qt's own drag events
// is inserted where it was dropped, saved with the main window's save tool
// and listed at that place by the page tool, run as its own process; a
// program file dropped there is refused and changes nothing.

#include "ShellFixture.h"

#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "platform/window/WidgetHost.h"
#include "sheetcraft/designer/UI.h"

#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>


using namespace shelltest;

namespace {

// Enter, move and, where the move was taken, the drop, as Qt's drag sends
// them; whether the drop was taken and as what.
std::pair<bool, Qt::DropAction> dragFileOnto(QWidget* w, const QString& path, QPoint at)
{
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    if (!enter.isAccepted()) return {false, Qt::IgnoreAction};
    QDragMoveEvent move(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    if (!move.isAccepted()) return {false, Qt::IgnoreAction};
    QDropEvent drop(QPointF(at), offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &drop);
    return {drop.isAccepted(), drop.dropAction()};
}

}  // namespace

TEST(PageWindowDrop, APictureDroppedOnThePageWindowIsInsertedSavedAndListedThere)
{
    ShellFixture f;
    const QString file = f.write(QStringLiteral("drop.pg"), ShellFixture::page(QStringLiteral("Drop"), {}, 600, 400));
    const QString png = QDir(f.root.path()).filePath(QStringLiteral("dropped.png"));
    // Red within a black frame: a picture's top-left colour is see-through,
    // so a picture of one colour would show nothing at all.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter(&image).fillRect(1, 1, 62, 46, Qt::red);
    ASSERT_TRUE(image.save(png, "PNG"));
    const QString exe = QDir(f.root.path()).filePath(QStringLiteral("tool.exe"));
    QFile tool(exe);
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.write("MZ");
    tool.close();

    frmMain& main = f.load();
    main.resize(1280, 800);
    frmPageViewer* viewer = main.OpenPageFile(file, true);
    ASSERT_TRUE(ShellFixture::loaded(viewer));
    QApplication::processEvents();
    const pw::Ref<layerdeck::qoLayer> page = viewer->UserInterface()->Layer();
    const auto space = pw::refCast<layerdeck::qoWorkSpace>(viewer->UserInterface()->WorkSpace());
    ASSERT_TRUE(page && space);
    const pw::Ref<layerdeck::qoWorkArea> area = space->WorkArea();
    const QPoint origin(page->left(layerdeck::qoPosRtWorkSpace) - (area ? area->LeftPos() : 0),
                        page->Top(layerdeck::qoPosRtWorkSpace) - (area ? area->TopPos() : 0));
    QWidget* box = viewer->picRoot()->widget();
    ASSERT_TRUE(box->acceptDrops());
    const int32_t before = page->Children()->Count();

    const auto refused = dragFileOnto(box, exe, origin + QPoint(300, 200));
    EXPECT_FALSE(refused.first);
    EXPECT_EQ(page->Children()->Count(), before);

    const auto taken = dragFileOnto(box, png, origin + QPoint(300, 200));
    EXPECT_TRUE(taken.first);
    EXPECT_EQ(taken.second, Qt::CopyAction);
    QApplication::processEvents();
    ASSERT_EQ(page->Children()->Count(), before + 1);
    EXPECT_TRUE(QFile::exists(png));

    ShellFixture::waitFor([] { return false; }, 300);  // the picture's own load and paint
    main.grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/drop-in-page-window.png"));
    // The page shows the picture where it was dropped, its frame see-through
    // (probed away from the selection's handles).
    const QImage shown = shownPage(viewer);
    const QRgb background = shown.pixel(10, 10);
    for (const QPoint inside : {QPoint(332, 224), QPoint(310, 210), QPoint(355, 240)})
        EXPECT_EQ(shown.pixel(inside), qRgb(255, 0, 0)) << inside.x() << ',' << inside.y();
    for (const QPoint frame : {QPoint(300, 212), QPoint(315, 247), QPoint(345, 200)})
        EXPECT_EQ(shown.pixel(frame), background) << frame.x() << ',' << frame.y();
    main.OnToolClick(QStringLiteral("btnFSave"));
    EXPECT_TRUE(f.shown->messages.empty());

    QProcess pgtool;
    pgtool.start(QStringLiteral(PGTOOL_PATH), {QStringLiteral("dump"), file, QStringLiteral("--root"), f.root.path()});
    ASSERT_TRUE(pgtool.waitForFinished(60000));
    const QString dump = QString::fromUtf8(pgtool.readAllStandardOutput());
    EXPECT_EQ(pgtool.exitCode(), 0) << pgtool.readAllStandardError().toStdString();
    EXPECT_TRUE(dump.contains(QRegularExpression(QStringLiteral("\\bPicture .*rect=300,200,64,48\\b"))))
        << dump.toStdString();
    f.window.reset();
}
