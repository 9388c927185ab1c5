#include "sheetcraft/kinds/Text.h"

#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/IDataStorage.h"
#include "sheetcraft/model/KindRegistry.h"
#include "sheetcraft/model/PersistFields.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/WsObjectMembers.h"
#include "sheetcraft/model/pPropChanges.h"

#include "keelbase/core/Paths.h"
#include "platform/Error.h"
#include "platform/graphics/TextSize.h"
#include "keelbase/storage/modSysFuncs.h"

#include <QRegularExpression>

#include <charconv>
#include <limits>

namespace sheetcraft {

namespace {
void describeText(IWSObject& object, KindFields& out)
{
    auto& text = dynamic_cast<Text&>(object);
    out.flag("rich", text.IsRichText());
    out.text("text", text.GetText());
    out.text("font", text.fontname());
    out.real("size", double(text.Size()));
    out.integer("style", text.style());
    out.colour("fore", text.ForeColor());
    out.integer("align", text.Alignment());
    out.integer("lineAlign", text.LineAlignment());
    out.flag("tag", text.IsTag());
}

const KindRegistration textKind{{.name = "Text", .make = makeKind<Text>, .describe = describeText}};

// Positions of the format record ("2", or "4" in the older layout).
enum FormatField { kIsRichText, kFontname, kSize, kStyle, kForeColor, kAlignment, kLineAlignment, kIsTag };

// Positions of the older layout's record "0".
enum OldField {
    kOldType,
    kOldBackColor,
    kOldBorderColor,
    kOldBorderWidth,
    kOldBorderStyle,
    kOldLeft,
    kOldTop,
    kOldWidth,
    kOldHeight,
};

// The type bit of the package items the packer writes for text objects.
constexpr int32_t kTextItemType = 4;

// Locale-free and the shortest text that reads back as the same single.
QString sizeText(float size)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, size, std::chars_format::fixed);
    return ec == std::errc() ? QString::fromLatin1(buffer, int(end - buffer)) : QStringLiteral("0");
}

bool isRtfPath(const TextRecord& rec)
{
    return rec.isRichText && !rec.text.isEmpty() && rec.text.endsWith(QStringLiteral(".rtf"), Qt::CaseInsensitive);
}

// A stored rich-text path in the users folder; an item key ("{…}") stays.
QString richTextPath(const QString& stored, const QString& users)
{
    return stored.startsWith(u'{') ? stored : livePath(stored, users);
}
}  // namespace

Text::Text() : WsObjectKind(qoIWSText) {}

Text::~Text() = default;

void Text::Letfontname(const QString& value)
{
    refuseFieldSeparator(value);
    rec_.fontname = value;
}

void Text::LetSize(float value)
{
    if (!pw::gfx::isTextSize(value)) pw::raise(pw::err::kInvalidPropertyValue, QStringLiteral("Text.Size"));
    rec_.size = value;
}

void Text::Rebirth(const pw::Ref<Text>& r)
{
    if (!r) return;
    rec_ = r->rec_;
    richTextAsRead_ = r->richTextAsRead_;
    SetWsObject(r->WsObject());
}

pw::Ref<IWSObject> Text::Clone(bool bShallow)
{
    if (!bShallow) return deepClone<IWSObject>(*this);
    auto copy = pw::makeRef<Text>();
    copy->rec_ = rec_;
    copy->richTextAsRead_ = richTextAsRead_;
    copy->SetWsObject(pw::refCast<WsObjectCore>(WsObject()->Clone(true)));
    return copy;
}

void Text::Rebirth2(const pw::Ref<IWSObject>& r, int32_t lParts)
{
    if (!r) return;
    auto other = pw::refCast<Text>(r);
    if (!other || other->GetType() != GetType()) {
        iwsObjectStatic()->Rebirth(pw::Ref<IWSObject>(this), r, lParts);
        return;
    }
    // The common parts, then the text's own style and content.
    iwsObjectStatic()->Rebirth(pw::Ref<IWSObject>(this), r, lParts & ~qoWOCPartContent);
    if (lParts & qoWOCPartStyle) {
        rec_.fontname = other->rec_.fontname;
        rec_.size = other->rec_.size;
        rec_.style = other->rec_.style;
        rec_.foreColor = other->rec_.foreColor;
        rec_.alignment = other->rec_.alignment;
        rec_.lineAlignment = other->rec_.lineAlignment;
        rec_.isTag = other->rec_.isTag;
    }
    if (lParts & qoWOCPartContent) {
        Url()->Rebirth(r->Url());
        rec_.text = other->rec_.text;
        rec_.isRichText = other->rec_.isRichText;
    }
}

