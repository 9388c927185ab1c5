/*
 * Arms a tooltip, waits for the cursor to rest on the host window, then builds, paints and later
 * closes the tip. ShowToolTip measures the texts into a box and hooks the host's messages; watch
 * receives them and starts the host timer, and onHostTimer decides on each tick whether to open,
 * age or close the tip. ShowTipWindow turns the measured box into a placed, shaped window whose
 * picture is composed off screen. The font and icon size must be set before ShowToolTip, since the
 * box is not measured again when the tip opens. Closing through the timer or a click puts the
 * default settings back.
 */
#include "layerdeck/workspace/qoToolTip.h"

#include "layerdeck/workspace/WorkAreaEnums.h"

#include "layerdeck/layers/modDrawFuncs.h"
#include "platform/WindowGeometry.h"
#include "platform/graphics/BalloonShape.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiBlit.h"
#include "platform/graphics/GdiDraw.h"
#include "platform/graphics/GdiText.h"
#include "platform/graphics/TextLayout.h"
#include "platform/window/Compositor.h"
#include "platform/window/FakeHost.h"
#include "platform/window/Messages.h"
#include "platform/window/WidgetHost.h"

#include <QFontMetrics>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace layerdeck {

namespace gdi = pw::gdi;
using modDrawFuncs::FontToLogFont;
using modDrawFuncs::TranslateColor;
using pw::window::HostWindow;

namespace {
constexpr uint32_t kHostTimerId = 1;
// Taken from the balloon shape's own stem, so that the room added to the window and the tail cut
// into its region agree.
constexpr int kTail = pw::gfx::kBalloonStem;
constexpr int kTransparent = 1;  // background mode
// The drop shadow: soft black strips, as deep and as translucent as the
// program's dialogs' shadow.
constexpr int kShadowDepth = 5;
constexpr uint8_t kShadowAlpha = 120;

// Gives null for handle 0, so callers test the result before they use it.
std::shared_ptr<HostWindow> windowOf(int32_t hWnd) { return hWnd ? HostWindow::find(uint32_t(hWnd)) : nullptr; }

// Makes a new font object on each call, so changing the font of one tip leaves the defaults of
// another alone.
pw::Ref<pw::StdFont> defaultFont()
{
    auto font = pw::makeRef<pw::StdFont>();
    font->LetName(QStringLiteral("宋体"));
    font->LetSize(9);
    return font;
}

gdi::LogFont logFontOf(const pw::Ref<pw::StdFont>& font, bool bold)
{
    // The font's own weight is replaced by 700 or 400, so a bold font still gives a regular body
    // text.
    gdi::LogFont lf = FontToLogFont(*font);
    lf.weight = bold ? 700 : 400;
    return lf;
}

// The size of a text drawn left-aligned, lines broken only at line breaks
// (each form of them, as DrawText breaks them).
QSize measure(const gdi::LogFont& lf, const QString& text)
{
    QFontMetrics metrics(gdi::qtFont(lf));
    return metrics
        .boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft | Qt::AlignTop, pw::gfx::separateLines(text))
        .size();
}

// Rounds to the nearest integer, halves to even.
int roundEven(double v) { return int(std::nearbyint(v)); }
}  // namespace

qoToolTip::qoToolTip() { restoreDefaults(); }

qoToolTip::~qoToolTip()
{
    // The hook goes first, so no message reaches watch while the rest is being taken down; the
    // timer is stopped while host_ still names its window.
    hooker_.reset();
    stopHostTimer();
    font_ = nullptr;
    destroyTip();
}

// Leaves the picture, alive_ and the run-time state as they are. With the host timer's floor of 16
// ms, a KillTime of 250 ticks keeps a tip for at least 4 seconds.
void qoToolTip::restoreDefaults()
{
    font_ = defaultFont();
    textColor_ = int32_t(0x80000012);
    backColor_ = int32_t(0x80000018);
    gradientStart_ = int32_t(0x80000018);
    gradientEnd_ = int32_t(0x80000001);
    backStyle_ = qoTTFGdtH;
    toolTipStyle_ = qoTTSBalloon;
    shadow_ = false;
    iconSize_ = 16;
    delayTime_ = 1;
    killTime_ = 250;
}

