#include "sheetcraft/model/DataProvider.h"

#include "sheetcraft/model/IDataStorage.h"

namespace sheetcraft {

DataProvider::DataProvider() = default;

DataProvider::~DataProvider() = default;

pw::Ref<IDataStorage> DataProvider::Storage() { return storage_; }

QString DataProvider::root()
{
    if (defaultPath_.isEmpty() || defaultPath_.endsWith(u'/') || defaultPath_.endsWith(u'\\')) return defaultPath_;
    return defaultPath_ + u'/';
}

QString DataProvider::Autopath() { return defaultPath_.isEmpty() ? QString() : root() + QStringLiteral("Auto/"); }

QString DataProvider::UsersPath() { return defaultPath_.isEmpty() ? QString() : root() + QStringLiteral("Users/"); }

QString DataProvider::Path() { return defaultPath_.isEmpty() ? QString() : root() + QStringLiteral("Auto/App.qo"); }

void DataProvider::closeStorage()
{
    if (pw::Ref<IDataStorage> open = std::exchange(storage_, nullptr)) open->CloseIt();
}

void DataProvider::LoadPath(const QString& sPath)
{
    closeStorage();
    defaultPath_ = sPath;
    mode_ = qoDataPvFile;
}

void DataProvider::SetRemoteFileGetPool(const pw::Ref<pw::Object>& pool)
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

}  // namespace sheetcraft
