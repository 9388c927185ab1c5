#pragma once
// EventArgs: the argument object every event of an EventCollection carries.
// It holds a private zero-based copy of the event's parameters (the
// argument array, which may be absent), their number (Count), the Handled
// flag that stops the catch-all EventFire, and, for a plain object, the
// name ToString reports. The typed classes (ArgumentClasses.h) keep the
// same storage and read it through typed members.
//
// Nothing here refers to the control's own parameters: what a handler
// writes reaches the control only through the collection's write-back
// after the raise. Only the library makes these objects.

#include "signalry/Api.h"

#include "platform/Object.h"
#include "platform/Variant.h"

#include <QString>

#include <optional>
#include <vector>

namespace pw {
class DragData;
}

namespace signalry {

class SIGNALRY_API EventArgs : public virtual pw::Object {
public:
    EventArgs() = default;

    // A copy of the argument array; a never-sized array when none is stored.
    pw::Array GetArgs() const;
    // Stores a copy of the array, zero-based from its first element
    // whatever its lower bound; Count becomes its number of elements, 0
    // for an array that was never sized.
    void SetArgs(const pw::Array& newval);
    // The name when one was set, else the class name.
    virtual QString ToString() const;
    // Position 0 upward; Empty outside 0 … Count − 1.
    pw::Variant Item(int32_t index) const;
    // Outside 0 … Count − 1 nothing changes.
    void LetItem(int32_t index, const pw::Variant& value);
    int32_t Count() const { return count_; }
    bool Handled() const { return handled_; }
    void LetHandled(bool value) { handled_ = value; }

    const pw::MemberTable* memberTable() const override;

    // Library-internal: how the collection fills a new object.
    // The array as built from a control's parameters; Count is its length.
    SIGNALRY_INTERNAL void fInitArgs(std::vector<pw::Variant> args);
    SIGNALRY_INTERNAL void fSetName(const QString& name);
    // An event outside the standard set: its bare name, its parameter
    // count as given and its parameters (no array when there are none).
    SIGNALRY_INTERNAL void fInitNamed(const QString& name, int32_t count, std::vector<pw::Variant> args);
    SIGNALRY_INTERNAL std::vector<pw::Variant> fGetArgs() const;
    // The members every class answers by name (GetArgs, SetArgs, ToString,
    // Item, Count, Handled); a class adds its own to them. withItem false
    // leaves Item(Index) out for a class whose own Item takes its place.
    SIGNALRY_INTERNAL static pw::MemberTable commonMembers(bool withItem = true);

protected:
    // The typed members' reads and writes. A position past the stored array
    // reads as the type's zero value and takes no write; every read
    // converts by the Automation rules (13, 6 or 94 on a value that does
    // not convert).
    const pw::Variant* at(int32_t position) const;
    void put(int32_t position, pw::Variant value);
    int16_t integerAt(int32_t position) const;
    int32_t longAt(int32_t position) const;
    float singleAt(int32_t position) const;
    bool boolAt(int32_t position) const;
    pw::Ref<pw::Object> objectAt(int32_t position) const;
    // The data object of an OLE drag event; another object, or a value
    // that is no object, raises 13.
    pw::Ref<pw::DragData> dataAt(int32_t position) const;
    // True when every bit of mask is set in the position's 32-bit value.
    bool flagAt(int32_t position, int32_t mask) const { return hasFlags(longAt(position), mask); }
    static bool hasFlags(int32_t value, int32_t mask) { return (value | mask) == value; }

private:
    void SetArgsByRef(pw::Variant& newval);

    std::optional<std::vector<pw::Variant>> args_;
    int32_t count_ = 0;
    bool handled_ = false;
    QString name_;
};

}  // namespace signalry
