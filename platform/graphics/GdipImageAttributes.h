#pragma once
// GDI+ image attributes: the colour adjustments applied to an image's
// pixels as it is drawn, and how the image continues past its edges.
//
// Adjustments are kept per category (default, bitmap, brush, pen, text). A
// drawing of a category uses that category's adjustments as soon as any is
// set there (a colour matrix, key, remap table, gamma, threshold, output
// channel, or "no-op", which switches them all off); until then it uses
// the default category's. Images are drawn in the bitmap category.
//
// A colour goes through the adjustments in this order, on straight
// (non-premultiplied) components in 0–1:
//   1. the remap table: an exact ARGB match becomes its new colour;
//   2. the colour key: red, green and blue each within the key's low and
//      high (alpha not compared) → transparent;
//   3. the colour matrix on the row vector (r, g, b, a, 1) — the grey matrix
//      instead for greys (r = g = b) with the alternate-grey flag; greys
//      left alone with the skip-greys flag;
//   4. the threshold: a component above it becomes 1, others 0;
//   5. the gamma: each colour component c becomes c^gamma (alpha kept), so
//      a gamma above 1 darkens;
//   6. the output channel: the pixel becomes the grey 1 − v, where v is its
//      cyan (1 − r), magenta (1 − g), yellow (1 − b) or black (the least of
//      the three) ink, or, with a CMYK output profile set, the ink the
//      profile gives that channel (ColorProfile.h).
// Results are clamped to 0–1 and rounded to 8 bits.
//
// The wrap mode tells what a source rectangle reaching past the image
// shows there: the image repeated (tile; flipped every other time in x, y
// or both) or the border colour (clamp; transparent black by default).
// The wrap call's clamp flag is accepted and means nothing, as in GDI+.
//
// A colour profile is read through littleCMS (ColorProfile.h says which
// files it takes); a refused one changes nothing, and clearing always
// answers Ok.

#include "platform/Api.h"
#include "platform/graphics/ColorProfile.h"
#include "platform/graphics/GdipTypes.h"

#include <QImage>
#include <QRectF>

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace pw::gdip {

enum class AdjustType : int32_t { Default = 0, Bitmap = 1, Brush = 2, Pen = 3, Text = 4 };
// qoGpColorMatrixFlagsEnum.
namespace matrixflag {
constexpr int32_t kDefault = 0, kSkipGrays = 1, kAltGray = 2;
}

// Row-major: m[row][column]; a colour is the row vector (r, g, b, a, 1).
using ColorMatrix = std::array<std::array<float, 5>, 5>;
struct ColorMap {
    ARGB oldColor = 0, newColor = 0;
};

// One category's adjustments; each is off while it holds nothing.
struct PW_PLATFORM_API ColorAdjustments {
    bool noOp = false;
    std::optional<std::array<ARGB, 2>> colorKey;  // low, high
    std::optional<ColorMatrix> colorMatrix, grayMatrix;
    int32_t matrixFlags = matrixflag::kDefault;
    std::vector<ColorMap> remap;
    std::optional<float> gamma, threshold;
    std::optional<int32_t> outputChannel;  // 0 cyan, 1 magenta, 2 yellow, 3 black
    // The CMYK output profile whose inks the output channel reads, if any.
    std::shared_ptr<const OutputProfile> profile;

    bool anySet() const;
    bool changesColours() const;
    ARGB apply(ARGB colour) const;
};

class PW_PLATFORM_API ImageAttributes : public gfx::Entry {
public:
    std::array<ColorAdjustments, 5> categories;
    WrapMode wrap = WrapMode::Clamp;
    ARGB border = 0;

    // The adjustments a drawing of the category gets.
    const ColorAdjustments& effective(AdjustType type) const;
    // The source rectangle (in the pixels' coordinates) of an image's
    // pixels as the attributes draw it in the category (images: bitmap;
    // texture brushes: brush, pen or text): *within is set to where the
    // rectangle lies in the returned picture. Only the pixels it reads are
    // converted. An empty picture with status OutOfMemory when the
    // rectangle needs a buffer past the layer's limit.
    QImage adjusted(const QImage& pixels, const QRectF& source, QRectF& within, Status& status,
                    AdjustType type = AdjustType::Bitmap) const;
};

PW_PLATFORM_API Status createImageAttributes(Handle& attributes);
PW_PLATFORM_API Status cloneImageAttributes(Handle attributes, Handle& clone);
PW_PLATFORM_API Status disposeImageAttributes(Handle attributes);
// The attributes behind a handle; null for 0 (none), InvalidParameter for a
// handle of another kind or one already freed.
PW_PLATFORM_API std::shared_ptr<ImageAttributes> findImageAttributes(Handle attributes, Status& status);

// Each setter enables (or, with enable false, clears) one adjustment of one
// category; a category outside 0–4 answers InvalidParameter.
PW_PLATFORM_API Status setImageAttributesToIdentity(Handle attributes, AdjustType type);
PW_PLATFORM_API Status resetImageAttributes(Handle attributes, AdjustType type);
// A grey matrix is needed with the alternate-grey flag; flags outside 0–2
// answer InvalidParameter.
PW_PLATFORM_API Status setImageAttributesColorMatrix(Handle attributes, AdjustType type, bool enable,
                                                     const ColorMatrix* colorMatrix, const ColorMatrix* grayMatrix,
                                                     int32_t flags);
// The threshold must be finite; the gamma positive and finite.
PW_PLATFORM_API Status setImageAttributesThreshold(Handle attributes, AdjustType type, bool enable, float threshold);
PW_PLATFORM_API Status setImageAttributesGamma(Handle attributes, AdjustType type, bool enable, float gamma);
PW_PLATFORM_API Status setImageAttributesNoOp(Handle attributes, AdjustType type, bool enable);
PW_PLATFORM_API Status setImageAttributesColorKeys(Handle attributes, AdjustType type, bool enable, ARGB low,
                                                   ARGB high);
// Channels 0–3 (cyan, magenta, yellow, black).
PW_PLATFORM_API Status setImageAttributesOutputChannel(Handle attributes, AdjustType type, bool enable,
                                                       int32_t channel);
PW_PLATFORM_API Status setImageAttributesOutputChannelColorProfile(Handle attributes, AdjustType type, bool enable,
                                                                   const QString& fileName);
// An enabled table needs at least one entry.
PW_PLATFORM_API Status setImageAttributesRemapTable(Handle attributes, AdjustType type, bool enable,
                                                    std::span<const ColorMap> map);
PW_PLATFORM_API Status setImageAttributesWrapMode(Handle attributes, WrapMode wrap, ARGB border, bool clamp);
// Rewrites the palette's entries as the category adjusts them.
PW_PLATFORM_API Status getImageAttributesAdjustedPalette(Handle attributes, ColorPalette& palette, AdjustType type);

}  // namespace pw::gdip
