// The transition effects as the page viewer reaches them: the class loaded
// from the graphics library's file by absolute path, on a worker of the
// runtime's Thread, and every call made by name. This program does not link
// the graphics library.

#include "EventPump.h"
#include "TestSupport.h"
#include "keelbase/runtime/ClassLoader.h"
#include "keelbase/runtime/Thread.h"
#include "platform/Binding.h"
#include "platform/Dispatch.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiDraw.h"
#include "platform/graphics/HandleTable.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

using namespace keelbase;
using eventpump::processUntil;
using pw::Variant;

namespace {

constexpr pw::gdi::WindowId kWindow = 9311;
constexpr int kW = 12, kH = 8;
// The enumeration values the viewer passes.
constexpr int qoUp = 0, qoLeft = 2, qoVertical = 0, qoHorizontal = 1, qoPushing = 0;

QString graphicsLibrary() { return QDir(modCreateObj::libraryFolder()).filePath(QStringLiteral(PW_GRAPHICS_LIBRARY)); }

pw::gfx::Handle makeBitmap(int tone)
{
    const pw::gfx::Handle bitmap = pw::gdi::createBitmap(kW, kH);
    auto pixels = pw::gdi::bitmapSurface(bitmap)->pixels();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) pixels->setPixel(x, y, qRgb(tone, 20 * x, 30 * y));
    return bitmap;
}

QImage imageOf(pw::gfx::Handle bitmap)
{
    return pw::gdi::bitmapSurface(bitmap)->image().convertToFormat(QImage::Format_RGB32);
}

// The callback object of the worker: the page viewer's side of the calls.
class Viewer : public virtual pw::Object {
public:
    pw::gfx::Handle oldPic = 0, newPic = 0;
    pw::Ref<pw::Object> effect;  // made by the test, for the endless calls
    std::atomic<bool> created{false}, entered{false}, returned{false};
    std::vector<QString> newPictureShown;  // written on the worker, read after its finish

    pw::Args handles() const { return {Variant(int32_t(kWindow)), Variant(int32_t(oldPic)), Variant(int32_t(newPic))}; }

    void Road(Variant&, Variant&)
    {
        pw::Ref<pw::Object> e = modCreateObj::CreateObjectFromFile(graphicsLibrary(), QStringLiteral("cEffect"));
        if (!e) return;
        created = true;
        pw::invoke(e, QStringLiteral("Dummy"), pw::kMethod);
        struct Call {
            const char* method;
            std::vector<int> values;
        };
        const Call calls[] = {
            {"HideToCenter", {10, 30}},
            {"Stretching", {10, qoLeft, 30, 0, qoPushing}},
            {"Slide", {5, qoUp, 10}},
            {"BarsDraw", {5, qoHorizontal, 10, 1, 1}},
            {"BarsMove", {5, qoHorizontal, 10, 1, 1}},
            {"BarsWipe", {5, qoUp, 1, 10}},
            {"Wipe", {5, qoUp, 5}},
            {"WipeIn", {5, qoVertical, 5}},
            {"WipeOut", {5, qoVertical, 5}},
        };
        const QImage want = imageOf(newPic);
        for (const Call& c : calls) {
            // The window shows the old picture before each call.
            pw::gdi::Window w;
            pw::gdi::findWindow(kWindow, w);
            w.surface->replace(imageOf(oldPic));
            pw::Args args = handles();
            for (int v : c.values) args.emplace_back(int32_t(v));
            pw::invoke(*e, QString::fromLatin1(c.method), pw::kMethod, args);
            // Frames reach the window on its own thread, which processes
            // events meanwhile: the last one lands there a little later.
            const QDeadlineTimer patience(eventpump::kPatienceMs);
            bool shown = false;
            while (!(shown = w.surface->image().convertToFormat(QImage::Format_RGB32) == want) &&
                   !patience.hasExpired())
                QThread::msleep(1);
            if (shown) newPictureShown.push_back(QString::fromLatin1(c.method));
        }
    }

    // Stretching with a negative refresh rate: waits and shows until it is
    // cancelled or its thread is asked to end.
    void Endless(Variant&, Variant&)
    {
        entered = true;
        pw::Args args = handles();
        for (int v : {1, qoLeft, 2, -1, qoPushing}) args.emplace_back(int32_t(v));
        pw::invoke(*effect, QStringLiteral("Stretching"), pw::kMethod, args);
        returned = true;
    }

    const pw::MemberTable* memberTable() const override
    {
        static const pw::MemberTable table = pw::MemberTable()
                                                 .method("Road", pw::bind::member(&Viewer::Road))
                                                 .method("Endless", pw::bind::member(&Viewer::Endless));
        return &table;
    }
};

bool finishedOrTerminated(Thread& thread)
{
    return processUntil([&] { return !thread.IsRunning(); });
}

class EffectRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        live_ = pw::gfx::HandleTable::instance().liveCount();
        frames = std::make_shared<std::atomic<int>>(0);
        surface = std::make_shared<pw::gfx::Surface>(QImage(kW, kH, QImage::Format_RGB32));
        pw::gdi::registerWindow(kWindow, {surface, [counter = frames](const QRect&) { ++*counter; }});
        viewer->oldPic = makeBitmap(0x30);
        viewer->newPic = makeBitmap(0xD0);
    }
    void TearDown() override
    {
        pw::gdi::unregisterWindow(kWindow);
        pw::gdi::deleteObject(viewer->oldPic);
        pw::gdi::deleteObject(viewer->newPic);
        viewer->effect = nullptr;
        EXPECT_EQ(pw::gfx::HandleTable::instance().liveCount(), live_);
    }
    int32_t start(Thread& thread, const char* member)
    {
        pw::Ref<pw::Object> callBack = viewer;
        QString name = QString::fromLatin1(member);
        Variant none;
        return thread.Create(callBack, name, none);
    }
    // The endless call under way on a worker, some frames shown.
    void startEndless(Thread& thread)
    {
        viewer->effect = modCreateObj::CreateObjectFromFile(graphicsLibrary(), QStringLiteral("cEffect"));
        ASSERT_TRUE(viewer->effect);
        ASSERT_NE(start(thread, "Endless"), 0);
        ASSERT_TRUE(processUntil([&] { return *frames >= 3; }));
    }

    testsupport::ScopedCoreApp app;
    pw::Ref<Viewer> viewer = pw::makeRef<Viewer>();
    std::shared_ptr<pw::gfx::Surface> surface;
    std::shared_ptr<std::atomic<int>> frames;

private:
    size_t live_ = 0;
};

}  // namespace

TEST_F(EffectRoadTest, EveryEffectByNameOnAWorkerReturnsWithTheNewPictureShown)
{
    pw::Ref<Thread> thread = pw::makeRef<Thread>();
    ASSERT_NE(start(*thread, "Road"), 0);
    ASSERT_TRUE(finishedOrTerminated(*thread));
    EXPECT_TRUE(viewer->created);
    // The last frame is in the window's surface when the finish is handled here.
    EXPECT_EQ(surface->image().convertToFormat(QImage::Format_RGB32), imageOf(viewer->newPic));
    EXPECT_EQ(viewer->newPictureShown, (std::vector<QString>{"HideToCenter", "Stretching", "Slide", "BarsDraw",
                                                             "BarsMove", "BarsWipe", "Wipe", "WipeIn", "WipeOut"}));
}

TEST_F(EffectRoadTest, ACancelFromTheCreatingThreadStopsStretching)
{
    pw::Ref<Thread> thread = pw::makeRef<Thread>();
    startEndless(*thread);
    pw::invoke(viewer->effect, QStringLiteral("CancelExecution"), pw::kMethod);
    EXPECT_TRUE(processUntil([&] { return viewer->returned.load(); }));
    EXPECT_TRUE(finishedOrTerminated(*thread));
}

TEST_F(EffectRoadTest, TerminateEndsAnEffect)
{
    pw::Ref<Thread> thread = pw::makeRef<Thread>();
    startEndless(*thread);
    EXPECT_TRUE(thread->Terminate());
    EXPECT_TRUE(viewer->returned);
}

TEST_F(EffectRoadTest, TheEndOfTheCreatingThreadEndsAnEffect)
{
    // A thread of its own creates the worker and ends while the effect runs.
    viewer->effect = modCreateObj::CreateObjectFromFile(graphicsLibrary(), QStringLiteral("cEffect"));
    ASSERT_TRUE(viewer->effect);
    std::atomic<bool> started{false}, ended{false};
    QThread* creator = QThread::create([&] {
        {
            pw::Ref<Thread> thread = pw::makeRef<Thread>();
            pw::Ref<pw::Object> callBack = viewer;
            QString name = QStringLiteral("Endless");
            Variant none;
            started = thread->Create(callBack, name, none) != 0;
            processUntil([&] { return *frames >= 3; });
        }
        // Told last: QThread's own end is ordered through Qt's lock, which
        // a thread sanitizer cannot see.
        ended = true;
    });
    creator->start();
    // The window's frames reach it on this thread: it processes events meanwhile.
    ASSERT_TRUE(processUntil([&] { return ended && creator->isFinished(); }));
    creator->wait();
    delete creator;
    EXPECT_TRUE(started);
    // The creating thread's end waited for the worker: the effect has returned.
    EXPECT_TRUE(viewer->returned);
}

