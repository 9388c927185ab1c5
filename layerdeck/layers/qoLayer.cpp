/*
 * Keeps the layer tree, its rectangles and each layer's optional drawing surface consistent.
 * Rectangles are stored in work-space pixels, so moving a layer means shifting its handles and its
 * whole subtree, which OffsetDeeply does for the setters, Move and OffsetBy. Layers enter a
 * Children list through adopt, which checks for cycles and leaves the old list first. Size changes
 * set the right and bottom edges and then rebuild the surface, if there is one, with nothing drawn
 * on it carried over.
 */
#include "layerdeck/layers/qoLayer.h"

#include "layerdeck/layers/Global.h"
#include "layerdeck/layers/qoLayers.h"
#include "paintwell/gdi/cGDIGraphics.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/global/cGDIPlusGlobal.h"
#include "platform/ClassRegistry.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace layerdeck {

namespace {
const pw::ClassRegistration layerClass{kLibraryName, "qoLayer",
                                       [] { return pw::Ref<pw::Object>(pw::makeRef<qoLayer>()); }};

bool optionalBool(const pw::Variant& v, bool missingValue) { return v.isMissing() ? missingValue : v.toBool(); }
int32_t optionalLong(const pw::Variant& v, int32_t missingValue) { return v.isMissing() ? missingValue : v.toLong(); }

// An edge as the tree stores it. Rectangles come from page data unchecked;
// edges are summed in 64 bits and kept within +-(2^30 - 1), where nothing
// shows, so that no sum or difference of two stored edges overflows.
constexpr int64_t kLayerEdgeLimit = (int64_t(1) << 30) - 1;
// Two edges at opposite limits differ by 2147483646, which still fits int32_t, so Width and Height
// can subtract directly.
int32_t layerEdge(int64_t v) { return int32_t(std::clamp(v, -kLayerEdgeLimit, kLayerEdgeLimit)); }
// A move between two 64-bit places, as a 32-bit step.
int32_t layerStep(int64_t v)
{
    // The lower bound is -2147483647 and not the type's minimum, so a step can be negated without
    // overflow.
    return int32_t(std::clamp<int64_t>(v, -std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()));
}

bool intersect(const paintwell::RECT& a, const paintwell::RECT& b)
{
    // The comparisons are strict: spans 0 to 10 and 10 to 20 give 10 < 10, so rectangles that only
    // touch do not intersect, and an empty one intersects nothing.
    return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) &&
           std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
}
}  // namespace

qoLayer::~qoLayer()
{
    // The GDI+ surface draws on the GDI surface's DC: it goes first.
    graphicsPlus_.reset();
    graphics_.reset();
}

// The list is made on first use. Code that only looks for children tests children_ directly, so
// that leaf layers are not given empty lists.
pw::Ref<qoLayers> qoLayer::Children()
{
    if (!children_) children_ = pw::makeRef<qoLayers>(*this);
    return children_;
}

pw::Ref<qoLayers> qoLayer::Handles()
{
    if (!handles_) handles_ = pw::makeRef<qoLayers>(*this);
    return handles_;
}

// Takes x and y in work-space pixels and does not link the layer to a parent; makeChild does that
// afterwards.
void qoLayer::Init(const QString& name, int32_t x, int32_t y, int32_t width, int32_t height, bool isHandle, bool hasDc)
{
    name_ = name;
    isHandle_ = isHandle;
    // A handle ignores the size it is given.
    if (isHandle) width = height = 7;
    width = std::max(width, 2);
    height = std::max(height, 2);
    // The sum is taken in 64 bits: with x = 2147483647 and width 10 both edges end at 1073741823,
    // and Width() is 0.
    rect_ = {.Left = layerEdge(x),
             .Top = layerEdge(y),
             .Right = layerEdge(int64_t(x) + width),
             .Bottom = layerEdge(int64_t(y) + height)};
    // Clamping can shrink the rectangle below the minimum set above, so the surface size is
    // bounded again.
    CreateSurface(std::max(Width(), 2), std::max(Height(), 2), hasDc);
}

// Without hasDc this only records the flag. Otherwise the old pair is released, GDI+ first as in
// the destructor, and a new pair is made.
void qoLayer::CreateSurface(int32_t width, int32_t height, bool hasDc)
{
    hasDc_ = hasDc;
    if (!hasDc) return;
    graphicsPlus_.reset();
    graphics_.reset();
    paintwell::cGDIPlusGlobal factory;
    graphics_ = factory.NewcGDIGraphicsFromSize2(width, height);
    // Made from the GDI surface's native handle, so graphics_ must exist first and outlive it.
    graphicsPlus_ = factory.NewcGraphicsFromHDC(graphics_->Native());
    graphicsPlus_->SetTextRenderingHint(5);
    graphicsPlus_->SetSmoothingMode(4);
}

