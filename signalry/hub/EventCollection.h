#pragma once
// EventCollection: the registry through which a client hears the events of
// the controls and objects it hosts. Each object is registered under a text
// key (unique without regard to case) and answered by its record
// (ObjectInfo); entries keep registration order. BeginRaiseEvent is the
// master switch of the collection's events; the work area keeps it equal
// to its own through the dispatch entry.
//
// One event of a control becomes, in this order: a new argument object
// holding a copy of the control's parameters; the record's hook for that
// event, if it has one; the collection's event of that name (dispatch ids
// 1 … 38 of eventTable(), with oSender and e by reference); EventFire
// (39: oSender, sEvent, e) unless e was marked Handled; and last the
// write-back of the answers the control takes (a key code, a cancel flag, a
// drop effect) into its own parameters. What a hook or handler leaves in
// oSender and e is what the later steps see; a sender that is no record or
// an argument object of another class (or Nothing) ends the raise with
// error 13, and so does a hook's negative status, with that number. Such
// errors reach the caller of the raise, that is the control, which keeps
// them from Qt's event loop.
//
// Each record is its object's sink (ObjectInfo::ConnectSink): the raise
// entries below are what a control's sink calls, OnSinkInvoke what any
// other object's sink calls.

#include "signalry/Api.h"
#include "signalry/args/ArgumentClasses.h"
#include "signalry/hub/ObjectInfo.h"

#include "platform/Connectable.h"
#include "platform/controls/Component.h"
#include "platform/Variant.h"

#include <memory>
#include <vector>

namespace signalry {

class pIME;

class SIGNALRY_API EventCollection : public virtual pw::IConnectable {
public:
    EventCollection();
    ~EventCollection() override;

    // The input method a control of IMEMode qoIMEChn gets, by its name in
    // OutputIMENames; a name of no entry turns an input method on.
    QString DefaultChnIMEName() const;
    void LetDefaultChnIMEName(const QString& value);
    // The keyboard entries' names, in order ("English (American)" for
    // every plain keyboard).
    void OutputIMENames(int32_t& lOutCount, std::vector<QString>& sOutNames) const;
    bool BeginRaiseEvent() const { return beginRaiseEvent_; }
    void LetBeginRaiseEvent(bool value) { beginRaiseEvent_ = value; }

    // Nothing when the key is already registered or no record can be made
    // for the item (see NewSinkForControl).
    pw::Ref<ObjectInfo> Add(const QString& key, const pw::Ref<pw::Object>& item);
    pw::Ref<ObjectInfo> Add2(const QString& key, const pw::Ref<pw::Object>& item, int32_t lIMEMode = qoIMEAuto);
    void Clear();
    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    // A text key (any case) or a 16- or 32-bit index; Nothing otherwise.
    pw::Ref<ObjectInfo> Item(const pw::Variant& key) const;
    void Remove(const pw::Variant& key);
    void RemoveAt(int32_t lIndex);

    pw::EventSource& eventSource() override { return events_; }
    const pw::MemberTable* memberTable() const override;
    // The collection's 39 events, Change 1 … EventFire 39.
    static const pw::MemberTable& eventTable();

    // Library-internal.
    int32_t FindKeyIndex(const pw::Variant& key) const;
    // A record of the item's kind: the code of a control of our control
    // layer (0 … 20), 21 for one of its controls of no listed kind, 22 for
    // any other object that offers an event source (pw::IConnectable).
    // Nothing for an object without one, and for Nothing.
    pw::Ref<ObjectInfo> NewSinkForControl(const QString& key, const pw::Ref<pw::Object>& item);
    // Disconnects a record of kind 21 or 22 from its object's events; a
    // control's record stays connected.
    void DetachConnectionPointSink(const pw::Ref<ObjectInfo>& record);
    // One event of an object of kind 21 or 22, by the name it carries (its
    // dispatch id in decimal when it carries none): the record caches the
    // name of an id the source's table gives, the focus step runs, and with
    // the master switch on the event is raised by name and every argument
    // takes back what the handlers left, by its kind.
    void OnSinkInvoke(pw::Ref<ObjectInfo>& record, int32_t dispId, const QString& event, pw::Args& args);

