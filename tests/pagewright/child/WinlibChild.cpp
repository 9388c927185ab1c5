// A child process for the window library's tests: it installs the exception
// filter and faults in the way its argument names, or waits, or ends itself,
// or tells what the drop shadow finds on the display Qt's arguments name, or
// switches that display's mode and back, telling the screen's size at each step,
// or switches it and faults or waits to be killed, or searches that display's
// windows by title, or switches the keyboard and the input methods of a
// running Fcitx 5, telling what each switch left.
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

#include "../XServerPeer.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QScreen>
#include <QWidget>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <iostream>

namespace {

volatile int childZero = 0;
// Not a constant, so the division is done by the divide instruction.
volatile int childDividend = 7;
volatile int childSink = 0;

// Fcitx 5's controller on the session bus, through a connection of the
// child's own, beside the program's.
class FcitxPeer {
public:
    FcitxPeer() : bus_(QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), "fcitx-peer")) {}
    ~FcitxPeer() { QDBusConnection::disconnectFromBus("fcitx-peer"); }

    // "2 pinyin": whether the focused program's engine is on (2) or off (1),
    // or no program is served (0), and the input method it types with.
    std::string now() { return ask("State") + " " + ask("CurrentInputMethod"); }
    bool serving() { return ask("State") != "0" && ask("State").rfind("error", 0) != 0; }
    // What the user does by hand.
    void pick(const QString& id) { ask("SetCurrentIM", {id}); }
    void turnOff() { ask("Deactivate"); }

private:
    std::string ask(const char* method, const QVariantList& arguments = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall("org.fcitx.Fcitx5", "/controller",
                                                           "org.fcitx.Fcitx.Controller1", method);
        call.setArguments(arguments);
        call.setAutoStartService(false);
        const QDBusMessage answer = bus_.call(call, QDBus::Block, 30000);
        if (answer.type() != QDBusMessage::ReplyMessage) return "error " + answer.errorName().toStdString();
        return answer.arguments().isEmpty() ? "" : answer.arguments().constFirst().toString().toStdString();
    }
    QDBusConnection bus_;
};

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
        FcitxPeer fcitx;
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
