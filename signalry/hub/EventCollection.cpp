/*
 * Keeps a list of records, each found by text key or position, and connects each record to the
 * object it listens to. Adding refuses a taken key, makes the record and its connection through
 * NewSinkForControl, then appends the entry. Removing takes the entry out of the list first and
 * disconnects the sink afterwards. An event from a source outside the control layer enters at
 * OnSinkInvoke, which runs the focus step, raises the event by name on a copy of the arguments and
 * converts the answers back into the caller's arguments.
 */
#include "signalry/hub/EventCollection.h"
#include "signalry/hub/pIME.h"

#include "platform/Binding.h"
#include "platform/Error.h"
#include "platform/Reported.h"
#include "platform/controls/Control.h"

namespace signalry {

// The event source is built on the table eventTable() returns, so every collection raises from the
// same names and dispatch ids.
EventCollection::EventCollection() : ime_(std::make_unique<pIME>()), events_(&eventTable()) {}

// Clear disconnects the sinks of kinds 21 and 22 while the collection still exists, since those
// sinks call back into it. The destructor stands in this file because deleting ime_ needs the
// complete pIME type.
EventCollection::~EventCollection() { Clear(); }

pw::Ref<ObjectInfo> EventCollection::Add(const QString& key, const pw::Ref<pw::Object>& item)
{
    // The key is wrapped as text, so it is compared with the other keys and not taken as a
    // position: "2" is a key here, and "OK" is refused when "ok" is registered.
    if (FindKeyIndex(pw::Variant(key)) >= 0) return {};
    pw::Ref<ObjectInfo> record = NewSinkForControl(key, item);
    if (!record) return {};
    entries_.push_back({record, key});
    return record;
}

pw::Ref<ObjectInfo> EventCollection::Add2(const QString& key, const pw::Ref<pw::Object>& item, int32_t lIMEMode)
{
    if (FindKeyIndex(pw::Variant(key)) >= 0) return {};
    pw::Ref<ObjectInfo> record = NewSinkForControl(key, item);
    if (!record) return {};
    // The mode is set before the entry joins the list, so no lookup finds the record without it.
    record->LetIMEMode(lIMEMode);
    entries_.push_back({record, key});
    return record;
}

pw::Ref<ObjectInfo> EventCollection::AddOptional(const QString& key, const pw::Ref<pw::Object>& item,
                                                 const pw::Variant& mode)
{
    return Add2(key, item, mode.isMissing() ? int32_t(qoIMEAuto) : mode.toLong());
}

pw::Ref<ObjectInfo> EventCollection::NewSinkForControl(const QString& key, const pw::Ref<pw::Object>& item)
{
    if (!item) return {};
    int32_t kind = qoObjOthers;
    if (const auto control = pw::refCast<pw::controls::IControl>(item)) {
        const auto code = int32_t(control->kind());
        // A control code inside the listed range is the kind itself, so 5 stays 5; a code outside
        // it becomes 21.
        kind = code >= qoObjVBPictureBox && code <= qoObjVBControlExtender ? code : qoObjActiveX;
    } else if (!pw::refCast<pw::IConnectable>(item)) {
        return {};  // nothing to hear
    }
    auto record = pw::makeRef<ObjectInfo>();
    record->SetConnectionRecord({item, key, {}, {}});
    record->SetKind(kind);
    // Connecting comes last, when the record already holds its item, key and kind.
    record->ConnectSink(*this);
    return record;
}

void EventCollection::DetachConnectionPointSink(const pw::Ref<ObjectInfo>& record)
{
    // A control's record stays connected while a client keeps it.
    if (record && record->GetType() >= qoObjActiveX) record->DisconnectSink();
}

void EventCollection::OnSinkInvoke(pw::Ref<ObjectInfo>& record, int32_t dispId, const QString& event, pw::Args& args)
{
    // An event without a name goes by its id: id 7 is raised as "7".
    const QString name = event.isEmpty() ? QString::number(dispId) : event;
    // Only ids the source's table gives are cached: without a table every
    // event carries the same unknown id.
    if (dispId != pw::DISPID_UNKNOWN && record->LookupEventName(dispId).isEmpty()) record->AddEventName(dispId, name);
    ApplyFocusInputState(record, name);
    if (!beginRaiseEvent_) return;
    // A handler may drop the last outside reference to the collection; this one holds it until the
    // write-back is done.
    const pw::Ref<EventCollection> keep(this);
    // The handlers work on a copy, so the source's own arguments change only in the loop below.
    std::vector<pw::Variant> values = args;
    bool isStandard = false;
    const pw::Ref<EventArgs> e = RaiseNamedEvent(record, name, int32_t(values.size()), values, isStandard);
    if (!e) return;
    values = e->fGetArgs();
    // Every argument counts as passed by reference: one of a plain kind
    // takes the answer converted to its kind (one that does not convert is
    // left as it was), a decimal a copy; objects, errors, arrays and every
    // other kind are never written.
    for (size_t i = 0; i < args.size() && i < values.size(); ++i) {
        // The kind of the source's argument decides, not that of the answer: an Integer argument
        // answered with the text "1" receives the Integer 1.
        const uint16_t kind = args[i].type();
        switch (kind) {
        case pw::vt::Integer: case pw::vt::Long: case pw::vt::Single: case pw::vt::Double:
        case pw::vt::Currency: case pw::vt::Date: case pw::vt::String: case pw::vt::Boolean:
        case pw::vt::Byte:
            // One that does not convert stays as it was, with one warning line.
            pw::runReported(QStringLiteral("The answer in argument %1 of the %2 event").arg(i + 1).arg(name),
                            [&] { args[i] = values[i].changeType(kind); });
            break;
        case pw::vt::Decimal: args[i] = values[i]; break;
        default: break;
        }
    }
}

int32_t EventCollection::FindKeyIndex(const pw::Variant& key) const
{
    switch (key.type()) {
    case pw::vt::Integer:
    case pw::vt::Long: {
        const int32_t index = key.toLong();
        // Positions count from 0, so with three entries 0 to 2 are found and 3 gives -1.
        return index >= 0 && index < Count() ? index : -1;
    }
    case pw::vt::String: {
        const QString text = key.toString();
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].key.compare(text, Qt::CaseInsensitive) == 0) return static_cast<int32_t>(i);
        return -1;
    }
    default:
        return -1;
    }
}

