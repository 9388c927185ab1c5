// The skin manager: attach and detach, the count, the bitmaps' life, and
// the windows caught later.

#include "SkinTestSupport.h"
#include "platform/skin/SkinManager.h"
#include "platform/skin/SkinStyle.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

using namespace pw::skin;
using skintest::rgbAt;

namespace {

// Checks which widgets the skin manager takes on, and that it gives them back as they were.
// Attaching a widget takes in its whole tree: each widget gets a state with a kind, the manager's
// shared style and a place in the count. Detaching or deleting widgets undoes this, and the
// bitmaps exist only while something is skinned. The later tests never attach the window in
// question themselves; they open or activate it and look for a state, which depends on the window
// it came from.
class SkinManagerTest : public ::testing::Test, public skintest::SkinFixtureBase {
protected:
    // Skinning has to be switched on before an attach has any effect; the first test switches it
    // off again.
    SkinManagerTest() { manager.setEnabled(true); }
    // A member, so it outlives the widgets that are local to a test body and sees them destroyed
    // while still skinned.
    SkinManager manager;
};

// A form with containers inside containers.
struct NestedForm {
    QWidget form;
    NestedForm()
    {
        auto* outer = new QGroupBox("outer", &form);
        auto* inner = new QWidget(outer);
        new QPushButton("OK", inner);
        new QLineEdit(inner);
        auto* innerMost = new QGroupBox("inner", inner);
        new QLabel("label", innerMost);
        new QPushButton("Cancel", &form);
        form.resize(200, 150);
    }
    // Counted from the live tree, the search going through all levels: the form itself and the
    // seven widgets made above give 8.
    int widgets() const { return 1 + int(form.findChildren<QWidget*>().size()); }
};

TEST_F(SkinManagerTest, WithSkinningOffBothCallsAnswerZeroAndChangeNothing)
{
    manager.setEnabled(false);
    NestedForm f;
    QStyle* before = f.form.style();
    EXPECT_EQ(manager.AttachSkin(&f.form), 0);
    EXPECT_EQ(f.form.style(), before);
    EXPECT_EQ(manager.SkinnedWindowCount(), 0);
    // A refused attach must not build the bitmaps either.
    EXPECT_FALSE(manager.initialised());
    EXPECT_EQ(manager.DetachSkin(&f.form), 0);
}

TEST_F(SkinManagerTest, NoWidgetAnswersZero)
{
    EXPECT_EQ(manager.AttachSkin(nullptr), 0);
    EXPECT_EQ(manager.DetachSkin(nullptr), 0);
    EXPECT_FALSE(manager.initialised());
}

TEST_F(SkinManagerTest, AttachingTwiceAnswersOneThenZero)
{
    NestedForm f;
    EXPECT_EQ(manager.AttachSkin(&f.form), 1);
    const int count = manager.SkinnedWindowCount();
    // The answer says whether this call changed anything; it is not a number of widgets.
    EXPECT_EQ(manager.AttachSkin(&f.form), 0);
    EXPECT_EQ(manager.SkinnedWindowCount(), count);
    EXPECT_EQ(manager.DetachSkin(&f.form), 1);
    EXPECT_EQ(manager.DetachSkin(&f.form), 0);
}

TEST_F(SkinManagerTest, NestedFormCountsEveryWidgetOnceAndDetachFreesTheBitmaps)
{
    NestedForm f;
    // Taken before the attach, so the expected number owes nothing to the manager.
    const int widgets = f.widgets();
    ASSERT_EQ(manager.AttachSkin(&f.form), 1);
    EXPECT_EQ(manager.SkinnedWindowCount(), widgets);
    EXPECT_TRUE(manager.initialised());
    for (QWidget* w : f.form.findChildren<QWidget*>()) {
        ASSERT_NE(manager.state(w), nullptr) << w->metaObject()->className();
        EXPECT_EQ(w->style(), manager.style());
    }
    EXPECT_EQ(manager.state(&f.form)->kind, SkinKind::Form);
    ASSERT_EQ(manager.DetachSkin(&f.form), 1);
    EXPECT_EQ(manager.SkinnedWindowCount(), 0);
    EXPECT_FALSE(manager.initialised());
    for (QWidget* w : f.form.findChildren<QWidget*>()) {
        EXPECT_EQ(manager.state(w), nullptr);
        // These widgets had no style of their own, so they fall back to the application's.
        EXPECT_EQ(w->style(), QApplication::style());
    }
    // Attaching again after the bitmaps were freed has to build them anew and count the same
    // widgets.
    ASSERT_EQ(manager.AttachSkin(&f.form), 1);
    EXPECT_TRUE(manager.initialised());
    EXPECT_EQ(manager.SkinnedWindowCount(), widgets);
}

TEST_F(SkinManagerTest, AWidgetKeepsTheStyleItHadBeforeTheSkin)
{
    QWidget form;
    auto* button = new QPushButton("OK", &form);
    std::unique_ptr<QStyle> own(QStyleFactory::create("Windows"));
    // setStyle does not take ownership, so the unique_ptr has to keep the style alive until the
    // detach has put it back.
    button->setStyle(own.get());
    manager.AttachSkin(&form);
    EXPECT_EQ(button->style(), manager.style());
    manager.DetachSkin(&form);
    // The former style is restored and not merely cleared, which would leave the button with the
    // application's style.
    EXPECT_EQ(button->style(), own.get());
    EXPECT_EQ(form.style(), QApplication::style());
}

TEST_F(SkinManagerTest, DetachingOneControlLeavesTheRestSkinned)
{
    NestedForm f;
    manager.AttachSkin(&f.form);
    const int count = manager.SkinnedWindowCount();
    // Either push button will do: neither has children, so detaching it takes exactly one off the
    // count.
    auto* button = f.form.findChild<QPushButton*>();
    EXPECT_EQ(manager.DetachSkin(button), 1);
    EXPECT_EQ(manager.SkinnedWindowCount(), count - 1);
    EXPECT_TRUE(manager.initialised());
}

TEST_F(SkinManagerTest, AWidgetDeletedWithoutDetachLeavesTheCount)
{
    NestedForm f;
    manager.AttachSkin(&f.form);
    const int count = manager.SkinnedWindowCount();
    // Deleted directly, so the manager has to notice the destruction by itself and drop the entry.
    delete f.form.findChild<QLineEdit*>();
    EXPECT_EQ(manager.SkinnedWindowCount(), count - 1);
    // A whole skinned form deleted: nothing is left, and the bitmaps go.
    auto* form = new NestedForm;
    manager.AttachSkin(&form->form);
    delete form;
    // The second form added its widgets to the count and took all of them away again. The first
    // form is still skinned, so the bitmaps stay until it is detached below.
    EXPECT_EQ(manager.SkinnedWindowCount(), count - 1);
    manager.DetachSkin(&f.form);
    EXPECT_EQ(manager.SkinnedWindowCount(), 0);
    EXPECT_FALSE(manager.initialised());
}

TEST_F(SkinManagerTest, AMessageBoxOpenedFromASkinnedFormHasSkinnedButtons)
{
    NestedForm f;
    manager.AttachSkin(&f.form);
    f.form.show();
    QMessageBox box(QMessageBox::Information, "title", "text", QMessageBox::Ok | QMessageBox::Cancel, &f.form);
    // show() returns at once where exec() would wait for an answer. The box is never attached
    // here; its skinned parent is what brings it in.
    box.show();
    ASSERT_NE(manager.state(&box), nullptr);
    const auto buttons = box.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2);
    for (QPushButton* b : buttons) {
        ASSERT_NE(manager.state(b), nullptr);
        EXPECT_EQ(manager.state(b)->kind, SkinKind::PushButton);
        EXPECT_TRUE(manager.state(b)->shown);
    }
    box.hide();
}

