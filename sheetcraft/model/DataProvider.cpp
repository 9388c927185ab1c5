#include "sheetcraft/model/DataProvider.h"

#include "sheetcraft/model/DataStorages.h"
#include "sheetcraft/model/IDataStorage.h"
#include "sheetcraft/model/RemoteFileGet.h"

#include "keelbase/core/Paths.h"

#include <QFileInfo>

namespace sheetcraft {

DataProvider::DataProvider() = default;

DataProvider::~DataProvider() = default;

pw::Ref<IDataStorage> DataProvider::Storage() { return storage_; }

QString DataProvider::root() { return realRoot_.endsWith(u'/') ? realRoot_ : realRoot_ + u'/'; }

QString DataProvider::Autopath() { return defaultPath_.isEmpty() ? QString() : root() + QStringLiteral("Auto/"); }

QString DataProvider::UsersPath() { return defaultPath_.isEmpty() ? QString() : root() + QStringLiteral("Users/"); }

QString DataProvider::temporaryPath()
{
    return defaultPath_.isEmpty() ? QString() : root() + QStringLiteral("Temporary/");
}

QString DataProvider::Path() { return defaultPath_.isEmpty() ? QString() : root() + QStringLiteral("Auto/App.qo"); }

void DataProvider::closeStorage()
{
    if (pw::Ref<IDataStorage> open = std::exchange(storage_, nullptr)) open->CloseIt();
}

void DataProvider::LoadPath(const QString& sPath)
{
    closeStorage();
    defaultPath_ = sPath;
    realRoot_ = keelbase::paths::realFolder(keelbase::paths::toLocal(sPath));
    mode_ = qoDataPvFile;
}

bool DataProvider::LoadStorage(const QString& sFile)
{
    const QFileInfo file(sFile);
    const QString name = file.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot).toLower();
    pw::Ref<IDataStorage> (*make)() = extension == u".pgst"    ? newQoStorage
                                      : extension == u".pgst2" ? newDbStorage2
                                                               : nullptr;
    if (!make || !file.isFile()) return false;

    closeStorage();
    pw::Ref<IDataStorage> store = make();
    bool opened = false;
    try {
        opened = store->OpenIt(sFile);
    } catch (const pw::Error&) {
    }
    if (opened) {
        storage_ = store;
        mode_ = qoDataPvStorage;
        return true;
    }
    mode_ = qoDataPvFile;
    return false;
}

pw::Ref<RemoteFileGetPool> DataProvider::RemoteFileGetPool() { return pool_; }

void DataProvider::SetRemoteFileGetPool(const pw::Ref<sheetcraft::RemoteFileGetPool>& pool)
{
    pool_ = pool;
    mode_ = qoDataPvQoUrl;
}

void DataProvider::useOpenedStorage(const pw::Ref<IDataStorage>& opened)
{
    if (opened == storage_) return;
    closeStorage();
    storage_ = opened;
    mode_ = qoDataPvStorage;
}

bool isFileInAutoFolder(const QString& file, const QString& autopath)
{
    const QFileInfo info(file);
    if (!info.isFile() || info.isSymLink()) return false;
    const QString folder = QFileInfo(autopath).canonicalFilePath();
    return !folder.isEmpty() && QFileInfo(info.absolutePath()).canonicalFilePath() == folder;
}

}  // namespace sheetcraft
