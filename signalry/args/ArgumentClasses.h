#pragma once
// The typed argument classes: each reads the argument array of one family
// of events by position, converting the element on every read, and a write
// replaces the element with a value of the member's own type (so a 16-bit
// drag state becomes a 32-bit one once State is written). The positions,
// as the collection fills them for the intrinsic controls:
//
//   class                      events                    positions
//   DragEventArgs              DragDrop (3), DragOver(4) Source, X, Y, [State]
//   ErrorEventArgs             Error                     DataErr, Response
//   ItemCheckEventArgs         ItemCheck                 Item
//   KeyEventArgs               KeyDown, KeyUp            KeyCode, modifier mask
//   KeyPressEventArgs          KeyPress                  KeyAscii
//   LinkErrorEventArgs         LinkError                 LinkErr
//   MouseEventArgs             MouseDown/Up/Move         button mask, modifier mask, X, Y
//   ObjectMoveEventArgs        ObjectMove                Left, Top, Width, Height
//   OLEDragEventArgs           OLEDragDrop (6), Over (7) Data, Effect, button mask,
//                                                        modifier mask, X, Y, [State]
//   OLEGiveFeedbackEventArgs   OLEGiveFeedback           Effect, DefaultCursors
//   OLESetDataEventArgs        OLESetData                Data, DataFormat
//   OLEStartDragEventArgs      OLEStartDrag              Data, AllowedEffects
//   Resize2EventArgs           the OLE container's Resize HeightNew, WidthNew
//   UpdatedEventArgs           Updated                   Code
//   CancelEventArgs            Validate, LinkOpen        Cancel
//   Validate2EventArgs         the data control's Validate Action, Save
//   OLECompleteDragEventArgs   OLECompleteDrag           Effect
//
// Masks: buttons 1 left, 2 right, 4 middle; modifiers 1 Shift, 2 Control,
// 4 Alt; drag state 0 enter, 1 leave, 2 over. A flag is set when every bit
// of its mask is set. ToString answers the class name.

#include "signalry/args/EventArgs.h"

#include "platform/DragData.h"

