#pragma once
// Fonts and text layout need a GUI application: one for the test's scope,
// unless the process already has one. Ending it with the test lets Qt free
// its font database.

#include <QGuiApplication>

#include <memory>

namespace testsupport {

class ScopedGuiApp {
public:
    ScopedGuiApp()
    {
        if (!QCoreApplication::instance()) app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    }

private:
    int argc_ = 1;
    char name_[5] = "test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};

}  // namespace testsupport
