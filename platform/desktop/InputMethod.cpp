#include "platform/desktop/InputMethod.h"
#include "platform/desktop/InputMethodFramework.h"
#include "platform/desktop/XkbKeyboard.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodQueryEvent>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <optional>
#include <utility>

namespace pw::desktop {

namespace {

// Keeps the platform input method away from one widget while the plain
// keyboard is active for it: the widget answers that it takes no input
// method (some widgets, QLineEdit among them, answer so whatever their
// attribute says) and input-method events do not reach it. It remembers the
// widget's hints for the way back.
class InputMethodOff final : public QObject {
public:
    InputMethodOff(QWidget* widget, Qt::InputMethodHints hints) : QObject(widget), hints_(hints)
    {
        setObjectName(QStringLiteral("pwInputMethodOff"));
        widget->installEventFilter(this);
    }
    Qt::InputMethodHints hints() const { return hints_; }

    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (event->type() == QEvent::InputMethod) return true;
        if (event->type() != QEvent::InputMethodQuery) return false;
        auto* query = static_cast<QInputMethodQueryEvent*>(event);
        if (!(query->queries() & Qt::ImEnabled)) return false;
        // The other queries are the widget's to answer.
        QInputMethodQueryEvent rest(query->queries() & ~Qt::ImEnabled);
        if (rest.queries()) QCoreApplication::sendEvent(target, &rest);
        for (uint bit = 1; bit != 0; bit <<= 1)
            if (rest.queries() & bit) query->setValue(Qt::InputMethodQuery(bit), rest.value(Qt::InputMethodQuery(bit)));
        query->setValue(Qt::ImEnabled, false);
        query->accept();
        return true;
    }

private:
    Qt::InputMethodHints hints_;
};

InputMethodOff* inputMethodOffOf(const QWidget* widget)
{
    return widget->findChild<InputMethodOff*>(QStringLiteral("pwInputMethodOff"), Qt::FindDirectChildrenOnly);
}

QWidget* inputMethodFocusWidget()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::focusWidget() : nullptr;
}

class QtInputMethods final : public InputMethodProvider {
public:
    std::vector<InputMethodEntry> entries() const override
    {
        return {{inputmethod::kPlatformInputMethod, QStringLiteral("Input method"), false},
                {inputmethod::kPlainKeyboard, QStringLiteral("English (American)"), true}};
    }

    int32_t active() const override { return active(inputMethodFocusWidget()); }
    void activate(int32_t handle) override { activate(inputMethodFocusWidget(), handle); }

    int32_t active(const QWidget* widget) const override
    {
        return widget && widget->testAttribute(Qt::WA_InputMethodEnabled) && !inputMethodOffOf(widget)
                   ? inputmethod::kPlatformInputMethod
                   : inputmethod::kPlainKeyboard;
    }

    void activate(QWidget* widget, int32_t handle) override
    {
        if (!widget) return;
        InputMethodOff* off = inputMethodOffOf(widget);
        if (handle == inputmethod::kPlainKeyboard && !off && widget->testAttribute(Qt::WA_InputMethodEnabled)) {
            // Commits or drops what the input method holds before it goes.
            if (widget->hasFocus()) QGuiApplication::inputMethod()->reset();
            new InputMethodOff(widget, widget->inputMethodHints());
            widget->setInputMethodHints(widget->inputMethodHints() | Qt::ImhLatinOnly);
            widget->setAttribute(Qt::WA_InputMethodEnabled, false);
        } else if (handle == inputmethod::kPlatformInputMethod && off) {
            const Qt::InputMethodHints hints = off->hints();
            delete off;
            widget->setInputMethodHints(hints);
            widget->setAttribute(Qt::WA_InputMethodEnabled, true);
        } else {
            return;
        }
        if (widget->hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImEnabled | Qt::ImHints);
    }
};

// The keyboard's groups on X11: one entry each, plain when the group is a
// Latin one; activating an entry locks its group for the whole server, and
// a plain one also turns a running input-method framework's engine off.
// The framework's input methods follow the groups, none of them plain:
// activating one makes it the engine the focused program types with, and
// while one types it is the active entry. The widget does not matter: the
// group is the keyboard's, and the framework's engine belongs to the
// program it last saw focused. Groups and input methods are read once (the
// keymap takes several round trips, the framework several calls), so a
// keymap, framework or input method changed later is not seen.
//
// The framework hears which of our windows has the focus from Qt's input
// context, and only once Qt has made that window its focus window: right
// after a pop-up closed it still serves the pop-up's own input context. A
// switch of its engine asked while the focus widget's window is not Qt's
// focus window waits until it is and runs after Qt's input context has told
// the framework so; a later switch replaces it.
class XkbInputMethods final : public InputMethodProvider {
public:
    std::vector<InputMethodEntry> entries() const override
    {
        std::vector<InputMethodEntry> out;
        const std::vector<xkb::Group>& all = groups();
        for (size_t g = 0; g < all.size(); ++g)
            out.push_back({inputmethod::kFirstKeyboardGroup + int32_t(g), all[g].name, all[g].latin});
        const std::vector<imframework::Engine>& framework = engines();
        for (size_t e = 0; e < framework.size(); ++e)
            out.push_back({inputmethod::kFirstFrameworkEngine + int32_t(e), framework[e].name, false});
        return out;
    }

