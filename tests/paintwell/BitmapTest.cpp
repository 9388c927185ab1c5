// The bitmap wrapper: its inner image, creators and copiers, pixels, locks,
// the shared image of CreateFromImage and ClearMaskOrInvert.

#include "paintwell/gdiplus/LiveObjectTracker.h"
#include "paintwell/gdiplus/cBitmap.h"
#include "platform/graphics/HandleTable.h"

#include "WrapperTestSupport.h"

using namespace paintwell;
using pw::makeRef;
using pw::Ref;
using pw::Variant;

namespace {

// Uses EXPECT because the fatal ASSERT macros work only in functions returning void. A failed
// creation is reported and the bitmap is still returned.
Ref<cBitmap> bitmap(int w, int h, int32_t format = qoGpPFormat32bppARGB)
{
    auto b = makeRef<cBitmap>();
    EXPECT_EQ(b->CreateFromSizeFormat(w, h, format), qoOk);
    return b;
}

// Every pixel different: ARGB from its position.
uint32_t patternAt(int x, int y)
{
    // Position (1, 2) gives red 7, green 22, blue 3, that is 0xFF071603. From y = 24 on, y * 11
    // passes 255 and its top bit falls into the lowest bit of red. In the 30 rows used here the
    // pixels still differ, as green's byte settles y and blue's x + y then gives x.
    return 0xFF000000u | uint32_t(x * 7) << 16 | uint32_t(y * 11) << 8 | uint32_t(x + y);
}

// A failing ASSERT leaves only this function, and the calling test goes on.
void fillPattern(cBitmap& b, int w, int h)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(b.SetPixelN(x, y, int32_t(patternAt(x, y))), qoOk);
}

// GetPixelN returns a signed number. The cast lets it be compared with unsigned hex colours such
// as 0xFFFF0000u.
uint32_t pixel(cBitmap& b, int x, int y) { return uint32_t(b.GetPixelN(x, y)); }

// Asks the handle table rather than a wrapper, so it also works after the wrappers have been
// disposed.
bool isLive(int32_t h) { return pw::gfx::HandleTable::instance().liveness(uint32_t(h)) == pw::gfx::Liveness::Live; }

Variant byteArray(const QByteArray& bytes) { return Variant(pw::Array::fromBytes(bytes)); }

}  // namespace

TEST_F(WrapperTest, NewBitmapHoldsAnEmptyImage)
{
    // No creator has run, yet Image() already gives an object. It has handle 0 and the same
    // not-initialized status as the bitmap.
    cBitmap b;
    EXPECT_EQ(b.GetLastStatus(), qoGdiplusNotInitialized);
    EXPECT_FALSE(b.IsAvailable());
    EXPECT_EQ(b.Image(), b.Image()) << "always the same image";
    EXPECT_EQ(b.Native(), 0);
    EXPECT_EQ(b.ImageN(), 0);
    EXPECT_EQ(b.Image()->GetLastStatus(), qoGdiplusNotInitialized);
}

TEST_F(WrapperTest, BitmapCreatorsAndTheirFormats)
{
    auto b = bitmap(10, 10);
    EXPECT_EQ(b->Image()->GetPixelFormat(), 2498570) << "32bppARGB by default";
    EXPECT_EQ(b->Native(), b->Image()->Native());

    // Rows of 3 × 2 bytes padded to 8: stride 8, so 16 bytes for 2 rows.
    const QByteArray rows = QByteArray::fromHex(
        "0000ff00ff000000"
        "ffffff0000000000");
    // Called on a bitmap that already holds the 10 × 10 image: a creator replaces what was there.
    // In the first row, 00 00 ff is the red pixel, 00 ff 00 the green one, and the last two bytes
    // are padding.
    ASSERT_EQ(b->CreateFromSizeFormatData(2, 2, 8, byteArray(rows)), qoOk);
    EXPECT_EQ(b->Image()->GetPixelFormat(), 137224) << "24bppRGB by default";
    EXPECT_EQ(pixel(*b, 0, 0), 0xFFFF0000u) << "blue, green, red in memory";
    EXPECT_EQ(pixel(*b, 1, 0), 0xFF00FF00u);
    EXPECT_EQ(pixel(*b, 0, 1), 0xFFFFFFFFu);

    struct Case {
        const char* what;
        int32_t stride;
        Variant data;
    };
    // Two rows at stride 8 need 16 bytes, so 15 are refused. A row of two 3-byte pixels needs 6
    // bytes, so a stride of 4 is refused as well.
    const Case refused[] = {
        {"fewer bytes than stride × height", 8, byteArray(rows.left(15))},
        {"a stride shorter than a row", 4, byteArray(rows)},
        {"no bytes", 8, byteArray({})},
        {"not a byte array", 8, Variant(3)},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(b->CreateFromSizeFormatData(2, 2, c.stride, c.data), qoInvalidParameter) << c.what;
        // A refused creation does not keep the earlier image: the first case starts with the 2 × 2
        // bitmap held and ends with handle 0.
        EXPECT_EQ(b->Native(), 0) << c.what;
    }

    EXPECT_EQ(b->CreateFromGrpaphicsN(4, 4, 0), qoInvalidParameter);
    EXPECT_EQ(b->CreateFromGrpaphics(4, 4, nullptr), qoInvalidParameter);
    EXPECT_EQ(b->CreateFromStream(nullptr), qoInvalidParameter);
    EXPECT_EQ(b->CreateFromBytes(byteArray({})), qoInvalidParameter);
    EXPECT_EQ(b->Native(), 0);
}

