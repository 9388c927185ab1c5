// The sink of any other object with an event source, and the control
// extender's sink: events by name, the name cache, the write-back of the
// arguments by kind, and detaching.

#include "signalry/hub/EventCollection.h"

#include "CollectionClient.h"
#include "ControlDriver.h"
#include "WidgetApp.h"

#include "platform/Binding.h"
#include "platform/controls/Component.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using signalry::EventCollection;
using signalry::ObjectInfo;

namespace {

// An object whose source's table gives "Spin" id 5 and "Turn" id 6.
class TabledSource : public virtual pw::IConnectable {
public:
    pw::EventSource& eventSource() override { return events_; }
    // The source keeps the address of this table, so it must outlive every TabledSource. The
    // function-local static builds it once, on the first call.
    static const pw::MemberTable& table()
    {
        static const pw::MemberTable& t =
            pw::permanentTable(pw::MemberTable().method("Spin", {}, 5).method("Turn", {}, 6));
        return t;
    }

private:
    pw::EventSource events_{&table()};
};

// Keeps the order in which the events reached the client and drops their arguments, for tests that
// care only about which events came and in what order.
QStringList names(const testsupport::CollectionClient& client)
{
    QStringList out;
    for (const auto& e : client.events()) out << e.name;
    return out;
}

}  // namespace

TEST(GenericSink, AnObjectWithoutAnEventSourceIsRefused)
{
    EventCollection c;
    // A plain object has nothing to connect to, so Add hands back a null record and the count
    // shows that no half-made entry stays behind.
    EXPECT_FALSE(c.Add("bare", pw::makeRef<pw::Object>()));
    EXPECT_EQ(c.Count(), 0);
}

TEST(GenericSink, NamesComeFromTheEventsAndTheCacheHoldsEachTabledPairOnce)
{
    EventCollection c;
    testsupport::CollectionClient client(c);
    const auto tabled = pw::makeRef<TabledSource>();
    const auto plain = pw::makeRef<testsupport::EventSourceObject>();
    const pw::Ref<ObjectInfo> a = c.Add("a", tabled);
    const pw::Ref<ObjectInfo> b = c.Add("b", plain);
    ASSERT_TRUE(a && b);
    // The second round raises the same events again, which would show up as doubled entries if the
    // cache did not look a pair up before adding it.
    for (int round = 0; round < 2; ++round)
        for (const char* event : {"Spin", "Turn"}) {
            tabled->eventSource().raise(event);
            plain->eventSource().raise(event);
        }
    const ObjectInfo::ConnectionRecord& cached = a->GetConnectionRecord();
    // The two lists run in parallel: index 0 is id 5 with "Spin", index 1 is id 6 with "Turn".
    // Four raises leave two entries.
    EXPECT_EQ(cached.eventIds, (std::vector<int32_t>{5, 6}));
    EXPECT_EQ(cached.eventNames, (std::vector<QString>{"Spin", "Turn"}));
    // The plain source raised the same names, but nothing was cached for it. Its events still
    // arrive under their names, as the list below shows.
    EXPECT_TRUE(b->GetConnectionRecord().eventIds.empty());
    QStringList fired;
    // EventFire carries the record first and the event's name second, so each entry reads like
    // "a:Spin". Other events the client heard are passed over.
    for (const auto& e : client.events())
        if (e.name == "EventFire")
            fired << pw::refCast<ObjectInfo>(e.args[0].toObject())->Key() + ':' + e.args[1].toString();
    QStringList expected;
    // One round gives a:Spin, b:Spin, a:Turn, b:Turn, in the order of the raises above, so eight
    // entries are expected in all.
    for (int round = 0; round < 2; ++round)
        for (const char* event : {"Spin", "Turn"}) expected << QString("a:") + event << QString("b:") + event;
    EXPECT_EQ(fired, expected);
}

TEST(GenericSink, ClickWithoutArgumentsIsOursAndWithOneOnlyEventFire)
{
    EventCollection c;
    testsupport::CollectionClient client(c);
    const auto source = pw::makeRef<testsupport::EventSourceObject>();
    ASSERT_TRUE(c.Add("s", source));
    source->eventSource().raise("Click");
    // A recognised event reaches the client twice, first under its own name and then as the
    // general EventFire.
    EXPECT_EQ(names(client), (QStringList{"Click", "EventFire"}));
    client.clear();
    // The name alone does not decide: with an argument that the known Click does not have, the
    // event is passed on only in its general form.
    source->eventSource().raise("Click", pw::Args{pw::Variant(int16_t(1))});
    EXPECT_EQ(names(client), QStringList{"EventFire"});
}

