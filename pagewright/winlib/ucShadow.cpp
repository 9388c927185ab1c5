#include "pagewright/winlib/ucShadow.h"

#include "platform/Binding.h"
#include "platform/Clock.h"
#include "platform/OleColor.h"
#include "platform/Variant.h"
#include "platform/window/AdoptedWidget.h"
#include "platform/window/Compositor.h"
#include "platform/window/HostWindow.h"
#include "platform/window/WidgetHost.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace pagewright {

using namespace pw::window;

namespace {

class QtShadowCapability : public ShadowCapability {
public:
    bool layered() const override
    {
        // Only X11 lets a program place its own top-level windows, and only
        // a compositing manager shows them translucent.
        if (!desktopComposites()) return false;
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen && screen->depth() >= 16;
    }
};

const pw::MemberTable& shadowEvents()
{
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable().method("FadedIn", {}, 1));
    return table;
}

QColor shadowColourOf(uint32_t colorref) { return QColor(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF); }

}  // namespace

std::shared_ptr<ShadowCapability> qtShadowCapability() { return std::make_shared<QtShadowCapability>(); }

ucShadow::ucShadow() : capability_(qtShadowCapability()), events_(&shadowEvents()) {}

pw::Ref<ucShadow> ucShadow::AttachDialogShadow(QWidget* dialog)
{
    auto shadow = pw::makeRef<ucShadow>();
    shadow->LetColor(0x942C00);
    shadow->LetDepth(5);
    shadow->LetFadeTime(400);
    shadow->LetHideMove(true);
    shadow->LetHideSize(true);
    shadow->Attach(dialog);
    return shadow;
}

ucShadow::~ucShadow()
{
    stopTimer(quietTimer_);
    stopTimer(fadeTimer_);
    strips_ = nullptr;  // the strips go first, then the form's subclass
    subclass_ = nullptr;
}

void ucShadow::LetDepth(int32_t value) { depth_ = std::clamp(value, 0, 99); }

void ucShadow::LetTransparency(int32_t value) { transparency_ = ((value % 256) + 256) % 256; }

QImage ucShadow::Face()
{
    QImage face(32, 32, QImage::Format_ARGB32_Premultiplied);
    face.fill(Qt::transparent);
    QPainter p(&face);
    auto sys = [](int index) { return shadowColourOf(pw::systemColor(index).value_or(0)); };
    const QColor hot = sys(26), faceColour = sys(15), shadow = sys(16);
    p.fillRect(1, 1, 27, 6, hot);
    p.fillRect(1, 8, 27, 20, faceColour);
    p.fillRect(0, 29, 3, 3, faceColour);
    p.fillRect(29, 0, 3, 3, faceColour);
    p.fillRect(3, 29, 29, 3, shadow);
    p.fillRect(29, 3, 3, 27, shadow);
    return face;
}

std::shared_ptr<HostWindow> ucShadow::form() const { return form_ ? HostWindow::find(form_) : nullptr; }

bool ucShadow::detect()
{
    layered_ = capability_ && capability_->layered();
    later50_ = layered_ && capability_->laterThan50();
    luna_ = later50_ && capability_->luna();
    return layered_;
}

void ucShadow::Attach(int32_t formHandle)
{
    PW_ASSERT_OWNER(owner_);
    auto f = HostWindow::find(static_cast<Handle>(formHandle));
    if (!f || subclass_ || !detect()) return;
    colorref_ = pw::translateOleColor(static_cast<uint32_t>(color_)).value_or(0);
    form_ = f->handle();
    subclass_ = pw::makeRef<cSubclass>();
    if (!subclass_->Subclass(formHandle, pw::Ref<iSubclass>(this))) {
        subclass_ = nullptr;
        return;
    }
    for (uint32_t m : {WM_WINDOWPOSCHANGED, WM_SIZE, WM_SHOWWINDOW, WM_DISPLAYCHANGE})
        subclass_->AddMsg(static_cast<int32_t>(m), cSubclass::kAfterBit);
    if (later50_) subclass_->AddMsg(static_cast<int32_t>(WM_THEMECHANGED), cSubclass::kAfterBit);
    createStrips();
}

