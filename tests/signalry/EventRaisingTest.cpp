// How one event of a control becomes the collection's events: hooks,
// handlers, EventFire and the write-back.

#include "signalry/hub/EventCollection.h"

#include "CollectionClient.h"
#include "TestSupport.h"

#include "platform/Dispatch.h"
#include "platform/DragData.h"
#include "platform/controls/Component.h"

#include <QMimeData>

#include <gtest/gtest.h>

using namespace signalry;
using testsupport::CollectionClient;
using testsupport::errorOf;

namespace {

// The QMimeData is a local that ends with this call, so the DragData has to take what it needs
// while it is being constructed.
pw::Ref<pw::DragData> dataWithText(const QString& text)
{
    QMimeData mime;
    mime.setText(text);
    return pw::makeRef<pw::DragData>(&mime);
}

// Writes an answer by property name through dispatch, the way a late-bound handler would, where
// LetItem writes by index. An object value needs kind pw::kPropertySet, as the Data answer of
// OLESetData shows; plain values go with the default.
void answerWith(const pw::Ref<EventArgs>& e, const char* name, const pw::Variant& value, int kind = pw::kPropertyLet)
{
    pw::invoke(e, QString::fromLatin1(name), kind, {value});
}

// A hook that notes its slot in calls and answers status.
ObjectInfo::Hook noting(QStringList& calls, const QString& slot, int32_t status = 0)
{
    // slot and status are copied into the hook, but calls is held by reference, so the list must
    // outlive any raise that can still run the hook.
    return [&calls, slot, status](pw::Ref<ObjectInfo>&, pw::Ref<EventArgs>&) {
        calls << slot;
        return status;
    };
}

// Member order matters: record is made by collection and client is bound to it, so collection has
// to be constructed first and destroyed last. The hooks set by hookEverySlot keep a reference to
// hookCalls, so a Fixture must stay where it was built and not be copied.
struct Fixture {
    EventCollection collection;
    pw::Ref<ObjectInfo> record = collection.Add("k", pw::makeRef<testsupport::EventSourceObject>());
    CollectionClient client{collection};
    QStringList hookCalls;

    void hookEverySlot()
    {
        // The cast relies on the hook slots being numbered from 0 without gaps up to
        // kHookSlotCount - 1. With each slot hooked, a raise that runs a wrong or an additional
        // hook shows up in hookCalls.
        for (int slot = 0; slot < kHookSlotCount; ++slot)
            record->SetHook(HookSlot(slot), noting(hookCalls, hookSlotName(HookSlot(slot))));
    }
};

}  // namespace

