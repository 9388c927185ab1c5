#pragma once
// The base of the kinds that hold one bare object and forward the common
// members to it (text, player, button, group, hot area, hosted control).
// A kind adds its own fields and answers Clone, Rebirth, Rebirth2 and
// CompareChanges itself; Events is the kind object itself. The inner
// object is made on first use, so a kind the reader makes takes the one it
// reads without making another first.

#include "sheetcraft/Api.h"
#include "sheetcraft/model/IWSObject.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/WsObjects.h"

namespace sheetcraft {

class SHEETCRAFT_API WsObjectKind : public virtual IWSObject, public virtual IWsObjectEvents {
public:
    // The inner object, once made, carries the kind's code.
    explicit WsObjectKind(int32_t kindCode) : kindCode_(kindCode) {}
    ~WsObjectKind() override;

    // Library-internal: the inner object, and its replacement when an old
    // layout is converted or a record is read.
    pw::Ref<WsObjectCore> WsObject() { return pw::Ref<WsObjectCore>(&core()); }
    void SetWsObject(const pw::Ref<WsObjectCore>& inner);

    QString GUID() override { return core().GUID(); }
    void LetGUID(const QString& value) override { core().LetGUID(value); }
    QString Name() override { return core().Name(); }
    void LetName(const QString& value) override { core().LetName(value); }
    int32_t GetType() override { return core().GetType(); }
    int32_t BackColor() override { return core().BackColor(); }
    void LetBackColor(int32_t value) override { core().LetBackColor(value); }
    uint8_t BackTransparency() override { return core().BackTransparency(); }
    void LetBackTransparency(uint8_t value) override { core().LetBackTransparency(value); }
    int32_t BorderColor() override { return core().BorderColor(); }
    void LetBorderColor(int32_t value) override { core().LetBorderColor(value); }
    uint8_t BorderTransparency() override { return core().BorderTransparency(); }
    void LetBorderTransparency(uint8_t value) override { core().LetBorderTransparency(value); }
    int32_t BorderWidth() override { return core().BorderWidth(); }
    void LetBorderWidth(int32_t value) override { core().LetBorderWidth(value); }
    int32_t BorderStyle() override { return core().BorderStyle(); }
    void LetBorderStyle(int32_t value) override { core().LetBorderStyle(value); }
    int32_t Left() override { return core().Left(); }
    void LetLeft(int32_t value) override { core().LetLeft(value); }
    int32_t Top() override { return core().Top(); }
    void LetTop(int32_t value) override { core().LetTop(value); }
    int32_t Width() override { return core().Width(); }
    void LetWidth(int32_t value) override { core().LetWidth(value); }
    int32_t Height() override { return core().Height(); }
    void LetHeight(int32_t value) override { core().LetHeight(value); }
    pw::Ref<sheetcraft::Url> Url() override { return core().Url(); }
    void SetUrl(const pw::Ref<sheetcraft::Url>& value) override { core().SetUrl(value); }
    pw::Ref<sheetcraft::SuperLink> SuperLink() override { return core().SuperLink(); }
    void SetSuperLink(const pw::Ref<sheetcraft::SuperLink>& value) override { core().SetSuperLink(value); }
    pw::Ref<WsObjects> Children() override;
    QString Templete() override { return core().Templete(); }
    void LetTemplete(const QString& value) override { core().LetTemplete(value); }
    int32_t LockMode() override { return core().LockMode(); }
    void LetLockMode(int32_t value) override { core().LetLockMode(value); }
    int32_t TagLockMode() override { return core().TagLockMode(); }
    void LetTagLockMode(int32_t value) override { core().LetTagLockMode(value); }
    void SetRect(int32_t lLeft, int32_t lTop, int32_t lWidth, int32_t lHeight) override
    {
        core().SetRect(lLeft, lTop, lWidth, lHeight);
    }

    // The kind itself is the target, so its own properties are set by name
    // on it and a nested set goes to the inner object.
    bool ApplyChanges(const pw::Ref<pPropChanges>& tPcs) override;
    bool CancelApplyChanges(const pw::Ref<pPropChanges>& tPcs) override;
    bool IsContainer() override { return false; }
    int32_t TypeAccept() override { return 0; }
    pw::Ref<IWsObjectEvents> Events() override { return pw::Ref<IWsObjectEvents>(this); }
    pw::Ref<pw::Object> Object() override { return pw::Ref<pw::Object>(this); }
    pw::Ref<WsObjects> existingChildren() override;

protected:
    // Sets a new inner object's defaults beyond the kind's code.
    virtual void styleNewCore(WsObjectCore&) {}

private:
    WsObjectCore& core();

    int32_t kindCode_;
    pw::Ref<WsObjectCore> inner_;
};

}  // namespace sheetcraft