void qoToolTip::RebirthFrom(const pw::Ref<qoToolTip>& oTip)
{
    if (!oTip) return;
    shadow_ = oTip->shadow_;
    // Both tips hold the same font object afterwards, so a change made inside that font shows in
    // both.
    font_ = oTip->font_;
    iconSize_ = oTip->iconSize_;
    toolTipStyle_ = oTip->toolTipStyle_;
    textColor_ = oTip->textColor_;
    gradientStart_ = oTip->gradientStart_;
    gradientEnd_ = oTip->gradientEnd_;
    backColor_ = oTip->backColor_;
    backStyle_ = oTip->backStyle_;
    delayTime_ = oTip->delayTime_;
    killTime_ = oTip->killTime_;
}

// tip_ may still hold a window that was destroyed from elsewhere, because watch does not clear it;
// hence the question to destroyed().
int32_t qoToolTip::tipWindow() const { return tip_ && !tip_->destroyed() ? int32_t(tip_->handle()) : 0; }

void qoToolTip::ShowToolTip(int32_t aWnd, const QString& Title, const QString& Text, int32_t cIcon,
                            int32_t TransparentAlpha)
{
    // Ends the previous arming. When a tip is on show, the method returns further down without a
    // new hook, and another call is needed to arm again.
    hooker_.reset();
    host_ = aWnd;
    title_ = Title;
    text_ = Text;
    opacity_ = std::clamp(TransparentAlpha, 0, 100);
    icon_ = cIcon;
    heightSum_ = widest_ = 0;
    // The title must be measured before the text, since its pass adds the icon's room to the width
    // so far. A title 60 wide with a 16-pixel icon gives 16 + 60 + 25 = 101, and a text 80 wide
    // leaves that at 101; the other way round the icon's room would be added to the text's 80.
    measureText(true);
    measureText(false);
    boxH_ = Title.trimmed().isEmpty() ? heightSum_ : 13 + heightSum_;
    boxW_ = widest_ + 20;

    if (tipWindow()) {
        stopHostTimer();
        destroyTip();
        return;
    }
    timerOn_ = shown_ = false;
    hooker_ = std::make_unique<pw::window::Subclasser>(
        [this](bool, pw::window::Message& msg, bool& handled, int32_t&) { watch(msg, handled); });
    // If the host cannot be hooked, no mouse or timer message arrives here and no tip opens.
    if (hooker_->attach(uint32_t(aWnd)))
        for (uint32_t m : {pw::window::WM_MOUSEMOVE, pw::window::WM_TIMER, pw::window::WM_MOUSEACTIVATE})
            hooker_->addMsg(uint32_t(aWnd), m, pw::window::kBefore);
    alive_ = true;
}

// Adds one text to heightSum_ and widest_, which the caller must have set to zero. The title is
// measured in bold, as it is drawn. Without a font nothing is added.
void qoToolTip::measureText(bool title)
{
    if (!font_) return;
    // A space stands in for an empty title, so that it still has the height of a line.
    if (title && title_.isEmpty()) title_ = QStringLiteral(" ");
    const QSize size = measure(logFontOf(font_, title), title ? title_ : text_);
    heightSum_ += size.height();
    widest_ = std::max(widest_, size.width());
    if (title && icon_ != 0) {
        widest_ = iconSize_ + widest_ + 25;
        heightSum_ += iconSize_;
    }
}

bool qoToolTip::cursorOverHost() const
{
    QPoint cursor;
    int32_t under = 0;
    // The window under the cursor must be the host itself; any other window, the tip included,
    // counts as the cursor having left.
    return pw::windowGeometry::cursorPos(cursor) && pw::windowGeometry::windowAt(cursor, under) && under == host_;
}

