// The project explorer's answers to its tree: label editing, clicks,
// focus, pop-up bands, previews, drag and drop, and the painted backdrop.

#include "pagewright/shell/FolderView.h"

#include "pagewright/project/FileOperations.h"
#include "pagewright/shell/DialogSeams.h"
#include "pagewright/shell/FolderViewEvents.h"
#include "pagewright/shell/ProgramValues.h"

#include "keelbase/storage/Storage.h"
#include "keelbase/storage/StorageItem.h"
#include "keelbase/storage/StorageItems.h"
#include "paintwell/gdi/cGDIGraphics.h"
#include "paintwell/gdi/cGDIPen.h"
#include "paintwell/global/cGDIPlusGlobal.h"

#include "platform/SystemClipboard.h"
#include "platform/widgets/CommandBar.h"
#include "platform/window/Dialogs.h"
#include "platform/window/LinkLauncher.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTreeWidget>

#include <sys/stat.h>

namespace pagewright::shell {

namespace {

using project::kFileNode;
using project::kRootNode;

// The MIME type of the designer's format: what a node is dragged as.
QString nodeDragType() { return pw::clipboard::mimeTypeOf(pw::clipboard::registerFormat(QStringLiteral("Sheetcraft1"))); }

// The tag as the designer reads it: UTF-16LE, no terminator.
QByteArray dragPayload(const QString& tag)
{
    QByteArray bytes;
    bytes.reserve(tag.size() * 2);
    for (const QChar c : tag) {
        // Low byte first, so U+91CD becomes CD 91 and a plain A becomes 41 00. A character outside
        // the basic plane is two QChars and takes four bytes. CanDropHere compares these bytes
        // exactly, so both sides must build them here.
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// stat follows symbolic links, so a link to a regular file passes, while a missing path or a
// dangling link gives false.
bool isRegularFile(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

// Mouse, paint and drag events of a tree arrive at its viewport, so the filter sits there and not
// on the tree. Every connection has this object as its context and ends with it.
ExplorerEvents::ExplorerEvents(ProjectExplorer& explorer) : explorer_(explorer)
{
    QTreeWidget* tree = explorer_.tree();
    tree->viewport()->installEventFilter(this);
    // The label editor is the tree's own: the focus moving into it or back
    // is not the tree's focus coming or going, else the end of a rename
    // would take the plain keyboard for the user's own.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        QTreeWidget* tree = explorer_.tree();
        if (!tree) return;
        const auto inTree = [tree](const QWidget* w) { return w && (w == tree || tree->isAncestorOf(w)); };
        // Only a crossing of the tree's border counts. From the tree into its label editor both
        // sides are true and nothing is reported; from the editor to another window's widget they
        // differ and false is passed on.
        if (inTree(old) != inTree(now)) explorer_.FocusChanged(inTree(now));
    });
    connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { explorer_.NodeClick(item); });
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { explorer_.DblClick(item); });
    // The delegate commits the text before it closes the editor, so text(0) already holds what was
    // typed. The editable flag is taken off again once the edit ends. OnAfterLabelEdit finds its
    // node through editing_, so that is cleared only after the call; the label it returns then
    // replaces the typed text.
    connect(tree->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        QTreeWidgetItem* node = explorer_.editing_;
        if (!node) return;
        node->setFlags(node->flags() & ~Qt::ItemIsEditable);
        const QString label = explorer_.OnAfterLabelEdit(node->text(0));
        explorer_.editing_ = nullptr;
        node->setText(0, label);
    });
    // Qt's scroll bars send no scroll messages: every scroll repaints the
    // whole viewport, so the backdrop stays fixed to the window.
    for (QScrollBar* bar : {tree->verticalScrollBar(), tree->horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [tree] { tree->viewport()->update(); });
}

ExplorerEvents::~ExplorerEvents()
{
    if (QTreeWidget* tree = explorer_.tree()) tree->viewport()->removeEventFilter(this);
}

bool ExplorerEvents::eventFilter(QObject* watched, QEvent* event)
{
    QTreeWidget* tree = explorer_.tree();
    if (!tree) return false;
    if (watched != tree->viewport()) return false;
    switch (event->type()) {
        // The filter runs before the viewport's own painting, so returning false lets the nodes be
        // drawn over the backdrop. The painter must be gone by then, since a widget takes only one
        // active painter at a time; the inner block ends it.
        case QEvent::Paint:
            if (explorer_.painted_) {
                QPainter painter(tree->viewport());
                explorer_.PaintBackdrop(painter, tree->viewport()->size());
            }
            return false;
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            explorer_.pressed_ = mouse->button() == Qt::LeftButton;
            explorer_.pressedAt_ = mouse->position().toPoint();
            explorer_.MouseDown(mouse->button(), mouse->position().toPoint());
            // A right press is swallowed because MouseDown has already selected the node and shown
            // its band. Other buttons go on to the tree, which still has to produce its click
            // signals.
            return mouse->button() == Qt::RightButton;
        }
        case QEvent::MouseButtonRelease: explorer_.pressed_ = false; return false;
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            // With a start distance of 10, a move of 6 across and 4 down reaches it. pressed_ is
            // cleared first because the drag may run its own event loop and the release may never
            // arrive here. The node dragged is the one under the press, not the one now under the
            // pointer.
            if (explorer_.pressed_ && (mouse->buttons() & Qt::LeftButton) &&
                (at - explorer_.pressedAt_).manhattanLength() >= QApplication::startDragDistance()) {
                explorer_.pressed_ = false;
                explorer_.StartDrag(tree->itemAt(explorer_.pressedAt_));
                return true;
            }
            explorer_.MouseMove(at);
            return false;
        }
        case QEvent::DragEnter:
        // Enter and move events both derive from QDropEvent, so one cast serves all three cases.
        // Returning true keeps the tree's own drag handling from answering as well.
        case QEvent::DragMove: explorer_.DragOver(static_cast<QDropEvent*>(event)); return true;
        case QEvent::Drop: explorer_.DragDrop(static_cast<QDropEvent*>(event)); return true;
        default: return false;
    }
}

