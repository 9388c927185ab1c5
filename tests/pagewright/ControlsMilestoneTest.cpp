// Hosted controls on a page window of the real main window: the page
// window's host makes one control of each windowed kind inside its picture
// box through the control registry; the test places and shows them, skins
// them with the program's skin, and drives them as a user would (tab order,
// typing, an input method's commit, a combo-box choice, a tick, Enter for
// the Default button), checking the events the controls raised.

#include "ShellFixture.h"

#include "pagewright/project/pUIHostPic.h"
#include "pagewright/winlib/mSkinner.h"
#include "platform/controls/Kinds.h"
#include "platform/window/WidgetHost.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QTest>

using namespace shelltest;
using namespace pw::controls;

namespace {

QWidget* focused() { return QApplication::focusWidget(); }

// The key goes to whichever widget has the focus at that moment, so the target moves along as Tab
// is pressed.
void keyToFocus(Qt::Key key, const QString& text = {})
{
    QTest::keyClick(focused(), key, Qt::NoModifier);
    Q_UNUSED(text);
}

}  // namespace

TEST(ControlsMilestone, ControlsMadeByThePageWindowsHostTakeTheirUsersInput)
{
    ShellFixture f;
    frmMain& main = f.load();
    // Opened for showing, not for design, so the controls act on input instead of being edited.
    frmPageViewer* viewer = main.ShowPage(ShellFixture::page(QStringLiteral("Controls"), {}, 420, 300), false, true);
    ASSERT_TRUE(ShellFixture::loaded(viewer));
    pagewright::pUIHostPic& host = *viewer->host();

    struct Made {
        const char* progId;
        const char* name;
        QRect at;
    };
    // The order matters: the casts below pick controls by position, and the first six positions
    // are also the tab order. A new kind belongs at the end.
    const Made kinds[] = {
        {"VB.TextBox", "text", {10, 50, 150, 24}},        {"VB.ComboBox", "combo", {10, 80, 150, 24}},
        {"VB.ListBox", "list", {10, 110, 150, 60}},       {"VB.CheckBox", "check", {10, 176, 150, 22}},
        {"VB.OptionButton", "option", {10, 202, 150, 22}}, {"VB.CommandButton", "button", {10, 230, 90, 28}},
        {"VB.PictureBox", "picture", {200, 50, 100, 80}}, {"VB.Label", "label", {200, 140, 150, 20}},
        {"VB.Image", "image", {200, 170, 40, 40}},
    };
    std::vector<pw::Ref<WindowedControl>> controls;
    QStringList log;
    std::vector<int> cookies;
    for (const Made& m : kinds) {
        auto c = pw::refCast<WindowedControl>(host.ApplyControl(QString::fromLatin1(m.progId), QString::fromLatin1(m.name), {}));
        ASSERT_TRUE(c) << m.progId;
        // The host hands controls over hidden, so each must be placed and then shown, or it could
        // not take the focus.
        EXPECT_FALSE(c->Visible());
        EXPECT_EQ(c->widget()->parentWidget(), viewer->picRoot()->widget());
        c->Move(m.at.x(), m.at.y(), pw::Variant(m.at.width()), pw::Variant(m.at.height()));
        c->LetVisible(true);
        const QString name = QString::fromLatin1(m.name);
        // Connected before any property is set, so events raised by the setup are logged too.
        // MouseMove and Paint are left out because they depend on the pointer and on repainting,
        // not on the keys sent. The name is captured by value since it lives for one turn of the
        // loop.
        cookies.push_back(c->eventSource().connect([&log, name](const QString& event, pw::Args& args) {
            if (event == QStringLiteral("MouseMove") || event == QStringLiteral("Paint")) return;
            QStringList parts;
            for (const auto& a : args)
                parts << (a.type() == pw::vt::Boolean ? (a.toBool() ? QStringLiteral("True") : QStringLiteral("False"))
                                                       : a.toString());
            // An event without arguments is logged bare, as text.Change; others list them in
            // brackets, as text.KeyDown(65, 0).
            log << name + '.' + event + (args.empty() ? QString() : '(' + parts.join(QStringLiteral(", ")) + ')');
        }));
        controls.push_back(c);
    }
    auto text = pw::refCast<TextBox>(controls[0]);
    auto combo = pw::refCast<ComboBox>(controls[1]);
    auto list = pw::refCast<ListBox>(controls[2]);
    auto check = pw::refCast<CheckBox>(controls[3]);
    auto option = pw::refCast<OptionButton>(controls[4]);
    auto button = pw::refCast<CommandButton>(controls[5]);
    text->LetFontName(QStringLiteral("宋体"));
    combo->AddItem(QStringLiteral("红"));
    combo->AddItem(QStringLiteral("绿"));
    list->AddItem(QStringLiteral("one"));
    list->AddItem(QStringLiteral("two"));
    check->LetCaption(QStringLiteral("Ticked"));
    option->LetCaption(QStringLiteral("Chosen"));
    button->LetCaption(QStringLiteral("OK"));
    button->LetDefault(true);
    // This is where the log's first entry, label.Change, comes from; the captions and items set
    // before it raise no event.
    pw::refCast<Label>(controls[7])->LetCaption(QStringLiteral("标签"));
    // Tab order: the text box first, then down the form.
    for (int i = 5; i >= 0; --i) controls[size_t(i)]->LetTabIndex(int16_t(i));
    EXPECT_EQ(text->TabIndex(), 0);
    EXPECT_EQ(button->TabIndex(), 5);
    // The program's skin, as it runs with it.
    pagewright::mSkinner::SkinEnabled = true;
    EXPECT_EQ(pagewright::mSkinner::AttachSkin(viewer), 1);

    viewer->activateWindow();
    // A widget gets the keyboard focus only in an active window, and the keys below rely on the
    // focus.
    QApplication::setActiveWindow(viewer->window());
    text->SetFocus();
    QTest::keyClicks(text->widget(), QStringLiteral("ab"));
    // Committed text arrives without key strokes, so the log shows a KeyPress for each character
    // but no KeyDown or KeyUp, and one Change for both together.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("中文"));
    QApplication::sendEvent(text->widget(), &commit);
    keyToFocus(Qt::Key_Tab);
    EXPECT_EQ(focused(), combo->widget());
    // Nothing is chosen in the combo box yet, so Down picks row 0 and raises its Click.
    keyToFocus(Qt::Key_Down);
    keyToFocus(Qt::Key_Tab);
    EXPECT_EQ(focused(), list->widget());
    keyToFocus(Qt::Key_Tab);
    EXPECT_EQ(focused(), check->widget());
    // Space ticks the box, and its Click follows the KeyUp.
    keyToFocus(Qt::Key_Space);
    // The focus stays on the check box, yet the Default button is clicked, between the check box's
    // KeyDown and KeyPress.
    keyToFocus(Qt::Key_Return);

    EXPECT_EQ(text->Text(), QStringLiteral("ab中文"));
    EXPECT_EQ(combo->ListIndex(), 0);
    EXPECT_EQ(check->Value(), 1);
    // Chinese characters are reported as their GBK code in a signed 16-bit number: 中 is 0xD6D0, or
    // 54992, and 54992 - 65536 = -10544; 文 is 0xCEC4, giving -12604. Tab itself leaves no key
    // event, only Validate and LostFocus, then GotFocus on the next control.
    const QStringList expected{
        "label.Change",
        "text.GotFocus",
        "text.KeyDown(65, 0)", "text.KeyPress(97)", "text.Change", "text.KeyUp(65, 0)",
        "text.KeyDown(66, 0)", "text.KeyPress(98)", "text.Change", "text.KeyUp(66, 0)",
        "text.KeyPress(-10544)", "text.KeyPress(-12604)", "text.Change",
        "text.Validate(False)", "text.LostFocus", "combo.GotFocus",
        "combo.KeyDown(40, 0)", "combo.Click", "combo.KeyUp(40, 0)",
        "combo.Validate(False)", "combo.LostFocus", "list.GotFocus",
        "list.Validate(False)", "list.LostFocus", "check.GotFocus",
        "check.KeyDown(32, 0)", "check.KeyPress(32)", "check.KeyUp(32, 0)", "check.Click",
        "check.KeyDown(13, 0)", "button.Click", "check.KeyPress(13)", "check.KeyUp(13, 0)",
    };
    EXPECT_EQ(log.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    // Tab merely passed through the list box, which must not select a row.
    EXPECT_EQ(list->ListIndex(), -1);

    const QImage shot = viewer->window()->grab().toImage();
    EXPECT_TRUE(shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/controls-milestone.png")));
    // The handlers write to the local log, so they are disconnected before it goes out of scope.
    // Controls and cookies were added in the same loop and share their index.
    for (size_t i = 0; i < controls.size(); ++i) controls[i]->eventSource().disconnect(cookies[i]);
    EXPECT_EQ(pagewright::mSkinner::DetachSkin(viewer), 1);
    pagewright::mSkinner::SkinEnabled = false;
}
