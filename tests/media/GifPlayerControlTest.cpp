// The GIF player's public surface: the setters' rules and notifications,
// the Action commands, Stretch and offsets while playing or stopped, hiding
// and showing, container units and AnimatedGIF in both modes.

#include "GifPlayerFixture.h"

using namespace gifplayertest;
using pagewright::qoGifPlayer;

namespace {
using Changes = std::vector<std::pair<int, bool>>;
}  // namespace

TEST_F(GifPlayerTest, SettersKeepTheirRules)
{
    qoGifPlayer& p = make();
    struct Case {
        const char* name;
        std::function<void()> set;
        std::function<int32_t()> get;
        int32_t expected;
        std::vector<QString> notified;
    } cases[] = {
        {"Stretch to its own value", [&] { p.LetStretch(1); }, [&] { return p.stretch(); }, 1, {}},
        {"Stretch 5", [&] { p.LetStretch(5); }, [&] { return p.stretch(); }, 1, {}},
        {"Stretch -1", [&] { p.LetStretch(-1); }, [&] { return p.stretch(); }, 1, {}},
        {"Stretch 2", [&] { p.LetStretch(2); }, [&] { return p.stretch(); }, 2, {"Stretch"}},
        {"MinFrameDelay 5", [&] { p.LetMinFrameDelay(5); }, [&] { return p.minFrameDelay(); }, 10, {"Delay"}},
        {"MinFrameDelay 40000", [&] { p.LetMinFrameDelay(40000); }, [&] { return p.minFrameDelay(); }, 32700, {"Delay"}},
        {"MinFrameDelay unchanged", [&] { p.LetMinFrameDelay(32700); }, [&] { return p.minFrameDelay(); }, 32700, {}},
        {"SteppedDelay -7", [&] { p.LetSteppedDelay(-7); }, [&] { return p.steppedDelay(); }, 0, {}},
        {"Loops -3", [&] { p.LetLoops(-3); }, [&] { return p.loops(); }, 3, {"Loops"}},
        {"Loops unchanged", [&] { p.LetLoops(3); }, [&] { return p.loops(); }, 3, {}},
        {"Loops -2147483648", [&] { p.LetLoops(INT32_MIN); }, [&] { return p.loops(); }, INT32_MAX, {"Loops"}},
        {"DelayAnimation 4", [&] { p.LetDelayAnimation(4); }, [&] { return p.delayAnimation(); }, 1, {}},
        {"DelayAnimation 3", [&] { p.LetDelayAnimation(3); }, [&] { return p.delayAnimation(); }, 3, {"DelayAnimation"}},
        {"Mirrored unchanged without a GIF", [&] { p.LetMirrored(0); }, [&] { return p.mirrored(); }, 0, {"Mirrored"}},
        {"Mirrored 4", [&] { p.LetMirrored(4); }, [&] { return p.mirrored(); }, 0, {}},
        {"OffsetX", [&] { p.LetOffsetX(-3); }, [&] { return p.offsetX(); }, -3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notified_.clear();
        c.set();
        EXPECT_EQ(c.get(), c.expected);
        EXPECT_EQ(notified_, c.notified);
    }
    EXPECT_EQ(p.loopsRemaining(), 0) << "no GIF";
}

TEST_F(GifPlayerTest, ActionCommands)
{
    qoGifPlayer& empty = make();
    empty.LetAction(1);
    EXPECT_EQ(empty.action(), 0) << "nothing without a GIF";
    qoGifPlayer& design = make(4, 4, false);
    ASSERT_TRUE(loadBytes(design, threeFrames()));
    design.LetAction(1);
    design.LetAction(3);
    EXPECT_EQ(design.action(), 0) << "nothing in design mode";
    EXPECT_EQ(design.currentFrame(), 1);

    qoGifPlayer& p = make();
    p.LetDelayAnimation(0);
    ASSERT_TRUE(loadBytes(p, threeFrames()));
    EXPECT_EQ(p.loopsRemaining(), INT32_MAX) << "Loops 0 loops for ever";
    p.LetAction(3);
    p.LetAction(3);
    events_.clear();
    p.LetAction(3);
    EXPECT_EQ(p.currentFrame(), 1) << "step past the last frame";
    EXPECT_EQ(p.action(), 2);
    EXPECT_EQ(p.rendered().pixel(0, 0), kRed);
    EXPECT_EQ(frameChanges(), (Changes{{1, false}}));
    clock_->advance(500);
    EXPECT_EQ(p.currentFrame(), 1) << "paused";

    p.LetAction(1);
    clock_->advance(100);
    EXPECT_EQ(p.currentFrame(), 2);
    events_.clear();
    p.LetAction(0);
    EXPECT_EQ(p.currentFrame(), 1);
    EXPECT_EQ(p.action(), 0);
    EXPECT_EQ(frameChanges(), (Changes{{1, false}}));
    clock_->advance(100);
    EXPECT_EQ(p.currentFrame(), 1) << "stopped";

    p.LetAction(3);
    p.LetAction(4);
    EXPECT_EQ(p.currentFrame(), 1);
    EXPECT_EQ(p.action(), 1);
    clock_->advance(100);
    EXPECT_EQ(p.currentFrame(), 2) << "restarted";
}

TEST_F(GifPlayerTest, StretchChangeRewindsWhenStoppedAndPlaysOnWhenPlaying)
{
    qoGifPlayer& p = make();
    p.LetDelayAnimation(0);
    ASSERT_TRUE(loadBytes(p, threeFrames()));
    clock_->advance(100);
    EXPECT_EQ(p.currentFrame(), 2);
    p.LetStretch(2);
    EXPECT_EQ(p.action(), 1);
    clock_->advance(100);
    EXPECT_EQ(p.currentFrame(), 3) << "kept playing";


    // Paused on frame 1 by a step: a pause stays a pause.
    p.LetAction(3);
    ASSERT_EQ(p.currentFrame(), 1);
    p.LetAction(3);
    events_.clear();
    p.LetStretch(3);
    EXPECT_EQ(p.action(), 2);
    EXPECT_EQ(p.currentFrame(), 2);
    EXPECT_TRUE(frameChanges().empty());

    // Stopped: the change rewinds and says so.
    p.LetAction(0);
    events_.clear();
    p.LetStretch(1);
    EXPECT_EQ(p.currentFrame(), 1);
    EXPECT_EQ(p.action(), 0);
    EXPECT_EQ(frameChanges(), (Changes{{1, false}}));
}

TEST_F(GifPlayerTest, HidingPausesAndShowingResumes)
{
    qoGifPlayer& p = make();
    p.LetDelayAnimation(0);
    ASSERT_TRUE(loadBytes(p, threeFrames()));
    p.hidden();
    EXPECT_EQ(p.action(), 2);
    clock_->advance(300);
    EXPECT_EQ(p.currentFrame(), 1);
    p.shown();
    EXPECT_EQ(p.action(), 1);
    clock_->advance(100);
    EXPECT_EQ(p.currentFrame(), 2);
    p.LetAction(2);
    p.shown();
    EXPECT_EQ(p.action(), 1) << "a pause by Action 2 resumes too";

    // Hidden while frames 2 and 3 wait to be decoded: they are decoded
    // then, and play once shown.
    qoGifPlayer& q = make();
    ASSERT_TRUE(loadBytes(q, threeFrames()));
    ASSERT_TRUE(q.deferredBuildPending());
    q.hidden();
    EXPECT_FALSE(q.deferredBuildPending());
    EXPECT_EQ(q.action(), 2);
    clock_->advance(300);
    EXPECT_EQ(q.currentFrame(), 1);
    q.shown();
    clock_->advance(100);
    EXPECT_EQ(q.currentFrame(), 2);
    EXPECT_EQ(q.rendered().pixel(0, 0), kGreen) << "frame 2 decoded";
}

TEST_F(GifPlayerTest, OffsetsShowAtTheNextFrameOrAtOnce)
{
    qoGifPlayer& p = make();
    p.LetDelayAnimation(0);
    ASSERT_TRUE(loadBytes(p, threeFrames()));
    p.LetOffsetX(2);
    EXPECT_EQ(p.rendered().pixel(0, 0), kRed) << "playing: not yet";
    clock_->advance(100);
    EXPECT_EQ(p.rendered().pixel(0, 0), 0u);
    EXPECT_EQ(p.rendered().pixel(2, 0), kGreen);
    p.LetAction(2);
    p.LetOffsetX(0);
    EXPECT_EQ(p.rendered().pixel(0, 0), kGreen) << "paused: at once";
}

TEST_F(GifPlayerTest, ContainerUnitsAndAnimatedGifByMode)
{
    qoGifPlayer& p = make();
    p.setUnitsPerPixel(15);  // twips at 96 dots per inch
    ASSERT_TRUE(loadBytes(p, coloured().image(0, 0, solid(7, 3, 1)).end()));
    EXPECT_EQ(p.ActualWidth(), 105);
    EXPECT_EQ(p.ActualHeight(), 45);
    events_.clear();
    p.mouseEvent("MouseDown", 1, 2, 3, 4);
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].args[0].toInteger(), 1);
    EXPECT_EQ(events_[0].args[1].toInteger(), 2);
    EXPECT_EQ(events_[0].args[2].toSingle(), 45.0f);
    EXPECT_EQ(events_[0].args[3].toSingle(), 60.0f);
    EXPECT_EQ(p.hitTest(0, 0), 3) << "transparent pixels take the mouse too";

    const pw::Ref<pw::Picture> picture = pw::Picture::load(threeFrames());
    ASSERT_TRUE(picture);
    p.SetAnimatedGIF(picture);
    EXPECT_EQ(p.FrameCount(), 1) << "user mode: ignored";

    qoGifPlayer& d = make(50, 50, false);
    notified_.clear();
    d.SetAnimatedGIF(picture);
    EXPECT_EQ(d.FrameCount(), 3);
    EXPECT_EQ(d.innerWidth(), 4) << "the control takes the GIF's size";
    EXPECT_EQ(d.renderScaleX(), 1.0f);
    EXPECT_EQ(d.gifData(), threeFrames());
    EXPECT_EQ(notified_, std::vector<QString>{"AnimatedGIF"});
    const QImage designed = d.rendered();
    EXPECT_EQ(qAlpha(designed.pixel(1, 1)), 255) << "opaque in design mode";
    d.SetAnimatedGIF({});
    EXPECT_EQ(d.FrameCount(), 0);
}
