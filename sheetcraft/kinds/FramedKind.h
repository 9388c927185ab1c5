#pragma once
// The common part of the button, group and hot area: kinds with no content
// of their own, a black dotted one-pixel frame and no back colour when new,
// stored as their object base ("0") and the layout number ("Version" 1).

#include "interfaces/Persistence.h"
#include "sheetcraft/Api.h"
#include "sheetcraft/kinds/KindHooks.h"
#include "sheetcraft/model/WsObjectKind.h"

namespace sheetcraft {

class SHEETCRAFT_API FramedKind : public WsObjectKind, public KindHooks, public virtual pw::IStreamPersistence {
public:
    // IWSObject.Rebirth does nothing; each kind's own Rebirth is the one that works.
    void Rebirth(const pw::Ref<IWSObject>&) override {}

    // A record of another layout number leaves the constructor's values.
    void ReadProperties(pw::Ref<pw::IProperties>& op) override;
    void WriteProperties(pw::Ref<pw::IProperties>& op) override;

protected:
    explicit FramedKind(int32_t kindCode);
    void styleNewCore(WsObjectCore& core) override;

    // The parts of lParts from r of the same kind (size, position, the four
    // style values, the link; never the content); another kind passes
    // through IWSObjectStatic.Rebirth. False when r was of another kind.
    bool rebirthParts(const pw::Ref<IWSObject>& r, int32_t lParts, bool sameClass);
    // A shallow copy's own base.
    void takeBaseCopyOf(FramedKind& from);
};

}  // namespace sheetcraft
