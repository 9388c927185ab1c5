#include "platform/Binding.h"
#include "platform/Events.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace pw;
using testsupport::errorOf;

namespace {
QString listText(const Args& args)
{
    QStringList items;
    for (const Variant& a : args) items << a.toString();
    return items.join(',');
}

class Pair : public virtual Object {
public:
    QString Join(const Variant& a, const Variant& b) { return a.toString() + b.toString(); }
    void Swap(Variant& a, Variant& b) { std::swap(a, b); }
    const MemberTable* memberTable() const override
    {
        static const MemberTable table =
            MemberTable().method("Join", bind::member(&Pair::Join), 1).method("Swap", bind::member(&Pair::Swap), 2);
        return &table;
    }
};

// Answers "Echo" (id 50) itself and hands every other name and call on.
class LoggingHook : public DispatchHook {
public:
    QStringList log;
    int32_t idOfName(Object& target, const QString& name, int32_t& dispId) override
    {
        log << "name " + name;
        if (name == "Echo") {
            dispId = 50;
            return 0;
        }
        return dispatch::idOfOwnName(target, name, dispId);
    }
    int32_t call(Object& target, int32_t dispId, int kind, Args& args, Variant* result) override
    {
        QStringList seen;
        for (const Variant& a : args) seen << a.toString();
        log << QString("call %1 [%2]").arg(dispId).arg(seen.join(','));
        // Inside the hook the object answers for itself.
        Args inner{Variant("x"), Variant("y")};
        log << "inner " + invoke(target, "Join", kMethod, inner).toString();
        if (dispId != 50) return dispatch::callOwn(target, dispId, kind, args, result);
        args.front() = Variant("written");
        if (result) *result = Variant(seen.join('|'));
        return 0;
    }
};
}  // namespace

TEST(DispatchHook, AHookAnswersFirstAndHandsOnToTheMembers)
{
    auto pair = makeRef<Pair>();
    auto hook = std::make_shared<LoggingHook>();
    ASSERT_TRUE(dispatch::installHook(*pair, hook));
    EXPECT_FALSE(dispatch::installHook(*pair, std::make_shared<LoggingHook>()));  // one hook per object
    EXPECT_EQ(dispatch::hookOf(*pair), hook);

    // A name the object lacks; the hook sees dispatch order, its write
    // lands at the argument written and the caller's list keeps its order.
    Args args{Variant("a"), Variant("b"), Variant("c")};
    EXPECT_EQ(invoke(*pair, "Echo", kMethod, args).toString(), "c|b|a");
    EXPECT_EQ(listText(args), "a,b,written");

    // An own member through the hook, by the entry in dispatch order.
    Args block{Variant("2"), Variant("1")};
    Variant result;
    int32_t id = 0;
    EXPECT_EQ(dispatch::idOfName(*pair, "Swap", id), 0);
    EXPECT_EQ(dispatch::call(*pair, id, kMethod, block, &result), 0);
    EXPECT_EQ(listText(block), "1,2");
    EXPECT_EQ(dispatch::call(*pair, 1, kMethod, block, nullptr), 0);  // no result slot
    EXPECT_EQ(dispatch::call(*pair, 99, kMethod, block, &result), DISP_E_MEMBERNOTFOUND);

    EXPECT_EQ(hook->log, (QStringList{"name Echo", "call 50 [c,b,a]", "inner xy", "name Swap", "call 2 [2,1]",
                                      "inner xy", "call 1 [1,2]", "inner xy", "call 99 [1,2]", "inner xy"}));

    dispatch::removeHook(*pair);
    EXPECT_FALSE(dispatch::hookOf(*pair));
    EXPECT_EQ(errorOf([&] { invoke(*pair, "Echo", kMethod, args); }), err::kMemberNotFound);
    EXPECT_EQ(hook->log.size(), 10);
}

