#include "platform/Object.h"

namespace pw {

Object::~Object()
{
    // 0: ended by its last release; 1: never adopted (the maker's hold).
    PW_ASSERT(refCount_.load(std::memory_order_relaxed) <= 1, "object ended while counted references remain");
    // Revoked here rather than at the last release so that an object that
    // was never adopted clears its weak references too. A lock that comes
    // first still finds the memory valid and the count at zero.
    if (detail::WeakBlock* block = weak_.load(std::memory_order_acquire)) {
        block->revoke();
        block->release();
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
