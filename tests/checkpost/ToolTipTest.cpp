// The tooltip wrapper over the platform's balloon: tools, the current
// tool, the anchor arithmetic and the one-call show and hide.

#include "WidgetApp.h"

#include "checkpost/tips/ToolTip.h"
#include "platform/Error.h"
#include "platform/widgets/Balloon.h"
#include "platform/window/AdoptedWidget.h"

#include <gtest/gtest.h>

#include <QWidget>

using namespace checkpost;
using pw::widgets::Balloon;
using pw::window::AdoptedWidget;

namespace {

// A form with a tool window at (100, 100) in it, 50 × 20; origin is where
// the tool window's corner lies on the screen.
struct ToolForm : ::testing::Test {
    // Must stay the first member: Qt needs the application to exist before a QWidget is
    // constructed, and members are destroyed in reverse order, so it also outlives the form.
    testsupport::ScopedWidgetApp app;
    QWidget form;
    // Owned by form, which deletes its child widgets.
    QWidget* field = nullptr;
    int32_t formWnd = 0;
    int32_t fieldWnd = 0;
    void SetUp() override
    {
        form.setGeometry(0, 0, 300, 200);
        formWnd = int32_t(AdoptedWidget::adopt(&form)->handle());
        field = new QWidget(&form);
        field->setGeometry(100, 100, 50, 20);
        fieldWnd = int32_t(AdoptedWidget::adopt(field)->handle());
        form.show();
        // Read after show(), once the form has its place on the screen. The expected anchor points
        // are computed from this corner.
        origin = field->mapToGlobal(QPoint(0, 0));
    }
    QPoint origin;
};

// Gives the number of the pw::Error that the call raises, or 0 if it raises none. Exceptions of
// other types pass through and fail the test.
int32_t errorOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const pw::Error& e) {
        return e.number();
    }
    return 0;
}

// Until Register succeeds there is no balloon to act on: setters are dropped without an error and
// getters give 0 or empty values. Enroll does not count the tool either.
TEST_F(ToolForm, NothingHappensBeforeRegister)
{
    QoToolTip tip;
    tip.Enroll(fieldWnd, "text", "title", qoToolTipIconInfo, qoTTBTracking);
    tip.LetActivate(true, qoTTActivateRight);
    EXPECT_EQ(tip.ToolCount(), 0);
    EXPECT_EQ(tip.currentTool(), 0);
    EXPECT_EQ(tip.balloon(), nullptr);
    EXPECT_FALSE(tip.trackActive());
    EXPECT_EQ(tip.Text(), QString());
    EXPECT_EQ(tip.BackColor(), 0);
}

TEST_F(ToolForm, RegisterMakesOneWindowOverTheFirstOwner)
{
    QoToolTip tip;
    EXPECT_FALSE(tip.Register(0));
    // No window has this number. A refused Register leaves the object unregistered, so the valid
    // call below can still succeed.
    EXPECT_FALSE(tip.Register(123456789));
    ASSERT_TRUE(tip.Register(formWnd, qoToolTipBalloon));
    Balloon* first = tip.balloon();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->balloonShaped());
    // A second Register is refused and does not replace the window, so the shape and the owner of
    // the first call stay.
    EXPECT_FALSE(tip.Register(fieldWnd, qoToolTipSimple));
    EXPECT_EQ(tip.balloon(), first);
    EXPECT_EQ(tip.owner(), formWnd);
    EXPECT_EQ(first->owner(), &form);
}

