// The shared surface: GDI+ graphics on images, DCs and windows draw into
// one image through one painter, and raw reads see what was drawn.

#include "GdipTestSupport.h"

#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiBlit.h"
#include "platform/graphics/GdiDraw.h"
#include "platform/graphics/GdipDraw.h"
#include "platform/graphics/GdipGraphics.h"
#include "platform/graphics/GdipImage.h"
#include "platform/graphics/SmoothScale.h"
#include "platform/graphics/Surface.h"

#include <QPainter>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

using namespace pw;
using gdip::Status;
using gfx::Handle;

namespace {
constexpr gdip::ARGB kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

void fill(Handle graphics, gdip::ARGB colour, float x, float y, float w, float h)
{
    Handle brush = 0;
    ASSERT_EQ(gdip::createSolidFill(colour, brush), Status::Ok);
    EXPECT_EQ(gdip::fillRectangle(graphics, brush, x, y, w, h), Status::Ok);
    gdip::deleteBrush(brush);
}

gdip::ARGB pixel(Handle image, int x, int y)
{
    gdip::ARGB c = 0;
    EXPECT_EQ(gdip::bitmapGetPixel(image, x, y, c), Status::Ok);
    return c;
}

// A memory DC over a GDI bitmap, and a GDI+ bitmap sharing its pixels.
struct DcAndImage {
    Handle bitmap = gdi::createBitmap(20, 20);
    Handle dc = gdi::createCompatibleDC();
    Handle stock = gdi::selectObject(dc, bitmap);
    Handle image = 0;
    DcAndImage() { gdip::createBitmapOnGdiBitmap(bitmap, image); }
    ~DcAndImage()
    {
        gdip::disposeImage(image);
        gdi::selectObject(dc, stock);
        gdi::deleteDC(dc);
        gdi::deleteObject(bitmap);
    }
};
}  // namespace

TEST_F(GdipTest, GraphicsOnAnImageAndOnADcOverItDrawIntoTheSamePixelsInEitherOrder)
{
    for (bool imageFirst : {true, false}) {
        DcAndImage s;
        Handle onImage = 0, onDc = 0;
        ASSERT_EQ(gdip::getImageGraphicsContext(s.image, onImage), Status::Ok);
        ASSERT_EQ(gdip::createFromHDC(s.dc, onDc), Status::Ok);
        const Handle first = imageFirst ? onImage : onDc, second = imageFirst ? onDc : onImage;
        fill(first, kRed, 0, 0, 10, 10);
        fill(second, kBlue, 5, 5, 10, 10);
        fill(first, kRed, 15, 15, 5, 5);
        EXPECT_EQ(pixel(s.image, 2, 2), kRed) << imageFirst;
        EXPECT_EQ(pixel(s.image, 7, 7), kBlue) << imageFirst;
        EXPECT_EQ(pixel(s.image, 17, 17), kRed) << imageFirst;
        EXPECT_EQ(gdi::bitmapSurface(s.bitmap)->image().pixel(12, 12), kBlue) << imageFirst;
        gdip::deleteGraphics(onImage);
        gdip::deleteGraphics(onDc);
    }
}

TEST_F(GdipTest, ARawReadBetweenTwoDrawsSeesTheFirst)
{
    Handle image = 0, graphics = 0;
    ASSERT_EQ(gdip::createBitmapFromScan0(8, 8, 0, gdip::pf::k32bppARGB, {}, image), Status::Ok);
    ASSERT_EQ(gdip::getImageGraphicsContext(image, graphics), Status::Ok);
    fill(graphics, kRed, 0, 0, 4, 4);
    EXPECT_EQ(pixel(image, 1, 1), kRed);
    EXPECT_EQ(pixel(image, 6, 6), 0u);
    fill(graphics, kBlue, 4, 4, 4, 4);
    EXPECT_EQ(pixel(image, 1, 1), kRed);
    EXPECT_EQ(pixel(image, 6, 6), kBlue);
    // A write through the raw accessor is seen by the next draw's blending.
    ASSERT_EQ(gdip::bitmapSetPixel(image, 0, 7, 0xFF00FF00), Status::Ok);
    fill(graphics, 0x00FFFFFF, 0, 7, 1, 1);  // fully transparent: changes nothing
    EXPECT_EQ(pixel(image, 0, 7), 0xFF00FF00u);
    gdip::deleteGraphics(graphics);
    gdip::disposeImage(image);
}

TEST_F(GdipTest, HalfTransparentRedOnAClearedDcSurfaceIsRedOverOpaqueBlack)
{
    DcAndImage s;
    Handle graphics = 0;
    ASSERT_EQ(gdip::createFromHDC(s.dc, graphics), Status::Ok);
    fill(graphics, 0x80FF0000, 0, 0, 20, 20);
    gdip::deleteGraphics(graphics);
    const QImage& pixels = gdi::bitmapSurface(s.bitmap)->image();
    const uint8_t* bgra = pixels.constScanLine(3) + 3 * 4;
    EXPECT_EQ(bgra[0], 0);
    EXPECT_EQ(bgra[1], 0);
    EXPECT_NEAR(bgra[2], 0x80, 1);
    EXPECT_EQ(bgra[3], 0xFF);  // drawn pixels end opaque
}

