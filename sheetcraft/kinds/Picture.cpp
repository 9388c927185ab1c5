#include "sheetcraft/kinds/Picture.h"

#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/IDesigner.h"
#include "sheetcraft/model/KindRegistry.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/PersistFields.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/WsObjectMembers.h"
#include "sheetcraft/model/WsObjects.h"
#include "sheetcraft/model/pPropChanges.h"

#include "keelbase/core/Paths.h"
#include "keelbase/storage/modSysFuncs.h"
#include "platform/Dispatch.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sheetcraft {

namespace {
QString joined(std::initializer_list<int32_t> values, char16_t separator)
{
    QString out;
    for (int32_t v : values) {
        if (!out.isEmpty()) out += separator;
        out += QString::number(v);
    }
    return out;
}

void describePicture(IWSObject& object, KindFields& out)
{
    auto& picture = dynamic_cast<Picture&>(object);
    const pw::Ref<pw::Picture> image = picture.Image();
    const QSize size = image ? image->size() : QSize();
    out.plain("image", size.isEmpty() ? QStringLiteral("none") : joined({size.width(), size.height()}, u'x'));
    out.integer("layout", picture.LayoutMode());
    out.flag("mask", picture.ClearMask());
    out.plain("sourceRect",
              joined({picture.SourceX(), picture.SourceY(), picture.SourceWidth(), picture.SourceHeight()}, u','));
}

const KindRegistration pictureKind{{.name = "Picture", .make = makeKind<Picture>, .describe = describePicture}};

constexpr int32_t kPathFileAccessError = 75;
constexpr int32_t kPathNotFound = 76;
constexpr int kJpegQuality = 100;

// Positions of record "0" (field 0 is always the kind code) and "3".
enum FrameField { kBackColor = 1, kBorderColor, kBorderWidth, kBorderStyle, kLeft, kTop, kWidth, kHeight };
enum SourceField { kClearMask, kLayoutMode, kSourceWidth, kSourceHeight, kSourceX, kSourceY };

// The provider of the designer's page, else the process-wide one. A
// designer without the designer interface is asked for its Page by name.
pw::Ref<DataProvider> providerOfDesigner(const pw::Ref<pw::Object>& oUI)
{
    if (oUI) {
        const auto designer = pw::refCast<IDesigner>(oUI);
        const auto page = designer
                              ? designer->Page()
                              : pw::refCast<Page>(pw::invoke(oUI, QStringLiteral("Page"), pw::kPropertyGet).toObject());
        if (page && page->DataProvider()) return page->DataProvider();
    }
    return uiStatic()->DataProvider();
}

// A negative value stores 0; one beyond the last pixel is ignored.
void letSourceOffset(int32_t& field, int32_t value, int32_t sourceSize)
{
    if (value < 0)
        field = 0;
    else if (value <= sourceSize - 1)
        field = value;
}

// Only a regular file directly inside the auto folder, and not the file the
// picture now names, is an automatic file this picture may delete.
bool isOwnReplacedFile(const QString& file, const QString& autopath, const QString& current)
{
    if (!isFileInAutoFolder(file, autopath)) return false;
    return current.isEmpty() || QFileInfo(current).canonicalFilePath() != QFileInfo(file).canonicalFilePath();
}
}  // namespace

Picture::Picture()
{
    modMain::RegisterLibrary();
    rec_.type = qoIWSPicture;
}

Picture::~Picture()
{
    dropRemoteFetch();
    if (rec_.children) rec_.children->disown(this);
}

pw::Ref<sheetcraft::Url> Picture::SavedUrl()
{
    if (!rec_.savedUrl) rec_.savedUrl = pw::makeRef<sheetcraft::Url>();
    return rec_.savedUrl;
}

void Picture::SetImage(const pw::Ref<pw::Picture>& value)
{
    rec_.sourceWidth = rec_.sourceHeight = 0;
    rec_.image = value;
    // The picture's own pixel size is the source size (a metafile's from
    // its header, nothing drawn).
    if (value && !value->size().isEmpty()) {
        rec_.sourceWidth = value->size().width();
        rec_.sourceHeight = value->size().height();
    }
}

void Picture::LetSourceX(int32_t value) { letSourceOffset(rec_.sourceX, value, rec_.sourceWidth); }