TEST_F(WrapperTest, BitmapCopiesAreNewBitmapsEvenWhenTheyFail)
{
    auto b = bitmap(30, 30);
    fillPattern(*b, 30, 30);

    Ref<cBitmap> clone = b->Clone();
    EXPECT_TRUE(clone->IsAvailable());
    // A different handle shows that the clone has an image of its own, unlike CreateFromImage,
    // which shares one.
    EXPECT_NE(clone->Native(), b->Native());
    EXPECT_EQ(pixel(*clone, 3, 4), patternAt(3, 4));

    // The four numbers are left, top, right and bottom here: 11 − 1 = 10 wide and 22 − 2 = 20
    // high. The last pixel (9, 19) therefore comes from (10, 21) in the source.
    Ref<cBitmap> part = b->CloneRectN({1, 2, 11, 22}, Variant(qoGpPFormat32bppARGB));
    ASSERT_EQ(part->GetLastStatus(), qoOk);
    EXPECT_EQ(part->Image()->GetWidth(), 10) << "edge form: right − left";
    EXPECT_EQ(part->Image()->GetHeight(), 20);
    EXPECT_EQ(pixel(*part, 0, 0), patternAt(1, 2));
    EXPECT_EQ(pixel(*part, 9, 19), patternAt(10, 21));

    // 2.4 rounds to 2 and 3.6 to 4. With no format given the copy is 24-bit, and the pattern still
    // compares equal because its alpha is 0xFF throughout.
    auto rf = makeRef<cRectF>();
    rf->Create(2.4f, 3.6f, 5, 6);
    Ref<cBitmap> partF = b->CloneRectF(rf);
    EXPECT_EQ(partF->Image()->GetPixelFormat(), qoGpPFormat24bppRGB);
    EXPECT_EQ(pixel(*partF, 0, 0), patternAt(2, 4)) << "singles round to the nearest pixel";

    BitmapData data;
    // The same four numbers now mean x, y, width and height, so the lock covers 11 × 22 pixels
    // from (1, 2). Mixing up the two forms gives a wrong size without an error.
    b->LockBitsN({1, 2, 11, 22}, qoGpImgLockModeRead, qoGpPFormat32bppARGB, data);
    ASSERT_EQ(b->GetLastStatus(), qoOk);
    EXPECT_EQ(data.Width, 11) << "origin-size form";
    EXPECT_EQ(data.Height, 22);
    ASSERT_NE(data.Scan0, nullptr);
    // Scan0 points at the first pixel of the locked area, not of the bitmap.
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(data.Scan0), patternAt(1, 2));
    EXPECT_EQ(b->UnlockBits(data), qoOk);
    // Unlocking sets the pointer to null, so pixels must be read before UnlockBits.
    EXPECT_EQ(data.Scan0, nullptr);

    // A failed copy returns a bitmap object, not null. Callers have to look at the status, which
    // is set on the copy, on its image and on the source.
    Ref<cBitmap> none = b->CloneRect(nullptr);
    EXPECT_EQ(none->GetLastStatus(), qoInvalidParameter);
    EXPECT_EQ(none->Image()->GetLastStatus(), qoInvalidParameter);
    EXPECT_EQ(none->Native(), 0);
    EXPECT_EQ(b->GetLastStatus(), qoInvalidParameter) << "the source keeps the status too";
    b->LockBits(nullptr, qoGpImgLockModeRead, qoGpPFormat32bppARGB, data);
    EXPECT_EQ(b->GetLastStatus(), qoInvalidParameter);

    cBitmap empty;
    // With nothing to copy, the clone reports an invalid parameter rather than the not-initialized
    // status of a new bitmap.
    Ref<cBitmap> emptyClone = empty.Clone();
    EXPECT_EQ(emptyClone->GetLastStatus(), qoInvalidParameter);
    EXPECT_EQ(emptyClone->Native(), 0);

    // The callback would set the flag if it ran. The thumbnail must be made without calling it.
    bool called = false;
    Ref<cBitmap> thumb = b->GetThumbnailBitmap(5, 5, [&] { return called = true; });
    EXPECT_EQ(thumb->Image()->GetWidth(), 5);
    EXPECT_FALSE(called);
}

