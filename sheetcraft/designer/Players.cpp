// The live components of a shown page: animation controls for GIF and
// Flash objects on animation layers, players for slide shows, documents,
// Flash movies and videos, and the real controls of hosted-control objects,
// all made through the host (and so through the control registry), and the
// named objects registered with the event collection. The designer keeps
// every control it made for the page and removes exactly those when the
// page goes (UI::UnloadPlayers).

#include "sheetcraft/designer/HostedSkin.h"
#include "sheetcraft/designer/UI.h"

#include "layerdeck/layers/Enums.h"
#include "layerdeck/layers/qoLayers.h"
#include "platform/Error.h"
#include "platform/controls/Component.h"
#include "platform/controls/DataControl.h"
#include "platform/controls/Kinds.h"
#include "platform/data/Engine.h"
#include "platform/media/MediaPlayer.h"
#include "sheetcraft/kinds/VideoPlayer.h"
#include "sheetcraft/kinds/WsControl.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/IWSObject.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/Url.h"

#include <QDeadlineTimer>

namespace sheetcraft {

namespace {

pw::Ref<IWSObject> objectOfLayer(const pw::Ref<layerdeck::qoLayer>& layer)
{
    const pw::Variant tag = layer ? layer->TagVariant() : pw::Variant();
    return tag.isObject() ? pw::refCast<IWSObject>(tag.toObject()) : nullptr;
}

// The typed object a registry control answers: the control itself, or the
// component its extender holds.
template <class T>
pw::Ref<T> typedObjectOf(const pw::Ref<pw::Object>& control)
{
    if (const pw::Ref<T> typed = pw::refCast<T>(control)) return typed;
    if (const auto extender = pw::refCast<pw::controls::ControlExtender>(control))
        return pw::refCast<T>(pw::Ref<pw::Object>(extender->Object()));
    return {};
}

// One step of placing or starting a component; its error stops no other.
template <class F>
void step(F&& f)
{
    try {
        f();
    } catch (const std::exception&) {
    }
}

void removeControls(const std::vector<pw::Ref<pw::controls::IControl>>& controls)
{
    for (const pw::Ref<pw::controls::IControl>& control : controls)
        if (control) step([&] { control->Remove(); });
}

QString urlText(const pw::Ref<IWSObject>& object)
{
    const pw::Ref<Url> url = object->Url();
    return url ? url->value() : QString();
}

// The host's control of that ProgID, kept in made when there is one.
pw::Ref<pw::controls::IControl> applyControl(IUIHost& host, const QString& progId, const QString& name,
                                             const QString& alias, std::vector<pw::Ref<pw::controls::IControl>>& made)
{
    pw::Ref<pw::Object> object;
    step([&] { object = host.ApplyControl(progId, name, alias); });
    const pw::Ref<pw::controls::IControl> control = pw::refCast<pw::controls::IControl>(object);
    if (control) made.push_back(control);
    return control;
}

// The page's data controls open their records once all its controls are
// made and its code hears events, as a form's do when it loads. They share
// one budget of time, so that however many the page has, it shows and
// answers input within it; a control whose turn comes after it is spent
// takes its error path unrun.
void openDataControls(const std::vector<PlacedWindow>& wrappers)
{
    const QDeadlineTimer budget(pw::data::recordSourceLimits().pageBudget);
    for (const PlacedWindow& entry : wrappers)
        for (const pw::Ref<pw::controls::IControl>& control : entry.controls)
            if (const auto data = pw::refCast<pw::controls::DataControl>(control))
                step([&] { data->openWithin(budget); });
}

}  // namespace

void UI::StartPagePlayers()
{
    if (s_.playersStarted || s_.editMode != qoView) return;
    const pw::Ref<WsObjects> children = s_.page ? s_.page->Children() : nullptr;
    if (children && children->Count() > 0 && s_.workSpace && s_.layer) {
        s_.workSpace->RecalLysAnimation();
        s_.workSpace->RecalEffectMode(true);
        AttachPlayers(s_.layer->Children());
        EventCollection()->LetBeginRaiseEvent(true);
        openDataControls(s_.controlWrappers);
    }
    s_.playersStarted = true;
}

void UI::AttachPlayers(const pw::Ref<layerdeck::qoLayers>& layers)
{
    const pw::Ref<signalry::EventCollection> events = EventCollection();
    const bool wasRaising = events->BeginRaiseEvent();
    const std::function<void(const pw::Ref<layerdeck::qoLayers>&)> walk = [&](const pw::Ref<layerdeck::qoLayers>& list) {
        if (!list) return;
        for (int32_t i = 0; i < list->Count(); ++i) {
            const pw::Ref<layerdeck::qoLayer> layer = list->Item(pw::Variant(i));
            const pw::Ref<IWSObject> object = objectOfLayer(layer);
            if (!object) continue;  // and its subtree
            const int32_t kind = object->GetType();
            const bool animated = kind == qoIWSPGif || kind == qoIWSPFlash;
            if (animated && layer->IsAnimationLayer())
                CreateAnimationControl(layer, object);
            else if (animated || kind == qoIWSPPPT || kind == qoIWSPWord || kind == qoIWSPExcel || kind == qoIWSPPdf ||
                     kind == qoIWSPHtml || kind == qoIWSPVideo || kind == qoIWControl)
                CreatePlayerForLayer(layer, object);
            const bool registered = animated || kind == qoIWSText || kind == qoIWSPicture || kind == qoIWSButton;
            const QString name = object->Name();
            // The collection keeps the first object of a name (case ignored).
            if (registered && !name.isEmpty() && events->FindKeyIndex(pw::Variant(name)) < 0)
                step([&] { events->Add(name, object->Object()); });
            walk(layer->Children());
        }
    };
    walk(layers);
    events->LetBeginRaiseEvent(wasRaising);
}

void UI::CreateAnimationControl(const pw::Ref<layerdeck::qoLayer>& oLayer, const pw::Ref<IWSObject>& oWsObj)
{
    ++animationControlCount_;
    const int32_t kind = oWsObj->GetType();
    if (kind != qoIWSPFlash && kind != qoIWSPGif) return;
    const pw::Ref<IUIHost> host = Host();
    if (!host) return;
    PlacedWindow entry;
    const QString progId = host->LibName() + (kind == qoIWSPFlash ? QStringLiteral(".qoFlash") : QStringLiteral(".qoGif"));
    const pw::Ref<pw::controls::IControl> control =
        applyControl(*host, progId, QStringLiteral("Lb%1").arg(animationControlCount_), oWsObj->Name(), entry.controls);
    if (!control) return;
    entry.layer = oLayer;
    entry.animation = typedObjectOf<IAnimationControl>(control);
    const pw::Ref<IAnimationControl> animation = entry.animation;
    if (animation)
        entry.move = [animation](int32_t left, int32_t top, int32_t width, int32_t height) {
            animation->Move(left, top, width, height);
        };
    s_.animationControls.push_back(entry);
    if (!animation) return;
    step([&] { oLayer->SetAnimationPlayer(animation->Object()); });
    const pw::Ref<layerdeck::qoWorkArea> area = s_.workSpace ? s_.workSpace->WorkArea() : nullptr;
    const int32_t left = oLayer->left(layerdeck::qoPosRtWorkSpace) - (area ? area->LeftPos() : 0);
    const int32_t top = oLayer->Top(layerdeck::qoPosRtWorkSpace) - (area ? area->TopPos() : 0);
    step([&] { animation->Initial(s_.workSpace, oLayer); });
    step([&] { animation->Move(left - 1, top - 1, oLayer->Width(), oLayer->Height()); });
    step([&] { animation->Draw(); });
    step([&] { animation->ZOrder(); });
    step([&] { animation->play(pw::Ref<pw::Object>(this), urlText(oWsObj)); });
}

void UI::CreatePlayerForLayer(const pw::Ref<layerdeck::qoLayer>& oLayer, const pw::Ref<IWSObject>& oWsObj)
{
    if (CreateHostedControl(oLayer, oWsObj)) return;
    const pw::Ref<IWSPlayerInterface> player = CreatePlayer(oLayer, oWsObj);
    if (!player) return;
    const pw::Ref<layerdeck::qoWorkArea> area = s_.workSpace ? s_.workSpace->WorkArea() : nullptr;
    const int32_t left = oLayer->left(layerdeck::qoPosRtWorkSpace) - (area ? area->LeftPos() : 0);
    const int32_t top = oLayer->Top(layerdeck::qoPosRtWorkSpace) - (area ? area->TopPos() : 0);
    step([&] {
        player->Move(pw::Variant(left), pw::Variant(top), pw::Variant(oLayer->Width()), pw::Variant(oLayer->Height()));
    });
    step([&] { player->LoadFile(pw::Ref<pw::Object>(this), oWsObj->Object(), 0, 0, 0, 0, 0); });
}

void pVBControl::Init(const pw::Ref<pw::controls::IControl>& oControl, const pw::Ref<layerdeck::qoLayer>& oLayer)
{
    control_ = oControl;
    layer_ = oLayer;
}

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
    const int32_t top = vTop.isMissing() ? windowed->Top() : vTop.toLong();
    // A combo box's height is its font's: it is never set.
    if (pw::refCast<pw::controls::ComboBox>(control_))
        windowed->Move(lLeft, top, vWidth);
    else
        windowed->Move(lLeft, top, vWidth, vHeight);
}

