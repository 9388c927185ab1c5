#pragma once
// The usability answers of the query classes that carry a null and an error
// mark in their record (fields IsNull and IsError).

#include "keelbase/data/metadata/AlwaysUsable.h"

namespace keelbase {

template <class Derived>
class NullErrorMarks : public virtual pw::IUsable {
public:
    bool Usable(pw::Variant& oErrInfos) override
    {
        handOutEmptyErrInfos(oErrInfos);
        return !marks().IsNull && !marks().IsError;
    }
    bool IsNull() override { return marks().IsNull; }
    bool IsError(pw::Variant& oErrInfos) override
    {
        handOutEmptyErrInfos(oErrInfos);
        return marks().IsError;
    }

private:
    const auto& marks() { return static_cast<Derived&>(*this).stateRecord(); }
};

}  // namespace keelbase
