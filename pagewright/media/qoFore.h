#pragma once
// The foreground overlay of the animation-layer players: a transparent
// user control that paints a copy of the page layers lying above an
// animation layer over the animation, leaving the pixels of the colour key
// transparent. It paints at the surface's own size from its top-left
// corner; the control clips what is larger. Without a surface it draws
// nothing.

#include "pagewright/winlib/UserControl.h"

#include <cstdint>

namespace paintwell {
class cGDIGraphics;
}

namespace pagewright {

// The colour key of the animation layers' copies (an OLE colour): red 7,
// green 178, blue 1. Copy surfaces start filled with it, and every copy
// onto the screen leaves its pixels transparent.
constexpr int32_t kAnimationColorKey = 111111;

class qoFore : public UserControl {
public:
    qoFore(QWidget* parent, const QString& name);
    ~qoFore() override;

    // Takes the surface to paint; the screen changes at the next paint.
    void Initial(const pw::Ref<paintwell::cGDIGraphics>& oGr);
    pw::Ref<paintwell::cGDIGraphics> surface() const { return surface_; }

    const pw::MemberTable* memberTable() const override;

protected:
    void Paint() override;
    void ReadPropertiesHandler(pw::IProperties& bag) override;

private:
    pw::Ref<paintwell::cGDIGraphics> surface_;
};

}  // namespace pagewright
