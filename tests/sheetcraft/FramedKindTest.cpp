/*
 * Checks the sheet's object kinds by what they store and read back, what Rebirth2 and Clone carry
 * over, how change sets are applied and cancelled, and how instances are made and events raised.
 * Tests that hold for several kinds run a table of factories through the same steps, while the
 * others pin what is special to one kind. Stored state is checked by writing an object into a
 * property bag or sending it on a round trip, then comparing the GUID, the base record or single
 * properties. Values are set away from the defaults first, so that a lost or wrongly copied one
 * shows.
 */
#include "SheetcraftTestSupport.h"

#include "sheetcraft/kinds/Button.h"
#include "sheetcraft/kinds/Combination.h"
#include "sheetcraft/kinds/HotArea.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/pPropChanges.h"

#include "keelbase/serial/SerialAllowList.h"

#include "signalry/hub/EventCollection.h"

#include <gtest/gtest.h>

#include <functional>

using namespace sheetcraft;
using namespace sctest;
using testsupport::errorOf;

namespace {

// One row of the table below; make builds a new object on each call, so changes made in one case
// cannot reach the next.
struct Kind {
    const char* className;
    int32_t code;
    std::function<pw::Ref<FramedKind>()> make;
};

// The order matters: the Rebirth test picks rows 0 and 2 by index to leave Combination out.
const Kind kKinds[] = {
    {"Sheetcraft.Button", qoIWSButton, [] { return pw::Ref<FramedKind>(pw::makeRef<Button>()); }},
    {"Sheetcraft.Combination", qoIWCombination, [] { return pw::Ref<FramedKind>(pw::makeRef<Combination>()); }},
    {"Sheetcraft.HotArea", qoIWSHotArea, [] { return pw::Ref<FramedKind>(pw::makeRef<HotArea>()); }},
};

// The record "0" of an object base, without its GUID.
QString baseRecord(const pw::Ref<IWSObject>& kind)
{
    // The cast result is used unchecked, so callers must pass an object that is a WsObjectKind.
    auto framed = pw::refCast<WsObjectKind>(kind);
    // The GUID is field 0 and section starts at field 1, so "{G}|x|y" becomes "x|y" and objects
    // with different GUIDs can still compare equal.
    return textOf(written(framed->WsObject()), "0").section(u'|', 1);
}

pw::Ref<WsObjects> listOf(std::initializer_list<pw::Ref<IWSObject>> items)
{
    auto list = pw::makeRef<WsObjects>();
    for (const auto& o : items) list->Add(o);
    return list;
}

// Has the signature of the is pointer in the table of creatable kinds, so each kind's check can be
// stored there as a plain function.
template <class T>
bool isA(const pw::Ref<pw::Object>& o)
{
    return bool(pw::refCast<T>(o));
}

}  // namespace

TEST(FramedKinds, NewObjectsWriteTheirBaseAndLayoutAndReadBackEqual)
{
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.className);
        auto o = k.make();
        EXPECT_EQ(o->ClassName(), QString::fromLatin1(k.className));
        auto b = written(o);
        EXPECT_EQ(b->names, QStringList({"0", "Version"}));
        auto base = objectOf<WsObjectCore>(b, "0");
        ASSERT_TRUE(base);
        // Counted with the GUID as field 0, these seven fields are the kind code followed by six
        // defaults of a new object; field 1 is not checked here.
        EXPECT_EQ(textOf(written(base), "0").section(u'|', 2, 8), QStringLiteral("%1|-1|0|0|255|1|2").arg(k.code));
        const pw::Variant version = b->ReadProperty("Version", {});
        // The type is checked apart from the value, because toLong alone would also accept a 1
        // stored as another numeric type.
        EXPECT_EQ(version.type(), pw::vt::Integer);
        EXPECT_EQ(version.toLong(), 1);

        auto copy = roundTrip(pw::Ref<IWSObject>(o));
        ASSERT_TRUE(copy);
        // baseRecord leaves the GUID out, so it needs a check of its own.
        EXPECT_EQ(copy->GUID(), o->GUID());
        EXPECT_EQ(baseRecord(copy), baseRecord(o));
        EXPECT_EQ(pw::refCast<FramedKind>(copy)->ClassName(), QString::fromLatin1(k.className));
    }
}

