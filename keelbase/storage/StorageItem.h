#pragma once
// One item of a package: its directory record, its metadata and the reading
// of its data. Only the package makes items; the "f" members are the
// library-internal ones it uses.
//
// Where the data comes from: a stored item reads its chunks through the
// package's file stream (CRC check, inflate or decipher, join); an item added
// since the last flush reads its bytes unchanged from the staging buffer or
// from its source file. Any fault reads as "no data", never as part of it.

#include "keelbase/core/Api.h"
#include "keelbase/storage/CRC.h"
#include "keelbase/storage/Compression.h"
#include "keelbase/storage/StorageFormat.h"
#include "platform/Picture.h"

#include <functional>
#include <optional>

namespace keelbase {

class KEELBASE_API StorageItem : public virtual pw::Object {
public:
    using V = pw::Variant;

    QString guid() const { return record_.guid; }
    QString Key() const { return record_.Key; }
    int32_t ItemType() const { return record_.Type; }
    QString ItemTypeToString() const;
    int32_t ItemData() const { return record_.ItemData; }
    void LetItemData(int32_t v);
    pw::Date CreatedDate() const { return record_.CreatedDate; }
    pw::Date LastModifiedDate() const { return record_.LastModifiedDate; }
    pw::Date FileCreatedDate() const { return record_.FileCreatedDate; }
    pw::Date FileLastModifiedDate() const { return record_.FileLastModifiedDate; }
    QString FileOriginalPath() const { return record_.FileOriginalPath; }
    QString FileMime() const { return record_.FileMime; }
    QString FileMemo() const { return record_.FileMemo; }
    // The text setters raise 5 for a text of more than 65,535 bytes, which
    // the directory cannot hold.
    QString Category() const { return record_.Category; }
    void LetCategory(const QString& v);
    QString Memo() const { return record_.Memo; }
    void LetMemo(const QString& v);
    int32_t Flags() const { return record_.Flags; }
    QString SecretKey() const { return record_.SecretKey; }
    void LetSecretKey(const QString& v);
    int32_t EditState() const { return editState_; }

    // Writes the item's data to sFile through a temporary file beside it,
    // renamed over it only on success. Data that cannot be read raises 5 and
    // a target that cannot be written 75; sFile is then left as it was.
    void SaveToFile(const QString& sFile);
    // No data gives "", Nothing, a never-sized array and Nothing. The key is
    // compared exactly; an item without a secret key takes none or "".
    QString Text(const V& sSecretKey = V::missing());
    pw::Ref<pw::Picture> Image(const V& sSecretKey = V::missing());
    V Bytes(const V& sSecretKey = V::missing());
    // Positioned at the end of the data.
    pw::Ref<pw::SystemStream> Stream(const V& sSecretKey = V::missing());

    // ---- library-internal
    void fInit(const QString& guid, const QString& key, int32_t type, int32_t itemData, pw::Date createdDate,
               pw::Date lastModifiedDate, const QString& category, const QString& memo, int32_t flags,
               const QString& crc, const QString& secretKey);
    // Also takes the record's SecretKey as the key its chunks are stored under.
    void fSetRecord(qoStorageRecordInfoType record);
    const qoStorageRecordInfoType& fGetRecord() const { return record_; }
    void fReset();
    void fSetHelpers(const pw::Ref<Compression>& compression, const pw::Ref<CRC>& crc, bool withCrcCheck);
    void fSetFileCreatedDate(pw::Date v) { record_.FileCreatedDate = v; }
    void fSetFileLastModifiedDate(pw::Date v) { record_.FileLastModifiedDate = v; }
    void fSetFileOriginalPath(const QString& v) { record_.FileOriginalPath = v; }
    void fSetFileMime(const QString& v) { record_.FileMime = v; }
    void fSetFileMemo(const QString& v) { record_.FileMemo = v; }
    int32_t fGetStart() const { return record_.Start; }
    void fSetStart(int32_t v) { record_.Start = v; }
    int32_t fGetOriginalSize() const { return record_.OriginalSize; }
    void fSetOriginalSize(int32_t v) { record_.OriginalSize = v; }
    void fSetCompressedSize(int32_t v) { record_.CompressedSize = v; }
    const qoStorageSectionsType& fGetSections() const { return record_.CompressedSections; }
    void fSetSections(const qoStorageSectionsType& v) { record_.CompressedSections = v; }
    int32_t fGetEditState() const { return editState_; }
    void fSetEditState(int32_t v) { editState_ = v; }
    pw::Ref<QoStream> fGetStream() const { return stream_; }
    void fSetStream(const pw::Ref<QoStream>& v) { stream_ = v; }
    // A stored item's stream, and the length of its package's data area,
    // which its chunks must lie in.
    void fSetStream(const pw::Ref<QoStream>& v, int32_t dataLength)
    {
        stream_ = v;
        dataLength_ = dataLength;
    }
    // Whether the record's sizes and chunk table fit the data area
    // (storageformat::recordIsSound); a stored item that fails reads as no data.
    bool fStoredRecordIsSound() const { return storageformat::recordIsSound(record_, dataLength_); }
    bool fGetIsChanged() const { return editState_ == qoStorageEditNew || changed_; }
    void fSetIsChanged(bool v) { changed_ = v; }
    void fDispose();
    bool fIsDisposed() const { return removed_; }
    // The key the stored chunks are enciphered under: SecretKey as it was
    // stored, whatever it has been set to since.
    QString fGetStoredSecretKey() const { return storedSecretKey_; }
    // The data, read and decoded with cipherKey, without the caller's key
    // check; nullopt for no data. The package re-enciphers with it.
    std::optional<QByteArray> fReadDecoded(const QString& cipherKey);
    // The data for a reader giving sSecretKey, handed to piece in order, a
    // run of chunks at a time, so memory stays near one run however large
    // the item. False for no data (nothing handed over when the record or
    // the checksum is bad; a chunk found damaged later, or a piece that
    // answers false, ends the read there).
    bool fReadPieces(const V& sSecretKey, const std::function<bool(const char*, int64_t)>& piece);

