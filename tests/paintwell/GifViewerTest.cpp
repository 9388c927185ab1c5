// The GIF viewer: loading, playback on a manual clock, export and painting,
// on GIFs the test assembles block by block and a client that records
// every call.

#include "GiflibDecode.h"
#include "paintwell/gdi/cGIFViewer.h"
#include "paintwell/gif/GifFrameWriter.h"
#include "paintwell/gif/GifStrip.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/Clock.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiBlit.h"
#include "platform/graphics/HandleTable.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace paintwell;
namespace gif = paintwell::gif;

namespace {

constexpr pw::gdi::WindowId kTimerWindow = 6101;
constexpr pw::gdi::WindowId kBackgroundWindow = 6102;

// Appends the low 16 bits with the low byte first, the order GIF uses: 300 becomes 0x2C, 0x01.
void word(QByteArray& b, int w)
{
    b.append(char(w & 0xFF));
    b.append(char((w >> 8) & 0xFF));
}

// Tests fill this by position, as in {1, 2, 2, 1, {5, 6}, 0, 2, -1, 4}, so a reordered field would
// silently change their frames.
struct TestFrame {
    int left = 0, top = 0, w = 0, h = 0;
    std::vector<uint8_t> px;  // top row first
    int delay = 0;            // hundredths
    int disposal = 0;
    int transparent = -1;
    int localColors = 0;  // a local table of that many colours (a power of two)
};

TestFrame solid(int w, int h, uint8_t index) { return {0, 0, w, h, std::vector<uint8_t>(size_t(w) * h, index)}; }

// Global entry i is (i, 2i, 3i) modulo 256; local entry i of table t is (200 + t, i, 0).
QRgb globalColor(int i) { return qRgb(i & 0xFF, (2 * i) & 0xFF, (3 * i) & 0xFF); }
// The table number t counts from 1 over the frames that have a local table, because makeGif raises
// its counter before using it. Red 201 therefore marks the first local table.
QRgb localColor(int t, int i) { return qRgb(200 + t, i, 0); }

// Each frame gets a control extension, even an opaque one, so its delay and disposal are stated in
// the file. A negative loop count leaves the loop block out altogether.
QByteArray makeGif(int W, int H, const std::vector<TestFrame>& frames, int loops = -1, int background = 0)
{
    QByteArray b("GIF89a");
    word(b, W);
    word(b, H);
    // The high bit announces a global table and the low three bits give its size as 2 << 7 = 256
    // entries.
    b.append(char(0x87));
    b.append(char(background));
    b.append('\0');
    for (int i = 0; i < 256; ++i) {
        const QRgb c = globalColor(i);
        b.append(char(qRed(c))), b.append(char(qGreen(c))), b.append(char(qBlue(c)));
    }
    if (loops >= 0) {
        // The length is 3 + 11 + 2 = 16 bytes. The loop count follows as two bytes and a zero
        // closes the block.
        b.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
        word(b, loops);
        b.append('\0');
    }
    int tables = 0;
    for (const TestFrame& f : frames) {
        b.append("\x21\xF9\x04", 3);
        // Disposal sits from bit 2 upwards and bit 0 says whether the index below counts: disposal
        // 3 with transparency gives 0x0D.
        b.append(char((f.disposal << 2) | (f.transparent >= 0 ? 1 : 0)));
        word(b, f.delay);
        // With no transparency −1 would be written as 255. A 0 is written instead, and the clear
        // flag bit makes readers ignore it.
        b.append(char(std::max(f.transparent, 0)));
        b.append('\0');
        b.append(char(0x2C));
        word(b, f.left), word(b, f.top), word(b, f.w), word(b, f.h);
        // Finds the size code for which 2 << bits reaches the colour count: 4 colours give bits =
        // 1 and a flag byte of 0x81. A count that is no power of two would be rounded up.
        int bits = 0;
        while ((2 << bits) < f.localColors) ++bits;
        b.append(char(f.localColors ? 0x80 | bits : 0));
        if (f.localColors) {
            ++tables;
            for (int i = 0; i < (2 << bits); ++i) {
                const QRgb c = localColor(tables, i);
                b.append(char(qRed(c))), b.append(char(qGreen(c))), b.append(char(qBlue(c)));
            }
        }
        // The code size byte comes before the image data, and encodeFrame appends that data to the
        // same array.
        b.append(char(8));
        std::vector<uint8_t> px = f.px;
        gif::encodeFrame({px.data(), f.w, f.w, f.h}, b);
    }
    return b + char(0x3B);
}

// Every call the viewer makes on its client.
struct Client : IGifRender {
    // A dc of 0 gives the viewer nothing to paint on, yet its calls are still logged. Tests set
    // these fields before the action that should see them.
    int32_t dc = 0, refresh = 0;
    bool autoRedraw = false, post = false;
    std::vector<std::string> log;
    std::function<void()> onRendered;
    void GetRenderDC(int32_t id, int32_t frame, int32_t& destDC, int32_t& hwndRefresh, bool& bAutoRedraw,
                     bool& PostNotify) override
    {
        // Entries read G or R, then the id and the frame number. R entries add the message and its
        // value: message 0 for a painted frame, 1 for load progress in percent, 2 for finished
        // loops.
        log.push_back("G" + std::to_string(id) + ":" + std::to_string(frame));
        destDC = dc, hwndRefresh = refresh, bAutoRedraw = autoRedraw, PostNotify = post;
    }
    void Rendered(int32_t id, int32_t frame, qoRenderMessageEmum message, int32_t value) override
    {
        // For a rendered message the value is reduced to zero or not zero, so the expected logs do
        // not depend on the particular number passed.
        log.push_back("R" + std::to_string(id) + ":" + std::to_string(frame) + ":" + std::to_string(message) + ":" +
                      std::to_string(message == qomsgRendered ? value != 0 : value));
        // Runs after the entry is logged, so the call stays on record even if the callback unloads
        // or releases the viewer.
        if (onRendered) onRendered();
    }
    // Empties the log as it returns it, so a later check sees just the calls made since this one.
    std::vector<std::string> take() { return std::exchange(log, {}); }
};

// A client reached by name only, as a late-bound caller hands one in.
class ClientObject : public virtual pw::Object {
public:
    int32_t dc = 0;
    std::vector<std::string> log;
    void GetRenderDC(int32_t id, int32_t frame, pw::Variant& destDC, pw::Variant& hwndRefresh, pw::Variant& bAutoRedraw,
                     pw::Variant& PostNotify)
    {
        // The last figure sums the four by-reference values as they arrive. It is 0 when all of
        // them start at 0.
        log.push_back(
            "G" + std::to_string(id) + ":" + std::to_string(frame) + ":" +
            std::to_string(destDC.toLong() + hwndRefresh.toLong() + bAutoRedraw.toBool() + PostNotify.toBool()));
        // Two of the four values are written back and two left alone, so the viewer must cope with
        // a client that answers in part.
        destDC = pw::Variant(dc);
        PostNotify = pw::Variant(true);
    }
    void Rendered(int32_t id, int32_t frame, int32_t message, int32_t value)
    {
        log.push_back("R" + std::to_string(id) + ":" + std::to_string(frame) + ":" + std::to_string(message) + ":" +
                      std::to_string(message == qomsgRendered ? value != 0 : value));
    }
    const pw::MemberTable* memberTable() const override
    {
        using pw::bind::member;
        // The table is static, so it is built once and shared by all instances. The names in it
        // are what a late-bound call is looked up by.
        static const pw::MemberTable& table =
            pw::permanentTable(pw::MemberTable()
                                   .method("GetRenderDC", member(&ClientObject::GetRenderDC))
                                   .method("Rendered", member(&ClientObject::Rendered)));
        return &table;
    }
    std::vector<std::string> take() { return std::exchange(log, {}); }
};

// A memory DC over a bitmap of its own, filled with one colour.
struct Canvas {
    // The default fill is a colour the tests compare against to prove that a pixel was not
    // painted.
    Canvas(int w, int h, QRgb fill = 0xFF102030)
    {
        bitmap = pw::gdi::createBitmap(w, h);
        dc = pw::gdi::createCompatibleDC();
        // The previously selected object is kept so that the destructor can put it back.
        old = pw::gdi::selectObject(dc, bitmap);
        pw::gdi::bitmapSurface(bitmap)->pixels()->fill(fill);
    }
    ~Canvas()
    {
        // The order matters: the bitmap is deselected first, so that it is not deleted while a DC
        // still holds it.
        pw::gdi::selectObject(dc, old);
        pw::gdi::deleteDC(dc);
        pw::gdi::deleteObject(bitmap);
    }
    // Alpha is forced to opaque, so pixels compare with 0xFF colours whatever the bitmap keeps in
    // that byte.
    QRgb at(int x, int y) const { return pw::gdi::bitmapSurface(bitmap)->image().pixel(x, y) | 0xFF000000u; }
    uint32_t bitmap = 0, dc = 0, old = 0;
};

// Gives each test a fresh clock, windows and client, and checks at the end that destroying the
// viewer released each handle it made.
class GifViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Time moves only when a test calls advance, so ticks fall at exact milliseconds without
        // any waiting.
        clock_ = std::make_shared<pw::ManualClock>();
        pw::installClock(clock_);
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(0xFF445566);
        // Row 0 carries its x in the red channel over an otherwise plain surface. Pixel (5, 0)
        // reads 0x050000, which shows which column a background was copied from.
        for (int x = 0; x < 64; ++x) image.setPixel(x, 0, qRgb(x, 0, 0));
        windowSurface_ = std::make_shared<pw::gfx::Surface>(image);
        // This window records invalidations and updates separately, so a test can tell which of
        // the two the viewer chose. The background window shares the surface but records neither.
        pw::gdi::registerWindow(kTimerWindow, {windowSurface_, [this](const QRect& r) { invalidated_.push_back(r); },
                                               [this](const QRect& r) { updated_.push_back(r); }});
        pw::gdi::registerWindow(kBackgroundWindow, {windowSurface_, [](const QRect&) {}});
        // Counted before any viewer exists. A test's canvases are gone by TearDown, so a
        // difference there points to the viewer.
        live_ = pw::gfx::HandleTable::instance().liveCount();
        client_ = std::make_shared<Client>();
    }
    void TearDown() override
    {
        // The viewer has to go before the count is compared and before its timer window and clock
        // are taken away.
        viewer_.reset();
        EXPECT_EQ(pw::gfx::HandleTable::instance().liveCount(), live_) << "the viewer left a handle behind";
        pw::gdi::unregisterWindow(kTimerWindow);
        pw::gdi::unregisterWindow(kBackgroundWindow);
        pw::resetClock();
    }
    QString file(const QByteArray& bytes)
    {
        // A new name for each call keeps an earlier file from being overwritten within a test.
        const QString path = dir_.filePath(QString("f%1.gif").arg(files_++));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    int32_t load(const QByteArray& bytes, bool withClient = true, int32_t timer = kTimerWindow)
    {
        // Makes a new viewer for each load, dropping the last one along with its settings, such as
        // the minimum delay and the destination. The id 7 is what appears in the logs as "7:".
        viewer_ = pw::makeRef<cGIFViewer>();
        return viewer_->LoadGIF(file(bytes), 7, withClient ? client_ : nullptr, timer);
    }
    std::vector<TestFrame> frames(int n, int delay = 0)
    {
        std::vector<TestFrame> out;
        for (int i = 0; i < n; ++i) {
            // Frame n, counted from 1, is filled with index 10 + n − 1, so a pixel's colour tells
            // which frame was painted.
            out.push_back(solid(4, 3, uint8_t(10 + i)));
            out.back().delay = delay;
        }
        return out;
    }

    QTemporaryDir dir_;
    int files_ = 0;
    std::shared_ptr<pw::ManualClock> clock_;
    pw::gfx::SurfacePtr windowSurface_;
    std::vector<QRect> invalidated_, updated_;
    size_t live_ = 0;
    std::shared_ptr<Client> client_;
    pw::Ref<cGIFViewer> viewer_;
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(GifViewerTest, ProgressComesInOrderAndFrameOneIsPaintedDuringTheLoad)
{
    Canvas canvas(4, 3);
    client_->dc = int32_t(canvas.dc);
    // Asks the viewer for a rendered message after painting. Without it the R7:1:0:1 entry below
    // would be absent.
    client_->post = true;
    ASSERT_EQ(load(makeGif(4, 3, frames(3))), 3);
    // Progress is whole percent: 100 / 3 = 33, 200 / 3 = 66, then 100. Frame 1 is painted between
    // the 0 and the 33, before the other frames are reported, and the final 100 comes twice.
    EXPECT_EQ(client_->take(),
              (Log{"R7:1:1:0", "G7:1", "R7:1:0:1", "R7:1:1:33", "R7:2:1:66", "R7:3:1:100", "R7:3:1:100"}));
    EXPECT_EQ(viewer_->AnimationIndex(), 1);
    EXPECT_EQ(viewer_->AnimationState(), qogfaStopped);
}

// The result is the frame count, 0 when no frames could be read, or −2 when the file loads but
// cannot be animated for want of a client or a usable timer window.
TEST_F(GifViewerTest, LoadResultsForClientsTimerWindowsAndFiles)
{
    const QByteArray two = makeGif(4, 3, frames(2));
    EXPECT_EQ(load(two), 2);
    EXPECT_EQ(load(two, false), -2);
    EXPECT_EQ(load(two, true, 0), -2);
    EXPECT_EQ(load(two, true, 999), -2) << "a window the window layer does not know";
    EXPECT_EQ(load("GIF89a not a gif"), 0);
    EXPECT_EQ(load(QByteArray()), 0);
    EXPECT_EQ(viewer_->LoadGIF(dir_.path(), 1, client_, kTimerWindow), 0) << "a directory";
    EXPECT_EQ(viewer_->LoadGIF(dir_.filePath("missing.gif"), 1, client_, kTimerWindow), 0);
    // A few bytes claiming a 65,535 × 65,535 frame load nothing.
    TestFrame huge = solid(1, 1, 0);
    QByteArray claim = makeGif(1, 1, {huge});
    // The search starts after the 781-byte header because the global table itself contains 0x2C,
    // for instance as the red of entry 44. The control extension takes 8 bytes, so the descriptor
    // is found at 789.
    const int descriptor = claim.indexOf(char(0x2C), 781);
    // Bytes 5 to 8 of the descriptor are the width and height, low byte first. All set to 0xFF
    // they claim 65,535 each way.
    claim[descriptor + 5] = claim[descriptor + 6] = claim[descriptor + 7] = claim[descriptor + 8] = char(0xFF);
    EXPECT_EQ(load(claim), 0);
    EXPECT_EQ(viewer_->Width(), 0);

    // Without a client, actions do nothing and no timer starts.
    ASSERT_EQ(load(two, false), -2);
    viewer_->LetAnimationState(qogfaPlaying);
    EXPECT_EQ(viewer_->AnimationState(), qogfaStopped);
    EXPECT_EQ(clock_->activeTimers(), 0);
}

// The whole run happens inside the one call: the frame is painted, the loop reported and the state
// set back to stopped, with no time advanced.
TEST_F(GifViewerTest, ASingleFramePlaysOnceAndReportsOneLoop)
{
    Canvas canvas(4, 3);
    client_->dc = int32_t(canvas.dc);
    ASSERT_EQ(load(makeGif(4, 3, frames(1))), 1);
    client_->take();
    viewer_->LetAnimationState(qogfaPlaying);
    // The client did not ask for a notice of painting, so the one R entry is the loop message (2)
    // with a count of 1.
    EXPECT_EQ(client_->take(), (Log{"G7:1", "R7:1:2:1"}));
    EXPECT_EQ(viewer_->AnimationState(), qogfaStopped);
    EXPECT_EQ(clock_->activeTimers(), 0);
}

TEST_F(GifViewerTest, PlaybackActionsMoveTheStateAsTheTableSays)
{
    ASSERT_EQ(load(makeGif(4, 3, frames(4))), 4);
    client_->take();
    viewer_->LetAnimationState(qogfaPlaying);
    EXPECT_EQ(viewer_->AnimationIndex(), 1);
    // The frames carry a delay of 0 and so play at the default minimum of 50 ms, which makes this
    // exactly one tick.
    clock_->advance(50);
    EXPECT_EQ(viewer_->AnimationIndex(), 2);
    viewer_->LetAnimationState(qogfaPaused);
    EXPECT_EQ(viewer_->AnimationState(), qogfaPaused);
    EXPECT_EQ(clock_->activeTimers(), 0);
    // Playing from paused advances first.
    viewer_->LetAnimationState(qogfaPlaying);
    EXPECT_EQ(viewer_->AnimationIndex(), 3);
    // Pausing a paused animation stops it; playing from stopped restarts at 1.
    viewer_->LetAnimationState(qogfaPaused);
    viewer_->LetAnimationState(qogfaPaused);
    EXPECT_EQ(viewer_->AnimationState(), qogfaStopped);
    viewer_->LetAnimationState(qogfaPlaying);
    EXPECT_EQ(viewer_->AnimationIndex(), 1);
    // Stepping while playing keeps the index and stops the timer; stepping again advances.
    viewer_->LetAnimationState(qogfaStepping);
    EXPECT_EQ(viewer_->AnimationState(), qogfaStepping);
    EXPECT_EQ(viewer_->AnimationIndex(), 1);
    EXPECT_EQ(clock_->activeTimers(), 0);
    viewer_->LetAnimationState(qogfaStepping);
    EXPECT_EQ(viewer_->AnimationIndex(), 2);
    viewer_->LetAnimationState(qogfaPlaying);
    EXPECT_EQ(viewer_->AnimationIndex(), 3);
    // In order: playing, the tick, resuming from pause, restarting from stopped, the first step
    // painting frame 1 again, the second step, and playing on from stepping. Pausing and stopping
    // ask for nothing.
    EXPECT_EQ(client_->take(), (Log{"G7:1", "G7:2", "G7:3", "G7:1", "G7:1", "G7:2", "G7:3"}));
    // A value outside 0 to 4 stops.
    viewer_->LetAnimationState(77);
    EXPECT_EQ(viewer_->AnimationState(), qogfaStopped);
    EXPECT_EQ(clock_->activeTimers(), 0);
}

// Checks the tick times at their edges as well: nothing at 49 ms and frame 2 at 50, nothing 119 ms
// later and frame 3 at 120.
TEST_F(GifViewerTest, LoopCountOnePlaysEveryFrameOnceAndStopsOnFrameOne)
{
    std::vector<TestFrame> f = frames(3);
    f[1].delay = 12;  // 120 ms; the others play at the minimum delay
    ASSERT_EQ(load(makeGif(4, 3, f, 5)), 3);
    EXPECT_EQ(viewer_->LoopCount(), 5);
    // Overrides the 5 read from the file. With 5 the animation would go on past the first round.
    viewer_->LetLoopCount(1);
    client_->take();
    viewer_->LetAnimationState(qogfaPlaying);
    clock_->advance(49);
    EXPECT_EQ(viewer_->AnimationIndex(), 1);
    clock_->advance(1);
    EXPECT_EQ(viewer_->AnimationIndex(), 2);
    clock_->advance(119);
    EXPECT_EQ(viewer_->AnimationIndex(), 2);
    clock_->advance(1);
    EXPECT_EQ(viewer_->AnimationIndex(), 3);
    // Far more time than frame 3 needs. The animation wraps to frame 1 and stops there, so the
    // rest of the second brings no further calls.
    clock_->advance(1000);
    EXPECT_EQ(viewer_->AnimationIndex(), 1);
    EXPECT_EQ(viewer_->AnimationState(), qogfaStopped);
    EXPECT_EQ(client_->take(), (Log{"G7:1", "G7:2", "G7:3", "G7:1", "R7:1:2:1"}));
    EXPECT_EQ(clock_->activeTimers(), 0);
}

TEST_F(GifViewerTest, PropertiesAndTheirLimits)
{
    std::vector<TestFrame> f = frames(2, 3);
    // By position: offset (1, 2), size 2 × 1, indices 5 and 6, delay 0, disposal 2, opaque, and a
    // local table of 4 colours.
    f[1] = {1, 2, 2, 1, {5, 6}, 0, 2, -1, 4};
    ASSERT_EQ(load(makeGif(9, 9, f, -1, 5)), 2);
    EXPECT_EQ(viewer_->Width(), 4);  // the union of the frames, not the screen
    EXPECT_EQ(viewer_->Height(), 3);
    // The file says 3 hundredths, or 30 ms, which the default minimum raises to 50. Once the
    // minimum is lowered, the same frame reads 30, so the file's own value must be kept.
    EXPECT_EQ(viewer_->FrameProperty(1, qogfpDelay), 50);
    // The minimum itself has a floor of 10, so 5 is raised.
    viewer_->LetMinimumDelay(5);
    EXPECT_EQ(viewer_->MinimumDelay(), 10);
    EXPECT_EQ(viewer_->FrameProperty(1, qogfpDelay), 30);
    // The leading 10 is frame 2's delay of 0 raised to the new minimum. The values after it come
    // from the frame as written.
    const int want[] = {10, 1, 2, 2, 1, 2, 2};
    for (int p = 0; p <= 6; ++p) EXPECT_EQ(viewer_->FrameProperty(2, p), want[p]) << p;
    // Frames are counted from 1, so 0 lies outside as much as 3 does. Such an index gives 0 for
    // each property and no error.
    for (int index : {0, 3, -1})
        for (int p = 0; p <= 6; ++p) EXPECT_EQ(viewer_->FrameProperty(index, p), 0) << index << " " << p;
    viewer_->LetLoopCount(-1);
    EXPECT_EQ(viewer_->LoopCount(), 0);
    // Just the low 16 bits are kept, while a negative count becomes 0.
    viewer_->LetLoopCount(0x12345);
    EXPECT_EQ(viewer_->LoopCount(), 0x2345);
    EXPECT_EQ(viewer_->WindowBkgColor(), 0x0F0A05) << "entry 5 (5, 10, 15) as 0x00BBGGRR";
    // Starts at the wrong size with other values in it, to show that the call resizes and
    // overwrites the whole array.
    std::vector<int32_t> palette{1, 2};
    EXPECT_TRUE(viewer_->FramePalette(2, palette));
    ASSERT_EQ(palette.size(), 256u);
    // Palette entries have red in the high byte, the reverse of the window background colour
    // checked above.
    EXPECT_EQ(uint32_t(palette[3]), localColor(1, 3) & 0xFFFFFF);
    EXPECT_EQ(palette[4], 0) << "past the local table's four entries";
    EXPECT_FALSE(viewer_->FramePalette(3, palette));
    // A failed call still replaces the array, with 256 zeros, so no colours of the earlier frame
    // remain.
    EXPECT_EQ(palette, std::vector<int32_t>(256, 0));
}

// Unloading must stop the timer, both when called from outside and when called by the client in
// the middle of a tick.
TEST_F(GifViewerTest, NoTickReachesTheViewerAfterUnloading)
{
    ASSERT_EQ(load(makeGif(4, 3, frames(3))), 3);
    viewer_->LetAnimationState(qogfaPlaying);
    client_->take();
    viewer_->UnloadGIF();
    EXPECT_EQ(viewer_->AnimationIndex(), 0);
    clock_->advance(1000);
    EXPECT_TRUE(client_->take().empty());
    // A client that unloads the viewer from a tick ends the playback there.
    ASSERT_EQ(load(makeGif(4, 3, frames(3))), 3);
    viewer_->LetAnimationState(qogfaPlaying);
    // Set after playing has begun, so the first call that can reach the callback comes from a
    // timer tick and not from the load or the start.
    client_->post = true;
    client_->dc = int32_t(kBackgroundWindow);
    // After this returns, the viewer is still inside its tick with its frames gone. It must
    // neither advance the index nor restart the timer.
    client_->onRendered = [this] { viewer_->UnloadGIF(); };
    clock_->advance(1000);
    EXPECT_EQ(viewer_->AnimationIndex(), 0);
    EXPECT_EQ(clock_->activeTimers(), 0);
}

TEST_F(GifViewerTest, ExportedFramesCarryTheirIndicesTableAndTransparency)
{
    std::vector<TestFrame> f = frames(3);
    // Frame 1 uses the global table and is opaque. Frame 2 has a local table of 4 entries with
    // index 2 transparent, so the two exports take different paths.
    f[0].px = {0, 1, 2, 3, 3, 2, 1, 0, 7, 7, 7, 7};
    f[1] = {0, 0, 4, 3, {1, 2, 3, 0, 0, 1, 2, 3, 3, 3, 3, 3}, 0, 0, 2, 4};
    ASSERT_EQ(load(makeGif(4, 3, f)), 3);
    const QByteArray original = makeGif(4, 3, f);
    const gif::FrameStrip strip = gif::buildFrameStrip(original);
    for (int k = 1; k <= 2; ++k) {
        const pw::Ref<pw::Picture> picture = viewer_->FrameImage(k, qogfiPicGIF);
        ASSERT_TRUE(picture) << k;
        const QByteArray bytes = picture->fileBytes();
        // A transparent frame carries a control extension of its index; an opaque one none.
        EXPECT_EQ(bytes.mid(781, 3) == QByteArray("\x21\xF9\x04", 3), k == 2) << k;
        // The index is the seventh byte of the control extension: three bytes of introducer, one
        // of flags and two of delay come before it.
        if (k == 2) { EXPECT_EQ(uint8_t(bytes[781 + 6]), 2); }
        // The table: the frame's own, 256 entries, black past its size.
        std::vector<int32_t> palette;
        viewer_->FramePalette(k, palette);
        for (int i = 0; i < 256; ++i) {
            // The table starts at byte 13, after the signature and screen descriptor, with three
            // bytes for each entry. Packing them red first matches the order FramePalette uses.
            const uint32_t rgb =
                (uint8_t(bytes[13 + 3 * i]) << 16) | (uint8_t(bytes[14 + 3 * i]) << 8) | uint8_t(bytes[15 + 3 * i]);
            EXPECT_EQ(rgb, uint32_t(palette[size_t(i)])) << k << " " << i;
        }
        // Parsed and decoded again, the indices are the frame's; the
        // picture loader's colours are the table's.
        gif::FrameStrip again = gif::buildFrameStrip(bytes);
        ASSERT_EQ(again.file.frames.size(), 1u);
        const std::vector<uint8_t>& px = f[size_t(k - 1)].px;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                const uint8_t index = px[size_t(y * 4 + x)];
                EXPECT_EQ(again.cell(0).row(y)[x], index);
                // A transparent pixel need not show the table's colour, so just its index is
                // compared.
                if (k == 2 && index == 2) continue;
                EXPECT_EQ(picture->image().pixel(x, y) & 0xFFFFFF, uint32_t(palette[index])) << x << "," << y;
            }
        // giflib reads the same indices and colours.
        const auto slurped = giflibdecode::slurp(bytes);
        ASSERT_TRUE(slurped && slurped->size() == 1u) << k;
        EXPECT_EQ(slurped->front().indices, px) << k;
        // A second decoder must find the same 256 colours, including the black entries past frame
        // 2's own four.
        EXPECT_EQ(slurped->front().colors, std::vector<uint32_t>(palette.begin(), palette.end())) << k;
        EXPECT_EQ(slurped->front().transparentIndex, k == 2 ? 2 : -1) << k;
        const pw::Ref<pw::Picture> bmp = viewer_->FrameImage(k, qogfiPicBMP);
        ASSERT_TRUE(bmp);
        EXPECT_EQ(bmp->image().format(), QImage::Format_Indexed8);
        for (int i = 0; i < 256; ++i) EXPECT_EQ(bmp->image().colorTable()[i] & 0xFFFFFF, uint32_t(palette[size_t(i)]));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(bmp->image().pixelIndex(x, y), px[size_t(y * 4 + x)]);
    }
    // With three frames the valid numbers are 1 to 3. Both neighbours give an empty reference.
    EXPECT_FALSE(viewer_->FrameImage(0, qogfiPicGIF));
    EXPECT_FALSE(viewer_->FrameImage(4, qogfiPicBMP));

    // A playing animation pauses for the export and resumes after it
    // (resuming advances one frame, as playing from paused does).
    viewer_->LetAnimationState(qogfaPlaying);
    client_->take();
    ASSERT_TRUE(viewer_->FrameImage(1, qogfiPicGIF));
    EXPECT_EQ(viewer_->AnimationState(), qogfaPlaying);
    EXPECT_EQ(viewer_->AnimationIndex(), 2);
    // The one request comes from resuming. The export paints nothing on the client.
    EXPECT_EQ(client_->take(), (Log{"G7:2"}));
    EXPECT_EQ(clock_->activeTimers(), 1);
}

