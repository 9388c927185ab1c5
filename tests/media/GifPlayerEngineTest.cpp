// The GIF player's engine, on the pixels of the control's rendered surface:
// playback and loops, frame times, disposal and composition, stretching,
// mirroring, colour tables and the timers.

#include "GifPlayerFixture.h"

using namespace gifplayertest;
using pagewright::qoGifPlayer;

namespace {
using FrameChanges = std::vector<std::pair<int, bool>>;
constexpr QRgb kNothing = 0;  // nothing drawn: the parent shows
}  // namespace

TEST_F(GifPlayerTest, PlaysItsLoopsAndEnds)
{
    // With a loop count of 1 the three frames play once: green at 100 ms, blue at 200 and, at 300,
    // back to red, where playback stops.
    const QByteArray bytes = threeFrames(1);
    qoGifPlayer& p = make();
    p.LetDelayAnimation(0);
    // Loading is enough to start playback: no action is set below, only the clock moves.
    ASSERT_TRUE(loadBytes(p, bytes));
    p.paint();
    EXPECT_EQ(p.rendered().pixel(2, 2), kRed);
    // The list starts with frame 2, as frame 1 was checked before the first tick.
    const QRgb shown[] = {kGreen, kBlue, kRed};
    for (int step = 0; step < 3; ++step) {
        clock_->advance(100);
        EXPECT_EQ(p.rendered().pixel(2, 2), shown[step]) << "step " << step;
    }
    EXPECT_EQ(p.currentFrame(), 1);
    // Action 0 is stopped; a playing control reports 1.
    EXPECT_EQ(p.action(), 0);
    // Counted before frameChanges() is called, because that call empties the event list.
    EXPECT_EQ(count("LoopsEnded"), 1);
    // Each pair is the frame and whether the timer caused the change. The return to frame 1 that
    // ends the loop adds no second entry for it.
    EXPECT_EQ(frameChanges(), (FrameChanges{{1, true}, {2, true}, {3, true}}));
    // Ten frame times pass on an emptied event list, so a timer left running would show up here.
    clock_->advance(1000);
    EXPECT_TRUE(frameChanges().empty()) << "no tick after the end";
}

TEST_F(GifPlayerTest, FrameTimes)
{
    // The delays are in hundredths of a second: 20 ms for frame 1 and 900 ms for frame 2.
    const QByteArray bytes =
        coloured().control(0, 2).image(0, 0, solid(2, 2, 0)).control(0, 90).image(0, 0, solid(2, 2, 1)).end();
    {
        qoGifPlayer& p = make();
        p.LetDelayAnimation(0);
        // The stepped delay replaces both times, the short one as well as the long one.
        p.LetSteppedDelay(500);
        ASSERT_TRUE(loadBytes(p, bytes));
        // Stopping 1 ms short and then adding that 1 ms pins the change to exactly 500 ms; the
        // steps below do the same.
        clock_->advance(499);
        EXPECT_EQ(p.currentFrame(), 1);
        clock_->advance(1);
        EXPECT_EQ(p.currentFrame(), 2);
        clock_->advance(499);
        EXPECT_EQ(p.currentFrame(), 2) << "every frame lasts 500 ms";
        clock_->advance(1);
        EXPECT_EQ(p.currentFrame(), 1);
        // The fixture keeps this player alive on the shared clock, so it is paused before the next
        // block advances the time.
        p.LetAction(2);
    }
    {
        // No stepped delay is set on this player, so the file's own times count, subject to the
        // minimum.
        qoGifPlayer& p = make();
        p.LetDelayAnimation(0);
        ASSERT_TRUE(loadBytes(p, bytes));
        clock_->advance(49);
        EXPECT_EQ(p.currentFrame(), 1) << "20 ms raised to the minimum of 50";
        clock_->advance(1);
        EXPECT_EQ(p.currentFrame(), 2);
        // 899 + 1 ms: the 900 ms of frame 2 are above the minimum and stay as they are.
        clock_->advance(899);
        EXPECT_EQ(p.currentFrame(), 2);
        clock_->advance(1);
        EXPECT_EQ(p.currentFrame(), 1);
    }
}

