/*
 * Checks how a Text object is written to a property bag, read back, compared, copied and reborn.
 * The usual path runs from a live object through writtenWith into a MemoryBag, then either through
 * textOf, which looks at one stored property, or through readText, which loads the bag into a new
 * object. To test input the setters would refuse or the writer would not produce, tests overwrite
 * a property in a written bag or build the bag by hand. The UI mode and the data provider behind
 * uiStatic() are shared by the whole process, so a test that changes them has to put them back.
 */
#include "SheetcraftTestSupport.h"

#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/IDataStorage.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/pPropChanges.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

using namespace sheetcraft;
using namespace sctest;
using testsupport::errorOf;

namespace {

// A package store holding a few items by index: (type, text).
class ItemStore : public IDataStorage {
public:
    // An index that is not in the map answers with type 0 and an empty text, so a lookup of a
    // missing item can be told from a text item by its type alone.
    std::map<int32_t, std::pair<int32_t, QString>> items;
    int32_t GetItemType(const pw::Variant& Index) override
    {
        auto it = items.find(Index.toLong());
        return it == items.end() ? 0 : it->second.first;
    }
    QString GetItemText(const pw::Variant& Index) override
    {
        auto it = items.find(Index.toLong());
        return it == items.end() ? QString() : it->second.second;
    }
    QString Path() override { return QStringLiteral("/books/book.pgst"); }
};

// Sets the process-wide mode for one scope.
class ScopedUIMode {
public:
    // The old mode is taken in the initializer list, before the body sets the new one. Nested
    // scopes therefore unwind to the right value, also when a failed ASSERT leaves the test early.
    explicit ScopedUIMode(int32_t mode) : old_(uiStatic()->Mode()) { uiStatic()->LetMode(mode); }
    ~ScopedUIMode() { uiStatic()->LetMode(old_); }

private:
    int32_t old_;
};

pw::Ref<Text> text(const QString& content, bool rich = false)
{
    auto t = pw::makeRef<Text>();
    t->LetText(content);
    t->LetIsRichText(rich);
    return t;
}

// Reads into a new Text, so whatever the reader skips shows up as the default value. Without arg
// there is no provider, and neither the users folder nor a package store plays a part.
pw::Ref<Text> readText(const pw::Ref<MemoryBag>& b, const pw::Variant& arg = pw::Variant::missing())
{
    auto t = pw::makeRef<Text>();
    readWith(t, b, arg);
    return t;
}

pw::Ref<WsObjectCore> baseOfKind(int32_t kind)
{
    auto base = object();
    base->SetType(kind);
    return base;
}

// Writes the object again and takes property 2, so a check on this string covers the fields as the
// object now holds them, not the record it was read from.
QString formatOf(const pw::Ref<Text>& t) { return textOf(writtenWith(t), "2"); }

// Eight fields joined by '|'. The font name is second, the size third, the style fourth and the
// tag flag last: size 10.5, style 3 and a set tag give 0|Arial|10.5|3|0|0|0|1.
const char* const kDefaultFormat = "0|Arial|12|0|0|0|0|0";

}  // namespace