void Picture::LetSourceY(int32_t value) { letSourceOffset(rec_.sourceY, value, rec_.sourceHeight); }

bool Picture::IsValid()
{
    const int32_t type = Url()->SourceType();
    if (type == qoSrcClipboard) return bool(rec_.image);
    if (type == qoSrcAutoFile || type == qoSrcFile) {
        const QString value = Url()->value();
        return namesLocalFile(value);
    }
    return false;
}

int32_t Picture::ImageType() { return Url()->SourceType() == qoSrcClipboard ? qoImageStandard : qoImageUnKnown; }

void Picture::SetSource(bool bChanged, int32_t lSourceType, const QString& sValue)
{
    rec_.isChanged = bChanged;
    SavedUrl()->SetValue(lSourceType, sValue);
}

void Picture::SaveIt(const pw::Ref<pw::Object>& oUI) { saveWith(*providerOfDesigner(oUI)); }

void Picture::saveWith(DataProvider& provider)
{
    if (!rec_.isChanged) return;
    const QString autopath = provider.Autopath();
    QString written;
    if (rec_.image && Url()->SourceType() == qoSrcClipboard) {
        // Never the working folder: a provider without a root has none.
        if (autopath.isEmpty()) pw::raise(kPathNotFound, QStringLiteral("Picture.SaveIt"));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        const QString path = autopath + keelbase::modSysFuncs::NewGuidString() + QStringLiteral(".jpg");
        const bool encoded = rec_.image->image().save(&buffer, "JPG", kJpegQuality);
        if (!encoded || !QDir().mkpath(autopath) || !keelbase::paths::writeFileAtomically(path, jpeg))
            pw::raise(kPathFileAccessError, QStringLiteral("Picture.SaveIt"));
        written = path;
    }
    // The replaced file goes only once the new one is in place.
    const pw::Ref<sheetcraft::Url> saved = SavedUrl();
    const QString current = written.isEmpty() ? Url()->value() : written;
    if (saved->SourceType() == qoSrcAutoFile && !saved->value().isEmpty() &&
        isOwnReplacedFile(saved->value(), autopath, current))
        QFile::remove(saved->value());
    if (!written.isEmpty()) Url()->SetValue(qoSrcAutoFile, written);
    rec_.savedUrl = Url()->Clone(true);
    rec_.isChanged = false;
}

void Picture::Rebirth(const pw::Ref<Picture>& r)
{
    if (!r) return;
    // Made first, so that the two pictures share them.
    r->Url();
    r->SuperLink();
    r->Children();
    r->SavedUrl();
    r->GUID();
    if (rec_.children) rec_.children->disown(this);
    rec_ = r->rec_;
}

pw::Ref<IWSObject> Picture::Clone(bool bShallow)
{
    if (!bShallow) return deepClone<IWSObject>(*this);
    auto copy = pw::makeRef<Picture>();
    GUID();
    copy->rec_ = rec_;
    copy->rec_.children = Children()->Clone(true);
    copy->rec_.children->claim(copy.get());
    copy->rec_.superLink = SuperLink()->Clone(true);
    copy->rec_.superLink->SetUrl(copy->rec_.superLink->Url()->Clone(true));
    copy->rec_.url = Url()->Clone(true);
    // Its own saved location: setting the copy's source must not change
    // which file the original replaces at its next save.
    copy->rec_.savedUrl = SavedUrl()->Clone(true);
    return copy;
}

void Picture::Rebirth2(const pw::Ref<IWSObject>& r, int32_t lParts)
{
    if (!r) return;
    auto other = pw::refCast<Picture>(r);
    if (!other) {
        iwsObjectStatic()->Rebirth(pw::Ref<IWSObject>(this), r, lParts);
        return;
    }
    const PictureRecord& from = other->rec_;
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
        rec_.clearMask = from.clearMask;
        rec_.layoutMode = from.layoutMode;
        rec_.useGDIPlus = from.useGDIPlus;
    }
    if (lParts & qoWOCPartContent) {
        Url()->Rebirth(other->Url());
        rec_.sourceWidth = from.sourceWidth;
        rec_.sourceHeight = from.sourceHeight;
        rec_.sourceX = from.sourceX;
        rec_.sourceY = from.sourceY;
        rec_.image = from.image;
    }
    if (lParts & qoWOCPartSuperLink) SuperLink()->Rebirth(other->SuperLink());
}

