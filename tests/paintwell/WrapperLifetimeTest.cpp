// What every wrapper shares: status 18 while empty, Dispose, Clone,
// start-up per thread, shared handles and the live-object tracker. Small
// wrappers over the layer's pens, fonts and matrices stand for the classes.

#include "paintwell/gdiplus/ModuleState.h"
#include "paintwell/gdiplus/NativeWrapper.h"
#include "paintwell/gdiplus/cBitmap.h"
#include "paintwell/gdiplus/cGraphicsPath.h"
#include "paintwell/gdiplus/cImage.h"
#include "paintwell/gdiplus/cMatrix.h"
#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"
#include "platform/graphics/GdipDraw.h"
#include "platform/graphics/GdipMatrix.h"
#include "platform/graphics/GdipText.h"
#include "platform/graphics/Startup.h"

#include "GuiApp.h"
#include "WrapperTestSupport.h"

#include <functional>
#include <thread>

using namespace paintwell;
using pw::makeRef;
using pw::Ref;
namespace gdip = pw::gdip;

namespace {

// The smallest complete wrapper: a creator, a call that changes the object, a copy, a call with a
// second object and sharing. Most lifetime tests use it because a matrix needs no fonts and no
// image.
class TestMatrix : public NativeWrapper {
public:
    // Pairs the kind listed by the tracker with the call that frees the handle. The two must
    // match, as the base class frees through this pair.
    static constexpr NativeClass kClass{kind::Matrix, &gdip::deleteMatrix};
    TestMatrix() : NativeWrapper(kClass) {}
    ~TestMatrix() override = default;
    int32_t Create()
    {
        // Releases what the wrapper held before the new handle arrives; otherwise the old object
        // would have no owner. The native call fills a local, and adopt then takes the handle and
        // the status together and returns the status.
        Dispose();
        NativeHandle h = 0;
        const auto status = gdip::createMatrix(h);
        return adopt(h, status);
    }
    int32_t Translate(float dx) { return keep(gdip::translateMatrix(handle(), dx, 0, gdip::MatrixOrder::Prepend)); }
    Ref<TestMatrix> Clone() { return cloneAs<TestMatrix>(&gdip::cloneMatrix); }
    int32_t Multiply(const Ref<TestMatrix>& other)
    {
        // Without this check the next line would dereference an empty reference. The refusal is
        // kept as the wrapper's status like that of any native call.
        if (!other) return keep(qoInvalidParameter);
        return keep(gdip::multiplyMatrix(handle(), other->handle(), gdip::MatrixOrder::Prepend));
    }
    // Takes a share of the other wrapper's handle along with its current status; no native copy is
    // made.
    void Share(const TestMatrix& other) { fShareNative(other, other.GetLastStatus()); }
};

class TestPen : public NativeWrapper {
public:
    TestPen() : NativeWrapper({kind::Pen, &gdip::deletePen}) {}
    int32_t Create()
    {
        Dispose();
        NativeHandle h = 0;
        const auto status = gdip::createPen1(0xFF000000, 1, gdip::Unit::Pixel, h);
        return adopt(h, status);
    }
};

// A font owns its family here, as the family is freed with another call.
class TestFont : public NativeWrapper {
public:
    TestFont() : NativeWrapper({kind::Font, &gdip::deleteFont}) {}
    int32_t Create()
    {
        Dispose();
        NativeHandle family = 0, h = 0;
        // The status of this call is not looked at. If it fails, family stays 0 and the creation
        // that follows reports the failure.
        gdip::getGenericFontFamilySansSerif(family);
        const auto status = gdip::createFont(family, 9, 0, gdip::Unit::Point, h);
        // The family is released whether or not the font was created. The font's status was saved
        // beforehand and is the one reported.
        gdip::deleteFontFamily(family);
        return adopt(h, status);
    }
};

// Has the same kind number as TestFormat but another delete call. The bulk free test uses this
// pair to show that the kind alone cannot decide how to free an object.
class TestFamily : public NativeWrapper {
public:
    TestFamily() : NativeWrapper({kind::FontFamilyOrStringFormat, &gdip::deleteFontFamily}) {}
    int32_t Create()
    {
        Dispose();
        NativeHandle h = 0;
        const auto status = gdip::getGenericFontFamilySansSerif(h);
        return adopt(h, status);
    }
};

class TestFormat : public NativeWrapper {
public:
    TestFormat() : NativeWrapper({kind::FontFamilyOrStringFormat, &gdip::deleteStringFormat}) {}
    int32_t Create()
    {
        Dispose();
        NativeHandle h = 0;
        const auto status = gdip::createStringFormat(0, 0, h);
        return adopt(h, status);
    }
};

// Holds no handle itself: the work is done by the inner matrix, and keep copies its status outward
// so that both report the same.
class TestSolid : public CompositeWrapper<TestMatrix> {
public:
    int32_t Create() { return keep(inner()->Create()); }
};

// Asks the handle table instead of the wrapper, so it can also judge a handle whose wrapper has
// let go of it or is gone.
bool isLive(NativeHandle h) { return pw::gfx::HandleTable::instance().liveness(h) == pw::gfx::Liveness::Live; }

// Keeps the tracker's own order, so comparisons also check the order in which objects are listed.
std::vector<NativeHandle> trackedHandles()
{
    std::vector<NativeHandle> handles;
    for (const auto& e : LiveObjectTracker::thisThread().entries()) handles.push_back(e.handle);
    return handles;
}

}  // namespace

