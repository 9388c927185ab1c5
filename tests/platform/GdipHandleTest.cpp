// The handle table and GDI+ start-up.

#include "GdipTestSupport.h"

#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdipDraw.h"
#include "platform/graphics/GdipGraphics.h"
#include "platform/graphics/GdipImage.h"
#include "platform/graphics/GdipPath.h"

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

using namespace pw;
using gdip::Status;

// Feeds one brush handle to calls of the wrong kind, then to calls after its delete. A refused
// delete must leave the object alone, so liveness is read once after deletePen fails and again
// after the second deleteBrush.
TEST_F(GdipTest, WrongKindAndFreedHandlesAnswerInvalidParameter)
{
    gfx::Handle brush = 0;
    ASSERT_EQ(gdip::createSolidFill(0xFF102030, brush), Status::Ok);
    float width = 0;
    // The brush is live here, so the refusal can come only from its kind.
    EXPECT_EQ(gdip::getPenWidth(brush, width), Status::InvalidParameter);
    EXPECT_EQ(gdip::deletePen(brush), Status::InvalidParameter);
    EXPECT_EQ(gfx::HandleTable::instance().liveness(brush), gfx::Liveness::Live);

    ASSERT_EQ(gdip::deleteBrush(brush), Status::Ok);
    gdip::ARGB colour = 0;
    EXPECT_EQ(gdip::getSolidFillColor(brush, colour), Status::InvalidParameter);
    EXPECT_EQ(gdip::deleteBrush(brush), Status::InvalidParameter);
    EXPECT_EQ(gfx::HandleTable::instance().liveness(brush), gfx::Liveness::Freed);
    // Zero and a number no call here returned get the same answer as a freed handle.
    EXPECT_EQ(gdip::getSolidFillColor(0, colour), Status::InvalidParameter);
    EXPECT_EQ(gdip::getSolidFillColor(0xFFFFFFF0u, colour), Status::InvalidParameter);
    // GDI calls refuse other kinds the GDI way.
    EXPECT_FALSE(gdi::deleteDC(brush));
    // GDI has no Status to return: a refusal shows as false from deleteDC and as 0 from
    // selectObject.
    EXPECT_EQ(gdi::selectObject(brush, brush), 0u);
}

// Lookups a thread repeats are remembered, yet a free is seen at once, ends
// its object at once unless a caller still holds it, and is seen by every
// thread.
TEST_F(GdipTest, AFreedHandleIsRefusedAndItsObjectEndsThoughItWasJustFound)
{
    // Reports its own destruction through a flag that belongs to the test, so the flag must
    // outlive the entry.
    struct Probe : gfx::Entry {
        bool* ended;
        explicit Probe(bool* e) : ended(e) {}
        ~Probe() override { *ended = true; }
    };
    auto& table = gfx::HandleTable::instance();
    bool ended = false;
    // The test keeps no pointer of its own, so the flag turns true as soon as the table and
    // whoever holds a find result have let go.
    const gfx::Handle h = table.add(gfx::Kind::Matrix, std::make_shared<Probe>(&ended));
    // Repeated finds make the lookup a remembered one before the handle is freed. Each returned
    // pointer dies with its condition and keeps nothing alive.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(table.find(h, gfx::Kind::Matrix));
    EXPECT_FALSE(table.find(h, gfx::Kind::Pen)) << "another kind";
    std::shared_ptr<gfx::Entry> held = table.find(h, gfx::Kind::Matrix);
    // Removal drops the table's share, but held is still an owner, so the destructor waits for
    // held.reset().
    ASSERT_TRUE(table.remove(h, gfx::Kind::Matrix));
    EXPECT_FALSE(ended) << "a caller's find keeps it for its call";
    held.reset();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(table.find(h, gfx::Kind::Matrix));

    // Found on a worker, freed here, refused on the worker.
    bool workerEnded = false;
    const gfx::Handle w = table.add(gfx::Kind::Matrix, std::make_shared<Probe>(&workerEnded));
    // Both start at the opposite of what is expected, so a worker that never wrote them would fail
    // the test.
    bool foundBefore = false, foundAfter = true;
    std::mutex m;
    std::condition_variable cv;
    int step = 0;
    // The two threads take turns through step: 1 means the worker has found the handle, 2 means
    // this thread has removed it. The found pointer is compared and dropped at once, so the worker
    // owns nothing while it waits.
    std::thread worker([&] {
        foundBefore = table.find(w, gfx::Kind::Matrix) != nullptr;
        std::unique_lock lock(m);
        step = 1;
        cv.notify_all();
        // Waiting releases the mutex and lets the main thread go on. The predicate covers spurious
        // wake-ups and a notification sent before the wait began.
        cv.wait(lock, [&] { return step == 2; });
        foundAfter = table.find(w, gfx::Kind::Matrix) != nullptr;
    });
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return step == 1; });
        // The worker is still running and parked in its wait, so the object has to end without
        // help from that thread's exit.
        EXPECT_TRUE(table.remove(w, gfx::Kind::Matrix));
        EXPECT_TRUE(workerEnded) << "the worker's remembered find keeps nothing alive";
        step = 2;
        cv.notify_all();
    }
    // The two results are plain bools written by the worker, so they are read after the join.
    worker.join();
    EXPECT_TRUE(foundBefore);
    EXPECT_FALSE(foundAfter);
}

