#pragma once
// What a layer asks of the work space it belongs to. The work space
// implements it; a layer holds it weakly (qoLayer::WorkSpace).

#include "layerdeck/Api.h"
#include "paintwell/gdiplus/IImage.h"
#include "paintwell/gdiplus/Records.h"
#include "platform/Object.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace layerdeck {

class qoLayer;

// The visible part of the work area in work-space pixels: its left and top
// scroll position and its width and height.
struct VisibleArea {
    int32_t LeftPos = 0, TopPos = 0, MinH = 0, MinV = 0;
};

class LAYERDECK_API IWorkSpace : public virtual pw::Object {
public:
    // Selects or deselects the layer with the work space's rules and events.
    virtual void SetLayerSelected(const pw::Ref<qoLayer>& layer, bool selected) = 0;
    // The whole work space is locked: handles show locked and cannot resize.
    virtual bool IsLocked() = 0;
    // The selection look for layers whose own LyFocusAppearance is -1.
    virtual int32_t LyFocusAppearance() = 0;
    // Lays the whole visible area out again.
    virtual void Relayout() = 0;
    // Lays out again and repaints the area of one layer.
    virtual void Layout2(const pw::Ref<qoLayer>& oLyCaused) = 0;
    // The visible part of the work area; nothing while there is no work area.
    virtual std::optional<VisibleArea> Visible() = 0;
    // Scrolls so that the work-space rectangle shows; what the work area answers.
    virtual bool EnsureVisibleRgn(const paintwell::RECT& rect) = 0;
    // The work space's bitmap cache: the file's image cut to the source
    // rectangle (sx, sy, sw, sh) and scaled to (lW, lH), -1 each for the
    // image's own extent, shared by every request of the same file and
    // geometry; nothing when it cannot be loaded.
    virtual pw::Ref<paintwell::IImage> CacheBitmap2(const QString& sFile, int32_t lW, int32_t lH, int32_t sx,
                                                    int32_t sy, int32_t sw, int32_t sh) = 0;
    // Whether the cache holds the file's whole image already (its load
    // then decodes nothing).
    virtual bool HoldsCachedFile(const QString& sFile) { return false; }
};

}  // namespace layerdeck
