/*
 * Exercises the hook that puts a callback in front of an object's name look-ups and calls. The
 * callback comes in three shapes: the object itself, another object, and a short typed interface.
 * All three forward to one shared Behaviour, which answers, logs and writes back, so differences
 * in the log come from the hook and not from the fakes. A test hooks an object, goes through the
 * dispatch functions, and compares both the answer and the log. The fakes hold Behaviour by
 * reference, so it has to be declared before them and outlive them.
 */
#include "keelbase/runtime/DispHook.h"

#include "TestSupport.h"
#include "platform/Binding.h"

using namespace keelbase;
using pw::Variant;
using testsupport::errorOf;

namespace {
// A value that is no array, or an array without bounds, shows as "[]". The loop runs from the
// array's own lower bound, so it fits any base.
QString listText(const Variant& list)
{
    QStringList items;
    if (list.isArray() && list.array().isSized())
        for (int32_t i = list.array().lbound(); i <= list.array().ubound(); ++i)
            items << list.array().get(i).toString();
    return "[" + items.join(',') + "]";
}

// Answers names from a list with id 77 ("Fails" raises) and every call by
// writing "written" into the first element of its list and answering the
// list as it came.
struct Behaviour {
    QStringList log;
    // The callback's own two method names are listed too: if the hook did ask for them, the answer
    // would be 77 and the test that expects a refusal would notice. The comparison is
    // case-sensitive.
    QStringList known{"Remote", "Own", "GetDISPID", "InvokeMethod"};

    // Logs before it can raise, so a failed look-up still leaves its line. A name it does not know
    // gives -1.
    int32_t dispIdOf(const QString& form, const QString& name)
    {
        log << form + " GetDISPID " + name;
        if (name == "Fails") throw pw::Error(5, "Callback", "failed");
        return known.contains(name) ? 77 : -1;
    }
    int32_t call(const QString& form, Variant& wFlags, Variant& dispId, Variant& params, Variant& result)
    {
        // The line reads form, flags, id, list. It is written before anything changes, so it shows
        // the list as it arrived.
        log << QString("%1 InvokeMethod %2 %3 %4").arg(form, wFlags.toString(), dispId.toString(), listText(params));
        // Id 13 is the agreed way for a test to make the callback raise.
        if (dispId.toLong() == 13) throw pw::Error(6, "Callback", "failed");
        // Must come before the write below, or the result would show "written" in place of the
        // first argument.
        result = Variant(listText(params));
        // An empty list has no first element to write to. The edit is made inside the Variant,
        // which is how it can travel back to the caller.
        if (params.array().isSized() && params.array().bounds().front().count > 0)
            params.editArray([](pw::Array& a) { a.set(a.lbound(), Variant("written")); });
        return 0;
    }
};

// A hooked object with one member of its own, which is its own callback.
class Service : public virtual pw::Object {
public:
    // When given, the flag is set by the destructor, which lets a test see the object end. It must
    // outlive the object.
    explicit Service(Behaviour& b, bool* ended = nullptr) : b_(b), ended_(ended) {}
    ~Service() override
    {
        if (ended_) *ended_ = true;
    }
    int32_t Own() { return 5; }
    // In the self form the callback gets no object argument, because it is the object.
    int32_t GetDISPID(const QString& className, const QString& name) { return b_.dispIdOf("self " + className, name); }
    int32_t InvokeMethod(const QString& className, Variant& wFlags, Variant& dispId, Variant& params, Variant& result)
    {
        return b_.call("self " + className, wFlags, dispId, params, result);
    }
    const pw::MemberTable* memberTable() const override
    {
        using pw::bind::member;
        // Own has the fixed id 5, so a look-up tells who answered: 5 is the object, 77 the
        // callback.
        static const pw::MemberTable table = pw::MemberTable()
                                                 .method("Own", member(&Service::Own), 5)
                                                 .method("GetDISPID", member(&Service::GetDISPID))
                                                 .method("InvokeMethod", member(&Service::InvokeMethod));
        return &table;
    }

private:
    Behaviour& b_;
    bool* ended_;
};

// A callback of its own: the general form with the object first.
class Helper : public virtual pw::Object {
public:
    explicit Helper(Behaviour& b, bool* ended = nullptr) : b_(b), ended_(ended) {}
    ~Helper() override
    {
        if (ended_) *ended_ = true;
    }
    // Only whether an object was passed goes into the log, as "object" or "Nothing".
    int32_t GetDISPID(const pw::Ref<pw::Object>& o, const QString& className, const QString& name)
    {
        return b_.dispIdOf(QString("other(%1) %2").arg(o ? "object" : "Nothing", className), name);
    }
    int32_t InvokeMethod(const pw::Ref<pw::Object>& o, const QString& className, Variant& wFlags, Variant& dispId,
                         Variant& params, Variant& result)
    {
        return b_.call(QString("other(%1) %2").arg(o ? "object" : "Nothing", className), wFlags, dispId, params,
                       result);
    }
    const pw::MemberTable* memberTable() const override
    {
        using pw::bind::member;
        static const pw::MemberTable table = pw::MemberTable()
                                                 .method("GetDISPID", member(&Helper::GetDISPID))
                                                 .method("InvokeMethod", member(&Helper::InvokeMethod));
        return &table;
    }

private:
    Behaviour& b_;
    bool* ended_;
};

// The short form, as the remote-call client gives it.
class ShortForm : public IDispHookShortCallback {
public:
    // This form receives no class name, so its log lines carry none.
    explicit ShortForm(Behaviour& b, bool* ended = nullptr) : b_(b), ended_(ended) {}
    ~ShortForm() override
    {
        if (ended_) *ended_ = true;
    }
    int32_t GetDISPID(const QString& sName) override { return b_.dispIdOf("short", sName); }
    int32_t InvokeMethod(int16_t& wFlags, int32_t& lDISPID, Variant& vParams, Variant& vResult) override
    {
        // Flags and id are copied into Variants because Behaviour takes those. The list and the
        // result are passed on by reference, so writes to them go back.
        Variant flags(wFlags), id(lDISPID);
        return b_.call("short", flags, id, vParams, vResult);
    }

private:
    Behaviour& b_;
    bool* ended_;
};

// Folds the two outcomes into one number: the status if the look-up failed, otherwise the id. The
// statuses tested here differ from 5 and 77, so they cannot be confused. The object must not be
// null.
int32_t lookUp(const pw::Ref<pw::Object>& o, const QString& name)
{
    int32_t id = 0;
    const int32_t status = pw::dispatch::idOfName(*o, name, id);
    return status != 0 ? status : id;
}
}  // namespace

