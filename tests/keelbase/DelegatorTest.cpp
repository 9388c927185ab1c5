/*
 * Exercises calls made by method ordinal, by token and by name, and the delegates that store such
 * a call for later. Two fake classes are the targets: one copies what it receives into a shared
 * log and then overwrites its arguments, the other counts its calls and can fail. A refused call
 * and a call that yields nothing can look alike to the caller, so the log or the count tells them
 * apart. Argument lists are read again after a call, because a callee works on copies and must
 * leave the caller's list as it was.
 */
#include "keelbase/runtime/Delegator.h"
#include "keelbase/runtime/pInvoke.h"

#include "TestSupport.h"
#include "platform/Binding.h"

#include <memory>

using namespace keelbase;
using pw::Variant;
using testsupport::errorOf;

namespace {
// One call as the callee saw it on entry, before it overwrote its arguments.
struct LoggedCall {
    QString method;
    pw::Args args;
};
using CallLog = std::shared_ptr<std::vector<LoggedCall>>;

// Methods A, B and C in this order. Each logs its arguments and then
// overwrites every one of them, as a callee may.
class Abc : public virtual pw::Object {
public:
    // The log has shared ownership, so a test can pass its own and still read it after the object
    // has ended.
    explicit Abc(CallLog log = std::make_shared<std::vector<LoggedCall>>()) : log_(std::move(log)) {}
    const CallLog& log() const { return log_; }
    // All instances share one static table, so the handlers find their object through self and
    // hold no instance.
    const pw::MemberTable* memberTable() const override
    {
        // The order of registration matters: ordinals count back from the end, so C is 1, B is 2
        // and A is 3.
        static const pw::MemberTable table =
            pw::MemberTable().method("A", logged("A")).method("B", logged("B")).method("C", logged("C"));
        return &table;
    }

private:
    // Only the pointer is captured. The names are string literals, so they live as long as the
    // static table that keeps the handlers.
    static pw::MemberCall logged(const char* name)
    {
        return [name](pw::Object& self, pw::Args& args) {
            // The arguments are copied into the log first; after the loop below they would all
            // read "changed". The cast must be dynamic because pw::Object is a virtual base.
            dynamic_cast<Abc&>(self).log_->push_back({name, args});
            for (Variant& a : args) a = Variant("changed");
            return Variant();
        };
    }
    CallLog log_;
};

// Another class: a by-name member and a routine that fails.
class Other : public virtual pw::Object {
public:
    // Raised on entry to Pair and Fail, so a call that fails still counts as one that arrived.
    int calls = 0;
    QString Pair(const Variant& first, const Variant& second)
    {
        ++calls;
        return first.toString() + u',' + second.toString();
    }
    // Counts before raising, which lets a test tell a failure inside the method from a call that
    // was refused earlier.
    void Fail()
    {
        ++calls;
        pw::raise(5);
    }
    const pw::MemberTable* memberTable() const override
    {
        // Fail stands last, so ordinal 1 of this class is Fail. Adding a method after it would
        // change what the tests below call.
        static const pw::MemberTable table = pw::MemberTable()
                                                 .method("Pair", pw::bind::member(&Other::Pair))
                                                 .method("Fail", pw::bind::member(&Other::Fail));
        return &table;
    }
};

// The first item lands at index 0, the lower bound that the calls under test require.
Variant list(std::vector<Variant> items) { return toVariantArray(items); }

// Reduces the log to method names, oldest call first.
QStringList methodsCalled(const CallLog& log)
{
    QStringList names;
    for (const LoggedCall& c : *log) names << c.method;
    return names;
}
}  // namespace