TEST_F(GifPlayerTest, DisposalLeavesAHoleOrRestores)
{
    // Frame 1 fills 4 × 4 red; frame 2 draws green at (1, 1, 2 × 2) and is
    // disposed of as the case says; frame 3 draws blue at (0, 0, 1 × 1).
    for (int disposal : {2, 3}) {
        for (bool solidBackground : {false, true}) {
            SCOPED_TRACE(testing::Message() << "disposal " << disposal << (solidBackground ? " on white" : ""));
            // The disposal method sits above the two lowest bits of the flags byte, hence the
            // shift: method 2 is written as 8, method 3 as 12.
            const QByteArray bytes = coloured()
                                         .control(0, 10)
                                         .image(0, 0, solid(4, 4, 0))
                                         .control(disposal << 2, 10)
                                         .image(1, 1, solid(2, 2, 1))
                                         .control(0, 10)
                                         .image(0, 0, solid(1, 1, 2))
                                         .end();
            qoGifPlayer& p = make();
            p.LetDelayAnimation(0);
            p.LetSolidBkgColorUsed(solidBackground);
            p.LetSolidBkgColor(0xFFFFFF);
            ASSERT_TRUE(loadBytes(p, bytes));
            // Disposal takes effect only when the next frame is due, so frame 2 is still green
            // here in each case.
            clock_->advance(100);
            EXPECT_EQ(p.rendered().pixel(1, 1), kGreen);
            clock_->advance(100);
            const QImage third = p.rendered();
            EXPECT_EQ(third.pixel(0, 0), kBlue);
            // Cleared pixels take the background colour if one is in use; otherwise they become
            // transparent.
            const QRgb hole = solidBackground ? kWhite : kNothing;
            // Method 2 clears frame 2's rectangle, while method 3 brings back what frame 1 had
            // drawn there. (1, 1) and (2, 2) are its opposite corners.
            EXPECT_EQ(third.pixel(1, 1), disposal == 2 ? hole : kRed);
            EXPECT_EQ(third.pixel(2, 2), disposal == 2 ? hole : kRed);
            // (3, 3) lies outside frame 2's rectangle, so neither method may touch it.
            EXPECT_EQ(third.pixel(3, 3), kRed);
        }
    }
}

TEST_F(GifPlayerTest, TransparentFrameShowsWhatLiesUnder)
{
    // Frame 2 has a local table and index 1 transparent: its left column
    // is transparent, the rest its own colour (local entry 0, grey 100).
    Indices second(3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) second.at(x, y) = x == 0 ? 1 : 0;
    for (bool everyFrameCleared : {false, true}) {
        SCOPED_TRACE(everyFrameCleared ? "every frame disposal 2" : "composed");
        // 2 << 2 = 8 asks for clearing after the frame; the second frame's flags add 1 for
        // transparency, giving 9.
        const int disposal = everyFrameCleared ? 2 << 2 : 0;
        const QByteArray bytes = coloured()
                                     .control(disposal, 10)
                                     .image(0, 0, solid(3, 3, 2))
                                     .control(disposal | 1, 10, 1)
                                     .image(0, 0, second, 1)
                                     .end();
        qoGifPlayer& p = make(3, 3);
        p.LetDelayAnimation(0);
        ASSERT_TRUE(loadBytes(p, bytes));
        // When each frame is cleared after its time, nothing of it needs to be kept for the next,
        // so no composition surface is made.
        EXPECT_EQ(p.hasCompositionSurface(), !everyFrameCleared);
        clock_->advance(100);
        const QImage shown = p.rendered();
        // The left column of frame 2 is transparent. Composed, it shows frame 1's blue; after a
        // clear there is nothing under it.
        EXPECT_EQ(shown.pixel(0, 1), everyFrameCleared ? kNothing : kBlue);
        EXPECT_EQ(shown.pixel(2, 1), qRgb(100, 100, 100));
    }
}

TEST_F(GifPlayerTest, BackgroundFillKeepsEarlierFramesInTheComposition)
{
    // Frame 2 covers only the bottom right quarter of the 4 × 4 screen, so the rest must come from
    // frame 1.
    const QByteArray bytes = coloured()
                                 .control(0, 10)
                                 .image(0, 0, solid(4, 4, 0))
                                 .control(0, 10)
                                 .image(2, 2, solid(2, 2, 1))
                                 .end();
    qoGifPlayer& p = make();
    p.LetDelayAnimation(0);
    p.LetSolidBkgColorUsed(true);
    p.LetSolidBkgColor(0xFFFFFF);
    ASSERT_TRUE(loadBytes(p, bytes));
    // Without the kept composition, the white fill would replace frame 1 at (0, 0) when frame 2 is
    // drawn.
    ASSERT_TRUE(p.hasCompositionSurface());
    clock_->advance(100);
    const QImage shown = p.rendered();
    EXPECT_EQ(shown.pixel(3, 3), kGreen);
    EXPECT_EQ(shown.pixel(0, 0), kRed) << "frame 1 outside frame 2's rectangle";
}

