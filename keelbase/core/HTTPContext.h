#pragma once
// The thread's HTTP context (reached through staticInstance).

#include "keelbase/core/Api.h"
#include "platform/Object.h"

namespace keelbase {

class KEELBASE_API HTTPContext : public virtual pw::Object {
public:
    // Whether the HTTP transport uses the socket pool; the library set-up
    // makes the socket control available only then.
    bool IsInSocketMode() const { return isInSocketMode_; }
    void LetIsInSocketMode(bool value) { isInSocketMode_ = value; }

private:
    bool isInSocketMode_ = false;
};

}  // namespace keelbase
