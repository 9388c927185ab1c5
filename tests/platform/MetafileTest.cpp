// Metafile pictures: EMF and WMF files written record by record, played
// at two sizes and probed; the same files as images of the graphics layer;
// and hostile files, which give an error or part of their picture.

#include "GdipTestSupport.h"
#include "GuiApp.h"
#include "MetafileWriter.h"

#include "platform/graphics/Metafile.h"

#include <QPainter>

#include <functional>
#include <memory>

namespace {

using metafiletest::EmfWriter;
using metafiletest::rgb;
using metafiletest::WmfWriter;
using metafiletest::Writer;
using pw::gdip::Status;

constexpr int kWidth = 100, kHeight = 80;
constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00;

// A point of the picture in its own pixels, and what it must show there:
// a colour, or nothing drawn (transparent).
struct Probe {
    double x, y;
    std::optional<QRgb> colour;
};

struct DrawnPicture {
    const char* name;
    std::function<void(Writer&)> script;
    std::vector<Probe> probes;
};

QImage dibPicture()
{
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    picture.setPixel(1, 0, qRgb(0, 255, 0));
    picture.setPixel(0, 1, qRgb(0, 0, 255));
    picture.setPixel(1, 1, qRgb(255, 255, 0));
    return picture;
}

const std::vector<DrawnPicture>& pictures()
{
    static const std::vector<DrawnPicture> table = {
        {"a red rectangle",
         [](Writer& w) {
             w.pen(5, 0, 0);
             w.brush(0, kRed);
             w.rectangle(20, 20, 60, 50);
         },
         {{40, 35, qRgb(255, 0, 0)}, {21, 21, qRgb(255, 0, 0)}, {10, 10, {}}, {70, 60, {}}, {61, 35, {}}}},
        {"a blue ellipse",
         [](Writer& w) {
             w.pen(5, 0, 0);
             w.brush(0, kBlue);
             w.ellipse(10, 10, 90, 70);
         },
         {{50, 40, qRgb(0, 0, 255)}, {15, 40, qRgb(0, 0, 255)}, {13, 13, {}}, {87, 67, {}}}},
        {"a polyline",
         [](Writer& w) {
             w.pen(0, 3, kGreen);
             w.polyline({{10, 40}, {50, 40}, {50, 70}});
         },
         {{30, 40, qRgb(0, 255, 0)}, {50, 60, qRgb(0, 255, 0)}, {30, 20, {}}, {70, 60, {}}}},
        {"a stretched bitmap",
         [](Writer& w) { w.stretchDib(20, 20, 60, 40, dibPicture()); },
         {{35, 30, qRgb(255, 0, 0)},
          {65, 30, qRgb(0, 255, 0)},
          {35, 50, qRgb(0, 0, 255)},
          {65, 50, qRgb(255, 255, 0)},
          {10, 10, {}}}},
        {"a clip region",
         [](Writer& w) {
             w.pen(5, 0, 0);
             w.brush(0, kRed);
             w.intersectClip(0, 0, 50, 80);
             w.rectangle(0, 0, 100, 80);
         },
         {{25, 40, qRgb(255, 0, 0)}, {48, 10, qRgb(255, 0, 0)}, {52, 40, {}}, {75, 40, {}}}},
        {"a window onto the picture",
         [](Writer& w) {
             w.window(1000, 1000);
             w.pen(5, 0, 0);
             w.brush(0, kBlue);
             w.rectangle(500, 500, 1000, 1000);
         },
         {{75, 60, qRgb(0, 0, 255)}, {52, 42, qRgb(0, 0, 255)}, {25, 20, {}}, {48, 60, {}}}},
        {"a saved and restored state",
         [](Writer& w) {
             w.pen(5, 0, 0);
             w.brush(0, kRed);
             w.save();
             w.brush(0, kBlue);
             w.restore(-1);
             w.rectangle(0, 0, 50, 40);
         },
         {{25, 20, qRgb(255, 0, 0)}, {75, 60, {}}}},
        {"a clip undone by a restore",
         [](Writer& w) {
             w.pen(5, 0, 0);
             w.brush(0, kGreen);
             w.save();
             w.intersectClip(0, 0, 10, 10);
             w.restore(1);
             w.rectangle(0, 0, 100, 80);
         },
         {{50, 40, qRgb(0, 255, 0)}, {95, 75, qRgb(0, 255, 0)}}},
    };
    return table;
}

// Every probe at that scale of the picture.
void expectProbes(const QImage& image, double scale, const std::vector<Probe>& probes)
{
    for (const Probe& p : probes) {
        const int x = int(p.x * scale), y = int(p.y * scale);
        const QRgb seen = image.pixel(x, y);
        if (p.colour)
            EXPECT_EQ(seen, *p.colour) << "at " << x << "," << y << " of " << image.width() << " wide";
        else
            EXPECT_EQ(qAlpha(seen), 0) << "drawn at " << x << "," << y << " of " << image.width() << " wide";
    }
}

std::vector<std::pair<const char*, std::unique_ptr<Writer>>> writers()
{
    std::vector<std::pair<const char*, std::unique_ptr<Writer>>> all;
    all.emplace_back("EMF", std::make_unique<EmfWriter>(kWidth, kHeight));
    all.emplace_back("placeable WMF", std::make_unique<WmfWriter>(kWidth, kHeight));
    all.emplace_back("memory WMF", std::make_unique<WmfWriter>(kWidth, kHeight, false));
    return all;
}

}  // namespace