TEST(FramedKinds, OtherLayoutNumbersKeepTheConstructorValues)
{
    // Carries a recognisable GUID and one child, so anything taken over from it in spite of the
    // version would show.
    auto stored = object();
    stored->LetGUID(QStringLiteral("{STORED}"));
    stored->Children()->Add(object());
    for (const Kind& k : kKinds) {
        // Tries a bag without a version and one with 2; the kinds themselves write 1.
        for (const pw::Variant& version : {pw::Variant::missing(), pw::Variant(int16_t(2))}) {
            SCOPED_TRACE(k.className);
            auto b = bagOf({{"0", pw::Variant(stored)}});
            pw::Variant v = version;
            if (!version.isMissing()) b->WriteProperty(QStringLiteral("Version"), v);
            auto o = k.make();
            auto op = props(b);
            o->ReadProperties(op);
            // The object keeps the GUID its constructor gave it, which is why only the opening
            // brace can be checked.
            EXPECT_NE(o->GUID(), QStringLiteral("{STORED}"));
            EXPECT_TRUE(o->GUID().startsWith(u'{'));
            EXPECT_EQ(o->Children()->Count(), 0);
            EXPECT_EQ(o->BorderWidth(), 1);
        }
    }
}

TEST(FramedKinds, ContainersAndTheirAcceptedKinds)
{
    EXPECT_TRUE(pw::makeRef<Button>()->IsContainer());
    EXPECT_EQ(pw::makeRef<Button>()->TypeAccept(), 3);
    EXPECT_TRUE(pw::makeRef<Combination>()->IsContainer());
    EXPECT_EQ(pw::makeRef<Combination>()->TypeAccept(), 0x1FF01F);
    EXPECT_FALSE(pw::makeRef<HotArea>()->IsContainer());
    EXPECT_EQ(pw::makeRef<HotArea>()->TypeAccept(), 0);
}

TEST(Button, AggregationIsNotStored)
{
    auto button = pw::makeRef<Button>();
    // False is the opposite of the default, so a lost flag comes back as true: that happens in the
    // round trip and in Clone(false), while a plain Clone() keeps false.
    button->LetIsChildrenAggregated(false);
    auto back = roundTrip(pw::Ref<IWSObject>(button));
    ASSERT_TRUE(pw::refCast<Button>(back));
    EXPECT_TRUE(pw::refCast<Button>(back)->IsChildrenAggregated());
    auto deep = pw::refCast<Button>(button->Clone(false));
    ASSERT_TRUE(deep);
    EXPECT_TRUE(deep->IsChildrenAggregated());
    auto shallow = pw::refCast<Button>(button->Clone());
    ASSERT_TRUE(shallow);
    EXPECT_FALSE(shallow->IsChildrenAggregated());
    EXPECT_EQ(shallow->GUID(), button->GUID());
    // The shallow clone shares the GUID but has a base object of its own.
    EXPECT_NE(shallow->WsObject(), button->WsObject());
}