    int32_t active() const override
    {
        if (const std::vector<imframework::Engine>& framework = engines(); !framework.empty()) {
            const QString typing = imframework::activeEngine();
            for (size_t e = 0; e < framework.size(); ++e)
                if (framework[e].id == typing) return inputmethod::kFirstFrameworkEngine + int32_t(e);
        }
        const int group = xkb::lockedGroup();
        return group < 0 ? 0 : inputmethod::kFirstKeyboardGroup + group;
    }
    void activate(int32_t handle) override
    {
        const std::vector<imframework::Engine>& framework = engines();
        if (const int engine = handle - inputmethod::kFirstFrameworkEngine; engine >= 0 && engine < int(framework.size())) {
            toFramework([id = framework[size_t(engine)].id] { imframework::activateEngine(id); });
            return;
        }
        const int group = handle - inputmethod::kFirstKeyboardGroup;
        const std::vector<xkb::Group>& all = groups();
        if (group < 0 || group >= int(all.size())) return;
        xkb::lockGroup(group);
        if (all[size_t(group)].latin) toFramework(imframework::turnEngineOff);
    }
    int32_t active(const QWidget*) const override { return active(); }
    void activate(QWidget*, int32_t handle) override { activate(handle); }

    void setOpen(QWidget* widget, bool open) override
    {
        if (engines().empty()) return InputMethodProvider::setOpen(widget, open);
        toFramework(open ? imframework::turnEngineOn : imframework::turnEngineOff);
    }

private:
    // Whether the framework serves the window of the focus widget, as far
    // as Qt can tell: it is Qt's focus window. With no focus widget there is
    // nothing to wait for.
    static bool frameworkServesFocus()
    {
        const QWidget* focus = inputMethodFocusWidget();
        return !focus || focus->window()->windowHandle() == QGuiApplication::focusWindow();
    }

    void toFramework(std::function<void()> call)
    {
        pending_ = nullptr;
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || frameworkServesFocus()) return call();
        pending_ = std::move(call);
        if (watching_) return;
        watching_ = true;
        QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, qGuiApp, [this] {
            // Queued: Qt's input context tells the framework of the window
            // while Qt handles the change.
            QMetaObject::invokeMethod(
                qGuiApp,
                [this] {
                    if (pending_ && frameworkServesFocus()) std::exchange(pending_, nullptr)();
                },
                Qt::QueuedConnection);
        });
    }

    const std::vector<xkb::Group>& groups() const
    {
        if (!groups_) groups_ = xkb::groups();
        return *groups_;
    }
    const std::vector<imframework::Engine>& engines() const
    {
        if (!engines_) engines_ = imframework::engines();
        return *engines_;
    }
    mutable std::optional<std::vector<xkb::Group>> groups_;
    mutable std::optional<std::vector<imframework::Engine>> engines_;
    std::function<void()> pending_;
    bool watching_ = false;
};

std::shared_ptr<InputMethodProvider>& installedInputMethods()
{
    static std::shared_ptr<InputMethodProvider> provider;
    return provider;
}

}  // namespace

void InputMethodProvider::setOpen(QWidget* widget, bool open)
{
    for (const InputMethodEntry& entry : entries())
        if (entry.plain != open) {
            activate(widget, entry.handle);
            return;
        }
}

namespace inputmethod {

void install(std::shared_ptr<InputMethodProvider> provider) { installedInputMethods() = std::move(provider); }

void reset() { install(nullptr); }

std::shared_ptr<InputMethodProvider> provider()
{
    if (const std::shared_ptr<InputMethodProvider>& installed = installedInputMethods()) return installed;
    static const auto keyboardGroups = std::make_shared<XkbInputMethods>();
    static const auto qtInputMethods = std::make_shared<QtInputMethods>();
    if (xkb::available()) return keyboardGroups;
    return qtInputMethods;
}

}  // namespace inputmethod

}  // namespace pw::desktop
