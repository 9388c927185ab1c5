#pragma once
// The link launcher: what a page's link to a file or folder does. Documents
// and folders open with the desktop's handler (a file URL, no shell, no
// command text); programs and scripts run only after the user says Yes to a
// question of the dialog service that names the file. One service per
// process does the opening and starting (the desktop's until a test
// installs another), so that tests see what would have run.

#include "platform/window/Api.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace pw::window::launcher {

class PW_WINDOW_API LaunchService {
public:
    virtual ~LaunchService() = default;
    // Opens a document or folder with the desktop's handler. An empty text
    // when done, else what failed, naming the path.
    virtual QString openWithDesktop(const QString& path) = 0;
    // Starts an executable file directly: no shell, no arguments, the given
    // working folder. An empty text when started, else what failed.
    virtual QString startProgram(const QString& path, const QString& folder) = 0;
};

PW_WINDOW_API LaunchService& service();
PW_WINDOW_API void install(std::shared_ptr<LaunchService> service);
PW_WINDOW_API void reset();

// The MIME types (and what inherits from them) counted as programs or
// scripts: native and Windows executables and libraries, shell, Python and
// Perl scripts, batch files, desktop entries, installers, Java archives.
PW_WINDOW_API const QStringList& programMimeTypes();
// A file whose executable bit is set, whose type (from its name and
// content) is one of programMimeTypes(), or a batch file by its suffix
// (".bat", ".cmd", any case), which the type database does not know.
PW_WINDOW_API bool isProgramOrScript(const QString& path);

// Opens what a link names: an existing folder or document with the
// desktop's handler; a program or script only after the question (No runs
// nothing), then one with the executable bit directly in its own folder and
// any other through the desktop's handler. A path naming nothing does
// nothing. An empty text unless something failed; then what failed.
PW_WINDOW_API QString launchLinkedFile(const QString& path, int32_t owner);

}  // namespace pw::window::launcher
