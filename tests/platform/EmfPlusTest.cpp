// EMF+ pictures: files written from the record layout, one per family of
// records, played by the metafile player and compared with the same
// drawing done straight through the GDI+ layer; dual files; hostile
// records.

#include "EmfPlusWriter.h"
#include "GdipTestSupport.h"
#include "GuiApp.h"

#include "platform/graphics/Metafile.h"

#include <QPainter>

#include <functional>

// Its own namespace: the tests are built as one unit, beside the metafile tests.
namespace emfplustest {
namespace {

using metafiletest::DirectDrawer;
using metafiletest::EmfPlusWriter;
using metafiletest::PlusScript;
using pw::gdip::CombineMode;
using pw::gdip::RectF;
using pw::gdip::Unit;

constexpr int kWidth = 120, kHeight = 90;
constexpr pw::gdip::ARGB kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;

struct Family {
    const char* name;
    std::function<void(PlusScript&)> script;
    std::function<void(EmfPlusWriter&)> form = {};  // how the writer stores it
};

QImage checker()
{
    QImage picture(4, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) picture.setPixel(x, y, (x + y) % 2 ? qRgb(255, 200, 0) : qRgba(0, 0, 128, 200));
    return picture;
}

// Lines, polygons, Béziers and a path, at offsets past 63 and below
// (the two sizes of a relative point) and runs of equal path types.
void pointsScript(PlusScript& s)
{
    using namespace pw::gdip::pathtype;
    s.pen(2, 0xFF202020, 2);
    s.solidBrush(3, kBlue);
    s.fillPolygon(3, {{100, 50}, {118, 85}, {80, 85}});
    s.drawLines(2, {{5, 88}, {40, 60}, {110, 5}}, false);
    s.drawBeziers(2, {{5, 40}, {30, 0}, {60, 80}, {115, 40}});
    s.path(4, {{10, 10}, {70, 10}, {70, 60}, {10, 60}, {20, 20}, {30, 20}, {30, 30}},
           {kStart, kLine, kLine, uint8_t(kLine | kClose), kStart, kLine, uint8_t(kLine | kClose)});
    s.fillPath(4, 3);
}

// Objects larger than the writer's parts: a bitmap, a texture, a path.
void objectsScript(PlusScript& s)
{
    using namespace pw::gdip::pathtype;
    s.image(8, checker());
    s.drawImage(8, {0, 0, 4, 4}, {10, 10, 60, 40});
    s.textureBrush(12, checker(), pw::gdip::WrapMode::Tile);
    s.fillRects(12, {{70, 10, 45, 70}});
    s.path(4, {{10, 60}, {60, 60}, {60, 85}, {10, 85}, {35, 50}},
           {kStart, kLine, kLine, kLine, uint8_t(kLine | kClose)});
    s.solidBrush(5, kGreen);
    s.fillPath(4, 5);
}

const std::vector<Family>& families()
{
    using Form = EmfPlusWriter::PointForm;
    static const std::vector<Family> table = {
        {"rectangles",
         [](PlusScript& s) {
             s.solidBrush(0, kRed);
             s.pen(1, kBlue, 3);
             s.fillRects(0, {{10, 10, 40, 30}, {60, 40, 50, 40}});
             s.fillRectColour(0x8000FF00, {30, 20, 40, 40});
             s.drawRects(1, {{5, 5, 100, 70}});
         }},
        {"shapes",
         [](PlusScript& s) {
             s.smoothing(4);
             s.pen(2, 0xFF202020, 2);
             s.solidBrush(3, kBlue);
             s.fillEllipse(kRed, {10, 10, 50, 30});
             s.drawEllipse(2, {60, 10, 50, 30});
             s.fillPie(kGreen, {10, 45, 40, 40}, 30, 200);
             s.drawArc(2, {60, 45, 40, 40}, 0, 270);
             s.fillPolygon(3, {{100, 50}, {118, 85}, {80, 85}});
             s.drawLines(2, {{5, 88}, {40, 60}, {70, 88}}, false);
             s.drawLines(2, {{75, 5}, {85, 15}, {75, 15}}, true);
             s.drawBeziers(2, {{5, 40}, {30, 0}, {60, 80}, {115, 40}});
         }},
        {"paths",
         [](PlusScript& s) {
             using namespace pw::gdip::pathtype;
             s.path(4, {{10, 10}, {70, 10}, {70, 60}, {10, 60}, {40, 20}, {100, 0}, {110, 80}, {60, 80}},
                    {kStart, kLine, kLine, uint8_t(kLine | kClose), kStart, kBezier, kBezier, kBezier});
             s.solidBrush(5, 0xC0FF8000);
             s.pen(6, kBlue, 4);
             s.fillPath(4, 5);
             s.drawPath(4, 6);
         }},
        {"gradient brushes",
         [](PlusScript& s) {
             s.lineBrush(7, {0, 0, 60, 30}, kRed, kBlue);
             s.fillRects(7, {{0, 0, kWidth, kHeight}});
         }},
        {"transforms and saved states",
         [](PlusScript& s) {
             s.solidBrush(0, kRed);
             s.save(1);
             s.translate(60, 45);
             s.rotate(30);
             s.scale(2, 1);
             s.fillRects(0, {{-10, -10, 20, 20}});
             s.restore(1);
             s.pageTransform(Unit::Millimeter, 0.5f);
             s.fillRectColour(kBlue, {10, 10, 20, 20});
             s.resetTransform();
             s.beginContainer(2);
             s.translate(5, 50);
             s.fillRectColour(kGreen, {0, 0, 20, 20});
             s.endContainer(2);
             s.fillRectColour(0xFF808080, {0, 0, 8, 8});
         }},
        {"clipping",
         [](PlusScript& s) {
             s.clipRect({20, 20, 60, 40}, CombineMode::Replace);
             s.clipRect({40, 0, 80, 90}, CombineMode::Exclude);
             s.fillEllipse(kRed, {0, 0, kWidth, kHeight});
             s.resetClip();
             s.fillRectColour(kBlue, {100, 70, 15, 15});
         }},
        {"images",
         [](PlusScript& s) {
             s.image(8, checker());
             s.drawImage(8, {0, 0, 4, 4}, {10, 10, 80, 60});
             s.drawImage(8, {1, 1, 2, 2}, {95, 5, 20, 20});
         }},
        {"text",
         [](PlusScript& s) {
             s.font(9, u"Arial"_qs, 18);
             s.drawString(9, 0xFF000080, u"EMF+ text"_qs, {5, 10, 110, 60});
             s.drawDriverString(9, 0xFFA00000, u"ABC"_qs, {{10, 70}, {30, 75}, {50, 80}});
         }},
        {"hatch brushes",
         [](PlusScript& s) {
             const int styles[] = {0, 5, 9, 30, 40, 52};
             for (int i = 0; i < 6; ++i) {
                 s.hatchBrush(10 + i, styles[i], kRed, i % 2 ? 0xFFFFFFFF : 0x400000FF);
                 s.fillRects(10 + i, {{float(5 + (i % 3) * 38), float(5 + (i / 3) * 42), 34, 38}});
             }
         }},
        {"texture brushes",
         [](PlusScript& s) {
             s.textureBrush(12, checker(), pw::gdip::WrapMode::Tile);
             s.fillRects(12, {{5, 5, 50, 40}});
             s.textureBrush(13, checker(), pw::gdip::WrapMode::TileFlipXY);
             s.fillPolygon(13, {{60, 5}, {115, 30}, {70, 85}});
             s.textureBrush(14, checker(), pw::gdip::WrapMode::Clamp);
             s.fillRects(14, {{0, 0, 40, 90}});
         }},
        {"path gradient brushes",
         [](PlusScript& s) {
             s.pathGradient(14, {{10, 10}, {110, 20}, {90, 80}, {20, 70}}, 0xFFFFFFFF, {kRed, kGreen, kBlue, 0xFFFFFF00},
                            false);
             s.fillRects(14, {{0, 0, kWidth, kHeight}});
             s.pathGradient(15, {{60, 5}, {115, 85}, {5, 85}}, 0xFF000000, {0xFF00FFFF}, true);
             s.fillPolygon(15, {{60, 5}, {115, 85}, {5, 85}});
         }},
        {"regions",
         [](PlusScript& s) {
             using M = CombineMode;
             s.region(16, {{M::Replace, {10, 10, 60, 50}, {}},
                           {M::Union, {}, {{50, 40}, {110, 40}, {80, 85}}},
                           {M::Exclude, {30, 20, 20, 20}, {}},
                           {M::Xor, {0, 70, 120, 10}, {}}},
                      false);
             s.clipRegion(16, M::Replace);
             s.fillRectColour(kRed, {0, 0, kWidth, kHeight});
             s.resetClip();
             s.solidBrush(0, 0xC00000FF);
             s.region(17, {{M::Exclude, {5, 5, 110, 80}, {}}, {M::Union, {40, 30, 40, 30}, {}}}, true);
             s.fillRegion(17, 0);
             s.region(18, {{M::Replace, {0, 0, 60, 90}, {}}, {M::Complement, {30, 0, 60, 90}, {}}}, false);
             s.clipRegion(18, M::Replace);
             s.clipRect({0, 0, 120, 45}, M::Intersect);
             s.fillRectColour(kGreen, {0, 0, kWidth, kHeight});
         }},
        {"compressed points", pointsScript, [](EmfPlusWriter& w) { w.pointForm(Form::Short); }},
        {"relative points", pointsScript, [](EmfPlusWriter& w) { w.pointForm(Form::Relative); }},
        {"continued objects", objectsScript, [](EmfPlusWriter& w) { w.splitObjects(40); }},
        {"continued objects ended by their size", objectsScript, [](EmfPlusWriter& w) { w.splitObjects(40, true); }},
        {"GetDC sections",
         [](PlusScript& s) {
             s.fillRectColour(kBlue, {0, 0, 60, 90});
             s.gdiRectangle(QRect(20, 20, 60, 40), metafiletest::rgb(0, 255, 0));
             s.fillEllipse(kRed, {50, 30, 60, 50});
             s.gdiRectangle(QRect(5, 70, 100, 10), metafiletest::rgb(255, 255, 0));
         }},
    };
    return table;
}

QImage direct(const std::function<void(PlusScript&)>& script)
{
    gdiptest::Canvas canvas(kWidth, kHeight, 0);
    {
        DirectDrawer drawer(canvas.graphics);
        script(drawer);
    }
    return pw::gdip::findImage(canvas.image)->surface->image().convertToFormat(QImage::Format_ARGB32);
}

QImage played(const QByteArray& bytes, pw::gfx::PlayCounts* counts = nullptr)
{
    const auto metafile = pw::gfx::readMetafile(bytes);
    if (!metafile) return {};
    return pw::gfx::renderMetafile(*metafile, QSize(kWidth, kHeight), counts).convertToFormat(QImage::Format_ARGB32);
}

int inked(const QImage& picture)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) count += qAlpha(picture.pixel(x, y)) > 0;
    return count;
}

