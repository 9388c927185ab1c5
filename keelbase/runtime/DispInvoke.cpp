#include "keelbase/runtime/DispInvoke.h"

#include "keelbase/core/ThreadState.h"
#include "keelbase/core/VarTypeStatic.h"
#include "keelbase/runtime/ErrInfoStatic.h"

#include <optional>

namespace keelbase::modDispInvoke {

using pw::DISP_E_EXCEPTION;
using pw::DISP_E_MEMBERNOTFOUND;
using pw::DISP_E_NONAMEDARGS;
using pw::DISP_E_PARAMNOTFOUND;

namespace {
constexpr int32_t kDispatchMethod = 1, kDispatchGet = 2, kDispatchPut = 4, kDispatchPutRef = 8;

// The system's texts of the statuses raised here.
QString statusText(int32_t status)
{
    switch (status) {
        case DISP_E_MEMBERNOTFOUND: return QStringLiteral("Member not found.");
        case DISP_E_PARAMNOTFOUND: return QStringLiteral("Parameter not found.");
        case DISP_E_TYPEMISMATCH: return QStringLiteral("Type mismatch.");
        case DISP_E_NONAMEDARGS: return QStringLiteral("Does not support named arguments.");
        case DISP_E_OVERFLOW: return QStringLiteral("Out of present range.");
        case DISP_E_BADPARAMCOUNT: return QStringLiteral("Invalid number of parameters.");
        default: return {};
    }
}

int32_t statusOfArgumentFault(int32_t number)
{
    switch (number) {
        case pw::err::kWrongArgumentCount: return DISP_E_BADPARAMCOUNT;
        case pw::err::kOverflow: return DISP_E_OVERFLOW;
        default: return DISP_E_TYPEMISMATCH;
    }
}

// The member table's kind for the dispatch flags; a method call that may
// also be a property get is a method call (the table falls back to get).
int memberKindOf(int32_t flags)
{
    if (flags & kDispatchMethod) return pw::kMethod;
    if (flags & kDispatchGet) return pw::kPropertyGet;
    if (flags & kDispatchPut) return pw::kPropertyLet;
    if (flags & kDispatchPutRef) return pw::kPropertySet;
    return 0;
}

bool isPut(int32_t flags)
{
    return (flags & (kDispatchPut | kDispatchPutRef)) && !(flags & (kDispatchMethod | kDispatchGet));
}

// The call through the dispatch entry; answers the failing status, 0 on
// success.
int32_t callMember(pw::Object& obj, int32_t dispid, int32_t flags, DispParams& parameters, pw::Variant& result,
                   std::optional<pw::Error>& exception)
{
    const std::vector<int32_t>& named = parameters.namedArgs;
    if (isPut(flags)) {
        if (named.size() != 1 || named.front() != DISPID_PROPERTYPUT) return DISP_E_PARAMNOTFOUND;
    } else if (!named.empty()) {
        return DISP_E_NONAMEDARGS;
    }
    try {
        return pw::dispatch::call(obj, dispid, memberKindOf(flags), parameters.args, &result);
    } catch (const pw::ArgumentError& e) {
        return statusOfArgumentFault(e.number());
    } catch (const pw::Error& e) {
        exception = e;
        return DISP_E_EXCEPTION;
    }
}
}  // namespace

int32_t GetDispID(pw::Object& obj, const pw::Variant& vMember)
{
    pw::Variant member = vMember;
    if (staticInstance<VarTypeStatic>()->IsNumericEx(member)) return member.toLong();
    if (!member.isString()) return pw::DISPID_UNKNOWN;
    int32_t dispid = pw::DISPID_UNKNOWN;
    return pw::dispatch::idOfName(obj, member.toString(), dispid) == 0 ? dispid : pw::DISPID_UNKNOWN;
}

pw::Variant InvokeMember(pw::Ref<pw::Object>& oObject, const pw::Variant& vMember, int32_t lInvokeKind,
                         pw::Variant& args)
{
    if (!oObject) pw::raise(pw::err::kObjectNotSet);
    const int32_t dispid = GetDispID(*oObject, vMember);
    if (dispid == pw::DISPID_UNKNOWN) pw::raise(pw::err::kMemberNotFound);

    DispParams parameters;
    const bool withItems = args.isArray() && args.array().isSized() && args.array().bounds().front().count > 0;
    int32_t count = 0;
    if (withItems) {
        // The block starts at element 0 and holds as many as the list.
        const pw::Array& list = args.array();
        if (list.lbound() != 0) pw::raise(pw::err::kSubscriptOutOfRange);
        count = list.bounds().front().count;
        for (int32_t i = 0; i < count; ++i) parameters.args.push_back(list.get(i));
        if (isPut(lInvokeKind & 0xFFFF)) parameters.namedArgs.push_back(DISPID_PROPERTYPUT);
    }
    pw::Variant result;
    InvokeDispatch(*oObject, dispid, lInvokeKind, parameters, result);
    // The list is the block: by-reference arguments reach the caller.
    if (withItems && args.array().elementType() == pw::vt::Variant)
        args.editArray([&](pw::Array& list) {
            for (int32_t i = 0; i < count; ++i) list.set(i, parameters.args[size_t(i)]);
        });
    return result;
}

void InvokeDispatch(pw::Object& obj, int32_t dispid, int32_t lInvokeKind, DispParams& parameters, pw::Variant& result)
{
    pw::Ref<ErrInfo> lastErr = staticInstance<ErrInfoStatic>()->LastErr();
    lastErr->Clear();
    std::optional<pw::Error> exception;
    const int32_t status = callMember(obj, dispid, lInvokeKind & 0xFFFF, parameters, result, exception);
    // A report through LastErr wins over the call's own outcome.
    lastErr = staticInstance<ErrInfoStatic>()->LastErr();
    if (lastErr->Number() != 0) pw::raise(lastErr->Number(), {}, lastErr->Description());
    if (exception) throw *exception;
    if (status != 0) throw pw::Error(status, {}, statusText(status));
}

}  // namespace keelbase::modDispInvoke
