#pragma once
// Narrow interfaces between the main window and the explorer, the page
// properties dialog and the music window: each a replaceable factory or
// hook, the program's own unless a test installs a scripted fake (the
// music window's closer is registered at start-up).

#include "platform/Object.h"

#include <QString>

#include <functional>
#include <memory>

class QTreeWidget;

namespace pw::widgets {
class CommandBar;
}

namespace pagewright::shell {

class KeyedImageList;

// The explorer's tree over the navigator's first tab. The maker answers the
// project explorer (FolderView.h) unless a test installs its own.
class FolderView : public virtual pw::Object {
public:
    // The tree, the main window's small pictures, the bar whose tools it
    // answers, the root's caption, the gradient's colours (COLORREFs) and
    // whether the tree's window is subclassed for the explorer.
    virtual void Init(QTreeWidget* tree, KeyedImageList* images, pw::widgets::CommandBar* bar,
                      const QString& rootCaption, int32_t gradientStart, int32_t gradientEnd, bool subclass) = 0;
    virtual void LoadPath(const QString& usersPath) = 0;
    // A file the designer made (a page saved as a new file) joins the tree.
    virtual void AddFile(const QString& sFile) {}
    // A new page file at that path with that GUID, made through the
    // new-page dialog and opened (bOpen); false when nothing was made.
    virtual bool NewPageFile(const QString& sFile, const QString& sGUID, bool bOpen) { return false; }
    // The explorer asks the main window to open a file: path, design flag,
    // and whether it was handled (set by the handler).
    std::function<void(const QString&, bool, bool&)> openFile;
    // The explorer asks the main window to pack a start page.
    std::function<void(const QString&)> compileFile;
};
using FolderViewMaker = std::function<std::unique_ptr<FolderView>()>;
// Null puts the project explorer back.
void setFolderViewMaker(FolderViewMaker maker);
std::unique_ptr<FolderView> makeFolderView();

// The new-page properties dialog: Init, shown modally, then Output, whose
// width stays 0 when it was cancelled.
struct NewPageAnswer {
    QString caption, memo;
    int32_t width = 0, height = 0, backColor = 0;
};
class NewPageDialog {
public:
    virtual ~NewPageDialog() = default;
    virtual void Init(bool isNew, const QString& caption, const QString& memo, int32_t width, int32_t height,
                      int32_t backColor, bool isPage) = 0;
    // Shows it modally and answers Output's values.
    virtual NewPageAnswer Output() = 0;
};
using NewPageDialogMaker = std::function<std::unique_ptr<NewPageDialog>()>;
// Null puts the page properties dialog (frmNewPg.h) back.
void setNewPageDialogMaker(NewPageDialogMaker maker);
std::unique_ptr<NewPageDialog> makeNewPageDialog();

// The music window: stopped, closed and unloaded when the main window
// closes while it is loaded.
using MusicWindowCloser = std::function<void()>;
void setMusicWindowCloser(MusicWindowCloser closer);
void closeMusicWindow();

}  // namespace pagewright::shell
