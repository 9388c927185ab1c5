#include "platform/Events.h"

#include <algorithm>

namespace pw {

int EventSource::connect(Sink sink)
{
    return connect(
        SinkWithId([sink = std::move(sink)](const QString& event, int32_t, Args& args) { sink(event, args); }));
}

int EventSource::connect(SinkWithId sink)
{
    sinks_.push_back({nextCookie_, std::make_shared<SinkWithId>(std::move(sink))});
    return nextCookie_++;
}

void EventSource::disconnect(int cookie)
{
    std::erase_if(sinks_, [cookie](const Entry& e) { return e.cookie == cookie; });
}

void EventSource::raise(const QString& event, Args& args)
{
    // A snapshot: sinks connected during the call wait for the next event.
    std::vector<Entry> snapshot = sinks_;
    const int32_t dispId = events_ ? events_->idOfName(event) : DISPID_UNKNOWN;
    for (const Entry& e : snapshot) {
        bool stillConnected =
            std::any_of(sinks_.begin(), sinks_.end(), [&](const Entry& s) { return s.cookie == e.cookie; });
        if (stillConnected) (*e.sink)(event, dispId, args);
    }
}

}  // namespace pw