void qoToolTip::watch(pw::window::Message& msg, bool&)
{
    using namespace pw::window;
    // destroyTip clears tip_ before it destroys the window, so this branch sees just a destruction
    // from elsewhere. With alive_ false, onHostTimer opens no further tip until alive_ is set
    // again.
    if (tip_ && msg.hWnd == tip_->handle() && msg.msg == WM_DESTROY) {
        alive_ = false;
        destroyShadow();
        return;
    }
    if (msg.hWnd != uint32_t(host_)) return;
    switch (msg.msg) {
        case WM_MOUSEMOVE:
            if (cursorOverHost()) {
                // Further moves during the same stay leave the running timer alone; setting it
                // again on each move would keep putting off the tick.
                if (!timerOn_)
                    if (auto host = windowOf(host_)) host->setTimer(kHostTimerId, 1);
                timerOn_ = true;
            } else {
                // The timer itself runs on until its next tick, where onHostTimer finds the cursor
                // gone and cleans up.
                timerOn_ = false;
            }
            break;
        case WM_TIMER: onHostTimer(); break;
        // The hook stays, and the next move over the host starts the timer again. shown_ is kept,
        // so a tip that was already shown does not return until the cursor has left the host.
        case WM_MOUSEACTIVATE:
            stopHostTimer();
            destroyTip();
            timerOn_ = false;
            restoreDefaults();
            alive_ = true;
            break;
        default: break;
    }
}

// ticks_ has two uses: it counts the resting ticks before the tip opens, and the tip's age
// afterwards. With DelayTime 1, a first tick that sees a new position sets it to 0, the second
// makes it 1, and the third makes it 2, which exceeds 1 and opens the tip.
void qoToolTip::onHostTimer()
{
    if (timerOn_ && !shown_) {
        lastCursor_ = cursor_;
        pw::windowGeometry::cursorPos(cursor_);
        if (cursor_ == lastCursor_) {
            if (++ticks_ > delayTime_) {
                ticks_ = 0;
                if (alive_) ShowTipWindow();
                // Set even when alive_ is false and nothing was opened, so there is one attempt
                // for each stay.
                shown_ = true;
                return;
            }
        } else {
            ticks_ = 0;
        }
    }
    if (!cursorOverHost()) {
        stopHostTimer();
        destroyTip();
        // Clearing shown_ here is what lets the next stay open a tip again.
        timerOn_ = shown_ = false;
        restoreDefaults();
    } else if (ticks_ == killTime_) {
        // shown_ stays set, so an expired tip does not reopen while the cursor remains. KillTime
        // should be above DelayTime: a value from 0 up to DelayTime can be met during the wait,
        // and the defaults would then replace the settings before the tip opens.
        destroyTip();
        restoreDefaults();
    } else if (timerOn_ && tipWindow()) {
        ++ticks_;
    }
}

void qoToolTip::stopHostTimer()
{
    // The host is looked up by handle each time, as it may be gone by now.
    if (auto host = windowOf(host_)) host->killTimer(kHostTimerId);
}

// Forgets the window before it ends, so that only a destruction from
// elsewhere counts as the tip window's end.
void qoToolTip::destroyTip()
{
    destroyShadow();
    if (auto tip = std::exchange(tip_, nullptr)) tip->destroy();
}

void qoToolTip::destroyShadow()
{
    // The list is emptied before the first strip is destroyed, so a nested call finds nothing left
    // to do.
    for (const std::shared_ptr<HostWindow>& strip : std::exchange(shadowStrips_, {}))
        if (strip) strip->destroy();
}

// Two layered strips along the tip's right and bottom edges, owned by it,
// click-through, never activated; fake ones beside a fake tip.
void qoToolTip::showShadow(const HostWindow& tip, bool fake)
{
    // Read from the tip's present geometry, so the tip must be moved and resized before its shadow
    // is made.
    pw::window::WindowPos place;
    const QPoint at = tip.position();
    const QSize size = tip.windowSize();
    place.x = at.x();
    place.y = at.y();
    place.cx = size.width();
    place.cy = size.height();
    namespace shadowmap = pw::window::shadowmap;
    for (const bool right : {true, false}) {
        const QRect r = right ? shadowmap::rightRect(place, kShadowDepth) : shadowmap::bottomRect(place, kShadowDepth);
        if (r.isEmpty()) continue;
        std::shared_ptr<HostWindow> strip;
        if (fake) {
            strip = pw::window::FakeHost::create(QStringLiteral("qoToolTipShadow"), r.size(), r.topLeft());
        } else {
            auto widgetStrip = pw::window::WidgetHost::create(
                QStringLiteral("qoToolTipShadow"), r.size(), nullptr,
                Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput);
            widgetStrip->widget()->setAttribute(Qt::WA_TranslucentBackground);
            widgetStrip->widget()->setAttribute(Qt::WA_ShowWithoutActivating);
            strip = widgetStrip;
        }
        if (!strip) continue;
        strip->setOwner(tip.handle());
        strip->updateLayered(shadowmap::strip(right, r.width(), r.height(), 0, true, false), r.topLeft(), kShadowAlpha);
        strip->show();
        shadowStrips_.push_back(strip);
    }
}

