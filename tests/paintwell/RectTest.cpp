// The rectangle rules, checked alike on the objects (cRect, cRectF) and on
// the records of their helpers (cRectStatic, cRectFStatic).

#include "paintwell/gdiplus/cRect.h"
#include "paintwell/gdiplus/cRectStatic.h"
#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"
#include "platform/WindowGeometry.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>

using namespace paintwell;
using pw::makeRef;
using pw::Ref;
using testsupport::errorOf;

namespace {

using Quad = std::array<int32_t, 4>;  // left, top, width, height

// Builds a rectangle through Create from left, top, width and height. For cRectF the integers
// convert to singles, which is exact for the small values the tables use. Nothing is normalised on
// the way, so a negative extent arrives as given.
template <class R>
Ref<R> rect(const Quad& q)
{
    auto r = makeRef<R>();
    r->Create(q[0], q[1], q[2], q[3]);
    return r;
}

// Reads the object back through its getters. The casts cut fractions towards zero, so this suits
// rectangles with whole-number fields; tests about fractions or rounding convert first or compare
// a getter directly.
template <class R>
Quad quadOf(const R& r)
{
    return {int32_t(r.Left()), int32_t(r.Top()), int32_t(r.Width()), int32_t(r.Height())};
}

// Copies the four numbers field by field. The helpers keep the width in Right and the height in
// Bottom, so {5, 5, 10, 10} means 10 wide, not 5. Just the GDI forms read these two fields as
// edges.
template <class Rec>
Rec record(const Quad& q)
{
    Rec r;
    r.Left = q[0];
    r.Top = q[1];
    r.Right = q[2];
    r.Bottom = q[3];
    return r;
}

// Reads the fields in the same order as record. Whether the last two numbers are extents or edges
// depends on the call that produced the record, so an expected value has to be written in that
// form.
template <class Rec>
Quad quadOfRecord(const Rec& r)
{
    return {int32_t(r.Left), int32_t(r.Top), int32_t(r.Right), int32_t(r.Bottom)};
}

// What one combining member leaves in its result, and what it answers.
struct Combined {
    Quad rect;
    bool answer;
    friend bool operator==(const Combined&, const Combined&) = default;
};

// Intersect3 and Union write to a separate result. For the other three, the runners below report
// the first rectangle as the result, which shows whether the call changed it.
enum class Op { Intersect3, Intersect, Union, IntersectsWith, ContainsRect };

// Runs one operation on objects. The result starts as an empty reference, so Intersect3 and Union
// have to create the rectangle themselves, even when they answer false, because the last line
// dereferences it.
template <class R>
Combined onObjects(Op op, const Quad& a, const Quad& b)
{
    auto ra = rect<R>(a), rb = rect<R>(b);
    Ref<R> result;
    bool answer = false;
    switch (op) {
        case Op::Intersect3: answer = ra->Intersect3(ra, rb, result); break;
        // The comma runs the call before the result is taken. Intersect writes into its own
        // rectangle, so ra then holds the overlap.
        case Op::Intersect: answer = ra->Intersect(rb), result = ra; break;
        case Op::Union: answer = ra->Union(ra, rb, result); break;
        case Op::IntersectsWith: answer = ra->IntersectsWith(rb), result = ra; break;
        case Op::ContainsRect: answer = ra->ContainsRect(rb), result = ra; break;
    }
    return {quadOf(*result), answer};
}

// The same operations on records, where the helper holds no rectangle and takes the first one as
// an extra argument. Results have the same shape as those of onObjects, so one expected value
// serves both.
template <class S, class Rec>
Combined onRecords(Op op, const Quad& a, const Quad& b)
{
    S helper;
    Rec ra = record<Rec>(a), rb = record<Rec>(b), result;
    bool answer = false;
    switch (op) {
        case Op::Intersect3: answer = helper.Intersect3(ra, rb, result); break;
        case Op::Intersect: answer = helper.Intersect(ra, rb), result = ra; break;
        case Op::Union: answer = helper.Union(ra, rb, result); break;
        case Op::IntersectsWith: answer = helper.IntersectsWith(ra, rb), result = ra; break;
        case Op::ContainsRect: answer = helper.ContainsRect(ra, rb), result = ra; break;
    }
    return {quadOfRecord(result), answer};
}

struct CombineCase {
    const char* what;
    Op op;
    Quad a, b;
    Combined expected;
};

// An overlap runs from the larger left to the smaller right. For {0, 0, 10, 10} and {20, 0, 5, 5}
// that is 20 to min(10, 25) = 10, so the width is 10 - 20 = -10 and the answer is false. The union
// takes the outermost edges without skipping empty rectangles: (0, 0) to (10, 10) for an empty one
// at the origin and {5, 5, 5, 5}.
const CombineCase kCombineCases[] = {
    {"a shared edge is no overlap", Op::Intersect3, {0, 0, 10, 10}, {10, 0, 5, 5}, {{10, 0, 0, 5}, false}},
    {"disjoint: negative width kept", Op::Intersect3, {0, 0, 10, 10}, {20, 0, 5, 5}, {{20, 0, -10, 5}, false}},
    {"a band inside", Op::Intersect3, {0, 0, 10, 10}, {0, 5, 10, 2}, {{0, 5, 10, 2}, true}},
    {"Intersect overwrites its rectangle", Op::Intersect, {0, 0, 10, 10}, {5, 5, 10, 10}, {{5, 5, 5, 5}, true}},
    {"an empty rectangle still widens the union", Op::Union, {0, 0, 0, 0}, {5, 5, 5, 5}, {{0, 0, 10, 10}, true}},
    {"a shared edge does not intersect", Op::IntersectsWith, {0, 0, 10, 10}, {10, 0, 5, 5}, {{0, 0, 10, 10}, false}},
    {"disjoint do not intersect", Op::IntersectsWith, {0, 0, 10, 10}, {20, 0, 5, 5}, {{0, 0, 10, 10}, false}},
    {"zero width inside intersects", Op::IntersectsWith, {0, 0, 10, 10}, {5, 0, 0, 5}, {{0, 0, 10, 10}, true}},
    {"a rectangle contains itself", Op::ContainsRect, {0, 0, 10, 10}, {0, 0, 10, 10}, {{0, 0, 10, 10}, true}},
    {"a moved copy sticks out", Op::ContainsRect, {0, 0, 10, 10}, {1, 1, 10, 10}, {{0, 0, 10, 10}, false}},
};

}  // namespace

