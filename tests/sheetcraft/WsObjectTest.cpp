/*
 * Checks how a sheet object keeps its data in a property bag, how it is copied, and how
 * differences between two objects become change sets that can be applied and taken back. An object
 * writes one text record under "0", its fields parted by "|", and then its Url, link and children
 * under the next free numbers; the last three fields of the record tell a reader which of them
 * follow. Most tests therefore compare whole records, written into a memory bag and read back. The
 * copying tests look at object identity as well, because some copies share their parts and others
 * own them. A minimal kind wraps the common object to show that calls reach it.
 */
#include "SheetcraftTestSupport.h"

#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/WsObjectKind.h"
#include "sheetcraft/model/pPropChanges.h"

#include <gtest/gtest.h>

using namespace sheetcraft;
using namespace sctest;
using testsupport::errorOf;

namespace {

// What a new object writes after its GUID. In order come the name, one number, back colour and
// transparency, border colour, transparency, width and style, the rectangle, a text and two
// numbers. The last three are the Url flag, the link flag and the number of children, here 0, 1
// and 0.
const QString kNewRecordTail = QStringLiteral("||0|-1|0|16711680|255|0|0|0|0|0|0||0|7|0|1|0");

// The smallest kind: everything common forwarded, its own answers trivial.
class TestKind : public WsObjectKind {
public:
    // The type passed here is what GetType() answers, through the inner object the base class
    // holds.
    TestKind() : WsObjectKind(qoIWSHotArea) {}
    pw::Ref<IWSObject> Clone(bool) override { return {}; }
    void Rebirth(const pw::Ref<IWSObject>&) override {}
    void Rebirth2(const pw::Ref<IWSObject>&, int32_t) override {}
    pw::Ref<pPropChanges> CompareChanges(const pw::Ref<IWSObject>&, bool) override { return {}; }
    void DrawOnUI(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&, int32_t) override {}
    void BeforeLoad(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&) override {}
    void AfterLoad(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&) override {}
    void PlAfterLoad(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&) override {}
    void PlFetchData(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&) override {}
    void PlFetchDataDescription(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&,
                                const pw::Variant&, pw::Variant&) override
    {
    }
    void PlPropertyValidate(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&,
                            const pw::Variant&, const pw::Variant&, bool&) override
    {
    }
    void PlPropertyChanged(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&) override
    {
    }
    void PlButtonClick(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&) override {}
};

// Replaces the generated GUID with a known one, so that expected records can be spelled out in
// full.
pw::Ref<WsObjectCore> withGuid(const QString& guid)
{
    auto o = object();
    o->LetGUID(guid);
    return o;
}

// Reads the bag into an object that is already called "{OLD}". If that GUID is still there
// afterwards, the record did not supply one.
pw::Ref<WsObjectCore> readFrom(const pw::Ref<MemoryBag>& b)
{
    auto o = withGuid(QStringLiteral("{OLD}"));
    auto op = props(b);
    o->ReadProperties(op);
    return o;
}

}  // namespace

TEST(WsObject, NewObjectWritesItsRecordAndItsLinkAndReadsBackEqual)
{
    auto o = object();
    ASSERT_TRUE(o->GUID().startsWith(u'{'));
    EXPECT_EQ(o->GUID(), o->GUID().toUpper());
    auto b = written(o);
    EXPECT_EQ(textOf(b, "0"), o->GUID() + kNewRecordTail);
    // Just the record and the link: the Url of a new object is not written, which agrees with the
    // flag 0 in the record.
    EXPECT_EQ(b->names, QStringList({"0", "1"}));
    auto link = objectOf<SuperLink>(b, "1");
    ASSERT_TRUE(link);
    auto linkBag = written(link);
    // Entry "0" of the link's own bag is its action, and "1" is its Url.
    EXPECT_EQ(linkBag->ReadProperty("0", {}).toLong(), 0);
    auto linkUrl = objectOf<Url>(linkBag, "1");
    ASSERT_TRUE(linkUrl);
    EXPECT_EQ(linkUrl->SourceType(), qoSrcFile);
    EXPECT_EQ(linkUrl->value(), QString());

    // Reading has to replace "{OLD}" and restore every field, or the second record would differ
    // from the first.
    EXPECT_EQ(textOf(written(readFrom(b)), "0"), textOf(b, "0"));
    auto copy = roundTrip(o);
    ASSERT_TRUE(copy);
    EXPECT_EQ(textOf(written(copy), "0"), textOf(b, "0"));
}

