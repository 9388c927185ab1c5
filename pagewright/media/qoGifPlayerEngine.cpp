// qoGifPlayer: drawing, composition, mirroring, the render size, the timer,
// the colour tables and the one-frame encoder.

#include "pagewright/media/qoGifPlayer.h"

#include "paintwell/gdi/GifFrameCopy.h"
#include "paintwell/gif/GifFrameWriter.h"
#include "platform/Clock.h"
#include "platform/OleColor.h"
#include "platform/Variant.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiBlit.h"
#include "platform/graphics/GdiDraw.h"

#include <algorithm>
#include <cstring>

namespace pagewright {

namespace gif = paintwell::gif;
namespace gdi = pw::gdi;

namespace {
int roundEven(float v) { return int(pw::roundHalfEven(double(v))); }

// The rectangle of the DIB section's image rows top..top + height - 1 and
// columns left..left + width - 1, clipped to it.
QRect clippedTo(const gdi::DibView& view, int left, int top, int width, int height)
{
    return QRect(left, top, width, height) & QRect(0, 0, view.width(), view.height());
}

// Flips the rectangle of a bottom-up 32-bit DIB in place.
void flipDib(uint32_t dib, bool horizontal, bool vertical)
{
    gdi::DibView view(dib);
    if (!view) return;
    const int w = view.width(), h = view.height();
    if (horizontal)
        for (int r = 0; r < h; ++r) {
            auto* row = reinterpret_cast<uint32_t*>(view.row(r));
            std::reverse(row, row + w);
        }
    if (vertical)
        for (int r = 0; r < h / 2; ++r) std::swap_ranges(view.row(r), view.row(r) + 4 * w, view.row(h - 1 - r));
}
}  // namespace

class qoGifPlayer::Pause {
public:
    explicit Pause(qoGifPlayer& player) : player_(player), paused_(player.Action == 1)
    {
        if (paused_) player_.LetAction(2);
    }
    ~Pause()
    {
        if (paused_ && player_.Action == 2) player_.LetAction(1);
    }
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;
    bool paused() const { return paused_; }

private:
    qoGifPlayer& player_;
    const bool paused_;
};

// Drawing.

bool qoGifPlayer::PaintFrame(int32_t frame, uint32_t dc)
{
    if (frame < 1 || size_t(frame) > strip_.cellLeft.size()) return false;
    const gif::Frame& f = strip_.file.frames[size_t(frame - 1)];
    const float sx = GifInfo.RenderScaleX, sy = GifInfo.RenderScaleY;
    const bool stretching = sx != 1.0f || sy != 1.0f;
    if (!CompDC) {
        BlitFrame(frame, dc, stretching, roundEven(sx * float(OffsetX + f.left)), roundEven(sy * float(OffsetY + f.top)),
                  roundEven(sx * float(f.width)), roundEven(sy * float(f.height)));
        return true;
    }
    ApplyDisposal(frame, false);
    BlitFrame(frame, CompDC, false, f.left, f.top, f.width, f.height);
    BlitFrame(-frame, dc, stretching, OffsetX, OffsetY, innerWidth(), innerHeight());
    if (f.disposal == 2 || f.disposal == 3) ApplyDisposal(frame, true);
    return true;
}

void qoGifPlayer::fillBackground(uint32_t dc)
{
    const uint32_t color = pw::translateOleColor(uint32_t(SolidBkgColor)).value_or(0);
    const uint32_t brush = gdi::createSolidBrush(color);
    gdi::fillRect(dc, 0, 0, roundEven(GifInfo.RenderScaleX * float(GifInfo.ImageWidth)),
                  roundEven(GifInfo.RenderScaleY * float(GifInfo.ImageHeight)), brush);
    gdi::deleteObject(brush);
}

void qoGifPlayer::BlitFrame(int32_t frame, uint32_t dc, bool stretching, int x, int y, int width, int height)
{
    if (width < 1 || height < 1) return;
    // The background goes onto the control's surface only: filled into the
    // composition it would wipe the frames that later ones build on.
    if (SolidBkgColorUsed && dc != CompDC) fillBackground(dc);
    if (frame < 0) {
        const int W = GifInfo.ImageWidth, H = GifInfo.ImageHeight;
        if (hasMask_)
            gdi::drawnPixelsBlt(dc, x, y, width, height, CompDC, 0, 0, stretching ? W : width,
                                stretching ? H : height);
        else if (stretching)
            gdi::stretchBlt(dc, x, y, width, height, CompDC, 0, 0, W, H, true);
        else
            gdi::bitBlt(dc, x, y, width, height, CompDC, 0, 0);
        return;
    }
    // Into the composition (unscaled, nothing clips it): straight into its pixels.
    if (dc == CompDC && !stretching)
        paintwell::writeFrameColors(strip_, size_t(frame - 1), CompBitmap, x, y);
    else
        paintwell::copyFrameColors(strip_, size_t(frame - 1), dc, QRect(x, y, width, height), stretching);
}

void qoGifPlayer::ApplyDisposal(int32_t frame, bool after)
{
    const gif::Frame& f = strip_.file.frames[size_t(frame - 1)];
    gdi::DibView view(CompBitmap);
    if (!view) return;
    const QRect r = clippedTo(view, f.left, f.top, f.width, f.height);
    const int H = view.height();
    auto rowAt = [&](int imageRow) { return view.row(H - 1 - imageRow) + 4 * r.left(); };
    const size_t rowBytes = size_t(r.width()) * 4;
    if (!after) {
        // Every pass starts from an empty picture.
        if (frame == 1)
            for (int row = 0; row < H; ++row) std::memset(view.row(row), 0, size_t(view.width()) * 4);
        if (f.disposal == 3 && !r.isEmpty()) {
            disposalSave_ = QImage(r.width(), r.height(), QImage::Format_RGB32);
            for (int y = 0; y < r.height() && !disposalSave_.isNull(); ++y)
                std::memcpy(disposalSave_.scanLine(y), rowAt(r.top() + y), rowBytes);
        }
        return;
    }
    if (r.isEmpty()) return;
    if (f.disposal == 2) {
        // Black in the picture, and nothing drawn in the mask.
        for (int y = r.top(); y <= r.bottom(); ++y) std::memset(rowAt(y), 0, rowBytes);
    } else if (f.disposal == 3 && disposalSave_.size() == r.size()) {
        for (int y = 0; y < r.height(); ++y) std::memcpy(rowAt(r.top() + y), disposalSave_.constScanLine(y), rowBytes);
        disposalSave_ = {};
    }
}

void qoGifPlayer::MirrorFrames(int32_t other, bool frameOneOnly, bool composition)
{
    int32_t c = Mirrored;
    const bool skipFirst = c & 0x20;
    if (skipFirst) Mirrored = c = c & ~0x20;
    if (c == other) return;
    const bool horizontal = (c ^ other) & 1, vertical = (c ^ other) & 2;
    const size_t first = skipFirst ? 1 : 0;
    const size_t end = std::min(frameOneOnly ? size_t(1) : strip_.file.frames.size(), strip_.cellLeft.size());
    for (size_t k = first; k < end; ++k) {
        gif::Frame& f = strip_.file.frames[k];
        const gif::IndexCell cell = strip_.cell(k);
        if (horizontal) {
            for (int y = 0; y < cell.height; ++y) std::reverse(cell.row(y), cell.row(y) + cell.width);
            f.left = GifInfo.ImageWidth - (f.left + f.width);
        }
        if (vertical) {
            for (int y = 0; y < cell.height / 2; ++y)
                std::swap_ranges(cell.row(y), cell.row(y) + cell.width, cell.row(cell.height - 1 - y));
            f.top = GifInfo.ImageHeight - (f.top + f.height);
        }
    }
    if (composition && CompBitmap) flipDib(CompBitmap, horizontal, vertical);
}

void qoGifPlayer::ComputeRenderSize(int& width, int& height, float& scaleX, float& scaleY) const
{
    if (CurrentFrame == 0) return;
    const float W = float(GifInfo.ImageWidth), H = float(GifInfo.ImageHeight);
    const float rx = float(width) / W, ry = float(height) / H;
    switch (Stretch) {
        case 0:
            scaleX = scaleY = 1;
            width = std::min(width, GifInfo.ImageWidth);
            height = std::min(height, GifInfo.ImageHeight);
            break;
        case 1:
        case 3: {
            float s = std::min(rx, ry);
            if (Stretch == 3 && rx > 1 && ry > 1) s = 1;
            scaleX = scaleY = s;
            width = roundEven(s * W);
            height = roundEven(s * H);
            break;
        }
        case 2:
            scaleX = rx;
            scaleY = ry;
            break;
        case 4:
            scaleX = scaleY = 1;
            width = GifInfo.ImageWidth;
            height = GifInfo.ImageHeight;
            break;
        default: break;
    }
}

// The timer.

int32_t qoGifPlayer::timerOwner()
{
    if (TimerOwner == 0) TimerOwner = parentWindow_ ? parentWindow_ : ContainerHwnd();
    return TimerOwner;
}

namespace {
constexpr uint32_t kAnimationTimer = 1;
}  // namespace

bool qoGifPlayer::SetAnimationTimer(int kind)
{
    if (kind == 0) {
        if (std::exchange(timerKind_, 0)) KillTimer(kAnimationTimer);
        Action = 0;
        // A stop or pause during the deferred build would leave frames 2..n
        // undecoded for good: they are decoded now, and nothing plays.
        if (deferredBuild_) completeDeferredBuild();
        return false;
    }
    if (Action == 1) return false;
    Action = 0;
    const size_t n = strip_.file.frames.size();
    if (CurrentFrame == 0 || !UserMode() || (n < 2 && kind != 2)) return false;
    // A start needs an owner that is a window of the window layer, and a
    // clock that can tick on this thread.
    gdi::Window window;
    const int32_t owner = timerOwner();
    if (!owner || !gdi::findWindow(uint32_t(owner), window) || !pw::clock().canTick()) return false;
    int interval = 20;
    if (kind == 1)
        interval = SteppedDelay != 0 ? SteppedDelay
                                     : std::max(strip_.file.frames[size_t(CurrentFrame - 1)].delay, MinFrameDelay);
    // The control's own window ticks; each tick sets the timer again.
    if (!SetTimer(kAnimationTimer, interval)) return false;
    timerKind_ = kind;
    Action = 1;
    return true;
}

void qoGifPlayer::Timer(uint32_t id)
{
    if (id != kAnimationTimer || !timerKind_) return;
    const int kind = std::exchange(timerKind_, 0);
    KillTimer(kAnimationTimer);
    if (kind == 2)
        cb_DeferredBuild();
    else
        cb_Callback();
}

void qoGifPlayer::cb_Callback()
{
    if (std::exchange(timerKind_, 0)) KillTimer(kAnimationTimer);
    const pw::Ref<qoGifPlayer> keep(this);  // an event handler may release the control
    const std::weak_ptr<int> alive = alive_;
    const int32_t n = FrameCount();
    const int32_t old = CurrentFrame;
    bool wrapped = false;
    if (++CurrentFrame > n) {
        CurrentFrame = 1;
        wrapped = true;
    }
    bool ends = false;
    if (n == 1) {
        LoopsRemaining = 0;
        Action = 0;
        ends = true;
    } else if (wrapped && GifInfo.Loops != 0 && --LoopsRemaining <= 0) {
        LoopsRemaining = 0;
        Action = 0;
        ends = true;
    }
    paint();
    raiseFrameChanged(old, true);
    if (alive.expired() || alive_ != alive.lock()) return;
    if (ends) {
        RaiseEvent("LoopsEnded");
        return;
    }
    if (Action != 1) return;  // a handler paused or stopped the animation
    Action = 0;
    SetAnimationTimer(1);
}

void qoGifPlayer::cb_DeferredBuild()
{
    const pw::Ref<qoGifPlayer> keep(this);
    deferredBuild_ = false;
    SetAnimationTimer(0);
    BuildFrameStrip(false);
}

// Colour tables.

bool qoGifPlayer::GetPalette(int32_t FrameIndex, std::vector<int32_t>& paletteEntries)
{
    if (CurrentFrame == 0 || FrameIndex < 0 || FrameIndex > FrameCount()) return false;
    Pause pause(*this);
    const gif::GifFile& file = strip_.file;
    const size_t table = FrameIndex == 0 ? 0 : size_t(file.frames[size_t(FrameIndex - 1)].palette);
    if (FrameIndex > 0 && table == 0) return false;
    const int32_t count = file.tableEntries.at(table);
    // A file without a global table has nothing to give for index 0.
    if (count == 0) return false;
    paletteEntries.assign(file.tables[table].begin(), file.tables[table].begin() + count);
    return true;
}

bool qoGifPlayer::SetPalette(int32_t FrameIndex, const std::vector<int32_t>& paletteEntries)
{
    if (CurrentFrame == 0 || paletteEntries.empty() || FrameIndex < 0 || FrameIndex > FrameCount()) return false;
    bool changed = false;
    {
        Pause pause(*this);
        gif::GifFile& file = strip_.file;
        const size_t table = FrameIndex == 0 ? 0 : size_t(file.frames[size_t(FrameIndex - 1)].palette);
        if (FrameIndex > 0 && table == 0) return false;
        const int32_t count = file.tableEntries.at(table);
        if (count == 0 || int64_t(paletteEntries.size()) < count) return false;
        for (int32_t i = 0; i < count; ++i) file.tables[table][size_t(i)] = uint32_t(paletteEntries[size_t(i)]) & 0xFFFFFF;
        changed = true;
        if (pause.paused()) return true;  // resuming repaints at the next tick
    }
    if (changed) paint();
    return changed;
}

bool qoGifPlayer::CacheColorTables()
{
    if (paletteCachePresent_ || CurrentFrame == 0) return false;
    PaletteCache = strip_.file.tables;
    paletteCachePresent_ = true;
    return true;
}

bool qoGifPlayer::RestoreColorTables(bool bReleaseCache)
{
    if (!paletteCachePresent_) return false;
    if (PaletteCache.size() == strip_.file.tables.size()) strip_.file.tables = PaletteCache;
    if (bReleaseCache) {
        PaletteCache.clear();
        paletteCachePresent_ = false;
    }
    return true;
}

// The encoder.

QByteArray qoGifPlayer::encodedFrameBytes(int32_t frame)
{
    if (frame < 1 || size_t(frame) > strip_.cellLeft.size()) return {};
    const gif::Frame& f = strip_.file.frames[size_t(frame - 1)];
    gif::writeOneFrameGif(strip_.cell(size_t(frame - 1)), strip_.file.tables.at(size_t(f.palette)),
                          f.transparent ? std::optional<uint8_t>(f.transparentIndex) : std::nullopt, encodedBytes_);
    return encodedBytes_;
}

pw::Ref<pw::Picture> qoGifPlayer::EncodeFrameGif(int32_t frame)
{
    if (encodedFrameBytes(frame).isEmpty()) return {};
    // The picture of those bytes, from the indices they were written from:
    // what loading them gives, without decoding them again.
    const gif::Frame& f = strip_.file.frames[size_t(frame - 1)];
    paintwell::oneFrameImage(strip_.cell(size_t(frame - 1)), strip_.file.tables.at(size_t(f.palette)),
                             f.transparent ? std::optional<uint8_t>(f.transparentIndex) : std::nullopt,
                             encodedImage_);
    return pw::Picture::fromImageFile(encodedImage_, encodedBytes_);
}

pw::Ref<pw::Picture> qoGifPlayer::AnimatedGIF()
{
    if (CurrentFrame == 0) return {};
    return EncodeFrameGif(CurrentFrame);
}

}  // namespace pagewright