TEST_F(GdipTest, AGraphicsOnAWindowDrawsIntoItsSurfaceAndInvalidatesTheArea)
{
    QImage backing(40, 30, QImage::Format_RGB32);
    backing.fill(Qt::white);
    auto surface = std::make_shared<gfx::Surface>(backing);
    std::vector<QRect> invalidated;
    gdi::registerWindow(77, {surface, [&](const QRect& r) { invalidated.push_back(r); }});
    Handle graphics = 0;
    ASSERT_EQ(gdip::createFromHWND(77, graphics), Status::Ok);
    fill(graphics, kRed, 10, 12, 5, 4);
    ASSERT_EQ(invalidated.size(), 1u);
    EXPECT_TRUE(invalidated[0].contains(QRect(10, 12, 5, 4)));
    EXPECT_FALSE(invalidated[0].contains(QPoint(30, 25)));
    EXPECT_EQ(surface->image().pixel(11, 13), kRed);
    EXPECT_EQ(surface->image().pixel(30, 25), 0xFFFFFFFFu);
    gdip::deleteGraphics(graphics);
    gdi::unregisterWindow(77);
    Handle none = 0;
    EXPECT_EQ(gdip::createFromHWND(77, none), Status::OutOfMemory);
}

TEST_F(GdipTest, GetDcLendsADcOnTheGraphicsSurfaceAndTheGraphicsStaysUsable)
{
    Handle image = 0, graphics = 0, dc = 0;
    ASSERT_EQ(gdip::createBitmapFromScan0(8, 8, 0, gdip::pf::k32bppRGB, {}, image), Status::Ok);
    ASSERT_EQ(gdip::getImageGraphicsContext(image, graphics), Status::Ok);
    ASSERT_EQ(gdip::getDC(graphics, dc), Status::Ok);
    EXPECT_EQ(gdi::dcSurface(dc), gdip::findImage(image)->surface);
    fill(graphics, kRed, 0, 0, 8, 8);
    // What GDI does on the lent DC lands in the image too.
    gdi::dcSurface(dc)->pixels()->setPixel(1, 1, kBlue);
    EXPECT_EQ(pixel(image, 1, 1), kBlue);
    EXPECT_EQ(pixel(image, 2, 2), kRed);
    EXPECT_EQ(gdip::releaseDC(graphics, dc), Status::Ok);
    EXPECT_EQ(gdip::releaseDC(graphics, dc), Status::InvalidParameter);
    EXPECT_EQ(gdi::dc(dc), nullptr);
    // A DC still lent when the graphics ends goes with it.
    ASSERT_EQ(gdip::getDC(graphics, dc), Status::Ok);
    gdip::deleteGraphics(graphics);
    EXPECT_EQ(gdi::dc(dc), nullptr);
    gdip::disposeImage(image);
}

TEST_F(GdipTest, AGraphicsOnADcDrawsOnTheBitmapSelectedAtEachCall)
{
    DcAndImage s;
    Handle graphics = 0;
    ASSERT_EQ(gdip::createFromHDC(s.dc, graphics), Status::Ok);
    fill(graphics, kRed, 0, 0, 20, 20);
    Handle other = gdi::createBitmap(20, 20);
    EXPECT_EQ(gdi::selectObject(s.dc, other), s.bitmap);
    fill(graphics, kBlue, 0, 0, 20, 20);
    EXPECT_EQ(pixel(s.image, 5, 5), kRed);
    EXPECT_EQ(gdi::bitmapSurface(other)->image().pixel(5, 5), kBlue);
    gdi::selectObject(s.dc, s.bitmap);
    gdip::deleteGraphics(graphics);
    gdi::deleteObject(other);
}

