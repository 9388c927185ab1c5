#pragma once
// What the connection engine needs of a request or response header it is
// receiving: parse the block, then tell whether it was understood and how
// long the body is.

#include "platform/Object.h"
#include "platform/Variant.h"

namespace keelbase {

class IHTTPReqResHeader : public virtual pw::Object {
public:
    virtual bool IsBadOne() = 0;
    // bHeaders: the header block (a Byte array, not changed); sOutAllHeaders
    // receives the whole decoded header text. True when understood; never raises.
    virtual bool ParseBinary(pw::Variant& bHeaders, pw::Variant& sOutAllHeaders) = 0;
    virtual int32_t ContentLength() = 0;
};

}  // namespace keelbase
