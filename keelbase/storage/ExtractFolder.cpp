/*
 * Creates folders and files for archive entries, working from one root descriptor that open must
 * obtain first. An entry name goes through components, and the resulting parts go to makeFolders
 * or writeFile. Both descend with openFolder, which does not look for ".." again, so parts must
 * come from components.
 */
#include "keelbase/storage/ExtractFolder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace keelbase {

namespace {
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A write may take fewer bytes than asked, so the loop advances by what was taken. Zero counts as
// failure, or the loop might never end.
bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= n;
    }
    return true;
}
}  // namespace

ExtractFolder::~ExtractFolder()
{
    if (root_ >= 0) ::close(root_);
}

bool ExtractFolder::open(const QString& destPath)
{
    QString dest = destPath;
    // A lone "/" is kept: chopped, it would become empty and then mean the current folder.
    if (dest.endsWith(u'\\') || (dest.endsWith(u'/') && dest.size() > 1)) dest.chop(1);
    if (dest.isEmpty()) dest = QStringLiteral(".");
    if (dest.contains(QChar(0)) || !QDir().mkpath(dest)) return false;
    // The destination is the caller's own path: links on it are the caller's choice.
    root_ = ::open(QFile::encodeName(dest).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return root_ >= 0;
}

std::optional<QStringList> ExtractFolder::components(const QString& entryName)
{
    if (entryName.isEmpty() || entryName.contains(QChar(0)) || entryName.startsWith(u'/') ||
        entryName.startsWith(u'\\'))
        return std::nullopt;
    // Refuses "C:x" as well as "C:\x"; "1:x" passes, as no letter precedes the colon.
    if (entryName.size() >= 2 && entryName[1] == u':' && entryName[0].isLetter()) return std::nullopt;
    QStringList parts;
    for (const QString& part : entryName.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts)) {
        if (part == "..") return std::nullopt;
        if (part != ".") parts << part;
    }
    // Names such as "./" reach this point with no parts left.
    if (parts.isEmpty()) return std::nullopt;
    return parts;
}

int ExtractFolder::openFolder(const QStringList& parts, qsizetype count) const
{
    if (root_ < 0) return -1;
    // The duplicate lets the loop close each folder it leaves without closing root_. With count 0
    // it is itself the result, so callers always own what they get.
    int folder = ::fcntl(root_, F_DUPFD_CLOEXEC, 0);
    for (qsizetype i = 0; i < count && folder >= 0; ++i) {
        const QByteArray name = QFile::encodeName(parts[i]);
        // EEXIST may also mean a file or a link; the openat below then fails on it.
        if (::mkdirat(folder, name.constData(), 0755) != 0 && errno != EEXIST) {
            ::close(folder);
            return -1;
        }
        const int next = ::openat(folder, name.constData(), kFolderFlags);
        ::close(folder);
        folder = next;
    }
    return folder;
}

bool ExtractFolder::makeFolders(const QStringList& parts)
{
    const int folder = openFolder(parts, parts.size());
    if (folder < 0) return false;
    ::close(folder);
    return true;
}

bool ExtractFolder::writeFile(const QStringList& parts,
                              const std::function<qint64(char* buffer, qint64 capacity)>& read)
{
    if (parts.isEmpty()) return false;
    const int folder = openFolder(parts, parts.size() - 1);
    if (folder < 0) return false;
    QByteArray temp;
    int fd = -1;
    // Only a name clash is worth another random name; other errors end the attempts.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = ".pw-extract-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        fd = ::openat(folder, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    bool ok = fd >= 0;
    if (ok) {
        std::vector<char> buffer(64 * 1024);
        for (;;) {
            const qint64 n = read(buffer.data(), qint64(buffer.size()));
            if (n < 0) ok = false;
            // The order matters: at n <= 0 the loop ends before ok is assigned again, so a read
            // failure stays recorded.
            if (n <= 0 || !(ok = writeAll(fd, buffer.data(), n))) break;
        }
        // Stored owners and special mode bits are not taken over.
        ok = ok && ::fchmod(fd, 0644) == 0;
        // Close stands first so that it runs after a failure too, and its own error still prevents
        // the rename.
        ok = ::close(fd) == 0 && ok;
        // rename replaces a file or a link of that name; it never writes through one.
        ok = ok && ::renameat(folder, temp.constData(), folder, QFile::encodeName(parts.last()).constData()) == 0;
        if (!ok) ::unlinkat(folder, temp.constData(), 0);
    }
    ::close(folder);
    return ok;
}

}  // namespace keelbase
