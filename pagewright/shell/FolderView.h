#pragma once
// The project explorer: the user's folder of page files as a tree under one
// root node, with the commands of its pop-up bands (open, design, pack,
// import, export, delete, rename, new folder and page, properties,
// refresh), a clipboard of its own for one item, moves by drag and drop
// inside the tree, drags onto pages open for design, and the tree painted
// over a two-colour gradient with a preview of the picture or page under
// the mouse (else of the selection) in its lower right corner.
//
// Everything it remembers of a node is on the node: a GUID key, the text,
// the tag (the type digit and the full local path) and the key of its
// picture in the main window's small list. The tree is read whole when it
// loads; afterwards the root and each folder shown open are watched, and
// what appears in one or leaves it, by the program's own saves or from
// outside, takes its place in the tree or leaves it, under every node that
// shows that folder. A folder is read again when it opens.

#include "pagewright/project/ExplorerNodes.h"
#include "pagewright/shell/Seams.h"

#include "paintwell/gdi/cGDIBitmap.h"
#include "platform/Picture.h"
#include "platform/Variant.h"
#include "platform/widgets/CommandBar.h"

#include <QHash>
#include <QIcon>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTreeWidget>

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class QDropEvent;
class QFileSystemWatcher;
class QMimeData;
class QPainter;
class QTreeWidgetItem;

namespace pagewright::shell {

class ExplorerEvents;

class ProjectExplorer final : public FolderView {
public:
    using NodeInfo = project::NodeInfo;
    // Item data of a node.
    static constexpr int kKeyRole = Qt::UserRole;
    static constexpr int kTagRole = Qt::UserRole + 1;
    static constexpr int kImageKeyRole = Qt::UserRole + 2;

    ProjectExplorer();
    ~ProjectExplorer() override;

    // Public members, in slot order.
    void AddFile(const QString& sFile) override;
    void LoadPath(const QString& sPath) override;
    // The file's picture at lIconSize pixels, with the shortcut arrow for a
    // name whose extension holds "lnk".
    pw::Ref<pw::Picture> ExtractIcon2(const QString& sFileName, int32_t lIconSize);
    // The tree window's procedure while it is subclassed.
    int32_t WndProc(pw::Variant& hWnd, pw::Variant& uMsg, pw::Variant& wParam, pw::Variant& lParam);

    void Init(QTreeWidget* tree, KeyedImageList* images, pw::widgets::CommandBar* bar, const QString& rootCaption,
              int32_t gradientStart, int32_t gradientEnd, bool subclass) override;
    bool NewPageFile(const QString& sPath, const QString& sGuid, bool bAddNode) override;

    // The commands, by the bar's exact tool names.
    void OnToolClick(const QString& name);
    void OpenSelected(bool bDesign);
    void CompileSelected();
    void ImportFiles();
    void ImportFolder();
    void ExportSelected();
    void DeleteSelected();
    void RenameSelected();
    void NewFolder();
    void NewBlankPage();
    void RefreshSelected();
    // A small dialog of the item's name, kind, location, size, times and
    // permissions, shown without waiting, owned by that window.
    static QWidget* ShowProperties(const QString& path, int32_t owner);
    // The clipboard: 0 empty, 1 copied, 2 cut.
    void CopySelected();
    void CutSelected();
    void PasteHere();
    void ClearClipboard(QTreeWidgetItem* node);
    void ReapplyCutMark();
    void MoveNode(QTreeWidgetItem* source, QTreeWidgetItem* targetFolder);
    int32_t clipboardMode() const { return clipboardMode_; }
    const NodeInfo& clipboardItem() const { return clipboardItem_; }

    // The tree.
    QTreeWidgetItem* rootNode() const;
    QTreeWidgetItem* selectedNode() const;
    static NodeInfo GetNodeInfo(const QTreeWidgetItem* node);
    std::vector<QTreeWidgetItem*> ChildNodes(QTreeWidgetItem* node) const;
    QTreeWidgetItem* FindNode(QTreeWidgetItem* start, const QString& path, int32_t type) const;
    QTreeWidgetItem* FirstFileChild(QTreeWidgetItem* node) const;
    bool RefreshNode(QTreeWidgetItem* node);
    QTreeWidgetItem* AddNode(const QString& path, QTreeWidgetItem* relative, int relationship, bool isFolder);
    QTreeWidgetItem* AddNodeEx(const QString& path, QTreeWidgetItem* relative, int relationship, bool isFolder);
    // The key of the picture a path shows, made on first use.
    QString IconIndex(const QString& path, bool isFolder);
    static bool IsShortcut(const QString& text);

