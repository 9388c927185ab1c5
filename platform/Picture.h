#pragma once
// A picture: an image together with the image-file bytes it was loaded from,
// which is what the system stores. It loads raw BMP, JPEG, GIF and PNG files,
// or the same behind the picture-persistence header (6C 74 00 00, a 32-bit
// little-endian length, then the file bytes), and saves itself in that
// header form. A picture made in memory saves as BMP.

#include "platform/Api.h"
#include "platform/SystemStream.h"

#include <QByteArray>
#include <QImage>

namespace pw {

class PW_PLATFORM_API Picture : public virtual IPersistStream {
public:
    // Nothing when the bytes are empty or hold no picture the loader knows.
    static Ref<Picture> load(const QByteArray& bytes);
    static Ref<Picture> fromImage(const QImage& image);

    const QImage& image() const { return image_; }
    // The image-file bytes (BMP for a picture made in memory).
    const QByteArray& fileBytes() const { return fileBytes_; }
    // The header form: what Save writes.
    QByteArray persistedBytes() const;
    void Save(SystemStream& stream) override { stream.write(persistedBytes()); }

    static constexpr uint32_t kHeaderMarker = 0x746C;

private:
    QImage image_;
    QByteArray fileBytes_;
};

}  // namespace pw
