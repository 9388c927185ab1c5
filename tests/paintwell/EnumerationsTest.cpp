// The published enumerations of the graphics library: every member's name
// and value as the system gives them.

#include "paintwell/gdiplus/cBrush.h"
#include "paintwell/gdiplus/cFont.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/gdiplus/cGraphicsPath.h"
#include "paintwell/gdiplus/cImageAttributes.h"
#include "paintwell/gdiplus/cLinearGradientBrush.h"
#include "paintwell/gdiplus/cMatrix.h"
#include "paintwell/gdiplus/cPen.h"
#include "paintwell/gdiplus/cStringFormat.h"

#include "platform/graphics/GdipPath.h"

#include <gtest/gtest.h>

#include <string>

using namespace paintwell;

namespace {
// One row of the table: an enumerator's spelling, the number it has in this build, and the number
// written out by hand beside it. Keeping both numbers in the row lets a single loop compare
// members of different enumerations, since the enumerator's own type is gone once it is an
// int32_t.
struct EnumMember {
    // Points at a string literal made by the macro, so it needs no freeing. Values repeat across
    // enumerations, 0 above all, so this text is what tells which row failed.
    const char* name;
    // Signed, because several enumerations have a member at -1 and that must compare as -1.
    int32_t value;
    int32_t expected;
};
// Builds one row from a single mention of the enumerator, so text and value can't drift apart.
// #name takes the spelling and int32_t(name) the value: PAINTWELL_MEMBER(qoGpFMWinding, 1) becomes
// {"qoGpFMWinding", int32_t(qoGpFMWinding), 1}. The fields are filled by position, so their order
// must stay name, value, expected. The comma between rows stays outside the macro.
#define PAINTWELL_MEMBER(name, expected) \
    {                                    \
#name, int32_t(name), expected   \
    }
}  // namespace

