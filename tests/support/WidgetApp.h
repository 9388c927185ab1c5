#pragma once
// Widgets need a QApplication: one for the test's scope, unless the process
// already has one (run headless under QT_QPA_PLATFORM=offscreen).

#include <QApplication>

#include <memory>

namespace testsupport {

class ScopedWidgetApp {
public:
    ScopedWidgetApp()
    {
        if (!QCoreApplication::instance()) app_ = std::make_unique<QApplication>(argc_, argv_);
    }

private:
    int argc_ = 1;
    char name_[5] = "test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

}  // namespace testsupport
