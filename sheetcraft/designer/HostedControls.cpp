// The live side of hosted controls: in view mode (and for a dropped page in
// any mode) each hosted-control object gets the real control of its ProgID
// from the host, placed over its layer, registered with the event
// collection, skinned when asked, and handed to the object, which copies
// its snapshot onto it.

#include "sheetcraft/designer/HostedSkin.h"
#include "sheetcraft/designer/UI.h"

#include "layerdeck/layers/Enums.h"
#include "layerdeck/layers/qoLayers.h"
#include "platform/Error.h"
#include "platform/controls/Kinds.h"
#include "sheetcraft/kinds/WsControl.h"
#include "sheetcraft/model/Enums.h"

namespace sheetcraft {

// Creates the real controls behind hosted-control layers and keeps them movable and removable.
// AttachHostedControls and attachHostedControlsUnder call each other down the layer tree and pass
// every hosted control they meet to CreateHostedControl. That obtains the control from the host,
// wraps it in a pVBControl, places and registers it, and stores callbacks for moving and removing
// it in s_.controlWrappers. Init has to run before the wrapper's other methods, which all work on
// the control it stores.
void pVBControl::Init(const pw::Ref<pw::controls::IControl>& oControl, const pw::Ref<layerdeck::qoLayer>& oLayer)
{
    control_ = oControl;
    layer_ = oLayer;
}

// A control that is not windowed reports itself as not visible, and LetVisible and Move do nothing
// to it.
bool pVBControl::Visible() const
{
    const auto windowed = pw::refCast<pw::controls::WindowedControl>(control_);
    return windowed && windowed->Visible();
}

void pVBControl::LetVisible(bool value)
{
    if (const auto windowed = pw::refCast<pw::controls::WindowedControl>(control_)) windowed->LetVisible(value);
}

void pVBControl::Move(int32_t lLeft, const pw::Variant& vTop, const pw::Variant& vWidth, const pw::Variant& vHeight)
{
    const auto windowed = pw::refCast<pw::controls::WindowedControl>(control_);
    if (!windowed) return;
    // A missing top keeps the control's current one, while width and height are passed on as they
    // came.
    const int32_t top = vTop.isMissing() ? windowed->Top() : vTop.toLong();
    // A combo box's height is its font's: it is never set.
    if (pw::refCast<pw::controls::ComboBox>(control_))
        windowed->Move(lLeft, top, vWidth);
    else
        windowed->Move(lLeft, top, vWidth, vHeight);
}

void UI::ApplyFocusOptions(const pw::Ref<signalry::ObjectInfo>& oObjectInfo, const pw::Ref<WsControl>& oWsControl)
{
    if (!oObjectInfo || !oWsControl) return;
    const pw::Ref<IMockControl> mock = oWsControl->Mock();
    // Only text boxes and combo boxes go on, since the two properties below are read by name from
    // their snapshot.
    if (!pw::refCast<MockVBTextBox>(mock) && !pw::refCast<MockVBComboBox>(mock)) return;
    const pw::Ref<pw::Object> snapshot = mock->Object();
    if (pw::invoke(snapshot, QStringLiteral("AutoSelectAll"), pw::kPropertyGet).toBool())
        oObjectInfo->SetHook(signalry::HookSlot::GotFocus, &modMain::SelectAllOnFocus);
    oObjectInfo->LetCapsLock(pw::invoke(snapshot, QStringLiteral("CapsLock"), pw::kPropertyGet).toBool());
}

// Returns null until the host has delivered a control; after that the wrapper is returned even if
// later steps fail.
pw::Ref<pVBControl> UI::CreateHostedControl(const LayerRef& oLayer, const pw::Ref<IWSObject>& oWsObj)
{
    const pw::Ref<IUIHost> host = Host();
    if (!host || !host->Object() || !oLayer || !oWsObj || oWsObj->GetType() != qoIWControl) return {};
    const pw::Ref<WsControl> object = pw::refCast<WsControl>(oWsObj->Object());
    if (!object) return {};
    raiseEvent("BeforeLoadWsControl", {pw::Variant(pw::Ref<pw::Object>(oLayer)), pw::Variant(pw::Ref<pw::Object>(object))});
    // Counted before the attempt, so a failed one uses up its number and no later control is given
    // the same name.
    ++hostedControlCount_;
    pw::Ref<pw::controls::IControl> control;
    try {
        control = pw::refCast<pw::controls::IControl>(host->ApplyControl(
            object->ProgID(), QStringLiteral("pVBControl%1").arg(hostedControlCount_), object->Name()));
    } catch (const pw::Error&) {
        return {};
    }
    if (!control) return {};

    // From here each step stands alone: one that fails leaves the next to run.
    auto wrapper = pw::makeRef<pVBControl>();
    wrapper->Init(control, oLayer);
    auto step = [](auto&& run) {
        try {
            run();
        } catch (const pw::Error&) {
        }
    };
    const pw::Ref<layerdeck::qoWorkArea> area = s_.workSpace ? s_.workSpace->WorkArea() : nullptr;
    const int32_t leftPos = area ? area->LeftPos() : 0, topPos = area ? area->TopPos() : 0;
    step([&] {
        // The layer's position is relative to the work space, so the work area's own offset is
        // taken off: a layer at 250 with LeftPos 40 is placed at 210.
        wrapper->Move(oLayer->left(layerdeck::qoPosRtWorkSpace) - leftPos, oLayer->Top(layerdeck::qoPosRtWorkSpace) - topPos,
                      oLayer->Width(), oLayer->Height());
    });
    const pw::Ref<signalry::EventCollection> events = EventCollection();
    pw::Ref<signalry::ObjectInfo> record;
    step([&] {
        events->LetBeginRaiseEvent(false);
        // An unnamed object is registered under its layer's name, so the key does not depend on
        // the object having one.
        const QString key = object->Name().isEmpty() ? oLayer->Name() : object->Name();
        record = events->Add2(key, pw::Ref<pw::Object>(control), object->IMEMode());
    });
    // If registering failed, the record is null and this does nothing.
    step([&] { ApplyFocusOptions(record, object); });
    step([&] {
        if (!s_.useSkinnerForControls || !control->widget()) return;
        hostedSkin::SkinEnabled = true;
        hostedSkin::AttachSkin(control->widget());
    });
    // The remove callback holds the wrapper strongly, so it lives at least as long as this entry;
    // the move callback needs only a weak reference.
    s_.controlWrappers.push_back(PlacedWindow{
        oLayer,
        [weak = pw::WeakRef<pVBControl>(wrapper)](int32_t left, int32_t top, int32_t width, int32_t height) {
            if (const pw::Ref<pVBControl> w = weak.lock()) w->Move(left, top, width, height);
        },
        [wrapper] {
            if (const pw::Ref<pw::controls::IControl> c = wrapper->control()) c->Remove();
        }});
    // The control is already listed for removal here, so a failure while attaching does not leave
    // it untracked.
    step([&] { object->AttachHost(pw::Ref<pw::Object>(control)); });
    raiseEvent("AfterLoadWsControl", {pw::Variant(pw::Ref<pw::Object>(oLayer)), pw::Variant(pw::Ref<pw::Object>(object))});
    return wrapper;
}

void UI::AttachHostedControls(const pw::Ref<layerdeck::qoLayers>& layers)
{
    if (!layers) return;
    for (int32_t i = 0; i < layers->Count(); ++i) attachHostedControlsUnder(layers->Item(i));
}

void UI::attachHostedControlsUnder(const LayerRef& layer)
{
    // A layer without an object stands for nothing, nor does its subtree.
    if (!layer || !layer->TagVariant().isObject()) return;
    // A control that could not be created does not stop the walk; the layer's children are still
    // visited.
    if (const pw::Ref<IWSObject> object = pw::refCast<IWSObject>(layer->TagVariant().toObject()))
        if (object->GetType() == qoIWControl) CreateHostedControl(layer, object);
    AttachHostedControls(layer->Children());
}

}  // namespace sheetcraft
