#pragma once
// The thread that a single-thread object belongs to: the one that made it,
// unless it is handed on (adopt) before anyone uses it. Objects that are
// single-thread by design (see docs/ARCHITECTURE.md, "Threads") keep one
// and check it with PW_ASSERT_OWNER where they are used, so test and
// sanitizer builds stop at the first use on another thread.

#include "platform/Assert.h"

#include <thread>

namespace pw {

class OwnerThread {
public:
    bool isCurrent() const noexcept { return id_ == std::this_thread::get_id(); }
    // The object now belongs to the calling thread.
    void adopt() noexcept { id_ = std::this_thread::get_id(); }
    std::thread::id id() const noexcept { return id_; }

private:
    std::thread::id id_ = std::this_thread::get_id();
};

}  // namespace pw

#define PW_ASSERT_OWNER(owner) PW_ASSERT((owner).isCurrent(), "single-thread object used on another thread")
