// Metafile pictures: EMF and WMF files written record by record, played
// at two sizes and probed, and the WMF ones beside libwmf's rendering; the
// same files as images of the graphics layer; hostile files, which give an
// error or part of their picture; pages recorded at printers' resolutions,
// raster-operation blits, pixels and symbol-font text.

#include "GdipTestSupport.h"
#include "GuiApp.h"
#include "MemoryGrowth.h"
#include "MetafileWriter.h"
#include "TestFiles.h"

#include "platform/Picture.h"
#include "platform/graphics/Metafile.h"

#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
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
struct PixelProbe {
    double x, y;
    std::optional<QRgb> colour;
};

struct DrawnPicture {
    const char* name;
    std::function<void(Writer&)> script;
    std::vector<PixelProbe> probes;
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
void expectProbes(const QImage& image, double scale, const std::vector<PixelProbe>& probes)
{
    for (const PixelProbe& p : probes) {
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

// libwmf's rendering (wmf2gd, where installed) of each placeable WMF of the
// table beside ours at the same size, over white as it draws: they differ
// only along edges, where the two rasterisers may round apart.
TEST_F(GdipTest, WmfPicturesAgreeWithLibwmf)
{
    const QString wmf2gd = QStandardPaths::findExecutable(u"wmf2gd"_qs);
    if (wmf2gd.isEmpty()) GTEST_SKIP() << "libwmf is not installed (tools/setup-debian.sh installs libwmf-bin)";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Where libwmf draws otherwise than GDI: its ellipses are outlines
    // without their fill, and it smooths a stretched bitmap where GDI's
    // default stretch mode repeats pixels.
    const QStringList notLikeGdi = {u"a blue ellipse"_qs, u"a stretched bitmap"_qs};
    int compared = 0;
    for (const DrawnPicture& picture : pictures()) {
        if (notLikeGdi.contains(QString::fromUtf8(picture.name))) continue;
        ++compared;
        SCOPED_TRACE(picture.name);
        // libwmf maps what a picture draws, not its frame, onto its output:
        // a white box over the whole frame first makes the two the same.
        WmfWriter writer(kWidth, kHeight);
        writer.pen(5, 0, 0);
        writer.brush(0, 0xFFFFFF);
        writer.rectangle(0, 0, kWidth, kHeight);
        picture.script(writer);
        const QString in = folder.filePath(u"p.wmf"_qs), out = folder.filePath(u"p.png"_qs);
        {
            QFile file(in);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(writer.bytes());
        }
        QFile::remove(out);
        QProcess run;
        // Twice the picture's size: its probes lie well inside their shapes.
        run.start(wmf2gd, {u"--maxwidth=%1"_qs.arg(2 * kWidth), u"--maxheight=%1"_qs.arg(2 * kHeight), u"--maxsize"_qs,
                           u"-o"_qs, out, in});
        ASSERT_TRUE(run.waitForFinished(30000));
        ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
        QImage reference(QSize(2 * kWidth, 2 * kHeight), QImage::Format_RGB32);
        reference.fill(Qt::white);
        {
            const QImage drawn(out);
            ASSERT_EQ(drawn.size(), reference.size());
            QPainter painter(&reference);
            painter.drawImage(0, 0, drawn);
        }

        const auto metafile = pw::gfx::readMetafile(writer.bytes());
        ASSERT_TRUE(metafile);
        QImage ours(reference.size(), QImage::Format_RGB32);
        ours.fill(Qt::white);
        {
            QPainter painter(&ours);
            painter.drawImage(0, 0, pw::gfx::renderMetafile(*metafile, reference.size()));
        }
        int apart = 0;
        for (int y = 0; y < ours.height(); ++y)
            for (int x = 0; x < ours.width(); ++x) {
                const QRgb a = ours.pixel(x, y), b = reference.pixel(x, y);
                if (std::abs(qRed(a) - qRed(b)) > 96 || std::abs(qGreen(a) - qGreen(b)) > 96 ||
                    std::abs(qBlue(a) - qBlue(b)) > 96)
                    ++apart;
            }
        EXPECT_LT(apart, ours.width() * ours.height() / 25)
            << apart << " of " << ours.width() * ours.height() << " pixels apart";
        // Every coloured probe shows its colour in libwmf's picture too.
        const double scale = double(reference.width()) / kWidth;
        for (const PixelProbe& p : picture.probes) {
            if (!p.colour) continue;
            const QRgb seen = reference.pixel(int(p.x * scale), int(p.y * scale));
            EXPECT_LE(std::abs(qRed(seen) - qRed(*p.colour)) + std::abs(qGreen(seen) - qGreen(*p.colour)) +
                          std::abs(qBlue(seen) - qBlue(*p.colour)),
                      48)
                << "libwmf at " << p.x << "," << p.y;
        }
    }
    EXPECT_EQ(compared, int(pictures().size()) - notLikeGdi.size());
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

namespace {

// A page of paper recorded at a printer's resolution: its frame in
// millimetres, the picture in pixels at dpi, a blue box in its top left
// eighth and a red one in its bottom right quarter.
QByteArray paperPage(QSize millimetres, int dpi)
{
    const int w = int(std::lround(millimetres.width() / 25.4 * dpi)),
              h = int(std::lround(millimetres.height() / 25.4 * dpi));
    EmfWriter emf(w, h);
    emf.referenceDevice(QSize(dpi * 10, dpi * 10), QSize(254, 254));
    emf.pen(5, 0, 0);
    emf.brush(0, kBlue);
    emf.rectangle(0, 0, w / 4, h / 4);
    emf.brush(0, kRed);
    emf.rectangle(w / 2, h / 2, w, h);
    return emf.bytes();
}

// The paper page at a page object's size: the frame fills it, whatever
// the page's own resolution.
void expectPaperPage(const QImage& drawn, const char* how)
{
    SCOPED_TRACE(how);
    ASSERT_FALSE(drawn.isNull());
    const int w = drawn.width(), h = drawn.height();
    EXPECT_EQ(drawn.pixel(w / 8, h / 8), qRgb(0, 0, 255));
    EXPECT_EQ(drawn.pixel(3 * w / 4, 3 * h / 4), qRgb(255, 0, 0));
    EXPECT_EQ(drawn.pixel(w - 1, h - 1), qRgb(255, 0, 0)) << "the frame reaches the far corner";
    EXPECT_NE(drawn.pixel(w / 2 - 3, h / 2 - 3), qRgb(255, 0, 0));
    EXPECT_NE(drawn.pixel(w / 4 + 3, h / 8), qRgb(0, 0, 255));
}

}  // namespace

// A metafile's resolution says nothing of what drawing it costs: an A4 page
// recorded at 1200 DPI loads as a picture and as an image and draws its
// whole frame at a page object's size, and an A3 page at 2400 DPI, past the
// pixel limit at its own resolution, takes its own size within that limit.
TEST_F(GdipTest, MetafilesOfAnyResolutionDrawAtTheSizeAsked)
{
    using namespace pw;
    const QSize onPage(1123, 794);  // A4 across at 96 DPI
    struct Case {
        const char* name;
        QSize millimetres;
        int dpi;
        QSize own;  // at its own resolution
    };
    for (const Case& c : {Case{"A4 at 1200 DPI", {297, 210}, 1200, {14031, 9921}},
                          Case{"A3 at 2400 DPI", {420, 297}, 2400, {39685, 28063}}}) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = paperPage(c.millimetres, c.dpi);
        const auto metafile = gfx::readMetafile(bytes);
        ASSERT_TRUE(metafile);
        EXPECT_EQ(metafile->frame.size(), QSizeF(c.own));
        // Its own size is within the limit every picture keeps, its shape kept.
        EXPECT_LE(qint64(metafile->size.width()) * metafile->size.height() * 4, gdip::kMaxPixelBytes);
        EXPECT_NEAR(double(metafile->size.width()) / metafile->size.height(), double(c.own.width()) / c.own.height(),
                    1e-3);
        if (qint64(c.own.width()) * c.own.height() * 4 <= gdip::kMaxPixelBytes) {
            EXPECT_EQ(metafile->size, c.own);
        }

        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath(u"page.emf"_qs);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        const Ref<Picture> picture = Picture::loadFile(path);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->kind(), Picture::Metafile);
        expectPaperPage(picture->imageAt(onPage), "a picture at a page object's size");

        // As an image (what a page's picture objects load): its size and
        // resolution those of its own size; its thumbnail and a draw at
        // the page object's size show the whole frame.
        gfx::Handle image = 0;
        ASSERT_EQ(gdip::loadImageFromBytes(bytes, image), Status::Ok);
        uint32_t width = 0, height = 0;
        float dpi = 0;
        gdip::getImageWidth(image, width);
        gdip::getImageHeight(image, height);
        gdip::getImageHorizontalResolution(image, dpi);
        EXPECT_EQ(QSize(int(width), int(height)), metafile->size);
        EXPECT_NEAR(width / dpi * 25.4, c.millimetres.width(), 0.5) << "its size in millimetres";
        gfx::Handle thumb = 0;
        ASSERT_EQ(gdip::getImageThumbnail(image, uint32_t(onPage.width()), uint32_t(onPage.height()), thumb),
                  Status::Ok);
        expectPaperPage(gdip::findImage(thumb)->surface->image(), "a thumbnail at a page object's size");
        gdip::disposeImage(thumb);
        gdiptest::Canvas canvas(onPage.width(), onPage.height());
        ASSERT_EQ(gdip::drawImageRect(canvas.graphics, image, 0, 0, float(onPage.width()), float(onPage.height())),
                  Status::Ok);
        expectPaperPage(gdip::findImage(canvas.image)->surface->image().convertToFormat(QImage::Format_RGB32),
                        "drawn at a page object's size");
        gdip::disposeImage(image);
    }
}

// A metafile's size comes from its header: a small EMF claiming 16384 ×
// 16384 pixels at 1200 DPI (a gigabyte at its own size) is sized as a
// picture and as an image for the cost of its bytes, then drawn at the
// size it is shown, and kept at that size.
TEST_F(GdipTest, AMetafileIsSizedFromItsHeaderAndDrawnAtTheSizeShown)
{
    using namespace pw;
    constexpr qint64 kBound = qint64(32) << 20;
    constexpr int kSide = metafiletest::kClaimedSide;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(u"giant.emf"_qs);
    testsupport::writeFileBytes(path, metafiletest::claimedGiantEmf());

    const testsupport::MemoryGrowth growth;
    const Ref<Picture> picture = Picture::loadFile(path);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), QSize(kSide, kSide));
    gfx::Handle image = 0;
    ASSERT_EQ(gdip::loadImageFromFile(path, image), Status::Ok);
    uint32_t width = 0, height = 0;
    gdip::getImageWidth(image, width);
    gdip::getImageHeight(image, height);
    EXPECT_EQ(QSize(int(width), int(height)), QSize(kSide, kSide));
    EXPECT_TRUE(growth.under(kBound)) << "sized";

