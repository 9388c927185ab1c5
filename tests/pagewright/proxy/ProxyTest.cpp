// The program's proxy of the file-store client, over a worker host running
// the real client against a store served on a loopback server of its own thread.

#include "StoreRig.h"

#include "keelbase/runtime/ClassLoader.h"
#include "keelbase/runtime/StopWait.h"
#include "keelbase/runtime/WorkerHost.h"
#include "pagewright/project/pFTPClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace storetest;
using pagewright::pFTPClient;

namespace {

// The file name constant is UTF-16, so it goes through fromUtf16 before being joined to the
// library folder.
QString libraryPath()
{
    return QDir(keelbase::modCreateObj::libraryFolder()).filePath(QString::fromUtf16(keelbase::kFileStoreLibraryFile));
}

// Members are built in the order written and destroyed in reverse, so the store serves and the
// user folder exists before the proxy is made, and both outlive it.
struct ProxyRig {
    StoreRig store;
    QTemporaryDir user;
    pw::Ref<pFTPClient> proxy = pw::makeRef<pFTPClient>(libraryPath());
    int steps = 0;
    std::function<void(int)> onStep;
    ProxyRig()
    {
        // Runs each time the proxy waits for its worker. The count goes up before onStep is
        // called, so the first step is reported as 1. The lambda holds this, so a rig must stay
        // where it was built.
        proxy->setWaitStep([this](int32_t ms) {
            ++steps;
            if (onStep) onStep(steps);
            pw::makeRef<keelbase::StopWait>()->Wait(ms);
        });
        proxy->Start(user.path(), user.path(), QString(), store.port);
    }
};

}  // namespace

TEST(Proxy, ACallThatFinishesAtOnceStillWaitsOneStep)
{
    ProxyRig rig;
    EXPECT_TRUE(rig.proxy->isStarted());
    EXPECT_NE(rig.proxy->transportIdentity(), 0);
    EXPECT_TRUE(rig.proxy->IsDirectoryExists(""));  // answered by the worker without a remote call
    EXPECT_GE(rig.steps, 1);
    EXPECT_TRUE(rig.store.calls().empty());
}

TEST(Proxy, ASecondStartKeepsTheWorkerAndAnIdleAbortDoesNothing)
{
    ProxyRig rig;
    const int32_t identity = rig.proxy->transportIdentity();
    // Host "h" with port 1 leads nowhere. Had this Start taken effect, the CreateDirectory below
    // could not have reached the loopback store.
    rig.proxy->Start(QStringLiteral("/elsewhere"), QString(), QStringLiteral("h"), 1);
    EXPECT_EQ(rig.proxy->transportIdentity(), identity);
    EXPECT_TRUE(rig.proxy->Aboart().isEmpty());
    EXPECT_TRUE(rig.proxy->CreateDirectory(QStringLiteral("d")));
    EXPECT_TRUE(QFileInfo(rig.store.root + QStringLiteral("/d")).isDir());
}

TEST(Proxy, TheWorkersErrorsAreRaisedWithTheirNumberAndTextAndNoSource)
{
    ProxyRig rig;
    Raised r = raisedBy([&] { rig.proxy->GetFiles(QStringLiteral("none")); });
    EXPECT_EQ(r.number, 1512);
    EXPECT_EQ(r.text, QStringLiteral("远程服务器：none文件夹不存在"));
    EXPECT_EQ(r.source, QString());
    // A success, then a failure: the new error, not the old result.
    writeFile(rig.store.root + QStringLiteral("/a.pg"), "a");
    EXPECT_EQ(rig.proxy->GetFiles("").array().size(), 1);
    r = raisedBy([&] { rig.proxy->DeleteFiles(pw::Variant(pw::Array::fromList({pw::Variant("gone.pg")}))); });
    EXPECT_EQ(r.number, pw::err::kFileNotFound);
}

TEST(Proxy, UploadsAndFetchesThroughTheWorker)
{
    ProxyRig rig;
    // 2 × 1572864 + 5 is 3145733 bytes, so the content does not end on a multiple of 1572864.
    const QByteArray bytes(2 * 1572864 + 5, 'u');
    writeFile(rig.user.path() + QStringLiteral("/f/big.pg"), bytes, 1650000000);
    EXPECT_TRUE(rig.proxy->CreateDirectories(pw::Variant(pw::Array::fromList({pw::Variant("f")}))));
    EXPECT_TRUE(rig.proxy->UpLoadFileFullName(rig.user.path() + QStringLiteral("/f/big.pg")));
    EXPECT_EQ(readFile(rig.store.root + QStringLiteral("/f/big.pg")), bytes);
    const pw::Variant files = rig.proxy->GetFiles(QStringLiteral("f"));
    ASSERT_EQ(files.array().size(), 1);
    // 1650000000 seconds after the epoch is 2022-04-15 05:20:00 in UTC. The listing joins folder
    // and name with a backslash, although the upload path used forward slashes.
    EXPECT_EQ(files.array().at(0).toString(), QStringLiteral("f\\big.pg|2022-04-15 05:20:00"));
}

TEST(Proxy, AboartEndsAStalledCall)
{
    ProxyRig rig;
    // Written on the store's thread and read in the wait step, hence atomic. The hook holds its
    // own share, so the flag outlasts this scope while the hook still sleeps.
    auto entered = std::make_shared<std::atomic<bool>>(false);
    rig.store.setHook([entered](const QString& name, pw::Args&, pw::Variant&) {
        if (name == u"GetFiles") {
            entered->store(true);
            QThread::msleep(3000);
        }
        // False lets the store carry out the call itself.
        return false;
    });
    bool aborted = false;
    rig.onStep = [&](int) {
        // Aboart is called from inside the wait step of the very call it ends, once only, and not
        // before the store has entered GetFiles.
        if (!aborted && entered->load()) {
            aborted = true;
            rig.proxy->Aboart();
        }
    };
    const Raised r = raisedBy([&] { rig.proxy->GetFiles(""); });
    EXPECT_TRUE(aborted);
    EXPECT_EQ(r.number, 2006);
    EXPECT_EQ(r.text, QStringLiteral("网络错误，数据传输异常或中断。"));
}

TEST(Proxy, LettingGoFromTheWindowDuringAnOperationDoesNoHarm)
{
    ProxyRig rig;
    rig.store.setHook([](const QString& name, pw::Args&, pw::Variant&) {
        if (name == u"GetDirectories") QThread::msleep(200);
        return false;
    });
    // The plain pointer is needed because rig.proxy becomes null in the middle of the call. The
    // 200 ms stall in the hook gives the call time to reach its second step.
    pFTPClient* raw = rig.proxy.get();
    rig.onStep = [&](int step) {
        if (step == 2) rig.proxy.reset();  // the window lets go
    };
    EXPECT_EQ(raw->GetDirectories("").array().size(), 0);
    EXPECT_FALSE(rig.proxy);
}
