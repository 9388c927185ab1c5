// The drop-shadow control: its alpha maps and geometry as pure functions,
// its clamps, the fade on the manual clock, the strips' show, hide and
// placing with the capability injected, and its inertness without it.

#include "pagewright/winlib/ucShadow.h"

#include "platform/Clock.h"
#include "platform/window/FakeHost.h"

#include "RecordingListener.h"
#include "WidgetApp.h"

#include <gtest/gtest.h>

using namespace pagewright;
using namespace pw::window;

namespace {

constexpr uint32_t kFormColour = 0x942C00;  // red 0, green 44, blue 148

class InjectedShadowCapability : public ShadowCapability {
public:
    explicit InjectedShadowCapability(bool luna = false) : luna_(luna) {}
    bool layered() const override { return true; }
    bool luna() const override { return luna_; }

private:
    bool luna_;
};

// A dialog's stored values, the capability injected, on a manual clock.
struct ShadowFixture : ::testing::Test {
    testsupport::ScopedWidgetApp app;
    std::shared_ptr<pw::ManualClock> clock = std::make_shared<pw::ManualClock>();
    std::shared_ptr<FakeHost> form;
    pw::Ref<ucShadow> shadow = pw::makeRef<ucShadow>();

    ShadowFixture()
    {
        pw::installClock(clock);
        form = FakeHost::create("ShadowForm", QSize(200, 100), QPoint(50, 60));
        shadow->LetColor(int32_t(kFormColour));
        shadow->LetDepth(5);
        shadow->LetFadeTime(400);
        shadow->LetHideMove(true);
        shadow->LetHideSize(true);
        shadow->setCapability(std::make_shared<InjectedShadowCapability>());
    }
    ~ShadowFixture() override
    {
        shadow = nullptr;
        form = nullptr;
        pw::resetClock();
    }
    std::shared_ptr<HostWindow> strip(bool right) const
    {
        return HostWindow::find(static_cast<Handle>(right ? shadow->rightStrip() : shadow->bottomStrip()));
    }
};

}  // namespace

TEST(ShadowMaps, AlphaMapsArePixelExactWithRowsFromTheBottom)
{
    EXPECT_EQ(shadowmap::rightAlpha(0, 2, 5, 100, true), 102);
    EXPECT_EQ(shadowmap::bottomAlpha(10, 0, 195, 5, true), 0);
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 5; ++y) {
            EXPECT_EQ(shadowmap::rightAlpha(x, y, 5, 100, false), 255);
            EXPECT_EQ(shadowmap::bottomAlpha(x, y, 195, 5, false), 255);
        }
    // The premultiplied strip: halves to even, row 2 from the bottom.
    const QImage right = shadowmap::strip(true, 5, 100, kFormColour, true, false);
    const QRgb p = right.pixel(0, 100 - 1 - 2);
    EXPECT_EQ(qAlpha(p), 102);
    EXPECT_EQ(qRed(p), 0);
    EXPECT_EQ(qGreen(p), 18);  // 44 × 102 / 255 = 17.6
    EXPECT_EQ(qBlue(p), 59);   // 148 × 102 / 255 = 59.2
    // A hard shadow is the colour itself, fully opaque.
    const QImage hard = shadowmap::strip(false, 4, 2, kFormColour, false, false);
    EXPECT_EQ(hard.pixel(3, 1), qRgba(0, 44, 148, 255));
}

TEST(ShadowMaps, TheLunaCornerClearsTheOuterTopPixels)
{
    const QImage img = shadowmap::strip(true, 5, 20, kFormColour, false, true);
    const int clearPerRow[] = {5, 3, 2, 1, 1, 0};
    for (int row = 0; row < 6; ++row)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(qAlpha(img.pixel(x, row)) == 0, x >= 5 - clearPerRow[row]) << "row " << row << " x " << x;
    // A strip smaller than the corner is only skipped where it has no pixel.
    EXPECT_EQ(shadowmap::strip(true, 2, 2, kFormColour, false, true).pixel(0, 0), 0u);
}