TEST_F(GdipTest, MetafilesDrawTheirPicturesAtAnySize)
{
    for (const DrawnPicture& picture : pictures()) {
        for (auto& [format, writer] : writers()) {
            SCOPED_TRACE(std::string(picture.name) + ", " + format);
            picture.script(*writer);
            const auto metafile = pw::gfx::readMetafile(writer->bytes());
            ASSERT_TRUE(metafile);
            EXPECT_EQ(metafile->size, QSize(kWidth, kHeight));
            for (const double scale : {1.0, 2.5}) {
                pw::gfx::PlayCounts counts;
                const QImage image =
                    pw::gfx::renderMetafile(*metafile, QSize(int(kWidth * scale), int(kHeight * scale)), &counts);
                ASSERT_FALSE(image.isNull());
                EXPECT_EQ(counts.skipped, 0);
                EXPECT_FALSE(counts.cut);
                expectProbes(image, scale, picture.probes);
            }
        }
    }
}

// Text in a given font lands at its reference point (the top left, by the
// default alignment), in its colour, larger in a larger font.
TEST_F(GdipTest, MetafileTextIsDrawnInItsFontAndColour)
{
    testsupport::ScopedGuiApp app;
    for (auto& [format, writer] : writers()) {
        SCOPED_TRACE(format);
        writer->font(-30, u"DejaVu Sans"_qs);
        writer->textColour(kBlue);
        writer->transparentText();
        writer->text(10, 20, "HH");
        const auto metafile = pw::gfx::readMetafile(writer->bytes());
        ASSERT_TRUE(metafile);
        for (const double scale : {1.0, 2.0}) {
            const QImage image = pw::gfx::renderMetafile(*metafile, QSize(int(kWidth * scale), int(kHeight * scale)));
            int inside = 0, outside = 0, lowest = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb c = image.pixel(x, y);
                    if (qAlpha(c) == 0) continue;
                    EXPECT_GT(qBlue(c), qRed(c));
                    const bool inBox = x >= 10 * scale && y >= 20 * scale && x < 60 * scale && y < 52 * scale;
                    (inBox ? inside : outside)++;
                    lowest = std::max(lowest, y);
                }
            EXPECT_GT(inside, 100 * scale * scale);
            EXPECT_EQ(outside, 0);
            EXPECT_GT(lowest, (20 + 15) * scale);  // the letters are about 22 units high
        }
    }
}

