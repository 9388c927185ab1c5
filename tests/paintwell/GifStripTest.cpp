// The frame strip: a file's frames decoded side by side, and the file read
// that feeds it.

#include "GiflibDecode.h"
#include "paintwell/gif/GifFrameWriter.h"
#include "paintwell/gif/GifStrip.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

using namespace paintwell::gif;

namespace {

// One frame of w × h indices written by our writer.
QByteArray oneFrame(int w, int h)
{
    // Rows are packed, so the w handed over twice below serves as both the distance between rows
    // and the width.
    std::vector<uint8_t> px(size_t(w) * h);
    // The product wraps at 256. The values run 1, 8, 15 and so on, and the first 0 comes at pixel
    // 73, so the small frames spliced below hold no 0 that could be taken for an untouched strip
    // pixel.
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 7 + 1);
    ColorTable colors{};
    return writeOneFrameGif({px.data(), w, w, h}, colors);
}

}  // namespace

// Splices three one-frame files into one and checks each strip cell against the same frame decoded
// on its own with decodeFrame.
TEST(GifStrip, EachCellHoldsItsFrameAloneAndRowsBelowALowFrameStayZero)
{
    // Frames of different sizes: our writer's images after one header.
    const QByteArray frames[] = {oneFrame(5, 4), oneFrame(3, 6), oneFrame(4, 2)};
    // The header is 781 bytes: 6 of signature, 7 of screen descriptor and 256 × 3 of global table.
    // One copy serves all three images.
    QByteArray bytes = frames[0].left(781);
    // Takes what lies between the header and the final trailer byte, hence size − 782. A trailer
    // left in would end the file after the first image.
    for (const QByteArray& f : frames) bytes += f.mid(781, f.size() - 782);
    bytes += char(0x3B);
    std::vector<size_t> progress;
    FrameStrip strip = buildFrameStrip(bytes, {}, [&](size_t n) { progress.push_back(n); });
    ASSERT_EQ(strip.file.frames.size(), 3u);
    // The heights must differ, or the check of the rows under a low frame would have nothing to
    // look at.
    ASSERT_NE(strip.file.frames[0].height, strip.file.frames[1].height);
    EXPECT_EQ(progress, (std::vector<size_t>{1, 2, 3}));
    // Cells stand side by side, so widths add up and the tallest frame sets the height: 5 + 3 + 4
    // = 12 wide and 6 high here.
    qsizetype width = 0;
    int32_t height = 0;
    for (const Frame& f : strip.file.frames) {
        width += f.width;
        height = std::max(height, f.height);
    }
    EXPECT_EQ(strip.width, width);
    EXPECT_EQ(strip.height, height);
    for (size_t k = 0; k < 3; ++k) {
        const Frame& f = strip.file.frames[k];
        std::vector<uint8_t> alone(size_t(f.width) * f.height);
        // The return value must equal the pixel count, so a frame that decoded short cannot pass
        // as a reference.
        ASSERT_EQ(decodeFrame(bytes, f, {alone.data(), f.width, f.width, f.height}), qint64(alone.size()));
        const IndexCell cell = strip.cell(k);
        // A cell's row 0 is the frame's top row, though the strip's memory starts at the bottom.
        // The first frame, 4 high in a strip of 6, leaves strip rows 0 and 1 unused.
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) EXPECT_EQ(cell.row(y)[x], alone[size_t(y) * f.width + x]) << k;
        // Rows 0 … are the strip's bottom rows: those under a low frame stay 0.
        for (int r = 0; r < height - f.height; ++r)
            for (int x = 0; x < f.width; ++x) EXPECT_EQ(strip.indices[size_t(r * width + strip.cellLeft[k] + x)], 0);
    }
}

// The limit is inclusive: 40 × 30 = 1,200 pixels load under a cap of 1,200 and fail under 1,199.
TEST(GifStrip, AStripOverTheLimitAllocatesNothing)
{
    QByteArray huge = oneFrame(2, 2);
    // The image descriptor's width and height (after the 781-byte header).
    for (int at : {781 + 5, 781 + 6, 781 + 7, 781 + 8}) huge[at] = char(0xFF);
    struct Case {
        QByteArray bytes;
        qint64 maxStripPixels;
        bool loads;
    };
    const Case cases[] = {
        {huge, Limits{}.maxStripPixels, false},  // 65,535 × 65,535 claimed by a few bytes
        {oneFrame(40, 30), 40 * 30, true},
        {oneFrame(40, 30), 40 * 30 - 1, false},
        {QByteArray("GIF89a"), Limits{}.maxStripPixels, false},
    };
    for (const Case& c : cases) {
        Limits limits;
        limits.maxStripPixels = c.maxStripPixels;
        const FrameStrip strip = buildFrameStrip(c.bytes, limits);
        EXPECT_EQ(!strip.empty(), c.loads);
        if (!c.loads) {
            // Capacity is checked and not size, because a vector that was allocated and then
            // cleared would also have size 0.
            EXPECT_EQ(strip.indices.capacity(), 0u);
        }
    }
}

