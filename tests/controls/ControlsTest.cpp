#include "../platform/MetafileWriter.h"
#include "ControlDriver.h"
#include "MemoryGrowth.h"
#include "RecordingListener.h"
#include "PictureFiles.h"
#include "TestFiles.h"
#include "WidgetApp.h"

#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"
#include "platform/OleColor.h"
#include "platform/controls/ControlEvents.h"
#include "platform/controls/ControlRegistry.h"
#include "platform/controls/Kinds.h"
#include "platform/controls/LoadPicture.h"
#include "platform/controls/MoreKinds.h"
#include "platform/controls/StyleHold.h"
#include "platform/skin/SkinKind.h"
#include "platform/skin/SkinManager.h"
#include "platform/window/AdoptedWidget.h"
#include "platform/window/Messages.h"
#include "platform/window/WidgetHost.h"

#include <QCheckBox>
#include <QFile>
#include <QTemporaryDir>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <sys/stat.h>
#include <limits>

using namespace pw;
using namespace pw::controls;
using testsupport::ControlDriver;
using testsupport::RecordingListener;

namespace {

class Controls : public ::testing::Test {
protected:
    testsupport::ScopedWidgetApp app;
    ControlDriver driver;

    Ref<IControl> make(const QString& progId, const QString& name = QStringLiteral("c1"))
    {
        Ref<IControl> c = ControlRegistry::create(progId, &driver.form(), name);
        EXPECT_TRUE(c) << progId.toStdString();
        return c;
    }
    template <class T>
    Ref<T> make(const QString& progId, const QString& name = QStringLiteral("c1"))
    {
        return refCast<T>(make(progId, name));
    }
};

Variant get(IControl& c, const QString& name, Args args = {})
{
    return invoke(c, name, kPropertyGet, args);
}

void let(IControl& c, const QString& name, Variant value, Args index = {})
{
    index.push_back(std::move(value));
    invoke(c, name, kPropertyLet, index);
}

int32_t errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Error& e) {
        return e.number();
    }
    return 0;
}

}  // namespace

TEST_F(Controls, EveryProgIdMakesItsKindInAnyLetterCase)
{
    const std::pair<const char*, ControlKind> rows[] = {
        {"VB.TextBox", ControlKind::TextBox},           {"vb.combobox", ControlKind::ComboBox},
        {"VB.LISTBOX", ControlKind::ListBox},           {"Vb.PictureBox", ControlKind::PictureBox},
        {"VB.CommandButton", ControlKind::CommandButton}, {"vb.checkbox", ControlKind::CheckBox},
        {"VB.OptionButton", ControlKind::OptionButton}, {"vB.lAbEl", ControlKind::Label},
        {"VB.Image", ControlKind::Image},               {"VB.TIMER", ControlKind::Timer},
        {"vb.frame", ControlKind::Frame},               {"VB.HScrollBar", ControlKind::HScrollBar},
        {"VB.VScrollBar", ControlKind::VScrollBar},     {"VB.DriveListBox", ControlKind::DriveListBox},
        {"VB.DirListBox", ControlKind::DirListBox},     {"VB.FileListBox", ControlKind::FileListBox},
        {"VB.Shape", ControlKind::Shape},               {"VB.Line", ControlKind::Line},
        {"VB.Data", ControlKind::Data},
    };
    for (const auto& [progId, kind] : rows) {
        Ref<IControl> c = make(QString::fromLatin1(progId), QStringLiteral("named"));
        ASSERT_TRUE(c) << progId;
        EXPECT_EQ(c->kind(), kind) << progId;
        EXPECT_EQ(c->Name(), QStringLiteral("named"));
        if (kind != ControlKind::Timer) {
            EXPECT_EQ(c->widget()->parentWidget(), &driver.form()) << progId;
            EXPECT_TRUE(c->window()) << progId;
        }
    }
    EXPECT_FALSE(ControlRegistry::create(QStringLiteral("VB.OLE"), &driver.form(), QStringLiteral("x")));
    EXPECT_FALSE(ControlRegistry::create(QStringLiteral("Shell.Application"), &driver.form(), QStringLiteral("x")));
    EXPECT_FALSE(ControlRegistry::find(QStringLiteral("")));
    EXPECT_TRUE(ControlRegistry::find(QStringLiteral("vb.textbox")));
}

// A host that places a control before showing it asks for it hidden: it
// stays hidden when its container shows, and shows once asked.
TEST_F(Controls, AControlMadeHiddenWaitsForItsHost)
{
    for (const char* progId : {"VB.TextBox", "VB.ComboBox", "VB.ListBox", "VB.CommandButton", "VB.PictureBox"}) {
        SCOPED_TRACE(progId);
        driver.form().hide();
        auto c = refCast<WindowedControl>(
            ControlRegistry::create(QString::fromLatin1(progId), &driver.form(), QStringLiteral("hidden"), false));
        ASSERT_TRUE(c);
        EXPECT_FALSE(c->Visible());
        driver.form().show();
        EXPECT_FALSE(c->widget()->isVisible());
        c->LetVisible(true);
        EXPECT_TRUE(c->widget()->isVisible());
        // The next control made as usual shows at once.
        auto next = refCast<WindowedControl>(
            ControlRegistry::create(QString::fromLatin1(progId), &driver.form(), QStringLiteral("shown")));
        EXPECT_TRUE(next->Visible());
        EXPECT_TRUE(next->widget()->isVisible());
        c->Remove();
        next->Remove();
    }
}