void ProjectExplorer::FocusChanged(bool in)
{
    IME* ime = explorerIme();
    if (!ime) return;
    if (in)
        ime->SetIMEToEn();
    else
        ime->RollBack();
}

void ProjectExplorer::DblClick(QTreeWidgetItem* node)
{
    const NodeInfo info = GetNodeInfo(node);
    if (info.Type != kFileNode) return;
    // OpenSelected takes no node, so the clicked one has to be current before the call.
    if (tree_) tree_->setCurrentItem(node);
    OpenSelected(false);
}

void ProjectExplorer::MouseDown(Qt::MouseButton button, QPoint at)
{
    if (!tree_) return;
    QTreeWidgetItem* node = tree_->itemAt(at);
    // A press on empty space leaves the selection and its preview as they were and shows no band.
    if (!node) return;
    // The tree takes the focus as a click gives it, so a pop-up band gives
    // it back when it closes (a label edited from the band keeps it).
    tree_->setFocus(Qt::MouseFocusReason);
    tree_->setCurrentItem(node);
    updatePreview(selectionPreview_, lastSelectedKey_, node);
    tree_->viewport()->update();
    if (button != Qt::RightButton || !bar_) return;
    const NodeInfo info = GetNodeInfo(node);
    const QPoint global = tree_->viewport()->mapToGlobal(at);
    if (info.Type == kRootNode || info.Type == project::kFolderNode) {
        // The same band serves the root and ordinary folders, so the tool's visibility is set both
        // ways at each opening; otherwise it would keep the state of the previous node.
        if (pw::widgets::Band* band = bar_->band(QStringLiteral("popFolderOpt")))
            if (pw::widgets::Tool* publish = band->tool(QStringLiteral("btnFPPublish")))
                publish->setVisible(node == rootNode());
        bar_->popupBand(QStringLiteral("popFolderOpt"), global);
    } else if (info.Type == kFileNode) {
        const bool isPage = info.Path.endsWith(QStringLiteral(".pg"), Qt::CaseInsensitive);
        if (pw::widgets::Band* band = bar_->band(QStringLiteral("popFileOpt")))
            for (const char* name : {"btnFPDesignIt", "btnFPCompileIt"})
                if (pw::widgets::Tool* tool = band->tool(QLatin1String(name))) tool->setVisible(isPage);
        bar_->popupBand(QStringLiteral("popFileOpt"), global);
    }
}

