// Pictures on the GDI surface: surfaces made from pictures and decoded
// files, picture copies and exports, the GDI picture class and its
// factories, the label bag and the standard font.

#include "../platform/MetafileWriter.h"
#include "MemoryGrowth.h"
#include "PictureFiles.h"
#include "WrapperTestSupport.h"
#include "paintwell/gdi/cGDIBitmap.h"
#include "paintwell/gdi/cGDIGraphics.h"
#include "paintwell/gdi/cLabel.h"
#include "paintwell/gdiplus/cImage.h"
#include "paintwell/global/cGDIPlusGlobal.h"
#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"
#include "platform/StdFont.h"
#include "platform/graphics/Gdi.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

using namespace paintwell;
using pw::Picture;
using pw::Ref;
using pw::Variant;

namespace {

int32_t colorRef(QRgb c) { return qRed(c) | qGreen(c) << 8 | qBlue(c) << 16; }

// A picture whose every pixel differs: red x, green y, blue 7.
QImage numbered(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x, y, 7));
    return image;
}

using testsupport::encoded;
using testsupport::kTinyGif;

Variant bytesVariant(const QByteArray& bytes) { return Variant(pw::Array::fromBytes(bytes)); }

class GdiPictureTest : public WrapperTest {
protected:
    cGDIPlusGlobal g;
    QTemporaryDir dir;
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
    Ref<cGDIGraphics> surface(int w, int h, int32_t color)
    {
        auto s = g.NewcGDIGraphicsFromSize2(w, h);
        s->Clear(color);
        return s;
    }
};

}  // namespace

TEST_F(GdiPictureTest, SurfacesFromPicturesShowThePictureOrItsPart)
{
    const Ref<Picture> pic = Picture::fromImage(numbered(40, 30));
    auto whole = g.NewcGDIGraphicsFromImage(pic);
    EXPECT_EQ(whole->GetLastStatus(), 0);
    EXPECT_EQ(whole->SurfaceKind(), 2);
    EXPECT_EQ(whole->Width(), 40);
    EXPECT_EQ(whole->Height(), 30);
    EXPECT_EQ(whole->GetPixel(39, 29), colorRef(qRgb(39, 29, 7)));
    auto part = g.NewcGDIGraphicsFromImage(pic, 10, 5, 20, 20);
    EXPECT_EQ(part->GetLastStatus(), 0);
    EXPECT_EQ(part->Width(), 20);
    EXPECT_EQ(part->GetPixel(0, 0), colorRef(qRgb(10, 5, 7)));
    EXPECT_EQ(part->GetPixel(19, 19), colorRef(qRgb(29, 24, 7)));
    EXPECT_EQ(g.NewcGDIGraphicsFromImage(nullptr)->GetLastStatus(), 1);
    EXPECT_EQ(g.NewcGDIGraphicsFromImage(Picture::fromImage(QImage()))->GetLastStatus(), 1) << "no handle";

    // An icon is no bitmap: the surface is made at the icon's size (or the
    // size asked for) and left as made.
    const Ref<Picture> icon = Picture::load(encoded(numbered(16, 16), "ICO"));
    ASSERT_TRUE(icon);
    auto iconSurface = g.NewcGDIGraphicsFromImage(icon);
    EXPECT_EQ(iconSurface->GetLastStatus(), 0);
    EXPECT_EQ(iconSurface->Width(), 16);
    EXPECT_EQ(iconSurface->Height(), 16);
    EXPECT_EQ(iconSurface->GetPixel(15, 15), 0) << "nothing drawn";
    auto iconPart = g.NewcGDIGraphicsFromImage(icon, 0, 0, 20, 8);
    EXPECT_EQ(iconPart->GetLastStatus(), 0);
    EXPECT_EQ(iconPart->Width(), 20);
    EXPECT_EQ(iconPart->Height(), 8);

    auto copy = g.NewcGDIGraphicsImage2(pic);
    EXPECT_EQ(copy->GetLastStatus(), 0);
    EXPECT_TRUE(copy->IsDIBMode());
    EXPECT_EQ(copy->GetPixel(3, 2), colorRef(qRgb(3, 2, 7)));
    EXPECT_EQ(g.NewcGDIGraphicsImage2(nullptr)->GetLastStatus(), 1);
}