// With three methods, ordinal n picks the one at position 4 - n: 1 gives the third, C, and 3 gives
// the first, A. Ordinals outside 1 to 3 give token 0.
TEST(DelegatorTest, OrdinalsCountBackFromTheLastMethod)
{
    auto abc = pw::makeRef<Abc>();
    DelegatorStatic delegator;
    const struct {
        int32_t ordinal;
        const char* method;  // nullptr: no token
    } cases[] = {{1, "C"}, {2, "B"}, {3, "A"}, {0, nullptr}, {-1, nullptr}, {4, nullptr}};
    for (const auto& c : cases) {
        const int32_t token = delegator.GetAddressOf(abc, c.ordinal);
        if (!c.method) {
            EXPECT_EQ(token, 0) << c.ordinal;
            continue;
        }
        ASSERT_NE(token, 0) << c.ordinal;
        EXPECT_EQ(token, delegator.GetAddressOf(pw::makeRef<Abc>(), c.ordinal));  // one token per method of a class
        // The object is reused by all cases, so names logged by earlier ones must go before the
        // comparison.
        abc->log()->clear();
        // An Empty Variant, which is no array, is accepted as "no arguments".
        Variant none;
        // Status 0 alone proves little, since refused calls answer 0 too; the log below shows that
        // the right method ran.
        EXPECT_EQ(modDelegate::CallMethodByAddress(Variant(abc), token, none), 0);
        EXPECT_EQ(methodsCalled(abc->log()), QStringList{c.method});
    }
    // Nothing has no methods to count, so it gives token 0 and raises no error.
    EXPECT_EQ(delegator.GetAddressOf(nullptr, 1), 0);
    EXPECT_EQ(delegator.GetAddressOf(pw::makeRef<pw::Object>(), 1), 0);  // no row at all
}

// A refusal answers 0, just as success does. That is why the empty log and the zero call count at
// the end carry the proof.
TEST(DelegatorTest, AByAddressCallNeedsAnObjectOfTheTokensClass)
{
    auto abc = pw::makeRef<Abc>();
    auto other = pw::makeRef<Other>();
    const int32_t token = modThreadingEx::GetMethodAddress(abc, 1);
    // Ordinal 1 of Other is Fail, so this is a valid token, but one issued for a class that Abc
    // objects do not belong to.
    const int32_t otherToken = modThreadingEx::GetMethodAddress(other, 1);
    // Each row spoils either the object or the token. Tokens are not ordinals: the number 1 is
    // refused although ordinal 1 exists.
    const struct {
        const char* what;
        Variant object;
        int32_t token;
    } cases[] = {
        {"Nothing", Variant(nullptr), token},
        {"0", Variant(0), token},
        {"a text", Variant("abc"), token},
        {"the token as a number", Variant(token), token},
        {"a token of another class", Variant(abc), otherToken},
        {"a forged token", Variant(abc), token + 1000},
        {"an ordinal as token", Variant(abc), 1},
        {"no token", Variant(abc), 0},
    };
    for (const auto& c : cases) {
        // The list is a good one in every case, so a refusal can only come from the object or the
        // token.
        Variant args = list({Variant(1)});
        EXPECT_EQ(modDelegate::CallMethodByAddress(c.object, c.token, args), 0) << c.what;
    }
    EXPECT_TRUE(abc->log()->empty());
    EXPECT_EQ(other->calls, 0);
}

// One argument of each kind goes in. Text, numbers, dispatch objects, Null and Missing arrive,
// while the kinds that cannot be copied arrive as Empty in their own position, so later arguments
// do not shift.
TEST(DelegatorTest, TheCalleeWorksOnCopiesAndArraysArriveAsNoValue)
{
    auto abc = pw::makeRef<Abc>();
    const int32_t token = modThreadingEx::GetMethodAddress(abc, 1);
    Variant array = list({Variant(1), Variant(2)});
    pw::Decimal decimal = pw::Decimal::fromInt64(7);
    auto payload = pw::makeRef<Other>();
    // The same object is passed twice: once as an object without dispatch, which is dropped, and
    // once as a dispatch object, which arrives.
    Variant args = list({Variant("text"), array, Variant(5), Variant(decimal), Variant::unknown(payload),
                         Variant(payload), Variant::null(), Variant::missing()});
    // Status 0 although three arguments are lost on the way: an argument without a copy is no
    // error.
    ASSERT_EQ(modDelegate::CallMethodByAddress(Variant(abc), token, args), 0);

    ASSERT_EQ(abc->log()->size(), 1u);
    const pw::Args& got = abc->log()->front().args;
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(got[0].toString(), "text");
    EXPECT_TRUE(got[1].isEmpty());  // an array has no copy
    EXPECT_EQ(got[2].type(), pw::vt::Long);
    EXPECT_TRUE(got[3].isEmpty());  // nor a decimal
    EXPECT_TRUE(got[4].isEmpty());  // nor an object without dispatch
    // The copy of an object argument is another reference to the same object, not a clone.
    EXPECT_EQ(got[5].toObject(), pw::Ref<pw::Object>(payload));
    EXPECT_TRUE(got[6].isNull());
    EXPECT_TRUE(got[7].isMissing());
    // The callee overwrote its copies; the caller's list is untouched.
    EXPECT_EQ(args.array().get(0).toString(), "text");
    // The array that reached the callee as Empty is still whole in the caller's list.
    EXPECT_TRUE(args.array().get(1).isArray());
    EXPECT_EQ(args.array().get(2).toLong(), 5);
}

