// Images drawn on a graphics: whole or in part, and through cached bitmaps
// and the bitmap cache each graphics keeps of them.

#include "WrapperTestSupport.h"

#include "paintwell/gdiplus/cBitmap.h"
#include "paintwell/gdiplus/cCachedBitmap.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/gdiplus/cImage.h"
#include "platform/graphics/GdipImage.h"

#include <QImage>

#include <functional>

using namespace paintwell;
using pw::makeRef;
using pw::Ref;
namespace gdip = pw::gdip;

namespace {
constexpr uint32_t kWhite = 0xFFFFFFFF, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

// A 32bppARGB image holding the pixels.
Ref<cImage> fromPixels(const QImage& pixels)
{
    // The bitmap wrapper is local, but the image taken from it is returned, so the pixels must
    // stay alive through the image alone.
    auto bitmap = makeRef<cBitmap>();
    EXPECT_EQ(bitmap->CreateFromSizeFormat(pixels.width(), pixels.height()), qoOk);
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) EXPECT_EQ(bitmap->SetPixelN(x, y, int32_t(pixels.pixel(x, y))), qoOk);
    return bitmap->Image();
}

Ref<cImage> picture(int w, int h, uint32_t argb)
{
    QImage pixels(w, h, QImage::Format_ARGB32);
    pixels.fill(argb);
    return fromPixels(pixels);
}

// The image is declared before the graphics because members are built in order and destroyed in
// reverse: the graphics is bound to a finished image and goes away before it.
struct Target {
    Ref<cImage> image = picture(30, 30, kWhite);
    Ref<cGraphics> g = makeRef<cGraphics>();
    Target() { EXPECT_EQ(g->CreateFromImage(image), qoOk); }
    uint32_t pixel(int x, int y) const
    {
        gdip::ARGB c = 0;
        // Pending drawing has to reach the image before it is read. The pixel is then fetched from
        // the native handle, so the check does not lean on the wrapper's own reader.
        g->Flush();
        EXPECT_EQ(gdip::bitmapGetPixel(image->handle(), x, y, c), gdip::Status::Ok);
        return c;
    }
};
}  // namespace

TEST_F(WrapperTest, CacheBitmapGivesTheHeldObjectUntilItIsLetGo)
{
    Target t;
    auto tile = picture(4, 4, kGreen);
    auto first = t.g->CacheBitmap(tile);
    ASSERT_TRUE(first->IsAvailable());
    EXPECT_EQ(t.g->CacheBitmap(tile), first);
    // The list holds plain pointers and owns nothing, so looking at it does not keep a cached
    // bitmap alive.
    EXPECT_EQ(t.g->fCachedBitmaps(), std::vector<cCachedBitmap*>{first.get()});
    // This drops the only reference. The dying object has to take itself out of the list, or the
    // graphics would be left with a dangling pointer.
    first = nullptr;
    EXPECT_TRUE(t.g->fCachedBitmaps().empty()) << "the last holder took the entry with it";
    auto second = t.g->CacheBitmap(tile);
    EXPECT_TRUE(second->IsAvailable());
    EXPECT_EQ(t.g->fCachedBitmaps().size(), 1u);

    // Another graphics has its own cache.
    Target other;
    auto elsewhere = other.g->CacheBitmap(tile);
    EXPECT_NE(elsewhere, second);
    EXPECT_EQ(other.g->fCachedBitmaps(), std::vector<cCachedBitmap*>{elsewhere.get()});

    // No image: a new cached bitmap that failed, registered nowhere.
    auto none = t.g->CacheBitmap({});
    EXPECT_FALSE(none->IsAvailable());
    EXPECT_EQ(none->Native(), 0);
    EXPECT_EQ(t.g->fCachedBitmaps().size(), 1u);
}

