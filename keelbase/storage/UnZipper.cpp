#include "keelbase/storage/UnZipper.h"

#include "keelbase/core/LibArchive.h"
#include "keelbase/core/ObjectDefaults.h"
#include "keelbase/storage/ExtractFolder.h"
#include "keelbase/storage/RarHeader.h"
#include "keelbase/storage/RarOldUnpack.h"
#include "keelbase/storage/modSysFuncs.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/Cp936.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFile>

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <cerrno>
#include <limits>

namespace keelbase {

namespace {

const pw::ClassRegistration unZipperClass{"Keelbase", "UnZipper",
                                          [] { return pw::Ref<pw::Object>(pw::makeRef<UnZipper>()); }};

const libarchive::Functions& la() { return libarchive::loaded(); }

const QString kEntryError = QStringLiteral("Unexpected end of archive");
const QString kCrcError = QStringLiteral("CRC error in the file ");

QString openMessage(int32_t code)
{
    switch (code) {
        case 10: return QStringLiteral("Unexpected End of Archive");
        case 11: return QStringLiteral("Not enough memory to open the archive");
        case 12: return QStringLiteral("The archive header corrupt or damaged");
        case 13: return QStringLiteral("The archive is corrupt or damaged");
        case 14: return QStringLiteral("The Comment is in an unknown format");
        case 15: return QStringLiteral("There was an error that occured when the archive was opened");
        case 16: return QStringLiteral("There was an error when the file was created");
        case 17:
            return QStringLiteral(
                "There was an error closing the archive meaning it is still in the memory. Please "
                "terminate the Re-ziv.exe process to claim this memory space back");
        default: return QStringLiteral("Unknown Err ");
    }
}

int32_t clampedAdd(int32_t sum, int64_t more)
{
    return int32_t(std::min<int64_t>(int64_t(sum) + std::max<int64_t>(more, 0), std::numeric_limits<int32_t>::max()));
}

// Lets the thread's pending events run once, when it has an event loop.
void processPendingEvents()
{
    if (QAbstractEventDispatcher::instance()) QCoreApplication::processEvents();
}

// libarchive converts entry names to the locale's character set; under a
// UTF-8 locale on this thread only, names come out as UTF-8 whatever the
// process locale is.
class Utf8Names {
public:
    Utf8Names()
    {
        static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
        if (utf8) previous_ = ::uselocale(utf8);
    }
    ~Utf8Names()
    {
        if (previous_) ::uselocale(previous_);
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

private:
    locale_t previous_ = locale_t(0);
};

// The CRC-32 or BLAKE2sp an entry's data must have, as its headers give it
// (tweaked by the password's hash key in RAR5 archives that ask for it).
class DataCheck {
public:
    explicit DataCheck(const rar::FileEntry* declared) : declared_(declared)
    {
        if (declared && !declared->blake2sp.isEmpty()) blake_.emplace();
    }
    void add(const char* data, qint64 size)
    {
        crc_ = ::crc32(crc_, reinterpret_cast<const Bytef*>(data), uInt(size));
        if (blake_) blake_->update(reinterpret_cast<const uint8_t*>(data), size_t(size));
    }
    // At the end of the data.
    bool passes()
    {
        const rar::FileEntry& d = *declared_;
        const bool tweaked = !d.hashKey.isEmpty();
        if (d.hasCrc && (tweaked ? rar::tweakedCrc(d.hashKey, uint32_t(crc_)) : uint32_t(crc_)) != d.crc)
            failed_ = true;
        if (blake_) {
            const QByteArray digest = blake_->digest();
            failed_ = failed_ || (tweaked ? rar::tweakedHash(d.hashKey, digest) : digest) != d.blake2sp;
        }
        return !failed_;
    }
    bool failed() const { return failed_; }

private:
    const rar::FileEntry* declared_;
    uLong crc_ = ::crc32(0, nullptr, 0);
    std::optional<rar::Blake2sp> blake_;
    bool failed_ = false;
};

}  // namespace

// The plain archive of the header walk as one stream: piece after piece,
// read from the volumes, deciphered and (old methods) unpacked on the way.
// libarchive reads it forward only.
class PlainStream {
public:
    PlainStream(const std::vector<int>& fds, std::vector<rar::Piece> pieces) : fds_(fds), pieces_(std::move(pieces)) {}

