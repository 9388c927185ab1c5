// samplepage: writes the bundled sample page, its pictures, media and the
// pages its links lead to, and a background-music list of its tune.
//
//   samplepage ROOT
//
// writes ROOT/sample.pg, its pictures, media and linked pages under
// ROOT/Users/, and the program's state ROOT/Auto/App.qo with the tune in
// its music list, at half volume, unless ROOT holds a state already (a
// reader's own list stays). Exit 0, or 1 with one line on stderr.

#include "SamplePage.h"

#include "pagewright/media/Application.h"
#include "platform/Error.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/UIStatic.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

namespace {

void writeMusicList()
{
    if (QFileInfo::exists(sheetcraft::uiStatic()->DataProvider()->Path())) return;
    const auto state = pw::makeRef<pagewright::Application>();
    state->MusicList()->AddFiles({QString::fromLatin1(samplepage::kTuneFile)});
    state->MusicList()->LetVolume(samplepage::kTuneVolume);
    const QString problem = state->SaveState();
    if (!problem.isEmpty()) pw::raise(pw::err::kPathFileAccess, QStringLiteral("samplepage"), problem);
}

}  // namespace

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
        writeMusicList();
        std::printf("%s\n", qUtf8Printable(file));
    } catch (const pw::Error& e) {
        std::fprintf(stderr, "samplepage: %s\n", qUtf8Printable(e.description()));
        return 1;
    }
    return 0;
}