TEST(WrapperStartup, InitializeOncePerThreadAndTerminateIsIdempotent)
{
    // Start-up itself is tested here, so the test does not use the fixture and expects a thread
    // that has not started yet.
    EXPECT_FALSE(gdip::isStarted());
    mGDIPlus::StopGdiPlus();  // nothing to stop: nothing happens
    EXPECT_FALSE(gdip::isStarted());

    ASSERT_TRUE(mGDIPlus::StartGdiPlus());
    // The token is remembered because an unchanged token is the sign that the second call did not
    // start again.
    const uint32_t token = ModuleState::thisThread().gdiPlusToken;
    EXPECT_NE(token, 0u);
    EXPECT_TRUE(mGDIPlus::StartGdiPlus());
    EXPECT_EQ(ModuleState::thisThread().gdiPlusToken, token) << "a second start-up does not start again";

    // Another thread has its own token; its shutdown leaves ours running.
    std::thread([] {
        // The token belongs to the thread, so the new thread sees 0 although this one is running.
        EXPECT_EQ(ModuleState::thisThread().gdiPlusToken, 0u);
        EXPECT_TRUE(mGDIPlus::StartGdiPlus());
        mGDIPlus::StopGdiPlus();
    }).join();
    EXPECT_TRUE(gdip::isStarted());

    // Start was called twice on this thread but took effect once, so a single stop has to end it.
    // Starts are not counted.
    mGDIPlus::StopGdiPlus();
    EXPECT_EQ(ModuleState::thisThread().gdiPlusToken, 0u);
    EXPECT_FALSE(gdip::isStarted()) << "one stop ends the one start-up, however often it was asked";
    mGDIPlus::StopGdiPlus();
    EXPECT_FALSE(gdip::isStarted());
}

// The last terminate frees every native object, so a wrapper disposed
// after it (or after a new start-up) leaves nothing behind and holds nothing.
TEST(WrapperStartup, WrappersDisposedAfterTheLastTerminateLeaveNoObjectBehind)
{
    // Counts are compared with this value, not with zero, so objects already in the process-wide
    // table do not disturb the test.
    const size_t before = pw::gfx::HandleTable::instance().liveCount();
    ASSERT_TRUE(mGDIPlus::StartGdiPlus());
    // What a start-up holds of its own: the installed font collection.
    const size_t started = pw::gfx::HandleTable::instance().liveCount();
    ASSERT_EQ(started, before + 1);
    // Three different kinds of object are left undisposed on purpose, so that the shutdown has
    // something to free.
    auto bitmap = makeRef<cBitmap>();
    ASSERT_EQ(bitmap->CreateFromSizeFormat(256, 256), qoOk);
    TestMatrix matrix;
    ASSERT_EQ(matrix.Create(), qoOk);
    auto path = makeRef<cGraphicsPath>();
    ASSERT_EQ(path->Create(), qoOk);
    mGDIPlus::StopGdiPlus();
    EXPECT_EQ(pw::gfx::HandleTable::instance().liveCount(), before) << "no object is left without an owner";
    // The wrapper still carries a handle that the shutdown freed. Dispose has to forget it without
    // trying to free it again.
    bitmap->Dispose();
    EXPECT_EQ(bitmap->Native(), 0);
    path->Dispose();
    EXPECT_EQ(path->Native(), 0);
    ASSERT_TRUE(mGDIPlus::StartGdiPlus());
    // The matrix is disposed after a new start-up, when its old handle must not be taken for one
    // of the new objects. The count below stays at what the start-up holds itself.
    matrix.Dispose();
    EXPECT_EQ(matrix.Native(), 0);
    EXPECT_EQ(pw::gfx::HandleTable::instance().liveCount(), started);
    mGDIPlus::StopGdiPlus();
}

