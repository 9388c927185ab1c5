#pragma once
// The body of every library's DelegatorStatic: calls by method token,
// where the system called code by its address. A class publishes the
// methods a caller may reach in its member table's ordinal row, and a token
// (MethodTokens.h) names one of them. Nothing outside is ever taken for an
// address: a number in place of the object, or a token of another class,
// calls nothing.

#include "platform/Binding.h"
#include "platform/MethodTokens.h"

namespace pw {

// The most params one delegated call takes.
inline constexpr size_t kMaxDelegatedParams = 12079;

// The token of the nOrdinal-th method from the end of the row of the object
// in container (1 is the last); 0 when it holds no object or the ordinal is
// outside the row.
PW_PLATFORM_API int32_t delegatedToken(const Variant& container, int32_t nOrdinal);
// Calls the method the token names with params, each converted to a 32-bit
// integer first (an error value gives its code; a value that does not
// convert raises 13 or 6 and calls nothing). The result is dropped and the
// method's error reaches the caller. Calls nothing for token 0, no object,
// a token of another class or more than kMaxDelegatedParams params; a count
// the method does not take raises 0x8002000E. source names the caller in
// errors.
PW_PLATFORM_API void delegatedCall(const Variant& container, int32_t token, const Args& params, const QString& source);

// The member table of a delegator class D with GetAddressOf(container,
// ordinal) and CallFunc(container, token, params…).
template <class D>
const MemberTable& delegatorTable()
{
    static const MemberTable& table = permanentTable(
        MemberTable()
            .method("GetAddressOf", bind::member(&D::GetAddressOf))
            .method("CallFunc", [](Object& self, Args& args) -> Variant {
                if (args.size() < 2) raise(err::kWrongArgumentCount);
                const Args params(args.begin() + 2, args.end());
                bind::objectAs<D>(self).CallFunc(args[0], args[1].toLong(), params);
                return {};
            }));
    return table;
}

}  // namespace pw
