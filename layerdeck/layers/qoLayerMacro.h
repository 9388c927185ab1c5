#pragma once
// A list of recorded drawing operations ("macros") of one layer and one
// moment of its drawing. Callers record once; the layer replays the list at
// every layout (qoLayer::ReplayMacros). Recording draws, loads and checks
// nothing, and nothing here raises: indices out of range are ignored.
//
// Placement, the three trailing arguments of every recorder but
// ActAsButton, ActAsRadioButton and DrawOffsetly, read as signed 16-bit:
// iDrawOn (-1 the layer's rectangle, n projection rectangle n),
// iMacroIndexToReplace (>= 0: overwrite that record, else drop) and
// iMacroIndexBefore (>= 0: insert there, Count appends, beyond drops);
// neither appends.
//
// Values are stored as given, made the kind's type where they convert (a
// value that does not stays as it is, and its record draws nothing at
// replay). Objects are held by reference, so a label or image changed after
// recording shows at the next replay.

#include "layerdeck/Api.h"
#include "platform/Object.h"
#include "platform/Picture.h"
#include "platform/Variant.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace paintwell {
class cGraphics;
}

namespace layerdeck {
class qoLabel;
}

namespace layerdeck {

enum qoMacroActionWhenEnum : int32_t {
    qoMAWNormarl = 1,
    qoMAWMouseTrack = 2,
    qoMAWMouseDown = 4,
    qoMAWGotFocus = 8,
};

enum qoLyMacroTypeEnum : int32_t {
    qoLyMDrawLine = 1,
    qoLyMDrawLinePlus = 2,
    qoLyMGradientBackGround = 3,
    qoLyMDrawBackGround = 4,
    qoLyMDrawPicture2 = 5,
    qoLyMDrawPicture = 6,
    qoLyMDrawLabel = 7,
    qoLyMDrawFrame = 8,
    qoLyMDrawGrid = 9,
    qoLyMDrawString = 10,
    qoLyMDrawRichText = 11,
    qoLyMDrawRichTextFromFile = 12,
    qoLyMTMove = 13,
    qoLyMTActAsButton = 14,
    qoLyMTActAsRadioButton = 15,
    qoLyMTDrawOffsetly = 16,
    qoLyMDrawImagePlus = 17,
    qoLyMDrawBlendly = 18,
};

// What a parameter's Value holds.
enum MacroParamKind : int32_t {
    kParamBoolean = 0,  // also the two integers of DrawOffsetly
    kParamByte = 1,
    kParamNumber = 7,  // 32-bit integer, or single where the recorder says
    kParamImage = 8,
    kParamSingle = 9,
    kParamText = 10,
    kParamColor = 13,
    kParamLabel = 14,
};

struct LAYERDECK_API MacroParam {
    int32_t Kind = 0;
    pw::Variant Value;
    pw::Variant Cache;  // a picture's cached bitmap, kept by the replay
    int32_t State = 0;  // a picture's work done: 1 cut, 2 scaled
};

struct LAYERDECK_API MacroRecord {
    int16_t DrawOn = -1;
    int32_t Type = 0;
    int32_t ParamCount = 0;
    std::vector<MacroParam> Params;
    bool Enabled = true;
};

class LAYERDECK_API qoLayerMacro : public virtual pw::Object {
public:
    using V = pw::Variant;

    int32_t Count() const { return static_cast<int32_t>(records_.size()); }
    void Clear() { records_.clear(); }
    void Remove(int32_t Index);
    int32_t LongTag() const { return longTag_; }
    void LetLongTag(int32_t value) { longTag_ = value; }
    uint8_t RadioTag() const { return radioTag_; }
    void LetRadioTag(uint8_t value) { radioTag_ = value; }