TEST_F(GdipTest, GdiRecordsCreateSelectGetAndDelete)
{
    Handle dc = gdi::createCompatibleDC();
    Handle bitmap = gdi::createBitmap(7, 3);
    gdi::BitmapInfo info;
    ASSERT_TRUE(gdi::getObject(bitmap, info));
    EXPECT_EQ(info.width, 7);
    EXPECT_EQ(info.height, 3);
    EXPECT_EQ(info.widthBytes, 28);
    EXPECT_EQ(info.bitsPixel, 32);
    Handle stock = gdi::selectObject(dc, bitmap);
    EXPECT_NE(stock, 0u);
    EXPECT_FALSE(gdi::deleteObject(bitmap)) << "selected into a DC";
    Handle otherDc = gdi::createCompatibleDC();
    EXPECT_EQ(gdi::selectObject(otherDc, bitmap), 0u) << "one DC at a time";
    gdi::deleteDC(otherDc);

    // A new DC's font is the UI face at 9 points.
    auto d = gdi::dc(dc);
    gdi::LogFont font;
    ASSERT_TRUE(gdi::getObject(d->font, font));
    EXPECT_EQ(font.faceName, QStringLiteral("宋体"));
    EXPECT_EQ(font.height, -12);
    gdi::LogFont bold = font;
    bold.weight = 700;
    bold.faceName = QString(40, QLatin1Char('x'));
    Handle boldFont = gdi::createFontIndirect(bold);
    const Handle original = d->font;
    Handle oldFont = gdi::selectObject(dc, boldFont);
    EXPECT_EQ(oldFont, original);
    EXPECT_EQ(gdi::dc(dc)->font, boldFont);
    gdi::LogFont back;
    ASSERT_TRUE(gdi::getObject(boldFont, back));
    EXPECT_EQ(back.weight, 700);
    EXPECT_EQ(back.faceName.size(), 31);
    gdi::selectObject(dc, oldFont);

    Handle region = gdi::createRectRgn(1, 2, 5, 6);
    EXPECT_EQ(gdi::region(region)->region, QRegion(1, 2, 4, 4));
    Handle palette = gdip::createHalftonePalette();
    Handle palette2 = gdip::createHalftonePalette();
    EXPECT_NE(palette, palette2);
    EXPECT_EQ(gdi::palette(palette)->entries.size(), 256);
    QImage iconImage(16, 16, QImage::Format_ARGB32);
    iconImage.fill(Qt::transparent);
    Handle icon = gdi::createIcon(iconImage);
    EXPECT_FALSE(gdi::deleteObject(icon)) << "icons have their own call";
    EXPECT_TRUE(gdi::destroyIcon(icon));

    for (Handle h : {region, palette, palette2, boldFont}) EXPECT_TRUE(gdi::deleteObject(h));
    EXPECT_EQ(gdi::selectObject(dc, stock), bitmap);
    EXPECT_TRUE(gdi::deleteObject(bitmap));
    EXPECT_TRUE(gdi::deleteDC(dc));
    EXPECT_FALSE(gdi::deleteDC(dc));
}

TEST_F(GdipTest, BitmapsConvertToAndFromGdiBitmapsByCopy)
{
    Handle gdiBitmap = gdi::createBitmap(3, 3);
    gdi::bitmapSurface(gdiBitmap)->pixels()->setPixel(1, 1, 0xFF336699);
    Handle image = 0;
    ASSERT_EQ(gdip::createBitmapFromHBITMAP(gdiBitmap, 0, image), Status::Ok);
    EXPECT_EQ(pixel(image, 1, 1), 0xFF336699u);
    gdi::bitmapSurface(gdiBitmap)->pixels()->setPixel(1, 1, 0xFF000000);
    EXPECT_EQ(pixel(image, 1, 1), 0xFF336699u) << "a copy";
    int32_t format = 0;
    gdip::getImagePixelFormat(image, format);
    EXPECT_EQ(format, gdip::pf::k32bppRGB);

    // Back to GDI: alpha blended over the background colour.
    Handle argb = 0, back = 0;
    ASSERT_EQ(gdip::createBitmapFromScan0(2, 1, 0, gdip::pf::k32bppARGB, {}, argb), Status::Ok);
    gdip::bitmapSetPixel(argb, 0, 0, 0x80FF0000);
    ASSERT_EQ(gdip::createHBITMAPFromBitmap(argb, back, 0xFF0000FF), Status::Ok);
    const QRgb blended = gdi::bitmapSurface(back)->image().pixel(0, 0);
    EXPECT_NEAR(qRed(blended), 128, 1);
    EXPECT_NEAR(qBlue(blended), 127, 1);
    EXPECT_EQ(gdi::bitmapSurface(back)->image().pixel(1, 0), 0xFF0000FFu);
    Handle none = 0;
    EXPECT_EQ(gdip::createBitmapFromHBITMAP(argb, 0, none), Status::InvalidParameter) << "not a GDI bitmap";
    gdi::deleteObject(back);
    gdip::disposeImage(argb);
    gdip::disposeImage(image);
    gdi::deleteObject(gdiBitmap);
}

