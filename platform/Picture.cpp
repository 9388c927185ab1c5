#include "platform/Picture.h"

#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdipImage.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>

namespace pw {

namespace {
// The file bytes behind a picture-persistence header, or the bytes as they
// are when they do not start with one. A header whose length runs past the
// bytes present is refused.
std::optional<QByteArray> unwrapHeader(const QByteArray& bytes)
{
    if (bytes.size() < 8 || qFromLittleEndian<uint32_t>(bytes.constData()) != Picture::kHeaderMarker) return bytes;
    uint32_t length = qFromLittleEndian<uint32_t>(bytes.constData() + 4);
    if (length > uint64_t(bytes.size() - 8)) return std::nullopt;
    return bytes.mid(8, length);
}
}  // namespace

Picture::~Picture()
{
    if (!handle_) return;
    if (kind_ == Icon)
        gdi::destroyIcon(handle_);
    else
        gdi::deleteObject(handle_);
}

Ref<Picture> Picture::load(const QByteArray& bytes)
{
    std::optional<QByteArray> file = unwrapHeader(bytes);
    if (!file || file->isEmpty()) return {};
    QBuffer buffer;
    buffer.setData(*file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format().toLower();
    if (format != "bmp" && format != "jpeg" && format != "gif" && format != "png" && format != "ico") return {};
    QImage image = gdip::withEveryIndexColoured(reader.read());
    if (image.isNull()) return {};
    auto picture = makeRef<Picture>();
    picture->kind_ = format == "ico" ? Icon : Bitmap;
    picture->image_ = std::move(image);
    picture->fileBytes_ = *file;
    return picture;
}

Ref<Picture> Picture::loadFile(const QString& localPath)
{
    const QFileInfo info(localPath);
    if (localPath.isEmpty() || !info.isFile() || info.size() > kMaxFileBytes) return {};
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Read to the size found, not the limit: a read reserves what it may take.
    const QByteArray bytes = file.read(std::min(file.size(), kMaxFileBytes) + 1);
    if (bytes.size() > kMaxFileBytes) return {};
    return load(bytes);
}

Ref<Picture> Picture::fromImage(const QImage& image)
{
    auto picture = makeRef<Picture>();
    picture->image_ = image;
    return picture;
}

Ref<Picture> Picture::fromBitmap(gfx::Handle bitmap)
{
    const gfx::SurfacePtr surface = gdi::bitmapSurface(bitmap);
    if (!surface) {
        gdi::deleteObject(bitmap);
        return {};
    }
    auto picture = makeRef<Picture>();
    picture->image_ = surface->image();
    picture->handle_ = bitmap;
    return picture;
}

gfx::Handle Picture::handle() const
{
    std::lock_guard lock(mutex_);
    if (!handle_ && !image_.isNull()) {
        if (kind_ == Icon)
            handle_ = gdi::createIcon(image_);
        else
            handle_ = gdi::createBitmapOn(std::make_shared<gfx::Surface>(image_.convertToFormat(QImage::Format_RGB32)));
    }
    return handle_;
}

QByteArray Picture::fileBytes() const
{
    std::lock_guard lock(mutex_);
    if (fileBytes_.isEmpty() && !image_.isNull()) {
        QBuffer buffer(&fileBytes_);
        buffer.open(QIODevice::WriteOnly);
        image_.save(&buffer, "BMP");
    }
    return fileBytes_;
}

QByteArray Picture::persistedForm(const QByteArray& file)
{
    QByteArray out(8, '\0');
    qToLittleEndian<uint32_t>(kHeaderMarker, out.data());
    qToLittleEndian<uint32_t>(uint32_t(file.size()), out.data() + 4);
    return out + file;
}

}  // namespace pw
