#pragma once
// Events raised by name: an object that raises events keeps an EventSource;
// listeners connect sinks, which are called in the order they connected
// with the event's name, its dispatch id and its arguments (by reference,
// so a sink can answer through them, as with a Cancel argument, and each
// sink sees what earlier ones set).
//
// A sink may drop the last reference to the source's owner: a raise holds
// its own share of the sink list and reads nothing of the source after a
// sink has run, and sinks after that one are not called. A source is
// single-thread: it is connected, raised and ended on the thread that made it.

#include "platform/Api.h"
#include "platform/Dispatch.h"

#include "platform/OwnerThread.h"

#include <functional>
#include <memory>
#include <vector>

namespace pw {

class PW_PLATFORM_API EventSource {
public:
    using Sink = std::function<void(const QString& event, Args& args)>;
    using SinkWithId = std::function<void(const QString& event, int32_t dispId, Args& args)>;

    // The class's event table gives each event its dispatch id (names it
    // lacks get DISPID_UNKNOWN); it must outlive the source.
    explicit EventSource(const MemberTable* events = nullptr) : events_(events) {}
    ~EventSource();
    EventSource(const EventSource&) = delete;
    EventSource& operator=(const EventSource&) = delete;

    // Answers a cookie for disconnect.
    int connect(Sink sink);
    int connect(SinkWithId sink);
    void disconnect(int cookie);
    int sinkCount() const { return static_cast<int>(sinks_->size()); }
    // Calls every sink connected before the call; a sink may disconnect
    // itself or others while it runs.
    void raise(const QString& event, Args& args);
    void raise(const QString& event, Args&& args = {}) { raise(event, args); }

private:
    struct Entry {
        int cookie;
        SinkWithId sink;
        bool connected = true;
    };
    using List = std::vector<std::shared_ptr<Entry>>;
    const MemberTable* events_;
    // Replaced, never changed in place, so a raise under way keeps the list
    // it started with.
    std::shared_ptr<const List> sinks_ = std::make_shared<const List>();
    int nextCookie_ = 1;
    OwnerThread owner_;
};

}  // namespace pw
