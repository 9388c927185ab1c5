// The file operations of the remote-call client: the request road of the
// file kinds, the head, whole-file and ranged gets, posts, and the two
// resumable transfers with the download's side files.

#include "keelbase/client/WebServiceClient.h"

#include "keelbase/core/Paths.h"
#include "keelbase/runtime/StopWait.h"
#include "keelbase/serial/PropBag2.h"
#include "keelbase/server/Packets.h"
#include "keelbase/storage/Compression.h"
#include "keelbase/storage/StorageFormat.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cmath>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keelbase {

namespace {

const QString kFileBusyText = u"无效过程调用，也许当前SOAP对象正在执行另一个任务"_qs;
const QString kBadReplyText = u"WebService调用失败，远程WebService调用返回不正确"_qs;

// A date value as a local moment (the server sends local times, to the second).
QDateTime localMomentOfDate(pw::Date date)
{
    // The day number counts from 30 December 1899 and its fraction is the time of day: 2.25 is 1
    // January 1900, 06:00, since 0.25 * 86400 gives 21600 seconds. The fraction is rounded rather
    // than cut, because a whole second is seldom exact as a binary fraction of a day.
    const double whole = std::floor(date.days);
    const QDate day = QDate(1899, 12, 30).addDays(qint64(whole));
    const QTime time = QTime(0, 0).addSecs(int(std::llround((date.days - whole) * 86400.0)) % 86400);
    return QDateTime(day, time);
}

// Whether a local moment and a remote date name the same second, compared
// in the one fixed text form of dates.
bool sameFileMoment(pw::Date a, pw::Date b)
{
    // Texts are compared instead of the two doubles, whose last bits can differ for the same
    // second.
    return pw::text::formatDate(a).compare(pw::text::formatDate(b), Qt::CaseInsensitive) == 0;
}

// Judges by modification time alone; neither size nor content is looked at. This works because
// getWhole and downloadResumable stamp each finished copy with the remote time.
bool localCopyIsCurrent(const QString& path, pw::Date remote)
{
    const QFileInfo local(path);
    return local.exists() && sameFileMoment(storageformat::dateOf(local.lastModified()), remote);
}

// A side file of a resumable download is usable only when missing or a
// regular file that is not a link: nothing is ever written through a link.
bool sideFileUsable(const QString& path)
{
    // lstat looks at the link itself where stat would look at what it points to, so a link fails
    // the S_ISREG test. An error other than ENOENT, such as a folder that may not be searched,
    // also makes the path unusable.
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

// Opens (or with create, makes anew, private) a regular file without
// following a link; nullptr when it cannot.
std::shared_ptr<QFile> openSideFile(const QString& path, int access, bool create)
{
    // O_EXCL with O_CREAT makes the open fail with EEXIST when the name is already taken, even by
    // a dangling link. The mode 0600 matters only when the file is made.
    const int flags = access | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT | O_EXCL : 0);
    const int fd = ::open(QFile::encodeName(path).constData(), flags, 0600);
    if (fd < 0) return nullptr;
    // The check asks the open descriptor, not the path, so it speaks of the very file that will be
    // read or written even if the name is changed meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_shared<QFile>();
    const QIODevice::OpenMode mode = access == O_RDONLY   ? QIODevice::ReadOnly
                                     : access == O_WRONLY ? QIODevice::WriteOnly
                                                          : QIODevice::ReadWrite;
    // From a successful open on, the QFile owns the descriptor and closes it when the last shared
    // pointer goes. Until then it belongs to this function, hence the explicit close on failure.
    if (!file->open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

// A new empty file beside target that only this user may read, made so that
// nothing already there (a file, a link) is used, and kept open: the name is
// not opened a second time. No file when it cannot be made.
struct PrivatePartFile {
    // Kept beside the file because a QFile opened from a descriptor has no file name, and callers
    // need the path to rename or remove it.
    QString path;
    std::shared_ptr<QFile> file;
};

// For /a/b.txt the name is /a/.b.txt.<32 hex digits>.part. Being in the target's own folder, it
// can later be renamed over the target without crossing file systems.
PrivatePartFile newPrivateFileBeside(const QString& target)
{
    const QFileInfo info(target);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString path = info.absolutePath() + u"/."_qs + info.fileName() + u'.' +
                             QUuid::createUuid().toString(QUuid::Id128) + u".part"_qs;
        if (std::shared_ptr<QFile> file = openSideFile(path, O_RDWR, true)) return {path, std::move(file)};
        // Only a name already taken is worth another try with a new id; a missing folder or a
        // refused permission would fail the same way each time.
        if (errno != EEXIST) return {};
    }
    return {};
}

// What a replacing file should carry: the permissions of the file it
// replaces, or the usual 0644 for a new one (rather than the private 0600).
void takeTargetPermissions(const QString& from, const QString& target)
{
    QFile::setPermissions(from, QFileInfo::exists(target) ? QFileInfo(target).permissions()
                                                          : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

const QString kRangeText = u"错误的范围参数"_qs;
const QString kChangedText = u"远程文件在传输过程中已更改"_qs;

}  // namespace

// Frames one file operation: refuses to start while another runs, turns both returned failures and
// raised pw::Error into one Failure, and hands that to finish. The operation must not call
// FileHead or another method that comes through here, as the nested call would find isBusy_ set
// and raise. That is why the public methods ask for the head before they enter.
void WebServiceClient::runFileOperation(const std::function<Failure()>& operation)
{
    // A reference of its own keeps the object alive until finish has returned, even if the
    // caller's last reference is dropped during the transfer.
    pw::Ref<WebServiceClient> self(this);
    // Two signs of work are checked: the transport's socket being in use, and the flag, which also
    // covers the time between the requests of one operation, such as the pauses of a chunked
    // download.
    if ((transport_ && transport_->fSckData() && transport_->fSckData()->IsOnWork()) || isBusy_)
        pw::raise(qoWSInvokeErrIsBusy, serviceName_, kFileBusyText);
    isBusy_ = true;
    Failure failure;
    // An error raised inside the operation must not skip finish, so it is carried on as a Failure
    // with the same number and text.
    try {
        failure = operation();
    } catch (const pw::Error& e) {
        failure = {e.number(), e.description()};
    }
    Call call;
    finish(call, failure);
}

// Sends one packet and reads the property block of the answer into reply; a Failure with number 0
// means success. File data, if any, are left to the caller: getWhole and getRange have them
// streamed to a file through attach, or getWhole cuts them from the body afterwards.
WebServiceClient::Failure WebServiceClient::fileRequest(uint8_t kind, uint8_t flags, QByteArray payload, bool compress,
                                                        PropBag2& reply, const std::function<void()>& attach)
{
    // Stays -1 when the payload goes out as it is; otherwise it holds the length before deflating,
    // which the header carries beside the packed length.
    int32_t original = -1;
    if (compress) {
        QByteArray packed;
        if (!Compression::fDeflate(payload.constData(), payload.size(), packed))
            return {qoWSInvokeErrCompressedErr, kind == packets::kFileInfo || kind == packets::kFileGet
                                                    ? u"调用WebService过程中，启用数据压缩失败!"_qs
                                                    : u"调用WebService过程中，数据压缩失败!"_qs};
        original = int32_t(payload.size());
        payload = packed;
    }
    // The packet's length field is 32 bits.
    if (payload.size() > INT32_MAX - 12) return {pw::err::kOverflow, pw::standardErrorText(pw::err::kOverflow)};
    if (connectionMode_ == qoHTTPConnectionKeepAlive) flags |= packets::kKeepAlive;
    const QByteArray packet = packets::header(kind, flags, payload.size(), original) + payload;
    if (Failure failure = openTransport(pXMLHTTP::kPost, serverAddress_, true); failure.number != 0) return failure;
    // Must run between opening and sending: the callers' attach functions reach into the opened
    // transport's socket data, and the receiving file has to be in place before the reply starts
    // to arrive.
    if (attach) attach();
    transport_->Send(pw::Variant::fromBytes(packet), true);
    if (transport_->IsAborted()) return {qoWSInvokeErrNetWorkErr, u"网络错误，数据传输异常或中断。"_qs};
    // Closed before the status is judged, so that a connection not meant to be kept is also closed
    // when the call fails below.
    if (connectionMode_ != qoHTTPConnectionKeepAlive && transport_->fSckData()) transport_->fSckData()->CloseIt();
    if (Failure failure = judgeStatus(false); failure.number != 0) return failure;
    const QByteArray body = transport_->ResponseBody().toBytes();
    if (body.isEmpty()) return {qoWSInvokeErrReturnNullData, u"4 WebService调用失败，远程WebService返回数据无效"_qs};
    try {
        reply.fArgsReadFromBinary(pw::Variant::fromBytes(body), allow_.get());
    } catch (const pw::Error&) {
        return {qoWSInvokeErrReturnInvalidData, kBadReplyText};
    }
    if (reply.Count() == 0) return {qoWSInvokeErrReturnInvalidData, kBadReplyText};
    // Property 0 of each reply is the result code; what the kinds add starts at property 1.
    const int32_t code = reply.ReadProperty(pw::Variant(int32_t(0))).toLong();
    const bool reading = kind == packets::kFileInfo || kind == packets::kFileGet;
    // The same code can mean different things by kind. Code 1 is a missing file for the two
    // reading kinds but a bad range for the others, while code 2 is a bad range for kFileGet and
    // otherwise goes to the general table. A -1 from the server is not passed on as a number but
    // becomes qoWSInvokeErrReturnInvalidData.
    switch (code) {
        case 0: return {};
        case 1:
            return {
                1, reading ? u"远端WebService2错误: 要获取的文件不存在"_qs : u"远端WebService2错误: 错误的范围参数"_qs};
        case -1: return {qoWSInvokeErrReturnInvalidData, u"远程WebService执行失败，原因未知"_qs};
        default:
            if (code == 2 && kind == packets::kFileGet) return {2, u"远端WebService2错误: 错误的范围参数"_qs};
            return {code, packets::codeText(code)};
    }
}

// Runs as a complete operation of its own, with its own busy check and its own call of finish, so
// it must be called before another operation starts and not from within one.
qoFileInfoType WebServiceClient::FileHead(const QString& sFile)
{
    qoFileInfoType info;
    info.Name = sFile;
    if (sFile.isEmpty()) return info;
    runFileOperation([&]() -> Failure {
        auto request = pw::makeRef<PropBag2>();
        request->WriteProperty(u"0"_qs, pw::Variant(sFile));
        auto reply = pw::makeRef<PropBag2>();
        const Failure failure =
            fileRequest(packets::kFileInfo, packets::kCompressReply, request->fArgsToBinary().toBytes(), true, *reply);
        if (failure.number != 0) return failure;
        if (reply->Count() < 2) return {qoWSInvokeErrReturnInvalidData, kBadReplyText};
        // The default of -1 makes an absent length read as "no such file", which the callers test
        // for.
        info.Length = reply->ReadProperty(pw::Variant(int32_t(1)), pw::Variant(int32_t(-1))).toLong();
        if (info.Length < -1) {
            info.Length = -1;
            return {qoWSInvokeErrReturnInvalidData, kBadReplyText};  // no file is that long
        }
        // Version and time are read only for a file that exists; with -1 they keep their initial
        // values.
        if (info.Length != -1) {
            info.Version = int16_t(reply->ReadProperty(pw::Variant(int32_t(2))).toLong());
            info.LastWriteTime = reply->ReadProperty(pw::Variant(int32_t(3))).toDate();
        }
        return {};
    });
    // Asynchronous: the outcome is in Err, the answer the empty one.
    if (isAsync_) info = qoFileInfoType{sFile, -1, 0, {}};
    return info;
}

// Fetches the whole file into data, which must be open and empty, and returns the remote time in
// date. Uncompressed data stream into the file during the request; compressed data arrive in
// memory with the property block and are written afterwards. On success data is closed; on failure
// it is left to the caller, who removes the partial file.
WebServiceClient::Failure WebServiceClient::getWhole(const QString& sFile, const std::shared_ptr<QFile>& data,
                                                     bool compressed, pw::Date& date)
{
    auto request = pw::makeRef<PropBag2>();
    request->WriteProperty(u"0"_qs, pw::Variant(sFile));
    request->WriteProperty(u"1"_qs, pw::Variant(int32_t(0)));
    // The range 0 to -1 stands for the whole file, whose length need not be known here.
    request->WriteProperty(u"2"_qs, pw::Variant(int32_t(-1)));
    request->WriteProperty(u"3"_qs, pw::Variant(uint8_t(1)));  // a whole file always asks for its time
    auto reply = pw::makeRef<PropBag2>();
    const uint8_t flags = compressed ? packets::kCompressReply : 0;
    const Failure failure =
        fileRequest(packets::kFileGet, flags, request->fArgsToBinary().toBytes(), true, *reply, [&] {
            // The data go straight into the file as they arrive, the file made
            // at their announced length first.
            if (!compressed) transport_->fSckData()->fSetUploadSource(data);
        });
    if (failure.number != 0) return failure;
    if (reply->Count() < 2) return {qoWSInvokeErrReturnInvalidData, kBadReplyText};
    date = reply->ReadProperty(pw::Variant(int32_t(1))).toDate();
    if (compressed) {
        // The data follow the block in the inflated body.
        const QByteArray body = transport_->ResponseBody().toBytes();
        auto block = pw::makeRef<PropBag2>();
        // The block is parsed a second time only to learn where it ends, as fileRequest does not
        // report that. If the body has 120 bytes and the block used 40, the file is the remaining
        // 80.
        const int32_t used = block->fArgsReadFromBinary(pw::Variant::fromBytes(body), allow_.get());
        const QByteArray bytes = body.mid(used);
        if (!data->seek(0) || data->write(bytes) != bytes.size() || !data->resize(bytes.size()))
            return {pw::err::kPathFileAccess, data->errorString()};
    }
    // The file holds what arrived, no more: a short reply shows in its length.
    if (!compressed && data->size() != data->pos() && !data->resize(data->pos()))
        return {pw::err::kPathFileAccess, data->errorString()};
    // Flushed before the time is set: bytes still buffered would be written later and move the
    // modification time to the present.
    if (!data->flush()) return {pw::err::kPathFileAccess, data->errorString()};
    // The local copy carries the remote time, which tells the next get it is current.
    data->setFileTime(localMomentOfDate(date), QFileDevice::FileModificationTime);
    // Closed here because FileGet goes on by path, reading the size and renaming the file.
    data->close();
    return {};
}

// True means that the target is now up to date, whether it was fetched or already current;
// lastFetched_ tells the two apart, staying 0 when nothing was downloaded. With bForceUpdate the
// head is not asked, so the copy is replaced unseen and the received length has nothing to be
// checked against.
bool WebServiceClient::FileGet(const QString& sFile, const QString& sToSave, bool bRequireCompress, bool bForceUpdate)
{
    lastFetched_ = 0;
    if (sFile.isEmpty() || sToSave.isEmpty()) return false;
    // -1 means that no length is known, and the comparison after the transfer is then skipped.
    int64_t expected = -1;
    if (!bForceUpdate) {
        const qoFileInfoType head = FileHead(sFile);
        if (head.Length == -1) return false;
        if (localCopyIsCurrent(sToSave, head.LastWriteTime)) return true;
        expected = head.Length;
    }
    bool done = false;
    runFileOperation([&]() -> Failure {
        // The data go to a file beside the target, so the old copy stays whole and readable until
        // the new one is complete.
        const PrivatePartFile made = newPrivateFileBeside(sToSave);
        if (!made.file) return {pw::err::kPathFileAccess, u"No temporary file can be made beside "_qs + sToSave};
        const QString& part = made.path;
        pw::Date date;
        Failure failure = getWhole(sFile, made.file, bRequireCompress, date);
        if (failure.number == 0) lastFetched_ = QFileInfo(part).size();
        if (failure.number == 0 && expected >= 0 && lastFetched_ != expected)
            failure = {qoWSInvokeErrNetWorkErr, u"网络错误，数据传输异常或中断。"_qs};
        // Set before the rename, so that the target never appears under its name with the private
        // 0600.
        if (failure.number == 0) takeTargetPermissions(part, sToSave);
        // Only a whole reply replaces the target; rename(2) does it in one step.
        if (failure.number == 0 &&
            std::rename(QFile::encodeName(part).constData(), QFile::encodeName(sToSave).constData()) != 0)
            failure = {pw::err::kPathFileAccess, u"The file cannot be replaced: "_qs + sToSave};
        // Reached by a failed transfer, a wrong length and a failed rename alike: the part file
        // goes and the earlier target remains.
        if (failure.number != 0) QFile::remove(part);
        done = failure.number == 0;
        return failure;
    });
    // In asynchronous mode the result is false even after a good transfer; the outcome is read
    // from Err.
    return done && !isAsync_;
}

// Returns the path of a newly made private file holding the data, or an empty text on failure. On
// success nothing here deletes the file, so it passes to the caller.
QString WebServiceClient::FileGet2(const QString& sFile, bool bRequireCompress)
{
    if (sFile.isEmpty()) return {};
    QString result;
    runFileOperation([&]() -> Failure {
        const QString folder = paths::privateTempFolder();
        if (folder.isEmpty()) return {pw::err::kPathFileAccess, u"No private temporary folder"_qs};
        // The two texts are joined without a separator, so the folder's text must end in one for
        // the file to land inside it.
        const PrivatePartFile made = newPrivateFileBeside(folder + u"download"_qs);
        if (!made.file) return {pw::err::kPathFileAccess, u"No temporary file can be made in "_qs + folder};
        const QString& path = made.path;
        pw::Date date;
        const Failure failure = getWhole(sFile, made.file, bRequireCompress, date);
        if (failure.number != 0) {
            QFile::remove(path);
            return failure;
        }
        result = path;
        return {};
    });
    // The caller gets no path in this mode, so the file is removed rather than left behind with
    // nobody knowing its name.
    if (isAsync_ && !result.isEmpty()) {
        QFile::remove(result);
        result.clear();
    }
    return result;
}

// ---------------------------------------------------------------- ranges

WebServiceClient::Failure WebServiceClient::getRange(const QString& sFile, const std::shared_ptr<QFile>& data,
                                                     int32_t first, int32_t last, const std::shared_ptr<QFile>& side,
                                                     bool wantDate, pw::Date& date)
{
    // Both ends of the range are inclusive: 1300 to 1999 asks for 700 bytes.
    auto request = pw::makeRef<PropBag2>();
    request->WriteProperty(u"0"_qs, pw::Variant(sFile));
    request->WriteProperty(u"1"_qs, pw::Variant(first));
    request->WriteProperty(u"2"_qs, pw::Variant(last));
    request->WriteProperty(u"3"_qs, pw::Variant(uint8_t(wantDate ? 1 : 0)));
    // The transport writes from the file's current position, so the position is set to the range's
    // first byte before the request.
    if (!data->seek(first)) return {pw::err::kPathFileAccess, data->errorString()};
    auto reply = pw::makeRef<PropBag2>();
    // No compressed reply is asked for, since the bytes go straight from the connection into the
    // file. The side file travels along already positioned by downloadResumable at the count of
    // this chunk.
    const Failure failure = fileRequest(packets::kFileGet, 0, request->fArgsToBinary().toBytes(), true, *reply,
                                        [&] { transport_->fSckData()->fSetUploadSource(data, side); });
    if (failure.number != 0) return failure;
    if (wantDate) {
        if (reply->Count() < 2) return {qoWSInvokeErrReturnInvalidData, kBadReplyText};
        date = reply->ReadProperty(pw::Variant(int32_t(1))).toDate();
    }
    return {};
}

// Sends the bytes first to last of the local file, both inclusive, in one packet. The file is
// opened and measured anew for each range, so a chunk is always checked against the file as it is
// now.
WebServiceClient::Failure WebServiceClient::postRange(const QString& sFile, const QString& local, int32_t first,
                                                      int32_t last, bool compress, bool isLast, bool isFirst,
                                                      bool resumable, bool overwrite)
{
    QFile in(local);
    if (!in.open(QIODevice::ReadOnly)) return {pw::err::kPathFileAccess, in.errorString()};
    const int64_t length = in.size();
    // Offsets and length travel as 32-bit numbers, so a longer file is refused before anything is
    // sent.
    if (length > INT32_MAX) return {pw::err::kOverflow, pw::standardErrorText(pw::err::kOverflow)};
    const pw::Date date = storageformat::dateOf(QFileInfo(local).lastModified());
    // For a file of 1000 bytes, 0 to -1 becomes 0 to 999. For an empty file last stays -1, which
    // is below first, and the range is refused on the next line.
    if (last == -1) last = int32_t(length - 1);
    if (first < 0 || last > length - 1 || last < first) return {1, kRangeText};
    // A range that covers the whole file is its last chunk whatever the caller said.
    if (first == 0 && last == length - 1) isLast = true;
    const int32_t flags = (compress ? 1 : 0) | (isLast ? packets::kLastChunk : 0) |
                          (isFirst ? packets::kFirstChunk : 0) | (overwrite ? packets::kOverwrite : 0) |
                          (resumable ? packets::kResumable : 0);
    auto request = pw::makeRef<PropBag2>();
    request->WriteProperty(u"0"_qs, pw::Variant(sFile));
    request->WriteProperty(u"1"_qs, pw::Variant(first));
    request->WriteProperty(u"2"_qs, pw::Variant(last));
    request->WriteProperty(u"3"_qs, pw::Variant(uint8_t(flags)));
    // Property 4 depends on the chunk: the first carries the total length there and the date in 5,
    // a later last one carries the date in 4, and those between carry neither. A chunk that is
    // both first and last follows the first form.
    if (isFirst) {
        request->WriteProperty(u"4"_qs, pw::Variant(int32_t(length)));
        request->WriteProperty(u"5"_qs, pw::Variant(date));
    } else if (isLast) {
        request->WriteProperty(u"4"_qs, pw::Variant(date));
    }
    // The packet is the property block followed directly by the raw bytes; with compress set,
    // fileRequest deflates both together.
    QByteArray payload = request->fArgsToBinary().toBytes();
    const int64_t count = int64_t(last) - first + 1;
    if (!in.seek(first)) return {pw::err::kPathFileAccess, in.errorString()};
    const QByteArray bytes = in.read(count);
    // The size was taken before the read, so a file cut meanwhile gives fewer bytes than the range
    // announces; sending them would make the packet contradict itself.
    if (bytes.size() != count) return {pw::err::kPathFileAccess, u"The file became shorter: "_qs + local};
    payload += bytes;
    auto reply = pw::makeRef<PropBag2>();
    return fileRequest(packets::kUpload, 0, std::move(payload), compress, *reply);
}

// Asks how much of this upload the server already holds, naming the file by length and time so
// that progress of another version can be told apart. In the answer a count of -1 means no
// progress to resume and 0 means nothing left to send; otherwise done gives the bytes held of each
// chunk.
WebServiceClient::Failure WebServiceClient::queryUploadState(const QString& sFile, const QString& local,
                                                             UploadState& state)
{
    state = {};
    const QFileInfo info(local);
    if (!info.exists()) return {};
    if (info.size() > INT32_MAX) return {pw::err::kOverflow, pw::standardErrorText(pw::err::kOverflow)};
    auto request = pw::makeRef<PropBag2>();
    request->WriteProperty(u"0"_qs, pw::Variant(sFile));
    request->WriteProperty(u"1"_qs, pw::Variant(int32_t(info.size())));
    request->WriteProperty(u"2"_qs, pw::Variant(storageformat::dateOf(info.lastModified())));
    auto reply = pw::makeRef<PropBag2>();
    const Failure failure =
        fileRequest(packets::kResumeInfo, packets::kCompressReply, request->fArgsToBinary().toBytes(), true, *reply);
    if (failure.number != 0) return failure;
    state.count = reply->ReadProperty(pw::Variant(int32_t(1)), pw::Variant(int32_t(-1))).toLong();
    // Chunk size and counts are taken only when both are present. Without them a positive count
    // fails the test in uploadResumable, which then starts afresh.
    if (reply->Count() >= 4) {
        state.chunkSize = reply->ReadProperty(pw::Variant(int32_t(2))).toLong();
        const pw::Variant done = reply->ReadProperty(pw::Variant(int32_t(3)));
        if (done.isArray())
            for (const pw::Variant& n : done.array().items()) state.done.push_back(n.toLong());
    }
    return {};
}

bool WebServiceClient::FilePost(const QString& sFile, const QString& sToPost, bool bCompressIt, bool)
{
    if (sFile.isEmpty() || sToPost.isEmpty() || !QFileInfo::exists(sToPost)) return false;
    bool done = false;
    runFileOperation([&]() -> Failure {
        // The whole file goes as one chunk that is first and last at once, not resumable and set
        // to overwrite.
        const Failure failure = postRange(sFile, sToPost, 0, -1, bCompressIt, true, true, false, true);
        done = failure.number == 0;
        return failure;
    });
    return done && !isAsync_;
}

// ---------------------------------------------------------------- resumable transfers

WebServiceClient::TransferState WebServiceClient::NewTransferState(const qoFileInfoType& fi, int32_t chunkSize) const
{
    // A length of -1 is taken as 0. No record comes back for values that SideRecord::start
    // refuses, and that is raised as an invalid call.
    std::optional<TransferState> state = SideRecord::start(std::max(fi.Length, 0), chunkSize, fi.LastWriteTime);
    if (!state) pw::raise(pw::err::kInvalidCall, u"WebServiceClient"_qs);
    state->server = serverAddress_;
    state->file = fi.Name;
    return *state;
}

// Returns nothing when the file cannot be opened, is too large or does not parse;
// downloadResumable then starts over or, at its final check, fails. The size is tested before
// reading, so an oversized file is never loaded.
std::optional<WebServiceClient::TransferState> WebServiceClient::ReadTransferState(const QString& path)
{
    const std::shared_ptr<QFile> file = openSideFile(path, O_RDONLY, false);
    if (!file || file->size() > SideRecord::kMaxBytes) return std::nullopt;
    return SideRecord::read(file->readAll());
}

// The file must not exist yet, as it is opened for exclusive creation; downloadResumable removes
// the old one first. The bytes are built before the open, so a text that is too long leaves no
// empty file behind.
void WebServiceClient::WriteTransferState(const QString& path, const TransferState& record)
{
    const QByteArray bytes = record.write();  // raises 6 for a text too long
    const std::shared_ptr<QFile> file = openSideFile(path, O_RDWR, true);
    if (!file || file->write(bytes) != bytes.size() || !file->flush())
        pw::raise(pw::err::kPathFileAccess, u"WebServiceClient"_qs, u"The state file cannot be written: "_qs + path);
}

bool WebServiceClient::FileGetInResumeBrokenTransferMode2(const QString& sFile, const QString& sToSave,
                                                          int32_t lChunkSize, int32_t lInterval)
{
    if (lChunkSize < 1) {
        // Rejected before anything is asked or touched.
        auto record = pw::makeRef<ErrInfo>();
        // This raise happens outside runFileOperation, so finish does not record it; Err is filled
        // by hand first.
        record->fInit(QString(), pw::err::kInvalidCall, serviceName_, pw::standardErrorText(pw::err::kInvalidCall));
        err_->Rebirth(record);
        pw::raise(pw::err::kInvalidCall, serviceName_, pw::standardErrorText(pw::err::kInvalidCall));
    }
    lastFetched_ = 0;
    if (sFile.isEmpty() || sToSave.isEmpty()) return false;
    // The length and time read here identify the version being fetched, and each chunk is later
    // checked against them.
    const qoFileInfoType fi = FileHead(sFile);
    if (fi.Length == -1) return false;
    bool done = false;
    runFileOperation([&]() -> Failure {
        const Failure failure = downloadResumable(sFile, sToSave, lChunkSize, lInterval, fi);
        done = failure.number == 0;
        return failure;
    });
    return done && !isAsync_;
}

// Fetches the file in chunks into a data file beside the target, while a state file keeps a table
// of the bytes received per chunk. A failed request returns with both files in place, so that a
// later call can go on from the table. Only when the table is complete is the data file renamed to
// the target and the state file removed.
WebServiceClient::Failure WebServiceClient::downloadResumable(const QString& sFile, const QString& sToSave,
                                                              int32_t chunkSize, int32_t interval,
                                                              const qoFileInfoType& fi)
{
    const QString dl = sToSave + QString::fromUtf16(kDownloadDataSuffix);
    const QString cfg = sToSave + QString::fromUtf16(kDownloadStateSuffix);
    for (const QString& path : {dl, cfg})
        if (!sideFileUsable(path))
            return {pw::err::kPathFileAccess, u"Not a regular file: "_qs + path};
    // Stored progress counts only while an earlier copy of the target exists.
    std::optional<TransferState> state;
    if (QFileInfo::exists(sToSave)) {
        if (localCopyIsCurrent(sToSave, fi.LastWriteTime)) return {};
        // The data file has its full length from the start, so its size shows no progress; only
        // the table does. A size other than the head's proves that the two files do not belong
        // together.
        if (QFileInfo::exists(dl) && QFileInfo::exists(cfg)) state = ReadTransferState(cfg);
        // Progress of another file, another version or another chunk size is dropped.
        if (state && (state->file.isEmpty() || state->fileSize != fi.Length ||
                      !sameFileMoment(state->fileTime, fi.LastWriteTime) || state->blockSize != chunkSize ||
                      QFileInfo(dl).size() != fi.Length))
            state.reset();
    }
    if (!state) {
        // Both old files must go first, because the new ones are opened for exclusive creation and
        // would fail on an existing name.
        QFile::remove(cfg);
        QFile::remove(dl);
        state = NewTransferState(fi, chunkSize);
        WriteTransferState(cfg, *state);
        // Made at full length at once, so that each chunk can be written at its own offset. This
        // handle closes at the end of the block, before the file is opened again below.
        const std::shared_ptr<QFile> created = openSideFile(dl, O_RDWR, true);
        if (!created || !created->resize(fi.Length))
            return {pw::err::kPathFileAccess, u"The data file cannot be made: "_qs + dl};
    }
    const std::shared_ptr<QFile> data = openSideFile(dl, O_RDWR, false);
    const std::shared_ptr<QFile> side = openSideFile(cfg, O_RDWR, false);
    if (!data || !side) return {pw::err::kPathFileAccess, u"The side files cannot be opened: "_qs + dl};
    for (int32_t i = 0; i < state->blockCount(); ++i) {
        // With chunks of 1000 bytes and 300 held of chunk 1, start is 1000 and, for a full chunk,
        // the request covers bytes 1300 to 1999. Chunks already complete are not asked for.
        const int32_t start = i * chunkSize;
        const int32_t size = state->fullCount(i);
        const int32_t held = state->received[size_t(i)];
        if (held < size) {
            // Each count takes four bytes in the table. The counts are not written in this
            // function: the side file is placed at the chunk's entry and handed to the transport
            // together with the data file.
            if (!side->seek(state->tableOffset() + 4 * int64_t(i)))
                return {pw::err::kPathFileAccess, side->errorString()};
            // Each chunk asks for the time: its data are in ".dl" before the
            // time is seen, so a changed file would leave two versions mixed.
            pw::Date date;
            if (Failure failure = getRange(sFile, data, start + held, start + size - 1, side, true, date);
                failure.number != 0)
                return failure;
            // Counts only what this call fetched, not what an earlier call had left in the data
            // file.
            lastFetched_ += size - held;
            if (!sameFileMoment(date, fi.LastWriteTime)) {
                // The chunk just received belongs to another version, so the stored progress is
                // worthless as a whole; both files are removed and the next call starts from
                // nothing.
                data->close();
                side->close();
                QFile::remove(dl);
                QFile::remove(cfg);
                return {qoWSInvokeErrReturnInvalidData, kChangedText};
            }
        }
        // The client stays busy during the pause, so another file operation begun meanwhile is
        // refused instead of using the same transport.
        if (interval > 0) StopWait().Wait(interval);
    }
    // Closed so that the counts are on disk before the record is read back by path.
    side->close();
    // Only a complete data file of the head's length becomes the target.
    const std::optional<TransferState> final = ReadTransferState(cfg);
    if (!final || !final->isComplete() || data->size() != fi.Length)
        return {qoWSInvokeErrReturnInvalidData, kBadReplyText};
    // The time is set while the file is open and before the rename, so the target appears with the
    // remote time that localCopyIsCurrent looks for.
    data->setFileTime(localMomentOfDate(fi.LastWriteTime), QFileDevice::FileModificationTime);
    data->close();
    takeTargetPermissions(dl, sToSave);
    if (std::rename(QFile::encodeName(dl).constData(), QFile::encodeName(sToSave).constData()) != 0)
        return {pw::err::kPathFileAccess, u"The file cannot be replaced: "_qs + sToSave};
    // The state file goes only after the rename has succeeded; until then the data file would be
    // without its record.
    QFile::remove(cfg);
    return {};
}

bool WebServiceClient::FilePostInResumeBrokenTransferMode(const QString& sFile, const QString& sToPost,
                                                          int32_t lChunkSize)
{
    if (lChunkSize < 1) {
        auto record = pw::makeRef<ErrInfo>();
        record->fInit(QString(), pw::err::kInvalidCall, serviceName_, pw::standardErrorText(pw::err::kInvalidCall));
        err_->Rebirth(record);
        pw::raise(pw::err::kInvalidCall, serviceName_, pw::standardErrorText(pw::err::kInvalidCall));
    }
    if (sFile.isEmpty() || sToPost.isEmpty() || !QFileInfo::exists(sToPost)) return false;
    const QFileInfo local(sToPost);
    // Asked before runFileOperation, since FileHead is an operation of its own and would be
    // refused inside another.
    const qoFileInfoType fi = FileHead(sFile);
    // The server holds this very file already.
    if (fi.Length != -1 && fi.Length == local.size() &&
        sameFileMoment(fi.LastWriteTime, storageformat::dateOf(local.lastModified())))
        return true;
    bool done = false;
    runFileOperation([&]() -> Failure {
        const Failure failure = uploadResumable(sFile, sToPost, lChunkSize);
        done = failure.number == 0;
        return failure;
    });
    return done && !isAsync_;
}

// Sends the chunks the server still lacks. The client stores no progress: the server is asked at
// each call, so an upload that broke off goes on from what the server reports. When that report is
// usable, its chunk size is kept and the caller's chunkSize is not used.
WebServiceClient::Failure WebServiceClient::uploadResumable(const QString& sFile, const QString& sToPost,
                                                            int32_t chunkSize)
{
    const int64_t length = QFileInfo(sToPost).size();
    // Nothing can be sent of an empty file: the range is refused as FilePost's is.
    if (length == 0) return {1, kRangeText};
    UploadState state;
    if (Failure failure = queryUploadState(sFile, sToPost, state); failure.number != 0) return failure;
    // The server reports no chunk left to send, so the upload counts as done.
    if (state.count == 0) return {};
    // The server's counts are believed only when they fit this file.
    const auto fits = [&] {
        if (state.chunkSize < 1 || state.count != (length + state.chunkSize - 1) / state.chunkSize ||
            int64_t(state.done.size()) != state.count)
            return false;
        for (int32_t j = 0; j < state.count; ++j) {
            const int64_t size = std::min<int64_t>(state.chunkSize, length - int64_t(j) * state.chunkSize);
            if (state.done[size_t(j)] < 0 || state.done[size_t(j)] > size) return false;
        }
        return true;
    };
    // Also passed to postRange as the overwrite flag: a new start may replace what the server has,
    // a resumed one does not ask for that.
    const bool fresh = state.count == -1 || !fits();
    if (fresh) {
        state.chunkSize = chunkSize;
        state.count = int32_t((length + chunkSize - 1) / chunkSize);
        state.done.assign(size_t(state.count), 0);
    }
    // Each chunk is full except perhaps the last, which holds the rest. The product is taken in 64
    // bits.
    const auto sizeOf = [&](int32_t j) {
        return int32_t(std::min<int64_t>(state.chunkSize, length - int64_t(j) * state.chunkSize));
    };
    // The first and last marks must fall on chunks that are really sent, and chunk 0 or the final
    // chunk may already be held. Hence the search for the outermost incomplete ones.
    int32_t firstOpen = -1, lastOpen = -1;
    for (int32_t j = 0; j < state.count; ++j)
        if (state.done[size_t(j)] < sizeOf(j)) {
            if (firstOpen < 0) firstOpen = j;
            lastOpen = j;
        }
    // With 2500 bytes, chunks of 1000 and 1000, 400 and 0 held, chunks 1 and 2 are open: bytes
    // 1400 to 1999 go as the first and 2000 to 2499 as the last. If no chunk is open, firstOpen is
    // -1, the loop does not run and the upload succeeds.
    for (int32_t j = firstOpen; j >= 0 && j <= lastOpen; ++j) {
        if (state.done[size_t(j)] >= sizeOf(j)) continue;
        const int32_t start = j * state.chunkSize;
        // Chunks go one at a time and the first failure ends the upload, leaving the rest for a
        // later call.
        if (Failure failure = postRange(sFile, sToPost, start + state.done[size_t(j)], start + sizeOf(j) - 1, false,
                                        j == lastOpen, j == firstOpen, true, fresh);
            failure.number != 0)
            return failure;
    }
    return {};
}

}  // namespace keelbase