TEST(GenericSink, ArgumentsComeBackByTheirKind)
{
    EventCollection c;
    testsupport::CollectionClient client(c);
    const auto source = pw::makeRef<testsupport::EventSourceObject>();
    ASSERT_TRUE(c.Add("s", source));
    const auto object = pw::makeRef<testsupport::EventSourceObject>();
    // The handler runs for each event the collection raises. The answers are given in EventFire
    // alone, where the index of an item is the position of the source's argument.
    client.answer([](const QString& event, pw::Ref<ObjectInfo>&, pw::Ref<signalry::EventArgs>& e) {
        if (event != "EventFire") return;
        e->LetItem(0, pw::Variant(int32_t(42)));       // a 16-bit argument, converted
        e->LetItem(1, pw::Variant(nullptr));           // an object: never written
        e->LetItem(2, pw::Variant(QStringLiteral("x")));  // a 16-bit argument that does not convert
        e->LetItem(3, pw::Variant(int16_t(7)));        // a text: converted to text
    });
    pw::Args args{pw::Variant(int16_t(1)), pw::Variant(pw::Ref<pw::Object>(object)), pw::Variant(int16_t(3)),
                  pw::Variant(QStringLiteral("old"))};
    // The answers are written into this same list, so the checks below read what a source would
    // see after raising.
    source->eventSource().raise("Spin", args);
    // The answer was a 32-bit 42, yet the argument keeps its own 16-bit kind and takes only the
    // value.
    EXPECT_EQ(args[0].type(), pw::vt::Integer);
    EXPECT_EQ(args[0].toInteger(), 42);
    // Compared by address: the null answer must not have replaced the reference to the object.
    EXPECT_EQ(args[1].toObject().get(), pw::Ref<pw::Object>(object).get());
    // The text "x" has no number in it, so the argument keeps the 3 it was raised with.
    EXPECT_EQ(args[2].toInteger(), 3);
    EXPECT_EQ(args[3].type(), pw::vt::String);
    EXPECT_EQ(args[3].toString(), "7");
}

TEST(GenericSink, WithTheSwitchOffNothingIsRaisedOrWritten)
{
    EventCollection c;
    testsupport::CollectionClient client(c);
    const auto source = pw::makeRef<testsupport::EventSourceObject>();
    ASSERT_TRUE(c.Add("s", source));
    // Switched off after Add, so the source is already connected and the silence comes from the
    // switch, not from a missing sink.
    c.LetBeginRaiseEvent(false);
    pw::Args args{pw::Variant(int16_t(1))};
    source->eventSource().raise("GotFocus", args);
    EXPECT_TRUE(client.lines().isEmpty());
    EXPECT_EQ(args[0].toInteger(), 1);
}

TEST(GenericSink, ADetachedRecordHearsNothingAndAnEndedCollectionNothingEither)
{
    const auto source = pw::makeRef<testsupport::EventSourceObject>();
    // Declared outside the block so that the record outlives first its removal and then the
    // collection itself.
    pw::Ref<ObjectInfo> kept;
    {
        // Held only by this block, so the closing brace ends the collection. The client is
        // declared later and therefore goes first.
        const auto c = pw::makeRef<EventCollection>();
        testsupport::CollectionClient client(*c);
        kept = c->Add("s", source);
        ASSERT_TRUE(kept);
        EXPECT_EQ(source->eventSource().sinkCount(), 1);
        c->RemoveAt(0);
        // The count falls although "kept" still holds the record: removal detaches it, without
        // waiting for the last reference to go.
        EXPECT_EQ(source->eventSource().sinkCount(), 0);
        source->eventSource().raise("Click");
        EXPECT_TRUE(client.lines().isEmpty());
        // A source that was removed can be added again, under another key, and gets one sink, not
        // two.
        ASSERT_TRUE(c->Add("again", source));
        EXPECT_EQ(source->eventSource().sinkCount(), 1);
    }
    // The collection's end detached the second record.
    EXPECT_EQ(source->eventSource().sinkCount(), 0);
    // With the collection gone, this raise must find no sink left that would lead back to it.
    source->eventSource().raise("Click");
    EXPECT_EQ(kept->Key(), "s");
}

namespace {

// Packs an event the way a control extender reports it: a name and parameters p0, p1 and so on, in
// the order of the values. Answers come back in these parameter objects, so tests keep the result
// and read it after the raise.
pw::Ref<pw::controls::ExtenderEventInfo> infoOf(const QString& name, std::vector<pw::Variant> values)
{
    std::vector<pw::Ref<pw::controls::ExtenderEventParameter>> params;
    for (size_t i = 0; i < values.size(); ++i)
        params.push_back(pw::makeRef<pw::controls::ExtenderEventParameter>(QString("p%1").arg(i), values[i]));
    return pw::makeRef<pw::controls::ExtenderEventInfo>(name, params);
}

}  // namespace

