/*
 * Sets properties through pw::invoke by name and reads them back, so a name that the dispatch does
 * not know, or that reaches another member, shows up as a failed row. One table pairs a target
 * object with a name and a value, and a single loop runs each row in three spellings. The targets
 * are shared between rows and keep what earlier rows set. After the table come the cases that do
 * not fit a plain write and read: items reached by index, read-only members and names that do not
 * exist.
 */
#include "SheetcraftTestSupport.h"

#include "sheetcraft/kinds/Button.h"
#include "sheetcraft/kinds/HotArea.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/Page.h"

#include "platform/Dispatch.h"

#include <gtest/gtest.h>

using namespace sheetcraft;
using namespace sctest;

namespace {

// One row of the table below. The target is held as a counted reference to the common base, so
// objects of different classes fit in one array; name points to a string literal and needs no
// owner.
struct Property {
    pw::Ref<pw::Object> target;
    const char* name;
    pw::Variant value;
};

// Objects must be the very same instance, not merely equal ones. Other values are compared as
// text, so a property may answer in another numeric type than it was given and still pass.
void expectSameValue(const pw::Variant& got, const pw::Variant& want)
{
    if (want.isObject())
        EXPECT_TRUE(got.isObject() && got.toObject() == want.toObject());
    else
        EXPECT_EQ(got.toString(), want.toString());
}

}  // namespace