TEST(DispatchHook, AHookIsSeenOnlyOnItsThreadAndNeverOutlivesItsObject)
{
    auto pair = makeRef<Pair>();
    auto hook = std::make_shared<LoggingHook>();
    dispatch::installHook(*pair, hook);
    std::thread([&] {
        EXPECT_FALSE(dispatch::hookOf(*pair));
        Args none;
        EXPECT_EQ(errorOf([&] { invoke(*pair, "Echo", kMethod, none); }), err::kMemberNotFound);
    }).join();
    EXPECT_TRUE(hook->log.isEmpty());

    // An entry left by an object that ended is no hook: another object may
    // take its place.
    pair.reset();
    auto next = makeRef<Pair>();
    EXPECT_FALSE(dispatch::hookOf(*next));
    EXPECT_TRUE(dispatch::installHook(*next, std::make_shared<LoggingHook>()));
}

TEST(EventSource, EachEventCarriesItsDispatchIdAndSinksShareTheArguments)
{
    static const MemberTable events = MemberTable().method("Changed", {}, 7).method("Closed", {});
    EventSource source(&events);
    QStringList seen;
    source.connect([&](const QString& name, int32_t dispId, Args& args) {
        seen << QString("%1 %2 %3").arg(name).arg(dispId).arg(args.empty() ? "-" : args[0].toString());
        if (!args.empty()) args[0] = Variant("set by the first");
    });
    source.connect(
        [&](const QString& name, Args& args) { seen << name + " " + (args.empty() ? "-" : args[0].toString()); });
    Args args{Variant("a")};
    source.raise("Changed", args);
    source.raise("closed");
    source.raise("Unknown");
    EXPECT_EQ(seen.join('|'), "Changed 7 a|Changed set by the first|closed 1 -|closed -|Unknown -1 -|Unknown -");
    EXPECT_EQ(args[0].toString(), "set by the first");
}

TEST(DispatchHook, TheEndOfAHookedObjectDropsItsHookAtOnce)
{
    // The hook is told the last release (with the object still whole) and
    // the end; its entry is gone and the hook dropped inside that release.
    struct EndHook : LoggingHook {
        QStringList& ends;
        explicit EndHook(QStringList& e) : ends(e) {}
        ~EndHook() override { ends << "hook dropped"; }
        void lastRelease(Object& target) override
        {
            // Calls on the object go straight to it meanwhile.
            Args ab{Variant("a"), Variant("b")};
            Variant joined = invoke(target, "Join", kMethod, ab);
            ends << QString("last release %1, hook saw %2").arg(joined.toString()).arg(log.size());
        }
        void ended(const Object*) override { ends << QString("ended, hooks left %1").arg(dispatch::hookCount()); }
    };
    QStringList ends;
    auto pair = makeRef<Pair>();
    std::weak_ptr<DispatchHook> hook;
    {
        auto made = std::make_shared<EndHook>(ends);
        hook = made;
        ASSERT_TRUE(dispatch::installHook(*pair, made));
    }
    EXPECT_EQ(dispatch::hookCount(), 1u);
    EXPECT_EQ(pair->refCount(), 1);
    pair.reset();
    EXPECT_EQ(ends, (QStringList{"last release ab, hook saw 0", "ended, hooks left 0", "hook dropped"}));
    EXPECT_TRUE(hook.expired());
    EXPECT_EQ(dispatch::hookCount(), 0u);

    // A hook taken off before the end is told nothing.
    ends.clear();
    auto other = makeRef<Pair>();
    dispatch::installHook(*other, std::make_shared<EndHook>(ends));
    dispatch::removeHook(*other);
    EXPECT_EQ(ends, QStringList{"hook dropped"});
    other.reset();
    EXPECT_EQ(ends, QStringList{"hook dropped"});
}

