// The texture brush wrapper: creation forms, the part of the image, image
// attributes, the picture handed back, transforms, pens and factories.

#include "WrapperTestSupport.h"

#include "paintwell/gdiplus/LiveObjectTracker.h"
#include "paintwell/gdiplus/cBitmap.h"
#include "paintwell/gdiplus/cBrush.h"
#include "paintwell/gdiplus/cImage.h"
#include "paintwell/gdiplus/cImageAttributes.h"
#include "paintwell/gdiplus/cLinearGradientBrush.h"
#include "paintwell/gdiplus/cMatrix.h"
#include "paintwell/gdiplus/cPen.h"
#include "paintwell/gdiplus/cRect.h"
#include "paintwell/gdiplus/cTextureBrush.h"
#include "paintwell/global/cGDIPlusGlobal.h"
#include "platform/Dispatch.h"

#include <set>
#include <vector>

using namespace paintwell;
using pw::makeRef;
using pw::Ref;

namespace {
// A 200 × 100 bitmap whose pixel (x, y) is (x, y, 7).
Ref<cBitmap> txPicture()
{
    // Red holds x and green holds y, and both stay below 256, so a painted pixel tells exactly
    // which part of the picture it came from.
    QImage pixels(200, 100, QImage::Format_ARGB32);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) pixels.setPixel(x, y, qRgb(x, y, 7));
    NativeHandle h = 0;
    EXPECT_EQ(pw::gdip::createBitmapFromImage(pixels, pw::gdip::pf::k32bppARGB, h), pw::gdip::Status::Ok);
    auto bitmap = makeRef<cBitmap>();
    // The native bitmap goes into the wrapper's inner image together with a good status, so the
    // wrapper counts as available without a creator call.
    bitmap->Image()->fSetNative(h, qoOk);
    return bitmap;
}
}  // namespace

// Runs through the creation forms on one brush, so each step also shows what a creator does with
// the brush held before.
TEST_F(WrapperTest, TextureCreationFormsAndTheirParts)
{
    auto picture = txPicture();
    auto b = makeRef<cTextureBrush>();
    ASSERT_EQ(b->Create(picture->Image()), qoOk);
    EXPECT_EQ(b->WrapMode(), qoGpWModeTile);
    EXPECT_EQ(b->GetType(), qoGpBrushTypeTextureFill);

    // The record holds edges here: 110 - 10 = 100 wide and 70 - 20 = 50 high.
    ASSERT_EQ(b->CreateRectN(picture->Native(), qoGpWModeTile, RECT{10, 20, 110, 70}), qoOk);
    auto part = b->Image();
    EXPECT_EQ(part->GetWidth(), 100);
    EXPECT_EQ(part->GetHeight(), 50);
    wrappertest::Canvas c(4, 4);
    ASSERT_EQ(c.g->FillRectangleN(b->Native(), 0, 0, 4, 4), qoOk);
    // The part starts at (10, 20), and its first pixel is painted at the canvas origin, so (1, 2)
    // shows the picture's (11, 22).
    EXPECT_EQ(c.pixel(1, 2), qRgb(11, 22, 7));

    // A missing rectangle keeps the brush; a missing image frees it.
    EXPECT_EQ(b->CreateRectF(picture->Image(), qoGpWModeTile, {}), qoInvalidParameter);
    EXPECT_NE(b->Native(), 0);
    // Painting with the kept handle shows that the brush still works, not just that the number was
    // left in place.
    ASSERT_EQ(c.g->FillRectangleN(b->Native(), 0, 0, 4, 4), qoOk);
    EXPECT_EQ(b->CreateSizeF({}, qoGpWModeTile, 0, 0, 4, 4), qoInvalidParameter);
    EXPECT_EQ(b->Native(), 0);

    // The last row and column, and one pixel past them.
    ASSERT_EQ(b->CreateSizeN(picture->Native(), qoGpWModeTile, 198, 98, 2, 2), qoOk);
    ASSERT_EQ(c.g->FillRectangleN(b->Native(), 0, 0, 4, 4), qoOk);
    // The part begins at (198, 98), so its second pixel each way is (199, 99), the picture's last.
    EXPECT_EQ(c.pixel(1, 1), qRgb(199, 99, 7));
    // 198 + 3 = 201 passes the width of 200, and 98 + 3 = 101 below passes the height of 100. A
    // part that sticks out is refused, not cut to fit.
    EXPECT_EQ(b->CreateSizeN(picture->Native(), qoGpWModeTile, 198, 98, 3, 2), qoInvalidParameter);
    EXPECT_EQ(b->CreateSizeN(picture->Native(), qoGpWModeTile, 198, 98, 2, 3), qoInvalidParameter);

    // Without attributes: a plain creation.
    auto plain = makeRef<cTextureBrush>();
    // The rectangle was never given a size, so no brush can be made from it.
    ASSERT_EQ(plain->CreateImageAttributes(picture->Image(), makeRef<cRect>()), qoInvalidParameter);
    auto r = makeRef<cRect>();
    r->Create(0, 0, 200, 100);
    ASSERT_EQ(plain->CreateImageAttributes(picture->Image(), r), qoOk);
    EXPECT_EQ(plain->WrapMode(), qoGpWModeTile);
    wrappertest::Canvas d(4, 4);
    ASSERT_EQ(d.g->FillRectangleN(plain->Native(), 0, 0, 4, 4), qoOk);
    EXPECT_EQ(d.pixel(3, 2), qRgb(3, 2, 7));
    auto attributes = makeRef<cImageAttributes>();
    ASSERT_EQ(attributes->Create(), qoOk);
    // The attributes are an optional last argument and travel as a variant holding the object.
    ASSERT_EQ(plain->CreateImageAttributesN(picture->Native(), RECT{0, 0, 4, 4}, pw::Variant(attributes)), qoOk);
}

