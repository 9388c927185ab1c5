// The project explorer's tree: loading, nodes, pictures, the public
// members and the wiring of the tree's and the bar's events.

#include "pagewright/shell/FolderView.h"

#include "pagewright/shell/FolderViewEvents.h"
#include "pagewright/shell/KeyedImageList.h"
#include "pagewright/shell/PictureStore.h"
#include "pagewright/shell/ProgramValues.h"
#include "pagewright/shell/frmMain.h"
#include "pagewright/shell/frmPageViewer.h"
#include "pagewright/winlib/modSubClass.h"

#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/UIStatic.h"

#include "platform/Binding.h"
#include "platform/GuidText.h"
#include "platform/widgets/CommandBar.h"
#include "platform/window/AdoptedWidget.h"
#include "platform/window/LinkLauncher.h"
#include "platform/window/Messages.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMimeDatabase>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QTreeWidget>

#include <sys/stat.h>

#include <algorithm>
#include <optional>

namespace pagewright::shell {

namespace {

using project::kFileNode;
using project::kFolderNode;
using project::kRootNode;

const QString kNoIcon = QStringLiteral("无");
const QString kFolderIcon = QStringLiteral("Folder");

// The window-layer object of the tree, for the subclassing module, which
// reads its hwnd.
class TreeWindowControl final : public virtual pw::Object {
public:
    explicit TreeWindowControl(int32_t hWnd) : hWnd_(hWnd) {}
    int32_t hwnd() const { return hWnd_; }
    const pw::MemberTable* memberTable() const override
    {
        static const pw::MemberTable& table =
            pw::permanentTable(pw::MemberTable().get("hWnd", pw::bind::member(&TreeWindowControl::hwnd)));
        return &table;
    }

private:
    int32_t hWnd_;
};

const PictureStore& overlays()
{
    static const PictureStore store;
    return store;
}

// The desktop's picture of a path, by its name only (no file is read, so a
// FIFO never blocks): the theme's icon of its MIME type, else Qt's own
// folder or file picture, else ours.
QPixmap desktopPicture(const QString& path, bool isFolder, int size)
{
    static const QMimeDatabase types;
    const QMimeType type = isFolder ? types.mimeTypeForName(QStringLiteral("inode/directory"))
                                    : types.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull()) {
        static const QFileIconProvider provider;
        icon = provider.icon(isFolder ? QAbstractFileIconProvider::Folder : QAbstractFileIconProvider::File);
    }
    QPixmap picture = icon.isNull() ? QPixmap() : icon.pixmap(size, size);
    if (!picture.isNull() && picture.size() != QSize(size, size))
        picture = picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (!picture.isNull()) return picture;
    // Ours: a yellow folder or a white sheet.
    picture = QPixmap(size, size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QColor(0x6A, 0x5A, 0x20));
    if (isFolder) {
        p.setBrush(QColor(0xF2, 0xC9, 0x4C));
        p.drawRect(QRectF(0.5, size * 0.25, size - 1.5, size * 0.65));
    } else {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(size * 0.15, 0.5, size * 0.7, size - 1.5));
    }
    return picture;
}

// A folder's device and inode, which tell a link back to an ancestor.
std::optional<std::pair<dev_t, ino_t>> folderIdentity(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    return std::pair<dev_t, ino_t>{info.st_dev, info.st_ino};
}

// The folders of a node and of its ancestors.
std::vector<std::pair<dev_t, ino_t>> walkTo(const QTreeWidgetItem* node)
{
    std::vector<std::pair<dev_t, ino_t>> walk;
    for (; node; node = node->parent())
        if (const auto identity = folderIdentity(ProjectExplorer::GetNodeInfo(node).Path)) walk.push_back(*identity);
    return walk;
}

