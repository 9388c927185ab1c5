#pragma once
// Helpers shared by the test programs.

#include "platform/Error.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <functional>
#include <mutex>
#include <ostream>
#include <thread>

// Lets gtest print texts in its messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace testsupport {

// Bytes from hex digits; blanks between them are skipped.
inline QByteArray hex(const char* digits) { return QByteArray::fromHex(digits); }

// The number of the pw::Error that f raises, 0 when it raises none.
inline int32_t errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const pw::Error& e) {
        return e.number();
    }
    return 0;
}

// Gives the test an event loop: makes a QCoreApplication when the process
// has none and ends it with the scope.
class ScopedCoreApp {
public:
    ScopedCoreApp()
    {
        if (!QCoreApplication::instance()) app_ = new QCoreApplication(argc_, argv_);
    }
    ~ScopedCoreApp()
    {
        // Objects retired with deleteLater during the test end with it, not
        // in a later test's application (which would lose them).
        if (app_) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete app_;
    }
    ScopedCoreApp(const ScopedCoreApp&) = delete;
    ScopedCoreApp& operator=(const ScopedCoreApp&) = delete;

private:
    QCoreApplication* app_ = nullptr;
    inline static int argc_ = 1;
    inline static char name_[] = "test";
    inline static char* argv_[] = {name_, nullptr};
};

// The warnings of every thread while it lives.
class WarningLog {
public:
    WarningLog()
    {
        std::lock_guard lock(mutex_);
        lines_.clear();
        previous_ = qInstallMessageHandler(&WarningLog::take);
    }
    ~WarningLog() { qInstallMessageHandler(previous_); }
    bool has(const QString& part) const
    {
        std::lock_guard lock(mutex_);
        return std::any_of(lines_.begin(), lines_.end(), [&](const QString& line) { return line.contains(part); });
    }
    QStringList lines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    static void take(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        std::lock_guard lock(mutex_);
        if (type == QtWarningMsg) lines_ << text;
    }
    QtMessageHandler previous_ = nullptr;
    inline static std::mutex mutex_;
    inline static QStringList lines_;
};

// Runs f on a new thread, which starts with fresh per-thread library state.
inline void onFreshThread(const std::function<void()>& f) { std::thread(f).join(); }

}  // namespace testsupport