pw::Ref<pVBControl> UI::CreateHostedControl(const pw::Ref<layerdeck::qoLayer>& oLayer, const pw::Ref<IWSObject>& oWsObj)
{
    const pw::Ref<IUIHost> host = Host();
    if (!host || !host->Object() || !oLayer || !oWsObj || oWsObj->GetType() != qoIWControl) return {};
    const pw::Ref<WsControl> object = pw::refCast<WsControl>(oWsObj->Object());
    if (!object) return {};
    raiseEvent("BeforeLoadWsControl", {pw::Variant(pw::Ref<pw::Object>(oLayer)), pw::Variant(pw::Ref<pw::Object>(object))});
    ++hostedControlCount_;
    PlacedWindow entry;
    const pw::Ref<pw::controls::IControl> control = applyControl(
        *host, object->ProgID(), QStringLiteral("pVBControl%1").arg(hostedControlCount_), object->Name(), entry.controls);
    if (!control) return {};

    // From here each step stands alone: one that fails leaves the next to run.
    const auto wrapper = pw::makeRef<pVBControl>();
    wrapper->Init(control, oLayer);
    const pw::Ref<layerdeck::qoWorkArea> area = s_.workSpace ? s_.workSpace->WorkArea() : nullptr;
    const int32_t left = oLayer->left(layerdeck::qoPosRtWorkSpace) - (area ? area->LeftPos() : 0);
    const int32_t top = oLayer->Top(layerdeck::qoPosRtWorkSpace) - (area ? area->TopPos() : 0);
    step([&] { wrapper->Move(left, top, oLayer->Width(), oLayer->Height()); });
    const pw::Ref<signalry::EventCollection> events = EventCollection();
    pw::Ref<signalry::ObjectInfo> record;
    step([&] {
        events->LetBeginRaiseEvent(false);
        const QString key = object->Name().isEmpty() ? oLayer->Name() : object->Name();
        record = events->Add2(key, pw::Ref<pw::Object>(control), object->IMEMode());
    });
    step([&] { ApplyFocusOptions(record, object); });
    step([&] {
        if (!s_.useSkinnerForControls || !control->widget()) return;
        hostedSkin::SkinEnabled = true;
        hostedSkin::AttachSkin(control->widget());
    });
    entry.layer = oLayer;
    entry.wrapper = wrapper;
    entry.move = [wrapper](int32_t left, int32_t top, int32_t width, int32_t height) {
        wrapper->Move(left, top, width, height);
    };
    s_.controlWrappers.push_back(entry);
    step([&] { object->AttachHost(pw::Ref<pw::Object>(control)); });
    raiseEvent("AfterLoadWsControl", {pw::Variant(pw::Ref<pw::Object>(oLayer)), pw::Variant(pw::Ref<pw::Object>(object))});
    return wrapper;
}