// A folder's items in the order a load shows them: the sub-folders (the
// touch folder first), then the files; true for a folder.
std::vector<std::pair<QString, bool>> shownItems(const QString& path)
{
    project::FolderListing& listing = project::folderListing();
    QStringList folders = listing.folders(path);
    for (qsizetype i = 0; i < folders.size(); ++i)
        if (project::lastComponent(folders[i]) == QStringLiteral("触摸查询项目")) {
            folders.swapItemsAt(0, i);
            break;
        }
    std::vector<std::pair<QString, bool>> items;
    for (const QString& folder : folders) items.emplace_back(folder, true);
    for (const QString& file : listing.files(path)) items.emplace_back(file, false);
    return items;
}

// A child's kind and name, which a listing and the nodes share.
QString itemKey(bool isFolder, const QString& path) { return (isFolder ? u'1' : u'2') + project::lastComponent(path); }

// The model index of a node: the tree hands out none of its items.
QModelIndex indexOfNode(QTreeWidget* tree, QTreeWidgetItem* node)
{
    if (!node) return {};
    QTreeWidgetItem* parent = node->parent();
    const int row = parent ? parent->indexOfChild(node) : tree->indexOfTopLevelItem(node);
    return tree->model()->index(row, 0, indexOfNode(tree, parent));
}

bool isWithin(const QTreeWidgetItem* node, const QTreeWidgetItem* ancestor)
{
    for (; node; node = node->parent())
        if (node == ancestor) return true;
    return false;
}

}  // namespace

ProjectExplorer::ProjectExplorer() = default;

ProjectExplorer::~ProjectExplorer()
{
    if (subclassedWindow_) modSubClass::UnsubclassWindow(subclassedWindow_);
    watcher_.reset();
    events_.reset();
    if (tree_) {
        tree_->viewport()->setAutoFillBackground(true);
        tree_->viewport()->update();
    }
}

const pw::MemberTable* ProjectExplorer::memberTable() const
{
    using pw::bind::member;
    using E = ProjectExplorer;
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .method("AddFile", member(&E::AddFile))
                                                                 .method("LoadPath", member(&E::LoadPath))
                                                                 .method("ExtractIcon2", member(&E::ExtractIcon2))
                                                                 .method("WndProc", member(&E::WndProc)));
    return &table;
}

void ProjectExplorer::Init(QTreeWidget* tree, KeyedImageList* images, pw::widgets::CommandBar* bar,
                           const QString& rootCaption, int32_t gradientStart, int32_t gradientEnd, bool subclass)
{
    tree_ = tree;
    images_ = images;
    bar_ = bar;
    rootCaption_ = rootCaption;
    gradientStart_ = gradientStart;
    gradientEnd_ = gradientEnd;
    if (!tree_) return;
    // The selection stays visible without focus; drags and drops are the
    // explorer's; only the rename command edits a label.
    QPalette palette = tree_->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    tree_->setPalette(palette);
    tree_->setFrameShape(QFrame::NoFrame);
    tree_->setDragEnabled(false);
    tree_->setDragDropMode(QAbstractItemView::NoDragDrop);
    tree_->viewport()->setAcceptDrops(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setMouseTracking(true);
    tree_->setIconSize(images_ ? images_->imageSize() : QSize(16, 16));
    events_ = std::make_unique<ExplorerEvents>(*this);
    if (bar_)
        QObject::connect(bar_, &pw::widgets::CommandBar::toolClicked, events_.get(),
                         [this](const QString& name) { OnToolClick(name); });
    watcher_ = std::make_unique<QFileSystemWatcher>();
    QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, events_.get(),
                     [this](const QString& path) { FolderChanged(path); });
    QObject::connect(tree_, &QTreeWidget::itemExpanded, events_.get(),
                     [this](QTreeWidgetItem* node) { FolderOpened(node); });
    QObject::connect(tree_, &QTreeWidget::itemCollapsed, events_.get(),
                     [this](QTreeWidgetItem* node) { FolderClosed(node); });
    // Nodes removed, with whatever they had open, let go of their folders.
    const auto dropGone = [this] { unwatchIf([](const QTreeWidgetItem*) { return false; }); };
    QObject::connect(tree_->model(), &QAbstractItemModel::rowsRemoved, events_.get(), dropGone);
    QObject::connect(tree_->model(), &QAbstractItemModel::modelReset, events_.get(), dropGone);
    painted_ = subclass;
    if (subclass) {
        // The tree's items lie over the backdrop; its own background is left out.
        QPalette clear = tree_->palette();
        clear.setColor(QPalette::Base, Qt::transparent);
        tree_->setPalette(clear);
        tree_->viewport()->setAutoFillBackground(false);
        const auto window = pw::window::AdoptedWidget::adopt(tree_);
        subclassedWindow_ = int32_t(window->handle());
        treeControl_ = pw::makeRef<TreeWindowControl>(subclassedWindow_);
        modSubClass::SubclassWindow(treeControl_, pw::Ref<pw::Object>(this));
    }
}

