// Inserting objects: the insert kinds, the default place, the three insert
// events, and the undo command of an insertion.

#include "sheetcraft/designer/InsertKinds.h"
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/kinds/WsControl.h"

#include "keelbase/core/FlagsOperatorStatic.h"
#include "keelbase/core/ThreadState.h"
#include "keelbase/storage/modSysFuncs.h"
#include "layerdeck/layers/Enums.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"
#include "platform/SystemClipboard.h"
#include "sheetcraft/designer/ContentCommands.h"
#include "sheetcraft/kinds/Button.h"
#include "sheetcraft/kinds/HotArea.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/kinds/SlideShow.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/kinds/WsPlayer.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/WsObjects.h"
#include "sheetcraft/model/modCreator.h"

#include <QPoint>

namespace sheetcraft {

namespace {

constexpr int32_t kInsertedTextWidth = 100, kInsertedTextHeight = 50;
constexpr int32_t kFallbackSide = 100;

pw::Ref<IWSObject> insertedObjectOf(const pw::Ref<layerdeck::qoLayer>& layer)
{
    if (!layer) return {};
    const pw::Variant tag = layer->TagVariant();
    return tag.isObject() ? pw::refCast<IWSObject>(tag.toObject()) : nullptr;
}

pw::Variant dragData(const pw::Ref<pw::Object>& oData, int32_t format)
{
    if (!oData) return {};
    return pw::invoke(oData, QStringLiteral("GetData"), pw::kMethod, {pw::Variant(format)});
}

pw::Ref<IWSObject> createTextObject(int32_t lFrom, const QString& sFile, const pw::Ref<pw::Object>& oData,
                                    int32_t lFormat)
{
    switch (lFrom) {
        case qoWOFromCode:
            return modCreator::NewTextFromString(QStringLiteral("文本"), false, kInsertedTextWidth,
                                                 kInsertedTextHeight);
        case qoWOFromFile:
            if (sFile.isEmpty()) return {};
            return modCreator::NewTextFromFile(sFile, kInsertedTextWidth, kInsertedTextHeight);
        case qoWOFromOleDrag:
            return modCreator::NewTextFromString(dragData(oData, lFormat).toString(),
                                                 lFormat == pw::clipboard::kFormatRichText, kInsertedTextWidth,
                                                 kInsertedTextHeight);
        case qoWOFromAppClipboard: {
            const pw::Ref<Clipboard> clipboard = uiStatic()->ClipBoard();
            return modCreator::NewTextFromString(clipboard->GetSysClipText(),
                                                 clipboard->SysClipType() == pw::clipboard::kFormatRichText,
                                                 kInsertedTextWidth, kInsertedTextHeight);
        }
        default: return {};
    }
}

// The first usable picture of dropped data, errors ignored.
pw::Ref<pw::Picture> droppedPicture(const pw::Ref<pw::Object>& oData)
{
    for (const int32_t format : {pw::clipboard::kFormatDib, pw::clipboard::kFormatMetafilePict,
                                 pw::clipboard::kFormatEnhMetafile, pw::clipboard::kFormatBitmap}) {
        try {
            const pw::Variant v = dragData(oData, format);
            const pw::Ref<pw::Picture> picture = v.isObject() ? pw::refCast<pw::Picture>(v.toObject()) : nullptr;
            if (picture && !picture->size().isEmpty()) return picture;
        } catch (const pw::Error&) {
        }
    }
    return {};
}

// A picture held only in memory is written to an automatic file at the
// next save, which writes changed pictures only.
pw::Ref<IWSObject> heldPicture(const pw::Ref<Picture>& picture)
{
    if (picture->Image()) picture->LetIsChanged(true);
    return picture;
}

pw::Ref<IWSObject> createPictureObject(int32_t lFrom, const QString& sFile, const pw::Ref<pw::Object>& oData)
{
    switch (lFrom) {
        case qoWOFromCode: return modCreator::NewPictureFromImage({});
        case qoWOFromFile: return modCreator::NewPictureFromFile(sFile);
        case qoWOFromOleDrag: return heldPicture(modCreator::NewPictureFromImage(droppedPicture(oData)));
        case qoWOFromAppClipboard:
            return heldPicture(modCreator::NewPictureFromImage(uiStatic()->ClipBoard()->GetSysClipImage()));
        default: return {};
    }
}

}  // namespace

int32_t KindToInsertKind(int32_t lKindCode)
{
    switch (lKindCode) {
        case qoIWSText: return 2;
        case qoIWSPicture: return 3;
        case qoIWSPGif: return 13;
        case qoIWSHotArea: return 4;
        case 12: return 0;
        case qoIWSButton: return 5;
        case qoIWSPPPT: return 6;
        case qoIWSPWord: return 7;
        case qoIWSPExcel: return 8;
        case qoIWSPPdf: return 9;
        case qoIWSPHtml: return 14;
        case qoIWSPFlash: return 10;
        case qoIWSPVideo: return 11;
        case qoIWControl: return 16;
        default: return -1;
    }
}

int32_t InsertKindToKind(int32_t lInsertKind)
{
    switch (lInsertKind) {
        case 2: return qoIWSText;
        case 3: return qoIWSPicture;
        case 4: return qoIWSHotArea;
        case 5: return qoIWSButton;
        case 6: return qoIWSPPPT;
        case 7: return qoIWSPWord;
        case 8: return qoIWSPExcel;
        case 9: return qoIWSPPdf;
        case 10: return qoIWSPFlash;
        case 11: return qoIWSPVideo;
        case 12: return 0;
        case 13: return qoIWSPGif;
        case 14: return qoIWSPHtml;
        case 16: return qoIWControl;
        default: return -1;
    }
}

bool AcceptsEveryKindBit(int32_t lTypeAccept, int32_t lKindBits)
{
    const pw::Ref<keelbase::FlagsOperatorStatic> flags = keelbase::staticInstance<keelbase::FlagsOperatorStatic>();
    pw::Variant bits(flags->CompriseEx(lKindBits));
    if (!bits.array().isSized() || bits.array().ubound() < 0) return true;
    return flags->IsComprise(lTypeAccept, bits);
}

bool ContainerAccepts(const pw::Ref<layerdeck::qoLayer>& oLy, int32_t lKindCode)
{
    const pw::Ref<IWSObject> object = insertedObjectOf(oLy);
    if (!object || !object->IsContainer() || object->GetType() == qoIWCombination) return false;
    return AcceptsEveryKindBit(object->TypeAccept(), lKindCode);
}

namespace {
constexpr int32_t kInsertedPlayerWidth = 280, kInsertedPlayerHeight = 260;

// A player of that kind code; from a file, its Url names the file.
pw::Ref<IWSObject> insertedPlayerRow(int32_t kindCode, int32_t lFrom, const QString& sFile)
{
    auto player = modCreator::NewWsPlayer(kInsertedPlayerWidth, kInsertedPlayerHeight);
    player->Init(kindCode, QString());
    if (lFrom == qoWOFromFile && !sFile.isEmpty()) player->Url()->SetValue(qoSrcFile, sFile);
    return player;
}
}  // namespace

pw::Ref<IWSObject> CreateWsObjectByKind(int32_t lKind, int32_t lFrom, const QString& sFile,
                                        const pw::Ref<pw::Object>& oData, int32_t lFormat)
{
    switch (lKind) {
        case 0:
        case 1:
        case -1: return modCreator::NewButton(100, 40);
        case 2: return createTextObject(lFrom, sFile, oData, lFormat);
        case 3: return createPictureObject(lFrom, sFile, oData);
        case 4: return modCreator::NewHotArea(100, 50);
        case 5: return modCreator::NewButton(100, 30);
        case 6:
            return lFrom == qoWOFromFile ? modCreator::NewPPTFromFile(sFile, kInsertedPlayerWidth, kInsertedPlayerHeight)
                                         : modCreator::NewPPT(kInsertedPlayerWidth, kInsertedPlayerHeight);
        case 7: return insertedPlayerRow(qoIWSPWord, lFrom, sFile);
        case 8: return insertedPlayerRow(qoIWSPExcel, lFrom, sFile);
        case 9: return insertedPlayerRow(qoIWSPPdf, lFrom, sFile);
        case 10: return insertedPlayerRow(qoIWSPFlash, lFrom, sFile);
        case 11: return insertedPlayerRow(qoIWSPVideo, lFrom, sFile);
        case 13: {
            if (lFrom == qoWOFromFile) return modCreator::NewGifPlayer(sFile);
            auto gif = modCreator::NewWsPlayer(kInsertedPlayerWidth, kInsertedPlayerHeight);
            gif->Init(qoIWSPGif, QString());
            return gif;
        }
        case 14: return insertedPlayerRow(qoIWSPHtml, lFrom, sFile);
        case 16: {
            const pw::Ref<WsControl> control = modCreator::NewWsControl(280, 20);
            control->SetRect(0, 0, 200, 20);
            return control;
        }
        default: return {};
    }
}

namespace {

// The layer a default insertion goes under.
pw::Ref<layerdeck::qoLayer> defaultTarget(UI& ui, int32_t code)
{
    const pw::Ref<layerdeck::qoWorkSpace> ws = ui.WorkSpaceObject();
    const pw::Ref<layerdeck::qoLayer> page = ui.Layer();
    const pw::Ref<layerdeck::qoLayer> first = ws ? ws->FirstSelect() : nullptr;
    if (!first) return page;
    if (ContainerAccepts(first, code)) return first->IsAreaVisible() ? first : page;
    const pw::Ref<layerdeck::qoLayer> parent = ws->FirstSelectParent();
    if (ContainerAccepts(parent, code) && parent->IsAreaVisible()) return parent;
    return page;
}

}  // namespace

// The default place inside target: just inside its top-left corner, and
// never above or left of what the work area shows.
QPoint defaultPlaceIn(UI& ui, const pw::Ref<layerdeck::qoLayer>& target)
{
    const int32_t left = target->left(layerdeck::qoPosRtWorkSpace), top = target->Top(layerdeck::qoPosRtWorkSpace);
    int32_t x = left + 1, y = top + 1;
    if (const pw::Ref<layerdeck::qoLayer> parent = target->Parent()) {
        if (x < parent->left(layerdeck::qoPosRtWorkSpace)) x = parent->left(layerdeck::qoPosRtWorkSpace) + 1;
        if (y < parent->Top(layerdeck::qoPosRtWorkSpace)) y = parent->Top(layerdeck::qoPosRtWorkSpace) + 1;
    }
    const pw::Ref<layerdeck::qoWorkSpace> ws = ui.WorkSpaceObject();
    if (const pw::Ref<layerdeck::qoWorkArea> area = ws ? ws->WorkArea() : nullptr) {
        if (x < area->LeftPos()) x = area->LeftPos();
        if (y < area->TopPos()) y = area->TopPos();
    }
    return {x - left, y - top};
}

UI::LayerRef UI::NewWsObject(int32_t lWsType)
{
    if (lWsType == qoIWCombination) return {};
    const LayerRef target = defaultTarget(*this, lWsType);
    if (!target) return {};
    const QPoint at = defaultPlaceIn(*this, target);
    return InsertWsObject(target, at.x(), at.y(), KindToInsertKind(lWsType), qoWOFromCode, {}, {}, 0);
}

UI::LayerRef UI::NewWsObject2(const pw::Ref<IWSObject>& oWsObj)
{
    if (!oWsObj || oWsObj->GetType() == qoIWCombination) return {};
    const LayerRef target = defaultTarget(*this, oWsObj->GetType());
    if (!target) return {};
    const QPoint at = defaultPlaceIn(*this, target);
    return AddWsObjectToLayer(target, oWsObj, at.x(), at.y());
}

namespace {

pw::Ref<layerdeck::qoLayer> appendNamedPart(const pw::Ref<layerdeck::qoLayer>& parent, const pw::Ref<IWSObject>& part,
                                            int32_t l, int32_t t, int32_t w, int32_t h)
{
    const pw::Ref<layerdeck::qoLayer> layer =
        parent->AppendChild(keelbase::modSysFuncs::NewGuidString(), l, t, w, h, false);
    part->SetRect(l, t, w, h);
    part->LetGUID(layer->Name());
    layer->SetTagVariant(pw::Variant(pw::Ref<pw::Object>(part)));
    return layer;
}

}  // namespace

UI::LayerRef UI::InsertWsObject(const LayerRef& oLy, int32_t lLeft, int32_t lTop, int32_t lKind, int32_t lFrom,
                                const QString& sFile, const pw::Ref<pw::Object>& oData, int32_t lFormat)
{
    if (!oLy || !s_.workSpace) return {};
    const pw::Ref<UI> self(this);
    pw::Args before{pw::Variant(pw::Ref<pw::Object>(oLy)), lLeft, lTop, lKind, lFrom, false};
    events_.raise(QStringLiteral("BeforeInsertObject"), before);
    if (before[5].toBool()) return {};
    const pw::Ref<IWSObject> object = CreateWsObjectByKind(lKind, lFrom, sFile, oData, lFormat);
    if (!object) return {};
    pw::Args inserting{pw::Variant(pw::Ref<pw::Object>(oLy)), lLeft, lTop, lKind, lFrom,
                       pw::Variant(pw::Ref<pw::Object>(object))};
    events_.raise(QStringLiteral("InsertObject"), inserting);
    const LayerRef layer = placeNewObject(oLy, object, lLeft, lTop, lKind == 5);
    pw::Args after{pw::Variant(pw::Ref<pw::Object>(oLy)), lLeft, lTop, lKind, lFrom,
                   pw::Variant(pw::Ref<pw::Object>(object)), pw::Variant(pw::Ref<pw::Object>(layer))};
    events_.raise(QStringLiteral("AfterInsertObject"), after);
    return layer;
}

UI::LayerRef UI::AddWsObjectToLayer(const LayerRef& oLy, const pw::Ref<IWSObject>& oWsObj, int32_t lLeft, int32_t lTop)
{
    return placeNewObject(oLy, oWsObj, lLeft, lTop, false);
}

UI::LayerRef UI::placeNewObject(const LayerRef& oLy, const pw::Ref<IWSObject>& oWsObj, int32_t lLeft, int32_t lTop,
                                bool bButtonParts)
{
    if (!oLy || !oWsObj || !s_.workSpace) return {};
    const pw::Ref<UI> self(this);
    const int32_t w = oWsObj->Width() < 1 ? kFallbackSide : oWsObj->Width();
    const int32_t h = oWsObj->Height() < 1 ? kFallbackSide : oWsObj->Height();
    const LayerRef layer = oLy->AppendChild(keelbase::modSysFuncs::NewGuidString(), lLeft, lTop, w, h, false);
    oWsObj->SetRect(layer->left(layerdeck::qoPosRtParent), layer->Top(layerdeck::qoPosRtParent), w, h);
    oWsObj->LetGUID(layer->Name());
    layer->SetTagVariant(pw::Variant(pw::Ref<pw::Object>(oWsObj)));
    LayerRef caption, icon;
    if (bButtonParts) {
        layer->LetCanHittestChildren(false);
        auto picture = modCreator::NewPictureFromImage({});
        icon = appendNamedPart(layer, picture, 5, 5, 18, 16);
        auto text = modCreator::NewTextFromString(QStringLiteral("新按钮"), false, 60, 20);
        text->LetAlignment(1);
        text->LetLineAlignment(1);
        caption = appendNamedPart(layer, text, 23, 3, 60, 20);
        oWsObj->Children()->Add(picture);
        oWsObj->Children()->Add(text);
    }
    if (recordsCommands()) {
        auto command = pw::makeRef<pRDAdd>();
        const pw::Ref<layerdeck::qoLayer> parent = s_.workSpace->FirstSelectParent();
        const QString before =
            s_.workSpace->FirstSelect() && parent ? parent->Children()->SelectedLayers()->GetNamesList(true, ",")
                                                  : QString();
        command->InitOne(self, before, layer->GetInfo(3), oLy->Name(), oWsObj);
        addCommand(command);
    }
    s_.workSpace->SelectLayer(layer, false);
    RedrawLayers(layer);
    if (caption) RedrawLayers(caption);
    if (icon) RedrawLayers(icon);
    s_.workSpace->Layout();
    return layer;
}

}  // namespace sheetcraft
