#include "keelbase/storage/UnZipper.h"

#include "keelbase/core/ObjectDefaults.h"
#include "keelbase/storage/ExtractFolder.h"
#include "keelbase/storage/RarHeader.h"
#include "keelbase/storage/modSysFuncs.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFile>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace keelbase {

namespace {

const pw::ClassRegistration unZipperClass{"Keelbase", "UnZipper",
                                          [] { return pw::Ref<pw::Object>(pw::makeRef<UnZipper>()); }};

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

}  // namespace

// One open archive: the open step, then libarchive over the same file.
class UnZipper::Reader {
public:
    ~Reader()
    {
        if (archive_) {
            Utf8Names names;
            ::archive_read_free(archive_);
        }
        if (fd_ >= 0) ::close(fd_);
    }

    // 0 when open; else the failure text is in message.
    bool open(const QString& path, QString& message, bool& encryptedHeaders)
    {
        encryptedHeaders = false;
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return fail(rar::kCannotOpen, message);
        const rar::ReadAt readAt = [this](qint64 offset, qsizetype size) {
            QByteArray bytes(size, Qt::Uninitialized);
            const ssize_t n = ::pread(fd_, bytes.data(), size_t(size), off_t(offset));
            bytes.resize(n < 0 ? 0 : n);
            return bytes;
        };
        const rar::MainHeader main = rar::readMainHeader(readAt);
        if (main.code) return fail(main.code, message);
        if (main.volume) {
            message = QStringLiteral("Split archives are not supported");
            return false;
        }
        // libarchive cannot read encrypted headers: such an archive shows no entries.
        encryptedHeaders = main.encryptedHeaders;
        if (encryptedHeaders) return true;

        struct stat info {};
        walk_ = rar::readFileEntries(readAt, main.format, ::fstat(fd_, &info) == 0 ? info.st_size : 0);
        format_ = main.format;
        if (const int32_t code = openArchive(walk_.afterMain)) return fail(code, message);
        return true;
    }

    // What the header of the entry at this index (0-based) declares; nullptr past the headers read.
    const rar::FileEntry* declared(size_t index) const
    {
        return index < walk_.files.size() ? &walk_.files[index] : nullptr;
    }

    // libarchive's RAR4 reader takes a file named as the one before it for
    // that file's next part (split across volumes) and fails on it. Such an
    // entry is read by opening libarchive again with the entry first; next()
    // then gives it.
    bool startAgainAt(size_t index)
    {
        return format_ == 4 && declared(index) && openArchive(declared(index)->offset) == 0;
    }

    enum class Next { Entry, End, Failed };
    Next next()
    {
        if (!archive_) return Next::End;
        Utf8Names names;
        const int r = ::archive_read_next_header(archive_, &entry_);
        if (r == ARCHIVE_EOF) return Next::End;
        return r == ARCHIVE_OK || r == ARCHIVE_WARN ? Next::Entry : Next::Failed;
    }

    archive_entry* entry() const { return entry_; }

    QString entryName() const
    {
        Utf8Names names;
        if (const char* name = ::archive_entry_pathname_utf8(entry_)) return QString::fromUtf8(name);
        const char* name = ::archive_entry_pathname(entry_);
        return name ? QString::fromUtf8(name) : QString();
    }

    int64_t entrySize() const { return ::archive_entry_size_is_set(entry_) ? ::archive_entry_size(entry_) : 0; }

    qint64 readData(char* buffer, qint64 capacity)
    {
        Utf8Names names;
        return ::archive_read_data(archive_, buffer, size_t(capacity));
    }

private:
    static bool fail(int32_t code, QString& message)
    {
        message = openMessage(code);
        return false;
    }

    // libarchive reads a view of the file: the signature and main header,
    // then the blocks from `start` on. 0 when open, else an open result.
    int32_t openArchive(qint64 start)
    {
        Utf8Names names;
        if (archive_) ::archive_read_free(archive_);
        archive_ = ::archive_read_new();
        if (!archive_) return rar::kNoMemory;
        const int format =
            format_ == 4 ? ::archive_read_support_format_rar(archive_) : ::archive_read_support_format_rar5(archive_);
        if (format != ARCHIVE_OK) return rar::kNotRar;
        if (format_ == 4) ::archive_read_set_format_option(archive_, "rar", "hdrcharset", "CP936");
        viewStart_ = start;
        viewAt_ = 0;
        if (::archive_read_open(archive_, this, nullptr, &Reader::readView, nullptr) != ARCHIVE_OK)
            return ::archive_errno(archive_) == ENOMEM ? rar::kNoMemory : rar::kNotRar;
        return 0;
    }

