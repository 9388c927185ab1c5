// The argument classes, read and written by name as form code and the work
// area's relay reach them.

#include "signalry/args/ArgumentClasses.h"
#include "signalry/hub/EventCollection.h"

#include "platform/Dispatch.h"
#include "platform/DragData.h"

#include <QMimeData>

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace signalry;

namespace {

using Maker = pw::Ref<EventArgs> (*)();
// Turns a class into a plain function of type Maker, so that a table row can name the class it
// tests. The object comes back as its base type, which makes the tests reach the typed members by
// name.
template <class E>
pw::Ref<EventArgs> make()
{
    return pw::makeRef<E>();
}

// Fills the object through the base class, so the typed members find their values only by position
// in the array.
pw::Ref<EventArgs> withArgs(Maker maker, const std::vector<pw::Variant>& args)
{
    pw::Ref<EventArgs> e = maker();
    e->SetArgs(pw::Array::fromList(args));
    return e;
}

// Reads a property through the late-bound call. Any args are the property's indexes, as for Item;
// a typed member takes none.
pw::Variant get(const pw::Ref<EventArgs>& e, const char* name, pw::Args args = {})
{
    return pw::invoke(e, QString::fromLatin1(name), pw::kPropertyGet, std::move(args));
}

// Writes a property through the same late-bound route; for the members used here the one argument
// is the new value.
void let(const pw::Ref<EventArgs>& e, const char* name, pw::Args args)
{
    pw::invoke(e, QString::fromLatin1(name), pw::kPropertyLet, std::move(args));
}

// Gives the type number beside the text, because a 16-bit 3 and a 32-bit 3 would print alike. An
// object is shown as a word instead of being converted to text.
QString shown(const pw::Variant& v)
{
    return QStringLiteral("type %1 value %2").arg(v.type()).arg(v.isObject() ? QStringLiteral("object") : v.toString());
}

pw::Ref<pw::Object> dragData()
{
    QMimeData mime;
    mime.setText(QStringLiteral("dragged"));
    return pw::makeRef<pw::DragData>(&mime);
}

}  // namespace

// A plain event has no argument class of its own: its object is a base EventArgs that carries the
// event's name, so "Click" shows as "ClickEventArgs". Without a name it is just "EventArgs".
// Reading an argument that isn't there answers Empty and doesn't raise.
TEST(EventArgs, APlainEventsObjectHasNoArguments)
{
    const pw::Ref<EventArgs> click = EventCollection::NewPlainEventArgs("Click");
    EXPECT_EQ(click->ToString(), "ClickEventArgs");
    EXPECT_EQ(click->Count(), 0);
    EXPECT_FALSE(click->GetArgs().isSized());
    EXPECT_TRUE(click->Item(0).isEmpty());
    EXPECT_EQ(pw::makeRef<EventArgs>()->ToString(), "EventArgs");
}

TEST(EventArgs, SetArgsKeepsACopyAndCountsIt)
{
    const auto e = pw::makeRef<EventArgs>();
    pw::Array three = pw::Array::fromList({1, QStringLiteral("two"), 3.5});
    e->SetArgs(three);
    // Changes the caller's array after the call. Item(0) must still be 1, which shows that the
    // object doesn't share the array.
    three.set(0, 99);
    EXPECT_EQ(e->Count(), 3);
    EXPECT_EQ(e->Item(0).toLong(), 1);
    EXPECT_EQ(e->Item(2).toDouble(), 3.5);
    // With three arguments the valid indexes are 0 to 2. A read at 3 or -1 answers Empty, and a
    // write there is ignored and doesn't enlarge the list.
    EXPECT_TRUE(e->Item(3).isEmpty());
    EXPECT_TRUE(e->Item(-1).isEmpty());
    e->LetItem(3, 7);
    e->LetItem(-1, 7);
    EXPECT_EQ(e->Count(), 3);

    // GetArgs answers a copy.
    pw::Array copy = e->GetArgs();
    EXPECT_EQ(copy.lbound(), 0);
    copy.set(1, QStringLiteral("changed"));
    EXPECT_EQ(e->Item(1).toString(), "two");
    // Changing the copy alone had no effect; the change arrives only when the whole array is set
    // again.
    e->SetArgs(copy);
    EXPECT_EQ(e->Item(1).toString(), "changed");

    // Never sized, or sized and empty: no arguments.
    e->SetArgs(pw::Array(pw::vt::Variant));
    EXPECT_EQ(e->Count(), 0);
    EXPECT_TRUE(e->Item(0).isEmpty());
    e->SetArgs(pw::Array::sized(pw::vt::Variant, 0, 0));
    EXPECT_EQ(e->Count(), 0);

    // Another lower bound is taken from the first element.
    pw::Array fromFive = pw::Array::sized(pw::vt::Variant, 5, 2);
    // The array has lower bound 5 and two elements, so its indexes are 5 and 6. Item counts from 0
    // whatever the source's bound was, so element 5 is read as Item(0), and GetArgs answers an
    // array that starts at 0.
    fromFive.set(5, QStringLiteral("first"));
    fromFive.set(6, QStringLiteral("second"));
    e->SetArgs(fromFive);
    EXPECT_EQ(e->Count(), 2);
    EXPECT_EQ(e->Item(0).toString(), "first");
    EXPECT_EQ(e->GetArgs().lbound(), 0);

    // By name, SetArgs takes an array and nothing else.
    pw::Args notArray{QStringLiteral("abc")};
    EXPECT_THROW(pw::invoke(*e, QStringLiteral("SetArgs"), pw::kMethod, notArray), pw::Error);
}

