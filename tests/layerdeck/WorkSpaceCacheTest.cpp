// The work space's bitmap cache: keys, crops, thumbnails, shared entries,
// failures that leave the cache as it was, and the picture replay through it.

#include "WorkSpaceFixture.h"

#include "paintwell/gdiplus/IImage.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace workspacetest;

namespace {

// Red x and green y: a picture whose every pixel tells where it is.
QImage ramp(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x, y, 0));
    return image;
}

class WorkSpaceCacheTest : public WorkSpaceTest {
protected:
    void SetUp() override
    {
        WorkSpaceTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        png = dir.filePath("page.png");
        bmp = dir.filePath("page.bmp");
        ASSERT_TRUE(ramp(200, 100).save(png, "PNG"));
        ASSERT_TRUE(ramp(200, 100).save(bmp, "BMP"));
    }
    QStringList keys()
    {
        QStringList out;
        for (const auto& e : ws->record().cache) out << e.key;
        return out;
    }
    static QSize sizeOf(const Ref<paintwell::IImage>& image)
    {
        return image ? QSize(image->IImage_Width(), image->IImage_Height()) : QSize();
    }

    QTemporaryDir dir;
    QString png, bmp;
};

TEST_F(WorkSpaceCacheTest, AThumbnailCachesTheWholePictureAndItself)
{
    auto thumb = ws->CacheBitmap2(png, 100, 50, 0, 0, -1, -1);
    EXPECT_EQ(sizeOf(thumb), QSize(100, 50));
    EXPECT_EQ(keys(), (QStringList{"-1,-1|0,0,-1,-1", "100,50|0,0,-1,-1"}));
    EXPECT_EQ(ws->CacheBitmap2(png, 100, 50, 0, 0, -1, -1).get(), thumb.get());
    EXPECT_EQ(keys().size(), 2);

    auto half = ws->CacheBitmap2(png, -1, 50, 0, 0, -1, -1);
    EXPECT_EQ(sizeOf(half), QSize(200, 50));
    EXPECT_EQ(keys().last(), "-1,50|0,0,-1,-1");
    EXPECT_EQ(ws->CacheBitmap2(png, -1, 50, 0, 0, -1, -1).get(), half.get());

    // An offset without both source extents is no crop: the whole picture.
    auto whole = ws->CacheBitmap(png);
    auto uncut = ws->CacheBitmap2(png, -1, -1, 10, 10, -1, 20);
    EXPECT_EQ(uncut.get(), whole.get());
    EXPECT_EQ(keys().last(), "-1,-1|10,10,-1,20");
}

TEST_F(WorkSpaceCacheTest, ACropTakesTheSourceRectangle)
{
    auto cut = ws->CacheBitmap2(png, -1, -1, 10, 20, 50, 30);
    ASSERT_EQ(sizeOf(cut), QSize(50, 30));
    auto gr = paintwell::cGDIPlusGlobal().NewcGDIGraphicsFromSize2(50, 30);
    auto plus = paintwell::cGDIPlusGlobal().NewcGraphicsFromHDC(gr->Native());
    auto layer = pw::makeRef<qoLayer>();
    layer->Init("l", 0, 0, 50, 30, false, false);
    layer->Macros()->DrawIImage(cut, 0, 0);
    layer->ReplayMacros({}, *layer->Macros(), *gr, *plus, 0, 0, {.Left = 0, .Top = 0, .Right = 50, .Bottom = 30});
    EXPECT_EQ(gr->GetPixel(0, 0), 10 + (20 << 8));
    EXPECT_EQ(gr->GetPixel(49, 29), 59 + (49 << 8));
}

