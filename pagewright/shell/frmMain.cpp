/*
 * Builds and runs the program's main window: a command bar, a navigator with the file explorer,
 * and a strip of tabs that hold the page windows. The constructor only makes and wires the
 * widgets; Form_Load then starts the libraries, restores nothing it did not start itself, and
 * shows the window, so it has to run before a page is opened. Page files from the open dialog, the
 * explorer, the command line and the instance channel go through OpenPageFile and ShowPage to
 * addPageWindow, while new pages enter at addPageWindow directly. The selected tab decides which
 * editing bands and tools the bar offers. Closing goes from closeEvent through closeProgram, which
 * may still refuse, to Form_Unload, whose last step ends the process.
 */
#include "pagewright/shell/frmMain.h"

#include "pagewright/shell/BarLayout.h"
#include "pagewright/shell/PictureStore.h"
#include "pagewright/shell/ProgramValues.h"
#include "pagewright/shell/frmPageViewer.h"
#include "pagewright/winlib/mSkinner.h"
#include "pagewright/winlib/mduExceptionHandler.h"
#include "pagewright/winlib/modProcess.h"

#include "layerdeck/layers/Global.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/UnDoReDoList.h"
#include "sheetcraft/model/modCreator.h"

#include "platform/Error.h"
#include "platform/GuidText.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/KeyedTabStrip.h"
#include "platform/window/AdoptedWidget.h"
#include "platform/window/Dialogs.h"
#include "platform/window/WidgetHost.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pagewright::shell {