// Reading a picture never writes it: workers draw one source onto bitmaps
// of their own while its owner keeps drawing on it (the same colour, so
// every read is well defined). Run under ThreadSanitizer and
// AddressSanitizer too.
TEST_F(GdipTest, ThreadsDrawOneSourceWhileItsOwnerDrawsOnIt)
{
    Handle source = 0, owner = 0;
    ASSERT_EQ(gdip::createBitmapFromScan0(32, 32, 0, gdip::pf::k32bppARGB, {}, source), Status::Ok);
    ASSERT_EQ(gdip::getImageGraphicsContext(source, owner), Status::Ok);
    fill(owner, kBlue, 0, 0, 32, 32);
    std::atomic<int> running{3};
    std::vector<int> right(3, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t) {
        workers.emplace_back([&, t] {
            Handle target = 0, graphics = 0;
            gdip::createBitmapFromScan0(32, 32, 0, gdip::pf::k32bppARGB, {}, target);
            gdip::getImageGraphicsContext(target, graphics);
            for (int i = 0; i < 200; ++i) {
                gdip::graphicsClear(graphics, 0);
                right[t] += gdip::drawImageRect(graphics, source, 0, 0, 32, 32) == Status::Ok &&
                            pixel(target, 31, i % 32) == kBlue;
            }
            gdip::deleteGraphics(graphics);
            gdip::disposeImage(target);
            --running;
        });
    }
    while (running > 0) {
        fill(owner, kBlue, 0, 0, 32, 32);
        EXPECT_EQ(pixel(source, 3, 3), kBlue);
    }
    for (auto& w : workers) w.join();
    EXPECT_EQ(right, std::vector<int>(3, 200));
    gdip::deleteGraphics(owner);
    gdip::disposeImage(source);
}

// Pixels a snapshot lent to another thread are never written where they
// lie, even after that thread let go of them: Qt's count of their holders,
// which decides whether a write copies, orders none of that thread's reads
// before the write. Each way of writing, on an opaque and a straight image.
TEST_F(GdipTest, PixelsLentToAnotherThreadAreWrittenAfresh)
{
    using Write = std::function<void(const gfx::SurfacePtr&)>;
    const std::vector<std::pair<const char*, Write>> writes = {
        {"one pixel set", [](const gfx::SurfacePtr& s) { s->setPixel(1, 1, qRgb(200, 0, 0)); }},
        {"raw pixels", [](const gfx::SurfacePtr& s) { (*s->pixels()).setPixel(1, 1, qRgb(200, 0, 0)); }},
        {"a drawing",
         [this](const gfx::SurfacePtr& s) {
             if (auto d = gfx::Surface::draw(s, this)) d->fillRect(QRect(1, 1, 1, 1), QColor(200, 0, 0));
         }},
    };
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
        for (const auto& [name, write] : writes) {
            SCOPED_TRACE(name);
            SCOPED_TRACE(int(format));
            QImage given(4, 3, format);
            given.fill(qRgb(10, 20, 30));
            auto surface = std::make_shared<gfx::Surface>(std::move(given));  // its only holder
            const uchar* lent = nullptr;
            QRgb seen = 0;
            std::thread([&] {
                const QImage snapshot = surface->image();
                lent = snapshot.constBits();
                seen = snapshot.pixel(1, 1);
            }).join();
            write(surface);
            const QImage after = surface->image();
            EXPECT_NE(after.constBits(), lent);
            EXPECT_EQ(after.pixel(1, 1), qRgb(200, 0, 0));
            EXPECT_EQ(seen, qRgb(10, 20, 30));
        }
    }
}

TEST_F(GdipTest, ASurfaceGivenAnImageLeavesTheGiversPixelsAlone)
{
    struct Case {
        const char* name;
        uint8_t fourthByte;
    };
    for (const Case c : {Case{"opaque", 0xFF}, Case{"fourth bytes zero", 0x00}}) {
        SCOPED_TRACE(c.name);
        QImage given(4, 3, QImage::Format_RGB32);
        for (int y = 0; y < given.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(given.scanLine(y));
            for (int x = 0; x < given.width(); ++x) row[x] = uint32_t(c.fourthByte) << 24 | 0x102030u;
        }
        const QImage before = given.copy();
        auto surface = std::make_shared<gfx::Surface>(given);
        // Every fourth byte reads 0xFF on the surface.
        const QImage shown = surface->image();
        for (int y = 0; y < shown.height(); ++y)
            EXPECT_EQ(reinterpret_cast<const QRgb*>(shown.constScanLine(y))[3] >> 24, 0xFFu) << y;
        // Raw writes and painting change the surface only.
        (*surface->pixels()).setPixel(0, 0, 0xFFFF0000u);
        if (auto d = gfx::Surface::draw(surface, this)) d->fillRect(QRect(1, 1, 2, 2), QColor(0, 0, 255));
        const QImage after = surface->image();
        EXPECT_EQ(after.pixel(0, 0), 0xFFFF0000u);
        EXPECT_EQ(after.pixel(1, 1), 0xFF0000FFu);
        EXPECT_EQ(given, before);
        EXPECT_EQ(std::memcmp(given.constBits(), before.constBits(), size_t(given.sizeInBytes())), 0);
    }
}

