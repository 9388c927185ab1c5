// A layer's recorded lists and states, and the walk that draws a tree.

#include "layerdeck/layers/MacroReplay.h"
#include "layerdeck/layers/modDrawFuncs.h"
#include "layerdeck/layers/qoLabel.h"
#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/layers/qoLayers.h"
#include "paintwell/gdi/cGDIBrush.h"
#include "paintwell/gdi/cGDIPen.h"
#include "paintwell/gdi/cGDISolidBrush.h"
#include "paintwell/global/cGDIPlusGlobal.h"
#include "platform/Error.h"

#include <algorithm>
#include <cstdint>

namespace layerdeck {

namespace {

// The list slot of a state: after at 2k, before at 2k + 1, k its bit number.
int listSlot(int32_t when, bool before)
{
    // Anything but one of these four values gives -1, a mask with several state bits set included,
    // so a caller that takes its state from outside must test the result before it indexes the
    // lists.
    switch (when) {
        case qoMAWNormarl: return before ? 1 : 0;
        case qoMAWMouseTrack: return before ? 3 : 2;
        case qoMAWMouseDown: return before ? 5 : 4;
        case qoMAWGotFocus: return before ? 7 : 6;
        default: return -1;
    }
}

// The layer-state bit (qoLyStateEnum) that stands for a drawing state
// (qoMacroActionWhenEnum); the two enumerations number them differently.
int32_t lyStateOf(int32_t when)
{
    switch (when) {
        case qoMAWMouseDown: return qoLyOnMouseDown;
        case qoMAWMouseTrack: return qoLyOnTrack;
        case qoMAWGotFocus: return qoLyOnFocus;
        default: return qoLyNormal;
    }
}

// Edges that only touch do not count as overlap: {0,0,10,10} with {10,0,20,10} gives Left 10 and
// Right 10, so the result is false. The out rectangle is written in that case too, empty or
// inverted, and intersecting it further keeps it empty.
bool intersect(const paintwell::RECT& a, const paintwell::RECT& b, paintwell::RECT& out)
{
    out = {.Left = std::max(a.Left, b.Left),
           .Top = std::max(a.Top, b.Top),
           .Right = std::min(a.Right, b.Right),
           .Bottom = std::min(a.Bottom, b.Bottom)};
    return out.Left < out.Right && out.Top < out.Bottom;
}

int32_t optionalLong(const pw::Variant& v, int32_t missingValue) { return v.isMissing() ? missingValue : v.toLong(); }

}  // namespace

// A list is made the first time it is asked for, so callers can record into the result at once.
// Asking also sets the state's bit, even if nothing is ever recorded; listsDrawn goes by that bit
// and will then pick the state although its lists are empty.
pw::Ref<qoLayerMacro> qoLayer::Macros(const pw::Variant& lWhen, const pw::Variant& bBeforLayout)
{
    const int32_t when = optionalLong(lWhen, qoMAWNormarl);
    const int slot = listSlot(when, !bBeforLayout.isMissing() && bBeforLayout.toBool());
    // Raised before the mask or the array is touched, so an unknown state leaves the layer
    // unchanged and -1 is never used as an index.
    if (slot < 0) pw::raise(pw::err::kInvalidUseOfNull);
    macroStateMask_ |= when;
    if (!macros_[slot]) macros_[slot] = pw::makeRef<qoLayerMacro>();
    return macros_[slot];
}

void qoLayer::ClearMacros()
{
    // The lists and the mask go together, since the drawing code trusts the mask to tell which
    // states were recorded. A caller still holding a list keeps it alive, but it no longer belongs
    // to the layer; the next Macros call makes a new one.
    macros_ = {};
    macroStateMask_ = 0;
}

void qoLayer::ClearMacros2(const pw::Variant& bDeeply)
{
    ClearMacros();
    if (bDeeply.isMissing() || !bDeeply.toBool() || !children_) return;
    // The flag is passed on as true, so the clearing reaches the whole subtree; with a missing or
    // false flag only this layer is cleared.
    for (const pw::Ref<qoLayer>& child : children_->snapshot()) child->ClearMacros2(true);
}

bool qoLayer::HasMacrosFor(int32_t state) const
{
    // The mask is a quick way out. A set bit is not enough for a yes, because Macros sets it for
    // lists that are still empty, hence the count below.
    if (!(macroStateMask_ & state)) return false;
    for (bool before : {false, true}) {
        const int slot = listSlot(state, before);
        if (slot >= 0 && macros_[slot] && macros_[slot]->Count() > 0) return true;
    }
    return false;
}

bool qoLayer::HasMacroType(int32_t type) const
{
    if (!macroStateMask_) return false;
    return std::any_of(macros_.begin(), macros_.end(),
                       [type](const pw::Ref<qoLayerMacro>& list) { return list && list->HasType(type); });
}

void qoLayer::EnableNormalDraw(int32_t lWhile)
{
    // Bits set in this mask hold back the normal lists in that state. They are cleared only when
    // all bits asked for are set: with 6 in the mask, 2 leaves 4, while 3 changes nothing because
    // bit 1 is not there.
    if ((normalDrawMask_ & lWhile) == lWhile) normalDrawMask_ &= ~lWhile;
}

int32_t qoLayer::AddProjectRgn(int32_t lLeft, int32_t lTop, int32_t lWidth, int32_t lHeight,
                               const pw::Variant& bIsAbsolute)
{
    // Stored as edges, not sizes: 10, 20, 30, 40 becomes Left 10, Top 20, Right 40, Bottom 60. The
    // value returned is the region's zero-based index.
    projectRgns_.push_back({{.Left = lLeft, .Top = lTop, .Right = lLeft + lWidth, .Bottom = lTop + lHeight},
                            !bIsAbsolute.isMissing() && bIsAbsolute.toBool()});
    return int32_t(projectRgns_.size()) - 1;
}

int32_t qoLayer::ResolveLayerSize(int32_t value, bool width) const
{
    const int32_t extent = width ? Width() : Height();
    // -1 means the full extent and other negatives count back from it: for a width of 200, -1
    // gives 200, -10 gives 190 and 50 stays 50.
    if (value == -1) return extent;
    return value < 0 ? extent + value : value;
}

std::pair<int32_t, bool> qoLayer::listsDrawn() const
{
    // Down before over before focus, each only with its bit in the mask.
    int32_t state = 0;
    // A state without recorded lists is passed over, not drawn empty: a pressed layer with only
    // mouse-over lists still gets those.
    if (onDown_ && (macroStateMask_ & qoMAWMouseDown))
        state = qoMAWMouseDown;
    else if (onTrack_ && (macroStateMask_ & qoMAWMouseTrack))
        state = qoMAWMouseTrack;
    else if (firstSelected_ && (macroStateMask_ & qoMAWGotFocus))
        state = qoMAWGotFocus;
    // normalDrawMask_ holds layer-state bits, not drawing-state bits, so the state is translated
    // first. With no special state the mask is not consulted and the normal lists are drawn
    // whenever their bit is set.
    const bool normal = (macroStateMask_ & qoMAWNormarl) && !(state && (normalDrawMask_ & lyStateOf(state)));
    return {state, normal};
}

void qoLayer::LayoutDeeply(LayoutContext& ctx, const paintwell::RECT& clip)
{
    const pw::Ref<qoLayer> self(this);  // a callback may drop the tree's hold
    bool draw = true;
    // Until the start layer is met, layers draw nothing themselves but their children are still
    // searched, hidden ones included, since the visibility test applies only when drawing. The
    // stop layer counts only if no start layer is given.
    if (ctx.startLayer && !ctx.started) {
        if (ctx.startLayer.get() == this)
            ctx.started = true;
        else
            draw = false;
    } else if (!ctx.startLayer && ctx.stopLayer && !ctx.stopped && ctx.stopLayer.get() == this) {
        // The stop layer itself is not drawn. Each caller up the tree checks this flag after a
        // child returns, so the whole walk unwinds without further siblings or focus marks.
        ctx.stopped = true;
        return;
    }
    paintwell::RECT visible{};
    const bool hasVisible = intersect(rect_, clip, visible);
    if (draw) {
        if (!visible_ || (ctx.skipAnimation && isAnimationLayer_)) return;
        if (isHandle_) {
            PaintHandle(ctx.ws, *ctx.gr, *ctx.grPlus, ctx.ox, ctx.oy, clip);
        } else {
            if (sinker_) {
                const pw::Ref<ILayerEventSinker> sinker = sinker_;
                int32_t blend = 0;
                sinker->BeforeLayout(self, ctx.gr, ctx.grPlus, blend);
            }
            // Asked after the sinker's callback, so lists it records or clears there count in this
            // same pass.
            const auto [state, normal] = listsDrawn();
            if (state || normal) {
                auto replay = [&](int32_t when, bool before) {
                    // The list is held for the replay: a sinker may clear it.
                    const pw::Ref<qoLayerMacro> list = macros_[listSlot(when, before)];
                    if (list && list->Count() > 0)
                        ReplayMacros(ctx.ws, *list, *ctx.gr, *ctx.grPlus, ctx.ox, ctx.oy, clip);
                };
                // The state's lists enclose the normal ones: state before, normal before, the
                // layer's own surface, normal after, state after. What comes later paints over
                // what came earlier.
                if (state) replay(state, true);
                if (normal) replay(qoMAWNormarl, true);
                const pw::Ref<paintwell::cGDIGraphics> own = graphics_;
                if (own && hasVisible)
                    ctx.gr->DrawGraphics(own, rect_.Left - ctx.ox, rect_.Top - ctx.oy, -1, -1, 0, 0, own->BackColor());
                if (normal) replay(qoMAWNormarl, false);
                if (state) replay(state, false);
                // Outside the clip: neither children nor their decorations.
                if (!hasVisible) return;
            }
        }
    }
    if (!children_) return;
    const paintwell::RECT& childClip = visible;
    // A snapshot, because callbacks during the walk may add or remove children while the loops
    // run.
    const LayerList children = children_->snapshot();
    bool anyPriority = false;
    for (const pw::Ref<qoLayer>& child : children) {
        // Priority children wait for a second pass, so they paint over their ordinary siblings;
        // within each pass the child order holds.
        if (child->priority_) {
            anyPriority = true;
            continue;
        }
        child->LayoutDeeply(ctx, childClip);
        if (ctx.stopped) return;
    }
    if (anyPriority)
        for (const pw::Ref<qoLayer>& child : children) {
            if (!child->priority_) continue;
            child->LayoutDeeply(ctx, childClip);
            if (ctx.stopped) return;
        }
    paintwell::cGDIPlusGlobal factory;
    // Focus marks come in a pass of their own, after all siblings, so that no sibling's drawing
    // covers them.
    for (const pw::Ref<qoLayer>& child : children) {
        if (!child->selected_ || !child->visible_) continue;
        // A child's own setting wins; -1 means it takes the one handed down in the context.
        const int32_t look = child->focusAppearance_ != -1 ? child->focusAppearance_ : ctx.appearance;
        if (look & qoLyFAppearanceFocusRect) {
            const paintwell::RECT& c = child->rect_;
            // The frame lies one pixel outside the child: with no origin offset, edges 10 and 50
            // give x 9 and width 42, thus 9 to 51.
            const int32_t x = c.Left - 1 - ctx.ox, y = c.Top - 1 - ctx.oy, w = c.Right - c.Left + 2,
                          h = c.Bottom - c.Top + 2;
            if (ctx.udFocus)
                ctx.gr->DrawRectangle(factory.NewcGDIPen(2, ctx.udColor, 1), x, y, w, h);
            else
                ctx.gr->DrawFocusRectangle(x, y, w, h);
        }
        if (look & qoLyFAppearanceHandle) {
            if (!child->handles_) continue;
            for (const pw::Ref<qoLayer>& handle : child->handles_->snapshot()) {
                // The handles get a copy so that the changed appearance does not leak to later
                // siblings. The start and stop flags are copied back, or the walk would lose its
                // progress.
                LayoutContext inner = ctx;
                inner.appearance = look;
                handle->LayoutDeeply(inner, childClip);
                ctx.started = inner.started;
                ctx.stopped = inner.stopped;
                if (ctx.stopped) return;
            }
        }
    }
}

void qoLayer::CollectPictureLoads(PictureLoadsAhead& loads, const paintwell::RECT& clip) const
{
    // The walk's own limits: a hidden layer draws nothing, and one outside
    // the clip none of its children.
    paintwell::RECT visible{};
    // Must stay in step with LayoutDeeply: a list drawn there but not gathered here is not decoded
    // ahead. No sinker is called here, so only lists already recorded are seen.
    if (!visible_ || isHandle_ || !intersect(rect_, clip, visible)) return;
    // The lists the walk replays, in its order.
    const auto [state, normal] = listsDrawn();
    const auto collect = [&](int32_t when, bool before) {
        // One mask bit covers both the before and the after list, so either may be null even when
        // the state was chosen.
        if (const pw::Ref<qoLayerMacro>& list = macros_[listSlot(when, before)]) collectPictureLoads(*list, loads);
    };
    if (state) collect(state, true);
    if (normal) collect(qoMAWNormarl, true);
    if (normal) collect(qoMAWNormarl, false);
    if (state) collect(state, false);
    if (!children_) return;
    for (const pw::Ref<qoLayer>& child : children_->snapshot()) child->CollectPictureLoads(loads, visible);
}

void qoLayer::LayoutAndOutput(pw::Ref<paintwell::cGDIGraphics>& oOutGr, pw::Ref<paintwell::cGraphics>& oOutGrPlus)
{
    LayoutPartAndOutput({.Left = 0, .Top = 0, .Right = Width(), .Bottom = Height()}, oOutGr, oOutGrPlus);
}

void qoLayer::LayoutPartAndOutput(const paintwell::RECT& part, pw::Ref<paintwell::cGDIGraphics>& oOutGr,
                                  pw::Ref<paintwell::cGraphics>& oOutGrPlus)
{
    paintwell::cGDIPlusGlobal factory;
    oOutGr = factory.NewcGDIGraphicsFromSize2(part.Right - part.Left, part.Bottom - part.Top);
    // Built on the first surface's device context, so both objects draw onto the same pixels and
    // the replay can mix them.
    oOutGrPlus = factory.NewcGraphicsFromHDC(oOutGr->Native());
    oOutGrPlus->SetTextRenderingHint(5);
    oOutGrPlus->SetSmoothingMode(4);
    LayoutContext ctx;
    ctx.ws = WorkSpace();
    ctx.gr = oOutGr;
    ctx.grPlus = oOutGrPlus;
    // The part in the parent's coordinates, as the layer's rectangle is.
    const auto shifted = [](int32_t from, int64_t by) {
        return int32_t(std::clamp<int64_t>(from + by, INT32_MIN, INT32_MAX));
    };
    // The sum is made in 64 bits and clamped, so a huge part cannot wrap round: 2147483600 shifted
    // by 100 ends at 2147483647. Normally, a layer at Left 100 with a part from 20 to 70 gives a
    // clip from 120 to 170.
    const paintwell::RECT clip{.Left = shifted(part.Left, rect_.Left),
                               .Top = shifted(part.Top, rect_.Top),
                               .Right = shifted(part.Right, rect_.Left),
                               .Bottom = shifted(part.Bottom, rect_.Top)};
    // The clip's corner becomes the origin that drawing subtracts, so the part's top left lands on
    // pixel 0, 0 of the new surface.
    ctx.ox = clip.Left;
    ctx.oy = clip.Top;
    ctx.started = true;
    // The files the walk loads decode side by side while it goes.
    PictureLoadsAhead loads;
    // Gathering has to finish before the batch starts, and the batch has to start before the walk
    // to gain anything. Being a local, it lives until the walk has returned.
    CollectPictureLoads(loads, clip);
    pw::gfx::DecodeAheadBatch decoding;
    decodePicturesAhead(decoding, ctx.ws.get(), loads);
    decoding.start();
    LayoutDeeply(ctx, clip);
}

void qoLayer::Draw()
{
    const pw::Ref<qoLayer> self(this);
    if (graphics_) {
        const pw::Ref<paintwell::cGDIGraphics> gr = graphics_;
        const pw::Ref<paintwell::cGraphics> grPlus = graphicsPlus_;
        // The drawer paints first and the sinker over it, on the same surface. Local references
        // keep them and the surfaces alive if a callback replaces them on the layer. Without a
        // surface both are skipped, but the children are still visited.
        if (const pw::Ref<IDraw> drawer = drawer_) drawer->Draw(self, gr, grPlus);
        if (const pw::Ref<ILayerEventSinker> sinker = sinker_) sinker->Draw(self, gr, grPlus);
    }
    if (!children_) return;
    for (const pw::Ref<qoLayer>& child : children_->snapshot()) child->Draw();
}

void qoLayer::DrawLabel(const pw::Ref<qoLabel>& oLb)
{
    if (graphics_ && oLb) modDrawFuncs::DrawLabel(graphics_->Native(), 0, 0, *oLb, true);
}

void qoLayer::DrawPicture(const pw::Ref<pw::Picture>& oPic, const pw::Variant& X, const pw::Variant& Y,
                          const pw::Variant& lW, const pw::Variant& lH, const pw::Variant&, const pw::Variant&,
                          const pw::Variant& lMaskColor)
{
    if (!graphics_) return;
    // Missing positions become 0; a missing size or mask colour is handed on as -1. The source
    // offset is fixed at 0, 0 here, while DrawPicture2 takes it from the caller.
    graphics_->DrawImage(oPic, optionalLong(X, 0), optionalLong(Y, 0), optionalLong(lW, -1), optionalLong(lH, -1), 0, 0,
                         optionalLong(lMaskColor, -1));
}

void qoLayer::DrawPicture2(const pw::Ref<pw::Picture>& oPic, int32_t X, int32_t Y, int32_t lW, int32_t lH, int32_t xSrc,
                           int32_t ySrc, const pw::Variant& clrMask)
{
    if (!graphics_) return;
    graphics_->DrawImage(oPic, X, Y, lW, lH, xSrc, ySrc, optionalLong(clrMask, -1));
}

void qoLayer::DrawBackGround(const pw::Variant& X, const pw::Variant& Y, const pw::Variant& lWidth,
                             const pw::Variant& lHeight, const pw::Variant& lBackColor)
{
    if (!graphics_) return;
    paintwell::cGDIPlusGlobal factory;
    const int32_t w = optionalLong(lWidth, -1), h = optionalLong(lHeight, -1);
    // A size that is missing or -1 fills the layer's whole width or height, whatever the X and Y
    // offset; other negative sizes go through as given.
    graphics_->FillRectangle(factory.NewcGDISolidBrush(optionalLong(lBackColor, -1))->Brush(), optionalLong(X, 0),
                             optionalLong(Y, 0), w == -1 ? Width() : w, h == -1 ? Height() : h);
}

void qoLayer::DrawGradientBackGround(const pw::Variant& X, const pw::Variant& Y, const pw::Variant& lWidth,
                                     const pw::Variant& lHeight, const pw::Variant& colorStart,
                                     const pw::Variant& colorEnd, const pw::Variant& Horizontal,
                                     const pw::Variant& bLeft2Right, const pw::Variant& lRepeatTimes)
{
    if (!graphics_) return;
    const int32_t w = optionalLong(lWidth, -1), h = optionalLong(lHeight, -1);
    // Only position and size are settled here. Colours, direction and repeat count go on as
    // variants, so a missing one arrives as missing.
    graphics_->FillRectangle2(optionalLong(X, 0), optionalLong(Y, 0), w == -1 ? Width() : w, h == -1 ? Height() : h,
                              colorStart, colorEnd, Horizontal, bLeft2Right, lRepeatTimes);
}

void qoLayer::DrawLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, const pw::Variant& lBorderLine,
                       const pw::Variant& lWidth, const pw::Variant& lColor)
{
    if (!graphics_) return;
    paintwell::cGDIPlusGlobal factory;
    graphics_->DrawLine(factory.NewcGDIPen(lBorderLine, lColor, lWidth), X1, Y1, X2, Y2);
}

}  // namespace layerdeck