// A new property that can be reached by name needs a row here, written as the code declares it;
// the upper and lower case forms are derived from it.
TEST(ByName, EveryPropertyIsSetAndReadUnderItsNameInAnyCase)
{
    auto o = object();
    auto u = pw::makeRef<Url>();
    auto link = pw::makeRef<SuperLink>();
    auto list = pw::makeRef<WsObjects>();
    // The list needs one item from the start, because the checks after the loop replace the item
    // at index 0 and expect a count of 1.
    list->Add(object());
    auto page = pw::makeRef<Page>();
    auto picture = pw::makeRef<Picture>();
    picture->SetImage(pw::Picture::fromImage(QImage(8, 8, QImage::Format_RGB32)));
    // The same objects again, typed as the base class that a Property row holds. The typed
    // variables above are needed for calls such as Add and SetImage.
    const pw::Ref<pw::Object> obj = o, ur = u, li = link, ls = list, pg = page;
    const pw::Ref<pw::Object> tx = pw::makeRef<Text>(), bt = pw::makeRef<Button>(), ha = pw::makeRef<HotArea>(),
                              pc = picture;
    // Rows for one target run in order on the same object. The written values mostly differ from
    // row to row, so a name that led to a neighbouring property would tend to read back a wrong
    // value.
    const Property properties[] = {
        {obj, "GUID", pw::Variant("{N}")},
        {obj, "Name", pw::Variant("n")},
        {obj, "BackColor", pw::Variant(int32_t(1))},
        {obj, "BackTransparency", pw::Variant(uint8_t(2))},
        {obj, "BorderColor", pw::Variant(int32_t(3))},
        {obj, "BorderTransparency", pw::Variant(uint8_t(4))},
        {obj, "BorderWidth", pw::Variant(int32_t(5))},
        {obj, "BorderStyle", pw::Variant(int32_t(1))},
        {obj, "Left", pw::Variant(int32_t(6))},
        {obj, "Top", pw::Variant(int32_t(7))},
        {obj, "Width", pw::Variant(int32_t(8))},
        {obj, "Height", pw::Variant(int32_t(9))},
        {obj, "Url", pw::Variant(url(qoSrcFile, "a"))},
        {obj, "SuperLink", pw::Variant(pw::makeRef<SuperLink>())},
        {obj, "Templete", pw::Variant("{T}")},
        {obj, "LockMode", pw::Variant(int32_t(3))},
        {obj, "TagLockMode", pw::Variant(int32_t(5))},
        {ur, "SourceType", pw::Variant(int32_t(qoSrcAutoFile))},
        {ur, "value", pw::Variant("v.jpg")},
        {li, "Action", pw::Variant(int32_t(qoSLAClose))},
        {li, "Url", pw::Variant(url(qoSrcFile, "b"))},
        {pg, "Children", pw::Variant(pw::makeRef<WsObjects>())},
        {pg, "GUID", pw::Variant("{P}")},
        {pg, "Caption", pw::Variant("c")},
        {pg, "Memo", pw::Variant("m")},
        {pg, "Width", pw::Variant(int32_t(10))},
        {pg, "Height", pw::Variant(int32_t(11))},
        {pg, "BackColor", pw::Variant(int32_t(12))},
        {pg, "Image", pw::Variant(object())},
        {pg, "IsHighQuality", pw::Variant(false)},
        {pg, "Url", pw::Variant("/p.pg")},
        {pg, "PassWord", pw::Variant("pw")},
        {pg, "Version", pw::Variant("2.0.0.0")},
        {pg, "IsChanged", pw::Variant(true)},
        {pg, "CanEdit", pw::Variant(false)},
        {pg, "SmallImage", pw::Variant(object())},
        {pg, "LargeImage", pw::Variant(object())},
        {pg, "DataProvider", pw::Variant(pw::makeRef<DataProvider>())},
        // every name the kinds' change sets record
        {tx, "Text", pw::Variant("t")},
        {tx, "IsRichText", pw::Variant(true)},
        {tx, "fontname", pw::Variant("Times")},
        {tx, "Size", pw::Variant(10.5f)},
        {tx, "Style", pw::Variant(int32_t(3))},
        {tx, "ForeColor", pw::Variant(int32_t(255))},
        {tx, "Alignment", pw::Variant(int32_t(1))},
        {tx, "LineAlignment", pw::Variant(int32_t(2))},
        {tx, "IsTag", pw::Variant(true)},
        {tx, "BackColor", pw::Variant(int32_t(4))},
        {bt, "IsChildrenAggregated", pw::Variant(false)},
        {bt, "Name", pw::Variant("b")},
        {ha, "Name", pw::Variant("h")},
        {ha, "SuperLink", pw::Variant(pw::makeRef<SuperLink>())},
        {ha, "BorderStyle", pw::Variant(int32_t(3))},
        {pc, "Name", pw::Variant("p")},
        {pc, "IsChanged", pw::Variant(true)},
        {pc, "Url", pw::Variant(url(qoSrcFile, "/p.jpg"))},
        {pc, "Image", pw::Variant(pw::Picture::fromImage(QImage(9, 9, QImage::Format_RGB32)))},
        {pc, "ClearMask", pw::Variant(false)},
        {pc, "BackColor", pw::Variant(int32_t(1))},
        {pc, "BorderColor", pw::Variant(int32_t(2))},
        {pc, "BorderWidth", pw::Variant(int32_t(3))},
        {pc, "BorderStyle", pw::Variant(int32_t(4))},
        {pc, "SourceX", pw::Variant(int32_t(5))},
        {pc, "SourceY", pw::Variant(int32_t(6))},
        {pc, "LayoutMode", pw::Variant(int32_t(0))},
    };
    for (const Property& p : properties) {
        const QString name = QString::fromLatin1(p.name);
        SCOPED_TRACE(p.name);
        int round = 0;
        for (const QString& spelled : {name, name.toUpper(), name.toLower()}) {
            // The counter moves only for object values, because && stops early for others. An
            // object row therefore goes Let, Set, Let over its three spellings, which covers both
            // ways of assigning an object, while a plain value is written with Let each time.
            const int kind = p.value.isObject() && round++ % 2 ? pw::kPropertySet : pw::kPropertyLet;
            pw::invoke(p.target, spelled, kind, {p.value});
            expectSameValue(pw::invoke(p.target, spelled, pw::kPropertyGet), p.value);
        }
    }

    // The list's items are reached by index, and its count is read-only.
    auto item = object();
    // For a property with an index the arguments are the index first and the new value last.
    pw::invoke(ls, QStringLiteral("ITEM"), pw::kPropertySet, {pw::Variant(int32_t(0)), pw::Variant(item)});
    expectSameValue(pw::invoke(ls, QStringLiteral("item"), pw::kPropertyGet, {pw::Variant(int32_t(0))}),
                    pw::Variant(item));
    // Still 1 after the write above: putting an item at index 0 replaces the old one and does not
    // add to the list.
    EXPECT_EQ(pw::invoke(ls, QStringLiteral("count"), pw::kPropertyGet).toLong(), 1);
    // Read-only and derived members of the object base answer by name too.
    EXPECT_TRUE(pw::invoke(obj, QStringLiteral("children"), pw::kPropertyGet).isObject());
    EXPECT_EQ(pw::invoke(obj, QStringLiteral("TYPEACCEPT"), pw::kPropertyGet).toLong(), 0);
    // An unknown name raises an error and does not answer with an empty value.
    EXPECT_EQ(testsupport::errorOf([&] { pw::invoke(obj, QStringLiteral("Colour"), pw::kPropertyGet); }),
              pw::err::kMemberNotFound);
    // Writing a read-only member gives the same error as an unknown name, although reading Count
    // works.
    EXPECT_EQ(testsupport::errorOf(
                  [&] { pw::invoke(ls, QStringLiteral("Count"), pw::kPropertyLet, {pw::Variant(int32_t(2))}); }),
              pw::err::kMemberNotFound);
}
