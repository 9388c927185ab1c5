#pragma once
// StopWait: waits a given time while the calling thread keeps processing its
// events, so timer ticks, sockets and windows of the thread run meanwhile.

#include "keelbase/core/Api.h"
#include "interfaces/ObjectProtocol.h"
#include "keelbase/runtime/TimeSpan.h"

namespace keelbase {

class KEELBASE_API StopWait : public virtual pw::IObject {
public:
    // Waits lMiliSec milliseconds; 0 or less processes the pending events
    // once. A wait beyond +-214748 ms raises the overflow error 6. Always False.
    bool Wait(int32_t lMiliSec);
    // Waits the span's milliseconds, rounded halves to even; Nothing returns
    // at once. Always False.
    bool WaitSpan(pw::Ref<TimeSpan>& oSpan);

    QString ToString() override;
    int32_t GetHashCode() const;
    bool Equals(pw::Variant& Value) override;
    int32_t GetHashcode() override { return GetHashCode(); }

    // Library-internal: the whole milliseconds WaitSpan waits; raises 6
    // beyond the 32-bit range.
    static int32_t spanMilliseconds(const TimeSpan& span);

    const pw::MemberTable* memberTable() const override;
};

}  // namespace keelbase