TEST_F(Controls, RemoveHidesTheControlAndTakesItOffItsContainer)
{
    auto c = make(QStringLiteral("VB.TextBox"));
    QPointer<QWidget> w = c->widget();
    c->Remove();
    EXPECT_TRUE(c->detached());
    EXPECT_FALSE(c->widget());
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->isVisible());
    EXPECT_NE(w->parentWidget(), &driver.form());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
}

TEST_F(Controls, PropertiesReadBackAndShowOnTheWidget)
{
    struct Row {
        const char* progId;
        const char* property;
        Variant value;
    };
    const Row rows[] = {
        {"VB.TextBox", "Text", "hello"},          {"VB.TextBox", "Locked", true},
        {"VB.TextBox", "MaxLength", 5},           {"VB.TextBox", "Alignment", int16_t(2)},
        {"VB.TextBox", "PasswordChar", "*"},      {"VB.TextBox", "RightToLeft", true},
        {"VB.TextBox", "BackColor", int32_t(0x8000000F)}, {"VB.TextBox", "ForeColor", int32_t(0xFF)},
        {"VB.TextBox", "FontName", "宋体"},       {"VB.TextBox", "FontSize", 12.0f},
        {"VB.TextBox", "FontBold", true},         {"VB.TextBox", "FontItalic", true},
        {"VB.TextBox", "FontUnderline", true},    {"VB.TextBox", "FontStrikethru", true},
        {"VB.TextBox", "Enabled", false},         {"VB.TextBox", "Visible", false},
        {"VB.TextBox", "TabStop", false},         {"VB.TextBox", "Tag", "tag"},
        {"VB.TextBox", "ToolTipText", "tip"},     {"VB.TextBox", "Left", 10},
        {"VB.TextBox", "Top", 20},                {"VB.TextBox", "Width", 120},
        {"VB.TextBox", "Height", 24},             {"VB.ComboBox", "Style", int16_t(2)},
        {"VB.ComboBox", "Locked", true},          {"VB.ComboBox", "Text", "typed"},
        {"VB.ListBox", "Appearance", int16_t(0)}, {"VB.ListBox", "Style", int16_t(1)},
        {"VB.PictureBox", "Appearance", int16_t(0)}, {"VB.PictureBox", "BorderStyle", int16_t(0)},
        {"VB.PictureBox", "AutoRedraw", true},    {"VB.CommandButton", "Caption", "OK"},
        {"VB.CommandButton", "Default", true},    {"VB.CommandButton", "Cancel", true},
        {"VB.CheckBox", "Caption", "tick"},       {"VB.CheckBox", "Value", int16_t(2)},
        {"VB.CheckBox", "Appearance", int16_t(0)}, {"VB.OptionButton", "Caption", "one"},
        {"VB.OptionButton", "Value", true},       {"VB.Label", "Caption", "label"},
        {"VB.Label", "Alignment", int16_t(1)},    {"VB.Label", "BackStyle", int16_t(0)},
        {"VB.Image", "Stretch", true},            {"VB.Timer", "Interval", 250},
        {"VB.Timer", "Enabled", false},
    };
    for (const Row& row : rows) {
        const QString progId = QString::fromLatin1(row.progId);
        auto c = make(progId);
        const QString property = QString::fromUtf8(row.property);
        let(*c, property, row.value);
        const Variant back = get(*c, property);
        EXPECT_EQ(back.toString(), row.value.toString()) << row.progId << "." << row.property;
    }
}