    // The data for a reader giving sSecretKey, pulled a run of chunks at a
    // time, so a reader that walks it forward never holds it whole. Its
    // answer is a whole read's: the data when every chunk decodes and the
    // checksum matches (known when the last run is taken), else none.
    class KEELBASE_API Reader {
    public:
        int64_t size() const { return size_; }
        // Appends the next run to buffer; false when none is left or one
        // is found damaged.
        bool next(QByteArray& buffer);
        // Takes what is left; whether the data read as a whole read would.
        bool sound();

    private:
        friend class StorageItem;
        explicit Reader(pw::Ref<StorageItem> item) : item_(std::move(item)) {}
        enum class State { Reading, Sound, Damaged };
        bool nextStored(QByteArray& buffer);
        pw::Ref<StorageItem> item_;
        int64_t size_ = 0;
        std::optional<QByteArray> whole_;  // an item not stored yet: its data as one run
        State state_ = State::Reading;
        size_t next_ = 0;
        int64_t at_ = 0;
        QByteArray block_;
        pw::Ref<CRC> crc_;  // when the checksum is checked
    };
    // nullopt for no data.
    std::optional<Reader> fReader(const V& sSecretKey);

    const pw::MemberTable* memberTable() const override;

private:
    // The data for a reader giving key; nullopt for no data.
    std::optional<QByteArray> fReadData(const V& key);
    std::optional<QByteArray> readStaged();
    std::optional<QByteArray> readSourceFile();
    std::optional<QByteArray> readChunks(const QString& cipherKey);
    bool storedChunksReadable() const;
    bool readsInParallel() const;
    // Walks the stored chunks in runs of whole chunks, one read a run:
    // visit gets a run's stored bytes, its chunks [first, end) and their
    // decoded size.
    using RunVisitor = std::function<bool(const QByteArray& block, size_t first, size_t end, int64_t original)>;
    bool forEachStoredRun(int64_t originalLimit, const RunVisitor& visit);
    // Reads the run from chunk next (at at in the package) into block and
    // moves both past it; original is its decoded size.
    bool readRun(size_t& next, int64_t& at, int64_t originalLimit, QByteArray& block, int64_t& original);
    // Decodes the run's chunks [first, end) into base.
    bool decodeRun(const QByteArray& block, size_t first, size_t end, const QString& cipherKey, char* base);
    bool storedCrcMatches();
    // Decodes each run into placeFor(its decoded size), then tells decoded.
    bool decodeRuns(const QString& cipherKey, bool checkCrc, int64_t originalLimit,
                    const std::function<char*(int64_t size)>& placeFor,
                    const std::function<bool(const char*, int64_t)>& decoded);
    // Applies a metadata change unless the item is removed or nothing changes.
    template <class T>
    void change(T& field, const T& value);

    qoStorageRecordInfoType record_;
    QString storedSecretKey_;
    bool removed_ = false;
    int32_t editState_ = qoStorageEditNone;
    pw::Ref<QoStream> stream_;
    int32_t dataLength_ = 0;
    pw::Ref<Compression> compression_;
    pw::Ref<CRC> crc_;
    bool withCrcCheck_ = false;
    bool changed_ = false;
};

// "File", "ByteArray", "Text", "Image" for 0 to 3; "" otherwise.
KEELBASE_API QString storageTypeName(int32_t type);

}  // namespace keelbase
