// The GIF core: the block parser, the LZW decoder and encoder, and the
// one-frame writer, on files made by hand, by giflib (through the graphics
// layer's GIF writer) and by our own writer.

#include "GifBuilder.h"
#include "GiflibDecode.h"
#include "paintwell/gif/GifFile.h"
#include "paintwell/gif/GifFrameWriter.h"
#include "paintwell/gif/GifLzw.h"
#include "platform/graphics/GifWriter.h"

#include <QImage>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace paintwell::gif;
using namespace gifbuild;

namespace {

// Runs GIF bytes through parseGif, decodeFrame and writeOneFrameGif and compares the results with
// known indices, with giflib or with Qt. The parser returns frames that hold offsets into the
// file, not pixels, so decoding needs the same bytes that were parsed, and decoded() joins the two
// steps. Builder makes well-formed files, while BitStream and frameFile make LZW data code by code
// for cases an encoder wouldn't write. Streams built by hand must change code width at the same
// moment as the decoder, so the width counters here repeat the decoder's rule.
std::vector<uint8_t> decoded(QByteArrayView file, const Frame& f, qint64* count = nullptr)
{
    // The filler is neither zero nor an index used in the damaged streams, so a pixel the decoder
    // fails to write shows up. Where the data ends early the cases expect 0, which the decoder
    // itself must write.
    std::vector<uint8_t> px(size_t(f.width) * f.height, 0xEE);
    const qint64 n = decodeFrame(file, f, {px.data(), f.width, f.width, f.height});
    if (count) *count = n;
    return px;
}

}  // namespace

TEST(GifParser, ReadsFramesTablesAndExtensions)
{
    Indices a = noise(4, 3, 4, 1), b = noise(2, 5, 4, 2), c = noise(3, 3, 4, 3);
    Builder gif;
    // The packed byte 0x1D holds disposal 7 in bits 2 to 4 and the transparency flag in bit 0. The
    // delay is in hundredths of a second, so 7 is read back as 70 milliseconds. The second image
    // has no control block and must not inherit the first one's values.
    gif.netscape(3, 65535)
        .control(0x1C | 1, 7, 5)
        .image(10, 2, a, 1)
        .image(0, 0, b)
        .control(0x08, 0)
        .image(1, 20, c, 0);
    const QByteArray bytes = gif.end();
    const GifFile file = parseGif(bytes);
    ASSERT_EQ(file.frames.size(), 3u);
    EXPECT_EQ(file.loopCount, 65535);
    EXPECT_EQ(file.background, 3);
    EXPECT_TRUE(file.restorePreviousUsed) << "disposal 7 is 3";
    // The header says 1×1, so the canvas comes from the frames' far edges: 10 + 4 = 14 across from
    // the first and 20 + 3 = 23 down from the third.
    EXPECT_EQ(file.canvasWidth, 14);
    EXPECT_EQ(file.canvasHeight, 23);
    const Frame& f1 = file.frames[0];
    EXPECT_EQ(f1.disposal, 3);
    EXPECT_EQ(f1.delay, 70);
    EXPECT_EQ(f1.transparent, 1);
    EXPECT_EQ(f1.transparentIndex, 5);
    // Table 0 is the global one and local tables follow in file order, so the third frame, the
    // second with its own table, gets number 2.
    EXPECT_EQ(f1.palette, 1);
    // A frame begins at its control extension when it has one, while the separator marks the image
    // block itself.
    EXPECT_EQ(bytes[f1.position], '\x21');
    EXPECT_EQ(bytes[f1.separator], '\x2C');
    EXPECT_EQ(file.frames[1].palette, 0);
    EXPECT_EQ(file.frames[1].delay, 0);
    EXPECT_EQ(file.frames[1].position, file.frames[1].separator) << "no control extension";
    EXPECT_EQ(file.frames[2].palette, 2);
    EXPECT_EQ(file.frames[2].disposal, 2);
    EXPECT_EQ(file.frames[2].transparent, 0);
    EXPECT_EQ(file.tables.size(), 3u);
    // Builder fills local tables with greys from 100 upwards, so entry 3 is 103, or 0x67 in each
    // channel. The table has 4 entries on file, and the entries after them read as black.
    EXPECT_EQ(file.tables[1][3], 0x676767u);
    EXPECT_EQ(file.tables[1][4], 0u) << "past the table's size";
    EXPECT_EQ(file.tables[0][1], 0x010101u);
    EXPECT_EQ(decoded(bytes, file.frames[1]), b.px);
}

