// The GIF player's one-frame encoder: the frame on show as a GIF89a stream,
// checked byte by byte, against giflib, and against the GIF viewer's export.

#include "GifPlayerFixture.h"
#include "GiflibDecode.h"
#include "paintwell/gdi/cGIFViewer.h"

using namespace gifplayertest;
using pagewright::qoGifPlayer;

namespace {

// The stream's LZW codes, read as a decoder reads them (widths grow with
// the table, a clear starts over); stops at the end code.
struct CodeWalk {
    // Every code read is kept here, clear (256) and end (257) included, so a test can compare the
    // whole sequence.
    std::vector<int> codes;
    int clearsAfterFull = 0;  // clears sent when the table was full
};

// dataStart must be the offset of the first sub-block's length byte. The payloads are joined first
// because a code may straddle two sub-blocks.
CodeWalk walkCodes(const QByteArray& gif, qsizetype dataStart)
{
    QByteArray data;
    // Each step skips the length byte and its payload: a length of 4 at offset 10 leads to offset
    // 15. A zero length ends the data, and the size check stops the walk when that terminator is
    // absent.
    for (qsizetype at = dataStart; at < gif.size() && gif[at] != 0; at += uint8_t(gif[at]) + 1)
        data += gif.mid(at + 1, uint8_t(gif[at]));
    CodeWalk walk;
    // These start values fit 8-bit pixels only: 0 to 255 are literals, 256 clears, 257 ends and
    // 258 is the first free entry, so codes begin at 9 bits.
    int width = 9, next = 258;
    bool first = true;
    qint64 bit = 0;
    // A rest shorter than one code is padding, so it is not read as a code.
    while (bit + width <= qint64(data.size()) * 8) {
        int code = 0;
        // Codes are packed from the lowest bit up: the first 9-bit code takes all of byte 0 and
        // bit 0 of byte 1.
        for (int i = 0; i < width; ++i, ++bit) code |= ((uint8_t(data[bit / 8]) >> (bit % 8)) & 1) << i;
        walk.codes.push_back(code);
        if (code == 256) {
            // next stays at 4096 once the table is full, so the test holds only for a clear sent
            // then. The opening clear finds 258 and is not counted.
            if (next == 4096) ++walk.clearsAfterFull;
            width = 9, next = 258, first = true;
            continue;
        }
        if (code == 257) break;
        // The first code after a clear adds no entry, as there is no previous string to extend.
        // Each later one adds one until the table is full.
        if (!first && next < 4096) ++next;
        first = false;
        // The width grows as soon as the next free entry no longer fits. From 258 that takes 254
        // additions, so 255 codes after a clear the width becomes 10. It stays at 12 when next
        // reaches 4096.
        if (next == (1 << width) && width < 12) ++width;
    }
    return walk;
}

std::vector<int> subBlockSizes(const QByteArray& gif, qsizetype dataStart)
{
    // The terminating zero is not listed, so the last element is the size of the last block with
    // data.
    std::vector<int> sizes;
    for (qsizetype at = dataStart; at < gif.size() && gif[at] != 0; at += uint8_t(gif[at]) + 1)
        sizes.push_back(uint8_t(gif[at]));
    return sizes;
}

}  // namespace