// The claims of a hostile file cost nothing: with the address space held to
// 64 MiB more than the process has, a few bytes claiming gigapixels load
// nothing under the default limits (a raised limit would die here).
TEST(GifStrip, HostileClaimsLoadNothingUnderAMemoryLimit)
{
    const QByteArray header = oneFrame(2, 2).left(781);
    // Builds a file of the given number of frames, each a 15-byte record whose width and height
    // are written low byte first. The claimed area is thus unrelated to the bytes supplied.
    const auto claiming = [&](int frames, int w, int h) {
        QByteArray b = header;
        for (int i = 0; i < frames; ++i) {
            const char d[] = {0x2C, 0, 0, 0, 0, char(w), char(w >> 8), char(h), char(h >> 8), 0, 8, 2, 0x4C, 1, 0};
            b.append(d, sizeof d);
        }
        return b + char(0x3B);
    };
    const QByteArray hostile[] = {
        claiming(1, 65535, 65535),
        claiming(Limits{}.maxFrames, 65535, 65535),
        claiming(2, 8192, 8192),  // each alone fits; the two together do not
        claiming(Limits{}.maxFrames, 4096, 1),
    };
    // The limit is set in a child process because lowering it here would hold for the rest of the
    // test run. The child leaves through _exit, which skips the exit handlers and buffers
    // inherited from the parent.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QFile status("/proc/self/status");
        if (!status.open(QIODevice::ReadOnly)) ::_exit(2);
        const QByteArray text = status.readAll();
        const qsizetype at = text.indexOf("VmSize:");
        if (at < 0) ::_exit(2);
        // The number starts 7 characters after the match, the length of "VmSize:", and runs to the
        // end of the line. The kernel reports it in kB.
        const rlim_t kib = text.mid(at + 7, text.indexOf('\n', at) - at - 7).replace("kB", "").trimmed().toULongLong();
        // Both terms are in bytes: kB shifted by 10, plus 64 shifted by 20. Measuring the process
        // first keeps the allowance at 64 MiB however large the test binary already is.
        const rlimit limit{(kib << 10) + (rlim_t(64) << 20), RLIM_INFINITY};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
        int loaded = 0;
        // Each strip is a temporary freed before the next file, so the allowance applies to one
        // file at a time.
        for (const QByteArray& bytes : hostile) loaded += !buildFrameStrip(bytes).empty();
        ::_exit(loaded == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An allocation failure that nobody catches ends the child by a signal, so a normal exit has
    // to be established before the exit code means anything.
    ASSERT_TRUE(WIFEXITED(status)) << "the child died: signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a hostile file loaded; 2: the limit could not be set";
}

// Covers the inclusive size cap and the paths that name no regular file: a missing one, a
// directory, a pipe and an empty path.
TEST(GifStrip, OnlyARegularFileUnderTheCapIsRead)
{
    QTemporaryDir dir;
    const QByteArray bytes = oneFrame(3, 3);
    const QString regular = dir.filePath("a.gif"), fifo = dir.filePath("pipe.gif");
    {
        QFile f(regular);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Opening a pipe for reading normally blocks until a writer appears, and none ever does here.
    // A reader that opened before checking the file type would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        QString path;
        qint64 cap;
        bool read;
    };
    const Case cases[] = {
        {regular, bytes.size(), true},
        {regular, bytes.size() - 1, false},
        {dir.filePath("missing.gif"), 1 << 20, false},
        {dir.path(), 1 << 20, false},
        {fifo, 1 << 20, false},
        {QString(), 1 << 20, false},
    };
    for (const Case& c : cases) {
        Limits limits;
        limits.maxFileBytes = c.cap;
        const std::optional<QByteArray> got = readGifFile(c.path, limits);
        EXPECT_EQ(got.has_value(), c.read) << c.path.toStdString();
        if (got) {
            EXPECT_EQ(*got, bytes);
        }
    }
}

namespace {

// A frame giflib writes: its colour count sets the code size (2 to 8).
struct GiflibFrame {
    // The fields are filled by position in the frame list of the test below, so their order
    // matters.
    int left, top, w, h, colors;
    bool interlaced, localTable;
    int transparent;  // -1: none
};

// The file giflib writes for the frames, rows in data order (interlaced
// frames in their passes), noisy indices below each frame's colour count.
QByteArray writeWithGiflib(int W, int H, const std::vector<GiflibFrame>& frames)
{
    QByteArray out;
    // giflib takes a plain function pointer, so the lambda captures nothing and finds the output
    // array through UserData, which EGifOpen sets from its first argument. Returning n reports the
    // whole block as written.
    const OutputFunc write = [](GifFileType* gif, const GifByteType* bytes, int n) {
        static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), n);
        return n;
    };
    int error = 0;
    GifFileType* gif = EGifOpen(&out, write, &error);
    // Selects GIF89a, the version that has the graphics control extension written below.
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = GifMakeMapObject(256, nullptr);
    EGifPutScreenDesc(gif, W, H, 8, 0, global);
    // The fixed seed makes the file the same on each run, so a failure can be repeated.
    QRandomGenerator noise(7);
    for (const GiflibFrame& f : frames) {
        // The extension applies to the image that follows it, so it has to be written before the
        // image descriptor.
        if (f.transparent >= 0) {
            GraphicsControlBlock gcb{};
            gcb.TransparentColor = f.transparent;
            GifByteType ext[4];
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(EGifGCBToExtension(&gcb, ext)), ext);
        }
        ColorMapObject* local = f.localTable ? GifMakeMapObject(f.colors, nullptr) : nullptr;
        // This map is never written to the file. It is made for its BitsPerPixel, which giflib
        // computes from the colour count.
        ColorMapObject* sized = local ? nullptr : GifMakeMapObject(f.colors, nullptr);
        if (!local && gif->Image.ColorMap) {
            // giflib forgets the last frame's local table here without freeing it.
            GifFreeMapObject(gif->Image.ColorMap);
            gif->Image.ColorMap = nullptr;
        }
        // Without a local table the code size follows the image's own depth.
        gif->SColorMap->BitsPerPixel = local ? 8 : sized->BitsPerPixel;
        EGifPutImageDesc(gif, f.left, f.top, f.w, f.h, f.interlaced, local);
        std::vector<GifPixelType> row(size_t(f.w));
        for (int y = 0; y < f.h; ++y) {
            for (auto& p : row) p = GifPixelType(noise.bounded(f.colors));
            EGifPutLine(gif, row.data(), f.w);
        }
        // EGifPutImageDesc keeps its own copy of the local table, so this one remains ours to
        // free.
        if (local) GifFreeMapObject(local);
        if (sized) GifFreeMapObject(sized);
    }
    GifFreeMapObject(global);
    EGifCloseFile(gif, &error);
    return out;
}

}  // namespace