// The old size is not used: the surface is replaced, not resized, and the layer has to be drawn
// again.
void qoLayer::RecreateSurface(int32_t, int32_t, int32_t newWidth, int32_t newHeight)
{
    if (hasDc_) CreateSurface(newWidth, newHeight, true);
}

// x and y are work-space pixels here. A fresh layer is neither a handle nor an ancestor of this
// one, so adopt does not refuse it.
pw::Ref<qoLayer> qoLayer::makeChild(const QString& name, int32_t x, int32_t y, int32_t width, int32_t height,
                                    const pw::Variant& hasDc)
{
    auto child = pw::makeRef<qoLayer>();
    child->Init(name, x, y, width, height, false, optionalBool(hasDc, false));
    // adopt leaves the work-space link alone, so a new child has to be given its parent's here.
    child->workSpace_ = workSpace_;
    return adopt(child);
}

pw::Ref<qoLayer> qoLayer::AppendChild(const QString& sName, int32_t lLeft, int32_t lTop, int32_t lWidth,
                                      int32_t lHeight, const pw::Variant& bHasDc)
{
    // With this layer's left edge at 100, an lLeft of 20 puts the child at 120.
    return makeChild(sName, layerEdge(int64_t(rect_.Left) + lLeft), layerEdge(int64_t(rect_.Top) + lTop), lWidth,
                     lHeight, bHasDc);
}

pw::Ref<qoLayer> qoLayer::AppendChild3(const QString& sName, int32_t lX, int32_t lY, int32_t lWidth, int32_t lHeight,
                                       const pw::Variant& bHasDc)
{
    return makeChild(sName, lX, lY, lWidth, lHeight, bHasDc);
}

// The position is relative to the common parent, not to this layer; a layer without a parent
// answers Nothing.
pw::Ref<qoLayer> qoLayer::AppendSibling(const QString& sName, int32_t lLeft, int32_t lTop, int32_t lWidth,
                                        int32_t lHeight, const pw::Variant& bHasDc)
{
    pw::Ref<qoLayer> parent = Parent();
    return parent ? parent->AppendChild(sName, lLeft, lTop, lWidth, lHeight, bHasDc) : pw::Ref<qoLayer>();
}

pw::Ref<qoLayer> qoLayer::AppendChild2(const pw::Ref<qoLayer>& oLy, int32_t lLeft, int32_t lTop)
{
    // Checked before the move as well as in adopt, so that a refused layer is not left displaced.
    if (!oLy || !canAdopt(*oLy)) return {};
    // The step is target minus current place: this layer at 100, lLeft 20 and oLy at 300 give
    // -180. The children and handles of oLy move along.
    oLy->OffsetRgn(layerStep(int64_t(rect_.Left) + lLeft - oLy->rect_.Left),
                   layerStep(int64_t(rect_.Top) + lTop - oLy->rect_.Top));
    return adopt(oLy);
}

pw::Ref<qoLayer> qoLayer::AppendSibling2(const pw::Ref<qoLayer>& oLy, int32_t lLeft, int32_t lTop)
{
    pw::Ref<qoLayer> parent = Parent();
    return parent ? parent->AppendChild2(oLy, lLeft, lTop) : pw::Ref<qoLayer>();
}

// parent_ alone does not prove membership, since it can still name a layer whose list no longer
// holds this one; the list itself is asked. Testing children_ avoids creating a list just to
// search it.
pw::Ref<qoLayer> qoLayer::standingParent() const
{
    pw::Ref<qoLayer> parent = parent_.lock();
    if (!parent || !parent->children_ || parent->children_->positionOf(this) < 0) return {};
    return parent;
}

// The walk starts at this layer itself, so adopting oneself is refused by the same test as
// adopting an ancestor. The const_cast only serves to make a reference; nothing is changed.
bool qoLayer::canAdopt(const qoLayer& layer) const
{
    if (layer.isHandle_) return false;
    // Walked up by confirmed links only: a removed layer's stale link ends the walk.
    for (pw::Ref<qoLayer> at(const_cast<qoLayer*>(this)); at; at = at->standingParent())
        if (at.get() == &layer) return false;
    return true;
}

pw::Ref<qoLayer> qoLayer::adopt(const pw::Ref<qoLayer>& layer)
{
    if (!layer || !canAdopt(*layer)) return {};
    // The layer leaves the old list and that list's SelectedLayers before it is linked anew, or it
    // would stand in two lists.
    if (pw::Ref<qoLayer> old = layer->standingParent()) {
        pw::Ref<qoLayers> oldChildren = old->Children();
        oldChildren->removeLayer(layer.get());
        oldChildren->SelectedLayers()->removeLayerItem(layer.get());
    }
    pw::Ref<qoLayers> children = Children();
    layer->parent_ = pw::WeakRef<qoLayer>(this);
    // Count is read after the removal: readopting one of three children passes 2, not 3.
    children->AddItem(layer, children->Count());
    return layer;
}