TEST_F(GifPlayerTest, EncodesTheFrameOnShow)
{
    // A 16-entry local table, index 5 transparent, pixels 0..15.
    Indices sixteen(4, 4);
    for (int i = 0; i < 16; ++i) sixteen.px[size_t(i)] = uint8_t(i);
    Indices corner = solid(3, 2, 1);
    corner.at(0, 0) = 2;

    struct Case {
        const char* name;
        QByteArray bytes;
        int mirror;
        int frame;  // the frame on show
    } cases[] = {
        {"1 x 1", coloured().image(0, 0, solid(1, 1, 2)).end(), 0, 1},
        {"transparent, local table", coloured().control(1, 0, 5).image(0, 0, sixteen, 3).end(), 0, 1},
        {"mirrored", coloured().image(0, 0, corner).end(), 3, 1},
        {"shorter than the strip",
         coloured().control(0, 10).image(0, 0, solid(4, 5, 1)).control(0, 10).image(0, 0, corner).end(), 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qoGifPlayer& p = make(8, 8);
        p.LetDelayAnimation(0);
        p.LetMirrored(c.mirror);
        ASSERT_TRUE(loadBytes(p, c.bytes));
        // The delay of 10 is in hundredths of a second, so 100 ms is exactly the first frame's
        // time and brings up frame 2.
        if (c.frame == 2) clock_->advance(100);
        ASSERT_EQ(p.currentFrame(), c.frame);
        const QByteArray out = p.encodedFrameBytes(c.frame);
        const pw::Ref<pw::Picture> picture = p.AnimatedGIF();
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->fileBytes(), out) << "nothing but the stream";
        // The same bytes are loaded separately, as the reference for the picture the player built.
        const pw::Ref<pw::Picture> loaded = pw::Picture::load(out);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(picture->image().format(), loaded->image().format());
        EXPECT_EQ(picture->image(), loaded->image()) << "the picture is what loading the stream gives";
        EXPECT_EQ(picture->kind(), loaded->kind());

        const paintwell::gif::GifFile parsed = paintwell::gif::parseGif(out);
        ASSERT_EQ(parsed.frames.size(), 1u);
        const paintwell::gif::Frame& f = parsed.frames[0];
        // The player numbers frames from 1, the strip from 0.
        const paintwell::gif::Frame& shown = p.strip().file.frames[size_t(c.frame - 1)];
        EXPECT_EQ(f.width, shown.width);
        EXPECT_EQ(f.height, shown.height) << "its own rows only";
        EXPECT_EQ(parsed.tableEntries, std::vector<int32_t>{256}) << "one global table of 256, no local one";
        // Byte 10 holds the screen's flags: 0x80 announces a global table, and the low three bits,
        // 7, give its size as 2^(7+1) = 256 entries.
        EXPECT_EQ(uint8_t(out[10]), 0x87);

        const auto decoded = giflibdecode::slurp(out);
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->size(), 1u);
        // strip() hands out a const reference; the cast is there for the call to cell().
        auto& strip = const_cast<paintwell::gif::FrameStrip&>(p.strip());
        const paintwell::gif::IndexCell cell = strip.cell(size_t(c.frame - 1));
        std::vector<uint8_t> indices;
        // Rows are copied one by one, width bytes each, so the result has no gaps whatever the
        // distance between rows in the cell.
        for (int y = 0; y < cell.height; ++y) indices.insert(indices.end(), cell.row(y), cell.row(y) + cell.width);
        EXPECT_EQ((*decoded)[0].indices, indices) << "the cell as displayed";
        // The frame's own palette number picks the table, so the local table is compared in the
        // second case and the global one in the others.
        const paintwell::gif::ColorTable& table = p.strip().file.tables[size_t(shown.palette)];
        EXPECT_EQ((*decoded)[0].colors, std::vector<uint32_t>(table.begin(), table.end()));

        // The 3 × 2 frame has its 2 at (0, 0). Turned, it lies at (2, 1), position 1 * 3 + 2 = 5,
        // the last of six.
        if (c.mirror == 3) EXPECT_EQ(indices, (std::vector<uint8_t>{1, 1, 1, 1, 1, 2})) << "turned by 180 degrees";
        if (std::string(c.name) == "1 x 1") {
            // Clear 256, pixel 2, end 257 at 9 bits: 27 bits in 4 bytes of
            // one sub-block.
            EXPECT_EQ(walkCodes(out, f.dataStart).codes, (std::vector<int>{256, 2, 257}));
            EXPECT_EQ(subBlockSizes(out, f.dataStart), std::vector<int>{4});
        }
        if (shown.transparent) {
            // Offset 781 is the first byte after the table: 6 for the signature, 7 for the screen
            // descriptor and 256 * 3 = 768 for the colours. The length 8 is passed because the
            // literal contains zero bytes, which would otherwise end it early.
            EXPECT_EQ(out.mid(781, 8), QByteArray("\x21\xF9\x04\x01\x00\x00\x05\x00", 8));
            EXPECT_EQ(f.transparentIndex, 5);
            // The source table has 16 entries; the ones added to reach 256 must be black.
            for (int i = 16; i < 256; ++i) ASSERT_EQ(parsed.tables[0][size_t(i)], 0u) << "entry " << i;
            EXPECT_EQ(parsed.tables[0][15], 0x737373u);  // local entry 15: grey 115
        } else {
            EXPECT_EQ(out[781], char(0x2C)) << "no control block";
        }
    }
}

