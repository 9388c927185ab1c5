/*
 * Checks how a HookedObject wrapper watches late-bound calls on an object. A call passes from the
 * dispatch layer to the wrapper, which tells its event handlers and then its listeners before and
 * after the member runs, or lets them answer names the object lacks. The test classes write each
 * step into one shared log, so most tests compare that log with the expected order of events.
 * Others follow the object's life: reference counts, unhooking, an object kept alive during its
 * end, and delegates that call past the hook.
 */
#include "keelbase/runtime/HookedObject.h"

#include "TestSupport.h"
#include "keelbase/core/Lib.h"
#include "keelbase/runtime/DispHook.h"
#include "keelbase/runtime/DispInvoke.h"
#include "keelbase/runtime/pInvoke.h"
#include "platform/Binding.h"

#include <cmath>
#include <functional>

using namespace keelbase;
using pw::Variant;
using testsupport::errorOf;

namespace {
// Keeps three cases apart in the log: "-" for Empty, "[]" for an array without elements and
// "[a,b]" for a list.
QString text(const Variant& v)
{
    if (!v.isArray()) return v.isEmpty() ? "-" : v.toString();
    QStringList items;
    // An array that was never sized has no bounds to ask for, so it must be tested before the
    // loop.
    if (v.array().isSized())
        for (int32_t i = v.array().lbound(); i <= v.array().ubound(); ++i) items << v.array().get(i).toString();
    return "[" + items.join(',') + "]";
}

// Lists the arguments as they are stored, without brackets. In the log this tells a raw argument
// list from an array handed to a listener.
QString text(const pw::Args& args)
{
    QStringList items;
    for (const Variant& a : args) items << a.toString();
    return items.join(',');
}

// The object being hooked. Its members log when they really run, so the log shows whether a call
// got through. It keeps only a reference to the log, which must therefore outlive it.
class Target : public virtual pw::Object {
public:
    explicit Target(QStringList& log, bool* ended = nullptr) : log_(log), ended_(ended) {}
    // Lets a test see the actual end of the object, which a handler of BeforeTerminate can put
    // off.
    ~Target() override
    {
        if (ended_) *ended_ = true;
    }
    QString Join(const Variant& a, const Variant& b, const Variant& c)
    {
        log_ << "Join(" + a.toString() + b.toString() + c.toString() + ")";
        return a.toString() + b.toString() + c.toString();
    }
    QString One()
    {
        log_ << "One";
        return "own one";
    }
    int32_t Five()
    {
        log_ << "Five";
        return 5;
    }
    const pw::MemberTable* memberTable() const override
    {
        using pw::bind::member;
        // The ids 10 and 11 are given so that tests can call Join and Five by number. One has none
        // of its own and, as the first member, gets id 1.
        static const pw::MemberTable table = pw::MemberTable()
                                                 .method("One", member(&Target::One))
                                                 .method("Join", member(&Target::Join), 10)
                                                 .method("Five", member(&Target::Five), 11);
        return &table;
    }

private:
    QStringList& log_;
    bool* ended_;
};

// Records every announcement into the shared log and runs an optional action.
class Recorder : public IHookedObjectEventListener {
public:
    Recorder(QStringList& log, QString name) : log_(log), name_(std::move(name)) {}
    // What x and y stand for depends on the event: ParamsDefined and InvokeResult before a call,
    // Result and ResultDefined after it, Result and InvokeResult for a dynamic one. All are
    // references, so what the action writes goes back to the wrapper.
    std::function<void(const QString& event, Variant& params, Variant& x, Variant& y)> action;

    void BeforeTerminate(const pw::Ref<HookedObject>&) override { log_ << name_ + " BeforeTerminate"; }
    void BeforeInvoke(const pw::Ref<HookedObject>&, int32_t kind, const QString& Name, int32_t n, Variant& params,
                      Variant& ParamsDefined, Variant& InvokeResult) override
    {
        record("BeforeInvoke", kind, Name, n, params, ParamsDefined, InvokeResult);
    }
    void AfterInvoke(const pw::Ref<HookedObject>&, int32_t kind, const QString& Name, int32_t n, Variant& params,
                     Variant& Result, Variant& ResultDefined) override
    {
        record("AfterInvoke", kind, Name, n, params, Result, ResultDefined);
    }
    void DynamicInvoke(const pw::Ref<HookedObject>&, int32_t kind, const QString& Name, int32_t n, Variant& params,
                       Variant& Result, Variant& InvokeResult) override
    {
        record("DynamicInvoke", kind, Name, n, params, Result, InvokeResult);
    }

private:
    void record(const QString& event, int32_t kind, const QString& name, int32_t n, Variant& params, Variant& x,
                Variant& y)
    {
        // Logged before the action runs, so an entry shows what this listener was handed and not
        // what it then writes. "L BeforeInvoke 1 'Join' 3 [a,b,c]" reads as listener, event, call
        // kind, name, argument count and list.
        log_ << QString("%1 %2 %3 '%4' %5 %6").arg(name_, event).arg(kind).arg(name).arg(n).arg(text(params));
        if (action) action(event, params, x, y);
    }
    QStringList& log_;
    QString name_;
};

// Told of calls through the listener's entries: logs the caller's
// arguments as they are and runs an optional action, which may ask for the
// argument list.
class Viewer : public IHookedObjectEventListener {
public:
    explicit Viewer(QStringList& log) : log_(log) {}
    std::function<void(const QString& event, HookedCall& call)> action;