pw::Ref<ObjectInfo> EventCollection::Item(const pw::Variant& key) const
{
    const int32_t index = FindKeyIndex(key);
    return index < 0 ? pw::Ref<ObjectInfo>() : entries_[static_cast<size_t>(index)].record;
}

pw::Variant EventCollection::ItemByRef(pw::Variant& key) const { return pw::Variant(pw::Ref<pw::Object>(Item(key))); }

void EventCollection::Remove(const pw::Variant& key) { RemoveAt(FindKeyIndex(key)); }

void EventCollection::RemoveAt(int32_t lIndex)
{
    // FindKeyIndex gives -1 for an unknown key, so Remove with such a key ends here and changes
    // nothing.
    if (lIndex < 0 || lIndex >= Count()) return;
    // Taken out before it is released: the record's end may reach back here.
    const Entry gone = std::move(entries_[static_cast<size_t>(lIndex)]);
    entries_.erase(entries_.begin() + lIndex);
    DetachConnectionPointSink(gone.record);
}

void EventCollection::Clear()
{
    // The list is emptied before any sink is disconnected, so code that reaches back here
    // meanwhile finds a Count of 0.
    const std::vector<Entry> gone = std::move(entries_);
    entries_.clear();
    for (const Entry& entry : gone) DetachConnectionPointSink(entry.record);
}

const pw::MemberTable* EventCollection::memberTable() const
{
    using pw::bind::member;
    using P = EventCollection;
    // Add2 is bound to AddOptional, which can tell a left-out mode from a given one; Item and
    // Remove go through wrappers taking the key by reference.
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .get("DefaultChnIMEName", member(&P::DefaultChnIMEName))
                               .let("DefaultChnIMEName", member(&P::LetDefaultChnIMEName))
                               .get("BeginRaiseEvent", member(&P::BeginRaiseEvent))
                               .let("BeginRaiseEvent", member(&P::LetBeginRaiseEvent))
                               .method("Add", member(&P::Add))
                               .method("Add2", member(&P::AddOptional))
                               .method("Clear", member(&P::Clear))
                               .get("Count", member(&P::Count))
                               .get("Item", member(&P::ItemByRef))
                               .method("Remove", member(&P::RemoveByRef))
                               .method("RemoveAt", member(&P::RemoveAt)));
    return &table;
}

}  // namespace signalry
