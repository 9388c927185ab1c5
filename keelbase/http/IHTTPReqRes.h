#pragma once
// What the connection engine needs of a request or response it is
// receiving, and what a request needs of the server it belongs to.

#include "keelbase/http/IHTTPReqResHeader.h"

namespace keelbase {

class IHTTPReqRes : public virtual pw::Object {
public:
    virtual pw::Ref<IHTTPReqResHeader> Header() = 0;
    virtual bool IsBadOne() = 0;
    virtual void LetIsBadOne(bool value) = 0;
    virtual bool IsContentCompressed() = 0;
    virtual int32_t ContentLength() = 0;
    virtual int32_t ContentLengthOrig() = 0;
    // Takes the (decompressed) body; true.
    virtual bool ParseContent(pw::Variant& bContent) = 0;
};

// The server a request belongs to, as far as the message model needs it:
// the home folder (a local folder path ending in "/") and the file that
// "/" names. The transport's server implements it.
class IHTTPServerHome : public virtual pw::Object {
public:
    virtual QString HomePath() = 0;
    virtual QString DefaultPage() = 0;
};

}  // namespace keelbase
