/*
 * Exercises calling a member by name or dispatch id with a list in dispatch order, and the
 * last-error record each thread has for such calls. Probe is the target: its ids are fixed and its
 * log shows which member ran and with what. A call resolves the member, empties the record, makes
 * the call, and then raises either the error thrown or the one the member left in the record. The
 * final test covers the type object through which that record is reached.
 */
#include "keelbase/runtime/DispInvoke.h"
#include "keelbase/runtime/ErrInfoStatic.h"

#include "TestSupport.h"
#include "keelbase/core/ThreadState.h"
#include "platform/Binding.h"

using namespace keelbase;
using namespace keelbase::modDispInvoke;
using pw::Variant;
using testsupport::errorOf;

namespace {
// Members with fixed dispatch ids; each logs what it received.
class Probe : public virtual pw::Object {
public:
    QStringList log;

    // Logs the two parameters apart, so a list passed in the wrong order shows up.
    QString Named(const Variant& a, const Variant& b)
    {
        log << "Named(" + a.toString() + "," + b.toString() + ")";
        return a.toString() + b.toString();
    }
    int32_t Five()
    {
        log << "Five";
        return 5;
    }
    // The typed parameter gives the faults test something that can fail to convert.
    int32_t Twice(int32_t v) { return 2 * v; }
    // Succeeds, but reports an error through the thread's last error.
    void Reports()
    {
        log << "Reports";
        // The record of the calling thread, the same one that the invoking code reads after the
        // call.
        pw::Ref<ErrInfo> last = staticInstance<ErrInfoStatic>()->LastErr();
        last->LetNumber(7);
        last->LetDescription("reported");
    }
    void Raises() { throw pw::Error(1234, "Probe.Source", "raised"); }
    // A number built on the object error base, to show that such numbers arrive unchanged.
    void RaisesObjectError() { throw pw::Error(pw::kObjectErrorBase + 513, "Probe", "object error"); }
    // Value: a property with a let, and a method of the same name.
    int32_t Value() { return value_; }
    void LetValue(int32_t v)
    {
        log << "LetValue(" + QString::number(v) + ")";
        value_ = v;
    }
    // Writes to both arguments, to show that changes travel back to the caller's list.
    void Swap(Variant& a, Variant& b) { std::swap(a, b); }

    const pw::MemberTable* memberTable() const override
    {
        using pw::bind::member;
        // Of the three Value entries only the get names an id, yet a let and a method call with id
        // 10 arrive as well. The kind of call, not the id, picks between them.
        static const pw::MemberTable table = pw::MemberTable()
                                                 .method("Named", member(&Probe::Named), 1)
                                                 .method("Five", member(&Probe::Five), 5)
                                                 .method("Twice", member(&Probe::Twice), 6)
                                                 .method("Reports", member(&Probe::Reports), 7)
                                                 .method("Raises", member(&Probe::Raises), 8)
                                                 .method("RaisesObjectError", member(&Probe::RaisesObjectError), 9)
                                                 .get("Value", member(&Probe::Value), 10)
                                                 .let("Value", member(&Probe::LetValue))
                                                 .method("Value",
                                                         [](pw::Object& self, pw::Args& args) {
                                                             dynamic_cast<Probe&>(self).log
                                                                 << "Value method(" + args.at(0).toString() + ")";
                                                             return Variant();
                                                         })
                                                 .method("Swap", member(&Probe::Swap), 11);
        return &table;
    }

private:
    int32_t value_ = 0;
};

Variant list(std::vector<Variant> items) { return toVariantArray(items); }

// Returns the whole error so that source and description can be checked too. Number 0 means
// nothing was raised; exceptions of other types pass through.
pw::Error errorRaisedBy(const std::function<void()>& f)
{
    try {
        f();
    } catch (const pw::Error& e) {
        return e;
    }
    return pw::Error(0, {}, {});
}
}  // namespace

