#pragma once
// Watches the heap blocks asked for while a watch lives: the largest one and
// their sum. It sees them through the address sanitizer's allocator hooks,
// so only sanitizer builds can watch; elsewhere available() is false.

#include <atomic>
#include <cstddef>

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));

namespace testsupport {

class AllocationWatch {
public:
    static bool available()
    {
        static const bool installed = __sanitizer_install_malloc_and_free_hooks &&
                                      __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
        return installed;
    }

    AllocationWatch()
    {
        available();
        largest_ = 0;
        total_ = 0;
        watching_ = true;
    }
    ~AllocationWatch() { watching_ = false; }
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    size_t largest() const { return largest_; }
    size_t total() const { return total_; }

private:
    static void onMalloc(const volatile void*, size_t size)
    {
        if (!watching_) return;
        total_ += size;
        size_t seen = largest_;
        while (size > seen && !largest_.compare_exchange_weak(seen, size)) {
        }
    }
    static void onFree(const volatile void*) {}

    inline static std::atomic<bool> watching_{false};
    inline static std::atomic<size_t> largest_{0};
    inline static std::atomic<size_t> total_{0};
};

}  // namespace testsupport
