// The main window's commands: the bar's tool clicks, the format band's
// edit fields, the preview of the current page, and the property grid's
// events handed to the page window in front.

#include "pagewright/shell/DialogSeams.h"
#include "pagewright/shell/ProgramValues.h"
#include "pagewright/shell/frmMain.h"
#include "pagewright/shell/frmPageViewer.h"

#include "pagewright/project/PropList.h"
#include "pagewright/winlib/Screen.h"

#include "keelbase/core/VarTypeStatic.h"
#include "sheetcraft/model/UIStatic.h"

#include "platform/Error.h"
#include "platform/GuidText.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/KeyedTabStrip.h"
#include "platform/widgets/PropertyGrid.h"
#include "platform/window/AdoptedWidget.h"
#include "platform/window/Dialogs.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace pagewright::shell {

namespace {

namespace dialogs = pw::window::dialogs;

// The QPointer turns null by itself when the window is destroyed, so instance() never returns a
// dangling window.
QPointer<frmMain>& mainWindowSlot()
{
    static QPointer<frmMain> window;
    return window;
}

// Gives -1 for a widget that has no window of the window layer.
int32_t ownerHandleOf(QWidget* widget)
{
    const auto window = pw::window::AdoptedWidget::of(widget);
    return window ? int32_t(window->handle()) : -1;
}

bool startsWithNoCase(const QString& name, const char* prefix)
{
    return name.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

// The 17 object tools, which reach the package preview while one runs.
bool isObjectTool(const QString& name)
{
    // Compared exactly, case included, so the odd spellings are part of the keys: change one here
    // only together with the bar's tool name.
    static const char* const tools[] = {
        "btnWsDeletePagePwd", "btnWsEditTemplete",    "btnWsSaveAsPage",       "btnWsCancelCombinate",
        "btnWsCombinate",     "btnWsSePagetPwd",      "btnWsSetPageProp",      "btnWsSetPicFileSize",
        "btnWsCancelAggregate", "btnWsAggregate",     "btnWsEditLinked",       "btnWsExternalEdit",
        "btnWsFormatAndContent", "btnWsDeleteLink",   "btnWsAddChildPage",     "btnWsSetLink",
        "btnWsSaveAs"};
    for (const char* tool : tools)
        if (name == QLatin1String(tool)) return true;
    return false;
}

// A 32-bit colour number (0x00BBGGRR) and a Qt colour value.
QRgb rgbOfColorNumber(int32_t bgr)
{
    // 0x00C08040 gives red 0x40, green 0x80 and blue 0xC0. The top byte is dropped.
    const auto v = uint32_t(bgr);
    return qRgb(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}
// The reverse packing: red 0x40, green 0x80 and blue 0xC0 give 0x00C08040 again. Alpha is left
// out, so the number is never negative.
int32_t colorNumberOfRgb(QRgb rgb) { return int32_t(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16)); }

}  // namespace

frmMain* frmMain::instance() { return mainWindowSlot().data(); }

void frmMain::registerInstance(frmMain* window) { mainWindowSlot() = window; }

// Builds the grid inside plList_ and gives it the choosers it needs for colours, fonts and picture
// files. Each chooser asks for the owner handle when it opens, not now, and the grid's events look
// up the front page window each time, so they follow the user from page to page.
void frmMain::buildPropertyGrid()
{
    auto* column = new QVBoxLayout(plList_);
    column->setContentsMargins(0, 0, 0, 0);
    grid_ = new pw::widgets::PropertyGrid(plList_);
    grid_->setObjectName(QStringLiteral("Pl"));
    column->addWidget(grid_);
    pw::widgets::PropertyGridChoosers choosers;
    choosers.color = [this](int32_t initial) -> std::optional<int32_t> {
        const dialogs::ColorResult chosen = dialogs::service().color(rgbOfColorNumber(initial), {}, ownerHandleOf(this));
        // No value means the user cancelled, which is distinct from choosing black, number 0.
        if (!chosen.color) return std::nullopt;
        return colorNumberOfRgb(*chosen.color);
    };
    choosers.font = [this](const pw::Ref<pw::StdFont>& initial) {
        return dialogs::service().font(initial, ownerHandleOf(this));
    };
    choosers.pictureFile = [this] {
        dialogs::OpenRequest request;
        request.title = QStringLiteral("选择图片");
        request.filter = QStringLiteral("图片文件|*.bmp;*.jpg;*.jpeg;*.gif;*.png|所有文件|*.*");
        request.folder = values().lastFileFolder;
        request.owner = ownerHandleOf(this);
        const dialogs::OpenResult chosen = dialogs::service().open(request);
        // A cancelled chooser leaves the remembered folder as it was.
        if (chosen.files.isEmpty()) return QString();
        // The next file chooser that reads lastFileFolder starts where this picture was found.
        values().lastFileFolder = QFileInfo(chosen.files.first()).absolutePath();
        return chosen.files.first();
    };
    grid_->setChoosers(choosers);

    // The grid's three events go to the page window in front.
    connect(grid_, &pw::widgets::PropertyGrid::valueChanged, this, [this](pw::widgets::PropertyRow* row) {
        // With no page window in front the event is dropped.
        if (frmPageViewer* viewer = SelectedPageWindow()) viewer->ForwardPropertyChanged(row);
    });
    // The value and the cancel flag belong to the emitter, so they must be dealt with while the
    // signal is still running; a direct call within one thread does that.
    connect(grid_, &pw::widgets::PropertyGrid::valueChanging, this,
            [this](pw::widgets::PropertyRow* row, pw::Variant* value, bool* cancel) {
                if (frmPageViewer* viewer = SelectedPageWindow()) viewer->ForwardPropertyValidate(row, *value, *cancel);
            });
    connect(grid_, &pw::widgets::PropertyGrid::buttonClicked, this, [this](pw::widgets::PropertyRow* row) {
        if (frmPageViewer* viewer = SelectedPageWindow()) viewer->ForwardButtonClick(row);
    });
}

pw::Ref<sheetcraft::IPropList> frmMain::PropList()
{
    // Made on the first call and then kept, bound to the grid of that moment, so buildPropertyGrid
    // must have run before.
    if (!propList_) propList_ = pagewright::modPropList::NewPropList(grid_);
    return propList_;
}

frmPageViewer* frmMain::PackagePreviewWindow() const { return packagePreview_.data(); }

void frmMain::setPackagePreviewWindow(frmPageViewer* window) { packagePreview_ = window; }

// Picks the command by testing names from top to bottom, first match only; an unknown name does
// nothing. Whole names are compared with case, most prefixes without. A new whole name must stand
// above any prefix that covers it: "btnExit", say, would otherwise go to EditCommand through
// "btnE".
void frmMain::OnToolClick(const QString& name)
{
    frmPageViewer* viewer = SelectedPageWindow();
    frmPageViewer* preview = PackagePreviewWindow();
    LaterDialogs& later = laterDialogs();
    // Only pw::Error is turned into a message box; other exceptions pass through to the caller.
    try {
        if (name == u"btnVMusicBox") {
            // The entries of laterDialogs are optional functions, so each is tested before it is
            // called; an unset one makes the tool do nothing.
            if (later.showMusic) {
                later.showMusic(false);
                if (values().application) values().application->LetIsMusicBoxLoaded(true);
            }
        } else if (name == u"btnVNavigator") {
            pw::widgets::Tool* tool = ab_->tool(name);
            // The new state is the opposite of the tool's check mark; a tool missing from the bar
            // counts as unchecked, so the navigator is shown.
            setNavigatorVisible(!(tool && tool->data().checked));
        } else if (name == u"btnFNew") {
            StartNewPage();
        } else if (name == u"btnFOpen") {
            ChooseAndOpenPage();
        } else if (name == u"btnFSave") {
            SaveCurrentPage();
        } else if (name == u"btnFSaveAs") {
            if (viewer) viewer->SavePageAs();
        } else if (name == u"btnFCompileOption" || name == u"btnFOption") {
        } else if (name == u"btnFCompile") {
            if (later.compile) later.compile(QString());
        } else if (name == u"btnFPreview") {
            PreviewCurrentPage();
        } else if (name == u"btnFPreplay") {
            ChoosePackageToPreview();
        } else if (name == u"btnFExit") {
            // The way out asks about changed pages first, and may be cancelled.
            closeProgram();
        } else if (isObjectTool(name)) {
            // A running package preview takes these commands ahead of the page window in front.
            if (frmPageViewer* target = preview ? preview : viewer) target->ObjectCommand(name);
        } else if (startsWithNoCase(name, "btnE")) {
            if (viewer) viewer->EditCommand(name);
        } else if (startsWithNoCase(name, "btnInsert")) {
            if (viewer) viewer->InsertObject(name);
        } else if (startsWithNoCase(name, "btnFm")) {
            if (viewer) viewer->FormatCommand(name);
        } else if (startsWithNoCase(name, "btnPP")) {
            if (preview) preview->PreplayToolCommand(name);
        } else if (name == u"btnVDrawGrid") {
            // Ignored while a package preview runs, leaving the check mark as it was.
            if (!preview && viewer) {
                pw::widgets::Tool* tool = ab_->tool(name);
                const bool on = !(tool && tool->data().checked);
                // The mark and the page's grid are set from the same value, which keeps the two in
                // step.
                ab_->setToolChecked(name, on);
                viewer->LetDrawGrid(on);
            }
        } else if (name == u"btnFSetScreen") {
            if (values().application) {
                pagewright::Screen& screen = values().application->Screen();
                screen.SetIt(screen.OldWidth(), screen.OldHeight(), true);
            }
        } else if (name.startsWith(QLatin1String("btnCtlVB"))) {
            // Cuts the eight characters of "btnCtlVB": "btnCtlVBTextBox" inserts "VB.TextBox".
            if (viewer) viewer->InsertVBControl(QStringLiteral("VB.") + name.mid(8));
        } else if (name == u"btnCtlActiveX") {
            const pw::Ref<pw::Object> chosen = later.chooseActiveX ? later.chooseActiveX() : nullptr;
            // The front page is asked for again, because it may have changed or closed while the
            // chooser was open, which would leave viewer out of date.
            if (chosen && SelectedPageWindow()) SelectedPageWindow()->InsertActiveXControl(chosen);
        } else if (name == u"btnFPPublish") {
            // After the click has returned, so the bar's event is complete
            // before the dialog's own loop starts.
            QTimer::singleShot(0, this, [this] { ShowPublish(); });
        } else if (name == u"btnFHome") {
            const QString start = values().startPageName;
            if (!start.isEmpty()) OpenRemotePage(values().serverHost, values().remotePagePort, start, true);
        }
    } catch (const pw::Error& e) {
        // A command that fails changes nothing more; say why.
        dialogs::service().messageBox(e.description(), QStringLiteral("提示"), dialogs::Buttons::Ok,
                                      dialogs::Icon::Critical, ownerHandleOf(this));
    }
}

void frmMain::ShowPublish()
{
    if (laterDialogs().publish) laterDialogs().publish();
}

// Opens the current page a second time in the opposite mode: from a viewing window a design
// window, from any other mode a viewing one. The new window gets the same page object, not a copy.
void frmMain::PreviewCurrentPage()
{
    frmPageViewer* viewer = SelectedPageWindow();
    if (!viewer || !viewer->designerReady()) return;
    // Must come before LoadedPage; a window that is only viewing is taken as it stands.
    if (viewer->EditMode() != sheetcraft::qoView) viewer->ReadData();
    const int32_t mode = viewer->EditMode();
    pw::Ref<sheetcraft::Page> page = viewer->LoadedPage();
    if (!page) return;
    // A page without a password, or one already unlocked, goes straight through.
    if (!page->PassWord().isEmpty() && !page->IsUnlocked()) {
        const std::optional<QString> answer =
            dialogs::service().inputBox(QStringLiteral("该页面需要密码才能访问，请输入密码"),
                                        QStringLiteral("输入密码"), QString(), true, ownerHandleOf(this));
        // Cancelling counts as a wrong answer, and letter case does not matter.
        if (!answer || answer->compare(page->PassWord(), Qt::CaseInsensitive) != 0) {
            dialogs::service().messageBox(QStringLiteral("密码不正确，拒绝访问！"), QStringLiteral("警告"),
                                          dialogs::Buttons::Ok, dialogs::Icon::Critical, ownerHandleOf(this));
            return;
        }
        // The page keeps its password (the design window saves it); the
        // mark spares this run of the program a second question.
        page->MarkUnlocked();
    }
    const bool design = mode == sheetcraft::qoView;
    const QString caption = page->Caption() + (design ? QStringLiteral("(设计)") : QStringLiteral("(预览)"));
    // The new GUID text gives every preview an identifier of its own, even for the same page.
    addPageWindow(pw::newGuidText(), caption, page, design ? sheetcraft::qoEdit : sheetcraft::qoView, true);
}

void frmMain::OnToolEditFocus(const QString& name, const QString& text)
{
    // Remembers the field and its text on entry, such as "btnFmObjectX|12", for OnToolEditFocusOut
    // to compare with. Other tools leave the tag alone.
    if (name.startsWith(QLatin1String("btnFmObject"))) toolEditTag_ = name + u'|' + text;
}

// Ends an edit begun in OnToolEditFocus: a changed number is applied to the page in front, and
// text that is not a number is replaced by the old value.
void frmMain::OnToolEditFocusOut(const QString& name, const QString& text)
{
    if (toolEditTag_.isEmpty()) return;
    // Emptied before anything else runs, so a second focus-out caused by the work below finds
    // nothing to do.
    const QString tag = std::exchange(toolEditTag_, QString());
    // The first bar is the separator, so the text may contain bars but a tool name may not.
    const qsizetype bar = tag.indexOf(u'|');
    const QString toolName = tag.left(bar);
    // If another field reports the loss of focus, or the tool has gone, the edit is dropped.
    if (toolName != name || !ab_->tool(toolName)) return;
    const QString previous = tag.mid(bar + 1).trimmed();
    const QString now = text.trimmed();
    // A field that was blank on entry is neither applied nor put back.
    if (previous.isEmpty()) return;
    pw::Variant typed(now);
    if (keelbase::VarTypeStatic().IsNumericEx(typed)) {
        // Compared as text, not as numbers: "12" to "15" is applied, "12" to " 12 " is not,
        // because both were trimmed.
        if (now.compare(previous, Qt::CaseInsensitive) != 0)
            if (frmPageViewer* viewer = SelectedPageWindow()) viewer->ApplyToolEdit(toolName, previous, now);
        return;
    }
    if (pw::widgets::Tool* definition = ab_->tool(toolName)) definition->setText(previous);
    // A tool can stand in several places on the bar, so the old text goes back into each of them
    // as well as the definition.
    for (pw::widgets::Tool* placement : ab_->placements(toolName)) placement->setText(previous);
}

}  // namespace pagewright::shell
