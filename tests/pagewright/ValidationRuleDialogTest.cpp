// The validation-rule dialog with the validation library, offscreen: the
// sample record it opens on, the panels of the extended rules, its own
// field checks and balloons, its form validator, and the records it
// gathers.

#include "pagewright/shell/frmValidateSettings.h"

#include "WidgetApp.h"
#include "checkpost/form/FormValidation.h"
#include "checkpost/model/Global.h"
#include "platform/Dispatch.h"
#include "platform/controls/Kinds.h"
#include "platform/widgets/Balloon.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace shelltest {
namespace validationrules {

using pagewright::shell::frmValidateSettings;
using pagewright::shell::ValidateRuleSettings;
using pw::widgets::Balloon;

struct RuleDialog : ::testing::Test {
    testsupport::ScopedWidgetApp app;
    pw::Ref<frmValidateSettings> d;

    void SetUp() override
    {
        d = pw::makeRef<frmValidateSettings>();
        d->Form_Load();
        d->show();
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    }
    void TearDown() override { d = nullptr; }

    checkpost::FormValidation* attachment() const
    {
        return dynamic_cast<checkpost::FormValidation*>(d->Attachment().get());
    }
    Balloon* shownBalloon() const
    {
        Balloon* b = attachment() ? attachment()->tooltip().balloon() : nullptr;
        return b && b->tipShown() ? b : nullptr;
    }
    void choose(int option)
    {
        d->optNormalEx(option)->click();
        QApplication::processEvents();
    }
    static void focus(pw::controls::WindowedControl* c)
    {
        c->SetFocus();
        QApplication::processEvents();
    }
    bool gathers()
    {
        const bool passed = d->Command1_Click();
        QApplication::processEvents();
        EXPECT_EQ(d->Gathered().has_value(), passed || d->Gathered().has_value());
        return passed;
    }
    std::vector<int> visiblePanels() const
    {
        std::vector<int> shown;
        for (int i = 0; i < 4; ++i)
            if (d->pic(i)->isVisible()) shown.push_back(i);
        return shown;
    }
};

bool operator==(const ValidateRuleSettings& a, const ValidateRuleSettings& b)
{
    if (a.parameters.size() != b.parameters.size()) return false;
    for (size_t i = 0; i < a.parameters.size(); ++i)
        if (a.parameters[i].type() != b.parameters[i].type() || a.parameters[i].toString() != b.parameters[i].toString())
            return false;
    return a.inputFlags == b.inputFlags && a.parameterCount == b.parameterCount && a.option == b.option &&
           a.normalFlags == b.normalFlags;
}

TEST_F(RuleDialog, TheFormItsCaptionsAndItsLists)
{
    EXPECT_EQ(d->windowTitle(), "设置验证");
    const QStringList normal = {"NotNull",    "MustANum ",  "MustAnInt",           "MustADateTime",
                                "MustADate",  "MustATime",  "MustAnEmail",         "MustAMobilePhone",
                                "MustAPhone", "MustAPhoneWithZoneNo", "MustAZop", "MustAnIDCard"};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(d->chkNormal(i)->text(), normal[i]);
    const QStringList input = {"MustNum", "MustInt", "MustAlphaLowCase", "MustAlphaUpCase "};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d->chkInput(i)->text(), input[i]);
    const QStringList options = {"Validate Mask", "Validate Finite", "Validate Length", "Validate Range", "None"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d->optNormalEx(i)->text(), options[i]);
    EXPECT_EQ(d->fr()->title(), "常规验证");
    EXPECT_EQ(d->Frame1()->title(), "录入时验证");
    EXPECT_EQ(d->Frame2()->title(), "常规验证扩展");
    EXPECT_EQ(d->Label3()->text(), "各要素以 | 进行分割");
    EXPECT_EQ(d->Command1()->text(), "Command1");
    const auto entries = [](pw::controls::ComboBox* c) {
        QStringList made;
        for (int i = 0; i < c->ListCount(); ++i) made << c->List(i);
        return made;
    };
    const QStringList limits = {"MustEqual", "MustLower", "MustLarger", "MustBetween"};
    EXPECT_EQ(entries(d->cmbLimit()), limits);
    EXPECT_EQ(entries(d->cmbLimit2()), limits);
    EXPECT_EQ(entries(d->cmbDataType()), (QStringList{"Numeric", "Int", "DateTime", "Date", "Time"}));

