#pragma once
// The event source an object offers to listeners that know nothing else of
// it (an event extender, say).

#include "platform/Api.h"
#include "platform/Events.h"

namespace pw {

// An object that raises events offers its source through this interface,
// so that a listener that knows nothing else of it can connect.
class PW_PLATFORM_API IConnectable : public virtual Object {
public:
    virtual EventSource& eventSource() = 0;
};

}  // namespace pw