// Both objects are freed before the next round creates more, which would expose a table that
// reuses numbers. Brushes and pens go into one set, so a value may not repeat across kinds either:
// 200 rounds leave 400 distinct handles.
TEST_F(GdipTest, HandlesAreNeverGivenOutTwice)
{
    std::set<gfx::Handle> seen;
    for (int i = 0; i < 200; ++i) {
        gfx::Handle brush = 0, pen = 0;
        ASSERT_EQ(gdip::createSolidFill(0, brush), Status::Ok);
        ASSERT_EQ(gdip::createPen1(0, 1, gdip::Unit::World, pen), Status::Ok);
        EXPECT_TRUE(seen.insert(brush).second);
        EXPECT_TRUE(seen.insert(pen).second);
        gdip::deleteBrush(brush);
        gdip::deletePen(pen);
    }
    // A freed handle stays refused: a new object never answers to it.
    gfx::Handle fresh = 0;
    ASSERT_EQ(gdip::createSolidFill(0xFF0000FF, fresh), Status::Ok);
    gdip::ARGB colour = 0;
    for (gfx::Handle old : seen) EXPECT_EQ(gdip::getSolidFillColor(old, colour), Status::InvalidParameter);
    gdip::deleteBrush(fresh);
}

TEST_F(GdipTest, ThreadsShareTheTable)
{
    std::vector<std::thread> threads;
    // Sized before the threads start, so the outer vector never moves and each thread appends to
    // its own list without a lock.
    std::vector<std::vector<gfx::Handle>> made(8);
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop changes it while earlier threads are running.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                gfx::Handle brush = 0;
                gdip::createSolidFill(gdip::ARGB(i), brush);
                gdip::ARGB colour = 0;
                gdip::getSolidFillColor(brush, colour);
                // A handle is kept if it reads back the colour this thread gave it, so a mix-up
                // between threads shows as a list shorter than 500.
                if (colour == gdip::ARGB(i)) made[t].push_back(brush);
                gdip::deleteBrush(brush);
            }
        });
    }
    for (auto& th : threads) th.join();
    std::set<gfx::Handle> all;
    for (const auto& list : made) {
        EXPECT_EQ(list.size(), 500u);
        all.insert(list.begin(), list.end());
    }
    // The set merges duplicates, so 4000 entries mean that no two threads received the same
    // handle.
    EXPECT_EQ(all.size(), 8u * 500u);
}

