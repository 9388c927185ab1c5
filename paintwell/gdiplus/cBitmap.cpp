/*
 * Creates, copies, converts and edits bitmaps through the gdip layer, on top of an inner cImage
 * object that holds the native handle. A creating call usually disposes what is held, asks the
 * layer for a handle and passes it with its status to created; a cloning call passes them to
 * copied, which answers a new object. Results go through keep, so GetLastStatus tells how a call
 * went when its return value cannot. Pixel editing locks the bits, changes them in memory and
 * unlocks them, while indexed formats have their palette rewritten instead. The member table at
 * the end exposes the same methods by name.
 */
#include "paintwell/gdiplus/cBitmap.h"

#include "paintwell/gdiplus/ValueBinding.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/ClassRegistry.h"
#include "platform/graphics/GdipImage.h"

#include <span>

namespace paintwell {

namespace gdip = pw::gdip;

namespace {
// Lets callers create an empty cBitmap by name; it holds no image until one of the CreateFrom
// methods has succeeded.
const pw::ClassRegistration bitmapClass{kLibraryName, "cBitmap",
                                        [] { return pw::Ref<pw::Object>(pw::makeRef<cBitmap>()); }};

// A byte array's bytes; nullopt for anything else or an empty array.
std::span<const uint8_t> spanOf(const QByteArray& bytes)
{
    // The span only points into the QByteArray, so the array must outlive it; callers keep theirs
    // in a local until the layer call returns.
    return {reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())};
}

// Copies the fields and the Scan0 pointer, not the pixels behind it. The unsigned casts keep the
// bit pattern, so a value of -1 becomes 4294967295 here and -1 again in fromLayer.
gdip::BitmapData toLayer(const BitmapData& d)
{
    return {uint32_t(d.Width), uint32_t(d.Height), d.stride, d.PixelFormat, d.Scan0, uint32_t(d.Reserved)};
}

BitmapData fromLayer(const gdip::BitmapData& d)
{
    BitmapData r;
    r.Width = int32_t(d.Width);
    r.Height = int32_t(d.Height);
    r.stride = d.Stride;
    r.PixelFormat = d.PixelFormat;
    r.Scan0 = d.Scan0;
    r.Reserved = int32_t(d.Reserved);
    return r;
}
}  // namespace

cBitmap::cBitmap() = default;
cBitmap::~cBitmap() = default;

// Last step of the creating methods: the inner image gets the handle and the status even when the
// layer failed, so inner object and bitmap report the same result.
int32_t cBitmap::created(gdip::Handle h, gdip::Status status)
{
    inner()->fSetNative(h, static_cast<int32_t>(status));
    return keep(status);
}

// Wraps a handle in a new bitmap and gives the status to both the copy and its inner image. The
// answer is an object even after a failure, so callers must check the status rather than test for
// null.
pw::Ref<cBitmap> cBitmap::copied(gdip::Handle h, int32_t status)
{
    auto copy = pw::makeRef<cBitmap>();
    copy->inner()->fSetNative(h, status);
    copy->keep(status);
    return copy;
}

pw::Ref<cBitmap> cBitmap::Clone()
{
    gdip::Handle h = 0;
    const int32_t status = keep(gdip::cloneImage(handle(), h));  // fills h: called before h is read
    return copied(h, status);
}

pw::Ref<cBitmap> cBitmap::CloneRectF(const pw::Ref<cRectF>& RECT, const pw::Variant& format)
{
    // A missing rectangle yields an empty bitmap carrying qoInvalidParameter, and keep records the
    // same status on the source.
    if (!RECT) return copied(0, keep(qoInvalidParameter));
    return CloneSizeF(RECT->Left(), RECT->Top(), RECT->Width(), RECT->Height(), format);
}

