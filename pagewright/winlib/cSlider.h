#pragma once
// A horizontal slider of three layers on a work space: a body, a track
// whose groove fills from the left up to the thumb, and a thumb the user
// drags. The thumb's place maps to a value between a minimum and a maximum
// in whole-percent steps. It raises nothing: the owner compares the layer
// its work space reports dragging with Slider, then reads Value.
//
// The geometry follows from the store pictures' sizes; with the shipped
// ones the thumb travels 47 pixels.

#include "pagewright/winlib/LayerSinkerBase.h"

namespace pagewright {

class cSlider : public LayerSinkerBase {
public:
    // Called once, right after creation. A maximum equal to the minimum
    // puts the thumb at 0 and keeps the value; its drags answer the minimum.
    void Init(const LayerRef& oParent, int32_t lLeft, int32_t lTop, int32_t lMin, int32_t lMax, int32_t lValue);
    int32_t Value() const { return value_; }
    LayerRef Slider() const { return thumb_; }
    bool Visible() const { return body_ && body_->Visible(); }
    void LetVisible(bool value)
    {
        if (body_) body_->LetVisible(value);
    }
    LayerRef Body() const { return body_; }
    LayerRef Track() const { return track_; }
    // L + W − 8: the track's left and width in the body.
    int32_t Travel() const;

    // Raises 6 when (maximum − minimum) × percent leaves 32 bits; the value
    // then keeps its previous content.
    void Draging(const LayerRef& oSender, int32_t logicX, int32_t logicY) override;

private:
    void recordFill(int32_t x, bool replace);

    int32_t min_ = 0, max_ = 0, value_ = 0;
    LayerRef body_, track_, thumb_;
};

}  // namespace pagewright