TEST(DelegatorTest, AByAddressCallAnswersTheMethodsStatus)
{
    auto other = pw::makeRef<Other>();
    // Ordinal 1 of Other is Fail, which raises error 5.
    const int32_t fail = modThreadingEx::GetMethodAddress(other, 1);
    Variant none;
    EXPECT_EQ(modDelegate::CallMethodByAddress(Variant(other), fail, none), 5);  // the error stays inside
    // Shows that the 5 came from the method itself and not from a check before the call.
    EXPECT_EQ(other->calls, 1);

    // Copying the arguments is the caller's business: its errors reach it.
    auto abc = pw::makeRef<Abc>();
    const int32_t token = modThreadingEx::GetMethodAddress(abc, 1);
    // Two elements with lower bound 1. Argument lists must start at 0, so this one raises an error
    // instead of being shifted.
    Variant fromOne(pw::Array::sized(pw::vt::Variant, 1, 2));
    EXPECT_EQ(errorOf([&] { modDelegate::CallMethodByAddress(Variant(abc), token, fromOne); }),
              pw::err::kSubscriptOutOfRange);
    // The copying comes before the call, so a bad list means that the method does not run at all.
    EXPECT_TRUE(abc->log()->empty());
}

TEST(DelegatorTest, MoreArgumentsThanACallTakesAreRefused)
{
    auto abc = pw::makeRef<Abc>();
    const int32_t token = modThreadingEx::GetMethodAddress(abc, 1);
    // The limit itself must still pass; one more must not.
    for (int32_t count : {modDelegate::kMaxArguments, modDelegate::kMaxArguments + 1}) {
        abc->log()->clear();
        Variant args(pw::Array::sized(pw::vt::Variant, 0, count));
        // The elements are left unset, since only their number matters here. Whether the call was
        // made is read from the log.
        modDelegate::CallMethodByAddress(Variant(abc), token, args);
        EXPECT_EQ(abc->log()->size(), count <= modDelegate::kMaxArguments ? 1u : 0u) << count;
    }
}

// CallFunc takes the object and the ordinal directly, without a token, and follows the same
// copying rules as a call by address.
TEST(DelegatorTest, CallFuncCallsWithCopiesOfItsParams)
{
    auto abc = pw::makeRef<Abc>();
    DelegatorStatic delegator;
    Variant empty = noArguments();
    delegator.CallFunc(abc, 2, empty);
    ASSERT_EQ(methodsCalled(abc->log()), QStringList{"B"});
    EXPECT_TRUE(abc->log()->back().args.empty());

    Variant params = list({Variant("p")});
    delegator.CallFunc(abc, 1, params);
    ASSERT_EQ(abc->log()->size(), 2u);
    EXPECT_EQ(abc->log()->back().args.at(0).toString(), "p");
    EXPECT_EQ(params.array().get(0).toString(), "p");

    // An array that was not given any bounds is not the same as an empty list: the empty one above
    // calls the method, this one raises.
    Variant neverSized(pw::Array{});
    EXPECT_EQ(errorOf([&] { delegator.CallFunc(abc, 1, neverSized); }), pw::err::kSubscriptOutOfRange);
    // Nothing or no such method: nothing is called, params is not looked at.
    delegator.CallFunc(nullptr, 1, neverSized);
    // Abc has three methods, so ordinal 9 finds none. The bad list raises no error because the
    // method is looked for first.
    delegator.CallFunc(abc, 9, neverSized);
    EXPECT_EQ(abc->log()->size(), 2u);

    EXPECT_EQ(delegator.Name(), "Delegator");
    EXPECT_EQ(delegator.ToString(), "Keelbase.Delegator");
}