    // Nine fields, each a control of the control layer, checked as elements.
    ASSERT_TRUE(d->FieldValidations());
    EXPECT_EQ(d->FieldValidations()->Count(), 9);
    EXPECT_NE(d->AttachmentNumber(), 0);
    EXPECT_EQ(checkpost::ObjectFromNumber(d->AttachmentNumber()).get(), d->Attachment().get());
    // The form validator is ordinal 1: the last of the dialog's row.
    const pw::OrdinalMethod* first = d->memberTable()->byOrdinal(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, "ValidateRangePanel");
    d->grab().save(QCoreApplication::applicationDirPath() + "/validation-dialog.png");
}

TEST_F(RuleDialog, OpensOnTheSampleRecord)
{
    for (int i = 0; i < 12; ++i) EXPECT_EQ(d->chkNormal(i)->isChecked(), i == 2 || i == 4) << i;
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(d->chkInput(i)->isChecked()) << i;
    EXPECT_TRUE(d->optNormalEx(0)->isChecked());
    EXPECT_EQ(visiblePanels(), std::vector<int>{0});
    EXPECT_EQ(d->txtMask()->Text(), "0");
}

TEST_F(RuleDialog, EachOptionShowsItsPanelInTheFirstsPlace)
{
    const QPoint first = d->pic(0)->pos();
    for (int k = 0; k < 4; ++k) {
        choose(k);
        EXPECT_EQ(visiblePanels(), std::vector<int>{k}) << k;
        EXPECT_EQ(d->pic(k)->pos(), first) << k;
    }
    choose(4);
    EXPECT_TRUE(visiblePanels().empty());
    EXPECT_FALSE(d->Gathered());
    d->Command1()->click();
    ASSERT_TRUE(d->Gathered());
    EXPECT_EQ(d->Gathered()->parameterCount, 0);
    EXPECT_EQ(d->Gathered()->option, 0);
    EXPECT_TRUE(d->Gathered()->parameters.empty());
}

TEST_F(RuleDialog, MustEqualHidesTheMaximum)
{
    struct Case {
        pw::controls::ComboBox* list;
        pw::controls::TextBox *min, *max;
        QLabel *lbMin, *lbMax;
        int option;
    } cases[] = {{d->cmbLimit(), d->txtMin(), d->txtMax(), d->lbMin(), d->lbMax(), 2},
                 {d->cmbLimit2(), d->txtMin2(), d->txtMax2(), d->lbMin2(), d->lbMax2(), 3}};
    for (const Case& c : cases) {
        choose(c.option);
        c.list->LetListIndex(2);
        c.option == 2 ? d->cmbLimit_Click() : d->cmbLimit2_Click();
        EXPECT_TRUE(c.max->widget()->isVisible()) << "other entries change nothing";
        c.list->LetListIndex(0);
        c.option == 2 ? d->cmbLimit_Click() : d->cmbLimit2_Click();
        EXPECT_TRUE(c.min->widget()->isVisible() && c.lbMin->isVisible());
        EXPECT_FALSE(c.max->widget()->isVisible() || c.lbMax->isVisible());
    }
}

TEST_F(RuleDialog, TheLengthPanelTakesOnlyOneDigit)
{
    choose(2);
    focus(d->txtMin());
    QTest::keyClick(d->txtMin()->lineEdit(), 'a');
    EXPECT_EQ(d->txtMin()->Text(), QString());
    ASSERT_TRUE(shownBalloon());
    EXPECT_EQ(shownBalloon()->text(), "只能输入 整数");

    d->cmbLimit()->LetListIndex(3);
    d->txtMin()->LetText("12");
    d->txtMax()->LetText("5");
    EXPECT_FALSE(gathers()) << "a minimum of two digits fails the length rule";
    EXPECT_TRUE(d->txtMin()->lineEdit()->hasFocus());
    d->txtMin()->LetText("1");
    ASSERT_TRUE(gathers());
    EXPECT_EQ(d->Gathered()->option, 2);
    EXPECT_EQ(d->Gathered()->parameterCount, 3);
}