    void OutputBlendly(const V& lColor = V::missing(), const V& bTransparency = V::missing(),
                       const V& iDrawOn = V::missing(), const V& iMacroIndexToReplace = V::missing(),
                       const V& iMacroIndexBefore = V::missing());
    void DrawRitchText(const QString& sRichText, const V& lLeft = V::missing(), const V& lTop = V::missing(),
                       const V& lWidth = V::missing(), const V& lHeight = V::missing(), const V& iDrawOn = V::missing(),
                       const V& iMacroIndexToReplace = V::missing(), const V& iMacroIndexBefore = V::missing());
    void DrawRitchTextFromFile(const QString& sFile, const V& lLeft = V::missing(), const V& lTop = V::missing(),
                               const V& lWidth = V::missing(), const V& lHeight = V::missing(),
                               const V& iDrawOn = V::missing(), const V& iMacroIndexToReplace = V::missing(),
                               const V& iMacroIndexBefore = V::missing());
    void DrawString(const QString& sText, const V& familyName = V::missing(), const V& emSize = V::missing(),
                    const V& style = V::missing(), const V& lColor = V::missing(), const V& lAlignment = V::missing(),
                    const V& lLineAlignment = V::missing(), const V& lLeft = V::missing(), const V& lTop = V::missing(),
                    const V& lWidth = V::missing(), const V& lHeight = V::missing(), const V& lLength = V::missing(),
                    const V& iDrawOn = V::missing(), const V& iMacroIndexToReplace = V::missing(),
                    const V& iMacroIndexBefore = V::missing());
    void DrawLine(const V& X1, const V& Y1, const V& X2, const V& Y2, const V& lBorderLine = V::missing(),
                  const V& lWidth = V::missing(), const V& lColor = V::missing(), const V& iDrawOn = V::missing(),
                  const V& iMacroIndexToReplace = V::missing(), const V& iMacroIndexBefore = V::missing());
    void DrawLinePlus(const V& X1, const V& Y1, const V& X2, const V& Y2, const V& lBorderLine = V::missing(),
                      const V& lWidth = V::missing(), const V& lColor = V::missing(), const V& lStartCap = V::missing(),
                      const V& lEndCap = V::missing(), const V& iDrawOn = V::missing(),
                      const V& iMacroIndexToReplace = V::missing(), const V& iMacroIndexBefore = V::missing());
    // The label is held by reference: later changes show at the next replay.
    void DrawLabel(const pw::Ref<qoLabel>& oLb, const V& iDrawOn = V::missing(),
                   const V& iMacroIndexToReplace = V::missing(), const V& iMacroIndexBefore = V::missing());
    void DrawImageTexturely(const pw::Ref<pw::Object>& oBmp, const V& lCornerWidth, const V& lCornerHeight,
                            const V& lLeftMargin, const V& lTopMargin, const V& lRightMargin, const V& lBottomMargin,
                            const V& lClrBgnX, const V& lClrBgnY, const V& lClrEndX, const V& lClrEndY,
                            const V& lX = V::missing(), const V& lY = V::missing(), const V& lW = V::missing(),
                            const V& lH = V::missing(), const V& iDrawOn = V::missing(),
                            const V& iMacroIndexToReplace = V::missing(), const V& iMacroIndexBefore = V::missing());
    // The picture is kept as a GDI picture of its whole (a failed one if
    // there is none); bShadow and lShadowColor are stored and never drawn.
    void DrawPicture(const pw::Ref<pw::Picture>& oPic, const V& X = V::missing(), const V& Y = V::missing(),
                     const V& lW = V::missing(), const V& lH = V::missing(), const V& bShadow = V::missing(),
                     const V& lShadowColor = V::missing(), const V& lMaskColor = V::missing(),
                     const V& iDrawOn = V::missing(), const V& iMacroIndexToReplace = V::missing(),
                     const V& iMacroIndexBefore = V::missing());
    void DrawPictureFromFile(const QString& sFile, const V& X = V::missing(), const V& Y = V::missing(),
                             const V& lW = V::missing(), const V& lH = V::missing(), const V& bShadow = V::missing(),
                             const V& lShadowColor = V::missing(), const V& lMaskColor = V::missing(),
                             const V& iDrawOn = V::missing(), const V& iMacroIndexToReplace = V::missing(),
                             const V& iMacroIndexBefore = V::missing());
    void DrawPicture2(const pw::Ref<pw::Picture>& oPic, const V& X = V::missing(), const V& Y = V::missing(),
                      const V& lW = V::missing(), const V& lH = V::missing(), const V& xSrc = V::missing(),
                      const V& ySrc = V::missing(), const V& clrMask = V::missing(), const V& iDrawOn = V::missing(),
                      const V& iMacroIndexToReplace = V::missing(), const V& iMacroIndexBefore = V::missing());
    void DrawPictureFromFile2(const QString& sFile, const V& X = V::missing(), const V& Y = V::missing(),
                              const V& lW = V::missing(), const V& lH = V::missing(), const V& xSrc = V::missing(),
                              const V& ySrc = V::missing(), const V& clrMask = V::missing(),
                              const V& iDrawOn = V::missing(), const V& iMacroIndexToReplace = V::missing(),
                              const V& iMacroIndexBefore = V::missing());
    void DrawImagePlus(const pw::Ref<pw::Object>& oImage, const V& X = V::missing(), const V& Y = V::missing(),
                       const V& lW = V::missing(), const V& lH = V::missing(), const V& xSrc = V::missing(),
                       const V& ySrc = V::missing(), const V& lSrcW = V::missing(), const V& lSrcH = V::missing(),
                       const V& iDrawOn = V::missing(), const V& iMacroIndexToReplace = V::missing(),
                       const V& iMacroIndexBefore = V::missing());
    void DrawImagePlusFromFile(const QString& sFile, const V& X = V::missing(), const V& Y = V::missing(),
                               const V& lW = V::missing(), const V& lH = V::missing(), const V& xSrc = V::missing(),
                               const V& ySrc = V::missing(), const V& lSrcW = V::missing(),
                               const V& lSrcH = V::missing(), const V& iDrawOn = V::missing(),
                               const V& iMacroIndexToReplace = V::missing(), const V& iMacroIndexBefore = V::missing());
    void DrawIImage(const pw::Ref<pw::Object>& oImg, const V& X = V::missing(), const V& Y = V::missing(),
                    const V& lW = V::missing(), const V& lH = V::missing(), const V& xSrc = V::missing(),
                    const V& ySrc = V::missing(), const V& clrMask = V::missing(), const V& iDrawOn = V::missing(),
                    const V& iMacroIndexToReplace = V::missing(), const V& iMacroIndexBefore = V::missing());
    void DrawIImageFromFile(const QString& sFile, const V& X = V::missing(), const V& Y = V::missing(),
                            const V& lW = V::missing(), const V& lH = V::missing(), const V& xSrc = V::missing(),
                            const V& ySrc = V::missing(), const V& clrMask = V::missing(),
                            const V& iDrawOn = V::missing(), const V& iMacroIndexToReplace = V::missing(),
                            const V& iMacroIndexBefore = V::missing());
    void DrawBackGround(const V& X = V::missing(), const V& Y = V::missing(), const V& lWidth = V::missing(),
                        const V& lHeight = V::missing(), const V& lBackColor = V::missing(),
                        const V& iDrawOn = V::missing(), const V& iMacroIndexToReplace = V::missing(),
                        const V& iMacroIndexBefore = V::missing());
    void DrawGradientBackGround(const V& X = V::missing(), const V& Y = V::missing(), const V& lWidth = V::missing(),
                                const V& lHeight = V::missing(), const V& colorStart = V::missing(),
                                const V& colorEnd = V::missing(), const V& Horizontal = V::missing(),
                                const V& bLeft2Right = V::missing(), const V& lRepeatTimes = V::missing(),
                                const V& iDrawOn = V::missing(), const V& iMacroIndexToReplace = V::missing(),
                                const V& iMacroIndexBefore = V::missing());
    void DrawFrame(const V& lLeft = V::missing(), const V& lTop = V::missing(), const V& lWidth = V::missing(),
                   const V& lHeight = V::missing(), const V& lBorderLine = V::missing(),
                   const V& lBorderWidth = V::missing(), const V& lColor = V::missing(),
                   const V& lBorder = V::missing(), const V& iDrawOn = V::missing(),
                   const V& iMacroIndexToReplace = V::missing(), const V& iMacroIndexBefore = V::missing());
    void DrawGrid(const V& oColor, const V& lXStart = V::missing(), const V& lYStart = V::missing(),
                  const V& lXEnd = V::missing(), const V& lYEnd = V::missing(), const V& lColSpace = V::missing(),
                  const V& lRowSpace = V::missing(), const V& iDrawOn = V::missing(),
                  const V& iMacroIndexToReplace = V::missing(), const V& iMacroIndexBefore = V::missing());
    void ActAsButton(const V& iMacroIndexToReplace = V::missing(), const V& iMacroIndexBefore = V::missing());
    void ActAsRadioButton(const V& iMacroIndexToReplace = V::missing(), const V& iMacroIndexBefore = V::missing());
    // Always appends a disabled record that never draws.
    void DrawOffsetly(int32_t lX, int32_t lY);

