// The sinks of registered controls: each kind's events reach the
// collection by its row, answers reach the control's own variables, and a
// record outlives its collection safely.

#include "signalry/hub/EventCollection.h"

#include "CollectionClient.h"
#include "ControlDriver.h"
#include "WidgetApp.h"

#include "platform/DragData.h"
#include "platform/controls/Component.h"
#include "platform/controls/ControlEvents.h"
#include "platform/controls/ControlRegistry.h"

#include "TestSupport.h"

#include <QLineEdit>
#include <QMimeData>

#include <gtest/gtest.h>

using pw::controls::ControlKind;
using signalry::EventCollection;
using signalry::ObjectInfo;

namespace {

// The value a control passes for a parameter of that name.
pw::Variant parameterValue(const QString& name)
{
    // These names get 7.5, which a Single holds exactly, so an argument that passes through
    // unchanged can be compared without rounding.
    static const QStringList singles{"X", "Y", "Left", "Top", "Width", "Height", "HeightNew", "WidthNew"};
    if (singles.contains(name)) return pw::Variant(7.5f);
    if (name == "Source") return pw::Variant(nullptr);
    if (name == "Data") {
        // Built once and kept for the rest of the run, so the pointer handed to DragData stays
        // valid for as long as an event's argument may live.
        static QMimeData mime;
        return pw::Variant(pw::makeRef<pw::DragData>(&mime));
    }
    if (name == "Effect" || name == "AllowedEffects") return pw::Variant(int32_t(1));
    if (name == "Cancel" || name == "DefaultCursors") return pw::Variant(false);
    // The extender passes its component's events wrapped in one Info object. This one carries the
    // name "Click" and no parameters, which is why expectedEvent answers "Click" for ObjectEvent.
    if (name == "Info")
        return pw::Variant(pw::makeRef<pw::controls::ExtenderEventInfo>(
            "Click", std::vector<pw::Ref<pw::controls::ExtenderEventParameter>>{}));
    // Other names fall through to a 16-bit 1, among them the Action and Save that argumentsOf
    // substitutes for the data control's Validate.
    return pw::Variant(int16_t(1));
}

// Builds the arguments in the order of the event's parameter names, since a sink reads them by
// position. The names are looked up by event alone, so an event whose parameters depend on the
// kind has to be overridden here: Validate of a data control and Resize of an OLE container.
pw::Args argumentsOf(ControlKind kind, const QString& event)
{
    QStringList names = pw::controls::eventParameters(event);
    if (kind == ControlKind::Data && event == "Validate") names = {"Action", "Save"};
    if (kind == ControlKind::OleContainer && event == "Resize") names = {"HeightNew", "WidthNew"};
    pw::Args args;
    for (const QString& name : names) args.push_back(parameterValue(name));
    return args;
}

// The collection event each event of a kind's row becomes.
QString expectedEvent(ControlKind kind, const QString& event)
{
    // The same two kind-dependent events that argumentsOf overrides arrive under names of their
    // own, because their argument lists differ from those of the plain Validate and Resize.
    if (kind == ControlKind::Data && event == "Validate") return "Validate2";
    if (kind == ControlKind::OleContainer && event == "Resize") return "Resize2";
    if (event == "ObjectEvent") return "Click";  // the component's own event, by its name
    return event;
}

// Keeps the order and any repeats of the client's events, so comparing the result with a list
// catches a missing, a doubled and a misplaced event alike.
QStringList raisedOutsideEventFire(const testsupport::CollectionClient& client)
{
    QStringList names;
    for (const auto& e : client.events())
        if (e.name != "EventFire") names << e.name;
    return names;
}

// Each control gets the name "c", which does no harm: the collection files a control under the key
// given to Add and not under its name.
pw::Ref<pw::controls::WindowedControl> made(const char* progId, QWidget* parent)
{
    return pw::refCast<pw::controls::WindowedControl>(pw::controls::ControlRegistry::create(progId, parent, "c"));
}

}  // namespace

TEST(ControlSink, EachKindForwardsExactlyTheEventsOfItsRow)
{
    testsupport::ScopedWidgetApp app;
    // The loop relies on the kinds being numbered without gaps from 0 up to ControlExtender.
    // Collection, client and control are new in each pass, so no event of one kind can be counted
    // for the next.
    for (int32_t code = 0; code <= int32_t(ControlKind::ControlExtender); ++code) {
        const auto kind = ControlKind(code);
        SCOPED_TRACE(code);
        EventCollection c;
        testsupport::CollectionClient client(c);
        const auto control = pw::makeRef<testsupport::TestControl>(kind, nullptr, "c");
        const pw::Ref<ObjectInfo> record = c.Add("k", control);
        // Add answers nothing when it refuses an object, so the test has to stop here before the
        // record is used.
        ASSERT_TRUE(record);
        EXPECT_EQ(record->GetType(), code);
        QStringList expected;
        for (const QString& event : pw::controls::eventNames(kind)) {
            // raiseEvent can write answers into its arguments, so each event gets a fresh list.
            pw::Args args = argumentsOf(kind, event);
            control->raiseEvent(event, args);
            expected << expectedEvent(kind, event);
        }
        EXPECT_EQ(raisedOutsideEventFire(client), expected);
    }
}