TEST_F(WorkSpaceCacheTest, KindsByExtensionAndOneObjectPerPath)
{
    auto a = ws->CacheBitmap(png);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->IImage_Version(), paintwell::qoGpVGDIPlus);
    EXPECT_EQ(ws->CacheBitmap(png).get(), a.get());
    auto b = ws->CacheBitmap(bmp);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->IImage_Version(), paintwell::qoGpVGDI);
    // The file as the caller resolved it: another spelling is another file.
    const QString upper = dir.filePath("PAGE.png");
    EXPECT_FALSE(ws->CacheBitmap(upper));
    const QString ico = dir.filePath("page.ico");
    ASSERT_TRUE(ramp(16, 16).save(ico, "ICO"));
    EXPECT_FALSE(ws->CacheBitmap(ico));
    EXPECT_FALSE(ws->CacheBitmap2(ico, 8, 8, 0, 0, -1, -1));
    EXPECT_EQ(keys().size(), 2);
}

TEST_F(WorkSpaceCacheTest, FailuresGiveNoneAndLeaveTheCacheAsItWas)
{
    ws->CacheBitmap(bmp);
    const QStringList before = keys();
    const QString broken = dir.filePath("broken.png");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture at all");
    }
    struct Case {
        const char* name;
        QString file;
        int32_t w, h, sx, sy, sw, sh;
    };
    const Case cases[] = {
        {"missing", dir.filePath("missing.png"), -1, -1, 0, 0, -1, -1},
        {"missing, sized", dir.filePath("missing.png"), 10, 10, 0, 0, -1, -1},
        {"does not load", broken, -1, -1, 0, 0, -1, -1},
        {"does not load, sized", broken, 10, 10, 0, 0, -1, -1},
        {"giant thumbnail", png, 100000, 100000, 0, 0, -1, -1},
        {"giant height only", png, -1, 300000000, 0, 0, -1, -1},
        {"giant source", png, -1, -1, 0, 0, 100000, 100000},
        {"giant GDI thumbnail", bmp, 16385, 16385, 0, 0, -1, -1},
        {"the largest thumbnail", png, 2147483647, 2147483647, 0, 0, -1, -1},
        {"the largest source", png, -1, -1, 0, 0, 2147483647, 2147483647},
        {"a folder", dir.path(), -1, -1, 0, 0, -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ws->CacheBitmap2(c.file, c.w, c.h, c.sx, c.sy, c.sw, c.sh)) << c.name;
        EXPECT_EQ(keys(), before) << c.name;
    }
}

TEST_F(WorkSpaceCacheTest, DestroyEmptiesTheCacheAndHandedOutImagesStayUsable)
{
    auto thumb = ws->CacheBitmap2(png, 100, 50, 0, 0, -1, -1);
    ASSERT_TRUE(thumb);
    ws->DestroyCacheBitmaps();
    EXPECT_TRUE(keys().isEmpty());
    EXPECT_TRUE(thumb->IImage_IsAvailable());
    EXPECT_EQ(sizeOf(thumb), QSize(100, 50));
    EXPECT_NE(ws->CacheBitmap2(png, 100, 50, 0, 0, -1, -1).get(), thumb.get());  // loaded anew
}

TEST_F(WorkSpaceCacheTest, ItHoldsAFileOnceItsWholePictureIsCached)
{
    EXPECT_FALSE(ws->HoldsCachedFile(png));
    ws->CacheBitmap2(png, 100, 50, 0, 0, -1, -1);  // the whole picture comes first
    EXPECT_TRUE(ws->HoldsCachedFile(png));
    EXPECT_FALSE(ws->HoldsCachedFile(bmp));
    ws->DestroyCacheBitmaps();
    EXPECT_FALSE(ws->HoldsCachedFile(png));
}

TEST_F(WorkSpaceCacheTest, RecordedPicturesLoadThroughTheCache)
{
    auto a = ws->Layer()->AppendChild3("a", 0, 0, 200, 100);
    auto b = ws->Layer()->AppendChild3("b", 300, 0, 200, 100);
    a->Macros()->DrawImagePlusFromFile(png, 0, 0);
    b->Macros()->DrawImagePlusFromFile(png, 0, 0);
    ws->Attach(hWnd());
    EXPECT_EQ(keys(), QStringList{"-1,-1|0,0,-1,-1"});  // one entry for both layers
    EXPECT_EQ(window().pixel(30, 40), qRgb(30, 40, 0));
    EXPECT_EQ(window().pixel(330, 40), qRgb(30, 40, 0));
}

}  // namespace
