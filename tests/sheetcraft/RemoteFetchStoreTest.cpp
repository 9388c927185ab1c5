// The fetch pool on its production path: the worker host makes the
// file-store library's FTPClient by class loading, and the client talks to
// a store served as "Filecourier.FTP" on a loopback server of its own
// thread. The cache rule's table, as the fake keeps it (RemoteFetchTest).

#include "../filecourier/StoreRig.h"
#include "FakeFileStore.h"

#include "keelbase/runtime/ClassLoader.h"
#include "keelbase/runtime/WorkerHost.h"
#include "keelbase/storage/CacheName.h"
#include "sheetcraft/model/RemoteFileGet.h"
#include "sheetcraft/model/modCreator.h"

#include <QTcpServer>

#include <gtest/gtest.h>

using namespace sheetcraft;

TEST(RemoteFetchStore, TheCacheRuleOnTheRealClient)
{
    enum class Row { SameTime, StoreStopped, Deleted, Refused, AbortedQuery };
    const QString library =
        QDir(keelbase::modCreateObj::libraryFolder()).filePath(QString::fromUtf16(keelbase::kFileStoreLibraryFile));
    for (Row row : {Row::SameTime, Row::StoreStopped, Row::Deleted, Row::Refused, Row::AbortedQuery}) {
        SCOPED_TRACE(int(row));
        storetest::StoreRig store;
        QTemporaryDir cache;
        int32_t port = store.port;
        if (row == Row::StoreStopped) {
            QTcpServer probe;
            ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        const QString name = QStringLiteral("x\\page.pg");
        storetest::writeFile(store.root + QStringLiteral("/x/page.pg"), "remote bytes", 1700000000);
        const QString copy = keelbase::cacheName::pathIn(cache.path(), QStringLiteral("127.0.0.1"), port, name);
        storetest::writeFile(copy, "cached bytes", 1700000000);
        if (row == Row::Deleted) QFile::remove(store.root + QStringLiteral("/x/page.pg"));
        if (row == Row::Refused)
            store.setHook([](const QString&, pw::Args&, pw::Variant&) -> bool {
                pw::raise(70, QStringLiteral("Host"), QStringLiteral("远程服务器：未登录或登录已过期"));
            });
        if (row == Row::AbortedQuery)
            store.setHook([](const QString& member, pw::Args&, pw::Variant&) {
                if (member == QLatin1String("GetFileLastWriteTime")) QThread::msleep(1500);
                return false;
            });

        auto pool = modCreator::NewRemoteFileGetPool(library, cache.path(), QStringLiteral("127.0.0.1"), port);
        const auto request = pool->request(name);
        EXPECT_EQ(request.worker->FileCache(), copy);
        if (row == Row::AbortedQuery) {
            fakestore::pumpUntil([&] { return !store.calls().empty(); });
            request.worker->ReleaseRef();  // its last requester: the call is aborted
        }
        ASSERT_TRUE(fakestore::pumpUntil([&] { return request.ticket->ended(); }, 30000));
        const FetchOutcome& outcome = request.ticket->outcome();
        switch (row) {
            case Row::SameTime:
                EXPECT_EQ(outcome.path, copy);
                EXPECT_EQ(store.calls(), std::vector<QString>{QStringLiteral("GetFileLastWriteTime")});
                break;
            case Row::StoreStopped: EXPECT_EQ(outcome.path, copy); break;
            case Row::Deleted:
                EXPECT_EQ(outcome.number, 1511);
                EXPECT_TRUE(outcome.path.isEmpty());
                break;
            case Row::Refused:
                EXPECT_EQ(outcome.number, 70);
                EXPECT_TRUE(outcome.path.isEmpty());
                break;
            case Row::AbortedQuery:
                EXPECT_EQ(outcome.number, 2006);
                EXPECT_TRUE(outcome.path.isEmpty());
                break;
        }
        EXPECT_EQ(storetest::readFile(copy), QByteArray("cached bytes"));
    }
}