TEST(WsObject, NewLinkLeadsToAnEmptyFileUrlThatItsCopiesShare)
{
    auto link = pw::makeRef<SuperLink>();
    // Copied before the link itself looked at its Url.
    auto reborn = pw::makeRef<SuperLink>();
    // Rebirth takes over the Url object itself, so the source must settle on one Url even when
    // nobody has asked it for one yet.
    reborn->Rebirth(link);
    const pw::Ref<SuperLink> clone = pw::makeRef<SuperLink>()->Clone(true);
    EXPECT_TRUE(reborn->Url() == link->Url());
    EXPECT_EQ(link->Url()->SourceType(), qoSrcFile);
    EXPECT_EQ(link->Url()->value(), QString());
    EXPECT_EQ(clone->Url()->SourceType(), qoSrcFile);

    auto cleared = pw::makeRef<SuperLink>();
    // Clearing is not the same as being new. Url() still answers an object, but its source is
    // unknown instead of a file, and a copy has to carry this over rather than fall back to the
    // default.
    cleared->SetUrl(nullptr);
    EXPECT_EQ(cleared->Url()->SourceType(), qoSrcUnknown);
    auto rebornCleared = pw::makeRef<SuperLink>();
    rebornCleared->Rebirth(cleared);
    EXPECT_EQ(rebornCleared->Url()->SourceType(), qoSrcUnknown);
}

TEST(WsObject, SubObjectsAreNumberedAmongThosePresent)
{
    auto full = object();
    full->SetUrl(url(qoSrcFile, QStringLiteral("/x/a.jpg")));
    full->Children()->Add(object());
    full->Children()->Add(object());
    auto fullBag = written(full);
    // With everything present the order is record, Url, link, children.
    EXPECT_EQ(fullBag->names, QStringList({"0", "1", "2", "3"}));
    EXPECT_TRUE(objectOf<Url>(fullBag, "1"));
    EXPECT_TRUE(objectOf<SuperLink>(fullBag, "2"));
    ASSERT_TRUE(objectOf<WsObjects>(fullBag, "3"));
    // Url present, link present, two children.
    EXPECT_TRUE(textOf(fullBag, "0").endsWith(QStringLiteral("|1|1|2")));

    auto childrenOnly = object();
    // A link with no action and an unknown, empty Url counts as absent and is left out. With no
    // Url on the object either, the children move up to "1"; a reader must count the parts present
    // and not rely on fixed numbers.
    childrenOnly->SuperLink()->SetUrl(url(qoSrcUnknown, {}));
    childrenOnly->Children()->Add(object());
    childrenOnly->Children()->Add(object());
    auto childBag = written(childrenOnly);
    EXPECT_EQ(childBag->names, QStringList({"0", "1"}));
    ASSERT_TRUE(objectOf<WsObjects>(childBag, "1"));

    auto back = readFrom(fullBag);
    EXPECT_EQ(back->Url()->value(), QStringLiteral("/x/a.jpg"));
    EXPECT_EQ(back->Children()->Count(), 2);
}

