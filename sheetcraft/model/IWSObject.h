#pragma once
// The common record of every object that stands on a page, and the one
// interface through which pages, lists, change sets and the designer treat
// objects of every kind alike.
//
// Texts that go into the "|"-joined record "0" are not escaped there, so
// the setters of GUID, Name and Templete refuse a text holding "|" (error 5)
// and keep their value.

#include "interfaces/Persistence.h"
#include "platform/Variant.h"
#include "sheetcraft/Api.h"

#include <QString>

#include <cstdint>

namespace sheetcraft {

class Url;
class SuperLink;
class WsObjects;
class pPropChanges;
class IWsObjectEvents;

class SHEETCRAFT_API IWSObject : public virtual pw::Object {
public:
    virtual QString GUID() = 0;
    virtual void LetGUID(const QString& value) = 0;
    virtual QString Name() = 0;
    virtual void LetName(const QString& value) = 0;
    virtual pw::Ref<IWSObject> Clone(bool bShallow) = 0;
    virtual int32_t GetType() = 0;
    virtual int32_t BackColor() = 0;
    virtual void LetBackColor(int32_t value) = 0;
    virtual uint8_t BackTransparency() = 0;
    virtual void LetBackTransparency(uint8_t value) = 0;
    virtual int32_t BorderColor() = 0;
    virtual void LetBorderColor(int32_t value) = 0;
    virtual uint8_t BorderTransparency() = 0;
    virtual void LetBorderTransparency(uint8_t value) = 0;
    virtual int32_t BorderWidth() = 0;
    virtual void LetBorderWidth(int32_t value) = 0;
    virtual int32_t BorderStyle() = 0;
    virtual void LetBorderStyle(int32_t value) = 0;
    virtual int32_t Left() = 0;
    virtual void LetLeft(int32_t value) = 0;
    virtual int32_t Top() = 0;
    virtual void LetTop(int32_t value) = 0;
    virtual int32_t Width() = 0;
    virtual void LetWidth(int32_t value) = 0;
    virtual int32_t Height() = 0;
    virtual void LetHeight(int32_t value) = 0;
    // Made on first use; let and set both store the reference.
    virtual pw::Ref<sheetcraft::Url> Url() = 0;
    virtual void SetUrl(const pw::Ref<sheetcraft::Url>& value) = 0;
    virtual pw::Ref<sheetcraft::SuperLink> SuperLink() = 0;
    virtual void SetSuperLink(const pw::Ref<sheetcraft::SuperLink>& value) = 0;
    virtual pw::Ref<WsObjects> Children() = 0;
    virtual QString Templete() = 0;
    virtual void LetTemplete(const QString& value) = 0;
    virtual int32_t LockMode() = 0;
    virtual void LetLockMode(int32_t value) = 0;
    virtual int32_t TagLockMode() = 0;
    virtual void LetTagLockMode(int32_t value) = 0;
    virtual void Rebirth(const pw::Ref<IWSObject>& r) = 0;
    virtual void Rebirth2(const pw::Ref<IWSObject>& r, int32_t lParts) = 0;
    virtual void SetRect(int32_t lLeft, int32_t lTop, int32_t lWidth, int32_t lHeight) = 0;
    virtual pw::Ref<pPropChanges> CompareChanges(const pw::Ref<IWSObject>& oWsObj, bool bOnlyFormat) = 0;
    virtual bool ApplyChanges(const pw::Ref<pPropChanges>& tPcs) = 0;
    virtual bool CancelApplyChanges(const pw::Ref<pPropChanges>& tPcs) = 0;
    virtual bool IsContainer() = 0;
    virtual int32_t TypeAccept() = 0;
    virtual pw::Ref<IWsObjectEvents> Events() = 0;
    virtual pw::Ref<pw::Object> Object() = 0;

