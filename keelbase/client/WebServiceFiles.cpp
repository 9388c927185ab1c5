// The file operations of the remote-call client: the request road of the
// file kinds, the head and the whole-file gets.

#include "keelbase/client/WebServiceClient.h"

#include "keelbase/core/Paths.h"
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
#include <unistd.h>

namespace keelbase {

namespace {

const QString kFileBusyText = u"无效过程调用，也许当前SOAP对象正在执行另一个任务"_qs;
const QString kBadReplyText = u"WebService调用失败，远程WebService调用返回不正确"_qs;

// A date value as a local moment (the server sends local times, to the second).
QDateTime localMomentOfDate(pw::Date date)
{
    const double whole = std::floor(date.days);
    const QDate day = QDate(1899, 12, 30).addDays(qint64(whole));
    const QTime time = QTime(0, 0).addSecs(int(std::llround((date.days - whole) * 86400.0)) % 86400);
    return QDateTime(day, time);
}

// A new empty file beside target that only this user may read, made so that
// nothing already there (a file, a link) is used; "" when it cannot be made.
QString newPrivateFileBeside(const QString& target)
{
    const QFileInfo info(target);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString path = info.absolutePath() + u"/."_qs + info.fileName() + u'.' +
                             QUuid::createUuid().toString(QUuid::Id128) + u".part"_qs;
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) return {};
    }
    return {};
}

}  // namespace

void WebServiceClient::runFileOperation(const std::function<Failure()>& operation)
{
    pw::Ref<WebServiceClient> self(this);
    if ((transport_ && transport_->fSckData() && transport_->fSckData()->IsOnWork()) || isBusy_)
        pw::raise(qoWSInvokeErrIsBusy, serviceName_, kFileBusyText);
    isBusy_ = true;
    Failure failure;
    try {
        failure = operation();
    } catch (const pw::Error& e) {
        failure = {e.number(), e.description()};
    }
    Call call;
    finish(call, failure);
}

WebServiceClient::Failure WebServiceClient::fileRequest(uint8_t kind, uint8_t flags, QByteArray payload, bool compress,
                                                        PropBag2& reply, const std::function<void()>& attach)
{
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
    if (connectionMode_ == qoHTTPConnectionKeepAlive) flags |= packets::kKeepAlive;
    const QByteArray packet = packets::header(kind, flags, payload.size(), original) + payload;
    if (Failure failure = openTransport(pXMLHTTP::kPost, serverAddress_, true); failure.number != 0) return failure;
    if (attach) attach();
    transport_->Send(pw::Variant::fromBytes(packet), true);
    if (transport_->IsAborted()) return {qoWSInvokeErrNetWorkErr, u"网络错误，数据传输异常或中断。"_qs};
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
    const int32_t code = reply.ReadProperty(pw::Variant(int32_t(0))).toLong();
    const bool reading = kind == packets::kFileInfo || kind == packets::kFileGet;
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
        info.Length = reply->ReadProperty(pw::Variant(int32_t(1)), pw::Variant(int32_t(-1))).toLong();
        if (info.Length != -1) {
            info.Version = int16_t(reply->ReadProperty(pw::Variant(int32_t(2))).toLong());
            info.LastWriteTime = reply->ReadProperty(pw::Variant(int32_t(3))).toDate();
        }
        return {};
    });
    return info;
}

