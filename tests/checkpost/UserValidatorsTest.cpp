#include "checkpost/model/Validation.h"
#include "platform/Binding.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

using namespace checkpost;

namespace {

class ValueElement : public IElement {
public:
    int32_t hwnd() override { return 0; }
    int32_t hWndEdit() override { return 0; }
    QString Name() override { return "e"; }
    pw::Ref<pw::Object> Object() override { return {}; }
    QString Value() override { return value; }
    void SelectAll() override {}
    QString value;
};

// The program's own validator object: its ordinal row ends with Rule
// (ordinal 1), before it Validate (2) and Input (3).
class Checker : public virtual pw::Object {
public:
    const pw::MemberTable* memberTable() const override
    {
        static const pw::MemberTable& table = pw::permanentTable(
            pw::MemberTable()
                .method("Input",
                        [](pw::Object&, pw::Args& a) {
                            // Only a text: the key is refused all the same.
                            a[4] = pw::Variant(QStringLiteral("no ") + a[2].toString());
                            return pw::Variant();
                        })
                .method("Validate",
                        [](pw::Object&, pw::Args& a) {
                            pw::Ref<Exceptions> written = Exceptions::create();
                            written->Throw(pw::makeRef<ValueElement>(), "written");
                            a[0] = pw::Variant(pw::Ref<pw::Object>(written));
                            return pw::Variant();
                        })
                .method("Rule", [](pw::Object&, pw::Args& a) {
                    a[2] = pw::Variant(a[1].toString() == u"ok");
                    a[3] = pw::Variant(QStringLiteral("not ok"));
                    if (a.size() > 4) a[4] = pw::Variant(int32_t(42));
                    return pw::Variant();
                }));
        return &table;
    }
};

struct Fixture : ::testing::Test {
    pw::Ref<ValueElement> element = pw::makeRef<ValueElement>();
    pw::Ref<Validation> validation = Validation::create(element);
    QString out;
};

TEST_F(Fixture, FunctionRulesTakeAtMostTwoExtraValues)
{
    int extrasSeen = -1;
    bool flagSeen = false;
    UserRule rule = [&](bool notOperation, const QString&, bool& result, QString& message, pw::Args& extras) {
        extrasSeen = int(extras.size());
        flagSeen = notOperation;
        result = false;  // used unchanged, not complemented
        message = "mine";
    };
    validation->Validates()->AddUserDefinedValidate(false, rule, {pw::Variant(1), pw::Variant(2), pw::Variant(3)});
    EXPECT_EQ(validation->Validates()->Count(), 0);
    validation->Validates()->AddUserDefinedValidate(false, UserRule());
    EXPECT_EQ(validation->Validates()->Count(), 0);
    validation->Validates()->AddUserDefinedValidate(true, rule);
    ASSERT_EQ(validation->Validates()->Count(), 1);
    EXPECT_FALSE(validation->Validate(out));
    EXPECT_EQ(extrasSeen, 0);
    EXPECT_TRUE(flagSeen);
    EXPECT_EQ(out, QStringLiteral("mine"));
}

TEST_F(Fixture, ObjectRulesGoThroughTheOrdinalRow)
{
    pw::Ref<Checker> checker = pw::makeRef<Checker>();
    validation->Validates()->AddPrUserDefinedValidate(false, checker, 1, {pw::Variant(int32_t(0))});
    element->value = "ok";
    EXPECT_TRUE(validation->Validate(out));
    element->value = "bad";
    EXPECT_FALSE(validation->Validate(out));
    EXPECT_EQ(out, QStringLiteral("not ok"));

    // An ordinal outside the row fails every validation with an empty message.
    pw::Ref<Validation> other = Validation::create(element);
    other->Validates()->AddPrUserDefinedValidate(false, checker, 9);
    element->value = "ok";
    out = "kept";
    EXPECT_FALSE(other->Validate(out));
    EXPECT_EQ(out, QString());
}

TEST_F(Fixture, ObjectValidatorsWriteBackAndAreNotCalledOnceGone)
{
    pw::Ref<Checker> checker = pw::makeRef<Checker>();
    UserValidators user;
    user.validateMethod = ObjectMethod(checker, 2);
    user.inputValidateMethod = ObjectMethod(checker, 3);
    pw::Ref<Validation> v = Validation::create(element, {}, {}, 0, 0, user);
    EXPECT_FALSE(v->Validate(out));
    EXPECT_EQ(out, QStringLiteral("written"));

    pw::Ref<IElement> e = element;
    int16_t key = 'a';
    QString next = "a", title, text;
    EXPECT_FALSE(CallInputValidators(e, v->UDValidators().inputValidateMethod, {}, key, next, title, text));
    EXPECT_EQ(text, QStringLiteral("no a"));

    checker = nullptr;  // the validator object goes
    out.clear();
    EXPECT_TRUE(v->Validate(out));
    text.clear();
    EXPECT_TRUE(CallInputValidators(e, v->UDValidators().inputValidateMethod, {}, key, next, title, text));
}

TEST_F(Fixture, InputValidatorMayChangeTheKey)
{
    pw::Ref<IElement> e = element;
    int16_t key = 'a';
    QString next = "a", title, text;
    InputValidator upper = [](pw::Ref<IElement>&, int16_t& code, QString&, QString&, QString&) { code = 'A'; };
    EXPECT_TRUE(CallInputValidators(e, {}, upper, key, next, title, text));
    EXPECT_EQ(key, 'A');
}

}  // namespace
