#pragma once
// Plays an animated GIF for a client. Loading reads the file whole, parses
// it and decodes every frame into one strip of palette indices (GifStrip.h);
// colours are looked up in each frame's own table whenever a frame is
// copied out. Playback is driven by a single-shot timer of the calling
// thread's clock (platform/Clock.h), set again after each tick, so
// ticks never overlap; tests install a manual clock and move time by hand.
// Each tick asks the client (IGifRender) where to paint and paints there,
// straight or through a back buffer that composes frames over a background
// and honours the disposal methods.
//
// Everything runs on the thread that made the viewer. No tick runs after
// UnloadGIF or destruction.
//
// Painting places: a frame with an offset lands at X + ⌊xRatio × left⌋,
// Y + ⌊yRatio × top⌋ for every scaling kind but clip (its own offset) and
// stretch (the whole destination). A transparent frame is one keyed copy:
// the destination stays where the frame holds its transparent index, and
// the frame's colour shows elsewhere; scaled transparent frames take the
// nearest source pixel, scaled opaque frames are smoothed.

#include "paintwell/Api.h"
#include "paintwell/gif/GifStrip.h"
#include "platform/Object.h"
#include "platform/Picture.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace paintwell {

enum qoGifAnimationActionsEnum : int32_t {
    qogfaStopped = 0,
    qogfaPlaying = 1,
    qogfaPaused = 2,
    qogfaStepping = 3,
    qogfaRefresh = 4,  // an action only, never a state
};
enum qoGifFramePropsEnum : int32_t {
    qogfpDelay = 0,
    qogfpLeft = 1,
    qogfpTop = 2,
    qogfpWidth = 3,
    qogfpHeight = 4,
    qogfpDisposal = 5,
    qogfpFrameCount = 6,
};
enum qoRenderMessageEmum : int32_t { qomsgRendered = 0, qomsgProgress = 1, qomsgLoopsEnded = 2 };
enum qoStdPictureTypeEnum : int32_t { qogfiPicGIF = 0, qogfiPicBMP = 1 };
enum qoScaleGIFConstantsEnum : int32_t {
    qogfsClip = 0,
    qogfsScaleAlways = 1,
    qogfsStretch = 2,
    qogfsShrinkScaleToFit = 3,
    qogfsCentered = 8,  // a flag added to the others
};
enum qoBackgroundTypesEnum : int32_t { qogfdSolidColor = 0, qogfdBkgFromDC = 1 };

// The viewer's client.
class PAINTWELL_API IGifRender {
public:
    virtual ~IGifRender();
    // Where frame FrameIndex goes: destDC a DC, or a window whose DC the
    // viewer takes and releases (0 skips the frame); hwndRefresh a window to
    // refresh afterwards (0 none), invalidated for a later repaint when
    // bAutoRedraw, else repainted at once; PostNotify asks for qomsgRendered.
    virtual void GetRenderDC(int32_t ViewerID, int32_t FrameIndex, int32_t& destDC, int32_t& hwndRefresh,
                             bool& bAutoRedraw, bool& PostNotify) = 0;
    virtual void Rendered(int32_t ViewerID, int32_t FrameIndex, qoRenderMessageEmum Message, int32_t MsgValue) = 0;
};

class PAINTWELL_API cGIFViewer : public virtual pw::Object {
public:
    cGIFViewer();
    ~cGIFViewer() override;

    // The frame count: positive when the viewer can animate, negative when
    // it cannot (no client, timerHwnd no registered window, or no timer on
    // this thread), 0 when nothing loaded.
    int32_t LoadGIF(const QString& gifFileName, int32_t ViewerID, std::shared_ptr<IGifRender> client = {},
                    int32_t timerHwnd = 0);
    void UnloadGIF();
    int32_t FrameProperty(int32_t Index, int32_t propID) const;
    int32_t AnimationIndex() const { return index_; }
    int32_t AnimationState() const { return state_; }
    void LetAnimationState(int32_t action);
    // Colour 0 of the background index, as 0x00BBGGRR.
    int32_t WindowBkgColor() const;
    int32_t Height() const;
    int32_t Width() const;
    int32_t LoopCount() const { return loopCount_; }
    void LetLoopCount(int32_t value);
    int32_t MinimumDelay() const { return minimumDelay_; }
    void LetMinimumDelay(int32_t value);
    // Palette becomes 256 entries of 0x00RRGGBB: the frame's table, or all 0
    // (and false) outside 1 to the frame count.
    bool FramePalette(int32_t Index, std::vector<int32_t>& Palette) const;