TEST(WrapperStartup, WrappersOutsideStartupReport18)
{
    TestMatrix m;
    // Without a start-up the native call refuses to create, and adopt keeps its status and no
    // handle.
    EXPECT_EQ(m.Create(), qoGdiplusNotInitialized);
    EXPECT_EQ(m.Native(), 0);
}

TEST_F(WrapperTest, NewWrappersHoldNothingAndReport18)
{
    TestMatrix m;
    TestSolid composite;
    // Both are seen through their common base, because the composite holds its object indirectly
    // and still has to answer the same questions.
    for (const StatusKeeper* w : {static_cast<const StatusKeeper*>(&m), static_cast<const StatusKeeper*>(&composite)}) {
        EXPECT_EQ(w->GetLastStatus(), qoGdiplusNotInitialized);
        EXPECT_FALSE(w->IsAvailable());
    }
    EXPECT_EQ(m.Native(), 0);
    EXPECT_EQ(composite.Native(), 0);
}

TEST_F(WrapperTest, DisposeFreesAndEndsAt18)
{
    TestMatrix m;
    m.Dispose();
    EXPECT_EQ(m.GetLastStatus(), qoGdiplusNotInitialized) << "nothing held";

    ASSERT_EQ(m.Create(), qoOk);
    EXPECT_TRUE(m.IsAvailable());
    // Saved now, because after the second creation the wrapper no longer knows its first handle.
    const NativeHandle first = m.handle();
    ASSERT_EQ(m.Create(), qoOk);
    EXPECT_FALSE(isLive(first)) << "a creator releases what it held";
    const NativeHandle second = m.handle();
    m.Dispose();
    EXPECT_FALSE(isLive(second));
    EXPECT_EQ(m.Native(), 0);
    EXPECT_EQ(m.GetLastStatus(), qoGdiplusNotInitialized) << "18 although the delete answered 0";

    // Declared outside the block so that the handle number outlives the wrapper and can still be
    // looked up.
    NativeHandle ended = 0;
    {
        TestMatrix scoped;
        scoped.Create();
        ended = scoped.handle();
    }
    EXPECT_FALSE(isLive(ended)) << "destruction disposes";
}

// The status describes the last call, not the object. After a refused call the wrapper is not
// available although its handle is good, and the next successful call makes it available again.
TEST_F(WrapperTest, FailedCallKeepsObjectButNotAvailable)
{
    TestMatrix m;
    m.Create();
    EXPECT_EQ(m.Multiply(nullptr), qoInvalidParameter) << "a missing object gives 2 without a call";
    EXPECT_FALSE(m.IsAvailable());
    EXPECT_NE(m.Native(), 0);
    EXPECT_EQ(m.Translate(1), qoOk);
    EXPECT_TRUE(m.IsAvailable());
}

// Clone returns a wrapper even when there is nothing to copy, so callers find a failure in the
// status and not in an empty reference.
TEST_F(WrapperTest, CloneCopiesOrReportsTheFailure)
{
    TestMatrix empty;
    Ref<TestMatrix> none = empty.Clone();
    ASSERT_TRUE(none);
    EXPECT_EQ(none->GetLastStatus(), qoInvalidParameter);
    EXPECT_EQ(none->Native(), 0);
    EXPECT_EQ(empty.GetLastStatus(), qoInvalidParameter) << "the clone call's status is kept by the original too";

    TestMatrix m;
    m.Create();
    Ref<TestMatrix> copy = m.Clone();
    EXPECT_EQ(copy->GetLastStatus(), qoOk);
    EXPECT_NE(copy->Native(), 0);
    EXPECT_NE(copy->Native(), m.Native());
    // The original goes first, which would take the copy with it if the two shared one handle.
    m.Dispose();
    EXPECT_TRUE(isLive(copy->handle())) << "the copy is its own object";
}

TEST_F(WrapperTest, CompositeDisposesItsInnerObjectAndCopiesItsStatus)
{
    TestSolid s;
    ASSERT_EQ(s.Create(), qoOk);
    // Read through the composite, this is the inner matrix's handle, so its end shows that Dispose
    // was passed on.
    const NativeHandle h = s.handle();
    ASSERT_TRUE(isLive(h));
    s.Dispose();
    EXPECT_FALSE(isLive(h));
    EXPECT_EQ(s.GetLastStatus(), qoGdiplusNotInitialized);
    EXPECT_EQ(s.Native(), 0);
}