// Each case runs four times against one expected value, so a change to a rule in one class or one
// precision shows up as a disagreement here.
TEST(RectValues, CombiningAgreesOnObjectsAndRecordsInBothPrecisions)
{
    for (const CombineCase& c : kCombineCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(onObjects<cRect>(c.op, c.a, c.b), c.expected);
        EXPECT_EQ(onObjects<cRectF>(c.op, c.a, c.b), c.expected);
        // The extra parentheses keep the comma between the template arguments from splitting the
        // macro's argument.
        EXPECT_EQ((onRecords<cRectStatic, RECT>(c.op, c.a, c.b)), c.expected);
        EXPECT_EQ((onRecords<cRectFStatic, RECTF>(c.op, c.a, c.b)), c.expected);
    }
}

// A point on the right or bottom edge counts as inside: with left 0 and width 10, x = 10 is in and
// x = 11 is out. This differs from IntersectsWith, where a shared edge does not count.
TEST(RectValues, PointContainmentIsInclusiveOnEveryEdge)
{
    struct Probe {
        int32_t x, y;
        bool inside;
    };
    const Probe probes[] = {{10, 10, true}, {0, 0, true},   {10, 0, true},
                            {11, 5, false}, {-1, 0, false}, {5, 11, false}};
    const Quad r{0, 0, 10, 10};
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(rect<cRect>(r)->Contains(p.x, p.y), p.inside);
        EXPECT_EQ(rect<cRectF>(r)->Contains(float(p.x), float(p.y)), p.inside);
        EXPECT_EQ(cRectStatic().Contains(record<RECT>(r), p.x, p.y), p.inside);
        EXPECT_EQ(cRectFStatic().Contains(record<RECTF>(r), float(p.x), float(p.y)), p.inside);
        auto point = makeRef<cPoint>();
        point->Create(p.x, p.y);
        EXPECT_EQ(rect<cRect>(r)->ContainsPoint(point), p.inside);
    }
    // The test is 3 <= 3 <= 3 + 0, so even a rectangle without width holds the points on its edge.
    EXPECT_TRUE(rect<cRect>({3, 0, 0, 5})->Contains(3, 2)) << "a width of 0 holds its left edge";
}