pw::Ref<pPropChanges> Picture::CompareChanges(const pw::Ref<IWSObject>& oWsObj, bool bOnlyFormat)
{
    auto set = pw::makeRef<pPropChanges>();
    set->SetWsObj(pw::Ref<IWSObject>(this));
    auto other = pw::refCast<Picture>(oWsObj);
    if (!other) return set;
    const PictureRecord& theirs = other->rec_;
    using modUnDoReDoFuncs::AddPropChange;
    // A format copy to sibling pictures takes the style only: each keeps
    // its own name, file and image.
    if (!bOnlyFormat) {
        AddPropChange(set, QStringLiteral("Name"), 0, rec_.name, theirs.name);
        AddPropChange(set, QStringLiteral("IsChanged"), 2, rec_.isChanged, theirs.isChanged);
        AddPropChange(set, QStringLiteral("Url"), 4, pw::Variant(Url()), pw::Variant(other->Url()));
        AddPropChange(set, QStringLiteral("Image"), 4, pw::Variant(rec_.image), pw::Variant(theirs.image));
    }
    AddPropChange(set, QStringLiteral("ClearMask"), 2, rec_.clearMask, theirs.clearMask);
    AddPropChange(set, QStringLiteral("BackColor"), 1, rec_.backColor, theirs.backColor);
    AddPropChange(set, QStringLiteral("BorderColor"), 1, rec_.borderColor, theirs.borderColor);
    AddPropChange(set, QStringLiteral("BorderWidth"), 1, rec_.borderWidth, theirs.borderWidth);
    AddPropChange(set, QStringLiteral("BorderStyle"), 1, rec_.borderStyle, theirs.borderStyle);
    if (!bOnlyFormat) {
        AddPropChange(set, QStringLiteral("SourceX"), 1, rec_.sourceX, theirs.sourceX);
        AddPropChange(set, QStringLiteral("SourceY"), 1, rec_.sourceY, theirs.sourceY);
    }
    AddPropChange(set, QStringLiteral("LayoutMode"), 1, rec_.layoutMode, theirs.layoutMode);
    return set;
}

bool Picture::ApplyChanges(const pw::Ref<pPropChanges>& tPcs) { return applySet(tPcs, false); }

bool Picture::CancelApplyChanges(const pw::Ref<pPropChanges>& tPcs) { return applySet(tPcs, true); }

bool Picture::applySet(const pw::Ref<pPropChanges>& tPcs, bool cancel)
{
    if (!tPcs || tPcs->Count() == 0) return false;
    // The image goes first, so that the source size follows it before the
    // offsets of the same set are checked against it.
    auto rest = pw::makeRef<pPropChanges>();
    rest->SetWsObj(tPcs->WsObj());
    for (int32_t i = 0; i < tPcs->Count(); ++i) {
        const PropChange record = tPcs->Item(i);
        if (record.PropName.compare(QStringLiteral("Image"), Qt::CaseInsensitive) != 0) {
            rest->Add(record);
            continue;
        }
        // An empty value keeps the image: the Url record of the set clears it.
        const pw::Variant& value = cancel ? record.OldValue : record.NewValue;
        if (auto image = value.isObject() ? pw::refCast<pw::Picture>(value.toObject()) : nullptr) SetImage(image);
    }
    const pw::Ref<pw::Object> self(this);
    if (cancel)
        modUnDoReDoFuncs::CancelPropChanges(self, rest);
    else
        modUnDoReDoFuncs::ApplyPropChanges(self, rest);
    return true;
}

QString Picture::ClassName() { return QStringLiteral("Sheetcraft.Picture"); }

