/*
 * Serves a file store below one root folder: clients fetch and send files in numbered chunks and
 * list, create, measure and delete what lies there. File operations require the root, map the
 * client's path below it and then act on the result. An upload starts with chunk 0, which creates
 * a hidden part file beside the target; later chunks write into it by position, and the last one
 * sets the time and renames it over the target. No upload state stays in memory between calls: the
 * part file's name, derived from target and upload key, links the chunks.
 */
#include "filecourier/FTP.h"

#include "filecourier/ChunkFormat.h"
#include "filecourier/StorePath.h"
#include "keelbase/core/Paths.h"
#include "keelbase/storage/CacheName.h"
#include "keelbase/storage/StoreText.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <functional>
#include <cerrno>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filecourier {

namespace {
// Registration happens while static objects are set up, so nothing has to refer to this constant.
// The factory passes neither a root nor an upload key.
const pw::ClassRegistration ftpClass{"Filecourier", "FTP", [] { return pw::Ref<pw::Object>(pw::makeRef<FTP>()); }};

constexpr int32_t kPathNotFound = 76;
// Naming, listing and cleanup of part files share this mark. After a change, part files already on
// disk would show up in listings and escape the cleanup.
const QString kPartMark = QStringLiteral(".pgpart-");

QString source() { return QString::fromUtf16(FTP::kSource); }

// Must not return: callers dereference the mapped path right after the check that leads here.
[[noreturn]] void raiseMissingFile(const QString& path)
{
    pw::raise(FTP::kMissingFile, source(), QStringLiteral("远程服务器：") + path + QStringLiteral("不存在"));
}
[[noreturn]] void raiseMissingUploadTarget(const QString& path)
{
    pw::raise(FTP::kMissingFile, source(), QStringLiteral("远程服务器：提交文件失败，") + path + QStringLiteral("不存在"));
}
[[noreturn]] void raiseMissingFolder(const QString& path)
{
    pw::raise(FTP::kMissingFolder, source(), QStringLiteral("远程服务器：") + path + QStringLiteral("文件夹不存在"));
}
[[noreturn]] void raiseUploadFailed() { pw::raise(FTP::kTransferFailed, QString(), QStringLiteral("提交文件失败")); }
[[noreturn]] void raiseAccess(const QString& path)
{
    pw::raise(pw::err::kPathFileAccess, source(), pw::standardErrorText(pw::err::kPathFileAccess) + QStringLiteral(": ") + path);
}

QByteArray nameOf(const QString& local) { return QFile::encodeName(local); }

// lstat does not follow a link at the end of the path, so the tests built on this take a link for
// neither a file nor a folder.
std::optional<struct stat> lstatOf(const QString& local)
{
    struct stat info {};
    if (::lstat(nameOf(local).constData(), &info) != 0) return std::nullopt;
    return info;
}
bool isRegularFile(const QString& local)
{
    const auto info = lstatOf(local);
    return info && S_ISREG(info->st_mode);
}
bool isFolder(const QString& local)
{
    const auto info = lstatOf(local);
    return info && S_ISDIR(info->st_mode);
}

// Removes a file, a link (never its target) or a folder with everything in it.
bool removeTree(const QString& local)
{
    const auto info = lstatOf(local);
    // Something already gone counts as removed; any other lstat error is a failure.
    if (!info) return errno == ENOENT;
    if (!S_ISDIR(info->st_mode)) return ::unlink(nameOf(local).constData()) == 0;
    bool ok = true;
    if (DIR* dir = ::opendir(nameOf(local).constData())) {
        // The names are collected and the folder closed before the recursion, so deep trees hold
        // no chain of open folders and nothing is deleted during the read.
        QStringList children;
        while (dirent* e = ::readdir(dir)) {
            const QString name = QFile::decodeName(e->d_name);
            if (name != u"." && name != u"..") children << name;
        }
        ::closedir(dir);
        // The recursive call stands before "&& ok" so that one failure does not stop the removal
        // of the remaining children.
        for (const QString& child : children) ok = removeTree(local + u'/' + child) && ok;
    } else {
        ok = false;
    }
    return ::rmdir(nameOf(local).constData()) == 0 && ok;
}

// The names of a folder's regular files or real sub-folders, in ordinal order.
QStringList childrenOf(const QString& folder, bool folders)
{
    QStringList names;
    if (DIR* dir = ::opendir(nameOf(folder).constData())) {
        while (dirent* e = ::readdir(dir)) {
            const QString name = QFile::decodeName(e->d_name);
            if (name == u"." || name == u"..") continue;
            const auto info = lstatOf(folder + u'/' + name);
            if (!info) continue;
            // Part files of unfinished uploads are left out of file listings. A folder that cannot
            // be opened gives an empty list, not an error.
            if (folders ? S_ISDIR(info->st_mode) : (S_ISREG(info->st_mode) && !FTP::isPartFileName(name)))
                names << name;
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

int64_t secondsOf(const struct stat& info) { return int64_t(info.st_mtim.tv_sec); }

bool setSeconds(int fd, int64_t seconds)
{
    // The access time stays as it is, and the zero nanoseconds make the stored time a whole
    // second, as the chunk trailer carries it.
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(seconds), 0}};
    return ::futimens(fd, times) == 0;
}

bool writeAll(int fd, const char* data, int64_t count, int64_t at)
{
    while (count > 0) {
        // pwrite may write less than asked, so the loop goes on from where it stopped. The
        // explicit position also lets a repeated chunk overwrite its own range.
        const ssize_t n = ::pwrite(fd, data, size_t(count), off_t(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        count -= n;
        at += n;
    }
    return true;
}

bool readAll(int fd, char* data, int64_t count, int64_t at)
{
    while (count > 0) {
        const ssize_t n = ::pread(fd, data, size_t(count), off_t(at));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ended early, for example because it shrank after its size was read.
        // A count of 0 never gets here and succeeds, which covers the empty file.
        if (n <= 0) return false;
        data += n;
        count -= n;
        at += n;
    }
    return true;
}

// A batch's local paths; any bad or empty element raises its error before
// anything is done.
QStringList mapBatch(const QString& root, const QStringList& paths, void (*raiseBad)(const QString&))
{
    QStringList locals;
    for (const QString& path : paths) {
        const std::optional<QString> local = storePath::mapToRoot(root, path);
        // raiseBad has to be one of the functions that do not return, since the next line
        // dereferences local. The pointer type cannot express this.
        if (!local || path.isEmpty()) raiseBad(path);
        locals << *local;
    }
    return locals;
}

// Closes the descriptor at the end of the scope, so early exits need no close of their own. Keep
// one holder per descriptor: a copy would close the same number twice.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

FTP::FTP(const QString& root, const QString& uploadKey)
    : root_(keelbase::paths::realFolder(root)), uploadKey_(uploadKey)
{
}

QString FTP::requireRoot() const
{
    // Tested on each call rather than once in the constructor, because the folder can disappear
    // while the object lives.
    if (root_.isEmpty() || !isFolder(root_))
        pw::raise(pw::err::kInvalidCall, source(), QStringLiteral("The store has no root folder."));
    return root_;
}

// An empty result stands both for a store without a root and for a path that does not map below
// it.
QString FTP::MapToRoot(const QString& path) const
{
    if (root_.isEmpty()) return {};
    return storePath::mapToRoot(root_, path).value_or(QString());
}

QString FTP::StripRoot(const QString& local) const { return storePath::stripRoot(root_, local); }

// Both the leading dot and the mark are required, so "a.pgpart-x" is an ordinary file while
// ".a.pgpart-x" is hidden from listings.
bool FTP::isPartFileName(const QString& name) { return name.startsWith(u'.') && name.contains(kPartMark); }

QString FTP::partFileOf(const QString& local) const
{
    const qsizetype slash = local.lastIndexOf(u'/');
    const QString key = keelbase::cacheName::md5Text(uploadKey_).left(16);
    // "/r/a/b.txt" becomes "/r/a/.b.txt.pgpart-" plus the first 16 characters of the key's hash
    // text. Staying in the target's folder lets the final rename replace the target in one step.
    return local.left(slash + 1) + u'.' + local.mid(slash + 1) + kPartMark + key;
}

// Without a key the walk removes part files of all uploads; with one, only names ending in that
// key's suffix. An empty key is still a key. Links are not followed, and failures to open or
// remove are passed over.
void FTP::removePartFiles(const QString& root, const std::optional<QString>& uploadKey)
{
    const QString suffix = kPartMark + keelbase::cacheName::md5Text(uploadKey.value_or(QString())).left(16);
    // A std::function, because the lambda has to call itself by name for sub-folders.
    const std::function<void(const QString&)> walk = [&](const QString& folder) {
        DIR* dir = ::opendir(nameOf(folder).constData());
        if (!dir) return;
        QStringList names;
        while (dirent* e = ::readdir(dir)) names << QFile::decodeName(e->d_name);
        ::closedir(dir);
        for (const QString& name : names) {
            if (name == u"." || name == u"..") continue;
            const QString local = folder + u'/' + name;
            const auto info = lstatOf(local);
            if (!info) continue;
            if (S_ISDIR(info->st_mode))
                walk(local);
            else if (S_ISREG(info->st_mode) && isPartFileName(name) && (!uploadKey || name.endsWith(suffix)))
                ::unlink(nameOf(local).constData());
        }
    };
    walk(keelbase::paths::realFolder(root));
}

pw::Variant FTP::GetFile(const QString& sFile, int16_t iTimes)
{
    const QString root = requireRoot();
    const std::optional<QString> local = storePath::mapToRoot(root, sFile);
    if (!local || sFile.isEmpty()) raiseMissingFile(sFile);
    Fd file{::open(nameOf(*local).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    struct stat info {};
    // Size, time and data all come from the open descriptor, so an upload that renames a new file
    // over this path meanwhile cannot mix two versions within one chunk.
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) raiseMissingFile(sFile);
    // iTimes is the chunk number from 0; a negative one or one past the end raises here, before
    // any buffer is allocated.
    const chunks::Bounds bounds = chunks::boundsOf(int64_t(info.st_size), iTimes);
    QByteArray data(qsizetype(bounds.count), Qt::Uninitialized);
    if (!readAll(file.fd, data.data(), bounds.count, bounds.start)) raiseAccess(sFile);
    return pw::Variant::fromBytes(chunks::make(data, bounds.last, secondsOf(info)));
}

// Success returns false; failures raise instead. Chunk 0 must come first for a new file, since
// later chunks need an existing part file or target.
bool FTP::UpLoadFile(const QString& sFile, const pw::Variant& bData, int16_t iTimes)
{
    const QString root = requireRoot();
    // The chunk is judged before anything is touched.
    const QByteArray chunk = bData.isByteArray() ? bData.toBytes() : QByteArray();
    const std::optional<chunks::Parsed> parsed = chunks::parse(chunk);
    // A value that is no byte array became an empty chunk above, which does not parse and so ends
    // here too.
    if (!parsed || iTimes < 0) raiseUploadFailed();
    const int64_t start = int64_t(iTimes) * chunks::kChunkSize;
    // The first test catches data longer than a normal chunk; the second holds even a short chunk
    // to the room of a full one, as boundsOf does. Chunk 1364 is the last that fits: 1365 would
    // reach 2,148,532,223.
    if (start + parsed->dataBytes - 1 > chunks::kMaxPosition || start + chunks::kChunkSize - 1 > chunks::kMaxPosition)
        pw::raise(pw::err::kOverflow);
    const std::optional<QString> local = storePath::mapToRoot(root, sFile);
    if (!local || sFile.isEmpty()) raiseMissingFile(sFile);
    const QString part = partFileOf(*local);

    Fd file;
    bool intoPart = true;
    if (iTimes == 0) {
        ::unlink(nameOf(part).constData());  // a part file a broken upload left
        // O_EXCL insists on a fresh file, so no older bytes remain beyond the new data. The
        // finished file keeps mode 0600, since the rename carries it along.
        file.fd = ::open(nameOf(part).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file.fd < 0) raiseAccess(sFile);
    } else {
        file.fd = isRegularFile(part) ? ::open(nameOf(part).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC) : -1;
        if (file.fd < 0) {
            // Without a part file the chunk goes straight into the existing target, as when it
            // arrives after the last chunk has already renamed the part file.
            intoPart = false;
            if (!isRegularFile(*local)) raiseMissingUploadTarget(sFile);
            file.fd = ::open(nameOf(*local).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
            if (file.fd < 0) raiseAccess(sFile);
        }
    }
    struct stat before {};
    // Read before the write, because writing changes the modification time.
    const bool keepTime = !intoPart && !parsed->last && ::fstat(file.fd, &before) == 0;
    if (!writeAll(file.fd, chunk.constData(), parsed->dataBytes, start)) raiseAccess(sFile);
    // A chunk arriving after the last one keeps the time the last one set.
    if (keepTime) {
        const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
        ::futimens(file.fd, times);
    }
    if (parsed->last) {
        // Set after the data, which would otherwise renew the time, and before the rename, so the
        // target appears with both in place. A time that does not read leaves the time of writing.
        if (parsed->utcSeconds && !setSeconds(file.fd, *parsed->utcSeconds)) raiseAccess(sFile);
        if (intoPart) {
            // The data is flushed before the rename, so that after a crash the target's name does
            // not lead to contents that never reached the disk.
            if (::fsync(file.fd) != 0 || ::rename(nameOf(part).constData(), nameOf(*local).constData()) != 0)
                raiseAccess(sFile);
        }
    }
    return false;
}

bool FTP::IsDirectoryExists(const QString& sPath)
{
    const QString root = requireRoot();
    // The empty path means the root itself, which requireRoot has just found to be a folder.
    if (sPath.isEmpty()) return true;
    const std::optional<QString> local = storePath::mapToRoot(root, sPath);
    return local && isFolder(*local);
}

pw::Variant FTP::GetFiles(const QString& sPath)
{
    const QString root = requireRoot();
    const std::optional<QString> local = storePath::mapToRoot(root, sPath);
    if (!local || !isFolder(*local)) raiseMissingFolder(sPath);
    QStringList entries;
    for (const QString& name : childrenOf(*local, false)) {
        const QString file = *local + u'/' + name;
        const auto info = lstatOf(file);
        // A file can vanish between the listing and this look; it is skipped and the rest still
        // returned.
        if (!info) continue;
        entries << StripRoot(file) + u'|' + keelbase::storeText::timeText(secondsOf(*info));
    }
    return keelbase::storeText::textArray(entries);
}

pw::Variant FTP::GetDirectories(const QString& sPath)
{
    const QString root = requireRoot();
    const std::optional<QString> local = storePath::mapToRoot(root, sPath);
    if (!local || !isFolder(*local)) raiseMissingFolder(sPath);
    QStringList entries;
    for (const QString& name : childrenOf(*local, true)) entries << StripRoot(*local + u'/' + name);
    return keelbase::storeText::textArray(entries);
}

bool FTP::CreateDirectory(const QString& sPath)
{
    const QString root = requireRoot();
    if (sPath.isEmpty()) return true;
    const std::optional<QString> local = storePath::mapToRoot(root, sPath);
    if (!local) return false;
    // mkpath also creates missing parents. A folder that exists already counts as success.
    if (!isFolder(*local) && !QDir().mkpath(*local)) raiseAccess(sPath);
    return true;
}

bool FTP::CreateDirectories(const pw::Variant& sDirs)
{
    const QStringList paths = keelbase::storeText::textsOf(sDirs);
    // All paths are mapped before the first folder is made, so a bad one changes nothing. A
    // failure in the loop leaves the earlier folders in place.
    const QStringList locals = mapBatch(requireRoot(), paths, raiseMissingFolder);
    for (qsizetype i = 0; i < locals.size(); ++i)
        if (!isFolder(locals[i]) && !QDir().mkpath(locals[i])) raiseAccess(paths[i]);
    return true;
}

bool FTP::DeleteDirectory(const QString& sPath)
{
    const QString root = requireRoot();
    // An empty path is refused rather than taken as the root, unlike in CreateDirectory.
    if (sPath.isEmpty()) return false;
    const std::optional<QString> local = storePath::mapToRoot(root, sPath);
    if (!local) return false;
    if (!isFolder(*local)) pw::raise(kPathNotFound, source(), pw::standardErrorText(kPathNotFound) + QStringLiteral(": ") + sPath);
    if (!removeTree(*local)) raiseAccess(sPath);
    return true;
}

bool FTP::DeleteFile(const QString& sFile)
{
    const QString root = requireRoot();
    if (sFile.isEmpty()) return false;
    const std::optional<QString> local = storePath::mapToRoot(root, sFile);
    if (!local) return false;
    if (!isRegularFile(*local)) pw::raise(pw::err::kFileNotFound, source(), pw::standardErrorText(pw::err::kFileNotFound) + QStringLiteral(": ") + sFile);
    if (::unlink(nameOf(*local).constData()) != 0) raiseAccess(sFile);
    return true;
}

bool FTP::DeleteDirectories(const pw::Variant& sDirs)
{
    const QStringList paths = keelbase::storeText::textsOf(sDirs);
    const QStringList locals = mapBatch(requireRoot(), paths, raiseMissingFolder);
    for (qsizetype i = 0; i < locals.size(); ++i) {
        // Tested in turn, not up front: for "a" and then "a/b", the second raises 76 because it
        // went with the first, which stays deleted.
        if (!isFolder(locals[i]))
            pw::raise(kPathNotFound, source(), pw::standardErrorText(kPathNotFound) + QStringLiteral(": ") + paths[i]);
        if (!removeTree(locals[i])) raiseAccess(paths[i]);
    }
    return true;
}

bool FTP::DeleteFiles(const pw::Variant& sDirs)
{
    const QStringList paths = keelbase::storeText::textsOf(sDirs);
    const QStringList locals = mapBatch(requireRoot(), paths, raiseMissingFile);
    for (qsizetype i = 0; i < locals.size(); ++i) {
        // A path listed twice raises here the second time, after the file has been removed.
        if (!isRegularFile(locals[i]))
            pw::raise(pw::err::kFileNotFound, source(),
                      pw::standardErrorText(pw::err::kFileNotFound) + QStringLiteral(": ") + paths[i]);
        if (::unlink(nameOf(locals[i]).constData()) != 0) raiseAccess(paths[i]);
    }
    return true;
}

// Empties the folder but keeps it. Part files go too, so an upload under way there finds its part
// file missing at the next chunk.
bool FTP::ClearDirectory(const QString& sPath)
{
    const QString root = requireRoot();
    const std::optional<QString> local = storePath::mapToRoot(root, sPath);
    if (!local || !isFolder(*local)) raiseMissingFolder(sPath);
    DIR* dir = ::opendir(nameOf(*local).constData());
    if (!dir) raiseAccess(sPath);
    QStringList names;
    while (dirent* e = ::readdir(dir)) names << QFile::decodeName(e->d_name);
    ::closedir(dir);
    bool ok = true;
    // Goes on past a failure and raises only at the end, so as much as possible is removed.
    for (const QString& name : names)
        if (name != u"." && name != u"..") ok = removeTree(*local + u'/' + name) && ok;
    if (!ok) raiseAccess(sPath);
    return true;
}

// 0 stands for a missing file as well as an empty one. Files above 2,146,959,360 bytes still get a
// length up to the 32-bit limit, though GetFile refuses them.
int32_t FTP::GetFileLength(const QString& sFile)
{
    const QString root = requireRoot();
    const std::optional<QString> local = storePath::mapToRoot(root, sFile);
    if (!local || sFile.isEmpty()) return 0;
    const auto info = lstatOf(*local);
    if (!info || !S_ISREG(info->st_mode)) return 0;
    if (info->st_size > chunks::kMaxPosition) pw::raise(pw::err::kOverflow);
    return int32_t(info->st_size);
}

QString FTP::GetFileLastWriteTime(const QString& sFile)
{
    const QString root = requireRoot();
    const std::optional<QString> local = storePath::mapToRoot(root, sFile);
    if (!local || sFile.isEmpty()) return {};
    const auto info = lstatOf(*local);
    if (!info || !S_ISREG(info->st_mode)) return {};
    return keelbase::storeText::timeText(secondsOf(*info));
}

// Holds the same names as memberTable; a method added to one belongs in the other.
QStringList FTP::memberNames()
{
    return {"GetFile",        "UpLoadFile",        "IsDirectoryExists", "GetFiles",     "GetDirectories",
            "CreateDirectory", "CreateDirectories", "DeleteDirectory",   "DeleteFile",   "DeleteDirectories",
            "DeleteFiles",     "ClearDirectory",    "GetFileLength",     "GetFileLastWriteTime"};
}

const pw::MemberTable* FTP::memberTable() const
{
    using pw::bind::member;
    // Built on the first call and shared by all objects of the class.
    static const pw::MemberTable& table = pw::permanentTable(
        pw::MemberTable()
            .method("GetFile", member(&FTP::GetFile))
            .method("UpLoadFile", member(&FTP::UpLoadFile))
            .method("IsDirectoryExists", member(&FTP::IsDirectoryExists))
            .method("GetFiles", member(&FTP::GetFiles))
            .method("GetDirectories", member(&FTP::GetDirectories))
            .method("CreateDirectory", member(&FTP::CreateDirectory))
            .method("CreateDirectories", member(&FTP::CreateDirectories))
            .method("DeleteDirectory", member(&FTP::DeleteDirectory))
            .method("DeleteFile", member(&FTP::DeleteFile))
            .method("DeleteDirectories", member(&FTP::DeleteDirectories))
            .method("DeleteFiles", member(&FTP::DeleteFiles))
            .method("ClearDirectory", member(&FTP::ClearDirectory))
            .method("GetFileLength", member(&FTP::GetFileLength))
            .method("GetFileLastWriteTime", member(&FTP::GetFileLastWriteTime)));
    return &table;
}

}  // namespace filecourier
