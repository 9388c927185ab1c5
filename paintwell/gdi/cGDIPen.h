#pragma once
// A GDI pen of a style (0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot;
// 5, the null pen, is refused), a COLORREF colour (system colours are not
// translated) and a width in pixels. Changing Color, PenStyle or Width only
// stores the value; CreateIt rebuilds the pen from them.

#include "paintwell/Api.h"
#include "platform/Object.h"
#include "platform/Variant.h"

#include <cstdint>

namespace paintwell {

class PAINTWELL_API cGDIPen : public virtual pw::Object {
public:
    ~cGDIPen() override;

    pw::Ref<cGDIPen> Clone() { return {}; }
    // Defaults 0, 0, 1.
    int32_t Create(const pw::Variant& lPenStyle = pw::Variant::missing(),
                   const pw::Variant& crColor = pw::Variant::missing(),
                   const pw::Variant& lWidth = pw::Variant::missing());
    int32_t CreateIt();
    void Dispose();
    int32_t Color() const { return color_; }
    void LetColor(int32_t value) { color_ = value; }
    int32_t PenStyle() const { return style_; }
    void LetPenStyle(int32_t value) { style_ = value; }
    int32_t Width() const { return width_; }
    void LetWidth(int32_t value) { width_ = value; }
    int32_t GetLastStatus() const { return status_; }
    int32_t Native() const { return int32_t(pen_); }
    bool IsAvailable() const { return status_ == 0; }

    const pw::MemberTable* memberTable() const override;

private:
    int32_t make(int32_t style, int32_t color, int32_t width);

    uint32_t pen_ = 0;
    int32_t status_ = 2;
    int32_t style_ = 0;
    int32_t color_ = 0;
    int32_t width_ = 1;
};

}  // namespace paintwell