// A missing object is not an error for these members: tests answer false, and modifiers and
// creators leave the rectangle as it was.
TEST(RectValues, NothingArgumentsMakeTestsFalseAndChangeNothing)
{
    auto r = rect<cRect>({1, 2, 3, 4});
    Ref<cRect> none;
    // Filled beforehand, so that a write to the result by a refused call would show.
    Ref<cRect> untouched = rect<cRect>({9, 9, 9, 9});
    EXPECT_FALSE(r->ContainsRect(none));
    EXPECT_FALSE(r->ContainsPoint(nullptr));
    EXPECT_FALSE(r->IntersectsWith(none));
    EXPECT_FALSE(r->Equals(none));
    EXPECT_FALSE(r->Intersect3(none, r, untouched));
    EXPECT_FALSE(r->Union(r, none, untouched));
    EXPECT_EQ(quadOf(*untouched), (Quad{9, 9, 9, 9}));
    r->InflatePoint(nullptr);
    r->OffsetPoint(nullptr);
    r->CreateFromPointSize(nullptr, nullptr);
    EXPECT_EQ(quadOf(*r), (Quad{1, 2, 3, 4}));
}

// The result argument decides where the overlap goes: an empty reference gets a new object, an
// existing one is filled in place.
TEST(RectValues, Intersect3HandsBackANewRectangleOrOverwritesTheOneGiven)
{
    auto a = rect<cRect>({0, 0, 10, 10});
    auto b = rect<cRect>({5, 5, 10, 10});
    Ref<cRect> fresh;
    EXPECT_TRUE(a->Intersect3(a, b, fresh));
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh.get(), a.get());
    EXPECT_EQ(quadOf(*fresh), (Quad{5, 5, 5, 5}));

    // The result is now also the first input, so its edges must be worked out before its fields
    // are written. The overlap runs from 5 to min(10, 15) = 10. Storing the left first would move
    // a's right edge to 15 and give a width of 10 instead of 5.
    Ref<cRect> same = a;
    EXPECT_TRUE(a->Intersect3(a, b, same));
    EXPECT_EQ(same.get(), a.get());
    EXPECT_EQ(quadOf(*a), (Quad{5, 5, 5, 5}));
}

TEST(RectValues, RightAndBottomSettersClampWhileTheOthersStoreAsGiven)
{
    auto r = rect<cRect>({5, 0, 10, 10});
    // A right edge of 3 with the left at 5 would mean a width of -2. The setter stores 0 and
    // leaves the left where it is.
    r->LetRight(3);
    EXPECT_EQ(r->Width(), 0);
    EXPECT_EQ(r->Left(), 5);
    r->LetBottom(-4);
    EXPECT_EQ(r->Height(), 0);
    // The left is still 5, so the width becomes 20 - 5 = 15.
    r->LetRight(20);
    EXPECT_EQ(r->Width(), 15);

    // The width setter has no such clamp, so code that reads a width must be ready for a negative
    // one.
    r->LetWidth(-3);
    EXPECT_EQ(r->Width(), -3);
    EXPECT_TRUE(r->IsEmptyArea());

    r->Create(1, 2, 3, 4);
    // Inflate grows both sides: the left goes to 1 - 2 = -1 and the width to 3 + 2 * 2 = 7, the
    // top to 2 - 1 = 1 and the height to 4 + 2 * 1 = 6.
    r->Inflate(2, 1);
    EXPECT_EQ(quadOf(*r), (Quad{-1, 1, 7, 6}));
    r->LetLeft(10);  // moves: the width stays
    EXPECT_EQ(r->Right(), 17);
}

// The copy lands at 1 + 3 and 1 + 4 with its size unchanged, while the source keeps its place.
// Offset is the member that moves the rectangle itself.
TEST(RectValues, GetOffsetMovesACopyOnly)
{
    auto r = rect<cRect>({1, 1, 2, 2});
    Ref<cRect> moved = r->GetOffset(3, 4);
    EXPECT_EQ(quadOf(*moved), (Quad{4, 5, 2, 2}));
    EXPECT_EQ(quadOf(*r), (Quad{1, 1, 2, 2}));
}