TEST(GifParser, EdgeFilesGiveWhatTheWalkAllows)
{
    Indices one = noise(2, 2, 2, 4);
    // Each image ends with a zero length byte and the file with a one-byte trailer. Dropping one
    // byte therefore costs only the trailer and both frames stay, while dropping four cuts into
    // the second frame's data and loses that frame.
    const QByteArray good = Builder().image(0, 0, one).image(0, 0, one).end();
    const struct {
        const char* what;
        QByteArray bytes;
        size_t frames;
        int loops;
    } cases[] = {
        {"GIF87a without control extensions", Builder("GIF87a").image(0, 0, one).end(), 1, 0},
        {"capitals", Builder("GIF89A").image(0, 0, one).end(), 1, 0},
        {"another signature", Builder("GIF88a").image(0, 0, one).end(), 0, 0},
        {"under 20 bytes", good.left(19), 0, 0},
        {"no trailer", good.chopped(1), 2, 0},
        {"a truncated last frame", good.chopped(4), 1, 0},
        {"cut in the global table", good.left(20), 0, 0},
        {"NETSCAPE sub-block of 4", Builder().netscape(4, 9).image(0, 0, one).end(), 1, 0},
        {"no table at all, after a good frame", Builder("GIF89a", -1).image(0, 0, one, 0).image(0, 0, one).end(), 0, 0},
    };
    // Two rows are less obvious than the rest. A loop block of the wrong length is passed over, so
    // the loop count stays 0 but the frame after it is read. A frame without any colour table
    // empties the whole result, including the good frame before it.
    for (const auto& c : cases) {
        const GifFile file = parseGif(c.bytes);
        EXPECT_EQ(file.frames.size(), c.frames) << c.what;
        EXPECT_EQ(file.loopCount, c.loops) << c.what;
    }
    const GifFile plain = parseGif(cases[0].bytes);
    // The header takes 13 bytes and four colours take 12, so the first block starts at 25.
    EXPECT_EQ(plain.frames[0].position, 13 + 12) << "the separator after a 4-entry global table";
}

TEST(GifParser, HostileSizesAndCountsStayWithinTheLimits)
{
    // A frame claiming 65,535 × 65,535 pixels in a few bytes.
    QByteArray huge = Builder().b;
    // The length is passed explicitly because the data contains zero bytes, which would otherwise
    // end the string early.
    huge.append("\x2C\0\0\0\0\xFF\xFF\xFF\xFF\0\x08\x02\x4C\x01\0;", 16);
    const GifFile file = parseGif(huge);
    ASSERT_EQ(file.frames.size(), 1u);
    // 65,535 squared is 4,294,836,225, too big for a signed 32-bit int, so the sum has to be 64
    // bits wide. The parser accepts the frame, and it is fitsStrip that tells a caller not to
    // allocate for it. The frame isn't decoded here for the same reason.
    EXPECT_EQ(stripPixels(file), qint64(65535) * 65535);
    EXPECT_FALSE(fitsStrip(file));

    // More frames than the limit: the ones past it are not read.
    QByteArray many = Builder().b;
    // A complete 1×1 frame in 15 bytes. Its two data bytes, 4C 01, read from the low bit in threes
    // as 4 (clear), 1 (the pixel) and 5 (end).
    const QByteArray tiny("\x2C\0\0\0\0\x01\0\x01\0\0\x02\x02\x4C\x01\0", 15);
    for (int i = 0; i < 40; ++i) many.append(tiny);
    Limits limits;
    limits.maxFrames = 25;
    EXPECT_EQ(parseGif(many, limits).frames.size(), 25u);
    EXPECT_EQ(parseGif(many).frames.size(), 40u);
    QByteArray atTheDefault = Builder().b;
    // The loop includes the limit itself, so the file holds one frame more than may be read.
    for (int i = 0; i <= Limits{}.maxFrames; ++i) atTheDefault.append(tiny);
    EXPECT_EQ(parseGif(atTheDefault).frames.size(), size_t(Limits{}.maxFrames)) << "the 32,768th frame is not read";
    // The cap is one byte below the file's size, and going over it yields no frames at all, unlike
    // the frame limit, which keeps those already read.
    limits.maxFileBytes = many.size() - 1;
    EXPECT_TRUE(parseGif(many, limits).frames.empty()) << "over the file-size cap";

    // A sub-block length past the end ends the walk without reading there.
    QByteArray cut = Builder().b;
    // The length byte claims 255 bytes where one is left. The frame is dropped, not kept with
    // partial data.
    cut.append("\x2C\0\0\0\0\x01\0\x01\0\0\x02\xFF\x4C", 13);
    EXPECT_TRUE(parseGif(cut).frames.empty());
}

