#pragma once
// Where a page's resources come from: files under a data root (File mode),
// the remote file store through a fetch pool (Url mode) or the items of an
// open package store (Storage mode). Paths are local paths: the root is
// DefaultPath made absolute (from the working folder), cleaned and with its
// symbolic links resolved, once, when it is set; the derived paths are that
// root with "/" and their folder, and every one is empty while DefaultPath
// is. So every form of one folder ("data", "/abs/data/.", "/abs//data", a
// link to it) gives the same paths, and the stored-path rule (Url.h) meets
// one text for it.

#include "platform/Object.h"
#include "sheetcraft/Api.h"
#include "sheetcraft/model/Enums.h"

#include <QString>

namespace sheetcraft {

class IDataStorage;
class RemoteFileGetPool;

class SHEETCRAFT_API DataProvider : public virtual pw::Object {
public:
    DataProvider();
    ~DataProvider() override;

    int32_t Mode() { return mode_; }
    pw::Ref<IDataStorage> Storage();
    // Exactly as passed to LoadPath.
    QString DefaultPath() { return defaultPath_; }
    QString Autopath();   // root + "Auto/"
    QString UsersPath();  // root + "Users/"
    QString Path();       // root + "Auto/App.qo"
    // Library-internal: root + "Temporary/", the folder of fetched copies
    // of remote files (RemoteNames.h).
    QString temporaryPath();
    // The fetch pool of a page from the remote file store (RemoteFileGet.h).
    pw::Ref<sheetcraft::RemoteFileGetPool> RemoteFileGetPool();
    // Closes any open store and switches to File mode; the pool stays.
    void LoadPath(const QString& sPath);
    // Opens the package item store at sFile by its extension, in any letter
    // case: ".pgst" the package store, ".pgst2" the SQLite store. Another
    // extension, or a path that is not an existing regular file, answers
    // false and changes nothing (no file is made). Otherwise the old store is
    // closed; when the new one does not open, the provider goes back to File
    // mode with its DefaultPath and no store, and answers false.
    bool LoadStorage(const QString& sFile);

    // Library-internal: keeps the pool and switches to Url mode, leaving
    // the store and the root as they are.
    void SetRemoteFileGetPool(const pw::Ref<sheetcraft::RemoteFileGetPool>& pool);
    // Library-internal: takes an opened store, closing the old one, and
    // switches to Storage mode.
    void useOpenedStorage(const pw::Ref<IDataStorage>& opened);

private:
    void closeStorage();
    QString root();

    int32_t mode_ = qoDataPvFile;
    QString defaultPath_;
    QString realRoot_;  // DefaultPath normalised
    pw::Ref<IDataStorage> storage_;
    pw::Ref<sheetcraft::RemoteFileGetPool> pool_;
};

// Whether file is an automatic file of that auto folder, which only its
// page's own saves may delete: a regular file, not a symbolic link,
// directly inside the folder (both compared in canonical form).
SHEETCRAFT_API bool isFileInAutoFolder(const QString& file, const QString& autopath);

}  // namespace sheetcraft
