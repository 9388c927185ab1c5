/*
 * Makes the typed argument classes usable by member name and holds the few accessors too long for
 * their header. A class's memberTable builds its table on the first call, starting from the
 * members common to EventArgs and adding its own, and returns the same pointer on later calls. The
 * entries are made from member pointers, with no object involved, so one table serves every object
 * of the class. A read or write by name therefore ends in the same typed accessor as a direct
 * call, which goes on to the argument array in EventArgs.
 */
#include "signalry/args/ArgumentClasses.h"

#include "platform/Binding.h"
#include "platform/Cp936.h"

namespace signalry {

using pw::bind::member;

namespace {

// A class's table: the common members, then its own.
template <class F>
const pw::MemberTable* argumentTable(F&& addOwn, bool withItem = true)
{
    pw::MemberTable table = EventArgs::commonMembers(withItem);
    addOwn(table);
    // The callers keep this address in a static and return it for the rest of the run, so the
    // table has to outlive the local one it is moved from.
    return &pw::permanentTable(std::move(table));
}

}  // namespace

// Count tells the two events apart: with 3 arguments there is no position 3 to fill, and with 4
// the element is replaced by a 32-bit value, whatever its type was.
void DragEventArgs::LetState(int32_t value)
{
    if (Count() == 4) put(3, value);
}

QString KeyPressEventArgs::KeyChar() const
{
    // Without this check a missing element would read as 0 and be decoded as a zero byte, where an
    // empty text is wanted.
    if (!at(0)) return {};
    // Read as 32 bits and cut to the low 16, so −10544 and 54992 both give 0xD6D0; the 16-bit read
    // of KeyAscii has no room for 54992.
    const auto code = uint16_t(uint32_t(longAt(0)) & 0xFFFF);
    QByteArray bytes;
    // 0xD6D0 becomes the bytes D6 D0, while 65 stays the single byte 0x41; a zero high byte would
    // be decoded as a character of its own.
    if (code > 0xFF) bytes += char(code >> 8);
    bytes += char(code & 0xFF);
    return pw::cp936::decode(bytes);
}

void KeyPressEventArgs::LetKeyChar(const QString& value)
{
    if (value.isEmpty()) return;
    // A character outside the basic plane takes two QChars, and half of one cannot be encoded, so
    // both go to the encoder together.
    const bool pair = value.size() > 1 && value[0].isHighSurrogate() && value[1].isLowSurrogate();
    const QByteArray bytes = pw::cp936::encode(value.left(pair ? 2 : 1));
    // The question mark stands when the encoder gives neither one nor two bytes.
    int16_t code = '?';
    // The uint8_t casts keep bytes above 0x7F from being sign-extended where char is signed. D6 D0
    // gives 0xD6D0, stored as −10544; a sign-extended D0 would overwrite the lead byte with FF.
    if (bytes.size() == 1)
        code = int16_t(uint8_t(bytes[0]));
    else if (bytes.size() == 2)
        code = int16_t(uint16_t(uint8_t(bytes[0]) << 8 | uint8_t(bytes[1])));
    LetKeyAscii(code);
}

const pw::MemberTable* DragEventArgs::memberTable() const
{
    using P = DragEventArgs;
    static const pw::MemberTable* table = argumentTable([](pw::MemberTable& t) {
        t.get("Source", member(&P::Source))
            .get("X", member(&P::X))
            .get("Y", member(&P::Y))
            .get("State", member(&P::State))
            .let("State", member(&P::LetState));
    });
    return table;
}

const pw::MemberTable* ErrorEventArgs::memberTable() const
{
    using P = ErrorEventArgs;
    static const pw::MemberTable* table = argumentTable([](pw::MemberTable& t) {
        t.get("DataErr", member(&P::DataErr)).get("Response", member(&P::Response)).let("Response", member(&P::LetResponse));
    });
    return table;
}

const pw::MemberTable* ItemCheckEventArgs::memberTable() const
{
    using P = ItemCheckEventArgs;
    // The cast picks the Item that takes no argument, since the class also brings in Item(Index)
    // with its using declaration. The false leaves out the common Item entries, those for writing
    // too, so by name Item is read-only here and the array is changed through SetArgs.
    static const pw::MemberTable* table = argumentTable(
        [](pw::MemberTable& t) { t.get("Item", member(static_cast<int16_t (P::*)() const>(&P::Item))); }, false);
    return table;
}

const pw::MemberTable* KeyEventArgs::memberTable() const
{
    using P = KeyEventArgs;
    // The flags are worked out from the modifier mask on each read: 3 gives Shift and Control but
    // not Alt, because 3 | 4 is 7.
    static const pw::MemberTable* table = argumentTable([](pw::MemberTable& t) {
        t.get("KeyCode", member(&P::KeyCode))
            .get("Modifiers", member(&P::Modifiers))
            .get("Shift", member(&P::Shift))
            .get("Alt", member(&P::Alt))
            .get("Control", member(&P::Control));
    });
    return table;
}

const pw::MemberTable* KeyPressEventArgs::memberTable() const
{
    using P = KeyPressEventArgs;
    // Both names work on element 0, so a write to one changes what the other reads.
    static const pw::MemberTable* table = argumentTable([](pw::MemberTable& t) {
        t.get("KeyAscii", member(&P::KeyAscii))
            .let("KeyAscii", member(&P::LetKeyAscii))
            .get("KeyChar", member(&P::KeyChar))
            .let("KeyChar", member(&P::LetKeyChar));
    });
    return table;
}

const pw::MemberTable* LinkErrorEventArgs::memberTable() const
{
    using P = LinkErrorEventArgs;
    static const pw::MemberTable* table =
        argumentTable([](pw::MemberTable& t) { t.get("LinkErr", member(&P::LinkErr)); });
    return table;
}

const pw::MemberTable* MouseEventArgs::memberTable() const
{
    using P = MouseEventArgs;
    static const pw::MemberTable* table = argumentTable([](pw::MemberTable& t) {
        t.get("Button", member(&P::Button))
            .get("Modifiers", member(&P::Modifiers))
            .get("X", member(&P::X))
            .get("Y", member(&P::Y))
            .get("LeftBtnDown", member(&P::LeftBtnDown))
            .get("MiddleBtnDown", member(&P::MiddleBtnDown))
            .get("RightBtnDown", member(&P::RightBtnDown))
            .get("Shift", member(&P::Shift))
            .get("Alt", member(&P::Alt))
            .get("Control", member(&P::Control));
    });
    return table;
}

const pw::MemberTable* ObjectMoveEventArgs::memberTable() const
{
    using P = ObjectMoveEventArgs;
    // None of the four has a let entry, yet Item(0) to Item(3) can still replace the values they
    // read.
    static const pw::MemberTable* table = argumentTable([](pw::MemberTable& t) {
        t.get("Left", member(&P::Left))
            .get("Top", member(&P::Top))
            .get("Width", member(&P::Width))
            .get("Height", member(&P::Height));
    });
    return table;
}

const pw::MemberTable* OLEDragEventArgs::memberTable() const
{
    using P = OLEDragEventArgs;
    // With 7 arguments a state of 0 answers only IsEnter, 1 only IsLeave and 2 only IsOver. With
    // another count State reads 2 while IsOver and IsLeave are both true, so State alone does not
    // tell a drop from a drag over.
    static const pw::MemberTable* table = argumentTable([](pw::MemberTable& t) {
        t.get("Data", member(&P::Data))
            .get("Effect", member(&P::Effect))
            .let("Effect", member(&P::LetEffect))
            .get("Button", member(&P::Button))
            .get("Modifiers", member(&P::Modifiers))
            .get("X", member(&P::X))
            .get("Y", member(&P::Y))
            .get("State", member(&P::State))
            .get("IsOver", member(&P::IsOver))
            .get("IsEnter", member(&P::IsEnter))
            .get("IsLeave", member(&P::IsLeave))
            .get("LeftBtnDown", member(&P::LeftBtnDown))
            .get("MiddleBtnDown", member(&P::MiddleBtnDown))
            .get("RightBtnDown", member(&P::RightBtnDown))
            .get("Shift", member(&P::Shift))
            .get("Alt", member(&P::Alt))
            .get("Control", member(&P::Control));
    });
    return table;
}

const pw::MemberTable* OLEGiveFeedbackEventArgs::memberTable() const
{
    using P = OLEGiveFeedbackEventArgs;
    static const pw::MemberTable* table = argumentTable([](pw::MemberTable& t) {
        t.get("Effect", member(&P::Effect))
            .let("Effect", member(&P::LetEffect))
            .get("DefaultCursors", member(&P::DefaultCursors))
            .let("DefaultCursors", member(&P::LetDefaultCursors));
    });
    return table;
}

const pw::MemberTable* OLESetDataEventArgs::memberTable() const
{
    using P = OLESetDataEventArgs;
    // Data is entered under let and set alike, so an assignment with or without the Set keyword
    // ends in SetData.
    static const pw::MemberTable* table = argumentTable([](pw::MemberTable& t) {
        t.get("Data", member(&P::Data))
            .let("Data", member(&P::SetData))
            .set("Data", member(&P::SetData))
            .get("DataFormat", member(&P::DataFormat))
            .let("DataFormat", member(&P::LetDataFormat));
    });
    return table;
}

const pw::MemberTable* OLEStartDragEventArgs::memberTable() const
{
    using P = OLEStartDragEventArgs;
    static const pw::MemberTable* table = argumentTable([](pw::MemberTable& t) {
        t.get("Data", member(&P::Data))
            .let("Data", member(&P::SetData))
            .set("Data", member(&P::SetData))
            .get("AllowedEffects", member(&P::AllowedEffects))
            .let("AllowedEffects", member(&P::LetAllowedEffects));
    });
    return table;
}

const pw::MemberTable* Resize2EventArgs::memberTable() const
{
    using P = Resize2EventArgs;
    // The height comes before the width, in the order of the array: HeightNew is element 0 and
    // WidthNew element 1.
    static const pw::MemberTable* table = argumentTable([](pw::MemberTable& t) {
        t.get("HeightNew", member(&P::HeightNew))
            .let("HeightNew", member(&P::LetHeightNew))
            .get("WidthNew", member(&P::WidthNew))
            .let("WidthNew", member(&P::LetWidthNew));
    });
    return table;
}

const pw::MemberTable* UpdatedEventArgs::memberTable() const
{
    using P = UpdatedEventArgs;
    static const pw::MemberTable* table =
        argumentTable([](pw::MemberTable& t) { t.get("Code", member(&P::Code)).let("Code", member(&P::LetCode)); });
    return table;
}

const pw::MemberTable* CancelEventArgs::memberTable() const
{
    using P = CancelEventArgs;
    // After Cancel is set to true, Item(0) answers the number 1, while Cancel itself still reads
    // as true.
    static const pw::MemberTable* table = argumentTable(
        [](pw::MemberTable& t) { t.get("Cancel", member(&P::Cancel)).let("Cancel", member(&P::LetCancel)); });
    return table;
}

const pw::MemberTable* Validate2EventArgs::memberTable() const
{
    using P = Validate2EventArgs;
    static const pw::MemberTable* table = argumentTable([](pw::MemberTable& t) {
        t.get("Action", member(&P::Action))
            .let("Action", member(&P::LetAction))
            .get("Save", member(&P::Save))
            .let("Save", member(&P::LetSave));
    });
    return table;
}

const pw::MemberTable* OLECompleteDragEventArgs::memberTable() const
{
    using P = OLECompleteDragEventArgs;
    static const pw::MemberTable* table = argumentTable(
        [](pw::MemberTable& t) { t.get("Effect", member(&P::Effect)).let("Effect", member(&P::LetEffect)); });
    return table;
}

}  // namespace signalry
