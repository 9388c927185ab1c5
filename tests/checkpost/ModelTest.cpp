/*
 * Exercises the validation model without any window: flags become rules, rules run over an
 * element's value, and failures are collected. Validate goes through the rules in order, stops at
 * the first failure and runs the user's validator only if the rules passed. A failure reaches the
 * caller as text in an out string or as an entry in an Exceptions list, which can also mark the
 * validation of the failing element. Several tests change the fake element's value between calls,
 * so that one validation is seen giving different results.
 */
#include "checkpost/model/Validation.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

using namespace checkpost;

namespace {

// An element over a plain value.
class FakeElement : public IElement {
public:
    static pw::Ref<FakeElement> make(const QString& name, const QString& value = {})
    {
        pw::Ref<FakeElement> e = pw::makeRef<FakeElement>();
        e->name = name;
        e->value = value;
        return e;
    }
    int32_t hwnd() override { return 0; }
    int32_t hWndEdit() override { return 0; }
    QString Name() override { return name; }
    pw::Ref<pw::Object> Object() override { return control; }
    QString Value() override { return value; }
    void SelectAll() override {}

    QString name, value;
    // Null unless a test sets it. IndexOf needs an element whose underlying object is distinct
    // from the element itself.
    pw::Ref<pw::Object> control;
};

class TipHost : public IFormTipHost {
public:
    // Keeps the latest text, so a tip that never arrives shows up as the earlier text still being
    // there.
    void ShowValidationTip(Validation&, const QString& text, const QString&) override { shown = text; }
    QString shown;
};

TEST(Model, FlagsMakeRulesInBitOrder)
{
    auto element = FakeElement::make("n", "");
    EXPECT_EQ(Validation::create(element, {}, {}, 0)->Validates()->Count(), 0);
    // -1 has every bit set, yet it must make no rules at all, just like 0.
    EXPECT_EQ(Validation::create(element, {}, {}, -1)->Validates()->Count(), 0);
    // The empty value is stopped by the not-null rule. Once the value is "x" that rule passes, and
    // the message of the second rule comes through.
    pw::Ref<Validation> v = Validation::create(element, {}, {}, qoNValidateNotNull | qoNValidateMustAnIDCard);
    ASSERT_EQ(v->Validates()->Count(), 2);
    QString out;
    EXPECT_FALSE(v->Validate(out));
    EXPECT_EQ(out, QStringLiteral("该值的长度必须大于0"));
    element->value = "x";
    EXPECT_FALSE(v->Validate(out));
    EXPECT_EQ(out, QStringLiteral("该值必须是身份证号码！"));
}

TEST(Model, ValidationWithoutRulesKeepsTheOutText)
{
    pw::Ref<Validation> v = Validation::create(FakeElement::make("n"));
    // Success does not clear the out string, so a caller must go by the result and not by whether
    // the text is empty.
    QString out = "kept";
    EXPECT_TRUE(v->Validate(out));
    EXPECT_EQ(out, QStringLiteral("kept"));
}

TEST(Model, TheListStopsAtTheFirstFailure)
{
    pw::Ref<Validation> v =
        Validation::create(FakeElement::make("n"), {}, {}, qoNValidateNotNull | qoNValidateMustANum);
    pw::Ref<Exceptions> failures = Exceptions::create();
    EXPECT_FALSE(v->Validates()->Validate(failures));
    EXPECT_EQ(failures->Count(), 1);
    // The rule list does not create a missing Exceptions object; a null reference raises an error.
    pw::Ref<Exceptions> none;
    EXPECT_THROW(v->Validates()->Validate(none), pw::Error);
}

TEST(Model, ThrowRecordsTitlesAndMarksOnlyTheFirstValidation)
{
    pw::Ref<Validations> list = pw::makeRef<Validations>();
    auto a = FakeElement::make("A"), b = FakeElement::make("B");
    pw::Ref<Validation> va = list->Add(a), vb = list->Add(b);
    pw::Ref<Exceptions> failures = Exceptions::create(list);
    // An empty title is replaced by the default one, while "Mine" below is kept as given.
    QString title;
    failures->Throw(a, "first", title);
    QString other = "Mine";
    failures->Throw(b, "second", other);
    // Without an element nothing is recorded, so the count stays at 2.
    failures->Throw(nullptr, "none");
    ASSERT_EQ(failures->Count(), 2);
    EXPECT_EQ(failures->Item(0)->Title(), QStringLiteral("提示"));
    EXPECT_EQ(failures->Item(1)->Title(), QStringLiteral("Mine"));
    EXPECT_TRUE(va->HasError());
    EXPECT_EQ(va->CurrentTip()->Text(), QStringLiteral("first"));
    // B's failure is in the list, but its validation stays unmarked because the first Throw has
    // already marked A's.
    EXPECT_FALSE(vb->HasError());
    EXPECT_THROW(failures->Item(2), pw::Error);
}

TEST(Model, IndexOf)
{
    pw::Ref<Validations> list = pw::makeRef<Validations>();
    EXPECT_EQ(list->IndexOf(pw::Variant(int32_t(0))), -1);
    auto a = FakeElement::make("Name"), b = FakeElement::make("Other");
    b->control = FakeElement::make("control");
    list->Add(a);
    list->Add(b);
    // Names are matched without regard to case.
    EXPECT_EQ(list->IndexOf(pw::Variant(QStringLiteral("NAME"))), 0);
    EXPECT_EQ(list->IndexOf(pw::Variant(pw::Ref<pw::Object>(b))), 1);
    EXPECT_EQ(list->IndexOf(pw::Variant(b->control)), -1);  // an element is looked for as an element
    // A number is taken as an index and comes back unchanged if it is in range. Count is 2 here,
    // one past the last index, so the answer is -1.
    EXPECT_EQ(list->IndexOf(pw::Variant(int32_t(list->Count()))), -1);
    EXPECT_EQ(list->IndexOf(pw::Variant(int16_t(1))), 1);
    EXPECT_EQ(list->IndexOf(pw::Variant(2.0)), -1);
    // A double is not accepted as an index, even when it is whole and in range.
    EXPECT_EQ(list->IndexOf(pw::Variant(1.0)), -1);
    // An unknown key gives null here, whereas Exceptions and Tips raise an error for a bad index.
    EXPECT_FALSE(list->Item(pw::Variant(int32_t(5))));
}

TEST(Model, TipsKeepAnEmptyTitle)
{
    pw::Ref<Tips> tips = pw::makeRef<Tips>();
    EXPECT_EQ(tips->Add("a")->Title(), QString());
    EXPECT_EQ(tips->Count(), 1);
    EXPECT_THROW(tips->Item(1), pw::Error);
    pw::Ref<Tip> copy = tips->Item(0)->Clone();
    EXPECT_EQ(copy->Text(), QStringLiteral("a"));
}

TEST(Model, ShowTipAfterTheCollectionHasGoneDoesNothing)
{
    pw::Ref<TipHost> host = pw::makeRef<TipHost>();
    pw::Ref<Validation> kept;
    {
        pw::Ref<Validations> list = pw::makeRef<Validations>();
        // The list is given a plain pointer; host is declared outside the block and so outlives
        // the list.
        list->setFormValidation(host.get());
        kept = list->Add(FakeElement::make("A"));
        kept->ShowTip("shown");
        EXPECT_EQ(host->shown, QStringLiteral("shown"));
    }
    // The validation reaches the host through its collection. With the list gone the call has no
    // route left, although host itself is still alive.
    kept->ShowTip("later");
    EXPECT_EQ(host->shown, QStringLiteral("shown"));
}

TEST(Model, RulesAddedThroughTheList)
{
    auto element = FakeElement::make("n", "abcde");
    pw::Ref<Validation> v = Validation::create(element);
    // "abcde" has 5 characters and fails the range 2 to 4; "abc" has 3 and passes.
    v->Validates()->AddLenValidate(qoRLMustBetween, 2, 4);
    QString out;
    EXPECT_FALSE(v->Validate(out));
    EXPECT_EQ(out, QStringLiteral("该值长度应介于 2 - 4 包含(2,4) 之间!"));
    element->value = "abc";
    EXPECT_TRUE(v->Validate(out));
    // The text is split at each "|", and true turns the items into forbidden values, so the "abc"
    // that has just passed now fails.
    v->Validates()->AddFiniteValidate("a|abc|c", true);
    EXPECT_FALSE(v->Validate(out));
    EXPECT_EQ(out, QStringLiteral("该值不能是 a|abc|c 其中的一项！"));
    // Compares two fixed values, and 5 < 3 is false, so this rule fails whatever the element
    // holds.
    v->Validates()->AddValueCompareValidate(qoValidateNumeric, pw::Variant(int32_t(5)), pw::Variant(int32_t(3)), {},
                                            {}, qoVCRLessThan);
    // Four characters satisfy the length rule and "abcd" is not a listed item, so the run gets as
    // far as the comparison.
    element->value = "abcd";
    pw::Ref<Exceptions> failures = Exceptions::create();
    EXPECT_FALSE(v->Validates()->Validate(failures));
    EXPECT_EQ(failures->Item(0)->Text(), QStringLiteral("前值必须小于后值！"));
    EXPECT_FALSE(failures->Item(0)->Element());  // the comparison names no element
}

TEST(Model, ValidatorRunsAfterTheRulesAndItsErrorsReachTheCaller)
{
    auto element = FakeElement::make("n", "x");
    int calls = 0;
    UserValidators user;
    // The validator returns nothing. It reports failure by adding an entry with Throw, which is an
    // ordinary call and not a C++ exception.
    user.validator = [&](pw::Ref<Exceptions>& oEs) {
        ++calls;
        oEs->Throw(element, "from the validator");
    };
    pw::Ref<Validation> v = Validation::create(element, {}, {}, qoNValidateNotNull, 0, user);
    QString out;
    EXPECT_FALSE(v->Validate(out));
    EXPECT_EQ(out, QStringLiteral("from the validator"));
    element->value.clear();
    EXPECT_FALSE(v->Validate(out));
    EXPECT_EQ(calls, 1);  // a rule failed first
    UserValidators raises;
    // A raised error is not turned into a failed result; it leaves Validate as a pw::Error.
    raises.validator = [](pw::Ref<Exceptions>&) { pw::raise(5); };
    pw::Ref<Validation> raising = Validation::create(element, {}, {}, 0, 0, raises);
    EXPECT_THROW(raising->Validate(out), pw::Error);
}

}  // namespace