// A metafile is an image of type 2 with its frame's size, drawn at the
// size asked (not scaled from its own pixels) and saved as a bitmap.
TEST_F(GdipTest, AMetafileIsAnImageOfTypeTwo)
{
    using namespace pw;
    EmfWriter emf(kWidth, kHeight);
    WmfWriter wmf(kWidth, kHeight);
    for (Writer* w : {static_cast<Writer*>(&emf), static_cast<Writer*>(&wmf)}) {
        w->pen(0, 0, 0);  // a one-pixel line: thin at any size
        w->brush(1, 0);
        w->polyline({{0, 40}, {100, 40}});
    }
    for (const auto& [bytes, raw] :
         {std::pair{emf.bytes(), &gdip::guid::kFormatEMF}, std::pair{wmf.bytes(), &gdip::guid::kFormatWMF}}) {
        gfx::Handle image = 0;
        ASSERT_EQ(gdip::loadImageFromBytes(bytes, image), Status::Ok);
        int32_t type = 0;
        uint32_t width = 0, height = 0;
        QUuid format;
        EXPECT_EQ(gdip::getImageType(image, type), Status::Ok);
        EXPECT_EQ(type, 2);
        gdip::getImageWidth(image, width);
        gdip::getImageHeight(image, height);
        EXPECT_EQ(QSize(int(width), int(height)), QSize(kWidth, kHeight));
        gdip::getImageRawFormat(image, format);
        EXPECT_EQ(format, *raw);

        // Four times larger, the line stays one pixel thick.
        gdiptest::Canvas canvas(400, 320);
        ASSERT_EQ(gdip::drawImageRect(canvas.graphics, image, 0, 0, 400, 320), Status::Ok);
        int thick = 0;
        for (int y = 150; y < 170; ++y) thick += canvas.pixel(200, y) != gdiptest::kWhite;
        EXPECT_EQ(thick, 1);

        // Saved as PNG it is its picture at its own size.
        std::vector<gdip::ImageCodecInfo> encoders;
        gdip::getImageEncoders(encoders);
        for (const auto& e : encoders) {
            if (e.FormatDescription != "PNG") continue;
            auto stream = makeRef<SystemStream>();
            ASSERT_EQ(gdip::saveImageToStream(image, *stream, e.Clsid, nullptr), Status::Ok);
            QImage back;
            ASSERT_TRUE(back.loadFromData(stream->bytes(), "png"));
            EXPECT_EQ(back.size(), QSize(kWidth, kHeight));
            EXPECT_EQ(qAlpha(back.pixel(50, 10)), 0);
            EXPECT_EQ(back.pixel(50, 40), qRgb(0, 0, 0));
        }
        // A clone is a metafile too.
        gfx::Handle clone = 0;
        ASSERT_EQ(gdip::cloneImage(image, clone), Status::Ok);
        gdip::getImageType(clone, type);
        EXPECT_EQ(type, 2);
        gdip::disposeImage(clone);
        gdip::disposeImage(image);
    }
}