TEST_F(GifPlayerTest, RenderSizeAndStretch)
{
    const QByteArray wide = coloured().image(0, 0, solid(100, 50, 1)).end();
    struct Case {
        // w and h are the control's size before loading, outW and outH its inner size afterwards.
        // Stretch 3 in 50 × 400 takes the smaller of 50/100 and 400/50, 0.5, giving 50 × 25.
        // Stretch 1 in 400 × 400 takes the smaller of 4 and 8, giving 400 × 200.
        int stretch, w, h;
        int outW, outH;
        // One value serves both axes, as none of the modes in this table distorts the image.
        float scale;
    } cases[] = {
        {3, 400, 400, 100, 50, 1.0f}, {3, 50, 400, 50, 25, 0.5f}, {1, 400, 400, 400, 200, 4.0f},
        {0, 60, 400, 60, 400, 1.0f},   {4, 10, 10, 100, 50, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Stretch " << c.stretch << " in " << c.w << " x " << c.h);
        qoGifPlayer& p = make(c.w, c.h);
        p.LetStretch(c.stretch);
        ASSERT_TRUE(loadBytes(p, wide));
        EXPECT_EQ(p.innerWidth(), c.outW);
        EXPECT_EQ(p.innerHeight(), c.outH);
        // Comparing floats exactly works because 0.5, 1 and 4 have exact binary forms.
        EXPECT_EQ(p.renderScaleX(), c.scale);
        EXPECT_EQ(p.renderScaleY(), c.scale);
    }
    // Stretch 2 scales each axis on its own, so it is tested apart: 200/100 = 2 across and 25/50 =
    // 0.5 down.
    qoGifPlayer& p = make(200, 25);
    p.LetStretch(2);
    ASSERT_TRUE(loadBytes(p, wide));
    EXPECT_EQ(p.innerWidth(), 200);
    EXPECT_EQ(p.renderScaleX(), 2.0f);
    EXPECT_EQ(p.renderScaleY(), 0.5f);
    // The last pixel of the control must be covered too, with no gap left at the right or bottom
    // edge by rounding.
    EXPECT_EQ(p.rendered().pixel(199, 24), kGreen);
}

TEST_F(GifPlayerTest, MirroringTurnsFramesAndMovesThem)
{
    Indices corner(20, 10);  // index 1 at its top-left pixel, 0 elsewhere
    corner.at(0, 0) = 1;
    const QByteArray bytes = coloured()
                                 .control(0, 10)
                                 .image(0, 0, solid(100, 10, 3))
                                 .control(0, 10)
                                 .image(10, 0, corner)
                                 .end();
    qoGifPlayer& p = make(100, 10);
    p.LetDelayAnimation(0);
    // Mirroring 3 turns both axes, so a frame's pixels and its place on the screen both change.
    p.LetMirrored(3);
    ASSERT_TRUE(loadBytes(p, bytes));
    // The frame is 20 wide and 10 from the left, so mirrored in a width of 100 it starts at 100 -
    // 10 - 20 = 70. It fills the height, so its top stays 0.
    EXPECT_EQ(p.strip().file.frames[1].left, 70);
    EXPECT_EQ(p.strip().file.frames[1].top, 0);
    clock_->advance(100);
    const QImage shown = p.rendered();
    // The frame's last column is 70 + 19 = 89 and its last row 9.
    EXPECT_EQ(shown.pixel(89, 9), kGreen) << "the top-left pixel turned to the bottom right";
    EXPECT_EQ(shown.pixel(70, 0), kRed);
    // Frame 2 would start here unmirrored; white, from frame 1, shows that it moved.
    EXPECT_EQ(shown.pixel(10, 0), kWhite);
    // Back to none while playing: the frames return, the animation plays on.
    p.LetMirrored(0);
    EXPECT_EQ(p.strip().file.frames[1].left, 10);
    EXPECT_EQ(p.action(), 1);
}

TEST_F(GifPlayerTest, ColourTables)
{
    const QByteArray bytes = coloured()
                                 .control(0, 10)
                                 .image(0, 0, solid(2, 2, 0))
                                 .control(0, 10)
                                 .image(0, 0, solid(2, 2, 1))
                                 .end();
    qoGifPlayer& p = make(2, 2);
    p.LetDelayAnimation(0);
    ASSERT_TRUE(loadBytes(p, bytes));
    std::vector<int32_t> entries;
    // Index 0 asks for the global table; from 1 on, the index names a frame and asks for its local
    // table.
    ASSERT_TRUE(p.GetPalette(0, entries));
    EXPECT_EQ(entries, (std::vector<int32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}));
    EXPECT_FALSE(p.GetPalette(1, entries)) << "frame 1 has no table of its own";
    EXPECT_FALSE(p.SetPalette(0, {1, 2, 3})) << "too few entries";
    // The first call stores the tables. The second fails because a cache already exists, which
    // keeps the original colours from being replaced.
    EXPECT_TRUE(p.CacheColorTables());
    EXPECT_FALSE(p.CacheColorTables());
    EXPECT_TRUE(p.SetPalette(0, {0x123456, 0x654321, 0, 0}));
    EXPECT_EQ(p.action(), 1) << "playback resumed";
    // Frame 2 is filled with index 1, so it shows the second new entry; frame 1 uses index 0 and
    // shows the first.
    clock_->advance(100);
    EXPECT_EQ(p.rendered().pixel(0, 0), 0xFF654321u) << "frame 2 in the new colours";
    clock_->advance(100);
    EXPECT_EQ(p.rendered().pixel(0, 0), 0xFF123456u) << "frame 1 in the new colours";
    // The argument says whether to drop the cache after restoring: false keeps it, so the next
    // call succeeds; true drops it, so the third has nothing to restore.
    EXPECT_TRUE(p.RestoreColorTables(false));
    EXPECT_TRUE(p.RestoreColorTables(true)) << "the cache was kept";
    EXPECT_FALSE(p.RestoreColorTables(true));
    ASSERT_TRUE(p.GetPalette(0, entries));
    // Red is back in entry 0, which proves the restore reached the table itself.
    EXPECT_EQ(entries[0], 0xFF0000);

    // Without a global table, index 0 gives nothing and playback goes on.
    qoGifPlayer& q = make(2, 2);
    q.LetDelayAnimation(0);
    // The -1 leaves out the global table; each frame brings a local one of four entries.
    ASSERT_TRUE(loadBytes(q, Builder("GIF89a", -1).image(0, 0, solid(2, 2, 0), 1).image(0, 0, solid(2, 2, 1), 1).end()));
    // The 7 is a marker: a failed call must leave the caller's vector as it was.
    entries = {7};
    EXPECT_FALSE(q.GetPalette(0, entries));
    EXPECT_EQ(entries, std::vector<int32_t>{7});
    EXPECT_EQ(q.action(), 1);
    // Index 2 is frame 2's local table, which exists even though the global one does not.
    EXPECT_TRUE(q.GetPalette(2, entries));
    EXPECT_EQ(entries.size(), 4u);
}