TEST_F(Controls, TheWidgetShowsWhatWasLet)
{
    auto text = make<TextBox>(QStringLiteral("VB.TextBox"));
    text->LetLocked(true);
    text->SetFocus();
    ControlDriver::type(*text, QStringLiteral("abc"));
    EXPECT_EQ(text->Text(), QString());
    text->LetLocked(false);
    text->LetMaxLength(5);
    ControlDriver::type(*text, QStringLiteral("abcdefg"));
    EXPECT_EQ(text->Text(), QStringLiteral("abcde"));
    text->LetPasswordChar(QStringLiteral("*"));
    EXPECT_EQ(text->lineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_NE(text->lineEdit()->displayText(), QStringLiteral("abcde"));
    text->LetAlignment(2);
    EXPECT_TRUE(text->lineEdit()->alignment() & Qt::AlignRight);
    text->LetBackColor(int32_t(0x8000000F));
    const uint32_t face = *translateOleColor(0x8000000F);
    EXPECT_EQ(text->lineEdit()->palette().color(QPalette::Base),
              QColor(int(face & 0xFF), int((face >> 8) & 0xFF), int((face >> 16) & 0xFF)));
    text->LetVisible(false);
    EXPECT_FALSE(text->widget()->isVisible());
    text->LetEnabled(false);
    EXPECT_FALSE(text->widget()->isEnabled());
    text->LetFontSize(14);
    EXPECT_DOUBLE_EQ(text->widget()->font().pointSizeF(), 14);

    auto check = make<CheckBox>(QStringLiteral("VB.CheckBox"));
    check->LetValue(2);
    EXPECT_EQ(check->checkBox()->checkState(), Qt::PartiallyChecked);

    auto one = make<OptionButton>(QStringLiteral("VB.OptionButton"), QStringLiteral("one"));
    auto two = make<OptionButton>(QStringLiteral("VB.OptionButton"), QStringLiteral("two"));
    one->LetValue(true);
    two->LetValue(true);
    EXPECT_FALSE(one->Value());
    EXPECT_FALSE(one->radioButton()->isChecked());
    EXPECT_TRUE(two->radioButton()->isChecked());
    two->LetValue(false);
    EXPECT_FALSE(two->radioButton()->isChecked());

    auto combo = make<ComboBox>(QStringLiteral("VB.ComboBox"));
    combo->AddItem(QStringLiteral("a"));
    combo->AddItem(QStringLiteral("b"));
    combo->AddItem(QStringLiteral("first"), Variant(0));
    EXPECT_EQ(combo->ListCount(), 3);
    EXPECT_EQ(combo->comboBox()->itemText(0), QStringLiteral("first"));
    EXPECT_EQ(combo->List(2), QStringLiteral("b"));
    EXPECT_EQ(combo->List(7), QString());
    combo->RemoveItem(0);
    EXPECT_EQ(combo->comboBox()->count(), 2);

    auto list = make<ListBox>(QStringLiteral("VB.ListBox"));
    list->AddItem(QStringLiteral("x"));
    list->AddItem(QStringLiteral("y"));
    EXPECT_EQ(list->listWidget()->count(), 2);
    EXPECT_EQ(list->listWidget()->item(1)->text(), QStringLiteral("y"));
    list->LetStyle(1);
    EXPECT_TRUE(list->listWidget()->item(0)->flags() & Qt::ItemIsUserCheckable);

    auto button = make<CommandButton>(QStringLiteral("VB.CommandButton"));
    button->LetCaption(QStringLiteral("Go"));
    EXPECT_EQ(button->button()->text(), QStringLiteral("Go"));
    auto label = make<Label>(QStringLiteral("VB.Label"));
    label->LetCaption(QStringLiteral("Caption"));
    EXPECT_EQ(label->label()->text(), QStringLiteral("Caption"));
    label->Move(5, 6, Variant(70), Variant(20));
    EXPECT_EQ(label->widget()->geometry(), QRect(5, 6, 70, 20));
    EXPECT_EQ(label->Width(), 70);
}

TEST_F(Controls, AStyleHoldKeepsFontAndColoursFromTheWidgetUntilTheLastHoldEnds)
{
    auto text = make<TextBox>(QStringLiteral("VB.TextBox"));
    const QFont before = text->widget()->font();
    const QColor baseBefore = text->widget()->palette().color(QPalette::Base);
    {
        StyleHold outer(*text);
        {
            StyleHold inner(*text);
            text->LetFontSize(17);
            text->LetFontBold(true);
            text->LetBackColor(0x0000FF);  // red (BGR)
            EXPECT_EQ(errorOf([&] { text->LetForeColor(int32_t(0x90000000)); }), err::kInvalidPropertyValue);
            text->LetText(QStringLiteral("typed"));  // other lets go through
        }
        // Only the last hold lets go.
        EXPECT_EQ(text->widget()->font(), before);
        EXPECT_EQ(text->widget()->palette().color(QPalette::Base), baseBefore);
        EXPECT_EQ(text->lineEdit()->text(), QStringLiteral("typed"));
        EXPECT_FLOAT_EQ(text->FontSize(), 17);
        EXPECT_EQ(text->BackColor(), 0x0000FF);
    }
    EXPECT_DOUBLE_EQ(text->widget()->font().pointSizeF(), 17);
    EXPECT_TRUE(text->widget()->font().bold());
    EXPECT_EQ(text->widget()->palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_TRUE(text->widget()->autoFillBackground());

    // A hold on a control without lets changes nothing; one on a removed
    // control reaches no widget.
    const QFont now = text->widget()->font();
    { StyleHold idle(*text); }
    EXPECT_EQ(text->widget()->font(), now);
    {
        StyleHold hold(*text);
        text->LetFontSize(20);
        text->Remove();
    }
    EXPECT_FLOAT_EQ(text->FontSize(), 20);
}

TEST_F(Controls, HostileValuesRaiseAndChangeNothing)
{
    struct Row {
        const char* progId;
        const char* member;
        Variant value;
        int32_t error;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        {"VB.TextBox", "Alignment", int16_t(3), 380},       {"VB.TextBox", "Alignment", int16_t(-1), 380},
        {"VB.TextBox", "MaxLength", -1, 380},               {"VB.TextBox", "TabIndex", int16_t(-1), 380},
        {"VB.TextBox", "FontSize", 0.0, 380},               {"VB.TextBox", "FontSize", -12.0, 380},
        {"VB.TextBox", "FontSize", nan, 380},               {"VB.TextBox", "FontSize", 40000.0, 380},
        {"VB.TextBox", "BackColor", int32_t(0x80000077), 380}, {"VB.TextBox", "Width", -5, 380},
        {"VB.TextBox", "Enabled", "not a Boolean", 13},     {"VB.TextBox", "MaxLength", "many", 13},
        {"VB.TextBox", "SelStart", -1, 380},                {"VB.CheckBox", "Value", int16_t(3), 380},
        {"VB.CheckBox", "Appearance", int16_t(2), 380},     {"VB.PictureBox", "BorderStyle", int16_t(2), 380},
        {"VB.PictureBox", "Appearance", int16_t(2), 380},   {"VB.ListBox", "Style", int16_t(2), 380},
        {"VB.ComboBox", "Style", int16_t(3), 380},          {"VB.ComboBox", "ListIndex", 4, 380},
        {"VB.Label", "BackStyle", int16_t(2), 380},         {"VB.Label", "Alignment", int16_t(3), 380},
        {"VB.Timer", "Interval", -1, 380},                  {"VB.OptionButton", "Value", "maybe", 13},
    };
    for (const Row& row : rows) {
        auto c = make(QString::fromLatin1(row.progId));
        const QString member = QString::fromLatin1(row.member);
        const QString before = get(*c, member).toString();
        EXPECT_EQ(errorOf([&] { let(*c, member, row.value); }), row.error) << row.progId << "." << row.member;
        EXPECT_EQ(get(*c, member).toString(), before) << row.progId << "." << row.member;
    }
    // Lists: AddItem past the end and RemoveItem of no such item raise 5.
    for (const char* progId : {"VB.ComboBox", "VB.ListBox"}) {
        auto c = make(QString::fromLatin1(progId));
        Args add{Variant("a")};
        invoke(*c, QStringLiteral("AddItem"), kMethod, add);
        Args past{Variant("b"), Variant(2)};
        EXPECT_EQ(errorOf([&] { invoke(*c, QStringLiteral("AddItem"), kMethod, past); }), 5) << progId;
        Args none{Variant(1)};
        EXPECT_EQ(errorOf([&] { invoke(*c, QStringLiteral("RemoveItem"), kMethod, none); }), 5) << progId;
        Args negative{Variant(-1)};
        EXPECT_EQ(errorOf([&] { invoke(*c, QStringLiteral("RemoveItem"), kMethod, negative); }), 5) << progId;
        EXPECT_EQ(get(*c, QStringLiteral("ListCount")).toLong(), 1) << progId;
        EXPECT_EQ(get(*c, QStringLiteral("List"), {Variant(5)}).toString(), QString()) << progId;
    }
}

TEST_F(Controls, ADoubleClickGivesDownUpClickDblClickUp)
{
    auto box = make(QStringLiteral("VB.PictureBox"));
    box->widget()->resize(50, 50);
    RecordingListener rec(box->eventSource());
    ControlDriver::doubleClick(*box, {7, 9});
    EXPECT_EQ(rec.lines({"MouseDown", "MouseUp", "Click", "DblClick"}),
              (QStringList{"MouseDown(1, 0, 7, 9)", "MouseUp(1, 0, 7, 9)", "Click", "DblClick", "MouseUp(1, 0, 7, 9)"}));
}

TEST_F(Controls, KeysGiveKeyDownKeyPressKeyUp)
{
    auto text = make<TextBox>(QStringLiteral("VB.TextBox"));
    text->SetFocus();
    RecordingListener rec(text->eventSource());
    ControlDriver::type(*text, QStringLiteral("a"));
    EXPECT_EQ(rec.lines({"KeyDown", "KeyPress", "KeyUp"}), (QStringList{"KeyDown(65, 0)", "KeyPress(97)", "KeyUp(65, 0)"}));
    rec.clear();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"));
    QApplication::sendEvent(text->widget(), &press);
    EXPECT_EQ(rec.lines({"KeyPress"}), QStringList{"KeyPress(65)"});
    EXPECT_EQ(text->Text(), QStringLiteral("aA"));
}

TEST_F(Controls, CommittedInputMethodTextGivesItsCodePageCodes)
{
    auto text = make<TextBox>(QStringLiteral("VB.TextBox"));
    text->SetFocus();
    RecordingListener rec(text->eventSource());
    ControlDriver::commit(*text, QStringLiteral("中文"));
    EXPECT_EQ(rec.lines({"KeyPress"}), (QStringList{"KeyPress(-10544)", "KeyPress(-12604)"}));
    EXPECT_EQ(text->Text(), QStringLiteral("中文"));
    // Outside the code page: reported as 63, and arrives whole.
    rec.clear();
    ControlDriver::commit(*text, QStringLiteral("😀"));
    EXPECT_EQ(rec.lines({"KeyPress"}), (QStringList{"KeyPress(63)", "KeyPress(63)"}));
    EXPECT_EQ(text->Text(), QStringLiteral("中文😀"));
}

TEST_F(Controls, KeyAsciiAnswersEatOrReplaceTheCharacter)
{
    auto text = make<TextBox>(QStringLiteral("VB.TextBox"));
    text->SetFocus();
    RecordingListener rec(text->eventSource());
    rec.answer([](const QString& event, Args& args) {
        if (event == QStringLiteral("KeyPress")) args[0] = Variant(int16_t(0));
    });
    ControlDriver::type(*text, QStringLiteral("a"));
    EXPECT_EQ(text->Text(), QString());
    EXPECT_FALSE(rec.names().contains(QStringLiteral("Change")));
    rec.answer([](const QString& event, Args& args) {
        if (event == QStringLiteral("KeyPress") && args[0].toLong() == 97) args[0] = Variant(int16_t(66));
    });
    ControlDriver::type(*text, QStringLiteral("a"));
    EXPECT_EQ(text->Text(), QStringLiteral("B"));
    EXPECT_TRUE(rec.names().contains(QStringLiteral("Change")));
}

TEST_F(Controls, ASubclassEntryRewritingTheCharacterComesFirst)
{
    auto text = make<TextBox>(QStringLiteral("VB.TextBox"));
    text->SetFocus();
    auto win = text->window();
    const auto entry = win->chain().add([](bool before, window::Message& msg, bool&, int32_t&) {
        if (before && msg.msg == window::WM_CHAR && msg.wParam == 'a') msg.wParam = 'z';
    });
    win->chain().watch(entry, window::WM_CHAR, window::kBefore);
    RecordingListener rec(text->eventSource());
    ControlDriver::type(*text, QStringLiteral("a"));
    EXPECT_EQ(rec.lines({"KeyPress"}), QStringList{"KeyPress(122)"});
    EXPECT_EQ(text->Text(), QStringLiteral("z"));
}

TEST_F(Controls, FocusMovesValidateAndCanBeCancelled)
{
    auto text = make(QStringLiteral("VB.TextBox"), QStringLiteral("text"));
    auto button = make(QStringLiteral("VB.CommandButton"), QStringLiteral("button"));
    refCast<WindowedControl>(text)->SetFocus();
    RecordingListener fromText(text->eventSource());
    RecordingListener fromButton(button->eventSource());
    refCast<WindowedControl>(button)->SetFocus();
    EXPECT_EQ(fromText.names(), (QStringList{"Validate", "LostFocus"}));
    EXPECT_EQ(fromButton.names(), QStringList{"GotFocus"});

    refCast<WindowedControl>(text)->SetFocus();
    fromText.clear();
    fromButton.clear();
    fromText.answer([](const QString& event, Args& args) {
        if (event == QStringLiteral("Validate")) args[0] = Variant(true);
    });
    refCast<WindowedControl>(button)->SetFocus();
    EXPECT_EQ(fromText.names(), QStringList{"Validate"});
    EXPECT_TRUE(fromButton.names().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), text->widget());
}

TEST_F(Controls, DeactivatingTheWindowRaisesNothing)
{
    auto text = make(QStringLiteral("VB.TextBox"));
    refCast<WindowedControl>(text)->SetFocus();
    RecordingListener rec(text->eventSource());
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    driver.activate();
    QApplication::setActiveWindow(nullptr);
    driver.activate();
    EXPECT_TRUE(rec.names().isEmpty()) << rec.lines().join(u' ').toStdString();
}

TEST_F(Controls, ValuesSetByCodeRaiseClick)
{
    auto check = make<CheckBox>(QStringLiteral("VB.CheckBox"));
    RecordingListener rec(check->eventSource());
    check->LetValue(1);
    check->LetValue(1);
    EXPECT_EQ(rec.names(), QStringList{"Click"});
    // A user's click clears a greyed box.
    check->LetValue(2);
    rec.clear();
    ControlDriver::click(*check);
    EXPECT_EQ(check->Value(), 0);
    EXPECT_TRUE(rec.names().contains(QStringLiteral("Click")));
}

TEST_F(Controls, AComboBoxTellsDropDownBeforeItsListOpensAndClickOnAChoice)
{
    auto combo = make<ComboBox>(QStringLiteral("VB.ComboBox"));
    combo->AddItem(QStringLiteral("one"));
    combo->AddItem(QStringLiteral("two"));
    RecordingListener rec(combo->eventSource());
    bool openWhenTold = true;
    rec.answer([&](const QString& event, Args&) {
        if (event == QStringLiteral("DropDown")) openWhenTold = combo->comboBox()->view()->isVisible();
    });
    combo->comboBox()->showPopup();
    EXPECT_FALSE(openWhenTold);
    EXPECT_TRUE(combo->comboBox()->view()->isVisible());
    combo->comboBox()->hidePopup();
    // The user's choice from the list.
    combo->comboBox()->setCurrentIndex(1);
    emit combo->comboBox()->activated(1);
    EXPECT_EQ(rec.names(), (QStringList{"DropDown", "Click"}));
    EXPECT_EQ(combo->ListIndex(), 1);
}

// Scrolling the open list is heard once a move, on every opening.
TEST_F(Controls, AComboBoxHearsItsOpenListScroll)
{
    auto combo = make<ComboBox>(QStringLiteral("VB.ComboBox"));
    for (int i = 0; i < 60; ++i) combo->AddItem(QStringLiteral("item %1").arg(i));
    RecordingListener rec(combo->eventSource());
    const auto scrolls = [&] { return int(rec.names().count(QStringLiteral("Scroll"))); };
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        combo->comboBox()->showPopup();
        QScrollBar* bar = combo->comboBox()->view()->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        const int before = scrolls();
        bar->setValue(opening == 0 ? bar->maximum() : 0);
        EXPECT_EQ(scrolls(), before + 1);
        combo->comboBox()->hidePopup();
    }
}