    // The raise of each event of a control, called by its sink inside the
    // control's own event with the sender the sink holds for it (a hook or
    // handler may replace it for the rest of the raise). The parameters
    // passed by reference receive the answers after the handlers.
    void RaiseChange(pw::Ref<ObjectInfo>& sender);
    void RaiseClick(pw::Ref<ObjectInfo>& sender);
    void RaiseDblClick(pw::Ref<ObjectInfo>& sender);
    void RaiseDropDown(pw::Ref<ObjectInfo>& sender);
    void RaisePaint(pw::Ref<ObjectInfo>& sender);
    void RaisePathChange(pw::Ref<ObjectInfo>& sender);
    void RaisePatternChange(pw::Ref<ObjectInfo>& sender);
    void RaiseReposition(pw::Ref<ObjectInfo>& sender);
    void RaiseResize(pw::Ref<ObjectInfo>& sender);
    void RaiseScroll(pw::Ref<ObjectInfo>& sender);
    void RaiseTimer(pw::Ref<ObjectInfo>& sender);
    // The focus step (input method and Caps Lock) runs first, even with the
    // master switch off.
    void RaiseGotFocus(pw::Ref<ObjectInfo>& sender);
    void RaiseLostFocus(pw::Ref<ObjectInfo>& sender);
    void RaiseLinkNotify(pw::Ref<ObjectInfo>& sender);
    void RaiseLinkClose(pw::Ref<ObjectInfo>& sender);
    void RaiseDragDrop(pw::Ref<ObjectInfo>& sender, const pw::Ref<pw::Object>& Source, float X, float Y);
    void RaiseDragOver(pw::Ref<ObjectInfo>& sender, const pw::Ref<pw::Object>& Source, float X, float Y, int16_t& State);
    void RaiseError(pw::Ref<ObjectInfo>& sender, int16_t DataErr, int16_t& Response);
    void RaiseItemCheck(pw::Ref<ObjectInfo>& sender, int16_t Item);
    void RaiseKeyDown(pw::Ref<ObjectInfo>& sender, int16_t KeyCode, int16_t Shift);
    void RaiseKeyUp(pw::Ref<ObjectInfo>& sender, int16_t KeyCode, int16_t Shift);
    void RaiseKeyPress(pw::Ref<ObjectInfo>& sender, int16_t& KeyAscii);
    void RaiseLinkError(pw::Ref<ObjectInfo>& sender, int16_t LinkErr);
    // Cancel comes back as 1 or 0.
    void RaiseLinkOpen(pw::Ref<ObjectInfo>& sender, int16_t& Cancel);
    void RaiseMouseDown(pw::Ref<ObjectInfo>& sender, int16_t Button, int16_t Shift, float X, float Y);
    void RaiseMouseUp(pw::Ref<ObjectInfo>& sender, int16_t Button, int16_t Shift, float X, float Y);
    void RaiseMouseMove(pw::Ref<ObjectInfo>& sender, int16_t Button, int16_t Shift, float X, float Y);
    void RaiseObjectMove(pw::Ref<ObjectInfo>& sender, float Left, float Top, float Width, float Height);
    void RaiseOLECompleteDrag(pw::Ref<ObjectInfo>& sender, int32_t& Effect);
    void RaiseOLEDragDrop(pw::Ref<ObjectInfo>& sender, const pw::Ref<pw::DragData>& Data, int32_t& Effect,
                          int16_t Button, int16_t Shift, float X, float Y);
    void RaiseOLEDragOver(pw::Ref<ObjectInfo>& sender, const pw::Ref<pw::DragData>& Data, int32_t& Effect,
                          int16_t Button, int16_t Shift, float X, float Y, int16_t& State);
    void RaiseOLEGiveFeedback(pw::Ref<ObjectInfo>& sender, int32_t& Effect, bool& DefaultCursors);
    void RaiseOLESetData(pw::Ref<ObjectInfo>& sender, pw::Ref<pw::DragData>& Data, int16_t& DataFormat);
    void RaiseOLEStartDrag(pw::Ref<ObjectInfo>& sender, const pw::Ref<pw::DragData>& Data, int32_t& AllowedEffects);
    // The OLE container's Resize; EventFire names it "Resize".
    void RaiseResize2(pw::Ref<ObjectInfo>& sender, float HeightNew, float WidthNew);
    void RaiseUpdated(pw::Ref<ObjectInfo>& sender, int16_t& Code);
    void RaiseValidate(pw::Ref<ObjectInfo>& sender, bool& Cancel);
    // The data control's Validate; EventFire names it "Validate". Save
    // comes back as −1 or 0.
    void RaiseValidate2(pw::Ref<ObjectInfo>& sender, int16_t& Action, int16_t& Save);

