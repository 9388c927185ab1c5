#pragma once
// The library's common image interface, answered by the GDI+ image (cImage)
// and by the GDI picture class. Its members carry the interface's name as a
// prefix so that a class can answer them beside its own members of the
// same names (cImage.Clone returns a cImage, IImage_Clone an IImage).

#include "paintwell/Api.h"
#include "platform/Object.h"
#include "platform/SystemStream.h"
#include "platform/Variant.h"

#include <QString>

namespace paintwell {

enum qoGpVersionEnum : int32_t { qoGpVGDI = 0, qoGpVGDIPlus = 1 };

class PAINTWELL_API IImage : public virtual pw::Object {
public:
    virtual pw::Ref<IImage> IImage_Clone() = 0;
    // format: a pixel format, 24bppRGB (137224) when left out.
    virtual pw::Ref<IImage> IImage_CloneSize(int32_t X, int32_t Y, int32_t Width, int32_t Height,
                                             const pw::Variant& format) = 0;
    virtual void IImage_Dispose() = 0;
    virtual int32_t IImage_CreateFromFile(const QString& FileName) = 0;
    virtual int32_t IImage_CreateFromStream(const pw::Ref<pw::SystemStream>& oStream) = 0;
    virtual int32_t IImage_CreateFromStreamPlus(const pw::Ref<pw::SystemStream>& oStream) = 0;
    virtual int32_t IImage_CreateFromBytes(const pw::Variant& bData) = 0;
    virtual int32_t IImage_CreateFromBytes2(const pw::Variant& bData) = 0;
    virtual int32_t IImage_GetLastStatus() = 0;
    virtual pw::Variant IImage_Native() = 0;
    virtual int32_t IImage_Height() = 0;
    virtual int32_t IImage_Width() = 0;
    virtual pw::Ref<IImage> IImage_GetThumbnailImage(int32_t thumbWidth, int32_t thumbHeight) = 0;
    virtual bool IImage_IsAvailable() = 0;
    // iJpgQuality: 100 when left out.
    virtual bool IImage_SaveToFile(const QString& FileName, int32_t lFormat, const pw::Variant& iJpgQuality) = 0;
    virtual int32_t IImage_Version() = 0;

protected:
    ~IImage() override = default;
};

}  // namespace paintwell