TEST(ShadowMaps, TheStripsStandAtTheRightAndBottomEdges)
{
    const WindowPos f{1, 0, 50, 60, 200, 100, 0};
    EXPECT_EQ(shadowmap::rightRect(f, 5), QRect(250, 65, 5, 100));
    EXPECT_EQ(shadowmap::bottomRect(f, 5), QRect(55, 160, 195, 5));
}

TEST(ShadowProperties, DefaultsAndClamps)
{
    auto s = pw::makeRef<ucShadow>();
    EXPECT_EQ(s->Color(), 0);
    EXPECT_EQ(s->Depth(), 10);
    EXPECT_TRUE(s->FadeIn());
    EXPECT_EQ(s->FadeTime(), 500);
    EXPECT_FALSE(s->HideMove());
    EXPECT_FALSE(s->HideSize());
    EXPECT_TRUE(s->SoftShadow());
    EXPECT_EQ(s->Transparency(), 120);
    EXPECT_TRUE(s->Visible());
    struct Case {
        const char* property;
        int32_t given, kept;
    };
    const Case cases[] = {{"Depth", -1, 0},         {"Depth", 150, 99},       {"Depth", 42, 42},
                          {"Transparency", 300, 44}, {"Transparency", 255, 255}, {"Transparency", 256, 0}};
    for (const auto& c : cases) {
        pw::invoke(pw::Ref<pw::Object>(s), c.property, pw::kPropertyLet, {pw::Variant(c.given)});
        EXPECT_EQ(pw::invoke(pw::Ref<pw::Object>(s), c.property, pw::kPropertyGet).toLong(), c.kept)
            << c.property << " " << c.given;
    }
}

TEST(ShadowProperties, TheFaceIsPaintedFromTheSystemColours)
{
    const QImage face = ucShadow::Face();
    ASSERT_EQ(face.size(), QSize(32, 32));
    EXPECT_EQ(face.pixel(1, 1), qRgb(0, 0, 128));        // hot light
    EXPECT_EQ(face.pixel(10, 10), qRgb(212, 208, 200));  // 3-D face
    EXPECT_EQ(face.pixel(30, 10), qRgb(128, 128, 128));  // 3-D shadow
    EXPECT_EQ(qAlpha(face.pixel(0, 0)), 0);
}

TEST_F(ShadowFixture, TheQtCapabilityOffscreenLeavesTheControlInert)
{
    shadow->setCapability(qtShadowCapability());
    shadow->Attach(static_cast<int32_t>(form->handle()));
    EXPECT_TRUE(shadow->inert());
    EXPECT_EQ(shadow->rightStrip(), 0);
    EXPECT_FALSE(cWindow::isRegistered(QString::number(form->handle()) + "ShadowCls"));
    form->show();
    EXPECT_DOUBLE_EQ(form->opacity(), 1.0);  // no fade either
}

TEST_F(ShadowFixture, ShownStripsStandAtTheFormsEdgesWithTheirAlphaMaps)
{
    shadow->Attach(static_cast<int32_t>(form->handle()));
    ASSERT_FALSE(shadow->inert());
    EXPECT_TRUE(cWindow::isRegistered(QString::number(form->handle()) + "ShadowCls"));
    auto right = strip(true), bottom = strip(false);
    ASSERT_TRUE(right && bottom);
    EXPECT_EQ(right->owner(), form->handle());
    EXPECT_FALSE(right->visible());
    form->show();
    EXPECT_TRUE(right->visible());
    EXPECT_TRUE(bottom->visible());
    EXPECT_EQ(QRect(right->position(), right->windowSize()), QRect(250, 65, 5, 100));
    EXPECT_EQ(QRect(bottom->position(), bottom->windowSize()), QRect(55, 160, 195, 5));
    EXPECT_EQ(right->layeredAlpha(), 120);
    EXPECT_EQ(right->layeredImage(), shadowmap::strip(true, 5, 100, kFormColour, true, false));
    EXPECT_EQ(bottom->layeredImage(), shadowmap::strip(false, 195, 5, kFormColour, true, false));
}

