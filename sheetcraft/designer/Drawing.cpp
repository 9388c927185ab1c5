// Drawing: what each layer records (background, the design frame on the
// root, the object's own content, the grid, the border); nothing here lays
// the work space out.

#include "sheetcraft/designer/UI.h"

#include "layerdeck/layers/Enums.h"
#include "layerdeck/layers/qoLayerMacro.h"
#include "layerdeck/layers/qoLayers.h"
#include "platform/OleColor.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/Url.h"

#include <QFileInfo>

namespace sheetcraft {

namespace {

constexpr uint32_t kGridOleColor = 0x80000012;  // the system's button-text colour
constexpr int32_t kDesignAreaColor = 0xAE9990;  // RGB 144, 153, 174
constexpr int32_t kWhite = 0xFFFFFF;

bool isLinkedObject(IWSObject& object)
{
    const pw::Ref<SuperLink> link = object.SuperLink();
    return link && link->Action() > 0;
}

// Kinds that show no border in view mode.
bool framelessInView(int32_t kind)
{
    return kind == qoIWSHotArea || kind == qoIWSButton || kind == qoIWSPGif || kind == qoIWCombination;
}

}  // namespace

void UI::recordGrid(layerdeck::qoLayerMacro& list)
{
    const int32_t color = static_cast<int32_t>(pw::translateOleColor(kGridOleColor).value_or(0));
    list.DrawGrid(color, 0, 0, -1, -1, 10, 10, -1, -1, -1);
}

void UI::recordDesignFrame()
{
    const pw::Ref<layerdeck::qoLayer> root = s_.workSpace->Layer();
    const int32_t l = s_.layer->left(layerdeck::qoPosRtWorkSpace), t = s_.layer->Top(layerdeck::qoPosRtWorkSpace);
    const int32_t w = s_.layer->Width(), h = s_.layer->Height();
    const pw::Ref<layerdeck::qoLayerMacro> list = root->Macros(layerdeck::qoMAWNormarl, false);
    list->DrawBackGround(0, 0, -1, -1, kDesignAreaColor, -1, -1, -1);
    list->DrawBackGround(l + w, t + 5, 5, h, 0, -1, -1, -1);
    list->DrawBackGround(l + 5, t + h, w, 5, 0, -1, -1, -1);
    list->DrawFrame(l - 1, t - 1, w + 2, h + 2, 0, 1, 0, 15, -1, -1, -1);
    list->DrawLinePlus(l - 5, t - 5, l + 100, t - 5, 2, 2, kWhite, 18, 20, -1, -1, -1);
    list->DrawLinePlus(l - 5, t - 5, l - 5, t + 100, 2, 2, kWhite, 18, 20, -1, -1, -1);
    list->DrawString(QStringLiteral("设计区"), QStringLiteral("宋体"), 12.0, 1, kWhite, 0, 0, double(l - 5),
                     double(t - 20), 50.0, 20.0, -1, -1, -1, -1);
}

void UI::RedrawLayers(const pw::Ref<layerdeck::qoLayer>& oLayer)
{
    if (oLayer) {
        redrawOneLayer(oLayer);
        return;
    }
    // With no layer the selection decides: the page layer when nothing or
    // the page itself is selected, else the inner layer of a group, else
    // every selected sibling in list order.
    std::vector<pw::Ref<layerdeck::qoLayer>> targets;
    const pw::Ref<layerdeck::qoWorkSpace> ws = s_.workSpace;
    const pw::Ref<layerdeck::qoLayer> first = ws ? ws->FirstSelect() : pw::Ref<layerdeck::qoLayer>();
    if (!first || first == s_.layer) {
        targets.push_back(s_.layer);
    } else if (const pw::Ref<layerdeck::qoLayer> inner = ws->FirstSelectedInCombination()) {
        targets.push_back(inner);
    } else if (const pw::Ref<layerdeck::qoLayer> parent = ws->FirstSelectParent()) {
        // Taken before drawing: an object's hooks may change the selection.
        const pw::Ref<layerdeck::qoLayers> selected = parent->Children()->SelectedLayers();
        for (int32_t i = 0; i < selected->Count(); ++i) targets.push_back(selected->Item(pw::Variant(i)));
    }
    for (const pw::Ref<layerdeck::qoLayer>& target : targets)
        if (target) redrawOneLayer(target);
}

void UI::redrawOneLayer(const pw::Ref<layerdeck::qoLayer>& layer)
{
    const pw::Ref<pw::Object> ui(this);
    layer->ClearMacros();
    const bool isPageLayer = layer == s_.layer;
    const pw::Ref<IWSObject> object =
        isPageLayer ? (s_.page ? s_.page->Image() : pw::Ref<IWSObject>())
                    : pw::refCast<IWSObject>(layer->TagVariant().isObject() ? layer->TagVariant().toObject()
                                                                             : pw::Ref<pw::Object>());
    if (!object) return;
    const bool linked = isLinkedObject(*object);
    const bool design = s_.editMode != qoView;
    const auto normal = layer->Macros(layerdeck::qoMAWNormarl, false);
    const auto recordTo = [&](bool alsoHover, auto&& draw) {
        draw(*normal);
        if (alsoHover) draw(*layer->Macros(layerdeck::qoMAWMouseTrack, false));
    };

    if (object->BackColor() == -1) {
        layer->LetBackStyle(layerdeck::qoBackStyleTransParent);
    } else {
        layer->LetBackStyle(layerdeck::qoBackStyleOpaque);
        recordTo(linked, [&](layerdeck::qoLayerMacro& list) { list.DrawBackGround(0, 0, -1, -1, object->BackColor()); });
    }
    if (isPageLayer && design) {
        s_.workSpace->Layer()->ClearMacros();
        recordDesignFrame();
    }
    if (const pw::Ref<IWsObjectEvents> hooks = object->Events()) hooks->DrawOnUI(ui, layer, s_.editMode);
    if (isPageLayer && design && s_.drawGrid) recordGrid(*normal);
    const auto border = [&](layerdeck::qoLayerMacro& list) {
        list.DrawFrame(0, 0, layer->Width(), layer->Height(), object->BorderStyle(), object->BorderWidth(),
                       object->BorderColor(), 15);
    };
    if (design) {
        if (object->BorderWidth() > 0) border(*normal);
    } else if (!framelessInView(object->GetType()) && object->BorderWidth() >= 1) {
        recordTo(linked, border);
    }
}

void UI::SetLinkTooltip(const pw::Ref<IWSObject>& oWsObj, const pw::Ref<layerdeck::qoLayer>& oLayer)
{
    const pw::Ref<SuperLink> link = oWsObj->SuperLink();
    const int32_t action = link ? link->Action() : qoSLANone;
    if (s_.editMode == qoView) {
        oLayer->LetMousePointer(action > 0 ? layerdeck::qoMPHand : layerdeck::qoMPDefault);
        return;
    }
    QString text;
    const auto line = [&](const QString& s) { text += s + QStringLiteral("\r\n"); };
    const pw::Ref<Url> url = oWsObj->Url();
    if (url && !url->value().isEmpty()) line(QStringLiteral("模板地址:") + url->value());
    switch (action) {
        case qoSLAPrev: line(QStringLiteral("回上一页")); break;
        case qoSLALaunchAFile:
            if (!s_.isPreplay) {
                const QString address = link->Url() ? link->Url()->value() : QString();
                const QString hint = address.endsWith(QStringLiteral(".pg"), Qt::CaseInsensitive)
                                         ? QStringLiteral("提示：按住 Shift 并单击鼠标，以在新窗口中编辑所链接接的页面")
                                         : QStringLiteral("提示：按住 Shift 并单击鼠标，打开该文档编辑或预览");
                line(hint + QStringLiteral("\r\n地址：") + address);
                // Only a local absolute path names a file; nothing is
                // resolved against the working folder.
                if (!namesLocalFile(address) || !QFileInfo(address).isFile())
                    line(QStringLiteral("警告：链接的文件可能不存在！"));
            }
            break;
        case qoSLAClose:
            line(uiStatic()->IsTansyVersion() ? QStringLiteral("关闭Folioscope") : QStringLiteral("关闭Pagewright"));
            break;
        case qoSLANewPage: line(QStringLiteral("新建页面文件")); break;
        case qoSLAPreplay: line(QStringLiteral("执行一次预演")); break;
        default: break;
    }
    if (text.isEmpty()) {
        oLayer->LetMousePointer(layerdeck::qoMPDefault);
        oLayer->LetTooltipTitle({});
        oLayer->LetTooltipText({});
    } else {
        oLayer->LetMousePointer(layerdeck::qoMPHand);
        oLayer->LetTooltipTitle(QStringLiteral("资源及超级链接概况"));
        oLayer->LetTooltipText(text);
    }
}

void UI::LetDrawGrid(bool value)
{
    if (s_.editMode == qoView) return;
    s_.drawGrid = value;
    if (!s_.workSpace) return;
    RedrawLayers(s_.layer);
    s_.workSpace->Layout();
}

}  // namespace sheetcraft
