// Forms of the control layer: their Controls in the order made, found by
// name; a control's type name and Parent; the end of a form and of the
// controls only it held.

#include "ControlDriver.h"
#include "WidgetApp.h"

#include "platform/Dispatch.h"
#include "platform/controls/ControlRegistry.h"
#include "platform/controls/Form.h"
#include "platform/controls/Kinds.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <gtest/gtest.h>

using namespace pw::controls;
using pw::Variant;

namespace {

// The members are built in this order and end in reverse, so the form is released while the
// application object still exists. Qt widgets need that object for their whole life.
class Forms : public ::testing::Test {
protected:
    testsupport::ScopedWidgetApp app;
    pw::Ref<Form> form = pw::makeRef<Form>(QStringLiteral("frmOrder"));
};

TEST_F(Forms, ControlsInTheOrderMadeAndByName)
{
    form->Add(QStringLiteral("VB.TextBox"), QStringLiteral("txtB"));
    auto pic = form->Add(QStringLiteral("VB.PictureBox"), QStringLiteral("picFrame"));
    // The third argument places the check box inside the picture box. It still takes its place in
    // the form's own list, as the third of four entries.
    auto inner = form->Add(QStringLiteral("VB.CheckBox"), QStringLiteral("chkInner"), Variant(pic));
    form->Add(QStringLiteral("VB.Label"), QStringLiteral("lblA"));
    // An unknown type name answers a null reference and adds nothing, which is why the count below
    // is 4 after five calls to Add.
    EXPECT_FALSE(form->Add(QStringLiteral("VB.NoSuchThing"), QStringLiteral("x")));
    auto controls = pw::invoke(pw::Ref<pw::Object>(form), QStringLiteral("Controls"), pw::kPropertyGet).toObject();
    EXPECT_EQ(pw::invoke(controls, QStringLiteral("Count"), pw::kPropertyGet).toLong(), 4);
    QStringList names;
    for (int32_t i = 0; i < 4; ++i)
        names << refCast<IControl>(pw::invoke(controls, QStringLiteral("Item"), pw::kPropertyGet, {Variant(i)}).toObject())
                     ->Name();
    EXPECT_EQ(names, (QStringList{"txtB", "picFrame", "chkInner", "lblA"}));
    // The lookup by name ignores case: "CHKINNER" finds the control added as "chkInner".
    auto found = pw::invoke(controls, QStringLiteral("Item"), pw::kPropertyGet, {Variant("CHKINNER")}).toObject();
    EXPECT_EQ(found.get(), static_cast<pw::Object*>(inner.get()));
    // The valid indexes run from 0 to 3, so 4 is the first one past the end. The numbers reach the
    // list as integers and "nope" as a name.
    for (Variant missing : {Variant("nope"), Variant(int32_t(4)), Variant(int32_t(-1))}) {
        try {
            pw::invoke(controls, QStringLiteral("Item"), pw::kPropertyGet, {missing});
            // Reached only when the call returned without throwing.
            ADD_FAILURE() << "no such control";
        } catch (const pw::Error& e) {
            EXPECT_TRUE(e.number() == 730 || e.number() == pw::err::kSubscriptOutOfRange);
        }
    }
    // The picture box lists what lies in it.
    auto inPic = pw::invoke(pw::Ref<pw::Object>(pic), QStringLiteral("Controls"), pw::kPropertyGet).toObject();
    // Only chkInner counts here. The picture box does not list itself or its siblings.
    EXPECT_EQ(pw::invoke(inPic, QStringLiteral("Count"), pw::kPropertyGet).toLong(), 1);
}

TEST_F(Forms, TypeNameAndParent)
{
    const std::pair<const char*, const char*> rows[] = {
        {"VB.TextBox", "TextBox"},   {"VB.ComboBox", "ComboBox"}, {"VB.CheckBox", "CheckBox"},
        {"VB.OptionButton", "OptionButton"}, {"VB.ListBox", "ListBox"}, {"VB.Label", "Label"},
        {"VB.PictureBox", "PictureBox"},     {"VB.CommandButton", "CommandButton"}, {"VB.Image", "Image"}};
    // Each control in the loop is made inside this picture box, so its Parent shows whether the
    // nesting is looked through up to the form.
    auto pic = form->Add(QStringLiteral("VB.PictureBox"), QStringLiteral("pic"));
    for (auto [progId, typeName] : rows) {
        auto c = form->Add(QString::fromUtf8(progId), QString::fromUtf8(typeName), Variant(pic));
        ASSERT_TRUE(c) << progId;
        pw::Ref<pw::Object> o = c;
        EXPECT_EQ(pw::invoke(o, QStringLiteral("TypeName"), pw::kPropertyGet).toString(), QString::fromUtf8(typeName));
        EXPECT_EQ(pw::invoke(o, QStringLiteral("Parent"), pw::kPropertyGet).toObject().get(),
                  static_cast<pw::Object*>(form.get()))
            << "the form, through the picture box";
    }
    // The frame is built directly from its kind and not through the form's Add, with the form's
    // widget as its parent.
    testsupport::TestControl frame(ControlKind::Frame, form->widget(), QStringLiteral("fra"));
    EXPECT_EQ(frame.TypeName(), QStringLiteral("Frame"));

    // On a window that is no form: the outermost container control.
    QWidget plain;
    // The order of the locals matters at the end: box and outer are released before plain, the
    // widget that outer was made on.
    auto outer = ControlRegistry::create(QStringLiteral("VB.PictureBox"), &plain, QStringLiteral("outer"));
    auto box = ControlRegistry::create(QStringLiteral("VB.TextBox"), outer->widget(), QStringLiteral("box"));
    EXPECT_EQ(refCast<WindowedControl>(box)->Parent().get(), static_cast<pw::Object*>(outer.get()));
    // Around outer there is only a plain widget, neither a form nor a control, so it has no Parent
    // to answer.
    EXPECT_FALSE(refCast<WindowedControl>(outer)->Parent());
}

TEST_F(Forms, TheFormEndsWhatOnlyItHeld)
{
    // This reference keeps the control alive past its form. The next one is a temporary that ends
    // with its statement, so from then on only the form holds txtDropped.
    auto kept = refCast<TextBox>(form->Add(QStringLiteral("VB.TextBox"), QStringLiteral("txtKept")));
    // A QPointer turns null when its widget is deleted, so the end of the widgets can be checked
    // without touching freed memory.
    QPointer<QWidget> dropped = form->Add(QStringLiteral("VB.TextBox"), QStringLiteral("txtDropped"))->widget();
    QPointer<QWidget> window = form->widget();
    kept->LetText(QStringLiteral("last"));
    EXPECT_NE(form->hWnd(), 0);
    // Drops the fixture's reference. The checks follow at once with no event processing between,
    // so the widgets must be deleted here and not by a posted deletion.
    form = nullptr;
    EXPECT_FALSE(window);
    EXPECT_FALSE(dropped);
    EXPECT_TRUE(kept->detached());
    // The text must outlast the detach, so the control has to answer it without its window.
    EXPECT_EQ(kept->Text(), QStringLiteral("last"));
    EXPECT_FALSE(kept->Parent());
}

TEST_F(Forms, UnloadEmptiesTheList)
{
    form->Add(QStringLiteral("VB.TextBox"), QStringLiteral("a"));
    // After Unload the form object still lives, but its list is empty, Add answers null and the
    // handle is 0.
    form->Unload();
    EXPECT_EQ(form->Controls()->Count(), 0);
    EXPECT_FALSE(form->Add(QStringLiteral("VB.TextBox"), QStringLiteral("b")));
    EXPECT_EQ(form->hWnd(), 0);
}

}  // namespace

