/*
 * Keeps an ordered list of drawing operations for a later replay. Each recorder turns its
 * arguments into typed parameters with the small helpers at the top, wraps them with record() and
 * hands the result to place(), which decides whether it overwrites, is inserted, is appended or is
 * dropped; DrawOffsetly alone appends directly. Parameters are identified by position only, so the
 * order in each recorder's braces is a contract with whoever reads the list by index. pDrawLabel
 * stands apart: it paints immediately and leaves the list alone. The member table at the end
 * exposes the public calls by name.
 */
#include "layerdeck/layers/qoLayerMacro.h"

#include "layerdeck/layers/Global.h"
#include "layerdeck/layers/qoLabel.h"
#include "paintwell/gdi/cGDIBitmap.h"
#include "paintwell/gdiplus/cBrush.h"
#include "paintwell/gdiplus/cColor.h"
#include "paintwell/gdiplus/cFont.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/gdiplus/cPen.h"
#include "paintwell/gdiplus/cRect.h"
#include "paintwell/gdiplus/cStringFormat.h"
#include "paintwell/global/cGDIPlusGlobal.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/Error.h"

#include <optional>

namespace layerdeck {

namespace {

// The lambda builds a new, empty list at each call, so lists created through the class name share
// no records.
const pw::ClassRegistration macroClass{kLibraryName, "qoLayerMacro",
                                       [] { return pw::Ref<pw::Object>(pw::makeRef<qoLayerMacro>()); }};

using V = pw::Variant;

// The given value made the type of its default, or kept as given when it
// does not convert (the replay then skips the record); the default when
// missing.
V typed(const V& given, const V& fallback)
{
    // A missing argument takes the default unconverted, so the default must already have the type
    // wanted in the list.
    if (given.isMissing()) return fallback;
    if (given.type() == fallback.type()) return given;
    // The conversion error is swallowed here because a recorder must not raise.
    try {
        return given.changeType(fallback.type());
    } catch (const pw::Error&) {
        // After this return the Value's type can differ from what its Kind suggests, so code that
        // reads parameters must be ready for a failed conversion.
        return given;
    }
}

// The kind and the stored type are set separately: kind is only a label, while the type comes from
// the fallback's Variant. The empty cache and zero state mean a record that replaces another
// starts with no picture work carried over.
MacroParam param(int32_t kind, const V& given, const V& fallback) { return {kind, typed(given, fallback), {}, 0}; }
MacroParam number(const V& given, int32_t fallback) { return param(kParamNumber, given, V(fallback)); }
// Labelled as a number like number(), but the float fallback makes the stored value a single, so
// fractions survive.
MacroParam single(const V& given, float fallback) { return param(kParamNumber, given, V(fallback)); }
MacroParam color(const V& given, int32_t fallback) { return param(kParamColor, given, V(fallback)); }
MacroParam boolean(const V& given, bool fallback) { return param(kParamBoolean, given, V(fallback)); }
// The reference is stored without conversion or a null test; whoever draws the record has to deal
// with a null object.
MacroParam object(int32_t kind, const pw::Ref<pw::Object>& obj) { return {kind, V(obj), {}, 0}; }
MacroParam text(const QString& s) { return {kParamText, V(s), {}, 0}; }

// A placement argument as a signed 16-bit value; nothing when it is
// missing, and a value out of every range when it does not convert.
int16_t placement(const V& given)
{
    // -1 is what the callers read as not given: the layer's rectangle for iDrawOn, no index for
    // the other two.
    if (given.isMissing()) return -1;
    try {
        return given.toInteger();
    } catch (const pw::Error&) {
        // An explicit -32768 looks the same as a failed conversion. Other negative values, such as
        // -5, simply count as no index in place().
        return INT16_MIN;
    }
}

// Builds an enabled record aimed at the layer's rectangle, both from MacroRecord's defaults;
// place() sets the real target afterwards.
MacroRecord record(int32_t type, std::vector<MacroParam> params)
{
    MacroRecord r;
    r.Type = type;
    // The count is read before the move on the next line, since the vector cannot be relied on to
    // keep its elements after it.
    r.ParamCount = static_cast<int32_t>(params.size());
    r.Params = std::move(params);
    return r;
}

// Converts the picture while recording, unlike the file forms, which store just the path as text.
MacroParam gdiPicture(const pw::Ref<pw::Picture>& oPic)
{
    paintwell::cGDIPlusGlobal factory;
    return object(kParamImage, factory.NewcGDIBitmapFromPicture(oPic, 0, 0, -1, -1));
}

}  // namespace

// The single gate through which recorders change the list, apart from DrawOffsetly. Replace is
// looked at before insert, so when both indices are given the insert index has no effect unless
// replace is negative. With three records, replace 2 overwrites the last and replace 3 drops the
// new one; before 0 puts it first, before 3 appends and before 4 drops it.
void qoLayerMacro::place(MacroRecord record, const V& iDrawOn, const V& replace, const V& before)
{
    // A target that does not convert does not drop the record; it is stored with INT16_MIN as its
    // DrawOn.
    record.DrawOn = placement(iDrawOn);
    const int16_t r = placement(replace), b = placement(before);
    // An index that was given but cannot be read drops the record. Without these two tests
    // INT16_MIN would pass as a plain negative and the record would be appended.
    if (!replace.isMissing() && r == INT16_MIN) return;
    if (!before.isMissing() && b == INT16_MIN) return;
    if (r >= 0) {
        if (r < Count()) records_[r] = std::move(record);
    } else if (b >= 0) {
        // Equality with Count is allowed because inserting at end() is valid, while anything
        // beyond would be undefined. Records from b onwards move up by one, so indices a caller
        // remembered for them are stale.
        if (b <= Count()) records_.insert(records_.begin() + b, std::move(record));
    } else {
        records_.push_back(std::move(record));
    }
}

void qoLayerMacro::Remove(int32_t Index)
{
    // Later records move down by one: after Remove(1) on four records, the old index 3 is index 2.
    // To remove several by index, go from the highest down.
    if (Index >= 0 && Index < Count()) records_.erase(records_.begin() + Index);
}

void qoLayerMacro::OutputBlendly(const V& lColor, const V& bTransparency, const V& iDrawOn,
                                 const V& iMacroIndexToReplace, const V& iMacroIndexBefore)
{
    // The uint8_t cast matters: it gives the fallback the byte type, and typed() converts the
    // argument to whatever type the fallback has.
    place(record(qoLyMDrawBlendly, {color(lColor, 0xFFFFFF), param(kParamByte, bTransparency, V(uint8_t(128)))}),
          iDrawOn, iMacroIndexToReplace, iMacroIndexBefore);
}

// Shared by the text and the file recorder. Both store their string as a text parameter at index
// 0, so only the record type says whether it is content or a path. The string is called s here
// because a parameter named text would hide the text() helper.
void qoLayerMacro::recordRichText(int32_t type, const QString& s, const V& lLeft, const V& lTop, const V& lWidth,
                                  const V& lHeight, const V& iDrawOn, const V& replace, const V& before)
{
    place(record(type, {text(s), single(lLeft, 0), single(lTop, 0), single(lWidth, 10), single(lHeight, 10)}), iDrawOn,
          replace, before);
}

void qoLayerMacro::DrawRitchText(const QString& sRichText, const V& lLeft, const V& lTop, const V& lWidth,
                                 const V& lHeight, const V& iDrawOn, const V& iMacroIndexToReplace,
                                 const V& iMacroIndexBefore)
{
    recordRichText(qoLyMDrawRichText, sRichText, lLeft, lTop, lWidth, lHeight, iDrawOn, iMacroIndexToReplace,
                   iMacroIndexBefore);
}

void qoLayerMacro::DrawRitchTextFromFile(const QString& sFile, const V& lLeft, const V& lTop, const V& lWidth,
                                         const V& lHeight, const V& iDrawOn, const V& iMacroIndexToReplace,
                                         const V& iMacroIndexBefore)
{
    recordRichText(qoLyMDrawRichTextFromFile, sFile, lLeft, lTop, lWidth, lHeight, iDrawOn, iMacroIndexToReplace,
                   iMacroIndexBefore);
}

void qoLayerMacro::DrawString(const QString& sText, const V& familyName, const V& emSize, const V& style,
                              const V& lColor, const V& lAlignment, const V& lLineAlignment, const V& lLeft,
                              const V& lTop, const V& lWidth, const V& lHeight, const V& lLength, const V& iDrawOn,
                              const V& iMacroIndexToReplace, const V& iMacroIndexBefore)
{
    // Differs from single() only in the kind label; both store a float. The layout rectangle is
    // labelled single, while emSize keeps the number label.
    auto layout = [](const V& v, float fallback) { return param(kParamSingle, v, V(fallback)); };
    // Twelve parameters: the text at 0, font and colour at 1 to 4, the alignments at 5 and 6, the
    // layout rectangle at 7 to 10 and the length at 11.
    place(record(qoLyMDrawString,
                 {text(sText), param(kParamText, familyName, V(QStringLiteral("Arial"))), single(emSize, 9),
                  number(style, 0), color(lColor, 0), number(lAlignment, 0), number(lLineAlignment, 0),
                  layout(lLeft, 0), layout(lTop, 0), layout(lWidth, 10), layout(lHeight, 10), number(lLength, -1)}),
          iDrawOn, iMacroIndexToReplace, iMacroIndexBefore);
}

void qoLayerMacro::DrawLine(const V& X1, const V& Y1, const V& X2, const V& Y2, const V& lBorderLine, const V& lWidth,
                            const V& lColor, const V& iDrawOn, const V& iMacroIndexToReplace,
                            const V& iMacroIndexBefore)
{
    // The coordinates have no default in the signature, but a missing Variant may still be passed
    // and then becomes 0. The colour falls back to -1, not to black, which is 0.
    place(record(qoLyMDrawLine, {number(X1, 0), number(Y1, 0), number(X2, 0), number(Y2, 0), number(lBorderLine, 0),
                                 number(lWidth, 1), color(lColor, -1)}),
          iDrawOn, iMacroIndexToReplace, iMacroIndexBefore);
}

void qoLayerMacro::DrawLinePlus(const V& X1, const V& Y1, const V& X2, const V& Y2, const V& lBorderLine,
                                const V& lWidth, const V& lColor, const V& lStartCap, const V& lEndCap,
                                const V& iDrawOn, const V& iMacroIndexToReplace, const V& iMacroIndexBefore)
{
    // The first seven parameters match DrawLine's in order and defaults, and the two caps follow
    // at 7 and 8, so code handling indices 0 to 6 can serve both types.
    place(record(qoLyMDrawLinePlus, {number(X1, 0), number(Y1, 0), number(X2, 0), number(Y2, 0), number(lBorderLine, 0),
                                     number(lWidth, 1), color(lColor, -1), number(lStartCap, 0), number(lEndCap, 0)}),
          iDrawOn, iMacroIndexToReplace, iMacroIndexBefore);
}

void qoLayerMacro::DrawLabel(const pw::Ref<qoLabel>& oLb, const V& iDrawOn, const V& iMacroIndexToReplace,
                             const V& iMacroIndexBefore)
{
    // A null label is recorded as well; the null test in pDrawLabel applies to that method's own
    // argument only.
    place(record(qoLyMDrawLabel, {object(kParamLabel, oLb)}), iDrawOn, iMacroIndexToReplace, iMacroIndexBefore);
}

// Paints in a fixed order, back to front: fill, tint, border, caption. Each step covers the one
// before, so moving the tint or fill later would wash over the border or the text.
void qoLayerMacro::pDrawLabel(const pw::Ref<paintwell::cGraphics>& oG, int32_t X, int32_t Y,
                              const pw::Ref<qoLabel>& oLb)
{
    if (!oLb || !oG) return;
    paintwell::cGDIPlusGlobal factory;
    // Label colours are OLE colours, which may name a system colour instead of holding RGB, so
    // they go through the OLE conversion rather than the RGB one.
    auto colour = [&](int32_t ole, int32_t alpha) {
        return pw::refCast<paintwell::cColor>(factory.NewcColorFromOLEColor(ole, alpha).toObject());
    };
    // The label's own position is added to the origin: with X 10 and a label left of 5, drawing
    // starts at 15.
    auto r = factory.NewcRect(X + oLb->left(), Y + oLb->Top(), oLb->Width(), oLb->Height());
    if (oLb->BackStyle() == 1) oG->FillRectangleRect(factory.NewcSolidBrush(colour(oLb->BackColor(), 255))->Brush(), r);
    // Alpha 50 of 255 is about a fifth. Over the opaque fill it blends a colour with itself, so
    // with ordinary blending it shows only when BackStyle is not 1.
    oG->FillRectangleRect(factory.NewcSolidBrush(colour(oLb->BackColor(), 50))->Brush(), r);
    if (oLb->BorderStyle() == 1) {
        auto pen = factory.NewcPenFromColor(colour(oLb->BorderColor(), 255), 1.0f);
        pen->LetDashStyle(oLb->BorderLine());
        const int32_t l = r->Left(), t = r->Top(), rr = r->Right(), b = r->Bottom();
        // Border is a set of edge bits: 1 left, 2 top, 4 right, 8 bottom. All four make 15 and are
        // drawn as one rectangle; otherwise each set edge gets its own line, so 5 draws left and
        // right, and 0 draws nothing.
        if (oLb->Border() == 15) {
            oG->DrawRectangleRect(pen, r);
        } else {
            if (oLb->Border() & 1) oG->DrawLine(pen, l, t, l, b);
            if (oLb->Border() & 4) oG->DrawLine(pen, rr, t, rr, b);
            if (oLb->Border() & 2) oG->DrawLine(pen, l, t, rr, t);
            if (oLb->Border() & 8) oG->DrawLine(pen, l, b, rr, b);
        }
    }
    const pw::Ref<pw::StdFont> f = oLb->Font();
    // Without a font the background and border are already painted and only the caption is left
    // out.
    if (!f) return;
    // Packs the font flags into the GDI+ style bits; bold and underlined gives 1 + 4 = 5.
    const int32_t style =
        (f->Bold() ? 1 : 0) | (f->Italic() ? 2 : 0) | (f->Underline() ? 4 : 0) | (f->Strikethrough() ? 8 : 0);
    auto font = paintwell::textFont(f->Name(), float(f->Size()), style, 2);
    // The high bit marks an OLE system colour index, here 0x15, so a disabled caption follows the
    // system's colours and ignores ForeColor. The cast is needed because the literal does not fit
    // a signed 32-bit integer.
    auto brush = factory.NewcSolidBrush(colour(oLb->Enabled() ? oLb->ForeColor() : int32_t(0x80000015), 255));
    // Moving the origin by 1 and shrinking the size by 2 leaves one pixel on each side: left 10
    // and width 100 become 11 and 98, ending at 109 instead of 110.
    auto inner =
        factory.NewcRectF(float(r->Left() + 1), float(r->Top() + 1), float(r->Width() - 2), float(r->Height() - 2));
    oG->DrawStringRectF(oLb->Caption(), font, brush->Brush(), {}, inner, -1);
}

void qoLayerMacro::DrawImageTexturely(const pw::Ref<pw::Object>& oBmp, const V& lCornerWidth, const V& lCornerHeight,
                                      const V& lLeftMargin, const V& lTopMargin, const V& lRightMargin,
                                      const V& lBottomMargin, const V& lClrBgnX, const V& lClrBgnY, const V& lClrEndX,
                                      const V& lClrEndY, const V& lX, const V& lY, const V& lW, const V& lH,
                                      const V& iDrawOn, const V& iMacroIndexToReplace, const V& iMacroIndexBefore)
{
    // Uses the same record type as recordPicture6 but with fifteen parameters instead of eight, in
    // another order. The type alone does not tell the two apart; ParamCount does. HasType,
    // EnableMacro2 and DisableMacro2 treat them as one group.
    place(record(qoLyMDrawPicture,
                 {object(kParamImage, oBmp), number(lCornerWidth, 0), number(lCornerHeight, 0), number(lLeftMargin, 0),
                  number(lTopMargin, 0), number(lRightMargin, 0), number(lBottomMargin, 0), number(lClrBgnX, 0),
                  number(lClrBgnY, 0), number(lClrEndX, 0), number(lClrEndY, 0), number(lX, 0), number(lY, 0),
                  number(lW, -1), number(lH, -1)}),
          iDrawOn, iMacroIndexToReplace, iMacroIndexBefore);
}

// Takes the image ready made, so the picture and file recorders differ only in parameter 0: an
// image kind holding an object, or a text kind holding a path.
void qoLayerMacro::recordPicture6(MacroParam image, const V& X, const V& Y, const V& lW, const V& lH, const V& bShadow,
                                  const V& lShadowColor, const V& lMaskColor, const V& iDrawOn, const V& replace,
                                  const V& before)
{
    place(record(qoLyMDrawPicture, {std::move(image), number(X, 0), number(Y, 0), number(lW, -1), number(lH, -1),
                                    boolean(bShadow, false), color(lShadowColor, 0), color(lMaskColor, -1)}),
          iDrawOn, replace, before);
}

void qoLayerMacro::DrawPicture(const pw::Ref<pw::Picture>& oPic, const V& X, const V& Y, const V& lW, const V& lH,
                               const V& bShadow, const V& lShadowColor, const V& lMaskColor, const V& iDrawOn,
                               const V& iMacroIndexToReplace, const V& iMacroIndexBefore)
{
    recordPicture6(gdiPicture(oPic), X, Y, lW, lH, bShadow, lShadowColor, lMaskColor, iDrawOn, iMacroIndexToReplace,
                   iMacroIndexBefore);
}

void qoLayerMacro::DrawPictureFromFile(const QString& sFile, const V& X, const V& Y, const V& lW, const V& lH,
                                       const V& bShadow, const V& lShadowColor, const V& lMaskColor, const V& iDrawOn,
                                       const V& iMacroIndexToReplace, const V& iMacroIndexBefore)
{
    recordPicture6(text(sFile), X, Y, lW, lH, bShadow, lShadowColor, lMaskColor, iDrawOn, iMacroIndexToReplace,
                   iMacroIndexBefore);
}

// Shared by DrawPicture2, DrawIImage and their two file forms. The record does not say which of
// them made it, and the two file forms produce identical records for the same arguments.
void qoLayerMacro::recordPicture5(MacroParam image, const V& X, const V& Y, const V& lW, const V& lH, const V& xSrc,
                                  const V& ySrc, const V& clrMask, const V& iDrawOn, const V& replace, const V& before)
{
    place(record(qoLyMDrawPicture2, {std::move(image), number(X, 0), number(Y, 0), number(lW, -1), number(lH, -1),
                                     number(xSrc, 0), number(ySrc, 0), color(clrMask, -1)}),
          iDrawOn, replace, before);
}

void qoLayerMacro::DrawPicture2(const pw::Ref<pw::Picture>& oPic, const V& X, const V& Y, const V& lW, const V& lH,
                                const V& xSrc, const V& ySrc, const V& clrMask, const V& iDrawOn,
                                const V& iMacroIndexToReplace, const V& iMacroIndexBefore)
{
    recordPicture5(gdiPicture(oPic), X, Y, lW, lH, xSrc, ySrc, clrMask, iDrawOn, iMacroIndexToReplace,
                   iMacroIndexBefore);
}

void qoLayerMacro::DrawPictureFromFile2(const QString& sFile, const V& X, const V& Y, const V& lW, const V& lH,
                                        const V& xSrc, const V& ySrc, const V& clrMask, const V& iDrawOn,
                                        const V& iMacroIndexToReplace, const V& iMacroIndexBefore)
{
    recordPicture5(text(sFile), X, Y, lW, lH, xSrc, ySrc, clrMask, iDrawOn, iMacroIndexToReplace, iMacroIndexBefore);
}

void qoLayerMacro::DrawIImage(const pw::Ref<pw::Object>& oImg, const V& X, const V& Y, const V& lW, const V& lH,
                              const V& xSrc, const V& ySrc, const V& clrMask, const V& iDrawOn,
                              const V& iMacroIndexToReplace, const V& iMacroIndexBefore)
{
    // The object is stored as given, without the GDI bitmap conversion that DrawPicture2 makes
    // first.
    recordPicture5(object(kParamImage, oImg), X, Y, lW, lH, xSrc, ySrc, clrMask, iDrawOn, iMacroIndexToReplace,
                   iMacroIndexBefore);
}

void qoLayerMacro::DrawIImageFromFile(const QString& sFile, const V& X, const V& Y, const V& lW, const V& lH,
                                      const V& xSrc, const V& ySrc, const V& clrMask, const V& iDrawOn,
                                      const V& iMacroIndexToReplace, const V& iMacroIndexBefore)
{
    recordPicture5(text(sFile), X, Y, lW, lH, xSrc, ySrc, clrMask, iDrawOn, iMacroIndexToReplace, iMacroIndexBefore);
}

// Agrees with recordPicture5 up to index 6, then differs: indices 7 and 8 hold the source width
// and height, where recordPicture5 has a mask colour at 7.
void qoLayerMacro::recordImagePlus(MacroParam image, const V& X, const V& Y, const V& lW, const V& lH, const V& xSrc,
                                   const V& ySrc, const V& lSrcW, const V& lSrcH, const V& iDrawOn, const V& replace,
                                   const V& before)
{
    place(record(qoLyMDrawImagePlus, {std::move(image), number(X, 0), number(Y, 0), number(lW, -1), number(lH, -1),
                                      number(xSrc, 0), number(ySrc, 0), number(lSrcW, -1), number(lSrcH, -1)}),
          iDrawOn, replace, before);
}

void qoLayerMacro::DrawImagePlus(const pw::Ref<pw::Object>& oImage, const V& X, const V& Y, const V& lW, const V& lH,
                                 const V& xSrc, const V& ySrc, const V& lSrcW, const V& lSrcH, const V& iDrawOn,
                                 const V& iMacroIndexToReplace, const V& iMacroIndexBefore)
{
    recordImagePlus(object(kParamImage, oImage), X, Y, lW, lH, xSrc, ySrc, lSrcW, lSrcH, iDrawOn, iMacroIndexToReplace,
                    iMacroIndexBefore);
}

void qoLayerMacro::DrawImagePlusFromFile(const QString& sFile, const V& X, const V& Y, const V& lW, const V& lH,
                                         const V& xSrc, const V& ySrc, const V& lSrcW, const V& lSrcH, const V& iDrawOn,
                                         const V& iMacroIndexToReplace, const V& iMacroIndexBefore)
{
    recordImagePlus(text(sFile), X, Y, lW, lH, xSrc, ySrc, lSrcW, lSrcH, iDrawOn, iMacroIndexToReplace,
                    iMacroIndexBefore);
}

void qoLayerMacro::DrawBackGround(const V& X, const V& Y, const V& lWidth, const V& lHeight, const V& lBackColor,
                                  const V& iDrawOn, const V& iMacroIndexToReplace, const V& iMacroIndexBefore)
{
    place(record(qoLyMDrawBackGround,
                 {number(X, 0), number(Y, 0), number(lWidth, -1), number(lHeight, -1), color(lBackColor, -1)}),
          iDrawOn, iMacroIndexToReplace, iMacroIndexBefore);
}

void qoLayerMacro::DrawGradientBackGround(const V& X, const V& Y, const V& lWidth, const V& lHeight,
                                          const V& colorStart, const V& colorEnd, const V& Horizontal,
                                          const V& bLeft2Right, const V& lRepeatTimes, const V& iDrawOn,
                                          const V& iMacroIndexToReplace, const V& iMacroIndexBefore)
{
    // With no arguments this records a run from white to black, Horizontal off, left to right,
    // with a repeat count of 0.
    place(record(qoLyMGradientBackGround,
                 {number(X, 0), number(Y, 0), number(lWidth, -1), number(lHeight, -1), color(colorStart, 0xFFFFFF),
                  color(colorEnd, 0), boolean(Horizontal, false), boolean(bLeft2Right, true), number(lRepeatTimes, 0)}),
          iDrawOn, iMacroIndexToReplace, iMacroIndexBefore);
}

void qoLayerMacro::DrawFrame(const V& lLeft, const V& lTop, const V& lWidth, const V& lHeight, const V& lBorderLine,
                             const V& lBorderWidth, const V& lColor, const V& lBorder, const V& iDrawOn,
                             const V& iMacroIndexToReplace, const V& iMacroIndexBefore)
{
    // The default lBorder of 15 is the value pDrawLabel treats as all four edges. The colour falls
    // back to 0 here, unlike the -1 of the line recorders.
    place(record(qoLyMDrawFrame,
                 {number(lLeft, 0), number(lTop, 0), number(lWidth, -1), number(lHeight, -1), number(lBorderLine, 0),
                  number(lBorderWidth, 1), color(lColor, 0), number(lBorder, 15)}),
          iDrawOn, iMacroIndexToReplace, iMacroIndexBefore);
}

void qoLayerMacro::DrawGrid(const V& oColor, const V& lXStart, const V& lYStart, const V& lXEnd, const V& lYEnd,
                            const V& lColSpace, const V& lRowSpace, const V& iDrawOn, const V& iMacroIndexToReplace,
                            const V& iMacroIndexBefore)
{
    // The colour comes first, so the geometry starts at index 1, not 0 as in the frame and
    // background records.
    place(record(qoLyMDrawGrid, {color(oColor, 0), number(lXStart, 0), number(lYStart, 0), number(lXEnd, -1),
                                 number(lYEnd, -1), number(lColSpace, 10), number(lRowSpace, 10)}),
          iDrawOn, iMacroIndexToReplace, iMacroIndexBefore);
}

void qoLayerMacro::ActAsButton(const V& iMacroIndexToReplace, const V& iMacroIndexBefore)
{
    // A marker without parameters: Parmeter returns empty for it, and the missing target leaves
    // DrawOn at -1. Its presence can be asked for with HasType.
    place(record(qoLyMTActAsButton, {}), V::missing(), iMacroIndexToReplace, iMacroIndexBefore);
}

void qoLayerMacro::ActAsRadioButton(const V& iMacroIndexToReplace, const V& iMacroIndexBefore)
{
    place(record(qoLyMTActAsRadioButton, {}), V::missing(), iMacroIndexToReplace, iMacroIndexBefore);
}

void qoLayerMacro::DrawOffsetly(int32_t lX, int32_t lY)
{
    // Built by hand instead of with number(), so both integers carry the boolean kind. Skipping
    // place() means this record can only go at the end.
    MacroRecord r = record(qoLyMTDrawOffsetly, {{kParamBoolean, V(lX), {}, 0}, {kParamBoolean, V(lY), {}, 0}});
    // Must follow record(), which has just set the count to 2. With 0 here Parmeter and
    // LetParmeter refuse the record, although both values are still in Params and travel with a
    // GetMacro copy.
    r.ParamCount = 0;
    r.Enabled = false;
    records_.push_back(std::move(r));
}

void qoLayerMacro::setEnabled(int32_t index, bool on)
{
    if (index >= 0 && index < Count()) records_[index].Enabled = on;
}

void qoLayerMacro::setEnabledOfType(int32_t type, bool on)
{
    // Affects just the records present now; one recorded afterwards starts enabled even if its
    // type was switched off before.
    for (MacroRecord& r : records_)
        if (r.Type == type) r.Enabled = on;
}

pw::Variant qoLayerMacro::Parmeter(int32_t lMacroIndex, int32_t lIndex) const
{
    if (lMacroIndex < 0 || lMacroIndex >= Count()) return {};
    const MacroRecord& r = records_[lMacroIndex];
    // The limit is ParamCount, not the size of Params; the two differ for a DrawOffsetly record.
    // ParamCount must therefore never exceed the vector's size.
    if (lIndex < 0 || lIndex >= r.ParamCount) return {};
    return r.Params[lIndex].Value;
}

void qoLayerMacro::LetParmeter(int32_t lMacroIndex, int32_t lIndex, const pw::Variant& value)
{
    if (lMacroIndex < 0 || lMacroIndex >= Count()) return;
    MacroRecord& r = records_[lMacroIndex];
    if (lIndex < 0 || lIndex >= r.ParamCount) return;
    // Stored as given, without the conversion typed() performs while recording, so the caller has
    // to supply a value of the right type.
    r.Params[lIndex].Value = value;
}

MacroRecord qoLayerMacro::GetMacro(int32_t index) const
{
    // The empty record has type 0, which no macro type uses, so a caller can recognise an index
    // out of range by it.
    if (index < 0 || index >= Count()) return {};
    return records_[index];
}

// Overwrites the whole record, including its Enabled flag, so a change made to it between GetMacro
// and this call is lost. If records were inserted or removed in between, the index may mean a
// different one.
void qoLayerMacro::PutMacro(int32_t index, const MacroRecord& record)
{
    if (index >= 0 && index < Count()) records_[index] = record;
}

bool qoLayerMacro::HasType(int32_t type) const
{
    // Disabled records count too, so switching a type off does not make this return false.
    return std::any_of(records_.begin(), records_.end(), [type](const MacroRecord& r) { return r.Type == type; });
}

// The strings are the names callers look members up by, so their spelling is part of the interface
// and must stay as it is, even where it looks odd. Public methods left out, such as GetMacro,
// PutMacro and HasType, can be reached from C++ only.
const pw::MemberTable* qoLayerMacro::memberTable() const
{
    using pw::bind::member;
    using M = qoLayerMacro;
    // A function-local static: the table is built on the first call and then shared by all
    // instances, so it must hold nothing that belongs to one object.
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .get("Count", member(&M::Count))
                               .method("Clear", member(&M::Clear))
                               .method("Remove", member(&M::Remove))
                               .get("LongTag", member(&M::LongTag))
                               .let("LongTag", member(&M::LetLongTag))
                               .get("RadioTag", member(&M::RadioTag))
                               .let("RadioTag", member(&M::LetRadioTag))
                               .method("OutputBlendly", member(&M::OutputBlendly))
                               .method("DrawRitchText", member(&M::DrawRitchText))
                               .method("DrawRitchTextFromFile", member(&M::DrawRitchTextFromFile))
                               .method("DrawString", member(&M::DrawString))
                               .method("DrawLine", member(&M::DrawLine))
                               .method("DrawLinePlus", member(&M::DrawLinePlus))
                               .method("DrawLabel", member(&M::DrawLabel))
                               .method("pDrawLabel", member(&M::pDrawLabel))
                               .method("DrawImageTexturely", member(&M::DrawImageTexturely))
                               .method("DrawPicture", member(&M::DrawPicture))
                               .method("DrawPictureFromFile", member(&M::DrawPictureFromFile))
                               .method("DrawPicture2", member(&M::DrawPicture2))
                               .method("DrawPictureFromFile2", member(&M::DrawPictureFromFile2))
                               .method("DrawImagePlus", member(&M::DrawImagePlus))
                               .method("DrawImagePlusFromFile", member(&M::DrawImagePlusFromFile))
                               .method("DrawIImage", member(&M::DrawIImage))
                               .method("DrawIImageFromFile", member(&M::DrawIImageFromFile))
                               .method("DrawBackGround", member(&M::DrawBackGround))
                               .method("DrawGradientBackGround", member(&M::DrawGradientBackGround))
                               .method("DrawFrame", member(&M::DrawFrame))
                               .method("DrawGrid", member(&M::DrawGrid))
                               .method("ActAsButton", member(&M::ActAsButton))
                               .method("ActAsRadioButton", member(&M::ActAsRadioButton))
                               .method("DrawOffsetly", member(&M::DrawOffsetly))
                               .method("DisableMacro", member(&M::DisableMacro))
                               .method("EnableMacro", member(&M::EnableMacro))
                               .method("EnableMacro2", member(&M::EnableMacro2))
                               .method("DisableMacro2", member(&M::DisableMacro2))
                               .get("Parmeter", member(&M::Parmeter))
                               .let("Parmeter", member(&M::LetParmeter))
                               .set("Parmeter", member(&M::SetParmeter)));
    return &table;
}

}  // namespace layerdeck
