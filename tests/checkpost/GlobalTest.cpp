/*
 * Checks the Global factory and the objects it hands out through the ways callers reach them:
 * direct C++ calls, calls by name through pw::invoke, ordinal method tokens and window properties.
 * Small stub objects take the place of real controls, so only the attachment case starts a widget
 * application and makes a fake window. A replaced check procedure also reaches validations that
 * already exist, so that case puts the built-in check back and tries the same validation again.
 * The last cases pin down what late-bound callers depend on: numbers passed in place of callables,
 * and the order of the member tables.
 */
#include "checkpost/model/Global.h"

#include <gtest/gtest.h>

using namespace checkpost;

namespace {

// An element with no window and an empty value, so a not-null rule on it fails for as long as the
// built-in check is in use.
class Element : public IElement {
public:
    int32_t hwnd() override { return 0; }
    int32_t hWndEdit() override { return 0; }
    QString Name() override { return "e"; }
    pw::Ref<pw::Object> Object() override { return {}; }
    QString Value() override { return {}; }
    void SelectAll() override {}
};

// An object that is not an IElement, for seeing how the factory treats an argument of the wrong
// kind.
class Label : public virtual pw::Object {};

// Null gives no validation at all, but an object that is not an element still gives one, with an
// empty Element(). NewElement is stricter and returns null for that same object.
TEST(Global, NewValidationTakesElementsAsTheyAre)
{
    Global global;
    EXPECT_FALSE(global.NewValidation(nullptr));
    pw::Ref<Validation> ofLabel = global.NewValidation(pw::makeRef<Label>());
    ASSERT_TRUE(ofLabel);
    EXPECT_FALSE(ofLabel->Element());
    pw::Ref<Element> element = pw::makeRef<Element>();
    // Compared by address: the validation must hold the very element passed in, not a wrapper
    // around it.
    EXPECT_EQ(global.NewValidation(element)->Element().get(), element.get());
    EXPECT_FALSE(global.NewElement(pw::makeRef<Label>()));
}

TEST(Global, NewTipsSkipsEmptyTexts)
{
    Global global;
    // Three of the five texts are empty and leave no gaps behind: "c" moves from fifth place to
    // index 1.
    pw::Ref<Tips> tips = global.NewTips("a", "", "", "", "c");
    ASSERT_EQ(tips->Count(), 2);
    EXPECT_EQ(tips->Item(0)->Text(), QStringLiteral("a"));
    EXPECT_EQ(tips->Item(1)->Text(), QStringLiteral("c"));
    // QString treats null and empty as equal, so this accepts either as the missing title.
    EXPECT_EQ(global.NewTip("t")->Title(), QString());
}

TEST(Global, TextTestsAndAReplacedProcedure)
{
    Global global;
    EXPECT_TRUE(global.IsShortDay("2005-5-8"));
    EXPECT_FALSE(global.IsNumeric("012"));
    // Procedure 12 is not the one behind qoNValidateNotNull: with it replaced, the empty value
    // still fails below.
    global.SetNormalValidateProc(12, PlainCheck([](bool, const QString&, bool& r, QString&) { r = true; }));
    pw::Ref<Validation> v = global.NewValidation(pw::makeRef<Element>(), {}, {}, qoNValidateNotNull);
    QString out;
    EXPECT_FALSE(v->Validate(out));
    // Procedure 0 is the not-null check. v was made before this replacement and passes after it,
    // so the procedure is looked up when Validate runs, not fixed when the rule is made.
    global.SetNormalValidateProc(0, PlainCheck([](bool, const QString&, bool& r, QString&) { r = true; }));
    EXPECT_TRUE(v->Validate(out));
    // Passing the built-in function itself is the way back to the default behaviour.
    global.SetNormalValidateProc(0, PlainCheck(SysValidateNotNull));
    EXPECT_FALSE(v->Validate(out));
}

}  // namespace

#include "platform/ClassRegistry.h"

namespace {
TEST(Global, PublicClassesAreRegisteredUnderTheLibraryName)
{
    // The name is streamed into the assertion so that a failure tells which class could not be
    // created.
    for (const char* name : {"Global", "Validation", "Validations", "Exceptions", "Tip", "Tips"})
        EXPECT_TRUE(pw::ClassRegistry::create("Checkpost", QString::fromLatin1(name))) << name;
}
}  // namespace

#include "WidgetApp.h"

#include "checkpost/model/WindowObjects.h"
#include "platform/Binding.h"
#include "platform/MethodTokens.h"
#include "platform/window/FakeHost.h"