// Whatever counts as a number is taken as an id without asking the object; other text is looked up
// as a name, in any case. What cannot be resolved gives -1 and no error.
TEST(DispInvokeTest, ANumberOrNumericTextIsADispatchId)
{
    Probe probe;
    const struct {
        const char* what;
        Variant member;
        int32_t id;
    } cases[] = {
        {"a number", Variant(5), 5},
        {"a numeric text", Variant("5"), 5},
        {"a double", Variant(6.0), 6},
        {"a name", Variant("twice"), 6},
        {"an unknown name", Variant("Nope"), -1},
        {"an object", Variant(pw::Ref<pw::Object>(pw::makeRef<Probe>())), -1},
        {"Null", Variant::null(), -1},
        {"Empty, which counts as numeric", Variant(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(GetDispID(probe, c.member), c.id) << c.what;
    // 1e12 is far above the largest 32-bit number, 2147483647. It raises an overflow and does not
    // become -1.
    EXPECT_EQ(errorOf([&] { GetDispID(probe, Variant(1e12)); }), pw::err::kOverflow);

    pw::Ref<pw::Object> obj = pw::makeRef<Probe>();
    Variant none;
    // The text "5" goes through as id 5, which is the member Five.
    EXPECT_EQ(InvokeMember(obj, Variant("5"), pw::kMethod, none).toLong(), 5);
}

TEST(DispInvokeTest, AnUnknownNameRaises438BeforeAnyCall)
{
    auto probe = pw::makeRef<Probe>();
    pw::Ref<pw::Object> obj = probe;
    pw::Ref<ErrInfo> last = staticInstance<ErrInfoStatic>()->LastErr();
    // A marker: every call empties this record first, so a 99 that is still there proves that no
    // call was made.
    last->LetNumber(99);
    Variant none;
    pw::Error e = errorRaisedBy([&] { InvokeMember(obj, Variant("Nope"), pw::kMethod, none); });
    EXPECT_EQ(e.number(), pw::err::kMemberNotFound);
    EXPECT_TRUE(e.source().isEmpty());
    EXPECT_EQ(last->Number(), 99);  // no call was made, so nothing was emptied
    EXPECT_TRUE(probe->log.isEmpty());

    pw::Ref<pw::Object> nothing;
    // A null object is reported with its own error, different from that of an unknown name.
    EXPECT_EQ(errorOf([&] { InvokeMember(nothing, Variant("Five"), pw::kMethod, none); }), pw::err::kObjectNotSet);
    // A dispatch id the object lacks fails at the call.
    EXPECT_EQ(errorOf([&] { InvokeMember(obj, Variant(77), pw::kMethod, none); }), pw::DISP_E_MEMBERNOTFOUND);
}

TEST(DispInvokeTest, ArgumentsComeInDispatchOrder)
{
    auto probe = pw::makeRef<Probe>();
    pw::Ref<pw::Object> obj = probe;
    // Dispatch order puts the last parameter first: index 0, "b", goes to parameter b and index 1,
    // "a", to parameter a. Named therefore returns "ab".
    Variant args = list({Variant("b"), Variant("a")});
    EXPECT_EQ(InvokeMember(obj, Variant("Named"), pw::kMethod, args).toString(), "ab");
    EXPECT_EQ(probe->log, QStringList{"Named(a,b)"});

    // What the member writes into an argument reaches the caller's list.
    Variant swapped = list({Variant("second"), Variant("first")});
    // Parameter a starts as "first" and b as "second". After the swap b holds "first" and goes
    // back to index 0, and a holds "second" and goes back to index 1.
    InvokeMember(obj, Variant("Swap"), pw::kMethod, swapped);
    EXPECT_EQ(swapped.array().get(0).toString(), "first");
    EXPECT_EQ(swapped.array().get(1).toString(), "second");

    // As with the delegates, a list must start at 0.
    Variant fromOne(pw::Array::sized(pw::vt::Variant, 1, 2));
    EXPECT_EQ(errorOf([&] { InvokeMember(obj, Variant("Named"), pw::kMethod, fromOne); }),
              pw::err::kSubscriptOutOfRange);
}

TEST(DispInvokeTest, APropertyPutNamesItsValue)
{
    auto probe = pw::makeRef<Probe>();
    pw::Ref<pw::Object> obj = probe;
    Variant args = list({Variant(4)});
    // Same name and same list in both calls; only the kind decides whether the let or the method
    // runs.
    InvokeMember(obj, Variant("Value"), pw::kPropertyLet, args);
    InvokeMember(obj, Variant("Value"), pw::kMethod, args);
    EXPECT_EQ(probe->log, (QStringList{"LetValue(4)", "Value method(4)"}));

    // The block that InvokeMember builds: the put's value is named -3, and
    // neither kind takes a block built the other way.
    const struct {
        int32_t kind;
        std::vector<int32_t> named;
        int32_t error;
    } cases[] = {
        {pw::kPropertyLet, {DISPID_PROPERTYPUT}, 0},
        {pw::kPropertyLet, {}, pw::DISP_E_PARAMNOTFOUND},
        {pw::kMethod, {}, 0},
        {pw::kMethod, {DISPID_PROPERTYPUT}, pw::DISP_E_NONAMEDARGS},
    };
    for (const auto& c : cases) {
        // The same value 8 goes into every block, so only the kind and the named ids vary.
        DispParams block{{Variant(8)}, c.named};
        Variant result;
        // A put must name its value and a method call must not. The first case succeeds and stores
        // the 8 that is read back at the end.
        EXPECT_EQ(errorOf([&] { InvokeDispatch(*probe, 10, c.kind, block, result); }), c.error) << c.kind;
    }
    Variant none;
    // 8 and not the 4 put earlier, so the put through the hand-built block did arrive.
    EXPECT_EQ(InvokeMember(obj, Variant("Value"), pw::kPropertyGet, none).toLong(), 8);
}

TEST(DispInvokeTest, ErrorsOfTheCallAreRaised)
{
    auto probe = pw::makeRef<Probe>();
    pw::Ref<pw::Object> obj = probe;
    Variant none;

    // Reports returns normally. The error is found in the thread's record after the call and
    // raised from there, with an empty source because none was set.
    pw::Error reported = errorRaisedBy([&] { InvokeMember(obj, Variant("Reports"), pw::kMethod, none); });
    EXPECT_EQ(reported.number(), 7);
    EXPECT_EQ(reported.description(), "reported");
    EXPECT_TRUE(reported.source().isEmpty());
    EXPECT_EQ(staticInstance<ErrInfoStatic>()->LastErr()->Number(), 7);  // left filled
    // The next call empties it first.
    EXPECT_EQ(InvokeMember(obj, Variant("Five"), pw::kMethod, none).toLong(), 5);
    // Five does not touch the record, so the 0 shows that it was emptied for this call.
    EXPECT_EQ(staticInstance<ErrInfoStatic>()->LastErr()->Number(), 0);

    // Errors thrown by the member keep their number, source and description.
    const struct {
        const char* member;
        int32_t number;
        const char* source;
        const char* description;
    } raised[] = {
        {"Raises", 1234, "Probe.Source", "raised"},
        {"RaisesObjectError", pw::kObjectErrorBase + 513, "Probe", "object error"},
    };
    for (const auto& r : raised) {
        pw::Error e = errorRaisedBy([&] { InvokeMember(obj, Variant(r.member), pw::kMethod, none); });
        EXPECT_EQ(e.number(), r.number) << r.member;
        EXPECT_EQ(e.source(), r.source) << r.member;
        EXPECT_EQ(e.description(), r.description) << r.member;
    }

    // Twice takes one whole number, so two arguments, none at all, and a text that is no number
    // each fail with a dispatch status.
    const struct {
        const char* what;
        Variant args;
        int32_t number;
    } faults[] = {
        {"too many", list({Variant(1), Variant(2)}), DISP_E_BADPARAMCOUNT},
        {"too few", Variant(), DISP_E_BADPARAMCOUNT},
        {"not a number", list({Variant("x")}), DISP_E_TYPEMISMATCH},
    };
    // Each row is copied because the call may write into its argument list and the table is const.
    for (auto f : faults)
        EXPECT_EQ(errorOf([&] { InvokeMember(obj, Variant("Twice"), pw::kMethod, f.args); }), f.number) << f.what;
}

TEST(DispInvokeTest, TheLastErrorBelongsToItsThread)
{
    staticInstance<ErrInfoStatic>()->LastErr()->LetNumber(3);
    // -1 is a value the record would not give here, so the 0 below also shows that the other
    // thread ran.
    int32_t onOtherThread = -1;
    testsupport::onFreshThread([&] { onOtherThread = staticInstance<ErrInfoStatic>()->LastErr()->Number(); });
    EXPECT_EQ(onOtherThread, 0);
    // The other thread's look at its own record left this one as it was.
    EXPECT_EQ(staticInstance<ErrInfoStatic>()->LastErr()->Number(), 3);
}

// Convert answers a null reference for anything else and does not raise, and IsTypeOf must agree
// with it in each case.
TEST(ErrInfoStaticTest, ConvertsOnlyErrInfo)
{
    ErrInfoStatic errInfo;
    auto record = pw::makeRef<ErrInfo>();
    const struct {
        const char* what;
        Variant value;
        bool converts;
    } cases[] = {
        {"Nothing", Variant(nullptr), false},
        {"a number", Variant(5), false},
        {"another class", Variant(pw::Ref<pw::Object>(pw::makeRef<Probe>())), false},
        {"an ErrInfo", Variant(record), true},
    };
    // Copied by value, since the table is const.
    for (auto c : cases) {
        EXPECT_EQ(static_cast<bool>(errInfo.Convert(c.value)), c.converts) << c.what;
        EXPECT_EQ(errInfo.IsTypeOf(c.value), c.converts) << c.what;
    }
    Variant v(record);
    // The result is the same object, not a copy of it.
    EXPECT_EQ(errInfo.Convert(v), pw::Ref<pw::Object>(record));

    EXPECT_EQ(errInfo.Name(), "ErrInfo");
    EXPECT_EQ(errInfo.ToString(), "Keelbase.ErrInfo");
    EXPECT_TRUE(errInfo.WithInstanceMember());
    // Despite its name, NullInstance gives a real record too, and a different one from
    // NewInstance.
    pw::Ref<pw::Object> a = errInfo.NewInstance(), b = errInfo.NullInstance();
    ASSERT_TRUE(pw::refCast<ErrInfo>(a));
    ASSERT_TRUE(pw::refCast<ErrInfo>(b));
    EXPECT_NE(a, b);
    // The plural forms, in contrast, give nothing.
    EXPECT_FALSE(errInfo.NewInstances());
    EXPECT_FALSE(errInfo.NullInstances());
    EXPECT_FALSE(errInfo.Host());
    EXPECT_TRUE(errInfo.Parent());
}
