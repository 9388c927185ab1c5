#pragma once
// The usability answers of the metadata classes that have no null or error
// state: usable, never null, never an error.

#include "interfaces/Library.h"
#include "keelbase/core/Api.h"

namespace keelbase {

// What the metadata classes' IUsable members put into a given error list: a
// new, empty ErrInfos. A missing argument stays missing.
KEELBASE_API void handOutEmptyErrInfos(pw::Variant& oErrInfos);

class KEELBASE_API AlwaysUsable : public virtual pw::IUsable {
public:
    bool Usable(pw::Variant& oErrInfos) override
    {
        handOutEmptyErrInfos(oErrInfos);
        return true;
    }
    bool IsNull() override { return false; }
    bool IsError(pw::Variant& oErrInfos) override
    {
        handOutEmptyErrInfos(oErrInfos);
        return false;
    }
};

}  // namespace keelbase