TEST(Text, NewTextWritesItsCurrentLayout)
{
    auto t = pw::makeRef<Text>();
    auto b = writtenWith(t);
    // The list is compared in order, so a property that is added, dropped or moved fails here.
    EXPECT_EQ(b->names, QStringList({"0", "1", "2", "Version"}));
    auto base = objectOf<WsObjectCore>(b, "0");
    ASSERT_TRUE(base);
    EXPECT_EQ(base->GetType(), qoIWSText);
    EXPECT_EQ(textOf(b, "1"), QStringLiteral("文本"));
    EXPECT_EQ(textOf(b, "2"), QString::fromLatin1(kDefaultFormat));
    const pw::Variant version = b->ReadProperty("Version", {});
    // The variant type is pinned along with the value; a version stored as a wider integer would
    // fail although it still reads as 1.
    EXPECT_EQ(version.type(), pw::vt::Integer);
    EXPECT_EQ(version.toLong(), 1);

    // The nearest float to 0.1 is not exactly 0.1, yet it must be written as "0.1" and not with
    // its trailing digits, and the short form must read back to the very same float. 32767 is the
    // largest whole size accepted; 32768 is refused further down.
    for (const auto& [size, written] : {std::pair{10.5f, "10.5"}, {12.f, "12"}, {0.1f, "0.1"}, {32767.f, "32767"}}) {
        t->LetSize(size);
        EXPECT_EQ(formatOf(t).section(u'|', 2, 2), QString::fromLatin1(written));
        EXPECT_EQ(readText(writtenWith(t))->Size(), size);
    }

    t->LetSize(10.5f);
    t->Letstyle(3);
    t->LetIsTag(true);
    t->LetName(QStringLiteral("caption"));
    auto copy = roundTrip(t);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GUID(), t->GUID());
    EXPECT_EQ(copy->Name(), QStringLiteral("caption"));
    EXPECT_EQ(formatOf(copy), QStringLiteral("0|Arial|10.5|3|0|0|0|1"));
    EXPECT_EQ(copy->GetText(), QStringLiteral("文本"));

    // fontname goes into the joined record, so it refuses the separator.
    EXPECT_EQ(errorOf([&] { t->Letfontname(QStringLiteral("A|B")); }), pw::err::kInvalidCall);
    // Had the name been kept, the record would be 0|A|B|10.5|3 and so on, and a reader would take
    // B for the size and shift every later field by one.
    EXPECT_EQ(t->fontname(), QStringLiteral("Arial"));
}

TEST(Text, RichTextPathsAreStoredUnderTheUsersFolderWithoutChangingTheObject)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto provider = pw::makeRef<DataProvider>();
    provider->LoadPath(dir.path() + QStringLiteral("/data"));
    // The cases below append file names straight to this path, so they count on it ending with a
    // separator.
    const QString users = provider->UsersPath();
    const pw::Variant arg(provider);
    struct Case {
        int32_t mode;
        bool rich;
        QString live;
        QString stored;
    };
    // In normal mode a leading users folder is cut off and the rest gets backslashes, so users +
    // "docs/a.rtf" is stored as "docs\a.rtf". In compile mode the same path is stored whole.
    // Inline RTF that merely ends in "a.rtf" is content and not a path, and a path on another root
    // stays as it is.
    const Case cases[] = {
        {qoUINormal, true, users + "docs/a.rtf", "docs\\a.rtf"},
        {qoUICompile, true, users + "docs/a.rtf", users + "docs/a.rtf"},
        {qoUINormal, true, "D:\\a.RTF", "D:\\a.RTF"},
        {qoUINormal, true, "{\\rtf1 see a.rtf", "{\\rtf1 see a.rtf"},
        // only a leading users folder is the users folder
        {qoUINormal, true, "/mirror" + users + "a.rtf", "/mirror" + users + "a.rtf"},
        // the path rules need rich text
        {qoUINormal, false, users + "a.rtf", users + "a.rtf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.live));
        // The guard lives to the end of the iteration, so the writes and the read below run in the
        // same mode.
        ScopedUIMode mode(c.mode);
        auto t = text(c.live, c.rich);
        EXPECT_EQ(textOf(writtenWith(t, arg), "1"), c.stored);
        EXPECT_EQ(t->GetText(), c.live);
        // The way back must restore the live path with forward slashes, whichever form was stored.
        EXPECT_EQ(readText(writtenWith(t, arg), arg)->GetText(), c.live);
    }

    // Relative values read into the users folder, unless plain or leaving it.
    const auto readBack = [&](const QString& stored, bool rich) {
        // Text without the users folder in front is stored unchanged, so writing it is a simple
        // way to plant a relative value for the reader.
        auto written = writtenWith(text(stored, rich), arg);
        return readText(written, arg)->GetText();
    };
    EXPECT_EQ(readBack(QStringLiteral("sub\\b.rtf"), true), users + "sub/b.rtf");
    EXPECT_EQ(readBack(QStringLiteral("sub\\b.rtf"), false), QStringLiteral("sub\\b.rtf"));
    // Two steps up would end outside the users folder, so the value is kept as stored, backslashes
    // included.
    EXPECT_EQ(readBack(QStringLiteral("..\\..\\x.rtf"), true), QStringLiteral("..\\..\\x.rtf"));
    EXPECT_EQ(readBack(QStringLiteral("sub\\b.txt"), true), QStringLiteral("sub\\b.txt"));

    // A deep clone goes through the process-wide provider and keeps the
    // full path in both objects.
    const QString oldRoot = uiStatic()->DataProvider()->DefaultPath();
    // Clone takes no provider argument, so the shared one is pointed at the same root to make
    // users a folder it knows.
    uiStatic()->DataProvider()->LoadPath(provider->DefaultPath());
    // Normal mode is the one that shortens paths. In compile mode the full path would survive even
    // if the clone failed to expand it again.
    ScopedUIMode normal(qoUINormal);
    auto rich = text(users + "docs/a.rtf", true);
    auto deep = pw::refCast<Text>(rich->Clone(false));
    // Put back before the ASSERT, which returns from the test on failure and would leave later
    // tests with a root inside the temporary folder.
    uiStatic()->DataProvider()->LoadPath(oldRoot);
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->GetText(), users + "docs/a.rtf");
    EXPECT_EQ(rich->GetText(), users + "docs/a.rtf");
}