TEST(GifDecoder, DecodesGiflibFilesAtEveryCodeSize)
{
    // Colour counts that make giflib pick code sizes 2 to 8; sizes from 1 × 1.
    const struct {
        int w, h, colours;
    } cases[] = {{1, 1, 2},    {7, 3, 3},    {16, 9, 8},    {33, 17, 16},
                 {40, 40, 32}, {64, 33, 64}, {61, 77, 128}, {120, 90, 256}};
    for (const auto& c : cases) {
        QImage image(c.w, c.h, QImage::Format_RGB32);
        Indices src = noise(c.w, c.h, c.colours, uint32_t(c.w));
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const int i = src.at(x, y);
                // Red equals the index, so different indices can't share a colour and a wrong
                // index can't pass unnoticed.
                image.setPixel(x, y, qRgb(i, 255 - i, (i * 7) & 0xFF));
            }
        const QByteArray bytes = pw::gfx::writeGif({image, image});
        const GifFile file = parseGif(bytes);
        ASSERT_EQ(file.frames.size(), 2u) << c.colours;
        for (const Frame& f : file.frames) {
            qint64 n = 0;
            const std::vector<uint8_t> px = decoded(bytes, f, &n);
            EXPECT_EQ(n, qint64(c.w) * c.h);
            // giflib's writer is free to order its palette differently from the source indices, so
            // the comparison goes through the table to colours.
            const ColorTable& table = file.tables[size_t(f.palette)];
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    ASSERT_EQ(table[px[size_t(y) * c.w + x]], image.pixel(x, y) & 0xFFFFFFu)
                        << c.colours << " colours at " << x << "," << y;
        }
    }
}

TEST(GifDecoder, InterlacedRowsGoToTheirPlaces)
{
    // The heights cover passes that are empty or uneven: one row uses only the first pass, and 17
    // rows put three in it.
    for (int h : {1, 2, 5, 8, 9, 17}) {
        Indices picture = noise(5, h, 256, uint32_t(h));
        // The data holds the rows in interlace order.
        Indices stored(5, h);
        int k = 0;
        // For 9 rows the stored order is 0, 8, 4, 2, 6, 1, 3, 5, 7. The builder only sets the
        // interlace flag and writes rows as it gets them, so the reordering has to happen here.
        for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int y = start; y < h; y += step, ++k) std::copy_n(&picture.at(0, y), 5, &stored.at(0, k));
        const QByteArray bytes = Builder().image(0, 0, stored, -1, true).end();
        const GifFile file = parseGif(bytes);
        ASSERT_EQ(file.frames.size(), 1u);
        EXPECT_TRUE(file.frames[0].interlaced);
        EXPECT_EQ(decoded(bytes, file.frames[0]), picture.px) << h;
    }
}

namespace {
// Codes written at a decoder's widths: code size 2, so literals are 0 to 3.
struct BitStream {
    QByteArray data;
    uint32_t acc = 0;
    int have = 0;
    // GIF packs codes from the low bit up, so a new code goes above the bits still waiting.
    // Writing 4 and then 1 at 3 bits gives 4 + 8 = 12, six bits, which stay in the accumulator
    // until a later code fills the byte. At most 7 bits wait and a code has at most 12, so 32 bits
    // suffice.
    void put(int code, int bits)
    {
        acc |= uint32_t(code) << have;
        for (have += bits; have >= 8; have -= 8, acc >>= 8) data.append(char(acc & 0xFF));
    }
    QByteArray subBlocks()
    {
        // The last partial byte is padded with zero bits. It is appended to the data without
        // resetting the count, so call this once, after the last code.
        if (have > 0) data.append(char(acc & 0xFF));
        QByteArray out;
        // A length byte holds at most 255, so longer data is split; the zero appended at the end
        // closes the chain.
        for (qsizetype i = 0; i < data.size(); i += 255) {
            const QByteArray part = data.mid(i, 255);
            out.append(char(part.size()));
            out.append(part);
        }
        return out + '\0';
    }
};

// A frame of the given data at code size m, placed after a 2-entry table.
QByteArray frameFile(int w, int h, int m, const QByteArray& subBlocks)
{
    // The default builder writes a 13-byte header and a four-colour table, so the image block
    // starts at byte 25. The splice in the malformed-data test relies on that offset.
    QByteArray b = Builder().b;
    b.append(char(0x2C));
    word(b, 0);
    word(b, 0);
    word(b, w);
    word(b, h);
    b.append('\0');
    b.append(char(m));
    return b + subBlocks + ';';
}
}  // namespace