TEST_F(RuleDialog, ARangeOfLettersFailsTheNumericCheckAtTheControl)
{
    choose(3);
    d->cmbLimit2()->LetListIndex(3);
    d->cmbDataType()->LetListIndex(0);
    d->txtMin2()->LetText("abc");
    d->txtMax2()->LetText("10");
    focus(d->txtMax2());
    EXPECT_FALSE(gathers());
    EXPECT_TRUE(d->txtMin2()->lineEdit()->hasFocus());
    ASSERT_TRUE(shownBalloon());
    EXPECT_EQ(shownBalloon()->text(), "该值必须是一个数值！");
    EXPECT_EQ(shownBalloon()->title(), QString());
    EXPECT_EQ(shownBalloon()->icon(), Balloon::Icon::Information);
    EXPECT_EQ(d->CheckDataType(d->txtMin2(), 0), "该值必须是一个数值！");
    EXPECT_EQ(d->CheckDataType(d->txtMax2(), 0), QString());

    // Only a visible limit is checked.
    d->txtMin2()->LetText("1");
    d->txtMax2()->LetText("x");
    EXPECT_FALSE(gathers());
    EXPECT_TRUE(d->txtMax2()->lineEdit()->hasFocus());
    d->cmbLimit2()->LetListIndex(0);
    d->cmbLimit2_Click();
    EXPECT_TRUE(gathers()) << "the hidden maximum is not checked";
}

TEST_F(RuleDialog, AnEmptyVisibleFieldFailsAndHiddenPanelsAreNotChecked)
{
    d->txtMask()->LetText("");
    EXPECT_FALSE(gathers());
    EXPECT_TRUE(d->txtMask()->lineEdit()->hasFocus());
    // The list panel's field is empty too, but hidden while the mask shows.
    d->txtMask()->LetText("[1-9]");
    EXPECT_TRUE(gathers());
    choose(1);
    EXPECT_FALSE(gathers());
    EXPECT_TRUE(d->txtFinite()->lineEdit()->hasFocus());
}

TEST_F(RuleDialog, GatherSettingsByOptionAndFlags)
{
    d->chkNormal(2)->setChecked(false);
    d->chkNormal(4)->setChecked(false);
    d->chkNormal(0)->setChecked(true);
    d->chkNormal(11)->setChecked(true);
    d->chkInput(1)->setChecked(true);
    d->chkInput(3)->setChecked(true);
    d->txtMask()->LetText("[a-z]");
    d->txtFinite()->LetText("A|B");
    d->cmbLimit()->LetListIndex(3);
    d->txtMin()->LetText("2");
    d->txtMax()->LetText("7x");
    d->cmbLimit2()->LetListIndex(1);
    d->cmbDataType()->LetListIndex(3);
    d->txtMin2()->LetText("2020-01-01");
    d->txtMax2()->LetText("2021-01-01");
    using V = pw::Variant;
    const int32_t normal = 1 | 2048, input = 2 | 8;
    struct Case {
        int option;
        ValidateRuleSettings expected;
    } cases[] = {
        {0, {{V(QStringLiteral("[a-z]"))}, input, 1, 0, normal}},
        {1, {{V(QStringLiteral("A|B"))}, input, 1, 1, normal}},
        {2, {{V(int16_t(3)), V(2.0), V(7.0)}, input, 3, 2, normal}},
        {3, {{V(int16_t(1)), V(int16_t(3)), V(QStringLiteral("2020-01-01")), V(QStringLiteral("2021-01-01"))},
             input, 4, 3, normal}},
        {4, {{}, input, 0, 0, normal}},
    };
    for (const Case& c : cases) {
        choose(c.option);
        EXPECT_TRUE(d->GatherSettings() == c.expected) << c.option;
    }
}

TEST_F(RuleDialog, LoadSettingsSetsTheBoxesUpToTheHighestBit)
{
    ValidateRuleSettings record;
    record.normalFlags = 1 | 8;
    record.inputFlags = 4;
    record.parameterCount = 1;
    record.option = 1;
    d->chkNormal(11)->setChecked(true);
    d->LoadSettings(record);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d->chkNormal(i)->isChecked(), i == 0 || i == 3) << i;
    EXPECT_TRUE(d->chkNormal(4)->isChecked()) << "above the highest bit: as it was";
    EXPECT_TRUE(d->chkNormal(11)->isChecked());
    EXPECT_TRUE(d->chkInput(2)->isChecked());
    EXPECT_EQ(visiblePanels(), std::vector<int>{1});
}

}  // namespace validationrules
}  // namespace shelltest