void ProjectExplorer::MouseMove(QPoint at)
{
    if (!tree_) return;
    // Off every node itemAt gives null, which empties the hover preview, and the backdrop falls
    // back to the selected node's picture.
    updatePreview(hoverPreview_, lastHoverKey_, tree_->itemAt(at));
    tree_->viewport()->update();
}

void ProjectExplorer::NodeClick(QTreeWidgetItem* node) { updatePreview(selectionPreview_, lastSelectedKey_, node); }

// Serves both the selection and the hover slot, each with its own last key. A file is read only
// when the key changes, so moving the mouse within one node costs no disk access. A null node has
// the empty key and clears the preview.
void ProjectExplorer::updatePreview(pw::Ref<paintwell::cGDIBitmap>& preview, QString& lastKey, QTreeWidgetItem* node)
{
    const QString key = node ? node->data(0, kKeyRole).toString() : QString();
    if (key == lastKey) return;
    // Stored before loading, so a file that yields no picture is not tried again at each mouse
    // move.
    lastKey = key;
    preview = previewOf(node);
}

// Picture files give a thumbnail made at 100 by 100; a .pg file gives the image stored in it under
// Img. Anything else, and any failure on the way, gives an empty reference, which PaintBackdrop
// takes as no preview.
pw::Ref<paintwell::cGDIBitmap> ProjectExplorer::previewOf(QTreeWidgetItem* node) const
{
    const NodeInfo info = GetNodeInfo(node);
    // Only regular files are read: a FIFO or a device never blocks the window.
    if (info.Type != kFileNode || !isRegularFile(info.Path)) return {};
    const QString ext = info.Ext.toLower();
    paintwell::cGDIPlusGlobal factory;
    for (const char* picture : {".bmp", ".jpg", ".jpeg", ".gif", ".png"})
        if (ext == QLatin1String(picture)) {
            const pw::Ref<paintwell::cGDIBitmap> bitmap = factory.NewcGDIBitmapFromFile(info.Path);
            if (!bitmap || !bitmap->IsAvailable()) return {};
            const pw::Ref<paintwell::cGDIBitmap> thumbnail = bitmap->GetThumbnailImage(100, 100);
            return thumbnail && thumbnail->IsAvailable() ? thumbnail : nullptr;
        }
    if (ext != QLatin1String(".pg")) return {};
    keelbase::Storage storage;
    // Only a result of 1 counts as open. The storage is closed on this path too.
    if (storage.OpenIt(info.Path, pw::Variant(QString())) != 1) {
        storage.CloseIt();
        return {};
    }
    pw::Ref<paintwell::cGDIBitmap> bitmap;
    pw::Variant key(QStringLiteral("Img"));
    const pw::Ref<keelbase::StorageItems> items = storage.Items();
    // The bitmap is made while the storage is still open, as the item and its picture come from
    // it.
    if (const pw::Ref<keelbase::StorageItem> item = items ? items->Item(key) : nullptr)
        if (const pw::Ref<pw::Picture> picture = item->Image())
            bitmap = factory.NewcGDIBitmapFromPicture(picture, int32_t(0), int32_t(0), int32_t(-1), int32_t(-1));
    storage.CloseIt();
    return bitmap && bitmap->IsAvailable() ? bitmap : nullptr;
}

