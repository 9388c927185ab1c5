#pragma once
// The hosted-control kind (code 0x100000): a form control of the control
// layer placed on a page. It keeps the common record and a snapshot of the
// control's design properties (IMockControl), which is stored with the page
// and copied onto the live control the designer makes for it in view mode.
// In the new and edit modes it is a placeholder; it never makes a control
// itself. Its grid edits go to the snapshot directly, so it answers no
// change set.

#include "interfaces/Persistence.h"
#include "sheetcraft/Api.h"
#include "layerdeck/layers/qoLayer.h"
#include "sheetcraft/kinds/KindHooks.h"
#include "sheetcraft/model/IDesigner.h"
#include "sheetcraft/model/WsObjectKind.h"
#include "sheetcraft/model/pPropChanges.h"
#include "sheetcraft/snapshots/MockControls.h"
#include "signalry/hub/ObjectInfo.h"

namespace sheetcraft {

class SHEETCRAFT_API WsControl : public WsObjectKind, public KindHooks, public virtual pw::IStreamPersistence {
public:
    WsControl();
    ~WsControl() override;

    // The snapshot's; empty without one.
    QString ProgID();
    QString TypeName();
    // Names the snapshot too; a name the snapshot refuses (a "|", 5)
    // changes neither.
    void LetControlName(const QString& value);
    // 0 without a snapshot, whose let then does nothing.
    int32_t IMEMode();
    void LetIMEMode(int32_t value);
    // Gives the attached control's widget the focus; errors are ignored.
    void SetFocus();
    // The live control; Nothing until AttachHost.
    pw::Ref<pw::Object> Host() { return host_; }

    // Library-internal.
    // Keeps the control, then copies the snapshot onto it.
    void AttachHost(const pw::Ref<pw::Object>& control);
    // Keeps the snapshot and gives the object its class's default size.
    void SetMock(const pw::Ref<IMockControl>& mock);
    pw::Ref<IMockControl> Mock() { return mock_; }

    // Takes r's object base, snapshot and live control.
    void Rebirth(const pw::Ref<WsControl>& r);
    void Rebirth(const pw::Ref<IWSObject>&) override {}
    void Rebirth2(const pw::Ref<IWSObject>& r, int32_t lParts) override;
    pw::Ref<IWSObject> Clone(bool bShallow = true) override;
    int32_t GetType() override;
    // Always Nothing: the grid edits apply to the snapshot directly.
    pw::Ref<pPropChanges> CompareChanges(const pw::Ref<IWSObject>&, bool) override { return {}; }
    bool ApplyChanges(const pw::Ref<pPropChanges>& tPcs) override;
    bool CancelApplyChanges(const pw::Ref<pPropChanges>& tPcs) override;

    void DrawOnUI(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy, int32_t lEditMode) override;
    void BeforeLoad(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLyParent) override;
    void AfterLoad(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy) override;
    void PlAfterLoad(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy,
                     const pw::Ref<pw::Object>& oPl) override;
    void PlPropertyChanged(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy,
                           const pw::Ref<pw::Object>& property) override;
    void PlPropertyValidate(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy,
                            const pw::Ref<pw::Object>& property, const pw::Variant& oldValue,
                            const pw::Variant& newValue, bool& Cancel) override;
    void PlButtonClick(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy,
                       const pw::Ref<pw::Object>& property) override;

    QString ClassName() override;
    void ReadProperties(pw::Ref<pw::IProperties>& op) override;
    void WriteProperties(pw::Ref<pw::IProperties>& op) override;
    const pw::MemberTable* memberTable() const override;

    // Whether a ProgID has a control class of ours, so view mode shows
    // the live control rather than the placeholder.
    static bool hasControlClass(const QString& progId);

private:
    // The placeholder recorded anew and the area around the layer laid out.
    void redrawAround(IDesigner& ui, layerdeck::qoLayer& layer);

    pw::Ref<IMockControl> mock_;
    pw::Ref<pw::Object> host_;
};

namespace modMain {
// The hosted control inside o, or Nothing; 13 for another object.
SHEETCRAFT_API pw::Ref<WsControl> AsWsControl(const pw::Variant& o);
// The focus hook of a hosted text or combo box that selects its whole text
// (installed by the designer as the record's GotFocus hook); any other
// control is left alone, and errors are ignored.
SHEETCRAFT_API int32_t SelectAllOnFocus(pw::Ref<signalry::ObjectInfo>& oInfo, pw::Ref<signalry::EventArgs>& oArgs);
}  // namespace modMain

}  // namespace sheetcraft