TEST_F(GdipTest, WorkerThreadsDrawOnTheirOwnSurfaces)
{
    std::vector<std::thread> threads;
    std::vector<int> right(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                gfx::Handle image = 0, graphics = 0, brush = 0;
                gdip::createBitmapFromScan0(16, 16, 0, gdip::pf::k32bppARGB, {}, image);
                gdip::getImageGraphicsContext(image, graphics);
                // The colour differs for every thread and round, so a pixel from another surface
                // would not match: t = 3, i = 49 gives 3049, or 0xFF000BE9. Full alpha makes the
                // fill replace the pixel exactly.
                const gdip::ARGB colour = 0xFF000000u | uint32_t(t * 1000 + i);
                gdip::createSolidFill(colour, brush);
                gdip::fillRectangle(graphics, brush, 0, 0, 16, 16);
                gdip::ARGB read = 0;
                gdip::bitmapGetPixel(image, 8, 8, read);
                right[t] += read == colour;
                gdip::deleteBrush(brush);
                gdip::deleteGraphics(graphics);
                gdip::disposeImage(image);
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(right, std::vector<int>(4, 50));
}

// Uses no fixture, because the first expectation needs GDI+ not to be started yet.
TEST(GdipStartup, CallsAnswerNotInitializedUntilStartedAndAfterTheLastShutdown)
{
    gfx::Handle brush = 0;
    EXPECT_EQ(gdip::createSolidFill(0, brush), Status::GdiplusNotInitialized);
    uint32_t first = 0, second = 0;
    ASSERT_EQ(gdip::startup(first), Status::Ok);
    ASSERT_EQ(gdip::startup(second), Status::Ok);
    EXPECT_NE(first, second);
    gdip::shutdown(first);
    // If a repeated token counted again, it would use up the second start and the create below
    // would fail.
    gdip::shutdown(first);  // twice: nothing more
    ASSERT_EQ(gdip::createSolidFill(0, brush), Status::Ok);
    gdip::shutdown(second);
    gdip::shutdown(12345);  // never handed out
    gdip::ARGB colour = 0;
    // The start-up check comes before the handle check: this brush is already freed, yet the
    // answer is not InvalidParameter.
    EXPECT_EQ(gdip::getSolidFillColor(brush, colour), Status::GdiplusNotInitialized);
    EXPECT_EQ(gdip::deleteBrush(brush), Status::GdiplusNotInitialized);
    // GDI does not depend on it.
    gfx::Handle bitmap = gdi::createBitmap(4, 4);
    EXPECT_NE(bitmap, 0u);
    EXPECT_TRUE(gdi::deleteObject(bitmap));
    uint32_t again = 0;
    gdip::startup(again);
    EXPECT_EQ(gdip::deleteBrush(brush), Status::InvalidParameter) << "the last shutdown freed it";
    gdip::shutdown(again);
}

// The last shutdown frees every GDI+ object still live, so nothing is left
// without an owner; GDI objects do not depend on start-up and stay.
TEST(GdipStartup, TheLastShutdownFreesEveryGdiplusObjectAndKeepsGdiOnes)
{
    // Counts are compared with this baseline, so objects alive before the test do not matter.
    const size_t before = gfx::HandleTable::instance().liveCount();
    uint32_t first = 0, second = 0;
    ASSERT_EQ(gdip::startup(first), Status::Ok);
    gfx::Handle image = 0, graphics = 0, brush = 0;
    ASSERT_EQ(gdip::createBitmapFromScan0(256, 256, 0, gdip::pf::k32bppARGB, {}, image), Status::Ok);
    ASSERT_EQ(gdip::getImageGraphicsContext(image, graphics), Status::Ok);
    ASSERT_EQ(gdip::createSolidFill(0xFF000000, brush), Status::Ok);
    gfx::Handle path = 0;
    ASSERT_EQ(gdip::createPath(gdip::FillMode::Alternate, path), Status::Ok);
    const gfx::Handle gdiBitmap = gdi::createBitmap(4, 4);
    ASSERT_EQ(gdip::startup(second), Status::Ok);
    // Ends the start under which the objects were made. They stay, because what counts is whether
    // another start is still open.
    gdip::shutdown(first);
    EXPECT_EQ(gfx::HandleTable::instance().liveness(image), gfx::Liveness::Live) << "not the last shutdown";
    gdip::shutdown(second);
    for (gfx::Handle h : {image, graphics, brush, path})
        EXPECT_EQ(gfx::HandleTable::instance().liveness(h), gfx::Liveness::Freed) << h;
    // The four GDI+ objects are gone and the one GDI bitmap accounts for the extra 1.
    EXPECT_EQ(gfx::HandleTable::instance().liveCount(), before + 1) << "only the GDI bitmap is left";
    EXPECT_TRUE(gdi::deleteObject(gdiBitmap));
    EXPECT_EQ(gfx::HandleTable::instance().liveCount(), before);
}
