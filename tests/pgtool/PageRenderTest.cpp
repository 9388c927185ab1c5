// Pages written by the page-file writer, read back and drawn without a
// window, checked by pixel probes and ink boxes rather than glyph pixels.

#include "PageRender.h"
#include "SamplePage.h"

#include "GuiApp.h"
#include "paintwell/gdiplus/ModuleState.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "sheetcraft/kinds/Button.h"
#include "sheetcraft/kinds/Combination.h"
#include "sheetcraft/kinds/HotArea.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/modCreator.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace sheetcraft;

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;

// An OLE colour (0x00BBGGRR) of a Qt colour.
int32_t ole(QRgb c) { return qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16); }

bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The box (left, top, right, bottom, inclusive) of the pixels that pass the
// test; all -1 for none.
QRect inkBox(const QImage& image, const std::function<bool(QRgb)>& ink)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (ink(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

// The runs of rows of the rectangle that hold ink: (first, last) each.
std::vector<std::pair<int, int>> inkRows(const QImage& image, const QRect& r, const std::function<bool(QRgb)>& ink)
{
    std::vector<std::pair<int, int>> runs;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        bool inked = false;
        for (int x = r.left(); x <= r.right() && !inked; ++x) inked = ink(image.pixel(x, y));
        if (!inked) continue;
        if (!runs.empty() && runs.back().second == y - 1)
            runs.back().second = y;
        else
            runs.emplace_back(y, y);
    }
    return runs;
}

class PageRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        provider_->LoadPath(dir_.path());
        QDir().mkpath(provider_->UsersPath());
    }

    // A solid picture file in the users folder; its path.
    QString solidFile(const char* name, QRgb colour, const char* format, QSize size = {20, 10})
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString file = provider_->UsersPath() + QString::fromLatin1(name);
        EXPECT_TRUE(image.save(file, format, 100));
        return file;
    }

    pw::Ref<Page> newPage(int w, int h, QRgb back = kWhite)
    {
        auto page = modCreator::NewPage(QStringLiteral("{P}"), QStringLiteral("p"), w, h, ole(back));
        page->Image()->LetBackColor(ole(back));
        return page;
    }

    pw::Ref<Picture> picture(const QString& file, QRect r)
    {
        auto p = pw::makeRef<Picture>();
        p->Url()->Init(qoSrcFile, file);
        p->SetRect(r.x(), r.y(), r.width(), r.height());
        return p;
    }

    // Written by the page-file writer, read back and drawn.
    QImage rendered(const pw::Ref<Page>& page)
    {
        const QString file = dir_.filePath(QStringLiteral("page%1.pg").arg(++pages_));
        modCreator::writePageFile(file, page);
        const modCreator::PageFileRead read = modCreator::readPageFile(file, false, pw::Variant(provider_));
        EXPECT_TRUE(read.page);
        if (!read.page) return {};
        return pgtool::renderPage(read.page);
    }

    testsupport::ScopedGuiApp app_;
    QTemporaryDir dir_;
    pw::Ref<DataProvider> provider_ = pw::makeRef<DataProvider>();
    int pages_ = 0;
};

TEST_F(PageRenderTest, ImageHasThePageSizeAndNoAlpha)
{
    const QImage image = rendered(newPage(123, 45, qRgb(10, 200, 30)));
    EXPECT_EQ(image.size(), QSize(123, 45));
    EXPECT_FALSE(image.hasAlphaChannel());
    EXPECT_EQ(image.pixel(0, 0), qRgb(10, 200, 30));
    EXPECT_EQ(image.pixel(122, 44), qRgb(10, 200, 30));
}

