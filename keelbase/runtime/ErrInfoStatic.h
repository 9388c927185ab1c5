#pragma once
// Lib.ErrInfo: the cast to ErrInfo and the thread's last-error record,
// through which code inside a late-bound call reports an error without
// raising it (see modDispInvoke).

#include "keelbase/core/Api.h"
#include "keelbase/core/ErrInfo.h"
#include "keelbase/core/StaticClass.h"

namespace keelbase {

class KEELBASE_API ErrInfoStatic : public StaticClass {
public:
    ErrInfoStatic();

    // The value as ErrInfo when it holds one; Nothing otherwise. This is
    // also the IClass answer.
    pw::Ref<pw::Object> Convert(pw::Variant& v) override;
    // The thread's record; a new empty one when there is none.
    pw::Ref<ErrInfo> LastErr();

    bool WithInstanceMember() override { return true; }
    pw::Ref<pw::Object> NewInstance() override;
    pw::Ref<pw::Object> NullInstance() override;
    bool IsTypeOf(pw::Variant& o) override;

    const pw::MemberTable* memberTable() const override;

private:
    pw::Ref<ErrInfo> lastErr_;
};

}  // namespace keelbase
