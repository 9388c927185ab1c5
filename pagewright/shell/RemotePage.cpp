#include "pagewright/shell/RemotePage.h"

#include "keelbase/client/WebServiceClient.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/modCreator.h"

#include "platform/Error.h"

#include <QFile>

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

}  // namespace pagewright::shell