pw::Ref<pPropChanges> Text::CompareChanges(const pw::Ref<IWSObject>& oWsObj, bool bOnlyFormat)
{
    auto set = pw::makeRef<pPropChanges>();
    set->SetWsObj(pw::Ref<IWSObject>(this));
    // The designer's format copy compares every selected text with the
    // edited object, whatever its kind: another kind records nothing.
    auto other = pw::refCast<Text>(oWsObj);
    if (!other) return set;
    set->Add2(WsObject()->CompareChanges(other->WsObject(), bOnlyFormat));
    using modUnDoReDoFuncs::AddPropChange;
    const TextRecord& mine = rec_;
    const TextRecord& theirs = other->rec_;
    if (!bOnlyFormat) {
        AddPropChange(set, QStringLiteral("Text"), 0, mine.text, theirs.text);
        AddPropChange(set, QStringLiteral("IsRichText"), 2, mine.isRichText, theirs.isRichText);
    }
    AddPropChange(set, QStringLiteral("fontname"), 0, mine.fontname, theirs.fontname);
    AddPropChange(set, QStringLiteral("Size"), 1, mine.size, theirs.size);
    AddPropChange(set, QStringLiteral("Style"), 1, mine.style, theirs.style);
    AddPropChange(set, QStringLiteral("ForeColor"), 1, mine.foreColor, theirs.foreColor);
    AddPropChange(set, QStringLiteral("Alignment"), 1, mine.alignment, theirs.alignment);
    AddPropChange(set, QStringLiteral("LineAlignment"), 1, mine.lineAlignment, theirs.lineAlignment);
    AddPropChange(set, QStringLiteral("IsTag"), 2, mine.isTag, theirs.isTag);
    return set;
}

QString Text::ClassName() { return QStringLiteral("Sheetcraft.Text"); }

void Text::WriteProperties(pw::Ref<pw::IProperties>& op, pw::Variant& vAnyArg)
{
    op->WriteProperty(QStringLiteral("0"), pw::Variant(WsObject()));
    // The stored form only: the object keeps its full path.
    QString stored = rec_.text;
    if (isRtfPath(rec_) && uiStatic()->Mode() == qoUINormal) {
        const QString users = providerOf(vAnyArg)->UsersPath();
        stored = richTextAsRead_.written(
            rec_.text, [&](const QString& text) { return richTextPath(text, users); },
            [&] { return storedPath(rec_.text, users); });
    }
    op->WriteProperty(QStringLiteral("1"), pw::Variant(stored));
    const QStringList format{flagText(rec_.isRichText),
                             rec_.fontname,
                             sizeText(rec_.size),
                             QString::number(rec_.style),
                             QString::number(rec_.foreColor),
                             QString::number(rec_.alignment),
                             QString::number(rec_.lineAlignment),
                             flagText(rec_.isTag)};
    op->WriteProperty(QStringLiteral("2"), pw::Variant(format.join(u'|')));
    writeVersion(op);
}

void Text::ReadProperties(pw::Ref<pw::IProperties>& op, pw::Variant& vAnyArg)
{
    if (readVersion(op) == 1)
        readCurrentLayout(op, vAnyArg);
    else
        readOlderLayout(op, vAnyArg);
}

void Text::readCurrentLayout(pw::Ref<pw::IProperties>& op, const pw::Variant& vAnyArg)
{
    pw::Ref<WsObjectCore> base;
    readObject(op, QStringLiteral("0"), base, Reader{u"Text", {}});
    if (base) SetWsObject(std::move(base));
    if (GetType() != qoIWSText) return;
    rec_.text.clear();
    readText(op, QStringLiteral("1"), rec_.text);
    takePackageItem(vAnyArg);
    readFormat(op, QStringLiteral("2"));
    resolveRichTextPath(vAnyArg);
}

void Text::readOlderLayout(pw::Ref<pw::IProperties>& op, const pw::Variant& vAnyArg)
{
    const pw::Ref<WsObjectCore> base = WsObject();
    const RecordFields f(op, QStringLiteral("0"));
    int32_t type = base->GetType();
    f.lenient(kOldType, type);
    base->SetType(type);
    int32_t backColor = base->BackColor(), borderColor = base->BorderColor(), borderWidth = base->BorderWidth();
    int32_t borderStyle = base->BorderStyle();
    int32_t left = base->Left(), top = base->Top(), width = base->Width(), height = base->Height();
    f.lenient(kOldBackColor, backColor);
    f.lenient(kOldBorderColor, borderColor);
    f.lenient(kOldBorderWidth, borderWidth);
    f.strict(kOldBorderStyle, borderStyle);
    f.lenient(kOldLeft, left);
    f.lenient(kOldTop, top);
    f.lenient(kOldWidth, width);
    f.lenient(kOldHeight, height);
    base->LetBackColor(backColor);
    base->LetBorderColor(borderColor);
    base->LetBorderWidth(borderWidth);
    base->LetBorderStyle(borderStyle);
    base->SetRect(left, top, width, height);

    const Reader reader{u"Text", {}};
    pw::Ref<sheetcraft::Url> url;
    readObject(op, QStringLiteral("1"), url, reader);
    if (url) base->SetUrl(url);
    pw::Ref<sheetcraft::SuperLink> link;
    readObject(op, QStringLiteral("2"), link, reader);
    if (link) base->SetSuperLink(link);

    QString guid, lock;
    pw::Ref<WsObjects> children;
    switch (type) {
        case qoIWSText:
            rec_.text.clear();
            readText(op, QStringLiteral("3"), rec_.text);
            takePackageItem(vAnyArg);
            readFormat(op, QStringLiteral("4"));
            resolveRichTextPath(vAnyArg);
            readText(op, QStringLiteral("5"), guid);
            readText(op, QStringLiteral("6"), lock);
            break;
        case qoIWSButton:
            readObject(op, QStringLiteral("3"), children, reader);
            readText(op, QStringLiteral("5"), guid);
            readText(op, QStringLiteral("6"), lock);
            break;
        case qoIWCombination:
            readObject(op, QStringLiteral("3"), children, reader);
            readText(op, QStringLiteral("4"), guid);
            readText(op, QStringLiteral("5"), lock);
            readObject(op, QStringLiteral("6"), url, reader);
            if (url) base->SetUrl(url);
            break;
        case qoIWSHotArea: guid = keelbase::modSysFuncs::NewGuidString(); break;
        default: break;
    }
    if (children) base->SetChildren(children);
    try {
        if (!guid.isEmpty()) base->LetGUID(guid);
    } catch (const pw::Error&) {
    }
    if (lock.isEmpty()) return;
    const RecordFields lockFields(lock);
    QString templete;
    lockFields.text(0, templete);
    base->LetTemplete(templete);
    int32_t mode = base->LockMode();
    lockFields.lenient(1, mode);
    base->LetLockMode(mode);
    mode = base->TagLockMode();
    lockFields.lenient(2, mode);
    base->LetTagLockMode(mode);
}

