// A child process for the program's start-up tests: Main with a login step
// that refuses, printing the steps run before it; a line after Main would
// show that start-up went on. With "close": Main with a login step that
// admits, then the main window closed once the loop runs; a line after the
// loop would show that the process outlived its close. With "program" and
// the program's arguments: the program as it starts, with a login step that
// admits (the tests of a later instance). With "unlogged": Main with the
// program's own login dialog, closed as soon as it shows (the host is taken
// as running, so none is started).

#include "pagewright/shell/LoginStep.h"
#include "pagewright/shell/frmLogin.h"
#include "pagewright/shell/ProgramValues.h"
#include "pagewright/shell/modMain.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

class RefusingLogin : public pagewright::shell::LoginStep {
public:
    pagewright::shell::LoginAnswer run(pagewright::shell::ProgramValues&) override
    {
        std::printf("steps before the login: %s\n", qUtf8Printable(pagewright::shell::mainSteps().join(u',')));
        std::fflush(stdout);
        return pagewright::shell::LoginAnswer::Refused;
    }
};

class AdmittingLogin : public pagewright::shell::LoginStep {
public:
    pagewright::shell::LoginAnswer run(pagewright::shell::ProgramValues& v) override
    {
        v.userName = QStringLiteral("tester");
        return pagewright::shell::LoginAnswer::LoggedIn;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "program") == 0) {
        // The program's own start, its first argument dropped.
        const pagewright::shell::CommandLine line = pagewright::shell::parseCommandLine(argc - 1, argv + 1);
        QApplication app(argc, argv);
        pagewright::shell::setLoginStep(std::make_shared<AdmittingLogin>());
        pagewright::shell::Started started = pagewright::shell::Main(line);
        if (!started.runLoop) return started.status;
        return app.exec();
    }
    QApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "unlogged") == 0) {
        pagewright::shell::setHostLauncher({[](const QString&, int32_t, int) { return true; }, nullptr});
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<pagewright::shell::frmLogin*>(QApplication::activeModalWidget())) {
                std::printf("login shown\n");
                std::fflush(stdout);
                dialog->close();
            }
        });
        closer.start(20);
        pagewright::shell::Main(pagewright::shell::CommandLine{});
        std::printf("after Main\n");
        return 3;
    }
    if (argc > 1 && qstrcmp(argv[1], "close") == 0) {
        pagewright::shell::setLoginStep(std::make_shared<AdmittingLogin>());
        pagewright::shell::Started started = pagewright::shell::Main(pagewright::shell::CommandLine{});
        if (!started.runLoop || !started.window) return 4;
        pagewright::shell::frmMain* window = started.window.get();
        QTimer::singleShot(0, window, [window] { window->close(); });
        app.exec();
        std::printf("after the close\n");
        return 3;
    }
    pagewright::shell::setLoginStep(std::make_shared<RefusingLogin>());
    pagewright::shell::Main(pagewright::shell::CommandLine{});
    std::printf("after Main: %s\n", qUtf8Printable(pagewright::shell::mainSteps().join(u',')));
    return 3;
}
