#include "pagewright/shell/RemotePage.h"

#include "pagewright/shell/frmMain.h"

#include "keelbase/client/WebServiceClient.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/modCreator.h"

#include "platform/Error.h"

#include <QApplication>
#include <QFile>
#include <QScopeGuard>

namespace pagewright::shell {

RemotePageRead NewPageFromQoUrl(const QString& sHost, int32_t lPort, const QString& sFile)
{
    RemotePageRead out;
    if (sHost.isEmpty() || lPort <= 0 || lPort > 65535) {
        out.problem = QStringLiteral("no server at \"%1:%2\"").arg(sHost).arg(lPort);
        return out;
    }
    auto client = pw::makeRef<keelbase::WebServiceClient>();
    QString local;
    try {
        client->fInit(QStringLiteral("http://%1:%2/").arg(sHost).arg(lPort), QStringLiteral("Files"));
        local = client->FileGet2(sFile);
    } catch (const pw::Error& e) {
        out.problem = e.description();
        return out;
    }
    if (local.isEmpty()) {
        out.problem = QStringLiteral("the server has no such page");
        return out;
    }
    // The provider of a remote page fetches what the page refers to from
    // the same server; its connection is the page's pool.
    auto provider = pw::makeRef<sheetcraft::DataProvider>();
    provider->SetRemoteFileGetPool(client);
    const sheetcraft::modCreator::PageFileRead read =
        sheetcraft::modCreator::readPageFile(local, false, pw::Variant(provider));
    // The page is in memory now; the private copy is not kept.
    QFile::remove(local);
    if (!read.page) {
        out.problem = sheetcraft::modCreator::problemText(read);
        return out;
    }
    read.page->LetUrl(sFile);
    out.page = read.page;
    return out;
}

frmPageViewer* frmMain::OpenRemotePage(const QString& host, int32_t port, const QString& name, bool bTabFlag)
{
    RemotePageRead read;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        read = NewPageFromQoUrl(host, port, name);
    }
    if (!read.page) {
        reportOpenFailure(
            QStringLiteral("cannot open \"%1\" from %2:%3: %4").arg(name, host).arg(port).arg(read.problem));
        return nullptr;
    }
    return ShowPage(read.page, false, bTabFlag);
}

}  // namespace pagewright::shell