    static la_ssize_t readView(archive* a, void* self, const void** buffer)
    {
        auto& r = *static_cast<Reader*>(self);
        const bool inMain = r.viewAt_ < r.walk_.afterMain;
        const qint64 fileAt = inMain ? r.viewAt_ : r.viewStart_ + r.viewAt_ - r.walk_.afterMain;
        const qint64 size = inMain ? std::min<qint64>(r.walk_.afterMain - r.viewAt_, kViewChunk) : kViewChunk;
        ssize_t n = -1;
        do {
            n = ::pread(r.fd_, r.view_.data(), size_t(size), off_t(fileAt));
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            ::archive_set_error(a, errno, "Read error");
            return ARCHIVE_FATAL;
        }
        r.viewAt_ += n;
        *buffer = r.view_.data();
        return n;
    }

    static constexpr qint64 kViewChunk = 64 * 1024;

    int fd_ = -1;
    archive* archive_ = nullptr;
    archive_entry* entry_ = nullptr;
    int format_ = 0;
    rar::FileEntries walk_;
    qint64 viewStart_ = 0;
    qint64 viewAt_ = 0;
    std::vector<char> view_ = std::vector<char>(size_t(kViewChunk));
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

UnZipper::Results UnZipper::checkPast(const QString& path)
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
    Reader reader;
    bool encryptedHeaders = false;
    if (!reader.open(path, r.errMessage, encryptedHeaders)) return r;
    r.needPassWord = encryptedHeaders;
    while (reader.next() == Reader::Next::Entry) {
        processPendingEvents();
        if (::archive_entry_is_encrypted(reader.entry())) r.needPassWord = true;
        r.totalArchiveSize = clampedAdd(r.totalArchiveSize, reader.entrySize());
        r.totalObjectsCount = clampedAdd(r.totalObjectsCount, 1);
    }
    return r;
}

bool UnZipper::CheckPast(const QString& sRARArchiveFile, pw::Variant& bOutNeedPassWord,
                         pw::Variant& lOutTotalObjectsCount, pw::Variant& lOutTotalArchiveSize,
                         pw::Variant& sOutArchiveComment, pw::Variant& sOutErrMessage)
{
    const Results r = checkPast(sRARArchiveFile);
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
    // libarchive reads no encrypted entry, so the password has no use; it is never kept or shown.
    (void)sPassword;

    const Results r = checkPast(sRARArchiveFile);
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

    reader_ = std::make_unique<Reader>();
    QString message;
    bool encryptedHeaders = false;
    if (!reader_->open(sRARArchiveFile, message, encryptedHeaders)) {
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
        Reader::Next next = reader_->next();
        // libarchive gives the repeated entry without a name.
        const bool repeated =
            next == Reader::Next::Entry && (reader_->entryName().isEmpty() || reader_->entryName() == previousName);
        if ((next == Reader::Next::Failed || repeated) && reader_->startAgainAt(index)) next = reader_->next();
        if (next == Reader::Next::Failed) return errorEnd(sOutErrMessage, kEntryError);
        if (next == Reader::Next::End) break;
        processPendingEvents();
        if (stopRequested_) {
            tellAll([&](IUnZipperEventListener& l, pw::Ref<UnZipper>& me) { l.OnStop(me); });
            break;
        }
        archive_entry* entry = reader_->entry();
        const QString name = reader_->entryName();
        previousName = name;
        const std::optional<QStringList> parts = ExtractFolder::components(name);
        const auto type = ::archive_entry_filetype(entry);
        if (!destinationOpen || !parts || ::archive_entry_is_encrypted(entry) || ::archive_entry_hardlink(entry) ||
            (type != AE_IFREG && type != AE_IFDIR))
            return errorEnd(sOutErrMessage, kEntryError);
        // A file is good only when its data is all there, of the size and CRC its header gives;
        // otherwise writeFile leaves nothing of it.
        const int64_t size = reader_->entrySize();
        const rar::FileEntry* declared = reader_->declared(index);
        bool crcFailed = false;
        uLong crc = ::crc32(0, nullptr, 0);
        int64_t count = 0;
        const auto read = [&](char* buffer, qint64 capacity) -> qint64 {
            const qint64 n = reader_->readData(buffer, capacity);
            if (n > 0) {
                crc = ::crc32(crc, reinterpret_cast<const Bytef*>(buffer), uInt(n));
                count += n;
            } else if (n == 0) {
                if (!declared || !declared->dataWhole || count != size) return -1;
                crcFailed = declared->hasCrc && uint32_t(crc) != declared->crc;
                if (crcFailed) return -1;
            }
            return n;
        };
        const bool written = type == AE_IFDIR ? destination.makeFolders(*parts) : destination.writeFile(*parts, read);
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
