/*
 * Implements the common record of a page object: identity, look, place, link and child list, with
 * copying, comparing and storing. WsObjectCommon works on whatever record() answers and makes the
 * GUID, Url, SuperLink and child list only when asked for; WsObjectCore owns such a record and
 * adds the rest. A record is stored as one "|"-joined text followed by up to three numbered
 * sub-objects, and ReadProperties must take them back in the order WriteProperties put them. A
 * child list knows its holder, so code that swaps a list has to disown and claim it.
 */
#include "sheetcraft/model/IWSObject.h"

#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/PersistFields.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/WsObjectMembers.h"
#include "sheetcraft/model/WsObjects.h"
#include "sheetcraft/model/pPropChanges.h"

#include "keelbase/storage/modSysFuncs.h"
#include "platform/ClassRegistry.h"
#include "platform/Error.h"

#include <QStringList>

namespace sheetcraft {

namespace {
const pw::ClassRegistration iwsObjectClass{"Sheetcraft", "IWSObject",
                                           [] { return pw::Ref<pw::Object>(pw::makeRef<WsObjectCore>()); }};

// Positions of the fields of record "0".
enum Field {
    // Counts from 0 in the order WriteProperties lists its values, up to kChildCount at 18.
    // Inserting or moving an entry would make pages already stored read every later field from the
    // wrong place.
    kGuid,
    kName,
    kType,
    kBackColor,
    kBackTransparency,
    kBorderColor,
    kBorderTransparency,
    kBorderWidth,
    kBorderStyle,
    kLeft,
    kTop,
    kWidth,
    kHeight,
    kTemplete,
    kLockMode,
    kTagLockMode,
    kHasUrl,
    kHasLink,
    kChildCount,
};
}  // namespace

// This fallback may make the list, as Children does; WsObjectCommon overrides it to answer Nothing
// when there is none.
pw::Ref<WsObjects> IWSObject::existingChildren() { return Children(); }

void refuseFieldSeparator(const QString& text, char16_t separator)
{
    // Raised before the caller stores anything. A Name of "a|b" would put "a" in field 1 and "b"
    // in field 2, where the type is read.
    if (text.contains(QChar(separator))) pw::raise(pw::err::kInvalidCall, QStringLiteral("Sheetcraft"));
}

WsObjectCore::WsObjectCore() { modMain::RegisterLibrary(); }

// For makers that already run through a registered descriptor: it skips the registration the
// default constructor does.
WsObjectCore::WsObjectCore(LibraryRegistered) {}

WsObjectCore::~WsObjectCore()
{
    // The list is counted and can outlive this object, for instance when Rebirth has shared it, so
    // it must not keep a holder that is gone.
    if (rec_.children) rec_.children->disown(this);
}

QString WsObjectCommon::GUID()
{
    // Made on first use: the reader replaces it, so a read object never makes one.
    WsObjectRecord& rec = record();
    // The flag decides, not an empty text: a GUID set to "" stays "".
    if (rec.guidPending) {
        rec.guid = keelbase::modSysFuncs::NewGuidString();
        rec.guidPending = false;
    }
    return rec.guid;
}

void WsObjectCommon::LetGUID(const QString& value)
{
    refuseFieldSeparator(value);
    WsObjectRecord& rec = record();
    rec.guid = value;
    rec.guidPending = false;
}

void WsObjectCommon::LetName(const QString& value)
{
    refuseFieldSeparator(value);
    record().name = value;
}

void WsObjectCommon::LetTemplete(const QString& value)
{
    refuseFieldSeparator(value);
    record().templete = value;
}

pw::Ref<sheetcraft::Url> WsObjectCommon::Url()
{
    // A reference to the record's own slot, so the new object is stored there. After SetUrl with
    // Nothing, the next call makes a fresh, empty Url.
    pw::Ref<sheetcraft::Url>& url = record().url;
    if (!url) url = pw::makeRef<sheetcraft::Url>();
    return url;
}

pw::Ref<sheetcraft::SuperLink> WsObjectCommon::SuperLink()
{
    pw::Ref<sheetcraft::SuperLink>& link = record().superLink;
    if (!link) link = pw::makeRef<sheetcraft::SuperLink>();
    return link;
}

void WsObjectCommon::SetUrl(const pw::Ref<sheetcraft::Url>& value) { record().url = value; }

void WsObjectCommon::SetSuperLink(const pw::Ref<sheetcraft::SuperLink>& value) { record().superLink = value; }

pw::Ref<WsObjects> WsObjectCommon::existingChildren() { return record().children; }

pw::Ref<WsObjects> WsObjectCommon::Children()
{
    pw::Ref<WsObjects>& list = record().children;
    if (!list) list = pw::makeRef<WsObjects>();
    // Claimed on each call, not just when made: the list may have come into the record through
    // another holder, such as the inner object that takesListOver names.
    list->claim(this, takesListOver());
    return list;
}

void WsObjectCommon::SetRect(int32_t lLeft, int32_t lTop, int32_t lWidth, int32_t lHeight)
{
    WsObjectRecord& rec = record();
    rec.left = lLeft;
    rec.top = lTop;
    rec.width = lWidth;
    rec.height = lHeight;
}

void WsObjectCore::SetChildren(const pw::Ref<WsObjects>& list)
{
    // The old list is released before the new one is claimed, so passing the list already held
    // leaves it held. Nothing leaves the object without a list.
    if (rec_.children) rec_.children->disown(this);
    rec_.children = list;
    if (list) list->claim(this);
}

pw::Ref<IWSObject> WsObjectCore::Clone(bool bShallow)
{
    if (!bShallow) return deepClone<IWSObject>(*this);
    auto copy = pw::makeRef<WsObjectCore>();
    // Settles a pending GUID before the record is copied; otherwise original and copy would each
    // make a different one later.
    GUID();
    copy->rec_ = rec_;
    // The copied record still points at the original's list; cleared so that SetChildren does not
    // disown a list the copy never held.
    copy->rec_.children = nullptr;
    copy->SetChildren(Children()->Clone(true));
    copy->rec_.superLink = SuperLink()->Clone(true);
    // The link's own Url is cloned as well, so that the copied link does not go on sharing it.
    copy->rec_.superLink->SetUrl(copy->rec_.superLink->Url()->Clone(true));
    copy->rec_.url = Url()->Clone(true);
    return copy;
}

// Takes over the whole record of r: plain values are copied, while Url, SuperLink and child list
// become shared objects. Nothing is ignored.
void WsObjectCore::Rebirth(const pw::Ref<IWSObject>& r)
{
    if (!r) return;
    // The record is the bare class's own; kinds pass their inner object.
    pw::Ref<WsObjectCore> bare = pw::refCast<WsObjectCore>(r);
    if (!bare) pw::raise(pw::err::kTypeMismatch, QStringLiteral("IWSObject.Rebirth"));
    // Made first, so that the two objects share them.
    bare->Url();
    bare->SuperLink();
    bare->Children();
    bare->GUID();
    // Must come before the assignment, which drops the reference to the old list. The shared list
    // is not claimed here; the next call of Children does that.
    if (rec_.children) rec_.children->disown(this);
    rec_ = bare->rec_;
}

// Copies only the parts whose bits are set in lParts. Unlike Rebirth, it does not require r to be
// a bare object.
void WsObjectCore::Rebirth2(const pw::Ref<IWSObject>& r, int32_t lParts)
{
    if (!r) return;
    iwsObjectStatic()->Rebirth(pw::Ref<IWSObject>(this), r, lParts);
    // Unlike the copy between kinds, the bare object's style takes the
    // transparencies too.
    if (lParts & qoWOCPartStyle) {
        rec_.backTransparency = r->BackTransparency();
        rec_.borderTransparency = r->BorderTransparency();
    }
}

// Collects the differences between this object and oWsObj. Position, size, Templete and lock modes
// are not compared, so a mere move yields no entry; bOnlyFormat also leaves out name, Url and
// link.
pw::Ref<pPropChanges> WsObjectCore::CompareChanges(const pw::Ref<IWSObject>& oWsObj, bool bOnlyFormat)
{
    pw::Ref<WsObjectCore> other = pw::refCast<WsObjectCore>(oWsObj);
    if (!other) pw::raise(pw::err::kTypeMismatch, QStringLiteral("IWSObject.CompareChanges"));
    auto set = pw::makeRef<pPropChanges>();
    set->SetWsObj(pw::Ref<IWSObject>(this));
    using modUnDoReDoFuncs::AddPropChange;
    if (!bOnlyFormat) {
        AddPropChange(set, QStringLiteral("Name"), 0, Name(), other->Name());
        AddPropChange(set, QStringLiteral("Url"), 4, pw::Variant(Url()), pw::Variant(other->Url()));
        AddPropChange(set, QStringLiteral("SuperLink"), 4, pw::Variant(SuperLink()), pw::Variant(other->SuperLink()));
    }
    AddPropChange(set, QStringLiteral("BackColor"), 1, BackColor(), other->BackColor());
    AddPropChange(set, QStringLiteral("BackTransparency"), 1, BackTransparency(), other->BackTransparency());
    AddPropChange(set, QStringLiteral("BorderColor"), 1, BorderColor(), other->BorderColor());
    AddPropChange(set, QStringLiteral("BorderTransparency"), 1, BorderTransparency(), other->BorderTransparency());
    AddPropChange(set, QStringLiteral("BorderWidth"), 1, BorderWidth(), other->BorderWidth());
    AddPropChange(set, QStringLiteral("BorderStyle"), 1, BorderStyle(), other->BorderStyle());
    return set;
}

bool WsObjectCore::ApplyChanges(const pw::Ref<pPropChanges>& tPcs)
{
    return modUnDoReDoFuncs::ApplyPropChanges(pw::Ref<pw::Object>(this), tPcs);
}

bool WsObjectCore::CancelApplyChanges(const pw::Ref<pPropChanges>& tPcs)
{
    return modUnDoReDoFuncs::CancelPropChanges(pw::Ref<pw::Object>(this), tPcs);
}

// Must agree with the names in iwsObjectClass, since the class is created under the name it is
// stored by.
QString WsObjectCore::ClassName() { return QStringLiteral("Sheetcraft.IWSObject"); }

void WsObjectCore::WriteProperties(pw::Ref<pw::IProperties>& op)
{
    // Url, SuperLink and Children are made here if missing, so the record's references used below
    // are set. Empty ones are not stored.
    const bool hasUrl = !Url()->IsEmpty();
    const bool hasLink = !SuperLink()->IsEmpty();
    const int32_t childCount = Children()->Count();
    // Same order as Field. GUID() is called instead of reading rec_.guid, so that a pending GUID
    // is made before it is stored.
    const QStringList fields{
        GUID(),
        rec_.name,
        QString::number(rec_.type),
        QString::number(rec_.backColor),
        QString::number(rec_.backTransparency),
        QString::number(rec_.borderColor),
        QString::number(rec_.borderTransparency),
        QString::number(rec_.borderWidth),
        QString::number(rec_.borderStyle),
        QString::number(rec_.left),
        QString::number(rec_.top),
        QString::number(rec_.width),
        QString::number(rec_.height),
        rec_.templete,
        QString::number(rec_.lockMode),
        QString::number(rec_.tagLockMode),
        flagText(hasUrl),
        flagText(hasLink),
        QString::number(childCount),
    };
    op->WriteProperty(QStringLiteral("0"), pw::Variant(fields.join(u'|')));
    // Numbers count only what is written: with a link and children but no Url, the link takes
    // position 1 and the children 2.
    int32_t number = 0;
    if (hasUrl) op->WriteProperty(keelbase::positionName(++number), pw::Variant(rec_.url));
    if (hasLink) op->WriteProperty(keelbase::positionName(++number), pw::Variant(rec_.superLink));
    if (childCount > 0) op->WriteProperty(keelbase::positionName(++number), pw::Variant(rec_.children));
}

void WsObjectCore::ReadProperties(pw::Ref<pw::IProperties>& op)
{
    const RecordFields f(op, QStringLiteral("0"));
    // A stored GUID field settles the GUID even when it is empty; without the field it stays
    // pending.
    if (f.has(kGuid)) rec_.guidPending = false;
    f.text(kGuid, rec_.guid);
    f.text(kName, rec_.name);
    f.lenient(kType, rec_.type);
    f.lenient(kBackColor, rec_.backColor);
    f.lenientByte(kBackTransparency, rec_.backTransparency);
    f.lenient(kBorderColor, rec_.borderColor);
    f.lenientByte(kBorderTransparency, rec_.borderTransparency);
    f.lenient(kBorderWidth, rec_.borderWidth);
    f.strict(kBorderStyle, rec_.borderStyle);
    f.lenient(kLeft, rec_.left);
    f.lenient(kTop, rec_.top);
    f.lenient(kWidth, rec_.width);
    f.lenient(kHeight, rec_.height);
    f.text(kTemplete, rec_.templete);
    f.strict(kLockMode, rec_.lockMode);
    f.strict(kTagLockMode, rec_.tagLockMode);
    bool hasUrl = false, hasLink = false;
    int32_t childCount = 0;
    f.flag(kHasUrl, hasUrl);
    f.flag(kHasLink, hasLink);
    f.lenient(kChildCount, childCount);

    const Reader reader{u"IWSObject", rec_.guid};
    // Advances only for sub-objects the flags announce, as in WriteProperties; a fixed number per
    // kind of sub-object would miss them whenever an earlier one is absent.
    int32_t number = 0;
    if (hasUrl) readObject(op, keelbase::positionName(++number), rec_.url, reader);
    if (hasLink) readObject(op, keelbase::positionName(++number), rec_.superLink, reader);
    if (childCount > 0) readObject(op, keelbase::positionName(++number), rec_.children, reader);
    // The list was read straight into the record, past SetChildren, so it has to be claimed here.
    if (rec_.children) rec_.children->claim(this);
}

const pw::MemberTable* WsObjectCore::memberTable() const
{
    // Built on the first call and shared by all bare objects.
    static const pw::MemberTable& table = pw::permanentTable(iwsObjectMembers<WsObjectCore>());
    return &table;
}

}  // namespace sheetcraft