TEST(WsObject, DamagedRecordsReadFieldByField)
{
    // Each record is read into an object whose GUID is "{OLD}" and whose
    // other fields are the defaults; "1" holds a Url and "2" a link of
    // action 2 for the flags to find.
    struct Case {
        const char* record;
        const char* expected;  // the record the object writes afterwards
        const char* urlValue;  // of the object's Url after reading
        int32_t linkAction;
    };
    // A flag decides whether a part is read, not whether it is written later. With "7|x|0" the Url
    // is read, so its flag comes back as 1. The link is skipped and keeps action 0, yet its flag
    // is written as 1, because the object still has its default link.
    const Case cases[] = {
        // stops after TagLockMode: no sub-objects are read
        {"{A}|n|1|5|6|7|8|9|1|10|11|12|13|t|3|4", "{A}|n|1|5|6|7|8|9|1|10|11|12|13|t|3|4|0|1|0", "", 0},
        // a back transparency of 300 keeps the old value, the rest reads
        {"{A}|n|1|5|300|7|8|9|1|10|11|12|13|t|3|4", "{A}|n|1|5|0|7|8|9|1|10|11|12|13|t|3|4|0|1|0", "", 0},
        {"{A}||0|-1|0|16711680|256|0|0|0|0|0|0||0|7", "{A}||0|-1|0|16711680|255|0|0|0|0|0|0||0|7|0|1|0", "", 0},
        // strict fields refuse what only begins with a number
        {"{A}||0|-1|0|16711680|255|0|2x|0|0|0|0||2x|2x", "{A}||0|-1|0|16711680|255|0|0|0|0|0|0||0|7|0|1|0", "", 0},
        {"{A}||0|-1|0|16711680|255|0|3|0|0|0|0||5|6", "{A}||0|-1|0|16711680|255|0|3|0|0|0|0||5|6|0|1|0", "", 0},
        // lenient fields take the leading number, 0 when there is none
        {"{A}||0|abc|0|12abc|255|2.5|0|12abc|abc|-3x|7e1||0|7", "{A}||0|0|0|12|255|2|0|12|0|-3|70||0|7|0|1|0", "", 0},
        // the flags: "0" false, other numbers true, anything else false
        {"{A}||0|-1|0|16711680|255|0|0|0|0|0|0||0|7|7|7|0", "{A}||0|-1|0|16711680|255|0|0|0|0|0|0||0|7|1|1|0", "u.jpg",
         2},
        {"{A}||0|-1|0|16711680|255|0|0|0|0|0|0||0|7|7|x|0", "{A}||0|-1|0|16711680|255|0|0|0|0|0|0||0|7|1|1|0", "u.jpg",
         0},
        {"{A}||0|-1|0|16711680|255|0|0|0|0|0|0||0|7|0|x|0", "{A}||0|-1|0|16711680|255|0|0|0|0|0|0||0|7|0|1|0", "", 0},
        // no record at all keeps everything
        {nullptr,
         "{OLD}"
         "||0|-1|0|16711680|255|0|0|0|0|0|0||0|7|0|1|0",
         "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record ? c.record : "(none)");
        auto link = pw::makeRef<SuperLink>();
        link->Init(qoSLALaunchAFile, url(qoSrcFile, QStringLiteral("l.pg")));
        // Both parts are in the bag for every case, so whether they turn up in the object depends
        // on the record's flags alone.
        auto b = bagOf({{"1", pw::Variant(url(qoSrcFile, QStringLiteral("u.jpg")))}, {"2", pw::Variant(link)}});
        // Without a record the bag has no entry "0" at all, which is different from an empty one.
        if (c.record) {
            pw::Variant record(QString::fromLatin1(c.record));
            b->WriteProperty(QStringLiteral("0"), record);
        }
        auto o = readFrom(b);
        EXPECT_EQ(textOf(written(o), "0"), QString::fromLatin1(c.expected));
        EXPECT_EQ(o->Url()->value(), QString::fromLatin1(c.urlValue));
        EXPECT_EQ(o->SuperLink()->Action(), c.linkAction);
    }
}

TEST(WsObject, RecordFieldsSplitWhereverTheSeparatorsFall)
{
    // Separators at every place within a run of four units, and units that
    // hold the separator's byte without being one.
    const QString rest = QStringLiteral("|1|5|6|7|8|9|1|10|11|12|13|t|3|4");
    // The second separator stands at guidLength + 1 + the name's length, so it runs from 2 (one
    // unit, empty name) to 16 (eight units, seven in the name) and meets each position within a
    // group of four.
    for (int guidLength = 1; guidLength <= 8; ++guidLength) {
        // "|" is 0x7C. The four units of the third name hold that byte in the low half, in both,
        // in the low half and in the high half, so comparing bytes instead of whole units would
        // split the name.
        for (const QString& name :
             {QString(), QStringLiteral("a"), QString::fromUtf16(u"\u017C\u7C7C\uFC7C\u7C00"), QStringLiteral("abcdefg")}) {
            const QString record = QString(guidLength, u'g') + u'|' + name + rest;
            SCOPED_TRACE(qPrintable(record));
            auto o = readFrom(bagOf({{"0", pw::Variant(record)}}));
            EXPECT_EQ(o->GUID(), QString(guidLength, u'g'));
            EXPECT_EQ(o->Name(), name);
            // The record stops before the flags, so writing adds the defaults: no Url, a link, no
            // children.
            EXPECT_EQ(textOf(written(o), "0"), record + QStringLiteral("|0|1|0"));
        }
    }
    // More fields than a record keeps inline; and a record stored as a number.
    QString longer = QStringLiteral("{G}|n") + rest + QStringLiteral("|0|0|0");
    // Brings the record from 19 fields to 59. The surplus ones are ignored and the fields in front
    // must still read correctly.
    for (int extra = 0; extra < 40; ++extra) longer += QStringLiteral("|x");
    auto o = readFrom(bagOf({{"0", pw::Variant(longer)}}));
    EXPECT_EQ(o->GUID(), QStringLiteral("{G}"));
    EXPECT_EQ(o->Name(), QStringLiteral("n"));
    EXPECT_EQ(o->Height(), 13);
    // A number is read as its text, which here is a record with a single field, the GUID.
    EXPECT_EQ(readFrom(bagOf({{"0", pw::Variant(int32_t(5))}}))->GUID(), QStringLiteral("5"));
}

TEST(WsObject, FieldSeparatorInTextsIsRefusedAndTheValueKept)
{
    // Written unescaped, "a|b" as a name would shift every later field.
    auto o = object(QStringLiteral("kept"));
    o->LetTemplete(QStringLiteral("{T}"));
    // Kept for comparison, since the refused LetGUID below must not change it.
    const QString guid = o->GUID();
    EXPECT_EQ(errorOf([&] { o->LetName(QStringLiteral("a|b")); }), pw::err::kInvalidCall);
    EXPECT_EQ(errorOf([&] { o->LetTemplete(QStringLiteral("|")); }), pw::err::kInvalidCall);
    EXPECT_EQ(errorOf([&] { o->LetGUID(QStringLiteral("{X}|1")); }), pw::err::kInvalidCall);
    EXPECT_EQ(o->Name(), QStringLiteral("kept"));
    EXPECT_EQ(o->Templete(), QStringLiteral("{T}"));
    EXPECT_EQ(o->GUID(), guid);
    // The texts that were kept hold no separator, so the record survives being written and read
    // again.
    EXPECT_EQ(textOf(written(readFrom(written(o))), "0"), textOf(written(o), "0"));
}

TEST(WsObject, ShallowCloneOwnsItsValuesAndSharesTheChildren)
{
    auto o = object(QStringLiteral("o"));
    o->SetUrl(url(qoSrcFile, QStringLiteral("a.jpg")));
    auto child = object(QStringLiteral("child"));
    o->Children()->Add(child);

    // A shallow clone has its own Url, link, link Url and list of children; only the children in
    // that list are the same objects.
    auto s = o->Clone(true);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GUID(), o->GUID());
    EXPECT_FALSE(s->Url() == o->Url());
    EXPECT_FALSE(s->SuperLink() == o->SuperLink());
    EXPECT_FALSE(s->SuperLink()->Url() == o->SuperLink()->Url());
    EXPECT_TRUE(s->Children()->Item(0) == child);
    s->Url()->Letvalue(QStringLiteral("b.jpg"));
    s->SuperLink()->Url()->Letvalue(QStringLiteral("c.pg"));
    // Goes into the clone's own list, and the original still counts one child afterwards.
    s->Children()->Add(object());
    EXPECT_EQ(o->Url()->value(), QStringLiteral("a.jpg"));
    EXPECT_EQ(o->SuperLink()->Url()->value(), QString());
    EXPECT_EQ(o->Children()->Count(), 1);

    // A deep clone copies the children too. They keep their GUIDs, so a copy can still be matched
    // to its original.
    auto d = o->Clone(false);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->GUID(), o->GUID());
    ASSERT_EQ(d->Children()->Count(), 1);
    EXPECT_FALSE(d->Children()->Item(0) == child);
    EXPECT_EQ(d->Children()->Item(0)->GUID(), child->GUID());
    // Renaming the copied child must not reach the original one.
    d->Children()->Item(0)->LetName(QStringLiteral("changed"));
    EXPECT_EQ(child->Name(), QStringLiteral("child"));
    EXPECT_EQ(d->Url()->value(), QStringLiteral("a.jpg"));
}