// Drives the raise methods from one table. Each row with a raise gets a fresh fixture with all
// slots hooked, and the test then compares four things: the hook that ran, the dispatch id and
// arguments of the event, the EventFire that followed, and the control's parameters after the
// write-back.
TEST(EventRaising, EveryEventWithItsIdClassHookAndWriteBack)
{
    using S = pw::Ref<ObjectInfo>;
    using Answer = std::function<void(const pw::Ref<EventArgs>&)>;
    using Raise = std::function<QString(EventCollection&, S&)>;
    const Answer nothing = [](const pw::Ref<EventArgs>&) {};
    // Adapts the raise methods that take nothing but the sender. They have no parameter to write
    // back, so the adapter answers an empty string, which matches an empty after column. The inner
    // lambda copies the member pointer because the outer parameter is gone when the row runs.
    const auto plain = [](void (EventCollection::*raise)(S&)) -> Raise {
        return [raise](EventCollection& c, S& s) {
            (c.*raise)(s);
            return QString();
        };
    };
    // The rows' lambdas hold data, replaced and source by reference, so these must live until the
    // loop below has ended.
    const pw::Ref<pw::DragData> data = dataWithText("in"), replaced = dataWithText("out");
    const pw::Ref<pw::Object> source = pw::makeRef<testsupport::EventSourceObject>();

    // event and fireName differ for two rows: Resize2 reaches EventFire as Resize, and Validate2
    // as Validate. argsClass is the argument object's text when the event arrives, before answer
    // has run.
    struct Row {
        const char* event;
        int32_t id;
        const char* argsClass;
        const char* hook;  // "" for none
        const char* fireName;
        Answer answer;  // what the event's handler writes
        Raise raise;    // answers the control's parameters after the raise
        const char* after;
    };
    // The rows stand in the order of their ids, 1 to 39. An empty hook column is a claim too:
    // although all slots are hooked, that event must run none of them.
    const Row rows[] = {
        {"Change", 1, "ChangeEventArgs[]", "Change", "Change", nothing, plain(&EventCollection::RaiseChange), ""},
        {"Click", 2, "ClickEventArgs[]", "Click", "Click", nothing, plain(&EventCollection::RaiseClick), ""},
        {"DblClick", 3, "DblClickEventArgs[]", "DblClick", "DblClick", nothing, plain(&EventCollection::RaiseDblClick),
         ""},
        {"DropDown", 4, "DropDownEventArgs[]", "DropDown", "DropDown", nothing, plain(&EventCollection::RaiseDropDown),
         ""},
        {"Paint", 5, "PaintEventArgs[]", "Paint", "Paint", nothing, plain(&EventCollection::RaisePaint), ""},
        {"PathChange", 6, "PathChangeEventArgs[]", "", "PathChange", nothing, plain(&EventCollection::RaisePathChange),
         ""},
        {"PatternChange", 7, "PatternChangeEventArgs[]", "", "PatternChange", nothing,
         plain(&EventCollection::RaisePatternChange), ""},
        {"Reposition", 8, "RepositionEventArgs[]", "", "Reposition", nothing, plain(&EventCollection::RaiseReposition),
         ""},
        {"Resize", 9, "ResizeEventArgs[]", "Resize", "Resize", nothing, plain(&EventCollection::RaiseResize), ""},
        {"Scroll", 10, "ScrollEventArgs[]", "", "Scroll", nothing, plain(&EventCollection::RaiseScroll), ""},
        {"Timer", 11, "TimerEventArgs[]", "Timer", "Timer", nothing, plain(&EventCollection::RaiseTimer), ""},
        {"GotFocus", 12, "GotFocusEventArgs[]", "GotFocus", "GotFocus", nothing, plain(&EventCollection::RaiseGotFocus),
         ""},
        {"LostFocus", 13, "LostFocusEventArgs[]", "LostFocus", "LostFocus", nothing,
         plain(&EventCollection::RaiseLostFocus), ""},
        {"LinkNotify", 14, "LinkNotifyEventArgs[]", "", "LinkNotify", nothing, plain(&EventCollection::RaiseLinkNotify),
         ""},
        {"LinkClose", 15, "LinkCloseEventArgs[]", "", "LinkClose", nothing, plain(&EventCollection::RaiseLinkClose), ""},
        {"DragDrop", 16, "DragEventArgs[Object, 1.5, 2.5]", "DragDrop", "DragDrop",
         [](const pw::Ref<EventArgs>& e) { answerWith(e, "State", 2); },
         [&](EventCollection& c, S& s) {
             // The answer writes State, but this raise has no parameter to take it, so nothing is
             // reported back. The argument text likewise has three items here and four for
             // DragOver.
             c.RaiseDragDrop(s, source, 1.5f, 2.5f);
             return QString();
         },
         ""},
        {"DragOver", 17, "DragEventArgs[Object, 1, 2, 0]", "DragOver", "DragOver",
         [](const pw::Ref<EventArgs>& e) { answerWith(e, "State", 65538); },
         [&](EventCollection& c, S& s) {
             // The answer 65538 is 65536 + 2, and the int16_t parameter ends up as 2: the low 16
             // bits are kept and no overflow is raised.
             int16_t state = 0;
             c.RaiseDragOver(s, source, 1, 2, state);
             return QStringLiteral("State=%1").arg(state);
         },
         "State=2"},
        {"Error", 18, "ErrorEventArgs[3021, 1]", "", "Error",
         [](const pw::Ref<EventArgs>& e) { answerWith(e, "Response", 70000); },
         [](EventCollection& c, S& s) {
             // 70000 - 65536 = 4464, so the answer arrives cut to 16 bits. KeyPress treats the
             // same number differently: there, written by LetItem, it ends the raise with
             // pw::err::kOverflow.
             int16_t response = 1;
             c.RaiseError(s, 3021, response);
             return QStringLiteral("Response=%1").arg(response);
         },
         "Response=4464"},
        {"ItemCheck", 19, "ItemCheckEventArgs[4]", "ItemCheck", "ItemCheck", nothing,
         [](EventCollection& c, S& s) {
             c.RaiseItemCheck(s, 4);
             return QString();
         },
         ""},
        {"KeyDown", 20, "KeyEventArgs[65, 2]", "KeyDown", "KeyDown",
         [](const pw::Ref<EventArgs>& e) { e->LetItem(0, 0); },
         [](EventCollection& c, S& s) {
             // The key code is passed by value, so the 0 that the handler puts in item 0 cannot
             // reach the caller, unlike the KeyPress row, whose key is a reference.
             c.RaiseKeyDown(s, 65, 2);
             return QString();
         },
         ""},
        {"KeyUp", 21, "KeyEventArgs[65, 0]", "KeyUp", "KeyUp", nothing,
         [](EventCollection& c, S& s) {
             c.RaiseKeyUp(s, 65, 0);
             return QString();
         },
         ""},
        {"KeyPress", 22, "KeyPressEventArgs[97]", "KeyPress", "KeyPress",
         [](const pw::Ref<EventArgs>& e) { answerWith(e, "KeyAscii", 0); },
         [](EventCollection& c, S& s) {
             // The key is passed by reference: 97 goes in, the handler answers 0, and the variable
             // reads 0 once the raise returns.
             int16_t key = 97;
             c.RaiseKeyPress(s, key);
             return QStringLiteral("KeyAscii=%1").arg(key);
         },
         "KeyAscii=0"},
        {"LinkError", 23, "LinkErrorEventArgs[7]", "", "LinkError", nothing,
         [](EventCollection& c, S& s) {
             c.RaiseLinkError(s, 7);
             return QString();
         },
         ""},
        {"LinkOpen", 24, "CancelEventArgs[0]", "", "LinkOpen",
         [](const pw::Ref<EventArgs>& e) { answerWith(e, "Cancel", true); },
         [](EventCollection& c, S& s) {
             // The parameter is an int16_t, and the answer true arrives in it as 1. Save in the
             // Validate2 row is an int16_t as well but receives -1 for true, so the two must not
             // be merged into one conversion.
             int16_t cancel = 0;
             c.RaiseLinkOpen(s, cancel);
             return QStringLiteral("Cancel=%1").arg(cancel);
         },
         "Cancel=1"},
        {"MouseDown", 25, "MouseEventArgs[1, 2, 3, 4]", "MouseDown", "MouseDown", nothing,
         [](EventCollection& c, S& s) {
             c.RaiseMouseDown(s, 1, 2, 3, 4);
             return QString();
         },
         ""},
        {"MouseUp", 26, "MouseEventArgs[1, 0, 3, 4]", "MouseUp", "MouseUp", nothing,
         [](EventCollection& c, S& s) {
             c.RaiseMouseUp(s, 1, 0, 3, 4);
             return QString();
         },
         ""},
        {"MouseMove", 27, "MouseEventArgs[0, 0, 3, 4]", "MouseMove", "MouseMove", nothing,
         [](EventCollection& c, S& s) {
             c.RaiseMouseMove(s, 0, 0, 3, 4);
             return QString();
         },
         ""},
        {"ObjectMove", 28, "ObjectMoveEventArgs[1, 2, 3, 4]", "", "ObjectMove", nothing,
         [](EventCollection& c, S& s) {
             c.RaiseObjectMove(s, 1, 2, 3, 4);
             return QString();
         },
         ""},
        {"OLECompleteDrag", 29, "OLECompleteDragEventArgs[1]", "OLECompleteDrag", "OLECompleteDrag",
         [](const pw::Ref<EventArgs>& e) { answerWith(e, "Effect", 70000); },
         [](EventCollection& c, S& s) {
             // Effect is an int32_t, so 70000 comes back whole, where the 16-bit parameters of
             // other rows would cut it.
             int32_t effect = 1;
             c.RaiseOLECompleteDrag(s, effect);
             return QStringLiteral("Effect=%1").arg(effect);
         },
         "Effect=70000"},
        {"OLEDragDrop", 30, "OLEDragEventArgs[Object, 1, 1, 0, 5, 6]", "OLEDragDrop", "OLEDragDrop",
         [](const pw::Ref<EventArgs>& e) { answerWith(e, "Effect", 70000); },
         [&](EventCollection& c, S& s) {
             int32_t effect = 1;
             c.RaiseOLEDragDrop(s, data, effect, 1, 0, 5, 6);
             return QStringLiteral("Effect=%1").arg(effect);
         },
         "Effect=70000"},
        {"OLEDragOver", 31, "OLEDragEventArgs[Object, 1, 1, 0, 5, 6, 2]", "OLEDragOver", "OLEDragOver",
         [](const pw::Ref<EventArgs>& e) {
             answerWith(e, "Effect", 0);
             e->LetItem(6, 65537);
         },
         [&](EventCollection& c, S& s) {
             // Two answers return from one raise by different routes: Effect is set by name to 0,
             // and the state by its index 6, the seventh item. 65537 is 65536 + 1, which leaves 1
             // in the int16_t.
             int32_t effect = 1;
             int16_t state = 2;
             c.RaiseOLEDragOver(s, data, effect, 1, 0, 5, 6, state);
             return QStringLiteral("Effect=%1 State=%2").arg(effect).arg(state);
         },
         "Effect=0 State=1"},
        {"OLEGiveFeedback", 32, "OLEGiveFeedbackEventArgs[1, True]", "OLEGiveFeedback", "OLEGiveFeedback",
         [](const pw::Ref<EventArgs>& e) {
             answerWith(e, "Effect", 2);
             answerWith(e, "DefaultCursors", false);
         },
         [](EventCollection& c, S& s) {
             // The bool goes back as a bool; it is formatted as a number, so false reads as 0 in
             // the after column.
             int32_t effect = 1;
             bool cursors = true;
             c.RaiseOLEGiveFeedback(s, effect, cursors);
             return QStringLiteral("Effect=%1 DefaultCursors=%2").arg(effect).arg(cursors);
         },
         "Effect=2 DefaultCursors=0"},
        {"OLESetData", 33, "OLESetDataEventArgs[Object, 1]", "OLESetData", "OLESetData",
         [&](const pw::Ref<EventArgs>& e) {
             answerWith(e, "Data", pw::Ref<pw::Object>(replaced), pw::kPropertySet);
             answerWith(e, "DataFormat", 7);
         },
         [&](EventCollection& c, S& s) {
             // The raise may replace the reference it is given, so it gets a copy. Passing data
             // itself would leave the replacement in place for the OLEStartDrag row. The
             // comparison with replaced checks that the handler's very object came back, not one
             // with equal text.
             pw::Ref<pw::DragData> d = data;
             int16_t format = 1;
             c.RaiseOLESetData(s, d, format);
             return QStringLiteral("Data=%1 DataFormat=%2").arg(d == replaced).arg(format);
         },
         "Data=1 DataFormat=7"},
        {"OLEStartDrag", 34, "OLEStartDragEventArgs[Object, 3]", "OLEStartDrag", "OLEStartDrag",
         [](const pw::Ref<EventArgs>& e) { answerWith(e, "AllowedEffects", 70001); },
         [&](EventCollection& c, S& s) {
             int32_t allowed = 3;
             c.RaiseOLEStartDrag(s, data, allowed);
             return QStringLiteral("AllowedEffects=%1").arg(allowed);
         },
         "AllowedEffects=70001"},
        {"Resize2", 35, "Resize2EventArgs[10, 20]", "", "Resize",
         [](const pw::Ref<EventArgs>& e) { answerWith(e, "HeightNew", 5); },
         [](EventCollection& c, S& s) {
             // Both sizes are passed by value, so the handler's HeightNew of 5 has nowhere to go.
             // The event arrives as Resize2 but EventFire names it Resize, and the Resize hook
             // stays silent even though its slot is filled.
             c.RaiseResize2(s, 10, 20);
             return QString();
         },
         ""},
        {"Updated", 36, "UpdatedEventArgs[1]", "", "Updated", [](const pw::Ref<EventArgs>& e) { answerWith(e, "Code", 65539); },
         [](EventCollection& c, S& s) {
             int16_t code = 1;
             c.RaiseUpdated(s, code);
             return QStringLiteral("Code=%1").arg(code);
         },
         "Code=3"},
        {"Validate", 37, "CancelEventArgs[False]", "Validate", "Validate",
         [](const pw::Ref<EventArgs>& e) { answerWith(e, "Cancel", true); },
         [](EventCollection& c, S& s) {
             bool cancel = false;
             c.RaiseValidate(s, cancel);
             return QStringLiteral("Cancel=%1").arg(cancel);
         },
         "Cancel=1"},
        {"Validate2", 38, "Validate2EventArgs[1, 0]", "", "Validate",
         [](const pw::Ref<EventArgs>& e) {
             answerWith(e, "Action", 65538);
             answerWith(e, "Save", true);
         },
         [](EventCollection& c, S& s) {
             // 65538 comes back as 2, its low 16 bits, and true comes back as -1 in save. As with
             // Resize2, EventFire gets the shorter name, and the Validate hook is not run.
             int16_t action = 1, save = 0;
             c.RaiseValidate2(s, action, save);
             return QStringLiteral("Action=%1 Save=%2").arg(action).arg(save);
         },
         "Action=2 Save=-1"},
        {"EventFire", 39, "", "", "", nothing, nullptr, ""},
    };
    // Guards the table itself: a row dropped or added by mistake fails here before the loop runs.
    ASSERT_EQ(std::size(rows), 39u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.event);
        EXPECT_EQ(EventCollection::eventTable().idOfName(row.event), row.id);
        // EventFire has no raise of its own in this table, so only its id is compared; it is seen
        // as the second event of the other rows.
        if (!row.raise) continue;
        Fixture f;
        f.hookEverySlot();
        // The callback runs for EventFire as well. Without the name test the answer would be
        // written a second time there, and the row would no longer show that the event's own
        // handler is enough.
        f.client.answer([&](const QString& event, pw::Ref<ObjectInfo>&, pw::Ref<EventArgs>& e) {
            if (event == row.event) row.answer(e);
        });
        // The raise takes the sender by non-const reference and can replace it, so it gets a local
        // copy and the fixture's record stays as it is.
        pw::Ref<ObjectInfo> sender = f.record;
        // This expectation performs the raise; the checks below read what it left in hookCalls and
        // in the client, so it has to stay first.
        EXPECT_EQ(row.raise(f.collection, sender), row.after);
        EXPECT_EQ(f.hookCalls, *row.hook ? QStringList{row.hook} : QStringList());
        // Being an ASSERT, it stops the test before events()[0] is read from an empty list. The
        // exact count of two is asserted further down, before events()[1] is read.
        ASSERT_GE(f.client.events().size(), 1u);
        EXPECT_EQ(f.client.events()[0].dispId, row.id);
        EXPECT_EQ(f.client.lines()[0], QStringLiteral("%1#%2(k, %3)").arg(row.event).arg(row.id).arg(row.argsClass));
        ASSERT_EQ(f.client.events().size(), 2u);
        EXPECT_EQ(f.client.events()[1].dispId, 39);
        // Only the start of the line is compared, because by now the handler's answer has changed
        // the argument object: a KeyPress that arrived with 97 reaches EventFire with 0.
        EXPECT_TRUE(f.client.lines()[1].startsWith(QStringLiteral("EventFire#39(k, %1, ").arg(row.fireName)))
            << f.client.lines()[1].toStdString();
    }
}