TEST_F(GdiPictureTest, DecodedFilesGiveDibModeWithTheirAlphaBottomUp)
{
    QImage png(3, 2, QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) png.setPixel(x, y, qRgba(10 * x, 100 + y, 200, 40 + 50 * x + 100 * y));
    const QByteArray bytes = encoded(png, "PNG");
    const QString path = write("alpha.png", bytes);

    auto fromFile = g.NewcGDIGraphicsFromFile2(path);
    cGDIGraphics fromStream;
    fromStream.CreateFromStream2(pw::makeRef<pw::SystemStream>(bytes));
    for (cGDIGraphics* s : {fromFile.get(), &fromStream}) {
        ASSERT_EQ(s->GetLastStatus(), 0);
        EXPECT_TRUE(s->IsDIBMode());
        EXPECT_EQ(s->Info().width, 3);
        EXPECT_EQ(s->Info().height, 2);
        EXPECT_EQ(s->Info().stride, 12);
        EXPECT_EQ(s->Info().byteSize, 24);
        EXPECT_EQ(s->Info().bitsPerPixel, 32);
        {
            const pw::gdi::DibView rows = s->DibRows();
            for (int r = 0; r < 2; ++r)
                for (int x = 0; x < 3; ++x) {
                    const QRgb want = png.pixel(x, 1 - r);  // row 0 is the bottom row
                    const uchar* p = rows.row(r) + 4 * x;
                    EXPECT_EQ(p[0], qBlue(want));
                    EXPECT_EQ(p[1], qGreen(want));
                    EXPECT_EQ(p[2], qRed(want));
                    EXPECT_EQ(p[3], qAlpha(want)) << "straight alpha in the fourth byte";
                }
        }
        EXPECT_EQ(s->GetPixel(2, 1), colorRef(png.pixel(2, 1)));
    }

    cGDIGraphics missing;
    EXPECT_EQ(missing.CreateFromFile2(dir.filePath("none.png")), 10);
    EXPECT_FALSE(missing.IsDIBMode());
    EXPECT_EQ(missing.Native(), 0);
    EXPECT_NE(missing.CreateFromFile2(dir.path()), 0) << "a folder";
    EXPECT_EQ(missing.CreateFromFile2(""), 1);
    EXPECT_EQ(missing.CreateFromStream2(nullptr), 1);
    EXPECT_EQ(missing.CreateFromStream2(pw::makeRef<pw::SystemStream>(QByteArray("junk"))), 13);
    EXPECT_FALSE(missing.IsDIBMode());
}