void ucShadow::Attach(QWidget* formWidget)
{
    if (!formWidget) return;
    Handle h = WidgetHost::handleOf(formWidget);
    if (!h)
        if (auto adopted = AdoptedWidget::adopt(formWidget)) h = adopted->handle();
    Attach(static_cast<int32_t>(h));
}

void ucShadow::createStrips()
{
    strips_ = pw::makeRef<cWindow>();
    if (!strips_->WindowClassRegister(QString::number(form_) + QStringLiteral("ShadowCls"), 0xFFFFFF)) {
        strips_ = nullptr;
        return;
    }
    const uint32_t ex = WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOPARENTNOTIFY;
    right_ = strips_->WindowCreate(ex, WS_POPUP, 0, 0, 0, 0, 0, QString(), static_cast<int32_t>(form_));
    bottom_ = strips_->WindowCreate(ex, WS_POPUP, 0, 0, 0, 0, 0, QString(), static_cast<int32_t>(form_));
    lastWidth_ = lastHeight_ = 0;
    lastShown_ = false;
}

void ucShadow::drawStrip(bool right)
{
    auto w = HostWindow::find(static_cast<Handle>(right ? right_ : bottom_));
    if (!w || !haveRecord_) return;
    const QRect r = right ? shadowmap::rightRect(last_, depth_) : shadowmap::bottomRect(last_, depth_);
    if (r.width() <= 0 || r.height() <= 0) return;  // nothing to show
    w->updateLayered(shadowmap::strip(right, r.width(), r.height(), colorref_, soft_, luna_), r.topLeft(),
                     static_cast<uint8_t>(transparency_));
}

void ucShadow::redrawStrips()
{
    auto f = form();
    if (!layered_ || !f || !f->visible()) return;
    drawStrip(true);
    drawStrip(false);
}

void ucShadow::place(const WindowPos& rec)
{
    if (rec.flags & SWP_HIDEWINDOW) {
        showStrips(false, false);
        return;
    }
    if (rec.cx != lastWidth_) {
        lastWidth_ = rec.cx;
        drawStrip(false);
    }
    if (rec.cy != lastHeight_) {
        lastHeight_ = rec.cy;
        drawStrip(true);
    }
    if (auto w = HostWindow::find(static_cast<Handle>(right_))) w->moveTo(shadowmap::rightRect(rec, depth_).topLeft());
    if (auto w = HostWindow::find(static_cast<Handle>(bottom_)))
        w->moveTo(shadowmap::bottomRect(rec, depth_).topLeft());
    if (rec.flags & SWP_SHOWWINDOW) showStrips(true, false);
}

void ucShadow::showStrips(bool show, bool force)
{
    if (!force && show == lastShown_) return;
    lastShown_ = show;
    if (show && !visible_) return;
    for (int32_t h : {right_, bottom_}) {
        auto w = HostWindow::find(static_cast<Handle>(h));
        if (!w) continue;
        if (show)
            w->show();
        else
            w->hide();
    }
}

void ucShadow::stopTimer(int& id)
{
    if (id && clock_) clock_->stop(id);
    id = 0;
}

void ucShadow::startQuiet()
{
    stopTimer(quietTimer_);
    if (!clock_) clock_ = pw::sharedClock();
    pw::WeakRef<ucShadow> weak(this);
    quietTimer_ = clock_->start(kQuietMs, [weak] {
        if (pw::Ref<ucShadow> self = weak.lock()) self->quietEnded();
    });
}

void ucShadow::quietEnded()
{
    stopTimer(quietTimer_);
    if (!hiddenForMove_) return;
    hiddenForMove_ = false;
    place(last_);
    auto f = form();
    if (f && f->visible()) showStrips(true, false);
}

void ucShadow::startFade()
{
    stopTimer(fadeTimer_);
    auto f = form();
    if (!f) return;
    if (!clock_) clock_ = pw::sharedClock();
    alpha_ = 255;
    fadeDuration_ = fadeTime_;
    fadeStart_ = clock_->nowMs();
    f->setOpacity(0.0);
    pw::WeakRef<ucShadow> weak(this);
    fadeTimer_ = clock_->start(kFadeStepMs, [weak] {
        if (pw::Ref<ucShadow> self = weak.lock()) self->fadeTick();
    });
}