TEST_F(GifPlayerTest, TimersPerControlAndOwner)
{
    // The two files differ only in their frame times, 100 ms and 300 ms.
    const QByteArray fast = coloured().control(0, 10).image(0, 0, solid(2, 2, 0)).control(0, 10).image(0, 0, solid(2, 2, 1)).end();
    const QByteArray slow = coloured().control(0, 30).image(0, 0, solid(2, 2, 0)).control(0, 30).image(0, 0, solid(2, 2, 1)).end();
    qoGifPlayer& a = make(2, 2);
    qoGifPlayer& b = make(2, 2);
    a.LetDelayAnimation(0);
    b.LetDelayAnimation(0);
    // Both players use the same owner window, so their timers must be told apart by control and
    // not by window alone.
    a.SetTmrOwner(int32_t(kOwnerWindow));
    b.SetTmrOwner(int32_t(kOwnerWindow));
    ASSERT_TRUE(loadBytes(a, fast));
    ASSERT_TRUE(loadBytes(b, slow));
    // In 300 ms the fast player changes three times, 2, 1, 2, and the slow one once, so both show
    // frame 2.
    clock_->advance(300);
    EXPECT_EQ(a.currentFrame(), 2);
    EXPECT_EQ(b.currentFrame(), 2);
    // At 400 ms only the fast player is due; the slow one changes next at 600.
    clock_->advance(100);
    EXPECT_EQ(a.currentFrame(), 1);
    EXPECT_EQ(b.currentFrame(), 2);
    a.LetAction(2);
    clock_->advance(200);
    EXPECT_EQ(a.currentFrame(), 1);
    EXPECT_EQ(b.currentFrame(), 1) << "b plays on while a is paused";

    // No owner window (none set, and no container): nothing starts.
    const auto alone = pw::makeRef<qoGifPlayer>();
    // This player is not built by make(), which would give it a container and a parent window. The
    // local reference releases it before TearDown counts the handles.
    qoGifPlayer& c = *alone;
    c.resize(2, 2);
    c.LetDelayAnimation(0);
    ASSERT_TRUE(loadBytes(c, fast));
    // Loading still succeeds without an owner; only playback does not start.
    EXPECT_EQ(c.action(), 0);
    qoGifPlayer& d = make(2, 2);
    // make() has set a registered parent window, yet an unknown owner still leaves the player
    // stopped: it does not fall back on the parent.
    d.SetTmrOwner(4242);  // no such window
    d.LetDelayAnimation(0);
    ASSERT_TRUE(loadBytes(d, fast));
    EXPECT_EQ(d.action(), 0);
}