TEST(RectValues, RecordFormsAndPrecisionChanges)
{
    auto r = rect<cRect>({1, 2, 3, 4});
    // ToType keeps width and height in Right and Bottom, whereas ToGDIType stores the edges 1 + 3
    // = 4 and 2 + 4 = 6. Both give the same record type, so mixing them up still compiles.
    EXPECT_EQ(quadOfRecord(r->ToType()), (Quad{1, 2, 3, 4}));
    EXPECT_EQ(quadOfRecord(r->ToGDIType()), (Quad{1, 2, 4, 6}));
    r->CreateFromGDIType(record<RECT>({10, 10, 5, 20}));  // not clamped
    EXPECT_EQ(quadOf(*r), (Quad{10, 10, -5, 10}));

    auto f = makeRef<cRectF>();
    // Each field is a tie: 0.5 goes to 0, 1.5 and 2.5 both go to 2, and -0.5 goes to 0. Plain
    // rounding away from zero would give 1, 2, 3 and -1.
    f->Create(0.5f, 1.5f, 2.5f, -0.5f);
    EXPECT_EQ(quadOf(*f->ToL()), (Quad{0, 2, 2, 0})) << "halves go to the even integer";
    f->Create(3.5f, -2.5f, 0, 0);
    EXPECT_EQ(quadOf(*f->ToL()), (Quad{4, -2, 0, 0}));

    // Above 16777216 singles are 2 apart, so 16777217 lies halfway between two of them and goes to
    // the even one below.
    auto big = rect<cRect>({16777217, 0, 1, 1});
    EXPECT_EQ(big->ToF()->Left(), 16777216.0f) << "the nearest single";
}

TEST(RectValues, ToLRaisesOverflowForAFieldPast32Bits)
{
    // 2147483648 is the first value past the 32-bit range, and also a single, so it tests the
    // bound exactly. NaN fails every ordered comparison, so a range check has to be phrased so
    // that it still rejects it.
    for (float outside : {3e9f, -3e9f, 2147483648.0f, std::numeric_limits<float>::quiet_NaN()}) {
        auto f = makeRef<cRectF>();
        f->Create(0, 0, outside, 1);
        try {
            // The next line is reached when no error was raised, which is what makes a silent
            // conversion fail the test.
            f->ToL();
            ADD_FAILURE() << outside << " converted";
        } catch (const pw::Error& e) {
            EXPECT_EQ(e.number(), pw::err::kOverflow) << outside;
            EXPECT_EQ(e.source(), "Paintwell.cRectF");
        }
    }
}

TEST(RectValues, SinglesRoundEdgeSumsInTheGettersButNotInContainment)
{
    // 16777216 + 1 is not a single: the Right getter rounds it down to the
    // left edge, containment compares the exact sum.
    auto f = makeRef<cRectF>();
    f->Create(16777216.0f, 0, 1, 1);
    EXPECT_EQ(f->Right(), 16777216.0f);
    EXPECT_TRUE(f->Contains(16777218.0f, 0) == false);
    EXPECT_TRUE(f->Contains(16777216.0f, 0));
    RECTF t = f->ToType();
    // The record helper rounds its edge sum just as the object's getter does.
    EXPECT_EQ(cRectFStatic().GetRight(t), 16777216.0f);
    // The rounded right edge equals the left edge here, yet the area is not empty: emptiness
    // cannot be judged by comparing the getters' edges.
    EXPECT_TRUE(f->IsEmptyArea() == false);
}

TEST(RectValues, IntegerEdgesWrap)
{
    // 2147483647 + 1 wraps to the smallest 32-bit value instead of raising an error. That value is
    // written as -2147483647 - 1 because the literal 2147483648 does not fit an int.
    auto r = rect<cRect>({2147483647, 0, 1, 1});
    EXPECT_EQ(r->Right(), -2147483647 - 1);
    r->Offset(1, 0);
    EXPECT_EQ(r->Left(), -2147483647 - 1);
}