void ucShadow::fadeTick()
{
    auto f = form();
    const int64_t elapsed = clock_->nowMs() - fadeStart_;
    if (f && elapsed < fadeDuration_) {
        const int step = std::max(
            1, static_cast<int>(pw::roundHalfEven(alpha_ / ((fadeDuration_ - elapsed) / double(kFadeStepMs)))));
        if (step < alpha_) {
            alpha_ -= step;
            f->setOpacity((255 - alpha_) / 255.0);
            return;
        }
    }
    stopTimer(fadeTimer_);
    alpha_ = 0;
    if (f) f->setOpacity(1.0);
    events_.raise(QStringLiteral("FadedIn"));
}

void ucShadow::Proc(bool bBefore, bool&, int32_t&, int32_t&, int32_t& uMsg, int32_t& wParam, int32_t& lParam)
{
    PW_ASSERT_OWNER(owner_);
    if (bBefore) return;
    // The form's messages may release us: hold on for the message.
    pw::Ref<ucShadow> self(this);
    auto f = form();
    if (!f) return;
    switch (static_cast<uint32_t>(uMsg)) {
        case WM_WINDOWPOSCHANGED: {
            const WindowPos* rec = f->windowPosRecord();
            if (!rec) return;
            const bool moved = haveRecord_ && (rec->x != last_.x || rec->y != last_.y);
            const bool sized = haveRecord_ && (rec->cx != last_.cx || rec->cy != last_.cy);
            last_ = *rec;
            haveRecord_ = true;
            const bool userChange = !(rec->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) && f->visible();
            if (userChange && ((hideMove_ && moved) || (hideSize_ && sized))) {
                if (!hiddenForMove_) {
                    hiddenForMove_ = true;
                    showStrips(false, false);
                }
                startQuiet();  // shown again after a quiet time
                return;
            }
            if (hiddenForMove_) {
                if (rec->flags & SWP_HIDEWINDOW) showStrips(false, false);
                return;
            }
            place(*rec);
            return;
        }
        case WM_SIZE:
            if (wParam == SIZE_RESTORED && f->visible() && !hiddenForMove_) showStrips(true, false);
            return;
        case WM_SHOWWINDOW:
            if (lParam == 0 && wParam != 0 && fadeIn_) startFade();
            return;
        case WM_DISPLAYCHANGE: {
            const bool was = layered_;
            detect();
            if (was && !layered_) {
                strips_ = nullptr;
                right_ = bottom_ = 0;
            } else if (!was && layered_) {
                createStrips();
                lastWidth_ = last_.cx;
                lastHeight_ = last_.cy;
                redrawStrips();
                place(last_);
                if (visible_ && f->visible()) showStrips(true, true);
            }
            return;
        }
        case WM_THEMECHANGED:
            detect();
            redrawStrips();
            return;
        default: return;
    }
}

const pw::MemberTable* ucShadow::memberTable() const
{
    using pw::bind::member;
    using S = ucShadow;
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .get("Color", member(&S::Color))
                                                                 .let("Color", member(&S::LetColor))
                                                                 .get("Depth", member(&S::Depth))
                                                                 .let("Depth", member(&S::LetDepth))
                                                                 .get("FadeIn", member(&S::FadeIn))
                                                                 .let("FadeIn", member(&S::LetFadeIn))
                                                                 .get("FadeTime", member(&S::FadeTime))
                                                                 .let("FadeTime", member(&S::LetFadeTime))
                                                                 .get("HideMove", member(&S::HideMove))
                                                                 .let("HideMove", member(&S::LetHideMove))
                                                                 .get("HideSize", member(&S::HideSize))
                                                                 .let("HideSize", member(&S::LetHideSize))
                                                                 .get("SoftShadow", member(&S::SoftShadow))
                                                                 .let("SoftShadow", member(&S::LetSoftShadow))
                                                                 .get("Transparency", member(&S::Transparency))
                                                                 .let("Transparency", member(&S::LetTransparency))
                                                                 .get("Visible", member(&S::Visible))
                                                                 .let("Visible", member(&S::LetVisible)));
    return &table;
}

}  // namespace pagewright
