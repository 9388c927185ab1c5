#pragma once
// A GDI+ image: loaded from a file, a stream or bytes, copied, queried,
// rotated and saved as BMP, JPEG, GIF, PNG or TIFF. Tracker kind 0; images
// made from bytes are not tracked. Native is the default member.
//
// Where the caller hands an empty byte array, a zero count or a count past
// the array, the member keeps status 2 (or answers an empty array) instead
// of raising. SelectActiveFrame selects in the image's own frame dimension
// (time for GIF, page otherwise) and returns that dimension's GUID. The
// thumbnail callback is a callable, accepted and never called.

#include "paintwell/Api.h"
#include "paintwell/gdiplus/IImage.h"
#include "paintwell/gdiplus/NativeWrapper.h"
#include "paintwell/gdiplus/Records.h"
#include "paintwell/gdiplus/cRect.h"
#include "paintwell/gdiplus/cSize.h"
#include "platform/SystemStream.h"
#include "platform/graphics/GdipTypes.h"

namespace paintwell {

// qoGpImageFormatIdentifiersEnum: what GetRawFormat answers.
enum qoGpImageFormatIdentifiersEnum : int32_t {
    qoGpIFormatUndefined = 0,
    qoGpIFormatMemoryBMP = 1,
    qoGpIFormatBMP = 2,
    qoGpIFormatEMF = 3,
    qoGpIFormatWMF = 4,
    qoGpIFormatJPEG = 5,
    qoGpIFormatPNG = 6,
    qoGpIFormatGIF = 7,
    qoGpIFormatTIFF = 8,
    qoGpIFormatEXIF = 9,
    qoGpIFormatIcon = 10,
};

inline constexpr int32_t qoGpPFormat24bppRGB = 137224;

class PAINTWELL_API cImage : public NativeWrapper, public IImage {
public:
    cImage();
    ~cImage() override;

    pw::Ref<cImage> Clone();
    pw::Ref<cImage> CloneSize(int32_t X, int32_t Y, int32_t Width, int32_t Height,
                              const pw::Variant& format = pw::Variant::missing());
    // A blank name (or no stream) keeps 2 and the held image.
    int32_t CreateFromFile(const QString& FileName,
                           const pw::Variant& useEmbeddedColorManagement = pw::Variant::missing());
    int32_t CreateFromStream(const pw::Ref<pw::SystemStream>& oStream,
                             const pw::Variant& useEmbeddedColorManagement = pw::Variant::missing());
    // bData: a byte array; an empty or never-sized one keeps 2.
    int32_t CreateFromBytes(const pw::Variant& bData,
                            const pw::Variant& useEmbeddedColorManagement = pw::Variant::missing());
    // srcRectReturn is filled on success (a new cRectF when nothing was given).
    int32_t GetBounds(pw::Ref<cRectF>& srcRectReturn, pw::Variant& srcUnitReturn);
    int32_t GetBoundsN(RECTF& srcRectReturn, pw::Variant& srcUnitReturn);
    int32_t GetEncoderParameterList() const { return 0; }
    int32_t GetEncoderParameterListSize() const { return 0; }
    int32_t GetFrameCount(const Clsid& dimensionIDReturn);
    int32_t GetFrameDimensionsCount();
    pw::Array GetFrameDimensionsList(int32_t Count);
    int32_t GetHeight();
    float GetHorizontalResolution();
    // size: bytes, between the palette's own size and 1,032.
    ColorPalette GetPalette(int32_t size);
    int32_t GetPaletteSize();
    SIZEF GetPhysicalDimensionN();
    pw::Ref<cSizeF> GetPhysicalDimension();
    int32_t GetPixelFormat();
    int32_t GetPropertyCount();
    pw::Array GetPropertyIdList();
    int32_t GetPropertyItemSize(int32_t propID);
    int32_t GetPropertySize(pw::Variant& totalBufferSizeReturn, pw::Variant& numPropertiesReturn);
    int32_t GetRawFormat();
    pw::Ref<cImage> GetThumbnailImage(int32_t thumbWidth, int32_t thumbHeight,
                                      const pw::gdip::AbortCallback& callback = {});
    int32_t GetType();
    float GetVerticalResolution();
    int32_t GetWidth();
    int32_t LastStatus() const { return GetLastStatus(); }
    int32_t RemovePropertyItem(int32_t propID);
    int32_t RotateFlip(int32_t RotateFlipValue);
    // lFormat: qoGpImageSaveFormatEnum; iJpgQuality 100 when left out.
    bool SaveToFile(const QString& FileName, int32_t lFormat, const pw::Variant& iJpgQuality = pw::Variant::missing());
    bool SaveToStream(const pw::Ref<pw::SystemStream>& oStream, int32_t lFormat,
                      const pw::Variant& iJpgQuality = pw::Variant::missing());
    // bBytes becomes a byte array (empty when nothing was written).
    bool SaveToBytes(pw::Variant& bBytes, int32_t lFormat, const pw::Variant& iJpgQuality = pw::Variant::missing());
    Clsid SelectActiveFrame(int32_t FrameIndex);
    int32_t SetPalette(const ColorPalette& Palette);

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
    int32_t IImage_CreateFromStreamPlus(const pw::Ref<pw::SystemStream>&) override { return 1; }
    int32_t IImage_CreateFromBytes(const pw::Variant&) override { return 1; }
    int32_t IImage_CreateFromBytes2(const pw::Variant&) override { return 1; }
    int32_t IImage_GetLastStatus() override { return GetLastStatus(); }
    pw::Variant IImage_Native() override { return pw::Variant(Native()); }
    int32_t IImage_Height() override { return GetHeight(); }
    int32_t IImage_Width() override { return GetWidth(); }
    pw::Ref<IImage> IImage_GetThumbnailImage(int32_t thumbWidth, int32_t thumbHeight) override
    {
        return GetThumbnailImage(thumbWidth, thumbHeight);
    }
    bool IImage_IsAvailable() override { return IsAvailable(); }
    bool IImage_SaveToFile(const QString& FileName, int32_t lFormat, const pw::Variant& iJpgQuality) override
    {
        return SaveToFile(FileName, lFormat, iJpgQuality);
    }
    int32_t IImage_Version() override { return qoGpVGDIPlus; }

    const pw::MemberTable* memberTable() const override;

private:
    // The late-bound thumbnail: callback and data arrive as values and are
    // ignored.
    pw::Ref<cImage> thumbnailByName(int32_t thumbWidth, int32_t thumbHeight, const pw::Variant& callback,
                                    const pw::Variant& callbackData);
    // The encoder and parameters for a save; false (status 2 kept) when no
    // encoder writes the format.
    bool encoderFor(int32_t lFormat, const pw::Variant& iJpgQuality, QUuid& encoder,
                    pw::gdip::EncoderParameters& parameters, bool& used);
};

}  // namespace paintwell