// The player's tolerance: pixels whose channels differ by more than 96
// are apart, and fewer than one in 25 may be.
void expectAlike(const QImage& ours, const QImage& reference)
{
    ASSERT_EQ(ours.size(), reference.size());
    int apart = 0;
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x) {
            const QRgb a = ours.pixel(x, y), b = reference.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > 96 || std::abs(qGreen(a) - qGreen(b)) > 96 ||
                std::abs(qBlue(a) - qBlue(b)) > 96 || std::abs(qAlpha(a) - qAlpha(b)) > 96)
                ++apart;
        }
    EXPECT_LT(apart, ours.width() * ours.height() / 25) << apart << " pixels apart";
    // A blank picture would pass where the drawing has little ink (text).
    EXPECT_NEAR(inked(ours), inked(reference), inked(reference) / 10);
}

TEST_F(GdipTest, EmfPlusFamiliesDrawAsTheLayerDrawsThem)
{
    testsupport::ScopedGuiApp app;
    for (const Family& family : families()) {
        SCOPED_TRACE(family.name);
        EmfPlusWriter writer(kWidth, kHeight);
        if (family.form) family.form(writer);
        family.script(writer);
        pw::gfx::PlayCounts counts;
        const QImage ours = played(writer.bytes(), &counts);
        const QImage reference = direct(family.script);
        EXPECT_GT(inked(reference), 100);
        EXPECT_EQ(counts.skipped, 0);
        EXPECT_FALSE(counts.cut);
        expectAlike(ours, reference);
    }
}