// Uses the plain parent link, without standingParent's membership check. With no parent, or any
// relativeTo other than qoPosRtParent, the answer is the work-space edge.
int32_t qoLayer::relativeLeft(int32_t relativeTo) const
{
    pw::Ref<qoLayer> parent = Parent();
    return relativeTo == qoPosRtParent && parent ? rect_.Left - parent->rect_.Left : rect_.Left;
}

int32_t qoLayer::relativeTop(int32_t relativeTo) const
{
    pw::Ref<qoLayer> parent = Parent();
    return relativeTo == qoPosRtParent && parent ? rect_.Top - parent->rect_.Top : rect_.Top;
}

int32_t qoLayer::left(const pw::Variant& lRelativeto) const
{
    return relativeLeft(optionalLong(lRelativeto, qoPosRtParent));
}

// The move is the wanted place minus the present one in the same frame: from 20 to 50 is a step of
// 30, whether measured from the parent or the work space. Handles and descendants follow.
void qoLayer::Letleft(const pw::Variant& lRelativeto, int32_t value)
{
    OffsetDeeply(layerStep(int64_t(value) - left(lRelativeto)), 0, 3);
}

int32_t qoLayer::Top(const pw::Variant& lRelativeto) const
{
    return relativeTop(optionalLong(lRelativeto, qoPosRtParent));
}

void qoLayer::LetTop(const pw::Variant& lRelativeto, int32_t value)
{
    OffsetDeeply(0, layerStep(int64_t(value) - Top(lRelativeto)), 3);
}

// The left edge stays, and children and handles are not moved. A negative or unchanged width is
// ignored.
void qoLayer::LetWidth(int32_t value)
{
    const int32_t oldWidth = Width();
    if (value < 0 || value == oldWidth) return;
    rect_.Right = layerEdge(int64_t(rect_.Left) + value);
    // Width() is read again because clamping the edge can leave less than value.
    RecreateSurface(oldWidth, Height(), Width(), Height());
}

void qoLayer::LetHeight(int32_t value)
{
    const int32_t oldHeight = Height();
    if (value < 0 || value == oldHeight) return;
    rect_.Bottom = layerEdge(int64_t(rect_.Top) + value);
    RecreateSurface(Width(), oldHeight, Width(), Height());
}

// Sets both sides with a single surface rebuild, where LetWidth followed by LetHeight would do
// two. One negative side refuses both.
void qoLayer::SetSize(int32_t lWidth, int32_t lHeight)
{
    const int32_t oldWidth = Width(), oldHeight = Height();
    if (lWidth < 0 || lHeight < 0 || (lWidth == oldWidth && lHeight == oldHeight)) return;
    rect_.Right = layerEdge(int64_t(rect_.Left) + lWidth);
    rect_.Bottom = layerEdge(int64_t(rect_.Top) + lHeight);
    RecreateSurface(oldWidth, oldHeight, Width(), Height());
}

// Changes this rectangle alone; unlike a move through OffsetDeeply, children and handles keep
// their places. The surface is rebuilt only if the size differs.
void qoLayer::LetRect(const paintwell::RECT& value)
{
    if (value == rect_) return;
    const int32_t oldWidth = Width(), oldHeight = Height();
    rect_ = {.Left = layerEdge(value.Left),
             .Top = layerEdge(value.Top),
             .Right = layerEdge(value.Right),
             .Bottom = layerEdge(value.Bottom)};
    if (Width() != oldWidth || Height() != oldHeight) RecreateSurface(oldWidth, oldHeight, Width(), Height());
}

// Bit 1 moves this layer and its handles; a value of 2 or more moves the descendants. So 1 leaves
// the children behind, 2 moves only the subtree below, and 3 moves everything.
void qoLayer::OffsetDeeply(int32_t dx, int32_t dy, int32_t flags)
{
    if (dx == 0 && dy == 0) return;
    if (flags & 1) {
        // Each edge is clamped on its own, so a layer pushed against the limit loses width or
        // height.
        rect_.Left = layerEdge(int64_t(rect_.Left) + dx);
        rect_.Right = layerEdge(int64_t(rect_.Right) + dx);
        rect_.Top = layerEdge(int64_t(rect_.Top) + dy);
        rect_.Bottom = layerEdge(int64_t(rect_.Bottom) + dy);
        if (handles_)
            for (const auto& handle : handles_->items()) handle->OffsetDeeply(dx, dy, 1);
    }
    if (flags >= 2 && children_)
        for (const auto& child : children_->items()) child->OffsetDeeply(dx, dy, 3);
}

