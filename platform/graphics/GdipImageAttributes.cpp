#include "platform/graphics/GdipImageAttributes.h"

#include "platform/graphics/GdipCommon.h"
#include "platform/graphics/GdipImage.h"

#include <algorithm>
#include <cmath>

namespace pw::gdip {

using gfx::Kind;

namespace {
bool validType(AdjustType type) { return int32_t(type) >= 0 && int32_t(type) <= int32_t(AdjustType::Text); }

// Runs f on the adjustments of one category of the attributes behind h.
template <class F>
Status withCategory(Handle h, AdjustType type, F&& f)
{
    return withEntry<ImageAttributes>(h, Kind::ImageAttributes, [&](ImageAttributes& a) {
        if (!validType(type)) return Status::InvalidParameter;
        return f(a.categories[size_t(type)]);
    });
}

// Sets or clears one optional adjustment: enabling needs a valid value.
template <class T>
Status setOrClear(std::optional<T>& slot, bool enable, const T& value, bool valid)
{
    if (!enable) {
        slot.reset();
        return Status::Ok;
    }
    if (!valid) return Status::InvalidParameter;
    slot = value;
    return Status::Ok;
}

uint8_t to8(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Where a coordinate past the image's side of length n reads in it, for a
// tiling that flips every other tile when flip is set.
int tiled(int at, int n, bool flip)
{
    const int tile = floorDiv(at, n), inTile = at - tile * n;
    return flip && (tile & 1) ? n - 1 - inTile : inTile;
}
}  // namespace

bool ColorAdjustments::anySet() const
{
    return noOp || colorKey || colorMatrix || !remap.empty() || gamma || threshold || outputChannel;
}

bool ColorAdjustments::changesColours() const { return !noOp && anySet(); }

ARGB ColorAdjustments::apply(ARGB colour) const
{
    if (noOp) return colour;
    for (const ColorMap& m : remap) {
        if (m.oldColor == colour) {
            colour = m.newColor;
            break;
        }
    }
    const int r = qRed(colour), g = qGreen(colour), b = qBlue(colour);
    if (colorKey) {
        const ARGB low = (*colorKey)[0], high = (*colorKey)[1];
        if (r >= qRed(low) && r <= qRed(high) && g >= qGreen(low) && g <= qGreen(high) && b >= qBlue(low) &&
            b <= qBlue(high))
            return 0;
    }
    float v[4] = {r / 255.0f, g / 255.0f, b / 255.0f, qAlpha(colour) / 255.0f};
    const ColorMatrix* m = colorMatrix ? &*colorMatrix : nullptr;
    if (m && r == g && g == b) {
        if (matrixFlags == matrixflag::kSkipGrays) m = nullptr;
        if (matrixFlags == matrixflag::kAltGray) m = &*grayMatrix;
    }
    if (m) {
        float out[4];
        for (size_t j = 0; j < 4; ++j)
            out[j] = v[0] * (*m)[0][j] + v[1] * (*m)[1][j] + v[2] * (*m)[2][j] + v[3] * (*m)[3][j] + (*m)[4][j];
        std::copy(out, out + 4, v);
    }
    for (size_t j = 0; j < 3; ++j) {
        if (threshold) v[j] = v[j] > *threshold ? 1.0f : 0.0f;
        if (gamma) v[j] = std::pow(std::clamp(v[j], 0.0f, 1.0f), *gamma);
    }
    if (outputChannel) {
        const float ink = profile ? profile->inks(std::clamp(v[0], 0.0f, 1.0f), std::clamp(v[1], 0.0f, 1.0f),
                                                  std::clamp(v[2], 0.0f, 1.0f))[size_t(*outputChannel)]
                          : *outputChannel == 3 ? 1 - std::max({v[0], v[1], v[2]})
                                                : 1 - v[*outputChannel];
        v[0] = v[1] = v[2] = 1 - ink;
    }
    return qRgba(to8(v[0]), to8(v[1]), to8(v[2]), to8(v[3]));
}

const ColorAdjustments& ImageAttributes::effective(AdjustType type) const
{
    const ColorAdjustments& own = categories[size_t(type)];
    return own.anySet() ? own : categories[size_t(AdjustType::Default)];
}

QImage ImageAttributes::adjusted(const QImage& pixels, const QRectF& source, QRectF& within, Status& status,
                                 AdjustType type) const
{
    const QRect area = source.normalized().toAlignedRect();
    if (area.isEmpty() || qint64(area.width()) * area.height() * 4 > kMaxPixelBytes) {
        status = Status::OutOfMemory;
        return {};
    }
    // Only the pixels the rectangle reads are converted: all of them when it
    // reaches past the edges into repeated copies.
    const QRect image = pixels.rect();
    const QRect read = image.contains(area) || wrap == WrapMode::Clamp ? area & image : image;
    const QImage straight = read.isEmpty() ? QImage() : pixels.copy(read).convertToFormat(QImage::Format_ARGB32);
    QImage out(area.size(), QImage::Format_ARGB32);
    if (out.isNull() || (straight.isNull() && !read.isEmpty())) {
        status = Status::OutOfMemory;
        return {};
    }
    const ColorAdjustments& adjust = effective(type);
    const bool recolour = adjust.changesColours();
    const bool flipX = wrap == WrapMode::TileFlipX || wrap == WrapMode::TileFlipXY;
    const bool flipY = wrap == WrapMode::TileFlipY || wrap == WrapMode::TileFlipXY;
    const int w = image.width(), h = image.height();
    ARGB lastIn = 0, lastOut = recolour ? adjust.apply(0) : 0;  // neighbours often share a colour
    for (int y = 0; y < area.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const int sy = area.y() + y;
        const bool rowInside = sy >= 0 && sy < h;
        for (int x = 0; x < area.width(); ++x) {
            const int sx = area.x() + x;
            const bool inside = rowInside && sx >= 0 && sx < w;
            if (!inside && wrap == WrapMode::Clamp) {
                row[x] = border;  // the border colour is drawn as it is
                continue;
            }
            const int px = inside ? sx : tiled(sx, w, flipX), py = inside ? sy : tiled(sy, h, flipY);
            const ARGB c = reinterpret_cast<const QRgb*>(straight.constScanLine(py - read.y()))[px - read.x()];
            if (recolour && c != lastIn) {
                lastIn = c;
                lastOut = adjust.apply(c);
            }
            row[x] = recolour ? lastOut : c;
        }
    }
    within = source.translated(-area.topLeft());
    status = Status::Ok;
    return out;
}

Status createImageAttributes(Handle& attributes)
{
    PW_GDIP_STARTED();
    attributes = table().add(Kind::ImageAttributes, std::make_shared<ImageAttributes>());
    return Status::Ok;
}

Status cloneImageAttributes(Handle h, Handle& clone)
{
    return cloneEntry<ImageAttributes>(h, Kind::ImageAttributes, clone);
}

Status disposeImageAttributes(Handle h) { return removeEntry(h, Kind::ImageAttributes); }

std::shared_ptr<ImageAttributes> findImageAttributes(Handle h, Status& status)
{
    status = Status::Ok;
    if (!h) return {};
    if (!isStarted()) {
        status = Status::GdiplusNotInitialized;
        return {};
    }
    auto found = table().get<ImageAttributes>(h, Kind::ImageAttributes);
    if (!found) status = Status::InvalidParameter;
    return found;
}

Status setImageAttributesToIdentity(Handle h, AdjustType type)
{
    return withCategory(h, type, [](ColorAdjustments& a) {
        ColorMatrix identity{};
        for (size_t i = 0; i < 5; ++i) identity[i][i] = 1;
        a.colorMatrix = identity;
        a.grayMatrix.reset();
        a.matrixFlags = matrixflag::kDefault;
        return Status::Ok;
    });
}

Status resetImageAttributes(Handle h, AdjustType type)
{
    return withCategory(h, type, [](ColorAdjustments& a) {
        a = {};
        return Status::Ok;
    });
}

Status setImageAttributesColorMatrix(Handle h, AdjustType type, bool enable, const ColorMatrix* colorMatrix,
                                     const ColorMatrix* grayMatrix, int32_t flags)
{
    return withCategory(h, type, [&](ColorAdjustments& a) {
        if (!enable) {
            a.colorMatrix.reset();
            a.grayMatrix.reset();
            a.matrixFlags = matrixflag::kDefault;
            return Status::Ok;
        }
        if (!colorMatrix || flags < matrixflag::kDefault || flags > matrixflag::kAltGray ||
            (flags == matrixflag::kAltGray && !grayMatrix))
            return Status::InvalidParameter;
        a.colorMatrix = *colorMatrix;
        a.grayMatrix = grayMatrix ? std::optional<ColorMatrix>(*grayMatrix) : std::nullopt;
        a.matrixFlags = flags;
        return Status::Ok;
    });
}

Status setImageAttributesThreshold(Handle h, AdjustType type, bool enable, float threshold)
{
    return withCategory(h, type, [&](ColorAdjustments& a) {
        return setOrClear(a.threshold, enable, threshold, std::isfinite(threshold));
    });
}

Status setImageAttributesGamma(Handle h, AdjustType type, bool enable, float gamma)
{
    return withCategory(h, type, [&](ColorAdjustments& a) {
        return setOrClear(a.gamma, enable, gamma, std::isfinite(gamma) && gamma > 0);
    });
}

Status setImageAttributesNoOp(Handle h, AdjustType type, bool enable)
{
    return withCategory(h, type, [&](ColorAdjustments& a) {
        a.noOp = enable;
        return Status::Ok;
    });
}

Status setImageAttributesColorKeys(Handle h, AdjustType type, bool enable, ARGB low, ARGB high)
{
    return withCategory(h, type, [&](ColorAdjustments& a) {
        return setOrClear(a.colorKey, enable, std::array<ARGB, 2>{low, high}, true);
    });
}

Status setImageAttributesOutputChannel(Handle h, AdjustType type, bool enable, int32_t channel)
{
    return withCategory(h, type, [&](ColorAdjustments& a) {
        return setOrClear(a.outputChannel, enable, channel, channel >= 0 && channel <= 3);
    });
}

Status setImageAttributesOutputChannelColorProfile(Handle h, AdjustType type, bool enable, const QString& fileName)
{
    return withCategory(h, type, [&](ColorAdjustments& a) {
        if (!enable) {
            a.profile.reset();
            return Status::Ok;
        }
        Status status;
        auto profile = OutputProfile::load(fileName, status);
        if (profile) a.profile = std::move(profile);
        return status;
    });
}

Status setImageAttributesRemapTable(Handle h, AdjustType type, bool enable, std::span<const ColorMap> map)
{
    return withCategory(h, type, [&](ColorAdjustments& a) {
        if (enable && map.empty()) return Status::InvalidParameter;
        a.remap.assign(map.begin(), enable ? map.end() : map.begin());
        return Status::Ok;
    });
}

Status setImageAttributesWrapMode(Handle h, WrapMode wrap, ARGB border, bool)
{
    return withEntry<ImageAttributes>(h, Kind::ImageAttributes, [&](ImageAttributes& a) {
        if (int32_t(wrap) < 0 || int32_t(wrap) > int32_t(WrapMode::Clamp)) return Status::InvalidParameter;
        a.wrap = wrap;
        a.border = border;
        return Status::Ok;
    });
}

Status getImageAttributesAdjustedPalette(Handle h, ColorPalette& palette, AdjustType type)
{
    return withEntry<ImageAttributes>(h, Kind::ImageAttributes, [&](ImageAttributes& a) {
        if (!validType(type)) return Status::InvalidParameter;
        const ColorAdjustments& adjust = a.effective(type);
        for (ARGB& entry : palette.Entries) entry = adjust.apply(entry);
        return Status::Ok;
    });
}

}  // namespace pw::gdip