// Hostile metafiles: refused with 13, or their good records drawn and the
// play stopped; never a read past the end, a hang or a crash.
TEST_F(GdipTest, HostileMetafilesGiveAnErrorOrPartOfTheirPicture)
{
    auto redSquare = [](Writer& w) {
        w.pen(5, 0, 0);
        w.brush(0, kRed);
        w.rectangle(0, 0, 40, 40);
    };
    EmfWriter good(kWidth, kHeight);
    redSquare(good);
    const QByteArray emf = good.bytes();

    auto withRecord = [&](std::function<void(EmfWriter&)> extra) {
        EmfWriter w(kWidth, kHeight);
        redSquare(w);
        extra(w);
        w.rectangle(60, 0, 100, 40);  // after the bad record
        return w.bytes();
    };
    auto patched = [](QByteArray bytes, int at, uint32_t value) {
        qToLittleEndian(value, bytes.data() + at);
        return bytes;
    };

    struct Case {
        const char* name;
        QByteArray bytes;
        bool refused;              // 13
        bool secondDrawn = false;  // the rectangle after the bad record
    };
    WmfWriter wmfGood(kWidth, kHeight);
    redSquare(wmfGood);
    const QByteArray wmf = wmfGood.bytes();
    const std::vector<Case> cases = {
        {"an EMF header cut short", emf.left(60), true},
        {"an EMF header record larger than the file", patched(emf, 4, 1 << 30), true},
        {"a zero-size EMF frame", patched(emf, 32, 0), true},
        {"a billion records announced", patched(emf, 52, 1000000000), false, false},
        {"an EMF cut in its end record", emf.left(emf.size() - 10), false},
        {"a record of size 0", patched(emf, int(emf.size() - 20 + 4), 0), false},
        {"a record longer than the file", patched(emf, int(emf.size() - 20 + 4), 0x7FFFFFF0), false},
        {"a polyline counting past its record", withRecord([](EmfWriter& w) {
             w.record(4, {0, 0, 0, 0, 1000000000u, 1, 1});
         }),
         false},
        {"a poly-polygon whose figures pass its points", withRecord([](EmfWriter& w) {
             w.record(8, {0, 0, 0, 0, 2, 3, 2, 9, 0, 0, 1, 1, 2, 2});
         }),
         false},
        {"an object index out of range", withRecord([](EmfWriter& w) { w.record(37, {60000}); }), false, true},
        {"a pen created past the table", withRecord([](EmfWriter& w) {
             w.record(38, {70000, 0, 1, 0, 0});
         }),
         false, true},
        {"restores past the bottom of the stack", withRecord([](EmfWriter& w) {
             w.restore(-5);
             w.restore(7);
             w.restore(0);
         }),
         false, true},
        {"text whose string passes its record", withRecord([](EmfWriter& w) {
             w.record(84, {0, 0, 0, 0, 1, 0, 0, 0, 0, 500, 76, 0, 0, 0, 0, 0, 0});
         }),
         false},
        {"a bitmap whose bits are short", withRecord([](EmfWriter& w) {
             auto [info, bits] = metafiletest::dibOf(QImage(8, 8, QImage::Format_RGB32));
             w.record(81,
                      {0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 80, uint32_t(info.size()), 80 + uint32_t(info.size()), 4, 0,
                       0x00CC0020, 8, 8},
                      info + bits.left(4));
         }),
         false, true},
        {"a bitmap whose header offset passes its record", withRecord([](EmfWriter& w) {
             w.record(81, {0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 0xFFFFFF00u, 40, 80, 4, 0, 0x00CC0020, 8, 8});
         }),
         false},
        {"a clip region counting past its data", withRecord([](EmfWriter& w) {
             w.record(75, {48, 1, 32, 1, 1000000, 0, 0, 0, 0, 0, 0, 0, 10, 10});
         }),
         false},
        {"a WMF header cut short", wmf.left(30), true},
        {"a zero-size WMF box", patched(wmf, 10, 0), true},
        {"a memory WMF that never sets its window", wmf.mid(22).left(18) + QByteArray("\x03\0\0\0\0\0", 6), true},
        {"a WMF record longer than the file", patched(wmf, int(wmf.size() - 6), 0x7FFFFFFF), false},
        {"a WMF polyline counting past its record",
         [&] {
             WmfWriter w(kWidth, kHeight);
             redSquare(w);
             w.record(0x0325, {30000, 1, 1});
             w.rectangle(60, 0, 100, 40);
             return w.bytes();
         }(),
         false},
        {"WMF selects and deletes of empty slots",
         [&] {
             WmfWriter w(kWidth, kHeight);
             redSquare(w);
             w.record(0x012D, {9000});
             w.record(0x01F0, {9000});
             w.record(0x0127, {-3});
             w.rectangle(60, 0, 100, 40);
             return w.bytes();
         }(),
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pw::gfx::Handle image = 0;
        const Status status = pw::gdip::loadImageFromBytes(c.bytes, image);
        if (c.refused) {
            EXPECT_EQ(status, Status::UnknownImageFormat);
            EXPECT_EQ(image, 0u);
            continue;
        }
        ASSERT_EQ(status, Status::Ok);
        ASSERT_NE(image, 0u);
        pw::gdip::ARGB first = 0, second = 0;
        pw::gdip::bitmapGetPixel(image, 20, 20, first);
        pw::gdip::bitmapGetPixel(image, 80, 20, second);
        EXPECT_EQ(first, 0xFFFF0000) << "the good records before the bad one";
        EXPECT_EQ(second == 0xFFFF0000, c.secondDrawn);
        pw::gdip::disposeImage(image);
    }
}
