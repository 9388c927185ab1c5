// The graphics' world transform, points between spaces, saved states and
// containers through the wrapper.

#include "WrapperTestSupport.h"

#include "paintwell/gdiplus/cBrush.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/gdiplus/cMatrix.h"
#include "paintwell/gdiplus/cPoint.h"
#include "paintwell/gdiplus/cRect.h"

#include <vector>

using namespace paintwell;
using pw::makeRef;
using pw::Ref;
using wrappertest::Canvas;

namespace {
// Reads the world transform through a matrix of its own, so calling it does not disturb the test.
// The order is the two scale and shear pairs, then the x and y offsets. The tests compare the
// floats exactly, which works because their values are small whole numbers.
std::vector<float> elementsOf(cGraphics& g)
{
    Ref<cMatrix> m;
    EXPECT_EQ(g.GetTransform(m), qoOk);
    pw::Variant e;
    EXPECT_EQ(m->GetElements(e), qoOk);
    std::vector<float> out;
    for (int64_t i = 0; i < 6; ++i) out.push_back(e.array().at(i).toSingle());
    return out;
}

Ref<cRectF> rectF(float x, float y, float w, float h)
{
    auto r = makeRef<cRectF>();
    r->Create(x, y, w, h);
    return r;
}
}  // namespace

TEST_F(WrapperTest, TransformMembersComposeInTheOrderAsked)
{
    Canvas c;
    ASSERT_EQ(c.g->TranslateTransform(10, 20), qoOk);
    // Appending a translation adds the offsets: 10 + 5 = 15 and 20 + 5 = 25.
    ASSERT_EQ(c.g->TranslateTransform(5, 5, pw::Variant(int32_t(qoGpMatrixOrderAppend))), qoOk);
    EXPECT_EQ(elementsOf(*c.g), (std::vector<float>{1, 0, 0, 1, 15, 25}));

    // With the default order the scale is applied to points before the translation, so the offsets
    // stay 15 and 25. Appended, it would have made them 30 and 75.
    ASSERT_EQ(c.g->ScaleTransform(2, 3), qoOk);
    EXPECT_EQ(elementsOf(*c.g), (std::vector<float>{2, 0, 0, 3, 15, 25})) << "prepended: the scale comes first";

    // GetTransform without a matrix makes a new, independent one.
    Ref<cMatrix> copy;
    ASSERT_EQ(c.g->GetTransform(copy), qoOk);
    ASSERT_TRUE(copy);
    // Resetting the graphics tests the copy: it must still hold the old transform afterwards.
    ASSERT_EQ(c.g->ResetTransform(), qoOk);
    EXPECT_FALSE(copy->IsIdentity());
    EXPECT_EQ(elementsOf(*c.g), (std::vector<float>{1, 0, 0, 1, 0, 0}));
    // Given a matrix, it releases the one held and takes the copy.
    const NativeHandle before = copy->handle();
    ASSERT_EQ(c.g->GetTransform(copy), qoOk);
    EXPECT_NE(copy->handle(), before);
    EXPECT_TRUE(copy->IsIdentity());

    ASSERT_EQ(c.g->SetTransformN(0), qoInvalidParameter);
    EXPECT_EQ(c.g->SetTransform(nullptr), qoInvalidParameter);
    EXPECT_EQ(c.g->MultiplyTransform(nullptr), qoInvalidParameter);
    auto m = makeRef<cMatrix>();
    ASSERT_EQ(m->Create2(1, 0, 0, 1, 7, 8), qoOk);
    ASSERT_EQ(c.g->SetTransform(m), qoOk);
    // The same translation set and then appended doubles the offsets: 7 + 7 = 14 and 8 + 8 = 16.
    ASSERT_EQ(c.g->MultiplyTransform(m, pw::Variant(int32_t(qoGpMatrixOrderAppend))), qoOk);
    EXPECT_EQ(elementsOf(*c.g), (std::vector<float>{1, 0, 0, 1, 14, 16}));

    auto never = makeRef<cGraphics>();
    Ref<cMatrix> none;
    // A refused call still hands back a matrix object, but one with no native handle, so the
    // status must be checked and not the reference.
    EXPECT_EQ(never->GetTransform(none), qoInvalidParameter);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->Native(), 0) << "no native matrix left behind";
}

