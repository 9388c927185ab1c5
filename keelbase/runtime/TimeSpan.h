#pragma once
// A length of time, kept as its total milliseconds in fixed point with four
// decimals (the currency form), as the waits read it.

#include "keelbase/core/Api.h"
#include "platform/Variant.h"

namespace keelbase {

class KEELBASE_API TimeSpan : public virtual pw::Object {
public:
    explicit TimeSpan(pw::Currency totalMilliseconds = {}) : totalMilliseconds_(totalMilliseconds) {}

    pw::Currency TotalMilliseconds() const { return totalMilliseconds_; }

    const pw::MemberTable* memberTable() const override;

private:
    pw::Currency totalMilliseconds_;
};

}  // namespace keelbase