// Sharing puts two wrappers on one handle. The native object and its single tracker entry must
// last until the second wrapper lets go, whichever that is.
TEST_F(WrapperTest, SharedObjectGoesWithTheLastShare)
{
    LetMemoryMgrOnOff(true);
    auto a = makeRef<TestMatrix>();
    auto b = makeRef<TestMatrix>();
    a->Create();
    b->Share(*a);
    const NativeHandle h = a->handle();
    EXPECT_EQ(b->handle(), h);
    EXPECT_EQ(MemoryMgrGetCount(), 1) << "one object, one entry";

    // Either order: the first Dispose leaves the object to the other.
    a->Dispose();
    EXPECT_EQ(a->GetLastStatus(), qoGdiplusNotInitialized);
    EXPECT_TRUE(isLive(h));
    // The remaining share can still work on the object, which shows more than the handle being
    // listed as live.
    EXPECT_EQ(b->Translate(2), qoOk);
    EXPECT_EQ(MemoryMgrGetCount(), 1);
    // Clearing the sole reference destroys the wrapper, and its destructor gives up the last share
    // without an explicit Dispose.
    b = nullptr;
    EXPECT_FALSE(isLive(h));
    EXPECT_EQ(MemoryMgrGetCount(), 0);
}

TEST_F(WrapperTest, TrackerOffCountsNothing)
{
    TestMatrix m;
    TestPen p;
    m.Create();
    p.Create();
    EXPECT_EQ(MemoryMgrGetCount(), 0);
    m.Dispose();
    EXPECT_EQ(MemoryMgrGetCount(), 0);
    // The pen was created while the switch was off, so the bulk free does not know it and it stays
    // live.
    MemoryMgrDisposeAll();  // on an empty tracker: nothing
    EXPECT_TRUE(isLive(p.handle()));
}

TEST_F(WrapperTest, TrackerListsLiveObjectsInOrder)
{
    testsupport::ScopedGuiApp app;  // fonts
    LetMemoryMgrOnOff(true);
    EXPECT_TRUE(MemoryMgrOnOff());
    TestPen pen;
    TestFont font;
    pen.Create();
    font.Create();
    EXPECT_EQ(MemoryMgrGetCount(), 2);
    pen.Dispose();
    ASSERT_EQ(MemoryMgrGetCount(), 1);
    // The pen was listed first, so after its removal the font must have moved up to the front.
    EXPECT_EQ(LiveObjectTracker::thisThread().entries()[0].handle, font.handle());
    EXPECT_EQ(LiveObjectTracker::thisThread().entries()[0].kind, kind::Font);

    TestMatrix a, b, c;
    a.Create();
    b.Create();
    c.Create();
    // Removing from the middle must keep the others in creation order; moving the last entry into
    // the gap would go unnoticed with fewer objects.
    b.Dispose();
    EXPECT_EQ(trackedHandles(), (std::vector<NativeHandle>{font.handle(), a.handle(), c.handle()}));
}

TEST_F(WrapperTest, DisposeAllFreesEachWithItsOwnCallAndStaleDisposesAreHarmless)
{
    testsupport::ScopedGuiApp app;  // font families
    LetMemoryMgrOnOff(true);
    TestFamily family;
    TestFormat format;
    TestMatrix m;
    TestPen kept;
    family.Create();
    format.Create();
    m.Create();
    m.Translate(3);
    // Copied before the bulk free, so that the objects can be looked up whatever the wrappers do
    // later.
    const NativeHandle handles[] = {family.handle(), format.handle(), m.handle()};
    kept.Create();
    kept.Dispose();  // leaves the list before the bulk free

    // Frees the listed objects without telling their wrappers, which go on holding handles to
    // objects that are gone.
    MemoryMgrDisposeAll();
    EXPECT_EQ(MemoryMgrGetCount(), 0);
    EXPECT_TRUE(MemoryMgrOnOff()) << "the switch keeps its value";
    for (NativeHandle h : handles) EXPECT_FALSE(isLive(h)) << "kind 3 objects are freed by their own call";

    // Wrappers still holding freed handles forget them, keeping their status,
    // also once new objects are listed.
    EXPECT_EQ(m.Native(), static_cast<int32_t>(handles[2]));
    // Nothing is freed by this call, so the status stays at 0 from the last native call instead of
    // going to 18 as after a normal Dispose.
    m.Dispose();
    EXPECT_EQ(m.Native(), 0);
    EXPECT_EQ(m.GetLastStatus(), qoOk);
    // A new object is listed before the next stale Dispose, which must neither free it nor take
    // its entry off the list.
    TestMatrix fresh;
    fresh.Create();
    format.Dispose();
    EXPECT_EQ(format.Native(), 0);
    EXPECT_EQ(format.GetLastStatus(), qoOk);
    EXPECT_EQ(trackedHandles(), std::vector<NativeHandle>{fresh.handle()});
    EXPECT_TRUE(isLive(fresh.handle()));
}

