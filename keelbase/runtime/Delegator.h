#pragma once
// Calls by ordinal. A class lists the methods a delegate or a worker thread
// may reach in its member table's ordinal row (pw::MemberTable::byOrdinal);
// ordinal n is the n-th method from the end. Where the system handed out
// code addresses, we hand out tokens: an opaque non-zero number that names
// one method of one class, and calls nothing on any other class.

#include "keelbase/core/Api.h"
#include "keelbase/core/StaticClass.h"
#include "platform/Dispatch.h"

namespace keelbase {

namespace modThreadingEx {
// The token of the ordinal-th method from the end of the object's row; 0 for
// Nothing, an object without a row, or an ordinal outside it.
KEELBASE_API int32_t GetMethodAddress(const pw::Ref<pw::Object>& object, int32_t ordinal);
// The method a token names, when the object is of the token's class.
KEELBASE_API const pw::OrdinalMethod* methodOf(const pw::Object& object, int32_t token);
}  // namespace modThreadingEx

namespace modDelegate {
// The most arguments one call takes.
inline constexpr int32_t kMaxArguments = 12079;

// Copies of args, elements 0 to the upper bound (9 when index 0 is missing):
// texts, numbers, dates, Booleans, bytes, objects and the plain values
// Empty, Null and error values are copied; arrays and the kinds 13, 14 and
// above 17 arrive as Empty. A non-array or never-sized list gives none.
KEELBASE_API pw::Args ArgumentCopies(pw::Variant& args);

// Calls the method that lAddress names on the object held by vObject, with
// copies of args. Answers 0 when the method returns and its error number
// when it raises. Calls nothing and answers 0 when vObject holds no object
// (Nothing, a number, a text), the token is not one of the object's class,
// or there are more than kMaxArguments arguments. Errors while copying the
// arguments reach the caller.
KEELBASE_API int32_t CallMethodByAddress(const pw::Variant& vObject, int32_t lAddress, pw::Variant& args);
}  // namespace modDelegate

// UBound of an argument list as the language answers it: 13 for a non-array,
// 9 when never sized.
int32_t upperBoundOf(const pw::Variant& list);

// Lib.Delegator: the address look-up and the call for clients.
class KEELBASE_API DelegatorStatic : public StaticClass {
public:
    DelegatorStatic() : StaticClass("Delegator") {}

    int32_t GetAddressOf(const pw::Ref<pw::Object>& oFuncContainer, int32_t nOrdinal);
    // Calls the method with copies of params; nothing for Nothing or an
    // ordinal outside the row. A never-sized params raises 9.
    void CallFunc(const pw::Ref<pw::Object>& oFuncContainer, int32_t nOrdinal, pw::Variant& params);

    const pw::MemberTable* memberTable() const override;
};

}  // namespace keelbase
