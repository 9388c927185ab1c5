#pragma once
// The tooltip wrapper: one tip window (the platform's Balloon) and the tools
// enrolled on it, used as a tracking balloon. A tool is a window of the
// window layer; the current tool is the one enrolled last. Handles become
// widgets through the window layer, and a handle that names no live window
// of the thread changes nothing. Every member but Register does nothing (a
// read answers 0 or an empty text) until Register made the tip window.
// User-interface thread only; nothing is locked.

#include "checkpost/Api.h"
#include "platform/Object.h"
#include "platform/Variant.h"

#include <QPoint>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace pw::widgets {
class Balloon;
}

namespace checkpost {

enum qoToolTipStyleEnum : int32_t {
    qoToolTipSimple = 1,
    qoToolTipNoAnimation = 16,
    qoToolTipNoFade = 32,
    qoToolTipBalloon = 64,
};
enum qoToolTipBehaviorEnum : int32_t {
    qoTTBCenterPositioning = 2,
    qoTTBR2LReading = 4,
    qoTTBNoneTracking = 16,
    qoTTBTracking = 32,
    qoTTBAbsPositioning = 128,
    qoTTBTransparent = 256,
};
enum qoToolTipIconEnum : int32_t {
    qoToolTipIconNone = 0,
    qoToolTipIconInfo = 1,
    qoToolTipIconWarn = 2,
    qoToolTipIconCritical = 3,
};
enum qoToolTipDelayTimeEnum : int32_t {
    qoTTDlAutoMatic = 0,
    qoTTDlReShow = 1,
    qoTTDlAutoPopUp = 2,
    qoTTDlInitial = 3,
};
enum qoTooTipActivationDirectionEnum : int32_t {
    qoTTActivateLeft = 0,
    qoTTActivateRight = 1,
    qoTTActivateCenter = 2,
    qoTTActivateCustom = 3,
};

class CHECKPOST_API QoToolTip : public virtual pw::Object {
public:
    QoToolTip();
    ~QoToolTip() override;

    // Makes the tip window once, over the owner window; false (and nothing
    // changes) for a handle that is no window or once the tip window exists.
    // Style 64 shapes it as a balloon.
    bool Register(int32_t lParenthWnd, int32_t toolTipStyle = qoToolTipSimple);
    // Adds the window as a tool and makes it the current one, setting the
    // tip's title and icon; nothing for a window that is a tool already.
    void Enroll(int32_t& lhWnd, const QString& ToolTipText = {}, const QString& ToolTipTitle = {},
                int32_t ToolTipICON = qoToolTipIconNone, int32_t ToolTipBehavior = qoTTBNoneTracking);
    // Removes the current tool; the current tool becomes 0 either way.
    void Disenroll();
    // Milliseconds; a delay past 16 bits raises 6.
    int16_t Delay(int32_t ToolTipDelayTime) const;
    // A negative value restores the kind's default; the automatic kind sets
    // all three from one value.
    void LetDelay(int32_t ToolTipDelayTime, int16_t value);
    // The current tool's text (at most 1,023 characters, cut before a NUL).
    QString Text() const;
    void LetText(const QString& value);
    // OLE colours, kept as given.
    int32_t BackColor() const;
    void LetBackColor(int32_t value);
    int32_t TextColor() const;
    void LetTextColor(int32_t value);
    // Shows (true) the tip at the current tool's window rectangle, anchored
    // by the direction, or hides it (false) without moving it.
    void LetActivate(bool value, int32_t ToolTipActivateDirection = qoTTActivateCenter, int16_t ordinate = 0,
                     int16_t absicca = 0);
    // Likewise with a rectangle: on the screen when bIsAbsPostion, else as
    // offsets from the top-left corner of the current tool's window.
    void LetActivateEx(bool value, int32_t lLeft, int32_t lTop, int32_t lRight, int32_t lBottom,
                       int32_t ToolTipActivateDirection = qoTTActivateCenter, int16_t ordinate = 0,
                       int16_t absicca = 0, bool bIsAbsPostion = false);
    void LetTitleIcon(int32_t value, const QString& ToolTipTitle = {});
    const pw::MemberTable* memberTable() const override;

    // State, for the attachment and for tests.
    pw::widgets::Balloon* balloon() const;
    int32_t owner() const { return owner_; }
    int32_t currentTool() const { return current_; }
    int32_t ToolCount() const { return balloon() ? int32_t(tools_.size()) : 0; }
    // The tracking point of the last activation.
    QPoint trackPoint() const { return point_; }
    bool trackActive() const { return active_; }

    // A rectangle by its four edges, as the anchor arithmetic reads them.
    struct Edges {
        int64_t left, top, right, bottom;
    };

private:
    struct Tool {
        int32_t hWnd;
        QString text;
        int32_t flags;
    };
    Tool* findTool(int32_t hWnd);
    const Tool* findTool(int32_t hWnd) const;
    void trackActivate(const Edges& rect, int32_t direction, int16_t ordinate, int16_t absicca, bool activate);
    void updateBalloon();

    QPointer<pw::widgets::Balloon> balloon_;
    int32_t owner_ = 0;
    int32_t current_ = 0;
    std::vector<Tool> tools_;
    QString title_;
    int32_t icon_ = qoToolTipIconNone;
    // Reshow, auto-pop and initial delays (indexed by the delay kind).
    std::array<int32_t, 4> delays_{};
    int32_t backColor_;
    int32_t textColor_;
    QPoint point_;
    bool active_ = false;
};

// One tip of its own, shown and hidden in one call each.
class CHECKPOST_API QoToolTipStatic : public virtual pw::Object {
public:
    // Hides what it shows, then shows sText as a tracking balloon at the
    // window: at the anchor of the direction on its rectangle, or, when
    // lLeft is given, on the rectangle of the four values as offsets from
    // its top-left corner (a missing one of the others raises).
    void ActivateTip(int32_t hwnd, const QString& sText, const QString& sTitle = {}, int32_t lIcon = qoToolTipIconInfo,
                     int32_t lActivationDirection = qoTTActivateRight, const pw::Variant& lLeft = pw::Variant::missing(),
                     const pw::Variant& lTop = pw::Variant::missing(), const pw::Variant& lWidth = pw::Variant::missing(),
                     const pw::Variant& lHeight = pw::Variant::missing());
    void DisActivateTip();
    const pw::MemberTable* memberTable() const override;

    pw::Ref<QoToolTip> tip() const { return tip_; }
    bool shown() const { return shown_; }

private:
    QoToolTip& ensureTip();

    pw::Ref<QoToolTip> tip_;
    bool shown_ = false;
};

}  // namespace checkpost
