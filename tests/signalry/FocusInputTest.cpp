// The input method and Caps Lock a registered control asks for while it has
// the focus: switched on the control's own widget only, put back at
// LostFocus, and never for the rest of the desktop.

#include "signalry/hub/EventCollection.h"

#include "CollectionClient.h"
#include "ControlDriver.h"
#include "WidgetApp.h"

#include "platform/controls/ControlRegistry.h"
#include "platform/desktop/InputMethod.h"

#include <QInputMethodEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <map>

using signalry::EventCollection;
using signalry::ObjectInfo;

namespace {

// Keyboard entries per widget, with every switch logged.
class FakeInputMethods final : public pw::desktop::InputMethodProvider {
public:
    // The second argument is the mode reported for a widget that has been neither switched nor
    // set, so a fresh control needs no entry of its own.
    FakeInputMethods(std::vector<pw::desktop::InputMethodEntry> entries, int32_t initial)
        : entries_(std::move(entries)), initial_(initial)
    {
    }
    std::vector<pw::desktop::InputMethodEntry> entries() const override { return entries_; }
    // The two calls without a widget go to whichever widget has the focus. With none focused the
    // key is a null pointer, which the map takes like any other.
    int32_t active() const override { return active(QApplication::focusWidget()); }
    void activate(int32_t handle) override { activate(QApplication::focusWidget(), handle); }
    int32_t active(const QWidget* widget) const override
    {
        const auto it = active_.find(widget);
        return it == active_.end() ? initial_ : it->second;
    }
    void activate(QWidget* widget, int32_t handle) override
    {
        // Logged whatever mode the widget already holds, so a switch from kPlain to kPlain would
        // count too. An empty log therefore proves that activate was not called at all.
        switches.push_back({widget, handle});
        active_[widget] = handle;
    }
    // Changes a widget's mode without logging it, as if the user had switched by hand. A test can
    // choose the starting mode this way and still compare the whole log.
    void set(const QWidget* widget, int32_t handle) { active_[widget] = handle; }
    std::vector<std::pair<const QWidget*, int32_t>> switches;

private:
    std::vector<pw::desktop::InputMethodEntry> entries_;
    int32_t initial_;
    // Keyed by address alone: the widgets are neither owned nor dereferenced here.
    std::map<const QWidget*, int32_t> active_;
};

constexpr int32_t kPlain = 11, kPinyin = 12, kSecondPlain = 13;

// Two text boxes on one form, with the fake standing in for the desktop's input methods. The
// application is declared first because widgets need it: it is built before the driver's form and
// destroyed after it.
struct FocusFixture {
    testsupport::ScopedWidgetApp app;
    std::shared_ptr<FakeInputMethods> fake;
    testsupport::ControlDriver driver;
    pw::Ref<pw::controls::WindowedControl> text, other;

    explicit FocusFixture(std::vector<pw::desktop::InputMethodEntry> entries =
                              {{kPlain, "English (American)", true}, {kPinyin, "拼音", false}},
                          int32_t initial = kPlain)
        : fake(std::make_shared<FakeInputMethods>(std::move(entries), initial))
    {
        pw::desktop::inputmethod::install(fake);
        text = made("text");
        other = made("other");
        other->Move(0, 40, pw::Variant(100), pw::Variant(20));
        // The focus starts on the other box, so that focusing text later is a real change. Setting
        // the focus on a widget that already has it would send no focus event.
        focus(other);
    }
    // The provider is shared by the whole process, so it must be reset or the next test would meet
    // this fake. The body runs before the members go, so the fake is uninstalled while the
    // controls still exist.
    ~FocusFixture() { pw::desktop::inputmethod::reset(); }