// The handler and all hooks are in place and would turn the key into 0, so a key still at 65 and
// two empty lists show that the raise stopped before either was reached.
TEST(EventRaising, WithTheSwitchOffNothingIsRaisedOrWrittenBack)
{
    Fixture f;
    f.hookEverySlot();
    f.client.answer([](const QString&, pw::Ref<ObjectInfo>&, pw::Ref<EventArgs>& e) { e->LetItem(0, 0); });
    f.collection.LetBeginRaiseEvent(false);
    pw::Ref<ObjectInfo> sender = f.record;
    int16_t key = 65;
    f.collection.RaiseKeyPress(sender, key);
    f.collection.RaiseGotFocus(sender);
    f.collection.RaiseLostFocus(sender);
    EXPECT_EQ(key, 65);
    EXPECT_TRUE(f.client.lines().isEmpty());
    EXPECT_TRUE(f.hookCalls.isEmpty());

    // The same handler now does answer 0, which shows that the silence above came from the switch
    // and that turning it back on takes effect at once.
    f.collection.LetBeginRaiseEvent(true);
    f.collection.RaiseKeyPress(sender, key);
    EXPECT_EQ(key, 0);
}

// Gives the format of the recorded lines: event name, # and dispatch id, then the record's key and
// the argument object. EventFire has the event's name between the key and the arguments.
TEST(EventRaising, AClickReachesItsHandlersThenEventFire)
{
    Fixture f;
    pw::Ref<ObjectInfo> sender = f.record;
    f.collection.RaiseClick(sender);
    EXPECT_EQ(f.client.lines(), (QStringList{"Click#2(k, ClickEventArgs[])", "EventFire#39(k, Click, ClickEventArgs[])"}));
}