TEST(DispatchHook, ALookUpOfSeveralNamesAnswersNoNamedArguments)
{
    const struct {
        bool hooked;
        QStringList names;
        int32_t status;
        std::vector<int32_t> ids;
    } cases[] = {
        {false, {"Join"}, 0, {1}},
        {true, {"Echo"}, 0, {50}},
        {false, {"Missing"}, DISP_E_MEMBERNOTFOUND, {DISPID_UNKNOWN}},
        {false, {"Join", "a"}, DISP_E_NONAMEDARGS, {DISPID_UNKNOWN, DISPID_UNKNOWN}},
        {true, {"Echo", "a"}, DISP_E_NONAMEDARGS, {DISPID_UNKNOWN, DISPID_UNKNOWN}},
        {true, {}, DISP_E_NONAMEDARGS, {}},
    };
    for (const auto& c : cases) {
        auto pair = makeRef<Pair>();
        auto hook = std::make_shared<LoggingHook>();
        if (c.hooked) dispatch::installHook(*pair, hook);
        std::vector<int32_t> ids{7, 7, 7};
        EXPECT_EQ(dispatch::idsOfNames(*pair, c.names, ids), c.status) << c.names.join(',').toStdString();
        EXPECT_EQ(ids, c.ids) << c.names.join(',').toStdString();
        // The hook never sees a list it could not answer.
        EXPECT_EQ(hook->log.size(), c.hooked && c.names.size() == 1 ? 1 : 0);
    }
}

namespace {
// Takes itself off its object while it answers, then calls on into next
// (hooked the same way) if there is one, and records what it sees and when
// it ends.
class SelfRemovingHook : public DispatchHook {
public:
    SelfRemovingHook(QStringList& log, QString name, Ref<Pair> next)
        : log_(log), name_(std::move(name)), next_(std::move(next))
    {
    }
    ~SelfRemovingHook() override { log_ << name_ + " ended"; }
    int32_t idOfName(Object& target, const QString& name, int32_t& dispId) override
    {
        return dispatch::idOfOwnName(target, name, dispId);
    }
    int32_t call(Object& target, int32_t dispId, int kind, Args& args, Variant* result) override
    {
        dispatch::removeHook(target);
        if (next_) {
            Args inner{Variant("2"), Variant("1")};
            Variant joined;
            dispatch::call(*next_, 1, kMethod, inner, &joined);
            log_ << name_ + " called on " + joined.toString();
        }
        log_ << name_ + (dispatch::hookOf(target) ? " still installed" : " off, answering");
        return dispatch::callOwn(target, dispId, kind, args, result);
    }

private:
    QStringList& log_;
    const QString name_;
    const Ref<Pair> next_;
};
}  // namespace

TEST(DispatchHook, AHookTakenOffWhileItAnswersLivesUntilItsCallReturns)
{
    QStringList log;
    auto inner = makeRef<Pair>();
    auto outer = makeRef<Pair>();
    std::weak_ptr<DispatchHook> innerHook, outerHook;
    {
        // The table holds each hook alone.
        auto made = std::make_shared<SelfRemovingHook>(log, "inner", nullptr);
        innerHook = made;
        ASSERT_TRUE(dispatch::installHook(*inner, made));
        auto madeOuter = std::make_shared<SelfRemovingHook>(log, "outer", inner);
        outerHook = madeOuter;
        ASSERT_TRUE(dispatch::installHook(*outer, madeOuter));
    }
    Args args{Variant("b"), Variant("a")};
    Variant result;
    EXPECT_EQ(dispatch::call(*outer, 1, kMethod, args, &result), 0);
    EXPECT_EQ(result.toString(), "ab");
    // The inner hook ends as its call returns, inside the outer one's.
    EXPECT_EQ(log, (QStringList{"inner off, answering", "inner ended", "outer called on 12", "outer off, answering",
                                "outer ended"}));
    EXPECT_TRUE(innerHook.expired());
    EXPECT_TRUE(outerHook.expired());
    EXPECT_EQ(dispatch::hookCount(), 0u);

    // Both objects answer for themselves from now on.
    log.clear();
    EXPECT_EQ(dispatch::call(*outer, 1, kMethod, args, &result), 0);
    EXPECT_EQ(dispatch::call(*inner, 1, kMethod, args, &result), 0);
    EXPECT_TRUE(log.isEmpty());
}
