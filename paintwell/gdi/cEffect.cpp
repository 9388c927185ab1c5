#include "paintwell/gdi/cEffect.h"

#include "paintwell/gdi/cGDIGraphics.h"
#include "paintwell/gdiplus/ValueObject.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/Variant.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiBlit.h"

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

namespace paintwell {

namespace {
const pw::ClassRegistration effectClass{kLibraryName, "cEffect",
                                        [] { return pw::Ref<pw::Object>(pw::makeRef<cEffect>()); }};

// The longest step wait: the system's relative due time in 100 ns steps fits 32 bits.
constexpr int32_t kMaxWaitMs = 214748;

bool stopRequested() { return QThread::currentThread()->isInterruptionRequested(); }

void processEvents()
{
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->processEvents(QEventLoop::AllEvents);
}

// Positions are worked out in 64 bits (steps may be as large as the caller
// likes) and handed to the blits held to their range; the blits clip.
int px(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

int32_t speedArg(const pw::Variant& v, int32_t missing)
{
    return std::clamp(optionalArg<int32_t>(v, missing), 0, kMaxWaitMs);
}

// Steps and bar sizes below 1 would never advance: they count as 1.
int32_t positiveArg(const pw::Variant& v, int32_t missing) { return std::max(optionalArg<int32_t>(v, missing), 1); }

// A picture an effect reads from. A bitmap that already has the window's
// size and RGB32 pixels is read where it is: every copy, stretch and blend
// reads the same from it as from a copy of it, which would cost a fresh
// surface and a whole-picture copy before the first frame. Any other
// picture is drawn at (0, 0) onto a surface of the window's size, opaquely,
// black beyond it.
class EffectPicture {
public:
    EffectPicture(int32_t handle, int W, int H)
    {
        if (handle)
            if (pw::gfx::SurfacePtr pixels = pw::gdi::bitmapSurface(uint32_t(handle))) {
                const QImage image = pixels->image();
                if (image.size() == QSize(W, H) && image.format() == QImage::Format_RGB32) {
                    readDc_ = pw::gdi::createDcOn(std::move(pixels));
                    if (readDc_) return;
                }
            }
        copy_ = pw::makeRef<cGDIGraphics>();
        copy_->CreateFromSize2(W, H);
        if (handle) copy_->DrawBitmapHandle(handle, 0, 0, -1, -1, 0, 0, -1, 0);
    }
    ~EffectPicture()
    {
        if (readDc_) pw::gdi::deleteDC(readDc_);
    }
    EffectPicture(const EffectPicture&) = delete;
    EffectPicture& operator=(const EffectPicture&) = delete;
    uint32_t dc() const { return readDc_ ? readDc_ : uint32_t(copy_->Native()); }

private:
    uint32_t readDc_ = 0;
    pw::Ref<cGDIGraphics> copy_;
};

// One effect call: the window surface, the back buffer and the old and new
// pictures (EffectPicture), released when the call ends. It holds
// the effect and the step wait it started with: the events a wait runs may
// release the effect or set another wait.
class EffectRun {
public:
    EffectRun(pw::Ref<cEffect> effect, cEffect::StepWaiter waiter, int32_t hWnd, int32_t hOld, int32_t hNew)
        : effect_(std::move(effect)),
          waiter_(std::move(waiter)),
          hWnd_(hWnd),
          window_(pw::makeRef<cGDIGraphics>()),
          back_(pw::makeRef<cGDIGraphics>())
    {
        window_->CreateFromHWnd(hWnd);
        W = window_->Width();
        H = window_->Height();
        pw::gdi::Window registered;
        handsFramesOver_ = hWnd && pw::gdi::findWindow(uint32_t(hWnd), registered) &&
                           registered.thread != QThread::currentThread();
        stepAside();
        back_->CreateFromSize2(W, H);
        stepAside();
        old_.emplace(hOld, W, H);
        stepAside();
        new_.emplace(hNew, W, H);
        stepAside();
    }

    // False when the thread is asked to end: the effect stops there.
    bool wait(int32_t ms)
    {
        if (waiter_)
            waiter_(ms);
        else
            cEffect::waitProcessingEvents(ms);
        return !stopRequested();
    }
    // After a shown frame: the thread's events, then whether to go on.
    bool next()
    {
        processEvents();
        return !stopRequested();
    }
    void show()
    {
        stepAside();
        if (handsFramesOver_ && handOverInBands()) return;
        window_->DrawGraphics(back_, 0, 0);
    }
    void copyNew(int64_t x, int64_t y, int64_t w, int64_t h, int64_t sx, int64_t sy)
    {
        copy(new_->dc(), x, y, w, h, sx, sy);
    }
    void copyOld(int64_t x, int64_t y, int64_t w, int64_t h, int64_t sx, int64_t sy)
    {
        copy(old_->dc(), x, y, w, h, sx, sy);
    }
    // Many pieces of the new picture at once (a frame of bars): the pixels
    // the same copies one by one would write, read and written under one
    // lock each instead of one blit's set-up per piece.
    struct Piece {
        int64_t x, y, w, h, sx, sy;
    };
    void copyNewPieces(const std::vector<Piece>& pieces)
    {
        const std::shared_ptr<pw::gdi::Dc> onto = pw::gdi::dc(dc(back_));
        const pw::gfx::SurfacePtr target = onto && !onto->clipped ? onto->surface() : nullptr;
        const pw::gfx::SurfacePtr source = pw::gdi::dcSurface(new_->dc());
        const QImage from = source ? source->image() : QImage();
        if (!target || from.depth() != 32 || QImage::toPixelFormat(target->format()).bitsPerPixel() != 32) {
            for (const Piece& c : pieces) copyNew(c.x, c.y, c.w, c.h, c.sx, c.sy);
            return;
        }
        const auto pixels = target->pixels();
        const QRect bounds = pixels->rect();
        int64_t sinceStep = 0;  // pixels written since the last step aside
        for (const Piece& c : pieces) {
            // A blit's clipping: the piece and the source moved onto the
            // back buffer, both within it.
            const int x = px(c.x), y = px(c.y), w = px(c.w), h = px(c.h), sx = px(c.sx), sy = px(c.sy);
            if (w <= 0 || h <= 0) continue;
            const QRect want = clipped(x, y, w, h, bounds) &
                               clipped(int64_t(x) - sx, int64_t(y) - sy, from.width(), from.height(), bounds);
            if (want.isEmpty()) continue;
            const int64_t dx = int64_t(sx) - x, dy = int64_t(sy) - y;
            for (int row = want.top(); row <= want.bottom(); ++row) {
                if ((sinceStep += want.width()) >= kBandPixels) {
                    stepAside();
                    sinceStep = 0;
                }
                QRgb* __restrict to = reinterpret_cast<QRgb*>(pixels->scanLine(row)) + want.left();
                const QRgb* __restrict in =
                    reinterpret_cast<const QRgb*>(from.constScanLine(int(row + dy))) + (want.left() + dx);
                for (int i = 0, n = want.width(); i < n; ++i) to[i] = in[i] | 0xFF000000u;
            }
        }
    }
    // The whole picture stretched into (x, y, w, h), smoothly.
    void stretchNew(int64_t x, int64_t y, int64_t w, int64_t h) { stretch(new_->dc(), x, y, w, h); }
    void stretchOld(int64_t x, int64_t y, int64_t w, int64_t h) { stretch(old_->dc(), x, y, w, h); }
    void blendOld(int x, int y, int w, int h, uint8_t alpha)
    {
        pw::gdi::alphaBlend(dc(back_), x, y, w, h, old_->dc(), 0, 0, W, H, alpha);
    }
    void wholeOld() { copy(old_->dc(), 0, 0, W, H, 0, 0); }
    void wholeNew() { copy(new_->dc(), 0, 0, W, H, 0, 0); }
    void finish()
    {
        wholeNew();
        show();
    }

    int W = 0;
    int H = 0;

private:
    static uint32_t dc(const pw::Ref<cGDIGraphics>& g) { return uint32_t(g->Native()); }
    // A worker steps aside before each long step (after its set-up, before
    // each whole-window copy): the window's thread, which takes the frames
    // and often wakes on the worker's core, then runs its events first
    // instead of waiting a scheduler slice behind the worker.
    void stepAside() const
    {
        if (handsFramesOver_) QThread::yieldCurrentThread();
    }
    // A worker's whole-window work goes in bands of about this many pixels
    // (a quarter MiB of RGB32), stepping aside before each: the window's
    // thread, which wakes every few milliseconds (its timers, each frame)
    // and often on the worker's core, then waits for one band at most
    // instead of a whole-window copy.
    static constexpr int64_t kBandPixels = 64 * 1024;
    int bandRows() const { return int(std::max<int64_t>(1, kBandPixels / std::max(W, 1))); }
    // On a worker: the back buffer copied in bands into a frame of its own,
    // which is handed to the window's thread as it is. Drawing it onto the
    // frame DC instead would copy it there in one piece and once more to
    // hand it over. False, nothing handed, when the back buffer is not an
    // opaque picture of the window's size.
    bool handOverInBands() const
    {
        const pw::gfx::SurfacePtr source = pw::gdi::dcSurface(dc(back_));
        const QImage from = source ? source->image() : QImage();
        if (from.format() != QImage::Format_RGB32 || from.size() != QSize(W, H)) return false;
        QImage frame(W, H, QImage::Format_RGB32);
        if (frame.isNull()) return false;
        for (int row = 0, band = bandRows(); row < H; row += band) {
            if (row > 0) stepAside();
            // Opaque as a blit leaves them: a part never drawn keeps the
            // zero bytes the back buffer started with.
            for (int r = row, end = std::min(row + band, H); r < end; ++r) {
                QRgb* __restrict to = reinterpret_cast<QRgb*>(frame.scanLine(r));
                const QRgb* __restrict in = reinterpret_cast<const QRgb*>(from.constScanLine(r));
                for (int i = 0; i < W; ++i) to[i] = in[i] | 0xFF000000u;
            }
        }
        pw::gdi::handOwnFrameToWindow(uint32_t(hWnd_), std::move(frame), QRect(0, 0, W, H));
        return true;
    }
    static QRect clipped(int64_t x, int64_t y, int64_t w, int64_t h, const QRect& bounds)
    {
        const int64_t l = std::max<int64_t>(x, bounds.left()), t = std::max<int64_t>(y, bounds.top());
        const int64_t r = std::min<int64_t>(x + w, int64_t(bounds.right()) + 1);
        const int64_t b = std::min<int64_t>(y + h, int64_t(bounds.bottom()) + 1);
        return r <= l || b <= t ? QRect() : QRect(int(l), int(t), int(r - l), int(b - t));
    }
    void copy(uint32_t from, int64_t x, int64_t y, int64_t w, int64_t h, int64_t sx, int64_t sy)
    {
        // On a worker, the rows inside the back buffer go band by band (the
        // blit clips each band as it clips the whole); rows outside it are
        // never written.
        const int64_t top = std::max<int64_t>(y, 0), bottom = std::min<int64_t>(y + h, H), band = bandRows();
        if (!handsFramesOver_ || w <= 0 || bottom - top <= band) {
            pw::gdi::bitBlt(dc(back_), px(x), px(y), px(w), px(h), from, px(sx), px(sy));
            return;
        }
        for (int64_t row = top; row < bottom; row += band) {
            stepAside();
            pw::gdi::bitBlt(dc(back_), px(x), px(row), px(w), px(std::min(band, bottom - row)), from, px(sx),
                            px(sy + (row - y)));
        }
    }
    void stretch(uint32_t from, int64_t x, int64_t y, int64_t w, int64_t h)
    {
        pw::gdi::stretchBlt(dc(back_), px(x), px(y), px(w), px(h), from, 0, 0, W, H, true);
    }

    const pw::Ref<cEffect> effect_;
    const cEffect::StepWaiter waiter_;
    const int32_t hWnd_;
    bool handsFramesOver_ = false;  // on a thread other than the window's
    pw::Ref<cGDIGraphics> window_, back_;
    std::optional<EffectPicture> old_, new_;
};

std::atomic<int32_t> nextIdentity{1};

}  // namespace

cEffect::cEffect() : identity_(nextIdentity.fetch_add(1)) {}

void cEffect::waitProcessingEvents(int32_t ms)
{
    QDeadlineTimer deadline(std::max(ms, 0), Qt::PreciseTimer);
    auto* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) {
        QThread::msleep(std::max<qint64>(deadline.remainingTime(), 0));
        return;
    }
    // The wake-up ends a blocking processEvents when the time is up, and at
    // least every kStopCheckMs so that a request to end is seen soon.
    constexpr qint64 kStopCheckMs = 100;
    QTimer wakeUp;
    wakeUp.setSingleShot(true);
    wakeUp.setTimerType(Qt::PreciseTimer);
    do {
        const qint64 remaining = deadline.remainingTime();
        if (remaining > 0) {
            wakeUp.start(int(std::min(remaining, kStopCheckMs)));
            dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
        } else {
            dispatcher->processEvents(QEventLoop::AllEvents);
        }
    } while (!deadline.hasExpired() && !stopRequested());
}

void cEffect::Wipe(int32_t hWnd, int32_t hOld, int32_t hNew, const pw::Variant& lSpeed, const pw::Variant& lSide,
                   const pw::Variant& lSteps)
{
    const int32_t speed = speedArg(lSpeed, 5), side = optionalArg<int32_t>(lSide, qoUp), steps = positiveArg(lSteps, 5);
    EffectRun run(pw::Ref<cEffect>(this), waiter_, hWnd, hOld, hNew);
    const int W = run.W, H = run.H;
    run.wholeOld();
    run.show();
    const int64_t extent = side < 2 ? H : W;
    for (int64_t p = 0;; p += steps) {
        if (!run.wait(speed)) return;
        if (p >= extent) return run.finish();
        switch (side) {
            case qoUp: run.copyNew(0, 0, W, p, 0, 0); break;
            case qoDown: run.copyNew(0, H - p, W, p, 0, H - p); break;
            case qoLeft: run.copyNew(0, 0, p, H, 0, 0); break;
            case qoRight: run.copyNew(W - p, 0, p, H, W - p, 0); break;
            default: break;
        }
        run.show();
        if (!run.next()) return;
    }
}

void cEffect::WipeIn(int32_t hWnd, int32_t hOld, int32_t hNew, const pw::Variant& lSpeed, const pw::Variant& lSide,
                     const pw::Variant& lSteps)
{
    wipeInOut(false, hWnd, hOld, hNew, lSpeed, lSide, lSteps);
}

void cEffect::WipeOut(int32_t hWnd, int32_t hOld, int32_t hNew, const pw::Variant& lSpeed, const pw::Variant& lSide,
                      const pw::Variant& lSteps)
{
    wipeInOut(true, hWnd, hOld, hNew, lSpeed, lSide, lSteps);
}

void cEffect::wipeInOut(bool out, int32_t hWnd, int32_t hOld, int32_t hNew, const pw::Variant& lSpeed,
                        const pw::Variant& lSide, const pw::Variant& lSteps)
{
    const int32_t speed = speedArg(lSpeed, 5), side = optionalArg<int32_t>(lSide, qoVertical),
                  steps = positiveArg(lSteps, 5);
    EffectRun run(pw::Ref<cEffect>(this), waiter_, hWnd, hOld, hNew);
    const int W = run.W, H = run.H;
    run.wholeOld();
    run.show();
    const int64_t half = int64_t(pw::roundHalfEven((side != 0 ? W : H) / 2.0));
    for (int64_t p = 0;; p += steps) {
        if (!run.wait(speed)) return;
        if (p >= half) return run.finish();
        if (side == qoVertical && !out) {
            run.copyNew(0, 0, W, p, 0, 0);
            run.copyNew(0, H - p, W, p, 0, H - p);
        } else if (!out) {
            run.copyNew(0, 0, p, H, 0, 0);
            run.copyNew(W - p, 0, p, H, W - p, 0);
        } else if (side == qoVertical) {
            run.copyNew(0, half - p, W, p, 0, half - p);
            run.copyNew(0, half, W, p, 0, half);
        } else {
            run.copyNew(half - p, 0, p, H, half - p, 0);
            run.copyNew(half, 0, p, H, half, 0);
        }
        run.show();
        if (!run.next()) return;
    }
}

void cEffect::BarsDraw(int32_t hWnd, int32_t hOld, int32_t hNew, const pw::Variant& lSpeed, const pw::Variant& lSide,
                       const pw::Variant& lSteps, const pw::Variant& lBarSize,
                       const pw::Variant& bIsFirstBar_RightToLeft)
{
    bars(false, hWnd, hOld, hNew, lSpeed, lSide, lSteps, lBarSize, bIsFirstBar_RightToLeft);
}

void cEffect::BarsMove(int32_t hWnd, int32_t hOld, int32_t hNew, const pw::Variant& lSpeed, const pw::Variant& lSide,
                       const pw::Variant& lSteps, const pw::Variant& lBarSize,
                       const pw::Variant& bIsFirstBar_RightToLeft)
{
    bars(true, hWnd, hOld, hNew, lSpeed, lSide, lSteps, lBarSize, bIsFirstBar_RightToLeft);
}

void cEffect::bars(bool move, int32_t hWnd, int32_t hOld, int32_t hNew, const pw::Variant& lSpeed,
                   const pw::Variant& lSide, const pw::Variant& lSteps, const pw::Variant& lBarSize,
                   const pw::Variant& bIsFirstBar_RightToLeft)
{
    const int32_t speed = speedArg(lSpeed, 5), side = optionalArg<int32_t>(lSide, qoHorizontal),
                  steps = positiveArg(lSteps, 10), bar = positiveArg(lBarSize, 1);
    const bool firstAnchor = bIsFirstBar_RightToLeft.isMissing() ? true : bIsFirstBar_RightToLeft.toBool();
    EffectRun run(pw::Ref<cEffect>(this), waiter_, hWnd, hOld, hNew);
    const int W = run.W, H = run.H;
    run.wholeOld();
    run.show();
    const bool columns = side == qoVertical;
    const int64_t extent = side == qoHorizontal ? W : H;
    const int64_t cross = side == qoHorizontal ? H : W;
    std::vector<EffectRun::Piece> pieces;
    for (int64_t p = 0;; p += steps) {
        if (!run.wait(speed)) return;
        if (p >= extent) break;
        pieces.clear();
        bool anchor = firstAnchor;
        for (int64_t b = 0; b <= cross; b += bar, anchor = !anchor) {
            // A true anchor ties the bar to the top or left edge; a moving
            // bar takes its pixels from the far end of the new picture.
            if (columns) {
                const int64_t y = anchor ? 0 : H - p;
                pieces.push_back({b, y, bar, p, b, move ? H - p - y : y});
            } else {
                const int64_t x = anchor ? 0 : W - p;
                pieces.push_back({x, b, p, bar, move ? W - p - x : x, b});
            }
        }
        run.copyNewPieces(pieces);
        run.show();
        if (!run.next()) return;
    }
    run.finish();
}

void cEffect::BarsWipe(int32_t hWnd, int32_t hOld, int32_t hNew, const pw::Variant& lSpeed, const pw::Variant& lSide,
                       const pw::Variant& lSteps, const pw::Variant& lBarSize)
{
    const int32_t speed = speedArg(lSpeed, 5), side = optionalArg<int32_t>(lSide, qoUp), steps = positiveArg(lSteps, 1),
                  bar = positiveArg(lBarSize, 10);
    EffectRun run(pw::Ref<cEffect>(this), waiter_, hWnd, hOld, hNew);
    const int W = run.W, H = run.H;
    run.wholeOld();
    run.show();
    const bool rows = side < 2;
    for (int64_t p = 0;; p += steps) {
        if (!run.wait(speed)) return;
        if (p >= bar) break;
        for (int64_t b = 0; b <= (rows ? H : W); b += bar) {
            // Down and right grow each band from its far edge.
            const int64_t start = side == qoDown || side == qoRight ? b + bar - p : b;
            if (rows)
                run.copyNew(0, start, W, p, 0, start);
            else
                run.copyNew(start, 0, p, H, start, 0);
            run.show();
        }
        run.show();
        if (!run.next()) return;
    }
    run.finish();
}

void cEffect::Slide(int32_t hWnd, int32_t hOld, int32_t hNew, const pw::Variant& lSpeed, const pw::Variant& lSide,
                    const pw::Variant& lSteps)
{
    const int32_t speed = speedArg(lSpeed, 5), side = optionalArg<int32_t>(lSide, qoUp),
                  steps = positiveArg(lSteps, 10);
    EffectRun run(pw::Ref<cEffect>(this), waiter_, hWnd, hOld, hNew);
    const int W = run.W, H = run.H;
    run.wholeOld();
    const int64_t half = (side < 2 ? H : W) / 2;
    // Phase 1 pushes the old picture out by p while the new one's middle
    // comes in; phase 2 brings p back to 0, ending on the whole new picture.
    int64_t p = 0;
    for (;;) {
        if (!run.wait(speed)) return;
        switch (side) {
            case qoUp:
                run.copyOld(0, 0, W, H - p, 0, p);
                run.copyNew(0, H - p, W, p, 0, H - 2 * p);
                break;
            case qoDown:
                run.copyOld(0, p, W, H - p, 0, 0);
                run.copyNew(0, 0, W, p, 0, p);
                break;
            case qoLeft:
                run.copyOld(0, 0, W - p, H, p, 0);
                run.copyNew(W - p, 0, p, H, W - 2 * p, 0);
                break;
            case qoRight:
                run.copyOld(p, 0, W - p, H, 0, 0);
                run.copyNew(0, 0, p, H, p, 0);
                break;
            default: break;
        }
        p += steps;
        run.show();
        if (p >= half) break;
        if (!run.next()) return;
    }
    for (;;) {
        if (!run.wait(speed)) return;
        if (p < 0) return run.wholeNew();  // the frame at p = 0 showed it already
        switch (side) {
            case qoUp:
                run.copyOld(0, 0, W, p, 0, p);
                run.copyNew(0, p, W, H - p, 0, 0);
                break;
            case qoDown:
                run.copyOld(0, p, W, H - p, 0, 0);
                run.copyNew(0, 0, W, H - p, 0, p);
                break;
            case qoLeft:
                run.copyOld(0, 0, p, H, p, 0);
                run.copyNew(p, 0, W - p, H, 0, 0);
                break;
            case qoRight:
                run.copyOld(p, 0, W - p, H, 0, 0);
                run.copyNew(0, 0, W - p, H, p, 0);
                break;
            default: break;
        }
        p -= steps;
        run.show();
        if (!run.next()) return;
    }
}

void cEffect::Stretching(int32_t hWnd, int32_t hOld, int32_t hNew, const pw::Variant& lSpeed, const pw::Variant& lSide,
                         const pw::Variant& lSteps, const pw::Variant& lRefreshRate, const pw::Variant& lPushMode)
{
    const int32_t pushMode = optionalArg<int32_t>(lPushMode, qoPushing);
    if (pushMode == qoHiding) return;
    cancel_.store(false);
    const int32_t speed = speedArg(lSpeed, 10), side = optionalArg<int32_t>(lSide, qoLeft),
                  steps = positiveArg(lSteps, 30), refreshRate = optionalArg<int32_t>(lRefreshRate, 0);
    EffectRun run(pw::Ref<cEffect>(this), waiter_, hWnd, hOld, hNew);
    const int W = run.W, H = run.H;
    const int64_t extent = side == qoLeft || side == qoRight ? W : H;
    int64_t p = 0;
    // A negative refresh rate computes no steps: the loop only waits and
    // shows until it is cancelled.
    for (;;) {
        if (!run.wait(speed)) return;
        for (int64_t k = 0; k <= int64_t(refreshRate); ++k) {
            if (p >= extent) return run.finish();
            switch (side) {
                case qoUp:
                    run.stretchNew(0, 0, W, p);
                    if (pushMode == qoPushing) run.stretchOld(0, p, W, H - p);
                    if (pushMode == qoMoving) run.copyOld(0, p, W, H - p, 0, 0);
                    break;
                case qoDown:
                    run.stretchNew(0, H - p, W, p);
                    if (pushMode == qoPushing) run.stretchOld(0, 0, W, H - p);
                    if (pushMode == qoMoving) run.copyOld(0, 0, W, H - p, 0, p);
                    break;
                case qoLeft:
                    run.stretchNew(0, 0, p, H);
                    if (pushMode == qoPushing) run.stretchOld(p, 0, W - p, H);
                    if (pushMode == qoMoving) run.copyOld(p, 0, W - p, H, 0, 0);
                    break;
                case qoRight:
                    run.stretchNew(W - p, 0, p, H);
                    if (pushMode == qoPushing) run.stretchOld(0, 0, W - p, H);
                    if (pushMode == qoMoving) run.copyOld(0, 0, W - p, H, p, 0);
                    break;
                default: break;
            }
            p += steps;
        }
        run.show();
        if (!run.next() || cancel_.load()) return;
    }
}

void cEffect::HideToCenter(int32_t hWnd, int32_t hOld, int32_t hNew, const pw::Variant&, const pw::Variant&)
{
    EffectRun run(pw::Ref<cEffect>(this), waiter_, hWnd, hOld, hNew);
    const int W = run.W, H = run.H;
    run.wholeNew();
    run.show();
    // The shrinking old picture drifts right of the centre: its horizontal
    // position carries a factor 1.5, the vertical one none.
    for (int c = 0;; c += 10) {
        if (!run.wait(50)) return;
        if (c >= 100) break;
        run.wholeNew();
        // x = c/100 × W/2 × 1.5, y = c/100 × H/2, the size and alpha
        // (100 − c)/100 of W, H and 255, each as one quotient of whole
        // numbers, so that an exact half rounds to even and never drifts.
        const auto round = [](double numerator, double denominator) {
            return int(pw::roundHalfEven(numerator / denominator));
        };
        const int f = 100 - c;
        run.blendOld(round(3.0 * c * W, 400), round(double(c) * H, 200), round(double(f) * W, 100),
                     round(double(f) * H, 100), uint8_t(round(f * 255.0, 100)));
        run.show();
        if (!run.next()) return;
    }
    run.finish();
}

const pw::MemberTable* cEffect::memberTable() const
{
    using pw::bind::member;
    using E = cEffect;
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .method("Dummy", member(&E::Dummy))
                                                                 .method("GetPtr", member(&E::GetPtr))
                                                                 .method("Object", member(&E::Object))
                                                                 .method("CancelExecution", member(&E::CancelExecution))
                                                                 .method("Stretching", member(&E::Stretching))
                                                                 .method("Slide", member(&E::Slide))
                                                                 .method("BarsDraw", member(&E::BarsDraw))
                                                                 .method("BarsMove", member(&E::BarsMove))
                                                                 .method("BarsWipe", member(&E::BarsWipe))
                                                                 .method("Wipe", member(&E::Wipe))
                                                                 .method("WipeIn", member(&E::WipeIn))
                                                                 .method("WipeOut", member(&E::WipeOut))
                                                                 .method("HideToCenter", member(&E::HideToCenter)));
    return &table;
}

}  // namespace paintwell
