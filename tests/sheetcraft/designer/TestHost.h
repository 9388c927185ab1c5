#pragma once
// TestHost: the designer's host in tests, over a host window of the window
// layer (a fake host, or a widget host shown offscreen). It records the
// captions it is given, its Selected state, the window's enabled state at
// each caption and every ApplyControl call, and lets a test set Width,
// Height, ScaleX, ScaleY and Object. ApplyControl makes the control through
// the control registry inside Object's widget, hidden, as the program's
// host does; without a widget Object it answers Nothing.

#include "platform/controls/ControlRegistry.h"
#include "platform/controls/Kinds.h"
#include "platform/window/FakeHost.h"
#include "platform/window/HostWindow.h"
#include "platform/Error.h"
#include "platform/Variant.h"
#include "sheetcraft/model/IUIHost.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace designertest {

class TestHost : public sheetcraft::IUIHost {
public:
    explicit TestHost(std::shared_ptr<pw::window::HostWindow> window) : window_(std::move(window))
    {
        if (window_) {
            width_ = window_->windowSize().width();
            height_ = window_->windowSize().height();
        }
    }
    // A fake host window of that size, shown.
    static pw::Ref<TestHost> onFakeWindow(int32_t width, int32_t height)
    {
        auto window = pw::window::FakeHost::create("TestHost", QSize(width, height));
        window->show();
        return pw::makeRef<TestHost>(window);
    }
    ~TestHost() override
    {
        if (window_) window_->destroy();
    }

    int32_t hwnd() override { return window_ ? static_cast<int32_t>(window_->handle()) : 0; }
    int32_t ScaleX(int32_t lWidth, int32_t from, int32_t to) override { return scaled(lWidth, from, to, scaleX_); }
    int32_t ScaleY(int32_t lHeight, int32_t from, int32_t to) override { return scaled(lHeight, from, to, scaleY_); }
    int32_t Width() override { return width_; }
    int32_t Height() override { return height_; }
    pw::Ref<pw::Object> Object() override { return object_; }
    QString Caption() override { return captions_.isEmpty() ? QString() : captions_.last(); }
    void LetCaption(const QString& value) override
    {
        captions_ << value;
        if (log_) *log_ << QStringLiteral("caption %1").arg(value);
        enabledAtCaption_.push_back(window_ && window_->enabled());
    }
    bool Selected() override { return selected_; }
    void LetSelected(bool value) override { selected_ = value; }
    pw::Ref<pw::Object> ApplyControl(const QString& sProgID, const QString& sName, const QString& sAliasName) override
    {
        controlCalls_ << (sProgID + u'|' + sName + u'|' + sAliasName);
        const auto box = pw::refCast<pw::controls::WindowedControl>(object_);
        QWidget* container = box ? box->widget() : nullptr;
        if (!container) return {};
        pw::Ref<pw::controls::IControl> control;
        try {
            control = pw::controls::ControlRegistry::create(sProgID, container, sName);
        } catch (const std::exception&) {
            return {};
        }
        if (!control) return {};
        if (auto windowed = pw::refCast<pw::controls::WindowedControl>(control)) windowed->LetVisible(false);
        made_.push_back(control);
        return control;
    }
    // The controls ApplyControl made, in order.
    const std::vector<pw::Ref<pw::controls::IControl>>& made() const { return made_; }
    QString LibName() override { return QStringLiteral("Sheetcraft"); }

    std::shared_ptr<pw::window::HostWindow> window() const { return window_; }
    const QStringList& captions() const { return captions_; }
    const std::vector<bool>& enabledAtCaption() const { return enabledAtCaption_; }
    const QStringList& controlCalls() const { return controlCalls_; }
    void setSize(int32_t width, int32_t height)
    {
        width_ = width;
        height_ = height;
    }
    void setScale(int32_t x, int32_t y)
    {
        scaleX_ = x;
        scaleY_ = y;
    }
    // Millimetres (scale 6) to pixels (scale 3) at 96 dots per inch, as
    // the program's host converts; the factors of setScale apply otherwise.
    void setMillimetresAt96Dpi(bool value) { at96Dpi_ = value; }
    void setObject(pw::Ref<pw::Object> object) { object_ = std::move(object); }
    // Captions go to this log too, between the designer's events.
    void setLog(QStringList* log) { log_ = log; }

private:
    int32_t scaled(int32_t value, int32_t from, int32_t to, int32_t factor) const
    {
        if (!at96Dpi_ || from != 6 || to != 3) return value * factor;
        const double pixels = pw::roundHalfEven(double(value) * 96.0 / 25.4);
        if (pixels > 2147483647.0 || pixels < -2147483648.0)
            pw::raise(6, QStringLiteral("TestHost.ScaleX"));  // overflow, as the host's conversion raises
        return static_cast<int32_t>(pixels);
    }

    std::shared_ptr<pw::window::HostWindow> window_;
    bool at96Dpi_ = false;
    int32_t width_ = 0, height_ = 0, scaleX_ = 1, scaleY_ = 1;
    pw::Ref<pw::Object> object_;
    bool selected_ = false;
    QStringList captions_;
    std::vector<bool> enabledAtCaption_;
    QStringList controlCalls_;
    std::vector<pw::Ref<pw::controls::IControl>> made_;
    QStringList* log_ = nullptr;
};

}  // namespace designertest
