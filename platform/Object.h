#pragma once
// Reference-counted objects, counted references and weak references.
//
// Every object of the system derives (virtually) from pw::Object. Interfaces
// are abstract classes that derive virtually from Object too, so an object
// that implements several interfaces still has exactly one count. A cast
// between interfaces is a dynamic_cast (see refCast).
//
// An object starts with a count of one: the hold of whoever made it. On the
// heap, makeRef (or Ref::adopt right after new) takes that hold over, and the
// object ends with its last counted reference. An object that is never
// adopted (on the stack, a member, one whose constructor raised) keeps that
// hold, so a counted reference taken to it, even Ref(this) in its own
// constructor, can never end it; its end checks that no such reference
// outlives it.
//
// Weak references may be copied and locked on any thread. A lock and the
// object's end meet on the weak block. An object made by makeRef leaves its
// memory to its weak block when it ends, freed with the last weak reference,
// so a lock is one increment of the count unless the count is zero (the
// count of an ended object stays below zero). Any other object's end
// revokes the target and waits for the locks that announced themselves, so
// a lock either takes a count while the object is alive or sees that it
// ended.
//
// An object being destroyed refuses new counts: its last release sets the
// count to an "ending" mark far below zero before the delete, so a counted
// reference taken in a destructor (Ref(this)) never brings the count back
// to one and never ends the object twice. Test builds stop at such a
// reference; elsewhere it comes and goes without effect.
//
// An object may carry last-release observers (observeLastRelease), a short
// list kept in its weak block. Its count then holds one observers' hold,
// which refCount() leaves out: when the last counted reference goes, the
// count stays above zero, so the object is whole and weak references still
// lock while the observers run, in the order they came. A reference taken
// then keeps the object alive; otherwise the object ends. Objects without
// an observer keep the one decrement of their release.

