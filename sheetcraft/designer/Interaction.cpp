// Interaction: what the pointer and keys on the work space do to the page's
// objects and the selection, and the tool-bar and pop-up menu bits the host
// shows for the selection.

#include "sheetcraft/designer/UI.h"

#include "layerdeck/layers/qoLayers.h"
#include "sheetcraft/kinds/Button.h"
#include "sheetcraft/kinds/KindHooks.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/Url.h"

#include <QFileInfo>

#include <cstdlib>

namespace sheetcraft {

namespace {

enum InteractionToolFlag : int32_t {
    kToolShowXY = 1,
    kToolShowWH = 2,
    kToolShowBringSingly = 4,
    kToolCanCopy = 8,
    kToolCanCut = 16,
};

enum InteractionPopToolFlag : int32_t {
    kPopShowBringSingly = 1,
    kPopShowSaveAs = 2,
    kPopShowFormatAndContent = 4,
    kPopShowSetLink = 8,
    kPopShowSetPageProp = 16,
    kPopShowAggregate = 64,
    kPopShowCombinate = 128,
    kPopShowSaveAsComponent = 256,
    kPopShowExternalEdit = 512,
    kPopShowEditLinked = 1024,
    kPopShowEditTemplete = 2048,
    kPopCanAddChildPage = 8192,
    kPopCanDeleteLink = 16384,
    kPopCanCombinate = 32768,
    kPopCanAggregate = 65536,
};

enum InteractionPopMenu : int32_t { kPopMenuEdit = 0, kPopMenuView = 1, kPopMenuPreplay = 2 };

constexpr int32_t kVkLeft = 37, kVkUp = 38, kVkRight = 39, kVkDown = 40;
constexpr int16_t kKeyAsciiEnter = 13;

// The object a layer shows; Nothing for a layer without one.
pw::Ref<IWSObject> interactionObjectOf(const pw::Ref<layerdeck::qoLayer>& layer)
{
    if (!layer) return {};
    const pw::Variant tag = layer->TagVariant();
    return tag.isObject() ? pw::refCast<IWSObject>(tag.toObject()) : pw::Ref<IWSObject>();
}

// The kinds that raise the pointer events of their own: texts, pictures,
// buttons, and the GIF and Flash players.
KindEvents* pointerEventsOf(IWSObject& object)
{
    switch (object.GetType()) {
        case qoIWSText:
        case qoIWSPicture:
        case qoIWSPGif:
        case qoIWSButton:
        case qoIWSPFlash: return dynamic_cast<KindEvents*>(&object);
        default: return nullptr;
    }
}

int32_t linkActionOf(IWSObject& object)
{
    const pw::Ref<SuperLink> link = object.SuperLink();
    return link ? link->Action() : qoSLANone;
}

int32_t selectedAmongChildrenOf(const pw::Ref<layerdeck::qoLayer>& parent)
{
    return parent ? parent->Children()->SelectedLayers()->Count() : 0;
}

// A combination whose template and location name an existing file.
bool hasEditableTemplate(IWSObject& object)
{
    if (object.GetType() != qoIWCombination || object.Templete().isEmpty()) return false;
    const pw::Ref<Url> url = object.Url();
    const QString path = url ? url->value() : QString();
    return !path.isEmpty() && namesLocalFile(path) && QFileInfo(path).isFile();
}

}  // namespace

void UI::onInteractionEvent(const QString& event, pw::Args& args)
{
    const pw::Ref<layerdeck::qoWorkSpace> ws = s_.workSpace;
    if (!ws) return;
    if (event == QLatin1String("MouseDown")) {
        s_.lastMouseButton = args.size() > 0 ? args[0].toLong() : 0;
        s_.lastMouseShift = args.size() > 1 ? args[1].toLong() : 0;
    } else if (event == QLatin1String("Click")) {
        const pw::Ref<UI> self(this);  // the object's listeners and the link may reload
        const pw::Ref<IWSObject> object = interactionObjectOf(ws->MouseLayer());
        if (!object) return;
        if (KindEvents* events = pointerEventsOf(*object)) events->RaiseClick();
        if (s_.lastMouseButton == 1) LaunchClickedLink(s_.lastMouseShift);
    } else if (event == QLatin1String("MouseEnter2")) {
        const pw::Ref<UI> self(this);
        const auto layerArg = [&](size_t i) {
            return args.size() > i && args[i].isObject() ? pw::refCast<layerdeck::qoLayer>(args[i].toObject())
                                                         : pw::Ref<layerdeck::qoLayer>();
        };
        // Enter before leave, each side on its own.
        if (const pw::Ref<IWSObject> hovered = interactionObjectOf(layerArg(0)))
            if (KindEvents* events = pointerEventsOf(*hovered)) events->RaiseMouseEnter();
        if (const pw::Ref<IWSObject> last = interactionObjectOf(layerArg(1)))
            if (KindEvents* events = pointerEventsOf(*last)) events->RaiseMouseLeave();
    } else if (event == QLatin1String("DblClick")) {
        if (s_.editMode != qoView) raiseEvent("SetContent");
    } else if (event == QLatin1String("KeyPress")) {
        if (!args.empty() && args[0].toLong() == kKeyAsciiEnter && s_.editMode != qoView) raiseEvent("SetContent");
    } else if (event == QLatin1String("KeyDown")) {
        if (args.size() < 2 || args[1].toLong() != 0) return;
        switch (args[0].toLong()) {
            case kVkUp: SelectByArrowKey(0); break;
            case kVkDown: SelectByArrowKey(1); break;
            case kVkLeft: SelectByArrowKey(2); break;
            case kVkRight: SelectByArrowKey(3); break;
            default: break;
        }
    } else if (event == QLatin1String("MouseUp")) {
        if (args.empty() || args[0].toLong() != 2) return;
        const pw::Ref<UI> self(this);
        if (s_.editMode == qoView) {
            raiseEvent("PopMenu", {s_.isPreplay ? kPopMenuPreplay : kPopMenuView});
            return;
        }
        const pw::Ref<layerdeck::qoLayer> pressed = ws->LayerMouseDown();
        if (!pressed || pressed->TagLong() != 0) return;
        RecalPopToolFlags();
        raiseEvent("PopMenu", {kPopMenuEdit});
    } else if (event == QLatin1String("AfterSelChange")) {
        const pw::Ref<UI> self(this);
        RecalToolFlags();
        raiseEvent("AfterSelChanged");
    }
}

void UI::RecalToolFlags()
{
    if (s_.editMode == qoView || !s_.workSpace) return;
    const pw::Ref<layerdeck::qoLayer> first = s_.workSpace->FirstSelect();
    const bool pageFirst = first && first == s_.layer;
    int32_t flags = 0;
    if (pageFirst)
        flags |= kToolShowWH;
    else if (first && selectedAmongChildrenOf(s_.workSpace->FirstSelectParent()) == 1)
        flags |= kToolShowXY | kToolShowWH | kToolShowBringSingly;
    if (!pageFirst) flags |= kToolCanCopy | kToolCanCut;
    s_.toolFlags = flags;
    raiseEvent("RefreshToolBar");
}

void UI::RecalPopToolFlags()
{
    const pw::Ref<layerdeck::qoWorkSpace> ws = s_.workSpace;
    const pw::Ref<layerdeck::qoLayer> first = ws ? ws->FirstSelect() : pw::Ref<layerdeck::qoLayer>();
    int32_t flags = 0;
    if (first && first == s_.layer) {
        flags = kPopShowFormatAndContent | kPopShowSetPageProp;
        const pw::Ref<Picture> background = pw::refCast<Picture>(interactionObjectOf(first));
        if (background && background->IsValid()) flags |= kPopShowSaveAs;
    } else if (const pw::Ref<IWSObject> object = interactionObjectOf(first)) {
        // A first selection showing no object offers nothing, as none at all.
        const bool single = selectedAmongChildrenOf(ws->FirstSelectParent()) == 1;
        const pw::Ref<layerdeck::qoLayer> inner = ws->FirstSelectedInCombination();
        const pw::Ref<IWSObject> innerObject = interactionObjectOf(inner);
        IWSObject& linked = innerObject ? *innerObject : *object;
        const int32_t action = linkActionOf(linked);
        const int32_t kind = object->GetType(), linkedKind = linked.GetType();
        const bool combination = kind == qoIWCombination;
        flags = kPopShowFormatAndContent;
        if (single) flags |= kPopShowBringSingly;
        if (kind != qoIWControl) flags |= kPopShowSaveAs;
        if (inner || single) flags |= kPopShowSetLink;
        flags |= action == qoSLANone ? kPopCanAddChildPage : kPopCanDeleteLink;
        if (single && linkedKind == qoIWSButton) {
            flags |= kPopShowAggregate;
            const pw::Ref<Button> button = pw::refCast<Button>(linked.Object());
            if (button && !button->IsChildrenAggregated()) flags |= kPopCanAggregate;
        }
        if (linkedKind == qoIWSText) flags |= kPopShowExternalEdit;
        if (action == qoSLALaunchAFile) flags |= kPopShowEditLinked;
        if (!single || combination) flags |= kPopShowCombinate;
        if (!single) flags |= kPopCanCombinate;
        if (single && combination && first->IsCombinationContainer()) flags |= kPopShowSaveAsComponent;
        if (hasEditableTemplate(*object)) flags |= kPopShowEditTemplete;
    }
    s_.popToolFlags = flags;
    raiseEvent("RefreshPopTools");
}

void UI::GetAxisCentres(const layerdeck::qoLayer& oLy, const layerdeck::qoLayer& oLyCurrent, bool bVertical,
                        int32_t& lCentre, int32_t& lCurrentCentre)
{
    const pw::Variant workSpace(int32_t(1));
    const auto centre = [&](const layerdeck::qoLayer& layer) {
        const double edge = bVertical ? layer.Top(workSpace) : layer.left(workSpace);
        const double size = bVertical ? layer.Height() : layer.Width();
        return static_cast<int32_t>(pw::roundHalfEven(edge + size / 2.0));
    };
    lCentre = centre(oLy);
    lCurrentCentre = centre(oLyCurrent);
}

void UI::SelectByArrowKey(int32_t lDirection)
{
    const pw::Ref<layerdeck::qoWorkSpace> ws = s_.workSpace;
    if (!ws || !s_.layer) return;
    const pw::Ref<UI> self(this);
    const pw::Ref<layerdeck::qoLayer> first = ws->FirstSelect();
    if (!first) {
        ws->SelectLayer(s_.layer, true);
        return;
    }
    if (first == s_.layer) {
        if (const pw::Ref<layerdeck::qoLayer> bottom = s_.layer->Children()->Item(pw::Variant(int32_t(0))))
            ws->SelectLayer(bottom, true);
        return;
    }
    const pw::Ref<layerdeck::qoLayer> inner =
        first->IsCombinationContainer() ? ws->FirstSelectedInCombination() : pw::Ref<layerdeck::qoLayer>();
    const pw::Ref<layerdeck::qoLayer> current = inner ? inner : first;
    const pw::Ref<layerdeck::qoLayer> parent = inner ? inner->Parent() : ws->FirstSelectParent();
    if (!parent) return;
    const bool vertical = lDirection == 0 || lDirection == 1;
    const bool towardsSmaller = lDirection == 0 || lDirection == 2;
    pw::Ref<layerdeck::qoLayer> chosen;
    int32_t best = 0;
    for (const pw::Ref<layerdeck::qoLayer>& candidate : parent->Children()->snapshot()) {
        if (candidate == current) continue;
        int32_t centre = 0, currentCentre = 0;
        GetAxisCentres(*candidate, *current, vertical, centre, currentCentre);
        const bool onSide = towardsSmaller ? centre < currentCentre : centre > currentCentre;
        if (!onSide) continue;
        const int32_t distance = std::abs(centre - currentCentre);
        // Child order: the earlier of equally near ones stays.
        if (!chosen || distance < best) {
            chosen = candidate;
            best = distance;
        }
    }
    if (!chosen) return;
    if (inner)
        ws->SelectLayerWithLyInCombination(first, chosen, true);
    else
        ws->SelectLayer(chosen, true);
}

}  // namespace sheetcraft
