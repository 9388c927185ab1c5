#include "platform/controls/ControlEvents.h"

#include "platform/Binding.h"

#include <QHash>

#include <array>

namespace pw::controls {

namespace {

// The events of each kind, in the order of its row. The drag, OLE drag and
// DDE link events are listed as the kind declares them; the layer never
// raises the link events (there is no DDE here).
const char* const kPictureBox =
    "Change Click DblClick DragDrop DragOver GotFocus KeyDown KeyPress KeyUp LinkClose LinkError LinkNotify LinkOpen "
    "LostFocus MouseDown MouseMove MouseUp OLECompleteDrag OLEDragDrop OLEDragOver OLEGiveFeedback OLESetData "
    "OLEStartDrag Paint Resize Validate";
const char* const kRows[] = {
    kPictureBox,
    // Label
    "Change Click DblClick DragDrop DragOver LinkClose LinkError LinkNotify LinkOpen MouseDown MouseMove MouseUp "
    "OLECompleteDrag OLEDragDrop OLEDragOver OLEGiveFeedback OLESetData OLEStartDrag",
    // TextBox
    "Change Click DblClick DragDrop DragOver GotFocus KeyDown KeyPress KeyUp LinkClose LinkError LinkNotify LinkOpen "
    "LostFocus MouseDown MouseMove MouseUp OLECompleteDrag OLEDragDrop OLEDragOver OLEGiveFeedback OLESetData "
    "OLEStartDrag Validate",
    // Frame
    "Click DblClick DragDrop DragOver MouseDown MouseMove MouseUp OLECompleteDrag OLEDragDrop OLEDragOver "
    "OLEGiveFeedback OLESetData OLEStartDrag",
    // CommandButton
    "Click DragDrop DragOver GotFocus KeyDown KeyPress KeyUp LostFocus MouseDown MouseMove MouseUp OLECompleteDrag "
    "OLEDragDrop OLEDragOver OLEGiveFeedback OLESetData OLEStartDrag",
    // CheckBox
    "Click DragDrop DragOver GotFocus KeyDown KeyPress KeyUp LostFocus MouseDown MouseMove MouseUp OLECompleteDrag "
    "OLEDragDrop OLEDragOver OLEGiveFeedback OLESetData OLEStartDrag Validate",
    // OptionButton
    "Click DblClick DragDrop DragOver GotFocus KeyDown KeyPress KeyUp LostFocus MouseDown MouseMove MouseUp "
    "OLECompleteDrag OLEDragDrop OLEDragOver OLEGiveFeedback OLESetData OLEStartDrag Validate",
    // ComboBox: no mouse events
    "Change Click DblClick DragDrop DragOver DropDown GotFocus KeyDown KeyPress KeyUp LostFocus OLECompleteDrag "
    "OLEDragDrop OLEDragOver OLEGiveFeedback OLESetData OLEStartDrag Scroll Validate",
    // ListBox
    "Click DblClick DragDrop DragOver GotFocus ItemCheck KeyDown KeyPress KeyUp LostFocus MouseDown MouseMove MouseUp "
    "OLECompleteDrag OLEDragDrop OLEDragOver OLEGiveFeedback OLESetData OLEStartDrag Scroll Validate",
    // HScrollBar, VScrollBar
    "Change DragDrop DragOver GotFocus KeyDown KeyPress KeyUp LostFocus Scroll Validate",
    "Change DragDrop DragOver GotFocus KeyDown KeyPress KeyUp LostFocus Scroll Validate",
    // Timer
    "Timer",
    // DriveListBox
    "Change DragDrop DragOver GotFocus KeyDown KeyPress KeyUp LostFocus OLECompleteDrag OLEDragDrop OLEDragOver "
    "OLEGiveFeedback OLESetData OLEStartDrag Scroll Validate",
    // DirListBox
    "Change Click DragDrop DragOver GotFocus KeyDown KeyPress KeyUp LostFocus MouseDown MouseMove MouseUp "
    "OLECompleteDrag OLEDragDrop OLEDragOver OLEGiveFeedback OLESetData OLEStartDrag Scroll Validate",
    // FileListBox
    "Click DblClick DragDrop DragOver GotFocus KeyDown KeyPress KeyUp LostFocus MouseDown MouseMove MouseUp "
    "OLECompleteDrag OLEDragDrop OLEDragOver OLEGiveFeedback OLESetData OLEStartDrag PathChange PatternChange Scroll "
    "Validate",
    // Shape, Line
    "",
    "",
    // Image
    "Click DblClick DragDrop DragOver MouseDown MouseMove MouseUp OLECompleteDrag OLEDragDrop OLEDragOver "
    "OLEGiveFeedback OLESetData OLEStartDrag",
    // Data: its Validate(Action, Save) is listed as the data control names it
    "DragDrop DragOver Error MouseDown MouseMove MouseUp OLECompleteDrag OLEDragDrop OLEDragOver OLEGiveFeedback "
    "OLESetData OLEStartDrag Reposition Resize Validate",
    // OLE container
    "Click DblClick DragDrop DragOver GotFocus KeyDown KeyPress KeyUp LostFocus MouseDown MouseMove MouseUp "
    "ObjectMove Resize Updated Validate",
    // ControlExtender
    "DragDrop DragOver GotFocus LostFocus ObjectEvent Validate",
    // ActiveX, Others: their own events
    "",
    "",
};
constexpr int kKinds = static_cast<int>(std::size(kRows));
static_assert(kKinds == static_cast<int>(ControlKind::Others) + 1);

int indexOf(ControlKind kind)
{
    const int i = static_cast<int>(kind);
    return i >= 0 && i < kKinds ? i : kKinds - 1;
}

}  // namespace

QStringList eventNames(ControlKind kind)
{
    return QString::fromLatin1(kRows[indexOf(kind)]).split(u' ', Qt::SkipEmptyParts);
}

const MemberTable& eventTable(ControlKind kind)
{
    static const std::array<const MemberTable*, kKinds> tables = [] {
        std::array<const MemberTable*, kKinds> out{};
        for (int i = 0; i < kKinds; ++i) {
            MemberTable table;
            int32_t id = 1;
            for (const QString& name : eventNames(static_cast<ControlKind>(i))) table.method(name, {}, id++);
            out[i] = &permanentTable(std::move(table));
        }
        return out;
    }();
    return *tables[indexOf(kind)];
}

QStringList eventParameters(const QString& event)
{
    static const QHash<QString, QStringList> params = [] {
        const QStringList mouse{"Button", "Shift", "X", "Y"};
        const QStringList key{"KeyCode", "Shift"};
        QHash<QString, QStringList> p;
        p.insert("dragdrop", {"Source", "X", "Y"});
        p.insert("dragover", {"Source", "X", "Y", "State"});
        p.insert("keydown", key);
        p.insert("keyup", key);
        p.insert("keypress", {"KeyAscii"});
        p.insert("linkerror", {"LinkErr"});
        p.insert("linkopen", {"Cancel"});
        p.insert("mousedown", mouse);
        p.insert("mousemove", mouse);
        p.insert("mouseup", mouse);
        p.insert("olecompletedrag", {"Effect"});
        p.insert("oledragdrop", {"Data", "Effect", "Button", "Shift", "X", "Y"});
        p.insert("oledragover", {"Data", "Effect", "Button", "Shift", "X", "Y", "State"});
        p.insert("olegivefeedback", {"Effect", "DefaultCursors"});
        p.insert("olesetdata", {"Data", "DataFormat"});
        p.insert("olestartdrag", {"Data", "AllowedEffects"});
        p.insert("validate", {"Cancel"});
        p.insert("itemcheck", {"Item"});
        p.insert("error", {"DataErr", "Response"});
        p.insert("objectmove", {"Left", "Top", "Width", "Height"});
        p.insert("updated", {"Code"});
        p.insert("objectevent", {"Info"});
        return p;
    }();
    return params.value(event.toLower());
}

}  // namespace pw::controls
