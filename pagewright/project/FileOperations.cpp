#include "pagewright/project/FileOperations.h"

#include "keelbase/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pagewright::project::fileops {

namespace {

std::function<int(const QString&, const QString&)>& renamer()
{
    static std::function<int(const QString&, const QString&)> rename = keelbase::paths::renameNoReplace;
    return rename;
}

QString failed(const QString& path, const QString& why)
{
    return QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(path), why);
}

QString systemError(int error, const QString& path) { return failed(path, systemErrorText(error)); }

// Copies the bytes of an open file into a new temporary file beside the
// target; the temporary's name, or empty with the error set.
QByteArray copyBeside(int source, const QByteArray& target, mode_t mode, int& error)
{
    QByteArray temporary = target + ".XXXXXX";
    const int out = ::mkstemp(temporary.data());
    if (out < 0) {
        error = errno;
        return {};
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(source, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            ::close(out);
            ::unlink(temporary.constData());
            return {};
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                error = errno;
                ::close(out);
                ::unlink(temporary.constData());
                return {};
            }
            done += w;
        }
    }
    ::fchmod(out, mode & 07777);
    if (::fsync(out) != 0 || ::close(out) != 0) {
        error = errno;
        ::unlink(temporary.constData());
        return {};
    }
    return temporary;
}

}  // namespace

QString copyFile(const QString& from, const QString& to, bool overwrite)
{
    const QByteArray source = QFile::encodeName(from);
    const int in = ::open(source.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return systemError(errno, from);
    struct stat info {};
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(in);
        return failed(from, QStringLiteral("不是普通文件"));
    }
    ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
    const QByteArray target = QFile::encodeName(to);
    int error = 0;
    const QByteArray temporary = copyBeside(in, target, info.st_mode, error);
    ::close(in);
    if (temporary.isEmpty()) return systemError(error, to);
    if (overwrite) {
        if (::rename(temporary.constData(), target.constData()) == 0) return {};
        error = errno;
    } else {
        error = keelbase::paths::renameNoReplace(QFile::decodeName(temporary), to);
        if (error == 0) return {};
    }
    ::unlink(temporary.constData());
    return systemError(error, to);
}

QString copyFolder(const QString& from, const QString& to)
{
    const QByteArray target = QFile::encodeName(to);
    struct stat folder {};
    if (::stat(QFile::encodeName(from).constData(), &folder) != 0) return systemError(errno, from);
    if (::mkdir(target.constData(), (folder.st_mode & 07777) | S_IRWXU) != 0) return systemError(errno, to);
    const QDir dir(from);
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString source = dir.filePath(name);
        const QString copy = QDir(to).filePath(name);
        struct stat info {};
        if (::lstat(QFile::encodeName(source).constData(), &info) != 0) return systemError(errno, source);
        QString failed;
        if (S_ISLNK(info.st_mode)) {
            QByteArray link(info.st_size > 0 ? info.st_size + 1 : 4096, '\0');
            const ssize_t n = ::readlink(QFile::encodeName(source).constData(), link.data(), size_t(link.size()));
            if (n < 0) return systemError(errno, source);
            link.truncate(n);
            if (::symlink(link.constData(), QFile::encodeName(copy).constData()) != 0) return systemError(errno, copy);
        } else if (S_ISDIR(info.st_mode)) {
            failed = copyFolder(source, copy);
        } else if (S_ISREG(info.st_mode)) {
            failed = copyFile(source, copy, false);
        }
        if (!failed.isEmpty()) return failed;
    }
    return {};
}

QString rename(const QString& from, const QString& to)
{
    const int error = renamer()(from, to);
    return error == 0 ? QString() : systemError(error, to);
}

QString move(const QString& from, const QString& to)
{
    const int error = renamer()(from, to);
    if (error == 0) return {};
    if (error != EXDEV) return systemError(error, to);
    struct stat info {};
    if (::lstat(QFile::encodeName(from).constData(), &info) != 0) return systemError(errno, from);
    if (S_ISDIR(info.st_mode)) {
        if (QString failed = copyFolder(from, to); !failed.isEmpty()) {
            QDir(to).removeRecursively();
            return failed;
        }
        if (!QDir(from).removeRecursively()) return systemError(EACCES, from);
        return {};
    }
    if (QString failed = copyFile(from, to, false); !failed.isEmpty()) return failed;
    if (::unlink(QFile::encodeName(from).constData()) != 0) return systemError(errno, from);
    return {};
}

QString moveToTrash(const QString& path)
{
    QString inTrash;
    const bool moved = QFile::moveToTrash(path, &inTrash);
    if (!moved) return failed(path, QStringLiteral("无法放入回收站"));
    if (QDir::isAbsolutePath(inTrash)) return {};
    // Qt moves the item below the working folder when it cannot make the
    // trash ("files/NAME", its record in "info/NAME.trashinfo"): it comes
    // back at once and the deletion is refused.
    const QString record = QStringLiteral("info/%1.trashinfo").arg(QFileInfo(inTrash).fileName());
    if (keelbase::paths::renameNoReplace(QFileInfo(inTrash).absoluteFilePath(), path) == 0) {
        QFile::remove(record);
        QDir().rmdir(QStringLiteral("files"));
        QDir().rmdir(QStringLiteral("info"));
    }
    return failed(path, QStringLiteral("无法建立回收站"));
}

QString systemErrorText(int error)
{
    switch (error) {
        case ENOENT: return QStringLiteral("文件或文件夹不存在");
        case EACCES:
        case EPERM: return QStringLiteral("没有访问权限");
        case EEXIST: return QStringLiteral("已有同名的文件或文件夹");
        case ENOSPC: return QStringLiteral("磁盘空间不足");
        case EDQUOT: return QStringLiteral("超出了磁盘配额");
        case EROFS: return QStringLiteral("磁盘是只读的");
        case ENOTDIR: return QStringLiteral("路径中有一项不是文件夹");
        case EISDIR: return QStringLiteral("它是一个文件夹");
        case ENOTEMPTY: return QStringLiteral("文件夹不是空的");
        case ENAMETOOLONG: return QStringLiteral("名称太长");
        case EBUSY:
        case ETXTBSY: return QStringLiteral("文件正在使用中");
        case ELOOP: return QStringLiteral("链接嵌套太多");
        case EMFILE:
        case ENFILE: return QStringLiteral("打开的文件太多");
        case EXDEV: return QStringLiteral("不能跨磁盘移动");
        case EIO: return QStringLiteral("读写磁盘出错");
        case EINVAL: return QStringLiteral("操作无效");
        default: return QStringLiteral("系统错误 %1").arg(error);
    }
}

bool isSameOrInside(const QString& path, const QString& folder)
{
    const QString a = keelbase::paths::realFolder(path);
    const QString b = keelbase::paths::realFolder(folder);
    if (a.isEmpty() || b.isEmpty()) return false;
    return a == b || a.startsWith(b.endsWith(u'/') ? b : b + u'/');
}

void setRenameForTests(std::function<int(const QString& from, const QString& to)> rename)
{
    renamer() = rename ? std::move(rename) : std::function<int(const QString&, const QString&)>(
                                                 keelbase::paths::renameNoReplace);
}

}  // namespace pagewright::project::fileops