TEST_F(GifPlayerTest, EncodesANoisyFrameWithClearsAndFullSubBlocks)
{
    const Indices noisy = gifbuild::noise(400, 300, 256, 99);
    qoGifPlayer& p = make(400, 300);
    // A size value of 7 gives the source 256 entries, so the noise can use the full range of byte
    // indices.
    ASSERT_TRUE(loadBytes(p, Builder("GIF89a", 7).image(0, 0, noisy).end()));
    const QByteArray out = p.encodedFrameBytes(1);
    const paintwell::gif::Frame f = paintwell::gif::parseGif(out).frames.at(0);
    // With 120,000 noisy pixels the 3,838 free entries, 258 to 4095, run out long before the frame
    // ends.
    EXPECT_GT(walkCodes(out, f.dataStart).clearsAfterFull, 0) << "a clear after code 4,095";
    const std::vector<int> sizes = subBlockSizes(out, f.dataStart);
    // At least three blocks, so that the loop below checks two or more full ones.
    ASSERT_GT(sizes.size(), 2u);
    for (size_t i = 0; i + 1 < sizes.size(); ++i) ASSERT_EQ(sizes[i], 254) << "sub-block " << i;
    EXPECT_GE(sizes.back(), 1);
    const auto decoded = giflibdecode::slurp(out);
    ASSERT_TRUE(decoded);
    // The single frame fills the screen and is not mirrored, so the decoded indices must equal the
    // source pixels directly.
    EXPECT_EQ((*decoded)[0].indices, noisy.px);
}

TEST_F(GifPlayerTest, EncodesWhatTheViewerExports)
{
    const QByteArray bytes = coloured().control(1, 0, 2).image(0, 0, gifbuild::noise(30, 20, 4, 5)).end();
    qoGifPlayer& p = make(30, 20);
    ASSERT_TRUE(loadBytes(p, bytes));
    auto viewer = pw::makeRef<paintwell::cGIFViewer>();
    // The viewer reads from a path, so the bytes the player got from memory are written to a
    // temporary file first.
    ASSERT_NE(viewer->LoadGIF(file(bytes), 1), 0);
    const pw::Ref<pw::Picture> exported = viewer->FrameImage(1, paintwell::qogfiPicGIF);
    ASSERT_TRUE(exported);
    EXPECT_EQ(p.AnimatedGIF()->fileBytes(), exported->fileBytes());
}

TEST_F(GifPlayerTest, APictureHandedOutKeepsItsFrameWhenTheNextIsEncoded)
{
    // Two frames of one size and format: the encoder writes the next one
    // where the last one went once nothing holds it any more.
    const QByteArray bytes = coloured()
                                 .image(0, 0, gifbuild::noise(30, 20, 4, 5))
                                 .image(0, 0, gifbuild::noise(30, 20, 4, 6))
                                 .end();
    qoGifPlayer& p = make(30, 20);
    p.LetDelayAnimation(0);
    ASSERT_TRUE(loadBytes(p, bytes));
    // Deep copies, shared with nothing the player holds.
    const QByteArray frameOne = QByteArray(p.encodedFrameBytes(1).constData(), p.encodedFrameBytes(1).size());
    // copy() detaches the pixels, so the reference cannot change along with a buffer that is
    // written again.
    const QImage imageOne = pw::Picture::load(frameOne)->image().copy();
    const QByteArray frameTwo = QByteArray(p.encodedFrameBytes(2).constData(), p.encodedFrameBytes(2).size());
    ASSERT_NE(frameOne, frameTwo);

    // The pictures of round 0 are released at the end of its scope, so round 1 encodes when
    // earlier buffers may be free for reuse.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const pw::Ref<pw::Picture> first = p.EncodeFrameGif(1);
        ASSERT_TRUE(first);
        // The first picture is still held here, so this encoding must go elsewhere. The checks on
        // first come after it for that reason.
        const pw::Ref<pw::Picture> second = p.EncodeFrameGif(2);
        ASSERT_TRUE(second);
        EXPECT_EQ(first->fileBytes(), frameOne);
        EXPECT_EQ(first->image(), imageOne);
        EXPECT_EQ(second->fileBytes(), frameTwo);
        EXPECT_EQ(second->image(), pw::Picture::load(frameTwo)->image());
    }
    // Released, the buffers are written again: still the frame asked for.
    EXPECT_EQ(p.EncodeFrameGif(2)->fileBytes(), frameTwo);
    // The temporary picture of frame 2 is gone by the end of the statement above, so frame 1 may
    // now be written over it.
    EXPECT_EQ(p.EncodeFrameGif(1)->fileBytes(), frameOne);
    EXPECT_EQ(p.EncodeFrameGif(1)->image(), imageOne);
}