    // Overrides the heard... entries in place of the published members that Recorder uses. It
    // receives the call object itself and no ready-made argument list.
    void heardBeforeInvoke(const pw::Ref<HookedObject>&, HookedCall& call) override { record("BeforeInvoke", call); }
    void heardAfterInvoke(const pw::Ref<HookedObject>&, HookedCall& call) override { record("AfterInvoke", call); }
    void heardDynamicInvoke(const pw::Ref<HookedObject>&, HookedCall& call) override { record("DynamicInvoke", call); }

private:
    void record(const QString& event, HookedCall& call)
    {
        // Copies the caller's arguments without asking for params(), since asking for that list is
        // what some cases leave to the action.
        const pw::Args arguments(call.arguments().begin(), call.arguments().end());
        log_ << QString("V %1 %2 '%3' %4 %5")
                    .arg(event)
                    .arg(call.kind())
                    .arg(call.name())
                    .arg(call.count())
                    .arg(text(arguments));
        if (action) action(event, call);
    }
    QStringList& log_;
};

// The order of the members matters: target refers to log, and wrapper is made from target. They
// are destroyed in reverse, so the log is still there when the object ends. target holds the only
// counted reference to the object.
struct Fixture {
    QStringList log;
    pw::Ref<pw::Object> target{pw::makeRef<Target>(log)};
    pw::Ref<HookedObject> wrapper = HookedObject::GetOrCreateHookedObject(target);
    pw::Ref<Recorder> listener = pw::makeRef<Recorder>(log, "L");
    Fixture() { wrapper->AddEventListener(listener); }

    // A late-bound call by name, arguments first to last.
    Variant call(const QString& name, pw::Args args = {}) { return pw::invoke(*target, name, pw::kMethod, args); }
};
}  // namespace

TEST(HookedObjectTest, OneWrapperPerObjectKeepsItsState)
{
    Fixture f;
    ASSERT_TRUE(f.wrapper);
    f.wrapper->LetTag("t");
    f.wrapper->LetInvokeHookMode(1);
    f.wrapper->LetNeedReverseInvokeArgs(false);
    auto lib = pw::makeRef<Lib>();
    // Asking again for a hooked object gives back the existing wrapper with its tag and modes, not
    // a new one with default settings.
    pw::Ref<HookedObject> again = lib->NewHookedObject(f.target);
    EXPECT_EQ(again, f.wrapper);
    EXPECT_EQ(again->Tag(), "t");
    EXPECT_EQ(again->InvokeHookMode(), 1);
    EXPECT_FALSE(again->NeedReverseInvokeArgs());
    EXPECT_FALSE(lib->NewHookedObject(nullptr));
    EXPECT_EQ(lib->HookedObject()->GetHookedObject(f.target), f.wrapper);
    // GetHookedObject only looks up: for an object without a hook it answers null and creates
    // nothing.
    EXPECT_FALSE(lib->HookedObject()->GetHookedObject(pw::Ref<pw::Object>(pw::makeRef<Target>(f.log))));

    // One hook per object, whichever flavour came first.
    EXPECT_FALSE(modDispHook::HookDispatch(f.target, nullptr, true, ""));
    pw::Ref<pw::Object> proxied(pw::makeRef<Target>(f.log));
    ASSERT_TRUE(modDispHook::HookDispatch(proxied, nullptr, true, ""));
    // The rule holds the other way round too. An object that already has a proxy hook gets no
    // wrapper, so the answer is null.
    EXPECT_FALSE(lib->NewHookedObject(proxied));
}

TEST(HookedObjectTest, ModesDecideWhoAnswersAName)
{
    // The mode is a sum: 1 announces the object's own members, 2 passes names to DynamicInvoke.
    // With 3 an own member stays the object's and only unknown names are dynamic. With 2 alone
    // even Five goes to the listener and the member does not run, and with 0 not even the object's
    // own names are found.
    const struct {
        int32_t mode;
        const char* name;
        int32_t error;  // of the call
        const char* logged;
    } cases[] = {
        {3, "Five", 0, "L BeforeInvoke 1 'Five' 0 -;Five;L AfterInvoke 1 'Five' 0 []"},
        {3, "Nope", 0, "L DynamicInvoke 1 'Nope' 0 []"},
        {1, "Five", 0, "L BeforeInvoke 1 'Five' 0 -;Five;L AfterInvoke 1 'Five' 0 []"},
        {1, "Nope", pw::err::kMemberNotFound, ""},
        {2, "Five", 0, "L DynamicInvoke 1 'Five' 0 []"},
        {0, "Five", pw::err::kMemberNotFound, ""},
        // The table's first member (dispatch id 1) is the object's own.
        {3, "One", 0, "L BeforeInvoke 1 'One' 0 -;One;L AfterInvoke 1 'One' 0 []"},
    };
    // A new fixture per case starts with an empty log and a wrapper that no earlier mode has
    // touched.
    for (const auto& c : cases) {
        Fixture f;
        f.wrapper->LetInvokeHookMode(c.mode);
        EXPECT_EQ(errorOf([&] { f.call(c.name); }), c.error) << c.mode << c.name;
        EXPECT_EQ(f.log.join(';'), QString(c.logged)) << c.mode << c.name;
    }

    // A dynamic call with no look-up before it has no name.
    Fixture f;
    pw::Args none;
    Variant result;
    // The name in the event comes from the look-up before the call. Calling by the dynamic id
    // directly skips that step, so the listener sees an empty name.
    EXPECT_EQ(pw::dispatch::call(*f.target, pw::kDynamicDispId, pw::kMethod, none, &result), 0);
    EXPECT_EQ(f.log, QStringList{"L DynamicInvoke 1 '' 0 []"});
}