WebServiceClient::Failure WebServiceClient::getWhole(const QString& sFile, const QString& local, bool compressed,
                                                     pw::Date& date)
{
    auto request = pw::makeRef<PropBag2>();
    request->WriteProperty(u"0"_qs, pw::Variant(sFile));
    request->WriteProperty(u"1"_qs, pw::Variant(int32_t(0)));
    request->WriteProperty(u"2"_qs, pw::Variant(int32_t(-1)));
    request->WriteProperty(u"3"_qs, pw::Variant(uint8_t(1)));  // a whole file always asks for its time
    auto data = std::make_shared<QFile>(local);
    if (!data->open(QIODevice::ReadWrite)) return {pw::err::kPathFileAccess, data->errorString()};
    auto reply = pw::makeRef<PropBag2>();
    const uint8_t flags = compressed ? packets::kCompressReply : 0;
    const Failure failure =
        fileRequest(packets::kFileGet, flags, request->fArgsToBinary().toBytes(), true, *reply, [&] {
            // The data go straight into the file as they arrive.
            if (!compressed) transport_->fSckData()->fSetUploadSource(data);
        });
    if (failure.number != 0) return failure;
    if (reply->Count() < 2) return {qoWSInvokeErrReturnInvalidData, kBadReplyText};
    date = reply->ReadProperty(pw::Variant(int32_t(1))).toDate();
    if (compressed) {
        // The data follow the block in the inflated body.
        const QByteArray body = transport_->ResponseBody().toBytes();
        auto block = pw::makeRef<PropBag2>();
        const int32_t used = block->fArgsReadFromBinary(pw::Variant::fromBytes(body), allow_.get());
        const QByteArray bytes = body.mid(used);
        if (!data->seek(0) || data->write(bytes) != bytes.size() || !data->resize(bytes.size()))
            return {pw::err::kPathFileAccess, data->errorString()};
    }
    if (!data->flush()) return {pw::err::kPathFileAccess, data->errorString()};
    // The local copy carries the remote time, which tells the next get it is current.
    data->setFileTime(localMomentOfDate(date), QFileDevice::FileModificationTime);
    data->close();
    return {};
}

bool WebServiceClient::FileGet(const QString& sFile, const QString& sToSave, bool bRequireCompress, bool bForceUpdate)
{
    if (sFile.isEmpty() || sToSave.isEmpty()) return false;
    int64_t expected = -1;
    if (!bForceUpdate) {
        const qoFileInfoType head = FileHead(sFile);
        if (head.Length == -1) return false;
        const QFileInfo local(sToSave);
        if (local.exists() && pw::text::formatDate(storageformat::dateOf(local.lastModified()))
                                      .compare(pw::text::formatDate(head.LastWriteTime), Qt::CaseInsensitive) == 0)
            return true;
        expected = head.Length;
    }
    bool done = false;
    runFileOperation([&]() -> Failure {
        const QString part = newPrivateFileBeside(sToSave);
        if (part.isEmpty()) return {pw::err::kPathFileAccess, u"No temporary file can be made beside "_qs + sToSave};
        pw::Date date;
        Failure failure = getWhole(sFile, part, bRequireCompress, date);
        if (failure.number == 0 && expected >= 0 && QFileInfo(part).size() != expected)
            failure = {qoWSInvokeErrNetWorkErr, u"网络错误，数据传输异常或中断。"_qs};
        // The new file keeps the permissions of the one it replaces (a new
        // one gets the usual 0644 rather than the private file's 0600).
        if (failure.number == 0)
            QFile::setPermissions(part, QFileInfo::exists(sToSave)
                                            ? QFileInfo(sToSave).permissions()
                                            : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther);
        // Only a whole reply replaces the target; rename(2) does it in one step.
        if (failure.number == 0 &&
            std::rename(QFile::encodeName(part).constData(), QFile::encodeName(sToSave).constData()) != 0)
            failure = {pw::err::kPathFileAccess, u"The file cannot be replaced: "_qs + sToSave};
        if (failure.number != 0) QFile::remove(part);
        done = failure.number == 0;
        return failure;
    });
    return done;
}

QString WebServiceClient::FileGet2(const QString& sFile, bool bRequireCompress)
{
    if (sFile.isEmpty()) return {};
    QString result;
    runFileOperation([&]() -> Failure {
        const QString folder = paths::privateTempFolder();
        if (folder.isEmpty()) return {pw::err::kPathFileAccess, u"No private temporary folder"_qs};
        const QString path = newPrivateFileBeside(folder + u"download"_qs);
        if (path.isEmpty()) return {pw::err::kPathFileAccess, u"No temporary file can be made in "_qs + folder};
        pw::Date date;
        const Failure failure = getWhole(sFile, path, bRequireCompress, date);
        if (failure.number != 0) {
            QFile::remove(path);
            return failure;
        }
        result = path;
        return {};
    });
    return result;
}

}  // namespace keelbase
