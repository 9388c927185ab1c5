#pragma once
// Image attributes: the colour adjustments an image is drawn with (colour
// key, colour and grey matrices, remap tables, gamma, threshold, output
// channel) per category of drawing, and the wrap mode. Tracked as kind 6.
// The drawing forms of cGraphics that take imageAttributes take this
// object (or, in N forms, its Native handle).
//
// Every uType is optional, the default category (0) when left out; uMode
// is optional, 0. Set members enable one adjustment, Clear members clear
// it; each keeps and returns the layer's status (on an object that holds
// nothing: 2). What the adjustments do and in which order is told in
// platform/graphics/GdipImageAttributes.h.

#include "paintwell/Api.h"
#include "paintwell/gdiplus/NativeWrapper.h"
#include "paintwell/gdiplus/Records.h"
#include "platform/Variant.h"

#include <QString>

namespace paintwell {

class cColor;

enum qoGpColorAdjustTypeEnum : int32_t {
    qoGpCAdjustTypeDefault = 0,
    qoGpCAdjustTypeBitmap = 1,
    qoGpCAdjustTypeBrush = 2,
    qoGpCAdjustTypePen = 3,
    qoGpCAdjustTypeText = 4,
    qoGpCAdjustTypeCount = 5,
    qoGpCAdjustTypeAny = 6,
};
enum qoGpColorMatrixFlagsEnum : int32_t {
    qoCMatrixFlagsDefault = 0,
    qoCMatrixFlagsSkipGrays = 1,
    qoCMatrixFlagsAltGray = 2,
};
enum qoGpColorChannelFlagsEnum : int32_t {
    qoGpCChannelFlagsC = 0,
    qoGpCChannelFlagsM = 1,
    qoGpCChannelFlagsY = 2,
    qoGpCChannelFlagsK = 3,
    qoGpCChannelFlagsLast = 4,
};
enum qoGpWrapModeEnum : int32_t {
    qoGpWModeTile = 0,
    qoGpWModeTileFlipX = 1,
    qoGpWModeTileFlipY = 2,
    qoGpWModeTileFlipXY = 3,
    qoGpWModeClamp = 4,
};

class PAINTWELL_API cImageAttributes : public NativeWrapper {
public:
    cImageAttributes() : NativeWrapper(kClass) {}

    int32_t Create();
    int32_t ClearBrushRemapTable();
    // maps: an array of ColorMap records with any lower bound; mapSize
    // entries from it (1 to the entries there are, else 2 without a call).
    int32_t SetBrushRemapTable(int32_t mapSize, const pw::Variant& maps);
    int32_t ClearColorKey(const pw::Variant& uType = pw::Variant::missing());
    // Either colour missing: 2 without a call.
    int32_t SetColorKey(const pw::Ref<cColor>& colorLow, const pw::Ref<cColor>& colorHigh,
                        const pw::Variant& uType = pw::Variant::missing());
    int32_t SetColorKeyN(int32_t colorLow, int32_t colorHigh, const pw::Variant& uType = pw::Variant::missing());
    int32_t ClearColorMatrices(const pw::Variant& uType = pw::Variant::missing());
    int32_t SetColorMatrices(const ColorMatrix& ucolorMatrix, const ColorMatrix& ugrayMatrix,
                             const pw::Variant& uMode = pw::Variant::missing(),
                             const pw::Variant& uType = pw::Variant::missing());
    int32_t ClearColorMatrix(const pw::Variant& uType = pw::Variant::missing());
    int32_t SetColorMatrix(const ColorMatrix& ucolorMatrix, const pw::Variant& uMode = pw::Variant::missing(),
                           const pw::Variant& uType = pw::Variant::missing());
    int32_t ClearRemapTable(const pw::Variant& uType = pw::Variant::missing());
    int32_t SetRemapTable(int32_t mapSize, const pw::Variant& map, const pw::Variant& uType = pw::Variant::missing());
    int32_t ClearGamma(const pw::Variant& uType = pw::Variant::missing());
    int32_t SetGamma(float gamma, const pw::Variant& uType = pw::Variant::missing());
    int32_t ClearNoOp(const pw::Variant& uType = pw::Variant::missing());
    int32_t SetNoOp(const pw::Variant& uType = pw::Variant::missing());
    int32_t ClearOutputChannel(const pw::Variant& uType = pw::Variant::missing());
    int32_t SetOutputChannel(int32_t channelFlags, const pw::Variant& uType = pw::Variant::missing());
    int32_t ClearOutputChannelColorProfile(const pw::Variant& uType = pw::Variant::missing());
    // Colour profiles need colour management: 6.
    int32_t SetOutputChannelColorProfile(const QString& colorProfileFilename,
                                         const pw::Variant& uType = pw::Variant::missing());
    int32_t ClearThreshold(const pw::Variant& uType = pw::Variant::missing());
    int32_t SetThreshold(float threshold, const pw::Variant& uType = pw::Variant::missing());
    pw::Ref<cImageAttributes> Clone();
    // The palette's first Count entries (Count at most 256, else 2) are
    // rewritten as the category adjusts them.
    int32_t GetAdjustedPalette(ColorPalette& colorPal, const pw::Variant& uType = pw::Variant::missing());
    int32_t Reset(const pw::Variant& uType = pw::Variant::missing());
    int32_t SetToIdentity(const pw::Variant& uType = pw::Variant::missing());
    // No colour: the border is ARGB 0 (transparent black).
    int32_t SetWrapMode(int32_t uWrap, const pw::Ref<cColor>& Color = {},
                        const pw::Variant& clamp = pw::Variant::missing());
    int32_t SetWrapModeN(int32_t uWrap, const pw::Variant& ColorArgb = pw::Variant::missing(),
                         const pw::Variant& clamp = pw::Variant::missing());

    const pw::MemberTable* memberTable() const override;

private:
    int32_t remapTable(int32_t type, int32_t mapSize, const pw::Variant& map);

    static const NativeClass kClass;
};

}  // namespace paintwell