TEST_F(WrapperTest, BitmapPixels)
{
    auto b = bitmap(4, 3);
    auto c = makeRef<cColor>();
    c->CreateFromARGB(0x80, 0x10, 0x20, 0x30);
    EXPECT_EQ(b->SetPixel(1, 1, c), qoOk);
    Ref<cColor> back = b->GetPixel(1, 1);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Value(), c->Value()) << "straight ARGB comes back exactly";

    struct Case {
        int x, y;
    };
    // The first positions outside a 4 × 3 bitmap on the right and at the bottom, and one left of
    // it. GetPixel returns null there and GetPixelN returns 0, which is also the value of
    // transparent black, so only the status tells the two apart.
    for (const Case p : {Case{4, 0}, Case{0, 3}, Case{-1, 0}}) {
        EXPECT_FALSE(b->GetPixel(p.x, p.y)) << p.x << "," << p.y;
        EXPECT_EQ(b->GetLastStatus(), qoInvalidParameter);
        EXPECT_EQ(b->GetPixelN(p.x, p.y), 0);
    }
    EXPECT_EQ(b->SetPixel(0, 0, nullptr), qoInvalidParameter);
    EXPECT_EQ(b->GetHBITMAP(nullptr), 0);
    EXPECT_EQ(b->GetLastStatus(), qoInvalidParameter);
}

TEST_F(WrapperTest, CreateFromImageSharesTheImageUntilTheLastDispose)
{
    // Switched on before the bitmaps are made, so that their objects are counted.
    LetMemoryMgrOnOff(true);
    // Both orders of disposal are tried, since neither holder may free the image while the other
    // still uses it.
    for (bool bitmapFirst : {true, false}) {
        SCOPED_TRACE(bitmapFirst);
        auto source = bitmap(3, 3);
        fillPattern(*source, 3, 3);
        Ref<cImage> image = source->Image();
        source = nullptr;  // the image lives on in its own wrapper
        const int32_t h = image->Native();
        ASSERT_TRUE(isLive(h));

        cBitmap shared;
        EXPECT_EQ(shared.CreateFromImage(image), qoOk);
        // The same handle, not a copy: the pixels written through source are read through shared.
        EXPECT_EQ(shared.Native(), h);
        EXPECT_EQ(pixel(shared, 2, 1), patternAt(2, 1));
        EXPECT_EQ(MemoryMgrGetCount(), 1) << "one object, one entry";

        if (bitmapFirst) {
            shared.Dispose();
            EXPECT_TRUE(isLive(h));
            EXPECT_EQ(image->GetWidth(), 3);
            image->Dispose();
        } else {
            image->Dispose();
            EXPECT_TRUE(isLive(h));
            EXPECT_EQ(pixel(shared, 2, 1), patternAt(2, 1));
            shared.Dispose();
        }
        EXPECT_FALSE(isLive(h)) << "freed once, with the last share";
        EXPECT_EQ(MemoryMgrGetCount(), 0);
        // After Dispose the bitmap reports the same status as one that never held an image.
        EXPECT_EQ(shared.GetLastStatus(), qoGdiplusNotInitialized);
    }
    cBitmap b;
    EXPECT_EQ(b.CreateFromImage(nullptr), qoInvalidParameter);
}

