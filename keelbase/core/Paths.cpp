#include "keelbase/core/Paths.h"

#include "keelbase/core/ThreadState.h"

#include <QStringDecoder>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

namespace keelbase::paths {

Fd::~Fd()
{
    if (fd >= 0) ::close(fd);
}

namespace {

bool hasDrive(const QString& path) { return path.size() >= 2 && path[0].isLetter() && path[1] == u':'; }

bool isSeparator(QChar c) { return c == u'/' || c == u'\\'; }

bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

// Whether the clean path lies below the clean folder (not the folder itself).
bool isInside(const QString& path, const QString& folder)
{
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    return path.startsWith(prefix) && path.size() > prefix.size();
}

// The clean path with every symbolic link resolved as far as the path
// exists, the part that does not exist yet appended as it is. Nothing when
// an existing part cannot be resolved: a dangling link (which a write would
// follow out of the folder), a loop, or a folder that may not be searched.
std::optional<QString> resolved(const QString& path)
{
    QString head = path;
    QString rest;
    for (;;) {
        const QByteArray name = QFile::encodeName(head);
        if (char* real = ::realpath(name.constData(), nullptr)) {
            const QString done = QFile::decodeName(real);
            std::free(real);
            return QDir::cleanPath(done + rest);
        }
        struct stat info {};
        if (::lstat(name.constData(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR)) return std::nullopt;
        if (head == u"/" || head == u".") return std::nullopt;
        const qsizetype slash = head.lastIndexOf(u'/');
        rest.prepend(slash < 0 ? u'/' + head : head.mid(slash));
        head = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : head.left(slash);
    }
}

}  // namespace

bool isAbsoluteStored(const QString& stored)
{
    return hasDrive(stored) || (!stored.isEmpty() && isSeparator(stored[0]));
}

QString toLocal(const QString& stored)
{
    QString local = stored;
    local.replace(u'\\', u'/');
    if (hasDrive(local)) {
        local.remove(0, 2);
        if (!local.startsWith(u'/')) local.prepend(u'/');
    }
    return local;
}

QString toStored(const QString& local)
{
    QString stored = local;
    stored.replace(u'/', u'\\');
    return stored;
}

QString confinedLocal(const QString& folder, const QString& stored)
{
    if (folder.isEmpty() || stored.isEmpty() || isAbsoluteStored(stored) || stored.contains(QChar(0))) return {};
    const QString root = QDir::cleanPath(folder);
    const QString joined = QDir::cleanPath(root + u'/' + toLocal(stored));
    if (!isInside(joined, root)) return {};
    // Symbolic links inside the folder may point out of it.
    const std::optional<QString> realJoined = resolved(joined);
    if (!realJoined) return {};
    // A resolved path holds no link, so when it lies under the folder as
    // written, the folder is its own resolved form: no second resolve.
    if (isInside(*realJoined, root)) return joined;
    const std::optional<QString> realRoot = resolved(root);
    return realRoot && isInside(*realJoined, *realRoot) ? joined : QString();
}

namespace {
// A peer's URL path as a clean relative path ("a/b"); empty when refused (see peerPathUnder).
// One pass over the segments: this runs for every file a server sends.
QString peerRelative(const QString& urlPath)
{
    QString path;
    if (!urlPath.contains(u'%') && QtPrivate::isAscii(QStringView(urlPath))) {
        path = urlPath;  // decodes to itself
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        path = utf8(QByteArray::fromPercentEncoding(urlPath.toUtf8()));
        if (utf8.hasError()) return {};
    }
    const QStringView rest = QStringView(path).mid(!path.isEmpty() && isSeparator(path[0]) ? 1 : 0);
    if (!rest.isEmpty() && isSeparator(rest[0])) return {};
    // Either slash separates.
    QString kept;
    kept.reserve(rest.size());
    qsizetype start = 0;
    while (start <= rest.size()) {
        qsizetype end = start;
        while (end < rest.size() && !isSeparator(rest[end])) ++end;
        const QStringView segment = rest.mid(start, end - start);
        start = end + 1;
        if (segment.isEmpty()) continue;
        if (segment == u"." || segment == u".." || segment.contains(QChar(0)) || segment.contains(u':')) return {};
        if (!kept.isEmpty()) kept += u'/';
        kept += segment;
    }
    return kept;
}

// A home folder's clean form and its name for the kernel, kept for the last
// one asked on this thread: the same folder comes with every request.
struct HomeNames {
    QString home, clean;
    QByteArray encoded;
};
const HomeNames& homeNames(const QString& home)
{
    thread_local HomeNames last;
    if (last.home != home) {
        last.home = home;
        last.clean = QDir::cleanPath(home);
        last.encoded = QFile::encodeName(home);
    }
    return last;
}

int openForReading(const QByteArray& name) { return ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }
}  // namespace

QString peerPathUnder(const QString& home, const QString& urlPath)
{
    if (home.isEmpty()) return {};
    const QString relative = peerRelative(urlPath);
    return relative.isEmpty() ? QString() : confinedLocal(home, relative);
}

int openPeerFileUnder(const QString& home, const QString& urlPath, QString* local)
{
    if (home.isEmpty()) return -1;
    const QString relative = peerRelative(urlPath);
    if (relative.isEmpty()) return -1;
    // Opened anew each time: a folder held open would miss a link on the
    // way to it changed meanwhile.
    const HomeNames& names = homeNames(home);
    const Fd folder(::open(names.encoded.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0) return -1;
    open_how how{};
    how.flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH;
    const QByteArray name = QFile::encodeName(relative);
    const int fd = int(::syscall(SYS_openat2, folder.fd, name.constData(), &how, sizeof how));
    if (fd >= 0 || (errno != ENOSYS && errno != EXDEV && errno != EAGAIN && errno != EPERM)) {
        // relative is clean: joined to the clean folder, the whole is clean.
        if (fd >= 0 && local)
            *local = names.clean == u"."          ? relative
                     : names.clean.endsWith(u'/') ? names.clean + relative
                                                  : names.clean + u'/' + relative;
        return fd;
    }
    // Refused by the kernel (EPERM: a filter that forbids the call), not
    // missing: the path's links are resolved and checked here.
    const QString path = confinedLocal(home, relative);
    if (path.isEmpty()) return -1;
    if (local) *local = path;
    return openForReading(QFile::encodeName(path));
}

QString realFolder(const QString& local)
{
    if (local.isEmpty()) return {};
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(local));
    return resolved(absolute).value_or(absolute);
}

std::optional<QByteArray> readRegularFile(const QString& localPath, qint64 maxSize)
{
    if (localPath.isEmpty() || localPath.contains(QChar(0))) return std::nullopt;
    // Non-blocking, so that a FIFO cannot hold the open; the type is checked
    // on the open file itself.
    Fd file(openForReading(QFile::encodeName(localPath)));
    struct stat info {};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    if (info.st_size < 0 || info.st_size > maxSize) return std::nullopt;
    QByteArray bytes;
    bytes.resize(qsizetype(info.st_size));
    qint64 done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::read(file.fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;  // the file shrank meanwhile
        done += n;
    }
    bytes.truncate(qsizetype(done));
    return bytes;
}

namespace {

// Writes a new temporary file beside target (mode as given) through fill,
// which gets its descriptor, and flushes it to disk; its name, or empty on
// failure.
QByteArray writeTemporaryBeside(const QByteArray& target, mode_t mode, const std::function<bool(int fd)>& fill)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : target.left(slash + 1);
    const QByteArray name = slash < 0 ? target : target.mid(slash + 1);
    QByteArray temporary = folder + (slash < 0 ? "/." : ".") + name + ".XXXXXX";
    Fd file(::mkstemp(temporary.data()));
    if (file.fd < 0) return {};
    ::fchmod(file.fd, mode);
    bool ok = fill(file.fd) && ::fsync(file.fd) == 0;
    ok = ::close(std::exchange(file.fd, -1)) == 0 && ok;
    if (ok) return temporary;
    ::unlink(temporary.constData());
    return {};
}

QByteArray writeTemporaryBeside(const QByteArray& target, const QByteArray& bytes, mode_t mode)
{
    return writeTemporaryBeside(target, mode, [&](int fd) { return writeAll(fd, bytes.constData(), bytes.size()); });
}

// Copies the size bytes of the regular file in into out, a block at a time;
// the holes the file system reports are skipped and stay holes.
bool copyContent(int in, int out, off_t size)
{
    constexpr size_t kBlock = 1 << 20;
    std::unique_ptr<char[]> block(new char[kBlock]);
    off_t at = 0;
    while (at < size) {
        off_t data = ::lseek(in, at, SEEK_DATA);
        if (data < 0) {
            if (errno != ENXIO) data = at;  // no hole reporting: copy everything
            else break;                     // only a hole is left
        }
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0) hole = size;
        hole = std::min(hole, size);
        if (::lseek(in, data, SEEK_SET) < 0 || ::lseek(out, data, SEEK_SET) < 0) return false;
        for (off_t left = hole - data; left > 0;) {
            const ssize_t n = ::read(in, block.get(), size_t(std::min<off_t>(left, kBlock)));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0 || !writeAll(out, block.get(), n)) return false;
            left -= n;
        }
        at = hole;
    }
    return ::ftruncate(out, size) == 0;
}

