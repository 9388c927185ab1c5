// The replay of recorded pictures and images (types 5, 6 and 17): loaded,
// cut and scaled once, the result kept in the record; and the nine-part
// drawing of a texture.

#include "layerdeck/layers/KeyedImage.h"
#include "layerdeck/layers/MacroReplay.h"
#include "layerdeck/layers/qoLayer.h"
#include "paintwell/gdi/cGDIBitmap.h"
#include "paintwell/gdi/cGDIGraphics.h"
#include "paintwell/gdiplus/IImage.h"
#include "paintwell/gdiplus/cBitmap.h"
#include "paintwell/gdiplus/cCachedBitmap.h"
#include "paintwell/gdiplus/cColor.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/gdiplus/cImage.h"
#include "paintwell/global/cGDIPlusGlobal.h"
#include "platform/Picture.h"
#include "platform/graphics/GdipImage.h"

#include <QFileInfo>

#include <algorithm>

namespace layerdeck {

namespace {

// Bits of MacroParam::State, which tell a later replay what has already been done to the image
// kept in the record. Without them a kept image would be cut again from its own cut. Type 6 has no
// source rectangle and is tested only against 0, so any bit means finished there.
constexpr int32_t kStateCut = 1, kStateScaled = 2;
constexpr int32_t kUnitPixel = 2;

// The recorded parameters of the three picture types brought to one form, so that cutting and
// scaling need not know the type. The value -1 leaves a size open, and a mask of -1 means no
// colour key.
struct Geometry {
    int32_t x, y, w, h;      // where, and the target size (-1: the image's)
    int32_t sx, sy, sw, sh;  // the source rectangle (-1: the image's extent)
    int32_t mask;
};

// A source rectangle counts when it moves the origin with a whole size, or
// keeps the origin and names a size.
bool cuts(const Geometry& g)
{
    // With a moved origin both sizes must be named: origin (10, 0) with size 32 by -1 cuts
    // nothing, and the whole image is used.
    if (g.sx != 0 || g.sy != 0) return g.sw != -1 && g.sh != -1;
    return g.sw != -1 || g.sh != -1;
}
// One named side is enough; scaled() fills in the other from the image.
bool scales(const Geometry& g) { return g.w != -1 || g.h != -1; }

// Reads the parameters by the layout of the record's type. A value that does not convert raises
// pw::Error, so callers either catch it or run inside the replay's own try block.
Geometry geometryOf(const MacroRecord& record, const MacroValues& v)
{
    Geometry g{v.l(1), v.l(2), v.l(3), v.l(4), 0, 0, -1, -1, -1};
    if (record.Type == qoLyMDrawPicture2) {
        g.sx = v.l(5);
        g.sy = v.l(6);
        // This type records no source size, so a moved origin borrows the target size. Origin (10,
        // 0) with target 32 by 32 cuts 32 by 32 pixels, and the scaling that follows finds the
        // size already right. With the origin at (0, 0) nothing is cut and the whole picture is
        // scaled.
        if (g.sx != 0 || g.sy != 0) {
            g.sw = g.w;
            g.sh = g.h;
        }
        g.mask = v.l(7);
    } else if (record.Type == qoLyMDrawImagePlus) {
        g.sx = v.l(5);
        g.sy = v.l(6);
        g.sw = v.l(7);
        g.sh = v.l(8);
    } else {
        // The source fields keep their defaults here, so cuts() is false and the whole picture is
        // used.
        g.mask = v.l(7);
    }
    return g;
}

pw::Ref<paintwell::IImage> cut(const pw::Ref<paintwell::IImage>& image, const Geometry& g)
{
    // An open side takes the image's full extent. Given cuts(), that happens only with the origin
    // at (0, 0), so the filled-in side cannot run past the edge.
    const int32_t w = g.sw == -1 ? image->IImage_Width() : g.sw, h = g.sh == -1 ? image->IImage_Height() : g.sh;
    return image->IImage_CloneSize(g.sx, g.sy, w, h, paintwell::qoGpPFormat32bppARGB);
}

// The image at the target size, or the image itself when it has that size.
pw::Ref<paintwell::IImage> scaled(const pw::Ref<paintwell::IImage>& image, const Geometry& g, bool& changed)
{
    const int32_t iw = image->IImage_Width(), ih = image->IImage_Height();
    // The sides are filled in separately and the proportions are not kept: an image of 100 by 50
    // with target 40 by -1 becomes 40 by 50.
    const int32_t w = g.w == -1 ? iw : g.w, h = g.h == -1 ? ih : g.h;
    if (w == iw && h == ih) return image;
    // Set only when a new image is made and otherwise left alone, so a flag already raised by a
    // cut survives.
    changed = true;
    return image->IImage_GetThumbnailImage(w, h);
}

// 2 a GDI+ image (metafiles too), 1 a GDI picture, 0 neither, by the name's extension.
int imageClass(const QString& name)
{
    // Only the last extension counts, in any letter case: "a.b.PNG" gives "png".
    const QString ext = QFileInfo(name).suffix().toLower();
    if (ext == "png" || ext == "tif" || ext == "tiff" || ext == "emf" || ext == "wmf") return 2;
    if (ext == "bmp" || ext == "jpg" || ext == "jpeg" || ext == "gif") return 1;
    return 0;
}

// Draws an image that already has its final size. A GDI bitmap takes the mask at drawing time; a
// GDI+ image ignores it here, because keyedImage has worked the key into its pixels when it was
// loaded from a file.
void drawImage(const pw::Ref<paintwell::IImage>& image, MacroParam& p, paintwell::cGDIGraphics& gr,
               paintwell::cGraphics& grPlus, int32_t x, int32_t y, int32_t mask, bool& changed)
{
    if (image->IImage_Version() == paintwell::qoGpVGDI) {
        if (auto bitmap = pw::refCast<paintwell::cGDIBitmap>(image))
            gr.DrawImage(bitmap->Native(), x, y, -1, -1, 0, 0, mask, 0);
        return;
    }
    auto plus = pw::refCast<paintwell::cImage>(image);
    if (!plus) return;
    auto cache = pw::refCast<paintwell::cCachedBitmap>(p.Cache.isObject() ? p.Cache.toObject() : nullptr);
    if (cache && cache->IsAvailable()) {
        grPlus.DrawImageRectv(plus, x, y, plus->GetWidth(), plus->GetHeight());
        return;
    }
    cache = grPlus.CacheBitmap(plus);
    p.Cache = pw::Variant(cache);
    // The cache sits in the caller's copy of the record, so the caller has to be told to write the
    // record back or the cache is lost.
    changed = true;
    grPlus.DrawCachedBitmapV(cache, x, y);
}

}  // namespace

// Fills a run of n pixels with copies of the strip, along x or along y, and crops the last copy to
// fit. Across the run the strip keeps its own size.
void TileStrip(paintwell::cGraphics& grPlus, const pw::Ref<paintwell::cImage>& strip, int32_t sw, int32_t sh,
               int32_t px, int32_t py, int32_t n, bool horizontal)
{
    const int32_t step = horizontal ? sw : sh;
    // Also keeps the division by step below from meeting zero.
    if (n <= 0 || step <= 0) return;
    // Source and target have the same length, so a piece is cropped, not squeezed.
    auto piece = [&](int32_t at, int32_t length) {
        if (horizontal)
            grPlus.DrawImageRectRectv(strip, at, py, length, sh, 0, 0, length, sh, kUnitPixel);
        else
            grPlus.DrawImageRectRectv(strip, px, at, sw, length, 0, 0, sw, length, kUnitPixel);
    };
    const int32_t start = horizontal ? px : py;
    if (step >= n) {
        piece(start, n);
        return;
    }
    paintwell::cGDIPlusGlobal factory;
    pw::Ref<paintwell::cCachedBitmap> cached;
    int32_t p = start;
    // The loop has one round more than there are whole copies, for the remainder. With step 10 and
    // n 25 it draws copies at 0 and 10 and a piece of 5 at 20; with n 20 the third round finds
    // nothing left and draws nothing.
    for (int32_t k = 0; k <= n / step; ++k) {
        if (p + step > start + n) {
            if (start + n - p > 0) piece(p, start + n - p);
            p = start + n;
        } else {
            // Made at the first whole copy and shared by the rest. A GDI+ cached bitmap can only
            // be drawn whole, which is why the remainder is taken from the strip itself.
            if (!cached) cached = factory.NewcCachedBitmap(pw::Ref<paintwell::cGraphics>(&grPlus), strip);
            grPlus.DrawCachedBitmapV(cached, horizontal ? p : px, horizontal ? py : p);
            p += step;
        }
    }
}

namespace {

// A part of the image copied into a new 32-bit ARGB bitmap; nothing when
// the part has no pixels.
pw::Ref<paintwell::cImage> stripOf(const pw::Ref<paintwell::cImage>& img, int32_t x, int32_t y, int32_t w, int32_t h)
{
    // The caller subtracts margins from the image size, so a small texture can give zero or
    // negative sizes here.
    if (w <= 0 || h <= 0) return {};
    paintwell::cGDIPlusGlobal factory;
    auto bitmap = factory.NewcBitmapFromSizeFormat(w, h, paintwell::qoGpPFormat32bppARGB);
    auto g = factory.NewcGraphicsFromImage(bitmap->Image());
    g->DrawImageRectRectv(img, 0, 0, w, h, x, y, w, h, kUnitPixel);
    // The graphics is let go before the bitmap's image is handed out for drawing.
    g->Dispose();
    return bitmap->Image();
}

// Draws the four corners unscaled, tiles the four edges between them, and fills the middle with
// two colours sampled from the texture. The strips are cut anew at each replay; nothing is kept in
// the record.
void drawNinePart(const qoLayer& layer, const MacroValues& v, paintwell::cGDIGraphics& gr, paintwell::cGraphics& grPlus,
                  int32_t tx, int32_t ty)
{
    // All values are read before the first drawing call, so one that does not convert leaves no
    // half-drawn frame behind.
    const int32_t cw = v.l(1), ch = v.l(2), ml = v.l(3), mt = v.l(4), mr = v.l(5), mb = v.l(6);
    const int32_t bx = v.l(7), by = v.l(8), ex = v.l(9), ey = v.l(10);
    const int32_t x = v.l(11) + tx, y = v.l(12) + ty;
    const int32_t w = v.l(13) == -1 ? layer.Width() : v.l(13), h = v.l(14) == -1 ? layer.Height() : v.l(14);
    auto bitmap = pw::refCast<paintwell::cBitmap>(v.o(0));
    if (!bitmap) return;
    const pw::Ref<paintwell::cImage> img = bitmap->Image();
    if (!img) return;
    const int32_t iw = img->GetWidth(), ih = img->GetHeight();
    if (cw > 0 && ch > 0) {
        grPlus.DrawImageRectRectv(img, x, y, cw, ch, 0, 0, cw, ch, kUnitPixel);
        grPlus.DrawImageRectRectv(img, x, y + h - ch, cw, ch, 0, ih - ch, cw, ch, kUnitPixel);
        grPlus.DrawImageRectRectv(img, x + w - cw, y, cw, ch, iw - cw, 0, cw, ch, kUnitPixel);
        grPlus.DrawImageRectRectv(img, x + w - cw, y + h - ch, cw, ch, iw - cw, ih - ch, cw, ch, kUnitPixel);
    }
    // The top and bottom strips lie between the corners. With an image 64 wide and corners of 8
    // the strip is 48 wide; on a target 200 wide it fills 184 pixels, as three copies and a piece
    // of 40.
    if (auto top = stripOf(img, cw, 0, iw - 2 * cw, ch))
        TileStrip(grPlus, top, iw - 2 * cw, ch, x + cw, y, w - 2 * cw, true);
    // The side strips are bounded by the margins ml, mt, mr and mb, not by the corner size, and so
    // is the middle.
    if (auto left = stripOf(img, 0, mt, ml, ih - mt - mb))
        TileStrip(grPlus, left, ml, ih - mt - mb, x, y + mt, h - mt - mb, false);
    if (auto right = stripOf(img, iw - mr, mt, mr, ih - mt - mb))
        TileStrip(grPlus, right, mr, ih - mt - mb, x + w - mr, y + mt, h - mt - mb, false);
    if (auto bottom = stripOf(img, cw, ih - ch, iw - 2 * cw, ch))
        TileStrip(grPlus, bottom, iw - 2 * cw, ch, x + cw, y + h - ch, w - 2 * cw, true);
    auto inside = [&](int32_t px, int32_t py) { return px >= 0 && py >= 0 && px < iw && py < ih; };
    // Both sample points must lie inside the image before GetPixel is asked; otherwise the middle
    // stays unfilled while corners and edges are already drawn.
    if (!inside(bx, by) || !inside(ex, ey)) return;
    const int32_t first = bitmap->GetPixel(bx, by)->ToColorOLE(), second = bitmap->GetPixel(ex, ey)->ToColorOLE();
    gr.FillRectangle2(x + ml, y + mt, w - ml - mr, h - mt - mb, first, second, false, true, 0);
}

}  // namespace

// Returns the image itself when there is nothing to key: no image, mask -1, a GDI picture or an
// unavailable image. Otherwise the key is applied to a 32-bit ARGB copy and the caller's image is
// left as it was. An empty result means that the copy failed.
pw::Ref<paintwell::IImage> keyedImage(const pw::Ref<paintwell::IImage>& image, int32_t mask)
{
    if (!image || mask == -1 || image->IImage_Version() != paintwell::qoGpVGDIPlus || !image->IImage_IsAvailable())
        return image;
    auto copy = pw::refCast<paintwell::cImage>(
        image->IImage_CloneSize(0, 0, image->IImage_Width(), image->IImage_Height(), paintwell::qoGpPFormat32bppARGB));
    if (!copy || !copy->IImage_IsAvailable()) return {};
    paintwell::cGDIPlusGlobal factory;
    const pw::Ref<paintwell::cBitmap> bitmap = factory.NewcBitmapFromImage(copy);
    // Mask -2 takes the key from the top left pixel. In replayPicture that is the pixel of the
    // picture after cutting and scaling, not of the file.
    const int32_t key = mask == -2 ? bitmap->GetPixelN(0, 0) : factory.NewcColorFromRGBColor(mask, 255)->Value();
    bitmap->ClearMaskOrInvert(false, key, 0);
    return copy;
}

// Lists the files that a replay would load, with the sizes they will be scaled to, without
// changing the records. Regions and clip are not looked at, so a picture outside the clip is
// listed too.
void collectPictureLoads(const qoLayerMacro& list, PictureLoadsAhead& loads)
{
    for (int32_t i = 0; i < list.Count(); ++i) {
        const MacroRecord record = list.GetMacro(i);
        const bool picture =
            record.Type == qoLyMDrawPicture2 || record.Type == qoLyMDrawPicture || record.Type == qoLyMDrawImagePlus;
        // A record whose picture has been loaded holds an image instead of a name and drops out
        // here.
        if (!picture || !record.Enabled || record.Params.empty() || record.Params[0].Kind != kParamText) continue;
        if (record.Type == qoLyMDrawPicture && record.ParamCount == 15) continue;  // a nine-part texture
        QString name;
        Geometry g{};
        try {
            const MacroValues v(record);
            name = v.s(0);
            g = geometryOf(record, v);
        } catch (const pw::Error&) {
            continue;  // the replay draws nothing of it either
        }
        if (name.isEmpty()) continue;
        // This test must come before the lookup below, which creates the entry. The entry is made
        // even when no size is added, so each name is listed once, in order of first use.
        if (!loads.sizes.contains(name)) loads.files << name;
        std::vector<QSize>& sizes = loads.sizes[name];
        // A cut picture is scaled from its cut, not from the whole; a size
        // asked twice is scaled once (the cache keeps it).
        if (!cuts(g) && scales(g) && std::find(sizes.begin(), sizes.end(), QSize(g.w, g.h)) == sizes.end())
            sizes.emplace_back(g.w, g.h);
    }
}

// Queues the collected files in the batch with the loader of their class, passing over unknown
// extensions and files the workspace already holds. Without a workspace the second test falls
// away.
void decodePicturesAhead(pw::gfx::DecodeAheadBatch& batch, IWorkSpace* ws, const PictureLoadsAhead& loads)
{
    for (const QString& file : loads.files) {
        const int cls = imageClass(file);
        if (cls == 0 || (ws && ws->HoldsCachedFile(file))) continue;
        // The loads of the two classes: a GDI+ image's, a GDI picture's.
        const std::vector<QSize>& sizes = loads.sizes[file];
        if (cls == 2)
            pw::gdip::loadImageFromFileAhead(batch, file, sizes);
        else
            pw::Picture::loadFileAhead(batch, file, sizes);
    }
}

// Works on its own copy of the record; the list sees a change only through PutMacro. The first
// replay turns a file name into a finished image, and later ones find that image and go straight
// to drawing.
void replayPicture(const pw::Ref<IWorkSpace>& ws, const qoLayer& layer, qoLayerMacro& list, int32_t index,
                   MacroRecord record, paintwell::cGDIGraphics& gr, paintwell::cGraphics& grPlus, int32_t tx,
                   int32_t ty)
{
    const MacroValues v(record);
    if (record.Type == qoLyMDrawPicture && record.ParamCount == 15) {
        drawNinePart(layer, v, gr, grPlus, tx, ty);
        return;
    }
    const Geometry g = geometryOf(record, v);
    const bool type6 = record.Type == qoLyMDrawPicture;
    if (record.Params.empty()) return;
    MacroParam& p = record.Params[0];
    bool changed = false;
    bool worked = false;  // cut or scaled here
    pw::Ref<paintwell::IImage> image;
    if (p.Kind == kParamImage) {
        image = pw::refCast<paintwell::IImage>(v.o(0));
        if (!image) return;
        pw::Ref<paintwell::IImage> result = image;
        // The image may come from the recording or from an earlier replay; the state bit tells a
        // finished cut from one still to be made.
        if (!type6 && cuts(g) && !(p.State & kStateCut)) {
            result = cut(result, g);
            worked = true;
        }
        if (scales(g) && (type6 ? p.State == 0 : !(p.State & kStateScaled))) result = scaled(result, g, worked);
        if (result != image) {
            image = result;
            p.Value = pw::Variant(pw::Ref<pw::Object>(image));
            changed = true;
        }
    } else if (p.Kind == kParamText) {
        const QString name = v.s(0);
        if (name.isEmpty()) return;
        if (ws) {
            // The workspace receives the whole geometry and returns the picture already cut and
            // scaled, so only the state has to be noted.
            image = ws->CacheBitmap2(name, g.w, g.h, g.sx, g.sy, g.sw, g.sh);
            worked = cuts(g) || scales(g);
        } else {
            const int cls = imageClass(name);
            if (cls == 0) return;
            paintwell::cGDIPlusGlobal factory;
            image = factory.NewImageFromFile(name, cls == 2);
            if (image && image->IImage_IsAvailable()) {
                if (!type6 && cuts(g)) {
                    image = cut(image, g);
                    worked = true;
                }
                if (image && scales(g)) image = scaled(image, g, worked);
            }
        }
        // The caller of a file cannot choose the class it loads as: its
        // mask holds for a GDI+ image too, keyed once here.
        if (image && image->IImage_IsAvailable()) image = keyedImage(image, g.mask);
        // An empty name replaces the one that failed, so later replays return early instead of
        // trying the file again.
        if (!image || !image->IImage_IsAvailable()) {
            p.Value = pw::Variant(QString());
            list.PutMacro(index, record);
            return;
        }
        p.Value = pw::Variant(pw::Ref<pw::Object>(image));
        // Kind must change along with the value, since it selects the branch taken at the next
        // replay.
        p.Kind = kParamImage;
        changed = true;
    } else {
        return;
    }
    if (!image || !image->IImage_IsAvailable()) {
        if (changed) list.PutMacro(index, record);
        return;
    }
    if (worked) {
        // Both bits are set even if only one step was needed, as the geometry asks for nothing
        // more. Type 6 needs just a value other than 0.
        p.State = type6 ? kStateCut : kStateCut | kStateScaled;
        changed = true;
    }
    drawImage(image, p, gr, grPlus, g.x + tx, g.y + ty, record.Type == qoLyMDrawImagePlus ? -1 : g.mask, changed);
    if (changed) list.PutMacro(index, record);
}

}  // namespace layerdeck
