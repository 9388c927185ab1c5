#pragma once
// The picture kind (code 2): a still image held in memory (Image) or named
// by its Url. It embeds the common record in its own (stored in its own
// layout, with no transparency), and stores no image: SaveIt writes an image held only in
// memory into the provider's auto folder first.
//
// In a page of the remote file store (its provider in Url mode), a picture
// whose file is not here yet shows the missing mark and fetches the file
// through the provider's pool; when it arrives, its Url becomes the copy in
// the cache folder and the layer is drawn again. Such a page names no local
// file: a File value outside the cache folder shows the mark.
//
// Templete goes into the "|"-joined record "5", so its setter refuses a "|"
// (error 5).

#include "interfaces/Persistence.h"
#include "platform/Picture.h"
#include "sheetcraft/Api.h"
#include "sheetcraft/kinds/KindHooks.h"
#include "sheetcraft/model/IWSObject.h"
#include "sheetcraft/model/RemoteFileGet.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/WsObjects.h"

#include <memory>

namespace layerdeck {
class qoLayer;
}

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

// The common record (its transparencies unused) and the picture's own fields.
struct PictureRecord : WsObjectRecord {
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
    // The designer and layer waiting for a remote image; held weakly, so a
    // pending picture keeps neither alive.
    pw::WeakRef<pw::Object> pendingUI;
    pw::WeakRef<layerdeck::qoLayer> pendingLayer;
};

class SHEETCRAFT_API Picture : public WsObjectCommon,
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

    // GUID and Name are stored as records of their own, so they take any text.
    void LetGUID(const QString& value) override
    {
        rec_.guid = value;
        rec_.guidPending = false;
    }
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
    uint8_t BackTransparency() override { return 0; }
    void LetBackTransparency(uint8_t) override {}
    uint8_t BorderTransparency() override { return 0; }
    void LetBorderTransparency(uint8_t) override {}
    // IWSObject.Rebirth does nothing; Rebirth(Picture) copies the record.
    void Rebirth(const pw::Ref<IWSObject>&) override {}
    void Rebirth2(const pw::Ref<IWSObject>& r, int32_t lParts) override;
    // bOnlyFormat compares the style only (clear mask, colours, border,
    // layout); another kind gives an empty set.
    pw::Ref<pPropChanges> CompareChanges(const pw::Ref<IWSObject>& oWsObj, bool bOnlyFormat) override;
    // "Image" first (only a picture value is applied), then the others by
    // name.
    bool ApplyChanges(const pw::Ref<pPropChanges>& tPcs) override;
    bool CancelApplyChanges(const pw::Ref<pPropChanges>& tPcs) override;
    bool IsContainer() override { return rec_.isContainer; }
    int32_t TypeAccept() override { return rec_.typeAccept; }
    pw::Ref<IWsObjectEvents> Events() override { return pw::Ref<IWsObjectEvents>(this); }
    pw::Ref<pw::Object> Object() override { return pw::Ref<pw::Object>(this); }
    WsObjectRecord& record() override { return rec_; }

    // Library-internal.
    void SetIsContainer(bool value) { rec_.isContainer = value; }
    void SetTypeAccept(int32_t value) { rec_.typeAccept = value; }
    void MarkChanged(bool value) { rec_.isChanged = value; }
    void SetSource(bool bChanged, int32_t lSourceType, const QString& sValue);
    pw::Ref<sheetcraft::Url> SavedUrl();
    // SaveIt with the provider given.
    void saveWith(DataProvider& provider);

    // Hooks (PictureHooks.cpp). DrawOnUI records the image into the
    // rectangle inside the frame, or the missing-picture mark; in Storage
    // mode a File or AutoFile value that is an item index or key ("{…}") is
    // drawn from that package item, any other value as a path.
    void DrawOnUI(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy, int32_t lEditMode) override;
    void AfterLoad(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy) override;
    void PlAfterLoad(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy,
                     const pw::Ref<pw::Object>& oPl) override;
    void PlPropertyChanged(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy,
                           const pw::Ref<pw::Object>& property) override;

    void ReadProperties(pw::Ref<pw::IProperties>& op, pw::Variant& vAnyArg) override;
    void WriteProperties(pw::Ref<pw::IProperties>& op, pw::Variant& vAnyArg) override;
    QString ClassName() override;

    const pw::MemberTable* memberTable() const override;

    // The remote fetch under way for this picture, if any (not part of the
    // record: clones and Rebirth never copy it).
    pw::Ref<RemoteFileGet> RemoteGet() { return fetch_.worker; }
    bool IsFetchPending() { return bool(fetch_.ticket); }

private:
    bool applySet(const pw::Ref<pPropChanges>& tPcs, bool cancel);
    // Starts the fetch of value through the provider's pool, for oUI and layer.
    void startRemoteFetch(DataProvider& provider, const QString& value, const pw::Ref<pw::Object>& oUI,
                          const pw::Ref<layerdeck::qoLayer>& layer);
    // The picture's own fetch ended (finished or cancelled).
    void remoteFetchEnded(const FetchTicket& ticket);
    void dropRemoteFetch();

    PictureRecord rec_;
    struct {
        pw::Ref<RemoteFileGet> worker;
        std::shared_ptr<FetchTicket> ticket;
        int cookie = 0;
    } fetch_;
};

}  // namespace sheetcraft
