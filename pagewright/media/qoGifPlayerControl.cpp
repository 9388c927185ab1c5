// qoGifPlayer: the control's surface, its properties and their rules, and
// the handlers of paint, resize, show and hide.

#include "pagewright/media/qoGifPlayer.h"

#include "platform/window/WidgetHost.h"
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

qoGifPlayer::qoGifPlayer(QWidget* parent, const QString& name)
    : UserControl(parent, name, &eventTable(), QStringLiteral("qoGifPlayer"))
{
    // Transparent at run time, the button face in design mode.
    LetBackColor(int32_t(kButtonFaceColor));
    setBackgroundTransparent(UserMode());
    sizeInPixels(32, 32);
}

qoGifPlayer::~qoGifPlayer() { terminateOnce(); }

// The surface and the container.

void qoGifPlayer::sizeInPixels(int width, int height)
{
    WindowedControl::Move(WindowedControl::Left(), WindowedControl::Top(), pw::Variant(std::max(width, 0)),
                          pw::Variant(std::max(height, 0)));
}

int qoGifPlayer::innerWidth() const
{
    const std::shared_ptr<pw::window::WidgetHost> h = host();
    return h ? h->clientSize().width() : 0;
}

int qoGifPlayer::innerHeight() const
{
    const std::shared_ptr<pw::window::WidgetHost> h = host();
    return h ? h->clientSize().height() : 0;
}

void qoGifPlayer::resize(int width, int height)
{
    sizingItself_ = true;
    sizeInPixels(width, height);
    sizingItself_ = false;
    Resize();
}

void qoGifPlayer::Resize()
{
    if (sizingItself_) return;
    resizeHandler();
    // A window that changed its size paints itself again.
    paint();
}

void qoGifPlayer::resizeHandler()
{
    if (CurrentFrame == 0 || sizingItself_) return;
    int w = innerWidth(), h = innerHeight();
    ComputeRenderSize(w, h, GifInfo.RenderScaleX, GifInfo.RenderScaleY);
    sizingItself_ = true;
    sizeInPixels(w, h);
    sizingItself_ = false;
    paint();
}

void qoGifPlayer::AmbientChanged(const QString& name)
{
    if (name.compare(QLatin1String("UserMode"), Qt::CaseInsensitive) == 0) setBackgroundTransparent(UserMode());
}

QImage qoGifPlayer::rendered() const
{
    const std::shared_ptr<pw::window::WidgetHost> h = host();
    if (!h || !h->surface()) return {};
    // Drawn pixels have 0xFF in their fourth bytes, untouched ones 0 (all
    // of it 0 after a clear): read as straight alpha.
    const QImage image = h->surface()->image();
    return QImage(image.constBits(), image.width(), image.height(), image.bytesPerLine(), QImage::Format_ARGB32)
        .copy(0, 0, innerWidth(), innerHeight());
}

void qoGifPlayer::Paint()
{
    const uint32_t dc = hDC();
    PaintFrame(CurrentFrame, dc);
    if (!UserMode()) {
        // The design-mode outline, dotted in the window-frame colour.
        const int w = innerWidth(), h = innerHeight();
        const uint32_t pen = gdi::createPen(gdi::PS_DOT, 1, pw::translateOleColor(kWindowFrameColor).value_or(0));
        const uint32_t old = gdi::selectObject(dc, pen);
        const QPoint outline[] = {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}, {0, 0}};
        gdi::polyline(dc, outline, 5);
        gdi::selectObject(dc, old);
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
    raiseMouse(event, button, shift, ScaleX(x, Pixels, kContainer), ScaleY(y, Pixels, kContainer));
}

void qoGifPlayer::raiseMouse(const QString& event, int16_t button, int16_t shift, double x, double y)
{
    pw::Args args{pw::Variant(button), pw::Variant(shift), pw::Variant(float(std::floor(x))),
                  pw::Variant(float(std::floor(y)))};
    RaiseEvent(event, args);
}

void qoGifPlayer::MouseDown(int16_t button, int16_t shift, float x, float y)
{
    raiseMouse(QStringLiteral("MouseDown"), button, shift, ScaleX(x, ScaleMode(), kContainer),
               ScaleY(y, ScaleMode(), kContainer));
}

void qoGifPlayer::MouseMove(int16_t button, int16_t shift, float x, float y)
{
    raiseMouse(QStringLiteral("MouseMove"), button, shift, ScaleX(x, ScaleMode(), kContainer),
               ScaleY(y, ScaleMode(), kContainer));
}

void qoGifPlayer::MouseUp(int16_t button, int16_t shift, float x, float y)
{
    raiseMouse(QStringLiteral("MouseUp"), button, shift, ScaleX(x, ScaleMode(), kContainer),
               ScaleY(y, ScaleMode(), kContainer));
}

void qoGifPlayer::terminate()
{
    CancelAsyncRead("remoteGIF");
    ClearGif();
}

void qoGifPlayer::raiseFrameChanged(int32_t frame, bool viaTimer)
{
    pw::Args args{pw::Variant(frame), pw::Variant(viaTimer)};
    RaiseEvent("FrameChanged", args);
}

// Properties.

int32_t qoGifPlayer::ActualWidth() const
{
    return int32_t(std::floor(ScaleX(GifInfo.ImageWidth, Pixels, kContainer)));
}

int32_t qoGifPlayer::ActualHeight() const
{
    return int32_t(std::floor(ScaleY(GifInfo.ImageHeight, Pixels, kContainer)));
}

void qoGifPlayer::SetAnimatedGIF(const pw::Ref<pw::Picture>& picture)
{
    if (UserMode()) return;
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
    MirrorFrames(value, !UserMode(), UserMode());
    Mirrored = value;
    if (state == 1)
        LetAction(1);
    else
        paint();
    notify("Mirrored");
}

void qoGifPlayer::LetAction(int32_t command)
{
    if (CurrentFrame == 0 || !UserMode()) return;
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
    if (Action != 1 || !UserMode()) paint();
}

void qoGifPlayer::LetOffsetY(int32_t value)
{
    OffsetY = value;
    if (Action != 1 || !UserMode()) paint();
}

void qoGifPlayer::LetSolidBkgColor(int32_t value)
{
    SolidBkgColor = value;
    if (!UserMode() && SolidBkgColorUsed) paint();
}

void qoGifPlayer::LetSolidBkgColorUsed(bool value)
{
    SolidBkgColorUsed = value;
    if (!UserMode()) paint();
}

}  // namespace pagewright
