#pragma once
// The main window: the bar (menus, tool bands, pop-ups), the top strip, the
// navigator with the explorer tree and the property grid's container, and
// the work area, one tab per page window. Its load starts what the
// windows need and listens for later instances; its close asks about every
// changed page, then shuts down and ends the process.

#include "pagewright/shell/KeyedImageList.h"
#include "pagewright/shell/PictureStore.h"
#include "pagewright/shell/Seams.h"

#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/PropGrid.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QMimeData;
class QSplitter;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace pw::widgets {
class CommandBar;
class KeyedTab;
class KeyedTabStrip;
class PropertyGrid;
class PropertyRow;
}  // namespace pw::widgets
namespace pw::desktop::instance {
class InstanceChannel;
}

namespace pagewright::shell {

class frmPageViewer;

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    // commandLineFile: the file named on this instance's command line, or
    // empty. channel: where later instances hand over (null: none).
    frmMain(const QString& commandLineFile, pw::desktop::instance::InstanceChannel* channel, QWidget* parent = nullptr);
    ~frmMain() override;
    // The main window of the process (the last made that still lives).
    static frmMain* instance();

    // The bar's commands (MainCommands.cpp): every tool click lands here.
    void OnToolClick(const QString& name);
    // A view page opens again in design, a designed one in a view, in a
    // new tab each time.
    void PreviewCurrentPage();
    // The format band's position and size fields: the text at focus-in is
    // kept, and at focus-out a changed number is applied by the page
    // window while anything else puts the kept text back.
    void OnToolEditFocus(const QString& name, const QString& text);
    void OnToolEditFocusOut(const QString& name, const QString& text);
    void ShowPublish();
    // Package preview and packing (PackagePreview.cpp). The preview plays
    // the package's start page in a modal preplay window, with the package
    // as the source of every page; the data provider comes back to its
    // folder on every way out.
    void ChoosePackageToPreview();
    void PreviewPackage(const QString& path);
    void StartPackagePreview() { ChoosePackageToPreview(); }
    void mFolderView_CompileFile(const QString& sFile);
    // The page window of a running package preview, or null.
    frmPageViewer* PackagePreviewWindow() const;
    void setPackagePreviewWindow(frmPageViewer* window);
    // The small drag pair (MainDragPair.cpp): tvw2 drags its nodes under
    // the tree-drag format, Text1 shows the key of a node dropped on it
    // (from tvw2, or from the explorer under the designer's format). A
    // tvw2 node's key is its Qt::UserRole data.
    QTreeWidget* tvw2() const { return tvw2_; }
    QTextEdit* Text1() const { return Text1_; }
    void tvw2_MouseMove(Qt::MouseButtons buttons, QPoint at);
    QMimeData* tvw2_OLEStartDrag() const;
    void tvw2_OLECompleteDrag();
    void Text1_OLEDragDrop(const QMimeData* data);
    // What runs a drag that tvw2 starts (tests record it); answers the drop.
    static void setDragRunner(std::function<Qt::DropAction(QMimeData*)> runner);
    // The property grid's adapter, made once; the grid itself.
    pw::Ref<sheetcraft::IPropList> PropList();
    pw::widgets::PropertyGrid* propertyGrid() const { return grid_; }
    shell::FolderView* FolderView() const { return mFolderView_.get(); }

    // The load, in its order; shows the window and opens the start page.
    void Form_Load();
    // What the load did, one entry a step, in order.
    const QStringList& loadSteps() const { return loadSteps_; }

    // Opening pages. Each answers the page window shown, or null.
    frmPageViewer* OpenPageFile(const QString& path, bool bEdit, bool bTabFlag = true);
    // A page from the server at host:port, by its name there; never for editing.
    frmPageViewer* OpenRemotePage(const QString& host, int32_t port, const QString& name, bool bTabFlag);
    frmPageViewer* ShowPage(pw::Ref<sheetcraft::Page> page, bool bEdit, bool bTabFlag);
    // Opens a new page for editing, its tab keyed by the page's GUID, its
    // caption unchanged.
    frmPageViewer* OpenNewPageForEditing(pw::Ref<sheetcraft::Page> page);
    void ChooseAndOpenPage();
    bool SaveCurrentPage();
    // A new page, made 100 ms later (two requests within that time give one).
    void StartNewPage();
    void NewPage() { StartNewPage(); }
    frmPageViewer* OpenCommandLineFile(const QString& path);
    // Before the load: a page opens by OpenCommandLineFile straight after it
    // (the screenshot run), as the 100 ms timer opens a started-with file.
    void expectCommandLinePage() { commandLinePageFollows_ = true; }
    // A later instance's text: the window comes to the front, then an
    // absolute path to an existing regular file ending in ".pg" (exact
    // case) opens; anything else is ignored.
    void handOver(const QString& text);
    void RestoreAndActivate();
    // The folder chooser; empty when cancelled.
    QString GetDirectory(const QString& sTitle);