TEST(HookedObjectTest, HandlersSeeTheArgumentsInTheirOrderAndTheMemberInTheCallers)
{
    // Arguments travel last to first. With NeedReverseInvokeArgs on, BeforeInvoke and
    // DynamicInvoke list them first to last, as [a,b,c]; with it off they list [c,b,a].
    // AfterInvoke lists [c,b,a] in both cases, and Join receives a, b, c whatever the setting.
    const struct {
        bool reverse;
        const char* logged;
    } cases[] = {
        {true,
         "L BeforeInvoke 1 'Join' 3 [a,b,c];Join(abc);L AfterInvoke 1 'Join' 3 [c,b,a];"
         "L DynamicInvoke 1 'Nope' 3 [a,b,c]"},
        {false,
         "L BeforeInvoke 1 'Join' 3 [c,b,a];Join(abc);L AfterInvoke 1 'Join' 3 [c,b,a];"
         "L DynamicInvoke 1 'Nope' 3 [c,b,a]"},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.wrapper->LetNeedReverseInvokeArgs(c.reverse);
        pw::Args args{Variant("a"), Variant("b"), Variant("c")};
        EXPECT_EQ(f.call("Join", args).toString(), "abc");
        f.call("Nope", args);
        EXPECT_EQ(f.log.join(';'), QString(c.logged));
    }
}

TEST(HookedObjectTest, BeforeInvokeCancelsOrReplacesAndAfterInvokeReplacesTheResult)
{
    // A replaced argument list counts only if it has as many elements as the call and the caller
    // passed a slot for the result. A replaced result needs the slot too, as there is nowhere else
    // to put it.
    const struct {
        bool withResultSlot;
        int replacedCount;  // elements a BeforeInvoke handler puts into params, -1 none
        bool resultDefined;
        const char* member;  // what Join received, "" when it did not run
        const char* result;
    } cases[] = {
        {true, 3, false, "Join(xyz)", "xyz"},      {true, 2, false, "Join(abc)", "abc"},  // the wrong count is ignored
        {false, 3, false, "Join(abc)", "-"},  // no result slot: arguments stay
        {true, -1, true, "Join(abc)", "replaced"}, {false, -1, true, "Join(abc)", "-"},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.listener->action = [&](const QString& event, Variant& params, Variant& x, Variant& y) {
            if (event == "BeforeInvoke" && c.replacedCount >= 0) {
                pw::Args items{Variant("x"), Variant("y"), Variant("z")};
                // Cut to two elements, the list no longer fits the three arguments of the call, so
                // it is ignored and Join still gets a, b, c.
                items.resize(size_t(c.replacedCount));
                params = Variant(pw::Array::fromList(items));
                // x is ParamsDefined here; without it the new list would not be taken over.
                x = Variant(true);
            }
            if (event == "AfterInvoke" && c.resultDefined) {
                // In this event x is the Result and y is ResultDefined, which makes the new value
                // count.
                x = Variant("replaced");
                y = Variant(true);
            }
        };
        pw::Args args{Variant("c"), Variant("b"), Variant("a")};  // dispatch order
        Variant result;
        // 10 is the id of Join. Calling by id makes it possible to pass no result slot at all.
        EXPECT_EQ(pw::dispatch::call(*f.target, 10, pw::kMethod, args, c.withResultSlot ? &result : nullptr), 0);
        EXPECT_TRUE(f.log.contains(c.member)) << f.log.join(';').toStdString();
        EXPECT_EQ(text(result), QString(c.result));
    }

    Fixture f;
    f.listener->action = [](const QString& event, Variant&, Variant&, Variant& invokeResult) {
        // A failure code in InvokeResult stops the call: the caller gets that code as its status,
        // and the log shows neither Five nor an AfterInvoke.
        if (event == "BeforeInvoke") invokeResult = Variant(pw::DISP_E_EXCEPTION);
    };
    pw::Args none;
    Variant result;
    EXPECT_EQ(pw::dispatch::call(*f.target, 11, pw::kMethod, none, &result), pw::DISP_E_EXCEPTION);
    EXPECT_EQ(f.log, QStringList{"L BeforeInvoke 1 '' 0 -"});
}