    pw::Ref<pw::controls::WindowedControl> made(const char* name)
    {
        return pw::refCast<pw::controls::WindowedControl>(
            pw::controls::ControlRegistry::create("VB.TextBox", &driver.form(), name));
    }
    // Handles pending events before returning, so that callers can check the result at once. It is
    // static and needs no installed fake, which lets the test of Qt's own provider use it too.
    static void focus(const pw::Ref<pw::controls::WindowedControl>& c)
    {
        c->widget()->setFocus();
        QApplication::processEvents();
    }
    static QString textOf(const pw::Ref<pw::controls::WindowedControl>& c)
    {
        return qobject_cast<QLineEdit*>(c->widget())->text();
    }
};

}  // namespace

TEST(FocusInput, CapsLockTrueTypesUpperCaseUnlessShiftAndEndsWithTheFocus)
{
    FocusFixture f;
    EventCollection c;
    const pw::Ref<ObjectInfo> record = c.Add("t", f.text);
    record->LetCapsLock(true);
    FocusFixture::focus(f.text);
    // With the wish on, Shift alone decides the case, the opposite way round: a and b without it
    // become A and B, and C with it becomes c.
    QTest::keyClicks(f.text->widget(), "ab");
    QTest::keyClick(f.text->widget(), Qt::Key_C, Qt::ShiftModifier);
    EXPECT_EQ(FocusFixture::textOf(f.text), "ABc");

    // Caps Lock pressed in the control flips the case for the rest of its focus.
    QTest::keyClick(f.text->widget(), Qt::Key_CapsLock);
    QTest::keyClicks(f.text->widget(), "d");
    EXPECT_EQ(FocusFixture::textOf(f.text), "ABcd");

    // After LostFocus the keyboard rules again, there and elsewhere.
    FocusFixture::focus(f.other);
    QTest::keyClicks(f.other->widget(), "ef");
    EXPECT_EQ(FocusFixture::textOf(f.other), "ef");
    FocusFixture::focus(f.text);  // the wish holds anew
    // The capital G shows that the flip made by the Caps Lock key ended with the earlier focus.
    // Had it been kept, this letter would stay small like the d.
    QTest::keyClicks(f.text->widget(), "g");
    EXPECT_EQ(FocusFixture::textOf(f.text), "ABcdG");
}

TEST(FocusInput, CapsLockFalseTypesLowerCaseWhenTheLockIsOn)
{
    FocusFixture f;
    EventCollection c;
    ASSERT_TRUE(c.Add("t", f.text));  // CapsLock False by default
    FocusFixture::focus(f.text);
    // The lock is on: the letter arrives upper case without Shift.
    QTest::keyClick(f.text->widget(), 'A');
    // Shift still gives a capital. The case comes from Shift and the wish, not from the letter
    // that arrived: A without Shift becomes a, B with Shift stays B.
    QTest::keyClick(f.text->widget(), Qt::Key_B, Qt::ShiftModifier);
    EXPECT_EQ(FocusFixture::textOf(f.text), "aB");
    // A KeyPress handler sees the letter as it is typed.
    testsupport::CollectionClient client(c);
    QTest::keyClick(f.text->widget(), 'C');
    // The 99 is the code of c. An unchanged C would have given 67, so the letter is lowered before
    // the handler is told of it, not only in the text.
    EXPECT_TRUE(client.lines().contains("KeyPress#22(t, KeyPressEventArgs[99])")) << client.lines().join('\n').toStdString();
}

TEST(FocusInput, TheChineseWishSwitchesTheControlsWidgetAndLostFocusPutsItsModeBack)
{
    FocusFixture f;
    EventCollection c;
    c.LetDefaultChnIMEName("拼音");
    ASSERT_TRUE(c.Add2("t", f.text, signalry::qoIMEChn));
    f.fake->switches.clear();
    FocusFixture::focus(f.text);
    using Switch = std::pair<const QWidget*, int32_t>;
    EXPECT_EQ(f.fake->switches, (std::vector<Switch>{{f.text->widget(), kPinyin}}));
    FocusFixture::focus(f.other);
    // Put back on the control's widget, not on the one that took the focus.
    EXPECT_EQ(f.fake->switches, (std::vector<Switch>{{f.text->widget(), kPinyin}, {f.text->widget(), kPlain}}));
    EXPECT_EQ(f.fake->active(f.other->widget()), kPlain);

    // A wish that already holds switches nothing and puts nothing back.
    f.fake->switches.clear();
    // The widget is already in the wanted mode, set without a log entry. GotFocus then has nothing
    // to switch, and LostFocus must not undo a mode the user chose.
    f.fake->set(f.text->widget(), kPinyin);
    FocusFixture::focus(f.text);
    FocusFixture::focus(f.other);
    EXPECT_TRUE(f.fake->switches.empty());
}

