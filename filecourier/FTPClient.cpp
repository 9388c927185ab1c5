/*
 * Fetches files from a remote store into a local cache folder, uploads files from a user folder,
 * and passes folder operations on as remote calls. Start must succeed first, since it sets the
 * folders and the connection that the rest share. A fetch compares modification times and
 * downloads in numbered chunks when there is no copy or the times differ. It then records the copy
 * in a process-wide set, which the cache clean-up consults before it removes anything.
 */
#include "filecourier/FTPClient.h"

#include "filecourier/ChunkFormat.h"
#include "keelbase/client/RemoteCallClient.h"
#include "keelbase/client/WebServiceClient.h"
#include "keelbase/storage/CacheName.h"
#include "keelbase/storage/StoreText.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <mutex>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filecourier {

namespace {
// The elements of a result or argument array, as a text array.
pw::Variant textsArray(const pw::Variant& value)
{
    return keelbase::storeText::textArray(keelbase::storeText::textsOf(value));
}
}  // namespace

namespace {
const pw::ClassRegistration clientClass{"Filecourier", "FTPClient",
                                        [] { return pw::Ref<pw::Object>(pw::makeRef<FTPClient>()); }};

// These two names go with every remote call to pick the library and class that answer it, so they
// must match what the store's side registers.
const QString kLibraryFile = QStringLiteral("Filecourier.dll");
const QString kStoreClass = QStringLiteral("FTP");

QString source() { return QString::fromUtf16(FTPClient::kSource); }

[[noreturn]] void raiseFetchFailed() { pw::raise(1005, QString(), QStringLiteral("获取文件失败")); }

QByteArray nameOf(const QString& local) { return QFile::encodeName(local); }

// The cache names this run handed out: never removed by the bound.
struct HandedOut {
    std::mutex mutex;
    // Looked up by exact text, so the path a fetch records and the path keepCacheBound builds from
    // a folder entry must be spelled alike.
    std::set<QString> paths;
};
HandedOut& handedOut()
{
    // Allocated once and never destroyed, so a client that is still working while the program
    // exits does not meet a dead mutex or set.
    static HandedOut* set = new HandedOut;
    return *set;
}

bool isUnreachable(int32_t number)
{
    return number == keelbase::qoWSInvokeErrCannotConnectToRemoteHost || number == keelbase::qoWSInvokeErrNetWorkErr ||
           number == keelbase::qoWSInvokeErrConnectionIsOverTime;
}

// A folder as one clean absolute path, "" for an empty text or "\".
QString folderOf(const QString& path)
{
    if (path.isEmpty() || path == u"\\") return {};
    // The clean form has no trailing slash, which the upload relies on when it appends "/" to the
    // user folder for its prefix test.
    return QDir::cleanPath(QDir(path).absolutePath());
}

// Closes its descriptor on every way out, including a raised error. It must not be copied, because
// both copies would close the same number.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
};

bool writeAll(int fd, const char* data, int64_t count)
{
    // A write may take fewer bytes than asked, so the rest is offered again until none is left. A
    // count of 0 succeeds without writing.
    while (count > 0) {
        const ssize_t n = ::write(fd, data, size_t(count));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        count -= n;
    }
    return true;
}

}  // namespace

FTPClient::FTPClient() : identity_(keelbase::RemoteCallClient::newIdentity()) {}

FTPClient::~FTPClient() = default;

int32_t FTPClient::PtrCn() const
{
    return client_ ? keelbase::RemoteCallClient::identityOf(client_->abortHandle()) : 0;
}

pw::Variant FTPClient::Aboart()
{
    if (client_) client_->Abort();
    return {};
}

void FTPClient::ReConnect()
{
    if (client_) client_->Reconnect(kCallTimeoutSeconds);
}