    const QImage shown = picture->imageAt(QSize(64, 64));
    ASSERT_EQ(shown.size(), QSize(64, 64));
    EXPECT_EQ(shown.pixel(16, 16), qRgb(0, 0, 255));
    EXPECT_EQ(shown.pixel(48, 48), qRgb(255, 0, 0));
    EXPECT_EQ(picture->imageAt(QSize(64, 64)).cacheKey(), shown.cacheKey()) << "kept at the size shown";
    gdiptest::Canvas canvas(64, 64);
    ASSERT_EQ(gdip::drawImageRect(canvas.graphics, image, 0, 0, 64, 64), Status::Ok);
    EXPECT_EQ(canvas.pixel(16, 16), 0xFF0000FFu);
    EXPECT_EQ(canvas.pixel(48, 48), 0xFFFF0000u);
    EXPECT_TRUE(growth.under(kBound)) << "drawn at the size shown";
    gdip::disposeImage(image);
}

// A frame of 16384.5 × 16383.5 pixels is a row past the pixel limit once
// rounded: its own size, rounded as the drawing rounds, is within the limit
// and the picture draws at exactly that size (EMF, and WMF with the
// placeable header: both read as one size, and the drawing's check is the
// same for both, so one drawing, of a gigabyte, stands for the two).
TEST_F(GdipTest, AFrameHalfAPixelPastTheLimitDrawsAtTheSizeItReadsAs)
{
    using namespace pw;
    // EMF at 1270 DPI: 0.01 mm is half a pixel. WMF at 192 units per inch: a unit is half a pixel.
    // A small square at the middle: filling the whole page would only cost time.
    EmfWriter emf(16385, 16384);
    emf.referenceDevice(QSize(12700, 12700), QSize(254, 254));
    emf.frame(32769, 32767);
    emf.pen(5, 0, 0);
    emf.brush(0, kRed);
    emf.rectangle(8000, 8000, 8400, 8400);
    WmfWriter wmf(0, 0);
    wmf.box(-16384, -16384, 16385, 16383, 192);
    wmf.pen(5, 0, 0);
    wmf.brush(0, kRed);
    wmf.rectangle(-400, -400, 400, 400);
    for (const auto& [writer, name] : {std::pair<Writer*, const char*>{&emf, "EMF"}, {&wmf, "WMF"}}) {
        SCOPED_TRACE(name);
        const auto metafile = gfx::readMetafile(writer->bytes());
        ASSERT_TRUE(metafile);
        EXPECT_EQ(metafile->size, QSize(16384, 16383));
        const Ref<Picture> picture = Picture::load(writer->bytes());
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->size(), metafile->size);
        if (writer != &emf) continue;
        const QImage& drawn = picture->image();
        ASSERT_EQ(drawn.size(), metafile->size) << "drawn at the size it reads as";
        EXPECT_EQ(drawn.pixel(8192, 8192), qRgb(255, 0, 0));
        EXPECT_EQ(qAlpha(drawn.pixel(100, 100)), 0);
    }
}

