#pragma once
// Method tokens, where the system handed out code addresses: an opaque
// number from 0x10000 up that names one method of one class's ordinal row
// (MemberTable::byOrdinal). Each is issued once and never reused, so a kept
// token still names the same method, and it calls nothing on an object of
// another class. One table serves every library; any thread may ask.

#include "platform/Dispatch.h"

namespace pw {

// The token of the ordinal-th method from the end of row; 0 for an ordinal
// outside it.
PW_PLATFORM_API int32_t methodToken(const MemberTable& row, int32_t ordinal);
// The method the token names when object is of the token's class; nullptr
// for any other class and for a number that no token has.
PW_PLATFORM_API const OrdinalMethod* methodOfToken(const Object& object, int32_t token);

}  // namespace pw
