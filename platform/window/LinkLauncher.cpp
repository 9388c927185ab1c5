/*
 * Opens the file or folder a link names, asking the user first when it counts as a program or
 * script. launchLinkedFile sorts the path, then hands it to the current LaunchService, which uses
 * the desktop's handler or starts a detached process. That service sits in one static shared by
 * service(), install() and reset(). Results travel back as texts: empty for success, for a No and
 * for nothing to open.
 */
#include "platform/window/LinkLauncher.h"

#include "platform/window/Dialogs.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>

namespace pw::window::launcher {

namespace {

class DesktopLaunchService final : public LaunchService {
public:
    QString openWithDesktop(const QString& path) override
    {
        // fromLocalFile takes the path literally, so a '#' or '%' in a file name stays part of the
        // name.
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(path))) return {};
        return QStringLiteral("无法打开“%1”：没有可以打开它的程序。").arg(path);
    }
    QString startProgram(const QString& path, const QString& folder) override
    {
        QProcess process;
        process.setProgram(path);
        process.setWorkingDirectory(folder);
        // Detached, so the program can outlive this local QProcess. The result tells whether it
        // started, not how it ended.
        if (process.startDetached()) return {};
        // Passing both values in one arg call keeps a "%2" inside the path from being replaced.
        return QStringLiteral("无法运行“%1”：%2").arg(path, process.errorString());
    }
};

std::shared_ptr<LaunchService>& installedLaunchService()
{
    static std::shared_ptr<LaunchService> installed = std::make_shared<DesktopLaunchService>();
    return installed;
}

}  // namespace

// install() and reset() may destroy the service they replace, so do not keep this reference across
// them.
LaunchService& service() { return *installedLaunchService(); }

void install(std::shared_ptr<LaunchService> service)
{
    // Null falls back to a new desktop service, which keeps the pointer that service()
    // dereferences from being null.
    installedLaunchService() = service ? std::move(service) : std::make_shared<DesktopLaunchService>();
}

void reset() { install(nullptr); }

const QStringList& programMimeTypes()
{
    static const QStringList types = {
        QStringLiteral("application/x-executable"),
        QStringLiteral("application/x-pie-executable"),
        QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-elf"),
        QStringLiteral("application/x-msdownload"),
        QStringLiteral("application/x-ms-dos-executable"),
        QStringLiteral("application/x-ms-ne-executable"),
        QStringLiteral("application/vnd.microsoft.portable-executable"),
        QStringLiteral("application/x-shellscript"),
        QStringLiteral("text/x-python"),
        QStringLiteral("text/x-python3"),
        QStringLiteral("application/x-perl"),
        QStringLiteral("text/x-perl"),
        QStringLiteral("application/x-bat"),
        QStringLiteral("text/x-msdos-batch"),
        QStringLiteral("application/x-desktop"),
        QStringLiteral("application/x-msi"),
        QStringLiteral("application/x-ms-installer"),
        QStringLiteral("application/vnd.debian.binary-package"),
        QStringLiteral("application/x-rpm"),
        QStringLiteral("application/x-java-archive"),
        QStringLiteral("application/java-archive"),
    };
    return types;
}

bool isProgramOrScript(const QString& path)
{
    const QFileInfo info(path);
    // Folders can carry the executable bit too, hence the isFile() test.
    if (info.isFile() && info.isExecutable()) return true;
    const QString suffix = info.suffix();
    if (suffix.compare(QLatin1String("bat"), Qt::CaseInsensitive) == 0 ||
        suffix.compare(QLatin1String("cmd"), Qt::CaseInsensitive) == 0)
        return true;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchDefault);
    // inherits() is also true for the type itself, so an exact match needs no separate test.
    for (const QString& name : programMimeTypes())
        if (type.inherits(name)) return true;
    return false;
}

QString launchLinkedFile(const QString& path, int32_t owner)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) return {};
    // Folders open without a question. The path is made absolute because a file URL has no working
    // folder to resolve a relative one against.
    if (info.isDir()) return service().openWithDesktop(info.absoluteFilePath());
    if (!info.isFile()) return {};  // sockets, devices and the like are nothing to open
    if (isProgramOrScript(path)) {
        const QString question =
            QStringLiteral("“%1”是可以运行的程序或脚本，运行它可能损害您的计算机。\n确实要运行它吗？").arg(path);
        // Anything but Yes ends here with an empty text, since declining is not a failure.
        if (dialogs::service().messageBox(question, QStringLiteral("运行程序"), dialogs::Buttons::YesNo,
                                          dialogs::Icon::Warning, owner) != dialogs::Answer::Yes)
            return {};
        // A confirmed script without the executable bit, say a Python file, falls through to the
        // desktop's handler below.
        if (info.isExecutable()) return service().startProgram(info.absoluteFilePath(), info.absolutePath());
    }
    return service().openWithDesktop(info.absoluteFilePath());
}

}  // namespace pw::window::launcher
