#pragma once
// The events of one layer, each with the layer concerned first. A layer
// calls the sinker in its EventSinker; the work space and the layout send
// them. X and Y are work-space pixels less the sender's left and top; Button
// and Shift are the mouse-button and modifier bit sets; by-reference
// arguments are in and out. The members keep the published slot order.

#include "layerdeck/Api.h"
#include "paintwell/gdi/cGDIGraphics.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "platform/Object.h"

#include <cstdint>

namespace layerdeck {

class qoLayer;
using LayerRef = pw::Ref<qoLayer>;

class LAYERDECK_API ILayerEventSinker : public virtual pw::Object {
public:
    virtual void KeyDown(const LayerRef& oSender, int16_t KeyCode, int16_t Shift) = 0;
    virtual void KeyUp(const LayerRef& oSender, int16_t KeyCode, int16_t Shift) = 0;
    virtual void KeyPress(const LayerRef& oSender, int16_t& KeyAscii) = 0;
    virtual void MouseDown(const LayerRef& oSender, int16_t Button, int16_t Shift, int32_t X, int32_t Y) = 0;
    virtual void MouseMove(const LayerRef& oSender, int16_t Button, int16_t Shift, int32_t X, int32_t Y) = 0;
    virtual void MouseUp(const LayerRef& oSender, int16_t Button, int16_t Shift, int32_t X, int32_t Y) = 0;
    virtual void MouseEnter(const LayerRef& oSender, const LayerRef& oLyLast) = 0;
    virtual void MouseHover(const LayerRef& oSender, int16_t Button, int16_t Shift, int32_t X, int32_t Y) = 0;
    virtual void MouseLeave(const LayerRef& oSender) = 0;
    virtual void ReturnClick(const LayerRef& oSender) = 0;
    virtual void Click(const LayerRef& oSender) = 0;
    virtual void DblClick(const LayerRef& oSender, int32_t X, int32_t Y) = 0;
    virtual void GotFocus(const LayerRef& oSender, const LayerRef& oLyLast) = 0;
    virtual void LostFocus(const LayerRef& oSender) = 0;
    virtual void Draw(const LayerRef& oSender, const pw::Ref<paintwell::cGDIGraphics>& oGr,
                      const pw::Ref<paintwell::cGraphics>& oGrPlus) = 0;
    virtual void MouseWheel(const LayerRef& oSender, bool bTowardUser) = 0;
    virtual void BeforeDrag(const LayerRef& oSender, bool& bCancel) = 0;
    virtual void AfterDrag(const LayerRef& oSender, int32_t lOffsetX, int32_t lOffsetY) = 0;
    virtual void StartDrag(const LayerRef& oSender) = 0;
    virtual void DragOver(const LayerRef& oSender, bool& bCancel) = 0;
    virtual void Draging(const LayerRef& oSender, int32_t logicX, int32_t logicY) = 0;
    virtual void DragDrop(const LayerRef& oSender, bool& bCancel) = 0;
    virtual void BeforeLayout(const LayerRef& oSender, const pw::Ref<paintwell::cGDIGraphics>& oGr,
                              const pw::Ref<paintwell::cGraphics>& oGrPlus, int32_t& lBlendDrawFunc) = 0;
};

// The custom drawer of a layer's own surface (qoLayer::Drawer).
class LAYERDECK_API IDraw : public virtual pw::Object {
public:
    virtual void Draw(const LayerRef& oLy, const pw::Ref<paintwell::cGDIGraphics>& oGr,
                      const pw::Ref<paintwell::cGraphics>& oGrPlus) = 0;
};

// The player of an animation layer (qoLayer::AnimationPlayer), told to take
// a new background or foreground. Clients may create the class itself; its
// members then do nothing.
class LAYERDECK_API IAnimationPlayer : public virtual pw::Object {
public:
    virtual void ResetBackGround() {}
    virtual void ResetForeGround() {}
    const pw::MemberTable* memberTable() const override;
};

}  // namespace layerdeck
