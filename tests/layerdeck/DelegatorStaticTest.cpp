// Calls by token through the layer library's DelegatorStatic: the ordinal
// row of a class with methods A, B and C, params converted to 32-bit
// integers before anything is called, and nothing outside taken for an
// address.

#include "layerdeck/layers/DelegatorStatic.h"

#include "TestSupport.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

namespace {

using pw::Variant;

// Methods A, B and C in this order, each logging its name and what it got.
class Abc : public virtual pw::Object {
public:
    // One entry per call, the method name followed by its arguments, so that a single comparison
    // checks which method ran, how often and with what.
    QStringList calls;
    void A(int32_t x) { calls << u"A "_qs + QString::number(x); }
    void B(int32_t x, int32_t y, int32_t z)
    {
        calls << u"B "_qs + QString::number(x) + u' ' + QString::number(y) + u' ' + QString::number(z);
    }
    int32_t C()
    {
        calls << u"C"_qs;
        return 7;
    }
    const pw::MemberTable* memberTable() const override
    {
        using pw::bind::member;
        // The order of these entries decides the ordinals the tests use. They count from the end:
        // C is 1, B is 2 and A is 3, so adding or moving an entry shifts them.
        static const pw::MemberTable table =
            pw::MemberTable().method("A", member(&Abc::A)).method("B", member(&Abc::B)).method("C", member(&Abc::C));
        return &table;
    }
};

class Other : public virtual pw::Object {
public:
    bool called = false;
    void Fail()
    {
        // Set before the raise, which leaves the method at once.
        called = true;
        pw::raise(5);
    }
    const pw::MemberTable* memberTable() const override
    {
        static const pw::MemberTable table = pw::MemberTable().method("Fail", pw::bind::member(&Other::Fail));
        return &table;
    }
};

TEST(DelegatorStaticTest, OrdinalsCountBackFromTheLastMethodAndNothingElseIsAnAddress)
{
    auto delegator = pw::makeRef<layerdeck::DelegatorStatic>();
    auto abc = pw::makeRef<Abc>();
    const Variant object{pw::Ref<pw::Object>(abc)};
    struct Case {
        Variant container;
        int32_t ordinal;
        // Also decides the arguments below: C takes none, while A gets a single 0 and so logs "A
        // 0".
        QString called;  // empty: token 0
    };
    // Ordinals 0, -1 and 4 lie outside the three methods. The last three containers hold no object
    // at all: a null reference, a number and an empty variant. Each of these gives token 0 and
    // raises nothing.
    for (const Case& c : {Case{object, 1, u"C"_qs}, Case{object, 3, u"A 0"_qs}, Case{object, 0, {}},
                          Case{object, -1, {}}, Case{object, 4, {}}, Case{Variant(pw::Ref<pw::Object>()), 1, {}},
                          Case{Variant(int32_t(0)), 1, {}}, Case{Variant(), 1, {}}}) {
        const int32_t token = delegator->GetAddressOf(c.container, c.ordinal);
        EXPECT_EQ(token == 0, c.called.isEmpty()) << c.ordinal;
        if (token == 0) continue;
        abc->calls.clear();
        // The number of arguments must fit the method, as a wrong count raises an error instead of
        // calling.
        delegator->CallFunc(object, token, c.called == u"C" ? pw::Args{} : pw::Args{Variant(int32_t(0))});
        EXPECT_EQ(abc->calls, QStringList{c.called}) << c.ordinal;
    }
    // One token table for every library: the core library's tokens are these.
    EXPECT_EQ(delegator->GetAddressOf(object, 2), pw::methodToken(*abc->memberTable(), 2));
}

TEST(DelegatorStaticTest, CallFuncConvertsEveryParamFirstAndCallsOnlyWhatFits)
{
    auto delegator = pw::makeRef<layerdeck::DelegatorStatic>();
    auto abc = pw::makeRef<Abc>();
    auto other = pw::makeRef<Other>();
    const Variant object{pw::Ref<pw::Object>(abc)};
    const int32_t tokenA = delegator->GetAddressOf(object, 3);
    const int32_t tokenB = delegator->GetAddressOf(object, 2);
    // Fail is the one method of its class, so ordinal 1 finds it.
    const int32_t tokenFail = delegator->GetAddressOf(Variant(pw::Ref<pw::Object>(other)), 1);
    struct Case {
        const char* name;
        Variant container;
        int32_t token;
        pw::Args params;
        // 0 means that nothing was raised. Together with an empty calls list it stands for a call
        // that was silently dropped.
        int32_t error;
        QStringList calls;
    };
    // Two kinds of refusal are told apart here. A token or object that doesn't fit is dropped
    // without an error, even when the parameter could not be converted: "x" passes quietly with
    // token 0 but is a type mismatch with A's token. With a fitting token, a wrong count or a bad
    // value raises. The exception is the list of 12080 parameters, which is dropped quietly
    // although two parameters for A raise. In the converted case "4" becomes 4, 2.6 rounds to 3
    // and true becomes -1.
    for (const Case& c : {
             Case{"in order",
                  object,
                  tokenB,
                  {Variant(int32_t(1)), Variant(int32_t(2)), Variant(int32_t(3))},
                  0,
                  {u"B 1 2 3"_qs}},
             Case{"converted", object, tokenB, {Variant(u"4"_qs), Variant(2.6), Variant(true)}, 0, {u"B 4 3 -1"_qs}},
             Case{"an error value gives its code", object, tokenA, {Variant(pw::ErrorCode{7})}, 0, {u"A 7"_qs}},
             Case{"token 0", object, 0, {Variant(u"x"_qs)}, 0, {}},
             Case{"a number as the object", Variant(int32_t(12345)), tokenA, {Variant(int32_t(1))}, 0, {}},
             Case{"another class's token", object, tokenFail, {}, 0, {}},
             Case{"a forged token", object, tokenA + 100000, {Variant(int32_t(1))}, 0, {}},
             Case{"too few params", object, tokenB, {Variant(int32_t(1))}, int32_t(0x8002000Eu), {}},
             Case{"too many params",
                  object,
                  tokenA,
                  {Variant(int32_t(1)), Variant(int32_t(2))},
                  int32_t(0x8002000Eu),
                  {}},
             Case{"a text that is no number", object, tokenA, {Variant(u"x"_qs)}, pw::err::kTypeMismatch, {}},
             Case{"past 32 bits", object, tokenA, {Variant(3e10)}, pw::err::kOverflow, {}},
             Case{"an object", object, tokenA, {object}, pw::err::kTypeMismatch, {}},
             Case{"more than the most params", object, tokenA, pw::Args(12080, Variant(int32_t(1))), 0, {}},
         }) {
        // All cases share one object, so the log of the case before must go first.
        abc->calls.clear();
        EXPECT_EQ(testsupport::errorOf([&] { delegator->CallFunc(c.container, c.token, c.params); }), c.error)
            << c.name;
        EXPECT_EQ(abc->calls, c.calls) << c.name;
    }
    // The method's own error reaches the caller.
    EXPECT_EQ(testsupport::errorOf([&] { delegator->CallFunc(Variant(pw::Ref<pw::Object>(other)), tokenFail, {}); }),
              5);
    // Shows that the 5 came out of Fail itself and not from a check made before the call.
    EXPECT_TRUE(other->called);
}

TEST(DelegatorStaticTest, IsAPublicClassReachedByName)
{
    pw::Ref<pw::Object> delegator = pw::ClassRegistry::create(u"Layerdeck.DelegatorStatic"_qs);
    ASSERT_TRUE(delegator);
    auto abc = pw::makeRef<Abc>();
    const Variant object{pw::Ref<pw::Object>(abc)};
    // The token travels as a variant here, as it does for a caller that knows the class by name
    // only. Ordinal 2 is B.
    const Variant token = pw::invoke(delegator, "GetAddressOf", pw::kMethod, {object, Variant(int32_t(2))});
    // By name, the parameters follow the token one by one in the same list, whereas the direct C++
    // call takes them as a list of their own.
    pw::invoke(delegator, "CallFunc", pw::kMethod,
               {object, token, Variant(int32_t(1)), Variant(int32_t(2)), Variant(int32_t(3))});
    EXPECT_EQ(abc->calls, QStringList{u"B 1 2 3"_qs});
}

}  // namespace