namespace {

// A text box without a length limit keeps whatever the program sets in it.
TEST_F(Forms, ALongTextSetStaysWhole)
{
    auto box = refCast<TextBox>(form->Add(QStringLiteral("VB.TextBox"), QStringLiteral("txtLong")));
    // That is 4,194,304 characters. A QLineEdit cuts its text at 32,767 by default, so both size
    // checks fail unless the control has raised that limit.
    const QString big(4 * 1024 * 1024, u'y');
    box->LetText(big);
    EXPECT_EQ(box->Text().size(), big.size());
    EXPECT_EQ(box->lineEdit()->text().size(), big.size());
    box->LetMaxLength(5);
    EXPECT_EQ(box->Text().size(), big.size()) << "a limit set later stops typing only";
}

}  // namespace

namespace {

// A list changed through its widget (the window layer's list operations do
// so) is the list the control answers, also once the widget is gone.
TEST_F(Forms, ListsChangedThroughTheirWidgetsAnswerTheirEntries)
{
    auto combo = refCast<ComboBox>(form->Add(QStringLiteral("VB.ComboBox"), QStringLiteral("cbo")));
    auto list = refCast<ListBox>(form->Add(QStringLiteral("VB.ListBox"), QStringLiteral("lst")));
    combo->comboBox()->addItem(QStringLiteral("x"));
    combo->comboBox()->insertItem(0, QStringLiteral("w"));
    // The entries go x, then w x, then w x y, and the rename of row 1 gives w X y. Changes through
    // the widget and through the control mix in one order.
    combo->AddItem(QStringLiteral("y"));
    combo->comboBox()->setItemText(1, QStringLiteral("X"));
    EXPECT_EQ(combo->ListCount(), 3);
    EXPECT_EQ(QStringList({combo->List(0), combo->List(1), combo->List(2)}), QStringList({"w", "X", "y"}));
    combo->comboBox()->removeItem(0);
    EXPECT_EQ(combo->ListCount(), 2);
    // With w removed the entries are X and y, so index 1 is y.
    combo->LetListIndex(1);
    EXPECT_EQ(combo->Text(), QStringLiteral("y"));

    list->listWidget()->addItem(QStringLiteral("a"));
    list->AddItem(QStringLiteral("b"));
    list->listWidget()->insertItem(0, QStringLiteral("first"));
    EXPECT_EQ(list->ListCount(), 3);
    EXPECT_EQ(list->List(0), QStringLiteral("first"));
    list->LetStyle(1);
    // The entries are now first, a and b, so index 2 ticks b. Once row 0 is taken out, b and its
    // tick stand at index 1.
    list->LetSelected(2, true);
    EXPECT_TRUE(list->Selected(2));
    // takeItem hands the item over to the caller, who must delete it.
    delete list->listWidget()->takeItem(0);
    EXPECT_EQ(list->ListCount(), 2);
    EXPECT_TRUE(list->Selected(1)) << "the ticks move with their entries";
    list->listWidget()->clear();
    EXPECT_EQ(list->ListCount(), 0);
    // One entry goes in after the clear, so that the last count can tell kept entries from a list
    // that is merely empty.
    list->listWidget()->addItem(QStringLiteral("kept"));
    EXPECT_EQ(list->ListCount(), 1);

    combo->Remove();
    list->Remove();
    // Deletions posted with deleteLater wait for an event loop, and none runs here. Delivering
    // them by hand makes the widgets end before the checks that follow.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(combo->ListCount(), 2);
    EXPECT_EQ(combo->List(1), QStringLiteral("y"));
    EXPECT_EQ(list->ListCount(), 1) << "the widget's end leaves the last entries";
}

}  // namespace