TEST_F(GdipTest, ABlankSurfaceShowsItsColourToEveryFirstUse)
{
    const QRgb grey = qRgb(40, 50, 60);
    const QSize size(5, 4);
    struct Case {
        const char* name;
        std::function<QImage(const gfx::SurfacePtr&)> firstUse;  // answers what the surface then holds
    };
    const Case cases[] = {
        {"snapshot", [](const gfx::SurfacePtr& s) { return s->image(); }},
        {"converted snapshot",
         [](const gfx::SurfacePtr& s) {
             return s->imageIn(QImage::Format_ARGB32).convertToFormat(QImage::Format_RGB32);
         }},
        {"raw pixels", [](const gfx::SurfacePtr& s) { return s->pixels()->copy(); }},
        {"one pixel read",
         [](const gfx::SurfacePtr& s) {
             QRgb value = 0;
             EXPECT_TRUE(s->pixel(4, 3, value));
             EXPECT_EQ(value, qRgb(40, 50, 60));
             return s->image();
         }},
        {"one pixel set",
         [](const gfx::SurfacePtr& s) {
             EXPECT_TRUE(s->setPixel(0, 0, qRgb(255, 0, 0)));
             QImage image = s->image();
             EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
             image.setPixel(0, 0, qRgb(40, 50, 60));
             return image;
         }},
        {"drawing",
         [](const gfx::SurfacePtr& s) {
             if (auto d = gfx::Surface::draw(s, nullptr)) d->fillRect(QRect(0, 0, 1, 1), QColor(0, 0, 255));
             QImage image = s->image();
             EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 255));
             image.setPixel(0, 0, qRgb(40, 50, 60));
             return image;
         }},
    };
    QImage expected(size, QImage::Format_RGB32);
    expected.fill(grey);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto surface = std::make_shared<gfx::Surface>(size, grey);
        EXPECT_EQ(surface->size(), size);
        EXPECT_EQ(surface->format(), QImage::Format_RGB32);
        const QImage held = c.firstUse(surface);
        EXPECT_EQ(held.format(), QImage::Format_RGB32);
        EXPECT_EQ(held, expected);
    }
}

// A surface whose pixels are made when needed (a metafile's own-size
// picture) makes them once, at the first use of its pixels: its size, its
// format and a copy taken before then do not make them, and the copy makes
// its own the same way. Pixels of another size than promised become 0.
TEST_F(GdipTest, ASurfaceMadeWhenNeededMakesItsPixelsAtTheirFirstUse)
{
    const QSize size(5, 4);
    const auto format = QImage::Format_ARGB32_Premultiplied;
    QImage picture(size, format);
    picture.fill(qRgb(10, 200, 30));
    int made = 0;
    auto maker = [&] {
        ++made;
        return picture;
    };
    const std::function<void(const gfx::SurfacePtr&)> firstUses[] = {
        [](const gfx::SurfacePtr& s) { s->image(); },
        [](const gfx::SurfacePtr& s) { s->pixels(); },
        [](const gfx::SurfacePtr& s) {
            QRgb value = 0;
            EXPECT_TRUE(s->pixel(1, 1, value));
        },
        [](const gfx::SurfacePtr& s) { gfx::Surface::draw(s, nullptr); },
    };
    for (const auto& use : firstUses) {
        made = 0;
        auto surface = std::make_shared<gfx::Surface>(size, format, maker);
        EXPECT_EQ(surface->size(), size);
        EXPECT_EQ(surface->format(), format);
        const gfx::SurfacePtr early = surface->copy();
        EXPECT_EQ(made, 0);
        use(surface);
        EXPECT_EQ(made, 1);
        EXPECT_EQ(surface->image(), picture);
        EXPECT_EQ(made, 1) << "made once";
        EXPECT_EQ(early->image(), picture);
        EXPECT_EQ(made, 2) << "the copy made its own";
    }
    // Drawn on, then copied: the copy has the drawing.
    auto surface = std::make_shared<gfx::Surface>(size, format, maker);
    surface->setPixel(0, 0, qRgb(255, 0, 0));
    EXPECT_EQ(surface->copy()->image().pixel(0, 0), qRgb(255, 0, 0));
    auto wrong = std::make_shared<gfx::Surface>(size, format, [] { return QImage(2, 2, QImage::Format_RGB32); });
    const QImage zeros = wrong->image();
    EXPECT_EQ(zeros.size(), size);
    EXPECT_EQ(zeros.format(), format);
    EXPECT_EQ(zeros.pixel(4, 3), 0u);
}

