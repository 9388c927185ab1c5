// The explorer milestone on the real main window made by its load with the
// default explorer: a page file opened for design from its pop-up band, a
// picture node dragged onto the page with Qt's drag events and the saved
// page read back with pgtool; a new folder made from the folder band and
// renamed by typing; the page window's new-file and add-child-page commands
// reaching the explorer; and a look at the window.

#include "ExplorerShell.h"

#include "pagewright/shell/frmPageViewer.h"

#include "layerdeck/workspace/qoWorkSpace.h"
#include "sheetcraft/model/IWSObject.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/Url.h"

#include "platform/widgets/CommandBar.h"
#include "platform/widgets/KeyedTabStrip.h"
#include "platform/window/WidgetHost.h"

#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace shelltest {
namespace {

TEST(ExplorerMilestone, APageIsDesignedFromTheTreeAndAPictureNodeDroppedOnIt)
{
    ExplorerShell f;
    const QString pagePath = f.write("Users/work.pg", ShellFixture::page("work", {}, 640, 480));
    QImage photo(64, 48, QImage::Format_RGB32);
    photo.fill(QColor(220, 20, 20));
    ASSERT_TRUE(photo.save(f.users + "red.png", "PNG"));
    f.load();
    f.window->resize(1024, 768);
    QApplication::processEvents();
    ProjectExplorer& e = f.explorer();
    pw::widgets::CommandBar& bar = f.window->Ab();

    // A right click on the page file opens the file band with "设计" shown.
    QSignalSpy popups(&bar, &pw::widgets::CommandBar::popupRequested);
    QTreeWidgetItem* pageNode = f.node("work.pg");
    ASSERT_TRUE(pageNode);
    QTest::mouseClick(f.tree().viewport(), Qt::RightButton, {}, f.tree().visualItemRect(pageNode).center());
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups[0].at(0).toString(), "popFileOpt");
    QMenu* menu = bar.band("popFileOpt")->menu();
    ASSERT_TRUE(menu);
    pw::widgets::Tool* design = bar.band("popFileOpt")->tool("btnFPDesignIt");
    EXPECT_TRUE(design->data().visible);
    EXPECT_EQ(design->action()->text(), "设计(&S)");
    menu->hide();
    design->action()->trigger();
    ASSERT_EQ(f.window->tabWorkArea().count(), 1);
    frmPageViewer* viewer = f.window->SelectedPageWindow();
    ASSERT_TRUE(ShellFixture::loaded(viewer));
    EXPECT_TRUE(f.window->tabWorkArea().at(0)->caption().endsWith("(设计)"));

    // The picture node dragged onto the page.
    QWidget* surface = viewer->picRoot()->widget();
    ASSERT_TRUE(surface->acceptDrops());
    ProjectExplorer::setDragRunner([&](QMimeData* data) {
        const QPoint point(200, 150);
        QDragEnterEvent enter(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDragMoveEvent move(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &move);
        QDropEvent drop(QPointF(point), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &drop);
        EXPECT_TRUE(drop.isAccepted());
        return drop.dropAction();
    });
    e.StartDrag(f.node("red.png"));
    ASSERT_TRUE(viewer->SavePage(QString()));
    QProcess tool;
    tool.start(QStringLiteral(PGTOOL_PATH), {QStringLiteral("dump"), pagePath});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0);
    const QString dump = QString::fromUtf8(tool.readAllStandardOutput());
    EXPECT_TRUE(dump.contains("Picture ")) << dump.toStdString();
    EXPECT_TRUE(dump.contains("red.png")) << dump.toStdString();

    // A new folder from the folder band, renamed by typing.
    QTest::mouseClick(f.tree().viewport(), Qt::RightButton, {}, f.tree().visualItemRect(f.rootNode()).center());
    EXPECT_EQ(popups.last().at(0).toString(), "popFolderOpt");
    bar.band("popFolderOpt")->menu()->hide();
    bar.band("popFolderOpt")->tool("btnFPNewFolder")->action()->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* editor = f.tree().viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(f.tree().currentItem()->text(0), "新建文件夹");
    editor->selectAll();
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, "项目资料");
    QApplication::sendEvent(editor, &typed);
    EXPECT_EQ(editor->text(), "项目资料");
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor commits from the event loop.
    QApplication::processEvents();
    EXPECT_TRUE(QFileInfo(f.users + "项目资料").isDir());
    EXPECT_FALSE(QFileInfo::exists(f.users + "新建文件夹"));
    ASSERT_TRUE(f.node("项目资料"));

    QApplication::processEvents();
    f.window->grab().save(QCoreApplication::applicationDirPath() + "/../explorer-window.png");
}

TEST(ExplorerMilestone, ThePageWindowsNewFileAndChildPageCommandsReachTheExplorer)
{
    ExplorerShell f;
    f.write("Users/parent.pg", ShellFixture::page("parent"));
    f.folder("子级页面");
    f.load();
    frmPageViewer* viewer = f.window->OpenPageFile(f.users + "parent.pg", true);
    ASSERT_TRUE(ShellFixture::loaded(viewer));
    // The designer's report of a new file.
    const QString made = f.write("Users/made.pg", ShellFixture::page("made"));
    for (int twice = 0; twice < 2; ++twice) {
        pw::Args args{pw::Variant(made)};
        viewer->onDesignerEvent("NewFile", args);
    }
    EXPECT_EQ(ExplorerShell::texts(f.rootNode()).count("made.pg"), 1);

    // Add a child page to the selected text.
    struct Accepting final : pagewright::shell::NewPageDialog {
        void Init(bool, const QString&, const QString&, int32_t, int32_t, int32_t, bool) override {}
        pagewright::shell::NewPageAnswer Output() override { return {"子页", "", 300, 200, 0xFFFFFF}; }
    };
    pagewright::shell::setNewPageDialogMaker([] { return std::make_unique<Accepting>(); });
    const auto ws = pw::refCast<layerdeck::qoWorkSpace>(viewer->UserInterface()->WorkSpace());
    ws->SelectLayer2("{text-parent}", true);
    QApplication::processEvents();
    const auto selected = viewer->GetSelectedObject();
    ASSERT_TRUE(selected.object);
    viewer->AddChildPage();
    pagewright::shell::setNewPageDialogMaker(nullptr);
    QTreeWidgetItem* children = f.node("子级页面");
    ASSERT_TRUE(children);
    ASSERT_EQ(children->childCount(), 1);
    const QString childPath = ExplorerShell::tag(children->child(0)).mid(1);
    EXPECT_TRUE(QFileInfo(childPath).isFile());
    ASSERT_TRUE(selected.object->SuperLink());
    ASSERT_TRUE(selected.object->SuperLink()->Url());
    EXPECT_EQ(selected.object->SuperLink()->Url()->value(), childPath);
}

}  // namespace
}  // namespace shelltest