TEST(HookedObjectTest, AfterInvokeListsWhatTheMemberGotWhateverBeforeInvokeWroteIntoItsList)
{
    // Written into params without ParamsDefined, a value reaches no one:
    // AfterInvoke lists the arguments the member got, in the caller's order,
    // down to a zero's sign.
    const struct {
        Variant argument;
        Variant written;
        bool reverse;
    } cases[] = {
        {Variant(int32_t(1)), Variant(int32_t(7)), false},
        {Variant(int32_t(1)), Variant(int32_t(7)), true},
        {Variant(int32_t(1)), Variant(true), false},  // same number, another kind
        {Variant(0.0), Variant(-0.0), false},         // equal as numbers, not as values
    };
    for (const auto& c : cases) {
        Fixture f;
        f.wrapper->LetNeedReverseInvokeArgs(c.reverse);
        std::vector<Variant> after;
        f.listener->action = [&](const QString& event, Variant& params, Variant&, Variant&) {
            // Changes the list in place but leaves ParamsDefined unset, so the member must still
            // receive the original argument.
            if (event == "BeforeInvoke") params.editArray([&](pw::Array& a) { a.setAt(0, c.written); });
            if (event == "AfterInvoke") after.assign(params.array().items().begin(), params.array().items().end());
        };
        // All three arguments are equal, so whichever end of the list the handler wrote to, a
        // value that leaked through differs from its expected one.
        pw::Args args{c.argument, c.argument, c.argument};
        Variant result;
        EXPECT_EQ(pw::dispatch::call(*f.target, 10, pw::kMethod, args, &result), 0);
        ASSERT_EQ(after.size(), 3u);
        for (const Variant& v : after) {
            // The kind is compared because true written over a 1 could be missed if only the
            // numbers were looked at.
            EXPECT_EQ(v.type(), c.argument.type()) << c.written.toString().toStdString();
            // -0.0 and 0.0 compare as equal, so only the sign bit shows which of the two is in the
            // list.
            EXPECT_EQ(std::signbit(v.toDouble()), std::signbit(c.argument.toDouble()));
            EXPECT_EQ(v.toDouble(), c.argument.toDouble());
        }
    }
}

TEST(HookedObjectTest, AListenerOfTheEntriesReadsTheCallersArgumentsAndSharesTheListItAsksFor)
{
    const struct {
        const char* what;
        // An empty function means the viewer only logs; Viewer tests for it before calling.
        std::function<void(const QString& event, HookedCall& call)> action;
        int32_t status;
        const char* logged;
    } cases[] = {
        {"reads only", nullptr, 0,
         "V BeforeInvoke 1 '' 3 c,b,a;L BeforeInvoke 1 '' 3 [a,b,c];Join(abc);"
         "V AfterInvoke 1 '' 3 c,b,a;L AfterInvoke 1 '' 3 [c,b,a];abc"},
        {"writes into the list it asked for",
         [](const QString& event, HookedCall& call) {
             if (event != "BeforeInvoke") return;
             // params() hands out the list in the handlers' order, so index 0 is a, the first
             // argument. The next listener sees the same list as [x,b,c], Join gets xbc, and the
             // list after the call ends in x because it is in the caller's order.
             call.params().editArray([](pw::Array& a) { a.setAt(0, Variant("x")); });
             call.first() = Variant(true);  // ParamsDefined
         },
         0,
         "V BeforeInvoke 1 '' 3 c,b,a;L BeforeInvoke 1 '' 3 [x,b,c];Join(xbc);"
         "V AfterInvoke 1 '' 3 c,b,x;L AfterInvoke 1 '' 3 [c,b,x];xbc"},
        {"defines a list it never asked for",
         [](const QString& event, HookedCall& call) {
             // Sets ParamsDefined without having asked for a list. There is nothing to take over,
             // so the arguments stay a, b, c.
             if (event == "BeforeInvoke") call.first() = Variant(true);
         },
         0,
         "V BeforeInvoke 1 '' 3 c,b,a;L BeforeInvoke 1 '' 3 [a,b,c];Join(abc);"
         "V AfterInvoke 1 '' 3 c,b,a;L AfterInvoke 1 '' 3 [c,b,a];abc"},
        {"cancels",
         [](const QString& event, HookedCall& call) {
             // The second listener still hears this BeforeInvoke. After that neither Join nor
             // AfterInvoke runs, and the result slot stays Empty, logged as "-".
             if (event == "BeforeInvoke") call.second() = Variant(pw::DISP_E_EXCEPTION);  // InvokeResult
         },
         pw::DISP_E_EXCEPTION, "V BeforeInvoke 1 '' 3 c,b,a;L BeforeInvoke 1 '' 3 [a,b,c];-"},
        {"replaces the result",
         [](const QString& event, HookedCall& call) {
             if (event != "AfterInvoke") return;
             call.first() = Variant("replaced");  // Result
             call.second() = Variant(true);       // ResultDefined
         },
         0,
         "V BeforeInvoke 1 '' 3 c,b,a;L BeforeInvoke 1 '' 3 [a,b,c];Join(abc);"
         "V AfterInvoke 1 '' 3 c,b,a;L AfterInvoke 1 '' 3 [c,b,a];replaced"},
    };
    for (const auto& c : cases) {
        Fixture f;
        auto viewer = pw::makeRef<Viewer>(f.log);
        viewer->action = c.action;
        // The viewer first, the listener of the published members after it.
        f.wrapper->RemoveEventListener(f.listener);
        f.wrapper->AddEventListener(viewer);
        f.wrapper->AddEventListener(f.listener);
        pw::Args args{Variant("c"), Variant("b"), Variant("a")};  // dispatch order
        Variant result;
        EXPECT_EQ(pw::dispatch::call(*f.target, 10, pw::kMethod, args, &result), c.status) << c.what;
        // Puts the result at the end of the log, so one comparison covers the events and the
        // answer.
        f.log << text(result);
        EXPECT_EQ(f.log.join(';'), QString(c.logged)) << c.what;
    }
}