// A dual file carries its picture twice: the EMF+ side is drawn, also
// when one of its records is one the player cannot read (that record is
// skipped).
TEST_F(GdipTest, ADualFileDrawsItsEmfPlusSideNotItsEmfSide)
{
    testsupport::ScopedGuiApp app;
    const auto plusSide = [](PlusScript& s) { s.fillRectColour(kRed, {10, 10, 60, 40}); };
    auto dual = [&](bool unknownRecord) {
        EmfPlusWriter writer(kWidth, kHeight, true);
        plusSide(writer);
        if (unknownRecord) writer.record(0x40F0, 0, EmfPlusWriter::words({1, 2}));
        writer.emf().pen(5, 0, 0);
        writer.emf().brush(0, metafiletest::rgb(0, 255, 0));
        writer.emf().rectangle(0, 0, kWidth, kHeight);
        return writer.bytes();
    };
    const QImage plus = played(dual(false));
    expectAlike(plus, direct(plusSide));
    EXPECT_EQ(plus.pixel(5, 5), 0u) << "the EMF side is not drawn";
    pw::gfx::PlayCounts skipping;
    const QImage past = played(dual(true), &skipping);
    expectAlike(past, direct(plusSide));
    EXPECT_EQ(past.pixel(5, 5), 0u) << "the EMF side is not drawn";
    EXPECT_EQ(skipping.skipped, 1);
    // The EMF records after a GetDC record are GDI's share of the drawing:
    // drawn in turn, while the EMF side of the EMF+ records is not.
    const auto withGdi = [](PlusScript& s) {
        s.fillRectColour(kRed, {10, 10, 60, 40});
        s.gdiRectangle(QRect(40, 30, 50, 40), metafiletest::rgb(0, 0, 255));
        s.fillRectColour(kGreen, {80, 60, 30, 20});
    };
    EmfPlusWriter mixed(kWidth, kHeight, true);
    withGdi(mixed);
    mixed.emf().pen(5, 0, 0);
    mixed.emf().brush(0, metafiletest::rgb(255, 0, 255));
    mixed.emf().rectangle(0, 0, kWidth, kHeight);
    const QImage drawn = played(mixed.bytes());
    expectAlike(drawn, direct(withGdi));
    EXPECT_EQ(drawn.pixel(60, 50), qRgb(0, 0, 255));
    EXPECT_EQ(drawn.pixel(85, 65), qRgb(0, 255, 0));
    EXPECT_EQ(drawn.pixel(5, 5), 0u) << "the EMF side is not drawn";
    // An EMF+-only file skips what it cannot read and draws the rest.
    EmfPlusWriter only(kWidth, kHeight);
    only.record(0x40F0, 0, {});
    plusSide(only);
    pw::gfx::PlayCounts counts;
    expectAlike(played(only.bytes(), &counts), direct(plusSide));
    EXPECT_EQ(counts.skipped, 1);
}