    // qogfiPicBMP: an 8-bit picture with the frame's table; anything else: a
    // picture loaded from the frame as a one-frame GIF89a stream.
    pw::Ref<pw::Picture> FrameImage(int32_t Index, int32_t PicType);

    bool RenderFrame(int32_t Index, int32_t hdc, int32_t hWnd2Refresh = 0, bool AutoRedraw = false, int32_t destX = 0,
                     int32_t destY = 0, int32_t destCx = 0, int32_t destCY = 0,
                     int32_t StretchMode = qogfsShrinkScaleToFit);
    bool SetAnimationBkgColor(int32_t bkgColor);
    // bkgDC_Y, when given, receives the background's source row.
    bool SetAnimationBkg(int32_t bkgMethod, int32_t bkgDC_Color, int32_t destX = 0, int32_t destY = 0,
                         int32_t destCx = 0, int32_t destCY = 0, int32_t StretchMode = qogfsShrinkScaleToFit,
                         int32_t bkgDC_X = -1, int32_t* bkgDC_Y = nullptr);
    void ScaleToDestination(int32_t Index, int32_t& X, int32_t& Y, int32_t& CX, int32_t& CY, int32_t Mode,
                            float& xRatio, float& yRatio) const;

    // The destination and stretch mode SetAnimationBkg stored.
    QRect destination() const { return QRect(destX_, destY_, destCx_, destCy_); }
    bool hasBackBuffer() const { return backDc_ != 0; }

    // Late-bound callers reach every member above by name. LoadGIF's client
    // is then any object: one that implements IGifRender is called directly,
    // any other by name (GetRenderDC, whose last four arguments it writes
    // back, and Rendered); an error such a call raises is taken as no
    // device context, or ignored.
    const pw::MemberTable* memberTable() const override;

private:
    struct Target;
    // Pauses a playing animation for a scope, and resumes it.
    class Pause;

    void tick(bool fromTimer);
    void refresh();
    void startTimer();
    void stopTimer();
    int32_t frameDelay(int32_t index) const;
    bool paintFrame(int32_t index, int32_t target, int32_t refreshWindow, bool autoRedraw, bool postNotify,
                    bool throughBuffer, int32_t X, int32_t Y, int32_t CX, int32_t CY, int32_t mode);
    QRect bufferRect(const gif::Frame& f) const;
    void copyFrame(int32_t index, uint32_t dc, const QRect& r, bool scaled);
    void deleteBackBuffer();
    void askClient(int32_t index);

    int32_t frameCount() const;

    // Shared with a load under way, which keeps decoding into it even if a
    // client call unloads the viewer meanwhile.
    std::shared_ptr<gif::FrameStrip> strip_;
    int32_t viewerId_ = 0;
    std::shared_ptr<IGifRender> client_;
    int32_t timerWindow_ = 0;
    int32_t state_ = qogfaStopped;
    int32_t index_ = 0;
    uint16_t loopsPlayed_ = 0;
    uint16_t loopCount_ = 0;
    int16_t minimumDelay_ = 50;
    int timerId_ = 0;
    // Shared with pending ticks: they run only while it is the current one.
    std::shared_ptr<int> alive_;

    uint32_t backDc_ = 0;
    uint32_t backBitmap_ = 0;
    uint32_t displaced_ = 0;  // the bitmap the back buffer's DC started with
    uint32_t brush_ = 0;
    bool bkgFromDc_ = false;
    int32_t saveRow_ = 0;
    int32_t stretchMode_ = qogfsClip;
    int32_t destX_ = 0, destY_ = 0, destCx_ = 0, destCy_ = 0;
    float xRatio_ = 1, yRatio_ = 1;
};

}  // namespace paintwell