// Objects handed out are separate from the rectangle. The Get forms fill the caller's object if
// there is one and create one if the reference is empty.
TEST(RectValues, BoundsLocationAndSizeAreFreshObjectsOrFillTheCallers)
{
    auto r = rect<cRect>({1, 2, 3, 4});
    Ref<cRect> bounds = r->Bounds();
    EXPECT_NE(bounds.get(), r.get());
    EXPECT_TRUE(bounds->Equals(r));
    EXPECT_EQ(r->Location()->X(), 1);
    EXPECT_EQ(r->size()->Height(), 4);

    Ref<cPoint> mine = makeRef<cPoint>();
    // The raw pointer is kept to show that the call filled this object and did not put another in
    // its place.
    cPoint* before = mine.get();
    r->GetLocation(mine);
    EXPECT_EQ(mine.get(), before);
    EXPECT_EQ(mine->Y(), 2);
    Ref<cSize> none;
    r->GetSize(none);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->Width(), 3);
}

TEST(RectValues, WindowRectanglesComeFromTheWindowServices)
{
    pw::windowGeometry::Services services;
    services.clientRect = [](int32_t hWnd, QRect& r) {
        if (hWnd != 7) return false;
        r = QRect(30, 40, 200, 100);
        return true;
    };
    services.windowRect = [](int32_t hWnd, QRect& r) {
        if (hWnd != 7) return false;
        r = QRect(30, 40, 208, 130);
        return true;
    };
    pw::windowGeometry::install(services);
    auto r = makeRef<cRect>();
    r->CreateFromClientRect(7);
    // The client rectangle drops the position (30, 40) reported by the service and keeps just the
    // size; the window rectangle below keeps both.
    EXPECT_EQ(quadOf(*r), (Quad{0, 0, 200, 100}));
    r->CreateFromWindowRect(7);
    EXPECT_EQ(quadOf(*r), (Quad{30, 40, 208, 130}));
    // The rectangle still holds window 7's values here, so the zeros prove that a refused lookup
    // overwrites them.
    r->CreateFromWindowRect(8);
    EXPECT_EQ(quadOf(*r), (Quad{0, 0, 0, 0})) << "an unknown window leaves zeros";
    // The installed services outlast this test's locals, so they are taken out again. The checks
    // above use EXPECT, which lets a failing one still reach this line.
    pw::windowGeometry::reset();
}

// Drives the classes by name, as a late-bound caller does, including an argument that the callee
// replaces.
TEST(RectValues, LateBoundCallersReachTheMembersAndGetInOutObjectsBack)
{
    Ref<pw::Object> r = pw::ClassRegistry::create("Paintwell.cRect");
    ASSERT_TRUE(r);
    pw::invoke(r, "Create", pw::kMethod, {0, 0, 10, 10});
    Ref<pw::Object> other = pw::ClassRegistry::create("Paintwell", "cRect");
    pw::invoke(other, "Create", pw::kMethod, {10, 0, 5, 5});

    // The third argument starts as an empty object reference. The arguments are kept in a named
    // list because the callee's new rectangle comes back through it.
    pw::Args args{pw::Variant(r), pw::Variant(other), pw::Variant(nullptr)};
    pw::Variant answer = pw::invoke(*r, "Intersect3", pw::kMethod, args);
    EXPECT_FALSE(answer.toBool());
    Ref<pw::Object> back = args[2].toObject();
    ASSERT_TRUE(back) << "a new rectangle handed back through the argument";
    // The same numbers as the shared-edge case in the table: left 10, width 0 and answer false,
    // but still a rectangle.
    EXPECT_EQ(pw::invoke(back, "Left", pw::kPropertyGet).toLong(), 10);
    EXPECT_EQ(pw::invoke(back, "Width", pw::kPropertyGet).toLong(), 0);

    Ref<pw::Object> f = pw::ClassRegistry::create("Paintwell.cRectF");
    pw::invoke(f, "Create", pw::kMethod, {0, 0, 3e9, 1});
    // The overflow raised by ToL has to keep its number on the way through the dispatcher.
    EXPECT_EQ(errorOf([&] { pw::invoke(f, "ToL", pw::kMethod); }), pw::err::kOverflow);
}