pw::Ref<cBitmap> cBitmap::CloneRectFN(const RECTF& RECT, const pw::Variant& format)
{
    // The record is read in edge form here, unlike in LockBitsN. Width is taken before rounding:
    // edges 0.5 and 2.4 give X 1 and width 1.9, rounded to 2, where subtracting rounded edges
    // would give 1.
    return CloneSizeF(RECT.Left, RECT.Top, RECT.Right - RECT.Left, RECT.Bottom - RECT.Top, format);
}

pw::Ref<cBitmap> cBitmap::CloneRect(const pw::Ref<cRect>& RECT, const pw::Variant& format)
{
    if (!RECT) return copied(0, keep(qoInvalidParameter));
    return CloneSize(RECT->Left(), RECT->Top(), RECT->Width(), RECT->Height(), format);
}

pw::Ref<cBitmap> cBitmap::CloneRectN(const paintwell::RECT& RECT, const pw::Variant& format)
{
    // Edge form again. wrapSub avoids signed overflow, which is undefined in C++: Left -2147483648
    // and Right 1 give -2147483647.
    return CloneSize(RECT.Left, RECT.Top, wrapSub(RECT.Right, RECT.Left), wrapSub(RECT.Bottom, RECT.Top), format);
}

pw::Ref<cBitmap> cBitmap::CloneSizeF(float X, float Y, float Width, float Height, const pw::Variant& format)
{
    using mGDIPlus::RoundToLong;
    return CloneSize(RoundToLong(X), RoundToLong(Y), RoundToLong(Width), RoundToLong(Height), format);
}

// The other area clones end here. With the format left out the copy is 24-bit RGB, which has no
// alpha byte, so a caller who wants to keep transparency must name a format.
pw::Ref<cBitmap> cBitmap::CloneSize(int32_t X, int32_t Y, int32_t Width, int32_t Height, const pw::Variant& format)
{
    gdip::Handle h = 0;
    const int32_t status = keep(
        gdip::cloneBitmapArea(X, Y, Width, Height, optionalArg<int32_t>(format, qoGpPFormat24bppRGB), handle(), h));
    return copied(h, status);
}

int32_t cBitmap::CreateFromBITMAPINFO(const pw::Variant& gdiBitmapInfo, const pw::Variant& gdiBitmapData)
{
    // Disposing first means the held bitmap is gone even when the arguments are then refused. The
    // other creating methods do the same, except CreateFromBytes.
    Dispose();
    const auto info = mGDIPlus::BytesOf(gdiBitmapInfo);
    const auto bits = mGDIPlus::BytesOf(gdiBitmapData);
    if (!info || !bits) return keep(qoInvalidParameter);
    gdip::Handle h = 0;
    const auto status = gdip::createBitmapFromGdiDib(spanOf(*info), spanOf(*bits), h);
    return created(h, status);
}

int32_t cBitmap::CreateFromImage(const pw::Ref<cImage>& oImg)
{
    Dispose();
    if (!oImg) return keep(qoInvalidParameter);
    // Receives the image object itself rather than a bare handle. The source's last status becomes
    // this bitmap's result, so a source whose latest call failed makes this call answer that
    // failure.
    inner()->fShareNative(*oImg, oImg->GetLastStatus());
    return keep(oImg->GetLastStatus());
}

int32_t cBitmap::CreateFromFile(const QString& FileName, const pw::Variant&)
{
    Dispose();
    gdip::Handle h = 0;
    const auto status = gdip::loadImageFromFile(FileName, h);
    return created(h, status);
}

int32_t cBitmap::CreateFromStream(const pw::Ref<pw::SystemStream>& oStream, const pw::Variant&)
{
    Dispose();
    if (!oStream) return keep(qoInvalidParameter);
    gdip::Handle h = 0;
    const auto status = gdip::loadImageFromStream(oStream, h);
    return created(h, status);
}

int32_t cBitmap::CreateFromBytes(const pw::Variant& bData, const pw::Variant&)
{
    // The argument is checked before Dispose, so data that cannot be read as bytes leaves the
    // current bitmap in place. Once the bytes are accepted, a failed load no longer brings it
    // back.
    const auto bytes = mGDIPlus::BytesOf(bData);
    if (!bytes) return keep(qoInvalidParameter);
    Dispose();
    gdip::Handle h = 0;
    const auto status = gdip::loadImageFromBytes(*bytes, h);
    return created(h, status);
}