// The switch decides whether new objects are listed. Removal does not depend on it; otherwise an
// entry could outlive its object and a later bulk free would meet a freed handle.
TEST_F(WrapperTest, EntriesLeaveWhenFreedWithTheSwitchOff)
{
    LetMemoryMgrOnOff(true);
    TestMatrix m;
    m.Create();
    LetMemoryMgrOnOff(false);
    EXPECT_EQ(MemoryMgrGetCount(), 1) << "switching off keeps the entries";
    m.Dispose();
    EXPECT_EQ(MemoryMgrGetCount(), 0) << "a freed object never stays listed";
    TestMatrix unlisted;
    unlisted.Create();
    EXPECT_EQ(MemoryMgrGetCount(), 0);
}

// Both the switch and the list belong to the thread, so a new thread starts with tracking off and
// an empty list, and its end leaves this thread's entry alone.
TEST_F(WrapperTest, EachThreadHasItsOwnTracker)
{
    LetMemoryMgrOnOff(true);
    TestMatrix m;
    m.Create();
    std::thread([] {
        EXPECT_FALSE(MemoryMgrOnOff());
        EXPECT_EQ(MemoryMgrGetCount(), 0);
    }).join();
    EXPECT_EQ(MemoryMgrGetCount(), 1);
}

TEST_F(WrapperTest, EveryWrapperClassStartsEmptyAndClonesEmptyWithStatus2)
{
    // Clone has a different return type in each class, so the table wraps creation and copying in
    // functions that speak of the common base.
    struct Case {
        const char* name;
        std::function<Ref<StatusKeeper>()> make;
        std::function<Ref<StatusKeeper>(StatusKeeper&)> clone;
    };
    const Case cases[] = {
        {"cMatrix", [] { return Ref<StatusKeeper>(makeRef<cMatrix>()); },
         [](StatusKeeper& w) { return Ref<StatusKeeper>(dynamic_cast<cMatrix&>(w).Clone()); }},
        {"cImage", [] { return Ref<StatusKeeper>(makeRef<cImage>()); },
         [](StatusKeeper& w) { return Ref<StatusKeeper>(dynamic_cast<cImage&>(w).Clone()); }},
        {"cBitmap", [] { return Ref<StatusKeeper>(makeRef<cBitmap>()); },
         [](StatusKeeper& w) { return Ref<StatusKeeper>(dynamic_cast<cBitmap&>(w).Clone()); }},
        {"cGraphicsPath", [] { return Ref<StatusKeeper>(makeRef<cGraphicsPath>()); },
         [](StatusKeeper& w) { return Ref<StatusKeeper>(dynamic_cast<cGraphicsPath&>(w).Clone()); }},
    };
    // A new wrapper class joins this check with one more table row. Its name must be the
    // registered one, as the last step creates the class from it.
    for (const Case& c : cases) {
        Ref<StatusKeeper> w = c.make();
        EXPECT_EQ(w->GetLastStatus(), qoGdiplusNotInitialized) << c.name;
        EXPECT_FALSE(w->IsAvailable()) << c.name;
        // Copying an empty wrapper reports 2, not the 18 the source started with, because the
        // failing clone call sets the status.
        Ref<StatusKeeper> copy = c.clone(*w);
        ASSERT_TRUE(copy) << c.name;
        EXPECT_EQ(copy->GetLastStatus(), qoInvalidParameter) << c.name;
        // The handle is read by name because the common base is all the loop has, so this also
        // checks that each class offers Native to late-bound callers.
        EXPECT_EQ(pw::invoke(Ref<pw::Object>(copy), "Native", pw::kPropertyGet).toLong(), 0) << c.name;
        EXPECT_TRUE(pw::ClassRegistry::create(QStringLiteral("Paintwell.") + QLatin1String(c.name))) << c.name;
    }
}
