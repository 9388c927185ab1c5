#pragma once
// Member tables: the names and dispatch ids by which late-bound callers,
// remote calls and by-name property changes reach an object's members.
// Nothing else in the system calls by name.

#include "platform/Api.h"
#include "platform/Variant.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <tuple>
#include <type_traits>
#include <vector>

namespace pw {

// Invoke kinds; a member may answer several.
enum InvokeKind : int { kMethod = 1, kPropertyGet = 2, kPropertyLet = 4, kPropertySet = 8 };

inline constexpr int32_t DISPID_VALUE = 0;
inline constexpr int32_t DISPID_NEWENUM = -4;
inline constexpr int32_t DISPID_UNKNOWN = -1;

// Call arguments in order. A callee may write back into an argument: that is
// how by-reference arguments reach the caller. For a property let or set the
// new value is the last argument.
using Args = std::vector<Variant>;
using MemberCall = std::function<Variant(Object& self, Args& args)>;

struct PW_PLATFORM_API Member {
    QString name;
    int32_t dispId = DISPID_UNKNOWN;
    MemberCall method, get, let, set;
    const MemberCall* callFor(int kind) const;
};

// A method reached by ordinal (see MemberTable::byOrdinal).
struct PW_PLATFORM_API OrdinalMethod {
    QString name;
    MemberCall call;
};

class PW_PLATFORM_API MemberTable {
public:
    // Adds a member accessor. A name seen before shares its dispatch id; a new
    // name takes the given id, or the next free one when none is given.
    MemberTable& method(const QString& name, MemberCall call, int32_t dispId = DISPID_UNKNOWN);
    MemberTable& get(const QString& name, MemberCall call, int32_t dispId = DISPID_UNKNOWN);
    MemberTable& let(const QString& name, MemberCall call, int32_t dispId = DISPID_UNKNOWN);
    MemberTable& set(const QString& name, MemberCall call, int32_t dispId = DISPID_UNKNOWN);

    // Case-insensitive; nullptr on a miss.
    const Member* find(const QString& name) const;
    const Member* find(int32_t dispId) const;
    int32_t idOfName(const QString& name) const;
    const std::vector<Member>& members() const { return members_; }

    // The methods that delegates and worker threads reach by ordinal, in the
    // order the class declares them: each method above, and the routines the
    // class keeps to itself, which only an ordinal reaches (never a name).
    MemberTable& ordinalOnly(const QString& name, MemberCall call);
    int32_t ordinalCount() const { return static_cast<int32_t>(row_.size()); }
    // Ordinal n is the n-th method from the end, so 1 is the last one;
    // nullptr for 0, a negative ordinal or one past the row.
    const OrdinalMethod* byOrdinal(int32_t ordinal) const;

private:
    Member& entry(const QString& name, int32_t dispId);
    std::vector<Member> members_;
    std::vector<OrdinalMethod> row_;
    int32_t nextId_ = 1;
};

// Raised when a call's arguments do not fit the member: their number (450)
// or a conversion (13, 6, 94). The number is the same as for any other
// error; callers that tell argument faults from the member's own errors
// catch this type first.
class PW_PLATFORM_API ArgumentError : public Error {
public:
    using Error::Error;
};

// Late-bound calls. An unknown member, or a kind the member does not answer,
// raises 438. A property get with no such accessor falls back to the method
// (and back), as Automation callers expect.
PW_PLATFORM_API Variant invoke(Object& target, const QString& name, int kind, Args& args);
PW_PLATFORM_API Variant invoke(Object& target, int32_t dispId, int kind, Args& args);
PW_PLATFORM_API Variant invoke(const Ref<Object>& target, const QString& name, int kind, Args args = {});

// The value of an object's default member (dispatch id 0); raises 438 when
// it has none and 91 for Nothing.
PW_PLATFORM_API Variant defaultValue(const Ref<Object>& target);

// Adapters from typed member functions to member calls. Arguments convert
// from Variant by parameter type; a Variant& parameter is bound to the
// caller's argument itself (by reference). Missing trailing arguments arrive
// as the missing marker for Variant parameters; for other types they raise 450.
namespace bind PW_PLATFORM_API {

template <class A>
struct Arg {
    using T = std::remove_cvref_t<A>;
    static decltype(auto) from(Variant& v)
    {
        if constexpr (std::is_same_v<A, Variant&>) return (v);
        else if constexpr (std::is_same_v<T, Variant>) return Variant(v);
        else if constexpr (std::is_same_v<T, bool>) return v.toBool();
        else if constexpr (std::is_same_v<T, uint8_t>) return v.toByte();
        else if constexpr (std::is_same_v<T, int16_t>) return v.toInteger();
        else if constexpr (std::is_same_v<T, int32_t>) return v.toLong();
        else if constexpr (std::is_same_v<T, float>) return v.toSingle();
        else if constexpr (std::is_same_v<T, double>) return v.toDouble();
        else if constexpr (std::is_same_v<T, QString>) return v.toString();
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
    // Every argument converts before the member runs, so a conversion fault
    // is told apart from the member's own errors.
    using Converted = std::tuple<decltype(Arg<A>::from(std::declval<Variant&>()))...>;
    auto converted = [&]<std::size_t... I>(std::index_sequence<I...>) -> Converted {
        try {
            return Converted(Arg<A>::from(args[I])...);
        } catch (const Error& e) {
            throw ArgumentError(e.number(), e.source(), e.description());
        }
    }(std::index_sequence_for<A...>{});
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

template <class C, class R, class... A>
MemberCall member(R (C::*fn)(A...))
{
    return [fn](Object& self, Args& args) -> Variant {
        C& target = dynamic_cast<C&>(self);
        return callTyped<A...>([&](auto&&... a) -> R { return (target.*fn)(std::forward<decltype(a)>(a)...); },
                               args);
    };
}
template <class C, class R, class... A>
MemberCall member(R (C::*fn)(A...) const)
{
    return [fn](Object& self, Args& args) -> Variant {
        const C& target = dynamic_cast<const C&>(self);
        return callTyped<A...>([&](auto&&... a) -> R { return (target.*fn)(std::forward<decltype(a)>(a)...); },
                               args);
    };
}

}  // namespace bind

}  // namespace pw
