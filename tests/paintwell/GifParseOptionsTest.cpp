// The parse options that tell the GIF player's reading from the viewer's,
// the colour tables' entry counts, and the strip laid out apart from its
// decoding.

#include "GifBuilder.h"
#include "paintwell/gif/GifFile.h"
#include "paintwell/gif/GifStrip.h"

#include <gtest/gtest.h>

using namespace paintwell::gif;
using namespace gifbuild;

namespace {
const ParseOptions kViewer{};
const ParseOptions kPlayer{.firstRestoreReadsAsNone = true, .keepFrameCutInData = true};

std::vector<uint8_t> cellRows(FrameStrip& strip, size_t k)
{
    const IndexCell c = strip.cell(k);
    std::vector<uint8_t> out;
    for (int y = 0; y < c.height; ++y) out.insert(out.end(), c.row(y), c.row(y) + c.width);
    return out;
}
}  // namespace

TEST(GifParseOptions, ViewerAndPlayerReadTheSameBytesTheirOwnWay)
{
    const Indices a = noise(6, 5, 4, 11), b = noise(40, 30, 4, 12);
    // Disposal 3 on the first frame, and on the second.
    const QByteArray restoring = Builder().control(0x0C, 0).image(0, 0, a).control(0x0C, 0).image(0, 0, a).end();
    // The second frame's sub-blocks run past the end: the last 20 bytes of
    // its data are cut (no trailer, no zero length).
    QByteArray whole = Builder().image(0, 0, a).image(0, 0, b).end();
    const QByteArray cut = whole.left(whole.size() - 1 - 1 - 20);

    struct Case {
        const char* name;
        QByteArray bytes;
        ParseOptions options;
        size_t frames;
        int firstDisposal;
    } cases[] = {
        {"restore first, viewer", restoring, kViewer, 2, 3},
        {"restore first, player", restoring, kPlayer, 2, 0},
        {"data past the end, viewer", cut, kViewer, 1, 0},
        {"data past the end, player", cut, kPlayer, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GifFile file = parseGif(c.bytes, {}, c.options);
        ASSERT_EQ(file.frames.size(), c.frames);
        EXPECT_EQ(file.frames[0].disposal, c.firstDisposal);
        if (c.frames == 2) EXPECT_EQ(file.frames[1].disposal, c.bytes == restoring ? 3 : 0) << "only the first reads as 0";
    }

    // The cut frame decodes up to the last byte present and no further
    // (ASan watches the read), the rest of its cell at 0.
    const QByteArray exact(cut.constData(), cut.size());  // a buffer of exactly these bytes
    const GifFile file = parseGif(exact, {}, kPlayer);
    ASSERT_EQ(file.frames.size(), 2u);
    EXPECT_EQ(file.frames[1].dataEnd, exact.size());
    FrameStrip strip;
    ASSERT_TRUE(layOutFrameStrip(strip, file));
    decodeFrames(strip, exact, 0, 2);
    const std::vector<uint8_t> got = cellRows(strip, 1);
    size_t same = 0;
    while (same < got.size() && got[same] == b.px[same]) ++same;
    EXPECT_GT(same, got.size() / 4) << "the data present was decoded";
    EXPECT_LT(same, got.size()) << "the data cut off was not";
    for (size_t i = same + 64; i < got.size(); ++i) ASSERT_EQ(got[i], 0) << "at " << i;
}

TEST(GifParseOptions, KeepsEachTablesEntryCount)
{
    const Indices a = noise(3, 3, 4, 1);
    const GifFile file = parseGif(Builder("GIF89a", 1).image(0, 0, a, 3).image(0, 0, a, 7).image(0, 0, a).end());
    ASSERT_EQ(file.frames.size(), 3u);
    EXPECT_EQ(file.tableEntries, (std::vector<int32_t>{4, 16, 256}));
    EXPECT_EQ(file.tables.size(), file.tableEntries.size());

    const GifFile noGlobal = parseGif(Builder("GIF89a", -1).image(0, 0, a, 2).end());
    ASSERT_EQ(noGlobal.frames.size(), 1u);
    EXPECT_EQ(noGlobal.tableEntries, (std::vector<int32_t>{0, 8}));
}

TEST(GifStripSteps, LayOutThenDecodeInStagesGivesTheWholeStrip)
{
    const Indices a = noise(5, 4, 4, 1), b = noise(7, 9, 4, 2), c = noise(3, 2, 4, 3);
    const QByteArray bytes = Builder().image(0, 0, a).image(1, 1, b, 4).image(2, 0, c).end();
    const FrameStrip whole = buildFrameStrip(bytes);

    FrameStrip staged;
    ASSERT_TRUE(layOutFrameStrip(staged, parseGif(bytes)));
    EXPECT_EQ(staged.width, 15);
    EXPECT_EQ(staged.height, 9);
    EXPECT_TRUE(std::all_of(staged.indices.begin(), staged.indices.end(), [](uint8_t v) { return v == 0; }));
    std::vector<size_t> progress;
    decodeFrames(staged, bytes, 0, 1, [&](size_t n) { progress.push_back(n); });
    decodeFrames(staged, bytes, 1, 3, [&](size_t n) { progress.push_back(n); });
    EXPECT_EQ(progress, (std::vector<size_t>{1, 2, 3}));
    EXPECT_EQ(staged.indices, whole.indices);

    // Frame 1 alone: a strip of its own size; the other frames keep their
    // records but have no cell, and decoding them does nothing.
    FrameStrip first;
    ASSERT_TRUE(layOutFrameStrip(first, parseGif(bytes), {}, 1));
    EXPECT_EQ(first.file.frames.size(), 3u);
    EXPECT_EQ(first.width, 5);
    EXPECT_EQ(first.height, 4);
    EXPECT_EQ(first.cellLeft.size(), 1u);
    decodeFrames(first, bytes, 0, 3);
    EXPECT_EQ(cellRows(first, 0), a.px);

    // Over the cap: nothing laid out, nothing allocated.
    FrameStrip capped;
    EXPECT_FALSE(layOutFrameStrip(capped, parseGif(bytes), Limits{.maxStripPixels = 134}));
    EXPECT_TRUE(capped.indices.empty());
    EXPECT_TRUE(layOutFrameStrip(capped, parseGif(bytes), Limits{.maxStripPixels = 135}));
}