TEST(FramedKinds, RebirthCopiesStyleSizeAndLinkButNoContent)
{
    // Gives the source values that differ from a new object's, so each property shows whether it
    // was copied; only a Button has the aggregation flag.
    const auto styled = [](pw::Ref<FramedKind> o) {
        o->LetBackColor(5);
        o->LetBorderColor(6);
        o->LetBorderWidth(7);
        o->LetBorderStyle(3);
        o->LetBackTransparency(100);
        o->LetBorderTransparency(100);
        o->SetUrl(url(qoSrcFile, "/b.jpg"));
        o->SuperLink()->LetAction(qoSLAClose);
        if (auto button = pw::refCast<Button>(o)) button->LetIsChildrenAggregated(false);
        return o;
    };
    for (const Kind& k : {kKinds[0], kKinds[2]}) {
        SCOPED_TRACE(k.className);
        auto source = styled(k.make());

        auto style = k.make();
        style->Rebirth2(source, qoWOCPartStyle);
        EXPECT_EQ(style->BackColor(), 5);
        EXPECT_EQ(style->BorderColor(), 6);
        EXPECT_EQ(style->BorderWidth(), 7);
        EXPECT_EQ(style->BorderStyle(), 3);
        // The source has 100 for both transparencies, so 0 and 255 are the target's own defaults:
        // the style part leaves them out.
        EXPECT_EQ(style->BackTransparency(), 0);
        EXPECT_EQ(style->BorderTransparency(), 255);
        if (auto button = pw::refCast<Button>(style)) {
            EXPECT_FALSE(button->IsChildrenAggregated());
        }
        EXPECT_EQ(style->SuperLink()->Action(), 0);

        auto content = k.make();
        const QString before = baseRecord(content);
        // Between objects of one kind the content part changes nothing, even though the source has
        // the Url "/b.jpg".
        content->Rebirth2(source, qoWOCPartContent);
        EXPECT_EQ(baseRecord(content), before);
        EXPECT_EQ(content->Url()->value(), QString());

        auto link = k.make();
        link->Rebirth2(source, qoWOCPartSuperLink);
        EXPECT_EQ(link->SuperLink()->Action(), qoSLAClose);

        // Another kind shares the common parts: here the content too.
        auto crossKind = k.make();
        auto text = pw::makeRef<Text>();
        text->SetUrl(url(qoSrcFile, "/t.jpg"));
        crossKind->Rebirth2(text, qoWOCPartContent);
        EXPECT_EQ(crossKind->Url()->value(), QStringLiteral("/t.jpg"));

        auto untouched = k.make();
        const QString guid = untouched->GUID();
        // Plain Rebirth, called through the interface, copies nothing checked here: the back
        // colour stays at the default -1 although the source has 5.
        pw::Ref<IWSObject>(untouched)->Rebirth(source);
        EXPECT_EQ(untouched->GUID(), guid);
        EXPECT_EQ(untouched->BackColor(), -1);
    }
}

TEST(FramedKinds, ChangeSets)
{
    auto button = pw::makeRef<Button>();
    auto split = pw::refCast<Button>(button->Clone());
    split->LetIsChildrenAggregated(false);
    auto buttonSet = button->CompareChanges(split, true);
    // Entry "1" holds a nested change set and is present even when that set is empty, so one
    // changed flag gives two entries.
    ASSERT_EQ(buttonSet->Count(), 2);
    EXPECT_EQ(buttonSet->Item(0).PropName, QStringLiteral("1"));
    EXPECT_EQ(pw::refCast<pPropChanges>(buttonSet->Item(0).NewValue.toObject())->Count(), 0);
    EXPECT_EQ(buttonSet->Item(1).PropName, QStringLiteral("IsChildrenAggregated"));
    EXPECT_TRUE(button->ApplyChanges(buttonSet));
    EXPECT_FALSE(button->IsChildrenAggregated());
    // Cancelling takes the set that was just applied and puts the old value back, here from false
    // to true.
    EXPECT_TRUE(button->CancelApplyChanges(buttonSet));
    EXPECT_TRUE(button->IsChildrenAggregated());

    auto group = pw::makeRef<Combination>();
    auto other = pw::makeRef<Combination>();
    other->LetName(QStringLiteral("g"));
    other->LetBackColor(5);
    other->SetRect(1, 2, 3, 4);
    other->SetUrl(url(qoSrcFile, "/p.pg"));
    // Name, colour, rectangle and Url all differ, yet a Combination reports no change; the empty
    // set still names the group as its object.
    auto groupSet = group->CompareChanges(other, false);
    EXPECT_EQ(groupSet->Count(), 0);
    EXPECT_EQ(groupSet->WsObj(), pw::Ref<IWSObject>(group));

    auto area = pw::makeRef<HotArea>();
    auto renamed = pw::refCast<HotArea>(area->Clone());
    renamed->LetName(QStringLiteral("spot"));
    auto areaSet = area->CompareChanges(renamed, false);
    ASSERT_EQ(areaSet->Count(), 1);
    EXPECT_EQ(areaSet->Item(0).PropName, QStringLiteral("Name"));
    // Unlike the Combination's set, this one names the inner base object, although it is applied
    // through the area itself.
    EXPECT_EQ(areaSet->WsObj(), pw::Ref<IWSObject>(area->WsObject()));
    // With true as the second argument the same pair of objects gives an empty set, so the rename
    // is reported only with false.
    EXPECT_EQ(area->CompareChanges(renamed, true)->Count(), 0);
    EXPECT_TRUE(area->ApplyChanges(areaSet));
    EXPECT_EQ(area->Name(), QStringLiteral("spot"));

    // Comparing two different kinds raises a type mismatch, whichever of them is asked.
    EXPECT_EQ(errorOf([&] { button->CompareChanges(area, false); }), pw::err::kTypeMismatch);
    EXPECT_EQ(errorOf([&] { area->CompareChanges(button, false); }), pw::err::kTypeMismatch);
}

