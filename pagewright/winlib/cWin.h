#pragma once
// The frame of a borderless tool window drawn on layers of a work space: a
// caption band with an optional icon and caption, a roll-up (zoom) button
// and a close button inside a one-pixel border. Owners build their content
// on Body. Pressing the frame moves the form window (the frame's drag mode
// 4); the close button hides the form or posts it WM_CLOSE; the zoom button
// rolls the frame up to its band and back.
//
// The form window is the top-level window of the work area's host window.

#include "pagewright/winlib/LayerSinkerBase.h"

#include "platform/Picture.h"

#include <QString>

namespace pagewright {

class cWin : public LayerSinkerBase {
public:
    static constexpr int32_t kBandHeight = 25;
    static constexpr int32_t kRolledUpHeight = 30;
    static constexpr int32_t kBaseColor = 0xFADDC5;     // RGB(197, 221, 250)
    static constexpr int32_t kBandEndColor = 0xE1A780;  // RGB(128, 167, 225)
    static constexpr int32_t kLineColor = 0x962D00;     // RGB(0, 45, 150)

    // Called once, right after creation. An icon whose handle is 0 counts
    // as none. Raises what the layer or graphics library raises.
    void Init(const LayerRef& oParent, const pw::Ref<pw::Picture>& oIcon, const QString& sCaption, bool bCanZoom,
              bool bCanClose, int32_t lLeft, int32_t lTop, int32_t lWidth, int32_t lHeight, bool bKeepHandles,
              int32_t lHideOnClose);
    LayerRef Body() const { return frame_; }
    LayerRef CloseButton() const { return closeButton_; }
    LayerRef ZoomButton() const { return zoomButton_; }
    bool Expanded() const { return expanded_; }

    // alpha × a / 255 + (255 − alpha) × b / 255 per channel, halves to
    // even; colours translated first, an untranslatable one counting as white.
    static int32_t BlendColor(int32_t a, int32_t b, int32_t alpha);

    void Draw(const LayerRef& oSender, const GdiRef& oGr, const PlusRef& oGrPlus) override;
    void MouseUp(const LayerRef& oSender, int16_t Button, int16_t Shift, int32_t X, int32_t Y) override;

private:
    LayerRef addButton(int32_t x, const QString& picture);
    void paintFrame();
    void closeForm();

    int32_t restoreHeight_ = 0;
    bool expanded_ = false;
    int32_t hideOnClose_ = 0;
    LayerRef frame_, closeButton_, zoomButton_;
};

// A store picture as a picture the layers draw; nothing for an unknown name.
pw::Ref<pw::Picture> storeLayerPicture(const QString& name);

}  // namespace pagewright
