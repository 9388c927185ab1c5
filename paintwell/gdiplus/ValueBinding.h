#pragma once
// Member-table binding of the library's records and of its in/out
// objects. A record parameter converts from a Variant of kind Record; a
// parameter taken by non-const reference (a record, or a Ref to a value or
// wrapper object that a member may fill or replace) is written back into
// the caller's argument after the call, as Automation's by-reference
// arguments are. Only the .cpp files that build member tables include this.

#include "paintwell/gdiplus/Records.h"
#include "paintwell/gdiplus/ValueObject.h"
#include "platform/Binding.h"

#include <type_traits>
#include <utility>

namespace paintwell {

template <class R>
concept IsRecord = requires
{
    R::kTypeName;
}
&&std::is_standard_layout_v<R>;

template <class T>
concept IsValueRef = requires
{
    typename T::element_type;
}
&&std::is_base_of_v<pw::Object, typename T::element_type>;

// The argument of a by-reference parameter: the member works on value_,
// which goes back into the caller's Variant when the call is over.
template <class T>
class WriteBack {
public:
    WriteBack(pw::Variant& target, T value) : target_(&target), value_(std::move(value)) {}
    WriteBack(WriteBack&& o) noexcept : target_(std::exchange(o.target_, nullptr)), value_(std::move(o.value_)) {}
    WriteBack(const WriteBack&) = delete;
    WriteBack& operator=(const WriteBack&) = delete;
    WriteBack& operator=(WriteBack&&) = delete;
    ~WriteBack()
    {
        if (target_) *target_ = pw::Variant(value_);
    }
    operator T&() { return value_; }

private:
    pw::Variant* target_;
    T value_;
};

}  // namespace paintwell

namespace pw::bind {

template <class A>
requires paintwell::IsRecord<std::remove_cvref_t<A>>
struct Arg<A> {
    using R = std::remove_cvref_t<A>;
    static auto from(Variant& v)
    {
        if constexpr (std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>)
            return paintwell::WriteBack<R>(v, paintwell::recordFrom<R>(v));
        else
            return paintwell::recordFrom<R>(v);
    }
};

template <class A>
requires(paintwell::IsValueRef<std::remove_cvref_t<A>>&& std::is_lvalue_reference_v<A> &&
         !std::is_const_v<std::remove_reference_t<A>>) struct Arg<A> {
    using T = std::remove_cvref_t<A>;
    static auto from(Variant& v) { return paintwell::WriteBack<T>(v, Arg<const T&>::from(v)); }
};

}  // namespace pw::bind