TEST_F(SkinManagerTest, AWindowOpenedFromAnUnskinnedFormStaysPlain)
{
    QWidget form;
    NestedForm skinned;
    // Some other form is skinned, so the manager is at work, and the box stays plain because of
    // its own parent.
    manager.AttachSkin(&skinned.form);
    form.show();
    QMessageBox box(QMessageBox::Information, "title", "text", QMessageBox::Ok, &form);
    box.show();
    EXPECT_EQ(manager.state(&box), nullptr);
    box.hide();
}

TEST_F(SkinManagerTest, AComboBoxsOpenedListHasTheBlueFrame)
{
    QWidget form;
    auto* combo = new QComboBox(&form);
    combo->addItems({"one", "two", "three"});
    combo->setGeometry(10, 10, 120, 22);
    manager.AttachSkin(&form);
    form.show();
    combo->showPopup();
    // The opened list lives in a top-level window of its own, apart from the form, so the state is
    // looked up on that window and not on the combo box.
    QWidget* list = combo->view()->window();
    ASSERT_NE(list, &form);
    ASSERT_NE(manager.state(list), nullptr);
    EXPECT_EQ(manager.state(list)->kind, SkinKind::FramedList);
    const QImage image = skintest::grabOf(list);
    EXPECT_EQ(rgbAt(image, 0, 0), skintest::hexOf(kFrameColour));
    // The right edge at half height shows that the frame goes round the list and is not just a
    // corner pixel.
    EXPECT_EQ(rgbAt(image, image.width() - 1, image.height() / 2), skintest::hexOf(kFrameColour));
    // Disabled, the frame turns light.
    list->setEnabled(false);
    EXPECT_EQ(rgbAt(skintest::grabOf(list), 0, 0), skintest::hexOf(kDisabledFrameColour));
    combo->hidePopup();
}