namespace signalry {

class SIGNALRY_API DragEventArgs : public EventArgs {
public:
    QString ToString() const override { return QStringLiteral("DragEventArgs"); }
    pw::Ref<pw::Object> Source() const { return objectAt(0); }
    float X() const { return singleAt(1); }
    float Y() const { return singleAt(2); }
    // Only a DragOver (Count 4) has a state; a DragDrop reads 0 and takes no write.
    int32_t State() const { return Count() == 4 ? longAt(3) : 0; }
    void LetState(int32_t value);
    const pw::MemberTable* memberTable() const override;
};

class SIGNALRY_API ErrorEventArgs : public EventArgs {
public:
    QString ToString() const override { return QStringLiteral("ErrorEventArgs"); }
    int16_t DataErr() const { return integerAt(0); }
    int32_t Response() const { return longAt(1); }
    void LetResponse(int32_t value) { put(1, value); }
    const pw::MemberTable* memberTable() const override;
};

class SIGNALRY_API ItemCheckEventArgs : public EventArgs {
public:
    QString ToString() const override { return QStringLiteral("ItemCheckEventArgs"); }
    // The checked item; by name it takes the place of Item(Index).
    int16_t Item() const { return integerAt(0); }
    using EventArgs::Item;
    const pw::MemberTable* memberTable() const override;
};

class SIGNALRY_API KeyEventArgs : public EventArgs {
public:
    QString ToString() const override { return QStringLiteral("KeyEventArgs"); }
    int32_t KeyCode() const { return longAt(0); }
    int32_t Modifiers() const { return longAt(1); }
    bool Shift() const { return flagAt(1, 1); }
    bool Control() const { return flagAt(1, 2); }
    bool Alt() const { return flagAt(1, 4); }
    const pw::MemberTable* memberTable() const override;
};

class SIGNALRY_API KeyPressEventArgs : public EventArgs {
public:
    QString ToString() const override { return QStringLiteral("KeyPressEventArgs"); }
    int16_t KeyAscii() const { return integerAt(0); }
    void LetKeyAscii(int16_t value) { put(0, value); }
    // The character of KeyAscii in code page 936: a code of 0 … 255 is one
    // byte, a larger one (or a negative one, taken by its low 16 bits) the
    // double byte of its high byte then its low byte.
    QString KeyChar() const;
    // KeyAscii becomes the code of the text's first character, a double
    // byte as a signed 16-bit value with the lead byte high ("中" is
    // −10544); a character code page 936 lacks gives 63 ("?"). An empty
    // text changes nothing.
    void LetKeyChar(const QString& value);
    const pw::MemberTable* memberTable() const override;
};

class SIGNALRY_API LinkErrorEventArgs : public EventArgs {
public:
    QString ToString() const override { return QStringLiteral("LinkErrorEventArgs"); }
    int16_t LinkErr() const { return integerAt(0); }
    const pw::MemberTable* memberTable() const override;
};

class SIGNALRY_API MouseEventArgs : public EventArgs {
public:
    QString ToString() const override { return QStringLiteral("MouseEventArgs"); }
    int32_t Button() const { return longAt(0); }
    int32_t Modifiers() const { return longAt(1); }
    float X() const { return singleAt(2); }
    float Y() const { return singleAt(3); }
    bool LeftBtnDown() const { return flagAt(0, 1); }
    bool RightBtnDown() const { return flagAt(0, 2); }
    bool MiddleBtnDown() const { return flagAt(0, 4); }
    bool Shift() const { return flagAt(1, 1); }
    bool Control() const { return flagAt(1, 2); }
    bool Alt() const { return flagAt(1, 4); }
    const pw::MemberTable* memberTable() const override;
};

class SIGNALRY_API ObjectMoveEventArgs : public EventArgs {
public:
    QString ToString() const override { return QStringLiteral("ObjectMoveEventArgs"); }
    float Left() const { return singleAt(0); }
    float Top() const { return singleAt(1); }
    float Width() const { return singleAt(2); }
    float Height() const { return singleAt(3); }
    const pw::MemberTable* memberTable() const override;
};

class SIGNALRY_API OLEDragEventArgs : public EventArgs {
public:
    QString ToString() const override { return QStringLiteral("OLEDragEventArgs"); }
    pw::Ref<pw::DragData> Data() const { return dataAt(0); }
    int32_t Effect() const { return longAt(1); }
    void LetEffect(int32_t value) { put(1, value); }
    int32_t Button() const { return longAt(2); }
    int32_t Modifiers() const { return longAt(3); }
    float X() const { return singleAt(4); }
    float Y() const { return singleAt(5); }
    // An OLEDragOver carries 7 arguments, the last its state; anything else
    // is a drop, which reads as over and leaving.
    int32_t State() const { return isOver() ? longAt(6) : 2; }
    bool IsOver() const { return !isOver() || hasFlags(State(), 2); }
    bool IsEnter() const { return isOver() && State() == 0; }
    bool IsLeave() const { return !isOver() || hasFlags(State(), 1); }
    bool LeftBtnDown() const { return flagAt(2, 1); }
    bool RightBtnDown() const { return flagAt(2, 2); }
    bool MiddleBtnDown() const { return flagAt(2, 4); }
    bool Shift() const { return flagAt(3, 1); }
    bool Control() const { return flagAt(3, 2); }
    bool Alt() const { return flagAt(3, 4); }
    const pw::MemberTable* memberTable() const override;

private:
    bool isOver() const { return Count() == 7; }
};

class SIGNALRY_API OLEGiveFeedbackEventArgs : public EventArgs {
public:
    QString ToString() const override { return QStringLiteral("OLEGiveFeedbackEventArgs"); }
    int32_t Effect() const { return longAt(0); }
    void LetEffect(int32_t value) { put(0, value); }
    bool DefaultCursors() const { return boolAt(1); }
    void LetDefaultCursors(bool value) { put(1, value); }
    const pw::MemberTable* memberTable() const override;
};

class SIGNALRY_API OLESetDataEventArgs : public EventArgs {
public:
    QString ToString() const override { return QStringLiteral("OLESetDataEventArgs"); }
    pw::Ref<pw::DragData> Data() const { return dataAt(0); }
    void SetData(const pw::Ref<pw::DragData>& value) { put(0, pw::Ref<pw::Object>(value)); }
    int16_t DataFormat() const { return integerAt(1); }
    void LetDataFormat(int16_t value) { put(1, value); }
    const pw::MemberTable* memberTable() const override;
};

class SIGNALRY_API OLEStartDragEventArgs : public EventArgs {
public:
    QString ToString() const override { return QStringLiteral("OLEStartDragEventArgs"); }
    pw::Ref<pw::DragData> Data() const { return dataAt(0); }
    void SetData(const pw::Ref<pw::DragData>& value) { put(0, pw::Ref<pw::Object>(value)); }
    int32_t AllowedEffects() const { return longAt(1); }
    void LetAllowedEffects(int32_t value) { put(1, value); }
    const pw::MemberTable* memberTable() const override;
};

// The collection reads nothing back from this class: a written size
// reaches no control.
class SIGNALRY_API Resize2EventArgs : public EventArgs {
public:
    QString ToString() const override { return QStringLiteral("Resize2EventArgs"); }
    float HeightNew() const { return singleAt(0); }
    void LetHeightNew(float value) { put(0, value); }
    float WidthNew() const { return singleAt(1); }
    void LetWidthNew(float value) { put(1, value); }
    const pw::MemberTable* memberTable() const override;
};

class SIGNALRY_API UpdatedEventArgs : public EventArgs {
public:
    QString ToString() const override { return QStringLiteral("UpdatedEventArgs"); }
    int32_t Code() const { return longAt(0); }
    void LetCode(int32_t value) { put(0, value); }
    const pw::MemberTable* memberTable() const override;
};

class SIGNALRY_API CancelEventArgs : public EventArgs {
public:
    QString ToString() const override { return QStringLiteral("CancelEventArgs"); }
    bool Cancel() const { return boolAt(0); }
    // Stored as the 16-bit 1 or 0, which a LinkOpen hands on as it stands.
    void LetCancel(bool value) { put(0, int16_t(value ? 1 : 0)); }
    const pw::MemberTable* memberTable() const override;
};

class SIGNALRY_API Validate2EventArgs : public EventArgs {
public:
    QString ToString() const override { return QStringLiteral("Validate2EventArgs"); }
    int32_t Action() const { return longAt(0); }
    void LetAction(int32_t value) { put(0, value); }
    bool Save() const { return boolAt(1); }
    void LetSave(bool value) { put(1, value); }
    const pw::MemberTable* memberTable() const override;
};

class SIGNALRY_API OLECompleteDragEventArgs : public EventArgs {
public:
    QString ToString() const override { return QStringLiteral("OLECompleteDragEventArgs"); }
    int32_t Effect() const { return longAt(0); }
    void LetEffect(int32_t value) { put(0, value); }
    const pw::MemberTable* memberTable() const override;
};

}  // namespace signalry
