#pragma once
// A GDI brush handle the surface's fills take; it deletes the brush when
// disposed or ended. Status: 0 ok, 1 failed, 2 nothing held.

#include "paintwell/Api.h"
#include "platform/Object.h"

#include <cstdint>

namespace paintwell {

class PAINTWELL_API cGDIBrush : public virtual pw::Object {
public:
    ~cGDIBrush() override;

    // Returns nothing: nothing in the system copies a brush.
    pw::Ref<cGDIBrush> Clone() { return {}; }
    int32_t GetLastStatus() const { return status_; }
    int32_t GetType() const { return 0; }  // solid colour
    int32_t Native() const { return int32_t(brush_); }
    void Dispose();
    bool IsAvailable() const { return status_ == 0; }
    // Library-internal: deletes the held brush, then holds this one.
    void SetNative(uint32_t brush, int32_t status);

    const pw::MemberTable* memberTable() const override;

private:
    uint32_t brush_ = 0;
    int32_t status_ = 2;
};

}  // namespace paintwell
