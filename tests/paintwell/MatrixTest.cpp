// The matrix wrapper: creators, element order, rotation about a point,
// points against vectors, checked counts and the rectangle-to-points forms.

#include "paintwell/gdiplus/LiveObjectTracker.h"
#include "paintwell/gdiplus/cMatrix.h"
#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"

#include "WrapperTestSupport.h"

using namespace paintwell;
using pw::makeRef;
using pw::Ref;
using pw::Variant;

namespace {

std::vector<float> elementsOf(cMatrix& m)
{
    Variant v;
    EXPECT_EQ(m.GetElements(v), qoOk);
    std::vector<float> out;
    for (int32_t i = v.array().lbound(); i <= v.array().ubound(); ++i) out.push_back(v.array().get(i).toSingle());
    return out;
}

Ref<cPointF> pointF(float x, float y)
{
    auto p = makeRef<cPointF>();
    p->Create(x, y);
    return p;
}

// The array takes its first index from lower and holds exactly one cPointF object per pair, so
// pointsF({{1, 1}}, 3) has its single element at index 3. Tests pass another lower bound than 0 to
// catch a wrapper that assumes it.
Variant pointsF(std::initializer_list<std::pair<float, float>> pts, int32_t lower = 0)
{
    pw::Array a = pw::Array::sized(pw::vt::Object, lower, int32_t(pts.size()));
    int32_t i = lower;
    for (auto [x, y] : pts) a.set(i++, Variant(pointF(x, y)));
    return Variant(std::move(a));
}

// The index is the array's own, not an offset from its start: the first element of an array built
// with lower 3 is read with 3.
std::pair<float, float> pointAt(const Variant& pts, int32_t index)
{
    auto p = pw::refCast<cPointF>(pts.array().get(index).toObject());
    return {p->X(), p->Y()};
}

// Records sit in a 1-based array, unlike the 0-based default of pointsF, so the first one is read
// back with recordAt(pts, 1).
template <class R>
Variant recordArray(std::vector<R> records)
{
    pw::Array a = pw::Array::sized(pw::vt::Record, 1, int32_t(records.size()));
    mGDIPlus::RecordsToRecordArray(records, a);
    return Variant(std::move(a));
}

template <class R>
R recordAt(const Variant& pts, int32_t index)
{
    return recordFrom<R>(pts.array().get(index));
}

}  // namespace