// A dual file whose EMF side holds nothing but the comments fills its page
// from its EMF+ records whatever comes before the fill: each kind of
// record the player once refused, now read, and one it cannot read,
// which costs that record only.
TEST_F(GdipTest, ADualFileFillsItsPageWhateverRecordsComeBeforeTheFill)
{
    testsupport::ScopedGuiApp app;
    using W = EmfPlusWriter;
    const RectF page{0, 0, kWidth, kHeight};
    // A bitmap of two 16-bit pixels in slot 1, drawn over the page.
    auto twoPixels = [page](int32_t format, uint16_t left, uint16_t right) {
        return [=](W& w) {
            w.fillRectColour(kGreen, page);
            QByteArray data = W::words({W::kVersion, 1, 2, 1, 4, uint32_t(format), 0});
            metafiletest::put16(data, left);
            metafiletest::put16(data, right);
            w.record(0x4008, W::objectFlags(1, 5), data);
            w.drawImage(1, {0, 0, 2, 1}, page);
        };
    };
    // A linear gradient from red to blue across the page, with the blend
    // blocks its flags name, filling the page.
    auto gradient = [page](uint32_t flags, const QByteArray& blocks) {
        return [=](W& w) {
            w.record(0x4008, W::objectFlags(1, 1),
                     W::words({W::kVersion, 4, flags, 0}) + W::rectData(page) + W::words({kRed, kBlue, 0, 0}) + blocks);
            w.fillRects(1, {page});
        };
    };
    const QByteArray startColour = W::words({2}) + W::floats({0, 1, 0, 0});  // blend factors 0: red all across
    const QByteArray endColour = W::words({2}) + W::floats({0, 1, 1, 1});    // 1: blue all across
    auto before = [page](std::function<void(W&)> write) {
        return [=](W& w) {
            write(w);
            w.fillRectColour(kGreen, page);
        };
    };
    // An image effect (a blur: radius 5, edges not expanded) for the next image.
    const QByteArray blur = QByteArray::fromHex("a4803c6343182b489ef2be2834c5fdd4") + W::words({8}) +
                            W::floats({5}) + W::words({0});
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255);
    struct Case {
        const char* name;
        std::function<void(W&)> write;
        QRgb left, right;
        int skipped = 0;
    };
    const Case cases[] = {
        {"text contrast 1000 (gamma 1.0)", before([](W& w) { w.record(0x4020, 0x03E8, {}); }), green, green},
        {"text contrast 2200 (gamma 2.2)", before([](W& w) { w.record(0x4020, 0x0898, {}); }), green, green},
        {"a 16-bit RGB555 bitmap", twoPixels(pw::gdip::pf::k16bppRGB555, 0x7C00, 0x001F), red, blue},
        {"a 16-bit grey bitmap", twoPixels(pw::gdip::pf::k16bppGrayScale, 0xFFFF, 0x0000), qRgb(255, 255, 255),
         qRgb(0, 0, 0)},
        {"an image effect", before([blur](W& w) { w.record(0x4038, 0, blur); }), green, green},
        {"a gradient with vertical blend factors", gradient(0x10, startColour), red, red},
        {"a gradient with both blends: the horizontal taken", gradient(0x18, startColour + endColour), red, red},
        {"an unknown record", before([](W& w) { w.record(0x40F0, 0, W::words({1, 2})); }), green, green, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        W writer(kWidth, kHeight, true);
        c.write(writer);
        pw::gfx::PlayCounts counts;
        const QImage picture = played(writer.bytes(), &counts);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(counts.skipped, c.skipped);
        EXPECT_FALSE(counts.cut);
        EXPECT_EQ(inked(picture), kWidth * kHeight) << "the whole page";
        EXPECT_EQ(picture.pixel(15, kHeight / 2), c.left);
        EXPECT_EQ(picture.pixel(kWidth - 15, kHeight / 2), c.right);
    }
}