    // Up to capacity (a multiple of 16) bytes; 0 at the end, -1 on a read error.
    qint64 read(char* buffer, qint64 capacity)
    {
        while (index_ < pieces_.size()) {
            const rar::Piece& p = pieces_[index_];
            if (!p.bytes.isEmpty()) {
                const qint64 n = std::min<qint64>(capacity, p.bytes.size() - done_);
                std::memcpy(buffer, p.bytes.constData() + done_, size_t(n));
                done_ += n;
                if (done_ == p.bytes.size()) nextPiece();
                return n;
            }
            if (p.unpackVersion) {
                if (!unpacking_) {
                    unpacking_ = true;
                    auto packed = std::make_shared<PlainStream>(fds_, p.packed);
                    const rar::PackedInput input = [packed](char* to, qint64 size) { return packed->read(to, size); };
                    // A solid file goes on from the unpacker of the file before.
                    if (!p.solid)
                        unpacker_ = std::make_unique<rar::OldUnpacker>(p.unpackVersion, p.keep, input);
                    else if (!unpacker_ || !unpacker_->continueSolid(p.keep, input))
                        return -1;
                }
                const qint64 n = unpacker_->read(buffer, std::min(capacity, p.keep - given_));
                if (n <= 0) return -1;  // corrupt or cut: the entry fails
                given_ += n;
                if (given_ >= p.keep) nextPiece();
                return n;
            }
            if (p.key && !cipher_) cipher_ = std::make_unique<rar::Decryptor>(*p.key);
            // Enciphered bytes are read beside the buffer: nettle deciphers
            // in place only through a small buffer of its own.
            if (cipher_) ciphered_.resize(size_t(capacity));
            char* into = cipher_ ? ciphered_.data() : buffer;
            qint64 n = readVolume(p.volume, into, std::min(capacity, p.length - done_), p.offset + done_);
            if (cipher_) n = n < 0 ? n : n / 16 * 16;  // a volume cut inside a block ends here too
            if (n <= 0) return n < 0 ? -1 : 0;  // a volume that shrank ends the stream
            if (cipher_)
                cipher_->decrypt(reinterpret_cast<const uint8_t*>(into), reinterpret_cast<uint8_t*>(buffer), size_t(n));
            done_ += n;
            const qint64 out = std::min<qint64>(n, p.keep - given_);
            given_ += out;
            if (done_ >= p.length || given_ >= p.keep) nextPiece();
            if (out > 0) return out;
        }
        return 0;
    }

    // Up to request bytes passed over without reading them, within the
    // current piece; 0 where they must be read: unpacked data, the RAR 2.0
    // cipher (its key moves with each block), bytes the volume no longer
    // holds (the reads then end the stream, and libarchive fails).
    qint64 skip(qint64 request)
    {
        if (index_ >= pieces_.size() || request <= 0) return 0;
        const rar::Piece& p = pieces_[index_];
        if (!p.bytes.isEmpty()) {
            const qint64 n = std::min<qint64>(request, p.bytes.size() - done_);
            done_ += n;
            if (done_ == p.bytes.size()) nextPiece();
            return n;
        }
        const bool aes = p.key && p.key->cipher == rar::CipherKey::Cipher::Aes;
        if (p.unpackVersion || (p.key && !aes)) return 0;
        // AES-CBC goes on at a block boundary with the block before as its IV.
        qint64 to = std::min(given_ + request, p.keep);
        if (aes && to < p.keep) to = to / 16 * 16;
        if (to <= given_) return 0;
        const qint64 proof = aes && to < p.keep ? 16 : 1;  // the last bytes passed over: are they there?
        QByteArray last(proof, Qt::Uninitialized);
        if (readVolume(p.volume, last.data(), proof, p.offset + to - proof) != proof) return 0;
        const qint64 skipped = to - given_;
        if (to == p.keep) {
            nextPiece();
            return skipped;
        }
        done_ = given_ = to;
        if (aes) {
            rar::CipherKey resumed = *p.key;
            resumed.iv = last;
            cipher_ = std::make_unique<rar::Decryptor>(resumed);
        }
        return skipped;
    }

private:
    qint64 readVolume(int volume, char* into, qint64 size, qint64 offset) const
    {
        ssize_t n = -1;
        do {
            n = ::pread(fds_[size_t(volume)], into, size_t(size), off_t(offset));
        } while (n < 0 && errno == EINTR);
        return n;
    }

