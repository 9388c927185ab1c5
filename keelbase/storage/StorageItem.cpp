/*
 * Holds one package item: its directory record, and the ways to get its data back as bytes, text,
 * picture, stream or file. A new item's data is read as it is from its source file or from a
 * stream, while a stored item's chunks are read in runs, checked, and inflated or deciphered.
 * Whole reads, piecewise reads and the pulling Reader share the same steps: storedChunksReadable
 * must accept the record first, then readRun fetches a run and decodeRun decodes it. Callers prove
 * themselves with the current secret key, but stored chunks are decoded with the key they were
 * stored under.
 */
#include "keelbase/storage/StorageItem.h"

#include "keelbase/core/Paths.h"
#include "keelbase/storage/ChunkPool.h"
#include "keelbase/storage/QoFileStream.h"
#include "keelbase/storage/modCrypt.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/Cp936.h"

#include <cstring>
#include <limits>
#include <new>

namespace keelbase {

namespace {
const pw::ClassRegistration storageItemClass{"Keelbase", "StorageItem",
                                             [] { return pw::Ref<pw::Object>(pw::makeRef<StorageItem>()); }};

// Stored chunks are read in runs of about this many bytes; a zlib item
// from kParallelItem bytes up in runs of kParallelRun, inflated on the
// chunk pool.
constexpr int64_t kReadBlock = 64 << 10;
constexpr int32_t kParallelItem = 256 << 10;
constexpr int64_t kParallelRun = 8 << 20;
// A piecewise read decodes at most this much at a time (or one chunk); a
// pulled one less, as its reader keeps a run beside what it makes of it.
constexpr int64_t kPieceRun = 8 << 20;
constexpr int64_t kPulledRun = 2 << 20;

// A missing key counts as the empty text, so an item without a secret key can be read without
// naming one.
QString keyText(const pw::Variant& key) { return key.isMissing() ? QString() : key.toString(); }

[[noreturn]] void raiseText(int32_t number, const QString& description)
{
    pw::raise(number, QStringLiteral("Keelbase"), description);
}
}  // namespace

QString storageTypeName(int32_t type)
{
    switch (type) {
        case qoStorageItemFile: return QStringLiteral("File");
        case qoStorageItemByteArray: return QStringLiteral("ByteArray");
        case qoStorageItemText: return QStringLiteral("Text");
        case qoStorageItemImage: return QStringLiteral("Image");
        // An unknown type gives an empty text, which ItemTypeToString turns into its own word.
        default: return {};
    }
}

QString StorageItem::ItemTypeToString() const
{
    const QString name = storageTypeName(record_.Type);
    return name.isEmpty() ? QStringLiteral("UnKnown") : name;
}

// ---------------------------------------------------------------- metadata

template <class T>
void StorageItem::change(T& field, const T& value)
{
    // A removed item ignores the change, and setting an equal value neither moves the modified
    // date nor marks the item as changed.
    if (removed_ || field == value) return;
    if constexpr (std::is_same_v<T, QString>)
        if (!storageformat::fitsText(value)) pw::raise(pw::err::kInvalidCall);
    // Assigned only after the length test, so a text that raises leaves the old value, the date
    // and the changed mark alone.
    field = value;
    record_.LastModifiedDate = storageformat::dateOf(QDateTime::currentDateTime());
    changed_ = true;
}

void StorageItem::LetItemData(int32_t v) { change(record_.ItemData, v); }
void StorageItem::LetCategory(const QString& v) { change(record_.Category, v); }
void StorageItem::LetMemo(const QString& v) { change(record_.Memo, v); }
// Only the record's key changes; storedSecretKey_ stays. After a change from "a" to "b" callers
// must pass "b", while the chunks already stored are still deciphered with "a".
void StorageItem::LetSecretKey(const QString& v) { change(record_.SecretKey, v); }

// Writes the fields directly instead of through change(), so the given dates stay and the item is
// not marked as changed. The position, the sizes, the chunk table and storedSecretKey_ are left as
// they were.
void StorageItem::fInit(const QString& guid, const QString& key, int32_t type, int32_t itemData, pw::Date createdDate,
                        pw::Date lastModifiedDate, const QString& category, const QString& memo, int32_t flags,
                        const QString& crc, const QString& secretKey)
{
    record_.guid = guid;
    record_.Key = key;
    record_.Type = type;
    record_.ItemData = itemData;
    record_.CreatedDate = createdDate;
    record_.LastModifiedDate = lastModifiedDate;
    record_.Category = category;
    record_.Memo = memo;
    record_.Flags = flags;
    record_.CRC = crc;
    record_.SecretKey = secretKey;
}

void StorageItem::fSetRecord(qoStorageRecordInfoType record)
{
    // Copied before the move below, which may empty the text in the parameter.
    storedSecretKey_ = record.SecretKey;
    record_ = std::move(record);
}

void StorageItem::fReset()
{
    // Back to an item without data: with this edit state and no stream, every read gives nothing.
    record_ = {};
    storedSecretKey_.clear();
    removed_ = false;
    editState_ = qoStorageEditNone;
    stream_.reset();
    dataLength_ = 0;
    compression_.reset();
    crc_.reset();
    withCrcCheck_ = false;
    changed_ = false;
}

void StorageItem::fSetHelpers(const pw::Ref<Compression>& compression, const pw::Ref<CRC>& crc, bool withCrcCheck)
{
    compression_ = compression;
    crc_ = crc;
    withCrcCheck_ = withCrcCheck;
}

void StorageItem::fDispose()
{
    // The record is kept, so the metadata outlives removal; the flag stops further changes and
    // data reads.
    removed_ = true;
    stream_.reset();
}

// ---------------------------------------------------------------- data

std::optional<QByteArray> StorageItem::fReadData(const V& key)
{
    // The key is compared with the current SecretKey, but decoding uses the stored one. An item of
    // length 0 gives nothing too, so a caller that must tell an empty item from a failed read has
    // to look at the size.
    if (removed_ || record_.OriginalSize <= 0 || keyText(key) != record_.SecretKey) return std::nullopt;
    return fReadDecoded(storedSecretKey_);
}

std::optional<QByteArray> StorageItem::fReadDecoded(const QString& cipherKey)
{
    if (removed_ || record_.OriginalSize <= 0 || !stream_) return std::nullopt;
    try {
        // New data has not been encoded yet, so the cipher key matters only for stored chunks.
        if (editState_ == qoStorageEditNew) return record_.Type == qoStorageItemFile ? readSourceFile() : readStaged();
        if (editState_ == qoStorageEditStored) return readChunks(cipherKey);
    } catch (const std::bad_alloc&) {
    } catch (const pw::Error&) {
    }
    // Reached for an item without an edit state and after a caught error: running out of memory or
    // an I/O error reads as no data.
    return std::nullopt;
}

std::optional<QByteArray> StorageItem::readStaged()
{
    QByteArray data;
    if (!stream_->IsOpen() || !storageformat::readRange(*stream_, record_.Start, record_.OriginalSize, data))
        return std::nullopt;
    return data;
}

std::optional<QByteArray> StorageItem::readSourceFile()
{
    auto source = pw::refCast<QoFileStream>(stream_);
    if (!source) return std::nullopt;
    // A stream of its own: the item's stream only holds the path.
    auto file = pw::makeRef<QoFileStream>();
    // The file must be free at this moment; if it cannot be opened exclusively, the read gives
    // nothing.
    if (!file->OpenIt(source->Path(), int32_t(qoShareExclusive))) return std::nullopt;
    QByteArray data;
    // Reads the length recorded for the item, so a source file that has become shorter since then
    // gives nothing instead of part of its data.
    const bool read = storageformat::readRange(*file, record_.Start, record_.OriginalSize, data);
    file->CloseIt();
    if (!read) return std::nullopt;
    return data;
}

// The gate for every read of stored chunks. Its callers have already ruled out a length of 0, so
// when it answers true there is at least one chunk, which readRun relies on.
bool StorageItem::storedChunksReadable() const
{
    if (!stream_->IsOpen() || !compression_ || (withCrcCheck_ && !crc_)) return false;
    // The record comes from the file: its chunks must lie in the data area
    // and join to the item's length before anything is read.
    if (!fStoredRecordIsSound()) return false;
    int64_t joined = 0;
    for (const qoStorageSectionType& c : record_.CompressedSections.Items) joined += c.OriginalSize;
    // Readers size their buffers by OriginalSize and fill them by the chunk lengths; without this
    // equality a run could write past the end or leave bytes unset.
    return joined == record_.OriginalSize;
}

bool StorageItem::readsInParallel() const
{
    // One chunk cannot be divided, so a large item in a single piece stays on the calling thread,
    // as do raw and enciphered items.
    return record_.Flags == qoStorageFlagCompressed && record_.OriginalSize >= kParallelItem &&
           record_.CompressedSections.Items.size() > 1;
}

// Needs next to name an existing chunk. On success next is the first chunk after the run, at is
// the stream position behind it, block holds the stored bytes and original is their decoded
// length.
bool StorageItem::readRun(size_t& next, int64_t& at, int64_t originalLimit, QByteArray& block, int64_t& original)
{
    // One read for a run of whole chunks: a stream read per small chunk
    // costs more than inflating it.
    const std::vector<qoStorageSectionType>& chunks = record_.CompressedSections.Items;
    const int64_t storedLimit = readsInParallel() ? kParallelRun : kReadBlock;
    int64_t stored = 0;
    original = 0;
    // The first chunk is taken whatever its size, so a chunk above a limit still makes progress.
    // With a limit of 64 KB and stored chunks of 40, 20 and 10 KB, the first run takes two (60
    // KB), since the third would make 70.
    do {
        stored += chunks[next].CompressedSize;
        original += chunks[next].OriginalSize;
        ++next;
    } while (next < chunks.size() && stored + chunks[next].CompressedSize <= storedLimit &&
             original + chunks[next].OriginalSize <= originalLimit);
    if (stored > std::numeric_limits<int32_t>::max() || !storageformat::readRange(*stream_, at, int32_t(stored), block))
        return false;
    at += stored;
    return true;
}

bool StorageItem::forEachStoredRun(int64_t originalLimit, const RunVisitor& visit)
{
    const size_t count = record_.CompressedSections.Items.size();
    int64_t at = record_.Start, original = 0;
    QByteArray block;
    // Each run covers the chunks from first up to, but not including, next. A failed read or a
    // visitor that answers false ends the walk.
    for (size_t first = 0, next = 0; next < count; first = next)
        if (!readRun(next, at, originalLimit, block, original) || !visit(block, first, next, original)) return false;
    return true;
}

bool StorageItem::storedCrcMatches()
{
    // An empty CRC text means none was recorded: nothing to compare.
    if (!withCrcCheck_ || record_.CRC.isEmpty()) return true;
    // The helper is handed in from outside and may still hold an earlier sum, so it is cleared
    // before each use.
    crc_->Clear();
    const bool read =
        forEachStoredRun(std::numeric_limits<int64_t>::max(), [&](const QByteArray& block, size_t, size_t, int64_t) {
            V run = V::fromBytes(block);  // the checksum runs over the stored bytes in order
            crc_->AddBytes(run);
            return true;
        });
    return read && crc_->HexValue() == record_.CRC;
}

// Decodes chunks first to end - 1 of a run to base, which must have room for the run's whole
// decoded length.
bool StorageItem::decodeRun(const QByteArray& block, size_t first, size_t end, const QString& cipherKey, char* base)
{
    const std::vector<qoStorageSectionType>& chunks = record_.CompressedSections.Items;
    std::vector<std::pair<int64_t, int64_t>> places;  // the run's chunks: where stored, where decoded
    places.reserve(end - first);
    // Places are worked out before any decoding, so the chunks can be done in any order. Stored
    // lengths 10 and 20 with decoded lengths 100 and 200 give the places (0, 0) and (10, 100).
    for (int64_t stored = 0, filled = 0; first + places.size() < end;) {
        const qoStorageSectionType& c = chunks[first + places.size()];
        places.emplace_back(stored, filled);
        stored += c.CompressedSize;
        filled += c.OriginalSize;
    }
    auto decodeOne = [&](size_t k) {
        const qoStorageSectionType& c = chunks[first + k];
        const char* stored = block.constData() + places[k].first;
        char* place = base + places[k].second;  // pool threads only write through base
        // Inflated straight into place: no buffer of its own, no copy.
        if (record_.Flags == qoStorageFlagCompressed)
            return Compression::fInflateExact(stored, c.CompressedSize, place, c.OriginalSize);
        if (record_.Flags == qoStorageFlagEnciphered) {
            const QByteArray plain = modCrypt::rc4(QByteArray(stored, c.CompressedSize), cipherKey);
            // The length is tested before the copy, because the next chunk's place begins right
            // behind this one.
            if (plain.size() != c.OriginalSize) return false;
            std::memcpy(place, plain.constData(), size_t(plain.size()));
            return true;
        }
        if (c.CompressedSize != c.OriginalSize) return false;
        std::memcpy(place, stored, size_t(c.CompressedSize));
        return true;
    };
    return chunkpool::forEach(places.size(), readsInParallel(), decodeOne);
}

// Asks placeFor for room for each run, decodes into it and, when decoded is set, hands the run on.
// With checkCrc the sum is compared only after the last run, so the caller must hold the output
// back until this returns true.
bool StorageItem::decodeRuns(const QString& cipherKey, bool checkCrc, int64_t originalLimit,
                             const std::function<char*(int64_t size)>& placeFor,
                             const std::function<bool(const char*, int64_t)>& decoded)
{
    // Nothing is summed when checking is off or the record has no checksum text.
    checkCrc = checkCrc && withCrcCheck_ && !record_.CRC.isEmpty();
    if (checkCrc) crc_->Clear();
    const bool read =
        forEachStoredRun(originalLimit, [&](const QByteArray& block, size_t first, size_t end, int64_t original) {
            // Summed before decoding, as the checksum covers the stored bytes, not the decoded
            // ones.
            if (checkCrc) {
                V run = V::fromBytes(block);
                crc_->AddBytes(run);
            }
            char* const base = placeFor(original);
            return decodeRun(block, first, end, cipherKey, base) && (!decoded || decoded(base, original));
        });
    return read && (!checkCrc || crc_->HexValue() == record_.CRC);
}

std::optional<QByteArray> StorageItem::readChunks(const QString& cipherKey)
{
    if (!storedChunksReadable()) return std::nullopt;
    // Sized once; the runs fill it exactly, as the check above made sure.
    QByteArray data(record_.OriginalSize, Qt::Uninitialized);
    int64_t filled = 0;
    const auto placeFor = [&](int64_t size) {
        // Successive runs get adjoining places, so the chunks join in order without another copy.
        char* place = data.data() + filled;
        filled += size;
        return place;
    };
    if (!decodeRuns(cipherKey, true, std::numeric_limits<int64_t>::max(), placeFor, {})) return std::nullopt;
    return data;
}

// Hands the data to piece in order. False can also come after some pieces went out, when a later
// run fails or piece itself answers false, so the receiver must be ready to discard what it has.
bool StorageItem::fReadPieces(const V& sSecretKey, const std::function<bool(const char*, int64_t)>& piece)
{
    if (removed_ || record_.OriginalSize <= 0 || !stream_ || keyText(sSecretKey) != record_.SecretKey) return false;
    try {
        // New data is not chunked yet; it is read whole and goes out as one piece.
        if (editState_ != qoStorageEditStored) {
            const std::optional<QByteArray> data = fReadDecoded(storedSecretKey_);
            return data && piece(data->constData(), data->size());
        }
        // The checksum is known only at the end: it is checked before the
        // first piece goes out. Then one run's decoded bytes at a time.
        if (!storedChunksReadable() || !storedCrcMatches()) return false;
        QByteArray run;
        const auto placeFor = [&](int64_t size) {
            // One buffer serves all runs, so the pointer given to piece is good only during that
            // call.
            run.resize(qsizetype(size));
            return run.data();
        };
        // The checksum was compared above, so it is not summed again. Checking first costs a
        // second pass over the stored bytes.
        return decodeRuns(storedSecretKey_, false, kPieceRun, placeFor, piece);
    } catch (const std::bad_alloc&) {
    } catch (const pw::Error&) {
    }
    return false;
}

std::optional<StorageItem::Reader> StorageItem::fReader(const V& sSecretKey)
{
    if (removed_ || record_.OriginalSize <= 0 || !stream_ || keyText(sSecretKey) != record_.SecretKey)
        return std::nullopt;
    // The reader holds a reference of its own, which keeps the item alive while it is being read.
    Reader reader(pw::Ref<StorageItem>(this));
    reader.size_ = record_.OriginalSize;
    if (editState_ != qoStorageEditStored) {
        reader.whole_ = fReadDecoded(storedSecretKey_);
        if (!reader.whole_) return std::nullopt;
        return reader;
    }
    if (!storedChunksReadable()) return std::nullopt;
    reader.at_ = record_.Start;
    if (withCrcCheck_ && !record_.CRC.isEmpty()) {
        // A checksum object of its own: the sum grows over many calls to next, and another read in
        // between would clear the shared one.
        reader.crc_ = pw::makeRef<CRC>();
        reader.crc_->Clear();
    }
    return reader;
}

// Appends the next run to buffer and answers true; false means the end or a fault, which sound()
// tells apart. The bytes go out before the checksum is known, so a caller must ask sound() before
// relying on them.
bool StorageItem::Reader::next(QByteArray& buffer)
{
    if (state_ != State::Reading) return false;
    // Data read whole goes out in one call. The state is then no longer Reading, so the following
    // call answers false.
    if (whole_) {
        buffer.append(*whole_);
        whole_.reset();
        state_ = State::Sound;
        return true;
    }
    try {
        if (nextStored(buffer)) return true;
    } catch (const std::bad_alloc&) {
        state_ = State::Damaged;
    } catch (const pw::Error&) {
        state_ = State::Damaged;
    }
    return false;
}

bool StorageItem::Reader::nextStored(QByteArray& buffer)
{
    const StorageItem& item = *item_;
    // The verdict falls on the call after the last run, not with it; until then the state stays
    // Reading even if all bytes are out.
    if (next_ == item.record_.CompressedSections.Items.size()) {
        state_ = !crc_ || crc_->HexValue() == item.record_.CRC ? State::Sound : State::Damaged;
        return false;
    }
    const size_t first = next_;
    int64_t original = 0;
    if (!item_->readRun(next_, at_, kPulledRun, block_, original)) {
        state_ = State::Damaged;
        return false;
    }
    if (crc_) {
        V run = V::fromBytes(block_);
        crc_->AddBytes(run);
    }
    // Earlier content of buffer is kept. Its data pointer is taken after the resize, which may
    // move the bytes.
    const qsizetype from = buffer.size();
    buffer.resize(from + qsizetype(original));
    if (!item_->decodeRun(block_, first, next_, item.storedSecretKey_, buffer.data() + from)) {
        // Takes the partly decoded run off again, leaving the buffer as the caller passed it.
        buffer.truncate(from);
        state_ = State::Damaged;
        return false;
    }
    return true;
}

bool StorageItem::Reader::sound()
{
    // Reads whatever is left and throws it away, since the state is settled only at the end. Bytes
    // the caller still wants must be pulled before this call.
    QByteArray rest;
    while (next(rest)) rest.clear();
    return state_ == State::Sound;
}

StorageItem::V StorageItem::Bytes(const V& sSecretKey)
{
    const std::optional<QByteArray> data = fReadData(sSecretKey);
    // A wrong key, a failed read and an empty item all give an empty byte array.
    return data ? V::fromBytes(*data) : V(pw::Array(pw::vt::Byte));
}

QString StorageItem::Text(const V& sSecretKey)
{
    const std::optional<QByteArray> data = fReadData(sSecretKey);
    // Decoded as code page 936, whatever the item's type. Text saved in another encoding comes out
    // with wrong characters.
    return data ? pw::cp936::decode(*data) : QString();
}

pw::Ref<pw::Picture> StorageItem::Image(const V& sSecretKey)
{
    const std::optional<QByteArray> data = fReadData(sSecretKey);
    return data ? pw::Picture::load(*data) : nullptr;
}

pw::Ref<pw::SystemStream> StorageItem::Stream(const V& sSecretKey)
{
    const std::optional<QByteArray> data = fReadData(sSecretKey);
    // No data gives no stream object, so callers must test the result.
    if (!data || data->isEmpty()) return nullptr;
    auto stream = pw::makeRef<pw::SystemStream>();
    stream->write(*data);
    return stream;
}

void StorageItem::SaveToFile(const QString& sFile)
{
    QByteArray bytes;
    if (!removed_ && editState_ == qoStorageEditNew && record_.Type == qoStorageItemFile) {
        // An added file is copied as it is, whatever it is to be stored as.
        auto source = pw::refCast<QoFileStream>(stream_);
        const QString path = source ? source->Path() : QString();
        // The file is read as it is now and in full, not cut to the length recorded when it was
        // added.
        std::optional<QByteArray> content = paths::readRegularFile(path, std::numeric_limits<int32_t>::max());
        if (!content) raiseText(pw::err::kFileNotFound, QStringLiteral("Cannot read the source file: ") + path);
        bytes = std::move(*content);
    } else if (removed_ || editState_ == qoStorageEditNone) {
        // Raised before anything is written, so an existing target file stays as it was.
        raiseText(pw::err::kInvalidCall, QStringLiteral("The item has no data: ") + record_.Key);
    } else if (record_.OriginalSize != 0) {
        // The item's own key is passed, so the comparison in fReadData holds. An item of length 0
        // skips this branch, where it would count as unreadable, and is saved as an empty file.
        std::optional<QByteArray> data = fReadData(record_.SecretKey);
        if (!data) raiseText(pw::err::kInvalidCall, QStringLiteral("The item's data cannot be read: ") + record_.Key);
        bytes = std::move(*data);
    }
    if (!paths::writeFileAtomically(sFile, bytes)) raiseText(75, QStringLiteral("Cannot write the file: ") + sFile);
}

const pw::MemberTable* StorageItem::memberTable() const
{
    using pw::bind::member;
    using S = StorageItem;
    // Built on the first call and shared by all items. A name with only a get entry cannot be
    // assigned through the table.
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .get("guid", member(&S::guid))
                               .get("Key", member(&S::Key))
                               .get("ItemType", member(&S::ItemType))
                               .method("ItemTypeToString", member(&S::ItemTypeToString))
                               .get("ItemData", member(&S::ItemData))
                               .let("ItemData", member(&S::LetItemData))
                               .get("CreatedDate", member(&S::CreatedDate))
                               .get("LastModifiedDate", member(&S::LastModifiedDate))
                               .get("FileCreatedDate", member(&S::FileCreatedDate))
                               .get("FileLastModifiedDate", member(&S::FileLastModifiedDate))
                               .get("FileOriginalPath", member(&S::FileOriginalPath))
                               .get("FileMime", member(&S::FileMime))
                               .get("FileMemo", member(&S::FileMemo))
                               .get("Category", member(&S::Category))
                               .let("Category", member(&S::LetCategory))
                               .get("Memo", member(&S::Memo))
                               .let("Memo", member(&S::LetMemo))
                               .get("Flags", member(&S::Flags))
                               .get("SecretKey", member(&S::SecretKey))
                               .let("SecretKey", member(&S::LetSecretKey))
                               .get("EditState", member(&S::EditState))
                               .method("SaveToFile", member(&S::SaveToFile))
                               .get("Text", member(&S::Text))
                               .get("Image", member(&S::Image))
                               .get("Bytes", member(&S::Bytes))
                               .get("Stream", member(&S::Stream)));
    return &table;
}

}  // namespace keelbase
