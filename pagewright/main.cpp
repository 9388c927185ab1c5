// pagewright [FILE.pg] [--screenshot OUT.png [--stay]] [--register-file-types]
// Test builds also take --crash-for-tests KIND (see crashForTests).

#include "pagewright/media/WebLibrary.h"
#include "pagewright/shell/CommandLine.h"
#include "pagewright/shell/frmMain.h"
#include "pagewright/shell/modMain.h"
#include "pagewright/winlib/DeliberateFaults.h"
#include "pagewright/winlib/modProcess.h"
#include "pagewright/winlib/mduExceptionHandler.h"

#include "platform/MallocArena.h"
#include "platform/SignalStack.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/skin/FusionStyle.h"

#include <QApplication>
#include <QStyle>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Qt's own notes (a missing runtime folder, font fallbacks) are not the
// program's: its output stays its own lines.
void quietQtNotes(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtFatalMsg) std::fputs((text + u'\n').toUtf8().constData(), stderr);
}

#ifdef PW_INTERNAL_CHECKS
// The error report of a real fault, for the tests: with the application
// and the exception filter in place, "null" writes through a null pointer
// on the user-interface thread, "worker-overflow" overflows the stack of a
// worker started as the program starts its workers. Answers 2 for another
// kind.
int crashForTests(int argc, char** argv, const char* kind)
{
    qInstallMessageHandler(quietQtNotes);
    QApplication app(argc, argv);
    pagewright::mduExceptionHandler::InstallExceptionFilter();
    if (!std::strcmp(kind, "null")) {
        pagewright::faults::writeToLowAddress();
    } else if (!std::strcmp(kind, "worker-overflow")) {
        std::unique_ptr<QThread> worker(QThread::create([] {
            pw::signalstack::ensureForThisThread();
            pagewright::faults::recurseWithoutEnd(0);
        }));
        worker->start();
        worker->wait();
    }
    return 2;
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    pw::useOneMallocArena();
#ifdef PW_INTERNAL_CHECKS
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--crash-for-tests")) return crashForTests(argc, argv, argv[i + 1]);
#endif
    const pagewright::shell::CommandLine line = pagewright::shell::parseCommandLine(argc, argv);
    if (!line.error.isEmpty()) {
        std::fputs(("pagewright: " + line.error + u'\n').toUtf8().constData(), stderr);
        return 2;
    }
    // The screenshot runs on the offscreen platform whatever the display.
    if (!line.screenshot.isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietQtNotes);
    pagewright::prepareWebEngine();
    QApplication app(argc, argv);
    if (line.registerFileTypes) return pagewright::shell::registerFileTypes();
    // The same Fusion, whose bars no longer load every image plug-in.
    if (QApplication::style()->name() == u"fusion") QApplication::setStyle(new pw::skin::FusionStyle);

    pagewright::shell::Started started = pagewright::shell::Main(line);
    if (!line.screenshot.isEmpty()) {
        const int status = pagewright::shell::runScreenshot(line, started);
        if (status != 0) return status;
        // The file is committed: the run ends as the program's own close
        // does, without taking the windows, the designer and the libraries
        // down one by one (a few milliseconds, a tenth of the run).
        if (!line.stay) pagewright::modProcess::KillOwnProcess();
        return app.exec();
    }
    if (!started.runLoop) return started.status;
    return app.exec();
}