TEST_F(Controls, APictureBoxWithAutoRedrawRaisesNoPaint)
{
    auto box = make<PictureBox>(QStringLiteral("VB.PictureBox"));
    RecordingListener rec(box->eventSource());
    box->host()->invalidateRect();
    box->host()->updateWindow();
    EXPECT_TRUE(rec.names().contains(QStringLiteral("Paint")));
    rec.clear();
    box->LetAutoRedraw(true);
    box->host()->invalidateRect();
    box->host()->updateWindow();
    EXPECT_FALSE(rec.names().contains(QStringLiteral("Paint")));
    box->Move(0, 0, Variant(80), Variant(60));
    EXPECT_TRUE(rec.names().contains(QStringLiteral("Resize")));
}

TEST_F(Controls, ATimerTicksEveryIntervalOnTheThreadsClock)
{
    auto clock = std::make_shared<ManualClock>();
    installClock(clock);
    {
        auto timer = make<TimerControl>(QStringLiteral("VB.Timer"));
        RecordingListener rec(timer->eventSource());
        timer->LetInterval(100);
        clock->advance(350);
        EXPECT_EQ(rec.names(), (QStringList{"Timer", "Timer", "Timer"}));
        timer->LetEnabled(false);
        clock->advance(500);
        EXPECT_EQ(rec.names().size(), 3);
    }
    resetClock();
}

