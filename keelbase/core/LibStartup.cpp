#include "keelbase/core/LibStartup.h"

#include "keelbase/core/HTTPContext.h"
#include "keelbase/core/LibArchive.h"
#include "keelbase/core/ThreadState.h"
#include "platform/ClassRegistry.h"
#include "platform/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

#include <sys/stat.h>
#include <zlib.h>

namespace keelbase {

namespace {

// Each probe makes sure a library the other classes rely on answers; a
// failure is reported once and the set-up goes on.
void probeZlib()
{
    static const char text[] = "Keelbase zlib";  // 13 characters
    uLongf size = compressBound(sizeof text - 1);
    QByteArray out(qsizetype(size), '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text), sizeof text - 1,
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        qWarning("Keelbase: the zlib library does not compress; compressed package items will fail");
}

void probeArchive()
{
    const libarchive::Functions* f = libarchive::load();
    archive* a = f ? f->archive_read_new() : nullptr;
    const bool ok = a && f->archive_read_support_format_rar(a) == ARCHIVE_OK &&
                    f->archive_read_support_format_rar5(a) == ARCHIVE_OK;
    if (a) f->archive_read_free(a);
    if (!ok) qWarning("Keelbase: the archive library cannot read RAR archives; RAR extraction will fail");
}

void probeSocketControl()
{
    pw::Ref<pw::Object> control;
    try {
        control = pw::ClassRegistry::create(QString::fromUtf16(kLibraryTitle), QStringLiteral("Winsock"));
    } catch (const pw::Error&) {
    }
    if (!control) qWarning("Keelbase: no socket control (\"Winsock\") can be created; socket mode will fail");
}

void runSetup(const QString& mainPath)
{
    QString temporary = QDir(mainPath).filePath(QStringLiteral("Temporary"));
    if (!QFileInfo(temporary).isDir() && ::mkdir(QFile::encodeName(temporary).constData(), 0700) != 0)
        qWarning("Keelbase: cannot create the folder %s", qPrintable(temporary));
    probeZlib();
    probeArchive();
    if (staticInstance<HTTPContext>()->IsInSocketMode()) probeSocketControl();
}

QString withoutTrailingSeparators(QString path)
{
    while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\'))) path.chop(1);
    return path;
}

}  // namespace

void setMainPath(const QString& value)
{
    ThreadState& state = ThreadState::current();
    if (!state.mainPath.isEmpty()) return;
    state.mainPath = value;
    if (value.isEmpty()) return;

    QFileInfo info(value);
    QString path = value;
    if (info.isDir()) {
        // a folder, whatever its name ends in, stays itself
    } else if (info.isFile()) {
        path = info.path();  // the program file: take its folder
    } else if (value.right(3).compare(u"exe", Qt::CaseInsensitive) == 0) {
        qsizetype cut = std::max(value.lastIndexOf(u'\\'), value.lastIndexOf(u'/'));
        if (cut < 0) pw::raise(pw::err::kInvalidCall, QStringLiteral("Lib.MainPath"));
        path = value.left(cut);
    }
    state.mainPath = withoutTrailingSeparators(path);
    runSetup(state.mainPath);
}

}  // namespace keelbase