void Text::readFormat(pw::Ref<pw::IProperties>& op, const QString& name)
{
    const RecordFields f(op, name);
    f.truth(kIsRichText, rec_.isRichText);
    f.text(kFontname, rec_.fontname);
    if (f.has(kSize)) {
        // NaN stays when the field converts to no single at all.
        float size = std::numeric_limits<float>::quiet_NaN();
        f.single(kSize, size);
        if (pw::gfx::isTextSize(size)) {
            rec_.size = size;
        } else {
            QString stored;
            f.text(kSize, stored);
            rec_.size = TextRecord().size;
            reportDamage(Reader{u"Text", {}}, name,
                         QStringLiteral("size \"%1\" is no size a text can show, read as %2")
                             .arg(stored, sizeText(rec_.size)));
        }
    }
    f.lenient(kStyle, rec_.style);
    f.lenient(kForeColor, rec_.foreColor);
    f.lenient(kAlignment, rec_.alignment);
    f.lenient(kLineAlignment, rec_.lineAlignment);
    f.truth(kIsTag, rec_.isTag);
}

void Text::takePackageItem(const pw::Variant& vAnyArg)
{
    // An index begins with "-" or a digit; other texts need no provider.
    const QChar first = rec_.text.isEmpty() ? QChar() : rec_.text.at(0);
    if (first != u'-' && (first < u'0' || first > u'9')) return;
    const pw::Ref<DataProvider> provider = providerOf(vAnyArg);
    if (provider->Mode() != qoDataPvStorage) return;
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+$"));
    if (!decimal.match(rec_.text).hasMatch()) return;
    bool ok = false;
    const int32_t index = rec_.text.toInt(&ok);
    pw::Ref<IDataStorage> store = provider->Storage();
    if (!ok || !store) return;
    // Only what the packer wrote for a text object: an item of the text type.
    try {
        const pw::Variant at(index);
        if (store->GetItemType(at) & kTextItemType) rec_.text = store->GetItemText(at);
    } catch (const pw::Error&) {
    }
}

void Text::resolveRichTextPath(const pw::Variant& vAnyArg)
{
    if (!isRtfPath(rec_)) return;
    const QString stored = rec_.text;
    rec_.text = richTextPath(stored, providerOf(vAnyArg)->UsersPath());
    richTextAsRead_.remember(stored, rec_.text);
}

const pw::MemberTable* Text::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table = pw::permanentTable(iwsObjectMembers<Text>()
                                                                 .get("Text", member(&Text::GetText))
                                                                 .let("Text", member(&Text::LetText))
                                                                 .get("IsRichText", member(&Text::IsRichText))
                                                                 .let("IsRichText", member(&Text::LetIsRichText))
                                                                 .get("fontname", member(&Text::fontname))
                                                                 .let("fontname", member(&Text::Letfontname))
                                                                 .get("Size", member(&Text::Size))
                                                                 .let("Size", member(&Text::LetSize))
                                                                 .get("style", member(&Text::style))
                                                                 .let("style", member(&Text::Letstyle))
                                                                 .get("ForeColor", member(&Text::ForeColor))
                                                                 .let("ForeColor", member(&Text::LetForeColor))
                                                                 .get("Alignment", member(&Text::Alignment))
                                                                 .let("Alignment", member(&Text::LetAlignment))
                                                                 .get("LineAlignment", member(&Text::LineAlignment))
                                                                 .let("LineAlignment", member(&Text::LetLineAlignment))
                                                                 .get("IsTag", member(&Text::IsTag))
                                                                 .let("IsTag", member(&Text::LetIsTag)));
    return &table;
}

}  // namespace sheetcraft
