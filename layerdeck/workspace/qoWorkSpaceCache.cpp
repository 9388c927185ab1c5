// The work space's bitmap cache: one list of (file, key, image) entries,
// appended to and never evicted until DestroyCacheBitmaps or Detach.
//
// The file is compared exactly, as the page library resolved it (two
// spellings of one name are two files on a case-sensitive file system); the
// key without regard to case. Loading goes only through the image classes,
// and a wanted or source size past the graphics layer's pixel limit gives
// none and caches nothing.

#include "layerdeck/workspace/qoWorkSpace.h"
#include "paintwell/gdiplus/cBitmap.h"
#include "paintwell/global/cGDIPlusGlobal.h"
#include "platform/graphics/GdipImage.h"

#include <QFileInfo>

#include <algorithm>

namespace layerdeck {

namespace {

const QString kWholeKey = QStringLiteral("-1,-1|0,0,-1,-1");

// One stat: a name that does not exist is no file either.
bool fileExists(const QString& file) { return QFileInfo(file).isFile(); }

// 2 a GDI+ image (metafiles too), 1 a GDI picture, 0 neither, by the extension.
int imageClassOf(const QString& file)
{
    const QString ext = QFileInfo(file).suffix().toLower();
    if (ext == "png" || ext == "tif" || ext == "tiff" || ext == "emf" || ext == "wmf") return 2;
    if (ext == "bmp" || ext == "jpg" || ext == "jpeg" || ext == "gif") return 1;
    return 0;
}

// Whether a 32-bit picture of that size stays within the one pixel limit.
bool withinLimit(int64_t w, int64_t h)
{
    // Divided, not multiplied: two 32-bit sides times four overflow 64 bits.
    return w <= 0 || h <= 0 || w <= pw::gdip::kMaxPixelBytes / 4 / h;
}

bool available(const pw::Ref<paintwell::IImage>& image) { return image && image->IImage_IsAvailable(); }

}  // namespace

bool qoWorkSpace::IsSourceRectGiven(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (x != 0 || y != 0) return w != -1 && h != -1;
    return w != -1 || h != -1;
}

pw::Ref<paintwell::IImage> qoWorkSpace::CacheBitmap(const QString& sFile)
{
    if (!fileExists(sFile)) return {};
    return LoadCachedBitmap(sFile);
}

bool qoWorkSpace::HoldsCachedFile(const QString& sFile)
{
    return std::any_of(s_.cache.begin(), s_.cache.end(), [&](const auto& e) {
        return e.file == sFile && e.key.compare(kWholeKey, Qt::CaseInsensitive) == 0;
    });
}

// The callers have checked that the file exists; once a picture is enough.
pw::Ref<paintwell::IImage> qoWorkSpace::LoadCachedBitmap(const QString& sFile)
{
    const int cls = imageClassOf(sFile);
    if (cls == 0) return {};
    for (const auto& e : s_.cache)
        if (e.file == sFile && e.key.compare(kWholeKey, Qt::CaseInsensitive) == 0) return e.image;
    paintwell::cGDIPlusGlobal factory;
    pw::Ref<paintwell::IImage> image = factory.NewImageFromFile(sFile, cls == 2);
    if (!available(image)) return {};
    s_.cache.push_back({sFile, kWholeKey, image});
    return image;
}

pw::Ref<paintwell::IImage> qoWorkSpace::CacheBitmap2(const QString& sFile, int32_t lW, int32_t lH, int32_t lXSrc,
                                                     int32_t lYSrc, int32_t lWSrc, int32_t lHSrc)
{
    if (lW == -1 && lH == -1 && lXSrc == 0 && lYSrc == 0 && lWSrc == -1 && lHSrc == -1) return CacheBitmap(sFile);
    if (!fileExists(sFile)) return {};
    if (!withinLimit(lW, lH) || !withinLimit(lWSrc, lHSrc)) return {};
    // Made in one pass: a page's layout asks for one per picture.
    const QString key = QString::asprintf("%d,%d|%d,%d,%d,%d", lW, lH, lXSrc, lYSrc, lWSrc, lHSrc);
    for (const auto& e : s_.cache)
        if (e.file == sFile && e.key.compare(key, Qt::CaseInsensitive) == 0) return e.image;
    // A failure leaves the cache as it was, the whole picture's entry too.
    const size_t before = s_.cache.size();
    auto fail = [&]() -> pw::Ref<paintwell::IImage> {
        s_.cache.resize(before);
        return {};
    };
    const pw::Ref<paintwell::IImage> base = LoadCachedBitmap(sFile);
    if (!available(base)) return {};
    pw::Ref<paintwell::IImage> img = base;
    if (IsSourceRectGiven(lXSrc, lYSrc, lWSrc, lHSrc)) {
        if (lWSrc == -1) lWSrc = base->IImage_Width();
        if (lHSrc == -1) lHSrc = base->IImage_Height();
        img = base->IImage_CloneSize(lXSrc, lYSrc, lWSrc, lHSrc, paintwell::qoGpPFormat32bppARGB);
        if (!available(img)) return fail();
    }
    if (IsSizeGiven(lW, lH)) {
        if (lW == -1) lW = img->IImage_Width();
        if (lH == -1) lH = img->IImage_Height();
        if (!withinLimit(lW, lH)) return fail();
        if (IsSizeDifferent(lW, lH, img->IImage_Width(), img->IImage_Height())) {
            img = img->IImage_GetThumbnailImage(lW, lH);
            if (!available(img)) return fail();
        }
    }
    s_.cache.push_back({sFile, key, img});
    return img;
}

}  // namespace layerdeck
