#pragma once
// The program's proxy of the file-store client. It has the worker host make
// FTPClient from the file-store library on a worker thread of its own and
// forwards each operation to it by name; to its caller every operation looks
// like an ordinary call, because the proxy waits in 10 ms steps that process
// this thread's events until the worker reports the end, then gives the
// result or raises the worker's error (its number and text, no source).
//
// The proxy belongs to the thread that made it. It is held by counted
// references: an operation keeps it alive until it returns, so a window that
// lets go of it meanwhile does no harm.

#include "pagewright/project/Publishing.h"

#include "platform/Dispatch.h"
#include "platform/Object.h"

#include <QString>

#include <functional>

namespace keelbase {
class WorkerHandler;
}

namespace pagewright {

// Publishing drives it through PublishStore.
class pFTPClient : public virtual pw::Object, public project::PublishStore {
public:
    // One step of the wait, in milliseconds (StopWait's by default).
    using WaitStep = std::function<void(int32_t ms)>;
    static constexpr int32_t kWaitStepMs = 10;

    // libraryPath: the file-store library (the shell's fileStoreLibraryPath).
    explicit pFTPClient(QString libraryPath);
    ~pFTPClient() override;

    pw::Variant Aboart() override;
    bool ClearDirectory(const QString& sPath) override;
    bool CreateDirectories(const pw::Variant& sDirs) override;
    bool CreateDirectory(const QString& sPath);
    bool DeleteDirectories(const pw::Variant& sDirs) override;
    bool DeleteDirectory(const QString& sPath);
    bool DeleteFile(const QString& sFile);
    bool DeleteFiles(const pw::Variant& sDirs) override;
    pw::Variant GetDirectories(const QString& sPath) override;
    QString GetFile(const QString& sFile);
    pw::Variant GetFiles(const QString& sPath) override;
    bool IsDirectoryExists(const QString& sPath);
    void ReConnect();
    // Once: a second call changes nothing.
    void Start(const QString& sCachePath, const QString& sUserPath, const QString& sHost, int32_t lPort);
    bool UpLoadFileFullName(const QString& sFile) override;

    // The worker's transport identity (0 before Start), and the wait's step.
    int32_t transportIdentity() const { return transport_; }
    bool isStarted() const { return bool(th_); }
    void setWaitStep(WaitStep step) { waitStep_ = std::move(step); }

    const pw::MemberTable* memberTable() const override;

private:
    pw::Variant runAsynchronous(const QString& method, const pw::Variant& argument);
    pw::Variant WaitForResult();
    void ResetResult();
    void TH_MethodFinished(const pw::Variant& result, const QString& errString, int32_t errNumber);

    const QString libraryPath_;
    pw::Ref<keelbase::WorkerHandler> th_;
    int32_t transport_ = 0;
    QString errText_;
    int32_t errNumber_ = 0;
    pw::Variant result_;
    bool busy_ = false;
    WaitStep waitStep_;
};

}  // namespace pagewright