TEST_F(GdiPictureTest, PictureCopiesFollowTheirMask)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 255));
    image.setPixel(5, 5, qRgb(255, 255, 255));
    image.setPixel(6, 6, qRgb(0, 0, 0));
    image.setPixel(7, 7, qRgb(0, 200, 0));
    const Ref<Picture> pic = Picture::fromImage(image);
    const int32_t navy = 0x800000;
    struct Case {
        const char* what;
        Variant mask;
        std::vector<std::pair<QPoint, int32_t>> probes;  // destination pixels at an offset of (2, 3)
    } cases[] = {
        {"opaque",
         Variant::missing(),
         {{{2, 3}, 0xFF00FF}, {{17, 18}, 0xFF00FF}, {{18, 19}, navy}, {{7, 8}, 0xFFFFFF}, {{1, 3}, navy}}},
        {"keyed on (0, 0)", Variant(-2), {{{2, 3}, navy}, {{7, 8}, 0xFFFFFF}, {{9, 10}, 0x00C800}}},
        {"white left out", Variant(0xFFFFFF), {{{2, 3}, 0xFF00FF}, {{7, 8}, navy}, {{8, 9}, 0}}},
    };
    for (const Case& c : cases) {
        auto s = surface(20, 20, navy);
        EXPECT_EQ(s->DrawImage(pic, 2, 3, Variant::missing(), Variant::missing(), Variant::missing(),
                               Variant::missing(), c.mask),
                  0);
        for (auto [p, want] : c.probes) EXPECT_EQ(s->GetPixel(p.x(), p.y()), want) << c.what << " " << p.x();
    }
    auto bitmap = g.NewcGDIBitmapFromPicture(pic);
    auto s = surface(20, 20, navy);
    EXPECT_EQ(s->DrawBitmap(bitmap, 0, 0), 0);
    EXPECT_EQ(s->GetPixel(6, 6), navy) << "without a mask black is left out";
    EXPECT_EQ(s->GetPixel(5, 5), 0xFFFFFF);
    EXPECT_EQ(s->DrawBitmap(nullptr, 0, 0), 1);
    EXPECT_EQ(s->DrawBitmap(pw::makeRef<cGDIBitmap>(), 0, 0), 1);

    // An icon draws nothing; a surface not created is left as it is.
    const Ref<Picture> icon = Picture::load(encoded(image, "ICO"));
    ASSERT_TRUE(icon);
    s->Clear(navy);
    EXPECT_EQ(s->DrawImage(icon, 0, 0), 0);
    EXPECT_EQ(s->GetPixel(2, 3), navy);
    cGDIGraphics notCreated;
    EXPECT_EQ(notCreated.DrawImage(pic, 0, 0), 2);
    EXPECT_EQ(notCreated.DrawBitmapHandle(int32_t(pic->handle()), 0, 0, -1, -1, 0, 0, -1, 0), 2);
    EXPECT_EQ(notCreated.GetLastStatus(), 2);
    EXPECT_EQ(s->DrawImage(nullptr, 0, 0), 1);
    EXPECT_EQ(s->DrawBitmapHandle(0, 0, 0, -1, -1, 0, 0, -1, 0), 1);
    EXPECT_EQ(s->DrawBitmapHandle(s->Native(), 0, 0, -1, -1, 0, 0, -1, 0), 1) << "a DC is no bitmap";
    s->SetPixel(99, 99, 0);
    EXPECT_EQ(s->DrawBitmapHandle(int32_t(pic->handle()), 0, 0, -1, -1, 0, 0, -1, 0), 0)
        << "a failed last operation does not block drawing";
    EXPECT_EQ(s->GetPixel(0, 0), 0xFF00FF);
}

TEST_F(GdiPictureTest, CopiesReachingPastEitherImageChangeOnlyPixelsInBoth)
{
    const Ref<Picture> pic = Picture::fromImage(numbered(8, 8));
    const struct {
        int x, y, w, h, xs, ys;
    } cases[] = {{-4, -4, -1, -1, 0, 0}, {6, 6, 100, 100, 0, 0},         {0, 0, 50, 50, 5, 5},
                 {0, 0, 8, 8, -6, -6},   {INT32_MAX - 2, 0, 8, 8, 0, 0}, {0, 0, 8, 8, INT32_MAX - 1, INT32_MIN + 1}};
    for (const auto& c : cases) {
        auto s = surface(10, 10, 0x0000FF);
        EXPECT_EQ(s->DrawImage(pic, c.x, c.y, c.w, c.h, c.xs, c.ys), 0);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                const int64_t sx = int64_t(x) - c.x + c.xs, sy = int64_t(y) - c.y + c.ys;
                const int64_t w = c.w < 0 ? 8 : c.w, h = c.h < 0 ? 8 : c.h;
                const bool inside = x - int64_t(c.x) >= 0 && x - int64_t(c.x) < w && y - int64_t(c.y) >= 0 &&
                                    y - int64_t(c.y) < h && sx >= 0 && sx < 8 && sy >= 0 && sy < 8;
                const int32_t want = inside ? colorRef(qRgb(int(sx), int(sy), 7)) : 0x0000FF;
                ASSERT_EQ(s->GetPixel(x, y), want) << c.x << "," << c.y << " at " << x << "," << y;
            }
    }
}