    void DisableMacro(int32_t lIndex) { setEnabled(lIndex, false); }
    void EnableMacro(int32_t lIndex) { setEnabled(lIndex, true); }
    void EnableMacro2(int32_t lType) { setEnabledOfType(lType, true); }
    void DisableMacro2(int32_t lType) { setEnabledOfType(lType, false); }
    // Empty, and no change for let/set, unless the macro exists, has
    // parameters and lIndex is one of them. The kind stays as it was.
    pw::Variant Parmeter(int32_t lMacroIndex, int32_t lIndex) const;
    void LetParmeter(int32_t lMacroIndex, int32_t lIndex, const pw::Variant& value);
    void SetParmeter(int32_t lMacroIndex, int32_t lIndex, const pw::Variant& value)
    {
        LetParmeter(lMacroIndex, lIndex, value);
    }

    // Draws the label at once on the GDI+ graphics, origin (X, Y): opaque
    // fill, a tint of its back colour at alpha 50 (even when transparent),
    // border, caption one pixel inside; alignment, wrap and rotation are
    // not applied here.
    void pDrawLabel(const pw::Ref<paintwell::cGraphics>& oG, int32_t X, int32_t Y, const pw::Ref<qoLabel>& oLb);

    // Library-internal.
    // A copy of the record (objects by reference); an empty record when out of range.
    MacroRecord GetMacro(int32_t index) const;
    // Writes a record the replay changed back into place; ignored out of range.
    void PutMacro(int32_t index, const MacroRecord& record);
    bool HasType(int32_t type) const;
    uint8_t RadioState() const { return radioTag_; }
    void SetRadioState(uint8_t value) { radioTag_ = value; }