// The frames vary in size, colour count, interlacing, local table and transparency, so that code
// sizes, row order and table handling all meet a second decoder's result.
TEST(GifStrip, EveryCellEqualsGiflibsRasterOfTheSameFile)
{
    const std::vector<GiflibFrame> frames{{0, 0, 1, 1, 4, false, false, -1},    {0, 0, 7, 3, 8, false, true, 2},
                                          {2, 1, 16, 9, 16, true, false, -1},   {0, 0, 33, 17, 32, true, true, 5},
                                          {3, 0, 40, 40, 64, false, false, 9},  {0, 0, 61, 77, 128, true, false, -1},
                                          {0, 0, 120, 90, 256, false, true, 0}, {1, 1, 5, 17, 2, true, false, 1}};
    const QByteArray bytes = writeWithGiflib(130, 100, frames);
    const auto slurped = giflibdecode::slurp(bytes);
    ASSERT_TRUE(slurped);
    ASSERT_EQ(slurped->size(), frames.size());
    FrameStrip strip = buildFrameStrip(bytes);
    ASSERT_EQ(strip.file.frames.size(), frames.size());
    for (size_t k = 0; k < frames.size(); ++k) {
        const giflibdecode::Frame& g = (*slurped)[k];
        const IndexCell cell = strip.cell(k);
        // The sizes are asserted before the rows, since the row ranges below are cut from giflib's
        // indices by its own width.
        ASSERT_EQ(cell.width, g.width);
        ASSERT_EQ(cell.height, g.height);
        EXPECT_EQ(strip.file.frames[k].interlaced, frames[k].interlaced) << k;
        for (int y = 0; y < cell.height; ++y)
            ASSERT_EQ(std::vector<uint8_t>(cell.row(y), cell.row(y) + cell.width),
                      std::vector<uint8_t>(g.indices.begin() + qsizetype(y) * g.width,
                                           g.indices.begin() + qsizetype(y + 1) * g.width))
                << "frame " << k << " row " << y;
    }
}