TEST_F(ToolForm, ToolsKeepTheirFirstEnrolment)
{
    QoToolTip tip;
    ASSERT_TRUE(tip.Register(formWnd, qoToolTipBalloon));
    tip.Disenroll();  // no current tool
    EXPECT_EQ(tip.currentTool(), 0);
    EXPECT_EQ(tip.ToolCount(), 0);

    tip.Enroll(fieldWnd, "first", "One", qoToolTipIconWarn, qoTTBTracking);
    // The window is already enrolled, so this text, title and icon are all ignored. LetText is the
    // way to change the text of an enrolled tool.
    tip.Enroll(fieldWnd, "second", "Two", qoToolTipIconInfo, qoTTBTracking);
    EXPECT_EQ(tip.ToolCount(), 1);
    EXPECT_EQ(tip.currentTool(), fieldWnd);
    EXPECT_EQ(tip.Text(), QStringLiteral("first"));
    EXPECT_EQ(tip.balloon()->title(), QStringLiteral("One"));
    EXPECT_EQ(tip.balloon()->icon(), Balloon::Icon::Warning);

    tip.LetText("changed");
    EXPECT_EQ(tip.Text(), QStringLiteral("changed"));
    // The explicit length of 8 keeps the embedded null and the four letters after it in the
    // QString. LetText cuts the text at that null.
    tip.LetText(QString::fromUtf16(u"cut\0here", 8));
    EXPECT_EQ(tip.Text(), QStringLiteral("cut"));

    // A second window becomes the current tool; the first stays enrolled.
    tip.Enroll(formWnd);
    EXPECT_EQ(tip.ToolCount(), 2);
    EXPECT_EQ(tip.Text(), QString());
    // Removes only the current tool, formWnd. The field stays enrolled but does not become current
    // again.
    tip.Disenroll();
    EXPECT_EQ(tip.ToolCount(), 1);
    EXPECT_EQ(tip.currentTool(), 0);
}

