/*
 * Decodes a GIF into a strip of frames, plays it on a timer and paints frames on a DC the client
 * names. LoadGIF fills the strip, LetAnimationState and tick choose the frame, askClient asks the
 * client for a DC, and paintFrame draws there, either directly or through a back buffer that
 * SetAnimationBkg prepares. Client calls may unload or release the viewer, so the code around them
 * holds a reference to the viewer and then tests a weak copy of alive_, which UnloadGIF lets
 * expire. Frame numbers count from 1, the strip's vectors from 0.
 */
#include "paintwell/gdi/cGIFViewer.h"

#include "paintwell/gdi/GifFrameCopy.h"

#include "paintwell/gdiplus/ValueObject.h"
#include "paintwell/gif/GifFrameWriter.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/Clock.h"
#include "platform/OleColor.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiBlit.h"
#include "platform/graphics/GdiDraw.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <optional>

namespace paintwell {

namespace gdi = pw::gdi;

namespace {
const pw::ClassRegistration viewerClass{kLibraryName, "cGIFViewer",
                                        [] { return pw::Ref<pw::Object>(pw::makeRef<cGIFViewer>()); }};

int32_t nearest(double v) { return int32_t(std::nearbyint(v)); }  // halves to even
// Floor rather than a cast, which would turn -0.5 into 0 instead of -1.
int32_t down(double v) { return int32_t(std::floor(v)); }

}  // namespace

IGifRender::~IGifRender() = default;

// A DC to paint on: a live DC as it is, or a registered window's DC, taken
// for the call and released after it.
struct cGIFViewer::Target {
    // For a live DC window stays 0, so the destructor releases just a DC that was taken here. A
    // handle that is neither kind leaves dc at 0, which the callers test.
    explicit Target(int32_t handle)
    {
        gdi::Window w;
        if (gdi::dc(uint32_t(handle))) {
            dc = uint32_t(handle);
        } else if (handle && gdi::findWindow(uint32_t(handle), w)) {
            window = uint32_t(handle);
            dc = gdi::getDC(window);
        }
    }
    ~Target()
    {
        if (window && dc) gdi::releaseDC(window, dc);
    }
    // A copy would release the same window DC twice.
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;
    uint32_t dc = 0;
    uint32_t window = 0;
};

// Holds playback still for the length of a scope. Resuming is a play from the paused state, so it
// moves on and paints at once: paused on frame 3 of 5, playback continues with frame 4.
class cGIFViewer::Pause {
public:
    explicit Pause(cGIFViewer& viewer) : viewer_(viewer), paused_(viewer.state_ == qogfaPlaying)
    {
        if (paused_) viewer_.LetAnimationState(qogfaPaused);
    }
    ~Pause()
    {
        // Resumes only what this object paused, and only if the viewer is still paused; a stop
        // made in the meantime stands.
        if (paused_ && viewer_.state_ == qogfaPaused) viewer_.LetAnimationState(qogfaPlaying);
    }
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;

private:
    cGIFViewer& viewer_;
    const bool paused_;
};

cGIFViewer::cGIFViewer() = default;

// The timer's callback holds a bare this, so the timer has to be stopped before the viewer goes.
cGIFViewer::~cGIFViewer() { UnloadGIF(); }

int32_t cGIFViewer::frameCount() const { return strip_ ? int32_t(strip_->file.frames.size()) : 0; }

// For a file of 12 frames the answer is 12 when it can animate, -12 when it is loaded without
// animation, and 0 when nothing could be read or decoded or the client unloaded it during the
// load.
int32_t cGIFViewer::LoadGIF(const QString& gifFileName, int32_t ViewerID, std::shared_ptr<IGifRender> client,
                            int32_t timerHwnd)
{
    const pw::Ref<cGIFViewer> keep(this);  // the client may release the viewer from a progress call
    UnloadGIF();
    viewerId_ = ViewerID;
    loopCount_ = 0;
    const std::optional<QByteArray> bytes = gif::readGifFile(gifFileName);
    if (!bytes) return 0;
    gif::GifFile parsed = gif::parseGif(*bytes);
    const int32_t n = int32_t(parsed.frames.size());
    if (n == 0) return 0;
    // Replaces a loop count set before the load; LetLoopCount has to come after LoadGIF to have an
    // effect.
    loopCount_ = uint16_t(parsed.loopCount);

    // Animating needs a client, a registered timer window and a clock that
    // can tick on this thread.
    gdi::Window window;
    int32_t result = -n;
    if (client && timerHwnd && gdi::findWindow(uint32_t(timerHwnd), window) && pw::clock().canTick()) {
        client_ = std::move(client);
        timerWindow_ = timerHwnd;
        result = n;
    }
    // A fresh token for this load. Weak copies from an earlier load stay expired, so old callbacks
    // cannot mistake the new GIF for theirs.
    alive_ = std::make_shared<int>(0);
    const std::weak_ptr<int> alive = alive_;
    // Works on a copy of client_, since the call may reset the member while the client is still
    // running.
    auto tell = [&](int32_t frame, int32_t percent) {
        if (auto c = client_) c->Rendered(ViewerID, frame, qomsgProgress, percent);
    };
    tell(1, 0);
    if (alive.expired()) return 0;  // the client unloaded the viewer

    // The strip is held here too: a client that unloads the viewer from a
    // progress call frees nothing the decoder still writes.
    auto strip = std::make_shared<gif::FrameStrip>();
    strip_ = strip;
    // With n = 3, decoded 1 and 2 give 33 and 66 percent; the product is taken in 64 bits so that
    // it cannot overflow. The tick moves index_ from 0 to 1 and, not coming from the timer, starts
    // none.
    gif::fillFrameStrip(*strip, *bytes, std::move(parsed), {}, [&](size_t decoded) {
        if (alive.expired()) return;
        if (decoded == 1 && client_) tick(false);  // frame 1 shows during the load
        if (alive.expired()) return;
        tell(int32_t(decoded), int32_t(qint64(decoded) * 100 / n));
    });
    // A client that loaded another GIF from a progress call has replaced the token and the strip.
    // This older load then answers 0 and leaves the newer one alone.
    if (alive.expired() || strip_ != strip) return 0;
    if (strip->empty()) {
        UnloadGIF();
        return 0;
    }
    tell(std::abs(result), 100);
    return alive.expired() ? 0 : result;
}

// The timer stops and the token expires before anything else is freed, so no tick meets a
// half-emptied viewer. The minimum delay, the loop count and the destination rectangle are kept.
// Works on an empty viewer too.
void cGIFViewer::UnloadGIF()
{
    stopTimer();
    alive_.reset();
    client_.reset();
    timerWindow_ = 0;
    strip_.reset();
    state_ = qogfaStopped;
    index_ = 0;
    loopsPlayed_ = 0;
    deleteBackBuffer();
}

// An index outside 1 to the frame count gives 0 for every property, so even qogfpFrameCount needs
// a valid index.
int32_t cGIFViewer::FrameProperty(int32_t Index, int32_t propID) const
{
    if (Index < 1 || Index > frameCount()) return 0;
    const gif::Frame& f = strip_->file.frames[size_t(Index - 1)];
    switch (propID) {
        case qogfpDelay: return frameDelay(Index);
        case qogfpLeft: return f.left;
        case qogfpTop: return f.top;
        case qogfpWidth: return f.width;
        case qogfpHeight: return f.height;
        case qogfpDisposal: return f.disposal;
        case qogfpFrameCount: return frameCount();
        default: return 0;
    }
}

// The larger of the frame's own delay and the minimum: a frame with delay 0 waits 10 when the
// minimum is 10. The index must already be known to be in range.
int32_t cGIFViewer::frameDelay(int32_t index) const
{
    return std::max<int32_t>(strip_->file.frames[size_t(index - 1)].delay, minimumDelay_);
}

// Looks the background index up in the first colour table and converts the entry to a COLORREF;
// without a table the answer is 0.
int32_t cGIFViewer::WindowBkgColor() const
{
    if (!strip_ || strip_->file.tables.empty()) return 0;
    return int32_t(colorRefOf(strip_->file.tables[0][strip_->file.background]));
}

int32_t cGIFViewer::Width() const { return strip_ ? strip_->file.canvasWidth : 0; }
int32_t cGIFViewer::Height() const { return strip_ ? strip_->file.canvasHeight : 0; }

// -1 becomes 0, which tick treats as endless. Other values keep their low 16 bits, so 65537 is
// stored as 1.
void cGIFViewer::LetLoopCount(int32_t value) { loopCount_ = value == -1 ? 0 : uint16_t(value); }

void cGIFViewer::LetMinimumDelay(int32_t value) { minimumDelay_ = std::max<int16_t>(int16_t(value), 10); }

// Palette gets 256 entries even when the index is refused, all 0 in that case. The entries are
// 0xRRGGBB as the strip keeps them, not the COLORREF order of WindowBkgColor.
bool cGIFViewer::FramePalette(int32_t Index, std::vector<int32_t>& Palette) const
{
    Palette.assign(256, 0);
    if (Index < 1 || Index > frameCount()) return false;
    const gif::Frame& f = strip_->file.frames[size_t(Index - 1)];
    const gif::ColorTable& table = strip_->file.tables.at(size_t(f.palette));
    std::copy(table.begin(), table.end(), Palette.begin());
    return true;
}

// Playback.

void cGIFViewer::LetAnimationState(int32_t action)
{
    // Without a client there is nowhere to paint, so every action is ignored and a GIF loaded with
    // a negative result stays stopped.
    if (!client_) return;
    const pw::Ref<cGIFViewer> keep(this);  // the client may release the viewer
    const int32_t n = frameCount();
    switch (action) {
        case qogfaPlaying: {
            if (state_ == qogfaPlaying) return;
            // From stopped, playback starts over at frame 1 with no loops counted. From paused or
            // stepping it continues with the next frame; past the last one, refresh wraps to frame
            // 1 and no loop is counted.
            if (state_ == qogfaStopped) {
                loopsPlayed_ = 0;
                index_ = 1;
            } else {
                ++index_;
            }
            // Set before refresh, so that the test after it notices a client that pauses or stops
            // the viewer from inside GetRenderDC.
            state_ = qogfaPlaying;
            const std::weak_ptr<int> alive = alive_;
            refresh();
            if (alive.expired() || state_ != qogfaPlaying) return;
            // A single frame needs no timer: it has just been painted, so playback ends at once
            // and the client is told of one loop.
            if (n < 2) {
                state_ = qogfaStopped;
                if (auto c = client_) c->Rendered(viewerId_, 1, qomsgLoopsEnded, 1);
            } else {
                startTimer();
            }
            return;
        }
        case qogfaStepping:
            if (n == 1) {
                state_ = qogfaStopped;
            } else {
                // The first step out of playing halts and repaints the current frame; each later
                // step moves on by one.
                if (state_ == qogfaPlaying) {
                    stopTimer();
                    loopsPlayed_ = 0;
                } else {
                    ++index_;
                }
                state_ = qogfaStepping;
            }
            refresh();
            return;
        case qogfaRefresh: refresh(); return;
        default: {
            // Stopped, paused, and any other value as stopped; pausing twice stops.
            const int32_t next = action == qogfaPaused ? qogfaPaused : qogfaStopped;
            // A single frame has nothing to pause, so it goes to stopped as well.
            if (n == 1 || state_ == qogfaPaused) {
                state_ = qogfaStopped;
                return;
            }
            if (state_ == qogfaPlaying) stopTimer();
            state_ = next;
            return;
        }
    }
}

// An index past either end becomes 1. This gives the increments in LetAnimationState their wrap,
// and covers index_ 0 before a first frame was shown.
void cGIFViewer::refresh()
{
    if (index_ > frameCount() || index_ < 1) index_ = 1;
    askClient(index_);
}

// Asks the client where to paint and paints there with the viewer's own destination. A client that
// answers DC 0 skips this frame, and playback goes on. The local pointer keeps the client alive if
// its own call unloads the viewer.
void cGIFViewer::askClient(int32_t index)
{
    const auto client = client_;
    if (!client) return;
    const pw::Ref<cGIFViewer> keep(this);  // the client may release the viewer
    int32_t dc = 0, refreshWindow = 0;
    bool autoRedraw = false, postNotify = false;
    const std::weak_ptr<int> alive = alive_;
    client->GetRenderDC(viewerId_, index, dc, refreshWindow, autoRedraw, postNotify);
    if (alive.expired() || !dc || index > frameCount()) return;
    paintFrame(index, dc, refreshWindow, autoRedraw, postNotify, true, destX_, destY_, destCx_, destCy_, stretchMode_);
}

// Moves on one frame, paints it, and then either schedules the next tick or ends playback. LoadGIF
// passes false to show frame 1 early, with no timer and no end message.
void cGIFViewer::tick(bool fromTimer)
{
    const pw::Ref<cGIFViewer> keep(this);  // the client may release the viewer
    // Delays differ from frame to frame, so the timer is stopped here and a new one is started
    // after painting.
    if (fromTimer) stopTimer();
    const int32_t n = frameCount();
    if (n == 0) return;
    bool wrapped = false;
    if (++index_ > n) {
        index_ = 1;
        wrapped = true;
    }
    const std::weak_ptr<int> alive = alive_;
    askClient(index_);
    if (alive.expired()) return;
    // A loop is counted when playback wraps to frame 1, so the animation ends on that frame: 3
    // frames with a loop count of 2 play 1 2 3 1 2 3 1. With a loop count of 0 the condition fails
    // before the increment and playback never ends by itself.
    bool ends = false;
    if (n == 1) {
        loopsPlayed_ = 1;
        state_ = qogfaStopped;
        ends = true;
    } else if (wrapped && loopCount_ != 0 && ++loopsPlayed_ == loopCount_) {
        state_ = qogfaStopped;
        ends = true;
    }
    if (!fromTimer) return;
    if (!ends) {
        startTimer();
    } else if (auto c = client_) {
        c->Rendered(viewerId_, index_, qomsgLoopsEnded, loopsPlayed_);
    }
}

// Stopping first keeps at most one timer running. index_ must be a valid frame number, because
// that frame's delay sets the wait. The callback tests the token before it touches the viewer.
void cGIFViewer::startTimer()
{
    stopTimer();
    const std::weak_ptr<int> alive = alive_;
    timerId_ = pw::clock().start(frameDelay(index_), [this, alive] {
        if (!alive.expired()) tick(true);
    });
}

void cGIFViewer::stopTimer()
{
    // timerId_ is already 0 when stop runs, so the same id is not stopped twice.
    if (timerId_) pw::clock().stop(std::exchange(timerId_, 0));
}

// Export.

pw::Ref<pw::Picture> cGIFViewer::FrameImage(int32_t Index, int32_t PicType)
{
    if (Index < 1 || Index > frameCount()) return {};
    // The strip is read while no tick runs.
    Pause pause(*this);
    const auto strip = strip_;
    const size_t k = size_t(Index - 1);
    const gif::Frame& f = strip->file.frames[k];
    const gif::ColorTable& table = strip->file.tables.at(size_t(f.palette));
    const gif::IndexCell cell = strip->cell(k);
    // The bitmap form has no transparency: each palette entry gets full alpha, so transparent
    // pixels show their table colour.
    if (PicType == qogfiPicBMP) {
        QImage image(f.width, f.height, QImage::Format_Indexed8);
        if (image.isNull()) return {};
        QList<QRgb> colors(256);
        for (int i = 0; i < 256; ++i) colors[i] = 0xFF000000u | table[size_t(i)];
        image.setColorTable(colors);
        // Copied row by row because QImage pads each scan line to 4 bytes: a frame 5 pixels wide
        // takes 8 bytes a row.
        for (int y = 0; y < f.height; ++y) std::copy_n(cell.row(y), f.width, image.scanLine(y));
        return pw::Picture::fromImage(image);
    }
    // Any other picture type becomes a GIF of this one frame, which keeps the transparent index if
    // the frame has one.
    const QByteArray stream =
        gif::writeOneFrameGif(cell, table, f.transparent ? std::optional<uint8_t>(f.transparentIndex) : std::nullopt);
    return pw::Picture::load(stream);
}

// Painting.

void cGIFViewer::ScaleToDestination(int32_t Index, int32_t& X, int32_t& Y, int32_t& CX, int32_t& CY, int32_t Mode,
                                    float& xRatio, float& yRatio) const
{
    // Turns a requested rectangle into the one to paint, in place. A valid index means that
    // frame's part of the canvas; any other, such as 0, means the whole canvas. With nothing
    // loaded, the arguments stay as they came.
    const int32_t W = Width(), H = Height();
    if (!strip_ || W <= 0 || H <= 0) return;
    const gif::Frame* f = Index >= 1 && Index <= frameCount() ? &strip_->file.frames[size_t(Index - 1)] : nullptr;
    // Centred is a flag on top of the scale kind. Alone it leaves the clip kind, hence the test
    // below for a Mode equal to the flag.
    const int32_t kind = Mode & ~qogfsCentered;
    if (kind == qogfsClip) {
        xRatio = yRatio = 1.0f;
        if (Mode == qogfsCentered) {
            // A canvas 100 wide in a CX of 300 moves X by 100 and sets CX to 100. A canvas wider
            // than CX is not moved, so its right part is cut off.
            if (W < CX) {
                X += (CX - W) / 2;
                CX = W;
            }
            if (H < CY) {
                Y += (CY - H) / 2;
                CY = H;
            }
        }
        if (!f) {
            CX = std::min(CX, W);
            CY = std::min(CY, H);
        } else {
            // A frame at left 10 and 50 wide keeps 30 pixels in a CX of 40. A frame wholly outside
            // ends with a size of 0 or less.
            CX = f->left + f->width > CX ? CX - f->left : f->width;
            X += f->left;
            CY = f->top + f->height > CY ? CY - f->top : f->height;
            Y += f->top;
        }
        return;
    }
    xRatio = float(CX) / float(W);
    yRatio = float(CY) / float(H);
    // Stretch keeps both ratios and the full rectangle, even when one frame was asked for.
    if (kind == qogfsStretch) return;
    // A canvas of 200 by 100 in 400 by 150 has ratios 2 and 1.5: the shrink kind takes 1, plain
    // scaling takes 1.5. In 100 by 100 both kinds take 0.5, the smaller ratio, so the whole canvas
    // fits.
    if (kind == qogfsShrinkScaleToFit && xRatio > 1 && yRatio > 1)
        xRatio = yRatio = 1.0f;
    else
        xRatio = yRatio = std::min(xRatio, yRatio);
    // Needs CX and CY as requested, so it runs before they are overwritten. A canvas scaled to 100
    // by 50 in a box of 100 by 100 moves Y down by 25. The frame's offset is added here for the
    // centred forms; for the others paintFrame adds it.
    if (Mode & qogfsCentered) {
        X += (CX - down(double(xRatio) * W)) / 2;
        Y += (CY - down(double(yRatio) * H)) / 2;
        if (f) {
            X = down(double(xRatio) * f->left) + X;
            Y = down(double(yRatio) * f->top) + Y;
        }
    }
    // The whole canvas rounds to the nearest pixel, a frame rounds down as in bufferRect: at ratio
    // 0.5 a canvas 7 wide becomes 4, a frame 7 wide becomes 3.
    if (!f) {
        CX = nearest(double(xRatio) * W);
        CY = nearest(double(yRatio) * H);
    } else {
        CX = down(double(f->width) * xRatio);
        CY = down(double(f->height) * yRatio);
    }
}

// Paints one frame by itself, past the back buffer and without asking or telling the client, so
// nothing of the earlier frames is composed under it.
bool cGIFViewer::RenderFrame(int32_t Index, int32_t hdc, int32_t hWnd2Refresh, bool AutoRedraw, int32_t destX,
                             int32_t destY, int32_t destCx, int32_t destCY, int32_t StretchMode)
{
    if (Index < 1 || Index > frameCount()) return false;
    const gif::Frame& f = strip_->file.frames[size_t(Index - 1)];
    return paintFrame(Index, hdc, hWnd2Refresh, AutoRedraw, false, false, destX, destY, destCx < 1 ? f.width : destCx,
                      destCY < 1 ? f.height : destCY, StretchMode);
}

bool cGIFViewer::SetAnimationBkgColor(int32_t bkgColor)
{
    // The brush is there only for a solid background, so a background copied from a DC, or none at
    // all, answers false.
    if (!brush_) return false;
    Pause pause(*this);
    gdi::deleteObject(std::exchange(brush_, 0));
    brush_ = gdi::createSolidBrush(pw::translateOleColor(uint32_t(bkgColor)).value_or(0));
    // Wipes what the frames have composed so far. The fill comes before the pause ends, so the
    // next frame is drawn on the new colour.
    if (backDc_) gdi::fillRect(backDc_, 0, 0, destCx_, destCy_, brush_);
    return true;
}

// Sets the destination and, when the frames need composing, builds the back buffer. With a buffer,
// destX_ to destCy_ hold the scaled canvas rectangle; without one they hold the rectangle as
// requested, because paintFrame then scales each frame itself. A width or height below 1 means the
// canvas size.
bool cGIFViewer::SetAnimationBkg(int32_t bkgMethod, int32_t bkgDC_Color, int32_t destX, int32_t destY, int32_t destCx,
                                 int32_t destCY, int32_t StretchMode, int32_t bkgDC_X, int32_t* bkgDC_Y)
{
    if (!client_) return false;
    Pause pause(*this);
    const int32_t savedDest[] = {destX_, destY_, destCx_, destCy_, stretchMode_};
    const int32_t W = Width(), H = Height();
    destX_ = destX;
    destY_ = destY;
    destCx_ = destCx < 1 ? W : destCx;
    destCy_ = destCY < 1 ? H : destCY;
    stretchMode_ = StretchMode;

    const auto& frames = strip_->file.frames;
    // Opaque frames that each cover the whole canvas and have a disposal below 2 replace one
    // another completely, so they can go straight to the target. So can a single opaque frame of
    // any size.
    bool needed = false;
    for (const gif::Frame& f : frames)
        needed = needed || f.transparent || (frames.size() > 1 && (f.disposal >= 2 || f.width != W || f.height != H));
    if (brush_) gdi::deleteObject(std::exchange(brush_, 0));
    if (!needed) {
        deleteBackBuffer();
        return true;
    }
    const bool fromDc = bkgMethod == qogfdBkgFromDC;
    // The buffer is a stack of bands, each destCy_ rows high: the composed picture, then for a DC
    // background an untouched copy of it, then room for disposal 3 if the file uses it. At destCy_
    // 100 a DC background with that room takes 300 rows and saves at row 200; a solid one takes
    // 200 and saves at row 100.
    const int32_t bands = (fromDc ? 2 : 1) + (strip_->file.restorePreviousUsed ? 1 : 0);
    std::optional<Target> source;
    if (fromDc) {
        source.emplace(bkgDC_Color);
        if (!source->dc) {
            destX_ = savedDest[0], destY_ = savedDest[1], destCx_ = savedDest[2], destCy_ = savedDest[3];
            stretchMode_ = savedDest[4];
            return false;
        }
    }
    // Kept for the failure path: without a buffer paintFrame does the scaling, and starting from
    // the scaled rectangle would scale twice.
    const int32_t unscaled[] = {destX_, destY_, destCx_, destCy_};
    ScaleToDestination(0, destX_, destY_, destCx_, destCy_, stretchMode_, xRatio_, yRatio_);

    if (!backDc_) {
        backDc_ = gdi::createCompatibleDC();
    } else if (backBitmap_) {
        // GDI does not delete a bitmap that is still selected into a DC, so the displaced one goes
        // back in first.
        gdi::selectObject(backDc_, displaced_);
        gdi::deleteObject(std::exchange(backBitmap_, 0));
    }
    // Multiplied in 64 bits, since several bands can pass INT32_MAX. The check also covers the 2 *
    // destCy_ used for saveRow_.
    const int64_t height = int64_t(destCy_) * bands;
    backBitmap_ = height <= INT32_MAX ? gdi::createBitmap(destCx_, int(height)) : 0;
    if (!backBitmap_) {
        deleteBackBuffer();
        destX_ = unscaled[0], destY_ = unscaled[1], destCx_ = unscaled[2], destCy_ = unscaled[3];
        return false;
    }
    displaced_ = gdi::selectObject(backDc_, backBitmap_);
    bkgFromDc_ = fromDc;
    saveRow_ = fromDc ? 2 * destCy_ : destCy_;
    if (fromDc) {
        // A negative or absent source position means the destination's own position, after scaling
        // and centring, read from the source DC. The row used is reported back.
        const int32_t sx = bkgDC_X < 0 ? destX_ : bkgDC_X;
        const int32_t sy = bkgDC_Y && *bkgDC_Y >= 0 ? *bkgDC_Y : destY_;
        if (bkgDC_Y) *bkgDC_Y = sy;
        // The background goes into two bands: the second is kept to erase frames from, the first
        // is drawn on.
        gdi::bitBlt(backDc_, 0, destCy_, destCx_, destCy_, source->dc, sx, sy);
        gdi::bitBlt(backDc_, 0, 0, destCx_, destCy_, source->dc, sx, sy);
    } else {
        brush_ = gdi::createSolidBrush(pw::translateOleColor(uint32_t(bkgDC_Color)).value_or(0));
        gdi::fillRect(backDc_, 0, 0, destCx_, destCy_, brush_);
    }
    return true;
}

// The DC has to let go of the bitmap before the bitmap is deleted. Also clears a buffer that is
// only partly built, such as a DC whose bitmap could not be made.
void cGIFViewer::deleteBackBuffer()
{
    if (backDc_) {
        if (backBitmap_) gdi::selectObject(backDc_, displaced_);
        gdi::deleteDC(std::exchange(backDc_, 0));
    }
    if (backBitmap_) gdi::deleteObject(std::exchange(backBitmap_, 0));
    if (brush_) gdi::deleteObject(std::exchange(brush_, 0));
    displaced_ = 0;
}

// The frame's place in the back buffer, whose origin is the canvas corner; centring is left out
// because destX_ and destY_ already hold it. Each value rounds down by itself: left 5 and width 5
// at ratio 0.5 give 2 and 2.
QRect cGIFViewer::bufferRect(const gif::Frame& f) const
{
    if ((stretchMode_ & ~qogfsCentered) == qogfsClip)
        return QRect(f.left, f.top, f.left + f.width > destCx_ ? destCx_ - f.left : f.width,
                     f.top + f.height > destCy_ ? destCy_ - f.top : f.height);
    return QRect(down(double(xRatio_) * f.left), down(double(yRatio_) * f.top), down(double(xRatio_) * f.width),
                 down(double(yRatio_) * f.height));
}

// Paints one frame, then refreshes a window and tells the client if asked to. With throughBuffer
// the rectangle and mode passed in give way to the viewer's own, whether or not there is a buffer.
bool cGIFViewer::paintFrame(int32_t index, int32_t target, int32_t refreshWindow, bool autoRedraw, bool postNotify,
                            bool throughBuffer, int32_t X, int32_t Y, int32_t CX, int32_t CY, int32_t mode)
{
    if (index < 1 || index > frameCount()) return false;
    // The refreshed window's paint or the client may release the viewer.
    const pw::Ref<cGIFViewer> keep(this);
    const Target to(target);
    if (!to.dc) return false;
    const auto strip = strip_;  // a client call below may unload the viewer
    const gif::Frame& f = strip->file.frames[size_t(index - 1)];
    QRect refreshed;
    if (throughBuffer && backDc_) {
        const QRect r = bufferRect(f);
        const bool scaled = (stretchMode_ & ~qogfsCentered) != qogfsClip;
        // Disposal 3 puts back what was under the frame, so that area is saved before copyFrame
        // draws over it.
        if (f.disposal == 3) gdi::bitBlt(backDc_, 0, saveRow_, r.width(), r.height(), backDc_, r.x(), r.y());
        copyFrame(index, backDc_, r, scaled);
        // The target gets the picture before the frame is disposed of. Disposal follows at once,
        // so the buffer is left holding what the next frame is drawn on.
        gdi::bitBlt(to.dc, destX_, destY_, destCx_, destCy_, backDc_, 0, 0);
        // Erases the frame to the background, either from the untouched copy one band further down
        // or with the brush. fillRect takes the right and bottom edges, not a size.
        if (f.disposal == 2) {
            if (bkgFromDc_)
                gdi::bitBlt(backDc_, r.x(), r.y(), r.width(), r.height(), backDc_, r.x(), destCy_ + r.y());
            else
                gdi::fillRect(backDc_, r.x(), r.y(), down(double(f.left + f.width) * xRatio_),
                              down(double(f.top + f.height) * yRatio_), brush_);
        } else if (f.disposal == 3) {
            gdi::bitBlt(backDc_, r.x(), r.y(), r.width(), r.height(), backDc_, 0, saveRow_);
        }
        refreshed = QRect(destX_, destY_, destCx_, destCy_);
    } else {
        // No buffer was needed or could be made, so the destination members still hold the
        // unscaled rectangle and are scaled here for this frame.
        if (throughBuffer) X = destX_, Y = destY_, CX = destCx_, CY = destCy_, mode = stretchMode_;
        const int32_t kind = mode & ~qogfsCentered;
        float xr = 1, yr = 1;
        ScaleToDestination(index, X, Y, CX, CY, mode, xr, yr);
        // Offsets scale as in the back buffer; clip and the centred forms
        // place them already, stretch fills the whole destination.
        if (kind != qogfsClip && kind != qogfsStretch && !(mode & qogfsCentered)) {
            X += down(double(xr) * f.left);
            Y += down(double(yr) * f.top);
        }
        refreshed = QRect(X, Y, CX, CY);
        copyFrame(index, to.dc, refreshed, kind != qogfsClip);
    }
    gdi::Window window;
    // A frame that was clipped away completely has an invalid rectangle and refreshes nothing.
    if (refreshWindow && gdi::findWindow(uint32_t(refreshWindow), window) && refreshed.isValid()) {
        // With autoRedraw, or for a window without an update function, the area is only marked for
        // repainting; otherwise the window is updated within this call.
        if (autoRedraw || !window.update)
            window.invalidate(refreshed);
        else
            window.update(refreshed);
    }
    // client_ is read again, as the window's update may have unloaded the viewer. The DC is
    // released only when this method returns, so it is still valid during the client's call.
    if (postNotify)
        if (auto c = client_) c->Rendered(viewerId_, index, qomsgRendered, int32_t(to.dc));
    return true;
}

// Reads strip_ itself, so paintFrame has to call it before a window or the client gets control and
// may unload the viewer.
void cGIFViewer::copyFrame(int32_t index, uint32_t dc, const QRect& r, bool scaled)
{
    copyFrameColors(*strip_, size_t(index - 1), dc, r, scaled);
}

// Late-bound calls.

namespace {

// A client that late-bound callers hand in: its two members called by name.
class ClientByName : public IGifRender {
public:
    explicit ClientByName(pw::Ref<pw::Object> object) : object_(std::move(object)) {}
    void GetRenderDC(int32_t ViewerID, int32_t FrameIndex, int32_t& destDC, int32_t& hwndRefresh, bool& bAutoRedraw,
                     bool& PostNotify) override
    {
        // Slots 2 to 5 carry the outputs: they go in with the current values and are read back
        // after the call.
        pw::Args args{ViewerID, FrameIndex, destDC, hwndRefresh, bAutoRedraw, PostNotify};
        try {
            pw::invoke(*object_, QStringLiteral("GetRenderDC"), pw::kMethod, args);
            destDC = args[2].toLong();
            hwndRefresh = args[3].toLong();
            bAutoRedraw = args[4].toBool();
            PostNotify = args[5].toBool();
        } catch (const pw::Error&) {
            // A failed call or conversion counts as no DC, so askClient skips the frame instead of
            // raising from a timer tick.
            destDC = 0;
        }
    }
    void Rendered(int32_t ViewerID, int32_t FrameIndex, qoRenderMessageEmum Message, int32_t MsgValue) override
    {
        pw::Args args{ViewerID, FrameIndex, int32_t(Message), MsgValue};
        // Errors are dropped, so a client that does not take these messages still gets its frames.
        try {
            pw::invoke(*object_, QStringLiteral("Rendered"), pw::kMethod, args);
        } catch (const pw::Error&) {
        }
    }

private:
    const pw::Ref<pw::Object> object_;
};

// An object that implements IGifRender is called directly, any other by member name. A missing
// argument gives no client, so LoadGIF then loads without animation.
std::shared_ptr<IGifRender> clientOf(const pw::Variant& v)
{
    if (v.isMissing() || v.isEmpty()) return {};
    pw::Ref<pw::Object> object = v.toObject();
    if (!object) return {};
    // The deleter frees nothing, because the object lives by its reference count; the Ref it
    // captures holds the object for as long as the shared pointer exists.
    if (auto* direct = dynamic_cast<IGifRender*>(object.get()))
        return std::shared_ptr<IGifRender>(direct, [keep = object](IGifRender*) {});
    return std::make_shared<ClientByName>(std::move(object));
}

}  // namespace

const pw::MemberTable* cGIFViewer::memberTable() const
{
    using pw::Variant;
    using pw::bind::callTyped;
    using pw::bind::member;
    using pw::bind::objectAs;
    using V = cGIFViewer;
    // The calls written out from here on have optional or in-out arguments. Without a timer window
    // the handle is 0, which LoadGIF takes as no animation.
    const pw::MemberCall loadGif = [](pw::Object& self, pw::Args& args) {
        return callTyped<QString, int32_t, Variant, Variant>(
            [&](const QString& name, int32_t id, const Variant& client, const Variant& timerHwnd) {
                return objectAs<V>(self).LoadGIF(name, id, clientOf(client), optionalArg<int32_t>(timerHwnd, 0));
            },
            args);
    };
    // The palette comes back as an array of 256 numbers (0 to 255).
    const pw::MemberCall framePalette = [](pw::Object& self, pw::Args& args) {
        return callTyped<int32_t, Variant&>(
            [&](int32_t index, Variant& palette) {
                std::vector<int32_t> colors;
                const bool found = objectAs<V>(self).FramePalette(index, colors);
                pw::Array out = pw::Array::sized(pw::vt::Long, 0, int32_t(colors.size()));
                for (size_t i = 0; i < colors.size(); ++i) out.set(int32_t(i), colors[i]);
                palette = Variant(std::move(out));
                return found;
            },
            args);
    };
    // A size left out becomes 0, which RenderFrame takes as the frame's own size.
    const pw::MemberCall renderFrame = [](pw::Object& self, pw::Args& args) {
        return callTyped<int32_t, int32_t, Variant, Variant, Variant, Variant, Variant, Variant, Variant>(
            [&](int32_t index, int32_t hdc, const Variant& refresh, const Variant& autoRedraw, const Variant& x,
                const Variant& y, const Variant& cx, const Variant& cy, const Variant& mode) {
                return objectAs<V>(self).RenderFrame(
                    index, hdc, optionalArg<int32_t>(refresh, 0), !autoRedraw.isMissing() && autoRedraw.toBool(),
                    optionalArg<int32_t>(x, 0), optionalArg<int32_t>(y, 0), optionalArg<int32_t>(cx, 0),
                    optionalArg<int32_t>(cy, 0), optionalArg<int32_t>(mode, qogfsShrinkScaleToFit));
            },
            args);
    };
    // bkgDC_Y, when given, receives the background's source row.
    const pw::MemberCall setAnimationBkg = [](pw::Object& self, pw::Args& args) {
        return callTyped<int32_t, int32_t, Variant, Variant, Variant, Variant, Variant, Variant, Variant&>(
            [&](int32_t method, int32_t dcOrColor, const Variant& x, const Variant& y, const Variant& cx,
                const Variant& cy, const Variant& mode, const Variant& sourceX, Variant& sourceY) {
                // A row left out reaches SetAnimationBkg as null, and a given -1 asks for the
                // default row, which is then written back.
                int32_t row = optionalArg<int32_t>(sourceY, -1);
                const bool done = objectAs<V>(self).SetAnimationBkg(
                    method, dcOrColor, optionalArg<int32_t>(x, 0), optionalArg<int32_t>(y, 0),
                    optionalArg<int32_t>(cx, 0), optionalArg<int32_t>(cy, 0),
                    optionalArg<int32_t>(mode, qogfsShrinkScaleToFit), optionalArg<int32_t>(sourceX, -1),
                    sourceY.isMissing() ? nullptr : &row);
                if (!sourceY.isMissing()) sourceY = Variant(row);
                return done;
            },
            args);
    };
    const pw::MemberCall scaleToDestination = [](pw::Object& self, pw::Args& args) {
        return callTyped<int32_t, Variant&, Variant&, Variant&, Variant&, int32_t, Variant&, Variant&>(
            [&](int32_t index, Variant& X, Variant& Y, Variant& CX, Variant& CY, int32_t mode, Variant& xRatio,
                Variant& yRatio) {
                // The in-out values are worked on as plain numbers and all written back, so with
                // nothing loaded the caller gets the same values converted to these types.
                int32_t x = X.toLong(), y = Y.toLong(), cx = CX.toLong(), cy = CY.toLong();
                float xr = xRatio.toSingle(), yr = yRatio.toSingle();
                objectAs<V>(self).ScaleToDestination(index, x, y, cx, cy, mode, xr, yr);
                X = Variant(x), Y = Variant(y), CX = Variant(cx), CY = Variant(cy);
                xRatio = Variant(xr), yRatio = Variant(yr);
            },
            args);
    };
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("LoadGIF", loadGif)
                               .method("UnloadGIF", member(&V::UnloadGIF))
                               .get("FrameProperty", member(&V::FrameProperty))
                               .get("AnimationIndex", member(&V::AnimationIndex))
                               .get("AnimationState", member(&V::AnimationState))
                               .let("AnimationState", member(&V::LetAnimationState))
                               .get("WindowBkgColor", member(&V::WindowBkgColor))
                               .get("Height", member(&V::Height))
                               .get("Width", member(&V::Width))
                               .let("LoopCount", member(&V::LetLoopCount))
                               .get("LoopCount", member(&V::LoopCount))
                               .let("MinimumDelay", member(&V::LetMinimumDelay))
                               .get("MinimumDelay", member(&V::MinimumDelay))
                               .method("FramePalette", framePalette)
                               .method("FrameImage", member(&V::FrameImage))
                               .method("RenderFrame", renderFrame)
                               .method("SetAnimationBkgColor", member(&V::SetAnimationBkgColor))
                               .method("SetAnimationBkg", setAnimationBkg)
                               .method("ScaleToDestination", scaleToDestination));
    return &table;
}

}  // namespace paintwell