QString ProjectExplorer::usersFolder() const { return sheetcraft::uiStatic()->DataProvider()->UsersPath(); }

QTreeWidgetItem* ProjectExplorer::rootNode() const
{
    if (!tree_ || rootKey_.isEmpty()) return nullptr;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
        if (tree_->topLevelItem(i)->data(0, kKeyRole).toString() == rootKey_) return tree_->topLevelItem(i);
    return nullptr;
}

QTreeWidgetItem* ProjectExplorer::selectedNode() const { return tree_ ? tree_->currentItem() : nullptr; }

ProjectExplorer::NodeInfo ProjectExplorer::GetNodeInfo(const QTreeWidgetItem* node)
{
    return node ? project::nodeInfoOf(node->data(0, kTagRole).toString()) : NodeInfo{};
}

void ProjectExplorer::LoadPath(const QString& sPath)
{
    if (!tree_ || sPath.isEmpty() || !QFileInfo(sPath).isDir()) return;
    const QString image = IconIndex(sPath, true);
    auto* root = new QTreeWidgetItem;
    root->setData(0, kKeyRole, pw::newGuidText());
    root->setText(0, rootCaption_);
    root->setData(0, kTagRole, project::nodeTag(kRootNode, sPath));
    setNodeImage(root, image);
    tree_->addTopLevelItem(root);
    rootKey_ = root->data(0, kKeyRole).toString();
    // Watched before it is read, so that nothing changing meanwhile is
    // missed, and for as long as it is the root.
    if (const auto id = folderIdentity(sPath)) addWatchedNode(root, *id);
    root->setExpanded(true);
    tree_->setCurrentItem(root);
    walk_.clear();
    LoadFolder(sPath, root);
    rootPath_ = sPath;
}

void ProjectExplorer::LoadFolder(const QString& path, QTreeWidgetItem* node)
{
    if (!sheetcraft::uiStatic()->IsInDebugMode() && project::isHelpCenterPath(path, usersFolder())) return;
    // A folder met again on the walk from the root (a link back to an
    // ancestor) is shown without children.
    const auto identity = folderIdentity(path);
    if (!identity || std::find(walk_.begin(), walk_.end(), *identity) != walk_.end()) return;
    walk_.push_back(*identity);
    for (const auto& [item, isFolder] : shownItems(path)) AddNode(item, node, 4, isFolder);
    walk_.pop_back();
}

QTreeWidgetItem* ProjectExplorer::AddNode(const QString& path, QTreeWidgetItem* relative, int relationship,
                                          bool isFolder)
{
    if (!sheetcraft::uiStatic()->IsInDebugMode() && project::isHelpCenterPath(path, usersFolder())) return nullptr;
    return AddNodeEx(path, relative, relationship, isFolder);
}

