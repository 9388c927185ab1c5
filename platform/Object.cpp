#include "platform/Object.h"

namespace pw {

ReleaseObserver::~ReleaseObserver() = default;

Object::~Object()
{
    // 0: ended by its last release; 1: never adopted (the maker's hold).
    PW_ASSERT(refCount() <= 1, "object ended while counted references remain");
    // Revoked here rather than at the last release so that an object that
    // was never adopted clears its weak references too. A lock that comes
    // first still finds the memory valid and the count at zero.
    ReleaseObserver* observer = nullptr;
    if (detail::WeakBlock* block = weak_.load(std::memory_order_acquire)) {
        observer = block->observer.exchange(nullptr, std::memory_order_acquire);
        block->revoke();
        block->release();
    }
    if (observer) {
        observer->ended(this);
        delete observer;
    }
}

bool Object::observeLastRelease(std::unique_ptr<ReleaseObserver> observer) const
{
    PW_ASSERT(observer, "observing with no observer");
    ReleaseObserver* none = nullptr;
    if (!weakBlock()->observer.compare_exchange_strong(none, observer.get(), std::memory_order_acq_rel)) return false;
    observer.release();
    // After the observer is in place: a release that sees the hold finds it.
    refCount_.fetch_add(kObserverHold, std::memory_order_acq_rel);
    return true;
}

ReleaseObserver* Object::lastReleaseObserver() const noexcept
{
    detail::WeakBlock* block = weak_.load(std::memory_order_acquire);
    return block ? block->observer.load(std::memory_order_acquire) : nullptr;
}

void Object::lastReleased() const noexcept
{
    // The count is the observer's hold alone: no client holds the object and
    // weak locks wait, so this thread alone decides what happens to it.
    for (;;) {
        refCount_.fetch_add(kRunHold, std::memory_order_acq_rel);
        lastReleaseObserver()->lastRelease(*this);
        int idle = kObserverHold + kRunHold;
        if (refCount_.compare_exchange_strong(idle, 0, std::memory_order_acq_rel, std::memory_order_relaxed)) {
            delete this;
            return;
        }
        // A reference was taken: its last release tells again. If it went
        // before the run hold did, that release was no last one: ours is.
        if (refCount_.fetch_sub(kRunHold, std::memory_order_acq_rel) != kObserverHold + kRunHold) return;
    }
}

detail::WeakBlock* Object::weakBlock() const
{
    detail::WeakBlock* block = weak_.load(std::memory_order_acquire);
    if (block) return block;
    auto* fresh = new detail::WeakBlock(this);
    if (weak_.compare_exchange_strong(block, fresh, std::memory_order_acq_rel)) return fresh;
    delete fresh;  // another thread won the race
    return block;
}

}  // namespace pw