TEST_F(WrapperTest, TransformPointsRewritesEveryObjectAndChecksTheCount)
{
    Canvas c;
    ASSERT_EQ(c.g->TranslateTransform(10, 20), qoOk);
    // The array's lower bound is 1, while setAt and at count from 0 whatever the bound. The points
    // are (0, 0), (1, 1) and (2, 2).
    pw::Array a = pw::Array::sized(pw::vt::Object, 1, 3);
    for (int32_t i = 0; i < 3; ++i) {
        auto p = makeRef<cPointF>();
        p->Create(float(i), float(i));
        a.setAt(i, pw::Variant(Ref<pw::Object>(p)));
    }
    pw::Variant pts(std::move(a));
    // The count of 1 limits the work to the first point, which the translation takes from (0, 0)
    // to (10, 20).
    ASSERT_EQ(c.g->TransformPointsF(2, 0, pts, 1), qoOk);
    auto first = pw::refCast<cPointF>(pts.array().at(0).toObject());
    auto third = pw::refCast<cPointF>(pts.array().at(2).toObject());
    EXPECT_EQ(first->X(), 10.0f);
    EXPECT_EQ(first->Y(), 20.0f);
    EXPECT_EQ(third->X(), 2.0f) << "past lCount: its own value";
    // With three elements the valid counts are 1 to 3, so these values lie just outside at both
    // ends.
    for (int32_t bad : {0, 4}) EXPECT_EQ(c.g->TransformPointsF(2, 0, pts, bad), qoInvalidParameter) << bad;
    EXPECT_EQ(c.g->TransformPointsF(7, 0, pts, 1), qoInvalidParameter) << "no such space";
}

TEST_F(WrapperTest, SaveAndRestoreByTokenAndContainersMapTheirRectangles)
{
    Canvas c(140, 140);
    ASSERT_EQ(c.g->TranslateTransform(3, 4), qoOk);
    // Save returns the token itself, so success has to be read from GetLastStatus.
    const int32_t token = c.g->Save();
    EXPECT_EQ(c.g->GetLastStatus(), qoOk);
    EXPECT_NE(token, 0) << "a token, not the status";
    // The transform and a drawing mode are both changed, to show that Restore brings back the two
    // together.
    ASSERT_EQ(c.g->RotateTransform(30), qoOk);
    ASSERT_EQ(c.g->SetSmoothingMode(4), qoOk);
    ASSERT_EQ(c.g->Restore(token), qoOk);
    EXPECT_EQ(elementsOf(*c.g), (std::vector<float>{1, 0, 0, 1, 3, 4}));
    EXPECT_EQ(c.g->GetSmoothingMode(), 0);
    EXPECT_EQ(c.g->Restore(token), qoInvalidParameter) << "restored already";
    // Clears the restored offset of 3, 4, which would otherwise shift the container's pixels
    // checked below.
    ASSERT_EQ(c.g->ResetTransform(), qoOk);

    // Zero is the failure value for a container token, with the reason in the last status.
    EXPECT_EQ(c.g->BeginContainerRect(nullptr, nullptr, 2), 0);
    EXPECT_EQ(c.g->GetLastStatus(), qoInvalidParameter);

    ASSERT_EQ(c.g->ClearN(int32_t(0xFFFFFFFF)), qoOk);
    // A source of 10 x 10 mapped onto 20 x 20 at 100, 100 doubles lengths: x becomes 100 + 2x. The
    // 5 x 5 square filled below therefore covers pixels 100 to 109 both ways, and 110 stays white.
    const int32_t container = c.g->BeginContainerRectF(rectF(100, 100, 20, 20), rectF(0, 0, 10, 10), 2);
    ASSERT_EQ(c.g->GetLastStatus(), qoOk);
    ASSERT_NE(container, 0);
    auto red = makeRef<cSolidBrush>();
    ASSERT_EQ(red->CreateN(int32_t(0xFFFF0000)), qoOk);
    ASSERT_EQ(c.g->FillRectangle(red->Brush(), 0, 0, 5, 5), qoOk);
    ASSERT_EQ(c.g->EndContainer(container), qoOk);
    EXPECT_EQ(c.pixel(100, 100), 0xFFFF0000u);
    EXPECT_EQ(c.pixel(109, 109), 0xFFFF0000u);
    EXPECT_EQ(c.pixel(110, 110), 0xFFFFFFFFu) << "a 5 x 5 square drawn 10 x 10";
    // This pixel would be red if the square had been drawn without the container's mapping.
    EXPECT_EQ(c.pixel(2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(elementsOf(*c.g), (std::vector<float>{1, 0, 0, 1, 0, 0})) << "the container ended";

    // The records' form: x, y, width, height.
    RECTF dst{50, 60, 10, 10}, src{0, 0, 10, 10};
    const int32_t n = c.g->BeginContainerRectFN(dst, src, 2);
    ASSERT_NE(n, 0);
    // Source and destination have the same size, so the scale is 1 and the offset 50, 60 remains.
    EXPECT_EQ(elementsOf(*c.g), (std::vector<float>{1, 0, 0, 1, 50, 60}));
    EXPECT_EQ(c.g->EndContainer(n), qoOk);

    auto never = makeRef<cGraphics>();
    EXPECT_EQ(never->Save(), 0);
    EXPECT_EQ(never->GetLastStatus(), qoInvalidParameter);
    EXPECT_EQ(never->BeginContainer(), 0);
}
