// The project explorer's commands: the tools of its pop-up bands, its own
// clipboard and the moves of nodes. Every refusal and every failure of the
// file system is a message box owned by the tree's window; the tree then
// shows what is on disk.

#include "pagewright/shell/FolderView.h"

#include "pagewright/project/FileOperations.h"
#include "pagewright/shell/FolderViewEvents.h"
#include "pagewright/shell/KeyedImageList.h"
#include "pagewright/shell/ProgramValues.h"
#include "pagewright/winlib/IME.h"

#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/modCreator.h"

#include "platform/widgets/CommandBar.h"
#include "platform/window/AdoptedWidget.h"
#include "platform/window/Dialogs.h"
#include "platform/window/LinkLauncher.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QTreeWidget>

#include <sys/stat.h>

namespace pagewright::shell {

namespace {

namespace dialogs = pw::window::dialogs;
using project::kFileNode;
using project::kFolderNode;
using project::kRootNode;

// One key is enough for the greyed picture, since the clipboard holds a single item. CutSelected
// puts a new picture under this key, ClearClipboard takes it out again.
const QString kCutIcon = QStringLiteral("CUTICON");

// What stat sees: 2 a regular file, 1 a folder, 0 anything else or nothing.
int kindOnDisk(const QString& path)
{
    struct stat info {};
    // stat follows links, so a link to a page file counts as 2, while a link whose target is gone
    // gives 0, the same as a missing path. OpenSelected tells those two apart with somethingAt.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    return S_ISREG(info.st_mode) ? 2 : S_ISDIR(info.st_mode) ? 1 : 0;
}

// lstat looks at the name itself and not through it, so a broken link still counts as something.
// The commands use this before writing a target: a name taken by a dangling link is taken all the
// same.
bool somethingAt(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Compares text, not files: links are not resolved. Trailing slashes go first, so "/a/B/" equals
// "/a/b"; the size test keeps a lone "/" from becoming empty. The arguments are taken by value
// because they are shortened here.
bool samePath(QString a, QString b)
{
    while (a.size() > 1 && a.endsWith(u'/')) a.chop(1);
    while (b.size() > 1 && b.endsWith(u'/')) b.chop(1);
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

// Answers -1 when the tree is gone or its widget has not been adopted as a window; callers hand
// that on as "no owner".
int32_t ProjectExplorer::ownerHandle() const
{
    const auto window = tree_ ? pw::window::AdoptedWidget::of(tree_) : nullptr;
    return window ? int32_t(window->handle()) : -1;
}

// The icon is cast straight back to dialogs::Icon, so callers must pass one of its values turned
// into an int.
void ProjectExplorer::message(const QString& text, const QString& title, int icon) const
{
    dialogs::service().messageBox(text, title, dialogs::Buttons::Ok, dialogs::Icon(icon), ownerHandle());
}

// Callers append a bare name to the result. The node's path is taken as it stands, with no check
// that it is a folder, so a command that needs one tests the type beforehand.
QString ProjectExplorer::targetFolderOf(QTreeWidgetItem* node) const { return project::withSlash(GetNodeInfo(node).Path); }

// Labels, not paths: uniqueChildName gets them beside the folder when a new item needs a free
// name.
QStringList ProjectExplorer::childTexts(QTreeWidgetItem* node) const
{
    QStringList texts;
    for (QTreeWidgetItem* n : ChildNodes(node)) texts << n->text(0);
    return texts;
}

void ProjectExplorer::setPasteEnabled(bool enabled)
{
    // The bar is held by a QPointer and may have been destroyed before the explorer; the clipboard
    // mode still changes then, just without a button to show it.
    if (bar_) bar_->setToolEnabled(QStringLiteral("btnFPPaste"), enabled);
}

// The caller has to fetch the sibling before it removes the old node, because the old index is
// lost afterwards. Relationship 3 inserts before the sibling, 4 appends to the parent. With
// children A, B, C and B taken out, the sibling is C and B returns between A and C; for C the
// sibling is null and it goes last. With neither pointer nothing is added. Types below kFileNode
// are folders.
void ProjectExplorer::readdNode(const QString& path, int32_t type, QTreeWidgetItem* parent,
                                QTreeWidgetItem* nextSibling)
{
    if (nextSibling)
        AddNode(path, nextSibling, 3, type < kFileNode);
    else if (parent)
        AddNode(path, parent, 4, type < kFileNode);
}

// Keeps folders ahead of files: with children "docs", "a.pg", "b.pg" the new folder goes in before
// "a.pg". Without a file child it is appended. The flag chooses between AddNode and AddNodeEx and
// has no influence on the place.
QTreeWidgetItem* ProjectExplorer::addFolderNode(const QString& path, QTreeWidgetItem* target, bool withHelpRule)
{
    QTreeWidgetItem* firstFile = FirstFileChild(target);
    QTreeWidgetItem* relative = firstFile ? firstFile : target;
    const int relationship = firstFile ? 3 : 4;
    return withHelpRule ? AddNode(path, relative, relationship, true) : AddNodeEx(path, relative, relationship, true);
}

void ProjectExplorer::OnToolClick(const QString& name)
{
    // Tools whose command takes no argument. Open, design and properties need arguments, so they
    // are matched separately below. Names must match exactly, case included.
    const struct {
        const char* tool;
        void (ProjectExplorer::*command)();
    } commands[] = {
        {"btnFPCompileIt", &ProjectExplorer::CompileSelected}, {"btnFPImportFile", &ProjectExplorer::ImportFiles},
        {"btnFPImportFolder", &ProjectExplorer::ImportFolder}, {"btnFPExport", &ProjectExplorer::ExportSelected},
        {"btnFPCut", &ProjectExplorer::CutSelected},           {"btnFPCopy", &ProjectExplorer::CopySelected},
        {"btnFPPaste", &ProjectExplorer::PasteHere},           {"btnFPDelete", &ProjectExplorer::DeleteSelected},
        {"btnFPRename", &ProjectExplorer::RenameSelected},     {"btnFPNewFolder", &ProjectExplorer::NewFolder},
        {"btnFPNewTansyShow", &ProjectExplorer::NewBlankPage}, {"btnFPRefresh", &ProjectExplorer::RefreshSelected},
    };
    if (name == QLatin1String("btnFPOpen")) return OpenSelected(false);
    if (name == QLatin1String("btnFPDesignIt")) return OpenSelected(true);
    if (name == QLatin1String("btnFPProperty")) {
        if (QTreeWidgetItem* node = selectedNode()) ShowProperties(GetNodeInfo(node).Path, ownerHandle());
        return;
    }
    // A name found in no row falls through without effect, so tools of other parts of the bar may
    // be sent here too.
    for (const auto& row : commands)
        if (name == QLatin1String(row.tool)) return (this->*row.command)();
}

// A file is first offered to the openFile handler, and goes to the system's launcher if the
// handler leaves resolved false. Folders and the root go to the launcher directly, so bDesign has
// no effect on them.
void ProjectExplorer::OpenSelected(bool bDesign)
{
    const NodeInfo info = GetNodeInfo(selectedNode());
    // A negative type means there is no node to act on. The commands test it before they touch the
    // node pointer they got from selectedNode.
    if (info.Type < 0) return;
    if (info.Type == kFileNode) {
        const int kind = kindOnDisk(info.Path);
        if (kind != 2) {
            // "No longer exists" is said only when the name itself is gone. A broken link, or a
            // folder that has taken the file's place, gets the "not a regular file" text.
            message(kind == 0 && !somethingAt(info.Path) ? QStringLiteral("“%1”已不存在。").arg(info.Path)
                                                           : QStringLiteral("“%1”不是普通文件，不能打开。").arg(info.Path),
                    QStringLiteral("打开"), int(dialogs::Icon::Critical));
            return;
        }
        // Must start as false: with no handler installed nothing else sets it, and the launcher
        // below then takes the file.
        bool resolved = false;
        if (openFile) openFile(info.Path, bDesign, resolved);
        if (resolved) return;
    }
    // The launcher answers with the text of its failure; empty means it went well. The functions
    // of fileops used below report in the same way.
    const QString failed = pw::window::launcher::launchLinkedFile(info.Path, ownerHandle());
    if (!failed.isEmpty()) message(failed, QStringLiteral("打开"), int(dialogs::Icon::Critical));
}

// Does nothing for folders, the root or an empty selection, and nothing while no compileFile
// handler is installed.
void ProjectExplorer::CompileSelected()
{
    const NodeInfo info = GetNodeInfo(selectedNode());
    if (info.Type == kFileNode && compileFile) compileFile(info.Path);
}

// Copies the chosen files one by one into the selected folder or the root. A refusal or failure of
// one file does not stop the others, and copies already made stay.
void ProjectExplorer::ImportFiles()
{
    QTreeWidgetItem* selected = selectedNode();
    const NodeInfo info = GetNodeInfo(selected);
    if (info.Type < 0 || info.Type == kFileNode) return;
    const QString title = QStringLiteral("导入文件");
    dialogs::OpenRequest request;
    request.title = title;
    request.filter = QStringLiteral("图片文件|*.bmp;*.jpg;*.jpeg;*.gif;*.png|办公文档|*.doc;*.docx;*.xls;*.xlsx|"
                                    "幻灯片|*.ppt;*.pptx;*.pps;*.ppsx|所有文件|*.*");
    request.filterIndex = 1;
    request.multiSelect = true;
    request.mustExist = true;
    request.showReadOnly = false;
    request.view = dialogs::FileView::Thumbnails;
    request.folder = values().lastFileFolder.isEmpty() ? usersFolder() : values().lastFileFolder;
    request.owner = ownerHandle();
    const dialogs::OpenResult chosen = dialogs::service().open(request);
    if (chosen.files.isEmpty()) return;
    const QString chosenFolder = project::folderOf(chosen.files.first());
    // Remembered before the checks below, so the next dialog starts here even if this import is
    // refused.
    values().lastFileFolder = chosenFolder;
    const QString target = targetFolderOf(selected);
    // Checked once for the whole choice, judged by the folder of its first file. Without it each
    // file would be found to exist already and the user would be asked to overwrite it with
    // itself.
    if (samePath(target, chosenFolder)) {
        message(QStringLiteral("源文件与目标文件同源，无法导入"), title, int(dialogs::Icon::Critical));
        return;
    }
    for (const QString& source : chosen.files) {
        const QString copy = target + project::lastComponent(source);
        QString failed;
        // A taken name needs the user's consent, and No skips this file alone. After an overwrite
        // no node is added, since the name was in the folder before and a second node would show
        // it twice.
        if (somethingAt(copy)) {
            const dialogs::Answer answer = dialogs::service().messageBox(
                project::lastComponent(copy) + QStringLiteral(" 在当前目录中已经有该文件了，是否覆盖？"), title,
                dialogs::Buttons::YesNo, dialogs::Icon::Information, ownerHandle());
            if (answer != dialogs::Answer::Yes) continue;
            failed = project::fileops::copyFile(source, copy, true);
        } else {
            // Overwriting stays off here, so a file that appears after the test above is not meant
            // to be replaced. The node is added only once the copy has succeeded.
            failed = project::fileops::copyFile(source, copy, false);
            if (failed.isEmpty()) AddNode(copy, selected, 4, false);
        }
        if (!failed.isEmpty()) message(failed, title, int(dialogs::Icon::Critical));
    }
}

void ProjectExplorer::ImportFolder()
{
    QTreeWidgetItem* selected = selectedNode();
    const NodeInfo info = GetNodeInfo(selected);
    if (info.Type < 0 || info.Type == kFileNode) return;
    const QString title = QStringLiteral("导入文件夹");
    // A cancelled dialog gives no value; it becomes an empty string and ends the command quietly.
    const QString chosen = dialogs::service().folder(title, ownerHandle()).value_or(QString());
    if (chosen.isEmpty()) return;
    const QString target = targetFolderOf(selected) + project::stemOf(chosen);
    // The target inside the chosen folder would copy the copy again.
    if (project::fileops::isSameOrInside(targetFolderOf(selected), chosen)) {
        message(QStringLiteral("目标文件夹与源文件夹同源，不能导入！"), title, int(dialogs::Icon::Critical));
        return;
    }
    // Folders are not merged: a taken name ends the import. The cleanup after a failed copy relies
    // on this test, because it deletes whatever folder stands at the target.
    if (somethingAt(target)) {
        message(QStringLiteral("当前文件夹已经有同名文件夹，不能导入！"), title, int(dialogs::Icon::Critical));
        return;
    }
    if (const QString failed = project::fileops::copyFolder(chosen, target); !failed.isEmpty()) {
        message(failed, title, int(dialogs::Icon::Critical));
        // The target did not exist when it was tested above, so a folder found here is what the
        // failed copy left behind.
        if (QFileInfo(target).isDir()) QDir(target).removeRecursively();
        return;
    }
    if (!QFileInfo(target).isDir()) return;
    AddNode(target, selected, 4, true);
    message(QStringLiteral("导入完毕"), title, int(dialogs::Icon::None));
}

void ProjectExplorer::ExportSelected()
{
    // The root may be exported, unlike deleting, cutting or copying it: its type is not negative
    // and not kFileNode, so it takes the folder branch below.
    const NodeInfo info = GetNodeInfo(selectedNode());
    if (info.Type < 0) return;
    if (info.Type == kFileNode) {
        const QString title = QStringLiteral("导出文件");
        dialogs::SaveRequest request;
        request.title = title;
        // A name without an extension gets ".*", so the filter is never asked for an empty one.
        request.filter = project::filterForExtension(info.Ext.isEmpty() ? QStringLiteral(".*") : info.Ext);
        request.filterIndex = 1;
        request.folder = usersFolder();
        request.overwritePrompt = true;
        request.owner = ownerHandle();
        const QString chosen = dialogs::service().save(request).file;
        // Choosing the file itself ends quietly, as it would be copied over itself. Letter case is
        // ignored in the comparison.
        if (chosen.isEmpty() || chosen.compare(info.Path, Qt::CaseInsensitive) == 0) return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Overwriting is allowed without another question because the save dialog was told to ask.
        // The wait cursor is taken off before either message box opens.
        const QString failed = project::fileops::copyFile(info.Path, chosen, true);
        QApplication::restoreOverrideCursor();
        if (!failed.isEmpty())
            message(failed, title, int(dialogs::Icon::Critical));
        else
            message(QStringLiteral("导出成功！"), title, int(dialogs::Icon::None));
        return;
    }
    const QString title = QStringLiteral("导出文件夹");
    const QString chosen = dialogs::service().folder(title, ownerHandle()).value_or(QString());
    if (chosen.isEmpty()) return;
    const QString target = project::withSlash(chosen) + project::stemOf(info.Path);
    // The folder chosen must not be the exported one or lie below it: exporting "/p/a" to "/p/a/b"
    // would have the copy run into its own output.
    if (project::fileops::isSameOrInside(chosen, info.Path)) {
        message(QStringLiteral("目标文件夹与源文件夹同源，不能导出！"), title, int(dialogs::Icon::Critical));
        return;
    }
    if (somethingAt(target)) {
        message(QStringLiteral("当前文件夹已经有同名文件夹，不能导出！"), title, int(dialogs::Icon::Critical));
        return;
    }
    if (const QString failed = project::fileops::copyFolder(info.Path, target); !failed.isEmpty()) {
        message(failed, title, int(dialogs::Icon::Critical));
        if (QFileInfo(target).isDir()) QDir(target).removeRecursively();
        return;
    }
    message(QStringLiteral("导出完毕"), title, int(dialogs::Icon::None));
}

// The node is taken out whatever the trash reported, then put back if the item is still on disk.
// The tree thus follows the disk and not the returned text.
void ProjectExplorer::DeleteSelected()
{
    QTreeWidgetItem* node = selectedNode();
    const NodeInfo info = GetNodeInfo(node);
    if (info.Type < 0) return;
    if (info.Type == kRootNode) {
        message(QStringLiteral("根目录不能删除!"), QStringLiteral("警告"), int(dialogs::Icon::Critical));
        return;
    }
    const QString title = QStringLiteral("确认删除");
    const dialogs::Answer answer = dialogs::service().messageBox(
        QStringLiteral("确实要把 “") + project::stemOf(info.Path) + QStringLiteral("”放入回收站？"), title,
        dialogs::Buttons::YesNo, dialogs::Icon::None, ownerHandle());
    if (answer != dialogs::Answer::Yes) return;
    const QString failed = project::fileops::moveToTrash(info.Path);
    QTreeWidgetItem* parent = node->parent();
    // Taken while the node is still in the tree. For the last child the index is one past the end
    // and child() gives null, which readdNode reads as "append".
    QTreeWidgetItem* next = parent ? parent->child(parent->indexOfChild(node) + 1) : nullptr;
    removeNode(node);
    // A file counts as present while its name exists, even as a broken link; a folder has to be a
    // folder still.
    const bool stillThere = info.Type == kFileNode ? somethingAt(info.Path) : QFileInfo(info.Path).isDir();
    if (stillThere) readdNode(info.Path, info.Type, parent, next);
    if (!failed.isEmpty()) message(failed, title, int(dialogs::Icon::Critical));
    // A node put back has its ordinary picture again, so a cut item needs its grey one anew. If
    // the clipboard's item left with the deleted node, this empties the clipboard.
    ReapplyCutMark();
}

void ProjectExplorer::RenameSelected()
{
    QTreeWidgetItem* node = selectedNode();
    const NodeInfo info = GetNodeInfo(node);
    // The comparison shuts out both the empty selection and the root, whose label is not a file
    // name to be changed.
    if (!tree_ || info.Type <= kRootNode) return;
    // A file is edited without its extension: "page.one.pg" shows as "page.one", cut at the last
    // dot. The node's tag keeps the full path meanwhile.
    QString text = node->text(0);
    if (const qsizetype dot = text.lastIndexOf(u'.'); dot >= 0) text.truncate(dot);
    node->setText(0, text);
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    // Set before the editor opens, so that code run by the edit already finds which node it
    // belongs to.
    editing_ = node;
    tree_->editItem(node);
    if (IME* ime = explorerIme()) ime->RollBack();
}

void ProjectExplorer::NewFolder()
{
    QTreeWidgetItem* selected = selectedNode();
    const NodeInfo info = GetNodeInfo(selected);
    if (!tree_ || info.Type < 0 || info.Type == kFileNode) return;
    const QString folder = targetFolderOf(selected);
    const QString path = folder + project::uniqueChildName(childTexts(selected), folder, QStringLiteral("新建文件夹"));
    // The folder is made on disk before it gets a node; on failure the tree has nothing to undo.
    if (!QDir().mkdir(path)) {
        message(QStringLiteral("%1: 无法创建文件夹").arg(QDir::toNativeSeparators(path)), QStringLiteral("新建文件夹"),
                int(dialogs::Icon::Critical));
        return;
    }
    QTreeWidgetItem* node = addFolderNode(path, selected, false);
    selected->setExpanded(true);
    // RenameSelected works on the selection and takes no node, so the new one has to be current
    // before the call.
    tree_->setCurrentItem(node);
    RenameSelected();
}

void ProjectExplorer::NewBlankPage()
{
    QTreeWidgetItem* selected = selectedNode();
    const NodeInfo info = GetNodeInfo(selected);
    if (!tree_ || info.Type < 0 || info.Type == kFileNode) return;
    const QString folder = targetFolderOf(selected);
    const QString path = folder + project::uniqueChildName(childTexts(selected), folder, QStringLiteral("新页面文件.pg"),
                                                           QStringLiteral(".pg"));
    // The empty page of the template GUID: each file made from it reads
    // with a fresh identity. Written only where nothing is.
    const pw::Ref<sheetcraft::Page> page = sheetcraft::modCreator::NewPage(
        sheetcraft::modCreator::templatePageGuid(), QStringLiteral("新页面"), 1024, 768, 0xFFFFFF);
    try {
        // NewOnly makes the write fail if the name has been taken since it was picked, instead of
        // replacing that file. A node is added only after a write that reported None.
        if (sheetcraft::modCreator::tryWritePageFile(path, page, std::nullopt,
                                                     sheetcraft::modCreator::PageFileWriteMode::NewOnly) !=
            sheetcraft::modCreator::PageFileWriteFailure::None)
            return;
    } catch (const pw::Error&) {
        return;
    }
    QTreeWidgetItem* node = AddNodeEx(path, selected, 4, false);
    if (!node) return;
    selected->setExpanded(true);
    tree_->setCurrentItem(node);
    RenameSelected();
}

void ProjectExplorer::RefreshSelected()
{
    if (QTreeWidgetItem* node = selectedNode()) RefreshNode(node);
}

// The dialog deletes itself when closed, so a caller must not delete it afterwards or keep the
// plain pointer beyond that. If no widget is found for the owner, it opens without a parent.
QWidget* ProjectExplorer::ShowProperties(const QString& path, int32_t owner)
{
    // The owner may be a window the layer adopted (the tree), not only a host.
    QWidget* parent = dialogs::ownerWidget(owner);
    if (!parent)
        if (const auto adopted = std::dynamic_pointer_cast<pw::window::AdoptedWidget>(
                pw::window::HostWindow::find(static_cast<pw::window::Handle>(owner))))
            parent = adopted->widget();
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("explorerProperties"));
    const QFileInfo info(path);
    dialog->setWindowTitle(project::lastComponent(path) + QStringLiteral(" 属性"));
    auto* form = new QFormLayout(dialog);
    qint64 size = 0;
    QString kind;
    if (info.isDir()) {
        kind = QStringLiteral("文件夹");
        // Adds up the whole subtree, hidden files included and links left out, so a linked file is
        // not counted. The walk runs to its end before the dialog shows, which takes time on a
        // large folder.
        QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) size += it.nextFileInfo().size();
    } else {
        // Judged by the name's extension alone; the content is not read.
        kind = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).comment();
        size = info.size();
    }
    // Sizes and times the Chinese way, whatever the system's locale.
    const QLocale locale(QLocale::Chinese, QLocale::China);
    const auto time = [&](const QDateTime& when) {
        return locale.toString(when.date(), QLocale::LongFormat) + QStringLiteral("，") +
               when.time().toString(QStringLiteral("HH:mm:ss"));
    };
    const auto row = [&](const char16_t* label, const QString& value) {
        auto* text = new QLabel(value, dialog);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(QString::fromUtf16(label), text);
    };
    row(u"名称：", project::lastComponent(path));
    row(u"类型：", kind);
    row(u"位置：", QDir::toNativeSeparators(project::folderOf(path)));
    row(u"大小：", QStringLiteral("%1 (%2 字节)").arg(locale.formattedDataSize(size)).arg(size));
    row(u"修改时间：", time(info.lastModified()));
    row(u"访问时间：", time(info.lastRead()));
    const QFile::Permissions p = info.permissions();
    QString rights;
    // Nine places in the order owner, group, others, with a dash for a missing right: mode 640
    // gives "rw-r-----".
    for (const auto& [bit, letter] : {std::pair{QFile::ReadOwner, 'r'}, {QFile::WriteOwner, 'w'}, {QFile::ExeOwner, 'x'},
                                      {QFile::ReadGroup, 'r'}, {QFile::WriteGroup, 'w'}, {QFile::ExeGroup, 'x'},
                                      {QFile::ReadOther, 'r'}, {QFile::WriteOther, 'w'}, {QFile::ExeOther, 'x'}})
        rights += p.testFlag(bit) ? QLatin1Char(letter) : QLatin1Char('-');
    row(u"权限：", rights);
    dialog->show();
    return dialog;
}

// ---- the clipboard and moves

void ProjectExplorer::CopySelected()
{
    // Only remembers the item; the file system is first touched by PasteHere, which uses the path
    // as it was at this moment.
    const NodeInfo info = GetNodeInfo(selectedNode());
    if (info.Type < 0) return;
    const QString title = QStringLiteral("复制");
    if (info.Type == kRootNode) {
        message(QStringLiteral("根目录不能复制，因为它不能往子目录中进行复制！"), title,
                int(dialogs::Icon::Information));
        return;
    }
    if (info.Type == kFileNode && kindOnDisk(info.Path) != 2) {
        message(QStringLiteral("“%1”不是普通文件，不能复制！").arg(info.Path), title, int(dialogs::Icon::Critical));
        return;
    }
    // The old clipboard is let go while the mode and item still describe it, since a cut node has
    // to get its normal picture back. ClearClipboard sets the mode to 0, so the next line does not
    // run a second time. It also disables the paste tool, which is why that is enabled last.
    if (clipboardMode_ == 2) ClearClipboard(FindNode(nullptr, clipboardItem_.Path, clipboardItem_.Type));
    if (clipboardMode_ == 1) ClearClipboard(nullptr);
    clipboardMode_ = 1;
    clipboardItem_ = info;
    setPasteEnabled(true);
}

void ProjectExplorer::CutSelected()
{
    QTreeWidgetItem* node = selectedNode();
    const NodeInfo info = GetNodeInfo(node);
    if (info.Type < 0) return;
    if (info.Type == kRootNode) {
        message(QStringLiteral("根目录不能剪切！"), QStringLiteral("剪切"), int(dialogs::Icon::Information));
        return;
    }
    // Cutting the same item again changes nothing; its node is already grey.
    if (clipboardMode_ == 2 && project::sameNodeInfo(clipboardItem_, info)) return;
    if (clipboardMode_ == 2) ClearClipboard(FindNode(nullptr, clipboardItem_.Path, clipboardItem_.Type));
    if (clipboardMode_ == 1) ClearClipboard(nullptr);
    if (images_) {
        const QString normal = IconIndex(info.Path, info.Type < kFileNode);
        // Brought to 32-bit ARGB for greying, then to the list's size if it differs, so the cut
        // picture fits among the others.
        QImage picture = images_->picture(normal).toImage().convertToFormat(QImage::Format_ARGB32);
        if (picture.size() != images_->imageSize()) picture = picture.scaled(images_->imageSize());
        images_->add(kCutIcon, QPixmap::fromImage(project::greyed(picture)));
        // The key stays the same from one cut to the next while the picture changes. The cached
        // icon must go before setNodeImage, or the node could be shown with the grey picture of an
        // earlier item. The cache is keyed by the case-folded name.
        icons_.remove(kCutIcon.toCaseFolded());
        setNodeImage(node, kCutIcon);
    }
    clipboardMode_ = 2;
    clipboardItem_ = info;
    setPasteEnabled(true);
}

// The node may be null when the cut item is no longer in the tree. clipboardItem_ keeps its old
// value, so it means something only while the mode is not 0.
void ProjectExplorer::ClearClipboard(QTreeWidgetItem* node)
{
    if (clipboardMode_ == 0) return;
    if (clipboardMode_ == 2) {
        // The node is moved to its normal key first; the shared grey picture can then be removed
        // without a node still pointing at it.
        if (node) setNodeImage(node, IconIndex(clipboardItem_.Path, clipboardItem_.Type < kFileNode));
        if (images_) images_->remove(kCutIcon);
        icons_.remove(kCutIcon.toCaseFolded());
    }
    setPasteEnabled(false);
    clipboardMode_ = 0;
}

// Called after nodes were removed or made again. An item no longer in the tree empties the
// clipboard, for a copy as well as for a cut.
void ProjectExplorer::ReapplyCutMark()
{
    if (clipboardMode_ == 0) return;
    QTreeWidgetItem* node = FindNode(nullptr, clipboardItem_.Path, clipboardItem_.Type);
    if (!node) {
        ClearClipboard(nullptr);
        return;
    }
    if (clipboardMode_ == 2) setNodeImage(node, kCutIcon);
}

void ProjectExplorer::PasteHere()
{
    QTreeWidgetItem* selected = selectedNode();
    const NodeInfo here = GetNodeInfo(selected);
    if (clipboardMode_ == 0 || here.Type < 0 || here.Type == kFileNode) return;
    const QString title = QStringLiteral("黏贴");
    const QString source = clipboardItem_.Path;
    const QString target = targetFolderOf(selected) + project::lastComponent(source);
    const bool isFile = clipboardItem_.Type == kFileNode;
    if (isFile) {
        // Pasting "/p/a/x.pg" into "/p/a" gives the same path again. Tested ahead of somethingAt,
        // which would be true as well but give the less exact message.
        if (source == target) {
            message(QStringLiteral("目标文件与源文件同源，不能黏贴！"), title, int(dialogs::Icon::Critical));
            return;
        }
        if (somethingAt(target)) {
            message(QStringLiteral("当前文件夹已经有同名文件，不能黏贴！"), title, int(dialogs::Icon::Critical));
            return;
        }
    } else {
        // Into itself or below it: a copy would never end.
        if (source == target || project::fileops::isSameOrInside(targetFolderOf(selected), source)) {
            message(QStringLiteral("目标文件夹与源文件夹同源，不能黏贴！"), title, int(dialogs::Icon::Critical));
            return;
        }
        if (somethingAt(target)) {
            message(QStringLiteral("当前文件夹已经有同名文件夹，不能黏贴！"), title, int(dialogs::Icon::Critical));
            return;
        }
    }
    QString failed;
    // Mode 1 copies and leaves the source; the remaining mode, 2, moves it. Both run only after
    // the target was found free.
    if (clipboardMode_ == 1)
        failed = isFile ? project::fileops::copyFile(source, target, false) : project::fileops::copyFolder(source, target);
    else
        failed = project::fileops::move(source, target);
    if (!failed.isEmpty()) {
        message(failed, title, int(dialogs::Icon::Critical));
        // Only a half-made folder copy is cleared away. After a failed move the target is left
        // alone, as it may hold what is no longer at the source.
        if (!isFile && clipboardMode_ == 1 && QFileInfo(target).isDir()) QDir(target).removeRecursively();
        return;
    }
    if (isFile) {
        if (!somethingAt(target)) return;
        AddNode(target, selected, 4, false);
    } else {
        if (!QFileInfo(target).isDir()) return;
        addFolderNode(target, selected, true);
    }
    // A copy can be pasted once; the clipboard is then empty. There is no grey node or picture to
    // undo here.
    if (clipboardMode_ == 1) {
        clipboardMode_ = 0;
        setPasteEnabled(false);
        return;
    }
    // The rest deals with the node a cut item came from. It may be gone already, and then emptying
    // the clipboard is all that is left to do.
    QTreeWidgetItem* old = FindNode(nullptr, clipboardItem_.Path, clipboardItem_.Type);
    const NodeInfo item = clipboardItem_;
    // Must precede removeNode, because it sets the picture of the old node.
    ClearClipboard(old);
    if (!old) return;
    QTreeWidgetItem* parent = old->parent();
    QTreeWidgetItem* next = parent ? parent->child(parent->indexOfChild(old) + 1) : nullptr;
    removeNode(old);
    // If the source is still on disk after the move, its node returns to its old place, now with
    // the normal picture.
    const bool survived = item.Type == kFileNode ? somethingAt(item.Path) : QFileInfo(item.Path).isDir();
    if (survived) readdNode(item.Path, item.Type, parent, next);
}

// The drop inside the tree. A taken name or a folder dropped into itself is refused without a
// message; a failed move is reported. After removeNode the source pointer must not be used, so the
// later steps work from the copy in info.
void ProjectExplorer::MoveNode(QTreeWidgetItem* source, QTreeWidgetItem* targetFolder)
{
    const NodeInfo info = GetNodeInfo(source);
    const NodeInfo folder = GetNodeInfo(targetFolder);
    if (info.Type <= kRootNode || folder.Type < 0) return;
    const QString target = targetFolderOf(targetFolder) + project::lastComponent(info.Path);
    // Also covers a drop onto the item's present parent: "/p/a/x.pg" dropped on "/p/a" has itself
    // as target, which exists, so nothing happens.
    if (somethingAt(target)) return;
    if (info.Type != kFileNode && project::fileops::isSameOrInside(folder.Path, info.Path)) return;
    if (const QString failed = project::fileops::move(info.Path, target); !failed.isEmpty()) {
        message(failed, QStringLiteral("移动"), int(dialogs::Icon::Critical));
        return;
    }
    if (info.Type == kFileNode) {
        if (!somethingAt(target)) return;
        AddNode(target, targetFolder, 4, false);
        removeNode(source);
        // The move may have taken the clipboard's item with it. If its old path no longer has a
        // node, the clipboard is emptied, so a later paste does not look for a path that has
        // moved.
        ReapplyCutMark();
        return;
    }
    if (!QFileInfo(target).isDir()) return;
    addFolderNode(target, targetFolder, true);
    QTreeWidgetItem* parent = source->parent();
    // Read after the new folder node is in place and before the old one goes, so it names the
    // neighbour as the tree stands now.
    QTreeWidgetItem* next = parent ? parent->child(parent->indexOfChild(source) + 1) : nullptr;
    removeNode(source);
    if (QFileInfo(info.Path).isDir()) readdNode(info.Path, info.Type, parent, next);
    ReapplyCutMark();
}

}  // namespace pagewright::shell