    // Interaction.
    void MouseDown(Qt::MouseButton button, QPoint at);
    void MouseMove(QPoint at);
    void NodeClick(QTreeWidgetItem* node);
    void DblClick(QTreeWidgetItem* node);
    bool CanDropHere(const QMimeData* data, QPoint at) const;
    // The drag of a node (not the root): the payload, the key published
    // while it lasts, the drop inside the tree.
    void StartDrag(QTreeWidgetItem* node);
    void DragOver(QDropEvent* event);
    void DragDrop(QDropEvent* event);
    // What runs a drag the explorer starts (Qt's QDrag unless a test
    // installs another); it answers the action taken. Null puts Qt's back.
    static void setDragRunner(std::function<Qt::DropAction(QMimeData*)> runner);
    // The label edit closed with that text; the text the label keeps.
    QString OnAfterLabelEdit(const QString& newString);
    void FocusChanged(bool in);
    // The previews and where the painted one stands.
    const pw::Ref<paintwell::cGDIBitmap>& hoverPreview() const { return hoverPreview_; }
    const pw::Ref<paintwell::cGDIBitmap>& selectionPreview() const { return selectionPreview_; }
    // The backdrop of the tree's viewport: the gradient, the preview and
    // its dotted frame.
    void PaintBackdrop(QPainter& painter, QSize size);

    QTreeWidget* tree() const { return tree_; }
    // The folders the watcher is given.
    QStringList watchedFolders() const;
    const pw::MemberTable* memberTable() const override;

private:
    friend class ExplorerEvents;
    // A folder on disk: device and inode.
    using FolderId = std::pair<dev_t, ino_t>;
    // The nodes shown open on one folder (more than one through links) and
    // the path its watch was given.
    struct OpenFolder {
        QString watched;
        std::vector<std::pair<QTreeWidgetItem*, QPersistentModelIndex>> nodes;
    };
    void LoadFolder(const QString& path, QTreeWidgetItem* node);
    // A watched folder changed on disk: each node showing it is read again.
    void FolderChanged(const QString& path);
    // The node's children made the folder's items again: the new ones at
    // their place in the order of a load, the gone ones removed, the rest
    // untouched.
    void ReadFolderAgain(QTreeWidgetItem* node);
    // A node opened: it and the open folders below it are watched and, when
    // they were not, read again. A node shut: they are no longer watched
    // (the root always is).
    void FolderOpened(QTreeWidgetItem* node);
    void FolderClosed(QTreeWidgetItem* node);
    // Watches the node's folder and reads it again; false when it was
    // watched already or shows no children.
    bool watchNode(QTreeWidgetItem* node);
    void addWatchedNode(QTreeWidgetItem* node, const FolderId& id);
    // The watch of a folder, unless it has one.
    void watchFolder(OpenFolder& folder, const FolderId& id, const QString& path);
    void forgetWatch(OpenFolder& folder);
    // The nodes gone from the tree, and those done says, let go of their
    // folders; a folder no node shows is no longer watched.
    void unwatchIf(const std::function<bool(const QTreeWidgetItem*)>& done);
    bool isShownOpen(const QTreeWidgetItem* node) const;
    QString AddIcon(const QString& path, bool isFolder, const QString& key);
    void setNodeImage(QTreeWidgetItem* node, const QString& key);
    const QIcon& iconOf(const QString& key);
    int32_t ownerHandle() const;
    void message(const QString& text, const QString& title, int icon) const;
    void removeNode(QTreeWidgetItem* node);
    // The node again at its old place: before its next sibling, else the
    // last child of its parent.
    void readdNode(const QString& path, int32_t type, QTreeWidgetItem* parent, QTreeWidgetItem* nextSibling);
    // A folder before the target's first file child, else its last child.
    QTreeWidgetItem* addFolderNode(const QString& path, QTreeWidgetItem* target, bool withHelpRule);
    QString targetFolderOf(QTreeWidgetItem* node) const;
    QStringList childTexts(QTreeWidgetItem* node) const;
    void setPasteEnabled(bool enabled);
    void retagBelow(QTreeWidgetItem* node, const QString& oldPath, const QString& newPath);
    pw::Ref<paintwell::cGDIBitmap> previewOf(QTreeWidgetItem* node) const;
    void updatePreview(pw::Ref<paintwell::cGDIBitmap>& preview, QString& lastKey, QTreeWidgetItem* node);
    QString usersFolder() const;

    QPointer<QTreeWidget> tree_;
    KeyedImageList* images_ = nullptr;
    QPointer<pw::widgets::CommandBar> bar_;
    QString rootPath_;
    QString rootCaption_;
    int32_t gradientStart_ = 0xFFFFFF;
    int32_t gradientEnd_ = 0xFFFFFF;
    NodeInfo clipboardItem_;
    int32_t clipboardMode_ = 0;
    pw::Ref<paintwell::cGDIBitmap> selectionPreview_;
    pw::Ref<paintwell::cGDIBitmap> hoverPreview_;
    QString lastHoverKey_, lastSelectedKey_;
    bool painted_ = false;
    int32_t subclassedWindow_ = 0;
    QString rootKey_;
    QTreeWidgetItem* editing_ = nullptr;
    QTreeWidgetItem* dragging_ = nullptr;
    QString draggingTag_;
    QPoint pressedAt_;
    bool pressed_ = false;
    // The folders on the walk from the root.
    std::vector<FolderId> walk_;
    std::map<FolderId, OpenFolder> openFolders_;
    QHash<QString, FolderId> watchedIds_;
    QHash<QString, QIcon> icons_;
    std::unique_ptr<QFileSystemWatcher> watcher_;
    std::unique_ptr<ExplorerEvents> events_;
    pw::Ref<pw::Object> treeControl_;
};

}  // namespace pagewright::shell
