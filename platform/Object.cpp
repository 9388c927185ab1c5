#include "platform/Object.h"

#include <algorithm>

namespace pw {

ReleaseObserver::~ReleaseObserver() = default;

namespace {
// The weak block of an object made by makeRef that is ending on this
// thread, from the end of its destructor to its operator delete, which
// follows at once.
struct Ending {
    const Object* object = nullptr;
    detail::WeakBlock* block = nullptr;
};
thread_local Ending ending;
}  // namespace

void detail::WeakBlock::end() noexcept
{
    if (memory_) ::operator delete(memory_);
    delete this;
}

void detail::WeakBlock::revoke() noexcept
{
    target_.store(nullptr, std::memory_order_seq_cst);
    // A lock that read the target before the store still reads its count:
    // the memory stays until it is done.
    while (locking_.load(std::memory_order_acquire) != 0) std::this_thread::yield();
}

Object::~Object()
{
    // The ending mark: ended by its last release; 1: never adopted (the maker's hold).
    PW_ASSERT(refCount() <= 1, "object ended while counted references remain");
    // Revoked here rather than at the last release so that an object that
    // was never adopted clears its weak references too. A lock that comes
    // first still finds the memory valid and the count ended.
    std::vector<std::shared_ptr<ReleaseObserver>> observers;
    detail::WeakBlock* block = weak_.load(std::memory_order_acquire);
    const bool keepsMemory = block && block->keepsMemory();
    if (block) {
        {
            const std::lock_guard lock(block->observersMutex);
            observers.swap(block->observers);
        }
        block->revoke();
        if (!keepsMemory) block->release();
    }
    for (const auto& observer : observers) observer->ended(this);
    // Last, so that the deletes the observers cause come first.
    if (keepsMemory) {
        PW_ASSERT(!ending.block, "two objects ending at once on one thread");
        ending = {this, block};
    }
}

void* Object::operator new(std::size_t size) { return ::operator new(size); }

void Object::operator delete(void* memory, std::size_t size) noexcept
{
    const auto* start = static_cast<const unsigned char*>(memory);
    const auto* object = reinterpret_cast<const unsigned char*>(ending.object);
    if (ending.block && object >= start && object < start + size) {
        detail::WeakBlock* block = std::exchange(ending, {}).block;
        block->keepMemory(memory);
        block->release();  // the object's own hold
        return;
    }
    PW_ASSERT(!ending.block, "an object's memory went back past Object");
    ::operator delete(memory);
}

bool Object::observeLastRelease(std::shared_ptr<ReleaseObserver> observer) const
{
    PW_ASSERT(observer, "observing with no observer");
    detail::WeakBlock* block = weakBlock();
    bool first = false;
    {
        const std::lock_guard lock(block->observersMutex);
        if (std::find(block->observers.begin(), block->observers.end(), observer) != block->observers.end())
            return false;
        first = block->observers.empty();
        block->observers.push_back(std::move(observer));
    }
    // After the observer is in place: a release that sees the hold finds it.
    if (first) refCount_.fetch_add(kObserverHold, std::memory_order_acq_rel);
    return true;
}

bool Object::removeReleaseObserver(const ReleaseObserver* observer) const
{
    detail::WeakBlock* block = weak_.load(std::memory_order_acquire);
    if (!block) return false;
    bool last = false;
    {
        const std::lock_guard lock(block->observersMutex);
        auto it = std::find_if(block->observers.begin(), block->observers.end(),
                               [&](const auto& o) { return o.get() == observer; });
        if (it == block->observers.end()) return false;
        block->observers.erase(it);
        last = block->observers.empty();
    }
    // The caller holds a counted reference, so this is never the last release.
    if (last) refCount_.fetch_sub(kObserverHold, std::memory_order_acq_rel);
    return true;
}

std::vector<std::shared_ptr<ReleaseObserver>> Object::releaseObservers() const
{
    detail::WeakBlock* block = weak_.load(std::memory_order_acquire);
    if (!block) return {};
    const std::lock_guard lock(block->observersMutex);
    return block->observers;
}

void Object::lastReleased() const noexcept
{
    // The count is the observers' hold alone: no client holds the object and
    // weak locks wait, so this thread alone decides what happens to it.
    detail::WeakBlock* block = weak_.load(std::memory_order_acquire);
    for (;;) {
        refCount_.fetch_add(kRunHold, std::memory_order_acq_rel);
        std::vector<std::shared_ptr<ReleaseObserver>> observers;
        {
            const std::lock_guard lock(block->observersMutex);
            observers = block->observers;
        }
        for (const auto& observer : observers) observer->lastRelease(*this);
        int idle = kObserverHold + kRunHold;
        if (refCount_.compare_exchange_strong(idle, kEnding, std::memory_order_acq_rel, std::memory_order_relaxed)) {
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
    const bool madeByMakeRef = (flags_.load(std::memory_order_relaxed) & kMadeByMakeRef) != 0;
    auto* fresh = new detail::WeakBlock(this, &refCount_, madeByMakeRef);
    if (weak_.compare_exchange_strong(block, fresh, std::memory_order_acq_rel)) return fresh;
    delete fresh;  // another thread won the race
    return block;
}

}  // namespace pw
