#include "sheetcraft/kinds/WsPlayer.h"

#include "sheetcraft/kinds/HookArgs.h"
#include "sheetcraft/kinds/IWSPlayer.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/IDesigner.h"
#include "sheetcraft/model/KindRegistry.h"
#include "sheetcraft/model/PersistFields.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/WsObjectMembers.h"
#include "sheetcraft/model/pPropChanges.h"

#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/layers/qoLayerMacro.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/Error.h"

#include <QFileInfo>

namespace sheetcraft {

namespace {
void describePlayer(IWSObject& object, KindFields& out)
{
    auto& player = dynamic_cast<WsPlayer&>(object);
    const QString word = playerKindWord(player.GetType());
    out.plain("player", word.isEmpty() ? QString::number(player.GetType()) : word);
    out.integer("animationMode", player.AnimationMode());
}

constexpr const char* kPlayerAlsoMadeAs[] = {"WsObjInIE", "Sheetcraft.WsObjInIE", "Sheetwork.WsObjInIE", nullptr};
const KindRegistration playerKind{{.name = "WsPlayer",
                                   .make = makeKind<WsPlayer>,
                                   .describe = describePlayer,
                                   .alsoMadeAs = kPlayerAlsoMadeAs,
                                   .refusedName = "Sheetwork.WsPlayer"}};

const pw::ClassRegistration playerInterfaceClass{"Sheetcraft", "IWSPlayer",
                                                 [] { return pw::Ref<pw::Object>(pw::makeRef<IWSPlayer>()); }};

enum PlayerOldField {
    kPlayerOldType,
    kPlayerOldBackColor,
    kPlayerOldBorderColor,
    kPlayerOldBorderWidth,
    kPlayerOldBorderStyle,
    kPlayerOldLeft,
    kPlayerOldTop,
    kPlayerOldWidth,
    kPlayerOldHeight
};

constexpr int32_t kPlayerMaskTopLeft = -2;
}  // namespace

QString playerKindWord(int32_t kindCode)
{
    switch (kindCode) {
        case qoIWSPGif: return QStringLiteral("Gif");
        case qoIWSPWord: return QStringLiteral("Word");
        case qoIWSPExcel: return QStringLiteral("Excel");
        case qoIWSPPdf: return QStringLiteral("Pdf");
        case qoIWSPHtml: return QStringLiteral("Html");
        case qoIWSPFlash: return QStringLiteral("Flash");
        case qoIWSPVideo: return QStringLiteral("Video");
        default: return {};
    }
}

pw::Ref<layerdeck::qoLayer> IWSPlayer::Layer() { return {}; }

const pw::MemberTable* IWSPlayer::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .method("LoadFile", member(&IWSPlayer::LoadFile))
                                                                 .method("Unload", member(&IWSPlayer::Unload))
                                                                 .method("Move", member(&IWSPlayer::Move))
                                                                 .get("Visible", member(&IWSPlayer::Visible))
                                                                 .let("Visible", member(&IWSPlayer::LetVisible))
                                                                 .get("Layer", member(&IWSPlayer::Layer))
                                                                 .let("Layer", member(&IWSPlayer::SetLayer))
                                                                 .set("Layer", member(&IWSPlayer::SetLayer)));
    return &table;
}

WsPlayer::WsPlayer() : WsObjectKind(0) {}

WsPlayer::~WsPlayer() = default;

void WsPlayer::Init(int32_t lType, const QString& sFile)
{
    WsObject()->SetType(lType);
    if (!sFile.isEmpty()) Url()->SetValue(qoSrcFile, sFile);
}

void WsPlayer::Rebirth(const pw::Ref<WsPlayer>& r)
{
    if (!r) return;
    SetWsObject(r->WsObject());
    animationMode_ = r->animationMode_;
}

pw::Ref<IWSObject> WsPlayer::Clone(bool bShallow)
{
    if (!bShallow) return deepClone<IWSObject>(*this);
    auto copy = pw::makeRef<WsPlayer>();
    copy->animationMode_ = animationMode_;
    copy->SetWsObject(pw::refCast<WsObjectCore>(WsObject()->Clone(true)));
    return copy;
}

