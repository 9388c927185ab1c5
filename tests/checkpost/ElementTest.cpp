/*
 * Checks how controls become elements, the uniform view through which validations read a value,
 * select text and find the window to type in. Controls are created on a bare form, wrapped by the
 * global object, then changed through the control and read back through the element.
 */
#include "WidgetApp.h"

#include "checkpost/form/Element.h"
#include "checkpost/model/Global.h"
#include "platform/controls/ControlRegistry.h"
#include "platform/controls/Kinds.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QWidget>

using namespace checkpost;

namespace {

struct Form : ::testing::Test {
    // Declared before the form because a widget needs the application object and must be destroyed
    // before it.
    testsupport::ScopedWidgetApp app;
    QWidget form;
    pw::Ref<pw::controls::IControl> make(const char* progId, const char* name)
    {
        return pw::controls::ControlRegistry::create(QString::fromLatin1(progId), &form, QString::fromLatin1(name));
    }
};

TEST_F(Form, TextAndComboBoxesAreElements)
{
    Global global;
    pw::Ref<pw::controls::IControl> text = make("VB.TextBox", "txtAge");
    pw::Ref<pw::controls::IControl> combo = make("VB.ComboBox", "cboKind");
    pw::Ref<pw::controls::IControl> label = make("VB.Label", "lbl");
    ASSERT_TRUE(text && combo && label);
    // A label has no element, yet a validation can still be made for it, so code using a
    // validation must expect a null element.
    EXPECT_FALSE(global.NewElement(label));
    pw::Ref<Validation> ofLabel = global.NewValidation(label);
    ASSERT_TRUE(ofLabel);
    EXPECT_FALSE(ofLabel->Element());

    pw::Ref<IElement> element = global.NewElement(text);
    ASSERT_TRUE(element);
    auto* box = dynamic_cast<pw::controls::TextBox*>(text.get());
    box->LetText("abc");
    EXPECT_EQ(element->Name(), QStringLiteral("txtAge"));
    EXPECT_EQ(element->Value(), QStringLiteral("abc"));
    EXPECT_EQ(element->hwnd(), box->hWnd());
    EXPECT_EQ(element->hWndEdit(), box->hWnd());
    EXPECT_EQ(element->Object().get(), static_cast<pw::Object*>(text.get()));
    element->SelectAll();
    EXPECT_EQ(box->SelLength(), 3);

    auto* cbo = dynamic_cast<pw::controls::ComboBox*>(combo.get());
    pw::Ref<IElement> comboElement = global.NewElement(combo);
    // Style 0 has an edit window of its own inside the combo box; style 2 has none, which is
    // reported as 0.
    cbo->LetStyle(0);
    EXPECT_NE(comboElement->hWndEdit(), 0);
    EXPECT_NE(comboElement->hWndEdit(), comboElement->hwnd());
    cbo->LetStyle(2);
    EXPECT_EQ(comboElement->hWndEdit(), 0);

    // Validations find the control's element by the control.
    pw::Ref<Validations> list = global.NewValidations();
    // "abc" is not empty but is no number, so the second flag supplies the message.
    list->Add(text, {}, {}, qoNValidateNotNull | qoNValidateMustANum);
    EXPECT_EQ(list->IndexOf(pw::Variant(pw::Ref<pw::Object>(text))), 0);
    QString out;
    EXPECT_FALSE(list->Item(pw::Variant(int32_t(0)))->Validate(out));
    EXPECT_EQ(out, QStringLiteral("该值必须是一个数值！"));
    box->LetText("12");
    // Items are also found by control name, regardless of letter case.
    EXPECT_TRUE(list->Item(pw::Variant(QStringLiteral("TXTAGE")))->Validate(out));
}

}  // namespace