    // A plain argument object named name + "EventArgs", without arguments.
    static pw::Ref<EventArgs> NewPlainEventArgs(const QString& name);
    // Whether the name (without regard to case) and the parameter count
    // are those of an event that arrives by name as one of ours.
    static bool IsStandardEvent(const QString& name, int32_t count);
    // An event that arrived by name with its parameters. A standard one is
    // raised as ours with its typed argument object, then the record's hook
    // of its name runs, then EventFire unless it was handled; the caller
    // reads the answers from the object answered. Any other runs the hook
    // of its name (if the record has one) and EventFire with a plain object
    // named as the event, ignoring every error on the way, and answers in
    // args what the hook and handlers left there. The master switch is the
    // caller's to test.
    pw::Ref<EventArgs> RaiseNamedEvent(pw::Ref<ObjectInfo>& sender, const QString& name, int32_t count,
                                       std::vector<pw::Variant>& args, bool& isStandard);
    // An event of a component behind the control extender (its
    // ObjectEvent): raised by name, then its answers written into its
    // parameters (every parameter for an event that is not standard; the
    // fixed table of answers for a standard one).
    void OnExtenderObjectEvent(pw::Ref<ObjectInfo>& sender, const pw::controls::ExtenderEventInfo& info);

private:
    struct Entry {
        pw::Ref<ObjectInfo> record;
        QString key;  // as the client gave it
    };
    pw::Variant ItemByRef(pw::Variant& key) const;
    void RemoveByRef(pw::Variant& key) { Remove(key); }
    pw::Ref<ObjectInfo> AddOptional(const QString& key, const pw::Ref<pw::Object>& item, const pw::Variant& mode);

    // The steps of a raise after its argument object is made.
    // A typed raise of the parameters, or Nothing with the switch off.
    template <class E>
    pw::Ref<E> raiseTyped(pw::Ref<ObjectInfo>& sender, int32_t id, std::vector<pw::Variant> args);
    template <class E>
    void raiseSteps(pw::Ref<ObjectInfo>& sender, int32_t id, pw::Ref<E>& e);
    template <class E>
    void callHook(pw::Ref<ObjectInfo>& sender, const ObjectInfo::Hook& hook, pw::Ref<E>& e);
    template <class E>
    void raiseTakingBack(const QString& name, pw::Ref<ObjectInfo>& sender, pw::Ref<E>& e);
    template <class E>
    void fire(pw::Ref<ObjectInfo>& sender, const QString& name, pw::Ref<E>& e);
    void raisePlain(pw::Ref<ObjectInfo>& sender, int32_t id);
    pw::Ref<EventArgs> raiseStandard(pw::Ref<ObjectInfo>& sender, const QString& name, std::vector<pw::Variant>& args);
    // For "GotFocus" and "LostFocus", letter case aside: switches the
    // record's control widget to the record's input-method mode and sets its
    // Caps Lock wish, and puts back the mode it found at LostFocus. A record
    // whose object has no widget of the control layer changes nothing.
    void ApplyFocusInputState(const pw::Ref<ObjectInfo>& sender, const QString& name);

    std::vector<Entry> entries_;
    bool beginRaiseEvent_ = true;
    std::unique_ptr<pIME> ime_;
    pw::EventSource events_;
};

}  // namespace signalry
