#pragma once
// The skin manager: applies the skin style to a form and everything inside
// it, and to the windows that open from it later; restores them again.
//
// AttachSkin answers 0 when skinning is off, for no widget, and for a widget
// already skinned; otherwise it skins the widget (a form's descendants
// first) and answers 1. DetachSkin answers 0 when skinning is off, for no
// widget, and for a widget not skinned; otherwise it restores the widget (a
// form's descendants first) and answers 1. The first attach builds the skin
// bitmaps; restoring the last skinned widget frees them.
//
// Later windows are caught by an application event filter while anything is
// skinned: a window or pop-up (a message box, a chooser, a menu, a combo
// box's list) shown while one of its ancestors is skinned, and a form that
// becomes active after a skinned window was. A widget's skin state lives
// here and goes with the widget: a widget destroyed while skinned leaves
// the count.
//
// The user-interface thread only.

#include "platform/skin/Api.h"
#include "platform/skin/SkinBitmaps.h"
#include "platform/skin/SkinKind.h"
#include "platform/skin/SkinPainters.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

class QStyle;
class QWidget;

namespace pw {
class Clock;
}

namespace pw::skin {

class SkinStyle;

// What the skin keeps for one widget.
struct SkinState {
    SkinKind kind = SkinKind::Plain;
    // Restored at detach (the tracking of a header's viewport and of an
    // editable combo box's text part with the widget's own).
    QPointer<QStyle> previousStyle;
    bool hadMouseTracking = false;
    bool partHadMouseTracking = false;
    // The pointer is inside and tracked.
    bool mouseFlag = false;
    // The state drawn last (a push button: the picture in use).
    int oldState = kNormal;
    // Push buttons: the four state pictures, what the button shows now, the
    // alpha of the next blend and the fade's timer (0 when none).
    std::array<MemorySurface, 4> pictures;
    MemorySurface shown;
    int alphaLevel = 0;
    int timerId = 0;
    // Headers: the pressed and the hot item, −1 when none.
    int hdIndex = -1;
    int hmIndex = -1;
    // What each header item shows, by logical index (absent: normal).
    std::map<int, int> itemLooks;
    // The fade's clock, to stop the timer where it started.
    std::shared_ptr<Clock> timerClock;
};

class PW_SKIN_API SkinManager : public QObject {
    Q_OBJECT
public:
    SkinManager();
    // Restores every widget still skinned.
    ~SkinManager() override;

    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool enabled() const { return enabled_; }

    int AttachSkin(QWidget* widget);
    int DetachSkin(QWidget* widget);

    int SkinnedWindowCount() const { return count_; }
    // The bitmaps exist (from the first attach until the last restore).
    bool initialised() const { return bitmaps_.has_value(); }
    const SkinBitmaps* bitmaps() const { return bitmaps_ ? &*bitmaps_ : nullptr; }
    // nullptr for a widget not skinned.
    const SkinState* state(const QWidget* widget) const;
    SkinState* state(const QWidget* widget);
    SkinStyle* style() const { return style_.get(); }

    // Draws the push button's current picture onto what it shows, at the
    // current alpha (the blend that the fade repeats).
    void paintButtonState(QWidget* button);
    // Draws the four pictures of a push button anew, at its size.
    void renderButtonStates(QWidget* button);
    // Makes the pictures at the button's size, draws them and shows the one
    // in use.
    void resizeButtonPictures(QWidget* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int skinWindowByClass(QWidget* widget);
    int unskinWindow(QWidget* widget);
    void forget(QObject* widget);
    void startFadeTimer(QWidget* button);
    void stopFadeTimer(SkinState& s);
    void fadeStep(QWidget* button);
    // offset: where the child that got the event lies in the widget.
    bool handleWidgetEvent(QWidget* widget, SkinState& s, QEvent* event, QPoint offset);
    void catchWindow(QWidget* widget, QEvent* event);
    void refreshSiblings(QWidget* widget);

    bool enabled_ = false;
    int count_ = 0;
    std::optional<SkinBitmaps> bitmaps_;
    std::unique_ptr<SkinStyle> style_;
    std::unordered_map<const QObject*, std::unique_ptr<SkinState>> states_;
    QPointer<QWidget> lastActive_;
};

}  // namespace pw::skin
