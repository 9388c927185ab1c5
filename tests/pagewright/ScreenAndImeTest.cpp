#include "pagewright/winlib/IME.h"
#include "pagewright/winlib/Screen.h"
#include "platform/desktop/DisplayModes.h"
#include "platform/desktop/InputMethod.h"

#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include "WidgetApp.h"

using namespace pagewright;
using pw::desktop::DisplayMode;

namespace {

class FakeDisplayModes final : public pw::desktop::DisplayModeProvider {
public:
    FakeDisplayModes(std::vector<DisplayMode> modes, DisplayMode current, bool accepts)
        : modes_(std::move(modes)), current_(current), accepts_(accepts)
    {
    }
    std::vector<DisplayMode> modes() const override { return modes_; }
    DisplayMode current() const override { return current_; }
    bool change(const DisplayMode& mode) override
    {
        requests.push_back(mode);
        if (accepts_) current_ = mode;
        return accepts_;
    }
    std::vector<DisplayMode> requests;

private:
    std::vector<DisplayMode> modes_;
    DisplayMode current_;
    bool accepts_;
};

struct ScopedDisplayModes {
    explicit ScopedDisplayModes(std::shared_ptr<FakeDisplayModes> fake) { pw::desktop::displaymodes::install(fake); }
    ~ScopedDisplayModes() { pw::desktop::displaymodes::reset(); }
};

// One call of a sequence: SetIt(width, height, force), or Restore when width is 0.
struct ScreenStep {
    int32_t width;
    int32_t height;
    bool force;
    bool answer;
};

TEST(Screen, SetItFollowsTheModeListAndTheChangeFlag)
{
    const DisplayMode start{1024, 768, 32, 60};
    const std::vector<DisplayMode> modes = {
        {1024, 768, 32, 60}, {800, 600, 16, 60}, {800, 600, 32, 60}, {800, 480, 32, 60}, {640, 480, 32, 75},
    };
    struct Case {
        const char* what;
        bool platformAccepts;
        std::vector<ScreenStep> steps;
        std::vector<DisplayMode> requests;
    };
    const Case cases[] = {
        {"the snapshot's own size, unforced", true, {{1024, 768, false, false}}, {}},
        {"no exact height: the last listed height of that width",
         true,
         {{800, 700, false, true}},
         {{800, 480, 32, 60}}},
        {"no exact height, forced", true, {{800, 700, true, false}}, {}},
        {"an exact height", true, {{800, 600, false, true}}, {{800, 600, 32, 60}}},
        {"a width no mode of the depth has", true, {{900, 600, false, false}, {900, 600, true, false}}, {}},
        {"changed once: only forced calls act",
         true,
         {{800, 600, false, true}, {0, 0, false, true}, {800, 600, false, false}, {800, 480, true, true}},
         {{800, 600, 32, 60}, {1024, 768, 32, 60}, {800, 480, 32, 60}}},
        {"the snapshot's rate even where the size is listed with another",
         true,
         {{640, 480, false, true}},
         {{640, 480, 32, 60}}},
        {"the platform refuses", false, {{640, 480, false, false}, {0, 0, false, true}}, {{640, 480, 32, 60}}},
    };
    for (const Case& c : cases) {
        auto fake = std::make_shared<FakeDisplayModes>(modes, start, c.platformAccepts);
        ScopedDisplayModes scoped(fake);
        Screen screen;
        EXPECT_EQ(screen.OldWidth(), 1024);
        EXPECT_EQ(screen.OldHeight(), 768);
        EXPECT_EQ(screen.Color(), 32);
        EXPECT_EQ(screen.DisplayFrequency(), 60);
        for (const ScreenStep& s : c.steps) {
            if (s.width == 0)
                screen.Restore();
            else
                EXPECT_EQ(screen.SetIt(s.width, s.height, s.force), s.answer)
                    << c.what << " " << s.width << "x" << s.height;
        }
        EXPECT_EQ(fake->requests, c.requests) << c.what;
        // The snapshot never changes.
        EXPECT_EQ(screen.OldWidth(), 1024) << c.what;
    }
}

TEST(Screen, ListScreensGivesEveryModeOfTheDepthInOrder)
{
    auto fake = std::make_shared<FakeDisplayModes>(
        std::vector<DisplayMode>{{800, 600, 32, 60}, {800, 600, 16, 60}, {800, 600, 32, 75}, {640, 480, 32, 60}},
        DisplayMode{800, 600, 32, 60}, true);
    ScopedDisplayModes scoped(fake);
    Screen screen;
    EXPECT_EQ(screen.ListScreens(32), (std::vector<ScreenSizeType>{{800, 600}, {800, 600}, {640, 480}}));
    EXPECT_EQ(screen.ListScreens(16), (std::vector<ScreenSizeType>{{800, 600}}));
    EXPECT_TRUE(screen.ListScreens(8).empty());
}

TEST(Screen, TheQtProviderListsModesAndNeverChangesThem)
{
    testsupport::ScopedWidgetApp app;
    const QSize before = QGuiApplication::primaryScreen()->size();
    Screen screen;
    const std::vector<ScreenSizeType> sizes = screen.ListScreens(screen.Color());
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.front(), (ScreenSizeType{screen.OldWidth(), screen.OldHeight()}));
    for (const ScreenSizeType& s : sizes) {
        EXPECT_LE(s.Width, screen.OldWidth());
        EXPECT_LE(s.Height, screen.OldHeight());
    }
    EXPECT_FALSE(screen.SetIt(sizes.back().Width, sizes.back().Height, false));
    EXPECT_FALSE(screen.SetIt(sizes.back().Width, sizes.back().Height, true));
    EXPECT_FALSE(screen.SetIt(screen.OldWidth(), screen.OldHeight(), true));
    screen.Restore();
    EXPECT_EQ(QGuiApplication::primaryScreen()->size(), before);
}