TEST(HookedObjectTest, DynamicInvokeWritesThroughAndAnswersTheCall)
{
    Fixture f;
    f.listener->action = [](const QString&, Variant& params, Variant& result, Variant& invokeResult) {
        // The list is in first-to-last order, so index 0 is the argument a, which is last in
        // dispatch order. The written value must come back in the caller's args, which then read
        // c, b, first written.
        params.editArray([](pw::Array& a) { a.set(0, Variant("first written")); });
        result = Variant("answer");
        invokeResult = Variant(int32_t(0x80020005));
    };
    pw::Args args{Variant("c"), Variant("b"), Variant("a")};  // dispatch order
    Variant result;
    // The handler's InvokeResult becomes the status of the call. A failure status does not hold
    // back the result or the changed argument.
    EXPECT_EQ(pw::dispatch::call(*f.target, pw::kDynamicDispId, pw::kMethod, args, &result), int32_t(0x80020005));
    EXPECT_EQ(result.toString(), "answer");
    EXPECT_EQ(text(args), "c,b,first written");
    EXPECT_FALSE(f.wrapper->InCall());
}

TEST(HookedObjectTest, HandlersRunBeforeListenersAndTheirOwnCallsRaiseNothing)
{
    Fixture f;
    auto second = pw::makeRef<Recorder>(f.log, "M");
    f.wrapper->AddEventListener(second);
    // Added twice on purpose: each registration is told separately, so M appears twice for one
    // event. RemoveEventListener takes away one registration, which leaves M once for the second
    // call.
    f.wrapper->AddEventListener(second);
    // Handlers of the event source come before the listeners, even though this one is connected
    // last. They receive the event's parameters as one list of arguments.
    f.wrapper->eventSource().connect([&](const QString& event, int32_t dispId, pw::Args& args) {
        f.log << QString("handler %1 %2").arg(event).arg(dispId);
        if (event == "BeforeInvoke") {
            EXPECT_TRUE(f.wrapper->InCall());
            // A hook cannot be taken off while one of its own events is being raised, so UnHook
            // refuses and changes nothing.
            EXPECT_FALSE(f.wrapper->UnHook());
            // The object answers its handler directly.
            EXPECT_EQ(f.call("Five").toLong(), 5);
            // Index 6 is InvokeResult, counted as in BeforeInvoke: the wrapper is 0, then kind,
            // Name, n, params and ParamsDefined.
            args[6] = Variant(int32_t(0));
        }
    });
    f.call("Nope");
    f.wrapper->RemoveEventListener(second);
    f.call("Nope");
    EXPECT_EQ(f.log,
              (QStringList{"handler DynamicInvoke 4", "L DynamicInvoke 1 'Nope' 0 []", "M DynamicInvoke 1 'Nope' 0 []",
                           "M DynamicInvoke 1 'Nope' 0 []", "handler DynamicInvoke 4", "L DynamicInvoke 1 'Nope' 0 []",
                           "M DynamicInvoke 1 'Nope' 0 []"}));
    f.log.clear();
    f.call("Five");
    // Only the start of the log matters here: "Five" follows the handler's line directly, with no
    // event of its own in between, because it came from the handler's own call.
    EXPECT_EQ(f.log.mid(0, 2), (QStringList{"handler BeforeInvoke 2", "Five"}));
    EXPECT_TRUE(f.wrapper->IsOnHook());
}

TEST(HookedObjectTest, RefCountFollowsTheClientsAndUnHookSwitchesTheHookOff)
{
    Fixture f;
    pw::Ref<HookedObjectStatic> statics = pw::makeRef<Lib>()->HookedObject();
    // Counts what clients hold and leaves the wrapper out. The fixture's target is the one
    // reference here, and a held GetObject() makes it 2.
    EXPECT_EQ(f.wrapper->RefCount(), 1);
    {
        pw::Ref<pw::Object> held = f.wrapper->GetObject();
        EXPECT_EQ(f.wrapper->RefCount(), 2);
    }
    EXPECT_TRUE(f.wrapper->UnHook());
    EXPECT_FALSE(f.wrapper->UnHook());
    // -1 stands for a wrapper that is not on hook, which keeps it apart from a count of clients.
    EXPECT_EQ(f.wrapper->RefCount(), -1);
    EXPECT_FALSE(f.wrapper->IsOnHook());
    // UnHook only switches the hook off; the entry stays, and that is what lets ReHook bring it
    // back.
    EXPECT_TRUE(statics->IsHooked(f.target));
    f.call("Five");
    EXPECT_EQ(f.log, QStringList{"Five"});
    f.wrapper->ReHook();
    EXPECT_EQ(f.wrapper->RefCount(), 1);
    EXPECT_TRUE(f.wrapper->IsOnHook());
    f.call("Five");
    // One "Five" from the call off hook, then BeforeInvoke, Five and AfterInvoke from the call on
    // hook, which makes four.
    EXPECT_EQ(f.log.size(), 4);

    // The end of the object leaves an inert wrapper and no entry.
    f.target.reset();
    EXPECT_FALSE(f.wrapper->IsOnHook());
    EXPECT_FALSE(f.wrapper->GetObject());
    EXPECT_FALSE(f.wrapper->UnHook());
    // With the object gone there is nothing left to hook, so ReHook does nothing and raises no
    // error.
    f.wrapper->ReHook();
    EXPECT_FALSE(f.wrapper->IsOnHook());
}