// A program whose thread runs the graphics layer keeps it running after a
// render; a render that started it stops it again.
TEST_F(PageRenderTest, TheGraphicsLayerRunsAfterwardsAsItDidBefore)
{
    const auto running = [] { return paintwell::ModuleState::thisThread().gdiPlusToken != 0; };
    ASSERT_FALSE(running());
    rendered(newPage(20, 10, qRgb(1, 2, 3)));
    EXPECT_FALSE(running());
    ASSERT_TRUE(paintwell::mGDIPlus::StartGdiPlus());
    rendered(newPage(20, 10, qRgb(1, 2, 3)));
    EXPECT_TRUE(running()) << "the caller's start-up stays";
    paintwell::mGDIPlus::StopGdiPlus();
}

TEST_F(PageRenderTest, ANewPageShowsTheBackColourItWasMadeWith)
{
    const QImage image = rendered(modCreator::NewPage(QStringLiteral("{N}"), QStringLiteral("n"), 60, 40,
                                                      ole(qRgb(10, 200, 30))));
    EXPECT_EQ(image.pixel(0, 0), qRgb(10, 200, 30));
    EXPECT_EQ(image.pixel(59, 39), qRgb(10, 200, 30));
}

TEST_F(PageRenderTest, StretchedJpegFillsInsideItsFrame)
{
    const QRgb red = qRgb(220, 20, 20), blue = qRgb(0, 0, 255);
    auto page = newPage(200, 150);
    auto p = picture(solidFile("red.jpg", red, "JPG"), {20, 30, 100, 60});
    p->LetBorderWidth(2);
    p->LetBorderColor(ole(blue));
    // Opaque: with the top-left colour keyed a solid picture would vanish.
    p->LetClearMask(false);
    page->Children()->Add(p);
    const QImage image = rendered(page);
    // The frame, two pixels wide, in view mode.
    for (QPoint at : {QPoint(20, 30), QPoint(21, 31), QPoint(119, 89), QPoint(118, 60), QPoint(70, 30)})
        EXPECT_EQ(image.pixel(at), blue) << at.x() << "," << at.y();
    for (QPoint at : {QPoint(22, 32), QPoint(117, 87), QPoint(70, 60)})
        EXPECT_TRUE(near(image.pixel(at), red, 12)) << at.x() << "," << at.y() << " " << std::hex << image.pixel(at);
    for (QPoint at : {QPoint(19, 29), QPoint(120, 90), QPoint(150, 100)})
        EXPECT_EQ(image.pixel(at), kWhite) << at.x() << "," << at.y();
}

TEST_F(PageRenderTest, TextFillsItsBackColourAndInksInsideItsBorder)
{
    const QRgb green = qRgb(40, 180, 60);
    auto page = newPage(220, 100);
    auto t = pw::makeRef<Text>();
    t->LetText(QStringLiteral("Hello 你好 Hello 你好 Hello"));
    t->LetSize(18);
    t->LetBackColor(ole(green));
    t->LetBorderWidth(6);
    t->LetBorderColor(ole(green));
    t->SetRect(10, 10, 180, 60);
    page->Children()->Add(t);
    const QImage image = rendered(page);
    EXPECT_EQ(image.pixel(10, 10), green);
    EXPECT_EQ(image.pixel(189, 69), green);
    EXPECT_EQ(image.pixel(9, 9), kWhite);
    EXPECT_EQ(image.pixel(190, 70), kWhite);
    const QRect ink = inkBox(image, [&](QRgb c) { return c != green && c != kWhite; });
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(QRect(16, 16, 168, 48).contains(ink))
        << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
}

TEST_F(PageRenderTest, TextBreaksLinesAtCrLfLfAndCr)
{
    const auto rowsOf = [&](const QString& content) {
        auto page = newPage(220, 100);
        auto t = pw::makeRef<Text>();
        t->LetText(content);
        t->LetSize(16);
        t->SetRect(10, 10, 200, 80);
        page->Children()->Add(t);
        return inkRows(rendered(page), QRect(10, 10, 200, 80), [](QRgb c) { return c != kWhite; });
    };
    const auto flat = rowsOf(QStringLiteral("AAAA BBBB"));
    ASSERT_EQ(flat.size(), 1u);
    for (const char* form : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(QString::fromLatin1(form).toHtmlEscaped().toStdString() + " " + std::to_string(strlen(form)));
        const auto rows = rowsOf(QStringLiteral("AAAA") + QLatin1String(form) + QStringLiteral("BBBB"));
        ASSERT_EQ(rows.size(), 2u) << "two lines of ink";
        EXPECT_EQ(rows[0], flat[0]) << "the first line where one line is";
        EXPECT_GT(rows[1].first, flat[0].second) << "the second below it";
    }
}