class FakeInputMethods final : public pw::desktop::InputMethodProvider {
public:
    FakeInputMethods(std::vector<pw::desktop::InputMethodEntry> entries, int32_t active)
        : entries_(std::move(entries)), active_(active)
    {
    }
    std::vector<pw::desktop::InputMethodEntry> entries() const override { return entries_; }
    int32_t active() const override { return active_; }
    void activate(int32_t handle) override
    {
        activated.push_back(handle);
        active_ = handle;
    }
    int32_t active(const QWidget*) const override { return active_; }
    void activate(QWidget*, int32_t handle) override { activate(handle); }
    void switchByHand(int32_t handle) { active_ = handle; }
    std::vector<int32_t> activated;

private:
    std::vector<pw::desktop::InputMethodEntry> entries_;
    int32_t active_;
};

struct ScopedInputMethods {
    explicit ScopedInputMethods(std::shared_ptr<FakeInputMethods> fake) { pw::desktop::inputmethod::install(fake); }
    ~ScopedInputMethods() { pw::desktop::inputmethod::reset(); }
};

std::vector<pw::desktop::InputMethodEntry> imeEntries(const std::vector<bool>& plainFlags, int32_t firstHandle = 11)
{
    std::vector<pw::desktop::InputMethodEntry> out;
    for (bool plain : plainFlags)
        out.push_back({firstHandle + static_cast<int32_t>(out.size()), plain ? "English (American)" : "输入法", plain});
    return out;
}

TEST(IME, SwitchesToThePlainKeyboardAndBack)
{
    // An action: 'S' SetIMEToEn, 'R' RollBack, or a digit: the user switches
    // by hand to the entry of that position.
    struct Case {
        const char* what;
        std::vector<bool> plain;
        int32_t active;
        const char* actions;
        std::vector<int32_t> activated;
    };
    const Case cases[] = {
        {"plain active: nothing", {false, true}, 12, "SR", {}},
        {"an input method active: the first plain, then back", {false, false, true, true}, 12, "SR", {13, 12}},
        {"input methods only: nothing", {false, false}, 11, "SR", {}},
        {"switched by hand in between: back to the remembered", {false, false, true}, 11, "S1R", {13, 11}},
        {"a roll-back before any switch: the entry active at creation", {false, false, true}, 12, "2R", {12}},
        {"an active entry not listed at creation: the first entry", {false, true}, 99, "1R", {11}},
        {"an active entry not listed at the switch: nothing remembered", {false, true}, 11, "S", {12}},
    };
    for (const Case& c : cases) {
        auto fake = std::make_shared<FakeInputMethods>(imeEntries(c.plain), c.active);
        ScopedInputMethods scoped(fake);
        IME ime;
        for (const char* a = c.actions; *a; ++a) {
            if (*a == 'S')
                ime.SetIMEToEn();
            else if (*a == 'R')
                ime.RollBack();
            else
                fake->switchByHand(11 + (*a - '0'));
        }
        EXPECT_EQ(fake->activated, c.activated) << c.what;
    }
}

TEST(IME, OnlyTheFirst25EntriesAreKnown)
{
    std::vector<bool> plain(30, false);
    plain[27] = true;
    auto fake = std::make_shared<FakeInputMethods>(imeEntries(plain), 11);
    {
        ScopedInputMethods scoped(fake);
        IME ime;
        ime.SetIMEToEn();
        EXPECT_TRUE(fake->activated.empty());
    }
    plain[24] = true;
    fake = std::make_shared<FakeInputMethods>(imeEntries(plain), 11);
    ScopedInputMethods scoped(fake);
    IME ime;
    ime.SetIMEToEn();
    EXPECT_EQ(fake->activated, std::vector<int32_t>{11 + 24});
}

// What the platform input method asks a widget before it sends it events.
bool acceptsInputMethod(QWidget* widget)
{
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(widget, &query);
    return query.value(Qt::ImEnabled).toBool();
}

// An input method's commit of the text.
void commitFromInputMethod(QWidget* widget, const QString& text)
{
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(widget, &commit);
}

TEST(IME, TheQtProviderTurnsTheFocusedEditsInputMethodOffAndOn)
{
    testsupport::ScopedWidgetApp app;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    ASSERT_TRUE(acceptsInputMethod(edit));

    IME ime;
    ime.SetIMEToEn();
    EXPECT_FALSE(edit->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_TRUE(edit->inputMethodHints().testFlag(Qt::ImhLatinOnly));
    EXPECT_FALSE(acceptsInputMethod(edit));
    commitFromInputMethod(edit, QStringLiteral("中"));
    EXPECT_EQ(edit->text(), "");
    EXPECT_TRUE(acceptsInputMethod(other));

    ime.RollBack();
    EXPECT_TRUE(edit->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_FALSE(edit->inputMethodHints().testFlag(Qt::ImhLatinOnly));
    EXPECT_TRUE(acceptsInputMethod(edit));
    commitFromInputMethod(edit, QStringLiteral("中"));
    EXPECT_EQ(edit->text(), QStringLiteral("中"));
}

}  // namespace