    const pw::MemberTable* memberTable() const override;

private:
    void place(MacroRecord record, const V& iDrawOn, const V& replace, const V& before);
    void setEnabled(int32_t index, bool on);
    void setEnabledOfType(int32_t type, bool on);
    void recordPicture5(MacroParam image, const V& X, const V& Y, const V& lW, const V& lH, const V& xSrc,
                        const V& ySrc, const V& clrMask, const V& iDrawOn, const V& replace, const V& before);
    void recordPicture6(MacroParam image, const V& X, const V& Y, const V& lW, const V& lH, const V& bShadow,
                        const V& lShadowColor, const V& lMaskColor, const V& iDrawOn, const V& replace,
                        const V& before);
    void recordImagePlus(MacroParam image, const V& X, const V& Y, const V& lW, const V& lH, const V& xSrc,
                         const V& ySrc, const V& lSrcW, const V& lSrcH, const V& iDrawOn, const V& replace,
                         const V& before);
    void recordRichText(int32_t type, const QString& text, const V& lLeft, const V& lTop, const V& lWidth,
                        const V& lHeight, const V& iDrawOn, const V& replace, const V& before);

    std::vector<MacroRecord> records_;
    int32_t longTag_ = 0;
    uint8_t radioTag_ = 0;
};

}  // namespace layerdeck
