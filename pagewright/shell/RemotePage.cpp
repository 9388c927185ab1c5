// Opening a page of the server's file store: the page library's remote
// reader fetches it into the cache and reads it there; the page's pictures
// then come through the same pool.

#include "pagewright/shell/frmMain.h"

#include "sheetcraft/model/modCreator.h"

#include <QApplication>
#include <QScopeGuard>

namespace pagewright::shell {

frmPageViewer* frmMain::OpenRemotePage(const QString& host, int32_t port, const QString& name, bool bTabFlag)
{
    sheetcraft::modCreator::RemotePageRead read;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        read = sheetcraft::modCreator::readRemotePage(host, port, name);
    }
    if (!read.page) {
        reportOpenFailure(
            QStringLiteral("无法从 %2:%3 打开页面“%1”：%4").arg(name, host).arg(port).arg(read.reason));
        return nullptr;
    }
    return ShowPage(read.page, false, bTabFlag);
}

}  // namespace pagewright::shell
