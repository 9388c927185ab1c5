#pragma once
// Events raised by name: an object that raises events keeps an EventSource;
// listeners connect sinks, which are called in the order they connected
// with the event's name, its dispatch id and its arguments (by reference,
// so a sink can answer through them, as with a Cancel argument, and each
// sink sees what earlier ones set).

#include "platform/Api.h"
#include "platform/Dispatch.h"

#include <functional>
#include <vector>

namespace pw {

class PW_PLATFORM_API EventSource {
public:
    using Sink = std::function<void(const QString& event, Args& args)>;
    using SinkWithId = std::function<void(const QString& event, int32_t dispId, Args& args)>;

    // The class's event table gives each event its dispatch id (names it
    // lacks get DISPID_UNKNOWN); it must outlive the source.
    explicit EventSource(const MemberTable* events = nullptr) : events_(events) {}

    // Answers a cookie for disconnect.
    int connect(Sink sink);
    int connect(SinkWithId sink);
    void disconnect(int cookie);
    int sinkCount() const { return static_cast<int>(sinks_.size()); }
    // Calls every sink connected before the call; a sink may disconnect
    // itself or others while it runs.
    void raise(const QString& event, Args& args);
    void raise(const QString& event, Args&& args = {}) { raise(event, args); }

private:
    struct Entry {
        int cookie;
        std::shared_ptr<SinkWithId> sink;
    };
    const MemberTable* events_;
    std::vector<Entry> sinks_;
    int nextCookie_ = 1;
};

}  // namespace pw
