// A child process for the window library's tests: it installs the exception
// filter and faults in the way its argument names, or waits, or ends itself,
// or tells what the drop shadow finds on the display Qt's arguments name, or
// switches that display's mode and back, telling the screen's size at each step,
// or switches it and faults or waits to be killed, or searches that display's
// windows by title, or switches the keyboard and the input methods of a
// running Fcitx 5 (or a stand-in), telling what each switch left.
// Built without the sanitizers' checks, which would stop the faults first.

#include "pagewright/winlib/mduExceptionHandler.h"
#include "pagewright/winlib/DeliberateFaults.h"
#include "pagewright/winlib/IME.h"
#include "pagewright/winlib/Screen.h"
#include "pagewright/winlib/modEnumWins.h"
#include "pagewright/winlib/modProcess.h"
#include "pagewright/winlib/ucShadow.h"

#include "signalry/hub/EventCollection.h"

#include "platform/controls/ControlRegistry.h"
#include "platform/controls/Kinds.h"
#include "platform/desktop/InputMethod.h"

#include "FcitxPeer.h"
#include "../XServerPeer.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QWidget>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <iostream>

namespace {

volatile int childZero = 0;
// Not a constant, so the division is done by the divide instruction.
volatile int childDividend = 7;
volatile int childSink = 0;

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    const char* mode = argv[1];
    pagewright::mduExceptionHandler::InstallExceptionFilter();
    if (!std::strcmp(mode, "divide")) {
        childSink = childDividend / childZero;
    } else if (!std::strcmp(mode, "write")) {
        pagewright::faults::writeToLowAddress();
    } else if (!std::strcmp(mode, "read")) {
        childSink = *reinterpret_cast<volatile int*>(0x10);
    } else if (!std::strcmp(mode, "illegal")) {
        __builtin_trap();
    } else if (!std::strcmp(mode, "overflow")) {
        childSink = pagewright::faults::recurseWithoutEnd(0);
    } else if (!std::strcmp(mode, "wait")) {
        // Until the parent closes our input.
        char c;
        while (::read(STDIN_FILENO, &c, 1) > 0) {
        }
        return 3;
    } else if (!std::strcmp(mode, "shadow-capability")) {
        QApplication app(argc, argv);
        std::cout << (pagewright::qtShadowCapability()->layered() ? "layered" : "not layered");
        return 0;
    } else if (!std::strcmp(mode, "display-mode") && argc >= 4) {
        // display-mode WIDTH HEIGHT [-platform xcb -display :N]
        const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
        QApplication app(argc, argv);
        // The size Qt's screen reports once it has heard of the change.
        auto sizeNow = [](QSize expected) {
            QElapsedTimer waited;
            waited.start();
            while (QGuiApplication::primaryScreen()->geometry().size() != expected && waited.elapsed() < 3000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            const QSize s = QGuiApplication::primaryScreen()->geometry().size();
            return std::to_string(s.width()) + "x" + std::to_string(s.height());
        };
        pagewright::Screen screen;
        const QSize old(screen.OldWidth(), screen.OldHeight());
        std::cout << "list";
        for (const pagewright::ScreenSizeType& s : screen.ListScreens(screen.Color()))
            std::cout << " " << s.Width << "x" << s.Height;
        std::cout << "\nold " << old.width() << "x" << old.height() << " rate " << screen.DisplayFrequency() << "\n";
        std::cout << "unlisted " << (screen.SetIt(width + 1, height + 1, true) ? "switched" : "refused") << "\n";
        const bool set = screen.SetIt(width, height, false);
        std::cout << "set " << (set ? "switched" : "refused") << " " << sizeNow(set ? QSize(width, height) : old) << "\n";
        screen.Restore();
        std::cout << "restore " << sizeNow(old) << "\n";
        screen.Restore();
        std::cout << "again " << sizeNow(old) << "\n";
        // Switched and left so: the application's end puts it back.
        pagewright::Screen other;
        std::cout << "left " << (other.SetIt(width, height, false) ? "switched" : "refused") << "\n";
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        app.exec();
        return 0;
    } else if (!std::strcmp(mode, "display-mode-left") && argc >= 5) {
        // display-mode-left crash|kill WIDTH HEIGHT [-platform xcb -display :N]:
        // switched, then ended by a fault or by the parent's kill, so
        // nothing of the application puts the mode back.
        const bool crash = !std::strcmp(argv[2], "crash");
        QApplication app(argc, argv);
        pagewright::Screen screen;
        std::cout << (screen.SetIt(std::atoi(argv[3]), std::atoi(argv[4]), false) ? "switched" : "refused")
                  << std::endl;
        if (crash) pagewright::faults::writeToLowAddress();
        for (;;) ::pause();
    } else if (!std::strcmp(mode, "find-window") && argc >= 4) {
        // find-window NEW-TITLE WINDOW PART... [-platform xcb -display :N]:
        // the title of WINDOW (by number), then for each part the window
        // found and its title; the first window found gets NEW-TITLE.
        QApplication app(argc, argv);
        std::cout << "title of " << argv[3] << ": "
                  << pagewright::modEnumWins::GetWindowTitle(std::atoi(argv[3])).toStdString() << "\n";
        bool retitled = false;
        for (int i = 4; i < argc; ++i) {
            const int32_t found = pagewright::modEnumWins::FindWindowByTitlePart(QString::fromUtf8(argv[i]));
            std::cout << argv[i] << ": " << found << " "
                      << pagewright::modEnumWins::GetWindowTitle(found).toStdString() << "\n";
            if (found == 0 || retitled) continue;
            retitled = true;
            std::cout << "set " << pagewright::modEnumWins::SetWindowTitle(found, QString::fromUtf8(argv[2])) << "\n";
        }
        return 0;
    } else if (!std::strcmp(mode, "keyboard-popup") && argc >= 3) {
        // keyboard-popup [-platform xcb -display :N], with a stand-in Fcitx 5
        // on the session bus counting its Deactivate calls: the switch to the
        // plain group asked as a pop-up band closes over a focused field.
        QApplication app(argc, argv);
        const auto waitUntil = [](const std::function<bool()>& done) {
            QElapsedTimer waited;
            waited.start();
            while (!done() && waited.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        };
        const auto turnedOff = [] {
            const QDBusMessage answer = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
                "org.fcitx.Fcitx5", "/controller", "org.fcitx.Fcitx.Controller1", "Deactivations"));
            return answer.arguments().value(0).toInt();
        };
        QWidget form;
        auto* field = new QLineEdit(&form);
        form.show();
        form.activateWindow();
        field->setFocus();
        waitUntil([&] { return QGuiApplication::focusWindow() == form.windowHandle() && field->hasFocus(); });
        QMenu band(&form);
        band.addAction(QStringLiteral("重命名"));
        band.popup(form.mapToGlobal(QPoint(10, 10)));
        waitUntil([&] { return QGuiApplication::focusWindow() == band.windowHandle(); });
        band.hide();
        pw::desktop::inputmethod::provider()->activate(pw::desktop::inputmethod::kFirstKeyboardGroup);
        std::cout << "asked as the band closed: " << turnedOff() << " turned off\n";
        waitUntil([&] { return QGuiApplication::focusWindow() == form.windowHandle(); });
        QCoreApplication::sendPostedEvents();
        std::cout << "with the window focused again: " << turnedOff() << " turned off\n";
        return 0;
    } else if (!std::strcmp(mode, "keyboard") && argc >= 3) {
        // keyboard [-platform xcb -display :N], the display last.
        winlibtest::XServerPeer peer(argv[argc - 1]);
        QApplication app(argc, argv);
        for (const pw::desktop::InputMethodEntry& e : pw::desktop::inputmethod::provider()->entries())
            std::cout << "entry " << e.name.toStdString() << (e.plain ? " plain" : " not plain") << "\n";
        pagewright::IME ime;
        ime.SetIMEToEn();
        std::cout << "to plain: group " << peer.lockedGroup() << "\n";
        ime.RollBack();
        std::cout << "back: group " << peer.lockedGroup() << "\n";

        QWidget form;
        form.show();
        auto text = pw::refCast<pw::controls::WindowedControl>(
            pw::controls::ControlRegistry::create("VB.TextBox", &form, "t"));
        signalry::EventCollection events;
        const pw::Ref<signalry::ObjectInfo> record = events.Add("t", text);
        pw::Args none;
        for (bool wanted : {true, false}) {
            // The user's lock is the other way.
            peer.lockCaps(!wanted);
            record->LetCapsLock(wanted);
            text->raiseEvent("GotFocus", none);
            std::cout << "wants " << wanted << ": focused " << peer.capsLocked();
            text->raiseEvent("LostFocus", none);
            std::cout << ", left " << peer.capsLocked() << "\n";
        }
        return 0;
    } else if (!std::strcmp(mode, "framework") && argc >= 3) {
        // framework [-platform xcb -display :N], with Fcitx 5 running on the
        // session bus and the input context Qt's arguments name.
        QApplication app(argc, argv);
        winlibtest::FcitxPeer fcitx;
        QWidget form;
        auto text = pw::refCast<pw::controls::WindowedControl>(
            pw::controls::ControlRegistry::create("VB.TextBox", &form, "t"));
        form.show();
        form.activateWindow();
        text->widget()->setFocus();
        // Fcitx 5 switches the engine of the program it last saw focused.
        QElapsedTimer waited;
        waited.start();
        while (!fcitx.serving() && waited.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!fcitx.serving()) {
            std::cerr << "Fcitx 5 never saw the program focused: " << fcitx.now() << "\n";
            return 1;
        }
        for (const pw::desktop::InputMethodEntry& e : pw::desktop::inputmethod::provider()->entries())
            std::cout << "entry " << e.name.toStdString() << (e.plain ? " plain" : " not plain") << "\n";

        fcitx.turnOff();
        pagewright::IME ime;
        ime.SetIMEToEn();
        std::cout << "off, to plain: " << fcitx.now();
        ime.RollBack();
        std::cout << ", back: " << fcitx.now() << "\n";
        fcitx.pick("shuangpin");
        ime.SetIMEToEn();
        std::cout << "shuangpin, to plain: " << fcitx.now();
        fcitx.pick("pinyin");
        ime.RollBack();
        std::cout << ", pinyin picked, back: " << fcitx.now() << "\n";

        signalry::EventCollection events;
        const pw::Ref<signalry::ObjectInfo> record = events.Add("t", text);
        struct Case {
            int32_t wish;
            const char* defaultName;
            const char* typing;  // the engine on when the control gets the focus, none when off
        };
        const Case cases[] = {{signalry::qoIMEChn, "shuangpin", nullptr},
                              {signalry::qoIMEChn, "", nullptr},
                              {signalry::qoIMEEn, "", "shuangpin"},
                              {signalry::qoIMEEn, "", "pinyin"},
                              {signalry::qoIMEChn, "Pinyin", "shuangpin"}};
        pw::Args none;
        for (const Case& c : cases) {
            events.LetDefaultChnIMEName(QString::fromUtf8(c.defaultName));
            if (c.typing)
                fcitx.pick(QString::fromUtf8(c.typing));
            else
                fcitx.turnOff();
            record->LetIMEMode(c.wish);
            std::cout << "wants " << c.wish << " named '" << c.defaultName << "' over " << fcitx.now();
            text->raiseEvent("GotFocus", none);
            std::cout << ": focused " << fcitx.now();
            text->raiseEvent("LostFocus", none);
            std::cout << ", left " << fcitx.now() << "\n";
        }
        return 0;
    } else if (!std::strcmp(mode, "kill-own")) {
        std::cout << "ending myself";  // left in the buffer: the end flushes it
        pagewright::modProcess::KillOwnProcess();
    }
    return 2;
}