TEST_F(WrapperTest, DisposingAMiddleCachedBitmapKeepsTheOthersInOrder)
{
    Target t;
    auto tile = picture(4, 4, kGreen);
    auto a = makeRef<cCachedBitmap>(), b = makeRef<cCachedBitmap>(), c = makeRef<cCachedBitmap>();
    // Create registers each object, even though all three show the same image; only CacheBitmap
    // looks for an existing entry first.
    for (auto* cached : {&a, &b, &c}) ASSERT_EQ((*cached)->Create(t.g, tile), qoOk);
    EXPECT_EQ(t.g->fCachedBitmaps(), (std::vector<cCachedBitmap*>{a.get(), b.get(), c.get()}));
    b->Dispose();
    EXPECT_EQ(t.g->fCachedBitmaps(), (std::vector<cCachedBitmap*>{a.get(), c.get()}));
    EXPECT_EQ(t.g->CacheBitmap(tile), a) << "the earliest entry of the image is found";
    c->Dispose();
    EXPECT_EQ(t.g->fCachedBitmaps(), std::vector<cCachedBitmap*>{a.get()});
    c->Dispose();
    EXPECT_EQ(c->GetLastStatus(), qoGdiplusNotInitialized);

    // Made again, a cached bitmap leaves its old entry and joins at the end.
    ASSERT_EQ(b->Create(t.g, tile), qoOk);
    // Kept so that the check below can prove the old native object was freed when a was made
    // again. The list goes from a, b to b, a.
    const NativeHandle old = a->handle();
    ASSERT_EQ(a->Create(t.g, tile), qoOk);
    EXPECT_EQ(t.g->fCachedBitmaps(), (std::vector<cCachedBitmap*>{b.get(), a.get()}));
    EXPECT_EQ(pw::gfx::HandleTable::instance().liveness(old), pw::gfx::Liveness::Freed);
    EXPECT_FALSE(a->Clone());
    // The missing graphics is refused, but a has already given up its former bitmap and its place
    // in the list, so only b remains.
    EXPECT_EQ(a->Create({}, tile), qoInvalidParameter);
    EXPECT_EQ(t.g->fCachedBitmaps(), std::vector<cCachedBitmap*>{b.get()});
}

TEST_F(WrapperTest, WhenTheGraphicsGoesEveryCachedBitmapIsDetached)
{
    // Three ways for a graphics to end. The last one only drops the reference, so it also shows
    // that cached bitmaps do not keep their graphics alive.
    const std::pair<const char*, std::function<void(Target&)>> ends[] = {
        {"Dispose", [](Target& t) { t.g->Dispose(); }},
        {"made again", [](Target& t) { ASSERT_EQ(t.g->CreateFromImage(t.image), qoOk); }},
        {"released", [](Target& t) { t.g = makeRef<cGraphics>(); }},
    };
    for (const auto& [name, end] : ends) {
        Target t;
        auto tile = picture(4, 4, kGreen);
        // The second image is a temporary that is gone after this statement, yet its cached bitmap
        // must remain available.
        auto a = t.g->CacheBitmap(tile), b = t.g->CacheBitmap(picture(2, 2, kGreen));
        ASSERT_TRUE(a->IsAvailable() && b->IsAvailable()) << name;
        end(t);
        for (auto* cached : {&a, &b}) {
            EXPECT_FALSE((*cached)->IsAvailable()) << name;
            EXPECT_EQ((*cached)->Native(), 0) << name;
        }
        Target other;
        // Drawing a detached bitmap on another graphics must give a status and leave the target
        // white, not use the handle that has gone.
        EXPECT_EQ(other.g->DrawCachedBitmapV(a, 0, 0), qoInvalidParameter) << name;
        EXPECT_EQ(other.pixel(1, 1), kWhite) << name;
        a->Dispose();
        EXPECT_EQ(a->GetLastStatus(), qoGdiplusNotInitialized) << name;
    }
}

TEST_F(WrapperTest, ACachedBitmapIsBlittedAtItsPixelPosition)
{
    Target t;
    auto tile = picture(4, 3, kGreen);
    auto cached = t.g->CacheBitmap(tile);
    // The tile is 4 by 3, so it covers columns 10 to 13 and rows 20 to 22. The reads below take
    // two opposite corners and then a pixel just outside on three sides.
    EXPECT_EQ(t.g->DrawCachedBitmapV(cached, 10, 20), qoOk);
    EXPECT_EQ(t.pixel(10, 20), kGreen);
    EXPECT_EQ(t.pixel(13, 22), kGreen);
    EXPECT_EQ(t.pixel(14, 22), kWhite);
    EXPECT_EQ(t.pixel(13, 23), kWhite);
    EXPECT_EQ(t.pixel(9, 20), kWhite);
}

