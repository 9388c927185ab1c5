// The main window's drag pair: tvw2 drags its nodes, Text1 shows the key of
// a node dropped on it.

#include "ShellFixture.h"

#include "pagewright/shell/DialogSeams.h"
#include "pagewright/shell/ProgramValues.h"

#include <QMimeData>
#include <QTextEdit>
#include <QTreeWidget>

namespace shelltest {
namespace {

using pagewright::shell::clipboardMimeType;
using pagewright::shell::values;

// Drives the drag through the window's own handlers, with a replaced drag runner that performs the
// drop itself in place of a real, blocking drag. The dragged data carries no key: the tree keeps
// it in its "Tag" property for the time of the drag, and the explorer in a shared variable. The
// format tells the drop handler where to look.
TEST(MainDragPair, ANodeDroppedOnText1ShowsItsKey)
{
    ShellFixture f;
    frmMain& main = f.load();
    EXPECT_EQ(main.Text1()->toPlainText(), "欢迎您使用该系统\n");
    main.tvw2()->resize(200, 200);
    auto* node = new QTreeWidgetItem(main.tvw2(), QStringList{"节点"});
    node->setData(0, Qt::UserRole, "k1");
    const QPoint onNode = main.tvw2()->visualItemRect(node).center();

    int drags = 0;
    frmMain::setDragRunner([&](QMimeData* data) {
        ++drags;
        EXPECT_EQ(data->formats(), QStringList{clipboardMimeType(values().treeDragClipboardFormat)});
        // The length is given because the data contains a zero byte, at which a plain literal
        // would end.
        EXPECT_EQ(data->data(clipboardMimeType(values().treeDragClipboardFormat)), QByteArray("a\0", 2));
        EXPECT_EQ(main.tvw2()->property("Tag").toString(), "k1");
        main.Text1_OLEDragDrop(data);
        return Qt::CopyAction;
    });
    // The point lies inside the 200 x 200 tree but below its single node.
    main.tvw2_MouseMove(Qt::LeftButton, QPoint(150, 190));  // empty space
    main.tvw2_MouseMove(Qt::NoButton, onNode);
    EXPECT_EQ(drags, 0);
    main.tvw2_MouseMove(Qt::LeftButton, onNode);
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(main.Text1()->toPlainText(), "k1");
    EXPECT_EQ(main.tvw2()->property("Tag").toString(), "");
    // The runner captures locals by reference and is static, so it must not outlive them.
    frmMain::setDragRunner(nullptr);

    // A node of the explorer, dropped.
    pagewright::shell::explorerDragNodeKey() = "explorer-node";
    const auto drop = [&](const QString& format) {
        QMimeData data;
        data.setData(format, "x");
        main.Text1_OLEDragDrop(&data);
    };
    drop(clipboardMimeType(values().designerClipboardFormat));
    EXPECT_EQ(main.Text1()->toPlainText(), "explorer-node");
    // A format that neither source uses leaves the text as it was.
    drop("text/plain");
    EXPECT_EQ(main.Text1()->toPlainText(), "explorer-node");
    pagewright::shell::explorerDragNodeKey().clear();
}

}  // namespace
}  // namespace shelltest