// Raster operations that read the device take it to be a white page: a
// bitmap ANDed, ORed or XORed onto the picture's transparent page shows as
// on white, and the page where nothing is drawn stays transparent.
TEST_F(GdipTest, RasterOperationBlitsDrawAsOnAWhitePage)
{
    QImage square(4, 4, QImage::Format_RGB32);
    square.fill(Qt::white);
    for (int y = 1; y < 3; ++y)
        for (int x = 1; x < 3; ++x) square.setPixel(x, y, qRgb(255, 0, 0));
    struct Case {
        const char* name;
        uint32_t rop;
        QRgb onWhite, onRed;  // the bitmap's white and red pixels as drawn
    };
    const Case cases[] = {
        {"AND (SRCAND)", 0x008800C6, qRgb(255, 255, 255), qRgb(255, 0, 0)},
        {"OR (SRCPAINT)", 0x00EE0086, qRgb(255, 255, 255), qRgb(255, 255, 255)},
        {"XOR (SRCINVERT)", 0x00660046, qRgb(0, 0, 0), qRgb(0, 255, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmfWriter emf(kWidth, kHeight);
        emf.stretchDib(20, 20, 40, 40, square, c.rop);
        const pw::Ref<pw::Picture> picture = pw::Picture::load(emf.bytes());
        ASSERT_TRUE(picture);
        for (const double scale : {1.0, 2.5}) {
            const QImage drawn = picture->imageAt(QSize(int(kWidth * scale), int(kHeight * scale)));
            ASSERT_FALSE(drawn.isNull());
            auto at = [&](int x, int y) { return drawn.pixel(int(x * scale), int(y * scale)); };
            EXPECT_EQ(at(22, 22), c.onWhite) << "the bitmap's white";
            EXPECT_EQ(at(40, 40), c.onRed) << "the bitmap's red";
            EXPECT_EQ(qAlpha(at(10, 10)), 0) << "the page beside it";
            EXPECT_EQ(qAlpha(at(70, 40)), 0);
        }
    }
}

// SetPixelV sets one pixel of the device whatever the mapping: a hundred
// points of a window ten times larger than the picture are a hundred pixels
// at its own size and at any other.
TEST_F(GdipTest, APixelIsOneDevicePixelAtAnyMapping)
{
    for (auto& [format, writer] : writers()) {
        SCOPED_TRACE(format);
        writer->window(1000, 1000);
        for (int j = 0; j < 10; ++j)
            for (int i = 0; i < 10; ++i) writer->pixel(100 * i + 50, 100 * j + 50, kGreen);
        const auto metafile = pw::gfx::readMetafile(writer->bytes());
        ASSERT_TRUE(metafile);
        for (const double scale : {1.0, 2.5}) {
            const QImage drawn = pw::gfx::renderMetafile(*metafile, QSize(int(kWidth * scale), int(kHeight * scale)));
            ASSERT_FALSE(drawn.isNull());
            int set = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    if (qAlpha(drawn.pixel(x, y)) != 0) {
                        EXPECT_EQ(drawn.pixel(x, y), qRgb(0, 255, 0));
                        ++set;
                    }
            EXPECT_EQ(set, 100) << "at " << scale;
            // The points fall on the pixels under them: the tenth point of
            // each row at 95 of the picture's 100 pixels across.
            EXPECT_EQ(drawn.pixel(int(95.5 * scale), int(76.5 * scale)), qRgb(0, 255, 0));
        }
    }
}

// Text in a symbol font (character set 2) is its bytes, each the font's
// glyph of that byte; with the font not installed, the bytes of Symbol,
// Wingdings, Wingdings 2, Wingdings 3 and Webdings show the letters, signs,
// check marks, circled digits and arrows they stand for, as the same text
// written in Unicode shows them. Another symbol font's bytes stay in the
// symbol range, never Latin letters.
TEST_F(GdipTest, SymbolFontTextShowsWhatItsBytesStandFor)
{
    testsupport::ScopedGuiApp app;
    auto unicode = [](const QString& face, const QString& text) {
        EmfWriter emf(kWidth, kHeight);
        emf.font(-30, face);
        emf.textColour(kBlue);
        emf.transparentText();
        QByteArray utf16;
        for (QChar ch : text) metafiletest::put16(utf16, ch.unicode());
        emf.textRecord(84, 5, 20, uint32_t(text.size()), utf16);
        return pw::gfx::renderMetafile(*pw::gfx::readMetafile(emf.bytes()), QSize(kWidth, kHeight));
    };
    auto inked = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) != 0;
        return count;
    };
    struct Case {
        const char* name;
        QString face;
        QByteArray bytes;
        QString meant;
    };
    const Case cases[] = {
        {"Symbol", u"Symbol"_qs, QByteArray("\x61\x62\xE5\xA3\x44"), u"αβ∑≤Δ"_qs},
        {"Wingdings", u"Wingdings"_qs, QByteArray("J\xFC\x51"), u"☺✓✈"_qs},
        {"Wingdings 2", u"Wingdings 2"_qs, QByteArray("\x6A\x6B\x52"), u"①②☑"_qs},
        {"Wingdings 3", u"Wingdings 3"_qs, QByteArray("\x70\x71"), u"▲▼"_qs},
        {"Webdings", u"Webdings"_qs, QByteArray("\x61\x6E"), u"✔⬤"_qs},
        {"another symbol font", u"Marlett"_qs, QByteArray("ab"), u"\uF061\uF062"_qs},
    };
    for (const Case& c : cases) {
        const QImage expected = unicode(c.face, c.meant);
        ASSERT_GT(inked(expected), 50);
        EXPECT_NE(expected, unicode(c.face, QString::fromLatin1(c.bytes))) << c.name << ": not its bytes as Latin";
        for (int kind = 0; kind < 3; ++kind) {
            SCOPED_TRACE(std::string(c.name) + (kind == 0 ? ", EMF ANSI" : kind == 1 ? ", EMF wide" : ", WMF"));
            EmfWriter emf(kWidth, kHeight);
            WmfWriter wmf(kWidth, kHeight);
            Writer& w = kind == 2 ? static_cast<Writer&>(wmf) : emf;
            w.charSet(2);
            w.font(-30, c.face);
            w.textColour(kBlue);
            w.transparentText();
            if (kind == 0)
                emf.ansiText(5, 20, c.bytes);
            else
                w.text(5, 20, c.bytes);
            const auto metafile = pw::gfx::readMetafile(w.bytes());
            ASSERT_TRUE(metafile);
            EXPECT_EQ(pw::gfx::renderMetafile(*metafile, QSize(kWidth, kHeight)), expected);
        }
    }
}

