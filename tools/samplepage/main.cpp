// samplepage: writes the bundled sample page, its pictures and the pages
// its links lead to.
//
//   samplepage ROOT
//
// writes ROOT/sample.pg, and its pictures and linked pages under
// ROOT/Users/. Exit 0, or 1 with one line on stderr.

#include "SamplePage.h"

#include "platform/Error.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: samplepage ROOT\n", stderr);
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own notes (a missing runtime folder) are not the tool's output.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtFatalMsg) std::fprintf(stderr, "%s\n", qUtf8Printable(text));
    });
    QGuiApplication app(argc, argv);
    try {
        const QString file = samplepage::writeSamplePage(QString::fromLocal8Bit(argv[1]));
        std::printf("%s\n", qUtf8Printable(file));
    } catch (const pw::Error& e) {
        std::fprintf(stderr, "samplepage: %s\n", qUtf8Printable(e.description()));
        return 1;
    }
    return 0;
}
