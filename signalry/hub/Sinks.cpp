// The sinks of registered objects. A control of kinds 0 … 20: one table
// tells, for every event a control of the layer raises, which raise entry
// of the collection hears it and how each parameter travels. A parameter passed by reference is the
// control's own event variable, so what the raise writes back reaches the
// control; DragDrop's values and ObjectMove's go by value, and DragOver's
// Source travels through a local copy that is stored back afterwards.
// Any other object with an event source (kinds 21 and 22): its events go
// by name to the collection's OnSinkInvoke.

#include "signalry/hub/EventCollection.h"

#include "platform/DragData.h"
#include "platform/Reported.h"
#include "platform/controls/Control.h"
#include "platform/controls/ControlEvents.h"

#include <QHash>

namespace signalry {

namespace {

using Forward = void (*)(EventCollection& c, pw::Ref<ObjectInfo>& sender, pw::Args& a);

// Reads a parameter of the given type and, after the raise, stores the
// answer back in the control's variable with the type it came with.
template <class T>
T param(const pw::Args& a, size_t i);
template <>
int16_t param(const pw::Args& a, size_t i) { return a[i].toInteger(); }
template <>
int32_t param(const pw::Args& a, size_t i) { return a[i].toLong(); }
template <>
float param(const pw::Args& a, size_t i) { return a[i].toSingle(); }
template <>
bool param(const pw::Args& a, size_t i) { return a[i].toBool(); }
template <>
pw::Ref<pw::Object> param(const pw::Args& a, size_t i)
{
    return a[i].isObject() ? a[i].toObject() : pw::Ref<pw::Object>();
}
template <>
pw::Ref<pw::DragData> param(const pw::Args& a, size_t i) { return pw::refCast<pw::DragData>(param<pw::Ref<pw::Object>>(a, i)); }

pw::Ref<pw::Object> dragSource(const pw::Args& a) { return param<pw::Ref<pw::Object>>(a, 0); }

const QHash<QString, Forward>& forwards()
{
    using C = EventCollection;
    using R = pw::Ref<ObjectInfo>;
    static const QHash<QString, Forward> table = {
        {"Change", [](C& c, R& s, pw::Args&) { c.RaiseChange(s); }},
        {"Click", [](C& c, R& s, pw::Args&) { c.RaiseClick(s); }},
        {"DblClick", [](C& c, R& s, pw::Args&) { c.RaiseDblClick(s); }},
        {"DropDown", [](C& c, R& s, pw::Args&) { c.RaiseDropDown(s); }},
        {"Paint", [](C& c, R& s, pw::Args&) { c.RaisePaint(s); }},
        {"PathChange", [](C& c, R& s, pw::Args&) { c.RaisePathChange(s); }},
        {"PatternChange", [](C& c, R& s, pw::Args&) { c.RaisePatternChange(s); }},
        {"Reposition", [](C& c, R& s, pw::Args&) { c.RaiseReposition(s); }},
        {"Scroll", [](C& c, R& s, pw::Args&) { c.RaiseScroll(s); }},
        {"Timer", [](C& c, R& s, pw::Args&) { c.RaiseTimer(s); }},
        {"GotFocus", [](C& c, R& s, pw::Args&) { c.RaiseGotFocus(s); }},
        {"LostFocus", [](C& c, R& s, pw::Args&) { c.RaiseLostFocus(s); }},
        {"LinkNotify", [](C& c, R& s, pw::Args&) { c.RaiseLinkNotify(s); }},
        {"LinkClose", [](C& c, R& s, pw::Args&) { c.RaiseLinkClose(s); }},
        {"DragDrop",
         [](C& c, R& s, pw::Args& a) { c.RaiseDragDrop(s, dragSource(a), param<float>(a, 1), param<float>(a, 2)); }},
        {"DragOver",
         [](C& c, R& s, pw::Args& a) {
             pw::Ref<pw::Object> src = dragSource(a);
             auto state = param<int16_t>(a, 3);
             c.RaiseDragOver(s, src, param<float>(a, 1), param<float>(a, 2), state);
             a[0] = pw::Variant(src);
             a[3] = pw::Variant(state);
         }},
        {"Error",
         [](C& c, R& s, pw::Args& a) {
             auto response = param<int16_t>(a, 1);
             c.RaiseError(s, param<int16_t>(a, 0), response);
             a[1] = pw::Variant(response);
         }},
        {"ItemCheck", [](C& c, R& s, pw::Args& a) { c.RaiseItemCheck(s, param<int16_t>(a, 0)); }},
        {"KeyDown", [](C& c, R& s, pw::Args& a) { c.RaiseKeyDown(s, param<int16_t>(a, 0), param<int16_t>(a, 1)); }},
        {"KeyUp", [](C& c, R& s, pw::Args& a) { c.RaiseKeyUp(s, param<int16_t>(a, 0), param<int16_t>(a, 1)); }},
        {"KeyPress",
         [](C& c, R& s, pw::Args& a) {
             auto key = param<int16_t>(a, 0);
             c.RaiseKeyPress(s, key);
             a[0] = pw::Variant(key);
         }},
        {"LinkError", [](C& c, R& s, pw::Args& a) { c.RaiseLinkError(s, param<int16_t>(a, 0)); }},
        {"LinkOpen",
         [](C& c, R& s, pw::Args& a) {
             auto cancel = param<int16_t>(a, 0);
             c.RaiseLinkOpen(s, cancel);
             a[0] = pw::Variant(cancel);
         }},
        {"MouseDown",
         [](C& c, R& s, pw::Args& a) {
             c.RaiseMouseDown(s, param<int16_t>(a, 0), param<int16_t>(a, 1), param<float>(a, 2), param<float>(a, 3));
         }},
        {"MouseUp",
         [](C& c, R& s, pw::Args& a) {
             c.RaiseMouseUp(s, param<int16_t>(a, 0), param<int16_t>(a, 1), param<float>(a, 2), param<float>(a, 3));
         }},
        {"MouseMove",
         [](C& c, R& s, pw::Args& a) {
             c.RaiseMouseMove(s, param<int16_t>(a, 0), param<int16_t>(a, 1), param<float>(a, 2), param<float>(a, 3));
         }},
        {"ObjectMove",
         [](C& c, R& s, pw::Args& a) {
             c.RaiseObjectMove(s, param<float>(a, 0), param<float>(a, 1), param<float>(a, 2), param<float>(a, 3));
         }},
        {"OLECompleteDrag",
         [](C& c, R& s, pw::Args& a) {
             auto effect = param<int32_t>(a, 0);
             c.RaiseOLECompleteDrag(s, effect);
             a[0] = pw::Variant(effect);
         }},
        {"OLEDragDrop",
         [](C& c, R& s, pw::Args& a) {
             auto effect = param<int32_t>(a, 1);
             c.RaiseOLEDragDrop(s, param<pw::Ref<pw::DragData>>(a, 0), effect, param<int16_t>(a, 2),
                                param<int16_t>(a, 3), param<float>(a, 4), param<float>(a, 5));
             a[1] = pw::Variant(effect);
         }},
        {"OLEDragOver",
         [](C& c, R& s, pw::Args& a) {
             auto effect = param<int32_t>(a, 1);
             auto state = param<int16_t>(a, 6);
             c.RaiseOLEDragOver(s, param<pw::Ref<pw::DragData>>(a, 0), effect, param<int16_t>(a, 2),
                                param<int16_t>(a, 3), param<float>(a, 4), param<float>(a, 5), state);
             a[1] = pw::Variant(effect);
             a[6] = pw::Variant(state);
         }},
        {"OLEGiveFeedback",
         [](C& c, R& s, pw::Args& a) {
             auto effect = param<int32_t>(a, 0);
             auto cursors = param<bool>(a, 1);
             c.RaiseOLEGiveFeedback(s, effect, cursors);
             a[0] = pw::Variant(effect);
             a[1] = pw::Variant(cursors);
         }},
        {"OLESetData",
         [](C& c, R& s, pw::Args& a) {
             auto data = param<pw::Ref<pw::DragData>>(a, 0);
             auto format = param<int16_t>(a, 1);
             c.RaiseOLESetData(s, data, format);
             a[1] = pw::Variant(format);
         }},
        {"OLEStartDrag",
         [](C& c, R& s, pw::Args& a) {
             auto allowed = param<int32_t>(a, 1);
             c.RaiseOLEStartDrag(s, param<pw::Ref<pw::DragData>>(a, 0), allowed);
             a[1] = pw::Variant(allowed);
         }},
        {"Updated",
         [](C& c, R& s, pw::Args& a) {
             auto code = param<int16_t>(a, 0);
             c.RaiseUpdated(s, code);
             a[0] = pw::Variant(code);
         }},
        {"ObjectEvent",
         [](C& c, R& s, pw::Args& a) {
             if (const auto info = pw::refCast<pw::controls::ExtenderEventInfo>(param<pw::Ref<pw::Object>>(a, 0)))
                 c.OnExtenderObjectEvent(s, *info);
         }},
    };
    return table;
}

// The events whose parameters differ by kind: the OLE container's Resize
// and the data control's Validate.
void forwardControlEvent(EventCollection& c, pw::Ref<ObjectInfo>& sender, int32_t kind, const QString& event, pw::Args& a)
{
    if (event == QLatin1String("Resize")) {
        if (kind == qoObjVBOLE && a.size() >= 2)
            c.RaiseResize2(sender, param<float>(a, 0), param<float>(a, 1));
        else
            c.RaiseResize(sender);
        return;
    }
    if (event == QLatin1String("Validate")) {
        if (kind == qoObjVBData && a.size() >= 2) {
            auto action = param<int16_t>(a, 0);
            auto save = param<int16_t>(a, 1);
            c.RaiseValidate2(sender, action, save);
            a[0] = pw::Variant(action);
            a[1] = pw::Variant(save);
        } else if (!a.empty()) {
            auto cancel = param<bool>(a, 0);
            c.RaiseValidate(sender, cancel);
            a[0] = pw::Variant(cancel);
        }
        return;
    }
    // The parameter count of each forwarded event, looked up once.
    static const QHash<QString, size_t> counts = [] {
        QHash<QString, size_t> out;
        for (auto it = forwards().begin(); it != forwards().end(); ++it)
            out.insert(it.key(), size_t(pw::controls::eventParameters(it.key()).size()));
        return out;
    }();
    const Forward f = forwards().value(event);
    if (!f) return;
    // A control raises each event with its full parameter list; one that
    // came short is not one of ours to read.
    if (a.size() < counts.value(event)) return;
    f(c, sender, a);
}

}  // namespace

ObjectInfo::~ObjectInfo() { DisconnectSink(); }

void ObjectInfo::ConnectSink(EventCollection& owner)
{
    if (sinkCookie_) return;
    const auto source = pw::refCast<pw::IConnectable>(connection_.object);
    if (!source || kind_ == qoObjVBShape || kind_ == qoObjVBLine) return;
    owner_ = pw::WeakRef<EventCollection>(&owner);
    // The object holds the connection and the record holds the object, so
    // the connection holds the record weakly.
    const pw::WeakRef<ObjectInfo> self(this);
    sinkCookie_ = source->eventSource().connect([self](const QString& event, int32_t dispId, pw::Args& args) {
        pw::Ref<ObjectInfo> sender = self.lock();
        if (!sender) return;
        const pw::Ref<EventCollection> owner = sender->owner_.lock();
        if (!owner) return;  // the collection has ended or let go: the object's event goes on unchanged
        const int32_t kind = sender->kind_;
        if (kind <= qoObjVBControlExtender) {
            forwardControlEvent(*owner, sender, kind, event, args);
            return;
        }
        // Nothing leaves the generic sink: the source goes on to its other sinks.
        pw::runReported(QStringLiteral("The %1 event of %2").arg(event, sender->Key()),
                        [&] { owner->OnSinkInvoke(sender, dispId, event, args); });
    });
}

void ObjectInfo::DisconnectSink()
{
    owner_.reset();
    if (!sinkCookie_) return;
    if (const auto source = pw::refCast<pw::IConnectable>(connection_.object))
        source->eventSource().disconnect(sinkCookie_);
    sinkCookie_ = 0;
}

}  // namespace signalry
