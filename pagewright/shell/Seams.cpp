#include "pagewright/shell/Seams.h"

namespace pagewright::shell {

namespace {

FolderViewMaker& folderViewMaker()
{
    static FolderViewMaker maker;
    return maker;
}

NewPageDialogMaker& newPageDialogMaker()
{
    static NewPageDialogMaker maker;
    return maker;
}

MusicWindowCloser& musicWindowCloser()
{
    static MusicWindowCloser closer;
    return closer;
}

}  // namespace

void setFolderViewMaker(FolderViewMaker maker) { folderViewMaker() = std::move(maker); }
std::unique_ptr<FolderView> makeFolderView() { return folderViewMaker() ? folderViewMaker()() : nullptr; }

void setNewPageDialogMaker(NewPageDialogMaker maker) { newPageDialogMaker() = std::move(maker); }
std::unique_ptr<NewPageDialog> makeNewPageDialog() { return newPageDialogMaker() ? newPageDialogMaker()() : nullptr; }

void setMusicWindowCloser(MusicWindowCloser closer) { musicWindowCloser() = std::move(closer); }
void closeMusicWindow()
{
    if (musicWindowCloser()) musicWindowCloser()();
}

}  // namespace pagewright::shell
