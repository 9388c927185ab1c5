#include "pagewright/shell/Seams.h"

#include "pagewright/shell/FolderView.h"
#include "pagewright/shell/frmNewPg.h"

namespace pagewright::shell {

namespace {

std::unique_ptr<FolderView> makeProjectExplorer() { return std::make_unique<ProjectExplorer>(); }

FolderViewMaker& folderViewMaker()
{
    static FolderViewMaker maker = makeProjectExplorer;
    return maker;
}

std::unique_ptr<NewPageDialog> makePropertiesDialog() { return std::make_unique<frmNewPg>(); }

NewPageDialogMaker& newPageDialogMaker()
{
    static NewPageDialogMaker maker = makePropertiesDialog;
    return maker;
}

MusicWindowCloser& musicWindowCloser()
{
    static MusicWindowCloser closer;
    return closer;
}

}  // namespace

void setFolderViewMaker(FolderViewMaker maker)
{
    folderViewMaker() = maker ? std::move(maker) : FolderViewMaker(makeProjectExplorer);
}
std::unique_ptr<FolderView> makeFolderView() { return folderViewMaker() ? folderViewMaker()() : nullptr; }

void setNewPageDialogMaker(NewPageDialogMaker maker)
{
    newPageDialogMaker() = maker ? std::move(maker) : NewPageDialogMaker(makePropertiesDialog);
}
std::unique_ptr<NewPageDialog> makeNewPageDialog() { return newPageDialogMaker() ? newPageDialogMaker()() : nullptr; }

void setMusicWindowCloser(MusicWindowCloser closer) { musicWindowCloser() = std::move(closer); }
void closeMusicWindow()
{
    if (musicWindowCloser()) musicWindowCloser()();
}

}  // namespace pagewright::shell
