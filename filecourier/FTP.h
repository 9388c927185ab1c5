#pragma once
// The store: a tree of folders and files under one root folder, reached by
// store paths (StorePath.h), sent and received in chunks (ChunkFormat.h).
// It runs inside the host, which gives each caller an FTP whose root is that
// caller's own folder; nothing outside the root is ever read, written,
// created or deleted, and no symbolic link is followed. Made by name
// without a root, it refuses every operation.
//
// Errors (number, source, description):
//   1511 "Filecourier.FTP"  "远程服务器：" + path + "不存在"  (GetFile; a bad file path)
//   1511 "Filecourier.FTP"  "远程服务器：提交文件失败，" + path + "不存在"  (UpLoadFile, chunk n > 0)
//   1512 "Filecourier.FTP"  "远程服务器：" + path + "文件夹不存在"  (listings, ClearDirectory; a bad folder path)
//   1005 ""                 "提交文件失败"  (UpLoadFile: empty data, a last chunk under 9 bytes, n < 0)
// The path in a message is the store path as the caller sent it.

#include "filecourier/Api.h"
#include "platform/Dispatch.h"
#include "platform/Object.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace filecourier {

class FILECOURIER_API FTP : public virtual pw::Object {
public:
    static constexpr int32_t kMissingFile = 1511;
    static constexpr int32_t kMissingFolder = 1512;
    static constexpr int32_t kTransferFailed = 1005;
    static constexpr const char16_t* kSource = u"Filecourier.FTP";

    FTP() = default;
    // root: an existing folder; uploadKey tells apart the part files of
    // uploads by different callers (the host gives each login its own).
    explicit FTP(const QString& root, const QString& uploadKey = {});

    QString root() const { return root_; }
    // The local path of a store path, or "" when it names nothing.
    QString MapToRoot(const QString& path) const;
    QString StripRoot(const QString& local) const;

    pw::Variant GetFile(const QString& sFile, int16_t iTimes);
    bool UpLoadFile(const QString& sFile, const pw::Variant& bData, int16_t iTimes);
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
    int32_t GetFileLength(const QString& sFile);
    QString GetFileLastWriteTime(const QString& sFile);

    // The part files (unfinished uploads) under root, removed: all of them,
    // or only those of one upload key.
    static void removePartFiles(const QString& root, const std::optional<QString>& uploadKey = std::nullopt);
    // Whether a file name is one of a part file (never listed).
    static bool isPartFileName(const QString& name);

    // The members in the order of the store's interface.
    static QStringList memberNames();
    const pw::MemberTable* memberTable() const override;

private:
    QString requireRoot() const;
    QString partFileOf(const QString& local) const;

    QString root_;
    QString uploadKey_;
};

}  // namespace filecourier