TEST_F(ShadowFixture, AMoveHidesTheStripsUntilAQuietTimeThenPlacesThemAnew)
{
    shadow->Attach(static_cast<int32_t>(form->handle()));
    form->show();
    auto right = strip(true);
    form->moveTo(QPoint(80, 90));
    EXPECT_FALSE(right->visible());
    clock->advance(100);
    form->moveTo(QPoint(100, 110));  // still moving
    clock->advance(150);
    EXPECT_FALSE(right->visible());
    EXPECT_EQ(right->position(), QPoint(250, 65));  // the records come, the strips stay
    clock->advance(60);
    EXPECT_TRUE(right->visible());
    EXPECT_EQ(right->position(), QPoint(300, 115));
    EXPECT_EQ(strip(false)->position(), QPoint(105, 210));
}

TEST_F(ShadowFixture, WithoutHideMoveOrHideSizeTheStripsFollowAtOnce)
{
    shadow->LetHideMove(false);
    shadow->LetHideSize(false);
    shadow->Attach(static_cast<int32_t>(form->handle()));
    form->show();
    auto right = strip(true), bottom = strip(false);
    form->moveTo(QPoint(80, 90));
    EXPECT_TRUE(right->visible());
    EXPECT_EQ(right->position(), QPoint(280, 95));
    EXPECT_EQ(bottom->position(), QPoint(85, 190));
    form->resize(QSize(220, 100));
    EXPECT_TRUE(bottom->visible());
    EXPECT_EQ(QRect(bottom->position(), bottom->windowSize()), QRect(85, 190, 215, 5));
    EXPECT_EQ(right->position(), QPoint(300, 95));
}

TEST_F(ShadowFixture, AHideHidesTheStripsAndAShowBringsThemBackWithoutRedrawing)
{
    shadow->Attach(static_cast<int32_t>(form->handle()));
    form->show();
    auto right = strip(true);
    const qint64 drawn = right->layeredImage().cacheKey();
    form->hide();
    EXPECT_FALSE(right->visible());
    form->show();
    EXPECT_TRUE(right->visible());
    EXPECT_EQ(right->layeredImage().cacheKey(), drawn);
    // A new height redraws the right strip.
    form->resize(QSize(200, 120));
    clock->advance(ucShadow::kQuietMs);
    EXPECT_NE(right->layeredImage().cacheKey(), drawn);
    EXPECT_EQ(right->windowSize(), QSize(5, 120));
}

TEST_F(ShadowFixture, InvisibleShadowShowsNoStripButStillFades)
{
    shadow->LetVisible(false);
    shadow->Attach(static_cast<int32_t>(form->handle()));
    testsupport::RecordingListener rec(shadow->eventSource());
    form->show();
    EXPECT_FALSE(strip(true)->visible());
    EXPECT_FALSE(strip(false)->visible());
    EXPECT_DOUBLE_EQ(form->opacity(), 0.0);
    clock->advance(400);
    EXPECT_DOUBLE_EQ(form->opacity(), 1.0);
    EXPECT_EQ(rec.names(), QStringList{"FadedIn"});
}