TEST(Text, StorageModeTakesOnlyTextItemsForNumbers)
{
    auto store = pw::makeRef<ItemStore>();
    store->items[12] = {4, QStringLiteral("twelve")};
    store->items[13] = {1, QStringLiteral("an image")};
    // Bit 4 marks an item as text here: 4 and 4|1 are taken, while type 1 alone is not.
    store->items[14] = {4 | 1, QStringLiteral("fourteen")};
    auto provider = pw::makeRef<DataProvider>();
    provider->useOpenedStorage(store);
    const pw::Variant arg(provider);
    // "12" finds a text item and is replaced by "twelve". "13" finds an item of another type and
    // "15" finds none, so both stay as numbers. "12.0" and " 12" are not plain digits, and
    // 99999999999 does not fit 32 bits and must not wrap round to some other index.
    const std::pair<const char*, const char*> cases[] = {
        {"12", "twelve"}, {"14", "fourteen"}, {"13", "13"},   {"15", "15"},
        {"abc", "abc"},   {"12.0", "12.0"},   {" 12", " 12"}, {"99999999999", "99999999999"},
    };
    for (const auto& [stored, read] : cases) {
        SCOPED_TRACE(stored);
        // The write gets no provider, so the bag holds the bare string and only the read looks
        // into the store.
        EXPECT_EQ(readText(writtenWith(text(QString::fromLatin1(stored))), arg)->GetText(), QString::fromLatin1(read));
    }
    // Outside Storage mode numbers are texts like any other.
    EXPECT_EQ(readText(writtenWith(text(QStringLiteral("12"))))->GetText(), QStringLiteral("12"));
}