TEST_F(GdiPictureTest, GetPictureCopiesFromItsOffsetAtTheFullSize)
{
    auto s = g.NewcGDIGraphicsFromImage(Picture::fromImage(numbered(100, 50)));
    const Ref<Picture> whole = s->GetPicture();
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->image().size(), QSize(100, 50));
    EXPECT_EQ(whole->image().pixel(99, 49), qRgb(99, 49, 7));
    const Ref<Picture> offset = s->GetPicture(10, 10);
    ASSERT_TRUE(offset);
    EXPECT_EQ(offset->image().size(), QSize(100, 50));
    EXPECT_EQ(offset->image().pixel(0, 0), qRgb(10, 10, 7));
    EXPECT_EQ(offset->image().pixel(89, 39), qRgb(99, 49, 7));
    EXPECT_EQ(offset->image().pixel(95, 45), qRgb(0, 0, 0)) << "outside the surface: black";
    pw::gdi::BitmapInfo info;
    ASSERT_TRUE(pw::gdi::getObject(offset->handle(), info));
    EXPECT_EQ(info.width, 100);
    s->Dispose();
    EXPECT_EQ(offset->image().pixel(0, 0), qRgb(10, 10, 7)) << "the picture keeps its copy";

    cGDIGraphics notCreated;
    EXPECT_FALSE(notCreated.GetPicture());
    EXPECT_EQ(notCreated.GetLastStatus(), 1);
}

TEST_F(GdiPictureTest, BitmapsLoadByNameAndFromBytes)
{
    QImage withAlpha(5, 4, QImage::Format_ARGB32);
    withAlpha.fill(qRgba(0, 0, 255, 100));
    const QByteArray jpg = encoded(numbered(6, 3), "JPG");
    const QString png = write("a.PNG", encoded(withAlpha, "PNG"));
    const QString jpeg = write("b.jpg", jpg);

    auto fromPng = g.NewcGDIBitmapFromFile(png);
    EXPECT_EQ(fromPng->GetLastStatus(), 0);
    EXPECT_EQ(fromPng->Width(), 5);
    EXPECT_FALSE(fromPng->Native()->image().hasAlphaChannel()) << "decoded into a surface, alpha dropped";
    EXPECT_TRUE(fromPng->Native()->fileBytes().startsWith("BM"));
    auto fromJpg = g.NewcGDIBitmapFromFile(jpeg);
    EXPECT_EQ(fromJpg->GetLastStatus(), 0);
    EXPECT_EQ(fromJpg->Native()->fileBytes(), jpg) << "the picture loader keeps the file";
    EXPECT_EQ(fromJpg->Height(), 3);

    for (const QString& bad : {dir.filePath("missing.bmp"), dir.path(), QString()}) {
        auto missing = g.NewcGDIBitmapFromFile(bad);
        EXPECT_EQ(missing->GetLastStatus(), 1) << bad.toStdString();
        EXPECT_FALSE(missing->IsAvailable());
        EXPECT_EQ(missing->Width(), 0);
    }
    EXPECT_EQ(g.NewcGDIBitmapFromFile(dir.filePath("missing.png"))->GetLastStatus(), 10);

    auto gif = g.NewcGDIBitmapFromBytes(bytesVariant(kTinyGif));
    EXPECT_EQ(gif->GetLastStatus(), 0);
    EXPECT_EQ(gif->Width(), 1);
    auto icon = g.NewcGDIBitmapFromBytes2(bytesVariant(encoded(numbered(3, 3), "ICO")));
    EXPECT_EQ(icon->GetLastStatus(), 0);
    EXPECT_EQ(icon->Native()->kind(), Picture::Icon);
    cGDIBitmap raw;
    EXPECT_EQ(raw.CreateFromBytes2(bytesVariant(jpg)), 0);
    EXPECT_EQ(raw.Width(), 6);
    for (const Variant& none : {Variant(pw::Array(pw::vt::Byte)), Variant::missing(), Variant(5)}) {
        EXPECT_EQ(g.NewcGDIBitmapFromBytes(none)->GetLastStatus(), 1);
        EXPECT_EQ(g.NewcGDIBitmapFromBytes2(none)->GetLastStatus(), 1);
        EXPECT_EQ(raw.CreateFromBytes2(none), 1);
    }
    EXPECT_EQ(g.NewcGDIBitmapFromBytes(bytesVariant("not a picture"))->GetLastStatus(), 1);
}

