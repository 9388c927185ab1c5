// Previewing a package and packing a start page, from the main window.

#include "pagewright/shell/DialogSeams.h"
#include "pagewright/shell/Seams.h"
#include "pagewright/project/modCompile.h"
#include "pagewright/shell/ProgramValues.h"
#include "pagewright/shell/frmMain.h"
#include "pagewright/shell/frmPageViewer.h"

#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/IDataStorage.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/modCreator.h"

#include "platform/widgets/CommandBar.h"
#include "platform/window/AdoptedWidget.h"
#include "platform/window/Dialogs.h"

#include <QEventLoop>
#include <QFileInfo>

namespace pagewright::shell {

namespace {

namespace dialogs = pw::window::dialogs;

const QString kCorruptPackage = QStringLiteral("所选择的文件已损坏，或是格式不正确！预演失败！");

// The native handle of the adopted window around the widget, which the file choosers and message
// boxes take as owner; -1 when the widget has none.
int32_t previewOwnerOf(QWidget* widget)
{
    const auto window = pw::window::AdoptedWidget::of(widget);
    return window ? int32_t(window->handle()) : -1;
}

// A stored flag text as a Boolean: "True"/"False" in any case or a
// number; anything else answers nothing.
std::optional<bool> packageFlagOf(const QString& text)
{
    // " true " gives true, "0" gives false and "-1" gives true. A word such as "maybe" gives no
    // value, which lets the caller leave the button as it is instead of reading it as false.
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    if (const std::optional<double> n = pw::text::parseNumber(t)) return *n != 0;
    return std::nullopt;
}

// Both the open and the save chooser start here: in the folder of the last previewed choice, or in
// the provider's user folder while none is remembered.
QString chooserFolder()
{
    const QString last = values().lastFileFolder;
    return last.isEmpty() ? sheetcraft::uiStatic()->DataProvider()->UsersPath() : last;
}

}  // namespace

void frmMain::ChoosePackageToPreview()
{
    dialogs::OpenRequest request;
    request.title = QStringLiteral("选择打包文件");
    request.filter = QStringLiteral("打包文档|*.pgst;*.pgst2");
    request.filterIndex = 1;
    request.folder = chooserFolder();
    request.mustExist = true;
    request.owner = previewOwnerOf(this);
    request.view = dialogs::FileView::Thumbnails;  // the list view command 28717
    const dialogs::OpenResult chosen = dialogs::service().open(request);
    // A cancelled chooser ends here, before the remembered folder is touched.
    if (chosen.files.isEmpty() || chosen.files.first().isEmpty()) return;
    // The folder is stored before the preview runs, so it is remembered even when the package
    // turns out to be unreadable.
    values().lastFileFolder = QFileInfo(chosen.files.first()).absolutePath();
    PreviewPackage(chosen.files.first());
}

void frmMain::PreviewPackage(const QString& path)
{
    const pw::Ref<sheetcraft::UIStatic> ui = sheetcraft::uiStatic();
    const pw::Ref<sheetcraft::DataProvider> provider = ui->DataProvider();
    if (!provider->LoadStorage(path)) {
        dialogs::service().messageBox(kCorruptPackage, QString(), dialogs::Buttons::Ok, dialogs::Icon::None,
                                      previewOwnerOf(this));
        return;
    }
    // From here on, every way out closes the package and gives the
    // provider its folder back, errors included.
    struct Restore {
        // The guard is declared before the store, the page and the event loop, so C++ destroys it
        // after them: the package closes only once those locals have let go of it.
        frmMain& main;
        pw::Ref<sheetcraft::DataProvider> provider;
        ~Restore()
        {
            // The package is closed before LoadPath points the provider back at its default
            // folder. Keep that order, because Storage() is asked for the package that is still
            // loaded.
            if (const pw::Ref<sheetcraft::IDataStorage> store = provider->Storage()) store->CloseIt();
            main.packagePreview_ = nullptr;
            provider->LoadPath(provider->DefaultPath());
            main.Ab().setToolVisible(QStringLiteral("btnWsSaveAs"), true);
        }
    } restore{*this, provider};

    const pw::Ref<sheetcraft::IDataStorage> store = provider->Storage();
    ui->LetMode(0);
    // A missing or non-numeric entry counts as 0 and so turns high quality off; "1" turns it on.
    ui->LetIsHighQuality(pw::text::parseNumber(store->GetItemText(pw::Variant(QStringLiteral("IsHighQuality"))))
                             .value_or(0) != 0);
    // The stored flag is a prohibition, hence the negation below: "True" hides the save-as button
    // and "False" shows it. The guard shows the button again afterwards, so the setting lasts for
    // one preview.
    const QString canNotSaveAs = store->GetItemText(pw::Variant(QStringLiteral("CanNotSaveAs")));
    if (!canNotSaveAs.isEmpty())
        if (const std::optional<bool> flag = packageFlagOf(canNotSaveAs))
            ab_->setToolVisible(QStringLiteral("btnWsSaveAs"), !*flag);
    const pw::Variant bytes = store->GetItemBytes(pw::Variant(project::modCompile::startPageKey()));
    // An answer that is not a byte array is treated like an empty one. Both end the preview
    // without a message, while bytes that yield no page are reported as a corrupt package.
    const QByteArray data = bytes.isByteArray() ? bytes.toBytes() : QByteArray();
    if (data.isEmpty()) return;
    const sheetcraft::modCreator::PageFileRead read =
        sheetcraft::modCreator::readPageBytes(data, pw::Variant(provider));
    pw::Ref<sheetcraft::Page> page = read.page;
    if (!page) {
        dialogs::service().messageBox(kCorruptPackage, QString(), dialogs::Buttons::Ok, dialogs::Icon::None,
                                      previewOwnerOf(this));
        return;
    }
    if (!page->PassWord().isEmpty() && !page->IsUnlocked()) {
        // A cancelled box returns no answer, which is refused with the same message as a wrong
        // password.
        const std::optional<QString> answer =
            dialogs::service().inputBox(QStringLiteral("该页面需要密码才能访问，请输入密码"),
                                        QStringLiteral("输入密码"), QString(), true, previewOwnerOf(this));
        if (!answer || answer->compare(page->PassWord(), Qt::CaseInsensitive) != 0) {
            dialogs::service().messageBox(QStringLiteral("密码不正确，拒绝访问！"), QStringLiteral("警告"),
                                          dialogs::Buttons::Ok, dialogs::Icon::Critical, previewOwnerOf(this));
            return;
        }
        // The page keeps its password; the mark spares it a second question.
        page->MarkUnlocked();
    }
    // The page gets the package's provider and its start page key before the viewer loads it, so
    // that whatever it looks up through them while loading refers to this package.
    page->SetDataProvider(provider);
    page->LetUrl(project::modCompile::startPageKey());

    auto* preview = new frmPageViewer;
    // The window deletes itself when it closes. That deletion emits destroyed, the signal that
    // ends the wait below.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    packagePreview_ = preview;
    preview->InitDesigner(nullptr);
    preview->LoadPageIntoViewer(page, sheetcraft::qoView, true, QString(), -1, -1);
    // Modal: the main window waits here until the preview closes.
    QEventLoop waiting;
    // Connected before show(), so that a window closed early cannot be missed.
    connect(preview, &QObject::destroyed, &waiting, &QEventLoop::quit);
    preview->setWindowModality(Qt::ApplicationModal);
    preview->show();
    // A quit sent before exec() has no effect on the loop. If the window has already gone and the
    // member is null, waiting here would never end, so the wait is skipped.
    if (packagePreview_) waiting.exec();
}

// Returns Pack's problem text, which is empty on success. The callback puts the package file into
// the explorer, and does nothing when there is no main window or no folder view.
QString packIntoExplorer(const QString& startPage, const QString& target, bool highQuality)
{
    return project::modCompile::Pack(startPage, target, highQuality, [](const QString& packageFile) {
        if (frmMain* main = frmMain::instance(); main && main->FolderView()) main->FolderView()->AddFile(packageFile);
    });
}

void frmMain::mFolderView_CompileFile(const QString& sFile)
{
    dialogs::SaveRequest request;
    request.title = QStringLiteral("请选择打包文件存放路径");
    request.filter = QStringLiteral("打包文档|*.pgst");
    request.filterIndex = 1;
    request.folder = chooserFolder();
    request.overwritePrompt = true;
    request.owner = previewOwnerOf(this);
    const QString target = dialogs::service().save(request).file;
    // Nothing happens when the chooser is cancelled or when no pack function has been set.
    if (target.isEmpty() || !laterDialogs().pack) return;
    // The main window takes no input while packing runs. It must be enabled again on both ways
    // out, which is why the catch block does so before passing the error on.
    setEnabled(false);
    QString problem;
    try {
        problem = laterDialogs().pack(sFile, target, true);
    } catch (...) {
        setEnabled(true);
        throw;
    }
    // Enabled before the result is shown, since the message box has this window as its owner.
    setEnabled(true);
    if (!problem.isEmpty())
        dialogs::service().messageBox(problem, QStringLiteral("提示"), dialogs::Buttons::Ok, dialogs::Icon::None,
                                      previewOwnerOf(this));
    else
        dialogs::service().messageBox(QStringLiteral("打包完毕"), QString(), dialogs::Buttons::Ok, dialogs::Icon::None,
                                      previewOwnerOf(this));
}

}  // namespace pagewright::shell