TEST(OldLayouts, TextsOfOtherKindCodesBecomeThoseKinds)
{
    // Builds a Text whose base carries another kind's code, so the class that gets written and the
    // code in its record disagree.
    const auto storedAsText = [](int32_t kind, const QString& guid) {
        auto t = pw::makeRef<Text>();
        t->WsObject()->SetType(kind);
        t->LetGUID(guid);
        t->SetRect(1, 2, 3, 4);
        t->LetBackColor(5);
        t->LetBorderColor(6);
        t->SuperLink()->LetAction(qoSLAClose);
        t->Children()->Add(object(QStringLiteral("child")));
        return t;
    };
    auto list = listOf({storedAsText(qoIWSButton, "{B}"), storedAsText(qoIWCombination, "{C}"),
                        storedAsText(qoIWSHotArea, "{H}"), storedAsText(qoIWSText, "{T}")});
    // Reading back must choose the class by the kind code, not by the stored class, and keep the
    // GUID, rectangle, colours, link and children.
    auto back = roundTrip(list);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->Count(), 4);
    EXPECT_TRUE(pw::refCast<Button>(back->Item(0)));
    EXPECT_TRUE(pw::refCast<Combination>(back->Item(1)));
    EXPECT_TRUE(pw::refCast<HotArea>(back->Item(2)));
    EXPECT_TRUE(pw::refCast<Text>(back->Item(3)));
    const char* guids[] = {"{B}", "{C}", "{H}", "{T}"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(guids[i]);
        auto o = back->Item(i);
        EXPECT_EQ(o->GUID(), QString::fromLatin1(guids[i]));
        // Packs the rectangle into one number: 1 + 2*10 + 3*100 + 4*1000 = 4321, so a lost or
        // swapped side changes the result.
        EXPECT_EQ(o->Left() + o->Top() * 10 + o->Width() * 100 + o->Height() * 1000, 4321);
        EXPECT_EQ(o->BackColor(), 5);
        EXPECT_EQ(o->BorderColor(), 6);
        EXPECT_EQ(o->SuperLink()->Action(), qoSLAClose);
        ASSERT_EQ(o->Children()->Count(), 1);
        EXPECT_EQ(o->Children()->Item(0)->Name(), QStringLiteral("child"));
    }
    // A Text has no aggregation flag to store, so the converted Button has its default.
    EXPECT_TRUE(pw::refCast<Button>(back->Item(0))->IsChildrenAggregated());
}