TEST_F(WrapperTest, MatrixElementsTravelInOrder)
{
    cMatrix m;
    EXPECT_EQ(m.offsetX(), 0.0f);
    EXPECT_EQ(m.GetLastStatus(), qoInvalidParameter) << "a matrix holding nothing gets 2 from every call";
    EXPECT_FALSE(m.IsIdentity());

    // Six different values make a swapped or dropped element visible; the last two are the offsets
    // read just below.
    ASSERT_EQ(m.Create2(1, 2, 3, 4, 5, 6), qoOk);
    EXPECT_EQ(elementsOf(m), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(m.offsetX(), 5.0f);
    EXPECT_EQ(m.offsetY(), 6.0f);

    // The clone must own a matrix of its own. Translating it makes the two unequal, which could
    // not happen if both wrappers shared one handle.
    Ref<cMatrix> copy = m.Clone();
    EXPECT_EQ(copy->GetLastStatus(), qoOk);
    EXPECT_EQ(elementsOf(*copy), elementsOf(m));
    EXPECT_TRUE(m.Equals(copy));
    copy->Translate(1, 0);
    EXPECT_FALSE(m.Equals(copy));

    // This failing call only puts qoInvalidParameter in the status, so that the check two lines
    // down can tell whether Equals(nullptr) overwrote it. Keep it ahead of Equals.
    m.Multiply(nullptr);
    EXPECT_FALSE(m.Equals(nullptr));
    EXPECT_EQ(m.GetLastStatus(), qoInvalidParameter) << "Equals without a matrix leaves the status alone";
    EXPECT_EQ(m.Multiply(nullptr), qoInvalidParameter);

    // Create on a wrapper that already holds a matrix replaces it: the handle changes and the
    // elements 1 to 6 give way to the identity.
    const NativeHandle old = m.handle();
    ASSERT_EQ(m.Create(), qoOk);
    EXPECT_NE(m.handle(), old);
    EXPECT_TRUE(m.IsIdentity());
    m.Rotate(30);
    EXPECT_FALSE(m.IsIdentity());
    m.Reset();
    EXPECT_TRUE(m.IsIdentity());
}

TEST_F(WrapperTest, MatrixRotatesAboutAPointInEitherOrder)
{
    // On an identity matrix prepending and appending give the same product, so one expected point
    // serves both orders. Taken from the centre (10, 10), the point (20, 10) is (10, 0); a turn of
    // 90 degrees makes that (0, 10), and adding the centre back gives (10, 20). The tolerance
    // absorbs single-precision sine and cosine.
    for (int32_t order : {qoGpMatrixOrderPrepend, qoGpMatrixOrderAppend}) {
        SCOPED_TRACE(order);
        cMatrix m;
        m.Create();
        ASSERT_EQ(m.RotateAt(90, pointF(10, 10), order), qoOk);
        Variant pts = pointsF({{20, 10}});
        ASSERT_EQ(m.TransformPointsF(pts), qoOk);
        const auto [x, y] = pointAt(pts, 0);
        EXPECT_NEAR(x, 10, 1e-4);
        EXPECT_NEAR(y, 20, 1e-4);
    }
    cMatrix m;
    m.Create();
    EXPECT_EQ(m.RotateAt(90, nullptr), qoInvalidParameter);
    EXPECT_TRUE(m.IsIdentity()) << "no call without a centre";
    EXPECT_EQ(m.Translate(1, 1, 7), qoInvalidParameter) << "an order that is neither";
}

TEST_F(WrapperTest, MatrixMovesPointsButNotVectors)
{
    cMatrix m;
    m.Create();
    m.Translate(5, 5);
    // A lower bound of 3 shows that the transforms start at the array's first element, whatever
    // its index. The offset (5, 5) moves the point to (6, 6), while a vector ignores offsets and
    // stays (1, 1).
    Variant points = pointsF({{1, 1}}, 3);
    Variant vectors = pointsF({{1, 1}}, 3);
    ASSERT_EQ(m.TransformPointsF(points), qoOk);
    ASSERT_EQ(m.TransformVectorsF(vectors), qoOk);
    EXPECT_EQ(pointAt(points, 3), std::make_pair(6.0f, 6.0f));
    EXPECT_EQ(pointAt(vectors, 3), std::make_pair(1.0f, 1.0f));

    // The record and integer forms, in place from the lower bound.
    Variant recs = recordArray<PointF>({{1, 1}, {2, 2}});
    ASSERT_EQ(m.TransformPointsFN(recs, 2), qoOk);
    EXPECT_EQ(recordAt<PointF>(recs, 1), (PointF{6, 6}));
    EXPECT_EQ(recordAt<PointF>(recs, 2), (PointF{7, 7}));
    // Vectors use only the scale, so the earlier translation does not matter: (3, 5) becomes (1.5,
    // 2.5). The 2.5 is the telling value, since rounding half to even would give 2 instead of 3.
    m.ScaleMatrix(0.5f, 0.5f);
    Variant ints = recordArray<POINT>({{3, 5}});
    ASSERT_EQ(m.TransformVectorsN(ints), qoOk);
    EXPECT_EQ(recordAt<POINT>(ints, 1), (POINT{2, 3})) << "1.5 and 2.5 round half up";
}

TEST_F(WrapperTest, MatrixCountsAreCheckedAgainstTheArray)
{
    cMatrix m;
    m.Create();
    m.Translate(5, 5);
    Variant two = pointsF({{0, 0}, {1, 1}});
    ASSERT_EQ(m.TransformPointsF(two), qoOk);
    EXPECT_EQ(pointAt(two, 0), std::make_pair(5.0f, 5.0f));
    EXPECT_EQ(pointAt(two, 1), std::make_pair(1.0f, 1.0f)) << "lCount left out transforms only the first";

    struct Case {
        const char* what;
        Variant pts;
        Variant count;
    };
    // Two elements, of which only index 0 is filled. The case passes a count of 1, which covers
    // just the filled one, and is still refused: an empty element spoils the call even when it
    // lies past the count.
    pw::Array holey = pw::Array::sized(pw::vt::Object, 0, 2);
    holey.set(0, Variant(pointF(1, 1)));
    const Case cases[] = {
        {"a count past the array", pointsF({{0, 0}, {1, 1}}), Variant(3)},
        {"a zero count", pointsF({{0, 0}}), Variant(0)},
        {"a negative count", pointsF({{0, 0}}), Variant(-1)},
        {"an empty array", Variant(pw::Array::sized(pw::vt::Object, 0, 0)), Variant::missing()},
        {"a never-sized array", Variant(pw::Array(pw::vt::Object)), Variant::missing()},
        {"a missing element", Variant(holey), Variant(1)},
        {"not an array", Variant(pointF(1, 1)), Variant::missing()},
    };
    // Variant::missing() stands for a count left out. Each case is copied to a local Variant
    // because the transforms write their results into the argument, and the cases are const.
    for (const Case& c : cases) {
        Variant pts = c.pts;
        EXPECT_EQ(m.TransformPointsF(pts, c.count), qoInvalidParameter) << c.what;
        EXPECT_EQ(m.TransformVectorsFN(pts, c.count), qoInvalidParameter) << c.what;
    }
    // Two points are asked for where one exists. The record must still read (1, 1) and not (6, 6):
    // the count is checked before any element is transformed.
    Variant recs = recordArray<POINT>({{1, 1}});
    EXPECT_EQ(m.TransformPointsN(recs, 2), qoInvalidParameter);
    EXPECT_EQ(recordAt<POINT>(recs, 1), (POINT{1, 1}));
}

TEST_F(WrapperTest, MatrixFromRectangleAndPoints)
{
    auto rect = makeRef<cRectF>();
    rect->Create(0, 0, 10, 20);
    // Object form: the same-size rectangle at Pt, i.e. a translation.
    cMatrix m;
    ASSERT_EQ(m.CreateRectPointF(rect, pointF(100, 50)), qoOk);
    // The rectangle starts at (0, 0), so the translation is (100, 50) itself and its far corner
    // (10, 20) lands on (110, 70).
    Variant pts = pointsF({{10, 20}});
    m.TransformPointsF(pts);
    EXPECT_EQ(pointAt(pts, 0), std::make_pair(110.0f, 70.0f));

    // The offsets are the point less the rectangle's corner, 10 − 2 = 8 and 20 − 3 = 17. The size
    // 4 by 5 has no part in the result.
    auto irect = makeRef<cRect>();
    irect->Create(2, 3, 4, 5);
    auto ipt = makeRef<cPoint>();
    ipt->Create(10, 20);
    ASSERT_EQ(m.CreateRectPoint(irect, ipt), qoOk);
    EXPECT_EQ(elementsOf(m), (std::vector<float>{1, 0, 0, 1, 8, 17}));

    // N form: three corners, here a 2× stretch and a swap of the axes.
    ASSERT_EQ(m.CreateRectPointFN({0, 0, 10, 20}, recordArray<PointF>({{0, 0}, {0, 20}, {40, 0}})), qoOk);
    // The points are the targets of the upper-left, upper-right and lower-left corners. The upper
    // right (10, 0) goes to (0, 20), so the second element is 20 / 10 = 2; the lower left (0, 20)
    // goes to (40, 0), so the third is 40 / 20 = 2.
    EXPECT_EQ(elementsOf(m), (std::vector<float>{0, 2, 2, 0, 0, 0}));
    ASSERT_EQ(m.CreateRectPointN({0, 0, 10, 10}, recordArray<POINT>({{5, 5}, {15, 5}, {5, 15}})), qoOk);
    EXPECT_EQ(elementsOf(m), (std::vector<float>{1, 0, 0, 1, 5, 5}));

    // A failed creation does not keep the previous transform. The old matrix is let go before the
    // new one is attempted, so the wrapper ends up holding nothing.
    const NativeHandle held = m.handle();
    EXPECT_EQ(m.CreateRectPointN({0, 0, 10, 10}, recordArray<POINT>({{5, 5}, {15, 5}})), qoInvalidParameter)
        << "fewer than three points";
    EXPECT_EQ(m.Native(), 0) << "released first";
    EXPECT_NE(m.handle(), held);
    EXPECT_EQ(m.CreateRectPointF(nullptr, pointF(0, 0)), qoInvalidParameter);
    EXPECT_EQ(m.CreateRectPoint(irect, nullptr), qoInvalidParameter);
}

TEST_F(WrapperTest, MatrixIsTrackedAndReachableByName)
{
    // Tracking is switched on ahead of Create2, so that the new handle is entered in the list and
    // counted below.
    LetMemoryMgrOnOff(true);
    Ref<pw::Object> obj = pw::ClassRegistry::create("Paintwell.cMatrix");
    ASSERT_TRUE(obj);
    pw::invoke(obj, "Create2", pw::kMethod, {1.0f, 0.0f, 0.0f, 1.0f, 3.0f, 4.0f});
    EXPECT_EQ(MemoryMgrGetCount(), 1);
    EXPECT_EQ(LiveObjectTracker::thisThread().entries()[0].kind, kind::Matrix);
    EXPECT_EQ(pw::invoke(obj, "offsetY", pw::kMethod).toSingle(), 4.0f);
    // GetElements returns its array through its parameter, so the arguments are kept in a named
    // Args that can be read after the call. Index 4 is the horizontal offset, 3.
    pw::Args args{Variant()};
    pw::invoke(*obj, "GetElements", pw::kMethod, args);
    EXPECT_EQ(args[0].array().get(4).toSingle(), 3.0f) << "the array comes back by reference";
    // After Dispose the status is qoGdiplusNotInitialized, not the qoInvalidParameter of a matrix
    // that was never created, and the entry leaves the tracker.
    pw::invoke(obj, "Dispose", pw::kMethod);
    EXPECT_EQ(pw::invoke(obj, "GetLastStatus", pw::kMethod).toLong(), qoGdiplusNotInitialized);
    EXPECT_EQ(pw::invoke(obj, "Native", pw::kPropertyGet).toLong(), 0);
    EXPECT_EQ(MemoryMgrGetCount(), 0);
}

TEST_F(WrapperTest, TrackerKeepsTheOrderOfTheMatricesLeft)
{
    LetMemoryMgrOnOff(true);
    cMatrix a, b, c;
    a.Create();
    b.Create();
    c.Create();
    // The middle one of three is removed, so a list that filled the gap from its end or lost its
    // order would show up in the two entries left.
    b.Dispose();
    const auto entries = LiveObjectTracker::thisThread().entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].handle, a.handle());
    EXPECT_EQ(entries[1].handle, c.handle());

    // This frees the matrices of a and c while both wrappers still hold their handles. The lines
    // below take the two ways on from there: disposing a wrapper whose matrix is already gone, and
    // cloning from such a wrapper.
    MemoryMgrDisposeAll();
    a.Dispose();
    EXPECT_EQ(a.Native(), 0);
    EXPECT_EQ(a.GetLastStatus(), qoOk) << "forgotten without a call, status kept";
    Ref<cMatrix> copy = c.Clone();
    EXPECT_EQ(copy->GetLastStatus(), qoInvalidParameter) << "the freed handle is refused, never reused";
}
