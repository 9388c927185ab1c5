#pragma once
// A package item store, as the data provider holds it in Storage mode. The
// stores implement it; every answer here is the empty one that a store
// gives when it finds no item.

#include "platform/Object.h"
#include "platform/Variant.h"
#include "sheetcraft/Api.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace sheetcraft {

class SHEETCRAFT_API IDataStorage : public virtual pw::Object {
public:
    virtual bool OpenIt(const QString& sFile) { return false; }
    virtual void CloseIt() {}
    virtual void AddText(const QString& sKey, const QString& sText, int32_t lType,
                         const pw::Variant& sCategory = pw::Variant::missing(),
                         const pw::Variant& sMemo = pw::Variant::missing(),
                         const pw::Variant& bCompress = pw::Variant::missing())
    {
    }
    virtual void AddByteArray(const QString& sKey, pw::Variant& bData, int32_t lType,
                              const pw::Variant& sCategory = pw::Variant::missing(),
                              const pw::Variant& sMemo = pw::Variant::missing(),
                              const pw::Variant& bCompress = pw::Variant::missing())
    {
    }
    virtual void AddFile(const QString& sKey, const QString& sFile, int32_t lType,
                         const pw::Variant& sCategory = pw::Variant::missing(),
                         const pw::Variant& sMemo = pw::Variant::missing(),
                         const pw::Variant& bCompress = pw::Variant::missing())
    {
    }
    virtual void Flush() {}
    virtual int32_t ItemsCount() { return 0; }
    virtual pw::Variant GetItemBytes(const pw::Variant& Index) { return pw::Variant::fromBytes({}); }
    virtual QString GetItemText(const pw::Variant& Index) { return {}; }
    virtual bool SaveItemToFile(const pw::Variant& Index, const QString& sFile) { return false; }
    virtual int32_t GetItemType(const pw::Variant& Index) { return 0; }
    virtual QString GetItemMemo(const pw::Variant& Index) { return {}; }
    virtual QString GetItemCategory(const pw::Variant& Index) { return {}; }
    virtual int32_t IndexOfItem(const QString& sKey) { return -1; }
    virtual void GetItemFileInfo(const pw::Variant& Index, pw::Variant& sOutCreateDate,
                                 pw::Variant& sOutLastModifiedDate, pw::Variant& sOutMemo, pw::Variant& sOutMime,
                                 pw::Variant& sOutOriginalPath)
    {
    }
    virtual void OutPut(const pw::Variant& Index, pw::Variant& lOutType, pw::Variant& sOutMemo,
                        pw::Variant& sOutCategory)
    {
    }
    // The path of the store file.
    virtual QString Path() { return {}; }

    // For walks over every item: OutPut's type and memo go to takesText
    // (0 and an empty memo for no item), and when it answers true this gives
    // the item's text as GetItemText does, else an empty text. A store may
    // find the item once for both; takesText must not call the store.
    virtual QString itemTextIf(const pw::Variant& Index,
                               const std::function<bool(int32_t lType, const QString& sMemo)>& takesText)
    {
        pw::Variant type, memo, category;
        OutPut(Index, type, memo, category);
        return takesText(type.toLong(), memo.toString()) ? GetItemText(Index) : QString();
    }
};

}  // namespace sheetcraft
