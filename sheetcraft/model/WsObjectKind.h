#pragma once
// The base of the kinds that hold one bare object and forward the common
// members to it (text, player, button, group, hot area, hosted control).
// A kind adds its own fields and answers Clone, Rebirth, Rebirth2 and
// CompareChanges itself; Events is the kind object itself.

#include "sheetcraft/Api.h"
#include "sheetcraft/model/IWSObject.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/WsObjects.h"

namespace sheetcraft {

class SHEETCRAFT_API WsObjectKind : public virtual IWSObject, public virtual IWsObjectEvents {
public:
    // Makes the inner object with the kind's code.
    explicit WsObjectKind(int32_t kindCode);

    // Library-internal: the inner object, and its replacement when an old
    // layout is converted.
    pw::Ref<WsObjectCore> WsObject() { return inner_; }
    void SetWsObject(const pw::Ref<WsObjectCore>& inner) { inner_ = inner; }

    QString GUID() override { return inner_->GUID(); }
    void LetGUID(const QString& value) override { inner_->LetGUID(value); }
    QString Name() override { return inner_->Name(); }
    void LetName(const QString& value) override { inner_->LetName(value); }
    int32_t GetType() override { return inner_->GetType(); }
    int32_t BackColor() override { return inner_->BackColor(); }
    void LetBackColor(int32_t value) override { inner_->LetBackColor(value); }
    uint8_t BackTransparency() override { return inner_->BackTransparency(); }
    void LetBackTransparency(uint8_t value) override { inner_->LetBackTransparency(value); }
    int32_t BorderColor() override { return inner_->BorderColor(); }
    void LetBorderColor(int32_t value) override { inner_->LetBorderColor(value); }
    uint8_t BorderTransparency() override { return inner_->BorderTransparency(); }
    void LetBorderTransparency(uint8_t value) override { inner_->LetBorderTransparency(value); }
    int32_t BorderWidth() override { return inner_->BorderWidth(); }
    void LetBorderWidth(int32_t value) override { inner_->LetBorderWidth(value); }
    int32_t BorderStyle() override { return inner_->BorderStyle(); }
    void LetBorderStyle(int32_t value) override { inner_->LetBorderStyle(value); }
    int32_t Left() override { return inner_->Left(); }
    void LetLeft(int32_t value) override { inner_->LetLeft(value); }
    int32_t Top() override { return inner_->Top(); }
    void LetTop(int32_t value) override { inner_->LetTop(value); }
    int32_t Width() override { return inner_->Width(); }
    void LetWidth(int32_t value) override { inner_->LetWidth(value); }
    int32_t Height() override { return inner_->Height(); }
    void LetHeight(int32_t value) override { inner_->LetHeight(value); }
    pw::Ref<sheetcraft::Url> Url() override { return inner_->Url(); }
    void SetUrl(const pw::Ref<sheetcraft::Url>& value) override { inner_->SetUrl(value); }
    pw::Ref<sheetcraft::SuperLink> SuperLink() override { return inner_->SuperLink(); }
    void SetSuperLink(const pw::Ref<sheetcraft::SuperLink>& value) override { inner_->SetSuperLink(value); }
    pw::Ref<WsObjects> Children() override { return inner_->Children(); }
    QString Templete() override { return inner_->Templete(); }
    void LetTemplete(const QString& value) override { inner_->LetTemplete(value); }
    int32_t LockMode() override { return inner_->LockMode(); }
    void LetLockMode(int32_t value) override { inner_->LetLockMode(value); }
    int32_t TagLockMode() override { return inner_->TagLockMode(); }
    void LetTagLockMode(int32_t value) override { inner_->LetTagLockMode(value); }
    void SetRect(int32_t lLeft, int32_t lTop, int32_t lWidth, int32_t lHeight) override
    {
        inner_->SetRect(lLeft, lTop, lWidth, lHeight);
    }

    // The kind itself is the target, so its own properties are set by name
    // on it and a nested set goes to the inner object.
    bool ApplyChanges(const pw::Ref<pPropChanges>& tPcs) override;
    bool CancelApplyChanges(const pw::Ref<pPropChanges>& tPcs) override;
    bool IsContainer() override { return false; }
    int32_t TypeAccept() override { return 0; }
    pw::Ref<IWsObjectEvents> Events() override { return pw::Ref<IWsObjectEvents>(this); }
    pw::Ref<pw::Object> Object() override { return pw::Ref<pw::Object>(this); }

private:
    pw::Ref<WsObjectCore> inner_;
};

}  // namespace sheetcraft
