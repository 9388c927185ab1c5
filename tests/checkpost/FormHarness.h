#pragma once
// A form of the control layer's text boxes and combo boxes under the
// offscreen platform, shown and active, with a validation list to attach:
// focus changes, key presses and input-method commits drive it, and the
// attachment's balloon is read back as state.

#include "WidgetApp.h"

#include "checkpost/form/FormValidation.h"
#include "checkpost/model/Global.h"
#include "platform/controls/ControlRegistry.h"
#include "platform/controls/Kinds.h"
#include "platform/widgets/Balloon.h"
#include "platform/window/AdoptedWidget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

namespace testsupport {

inline pw::Variant tipText(const char* text) { return pw::Variant(QString::fromUtf8(text)); }

// An element over any window of the layer (a fake host in the tests).
class WindowElement : public checkpost::IElement {
public:
    explicit WindowElement(int32_t hWnd) : hWnd_(hWnd) {}
    int32_t hwnd() override { return hWnd_; }
    int32_t hWndEdit() override { return hWnd_; }
    QString Name() override { return QStringLiteral("window"); }
    pw::Ref<pw::Object> Object() override { return {}; }
    QString Value() override { return {}; }
    void SelectAll() override {}

private:
    int32_t hWnd_;
};

struct ValidatedForm : ::testing::Test {
    ScopedWidgetApp app;
    QWidget form;
    checkpost::Global global;
    pw::Ref<checkpost::Validations> validations = global.NewValidations();
    pw::Ref<checkpost::IValidate> form_;
    std::vector<pw::Ref<pw::controls::IControl>> controls;

    void SetUp() override
    {
        form.setGeometry(0, 0, 400, 300);
        // The form is a window first, so that its controls are its children.
        pw::window::AdoptedWidget::adopt(&form);
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    void TearDown() override { form_ = nullptr; }

    pw::Ref<pw::controls::IControl> make(const char* progId, const QString& name, int top)
    {
        pw::Ref<pw::controls::IControl> c =
            pw::controls::ControlRegistry::create(QString::fromLatin1(progId), &form, name);
        auto* windowed = dynamic_cast<pw::controls::WindowedControl*>(c.get());
        windowed->Move(10, top, pw::Variant(int32_t(160)), pw::Variant(int32_t(24)));
        windowed->widget()->show();
        controls.push_back(c);
        return c;
    }
    pw::controls::TextBox* textBox(const QString& name, int top)
    {
        return dynamic_cast<pw::controls::TextBox*>(make("VB.TextBox", name, top).get());
    }
    pw::controls::ComboBox* comboBox(const QString& name, int top, int16_t style)
    {
        auto* combo = dynamic_cast<pw::controls::ComboBox*>(make("VB.ComboBox", name, top).get());
        combo->LetStyle(style);
        combo->AddItem(QStringLiteral("one"));
        return combo;
    }
    static pw::Ref<pw::Object> control(pw::controls::WindowedControl* c) { return pw::Ref<pw::Object>(c); }

    void attach() { form_ = global.NewFormValidation(validations); }
    checkpost::FormValidation* attachment() const { return dynamic_cast<checkpost::FormValidation*>(form_.get()); }
    // The attachment's balloon while it is shown.
    pw::widgets::Balloon* shownBalloon() const
    {
        pw::widgets::Balloon* b = attachment() ? attachment()->tooltip().balloon() : nullptr;
        return b && b->tipShown() ? b : nullptr;
    }
    void focus(pw::controls::WindowedControl* c)
    {
        c->SetFocus();
        QApplication::processEvents();
    }
    static void commit(QWidget* w, const char* text)
    {
        QInputMethodEvent e;
        e.setCommitString(QString::fromUtf8(text));
        QApplication::sendEvent(w, &e);
    }
    static QPoint rightMiddle(QWidget* w) { return w->mapToGlobal(QPoint(w->width(), w->height() / 2)); }
    // The hint's grey pixels over the widget in a grab of the form.
    int greyPixels(const QImage& shot, QWidget* w) const
    {
        const QRect r(w->mapTo(&form, QPoint(0, 0)), w->size());
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += shot.pixelColor(x, y) == QColor(155, 155, 155);
        return n;
    }
};

}  // namespace testsupport