// These two kinds are still registered and get a record with their own type code, but no sink is
// attached to them, so an event raised on them has nowhere to go.
TEST(ControlSink, LineAndShapeHoldTheControlAndRaiseNothing)
{
    testsupport::ScopedWidgetApp app;
    for (const auto& [kind, code] : {std::pair{ControlKind::Line, 16}, std::pair{ControlKind::Shape, 15}}) {
        EventCollection c;
        testsupport::CollectionClient client(c);
        const auto control = pw::makeRef<testsupport::TestControl>(kind, nullptr, "c");
        const pw::Ref<ObjectInfo> record = c.Add("k", control);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->GetType(), code);
        // Both sides are turned into pointers to the common base before they are compared, so the
        // test is one of identity.
        EXPECT_EQ(record->Object().get(), pw::Ref<pw::Object>(control).get());
        EXPECT_EQ(control->eventSource().sinkCount(), 0);
        pw::Args click;
        control->raiseEvent("Click", click);
        // Reads the client's lines directly instead of through raisedOutsideEventFire, so nothing
        // is filtered out before the check.
        EXPECT_TRUE(client.lines().isEmpty());
    }
}

TEST(ControlSink, AnAnsweredKeyAsciiReachesThePictureBoxAndZeroEatsTheKey)
{
    testsupport::ScopedWidgetApp app;
    testsupport::ControlDriver driver;
    EventCollection c;
    testsupport::CollectionClient client(c);
    const auto picture = made("VB.PictureBox", &driver.form());
    ASSERT_TRUE(c.Add("p", picture));
    // The handler captures this variable by reference, so assigning to it later changes what the
    // next key press is answered with.
    int16_t answer = 66;
    client.answer([&](const QString& event, pw::Ref<ObjectInfo>&, pw::Ref<signalry::EventArgs>& e) {
        if (event == "KeyPress") pw::refCast<signalry::KeyPressEventArgs>(e)->LetKeyAscii(answer);
    });
    for (const int16_t wanted : {int16_t(66), int16_t(0)}) {
        answer = wanted;
        // Starts at 65 again in each pass. With a list shared between passes, an answer left by
        // the first could be mistaken for one from the second.
        pw::Args args{pw::Variant(int16_t(65))};
        picture->raiseEvent("KeyPress", args);
        EXPECT_EQ(args[0].toInteger(), wanted);
    }

    // The same through a text box the user types into.
    const auto text = made("VB.TextBox", &driver.form());
    ASSERT_TRUE(c.Add("t", text));
    // Each typed "a" is replaced by "b", so "aa" becomes "bb". The third "a" is then answered with
    // 0 and dropped, which leaves the text at "bb".
    answer = 'b';
    testsupport::ControlDriver::type(*text, "aa");
    answer = 0;
    testsupport::ControlDriver::type(*text, "a");
    EXPECT_EQ(qobject_cast<QLineEdit*>(text->widget())->text(), "bb");
}

// DragDrop has three arguments and no state, so the handler's LetState(2) has no position to write
// to and all three must come back as they were. DragOver has a fourth argument, and there the
// written state has to reach the caller's list while the source stays the same object.
TEST(ControlSink, DragDropGoesByValueAndDragOverStoresItsSourceBack)
{
    testsupport::ScopedWidgetApp app;
    EventCollection c;
    testsupport::CollectionClient client(c);
    const auto control = pw::makeRef<testsupport::TestControl>(ControlKind::PictureBox, nullptr, "c");
    const auto dragged = pw::makeRef<testsupport::TestControl>(ControlKind::Label, nullptr, "d");
    ASSERT_TRUE(c.Add("k", control));
    client.answer([&](const QString& event, pw::Ref<ObjectInfo>&, pw::Ref<signalry::EventArgs>& e) {
        if (event == "DragDrop") pw::refCast<signalry::DragEventArgs>(e)->LetState(2);
    });
    pw::Args drop{pw::Variant(pw::Ref<pw::Object>(dragged)), pw::Variant(3.0f), pw::Variant(4.0f)};
    control->raiseEvent("DragDrop", drop);
    EXPECT_EQ(drop[0].toObject().get(), pw::Ref<pw::Object>(dragged).get());
    EXPECT_EQ(drop[1].toSingle(), 3.0f);
    EXPECT_EQ(drop[2].toSingle(), 4.0f);

    client.answer([&](const QString& event, pw::Ref<ObjectInfo>&, pw::Ref<signalry::EventArgs>& e) {
        if (event == "DragOver") pw::refCast<signalry::DragEventArgs>(e)->LetState(1);
    });
    // The state starts at 0, so the 1 found afterwards can only have come from the handler.
    pw::Args over{pw::Variant(pw::Ref<pw::Object>(dragged)), pw::Variant(3.0f), pw::Variant(4.0f),
                  pw::Variant(int16_t(0))};
    control->raiseEvent("DragOver", over);
    EXPECT_EQ(over[0].toObject().get(), pw::Ref<pw::Object>(dragged).get());
    EXPECT_EQ(over[3].toInteger(), 1);
}