// Draws the gradient and the preview on an off-screen surface of the viewport's size, then copies
// that in one go. Without a surface nothing is drawn.
void ProjectExplorer::PaintBackdrop(QPainter& painter, QSize size)
{
    const int w = size.width(), h = size.height();
    if (w <= 0 || h <= 0) return;
    paintwell::cGDIPlusGlobal factory;
    const pw::Ref<paintwell::cGDIGraphics> surface = factory.NewcGDIGraphicsFromSize(w, h);
    if (!surface) return;
    surface->FillRectangle2(0, 0, w, h, gradientStart_, gradientEnd_, false, true, int32_t(0));
    // The node under the pointer wins over the selected one.
    const pw::Ref<paintwell::cGDIBitmap>& preview = hoverPreview_ ? hoverPreview_ : selectionPreview_;
    if (preview) {
        const int pw_ = preview->Width(), ph = preview->Height();
        // The preview sits in the lower right corner, 5 pixels from the edges: a width of 300 and
        // a picture of 100 give x = 195. In a viewport too small for it the position stops at 0,
        // so the picture's top left stays visible.
        const int x = std::max(0, w - pw_ - 5), y = std::max(0, h - ph - 5);
        surface->DrawBitmap(preview, x, y, int32_t(-1), int32_t(-1), int32_t(0), int32_t(0), int32_t(-1));
        const int32_t frame = paintwell::cGDIGraphics::TranslateColor(int32_t(0x80000001));
        const pw::Ref<paintwell::cGDIPen> pen = factory.NewcGDIPen(int32_t(2), frame, int32_t(1));
        // The frame starts one pixel outside the picture: for x = 195 and a width of 100 it begins
        // at 194 and is 102 wide.
        surface->DrawRectangle(pen, x - 1, y - 1, pw_ + 2, ph + 2);
    }
    if (const pw::Ref<pw::Picture> picture = surface->GetPicture(int32_t(0), int32_t(0), int32_t(-1), int32_t(-1)))
        painter.drawImage(0, 0, picture->image());
}

bool ProjectExplorer::CanDropHere(const QMimeData* data, QPoint at) const
{
    // Only this explorer's own drag, carrying the dragged node's tag.
    if (!tree_ || !data || !dragging_ || !data->hasFormat(nodeDragType())) return false;
    if (data->data(nodeDragType()) != dragPayload(draggingTag_)) return false;
    QTreeWidgetItem* target = tree_->itemAt(at);
    if (!target || target == dragging_) return false;
    const NodeInfo source = GetNodeInfo(dragging_);
    const NodeInfo folder = GetNodeInfo(target);
    // The target must be of a kind below kFileNode, so nothing can be dropped on a file, and a
    // source of a kind above kFileNode is refused.
    if (folder.Type < 0 || folder.Type >= kFileNode || source.Type > kFileNode) return false;
    // A folder into itself or below it.
    if (source.Type != kFileNode && project::fileops::isSameOrInside(folder.Path, source.Path)) return false;
    return true;
}

void ProjectExplorer::StartDrag(QTreeWidgetItem* node)
{
    // The root cannot be dragged, and a drag still running blocks a second one.
    if (!tree_ || !node || node == rootNode() || dragging_) return;
    tree_->setCurrentItem(node);
    auto* data = new QMimeData;
    const QString tag = node->data(0, kTagRole).toString();
    data->setData(nodeDragType(), dragPayload(tag));
    // Set before the drag runs, because DragOver and DragDrop are called while it is under way and
    // check against these fields.
    dragging_ = node;
    draggingTag_ = tag;
    explorerDragNodeKey() = node->data(0, kKeyRole).toString();
    // An installed runner stands in for the QDrag and only borrows the data, which is deleted
    // here. In the other branch the QDrag owns the data.
    if (explorerDragRunner()) {
        explorerDragRunner()(data);
        delete data;
    } else {
        auto* drag = new QDrag(tree_->viewport());
        drag->setMimeData(data);
        // Blocks until the drop or the cancel. DragDrop moves the node itself, so nothing is left
        // to do with the result. The fields are cleared afterwards so that a cancelled drag leaves
        // none behind.
        drag->exec(Qt::CopyAction);
    }
    dragging_ = nullptr;
    draggingTag_.clear();
    explorerDragNodeKey().clear();
}