TEST_F(GdipTest, AResizedSurfaceKeepsThePixelsBothSizesShare)
{
    const QRgb white = qRgb(255, 255, 255);
    // Blank before and after; drawn on, then grown and shrunk.
    auto surface = std::make_shared<gfx::Surface>(QSize(2, 2), white);
    surface->resize(QSize(4, 3), white);
    EXPECT_EQ(surface->size(), QSize(4, 3));
    QImage expected(4, 3, QImage::Format_RGB32);
    expected.fill(white);
    EXPECT_EQ(surface->image(), expected);
    surface->setPixel(3, 2, qRgb(255, 0, 0));
    surface->resize(QSize(5, 4), qRgb(0, 0, 255));
    const QImage grown = surface->image();
    ASSERT_EQ(grown.size(), QSize(5, 4));
    EXPECT_EQ(grown.pixel(0, 0), white);
    EXPECT_EQ(grown.pixel(3, 2), qRgb(255, 0, 0));
    EXPECT_EQ(grown.pixel(4, 0), qRgb(0, 0, 255));
    EXPECT_EQ(grown.pixel(0, 3), qRgb(0, 0, 255));
    surface->resize(QSize(4, 3), white);
    EXPECT_EQ(surface->image().pixel(3, 2), qRgb(255, 0, 0));
    EXPECT_EQ(surface->image().size(), QSize(4, 3));
    // A blank surface resized with another colour keeps its own where the sizes meet.
    auto blank = std::make_shared<gfx::Surface>(QSize(2, 1), white);
    blank->resize(QSize(3, 1), qRgb(0, 255, 0));
    const QImage mixed = blank->image();
    EXPECT_EQ(mixed.pixel(1, 0), white);
    EXPECT_EQ(mixed.pixel(2, 0), qRgb(0, 255, 0));
}