// Removal takes the entry out of the collection but doesn't cut the connection, which belongs to
// the record. Whoever still holds the record therefore keeps events flowing until the collection
// itself ends or the record is released.
TEST(ControlSink, AKeptRecordForwardsAfterRemoveAndNothingOnceTheCollectionEnds)
{
    testsupport::ScopedWidgetApp app;
    const auto control = pw::makeRef<testsupport::TestControl>(ControlKind::TextBox, nullptr, "c");
    pw::Ref<ObjectInfo> kept;
    {
        const auto c = pw::makeRef<EventCollection>();
        // Declared after the collection and so destroyed before it, which the client needs because
        // it works on a reference to it.
        testsupport::CollectionClient client(*c);
        kept = c->Add("t", control);
        ASSERT_TRUE(kept);
        c->Remove(pw::Variant(QStringLiteral("t")));
        EXPECT_EQ(c->Count(), 0);
        pw::Args none;
        control->raiseEvent("Click", none);
        EXPECT_EQ(raisedOutsideEventFire(client), QStringList{"Click"});
    }
    // The collection has ended; the control's event completes unchanged.
    pw::Args key{pw::Variant(int16_t(65))};
    // The sink is still attached at this point but has no collection behind it. The event must
    // still report success and leave the key code at 65.
    EXPECT_TRUE(control->raiseEvent("KeyPress", key));
    EXPECT_EQ(key[0].toInteger(), 65);
    // The record's end ends its connection.
    kept = {};
    // The last reference to the record was dropped just before, so the control must have no sink
    // left.
    EXPECT_EQ(control->eventSource().sinkCount(), 0);
}

TEST(ControlSink, ASelectAllFocusHookSelectsTheWholeTextOfARegisteredTextBox)
{
    testsupport::ScopedWidgetApp app;
    testsupport::ControlDriver driver;
    EventCollection c;
    const auto text = made("VB.TextBox", &driver.form());
    const auto other = made("VB.TextBox", &driver.form());
    auto* edit = qobject_cast<QLineEdit*>(text->widget());
    // The cursor at 3 leaves nothing selected, and the focus goes to the other box first. The
    // later setFocus is then a real change of focus, and the selection can only come from the
    // hook.
    edit->setText("hello world");
    edit->setCursorPosition(3);
    other->widget()->setFocus();
    const pw::Ref<ObjectInfo> record = c.Add("t", text);
    ASSERT_TRUE(record);
    record->SetHook(signalry::HookSlot::GotFocus, [](pw::Ref<ObjectInfo>& sender, pw::Ref<signalry::EventArgs>&) {
        // The hook finds its control through the sender, so it needs no captures and would serve
        // any registered text box.
        const auto control = pw::refCast<pw::controls::WindowedControl>(sender->Object());
        qobject_cast<QLineEdit*>(control->widget())->selectAll();
        return 0;
    });
    edit->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(edit->selectedText(), "hello world");
}

namespace {

// A component whose widget takes the focus.
class FocusComponent : public pw::controls::Component {
public:
    FocusComponent() : Component({}) {}
    // The focus test needs a widget that accepts focus, which a plain QWidget doesn't do by
    // default.
    QWidget* createWidget(QWidget* parent) override { return new QLineEdit(parent); }
};

}  // namespace

// The focus is first put on the component so that there is something to lose. Moving it to the
// text box then raises Validate, the handler cancels, and the focus must end up where it was, with
// no LostFocus reported.
TEST(ExtenderSink, ValidateCancelledThroughTheCollectionKeepsTheFocusOnTheComponent)
{
    testsupport::ScopedWidgetApp app;
    testsupport::ControlDriver driver;
    const auto extender =
        pw::makeRef<pw::controls::ControlExtender>(pw::makeRef<FocusComponent>(), &driver.form(), "x");
    const auto other = made("VB.TextBox", &driver.form());
    other->Move(0, 60, pw::Variant(80), pw::Variant(20));
    EventCollection c;
    testsupport::CollectionClient client(c);
    ASSERT_TRUE(c.Add("x", extender));
    client.answer([](const QString& event, pw::Ref<ObjectInfo>&, pw::Ref<signalry::EventArgs>& e) {
        if (event == "Validate") pw::refCast<signalry::CancelEventArgs>(e)->LetCancel(true);
    });
    extender->widget()->setFocus();
    QApplication::processEvents();
    other->widget()->setFocus();
    // Pending events are run before anything is checked, so the test sees the settled focus and
    // not a state halfway through the move.
    QApplication::processEvents();
    EXPECT_TRUE(extender->widget()->hasFocus());
    QStringList names;
    // A client line starts with the event's name, and '#' separates it from the rest.
    for (const QString& line : client.lines()) names << line.section('#', 0, 0);
    EXPECT_TRUE(names.contains("Validate"));
    EXPECT_FALSE(names.contains("LostFocus"));
}
