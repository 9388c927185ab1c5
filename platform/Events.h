#pragma once
// Events raised by name: an object that raises events keeps an EventSource;
// listeners connect sinks, which are called in the order they connected
// with the event's name and its arguments (by reference, so a sink can
// answer through them, as with a Cancel argument).

#include "platform/Api.h"
#include "platform/Dispatch.h"

#include <functional>
#include <vector>

namespace pw {

class PW_PLATFORM_API EventSource {
public:
    using Sink = std::function<void(const QString& event, Args& args)>;

    // Answers a cookie for disconnect.
    int connect(Sink sink);
    void disconnect(int cookie);
    int sinkCount() const { return static_cast<int>(sinks_.size()); }
    // Calls every sink connected before the call; a sink may disconnect
    // itself or others while it runs.
    void raise(const QString& event, Args& args);
    void raise(const QString& event, Args&& args = {}) { raise(event, args); }

private:
    struct Entry {
        int cookie;
        std::shared_ptr<Sink> sink;
    };
    std::vector<Entry> sinks_;
    int nextCookie_ = 1;
};

}  // namespace pw
