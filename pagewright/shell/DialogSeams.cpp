#include "pagewright/shell/DialogSeams.h"

#include "pagewright/shell/FormatChange.h"
#include "pagewright/shell/frmCompile.h"
#include "pagewright/shell/frmPageViewer.h"
#include "pagewright/shell/frmFocus.h"
#include "pagewright/shell/frmIncludeActiveX.h"
#include "pagewright/shell/frmPublish.h"
#include "pagewright/shell/frmSearch.h"
#include "pagewright/shell/frmSetSuperLink.h"

namespace pagewright::shell {

void showFormatDialogOver(frmPageViewer* viewer, const pw::Ref<sheetcraft::IWSObject>& copy)
{
    showFormatDialog(copy, viewer);
}

LaterDialogs& laterDialogs()
{
    static LaterDialogs hooks;
    return hooks;
}

void registerProgramDialogs()
{
    LaterDialogs& hooks = laterDialogs();
    if (!hooks.publish) hooks.publish = showPublishWindow;
    if (!hooks.compile) hooks.compile = showCompileDialog;
    if (!hooks.setSuperLink) hooks.setSuperLink = showSetSuperLink;
    if (!hooks.search) hooks.search = showSearchView;
    if (!hooks.chooseActiveX) hooks.chooseActiveX = chooseActiveXControl;
    if (!hooks.focus)
        hooks.focus = [](frmPageViewer* viewer, QRect placement, bool holes) {
            // The view's own place: the page window's rectangle on the screen.
            if (viewer) placement = QRect(viewer->mapToGlobal(QPoint(0, 0)), viewer->size());
            showFocusView(placement, holes);
        };
}

QString& explorerDragNodeKey()
{
    static QString key;
    return key;
}

}  // namespace pagewright::shell