// Text in a World-unit font smaller than a pixel, which the world
// transform enlarges, shows at its own size: an em of 0.12 under a world
// scale of 100 is 12 pixels, not a whole pixel made a hundred.
TEST_F(GdipTest, ATinyFontTheWorldEnlargesShowsAtItsSize)
{
    testsupport::ScopedGuiApp app;
    using W = EmfPlusWriter;
    using namespace pw::gdip::driverflag;
    for (const bool driver : {true, false}) {
        SCOPED_TRACE(driver ? "driver string" : "string");
        W writer(kWidth, kHeight);
        writer.pageTransform(Unit::Pixel, 1);
        writer.scale(100, 100);
        // version, em size, unit (world), style, reserved, name length, name
        const QString family = u"DejaVu Sans"_qs;
        QByteArray font = W::words({W::kVersion}) + W::floats({0.12f}) + W::words({0, 0, 0, uint32_t(family.size())});
        for (QChar c : family) metafiletest::put16(font, c.unicode());
        writer.record(0x4008, W::objectFlags(9, 6), font);
        if (driver)
            writer.drawDriverString(9, 0xFF000000, u"AB"_qs, {{0.2f, 0.5f}, {0, 0}}, kCmapLookup | kRealizedAdvance);
        else
            writer.drawString(9, 0xFF000000, u"AB"_qs, {0.2f, 0.3f, 1, 0.5f});
        pw::gfx::PlayCounts counts;
        const QImage picture = played(writer.bytes(), &counts);
        EXPECT_EQ(counts.skipped, 0);
        QRect ink;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qAlpha(picture.pixel(x, y)) > 128) ink |= QRect(x, y, 1, 1);
        // Capitals of a 12-pixel font: about 9 pixels tall, two of them about 16 wide.
        EXPECT_GE(ink.height(), 6);
        EXPECT_LE(ink.height(), 14);
        EXPECT_GE(ink.width(), 10);
        EXPECT_LE(ink.width(), 24);
    }
}

