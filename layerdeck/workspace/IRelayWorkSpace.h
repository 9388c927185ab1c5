#pragma once
// What the work space's relays (WorkSpaceRelays.h) ask of the work space:
// a narrow face that qoWorkSpace implements, and tests with a small work
// space of their own.

#include "layerdeck/layers/qoLayer.h"
#include "platform/Dispatch.h"
#include "platform/graphics/Surface.h"

#include <QImage>
#include <QRect>

namespace layerdeck {

class qoWorkArea;

class IRelayWorkSpace {
public:
    virtual ~IRelayWorkSpace() = default;
    // A counted reference that keeps the work space (and its relays) alive
    // while a relay calls out: a sinker or listener may release it.
    virtual pw::Ref<pw::Object> Hold() = 0;
    virtual pw::Ref<qoLayer> FirstSelect() = 0;
    // The layer whose children are selected.
    virtual pw::Ref<qoLayer> FirstSelectParent() = 0;
    // The layer under the mouse, and forgetting it.
    virtual pw::Ref<qoLayer> MouseLayer() = 0;
    virtual void ClearMouseLayer() = 0;
    virtual qoWorkArea& WorkArea() = 0;
    // The back buffer: what the visible area shows, laid out.
    virtual pw::gfx::SurfacePtr BackBuffer() = 0;
    virtual bool AutoPaint() = 0;
    // Lays the whole visible area out into the back buffer and shows it.
    virtual void LayoutArea() = 0;
    // Shows a picture over the rectangle without covering running animations.
    virtual void OutputAroundAnimations(const QImage& picture, const QRect& rect) = 0;
    // Whether the layer has drawing recorded for its track state or an
    // act-as-button operation: it must be drawn again when the mouse leaves.
    virtual bool RedrawsOnLeave(const pw::Ref<qoLayer>& layer) = 0;
    // A layer no longer in the tree when the redraws are flushed is not drawn.
    virtual void RequestRedraw(const pw::Ref<qoLayer>& layer) = 0;
    virtual void FlushRedraws() = 0;
    // Raises the work space's event (ids: WorkSpaceRelays::eventTable()).
    virtual void RaiseEvent(const QString& event, pw::Args& args) = 0;
};

}  // namespace layerdeck