TEST_F(SkinManagerTest, TheColourChooserLosesItsCloseButtonButAFormWithItsTitleKeepsIt)
{
    QWidget form;
    manager.AttachSkin(&form);
    form.show();
    QColorDialog chooser(&form);
    // A native dialog would be drawn by the system, with no Qt window whose flags could be
    // examined.
    chooser.setOption(QColorDialog::DontUseNativeDialog);
    chooser.setWindowTitle(QString::fromUtf8("颜色"));
    // It shares the title with the chooser but not the class, so the title alone must not cost a
    // form its close button.
    QDialog programForm(&form);
    programForm.setWindowTitle(QString::fromUtf8("颜色"));
    // The form has to start with the button, or finding it there at the end would prove nothing.
    ASSERT_TRUE(programForm.windowFlags() & Qt::WindowCloseButtonHint);
    chooser.show();
    programForm.show();
    ASSERT_NE(manager.state(&chooser), nullptr);
    ASSERT_NE(manager.state(&programForm), nullptr);
    EXPECT_FALSE(chooser.windowFlags() & Qt::WindowCloseButtonHint);
    ASSERT_NE(chooser.windowHandle(), nullptr);
    // The widget and its native window each hold flags, and the title bar follows the window's, so
    // both are checked.
    EXPECT_FALSE(chooser.windowHandle()->flags() & Qt::WindowCloseButtonHint);
    // QWidget hides a widget when its window flags are set, so a chooser changed while opening has
    // to end up visible all the same.
    EXPECT_TRUE(chooser.isVisible());
    EXPECT_TRUE(programForm.windowFlags() & Qt::WindowCloseButtonHint);
    chooser.hide();
    programForm.hide();
}

TEST_F(SkinManagerTest, AChooserWithAnotherTitleKeepsItsCloseButton)
{
    QWidget form;
    manager.AttachSkin(&form);
    QColorDialog chooser(&form);
    chooser.setOption(QColorDialog::DontUseNativeDialog);
    // The counterpart of the test above: the right class with another title. The chooser is
    // skinned, but its flags are left alone.
    chooser.setWindowTitle("Colour");
    chooser.show();
    ASSERT_NE(manager.state(&chooser), nullptr);
    EXPECT_TRUE(chooser.windowFlags() & Qt::WindowCloseButtonHint);
    chooser.hide();
}

TEST_F(SkinManagerTest, AMenuPoppedUpFromASkinnedFormIsSkinned)
{
    QWidget form;
    manager.AttachSkin(&form);
    QMenu menu(&form);
    menu.addAction("item");
    // popup() returns at once, so the state can be read while the menu is open.
    menu.popup(QPoint(10, 10));
    EXPECT_NE(manager.state(&menu), nullptr);
    menu.hide();
}

TEST_F(SkinManagerTest, AFormActivatedAfterASkinnedWindowIsSkinned)
{
    QWidget skinned, other, third;
    manager.AttachSkin(&skinned);
    for (QWidget* w : {&skinned, &other, &third}) {
        w->resize(50, 50);
        w->show();
    }
    // Being activated is not enough: third is made active before the skinned form is, and stays
    // plain.
    QApplication::setActiveWindow(&third);
    EXPECT_EQ(manager.state(&third), nullptr);
    // The order matters. The skinned form is active directly before other, so other is taken to be
    // opened from it.
    QApplication::setActiveWindow(&skinned);
    QApplication::setActiveWindow(&other);
    EXPECT_NE(manager.state(&other), nullptr);
    EXPECT_EQ(manager.state(&third), nullptr);
}

TEST_F(SkinManagerTest, AWidgetOfAnUnlistedClassIsStillSkinned)
{
    QLineEdit edit;
    EXPECT_EQ(manager.AttachSkin(&edit), 1);
    ASSERT_NE(manager.state(&edit), nullptr);
    EXPECT_EQ(manager.state(&edit)->kind, SkinKind::Form);  // a top-level widget is a form
    QWidget form;
    auto* inner = new QLineEdit(&form);
    manager.AttachSkin(&form);
    // The same class gets another kind as a child: a line edit has no kind of its own, but it is
    // still given a state.
    EXPECT_EQ(manager.state(inner)->kind, SkinKind::Plain);
}

}  // namespace
