#pragma once
// An animation control: what the designer makes for a GIF or Flash object
// on an animation layer in view mode ("<LibName>.qoGif", "<LibName>.qoFlash"
// in the control registry). It paints into the object's layer through its
// animation player. A control the registry makes answers this interface
// (itself, or a component its extender holds); the designer reaches it by
// a cast, never by a member name.

#include "platform/Object.h"
#include "sheetcraft/Api.h"

#include <QString>

#include <cstdint>

namespace layerdeck {
class IAnimationPlayer;
class qoLayer;
class qoWorkSpace;
}  // namespace layerdeck

namespace sheetcraft {

class SHEETCRAFT_API IAnimationControl : public virtual pw::Object {
public:
    // The player the layer paints with (its AnimationPlayer).
    virtual pw::Ref<layerdeck::IAnimationPlayer> Object() = 0;
    virtual void Initial(const pw::Ref<layerdeck::qoWorkSpace>& workSpace, const pw::Ref<layerdeck::qoLayer>& layer) = 0;
    // Pixels on the host's visible area.
    virtual void Move(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
    virtual void Draw() = 0;
    // Brings the control to the front.
    virtual void ZOrder() = 0;
    // Starts the file: oUI the designer, url the object's Url value.
    virtual void play(const pw::Ref<pw::Object>& oUI, const QString& url) = 0;
    virtual pw::Ref<layerdeck::qoLayer> Layer() = 0;
    // Stops and lets go of the layer; the control is removed after.
    virtual void Terminate() = 0;
};

}  // namespace sheetcraft
