#include "keelbase/storage/QoFileStream.h"

#include "keelbase/core/ThreadState.h"
#include "keelbase/storage/modSysFuncs.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <mutex>
#include <vector>

namespace keelbase {

using pw::Variant;

// The open files of one thread by handle number; -1 marks a free number.
// Number 0 is never handed out: it means "closed". A stream keeps the table
// of the thread that opened it and frees its number there, so a stream that
// ends on another thread leaves no stale number behind; sharing keeps the
// table for as long as a stream needs it, after its thread's state ended
// too, and the table's own lock orders the opener's and the closer's uses.
struct OpenFileTable {
    std::mutex mutex;
    std::vector<int> files{-1};
};

namespace {

const pw::ClassRegistration fileStreamClass{"Keelbase", "QoFileStream",
                                            [] { return pw::Ref<pw::Object>(pw::makeRef<QoFileStream>()); }};

int16_t takeHandle(OpenFileTable& table, int fd)
{
    std::lock_guard lock(table.mutex);
    std::vector<int>& files = table.files;
    for (size_t i = 1; i < files.size(); ++i)
        if (files[i] < 0) {
            files[i] = fd;
            return static_cast<int16_t>(i);
        }
    if (files.size() > size_t(INT16_MAX)) return 0;
    files.push_back(fd);
    return static_cast<int16_t>(files.size() - 1);
}

void freeHandle(OpenFileTable& table, int16_t handle)
{
    std::lock_guard lock(table.mutex);
    table.files[size_t(handle)] = -1;
}

// The runtime's file errors for a failed system call.
[[noreturn]] void raiseFileError(int error)
{
    const QString source = QStringLiteral("Keelbase");
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG: pw::raise(61, source, QStringLiteral("Disk full"));
        case EBADF:
        case EACCES:
        case EPERM:
        case EROFS: pw::raise(75, source, QStringLiteral("Path/File access error"));
        default: pw::raise(57, source, QStringLiteral("Device I/O error"));
    }
}

// The share mode as a lock on the whole file, held by this open file
// description: other openers, in this process or another, are refused by it.
bool lockForShare(int fd, int32_t share, bool readOnly)
{
    struct flock lock {};
    // A read-only descriptor can hold only a shared lock; its opener cannot
    // write, so sharing the file is safe.
    lock.l_type = share == qoShareDenyNone || readOnly ? F_RDLCK : F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
    // A file system without locks cannot enforce share modes; open unlocked
    // there rather than never.
    return errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP;
}

QString trimSpaces(const QString& text)
{
    qsizetype first = 0, end = text.size();
    while (first < end && text[first] == u' ') ++first;
    while (end > first && text[end - 1] == u' ') --end;
    return text.mid(first, end - first);
}

// Files that run code when "opened": never handed to the desktop unasked.
bool runsCode(const QString& absolutePath)
{
    const QFileInfo info(absolutePath);
    if (info.isExecutable()) return true;
    static const char* const kRunnableTypes[] = {
        "application/x-executable",
        "application/x-sharedlib",
        "application/x-pie-executable",
        "application/x-shellscript",
        "application/x-desktop",
        "application/x-ms-dos-executable",
        "application/x-msdownload",
        "application/x-msi",
        "application/x-java-archive",
        "application/vnd.appimage",
        "application/x-bat",
        "application/x-perl",
        "text/x-python",
        "text/x-python3",
        "application/x-ruby",
        "application/javascript",
        "text/javascript",
        "application/x-ms-shortcut",
    };
    const QMimeType type = QMimeDatabase().mimeTypeForFile(absolutePath);
    for (const char* name : kRunnableTypes)
        if (type.inherits(QString::fromLatin1(name))) return true;
    static const QStringList kRunnableSuffixes{"sh",  "bash", "zsh", "csh", "py",  "pl",  "rb",      "js",
                                               "exe", "com",  "bat", "cmd", "msi", "jar", "desktop", "appimage",
                                               "run", "bin",  "lnk", "vbs", "ps1", "scr"};
    return kRunnableSuffixes.contains(info.suffix(), Qt::CaseInsensitive);
}

QoFileStream::LaunchConfirmation& launchConfirmation()
{
    static QoFileStream::LaunchConfirmation confirm;
    return confirm;
}

QoFileStream::DocumentOpener& documentOpener()
{
    static QoFileStream::DocumentOpener opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return opener;
}

}  // namespace

int fileDescriptorOf(int16_t handle)
{
    const std::shared_ptr<OpenFileTable> table = threadTable<OpenFileTable>();
    std::lock_guard lock(table->mutex);
    return handle > 0 && size_t(handle) < table->files.size() ? table->files[size_t(handle)] : -1;
}

QoFileStream::~QoFileStream() { CloseIt(); }