TEST_F(GdiPictureTest, SavedBytesLoadBackWithTheSamePixels)
{
    auto bitmap = g.NewcGDIBitmapFromPicture(Picture::fromImage(numbered(12, 9)));
    Variant jpeg;
    EXPECT_TRUE(bitmap->SaveToBytes(jpeg, 1, 80));
    EXPECT_TRUE(jpeg.toBytes().startsWith("\xFF\xD8"));
    Variant form;
    EXPECT_TRUE(bitmap->SaveToBytes(form, 0));
    const QByteArray bytes = form.toBytes();
    ASSERT_GT(bytes.size(), 8);
    EXPECT_EQ(bytes.left(4), QByteArray("\x6C\x74\x00\x00", 4));
    EXPECT_EQ(qFromLittleEndian<uint32_t>(bytes.constData() + 4), uint32_t(bytes.size() - 8));

    auto fromStream = g.NewcGDIBitmapFromStream(pw::makeRef<pw::SystemStream>(bytes));
    auto fromFile = g.NewcGDIBitmapFromBytes(bytesVariant(bytes.mid(8)));
    for (cGDIBitmap* back : {fromStream.get(), fromFile.get()}) {
        ASSERT_EQ(back->GetLastStatus(), 0);
        EXPECT_EQ(back->Width(), 12);
        for (auto [x, y] : {std::pair{0, 0}, {11, 8}, {5, 4}}) EXPECT_EQ(back->GetPixel(x, y), colorRef(qRgb(x, y, 7)));
    }
    EXPECT_EQ(g.NewcGDIBitmapFromStream(pw::makeRef<pw::SystemStream>(bytes.left(20)))->GetLastStatus(), 1);
    EXPECT_EQ(g.NewcGDIBitmapFromStream(nullptr)->GetLastStatus(), 1);
    auto plus = g.NewcGDIBitmapFromStreamPlus(pw::makeRef<pw::SystemStream>(jpeg.toBytes()));
    EXPECT_EQ(plus->GetLastStatus(), 0);
    EXPECT_EQ(plus->Height(), 9);

    // Files: BMP written whole, a failed save reported, not raised.
    EXPECT_TRUE(bitmap->SaveToFile(dir.filePath("out.bmp"), 0));
    EXPECT_EQ(g.NewcGDIBitmapFromFile(dir.filePath("out.bmp"))->GetPixel(11, 8), colorRef(qRgb(11, 8, 7)));
    EXPECT_TRUE(bitmap->SaveToFile(dir.filePath("out.png"), 3));
    EXPECT_EQ(g.NewcGDIBitmapFromFile(dir.filePath("out.png"))->Width(), 12);
    EXPECT_FALSE(bitmap->SaveToFile(dir.filePath("no/such/folder.bmp"), 0));
    EXPECT_EQ(bitmap->GetLastStatus(), 1);
    EXPECT_FALSE(cGDIBitmap().SaveToFile(dir.filePath("empty.bmp"), 0));
    Variant none;
    EXPECT_FALSE(cGDIBitmap().SaveToBytes(none, 0));
    EXPECT_EQ(none.toBytes().size(), 0);
}

