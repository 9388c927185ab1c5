#pragma once
// The SQLite item store (".pgst2"): the items are rows of the one table Pgst
// of an SQLite database. Additions wait in memory until Flush appends them
// in one transaction; every read runs its own query, so pending items are
// not seen until then. Keys and indexes reach SQLite only as bound
// parameters of prepared statements.
//
// Errors: OpenIt answers false for every failure and CloseIt ignores them;
// the other members raise: 5 when the store is not open, 53 for a file
// item whose source cannot be read at Flush, 75 when SaveItemToFile cannot
// write its target, and kObjectErrorBase + the SQLite result code (with
// SQLite's message) for a failing statement.

#include "sheetcraft/Api.h"
#include "sheetcraft/model/IDataStorage.h"

#include <functional>
#include <memory>
#include <vector>

namespace sheetcraft {

class SHEETCRAFT_API pDbStorage2 final : public IDataStorage {
public:
    // Rows go to the table in batches of this many.
    static constexpr int32_t kBatchRows = 151;

    pDbStorage2();
    ~pDbStorage2() override;

    // A missing file is first made from the empty store; an existing file
    // must be an SQLite database with the table Pgst and its thirteen
    // columns. On failure an open store stays open on its old file.
    bool OpenIt(const QString& sFile) override;
    void CloseIt() override;
    void AddText(const QString& sKey, const QString& sText, int32_t lType,
                 const pw::Variant& sCategory = pw::Variant::missing(),
                 const pw::Variant& sMemo = pw::Variant::missing(),
                 const pw::Variant& bCompress = pw::Variant::missing()) override;
    // bData must hold a byte array (else 13); its bytes are copied.
    void AddByteArray(const QString& sKey, pw::Variant& bData, int32_t lType,
                      const pw::Variant& sCategory = pw::Variant::missing(),
                      const pw::Variant& sMemo = pw::Variant::missing(),
                      const pw::Variant& bCompress = pw::Variant::missing()) override;
    // The source is read at Flush.
    void AddFile(const QString& sKey, const QString& sFile, int32_t lType,
                 const pw::Variant& sCategory = pw::Variant::missing(),
                 const pw::Variant& sMemo = pw::Variant::missing(),
                 const pw::Variant& bCompress = pw::Variant::missing()) override;
    // All pending items or none: one transaction, their Index numbered on
    // from the highest stored one. On an error nothing is written and the
    // pending items stay. The first Flush also gives the table an index on
    // Index and one on Key, which the reads by number and by key use.
    void Flush() override;
    // The stored rows plus the pending items.
    int32_t ItemsCount() override;
    // Index: a text is a key (exact, letter case counting; the first row
    // wins); a number matches the Index column by value; anything else
    // finds nothing.
    pw::Variant GetItemBytes(const pw::Variant& Index) override;
    QString GetItemText(const pw::Variant& Index) override;
    // False for an existing target and for empty data, and then no file is
    // made; a failed write leaves no file either.
    bool SaveItemToFile(const pw::Variant& Index, const QString& sFile) override;
    int32_t GetItemType(const pw::Variant& Index) override;
    QString GetItemMemo(const pw::Variant& Index) override;
    QString GetItemCategory(const pw::Variant& Index) override;
    int32_t IndexOfItem(const QString& sKey) override;
    // File items only: the two dates and the original path.
    void GetItemFileInfo(const pw::Variant& Index, pw::Variant& sOutCreateDate, pw::Variant& sOutLastModifiedDate,
                         pw::Variant& sOutMemo, pw::Variant& sOutMime, pw::Variant& sOutOriginalPath) override;
    void OutPut(const pw::Variant& Index, pw::Variant& lOutType, pw::Variant& sOutMemo,
                pw::Variant& sOutCategory) override;
    QString Path() override { return path_; }
    // One look-up for the type, the memo and the text.
    QString itemTextIf(const pw::Variant& Index,
                       const std::function<bool(int32_t lType, const QString& sMemo)>& takesText) override;

    // Library-internal: told the row count of each batch a Flush writes.
    void setBatchObserver(std::function<void(int32_t rows)> observer) { batchWritten_ = std::move(observer); }

private:
    struct Connection;
    struct Pending {
        enum Kind { Text, Bytes, File } kind;
        QString key;
        QString text;  // the text, or the source path of a file item
        QByteArray bytes;
        int32_t type;
        QString category;
        QString memo;
    };
    struct Row;

    Connection& open();
    void add(Pending::Kind kind, const QString& key, const QString& text, const QByteArray& bytes, int32_t type,
             const pw::Variant& category, const pw::Variant& memo);
    void writeBatch(size_t first, size_t count, int64_t firstIndex);
    // Runs read on the item's row; false when there is none.
    bool onRow(const pw::Variant& Index, const std::function<void(const Row&)>& read);

    std::unique_ptr<Connection> connection_;
    QString path_;
    std::vector<Pending> pending_;
    std::function<void(int32_t)> batchWritten_;
};

}  // namespace sheetcraft