TEST_F(PageRenderTest, ButtonDrawsItsCaptionAtItsOffsetWithoutAFrame)
{
    const QRgb red = qRgb(230, 30, 30);
    auto page = newPage(200, 120);
    auto b = pw::makeRef<Button>();
    b->SetRect(50, 40, 100, 40);
    auto caption = pw::makeRef<Text>();
    caption->LetText(QString());
    caption->LetBackColor(ole(red));
    caption->SetRect(10, 5, 80, 30);
    b->Children()->Add(caption);
    page->Children()->Add(b);
    const QImage image = rendered(page);
    EXPECT_EQ(inkBox(image, [](QRgb c) { return c != kWhite; }), QRect(60, 45, 80, 30));
}

TEST_F(PageRenderTest, HotAreaLeavesThePixelsAlone)
{
    auto build = [&](bool withHotArea) {
        auto page = newPage(160, 100);
        auto t = pw::makeRef<Text>();
        t->LetText(QStringLiteral("Under the hot area"));
        t->SetRect(5, 5, 150, 40);
        page->Children()->Add(t);
        if (withHotArea) {
            auto h = pw::makeRef<HotArea>();
            h->SetRect(0, 0, 160, 100);
            h->SetSuperLink(modCreator::NewSuperLink(qoSLANewPage, QStringLiteral("x.pg")));
            page->Children()->Add(h);
        }
        return rendered(page);
    };
    const QImage plain = build(false);
    ASSERT_FALSE(plain.isNull());
    EXPECT_EQ(build(true), plain);
}

TEST_F(PageRenderTest, GroupMovesItsChildPicture)
{
    const QString file = solidFile("red.png", qRgb(250, 0, 0), "PNG");
    auto box = [&](QPoint at) {
        auto page = newPage(200, 150);
        auto g = pw::makeRef<Combination>();
        g->SetRect(at.x(), at.y(), 100, 80);
        auto p = picture(file, {10, 10, 40, 30});
        p->LetClearMask(false);
        g->Children()->Add(p);
        page->Children()->Add(g);
        return inkBox(rendered(page), [](QRgb c) { return c != kWhite; });
    };
    const QRect first = box({0, 0});
    EXPECT_EQ(first, QRect(10, 10, 40, 30));
    EXPECT_EQ(box({50, 30}), first.translated(50, 30));
}

TEST_F(PageRenderTest, KeyedPngShowsThePageWhereItsTopLeftColourWas)
{
    const QRgb yellow = qRgb(255, 255, 0), key = qRgb(0, 200, 0), ink = qRgb(0, 0, 200);
    // A square of ink on a ground of the key colour, the top-left pixel.
    QImage image(QSize(20, 20), QImage::Format_RGB32);
    image.fill(key);
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 15; ++x) image.setPixel(x, y, ink);
    const QString file = provider_->UsersPath() + QStringLiteral("keyed.png");
    ASSERT_TRUE(image.save(file, "PNG"));
    auto page = newPage(100, 100, yellow);
    auto p = picture(file, {20, 20, 20, 20});
    p->LetClearMask(true);
    page->Children()->Add(p);
    const QImage drawn = rendered(page);
    EXPECT_EQ(drawn.pixel(21, 21), yellow);
    EXPECT_EQ(drawn.pixel(38, 38), yellow);
    EXPECT_EQ(drawn.pixel(30, 30), ink);
    EXPECT_EQ(inkBox(drawn, [&](QRgb c) { return c != yellow; }), QRect(25, 25, 10, 10));
}

