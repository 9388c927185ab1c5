// The skinned looks of combo boxes, check boxes, option buttons, headers,
// progress bars, framed lists and sunken frames, through grab().

#include "SkinTestSupport.h"
#include "platform/skin/SkinManager.h"
#include "platform/skin/SkinPainters.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace pw::skin;
using skintest::hexOf;
using skintest::rgbAt;

namespace {

// Tests build their widgets on the form first and then call attach(), which skins the form with
// its children. The manager is declared before the form, so the form and the widgets it owns are
// destroyed while the manager still exists.
class SkinControlsTest : public ::testing::Test, public skintest::SkinFixtureBase {
protected:
    SkinControlsTest()
    {
        manager.setEnabled(true);
        form.resize(300, 200);
    }
    // A failed ASSERT leaves only this function, not the test that called it, so such a test runs
    // on and reports further failures.
    void attach() { ASSERT_EQ(manager.AttachSkin(&form), 1); }
    // The part of an image at that box.
    static QImage part(const QImage& image, const QRect& box) { return image.copy(box); }
    // QImage's comparison also fails on differing formats, so a painted bitmap is brought to RGB32
    // before it is compared with a part of a grab.
    static QImage rgb32(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

    SkinManager manager;
    QWidget form;
};

// ---- combo boxes

TEST_F(SkinControlsTest, ComboButtonIsPressedWhileTheListIsOpen)
{
    auto* combo = new QComboBox(&form);
    combo->addItems({"one", "two"});
    combo->setGeometry(10, 10, 120, 22);
    attach();
    form.show();
    // The open list is what holds the button pressed. The pointer move that follows would make a
    // closed combo hot.
    combo->showPopup();
    // Whatever the pointer does.
    skintest::sendMouse(combo, QEvent::MouseMove, QPoint(5, 5));
    const QImage image = skintest::grabOf(combo);
    const QRect button = ComboButtonBox(120, 22);
    // The expected picture comes from the painter itself, so this checks which state was drawn and
    // where, not the colours.
    EXPECT_EQ(part(image, button), rgb32(PaintComboButton(*manager.bitmaps(), 22, kPressed, true).image()));
    EXPECT_EQ(manager.state(combo)->oldState, kPressed);
    combo->hidePopup();
}

TEST_F(SkinControlsTest, EditableComboDrawsTheButtonNormalOverTheTextAndHotOverTheButton)
{
    auto* combo = new QComboBox(&form);
    combo->setEditable(true);
    combo->setGeometry(10, 10, 120, 22);
    attach();
    // The moves and sizes a hidden widget keeps for later are told now
    // (a move draws the button normal).
    skintest::grabOf(&form);
    const QRect button = ComboButtonBox(120, 22);
    struct Case {
        QPoint at;
        Qt::MouseButtons buttons;
        int state;
    };
    // The cases feel out the edge of the button's hit area: x 99 and y 1 are still outside, while
    // (101, 2) and (118, 20) are inside. A held left button turns hot into pressed. Each case
    // starts from the state the one before it left.
    for (Case c : {Case{QPoint(110, 10), Qt::NoButton, kHot}, Case{QPoint(20, 10), Qt::NoButton, kNormal},
                   Case{QPoint(101, 2), Qt::LeftButton, kPressed}, Case{QPoint(118, 20), Qt::NoButton, kHot},
                   Case{QPoint(99, 10), Qt::NoButton, kNormal}, Case{QPoint(110, 1), Qt::NoButton, kNormal}}) {
        // A move is caused by no button, so the button argument stays empty. What is held down
        // goes into the last argument.
        skintest::sendMouse(combo, QEvent::MouseMove, c.at, Qt::NoButton, c.buttons);
        EXPECT_EQ(manager.state(combo)->oldState, c.state) << c.at.x() << "," << c.at.y();
        const QImage image = skintest::grabOf(combo);
        // Checks the drawn button as well as the remembered state, since one could change without
        // the other.
        EXPECT_EQ(part(image, button), rgb32(PaintComboButton(*manager.bitmaps(), 22, c.state, true).image()))
            << c.at.x() << "," << c.at.y();
    }
    // A press over the text part leaves the button as it is.
    skintest::sendMouse(combo, QEvent::MouseMove, QPoint(20, 10));
    // The move before this has made the button normal. The press must not turn it pressed, because
    // the text part of an editable combo only takes the caret.
    skintest::sendMouse(combo, QEvent::MouseButtonPress, QPoint(20, 10), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(manager.state(combo)->oldState, kNormal);
    skintest::sendLeave(combo);
    EXPECT_EQ(manager.state(combo)->oldState, kNormal);
}

TEST_F(SkinControlsTest, ThePointerOverAnEditableCombosTextReachesItThroughTheLineEdit)
{
    auto* combo = new QComboBox(&form);
    combo->setEditable(true);
    combo->setGeometry(10, 10, 120, 22);
    QLineEdit* text = combo->lineEdit();
    // Switched off beforehand, so that finding it on after attach() proves that attaching did it.
    // Without tracking, a widget gets moves only while a mouse button is held.
    text->setMouseTracking(false);
    attach();
    skintest::grabOf(&form);
    ASSERT_TRUE(text->hasMouseTracking());
    // The button is made hot first, so that the fall back to normal below is a visible change.
    skintest::sendMouse(combo, QEvent::MouseMove, QPoint(110, 10));
    ASSERT_EQ(manager.state(combo)->oldState, kHot);
    // Sent to the line edit, which covers the text part and takes the pointer's moves there in
    // place of the combo.
    skintest::sendMouse(text, QEvent::MouseMove, QPoint(5, 5));
    EXPECT_EQ(manager.state(combo)->oldState, kNormal);
    manager.DetachSkin(&form);
    // Detaching gives the line edit back the setting it had before attach().
    EXPECT_FALSE(text->hasMouseTracking());
}

TEST_F(SkinControlsTest, DisabledComboHasTheLightFrameAndTheGreyArrow)
{
    auto* combo = new QComboBox(&form);
    combo->addItem("one");
    combo->setGeometry(10, 10, 120, 22);
    combo->setEnabled(false);
    attach();
    const QImage image = skintest::grabOf(combo);
    // The top left and bottom right corners, (0, 0) and (119, 21) of a 120 by 22 combo, both
    // belong to the frame.
    EXPECT_EQ(rgbAt(image, 0, 0), hexOf(kDisabledFrameColour));
    EXPECT_EQ(rgbAt(image, 119, 21), hexOf(kDisabledFrameColour));
    // The arrow's top row, 7 pixels of the grey arrow.
    const QRect button = ComboButtonBox(120, 22);
    // The arrow is centred in the button by the skin's own rounding. Downwards that is (22 - 6) /
    // 2 = 8 rows below the button's top.
    const int ax = button.x() + CenteredOffset(kScrollBarWidth, 6), ay = button.y() + RoundPixel((22 - 6) / 2.0);
    for (int x = 0; x < 7; ++x) EXPECT_EQ(rgbAt(image, ax + x, ay), 0x84A5ACu) << x;
}

TEST_F(SkinControlsTest, ComboFallsBackToNormalWhenItMovesAndWhenThePointerLeaves)
{
    auto* combo = new QComboBox(&form);
    combo->setGeometry(10, 10, 120, 22);
    attach();
    skintest::sendMouse(combo, QEvent::MouseMove, QPoint(20, 10));
    // Point (20, 10) lies over the text part, but a combo that is not editable turns hot wherever
    // the pointer is.
    EXPECT_EQ(manager.state(combo)->oldState, kHot);
    // Shown first, because a hidden widget keeps its move event for later and the state would not
    // change at once.
    form.show();
    combo->move(20, 20);
    EXPECT_EQ(manager.state(combo)->oldState, kNormal);
    // Made hot again, so that the leave has something to reset.
    skintest::sendMouse(combo, QEvent::MouseMove, QPoint(20, 10));
    skintest::sendLeave(combo);
    EXPECT_EQ(manager.state(combo)->oldState, kNormal);
    // The flag has to fall together with the look, or the state would still count the pointer as
    // inside.
    EXPECT_FALSE(manager.state(combo)->mouseFlag);
    form.hide();
}

// ---- check boxes and option buttons

TEST_F(SkinControlsTest, CheckSquaresShowTheirMarksWhereTheRoundingRulePutsThem)
{
    // Built directly, as this test calls the painter without a widget or the manager.
    const SkinBitmaps bitmaps = BuildSkinBitmaps();
    const QImage mark = bitmaps.MarkSkin.image();
    // One square to paint: its height, the kind of mark (1 checked, 2 partially checked) and
    // whether it is enabled, then where the mark is expected and which piece of MarkSkin it is.
    struct Case {
        int cy;
        int check;
        bool enabled;
        QPoint at;    // where the mark lands
        QPoint from;  // the mark in MarkSkin
        QSize size;
    };
    // A mark is centred, and a half is rounded to the even number. In a square 13 high, the 8 high
    // mark starts at (13 - 8) / 2 = 2.5, which gives 2. In one 15 high it starts at 3.5, which
    // gives 4. The 7 by 7 mark needs no rounding: (13 - 7) / 2 = 3. Disabled marks are separate
    // pieces further right in MarkSkin.
    for (Case c : {Case{13, 1, true, {2, 2}, {0, 0}, {9, 8}}, Case{13, 2, true, {3, 3}, {1, 9}, {7, 7}},
                   Case{13, 1, false, {2, 2}, {9, 0}, {9, 8}}, Case{13, 2, false, {3, 3}, {10, 9}, {7, 7}},
                   Case{15, 1, true, {2, 4}, {0, 0}, {9, 8}}}) {
        const QImage square = PaintCheckSquare(bitmaps, 13, c.cy, kNormal, c.check, c.enabled).image();
        for (int y = 0; y < c.size.height(); ++y)
            for (int x = 0; x < c.size.width(); ++x) {
                const uint32_t m = rgbAt(mark, c.from.x() + x, c.from.y() + y);
                // This is the key colour, which is left out when the mark is drawn, so the
                // square's own pixel shows there.
                if (m == 0xFF00FF) continue;
                EXPECT_EQ(rgbAt(square, c.at.x() + x, c.at.y() + y), m) << c.cy << " " << x << "," << y;
            }
        // Nothing of the mark one row above its place.
        EXPECT_EQ(rgbAt(square, c.at.x() + c.size.width() - 1, c.at.y() - 1), 0xFFFFFFu);
        EXPECT_EQ(rgbAt(square, 0, 0), hexOf(c.enabled ? kFrameColour : kDisabledFrameColour));
    }
}

TEST_F(SkinControlsTest, CheckedCheckBoxShowsTheSquareAtItsLeftEdge)
{
    auto* check = new QCheckBox("checked", &form);
    check->setGeometry(10, 10, 100, 21);
    check->setChecked(true);
    attach();
    const QImage image = skintest::grabOf(check);
    // A 13 pixel square in a box 21 high starts at (21 - 13) / 2 = 4.
    const int top = CenteredOffset(21, 13);
    EXPECT_EQ(part(image, QRect(0, top, 13, 13)),
              rgb32(PaintCheckSquare(*manager.bitmaps(), 13, 13, kNormal, 1, true).image()));
    // The box is changed while skinned, and the next grab must already show the other mark without
    // attaching again.
    check->setCheckState(Qt::PartiallyChecked);
    EXPECT_EQ(part(skintest::grabOf(check), QRect(0, top, 13, 13)),
              rgb32(PaintCheckSquare(*manager.bitmaps(), 13, 13, kNormal, 2, true).image()));
}

TEST_F(SkinControlsTest, CheckBoxStatesFollowThePointerAndTheSpaceBar)
{
    auto* check = new QCheckBox("check", &form);
    check->setGeometry(10, 10, 100, 21);
    attach();
    struct Step {
        QEvent::Type type;
        Qt::MouseButtons buttons;
        int state;
    };
    // The order matters, since each step starts from the state the last one left. A move with the
    // left button held counts as pressed even without a press before it, and a release gives
    // normal, not hot, although the pointer is still over the box.
    for (Step st :
         {Step{QEvent::MouseMove, Qt::NoButton, kHot}, Step{QEvent::MouseMove, Qt::LeftButton, kPressed},
          Step{QEvent::MouseButtonRelease, Qt::NoButton, kNormal},
          Step{QEvent::MouseButtonPress, Qt::LeftButton, kPressed}, Step{QEvent::Leave, Qt::NoButton, kNormal}}) {
        if (st.type == QEvent::Leave) {
            skintest::sendLeave(check);
        } else {
            // Only a press or a release has a button that caused it. The step's own field says
            // what is held down afterwards.
            skintest::sendMouse(check, st.type, QPoint(5, 10),
                                st.type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, st.buttons);
        }
        EXPECT_EQ(manager.state(check)->oldState, st.state) << int(st.type);
    }
    // The leave in the last step has put the box back to normal, so the pressed look that follows
    // can come only from the key.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(check, &down);
    EXPECT_EQ(manager.state(check)->oldState, kPressed);
    // Mark 0 is expected because Qt toggles a check box when the space bar is released, not when
    // it goes down.
    EXPECT_EQ(part(skintest::grabOf(check), QRect(0, CenteredOffset(21, 13), 13, 13)),
              rgb32(PaintCheckSquare(*manager.bitmaps(), 13, 13, kPressed, 0, true).image()));
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(check, &up);
    EXPECT_EQ(manager.state(check)->oldState, kNormal);
}

TEST_F(SkinControlsTest, OptionCircleShowsItsDotAndTheParentAtItsCorners)
{
    QPalette p = form.palette();
    // A colour found nowhere in the skin's expected pixels, so the corner check below cannot pass
    // by accident: 10, 200, 30 is 0x0AC81E.
    p.setColor(QPalette::Window, QColor(10, 200, 30));
    form.setPalette(p);
    form.setAutoFillBackground(true);
    auto* option = new QRadioButton("option", &form);
    option->setGeometry(10, 10, 100, 21);
    option->setChecked(true);
    attach();
    // The form is grabbed, not the option button, because the corners of the circle let the parent
    // show through. All positions are therefore the form's and include the button's offset of 10.
    const QImage image = skintest::grabOf(&form);
    const int top = 10 + CenteredOffset(21, 13);
    EXPECT_EQ(rgbAt(image, 10, top), 0x0AC81Eu);  // the key-coloured corner shows the form
    // Column 6 is the middle of the 13 pixel circle, so this is the top of its ring.
    EXPECT_EQ(rgbAt(image, 10 + 6, top), 0x83A6D2u);
    const QImage mark = manager.bitmaps()->MarkSkin.image();
    // The dot is copied from MarkSkin: its pixels (4, 18) and (4, 20) land at (6, 4) and (6, 6) of
    // the circle.
    EXPECT_EQ(rgbAt(image, 10 + 6, top + 4), rgbAt(mark, 4, 18));
    EXPECT_EQ(rgbAt(image, 10 + 6, top + 6), rgbAt(mark, 4, 20));
}

TEST_F(SkinControlsTest, ReleaseOnOneOptionRedrawsItsSiblingsNormal)
{
    auto* first = new QRadioButton("first", &form);
    auto* second = new QRadioButton("second", &form);
    auto* check = new QCheckBox("check", &form);
    first->setGeometry(10, 10, 100, 21);
    second->setGeometry(10, 40, 100, 21);
    check->setGeometry(10, 70, 100, 21);
    first->setChecked(true);
    attach();
    skintest::sendMouse(first, QEvent::MouseMove, QPoint(5, 10));
    // The check box is made hot too, as the release below must reset every button on the same
    // parent, not only the option buttons.
    skintest::sendMouse(check, QEvent::MouseMove, QPoint(5, 10));
    ASSERT_EQ(manager.state(first)->oldState, kHot);
    skintest::sendMouse(second, QEvent::MouseButtonPress, QPoint(6, 10), Qt::LeftButton, Qt::LeftButton);
    // The release does two things: Qt moves the choice from the first option to the second, and
    // the skin sets the siblings back to normal, though no leave was ever sent to them.
    skintest::sendMouse(second, QEvent::MouseButtonRelease, QPoint(6, 10), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(second->isChecked());
    EXPECT_FALSE(first->isChecked());
    for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(second), static_cast<QWidget*>(check)})
        EXPECT_EQ(manager.state(w)->oldState, kNormal);
    const QImage image = skintest::grabOf(first);
    // The centre pixel shows that the picture followed the state: the first option has lost its
    // dot, so it matches the plain circle at the start of OptionSkin.
    EXPECT_EQ(part(image, QRect(0, CenteredOffset(21, 13), 13, 13)).pixel(6, 6),
              rgb32(manager.bitmaps()->OptionSkin.image()).pixel(6, 6));
}

// ---- headers

class SkinHeaderTest : public SkinControlsTest {
protected:
    // Three sections of 50 pixels in a header 200 wide leave x 150 to 199 as bare background. The
    // header is attached here, once its sections have their sizes, so tests of this fixture must
    // not call attach() again.
    SkinHeaderTest()
    {
        model.setColumnCount(3);
        model.setHorizontalHeaderLabels({"A", "B", "C"});
        header = new QHeaderView(Qt::Horizontal, &form);
        header->setModel(&model);
        header->setGeometry(0, 0, 200, 20);
        for (int i = 0; i < 3; ++i) header->resizeSection(i, 50);
        attach();
    }
    // A header view gets its mouse events through its viewport, while the manager keeps the state
    // under the header itself.
    QWidget* viewport() const { return header->viewport(); }
    void move(int x, Qt::MouseButtons buttons = Qt::NoButton)
    {
        skintest::sendMouse(viewport(), QEvent::MouseMove, QPoint(x, 10), Qt::NoButton, buttons);
    }
    // Items that were never redrawn have no entry, and a missing entry counts as normal.
    int look(int i) const
    {
        const auto& looks = manager.state(header)->itemLooks;
        const auto it = looks.find(i);
        return it == looks.end() ? kNormal : it->second;
    }
    // Dereferences without a check, so the header must be attached, which the constructor sees to.
    const SkinState& s() const { return *manager.state(header); }
    QStandardItemModel model;
    // Owned by the form, which deletes it.
    QHeaderView* header = nullptr;
};

TEST_F(SkinHeaderTest, APointerOnABoundaryHitsTheItemBefore)
{
    // The last pixel hit for an item is one past its section: 50 still belongs to item 0 and 150
    // to item 2, while 151 hits nothing and gives -1.
    for (auto [x, item] :
         std::vector<std::pair<int, int>>{{0, 0}, {49, 0}, {50, 0}, {51, 1}, {100, 1}, {150, 2}, {151, -1}}) {
        // Starts each position afresh, so that the index found cannot be left over from the one
        // before.
        skintest::sendLeave(viewport());
        move(x);
        EXPECT_EQ(s().hmIndex, item) << x;
    }
}

TEST_F(SkinHeaderTest, HoverPressDragAndReleaseRedrawAsTheyShould)
{
    move(10);
    EXPECT_EQ(s().hmIndex, 0);
    EXPECT_EQ(look(0), kHot);
    skintest::sendMouse(viewport(), QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
    // hmIndex follows the hovered item and hdIndex the pressed one. Both are 0 now.
    EXPECT_EQ(s().hdIndex, 0);
    EXPECT_EQ(look(0), kPressed);
    // Dragging across the others redraws nothing.
    const auto before = s().itemLooks;
    // Over item 1 and then item 2 with the button held: neither index nor look may change until
    // the release.
    move(60, Qt::LeftButton);
    move(120, Qt::LeftButton);
    EXPECT_EQ(s().itemLooks, before);
    EXPECT_EQ(s().hmIndex, 0);
    skintest::sendMouse(viewport(), QEvent::MouseButtonRelease, QPoint(120, 10), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(s().hdIndex, -1);
    // The release happens at x 120, over item 2, but it is the item that was pressed that turns
    // hot. Only the next move puts this right.
    EXPECT_EQ(look(0), kHot);
    // The next movement: the old item normal, the one under the pointer hot.
    move(121);
    EXPECT_EQ(look(0), kNormal);
    EXPECT_EQ(look(2), kHot);
    EXPECT_EQ(s().hmIndex, 2);
    // What is drawn: item 2 hot, item 0 normal.
    const QImage image = skintest::grabOf(header);
    // Item 2 spans x 100 to 149, so these are its left edge and its middle. The third pixel is the
    // middle of item 0.
    EXPECT_EQ(rgbAt(image, 100, 0), 0xBDE6FDu);
    EXPECT_EQ(rgbAt(image, 125, 0), 0xD3EEFEu);
    EXPECT_EQ(rgbAt(image, 25, 0), 0xEAF5FEu);
}

TEST_F(SkinHeaderTest, LeavingResetsBothIndexesAndDrawsTheHotItemNormal)
{
    move(60);
    // Pressed and then left without a release, so both indexes are set when the leave arrives.
    skintest::sendMouse(viewport(), QEvent::MouseButtonPress, QPoint(60, 10), Qt::LeftButton, Qt::LeftButton);
    skintest::sendLeave(viewport());
    EXPECT_EQ(s().hdIndex, -1);
    EXPECT_EQ(s().hmIndex, -1);
    // Item 1 was drawn pressed by now, and the leave must redraw it as well as forget it.
    EXPECT_EQ(look(1), kNormal);
    EXPECT_FALSE(s().mouseFlag);
}

TEST_F(SkinHeaderTest, ItemsAndTheBackgroundComeFromTheHeaderSkin)
{
    const QImage image = skintest::grabOf(header);
    const QImage strip = manager.bitmaps()->HeaderSkin.image();
    // Column 1 of the strip is stretched over an item's inside, and column 2 makes its right edge,
    // here at x 49.
    EXPECT_EQ(rgbAt(image, 25, 0), rgbAt(strip, 1, 0));
    EXPECT_EQ(rgbAt(image, 25, 19), 0xC0DAF2u);
    EXPECT_EQ(rgbAt(image, 49, 10), rgbAt(strip, 2, 10));
    // Beyond the items, column 1 stretched.
    EXPECT_EQ(rgbAt(image, 180, 0), rgbAt(strip, 1, 0));
    EXPECT_EQ(rgbAt(image, 199, 10), rgbAt(strip, 1, 10));
}

TEST_F(SkinControlsTest, AHeaderWithoutItemsPaintsOnlyItsBackground)
{
    // The model has no columns, so the whole width is background, and every point must match the
    // strip's column 1 in its own row.
    QStandardItemModel empty;
    auto* header = new QHeaderView(Qt::Horizontal, &form);
    header->setModel(&empty);
    header->setGeometry(0, 0, 120, 20);
    attach();
    const QImage image = skintest::grabOf(header);
    const QImage strip = manager.bitmaps()->HeaderSkin.image();
    for (int x : {0, 60, 119})
        for (int y : {0, 10, 19}) EXPECT_EQ(rgbAt(image, x, y), rgbAt(strip, 1, y)) << x << "," << y;
    skintest::sendMouse(header->viewport(), QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    // A press that hits no item must leave the index at -1, since there is no item to draw
    // pressed.
    EXPECT_EQ(manager.state(header)->hdIndex, -1);
}

// ---- progress bars

TEST_F(SkinControlsTest, ProgressBarFillsItsFractionOfTheRange)
{
    struct Case {
        int minimum, maximum, value;
        Qt::Orientation orientation;
    };
    // Each range is exactly half full, so one set of expected pixels serves them all. The ranges
    // differ in start and size to show that neither is taken as fixed.
    for (Case c : {Case{0, 100, 50, Qt::Horizontal}, Case{0, 30000, 15000, Qt::Horizontal},
                   Case{10, 20, 15, Qt::Horizontal}, Case{0, 100, 50, Qt::Vertical}, Case{10, 20, 15, Qt::Vertical}}) {
        QProgressBar bar(&form);
        bar.setOrientation(c.orientation);
        bar.setRange(c.minimum, c.maximum);
        bar.setValue(c.value);
        // The frame takes one pixel at each end, so a length of 102 leaves 100 to fill, and half
        // of that is 50.
        bar.setGeometry(0, 0, c.orientation == Qt::Horizontal ? 102 : 12, c.orientation == Qt::Horizontal ? 12 : 102);
        // The bar is attached by itself, and has to be detached before it goes out of scope at the
        // end of the pass.
        ASSERT_EQ(manager.AttachSkin(&bar), 1);
        const QImage image = skintest::grabOf(&bar);
        const uint32_t fill = hexOf(kProgressBarColour), white = 0xFFFFFF;
        EXPECT_EQ(rgbAt(image, 0, 0), hexOf(kFrameColour));
        if (c.orientation == Qt::Horizontal) {
            EXPECT_EQ(rgbAt(image, 1, 6), fill);
            // Pixels 1 to 50 are filled, and 51 is the first white one.
            EXPECT_EQ(rgbAt(image, 50, 6), fill);
            EXPECT_EQ(rgbAt(image, 51, 6), white) << c.maximum;
        } else {
            // A vertical bar fills from the bottom: rows 100 up to 51 are filled, and row 50 is
            // the first white one.
            EXPECT_EQ(rgbAt(image, 6, 100), fill);
            EXPECT_EQ(rgbAt(image, 6, 51), fill);
            EXPECT_EQ(rgbAt(image, 6, 50), white) << c.maximum;
        }
        manager.DetachSkin(&bar);
    }
}

TEST_F(SkinControlsTest, ProgressBarFractionIsOfItsOwnRange)
{
    // A bar of 10–20 at 15 is half full; 30000 is no part of its reckoning.
    EXPECT_DOUBLE_EQ(ProgressFraction(15, 10, 20), 0.5);
    EXPECT_DOUBLE_EQ(ProgressFraction(15000, 0, 30000), 0.5);
    EXPECT_DOUBLE_EQ(ProgressFraction(50, 0, 100), 0.5);
    // A value below the minimum counts as empty, not as a negative part.
    EXPECT_DOUBLE_EQ(ProgressFraction(9, 10, 20), 0.0);
    // Minimum and maximum are equal here, so there is no range to divide by, and the answer is 0.
    EXPECT_DOUBLE_EQ(ProgressFraction(5, 5, 5), 0.0);
    // A value beyond the maximum is held at 1, so the fill cannot run past the frame.
    EXPECT_DOUBLE_EQ(ProgressFraction(40, 0, 30), 1.0);
}

TEST_F(SkinControlsTest, EmptyProgressBarIsWhite)
{
    auto* bar = new QProgressBar(&form);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setGeometry(0, 0, 102, 12);
    attach();
    const QImage image = skintest::grabOf(bar);
    // The first and the last pixel inside the frame: at value 0 not even one column is filled.
    EXPECT_EQ(rgbAt(image, 1, 6), 0xFFFFFFu);
    EXPECT_EQ(rgbAt(image, 100, 6), 0xFFFFFFu);
}

// ---- frames

TEST_F(SkinControlsTest, SunkenTextBoxFrameIsABlueRingAroundTwoWhiteRings)
{
    auto* text = new QTextEdit(&form);
    text->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    text->setLineWidth(2);
    text->setGeometry(10, 10, 120, 60);
    attach();
    // The two pixels of thickness are the blue ring 0 and the white ring 1. Ring 2 lies just
    // inside them and must be white as well.
    ASSERT_EQ(GetBorderThickness(text).horizontal, 2);
    const QImage image = skintest::grabOf(text);
    // One corner and a point on the top, right and bottom sides, as the ring has to close all the
    // way round.
    for (QPoint at : {QPoint(0, 0), QPoint(60, 0), QPoint(119, 30), QPoint(60, 59)})
        EXPECT_EQ(rgbAt(image, at.x(), at.y()), hexOf(kFrameColour)) << at.x() << "," << at.y();
    for (int ring : {1, 2}) {
        EXPECT_EQ(rgbAt(image, ring, 30), 0xFFFFFFu) << ring;
        // The same rings counted up from the bottom row, 59.
        EXPECT_EQ(rgbAt(image, 60, 59 - ring), 0xFFFFFFu) << ring;
    }
    text->setEnabled(false);
    // Disabled after attaching: the frame's colour is chosen at each painting, so the next grab
    // shows the light one.
    EXPECT_EQ(rgbAt(skintest::grabOf(text), 0, 0), hexOf(kDisabledFrameColour));
}

// A QLineEdit is no QFrame, so it needs a check of its own besides the text box.
TEST_F(SkinControlsTest, LineEditFrameIsFlattenedToo)
{
    auto* edit = new QLineEdit(&form);
    edit->setGeometry(10, 10, 120, 24);
    attach();
    const QImage image = skintest::grabOf(edit);
    EXPECT_EQ(rgbAt(image, 0, 0), hexOf(kFrameColour));
    EXPECT_EQ(rgbAt(image, 60, 23), hexOf(kFrameColour));
    EXPECT_EQ(rgbAt(image, 1, 12), 0xFFFFFFu);
}

}  // namespace
