// The package store: every member maps onto the one package (Storage) it
// owns, which keeps the path, the item list and the unwritten additions.
// Items are read with the empty secret key, so an enciphered item reads as
// no data.

#include "sheetcraft/model/DataStorages.h"

#include "keelbase/storage/Storage.h"

namespace sheetcraft {

namespace {

using pw::Variant;

class pQoStorage final : public IDataStorage {
public:
    bool OpenIt(const QString& sFile) override { return storage_->OpenIt(sFile, Variant(QString())) == 1; }
    void CloseIt() override { storage_->CloseIt(); }

    void AddText(const QString& sKey, const QString& sText, int32_t lType, const Variant& sCategory,
                 const Variant& sMemo, const Variant& bCompress) override
    {
        storage_->AddText(sKey, sText, Variant(lType), text(sCategory), text(sMemo), flags(bCompress),
                          Variant(QString()));
    }
    void AddByteArray(const QString& sKey, Variant& bData, int32_t lType, const Variant& sCategory,
                      const Variant& sMemo, const Variant& bCompress) override
    {
        storage_->AddByteArray(sKey, bData, Variant(lType), text(sCategory), text(sMemo), flags(bCompress),
                               Variant(QString()));
    }
    void AddFile(const QString& sKey, const QString& sFile, int32_t lType, const Variant& sCategory,
                 const Variant& sMemo, const Variant& bCompress) override
    {
        storage_->AddFile(sKey, sFile, Variant(lType), text(sCategory), text(sMemo), flags(bCompress),
                          Variant(QString()));
    }
    void Flush() override { storage_->Flush(); }
    int32_t ItemsCount() override { return items()->Count(); }

    Variant GetItemBytes(const Variant& Index) override
    {
        pw::Ref<keelbase::StorageItem> item = find(Index);
        return item ? item->Bytes(Variant(QString())) : IDataStorage::GetItemBytes(Index);
    }
    QString GetItemText(const Variant& Index) override
    {
        pw::Ref<keelbase::StorageItem> item = find(Index);
        return item ? item->Text(Variant(QString())) : QString();
    }
    // False, and the target untouched, unless the item's data can be read
    // with the empty secret key and the file is written.
    bool SaveItemToFile(const Variant& Index, const QString& sFile) override
    {
        pw::Ref<keelbase::StorageItem> item = find(Index);
        if (!item || !item->SecretKey().isEmpty()) return false;
        try {
            item->SaveToFile(sFile);
        } catch (const pw::Error& e) {
            // The package's "no readable data" answers; a target that
            // cannot be written still raises.
            if (e.number() == pw::err::kInvalidCall || e.number() == pw::err::kFileNotFound) return false;
            throw;
        }
        return true;
    }
    int32_t GetItemType(const Variant& Index) override
    {
        pw::Ref<keelbase::StorageItem> item = find(Index);
        return item ? item->ItemData() : 0;
    }
    QString GetItemMemo(const Variant& Index) override
    {
        pw::Ref<keelbase::StorageItem> item = find(Index);
        return item ? item->Memo() : QString();
    }
    QString GetItemCategory(const Variant& Index) override
    {
        pw::Ref<keelbase::StorageItem> item = find(Index);
        return item ? item->Category() : QString();
    }
    int32_t IndexOfItem(const QString& sKey) override
    {
        Variant key(sKey);
        return items()->IndexOf(key);
    }
    void GetItemFileInfo(const Variant& Index, Variant& sOutCreateDate, Variant& sOutLastModifiedDate,
                         Variant& sOutMemo, Variant& sOutMime, Variant& sOutOriginalPath) override
    {
        pw::Ref<keelbase::StorageItem> item = find(Index);
        if (!item) return;
        sOutCreateDate = pw::text::formatDate(item->FileCreatedDate());
        sOutLastModifiedDate = pw::text::formatDate(item->FileLastModifiedDate());
        sOutMemo = item->FileMemo();
        sOutMime = item->FileMime();
        sOutOriginalPath = item->FileOriginalPath();
    }
    void OutPut(const Variant& Index, Variant& lOutType, Variant& sOutMemo, Variant& sOutCategory) override
    {
        pw::Ref<keelbase::StorageItem> item = find(Index);
        if (!item) return;
        lOutType = item->ItemData();
        sOutMemo = item->Memo();
        sOutCategory = item->Category();
    }
    QString Path() override { return storage_->Path(); }

private:
    // A missing optional text is empty text.
    static Variant text(const Variant& v) { return v.isMissing() ? Variant(QString()) : Variant(v.toString()); }
    // Raw chunks (0), or zlib-compressed ones (1) when bCompress is true.
    static Variant flags(const Variant& bCompress)
    {
        return Variant(int32_t(!bCompress.isMissing() && bCompress.toBool() ? 1 : 0));
    }
    pw::Ref<keelbase::StorageItems> items() { return storage_->Items(); }
    pw::Ref<keelbase::StorageItem> find(const Variant& Index)
    {
        Variant index = Index;
        return items()->Item(index);
    }

    const pw::Ref<keelbase::Storage> storage_ = pw::makeRef<keelbase::Storage>();
};

}  // namespace

pw::Ref<IDataStorage> newQoStorage() { return pw::makeRef<pQoStorage>(); }

}  // namespace sheetcraft