TEST_F(PageRenderTest, PictureWithoutItsFileShowsTheMark)
{
    const QRgb yellow = qRgb(255, 255, 0);
    auto page = newPage(120, 120, yellow);
    // Reading cannot place this relative path in the users folder: it stays relative.
    page->Children()->Add(picture(QStringLiteral("../gone/photo.jpg"), {30, 40, 60, 60}));
    const QImage image = rendered(page);
    EXPECT_EQ(image.pixel(30, 40), qRgb(128, 128, 128));  // grey edge
    EXPECT_EQ(image.pixel(33, 43), qRgb(255, 0, 0));      // red square
    EXPECT_EQ(image.pixel(31, 41), kWhite);
    EXPECT_EQ(image.pixel(43, 41), yellow);  // black right column lets the page through
    EXPECT_EQ(image.pixel(30, 55), yellow);  // black bottom row
    EXPECT_EQ(inkBox(image, [&](QRgb c) { return c != yellow; }), QRect(30, 40, 14, 15));
}

// Rectangles at the ends of the 32-bit range draw nothing beyond the
// page and overflow nothing (the sanitizer build stops on an overflow).
TEST_F(PageRenderTest, ObjectsAtTheEndsOfTheIntegerRangeRenderThePage)
{
    const QRgb yellow = qRgb(255, 255, 0);
    auto page = newPage(200, 150, yellow);
    auto g = pw::makeRef<Combination>();
    g->SetRect(100, 0, 100, 100);
    auto far = modCreator::NewTextFromString(QStringLiteral("far"), false, 2000, 30);
    far->SetRect(2147483000, 10, 2000, 30);
    g->Children()->Add(far);
    page->Children()->Add(g);
    auto wide = modCreator::NewTextFromString(QStringLiteral("wide"), false, 2147483647, 30);
    wide->SetRect(0, 100, 2147483647, 30);
    wide->LetBackColor(ole(qRgb(0, 0, 250)));
    page->Children()->Add(wide);
    const QImage image = rendered(page);
    ASSERT_EQ(image.size(), QSize(200, 150));
    EXPECT_EQ(image.pixel(150, 50), yellow);  // the far text shows nowhere on the page
    EXPECT_EQ(image.pixel(5, 5), yellow);
    EXPECT_EQ(image.pixel(199, 110), qRgb(0, 0, 250));  // the wide one spans the page
}

TEST_F(PageRenderTest, SamplePageRenders)
{
    const QString file = samplepage::writeSamplePage(dir_.path());
    const pw::Ref<Page> page = modCreator::ReadPageFile(file, false, pw::Variant(provider_));
    ASSERT_TRUE(page);
    const QImage image = pgtool::renderPage(page);
    EXPECT_EQ(image.size(), QSize(page->Width(), page->Height()));
    const int32_t back = page->BackColor();
    EXPECT_EQ(image.pixel(2, 2), qRgb(back & 0xFF, (back >> 8) & 0xFF, (back >> 16) & 0xFF));
    // Every top-level object left some ink on the page background.
    EXPECT_GT(inkBox(image, [&](QRgb c) { return c != image.pixel(2, 2); }).width(), page->Width() / 2);
    // The plain text of two lines draws its second line below its first.
    pw::Ref<Text> twoLines;
    for (int32_t i = 0; i < page->Children()->Count(); ++i)
        if (auto t = pw::refCast<Text>(page->Children()->Item(i)); t && t->GetText().contains(u'\n')) twoLines = t;
    ASSERT_TRUE(twoLines) << "no text of two lines";
    const QRect box(twoLines->Left(), twoLines->Top(), twoLines->Width(), twoLines->Height());
    const QRgb textBack = image.pixel(box.topLeft());
    const auto rows = inkRows(image, box, [&](QRgb c) { return c != textBack; });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_GT(rows[1].first, rows[0].second + 1);
}

}  // namespace