void qoToolTip::ShowTipWindow()
{
    // A tool window of the dialog class, frameless, never activated; a fake
    // one beside a fake host.
    const QSize box(boxW_, boxH_);
    std::shared_ptr<HostWindow> tip;
    // The host's kind decides the tip's kind; a host that is no longer found also leads to a fake
    // tip.
    auto host = windowOf(host_);
    if (std::dynamic_pointer_cast<pw::window::WidgetHost>(host)) {
        auto widgetTip = pw::window::WidgetHost::create(
            QStringLiteral("#32770"), box, nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        widgetTip->widget()->setAttribute(Qt::WA_ShowWithoutActivating);
        tip = widgetTip;
    } else {
        tip = pw::window::FakeHost::create(QStringLiteral("#32770"), box, cursor_);
    }
    if (!tip) return;
    tip->setTitle(QStringLiteral("MFG-qoToolTip"));
    tip_ = tip;

    // Placement: beside the cursor, on the screen where there is room.
    QSize screen;
    if (!pw::windowGeometry::screenSize(screen)) screen = QSize(1024, 768);
    const bool balloon = toolTipStyle_ != qoTTSStandard;
    const int cx = cursor_.x(), cy = cursor_.y();
    int x, y;
    // On a screen 1024 wide, a box 121 wide at cursor x 950 would end at 1071, so it goes left to
    // x = 829. A rectangle starts at cx + 1 or ends at cx - 1 and so keeps off the cursor's pixel;
    // covering it would make cursorOverHost report that the cursor had left.
    if (cx + boxW_ <= screen.width()) {
        x = cx + 1;
        tx_ = balloon ? kTail : 0;
    } else {
        x = cx - boxW_;
        tx_ = balloon ? -kTail : 0;
    }
    // Above the cursor is preferred; below is taken when the box fits there and fewer than 20
    // pixels would remain above it. For a box 37 high on a screen 768 high, cursor y 60 leaves 3
    // and puts the box above at y = 23, while y 50 leaves -7 and puts it below at y = 51.
    if (cy + boxH_ > screen.height() || cy - boxH_ - 20 >= 0) {
        y = cy - boxH_;
        ty_ = balloon ? -kTail : 0;
    } else {
        y = cy + 1;
        ty_ = balloon ? kTail : 0;
    }
    // The window is taller than the box by the tail. Above the cursor, the move up by kTail and
    // the added height cancel out, so the bottom edge stays at cy.
    const int W = boxW_, H = boxH_ + std::abs(ty_);
    tip->moveTo(QPoint(x - tx_, y + ty_));
    tip->resize(QSize(W, H));

    // The picture is composed off screen, shown, then the off-screen DC goes.
    const uint32_t screenDc = gdi::createCompatibleDC(0);
    const uint32_t bitmap = gdi::createDIBSection(W, H);
    // Without a DC or a bitmap the tip still opens in its shape, but unpainted.
    if (screenDc && bitmap) {
        const uint32_t old = gdi::selectObject(screenDc, bitmap);
        ComposeTip(screenDc, bitmap, W, H);
        // The shape is set before the window shows, so a balloon does not first appear as a full
        // rectangle; the picture is copied once the window is up.
        tip->setRegion(BuildTipShape(W, boxH_, tx_, ty_, balloon));
        showTip(*tip);
        if (const uint32_t windowDc = gdi::getDC(tip->handle())) {
            gdi::bitBlt(windowDc, 0, 0, W, H, screenDc, 0, 0);
            gdi::releaseDC(tip->handle(), windowDc);
        }
        // GDI does not delete a bitmap that is selected into a DC, so the old one goes back before
        // the clean-up below.
        gdi::selectObject(screenDc, old);
    } else {
        tip->setRegion(BuildTipShape(W, boxH_, tx_, ty_, balloon));
        showTip(*tip);
    }
    if (bitmap) gdi::deleteObject(bitmap);
    if (screenDc) gdi::deleteDC(screenDc);

    // The hook that watches the host now watches the tip as well, which is how watch learns of its
    // destruction.
    if (hooker_ && hooker_->attach(tip->handle()))
        hooker_->addMsg(tip->handle(), pw::window::WM_DESTROY, pw::window::kBefore);
}

// The tip shows over its shadow: where the desktop shows translucent
// windows (a fake tip's always), when Shadow is set.
void qoToolTip::showTip(HostWindow& tip)
{
    const bool fake = dynamic_cast<pw::window::FakeHost*>(&tip) != nullptr;
    if (shadow_ && (fake || pw::window::desktopComposites())) showShadow(tip, fake);
    tip.show();
}

QRegion qoToolTip::BuildTipShape(int32_t W, int32_t h, int32_t tx, int32_t ty, bool balloon)
{
    return pw::gfx::balloonShape(W, h, tx, ty, balloon);
}

void qoToolTip::ComposeTip(uint32_t dc, uint32_t bitmap, int32_t W, int32_t H)
{
    const QRegion shape = BuildTipShape(W, boxH_, tx_, ty_, toolTipStyle_ != qoTTSStandard);
    // The rectangle style has an empty region, so the whole window stands in for it; otherwise no
    // frame would be drawn.
    PaintTip(dc, W, H, shape.isEmpty() ? QRegion(0, 0, W, H) : shape);
    if (opacity_ >= 100) return;  // the blend would leave every byte as it is
    gdi::DibView view(bitmap);
    // If the pixels cannot be reached or differ in size, the tip stays fully opaque.
    if (!view || view.width() != W || view.height() != H) return;
    QImage tip(W, H, QImage::Format_RGB32);
    // Rows are flipped top to bottom here and flipped back after the blend, so the bitmap keeps
    // its own row order.
    for (int y = 0; y < H; ++y) std::memcpy(tip.scanLine(y), view.row(H - 1 - y), size_t(W) * 4);
    // The second picture is a blank memory picture: opacity darkens toward black.
    QImage second(W, H, QImage::Format_RGB32);
    second.fill(0);
    BlendTip(tip, second, opacity_);
    for (int y = 0; y < H; ++y) std::memcpy(view.row(H - 1 - y), tip.constScanLine(y), size_t(W) * 4);
}

// Paints in layers, each over the one before: fill, frame, then title and text. A missing font
// ends the work after the frame.
void qoToolTip::PaintTip(uint32_t dc, int32_t W, int32_t H, const QRegion& border)
{
    // The fill.
    if (backStyle_ == qoTTFNormal) {
        const uint32_t brush = gdi::createSolidBrush(TranslateColor(backColor_));
        gdi::fillRect(dc, 0, 0, W, H, brush);
        gdi::deleteObject(brush);
    } else if (backStyle_ == qoTTFPict) {
        const uint32_t bitmap = picture_ ? uint32_t(picture_->handle()) : 0;
        const QSize tile = picture_ ? picture_->image().size() : QSize();
        // An empty tile must be kept out, because the loops below advance by its size and would
        // not end with a step of 0.
        if (bitmap && !tile.isEmpty()) {
            const uint32_t src = gdi::createCompatibleDC(dc);
            const uint32_t old = gdi::selectObject(src, bitmap);
            for (int y = 0; y < H; y += tile.height())
                for (int x = 0; x < W; x += tile.width()) gdi::bitBlt(dc, x, y, tile.width(), tile.height(), src, 0, 0);
            gdi::selectObject(src, old);
            gdi::deleteDC(src);
        }
    } else {
        // Each style other than plain, picture and horizontal gradient is drawn as a vertical
        // gradient.
        const bool horizontal = backStyle_ == qoTTFGdtH;
        const uint32_t first = TranslateColor(gradientStart_), last = TranslateColor(gradientEnd_);
        // The translated colours replace the settings, so after painting the getters return plain
        // RGB values in place of system colours until new ones are set.
        gradientStart_ = int32_t(first);
        gradientEnd_ = int32_t(last);
        const int n = horizontal ? W : H;
        auto channel = [](uint32_t c, int shift) { return float((c >> shift) & 0xFF); };
        float from[3], step[3];
        for (int k = 0; k < 3; ++k) {
            from[k] = channel(first, 8 * k);
            step[k] = (channel(last, 8 * k) - from[k]) / float(n);
        }
        for (int i = 0; i <= n; ++i) {
            uint32_t color = 0;
            for (int k = 0; k < 3; ++k) {
                const float v = from[k] + float(i) * step[k];
                color |= uint32_t(std::clamp(int(std::nearbyint(v)), 0, 255)) << (8 * k);
            }
            const uint32_t pen = gdi::createPen(0, 1, color);
            const uint32_t old = gdi::selectObject(dc, pen);
            gdi::moveToEx(dc, horizontal ? i : 0, horizontal ? 0 : i);
            // lineTo leaves out its end point, so ending at W or H still covers the last pixel.
            gdi::lineTo(dc, horizontal ? i : W, horizontal ? H : i);
            gdi::selectObject(dc, old);
            gdi::deleteObject(pen);
        }
    }

    // The 1-pixel frame: the border region's pixels with a 4-neighbour outside it.
    const QRegion inner = border & border.translated(1, 0) & border.translated(-1, 0) & border.translated(0, 1) &
                          border.translated(0, -1);
    // For a region 10 by 5 the inner part is 8 by 3, which leaves a ring one pixel wide.
    const uint32_t frame = gdi::createRegion(border - inner);
    const uint32_t frameBrush = gdi::createSolidBrush(TranslateColor(textColor_));
    gdi::fillRgn(dc, frame, frameBrush);
    gdi::deleteObject(frameBrush);
    gdi::deleteObject(frame);

    // The title in bold, then the text, left-aligned and unclipped.
    if (!font_) return;
    // Keeps the text from painting background boxes over the fill.
    gdi::setBkMode(dc, kTransparent);
    gdi::setTextColor(dc, TranslateColor(textColor_));
    // With the tail on top the box begins below it, so all content moves down by kTail; a tail at
    // the bottom moves nothing.
    const int T = ty_ > 0 ? kTail : 0;
    const bool icon = icon_ != 0;
    auto draw = [&](const QString& text, bool bold, int left, int top) {
        const uint32_t font = gdi::createFontIndirect(logFontOf(font_, bold));
        const uint32_t old = gdi::selectObject(dc, font);
        // The rectangle keeps at least one pixel each way when the start lies beyond the tip;
        // DT_NOCLIP lets the text run past it.
        gdi::drawText(dc, text, -1, QRect(left, top, std::max(W - left, 1), std::max(H - top, 1)), gdi::DT_NOCLIP);
        gdi::selectObject(dc, old);
        gdi::deleteObject(font);
    };
    if (icon)
        draw(title_, true, 20 + iconSize_ + (ty_ > 0 ? kTail : 0), T + iconSize_ / 2 + 1);
    else
        draw(title_, true, 10, T + 6);
    const int titleHeight = measure(logFontOf(font_, false), title_).height();
    const int a = title_.trimmed().isEmpty() ? titleHeight / 2 - 5 + (icon ? iconSize_ : 0)
                                             : (icon ? iconSize_ : 3) + titleHeight;
    draw(text_, false, 10, T + 5 + a);
}

void qoToolTip::BlendTip(QImage& tip, const QImage& second, int32_t opacity)
{
    const int p = std::clamp(opacity, 0, 100);
    // scale[v]: v × p / 100 for the tip, v × (100 − p) / 100 for the second.
    std::array<uint8_t, 256> scaleTip{}, scaleSecond{};
    for (int v = 0; v < 256; ++v) {
        scaleTip[size_t(v)] = uint8_t(roundEven(v * p / 100.0));
        scaleSecond[size_t(v)] = uint8_t(roundEven(v * (100 - p) / 100.0));
    }
    // Stays within the area both pictures share, so a smaller second picture is not read past its
    // end.
    const int w = std::min(tip.width(), second.width()), h = std::min(tip.height(), second.height());
    for (int y = 0; y < h; ++y) {
        uchar* t = tip.scanLine(y);
        const uchar* s = second.constScanLine(y);
        for (int x = 0; x < w; ++x)
            for (int b = 0; b < 3; ++b) {
                const size_t i = size_t(x) * 4 + size_t(b);
                // The two roundings can add up to one too many: at 50 percent, 255 gives 128 from
                // each table, and the sum of 256 would wrap to 0 in a byte without the limit.
                t[i] = uint8_t(std::min(scaleTip[t[i]] + scaleSecond[s[i]], 255));
            }
    }
}

}  // namespace layerdeck
