#include "keelbase/server/Packets.h"

#include "keelbase/server/ControlHandOver.h"

#include "keelbase/core/Paths.h"
#include "keelbase/http/modFuncsForHttp.h"
#include "keelbase/runtime/DispInvoke.h"
#include "keelbase/serial/PropBag2.h"
#include "keelbase/server/HTTPServer.h"
#include "keelbase/server/IWebServiceProvider.h"
#include "keelbase/server/pSckData.h"
#include "keelbase/storage/StorageFormat.h"
#include "platform/Error.h"

#include <QFileInfo>
#include <QSet>
#include <QtEndian>

#include <cmath>
#include <cstdio>

namespace keelbase::packets {

namespace {

// Values from the wire create no objects.
const SerialAllowList& noObjects()
{
    static const SerialAllowList none;
    return none;
}

// The targets with an upload under way on this thread.
QSet<QString>& claimedTargets()
{
    thread_local QSet<QString> targets;
    return targets;
}

pw::Variant entry(PropBag2& bag, int32_t at) { return bag.ReadProperty(pw::Variant(at)); }

// A code as the 16-bit integer the protocol has, or 32 bits when it does not fit.
pw::Variant codeValue(int32_t code)
{
    if (code >= INT16_MIN && code <= INT16_MAX) return pw::Variant(int16_t(code));
    return pw::Variant(code);
}

// The argument block of the values, as entries "0", "1", …; raises when one cannot be written.
QByteArray block(std::initializer_list<pw::Variant> values)
{
    auto bag = pw::makeRef<PropBag2>();
    int32_t n = 0;
    for (pw::Variant v : values) bag->WriteProperty(QString::number(n++), v);
    return bag->fArgsToBinary().toBytes();
}

Reply codeOnly(int32_t code) { return {block({codeValue(code)}), {}, 0, 0}; }

pw::Date fileDate(const QFileInfo& file) { return storageformat::dateOf(file.lastModified()); }

QDateTime dateTimeOf(double days)
{
    const double whole = std::floor(days);
    const QDate date = QDate(1899, 12, 30).addDays(qint64(whole));
    const QTime time = QTime(0, 0).addMSecs(int(std::llround((days - whole) * 86400000.0)) % 86400000);
    return QDateTime(date, time);
}

// The server's home folder, when the connection has a server with one.
QString homeOf(pSckData& connection)
{
    const pw::Ref<HTTPServer> server = connection.server();
    return server ? server->HomePath() : QString();
}

// The regular file a packet names under the connection's home folder; empty when none.
QString existingFile(pSckData& connection, PropBag2& bag)
{
    const QString path = servedPath(homeOf(connection), entry(bag, 0).toString());
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

bool memberAllowed(const QString& service, const QString& member, int32_t invokeKind)
{
    if (member.isEmpty() || invokeKind <= 0) return false;
    for (const modFuncsForHttp::MemberAllowance& allowed : modFuncsForHttp::WebServiceAllowList(service))
        if (allowed.member.compare(member, allowed.exactCase ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0 &&
            (invokeKind & ~allowed.kinds) == 0)
            return true;
    return false;
}

Reply remoteCall(pSckData& connection, uint8_t kind, PropBag2& bag)
{
    if (bag.Count() < 4) return codeOnly(kTooFewEntries);
    int32_t code = 0;
    QString text;
    int32_t invokeKind = -1;
    pw::Variant result;
    QString service;
    try {
        service = entry(bag, 0).toString();
    } catch (const pw::Error&) {
        return codeOnly(kBadBag);
    }
    try {
        pw::Ref<pw::Object> provider = modFuncsForHttp::FindWebService(service);
        if (!provider) return codeOnly(kNoProvider);
        const auto peerFacing = pw::refCast<IWebServiceProvider>(provider);
        QString member;
        pw::Variant args;
        try {
            member = bag.ReadProperty(pw::Variant(int32_t(1)), pw::Variant(u"-1"_qs)).toString();
            invokeKind = bag.ReadProperty(pw::Variant(int32_t(2)), pw::Variant(int32_t(-1))).toLong();
            const int32_t count = bag.ReadProperty(pw::Variant(int32_t(3)), pw::Variant(int32_t(-1))).toLong();
            if (member == u"-1" || invokeKind == -1 || count == -1) return codeOnly(kBadCall);
            if (count > 0) {
                args = entry(bag, 4);
                if (args.isEmpty()) return codeOnly(kNoArguments);
                if (args.type() != (pw::vt::Array | pw::vt::Variant)) return codeOnly(kArgumentsNotArray);
            }
        } catch (const pw::Error&) {
            return codeOnly(kBadBag);
        }
        // A socket-mode call carries no header fields.
        if (const auto contextual = pw::refCast<IWebServiceCallContext>(provider)) contextual->LetCallContext(nullptr);
        if (peerFacing) {
            const pw::Ref<ISocketLink> socket = connection.fSocket();
            peerFacing->LetRemoteHost(connection.RemoteHost());
            peerFacing->LetRemoteHostIP(socket ? socket->RemoteHostIP() : QString());
            peerFacing->LetRemotePort(connection.RemotePort());
        }
        if (kind == kControl) {
            // The argument is the asking side's service, which the provider's client will call.
            pw::Variant first;
            if (args.isArray() && args.array().size() > 0) first = args.array().at(0);
            const int32_t granted = requestControl(connection, provider, first.toString());
            if (granted != 0) return codeOnly(granted);
            return {block({codeValue(0), pw::Variant(true)}), {}, 0, 0};
        }
        if (kind == kCall) {
            CallOutcome call = callProvider(service, provider, member, invokeKind, args,
                                            [&connection] { return connection.IsOnWork(); });
            result = call.result;
            code = call.code;
            text = call.text;
        }
    } catch (const pw::Error& e) {
        // Telling the provider its peer failed.
        code = e.number();
        text = e.description();
    }
    const bool withResult = invokeKind == 2 || invokeKind == 3;
    try {
        if (code != 0) return {textTravels(code) ? block({codeValue(code), text}) : block({codeValue(code)}), {}, 0, 0};
        return {withResult ? block({codeValue(0), result}) : block({codeValue(0)}), {}, 0, 0};
    } catch (const pw::Error&) {
        return codeOnly(kResultNotWritable);
    }
}

Reply fileInfo(pSckData& connection, PropBag2& bag)
{
    if (bag.Count() < 1) return codeOnly(kTooFewEntries);
    const QString path = existingFile(connection, bag);
    const QFileInfo file(path);
    if (path.isEmpty() || file.size() > INT32_MAX) return {block({codeValue(0), codeValue(-1)}), {}, 0, 0};
    return {
        block({codeValue(0), pw::Variant(int32_t(file.size())), codeValue(0), pw::Variant(fileDate(file))}), {}, 0, 0};
}

Reply fileGet(pSckData& connection, PropBag2& bag, bool inMemory)
{
    if (bag.Count() < 4) return codeOnly(kTooFewEntries);
    const QString path = existingFile(connection, bag);
    if (path.isEmpty()) return codeOnly(kFileMissing);
    const QFileInfo file(path);
    const int64_t length = file.size();
    const int64_t first = entry(bag, 1).toLong();
    int64_t last = entry(bag, 2).toLong();
    const bool withTime = entry(bag, 3).toBool();
    // An empty file read whole is an empty range.
    const bool wholeEmpty = length == 0 && first == 0 && last == -1;
    if (last == -1) last = length - 1;
    if (!wholeEmpty && (first < 0 || last > length - 1 || last < first)) return codeOnly(kBadRange);
    const int64_t count = wholeEmpty ? 0 : last - first + 1;
    Reply reply{
        withTime ? block({pw::Variant(uint8_t(0)), pw::Variant(fileDate(file))}) : block({pw::Variant(uint8_t(0))}),
        {},
        0,
        0};
    const int64_t cap = connection.limits().maxBodyBytes;
    // The packet's length field is 32 bits: a range that cannot be framed is refused, not cut.
    if (count > INT32_MAX - reply.payload.size()) return codeOnly(kBadRange);
    if (!inMemory) {
        if (count > 0) reply = {reply.payload, path, first, count};
        return reply;
    }
    // A reply to compress is built in memory, within the body cap.
    if (count > cap) return codeOnly(kBadRange);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly) || !in.seek(first)) return codeOnly(kFileMissing);
    const QByteArray bytes = in.read(count);
    if (bytes.size() != count) return codeOnly(kFileMissing);
    reply.payload += bytes;
    return reply;
}

Reply resumeInfo(pSckData& connection, PropBag2& bag)
{
    if (bag.Count() < 1) return codeOnly(kTooFewEntries);
    const pw::Ref<HTTPServer> server = connection.server();
    if (!server || !server->AllowUploads() || server->HomePath().isEmpty()) return codeOnly(kFileMissing);
    const QString remote = entry(bag, 0).toString();
    const QString data = localPath(server->HomePath(), remote + QString::fromUtf16(kUploadDataSuffix));
    const QString side = localPath(server->HomePath(), remote + QString::fromUtf16(kUploadSideSuffix));
    if (servedPath(server->HomePath(), remote).isEmpty() || data.isEmpty() || side.isEmpty())
        return codeOnly(kFileMissing);
    const Reply cannot{block({codeValue(0), pw::Variant(int32_t(-1))}), {}, 0, 0};
    const std::optional<QByteArray> bytes =
        QFileInfo(data).isFile() ? paths::readRegularFile(side, SideRecord::kMaxBytes) : std::nullopt;
    const std::optional<SideRecord> record = bytes ? SideRecord::read(*bytes) : std::nullopt;
    if (!record || record->file.isEmpty() || record->fileSize != entry(bag, 1).toLong() ||
        record->fileTime.days != entry(bag, 2).toDate().days)
        return cannot;
    pw::Array counts = pw::Array::sized(pw::vt::Long, 0, record->blockCount());
    for (int32_t i = 0; i < record->blockCount(); ++i) counts.set(i, pw::Variant(record->received[size_t(i)]));
    try {
        return {block({codeValue(0), pw::Variant(record->blockCount()), pw::Variant(record->blockSize),
                       pw::Variant(std::move(counts))}),
                {},
                0,
                0};
    } catch (const pw::Error&) {
        return cannot;  // a table too long for one block: the upload starts over
    }
}

}  // namespace

QString codeText(int32_t code)
{
    switch (code) {
        case kFileMissing: return u"远端WebService2错误: 要获取的文件不存在"_qs;
        case kBadRange: return u"远端WebService2错误: 错误的范围参数"_qs;
        case kNoPayload: return u"远端WebService2错误: 数据传输错误，未接到有效数据"_qs;
        case kBadPayload:
        case kBadCall:
        case kNoArguments:
        case kArgumentsNotArray:
        case kBadBag: return u"远端WebService2错误: 数据传输错误，数据有效性检查失败"_qs;
        case kTooFewEntries: return u"远端WebService2错误: 数据传输错误，数据不完整"_qs;
        case kNoProvider:
        case kNoControl:
            return u"远端WebService2错误: 对象变量或 With 块变量未设置，远端 Service服务的提供者未初始化"_qs;
        case kControlRefused: return u"远端WebService2错误: 远端WebService 拒绝控制"_qs;
        case kResultNotWritable: return u"远端WebService2错误: 返回值不支持串行化，无法透过网络传递"_qs;
        case kCompressFailed: return u"调用WebService过程中，数据压缩失败!"_qs;
        default: return {};
    }
}

QByteArray header(uint8_t kind, uint8_t flags, int64_t payloadLength, int32_t original)
{
    QByteArray out(original >= 0 ? 12 : 8, '\0');
    out[2] = char(kind);
    out[3] = char(original >= 0 ? flags | kCompressed : flags & ~kCompressed);
    char* at = out.data() + 4;
    if (original >= 0) {
        qToLittleEndian<int32_t>(original, at);
        at += 4;
    }
    qToLittleEndian<int32_t>(int32_t(payloadLength), at);
    return out;
}

QString localPath(const QString& home, const QString& remote)
{
    QString rest = remote;
    if (rest.startsWith(u'/') || rest.startsWith(u'\\')) rest.remove(0, 1);
    return paths::confinedLocal(home, rest);
}

bool isSideFile(const QString& path)
{
    // Without regard to case: a peer's spelling must not reach a side file on a case-folding file system.
    return path.endsWith(QStringView(kUploadDataSuffix), Qt::CaseInsensitive) ||
           path.endsWith(QStringView(kUploadSideSuffix), Qt::CaseInsensitive);
}

QString servedPath(const QString& home, const QString& remote)
{
    const QString path = localPath(home, remote);
    return isSideFile(path) ? QString() : path;
}

CallOutcome callProvider(const QString& service, pw::Ref<pw::Object> provider, const QString& member,
                         int32_t invokeKind, pw::Variant& args, const std::function<bool()>& onWork)
{
    CallOutcome out;
    try {
        // Only the provider's allow-list is callable; anything else looks like an absent member.
        if (!memberAllowed(service, member, invokeKind)) pw::raise(pw::err::kMemberNotFound);
        out.result = modDispInvoke::InvokeMember(provider, pw::Variant(member), invokeKind, args);
    } catch (const pw::Error& e) {
        out.code = e.number();
        out.text = e.description().isEmpty() ? pw::standardErrorText(out.code) : e.description();
    }
    // The member may have run the event loop: an exchange that ended meanwhile is answered by nobody.
    if (!onWork()) out = CallOutcome{{}, 0, {}, true};
    return out;
}

// ---------------------------------------------------------------- uploads

Upload::Upload(const pw::Ref<HTTPServer>& server, const QByteArray& block, int64_t fileBytes, bool direct,
               const ServerLimits& limits)
    : fileBytes_(fileBytes)
{
    try {
        if (prepare(server, block, direct, limits)) code_ = 0;
    } catch (const pw::Error&) {
        code_ = kFileMissing;
    }
    if (code_ != 0) {
        data_.close();
        side_.close();
    }
}

Upload::~Upload()
{
    data_.close();
    side_.close();
    if (claimed_) claimedTargets().remove(target_);
}

bool Upload::prepare(const pw::Ref<HTTPServer>& server, const QByteArray& block, bool direct,
                     const ServerLimits& limits)
{
    auto bag = pw::makeRef<PropBag2>();
    try {
        bag->fArgsReadFromBinary(pw::Variant::fromBytes(block), &noObjects());
    } catch (const pw::Error&) {
        code_ = kBadBag;
        return false;
    }
    const QString home = server && server->AllowUploads() ? server->HomePath() : QString();
    if (home.isEmpty() || bag->Count() < 4) return false;
    const QString remote = entry(*bag, 0).toString();
    start_ = entry(*bag, 1).toLong();
    end_ = entry(*bag, 2).toLong();
    flags_ = entry(*bag, 3).toByte();
    const bool first = flags_ & kFirstChunk;
    if (first || (flags_ & kLastChunk)) {
        if (bag->Count() < (first ? 6 : 5)) return false;
        if (first) total_ = entry(*bag, 4).toLong();
        fileTime_ = entry(*bag, first ? 5 : 4).toDate().days;
        hasTime_ = true;
    }
    target_ = servedPath(home, remote);
    dataPath_ = localPath(home, remote + QString::fromUtf16(kUploadDataSuffix));
    sidePath_ = localPath(home, remote + QString::fromUtf16(kUploadSideSuffix));
    if (target_.isEmpty() || dataPath_.isEmpty() || sidePath_.isEmpty() || QFileInfo(target_).isDir()) return false;
    for (const QString& path : {dataPath_, sidePath_}) {
        const QFileInfo file(path);
        if (file.exists() && !file.isFile()) return false;
    }
    if (claimedTargets().contains(target_)) return false;
    claimedTargets().insert(target_);
    claimed_ = true;
    if (start_ < 0 || fileBytes_ < 0 || end_ != start_ + fileBytes_ - 1) return false;
    if (first && (total_ < 0 || total_ > limits.maxFileBytes)) return false;
    // Nothing is created for a chunk that cannot fit its file.
    const bool resumable = direct && (flags_ & kResumable);
    if (first && (fileBytes_ > 0 ? end_ >= total_ : start_ > total_ || resumable)) return false;

    if (first && (!direct || (flags_ & kOverwrite))) {
        QFile::remove(dataPath_);
        if (!resumable) QFile::remove(sidePath_);
    }
    if (first && !resumable) QFile::remove(sidePath_);
    data_.setFileName(dataPath_);
    if (first && !QFile::exists(dataPath_)) {
        if (!data_.open(QIODevice::ReadWrite | QIODevice::NewOnly) || !data_.resize(total_)) return false;
    } else if (!QFile::exists(dataPath_) || !data_.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        return false;
    }
    // A data file left from another upload takes this one's size.
    if (first && data_.size() != total_ && !data_.resize(total_)) return false;
    if (!first) total_ = data_.size();
    if (resumable && !openSide(first && (flags_ & kOverwrite))) return false;
    if (fileBytes_ > 0 ? end_ >= total_ : start_ > total_) return false;
    return data_.seek(start_);
}

// Reads the side record, or with fresh (or none to read on a first chunk) writes a new one.
bool Upload::openSide(bool fresh)
{
    side_.setFileName(sidePath_);
    const bool first = flags_ & kFirstChunk;
    if (!fresh) {
        const std::optional<QByteArray> bytes = paths::readRegularFile(sidePath_, SideRecord::kMaxBytes);
        if (bytes) record_ = SideRecord::read(*bytes);
        if (record_ && record_->fileSize != total_) record_.reset();
        if (!record_ && !first) return false;
    }
    if (!record_) {
        if (fileBytes_ > INT32_MAX) return false;
        record_ = SideRecord::start(int32_t(total_), int32_t(fileBytes_), pw::Date{fileTime_});
        if (!record_) return false;
    }
    // Blocks this chunk writes from their start are counted anew.
    for (int64_t b = (start_ + record_->blockSize - 1) / record_->blockSize;
         b < record_->blockCount() && b * record_->blockSize <= end_; ++b) {
        record_->totalReceived -= record_->received[size_t(b)];
        record_->received[size_t(b)] = 0;
    }
    const QByteArray bytes = record_->write();
    return side_.open(QIODevice::ReadWrite | QIODevice::Truncate) && side_.write(bytes) == bytes.size() &&
           side_.flush();
}

void Upload::write(const QByteArray& bytes)
{
    if (code_ != 0 || bytes.isEmpty()) return;
    const QByteArray part = bytes.left(fileBytes_ - written_);
    if (data_.write(part) != part.size() || !data_.flush()) {
        code_ = kFileMissing;
        return;
    }
    if (record_ && !record_->count(side_, start_ + written_, part.size())) code_ = kFileMissing;
    written_ += part.size();
}

int32_t Upload::finish(const QByteArray& data)
{
    if (code_ == 0 && !data.isEmpty()) write(data);
    if (code_ == 0 && written_ != fileBytes_) code_ = kFileMissing;
    data_.close();
    side_.close();
    if (code_ != 0 || !(flags_ & kLastChunk)) return code_;
    // With a side record every block must be whole; else the files stay for a resume.
    if ((record_ && !record_->isComplete()) || !replaceTarget()) code_ = kFileMissing;
    return code_;
}

bool Upload::replaceTarget()
{
    if (std::rename(QFile::encodeName(dataPath_).constData(), QFile::encodeName(target_).constData()) != 0)
        return false;
    QFile target(target_);
    if (hasTime_ && target.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        target.setFileTime(dateTimeOf(fileTime_), QFileDevice::FileModificationTime);
    QFile::remove(sidePath_);
    return true;
}

// ---------------------------------------------------------------- dispatch

Reply handle(pSckData& connection, uint8_t kind, const QByteArray& payload, int32_t code,
             std::unique_ptr<Upload> upload, bool inMemory)
{
    if (code != 0) {
        if (kind == kFileGet || kind == kUpload) return codeOnly(code);
        return {textTravels(code) ? block({codeValue(code), codeText(code)}) : block({codeValue(code)}), {}, 0, 0};
    }
    if (kind == kUpload) {
        QByteArray data;
        if (!upload) {
            // A compressed chunk: its block, then the data, all in memory.
            const int64_t blockLength = payload.size() >= 2 ? qFromLittleEndian<int16_t>(payload.constData()) : 0;
            if (blockLength < 4 || blockLength > payload.size()) return codeOnly(kBadBag);
            upload = std::make_unique<Upload>(connection.server(), payload.left(blockLength),
                                              payload.size() - blockLength, false, connection.limits());
            data = payload.mid(blockLength);
        }
        const int32_t result = upload->finish(data);
        return result == 0 ? Reply{block({pw::Variant(uint8_t(0))}), {}, 0, 0} : codeOnly(result);
    }
    auto bag = pw::makeRef<PropBag2>();
    try {
        bag->fArgsReadFromBinary(pw::Variant::fromBytes(payload), &noObjects());
    } catch (const pw::Error&) {
        return codeOnly(kBadBag);
    }
    try {
        switch (kind) {
            case kFileInfo: return fileInfo(connection, *bag);
            case kFileGet: return fileGet(connection, *bag, inMemory);
            case kResumeInfo: return resumeInfo(connection, *bag);
            default: return remoteCall(connection, kind, *bag);
        }
    } catch (const pw::Error&) {
        // An entry of the wrong type.
        return codeOnly(kBadBag);
    }
}

}  // namespace keelbase::packets
