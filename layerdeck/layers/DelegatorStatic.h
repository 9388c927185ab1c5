#pragma once
// Calls by token, where the system called code by its address: a class
// publishes the methods a caller may reach, in its own order, in its member
// table's ordinal row, and a token (pw::methodToken) names one of them. A
// token from the core library's Delegator works here too. Nothing outside
// is ever taken for an address: a number in place of the object, or a
// token of another class, calls nothing.

#include "layerdeck/Api.h"
#include "platform/Delegation.h"
#include "platform/Object.h"
#include "platform/Variant.h"

#include <cstdint>

namespace layerdeck {

class LAYERDECK_API DelegatorStatic : public virtual pw::Object {
public:
    // The most params one call takes.
    static constexpr size_t kMaxParams = pw::kMaxDelegatedParams;

    // The token of the nOrdinal-th method from the end of the object's row
    // (1 is the last); 0 when lFuncContainerPtr holds no object or the
    // ordinal is outside the row.
    int32_t GetAddressOf(const pw::Variant& lFuncContainerPtr, int32_t nOrdinal);
    // Calls the method the token names with the object's params after it, in
    // order, each converted to a 32-bit integer first (an error value gives
    // its code; a value that does not convert raises 13 or 6 and calls
    // nothing). The method's result is dropped and its error reaches the
    // caller. Calls nothing for token 0, no object, a token of another
    // class or more than kMaxParams params; a count the method does not
    // take raises 0x8002000E.
    void CallFunc(const pw::Variant& lFuncContainerPtr, int32_t lAddressOf, const pw::Args& params);

    const pw::MemberTable* memberTable() const override;
};

}  // namespace layerdeck