TEST(EventRaising, HandledStopsOnlyEventFire)
{
    Fixture f;
    pw::Ref<ObjectInfo> sender = f.record;
    // The hook runs before the event's handlers, yet marking the arguments handled there does not
    // hold back Click itself; it is looked at only when EventFire is due.
    f.record->SetHook(HookSlot::Click, [](pw::Ref<ObjectInfo>&, pw::Ref<EventArgs>& e) {
        e->LetHandled(true);
        return 0;
    });
    f.collection.RaiseClick(sender);
    EXPECT_EQ(f.client.lines(), QStringList{"Click#2(k, ClickEventArgs[])"});

    // A handler of the event that marks it handled: the same.
    f.client.clear();
    f.record->ClearHook(HookSlot::Click);
    f.client.answer([](const QString&, pw::Ref<ObjectInfo>&, pw::Ref<EventArgs>& e) { e->LetHandled(true); });
    f.collection.RaiseDblClick(sender);
    EXPECT_EQ(f.client.lines(), QStringList{"DblClick#3(k, DblClickEventArgs[])"});

    // What EventFire's handlers write still goes back.
    f.client.clear();
    // The KeyPress handler leaves the key at 65 and only EventFire's handler writes 0. The key can
    // read 0 afterwards only if the write-back comes after EventFire.
    f.client.answer([](const QString& event, pw::Ref<ObjectInfo>&, pw::Ref<EventArgs>& e) {
        if (event == "EventFire") e->LetItem(0, 0);
    });
    int16_t key = 65;
    f.collection.RaiseKeyPress(sender, key);
    EXPECT_EQ(key, 0);
}

