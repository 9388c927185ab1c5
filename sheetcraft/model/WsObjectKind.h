#pragma once
// The base of the kinds that hold one bare object (text, player, button,
// group, hot area, hosted control): the common members (WsObjectCommon) work
// on its record, which kinds made by Rebirth share. A kind adds its own
// fields and answers Clone, Rebirth, Rebirth2 and CompareChanges itself;
// Events is the kind object itself. The inner object is made on first use,
// so a kind the reader makes takes the one it reads without making another
// first.

#include "sheetcraft/Api.h"
#include "sheetcraft/model/IWSObject.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/WsObjects.h"

namespace sheetcraft {

class SHEETCRAFT_API WsObjectKind : public WsObjectCommon, public virtual IWsObjectEvents {
public:
    // The inner object, once made, carries the kind's code.
    explicit WsObjectKind(int32_t kindCode) : kindCode_(kindCode) {}
    ~WsObjectKind() override;

    // Library-internal: the inner object, and its replacement when an old
    // layout is converted or a record is read (a read one is moved in).
    pw::Ref<WsObjectCore> WsObject() { return pw::Ref<WsObjectCore>(&core()); }
    void SetWsObject(pw::Ref<WsObjectCore> inner);

    // The kind itself is the target, so its own properties are set by name
    // on it and a nested set goes to the inner object.
    bool ApplyChanges(const pw::Ref<pPropChanges>& tPcs) override;
    bool CancelApplyChanges(const pw::Ref<pPropChanges>& tPcs) override;
    bool IsContainer() override { return false; }
    int32_t TypeAccept() override { return 0; }
    pw::Ref<IWsObjectEvents> Events() override { return pw::Ref<IWsObjectEvents>(this); }
    pw::Ref<pw::Object> Object() override { return pw::Ref<pw::Object>(this); }
    pw::Ref<WsObjects> existingChildren() override;
    WsObjectRecord& record() override { return core().record(); }

protected:
    // Sets a new inner object's defaults beyond the kind's code.
    virtual void styleNewCore(WsObjectCore&) {}
    const IWSObject* takesListOver() override { return inner_.get(); }

private:
    WsObjectCore& core();

    int32_t kindCode_;
    pw::Ref<WsObjectCore> inner_;
};

}  // namespace sheetcraft
