#pragma once
// Reference-counted objects, counted references and weak references.
//
// Every object of the system derives (virtually) from pw::Object. Interfaces
// are abstract classes that derive virtually from Object too, so an object
// that implements several interfaces still has exactly one count. A cast
// between interfaces is a dynamic_cast (see refCast).

#include <atomic>
#include <cstdint>
#include <utility>

namespace pw {

class Object;
class MemberTable;

namespace detail {
// Shared between an object and its weak references; outlives the object
// while weak references remain.
struct WeakBlock {
    std::atomic<int> weakCount{1};  // the object's own hold counts as one
    std::atomic<Object*> target{nullptr};
    void release()
    {
        if (weakCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
};
}  // namespace detail

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    void addRef() const noexcept { refCount_.fetch_add(1, std::memory_order_relaxed); }
    void release() const noexcept
    {
        if (refCount_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            destroy();
    }
    int refCount() const noexcept { return refCount_.load(std::memory_order_relaxed); }

    // A counted reference only if the object is still alive (used by WeakRef).
    bool tryAddRef() const noexcept
    {
        int n = refCount_.load(std::memory_order_relaxed);
        while (n > 0)
            if (refCount_.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel))
                return true;
        return false;
    }

    detail::WeakBlock* weakBlock() const;

    // The members that late-bound callers reach by name or dispatch id;
    // nullptr for an object that offers none.
    virtual const MemberTable* memberTable() const { return nullptr; }

protected:
    virtual ~Object();

private:
    void destroy() const noexcept;

    mutable std::atomic<int> refCount_{0};
    mutable std::atomic<detail::WeakBlock*> weak_{nullptr};
};

// A counted reference. Null is "Nothing".
template <class T>
class Ref {
public:
    using element_type = T;

    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    Ref(T* p) noexcept : p_(p)
    {
        if (p_) obj()->addRef();
    }
    Ref(const Ref& o) noexcept : Ref(o.p_) {}
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) noexcept : Ref(static_cast<T*>(o.get()))
    {
    }
    ~Ref() { reset(); }

    Ref& operator=(Ref o) noexcept
    {
        std::swap(p_, o.p_);
        return *this;
    }
    void reset() noexcept
    {
        if (T* p = std::exchange(p_, nullptr)) static_cast<const Object*>(p)->release();
    }
    // Takes over a reference that was already counted (see WeakRef::lock).
    static Ref adopt(T* p) noexcept
    {
        Ref r;
        r.p_ = p;
        return r;
    }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    bool isNothing() const noexcept { return p_ == nullptr; }

    template <class U>
    bool operator==(const Ref<U>& o) const noexcept
    {
        return identity(p_) == identity(o.get());
    }
    bool operator==(std::nullptr_t) const noexcept { return p_ == nullptr; }

private:
    const Object* obj() const noexcept { return static_cast<const Object*>(p_); }
    template <class U>
    static const void* identity(U* p) noexcept
    {
        return p ? static_cast<const void*>(static_cast<const Object*>(p)) : nullptr;
    }
    T* p_ = nullptr;
};

template <class T, class... Args>
Ref<T> makeRef(Args&&... args)
{
    return Ref<T>(new T(std::forward<Args>(args)...));
}

// The interface cast: Nothing when the object does not implement T.
template <class T, class U>
Ref<T> refCast(const Ref<U>& r) noexcept
{
    return Ref<T>(dynamic_cast<T*>(r.get()));
}
template <class T, class U>
Ref<T> refCast(U* p) noexcept
{
    return Ref<T>(dynamic_cast<T*>(p));
}

// A non-counting back reference. lock() answers Nothing once the target has
// ended; it never hands out a dangling pointer.
template <class T>
class WeakRef {
public:
    WeakRef() noexcept = default;
    WeakRef(const Ref<T>& r) { assign(r.get()); }
    WeakRef(T* p) { assign(p); }
    WeakRef(const WeakRef& o) noexcept : block_(o.block_), p_(o.p_)
    {
        if (block_) block_->weakCount.fetch_add(1, std::memory_order_relaxed);
    }
    WeakRef& operator=(WeakRef o) noexcept
    {
        std::swap(block_, o.block_);
        std::swap(p_, o.p_);
        return *this;
    }
    ~WeakRef() { reset(); }

    void reset() noexcept
    {
        if (block_) block_->release();
        block_ = nullptr;
        p_ = nullptr;
    }
    Ref<T> lock() const noexcept
    {
        if (!block_) return {};
        const Object* o = block_->target.load(std::memory_order_acquire);
        if (!o || !o->tryAddRef()) return {};
        return Ref<T>::adopt(p_);
    }
    bool expired() const noexcept { return lock().isNothing(); }
    bool isEmpty() const noexcept { return block_ == nullptr; }

private:
    void assign(T* p)
    {
        if (!p) return;
        p_ = p;
        block_ = static_cast<const Object*>(p)->weakBlock();
        block_->weakCount.fetch_add(1, std::memory_order_relaxed);
    }
    detail::WeakBlock* block_ = nullptr;
    T* p_ = nullptr;
};

}  // namespace pw