// The table is checked from two sides. The compiler rejects a name that the headers don't declare,
// and the loop finds a name whose number has moved. An enumerator added to a header is not noticed
// here until it gets a row of its own.
TEST(Enumerations, EveryMemberHasItsPublishedValue)
{
    // The expected numbers are literals, not taken from the headers, or a changed value would
    // agree with itself. Some runs have gaps that counting up would get wrong: the dash caps go 0,
    // 2, 3, and the line caps jump from 3 to 16. The anchor caps 16 to 20 share the high bits
    // picked out by the mask 240: 20 & 240 is 16, while 3 & 240 is 0. The string format flags are
    // single bits that can be joined, as 4096 | 8192 gives 12288.
    const EnumMember members[] = {
        // The graphics surface.
        PAINTWELL_MEMBER(qoGpCompositingModeSourceOver, 0),
        PAINTWELL_MEMBER(qoGpCompositingModeSourceCopy, 1),
        PAINTWELL_MEMBER(qoGpCQualityInvalid, -1),
        PAINTWELL_MEMBER(CompositingQualityDefault, 0),
        PAINTWELL_MEMBER(qoGpCQualityHighSpeed, 1),
        PAINTWELL_MEMBER(qoGpCQualityHighQuality, 2),
        PAINTWELL_MEMBER(qoGpCQualityGammaCorrected, 3),
        PAINTWELL_MEMBER(qoGpCQualityAssumeLinear, 4),
        PAINTWELL_MEMBER(qoGpIModeInvalid, -1),
        PAINTWELL_MEMBER(qoGpIModeDefault, 0),
        PAINTWELL_MEMBER(qoGpIModeLowQuality, 1),
        PAINTWELL_MEMBER(qoGpIModeHighQuality, 2),
        PAINTWELL_MEMBER(qoGpIModeBilinear, 3),
        PAINTWELL_MEMBER(qoGpIModeBicubic, 4),
        PAINTWELL_MEMBER(qoGpIModeNearestNeighbor, 5),
        PAINTWELL_MEMBER(qoGpIModeHighQualityBilinear, 6),
        PAINTWELL_MEMBER(qoGpIModeHighQualityBicubic, 7),
        PAINTWELL_MEMBER(qoGpPixelOffsetModeInvalid, -1),
        PAINTWELL_MEMBER(qoGpPixelOffsetModeDefault, 0),
        PAINTWELL_MEMBER(qoGpPixelOffsetModeHighSpeed, 1),
        PAINTWELL_MEMBER(qoGpPixelOffsetModeHighQuality, 2),
        PAINTWELL_MEMBER(qoGpPixelOffsetModeNone, 3),
        PAINTWELL_MEMBER(qoGpPixelOffsetModeHalf, 4),
        PAINTWELL_MEMBER(qoGpSmoothingModeInvalid, -1),
        PAINTWELL_MEMBER(qoGpSmoothingModeDefault, 0),
        PAINTWELL_MEMBER(qoGpSmoothingModeHighSpeed, 1),
        PAINTWELL_MEMBER(qoGpSmoothingModeHighQuality, 2),
        PAINTWELL_MEMBER(qoGpSmoothingModeNone, 3),
        PAINTWELL_MEMBER(qoGpSmoothingModeAntiAlias, 4),
        PAINTWELL_MEMBER(qoGpTextRenderingHintSystemDefault, 0),
        PAINTWELL_MEMBER(qoGpTextRenderingHintSingleBitPerPixelGridFit, 1),
        PAINTWELL_MEMBER(qoGpTextRenderingHintSingleBitPerPixel, 2),
        PAINTWELL_MEMBER(qoGpTextRenderingHintAntiAliasGridFit, 3),
        PAINTWELL_MEMBER(qoGpTextRenderingHintAntiAlias, 4),
        PAINTWELL_MEMBER(qoGpTextRenderingHintClearTypeGridFit, 5),
        PAINTWELL_MEMBER(qoUnitWorld, 0),
        PAINTWELL_MEMBER(qoUnitDisplay, 1),
        PAINTWELL_MEMBER(qoUnitPixel, 2),
        PAINTWELL_MEMBER(qoUnitPoint, 3),
        PAINTWELL_MEMBER(qoUnitInch, 4),
        PAINTWELL_MEMBER(qoUnitDocument, 5),
        PAINTWELL_MEMBER(qoUnitMillimeter, 6),
        PAINTWELL_MEMBER(qoGpCombineModeReplace, 0),
        PAINTWELL_MEMBER(qoGpCombineModeIntersect, 1),
        PAINTWELL_MEMBER(qoGpCombineModeUnion, 2),
        PAINTWELL_MEMBER(qoGpCombineModeXor, 3),
        PAINTWELL_MEMBER(qoGpCombineModeExclude, 4),
        PAINTWELL_MEMBER(qoGpCombineModeComplement, 5),
        PAINTWELL_MEMBER(qoGpFlushIntentionFlush, 0),
        PAINTWELL_MEMBER(qoGPFlushIntentionSync, 1),
        // Transforms, drawing and text.
        PAINTWELL_MEMBER(qoGpCoordinateSpaceWorld, 0),
        PAINTWELL_MEMBER(qoGpCoordinateSpacePage, 1),
        PAINTWELL_MEMBER(qoGpCoordinateSpaceDevice, 2),
        PAINTWELL_MEMBER(qoGpFMAlternate, 0),
        PAINTWELL_MEMBER(qoGpFMWinding, 1),
        PAINTWELL_MEMBER(qoGpStrAlignmentNear, 0),
        PAINTWELL_MEMBER(qoGpStrAlignmentCenter, 1),
        PAINTWELL_MEMBER(qoGpStrAlignmentFar, 2),
        // Brushes and pens.
        PAINTWELL_MEMBER(qoGpBrushTypeSolidColor, 0),
        PAINTWELL_MEMBER(qoGpBrushTypeHatchFill, 1),
        PAINTWELL_MEMBER(qoGpBrushTypeTextureFill, 2),
        PAINTWELL_MEMBER(qoGpBrushTypePathGradient, 3),
        PAINTWELL_MEMBER(qoGpBrushTypeLinearGradient, 4),
        PAINTWELL_MEMBER(qoGPLGradientModeHorizontal, 0),
        PAINTWELL_MEMBER(qoGPLGradientModeVertical, 1),
        PAINTWELL_MEMBER(qoGPLGradientModeForwardDiagonal, 2),
        PAINTWELL_MEMBER(qoGPLGradientModeBackwardDiagonal, 3),
        PAINTWELL_MEMBER(qoGpMatrixOrderPrepend, 0),
        PAINTWELL_MEMBER(qoGpMatrixOrderAppend, 1),
        PAINTWELL_MEMBER(qoGpWModeTile, 0),
        PAINTWELL_MEMBER(qoGpWModeTileFlipX, 1),
        PAINTWELL_MEMBER(qoGpWModeTileFlipY, 2),
        PAINTWELL_MEMBER(qoGpWModeTileFlipXY, 3),
        PAINTWELL_MEMBER(qoGpWModeClamp, 4),
        PAINTWELL_MEMBER(qoGpPenAlignmentCenter, 0),
        PAINTWELL_MEMBER(qoGpPenAlignmentInset, 1),
        PAINTWELL_MEMBER(qoGpDStyleSolid, 0),
        PAINTWELL_MEMBER(qoGpDStyleDash, 1),
        PAINTWELL_MEMBER(qoGpDStyleDot, 2),
        PAINTWELL_MEMBER(qoGpDStyleDashDot, 3),
        PAINTWELL_MEMBER(qoGpDStyleDashDotDot, 4),
        PAINTWELL_MEMBER(qoGpDStyleCustom, 5),
        PAINTWELL_MEMBER(qoGpDashCapFlat, 0),
        PAINTWELL_MEMBER(qoGpDashCapRound, 2),
        PAINTWELL_MEMBER(qoGpDashCapTriangle, 3),
        PAINTWELL_MEMBER(qoGpLineCapFlat, 0),
        PAINTWELL_MEMBER(qoGpLineCapSquare, 1),
        PAINTWELL_MEMBER(qoGpLineCapRound, 2),
        PAINTWELL_MEMBER(qoGpLineCapTriangle, 3),
        PAINTWELL_MEMBER(qoGpLineCapNoAnchor, 16),
        PAINTWELL_MEMBER(qoGpLineCapSquareAnchor, 17),
        PAINTWELL_MEMBER(qoGpLineCapRoundAnchor, 18),
        PAINTWELL_MEMBER(qoGpLineCapDiamondAnchor, 19),
        PAINTWELL_MEMBER(qoGpLineCapArrowAnchor, 20),
        PAINTWELL_MEMBER(qoGpLineCapAnchorMask, 240),
        PAINTWELL_MEMBER(qoGpLineCapCustom, 255),
        PAINTWELL_MEMBER(qoGpLineJoinMiter, 0),
        PAINTWELL_MEMBER(qoGpLineJoinBevel, 1),
        PAINTWELL_MEMBER(qoGpLineJoinRound, 2),
        PAINTWELL_MEMBER(qoGpLineJoinMiterClipped, 3),
        PAINTWELL_MEMBER(qoGpPenTypeSolidColor, 0),
        PAINTWELL_MEMBER(qoGpPenTypeHatchFill, 1),
        PAINTWELL_MEMBER(qoGpPenTypeTextureFill, 2),
        PAINTWELL_MEMBER(qoGpPenTypePathGradient, 3),
        PAINTWELL_MEMBER(qoGpPenTypeLinearGradient, 4),
        PAINTWELL_MEMBER(qoGpPenTypeUnknown, -1),
        // Fonts and string formats.
        PAINTWELL_MEMBER(qoGpGenericFontFamilySerif, 0),
        PAINTWELL_MEMBER(qoGpGenericFontFamilySansSerif, 1),
        PAINTWELL_MEMBER(qoGpGenericFontFamilyMonospace, 2),
        PAINTWELL_MEMBER(qoGpSFFlagsDirectionRightToLeft, 1),
        PAINTWELL_MEMBER(qoGpSFFlagsDirectionVertical, 2),
        PAINTWELL_MEMBER(qoGpSFFlagsNoFitBlackBox, 4),
        PAINTWELL_MEMBER(qoGpSFFlagsDisplayFormatControl, 32),
        PAINTWELL_MEMBER(qoGpSFFlagsNoFontFallback, 1024),
        PAINTWELL_MEMBER(qoGpSFFlagsMeasureTrailingSpaces, 2048),
        PAINTWELL_MEMBER(qoGpSFFlagsNoWrap, 4096),
        PAINTWELL_MEMBER(qoGpSFFlagsLineLimit, 8192),
        PAINTWELL_MEMBER(qoGpSFFlagsNoClip, 16384),
        PAINTWELL_MEMBER(qoGpSTrimmingNone, 0),
        PAINTWELL_MEMBER(qoGpSTrimmingCharacter, 1),
        PAINTWELL_MEMBER(qoGpSTrimmingWord, 2),
        PAINTWELL_MEMBER(qoGpSTrimmingEllipsisCharacter, 3),
        PAINTWELL_MEMBER(qoGpSTrimmingEllipsisWord, 4),
        PAINTWELL_MEMBER(qoGpSTrimmingEllipsisPath, 5),
        PAINTWELL_MEMBER(qoGpSDigitSubstituteUser, 0),
        PAINTWELL_MEMBER(qoGpSDigitSubstituteNone, 1),
        PAINTWELL_MEMBER(qoGpSDigitSubstituteNational, 2),
        PAINTWELL_MEMBER(qoGpSDigitSubstituteTraditional, 3),
        PAINTWELL_MEMBER(qoGpHotkeyPrefixNone, 0),
        PAINTWELL_MEMBER(qoGpHotkeyPrefixShow, 1),
        PAINTWELL_MEMBER(qoGpHotkeyPrefixHide, 2),
        // Paths.
        PAINTWELL_MEMBER(qoGpWarpModePerspectiveEnum, 0),
        PAINTWELL_MEMBER(qoGpWarpModeBilinearEnum, 1),
    };
    // The array takes its length from its rows, so a new row is checked without a change here.
    // EXPECT_EQ goes on after a mismatch, so one run reports every wrong member by name; ASSERT_EQ
    // would stop at the first.
    for (const EnumMember& m : members) EXPECT_EQ(m.value, m.expected) << m.name;
}

// The layer's values behind the published ones agree with them.
TEST(Enumerations, TheLayersValuesAgree)
{
    // The right-hand constants are held to literal numbers by the test above, so this line also
    // ties the layer's Winding to 1. For each of the four enumerations, the member compared is the
    // highest one listed above; in a list counted up from 0, a member slipped in before it would
    // push it off.
    EXPECT_EQ(int32_t(pw::gdip::FillMode::Winding), qoGpFMWinding);
    EXPECT_EQ(int32_t(pw::gdip::CombineMode::Complement), qoGpCombineModeComplement);
    // Units also travel as bare integers: the font tests pass 2 for pixels and 3 for points, so a
    // shift in this enumeration would change sizes without a compile error.
    EXPECT_EQ(int32_t(pw::gdip::Unit::Millimeter), qoUnitMillimeter);
    EXPECT_EQ(int32_t(pw::gdip::WarpMode::Bilinear), qoGpWarpModeBilinearEnum);
}