TEST_F(Controls, AThrowingListenerGivesOneWarningAndTheControlGoesOn)
{
    auto text = make<TextBox>(QStringLiteral("VB.TextBox"));
    text->SetFocus();
    RecordingListener rec(text->eventSource());
    int warnings = 0;
    static int* counter = nullptr;
    counter = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString&) {
        if (type == QtWarningMsg) ++*counter;
    });
    rec.answer([](const QString& event, Args& args) {
        if (event == QStringLiteral("KeyPress")) {
            args[0] = Variant(int16_t(0));
            pw::raise(5);
        }
    });
    ControlDriver::type(*text, QStringLiteral("x"));
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings, 1);
    // As if no handler had answered: the character arrives.
    EXPECT_EQ(text->Text(), QStringLiteral("x"));
}

TEST_F(Controls, AControlWhoseWidgetWasDestroyedIsDetached)
{
    auto* container = new QWidget(&driver.form());
    auto text = refCast<TextBox>(ControlRegistry::create(QStringLiteral("VB.TextBox"), container, QStringLiteral("t")));
    text->LetText(QStringLiteral("kept"));
    RecordingListener rec(text->eventSource());
    delete container;
    EXPECT_TRUE(text->detached());
    EXPECT_FALSE(text->widget());
    EXPECT_FALSE(text->window());
    EXPECT_EQ(text->hWnd(), 0);
    EXPECT_EQ(text->Text(), QStringLiteral("kept"));
    text->LetText(QStringLiteral("stored"));
    EXPECT_EQ(text->Text(), QStringLiteral("stored"));
    text->LetLeft(40);
    EXPECT_EQ(text->Left(), 40);
    text->SetFocus();
    text->Remove();
    EXPECT_TRUE(rec.names().isEmpty());
}