TEST(HookedObjectTest, AHandlerThatRaisesLeavesTheWrapperSound)
{
    Fixture f;
    bool raise = true;
    // The flag lets the same handler fail once and then stay quiet, so the second call runs with
    // the same wrapper and the same list.
    f.listener->action = [&](const QString& event, Variant&, Variant&, Variant&) {
        if (raise && event == "BeforeInvoke") throw pw::Error(1234, "Handler", "raised");
    };
    pw::Ref<pw::Object> target = f.target;
    Variant args(pw::Array::fromList({Variant("c"), Variant("b"), Variant("a")}));
    try {
        modDispInvoke::InvokeMember(target, Variant("Join"), pw::kMethod, args);
        ADD_FAILURE() << "no error";
    } catch (const pw::Error& e) {
        // The error reaches the caller with its own number, source and text; the layers in between
        // must not replace it.
        EXPECT_EQ(e.number(), 1234);
        EXPECT_EQ(e.source(), "Handler");
        EXPECT_EQ(e.description(), "raised");
    }
    // The mark for a running call must be cleared on the way out of the error too. Left set, it
    // would make the wrapper treat later calls as the handler's own and refuse UnHook.
    EXPECT_FALSE(f.wrapper->InCall());
    EXPECT_TRUE(f.wrapper->IsOnHook());
    // The caller's list must come back whole and in its old order even though the call broke off
    // in the middle.
    EXPECT_EQ(text(args), "[c,b,a]");
    raise = false;
    EXPECT_EQ(modDispInvoke::InvokeMember(target, Variant("Join"), pw::kMethod, args).toString(), "abc");
}

// A delegate hooks its target if it has no hook yet and removes that hook when it goes. A hook
// that was there before it stays. The delegate does not own the target.
TEST(HookedObjectTest, DelegatesCallPastTheHookAndTakeDownOnlyTheirOwn)
{
    QStringList log;
    bool ended = false;
    pw::Ref<pw::Object> target(pw::makeRef<Target>(log, &ended));
    pw::Ref<HookedObjectStatic> statics = pw::makeRef<Lib>()->HookedObject();
    auto lib = pw::makeRef<Lib>();
    Variant none = noArguments();
    {
        Variant args;
        pw::Ref<pw::Invoke> delegate = lib->NewInvokeEx(target, "Five", pw::kMethod, args);
        EXPECT_TRUE(statics->IsHooked(target));
        pw::Ref<Recorder> listener = pw::makeRef<Recorder>(log, "L");
        statics->GetHookedObject(target)->AddEventListener(listener);
        // The delegate's call goes straight to the member: the listener is registered on an active
        // hook, yet the log holds nothing but Five.
        EXPECT_EQ((*delegate)(none).toLong(), 5);
        EXPECT_EQ(log, QStringList{"Five"});
        EXPECT_TRUE(statics->GetHookedObject(target)->IsOnHook());
    }
    // The hook was made for the delegate alone and goes with it at the end of the block.
    EXPECT_FALSE(statics->IsHooked(target));

    pw::Ref<HookedObject> own = statics->NewHookedObject(target);
    {
        Variant args;
        pw::Ref<pw::Invoke> delegate = lib->NewInvokeEx(target, "Five", pw::kMethod, args);
    }
    // This hook was set by the client before the delegate was made, so the delegate's end must not
    // take it down.
    EXPECT_TRUE(own->IsOnHook());

    Variant args;
    pw::Ref<pw::Invoke> delegate = lib->NewInvokeEx(target, "Five", pw::kMethod, args);
    target.reset();
    EXPECT_TRUE(ended);
    // The target has ended, as the delegate did not keep it alive. A call through the delegate
    // then answers Empty and does not touch the dead object.
    EXPECT_TRUE((*delegate)(none).isEmpty());
}