void WsPlayer::Rebirth2(const pw::Ref<IWSObject>& r, int32_t lParts)
{
    if (!r) return;
    auto other = pw::refCast<WsPlayer>(r);
    if (!other) {
        iwsObjectStatic()->Rebirth(pw::Ref<IWSObject>(this), r, lParts);
        return;
    }
    const pw::Ref<WsObjectCore> from = other->WsObject();
    if (lParts & qoWOCPartSize) {
        LetWidth(from->Width());
        LetHeight(from->Height());
    }
    if (lParts & qoWOCPartPosition) {
        LetLeft(from->Left());
        LetTop(from->Top());
    }
    if (lParts & qoWOCPartStyle) {
        LetBackColor(from->BackColor());
        LetBorderColor(from->BorderColor());
        LetBorderWidth(from->BorderWidth());
        LetBorderStyle(from->BorderStyle());
    }
    if (lParts & qoWOCPartContent) Url()->Rebirth(from->Url());
    if (lParts & qoWOCPartSuperLink) SuperLink()->Rebirth(from->SuperLink());
}

pw::Ref<pPropChanges> WsPlayer::CompareChanges(const pw::Ref<IWSObject>& oWsObj, bool bOnlyFormat)
{
    auto other = pw::refCast<WsPlayer>(oWsObj);
    if (!other) pw::raise(pw::err::kTypeMismatch, QStringLiteral("WsPlayer.CompareChanges"));
    return WsObject()->CompareChanges(other->WsObject(), bOnlyFormat);
}