TEST(ExtenderSink, AComponentsKeyPressArrivesTypedAndItsAnswerComesBack)
{
    // Declared first so that it is destroyed last, after the control.
    testsupport::ScopedWidgetApp app;
    EventCollection c;
    testsupport::CollectionClient client(c);
    const auto extender =
        pw::makeRef<testsupport::TestControl>(pw::controls::ControlKind::ControlExtender, nullptr, "x");
    ASSERT_TRUE(c.Add("x", extender));
    client.answer([](const QString& event, pw::Ref<ObjectInfo>&, pw::Ref<signalry::EventArgs>& e) {
        if (event == "KeyPress") pw::refCast<signalry::KeyPressEventArgs>(e)->LetKeyAscii(0);
        // The count of two picks out Spin. The KeyPress info has a single value, so its EventFire
        // goes unanswered here and the 0 set above stands.
        if (event == "EventFire" && e->Count() == 2) {
            e->LetItem(0, pw::Variant(int16_t(9)));
            e->LetItem(1, pw::Variant(QStringLiteral("changed")));
        }
    });
    const auto key = infoOf("KeyPress", {pw::Variant(int16_t(65))});
    pw::Args args{pw::Variant(pw::Ref<pw::Object>(key))};
    // The extender has one event for everything. The name and values the client hears are taken
    // from the info object in its only argument.
    extender->raiseEvent("ObjectEvent", args);
    EXPECT_EQ(names(client), (QStringList{"KeyPress", "EventFire"}));
    // The typed answer went from KeyAscii back into the info's parameter, turning 65 into 0.
    EXPECT_EQ(key->Item(0)->Value().toInteger(), 0);

    client.clear();
    const auto spin = infoOf("Spin", {pw::Variant(int16_t(1)), pw::Variant(QStringLiteral("a"))});
    pw::Args spinArgs{pw::Variant(pw::Ref<pw::Object>(spin))};
    extender->raiseEvent("ObjectEvent", spinArgs);
    // Spin has no typed form here, so only EventFire comes, and its two answers are written back
    // through the same info object.
    EXPECT_EQ(names(client), QStringList{"EventFire"});
    EXPECT_EQ(spin->Item(0)->Value().toInteger(), 9);
    EXPECT_EQ(spin->Item(1)->Value().toString(), "changed");
}

TEST(GenericSink, AnAnswerThatDoesNotConvertKeepsItsArgumentWithOneWarning)
{
    EventCollection c;
    testsupport::CollectionClient client(c);
    const auto source = pw::makeRef<testsupport::EventSourceObject>();
    ASSERT_TRUE(c.Add("s", source));
    client.answer([](const QString& event, pw::Ref<ObjectInfo>&, pw::Ref<signalry::EventArgs>& e) {
        if (event != "EventFire") return;
        e->LetItem(0, pw::Variant(QStringLiteral("abc")));
        e->LetItem(1, pw::Variant(int32_t(5)));
    });
    pw::Args args{pw::Variant(int32_t(1)), pw::Variant(int16_t(2))};
    {
        // Lives only around the raise, so that just the warnings of this write-back are counted.
        testsupport::WarningLog warnings;
        source->eventSource().raise("Spin", args);
        // One warning for "abc", which is no number, and none for the 32-bit 5, which fits its
        // 16-bit argument.
        EXPECT_EQ(warnings.lines().size(), 1) << warnings.lines().join('\n').toStdString();
    }
    EXPECT_EQ(args[0].type(), pw::vt::Long);
    EXPECT_EQ(args[0].toLong(), 1);
    // The failure at index 0 does not stop the write-back: the next argument still gets its
    // answer.
    EXPECT_EQ(args[1].toInteger(), 5);
}

TEST(GenericSink, ClearLetsGoOfEverySource)
{
    EventCollection c;
    const auto a = pw::makeRef<testsupport::EventSourceObject>();
    const auto b = pw::makeRef<testsupport::EventSourceObject>();
    ASSERT_TRUE(c.Add("a", a));
    ASSERT_TRUE(c.Add("b", b));
    EXPECT_EQ(a->eventSource().sinkCount() + b->eventSource().sinkCount(), 2);
    // The collection is still alive here, so the sinks must be released by Clear itself and not by
    // the destructor.
    c.Clear();
    EXPECT_EQ(a->eventSource().sinkCount() + b->eventSource().sinkCount(), 0);
}
