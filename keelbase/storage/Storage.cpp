/*
 * Keeps keyed items in one package file: the chunks of the items first, then a directory of their
 * records, then a trailer of fixed size. Opening starts from the trailer, finds the directory
 * through it and gives each record an item that reads from the shared package stream. Adding only
 * notes a source: a file's path, a stream, or bytes put in a staging buffer. Flush writes a whole
 * new file beside the package, renames it over the old one and only then turns the items to the
 * new stream. Closing drops what was not flushed.
 */
#include "keelbase/storage/Storage.h"

#include "keelbase/storage/ChunkPool.h"
#include "keelbase/storage/MimeTable.h"
#include "keelbase/storage/modByteOptFuncs.h"
#include "keelbase/storage/modCrypt.h"
#include "keelbase/storage/modFuncsForStorage.h"
#include "keelbase/storage/modSysFuncs.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/Cp936.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>

namespace keelbase {

using pw::Variant;
namespace fmt = storageformat;

namespace {

const pw::ClassRegistration storageClass{"Keelbase", "Storage",
                                         [] { return pw::Ref<pw::Object>(pw::makeRef<Storage>()); }};

constexpr int32_t kFileAccessError = 75;
constexpr int32_t kDeviceError = 57;
// The writer hands the file stream blocks of about this size.
constexpr qsizetype kWriteBlock = 1 << 20;
// Added bytes up to this size are staged in the package's buffer; larger
// ones keep a stream of their own.
constexpr qsizetype kOwnStream = 1 << 20;
// The bound is strict: 1048575 bytes are staged, 1048576 get a stream of their own. Adding and
// RemoveStagedBytes must both use this test, since the removal infers from the size alone where an
// item's bytes went.
bool staged(qsizetype size) { return size < kOwnStream; }

[[noreturn]] void raiseText(int32_t number, const QString& description)
{
    pw::raise(number, QStringLiteral("Keelbase"), description);
}

// An argument left out reads as empty text, so the Add methods need no separate case for it.
QString optText(const Variant& v) { return v.isMissing() ? QString() : v.toString(); }
int32_t optLong(const Variant& v) { return v.isMissing() ? 0 : v.toLong(); }

// The extension list of AddPath: split at "," and not trimmed; "" gives none.
QStringList extensionList(const Variant& v)
{
    // With no trimming, "txt, log" gives "txt" and " log", and the second matches no file ending
    // in log.
    const QString text = optText(v);
    return text.isEmpty() ? QStringList() : text.split(u',');
}

// Fed with the bytes as they stand in the file, after compressing or enciphering, so chunks copied
// from an old package and chunks just encoded are summed alike. The caller clears the CRC before
// an item's first chunk.
void feedCrc(CRC& crc, const QByteArray& stored)
{
    Variant bytes = Variant::fromBytes(stored);
    crc.AddBytes(bytes);
}

// Writes a new package beside the old one: a uniquely named file in the same
// folder, held exclusively, that either replaces the package (commit) or is
// removed when the writer ends.
class PackageWriter {
public:
    explicit PackageWriter(const QString& packagePath)
    {
        const QFileInfo package(packagePath);
        // The new file must be in the package's own folder, because rename cannot cross file
        // systems. mkstemp overwrites the six X in this very buffer, so /data/a.pkg may give
        // /data/.a.pkg.k3Xq9Z.
        QByteArray pattern = QFile::encodeName(package.absolutePath() + QStringLiteral("/.") + package.fileName() +
                                               QStringLiteral(".XXXXXX"));
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) raiseText(kFileAccessError, QStringLiteral("Cannot create a file beside ") + packagePath);
        temporary_ = pattern;
        // mkstemp makes the file readable by its owner alone, so the old package's mode is carried
        // over; otherwise a flush would shut out other users. The mask drops the file type bits:
        // 0100644 becomes 0644.
        struct stat old {};
        if (::stat(QFile::encodeName(packagePath).constData(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
        ::close(fd);
        file_ = pw::makeRef<QoFileStream>();
        // Reopened by name to get a stream with an exclusive share mode. A constructor that throws
        // gets no destructor call, so the failing branch removes the file itself.
        if (!file_->OpenIt(Variant(QFile::decodeName(temporary_)), Variant(int32_t(qoShareExclusive)))) {
            ::unlink(temporary_.constData());
            raiseText(kFileAccessError, QStringLiteral("Cannot open a file beside ") + packagePath);
        }
    }
    ~PackageWriter()
    {
        // After a commit the temporary name is gone and the stream belongs to the caller, so
        // neither may be touched. On any earlier exit, an exception included, the half-written
        // file is removed.
        if (committed_) return;
        file_->CloseIt();
        ::unlink(temporary_.constData());
    }
    // A copy would close the stream and remove the temporary file a second time.
    PackageWriter(const PackageWriter&) = delete;
    PackageWriter& operator=(const PackageWriter&) = delete;

    // Includes the bytes still pending, so this is the offset at which the next appended piece
    // will lie. The cast fits because append refuses to pass 2147483647.
    int32_t length() const { return int32_t(length_); }
    void append(const QByteArray& bytes)
    {
        // Every offset of the format is a signed 32-bit number.
        if (length_ + bytes.size() > std::numeric_limits<int32_t>::max()) pw::raise(pw::err::kOverflow);
        // The block buffer never grows past its first size, so it is made
        // (and its pages faulted in) once; a large piece goes out directly.
        if (pending_.size() + bytes.size() > kWriteBlock) drain();
        // Counted only after the drain, which works out its offset as length_ less the pending
        // bytes. With 900000 bytes pending and 200000 coming, the sum passes 1048576, so the
        // 900000 go out first at their own offset and the new piece starts the next block.
        length_ += bytes.size();
        // The buffer is empty whenever a piece this large arrives: even one pending byte would
        // have taken the sum over the limit and caused a drain. Writing directly therefore keeps
        // the file in order.
        if (bytes.size() >= kWriteBlock) {
            put(bytes, length_ - bytes.size());
            return;
        }
        if (pending_.capacity() < kWriteBlock) pending_.reserve(kWriteBlock);
        pending_.append(bytes);
    }
    // Makes the new file the package and hands back its stream, still held
    // exclusively. Until the rename the old package is untouched.
    pw::Ref<QoFileStream> commit(const QString& packagePath)
    {
        drain();
        // The data must be on disk before the rename; otherwise a crash could leave the package's
        // name on a file whose contents never arrived.
        if (::fsync(file_->fDescriptor()) != 0) raiseText(kDeviceError, QStringLiteral("Cannot write ") + packagePath);
        const QByteArray target = QFile::encodeName(packagePath);
        if (::rename(temporary_.constData(), target.constData()) != 0)
            raiseText(kFileAccessError, QStringLiteral("Cannot replace ") + packagePath);
        // Set straight after the rename, so that nothing later can make the destructor close the
        // stream or unlink.
        committed_ = true;
        // The rename is done; making it durable is best effort.
        const QByteArray folder = QFile::encodeName(QFileInfo(packagePath).absolutePath());
        // A rename is recorded in the folder, not in the file, so it is the folder that is synced.
        // A failure here is passed over because the new package is already in place.
        if (const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        // The stream was opened under the temporary name, which no longer exists.
        file_->SetPath(packagePath);
        return file_;
    }

private:
    void drain()
    {
        if (pending_.isEmpty()) return;
        put(pending_, length_ - pending_.size());
        pending_.resize(0);  // keeps the buffer
    }
    void put(const QByteArray& bytes, int64_t at)
    {
        // A short write counts as a failure too, since the offsets noted for later pieces assume
        // that every byte went out.
        if (file_->WriteBytes(bytes, int32_t(at)) != bytes.size())
            raiseText(kDeviceError, QStringLiteral("Cannot write a new package"));
    }

    QByteArray temporary_;
    pw::Ref<QoFileStream> file_;
    QByteArray pending_;
    // Wider than the format's offsets, so that the overflow test in append cannot itself wrap.
    int64_t length_ = 0;
    bool committed_ = false;
};

// Cuts an item's data into chunks, encodes each by the record's Flags and
// appends them to the new package, filling in the record's chunk table,
// sizes and (with CRC checking) its CRC text. A large zlib item is read in
// batches whose chunks are compressed on the chunk pool; they are appended
// in order, so the bytes are those of one thread.
class ChunkWriter {
public:
    ChunkWriter(PackageWriter& out, CRC& crc, bool withCrc, int32_t chunkSize)
        : out_(out), crc_(crc), withCrc_(withCrc), chunkSize_(chunkSize)
    {
    }

    void write(qoStorageRecordInfoType& r, QoStream& source, int32_t start, int32_t size)
    {
        // The record may arrive with a table already: the single placeholder entry of a new item,
        // or the old chunks of one being enciphered again. Without this reset the new entries
        // would be added behind those.
        r.CompressedSize = 0;
        r.CompressedSections = {};
        if (withCrc_) crc_.Clear();
        // A chunk size of 0 means one chunk for the whole item. An empty item still gets 1 here,
        // so the divisor below is never zero.
        const int64_t chunk = chunkSize_ == 0 ? std::max(size, 1) : chunkSize_;
        // An item that fits in one chunk gains nothing from the pool, so it stays on the calling
        // thread whatever its size.
        const bool parallel = r.Flags == qoStorageFlagCompressed && size >= kParallelItem && chunk < size;
        // A batch is a whole number of chunks, so the chunk borders fall where they would with one
        // chunk at a time. Chunks of 300000 bytes give 2097152 / 300000 = 6 of them, a batch of
        // 1800000 bytes; a chunk above 2 MiB is a batch by itself.
        const int64_t batch = parallel ? std::max<int64_t>(1, kBatch / chunk) * chunk : chunk;
        QByteArray piece;
        for (int64_t done = 0; done < size;) {
            const int32_t length = int32_t(std::min<int64_t>(batch, size - done));
            if (!fmt::readRange(source, start + done, length, piece))
                raiseText(kDeviceError, QStringLiteral("Cannot read the data of item ") + r.Key);
            done += length;
            // Rounds up: 150000 bytes in chunks of 65536 give (150000 + 65535) / 65536 = 3, the
            // last one holding 18928 bytes.
            const size_t count = size_t((length + chunk - 1) / chunk);
            // Grows but never shrinks, so entries from count onwards may hold chunks of an earlier
            // batch; the loops below must stop at count. The resize has to come before the pool
            // starts, as it may move the elements.
            if (stored_.size() < count) stored_.resize(count);
            // May run for several k at once. Each call writes only its own slot stored_[k] and
            // otherwise just reads, so no lock is needed.
            auto encodeOne = [&](size_t k) {
                const int64_t at = int64_t(k) * chunk;
                return encode(r, piece, at, std::min<int64_t>(chunk, length - at), stored_[k]);
            };
            // Never store a chunk raw under the compressed flag: give up instead.
            if (!chunkpool::forEach(count, parallel, encodeOne))
                raiseText(pw::err::kInvalidCall, QStringLiteral("Cannot compress item ") + r.Key);
            for (size_t k = 0; k < count; ++k) {
                const QByteArray& stored = stored_[k];
                out_.append(stored);  // refuses a package past 32-bit offsets, so the sum below fits
                const int32_t original = int32_t(std::min<int64_t>(chunk, length - int64_t(k) * chunk));
                // The table keeps sizes but no offsets. A chunk is found by adding up the stored
                // sizes before it, starting from the record's Start, so entries must stand in file
                // order.
                r.CompressedSections.Items.push_back({original, int32_t(stored.size())});
                r.CompressedSize += int32_t(stored.size());
                if (withCrc_) feedCrc(crc_, stored);
            }
        }
        // Count is held apart from the vector and must be brought in line once the entries are
        // complete.
        r.CompressedSections.Count = int32_t(r.CompressedSections.Items.size());
        // Without CRC checking the record keeps whatever CRC text it came with, so a caller that
        // changes stored bytes must clear it first.
        if (withCrc_) r.CRC = crc_.HexValue();
    }

private:
    // Items from this size up are coded on the chunk pool, a batch of about
    // kBatch bytes at a time; smaller ones stay on the calling thread.
    static constexpr int32_t kParallelItem = 256 << 10;
    static constexpr int64_t kBatch = 2 << 20;

    // Runs on pool threads for zlib items: bytes in, bytes out, nothing else.
    static bool encode(const qoStorageRecordInfoType& r, const QByteArray& piece, int64_t at, int64_t length,
                       QByteArray& stored)
    {
        if (r.Flags == qoStorageFlagCompressed)
            return Compression::fDeflate(piece.constData() + at, qsizetype(length), stored);
        // When the chunk is the whole piece the array is shared, not copied; otherwise the slice
        // is copied out.
        const QByteArray plain =
            at == 0 && length == piece.size() ? piece : QByteArray(piece.constData() + at, qsizetype(length));
        // Each chunk is enciphered by a call of its own, so the chunk borders are part of what a
        // reader needs. A Flags value other than the two tested here stores the bytes unchanged.
        stored = r.Flags == qoStorageFlagEnciphered ? modCrypt::rc4(plain, r.SecretKey) : plain;
        return true;
    }

    // Both are borrowed and must outlive this object. The items use the same CRC object, which is
    // why write clears it and takes its result within one call.
    PackageWriter& out_;
    CRC& crc_;
    bool withCrc_;
    int32_t chunkSize_;
    std::vector<QByteArray> stored_;  // a batch's chunks, their buffers reused
};

// The result of reading an existing package's trailer and directory. Only
// the trailer and the directory decide it: an item's own record is checked
// when the item is read, so one damaged item leaves the others readable.
int32_t readPackage(QoFileStream& stream, const QString& password, qoStorageRecordsInfoType& directory, bool& withCrc,
                    int32_t& dataLength)
{
    try {
        const int64_t length = stream.Length();
        QByteArray bytes;
        // The length is tested first, so the start of the trailer cannot come out negative for a
        // tiny file.
        if (length < fmt::kTrailerSize || !fmt::readRange(stream, length - fmt::kTrailerSize, fmt::kTrailerSize, bytes))
            return kOpenNotPackage;
        const fmt::Trailer trailer = fmt::decodeTrailer(fmt::cipherBlock(bytes));
        if (!fmt::hasSignature(trailer)) return kOpenNotPackage;
        const int32_t version = fmt::versionNumber(trailer);
        if (version != fmt::kVersionNumber)
            return version < fmt::kVersionNumber ? kOpenAlreadyOpenOrOlder : kOpenNewerVersion;
        const int32_t dataEnd = trailer.directoryStart, directoryEnd = trailer.directoryEnd;
        // directoryEnd is the index of the directory's last byte, not one past it. If the trailer
        // took 100 bytes, a file of 1000 would need directoryEnd 899. A file that was cut short or
        // had bytes added fails here.
        if (trailer.totalLength != length || directoryEnd != length - fmt::kTrailerSize - 1 || dataEnd < 0 ||
            dataEnd > directoryEnd)
            return kOpenNotPackage;
        // One is added because both ends are included: a directory from 700 to 899 is 200 bytes.
        if (!fmt::readRange(stream, dataEnd, directoryEnd - dataEnd + 1, bytes)) return kOpenNotPackage;
        qoStorageRecordsInfoType decoded;
        if (const int32_t result = fmt::decodeDirectory(fmt::cipherBlock(bytes), decoded); result != kOpenOk)
            return result;
        // The password is kept in the directory, so it can be compared only after decoding. The
        // comparison is exact, case included, and a mismatch gives the same result as a file that
        // cannot be opened.
        if (decoded.password != password) return kOpenRefused;
        directory = std::move(decoded);
        withCrc = trailer.crcFlag == 1;
        dataLength = dataEnd;
        return kOpenOk;
    } catch (const pw::Error& e) {
        // A file past the format's 32-bit offsets is no package; else it cannot be read.
        return e.number() == pw::err::kOverflow ? kOpenNotPackage : kOpenRefused;
    }
}

}  // namespace

// The optional texts and numbers every Add takes.
struct Storage::Texts {
    // The Add methods fill this struct by position, and secretKey stands before flags here while
    // their parameters have the flags first. Moving a field means changing every such braced list.
    int32_t itemData = 0;
    QString category, memo, secretKey;
    int32_t flags = 0;
};

Storage::Storage()
    : stream_(pw::makeRef<QoFileStream>()),
      staging_(pw::makeRef<QoMemoryStream>()),
      items_(pw::makeRef<StorageItems>()),
      compression_(pw::makeRef<Compression>()),
      crc_(pw::makeRef<CRC>())
{
    // Kept closed until OpenIt2 puts a fresh buffer in its place.
    staging_->CloseStream();
    items_->fSetParent(this);
    items_->fSetOwnedByPackage();
}

Storage::~Storage()
{
    // A caller may still hold the list after the package is gone, so its pointer back to this
    // object is cut first.
    items_->fSetParent(nullptr);
    // Must come before the stream is closed, because the check works on the open descriptor.
    removeIfUnflushedEmpty();
    stream_->CloseIt();
    closeStaged();
}

void Storage::LetChunkSize(int32_t v)
{
    // Zero is allowed and means one chunk per item. A new size applies to items encoded from now
    // on; stored chunks that Flush merely copies keep their old cut.
    if (v < 0) pw::raise(pw::err::kInvalidCall);
    chunkSize_ = v;
}

void Storage::Letpassword(const QString& v)
{
    // Without an open package the call does nothing and raises nothing. A new password reaches the
    // file only with the next Flush.
    if (!IsOpen() || v == password_) return;
    if (!fmt::fitsText(v)) pw::raise(pw::err::kInvalidCall);
    password_ = v;
    passwordChanged_ = true;
}

QString Storage::pGetMIME(const QString& sFileExt) const { return mimeTypeOf(sFileExt); }

bool Storage::IsChanged() const
{
    if (!IsOpen()) return false;
    if (editState_ == qoStorageEditNew || structureChanged_ || passwordChanged_) return true;
    // Edits to a single item show only on that item, so the list is searched once the package's
    // own flags say nothing.
    for (const pw::Ref<StorageItem>& item : items_->fGetState().items)
        if (item->fGetIsChanged()) return true;
    return false;
}

// ---------------------------------------------------------------- open and close

int32_t Storage::OpenIt2(const QString& sFile, const V& sPassword, const V& lShare)
{
    if (IsOpen()) return kOpenAlreadyOpenOrOlder;
    const QString password = optText(sPassword);
    // Has to be asked before opening, since opening makes a missing file and the answer would then
    // be yes in either case.
    const bool existed = modSysFuncs::FileExists(sFile);
    auto stream = pw::makeRef<QoFileStream>();
    if (!stream->OpenIt(Variant(sFile), lShare.isMissing() ? Variant(int32_t(qoShareDenyNone)) : lShare))
        return kOpenRefused;

    // Everything is read into locals first, so a refused open leaves this object as it was.
    qoStorageRecordsInfoType directory;
    bool withCrc = false;
    int32_t dataLength = 0;
    if (existed) {
        if (const int32_t result = readPackage(*stream, password, directory, withCrc, dataLength); result != kOpenOk) {
            stream->CloseIt();
            return result;
        }
    }
    clearList();
    for (qoStorageRecordInfoType& r : directory.Items) {
        auto item = pw::makeRef<StorageItem>();
        item->fSetRecord(std::move(r));
        item->fSetHelpers(compression_, crc_, withCrc);
        item->fSetEditState(qoStorageEditStored);
        // The items share one stream, and dataLength is where the item data ends and the directory
        // begins.
        item->fSetStream(stream, dataLength);
        items_->fAdd(item);
    }
    stream_ = stream;
    path_ = stream->Path();
    editState_ = existed ? qoStorageEditStored : qoStorageEditNew;
    // A package just made counts as changed even without items, so a Flush writes a valid empty
    // package into the file.
    structureChanged_ = !existed;
    passwordChanged_ = false;
    madeByOpen_ = !existed;
    // An existing package brings its own setting from the trailer; a new one keeps what the caller
    // chose before opening.
    if (existed) withCrcCheck_ = withCrc;
    password_ = password;
    staging_ = pw::makeRef<QoMemoryStream>();
    return kOpenOk;
}

void Storage::CloseIt()
{
    if (!IsOpen()) return;
    structureChanged_ = passwordChanged_ = false;
    editState_ = qoStorageEditNone;
    // Needs the open descriptor and path_, so it runs before either is given up.
    removeIfUnflushedEmpty();
    stream_->CloseIt();
    // Walks the item list to find the streams to close, so the list may be cleared only
    // afterwards.
    closeStaged();
    clearList();
    path_.clear();
    password_.clear();
    madeByOpen_ = false;
}

void Storage::closeStaged()
{
    // Added bytes read as nothing once the package is closed, those in
    // streams of their own as those staged.
    staging_->CloseStream();
    // A file item is left out because its stream only holds a path. A large stream handed to
    // AddStream is the caller's own object, and it is closed here too.
    for (const pw::Ref<StorageItem>& item : items_->fGetState().items)
        if (item->fGetEditState() == qoStorageEditNew && item->ItemType() != qoStorageItemFile)
            if (const pw::Ref<QoStream> own = item->fGetStream()) own->CloseStream();
}

void Storage::clearList()
{
    // Setting an empty state would also wipe the list's parent, so that is carried over.
    StorageItemsState empty;
    empty.parent = items_->fGetState().parent;
    items_->fSetState(empty);
}

void Storage::removeIfUnflushedEmpty()
{
    // Cleared at once, so a CloseIt followed by the destructor tries the removal only one time.
    if (!madeByOpen_ || !stream_->IsOpen()) return;
    madeByOpen_ = false;
    // Only the very file that opening made, and only while still empty.
    struct stat held {
    }, named{};
    const int fd = stream_->fDescriptor();
    if (fd < 0 || ::fstat(fd, &held) != 0 || held.st_size != 0) return;
    const QByteArray name = QFile::encodeName(path_);
    // Device and inode together identify a file. If the path now leads to some other file, that
    // one is left alone.
    if (::stat(name.constData(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
        ::unlink(name.constData());
}

// ---------------------------------------------------------------- adding

pw::Ref<StorageItem> Storage::newItem(const QString& key, int32_t type, const Texts& texts, pw::Date created,
                                      pw::Date lastModified)
{
    auto item = pw::makeRef<StorageItem>();
    item->fInit(modSysFuncs::NewGuidString(), key, type, texts.itemData, created, lastModified, texts.category,
                texts.memo, texts.flags, QString(), texts.secretKey);
    item->fSetEditState(qoStorageEditNew);
    item->fSetHelpers(compression_, crc_, withCrcCheck_);
    return item;
}

namespace {
// A new item's data: one chunk entry covering it, or no data at all.
void setNewData(StorageItem& item, int32_t start, int32_t size)
{
    item.fSetOriginalSize(size);
    // A Start of -1 marks an item without data; checkSources and Flush test for it and then never
    // touch the source.
    item.fSetStart(size == 0 ? -1 : start);
    item.fSetCompressedSize(size);
    qoStorageSectionsType chunks;
    // Both sizes are equal because nothing is encoded before Flush, which then replaces this entry
    // with the real table.
    if (size != 0) chunks.Items.push_back({size, size});
    chunks.Count = int32_t(chunks.Items.size());
    item.fSetSections(chunks);
}
}  // namespace

bool Storage::acceptsKey(const QString& key, const Texts& texts) const
{
    // A closed package or a key already in use makes the Add methods return null; neither raises
    // an error.
    if (!IsOpen() || items_->Contains(key)) return false;
    // Texts the format cannot hold are refused now, while only this one item is at stake, and not
    // in the middle of a Flush.
    for (const QString* text : {&key, &texts.category, &texts.memo, &texts.secretKey})
        if (!fmt::fitsText(*text)) return false;
    return true;
}

pw::Ref<StorageItem> Storage::addFile(const QString& key, const QString& file, const Texts& texts)
{
    if (!acceptsKey(key, texts) || !modSysFuncs::FileExists(file)) return nullptr;
    const QFileInfo info(file);
    // Only the part after the last dot counts: "a.tar.gz" gives ".gz", and a name without a suffix
    // gives empty text, not a lone dot.
    const QString extension = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    const QString mime = pGetMIME(extension);
    if (info.size() > std::numeric_limits<int32_t>::max() || !fmt::fitsText(file) || !fmt::fitsText(mime))
        return nullptr;
    const pw::Date now = fmt::dateOf(QDateTime::currentDateTime());
    pw::Ref<StorageItem> item = newItem(key, qoStorageItemFile, texts, now, now);
    const QDateTime born = info.birthTime();
    // Not every file system records a birth time; the time of last change then stands in for it.
    item->fSetFileCreatedDate(fmt::dateOf(born.isValid() ? born : info.lastModified()));
    item->fSetFileLastModifiedDate(fmt::dateOf(info.lastModified()));
    item->fSetFileOriginalPath(file);
    item->fSetFileMime(mime);
    // The source only holds the path: its bytes are read by Flush.
    auto source = pw::makeRef<QoFileStream>();
    source->SetPath(file);
    item->fSetStream(source);
    // The size is fixed at this moment, and checkSources holds the file to it at Flush. An empty
    // file gets no Start, so it is neither checked nor opened again.
    setNewData(*item, 0, int32_t(info.size()));
    items_->fAdd(item);
    return item;
}

pw::Ref<StorageItem> Storage::newDataItem(const QString& key, int32_t type, const Texts& texts)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The created date keeps the time of day, while the date of last change is midnight of the
    // same day.
    return newItem(key, type, texts, fmt::dateOf(now), fmt::dateOf(QDateTime(now.date(), QTime(0, 0))));
}

pw::Ref<StorageItem> Storage::addBytes(const QString& key, int32_t type, const QByteArray& data, const Texts& texts)
{
    // A large item keeps its bytes in a stream of its own, shared with the
    // caller rather than copied into the staging buffer (a page of 60 MB
    // would otherwise be held twice until it is written).
    if (data.size() > std::numeric_limits<int32_t>::max()) return nullptr;
    // addStream applies the same test to the same length and keeps the stream, so the two methods
    // cannot call each other without end.
    if (!staged(data.size())) {
        auto stream = pw::makeRef<QoMemoryStream>();
        stream->InitFromBytes(data);
        return addStream(key, type, stream, texts);
    }
    if (!acceptsKey(key, texts)) return nullptr;
    const int32_t start = staging_->Length();
    // Summed in 64 bits and tested before an item is made, so a full buffer refuses the data and
    // leaves nothing behind.
    if (int64_t(start) + data.size() > std::numeric_limits<int32_t>::max()) return nullptr;
    pw::Ref<StorageItem> item = newDataItem(key, type, texts);
    item->fSetStream(staging_);
    if (!data.isEmpty()) staging_->WriteBytes(data, start);
    setNewData(*item, start, int32_t(data.size()));
    items_->fAdd(item);
    return item;
}

pw::Ref<StorageItem> Storage::addStream(const QString& key, int32_t type, const pw::Ref<QoStream>& stream,
                                        const Texts& texts)
{
    if (!stream || !stream->IsOpen()) return nullptr;
    const int32_t size = stream->Length();
    // Small streams are copied into the staging buffer, so what the caller does with the stream
    // afterwards has no effect on the item.
    if (staged(size)) {
        const Variant all = stream->ToArray();
        return addBytes(key, type, modFuncsForStorage::IsArrayEmpty(all) ? QByteArray() : all.toBytes(), texts);
    }
    if (!acceptsKey(key, texts)) return nullptr;
    pw::Ref<StorageItem> item = newDataItem(key, type, texts);
    // A large stream is kept by reference and read from offset 0 at Flush; until then it must stay
    // open and keep its contents.
    item->fSetStream(stream);
    setNewData(*item, 0, size);
    items_->fAdd(item);
    return item;
}

pw::Ref<StorageItem> Storage::AddFile(const QString& sKey, const QString& sFile, const V& lItemData, const V& sCategory,
                                      const V& sMemo, const V& lFlags, const V& sSecretKey)
{
    return addFile(sKey, sFile,
                   {optLong(lItemData), optText(sCategory), optText(sMemo), optText(sSecretKey), optLong(lFlags)});
}

pw::Ref<StorageItem> Storage::AddByteArray(const QString& sKey, const V& bData, const V& lItemData, const V& sCategory,
                                           const V& sMemo, const V& lFlags, const V& sSecretKey)
{
    // An empty Variant is taken as no bytes and gives an empty item; any other value that is not a
    // byte array is an error.
    if (!bData.isEmpty() && !bData.isByteArray()) pw::raise(pw::err::kTypeMismatch);
    const QByteArray data = modFuncsForStorage::IsArrayEmpty(bData) ? QByteArray() : bData.toBytes();
    return addBytes(sKey, qoStorageItemByteArray, data,
                    {optLong(lItemData), optText(sCategory), optText(sMemo), optText(sSecretKey), optLong(lFlags)});
}

pw::Ref<StorageItem> Storage::AddStream(const QString& sKey, const pw::Ref<QoStream>& oStream, const V& lItemData,
                                        const V& sCategory, const V& sMemo, const V& lFlags, const V& sSecretKey)
{
    return addStream(sKey, qoStorageItemByteArray, oStream,
                     {optLong(lItemData), optText(sCategory), optText(sMemo), optText(sSecretKey), optLong(lFlags)});
}

pw::Ref<StorageItem> Storage::AddText(const QString& sKey, const QString& s, const V& lItemData, const V& sCategory,
                                      const V& sMemo, const V& lFlags, const V& sSecretKey)
{
    // The sizes of a text item count encoded bytes, not characters: two Chinese characters take
    // four bytes in code page 936.
    return addBytes(sKey, qoStorageItemText, pw::cp936::encode(s),
                    {optLong(lItemData), optText(sCategory), optText(sMemo), optText(sSecretKey), optLong(lFlags)});
}

pw::Ref<StorageItem> Storage::AddImage(const QString& sKey, const pw::Ref<pw::Object>& oImage, const V& lItemData,
                                       const V& sCategory, const V& sMemo, const V& lFlags, const V& sSecretKey)
{
    QByteArray data;
    // No image, or one that persists to nothing, still gives an item, only without data.
    if (oImage) {
        const Variant persisted = modByteOptFuncs::PersistToBytes(Variant(oImage));
        if (!modFuncsForStorage::IsArrayEmpty(persisted)) data = persisted.toBytes();
    }
    return addBytes(sKey, qoStorageItemImage, data,
                    {optLong(lItemData), optText(sCategory), optText(sMemo), optText(sSecretKey), optLong(lFlags)});
}

bool Storage::AddPath(const QString& sPath, const V& sExtNamesExcept, const V& sExtNamesToCompress,
                      const V& sExtNamesToCrypt, const V& sSecretKey)
{
    if (!IsOpen() || !QFileInfo(sPath).isDir()) return false;
    const QStringList except = extensionList(sExtNamesExcept);
    const QStringList compress = extensionList(sExtNamesToCompress);
    const QStringList crypt = extensionList(sExtNamesToCrypt);
    const QString secretKey = optText(sSecretKey);

    // A folder's files first, then its sub-folders in order. Keys use the
    // stored separator "\" and never follow a linked folder out of the tree.
    auto addFolder = [&](auto& self, const QString& folder, const QString& keyPrefix) -> void {
        const QDir dir(folder);
        for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
            const QString extension = f.suffix();
            // An empty entry in this list, as in "tmp,,bak", leaves out files without a suffix.
            // The other two lists skip such files explicitly.
            if (except.contains(extension, Qt::CaseInsensitive)) continue;
            int32_t flags = qoStorageFlagRaw;
            // Compression wins when an extension is in both lists, as an item has just one of the
            // flags.
            if (!extension.isEmpty() && compress.contains(extension, Qt::CaseInsensitive))
                flags = qoStorageFlagCompressed;
            else if (!extension.isEmpty() && crypt.contains(extension, Qt::CaseInsensitive))
                flags = qoStorageFlagEnciphered;
            // The result is not looked at: a file whose key is taken or that is too large is
            // passed over, and AddPath still returns true.
            addFile(keyPrefix + f.fileName(), f.filePath(), {0, {}, {}, secretKey, flags});
        }
        // Each level adds its name to the prefix, so b.png in old inside pics gets the key
        // "pics\old\b.png". Only files become items, so an empty folder leaves no trace.
        for (const QFileInfo& d :
             dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name))
            self(self, d.filePath(), keyPrefix + d.fileName() + u'\\');
    };
    addFolder(addFolder, sPath, QString());
    return true;
}

void Storage::RemoveStagedBytes(int32_t index, int32_t start, int32_t length)
{
    // An item with a stream of its own has nothing staged.
    if (!staged(length) || start < 0 || length <= 0 || !staging_->Remove(start, length)) return;
    const std::vector<pw::Ref<StorageItem>>& items = items_->fGetState().items;
    // Items after index are taken to lie behind the removed bytes. An index of -1 or below covers
    // the whole list.
    for (size_t i = size_t(std::max(index, -1) + 1); i < items.size(); ++i) {
        StorageItem& item = *items[i];
        // Picks out just the items whose bytes are in the staging buffer. With pieces of 10, 20
        // and 30 bytes at 0, 10 and 30, removing the second moves the third from 30 to 10.
        if (item.fGetEditState() == qoStorageEditNew && item.ItemType() != qoStorageItemFile && item.fGetStart() >= 0 &&
            staged(item.fGetOriginalSize()))
            item.fSetStart(item.fGetStart() - length);
    }
}

// ---------------------------------------------------------------- writing

void Storage::checkSources() const
{
    // Runs before any new file is made, so a missing or resized source stops the Flush at little
    // cost.
    for (const pw::Ref<StorageItem>& item : items_->fGetState().items) {
        if (item->fGetEditState() != qoStorageEditNew || item->ItemType() != qoStorageItemFile || item->fGetStart() < 0)
            continue;
        auto source = pw::refCast<QoFileStream>(item->fGetStream());
        const QString path = source ? source->Path() : QString();
        if (!modSysFuncs::FileExists(path))
            raiseText(pw::err::kFileNotFound,
                      QStringLiteral("The file of item \"%1\" is gone: %2").arg(item->Key(), path));
        // Flush reads exactly the size noted when the file was added; a file grown since would be
        // cut off and a shorter one would fail halfway.
        if (QFileInfo(path).size() != item->fGetOriginalSize())
            raiseText(
                pw::err::kInvalidCall,
                QStringLiteral("The file of item \"%1\" has changed since it was added: %2").arg(item->Key(), path));
    }
}

void Storage::Flush()
{
    if (!IsChanged()) return;
    checkSources();

    // An error anywhere before the commit unwinds through this object, which removes the new file;
    // the package, its stream and the item records stay as they were.
    PackageWriter out(path_);
    ChunkWriter chunks(out, *crc_, withCrcCheck_, chunkSize_);
    const std::vector<pw::Ref<StorageItem>>& items = items_->fGetState().items;
    qoStorageRecordsInfoType directory;
    directory.password = password_;
    directory.Count = int32_t(items.size());
    directory.Items.reserve(items.size());
    for (const pw::Ref<StorageItem>& item : items) {
        // A copy, so the item keeps describing the old file until the new one is in place.
        qoStorageRecordInfoType r = item->fGetRecord();
        r.Start = out.length();
        if (item->fGetEditState() == qoStorageEditNew) {
            // With size 0 the source is never read, so the staging buffer merely fills the
            // parameter. The call still sets an empty chunk table and, with CRC checking, the CRC
            // text.
            if (item->fGetStart() < 0) {
                chunks.write(r, *staging_, 0, 0);
            } else if (item->ItemType() == qoStorageItemFile) {
                auto source = pw::makeRef<QoFileStream>();
                if (!source->OpenIt(Variant(pw::refCast<QoFileStream>(item->fGetStream())->Path()),
                                    Variant(int32_t(qoShareDenyNone))))
                    raiseText(kFileAccessError, QStringLiteral("Cannot open the file of item ") + r.Key);
                chunks.write(r, *source, 0, r.OriginalSize);
            } else {
                const pw::Ref<QoStream> staged = item->fGetStream();
                if (!staged) raiseText(pw::err::kInvalidCall, QStringLiteral("Item has no data source: ") + r.Key);
                chunks.write(r, *staged, item->fGetStart(), r.OriginalSize);
            }
        } else if (r.Flags == qoStorageFlagEnciphered && r.SecretKey != item->fGetStoredSecretKey()) {
            // A new secret key: the stored chunks are enciphered under the old one.
            const std::optional<QByteArray> data = item->fReadDecoded(item->fGetStoredSecretKey());
            // Getting no data is an error only if the record says there should be some.
            if (r.OriginalSize > 0 && !data)
                raiseText(pw::err::kInvalidCall, QStringLiteral("Cannot read item ") + r.Key);
            auto plain = pw::makeRef<QoMemoryStream>();
            plain->InitFromBytes(data.value_or(QByteArray()));
            // The old text belongs to the chunks under the old key. ChunkWriter sets a new one
            // only with CRC checking on, so without this line a wrong CRC could be stored.
            r.CRC.clear();
            chunks.write(r, *plain, 0, r.OriginalSize);
        } else {
            // Stored chunks are copied as they are; an item without a CRC
            // text gets one when CRC checking is on. A damaged record is
            // never copied: the new package would carry its damage on.
            if (!item->fStoredRecordIsSound()) raiseText(kDeviceError, QStringLiteral("Cannot read item ") + r.Key);
            const bool addCrc = withCrcCheck_ && r.CRC.isEmpty();
            if (addCrc) crc_->Clear();
            const pw::Ref<QoStream> from = item->fGetStream();
            // r.Start already holds the offset in the new file, so the old offset is taken from
            // the item's own record.
            int64_t at = item->fGetRecord().Start;
            QByteArray stored;
            for (const qoStorageSectionType& c : r.CompressedSections.Items) {
                if (!from || !fmt::readRange(*from, at, c.CompressedSize, stored))
                    raiseText(kDeviceError, QStringLiteral("Cannot read item ") + r.Key);
                at += c.CompressedSize;
                if (addCrc) feedCrc(*crc_, stored);
                out.append(stored);
            }
            if (addCrc) r.CRC = crc_->HexValue();
        }
        directory.Items.push_back(std::move(r));
    }

    // The first byte after the item data, and so the start of the directory. The directory can be
    // encoded only now, when the offsets, sizes and CRC texts of the items are known.
    const int32_t dataEnd = out.length();
    out.append(fmt::cipherBlock(fmt::encodeDirectory(directory)));
    // Tested here because totalLength below is a 32-bit sum; the check in append would come only
    // after that sum had overflowed.
    if (int64_t(out.length()) + fmt::kTrailerSize > std::numeric_limits<int32_t>::max()) pw::raise(pw::err::kOverflow);
    fmt::Trailer trailer;
    trailer.signature = fmt::kSignature;
    trailer.version = fmt::kVersion;
    trailer.itemCount = directory.Count;
    // The last byte of the directory itself, as readPackage expects. With 700 bytes of data and
    // 200 of directory, directoryStart is 700 and directoryEnd 899; totalLength also counts the
    // trailer, which is not yet appended.
    trailer.directoryEnd = out.length() - 1;
    trailer.directoryStart = dataEnd;
    trailer.totalLength = out.length() + fmt::kTrailerSize;
    trailer.crcFlag = withCrcCheck_ ? 1 : 0;
    out.append(fmt::cipherBlock(fmt::encodeTrailer(trailer)));
    const pw::Ref<QoFileStream> written = out.commit(path_);

    // Committed: nothing below can fail.
    stream_->CloseIt();
    // The old stream still referred to the replaced file, which has lost its name; from here on
    // reads go to the new one.
    stream_ = written;
    editState_ = qoStorageEditStored;
    structureChanged_ = passwordChanged_ = false;
    madeByOpen_ = false;
    // Every staged byte is in the file now. A fresh buffer, so that an item
    // dropped from the list never reads bytes staged later.
    staging_->CloseStream();
    staging_ = pw::makeRef<QoMemoryStream>();
    // The writing loop pushed one record for each item in list order, so the same index pairs
    // them. The list must not change between the two loops.
    for (size_t i = 0; i < items.size(); ++i) {
        StorageItem& item = *items[i];
        item.fReset();
        item.fSetRecord(std::move(directory.Items[i]));
        item.fSetEditState(qoStorageEditStored);
        item.fSetStream(stream_, dataEnd);
        item.fSetHelpers(compression_, crc_, withCrcCheck_);
    }
}

const pw::MemberTable* Storage::memberTable() const
{
    using pw::bind::member;
    using S = Storage;
    // A local static is built once, on the first call, and then serves every Storage; the entries
    // name members and hold nothing of a single object.
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("pGetStorageTypeName", member(&S::pGetStorageTypeName))
                               .get("Path", member(&S::Path))
                               .get("Version", member(&S::Version))
                               .get("EditState", member(&S::EditState))
                               .get("ChunkSize", member(&S::ChunkSize))
                               .let("ChunkSize", member(&S::LetChunkSize))
                               .get("WithCrcCheck", member(&S::WithCrcCheck))
                               .let("WithCrcCheck", member(&S::LetWithCrcCheck))
                               .get("IsOpen", member(&S::IsOpen))
                               .get("password", member(&S::password))
                               .let("password", member(&S::Letpassword))
                               .method("OpenIt2", member(&S::OpenIt2))
                               .method("OpenIt", member(&S::OpenIt))
                               .method("CloseIt", member(&S::CloseIt))
                               .method("Flush", member(&S::Flush))
                               .get("Items", member(&S::Items))
                               .get("IsChanged", member(&S::IsChanged))
                               .method("AddFile", member(&S::AddFile))
                               .method("AddPath", member(&S::AddPath))
                               .method("AddByteArray", member(&S::AddByteArray))
                               .method("AddText", member(&S::AddText))
                               .method("AddImage", member(&S::AddImage))
                               .method("pGetMIME", member(&S::pGetMIME)));
    return &table;
}

}  // namespace keelbase