// ETO_CLIPPED clips text to its rectangle, which is in logical units as
// the reference point is: a rectangle around the whole text shows all of
// it, one around its first letter only that.
TEST_F(GdipTest, ClippedTextShowsWithinItsRectangle)
{
    testsupport::ScopedGuiApp app;
    constexpr int width = 520, height = 160;
    auto drawn = [](uint32_t options, const QRect& clip) {
        EmfWriter emf(width, height);
        emf.font(-30, u"DejaVu Sans"_qs);
        emf.textColour(kBlue);
        emf.transparentText();
        emf.record(22, {24});  // text alignment: the baseline
        QByteArray text;
        for (char c : QByteArray("ABC")) metafiletest::put16(text, uint8_t(c));
        // bounds, graphics mode, scales, reference (200, 100), count, string
        // offset, options, rectangle, advances offset
        const auto u = [](int v) { return uint32_t(v); };
        emf.record(84,
                   {0, 0, 0, 0, 1, 0, 0, 200, 100, 3, 76, options, u(clip.left()), u(clip.top()), u(clip.right()),
                    u(clip.bottom()), 0},
                   text);
        return pw::gfx::renderMetafile(*pw::gfx::readMetafile(emf.bytes()), QSize(width, height));
    };
    auto inked = [](const QImage& image, int fromX = 0) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = fromX; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) != 0;
        return count;
    };
    constexpr uint32_t kClipped = 4;
    const QImage plain = drawn(0, QRect(QPoint(0, 0), QPoint(0, 0)));
    ASSERT_GT(inked(plain), 100);
    EXPECT_EQ(drawn(kClipped, QRect(QPoint(190, 50), QPoint(500, 110))), plain);
    const QImage first = drawn(kClipped, QRect(QPoint(190, 50), QPoint(215, 110)));
    EXPECT_GT(inked(first), 20) << "the first letter shows";
    EXPECT_LT(inked(first), inked(plain) / 2);
    EXPECT_EQ(inked(first, 215), 0) << "nothing past the rectangle";
}

