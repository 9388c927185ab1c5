// qoGifPlayer: the control's surface, its properties and their rules, and
// the handlers of paint, resize, show and hide.

#include "pagewright/media/qoGifPlayer.h"

#include "keelbase/client/NetTransfer.h"

#include "platform/OleColor.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiBlit.h"
#include "platform/graphics/GdiDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <limits>

namespace pagewright {

namespace gdi = pw::gdi;

namespace {
constexpr uint32_t kWindowFrameColor = 0x80000006u;
constexpr uint32_t kButtonFaceColor = 0x8000000Fu;
}  // namespace

qoGifPlayer::qoGifPlayer() { makeSurface(innerWidth_, innerHeight_); }

qoGifPlayer::~qoGifPlayer()
{
    terminate();
    if (surfaceDc_) {
        gdi::selectObject(surfaceDc_, surfaceDisplaced_);
        gdi::deleteDC(surfaceDc_);
    }
    if (surfaceBitmap_) gdi::deleteObject(surfaceBitmap_);
}

// The surface and the container.

void qoGifPlayer::makeSurface(int width, int height)
{
    const uint32_t bitmap = gdi::createDIBSection(std::max(width, 1), std::max(height, 1));
    if (!bitmap) return;
    if (!surfaceDc_) {
        surfaceDc_ = gdi::createCompatibleDC();
        surfaceDisplaced_ = gdi::selectObject(surfaceDc_, bitmap);
    } else {
        gdi::selectObject(surfaceDc_, bitmap);
    }
    if (surfaceBitmap_) gdi::deleteObject(surfaceBitmap_);
    surfaceBitmap_ = bitmap;
}

void qoGifPlayer::resize(int width, int height)
{
    innerWidth_ = std::max(width, 0);
    innerHeight_ = std::max(height, 0);
    makeSurface(innerWidth_, innerHeight_);
    if (sizingItself_) return;
    resizeHandler();
    // A window that changed its size paints itself again.
    paint();
}

void qoGifPlayer::resizeHandler()
{
    if (CurrentFrame == 0 || sizingItself_) return;
    int w = innerWidth_, h = innerHeight_;
    ComputeRenderSize(w, h, GifInfo.RenderScaleX, GifInfo.RenderScaleY);
    sizingItself_ = true;
    resize(w, h);
    sizingItself_ = false;
    paint();
}

QImage qoGifPlayer::rendered() const
{
    gdi::DibView view(surfaceBitmap_);
    if (!view) return {};
    QImage out(view.width(), view.height(), QImage::Format_ARGB32);
    for (int y = 0; y < view.height(); ++y)
        std::memcpy(out.scanLine(y), view.row(view.height() - 1 - y), size_t(view.width()) * 4);
    return out.copy(0, 0, innerWidth_, innerHeight_);
}

void qoGifPlayer::paint()
{
    gdi::DibView view(surfaceBitmap_);
    if (view) {
        if (userMode_) {
            // Transparent: nothing drawn yet.
            for (int r = 0; r < view.height(); ++r) std::memset(view.row(r), 0, size_t(view.width()) * 4);
        } else {
            const uint32_t brush = gdi::createSolidBrush(pw::translateOleColor(kButtonFaceColor).value_or(0));
            gdi::fillRect(surfaceDc_, 0, 0, innerWidth_, innerHeight_, brush);
            gdi::deleteObject(brush);
        }
    }
    PaintFrame(CurrentFrame, surfaceDc_);
    if (!userMode_) {
        // The design-mode outline, dotted in the window-frame colour.
        const uint32_t pen =
            gdi::createPen(gdi::PS_DOT, 1, pw::translateOleColor(kWindowFrameColor).value_or(0));
        const uint32_t old = gdi::selectObject(surfaceDc_, pen);
        const QPoint outline[] = {{0, 0}, {innerWidth_ - 1, 0}, {innerWidth_ - 1, innerHeight_ - 1},
                                  {0, innerHeight_ - 1}, {0, 0}};
        gdi::polyline(surfaceDc_, outline, 5);
        gdi::selectObject(surfaceDc_, old);
        gdi::deleteObject(pen);
    }
    if (repainted) repainted();
}

void qoGifPlayer::shown()
{
    if (Action == 2) SetAnimationTimer(1);
}

void qoGifPlayer::hidden() { LetAction(2); }

void qoGifPlayer::mouseEvent(const QString& event, int16_t button, int16_t shift, int x, int y)
{
    pw::Args args{pw::Variant(button), pw::Variant(shift), pw::Variant(float(std::floor(x * unitsPerPixel_))),
                  pw::Variant(float(std::floor(y * unitsPerPixel_)))};
    events_.raise(event, args);
}

void qoGifPlayer::terminate()
{
    CancelAsyncRead("remoteGIF");
    ClearGif();
}

void qoGifPlayer::raiseFrameChanged(int32_t frame, bool viaTimer)
{
    pw::Args args{pw::Variant(frame), pw::Variant(viaTimer)};
    events_.raise("FrameChanged", args);
}

void qoGifPlayer::notify(const QString& name)
{
    if (propertyChanged) propertyChanged(name);
}

// Properties.

int32_t qoGifPlayer::ActualWidth() const { return int32_t(std::floor(GifInfo.ImageWidth * unitsPerPixel_)); }
int32_t qoGifPlayer::ActualHeight() const { return int32_t(std::floor(GifInfo.ImageHeight * unitsPerPixel_)); }

void qoGifPlayer::SetAnimatedGIF(const pw::Ref<pw::Picture>& picture)
{
    if (userMode_) return;
    GifData = picture ? picture->fileBytes() : QByteArray();
    if (LoadGifData() > 0) {
        const int32_t kept = Stretch;
        Stretch = 4;
        resizeHandler();
        Stretch = kept;
        GifInfo.RenderScaleX = GifInfo.RenderScaleY = 1;
    }
    paint();
    notify("AnimatedGIF");
}

void qoGifPlayer::LetStretch(int32_t value)
{
    if (value < 0 || value > 4 || value == Stretch) return;
    const int32_t state = Action;
    Stretch = value;
    LetAction(2);
    resizeHandler();
    LetAction(state);
    if (state != 1) paint();
    notify("Stretch");
}

void qoGifPlayer::LetMinFrameDelay(int32_t value)
{
    value = std::clamp(value, 10, 32700);
    if (value == MinFrameDelay) return;
    MinFrameDelay = value;
    notify("Delay");
}

void qoGifPlayer::LetLoops(int32_t value)
{
    if (value == GifInfo.Loops) return;
    GifInfo.Loops = value == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : std::abs(value);
    notify("Loops");
}

int32_t qoGifPlayer::loopsRemaining() const
{
    if (CurrentFrame == 0) return 0;
    if (GifInfo.Loops == 0) return std::numeric_limits<int32_t>::max();
    return LoopsRemaining;
}

void qoGifPlayer::LetMirrored(int32_t value)
{
    if (value < 0 || value > 3) return;
    if (CurrentFrame == 0) {
        Mirrored = value;
        notify("Mirrored");
        return;
    }
    if (value == (Mirrored & 3)) return;
    const int32_t state = Action;
    LetAction(2);
    MirrorFrames(value, !userMode_, userMode_);
    Mirrored = value;
    if (state == 1)
        LetAction(1);
    else
        paint();
    notify("Mirrored");
}

void qoGifPlayer::LetAction(int32_t command)
{
    if (CurrentFrame == 0 || !userMode_) return;
    switch (command) {
        case 0:
        case 4:
            SetAnimationTimer(0);
            LoopsRemaining = GifInfo.Loops;
            CurrentFrame = 1;
            paint();
            raiseFrameChanged(1, false);
            if (command == 4 && CurrentFrame != 0) SetAnimationTimer(1);
            break;
        case 1: SetAnimationTimer(1); break;
        case 2:
            if (Action != 0) {
                SetAnimationTimer(0);
                Action = 2;
            }
            break;
        case 3:
            SetAnimationTimer(0);
            if (++CurrentFrame > FrameCount()) CurrentFrame = 1;
            Action = 2;
            paint();
            raiseFrameChanged(CurrentFrame, false);
            break;
        default: break;
    }
}

void qoGifPlayer::LetDelayAnimation(int32_t value)
{
    if (value < 0 || value > 3 || value == DelayAnimation) return;
    DelayAnimation = value;
    notify("DelayAnimation");
}

void qoGifPlayer::LetOffsetX(int32_t value)
{
    OffsetX = value;
    if (Action != 1 || !userMode_) paint();
}

void qoGifPlayer::LetOffsetY(int32_t value)
{
    OffsetY = value;
    if (Action != 1 || !userMode_) paint();
}

void qoGifPlayer::LetSolidBkgColor(int32_t value)
{
    SolidBkgColor = value;
    if (!userMode_ && SolidBkgColorUsed) paint();
}

void qoGifPlayer::LetSolidBkgColorUsed(bool value)
{
    SolidBkgColorUsed = value;
    if (!userMode_) paint();
}

}  // namespace pagewright