    // The work area's tabs.
    pw::widgets::KeyedTab* GetWin(const QString& key) const;
    pw::widgets::KeyedTab* AddNewWin(const QString& key, const QString& caption, const QString& tip, QWidget* form);
    bool IsWinOpen(const QString& key) const;
    void CloseWin(const QString& key);
    frmPageViewer* SelectedPageWindow() const;
    static frmPageViewer* pageWindowOf(const pw::widgets::KeyedTab* tab);

    // The edit band's undo and redo: the selected editable page's designer
    // runs the shared list; a view, or no page, does nothing.
    void UnDoReDo(bool bUnDo);

    void ShowEditBands(bool bHasPageWindow, bool bEditable, int32_t lProviderMode);
    void HideFormatTools();

    pw::widgets::CommandBar& Ab() const { return *ab_; }
    pw::widgets::KeyedTabStrip& tabWorkArea() const { return *tabWorkArea_; }
    pw::widgets::KeyedTabStrip& tabNavigator() const { return *tabNavigator_; }
    QWidget* picTop() const { return picTop_; }
    QLabel* imgLogo() const { return imgLogo_; }
    QTreeWidget* tvw1() const { return tvw1_; }
    // The small pictures of the main window's trees (16 × 16, keyed).
    KeyedImageList& imgListSmall() { return imgListSmall_; }
    QWidget* plList() const { return plList_; }
    const PictureStore& pictures() const { return pictures_; }
    void setNavigatorVisible(bool visible);

    // The one way out: asks about each changed designed page (Cancel, a
    // cancelled chooser or a failed save keep the program), then unloads
    // and ends the process. False when the program goes on.
    bool closeProgram();
    // What ends the process at the last unload step (a test records it).
    static void setProcessEnder(std::function<void()> ender);

    // Page-open failures: a message box (the default) or, for the
    // screenshot mode, only remembered.
    void setReportsByMessageBox(bool boxes) { reportsByBox_ = boxes; }
    const QString& lastOpenError() const { return lastOpenError_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    void buildPropertyGrid();
    void buildDragPair();
    static void registerInstance(frmMain* window);
    void Form_Unload();
    void Tmr_Timer();
    void Tmr2_Timer();
    void tabWorkArea_SelectedTabChanged(pw::widgets::KeyedTab* previous, pw::widgets::KeyedTab* current);
    void tabWorkArea_TabClosing(pw::widgets::KeyedTab* tab, int flag, bool* cancel);
    void mFolderView_OpenFile(const QString& path, bool bDesign, bool& handled);
    void reportOpenFailure(const QString& text);
    frmPageViewer* addPageWindow(const QString& key, const QString& caption, pw::Ref<sheetcraft::Page>& page,
                                 int32_t mode, bool bTabFlag);
    // The edit menu's commands on the platform's keys, in a page window
    // that designs its page.
    void buildEditKeys();
    void bindEditKeys(frmPageViewer& viewer);

    QString commandLineFile_;
    pw::desktop::instance::InstanceChannel* channel_;
    pw::widgets::CommandBar* ab_ = nullptr;
    std::vector<QAction*> editKeys_;
    QWidget* picTop_ = nullptr;
    QLabel* imgLogo_ = nullptr;
    QSplitter* split_ = nullptr;
    pw::widgets::KeyedTabStrip* tabNavigator_ = nullptr;
    pw::widgets::KeyedTabStrip* tabWorkArea_ = nullptr;
    QTreeWidget* tvw1_ = nullptr;
    QWidget* plList_ = nullptr;
    QTimer Tmr_, Tmr2_;
    PictureStore pictures_;
    KeyedImageList imgListSmall_ = KeyedImageList::mainWindowSmallList();
    std::unique_ptr<shell::FolderView> mFolderView_;
    pw::widgets::PropertyGrid* grid_ = nullptr;
    pw::Ref<sheetcraft::IPropList> propList_;
    QPointer<frmPageViewer> packagePreview_;
    QString toolEditTag_;
    QTreeWidget* tvw2_ = nullptr;
    QTextEdit* Text1_ = nullptr;
    QTreeWidgetItem* draggedNode_ = nullptr;
    QStringList loadSteps_;
    QString lastOpenError_;
    bool reportsByBox_ = true;
    bool skinned_ = false;
    bool closing_ = false;
    bool commandLinePageFollows_ = false;
    // The editing bands were hidden before the first show for a page that
    // opens in view mode; shown again if no page window comes of it.
    bool editBandsAwaitPage_ = false;
};

}  // namespace pagewright::shell
