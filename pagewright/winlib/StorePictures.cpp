#include "pagewright/winlib/StorePictures.h"

namespace pagewright {

namespace {
StorePictureSource& installedStoreSource()
{
    static StorePictureSource source;
    return source;
}
}  // namespace

void setStorePictureSource(StorePictureSource source) { installedStoreSource() = std::move(source); }

bool hasStorePictureSource() { return bool(installedStoreSource()); }

QPixmap storePicture(const QString& name)
{
    const auto& source = installedStoreSource();
    return source ? source(name).picture : QPixmap();
}

QRect storeRect(const QString& name)
{
    const auto& source = installedStoreSource();
    return source ? source(name).rect : QRect();
}

}  // namespace pagewright