TEST_F(ShadowFixture, TheFadeStepsTheOpacityUpToOne)
{
    struct Case {
        int32_t fadeTime;
        int ticksToEnd;
    };
    // 400 ms: at 380 ms one step is left, which takes the whole cover: the end.
    for (const Case& c : {Case{0, 1}, Case{400, 19}}) {
        SCOPED_TRACE(c.fadeTime);
        auto f = FakeHost::create("FadeForm", QSize(50, 40));
        auto s = pw::makeRef<ucShadow>();
        s->setCapability(std::make_shared<InjectedShadowCapability>());
        s->LetFadeTime(c.fadeTime);
        s->Attach(static_cast<int32_t>(f->handle()));
        testsupport::RecordingListener rec(s->eventSource());
        f->show();
        double last = f->opacity();
        int ticks = 0;
        while (rec.events().empty() && ticks < 100) {
            clock->advance(ucShadow::kFadeStepMs);
            ++ticks;
            EXPECT_GE(f->opacity(), last);
            last = f->opacity();
        }
        EXPECT_EQ(ticks, c.ticksToEnd);
        EXPECT_DOUBLE_EQ(f->opacity(), 1.0);
        EXPECT_EQ(rec.names(), QStringList{"FadedIn"});
        clock->advance(100);
        EXPECT_EQ(rec.events().size(), 1u);
    }
}

TEST_F(ShadowFixture, EndingTheControlDestroysTheStripsThenGivesTheFormBack)
{
    shadow->Attach(static_cast<int32_t>(form->handle()));
    const auto right = static_cast<Handle>(shadow->rightStrip());
    form->show();
    shadow = nullptr;
    EXPECT_FALSE(HostWindow::isWindow(right));
    EXPECT_FALSE(cWindow::isRegistered(QString::number(form->handle()) + "ShadowCls"));
    form->moveTo(QPoint(1, 1));  // nothing listens any more
    form->hide();
}

namespace {

// A desktop whose compositing comes and goes.
class SwitchableShadowCapability : public ShadowCapability {
public:
    bool on = true;
    bool layered() const override { return on; }
};

}  // namespace

TEST_F(ShadowFixture, ADisplayChangeEndsOrRemakesTheStrips)
{
    auto capability = std::make_shared<SwitchableShadowCapability>();
    shadow->setCapability(capability);
    shadow->Attach(static_cast<int32_t>(form->handle()));
    form->show();
    const auto first = static_cast<Handle>(shadow->rightStrip());
    ASSERT_TRUE(HostWindow::isWindow(first));
    const QString cls = QString::number(form->handle()) + "ShadowCls";

    capability->on = false;
    form->sendMessage(WM_DISPLAYCHANGE, 16, makeLong(1920, 1080));
    EXPECT_FALSE(HostWindow::isWindow(first));
    EXPECT_FALSE(cWindow::isRegistered(cls));

    capability->on = true;
    form->sendMessage(WM_DISPLAYCHANGE, 32, makeLong(1920, 1080));
    auto right = strip(true);
    ASSERT_TRUE(right);
    EXPECT_TRUE(right->visible());
    EXPECT_EQ(QRect(right->position(), right->windowSize()), QRect(250, 65, 5, 100));
    EXPECT_EQ(right->layeredImage(), shadowmap::strip(true, 5, 100, kFormColour, true, false));
}

namespace {

class ThemedShadowCapability : public ShadowCapability {
public:
    bool lunaTheme = false;
    bool layered() const override { return true; }
    bool luna() const override { return lunaTheme; }
};

}  // namespace

TEST_F(ShadowFixture, AThemeChangeRedrawsWithTheThemesCorner)
{
    auto capability = std::make_shared<ThemedShadowCapability>();
    shadow->setCapability(capability);
    shadow->Attach(static_cast<int32_t>(form->handle()));
    form->show();
    auto right = strip(true);
    EXPECT_EQ(right->layeredImage(), shadowmap::strip(true, 5, 100, kFormColour, true, false));
    capability->lunaTheme = true;
    form->sendMessage(WM_THEMECHANGED);
    EXPECT_EQ(right->layeredImage(), shadowmap::strip(true, 5, 100, kFormColour, true, true));
    EXPECT_EQ(qAlpha(right->layeredImage().pixel(4, 0)), 0);
}
