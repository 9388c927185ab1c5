#pragma once
// A client of an event collection for tests: it hears every event the
// collection raises and logs each, with its sender's key and the argument
// object as it arrived, as one line in one sequence:
//   "KeyPress#22(t, KeyPressEventArgs[65])"
//   "EventFire#39(t, KeyPress, KeyPressEventArgs[65])"
// An answer runs inside each raise with the sender and the argument object
// by reference (it may set values or Handled, or replace either); a raw
// answer sees the event's arguments themselves, to leave there what no
// typed reference can hold. Declare it after the collection.
//
// EventSourceObject is an object that offers an event source and nothing
// else, which a collection registers as kind 22.

#include "RecordingListener.h"

#include "signalry/hub/EventCollection.h"

#include "platform/Connectable.h"

namespace testsupport {

class CollectionClient {
public:
    using Answer = std::function<void(const QString& event, pw::Ref<signalry::ObjectInfo>& sender,
                                      pw::Ref<signalry::EventArgs>& e)>;

    explicit CollectionClient(signalry::EventCollection& collection) : listener_(collection.eventSource())
    {
        listener_.answer([this](const QString& event, pw::Args& args) {
            lines_ << line(event, args);
            if (raw_) raw_(event, args);
            if (!answer_ || args.size() < 2) return;
            pw::Ref<signalry::ObjectInfo> sender = pw::refCast<signalry::ObjectInfo>(objectOf(args.front()));
            pw::Ref<signalry::EventArgs> e = pw::refCast<signalry::EventArgs>(objectOf(args.back()));
            answer_(event, sender, e);
            args.front() = pw::Variant(pw::Ref<pw::Object>(sender));
            args.back() = pw::Variant(pw::Ref<pw::Object>(e));
        });
    }

    void answer(Answer answer) { answer_ = std::move(answer); }
    void answerRaw(RecordingListener::Answer answer) { raw_ = std::move(answer); }
    void clear()
    {
        lines_.clear();
        listener_.clear();
    }
    const QStringList& lines() const { return lines_; }
    // Names and dispatch ids as the collection raised them.
    const std::vector<RecordingListener::Event>& events() const { return listener_.events(); }

    // The argument object as text: its ToString and its items.
    static QString argsText(const pw::Ref<signalry::EventArgs>& e)
    {
        if (!e) return QStringLiteral("Nothing");
        QStringList items;
        for (int32_t i = 0; i < e->Count(); ++i) items << RecordingListener::text(e->Item(i));
        return e->ToString() + '[' + items.join(QStringLiteral(", ")) + ']';
    }

private:
    static pw::Ref<pw::Object> objectOf(const pw::Variant& v) { return v.isObject() ? v.toObject() : nullptr; }
    static QString line(const QString& event, const pw::Args& args)
    {
        QStringList parts;
        for (size_t i = 0; i < args.size(); ++i) {
            const pw::Ref<pw::Object> object = objectOf(args[i]);
            if (const auto record = pw::refCast<signalry::ObjectInfo>(object))
                parts << record->Key();
            else if (const auto e = pw::refCast<signalry::EventArgs>(object))
                parts << argsText(e);
            else
                parts << RecordingListener::text(args[i]);
        }
        const int32_t id = signalry::EventCollection::eventTable().idOfName(event);
        return event + '#' + QString::number(id) + '(' + parts.join(QStringLiteral(", ")) + ')';
    }

    RecordingListener listener_;
    QStringList lines_;
    Answer answer_;
    RecordingListener::Answer raw_;
};

class EventSourceObject : public virtual pw::IConnectable {
public:
    pw::EventSource& eventSource() override { return events_; }

private:
    pw::EventSource events_;
};

}  // namespace testsupport