TEST_F(WrapperTest, TextureImagesTransformsAndPens)
{
    auto picture = txPicture();
    auto b = makeRef<cTextureBrush>();
    ASSERT_EQ(b->CreateSizeN(picture->Native(), qoGpWModeTileFlipX, 0, 0, 8, 8), qoOk);
    // Each read of the image hands out a new native object, so two reads give different handles
    // and each result has to be released by its own wrapper.
    auto first = b->Image(), second = b->Image();
    EXPECT_NE(first->Native(), second->Native());
    EXPECT_TRUE(first->IsAvailable());
    EXPECT_EQ(b->BITMAP()->Image()->GetWidth(), 8);

    // The order of these two calls matters. As each is prepended, the rotation acts on a point
    // first and the move second; the other way round, (1, 0) would end at (0, 11).
    ASSERT_EQ(b->TranslateTransform(10, 0), qoOk);
    ASSERT_EQ(b->RotateTransform(90), qoOk);
    auto m = b->Transform();
    ASSERT_TRUE(m);
    // Prepended: (1, 0) turns to (0, 1), then moves to (10, 1).
    pw::Variant elements;
    ASSERT_EQ(m->GetElements(elements), qoOk);
    // The point (1, 0) picks up elements 0 and 1, and the offset is in elements 4 and 5, so x = 0
    // + 10 and y = 1 + 0. The tolerance allows for the rounding of the rotation.
    const float x = elements.array().get(0).toSingle() + elements.array().get(4).toSingle();
    const float y = elements.array().get(1).toSingle() + elements.array().get(5).toSingle();
    EXPECT_NEAR(x, 10, 1e-5);
    EXPECT_NEAR(y, 1, 1e-5);
    // Asking an empty brush for its transform still gives a matrix object, with the failure in its
    // status, so callers must check the status and not just the reference.
    auto empty = makeRef<cTextureBrush>();
    auto none = empty->Transform();
    ASSERT_TRUE(none);
    EXPECT_EQ(none->GetLastStatus(), qoInvalidParameter);

    auto pen = makeRef<cPen>();
    ASSERT_EQ(pen->CreateFromBrush(b->Brush(), 3.f), qoOk);
    EXPECT_EQ(pen->PenType(), qoGpPenTypeTextureFill);
    // The brush read back from the pen reports the texture type, so the kind of brush survives the
    // trip through the pen.
    EXPECT_EQ(pen->Brush()->GetType(), qoGpBrushTypeTextureFill);
}