// Shows the two places where a raise can fail, before the handlers and after them, and that in
// both cases the control's variable keeps its old value.
TEST(EventRaising, ANegativeHookStatusEndsTheRaiseWithThatError)
{
    Fixture f;
    // The hook writes 0 before it fails, so a key still at 65 proves that the write-back was
    // skipped. The negative status itself becomes the error the caller sees, and no handler has
    // been called by then.
    f.record->SetHook(HookSlot::KeyPress, [](pw::Ref<ObjectInfo>&, pw::Ref<EventArgs>& e) {
        e->LetItem(0, 0);
        return -7;
    });
    pw::Ref<ObjectInfo> sender = f.record;
    int16_t key = 65;
    EXPECT_EQ(errorOf([&] { f.collection.RaiseKeyPress(sender, key); }), -7);
    EXPECT_EQ(key, 65);
    EXPECT_TRUE(f.client.lines().isEmpty());

    // An answer that does not fit the control's parameter ends the raise at
    // the write-back, after EventFire.
    f.record->ClearHook(HookSlot::KeyPress);
    // The item accepts 70000, but an int16_t ends at 32767, so the failure comes only when the
    // value is moved into key. The two recorded lines confirm that KeyPress and EventFire had both
    // been delivered.
    f.client.answer([](const QString&, pw::Ref<ObjectInfo>&, pw::Ref<EventArgs>& e) { e->LetItem(0, 70000); });
    EXPECT_EQ(errorOf([&] { f.collection.RaiseKeyPress(sender, key); }), pw::err::kOverflow);
    EXPECT_EQ(key, 65);
    EXPECT_EQ(f.client.lines().size(), 2);
}

TEST(EventRaising, AHookMayReplaceTheSenderAndTheArgumentObject)
{
    Fixture f;
    // This record is not added to the collection: a replacement sender needs no place there. The
    // name in its connection record is the key that shows up in the recorded lines.
    const auto other = pw::makeRef<ObjectInfo>();
    other->SetConnectionRecord({nullptr, "other", {}, {}});
    f.record->SetHook(HookSlot::KeyPress, [&](pw::Ref<ObjectInfo>& s, pw::Ref<EventArgs>& e) {
        s = other;
        auto fresh = pw::makeRef<KeyPressEventArgs>();
        fresh->SetArgs(pw::Array::fromList({int16_t(66)}));
        e = fresh;
        // A positive status is no error: the raise goes on, just as with 0.
        return 1;
    });
    pw::Ref<ObjectInfo> sender = f.record;
    int16_t key = 65;
    f.collection.RaiseKeyPress(sender, key);
    EXPECT_EQ(f.client.lines(), (QStringList{"KeyPress#22(other, KeyPressEventArgs[66])",
                                             "EventFire#39(other, KeyPress, KeyPressEventArgs[66])"}));
    // The write-back reads the object the hook put in place, so the control gets 66 and not the 65
    // it started with.
    EXPECT_EQ(key, 66);
    EXPECT_EQ(sender, other);  // left in the caller's reference
}