TEST(FocusInput, ThePlainKeyboardsNameMakesTheChineseWishPickTheFirstPlainEntry)
{
    // Starting on kSecondPlain makes the switch visible. Starting on kPlain, the last check would
    // hold even if nothing had been switched.
    FocusFixture f({{kPinyin, "拼音", false}, {kPlain, "Keyboard", true}, {kSecondPlain, "Other", true}},
                   kSecondPlain);
    EventCollection c;
    c.LetDefaultChnIMEName("english (american)");
    ASSERT_TRUE(c.Add2("t", f.text, signalry::qoIMEChn));
    std::vector<QString> names;
    int32_t count = 0;
    c.OutputIMENames(count, names);
    EXPECT_EQ(count, 3);
    // A plain entry is reported under one fixed name, whatever it calls itself, so "Keyboard" and
    // "Other" read alike. The wish above matches that name in any letter case and takes the first
    // such entry, kPlain.
    EXPECT_EQ(names, (std::vector<QString>{"拼音", "English (American)", "English (American)"}));
    FocusFixture::focus(f.text);
    EXPECT_EQ(f.fake->active(f.text->widget()), kPlain);
}

TEST(FocusInput, OutputIMENamesGivesTheEntriesInOrder)
{
    FocusFixture f({{kPinyin, "拼音", false}, {kPlain, "US", true}});
    EventCollection c;
    std::vector<QString> names;
    int32_t count = 0;
    c.OutputIMENames(count, names);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(names, (std::vector<QString>{"拼音", "English (American)"}));
}

TEST(FocusInput, NothingIsPutBackWithoutAGotFocusAndTheSwitchOffStillSwitches)
{
    FocusFixture f;
    EventCollection c;
    pw::Ref<ObjectInfo> record = c.Add2("t", f.text, signalry::qoIMEChn);
    // The name is set after the control was added and still takes effect below, so it is looked up
    // when the focus arrives and not copied at Add2.
    c.LetDefaultChnIMEName("拼音");
    // LostFocus puts back only a mode that a GotFocus has saved. None came before this one, so the
    // log stays empty.
    c.RaiseLostFocus(record);
    EXPECT_TRUE(f.fake->switches.empty());

    // With raising off the client hears nothing, as the last check shows, but the mode is still
    // switched and put back. The two must not hang on the same condition.
    c.LetBeginRaiseEvent(false);
    testsupport::CollectionClient client(c);
    FocusFixture::focus(f.text);
    EXPECT_EQ(f.fake->active(f.text->widget()), kPinyin);
    FocusFixture::focus(f.other);
    EXPECT_EQ(f.fake->active(f.text->widget()), kPlain);
    EXPECT_TRUE(client.lines().isEmpty());
}

TEST(FocusInput, AnObjectRegisteredByNameChangesNothing)
{
    FocusFixture f;
    EventCollection c;
    const auto page = pw::makeRef<testsupport::EventSourceObject>();
    pw::Ref<ObjectInfo> record = c.Add2("page", page, signalry::qoIMEChn);
    ASSERT_TRUE(record);
    record->LetCapsLock(true);
    c.LetDefaultChnIMEName("拼音");
    // Both wishes are set and both events arrive by name, so the empty log shows that a focus
    // event by itself is not enough to switch a mode.
    page->eventSource().raise("gotfocus");
    page->eventSource().raise("LostFocus");
    EXPECT_TRUE(f.fake->switches.empty());
}