// A frame handed to a window's thread becomes the window's pixels without a
// copy: the surface takes it as it is and gives back what it held, a drawing
// still open included; a snapshot taken before keeps what it saw.
TEST_F(GdipTest, AnOpaqueSurfaceExchangesItsPixelsForAnImageOfItsSize)
{
    const QRgb white = qRgb(255, 255, 255), green = qRgb(0, 200, 0);
    QImage frame(4, 3, QImage::Format_RGB32);
    frame.fill(green);
    const uchar* framePixels = frame.constBits();

    auto blank = std::make_shared<gfx::Surface>(QSize(4, 3), white);
    QImage given = frame;
    given.detach();  // a copy of its own, as the hand-over makes
    const uchar* givenPixels = given.constBits();
    ASSERT_TRUE(blank->exchangeOpaque(given));
    EXPECT_TRUE(given.isNull());  // no pixels were made before
    EXPECT_EQ(blank->image(), frame);
    EXPECT_EQ(blank->image().constBits(), givenPixels);  // taken, not copied

    auto drawn = std::make_shared<gfx::Surface>(QSize(4, 3), white);
    if (auto d = gfx::Surface::draw(drawn, this)) d->fillRect(QRect(0, 0, 1, 1), QColor(255, 0, 0));
    const QImage before = drawn->image();
    if (auto d = gfx::Surface::draw(drawn, this)) d->fillRect(QRect(1, 0, 1, 1), QColor(0, 0, 255));  // left open
    QImage next = frame;
    ASSERT_TRUE(drawn->exchangeOpaque(next));
    ASSERT_EQ(next.size(), QSize(4, 3));
    EXPECT_EQ(next.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(next.pixel(1, 0), qRgb(0, 0, 255));  // the open drawing was ended into them
    EXPECT_EQ(next.pixel(2, 0), white);
    EXPECT_EQ(before.pixel(1, 0), white);
    EXPECT_EQ(drawn->image(), frame);
    // Drawn on afterwards, the surface leaves the frame's other holder alone.
    if (auto d = gfx::Surface::draw(drawn, this)) d->fillRect(QRect(3, 2, 1, 1), QColor(0, 0, 255));
    EXPECT_EQ(drawn->image().pixel(3, 2), qRgb(0, 0, 255));
    EXPECT_EQ(frame.pixel(3, 2), green);
    EXPECT_EQ(frame.constBits(), framePixels);

    struct Refused {
        const char* name;
        QSize surfaceSize;
        QImage::Format surfaceFormat;
        QSize imageSize;
        QImage::Format imageFormat;
    };
    for (const Refused& c : {Refused{"smaller image", {4, 3}, QImage::Format_RGB32, {3, 3}, QImage::Format_RGB32},
                             Refused{"larger image", {4, 3}, QImage::Format_RGB32, {4, 4}, QImage::Format_RGB32},
                             Refused{"image with alpha", {4, 3}, QImage::Format_RGB32, {4, 3}, QImage::Format_ARGB32},
                             Refused{"surface with alpha", {4, 3}, QImage::Format_ARGB32, {4, 3}, QImage::Format_RGB32},
                             Refused{"null image", {4, 3}, QImage::Format_RGB32, {0, 0}, QImage::Format_RGB32}}) {
        SCOPED_TRACE(c.name);
        QImage held(c.surfaceSize, c.surfaceFormat);
        held.fill(white);
        auto surface = std::make_shared<gfx::Surface>(held);
        QImage offered = c.imageSize.isEmpty() ? QImage() : QImage(c.imageSize, c.imageFormat);
        if (!offered.isNull()) offered.fill(green);
        const QImage kept = offered;
        EXPECT_FALSE(surface->exchangeOpaque(offered));
        EXPECT_EQ(surface->image().pixel(0, 0), held.pixel(0, 0));
        EXPECT_EQ(offered, kept);
    }
}

TEST_F(GdipTest, AConvertedSnapshotFollowsEveryChangeOfTheSurface)
{
    // A straight image, drawn on through its premultiplied canvas, and an
    // opaque one drawn on directly.
    for (const QImage::Format format : {QImage::Format_ARGB32, QImage::Format_BGR888}) {
        SCOPED_TRACE(int(format));
        QImage given(4, 3, format);
        given.fill(QColor(10, 20, 30));
        auto surface = std::make_shared<gfx::Surface>(given);
        const QImage::Format wanted = QImage::Format_ARGB32_Premultiplied;
        auto expectCurrent = [&](const char* after) {
            SCOPED_TRACE(after);
            const QImage converted = surface->imageIn(wanted);
            EXPECT_EQ(converted.format(), wanted);
            EXPECT_EQ(converted, surface->image().convertToFormat(wanted));
        };
        expectCurrent("nothing");
        const QImage kept = surface->imageIn(wanted);
        if (auto d = gfx::Surface::draw(surface, this)) d->fillRect(QRect(1, 1, 2, 1), QColor(0, 0, 255));
        expectCurrent("a drawing");
        EXPECT_EQ(kept.pixel(1, 1), qRgb(10, 20, 30));  // what a reader took stays
        (*surface->pixels()).setPixel(0, 0, qRgb(255, 0, 0));
        expectCurrent("a raw write");
        surface->setPixel(3, 2, qRgb(0, 255, 0));
        expectCurrent("one pixel set");
        surface->replace(given);
        expectCurrent("a replaced image");
    }
}

TEST_F(GdipTest, AThumbnailShowsWhatWasDrawnAfterTheLastOne)
{
    Handle bitmap = 0, graphics = 0;
    ASSERT_EQ(gdip::createBitmapFromScan0(8, 8, 0, gdip::pf::k24bppRGB, {}, bitmap), Status::Ok);
    ASSERT_EQ(gdip::getImageGraphicsContext(bitmap, graphics), Status::Ok);
    for (const gdip::ARGB colour : {kRed, kBlue}) {
        fill(graphics, colour, 0, 0, 8, 8);
        Handle thumb = 0;
        ASSERT_EQ(gdip::getImageThumbnail(bitmap, 4, 4, thumb), Status::Ok);
        EXPECT_EQ(pixel(thumb, 2, 2), colour);
        gdip::disposeImage(thumb);
    }
    gdip::deleteGraphics(graphics);
    gdip::disposeImage(bitmap);
}

namespace {
// A DIB section in a DC, a GDI+ bitmap over the same pixels, and a second
// DC to blit from.
struct ScaledPicture {
    static constexpr int kSide = 16;
    Handle dib = gdi::createDIBSection(kSide, kSide);
    Handle dc = gdi::createCompatibleDC();
    Handle stock = gdi::selectObject(dc, dib);
    Handle image = 0;
    Handle other = gdi::createBitmap(kSide, kSide);
    Handle otherDc = gdi::createCompatibleDC();
    Handle otherStock = gdi::selectObject(otherDc, other);
    gfx::SurfacePtr surface = gdi::bitmapSurface(dib);

    ScaledPicture()
    {
        gdip::createBitmapOnGdiBitmap(dib, image);
        paint(surface, 0);
        paint(gdi::bitmapSurface(other), 97);
    }
    ~ScaledPicture()
    {
        gdip::disposeImage(image);
        gdi::selectObject(dc, stock);
        gdi::selectObject(otherDc, otherStock);
        gdi::deleteDC(dc);
        gdi::deleteDC(otherDc);
        gdi::deleteObject(dib);
        gdi::deleteObject(other);
    }
    // Opaque rows of colours that differ everywhere, from a seed.
    static void paint(const gfx::SurfacePtr& s, int seed)
    {
        auto pixels = s->pixels();
        for (int y = 0; y < pixels->height(); ++y)
            for (int x = 0; x < pixels->width(); ++x)
                reinterpret_cast<QRgb*>(pixels->scanLine(y))[x] =
                    qRgb((x * 31 + seed) % 256, (y * 29 + seed * 3) % 256, (x * y * 7 + seed) % 256);
    }
    // The thumbnail GDI+ makes and the halftone stretch GDI makes, w wide
    // and two rows high, side by side.
    QImage scaled(int w)
    {
        QImage both(2 * w, 2, QImage::Format_RGB32);
        Handle thumb = 0;
        EXPECT_EQ(gdip::getImageThumbnail(image, uint32_t(w), 2, thumb), Status::Ok);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < w; ++x) both.setPixel(x, y, pixel(thumb, x, y));
        gdip::disposeImage(thumb);
        Handle stretched = gdi::createBitmap(w, 2), into = gdi::createCompatibleDC();
        Handle was = gdi::selectObject(into, stretched);
        const QSize size = surface->size();
        EXPECT_TRUE(gdi::stretchBlt(into, 0, 0, w, 2, dc, 0, 0, size.width(), size.height(), true));
        const QImage halftone = gdi::bitmapSurface(stretched)->image();
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < w; ++x) both.setPixel(w + x, y, halftone.pixel(x, y));
        gdi::selectObject(into, was);
        gdi::deleteDC(into);
        gdi::deleteObject(stretched);
        return both;
    }
    // What both should show now: the pixels scaled afresh.
    QImage expected(int w)
    {
        const QImage fresh = gfx::smoothScaled(surface->image(), w, 2);
        QImage both(2 * w, 2, QImage::Format_RGB32);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < w; ++x) {
                both.setPixel(x, y, fresh.pixel(x, y));
                both.setPixel(w + x, y, fresh.pixel(x, y));
            }
        return both;
    }
};
}  // namespace

