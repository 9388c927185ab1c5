#pragma once
// Calls by method token for late-bound clients of this library: the token
// of an object's method by its ordinal, and the call it names (see
// platform/Delegation.h). A number in place of the object, or a token of
// another class, calls nothing.

#include "checkpost/Api.h"
#include "platform/Delegation.h"

namespace checkpost {

class CHECKPOST_API DelegatorStatic : public virtual pw::Object {
public:
    int32_t GetAddressOf(const pw::Variant& lFuncContainerPtr, int32_t nOrdinal);
    void CallFunc(const pw::Variant& lFuncContainerPtr, int32_t lAddressOf, const pw::Args& params);
    const pw::MemberTable* memberTable() const override;
};

}  // namespace checkpost
