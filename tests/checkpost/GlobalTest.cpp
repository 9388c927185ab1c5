#include "checkpost/model/Global.h"

#include <gtest/gtest.h>

using namespace checkpost;

namespace {

class Element : public IElement {
public:
    int32_t hwnd() override { return 0; }
    int32_t hWndEdit() override { return 0; }
    QString Name() override { return "e"; }
    pw::Ref<pw::Object> Object() override { return {}; }
    QString Value() override { return {}; }
    void SelectAll() override {}
};

class Label : public virtual pw::Object {};

TEST(Global, NewValidationTakesElementsAsTheyAre)
{
    Global global;
    EXPECT_FALSE(global.NewValidation(nullptr));
    pw::Ref<Validation> ofLabel = global.NewValidation(pw::makeRef<Label>());
    ASSERT_TRUE(ofLabel);
    EXPECT_FALSE(ofLabel->Element());
    pw::Ref<Element> element = pw::makeRef<Element>();
    EXPECT_EQ(global.NewValidation(element)->Element().get(), element.get());
    EXPECT_FALSE(global.NewElement(pw::makeRef<Label>()));
}

TEST(Global, NewTipsSkipsEmptyTexts)
{
    Global global;
    pw::Ref<Tips> tips = global.NewTips("a", "", "", "", "c");
    ASSERT_EQ(tips->Count(), 2);
    EXPECT_EQ(tips->Item(0)->Text(), QStringLiteral("a"));
    EXPECT_EQ(tips->Item(1)->Text(), QStringLiteral("c"));
    EXPECT_EQ(global.NewTip("t")->Title(), QString());
}

TEST(Global, TextTestsAndAReplacedProcedure)
{
    Global global;
    EXPECT_TRUE(global.IsShortDay("2005-5-8"));
    EXPECT_FALSE(global.IsNumeric("012"));
    global.SetNormalValidateProc(12, PlainCheck([](bool, const QString&, bool& r, QString&) { r = true; }));
    pw::Ref<Validation> v = global.NewValidation(pw::makeRef<Element>(), {}, {}, qoNValidateNotNull);
    QString out;
    EXPECT_FALSE(v->Validate(out));
    global.SetNormalValidateProc(0, PlainCheck([](bool, const QString&, bool& r, QString&) { r = true; }));
    EXPECT_TRUE(v->Validate(out));
    global.SetNormalValidateProc(0, PlainCheck(SysValidateNotNull));
    EXPECT_FALSE(v->Validate(out));
}

}  // namespace

#include "platform/ClassRegistry.h"

namespace {
TEST(Global, PublicClassesAreRegisteredUnderTheLibraryName)
{
    for (const char* name : {"Global", "Validation", "Validations", "Exceptions", "Tip", "Tips"})
        EXPECT_TRUE(pw::ClassRegistry::create("Checkpost", QString::fromLatin1(name))) << name;
}
}  // namespace