TEST(FocusInput, InterleavedFocusEventsOfTwoCollectionsLeaveEachWidgetInItsOwnMode)
{
    FocusFixture f;
    EventCollection first, second;
    first.LetDefaultChnIMEName("拼音");
    second.LetDefaultChnIMEName("拼音");
    ASSERT_TRUE(first.Add2("a", f.text, signalry::qoIMEChn));
    ASSERT_TRUE(second.Add2("b", f.other, signalry::qoIMEEn));
    f.fake->set(f.other->widget(), kPinyin);
    pw::Args none;
    // Raised directly, since real focus changes would not overlap like this: both GotFocus come
    // before either LostFocus. The text goes 11, 12, 11 and the other 12, 11, 12. One saved mode
    // shared by both would be overwritten by the second GotFocus.
    f.text->raiseEvent("GotFocus", none);
    f.other->raiseEvent("GotFocus", none);
    EXPECT_EQ(f.fake->active(f.text->widget()), kPinyin);
    EXPECT_EQ(f.fake->active(f.other->widget()), kPlain);
    f.text->raiseEvent("LostFocus", none);
    f.other->raiseEvent("LostFocus", none);
    EXPECT_EQ(f.fake->active(f.text->widget()), kPlain);
    EXPECT_EQ(f.fake->active(f.other->widget()), kPinyin);
}

TEST(FocusInput, WithQtsProviderAnEnglishControlRefusesTheInputMethodOnlyWhileFocused)
{
    testsupport::ScopedWidgetApp app;
    // No fake is installed here, so the fixture is not used. The reset makes sure that Qt's own
    // provider answers.
    pw::desktop::inputmethod::reset();
    testsupport::ControlDriver driver;
    const auto make = [&](const char* name) {
        return pw::refCast<pw::controls::WindowedControl>(
            pw::controls::ControlRegistry::create("VB.TextBox", &driver.form(), name));
    };
    const auto text = make("text"), other = make("other");
    other->Move(0, 40, pw::Variant(100), pw::Variant(20));
    EventCollection c;
    ASSERT_TRUE(c.Add2("t", text, signalry::qoIMEEn));
    auto* edit = qobject_cast<QLineEdit*>(text->widget());
    // Sends the text an input method would commit straight to the edit, focused or not. The first
    // is dropped while the English wish holds; the second is taken once the focus has left.
    const auto commit = [&](const QString& s) {
        QInputMethodEvent e;
        e.setCommitString(s);
        QApplication::sendEvent(edit, &e);
    };
    FocusFixture::focus(text);
    commit("中");
    EXPECT_EQ(edit->text(), "");
    FocusFixture::focus(other);
    commit("文");
    EXPECT_EQ(edit->text(), "文");
}

// A control of no listed kind arrives through the generic sink by name:
// "gotfocus" in any case switches its widget even with the switch off.
TEST(FocusInput, AGenericControlsFocusEventsSwitchInAnyCaseWithTheSwitchOff)
{
    FocusFixture f;
    const auto control =
        pw::makeRef<testsupport::TestControl>(pw::controls::ControlKind::ActiveX, &f.driver.form(), "x");
    EventCollection c;
    c.LetDefaultChnIMEName("拼音");
    const pw::Ref<ObjectInfo> record = c.Add2("x", control, signalry::qoIMEChn);
    ASSERT_TRUE(record);
    // Pins the kind first, so that the checks below are known to speak of a control that the hub
    // holds as ActiveX.
    EXPECT_EQ(record->GetType(), signalry::qoObjActiveX);
    c.LetBeginRaiseEvent(false);
    testsupport::CollectionClient client(c);
    control->eventSource().raise("gotfocus");
    EXPECT_EQ(f.fake->active(control->widget()), kPinyin);
    control->eventSource().raise("LOSTFOCUS");
    EXPECT_EQ(f.fake->active(control->widget()), kPlain);
    EXPECT_TRUE(client.lines().isEmpty());
}
