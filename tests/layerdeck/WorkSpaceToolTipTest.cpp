// The work space's layer tooltips: the tooltip object, its one-shot timer
// (the platform's timer, on the manual clock) and the timer's handler, with
// the mouse layer set as mouse tracking will set it.

#include "WorkSpaceFixture.h"

#include "platform/Timer.h"

namespace workspacetest {
namespace {

constexpr int kTick = HostWindow::kTimerFloorMs;

class WorkSpaceToolTipTest : public WorkSpaceTest {
protected:
    void SetUp() override
    {
        WorkSpaceTest::SetUp();
        ws->Attach(hWnd());
        driver.setWindowAt([this](QPoint) { return host->handle(); });
        layer = ws->Layer()->AppendChild3("tipped", 10, 10, 100, 100);
        layer->LetTooltipTitle("Title");
        layer->LetTooltipText("Hello");
        layer->LetTooltipIcon(1);
        layer->LetTooltipTransparentAlpha(80);
    }
    // The mouse rests on the host long enough for an armed tip to show.
    void restOnHost(QPoint client = QPoint(50, 50))
    {
        driver.move(*host, client);
        driver.rest(3 * kTick);
    }

    Ref<qoLayer> layer;
};

}  // namespace

TEST_F(WorkSpaceToolTipTest, TheTickDisarmsTheTimerAndArmsTheTooltipWithTheMouseLayersTexts)
{
    ws->SetMouseLayer(layer);
    ws->armLyToolTip();
    Ref<pw::Timer> timer = ws->record().tmrToolTip;
    Ref<layerdeck::qoToolTip> armed = ws->record().lyToolTip;
    ASSERT_TRUE(timer);
    ASSERT_TRUE(armed);
    EXPECT_TRUE(timer->Enabled());
    EXPECT_EQ(timer->Interval(), 1);
    EXPECT_FALSE(armed->Alive());

    driver.rest(1);
    EXPECT_FALSE(timer->Enabled());
    EXPECT_TRUE(armed->Alive());
    EXPECT_EQ(armed->title(), "Title");
    EXPECT_EQ(armed->text(), "Hello");
    EXPECT_EQ(armed->icon(), 1);
    EXPECT_EQ(armed->opacity(), 80);
    EXPECT_EQ(ws->LyToolTip(), armed);

    restOnHost();
    EXPECT_NE(armed->tipWindow(), 0);
}

TEST_F(WorkSpaceToolTipTest, NoTextOrNoMouseLayerShowsNothing)
{
    struct Case {
        const char* what;
        bool mouseLayer;
    };
    for (const Case c : {Case{"an empty TooltipText", true}, Case{"no layer under the mouse", false}}) {
        SCOPED_TRACE(c.what);
        layer->LetTooltipText("");
        ws->SetMouseLayer(c.mouseLayer ? layer : nullptr);
        ws->armLyToolTip();
        driver.rest(1);
        EXPECT_FALSE(ws->record().tmrToolTip->Enabled());
        EXPECT_FALSE(ws->LyToolTip()->Alive());
        restOnHost();
        EXPECT_EQ(ws->LyToolTip()->tipWindow(), 0);
    }
}

TEST_F(WorkSpaceToolTipTest, CloseWithTheTimerArmedClosesNothingAndTheTickShowsANewTooltip)
{
    ws->SetMouseLayer(layer);
    ws->armLyToolTip();
    Ref<layerdeck::qoToolTip> first = ws->record().lyToolTip;
    ws->CloseLyToolTip();
    EXPECT_FALSE(ws->record().lyToolTip);
    EXPECT_TRUE(ws->record().tmrToolTip->Enabled());

    driver.rest(1);
    Ref<layerdeck::qoToolTip> shown = ws->record().lyToolTip;
    ASSERT_TRUE(shown);
    EXPECT_NE(shown, first);
    restOnHost();
    EXPECT_NE(shown->tipWindow(), 0);
    EXPECT_EQ(first->tipWindow(), 0);
}

TEST_F(WorkSpaceToolTipTest, ShowLyToolTipReplacesTheTooltipAndArmsTheTimerAgain)
{
    // Without a timer only the tooltip is replaced.
    Ref<layerdeck::qoToolTip> made = ws->LyToolTip();
    EXPECT_EQ(ws->LyToolTip(), made);
    ws->ShowLyToolTip();
    EXPECT_NE(ws->LyToolTip(), made);
    EXPECT_FALSE(ws->record().tmrToolTip);

    ws->SetMouseLayer(layer);
    ws->armLyToolTip();
    driver.rest(1);
    restOnHost();
    const int32_t oldWindow = ws->LyToolTip()->tipWindow();
    ASSERT_NE(oldWindow, 0);

    ws->ShowLyToolTip();  // the old tooltip ends, and its window with it
    EXPECT_FALSE(HostWindow::find(uint32_t(oldWindow)));
    EXPECT_FALSE(ws->LyToolTip()->Alive());
    EXPECT_TRUE(ws->record().tmrToolTip->Enabled());
    driver.rest(1);
    EXPECT_TRUE(ws->LyToolTip()->Alive());
    EXPECT_EQ(ws->LyToolTip()->text(), "Hello");

    // Detaching drops the tooltip and its timer.
    ws->Detach();
    EXPECT_FALSE(ws->record().lyToolTip);
    EXPECT_FALSE(ws->record().tmrToolTip);
}

TEST_F(WorkSpaceToolTipTest, TheLayerLibrarysTimerFailsPastAHundredWithItsOwnSource)
{
    std::vector<Ref<pw::Timer>> timers;
    for (int i = 0; i < 100; ++i) {
        timers.push_back(pw::makeRef<pw::Timer>(QStringLiteral("Layerdeck")));
        timers.back()->LetInterval(600000);
        timers.back()->LetEnabled(true);
        ASSERT_NE(timers.back()->TimerID(), 0) << i;
    }
    auto extra = pw::makeRef<pw::Timer>(QStringLiteral("Layerdeck"));
    extra->LetInterval(600000);
    try {
        extra->LetEnabled(true);
        FAIL() << "the 101st timer started";
    } catch (const pw::Error& e) {
        EXPECT_EQ(e.number(), int32_t(0x80043554u));
        EXPECT_EQ(e.source(), "Layerdeck.WindowProc");
        EXPECT_EQ(e.description(), "Can't create system timer");
    }
    // A stopped timer gives its slot back; ticks come from the thread's clock.
    timers.front()->LetEnabled(false);
    int ticks = 0;
    extra->eventSource().connect([&](const QString& name, pw::Args&) { ticks += name == "Timer"; });
    extra->LetInterval(5);
    extra->Reset();
    ASSERT_NE(extra->TimerID(), 0);
    driver.rest(10);
    EXPECT_EQ(ticks, 2);
}

}  // namespace workspacetest