TEST_F(GdiPictureTest, CutsThumbnailsAndTheCommonInterface)
{
    const Ref<Picture> pic = Picture::fromImage(numbered(40, 30));
    auto shared = g.NewcGDIBitmapFromPicture(pic, 0, 0, -1, -1);
    EXPECT_EQ(shared->Native(), pic);
    auto cut = g.NewcGDIBitmapFromPicture(pic, 5, 5, 10, 10);
    EXPECT_EQ(cut->GetLastStatus(), 0);
    EXPECT_NE(cut->Native(), pic);
    EXPECT_EQ(cut->Width(), 10);
    EXPECT_EQ(cut->GetPixel(0, 0), colorRef(qRgb(5, 5, 7)));
    EXPECT_EQ(g.NewcGDIBitmapFromPicture(nullptr)->GetLastStatus(), 1);

    auto wide = g.NewcGDIBitmapFromPicture(Picture::fromImage(numbered(400, 200)));
    auto thumb = wide->GetThumbnailImage(100, 100);
    EXPECT_EQ(thumb->GetLastStatus(), 0);
    EXPECT_EQ(thumb->Width(), 100);
    EXPECT_EQ(thumb->Height(), 100);
    EXPECT_NEAR(thumb->GetPixel(50, 99) >> 8 & 0xFF, 199, 4) << "squeezed: the bottom row reaches the bottom";
    auto clone = shared->CloneSize(0, 0, 10, 10, Variant(int32_t(2498570)));
    EXPECT_EQ(clone->Width(), 10);
    EXPECT_EQ(clone->GetPixel(9, 9), colorRef(qRgb(9, 9, 7)));
    EXPECT_FALSE(shared->Clone());
    EXPECT_EQ(shared->SetPixel(0, 0, Variant(0xFF)), 0);
    EXPECT_EQ(shared->GetPixel(0, 0), colorRef(qRgb(0, 0, 7)));

    auto fromSurface = g.NewcGDIBitmapFromGrpaphics(g.NewcGDIGraphicsFromImage(pic));
    EXPECT_EQ(fromSurface->GetPixel(39, 29), colorRef(qRgb(39, 29, 7)));
    EXPECT_EQ(g.NewcGDIBitmapFromGrpaphics(pw::makeRef<cGDIGraphics>())->GetLastStatus(), 1);

    const QString path = write("c.bmp", encoded(numbered(4, 4), "BMP"));
    const Ref<IImage> gdiImage = g.NewImageFromFile(path, false);
    ASSERT_TRUE(gdiImage);
    EXPECT_TRUE(pw::refCast<cGDIBitmap>(gdiImage));
    EXPECT_EQ(gdiImage->IImage_Version(), 0);
    EXPECT_EQ(gdiImage->IImage_Width(), 4);
    EXPECT_FALSE(g.NewImageFromFile("", false)->IImage_IsAvailable());
    const Ref<IImage> plusImage = g.NewImageFromFile(path, true);
    EXPECT_EQ(plusImage->IImage_Version(), 1);
    const Ref<IImage> fromBytes = g.NewImageFromBytes(bytesVariant(kTinyGif), false);
    EXPECT_TRUE(pw::refCast<cGDIBitmap>(fromBytes));
    EXPECT_TRUE(fromBytes->IImage_IsAvailable());
    EXPECT_EQ(gdiImage->IImage_GetThumbnailImage(2, 2)->IImage_Width(), 2);
}

// A metafile picture's thumbnail is the picture played at the thumbnail's
// size on white, as its bitmap is, never drawn at its own size first (a
// frame claiming 16384 × 16384 pixels: a gigabyte).
TEST_F(GdiPictureTest, AMetafilesThumbnailIsPlayedAtItsSize)
{
    const Ref<Picture> pic = Picture::load(metafiletest::claimedGiantEmf());
    ASSERT_TRUE(pic);
    auto metafile = g.NewcGDIBitmapFromPicture(pic);
    EXPECT_EQ(metafile->Width(), metafiletest::kClaimedSide);
    const testsupport::MemoryGrowth growth;
    auto thumb = metafile->GetThumbnailImage(64, 32);
    ASSERT_EQ(thumb->GetLastStatus(), 0);
    EXPECT_EQ(thumb->Width(), 64);
    EXPECT_EQ(thumb->GetPixel(16, 8), colorRef(qRgb(0, 0, 255)));
    EXPECT_EQ(thumb->GetPixel(48, 24), colorRef(qRgb(255, 0, 0)));
    EXPECT_EQ(thumb->GetPixel(48, 8), colorRef(qRgb(255, 255, 255))) << "on white";
    EXPECT_TRUE(growth.under(qint64(32) << 20));
}

TEST_F(GdiPictureTest, PicturesFreeTheirHandlesAndMembersLeaveNoHandleBehind)
{
    const size_t before = pw::gfx::HandleTable::instance().liveCount();
    {
        auto bitmap = g.NewcGDIBitmapFromPicture(Picture::fromImage(numbered(20, 20)), 2, 2, 8, 8);
        auto s = surface(20, 20, 0);
        s->DrawBitmap(bitmap, 0, 0, -1, -1, 0, 0, -2);
        bitmap->GetThumbnailImage(4, 4);
        bitmap->CloneSize(0, 0, 3, 3);
        Variant out;
        bitmap->SaveToBytes(out, 1);
        s->GetPicture(1, 1);
    }
    EXPECT_EQ(pw::gfx::HandleTable::instance().liveCount(), before);
}