int32_t cBitmap::CreateFromGrpaphics(int32_t Width, int32_t Height, const pw::Ref<NativeWrapper>& target)
{
    Dispose();
    // Only a missing object is refused here; a wrapper that holds no handle is left for the layer
    // to judge.
    if (!target) return keep(qoInvalidParameter);
    gdip::Handle h = 0;
    const auto status = gdip::createBitmapFromGraphics(Width, Height, target->handle(), h);
    return created(h, status);
}

int32_t cBitmap::CreateFromGrpaphicsN(int32_t Width, int32_t Height, int32_t targetGraphics)
{
    Dispose();
    if (targetGraphics == 0) return keep(qoInvalidParameter);
    gdip::Handle h = 0;
    const auto status = gdip::createBitmapFromGraphics(Width, Height, static_cast<gdip::Handle>(targetGraphics), h);
    return created(h, status);
}

int32_t cBitmap::CreateFromHBITMAP(int32_t hbm, int32_t hPal)
{
    Dispose();
    gdip::Handle h = 0;
    const auto status =
        gdip::createBitmapFromHBITMAP(static_cast<gdip::Handle>(hbm), static_cast<gdip::Handle>(hPal), h);
    return created(h, status);
}

int32_t cBitmap::CreateFromHICON(int32_t hicon)
{
    Dispose();
    gdip::Handle h = 0;
    const auto status = gdip::createBitmapFromHICON(static_cast<gdip::Handle>(hicon), h);
    return created(h, status);
}

int32_t cBitmap::CreateFromResource(int32_t, const QString&)
{
    Dispose();
    return keep(qoInvalidParameter);
}

// Passes stride 0 and an empty span because there are no pixels to supply. The default format is
// 32-bit ARGB, whereas CreateFromSizeFormatData defaults to 24-bit RGB, so the stride given there
// must suit 3-byte pixels when its format is left out.
int32_t cBitmap::CreateFromSizeFormat(int32_t Width, int32_t Height, const pw::Variant& format)
{
    Dispose();
    gdip::Handle h = 0;
    const auto status =
        gdip::createBitmapFromScan0(Width, Height, 0, optionalArg<int32_t>(format, qoGpPFormat32bppARGB), {}, h);
    return created(h, status);
}

int32_t cBitmap::CreateFromSizeFormatData(int32_t Width, int32_t Height, int32_t stride, const pw::Variant& Scan0,
                                          const pw::Variant& format)
{
    Dispose();
    const auto bytes = mGDIPlus::BytesOf(Scan0);
    if (!bytes) return keep(qoInvalidParameter);
    gdip::Handle h = 0;
    const auto status = gdip::createBitmapFromScan0(
        Width, Height, stride, optionalArg<int32_t>(format, qoGpPFormat24bppRGB), spanOf(*bytes), h);
    return created(h, status);
}

int32_t cBitmap::GetHBITMAP(const pw::Ref<cColor>& colorBackground)
{
    if (!colorBackground) {
        keep(qoInvalidParameter);
        return 0;
    }
    return GetHBITMAPN(colorBackground->GetValue());
}

// The new GDI handle is returned without being stored, so this object will not release it; that
// falls to the caller. The same holds for GetHICON.
int32_t cBitmap::GetHBITMAPN(int32_t colorBackgroundArgb)
{
    gdip::Handle gdiBitmap = 0;
    keep(gdip::createHBITMAPFromBitmap(handle(), gdiBitmap, static_cast<gdip::ARGB>(colorBackgroundArgb)));
    return static_cast<int32_t>(gdiBitmap);
}

int32_t cBitmap::GetHICON()
{
    gdip::Handle icon = 0;
    keep(gdip::createHICONFromBitmap(handle(), icon));
    return static_cast<int32_t>(icon);
}

