/*
 * Forwards both calls to the platform's delegation helpers, so a token from GetAddressOf is what
 * CallFunc later takes back; CallFunc also passes its own qualified name along.
 */
#include "checkpost/model/DelegatorStatic.h"

namespace checkpost {

int32_t DelegatorStatic::GetAddressOf(const pw::Variant& lFuncContainerPtr, int32_t nOrdinal)
{
    return pw::delegatedToken(lFuncContainerPtr, nOrdinal);
}

void DelegatorStatic::CallFunc(const pw::Variant& lFuncContainerPtr, int32_t lAddressOf, const pw::Args& params)
{
    pw::delegatedCall(lFuncContainerPtr, lAddressOf, params, QStringLiteral("DelegatorStatic.CallFunc"));
}

const pw::MemberTable* DelegatorStatic::memberTable() const { return &pw::delegatorTable<DelegatorStatic>(); }

}  // namespace checkpost