    void nextPiece()
    {
        ++index_;
        done_ = given_ = 0;
        cipher_.reset();
        unpacking_ = false;  // the unpacker stays for a solid file after
    }

    const std::vector<int>& fds_;
    std::vector<rar::Piece> pieces_;
    size_t index_ = 0;
    qint64 done_ = 0, given_ = 0;
    std::unique_ptr<rar::Decryptor> cipher_;
    std::vector<char> ciphered_;
    std::unique_ptr<rar::OldUnpacker> unpacker_;
    bool unpacking_ = false;
};

// libarchive over a plain stream.
class PlainArchive {
public:
    PlainArchive(const std::vector<int>& fds, std::vector<rar::Piece> pieces) : stream_(fds, std::move(pieces)) {}
    ~PlainArchive()
    {
        Utf8Names names;
        if (archive_) la().archive_read_free(archive_);
    }
    PlainArchive(const PlainArchive&) = delete;
    PlainArchive& operator=(const PlainArchive&) = delete;

    // 0 when open, else an open result.
    int32_t open(int format)
    {
        if (!libarchive::load()) return rar::kCannotOpen;
        Utf8Names names;
        archive_ = la().archive_read_new();
        if (!archive_) return rar::kNoMemory;
        const int supported = format == 4 ? la().archive_read_support_format_rar(archive_)
                                          : la().archive_read_support_format_rar5(archive_);
        if (supported != ARCHIVE_OK) return rar::kNotRar;
        if (format == 4) la().archive_read_set_format_option(archive_, "rar", "hdrcharset", "CP936");
        if (la().archive_read_open2(archive_, this, nullptr, &PlainArchive::readStream, &PlainArchive::skipStream,
                                    nullptr) != ARCHIVE_OK)
            return la().archive_errno(archive_) == ENOMEM ? rar::kNoMemory : rar::kNotRar;
        return 0;
    }

    enum class Next { Entry, End, Failed };
    Next next()
    {
        Utf8Names names;
        const int r = la().archive_read_next_header(archive_, &entry_);
        if (r == ARCHIVE_EOF) return Next::End;
        return r == ARCHIVE_OK || r == ARCHIVE_WARN ? Next::Entry : Next::Failed;
    }

    archive_entry* entry() const { return entry_; }

    qint64 readData(char* buffer, qint64 capacity)
    {
        Utf8Names names;
        return la().archive_read_data(archive_, buffer, size_t(capacity));
    }

private:
    static la_ssize_t readStream(archive* a, void* self, const void** buffer)
    {
        auto& me = *static_cast<PlainArchive*>(self);
        const qint64 n = me.stream_.read(me.chunk_.data(), qint64(me.chunk_.size()));
        if (n < 0) {
            la().archive_set_error(a, errno, "Read error");
            return ARCHIVE_FATAL;
        }
        *buffer = me.chunk_.data();
        return n;
    }

    // Entries passed over (the test pass) are skipped, not read and deciphered.
    static la_int64_t skipStream(archive*, void* self, la_int64_t request)
    {
        return static_cast<PlainArchive*>(self)->stream_.skip(request);
    }

