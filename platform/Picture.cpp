#include "platform/Picture.h"

#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiBlit.h"
#include "platform/graphics/GdipImage.h"

#include <QBuffer>
#include <QPainter>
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
    if (auto metafile = gfx::readMetafile(*file)) {
        // Drawn at its own size only when that is asked for (image()): a
        // picture drawn at another size costs that size alone.
        auto picture = makeRef<Picture>();
        picture->kind_ = Metafile;
        picture->metafile_ = std::make_shared<const gfx::Metafile>(std::move(*metafile));
        picture->fileBytes_ = *file;
        return picture;
    }
    QBuffer buffer;
    buffer.setData(*file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Named when the signature tells: Qt's own guess asks every image-format
    // plug-in first, which loads them all.
    if (const char* named = gdip::qtFormatOfSignature(*file)) {
        reader.setFormat(named);
        reader.setAutoDetectImageFormat(false);
    }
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

namespace {
QString pictureFileAheadKey(const QString& localPath) { return QStringLiteral("picture\n") + localPath; }

Ref<Picture> loadPictureFile(const QString& localPath)
{
    const QFileInfo info(localPath);
    if (localPath.isEmpty() || !info.isFile() || info.size() > Picture::kMaxFileBytes) return {};
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Asked for the file's size, not the limit: the buffer read into keeps
    // its capacity in the picture's bytes, and a quarter gigabyte of it
    // costs a mapping per picture. One byte more tells a file that grew past the limit.
    const QByteArray bytes = file.read(std::min(file.size(), Picture::kMaxFileBytes) + 1);
    if (bytes.size() > Picture::kMaxFileBytes) return {};
    return Picture::load(bytes);
}
}  // namespace

Ref<Picture> Picture::loadFile(const QString& localPath)
{
    if (const std::optional<std::any> ahead = gfx::DecodeAheadBatch::take(pictureFileAheadKey(localPath)))
        return std::any_cast<Ref<Picture>>(*ahead);
    return loadPictureFile(localPath);
}

void Picture::loadFileAhead(gfx::DecodeAheadBatch& batch, const QString& localPath,
                            const std::vector<QSize>& stretches)
{
    batch.add(pictureFileAheadKey(localPath), localPath, [localPath, stretches] {
        Ref<Picture> picture = loadPictureFile(localPath);
        if (picture && picture->kind_ == Bitmap && !stretches.empty()) {
            const QSize own = picture->image_.size();
            std::vector<QSize> sizes;
            for (const QSize& s : stretches)
                sizes.emplace_back(s.width() == -1 ? own.width() : s.width(), s.height() == -1 ? own.height() : s.height());
            gdi::smoothStretchAhead(picture->handle(), sizes);
        }
        return std::any(std::move(picture));
    });
}

Ref<Picture> Picture::fromImage(const QImage& image)
{
    auto picture = makeRef<Picture>();
    picture->image_ = image;
    return picture;
}

Ref<Picture> Picture::fromImageFile(const QImage& image, const QByteArray& fileBytes)
{
    if (image.isNull() || fileBytes.isEmpty()) return {};
    auto picture = makeRef<Picture>();
    picture->image_ = image;
    picture->fileBytes_ = fileBytes;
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

const QImage& Picture::image() const
{
    if (metafile_) std::call_once(drawn_, [this] { image_ = gfx::renderMetafile(*metafile_, metafile_->size); });
    return image_;
}

QImage Picture::imageAt(QSize size) const
{
    if (!metafile_) return image_;
    if (size == metafile_->size) return image();
    {
        std::lock_guard lock(mutex_);
        if (shown_.size() == size) return shown_;
    }
    QImage played = gfx::renderMetafile(*metafile_, size);
    if (played.isNull()) return image();
    std::lock_guard lock(mutex_);
    shown_ = played;
    return played;
}

gfx::Handle Picture::handle() const
{
    const QImage& picture = image();
    std::lock_guard lock(mutex_);
    if (!handle_ && !picture.isNull()) {
        if (kind_ == Icon) {
            handle_ = gdi::createIcon(picture);
        } else if (kind_ == Metafile) {
            // A bitmap has no transparency: the picture on white, as on a page.
            QImage onWhite(picture.size(), QImage::Format_RGB32);
            onWhite.fill(Qt::white);
            QPainter(&onWhite).drawImage(0, 0, picture);
            handle_ = gdi::createBitmapOn(std::make_shared<gfx::Surface>(std::move(onWhite)));
        } else {
            handle_ =
                gdi::createBitmapOn(std::make_shared<gfx::Surface>(picture.convertToFormat(QImage::Format_RGB32)));
        }
    }
    return handle_;
}

QByteArray Picture::fileBytes() const
{
    std::lock_guard lock(mutex_);
    // A metafile picture always has its file's bytes.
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