#include "platform/Api.h"
#include "platform/Assert.h"

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace pw {

class Object;
class MemberTable;
template <class T>
class Ref;
class ReleaseObserver;

namespace detail {
// Shared between an object and its weak references; outlives the object
// while weak references remain.
class PW_PLATFORM_API WeakBlock {
public:
    // keepsMemory: the target was made by makeRef and leaves its memory to
    // this block as it ends (see Object::operator delete).
    WeakBlock(const Object* target, std::atomic<int>* count, bool keepsMemory)
        : target_(target), count_(count), keepsMemory_(keepsMemory)
    {
    }

    void retain() noexcept { weakCount_.fetch_add(1, std::memory_order_relaxed); }
    void release() noexcept
    {
        if (weakCount_.fetch_sub(1, std::memory_order_acq_rel) == 1) end();
    }
    // A counted reference to the target if it is still alive.
    bool tryLockTarget() noexcept;
    // Called by the target as it ends: later locks answer Nothing, and the
    // call returns once no lock reads the target any more.
    void revoke() noexcept;
    bool keepsMemory() const noexcept { return keepsMemory_; }
    // The ended target's memory, freed with this block.
    void keepMemory(void* memory) noexcept { memory_ = memory; }

    // The target's last-release observers, in the order they came.
    std::mutex observersMutex;
    std::vector<std::shared_ptr<ReleaseObserver>> observers;  // guarded by observersMutex

private:
    void end() noexcept;

    std::atomic<int> weakCount_{1};  // the target's own hold counts as one
    std::atomic<int> locking_{0};    // locks that may be reading a target that does not keep its memory
    std::atomic<const Object*> target_;
    std::atomic<int>* const count_;  // the target's, read without a call on an ended object
    const bool keepsMemory_;
    void* memory_ = nullptr;
};
}  // namespace detail

class PW_PLATFORM_API Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    void addRef() const noexcept
    {
        [[maybe_unused]] int before = refCount_.fetch_add(1, std::memory_order_relaxed);
        PW_ASSERT(before > kEnding / 2, "counted reference taken to an object being destroyed");
        PW_ASSERT(before > 0, "counted reference taken to an ended object");
    }
    void release() const noexcept
    {
        int before = refCount_.fetch_sub(1, std::memory_order_acq_rel);
        PW_ASSERT(before > 0 || (before > kEnding && before < kEnding / 2), "release of an ended object");
        if (before == 1)
            end();
        else if (before == kObserverHold + 1) [[unlikely]]
            lastReleased();
    }
    // The number of counted references, with the maker's hold of an object
    // that was never adopted (an observer's holds are not counted).
    int refCount() const noexcept
    {
        int n = refCount_.load(std::memory_order_relaxed);
        if (n >= kObserverHold) n -= kObserverHold;
        return n >= kRunHold ? n - kRunHold : n;
    }

    // A counted reference only if the object is still alive (used by WeakRef).
    bool tryAddRef() const noexcept { return tryAddRef(refCount_); }
    // The same on an object's count alone.
    static bool tryAddRef(std::atomic<int>& count) noexcept
    {
        int n = count.load(std::memory_order_relaxed);
        while (n > 0) {
            // Only the observer's hold: the last release is handing the object
            // to its observer and takes the run hold at once.
            if (n == kObserverHold) [[unlikely]] {
                std::this_thread::yield();
                n = count.load(std::memory_order_relaxed);
                continue;
            }
            if (count.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel, std::memory_order_relaxed))
                return true;
        }
        return false;
    }

    detail::WeakBlock* weakBlock() const;
    // The weak block if one was made, without making one.
    detail::WeakBlock* weakBlockIfMade() const noexcept { return weak_.load(std::memory_order_acquire); }

    // Gives the object its last-release observer, which it owns from now on
    // until it ends; false, and the observer is dropped, when it has one.
    // Call it while holding a counted reference.
    // Adds a last-release observer, which the object keeps until it ends or
    // the observer is removed; false when it observes already. Call both
    // while holding a counted reference.
    bool observeLastRelease(std::shared_ptr<ReleaseObserver> observer) const;
    bool removeReleaseObserver(const ReleaseObserver* observer) const;
    std::vector<std::shared_ptr<ReleaseObserver>> releaseObservers() const;

    // Marks of the dispatch entry: how many threads hook this object. An
    // object without a mark pays one test for a late-bound call.
    void addHookMark() const noexcept { flags_.fetch_add(kHookUnit, std::memory_order_relaxed); }
    void dropHookMark() const noexcept { flags_.fetch_sub(kHookUnit, std::memory_order_relaxed); }
    bool hasHookMark() const noexcept { return (flags_.load(std::memory_order_relaxed) & ~kMadeByMakeRef) != 0; }

    // The members that late-bound callers reach by name or dispatch id;
    // nullptr for an object that offers none.
    virtual const MemberTable* memberTable() const { return nullptr; }

    // An ended object made by makeRef leaves its memory to its weak block,
    // if it has one, so that weak locks may read its count until the last
    // weak reference goes.
    static void operator delete(void* memory, std::size_t size) noexcept;
    // The allocating forms that pair with it (placement new builds objects
    // in storage of the caller's, whose own delete then ends them).
    static void* operator new(std::size_t size);  // out of line, as its delete is
    static void* operator new(std::size_t, void* place) noexcept { return place; }

protected:
    virtual ~Object();

private:
    template <class T, class... Args>
    friend Ref<T> makeRef(Args&&... args);

    // The observer's hold: so large that the count itself tells an observed
    // object, and a release reads nothing of an object another thread may
    // be ending.
    static constexpr int kObserverHold = 1 << 30;
    // Held while the observer runs, so that no release during the run is a
    // last one and only the run decides the object's end.
    static constexpr int kRunHold = 1 << 29;
    // The count of an object being destroyed: references taken and dropped
    // in its destructor stay far from zero.
    static constexpr int kEnding = INT_MIN / 2;
    static constexpr uint32_t kHookUnit = 1;
    // Set by makeRef: the object ends only by a delete (see operator delete).
    static constexpr uint32_t kMadeByMakeRef = 1u << 31;

    void lastReleased() const noexcept;
    void end() const noexcept
    {
        refCount_.store(kEnding, std::memory_order_relaxed);
        delete this;
    }

    mutable std::atomic<int> refCount_{1};
    mutable std::atomic<uint32_t> flags_{0};
    mutable std::atomic<detail::WeakBlock*> weak_{nullptr};
};