// Tries three bad replacements (an argument object of another class, no argument object, no
// sender) at three points: in the hook, in the event's handler and in EventFire's handler. The
// references are checked after each of these, so a bad one is caught before the next step can use
// it.
TEST(EventRaising, AReplacementOfTheWrongClassOrNothingIsATypeMismatch)
{
    using Swap = std::function<void(pw::Ref<ObjectInfo>&, pw::Ref<EventArgs>&)>;
    const Swap swaps[] = {
        [](pw::Ref<ObjectInfo>&, pw::Ref<EventArgs>& e) { e = pw::makeRef<KeyEventArgs>(); },
        [](pw::Ref<ObjectInfo>&, pw::Ref<EventArgs>& e) { e = nullptr; },
        [](pw::Ref<ObjectInfo>& s, pw::Ref<EventArgs>&) { s = nullptr; },
    };
    for (const Swap& swap : swaps) {
        // By the hook.
        {
            Fixture f;
            f.record->SetHook(HookSlot::KeyPress, [&](pw::Ref<ObjectInfo>& s, pw::Ref<EventArgs>& e) {
                swap(s, e);
                return 0;
            });
            pw::Ref<ObjectInfo> sender = f.record;
            int16_t key = 65;
            EXPECT_EQ(errorOf([&] { f.collection.RaiseKeyPress(sender, key); }), pw::err::kTypeMismatch);
            EXPECT_TRUE(f.client.lines().isEmpty());
            // The caller's reference stays as it was when the check fails, even for the swap that
            // nulls the sender; a valid replacement would have been left in it.
            EXPECT_EQ(sender, f.record);
        }
        // By a handler of the event, and of EventFire.
        for (const char* in : {"KeyPress", "EventFire"}) {
            Fixture f;
            f.client.answer([&](const QString& event, pw::Ref<ObjectInfo>& s, pw::Ref<EventArgs>& e) {
                if (event == in) swap(s, e);
            });
            pw::Ref<ObjectInfo> sender = f.record;
            int16_t key = 65;
            // The hook has already put 0 in the arguments when a handler swaps something. The key
            // must still be 65, so a failed check leaves no part of the answer written back.
            f.record->SetHook(HookSlot::KeyPress, [](pw::Ref<ObjectInfo>&, pw::Ref<EventArgs>& e) {
                e->LetItem(0, 0);
                return 0;
            });
            EXPECT_EQ(errorOf([&] { f.collection.RaiseKeyPress(sender, key); }), pw::err::kTypeMismatch) << in;
            EXPECT_EQ(key, 65) << in;
        }
    }
    // A value that is no object at all.
    Fixture f;
    // answerRaw gives access to the argument array itself, where args[0] is the sender. This
    // allows a string there, which the typed callback with its references could not express.
    f.client.answerRaw([](const QString&, pw::Args& args) { args[0] = QStringLiteral("sender"); });
    pw::Ref<ObjectInfo> sender = f.record;
    EXPECT_EQ(errorOf([&] { f.collection.RaiseClick(sender); }), pw::err::kTypeMismatch);
}

// A handler of the outer KeyPress raises KeyPress for a second record before it answers. The inner
// raise runs to its end first, 10 becoming 11 through its hook; then the outer handler writes 98
// over 97. State shared between raises would show as a wrong hook, key or value in the lines
// below.
TEST(EventRaising, ANestedRaiseKeepsItsOwnHookSenderAndTargets)
{
    Fixture f;
    const pw::Ref<ObjectInfo> inner = f.collection.Add("inner", pw::makeRef<testsupport::EventSourceObject>());
    QStringList hooks;
    int16_t innerKey = 10;
    f.record->SetHook(HookSlot::KeyPress, [&](pw::Ref<ObjectInfo>&, pw::Ref<EventArgs>&) {
        hooks << "outer";
        return 0;
    });
    inner->SetHook(HookSlot::KeyPress, [&](pw::Ref<ObjectInfo>&, pw::Ref<EventArgs>& e) {
        hooks << "inner";
        e->LetItem(0, 11);
        return 0;
    });
    f.client.answer([&](const QString& event, pw::Ref<ObjectInfo>& s, pw::Ref<EventArgs>& e) {
        // Restricts the nested raise to the outer record's KeyPress. Without the sender test the
        // inner KeyPress would raise itself again without end.
        if (event != "KeyPress" || s != f.record) return;
        pw::Ref<ObjectInfo> innerSender = inner;
        f.collection.RaiseKeyPress(innerSender, innerKey);
        e->LetItem(0, 98);
    });
    pw::Ref<ObjectInfo> sender = f.record;
    int16_t key = 97;
    f.collection.RaiseKeyPress(sender, key);
    EXPECT_EQ(hooks, (QStringList{"outer", "inner"}));
    EXPECT_EQ(key, 98);
    EXPECT_EQ(innerKey, 11);
    EXPECT_EQ(f.client.lines(),
              (QStringList{"KeyPress#22(k, KeyPressEventArgs[97])", "KeyPress#22(inner, KeyPressEventArgs[11])",
                           "EventFire#39(inner, KeyPress, KeyPressEventArgs[11])",
                           "EventFire#39(k, KeyPress, KeyPressEventArgs[98])"}));
}