// Hostile records: out-of-range slots, counts past the bytes, cut
// records, objects split over records, endless saves, a picture nested in
// itself. Each is skipped or ends the play; none crashes or draws outside.
TEST_F(GdipTest, HostileEmfPlusRecordsAreSkipped)
{
    testsupport::ScopedGuiApp app;
    using W = EmfPlusWriter;
    const std::vector<std::pair<const char*, std::function<void(W&)>>> cases = {
        {"a slot past the table", [](W& w) { w.record(0x4008, W::objectFlags(200, 1), W::solidBrushData(kRed)); }},
        {"an unknown object type", [](W& w) { w.record(0x4008, W::objectFlags(1, 0x70), W::solidBrushData(kRed)); }},
        {"a continued object", [](W& w) { w.record(0x4008, 0x8000 | W::objectFlags(1, 1), W::solidBrushData(kRed)); }},
        {"a count past the bytes", [](W& w) { w.record(0x400A, 0x8000, W::words({kRed, 0x7FFFFFFF}) + W::floats({1, 2, 3, 4})); }},
        {"a path of more points than bytes", [](W& w) { w.record(0x4008, W::objectFlags(2, 3), W::words({W::kVersion, 0xFFFFFFF0, 0})); }},
        {"a path starting with a line", [](W& w) { w.path(2, {{0, 0}, {5, 5}}, {1, 1}); w.fillPath(2, 0); }},
        {"an empty slot", [](W& w) { w.fillPath(9, 9); w.drawRects(9, {{0, 0, 5, 5}}); }},
        {"a font name past the bytes", [](W& w) { w.record(0x4008, W::objectFlags(3, 6), W::words({W::kVersion, 0x41000000, 2, 0, 0, 1000})); }},
        {"a bitmap shorter than its rows", [](W& w) { w.record(0x4008, W::objectFlags(4, 5), W::words({W::kVersion, 1, 1000, 1000, 4000, 0x26200A, 0, 1})); }},
        {"a restore of nothing", [](W& w) { w.restore(77); w.endContainer(78); }},
        {"endless saves", [](W& w) { for (uint32_t i = 0; i < 1500; ++i) w.save(i); }},
        {"a non-finite transform", [](W& w) { w.record(0x402A, 0, W::floats({NAN, 0, 0, 1, 0, 0})); }},
        {"a continuation that never finishes", [](W& w) {
             w.record(0x4008, 0x8000 | W::objectFlags(1, 1), W::words({1000}) + W::solidBrushData(kRed));
             w.fillRects(1, {{0, 0, 5, 5}});
         }},
        {"a continued object larger than the file",
         [](W& w) { w.record(0x4008, 0x8000 | W::objectFlags(1, 1), W::words({0x7FFFFFFF}) + W::solidBrushData(kRed)); }},
        {"continued parts past their size", [](W& w) {
             for (int i = 0; i < 3; ++i) w.record(0x4008, 0x8000 | W::objectFlags(1, 1), W::words({20, 1, 2, 3, 4}));
         }},
        {"a continuation that changes its slot", [](W& w) {
             w.record(0x4008, 0x8000 | W::objectFlags(1, 1), W::words({24, W::kVersion, 0}));
             w.record(0x4008, 0x8000 | W::objectFlags(2, 1), W::words({24, kRed, 0}));
         }},
        {"a hatch style out of range", [](W& w) { w.record(0x4008, W::objectFlags(1, 1), W::words({W::kVersion, 1, 99, kRed, kBlue})); }},
        {"a path gradient with more colours than bytes",
         [](W& w) { w.record(0x4008, W::objectFlags(1, 1), W::words({W::kVersion, 3, 0, 4, kRed, 0, 0, 0x10000000, kBlue})); }},
        {"a path gradient over an infinite point", [](W& w) {
             const QByteArray path = W::words({W::kVersion, 3, 0}) + W::floats({0, 0, INFINITY, 5, 5, 60}) + W::words({0x00010100});
             w.record(0x4008, W::objectFlags(1, 1), W::words({W::kVersion, 3, 1, 4, kRed}) + W::floats({5, 5}) +
                                                      W::words({0, uint32_t(path.size())}) + path);
             w.fillRects(1, {{0, 0, kWidth, kHeight}});
         }},
        {"a texture without its image", [](W& w) { w.record(0x4008, W::objectFlags(1, 1), W::words({W::kVersion, 2, 0, 0})); }},
        {"a region whose node count lies",
         [](W& w) { w.record(0x4008, W::objectFlags(1, 4), W::words({W::kVersion, 0, 1, 0x10000003, 0x10000003})); }},
        {"a region of too many nodes", [](W& w) { w.record(0x4008, W::objectFlags(1, 4), W::words({W::kVersion, 0xFFFFFFFF, 0x10000003})); }},
        {"a region nested past the depth", [](W& w) {
             QByteArray data = W::words({W::kVersion, 2 * 400});
             for (int i = 0; i < 400; ++i) metafiletest::put32(data, 2);
             for (int i = 0; i < 401; ++i) metafiletest::put32(data, 0x10000003);
             w.record(0x4008, W::objectFlags(1, 4), data);
         }},
        {"a region path whose size lies",
         [](W& w) { w.record(0x4008, W::objectFlags(1, 4), W::words({W::kVersion, 0, 0x10000001, 10000, W::kVersion, 0, 0})); }},
        {"a clip region of an empty slot", [](W& w) { w.record(0x4034, 0x0005, {}); w.record(0x4013, 0x8000 | 200, W::words({kRed})); }},
        {"relative points past the bytes", [](W& w) { w.record(0x400C, 0x8800, W::words({kRed, 1000, 0x01010101})); }},
        {"run-length types past the count", [](W& w) {
             QByteArray path = W::words({W::kVersion, 2, 0x1000}) + W::floats({0, 0, 5, 5});
             path += char(0x40 | 63);
             path += char(1);
             w.record(0x4008, W::objectFlags(2, 3), path);
         }},
        {"an unknown record after GetDC", [](W& w) { w.record(0x4004, 0, {}); w.emf().record(200, {1, 2}); }},
        {"a record larger than its comment", [](W& w) {
             QByteArray plus;
             metafiletest::put16(plus, 0x4009);
             metafiletest::put16(plus, 0);
             metafiletest::put32(plus, 4096);
             metafiletest::put32(plus, 4);
             metafiletest::put32(plus, kRed);
             w.emf().record(70, {uint32_t(4 + plus.size()), 0x2B464D45}, plus);
         }},
    };
    for (const auto& [name, write] : cases) {
        SCOPED_TRACE(name);
        EmfPlusWriter writer(kWidth, kHeight);
        writer.solidBrush(0, kBlue);
        write(writer);
        writer.fillRectColour(kGreen, {0, 0, 4, 4});
        pw::gfx::PlayCounts counts;
        const QImage picture = played(writer.bytes(), &counts);
        ASSERT_FALSE(picture.isNull());
        EXPECT_TRUE(counts.skipped > 0 || counts.cut);
    }
    // A polygon starting at a point that is not a number, filled with the
    // brushes cut to their area: drawn without it.
    {
        EmfPlusWriter writer(kWidth, kHeight);
        writer.pathGradient(1, {{0, 0}, {100, 5}, {5, 60}}, kRed, {kBlue}, true);
        writer.textureBrush(2, checker(), pw::gdip::WrapMode::Clamp);
        for (int brush : {1, 2}) writer.fillPolygon(brush, {{NAN, 0}, {100, 5}, {5, 60}});
        writer.fillRectColour(kGreen, {0, 0, 4, 4});
        const QImage picture = played(writer.bytes());
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.pixel(2, 2), qRgb(0, 255, 0));
    }
    // Drawn turned, and enlarged far past any bitmap: drawn, bounded.
    {
        EmfPlusWriter writer(kWidth, kHeight);
        writer.fillRectColour(kRed, {0, 0, kWidth, kHeight});
        const auto metafile = pw::gfx::readMetafile(writer.bytes());
        ASSERT_TRUE(metafile);
        QImage canvas(40, 40, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(0);
        QPainter painter(&canvas);
        painter.rotate(10);
        EXPECT_EQ(pw::gfx::playMetafile(*metafile, painter, QRectF(0, 0, 40, 40)).played, 3);
        EXPECT_EQ(canvas.pixel(20, 20), qRgb(255, 0, 0));
        painter.resetTransform();
        painter.scale(1e6, 1e6);
        EXPECT_EQ(pw::gfx::playMetafile(*metafile, painter, QRectF(0, 0, 40, 40)).played, 3);
    }
    // A bitmap object whose file is the metafile itself, nested: the
    // depth stops it.
    EmfPlusWriter inner(8, 8);
    inner.fillRectColour(kRed, {0, 0, 8, 8});
    QByteArray nested = inner.bytes();
    for (int level = 0; level < 6; ++level) {
        EmfPlusWriter outer(8, 8);
        outer.record(0x4008, W::objectFlags(1, 5), W::words({W::kVersion, 1, 8, 8, 0, 0x26200A, 1}) + nested);
        outer.drawImage(1, {0, 0, 8, 8}, {0, 0, 8, 8});
        nested = outer.bytes();
    }
    EXPECT_FALSE(played(nested).isNull());
}

