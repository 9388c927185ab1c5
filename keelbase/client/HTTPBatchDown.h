#pragma once
// HTTPBatchDown fetches one block a server has published in parts under its
// batch-download path: one byte downloader per part, all running together,
// joined in the order they were added and inflated to the original size.
// Network offers Ping, which runs the system's ping program directly.

#include "interfaces/Library.h"
#include "keelbase/client/HTTPDownloader.h"
#include "keelbase/core/Api.h"

#include <vector>

namespace keelbase {

class KEELBASE_API HTTPBatchDown : public virtual pw::Object {
public:
    static constexpr const char16_t* kClassName = u"HTTPBatchDown";
    ~HTTPBatchDown() override;

    int32_t OrigSize() const { return origSize_; }
    int32_t Max() const { return max_; }
    int32_t BytesRead() const;
    bool IsCanceled() const { return isCanceled_; }
    void Reset(int32_t lOrigSize, int32_t lCompressedSize);
    // Ignored once begun. Port 0 or below leaves the port out of the URL.
    void AddTask(const QString& sServer, int32_t lPort, const QString& sName);
    void Begin();
    void Cancel();
    bool IsComplete() const;
    bool IsAnyError() const;
    pw::Variant GetBytes() const;

    // The part URL AddTask builds.
    static QString partUrl(const QString& server, int32_t port, const QString& name);
    const std::vector<pw::Ref<HTTPDownloader>>& tasks() const { return tasks_; }

    const pw::MemberTable* memberTable() const override;

private:
    std::vector<pw::Ref<HTTPDownloader>> tasks_;
    bool isBegun_ = false;
    int32_t origSize_ = 0;
    int32_t max_ = 0;
    bool isCanceled_ = false;
};

class KEELBASE_API Network : public virtual pw::Object {
public:
    static constexpr const char16_t* kClassName = u"Network";
    void DownloadFile(const pw::Variant&, const pw::Variant&) {}
    // True when the system's ping program, run without a shell as
    // "ping -c 2 -W 2 host" for at most 10 s, ends with status 0. A host
    // that is neither an IP address nor a plain host name runs nothing.
    bool Ping(const QString& hostNameOrAddress);
    void UploadFile(const pw::Variant&, const pw::Variant&) {}

    static bool isPingableHost(const QString& host);
    // The ping program's absolute path (for tests); empty: the system's.
    static void setPingProgram(const QString& path);

    const pw::MemberTable* memberTable() const override;
};

}  // namespace keelbase
