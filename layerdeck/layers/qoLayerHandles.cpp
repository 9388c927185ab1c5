// qoLayer: the size handles. A handle is a 7 x 7 layer in its owner's
// Handles list, never a child; its mark is a snapshot of the owner's
// selection and locks taken when it was built.

#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/layers/qoLayers.h"
#include "paintwell/gdi/cGDIGraphics.h"
#include "paintwell/gdi/cGDISolidBrush.h"
#include "paintwell/gdiplus/cBrush.h"
#include "paintwell/gdiplus/cColor.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/gdiplus/cPen.h"
#include "paintwell/global/cGDIPlusGlobal.h"

#include <cmath>

namespace layerdeck {

namespace {
// Handle mark bits beside the three selection marks (1, 2, 4).
constexpr int32_t kMarkSizeLocked = 16;
constexpr int32_t kMarkPositionLocked = 32;

// Nearest integer, halves to the even neighbour, of a value in halves.
int32_t nearest(double value) { return int32_t(std::nearbyint(value)); }

struct HandleKind {
    int32_t bit;
    int32_t cursor;
};
// In building order.
constexpr HandleKind kHandles[] = {
    {qoLHdLeft, qoMPSizeWE},       {qoLHdRight, qoMPSizeWE},         {qoLHdTop, qoMPSizeNS},
    {qoLHdBottom, qoMPSizeNS},     {qoLHdLeftTop, qoMPSizeNWSE},     {qoLHdLeftBottom, qoMPSizeNESW},
    {qoLHdRightTop, qoMPSizeNESW}, {qoLHdRightBottom, qoMPSizeNWSE},
};

// The top left of a handle's box on a rectangle (left, top, width, height).
// The near edges take -3, the far ones -5: a handle is centred on the left
// or top edge line and on the far edge's last pixel less one.
std::pair<int32_t, int32_t> handlePosition(int32_t bit, int32_t l, int32_t t, int32_t w, int32_t h)
{
    const int32_t nearX = l - 3, farX = l + w - 5, midX = nearest(l + w / 2.0 - 3);
    const int32_t nearY = t - 3, farY = t + h - 5, midY = nearest(t + h / 2.0 - 3);
    switch (bit) {
        case qoLHdLeft: return {nearX, midY};
        case qoLHdRight: return {farX, midY};
        case qoLHdTop: return {midX, nearY};
        case qoLHdBottom: return {midX, farY};
        case qoLHdLeftTop: return {nearX, nearY};
        case qoLHdLeftBottom: return {nearX, farY};
        case qoLHdRightTop: return {farX, nearY};
        default: return {farX, farY};
    }
}
}  // namespace

void qoLayer::AssembleHandles(const pw::Variant& bLayout)
{
    pw::Ref<IWorkSpace> ws = WorkSpace();
    if (!ws) return;
    RebuildHandles(ws->IsLocked(), ws->LyFocusAppearance());
    if (bLayout.isMissing() || bLayout.toBool()) ws->Relayout();
}

void qoLayer::RebuildHandles(bool locked, int32_t appearance)
{
    const int32_t look = focusAppearance_ != -1 ? focusAppearance_ : appearance;
    if (!(look & qoLyFAppearanceHandle)) return;
    Handles()->Clear();
    const int32_t l = rect_.Left, t = rect_.Top, w = Width(), h = Height();
    for (const HandleKind& kind : kHandles) {
        if (!(handlesFlags_ & kind.bit)) continue;
        auto [x, y] = handlePosition(kind.bit, l, t, w, h);
        AddHandle(locked, QString::number(kind.bit), x, y, (sizeOrientation_ & kind.bit) ? kind.cursor : qoMPDefault);
    }
}

void qoLayer::AddHandle(bool locked, const QString& name, int32_t x, int32_t y, int32_t cursor)
{
    const int32_t mark = SelectMark() | (IsLockSize() || locked ? kMarkSizeLocked : 0) |
                         (IsLockPosition() || locked ? kMarkPositionLocked : 0);
    auto handle = pw::makeRef<qoLayer>();
    handle->Init(name, x, y, 7, 7, true, false);
    handle->handleMark_ = mark;
    if (!(mark & kMarkSizeLocked)) handle->mousePointer_ = cursor;
    handle->parent_ = pw::WeakRef<qoLayer>(this);
    handle->workSpace_ = workSpace_;
    pw::Ref<qoLayers> handles = Handles();
    handles->AddItem(handle, handles->Count());
}

void qoLayer::PaintHandle(const pw::Ref<IWorkSpace>&, paintwell::cGDIGraphics& gr, paintwell::cGraphics& grPlus,
                          int32_t ox, int32_t oy, const paintwell::RECT& clip) const
{
    const int32_t left = std::max(rect_.Left, clip.Left), top = std::max(rect_.Top, clip.Top);
    if (left >= std::min(rect_.Right, clip.Right) || top >= std::min(rect_.Bottom, clip.Bottom)) return;
    const int32_t x = left - ox, y = top - oy;
    paintwell::cGDIPlusGlobal factory;
    const int32_t fill = (handleMark_ & kMarkSizeLocked) ? 0xC0C0C0 : 0xFFFFFF;
    auto brush = factory.NewcSolidBrush(factory.NewcColorFromRGBColor(fill, 255));
    grPlus.FillEllipse(brush->Brush(), x, y, 7, 7);
    auto pen = factory.NewcPenFromColor(factory.NewcColorFromRGBColor(0, 255), 1.0f);
    grPlus.DrawEllipse(pen, x, y, 7, 7);
    if ((handleMark_ & qoLMNormalFirstSelect) && !(handleMark_ & kMarkPositionLocked)) {
        auto centre = factory.NewcGDISolidBrush(0);
        gr.FillRectangle(centre->Brush(), x + 3, y + 3, 2, 2);
    }
    if (handleMark_ & kMarkPositionLocked) {
        grPlus.DrawLine(pen, x + 2, y + 2, x + 5, y + 5);
        grPlus.DrawLine(pen, x + 2, y + 6, x + 5, y + 2);
    }
}

}  // namespace layerdeck
