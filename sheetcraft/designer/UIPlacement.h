#pragma once
// How a designer places its page and the live windows over it in the host:
// the page's alignment, and the windows placed for layers (players,
// animations, hosted controls), which follow their layers on scrolls.

#include "layerdeck/layers/qoLayer.h"
#include "platform/Object.h"
#include "platform/Variant.h"
#include "platform/controls/Control.h"
#include "sheetcraft/Api.h"
#include "sheetcraft/kinds/IWSPlayer.h"
#include "sheetcraft/model/IAnimationControl.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace sheetcraft {

// Horizontal and vertical placement of the page in its host.
enum qoUIAlignmentEnum : int32_t {
    qoUIAlignmentNear = 0,
    qoUIStrAlignmentCenter = 1,
    qoUIStrAlignmentFar = 2,
};

// The wrapper of a hosted control the designer made: the control and the
// layer it stands over.
class SHEETCRAFT_API pVBControl : public pw::Object {
public:
    void Init(const pw::Ref<pw::controls::IControl>& oControl, const pw::Ref<layerdeck::qoLayer>& oLayer);
    bool Visible() const;
    void LetVisible(bool value);
    // A combo box is moved without its height, which it keeps.
    void Move(int32_t lLeft, const pw::Variant& vTop = pw::Variant::missing(),
              const pw::Variant& vWidth = pw::Variant::missing(), const pw::Variant& vHeight = pw::Variant::missing());
    pw::Ref<layerdeck::qoLayer> Layer() const { return layer_; }
    pw::Ref<pw::controls::IControl> control() const { return control_; }

private:
    pw::Ref<pw::controls::IControl> control_;
    pw::Ref<layerdeck::qoLayer> layer_;
};

// A live window placed on the host for a layer (a player, an animation or
// a hosted control): the layer it stands for, how to move it, the typed
// object the designer drives (a player, an animation control or a hosted
// control's wrapper) and the controls the registry made for it, which go
// when the page goes.
struct PlacedWindow {
    pw::Ref<layerdeck::qoLayer> layer;
    std::function<void(int32_t left, int32_t top, int32_t width, int32_t height)> move;
    pw::Ref<IWSPlayerInterface> player = {};
    pw::Ref<IAnimationControl> animation = {};
    pw::Ref<pVBControl> wrapper = {};
    std::vector<pw::Ref<pw::controls::IControl>> controls = {};
};

}  // namespace sheetcraft