TEST(Kinds, MadeByEveryNameTheLibraryAccepts)
{
    Global global;
    struct Case {
        const char* name;
        bool (*is)(const pw::Ref<pw::Object>&);
    };
    const Case kinds[] = {
        {"Text", isA<Text>},       {"Button", isA<Button>},   {"Combination", isA<Combination>},
        {"HotArea", isA<HotArea>}, {"Picture", isA<Picture>},
    };
    for (const Case& c : kinds) {
        const QString name = QString::fromLatin1(c.name);
        // All three spellings create the object, but the allow list takes only the dotted ones:
        // "Text" is refused there, "Sheetcraft.Text" and "Sheetwork.Text" pass.
        for (const QString& spelled : {name, "Sheetcraft." + name, "Sheetwork." + name}) {
            SCOPED_TRACE(qPrintable(spelled));
            EXPECT_TRUE(c.is(global.NewInstance(spelled)));
            EXPECT_EQ(pageAllowList().allowsClass(spelled), spelled.contains(u'.'));
        }
        // Names are case sensitive: "text" yields no object.
        EXPECT_FALSE(global.NewInstance(name.toLower()));
    }
}

TEST(Kinds, RaiseTheirEventsByName)
{
    auto text = pw::makeRef<Text>();
    auto picture = pw::makeRef<Picture>();
    auto button = pw::makeRef<Button>();
    for (KindEvents* kind : std::initializer_list<KindEvents*>{text.get(), picture.get(), button.get()}) {
        QStringList heard;
        // The handler keeps a reference to heard and stays connected, so nothing may raise an
        // event on this kind once its pass of the loop has ended.
        kind->eventSource().connect([&](const QString& event, pw::Args& args) {
            EXPECT_TRUE(args.empty());
            heard << event;
        });
        kind->RaiseClick();
        kind->RaiseMouseEnter();
        kind->RaiseMouseLeave();
        EXPECT_EQ(heard, QStringList({"Click", "MouseEnter", "MouseLeave"}));
    }
    // The event interface is the object itself, not a separate helper.
    EXPECT_TRUE(text->Events() == pw::Ref<IWsObjectEvents>(text));
    EXPECT_TRUE(picture->Events() == pw::Ref<IWsObjectEvents>(picture));
}

TEST(Kinds, ThatRaiseEventsAreRegisteredAsObjectsWithEvents)
{
    signalry::EventCollection collection;
    const pw::Ref<pw::Object> kinds[] = {pw::makeRef<Text>(), pw::makeRef<Picture>(), pw::makeRef<Button>()};
    for (const pw::Ref<pw::Object>& kind : kinds) {
        const auto source = pw::refCast<pw::IConnectable>(kind);
        ASSERT_TRUE(source);
        std::vector<int32_t> ids;
        // This connection receives the numeric id as well as the name; raising the first and third
        // events gives 1 and 3, which shows the ids are fixed per event and not a running count.
        source->eventSource().connect(
            [&](const QString&, int32_t dispId, pw::Args&) { ids.push_back(dispId); });
        dynamic_cast<KindEvents&>(*kind).RaiseClick();
        dynamic_cast<KindEvents&>(*kind).RaiseMouseLeave();
        EXPECT_EQ(ids, (std::vector<int32_t>{1, 3}));
        // The current count serves as the key, so the three kinds get "0", "1" and "2" in a
        // collection shared by all passes.
        const pw::Ref<signalry::ObjectInfo> record = collection.Add(QString::number(collection.Count()), kind);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->GetType(), signalry::qoObjOthers);
        // Their events reach the collection by name: Click is one of its own.
        QStringList heard;
        const int cookie = collection.eventSource().connect([&](const QString& event, pw::Args& args) {
            // An EventFire is noted together with its second argument, the name of the event
            // raised; other events are noted by name alone.
            heard << (event == "EventFire" && args.size() > 1 ? "EventFire " + args[1].toString() : event);
        });
        dynamic_cast<KindEvents&>(*kind).RaiseClick();
        dynamic_cast<KindEvents&>(*kind).RaiseMouseEnter();
        dynamic_cast<KindEvents&>(*kind).RaiseMouseLeave();
        // The collection outlives heard, so without this the next pass would call a handler whose
        // list is gone.
        collection.eventSource().disconnect(cookie);
        // Click arrives twice, as the collection's own event and then through EventFire; the two
        // mouse events arrive only through EventFire.
        EXPECT_EQ(heard, (QStringList{"Click", "EventFire Click", "EventFire MouseEnter", "EventFire MouseLeave"}));
    }
}