TEST_F(GifViewerTest, ScaleToDestinationCoversEveryKind)
{
    // A 100 × 80 canvas; frame 2 is 40 × 20 at (30, 10).
    std::vector<TestFrame> f{solid(100, 80, 1), solid(40, 20, 2)};
    // The canvas stays 100 × 80, since frame 2 ends at (70, 30) and lies inside frame 1.
    f[1].left = 30, f[1].top = 10;
    ASSERT_EQ(load(makeGif(100, 80, f)), 2);
    struct Case {
        // Index 0 asks for the whole canvas and 1 upwards for a frame. The want fields hold what
        // the call writes back over x, y, cx and cy.
        int index, mode, x, y, cx, cy;
        int wantX, wantY, wantCx, wantCy;
        float ratio;  // both ratios, or -1 for stretch's own pair
    };
    // Shrinking frame 2 centred into 50 × 80: the ratio is min(50/100, 80/80) = 0.5, the canvas
    // becomes 50 × 40 and moves down (80 − 40) / 2 = 20. The frame's offset halves to (15, 5),
    // giving (15, 25) and 20 × 10. Clipping it to 50 × 25 leaves 50 − 30 = 20 by 25 − 10 = 15.
    // Centring rounds down: (301 − 100) / 2 gives 100.
    const Case cases[] = {
        // clip: cut to the canvas; frames at their offset
        {0, qogfsClip, 5, 6, 400, 300, 5, 6, 100, 80, 1},
        {0, qogfsClip, 5, 6, 50, 40, 5, 6, 50, 40, 1},
        {2, qogfsClip, 5, 6, 400, 300, 35, 16, 40, 20, 1},
        {2, qogfsClip, 5, 6, 50, 25, 35, 16, 20, 15, 1},
        // centred clip: a small canvas centred, a large one at the corner, cut
        {0, qogfsClip | qogfsCentered, 0, 0, 301, 200, 100, 60, 100, 80, 1},
        {0, qogfsClip | qogfsCentered, 0, 0, 50, 40, 0, 0, 50, 40, 1},
        {2, qogfsClip | qogfsCentered, 0, 0, 300, 200, 130, 70, 40, 20, 1},
        // shrink to fit never enlarges
        {0, qogfsShrinkScaleToFit, 0, 0, 400, 300, 0, 0, 100, 80, 1},
        {0, qogfsShrinkScaleToFit, 0, 0, 50, 80, 0, 0, 50, 40, 0.5f},
        {2, qogfsShrinkScaleToFit, 3, 4, 50, 80, 3, 4, 20, 10, 0.5f},
        {0, qogfsShrinkScaleToFit | qogfsCentered, 0, 0, 50, 80, 0, 20, 50, 40, 0.5f},
        {2, qogfsShrinkScaleToFit | qogfsCentered, 0, 0, 50, 80, 15, 25, 20, 10, 0.5f},
        // scale always enlarges to the smaller ratio
        {0, qogfsScaleAlways, 0, 0, 400, 400, 0, 0, 400, 320, 4},
        {2, qogfsScaleAlways, 0, 0, 400, 400, 0, 0, 160, 80, 4},
        {0, qogfsScaleAlways | qogfsCentered, 0, 0, 400, 400, 0, 40, 400, 320, 4},
        {2, qogfsScaleAlways | qogfsCentered, 0, 0, 400, 400, 120, 80, 160, 80, 4},
        // stretch keeps the destination
        {0, qogfsStretch, 1, 2, 200, 40, 1, 2, 200, 40, -1},
        {2, qogfsStretch | qogfsCentered, 1, 2, 200, 40, 1, 2, 200, 40, -1},
        // an index outside the frames is the whole canvas
        {3, qogfsClip, 0, 0, 400, 300, 0, 0, 100, 80, 1},
    };
    for (const Case& c : cases) {
        int32_t x = c.x, y = c.y, cx = c.cx, cy = c.cy;
        // 9 is a ratio none of the cases yields, so a value the call failed to write would show.
        float xr = 9, yr = 9;
        viewer_->ScaleToDestination(c.index, x, y, cx, cy, c.mode, xr, yr);
        const std::string at = std::to_string(c.index) + " mode " + std::to_string(c.mode) + " in " +
                               std::to_string(c.cx) + "x" + std::to_string(c.cy);
        EXPECT_EQ((std::vector<int>{x, y, cx, cy}), (std::vector<int>{c.wantX, c.wantY, c.wantCx, c.wantCy})) << at;
        if (c.ratio >= 0) {
            EXPECT_FLOAT_EQ(xr, c.ratio) << at;
            EXPECT_FLOAT_EQ(yr, c.ratio) << at;
        } else {
            // Stretch scales each axis by itself against the canvas, even for a single frame: 200
            // / 100 = 2 across and 40 / 80 = 0.5 down.
            EXPECT_FLOAT_EQ(xr, c.cx / 100.0f) << at;
            EXPECT_FLOAT_EQ(yr, c.cy / 80.0f) << at;
        }
    }
    // Unloaded, nothing changes.
    viewer_->UnloadGIF();
    int32_t x = 1, y = 2, cx = 3, cy = 4;
    float xr = 9, yr = 9;
    viewer_->ScaleToDestination(0, x, y, cx, cy, qogfsStretch, xr, yr);
    EXPECT_EQ((std::vector<int>{x, y, cx, cy}), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(xr, 9);
}

// A back buffer is needed for transparency or for a disposal that clears or restores. Opaque
// frames with disposal 0 or 1 can be painted straight onto the destination.
TEST_F(GifViewerTest, PlainAnimationsNeedNoBackBufferAndTicksWithoutADestinationPaintNothing)
{
    std::vector<TestFrame> f = frames(2);
    f[1].disposal = 1;
    ASSERT_EQ(load(makeGif(4, 3, f)), 2);
    Canvas canvas(8, 8);
    client_->dc = int32_t(canvas.dc);
    viewer_->LetAnimationState(qogfaPlaying);
    // At 50 ms a frame this is four ticks with a valid DC, but no destination has been set yet.
    clock_->advance(200);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(canvas.at(x, y), 0xFF102030u) << "painted with no destination";
    EXPECT_TRUE(viewer_->SetAnimationBkg(qogfdSolidColor, 0xFFFFFF, 2, 3));
    EXPECT_FALSE(viewer_->hasBackBuffer());
    // Left without a size, the destination takes the canvas's own 4 × 3 at the point given.
    EXPECT_EQ(viewer_->destination(), QRect(2, 3, 4, 3));
    viewer_->LetAnimationState(qogfaStepping);
    // Read back because four ticks and a step have moved it. The expected colour is then worked
    // out from the frame number.
    const int index = viewer_->AnimationIndex();
    EXPECT_EQ(canvas.at(2, 3), globalColor(10 + index - 1) | 0xFF000000u);
    // One pixel left of the destination still has the fill, so the painting kept to its rectangle.
    EXPECT_EQ(canvas.at(1, 3), 0xFF102030u);
    // Without a client the viewer cannot animate: no background.
    ASSERT_EQ(load(makeGif(4, 3, f), false), -2);
    EXPECT_FALSE(viewer_->SetAnimationBkg(qogfdSolidColor, 0));
}

TEST_F(GifViewerTest, TransparentFramesShowTheBackgroundAndDisposalClearsOrRestores)
{
    // Frame 1 fills the canvas; frame 2 (disposal 2) and frame 3 (disposal
    // 3) are 2 × 2 at (1, 1) with index 2 transparent in their top-left pixel.
    // Frame 4 is all transparent there: it shows what disposal 3 left.
    std::vector<TestFrame> f{solid(4, 3, 1),
                             {1, 1, 2, 2, {2, 5, 5, 5}, 0, 2, 2},
                             {1, 1, 2, 2, {2, 6, 6, 6}, 0, 3, 2},
                             {1, 1, 2, 2, {2, 2, 2, 2}, 0, 0, 2}};
    f[0].transparent = 9;  // transparent, but no pixel holds it
    ASSERT_EQ(load(makeGif(4, 3, f)), 4);
    Canvas canvas(8, 8);
    client_->dc = int32_t(canvas.dc);
    client_->refresh = int32_t(kTimerWindow);
    // The background colour is passed with blue in the high byte, so 0x332211 means red 0x11,
    // green 0x22 and blue 0x33.
    const QRgb brush = qRgb(0x11, 0x22, 0x33);
    ASSERT_TRUE(viewer_->SetAnimationBkg(qogfdSolidColor, 0x332211, 0, 0));
    ASSERT_TRUE(viewer_->hasBackBuffer());
    auto frameShown = [&](int x, int y) { return canvas.at(x, y) & 0xFFFFFF; };
    auto color = [](int i) { return globalColor(i) & 0xFFFFFF; };
    viewer_->LetAnimationState(qogfaRefresh);  // frame 1 into the buffer
    EXPECT_EQ(frameShown(1, 1), color(1));
    viewer_->LetAnimationState(qogfaStepping);
    ASSERT_EQ(viewer_->AnimationIndex(), 2);
    // Frame 2 over frame 1: its transparent pixel shows frame 1.
    EXPECT_EQ(frameShown(1, 1), color(1));
    // Buffer and canvas coordinates agree here because the destination is at (0, 0). Pixel (1, 1)
    // is the frames' transparent corner and (2, 1) one of their opaque pixels.
    EXPECT_EQ(frameShown(2, 1), color(5));
    EXPECT_EQ(frameShown(0, 0), color(1));
    // With automatic redraw off the viewer updates the window at once. Further down, with it on,
    // the rectangle is invalidated instead.
    EXPECT_EQ(updated_.back(), QRect(0, 0, 4, 3)) << "validated and updated, not invalidated";
    // Disposal 2 cleared frame 2's area to the brush: frame 3 shows it through its transparent pixel.
    viewer_->LetAnimationState(qogfaStepping);
    EXPECT_EQ(frameShown(1, 1), brush & 0xFFFFFF);
    // Pixel (2, 2) is opaque in frame 3 and transparent in frame 4, so reading it before and after
    // the next step shows whether disposal 3 took the 6 away.
    EXPECT_EQ(frameShown(2, 2), color(6));
    // Disposal 3 restored what lay under frame 3: the brush.
    client_->autoRedraw = true;
    viewer_->LetAnimationState(qogfaStepping);
    EXPECT_EQ(frameShown(2, 2), brush & 0xFFFFFF);
    EXPECT_EQ(frameShown(0, 0), color(1));
    EXPECT_EQ(invalidated_.back(), QRect(0, 0, 4, 3));

    // A background from a window: frame 2's transparent pixel shows the window.
    ASSERT_EQ(load(makeGif(4, 3, {f[1]})), 1);
    // Starts at −1 so that the source row of 0 written back can be told from a value left alone.
    int32_t row = -1;
    // The size of 0 × 0 stands for the canvas's own, as the destination of 3 × 3 checked below
    // confirms. The 5 is the window column the background starts at.
    ASSERT_TRUE(viewer_->SetAnimationBkg(qogfdBkgFromDC, int32_t(kBackgroundWindow), 0, 0, 0, 0, qogfsClip, 5, &row));
    EXPECT_EQ(row, 0);
    viewer_->LetAnimationState(qogfaPlaying);
    // The canvas is 3 × 3 (the frame at (1, 1)); the background comes from the window's (5, 0).
    EXPECT_EQ(frameShown(0, 0), 0x050000u) << "outside the frame: the window";
    // This is window pixel (6, 1). Row 0 alone carries the x coding, so the plain surface colour
    // is expected.
    EXPECT_EQ(frameShown(1, 1), 0x445566u) << "the transparent pixel: the window";
    EXPECT_EQ(frameShown(1, 2), color(5));
    EXPECT_FALSE(viewer_->SetAnimationBkg(qogfdBkgFromDC, 424242)) << "neither a DC nor a window";
    EXPECT_EQ(viewer_->destination(), QRect(0, 0, 3, 3)) << "the earlier destination stays";
    EXPECT_FALSE(viewer_->SetAnimationBkgColor(0)) << "no brush with a window background";
}

TEST_F(GifViewerTest, AnOpaqueFrameAfterATransparentOneShowsItsTransparentIndexInItsColour)
{
    // Both frames use the global table; frame 1 has index 3 transparent, frame 2 is opaque and all index 3.
    std::vector<TestFrame> f{solid(4, 3, 3), solid(4, 3, 3)};
    // Frame 2 shares both the table and the index. If frame 1's transparency carried over, the red
    // brush would still show after the step.
    f[0].transparent = 3;
    ASSERT_EQ(load(makeGif(4, 3, f)), 2);
    Canvas canvas(8, 8);
    client_->dc = int32_t(canvas.dc);
    ASSERT_TRUE(viewer_->SetAnimationBkg(qogfdSolidColor, 0x0000FF, 0, 0));
    viewer_->LetAnimationState(qogfaRefresh);
    EXPECT_EQ(canvas.at(0, 0), 0xFFFF0000u) << "frame 1 transparent over the red brush";
    viewer_->LetAnimationState(qogfaStepping);
    EXPECT_EQ(canvas.at(0, 0), globalColor(3) | 0xFF000000u);
}

TEST_F(GifViewerTest, RenderFramePlacesAndScalesAFrame)
{
    std::vector<TestFrame> f{solid(4, 4, 1), solid(2, 2, 2)};
    // Moves frame 2 into the lower right quarter of the 4 × 4 canvas, so a wrong offset or scale
    // shifts the painted block.
    f[1].left = 2, f[1].top = 2;
    ASSERT_EQ(load(makeGif(4, 4, f)), 2);
    struct Case {
        int mode, cx, cy;
        // An empty rectangle contains no point, so that case expects the whole canvas untouched.
        QRect painted;  // where frame 2's colour shows on the 16 × 16 canvas, drawn at (1, 1)
    };
    // Scaling to 8 × 8 doubles the canvas, so frame 2 lands at 1 + 2 × 2 = 5 and is 4 wide.
    // Clipping keeps it at 1 + 2 = 3. With size 0 the frame's own 2 × 2 is taken from (1, 1),
    // which ends just where the frame would begin.
    const Case cases[] = {
        {qogfsClip, 4, 4, QRect(3, 3, 2, 2)},
        {qogfsClip, 0, 0, QRect()},  // the frame's own size from its offset: cut away
        {qogfsScaleAlways, 8, 8, QRect(5, 5, 4, 4)},
        {qogfsShrinkScaleToFit, 8, 8, QRect(3, 3, 2, 2)},
        {qogfsStretch, 8, 4, QRect(1, 1, 8, 4)},
    };
    for (const Case& c : cases) {
        // A fresh canvas for each case, so that nothing painted by an earlier mode remains.
        Canvas canvas(16, 16);
        ASSERT_TRUE(viewer_->RenderFrame(2, int32_t(canvas.dc), 0, false, 1, 1, c.cx, c.cy, c.mode)) << c.mode;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                EXPECT_EQ(canvas.at(x, y), c.painted.contains(x, y) ? globalColor(2) | 0xFF000000u : 0xFF102030u)
                    << "mode " << c.mode << " at " << x << "," << y;
    }
    Canvas canvas(4, 4);
    EXPECT_FALSE(viewer_->RenderFrame(3, int32_t(canvas.dc)));
    EXPECT_FALSE(viewer_->RenderFrame(1, 424242)) << "neither a DC nor a window";
    // A registered window's number is accepted in place of a DC, and the painting lands on that
    // window's surface.
    EXPECT_TRUE(viewer_->RenderFrame(1, int32_t(kBackgroundWindow)));
    EXPECT_EQ(windowSurface_->image().pixel(0, 0), globalColor(1) | 0xFF000000u);
}

TEST_F(GifViewerTest, EveryMemberAnswersByName)
{
    // The viewer is made from its class name and held as a plain object, so each call below goes
    // through name lookup and argument conversion instead of the C++ signatures.
    const pw::Ref<pw::Object> viewer = pw::ClassRegistry::create(QStringLiteral("Paintwell.cGIFViewer"));
    ASSERT_TRUE(viewer);
    // The arguments are taken by value, so anything a member writes back is lost here. Calls with
    // by-reference results build their own Args and use pw::invoke directly.
    const auto call = [&](const char* name, pw::Args args = {}, int kind = pw::kMethod) {
        return pw::invoke(*viewer, QString::fromLatin1(name), kind, args);
    };
    const auto get = [&](const char* name, pw::Args args = {}) { return call(name, args, pw::kPropertyGet).toLong(); };
    std::vector<TestFrame> f = frames(3);
    f[1] = {1, 2, 2, 1, {1, 2}, 0, 2, -1, 4};
    auto client = pw::makeRef<ClientObject>();
    Canvas canvas(8, 8);
    client->dc = int32_t(canvas.dc);
    const pw::Variant clientArg{pw::Ref<pw::Object>(client)};
    EXPECT_EQ(call("LoadGIF", {file(makeGif(4, 3, f, -1, 5)), 7, clientArg, int32_t(kTimerWindow)}).toLong(), 3);
    // GetRenderDC's four by-reference values start at 0 and the client's writes come back.
    EXPECT_EQ(client->take(),
              (Log{"R7:1:1:0", "G7:1:0", "R7:1:0:1", "R7:1:1:33", "R7:2:1:66", "R7:3:1:100", "R7:3:1:100"}));

    EXPECT_EQ(get("Width"), 4);
    EXPECT_EQ(get("Height"), 3);
    EXPECT_EQ(get("FrameProperty", {2, int32_t(qogfpTop)}), 2);
    EXPECT_EQ(get("WindowBkgColor"), 0x0F0A05);
    call("LoopCount", {-1}, pw::kPropertyLet);
    EXPECT_EQ(get("LoopCount"), 0);
    call("MinimumDelay", {5}, pw::kPropertyLet);
    EXPECT_EQ(get("MinimumDelay"), 10);
    EXPECT_EQ(get("FrameProperty", {1, int32_t(qogfpDelay)}), 10);

    call("AnimationState", {int32_t(qogfaPlaying)}, pw::kPropertyLet);
    EXPECT_EQ(get("AnimationState"), qogfaPlaying);
    // The minimum delay was lowered to 10 ms just before, so this is a single tick.
    clock_->advance(10);
    EXPECT_EQ(get("AnimationIndex"), 2);
    EXPECT_EQ(client->take(), (Log{"G7:1:0", "R7:1:0:1", "G7:2:0", "R7:2:0:1"}));
    call("AnimationState", {int32_t(qogfaStopped)}, pw::kPropertyLet);

    // By-reference results: the palette array, the scaled destination, the background row.
    pw::Args palette{2, pw::Variant()};
    EXPECT_TRUE(pw::invoke(*viewer, QStringLiteral("FramePalette"), pw::kMethod, palette).toBool());
    ASSERT_TRUE(palette[1].isArray());
    // The array handed back is 256 entries from 0, though an empty variant was passed in and the
    // frame's table has 4 colours.
    ASSERT_EQ(palette[1].array().size(), 256);
    EXPECT_EQ(palette[1].array().lbound(), 0);
    EXPECT_EQ(uint32_t(palette[1].array().get(3).toLong()), localColor(1, 3) & 0xFFFFFF);
    EXPECT_EQ(palette[1].array().get(4).toLong(), 0);
    // Centring the 4 × 3 canvas in 50 × 80 gives (50 − 4) / 2 = 23 and (80 − 3) / 2 = 38 rounded
    // down. The 9.0 values must be overwritten by the ratios.
    pw::Args scaled{0, 0, 0, 50, 80, int32_t(qogfsShrinkScaleToFit | qogfsCentered), 9.0f, 9.0f};
    pw::invoke(*viewer, QStringLiteral("ScaleToDestination"), pw::kMethod, scaled);
    EXPECT_EQ((std::vector<int32_t>{scaled[1].toLong(), scaled[2].toLong(), scaled[3].toLong(), scaled[4].toLong()}),
              (std::vector<int32_t>{23, 38, 4, 3}));  // the 4 × 3 canvas unscaled, centred
    EXPECT_FLOAT_EQ(scaled[6].toSingle(), 1.0f);
    EXPECT_FLOAT_EQ(scaled[7].toSingle(), 1.0f);
    // The last argument is the by-reference source row, read back below at position 8.
    pw::Args background{int32_t(qogfdBkgFromDC), int32_t(kBackgroundWindow), 0, 0, 0, 0, int32_t(qogfsClip), 5, -1};
    EXPECT_TRUE(pw::invoke(*viewer, QStringLiteral("SetAnimationBkg"), pw::kMethod, background).toBool());
    EXPECT_EQ(background[8].toLong(), 0) << "the source row comes back";
    EXPECT_FALSE(call("SetAnimationBkgColor", {0}).toBool()) << "no brush with a window background";
    // A red background with the arguments left out: the whole canvas at (0, 0).
    EXPECT_TRUE(call("SetAnimationBkg", {int32_t(qogfdSolidColor), 0xFF}).toBool());
    call("AnimationState", {int32_t(qogfaRefresh)}, pw::kPropertyLet);
    EXPECT_EQ(canvas.at(0, 0), 0xFFFF0000u) << "painted on the DC the client wrote back";
    // The animation was stopped on frame 2, which lies at (1, 2) and holds index 1 first. The
    // corner at (0, 0) is outside it and shows the background.
    EXPECT_EQ(canvas.at(1, 2), localColor(1, 1) | 0xFF000000u);
    EXPECT_TRUE(call("SetAnimationBkgColor", {0xFF00}).toBool());
    call("AnimationState", {int32_t(qogfaRefresh)}, pw::kPropertyLet);
    // 0xFF00 is green in either byte order. The refresh rebuilds the picture with the new brush
    // without a second SetAnimationBkg.
    EXPECT_EQ(canvas.at(0, 0), 0xFF00FF00u);
    EXPECT_EQ(client->take(), (Log{"G7:2:0", "R7:2:0:1", "G7:2:0", "R7:2:0:1"}));

    // Left-out trailing arguments take the defaults.
    Canvas other(8, 8);
    EXPECT_TRUE(call("RenderFrame", {1, int32_t(other.dc)}).toBool());
    // (3, 2) is the last pixel of the 4 × 3 frame and (4, 2) the first beyond it, so the default
    // size is the frame's own.
    EXPECT_EQ(other.at(3, 2), globalColor(10) | 0xFF000000u);
    EXPECT_EQ(other.at(4, 2), 0xFF102030u);
    const pw::Ref<pw::Object> picture = call("FrameImage", {2, int32_t(qogfiPicBMP)}).toObject();
    ASSERT_TRUE(pw::refCast<pw::Picture>(picture));
    EXPECT_EQ(pw::refCast<pw::Picture>(picture)->image().pixelIndex(1, 0), 2);

    call("UnloadGIF");
    EXPECT_EQ(get("Width"), 0);
    EXPECT_EQ(get("AnimationIndex"), 0);
    // A client without the two members: the load goes on, and a tick paints nothing.
    EXPECT_EQ(call("LoadGIF", {file(makeGif(4, 3, frames(2))), 7,
                               pw::Variant(pw::Ref<pw::Object>(pw::makeRef<pw::Object>())), int32_t(kTimerWindow)})
                  .toLong(),
              2);
    EXPECT_EQ(call("LoadGIF", {file(makeGif(4, 3, frames(2))), 7}).toLong(), -2) << "no client";
}

// A client's call, or the refresh of the window it names, may release the
// viewer: the viewer ends after the call that reached it, reading nothing of
// itself in between.
TEST_F(GifViewerTest, AViewerReleasedByItsClientOrItsWindowsPaintEndsCleanly)
{
    // A window of its own, because this test needs an update callback that can release the viewer.
    constexpr pw::gdi::WindowId kPaintedWindow = 6103;
    std::function<void()> onUpdate;
    pw::gdi::Window painted;
    painted.surface = windowSurface_;
    painted.invalidate = [](const QRect&) {};
    painted.update = [&](const QRect&) {
        // The registered callback looks up onUpdate at each call, so a pass can swap the action
        // without registering the window again.
        if (onUpdate) onUpdate();
    };
    pw::gdi::registerWindow(kPaintedWindow, painted);
    Canvas canvas(8, 8);
    enum class Where { Update, Rendered };
    enum class How { Refresh, Tick };
    for (Where where : {Where::Update, Where::Rendered})
        for (How how : {How::Refresh, How::Tick}) {
            SCOPED_TRACE(std::string(where == Where::Update ? "the window's update" : "Rendered") +
                         (how == How::Refresh ? " of a refresh" : " of a tick"));
            // The client's DC, refresh window and post flag remain from the pass before, so this
            // load already paints. The callbacks cleared at the end of each pass keep it from
            // releasing the viewer here.
            ASSERT_EQ(load(makeGif(4, 3, frames(3, 10))), 3);
            client_->dc = int32_t(canvas.dc);
            client_->refresh = int32_t(kPaintedWindow);
            client_->post = true;
            ASSERT_TRUE(viewer_->SetAnimationBkg(qogfdSolidColor, 0x332211, 0, 0));
            if (how == How::Tick) viewer_->LetAnimationState(qogfaPlaying);
            int released = 0;
            auto release = [&] {
                // Drops the reference on the first call and merely counts any later one, so the
                // check below also catches a viewer that goes on calling after its release.
                if (!released++) viewer_ = nullptr;
            };
            (where == Where::Update ? onUpdate : client_->onRendered) = release;
            client_->take();
            if (how == How::Refresh) {
                // A raw pointer, so that the test itself holds no reference during the call and
                // the release really is the last one.
                cGIFViewer* unheld = viewer_.get();  // the release in the call is the last
                unheld->LetAnimationState(qogfaRefresh);
            } else {
                // The frames last 100 ms, so the first tick releases the viewer and the remaining
                // time would bring out any timer left running.
                clock_->advance(1000);
            }
            EXPECT_EQ(released, 1);
            // No weak reference watches it, so its memory goes with it.
            EXPECT_EQ(client_.use_count(), 1) << "the viewer outlived its last reference";
            EXPECT_EQ(clock_->activeTimers(), 0);
            const Log calls = client_->take();
            ASSERT_FALSE(calls.empty());
            EXPECT_EQ(calls.front().substr(0, 1), "G");
            // Both callbacks refer to locals of this pass, so they are cleared before those go out
            // of scope.
            onUpdate = nullptr;
            client_->onRendered = nullptr;
        }
    // The registered window's update refers to onUpdate on this stack frame, so it must be
    // unregistered before the test returns.
    pw::gdi::unregisterWindow(kPaintedWindow);
}