void FTPClient::Start(const QString& sCachePath, const QString& sUserPath, const QString& sHost, int32_t lPort)
{
    struct stat info {};
    // A cache path that is not an existing folder makes Start return silently with all members as
    // they were. On a new client that leaves client_ null, so GetFile answers "" and remote calls
    // raise kObjectNotSet.
    if (sCachePath.isEmpty() || ::stat(nameOf(sCachePath).constData(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
    cacheFolder_ = folderOf(sCachePath);
    userFolder_ = folderOf(sUserPath);
    host_ = sHost;
    port_ = lPort;
    client_ = pw::makeRef<keelbase::RemoteCallClient>();
    client_->Setup(sHost, lPort, true);
}

pw::Variant FTPClient::call(const QString& method, const pw::Args& args, bool connectedTest)
{
    if (!client_) pw::raise(pw::err::kObjectNotSet, source());
    // With connectedTest a dropped connection is renewed before the call. The chunk calls of a
    // download pass false and go straight out on the connection as it stands.
    if (connectedTest && !client_->Connected()) client_->Reconnect(kCallTimeoutSeconds);
    return client_->Call(kLibraryFile, kStoreClass, method, kCallTimeoutSeconds, args);
}

// Marks a copy as just used, on disk and in this run's set. The modification time is deliberately
// left out of the update, because GetFile compares it with the store's time to tell whether the
// copy is current.
void FTPClient::handOut(const QString& cachePath)
{
    // The access time orders the copies for the bound, whatever the mount's
    // own rule for access times.
    const timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
    ::utimensat(AT_FDCWD, nameOf(cachePath).constData(), times, AT_SYMLINK_NOFOLLOW);
    HandedOut& h = handedOut();
    std::lock_guard lock(h.mutex);
    h.paths.insert(cachePath);
}

void FTPClient::forgetHandedOut()
{
    HandedOut& h = handedOut();
    std::lock_guard lock(h.mutex);
    h.paths.clear();
}

QString FTPClient::GetFile(const QString& sFile)
{
    if (!client_) return {};
    const QString cachePath = keelbase::cacheName::pathIn(cacheFolder_, host_, port_, sFile);
    struct stat info {};
    // lstat does not follow links, so a symbolic link or a folder under the cache name does not
    // count as a copy and leads to a download.
    if (::lstat(nameOf(cachePath).constData(), &info) == 0 && S_ISREG(info.st_mode)) {
        QString remoteTime;
        bool answered = true;
        try {
            remoteTime = call(QStringLiteral("GetFileLastWriteTime"), {pw::Variant(sFile)}).toString();
        } catch (const pw::Error& e) {
            // Tested before the unreachable numbers, so that an aborted call is never answered
            // with the cached copy.
            if (client_->lastCallAborted()) throw;  // the caller's abort ends the fetch
            if (isUnreachable(e.number())) {
                handOut(cachePath);
                return cachePath;
            }
            answered = false;  // the store's own refusal: download, and fail as that fails
        }
        // Whole seconds must be equal; a newer copy is not good enough. With a copy stamped
        // 1700000000 and a store time of 1699999000, the file is downloaded again, so a file put
        // back to an older version is picked up too.
        if (answered && keelbase::storeText::readTimeText(remoteTime) == int64_t(info.st_mtim.tv_sec)) {
            handOut(cachePath);
            return cachePath;
        }
    }
    download(sFile, cachePath);
    // Recorded before the clean-up below runs, so the copy about to be returned cannot be one of
    // those removed.
    handOut(cachePath);
    if (userFolder_.isEmpty()) keepCacheBound();
    return cachePath;
}

QString FTPClient::download(const QString& sFile, const QString& cachePath)
{
    // A private file of its own beside the copy, renamed over it once whole.
    QString temp;
    Fd file;
    // O_EXCL refuses a name that already exists, so each attempt draws a new random one. After 16
    // failures, for whatever cause, the fetch raises a path access error.
    for (int attempt = 0; attempt < 16 && file.fd < 0; ++attempt) {
        // The temporary file lies in the cache folder itself, because rename replaces a file in
        // one step only within the same file system.
        temp = cacheFolder_ + QStringLiteral("/.") + QFileInfo(cachePath).fileName() + u'.' +
               QString::number(QRandomGenerator::system()->generate64(), 16) + QStringLiteral(".download");
        file.fd = ::open(nameOf(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (file.fd < 0) pw::raise(pw::err::kPathFileAccess, source(), pw::standardErrorText(pw::err::kPathFileAccess));
    try {
        int64_t total = 0;
        for (int32_t n = 0;; ++n) {
            // The chunk number travels as a 16-bit integer, so 32767 is the last one that can be
            // asked for.
            if (n > INT16_MAX) pw::raise(pw::err::kOverflow);
            const QByteArray chunk = call(QStringLiteral("GetFile"), {pw::Variant(sFile), pw::Variant(int16_t(n))},
                                          false)
                                         .toBytes();
            const std::optional<chunks::Parsed> parsed = chunks::parse(chunk);
            if (!parsed) raiseFetchFailed();
            total += parsed->dataBytes;
            // Checked before the chunk is written, so the temporary file never grows past the
            // limit. A file of exactly maxFileBytes_ still passes.
            if (total > maxFileBytes_) raiseFetchFailed();
            // Only the first dataBytes bytes of the chunk are file content; whatever follows them
            // stays out of the file.
            if (!writeAll(file.fd, chunk.constData(), parsed->dataBytes))
                pw::raise(pw::err::kPathFileAccess, source(), pw::standardErrorText(pw::err::kPathFileAccess));
            if (parsed->last) {
                // Stamped after the last write, since writing would set the modification time
                // anew. This stamp is what the next GetFile compares. Without a time in the chunk
                // the file keeps its local write time.
                if (parsed->utcSeconds) {
                    const timespec times[2] = {{0, UTIME_NOW}, {time_t(*parsed->utcSeconds), 0}};
                    ::futimens(file.fd, times);
                }
                // The data is forced to disk before the rename, so that a crash cannot leave the
                // cache name pointing at a file whose content was not yet written.
                if (::fsync(file.fd) != 0 || ::rename(nameOf(temp).constData(), nameOf(cachePath).constData()) != 0)
                    pw::raise(pw::err::kPathFileAccess, source(), pw::standardErrorText(pw::err::kPathFileAccess));
                return cachePath;
            }
        }
    } catch (...) {
        ::unlink(nameOf(temp).constData());
        throw;
    }
}

void FTPClient::keepCacheBound()
{
    struct Copy {
        QString path;
        int64_t bytes;
        timespec accessed;
    };
    std::vector<Copy> copies;
    int64_t total = 0;
    if (DIR* dir = ::opendir(nameOf(cacheFolder_).constData())) {
        while (dirent* e = ::readdir(dir)) {
            const QString name = QFile::decodeName(e->d_name);
            // Files with other names in the folder are neither counted nor removed.
            if (!keelbase::cacheName::isCacheFileName(name)) continue;
            const QString path = cacheFolder_ + u'/' + name;
            struct stat info {};
            if (::lstat(nameOf(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
            copies.push_back({path, int64_t(info.st_size), info.st_atim});
            total += int64_t(info.st_size);
        }
        ::closedir(dir);
    }
    if (total <= cacheBoundBytes_) return;
    // Oldest access first, with nanoseconds deciding between copies used in the same second.
    std::sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
        return a.accessed.tv_sec != b.accessed.tv_sec ? a.accessed.tv_sec < b.accessed.tv_sec
                                                       : a.accessed.tv_nsec < b.accessed.tv_nsec;
    });
    HandedOut& h = handedOut();
    // Held through the whole removal, so no other thread can record a copy between the lookup and
    // the unlink.
    std::lock_guard lock(h.mutex);
    for (const Copy& copy : copies) {
        if (total <= cacheBoundBytes_) break;
        // A skipped copy still counts in the total, so the folder can stay above the bound. With a
        // bound of 100 and copies of 50, 40 and 30, oldest first, removing the 50 leaves 70 and
        // ends the loop. If the 50 was handed out, the 40 goes instead, leaving 80.
        if (h.paths.count(copy.path)) continue;
        if (::unlink(nameOf(copy.path).constData()) == 0) total -= copy.bytes;
    }
}

bool FTPClient::UpLoadFileFullName(const QString& sFile)
{
    // Folds ".." parts before the prefix test below: with user folder /u/me, the path
    // /u/me/../x.txt becomes /u/x.txt and is refused.
    const QString local = QDir::cleanPath(QDir(sFile).absolutePath());
    struct stat info {};
    if (sFile.isEmpty() || ::stat(nameOf(local).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        pw::raise(1511, source(), sFile + QStringLiteral("不存在"));
    // The remote name: the path under the user folder, "\" between its parts.
    if (userFolder_.isEmpty() || !local.startsWith(userFolder_ + u'/'))
        pw::raise(kOutsideUserFolder, source(), sFile + QStringLiteral("不在用户文件夹内，不能提交"));
    // The extra 1 skips the slash after the folder: /u/me/a/b.txt under /u/me gives a/b.txt, sent
    // as a\b.txt.
    QString remote = local.mid(userFolder_.size() + 1);
    remote.replace(u'/', u'\\');

    Fd file{::open(nameOf(local).constData(), O_RDONLY | O_CLOEXEC)};
    // Asked again on the open descriptor, so length and time belong to the file that is read, even
    // if the name was given to another file since the first check.
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0)
        pw::raise(pw::err::kPathFileAccess, source(), pw::standardErrorText(pw::err::kPathFileAccess));
    const int64_t length = int64_t(info.st_size);
    if (length > chunks::kMaxFileBytes) pw::raise(pw::err::kOverflow);
    const int64_t seconds = int64_t(info.st_mtim.tv_sec);
    for (int32_t n = 0;; ++n) {
        const chunks::Bounds bounds = chunks::boundsOf(length, n);
        QByteArray data(qsizetype(bounds.count), Qt::Uninitialized);
        int64_t done = 0;
        while (done < bounds.count) {
            const ssize_t got = ::pread(file.fd, data.data() + done, size_t(bounds.count - done), off_t(bounds.start + done));
            if (got < 0 && errno == EINTR) continue;
            // Getting 0 bytes here means the file shrank after its length was taken; the upload
            // stops rather than send a short chunk.
            if (got <= 0) pw::raise(pw::err::kPathFileAccess, source(), pw::standardErrorText(pw::err::kPathFileAccess));
            done += got;
        }
        call(QStringLiteral("UpLoadFile"),
             {pw::Variant(remote), pw::Variant::fromBytes(chunks::make(data, bounds.last, seconds)),
              pw::Variant(int16_t(n))});
        if (bounds.last) return true;
    }
}

bool FTPClient::IsDirectoryExists(const QString& sPath)
{
    // The empty path is the store's root, taken to exist without a remote call, so this answers
    // true even before Start.
    if (sPath.isEmpty()) return true;
    return call(QStringLiteral("IsDirectoryExists"), {pw::Variant(sPath)}).toBool();
}

pw::Variant FTPClient::GetFiles(const QString& sPath)
{
    return textsArray(call(QStringLiteral("GetFiles"), {pw::Variant(sPath)}));
}

pw::Variant FTPClient::GetDirectories(const QString& sPath)
{
    return textsArray(call(QStringLiteral("GetDirectories"), {pw::Variant(sPath)}));
}

bool FTPClient::CreateDirectory(const QString& sPath)
{
    return call(QStringLiteral("CreateDirectory"), {pw::Variant(sPath)}).toBool();
}

bool FTPClient::CreateDirectories(const pw::Variant& sDirs)
{
    // The caller's array is rebuilt as a text array before it is sent, as in the other calls that
    // take a list.
    return call(QStringLiteral("CreateDirectories"), {textsArray(sDirs)}).toBool();
}

bool FTPClient::DeleteDirectory(const QString& sPath)
{
    return call(QStringLiteral("DeleteDirectory"), {pw::Variant(sPath)}).toBool();
}

bool FTPClient::DeleteFile(const QString& sFile)
{
    return call(QStringLiteral("DeleteFile"), {pw::Variant(sFile)}).toBool();
}

bool FTPClient::DeleteDirectories(const pw::Variant& sDirs)
{
    return call(QStringLiteral("DeleteDirectories"), {textsArray(sDirs)}).toBool();
}

bool FTPClient::DeleteFiles(const pw::Variant& sDirs)
{
    return call(QStringLiteral("DeleteFiles"), {textsArray(sDirs)}).toBool();
}

bool FTPClient::ClearDirectory(const QString& sPath)
{
    return call(QStringLiteral("ClearDirectory"), {pw::Variant(sPath)}).toBool();
}

const pw::MemberTable* FTPClient::memberTable() const
{
    using pw::bind::member;
    // Built on the first call and shared by all clients. Callers use the quoted names, so renaming
    // a C++ method must leave its text here unchanged.
    static const pw::MemberTable& table = pw::permanentTable(
        pw::MemberTable()
            .get("Ptr", member(&FTPClient::Ptr))
            .get("PtrCn", member(&FTPClient::PtrCn))
            .method("Aboart", member(&FTPClient::Aboart))
            .method("ReConnect", member(&FTPClient::ReConnect))
            .method("Start", member(&FTPClient::Start))
            .method("GetFile", member(&FTPClient::GetFile))
            .method("UpLoadFileFullName", member(&FTPClient::UpLoadFileFullName))
            .method("IsDirectoryExists", member(&FTPClient::IsDirectoryExists))
            .method("GetFiles", member(&FTPClient::GetFiles))
            .method("GetDirectories", member(&FTPClient::GetDirectories))
            .method("CreateDirectory", member(&FTPClient::CreateDirectory))
            .method("CreateDirectories", member(&FTPClient::CreateDirectories))
            .method("DeleteDirectory", member(&FTPClient::DeleteDirectory))
            .method("DeleteFile", member(&FTPClient::DeleteFile))
            .method("DeleteDirectories", member(&FTPClient::DeleteDirectories))
            .method("DeleteFiles", member(&FTPClient::DeleteFiles))
            .method("ClearDirectory", member(&FTPClient::ClearDirectory)));
    return &table;
}

}  // namespace filecourier
