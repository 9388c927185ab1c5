/*
 * Checks that an ObjectExtender attached to an event source passes the source's events on as two
 * events of its own. Source::fire raises Changed, the extender receives it as a sink and raises
 * EventRaised and then EventRaisedEx, and Watched turns both into lines of text that the tests
 * compare. An extender follows one source at a time, so a new Attach first ends the old
 * connection, even when the new object is refused. The tests read the source's sink and reference
 * counts to see that connections really end.
 */
#include "keelbase/runtime/ObjectExtender.h"

#include "TestSupport.h"

using namespace keelbase;
using pw::Variant;
using testsupport::errorOf;

namespace {
class PlainObject : public virtual pw::Object {};

class Source : public pw::IConnectable {
public:
    pw::EventSource& eventSource() override { return events_; }
    void fire(pw::Args args) { events_.raise("Changed", args); }

private:
    static const pw::MemberTable* events()
    {
        // The number 5 given to Changed is what EventRaisedEx later reports as its first argument.
        // Being static, the table keeps its address for as long as a Source uses it.
        static const pw::MemberTable table = pw::MemberTable().method("Opened", {}, 4).method("Changed", {}, 5);
        return &table;
    }
    pw::EventSource events_{events()};
};

// Writes an array as its bounds and its indexed items: a and b counted from 1 give
// "(1..2)[1=a,2=b]". An empty array has an upper bound below its lower one, so the loop does not
// run and the text is "(0..-1)[]".
QString listText(const Variant& v)
{
    const pw::Array& a = v.array();
    QStringList items;
    for (int32_t i = a.lbound(); i <= a.ubound(); ++i) items << QString("%1=%2").arg(i).arg(a.get(i).toString());
    return QString("(%1..%2)[%3]").arg(a.lbound()).arg(a.ubound()).arg(items.join(','));
}

// The handler captures this, so a Watched must stay where it was built while its extender can
// raise events. The log is declared first and therefore outlives the extender member.
struct Watched {
    QStringList log;
    pw::Ref<ObjectExtender> extender = pw::makeRef<ObjectExtender>();
    Watched()
    {
        extender->eventSource().connect([this](const QString& event, int32_t, pw::Args& args) {
            // EventRaised carries the name and the argument list. EventRaisedEx puts the event
            // number in front, so both move up by one index.
            if (event == "EventRaised")
                log << QString("EventRaised '%1' %2").arg(args[0].toString(), listText(args[1]));
            else
                log << QString("EventRaisedEx %1 '%2' %3")
                           .arg(args[0].toString(), args[1].toString(), listText(args[2]));
        });
    }
};
}  // namespace

TEST(ObjectExtenderTest, EveryEventIsRaisedTwiceWithItsArgumentsFromOne)
{
    Watched w;
    auto source = pw::makeRef<Source>();
    ASSERT_TRUE(w.extender->Attach(source));
    source->fire({Variant("a"), Variant("b"), Variant("c")});
    source->fire({});
    // The name arrives empty in both events, so a handler can tell which event it was only by the
    // number in EventRaisedEx.
    EXPECT_EQ(w.log, (QStringList{"EventRaised '' (1..3)[1=a,2=b,3=c]", "EventRaisedEx 5 '' (1..3)[1=a,2=b,3=c]",
                                  "EventRaised '' (0..-1)[]", "EventRaisedEx 5 '' (0..-1)[]"}));
}

TEST(ObjectExtenderTest, ASecondAttachDetachesTheFirst)
{
    Watched w;
    auto first = pw::makeRef<Source>();
    auto second = pw::makeRef<Source>();
    ASSERT_TRUE(w.extender->Attach(first));
    ASSERT_TRUE(w.extender->Attach(second));
    first->fire({Variant("first")});
    EXPECT_TRUE(w.log.isEmpty());
    // The sink is gone from the first source, so the silence above does not come from an extender
    // that merely ignores it.
    EXPECT_EQ(first->eventSource().sinkCount(), 0);

    // Nothing to connect to: False, and detached from the one before.
    EXPECT_FALSE(w.extender->Attach(pw::Ref<pw::Object>(pw::makeRef<PlainObject>())));
    EXPECT_EQ(second->eventSource().sinkCount(), 0);
    EXPECT_FALSE(w.extender->Attach(nullptr));
    second->fire({Variant("second")});
    EXPECT_TRUE(w.log.isEmpty());
    w.extender->Detach();  // detached already: nothing
}

TEST(ObjectExtenderTest, AnExtenderReleasedWhileAttachedLeavesTheSourceSound)
{
    auto source = pw::makeRef<Source>();
    {
        auto extender = pw::makeRef<ObjectExtender>();
        ASSERT_TRUE(extender->Attach(source));
        // One reference is the local variable, the other the extender's.
        EXPECT_EQ(source->refCount(), 2);  // the extender holds what it attached
    }
    // The extender died with the inner scope and must have taken its sink along, or the next fire
    // would call into a destroyed object.
    EXPECT_EQ(source->eventSource().sinkCount(), 0);
    source->fire({Variant("after")});
}

TEST(ObjectExtenderTest, HandlersNeitherWriteBackNorStopOtherSinks)
{
    Watched w;
    auto source = pw::makeRef<Source>();
    ASSERT_TRUE(w.extender->Attach(source));
    // This handler is connected after the one in Watched, so the EventRaised line is logged before
    // it throws. The error ends the extender's handling, and EventRaisedEx is not raised.
    w.extender->eventSource().connect([](const QString& event, pw::Args& args) {
        if (event != "EventRaised") return;
        args[1].editArray([](pw::Array& a) { a.set(1, Variant("changed")); });
        throw pw::Error(5, "Handler", "raised");
    });
    QStringList after;
    source->eventSource().connect([&](const QString&, pw::Args& args) { after << args[0].toString(); });
    source->fire({Variant("a")});
    // The source's own argument is still "a" although the handler changed element 1 of its list,
    // and this later sink ran despite the error.
    EXPECT_EQ(after, QStringList{"a"});
    EXPECT_EQ(w.log.size(), 1);  // the raising handler ended the extender's own call

    // Called by name with a plain number where the list of arguments belongs, FireEvent raises a
    // type mismatch.
    EXPECT_EQ(errorOf([&] {
                  pw::invoke(pw::Ref<pw::Object>(w.extender), "FireEvent", pw::kMethod, {Variant(1), Variant(7)});
              }),
              pw::err::kTypeMismatch);
}