void WsPlayer::DrawOnUI(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>& oLy, int32_t lEditMode)
{
    if (lEditMode == qoView) return;
    layerdeck::qoLayer& layer = hooks::layer(oLy);
    const pw::Ref<layerdeck::qoLayerMacro> list = layer.Macros(layerdeck::qoMAWNormarl, false);
    const pw::Variant append(-1);
    const int32_t type = GetType();
    const QString file = Url()->value();
    const int32_t w = layer.Width(), h = layer.Height();
    if (type == qoIWSPGif && !file.isEmpty() && namesLocalFile(file) && QFileInfo(file).isFile() && w > 2 && h > 2) {
        // The first frame, scaled into the layer inside a one-pixel margin.
        if (const pw::Ref<pw::Picture> gif = pw::Picture::loadFile(file); gif && !gif->size().isEmpty()) {
            // A metafile is played at the size shown; a bitmap is scaled to it.
            const auto frame =
                pw::Picture::fromImage(gif->imageAt(QSize(w - 2, h - 2))
                                           .scaled(w - 2, h - 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            list->DrawPicture2(frame, 1, 1, w - 2, h - 2, 0, 0, kPlayerMaskTopLeft, append, append, append);
        }
    }
    // A kind code none of the seven has: "Player" and its code.
    QString word = playerKindWord(type);
    if (word.isEmpty()) word = QStringLiteral("Player %1").arg(type);
    const QString caption = word + (file.isEmpty() ? QStringLiteral(": None") : QStringLiteral(": ") + file);
    list->DrawString(caption, QStringLiteral("Arial"), 12, 1, 0, 0, 0, 1, 1, w, h, -1, append, append, append);
}

void WsPlayer::AfterLoad(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy)
{
    const int32_t type = GetType();
    if (type != qoIWSPGif && type != qoIWSPFlash) return;
    IDesigner& designer = hooks::designer(oUI);
    // A work space that is not the layer library's paints by itself.
    const auto ws = pw::refCast<layerdeck::qoWorkSpace>(designer.WorkSpace());
    if (!ws) return;
    if (animationMode_ <= 0 || ws->AutoPaint()) {
        // A shown GIF has no player but its animation layer's, so it plays
        // on one wherever it lies, covered or not; AnimationMode stays as
        // the page stored it. The page window then draws around it.
        const pw::Ref<IUIHost> host = type == qoIWSPGif ? designer.Host() : nullptr;
        if (designer.EditMode() != qoView || !host || !host->Object()) return;
        ws->LetAutoPaint(false);
    }
    hooks::layer(oLy).LetIsAnimationLayer(true);
}

void WsPlayer::PlAfterLoad(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>& oPl)
{
    hooks::addRow(hooks::grid(oPl), hooks::kNameRow, qoPTString, QStringLiteral("该文本的名称"), hooks::kMiscCategory,
                  Name());
}

void WsPlayer::PlPropertyChanged(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy,
                                 const pw::Ref<pw::Object>& property)
{
    hooks::applyRename(oUI, oLy, property, *this);
}

QString WsPlayer::ClassName() { return QStringLiteral("Sheetcraft.WsPlayer"); }

void WsPlayer::WriteProperties(pw::Ref<pw::IProperties>& op)
{
    op->WriteProperty(QStringLiteral("0"), pw::Variant(WsObject()));
    op->WriteProperty(QStringLiteral("1"), pw::Variant(animationMode_));
    writeVersion(op);
}

void WsPlayer::ReadProperties(pw::Ref<pw::IProperties>& op)
{
    if (readVersion(op) != 1) {
        readOlderLayout(op);
        return;
    }
    pw::Ref<WsObjectCore> base;
    readObject(op, QStringLiteral("0"), base, Reader{u"WsPlayer", {}});
    if (base) SetWsObject(std::move(base));
    animationMode_ = -1;
    readLong(op, QStringLiteral("1"), animationMode_);
    if (!op->Contains(pw::Variant(QStringLiteral("1")))) animationMode_ = -1;
}

void WsPlayer::readOlderLayout(pw::Ref<pw::IProperties>& op)
{
    const pw::Ref<WsObjectCore> base = WsObject();
    const RecordFields f(op, QStringLiteral("0"));
    int32_t type = base->GetType();
    f.lenient(kPlayerOldType, type);
    base->SetType(type);
    int32_t backColor = base->BackColor(), borderColor = base->BorderColor(), borderWidth = base->BorderWidth();
    int32_t borderStyle = base->BorderStyle();
    int32_t left = base->Left(), top = base->Top(), width = base->Width(), height = base->Height();
    f.lenient(kPlayerOldBackColor, backColor);
    f.lenient(kPlayerOldBorderColor, borderColor);
    f.lenient(kPlayerOldBorderWidth, borderWidth);
    f.strict(kPlayerOldBorderStyle, borderStyle);
    f.lenient(kPlayerOldLeft, left);
    f.lenient(kPlayerOldTop, top);
    f.lenient(kPlayerOldWidth, width);
    f.lenient(kPlayerOldHeight, height);
    base->LetBackColor(backColor);
    base->LetBorderColor(borderColor);
    base->LetBorderWidth(borderWidth);
    base->LetBorderStyle(borderStyle);
    base->SetRect(left, top, width, height);

    const Reader reader{u"WsPlayer", {}};
    pw::Ref<sheetcraft::Url> url;
    readObject(op, QStringLiteral("1"), url, reader);
    if (url) base->SetUrl(url);
    pw::Ref<sheetcraft::SuperLink> link;
    readObject(op, QStringLiteral("2"), link, reader);
    if (link) base->SetSuperLink(link);
    QString guid, lock;
    readText(op, QStringLiteral("3"), guid);
    // The GUID and template go into the base's joined record: a "|" keeps them.
    if (!guid.isEmpty() && !guid.contains(u'|')) base->LetGUID(guid);
    readText(op, QStringLiteral("4"), lock);
    if (!lock.isEmpty()) {
        const RecordFields lockFields(lock);
        QString templete = base->Templete();
        int32_t lockMode = base->LockMode(), tagLockMode = base->TagLockMode();
        lockFields.text(0, templete);
        lockFields.lenient(1, lockMode);
        lockFields.lenient(2, tagLockMode);
        base->LetTemplete(templete);
        base->LetLockMode(lockMode);
        base->LetTagLockMode(tagLockMode);
    }
}

const pw::MemberTable* WsPlayer::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table =
        pw::permanentTable(iwsObjectMembers<WsPlayer>()
                               .get("AnimationMode", member(&WsPlayer::AnimationMode))
                               .let("AnimationMode", member(&WsPlayer::LetAnimationMode)));
    return &table;
}

}  // namespace sheetcraft