TEST_F(Controls, AdoptingAControlsWidgetAgainGivesItsOwnWindow)
{
    auto text = make(QStringLiteral("VB.TextBox"));
    EXPECT_EQ(window::AdoptedWidget::adopt(text->widget()), text->window());
    auto combo = make<ComboBox>(QStringLiteral("VB.ComboBox"));
    ASSERT_TRUE(combo->editWindow());
    EXPECT_NE(combo->editWindow()->handle(), combo->window()->handle());
    EXPECT_EQ(combo->editWindow(), window::AdoptedWidget::of(combo->comboBox()->lineEdit()));
    combo->LetStyle(2);
    EXPECT_FALSE(combo->editWindow());
    auto box = make(QStringLiteral("VB.PictureBox"));
    EXPECT_EQ(window::WidgetHost::handleOf(box->widget()), box->window()->handle());
}

TEST_F(Controls, EventTablesListEveryEventOfTheKindsRow)
{
    EXPECT_EQ(eventNames(ControlKind::PictureBox).size(), 26);
    EXPECT_EQ(eventNames(ControlKind::TextBox).size(), 24);
    EXPECT_EQ(eventNames(ControlKind::ComboBox).size(), 19);
    EXPECT_EQ(eventNames(ControlKind::Timer), QStringList{"Timer"});
    EXPECT_TRUE(eventNames(ControlKind::Shape).isEmpty());
    EXPECT_EQ(eventTable(ControlKind::TextBox).idOfName(QStringLiteral("linkopen")), 13);
    EXPECT_EQ(eventParameters(QStringLiteral("MouseDown")), (QStringList{"Button", "Shift", "X", "Y"}));
}

