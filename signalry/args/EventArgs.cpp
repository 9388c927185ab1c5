/*
 * Keeps an event's parameters in an optional vector and gives access to them by position. The
 * collection fills an object through the fInit functions, a handler then reads and writes through
 * Item or a typed member, and fGetArgs gives back a copy of the result. Those element accesses
 * pass through at and put, which check the position against the stored vector itself, because
 * count_ is kept apart from it and may differ.
 */
#include "signalry/args/EventArgs.h"

#include "platform/Binding.h"
#include "platform/DragData.h"

namespace signalry {

pw::Array EventArgs::GetArgs() const { return args_ ? pw::Array::fromList(*args_) : pw::Array(pw::vt::Variant); }

void EventArgs::SetArgs(const pw::Array& newval)
{
    if (!newval.isSized()) {
        args_.reset();
        count_ = 0;
        return;
    }
    // The copy is finished before anything is stored, so an error while reading an element leaves
    // the old array and Count as they were.
    std::vector<pw::Variant> copy;
    copy.reserve(size_t(newval.size()));
    for (int64_t i = 0; i < newval.size(); ++i) copy.push_back(newval.at(i));
    count_ = int32_t(copy.size());
    args_ = std::move(copy);
}

// The form of SetArgs that is called by name, where the argument may be of any type; one that is
// no array raises a type mismatch and changes nothing.
void EventArgs::SetArgsByRef(pw::Variant& newval)
{
    if (!newval.isArray()) pw::raise(pw::err::kTypeMismatch);
    SetArgs(newval.array());
}

QString EventArgs::ToString() const { return name_.isEmpty() ? QStringLiteral("EventArgs") : name_; }

pw::Variant EventArgs::Item(int32_t index) const
{
    // Count and the array agree unless a named event was given a count of
    // its own; neither is passed.
    if (index < 0 || index >= count_) return {};
    const pw::Variant* v = at(index);
    return v ? *v : pw::Variant();
}

void EventArgs::LetItem(int32_t index, const pw::Variant& value)
{
    if (index >= 0 && index < count_) put(index, value);
}

void EventArgs::fInitArgs(std::vector<pw::Variant> args)
{
    // Count is taken first, because the move leaves args without its elements.
    count_ = int32_t(args.size());
    args_ = std::move(args);
}

void EventArgs::fSetName(const QString& name) { name_ = name; }

// With a count of 3 and no parameters, Count answers 3, Item(2) is Empty and GetArgs gives a
// never-sized array.
void EventArgs::fInitNamed(const QString& name, int32_t count, std::vector<pw::Variant> args)
{
    name_ = name;
    count_ = count;
    if (args.empty())
        args_.reset();
    else
        args_ = std::move(args);
}

std::vector<pw::Variant> EventArgs::fGetArgs() const { return args_ ? *args_ : std::vector<pw::Variant>(); }

const pw::Variant* EventArgs::at(int32_t position) const
{
    if (!args_ || position < 0 || size_t(position) >= args_->size()) return nullptr;
    return &(*args_)[size_t(position)];
}

// A non-null result from at also proves that args_ holds a vector, so it can be dereferenced here.
void EventArgs::put(int32_t position, pw::Variant value)
{
    if (at(position)) (*args_)[size_t(position)] = std::move(value);
}

int16_t EventArgs::integerAt(int32_t position) const
{
    const pw::Variant* v = at(position);
    return v ? v->toInteger() : int16_t(0);
}

int32_t EventArgs::longAt(int32_t position) const
{
    const pw::Variant* v = at(position);
    return v ? v->toLong() : 0;
}

float EventArgs::singleAt(int32_t position) const
{
    const pw::Variant* v = at(position);
    return v ? v->toSingle() : 0.0f;
}

bool EventArgs::boolAt(int32_t position) const
{
    const pw::Variant* v = at(position);
    return v && v->toBool();
}

pw::Ref<pw::Object> EventArgs::objectAt(int32_t position) const
{
    const pw::Variant* v = at(position);
    return v ? v->toObject() : pw::Ref<pw::Object>();
}

pw::Ref<pw::DragData> EventArgs::dataAt(int32_t position) const
{
    const pw::Ref<pw::Object> object = objectAt(position);
    pw::Ref<pw::DragData> data = pw::refCast<pw::DragData>(object);
    // An empty object reference passes through as an empty result; only an actual object of
    // another class is refused here.
    if (object && !data) pw::raise(pw::err::kTypeMismatch);
    return data;
}

pw::MemberTable EventArgs::commonMembers(bool withItem)
{
    using pw::bind::member;
    using P = EventArgs;
    pw::MemberTable table;
    table.method("GetArgs", member(&P::GetArgs))
        .method("SetArgs", member(&P::SetArgsByRef))
        .method("ToString", member(&P::ToString));
    // Item is entered under set as well as let, so an object can be assigned to an element with
    // the Set keyword.
    if (withItem) table.get("Item", member(&P::Item)).let("Item", member(&P::LetItem)).set("Item", member(&P::LetItem));
    return table.get("Count", member(&P::Count))
        .get("Handled", member(&P::Handled))
        .let("Handled", member(&P::LetHandled));
}

const pw::MemberTable* EventArgs::memberTable() const
{
    static const pw::MemberTable& table = pw::permanentTable(commonMembers());
    return &table;
}

}  // namespace signalry