QTreeWidgetItem* ProjectExplorer::AddNodeEx(const QString& path, QTreeWidgetItem* relative, int relationship,
                                            bool isFolder)
{
    if (!relative) return nullptr;
    if (!isFolder && project::lastComponent(path).compare(QStringLiteral("Thumbs.db"), Qt::CaseInsensitive) == 0)
        return nullptr;
    const QString image = IconIndex(path, isFolder);
    auto* node = new QTreeWidgetItem;
    node->setData(0, kKeyRole, pw::newGuidText());
    node->setText(0, project::lastComponent(path));
    node->setData(0, kTagRole, project::nodeTag(isFolder ? kFolderNode : kFileNode, path));
    setNodeImage(node, image);
    if (relationship == 3 && relative->parent()) {
        QTreeWidgetItem* parent = relative->parent();
        parent->insertChild(parent->indexOfChild(relative), node);
    } else {
        relative->addChild(node);
    }
    if (isFolder) {
        // Shut, a folder may gain items unseen: it can always be opened.
        node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        LoadFolder(path, node);
    }
    return node;
}

QStringList ProjectExplorer::watchedFolders() const { return watcher_ ? watcher_->directories() : QStringList(); }

bool ProjectExplorer::isShownOpen(const QTreeWidgetItem* node) const
{
    if (GetNodeInfo(node).Type == kRootNode) return true;
    for (; node; node = node->parent())
        if (!node->isExpanded()) return false;
    return true;
}

void ProjectExplorer::FolderOpened(QTreeWidgetItem* node)
{
    const int32_t type = GetNodeInfo(node).Type;
    if ((type != kRootNode && type != kFolderNode) || !isShownOpen(node)) return;
    // Read again, it has followed its open sub-folders itself; watched all
    // along (the root), its open sub-folders were not.
    if (watchNode(node)) return;
    for (QTreeWidgetItem* child : ChildNodes(node))
        if (child->isExpanded()) FolderOpened(child);
}

void ProjectExplorer::FolderClosed(QTreeWidgetItem* node)
{
    unwatchIf([node](const QTreeWidgetItem* n) { return GetNodeInfo(n).Type != kRootNode && isWithin(n, node); });
}

bool ProjectExplorer::watchNode(QTreeWidgetItem* node)
{
    const NodeInfo info = GetNodeInfo(node);
    const auto id = folderIdentity(info.Path);
    if (!watcher_ || !id || (info.Type != kRootNode && info.Type != kFolderNode)) return false;
    if (const auto it = openFolders_.find(*id); it != openFolders_.end())
        for (const auto& [n, index] : it->second.nodes)
            if (n == node && index.isValid()) return false;
    // Watched as another folder: the path shows a new one now.
    unwatchIf([node](const QTreeWidgetItem* n) { return n == node; });
    // A link back to a folder above shows no children.
    const auto above = walkTo(node->parent());
    if (std::find(above.begin(), above.end(), *id) != above.end()) return false;
    addWatchedNode(node, *id);
    ReadFolderAgain(node);
    return true;
}

void ProjectExplorer::addWatchedNode(QTreeWidgetItem* node, const FolderId& id)
{
    OpenFolder& folder = openFolders_[id];
    folder.nodes.emplace_back(node, QPersistentModelIndex(indexOfNode(tree_, node)));
    watchFolder(folder, id, GetNodeInfo(node).Path);
}

void ProjectExplorer::watchFolder(OpenFolder& folder, const FolderId& id, const QString& path)
{
    if (!watcher_ || !folder.watched.isEmpty()) return;
    // One watch a folder, however many links lead to it.
    const QString watched = QFileInfo(path).canonicalFilePath();
    if (watched.isEmpty()) return;
    // The path named another folder, renamed since (a watch follows its
    // folder, not the name): that one is watched again under its own path.
    if (const auto other = watchedIds_.constFind(watched); other != watchedIds_.cend() && *other != id) {
        const FolderId renamed = *other;
        const auto it = openFolders_.find(renamed);
        if (it != openFolders_.end()) {
            forgetWatch(it->second);
            // A node whose path leads here now waits for its own change.
            for (const auto& [node, index] : it->second.nodes)
                if (const QString nodePath = GetNodeInfo(node).Path;
                    index.isValid() && QFileInfo(nodePath).canonicalFilePath() != watched) {
                    watchFolder(it->second, renamed, nodePath);
                    break;
                }
        } else {
            watchedIds_.remove(watched);
            if (watcher_->directories().contains(watched)) watcher_->removePath(watched);
        }
    }
    // Past the system's limit of watches the watcher refuses: the folder
    // then shows what it held when it was read.
    if (watcher_->directories().contains(watched) || watcher_->addPath(watched)) {
        folder.watched = watched;
        watchedIds_.insert(watched, id);
    }
}