// Told when the last counted reference to an object goes; see Object.
class PW_PLATFORM_API ReleaseObserver {
public:
    virtual ~ReleaseObserver();
    // The count fell to zero. The object is whole and its weak references
    // still lock; a counted reference taken here keeps it alive, and its next
    // last release tells again. Runs on the releasing thread, never twice at
    // once for one object; the observers of one object run in turn.
    virtual void lastRelease(const Object& target) noexcept = 0;
    // The object ends: its weak references have expired and only its
    // identity is left. The object lets go of the observer right after.
    virtual void ended(const Object* identity) noexcept = 0;
};

inline bool detail::WeakBlock::tryLockTarget() noexcept
{
    if (keepsMemory_) {
        // The memory stays while this block does; the count tells an ended target.
        return target_.load(std::memory_order_acquire) && Object::tryAddRef(*count_);
    }
    // Announced before the target is read; revoke waits for it to go.
    locking_.fetch_add(1, std::memory_order_seq_cst);
    const Object* target = target_.load(std::memory_order_seq_cst);
    const bool locked = target && target->tryAddRef();
    locking_.fetch_sub(1, std::memory_order_release);
    return locked;
}

// A counted reference. Null is "Nothing".
template <class T>
class Ref {
public:
    using element_type = T;

    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    // Takes a new counted reference to an object someone already holds.
    explicit Ref(T* p) noexcept : p_(p)
    {
        if (p_) obj()->addRef();
    }
    Ref(const Ref& o) noexcept : Ref(o.p_) {}
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) noexcept : Ref(static_cast<T*>(o.get()))
    {
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(Ref<U>&& o) noexcept : p_(static_cast<T*>(o.release()))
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
    // Takes over a count that is already held: the first hold of a new
    // object (see makeRef) or one taken by tryAddRef.
    static Ref adopt(T* p) noexcept
    {
        Ref r;
        r.p_ = p;
        return r;
    }
    // Gives up the count without releasing it (the counterpart of adopt).
    [[nodiscard]] T* release() noexcept { return std::exchange(p_, nullptr); }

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

// The one way to make an object on the heap: the reference takes the new
// object's first hold.
template <class T, class... Args>
Ref<T> makeRef(Args&&... args)
{
    static_assert(&T::operator delete == & Object::operator delete, "an object's memory goes back through Object");
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    T* made = new T(std::forward<Args>(args)...);
    static_cast<const Object*>(made)->flags_.fetch_or(Object::kMadeByMakeRef, std::memory_order_relaxed);
    return Ref<T>::adopt(made);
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
    explicit WeakRef(T* p) { assign(p); }
    WeakRef(const WeakRef& o) noexcept : block_(o.block_), p_(o.p_)
    {
        if (block_) block_->retain();
    }
    WeakRef(WeakRef&& o) noexcept : block_(std::exchange(o.block_, nullptr)), p_(std::exchange(o.p_, nullptr)) {}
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
        if (!block_ || !block_->tryLockTarget()) return {};
        return Ref<T>::adopt(p_);
    }
    bool expired() const noexcept { return lock().isNothing(); }
    // Whether this refers to the live object o itself, not to an ended one
    // that had its address; it takes no count.
    bool refersTo(const Object& o) const noexcept { return block_ && block_ == o.weakBlockIfMade(); }
    bool isEmpty() const noexcept { return block_ == nullptr; }

private:
    void assign(T* p)
    {
        if (!p) return;
        p_ = p;
        block_ = static_cast<const Object*>(p)->weakBlock();
        block_->retain();
    }
    detail::WeakBlock* block_ = nullptr;
    T* p_ = nullptr;
};

}  // namespace pw
