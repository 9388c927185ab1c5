/*
 * Delivers named events to connected sinks. Connecting and disconnecting swap in a new list, while
 * the entries themselves are shared between old and new lists, so clearing an entry's connected
 * flag also stops a raise still walking an older list.
 */
#include "platform/Events.h"

#include <algorithm>

namespace pw {

int EventSource::connect(Sink sink)
{
    return connect(
        SinkWithId([sink = std::move(sink)](const QString& event, int32_t, Args& args) { sink(event, args); }));
}

EventSource::~EventSource()
{
    // A raise under way calls none of the sinks still to come.
    for (const auto& e : *sinks_) e->connected = false;
}

int EventSource::connect(SinkWithId sink)
{
    PW_ASSERT_OWNER(owner_);
    auto list = std::make_shared<List>(*sinks_);
    list->push_back(std::make_shared<Entry>(Entry{nextCookie_, std::move(sink)}));
    sinks_ = std::move(list);
    // Cookies count up from 1 and are not reused after a disconnect.
    return nextCookie_++;
}

void EventSource::disconnect(int cookie)
{
    PW_ASSERT_OWNER(owner_);
    auto list = std::make_shared<List>(*sinks_);
    auto gone = std::find_if(list->begin(), list->end(), [cookie](const auto& e) { return e->cookie == cookie; });
    // An unknown or already disconnected cookie changes nothing.
    if (gone == list->end()) return;
    (*gone)->connected = false;
    list->erase(gone);
    sinks_ = std::move(list);
}

void EventSource::raise(const QString& event, Args& args)
{
    PW_ASSERT_OWNER(owner_);
    // Sinks connected during the call wait for the next event.
    const std::shared_ptr<const List> sinks = sinks_;
    if (sinks->empty()) return;
    // Looked up before the loop, since a sink may end this source and events_ with it.
    const int32_t dispId = events_ ? events_->idOfName(event) : DISPID_UNKNOWN;
    for (const auto& e : *sinks)
        if (e->connected) e->sink(event, dispId, args);
}

}  // namespace pw
