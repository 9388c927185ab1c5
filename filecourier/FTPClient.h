#pragma once
// The client of the remote file store, with a local cache. Callers make it
// by name on a worker thread (the worker host) and drive it by member name;
// every call below runs on that thread, one at a time.
//
// GetFile hands out a current copy of a remote file in the cache folder,
// named by the cache rule (keelbase/storage/CacheName.h). A cached copy is
// current when the store answers its own time for the file; when the store
// cannot be reached at all (2004, 2006, 2013, never an abort) the copy is
// handed out as it is; any other answer downloads the file again. A
// download goes into a private temporary file that replaces the copy only
// once whole, so a failed one leaves the older copy byte for byte.
//
// A client started with an empty user folder (the page library's fetch)
// keeps its cache folder within a bound, removing the least recently handed
// out copies; copies handed out during this run of the program stay.

#include "filecourier/Api.h"
#include "platform/Dispatch.h"
#include "platform/Object.h"

#include <QString>

#include <cstdint>

namespace keelbase {
class RemoteCallClient;
}

namespace filecourier {

class FILECOURIER_API FTPClient : public virtual pw::Object {
public:
    static constexpr const char16_t* kSource = u"Filecourier.FTPClient";
    static constexpr int32_t kOutsideUserFolder = 1513;
    // The remote-call client's time-out for every call, in seconds.
    static constexpr double kCallTimeoutSeconds = 3.0;
    // The largest file one download may bring (the project's limit).
    static constexpr int64_t kDefaultMaxFileBytes = int64_t(1) << 30;
    // How much a fetch client's cache folder may hold.
    static constexpr int64_t kDefaultCacheBoundBytes = int64_t(2) << 30;

    FTPClient();
    ~FTPClient() override;

    // Opaque non-zero identities: of this object, and of its remote-call
    // client's abort handle (0 before Start), which
    // keelbase::RemoteCallClient::handleOfIdentity turns back into the
    // handle while it lives.
    int32_t Ptr() const { return identity_; }
    int32_t PtrCn() const;
    pw::Variant Aboart();
    void ReConnect();
    void Start(const QString& sCachePath, const QString& sUserPath, const QString& sHost, int32_t lPort);
    QString GetFile(const QString& sFile);
    bool UpLoadFileFullName(const QString& sFile);
    bool IsDirectoryExists(const QString& sPath);
    pw::Variant GetFiles(const QString& sPath);
    pw::Variant GetDirectories(const QString& sPath);
    bool CreateDirectory(const QString& sPath);
    bool CreateDirectories(const pw::Variant& sDirs);
    bool DeleteDirectory(const QString& sPath);
    bool DeleteFile(const QString& sFile);
    bool DeleteDirectories(const pw::Variant& sDirs);
    bool DeleteFiles(const pw::Variant& sDirs);
    bool ClearDirectory(const QString& sPath);

    // Settings of our own, for tests and tools.
    void setMaxFileBytes(int64_t bytes) { maxFileBytes_ = bytes; }
    void setCacheBoundBytes(int64_t bytes) { cacheBoundBytes_ = bytes; }
    // The copies this run handed out, forgotten (as if the program started again).
    static void forgetHandedOut();

    const pw::MemberTable* memberTable() const override;

private:
    pw::Variant call(const QString& method, const pw::Args& args, bool connectedTest = true);
    QString download(const QString& sFile, const QString& cachePath);
    void handOut(const QString& cachePath);
    void keepCacheBound();

    pw::Ref<keelbase::RemoteCallClient> client_;
    QString cacheFolder_;
    QString userFolder_;  // empty for a client that uploads nothing
    QString host_;
    int32_t port_ = 0;
    const int32_t identity_;
    int64_t maxFileBytes_ = kDefaultMaxFileBytes;
    int64_t cacheBoundBytes_ = kDefaultCacheBoundBytes;
};

}  // namespace filecourier