namespace {

// An object with an ordinal row of two methods.
class Counter : public virtual pw::Object {
public:
    // Reset clears calls but leaves last alone, so last still shows the argument of the latest
    // Add.
    int calls = 0;
    int32_t last = 0;
    const pw::MemberTable* memberTable() const override
    {
        // Built on the first call and shared by all Counters. The order of the method() calls
        // matters, because ordinals count from the end of the row: Reset is 1 and Add is 2. A
        // method appended after Reset would shift both.
        static const pw::MemberTable& table = pw::permanentTable(
            pw::MemberTable()
                .method("Add", [](pw::Object& self, pw::Args& args) -> pw::Variant {
                    auto& c = pw::bind::objectAs<Counter>(self);
                    ++c.calls;
                    c.last = args.empty() ? 0 : args[0].toLong();
                    return {};
                })
                .method("Reset", [](pw::Object& self, pw::Args&) -> pw::Variant {
                    pw::bind::objectAs<Counter>(self).calls = 0;
                    return {};
                }));
        return &table;
    }
};

// Its Add sits in a separate table, so its token is genuine but belongs to another class, and a
// Counter must not answer to it.
class Other : public virtual pw::Object {
public:
    const pw::MemberTable* memberTable() const override
    {
        static const pw::MemberTable& table = pw::permanentTable(
            pw::MemberTable().method("Add", [](pw::Object&, pw::Args&) -> pw::Variant { return {}; }));
        return &table;
    }
};

TEST(Global, DelegatorAndSharedTipAreMadeOnce)
{
    Global global;
    EXPECT_EQ(global.Delegator().get(), global.Delegator().get());
    EXPECT_EQ(global.QoToolTip().get(), global.QoToolTip().get());
    // Both temporaries live until the comparison is done, so the second tooltip cannot reuse the
    // address of the first and the inequality is reliable.
    EXPECT_NE(global.NewToolTip().get(), global.NewToolTip().get());
    EXPECT_FALSE(global.NewToolTip()->balloon());
    // There is no result to compare; the line passes if the call returns without an exception.
    global.Abount();
}

TEST(Global, TheDelegatorCallsByTheRowsTokensOnly)
{
    Global global;
    pw::Ref<Counter> counter = pw::makeRef<Counter>();
    const pw::Variant holder{pw::Ref<pw::Object>(counter)};
    const int32_t token = global.Delegator()->GetAddressOf(holder, 2);  // 2: "Add", one before the last
    EXPECT_NE(token, 0);
    EXPECT_EQ(token, pw::methodToken(*counter->memberTable(), 2));
    // Two methods give the ordinals 1 and 2, so 3 runs past the front of the row and yields 0,
    // meaning no token. A variant holding a number instead of an object gives 0 as well.
    EXPECT_EQ(global.Delegator()->GetAddressOf(holder, 3), 0);
    EXPECT_EQ(global.Delegator()->GetAddressOf(pw::Variant(int32_t(12345)), 1), 0);

    global.Delegator()->CallFunc(holder, token, {pw::Variant(int32_t(7))});
    EXPECT_EQ(counter->calls, 1);
    EXPECT_EQ(counter->last, 7);
    // A token of another class, or a number that is no token, calls nothing.
    pw::Ref<Other> other = pw::makeRef<Other>();
    const int32_t otherToken = global.Delegator()->GetAddressOf(pw::Variant(pw::Ref<pw::Object>(other)), 1);
    global.Delegator()->CallFunc(holder, otherToken, {});
    global.Delegator()->CallFunc(holder, 12345, {});
    EXPECT_EQ(counter->calls, 1);
}

TEST(Global, AttachmentNumbersAndWindowProperties)
{
    // Declared first so that it is destroyed last, after the objects and the window that are made
    // below.
    testsupport::ScopedWidgetApp app;
    Global global;
    int32_t first = 0, second = 0;
    pw::Ref<IValidate> a = global.NewFormValidation({}, {}, 0, 0, {}, {}, first);
    pw::Ref<IValidate> b = global.NewFormValidation({}, {}, 0, 0, {}, {}, second);
    EXPECT_NE(first, 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(ObjectFromNumber(first).get(), a.get());
    // a held the only reference, so this ends the object. Its number must then resolve to null,
    // not to a dangling pointer.
    a = nullptr;
    EXPECT_FALSE(ObjectFromNumber(first));
    // An empty attachment validates as True and hands back a list.
    pw::Ref<Exceptions> failures;
    EXPECT_TRUE(b->Validate(failures));
    EXPECT_TRUE(failures);

    auto window = pw::window::FakeHost::create("Marked", QSize(10, 10));
    const int32_t hWnd = int32_t(window->handle());
    pw::Ref<Tip> tip = global.NewTip("t");
    EXPECT_TRUE(setWindowObject(hWnd, "ElementPtr", tip.get()));
    EXPECT_NE(window->getProp("ElementPtr"), 0);
    pw::Ref<pw::Object> found;
    EXPECT_TRUE(ObjectFromWindowProperty(hWnd, "ElementPtr", found));
    EXPECT_EQ(found.get(), static_cast<pw::Object*>(tip.get()));
    EXPECT_FALSE(ObjectFromWindowProperty(hWnd, "ValidationPtr", found));
    // tip and found still hold the Tip here, so it is the end of the window, not of the object,
    // that has to clear the entry. The count of 0 below shows that nothing is left in the table.
    window->destroy();
    pw::Ref<pw::Object> none;
    EXPECT_FALSE(ObjectFromWindowProperty(hWnd, "ElementPtr", none));
    EXPECT_FALSE(none);
    EXPECT_EQ(windowObjectCount(), 0);
}

}  // namespace

namespace {

// A late-bound caller can pass a plain number, here 12345, where C++ code passes a callable. It
// must count as no callable: the validators stay unset while the other arguments still take
// effect.
TEST(Global, LateBoundCallersPassNumbersWhereCallablesStand)
{
    pw::Ref<Global> global = pw::makeRef<Global>();
    pw::Ref<Element> element = pw::makeRef<Element>();
    const pw::Variant none = pw::Variant::missing();
    const pw::Variant address(int32_t(12345));
    pw::Variant made = pw::invoke(global, "NewValidation", pw::kMethod,
                                  {pw::Variant(pw::Ref<pw::Object>(element)), pw::Variant(QStringLiteral("tip")), none,
                                   pw::Variant(int32_t(qoNValidateNotNull)), pw::Variant(int32_t(0)), none,
                                   pw::Variant(int32_t(0)), pw::Variant(int32_t(0)), address, address});
    pw::Ref<Validation> v = pw::refCast<Validation>(made.toObject());
    ASSERT_TRUE(v);
    EXPECT_FALSE(v->UDValidators().validator);
    EXPECT_FALSE(v->UDValidators().inputValidator);
    EXPECT_FALSE(v->UDValidators().validateMethod.isSet());
    EXPECT_EQ(v->TipWhileFocus(), QStringLiteral("tip"));
    EXPECT_EQ(pw::invoke(pw::Ref<pw::Object>(v), "Validates", pw::kPropertyGet).toObject().get(),
              static_cast<pw::Object*>(v->Validates().get()));
    // The single rule comes from qoNValidateNotNull. It is the baseline for the next call, which
    // must return without an error and leave the count at 1.
    EXPECT_EQ(v->Validates()->Count(), 1);

    pw::invoke(pw::Ref<pw::Object>(v->Validates()), "AddUserDefinedValidate", pw::kMethod,
               {pw::Variant(false), address});
    EXPECT_EQ(v->Validates()->Count(), 1);

    // A number in place of a check procedure changes nothing.
    pw::invoke(global, "SetNormalValidateProc", pw::kMethod, {pw::Variant(int32_t(0)), address});
    QString out;
    EXPECT_FALSE(v->Validate(out));
    EXPECT_EQ(out, QStringLiteral("该值的长度必须大于0"));

    // By name, in-out arguments come back.
    pw::Args args{pw::Variant(QString())};
    EXPECT_FALSE(pw::invoke(*v, "Validate", pw::kMethod, args).toBool());
    EXPECT_EQ(args[0].toString(), QStringLiteral("该值的长度必须大于0"));
}

// The order is part of the contract, since ordinal callers count positions in these tables.
// Inserting or moving a member would make an existing ordinal reach a different method.
TEST(Global, MemberTablesFollowTheInterfacesOrder)
{
    auto names = [](const pw::Object& object) {
        QStringList out;
        for (const pw::Member& m : object.memberTable()->members()) out << m.name;
        return out;
    };
    EXPECT_EQ(names(*Validation::create({})), (QStringList{"TipWhileFocus", "BkgTipWhileNull", "Element",
                                                            "NormalValidateFlags", "InputValidateFlags", "Validates",
                                                            "ShowTip", "Validate"}));
    EXPECT_EQ(names(*pw::makeRef<Validations>()), (QStringList{"Add", "AddEx", "Item", "IndexOf", "Count"}));
    EXPECT_EQ(names(*Exceptions::create()), (QStringList{"Throw", "ThrowMode", "Item", "Count"}));
    EXPECT_EQ(names(*pw::makeRef<Tips>()), (QStringList{"Add", "Item", "Count"}));
    EXPECT_EQ(names(*Tip::create({}, {})), (QStringList{"Clone", "Title", "Text", "Element"}));
    EXPECT_EQ(names(*pw::makeRef<Global>()).mid(0, 3), (QStringList{"Delegator", "QoToolTip", "NewValidation"}));
}

}  // namespace