TEST(RectStatic, EdgeFormConversions)
{
    // CreateGDI takes a width and a height but stores edges: 1 + 3 = 4 and 2 + 4 = 6.
    // CreateFromGDIType goes the other way, 4 - 1 = 3 and 6 - 2 = 4.
    EXPECT_EQ(quadOfRecord(cRectStatic().CreateGDI(1, 2, 3, 4)), (Quad{1, 2, 4, 6}));
    EXPECT_EQ(quadOfRecord(cRectFStatic().CreateGDI(1, 2, 3, 4)), (Quad{1, 2, 4, 6}));
    EXPECT_EQ(quadOfRecord(cRectStatic().CreateFromGDIType(record<RECT>({1, 2, 4, 6}))), (Quad{1, 2, 3, 4}));
    EXPECT_EQ(quadOfRecord(cRectFStatic().CreateFromGDIType(record<RECTF>({1, 2, 4, 6}))), (Quad{1, 2, 3, 4}));
    EXPECT_EQ(quadOfRecord(cRectStatic().ToGDIType(record<RECT>({1, 2, 3, 4}))), (Quad{1, 2, 4, 6}));
}

// A record survives the trip through an object unchanged, and a missing object gives a record of
// zeros instead of an error.
TEST(RectStatic, ObjectsToRecordsAndBack)
{
    Ref<cRect> made = cRectStatic().ToObject(record<RECT>({1, 2, 3, 4}));
    EXPECT_EQ(quadOf(*made), (Quad{1, 2, 3, 4}));
    EXPECT_EQ(quadOfRecord(cRectStatic().CreateFromObject(made)), (Quad{1, 2, 3, 4}));
    EXPECT_EQ(quadOfRecord(cRectStatic().CreateFromObject(nullptr)), (Quad{0, 0, 0, 0}));
    EXPECT_EQ(quadOfRecord(cRectFStatic().CreateFromObject(nullptr)), (Quad{0, 0, 0, 0}));
}

TEST(RectStatic, ModifiersChangeTheCallersRecordInPlace)
{
    cRectStatic helper;
    RECT t = record<RECT>({1, 2, 3, 4});
    // The calls build on each other. The left goes 1 + 10 - 1 = 10 and the top 2 + 20 - 1 = 21.
    // Inflating makes the size 5 by 6, and the last call replaces the 5 with 9.
    helper.Offset(t, 10, 20);
    helper.Inflate(t, 1, 1);
    helper.SetWidth(t, 9);
    EXPECT_EQ(quadOfRecord(t), (Quad{10, 21, 9, 6}));
    POINT at;
    size extent;
    helper.GetLocation(t, at);
    helper.GetSize(t, extent);
    EXPECT_EQ(at.X, 10);
    EXPECT_EQ(extent.CY, 6);
}

TEST(RectStatic, LateBoundRecordsAreWrittenBackAndGetBoundsAnswersEmpty)
{
    Ref<pw::Object> helper = pw::ClassRegistry::create("Paintwell.cRectStatic");
    ASSERT_TRUE(helper);
    pw::Variant t = pw::invoke(helper, "Create", pw::kMethod, {1, 2, 3, 4});
    // The second record is there to be filled. GetBounds writes to it and has no return value, so
    // the late-bound answer is empty.
    pw::Args args{t, pw::Variant(RECT{})};
    pw::Variant answer = pw::invoke(*helper, "GetBounds", pw::kMethod, args);
    EXPECT_TRUE(answer.isEmpty());
    EXPECT_EQ(quadOfRecord(recordFrom<RECT>(args[1])), (Quad{1, 2, 3, 4}));

    // The list holds its own copy of the record, so the write-back reaches setArgs[0] while t
    // keeps its left of 1.
    pw::Args setArgs{t, 50};
    pw::invoke(*helper, "SetLeft", pw::kMethod, setArgs);
    EXPECT_EQ(recordFrom<RECT>(setArgs[0]).Left, 50);
    EXPECT_EQ(recordFrom<RECT>(t).Left, 1) << "the caller's copy is its own";

    // A record of another type is refused with a type mismatch; its fields are not reinterpreted
    // as a rectangle.
    EXPECT_EQ(errorOf([&] { pw::invoke(helper, "GetLeft", pw::kMethod, {pw::Variant(POINT{})}); }),
              pw::err::kTypeMismatch);
}
