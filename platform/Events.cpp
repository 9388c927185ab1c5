#include "platform/Events.h"

#include <algorithm>

namespace pw {

int EventSource::connect(Sink sink)
{
    sinks_.push_back({nextCookie_, std::make_shared<Sink>(std::move(sink))});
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
    for (const Entry& e : snapshot) {
        bool stillConnected = std::any_of(sinks_.begin(), sinks_.end(), [&](const Entry& s) { return s.cookie == e.cookie; });
        if (stillConnected) (*e.sink)(event, args);
    }
}

}  // namespace pw