// A second hooking reports success but leaves the first record in force; only a foreign hook makes
// it fail.
TEST(DispHookTest, HookingKeepsTheFirstRecord)
{
    Behaviour b;
    pw::Ref<pw::Object> o(pw::makeRef<Service>(b));
    EXPECT_FALSE(modDispHook::HookDispatch(nullptr, o, true, "X"));
    EXPECT_TRUE(modDispHook::HookDispatch(o, pw::makeRef<Helper>(b), false, "First"));
    EXPECT_TRUE(modDispHook::HookDispatch(o, nullptr, true, "Second"));
    // Own exists on the object with id 5, yet the answer is 77: the callback is asked first, even
    // when the hook is not dynamic.
    EXPECT_EQ(lookUp(o, "Own"), 77);
    // Helper and the name "First" show that the callback and the class name of the second call
    // were not taken over.
    EXPECT_EQ(b.log, QStringList{"other(object) First GetDISPID Own"});

    // Another hook on the object: not a proxy hook, nothing changes.
    pw::Ref<pw::Object> other(pw::makeRef<Service>(b));
    // A hook of a different class that only passes everything to the object's own members.
    struct Plain : pw::DispatchHook {
        int32_t idOfName(pw::Object& t, const QString& n, int32_t& id) override
        {
            return pw::dispatch::idOfOwnName(t, n, id);
        }
        int32_t call(pw::Object& t, int32_t id, int k, pw::Args& a, Variant* r) override
        {
            return pw::dispatch::callOwn(t, id, k, a, r);
        }
    };
    // Kept in a variable so that its identity can be compared with the installed hook afterwards.
    auto plain = std::make_shared<Plain>();
    pw::dispatch::installHook(*other, plain);
    EXPECT_FALSE(modDispHook::HookDispatch(other, nullptr, true, ""));
    EXPECT_EQ(pw::dispatch::hookOf(*other), plain);
}