// EMF+ device units are the reference device's pixels, as are the EMF
// records' beside them: a chart whose EMF+ box is its frame less 5-pixel
// margins fills its frame so, and covers the same box drawn by GDI, on a
// reference device whose millimetres give another resolution than the
// EMF+ header's 96 DPI.
TEST_F(GdipTest, EmfPlusDrawingLinesUpWithItsFrameAndItsEmfRecords)
{
    testsupport::ScopedGuiApp app;
    constexpr int w = 200, h = 150;
    EmfPlusWriter writer(w, h);
    writer.emf().referenceDevice(QSize(1280, 1024), QSize(308, 308));  // 105.6 × 84.4 DPI
    writer.gdiRectangle(QRect(5, 5, w - 10, h - 10), metafiletest::rgb(0, 255, 0));
    writer.fillRectColour(kRed, {5, 5, w - 10, h - 10});
    const auto metafile = pw::gfx::readMetafile(writer.bytes());
    ASSERT_TRUE(metafile);
    ASSERT_EQ(metafile->size, QSize(w, h));
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        pw::gfx::PlayCounts counts;
        const QImage picture =
            pw::gfx::renderMetafile(*metafile, metafile->size * scale, &counts).convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(counts.skipped, 0);
        for (const QPoint inside : {QPoint(6, 6), QPoint(w - 6, 6), QPoint(6, h - 6), QPoint(w - 6, h - 6)})
            EXPECT_EQ(picture.pixel(inside * scale), qRgb(255, 0, 0)) << inside.x() << "," << inside.y();
        for (const QPoint margin : {QPoint(2, 2), QPoint(w - 2, h / 2), QPoint(w / 2, h - 2)})
            EXPECT_EQ(qAlpha(picture.pixel(margin * scale)), 0) << margin.x() << "," << margin.y();
        int green = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) green += qGreen(picture.pixel(x, y)) > 128;
        EXPECT_EQ(green, 0) << "GDI's box shows beside the EMF+ one";
    }
}

