#pragma once
// qoToolTip: one owner-drawn tooltip for a host window. ShowToolTip arms it
// with a title and a text; it then watches the host (mouse move, timer and
// mouse activation, before the window handles them) and, once the cursor
// has rested on the host for more than DelayTime ticks of its host timer
// (id 1; the window layer floors the period at 16 ms), pops up a frameless
// top-level tool window at the cursor: a rectangle or a balloon whose tail
// points at the cursor, filled plainly, with a gradient or a tiled
// picture, framed in the text colour and dimmed by the opacity. The tip
// closes after KillTime ticks, when the cursor leaves the host, or on a
// click, and each of those closes restores the default settings.
//
// The tip window is a widget host when the host is one, else a fake host
// (headless). Texts are drawn as Unicode. With Shadow set the tip casts a
// drop shadow as the program's dialogs do: two translucent strips along its
// right and bottom edges (the window layer's shadowmap), where the desktop
// shows translucent windows (a fake tip always gets fake ones). The icon
// kind only reserves its square. Everything runs on the host window's
// thread.

#include "layerdeck/Api.h"
#include "platform/Object.h"
#include "platform/Picture.h"
#include "platform/StdFont.h"
#include "platform/window/HostWindow.h"
#include "platform/window/Subclasser.h"

#include <QImage>
#include <QRegion>
#include <QString>

#include <memory>
#include <vector>

namespace layerdeck {

class LAYERDECK_API qoToolTip : public virtual pw::Object {
public:
    qoToolTip();
    ~qoToolTip() override;

    // Appearance settings; colours with the high bit set are system colours.
    pw::Ref<pw::StdFont> Font() const { return font_; }
    void LetFont(const pw::Ref<pw::StdFont>& value) { font_ = value; }
    int32_t TextColor() const { return textColor_; }
    void LetTextColor(int32_t value) { textColor_ = value; }
    int32_t BackColor() const { return backColor_; }
    void LetBackColor(int32_t value) { backColor_ = value; }
    int32_t GradientColorStart() const { return gradientStart_; }
    void LetGradientColorStart(int32_t value) { gradientStart_ = value; }
    int32_t GradientColorEnd() const { return gradientEnd_; }
    void LetGradientColorEnd(int32_t value) { gradientEnd_ = value; }
    // qoToolTipFillStyleEnum: 1 plain, 2 horizontal gradient, 3 vertical gradient, 4 tiled picture.
    int32_t BackStyle() const { return backStyle_; }
    void LetBackStyle(int32_t value) { backStyle_ = value; }
    pw::Ref<pw::Picture> Picture() const { return picture_; }
    void LetPicture(const pw::Ref<pw::Picture>& value) { picture_ = value; }
    // qoTooTipStyleEnum: 0 rectangle, 1 balloon.
    int32_t ToolTipStyle() const { return toolTipStyle_; }
    void LetToolTipStyle(int32_t value) { toolTipStyle_ = value; }
    bool Shadow() const { return shadow_; }
    void LetShadow(bool value) { shadow_ = value; }
    int32_t IconSize() const { return iconSize_; }
    void LetIconSize(int32_t value) { iconSize_ = value; }
    int32_t DelayTime() const { return delayTime_; }
    void LetDelayTime(int32_t value) { delayTime_ = value; }
    int32_t KillTime() const { return killTime_; }
    void LetKillTime(int32_t value) { killTime_ = value; }
    bool Alive() const { return alive_; }
    void LetAlive(bool value) { alive_ = value; }

    // Arms the tooltip for the host; called while a tip is shown, it closes
    // the tip instead. cIcon: 0 none, 1 error, 2 information, 3 warning.
    // Opacity in percent; above 100 counts as 100, below 0 as 0.
    void ShowToolTip(int32_t aWnd, const QString& Title, const QString& Text, int32_t cIcon, int32_t TransparentAlpha);
    // Copies the settings but Picture and Alive; arms nothing.
    void RebirthFrom(const pw::Ref<qoToolTip>& oTip);

    // Library-internal: the tip window while one exists (0 otherwise), the
    // box (W × h) and the tail offsets of the last measure and placement.
    int32_t tipWindow() const;
    const QString& title() const { return title_; }
    const QString& text() const { return text_; }
    int32_t icon() const { return icon_; }
    int32_t opacity() const { return opacity_; }
    int32_t boxWidth() const { return boxW_; }
    int32_t boxHeight() const { return boxH_; }
    int32_t tailX() const { return tx_; }
    int32_t tailY() const { return ty_; }
    // The drop shadow's strips while the tip shows one (right, then bottom).
    const std::vector<std::shared_ptr<pw::window::HostWindow>>& shadowStrips() const { return shadowStrips_; }

    // The window shape of a box W × h with tail offsets tx, ty: the
    // balloon's region, or an empty region for the rectangle style.
    static QRegion BuildTipShape(int32_t W, int32_t h, int32_t tx, int32_t ty, bool balloon);
    // The opacity blend, in place: each of the first three bytes of every
    // pixel becomes min(tip × p / 100 + second × (100 − p) / 100, 255), each
    // quotient rounded to the nearest (halves to even); the fourth byte
    // stays. Both pictures are 32-bit of one size.
    static void BlendTip(QImage& tip, const QImage& second, int32_t opacity);

private:
    void restoreDefaults();
    void measureText(bool title);
    void watch(pw::window::Message& msg, bool& handled);
    void onHostTimer();
    void stopHostTimer();
    void destroyTip();
    void destroyShadow();
    void showTip(pw::window::HostWindow& tip);
    void showShadow(const pw::window::HostWindow& tip, bool fake);
    void ShowTipWindow();
    // Paints the tip into the off-screen DC (W × H, its DIB section
    // selected) and blends it by the opacity.
    void ComposeTip(uint32_t dc, uint32_t bitmap, int32_t W, int32_t H);
    void PaintTip(uint32_t dc, int32_t W, int32_t H, const QRegion& border);
    bool cursorOverHost() const;

    // Settings.
    pw::Ref<pw::StdFont> font_;
    int32_t textColor_ = 0, backColor_ = 0, gradientStart_ = 0, gradientEnd_ = 0;
    int32_t backStyle_ = 0, toolTipStyle_ = 0, iconSize_ = 0, delayTime_ = 0, killTime_ = 0;
    bool shadow_ = false;
    pw::Ref<pw::Picture> picture_;
    bool alive_ = false;

    // Run-time state.
    std::unique_ptr<pw::window::Subclasser> hooker_;
    int32_t host_ = 0;
    std::shared_ptr<pw::window::HostWindow> tip_;  // the window lives while held
    std::vector<std::shared_ptr<pw::window::HostWindow>> shadowStrips_;
    QPoint cursor_, lastCursor_;
    int32_t ticks_ = 0;
    bool timerOn_ = false;  // the host timer runs
    bool shown_ = false;    // a tip was shown during this stay of the cursor
    QString title_, text_;
    int32_t icon_ = 0;
    int32_t opacity_ = 100;
    int32_t heightSum_ = 0, widest_ = 0;
    int32_t boxW_ = 0, boxH_ = 0, tx_ = 0, ty_ = 0;
};

}  // namespace layerdeck
