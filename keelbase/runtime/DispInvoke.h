#pragma once
// Late-bound member calls that turn every failure into a raised error, over
// the member tables. Arguments come in dispatch order: the member's last
// argument first. The thread's ErrInfoStatic.LastErr is emptied before each
// call; when code inside the call filled it, its error is raised instead of
// the call's own outcome.

#include "keelbase/core/Api.h"
#include "platform/Dispatch.h"

#include <vector>

namespace keelbase::modDispInvoke {

// The dispatch id of the property-put argument.
inline constexpr int32_t DISPID_PROPERTYPUT = -3;

// Failures that the call reports as a status; they are raised with the
// status as the number.
inline constexpr int32_t DISP_E_TYPEMISMATCH = static_cast<int32_t>(0x80020005u);
inline constexpr int32_t DISP_E_OVERFLOW = static_cast<int32_t>(0x8002000Au);
inline constexpr int32_t DISP_E_BADPARAMCOUNT = static_cast<int32_t>(0x8002000Eu);

// The argument block of one call: the arguments in dispatch order and the
// dispatch ids of the named ones (a property put names its value -3).
struct KEELBASE_API DispParams {
    pw::Args args;
    std::vector<int32_t> namedArgs;
};

// A number, or a text that reads as one, is the dispatch id (6 or 13 when it
// does not fit); a text is looked up by name (-1 when unknown); anything
// else gives -1.
KEELBASE_API int32_t GetDispID(pw::Object& obj, const pw::Variant& vMember);

// Calls the member (a name or a dispatch id) with the invoke kind (1 method,
// 2 property get, 4 property put, 8 property put by reference). An unknown
// name raises 438 before any call; Nothing raises 91. args is a list in
// dispatch order; what the member writes into an argument reaches the list.
KEELBASE_API pw::Variant InvokeMember(pw::Ref<pw::Object>& oObject, const pw::Variant& vMember, int32_t lInvokeKind,
                         pw::Variant& args);

// The call itself and its error handling. A property put needs its value
// named -3 (else 0x80020004); other kinds take no named argument (else
// 0x80020007). Argument faults raise the status (0x8002000E, 0x80020005,
// 0x8002000A); the member's own error is raised with its number, source and
// description; an unknown dispatch id or kind raises 0x80020003.
KEELBASE_API void InvokeDispatch(pw::Object& obj, int32_t dispid, int32_t lInvokeKind, DispParams& parameters, pw::Variant& result);

}  // namespace keelbase::modDispInvoke