// Both references point to one object, so a flag set by name through the base must be seen by the
// typed method, and the reverse. The written 5 becomes True, as any number but zero does.
TEST(EventArgs, HandledIsOneFlagThroughEitherInterface)
{
    const pw::Ref<MouseEventArgs> typed = pw::makeRef<MouseEventArgs>();
    const pw::Ref<EventArgs> plain = typed;
    EXPECT_FALSE(typed->Handled());
    let(plain, "Handled", {int32_t(5)});  // any nonzero value
    EXPECT_TRUE(typed->Handled());
    typed->LetHandled(false);
    EXPECT_FALSE(get(plain, "Handled").toBool());
}

// Each row builds an object, writes one member if the row asks for it, then reads one member and
// compares. Reading back through Item instead of the typed member shows what was really stored,
// which can differ in type from what was written.
TEST(EventArgs, TypedMembersReadAndWriteTheirPositions)
{
    const pw::Ref<pw::Object> data = dragData();
    const pw::Ref<pw::Object> source = pw::makeRef<EventArgs>();
    // Button, modifiers, X and Y. Button 3 is 1 + 2, left and right, without the 4 of the middle
    // button. Modifiers 6 is 2 + 4, Control and Alt, without the 1 of Shift.
    const std::vector<pw::Variant> mouse{int16_t(3), int16_t(6), 1.5f, 2.5f};
    // The drag-over form has seven arguments: data, effect, button, modifiers, X, Y and the state.
    // State 0 is entering, 1 leaving and 2 over, and exactly one of the three flags is True for
    // each.
    const auto oleOver = [&](int16_t state) {
        return std::vector<pw::Variant>{data, 1, int16_t(1), int16_t(2), 3.0f, 4.0f, state};
    };
    // The drop form lacks the seventh argument, and the missing state reads as 2. It isn't the
    // same as a stored 2, though: IsLeave is True here along with IsOver, while a drag-over with
    // state 2 has IsLeave False.
    const std::vector<pw::Variant> oleDrop{data, 1, int16_t(4), int16_t(5), 3.0f, 4.0f};

    // When write is null, the written value is ignored. The readArgs are needed only where the
    // read takes an index, as the base's Item does.
    struct Case {
        const char* what;
        Maker maker;
        std::vector<pw::Variant> args;
        const char* write;  // nullptr: a read alone
        pw::Variant written;
        const char* read;
        pw::Args readArgs;
        pw::Variant expected;
    };
    // KeyAscii holds a double-byte character of code page 936 as a signed 16-bit number. 中 is D6
    // D0, or 54992, and 54992 - 65536 gives -10544. 文 is CE C4, or 52932, which gives -12604 and
    // must turn back into 文. Text longer than one character counts by its first alone, so "xy"
    // stores the code of x and 中文 that of 中. A character the code page lacks is stored as 63, the
    // question mark.
    const Case cases[] = {
        {"typed ToString", make<OLEDragEventArgs>, oleDrop, nullptr, {}, "ToString", {}, QStringLiteral("OLEDragEventArgs")},
        {"typed Count", make<OLEDragEventArgs>, oleDrop, nullptr, {}, "Count", {}, int32_t(6)},
        {"mouse button 3: left", make<MouseEventArgs>, mouse, nullptr, {}, "LeftBtnDown", {}, true},
        {"mouse button 3: right", make<MouseEventArgs>, mouse, nullptr, {}, "RightBtnDown", {}, true},
        {"mouse button 3: not middle", make<MouseEventArgs>, mouse, nullptr, {}, "MiddleBtnDown", {}, false},
        {"mouse modifiers 6: control", make<MouseEventArgs>, mouse, nullptr, {}, "Control", {}, true},
        {"mouse modifiers 6: alt", make<MouseEventArgs>, mouse, nullptr, {}, "Alt", {}, true},
        {"mouse modifiers 6: not shift", make<MouseEventArgs>, mouse, nullptr, {}, "Shift", {}, false},
        {"mouse button as 32-bit", make<MouseEventArgs>, mouse, nullptr, {}, "Button", {}, int32_t(3)},
        {"mouse Y", make<MouseEventArgs>, mouse, nullptr, {}, "Y", {}, 2.5f},
        {"OLE over, state 0: enter", make<OLEDragEventArgs>, oleOver(0), nullptr, {}, "IsEnter", {}, true},
        {"OLE over, state 0: not over", make<OLEDragEventArgs>, oleOver(0), nullptr, {}, "IsOver", {}, false},
        {"OLE over, state 0: not leaving", make<OLEDragEventArgs>, oleOver(0), nullptr, {}, "IsLeave", {}, false},
        {"OLE over, state 1: leave", make<OLEDragEventArgs>, oleOver(1), nullptr, {}, "IsLeave", {}, true},
        {"OLE over, state 1: not entering", make<OLEDragEventArgs>, oleOver(1), nullptr, {}, "IsEnter", {}, false},
        {"OLE over, state 1: not over", make<OLEDragEventArgs>, oleOver(1), nullptr, {}, "IsOver", {}, false},
        {"OLE over, state 2: over", make<OLEDragEventArgs>, oleOver(2), nullptr, {}, "IsOver", {}, true},
        {"OLE over, state 2: not entering", make<OLEDragEventArgs>, oleOver(2), nullptr, {}, "IsEnter", {}, false},
        {"OLE over, state 2: not leaving", make<OLEDragEventArgs>, oleOver(2), nullptr, {}, "IsLeave", {}, false},
        {"OLE over: its state", make<OLEDragEventArgs>, oleOver(1), nullptr, {}, "State", {}, int32_t(1)},
        {"OLE button 1: left", make<OLEDragEventArgs>, oleOver(2), nullptr, {}, "LeftBtnDown", {}, true},
        {"OLE button 1: not right", make<OLEDragEventArgs>, oleOver(2), nullptr, {}, "RightBtnDown", {}, false},
        {"OLE button 1: not middle", make<OLEDragEventArgs>, oleOver(2), nullptr, {}, "MiddleBtnDown", {}, false},
        {"OLE modifiers 2: control", make<OLEDragEventArgs>, oleOver(2), nullptr, {}, "Control", {}, true},
        {"OLE modifiers 2: not shift", make<OLEDragEventArgs>, oleOver(2), nullptr, {}, "Shift", {}, false},
        {"OLE modifiers 2: not alt", make<OLEDragEventArgs>, oleOver(2), nullptr, {}, "Alt", {}, false},
        {"OLE drop: state 2", make<OLEDragEventArgs>, oleDrop, nullptr, {}, "State", {}, int32_t(2)},
        {"OLE drop: over", make<OLEDragEventArgs>, oleDrop, nullptr, {}, "IsOver", {}, true},
        {"OLE drop: not entering", make<OLEDragEventArgs>, oleDrop, nullptr, {}, "IsEnter", {}, false},
        {"OLE drop: leaving", make<OLEDragEventArgs>, oleDrop, nullptr, {}, "IsLeave", {}, true},
        {"OLE Effect written", make<OLEDragEventArgs>, oleDrop, "Effect", 0, "Effect", {}, int32_t(0)},
        {"drag drop: state 0", make<DragEventArgs>, {source, 1.0f, 2.0f}, nullptr, {}, "State", {}, int32_t(0)},
        {"drag drop: a State write does nothing", make<DragEventArgs>, {source, 1.0f, 2.0f}, "State", 2, "State", {},
         int32_t(0)},
        {"drag over: a State write is a 32-bit value", make<DragEventArgs>, {source, 1.0f, 2.0f, int16_t(0)}, "State",
         int16_t(2), "Item", {3}, int32_t(2)},
        {"drag Source", make<DragEventArgs>, {source, 1.0f, 2.0f}, nullptr, {}, "Source", {}, source},
        {"KeyAscii 65 is A", make<KeyPressEventArgs>, {int16_t(65)}, nullptr, {}, "KeyChar", {}, QStringLiteral("A")},
        {"KeyChar of two letters keeps the first", make<KeyPressEventArgs>, {int16_t(65)}, "KeyChar",
         QStringLiteral("xy"), "KeyAscii", {}, int16_t('x')},
        {"an empty KeyChar keeps the code", make<KeyPressEventArgs>, {int16_t(65)}, "KeyChar", QString(), "KeyAscii", {},
         int16_t(65)},
        {"KeyChar 中文 stores its double byte", make<KeyPressEventArgs>, {int16_t(65)}, "KeyChar",
         QStringLiteral("中文"), "KeyAscii", {}, int16_t(-10544)},
        {"KeyChar of −12604 is 文", make<KeyPressEventArgs>, {int16_t(-12604)}, nullptr, {}, "KeyChar", {},
         QStringLiteral("文")},
        {"KeyChar outside code page 936 is ?", make<KeyPressEventArgs>, {int16_t(65)}, "KeyChar",
         QString::fromUtf8("\xF0\x9F\x98\x80"), "KeyAscii", {}, int16_t(63)},
        {"Cancel True is stored as 1", make<CancelEventArgs>, {false}, "Cancel", true, "Item", {0}, int16_t(1)},
        {"Cancel reads it back", make<CancelEventArgs>, {false}, "Cancel", true, "Cancel", {}, true},
        {"a 16-bit key code reads as 32-bit", make<KeyEventArgs>, {int16_t(13), int16_t(5)}, nullptr, {}, "KeyCode", {},
         int32_t(13)},
        {"key modifiers 5: alt", make<KeyEventArgs>, {int16_t(13), int16_t(5)}, nullptr, {}, "Alt", {}, true},
        {"key modifiers 5: not control", make<KeyEventArgs>, {int16_t(13), int16_t(5)}, nullptr, {}, "Control", {}, false},
        {"numeric text converts", make<ErrorEventArgs>, {QStringLiteral("7"), QStringLiteral(" 70000 ")}, nullptr, {},
         "Response", {}, int32_t(70000)},
        {"halves round to even", make<ItemCheckEventArgs>, {2.5}, nullptr, {}, "Item", {}, int16_t(2)},
        {"3.5 rounds to 4", make<LinkErrorEventArgs>, {3.5}, nullptr, {}, "LinkErr", {}, int16_t(4)},
        {"nonzero is True", make<OLEGiveFeedbackEventArgs>, {1, 2}, nullptr, {}, "DefaultCursors", {}, true},
        {"Save written as a Boolean", make<Validate2EventArgs>, {int16_t(1), int16_t(0)}, "Save", 1, "Item", {1}, true},
        {"Resize2 sizes", make<Resize2EventArgs>, {10.0f, 20.0f}, "WidthNew", 30, "WidthNew", {}, 30.0f},
        {"ObjectMove", make<ObjectMoveEventArgs>, {1.0f, 2.0f, 3.0f, 4.0f}, nullptr, {}, "Height", {}, 4.0f},
        {"Updated code", make<UpdatedEventArgs>, {int16_t(3)}, "Code", 70000, "Code", {}, int32_t(70000)},
        {"complete drag Effect", make<OLECompleteDragEventArgs>, {0}, "Effect", 2, "Effect", {}, int32_t(2)},
        {"start drag AllowedEffects", make<OLEStartDragEventArgs>, {data, 3}, "AllowedEffects", 1, "AllowedEffects", {},
         int32_t(1)},
        {"set data format", make<OLESetDataEventArgs>, {data, int16_t(1)}, "DataFormat", 15, "DataFormat", {},
         int16_t(15)},
        {"OLE Data is the data object", make<OLEDragEventArgs>, oleDrop, nullptr, {}, "Data", {}, data},
        {"past a shorter array: zero", make<MouseEventArgs>, {int16_t(1)}, nullptr, {}, "Y", {}, 0.0f},
        {"past a shorter array: False", make<MouseEventArgs>, {int16_t(1)}, nullptr, {}, "Control", {}, false},
        {"past a shorter array: no object", make<OLEDragEventArgs>, {}, nullptr, {}, "Data", {},
         pw::Ref<pw::Object>()},
        {"past a shorter array: empty text", make<KeyPressEventArgs>, {}, "KeyChar", QStringLiteral("A"), "KeyChar", {},
         QString()},
        {"past a shorter array: no write", make<OLEDragEventArgs>, {data}, "Effect", 5, "Effect", {}, int32_t(0)},
        {"ItemCheck's Item takes no index", make<ItemCheckEventArgs>, {int16_t(4)}, nullptr, {}, "Item", {}, int16_t(4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Some rows pass fewer arguments than the class has members. A member past the end then
        // reads as its type's zero: 0.0 for Y, False for Control, no object for Data. A write past
        // the end is dropped, so an Effect written to an object with only its data still reads 0.
        const pw::Ref<EventArgs> e = withArgs(c.maker, c.args);
        // A write converts to the type the member stores, not the type it was given. Cancel True
        // is kept as a 16-bit 1 and still reads back as True, Save 1 is kept as a Boolean, and a
        // 16-bit State of 2 is kept as 32-bit.
        if (c.write) let(e, c.write, {c.written});
        // A read converts as well. Text with spaces around it, " 70000 ", becomes the number
        // 70000, and halves go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. On
        // ItemCheckEventArgs the name Item means that class's own member, which takes no index and
        // hides the base's indexed one.
        const pw::Variant v = get(e, c.read, c.readArgs);
        EXPECT_TRUE(v.sameAs(c.expected)) << shown(v).toStdString() << " expected " << shown(c.expected).toStdString();
    }
}

// Conversion happens when a member is read, not when SetArgs stores the array. A bad value is
// therefore accepted at first, and the error comes from the member that needs it.
TEST(EventArgs, AValueThatDoesNotConvertRaises)
{
    struct Case {
        const char* what;
        Maker maker;
        std::vector<pw::Variant> args;
        const char* read;
        int32_t error;
    };
    // Text that is no number, or an object of the wrong class, gives a type mismatch. The number
    // 70000 is a proper number but exceeds the 32767 a 16-bit member can hold, so it gives an
    // overflow instead.
    const Case cases[] = {
        {"text that is no number", make<KeyPressEventArgs>, {QStringLiteral("abc")}, "KeyAscii", pw::err::kTypeMismatch},
        {"a flag over text", make<MouseEventArgs>, {QStringLiteral("abc")}, "LeftBtnDown", pw::err::kTypeMismatch},
        {"a Boolean over text", make<CancelEventArgs>, {QStringLiteral("abc")}, "Cancel", pw::err::kTypeMismatch},
        {"too large for 16 bits", make<ItemCheckEventArgs>, {70000}, "Item", pw::err::kOverflow},
        {"Data over another object", make<OLEDragEventArgs>, {pw::Ref<pw::Object>(pw::makeRef<EventArgs>())}, "Data",
         pw::err::kTypeMismatch},
        {"Data over a number", make<OLESetDataEventArgs>, {1, int16_t(1)}, "Data", pw::err::kTypeMismatch},
        {"Source over text", make<DragEventArgs>, {QStringLiteral("abc"), 0.0f, 0.0f}, "Source", pw::err::kTypeMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const pw::Ref<EventArgs> e = withArgs(c.maker, c.args);
        try {
            get(e, c.read);
            // Reached only if the read returned normally. Without this line a read that raised
            // nothing would pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const pw::Error& error) {
            EXPECT_EQ(error.number(), c.error);
        }
        // A failed read must leave the stored argument as it was. This check looks at the first
        // argument, so every row needs at least one.
        EXPECT_TRUE(e->Item(0).sameAs(c.args[0]));  // unchanged
    }
}
