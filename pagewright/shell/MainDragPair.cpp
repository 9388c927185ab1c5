// The main window's small drag pair: the tree tvw2 as a drag source under
// the tree-drag clipboard format, the text box Text1 as a drop target.

#include "pagewright/shell/DialogSeams.h"
#include "pagewright/shell/ProgramValues.h"
#include "pagewright/shell/frmMain.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QTextEdit>
#include <QTreeWidget>

namespace pagewright::shell {

namespace {

std::function<Qt::DropAction(QMimeData*)>& dragRunner()
{
    static std::function<Qt::DropAction(QMimeData*)> runner;
    return runner;
}

// Text1 takes drops of either format.
class DragPairFilter final : public QObject {
public:
    explicit DragPairFilter(frmMain* main) : QObject(main), main_(main) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            const ProgramValues& v = values();
            const QMimeData* data = drag->mimeData();
            if (data && (data->hasFormat(clipboardMimeType(v.designerClipboardFormat)) ||
                         data->hasFormat(clipboardMimeType(v.treeDragClipboardFormat))))
                drag->acceptProposedAction();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            main_->Text1_OLEDragDrop(drop->mimeData());
            drop->acceptProposedAction();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    frmMain* main_;
};

}  // namespace

void frmMain::setDragRunner(std::function<Qt::DropAction(QMimeData*)> runner) { dragRunner() = std::move(runner); }

void frmMain::buildDragPair()
{
    tvw2_ = new QTreeWidget(this);
    tvw2_->setObjectName(QStringLiteral("tvw2"));
    tvw2_->setHeaderHidden(true);
    tvw2_->hide();
    Text1_ = new QTextEdit(this);
    Text1_->setObjectName(QStringLiteral("Text1"));
    Text1_->setPlainText(QStringLiteral("欢迎您使用该系统\n"));
    Text1_->setAcceptDrops(true);
    // Qt hands a drop to the first widget up from the pointer that accepts
    // drops: the box or its viewport.
    auto* filter = new DragPairFilter(this);
    Text1_->installEventFilter(filter);
    Text1_->viewport()->installEventFilter(filter);
    Text1_->hide();
}

void frmMain::tvw2_MouseMove(Qt::MouseButtons buttons, QPoint at)
{
    if (!(buttons & Qt::LeftButton) || draggedNode_) return;
    QTreeWidgetItem* node = tvw2_->itemAt(at);
    if (!node) return;
    tvw2_->setCurrentItem(node);
    draggedNode_ = node;
    tvw2_->setProperty("Tag", node->data(0, Qt::UserRole).toString());
    QMimeData* data = tvw2_OLEStartDrag();
    if (dragRunner()) {
        dragRunner()(data);
        delete data;
    } else {
        auto* drag = new QDrag(tvw2_);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    }
    tvw2_OLECompleteDrag();
}

QMimeData* frmMain::tvw2_OLEStartDrag() const
{
    auto* data = new QMimeData;
    // The text "a" in UTF-16: the drop reads the node, not the data.
    data->setData(clipboardMimeType(values().treeDragClipboardFormat), QByteArray("a\0", 2));
    return data;
}

void frmMain::tvw2_OLECompleteDrag()
{
    draggedNode_ = nullptr;
    tvw2_->setProperty("Tag", QString());
}

void frmMain::Text1_OLEDragDrop(const QMimeData* data)
{
    if (!data) return;
    const ProgramValues& v = values();
    if (data->hasFormat(clipboardMimeType(v.designerClipboardFormat)))
        Text1_->setPlainText(explorerDragNodeKey());
    else if (data->hasFormat(clipboardMimeType(v.treeDragClipboardFormat)) && draggedNode_)
        Text1_->setPlainText(draggedNode_->data(0, Qt::UserRole).toString());
}

}  // namespace pagewright::shell