TEST(GifDecoder, ADeferredClearKeepsDecodingAtTwelveBits)
{
    // Literals until the table is full, more literals at 12 bits without a
    // clear, then a clear and two 3-bit literals.
    BitStream s;
    std::vector<uint8_t> want;
    // Code size 2 starts at 3 bits with 6 as the first free code.
    int bits = 3, next = 6;
    s.put(4, bits);
    for (int i = 0; i < 5000; ++i) {
        const int literal = (i * 7 + i / 3) & 3;
        s.put(literal, bits);
        want.push_back(uint8_t(literal));
        // The first code after a clear adds no table entry and each later one adds one, until
        // 4,096. The width grows once the next free code no longer fits: it reaches 8 at i = 2, so
        // i = 3 is the first code written at 4 bits. The table is full at i = 4090, and the
        // remaining 909 literals go out at 12 bits without adding entries.
        if (i > 0 && next < 4096 && ++next == 1 << bits && bits < 12) ++bits;
    }
    // Makes sure the stream really filled the table; otherwise the deferred clear wouldn't be
    // exercised.
    ASSERT_EQ(next, 4096);
    // The clear is still written at the old width of 12, and only the codes after it are back at 3
    // bits.
    s.put(4, 12);
    s.put(2, 3);
    s.put(1, 3);
    s.put(5, 3);
    want.push_back(2);
    want.push_back(1);
    const int w = int(want.size());
    const QByteArray bytes = frameFile(w, 1, 2, s.subBlocks());
    const GifFile file = parseGif(bytes);
    ASSERT_EQ(file.frames.size(), 1u);
    qint64 n = 0;
    EXPECT_EQ(decoded(bytes, file.frames[0], &n), want);
    EXPECT_EQ(n, w);
}

