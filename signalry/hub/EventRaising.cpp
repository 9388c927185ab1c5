// The raising of the collection's events: one entry per event of a
// control, the events that arrive by name, and the control extender's.

#include "signalry/hub/EventCollection.h"

#include "platform/Binding.h"

#include <optional>

namespace signalry {

namespace {

// Dispatch ids, the events' published order.
enum EventId : int32_t {
    // The ids start at 1 and run without gaps, because rowOf turns an id into a position in
    // kEvents by subtracting 1. A new event needs its row at the same place in that table.
    kChange = 1,
    kClick,
    kDblClick,
    kDropDown,
    kPaint,
    kPathChange,
    kPatternChange,
    kReposition,
    kResize,
    kScroll,
    kTimer,
    kGotFocus,
    kLostFocus,
    kLinkNotify,
    kLinkClose,
    kDragDrop,
    kDragOver,
    kError,
    kItemCheck,
    kKeyDown,
    kKeyUp,
    kKeyPress,
    kLinkError,
    kLinkOpen,
    kMouseDown,
    kMouseUp,
    kMouseMove,
    kObjectMove,
    kOLECompleteDrag,
    kOLEDragDrop,
    kOLEDragOver,
    kOLEGiveFeedback,
    kOLESetData,
    kOLEStartDrag,
    kResize2,
    kUpdated,
    kValidate,
    kValidate2,
    kEventFire,
};

// Each event's name, the record's hook it runs (if any) and the name
// EventFire gives it.
struct EventRow {
    const char* name;
    // Without a slot the raise skips the hook step and begins with the collection's own event.
    std::optional<HookSlot> hook;
    // Differs from name in two rows: Resize2 is announced as "Resize" and Validate2 as "Validate".
    const char* fireName;
};

// The rows stand in the order of EventId: kClick is 2, so its row is at position 1. A row out of
// place would raise one event under the name and hook of another.
const EventRow kEvents[] = {
    {"Change", HookSlot::Change, "Change"},
    {"Click", HookSlot::Click, "Click"},
    {"DblClick", HookSlot::DblClick, "DblClick"},
    {"DropDown", HookSlot::DropDown, "DropDown"},
    {"Paint", HookSlot::Paint, "Paint"},
    {"PathChange", std::nullopt, "PathChange"},
    {"PatternChange", std::nullopt, "PatternChange"},
    {"Reposition", std::nullopt, "Reposition"},
    {"Resize", HookSlot::Resize, "Resize"},
    {"Scroll", std::nullopt, "Scroll"},
    {"Timer", HookSlot::Timer, "Timer"},
    {"GotFocus", HookSlot::GotFocus, "GotFocus"},
    {"LostFocus", HookSlot::LostFocus, "LostFocus"},
    {"LinkNotify", std::nullopt, "LinkNotify"},
    {"LinkClose", std::nullopt, "LinkClose"},
    {"DragDrop", HookSlot::DragDrop, "DragDrop"},
    {"DragOver", HookSlot::DragOver, "DragOver"},
    {"Error", std::nullopt, "Error"},
    {"ItemCheck", HookSlot::ItemCheck, "ItemCheck"},
    {"KeyDown", HookSlot::KeyDown, "KeyDown"},
    {"KeyUp", HookSlot::KeyUp, "KeyUp"},
    {"KeyPress", HookSlot::KeyPress, "KeyPress"},
    {"LinkError", std::nullopt, "LinkError"},
    {"LinkOpen", std::nullopt, "LinkOpen"},
    {"MouseDown", HookSlot::MouseDown, "MouseDown"},
    {"MouseUp", HookSlot::MouseUp, "MouseUp"},
    {"MouseMove", HookSlot::MouseMove, "MouseMove"},
    {"ObjectMove", std::nullopt, "ObjectMove"},
    {"OLECompleteDrag", HookSlot::OLECompleteDrag, "OLECompleteDrag"},
    {"OLEDragDrop", HookSlot::OLEDragDrop, "OLEDragDrop"},
    {"OLEDragOver", HookSlot::OLEDragOver, "OLEDragOver"},
    {"OLEGiveFeedback", HookSlot::OLEGiveFeedback, "OLEGiveFeedback"},
    {"OLESetData", HookSlot::OLESetData, "OLESetData"},
    {"OLEStartDrag", HookSlot::OLEStartDrag, "OLEStartDrag"},
    {"Resize2", std::nullopt, "Resize"},
    {"Updated", std::nullopt, "Updated"},
    {"Validate", HookSlot::Validate, "Validate"},
    {"Validate2", std::nullopt, "Validate"},
    {"EventFire", std::nullopt, "EventFire"},
};
// Checks the number of rows against the last id, 39. It does not check their order.
static_assert(std::size(kEvents) == kEventFire);

// The id must lie between 1 and 39; there is no range check, and 0 would read before the first
// row.
const EventRow& rowOf(int32_t id) { return kEvents[id - 1]; }

// The events that arrive by name and are raised as ours: name and
// parameter count.
struct StandardEvent {
    const char* name;
    // Must be met exactly: an event of the same name with more or fewer parameters is not
    // standard.
    int32_t count;
};
// Each name here also has a row in kStandardRaises, which raiseStandard searches. A name added to
// only one of the two tables would not be raised as a standard event.
const StandardEvent kStandardEvents[] = {
    {"Click", 0},     {"DblClick", 0},    {"Paint", 0},           {"Resize", 0},      {"GotFocus", 0},
    {"LostFocus", 0}, {"KeyDown", 2},     {"KeyUp", 2},           {"KeyPress", 1},    {"MouseDown", 4},
    {"MouseUp", 4},   {"MouseMove", 4},   {"OLECompleteDrag", 1}, {"OLEDragDrop", 6}, {"OLEDragOver", 7},
    {"OLEGiveFeedback", 2}, {"OLESetData", 2}, {"OLEStartDrag", 2}, {"Validate", 1},
};

// How a standard event's argument object is made and recognised.
template <class E>
pw::Ref<EventArgs> makeArgs()
{
    return pw::makeRef<E>();
}
template <class E>
bool isArgs(const pw::Object& o)
{
    // A derived class passes as well, so isArgs<EventArgs> accepts an argument object of any
    // class.
    return dynamic_cast<const E*>(&o) != nullptr;
}

struct StandardRaise {
    const char* name;
    int32_t id;
    pw::Ref<EventArgs> (*make)();  // nullptr: a plain object named after the event
    // Applied to the object the handlers left, which need not be the one that make created.
    bool (*is)(const pw::Object&);
};
// The six events without parameters have no maker and accept any argument object. The other rows
// pair a maker with the test for the same class, and the two must stay matched, or an untouched
// object would fail its own test.
const StandardRaise kStandardRaises[] = {
    {"Click", kClick, nullptr, isArgs<EventArgs>},
    {"DblClick", kDblClick, nullptr, isArgs<EventArgs>},
    {"Paint", kPaint, nullptr, isArgs<EventArgs>},
    {"Resize", kResize, nullptr, isArgs<EventArgs>},
    {"GotFocus", kGotFocus, nullptr, isArgs<EventArgs>},
    {"LostFocus", kLostFocus, nullptr, isArgs<EventArgs>},
    {"KeyDown", kKeyDown, makeArgs<KeyEventArgs>, isArgs<KeyEventArgs>},
    {"KeyUp", kKeyUp, makeArgs<KeyEventArgs>, isArgs<KeyEventArgs>},
    {"KeyPress", kKeyPress, makeArgs<KeyPressEventArgs>, isArgs<KeyPressEventArgs>},
    {"MouseDown", kMouseDown, makeArgs<MouseEventArgs>, isArgs<MouseEventArgs>},
    {"MouseUp", kMouseUp, makeArgs<MouseEventArgs>, isArgs<MouseEventArgs>},
    {"MouseMove", kMouseMove, makeArgs<MouseEventArgs>, isArgs<MouseEventArgs>},
    {"OLECompleteDrag", kOLECompleteDrag, makeArgs<OLECompleteDragEventArgs>, isArgs<OLECompleteDragEventArgs>},
    {"OLEDragDrop", kOLEDragDrop, makeArgs<OLEDragEventArgs>, isArgs<OLEDragEventArgs>},
    {"OLEDragOver", kOLEDragOver, makeArgs<OLEDragEventArgs>, isArgs<OLEDragEventArgs>},
    {"OLEGiveFeedback", kOLEGiveFeedback, makeArgs<OLEGiveFeedbackEventArgs>, isArgs<OLEGiveFeedbackEventArgs>},
    {"OLESetData", kOLESetData, makeArgs<OLESetDataEventArgs>, isArgs<OLESetDataEventArgs>},
    {"OLEStartDrag", kOLEStartDrag, makeArgs<OLEStartDragEventArgs>, isArgs<OLEStartDragEventArgs>},
    {"Validate", kValidate, makeArgs<CancelEventArgs>, isArgs<CancelEventArgs>},
};

// Marked noreturn, so control never runs on past a failed check to use a null reference.
[[noreturn]] void typeMismatch() { pw::raise(pw::err::kTypeMismatch); }

// What a hook or handler left in a reference, as the class the step
// expects; anything else, Nothing included, is a type mismatch.
template <class E>
pw::Ref<E> expect(const pw::Ref<pw::Object>& object)
{
    pw::Ref<E> typed = pw::refCast<E>(object);
    if (!typed) typeMismatch();
    return typed;
}
template <class E>
pw::Ref<E> expect(const pw::Variant& value)
{
    // A value that is no object, such as a number a handler stored in the sender's place, becomes
    // a null reference and so ends in the same type mismatch.
    return expect<E>(value.isObject() ? value.toObject() : pw::Ref<pw::Object>());
}

pw::Variant objectValue(const pw::Ref<pw::Object>& object) { return pw::Variant(object); }

// The low 16 bits, which a 16-bit parameter of the control keeps.
int16_t low16(int32_t value) { return int16_t(uint16_t(uint32_t(value) & 0xFFFF)); }

}  // namespace

const pw::MemberTable& EventCollection::eventTable()
{
    // Built once, on the first call, and shared by all collections afterwards.
    static const pw::MemberTable& table = []() -> const pw::MemberTable& {
        pw::MemberTable t;
        // The table takes the row's name and not its fireName, so the OLE container's resize is
        // found as "Resize2", the name raiseTakingBack passes to the event source.
        for (int32_t id = kChange; id <= kEventFire; ++id) t.method(QString::fromLatin1(rowOf(id).name), {}, id);
        return pw::permanentTable(std::move(t));
    }();
    return table;
}

// --- The steps of one raise ---------------------------------------------------

template <class E>
void EventCollection::callHook(pw::Ref<ObjectInfo>& sender, const ObjectInfo::Hook& hook, pw::Ref<E>& e)
{
    // A record without a hook in this slot passes through with sender and e unchanged.
    if (!hook) return;
    // The hook gets its own two references to overwrite. The caller's pair is assigned only after
    // every check has passed, so an error leaves it as it was; RaiseNamedEvent relies on this when
    // it skips a failed hook and goes on to EventFire with the same pair.
    pw::Ref<ObjectInfo> s = sender;
    pw::Ref<EventArgs> a = e;
    const int32_t status = hook(s, a);
    // Only a negative status stops the raise. Zero and positive values count as success, so a hook
    // that answers 1 goes on just like one that answers 0.
    if (status < 0) pw::raise(status, QStringLiteral("Signalry"));
    if (!s) typeMismatch();
    // The hook sees the base class EventArgs and can put any argument object there, so the class
    // is tested again before the typed reference takes it.
    pw::Ref<E> taken = expect<E>(pw::Ref<pw::Object>(a));
    sender = std::move(s);
    e = std::move(taken);
}

template <class E>
void EventCollection::raiseTakingBack(const QString& name, pw::Ref<ObjectInfo>& sender, pw::Ref<E>& e)
{
    // The handlers receive sender and e in this list and may replace either one; what stands in it
    // after the raise is read back below.
    pw::Args args{objectValue(sender), objectValue(e)};
    events_.raise(name, args);
    // Makes sure both places still exist before they are read.
    if (args.size() < 2) typeMismatch();
    // Both values are tested before either is assigned, so a wrong second value does not leave the
    // caller with a new sender and an old argument object.
    pw::Ref<ObjectInfo> s = expect<ObjectInfo>(args[0]);
    pw::Ref<E> taken = expect<E>(args[1]);
    sender = std::move(s);
    e = std::move(taken);
}

template <class E>
void EventCollection::fire(pw::Ref<ObjectInfo>& sender, const QString& name, pw::Ref<E>& e)
{
    // The event's name travels between sender and e. It is not read back, so a handler that
    // changes it has no effect on the raise.
    pw::Args args{objectValue(sender), pw::Variant(name), objectValue(pw::Ref<EventArgs>(e))};
    events_.raise(QStringLiteral("EventFire"), args);
    if (args.size() < 3) typeMismatch();
    pw::Ref<ObjectInfo> s = expect<ObjectInfo>(args[0]);
    // The argument object is at position 2 here, not 1, since the name stands before it.
    pw::Ref<E> taken = expect<E>(args[2]);
    sender = std::move(s);
    e = std::move(taken);
}

template <class E>
void EventCollection::raiseSteps(pw::Ref<ObjectInfo>& sender, int32_t id, pw::Ref<E>& e)
{
    const EventRow& row = rowOf(id);
    // The slot as it stands now: a hook that changes its own slot changes
    // the next raise, not this one.
    if (row.hook && sender) callHook(sender, ObjectInfo::Hook(sender->HookOf(*row.hook)), e);
    // This raise always happens, even when the hook has already marked e as Handled; the mark only
    // holds back EventFire.
    raiseTakingBack(QString::fromLatin1(row.name), sender, e);
    // Handled is read from the object that came back, so a handler that replaces e decides through
    // its replacement.
    if (!e->Handled()) fire(sender, QString::fromLatin1(row.fireName), e);
}

pw::Ref<EventArgs> EventCollection::NewPlainEventArgs(const QString& name)
{
    auto e = pw::makeRef<EventArgs>();
    // The event Click gives "ClickEventArgs".
    e->fSetName(name + QStringLiteral("EventArgs"));
    return e;
}

void EventCollection::raisePlain(pw::Ref<ObjectInfo>& sender, int32_t id)
{
    // With the switch off, no argument object is made and neither hook nor handler runs.
    if (!beginRaiseEvent_) return;
    // Hooks and handlers are client code and may release the collection; this reference keeps it
    // and its event source alive until the last step returns.
    const pw::Ref<EventCollection> keep(this);
    pw::Ref<EventArgs> e = NewPlainEventArgs(QString::fromLatin1(rowOf(id).name));
    raiseSteps(sender, id, e);
}

template <class E>
pw::Ref<E> EventCollection::raiseTyped(pw::Ref<ObjectInfo>& sender, int32_t id, std::vector<pw::Variant> args)
{
    // The null answer tells the entries below that nothing was raised, and they then leave the
    // control's parameters untouched.
    if (!beginRaiseEvent_) return {};
    const pw::Ref<EventCollection> keep(this);
    auto e = pw::makeRef<E>();
    // The parameters go in by position, in the order of the list each entry passes.
    e->fInitArgs(std::move(args));
    raiseSteps(sender, id, e);
    // This may be another object than the one made above, if a hook or handler put its own of the
    // same class in its place. The answers are read from it.
    return e;
}

// --- One entry per event --------------------------------------------------------

void EventCollection::RaiseChange(pw::Ref<ObjectInfo>& sender) { raisePlain(sender, kChange); }
// The events raised through raisePlain carry no parameters, so there is nothing to write back to
// the control.
void EventCollection::RaiseClick(pw::Ref<ObjectInfo>& sender) { raisePlain(sender, kClick); }
void EventCollection::RaiseDblClick(pw::Ref<ObjectInfo>& sender) { raisePlain(sender, kDblClick); }
void EventCollection::RaiseDropDown(pw::Ref<ObjectInfo>& sender) { raisePlain(sender, kDropDown); }
void EventCollection::RaisePaint(pw::Ref<ObjectInfo>& sender) { raisePlain(sender, kPaint); }
void EventCollection::RaisePathChange(pw::Ref<ObjectInfo>& sender) { raisePlain(sender, kPathChange); }
void EventCollection::RaisePatternChange(pw::Ref<ObjectInfo>& sender) { raisePlain(sender, kPatternChange); }
void EventCollection::RaiseReposition(pw::Ref<ObjectInfo>& sender) { raisePlain(sender, kReposition); }
void EventCollection::RaiseResize(pw::Ref<ObjectInfo>& sender) { raisePlain(sender, kResize); }
void EventCollection::RaiseScroll(pw::Ref<ObjectInfo>& sender) { raisePlain(sender, kScroll); }
void EventCollection::RaiseTimer(pw::Ref<ObjectInfo>& sender) { raisePlain(sender, kTimer); }

void EventCollection::RaiseGotFocus(pw::Ref<ObjectInfo>& sender)
{
    // Stands before raisePlain because that method returns at once with the switch off, and the
    // input method must follow the focus even then.
    ApplyFocusInputState(sender, QStringLiteral("GotFocus"));
    raisePlain(sender, kGotFocus);
}

void EventCollection::RaiseLostFocus(pw::Ref<ObjectInfo>& sender)
{
    // Runs before the hook and the handlers, so the input-method mode found at GotFocus is already
    // put back when they are called.
    ApplyFocusInputState(sender, QStringLiteral("LostFocus"));
    raisePlain(sender, kLostFocus);
}

void EventCollection::RaiseLinkNotify(pw::Ref<ObjectInfo>& sender) { raisePlain(sender, kLinkNotify); }
void EventCollection::RaiseLinkClose(pw::Ref<ObjectInfo>& sender) { raisePlain(sender, kLinkClose); }

void EventCollection::RaiseDragDrop(pw::Ref<ObjectInfo>& sender, const pw::Ref<pw::Object>& Source, float X, float Y)
{
    // Three values, while RaiseDragOver fills the same class with four; a drop has no State to
    // answer.
    raiseTyped<DragEventArgs>(sender, kDragDrop, {objectValue(Source), X, Y});
}

void EventCollection::RaiseDragOver(pw::Ref<ObjectInfo>& sender, const pw::Ref<pw::Object>& Source, float X, float Y,
                                    int16_t& State)
{
    const auto e = raiseTyped<DragEventArgs>(sender, kDragOver, {objectValue(Source), X, Y, State});
    if (!e) return;
    // The answer is a wider number than the control's 16-bit parameter and keeps its low bits:
    // 65537 becomes 1, and 40000 becomes -25536.
    State = low16(e->State());
}

void EventCollection::RaiseError(pw::Ref<ObjectInfo>& sender, int16_t DataErr, int16_t& Response)
{
    const auto e = raiseTyped<ErrorEventArgs>(sender, kError, {DataErr, Response});
    if (!e) return;
    Response = low16(e->Response());
}

void EventCollection::RaiseItemCheck(pw::Ref<ObjectInfo>& sender, int16_t Item)
{
    raiseTyped<ItemCheckEventArgs>(sender, kItemCheck, {Item});
}

void EventCollection::RaiseKeyDown(pw::Ref<ObjectInfo>& sender, int16_t KeyCode, int16_t Shift)
{
    // Both codes are taken by value. A change a handler makes in e is seen by the later steps of
    // this raise but does not reach the control.
    raiseTyped<KeyEventArgs>(sender, kKeyDown, {KeyCode, Shift});
}

void EventCollection::RaiseKeyUp(pw::Ref<ObjectInfo>& sender, int16_t KeyCode, int16_t Shift)
{
    raiseTyped<KeyEventArgs>(sender, kKeyUp, {KeyCode, Shift});
}

void EventCollection::RaiseKeyPress(pw::Ref<ObjectInfo>& sender, int16_t& KeyAscii)
{
    // The code goes in as the control gave it and, if no step changes it, comes back the same.
    const auto e = raiseTyped<KeyPressEventArgs>(sender, kKeyPress, {KeyAscii});
    if (!e) return;
    KeyAscii = e->KeyAscii();
}

void EventCollection::RaiseLinkError(pw::Ref<ObjectInfo>& sender, int16_t LinkErr)
{
    raiseTyped<LinkErrorEventArgs>(sender, kLinkError, {LinkErr});
}

void EventCollection::RaiseLinkOpen(pw::Ref<ObjectInfo>& sender, int16_t& Cancel)
{
    const auto e = raiseTyped<CancelEventArgs>(sender, kLinkOpen, {Cancel});
    if (!e) return;
    Cancel = e->Cancel() ? 1 : 0;
}

void EventCollection::RaiseMouseDown(pw::Ref<ObjectInfo>& sender, int16_t Button, int16_t Shift, float X, float Y)
{
    raiseTyped<MouseEventArgs>(sender, kMouseDown, {Button, Shift, X, Y});
}

void EventCollection::RaiseMouseUp(pw::Ref<ObjectInfo>& sender, int16_t Button, int16_t Shift, float X, float Y)
{
    raiseTyped<MouseEventArgs>(sender, kMouseUp, {Button, Shift, X, Y});
}

void EventCollection::RaiseMouseMove(pw::Ref<ObjectInfo>& sender, int16_t Button, int16_t Shift, float X, float Y)
{
    raiseTyped<MouseEventArgs>(sender, kMouseMove, {Button, Shift, X, Y});
}

void EventCollection::RaiseObjectMove(pw::Ref<ObjectInfo>& sender, float Left, float Top, float Width, float Height)
{
    raiseTyped<ObjectMoveEventArgs>(sender, kObjectMove, {Left, Top, Width, Height});
}

void EventCollection::RaiseOLECompleteDrag(pw::Ref<ObjectInfo>& sender, int32_t& Effect)
{
    const auto e = raiseTyped<OLECompleteDragEventArgs>(sender, kOLECompleteDrag, {Effect});
    if (!e) return;
    Effect = e->Effect();
}

void EventCollection::RaiseOLEDragDrop(pw::Ref<ObjectInfo>& sender, const pw::Ref<pw::DragData>& Data, int32_t& Effect,
                                       int16_t Button, int16_t Shift, float X, float Y)
{
    // Data is passed by value in the sense that the control's own reference is never replaced;
    // Effect is the only answer of a drop.
    const auto e = raiseTyped<OLEDragEventArgs>(sender, kOLEDragDrop, {objectValue(Data), Effect, Button, Shift, X, Y});
    if (!e) return;
    Effect = e->Effect();
}

void EventCollection::RaiseOLEDragOver(pw::Ref<ObjectInfo>& sender, const pw::Ref<pw::DragData>& Data, int32_t& Effect,
                                       int16_t Button, int16_t Shift, float X, float Y, int16_t& State)
{
    // State follows as a seventh value, after the six that RaiseOLEDragDrop also passes, and is
    // the second answer besides Effect.
    const auto e = raiseTyped<OLEDragEventArgs>(sender, kOLEDragOver, {objectValue(Data), Effect, Button, Shift, X, Y, State});
    if (!e) return;
    Effect = e->Effect();
    State = low16(e->State());
}

void EventCollection::RaiseOLEGiveFeedback(pw::Ref<ObjectInfo>& sender, int32_t& Effect, bool& DefaultCursors)
{
    const auto e = raiseTyped<OLEGiveFeedbackEventArgs>(sender, kOLEGiveFeedback, {Effect, DefaultCursors});
    if (!e) return;
    Effect = e->Effect();
    DefaultCursors = e->DefaultCursors();
}

void EventCollection::RaiseOLESetData(pw::Ref<ObjectInfo>& sender, pw::Ref<pw::DragData>& Data, int16_t& DataFormat)
{
    const auto e = raiseTyped<OLESetDataEventArgs>(sender, kOLESetData, {objectValue(Data), DataFormat});
    if (!e) return;
    // The control's reference itself is replaced, so a data object that a handler put into e
    // reaches the control.
    Data = e->Data();
    DataFormat = e->DataFormat();
}

void EventCollection::RaiseOLEStartDrag(pw::Ref<ObjectInfo>& sender, const pw::Ref<pw::DragData>& Data,
                                        int32_t& AllowedEffects)
{
    const auto e = raiseTyped<OLEStartDragEventArgs>(sender, kOLEStartDrag, {objectValue(Data), AllowedEffects});
    if (!e) return;
    AllowedEffects = e->AllowedEffects();
}

void EventCollection::RaiseResize2(pw::Ref<ObjectInfo>& sender, float HeightNew, float WidthNew)
{
    // Height comes before width, and the two must keep that order because the list is read by
    // position.
    raiseTyped<Resize2EventArgs>(sender, kResize2, {HeightNew, WidthNew});
}

void EventCollection::RaiseUpdated(pw::Ref<ObjectInfo>& sender, int16_t& Code)
{
    const auto e = raiseTyped<UpdatedEventArgs>(sender, kUpdated, {Code});
    if (!e) return;
    Code = low16(e->Code());
}

void EventCollection::RaiseValidate(pw::Ref<ObjectInfo>& sender, bool& Cancel)
{
    const auto e = raiseTyped<CancelEventArgs>(sender, kValidate, {Cancel});
    if (!e) return;
    Cancel = e->Cancel();
}

void EventCollection::RaiseValidate2(pw::Ref<ObjectInfo>& sender, int16_t& Action, int16_t& Save)
{
    const auto e = raiseTyped<Validate2EventArgs>(sender, kValidate2, {Action, Save});
    if (!e) return;
    Action = low16(e->Action());
    // True is written as -1, with all 16 bits set, unlike RaiseLinkOpen, which writes 1.
    Save = e->Save() ? -1 : 0;
}

// --- Events that arrive by name -------------------------------------------------

bool EventCollection::IsStandardEvent(const QString& name, int32_t count)
{
    // The first row with the name decides. "mousedown" with 4 parameters is standard, "MouseDown"
    // with 3 is not, and an unlisted name runs through to false.
    for (const StandardEvent& row : kStandardEvents)
        if (name.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0) return row.count == count;
    return false;
}

pw::Ref<EventArgs> EventCollection::raiseStandard(pw::Ref<ObjectInfo>& sender, const QString& name,
                                                  std::vector<pw::Variant>& args)
{
    for (const StandardRaise& row : kStandardRaises) {
        // Letter case matters here, unlike in IsStandardEvent. "click" with no parameters passes
        // that test but matches no row, so the null reference below is returned and no event of
        // that name is raised.
        if (name != QLatin1String(row.name)) continue;
        pw::Ref<EventArgs> e;
        if (row.make) {
            e = row.make();
            // IsStandardEvent has already matched the parameter count to the name, so KeyDown
            // arrives here with exactly two values.
            e->fInitArgs(args);
        } else {
            e = NewPlainEventArgs(name);
        }
        // Raises only the event of this name. The hook and EventFire are left to RaiseNamedEvent,
        // which runs them afterwards.
        raiseTakingBack(name, sender, e);
        // The raise above checks for no more than the base class, because e is held as EventArgs.
        // This narrows it: a KeyDown handler that leaves a plain EventArgs ends in a type
        // mismatch.
        if (!row.is(*e)) typeMismatch();
        return e;
    }
    return {};  // a standard name in other letter case
}

pw::Ref<EventArgs> EventCollection::RaiseNamedEvent(pw::Ref<ObjectInfo>& sender, const QString& name, int32_t count,
                                                    std::vector<pw::Variant>& args, bool& isStandard)
{
    // Held here as well, since the raise, the hook and EventFire below each run client code.
    const pw::Ref<EventCollection> keep(this);
    isStandard = IsStandardEvent(name, count);
    pw::Ref<EventArgs> e = isStandard ? raiseStandard(sender, name, args) : pw::Ref<EventArgs>();
    // The record's hook of the event's name, as it stands now.
    const std::optional<HookSlot> slot = hookSlotNamed(name);
    // A copy of the hook, taken after the standard raise and before the hook step, so a handler
    // that sets the slot still affects this event. A name without a slot, or a null sender, gives
    // an empty hook, which callHook passes over.
    const ObjectInfo::Hook hook = slot && sender ? sender->HookOf(*slot) : ObjectInfo::Hook();
    if (e) {
        // Raised as ours: the hook comes after the handlers.
        callHook(sender, hook, e);
        // Handled is read after both the handlers and the hook, so either can hold back EventFire.
        if (!e->Handled()) fire(sender, name, e);
        // After the hook and EventFire the object is known only to be an EventArgs, which is why
        // OnExtenderObjectEvent tests the class again before it reads an answer.
        return e;
    }
    // Every error of an event that is not standard is passed over: the step
    // that failed is skipped and the next one runs.
    const auto step = [&](auto&& run) {
        // A standard name in other letter case also gets here, with isStandard still true; its
        // errors go on to the caller.
        if (isStandard) return run();
        try {
            run();
        } catch (const pw::Error&) {
        }
    };
    e = pw::makeRef<EventArgs>();
    e->fInitNamed(name, count, args);
    // If this step fails, sender and e keep their earlier values and EventFire still receives a
    // valid pair.
    step([&] { callHook(sender, hook, e); });
    // Handled is not asked on this path, so EventFire follows even when the hook has set it.
    step([&] { fire(sender, name, e); });
    // Read from the object as the steps left it; the list may be of another length than the one
    // that came in, so the callers bound their loops by both sizes.
    args = e->fGetArgs();
    return e;
}

void EventCollection::OnExtenderObjectEvent(pw::Ref<ObjectInfo>& sender, const pw::controls::ExtenderEventInfo& info)
{
    const QString name = info.Name();
    // Comes before the switch is tested, as in RaiseGotFocus, and does something only for the two
    // focus names.
    ApplyFocusInputState(sender, name);
    if (!beginRaiseEvent_) return;
    const pw::Ref<EventCollection> keep(this);
    const std::vector<pw::Ref<pw::controls::ExtenderEventParameter>>& params = info.parameters();
    const auto n = int32_t(params.size());
    std::vector<pw::Variant> args;
    args.reserve(params.size());
    // Values are collected in parameter order, so position i in args and position i in params mean
    // the same parameter at the write-back.
    for (const auto& param : params) args.push_back(param->Value());
    bool isStandard = false;
    const pw::Ref<EventArgs> e = RaiseNamedEvent(sender, name, n, args, isStandard);
    // Does not check the index. The fixed positions used for standard events exist because the
    // count was matched to the name: OLEStartDrag has two parameters, so position 1 is there.
    const auto set = [&](int32_t index, const pw::Variant& value) { params[size_t(index)]->LetValue(value); };
    // A standard event that matches none of the names below, such as MouseMove, writes nothing
    // back, so changes to its argument object do not reach the component.
    if (!isStandard) {
        // Every parameter takes what the hook and handlers left.
        for (int32_t i = 0; i < n && size_t(i) < args.size(); ++i) set(i, args[size_t(i)]);
        return;
    }
    // The answers of a standard event, by its exact name.
    if (name == QLatin1String("KeyPress")) {
        set(0, expect<KeyPressEventArgs>(pw::Ref<pw::Object>(e))->KeyAscii());
    } else if (name == QLatin1String("OLECompleteDrag")) {
        set(0, expect<OLECompleteDragEventArgs>(pw::Ref<pw::Object>(e))->Effect());
    } else if (name == QLatin1String("OLEDragDrop") || name == QLatin1String("OLEDragOver")) {
        set(1, expect<OLEDragEventArgs>(pw::Ref<pw::Object>(e))->Effect());
    } else if (name == QLatin1String("OLEGiveFeedback")) {
        // Tested once and kept, since two answers are read from the same object: Effect for
        // position 0 and DefaultCursors for position 1.
        const auto feedback = expect<OLEGiveFeedbackEventArgs>(pw::Ref<pw::Object>(e));
        set(0, feedback->Effect());
        set(1, feedback->DefaultCursors());
    } else if (name == QLatin1String("OLESetData")) {
        // The data object itself goes back: ours has no default member to
        // take it.
        const auto setData = expect<OLESetDataEventArgs>(pw::Ref<pw::Object>(e));
        set(0, objectValue(setData->Data()));
        set(1, setData->DataFormat());
    } else if (name == QLatin1String("OLEStartDrag")) {
        set(1, expect<OLEStartDragEventArgs>(pw::Ref<pw::Object>(e))->AllowedEffects());
    } else if (name == QLatin1String("Validate")) {
        set(0, expect<CancelEventArgs>(pw::Ref<pw::Object>(e))->Cancel());
    }
}

}  // namespace signalry
