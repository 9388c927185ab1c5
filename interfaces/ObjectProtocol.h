#pragma once
// The object and collection protocol shared by every deliverable.
//
// Naming: members keep their published names. A property's get accessor has
// the property's name; its let and set accessors are named "Let" and "Set"
// followed by it. An argument passed by reference is a non-const reference.

#include "platform/Api.h"
#include "platform/Variant.h"

namespace pw {

class IEnumerator;
class IComparer;

class PW_PLATFORM_API IObject : public virtual Object {
public:
    static constexpr const char* kIID = "{F648D28D-B800-4A8D-B457-1595E0399FBF}";
    virtual bool Equals(Variant& Value) = 0;
    virtual int32_t GetHashcode() = 0;
    virtual QString ToString() = 0;
};

class PW_PLATFORM_API ICloneable : public virtual Object {
public:
    static constexpr const char* kIID = "{BF39238E-11D9-449F-9FF4-F86764399947}";
    virtual Ref<Object> Clone() = 0;
};

class PW_PLATFORM_API IEnumerable : public virtual Object {
public:
    static constexpr const char* kIID = "{A9F5B0D7-F012-4B2D-9E41-5C98480F18DA}";
    virtual Ref<IEnumerator> GetEnumerator() = 0;
    // The for-each enumerator: any IEnumerator over the same elements (walk it
    // with pw::each).
    virtual Ref<Object> NewEnum() = 0;
};

class PW_PLATFORM_API ICollection : public virtual Object {
public:
    static constexpr const char* kIID = "{1B2E2DA0-BD94-40BC-B0EB-75A9AEAA6C6A}";
    virtual Ref<IEnumerator> GetEnumerator() = 0;
    virtual Ref<Object> NewEnum() = 0;
    virtual int32_t Count() = 0;
    virtual void CopyTo(Variant& Arr, int32_t Index) = 0;
};

class PW_PLATFORM_API IList : public virtual Object {
public:
    static constexpr const char* kIID = "{4C564CA3-85FF-4DEF-BFD4-BAB53733BBC7}";
    virtual int32_t Count() = 0;
    virtual void CopyTo(Variant& Arr, int32_t Index) = 0;
    virtual Ref<IEnumerator> GetEnumerator() = 0;
    virtual Ref<Object> NewEnum() = 0;
    virtual bool IsFixedSize() = 0;
    virtual bool IsReadOnly() = 0;
    virtual Variant Item(int32_t Index) = 0;
    virtual void LetItem(int32_t Index, Variant& RHS) = 0;
    virtual void SetItem(int32_t Index, Variant& RHS) = 0;
    virtual int32_t Add(Variant& Value) = 0;
    virtual void Clear() = 0;
    virtual bool Contains(Variant& Value, const Ref<IComparer>& Comparer) = 0;
    virtual int32_t IndexOf(Variant& Value, const Ref<IComparer>& Comparer) = 0;
    virtual void Insert(int32_t Index, Variant& Value) = 0;
    virtual void Remove(Variant& Value, const Ref<IComparer>& Comparer) = 0;
    virtual void RemoveAt(int32_t Index) = 0;
};

class PW_PLATFORM_API IEnumerator : public virtual Object {
public:
    static constexpr const char* kIID = "{3DAE72F0-8B3E-4D52-8AEB-5B48A71798FF}";
    virtual Variant Current() = 0;
    virtual bool MoveNext() = 0;
    virtual void Reset() = 0;
};

class PW_PLATFORM_API IComparer : public virtual Object {
public:
    static constexpr const char* kIID = "{E3A88D52-146C-42C1-B76E-D475CCDA28CD}";
    virtual int32_t Compare(Variant& x, Variant& y) = 0;
};

// for (const Variant& v : each(list->GetEnumerator())): the for-each
// adapter over any enumerator. It resets the enumerator first.
class PW_PLATFORM_API each {
public:
    explicit each(Ref<IEnumerator> e) : e_(std::move(e)) {}
    struct Sentinel {};
    class iterator {
    public:
        explicit iterator(IEnumerator* e) : e_(e) { advance(); }
        const Variant& operator*() const { return current_; }
        iterator& operator++()
        {
            advance();
            return *this;
        }
        bool operator==(Sentinel) const { return done_; }

    private:
        void advance()
        {
            done_ = !e_ || !e_->MoveNext();
            current_ = done_ ? Variant() : e_->Current();
        }
        IEnumerator* e_;
        Variant current_;
        bool done_ = false;
    };
    iterator begin()
    {
        if (e_) e_->Reset();
        return iterator(e_.get());
    }
    Sentinel end() const { return {}; }

private:
    Ref<IEnumerator> e_;
};

}  // namespace pw