TEST(WsObject, Rebirth2CopiesTheNamedPartsAndRebirthSharesTheObjects)
{
    // Each value differs from the default and the numbers differ from each other in most fields,
    // so a field that is copied, or copied to the wrong place, shows in the record.
    auto source = [] {
        auto r = object(QStringLiteral("r"));
        r->SetRect(1, 2, 3, 4);
        r->LetBackColor(5);
        r->LetBackTransparency(6);
        r->LetBorderColor(7);
        r->LetBorderTransparency(8);
        r->LetBorderWidth(9);
        r->LetBorderStyle(2);
        r->SetUrl(url(qoSrcAutoFile, QStringLiteral("/a/p.jpg")));
        r->SuperLink()->LetAction(qoSLAClose);
        return r;
    };
    const QString untouched = QStringLiteral("|t|0|-1|0|16711680|255|0|0|0|0|0|0||0|7|0|1|0");
    struct Case {
        int32_t parts;
        const char* record;  // after the GUID
        int32_t urlType;
        int32_t linkAction;
    };
    // Asking for no parts copies nothing, the content part brings the Url alone, and all parts add
    // colours, border, rectangle and link. The name "t" and the target's GUID stay in every case.
    const Case cases[] = {
        {0, "|t|0|-1|0|16711680|255|0|0|0|0|0|0||0|7|0|1|0", 0, 0},
        {qoWOCPartContent, "|t|0|-1|0|16711680|255|0|0|0|0|0|0||0|7|1|1|0", qoSrcAutoFile, 0},
        {qoWOCPartAll, "|t|0|5|6|7|8|9|2|1|2|3|4||0|7|1|1|0", qoSrcAutoFile, qoSLAClose},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parts);
        auto r = source();
        auto t = object(QStringLiteral("t"));
        // Held to show that Rebirth2 fills the target's existing Url and does not put another
        // object in its place.
        const pw::Ref<Url> ownUrl = t->Url();
        t->Rebirth2(r, c.parts);
        EXPECT_EQ(textOf(written(t), "0"), t->GUID() + QString::fromLatin1(c.record));
        EXPECT_TRUE(t->Url() == ownUrl);
        EXPECT_EQ(t->Url()->SourceType(), c.urlType);
        EXPECT_EQ(t->SuperLink()->Action(), c.linkAction);
        // The link differs from the object's Url here: when all parts are copied, its Url is the
        // very object the source's link uses.
        EXPECT_EQ(t->SuperLink()->Url() == r->SuperLink()->Url(), c.parts == qoWOCPartAll);
    }

    auto r = source();
    auto t = object(QStringLiteral("t"));
    // Unlike Rebirth2 this takes the GUID and shares Url, link and children with the source, so a
    // later change to one of them shows in both objects.
    t->Rebirth(r);
    EXPECT_EQ(t->GUID(), r->GUID());
    EXPECT_TRUE(t->Url() == r->Url());
    EXPECT_TRUE(t->SuperLink() == r->SuperLink());
    EXPECT_TRUE(t->Children() == r->Children());
    EXPECT_EQ(errorOf([&] { t->Rebirth(pw::makeRef<TestKind>()); }), pw::err::kTypeMismatch);
}