TEST_F(Controls, LoadPictureLoadsPicturesAndRefusesWhatIsNoPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return dir.filePath(name);
    };
    const QString bmp = write("a.bmp", testsupport::encodedPicture("BMP", {4, 3}));
    const QString jpg = write("a.jpg", testsupport::encodedPicture("JPG", {5, 2}));
    const QString gif = write("a.gif", testsupport::kTinyGif);
    EXPECT_EQ(LoadPicture(bmp)->image().size(), QSize(4, 3));
    EXPECT_EQ(LoadPicture(jpg)->image().size(), QSize(5, 2));
    EXPECT_EQ(LoadPicture(gif)->image().size(), QSize(1, 1));

    const QByteArray whole = testsupport::encodedPicture("BMP", {4, 3});
    // A BMP whose header claims 60000 x 60000 pixels.
    QByteArray huge = whole;
    const int32_t side = 60000;
    memcpy(huge.data() + 18, &side, 4);
    memcpy(huge.data() + 22, &side, 4);
    const QString fifo = dir.filePath("pipe.bmp");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const std::pair<QString, int32_t> rows[] = {
        {dir.filePath("missing.bmp"), 53},
        {dir.path(), 75},
        {fifo, 75},
        {write("empty.bmp", {}), 481},
        {write("cut.bmp", whole.left(20)), 481},
        {write("text.bmp", "this is no picture"), 481},
        {write("huge.bmp", huge), 481},
    };
    for (const auto& row : rows) {
        const QString path = row.first;
        const int32_t error = row.second;
        Ref<Picture> loaded;
        EXPECT_EQ(errorOf([&] { loaded = LoadPicture(path); }), error) << path.toStdString();
        EXPECT_FALSE(loaded);
    }
    EXPECT_FALSE(LoadPicture(QString()));
}

// A metafile's size comes from its header: a small EMF claiming 16384 ×
// 16384 pixels at 1200 DPI loads for the cost of its bytes, and a stretched
// image control draws it at the control's size.
TEST_F(Controls, LoadPictureSizesAMetafileWithoutDrawingIt)
{
    constexpr qint64 kBound = qint64(32) << 20;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("giant.emf"));
    testsupport::writeFileBytes(path, metafiletest::claimedGiantEmf());
    auto image = make<Image>(QStringLiteral("VB.Image"));
    image->LetStretch(true);
    image->Move(0, 0, Variant(64), Variant(64));

    const testsupport::MemoryGrowth growth;
    const Ref<Picture> picture = LoadPicture(path);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), QSize(metafiletest::kClaimedSide, metafiletest::kClaimedSide));
    EXPECT_TRUE(growth.under(kBound)) << "loaded";
    image->SetPicture(picture);
    const QImage shot = image->widget()->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(64, 64));
    EXPECT_EQ(shot.pixel(16, 16), qRgb(0, 0, 255));
    EXPECT_EQ(shot.pixel(48, 48), qRgb(255, 0, 0));
    EXPECT_TRUE(growth.under(kBound)) << "drawn at the control's size";
}

TEST_F(Controls, TheSkinSkinsEachKindAndDetachedLeavesThePixelsAsTheyWere)
{
    const std::pair<const char*, skin::SkinKind> rows[] = {
        {"VB.TextBox", skin::SkinKind::Plain},         {"VB.ComboBox", skin::SkinKind::ComboBox},
        {"VB.ListBox", skin::SkinKind::Plain},         {"VB.PictureBox", skin::SkinKind::Plain},
        {"VB.CommandButton", skin::SkinKind::PushButton}, {"VB.CheckBox", skin::SkinKind::CheckBox},
        {"VB.OptionButton", skin::SkinKind::OptionButton}, {"VB.Label", skin::SkinKind::Plain},
        {"VB.Image", skin::SkinKind::Plain},           {"VB.Frame", skin::SkinKind::Plain},
        {"VB.HScrollBar", skin::SkinKind::Plain},      {"VB.DriveListBox", skin::SkinKind::ComboBox},
        {"VB.Shape", skin::SkinKind::Plain},           {"VB.Data", skin::SkinKind::Plain},
    };
    std::vector<Ref<WindowedControl>> made;
    int y = 0;
    for (const auto& [progId, kind] : rows) {
        auto c = make<WindowedControl>(QString::fromLatin1(progId));
        c->Move(10, y, Variant(120), Variant(24));
        y += 30;
        made.push_back(c);
    }
    driver.form().resize(200, y);
    const QImage plain = driver.form().grab().toImage();
    skin::SkinManager manager;
    manager.setEnabled(true);
    EXPECT_EQ(manager.AttachSkin(&driver.form()), 1);
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(skin::KindOf(made[i]->widget()), rows[i].second) << rows[i].first;
        EXPECT_TRUE(manager.state(made[i]->widget())) << rows[i].first;
    }
    EXPECT_EQ(manager.DetachSkin(&driver.form()), 1);
    EXPECT_EQ(driver.form().grab().toImage(), plain);
}