void qoLayer::OffsetBy(int32_t dx, int32_t dy)
{
    if (dx == 0 && dy == 0) return;
    if (cannotDragBeyondTheMark_) {
        // A layer already left of or above its parent's edge is brought back to it.
        const int32_t x = left(), y = Top();
        // With x = 10 a dx of -30 becomes -10; with x = -5 a dx of -3 becomes 5. Both end at 0.
        // The negation is done in 64 bits because the smallest int32_t has no positive
        // counterpart. Only leftward and upward moves are limited.
        if (dx < 0 && int64_t(-int64_t(dx)) > x) dx = -x;
        if (dy < 0 && int64_t(-int64_t(dy)) > y) dy = -y;
    }
    OffsetDeeply(dx, dy, 3);
}

// lLeft and lTop are relative to the parent. A missing top keeps the vertical place, and a missing
// or negative size keeps that side.
void qoLayer::Move(int32_t lLeft, const pw::Variant& lTop, const pw::Variant& lWidth, const pw::Variant& lHeight)
{
    const int32_t dx = layerStep(int64_t(lLeft) - left());
    const int32_t dy = lTop.isMissing() ? 0 : layerStep(int64_t(lTop.toLong()) - Top());
    // The move comes before the sizing, because the new right and bottom edges are counted from
    // the moved left and top.
    OffsetDeeply(dx, dy, 3);
    const int32_t oldWidth = Width(), oldHeight = Height();
    if (!lWidth.isMissing() && lWidth.toLong() >= 0) rect_.Right = layerEdge(int64_t(rect_.Left) + lWidth.toLong());
    if (!lHeight.isMissing() && lHeight.toLong() >= 0) rect_.Bottom = layerEdge(int64_t(rect_.Top) + lHeight.toLong());
    if (Width() != oldWidth || Height() != oldHeight) RecreateSurface(oldWidth, oldHeight, Width(), Height());
}

// Needs a parent whose list really holds this layer, since the order is kept by that list. Asking
// for the present index answers false, as nothing moves.
bool qoLayer::ZOrder(int32_t lPosition)
{
    pw::Ref<qoLayer> parent = standingParent();
    if (!parent || lPosition == index_) return false;
    return parent->Children()->moveLayerTo(this, lPosition);
}

bool qoLayer::IsIntersectWith(const pw::Ref<qoLayer>& oLy) const { return oLy && intersect(rect_, oLy->rect_); }

// Takes work-space pixels. A zero or negative width or height gives an empty rectangle and so
// answers false.
bool qoLayer::IsIntersectWith2(int32_t lLeft, int32_t lTop, int32_t lWidth, int32_t lHeight) const
{
    return intersect(rect_, {.Left = layerEdge(lLeft),
                             .Top = layerEdge(lTop),
                             .Right = layerEdge(int64_t(lLeft) + lWidth),
                             .Bottom = layerEdge(int64_t(lTop) + lHeight)});
}

bool qoLayer::IsIntersectWith3(const paintwell::RECT& tRgn) const { return intersect(rect_, tRgn); }

// A layer without a parent answers false, and so does one wholly outside its parent; ancestors
// further up and the Visible flags are not consulted.
bool qoLayer::IsAreaVisible() const
{
    pw::Ref<qoLayer> parent = Parent();
    if (!parent || !intersect(rect_, parent->rect_)) return false;
    pw::Ref<IWorkSpace> ws = WorkSpace();
    if (!ws) return false;
    std::optional<VisibleArea> area = ws->Visible();
    // MinH and MinV are passed as the width and height of the visible area.
    return area && IsIntersectWith2(area->LeftPos, area->TopPos, area->MinH, area->MinV);
}

bool qoLayer::EnsureVisible() const
{
    pw::Ref<IWorkSpace> ws = WorkSpace();
    return ws && ws->EnsureVisibleRgn(rect_);
}

void qoLayer::LetIsContainer(bool value)
{
    // Once there are children the setting is frozen, for true as well as false.
    if (!children_ || children_->Count() == 0) isContainer_ = value;
}

void qoLayer::LetTooltipTransparentAlpha(int32_t value)
{
    // A value outside 0 to 100 is ignored, not clamped.
    if (value >= 0 && value <= 100) tooltipAlpha_ = value;
}

// Handles are not visited and keep their sinkers.
void qoLayer::ClearEventSinker(const pw::Variant& bClearDeeply)
{
    // The sinker's end may run code that changes the tree: it goes last, and
    // the walk reads a snapshot.
    pw::Ref<ILayerEventSinker> dropped = std::move(sinker_);
    // A child's sinker is released when the child's own call returns, so while this loop is still
    // running; the live list could change under it.
    if (optionalBool(bClearDeeply, true) && children_)
        for (const auto& child : children_->snapshot()) child->ClearEventSinker(true);
}

}  // namespace layerdeck
