#include "platform/Picture.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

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

Ref<Picture> Picture::load(const QByteArray& bytes)
{
    std::optional<QByteArray> file = unwrapHeader(bytes);
    if (!file || file->isEmpty()) return {};
    QBuffer buffer;
    buffer.setData(*file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format().toLower();
    if (format != "bmp" && format != "jpeg" && format != "gif" && format != "png") return {};
    QImage image = reader.read();
    if (image.isNull()) return {};
    auto picture = makeRef<Picture>();
    picture->image_ = std::move(image);
    picture->fileBytes_ = *file;
    return picture;
}

Ref<Picture> Picture::fromImage(const QImage& image)
{
    auto picture = makeRef<Picture>();
    picture->image_ = image;
    QBuffer buffer(&picture->fileBytes_);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return picture;
}

QByteArray Picture::persistedBytes() const
{
    QByteArray out(8, '\0');
    qToLittleEndian<uint32_t>(kHeaderMarker, out.data());
    qToLittleEndian<uint32_t>(uint32_t(fileBytes_.size()), out.data() + 4);
    return out + fileBytes_;
}

}  // namespace pw