void ProjectExplorer::forgetWatch(OpenFolder& folder)
{
    if (folder.watched.isEmpty()) return;
    watchedIds_.remove(folder.watched);
    if (watcher_ && watcher_->directories().contains(folder.watched)) watcher_->removePath(folder.watched);
    folder.watched.clear();
}

void ProjectExplorer::unwatchIf(const std::function<bool(const QTreeWidgetItem*)>& done)
{
    for (auto it = openFolders_.begin(); it != openFolders_.end();) {
        std::erase_if(it->second.nodes, [&](const auto& n) { return !n.second.isValid() || done(n.first); });
        if (!it->second.nodes.empty()) {
            ++it;
            continue;
        }
        forgetWatch(it->second);
        it = openFolders_.erase(it);
    }
}

void ProjectExplorer::FolderChanged(const QString& path)
{
    const auto known = watchedIds_.constFind(path);
    if (known == watchedIds_.cend()) return;
    const FolderId id = *known;
    auto it = openFolders_.find(id);
    if (it == openFolders_.end()) return;
    // The watcher lets go of a folder removed or moved; while nodes still
    // show it, it is watched again below.
    if (watcher_ && !watcher_->directories().contains(path)) forgetWatch(it->second);
    const auto nodes = it->second.nodes;
    for (const auto& entry : nodes) {
        QTreeWidgetItem* node = entry.first;
        if (!entry.second.isValid()) continue;
        if (folderIdentity(GetNodeInfo(node).Path) == id) {
            ReadFolderAgain(node);
            continue;
        }
        // The path shows another folder now, or none: a folder gone leaves
        // with its parent's change.
        unwatchIf([node](const QTreeWidgetItem* n) { return n == node; });
        if (isShownOpen(node)) watchNode(node);
    }
    it = openFolders_.find(id);
    if (it == openFolders_.end()) return;
    for (const auto& [node, index] : it->second.nodes)
        if (index.isValid()) {
            watchFolder(it->second, id, GetNodeInfo(node).Path);
            break;
        }
}

void ProjectExplorer::ReadFolderAgain(QTreeWidgetItem* node)
{
    const QString path = GetNodeInfo(node).Path;
    if (!sheetcraft::uiStatic()->IsInDebugMode() && project::isHelpCenterPath(path, usersFolder())) return;
    // A folder gone from disk leaves with its parent's change.
    if (!QFileInfo(path).isDir()) return;
    const auto items = shownItems(path);
    QSet<QString> listed;
    for (const auto& [item, isFolder] : items) listed.insert(itemKey(isFolder, item));
    // The children that stay, in their order, and where each stands.
    std::vector<QTreeWidgetItem*> staying;
    QHash<QString, size_t> place;
    for (QTreeWidgetItem* child : ChildNodes(node)) {
        const NodeInfo info = GetNodeInfo(child);
        const QString key = itemKey(info.Type == kFolderNode, info.Path);
        if (!listed.contains(key)) {
            removeNode(child);
            continue;
        }
        if (!place.contains(key)) place.insert(key, staying.size());
        staying.push_back(child);
    }
    // A new item goes before the first staying child listed after it.
    walk_ = walkTo(node);
    size_t next = 0;
    for (const auto& [item, isFolder] : items) {
        if (const auto at = place.constFind(itemKey(isFolder, item)); at != place.cend()) {
            next = std::max(next, *at + 1);
            continue;
        }
        if (next < staying.size())
            AddNode(item, staying[next], 3, isFolder);
        else
            AddNode(item, node, 4, isFolder);
    }
    walk_.clear();
    // An open sub-folder replaced on disk is watched and read as the new one.
    for (QTreeWidgetItem* child : staying)
        if (GetNodeInfo(child).Type == kFolderNode && child->isExpanded() && isShownOpen(child)) watchNode(child);
    if (clipboardMode_ != 0 && clipboardItem_.Path.startsWith(project::withSlash(path))) ReapplyCutMark();
}

