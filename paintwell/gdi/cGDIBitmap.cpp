#include "paintwell/gdi/cGDIBitmap.h"
#include "paintwell/gdiplus/mGDIPlus.h"

#include "paintwell/gdi/cGDIGraphics.h"
#include "paintwell/gdiplus/ValueBinding.h"
#include "paintwell/gdiplus/ValueObject.h"
#include "paintwell/gdiplus/cBitmap.h"
#include "paintwell/gdiplus/cImage.h"
#include "platform/ClassRegistry.h"
#include "platform/graphics/GdiBlit.h"
#include "platform/graphics/GdiDraw.h"
#include "platform/graphics/Surface.h"

#include <QBuffer>
#include <QPainter>
#include <QSaveFile>
#include <QtEndian>

namespace paintwell {

namespace gdi = pw::gdi;

namespace {
const pw::ClassRegistration bitmapClass{kLibraryName, "cGDIBitmap",
                                        [] { return pw::Ref<pw::Object>(pw::makeRef<cGDIBitmap>()); }};

constexpr int32_t kOk = 0, kError = 1, kNotCreated = 2;

}  // namespace

int32_t cGDIBitmap::hold(pw::Ref<pw::Picture> picture, int32_t failure)
{
    picture_ = std::move(picture);
    return status_ = picture_ ? kOk : failure;
}

int32_t cGDIBitmap::holdSurface(cGDIGraphics& surface, int32_t status)
{
    if (status != kOk) return hold(nullptr, status);
    return hold(surface.GetPicture());
}

void cGDIBitmap::Dispose()
{
    picture_ = nullptr;
    status_ = kNotCreated;
}

int32_t cGDIBitmap::CreateFromPicture(const pw::Ref<pw::Picture>& oPic, const pw::Variant& X, const pw::Variant& Y,
                                      const pw::Variant& Width, const pw::Variant& Height)
{
    Dispose();
    if (!oPic) return status_ = kError;
    const QSize size = oPic->size();
    const int32_t x = optionalArg(X, 0), y = optionalArg(Y, 0);
    int32_t w = optionalArg(Width, -1), h = optionalArg(Height, -1);
    if (w == -1) w = size.width();
    if (h == -1) h = size.height();
    if (x == 0 && y == 0 && QSize(w, h) == size) return hold(oPic);
    cGDIGraphics surface;
    return holdSurface(surface, surface.CreateFromImage(oPic, X, Y, pw::Variant(w), pw::Variant(h)));
}

int32_t cGDIBitmap::CreateFromFile(const QString& FileName)
{
    Dispose();
    if (FileName.right(4).compare(QLatin1String(".png"), Qt::CaseInsensitive) == 0) {
        cGDIGraphics surface;
        return holdSurface(surface, surface.CreateFromFile2(FileName));
    }
    return hold(pw::Picture::loadFile(FileName));
}

int32_t cGDIBitmap::CreateFromStream(const pw::Ref<pw::SystemStream>& oStream)
{
    Dispose();
    if (!oStream) return status_ = kError;
    QByteArray form = oStream->read(8);
    if (form.size() < 8 || qFromLittleEndian<uint32_t>(form.constData()) != pw::Picture::kHeaderMarker)
        return status_ = kError;
    const uint32_t length = qFromLittleEndian<uint32_t>(form.constData() + 4);
    if (length > uint64_t(pw::Picture::kMaxFileBytes)) return status_ = kError;
    form += oStream->read(length);
    return hold(pw::Picture::load(form));
}

int32_t cGDIBitmap::CreateFromStreamPlus(const pw::Ref<pw::SystemStream>& oStream)
{
    Dispose();
    cGDIGraphics surface;
    return holdSurface(surface, surface.CreateFromStream2(oStream));
}

int32_t cGDIBitmap::CreateFromBytes(const pw::Variant& bData)
{
    Dispose();
    const auto bytes = mGDIPlus::BytesOf(bData);
    if (!bytes) return status_ = kError;
    // The picture-persistence form around the file, as the stream loader reads it.
    return hold(pw::Picture::load(pw::Picture::persistedForm(*bytes)));
}

int32_t cGDIBitmap::CreateFromBytes2(const pw::Variant& bData)
{
    Dispose();
    const auto bytes = mGDIPlus::BytesOf(bData);
    if (!bytes) return status_ = kError;
    return hold(pw::Picture::load(*bytes));
}

int32_t cGDIBitmap::CreateFromGrpaphics(const pw::Ref<cGDIGraphics>& target)
{
    Dispose();
    if (!target || !target->Native()) return status_ = kError;
    return hold(target->GetPicture());
}

bool cGDIBitmap::encode(int32_t lFormat, const pw::Variant& iJpgQuality, const QString* file,
                        const pw::Ref<pw::SystemStream>& stream)
{
    auto bitmap = pw::makeRef<cBitmap>();
    if (bitmap->CreateFromHBITMAP(int32_t(picture_->handle()), 0) != 0) return false;
    const pw::Ref<cImage> image = bitmap->Image();
    if (file) return image->SaveToFile(*file, lFormat, iJpgQuality);
    return image->SaveToStream(stream, lFormat, iJpgQuality);
}

bool cGDIBitmap::SaveToFile(const QString& FileName, int32_t lFormat, const pw::Variant& iJpgQuality)
{
    if (!picture_ || !picture_->handle()) {
        status_ = kError;
        return false;
    }
    if (lFormat != 0) return encode(lFormat, iJpgQuality, &FileName, nullptr);
    // BMP: written whole or not at all; a failure is reported, not raised.
    QSaveFile file(FileName);
    const bool saved = file.open(QIODevice::WriteOnly) && picture_->image().save(&file, "BMP") && file.commit();
    if (!saved) status_ = kError;
    return saved;
}

bool cGDIBitmap::SaveToStream(const pw::Ref<pw::SystemStream>& oStream, int32_t lFormat, const pw::Variant& iJpgQuality)
{
    if (!picture_ || !picture_->handle() || !oStream) return false;
    if (lFormat != 0) return encode(lFormat, iJpgQuality, nullptr, oStream);
    picture_->Save(*oStream);
    return true;
}

bool cGDIBitmap::SaveToBytes(pw::Variant& bBytes, int32_t lFormat, const pw::Variant& iJpgQuality)
{
    auto stream = pw::makeRef<pw::SystemStream>(QByteArray());
    const bool saved = SaveToStream(stream, lFormat, iJpgQuality);
    bBytes = pw::Variant(pw::Array::fromBytes(stream->bytes()));
    return saved;
}

int32_t cGDIBitmap::GetPixel(int32_t X, int32_t Y)
{
    if (!picture_) {
        status_ = kError;
        return 0;
    }
    const uint32_t dc = gdi::createDcOn(gdi::bitmapSurface(picture_->handle()));
    const uint32_t colour = gdi::getPixel(dc, X, Y);
    gdi::deleteDC(dc);
    return colour == gdi::CLR_INVALID ? 0 : int32_t(colour);
}

int32_t cGDIBitmap::Height()
{
    if (!picture_) {
        status_ = kError;
        return 0;
    }
    return picture_->size().height();
}

int32_t cGDIBitmap::Width()
{
    if (!picture_) {
        status_ = kError;
        return 0;
    }
    return picture_->size().width();
}

pw::Ref<cGDIBitmap> cGDIBitmap::CloneSize(int32_t X, int32_t Y, int32_t Width, int32_t Height, const pw::Variant&)
{
    auto copy = pw::makeRef<cGDIBitmap>();
    if (!picture_ || !picture_->handle()) return copy;
    cGDIGraphics surface;
    surface.CreateFromImage(picture_, pw::Variant(X), pw::Variant(Y), pw::Variant(Width), pw::Variant(Height));
    copy->CreateFromPicture(surface.GetPicture());
    return copy;
}

pw::Ref<cGDIBitmap> cGDIBitmap::GetThumbnailImage(int32_t thumbWidth, int32_t thumbHeight)
{
    auto thumb = pw::makeRef<cGDIBitmap>();
    if (!picture_) return thumb;
    const uint32_t bitmap = gdi::createBitmap(thumbWidth, thumbHeight);
    if (!bitmap) {
        thumb->CreateFromPicture(nullptr);
        return thumb;
    }
    if (picture_->kind() == pw::Picture::Metafile) {
        // Played at the thumbnail's size, on white as its own bitmap is
        // (which is the picture drawn at its own size).
        if (const auto drawing = pw::gfx::Surface::draw(gdi::bitmapSurface(bitmap), this)) {
            const QRect all(0, 0, thumbWidth, thumbHeight);
            drawing->fillRect(all, Qt::white);
            drawing->drawImage(all, picture_->imageAt(all.size()));
        }
        thumb->CreateFromPicture(pw::Picture::fromBitmap(bitmap));
        return thumb;
    }
    // A bitmap is read where it lies: copying a large picture would cost
    // more than scaling it. An icon is drawn onto a bitmap first.
    // The thumbnail is scaled straight onto its own bitmap.
    cGDIGraphics drawn;
    pw::gfx::SurfacePtr pixels = gdi::bitmapSurface(picture_->handle());
    if (!pixels && drawn.CreateFromImage(picture_) == kOk) pixels = gdi::dcSurface(uint32_t(drawn.Native()));
    const QSize size = pixels ? pixels->size() : QSize();
    const uint32_t source = gdi::createDcOn(pixels), target = gdi::createDcOn(gdi::bitmapSurface(bitmap));
    gdi::stretchBlt(target, 0, 0, thumbWidth, thumbHeight, source, 0, 0, size.width(), size.height(), true);
    gdi::deleteDC(source);
    gdi::deleteDC(target);
    thumb->CreateFromPicture(pw::Picture::fromBitmap(bitmap));
    return thumb;
}

const pw::MemberTable* cGDIBitmap::memberTable() const
{
    using pw::bind::member;
    using B = cGDIBitmap;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("Clone", member(&B::Clone))
                               .method("CloneSize", member(&B::CloneSize))
                               .method("Dispose", member(&B::Dispose))
                               .method("CreateFromPicture", member(&B::CreateFromPicture))
                               .method("CreateFromFile", member(&B::CreateFromFile))
                               .method("CreateFromStream", member(&B::CreateFromStream))
                               .method("CreateFromStreamPlus", member(&B::CreateFromStreamPlus))
                               .method("CreateFromBytes", member(&B::CreateFromBytes))
                               .method("CreateFromBytes2", member(&B::CreateFromBytes2))
                               .method("SaveToFile", member(&B::SaveToFile))
                               .method("SaveToStream", member(&B::SaveToStream))
                               .method("SaveToBytes", member(&B::SaveToBytes))
                               .method("CreateFromGrpaphics", member(&B::CreateFromGrpaphics))
                               .method("GetLastStatus", member(&B::GetLastStatus))
                               .method("GetPixel", member(&B::GetPixel))
                               .get("Native", member(&B::Native))
                               .method("SetPixel", member(&B::SetPixel))
                               .get("Height", member(&B::Height))
                               .get("Width", member(&B::Width))
                               .method("GetThumbnailImage", member(&B::GetThumbnailImage))
                               .method("IsAvailable", member(&B::IsAvailable))
                               .get("Version", member(&B::IImage_Version)));
    return &table;
}

}  // namespace paintwell