// If the callback lacks a name, a dynamic hook stops there, while the other kind goes on to the
// object. An error in the callback counts as not knowing the name. The callback's own method names
// are refused in any case without asking it.
TEST(DispHookTest, NameLookUpByCallbackForm)
{
    const struct {
        const char* name;
        bool dynamic;
        int callbackForm;  // 0 self, 1 other object, 2 short form
        int32_t answer;
        const char* logged;  // "" when the callback is not asked
    } cases[] = {
        {"Remote", true, 0, 77, "self L GetDISPID Remote"},
        {"Remote", true, 1, 77, "other(object) L GetDISPID Remote"},
        {"Remote", true, 2, 77, "short GetDISPID Remote"},
        {"getdispid", true, 2, pw::DISP_E_MEMBERNOTFOUND, ""},
        {"INVOKEMETHOD", false, 1, pw::DISP_E_MEMBERNOTFOUND, ""},
        {"Missing", true, 0, pw::DISP_E_MEMBERNOTFOUND, "self L GetDISPID Missing"},
        // Not dynamic: a name the callback lacks is looked up on the object.
        {"Own", false, 1, 5, "other(object) L GetDISPID Own"},
        {"Twice", false, 1, pw::DISP_E_MEMBERNOTFOUND, "other(object) L GetDISPID Twice"},
        {"Fails", false, 1, pw::DISP_E_MEMBERNOTFOUND, "other(object) L GetDISPID Fails"},
        {"Fails", true, 2, pw::DISP_E_MEMBERNOTFOUND, "short GetDISPID Fails"},
    };
    for (const auto& c : cases) {
        Behaviour b;
        // With Own unknown to the callback, the answer 5 can only come from the object itself.
        b.known.removeAll("Own");
        pw::Ref<pw::Object> o(pw::makeRef<Service>(b));
        // Form 0 leaves the reference null, which makes the object its own callback.
        pw::Ref<pw::Object> callBack = c.callbackForm == 0   ? pw::Ref<pw::Object>()
                                       : c.callbackForm == 1 ? pw::Ref<pw::Object>(pw::makeRef<Helper>(b))
                                                             : pw::Ref<pw::Object>(pw::makeRef<ShortForm>(b));
        ASSERT_TRUE(modDispHook::HookDispatch(o, callBack, c.dynamic, "L"));
        const int32_t answer = lookUp(o, c.name);
        EXPECT_EQ(answer, c.answer) << c.name;
        // The whole log is compared, so a second question to the callback would fail the case as
        // well.
        EXPECT_EQ(b.log.join(';'), QString(c.logged)) << c.name;
    }
}

// Behaviour writes to the first element it is given. The general forms get a,b,c, so the caller's
// a changes. The short form gets c,b,a, so the same write lands on c and the caller sees
// a,b,written.
TEST(DispHookTest, CallsReachTheCallbackInItsOrderAndWriteBack)
{
    const struct {
        int callbackForm;
        bool dynamic;
        const char* member;
        int argCount;
        const char* result;
        const char* logged;
        const char* args;  // the caller's list afterwards, first to last
    } cases[] = {
        {0, true, "Remote", 3, "[a,b,c]", "self L InvokeMethod 1 77 [a,b,c]", "written,b,c"},
        {1, true, "Remote", 3, "[a,b,c]", "other(object) L InvokeMethod 1 77 [a,b,c]", "written,b,c"},
        {2, true, "Remote", 3, "[c,b,a]", "short InvokeMethod 1 77 [c,b,a]", "a,b,written"},
        {1, true, "Remote", 0, "[]", "other(object) L InvokeMethod 1 77 []", ""},
        {2, true, "Remote", 0, "[]", "short InvokeMethod 1 77 []", ""},
        // Not dynamic: an own member runs without the callback.
        {1, false, "Own", 0, "5", "", ""},
    };
    for (const auto& c : cases) {
        Behaviour b;
        // Otherwise the callback would claim Own with id 77, and the last case could not reach the
        // object's member.
        b.known.removeAll("Own");
        pw::Ref<pw::Object> o(pw::makeRef<Service>(b));
        pw::Ref<pw::Object> callBack = c.callbackForm == 0   ? pw::Ref<pw::Object>()
                                       : c.callbackForm == 1 ? pw::Ref<pw::Object>(pw::makeRef<Helper>(b))
                                                             : pw::Ref<pw::Object>(pw::makeRef<ShortForm>(b));
        ASSERT_TRUE(modDispHook::HookDispatch(o, callBack, c.dynamic, "L"));
        pw::Args args;
        // Builds "a", "b", "c" and so on, so the position of each argument can be read from the
        // log.
        for (int i = 0; i < c.argCount; ++i) args.push_back(Variant(QString(QChar('a' + i))));
        // Looks the name up and then calls the id it got, so the callback may be asked twice.
        EXPECT_EQ(pw::invoke(*o, c.member, pw::kMethod, args).toString(), c.result) << c.member;
        QStringList after;
        for (const Variant& a : args) after << a.toString();
        EXPECT_EQ(after.join(','), QString(c.args));
        // Drops the look-up lines, which have their own test, and keeps the calls.
        b.log.removeIf([](const QString& line) { return line.contains("GetDISPID"); });
        EXPECT_EQ(b.log.join(';'), QString(c.logged));
    }
}

