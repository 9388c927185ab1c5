#pragma once
// The picture kind (code 2): a still image held in memory (Image) or named
// by its Url. It keeps its own copy of the common fields, with no
// transparency, and stores no image: SaveIt writes an image held only in
// memory into the provider's auto folder first.
//
// Templete goes into the "|"-joined record "5", so its setter refuses a "|"
// (error 5).

#include "interfaces/Persistence.h"
#include "platform/Picture.h"
#include "sheetcraft/Api.h"
#include "sheetcraft/kinds/KindHooks.h"
#include "sheetcraft/model/IWSObject.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/WsObjects.h"

namespace sheetcraft {

class DataProvider;

enum qoPictureLayoutModeEnum : int32_t {
    qoPicLModeNormal = 0,
    qoPicLModeStretch = 1,
};

enum qoImageTypeEnum : int32_t {
    qoImageUnKnown = 0,
    qoImageStandard = 1,
    qoImagePlus = 2,
};

struct PictureRecord {
    QString guid;
    QString name;
    int32_t backColor = -1;
    int32_t borderColor = 0xFF0000;
    int32_t borderWidth = 0;
    int32_t borderStyle = 0;
    int32_t left = 0, top = 0, width = 0, height = 0;
    pw::Ref<sheetcraft::Url> url;
    pw::Ref<sheetcraft::SuperLink> superLink;
    pw::Ref<WsObjects> children;
    QString templete;
    int32_t lockMode = 0;
    int32_t tagLockMode = 7;
    bool clearMask = true;
    int32_t layoutMode = qoPicLModeStretch;
    int32_t sourceWidth = 0, sourceHeight = 0;
    int32_t sourceX = 0, sourceY = 0;
    bool useGDIPlus = true;
    pw::Ref<pw::Picture> image;
    pw::Ref<sheetcraft::Url> savedUrl;
    bool isChanged = false;
    int32_t typeAccept = 0;
    bool isContainer = false;
};

class SHEETCRAFT_API Picture : public virtual IWSObject,
                               public KindHooks,
                               public KindEvents,
                               public virtual pw::IStreamPersistence2 {
public:
    Picture();
    ~Picture() override;

    // Writes an image held only in memory (a Clipboard source) as a JPEG
    // into the auto folder of oUI's page provider, then deletes the
    // automatic file it replaces. Raises, changing nothing, when there is
    // no auto folder or the file cannot be written.
    void SaveIt(const pw::Ref<pw::Object>& oUI);

    QString GUID() override;
    void LetGUID(const QString& value) override
    {
        rec_.guid = value;
        guidPending_ = false;
    }
    QString Name() override { return rec_.name; }
    void LetName(const QString& value) override { rec_.name = value; }
    pw::Ref<pw::Picture> Image() { return rec_.image; }
    // The source size becomes the new image's pixel size (0 x 0 for none).
    void SetImage(const pw::Ref<pw::Picture>& value);
    // Clipboard: an image is held; AutoFile and File: an absolute path.
    bool IsValid();
    int32_t ImageType();
    bool UseGDIPlus() { return rec_.useGDIPlus; }
    void LetUseGDIPlus(bool value) { rec_.useGDIPlus = value; }
    bool IsChanged() { return rec_.isChanged; }
    void LetIsChanged(bool value) { rec_.isChanged = value; }
    bool ClearMask() { return rec_.clearMask; }
    void LetClearMask(bool value) { rec_.clearMask = value; }
    int32_t SourceX() { return rec_.sourceX; }
    // Negative stores 0; beyond the image's last column is ignored.
    void LetSourceX(int32_t value);
    int32_t SourceY() { return rec_.sourceY; }
    void LetSourceY(int32_t value);
    int32_t SourceWidth() { return rec_.sourceWidth; }
    int32_t SourceHeight() { return rec_.sourceHeight; }
    int32_t LayoutMode() { return rec_.layoutMode; }
    void LetLayoutMode(int32_t value) { rec_.layoutMode = value; }
    // The whole record, sharing r's objects.
    void Rebirth(const pw::Ref<Picture>& r);

    pw::Ref<IWSObject> Clone(bool bShallow = true) override;
    int32_t GetType() override;
    int32_t BackColor() override { return rec_.backColor; }
    void LetBackColor(int32_t value) override { rec_.backColor = value; }
    uint8_t BackTransparency() override { return 0; }
    void LetBackTransparency(uint8_t) override {}
    int32_t BorderColor() override { return rec_.borderColor; }
    void LetBorderColor(int32_t value) override { rec_.borderColor = value; }
    uint8_t BorderTransparency() override { return 0; }
    void LetBorderTransparency(uint8_t) override {}
    int32_t BorderWidth() override { return rec_.borderWidth; }
    void LetBorderWidth(int32_t value) override { rec_.borderWidth = value; }
    int32_t BorderStyle() override { return rec_.borderStyle; }
    void LetBorderStyle(int32_t value) override { rec_.borderStyle = value; }
    int32_t Left() override { return rec_.left; }
    void LetLeft(int32_t value) override { rec_.left = value; }
    int32_t Top() override { return rec_.top; }
    void LetTop(int32_t value) override { rec_.top = value; }
    int32_t Width() override { return rec_.width; }
    void LetWidth(int32_t value) override { rec_.width = value; }
    int32_t Height() override { return rec_.height; }
    void LetHeight(int32_t value) override { rec_.height = value; }
    pw::Ref<sheetcraft::Url> Url() override;
    void SetUrl(const pw::Ref<sheetcraft::Url>& value) override { rec_.url = value; }
    pw::Ref<sheetcraft::SuperLink> SuperLink() override;
    void SetSuperLink(const pw::Ref<sheetcraft::SuperLink>& value) override { rec_.superLink = value; }
    pw::Ref<WsObjects> Children() override;
    pw::Ref<WsObjects> existingChildren() override { return rec_.children; }
    QString Templete() override { return rec_.templete; }
    void LetTemplete(const QString& value) override;
    int32_t LockMode() override { return rec_.lockMode; }
    void LetLockMode(int32_t value) override { rec_.lockMode = value; }
    int32_t TagLockMode() override { return rec_.tagLockMode; }
    void LetTagLockMode(int32_t value) override { rec_.tagLockMode = value; }
    // IWSObject.Rebirth does nothing; Rebirth(Picture) copies the record.
    void Rebirth(const pw::Ref<IWSObject>&) override {}
    void Rebirth2(const pw::Ref<IWSObject>& r, int32_t lParts) override;
    void SetRect(int32_t lLeft, int32_t lTop, int32_t lWidth, int32_t lHeight) override;
    // bOnlyFormat is not used; another kind gives an empty set.
    pw::Ref<pPropChanges> CompareChanges(const pw::Ref<IWSObject>& oWsObj, bool bOnlyFormat) override;
    // "Image" first (only a picture value is applied), then the others by
    // name.
    bool ApplyChanges(const pw::Ref<pPropChanges>& tPcs) override;
    bool CancelApplyChanges(const pw::Ref<pPropChanges>& tPcs) override;
    bool IsContainer() override { return rec_.isContainer; }
    int32_t TypeAccept() override { return rec_.typeAccept; }
    pw::Ref<IWsObjectEvents> Events() override { return pw::Ref<IWsObjectEvents>(this); }
    pw::Ref<pw::Object> Object() override { return pw::Ref<pw::Object>(this); }

    // Library-internal.
    void SetIsContainer(bool value) { rec_.isContainer = value; }
    void SetTypeAccept(int32_t value) { rec_.typeAccept = value; }
    void MarkChanged(bool value) { rec_.isChanged = value; }
    void SetSource(bool bChanged, int32_t lSourceType, const QString& sValue);
    pw::Ref<sheetcraft::Url> SavedUrl();
    // SaveIt with the provider given.
    void saveWith(DataProvider& provider);

    void ReadProperties(pw::Ref<pw::IProperties>& op, pw::Variant& vAnyArg) override;
    void WriteProperties(pw::Ref<pw::IProperties>& op, pw::Variant& vAnyArg) override;
    QString ClassName() override;

    const pw::MemberTable* memberTable() const override;

private:
    bool applySet(const pw::Ref<pPropChanges>& tPcs, bool cancel);

    PictureRecord rec_;
    bool guidPending_ = true;
};

}  // namespace sheetcraft