TEST_F(Controls, AControlInsideAPictureBoxIsAChildWindowOfIt)
{
    auto box = make<PictureBox>(QStringLiteral("VB.PictureBox"), QStringLiteral("box"));
    auto text = refCast<TextBox>(ControlRegistry::create(QStringLiteral("VB.TextBox"), box->widget(), QStringLiteral("t")));
    auto inner = refCast<PictureBox>(ControlRegistry::create(QStringLiteral("VB.PictureBox"), box->widget(), QStringLiteral("p")));
    ASSERT_TRUE(text && inner);
    EXPECT_NE(text->window(), box->window());
    EXPECT_EQ(text->window()->parent(), box->window());
    EXPECT_EQ(inner->window()->parent(), box->window());
    EXPECT_EQ(text->Container(), Ref<IControl>(box));
    EXPECT_EQ(inner->widget()->parentWidget(), box->widget());
}

TEST_F(Controls, TabFollowsTabIndexAndSkipsWhatCannotTakeTheFocus)
{
    auto a = make<TextBox>(QStringLiteral("VB.TextBox"), QStringLiteral("a"));
    auto b = make<TextBox>(QStringLiteral("VB.TextBox"), QStringLiteral("b"));
    auto c = make<TextBox>(QStringLiteral("VB.TextBox"), QStringLiteral("c"));
    auto d = make<TextBox>(QStringLiteral("VB.TextBox"), QStringLiteral("d"));
    // Made a, b, c, d; the tab order is d, c, b, a.
    d->LetTabIndex(0);
    c->LetTabIndex(1);
    b->LetTabIndex(2);
    EXPECT_EQ(a->TabIndex(), 3);
    c->LetTabStop(false);
    b->LetTabStop(true);
    d->SetFocus();
    QTest::keyClick(d->widget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), b->widget());
    b->LetEnabled(false);
    d->SetFocus();
    QTest::keyClick(d->widget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), a->widget());
    QTest::keyClick(a->widget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), d->widget());
}

TEST_F(Controls, ACheckBoxListTellsItemCheckAndEscapeClicksTheCancelButton)
{
    auto list = make<ListBox>(QStringLiteral("VB.ListBox"));
    list->LetStyle(1);
    list->AddItem(QStringLiteral("one"));
    list->AddItem(QStringLiteral("two"));
    RecordingListener fromList(list->eventSource());
    list->LetSelected(1, true);
    EXPECT_EQ(fromList.lines({"ItemCheck"}), QStringList{"ItemCheck(1)"});
    EXPECT_TRUE(list->Selected(1));

    auto text = make<TextBox>(QStringLiteral("VB.TextBox"), QStringLiteral("t"));
    auto cancel = make<CommandButton>(QStringLiteral("VB.CommandButton"), QStringLiteral("cancel"));
    cancel->LetCancel(true);
    RecordingListener fromCancel(cancel->eventSource());
    text->SetFocus();
    QTest::keyClick(text->widget(), Qt::Key_Escape);
    EXPECT_EQ(fromCancel.names(), QStringList{"Click"});
}

// A frame's caption stands in its top border, as a group box's does: the
// border runs through the caption's middle and is broken under it.
TEST_F(Controls, AFramesCaptionStandsInItsTopBorder)
{
    for (const bool bordered : {true, false}) {
        auto frame = make<Frame>(QStringLiteral("VB.Frame"));
        frame->LetBackColor(0xFFFFFF);
        frame->LetForeColor(0);
        frame->LetCaption(QStringLiteral("Cap"));
        frame->LetBorderStyle(bordered ? 1 : 0);
        frame->Move(0, 0, Variant(200), Variant(100));
        const QImage shot = frame->widget()->grab().toImage();
        ASSERT_EQ(shot.size(), QSize(200, 100));
        const int captionEnd = frame->widget()->fontMetrics().horizontalAdvance(QStringLiteral("Cap")) + 20;
        // The caption's rows: those with dark pixels where the caption stands.
        int textTop = -1, textBottom = -1, textLeft = captionEnd;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < captionEnd; ++x)
                if (qGray(shot.pixel(x, y)) < 100) {
                    if (textTop < 0) textTop = y;
                    textBottom = y;
                    textLeft = std::min(textLeft, x);
                }
        ASSERT_GE(textTop, 0) << "the caption is drawn";
        EXPECT_LT(textBottom, shot.height() / 2);
        // The top border, right of the caption.
        int line = -1;
        for (int y = 0; y < shot.height() && line < 0; ++y)
            if (qGray(shot.pixel(150, y)) < 250) line = y;
        if (!bordered) {
            EXPECT_EQ(line, -1) << "no border";
            continue;
        }
        EXPECT_GT(line, textTop);
        EXPECT_LT(line, textBottom);
        // It runs left of the caption and breaks just before it.
        EXPECT_LT(qGray(shot.pixel(1, line)), 250);
        ASSERT_GE(textLeft, 3);
        EXPECT_GT(qGray(shot.pixel(textLeft - 2, line)), 240);
    }
}