// An empty list at call time means "use the stored arguments"; a list with elements takes their
// place for that call.
TEST(DelegatorTest, AByOrdinalDelegateUsesStoredOrGivenArguments)
{
    auto abc = pw::makeRef<Abc>();
    Variant stored = list({Variant("x"), Variant("y")});
    pw::Ref<pw::Invoke> delegate = newInvoke(abc, 1, stored);

    Variant none = noArguments();
    // Empty is what C itself returns here, so the log is needed to show that the call was made.
    EXPECT_TRUE((*delegate)(none).isEmpty());
    Variant given = list({Variant("z")});
    (*delegate)(given);
    ASSERT_EQ(methodsCalled(abc->log()), (QStringList{"C", "C"}));
    EXPECT_EQ((*abc->log())[0].args.size(), 2u);
    EXPECT_EQ((*abc->log())[0].args[1].toString(), "y");
    // One argument, not three: the given list replaces the stored pair and is not added to it.
    EXPECT_EQ((*abc->log())[1].args.size(), 1u);
    EXPECT_EQ((*abc->log())[1].args[0].toString(), "z");
    EXPECT_EQ(given.array().get(0).toString(), "z");

    // No such ordinal: nothing; a bad list: its error reaches the caller.
    Variant args = list({Variant(1)});
    // The delegate is created even for a missing ordinal. The miss shows only when it is called,
    // and then as Empty.
    EXPECT_TRUE((*newInvoke(abc, 4, args))(none).isEmpty());
    Variant neverSized(pw::Array{});
    EXPECT_EQ(errorOf([&] { (*delegate)(neverSized); }), pw::err::kSubscriptOutOfRange);
    EXPECT_EQ(abc->log()->size(), 2u);
}

// Pair is not symmetric, so "1,2" proves that the arguments reach the parameters in the order in
// which the list gives them.
TEST(DelegatorTest, AByNameDelegateCallsWithArgumentsInTheirOrder)
{
    auto other = pw::makeRef<Other>();
    Variant stored = list({Variant(1), Variant(2)});
    pw::Ref<pw::Invoke> byStored = newInvokeEx(other, "Pair", pw::kMethod, stored);
    Variant none = noArguments();
    EXPECT_EQ((*byStored)(none).toString(), "1,2");

    Variant empty = noArguments();
    // The name is written in lower case on purpose: the member is found whatever its case.
    pw::Ref<pw::Invoke> byGiven = newInvokeEx(other, "pair", pw::kMethod, empty);
    Variant given = list({Variant(1), Variant(2)});
    EXPECT_EQ((*byGiven)(given).toString(), "1,2");
    EXPECT_EQ(given.array().get(0).toLong(), 1);

    // Every error gives Empty.
    const struct {
        // Nope fails at the look-up and does not reach the object; Fail reaches it once and
        // raises. The caller sees Empty both times.
        const char* member;
        int calls;  // calls that reach Other
    } failing[] = {{"Nope", 0}, {"Fail", 1}};
    for (const auto& f : failing) {
        // The object is shared by the cases and was called above, so the count starts again for
        // each.
        other->calls = 0;
        EXPECT_TRUE((*newInvokeEx(other, f.member, pw::kMethod, empty))(none).isEmpty()) << f.member;
        EXPECT_EQ(other->calls, f.calls) << f.member;
    }
    // Pair takes two arguments, so three make the call fail, and that too ends as Empty.
    Variant tooMany = list({Variant(1), Variant(2), Variant(3)});
    EXPECT_TRUE((*byGiven)(tooMany).isEmpty());
    Variant neverSized(pw::Array{});
    // Here the by-name delegate differs from the by-ordinal one, which lets the error of a
    // never-sized list reach its caller.
    EXPECT_TRUE((*byGiven)(neverSized).isEmpty());
}

// A delegate whose target has ended behaves like one that finds no method: it answers Empty and
// raises nothing.
TEST(DelegatorTest, DelegatesNeverKeepTheirTargetAlive)
{
    // Created outside the target, so that it can still be read once the target is gone.
    auto log = std::make_shared<std::vector<LoggedCall>>();
    auto abc = pw::makeRef<Abc>(log);
    pw::WeakRef<Abc> watch(abc);
    Variant empty = noArguments();
    pw::Ref<pw::Invoke> byOrdinal = newInvoke(abc, 1, empty);
    pw::Ref<pw::Invoke> byName = newInvokeEx(abc, "C", pw::kMethod, empty);
    // The clone stays in a variable so that it is alive when the target is released; a strong
    // reference in it would show at the check below.
    pw::Ref<pw::Object> clone = refCast<pw::ICloneable>(byName)->Clone();
    abc.reset();
    // abc was the only strong reference. With both delegates and the clone still alive, the object
    // must be gone.
    EXPECT_TRUE(watch.expired());

    Variant none = noArguments();
    EXPECT_TRUE((*byOrdinal)(none).isEmpty());
    EXPECT_TRUE((*byName)(none).isEmpty());
    EXPECT_TRUE(log->empty());
}