void UI::ApplyFocusOptions(const pw::Ref<signalry::ObjectInfo>& oObjectInfo, const pw::Ref<WsControl>& oWsControl)
{
    if (!oObjectInfo || !oWsControl) return;
    const pw::Ref<IMockControl> mock = oWsControl->Mock();
    if (!pw::refCast<MockVBTextBox>(mock) && !pw::refCast<MockVBComboBox>(mock)) return;
    const pw::Ref<pw::Object> snapshot = mock->Object();
    if (pw::invoke(snapshot, QStringLiteral("AutoSelectAll"), pw::kPropertyGet).toBool())
        oObjectInfo->SetHook(signalry::HookSlot::GotFocus, &modMain::SelectAllOnFocus);
    oObjectInfo->LetCapsLock(pw::invoke(snapshot, QStringLiteral("CapsLock"), pw::kPropertyGet).toBool());
}

pw::Ref<IWSPlayerInterface> UI::CreatePlayer(const pw::Ref<layerdeck::qoLayer>& oLayer,
                                             const pw::Ref<IWSObject>& oWsObj)
{
    const pw::Ref<IUIHost> host = Host();
    if (!host || !host->Object()) return {};
    ++playerCount_;
    const int32_t kind = oWsObj->GetType();
    const QString alias = oWsObj->Name();
    PlacedWindow entry;
    pw::Ref<IWSPlayerInterface> player;
    QString className;
    if (kind == qoIWSPPPT)
        className = QStringLiteral(".ucPPTPlayer");
    else if (kind == qoIWSPFlash)
        className = QStringLiteral(".ucFlashPlayer");
    else if (kind == qoIWSPWord || kind == qoIWSPExcel || kind == qoIWSPPdf || kind == qoIWSPHtml)
        className = QStringLiteral(".ucWsControlPlayer");
    if (!className.isEmpty()) {
        const pw::Ref<pw::controls::IControl> control = applyControl(
            *host, host->LibName() + className, QStringLiteral("Player%1").arg(playerCount_), alias, entry.controls);
        player = typedObjectOf<IWSPlayerInterface>(control);
    } else if (kind == qoIWSPVideo) {
        const auto timer = pw::refCast<pw::controls::TimerControl>(applyControl(
            *host, QStringLiteral("VB.Timer"), QStringLiteral("Player%1").arg(playerCount_), QString(), entry.controls));
        ++playerCount_;
        const auto media = pw::refCast<pw::media::MediaPlayer>(applyControl(*host, QStringLiteral("WMPlayer.OCX.7"),
                                                                             QStringLiteral("Player%1").arg(playerCount_),
                                                                             alias, entry.controls));
        if (timer && media) {
            step([&] {
                media->LetStretchToFit(true);
                media->LetVisible(true);
                media->LetPlayCount(pw::media::MediaPlayer::kEndless);
            });
            const auto video = pw::makeRef<pVideoPlayer>();
            video->Init(media, timer);
            player = video;
        }
    }
    if (!player) {
        removeControls(entry.controls);  // what was made for no player goes at once
        return {};
    }
    player->SetLayer(oLayer);
    entry.layer = oLayer;
    entry.player = player;
    entry.move = [player](int32_t left, int32_t top, int32_t width, int32_t height) {
        player->Move(pw::Variant(left), pw::Variant(top), pw::Variant(width), pw::Variant(height));
    };
    s_.players.push_back(entry);
    return player;
}

void UI::UnloadPlayers()
{
    s_.playersStarted = false;
    if (s_.players.empty() && s_.animationControls.empty() && s_.controlWrappers.empty()) return;
    // Taken first: an Unload may reach the designer again.
    const std::vector<PlacedWindow> players = std::exchange(s_.players, {});
    const std::vector<PlacedWindow> animations = std::exchange(s_.animationControls, {});
    const std::vector<PlacedWindow> wrappers = std::exchange(s_.controlWrappers, {});
    for (const PlacedWindow& entry : players)
        if (entry.player) step([&] { entry.player->Unload(); });
    for (const PlacedWindow& entry : animations)
        if (entry.animation) step([&] { entry.animation->Terminate(); });
    for (const std::vector<PlacedWindow>* list : {&players, &animations, &wrappers})
        for (const PlacedWindow& entry : *list) removeControls(entry.controls);
}

}  // namespace sheetcraft