TEST(Text, FormatRecordsReadFieldByField)
{
    // Starts from a complete default bag and replaces only property 2, so base, text and version
    // stay valid and any difference comes from the format record.
    const auto withFormat = [](const char* format) {
        auto b = writtenWith(pw::makeRef<Text>());
        pw::Variant v(QString::fromLatin1(format));
        b->WriteProperty(QStringLiteral("2"), v);
        return readText(b);
    };
    struct Case {
        const char* stored;
        const char* read;
    };
    // Each field is parsed by itself, and a bad one does not stop the rest. In the second case
    // "abc" gives the default size 12, while 1.5 and 2.5 both become 2, because halves round to
    // the even number. "x" and "y" read as 0, and fields beyond the end of a short record keep
    // their defaults.
    const Case cases[] = {
        {"1|Times|10.5|3|255", "1|Times|10.5|3|255|0|0|0"},
        {"0|Arial|abc|1.5|2.5|1|2|1", "0|Arial|12|2|2|1|2|1"},
        {"x|Arial|12|0|0|0|0|y", kDefaultFormat},
        {"1", "1|Arial|12|0|0|0|0|0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(formatOf(withFormat(c.stored)), QString::fromLatin1(c.read));
    }

    // A current-layout base of another kind stops the read.
    auto b = bagOf({{"Version", pw::Variant(int16_t(1))},
                    {"0", pw::Variant(baseOfKind(qoIWSButton))},
                    {"1", pw::Variant("hello")},
                    {"2", pw::Variant("1|Times|9|1|1|1|1|1")}});
    auto stopped = readText(b);
    // The foreign kind code is taken over before the read stops; properties 1 and 2 are left alone
    // although they hold usable values.
    EXPECT_EQ(stopped->GetType(), qoIWSButton);
    EXPECT_EQ(stopped->GetText(), QStringLiteral("文本"));
    EXPECT_EQ(formatOf(stopped), QString::fromLatin1(kDefaultFormat));
}

TEST(Text, OlderLayoutsReadTheirPerKindRecords)
{
    auto children = pw::makeRef<WsObjects>();
    children->Add(object());
    auto link = pw::makeRef<SuperLink>();
    link->LetAction(qoSLAClose);
    const pw::Variant kids(children);
    struct Case {
        int32_t kind;
        std::vector<std::pair<const char*, pw::Variant>> rest;
        const char* guid;  // nullptr: a fresh one
        int32_t childCount;
        const char* templete;
        int32_t lockMode, tagLockMode;
        const char* url;
        const char* text;
        const char* format;
    };
    // Properties 0 to 2 are common, and the kind code decides what the later ones mean. The GUID
    // is in 5 for a text or button but in 4 for a combination, whose 5 holds the template record
    // and whose 6 replaces the url from property 1. In the button's record 3.6 rounds to 4 and "x"
    // reads as 0. The hot area ignores its 5 and 6, and kind 5 reads nothing past the common part,
    // so both keep tag lock mode 7.
    const Case cases[] = {
        {qoIWSText,
         {{"3", pw::Variant("hello")},
          {"4", pw::Variant("1|Times|9|1|7|1|2|1")},
          {"5", pw::Variant("{T}")},
          {"6", pw::Variant("{TPL}|3|5")}},
         "{T}",
         0,
         "{TPL}",
         3,
         5,
         "/a.jpg",
         "hello",
         "1|Times|9|1|7|1|2|1"},
        {qoIWSButton,
         {{"3", kids}, {"5", pw::Variant("{B}")}, {"6", pw::Variant("{TPL}|3.6|x")}},
         "{B}",
         1,
         "{TPL}",
         4,
         0,
         "/a.jpg",
         "文本",
         kDefaultFormat},
        {qoIWCombination,
         {{"3", kids},
          {"4", pw::Variant("{C}")},
          {"5", pw::Variant("|1|2")},
          {"6", pw::Variant(url(qoSrcFile, "/p.pg"))}},
         "{C}",
         1,
         "",
         1,
         2,
         "/p.pg",
         "文本",
         kDefaultFormat},
        {qoIWSHotArea,
         {{"5", pw::Variant("{H}")}, {"6", pw::Variant("{TPL}|3|5")}},
         nullptr,
         0,
         "",
         0,
         7,
         "/a.jpg",
         "文本",
         kDefaultFormat},
        {5,
         {{"3", pw::Variant("other")}, {"5", pw::Variant("{O}")}},
         "{OLD}",
         0,
         "",
         0,
         7,
         "/a.jpg",
         "文本",
         kDefaultFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto b = bagOf({{"0", pw::Variant(QStringLiteral("%1|255|65280|2|1|10|20|30|40").arg(c.kind))},
                        {"1", pw::Variant(url(qoSrcFile, "/a.jpg"))},
                        {"2", pw::Variant(link)}});
        for (const auto& [name, value] : c.rest) {
            pw::Variant v = value;
            b->WriteProperty(QString::fromLatin1(name), v);
        }
        auto t = pw::makeRef<Text>();
        // A known GUID beforehand tells three outcomes apart: taken from the bag, kept as it was,
        // or replaced by a fresh one. readText cannot be used for this, since it makes its own
        // object.
        t->LetGUID(QStringLiteral("{OLD}"));
        auto op = props(b);
        pw::Variant none = pw::Variant::missing();
        t->ReadProperties(op, none);
        auto base = t->WsObject();
        EXPECT_EQ(base->GetType(), c.kind);
        // The old record has nine fields, the current one has two more in this range: a 0 after
        // 255 and a 255 after 65280. Section 2 to 12 skips the first two fields of the current
        // record.
        EXPECT_EQ(textOf(written(base), "0").section(u'|', 2, 12),
                  QStringLiteral("%1|255|0|65280|255|2|1|10|20|30|40").arg(c.kind));
        if (c.guid)
            EXPECT_EQ(t->GUID(), QString::fromLatin1(c.guid));
        else
            EXPECT_TRUE(t->GUID() != QStringLiteral("{OLD}") && t->GUID() != QStringLiteral("{H}") &&
                        t->GUID().startsWith(u'{'));
        EXPECT_EQ(t->Children()->Count(), c.childCount);
        EXPECT_EQ(t->Templete(), QString::fromUtf8(c.templete));
        EXPECT_EQ(t->LockMode(), c.lockMode);
        EXPECT_EQ(t->TagLockMode(), c.tagLockMode);
        EXPECT_EQ(t->Url()->value(), QString::fromLatin1(c.url));
        EXPECT_EQ(t->SuperLink()->Action(), qoSLAClose);
        EXPECT_EQ(t->GetText(), QString::fromUtf8(c.text));
        EXPECT_EQ(formatOf(t), QString::fromLatin1(c.format));
    }
}

TEST(Text, CopiesAndChangeSets)
{
    auto t = pw::makeRef<Text>();
    t->Children()->Add(object());
    auto shallow = pw::refCast<Text>(t->Clone());
    ASSERT_TRUE(shallow);
    EXPECT_EQ(shallow->GUID(), t->GUID());
    // A shallow copy has a base object of its own but holds the same child objects. The deep copy
    // below gets new children too, yet both kinds of copy keep the GUID.
    EXPECT_NE(shallow->WsObject(), t->WsObject());
    EXPECT_EQ(shallow->Children()->Item(0), t->Children()->Item(0));
    auto deep = pw::refCast<Text>(t->Clone(false));
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->GUID(), t->GUID());
    EXPECT_NE(deep->Children()->Item(0), t->Children()->Item(0));

    // An unchanged copy gives only the nested record of the bases.
    auto same = t->CompareChanges(shallow, false);
    // The nested record is added even when it is empty, so a count of 1 means no change and the
    // counts below are all one higher than the number of changed properties.
    ASSERT_EQ(same->Count(), 1);
    EXPECT_EQ(same->Item(0).PropName, QStringLiteral("1"));
    EXPECT_EQ(pw::refCast<pPropChanges>(same->Item(0).NewValue.toObject())->Count(), 0);
    EXPECT_EQ(same->WsObj(), pw::Ref<IWSObject>(t));

    shallow->LetText(QStringLiteral("new"));
    shallow->LetIsRichText(true);
    // With true, the new text and rich flag are left out and only the nested record remains. With
    // false they are both listed, giving 1 + 2 = 3.
    EXPECT_EQ(t->CompareChanges(shallow, true)->Count(), 1);
    EXPECT_EQ(t->CompareChanges(shallow, false)->Count(), 3);

    auto edited = pw::refCast<Text>(t->Clone());
    edited->Letstyle(3);
    edited->Letfontname(QStringLiteral("Times"));
    auto set = t->CompareChanges(edited, true);
    ASSERT_EQ(set->Count(), 3);
    // The order comes from the comparison and not from the edits: the style was set first, but
    // fontname is listed before it.
    EXPECT_EQ(set->Item(1).PropName, QStringLiteral("fontname"));
    EXPECT_EQ(set->Item(2).PropName, QStringLiteral("Style"));
    EXPECT_TRUE(t->ApplyChanges(set));
    EXPECT_EQ(t->style(), 3);
    EXPECT_EQ(t->fontname(), QStringLiteral("Times"));
    // The set holds old and new values, so the same set that was applied can also be taken back.
    EXPECT_TRUE(t->CancelApplyChanges(set));
    EXPECT_EQ(t->style(), 0);
    EXPECT_EQ(t->fontname(), QStringLiteral("Arial"));

    // A text beside a picture in a format copy records nothing.
    auto withPicture = t->CompareChanges(pw::makeRef<Picture>(), false);
    // Not even the nested record is added for an object of another class, but the set still names
    // the text it belongs to.
    EXPECT_EQ(withPicture->Count(), 0);
    EXPECT_EQ(withPicture->WsObj(), pw::Ref<IWSObject>(t));
}

TEST(Text, RebirthCopiesPartsWithinOneKindCodeOnly)
{
    const auto source = [](int32_t kind) {
        auto s = text(QStringLiteral("other"));
        // The source stays a Text and only its kind code changes, so the button case below shows
        // that Rebirth2 goes by the code and not by the class.
        s->WsObject()->SetType(kind);
        s->Letfontname(QStringLiteral("Times"));
        s->LetBackColor(5);
        s->SetUrl(url(qoSrcFile, "/b.jpg"));
        return s;
    };
    const int32_t parts = qoWOCPartStyle | qoWOCPartContent;
    auto sameKind = pw::makeRef<Text>();
    sameKind->Rebirth2(source(qoIWSText), parts);
    EXPECT_EQ(sameKind->BackColor(), 5);
    EXPECT_EQ(sameKind->fontname(), QStringLiteral("Times"));
    EXPECT_EQ(sameKind->GetText(), QStringLiteral("other"));
    EXPECT_EQ(sameKind->Url()->value(), QStringLiteral("/b.jpg"));

    // Kind codes 1 and 16 share only the common parts.
    auto otherKind = pw::makeRef<Text>();
    otherKind->Rebirth2(source(qoIWSButton), parts);
    EXPECT_EQ(otherKind->BackColor(), 5);
    EXPECT_EQ(otherKind->Url()->value(), QStringLiteral("/b.jpg"));
    EXPECT_EQ(otherKind->fontname(), QStringLiteral("Arial"));
    EXPECT_EQ(otherKind->GetText(), QStringLiteral("文本"));

    // IWSObject.Rebirth does nothing; the text's own takes the record.
    auto target = pw::makeRef<Text>();
    const QString guid = target->GUID();
    // Called through the interface type, so this reaches the IWSObject version; the call on target
    // further down picks the one declared for Text.
    pw::Ref<IWSObject>(target)->Rebirth(source(qoIWSText));
    EXPECT_EQ(target->GUID(), guid);
    EXPECT_EQ(target->GetText(), QStringLiteral("文本"));
    auto own = source(qoIWSText);
    target->Rebirth(own);
    // The base object itself is shared and not copied, so a later change to it through one text
    // shows in the other. Clone, in contrast, makes a new base.
    EXPECT_EQ(target->WsObject(), own->WsObject());
    EXPECT_EQ(target->GetText(), QStringLiteral("other"));
}

// A size no surface can show is refused where it is set, and read from a
// record as the default (PageFileTest shows the damage told).
TEST(Text, SizesPastAnySenseAreRefusedAndReadAsTheDefault)
{
    // Covers zero, negative, infinite and too large values, with 32768 just past the limit. NaN
    // needs its own entry because every ordered comparison with it is false, so a plain range test
    // can let it through.
    const float refused[] = {0.f, -12.f, 1e30f, std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), std::nanf(""), 32768.f, -3.25f};
    auto t = pw::makeRef<Text>();
    // Differs from the default 12, so a refused call that reset the size would be noticed as well
    // as one that stored it.
    t->LetSize(10.5f);
    for (float size : refused) {
        SCOPED_TRACE(size);
        EXPECT_EQ(errorOf([&] { t->LetSize(size); }), 380);
        EXPECT_EQ(t->Size(), 10.5f);
    }

    // Puts the record straight into the bag, because LetSize would refuse these values before they
    // could be written.
    const auto withFormat = [](const QString& format) {
        auto b = writtenWith(pw::makeRef<Text>());
        pw::Variant v(format);
        b->WriteProperty(QStringLiteral("2"), v);
        return b;
    };
    // The stored forms: the writer's texts of those sizes, and others.
    for (const char* stored : {"0", "-12", "1000000015047466219876688855040", "1e30", "inf", "-inf", "nan", "32768",
                               "abc", "-3.25", "1e-50"}) {
        SCOPED_TRACE(stored);
        const auto read = readText(withFormat(QStringLiteral("0|Times|%1|1|0|0|0|0").arg(QLatin1String(stored))));
        // 1e-50 is too small for a float and becomes 0, so it falls back like "0" does. Only the
        // size is replaced; the name and style around it are kept.
        EXPECT_EQ(read->Size(), 12.f);
        EXPECT_EQ(read->fontname(), QStringLiteral("Times"));
        EXPECT_EQ(read->style(), 1);
    }
    // Every size that could be set reads and writes as it was stored.
    for (const char* stored : {"12", "10.5", "0.1", "32767", "9"}) {
        SCOPED_TRACE(stored);
        const QString format = QStringLiteral("0|Arial|%1|0|0|0|0|0").arg(QLatin1String(stored));
        EXPECT_EQ(formatOf(readText(withFormat(format))), format);
    }
    // The record ends before the size field, which then reads as the default just like a bad one.
    EXPECT_EQ(readText(withFormat(QStringLiteral("1|Times")))->Size(), 12.f);
}
