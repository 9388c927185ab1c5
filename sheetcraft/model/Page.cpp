/*
 * Creates, copies, saves and loads a page whose state sits in one PageRecord. The stored form is
 * nine records named "0" to "8": the first joins the GUID, size, back colour and quality flag with
 * "|", the others hold one value each. ReadProperties has to mirror WriteProperties, and it takes
 * record "0" first because later steps use the GUID and size from it. Rebirth and the shallow
 * Clone assign the record whole, while the deep Clone goes through the serializer.
 */
#include "sheetcraft/model/Page.h"

#include "sheetcraft/kinds/Picture.h"

#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/IWSObject.h"
#include "sheetcraft/model/PersistFields.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/WsObjects.h"

#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

namespace sheetcraft {

namespace {
const pw::ClassRegistration pageClass{"Sheetcraft", "Page", [] { return pw::Ref<pw::Object>(pw::makeRef<Page>()); }};

// Positions of the page's fields in record "0".
enum PageField { kPageGuid, kPageWidth, kPageHeight, kPageBackColor, kPageIsHighQuality };

// A stored boolean, or the default when absent or not convertible.
pw::Ref<IWSObject> newBackground(int32_t width, int32_t height)
{
    auto picture = pw::makeRef<Picture>();
    picture->SetRect(0, 0, width, height);
    return picture;
}

// An absent property and one that raises pw::Error both give the default, so one bad flag does not
// stop the page from loading.
bool readFlag(pw::Ref<pw::IProperties>& op, const QString& name, bool absent)
{
    try {
        const pw::Variant v = op->ReadProperty(name);
        return v.isMissing() ? absent : v.toBool();
    } catch (const pw::Error&) {
        return absent;
    }
}

// Returns the default on failure, unlike the readText of PersistFields, which fills a field in
// place and leaves it as it was.
QString readText(pw::Ref<pw::IProperties>& op, const QString& name, const QString& absent)
{
    try {
        const pw::Variant v = op->ReadProperty(name);
        return v.isMissing() ? absent : v.toString();
    } catch (const pw::Error&) {
        return absent;
    }
}
}  // namespace

Page::Page()
{
    modMain::RegisterLibrary();
    rec_.dataProvider = uiStatic()->DataProvider();
    // This picture gets no rectangle here; Init and ReadProperties put another one in its place.
    rec_.image = pw::makeRef<Picture>();
}

Page::~Page() = default;

pw::Ref<WsObjects> Page::Children()
{
    // The list is made on demand, so a page whose list was set to null gets a new empty one at the
    // next call, and callers need no null check.
    if (!rec_.children) rec_.children = pw::makeRef<WsObjects>();
    return rec_.children;
}

void Page::LetGUID(const QString& value)
{
    // The check comes before the assignment, so a refused value leaves the old GUID in place. A
    // "|" inside the GUID would shift the fields after it in record "0" by one position.
    refuseFieldSeparator(value);
    rec_.guid = value;
}

void Page::Init(const QString& sGUID, const QString& sCaption, int32_t lWidth, int32_t lHeight, int32_t lBackColor)
{
    // The GUID goes first because it is the one value here that can be refused; the caption, size
    // and picture are then still untouched. Fields not named here, such as the memo, children and
    // password, keep their values.
    LetGUID(sGUID);
    rec_.caption = sCaption;
    rec_.width = lWidth;
    rec_.height = lHeight;
    rec_.backColor = lBackColor;
    rec_.image = newBackground(lWidth, lHeight);
    // The designer fills the page with its background's colour.
    rec_.image->LetBackColor(lBackColor);
}

void Page::Rebirth(const pw::Ref<Page>& r)
{
    // Texts and numbers are copied, while the children list and pictures become shared with r. A
    // null r leaves this page unchanged. unlocked_ lies outside the record and is not touched.
    if (r) rec_ = r->rec_;
}

pw::Ref<Page> Page::Clone(bool bShallow)
{
    if (!bShallow) {
        // A page without a provider passes a missing Variant, not one that holds a null object.
        const pw::Variant provider = rec_.dataProvider ? pw::Variant(rec_.dataProvider) : pw::Variant::missing();
        return deepClone<Page>(*this, provider);
    }
    auto copy = pw::makeRef<Page>();
    // Both pages now hold the same children list, so an object added through one shows in the
    // other, until SetChildren gives one of them its own list. The copy starts locked, as
    // unlocked_ is not part of rec_.
    copy->rec_ = rec_;
    return copy;
}

// Joins with a dot the two names pageClass registers. unreadableObject puts it in its text when a
// page stands where another kind was expected.
QString Page::ClassName() { return QStringLiteral("Sheetcraft.Page"); }

void Page::WriteProperties(pw::Ref<pw::IProperties>& op)
{
    // The order here must match PageField, since the fields are read back by position. A page with
    // GUID "A", 800 by 600 and back colour 255 starts "A|800|600|255|". Url, IsChanged, the small
    // and large images and the provider are written to no record.
    const QStringList fields{rec_.guid, QString::number(rec_.width), QString::number(rec_.height),
                             QString::number(rec_.backColor), flagText(rec_.isHighQuality)};
    op->WriteProperty(QStringLiteral("0"), pw::Variant(fields.join(u'|')));
    op->WriteProperty(QStringLiteral("1"), pw::Variant(rec_.caption));
    op->WriteProperty(QStringLiteral("2"), pw::Variant(rec_.memo));
    op->WriteProperty(QStringLiteral("3"), rec_.image ? pw::Variant(rec_.image) : pw::Variant(nullptr));
    // Goes through Children() and not rec_.children, so a page that never had a list stores an
    // empty one instead of null.
    op->WriteProperty(QStringLiteral("4"), pw::Variant(Children()));
    op->WriteProperty(QStringLiteral("5"), pw::Variant(rec_.passWord));
    op->WriteProperty(QStringLiteral("6"), pw::Variant(rec_.version));
    op->WriteProperty(QStringLiteral("7"), pw::Variant(rec_.canEdit));
    op->WriteProperty(QStringLiteral("8"), pw::Variant(rec_.canAutoPaint));
}

void Page::ReadProperties(pw::Ref<pw::IProperties>& op)
{
    const RecordFields f(op, QStringLiteral("0"));
    f.text(kPageGuid, rec_.guid);
    f.lenient(kPageWidth, rec_.width);
    f.lenient(kPageHeight, rec_.height);
    f.lenient(kPageBackColor, rec_.backColor);
    f.flag(kPageIsHighQuality, rec_.isHighQuality);
    rec_.caption = readText(op, QStringLiteral("1"), QString());
    rec_.memo = readText(op, QStringLiteral("2"), QString());
    // The designer draws every page on its background picture: a page
    // stored without one gets a new one of its size.
    rec_.image = nullptr;
    // The reader views rec_.guid, so record "0" must be read before this line for damage entries
    // to carry the page's own GUID, and the GUID must not change while the reader is in use.
    const Reader reader{u"Page", rec_.guid};
    readObject(op, QStringLiteral("3"), rec_.image, reader, true);
    // Because the picture was cleared above, null here means that record "3" gave none; otherwise
    // the constructor's picture would pass for a stored one. Width and height already come from
    // record "0".
    if (!rec_.image) rec_.image = newBackground(rec_.width, rec_.height);
    readObject(op, QStringLiteral("4"), rec_.children, reader);
    rec_.passWord = readText(op, QStringLiteral("5"), QString());
    rec_.version = readText(op, QStringLiteral("6"), QStringLiteral("1.0.0.0"));
    // Both flags default to true, so a page stored without records "7" and "8" can be edited and
    // painted automatically.
    rec_.canEdit = readFlag(op, QStringLiteral("7"), true);
    rec_.canAutoPaint = readFlag(op, QStringLiteral("8"), true);
}

const pw::MemberTable* Page::memberTable() const
{
    using pw::bind::member;
    // Built at the first call and then shared by all pages. Members that hold objects bind let and
    // set to the same setter, so both forms of assignment do the same. CanAutoPaint, Init and the
    // unlocked state are not in the table, so they are not reachable by name through it.
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .get("Children", member(&Page::Children))
                                                                 .let("Children", member(&Page::SetChildren))
                                                                 .set("Children", member(&Page::SetChildren))
                                                                 .get("GUID", member(&Page::GUID))
                                                                 .let("GUID", member(&Page::LetGUID))
                                                                 .get("Caption", member(&Page::Caption))
                                                                 .let("Caption", member(&Page::LetCaption))
                                                                 .get("Memo", member(&Page::Memo))
                                                                 .let("Memo", member(&Page::LetMemo))
                                                                 .get("Width", member(&Page::Width))
                                                                 .let("Width", member(&Page::LetWidth))
                                                                 .get("Height", member(&Page::Height))
                                                                 .let("Height", member(&Page::LetHeight))
                                                                 .get("BackColor", member(&Page::BackColor))
                                                                 .let("BackColor", member(&Page::LetBackColor))
                                                                 .get("Image", member(&Page::Image))
                                                                 .let("Image", member(&Page::SetImage))
                                                                 .set("Image", member(&Page::SetImage))
                                                                 .get("IsHighQuality", member(&Page::IsHighQuality))
                                                                 .let("IsHighQuality", member(&Page::LetIsHighQuality))
                                                                 .get("Url", member(&Page::Url))
                                                                 .let("Url", member(&Page::LetUrl))
                                                                 .get("PassWord", member(&Page::PassWord))
                                                                 .let("PassWord", member(&Page::LetPassWord))
                                                                 .get("Version", member(&Page::Version))
                                                                 .let("Version", member(&Page::LetVersion))
                                                                 .get("IsChanged", member(&Page::IsChanged))
                                                                 .let("IsChanged", member(&Page::LetIsChanged))
                                                                 .get("CanEdit", member(&Page::CanEdit))
                                                                 .let("CanEdit", member(&Page::LetCanEdit))
                                                                 .get("SmallImage", member(&Page::SmallImage))
                                                                 .let("SmallImage", member(&Page::SetSmallImage))
                                                                 .set("SmallImage", member(&Page::SetSmallImage))
                                                                 .get("LargeImage", member(&Page::LargeImage))
                                                                 .let("LargeImage", member(&Page::SetLargeImage))
                                                                 .set("LargeImage", member(&Page::SetLargeImage))
                                                                 .get("DataProvider", member(&Page::DataProvider))
                                                                 .let("DataProvider", member(&Page::SetDataProvider))
                                                                 .set("DataProvider", member(&Page::SetDataProvider))
                                                                 .method("Rebirth", member(&Page::Rebirth))
                                                                 .method("Clone", member(&Page::Clone)));
    return &table;
}

}  // namespace sheetcraft