TEST(HookedObjectTest, BeforeTerminateMayKeepTheObjectAndItsEndLeavesAnInertWrapper)
{
    QStringList log;
    bool ended = false;
    pw::Ref<pw::Object> target(pw::makeRef<Target>(log, &ended));
    pw::Ref<HookedObject> wrapper = HookedObject::GetOrCreateHookedObject(target);
    wrapper->AddEventListener(pw::makeRef<Recorder>(log, "L"));
    pw::Ref<pw::Object> kept;
    // The handler keeps the object in the first round only. The count then stands at 0, so in the
    // second round it lets the object end.
    int keepRounds = 1;
    wrapper->eventSource().connect([&](const QString& event, int32_t dispId, pw::Args&) {
        log << QString("handler %1 %2 InCall %3").arg(event).arg(dispId).arg(wrapper->InCall());
        EXPECT_FALSE(wrapper->UnHook());
        // The object answers its handler directly.
        pw::Args none;
        pw::invoke(*wrapper->GetObject(), "Five", pw::kMethod, none);
        // During BeforeTerminate the object can still be referenced. A reference taken here and
        // held after the handler returns calls off the end.
        if (keepRounds-- > 0) kept = wrapper->GetObject();
    });
    // The expected lines of one announcement: the handler, its direct call of Five, which raises
    // no event, and then the listener.
    const QStringList announced{"handler BeforeTerminate 1 InCall 1", "Five", "L BeforeTerminate"};

    target.reset();
    EXPECT_EQ(log, announced);
    EXPECT_FALSE(ended);
    EXPECT_FALSE(wrapper->InCall());
    EXPECT_TRUE(wrapper->IsOnHook());
    // The one reference counted is kept; the old target variable is empty.
    EXPECT_EQ(wrapper->RefCount(), 1);
    // The count covers all hooked objects, so this also relies on earlier tests having left no
    // entry behind.
    EXPECT_EQ(HookedObject::entryCount(), 1u);

    // Its next last release announces again, and this time it ends.
    log.clear();
    // Drops the last reference for the second time. The whole announcement must come again,
    // because the wrapper stayed on hook after the first one.
    kept.reset();
    EXPECT_EQ(log, announced);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(wrapper->IsOnHook());
    EXPECT_FALSE(wrapper->GetObject());
    EXPECT_FALSE(wrapper->GetUnknown());
    EXPECT_EQ(wrapper->RefCount(), -1);
    EXPECT_FALSE(wrapper->UnHook());
    wrapper->ReHook();
    EXPECT_FALSE(wrapper->IsOnHook());
    // After the end, neither the wrapper's entry nor the hook in the dispatch layer may remain. A
    // leftover entry could be taken for that of a new object at the same address.
    EXPECT_EQ(HookedObject::entryCount(), 0u);
    EXPECT_EQ(pw::dispatch::hookCount(), 0u);
}

TEST(HookedObjectTest, AnObjectEndingOffHookAnnouncesNothingAndLeavesNoEntry)
{
    const struct {
        const char* how;  // taken off by UnHook or by RemoveEntry
    } cases[] = {{"UnHook"}, {"RemoveEntry"}};
    for (const auto& c : cases) {
        QStringList log;
        bool ended = false;
        pw::Ref<pw::Object> target(pw::makeRef<Target>(log, &ended));
        pw::Ref<HookedObject> wrapper = HookedObject::GetOrCreateHookedObject(target);
        wrapper->AddEventListener(pw::makeRef<Recorder>(log, "L"));
        if (QString(c.how) == "UnHook") {
            EXPECT_TRUE(wrapper->UnHook());
        } else {
            // Removing the entry is final, unlike UnHook: ReHook cannot bring the hook back. The
            // wrapper can still hand out the object for as long as it lives.
            HookedObject::RemoveEntry(target.get());
            wrapper->ReHook();  // no effect once the entry is gone
            EXPECT_FALSE(wrapper->IsOnHook());
            EXPECT_EQ(wrapper->GetObject(), target);
        }
        target.reset();
        EXPECT_TRUE(ended) << c.how;
        // The listener is still registered, so an empty log shows that an object off hook ends
        // without BeforeTerminate.
        EXPECT_TRUE(log.isEmpty()) << c.how;
        EXPECT_FALSE(wrapper->GetObject()) << c.how;
        EXPECT_EQ(HookedObject::entryCount(), 0u) << c.how;
        EXPECT_EQ(pw::dispatch::hookCount(), 0u) << c.how;
    }
}

// An error raised during the end of an object has no caller to go to, so it becomes one warning
// with its number, source and text. The end then goes on as it would without the error.
TEST(HookedObjectTest, ABeforeTerminateErrorIsOneWarningAndTheEndGoesOn)
{
    const struct {
        bool keep;
    } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        testsupport::WarningLog warnings;
        QStringList log;
        bool ended = false;
        pw::Ref<pw::Object> target(pw::makeRef<Target>(log, &ended));
        pw::Ref<HookedObject> wrapper = HookedObject::GetOrCreateHookedObject(target);
        pw::Ref<pw::Object> kept;
        bool keep = c.keep;
        wrapper->eventSource().connect([&](const QString&, pw::Args&) {
            // The reference is taken before the throw, so the case with keep set shows that the
            // error does not undo it: the object lives on and stays on hook.
            if (keep) kept = wrapper->GetObject();
            throw pw::Error(1234, "Handler", "refused");
        });
        target.reset();
        EXPECT_EQ(warnings.lines().size(), 1) << c.keep;
        EXPECT_TRUE(warnings.has("BeforeTerminate")) << c.keep;
        EXPECT_TRUE(warnings.has("1234 (Handler): refused")) << c.keep;
        EXPECT_FALSE(wrapper->InCall());
        // Only the kept reference decides whether the object has ended here; the error has no part
        // in it.
        EXPECT_EQ(ended, !c.keep);
        EXPECT_EQ(wrapper->IsOnHook(), c.keep);
        // Turned off so that the release below really ends the object. Where it has ended already,
        // kept is empty and the release does nothing.
        keep = false;
        kept.reset();
        EXPECT_TRUE(ended);
    }
}

