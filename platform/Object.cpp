#include "platform/Object.h"

namespace pw {

Object::~Object() = default;

detail::WeakBlock* Object::weakBlock() const
{
    detail::WeakBlock* block = weak_.load(std::memory_order_acquire);
    if (block) return block;
    auto* fresh = new detail::WeakBlock;
    fresh->target.store(const_cast<Object*>(this), std::memory_order_release);
    if (weak_.compare_exchange_strong(block, fresh, std::memory_order_acq_rel)) return fresh;
    delete fresh;  // another thread won the race
    return block;
}

void Object::destroy() const noexcept
{
    if (detail::WeakBlock* block = weak_.load(std::memory_order_acquire)) {
        block->target.store(nullptr, std::memory_order_release);
        block->release();
    }
    delete this;
}

}  // namespace pw