void ProjectExplorer::DragOver(QDropEvent* event)
{
    if (CanDropHere(event->mimeData(), event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ProjectExplorer::DragDrop(QDropEvent* event)
{
    const QPoint at = event->position().toPoint();
    // Checked again at the drop itself; past this point dragging_ and the target are known to be
    // non-null.
    if (!CanDropHere(event->mimeData(), at)) {
        event->ignore();
        return;
    }
    QTreeWidgetItem* target = tree_->itemAt(at);
    QTreeWidgetItem* source = dragging_;
    // The drag's node leaves the tree in the move: it is no longer ours.
    dragging_ = nullptr;
    MoveNode(source, target);
    event->acceptProposedAction();
    tree_->setCurrentItem(target);
    tree_->scrollToItem(target);
}

// Renames the edited node on disk and returns the label the tree is to show. The typed text is the
// name without extension: for /site/index.pg, typing home gives /site/home.pg and the label
// home.pg. Empty or unchanged text, the root node and a failed rename all return the old full
// name.
QString ProjectExplorer::OnAfterLabelEdit(const QString& newString)
{
    QTreeWidgetItem* node = editing_ ? editing_ : selectedNode();
    const NodeInfo info = GetNodeInfo(node);
    const QString stem = project::stemOf(info.Path);
    const QString ext = info.Ext;
    QString label = stem + ext;
    if (!newString.isEmpty() && newString != stem && info.Type > kRootNode) {
        const QString newPath = project::folderOf(info.Path) + u'/' + newString + ext;
        // A name is one component: a separator would move the item elsewhere.
        const QString failed = newString.contains(u'/') || newString.contains(QChar(0))
                                   ? QStringLiteral("“%1”不是有效的名称").arg(newString)
                                   : project::fileops::rename(info.Path, newPath);
        const QFileInfo renamed(newPath);
        // The tags change only once the new path is really there. exists() follows links, so
        // isSymLink is needed for a renamed link whose target is missing.
        if (failed.isEmpty() && (info.Type == kFileNode ? renamed.exists() || renamed.isSymLink() : renamed.isDir())) {
            label = newString + ext;
            node->setData(0, kTagRole, project::nodeTag(info.Type, newPath));
            retagBelow(node, info.Path, newPath);
            // An item waiting on the explorer's clipboard has to follow the rename, whether it is
            // the renamed node itself or lies below it. With /site/a renamed to /site/b, a
            // clipboard path /site/a/x.pg becomes /site/b/x.pg.
            if (clipboardItem_.Type == info.Type && clipboardItem_.Path.compare(info.Path, Qt::CaseInsensitive) == 0) {
                clipboardItem_.Path = newPath;
                clipboardItem_.Ext = project::extensionOf(newPath);
            } else if (clipboardItem_.Path.startsWith(info.Path + u'/')) {
                clipboardItem_.Path = newPath + clipboardItem_.Path.mid(info.Path.size());
            }
        } else if (!failed.isEmpty()) {
            message(failed, QStringLiteral("重命名"), int(pw::window::dialogs::Icon::Critical));
        }
    }
    // Done whatever the outcome: focus returning from the label editor stays inside the tree, so
    // FocusChanged is not called for it.
    if (IME* ime = explorerIme()) ime->SetIMEToEn();
    return label;
}

// Goes through the whole subtree with the same two paths, since each tag holds a full path.
// Renaming /site/a to /site/b turns /site/a/sub/x.pg into /site/b/sub/x.pg. The slash in the test
// keeps /site/ab from matching /site/a.
void ProjectExplorer::retagBelow(QTreeWidgetItem* node, const QString& oldPath, const QString& newPath)
{
    for (QTreeWidgetItem* child : ChildNodes(node)) {
        const NodeInfo info = GetNodeInfo(child);
        if (info.Path.startsWith(oldPath + u'/'))
            child->setData(0, kTagRole, project::nodeTag(info.Type, newPath + info.Path.mid(oldPath.size())));
        retagBelow(child, oldPath, newPath);
    }
}

}  // namespace pagewright::shell
