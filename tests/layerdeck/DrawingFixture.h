#pragma once
// Shared pieces of the drawing tests: a target surface pair (a DIB-mode GDI
// surface and a GDI+ graphics on its DC, as the work space draws), pixel
// helpers and a sinker and drawer that run what a test hands them.

#include "FakeWorkSpace.h"
#include "GuiApp.h"
#include "layerdeck/layers/ILayerEventSinker.h"
#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/layers/qoLayers.h"
#include "paintwell/gdi/cGDIGraphics.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "paintwell/global/cGDIPlusGlobal.h"

#include <gtest/gtest.h>

#include <functional>

namespace layerdecktest {

using GdiRef = pw::Ref<paintwell::cGDIGraphics>;
using PlusRef = pw::Ref<paintwell::cGraphics>;

class DrawingTest : public ::testing::Test {
protected:
    static constexpr int32_t kBack = 0x563412;  // no system colour
    void SetUp() override
    {
        ASSERT_TRUE(paintwell::mGDIPlus::StartGdiPlus());
        makeSurface(200, 150);
    }
    void TearDown() override
    {
        grPlus.reset();
        gr.reset();
        paintwell::mGDIPlus::StopGdiPlus();
    }
    void makeSurface(int32_t w, int32_t h)
    {
        grPlus.reset();
        gr = factory.NewcGDIGraphicsFromSize2(w, h);
        grPlus = factory.NewcGraphicsFromHDC(gr->Native());
        grPlus->SetTextRenderingHint(5);
        grPlus->SetSmoothingMode(4);
        gr->Clear(kBack);
    }
    // Lays the tree out as the work space does, the whole surface visible.
    void layout(const pw::Ref<layerdeck::qoLayer>& root, int32_t ox = 0, int32_t oy = 0,
                pw::Ref<layerdeck::qoLayer> stop = {})
    {
        layerdeck::LayoutContext ctx;
        ctx.gr = gr;
        ctx.grPlus = grPlus;
        ctx.ox = ox;
        ctx.oy = oy;
        ctx.stopLayer = std::move(stop);
        root->LayoutDeeply(ctx, {.Left = ox, .Top = oy, .Right = ox + gr->Width(), .Bottom = oy + gr->Height()});
    }
    void replay(layerdeck::qoLayer& layer, layerdeck::qoLayerMacro& list, int32_t ox = 0, int32_t oy = 0)
    {
        layer.ReplayMacros({}, list, *gr, *grPlus, ox, oy,
                           {.Left = ox, .Top = oy, .Right = ox + gr->Width(), .Bottom = oy + gr->Height()});
    }
    int32_t px(int x, int y) { return gr->GetPixel(x, y); }
    // Pixels that are not the background in (l, t)-(r, b), right and bottom excluded.
    int ink(int l, int t, int r, int b)
    {
        int n = 0;
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                if (px(x, y) != kBack) ++n;
        return n;
    }
    // The box around every pixel that is not the background: l, t, r, b
    // (right and bottom included); all -1 when there is none.
    QList<int> inkBox()
    {
        int l = -1, t = -1, r = -1, b = -1;
        for (int y = 0; y < gr->Height(); ++y)
            for (int x = 0; x < gr->Width(); ++x)
                if (px(x, y) != kBack) {
                    l = l < 0 ? x : std::min(l, x);
                    t = t < 0 ? y : t;
                    r = std::max(r, x);
                    b = y;
                }
        return {l, t, r, b};
    }

    testsupport::ScopedGuiApp app;  // fonts
    paintwell::cGDIPlusGlobal factory;
    GdiRef gr;
    PlusRef grPlus;
};

// A sinker that runs the test's BeforeLayout and Draw.
class CallbackSinker : public layerdeck::ILayerEventSinker {
public:
    using LayerRef = pw::Ref<layerdeck::qoLayer>;
    std::function<void(const LayerRef&)> beforeLayout;
    std::function<void(const LayerRef&, const GdiRef&, const PlusRef&)> draw;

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
    void Draw(const LayerRef& l, const GdiRef& g, const PlusRef& p) override
    {
        if (draw) draw(l, g, p);
    }
    void MouseWheel(const LayerRef&, bool) override {}
    void BeforeDrag(const LayerRef&, bool&) override {}
    void AfterDrag(const LayerRef&, int32_t, int32_t) override {}
    void StartDrag(const LayerRef&) override {}
    void DragOver(const LayerRef&, bool&) override {}
    void Draging(const LayerRef&, int32_t, int32_t) override {}
    void DragDrop(const LayerRef&, bool&) override {}
    void BeforeLayout(const LayerRef& l, const GdiRef&, const PlusRef&, int32_t& blend) override
    {
        blend = 77;  // not read by the walk
        if (beforeLayout) beforeLayout(l);
    }
};

class CallbackDrawer : public layerdeck::IDraw {
public:
    std::function<void(const pw::Ref<layerdeck::qoLayer>&, const GdiRef&, const PlusRef&)> draw;
    void Draw(const pw::Ref<layerdeck::qoLayer>& l, const GdiRef& g, const PlusRef& p) override { draw(l, g, p); }
};

}  // namespace layerdecktest