TEST(Label, DefaultsCopiesAndSharedFonts)
{
    cLabel label;
    EXPECT_EQ(label.Caption(), QStringLiteral("标题"));
    EXPECT_EQ(label.Width(), 200);
    EXPECT_EQ(label.Height(), 25);
    EXPECT_EQ(label.Alignment(), 1);
    EXPECT_EQ(label.LineAlignment(), 0);
    EXPECT_EQ(label.TransparentAlpha(), 128);
    EXPECT_EQ(label.BackColor(), int32_t(0x8000000F));
    EXPECT_EQ(label.Border(), 15);
    EXPECT_TRUE(label.Enabled());
    EXPECT_EQ(label.font()->Size(), 15);
    EXPECT_TRUE(label.font()->Bold());
    EXPECT_EQ(label.font()->Name(), QStringLiteral("宋体"));
    label.LetLineAlignment(2);
    EXPECT_EQ(label.LineAlignment(), 2);
    EXPECT_EQ(label.Alignment(), 1);

    label.LetCaption("x");
    auto clone = label.Clone();
    EXPECT_EQ(clone->Caption(), "x");
    EXPECT_EQ(clone->LineAlignment(), 2);
    EXPECT_NE(clone->font(), label.font());
    clone->font()->LetSize(30);
    EXPECT_EQ(label.font()->Size(), 15);

    auto font = pw::makeRef<pw::StdFont>();
    label.LetFont(font);
    font->LetItalic(true);
    EXPECT_TRUE(label.font()->Italic());
    // Late-bound: set stores the object itself; the defaults read by name.
    auto other = pw::makeRef<cLabel>();
    pw::invoke(Ref<pw::Object>(other), "font", pw::kPropertySet, {Variant(Ref<pw::Object>(font))});
    EXPECT_EQ(other->font(), font);
    EXPECT_EQ(pw::invoke(Ref<pw::Object>(other), "Caption", pw::kPropertyGet).toString(), QStringLiteral("标题"));
}

TEST(StdFont, MadeByNameAndReadByTheStandardDispatchIds)
{
    const Ref<pw::Object> made = pw::ClassRegistry::create("StdOle.StdFont");
    const auto font = pw::refCast<pw::StdFont>(made);
    ASSERT_TRUE(font);
    font->LetSize(12);
    font->LetItalic(true);
    const struct {
        int32_t id;
        Variant want;
    } ids[] = {{0, Variant(QStringLiteral("宋体"))},
               {2, Variant(12.0)},
               {3, Variant(false)},
               {4, Variant(true)},
               {5, Variant(false)},
               {6, Variant(false)}};
    for (const auto& c : ids) {
        pw::Args none;
        const Variant got = pw::invoke(*made, c.id, pw::kPropertyGet, none);
        EXPECT_EQ(got.toString(), c.want.toString()) << "dispatch id " << c.id;
    }
    pw::Args bold{Variant(true)};
    pw::invoke(*made, 3, pw::kPropertyLet, bold);
    EXPECT_TRUE(font->Bold());
    EXPECT_NE(pw::ClassRegistry::create("StdOle.StdFont"), made) << "each creation is a new font";
}

TEST(StdFont, DefaultsCloneAndHandle)
{
    auto font = pw::makeRef<pw::StdFont>();
    EXPECT_EQ(font->Name(), QStringLiteral("宋体"));
    EXPECT_EQ(font->Size(), 9);
    EXPECT_FALSE(font->Bold());
    EXPECT_EQ(font->Weight(), 400);
    EXPECT_EQ(font->Charset(), 134);
    const size_t before = pw::gfx::HandleTable::instance().liveCount();
    {
        pw::gdi::LogFont lf;
        ASSERT_TRUE(pw::gdi::getObject(font->handle(), lf));
        EXPECT_EQ(lf, pw::gdi::defaultUiFont()) << "a new font is a new DC's";
        font->LetBold(true);
        font->LetUnderline(true);
        EXPECT_EQ(font->Weight(), 700);
        ASSERT_TRUE(pw::gdi::getObject(font->handle(), lf));
        EXPECT_EQ(lf.weight, 700);
        EXPECT_EQ(lf.underline, 1);
        auto copy = font->Clone();
        copy->LetSize(20);
        EXPECT_EQ(font->Size(), 9);
        EXPECT_TRUE(copy->Underline());
        copy->handle();
    }
    font = nullptr;
    EXPECT_EQ(pw::gfx::HandleTable::instance().liveCount(), before) << "each font frees its handle";
}
