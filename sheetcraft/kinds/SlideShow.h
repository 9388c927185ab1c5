#pragma once
// The slide-show kind (PPT, code 0x2000): a presentation file (Url), its
// slide list (ImageList) and how it plays. It embeds the common record in
// its own, so the common members are those of every object; it has no name
// (Name reads empty, a let is ignored) and no transparencies.
//
// Stored as "Sheetcraft.PPT", always all seven records "0"–"6", each read
// on its own. SlideIds and SlideIDsToDisplay go into the "|"-joined record
// "3", so their setters refuse a "|" (error 5).

#include "interfaces/Persistence.h"
#include "platform/Picture.h"
#include "sheetcraft/Api.h"
#include "sheetcraft/kinds/KindHooks.h"
#include "sheetcraft/kinds/SlideList.h"
#include "sheetcraft/model/IWSObject.h"

namespace sheetcraft {

enum qoPPTPlayModeEnum : int32_t {
    qoPPTPModeAutomatic = 0,
    qoPPTPModeManual = 1,
};

struct SlideShowRecord : WsObjectRecord {
    bool loaded = false;
    int32_t playMode = qoPPTPModeManual;
    int32_t playTimePerPage = 2;
    QString slideIds;
    QString slideIDsToDisplay;
    pw::Ref<cImageList> imageList;
};

class SHEETCRAFT_API PPT : public WsObjectCommon, public KindHooks, public virtual pw::IStreamPersistence2 {
public:
    PPT();
    ~PPT() override;

    pw::Ref<cImageList> ImageList();
    void SetImageList(const pw::Ref<cImageList>& value) { rec_.imageList = value; }
    bool Loaded() { return rec_.loaded; }
    void LetLoaded(bool value) { rec_.loaded = value; }
    int32_t PlayMode() { return rec_.playMode; }
    void LetPlayMode(int32_t value) { rec_.playMode = value; }
    int32_t PlayTimePerPage() { return rec_.playTimePerPage; }
    void LetPlayTimePerPage(int32_t value) { rec_.playTimePerPage = value; }
    QString SlideIds() { return rec_.slideIds; }
    void LetSlideIds(const QString& value);
    QString SlideIDsToDisplay() { return rec_.slideIDsToDisplay; }
    void LetSlideIDsToDisplay(const QString& value);
    // The whole record, sharing r's objects.
    void Rebirth(const pw::Ref<PPT>& r);

    // Stored as a record of its own, so it takes any text.
    void LetGUID(const QString& value) override
    {
        rec_.guid = value;
        rec_.guidPending = false;
    }
    QString Name() override { return {}; }
    void LetName(const QString&) override {}
    pw::Ref<IWSObject> Clone(bool bShallow = true) override;
    uint8_t BackTransparency() override { return 0; }
    void LetBackTransparency(uint8_t) override {}
    uint8_t BorderTransparency() override { return 0; }
    void LetBorderTransparency(uint8_t) override {}
    void Rebirth(const pw::Ref<IWSObject>&) override {}
    void Rebirth2(const pw::Ref<IWSObject>& r, int32_t lParts) override;
    // An empty set owned by this object: nothing is compared.
    pw::Ref<pPropChanges> CompareChanges(const pw::Ref<IWSObject>& oWsObj, bool bOnlyFormat) override;
    bool ApplyChanges(const pw::Ref<pPropChanges>&) override { return false; }
    bool CancelApplyChanges(const pw::Ref<pPropChanges>&) override { return false; }
    bool IsContainer() override { return false; }
    int32_t TypeAccept() override { return 0; }
    pw::Ref<IWsObjectEvents> Events() override { return pw::Ref<IWsObjectEvents>(this); }
    pw::Ref<pw::Object> Object() override { return pw::Ref<pw::Object>(this); }
    WsObjectRecord& record() override { return rec_; }

    // In new and edit mode: the presentation icon while there is no file,
    // else the first slide inside the border; no background, no frame.
    void DrawOnUI(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy, int32_t lEditMode) override;
    // In edit mode the slide pictures are loaded.
    void AfterLoad(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy) override;

    void ReadProperties(pw::Ref<pw::IProperties>& op, pw::Variant& vAnyArg) override;
    void WriteProperties(pw::Ref<pw::IProperties>& op, pw::Variant& vAnyArg) override;
    QString ClassName() override;
    const pw::MemberTable* memberTable() const override;

private:
    SlideShowRecord rec_;
};

// The library's presentation icon (bitmap resource 102): 32 x 32, built once.
SHEETCRAFT_API pw::Ref<pw::Picture> presentationIcon();

}  // namespace sheetcraft