// The anchor lies at half the height of the rectangle, so the 50 by 20 tool gives y = 10 with x =
// 0, 25 or 50. LetActivateEx takes left, top, right and bottom: 10, 20, 30, 40 with the right edge
// gives (30, 30). In the absolute case the middle of 20 and 41 is 30.5, which is cut to 30.
TEST_F(ToolForm, AnchorArithmetic)
{
    QoToolTip tip;
    ASSERT_TRUE(tip.Register(formWnd, qoToolTipBalloon));
    tip.Enroll(fieldWnd, "tip", "", qoToolTipIconInfo, qoTTBTracking);

    struct Case {
        const char* name;
        std::function<void()> activate;
        QPoint point;
    };
    // The cases run in order on one tip, and the check after the loop expects the point of the
    // last one, so a new case belongs before it. In that last case -3 / 2 gives -1; rounding down
    // would give -2.
    const Case cases[] = {
        {"custom: absicca is x, ordinate y", [&] { tip.LetActivate(true, qoTTActivateCustom, 200, 100); }, {100, 200}},
        {"left edge", [&] { tip.LetActivate(true, qoTTActivateLeft); }, origin + QPoint(0, 10)},
        {"right edge", [&] { tip.LetActivate(true, qoTTActivateRight); }, origin + QPoint(50, 10)},
        {"centre", [&] { tip.LetActivate(true, qoTTActivateCenter); }, origin + QPoint(25, 10)},
        {"offsets from the tool's corner",
         [&] { tip.LetActivateEx(true, 10, 20, 30, 40, qoTTActivateRight, 0, 0, false); },
         origin + QPoint(30, 30)},
        {"absolute", [&] { tip.LetActivateEx(true, 10, 20, 30, 41, qoTTActivateCenter, 0, 0, true); }, {20, 30}},
        {"halves truncate towards 0", [&] { tip.LetActivateEx(true, 0, 0, -3, -3, qoTTActivateCenter, 0, 0, true); },
         {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.activate();
        EXPECT_EQ(tip.trackPoint(), c.point);
        EXPECT_TRUE(tip.balloon()->tipShown());
        // trackPoint() is what the wrapper remembers and point() is what the balloon was given, so
        // the two must agree.
        EXPECT_EQ(tip.balloon()->point(), c.point);
        EXPECT_EQ(tip.balloon()->text(), QStringLiteral("tip"));
    }

    // Hiding does not move the point.
    tip.LetActivate(false, qoTTActivateLeft);
    EXPECT_FALSE(tip.balloon()->tipShown());
    EXPECT_EQ(tip.trackPoint(), QPoint(-1, -1));

    // A point past 16 bits raises the overflow error.
    EXPECT_EQ(errorOf([&] { tip.LetActivateEx(true, 40000, 0, 40010, 10, qoTTActivateLeft, 0, 0, true); }), 6);
    // Here y is the value out of range: the middle of -40000 and -39990 is -39995, below the
    // 16-bit minimum of -32768. In the line above it is x, with 40000 against a maximum of 32767.
    EXPECT_EQ(errorOf([&] { tip.LetActivateEx(true, 0, -40000, 10, -39990, qoTTActivateLeft, 0, 0, true); }), 6);
}

TEST_F(ToolForm, DelaysAndColours)
{
    QoToolTip tip;
    ASSERT_TRUE(tip.Register(formWnd));
    EXPECT_EQ(tip.Delay(qoTTDlInitial), 500);
    // One value sets all three delays: the initial delay takes it as it is, re-show takes a fifth
    // (200) and auto-pop ten times as much (10000).
    tip.LetDelay(qoTTDlAutoMatic, 1000);
    EXPECT_EQ(tip.Delay(qoTTDlInitial), 1000);
    EXPECT_EQ(tip.Delay(qoTTDlReShow), 200);
    // The auto-pop delay (ten times) no longer fits 16 bits.
    EXPECT_EQ(tip.Delay(qoTTDlAutoPopUp), 10000);
    tip.LetDelay(qoTTDlAutoMatic, 4000);
    // Ten times 4000 is 40000, more than 32767. The error comes when the delay is read; setting it
    // went through.
    EXPECT_EQ(errorOf([&] { tip.Delay(qoTTDlAutoPopUp); }), 6);
    // -1 puts this delay back to its default of 5000, which is ten times the default initial delay
    // of 500 and does not depend on the 4000 set above.
    tip.LetDelay(qoTTDlAutoPopUp, -1);
    EXPECT_EQ(tip.Delay(qoTTDlAutoPopUp), 5000);

    // Red is in the lowest byte of the number, so 0x0000FF reaches the balloon as QColor(255, 0,
    // 0).
    tip.LetBackColor(0x0000FF);
    tip.LetTextColor(int32_t(0x80000008));
    EXPECT_EQ(tip.BackColor(), 0x0000FF);
    // The getter returns the number exactly as it was set, while the balloon receives a resolved
    // colour, here black.
    EXPECT_EQ(tip.TextColor(), int32_t(0x80000008));
    EXPECT_EQ(tip.balloon()->backColor(), QColor(255, 0, 0));
    EXPECT_EQ(tip.balloon()->textColor(), QColor(0, 0, 0));
}

TEST_F(ToolForm, TheStaticTipShowsAndHidesInOneCallEach)
{
    QoToolTipStatic tips;
    // Needs no Register or Enroll beforehand. The field is passed in, but the balloon is owned by
    // the form that contains it. The arguments left out give the information icon and the right
    // edge as anchor.
    tips.ActivateTip(fieldWnd, "shown", "Title");
    ASSERT_TRUE(tips.tip());
    Balloon* balloon = tips.tip()->balloon();
    ASSERT_TRUE(balloon);
    EXPECT_TRUE(tips.shown());
    EXPECT_TRUE(balloon->tipShown());
    EXPECT_TRUE(balloon->balloonShaped());
    EXPECT_EQ(balloon->owner(), &form);
    EXPECT_EQ(balloon->text(), QStringLiteral("shown"));
    EXPECT_EQ(balloon->title(), QStringLiteral("Title"));
    EXPECT_EQ(balloon->icon(), Balloon::Icon::Information);
    EXPECT_EQ(balloon->point(), origin + QPoint(50, 10));
    // The balloon's stem ends at the point.
    EXPECT_TRUE(balloon->mask().contains(balloon->mapFromGlobal(origin + QPoint(50, 10))));

    // Hiding also removes the tool. If it stayed enrolled, the next ActivateTip on this window
    // would keep the old text, as a repeated Enroll does. The balloon itself survives, so the
    // pointer can still be used below.
    tips.DisActivateTip();
    EXPECT_FALSE(tips.shown());
    EXPECT_FALSE(balloon->tipShown());
    EXPECT_EQ(tips.tip()->ToolCount(), 0);

    // With a rectangle: offsets from the window's corner.
    tips.ActivateTip(fieldWnd, "again", {}, qoToolTipIconInfo, qoTTActivateLeft, pw::Variant(int32_t(5)),
                     pw::Variant(int32_t(0)), pw::Variant(int32_t(9)), pw::Variant(int32_t(10)));
    // The rectangle 5, 0, 9, 10 with the left edge as anchor gives x = 5 and y = (0 + 10) / 2 = 5,
    // added to the window's corner.
    EXPECT_EQ(tips.tip()->trackPoint(), origin + QPoint(5, 5));
    // A rectangle with only its first value raises an error. The test accepts any error number.
    EXPECT_NE(errorOf([&] { tips.ActivateTip(fieldWnd, "x", {}, 1, 1, pw::Variant(int32_t(5))); }), 0);
}

}  // namespace
