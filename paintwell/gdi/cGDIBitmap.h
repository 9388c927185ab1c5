#pragma once
// The library's GDI picture: one picture object (a bitmap, or an icon from
// an ICO file) with its size and a status: 0 ok, 1 failed, 2 nothing held,
// or the decoder's status from a GDI+ path. It loads from files, picture
// streams, bytes, other pictures and surfaces, cuts and scales, and saves as
// BMP, JPEG, GIF, PNG or TIFF. Nothing raises: a failed save answers false.
//
// File names are local paths already resolved by the caller: regular files
// of at most pw::Picture::kMaxFileBytes. A ".png" name is decoded into a
// surface and copied into an opaque bitmap (its alpha is dropped).
//
// Kept as the interface has them: Clone returns nothing, SetPixel changes
// nothing, and CloneSize ignores the pixel format.

#include "paintwell/Api.h"
#include "paintwell/gdiplus/IImage.h"
#include "platform/Picture.h"
#include "platform/SystemStream.h"
#include "platform/Variant.h"

#include <QString>

namespace paintwell {

class cGDIGraphics;

class PAINTWELL_API cGDIBitmap : public IImage {
public:
    pw::Ref<cGDIBitmap> Clone() { return {}; }
    pw::Ref<cGDIBitmap> CloneSize(int32_t X, int32_t Y, int32_t Width, int32_t Height,
                                  const pw::Variant& format = pw::Variant::missing());
    void Dispose();
    // The whole picture (X = Y = 0, its own size) is shared, not copied.
    int32_t CreateFromPicture(const pw::Ref<pw::Picture>& oPic, const pw::Variant& X = pw::Variant::missing(),
                              const pw::Variant& Y = pw::Variant::missing(),
                              const pw::Variant& Width = pw::Variant::missing(),
                              const pw::Variant& Height = pw::Variant::missing());
    int32_t CreateFromFile(const QString& FileName);
    // The picture-persistence form at the stream's position.
    int32_t CreateFromStream(const pw::Ref<pw::SystemStream>& oStream);
    // Any format the decoder reads, through a DIB-mode surface.
    int32_t CreateFromStreamPlus(const pw::Ref<pw::SystemStream>& oStream);
    // bData: the bytes of an image file.
    int32_t CreateFromBytes(const pw::Variant& bData);
    int32_t CreateFromBytes2(const pw::Variant& bData);
    // lFormat: 0 BMP, 1 JPEG, 2 GIF, 3 PNG, 4 TIFF; iJpgQuality 100 when left out.
    bool SaveToFile(const QString& FileName, int32_t lFormat, const pw::Variant& iJpgQuality = pw::Variant::missing());
    // Format 0 writes the picture-persistence form.
    bool SaveToStream(const pw::Ref<pw::SystemStream>& oStream, int32_t lFormat,
                      const pw::Variant& iJpgQuality = pw::Variant::missing());
    bool SaveToBytes(pw::Variant& bBytes, int32_t lFormat, const pw::Variant& iJpgQuality = pw::Variant::missing());
    int32_t CreateFromGrpaphics(const pw::Ref<cGDIGraphics>& target);
    int32_t GetLastStatus() const { return status_; }
    // A COLORREF; 0 outside the picture, and status 1 with no picture.
    int32_t GetPixel(int32_t X, int32_t Y);
    pw::Ref<pw::Picture> Native() const { return picture_; }
    int32_t SetPixel(int32_t, int32_t, const pw::Variant&) { return 0; }
    // 0, and status 1, with no picture.
    int32_t Height();
    int32_t Width();
    // The whole picture scaled smoothly to that size (not letter-boxed).
    pw::Ref<cGDIBitmap> GetThumbnailImage(int32_t thumbWidth, int32_t thumbHeight);
    bool IsAvailable() const { return status_ == 0; }

    // IImage.
    pw::Ref<IImage> IImage_Clone() override { return Clone(); }
    pw::Ref<IImage> IImage_CloneSize(int32_t X, int32_t Y, int32_t Width, int32_t Height,
                                     const pw::Variant& format) override
    {
        return CloneSize(X, Y, Width, Height, format);
    }
    void IImage_Dispose() override { Dispose(); }
    int32_t IImage_CreateFromFile(const QString& FileName) override { return CreateFromFile(FileName); }
    int32_t IImage_CreateFromStream(const pw::Ref<pw::SystemStream>& oStream) override
    {
        return CreateFromStream(oStream);
    }
    int32_t IImage_CreateFromStreamPlus(const pw::Ref<pw::SystemStream>& oStream) override
    {
        return CreateFromStreamPlus(oStream);
    }
    int32_t IImage_CreateFromBytes(const pw::Variant& bData) override { return CreateFromBytes(bData); }
    int32_t IImage_CreateFromBytes2(const pw::Variant& bData) override { return CreateFromBytes2(bData); }
    int32_t IImage_GetLastStatus() override { return GetLastStatus(); }
    pw::Variant IImage_Native() override { return pw::Variant(pw::Ref<pw::Object>(picture_)); }
    int32_t IImage_Height() override { return Height(); }
    int32_t IImage_Width() override { return Width(); }
    pw::Ref<IImage> IImage_GetThumbnailImage(int32_t thumbWidth, int32_t thumbHeight) override
    {
        return GetThumbnailImage(thumbWidth, thumbHeight);
    }
    bool IImage_IsAvailable() override { return IsAvailable(); }
    bool IImage_SaveToFile(const QString& FileName, int32_t lFormat, const pw::Variant& iJpgQuality) override
    {
        return SaveToFile(FileName, lFormat, iJpgQuality);
    }
    int32_t IImage_Version() override { return qoGpVGDI; }

    const pw::MemberTable* memberTable() const override;

private:
    // Holds the picture (nothing when null) and answers the status.
    int32_t hold(pw::Ref<pw::Picture> picture, int32_t failure = 1);
    // Holds GetPicture of a surface whose creation answered status.
    int32_t holdSurface(cGDIGraphics& surface, int32_t status);
    // Encodes through GDI+ (formats other than BMP).
    bool encode(int32_t lFormat, const pw::Variant& iJpgQuality, const QString* file,
                const pw::Ref<pw::SystemStream>& stream);

    pw::Ref<pw::Picture> picture_;
    int32_t status_ = 2;
};

}  // namespace paintwell
