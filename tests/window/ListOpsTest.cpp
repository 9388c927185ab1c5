// The list operations on adopted combo boxes and list boxes, against the
// widgets' own state, and on handles that name no such window.

#include "WidgetApp.h"

#include "platform/window/AdoptedWidget.h"
#include "platform/window/ListOps.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace pw::window;

namespace {

// Member order matters: the application must exist before a widget is made, the form before its
// children, and both children before they are adopted. The form owns the two raw pointers and
// deletes them with itself.
class ListOps : public ::testing::Test {
protected:
    testsupport::ScopedWidgetApp app;
    QWidget form;
    QComboBox* combo = new QComboBox(&form);
    QListWidget* listBox = new QListWidget(&form);
    Handle comboHandle = AdoptedWidget::adopt(combo)->handle();
    Handle listHandle = AdoptedWidget::adopt(listBox)->handle();
};

// Runs the same steps on a combo box and a list box, which must answer alike. Positions count from
// 0, and -1 stands for a refused position or a failed search.
TEST_F(ListOps, EditAndReadBothKinds)
{
    for (Handle h : {comboHandle, listHandle}) {
        SCOPED_TRACE(h == comboHandle ? "combo box" : "list box");
        EXPECT_EQ(list::append(h, QStringLiteral("alpha")), 0);
        EXPECT_EQ(list::append(h, QStringLiteral("Beta")), 1);
        // Inserting at 1 moves "Beta" to 2, which the searches below rely on. Position 4 is then
        // refused, as the list holds three items and 3 would be its end.
        EXPECT_EQ(list::insert(h, 1, QStringLiteral("中文 \U0001F600")), 1);
        EXPECT_EQ(list::insert(h, 4, QStringLiteral("past")), -1);
        EXPECT_EQ(list::count(h), 3);
        EXPECT_EQ(list::text(h, 1), QStringLiteral("中文 \U0001F600"));
        EXPECT_EQ(list::textLength(h, 0), 5);
        EXPECT_EQ(list::textLength(h, 3), -1);
        EXPECT_EQ(list::text(h, -1), QString());
        // Case is ignored, yet the whole text must match: "BETA" finds "Beta" at 2 while "Bet"
        // finds nothing. The prefix search accepts the shorter "bE".
        EXPECT_EQ(list::findExact(h, QStringLiteral("BETA")), 2);
        EXPECT_EQ(list::findExact(h, QStringLiteral("Bet")), -1);
        EXPECT_EQ(list::findPrefix(h, QStringLiteral("bE")), 2);
        EXPECT_EQ(list::select(h, 2), 2);
        EXPECT_EQ(list::currentIndex(h), 2);
        // Choosing a position that does not exist returns -1 and also drops the earlier choice of
        // 2.
        EXPECT_EQ(list::select(h, 7), -1);
        EXPECT_EQ(list::currentIndex(h), -1);
        // The answer is the number of items left: three less one gives 2. Valid positions are then
        // 0 and 1, so removing 2 fails.
        EXPECT_EQ(list::remove(h, 0), 2);
        EXPECT_EQ(list::remove(h, 2), -1);
        list::clear(h);
        EXPECT_EQ(list::count(h), 0);
    }
    EXPECT_EQ(combo->count(), 0);
    EXPECT_EQ(listBox->count(), 0);
}

TEST_F(ListOps, TheWidgetsShowWhatTheOperationsDid)
{
    combo->setEditable(true);
    combo->setEditText(QStringLiteral("typed"));
    // Left to itself, Qt makes the first item of an empty combo box current and so overwrites the
    // typed text. Append has to leave both the index and the text as they were.
    list::append(comboHandle, QStringLiteral("a"));
    EXPECT_EQ(combo->currentIndex(), -1) << "adding chooses nothing";
    EXPECT_EQ(combo->currentText(), QStringLiteral("typed"));
    list::append(comboHandle, QStringLiteral("b"));
    list::select(comboHandle, 1);
    EXPECT_EQ(combo->currentText(), QStringLiteral("b"));
    // These items bypass the list operations, which shows that the operations read the widget's
    // own state and keep no separate copy.
    listBox->addItems({QStringLiteral("x"), QStringLiteral("y")});
    listBox->setCurrentRow(1);
    EXPECT_EQ(list::currentIndex(listHandle), 1);
    EXPECT_EQ(list::text(listHandle, 0), QStringLiteral("x"));
}

TEST_F(ListOps, AppendAllAddsInOneStepAsAppendDoesEach)
{
    combo->setEditable(true);
    combo->setEditText(QStringLiteral("typed"));
    for (Handle h : {comboHandle, listHandle}) {
        SCOPED_TRACE(h == comboHandle ? "combo box" : "list box");
        // The result is the position of the first item added. An empty batch has none and gives
        // -1, two items in an empty list give 0, and one more after them gives 2.
        EXPECT_EQ(list::appendAll(h, {}), -1);
        EXPECT_EQ(list::appendAll(h, {QStringLiteral("a"), QStringLiteral("中文")}), 0);
        EXPECT_EQ(list::appendAll(h, {QStringLiteral("c")}), 2);
        EXPECT_EQ(list::count(h), 3);
        EXPECT_EQ(list::text(h, 1), QStringLiteral("中文"));
        EXPECT_EQ(list::text(h, 2), QStringLiteral("c"));
        EXPECT_EQ(list::currentIndex(h), -1) << "adding chooses nothing";
    }
    EXPECT_EQ(combo->currentText(), QStringLiteral("typed"));
    EXPECT_EQ(list::appendAll(Handle(0), {QStringLiteral("x")}), -1);
}

TEST_F(ListOps, ListBoxSelections)
{
    listBox->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // A list box limited to one selection answers -1, which differs from the 0 given for a handle
    // that names no list.
    EXPECT_EQ(list::selectedCount(listHandle), -1) << "one selection";
    // The mode has to change before the items are selected; with single selection, selecting the
    // third would drop the first.
    listBox->setSelectionMode(QAbstractItemView::MultiSelection);
    listBox->item(0)->setSelected(true);
    listBox->item(2)->setSelected(true);
    EXPECT_EQ(list::selectedCount(listHandle), 2);
    EXPECT_TRUE(list::isSelected(listHandle, 2));
    EXPECT_FALSE(list::isSelected(listHandle, 1));
    EXPECT_EQ(list::selectedPositions(listHandle), (std::vector<int32_t>{0, 2}));
}

TEST_F(ListOps, HorizontalExtentShowsTheBarPastTheWidth)
{
    // The extent is compared with a width of 100: 50 fits and leaves the bar to Qt, while 500 goes
    // past it and forces the bar to show.
    listBox->resize(100, 80);
    list::setHorizontalExtent(listHandle, 50);
    EXPECT_EQ(listBox->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    list::setHorizontalExtent(listHandle, 500);
    EXPECT_EQ(list::horizontalExtent(listHandle), 500);
    EXPECT_EQ(listBox->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(ListOps, ComboEditWindowAndKeyboardInterface)
{
    EXPECT_EQ(list::editWindow(comboHandle), 0u) << "not editable";
    combo->setEditable(true);
    // Qt creates the line edit when the combo box becomes editable, so a handle exists from here
    // on. It is the line edit's own handle, and the text calls below take it instead of the combo
    // box's.
    const Handle edit = list::editWindow(comboHandle);
    ASSERT_NE(edit, 0u);
    EXPECT_EQ(AdoptedWidget::of(combo->lineEdit())->handle(), edit);
    list::setEditText(edit, QStringLiteral("typed 中文"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("typed 中文"));
    EXPECT_EQ(list::editText(edit), QStringLiteral("typed 中文"));

    list::append(comboHandle, QStringLiteral("a"));
    list::append(comboHandle, QStringLiteral("b"));
    // The form is shown first because the drop-down list opens from a visible combo box.
    form.show();
    EXPECT_FALSE(list::isDroppedDown(comboHandle));
    // With the extended interface on, the Down key opens the list; with it off, Qt's handling
    // moves the selection and the list stays closed.
    list::setExtendedUi(comboHandle, true);
    EXPECT_TRUE(list::extendedUi(comboHandle));
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_TRUE(list::isDroppedDown(comboHandle));
    // Without closing the list here, the last check would still find it open from the first key
    // press.
    combo->hidePopup();
    list::setExtendedUi(comboHandle, false);
    EXPECT_FALSE(list::extendedUi(comboHandle));
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_FALSE(list::isDroppedDown(comboHandle)) << "Qt's own Down moves the selection";
}

// Four handles that name no list: zero, an adopted line edit, a combo box already deleted, and a
// number that belongs to no window here. They must answer as an empty list would, without touching
// a widget.
TEST_F(ListOps, HandlesOfNoListAnswerAsAnEmptyList)
{
    auto* edit = new QLineEdit(&form);
    const Handle other = AdoptedWidget::adopt(edit)->handle();
    auto* closing = new QComboBox(&form);
    // The item makes the later count of 0 meaningful, since a combo box still being read would
    // report 1.
    closing->addItem(QStringLiteral("kept"));
    const Handle closed = AdoptedWidget::adopt(closing)->handle();
    // A deleted child takes itself out of its parent, so the form does not delete it a second
    // time.
    delete closing;
    for (Handle h : {Handle(0), other, closed, Handle(0x7fffffff)}) {
        SCOPED_TRACE(h);
        EXPECT_EQ(list::append(h, QStringLiteral("x")), -1);
        EXPECT_EQ(list::insert(h, 0, QStringLiteral("x")), -1);
        EXPECT_EQ(list::remove(h, 0), -1);
        list::clear(h);
        EXPECT_EQ(list::count(h), 0);
        EXPECT_EQ(list::currentIndex(h), -1);
        EXPECT_EQ(list::select(h, 0), -1);
        // An empty text is a prefix of whatever a list holds, so -1 here comes from there being no
        // items to search.
        EXPECT_EQ(list::findExact(h, QString()), -1);
        EXPECT_EQ(list::findPrefix(h, QString()), -1);
        EXPECT_EQ(list::text(h, 0), QString());
        EXPECT_EQ(list::textLength(h, 0), -1);
        EXPECT_FALSE(list::isDroppedDown(h));
        // This call and setHorizontalExtent return nothing; the test just requires that they come
        // back without harm.
        list::setExtendedUi(h, true);
        EXPECT_EQ(list::editWindow(h), 0u);
        EXPECT_EQ(list::selectedCount(h), 0);
        EXPECT_FALSE(list::isSelected(h, 0));
        EXPECT_TRUE(list::selectedPositions(h).empty());
        list::setHorizontalExtent(h, 10);
    }
    // The line edit is a live widget, so this confirms that appending and inserting through its
    // handle wrote nothing into it.
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(list::editText(other), QString());
}

}  // namespace
