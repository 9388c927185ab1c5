#include "platform/graphics/GdipBrush.h"
#include "platform/graphics/GdipCommon.h"
#include "platform/graphics/GdipGradient.h"
#include "platform/graphics/GdipImage.h"
#include "platform/graphics/GdipImageAttributes.h"

#include <QPainter>

#include <array>
#include <cmath>
#include <mutex>

namespace pw::gdip {

using gfx::Kind;

// The pictures a texture's uses draw, made at the first use of each: the
// adjusted picture, and the repeated tile (mirrored for the flip modes) of
// the wrap mode it was made for.
struct TextureCache {
    std::mutex lock;
    std::array<QImage, 3> adjusted;
    std::array<QImage, 3> tile;
    std::array<WrapMode, 3> tileWrap{};
};

namespace {
constexpr int32_t kTextureType = brushtype::kTexture;

AdjustType categoryOf(BrushUse use)
{
    switch (use) {
        case BrushUse::Pen: return AdjustType::Pen;
        case BrushUse::Text: return AdjustType::Text;
        default: return AdjustType::Brush;
    }
}

// The image's part as a texture picture, or 2 when the part is empty or
// reaches outside the image.
Status addTexture(Handle imageHandle, WrapMode wrap, const std::optional<RectF>& part,
                  std::shared_ptr<const ImageAttributes> attributes, Handle& brush)
{
    PW_GDIP_STARTED();
    brush = 0;
    auto image = findImage(imageHandle);
    if (!image || int32_t(wrap) < 0 || int32_t(wrap) > int32_t(WrapMode::Clamp)) return Status::InvalidParameter;
    const QImage pixels = image->surface->image();
    QRect area = pixels.rect();
    if (part) {
        const RectF& r = *part;
        if (!(std::isfinite(r.X) && std::isfinite(r.Y) && std::isfinite(r.Width) && std::isfinite(r.Height)) ||
            !(r.Width > 0 && r.Height > 0) || r.X < 0 || r.Y < 0 || double(r.X) + r.Width > pixels.width() ||
            double(r.Y) + r.Height > pixels.height())
            return Status::InvalidParameter;
        area = QRectF(r.X, r.Y, r.Width, r.Height).toAlignedRect() & pixels.rect();
        if (area.isEmpty()) return Status::InvalidParameter;
    }
    auto b = std::make_shared<Brush>();
    b->type = kTextureType;
    b->wrap = wrap;
    b->texture = pixels.copy(area).convertToFormat(QImage::Format_ARGB32);
    if (b->texture.isNull()) return Status::OutOfMemory;
    b->attributes = std::move(attributes);
    b->textureCache = std::make_shared<TextureCache>();
    brush = table().add(Kind::Brush, std::move(b));
    return Status::Ok;
}

QImage mirroredTile(const QImage& picture, WrapMode wrap)
{
    const bool flipX = wrap == WrapMode::TileFlipX || wrap == WrapMode::TileFlipXY;
    const bool flipY = wrap == WrapMode::TileFlipY || wrap == WrapMode::TileFlipXY;
    if (!flipX && !flipY) return picture;
    const int w = picture.width(), h = picture.height();
    QImage tile(w * (flipX ? 2 : 1), h * (flipY ? 2 : 1), QImage::Format_ARGB32);
    tile.fill(0);
    QPainter p(&tile);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, picture);
    if (flipX) p.drawImage(w, 0, picture.mirrored(true, false));
    if (flipY) p.drawImage(0, h, picture.mirrored(false, true));
    if (flipX && flipY) p.drawImage(w, h, picture.mirrored(true, true));
    return tile;
}
}  // namespace

QImage Brush::texturePicture(BrushUse use) const
{
    if (type != kTextureType) return {};
    if (!attributes || !textureCache) return texture;
    std::lock_guard guard(textureCache->lock);
    QImage& made = textureCache->adjusted[size_t(use)];
    if (made.isNull()) {
        QRectF within;
        Status status = Status::Ok;
        made = attributes->adjusted(texture, QRectF(texture.rect()), within, status, categoryOf(use));
        if (status != Status::Ok) made = texture;
    }
    return made;
}

QBrush textureBrush(const Brush& b, BrushUse use)
{
    QImage tile;
    if (b.wrap == WrapMode::Tile || b.wrap == WrapMode::Clamp || !b.textureCache) {
        tile = b.texturePicture(use);
    } else {
        const QImage picture = b.texturePicture(use);
        std::lock_guard guard(b.textureCache->lock);
        QImage& made = b.textureCache->tile[size_t(use)];
        if (made.isNull() || b.textureCache->tileWrap[size_t(use)] != b.wrap) {
            made = mirroredTile(picture, b.wrap);
            b.textureCache->tileWrap[size_t(use)] = b.wrap;
        }
        tile = made;
    }
    QBrush brush(tile);
    brush.setTransform(b.transform);
    return brush;
}

Status createTexture(Handle image, WrapMode wrap, Handle& brush)
{
    return addTexture(image, wrap, std::nullopt, {}, brush);
}

Status createTexture2(Handle image, WrapMode wrap, float x, float y, float width, float height, Handle& brush)
{
    return addTexture(image, wrap, RectF{x, y, width, height}, {}, brush);
}

Status createTextureIA(Handle image, Handle attributesHandle, float x, float y, float width, float height,
                       Handle& brush)
{
    PW_GDIP_STARTED();
    brush = 0;
    Status status;
    const auto attributes = findImageAttributes(attributesHandle, status);
    if (status != Status::Ok) return status;
    // A copy: later changes to the attributes do not reach the brush.
    std::shared_ptr<const ImageAttributes> copy = attributes ? std::make_shared<ImageAttributes>(*attributes) : nullptr;
    return addTexture(image, WrapMode::Tile, RectF{x, y, width, height}, std::move(copy), brush);
}

Status getTextureWrapMode(Handle h, WrapMode& wrap) { return gradient::getWrapMode(h, kTextureType, wrap); }
Status setTextureWrapMode(Handle h, WrapMode wrap) { return gradient::setWrapMode(h, kTextureType, wrap); }

Status getTextureImage(Handle h, Handle& image)
{
    image = 0;
    PW_GDIP_STARTED();
    auto b = findBrush(h);
    if (!b || b->type != kTextureType) return Status::InvalidParameter;
    return createBitmapFromImage(b->texture, pf::k32bppARGB, image);
}

Status setTextureTransform(Handle h, Handle matrix) { return gradient::setTransform(h, kTextureType, matrix); }
Status getTextureTransform(Handle h, Handle matrix) { return gradient::getTransform(h, kTextureType, matrix); }
Status resetTextureTransform(Handle h) { return gradient::resetTransform(h, kTextureType); }
Status multiplyTextureTransform(Handle h, Handle matrix, MatrixOrder order)
{
    return gradient::multiplyTransform(h, kTextureType, matrix, order);
}
Status translateTextureTransform(Handle h, float dx, float dy, MatrixOrder order)
{
    return gradient::translateTransform(h, kTextureType, dx, dy, order);
}
Status scaleTextureTransform(Handle h, float sx, float sy, MatrixOrder order)
{
    return gradient::scaleTransform(h, kTextureType, sx, sy, order);
}
Status rotateTextureTransform(Handle h, float angle, MatrixOrder order)
{
    return gradient::rotateTransform(h, kTextureType, angle, order);
}

}  // namespace pw::gdip
