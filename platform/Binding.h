#pragma once
// Member calls made from typed member functions: what a class needs to build
// its member table. Only the files that build tables include this; callers
// of pw::invoke need platform/Dispatch.h alone.

#include "platform/Dispatch.h"

#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace pw {

// A class's static member table, made once and never destroyed: a
// late-bound call on another thread may reach it while the process ends.
//   static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable().method(...));
inline const MemberTable& permanentTable(MemberTable table) { return *new MemberTable(std::move(table)); }

// Adapters from typed member functions to member calls. Arguments convert
// from Variant by parameter type; a Variant& parameter is bound to the
// caller's argument itself (by reference). Missing trailing arguments arrive
// as the missing marker for Variant parameters; for other types they raise 450.
namespace bind {

template <class A>
struct Arg {
    using T = std::remove_cvref_t<A>;
    static decltype(auto) from(Variant& v)
    {
        if constexpr (std::is_same_v<A, Variant&>)
            return (v);
        else if constexpr (std::is_same_v<T, Variant>)
            return Variant(v);
        else if constexpr (std::is_same_v<T, bool>)
            return v.toBool();
        else if constexpr (std::is_same_v<T, uint8_t>)
            return v.toByte();
        else if constexpr (std::is_same_v<T, int16_t>)
            return v.toInteger();
        else if constexpr (std::is_same_v<T, int32_t>)
            return v.toLong();
        else if constexpr (std::is_same_v<T, float>)
            return v.toSingle();
        else if constexpr (std::is_same_v<T, double>)
            return v.toDouble();
        else if constexpr (std::is_same_v<T, QString>)
            return v.toString();
        else {
            // Ref<I>: the held object cast to I; another object raises 13.
            using I = typename T::element_type;
            Ref<Object> obj = v.toObject();
            Ref<I> cast = refCast<I>(obj);
            if (obj && !cast) raise(err::kTypeMismatch);
            return cast;
        }
    }
};

// Every argument converts before the member runs, so a conversion fault is
// told apart from the member's own errors.
template <class... A, std::size_t... I>
auto convertAll(Args& args, std::index_sequence<I...>)
{
    using Converted = std::tuple<decltype(Arg<A>::from(std::declval<Variant&>()))...>;
    try {
        return Converted(Arg<A>::from(args[I])...);
    } catch (const Error& e) {
        throw ArgumentError(e.number(), e.source(), e.description());
    }
}

template <class... A, class F>
Variant callTyped(F&& call, Args& args)
{
    auto argumentError = [](int32_t number) { return ArgumentError(number, {}, standardErrorText(number)); };
    if (args.size() > sizeof...(A)) throw argumentError(err::kWrongArgumentCount);
    constexpr bool takesVariant[] = {std::is_same_v<std::remove_cvref_t<A>, Variant>..., true};
    while (args.size() < sizeof...(A)) {
        if (!takesVariant[args.size()]) throw argumentError(err::kWrongArgumentCount);
        args.push_back(Variant::missing());
    }
    auto converted = convertAll<A...>(args, std::index_sequence_for<A...>{});
    using R = decltype(std::apply(call, std::move(converted)));
    // An argument fault of a call inside the member is the member's own error.
    try {
        if constexpr (std::is_void_v<R>) {
            std::apply(call, std::move(converted));
            return {};
        } else {
            return Variant(std::apply(call, std::move(converted)));
        }
    } catch (const ArgumentError& e) {
        throw Error(e.number(), e.source(), e.description());
    }
}

// The object as a C. From the virtual base Object only a dynamic_cast
// reaches C, unless the object is exactly a C: then its complete object is
// the C, and finding that is a look-up in its virtual table.
template <class C>
C& objectAs(Object& self)
{
    if (typeid(self) == typeid(C)) return *static_cast<C*>(dynamic_cast<void*>(&self));
    return dynamic_cast<C&>(self);
}

// Self names the class whose table this is when fn is a member of one of its
// bases, so that calls on objects of exactly that class take the short way.
template <class Self = void, class C, class R, class... A>
MemberCall member(R (C::*fn)(A...))
{
    using T = std::conditional_t<std::is_void_v<Self>, C, Self>;
    return [fn](Object& self, Args& args) -> Variant {
        T& target = objectAs<T>(self);
        return callTyped<A...>([&](auto&&... a) -> R { return (target.*fn)(std::forward<decltype(a)>(a)...); }, args);
    };
}
template <class Self = void, class C, class R, class... A>
MemberCall member(R (C::*fn)(A...) const)
{
    using T = std::conditional_t<std::is_void_v<Self>, C, Self>;
    return [fn](Object& self, Args& args) -> Variant {
        const T& target = objectAs<T>(self);
        return callTyped<A...>([&](auto&&... a) -> R { return (target.*fn)(std::forward<decltype(a)>(a)...); }, args);
    };
}

}  // namespace bind

}  // namespace pw