bool ProjectExplorer::IsShortcut(const QString& text) { return text.contains(QStringLiteral("lnk"), Qt::CaseInsensitive); }

QString ProjectExplorer::IconIndex(const QString& path, bool isFolder)
{
    QString key = isFolder ? kFolderIcon : project::extensionOf(path).mid(1);
    if (key.isEmpty()) key = kNoIcon;
    if (key.compare(kNoIcon, Qt::CaseInsensitive) == 0) return kNoIcon;
    const QString lookup = IsShortcut(key) ? path : key;
    if (images_ && images_->find(lookup)) return lookup;
    return AddIcon(path, isFolder, key);
}

QString ProjectExplorer::AddIcon(const QString& path, bool isFolder, const QString& key)
{
    if (!images_) return key;
    QPixmap picture = desktopPicture(path, isFolder, images_->imageSize().width());
    const bool shortcut = IsShortcut(key);
    if (shortcut) {
        QPainter p(&picture);
        p.drawPixmap(0, 9, overlays().item(QStringLiteral("imgShortCut")).picture);
    }
    const QString stored = shortcut ? path : key;
    images_->add(stored, picture);
    return stored;
}

pw::Ref<pw::Picture> ProjectExplorer::ExtractIcon2(const QString& sFileName, int32_t lIconSize)
{
    if (lIconSize <= 0 || lIconSize > 256) return {};
    const bool isFolder = QFileInfo(sFileName).isDir();
    QPixmap picture = desktopPicture(sFileName, isFolder, lIconSize);
    if (IsShortcut(project::extensionOf(sFileName))) {
        QPainter p(&picture);
        p.drawPixmap(0, 9, overlays().item(lIconSize == 16 ? QStringLiteral("imgShortCut") : QStringLiteral("imgShortCut2")).picture);
    }
    return pw::Picture::fromImage(picture.toImage());
}

const QIcon& ProjectExplorer::iconOf(const QString& key)
{
    const QString folded = key.toCaseFolded();
    auto it = icons_.find(folded);
    if (it == icons_.end()) it = icons_.insert(folded, QIcon(images_ ? images_->picture(key) : QPixmap()));
    return *it;
}

void ProjectExplorer::setNodeImage(QTreeWidgetItem* node, const QString& key)
{
    node->setData(0, kImageKeyRole, key);
    node->setIcon(0, iconOf(key));
}

std::vector<QTreeWidgetItem*> ProjectExplorer::ChildNodes(QTreeWidgetItem* node) const
{
    std::vector<QTreeWidgetItem*> out;
    if (node) {
        for (int i = 0; i < node->childCount(); ++i) out.push_back(node->child(i));
    } else if (tree_) {
        for (int i = 0; i < tree_->topLevelItemCount(); ++i) out.push_back(tree_->topLevelItem(i));
    }
    return out;
}

QTreeWidgetItem* ProjectExplorer::FindNode(QTreeWidgetItem* start, const QString& path, int32_t type) const
{
    for (QTreeWidgetItem* n : ChildNodes(start)) {
        const NodeInfo info = GetNodeInfo(n);
        if (info.Type == type && info.Path.compare(path, Qt::CaseInsensitive) == 0) return n;
        if (QTreeWidgetItem* found = FindNode(n, path, type)) return found;
    }
    return nullptr;
}

QTreeWidgetItem* ProjectExplorer::FirstFileChild(QTreeWidgetItem* node) const
{
    for (QTreeWidgetItem* n : ChildNodes(node))
        if (GetNodeInfo(n).Type == kFileNode) return n;
    return nullptr;
}

void ProjectExplorer::removeNode(QTreeWidgetItem* node)
{
    if (!node) return;
    if (node == editing_) editing_ = nullptr;
    delete node;
}

