#pragma once
// A store on a real loopback server of this thread: an FTP with a root in a
// temporary folder (a sentinel folder beside it), served as
// "Filecourier.FTP" through a provider that records every call and may
// answer in the store's place.

#include "TestSupport.h"

#include "filecourier/FTP.h"
#include "keelbase/http/modFuncsForHttp.h"
#include "keelbase/server/HTTPServer.h"
#include "keelbase/server/NetHost.h"
#include "keelbase/server/pSckListener.h"
#include "platform/Binding.h"
#include "platform/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>

namespace storetest {

inline const QString kService = QStringLiteral("Filecourier.FTP");

// Records each call by name and forwards it to the store, unless the test's
// hook answers it (by returning true, or by raising).
class RecordingStore : public virtual pw::Object {
public:
    using Hook = std::function<bool(const QString& member, pw::Args& args, pw::Variant& result)>;
    explicit RecordingStore(pw::Ref<filecourier::FTP> store) : store_(std::move(store)) {}

    std::mutex mutex;  // guards calls and hook
    std::vector<QString> calls;
    Hook hook;

    const pw::MemberTable* memberTable() const override
    {
        static const pw::MemberTable& table = [] {
            pw::MemberTable t;
            for (const QString& name : filecourier::FTP::memberNames())
                t.method(name, [name](pw::Object& self, pw::Args& args) {
                    auto& me = dynamic_cast<RecordingStore&>(self);
                    Hook hook;
                    {
                        std::lock_guard lock(me.mutex);
                        me.calls.push_back(name);
                        hook = me.hook;
                    }
                    pw::Variant result;
                    if (hook && hook(name, args, result)) return result;
                    return pw::invoke(*me.store_, name, pw::kMethod, args);
                });
            return std::cref(pw::permanentTable(std::move(t)));
        }();
        return &table;
    }

private:
    pw::Ref<filecourier::FTP> store_;
};

inline keelbase::modFuncsForHttp::ProviderAllowList storeAllowList()
{
    keelbase::modFuncsForHttp::ProviderAllowList list;
    for (const QString& name : filecourier::FTP::memberNames()) list.push_back({name});
    return list;
}

// Writes a file with the bytes and the time (UTC seconds).
inline void writeFile(const QString& path, const QByteArray& bytes, int64_t seconds = 1700000000)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write test file");
    f.write(bytes);
    f.close();
    const timespec times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline int64_t secondsOf(const QString& path)
{
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return int64_t(info.st_mtim.tv_sec);
}

// Everything under a folder: relative path, size and time, for "unchanged".
inline QStringList snapshot(const QString& folder)
{
    QStringList lines;
    const std::function<void(const QString&)> walk = [&](const QString& at) {
        for (const QFileInfo& info :
             QDir(at).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name)) {
            struct stat st {};
            ::lstat(QFile::encodeName(info.filePath()).constData(), &st);
            lines << QDir(folder).relativeFilePath(info.filePath()) + u' ' + QString::number(st.st_size) + u' ' +
                         QString::number(st.st_mtim.tv_sec);
            if (info.isDir() && !info.isSymLink()) walk(info.filePath());
        }
    };
    walk(folder);
    return lines;
}

// Runs setup on a thread of its own, then that thread's events until the
// end, then teardown there.
class ServerThread : public QThread {
public:
    std::function<void()> setup, teardown;
    void startAndWait()
    {
        start();
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return isReady_; });
    }
    ~ServerThread() override
    {
        quit();
        wait();
    }

protected:
    void run() override
    {
        setup();
        {
            std::lock_guard lock(mutex_);
            isReady_ = true;
        }
        ready_.notify_all();
        exec();
        teardown();
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    bool isReady_ = false;
};

// The store served on a test thread of its own, so the client's thread
// blocks in its calls as it would against a host.
struct StoreRig {
    testsupport::ScopedCoreApp app;
    QTemporaryDir dir;
    QString root = dir.path() + QStringLiteral("/root");
    QString sentinel = dir.path() + QStringLiteral("/sentinel");
    pw::Ref<filecourier::FTP> ftp;
    pw::Ref<RecordingStore> store;
    std::atomic<int32_t> port{0};
    ServerThread thread;

    StoreRig()
    {
        QDir().mkpath(root);
        writeFile(sentinel + QStringLiteral("/secret.txt"), "sentinel");
        thread.setup = [this] {
            ftp = pw::makeRef<filecourier::FTP>(root, QStringLiteral("test"));
            store = pw::makeRef<RecordingStore>(ftp);
            auto server = pw::refCast<keelbase::HTTPServer>(
                keelbase::NetHost::current().AddHTTPServer(QStringLiteral("Store"), 0, QString(), QString()));
            server->LetUseDefaultMethodForFileGet(false);
            server->LetUseDefaultMethodForBatchDown(false);
            keelbase::modFuncsForHttp::AddWebService(store, pw::Variant(kService), storeAllowList());
            server->LetPort(0);
            server->Start();
            port = server->fListener()->LocalPort();
        };
        thread.teardown = [this] {
            keelbase::modFuncsForHttp::RemoveWebService(kService);
            keelbase::NetHost& host = keelbase::NetHost::current();
            while (!host.servers().empty()) host.RemoveServer(pw::Variant(int32_t(0)));
            store.reset();
            ftp.reset();
        };
        thread.startAndWait();
    }
    // What the store was asked, in order (read while no call runs).
    std::vector<QString> calls()
    {
        std::lock_guard lock(store->mutex);
        return store->calls;
    }
    void setHook(RecordingStore::Hook hook)
    {
        std::lock_guard lock(store->mutex);
        store->hook = std::move(hook);
    }
};

// The error a call raises: number, source and text.
struct Raised {
    int32_t number = 0;
    QString source, text;
};
inline Raised raisedBy(const std::function<void()>& call)
{
    try {
        call();
    } catch (const pw::Error& e) {
        return {e.number(), e.source(), e.description()};
    }
    return {};
}

}  // namespace storetest