// Scales of a picture to several widths at one height share their pass
// down the columns; every way of writing the picture drops what was kept.
TEST_F(GdipTest, ScalesToOneHeightFollowEveryChangeOfThePicture)
{
    using Write = std::function<void(ScaledPicture&)>;
    const std::vector<std::pair<const char*, Write>> writes = {
        {"a GDI+ drawing",
         [](ScaledPicture& p) {
             Handle graphics = 0;
             ASSERT_EQ(gdip::getImageGraphicsContext(p.image, graphics), Status::Ok);
             fill(graphics, kRed, 2, 0, 5, 16);
             gdip::deleteGraphics(graphics);
         }},
        {"a GDI+ pixel set",
         [](ScaledPicture& p) { EXPECT_EQ(gdip::bitmapSetPixel(p.image, 3, 1, kBlue), Status::Ok); }},
        {"a written lock",
         [](ScaledPicture& p) {
             gdip::BitmapData data;
             ASSERT_EQ(gdip::bitmapLockBits(p.image, nullptr, gdip::lock::kWrite, gdip::pf::k32bppARGB, data),
                       Status::Ok);
             for (uint32_t y = 0; y < data.Height; ++y)
                 std::memset(static_cast<uchar*>(data.Scan0) + y * uint32_t(data.Stride), 0x40, data.Width * 4);
             ASSERT_EQ(gdip::bitmapUnlockBits(p.image, data), Status::Ok);
         }},
        {"a GDI pixel set", [](ScaledPicture& p) { gdi::setPixel(p.dc, 6, 2, 0x00FF00); }},
        {"a GDI blit",
         [](ScaledPicture& p) {
             EXPECT_TRUE(gdi::bitBlt(p.dc, 0, 0, ScaledPicture::kSide, ScaledPicture::kSide, p.otherDc, 0, 0));
         }},
        {"the DIB's rows",
         [](ScaledPicture& p) {
             const gdi::DibView rows(p.dib);
             for (int y = 0; y < rows.height(); ++y) std::memset(rows.row(y), y * 30, size_t(rows.width()) * 4);
         }},
        {"raw pixels", [](ScaledPicture& p) { ScaledPicture::paint(p.surface, 55); }},
        {"raw pixels around a read of its own",
         [](ScaledPicture& p) {
             auto pixels = p.surface->pixels();
             p.scaled(3);  // the writing thread reads before it writes
             pixels->fill(qRgb(1, 2, 3));
             pixels->setPixel(0, 0, qRgb(250, 250, 250));
         }},
        {"one surface pixel", [](ScaledPicture& p) { p.surface->setPixel(4, 4, qRgb(0, 0, 0)); }},
        {"a replaced image",
         [](ScaledPicture& p) {
             QImage other(16, 16, QImage::Format_RGB32);
             other.fill(qRgb(200, 10, 10));
             p.surface->replace(other);
         }},
        {"a new size", [](ScaledPicture& p) { p.surface->resize(QSize(16, 10), qRgb(0, 90, 0)); }},
        {"a frame taken as its pixels",
         [](ScaledPicture& p) {
             QImage frame(ScaledPicture::kSide, ScaledPicture::kSide, QImage::Format_RGB32);
             frame.fill(qRgb(30, 60, 90));
             frame.setPixel(5, 9, qRgb(255, 255, 255));
             ASSERT_TRUE(p.surface->exchangeOpaque(frame));
         }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        ScaledPicture picture;
        ASSERT_EQ(picture.scaled(3), picture.expected(3));
        const auto kept = picture.surface->columnsScaledTo(QImage::Format_RGB32, 2);
        ASSERT_EQ(picture.surface->columnsScaledTo(QImage::Format_RGB32, 2), kept) << "the pass is kept";
        write(picture);
        EXPECT_EQ(picture.scaled(5), picture.expected(5));
        EXPECT_EQ(picture.scaled(3), picture.expected(3));
    }
}
