#include "pagewright/project/pFTPClient.h"

#include "keelbase/client/RemoteCallClient.h"
#include "keelbase/client/WebServiceClient.h"
#include "keelbase/runtime/StopWait.h"
#include "keelbase/runtime/WorkerHost.h"
#include "keelbase/storage/StoreText.h"
#include "platform/Binding.h"
#include "platform/Error.h"
#include "platform/GuidText.h"

namespace pagewright {

namespace {
// The failure of an operation whose worker ended without reporting.
const QString kWorkerEndedText = QStringLiteral("网络错误，数据传输异常或中断。");

// The elements of a result or argument array, as a text array.
pw::Variant textsArray(const pw::Variant& value)
{
    return keelbase::storeText::textArray(keelbase::storeText::textsOf(value));
}
}  // namespace

pFTPClient::pFTPClient(QString libraryPath) : libraryPath_(std::move(libraryPath)) {}

pFTPClient::~pFTPClient() = default;

void pFTPClient::Start(const QString& sCachePath, const QString& sUserPath, const QString& sHost, int32_t lPort)
{
    if (th_) return;
    pw::Ref<keelbase::WorkerHandler> th =
        keelbase::WorkerHost::Create(pw::newGuidText(), libraryPath_, QStringLiteral("FTPClient"), 0);
    th->CallSynchronous(QStringLiteral("Start"),
                        {pw::Variant(sCachePath), pw::Variant(sUserPath), pw::Variant(sHost), pw::Variant(lPort)});
    transport_ = th->CallSynchronous(QStringLiteral("PtrCn")).toLong();
    // The handler's events reach this proxy only while it lives.
    pw::WeakRef<pFTPClient> weak(this);
    th->eventSource().connect([weak](const QString&, pw::Args& args) {
        if (pw::Ref<pFTPClient> self = weak.lock()) self->TH_MethodFinished(args[1], args[2].toString(), args[4].toLong());
    });
    th_ = th;
}

void pFTPClient::ReConnect()
{
    if (!th_) pw::raise(pw::err::kObjectNotSet);
    th_->CallSynchronous(QStringLiteral("ReConnect"));
}

pw::Variant pFTPClient::Aboart()
{
    if (!busy_ || transport_ == 0) return {};
    if (std::shared_ptr<keelbase::RemoteCallAbort> handle = keelbase::RemoteCallClient::handleOfIdentity(transport_))
        handle->Abort();
    return {};
}

void pFTPClient::ResetResult()
{
    errText_.clear();
    errNumber_ = 0;
    result_ = pw::Variant();
}

void pFTPClient::TH_MethodFinished(const pw::Variant& result, const QString& errString, int32_t errNumber)
{
    busy_ = false;
    ResetResult();
    if (!errString.isEmpty()) {
        errText_ = errString;
        errNumber_ = errNumber;
    } else {
        result_ = result;
    }
}

pw::Variant pFTPClient::WaitForResult()
{
    auto wait = pw::makeRef<keelbase::StopWait>();
    do {
        if (waitStep_)
            waitStep_(kWaitStepMs);
        else
            wait->Wait(kWaitStepMs);
        // A worker whose thread ended never reports: the operation fails.
        if (busy_ && th_->Ended()) {
            busy_ = false;
            ResetResult();
            errNumber_ = keelbase::qoWSInvokeErrNetWorkErr;
            errText_ = kWorkerEndedText;
        }
    } while (busy_);
    if (!errText_.isEmpty()) pw::raise(errNumber_, QString(), errText_);
    return result_;
}

pw::Variant pFTPClient::runAsynchronous(const QString& method, const pw::Variant& argument)
{
    pw::Ref<pFTPClient> keep(this);  // the caller's window may let go meanwhile
    if (!th_) pw::raise(pw::err::kObjectNotSet);
    busy_ = true;
    try {
        th_->CallAsynchronous(method, {argument});
    } catch (...) {
        busy_ = false;
        throw;
    }
    return WaitForResult();
}

bool pFTPClient::ClearDirectory(const QString& sPath)
{
    return runAsynchronous(QStringLiteral("ClearDirectory"), pw::Variant(sPath)).toBool();
}
bool pFTPClient::CreateDirectories(const pw::Variant& sDirs)
{
    return runAsynchronous(QStringLiteral("CreateDirectories"), textsArray(sDirs)).toBool();
}
bool pFTPClient::CreateDirectory(const QString& sPath)
{
    return runAsynchronous(QStringLiteral("CreateDirectory"), pw::Variant(sPath)).toBool();
}
bool pFTPClient::DeleteDirectories(const pw::Variant& sDirs)
{
    return runAsynchronous(QStringLiteral("DeleteDirectories"), textsArray(sDirs)).toBool();
}
bool pFTPClient::DeleteDirectory(const QString& sPath)
{
    return runAsynchronous(QStringLiteral("DeleteDirectory"), pw::Variant(sPath)).toBool();
}
bool pFTPClient::DeleteFile(const QString& sFile)
{
    return runAsynchronous(QStringLiteral("DeleteFile"), pw::Variant(sFile)).toBool();
}
bool pFTPClient::DeleteFiles(const pw::Variant& sDirs)
{
    return runAsynchronous(QStringLiteral("DeleteFiles"), textsArray(sDirs)).toBool();
}
pw::Variant pFTPClient::GetDirectories(const QString& sPath)
{
    return textsArray(runAsynchronous(QStringLiteral("GetDirectories"), pw::Variant(sPath)));
}
QString pFTPClient::GetFile(const QString& sFile)
{
    return runAsynchronous(QStringLiteral("GetFile"), pw::Variant(sFile)).toString();
}
pw::Variant pFTPClient::GetFiles(const QString& sPath)
{
    return textsArray(runAsynchronous(QStringLiteral("GetFiles"), pw::Variant(sPath)));
}
bool pFTPClient::IsDirectoryExists(const QString& sPath)
{
    return runAsynchronous(QStringLiteral("IsDirectoryExists"), pw::Variant(sPath)).toBool();
}
bool pFTPClient::UpLoadFileFullName(const QString& sFile)
{
    return runAsynchronous(QStringLiteral("UpLoadFileFullName"), pw::Variant(sFile)).toBool();
}

const pw::MemberTable* pFTPClient::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table = pw::permanentTable(
        pw::MemberTable()
            .method("Aboart", member(&pFTPClient::Aboart))
            .method("ClearDirectory", member(&pFTPClient::ClearDirectory))
            .method("CreateDirectories", member(&pFTPClient::CreateDirectories))
            .method("CreateDirectory", member(&pFTPClient::CreateDirectory))
            .method("DeleteDirectories", member(&pFTPClient::DeleteDirectories))
            .method("DeleteDirectory", member(&pFTPClient::DeleteDirectory))
            .method("DeleteFile", member(&pFTPClient::DeleteFile))
            .method("DeleteFiles", member(&pFTPClient::DeleteFiles))
            .method("GetDirectories", member(&pFTPClient::GetDirectories))
            .method("GetFile", member(&pFTPClient::GetFile))
            .method("GetFiles", member(&pFTPClient::GetFiles))
            .method("IsDirectoryExists", member(&pFTPClient::IsDirectoryExists))
            .method("ReConnect", member(&pFTPClient::ReConnect))
            .method("Start", member(&pFTPClient::Start))
            .method("UpLoadFileFullName", member(&pFTPClient::UpLoadFileFullName)));
    return &table;
}

}  // namespace pagewright