TEST_F(WrapperTest, CachedBitmapsAreNotTracked)
{
    LetMemoryMgrOnOff(true);
    Target t;
    auto tile = picture(4, 4, kGreen);
    // Taken after the target and the tile exist, because those may be counted themselves; only a
    // change caused by the cached bitmap matters.
    const int32_t before = MemoryMgrGetCount();
    auto cached = t.g->CacheBitmap(tile);
    ASSERT_TRUE(cached->IsAvailable());
    EXPECT_EQ(MemoryMgrGetCount(), before);
    // Freed in bulk, the graphics still lets go of its cached bitmaps.
    MemoryMgrDisposeAll();
    // The native objects may already be gone by now, but the wrapper still has its list to empty
    // and its cached bitmap to detach.
    t.g->Dispose();
    EXPECT_EQ(cached->Native(), 0);
    EXPECT_TRUE(t.g->fCachedBitmaps().empty());
}

TEST_F(WrapperTest, AnImageIsDrawnAtItsOwnSizeUnlessASizeIsGiven)
{
    const struct {
        const char* name;
        pw::Variant width, height;
        QRect drawn;
    } cases[] = {
        {"own size", pw::Variant::missing(), pw::Variant::missing(), QRect(10, 20, 4, 3)},
        {"width given", pw::Variant(int32_t(8)), pw::Variant::missing(), QRect(10, 20, 8, 3)},
        {"both given", pw::Variant(int32_t(6)), pw::Variant(int32_t(5)), QRect(10, 20, 6, 5)},
        {"-1 is the image's", pw::Variant(int32_t(-1)), pw::Variant(int32_t(2)), QRect(10, 20, 4, 2)},
    };
    for (const auto& c : cases) {
        Target t;
        ASSERT_EQ(t.g->SetInterpolationMode(5), qoOk);  // nearest neighbour: whole pixels only
        auto tile = picture(4, 3, kGreen);
        ASSERT_EQ(t.g->DrawImageRectv(tile, 10, 20, c.width, c.height), qoOk) << c.name;
        // The window reaches beyond the largest rectangles, 8 wide and 5 high from (10, 20), so a
        // picture drawn too large or shifted is caught as well as one too small.
        for (int y = 18; y < 28; ++y)
            for (int x = 8; x < 20; ++x)
                ASSERT_EQ(t.pixel(x, y), c.drawn.contains(x, y) ? kGreen : kWhite) << c.name << " " << x << "," << y;
    }
    Target t;
    EXPECT_EQ(t.g->DrawImageRectv({}), qoInvalidParameter);
    EXPECT_EQ(t.g->DrawImageRectRectv({}, 0, 0, 1, 1, 0, 0, 1, 1), qoInvalidParameter);
}

TEST_F(WrapperTest, APartOfAnImageIsDrawnIntoADestinationRectangle)
{
    // Left half green, right half blue; the right half drawn twice as large.
    QImage pixels(4, 2, QImage::Format_ARGB32);
    pixels.fill(kGreen);
    for (int y = 0; y < 2; ++y)
        for (int x = 2; x < 4; ++x) pixels.setPixel(x, y, kBlue);
    auto image = fromPixels(pixels);
    Target t;
    ASSERT_EQ(t.g->SetInterpolationMode(5), qoOk);
    // Destination first, then source: the 2 by 2 block at (2, 0) fills the 4 by 4 square at (5,
    // 5). A source rectangle off by one column would let green in, and the loop accepts only blue
    // there.
    ASSERT_EQ(t.g->DrawImageRectRectv(image, 5, 5, 4, 4, 2, 0, 2, 2), qoOk);
    for (int y = 3; y < 11; ++y)
        for (int x = 3; x < 11; ++x)
            ASSERT_EQ(t.pixel(x, y), QRect(5, 5, 4, 4).contains(x, y) ? kBlue : kWhite) << x << "," << y;
    // A unit that is none.
    EXPECT_EQ(t.g->DrawImageRectRectv(image, 5, 5, 4, 4, 2, 0, 2, 2, 7), qoInvalidParameter);
}