    PlainStream stream_;
    archive* archive_ = nullptr;
    archive_entry* entry_ = nullptr;
    std::vector<char> chunk_ = std::vector<char>(64 * 1024);
};

// One open archive: our header walk over its volumes, then libarchive over
// the plain archive the walk gives.
class UnZipper::Reader {
public:
    ~Reader()
    {
        archive_.reset();
        for (const int fd : fds_) ::close(fd);
    }

    // True when open; else the failure text is in message.
    bool open(const QString& path, const QString& password, QString& message)
    {
        QString name = path;
        const rar::OpenVolume openVolume = [&](int index) -> rar::Volume {
            if (index > 0) name = rar::nextVolumeName(name);
            const int fd = name.isEmpty() ? -1 : ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return {};
            fds_.push_back(fd);
            struct stat info {};
            const rar::ReadAt readAt = [fd](qint64 offset, qsizetype size) {
                QByteArray bytes(size, Qt::Uninitialized);
                const ssize_t n = ::pread(fd, bytes.data(), size_t(size), off_t(offset));
                bytes.resize(n < 0 ? 0 : n);
                return bytes;
            };
            return {readAt, ::fstat(fd, &info) == 0 ? qint64(info.st_size) : 0};
        };
        walk_ = rar::readArchive(openVolume, password);
        if (walk_.code) return fail(walk_.code, message);
        if (!walk_.packedComment.empty()) comment_ = unpackComment();
        if (walk_.headersLocked) return true;
        return startAt(0) || fail(rar::kNotRar, message);
    }

    bool needPassword() const { return walk_.needPassword; }
    bool headersLocked() const { return walk_.headersLocked; }
    // Up to its terminating zero, when it has one.
    QString comment() const
    {
        const QString text = walk_.comment.isEmpty() ? comment_ : walk_.comment;
        return text.left(text.indexOf(QChar(0)));
    }

    // What the headers of the entry at this index (0-based) declare; nullptr past them.
    const rar::FileEntry* declared(size_t index) const
    {
        return index < walk_.files.size() ? &walk_.files[index] : nullptr;
    }

    // libarchive's RAR4 reader takes a file named as the one before it for
    // that file's next part (split across volumes) and fails on it. Such an
    // entry is read by opening libarchive again with the entry first; next()
    // then gives it.
    bool startAgainAt(size_t index) { return walk_.format == 4 && declared(index) && startAt(index); }

    // libarchive again from the first entry.
    bool restart() { return !walk_.headersLocked && startAt(0); }

    PlainArchive::Next next() { return archive_ ? archive_->next() : PlainArchive::Next::End; }
    archive_entry* entry() const { return archive_->entry(); }
    qint64 readData(char* buffer, qint64 capacity) { return archive_->readData(buffer, capacity); }

    QString entryName() const
    {
        Utf8Names names;
        if (const char* name = la().archive_entry_pathname_utf8(entry())) return QString::fromUtf8(name);
        const char* name = la().archive_entry_pathname(entry());
        return name ? QString::fromUtf8(name) : QString();
    }

    int64_t entrySize() const { return la().archive_entry_size_is_set(entry()) ? la().archive_entry_size(entry()) : 0; }

private:
    static bool fail(int32_t code, QString& message)
    {
        message = openMessage(code);
        return false;
    }

    // libarchive over the signature and main header, then the entries from this one on.
    bool startAt(size_t index)
    {
        std::vector<rar::Piece> pieces{walk_.pieces.front()};
        const size_t from = index < walk_.files.size() ? walk_.files[index].header : 1;
        pieces.insert(pieces.end(), walk_.pieces.begin() + qsizetype(std::max<size_t>(from, 1)), walk_.pieces.end());
        archive_ = std::make_unique<PlainArchive>(fds_, std::move(pieces));
        return archive_->open(walk_.format) == 0;
    }