TEST(DelegatorTest, TheConstructorsCopyTheArguments)
{
    auto abc = pw::makeRef<Abc>();
    Variant args = list({Variant("a"), Variant("b"), Variant("c")});
    // Reads the argument list that a delegate holds in its record, in stored order and without
    // calling it.
    auto storedOf = [](const pw::Ref<pw::Invoke>& d) {
        QStringList texts;
        for (const Variant& v : fromVariantArray(refCast<pInvoke>(d)->record().Args)) texts << v.toString();
        return texts;
    };
    EXPECT_EQ(storedOf(newInvoke(abc, 1, args)), (QStringList{"a", "b", "c"}));
    // The by-name delegate stores its list last to first, the order in which a dispatch call takes
    // arguments; the by-ordinal one keeps the order given. Code that reads Args must know which
    // kind it has.
    EXPECT_EQ(storedOf(newInvokeEx(abc, "C", pw::kMethod, args)), (QStringList{"c", "b", "a"}));
    // Without an object there is no delegate at all, so callers must test the result before using
    // it.
    EXPECT_FALSE(newInvoke(nullptr, 1, args));
    EXPECT_FALSE(newInvokeEx(nullptr, "C", pw::kMethod, args));

    // No arguments: the delegate keeps a never-sized list.
    Variant none = noArguments();
    EXPECT_FALSE(refCast<pInvoke>(newInvoke(abc, 1, none))->record().Args.array().isSized());
    Variant fromOne(pw::Array::sized(pw::vt::Variant, 1, 2));
    // The list is copied on construction, so a bad lower bound raises here and not at the first
    // call.
    EXPECT_EQ(errorOf([&] { newInvoke(abc, 1, fromOne); }), pw::err::kSubscriptOutOfRange);
}

// The expression is asked first, and its answer, taken as a Boolean, picks the part to call. A
// missing expression counts as True.
TEST(DelegatorTest, ANestingDelegateChoosesByItsExpression)
{
    auto other = pw::makeRef<Other>();
    Variant empty = noArguments();
    // Both parts call the same method and differ in their first stored text, so the result begins
    // with the name of the part that ran.
    Variant yes = list({Variant("yes"), Variant("")});
    Variant no = list({Variant("no"), Variant("")});
    pw::Ref<pw::Invoke> truePart = newInvokeEx(other, "Pair", pw::kMethod, yes);
    pw::Ref<pw::Invoke> falsePart = newInvokeEx(other, "Pair", pw::kMethod, no);

    // An expression delegate that answers a fixed value.
    class Constant : public virtual pw::Invoke {
    public:
        explicit Constant(Variant v) : v_(std::move(v)) {}
        Variant operator()(Variant& args) override
        {
            // An empty list has lower bound 0 and so upper bound -1. The caller's own arguments
            // must not show up here.
            EXPECT_EQ(args.array().ubound(), -1);  // asked with an empty list
            return v_;
        }

    private:
        Variant v_;
    };
    auto constant = [](Variant v) { return pw::Ref<pw::Invoke>(pw::makeRef<Constant>(std::move(v))); };

    // The number 0 converts to False. If the chosen part is missing, the result is Empty; the
    // other part is not used instead.
    const struct {
        const char* what;
        pw::Ref<pw::Invoke> falsePart, expression;
        const char* result;  // nullptr: Empty
    } cases[] = {
        {"no expression", falsePart, nullptr, "yes,"},
        {"True", falsePart, constant(Variant(true)), "yes,"},
        {"False", falsePart, constant(Variant(false)), "no,"},
        {"False without false part", nullptr, constant(Variant(false)), nullptr},
        {"a number", falsePart, constant(Variant(0)), "no,"},
    };
    for (const auto& c : cases) {
        // Passed to show that it goes nowhere: handed on to a part, it would replace the stored
        // pair and the result could not be "yes," or "no,".
        Variant ignored = list({Variant("ignored")});
        Variant result = (*newNestingInvoke(truePart, c.falsePart, c.expression))(ignored);
        if (c.result)
            EXPECT_EQ(result.toString(), c.result) << c.what;
        else
            EXPECT_TRUE(result.isEmpty()) << c.what;
    }
    // A text that is no Boolean raises, unlike errors inside a by-name part, which would come out
    // as Empty.
    EXPECT_EQ(errorOf([&] { (*newNestingInvoke(truePart, falsePart, constant(Variant("maybe"))))(empty); }),
              pw::err::kTypeMismatch);
    EXPECT_TRUE((*newNestingInvoke(nullptr))(empty).isEmpty());
}