// A pen narrower than a device pixel draws one pixel wide at the share
// of the pixel it covers: a pen of one unit of a window twice the
// picture's size is half a pixel, drawn at half its colour's alpha; drawn
// twice as large, it is a whole pixel at its full colour.
TEST_F(GdipTest, APenThinnerThanAPixelDrawsAtItsCoverage)
{
    for (auto& [format, writer] : writers()) {
        SCOPED_TRACE(format);
        writer->window(2 * kWidth, 2 * kHeight);
        writer->pen(0, 1, 0);
        writer->polyline({{20, 81}, {180, 81}});
        const auto metafile = pw::gfx::readMetafile(writer->bytes());
        ASSERT_TRUE(metafile);
        for (const int scale : {1, 2}) {
            SCOPED_TRACE(scale);
            const QImage drawn = pw::gfx::renderMetafile(*metafile, QSize(kWidth * scale, kHeight * scale));
            ASSERT_FALSE(drawn.isNull());
            int rows = 0, alpha = 0;
            for (int y = 0; y < drawn.height(); ++y)
                if (const int a = qAlpha(drawn.pixel(50 * scale, y))) {
                    ++rows;
                    alpha = std::max(alpha, a);
                }
            EXPECT_EQ(rows, 1) << "one pixel wide";
            EXPECT_NEAR(alpha, scale == 1 ? 128 : 255, 2) << "the share of the pixel covered";
        }
    }
}
