/*
 * Turns a number into a thumb position and a thumb position back into a number. Init builds the
 * layers, places the thumb for the starting value and records the groove pictures; after that
 * Draging reads the thumb's left edge, redraws the fill and recomputes the value. Both directions
 * scale by Travel, so it has to agree with the layout Init makes.
 */
#include "pagewright/winlib/cSlider.h"

#include "pagewright/winlib/StorePictures.h"
#include "pagewright/winlib/cWin.h"

#include "layerdeck/layers/qoLayerMacro.h"
#include "platform/Error.h"
#include "platform/GuidText.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace pagewright {

namespace {
QSize sliderPictureSize(const QString& name) { return storePicture(name).size(); }
}  // namespace

// Answers 0 until Init has made the track. A track 51 wide at left 4 gives 4 + 51 − 8 = 47.
int32_t cSlider::Travel() const { return track_ ? track_->left() + track_->Width() - 8 : 0; }

void cSlider::Init(const LayerRef& oParent, int32_t lLeft, int32_t lTop, int32_t lMin, int32_t lMax, int32_t lValue)
{
    min_ = lMin;
    max_ = lMax;
    value_ = lValue;
    const QSize s = sliderPictureSize(QStringLiteral("imgSlide"));
    const QSize t = sliderPictureSize(QStringLiteral("imgSlider"));
    body_ = oParent->AppendChild(pw::newGuidText(), lLeft, lTop, s.width() + 8, s.height() + 8, false);
    track_ = body_->AppendChild(pw::newGuidText(), 4, 4, s.width(), s.height(), false);

    int32_t x = 0;
    if (lMax != lMin) {
        const double r = (double(lValue) - double(lMin)) / (double(lMax) - double(lMin));
        // Not clamped, unlike the way back in Draging. With a range of 0 to 200, value 50 and
        // travel 47, r is 0.25 and 11.75 rounds to 12.
        x = static_cast<int32_t>(std::nearbyint(r * 100 * Travel() / 100));
    }
    // The order matters: the fill has to be the third picture, because recordFill later replaces
    // entry 2, counted from 0.
    const auto list = track_->Macros(1, false);
    list->DrawPicture(storeLayerPicture(QStringLiteral("imgSlide")), 0, 0, -1, -1, false, 0, -1);
    list->DrawPicture(storeLayerPicture(QStringLiteral("imgSlideCenter")), 1, 1, -1, -1, false, 0, -1);
    recordFill(x, false);
    for (const auto& layer : {body_, track_}) {
        layer->LetCanGetFocus(false);
        layer->LetDragDropMode(0);
        layer->LetTagLong(3);
    }

    thumb_ = body_->AppendChild(pw::newGuidText(), x, 0, t.width() + 4, t.height() + 4, false);
    thumb_->LetLyFocusAppearance(0);
    thumb_->LetMoveOrientation(1);
    thumb_->LetMoveLimit(1, true, 0);
    thumb_->LetMoveLimit(1, false, track_->left() + track_->Width() + 4);
    thumb_->LetDragBehavior(1);
    thumb_->LetDragDropMode(2);
    thumb_->Macros(1, false)->DrawPicture(storeLayerPicture(QStringLiteral("imgSlider")), 2, 1, -1, -1, false, 0, -2);
    thumb_->Macros(2, false)->DrawPicture(storeLayerPicture(QStringLiteral("imgSlider2")), 1, 0, -1, -1, false, 0, -2);
    thumb_->SetEventSinker(pw::Ref<layerdeck::ILayerEventSinker>(this));
    thumb_->LetMousePointer(16);
    thumb_->LetTagLong(3);
}

void cSlider::recordFill(int32_t x, bool replace)
{
    track_->Macros(1, false)->DrawPicture(storeLayerPicture(QStringLiteral("imgSlideCenter2")), 1, 1, x, -1, false, 0,
                                          -1, -1, replace ? pw::Variant(int32_t(2)) : pw::Variant(int32_t(-1)));
}

void cSlider::Draging(const LayerRef& oSender, int32_t, int32_t)
{
    if (!oSender || !thumb_ || oSender.get() != thumb_.get()) return;
    const int32_t x = std::max(thumb_->left(), 0);
    recordFill(x, true);
    if (max_ == min_) {
        value_ = min_;
        return;
    }
    const double travel = Travel();
    const double share = std::nearbyint(double(x) / travel * 100) / 100;  // two decimals, halves to even
    // The clamp covers a thumb dragged past Travel. For x = 20 and travel 47 the share is 0.43 and
    // p is 43; with a range of 0 to 200 the value becomes 86.
    const int32_t p = std::clamp(static_cast<int32_t>(std::nearbyint(share * 100)), 0, 100);
    const int64_t range = int64_t(max_) - int64_t(min_);
    const int64_t product = range * p;
    // The 64-bit product cannot overflow itself, so the test is exact: a range of 30000000 passes
    // at 71 percent and raises at 72. The fill has already moved by then.
    if (range > INT32_MAX || range < INT32_MIN || product > INT32_MAX || product < INT32_MIN) pw::raise(6);
    value_ = static_cast<int32_t>(std::nearbyint(double(product) / 100 + min_));
}

}  // namespace pagewright
