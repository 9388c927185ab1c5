#include "pagewright/shell/DialogSeams.h"

#include "pagewright/media/frmPPTSetting.h"

#include "pagewright/shell/FormatChange.h"
#include "pagewright/shell/frmCompile.h"
#include "pagewright/shell/frmPageViewer.h"
#include "pagewright/shell/frmFocus.h"
#include "pagewright/shell/frmIncludeActiveX.h"
#include "pagewright/shell/frmPublish.h"
#include "pagewright/shell/frmSearch.h"
#include "pagewright/shell/frmSetSuperLink.h"

#include "sheetcraft/model/IWSObject.h"
#include "sheetcraft/model/UIStatic.h"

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
    if (!hooks.presentationSettings)
        hooks.presentationSettings = [](const pw::Ref<sheetcraft::IWSObject>& object) {
            const auto ppt = object ? pw::refCast<sheetcraft::PPT>(object->Object()) : nullptr;
            if (!ppt) return;
            // A new dialog for each opening, modal and without an owner.
            frmPPTSetting dialog;
            dialog.SetPPT(ppt, sheetcraft::uiStatic()->DataProvider().get());
            dialog.ShowModal();
        };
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