TEST(WsObject, CompareChangesRecordsTheDifferencesItCompares)
{
    auto live = object(QStringLiteral("live"));
    auto edited = pw::refCast<WsObjectCore>(live->Clone(true));
    edited->LetName(QStringLiteral("edited"));
    edited->Url()->SetValue(qoSrcFile, QStringLiteral("b.jpg"));
    edited->SuperLink()->LetAction(qoSLAPrev);
    edited->LetBorderWidth(3);
    // Four things differ by now: name, Url, link action and border width. With true, only the
    // border width is compared.
    auto formatOnly = live->CompareChanges(edited, true);
    ASSERT_EQ(formatOnly->Count(), 1);
    EXPECT_EQ(formatOnly->Item(0).PropName, QStringLiteral("BorderWidth"));
    EXPECT_EQ(live->CompareChanges(edited, false)->Count(), 4);

    auto moved = pw::refCast<WsObjectCore>(live->Clone(true));
    moved->SetRect(10, 20, 30, 40);
    // A changed rectangle is not among the differences recorded, not even in a full comparison.
    EXPECT_EQ(live->CompareChanges(moved, false)->Count(), 0);

    auto wider = pw::refCast<WsObjectCore>(live->Clone(true));
    wider->LetBorderWidth(4);
    auto set = live->CompareChanges(wider, false);
    ASSERT_EQ(set->Count(), 1);
    const PropChange record = set->Item(0);
    EXPECT_EQ(record.PropName, QStringLiteral("BorderWidth"));
    EXPECT_EQ(record.NewValue.toLong(), 4);
    EXPECT_EQ(record.OldValue.toLong(), 0);
    EXPECT_TRUE(set->WsObj() == live);
    // Applying writes the new value into the object that was compared, and cancelling writes the
    // old one back, so the set needs both.
    EXPECT_TRUE(live->ApplyChanges(set));
    EXPECT_EQ(live->BorderWidth(), 4);
    EXPECT_TRUE(live->CancelApplyChanges(set));
    EXPECT_EQ(live->BorderWidth(), 0);

    EXPECT_EQ(errorOf([&] { live->CompareChanges(pw::makeRef<TestKind>(), false); }), pw::err::kTypeMismatch);
    // Null is refused with the same error as an object of another class.
    EXPECT_EQ(errorOf([&] { live->CompareChanges(nullptr, false); }), pw::err::kTypeMismatch);
}

