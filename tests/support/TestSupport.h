#pragma once
// Helpers shared by the test programs.

#include "platform/Error.h"

#include <QCoreApplication>
#include <QString>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <thread>

// Lets gtest print texts in its messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace testsupport {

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
    ~ScopedCoreApp() { delete app_; }
    ScopedCoreApp(const ScopedCoreApp&) = delete;
    ScopedCoreApp& operator=(const ScopedCoreApp&) = delete;

private:
    QCoreApplication* app_ = nullptr;
    inline static int argc_ = 1;
    inline static char name_[] = "test";
    inline static char* argv_[] = {name_, nullptr};
};

// Runs f on a new thread, which starts with fresh per-thread library state.
inline void onFreshThread(const std::function<void()>& f) { std::thread(f).join(); }

}  // namespace testsupport
