#pragma once
// The process-wide settings of the page library: the default data provider
// and a few flags. One per process, made on first use and never replaced.

#include "platform/Object.h"
#include "sheetcraft/Api.h"
#include "sheetcraft/model/Clipboard.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/UnDoReDoList.h"

namespace sheetcraft {

class SHEETCRAFT_API UIStatic : public virtual pw::Object {
public:
    UIStatic();
    ~UIStatic() override;

    int32_t Mode() { return mode_; }
    void LetMode(int32_t value) { mode_ = value; }
    // The provider that new pages and readers given none use.
    pw::Ref<sheetcraft::DataProvider> DataProvider() { return dataProvider_; }
    // The undo list the page windows share.
    pw::Ref<sheetcraft::UnDoReDoList> UnDoReDoList() { return unDoReDoList_; }
    // The clipboard the page windows share.
    pw::Ref<sheetcraft::Clipboard> ClipBoard() { return clipBoard_; }
    bool IsHighQuality() { return isHighQuality_; }
    void LetIsHighQuality(bool value) { isHighQuality_ = value; }
    int32_t PgFileDefaultOpenMode() { return pgFileDefaultOpenMode_; }
    void LetPgFileDefaultOpenMode(int32_t value) { pgFileDefaultOpenMode_ = value; }
    bool IsTansyVersion() { return isTansyVersion_; }
    void LetIsTansyVersion(bool value) { isTansyVersion_ = value; }
    bool IsInDebugMode() { return isInDebugMode_; }
    void LetIsInDebugMode(bool value) { isInDebugMode_ = value; }

private:
    pw::Ref<sheetcraft::DataProvider> dataProvider_;
    pw::Ref<sheetcraft::UnDoReDoList> unDoReDoList_;
    pw::Ref<sheetcraft::Clipboard> clipBoard_;
    int32_t mode_ = qoUINormal;
    bool isHighQuality_ = false;
    int32_t pgFileDefaultOpenMode_ = qoPFDOpenView;
    bool isTansyVersion_ = true;
    bool isInDebugMode_ = false;
};

// The one instance of the process, as Global.UI gives it.
SHEETCRAFT_API pw::Ref<UIStatic> uiStatic();

}  // namespace sheetcraft