// A name counts as standard only together with its exact number of arguments, and letter case is
// ignored: OLEDragOver passes with 7 and fails with 6. Being in the event table is not enough, as
// Change with 0 arguments shows.
TEST(EventRaising, TheStandardEventsByNameAndCount)
{
    struct Case {
        const char* name;
        int32_t count;
        bool standard;
    };
    const Case cases[] = {
        {"Click", 0, true},       {"click", 0, true},        {"Click", 1, false},        {"KeyPress", 1, true},
        {"OLEDragOver", 7, true}, {"OLEDragOver", 6, false}, {"oledragdrop", 6, true},   {"Validate", 1, true},
        {"Change", 0, false},     {"ObjectEvent", 1, false}, {"MouseMove", 4, true},     {"", 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(EventCollection::IsStandardEvent(c.name, c.count), c.standard) << c.name;
}

TEST(EventRaising, ANamedEventOutsideTheTableGivesOnlyEventFire)
{
    Fixture f;
    f.client.answer([](const QString&, pw::Ref<ObjectInfo>&, pw::Ref<EventArgs>& e) { e->LetItem(1, 42); });
    pw::Ref<ObjectInfo> sender = f.record;
    std::vector<pw::Variant> args{QStringLiteral("a"), 1};
    // Starts as true so that the false expected below must have been set by the call.
    bool standard = true;
    const pw::Ref<EventArgs> e = f.collection.RaiseNamedEvent(sender, "Custom", 2, args, standard);
    EXPECT_FALSE(standard);
    EXPECT_EQ(f.client.lines(), QStringList{"EventFire#39(k, Custom, Custom[a, 1])"});
    EXPECT_EQ(e->ToString(), "Custom");
    ASSERT_EQ(args.size(), 2u);
    // The handler wrote 42 to item 1 of the argument object, and the raise copied it into the
    // caller's vector. For a standard event the vector is left alone.
    EXPECT_EQ(args[1].toLong(), 42);

    // A Click with an argument is not the standard Click.
    f.client.clear();
    std::vector<pw::Variant> one{1};
    f.collection.RaiseNamedEvent(sender, "Click", 1, one, standard);
    EXPECT_FALSE(standard);
    EXPECT_EQ(f.client.lines(), QStringList{"EventFire#39(k, Click, Click[1])"});

    // One without a hook of its own is passed over with its errors: the
    // failing hook, then a handler that fails.
    f.client.clear();
    // The name change finds the Change hook in spite of its lower case. The hook sets item 0 to 5
    // and fails with -1; EventFire still comes, with [5, 0]; its handler sets item 1 to 6 and then
    // raises. Neither error reaches the caller, and both values are in the vector at the end.
    QStringList calls;
    f.record->SetHook(HookSlot::Change, [&](pw::Ref<ObjectInfo>&, pw::Ref<EventArgs>& e) {
        calls << e->ToString();
        e->LetItem(0, 5);
        return -1;
    });
    f.client.answer([](const QString&, pw::Ref<ObjectInfo>&, pw::Ref<EventArgs>& e) {
        e->LetItem(1, 6);
        pw::raise(5);
    });
    std::vector<pw::Variant> two{0, 0};
    f.collection.RaiseNamedEvent(sender, "change", 2, two, standard);
    EXPECT_EQ(calls, QStringList{"change"});
    EXPECT_EQ(f.client.lines(), QStringList{"EventFire#39(k, change, change[5, 0])"});
    EXPECT_EQ(two[0].toLong(), 5);
    EXPECT_EQ(two[1].toLong(), 6);
}

// By name, a standard event runs its handlers first and its hook second, the reverse of the direct
// raise methods, with EventFire last in both. Code that relies on a hook seeing the arguments
// before the handlers must not go this way.
TEST(EventRaising, ANamedStandardEventIsOursWithItsHookAfterTheHandlers)
{
    Fixture f;
    QStringList order;
    f.record->SetHook(HookSlot::KeyPress, [&](pw::Ref<ObjectInfo>&, pw::Ref<EventArgs>& e) {
        order << "hook";
        e->LetItem(0, 0);
        return 0;
    });
    f.client.answer([&](const QString& event, pw::Ref<ObjectInfo>&, pw::Ref<EventArgs>&) { order << event; });
    pw::Ref<ObjectInfo> sender = f.record;
    std::vector<pw::Variant> args{int16_t(65)};
    bool standard = false;
    const pw::Ref<EventArgs> e = f.collection.RaiseNamedEvent(sender, "KeyPress", 1, args, standard);
    EXPECT_TRUE(standard);
    EXPECT_EQ(order, (QStringList{"KeyPress", "hook", "EventFire"}));
    EXPECT_EQ(e->ToString(), "KeyPressEventArgs");
    // The hook's 0 is found in the returned object, which is of the event's own class and not a
    // generic one carrying the event's name.
    EXPECT_EQ(e->Item(0).toLong(), 0);
    EXPECT_EQ(args[0].toLong(), 65);  // the caller reads the answers from e

    // A hook that marks it handled stops EventFire.
    order.clear();
    f.record->SetHook(HookSlot::Click, [&](pw::Ref<ObjectInfo>&, pw::Ref<EventArgs>& e) {
        order << "hook";
        e->LetHandled(true);
        return 0;
    });
    // A standard Click takes no arguments, so the vector is empty and the count 0; any other count
    // would make it a named event outside the standard set.
    std::vector<pw::Variant> none;
    f.collection.RaiseNamedEvent(sender, "Click", 0, none, standard);
    EXPECT_EQ(order, (QStringList{"Click", "hook"}));

    // A standard name in other letter case is raised by name only.
    f.client.clear();
    order.clear();
    // standard is true because that test ignores case, but no Click event is delivered. The hook
    // set above, which marks its event handled, does not hold back EventFire, which carries the
    // name just as it was given.
    f.collection.RaiseNamedEvent(sender, "CLICK", 0, none, standard);
    EXPECT_TRUE(standard);
    EXPECT_EQ(f.client.lines(), QStringList{"EventFire#39(k, CLICK, CLICK[])"});

    // A standard event's errors reach its caller.
    f.record->SetHook(HookSlot::Click, [](pw::Ref<ObjectInfo>&, pw::Ref<EventArgs>&) { return -3; });
    // The same kind of failing hook that is ignored for a non-standard event ends a standard one
    // with its status.
    EXPECT_EQ(errorOf([&] { f.collection.RaiseNamedEvent(sender, "Click", 0, none, standard); }), -3);
}

namespace {

// A component's event as its extender delivers it, and its values after.
pw::Ref<pw::controls::ExtenderEventInfo> extenderEvent(const QString& name, const std::vector<pw::Variant>& values)
{
    // The parameters are called p0, p1 and so on, which are not the names of the event's
    // properties. An answer that gets back to them must therefore have been matched by position,
    // not by name.
    std::vector<pw::Ref<pw::controls::ExtenderEventParameter>> params;
    for (size_t i = 0; i < values.size(); ++i)
        params.push_back(pw::makeRef<pw::controls::ExtenderEventParameter>(QStringLiteral("p%1").arg(i), values[i]));
    return pw::makeRef<pw::controls::ExtenderEventInfo>(name, std::move(params));
}

pw::Variant valueOf(const pw::Ref<pw::controls::ExtenderEventInfo>& info, int32_t index)
{
    return info->Item(index)->Value();
}

}  // namespace

// Sends component events through OnExtenderObjectEvent and reads the parameters afterwards.
// Standard events give back chosen parameters only, such as Cancel, KeyAscii and Effect; other
// events give back the whole argument array.
TEST(EventRaising, TheExtendersEventsGetTheirAnswersBack)
{
    Fixture f;
    f.client.answer([](const QString& event, pw::Ref<ObjectInfo>&, pw::Ref<EventArgs>& e) {
        if (event == "Validate") answerWith(e, "Cancel", true);
        if (event == "KeyPress") answerWith(e, "KeyAscii", 0);
        if (event == "OLEDragOver") {
            answerWith(e, "Effect", 0);
            e->LetItem(6, 1);  // no drag state goes back by this path
        }
        // Custom has no event of its own, so EventFire is the only place to answer it. The name
        // test on the argument object keeps this write away from the three standard events, whose
        // EventFire passes here too.
        if (event == "EventFire" && e->ToString() == "Custom") e->LetItem(1, QStringLiteral("answer"));
    });
    pw::Ref<ObjectInfo> sender = f.record;

    const auto validate = extenderEvent("Validate", {false});
    f.collection.OnExtenderObjectEvent(sender, *validate);
    EXPECT_TRUE(valueOf(validate, 0).sameAs(true));

    const auto key = extenderEvent("KeyPress", {int16_t(65)});
    f.collection.OnExtenderObjectEvent(sender, *key);
    // The handler wrote a plain 0, while the comparison is with int16_t(0), the type the parameter
    // came in with.
    EXPECT_TRUE(valueOf(key, 0).sameAs(int16_t(0)));

    // All seven parameters are needed. With six, OLEDragOver would not count as standard and its
    // values would take the path that Custom takes below.
    const auto over = extenderEvent("OLEDragOver", {pw::Ref<pw::Object>(dataWithText("x")), 1, int16_t(1), int16_t(0),
                                                    1.0f, 2.0f, int16_t(2)});
    f.collection.OnExtenderObjectEvent(sender, *over);
    EXPECT_TRUE(valueOf(over, 1).sameAs(0));
    // The handler set item 6 to 1, yet the parameter keeps its 2. The direct RaiseOLEDragOver does
    // return the state, so the two paths differ here.
    EXPECT_TRUE(valueOf(over, 6).sameAs(int16_t(2)));

    // Not standard: every parameter takes the array back.
    const auto custom = extenderEvent("Custom", {1, 2, 3});
    f.collection.OnExtenderObjectEvent(sender, *custom);
    EXPECT_TRUE(valueOf(custom, 1).sameAs(QStringLiteral("answer")));
    EXPECT_TRUE(valueOf(custom, 2).sameAs(3));

    // One EventFire for each of the four events raised above, standard or not.
    EXPECT_EQ(f.client.lines().filter("EventFire").size(), 4);
    f.collection.LetBeginRaiseEvent(false);
    f.client.clear();
    // The switch covers this entry point as well as the direct raise methods; the event object
    // from above can be sent again because only the recorded lines matter here.
    f.collection.OnExtenderObjectEvent(sender, *key);
    EXPECT_TRUE(f.client.lines().isEmpty());
}
