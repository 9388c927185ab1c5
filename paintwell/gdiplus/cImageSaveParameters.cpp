/*
 * Turns a save format number and a quality into the encoder class id and the parameters a save
 * needs. Both getters read the held format and change nothing in the object, so they can be called
 * in either order once the two values are set.
 */
#include "paintwell/gdiplus/cImageSaveParameters.h"

#include "paintwell/gdiplus/ImageCodecList.h"
#include "paintwell/gdiplus/ValueBinding.h"
#include "platform/ClassRegistry.h"
#include "platform/graphics/GdipImage.h"

namespace paintwell {

namespace {
const pw::ClassRegistration saveParametersClass{
    kLibraryName, "cImageSaveParameters", [] { return pw::Ref<pw::Object>(pw::makeRef<cImageSaveParameters>()); }};

// The MIME type that finds each save format's encoder.
constexpr const char* kMimeTypes[] = {"image/bmp", "image/jpeg", "image/gif", "image/png", "image/tiff"};
}  // namespace

// The range test must stay first because format_ indexes kMimeTypes directly: 3 gives image/png,
// while 5 would read past the array. The table's order therefore has to follow the enum.
bool cImageSaveParameters::GetEncoderClsid(Clsid& ClassIDReturn) const
{
    if (format_ < qoGpSaveBMP || format_ > qoGpSaveTIFF) return false;
    const auto encoders = pw::makeRef<cImageEncoderList>();
    return encoders->Init() &&
           encoders->GetEncoderClsidFromMimeType(QString::fromLatin1(kMimeTypes[format_]), ClassIDReturn);
}

void cImageSaveParameters::GetEncoderParameters(pw::gdip::EncoderParameters& Params, bool& Used) const
{
    Used = format_ == qoGpSaveJPEG || format_ == qoGpSaveTIFF;
    if (!Used) return;
    pw::gdip::EncoderParameter quality;
    quality.Guid = pw::gdip::guid::kEncoderQuality;
    quality.Type = 4;
    // The cast does not limit the value: 65 stays 65, but -1 becomes 4294967295.
    quality.Values = {static_cast<uint32_t>(quality_)};
    Params = {quality};
}

const pw::MemberTable* cImageSaveParameters::memberTable() const
{
    using pw::bind::member;
    using P = cImageSaveParameters;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .get("JPEGQuality", member(&P::JPEGQuality))
                               .let("JPEGQuality", member(&P::LetJPEGQuality))
                               .get("ImageSaveFormat", member(&P::ImageSaveFormat))
                               .let("ImageSaveFormat", member(&P::LetImageSaveFormat)));
    return &table;
}

}  // namespace paintwell
