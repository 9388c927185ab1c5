/*
 * Loads an image from a file, stream or byte array into one native handle, answers questions about
 * it, copies it and saves it. Methods pass handle() to a pw::gdip function and record the outcome
 * with keep(), so a getter that returns its value directly needs GetLastStatus to tell a real 0
 * from a failure. The loaders check their argument, dispose what is held, load, then adopt the new
 * handle. Saving to bytes runs through saving to a stream, and both stream and file saves take
 * their encoder from encoderFor.
 */
#include "paintwell/gdiplus/cImage.h"

#include "paintwell/gdiplus/ValueBinding.h"
#include "paintwell/gdiplus/cImageSaveParameters.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/ClassRegistry.h"
#include "platform/graphics/GdipImage.h"

namespace paintwell {

namespace gdip = pw::gdip;

namespace {
// The registered factory makes a cImage with nothing loaded; one of the Create methods has to
// succeed before the queries have an image to read.
const pw::ClassRegistration imageClass{kLibraryName, "cImage",
                                       [] { return pw::Ref<pw::Object>(pw::makeRef<cImage>()); }};

// Pairs the image kind with the function that disposes such handles. The constructor hands this
// pair to NativeWrapper, so the two must stay matched.
constexpr NativeClass kImageClass{kind::Image, &gdip::disposeImage};

// The raw formats in GetRawFormat's order: the index is the answer.
const QUuid* const kRawFormats[] = {
    &gdip::guid::kFormatUndefined, &gdip::guid::kFormatMemoryBMP, &gdip::guid::kFormatBMP,  &gdip::guid::kFormatEMF,
    &gdip::guid::kFormatWMF,       &gdip::guid::kFormatJPEG,      &gdip::guid::kFormatPNG,  &gdip::guid::kFormatGIF,
    &gdip::guid::kFormatTIFF,      &gdip::guid::kFormatEXIF,      &gdip::guid::kFormatIcon,
};

}  // namespace

cImage::cImage() : NativeWrapper(kImageClass) {}
cImage::~cImage() = default;

pw::Ref<cImage> cImage::Clone() { return cloneAs<cImage>(&gdip::cloneImage); }

// Copies the given area into a new wrapper. When format is left out the copy is 24 bits per pixel,
// which has no alpha channel, so a caller who needs transparency must pass a format.
pw::Ref<cImage> cImage::CloneSize(int32_t X, int32_t Y, int32_t Width, int32_t Height, const pw::Variant& format)
{
    gdip::Handle copy = 0;
    const int32_t status = keep(
        gdip::cloneBitmapArea(X, Y, Width, Height, optionalArg<int32_t>(format, qoGpPFormat24bppRGB), handle(), copy));
    auto clone = pw::makeRef<cImage>();
    // The clone gets the same status that was kept on this object. The result is therefore an
    // object even when copying failed, and callers test its status rather than test for null.
    clone->fSetNative(copy, status);
    return clone;
}

int32_t cImage::CreateFromFile(const QString& FileName, const pw::Variant&)
{
    // A blank name such as two spaces is refused before Dispose, so the image already held
    // survives. Trimming serves this test only; the loader receives the name as given. Once past
    // this line the old image is gone, even if the load then fails.
    if (FileName.trimmed().isEmpty()) return keep(qoInvalidParameter);
    Dispose();
    gdip::Handle h = 0;
    const auto status = gdip::loadImageFromFile(FileName, h);
    return adopt(h, status);
}

int32_t cImage::CreateFromStream(const pw::Ref<pw::SystemStream>& oStream, const pw::Variant&)
{
    if (!oStream) return keep(qoInvalidParameter);
    Dispose();
    gdip::Handle h = 0;
    const auto status = gdip::loadImageFromStream(oStream, h);
    return adopt(h, status);
}

int32_t cImage::CreateFromBytes(const pw::Variant& bData, const pw::Variant&)
{
    const auto bytes = mGDIPlus::BytesOf(bData);
    // Data that BytesOf cannot turn into bytes is refused here, ahead of Dispose, so the current
    // image stays in place.
    if (!bytes) return keep(qoInvalidParameter);
    Dispose();
    gdip::Handle h = 0;
    const auto status = gdip::loadImageFromBytes(*bytes, h);
    // Unlike the file and stream loaders, this one adopts with Track::No; keep that difference if
    // the three are ever merged.
    return adopt(h, status, Track::No);
}

int32_t cImage::GetBounds(pw::Ref<cRectF>& srcRectReturn, pw::Variant& srcUnitReturn)
{
    RECTF r;
    const int32_t status = GetBoundsN(r, srcUnitReturn);
    if (status != qoOk) return status;
    // Reached only on success, so a failed call leaves both arguments as they were. An object the
    // caller already has is reloaded in place, and one is made only when the variable holds none.
    if (!srcRectReturn) srcRectReturn = pw::makeRef<cRectF>();
    srcRectReturn->CreateFromType(r);
    return status;
}

int32_t cImage::GetBoundsN(RECTF& srcRectReturn, pw::Variant& srcUnitReturn)
{
    gdip::RectF bounds;
    gdip::Unit unit = gdip::Unit::Pixel;
    const int32_t status = keep(gdip::getImageBounds(handle(), bounds, unit));
    if (status != qoOk) return status;
    // The record is filled in origin-size form: bounds at (10, 20) with width 100 and height 50
    // give 10, 20, 100, 50, not the edges 110 and 70.
    srcRectReturn = {bounds.X, bounds.Y, bounds.Width, bounds.Height};
    srcUnitReturn = static_cast<int32_t>(unit);
    return status;
}

// Despite its name, dimensionIDReturn is an input: it selects the frame dimension whose frames are
// counted.
int32_t cImage::GetFrameCount(const Clsid& dimensionIDReturn)
{
    uint32_t count = 0;
    keep(gdip::imageGetFrameCount(handle(), mGDIPlus::UuidFromClsid(dimensionIDReturn), count));
    return static_cast<int32_t>(count);
}

int32_t cImage::GetFrameDimensionsCount()
{
    uint32_t count = 0;
    keep(gdip::imageGetFrameDimensionsCount(handle(), count));
    return static_cast<int32_t>(count);
}

pw::Array cImage::GetFrameDimensionsList(int32_t Count)
{
    // Without this test a negative Count would become a huge size_t when the vector below is
    // sized. The answer is then an empty array, with no GDI+ call made.
    if (Count < 1) {
        keep(qoInvalidParameter);
        return pw::Array::sized(pw::vt::Record, 0, 0);
    }
    std::vector<QUuid> dimensions(static_cast<size_t>(Count));
    keep(gdip::imageGetFrameDimensionsList(handle(), dimensions));
    std::vector<Clsid> records;
    for (const QUuid& d : dimensions) records.push_back(mGDIPlus::ClsidFromUuid(d));
    // The array has Count records whether or not the call succeeded, so its length proves nothing;
    // the kept status does.
    pw::Array list = pw::Array::sized(pw::vt::Record, 0, Count);
    mGDIPlus::RecordsToRecordArray(records, list);
    return list;
}

int32_t cImage::GetHeight()
{
    uint32_t height = 0;
    keep(gdip::getImageHeight(handle(), height));
    return static_cast<int32_t>(height);
}

int32_t cImage::GetWidth()
{
    uint32_t width = 0;
    keep(gdip::getImageWidth(handle(), width));
    return static_cast<int32_t>(width);
}

float cImage::GetHorizontalResolution()
{
    float dpi = 0;
    keep(gdip::getImageHorizontalResolution(handle(), dpi));
    return dpi;
}

float cImage::GetVerticalResolution()
{
    float dpi = 0;
    keep(gdip::getImageVerticalResolution(handle(), dpi));
    return dpi;
}

// The size is that of the palette buffer, so callers ask GetPaletteSize first. On failure the
// record comes back in its default state.
ColorPalette cImage::GetPalette(int32_t size)
{
    gdip::ColorPalette palette;
    ColorPalette out;
    if (keep(gdip::getImagePalette(handle(), palette, size)) != qoOk) return out;
    out.flags = palette.Flags;
    out.Count = static_cast<uint32_t>(palette.Entries.size());
    // Bounded by both sizes so that a long palette cannot write past the record's own entries.
    // Colours change from unsigned to signed: opaque white, 0xFFFFFFFF, is stored as −1.
    for (size_t i = 0; i < palette.Entries.size() && i < out.Entries.size(); ++i)
        out.Entries[i] = static_cast<int32_t>(palette.Entries[i]);
    return out;
}

int32_t cImage::GetPaletteSize()
{
    int32_t size = 0;
    keep(gdip::getImagePaletteSize(handle(), size));
    return size;
}

SIZEF cImage::GetPhysicalDimensionN()
{
    SIZEF size;
    keep(gdip::getImageDimension(handle(), size.CX, size.CY));
    return size;
}

pw::Ref<cSizeF> cImage::GetPhysicalDimension()
{
    auto size = pw::makeRef<cSizeF>();
    // The object is loaded from whatever the record form returned, even on failure; the status
    // kept by that inner call is the one to check.
    size->CreateFromType(GetPhysicalDimensionN());
    return size;
}

int32_t cImage::GetPixelFormat()
{
    int32_t format = 0;
    keep(gdip::getImagePixelFormat(handle(), format));
    return format;
}

int32_t cImage::GetPropertyCount()
{
    uint32_t count = 0;
    keep(gdip::getPropertyCount(handle(), count));
    return static_cast<int32_t>(count);
}

pw::Array cImage::GetPropertyIdList()
{
    const int32_t count = GetPropertyCount();
    // A failed count and an image without properties both give an empty array; GetLastStatus tells
    // them apart. The count has to come first because it sizes the id buffer for the second call.
    if (GetLastStatus() != qoOk || count == 0) return pw::Array::sized(pw::vt::Long, 0, 0);
    std::vector<uint32_t> ids(static_cast<size_t>(count));
    keep(gdip::getPropertyIdList(handle(), ids));
    pw::Array list = pw::Array::sized(pw::vt::Long, 0, count);
    for (int32_t i = 0; i < count; ++i) list.set(i, static_cast<int32_t>(ids[size_t(i)]));
    return list;
}

int32_t cImage::GetPropertyItemSize(int32_t propID)
{
    uint32_t size = 0;
    keep(gdip::getPropertyItemSize(handle(), static_cast<uint32_t>(propID), size));
    return static_cast<int32_t>(size);
}

int32_t cImage::GetPropertySize(pw::Variant& totalBufferSizeReturn, pw::Variant& numPropertiesReturn)
{
    uint32_t total = 0, count = 0;
    const int32_t status = keep(gdip::getPropertySize(handle(), total, count));
    // Both results are written whatever the status, unlike GetBoundsN, which leaves its arguments
    // alone on failure.
    totalBufferSizeReturn = static_cast<int32_t>(total);
    numPropertiesReturn = static_cast<int32_t>(count);
    return status;
}

int32_t cImage::GetRawFormat()
{
    QUuid format;
    keep(gdip::getImageRawFormat(handle(), format));
    // The position in kRawFormats is the public answer, for example 5 for JPEG and 6 for PNG, so
    // reordering that table changes results. A format that matches no entry is reported as
    // undefined.
    for (size_t i = 0; i < std::size(kRawFormats); ++i)
        if (*kRawFormats[i] == format) return static_cast<int32_t>(i);
    return qoGpIFormatUndefined;
}

pw::Ref<cImage> cImage::GetThumbnailImage(int32_t thumbWidth, int32_t thumbHeight,
                                          const pw::gdip::AbortCallback& callback)
{
    gdip::Handle thumb = 0;
    const int32_t status = keep(gdip::getImageThumbnail(handle(), static_cast<uint32_t>(thumbWidth),
                                                        static_cast<uint32_t>(thumbHeight), thumb, callback));
    auto image = pw::makeRef<cImage>();
    // As in CloneSize, the new object carries the status too, so a failed thumbnail is still an
    // object and not null.
    image->fSetNative(thumb, status);
    return image;
}

// Bound in memberTable under the name GetThumbnailImage. It accepts the two trailing arguments so
// that calls passing them still match, but ignores them and supplies no callback.
pw::Ref<cImage> cImage::thumbnailByName(int32_t thumbWidth, int32_t thumbHeight, const pw::Variant&, const pw::Variant&)
{
    return GetThumbnailImage(thumbWidth, thumbHeight);
}

int32_t cImage::GetType()
{
    int32_t type = 0;
    keep(gdip::getImageType(handle(), type));
    return type;
}

int32_t cImage::RemovePropertyItem(int32_t propID)
{
    return keep(gdip::removePropertyItem(handle(), static_cast<uint32_t>(propID)));
}

int32_t cImage::RotateFlip(int32_t RotateFlipValue) { return keep(gdip::imageRotateFlip(handle(), RotateFlipValue)); }

// Shared first step of the file and stream saves. A cImageSaveParameters object turns the format
// into an encoder, with JPEG quality 100 when none is given. A format without an encoder keeps
// qoInvalidParameter and returns false, so the callers stop without touching the target.
bool cImage::encoderFor(int32_t lFormat, const pw::Variant& iJpgQuality, QUuid& encoder,
                        gdip::EncoderParameters& parameters, bool& used)
{
    auto settings = pw::makeRef<cImageSaveParameters>();
    settings->LetImageSaveFormat(lFormat);
    settings->LetJPEGQuality(optionalArg<int32_t>(iJpgQuality, 100));
    Clsid clsid;
    if (!settings->GetEncoderClsid(clsid)) {
        keep(qoInvalidParameter);
        return false;
    }
    encoder = mGDIPlus::UuidFromClsid(clsid);
    settings->GetEncoderParameters(parameters, used);
    return true;
}

bool cImage::SaveToFile(const QString& FileName, int32_t lFormat, const pw::Variant& iJpgQuality)
{
    QUuid encoder;
    gdip::EncoderParameters parameters;
    bool used = false;
    if (!encoderFor(lFormat, iJpgQuality, encoder, parameters, used)) return false;
    // When used is false the encoder gets a null pointer instead of a parameter list.
    return keep(gdip::saveImageToFile(handle(), FileName, encoder, used ? &parameters : nullptr)) == qoOk;
}

bool cImage::SaveToStream(const pw::Ref<pw::SystemStream>& oStream, int32_t lFormat, const pw::Variant& iJpgQuality)
{
    if (!oStream) {
        keep(qoInvalidParameter);
        return false;
    }
    QUuid encoder;
    gdip::EncoderParameters parameters;
    bool used = false;
    if (!encoderFor(lFormat, iJpgQuality, encoder, parameters, used)) return false;
    return keep(gdip::saveImageToStream(handle(), *oStream, encoder, used ? &parameters : nullptr)) == qoOk;
}

bool cImage::SaveToBytes(pw::Variant& bBytes, int32_t lFormat, const pw::Variant& iJpgQuality)
{
    auto stream = pw::makeRef<pw::SystemStream>(QByteArray());
    const bool saved = SaveToStream(stream, lFormat, iJpgQuality);
    // The caller's variable is replaced either way: with the encoded bytes on success, with an
    // empty byte array on failure, so earlier contents never pass for a result.
    bBytes = pw::Variant(pw::Array::fromBytes(saved ? stream->bytes() : QByteArray()));
    return saved;
}

// Returns the identifier of the frame dimension, not a frame. It is a default Clsid only if the
// dimension cannot be read; a refused index still returns the dimension, so the status shows
// whether the frame was selected.
Clsid cImage::SelectActiveFrame(int32_t FrameIndex)
{
    // The image's own (only) frame dimension.
    QUuid dimension;
    if (keep(gdip::imageGetFrameDimensionsList(handle(), std::span<QUuid>(&dimension, 1))) != qoOk) return {};
    // Frames count from 0. Cast to unsigned, −1 would turn into 4294967295, so negative indexes
    // are refused before the cast.
    if (FrameIndex < 0) {
        keep(qoInvalidParameter);
        return mGDIPlus::ClsidFromUuid(dimension);
    }
    keep(gdip::imageSelectActiveFrame(handle(), dimension, static_cast<uint32_t>(FrameIndex)));
    return mGDIPlus::ClsidFromUuid(dimension);
}

int32_t cImage::SetPalette(const ColorPalette& Palette)
{
    // Count comes from the caller and is used below as an iterator offset, so a value beyond the
    // record's capacity would read past its end. Only the first Count entries are sent on.
    if (Palette.Count > Palette.Entries.size()) return keep(qoInvalidParameter);
    gdip::ColorPalette palette;
    palette.Flags = Palette.flags;
    palette.Entries.assign(Palette.Entries.begin(), Palette.Entries.begin() + Palette.Count);
    return keep(gdip::setImagePalette(handle(), palette));
}

const pw::MemberTable* cImage::memberTable() const
{
    using pw::bind::member;
    using I = cImage;
    // Built on the first call and shared by all instances. A method needs an entry here to be
    // reachable by name, and the string, not the C++ name, is what such callers use. Native has
    // DISPID_VALUE, which makes it the default member.
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("Clone", member(&I::Clone))
                               .method("CloneSize", member(&I::CloneSize))
                               .method("Dispose", member<I>(&NativeWrapper::Dispose))
                               .method("CreateFromFile", member(&I::CreateFromFile))
                               .method("CreateFromStream", member(&I::CreateFromStream))
                               .method("CreateFromBytes", member(&I::CreateFromBytes))
                               .method("GetBounds", member(&I::GetBounds))
                               .method("GetBoundsN", member(&I::GetBoundsN))
                               .method("GetEncoderParameterList", member(&I::GetEncoderParameterList))
                               .method("GetEncoderParameterListSize", member(&I::GetEncoderParameterListSize))
                               .method("GetFrameCount", member(&I::GetFrameCount))
                               .method("GetFrameDimensionsCount", member(&I::GetFrameDimensionsCount))
                               .method("GetFrameDimensionsList", member(&I::GetFrameDimensionsList))
                               .method("GetHeight", member(&I::GetHeight))
                               .method("GetHorizontalResolution", member(&I::GetHorizontalResolution))
                               .method("GetLastStatus", member<I>(&StatusKeeper::GetLastStatus))
                               .method("GetPalette", member(&I::GetPalette))
                               .method("GetPaletteSize", member(&I::GetPaletteSize))
                               .method("GetPhysicalDimensionN", member(&I::GetPhysicalDimensionN))
                               .method("GetPhysicalDimension", member(&I::GetPhysicalDimension))
                               .method("GetPixelFormat", member(&I::GetPixelFormat))
                               .method("GetPropertyCount", member(&I::GetPropertyCount))
                               .method("GetPropertyIdList", member(&I::GetPropertyIdList))
                               .method("GetPropertyItemSize", member(&I::GetPropertyItemSize))
                               .method("GetPropertySize", member(&I::GetPropertySize))
                               .method("GetRawFormat", member(&I::GetRawFormat))
                               .method("GetThumbnailImage", member(&I::thumbnailByName))
                               .method("GetType", member(&I::GetType))
                               .method("GetVerticalResolution", member(&I::GetVerticalResolution))
                               .method("GetWidth", member(&I::GetWidth))
                               .get("Native", member<I>(&NativeWrapper::Native), pw::DISPID_VALUE)
                               .get("LastStatus", member(&I::LastStatus))
                               .method("RemovePropertyItem", member(&I::RemovePropertyItem))
                               .method("RotateFlip", member(&I::RotateFlip))
                               .method("SaveToFile", member(&I::SaveToFile))
                               .method("SaveToStream", member(&I::SaveToStream))
                               .method("SaveToBytes", member(&I::SaveToBytes))
                               .method("SelectActiveFrame", member(&I::SelectActiveFrame))
                               .method("SetPalette", member(&I::SetPalette))
                               .method("IsAvailable", member<I>(&StatusKeeper::IsAvailable)));
    return &table;
}

}  // namespace paintwell