bool ProjectExplorer::RefreshNode(QTreeWidgetItem* node)
{
    const NodeInfo info = GetNodeInfo(node);
    bool changed = false;
    switch (info.Type) {
        case kRootNode:
            removeNode(node);
            LoadPath(info.Path);
            changed = true;
            break;
        case kFileNode:
            if (!QFileInfo::exists(info.Path) && !QFileInfo(info.Path).isSymLink()) {
                removeNode(node);
                changed = true;
            }
            break;
        case kFolderNode:
            if (QFileInfo(info.Path).isDir()) {
                for (QTreeWidgetItem* child : ChildNodes(node)) removeNode(child);
                walk_.clear();
                LoadFolder(info.Path, node);
            } else {
                removeNode(node);
            }
            changed = true;
            break;
        default: break;
    }
    ReapplyCutMark();
    return changed;
}

void ProjectExplorer::AddFile(const QString& sFile)
{
    QTreeWidgetItem* root = rootNode();
    if (!root) return;
    const QString folder = project::folderOf(sFile);
    const auto trimmed = [](QString p) {
        while (p.size() > 1 && p.endsWith(u'/')) p.chop(1);
        return p;
    };
    QTreeWidgetItem* parent = trimmed(folder).compare(trimmed(rootPath_), Qt::CaseInsensitive) == 0
                                  ? root
                                  : FindNode(root, folder, kFolderNode);
    if (!parent) return;
    // Both the new-page command and the designer's new-file report may
    // tell of one file: it gets one node.
    for (QTreeWidgetItem* n : ChildNodes(parent))
        if (GetNodeInfo(n).Path == sFile) return;
    AddNode(sFile, parent, 4, false);
}

bool ProjectExplorer::NewPageFile(const QString& sPath, const QString& sGuid, bool bAddNode)
{
    std::unique_ptr<NewPageDialog> dialog = makeNewPageDialog();
    if (!dialog) return false;
    dialog->Init(true, QString(), QString(), 0, 0, 0, true);
    const NewPageAnswer answer = dialog->Output();
    dialog.reset();
    if (answer.width == 0) return false;
    pw::Ref<sheetcraft::Page> page = pw::makeRef<sheetcraft::Global>()->NewPage(sGuid, answer.caption, answer.width,
                                                                               answer.height, answer.backColor);
    page->LetUrl(sPath);
    page->LetMemo(answer.memo);
    if (const auto background = page->Image()) background->LetBackColor(answer.backColor);
    frmMain* main = frmMain::instance();
    frmPageViewer* viewer = main ? main->OpenNewPageForEditing(page) : nullptr;
    if (!viewer) return false;
    QDir().mkpath(project::folderOf(sPath));
    viewer->SavePage(sPath);
    if (bAddNode) AddFile(sPath);
    return true;
}

int32_t ProjectExplorer::WndProc(pw::Variant& hWnd, pw::Variant& uMsg, pw::Variant& wParam, pw::Variant& lParam)
{
    const int32_t msg = uMsg.toLong();
    switch (uint32_t(msg)) {
        case pw::window::WM_ERASEBKGND: return 1;
        case pw::window::WM_HSCROLL:
        case pw::window::WM_VSCROLL:
        case pw::window::WM_MOUSEWHEEL:
            // The backdrop is fixed to the window: every scroll repaints all.
            if (tree_) tree_->viewport()->update();
            break;
        default: break;
    }
    return modSubClass::CallOldWinProc(hWnd.toLong(), msg, wParam.toLong(), lParam.toLong());
}

std::function<Qt::DropAction(QMimeData*)>& explorerDragRunner()
{
    static std::function<Qt::DropAction(QMimeData*)> runner;
    return runner;
}

void ProjectExplorer::setDragRunner(std::function<Qt::DropAction(QMimeData*)> runner)
{
    explorerDragRunner() = std::move(runner);
}

IME* explorerIme()
{
    const auto& application = values().application;
    return application ? &application->IME() : nullptr;
}

}  // namespace pagewright::shell
