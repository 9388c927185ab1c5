/*
 * Stands in for the two objects an OLE drag event involves: the collection that raises events and
 * the argument object passed along with them. Both publish their members through a member table,
 * so code under test can reach them by name, while a test reads and writes the C++ fields
 * directly. Either way the same fields are used, so a value written by name is at once visible to
 * the test and the reverse. The collection also exposes an event source to connect to and a hook
 * that runs when its flag is written.
 */
#pragma once
// The OLE drag events' counterparts in tests: a control event collection
// and the argument object its events carry, every property read and written.

#include "platform/Binding.h"
#include "platform/Connectable.h"
#include "platform/Dispatch.h"

#include <functional>

namespace layerdecktest {

// A control event collection: any object with events and a BeginRaiseEvent.
class FakeCollection : public virtual pw::Object, public pw::IConnectable {
public:
    bool begin = false;
    std::function<void()> onLet;  // runs in the BeginRaiseEvent let
    bool BeginRaiseEvent() const { return begin; }
    void LetBeginRaiseEvent(bool value)
    {
        begin = value;
        // Runs after the value is stored, so the hook already sees the new flag. It runs on every
        // write, including one that doesn't change the value.
        if (onLet) onLet();
    }
    // Hands out the member itself by reference, so the source lives no longer than this
    // collection.
    pw::EventSource& eventSource() override { return events_; }
    const pw::MemberTable* memberTable() const override
    {
        using pw::bind::member;
        // Getter and setter share one name and are told apart by the kind of access, get or let.
        static const pw::MemberTable table = pw::MemberTable()
                                                 .get("BeginRaiseEvent", member(&FakeCollection::BeginRaiseEvent))
                                                 .let("BeginRaiseEvent", member(&FakeCollection::LetBeginRaiseEvent));
        return &table;
    }

private:
    pw::EventSource events_;
};

// The drag events' argument object, every property read and written.
class FakeDragArgs : public virtual pw::Object {
public:
    int32_t effect = 1, button = 1, modifiers = 2, state = 2, allowed = 3, format = 7;
    // Both values are exact in binary floating point, so tests can compare them with plain
    // equality.
    float x = 1.5f, y = 2.5f;
    bool cursors = true;
    pw::Ref<pw::Object> data;
// Makes a getter and a setter for one field: with Effect and effect it yields Effect() and
// LetEffect(value). The member table below names these functions, so a property added here also
// needs its get and let entries there.
#define PW_FAKE_PROPERTY(Type, Name, field) \
    Type Name() const { return field; }     \
    void Let##Name(Type value) { field = value; }
    PW_FAKE_PROPERTY(int32_t, Effect, effect)
    PW_FAKE_PROPERTY(int32_t, Button, button)
    PW_FAKE_PROPERTY(int32_t, Modifiers, modifiers)
    PW_FAKE_PROPERTY(int32_t, State, state)
    PW_FAKE_PROPERTY(int32_t, AllowedEffects, allowed)
    PW_FAKE_PROPERTY(int32_t, DataFormat, format)
    PW_FAKE_PROPERTY(float, X, x)
    PW_FAKE_PROPERTY(float, Y, y)
    PW_FAKE_PROPERTY(bool, DefaultCursors, cursors)
#undef PW_FAKE_PROPERTY
    pw::Ref<pw::Object> Data() const { return data; }
    // Written out by hand because an object property is assigned with set, not let. It stores the
    // reference it is given, which may be null.
    void SetData(const pw::Ref<pw::Object>& value) { data = value; }
    const pw::MemberTable* memberTable() const override
    {
        using pw::bind::member;
        using A = FakeDragArgs;
        static const pw::MemberTable table = pw::MemberTable()
                                                 .get("Effect", member(&A::Effect))
                                                 .let("Effect", member(&A::LetEffect))
                                                 .get("Button", member(&A::Button))
                                                 .let("Button", member(&A::LetButton))
                                                 .get("Modifiers", member(&A::Modifiers))
                                                 .let("Modifiers", member(&A::LetModifiers))
                                                 .get("State", member(&A::State))
                                                 .let("State", member(&A::LetState))
                                                 .get("AllowedEffects", member(&A::AllowedEffects))
                                                 .let("AllowedEffects", member(&A::LetAllowedEffects))
                                                 .get("DataFormat", member(&A::DataFormat))
                                                 .let("DataFormat", member(&A::LetDataFormat))
                                                 .get("X", member(&A::X))
                                                 .let("X", member(&A::LetX))
                                                 .get("Y", member(&A::Y))
                                                 .let("Y", member(&A::LetY))
                                                 .get("DefaultCursors", member(&A::DefaultCursors))
                                                 .let("DefaultCursors", member(&A::LetDefaultCursors))
                                                 .get("Data", member(&A::Data))
                                                 .set("Data", member(&A::SetData));
        return &table;
    }
};

}  // namespace layerdecktest