pw::Ref<cColor> cBitmap::GetPixel(int32_t X, int32_t Y)
{
    const int32_t argb = GetPixelN(X, Y);
    // The status has to decide, because GetPixelN answers 0 on failure and 0 is also a valid
    // colour, fully transparent black.
    if (GetLastStatus() != qoOk) return nullptr;
    auto colour = pw::makeRef<cColor>();
    colour->SetValue(argb);
    return colour;
}

int32_t cBitmap::GetPixelN(int32_t X, int32_t Y)
{
    gdip::ARGB colour = 0;
    if (keep(gdip::bitmapGetPixel(handle(), X, Y, colour)) != qoOk) return 0;
    return static_cast<int32_t>(colour);
}

pw::Ref<cBitmap> cBitmap::GetThumbnailBitmap(int32_t thumbWidth, int32_t thumbHeight,
                                             const gdip::AbortCallback& callback)
{
    gdip::Handle h = 0;
    const int32_t status = keep(gdip::getImageThumbnail(handle(), static_cast<uint32_t>(thumbWidth),
                                                        static_cast<uint32_t>(thumbHeight), h, callback));
    return copied(h, status);
}

// The form bound by name: callers in a Variant cannot supply a C++ callback, so the last two
// arguments are accepted but not read, and the callback takes its default.
pw::Ref<cBitmap> cBitmap::thumbnailByName(int32_t thumbWidth, int32_t thumbHeight, const pw::Variant&,
                                          const pw::Variant&)
{
    return GetThumbnailBitmap(thumbWidth, thumbHeight);
}

BitmapData cBitmap::LockBits(const pw::Ref<cRect>& RECT, int32_t flags, int32_t format, BitmapData& lockedBitmapData)
{
    if (!RECT) {
        keep(qoInvalidParameter);
        return lockedBitmapData;
    }
    return LockBitsN(RECT->ToType(), flags, format, lockedBitmapData);
}

// RECT is in origin-size form here, with width and height in Right and Bottom: a 20 × 10 area at
// (5, 5) is {5, 5, 20, 10}, not {5, 5, 25, 15}.
BitmapData cBitmap::LockBitsN(const paintwell::RECT& RECT, int32_t flags, int32_t format, BitmapData& lockedBitmapData)
{
    const gdip::Rect area{RECT.Left, RECT.Top, RECT.Right, RECT.Bottom};
    // Starts from the caller's record so the layer sees the values already in it. The record is
    // replaced only on success; after a failure it comes back unchanged, and the status alone
    // shows that nothing was locked.
    gdip::BitmapData data = toLayer(lockedBitmapData);
    if (keep(gdip::bitmapLockBits(handle(), &area, static_cast<uint32_t>(flags), format, data)) == qoOk)
        lockedBitmapData = fromLayer(data);
    return lockedBitmapData;
}

int32_t cBitmap::UnlockBits(BitmapData& lockedBitmapData)
{
    gdip::BitmapData data = toLayer(lockedBitmapData);
    const int32_t status = keep(gdip::bitmapUnlockBits(handle(), data));
    // The rows are valid only until the unlock, so the pointer is cleared to stop later use. A
    // failed unlock leaves the record as it was.
    if (status == qoOk) lockedBitmapData.Scan0 = nullptr;
    return status;
}

int32_t cBitmap::SetPixel(int32_t X, int32_t Y, const pw::Ref<cColor>& oColor)
{
    if (!oColor) return keep(qoInvalidParameter);
    return SetPixelN(X, Y, oColor->GetValue());
}

int32_t cBitmap::SetPixelN(int32_t X, int32_t Y, int32_t lColorArgb)
{
    return keep(gdip::bitmapSetPixel(handle(), X, Y, static_cast<gdip::ARGB>(lColorArgb)));
}

int32_t cBitmap::SetResolution(float xdpi, float ydpi) { return keep(gdip::bitmapSetResolution(handle(), xdpi, ydpi)); }