bool QoFileStream::OpenIt(const V& sFile, const V& Share)
{
    CloseIt();
    QString path = sFile.isMissing() ? QString() : trimSpaces(sFile.toString());
    if (path.isEmpty()) path = path_;
    const int32_t share = Share.isMissing() ? qoShareExclusive : Share.toLong();
    if (share < qoShareExclusive || share > qoShareDenyNone) return false;
    if (path.isEmpty() || path.contains(QChar(0))) return false;

    const QByteArray name = QFile::encodeName(path);
    bool readOnly = false;
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        readOnly = true;
    }
    if (fd < 0) return false;

    struct stat entry {};
    std::shared_ptr<OpenFileTable> table = threadTable<OpenFileTable>();
    const int16_t handle = ::fstat(fd, &entry) == 0 && S_ISREG(entry.st_mode) && lockForShare(fd, share, readOnly)
                               ? takeHandle(*table, fd)
                               : 0;
    if (handle == 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    handle_ = handle;
    table_ = std::move(table);
    path_ = path;
    return true;
}

void QoFileStream::CloseIt()
{
    if (fd_ < 0) return;
    freeHandle(*table_, handle_);
    table_.reset();
    ::close(fd_);
    fd_ = -1;
    handle_ = 0;
    path_.clear();
}

int64_t QoFileStream::sizeNow()
{
    struct stat entry {};
    if (::fstat(fd_, &entry) != 0) raiseFileError(errno);
    return entry.st_size;
}

int64_t QoFileStream::offsetNow()
{
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0) raiseFileError(errno);
    return at;
}

void QoFileStream::seekTo(int32_t position)
{
    // An empty file keeps offset 0, so its first bytes always go to the start.
    if (sizeNow() == 0) return;
    if (::lseek(fd_, position, SEEK_SET) < 0) raiseFileError(errno);
}

int32_t QoFileStream::readHere(char* out, int32_t count)
{
    int32_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd_, out + done, size_t(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) raiseFileError(errno);
        if (n == 0) break;  // the file shrank under us
        done += int32_t(n);
    }
    return done;
}

void QoFileStream::writeHere(const char* data, int32_t count)
{
    int32_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, data + done, size_t(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) raiseFileError(n < 0 ? errno : EIO);
        done += int32_t(n);
    }
}

QByteArray QoFileStream::wholeContent()
{
    const int32_t size = streamdetail::checked(sizeNow());
    if (::lseek(fd_, 0, SEEK_SET) < 0) raiseFileError(errno);
    QByteArray out(size, Qt::Uninitialized);
    out.truncate(readHere(out.data(), size));
    return out;
}

void QoFileStream::Launch()
{
    if (!modSysFuncs::FileExists(path_)) return;
    // Absolute before Qt sees it: a leading ":" would name a resource.
    const QString absolute = path_.startsWith(u'/') ? path_ : QDir::currentPath() + u'/' + path_;
    if (runsCode(absolute)) {
        const LaunchConfirmation& confirm = launchConfirmation();
        if (!confirm || !confirm(absolute)) return;
    }
    if (const DocumentOpener& open = documentOpener()) open(QUrl::fromLocalFile(absolute));
}

QoFileStream::LaunchConfirmation QoFileStream::setLaunchConfirmation(LaunchConfirmation confirm)
{
    return std::exchange(launchConfirmation(), std::move(confirm));
}

QoFileStream::DocumentOpener QoFileStream::setDocumentOpener(DocumentOpener opener)
{
    return std::exchange(documentOpener(), std::move(opener));
}

const pw::MemberTable* QoFileStream::memberTable() const
{
    using pw::bind::member;
    using S = QoFileStream;
    static const pw::MemberTable& table = pw::permanentTable([] {
        pw::MemberTable t;
        t.method("Launch", member(&S::Launch))
            .method("OpenIt", member(&S::OpenIt))
            .method("CloseIt", member(&S::CloseIt));
        addStreamMembers(t, {"CanRead", "CanWrite"});
        t.get("Handle", member(&S::Handle)).get("Path", member(&S::Path));
        addStreamMembers(
            t, {"IsOpen",      "ReadLine",        "Mid",         "ReadVariant",   "WriteVariant", "ReadByte",
                "ReadInteger", "ReadBoolean",     "ReadSingle",  "ReadDate",      "ReadDouble",   "ReadCurrency",
                "ReadString",  "ReadLong",        "ReadBlock",   "WriteByte",     "WriteInteger", "WriteBoolean",
                "WriteSingle", "WriteDate",       "WriteDouble", "WriteCurrency", "WriteString",  "WriteLong",
                "WriteBlock",  "WriteFromStream", "MoveTo",      "SeekPosition",  "IsOutOfRange", "Length",
                "Position",    "ReadChunk",       "WriteChunck", "ToArray"});
        t.method("ToIStream", member(&S::ToIStream));
        return t;
    }());
    return &table;
}

}  // namespace keelbase