namespace {

namespace dialogs = pw::window::dialogs;

// The top strip's height in pixels (735 twips).
constexpr int kTopStripHeight = 49;
// Shared by two single-shot timers, Tmr_ for the command-line page and Tmr2_ for the new-page
// dialog. Both put work off to the event loop, so it does not run inside the call that asked for
// it.
constexpr int kTimerMs = 100;

// Returns a reference to the one stored function, so setProcessEnder replaces it by plain
// assignment and Form_Unload calls whatever is there at that moment.
std::function<void()>& processEnder()
{
    static std::function<void()> ender = [] { pagewright::modProcess::KillOwnProcess(); };
    return ender;
}

// The owner handle passed to the message boxes and choosers. A widget that was never adopted gives
// -1; the constructor adopts the main window first, so its dialogs get a real owner.
int32_t handleOf(QWidget* widget)
{
    const auto window = pw::window::AdoptedWidget::of(widget);
    return window ? int32_t(window->handle()) : -1;
}

// The wait cursor for an open, put back on every way out.
struct BusyCursor {
    // Override cursors form a stack in Qt, so each push here needs exactly the one pop in the
    // destructor. Nested instances are fine, and an early return or an exception cannot leave the
    // wait cursor behind.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// One of the edit band's undo and redo buttons as the shared undo list sees
// it. The list outlives any main window, so the button is found by name on
// each call and a closed window is simply no longer updated.
class MainBarUnDoReDoTool final : public sheetcraft::IUnDoReDoTool {
public:
    MainBarUnDoReDoTool(pw::widgets::CommandBar* bar, QString toolName) : bar_(bar), toolName_(std::move(toolName)) {}
    void LetEnabled(bool value) override
    {
        if (pw::widgets::Tool* t = placement()) t->setEnabled(value);
    }
    void LetToolTipText(const QString& value) override
    {
        if (pw::widgets::Tool* t = placement()) t->setTip(value);
    }

private:
    // Looks the button up anew and gives null when the bar is gone, or the band or the button is
    // missing. Both callers test for that, so an update then does nothing.
    pw::widgets::Tool* placement() const
    {
        pw::widgets::Band* band = bar_ ? bar_->band(QStringLiteral("tbEdit")) : nullptr;
        return band ? band->tool(toolName_) : nullptr;
    }
    // A QPointer turns null by itself when the bar is destroyed; a plain pointer would dangle,
    // because the undo list keeps this object longer than the window lives.
    QPointer<pw::widgets::CommandBar> bar_;
    QString toolName_;
};

}  // namespace

// Makes the window without showing it or opening anything. The timers are only configured here:
// Form_Load starts Tmr_ and StartNewPage starts Tmr2_. The channel may be null, and then no
// hand-over is listened for.
frmMain::frmMain(const QString& commandLineFile, pw::desktop::instance::InstanceChannel* channel, QWidget* parent)
    : QMainWindow(parent), commandLineFile_(commandLineFile), channel_(channel)
{
    pw::window::AdoptedWidget::adopt(this);
    registerInstance(this);
    buildWindow();
    Tmr_.setSingleShot(true);
    Tmr_.setInterval(kTimerMs);
    connect(&Tmr_, &QTimer::timeout, this, [this] { Tmr_Timer(); });
    Tmr2_.setSingleShot(true);
    Tmr2_.setInterval(kTimerMs);
    connect(&Tmr2_, &QTimer::timeout, this, [this] { Tmr2_Timer(); });
}

frmMain::~frmMain()
{
    // An edit field losing the focus as the window goes reports to no one.
    if (ab_) ab_->disconnect(this);
    // Page windows end before the bar and the tabs they talk to.
    if (tabWorkArea_) tabWorkArea_->clear();
    // Form_Unload clears skinned_ after detaching, so a window that was unloaded first is not
    // detached a second time.
    if (skinned_) pagewright::mSkinner::DetachSkin(this);
}

// Creates the bar before the tabs because the tab handlers reach into its bands. The tree and the
// property list are made here too but get their place in the navigator only in Form_Load.
void frmMain::buildWindow()
{
    resize(1024, 768);
    ab_ = new pw::widgets::CommandBar(this);
    buildMainBar(*ab_);
    // The bar only asks for a popup; the menu is shown here at the given point. A band that does
    // not exist or has no menu is passed over.
    connect(ab_, &pw::widgets::CommandBar::popupRequested, this, [this](const QString& band, QPoint at) {
        if (pw::widgets::Band* b = ab_->band(band))
            if (b->menu()) b->menu()->popup(at);
    });
    connect(ab_, &pw::widgets::CommandBar::toolClicked, this, &frmMain::OnToolClick);
    connect(ab_, &pw::widgets::CommandBar::toolFocusIn, this, &frmMain::OnToolEditFocus);
    connect(ab_, &pw::widgets::CommandBar::toolFocusOut, this, &frmMain::OnToolEditFocusOut);
    buildEditKeys();

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    picTop_ = new QWidget(central);
    picTop_->setObjectName(QStringLiteral("picTop"));
    picTop_->setFixedHeight(kTopStripHeight);
    auto* topRow = new QHBoxLayout(picTop_);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->addStretch(1);
    imgLogo_ = new QLabel(picTop_);
    imgLogo_->setObjectName(QStringLiteral("imgLogo"));
    imgLogo_->setText(QStringLiteral("Folioscope"));
    topRow->addWidget(imgLogo_);
    column->addWidget(picTop_);

    split_ = new QSplitter(Qt::Horizontal, central);
    // Without this, dragging the handle far enough would shrink the navigator or the work area to
    // nothing.
    split_->setChildrenCollapsible(false);
    tabNavigator_ = new pw::widgets::KeyedTabStrip(split_);
    tabNavigator_->setObjectName(QStringLiteral("tabNavigator"));
    tabWorkArea_ = new pw::widgets::KeyedTabStrip(split_);
    tabWorkArea_->setObjectName(QStringLiteral("tabWorkArea"));
    tabWorkArea_->setClosable(true);
    split_->addWidget(tabNavigator_);
    split_->addWidget(tabWorkArea_);
    // Only the pane at index 1, the work area, has a stretch factor, so widening the window gives
    // the extra width to the pages and leaves the navigator about as wide as it was.
    split_->setStretchFactor(1, 1);
    split_->setSizes({220, 800});
    column->addWidget(split_, 1);
    setCentralWidget(central);

    // Parented to the window for now and hidden explicitly: a child widget that is not hidden
    // appears together with its parent, and these two would then lie over the window's other
    // content.
    tvw1_ = new QTreeWidget(this);
    tvw1_->setHeaderHidden(true);
    plList_ = new QWidget(this);
    tvw1_->hide();
    plList_->hide();
    buildPropertyGrid();
    buildDragPair();

    connect(tabWorkArea_, &pw::widgets::KeyedTabStrip::selectedTabChanged, this,
            [this](pw::widgets::KeyedTab* previous, pw::widgets::KeyedTab* current) {
                tabWorkArea_SelectedTabChanged(previous, current);
            });
    // The handler answers through the cancel pointer, so the connection has to stay a direct one:
    // a queued call would write the answer after the strip had already gone on.
    connect(tabWorkArea_, &pw::widgets::KeyedTabStrip::tabClosing, this,
            [this](pw::widgets::KeyedTab* tab, int flag, bool* cancel) { tabWorkArea_TabClosing(tab, flag, cancel); });
}

// Start-up in a fixed order, each stage noted in loadSteps_. Libraries, picture source and
// clipboard formats come before the explorer, and the bands are settled before show(). The start
// page is opened last, when the window is already visible.
void frmMain::Form_Load()
{
    ProgramValues& v = values();
    const bool tansy = sheetcraft::uiStatic()->IsTansyVersion();
    imgLogo_->setVisible(tansy);
    setWindowTitle(tansy ? QStringLiteral("Folioscope") : QStringLiteral("Pagewright"));
    dialogs::setProgramTitle(windowTitle());
    loadSteps_ << QStringLiteral("edition");

    pagewright::mduExceptionHandler::InstallExceptionFilter();
    loadSteps_ << QStringLiteral("exception filter");
    // The layer library's cursors, which its layers' pointers show.
    layerdeck::Global().Load();
    loadSteps_ << QStringLiteral("layer library");
    paintwell::mGDIPlus::StartGdiPlus();
    loadSteps_ << QStringLiteral("graphics");
    // The layered windows' pictures and places come from this window's store.
    installPictureStoreSource();

    v.designerClipboardFormat = registerClipboardFormat(QStringLiteral("Sheetcraft1"));
    v.treeDragClipboardFormat = registerClipboardFormat(QStringLiteral("Sheetcraft2"));
    loadSteps_ << QStringLiteral("clipboard formats");

    const struct {
        const char16_t* key;
        const char16_t* caption;
        QWidget* child;
        const char16_t* tip;
    } navigatorTabs[] = {{u"WorkShop", u"本地文件", tvw1_, u"对本地的文件资源进行管理"},
                         {u"PropList", u"属性", plList_, u"调整对象属性"}};
    for (const auto& row : navigatorTabs) {
        pw::widgets::KeyedTab* tab = tabNavigator_->add(QString::fromUtf16(row.key), QString::fromUtf16(row.caption));
        tab->setNumericOption(0);
        tab->setChild(row.child);
        tab->setTip(QString::fromUtf16(row.tip));
        tab->setBooleanOption(false);
    }
    loadSteps_ << QStringLiteral("navigator");
    loadSteps_ << QStringLiteral("work area");

    // The factory may give no explorer; the navigator tab then keeps an empty tree and start-up
    // goes on. Otherwise both callbacks are set before Init and LoadPath, so the view never works
    // without them.
    mFolderView_ = makeFolderView();
    if (mFolderView_) {
        mFolderView_->openFile = [this](const QString& path, bool design, bool& handled) {
            mFolderView_OpenFile(path, design, handled);
        };
        mFolderView_->compileFile = [this](const QString& path) { mFolderView_CompileFile(path); };
        mFolderView_->Init(tvw1_, &imgListSmall_, ab_, QStringLiteral("我的文件"), 0xFFE7DE, 0xE7B694, true);
        mFolderView_->LoadPath(sheetcraft::uiStatic()->DataProvider()->UsersPath());
    }
    loadSteps_ << QStringLiteral("explorer");
    // Every page window pastes what other programs copy.
    sheetcraft::uiStatic()->ClipBoard()->HookSysClipboard(static_cast<int64_t>(reinterpret_cast<quintptr>(this)));
    loadSteps_ << QStringLiteral("clipboard hook");
    // The shared undo list gets one adapter for each button, undo first and redo second. Through
    // them it can enable the buttons and change their tips without knowing the bar.
    sheetcraft::uiStatic()->UnDoReDoList()->Create(pw::makeRef<MainBarUnDoReDoTool>(ab_, QStringLiteral("btnEUnDo")),
                                                   pw::makeRef<MainBarUnDoReDoTool>(ab_, QStringLiteral("btnEReDo")));
    loadSteps_ << QStringLiteral("undo tools");

    // Remembers whether a skin was really attached, since DetachSkin is called only when this is
    // true.
    skinned_ = pagewright::mSkinner::AttachSkin(this) != 0;
    loadSteps_ << QStringLiteral("skin");

    // The channel is not owned by this window and may call after it is gone. The guarded pointer
    // turns such a late call into nothing.
    if (channel_) {
        const QPointer<frmMain> self(this);
        channel_->listen([self](const QString& text) {
            if (self) self->handOver(text);
        });
    }
    loadSteps_ << QStringLiteral("mark") << QStringLiteral("hand-over");

    // The page is not opened here but by Tmr_Timer from the event loop, so a slow read or a
    // password prompt does not hold up the rest of this method.
    if (!commandLineFile_.isEmpty()) Tmr_.start();
    loadSteps_ << QStringLiteral("command-line timer");
    // The editing bands a page opened in view mode hides at once are hidden
    // before the first show, so their tools are never laid out nor their
    // captions' glyphs loaded for a window that never shows them.
    const QString startPage = v.dataRoot + QStringLiteral("Users/HelpCenter/起始页.pg");
    const bool hasStartPage = QFileInfo(startPage).isFile();
    const bool opensInView = sheetcraft::uiStatic()->PgFileDefaultOpenMode() != sheetcraft::qoPFDOpenEdit;
    const bool commandLinePage = commandLinePageFollows_ || !commandLineFile_.isEmpty();
    // Example: no start page, a file on the command line and view as the default mode hide both
    // bands and set editBandsAwaitPage_, so OpenCommandLineFile can bring them back if no page
    // opens. With a start page the flag stays false, because ShowEditBands below settles the bands
    // at once.
    if (hasStartPage || (commandLinePage && opensInView)) {
        editBandsAwaitPage_ = !hasStartPage;
        for (const char* name : {"tbEdit", "tbFormat"}) ab_->band(QLatin1String(name))->setVisible(false);
    }
    show();
    loadSteps_ << QStringLiteral("show");

    if (hasStartPage) {
        OpenPageFile(startPage, false, false);
        ShowEditBands(true, false, 0);
    }
    loadSteps_ << QStringLiteral("start page");
}

void frmMain::Tmr_Timer()
{
    Tmr_.stop();
    // Works on a copy, so commandLineFile_ keeps its text. Quotes are stripped at both ends only:
    // "D:/my pages/a.pg" in quotes becomes D:/my pages/a.pg, with the inner space kept.
    QString path = commandLineFile_;
    while (path.startsWith(u'"')) path.remove(0, 1);
    while (path.endsWith(u'"')) path.chop(1);
    OpenCommandLineFile(path);
}

// Used by Tmr_Timer and handOver. An empty path is passed on as it is, because making it absolute
// would turn it into the current folder. Returns null when the page did not open.
frmPageViewer* frmMain::OpenCommandLineFile(const QString& path)
{
    // A name relative to the folder the program was started in becomes
    // absolute here: the page keeps it as its address, and the back list
    // leads only to absolute ones.
    const QString file = QDir::isRelativePath(path) && !path.isEmpty() ? QFileInfo(path).absoluteFilePath() : path;
    frmPageViewer* viewer = OpenPageFile(file, false, true);
    // Settles the bands Form_Load hid in advance, and only once. If a page window is selected, its
    // tab change has already fitted them; if none is, the open failed and the bands must be shown
    // again here.
    if (editBandsAwaitPage_) {
        editBandsAwaitPage_ = false;
        if (!SelectedPageWindow()) {
            for (const char* name : {"tbEdit", "tbFormat"}) ab_->band(QLatin1String(name))->setVisible(true);
            ab_->recalcLayout();
        }
    }
    return viewer;
}

// A minimized window has to be made normal first, as raising and activating alone would leave it
// minimized.
void frmMain::RestoreAndActivate()
{
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

// Brings the window forward for whatever text arrives, even an empty one, and opens something only
// for the absolute path of an existing file. A relative path would be resolved against this
// process's folder, not the sender's. A package is ignored while a preview window is already
// there.
void frmMain::handOver(const QString& text)
{
    RestoreAndActivate();
    const QFileInfo file(text);
    if (text.isEmpty() || !QDir::isAbsolutePath(text) || !file.isFile()) return;
    if (text.endsWith(QStringLiteral(".pg")))
        OpenCommandLineFile(text);
    else if (text.endsWith(QStringLiteral(".pgst")) && !PackagePreviewWindow())
        PreviewPackage(text);
}

frmPageViewer* frmMain::OpenPageFile(const QString& path, bool bEdit, bool bTabFlag)
{
    // Declared outside the block so that it outlives the wait cursor. The cursor is gone before
    // the failure box or the password prompt of ShowPage appears.
    sheetcraft::modCreator::PageFileRead read;
    {
        const BusyCursor busy;
        read = sheetcraft::modCreator::readPageFile(path, false, pw::Variant(sheetcraft::uiStatic()->DataProvider()));
    }
    if (!read.page) {
        reportOpenFailure(
            QStringLiteral("无法将“%1”作为页面打开：%2").arg(path, sheetcraft::modCreator::problemText(read)));
        return nullptr;
    }
    return ShowPage(read.page, bEdit, bTabFlag);
}

// The text is kept in lastOpenError_ in either case; the box appears only when reportsByBox_ is
// set, so a caller can also learn of the failure without a dialog.
void frmMain::reportOpenFailure(const QString& text)
{
    lastOpenError_ = text;
    if (reportsByBox_)
        dialogs::service().messageBox(text, QStringLiteral("提示"), dialogs::Buttons::Ok, dialogs::Icon::Information,
                                      handleOf(this));
}

// Decides between a design and a view window and returns null when access is refused. The password
// question comes before the default open mode is looked at, so a page that will open for design
// only by that default is asked about too. Cancelling the prompt counts as a wrong password.
frmPageViewer* frmMain::ShowPage(pw::Ref<sheetcraft::Page> page, bool bEdit, bool bTabFlag)
{
    if (!page) return nullptr;
    if (!bEdit && !page->PassWord().isEmpty() && !page->IsUnlocked()) {
        const std::optional<QString> answer =
            dialogs::service().inputBox(QStringLiteral("该页面需要密码才能访问，请输入密码"),
                                        QStringLiteral("输入密码"), QString(), true, handleOf(this));
        // The page keeps its password: a design open saves it again.
        if (!answer || answer->compare(page->PassWord(), Qt::CaseInsensitive) != 0) {
            dialogs::service().messageBox(QStringLiteral("密码不正确，拒绝访问！"), QStringLiteral("警告"),
                                          dialogs::Buttons::Ok, dialogs::Icon::Critical, handleOf(this));
            return nullptr;
        }
    }
    const BusyCursor busy;
    const bool openEdit = sheetcraft::uiStatic()->PgFileDefaultOpenMode() == sheetcraft::qoPFDOpenEdit;
    // A design window is keyed by the page's GUID, so a second design open selects the tab already
    // there and drops the page just read, keeping unsaved edits in the open one.
    if (pw::widgets::KeyedTab* existing = GetWin(page->GUID())) {
        if (bEdit || openEdit) {
            existing->setSelected(true);
            return pageWindowOf(existing);
        }
    }
    const bool design = bEdit || openEdit;
    // A view window gets a fresh key each time, so the same page can be viewed in several tabs,
    // beside its design tab as well. A key made from the GUID would clash with that tab.
    const QString key = design ? page->GUID() : pw::newGuidText();
    const QString caption = design ? page->Caption() + QStringLiteral("(设计)") : page->Caption();
    return addPageWindow(key, caption, page, design ? sheetcraft::qoEdit : sheetcraft::qoView, bTabFlag);
}

// The common end of every open: adds the tab, attaches the designer, loads the page and only then
// selects the tab, so the selection handler finds a loaded page. Returns null when loading fails.
frmPageViewer* frmMain::addPageWindow(const QString& key, const QString& caption, pw::Ref<sheetcraft::Page>& page,
                                      int32_t mode, bool bTabFlag)
{
    auto* viewer = new frmPageViewer;
    pw::widgets::KeyedTab* tab = tabWorkArea_->add(key, caption);
    // The tab's page holds the window from the start, so the designer
    // attaches to a picture box of the size it will show at.
    tab->setChild(viewer);
    viewer->InitDesigner(tab);
    try {
        // Loading can raise after the tab already exists. The tab is then removed before the
        // failure is reported, so no empty tab is left behind the message box.
        viewer->LoadPageIntoViewer(page, mode, false, QString(), -1, -1);
    } catch (const pw::Error& e) {
        tabWorkArea_->remove(key);
        reportOpenFailure(QStringLiteral("无法显示页面“%1”：%2").arg(page->Caption(), e.description()));
        return nullptr;
    }
    // The designer captions its host as it loads; the opener's caption
    // stands (a new page's has no design suffix).
    tab->setCaption(caption);
    tab->setNumericOption(0);
    tab->setTip(QString());
    tab->setBooleanOption(bTabFlag);
    tab->setSelected(true);
    // A tab added while another is current changes the selection only now;
    // the first tab was current from the start, so its bands are fitted here.
    if (tabWorkArea_->count() == 1) tabWorkArea_SelectedTabChanged(nullptr, tab);
    // View windows get no editing keys, so Delete or Paste pressed there does not reach
    // OnToolClick.
    if (mode != sheetcraft::qoView) bindEditKeys(*viewer);
    viewer->setFocus();
    return viewer;
}

// Makes one action for each editing command, named after its button, such as btnEDelKey for
// btnEDel. A key press calls OnToolClick with the button's name and so takes the same path as a
// click. The actions do nothing until bindEditKeys adds them to a widget.
void frmMain::buildEditKeys()
{
    const struct {
        const char16_t* tool;
        QKeySequence::StandardKey key;
    } keys[] = {
        {u"btnEDel", QKeySequence::Delete},  {u"btnESelAll", QKeySequence::SelectAll},
        {u"btnEUnDo", QKeySequence::Undo},   {u"btnEReDo", QKeySequence::Redo},
        {u"btnECopy", QKeySequence::Copy},   {u"btnECut", QKeySequence::Cut},
        {u"btnEPaste", QKeySequence::Paste},
    };
    for (const auto& row : keys) {
        auto* action = new QAction(this);
        const QString tool = QString::fromUtf16(row.tool);
        action->setObjectName(tool + QStringLiteral("Key"));
        // Given a standard key, Qt sets all of the platform's bindings for it, not just the main
        // one.
        action->setShortcuts(row.key);
        // Only while the page window or its surface holds the focus: a text
        // box or control on it keeps its own keys.
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, [this, tool] { OnToolClick(tool); });
        editKeys_.push_back(action);
    }
}

// The same action objects are added to each design window. With the widget-only shortcut context
// just the focused widget answers, so several open pages do not compete for a key. The surface is
// added separately because it can hold the focus instead of the window.
void frmMain::bindEditKeys(frmPageViewer& viewer)
{
    QWidget* surface = viewer.picRoot() ? viewer.picRoot()->widget() : nullptr;
    for (QAction* action : editKeys_) {
        viewer.addAction(action);
        if (surface) surface->addAction(action);
    }
}

void frmMain::ChooseAndOpenPage()
{
    dialogs::OpenRequest request;
    request.title = QStringLiteral("打开文件");
    request.filter = QStringLiteral("超文本文档 (*.pg)|*.pg");
    request.folder = values().lastFileFolder;
    request.owner = handleOf(this);
    const dialogs::OpenResult chosen = dialogs::service().open(request);
    // Cancelling gives no file; the remembered folder then stays as it was.
    if (chosen.files.isEmpty() || chosen.files.first().isEmpty()) return;
    // Stored before the open, so the next dialog starts in this folder even when the file turns
    // out to be unreadable.
    values().lastFileFolder = QFileInfo(chosen.files.first()).absolutePath();
    OpenPageFile(chosen.files.first(), false, true);
}

bool frmMain::SaveCurrentPage()
{
    frmPageViewer* viewer = SelectedPageWindow();
    return viewer && viewer->SavePage(QString());
}

// Moves the focus to the main window first, so a field being edited loses it before the dialog
// comes. A running timer is left alone, since starting it again would restart the wait: requests
// at 0 and 60 ms give one dialog at about 100 ms, not 160.
void frmMain::StartNewPage()
{
    setFocus();
    if (!Tmr2_.isActive()) Tmr2_.start();
}

void frmMain::Tmr2_Timer()
{
    Tmr2_.stop();
    std::unique_ptr<NewPageDialog> dialog = makeNewPageDialog();
    if (!dialog) return;
    dialog->Init(true, QString(), QString(), 0, 0, 0, false);
    const NewPageAnswer answer = dialog->Output();
    // The dialog is destroyed before its answer is used, so it is no longer there when a message
    // box or the new page window appears.
    dialog.reset();
    // A width of 0 means that no page is to be made.
    if (answer.width == 0) return;
    // For the caption "Hall" this is the file Hall.prj in that project folder. It is only tested
    // for here, to refuse a name already taken; nothing is written.
    const QString project = sheetcraft::uiStatic()->DataProvider()->UsersPath() + QStringLiteral("触摸查询项目/") +
                            answer.caption + QStringLiteral(".prj");
    if (QFileInfo::exists(project)) {
        dialogs::service().messageBox(QStringLiteral("该项目文件已存在！新建不成功！"), QString(), dialogs::Buttons::Ok,
                                      dialogs::Icon::None, handleOf(this));
        return;
    }
    pw::Ref<sheetcraft::Page> page = pw::makeRef<sheetcraft::Global>()->NewPage(
        pw::newGuidText(), answer.caption, answer.width, answer.height, answer.backColor);
    page->LetMemo(answer.memo);
    if (const auto background = page->Image()) background->LetBackColor(answer.backColor);
    OpenNewPageForEditing(page);
}

// Skips ShowPage, so neither a password nor an existing tab is looked for. The tab is keyed by the
// page's GUID, which lets a later design open of the same page find it through GetWin.
frmPageViewer* frmMain::OpenNewPageForEditing(pw::Ref<sheetcraft::Page> page)
{
    return addPageWindow(page->GUID(), page->Caption(), page, sheetcraft::qoNew, true);
}

// handled says that the file type was taken care of here, not that the page opened: a failed open
// sets it too. For other endings it is left untouched.
void frmMain::mFolderView_OpenFile(const QString& path, bool bDesign, bool& handled)
{
    if (path.endsWith(QStringLiteral(".pg"))) {
        OpenPageFile(path, bDesign, true);
        handled = true;
    } else if (path.endsWith(QStringLiteral(".pgst"))) {
        PreviewPackage(path);
        handled = true;
    }
}

// Returns an empty string when the chooser is cancelled.
QString frmMain::GetDirectory(const QString& sTitle)
{
    return dialogs::service()
        .folder(sTitle.isEmpty() ? QStringLiteral("Select a folder.") : sTitle, handleOf(this))
        .value_or(QString());
}

pw::widgets::KeyedTab* frmMain::GetWin(const QString& key) const { return tabWorkArea_->tab(key); }

// When the key is already open, its tab is just selected: caption, tip and form are ignored, and
// the form passed in is not attached to anything.
pw::widgets::KeyedTab* frmMain::AddNewWin(const QString& key, const QString& caption, const QString& tip, QWidget* form)
{
    pw::widgets::KeyedTab* tab = tabWorkArea_->tab(key);
    if (!tab) {
        tab = tabWorkArea_->add(key, caption);
        tab->setNumericOption(0);
        tab->setChild(form);
        tab->setTip(tip);
        tab->setBooleanOption(false);
    }
    tab->setSelected(true);
    return tab;
}

bool frmMain::IsWinOpen(const QString& key) const { return tabWorkArea_->contains(key); }

void frmMain::CloseWin(const QString& key) { tabWorkArea_->remove(key); }

// Gives null for no tab and also for a tab that holds some other widget, so callers can tell page
// windows from the forms AddNewWin puts in the strip.
frmPageViewer* frmMain::pageWindowOf(const pw::widgets::KeyedTab* tab)
{
    return tab ? qobject_cast<frmPageViewer*>(tab->child()) : nullptr;
}

frmPageViewer* frmMain::SelectedPageWindow() const { return pageWindowOf(tabWorkArea_->selected()); }

// Fits the command bar to the tab now current: the old page's tool tip is closed, then grid mark,
// undo and redo state and the editing bands follow the new page. Either tab may be null or hold no
// page window.
void frmMain::tabWorkArea_SelectedTabChanged(pw::widgets::KeyedTab* previous, pw::widgets::KeyedTab* current)
{
    frmPageViewer* before = pageWindowOf(previous);
    if (before && before->designerReady())
        if (const auto ws = pw::refCast<layerdeck::qoWorkSpace>(before->UserInterface()->WorkSpace()))
            ws->CloseLyToolTip();
    frmPageViewer* now = pageWindowOf(current);
    // Becomes true only inside the check of now below, so later code may use now without a null
    // test whenever this is set.
    bool editable = false;
    if (now && now->designerReady()) {
        const int32_t mode = now->EditMode();
        if (pw::widgets::Band* view = ab_->band(QStringLiteral("popView")))
            if (pw::widgets::Tool* grid = view->tool(QStringLiteral("btnVDrawGrid"))) grid->setChecked(now->DrawGrid());
        editable = mode == sheetcraft::qoNew || mode == sheetcraft::qoEdit;
        if (editable)
            if (const pw::Ref<sheetcraft::UnDoReDoList> list = now->UserInterface()->UnDoReDoList()) {
                pw::widgets::Band* edit = ab_->band(QStringLiteral("tbEdit"));
                edit->tool(QStringLiteral("btnEUnDo"))->setEnabled(list->CanUnDo());
                edit->tool(QStringLiteral("btnEReDo"))->setEnabled(list->CanReDo());
            }
    }
    int32_t providerMode = 0;
    // The current page's provider counts first; the previous page's is the fallback when the
    // current tab has no ready page with a provider. With neither, the mode stays 0.
    for (frmPageViewer* viewer : {now, before}) {
        if (!viewer || !viewer->designerReady()) continue;
        const pw::Ref<sheetcraft::Page> page = viewer->LoadedPage();
        if (page && page->DataProvider()) {
            providerMode = page->DataProvider()->Mode();
            break;
        }
    }
    ShowEditBands(now != nullptr, editable, providerMode);
    // Another tab may have hidden the format band's fields or filled them
    // for its own page: they show this page's selection again.
    if (editable) now->ApplyToolFlags();
}

// Does nothing unless the selected page is open as new or for editing, so a viewed page cannot be
// changed from here.
void frmMain::UnDoReDo(bool bUnDo)
{
    frmPageViewer* viewer = SelectedPageWindow();
    if (!viewer || !viewer->designerReady()) return;
    const int32_t mode = viewer->EditMode();
    if (mode != sheetcraft::qoNew && mode != sheetcraft::qoEdit) return;
    try {
        if (bUnDo)
            viewer->UserInterface()->UnDo();
        else
            viewer->UserInterface()->ReDo();
    } catch (const pw::Error& e) {
        // A command that fails leaves the list where it was; say why.
        dialogs::service().messageBox(e.description(), QStringLiteral("提示"), dialogs::Buttons::Ok,
                                      dialogs::Icon::Critical, handleOf(this));
    }
}

// Only a closing with flag 0 asks about unsaved changes; other flags go through without a
// question. cancel is only ever set to true, so a refusal already in it is kept.
void frmMain::tabWorkArea_TabClosing(pw::widgets::KeyedTab* tab, int flag, bool* cancel)
{
    if (flag != 0) return;
    if (frmPageViewer* viewer = pageWindowOf(tab))
        if (!viewer->PromptSaveIfChanged()) *cancel = true;
}

void frmMain::ShowEditBands(bool bHasPageWindow, bool bEditable, int32_t lProviderMode)
{
    for (const char* name : {"miEdit", "miInsert", "miFormat"}) ab_->setToolVisible(QLatin1String(name), bEditable);
    for (const char* name : {"tbEdit", "tbFormat"})
        if (pw::widgets::Band* band = ab_->band(QLatin1String(name))) band->setVisible(bEditable);
    if (!bEditable) HideFormatTools();
    pw::widgets::Band* file = ab_->band(QStringLiteral("popFile"));
    pw::widgets::Tool* preview = file->tool(QStringLiteral("btnFPreview"));
    preview->setVisible(bHasPageWindow);
    file->tool(QStringLiteral("btnFSave"))->setVisible(bEditable);
    file->tool(QStringLiteral("btnFSaveAs"))->setVisible(bEditable);
    // One button serves both directions: on a page being edited it is captioned as preview, on a
    // viewed page as design.
    if (bEditable) {
        preview->setCaption(QStringLiteral("预览"));
    } else {
        preview->setCaption(QStringLiteral("设计"));
        preview->setEnabled(lProviderMode != sheetcraft::qoDataPvQoUrl);
    }
    ab_->band(QStringLiteral("tbStandard"))->tool(QStringLiteral("btnFSave"))->setVisible(bEditable);
    // Once at the end, after all bands and tools have changed, rather than after each of them.
    ab_->recalcLayout();
}

// Only hides. The fields come back through the page's ApplyToolFlags, which is why the tab handler
// calls that after ShowEditBands.
void frmMain::HideFormatTools()
{
    if (pw::widgets::Band* band = ab_->band(QStringLiteral("tbFormat"))) band->setVisible(false);
    for (const char* name : {"btnFmObjectX", "btnFmObjectY", "btnFmObjectXLb", "btnFmObjectYLb", "btnFmObjectWidthLb",
                             "btnFmObjectHeightLb", "btnFmObjectWidth", "btnFmObjectHeight", "btnFmObjectRectUnitLb"})
        ab_->setToolVisible(QLatin1String(name), false);
}

// Changes the panel and the check mark of its button together, so the two cannot disagree.
void frmMain::setNavigatorVisible(bool visible)
{
    tabNavigator_->setVisible(visible);
    ab_->setToolChecked(QStringLiteral("btnVNavigator"), visible);
}

// Once closing_ is set, a further close event is accepted without asking again or unloading twice.
void frmMain::closeEvent(QCloseEvent* event)
{
    if (closing_ || closeProgram())
        event->accept();
    else
        event->ignore();
}

bool frmMain::closeProgram()
{
    // Every changed designed page is asked about before anything closes.
    for (int i = 0; i < tabWorkArea_->count(); ++i)
        if (frmPageViewer* viewer = pageWindowOf(tabWorkArea_->at(i))) {
            // Selected before the question, so the user sees the page being asked about. One
            // refusal stops the whole close and leaves all tabs open.
            tabWorkArea_->at(i)->setSelected(true);
            if (!viewer->PromptSaveIfChanged()) return false;
        }
    // Set before unloading, so that a close event arriving meanwhile does not start a second
    // Form_Unload.
    closing_ = true;
    Form_Unload();
    return true;
}

// Undoes Form_Load. The page windows go first, while graphics, clipboard hook and skin still
// exist; the graphics library stops only after them. Ending the process has to stay last, because
// with the default ender nothing after it would run.
void frmMain::Form_Unload()
{
    tabWorkArea_->clear();
    sheetcraft::uiStatic()->ClipBoard()->UnHookSysClipboard();
    if (skinned_) pagewright::mSkinner::DetachSkin(this);
    skinned_ = false;
    if (values().application && values().application->IsMusicBoxLoaded()) closeMusicWindow();
    paintwell::mGDIPlus::StopGdiPlus();
    mFolderView_.reset();
    processEnder()();
}

// An empty function puts the default back, so Form_Unload always has something it can call.
void frmMain::setProcessEnder(std::function<void()> ender)
{
    processEnder() = ender ? std::move(ender) : [] { pagewright::modProcess::KillOwnProcess(); };
}

}  // namespace pagewright::shell