TEST(WsObject, BareClassAnswersAndKindsForwardToTheirInnerObject)
{
    auto o = object();
    EXPECT_FALSE(o->IsContainer());
    EXPECT_EQ(o->TypeAccept(), 0);
    // The bare class has no events object, while a kind answers with itself, as checked further
    // down.
    EXPECT_FALSE(o->Events());
    EXPECT_TRUE(o->Object() == o);
    o->SetType(qoIWSText);
    EXPECT_EQ(o->GetType(), qoIWSText);
    auto list = pw::makeRef<WsObjects>();
    o->SetChildren(list);
    EXPECT_TRUE(o->Children() == list);

    auto kind = pw::makeRef<TestKind>();
    EXPECT_EQ(kind->GetType(), qoIWSHotArea);
    kind->LetName(QStringLiteral("k"));
    kind->SetRect(1, 2, 3, 4);
    // The name and the rectangle were set through the kind and are found in the inner object,
    // which holds the only copy of them.
    EXPECT_EQ(kind->WsObject()->Name(), QStringLiteral("k"));
    EXPECT_EQ(kind->WsObject()->Height(), 4);
    EXPECT_TRUE(kind->Url() == kind->WsObject()->Url());
    EXPECT_TRUE(kind->Events() == kind);
    EXPECT_TRUE(kind->Object() == kind);

    // A kind's set: the inner set nested first, applied to its own owner.
    auto inner = kind->WsObject();
    // Cloned from the inner object and not from the kind, because TestKind's Clone returns
    // nothing.
    auto edited = pw::refCast<WsObjectCore>(inner->Clone(true));
    edited->LetBorderWidth(2);
    auto set = pw::makeRef<pPropChanges>();
    set->SetWsObj(kind);
    // The nested set belongs to the inner object and the outer one to the kind. Applying the outer
    // set has to pass the nested one on to the inner object for the border width to change.
    set->Add2(inner->CompareChanges(edited, false));
    EXPECT_TRUE(kind->ApplyChanges(set));
    EXPECT_EQ(kind->BorderWidth(), 2);
    EXPECT_TRUE(kind->CancelApplyChanges(set));
    EXPECT_EQ(kind->BorderWidth(), 0);
}
