#pragma once
// Drives modal dialogs as a user would: each step waits until a modal
// dialog of its type is open, then acts on it. A safety net closes a
// dialog that no step expects, so a wrong turn fails the test instead of
// hanging it.

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

namespace desktoptest {

class ModalScript {
public:
    // The step runs on the next modal dialog of type T that opens.
    template <class T>
    void then(std::function<void(T*)> step)
    {
        steps_.push_back([step](QWidget* modal) {
            T* dialog = qobject_cast<T*>(modal);
            if (!dialog) return false;
            step(dialog);
            return true;
        });
    }
    // Starts watching; the dialogs run inside the call that follows.
    void start()
    {
        timer_ = std::make_unique<QTimer>();
        timer_->setInterval(10);
        QObject::connect(timer_.get(), &QTimer::timeout, [this] { poll(); });
        timer_->start();
    }
    bool finished() const { return next_ == steps_.size(); }

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == last_) {
            if (modal && modal == last_ && ++stuck_ > 500) rejectModal(modal);
            return;
        }
        if (next_ < steps_.size() && steps_[next_](modal)) {
            ++next_;
            last_ = modal;
            stuck_ = 0;
        } else if (++stuck_ > 500) {
            rejectModal(modal);
        }
    }
    static void rejectModal(QWidget* modal)
    {
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    }

    std::vector<std::function<bool(QWidget*)>> steps_;
    size_t next_ = 0;
    QPointer<QWidget> last_;
    int stuck_ = 0;
    std::unique_ptr<QTimer> timer_;
};

}  // namespace desktoptest

namespace desktoptest {

// Acts after the step returns, from the dialog's own loop, so that a dialog
// the action opens runs while the script keeps watching.
inline void later(QObject* target, const char* slot) { QMetaObject::invokeMethod(target, slot, Qt::QueuedConnection); }

// Types into the chooser's name box. QFileDialog::selectFile leaves the box
// alone once it has the focus, which an active dialog gives it at a moment
// of the window system's choosing.
inline void typeFileName(QFileDialog* dialog, const QString& text)
{
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(text);
}

}  // namespace desktoptest