    // A comment stored as an archive entry of its own, at most 16 KiB of it;
    // only RAR 3.x and 4.x archives have one, in code page 936 as their names are.
    QString unpackComment()
    {
        PlainArchive comment(fds_, walk_.packedComment);
        if (comment.open(walk_.format) != 0 || comment.next() != PlainArchive::Next::Entry) return {};
        QByteArray text(kCommentLimit, Qt::Uninitialized);
        qint64 size = 0;
        for (qint64 n = 1; n > 0 && size < kCommentLimit; size += std::max<qint64>(n, 0))
            n = comment.readData(text.data() + size, kCommentLimit - size);
        text.truncate(size);
        return pw::cp936::decode(text);
    }

    static constexpr qint64 kCommentLimit = 16 * 1024;

    std::vector<int> fds_;
    rar::Archive walk_;
    QString comment_;
    std::unique_ptr<PlainArchive> archive_;
};


UnZipper::UnZipper() = default;

UnZipper::~UnZipper() = default;  // closes an archive still held

void UnZipper::AddEventListener(const pw::Ref<IUnZipperEventListener>& Listener) { listeners_.push_back(Listener); }

pw::Variant UnZipper::GetEventListeners()
{
    std::vector<pw::Variant> items(listeners_.begin(), listeners_.end());
    return toVariantArray(items, pw::vt::Object);
}

void UnZipper::RemoveEventListener(const pw::Ref<IUnZipperEventListener>& Listener)
{
    auto it = std::find_if(listeners_.begin(), listeners_.end(),
                           [&](const pw::Ref<IUnZipperEventListener>& l) { return l == Listener; });
    if (it != listeners_.end()) listeners_.erase(it);
}

template <class F>
void UnZipper::tellAll(F&& tell)
{
    pw::Ref<UnZipper> me(this);
    const auto listeners = listeners_;  // a listener may change the list
    for (const pw::Ref<IUnZipperEventListener>& l : listeners)
        if (l) tell(*l, me);
}

UnZipper::Results UnZipper::checkPast(const QString& path, const QString& password, Reader& reader)
{
    Results r;
    if (!modSysFuncs::FileExists(path)) {
        r.errMessage = QStringLiteral("The file is not exists");
        return r;
    }
    if (!path.endsWith(QStringLiteral(".rar"))) {
        r.errMessage = QStringLiteral("You have bypassed the 'select only Rar Archive' function, you cheeky monkey!") +
                       QStringLiteral("\r\n\r\n") + QStringLiteral("But I am smart and knew you would try!");
        return r;
    }
    if (!reader.open(path, password, r.errMessage)) return r;
    r.needPassWord = reader.needPassword();
    r.archiveComment = reader.comment();
    // Headers the password does not open: a given password is a wrong one.
    if (reader.headersLocked() && !password.isEmpty()) r.errMessage = kEntryError;
    while (reader.next() == PlainArchive::Next::Entry) {
        processPendingEvents();
        if (la().archive_entry_is_encrypted(reader.entry())) r.needPassWord = true;
        r.totalArchiveSize = clampedAdd(r.totalArchiveSize, reader.entrySize());
        r.totalObjectsCount = clampedAdd(r.totalObjectsCount, 1);
    }
    return r;
}

bool UnZipper::CheckPast(const QString& sRARArchiveFile, pw::Variant& bOutNeedPassWord,
                         pw::Variant& lOutTotalObjectsCount, pw::Variant& lOutTotalArchiveSize,
                         pw::Variant& sOutArchiveComment, pw::Variant& sOutErrMessage)
{
    Reader reader;
    const Results r = checkPast(sRARArchiveFile, QString(), reader);
    bOutNeedPassWord = pw::Variant(r.needPassWord);
    lOutTotalObjectsCount = pw::Variant(r.totalObjectsCount);
    lOutTotalArchiveSize = pw::Variant(r.totalArchiveSize);
    sOutArchiveComment = pw::Variant(r.archiveComment);
    sOutErrMessage = pw::Variant(r.errMessage);
    return r.totalObjectsCount > 0;
}

int16_t UnZipper::errorEnd(pw::Variant& sOutErrMessage, const QString& message)
{
    errMessage_ = message;
    tellAll([&](IUnZipperEventListener& l, pw::Ref<UnZipper>& me) {
        l.OnError(me, errMessage_);
        l.OnFinish(me, -1, errMessage_);
    });
    sOutErrMessage = pw::Variant(errMessage_);
    reader_.reset();
    return -1;
}

int16_t UnZipper::Extract(const QString& sRARArchiveFile, const pw::Variant& sDestPath, const pw::Variant& sPassword,
                          pw::Variant& sOutErrMessage)
{
    if (running_) {
        sOutErrMessage = pw::Variant(QStringLiteral("The extractor is busy"));
        return -1;
    }
    pw::Ref<UnZipper> keep(this);  // a listener may drop the last other reference
    running_ = true;
    struct Running {
        bool& flag;
        ~Running() { flag = false; }
    } running{running_};
    const QString destPath = sDestPath.isMissing() ? QString() : sDestPath.toString();
    // The password opens the walk's keys; it is never kept or shown.
    const QString password = sPassword.isMissing() ? QString() : sPassword.toString();

    // The test's walk and keys serve the extraction too: keys are slow to derive by design.
    auto reader = std::make_unique<Reader>();
    const Results r = checkPast(sRARArchiveFile, password, *reader);
    needPassWord_ = r.needPassWord;
    totalObjectsCount_ = r.totalObjectsCount;
    totalArchiveSize_ = r.totalArchiveSize;
    archiveComment_ = r.archiveComment;
    errMessage_ = r.errMessage;
    if (totalObjectsCount_ <= 0) {
        tellAll([&](IUnZipperEventListener& l, pw::Ref<UnZipper>& me) { l.OnOpen(me, false, errMessage_); });
        sOutErrMessage = pw::Variant(errMessage_);
        return -1;
    }
    tellAll([&](IUnZipperEventListener& l, pw::Ref<UnZipper>& me) {
        l.OnOpen(me, true, errMessage_);
        l.OnArchiveInfo(me, needPassWord_, totalObjectsCount_, totalArchiveSize_, archiveComment_);
    });
    archiveSizeUnpacked_ = 0;
    objectsUnpacked_ = 0;
    stopRequested_ = false;

    reader_ = std::move(reader);
    if (!reader_->restart()) {
        const QString message = openMessage(rar::kNotRar);
        errMessage_ = message;
        sOutErrMessage = pw::Variant(message);
        reader_.reset();
        tellAll([&](IUnZipperEventListener& l, pw::Ref<UnZipper>& me) {
            l.OnError(me, message);
            l.OnFinish(me, -1, message);
        });
        return -1;
    }

    ExtractFolder destination;
    const bool destinationOpen = destination.open(destPath);
    QString previousName;
    for (size_t index = 0;; ++index) {
        PlainArchive::Next next = reader_->next();
        // libarchive gives the repeated entry without a name.
        const bool repeated =
            next == PlainArchive::Next::Entry && (reader_->entryName().isEmpty() || reader_->entryName() == previousName);
        if ((next == PlainArchive::Next::Failed || repeated) && reader_->startAgainAt(index)) next = reader_->next();
        if (next == PlainArchive::Next::Failed) return errorEnd(sOutErrMessage, kEntryError);
        if (next == PlainArchive::Next::End) break;
        processPendingEvents();
        if (stopRequested_) {
            tellAll([&](IUnZipperEventListener& l, pw::Ref<UnZipper>& me) { l.OnStop(me); });
            break;
        }
        archive_entry* entry = reader_->entry();
        const QString name = reader_->entryName();
        previousName = name;
        const std::optional<QStringList> parts = ExtractFolder::components(name);
        const auto type = la().archive_entry_filetype(entry);
        if (!destinationOpen || !parts || la().archive_entry_is_encrypted(entry) ||
            la().archive_entry_hardlink(entry) || (type != AE_IFREG && type != AE_IFDIR))
            return errorEnd(sOutErrMessage, kEntryError);
        // A file is good only when its data is all there, of the size and CRC its header gives;
        // otherwise writeFile leaves nothing of it.
        const int64_t size = reader_->entrySize();
        const rar::FileEntry* declared = reader_->declared(index);
        if (declared && !declared->readable) return errorEnd(sOutErrMessage, kEntryError);
        DataCheck check(declared);
        int64_t count = 0;
        const auto read = [&](char* buffer, qint64 capacity) -> qint64 {
            const qint64 n = reader_->readData(buffer, capacity);
            if (n > 0) {
                check.add(buffer, n);
                count += n;
            } else if (n == 0 && (!declared || !declared->dataWhole || count != size || !check.passes())) {
                return -1;
            }
            return n;
        };
        const bool written = type == AE_IFDIR ? destination.makeFolders(*parts) : destination.writeFile(*parts, read);
        // Data that fails its check after deciphering: most likely a wrong password.
        const bool crcFailed = check.failed() && !declared->encrypted;
        if (!written) return errorEnd(sOutErrMessage, crcFailed ? kCrcError + name : kEntryError);
        archiveSizeUnpacked_ = clampedAdd(archiveSizeUnpacked_, size);
        objectsUnpacked_ = clampedAdd(objectsUnpacked_, 1);
        const int32_t entrySize = int32_t(std::min<int64_t>(size, std::numeric_limits<int32_t>::max()));
        tellAll([&](IUnZipperEventListener& l, pw::Ref<UnZipper>& me) {
            l.OnProgress(me, totalObjectsCount_, totalArchiveSize_, objectsUnpacked_, archiveSizeUnpacked_, name,
                         entrySize);
        });
    }
    reader_.reset();
    tellAll([&](IUnZipperEventListener& l, pw::Ref<UnZipper>& me) { l.OnFinish(me, objectsUnpacked_, QString()); });
    return int16_t(std::min<int32_t>(objectsUnpacked_, 32767));
}

QString UnZipper::ToString() { return libraryText(u"UnZipper"); }
int32_t UnZipper::GetHashCode() const { return identityHash(this); }
bool UnZipper::Equals(pw::Variant& Value) { return identityEquals(this, Value); }

const pw::MemberTable* UnZipper::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("AddEventListener", member(&UnZipper::AddEventListener))
                               .method("GetEventListeners", member(&UnZipper::GetEventListeners))
                               .method("RemoveEventListener", member(&UnZipper::RemoveEventListener))
                               .method("StopProcessing", member(&UnZipper::StopProcessing))
                               .get("IsOnWork", member(&UnZipper::IsOnWork))
                               .get("ArchiveSizeUnpacked", member(&UnZipper::ArchiveSizeUnpacked))
                               .get("ObjectsUnpacked", member(&UnZipper::ObjectsUnpacked))
                               .get("TotalObjectsCount", member(&UnZipper::TotalObjectsCount))
                               .get("TotalArchiveSize", member(&UnZipper::TotalArchiveSize))
                               .get("NeedPassWord", member(&UnZipper::NeedPassWord))
                               .get("ArchiveComment", member(&UnZipper::ArchiveComment))
                               .get("ErrMessage", member(&UnZipper::ErrMessage))
                               .method("CheckPast", member(&UnZipper::CheckPast))
                               .method("Extract", member(&UnZipper::Extract))
                               .method("ToString", member(&UnZipper::ToString))
                               .method("GetHashCode", member(&UnZipper::GetHashCode))
                               .method("Equals", member(&UnZipper::Equals)));
    return &table;
}

}  // namespace keelbase
