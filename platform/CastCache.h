#pragma once
// dynamic_cast remembered per vtable, for the casts a read makes for each
// object it builds.
//
// Objects derive virtually from several interfaces, so a dynamic_cast
// searches the whole class graph, and a failing one (the cast to an
// interface a class lacks) searches it all. Where T sits from p, or that it
// is not there, depends only on the vtable p's subobject points to: every
// complete class has its own vtables, and so has every class while it is
// being built or ended (which answers as that class). Libraries are never
// unloaded, so an address never comes to mean another vtable.
//
// Each pair of types keeps a few answers, each in one 64-bit word (the
// vtable's address above 16 bits of offset), so threads share them without
// a lock; an answer that does not fit is not kept.

#include "platform/Object.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace pw {

// dynamic_cast<T*>(p), with the same answer.
template <class T, class U>
T* cachedCast(U* p) noexcept
{
#if defined(__GXX_ABI_VERSION)
    if constexpr (std::is_polymorphic_v<U> && !std::is_base_of_v<T, U>) {
        constexpr int kSlots = 16;
        constexpr uint16_t kAbsent = 0x8000;
        static std::atomic<uint64_t> answers[kSlots];
        if (!p) return nullptr;
        uintptr_t vtable;
        std::memcpy(&vtable, static_cast<const void*>(p), sizeof vtable);
        const bool keepable = vtable >> 48 == 0;
        std::atomic<uint64_t>& slot = answers[(vtable >> 3 ^ vtable >> 9) % kSlots];
        const uint64_t known = slot.load(std::memory_order_relaxed);
        const auto at = [p](ptrdiff_t offset) {
            return reinterpret_cast<T*>(const_cast<char*>(reinterpret_cast<const char*>(p)) + offset);
        };
        if (keepable && known >> 16 == vtable) {
            const auto offset = uint16_t(known);
            return offset == kAbsent ? nullptr : at(int16_t(offset));
        }
        T* const cast = dynamic_cast<T*>(p);
        const ptrdiff_t offset = cast ? reinterpret_cast<const char*>(cast) - reinterpret_cast<const char*>(p) : 0;
        if (keepable && !cast)
            slot.store(uint64_t(vtable) << 16 | kAbsent, std::memory_order_relaxed);
        else if (keepable && offset > INT16_MIN && offset <= INT16_MAX)
            slot.store(uint64_t(vtable) << 16 | uint16_t(offset), std::memory_order_relaxed);
        return cast;
    }
#endif
    return dynamic_cast<T*>(p);
}

// refCast through the remembered answers.
template <class T, class U>
Ref<T> cachedRefCast(const Ref<U>& r) noexcept
{
    return Ref<T>(cachedCast<T>(r.get()));
}

}  // namespace pw