bool isWritableTarget(const QString& localPath)
{
    return !localPath.isEmpty() && !localPath.contains(QChar(0)) && !localPath.endsWith(u'/');
}

}  // namespace

bool writeFileAtomically(const QString& localPath, const QByteArray& bytes)
{
    if (!isWritableTarget(localPath)) return false;
    const QByteArray target = QFile::encodeName(localPath);
    struct stat old {};
    const bool replaces = ::stat(target.constData(), &old) == 0;
    if (replaces && !S_ISREG(old.st_mode)) return false;

    const QByteArray temporary = writeTemporaryBeside(target, bytes, replaces ? (old.st_mode & 07777) : 0644);
    if (temporary.isEmpty()) return false;
    const bool ok = ::rename(temporary.constData(), target.constData()) == 0;
    if (!ok) ::unlink(temporary.constData());
    return ok;
}

bool copyFileAtomically(const QString& sourcePath, const QString& localPath)
{
    if (!isWritableTarget(localPath) || sourcePath.isEmpty() || sourcePath.contains(QChar(0))) return false;
    // Non-blocking, so that a FIFO cannot hold the open; the type is checked
    // on the open file itself.
    Fd in(::open(QFile::encodeName(sourcePath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat source {};
    if (in.fd < 0 || ::fstat(in.fd, &source) != 0 || !S_ISREG(source.st_mode)) return false;
    const QByteArray target = QFile::encodeName(localPath);
    struct stat old {};
    const bool replaces = ::stat(target.constData(), &old) == 0;
    if (replaces && !S_ISREG(old.st_mode)) return false;
    const QByteArray temporary = writeTemporaryBeside(target, replaces ? (old.st_mode & 07777) : 0644,
                                                      [&](int out) { return copyContent(in.fd, out, source.st_size); });
    if (temporary.isEmpty()) return false;
    const bool ok = ::rename(temporary.constData(), target.constData()) == 0;
    if (!ok) ::unlink(temporary.constData());
    return ok;
}

namespace {
int renameBytesNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return 0;
    return errno;
}
}  // namespace

NewFileResult writeNewFile(const QString& localPath, const QByteArray& bytes)
{
    if (!isWritableTarget(localPath)) return NewFileResult::Failed;
    const QByteArray target = QFile::encodeName(localPath);
    struct stat old {};
    if (::lstat(target.constData(), &old) == 0) return NewFileResult::Exists;

    const QByteArray temporary = writeTemporaryBeside(target, bytes, 0644);
    if (temporary.isEmpty()) return NewFileResult::Failed;
    // Never replaces what appeared at the target meanwhile.
    const int error = renameBytesNoReplace(temporary, target);
    if (error == 0) return NewFileResult::Written;
    ::unlink(temporary.constData());
    return error == EEXIST ? NewFileResult::Exists : NewFileResult::Failed;
}

int renameNoReplace(const QString& from, const QString& to)
{
    return renameBytesNoReplace(QFile::encodeName(from), QFile::encodeName(to));
}

namespace {
// A folder only this user can enter: a real folder (no link), owned by the
// user, with no rights for others. A missing one is made when asked.
bool isPrivateFolder(const QString& path, bool make)
{
    const QByteArray local = QFile::encodeName(path);
    if (make) ::mkdir(local.constData(), 0700);
    struct stat info {};
    if (::lstat(local.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return false;
    return (info.st_mode & 077) == 0 || ::chmod(local.constData(), 0700) == 0;
}
}  // namespace

QString privateTempFolder()
{
    const QString mainPath = ThreadState::current().mainPath;
    if (!mainPath.isEmpty()) {
        const QString made = QDir(mainPath).filePath(QStringLiteral("Temporary"));
        if (isPrivateFolder(made, false)) return made + u'/';
    }
    const QString own = QDir(QDir::tempPath()).filePath(QStringLiteral("pagewright-%1").arg(::getuid()));
    return isPrivateFolder(own, true) ? own + u'/' : QString();
}

QString dataRoot(const QString& programDir)
{
    const QString dir = programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir;
    const QFileInfo beside(QDir(dir).filePath(QStringLiteral("Files")));
    if (beside.isDir() && beside.isWritable()) return beside.filePath();
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty()) data = QDir::home().filePath(QStringLiteral(".local/share"));
    return QDir(data).filePath(QStringLiteral("pagewright"));
}

}  // namespace keelbase::paths