TEST_F(WrapperTest, ClearMaskOrInvertOnDirectFormats)
{
    struct Case {
        const char* what;
        int32_t format;
        bool invert;
        Variant mask, alpha;
        uint32_t before, after;
    };
    // Inverting flips the three colour bytes and leaves alpha: 0x40102030 becomes 0x40EFDFCF.
    // Masking gives a new alpha to pixels whose lower 24 bits equal the mask's, so 0x00FFFFFF also
    // matches opaque white. Left out, the mask is black and the new alpha 0. A 24-bit pixel has no
    // alpha to change.
    const Case cases[] = {
        {"invert red to cyan", qoGpPFormat32bppARGB, true, Variant::missing(), Variant::missing(), 0xFFFF0000u,
         0xFF00FFFFu},
        {"invert keeps alpha", qoGpPFormat32bppARGB, true, Variant::missing(), Variant::missing(), 0x40102030u,
         0x40EFDFCFu},
        {"white loses its alpha", qoGpPFormat32bppARGB, false, Variant(-1), Variant(uint8_t(0)), 0x80FFFFFFu,
         0x00FFFFFFu},
        {"other colours keep theirs", qoGpPFormat32bppARGB, false, Variant(-1), Variant(uint8_t(0)), 0xFFFFFFFEu,
         0xFFFFFFFEu},
        {"black by default", qoGpPFormat32bppARGB, false, Variant::missing(), Variant::missing(), 0xFF000000u,
         0x00000000u},
        {"the mask's alpha plays no part", qoGpPFormat32bppARGB, false, Variant(0x00FFFFFF), Variant(uint8_t(7)),
         0xFFFFFFFFu, 0x07FFFFFFu},
        {"24-bit: nothing to mask", qoGpPFormat24bppRGB, false, Variant(-1), Variant(uint8_t(0)), 0xFFFFFFFFu,
         0xFFFFFFFFu},
        {"32-bit RGB inverts", qoGpPFormat32bppRGB, true, Variant::missing(), Variant::missing(), 0xFF123456u,
         0xFFEDCBA9u},
    };
    for (const Case& c : cases) {
        auto b = bitmap(3, 2, c.format);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) b->SetPixelN(x, y, int32_t(c.before));
        b->ClearMaskOrInvert(c.invert, c.mask, c.alpha);
        EXPECT_EQ(b->GetLastStatus(), qoOk) << c.what;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(pixel(*b, x, y), c.after) << c.what << " at " << x << "," << y;
    }

    // Twice restores; an earlier failed call does not stop it.
    auto b = bitmap(5, 5);
    fillPattern(*b, 5, 5);
    // Outside the 5 × 5 bitmap on purpose, to leave a failed status behind before the inversion.
    b->GetPixel(9, 9);
    ASSERT_EQ(b->GetLastStatus(), qoInvalidParameter);
    b->ClearMaskOrInvert(true);
    // Inverting is an exclusive or with 0x00FFFFFF, which is why a second pass brings the old
    // colours back.
    EXPECT_EQ(pixel(*b, 4, 4), patternAt(4, 4) ^ 0x00FFFFFFu);
    b->ClearMaskOrInvert(true);
    EXPECT_EQ(pixel(*b, 4, 4), patternAt(4, 4));

    cBitmap empty;
    empty.ClearMaskOrInvert(true);
    EXPECT_EQ(empty.GetLastStatus(), qoGdiplusNotInitialized) << "nothing held: nothing done";
}

TEST_F(WrapperTest, ClearMaskOrInvertWalksOddWidthRowsByStride)
{
    // 24-bit rows of 5 pixels are 15 bytes padded to 16: every pixel of every
    // row must be inverted once, and rows must not drift.
    for (int width : {1, 3, 5, 7}) {
        // The widths give 3, 9, 15 and 21 bytes a row, padded to 4, 12, 16 and 24, so one or three
        // padding bytes must be skipped at the end of each row.
        auto b = bitmap(width, 4, qoGpPFormat24bppRGB);
        fillPattern(*b, width, 4);
        b->ClearMaskOrInvert(true);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < width; ++x)
                EXPECT_EQ(pixel(*b, x, y), patternAt(x, y) ^ 0x00FFFFFFu) << width << ": " << x << "," << y;
    }
}

TEST_F(WrapperTest, ClearMaskOrInvertOnPalettes)
{
    // In an indexed format the colours are in the palette, so the operation changes palette
    // entries. No pixel is set here.
    auto b = bitmap(2, 2, qoGpPFormat8bppIndexed);
    const Ref<cImage> image = b->Image();
    ColorPalette p;
    p.Count = 4;
    p.Entries[0] = 0x00000000;
    p.Entries[1] = int32_t(0xFF000000u);
    p.Entries[2] = int32_t(0x80102030u);
    p.Entries[3] = 0x00FFFFFF;
    ASSERT_EQ(image->SetPalette(p), qoOk);
    // GetPalette has to be told the size, so it is asked for once the four entries are set.
    const int32_t size = image->GetPaletteSize();

    // Here the whole entry is compared, alpha included: opaque black at index 1 stays, although
    // the direct formats would clear it. The matching entry 0x00000000 becomes 0x00FFFFFF.
    b->ClearMaskOrInvert(false);
    ColorPalette after = image->GetPalette(size);
    EXPECT_EQ(uint32_t(after.Entries[0]), 0x00FFFFFFu) << "only transparent black matches the default mask";
    EXPECT_EQ(uint32_t(after.Entries[1]), 0xFF000000u);
    EXPECT_EQ(uint32_t(after.Entries[2]), 0x80102030u);

    // Works on the palette left by the masking call above, not on the one first set.
    b->ClearMaskOrInvert(true);
    after = image->GetPalette(size);
    EXPECT_EQ(uint32_t(after.Entries[1]), 0xFFFFFFFFu);
    EXPECT_EQ(uint32_t(after.Entries[2]), 0x80EFDFCFu) << "alpha kept";
    EXPECT_EQ(uint32_t(after.Entries[3]), 0x00000000u);
}
