#pragma once
// A layer event sinker that accepts every event and does nothing: the
// program's layered controls override the few events they act on.

#include "layerdeck/layers/ILayerEventSinker.h"
#include "layerdeck/layers/qoLayer.h"

namespace pagewright {

class LayerSinkerBase : public layerdeck::ILayerEventSinker {
public:
    using LayerRef = layerdeck::LayerRef;
    using GdiRef = pw::Ref<paintwell::cGDIGraphics>;
    using PlusRef = pw::Ref<paintwell::cGraphics>;

    void KeyDown(const LayerRef&, int16_t, int16_t) override {}
    void KeyUp(const LayerRef&, int16_t, int16_t) override {}
    void KeyPress(const LayerRef&, int16_t&) override {}
    void MouseDown(const LayerRef&, int16_t, int16_t, int32_t, int32_t) override {}
    void MouseMove(const LayerRef&, int16_t, int16_t, int32_t, int32_t) override {}
    void MouseUp(const LayerRef&, int16_t, int16_t, int32_t, int32_t) override {}
    void MouseEnter(const LayerRef&, const LayerRef&) override {}
    void MouseHover(const LayerRef&, int16_t, int16_t, int32_t, int32_t) override {}
    void MouseLeave(const LayerRef&) override {}
    void ReturnClick(const LayerRef&) override {}
    void Click(const LayerRef&) override {}
    void DblClick(const LayerRef&, int32_t, int32_t) override {}
    void GotFocus(const LayerRef&, const LayerRef&) override {}
    void LostFocus(const LayerRef&) override {}
    void Draw(const LayerRef&, const GdiRef&, const PlusRef&) override {}
    void MouseWheel(const LayerRef&, bool) override {}
    void BeforeDrag(const LayerRef&, bool&) override {}
    void AfterDrag(const LayerRef&, int32_t, int32_t) override {}
    void StartDrag(const LayerRef&) override {}
    void DragOver(const LayerRef&, bool&) override {}
    void Draging(const LayerRef&, int32_t, int32_t) override {}
    void DragDrop(const LayerRef&, bool&) override {}
    void BeforeLayout(const LayerRef&, const GdiRef&, const PlusRef&, int32_t&) override {}
};

}  // namespace pagewright
