#pragma once
// A picture: an image together with the image-file bytes it was loaded from,
// which is what the system stores. It loads raw BMP, JPEG, GIF, PNG and ICO
// files, or the same behind the picture-persistence header (6C 74 00 00, a
// 32-bit little-endian length, then the file bytes), and saves itself in
// that header form. A picture made in memory saves as BMP, encoded when
// first asked for. EMF and WMF files load as metafile pictures: their
// records are kept and drawn by the graphics layer's player, at their own
// size for image() and handle() (when first asked for), or at the size
// they are shown through imageAt(). Their size (size()) comes from the
// header: learning it draws nothing.
//
// Kinds: a bitmap (1), a metafile (2), or an icon (3) for ICO files. The picture owns one
// GDI handle of its kind (a 32-bit bitmap or an icon in the handle table),
// made on first use and freed with the picture's last reference, on
// whatever thread that is. Nothing draws on a picture's bitmap: it is read
// through DCs made over it (createDcOn), never selected into one, so any
// number of threads may read it at once.

#include "platform/Api.h"
#include "platform/SystemStream.h"
#include "platform/graphics/DecodeAhead.h"
#include "platform/graphics/HandleTable.h"
#include "platform/graphics/Metafile.h"

#include <QByteArray>
#include <QImage>

#include <memory>
#include <mutex>
#include <vector>

namespace pw {

class PW_PLATFORM_API Picture : public virtual IPersistStream {
public:
    enum Kind : int32_t { None = 0, Bitmap = 1, Metafile = 2, Icon = 3 };

    ~Picture() override;

    // Nothing when the bytes are empty or hold no picture the loader knows.
    static Ref<Picture> load(const QByteArray& bytes);
    // A local path already resolved by the caller: a regular file of at
    // most kMaxFileBytes. Nothing when it cannot be read or loaded.
    static Ref<Picture> loadFile(const QString& localPath);
    // Has the batch load the file for a later loadFile on this thread, with
    // its bitmap and the smooth stretches of its whole picture to those
    // sizes (-1: its own extent) that will be asked of it.
    static void loadFileAhead(gfx::DecodeAheadBatch& batch, const QString& localPath,
                              const std::vector<QSize>& stretches);
    static constexpr qint64 kMaxFileBytes = qint64(256) << 20;
    static Ref<Picture> fromImage(const QImage& image);
    // A bitmap picture of an image file whose image the caller already has
    // (what load gives for those bytes), so the file is not decoded again;
    // it saves those bytes. Nothing when either is empty.
    static Ref<Picture> fromImageFile(const QImage& image, const QByteArray& fileBytes);
    // A bitmap picture that takes over a GDI bitmap (made by the caller and
    // selected into no DC); nothing, and the bitmap freed, when it is not one.
    static Ref<Picture> fromBitmap(gfx::Handle bitmap);

    Kind kind() const { return kind_; }
    // The picture's own size, nothing drawn: a metafile's from its header.
    QSize size() const { return metafile_ ? metafile_->size : image_.size(); }
    // The picture at its own size; a metafile's is played when first asked
    // for (null when it cannot be made).
    const QImage& image() const;
    // The picture drawn at that size: a metafile played at it, on a
    // transparent background, and kept for the next call at that size (one
    // size kept); any other picture's image as it is.
    QImage imageAt(QSize size) const;
    // The GDI bitmap or icon of the picture; 0 when it cannot be made.
    gfx::Handle handle() const;
    // The image-file bytes (BMP for a picture made in memory).
    QByteArray fileBytes() const;
    // The header form: what Save writes.
    QByteArray persistedBytes() const { return persistedForm(fileBytes()); }
    // Image-file bytes behind the picture-persistence header.
    static QByteArray persistedForm(const QByteArray& file);
    void Save(SystemStream& stream) override { stream.write(persistedBytes()); }

    static constexpr uint32_t kHeaderMarker = 0x746C;

private:
    Kind kind_ = Bitmap;
    mutable QImage image_;  // a metafile's made once, by image()
    mutable std::once_flag drawn_;
    mutable QImage shown_;  // a metafile's at the size last asked of imageAt, other than its own
    std::shared_ptr<const gfx::Metafile> metafile_;
    mutable std::mutex mutex_;  // guards the two made on first use, and shown_
    mutable QByteArray fileBytes_;
    mutable gfx::Handle handle_ = 0;
};

}  // namespace pw
