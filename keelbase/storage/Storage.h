#pragma once
// A package file: named items (files, byte arrays, texts, pictures) stored as
// chunks kept raw, zlib-compressed or enciphered, then the enciphered
// directory and trailer (StorageFormat.h).
//
// A package changes in memory and is written in one go by Flush: new items
// wait in their source file or in the staging buffer, and Flush writes a
// complete new file beside the old one and renames it over it. Apart from
// the empty file that opening a new package makes, nothing is written before
// Flush, and a failed Flush leaves the old file and this object as they were.
//
//   Storage s;  s.OpenIt(path, password);   // 1: opened or created
//   s.AddByteArray(u"Page"_qs, bytes, ...);  s.Flush();  s.CloseIt();
//   s.Items()->Item(key)->Bytes(secretKey);

#include "keelbase/core/Api.h"
#include "keelbase/storage/CRC.h"
#include "keelbase/storage/Compression.h"
#include "keelbase/storage/QoFileStream.h"
#include "keelbase/storage/QoMemoryStream.h"
#include "keelbase/storage/StorageItem.h"
#include "keelbase/storage/StorageItems.h"

namespace keelbase {

class KEELBASE_API Storage : public virtual pw::Object {
public:
    using V = pw::Variant;

    Storage();
    ~Storage() override;

    QString pGetStorageTypeName(int32_t udeType) const { return storageTypeName(udeType); }
    QString Path() const { return path_; }
    QString Version() const { return QString::fromLatin1(storageformat::kVersion); }
    int32_t EditState() const { return editState_; }
    int32_t ChunkSize() const { return chunkSize_; }
    // A negative size raises 5 and keeps the old one; 0 writes one chunk.
    void LetChunkSize(int32_t v);
    bool WithCrcCheck() const { return withCrcCheck_; }
    void LetWithCrcCheck(bool v) { withCrcCheck_ = v; }
    bool IsOpen() const { return stream_->IsOpen(); }
    // Set while open to a different text, it is written by the next Flush.
    // A text of more than 65,535 bytes raises 5.
    QString password() const { return password_; }
    void Letpassword(const QString& v);

    // qoStorageOpenResultEnum. A missing file is created empty and opens as a
    // new package; bad files give 2, 3, 4, 6 or 7 and change nothing. Only
    // the trailer and the directory decide: an item whose record does not
    // fit the data area opens and reads as no data.
    int32_t OpenIt2(const QString& sFile, const V& sPassword = V::missing(), const V& lShare = V::missing());
    int32_t OpenIt(const QString& sFile, const V& sPassword = V::missing()) { return OpenIt2(sFile, sPassword); }
    // Drops unwritten changes. A file that opening created and that was
    // never flushed is removed again.
    void CloseIt();
    // Writes everything to a new file and renames it over the package, which
    // is then held exclusively. Any failure raises, removes the new file and
    // leaves the package file and this object as they were.
    void Flush();
    pw::Ref<StorageItems> Items() const { return items_; }
    bool IsChanged() const;

    // Nothing when no package is open, the key is present in any letter
    // case, a text is too long for the directory or (AddFile) the file is
    // missing or larger than the format holds.
    pw::Ref<StorageItem> AddFile(const QString& sKey, const QString& sFile, const V& lItemData = V::missing(),
                                 const V& sCategory = V::missing(), const V& sMemo = V::missing(),
                                 const V& lFlags = V::missing(), const V& sSecretKey = V::missing());
    // Adds every file under sPath with keys relative to it ("sub\a.txt");
    // extension lists are comma-separated and match without regard to case.
    // Files whose key is present are skipped. False when no package is open
    // or sPath is not a folder.
    bool AddPath(const QString& sPath, const V& sExtNamesExcept = V::missing(),
                 const V& sExtNamesToCompress = V::missing(), const V& sExtNamesToCrypt = V::missing(),
                 const V& sSecretKey = V::missing());
    pw::Ref<StorageItem> AddByteArray(const QString& sKey, const V& bData, const V& lItemData = V::missing(),
                                      const V& sCategory = V::missing(), const V& sMemo = V::missing(),
                                      const V& lFlags = V::missing(), const V& sSecretKey = V::missing());
    // A byte-array item whose bytes the stream holds, read when Flush
    // writes them (and by reads of the item before that), so the stream
    // must not change until then; one under 1 MB is copied at once.
    // Nothing, as above, and for a closed stream.
    pw::Ref<StorageItem> AddStream(const QString& sKey, const pw::Ref<QoStream>& oStream,
                                   const V& lItemData = V::missing(), const V& sCategory = V::missing(),
                                   const V& sMemo = V::missing(), const V& lFlags = V::missing(),
                                   const V& sSecretKey = V::missing());
    // The text is stored in code page 936.
    pw::Ref<StorageItem> AddText(const QString& sKey, const QString& s, const V& lItemData = V::missing(),
                                 const V& sCategory = V::missing(), const V& sMemo = V::missing(),
                                 const V& lFlags = V::missing(), const V& sSecretKey = V::missing());
    // Stores what the picture's stream persistence writes; Nothing gives an
    // item without data.
    pw::Ref<StorageItem> AddImage(const QString& sKey, const pw::Ref<pw::Object>& oImage,
                                  const V& lItemData = V::missing(), const V& sCategory = V::missing(),
                                  const V& sMemo = V::missing(), const V& lFlags = V::missing(),
                                  const V& sSecretKey = V::missing());
    QString pGetMIME(const QString& sFileExt) const;

    // ---- library-internal, called by the item list
    // Cuts a removed new item's bytes out of the staging buffer and moves
    // the later staged items down.
    void RemoveStagedBytes(int32_t index, int32_t start, int32_t length);
    void MarkChanged() { structureChanged_ = true; }

    const pw::MemberTable* memberTable() const override;

private:
    struct Texts;
    pw::Ref<StorageItem> newItem(const QString& key, int32_t type, const Texts& texts, pw::Date created,
                                 pw::Date lastModified);
    pw::Ref<StorageItem> newDataItem(const QString& key, int32_t type, const Texts& texts);
    pw::Ref<StorageItem> addBytes(const QString& key, int32_t type, const QByteArray& data, const Texts& texts);
    pw::Ref<StorageItem> addStream(const QString& key, int32_t type, const pw::Ref<QoStream>& stream,
                                   const Texts& texts);
    pw::Ref<StorageItem> addFile(const QString& key, const QString& file, const Texts& texts);
    bool acceptsKey(const QString& key, const Texts& texts) const;
    void closeStaged();
    void clearList();
    void removeIfUnflushedEmpty();
    void checkSources() const;

    QString path_;
    QString password_;
    bool passwordChanged_ = false;
    int32_t editState_ = qoStorageEditNone;
    bool structureChanged_ = false;
    bool withCrcCheck_ = false;
    int32_t chunkSize_ = 1024;
    // Opening made the file, and no Flush has written it yet.
    bool madeByOpen_ = false;
    pw::Ref<QoFileStream> stream_;
    pw::Ref<QoMemoryStream> staging_;
    pw::Ref<StorageItems> items_;
    pw::Ref<Compression> compression_;
    pw::Ref<CRC> crc_;
};

}  // namespace keelbase
