#include "sheetcraft/kinds/SlideShow.h"

#include "sheetcraft/kinds/HookArgs.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/IDesigner.h"
#include "sheetcraft/model/KindRegistry.h"
#include "sheetcraft/model/PersistFields.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/WsObjectMembers.h"
#include "sheetcraft/model/WsObjects.h"
#include "sheetcraft/model/pPropChanges.h"

#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/layers/qoLayerMacro.h"
#include "platform/Binding.h"
#include "platform/Error.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace sheetcraft {

namespace {
void describeSlideShow(IWSObject& object, KindFields& out)
{
    auto& show = dynamic_cast<PPT&>(object);
    out.flag("loaded", show.Loaded());
    out.integer("playMode", show.PlayMode());
    out.integer("seconds", show.PlayTimePerPage());
    out.text("slideIds", show.SlideIds());
    out.text("slidesShown", show.SlideIDsToDisplay());
    const pw::Ref<cImageList> list = show.ImageList();
    out.integer("current", list->CurrentIndex());
    QStringList slides;
    for (const SlideEntry& e : list->entries())
        slides << QStringLiteral("%1:%2:%3:%4")
                      .arg(e.id)
                      .arg(slideFileName(e.image), slideFileName(e.smallImage), flagText(e.visible));
    out.plain("slides", slides.join(u','));
}

const KindRegistration slideShowKind{{.name = "PPT", .make = makeKind<PPT>, .describe = describeSlideShow}};

enum ShowFrameField {
    kShowBackColor = 1,
    kShowBorderColor,
    kShowBorderWidth,
    kShowBorderStyle,
    kShowLeft,
    kShowTop,
    kShowWidth,
    kShowHeight
};
enum ShowPlayField { kShowLoaded, kShowPlayMode, kShowSeconds, kShowSlideIds, kShowSlidesShown };

constexpr int kShowIconSize = 32;
constexpr int32_t kShowSourceOrigin = 7;

void refuseSlideBar(const QString& value)
{
    if (value.contains(u'|')) pw::raise(pw::err::kInvalidCall, QStringLiteral("PPT"));
}

// A page of a presentation on a grey window: our own drawing.
pw::Ref<pw::Picture> buildPresentationIcon()
{
    QImage image(kShowIconSize, kShowIconSize, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    QPainter p(&image);
    p.fillRect(2, 4, 28, 22, QColor(192, 192, 192));
    p.fillRect(4, 6, 24, 18, QColor(255, 255, 255));
    p.fillRect(6, 8, 20, 4, QColor(196, 72, 0));
    p.fillRect(6, 14, 9, 8, QColor(0, 0, 160));
    p.fillRect(17, 14, 9, 2, QColor(128, 128, 128));
    p.fillRect(17, 18, 9, 2, QColor(128, 128, 128));
    p.fillRect(14, 26, 4, 3, QColor(128, 128, 128));
    p.fillRect(9, 29, 14, 2, QColor(64, 64, 64));
    p.end();
    return pw::Picture::fromImage(image);
}
}  // namespace

pw::Ref<pw::Picture> presentationIcon()
{
    // Kept to the end of the process, as the missing-picture mark is.
    static const auto* const icon = new pw::Ref<pw::Picture>(buildPresentationIcon());
    return *icon;
}

PPT::PPT()
{
    modMain::RegisterLibrary();
    rec_.type = qoIWSPPPT;
    rec_.borderWidth = 1;
    rec_.url = pw::makeRef<sheetcraft::Url>();
    rec_.url->SetValue(qoSrcFile, QString());
    rec_.imageList = pw::makeRef<cImageList>();
    GUID();
}

PPT::~PPT()
{
    if (rec_.children) rec_.children->disown(this);
}

pw::Ref<cImageList> PPT::ImageList()
{
    if (!rec_.imageList) rec_.imageList = pw::makeRef<cImageList>();
    return rec_.imageList;
}

void PPT::LetSlideIds(const QString& value)
{
    refuseSlideBar(value);
    rec_.slideIds = value;
}

void PPT::LetSlideIDsToDisplay(const QString& value)
{
    refuseSlideBar(value);
    rec_.slideIDsToDisplay = value;
}

void PPT::Rebirth(const pw::Ref<PPT>& r)
{
    if (!r) return;
    r->Url();
    r->SuperLink();
    r->Children();
    r->ImageList();
    r->GUID();
    if (rec_.children) rec_.children->disown(this);
    rec_ = r->rec_;
}

pw::Ref<IWSObject> PPT::Clone(bool bShallow)
{
    if (!bShallow) return deepClone<IWSObject>(*this);
    auto copy = pw::makeRef<PPT>();
    GUID();
    copy->rec_ = rec_;
    copy->rec_.children = Children()->Clone(true);
    copy->rec_.children->claim(copy.get());
    copy->rec_.superLink = SuperLink()->Clone(true);
    copy->rec_.superLink->SetUrl(copy->rec_.superLink->Url()->Clone(true));
    copy->rec_.url = Url()->Clone(true);
    copy->rec_.imageList = ImageList()->Clone(true);
    return copy;
}

void PPT::Rebirth2(const pw::Ref<IWSObject>& r, int32_t lParts)
{
    if (!r) return;
    auto other = pw::refCast<PPT>(r);
    if (!other) {
        iwsObjectStatic()->Rebirth(pw::Ref<IWSObject>(this), r, lParts);
        return;
    }
    const SlideShowRecord& from = other->rec_;
    if (lParts & qoWOCPartSize) {
        rec_.width = from.width;
        rec_.height = from.height;
    }
    if (lParts & qoWOCPartPosition) {
        rec_.left = from.left;
        rec_.top = from.top;
    }
    if (lParts & qoWOCPartStyle) {
        rec_.backColor = from.backColor;
        rec_.borderColor = from.borderColor;
        rec_.borderWidth = from.borderWidth;
        rec_.borderStyle = from.borderStyle;
        rec_.playMode = from.playMode;
        rec_.playTimePerPage = from.playTimePerPage;
    }
    if (lParts & qoWOCPartContent) {
        Url()->Rebirth(other->Url());
        rec_.loaded = from.loaded;
        rec_.slideIds = from.slideIds;
        rec_.slideIDsToDisplay = from.slideIDsToDisplay;
        rec_.imageList = other->ImageList();
    }
    if (lParts & qoWOCPartSuperLink) SuperLink()->Rebirth(other->SuperLink());
}

pw::Ref<pPropChanges> PPT::CompareChanges(const pw::Ref<IWSObject>&, bool)
{
    auto set = pw::makeRef<pPropChanges>();
    set->SetWsObj(pw::Ref<IWSObject>(this));
    return set;
}

void PPT::DrawOnUI(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>& oLy, int32_t lEditMode)
{
    if (lEditMode != qoNew && lEditMode != qoEdit) return;
    layerdeck::qoLayer& layer = hooks::layer(oLy);
    const pw::Ref<layerdeck::qoLayerMacro> list = layer.Macros(layerdeck::qoMAWNormarl, false);
    using V = pw::Variant;
    const V appendAt(-1);
    if (Url()->value().isEmpty()) {
        list->DrawPicture(presentationIcon(), 1, 1, -1, -1, false, -2, -1, appendAt, appendAt, appendAt);
        return;
    }
    // In 64 bits: a page file may give any border width.
    const int64_t w = int64_t(layer.Width()) - 2 * int64_t(rec_.borderWidth);
    const int64_t h = int64_t(layer.Height()) - 2 * int64_t(rec_.borderWidth);
    const pw::Ref<pw::Picture> first = ImageList()->GetImageO(0);
    pw::Ref<pw::Picture> thumbnail;
    int32_t tw = 0, th = 0;
    if (first && !first->size().isEmpty() && w > 0 && h > 0 && w <= INT32_MAX && h <= INT32_MAX) {
        // A metafile is played at the size shown; a bitmap is scaled to it.
        thumbnail =
            pw::Picture::fromImage(first->imageAt(QSize(int(w), int(h)))
                                       .scaled(int(w), int(h), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        tw = int32_t(w);
        th = int32_t(h);
    }
    list->DrawPicture2(thumbnail, 1, 1, tw, th, kShowSourceOrigin, kShowSourceOrigin, -1, appendAt, appendAt, appendAt);
}

void PPT::AfterLoad(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>&)
{
    if (hooks::designer(oUI).EditMode() == qoEdit) ImageList()->LoadIt(oUI);
}

QString PPT::ClassName() { return QStringLiteral("Sheetcraft.PPT"); }

void PPT::WriteProperties(pw::Ref<pw::IProperties>& op, pw::Variant&)
{
    const QStringList frame{
        QString::number(qoIWSPPPT),        QString::number(rec_.backColor),   QString::number(rec_.borderColor),
        QString::number(rec_.borderWidth), QString::number(rec_.borderStyle), QString::number(rec_.left),
        QString::number(rec_.top),         QString::number(rec_.width),       QString::number(rec_.height)};
    const QStringList play{flagText(rec_.loaded), QString::number(rec_.playMode), QString::number(rec_.playTimePerPage),
                           rec_.slideIds, rec_.slideIDsToDisplay};
    const QStringList lock{rec_.templete, QString::number(rec_.lockMode), QString::number(rec_.tagLockMode)};
    op->WriteProperty(QStringLiteral("0"), pw::Variant(frame.join(u'|')));
    op->WriteProperty(QStringLiteral("1"), pw::Variant(Url()));
    op->WriteProperty(QStringLiteral("2"), pw::Variant(SuperLink()));
    op->WriteProperty(QStringLiteral("3"), pw::Variant(play.join(u'|')));
    op->WriteProperty(QStringLiteral("4"), pw::Variant(ImageList()));
    op->WriteProperty(QStringLiteral("5"), pw::Variant(GUID()));
    op->WriteProperty(QStringLiteral("6"), pw::Variant(lock.join(u'|')));
}

void PPT::ReadProperties(pw::Ref<pw::IProperties>& op, pw::Variant&)
{
    const RecordFields frame(op, QStringLiteral("0"));
    frame.lenient(kShowBackColor, rec_.backColor);
    frame.lenient(kShowBorderColor, rec_.borderColor);
    frame.lenient(kShowBorderWidth, rec_.borderWidth);
    frame.strict(kShowBorderStyle, rec_.borderStyle);
    frame.lenient(kShowLeft, rec_.left);
    frame.lenient(kShowTop, rec_.top);
    frame.lenient(kShowWidth, rec_.width);
    frame.lenient(kShowHeight, rec_.height);
    QString guid;
    readText(op, QStringLiteral("5"), guid);
    const Reader reader{u"PPT", guid};
    readObject(op, QStringLiteral("1"), rec_.url, reader);
    readObject(op, QStringLiteral("2"), rec_.superLink, reader);
    const RecordFields play(op, QStringLiteral("3"));
    play.flag(kShowLoaded, rec_.loaded);
    play.lenient(kShowPlayMode, rec_.playMode);
    play.lenient(kShowSeconds, rec_.playTimePerPage);
    play.text(kShowSlideIds, rec_.slideIds);
    play.text(kShowSlidesShown, rec_.slideIDsToDisplay);
    readObject(op, QStringLiteral("4"), rec_.imageList, reader);
    if (!guid.isEmpty()) LetGUID(guid);
    QString lock;
    readText(op, QStringLiteral("6"), lock);
    if (!lock.isEmpty()) {
        const RecordFields lockFields(lock);
        lockFields.text(0, rec_.templete);
        lockFields.lenient(1, rec_.lockMode);
        lockFields.lenient(2, rec_.tagLockMode);
    }
}

const pw::MemberTable* PPT::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table =
        pw::permanentTable(iwsObjectMembers<PPT>()
                               .get("ImageList", member(&PPT::ImageList))
                               .let("ImageList", member(&PPT::SetImageList))
                               .set("ImageList", member(&PPT::SetImageList))
                               .get("Loaded", member(&PPT::Loaded))
                               .let("Loaded", member(&PPT::LetLoaded))
                               .get("PlayMode", member(&PPT::PlayMode))
                               .let("PlayMode", member(&PPT::LetPlayMode))
                               .get("PlayTimePerPage", member(&PPT::PlayTimePerPage))
                               .let("PlayTimePerPage", member(&PPT::LetPlayTimePerPage))
                               .get("SlideIds", member(&PPT::SlideIds))
                               .let("SlideIds", member(&PPT::LetSlideIds))
                               .get("SlideIDsToDisplay", member(&PPT::SlideIDsToDisplay))
                               .let("SlideIDsToDisplay", member(&PPT::LetSlideIDsToDisplay)));
    return &table;
}

}  // namespace sheetcraft