// A window's DC made on another thread: every drawing call hands the whole
// frame to the window's thread, which alone writes the backing surface.
class WindowFrameHandOver : public ::testing::Test {
protected:
    static constexpr pw::gdi::WindowId kId = 9312;
    static constexpr int kFrames = 200;
    static QRgb frameColor(int k) { return qRgb(k, 0, 0); }
    void SetUp() override
    {
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(0xFF000000);
        surface = std::make_shared<pw::gfx::Surface>(image);
        pw::gdi::registerWindow(kId, {surface, [this](const QRect&) { presented(); }});
    }
    void TearDown() override { pw::gdi::unregisterWindow(kId); }
    void presented()
    {
        if (QThread::currentThread() != mainThread) {
            offThread = true;
            return;
        }
        const QImage seen = surface->image();
        for (int y = 0; y < seen.height(); ++y)
            for (int x = 0; x < seen.width(); ++x) torn = torn || seen.pixel(x, y) != seen.pixel(0, 0);
        shown.push_back(seen.pixel(0, 0));
    }
    // Fills the window's DC with frame colours 1 to kFrames, one call each.
    static void drawFrames()
    {
        const pw::gfx::Handle dc = pw::gdi::getDC(kId);
        for (int k = 1; k <= kFrames; ++k) {
            const pw::gfx::Handle brush = pw::gdi::createSolidBrush(uint32_t(k));
            pw::gdi::fillRect(dc, 0, 0, 32, 24, brush);
            pw::gdi::deleteObject(brush);
        }
        pw::gdi::releaseDC(kId, dc);
    }

    testsupport::ScopedCoreApp app;
    QThread* const mainThread = QThread::currentThread();
    pw::gfx::SurfacePtr surface;
    std::atomic<bool> offThread{false};
    bool torn = false;
    std::vector<QRgb> shown;
};

TEST_F(WindowFrameHandOver, FramesReachTheWindowOnItsThreadWholeOneWaitingAtMost)
{
    QObject here;
    bool reported = false, lastInPlace = false;
    // A plain thread: its join orders its work before this thread's checks
    // in a way a thread sanitizer sees (a QThread's wait happens inside Qt).
    std::thread worker([&] {
        drawFrames();
        // The worker's finish report, posted after its last frame.
        QMetaObject::invokeMethod(
            &here,
            [&] {
                lastInPlace = surface->image().pixel(5, 5) == frameColor(kFrames);
                reported = true;
            },
            Qt::QueuedConnection);
    });
    // This thread processes no events while the worker draws every frame.
    worker.join();
    ASSERT_TRUE(processUntil([&] { return reported; }));
    EXPECT_FALSE(offThread) << "the backing surface was written on the worker";
    EXPECT_FALSE(torn);
    EXPECT_EQ(shown.size(), 1u) << "more than one frame waited";
    EXPECT_TRUE(lastInPlace) << "the last frame was not in place at the finish report";
}

// A frame made for the hand-over and given up becomes the window's pixels
// as it is; one whose pixels another image still shares reaches the window
// as a copy, the caller's image left its own.
TEST_F(WindowFrameHandOver, AFrameGivenUpBecomesThePixelsAsItIsAndOneStillSharedIsCopied)
{
    const QRect whole(0, 0, 32, 24);
    QImage given(whole.size(), QImage::Format_RGB32);
    given.fill(frameColor(7));
    const uchar* const givenBits = given.constBits();
    std::thread([&] { EXPECT_TRUE(pw::gdi::handOwnFrameToWindow(kId, std::move(given), whole)); }).join();
    ASSERT_TRUE(processUntil([&] { return shown.size() == 1; }));
    EXPECT_EQ(shown.back(), frameColor(7));
    EXPECT_EQ(surface->image().constBits(), givenBits) << "the frame given up was copied";

    QImage kept(whole.size(), QImage::Format_RGB32);
    kept.fill(frameColor(9));
    std::thread([&] { EXPECT_TRUE(pw::gdi::handOwnFrameToWindow(kId, kept, whole)); }).join();
    ASSERT_TRUE(processUntil([&] { return shown.size() == 2; }));
    EXPECT_EQ(shown.back(), frameColor(9));
    EXPECT_NE(surface->image().constBits(), kept.constBits()) << "the window shares the caller's pixels";
    EXPECT_FALSE(torn);
    EXPECT_FALSE(offThread);
}

TEST_F(WindowFrameHandOver, AWindowWhoseThreadEndedTakesNoFrames)
{
    constexpr pw::gdi::WindowId kOrphan = 9313;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(0xFF123456);
    auto orphan = std::make_shared<pw::gfx::Surface>(image);
    std::atomic<int> calls{0};
    std::thread owner([&] { pw::gdi::registerWindow(kOrphan, {orphan, [&](const QRect&) { ++calls; }}); });
    owner.join();
    const pw::gfx::Handle dc = pw::gdi::getDC(kOrphan);
    ASSERT_NE(dc, 0u);
    const pw::gfx::Handle brush = pw::gdi::createSolidBrush(0xFF);
    EXPECT_TRUE(pw::gdi::fillRect(dc, 0, 0, 8, 8, brush));
    pw::gdi::deleteObject(brush);
    pw::gdi::releaseDC(kOrphan, dc);
    int spins = 0;
    processUntil([&] { return ++spins > 10; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(orphan->image().pixel(3, 3), 0xFF123456u);
    pw::gdi::unregisterWindow(kOrphan);
}