TEST(HookedObjectTest, ALookUpOfTwoNamesAnswersNoNamedArgumentsAndNamesNothing)
{
    Fixture f;
    std::vector<int32_t> ids;
    // Names after the first would be named arguments, which the hook does not support. The whole
    // look-up fails, and even "Nope", which would get the dynamic id on its own, is answered with
    // -1.
    EXPECT_EQ(pw::dispatch::idsOfNames(*f.target, {"Nope", "x"}, ids), pw::DISP_E_NONAMEDARGS);
    EXPECT_EQ(ids, (std::vector<int32_t>{-1, -1}));
    pw::Args none;
    Variant result;
    // The failed look-up must not leave its name behind, so the event for this call has an empty
    // one.
    pw::dispatch::call(*f.target, pw::kDynamicDispId, pw::kMethod, none, &result);
    EXPECT_EQ(f.log, QStringList{"L DynamicInvoke 1 '' 0 []"});
    // A look-up of one name works as before, and ids then holds just that one answer.
    EXPECT_EQ(pw::dispatch::idsOfNames(*f.target, {"Five"}, ids), 0);
    EXPECT_EQ(ids, std::vector<int32_t>{11});
}

namespace {
// Its own proxy callback: names it does not answer as remote ones are its own.
class SelfProxy : public virtual pw::Object {
public:
    explicit SelfProxy(QStringList& log, bool* ended) : log_(log), ended_(ended) {}
    ~SelfProxy() override { *ended_ = true; }
    int32_t Five()
    {
        log_ << "Five";
        return 5;
    }
    // Only "Remote" gets an id, 77; -1 means the callback does not know the name.
    int32_t GetDISPID(const QString&, const QString& name) { return name == "Remote" ? 77 : -1; }
    // Stands for the remote side: it logs the id and the arguments it was passed, hands back its
    // answer through result and reports success with 0.
    int32_t InvokeMethod(const QString&, Variant&, Variant& dispId, Variant& params, Variant& result)
    {
        log_ << QString("InvokeMethod %1 %2").arg(dispId.toString(), text(params));
        result = Variant("remote answer");
        return 0;
    }
    // Five keeps the id 11 it has in Target. The two callback members are in the table because the
    // proxy hook finds them by name.
    const pw::MemberTable* memberTable() const override
    {
        using pw::bind::member;
        static const pw::MemberTable table = pw::MemberTable()
                                                 .method("GetDISPID", member(&SelfProxy::GetDISPID))
                                                 .method("InvokeMethod", member(&SelfProxy::InvokeMethod))
                                                 .method("Five", member(&SelfProxy::Five), 11);
        return &table;
    }

private:
    QStringList& log_;
    bool* ended_;
};
}  // namespace

// The target already has a proxy hook, so the delegate cannot set one of its own and goes through
// the existing one. Five is the target's own member and runs directly. Remote is known only to the
// callback, so it gets id 77 and ends in InvokeMethod with the list [x].
TEST(HookedObjectTest, ADelegateOnAProxyHookedTargetCallsThroughTheProxy)
{
    QStringList log;
    bool ended = false;
    pw::Ref<pw::Object> target(pw::makeRef<SelfProxy>(log, &ended));
    // No separate callback is passed, so the target's own GetDISPID and InvokeMethod serve the
    // hook.
    ASSERT_TRUE(modDispHook::HookDispatch(target, nullptr, false, ""));
    auto lib = pw::makeRef<Lib>();
    const struct {
        const char* member;  // "" by ordinal
        bool withArgument;
        const char* answer;
        const char* logged;
    } cases[] = {
        {"Five", false, "5", "Five"},
        {"Remote", true, "remote answer", "InvokeMethod 77 [x]"},
        {"", false, "-", "Five"},
    };
    for (const auto& c : cases) {
        log.clear();
        Variant args = c.withArgument ? Variant(pw::Array::fromList({Variant("x")})) : Variant();
        // An empty member name stands for the delegate made by ordinal; that call runs Five as
        // well but answers Empty.
        pw::Ref<pw::Invoke> delegate = QString(c.member).isEmpty()
                                           ? lib->NewInvoke(target, 1, args)
                                           : lib->NewInvokeEx(target, c.member, pw::kMethod, args);
        Variant none = noArguments();
        EXPECT_EQ(text((*delegate)(none)), QString(c.answer)) << c.member;
        EXPECT_EQ(log.join(';'), QString(c.logged)) << c.member;
        // No wrapper may be made for the target on the way, as an object has room for one hook
        // only.
        EXPECT_FALSE(HookedObject::find(target.get()));
    }
    EXPECT_TRUE(pw::dispatch::hookOf(*target));  // the delegates left the proxy hook alone

    Variant args;
    pw::Ref<pw::Invoke> delegate = lib->NewInvokeEx(target, "Five", pw::kMethod, args);
    target.reset();
    EXPECT_TRUE(ended);
    Variant none = noArguments();
    // As with a wrapper's hook, the delegate did not keep the target alive, and calling it after
    // the end answers Empty.
    EXPECT_TRUE((*delegate)(none).isEmpty());
}
