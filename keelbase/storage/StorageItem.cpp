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
    if (removed_ || field == value) return;
    if constexpr (std::is_same_v<T, QString>)
        if (!storageformat::fitsText(value)) pw::raise(pw::err::kInvalidCall);
    field = value;
    record_.LastModifiedDate = storageformat::dateOf(QDateTime::currentDateTime());
    changed_ = true;
}

void StorageItem::LetItemData(int32_t v) { change(record_.ItemData, v); }
void StorageItem::LetCategory(const QString& v) { change(record_.Category, v); }
void StorageItem::LetMemo(const QString& v) { change(record_.Memo, v); }
void StorageItem::LetSecretKey(const QString& v) { change(record_.SecretKey, v); }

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

void StorageItem::fSetRecord(const qoStorageRecordInfoType& record)
{
    record_ = record;
    storedSecretKey_ = record.SecretKey;
}

void StorageItem::fReset()
{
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
    removed_ = true;
    stream_.reset();
}

// ---------------------------------------------------------------- data

std::optional<QByteArray> StorageItem::fReadData(const V& key)
{
    if (removed_ || record_.OriginalSize <= 0 || keyText(key) != record_.SecretKey) return std::nullopt;
    return fReadDecoded(storedSecretKey_);
}

std::optional<QByteArray> StorageItem::fReadDecoded(const QString& cipherKey)
{
    if (removed_ || record_.OriginalSize <= 0 || !stream_) return std::nullopt;
    try {
        if (editState_ == qoStorageEditNew) return record_.Type == qoStorageItemFile ? readSourceFile() : readStaged();
        if (editState_ == qoStorageEditStored) return readChunks(cipherKey);
    } catch (const std::bad_alloc&) {
    } catch (const pw::Error&) {
    }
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
    if (!file->OpenIt(source->Path(), int32_t(qoShareExclusive))) return std::nullopt;
    QByteArray data;
    const bool read = storageformat::readRange(*file, record_.Start, record_.OriginalSize, data);
    file->CloseIt();
    if (!read) return std::nullopt;
    return data;
}

std::optional<QByteArray> StorageItem::readChunks(const QString& cipherKey)
{
    if (!stream_->IsOpen() || !compression_ || (withCrcCheck_ && !crc_)) return std::nullopt;
    // The record comes from the file: its chunks must lie in the data area
    // and join to the item's length before anything is read.
    if (!fStoredRecordIsSound()) return std::nullopt;
    const std::vector<qoStorageSectionType>& chunks = record_.CompressedSections.Items;
    int64_t joined = 0;
    for (const qoStorageSectionType& c : chunks) joined += c.OriginalSize;
    if (joined != record_.OriginalSize) return std::nullopt;

    if (withCrcCheck_) crc_->Clear();
    // A large zlib item is read in long runs whose chunks inflate on the
    // chunk pool, each into its own place.
    const bool parallel =
        record_.Flags == qoStorageFlagCompressed && record_.OriginalSize >= kParallelItem && chunks.size() > 1;
    const int64_t runLimit = parallel ? kParallelRun : kReadBlock;
    // Sized once; the chunks fill it exactly, as the check above made sure.
    QByteArray data(record_.OriginalSize, Qt::Uninitialized);
    char* const base = data.data();  // taken once: pool threads only write through it
    int64_t filled = 0;
    int64_t at = record_.Start;
    QByteArray block;
    std::vector<std::pair<int64_t, int64_t>> places;  // a run's chunks: where stored, where inflated
    for (size_t first = 0; first < chunks.size();) {
        // One read for a run of whole chunks: a stream read per small chunk
        // costs more than inflating it.
        size_t end = first;
        int64_t length = 0;
        do length += chunks[end++].CompressedSize;
        while (end < chunks.size() && length + chunks[end].CompressedSize <= runLimit);
        if (length > std::numeric_limits<int32_t>::max() ||
            !storageformat::readRange(*stream_, at, int32_t(length), block))
            return std::nullopt;
        at += length;
        if (withCrcCheck_) {
            V run = V::fromBytes(block);  // the checksum runs over the stored bytes in order
            crc_->AddBytes(run);
        }
        places.clear();
        const size_t runFirst = first;
        for (int64_t stored = 0; first < end; ++first) {
            places.emplace_back(stored, filled);
            stored += chunks[first].CompressedSize;
            filled += chunks[first].OriginalSize;
        }
        auto decodeOne = [&](size_t k) {
            const qoStorageSectionType& c = chunks[runFirst + k];
            const char* stored = block.constData() + places[k].first;
            char* place = base + places[k].second;
            // Inflated straight into place: no buffer of its own, no copy.
            if (record_.Flags == qoStorageFlagCompressed)
                return Compression::fInflateExact(stored, c.CompressedSize, place, c.OriginalSize);
            if (record_.Flags == qoStorageFlagEnciphered) {
                const QByteArray plain = modCrypt::rc4(QByteArray(stored, c.CompressedSize), cipherKey);
                if (plain.size() != c.OriginalSize) return false;
                std::memcpy(place, plain.constData(), size_t(plain.size()));
                return true;
            }
            if (c.CompressedSize != c.OriginalSize) return false;
            std::memcpy(place, stored, size_t(c.CompressedSize));
            return true;
        };
        if (!chunkpool::forEach(places.size(), parallel, decodeOne)) return std::nullopt;
    }
    // An empty CRC text means none was recorded: nothing to compare.
    if (withCrcCheck_ && !record_.CRC.isEmpty() && crc_->HexValue() != record_.CRC) return std::nullopt;
    return data;
}

StorageItem::V StorageItem::Bytes(const V& sSecretKey)
{
    const std::optional<QByteArray> data = fReadData(sSecretKey);
    return data ? V::fromBytes(*data) : V(pw::Array(pw::vt::Byte));
}

QString StorageItem::Text(const V& sSecretKey)
{
    const std::optional<QByteArray> data = fReadData(sSecretKey);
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
        std::optional<QByteArray> content = paths::readRegularFile(path, std::numeric_limits<int32_t>::max());
        if (!content) raiseText(pw::err::kFileNotFound, QStringLiteral("Cannot read the source file: ") + path);
        bytes = std::move(*content);
    } else if (removed_ || editState_ == qoStorageEditNone) {
        raiseText(pw::err::kInvalidCall, QStringLiteral("The item has no data: ") + record_.Key);
    } else if (record_.OriginalSize != 0) {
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
    static const pw::MemberTable table = pw::MemberTable()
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
                                             .get("Stream", member(&S::Stream));
    return &table;
}

}  // namespace keelbase