// A vertical driver string stands its glyphs one below the other, each a
// line of the font lower, from its first position (the record holds one a
// glyph; with realized advances the others are not read).
TEST_F(GdipTest, VerticalDriverStringsStandTheirGlyphsOneBelowTheOther)
{
    testsupport::ScopedGuiApp app;
    using namespace pw::gdip::driverflag;
    EmfPlusWriter writer(kWidth, kHeight);
    writer.font(9, u"DejaVu Sans"_qs, 16);
    writer.drawDriverString(9, 0xFF000000, u"HHH"_qs, {{50, 20}, {0, 0}, {100, 80}},
                            kCmapLookup | kVertical | kRealizedAdvance);
    pw::gfx::PlayCounts counts;
    const QImage picture = played(writer.bytes(), &counts);
    EXPECT_EQ(counts.skipped, 0);
    QRect ink;
    int runs = 0;
    bool inRun = false;
    for (int y = 0; y < picture.height(); ++y) {
        bool row = false;
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) > 128) {
                row = true;
                ink |= QRect(x, y, 1, 1);
            }
        runs += row && !inRun;
        inRun = row;
    }
    EXPECT_EQ(runs, 3) << "three glyphs apart from one another";
    EXPECT_NEAR(ink.left(), 50, 3);
    EXPECT_LT(ink.width(), 16) << "one glyph wide";
    EXPECT_LT(ink.top(), 20) << "the first on the line of its position";
    EXPECT_GT(ink.bottom(), 20 + 2 * 16) << "the last two lines lower";
}

}  // namespace
}  // namespace emfplustest
