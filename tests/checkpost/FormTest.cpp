// The form attachment on a form of the control layer's text boxes and
// combo boxes, offscreen: focus tips, grey hints, the key filter (typed and
// committed by an input method), the form's validation and the end of the
// attachment.

#include "FormHarness.h"

#include "checkpost/form/FormValidation.h"
#include "checkpost/model/WindowObjects.h"
#include "platform/window/FakeHost.h"

#include <gtest/gtest.h>

using namespace checkpost;
using pw::widgets::Balloon;

namespace {

using AttachedForm = testsupport::ValidatedForm;
using testsupport::tipText;

TEST_F(AttachedForm, TheDigitsFilterRefusesALetterWithABalloon)
{
    pw::controls::TextBox* age = textBox("txtAge", 10);
    // The fourth argument holds the flags for the finished value and the fifth those for typing.
    // With 0 in the fourth, just the key filter is at work.
    validations->Add(control(age), {}, {}, 0, qoIValidateMustNum);
    attach();
    focus(age);
    QTest::keyClick(age->lineEdit(), 'a');
    // The refused letter never gets into the text; it is not inserted and then removed.
    EXPECT_EQ(age->Text(), QString());
    Balloon* balloon = shownBalloon();
    ASSERT_TRUE(balloon);
    EXPECT_EQ(balloon->text(), QStringLiteral("只能输入 数字"));
    EXPECT_EQ(balloon->title(), QStringLiteral("提示"));
    EXPECT_EQ(balloon->icon(), Balloon::Icon::Information);
    EXPECT_EQ(balloon->point(), rightMiddle(age->lineEdit()));
    EXPECT_EQ(balloon->owner(), &form);

    // Allowed keys pass, and the balloon stays.
    QTest::keyClicks(age->lineEdit(), "1.25");
    // Backspace also arrives as a key press and has to get through the digits filter, or the user
    // could not correct an entry. It takes the 5 off "1.25".
    QTest::keyClick(age->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(age->Text(), QStringLiteral("1.2"));
    EXPECT_TRUE(shownBalloon());
}

TEST_F(AttachedForm, WhatEachFilterRefuses)
{
    struct Case {
        int32_t flags;
        char refused;
        const char* allowed;
        const char* message;
    };
    // Flags add up: a character passes if one of them allows it, and the message lists the allowed
    // kinds. Two pairs are merged in the message: small and capital letters become simply letters,
    // and number with integer becomes number, the wider of the two, so the point is allowed.
    const Case cases[] = {
        {qoIValidateMustNum | qoIValidateMustAlphaLowCase, 'A', "1.a", "只能输入 数字、英文字母（小写）"},
        {qoIValidateMustAlphaUpCase, 'a', "AZ", "只能输入 英文字母（大写）"},
        {qoIValidateMustInt, '.', "09", "只能输入 整数"},
        {qoIValidateMustInt | qoIValidateMustAlphaUpCase, 'z', "9Z", "只能输入 整数、英文字母（大写）"},
        {qoIValidateMustAlphaLowCase | qoIValidateMustAlphaUpCase, '1', "aZ", "只能输入 英文字母"},
        {qoIValidateMustNum | qoIValidateMustInt, 'x', "1.", "只能输入 数字"},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        pw::controls::TextBox* box = textBox(QStringLiteral("txt%1").arg(row), 10 + 30 * row);
        ++row;
        // A new list for each case keeps the boxes of earlier cases out of the new attachment. The
        // assignment in attach() then releases the old attachment, and with it the balloon of the
        // previous refusal, so the check for no balloon below starts clean.
        validations = global.NewValidations();
        validations->Add(control(box), {}, {}, 0, c.flags);
        attach();
        focus(box);
        // The allowed characters are typed first, so the unchanged text after the refused key
        // shows that this key alone was dropped.
        QTest::keyClicks(box->lineEdit(), c.allowed);
        EXPECT_EQ(box->Text(), QString::fromLatin1(c.allowed));
        EXPECT_FALSE(shownBalloon());
        QTest::keyClick(box->lineEdit(), c.refused);
        EXPECT_EQ(box->Text(), QString::fromLatin1(c.allowed));
        ASSERT_TRUE(shownBalloon());
        EXPECT_EQ(shownBalloon()->text(), QString::fromUtf8(c.message));
    }
}

TEST_F(AttachedForm, AnInputMethodsCommitIsFilteredCharacterByCharacter)
{
    pw::controls::TextBox* count = textBox("txtCount", 10);
    validations->Add(control(count), {}, {}, 0, qoIValidateMustInt);
    attach();
    focus(count);
    // The three characters arrive in one event, not as key presses. The filter keeps "12" and
    // drops the "a" instead of refusing the whole commit.
    commit(count->lineEdit(), "12a");
    EXPECT_EQ(count->Text(), QStringLiteral("12"));
    // A refused character is passed on as code 0, which must not end up in the text as a NUL.
    EXPECT_FALSE(count->Text().contains(QChar(0)));
    ASSERT_TRUE(shownBalloon());
    EXPECT_EQ(shownBalloon()->text(), QStringLiteral("只能输入 整数"));
    // Characters announced by the input method are counted until their ordinary message arrives. A
    // count left over would let a later typed key through unfiltered.
    EXPECT_EQ(attachment()->pendingImeChars(), 0);
}

TEST_F(AttachedForm, InputValidatorsSeeTheProspectiveTextAndMayChangeTheKey)
{
    pw::controls::TextBox* code = textBox("txtCode", 10);
    QStringList seen;
    // The key is passed by reference, and what the validator leaves in it is what gets typed. The
    // text argument is built beforehand with the original key: after "a" was changed to "A",
    // typing "b" shows "Ab", and the box then holds "AB". Leaving title and text empty lets the
    // key pass.
    InputValidator upper = [&](pw::Ref<IElement>&, int16_t& key, QString& newText, QString&, QString&) {
        seen << newText;
        if (key >= 'a' && key <= 'z') key = int16_t(key - 'a' + 'A');
    };
    validations->Add(control(code), {}, {}, 0, 0, UserValidators{{}, upper, {}, {}});
    attach();
    focus(code);
    QTest::keyClicks(code->lineEdit(), "ab");
    EXPECT_EQ(code->Text(), QStringLiteral("AB"));
    EXPECT_EQ(seen, (QStringList{"a", "Ab"}));
    EXPECT_FALSE(shownBalloon());

    // The form's input validator runs first; a text it writes refuses with
    // its own title.
    InputValidator refuse = [](pw::Ref<IElement>&, int16_t& key, QString&, QString& title, QString& text) {
        // The comma joins both assignments under the condition. The refusal comes from the text
        // that is written, not from the key, which stays unchanged.
        if (key == 'x') title = "Form", text = "no x";
    };
    // Ends the first attachment before the next is made. Assigned directly, the new one would be
    // set up on the same box while the old one was still attached.
    form_ = nullptr;
    int32_t number = 0;
    form_ = global.NewFormValidation(validations, {}, 0, 0, {}, refuse, number);
    focus(code);
    QTest::keyClick(code->lineEdit(), 'x');
    ASSERT_TRUE(shownBalloon());
    EXPECT_EQ(shownBalloon()->title(), QStringLiteral("Form"));
    EXPECT_EQ(shownBalloon()->text(), QStringLiteral("no x"));
}

TEST_F(AttachedForm, AnImeCharAndItsCharAreFilteredOnce)
{
    // A host that sends WM_IME_CHAR and then the same character's WM_CHAR.
    std::vector<pw::window::Message> reached;
    auto fake = pw::window::FakeHost::create("FakeEdit", QSize(80, 20));
    // Stands for the window's own handling behind the filter and records what gets through to it.
    fake->setOwnProcedure([&](const pw::window::Message& m) {
        reached.push_back(m);
        return 0;
    });
    // Wraps the bare window in an element, since there is no control here from which one could be
    // made.
    pw::Ref<testsupport::WindowElement> element = pw::makeRef<testsupport::WindowElement>(int32_t(fake->handle()));
    validations->Add(element, {}, {}, 0, qoIValidateMustNum);
    attach();
    // The character is filtered here, at the first of its two messages, and the count records that
    // a second one is due.
    fake->sendMessage(pw::window::WM_IME_CHAR, 0x4E2D);
    EXPECT_EQ(attachment()->pendingImeChars(), 1);
    // The matching WM_CHAR uses up the count and is not filtered again; a second pass could show a
    // second balloon for one character.
    fake->sendMessage(pw::window::WM_CHAR, 0x4E2D);
    EXPECT_EQ(attachment()->pendingImeChars(), 0);
    // With the count back at 0, an ordinary key is filtered again and refused.
    fake->sendMessage(pw::window::WM_CHAR, 'a');
    // A refused message is not swallowed: all three reach the window, the refused ones with their
    // character set to 0.
    ASSERT_EQ(reached.size(), 3u);
    EXPECT_EQ(reached[0].wParam, 0);       // refused by the filter
    EXPECT_EQ(reached[1].wParam, 0x4E2D);  // left alone: filtered already
    EXPECT_EQ(reached[2].wParam, 0);
}

TEST_F(AttachedForm, ADropDownListGetsTipsAndValidationButNoFilterOrHint)
{
    // Style 2 has no edit window. The hint text and the digits flag given below therefore have
    // nothing to work on, while the tip and the check of the value do not need one.
    pw::controls::ComboBox* kind = comboBox("cboKind", 10, 2);
    validations->Add(control(kind), tipText("选择类别"), tipText("hint"), qoNValidateNotNull,
                     qoIValidateMustNum);
    attach();
    const int32_t hWnd = kind->hWnd();
    pw::Ref<pw::Object> found;
    // The element is recorded on the combo box's own window, so the attachment does cover this
    // control.
    EXPECT_TRUE(ObjectFromWindowProperty(hWnd, "ElementPtr", found));
    const QImage unfocused = form.grab().toImage();
    EXPECT_EQ(greyPixels(unfocused, kind->comboBox()), 0);
    focus(kind);
    ASSERT_TRUE(shownBalloon());
    EXPECT_EQ(shownBalloon()->text(), QStringLiteral("选择类别"));
    EXPECT_EQ(shownBalloon()->icon(), Balloon::Icon::Information);
    // No key filter: a letter picks no refusal balloon.
    QTest::keyClick(QApplication::focusWidget(), 'x');
    ASSERT_TRUE(shownBalloon());
    EXPECT_EQ(shownBalloon()->text(), QStringLiteral("选择类别"));
    // A null list is allowed: Validate creates one and hands it back through the reference. The
    // combo box has an entry but none is chosen, so the not-empty check fails once.
    pw::Ref<Exceptions> failures;
    EXPECT_FALSE(form_->Validate(failures));
    ASSERT_TRUE(failures);
    EXPECT_EQ(failures->Count(), 1);
}

TEST_F(AttachedForm, TheGreyHintShowsOnlyOnAnEmptyUnfocusedBox)
{
    pw::controls::TextBox* name = textBox("txtName", 10);
    pw::controls::TextBox* other = textBox("txtOther", 50);
    validations->Add(control(name), {}, tipText("请输入姓名"));
    attach();
    // The hint is painted and is not part of the text, so it is looked for as grey pixels in a
    // picture of the form.
    EXPECT_GT(greyPixels(form.grab().toImage(), name->lineEdit()), 0);
    focus(name);
    EXPECT_EQ(greyPixels(form.grab().toImage(), name->lineEdit()), 0);
    QTest::keyClicks(name->lineEdit(), "li");
    focus(other);
    EXPECT_EQ(greyPixels(form.grab().toImage(), name->lineEdit()), 0);
    // The focus stays on the other box. Emptying the text from the program is enough to bring the
    // hint back, without a focus change.
    name->LetText("");
    EXPECT_GT(greyPixels(form.grab().toImage(), name->lineEdit()), 0);
}

TEST_F(AttachedForm, ValidateStopsAtTheFirstFailureInThrowOne)
{
    pw::controls::TextBox* first = textBox("txtFirst", 10);
    pw::controls::TextBox* second = textBox("txtSecond", 50);
    pw::controls::TextBox* third = textBox("txtThird", 90);
    first->LetText("abc");
    // Both boxes would fail, the first for "abc" and the second for being empty. The count of 1
    // further down shows that the run ended at the first.
    validations->Add(control(first), tipText("填数字"), {}, qoNValidateMustANum);
    validations->Add(control(second), {}, {}, qoNValidateNotNull);
    attach();
    // Puts the focus on a box without a validation, so that Validate has to move it. The move
    // would normally show the focus tip, but the failure's text and warning icon must appear
    // instead.
    focus(third);
    pw::Ref<Exceptions> failures = global.NewExceptions(validations);
    EXPECT_FALSE(form_->Validate(failures));
    EXPECT_EQ(failures->Count(), 1);
    EXPECT_TRUE(first->lineEdit()->hasFocus());
    ASSERT_TRUE(shownBalloon());
    EXPECT_EQ(shownBalloon()->text(), QStringLiteral("该值必须是一个数值！"));
    EXPECT_EQ(shownBalloon()->icon(), Balloon::Icon::Warning);
    EXPECT_EQ(shownBalloon()->title(), QStringLiteral("提示"));
    // The whole of "abc" is selected, so that typing replaces the bad value.
    EXPECT_EQ(first->SelLength(), 3);

    // The next focus shows the ordinary focus tip.
    focus(third);
    // The third box has no validation, so entering it hides the balloon and shows no other.
    EXPECT_FALSE(shownBalloon());
    focus(first);
    ASSERT_TRUE(shownBalloon());
    EXPECT_EQ(shownBalloon()->text(), QStringLiteral("填数字"));
    EXPECT_EQ(shownBalloon()->icon(), Balloon::Icon::Information);

    // While it has the focus, the failure shows at once.
    failures = nullptr;
    EXPECT_FALSE(form_->Validate(failures));
    EXPECT_EQ(shownBalloon()->text(), QStringLiteral("该值必须是一个数值！"));
    EXPECT_EQ(shownBalloon()->icon(), Balloon::Icon::Warning);

    // ThrowAll records both.
    failures = global.NewExceptions(validations);
    // The mode belongs to the list, so it must be set before the list is passed in. A list that
    // Validate creates for itself would use the default mode, which stops at the first failure.
    failures->setThrowMode(qoEThrowAll);
    EXPECT_FALSE(form_->Validate(failures));
    EXPECT_EQ(failures->Count(), 2);
}

TEST_F(AttachedForm, AFailureThrownForAControlAndAHiddenElement)
{
    pw::controls::TextBox* shown = textBox("txtShown", 10);
    pw::controls::TextBox* hidden = textBox("txtHidden", 50);
    pw::controls::TextBox* third = textBox("txtThird", 90);
    validations->Add(control(hidden), {}, {}, qoNValidateNotNull);
    validations->Add(control(shown), tipText("focus tip"));
    // The box is empty and marked as not empty, so it would fail if it were visible. The count of
    // 1 below shows that a hidden element adds no failure.
    hidden->LetVisible(false);
    // The form's own validator names the control and not its validation; the attachment has to
    // find the element by the control in order to move the focus and place the balloon.
    Validator byControl = [&](pw::Ref<Exceptions>& oEs) { oEs->Throw(control(shown), "thrown for the control"); };
    int32_t number = 0;
    form_ = global.NewFormValidation(validations, {}, 0, 0, byControl, {}, number);
    focus(third);
    pw::Ref<Exceptions> failures;
    EXPECT_FALSE(form_->Validate(failures));
    ASSERT_EQ(failures->Count(), 1);
    EXPECT_TRUE(shown->lineEdit()->hasFocus());
    ASSERT_TRUE(shownBalloon());
    EXPECT_EQ(shownBalloon()->text(), QStringLiteral("thrown for the control"));
    // The failure was thrown with a text alone, so it has no title and the plain information icon.
    // Failures of the built-in checks carry a title and the warning icon.
    EXPECT_EQ(shownBalloon()->title(), QString());
    EXPECT_EQ(shownBalloon()->icon(), Balloon::Icon::Information);
}

TEST_F(AttachedForm, AllValidHidesTheBalloonAndHandsBackANewList)
{
    pw::controls::TextBox* age = textBox("txtAge", 10);
    validations->Add(control(age), tipText("年龄"), {}, qoNValidateMustAnInt);
    attach();
    focus(age);
    EXPECT_TRUE(shownBalloon());
    // Set by the program, so the focus and the tip's balloon stay as they are until Validate runs.
    age->LetText("12");
    pw::Ref<Exceptions> failures;
    EXPECT_TRUE(form_->Validate(failures));
    ASSERT_TRUE(failures);
    EXPECT_EQ(failures->Count(), 0);
    // The new list is tied to the same validations as the attachment, even though it holds no
    // failure.
    EXPECT_EQ(failures->Lookup().get(), validations.get());
    EXPECT_FALSE(shownBalloon());
}

TEST_F(AttachedForm, ShowTipReachesTheAttachment)
{
    pw::controls::TextBox* age = textBox("txtAge", 10);
    pw::Ref<Validation> v = validations->Add(control(age));
    attach();
    // The validation was added before the attachment existed, and the box was not given the focus
    // here. The call still ends at the attachment's balloon, placed at the middle of the box's
    // right edge.
    v->ShowTip("shown by the program", "Title");
    ASSERT_TRUE(shownBalloon());
    EXPECT_EQ(shownBalloon()->text(), QStringLiteral("shown by the program"));
    EXPECT_EQ(shownBalloon()->title(), QStringLiteral("Title"));
    EXPECT_EQ(shownBalloon()->point(), rightMiddle(age->lineEdit()));
}

TEST_F(AttachedForm, TheAttachmentsEndLeavesNothingBehind)
{
    pw::controls::TextBox* age = textBox("txtAge", 10);
    pw::controls::ComboBox* kind = comboBox("cboKind", 50, 0);
    validations->Add(control(age), {}, {}, 0, qoIValidateMustNum);
    validations->Add(control(kind));
    // Receives a number under which the attachment can be looked up for as long as it lives.
    int32_t number = 0;
    form_ = global.NewFormValidation(validations, {}, 0, 0, {}, {}, number);
    EXPECT_NE(number, 0);
    EXPECT_EQ(ObjectFromNumber(number).get(), form_.get());
    // A combo box of style 0 has a second window for typing, which gets the same two entries as
    // the outer one.
    const int32_t edit = int32_t(kind->editWindow()->handle());
    EXPECT_EQ(windowObjectCount(), 6);  // two on the box, two on each of the combo's windows
    pw::Ref<pw::Object> found;
    EXPECT_TRUE(ObjectFromWindowProperty(edit, "ValidationPtr", found));

    // Drops the reference that keeps the attachment alive. Its end must clear the number, the
    // recorded objects and the window properties, because the windows themselves live on.
    form_ = nullptr;
    EXPECT_FALSE(ObjectFromNumber(number));
    EXPECT_EQ(windowObjectCount(), 0);
    for (int32_t hWnd : {age->hWnd(), kind->hWnd(), edit}) {
        EXPECT_FALSE(pw::window::HostWindow::find(uint32_t(hWnd))->hasProp("ElementPtr"));
        EXPECT_FALSE(ObjectFromWindowProperty(hWnd, "ElementPtr", found));
    }
    // The letter now goes in, so the filter has been taken off the window as well.
    focus(age);
    QTest::keyClick(age->lineEdit(), 'a');
    EXPECT_EQ(age->Text(), QStringLiteral("a"));

    // A window destroyed while attached takes its entries with it.
    attach();
    EXPECT_EQ(windowObjectCount(), 6);
    // Read before the deletion, since the handle is needed afterwards to look up a window that no
    // longer exists.
    const int32_t ageWnd = age->hWnd();
    // Just the two entries of this window go, from 6 to 4; those of the combo box stay. The later
    // end of the attachment has to cope with the missing window.
    delete age->lineEdit();
    EXPECT_EQ(windowObjectCount(), 4);
    EXPECT_FALSE(ObjectFromWindowProperty(ageWnd, "ElementPtr", found));
    EXPECT_FALSE(ObjectFromWindowProperty(0, "ElementPtr", found));
}

}  // namespace

namespace {

TEST_F(AttachedForm, ADropDownComboFiltersItsEditWindow)
{
    pw::controls::ComboBox* kind = comboBox("cboKind", 10, 0);
    // The hint appears on an empty box alone, so the text is cleared before the attachment is
    // made.
    kind->LetText("");
    validations->Add(control(kind), tipText("类别编号"), tipText("编号"), 0, qoIValidateMustInt);
    attach();
    EXPECT_GT(greyPixels(form.grab().toImage(), kind->comboBox()->lineEdit()), 0);
    focus(kind);
    EXPECT_EQ(greyPixels(form.grab().toImage(), kind->comboBox()->lineEdit()), 0);
    ASSERT_TRUE(shownBalloon());
    EXPECT_EQ(shownBalloon()->text(), QStringLiteral("类别编号"));
    // Keys go where the application sends them: to the focus widget.
    QWidget* target = QApplication::focusWidget();
    ASSERT_TRUE(target);
    QTest::keyClicks(target, "1x2");
    EXPECT_EQ(kind->Text(), QStringLiteral("12"));
    ASSERT_TRUE(shownBalloon());
    EXPECT_EQ(shownBalloon()->text(), QStringLiteral("只能输入 整数"));

    // Emptied and left, it shows its hint again.
    kind->LetText("");
    // The box is created after the attachment and has no validation, so it merely takes the focus
    // away from the combo box.
    focus(textBox("txtOther", 60));
    EXPECT_FALSE(shownBalloon());
    EXPECT_GT(greyPixels(form.grab().toImage(), kind->comboBox()->lineEdit()), 0);
}

}  // namespace

namespace {

TEST_F(AttachedForm, HostileCharactersThroughTheKeyFilter)
{
    pw::controls::TextBox* box = textBox("txtNumber", 10);
    pw::controls::TextBox* free = textBox("txtFree", 50);
    validations->Add(control(box), {}, {}, 0, qoIValidateMustNum);
    validations->Add(control(free), {}, tipText("hint"));
    attach();
    struct Case {
        const char* name;
        QString committed;
        QString kept;  // what the digits filter lets through
    };
    // The digits filter accepts ASCII digits alone, so full-width ones are dropped like letters.
    // Each row ends with a character whose fate shows that the filter goes on after a refused
    // unit; in the long one, the x after 20000 digits is the one refused.
    const Case cases[] = {
        {"a NUL", QString(QChar(0)) + u'1', "1"},
        {"lone surrogates", QString(QChar(0xD800)) + u'2' + QChar(0xDC00), "2"},
        {"an ideographic space", QString(QChar(0x3000)) + u'3', "3"},
        {"full-width digits", QString::fromUtf16(u"１２") + u'4', "4"},
        {"a long commit", QString(20000, u'5') + u'x', QString(20000, u'5')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, since a commit is inserted into the existing text.
        box->LetText("");
        focus(box);
        QInputMethodEvent e;
        e.setCommitString(c.committed);
        QApplication::sendEvent(box->lineEdit(), &e);
        EXPECT_EQ(box->Text(), c.kept);
        // The neighbouring box has no filter and must not receive characters refused by this one.
        EXPECT_EQ(free->Text(), QString());
    }
    // Without filter flags every unit goes on as committed (but NUL).
    focus(free);
    QInputMethodEvent e;
    e.setCommitString(QString(QChar(0x3000)) + QString::fromUtf16(u"１"));
    QApplication::sendEvent(free->lineEdit(), &e);
    EXPECT_EQ(free->Text(), QString(QChar(0x3000)) + QString::fromUtf16(u"１"));
    // The first box still holds the digits of the last case, so the commit went to its own target
    // alone.
    EXPECT_EQ(box->Text(), QString(20000, u'5'));
}

}  // namespace
