// The library's milestone on a form of the control layer: letters and an
// input method's commit refused in a numeric box, a grey hint, and the
// form's validation moving the focus to the empty required box with a
// warning balloon. The form with its balloon is saved beside the test
// program as validation-milestone.png.

#include "FormHarness.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>

using namespace checkpost;
using pw::widgets::Balloon;

namespace {

using MilestoneForm = testsupport::ValidatedForm;

TEST_F(MilestoneForm, Milestone)
{
    pw::controls::TextBox* age = textBox("txtAge", 20);
    pw::controls::TextBox* name = textBox("txtName", 60);
    pw::controls::TextBox* phone = textBox("txtPhone", 100);
    pw::controls::ComboBox* kind = comboBox("cboKind", 140, 0);
    validations->Add(control(age), testsupport::tipText("年龄，只填数字"), {}, qoNValidateMustAnInt, qoIValidateMustNum);
    validations->Add(control(name), {}, testsupport::tipText("姓名（可不填）"));
    validations->Add(control(phone), testsupport::tipText("手机号码"), {}, qoNValidateNotNull | qoNValidateMustAMobilePhone);
    validations->Add(control(kind), testsupport::tipText("选择或填写类别"));
    attach();

    focus(age);
    ASSERT_TRUE(shownBalloon());
    EXPECT_EQ(shownBalloon()->text(), QStringLiteral("年龄，只填数字"));
    QTest::keyClicks(age->lineEdit(), "ab");
    EXPECT_EQ(age->Text(), QString());
    ASSERT_TRUE(shownBalloon());
    EXPECT_EQ(shownBalloon()->text(), QStringLiteral("只能输入 数字"));
    commit(age->lineEdit(), "中文");
    EXPECT_EQ(age->Text(), QString());
    QTest::keyClicks(age->lineEdit(), "42");
    EXPECT_EQ(age->Text(), QStringLiteral("42"));

    pw::Ref<Exceptions> failures;
    EXPECT_FALSE(form_->Validate(failures));
    EXPECT_TRUE(phone->lineEdit()->hasFocus());
    Balloon* balloon = shownBalloon();
    ASSERT_TRUE(balloon);
    EXPECT_EQ(balloon->icon(), Balloon::Icon::Warning);
    EXPECT_EQ(balloon->text(), failures->Item(0)->Text());
    EXPECT_EQ(balloon->point(), rightMiddle(phone->lineEdit()));

    // The form with the balloon over it, as the user sees them.
    QImage shot = form.grab().toImage();
    EXPECT_GT(greyPixels(shot, name->lineEdit()), 0);
    {
        QPainter p(&shot);
        const QPoint at = form.mapFromGlobal(balloon->pos());
        p.setClipRegion(balloon->mask().translated(at));
        p.drawPixmap(at, balloon->grab());
    }
    const QString file = QDir(QCoreApplication::applicationDirPath()).filePath("validation-milestone.png");
    EXPECT_TRUE(shot.save(file));

    // Once filled in, the form passes and the balloon goes.
    QTest::keyClicks(phone->lineEdit(), "13800000000");
    failures = nullptr;
    EXPECT_TRUE(form_->Validate(failures));
    EXPECT_FALSE(shownBalloon());
}

}  // namespace