void Picture::WriteProperties(pw::Ref<pw::IProperties>& op, pw::Variant&)
{
    const QStringList frame{
        QString::number(qoIWSPicture),     QString::number(rec_.backColor),   QString::number(rec_.borderColor),
        QString::number(rec_.borderWidth), QString::number(rec_.borderStyle), QString::number(rec_.left),
        QString::number(rec_.top),         QString::number(rec_.width),       QString::number(rec_.height)};
    const QStringList source{flagText(rec_.clearMask),          QString::number(rec_.layoutMode),
                             QString::number(rec_.sourceWidth), QString::number(rec_.sourceHeight),
                             QString::number(rec_.sourceX),     QString::number(rec_.sourceY)};
    const QStringList lock{rec_.templete, QString::number(rec_.lockMode), QString::number(rec_.tagLockMode)};
    op->WriteProperty(QStringLiteral("0"), pw::Variant(frame.join(u'|')));
    op->WriteProperty(QStringLiteral("1"), pw::Variant(Url()));
    op->WriteProperty(QStringLiteral("2"), pw::Variant(SuperLink()));
    op->WriteProperty(QStringLiteral("3"), pw::Variant(source.join(u'|')));
    op->WriteProperty(QStringLiteral("4"), pw::Variant(GUID()));
    op->WriteProperty(QStringLiteral("5"), pw::Variant(lock.join(u'|')));
    op->WriteProperty(QStringLiteral("6"), pw::Variant(rec_.name));
}

void Picture::ReadProperties(pw::Ref<pw::IProperties>& op, pw::Variant&)
{
    const RecordFields frame(op, QStringLiteral("0"));
    frame.lenient(kBackColor, rec_.backColor);
    frame.lenient(kBorderColor, rec_.borderColor);
    frame.lenient(kBorderWidth, rec_.borderWidth);
    frame.strict(kBorderStyle, rec_.borderStyle);
    frame.lenient(kLeft, rec_.left);
    frame.lenient(kTop, rec_.top);
    frame.lenient(kWidth, rec_.width);
    frame.lenient(kHeight, rec_.height);
    QString guid;
    readText(op, QStringLiteral("4"), guid);
    if (!guid.isEmpty()) LetGUID(guid);
    const Reader reader{u"Picture", guid};
    readObject(op, QStringLiteral("1"), rec_.url, reader);
    readObject(op, QStringLiteral("2"), rec_.superLink, reader);
    const RecordFields source(op, QStringLiteral("3"));
    source.truth(kClearMask, rec_.clearMask);
    source.lenient(kLayoutMode, rec_.layoutMode);
    source.lenient(kSourceWidth, rec_.sourceWidth);
    source.lenient(kSourceHeight, rec_.sourceHeight);
    source.lenient(kSourceX, rec_.sourceX);
    source.lenient(kSourceY, rec_.sourceY);
    rec_.savedUrl = Url()->Clone(true);
    QString lock;
    readText(op, QStringLiteral("5"), lock);
    if (!lock.isEmpty()) {
        const RecordFields lockFields(lock);
        lockFields.text(0, rec_.templete);
        lockFields.lenient(1, rec_.lockMode);
        lockFields.lenient(2, rec_.tagLockMode);
    }
    rec_.name.clear();
    readText(op, QStringLiteral("6"), rec_.name);
    // A read picture draws from its source.
    rec_.isChanged = false;
    rec_.image = nullptr;
}

const pw::MemberTable* Picture::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table = pw::permanentTable(iwsObjectMembers<Picture>()
                                                                 .method("SaveIt", member(&Picture::SaveIt))
                                                                 .get("Image", member(&Picture::Image))
                                                                 .let("Image", member(&Picture::SetImage))
                                                                 .set("Image", member(&Picture::SetImage))
                                                                 .get("IsValid", member(&Picture::IsValid))
                                                                 .get("ImageType", member(&Picture::ImageType))
                                                                 .get("UseGDIPlus", member(&Picture::UseGDIPlus))
                                                                 .let("UseGDIPlus", member(&Picture::LetUseGDIPlus))
                                                                 .get("IsChanged", member(&Picture::IsChanged))
                                                                 .let("IsChanged", member(&Picture::LetIsChanged))
                                                                 .get("ClearMask", member(&Picture::ClearMask))
                                                                 .let("ClearMask", member(&Picture::LetClearMask))
                                                                 .get("SourceX", member(&Picture::SourceX))
                                                                 .let("SourceX", member(&Picture::LetSourceX))
                                                                 .get("SourceY", member(&Picture::SourceY))
                                                                 .let("SourceY", member(&Picture::LetSourceY))
                                                                 .get("SourceWidth", member(&Picture::SourceWidth))
                                                                 .get("SourceHeight", member(&Picture::SourceHeight))
                                                                 .get("LayoutMode", member(&Picture::LayoutMode))
                                                                 .let("LayoutMode", member(&Picture::LetLayoutMode)));
    return &table;
}

}  // namespace sheetcraft