TEST(GifDecoder, MalformedDataKeepsWhatDecodedAndZeroAfter)
{
    // Code size 2: clear 4, end 5, first free code 6; each code written at
    // the width a decoder reads it.
    auto stream = [](std::initializer_list<int> codes) {
        BitStream s;
        int bits = 3, next = 6, prev = -1;
        for (int c : codes) {
            s.put(c, bits);
            if (c == 4) {
                bits = 3;
                next = 6;
                prev = -1;
            } else if (c != 5) {
                if (prev >= 0 && ++next == 1 << bits) ++bits;
                prev = c;
            }
        }
        return s.subBlocks();
    };
    // Four of the six pixels are given and then the end code, so even the intact stream shows that
    // the remainder is zeroed.
    const QByteArray good = stream({4, 1, 2, 3, 1, 5});
    BitStream early;
    // Clear and one literal with no end code after them: the data simply stops, with two padding
    // bits left over.
    early.put(4, 3);
    early.put(1, 3);
    const struct {
        const char* what;
        int m;
        QByteArray data;
        std::vector<uint8_t> want;
    } cases[] = {
        {"whole", 2, good, {1, 2, 3, 1, 0, 0}},
        {"a code past the next free one", 2, stream({4, 1, 7, 3, 5}), {1, 0, 0, 0, 0, 0}},
        {"a first code after a clear that is no literal", 2, stream({4, 6, 1, 5}), {0, 0, 0, 0, 0, 0}},
        {"the next free code (a repeat)", 2, stream({4, 1, 6, 5}), {1, 1, 1, 0, 0, 0}},
        {"an early end", 2, early.subBlocks(), {1, 0, 0, 0, 0, 0}},
        {"code size 9", 9, good, {0, 0, 0, 0, 0, 0}},
        {"code size 0", 0, good, {0, 0, 0, 0, 0, 0}},
    };
    // After 4, 1 the next free code is 6. Code 7 refers to nothing yet, so decoding stops with the
    // single 1 kept. Code 6 is the entry being made at that moment, the previous string plus its
    // own first index, so it yields 1, 1 after the first 1. Code sizes 0 and 9 decode nothing,
    // though the frame is still parsed.
    for (const auto& c : cases) {
        const QByteArray bytes = frameFile(3, 2, c.m, c.data);
        const GifFile file = parseGif(bytes);
        ASSERT_EQ(file.frames.size(), 1u) << c.what;
        EXPECT_EQ(decoded(bytes, file.frames[0]), c.want) << c.what;
    }
    // A bad frame between good ones leaves the later frames whole.
    Indices whole = noise(6, 4, 256, 9);
    QByteArray three = Builder().image(0, 0, whole).b;
    // Cuts the 25 bytes of header and table from the front and the trailer from the end, so that
    // only the image block is placed between the good frames.
    three.append(frameFile(3, 2, 2, stream({4, 1, 7, 3, 5})).mid(13 + 12).chopped(1));
    three = Builder{three}.image(0, 0, whole).end();
    const GifFile file = parseGif(three);
    ASSERT_EQ(file.frames.size(), 3u);
    EXPECT_EQ(decoded(three, file.frames[1]), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(decoded(three, file.frames[2]), whole.px);

    // A length byte claiming more than the frame's range is cut to it.
    const QByteArray bytes = frameFile(3, 2, 2, good);
    // Taken as a copy because the range is altered below, while the parser would only hand out
    // offsets that fit the file.
    Frame f = parseGif(bytes).frames.at(0);
    QByteArray changed = bytes;
    changed[f.dataStart] = char(200);
    EXPECT_EQ(decoded(changed, f), (std::vector<uint8_t>{1, 2, 3, 1, 0, 0}));
    f.dataEnd = int32_t(changed.size()) + 1000;
    f.dataStart = -5;
    decoded(changed, f);  // out-of-range offsets read nothing outside the bytes
}

TEST(GifDecoder, CodeSizeOneDecodesAsGiflibDoes)
{
    // Code size 1 (clear 2, end 3, first free code 4) starts at 2 bits, and
    // 4 is already past them: giflib widens after the first code. The codes
    // come from a plain LZW encoder, written at giflib's widths.
    Indices picture(23, 9);
    for (int y = 0; y < picture.h; ++y)
        for (int x = 0; x < picture.w; ++x) picture.at(x, y) = uint8_t(((x / 3 + y) % 2) ^ (x * y % 5 == 0 ? 1 : 0));
    BitStream s;
    const int clear = 2, endCode = 3;
    int bits = 2, running = clear + 2, next = clear + 2;
    // The running count rises with every code, including the first after the clear, so it is one
    // ahead of the next free entry and is compared with > rather than ==. It goes from 4 to 5 on
    // the first code, which takes the width from 2 to 3 bits at once; the sixth code is the first
    // at 4 bits.
    const auto put = [&](int code) {
        s.put(code, bits);
        if (running < 4097 && ++running > (1 << bits) && bits < 12) ++bits;
    };
    // The clear is written directly and not through the lambda, because it must not advance the
    // running count.
    s.put(clear, bits);
    std::map<std::pair<int, int>, int> table;
    int prefix = picture.px[0];
    for (size_t i = 1; i < picture.px.size(); ++i) {
        const int c = picture.px[i];
        // The prefix grows as long as the table knows it with the next pixel added. Otherwise its
        // code is written, the longer string gets the next free code and the pixel starts a new
        // prefix.
        if (const auto found = table.find({prefix, c}); found != table.end()) {
            prefix = found->second;
            continue;
        }
        put(prefix);
        if (next < 4096) table[{prefix, c}] = next++;
        prefix = c;
    }
    put(prefix);
    s.put(endCode, bits);
    ASSERT_GE(bits, 4) << "the codes grew past their first widths";
    const QByteArray bytes = frameFile(picture.w, picture.h, 1, s.subBlocks());

    const auto slurped = giflibdecode::slurp(bytes);
    ASSERT_TRUE(slurped);
    ASSERT_EQ(slurped->size(), 1u);
    // giflib has to agree with the picture first, so that a mistake in the encoder above isn't
    // taken for one in our decoder.
    ASSERT_EQ((*slurped)[0].indices, picture.px) << "the stream is the picture, to giflib";
    const GifFile file = parseGif(bytes);
    ASSERT_EQ(file.frames.size(), 1u);
    qint64 n = 0;
    EXPECT_EQ(decoded(bytes, file.frames[0], &n), (*slurped)[0].indices);
    EXPECT_EQ(n, qint64(picture.px.size()));
}

TEST(GifEncoder, OnePixelIsThreeNineBitCodesInOneSubBlock)
{
    Indices one(1, 1);
    one.at(0, 0) = 0xAB;
    ColorTable colors{};
    colors[0] = 0x102030;
    const QByteArray gif = writeOneFrameGif(one.cell(), colors);
    // clear 256, 0xAB, end 257 at 9 bits: 27 bits in 4 bytes.
    const uint32_t bits = 256 | 0xAB << 9 | 257u << 18;
    // The image block of a 1×1 frame up to its data: the descriptor, code size 8 and a first
    // sub-block length of 4.
    QByteArray tail("\x2C\0\0\0\0\x01\0\x01\0\0\x08\x04", 12);
    for (int i = 0; i < 4; ++i) tail.append(char((bits >> (8 * i)) & 0xFF));
    tail.append("\0;", 2);
    // 0x87 announces a global table of 256 entries even though only one colour was set, so the
    // image part starts at 13 + 768 = 781.
    EXPECT_EQ(gif.left(13), QByteArray("GIF89a\x01\0\x01\0\x87\0\0", 13));
    EXPECT_EQ(gif.mid(13, 3), QByteArray("\x10\x20\x30", 3));
    EXPECT_EQ(gif.mid(16, 765), QByteArray(765, '\0')) << "the table's missing entries are black";
    EXPECT_EQ(gif.mid(781), tail);

    const QByteArray transparent = writeOneFrameGif(one.cell(), colors, uint8_t(0xAB));
    // Transparency puts an 8-byte control extension before the image block and moves it to 789;
    // the block itself stays the same.
    EXPECT_EQ(transparent.mid(781, 8), QByteArray("\x21\xF9\x04\x01\0\0\xAB\0", 8));
    EXPECT_EQ(transparent.mid(789), tail);
    // Sizes are 16-bit fields in the file, so 65,536 can't be written and an empty side has no
    // pixels; both give no bytes. The temporary Indices lives until the whole expression ends, so
    // the cell's pointer holds for the call.
    EXPECT_TRUE(writeOneFrameGif(Indices(0, 3).cell(), colors).isEmpty());
    EXPECT_TRUE(writeOneFrameGif(Indices(65536, 1).cell(), colors).isEmpty());
}

TEST(GifEncoder, NoisyFramesClearAtTheFullTableAndUseFullSubBlocks)
{
    Indices frame = noise(300, 200, 256, 7);
    ColorTable colors{};
    // All 256 colours differ, so equal pixels mean equal indices. Only entry 255 passes 24 bits,
    // and the mask turns it into 0x0100FD.
    for (int i = 0; i < 256; ++i) colors[size_t(i)] = uint32_t(i * 0x010203) & 0xFFFFFF;
    const QByteArray gif = writeOneFrameGif(frame.cell(), colors);

    // Sub-blocks: all 254 bytes but the last; the codes read back at a
    // decoder's widths show a clear at 12 bits followed by 9-bit codes.
    QByteArray data;
    // Skips the header and table, the 10-byte image descriptor and the code size byte, and lands
    // on the first sub-block length.
    qsizetype at = 781 + 10 + 1;
    std::vector<int> lengths;
    while (gif[at] != 0) {
        lengths.push_back(uint8_t(gif[at]));
        data.append(gif.mid(at + 1, uint8_t(gif[at])));
        at += 1 + uint8_t(gif[at]);
    }
    EXPECT_EQ(gif.mid(at), QByteArray("\0;", 2));
    ASSERT_GT(lengths.size(), 2u);
    for (size_t i = 0; i + 1 < lengths.size(); ++i) ASSERT_EQ(lengths[i], 254) << i;
    // Reads the codes independently of our decoder. Code size 8 puts clear at 256, end at 257 and
    // the first free code at 258, with 9 bits to begin with.
    int bits = 9, next = 258, prev = -1, clearsAtTwelve = 0, maxNext = 0;
    uint64_t acc = 0;
    int have = 0;
    qsizetype pos = 0;
    for (;;) {
        while (have < bits && pos < data.size()) {
            acc |= uint64_t(uint8_t(data[pos++])) << have;
            have += 8;
        }
        // Running out of data before the end code fails here, which also keeps the endless loop
        // from spinning.
        ASSERT_GE(have, bits);
        const int code = int(acc & ((1u << bits) - 1));
        acc >>= bits;
        have -= bits;
        if (code == 257) break;
        if (code == 256) {
            // The width is examined before it is reset, because the clear itself was still read at
            // the old width.
            if (bits == 12) ++clearsAtTwelve;
            bits = 9;
            next = 258;
            prev = -1;
            continue;
        }
        // Follows the same rule as the streams above: at 512 the width goes to 10 bits, and at
        // 4,096 it stays at 12. A peak of 4,096 means that the last entry, 4,095, was made before
        // the clear.
        if (prev >= 0 && next < 4096 && ++next == 1 << bits && bits < 12) ++bits;
        maxNext = std::max(maxNext, next);
        prev = code;
    }
    EXPECT_GT(clearsAtTwelve, 0);
    EXPECT_EQ(maxNext, 4096) << "code 4,095 was reached";

    // Our decoder and Qt's read the stream back to the frame.
    const GifFile file = parseGif(gif);
    ASSERT_EQ(file.frames.size(), 1u);
    EXPECT_EQ(decoded(gif, file.frames[0]), frame.px);
    // Qt's reader is a second opinion that shares none of our code. Sampling every seventh row and
    // third column is enough, as LZW errors carry on into the pixels that follow.
    const QImage back = QImage::fromData(gif, "GIF");
    ASSERT_EQ(back.size(), QSize(300, 200));
    for (int y = 0; y < 200; y += 7)
        for (int x = 0; x < 300; x += 3) ASSERT_EQ(back.pixel(x, y) & 0xFFFFFFu, colors[frame.at(x, y)]);
}

TEST(GifEncoder, FramesOfEveryShapeRoundTripThroughOurDecoderAndGiflib)
{
    const struct {
        int w, h, colours;
        // The shapes include single rows and columns. One colour makes every index 0, which gives
        // long repeated strings, while 400×300 noise in 256 colours runs through the table several
        // times.
        int transparent;  // -1: opaque
    } cases[] = {{1, 1, 1, -1},   {1, 300, 2, 1},    {300, 1, 256, -1}, {17, 13, 3, 0},
                 {64, 64, 1, -1}, {129, 65, 16, 15}, {400, 300, 256, 7}};
    ColorTable colors{};
    for (int i = 0; i < 256; ++i) colors[size_t(i)] = uint32_t(i * 0x010203) & 0xFFFFFF;
    for (const auto& c : cases) {
        const std::string at = std::to_string(c.w) + "x" + std::to_string(c.h);
        Indices frame = noise(c.w, c.h, c.colours, uint32_t(c.w * 31 + c.h));
        const std::optional<uint8_t> transparent =
            c.transparent >= 0 ? std::optional<uint8_t>(uint8_t(c.transparent)) : std::nullopt;
        const QByteArray gif = writeOneFrameGif(frame.cell(), colors, transparent);
        const GifFile file = parseGif(gif);
        ASSERT_EQ(file.frames.size(), 1u) << at;
        EXPECT_EQ(decoded(gif, file.frames[0]), frame.px) << at;
        EXPECT_EQ(writeOneFrameGif(frame.cell(), colors, transparent), gif) << "the same bytes each time";
        // giflib reads the same indices, the whole table and the transparent index.
        const auto slurped = giflibdecode::slurp(gif);
        ASSERT_TRUE(slurped) << at;
        ASSERT_EQ(slurped->size(), 1u) << at;
        const giflibdecode::Frame& g = slurped->front();
        EXPECT_EQ(g.width, c.w) << at;
        EXPECT_EQ(g.height, c.h) << at;
        EXPECT_EQ(g.indices, frame.px) << at;
        EXPECT_EQ(g.colors, std::vector<uint32_t>(colors.begin(), colors.end())) << at;
        // giflibdecode gives -1 for a frame without a transparent index, the same value the table
        // uses for opaque.
        EXPECT_EQ(g.transparentIndex, c.transparent) << at;
    }
}
