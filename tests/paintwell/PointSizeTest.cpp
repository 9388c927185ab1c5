// Point and size values and their record helpers.

#include "paintwell/gdiplus/cPoint.h"
#include "paintwell/gdiplus/cPointStatic.h"
#include "paintwell/gdiplus/cSize.h"
#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"
#include "platform/WindowGeometry.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace paintwell;
using pw::makeRef;
using pw::Ref;

namespace {
// Callers name only the class; T follows from the arguments, so both coordinates must have the
// same type, two ints or two floats.
template <class P, class T>
Ref<P> point(T x, T y)
{
    auto p = makeRef<P>();
    p->Create(x, y);
    return p;
}
}  // namespace

TEST(SizeValues, OnlyZeroByZeroIsEmpty)
{
    struct Case {
        int32_t width, height;
        bool empty;
    };
    // One zero side or negative sides do not make a size empty; only 0 by 0 does. Each case goes
    // through the integer and single objects and both record helpers, which must agree.
    const Case cases[] = {{0, 0, true}, {0, 5, false}, {-1, 0, false}, {-3, -3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        auto s = makeRef<cSize>();
        s->Create(c.width, c.height);
        EXPECT_EQ(s->IsEmpty(), c.empty);
        auto f = makeRef<cSizeF>();
        f->Create(float(c.width), float(c.height));
        EXPECT_EQ(f->IsEmpty(), c.empty);
        EXPECT_EQ(cSizeStatic().IsEmpty(s->ToType()), c.empty);
        EXPECT_EQ(cSizeFStatic().IsEmpty(f->ToType()), c.empty);
    }
}

TEST(PointValues, ArithmeticAlwaysMakesANewObjectAndNothingAddsNothing)
{
    auto p = point<cPoint>(3, 4);
    // A null operand counts as zero, but the result is still a new object. Callers may therefore
    // change a result without touching the operand.
    Ref<cPoint> same = p->Add(nullptr);
    EXPECT_NE(same.get(), p.get());
    EXPECT_TRUE(same->Equals(p));
    Ref<cPoint> diff = p->Subtract(point<cPoint>(1, 1));
    EXPECT_EQ(diff->X(), 2);
    EXPECT_EQ(diff->Y(), 3);
    EXPECT_EQ(p->X(), 3) << "the point itself never changes";

    auto s = makeRef<cSize>();
    s->Create(5, 6);
    Ref<cSize> sum = s->Add(nullptr);
    EXPECT_NE(sum.get(), s.get());
    EXPECT_TRUE(sum->Equals(s));
}

TEST(PointValues, IntegerSumsWrap)
{
    // 2147483647 + 1 wraps round to −2147483648. That value is written as −2147483647 − 1 because
    // the literal 2147483648 does not fit a 32-bit int.
    Ref<cPoint> sum = point<cPoint>(2147483647, 0)->Add(point<cPoint>(1, 0));
    EXPECT_EQ(sum->X(), -2147483647 - 1);
    POINT r = cPointStatic().Add(POINT{.X = 2147483647}, POINT{.X = 1});
    EXPECT_EQ(r.X, -2147483647 - 1);
    EXPECT_EQ(cSizeStatic().Subtract(size{.CX = -2147483647 - 1}, size{.CX = 1}).CX, 2147483647);
}

TEST(PointValues, SinglesCompareExactly)
{
    auto p = point<cPointF>(1.5f, 2.0f);
    EXPECT_TRUE(p->Equals(point<cPointF>(1.5f, 2.0f)));
    // 1.5000001f is the next single above 1.5f, so any tolerance in the comparison would make this
    // check fail.
    EXPECT_FALSE(p->Equals(point<cPointF>(1.5000001f, 2.0f)));
    EXPECT_FALSE(p->Equals(nullptr));
    EXPECT_FALSE(cPointFStatic().Equals(PointF{.X = 1.5f, .Y = 2}, PointF{.X = 1.5000001f, .Y = 2}));
}

TEST(PointValues, CopyingFromObjectsAndRecords)
{
    auto p = point<cPoint>(7, 8);
    p->CreateFromPoint(nullptr);
    p->CreateFromSize(nullptr);
    EXPECT_EQ(p->X(), 7) << "nothing leaves the point unchanged";
    auto s = makeRef<cSize>();
    s->Create(10, 20);
    // Width becomes X and height becomes Y. The values then give the argument-less Create below
    // something to overwrite with zeros.
    p->CreateFromSize(s);
    EXPECT_EQ(p->X(), 10);
    EXPECT_EQ(p->Y(), 20);
    p->Create();
    EXPECT_EQ(p->X(), 0) << "both coordinates default to 0";
    EXPECT_EQ(p->ToF()->X(), 0.0f);
    // 16777217 is 2^24 + 1, the first whole number a single cannot hold. The conversion rounds it
    // to 16777216 without raising an error.
    EXPECT_EQ(point<cPoint>(16777217, 1)->ToF()->X(), 16777216.0f);
}

TEST(PointStatic, RecordHelpers)
{
    EXPECT_EQ(cPointStatic().CreateFromObject(nullptr), (POINT{}));
    EXPECT_EQ(cPointFStatic().CreateFromObject(nullptr), (PointF{}));
    EXPECT_EQ(cSizeStatic().CreateFromObject(nullptr), (size{}));
    EXPECT_EQ(cPointStatic().CreateFromObject(point<cPoint>(1, 2)), (POINT{.X = 1, .Y = 2}));
    EXPECT_EQ(cPointStatic().CreateFromSize(size{.CX = 3, .CY = 4}), (POINT{.X = 3, .Y = 4}));
    Ref<cSize> made = cSizeStatic().ToObject(size{.CX = 5, .CY = 6});
    EXPECT_EQ(made->Width(), 5);
    EXPECT_EQ(made->Height(), 6);

    POINT p{.X = 1, .Y = 2};
    cPointStatic().SetY(p, 9);
    EXPECT_EQ(p, (POINT{.X = 1, .Y = 9})) << "only the one field changes";
}

TEST(PointStatic, LateBoundSetWritesTheCallersRecord)
{
    Ref<pw::Object> helper = pw::ClassRegistry::create("Paintwell.cPointStatic");
    ASSERT_TRUE(helper);
    // Only X is passed, so Y takes its default of 0.
    pw::Variant p = pw::invoke(helper, "Create", pw::kMethod, {5});
    EXPECT_EQ(recordFrom<POINT>(p), (POINT{.X = 5, .Y = 0}));
    // SetX changes the record it is given, so the result has to be read from args[0] after the
    // call.
    pw::Args args{p, 7};
    pw::invoke(*helper, "SetX", pw::kMethod, args);
    EXPECT_EQ(recordFrom<POINT>(args[0]).X, 7);
}

TEST(PointValues, CursorPositionInScreenOrClientCoordinates)
{
    // Substitutes for the window system make the result predictable: the cursor is at (100, 200),
    // and only window 7 can convert, by subtracting (10, 20). Client coordinates are therefore
    // (90, 180).
    pw::windowGeometry::Services services;
    services.cursorPos = [](QPoint& at) {
        at = QPoint(100, 200);
        return true;
    };
    services.screenToClient = [](int32_t hWnd, QPoint& at) {
        if (hWnd != 7) return false;
        at -= QPoint(10, 20);
        return true;
    };
    pw::windowGeometry::install(services);
    auto p = makeRef<cPoint>();
    p->CreateFromCursorPos();
    EXPECT_EQ(p->X(), 100);
    EXPECT_EQ(p->Y(), 200);
    p->CreateFromCursorPos(7);
    EXPECT_EQ(p->X(), 90);
    EXPECT_EQ(p->Y(), 180);

    // Both services are now empty. The point still held (90, 180), so reading 0 shows that the
    // call clears old coordinates when no cursor is known.
    pw::windowGeometry::install({});
    p->CreateFromCursorPos();
    EXPECT_EQ(p->X(), 0) << "no cursor known without a GUI: the point stays at 0";
    // The installed services are shared state, so they are put back here; otherwise later tests in
    // the same process would run with the empty ones.
    pw::windowGeometry::reset();
}

TEST(PointValues, EveryClassIsCreatableByNameAndReachedLateBound)
{
    for (const char* name :
         {"cPoint", "cPointF", "cSize", "cSizeF", "cRect", "cRectF", "cColor", "cColorStatic", "cPointStatic",
          "cPointFStatic", "cSizeStatic", "cSizeFStatic", "cRectStatic", "cRectFStatic"}) {
        // Creation by name alone is not enough: the late-bound calls below find their members
        // through the member table, so each class must have one.
        Ref<pw::Object> made = pw::ClassRegistry::create("Paintwell", name);
        ASSERT_TRUE(made) << name;
        EXPECT_TRUE(made->memberTable()) << name;
    }
    Ref<pw::Object> p = pw::ClassRegistry::create("Paintwell.cPointF");
    // The value arrives as a double and is stored as a single; 2.5 is exact in both, so it can be
    // compared directly.
    pw::invoke(p, "X", pw::kPropertyLet, {2.5});
    EXPECT_EQ(pw::invoke(p, "X", pw::kPropertyGet).toSingle(), 2.5f);
    EXPECT_EQ(testsupport::errorOf([&] { pw::invoke(p, "ToF", pw::kMethod); }), pw::err::kMemberNotFound)
        << "only the integer point converts to the other precision";
}