// The calls here use ids directly, so no look-up comes before them.
TEST(DispHookTest, ACallTheObjectLacksGoesToTheCallbackAndItsErrorsBecomeStatuses)
{
    Behaviour b;
    pw::Ref<pw::Object> o(pw::makeRef<Service>(b));
    ASSERT_TRUE(modDispHook::HookDispatch(o, pw::makeRef<Helper>(b), false, "L"));
    pw::Args none;
    Variant result;
    // Id 40 is no member of the object: the callback answers it.
    EXPECT_EQ(pw::dispatch::call(*o, 40, pw::kPropertyGet, none, &result), 0);
    // The flags value is passed through as well: a property get arrives as 2, where a method call
    // arrives as 1.
    EXPECT_EQ(b.log, QStringList{"other(object) L InvokeMethod 2 40 []"});
    // The callback raises error 6, but the caller gets the general exception status and not the 6.
    EXPECT_EQ(pw::dispatch::call(*o, 13, pw::kMethod, none, &result), pw::DISP_E_EXCEPTION);
    // pw::invoke turns that status into a raised error with the same number.
    EXPECT_EQ(errorOf([&] { pw::invoke(*o, 13, pw::kMethod, none); }), pw::DISP_E_EXCEPTION);
}

TEST(DispHookTest, ASelfCallbackNeverKeepsTheObjectAlive)
{
    Behaviour b;
    bool ended = false;
    pw::Ref<pw::Object> o(pw::makeRef<Service>(b, &ended));
    ASSERT_TRUE(modDispHook::HookDispatch(o, nullptr, true, ""));
    // The hook must not count as an owner. If it held a strong reference to its own object, the
    // count would be 2 and the object could not end.
    EXPECT_EQ(o->refCount(), 1);
    o.reset();
    EXPECT_TRUE(ended);
}

TEST(DispHookTest, TheLastClientReferenceEndsTheObjectAndReleasesItsCallback)
{
    const struct {
        int callbackForm;  // 0 self, 1 other object, 2 short form
    } cases[] = {{0}, {1}, {2}};
    for (const auto& c : cases) {
        Behaviour b;
        // Declared before the object, because its destructor writes to them.
        bool objectEnded = false, callbackEnded = false;
        pw::Ref<pw::Object> o(pw::makeRef<Service>(b, &objectEnded));
        {
            // The inner scope drops the test's reference to the callback, which leaves the hook as
            // its only owner.
            pw::Ref<pw::Object> callBack;
            if (c.callbackForm == 1) callBack = pw::makeRef<Helper>(b, &callbackEnded);
            if (c.callbackForm == 2) callBack = pw::makeRef<ShortForm>(b, &callbackEnded);
            ASSERT_TRUE(modDispHook::HookDispatch(o, callBack, false, "L"));
        }
        EXPECT_EQ(o->refCount(), 1) << c.callbackForm;
        // Exactly one hook is expected, so hooks left behind by earlier tests would make this fail
        // too.
        EXPECT_EQ(pw::dispatch::hookCount(), 1u);
        o.reset();
        EXPECT_TRUE(objectEnded) << c.callbackForm;
        // In the self form there is no separate callback, so its flag stays false.
        EXPECT_EQ(callbackEnded, c.callbackForm != 0) << c.callbackForm;
        // The record of the hook must go together with the object, or it would pile up with every
        // hooked object.
        EXPECT_EQ(pw::dispatch::hookCount(), 0u) << c.callbackForm;
    }
}

// Names after the first stand for named arguments, which are not supported. The refusal comes
// before the first name is looked at, so the log stays empty even for Own.
TEST(DispHookTest, ALookUpOfTwoNamesAnswersNoNamedArgumentsWithoutTheCallback)
{
    const struct {
        QStringList names;
        int32_t status;
        const char* logged;
    } cases[] = {
        {{"Remote"}, 0, "short GetDISPID Remote"},
        {{"Remote", "a"}, pw::DISP_E_NONAMEDARGS, ""},
        {{"Own", "Remote"}, pw::DISP_E_NONAMEDARGS, ""},
    };
    for (const auto& c : cases) {
        Behaviour b;
        pw::Ref<pw::Object> o(pw::makeRef<Service>(b));
        ASSERT_TRUE(modDispHook::HookDispatch(o, pw::makeRef<ShortForm>(b), false, "L"));
        std::vector<int32_t> ids;
        EXPECT_EQ(pw::dispatch::idsOfNames(*o, c.names, ids), c.status) << c.names.join(',').toStdString();
        EXPECT_EQ(b.log.join(';'), QString(c.logged)) << c.names.join(',').toStdString();
    }
}
