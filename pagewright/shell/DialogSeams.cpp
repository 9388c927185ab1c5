#include "pagewright/shell/DialogSeams.h"

#include "pagewright/shell/FormatChange.h"
#include "pagewright/shell/frmPageViewer.h"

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

QString& explorerDragNodeKey()
{
    static QString key;
    return key;
}

}  // namespace pagewright::shell