// Inverting wins over masking: when bInvertIt is true, the mask and alpha have no effect. The
// alpha serves direct-colour pixels only and is not passed on for palettes.
void cBitmap::ClearMaskOrInvert(bool bInvertIt, const pw::Variant& lColorMask, const pw::Variant& bAlpha)
{
    // Left-out arguments give mask 0 and alpha 0, which makes black pixels fully transparent in a
    // 32-bit ARGB bitmap.
    const auto mask = static_cast<uint32_t>(optionalArg<int32_t>(lColorMask, 0));
    const uint8_t alpha = optionalArg<uint8_t>(bAlpha, 0);
    switch (const int32_t format = inner()->GetPixelFormat()) {
        case qoGpPFormat24bppRGB:
        case qoGpPFormat32bppRGB:
        case qoGpPFormat32bppARGB: invertOrMaskPixels(bInvertIt, mask, alpha, format); break;
        case qoGpPFormat1bppIndexed:
        case qoGpPFormat4bppIndexed:
        case qoGpPFormat8bppIndexed: invertOrMaskPalette(bInvertIt, mask); break;
        default: break;  // nothing held, or a format this pass does not know
    }
}

void cBitmap::invertOrMaskPixels(bool invert, uint32_t mask, uint8_t alpha, int32_t format)
{
    RECTF bounds;
    pw::Variant unit;
    if (inner()->GetBoundsN(bounds, unit) != qoOk) return;
    // GetBoundsN gives origin-size form: the width and height sit in Right and Bottom.
    const paintwell::RECT area{0, 0, mGDIPlus::RoundToLong(bounds.Right), mGDIPlus::RoundToLong(bounds.Bottom)};
    BitmapData data;
    // Locking in the bitmap's own format keeps the row layout in step with pixelSize below. Both
    // read and write modes are needed, since pixels are compared or inverted and then stored back.
    LockBitsN(area, qoGpImgLockModeRead | qoGpImgLockModeWrite, format, data);
    if (GetLastStatus() != qoOk) return;

    // Memory order of a pixel: blue, green, red, then alpha (or unused) in
    // 4-byte pixels. Each row starts at Scan0 + row × stride.
    const int pixelSize = format == qoGpPFormat24bppRGB ? 3 : 4;
    // The mask's top byte is ignored here: 0x00112233 gives blue 0x33, green 0x22 and red 0x11,
    // and a pixel matches whatever its alpha.
    const uint8_t maskBlue = uint8_t(mask), maskGreen = uint8_t(mask >> 8), maskRed = uint8_t(mask >> 16);
    for (int32_t y = 0; y < data.Height; ++y) {
        // Widening before the multiplication keeps large offsets from overflowing 32 bits. It also
        // keeps the sign: with stride -12, row 2 starts 24 bytes before Scan0.
        uint8_t* row = data.Scan0 + std::ptrdiff_t(y) * data.stride;
        for (int32_t x = 0; x < data.Width; ++x) {
            uint8_t* p = row + std::ptrdiff_t(x) * pixelSize;
            if (invert) {
                // Covers the three colour bytes only, so alpha survives. Masking, in the branch
                // below, needs a fourth byte to write to and therefore leaves 24-bit pixels
                // unchanged.
                for (int i = 0; i < 3; ++i) p[i] = uint8_t(255 - p[i]);
            } else if (pixelSize == 4 && p[0] == maskBlue && p[1] == maskGreen && p[2] == maskRed) {
                p[3] = alpha;
            }
        }
    }
    // Must follow every successful lock, so the loops above have no early exit; add none without
    // unlocking first.
    UnlockBits(data);
}