TEST_F(WrapperTest, TheTrackerCountsTheNewBrushesAndTextureImages)
{
    auto picture = txPicture();
    // Switched on after the picture was made, so the picture does not count as one of the new
    // objects.
    LetMemoryMgrOnOff(true);
    // Collects the kinds in a multiset, because the comparison needs to know how many objects of
    // each kind there are, whatever their order.
    const auto kinds = [] {
        std::multiset<int32_t> out;
        for (const auto& e : LiveObjectTracker::thisThread().entries()) out.insert(e.kind);
        return out;
    };
    const auto before = kinds();
    auto texture = makeRef<cTextureBrush>();
    ASSERT_EQ(texture->CreateN(picture->Native()), qoOk);
    auto linear = makeRef<cLinearGradientBrush>();
    ASSERT_EQ(linear->CreateLineBrushFromRectN(RECT{0, 0, 5, 5}, 0, -1), qoOk);
    auto image = texture->Image();
    auto after = kinds();
    // Erasing through find removes a single entry; erasing by value would drop all objects of that
    // kind, the new ones included. It relies on every earlier object still being listed.
    for (int32_t k : before) after.erase(after.find(k));
    // The image counts because reading it from the brush created a native object of its own.
    EXPECT_EQ(after, (std::multiset<int32_t>{kind::Image, kind::Brush, kind::Brush}));
}

TEST_F(WrapperTest, TextureFactories)
{
    auto global = makeRef<cGDIPlusGlobal>();
    auto picture = txPicture();
    auto image = picture->Image();
    const int32_t h = picture->Native();
    // The rectangle objects hold left, top, width and height, while the records passed below hold
    // edges. {1, 1, 4, 4} in an object and {1, 1, 5, 5} in a record therefore name the same 4 by 4
    // part.
    auto rf = makeRef<cRectF>();
    rf->Create(1, 1, 4, 4);
    auto ri = makeRef<cRect>();
    ri->Create(1, 1, 4, 4);
    // The checks below go by position: the first two brushes use the whole picture, and those from
    // index 2 on use the 4 by 4 part. A new entry has to keep this order.
    const std::vector<Ref<cTextureBrush>> made{
        global->NewcTextureBrush(image),
        global->NewcTextureBrushN(h, pw::Variant(int32_t(qoGpWModeClamp))),
        global->NewcTextureBrushSizeF(image, qoGpWModeTile, 1, 1, 4, 4),
        global->NewcTextureBrushSizeFN(h, qoGpWModeTile, 1, 1, 4, 4),
        global->NewcTextureBrushSize(image, qoGpWModeTile, 1, 1, 4, 4),
        global->NewcTextureBrushSizeN(h, qoGpWModeTile, 1, 1, 4, 4),
        global->NewcTextureBrushRectF(image, qoGpWModeTile, rf),
        global->NewcTextureBrushRectFN(h, qoGpWModeTile, RECTF{1, 1, 5, 5}),
        global->NewcTextureBrushRect(image, qoGpWModeTile, ri),
        global->NewcTextureBrushRectN(h, qoGpWModeTile, RECT{1, 1, 5, 5}),
        global->NewcTextureBrushImageAttributesF(image, rf),
        global->NewcTextureBrushImageAttributesFN(h, RECTF{1, 1, 5, 5}),
        global->NewcTextureBrushImageAttributes(image, ri),
        global->NewcTextureBrushImageAttributesN(h, RECT{1, 1, 5, 5}),
    };
    for (size_t i = 0; i < made.size(); ++i) {
        ASSERT_TRUE(made[i]) << i;
        EXPECT_TRUE(made[i]->IsAvailable()) << i;
        if (i >= 2) EXPECT_EQ(made[i]->Image()->GetWidth(), 4) << i;
    }
    EXPECT_EQ(made[1]->WrapMode(), qoGpWModeClamp);
    EXPECT_EQ(global->NewcTextureBrush({})->GetLastStatus(), qoInvalidParameter);
    // The wrap mode is left out here, so the late-bound call also has to supply the default for
    // the optional argument.
    const Ref<pw::Object> late = pw::invoke(global, "NewcTextureBrushN", pw::kMethod, {pw::Variant(h)}).toObject();
    ASSERT_TRUE(pw::refCast<cTextureBrush>(late));
}
