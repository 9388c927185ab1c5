#pragma once
// Records every event an event source raises, names and arguments in one
// sequence, as text ("BeforeLayout(0, 0, 0, 500, 400, 0, 0)", Booleans as
// True and False, objects as Object). An optional answer runs inside each
// raise, so a test can write by-reference arguments back. Declare it after
// the object whose source it listens to: it disconnects when it ends.

#include "platform/Events.h"
#include "platform/Variant.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace testsupport {

class RecordingListener {
public:
    struct Event {
        QString name;
        int32_t dispId;
        pw::Args args;
    };
    using Answer = std::function<void(const QString& event, pw::Args& args)>;

    explicit RecordingListener(pw::EventSource& source) : source_(source)
    {
        cookie_ = source.connect([this](const QString& event, int32_t dispId, pw::Args& args) {
            if (answer_) answer_(event, args);
            events_.push_back({event, dispId, args});
        });
    }
    ~RecordingListener() { source_.disconnect(cookie_); }
    RecordingListener(const RecordingListener&) = delete;
    RecordingListener& operator=(const RecordingListener&) = delete;

    void answer(Answer answer) { answer_ = std::move(answer); }
    void clear() { events_.clear(); }
    const std::vector<Event>& events() const { return events_; }

    static QString text(const pw::Variant& v)
    {
        if (v.type() == pw::vt::Boolean) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        if (v.isObject()) return QStringLiteral("Object");
        return v.toString();
    }
    static QString line(const Event& e)
    {
        QStringList parts;
        for (const auto& a : e.args) parts << text(a);
        return e.args.empty() ? e.name : e.name + '(' + parts.join(QStringLiteral(", ")) + ')';
    }
    // Every event as a line, in order.
    QStringList lines() const
    {
        QStringList out;
        for (const auto& e : events_) out << line(e);
        return out;
    }
    // Only the named events, as lines.
    QStringList lines(const QStringList& names) const
    {
        QStringList out;
        for (const auto& e : events_)
            if (names.contains(e.name)) out << line(e);
        return out;
    }
    QStringList names() const
    {
        QStringList out;
        for (const auto& e : events_) out << e.name;
        return out;
    }

private:
    pw::EventSource& source_;
    int cookie_ = 0;
    Answer answer_;
    std::vector<Event> events_;
};

}  // namespace testsupport