void cBitmap::invertOrMaskPalette(bool invert, uint32_t mask)
{
    const int32_t size = inner()->GetPaletteSize();
    ColorPalette palette = inner()->GetPalette(size);
    if (inner()->GetLastStatus() != qoOk) return;
    // The size is in bytes: 8 for flags and Count, then 4 for each entry, so 72 gives (72 - 8) / 4
    // = 16 entries. A size below 8 gives none, and the upper bound keeps the loop within the 256
    // entries of the record.
    const size_t entries = std::min<size_t>(size_t(std::max(0, (size - 8) / 4)), palette.Entries.size());
    for (size_t i = 0; i < entries; ++i) {
        // Inverting keeps the alpha byte: 0xFF102030 becomes 0xFFEFDFCF. Masking compares all 32
        // bits, unlike the pixel pass, so the mask must include the entry's alpha to match; a
        // match becomes transparent white.
        auto entry = static_cast<uint32_t>(palette.Entries[i]);
        if (invert)
            entry = (entry & 0xFF000000u) | (~entry & 0x00FFFFFFu);
        else if (entry == mask)
            entry = 0x00FFFFFFu;
        palette.Entries[i] = static_cast<int32_t>(entry);
    }
    // The loop changed a local copy, so the image sees nothing until the palette is set.
    inner()->SetPalette(palette);
}

const pw::MemberTable* cBitmap::memberTable() const
{
    using pw::bind::member;
    using B = cBitmap;
    using Base = CompositeWrapper<cImage>;
    // Built once, on the first call, and shared by all instances. The strings are the names
    // late-bound callers use, so their spelling must stay as it is. Members inherited from a base
    // are bound with member<B> so that they are called on a cBitmap.
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("Clone", member(&B::Clone))
                               .method("CloneRectF", member(&B::CloneRectF))
                               .method("CloneRectFN", member(&B::CloneRectFN))
                               .method("CloneRect", member(&B::CloneRect))
                               .method("CloneRectN", member(&B::CloneRectN))
                               .method("CloneSizeF", member(&B::CloneSizeF))
                               .method("CloneSize", member(&B::CloneSize))
                               .method("Dispose", member<B>(&Base::Dispose))
                               .method("CreateFromBITMAPINFO", member(&B::CreateFromBITMAPINFO))
                               .method("CreateFromImage", member(&B::CreateFromImage))
                               .method("CreateFromFile", member(&B::CreateFromFile))
                               .method("CreateFromStream", member(&B::CreateFromStream))
                               .method("CreateFromBytes", member(&B::CreateFromBytes))
                               .method("CreateFromGrpaphics", member(&B::CreateFromGrpaphics))
                               .method("CreateFromGrpaphicsN", member(&B::CreateFromGrpaphicsN))
                               .method("CreateFromHBITMAP", member(&B::CreateFromHBITMAP))
                               .method("CreateFromHICON", member(&B::CreateFromHICON))
                               .method("CreateFromResource", member(&B::CreateFromResource))
                               .method("CreateFromSizeFormat", member(&B::CreateFromSizeFormat))
                               .method("CreateFromSizeFormatData", member(&B::CreateFromSizeFormatData))
                               .method("GetHBITMAP", member(&B::GetHBITMAP))
                               .method("GetHBITMAPN", member(&B::GetHBITMAPN))
                               .method("GetHICON", member(&B::GetHICON))
                               .method("GetLastStatus", member<B>(&StatusKeeper::GetLastStatus))
                               .method("GetPixel", member(&B::GetPixel))
                               .method("GetPixelN", member(&B::GetPixelN))
                               .method("GetThumbnailBitmap", member(&B::thumbnailByName))
                               .get("Image", member(&B::Image))
                               .get("ImageN", member(&B::ImageN))
                               .method("LockBits", member(&B::LockBits))
                               .method("LockBitsN", member(&B::LockBitsN))
                               .get("Native", member<B>(&Base::Native))
                               .method("SetPixel", member(&B::SetPixel))
                               .method("SetPixelN", member(&B::SetPixelN))
                               .method("SetResolution", member(&B::SetResolution))
                               .method("UnlockBits", member(&B::UnlockBits))
                               .method("IsAvailable", member<B>(&StatusKeeper::IsAvailable))
                               .method("ClearMaskOrInvert", member(&B::ClearMaskOrInvert)));
    return &table;
}

}  // namespace paintwell
