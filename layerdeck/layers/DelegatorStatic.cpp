/*
 * Publishes method calls by token as a creatable class that keeps no state and forwards to the
 * platform's delegation functions. A caller first gets a token from GetAddressOf, then hands it to
 * CallFunc with the object and the params.
 */
#include "layerdeck/layers/DelegatorStatic.h"

#include "layerdeck/layers/Global.h"
#include "platform/ClassRegistry.h"
#include "platform/Delegation.h"

namespace layerdeck {

namespace {
// A namespace-scope object, so its constructor runs in static initialisation, without an explicit
// call from this code.
const pw::ClassRegistration delegatorClass{kLibraryName, "DelegatorStatic",
                                           [] { return pw::Ref<pw::Object>(pw::makeRef<DelegatorStatic>()); }};
}  // namespace

int32_t DelegatorStatic::GetAddressOf(const pw::Variant& lFuncContainerPtr, int32_t nOrdinal)
{
    return pw::delegatedToken(lFuncContainerPtr, nOrdinal);
}

void DelegatorStatic::CallFunc(const pw::Variant& lFuncContainerPtr, int32_t lAddressOf, const pw::Args& params)
{
    pw::delegatedCall(lFuncContainerPtr, lAddressOf, params, u"DelegatorStatic.CallFunc"_qs);
}

const pw::MemberTable* DelegatorStatic::memberTable() const { return &pw::delegatorTable<DelegatorStatic>(); }

}  // namespace layerdeck