    // Library-internal: the child list when one exists (Children makes one).
    virtual pw::Ref<WsObjects> existingChildren();
    // Library-internal: the list that holds this object. The lists keep it
    // (WsObjects.h) and it is not counted: a list clears it as it lets the
    // object go or ends.
    WsObjects* parentList() const { return parentList_; }

private:
    friend class WsObjects;
    WsObjects* parentList_ = nullptr;
};

// The hooks through which the designer loads, draws and edits an object;
// the kinds implement them. Designer, layer, grid and node arrive as objects.
class SHEETCRAFT_API IWsObjectEvents : public virtual pw::Object {
public:
    virtual void DrawOnUI(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy, int32_t lEditMode) = 0;
    virtual void BeforeLoad(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLyParent) = 0;
    virtual void AfterLoad(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy) = 0;
    virtual void PlAfterLoad(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy,
                             const pw::Ref<pw::Object>& oPl) = 0;
    virtual void PlFetchData(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy,
                             const pw::Ref<pw::Object>& property) = 0;
    virtual void PlFetchDataDescription(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy,
                                        const pw::Ref<pw::Object>& property, const pw::Variant& value,
                                        pw::Variant& OutDescription) = 0;
    virtual void PlPropertyValidate(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy,
                                    const pw::Ref<pw::Object>& property, const pw::Variant& oldValue,
                                    const pw::Variant& newValue, bool& Cancel) = 0;
    virtual void PlPropertyChanged(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy,
                                   const pw::Ref<pw::Object>& property) = 0;
    virtual void PlButtonClick(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy,
                               const pw::Ref<pw::Object>& property) = 0;
};

// The common record, in its stored order (guidPending is not stored: the
// GUID is made on first use, so a read object never makes one).
struct WsObjectRecord {
    QString guid;
    QString name;
    int32_t type = 0;
    int32_t backColor = -1;
    uint8_t backTransparency = 0;
    int32_t borderColor = 0xFF0000;
    uint8_t borderTransparency = 255;
    int32_t borderWidth = 0;
    int32_t borderStyle = 0;
    int32_t left = 0, top = 0, width = 0, height = 0;
    pw::Ref<sheetcraft::Url> url;
    pw::Ref<sheetcraft::SuperLink> superLink;
    pw::Ref<WsObjects> children;
    QString templete;
    int32_t lockMode = 0;
    int32_t tagLockMode = 7;
    bool guidPending = true;
};

// The common members, written once over the record that record() answers:
// the bare object's own, a kind's shared inner one (WsObjectKind.h) or one
// a kind embeds (Picture.h). An object overrides only where its kind
// differs.
class SHEETCRAFT_API WsObjectCommon : public virtual IWSObject {
public:
    QString GUID() override;
    void LetGUID(const QString& value) override;
    QString Name() override { return record().name; }
    void LetName(const QString& value) override;
    int32_t GetType() override { return record().type; }
    int32_t BackColor() override { return record().backColor; }
    void LetBackColor(int32_t value) override { record().backColor = value; }
    uint8_t BackTransparency() override { return record().backTransparency; }
    void LetBackTransparency(uint8_t value) override { record().backTransparency = value; }
    int32_t BorderColor() override { return record().borderColor; }
    void LetBorderColor(int32_t value) override { record().borderColor = value; }
    uint8_t BorderTransparency() override { return record().borderTransparency; }
    void LetBorderTransparency(uint8_t value) override { record().borderTransparency = value; }
    int32_t BorderWidth() override { return record().borderWidth; }
    void LetBorderWidth(int32_t value) override { record().borderWidth = value; }
    int32_t BorderStyle() override { return record().borderStyle; }
    void LetBorderStyle(int32_t value) override { record().borderStyle = value; }
    int32_t Left() override { return record().left; }
    void LetLeft(int32_t value) override { record().left = value; }
    int32_t Top() override { return record().top; }
    void LetTop(int32_t value) override { record().top = value; }
    int32_t Width() override { return record().width; }
    void LetWidth(int32_t value) override { record().width = value; }
    int32_t Height() override { return record().height; }
    void LetHeight(int32_t value) override { record().height = value; }
    pw::Ref<sheetcraft::Url> Url() override;
    void SetUrl(const pw::Ref<sheetcraft::Url>& value) override;
    pw::Ref<sheetcraft::SuperLink> SuperLink() override;
    void SetSuperLink(const pw::Ref<sheetcraft::SuperLink>& value) override;
    // Made on first use and held by this object (WsObjects::claim).
    pw::Ref<WsObjects> Children() override;
    QString Templete() override { return record().templete; }
    void LetTemplete(const QString& value) override;
    int32_t LockMode() override { return record().lockMode; }
    void LetLockMode(int32_t value) override { record().lockMode = value; }
    int32_t TagLockMode() override { return record().tagLockMode; }
    void LetTagLockMode(int32_t value) override { record().tagLockMode = value; }
    void SetRect(int32_t lLeft, int32_t lTop, int32_t lWidth, int32_t lHeight) override;
    pw::Ref<WsObjects> existingChildren() override;

    // Library-internal: the record the members above read and write.
    virtual WsObjectRecord& record() = 0;

protected:
    // The other holder whose child list this object takes over (a kind's
    // inner object), if any.
    virtual const IWSObject* takesListOver() { return nullptr; }
};

// The bare creatable class, stored and created as "Sheetcraft.IWSObject".
class SHEETCRAFT_API WsObjectCore : public WsObjectCommon, public virtual pw::IStreamPersistence {
public:
    WsObjectCore();
    explicit WsObjectCore(LibraryRegistered);
    ~WsObjectCore() override;

    pw::Ref<IWSObject> Clone(bool bShallow) override;
    void Rebirth(const pw::Ref<IWSObject>& r) override;
    void Rebirth2(const pw::Ref<IWSObject>& r, int32_t lParts) override;
    // Only with another bare object (a kind passes its inner one); else 13.
    pw::Ref<pPropChanges> CompareChanges(const pw::Ref<IWSObject>& oWsObj, bool bOnlyFormat) override;
    bool ApplyChanges(const pw::Ref<pPropChanges>& tPcs) override;
    bool CancelApplyChanges(const pw::Ref<pPropChanges>& tPcs) override;
    bool IsContainer() override { return false; }
    int32_t TypeAccept() override { return 0; }
    pw::Ref<IWsObjectEvents> Events() override { return {}; }
    pw::Ref<pw::Object> Object() override { return pw::Ref<pw::Object>(this); }
    WsObjectRecord& record() override { return rec_; }

    // Library-internal.
    void SetType(int32_t code) { rec_.type = code; }
    // Takes the list as it is: the tree rule is the lists' (WsObjects.h).
    void SetChildren(const pw::Ref<WsObjects>& list);

    QString ClassName() override;
    void ReadProperties(pw::Ref<pw::IProperties>& op) override;
    void WriteProperties(pw::Ref<pw::IProperties>& op) override;

    const pw::MemberTable* memberTable() const override;

private:
    WsObjectRecord rec_;
};

// Raises 5 for a text that would break a record joined by the separator
// (library-internal).
void refuseFieldSeparator(const QString& text, char16_t separator = u'|');

}  // namespace sheetcraft
