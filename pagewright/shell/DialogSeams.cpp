#include "pagewright/shell/DialogSeams.h"

#include "pagewright/shell/FormatChange.h"
#include "pagewright/shell/frmCompile.h"
#include "pagewright/shell/frmPageViewer.h"
#include "pagewright/shell/frmPublish.h"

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
}

QString& explorerDragNodeKey()
{
    static QString key;
    return key;
}

}  // namespace pagewright::shell
