#pragma once
// A save format and a JPEG quality turned into what a save hands the GDI+
// layer: the encoder's class id (found by the format's MIME type in a fresh
// encoder list) and, for JPEG and TIFF, the quality parameter.

#include "paintwell/Api.h"
#include "paintwell/gdiplus/Records.h"
#include "paintwell/gdiplus/ValueObject.h"
#include "platform/graphics/GdipTypes.h"

namespace paintwell {

enum qoGpImageSaveFormatEnum : int32_t {
    qoGpSaveBMP = 0,
    qoGpSaveJPEG = 1,
    qoGpSaveGIF = 2,
    qoGpSavePNG = 3,
    qoGpSaveTIFF = 4,
};

class PAINTWELL_API cImageSaveParameters : public ValueObject {
public:
    // Not range-checked here: the JPEG encoder refuses a quality outside
    // 0 to 100 with status 2; TIFF ignores it.
    int32_t JPEGQuality() const { return quality_; }
    void LetJPEGQuality(int32_t value) { quality_ = value; }
    int32_t ImageSaveFormat() const { return format_; }
    void LetImageSaveFormat(int32_t value) { format_ = value; }

    // Library-internal. False for a format outside 0 to 4 or one no encoder
    // writes.
    bool GetEncoderClsid(Clsid& ClassIDReturn) const;
    // The quality parameter for JPEG and TIFF (Used true); for the other
    // formats Used is false and Params stays as it was.
    void GetEncoderParameters(pw::gdip::EncoderParameters& Params, bool& Used) const;

    const pw::MemberTable* memberTable() const override;

private:
    int32_t format_ = qoGpSaveJPEG;
    int32_t quality_ = 65;
};

}  // namespace paintwell
