// Text drawing and measuring in the GDI+ layer: one layout for both, so
// the measured box holds the ink drawn; every string-format option shown
// by ink positions and measured boxes rather than glyph pixels.

#include "GdipTestSupport.h"
#include "GuiApp.h"
#include "platform/graphics/GdipMatrix.h"
#include "platform/graphics/GdipText.h"

#include <QRect>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace pw {
using gdip::Status;
using gfx::Handle;

namespace {
using gdiptest::Canvas;

// All three channels must be below half, so the darker part of an antialiased edge counts as ink
// and the paler part does not: a grey of 127 is ink, one of 128 is not. Alpha is ignored.
bool isInk(gdip::ARGB c) { return qRed(c) < 128 && qGreen(c) < 128 && qBlue(c) < 128; }

// Grows a bounding box pixel by pixel and returns a null QRect when nothing is inked. w and h must
// stay within the canvas, since a failed pixel read fails the test. right() and bottom() of the
// result are the last inked column and row, not one past them.
QRect inkOf(const Canvas& c, int w, int h)
{
    QRect inked;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (isInk(c.pixel(x, y))) inked |= QRect(x, y, 1, 1);
    return inked;
}

// A font, a black brush and a format, freed with the scope.
struct Text {
    // Outlives the handles below: members are destroyed after the destructor body, which is where
    // the handles are freed.
    testsupport::ScopedGuiApp app;
    Handle family = 0, font = 0, brush = 0, format = 0;
    explicit Text(const char* face = "Arial", float pixels = 16)
    {
        gdip::createFontFamilyFromName(QLatin1String(face), 0, family);
        // Sized in pixels, so the em is 16 pixels unless a test asks otherwise. Expected values
        // such as 16.0 / 3 for padding or 45 for two and a half lines rest on that.
        gdip::createFont(family, pixels, 0, gdip::Unit::Pixel, font);
        gdip::createSolidFill(0xFF000000, brush);
        gdip::createStringFormat(0, 0, format);
    }
    // Frees in the reverse order of creation. A Text local to a test body is gone before TearDown
    // compares the live handle count, so its four handles do not count as leaked.
    ~Text()
    {
        gdip::deleteStringFormat(format);
        gdip::deleteBrush(brush);
        gdip::deleteFont(font);
        gdip::deleteFontFamily(family);
    }
    // Measures with the current state of format, so a test may change the format between calls. It
    // uses EXPECT because a fatal gtest assertion cannot stand in a function that returns a value.
    // A length of −1 reads up to the end or the first zero character.
    gdip::RectF measure(const Canvas& c, const QString& s, const gdip::RectF& box, int32_t* fitted = nullptr,
                        int32_t* lines = nullptr, int32_t length = -1) const
    {
        gdip::RectF r{};
        EXPECT_EQ(gdip::measureString(c.graphics, s, length, font, box, format, r, fitted, lines), Status::Ok);
        return r;
    }
};

QRectF toQt(const gdip::RectF& r) { return QRectF(r.X, r.Y, r.Width, r.Height); }
}  // namespace

// The measured box holds every pixel drawString inks, whatever the options.
TEST_F(GdipTest, TheMeasuredBoxHoldsTheInkDrawn)
{
    const struct {
        const char* name;
        std::function<void(Handle)> set;
        // A box of zero width and height, as in the "from a point" case, gives only a start
        // position and sets no bounds on the text.
        gdip::RectF box;
    } cases[] = {
        {"wrapped", [](Handle) {}, {10, 10, 120, 100}},
        {"centred",
         [](Handle f) { gdip::setStringFormatAlign(f, 1), gdip::setStringFormatLineAlign(f, 1); },
         {10, 10, 150, 100}},
        {"far",
         [](Handle f) { gdip::setStringFormatAlign(f, 2), gdip::setStringFormatLineAlign(f, 2); },
         {10, 10, 150, 100}},
        {"right to left",
         [](Handle f) { gdip::setStringFormatFlags(f, gfx::textflag::kRightToLeft); },
         {10, 10, 150, 100}},
        {"vertical", [](Handle f) { gdip::setStringFormatFlags(f, gfx::textflag::kVertical); }, {10, 10, 200, 100}},
        {"from a point", [](Handle) {}, {20, 20, 0, 0}},
        {"trimmed", [](Handle f) { gdip::setStringFormatTrimming(f, 3); }, {10, 10, 120, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Text for each case, so the options one case sets do not carry over to the next.
        Text t;
        c.set(t.format);
        // Larger than any of the sized boxes, which reach at most x 210 and y 110, so ink that
        // strays past a box lands on the bitmap and is seen rather than cut off.
        Canvas canvas(260, 140);
        const QString s = QStringLiteral("Wrapped text 文字 over lines");
        ASSERT_EQ(gdip::drawString(canvas.graphics, s, -1, t.font, c.box, t.format, t.brush), Status::Ok);
        const QRect ink = inkOf(canvas, 260, 140);
        ASSERT_FALSE(ink.isEmpty());
        const QRectF measured = toQt(t.measure(canvas, s, c.box));
        // One pixel of slack on each side, because ink covers whole pixels while the measured box
        // is fractional. Ink in columns 10 to 19 becomes the span 10.0 to 20.0 here.
        EXPECT_TRUE(measured.adjusted(-1, -1, 1, 1).contains(QRectF(ink))) << "ink outside the measured box";
    }
}

TEST_F(GdipTest, AlignmentsPutTheTextWhereTheySay)
{
    // Spans x 20 to 220 and y 10 to 110, so its centre is (120, 60). The expected positions below
    // come from these numbers.
    const gdip::RectF box{20, 10, 200, 100};
    for (int h = 0; h < 3; ++h)
        for (int v = 0; v < 3; ++v) {
            SCOPED_TRACE(testing::Message() << "alignment " << h << ", line alignment " << v);
            Text t;
            gdip::setStringFormatAlign(t.format, h);
            gdip::setStringFormatLineAlign(t.format, v);
            Canvas c(240, 120);
            ASSERT_EQ(gdip::drawString(c.graphics, QStringLiteral("Label"), -1, t.font, box, t.format, t.brush),
                      Status::Ok);
            const QRect ink = inkOf(c, 240, 120);
            // The ink's own width gives the expected centre for near and far: ink 40 wide should
            // centre on 40 when near and on 200 when far. This avoids fixing the width of the word
            // in the test.
            const qreal wantX = h == 0 ? 20 + ink.width() / 2.0 : h == 1 ? 120 : 220 - ink.width() / 2.0;
            // A single line's middle is taken to lie about 10 pixels inside the edge it is aligned
            // to, giving 20 at the top and 100 at the bottom. The tolerance of 7 absorbs the
            // font's real line height and the ink's place within the line.
            const qreal wantY = v == 0 ? 10 + 10 : v == 1 ? 60 : 110 - 10;
            EXPECT_NEAR(ink.center().x(), wantX, 6);
            EXPECT_NEAR(ink.center().y(), wantY, 7);
        }
}

TEST_F(GdipTest, TextLengthsStopWhereTheySay)
{
    Text t;
    Canvas c(200, 40), shorter(200, 40);
    // Seven characters: two, the zero, then four. It is joined from parts so that the QString
    // really holds the zero.
    const QString withZero = QStringLiteral("AB") + QChar(0) + QStringLiteral("CDEF");
    ASSERT_EQ(gdip::drawString(c.graphics, withZero, -1, t.font, {0, 0, 200, 40}, t.format, t.brush), Status::Ok);
    ASSERT_EQ(gdip::drawString(shorter.graphics, QStringLiteral("AB"), -1, t.font, {0, 0, 200, 40}, t.format, t.brush),
              Status::Ok);
    EXPECT_EQ(inkOf(c, 200, 40), inkOf(shorter, 200, 40)) << "−1 draws up to the zero character";
    EXPECT_EQ(toQt(t.measure(c, withZero, {0, 0, 200, 40})), toQt(t.measure(c, QStringLiteral("AB"), {0, 0, 200, 40})));
    // An explicit length of 2 ends just before the zero and must measure the same as the −1 call.
    EXPECT_EQ(toQt(t.measure(c, withZero, {0, 0, 200, 40}, nullptr, nullptr, 2)),
              toQt(t.measure(c, QStringLiteral("AB"), {0, 0, 200, 40})));
    gdip::RectF r{};
    // A length of 8 is one more than the string holds, so it is refused rather than cut to 7.
    EXPECT_EQ(gdip::measureString(c.graphics, withZero, 8, t.font, {0, 0, 10, 10}, t.format, r),
              Status::InvalidParameter);
    // A live handle of the wrong kind is refused just as a missing one is, as the zero graphics
    // handle below shows.
    EXPECT_EQ(gdip::measureString(c.graphics, withZero, -1, t.brush, {0, 0, 10, 10}, t.format, r),
              Status::InvalidParameter)
        << "not a font";
    EXPECT_EQ(gdip::measureString(0, withZero, -1, t.font, {0, 0, 10, 10}, t.format, r), Status::InvalidParameter);
}

TEST_F(GdipTest, TrimmingCutsTheLastLineAsItsKindSays)
{
    // One unwrapped line of 8 words into a box that holds about three.
    const QString s = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta");
    const gdip::RectF box{0, 0, 150, 30};
    // Both arrays are indexed by trimming kind. A fitted count is also the index of the first
    // character left out: if "alpha beta" fits, the count is 10 and s[10] is the space after it.
    // The word-end check below relies on this.
    int32_t fitted[6] = {};
    gdip::RectF measured[6] = {};
    for (int kind = 0; kind <= 5; ++kind) {
        Text t;
        gdip::setStringFormatFlags(t.format, gfx::textflag::kNoWrap);
        gdip::setStringFormatTrimming(t.format, kind);
        Canvas c(300, 40);
        measured[kind] = t.measure(c, s, box, &fitted[kind]);
    }
    EXPECT_EQ(fitted[0], s.size()) << "no trimming: the whole line, clipped";
    EXPECT_GT(measured[0].Width, box.Width);
    for (int kind = 1; kind <= 5; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_LE(measured[kind].Width, box.Width + 0.5f);
        EXPECT_LT(fitted[kind], s.size());
        EXPECT_GT(fitted[kind], 0);
    }
    // Word kinds end at a word's end; the ellipsis takes room.
    for (int kind : {2, 4}) EXPECT_EQ(s[fitted[kind]], u' ') << kind;
    // A cut at a word can at best equal a cut at a character, hence "or equal" between kinds 2 and
    // 1 and between 4 and 3. Kind 3 must be strictly shorter than 1. Kind 5 is held only to the
    // general bounds in the loop above.
    EXPECT_LE(fitted[2], fitted[1]);
    EXPECT_LT(fitted[3], fitted[1]);
    EXPECT_LE(fitted[4], fitted[3]);
}

TEST_F(GdipTest, LineLimitShowsWholeLinesOnly)
{
    const QString s = QStringLiteral("one two three four five six seven eight nine ten eleven twelve");
    const gdip::RectF box{0, 0, 80, 45};  // two lines and a half of 16-pixel text
    int32_t lines[2] = {}, fitted[2] = {};
    gdip::RectF measured[2] = {};
    for (int limit = 0; limit < 2; ++limit) {
        Text t;
        gdip::setStringFormatFlags(t.format, limit ? gfx::textflag::kLineLimit : 0);
        gdip::setStringFormatTrimming(t.format, 0);
        Canvas c(100, 60);
        measured[limit] = t.measure(c, s, box, &fitted[limit], &lines[limit]);
    }
    // Without the limit the partly visible line counts too. With lines about 18 high, three take
    // 54 and pass the box's 45, while two take 36 and fit, so the counts are 3 and 2.
    EXPECT_EQ(lines[0], lines[1] + 1);
    EXPECT_LE(measured[1].Height, box.Height);
    EXPECT_GT(measured[0].Height, box.Height);
    EXPECT_LT(fitted[1], fitted[0]);
    // The text needs more than three lines at this width, so even the unlimited layout must leave
    // some of it out.
    EXPECT_LT(fitted[0], s.size());
}

TEST_F(GdipTest, HotkeyPrefixesShowHideOrStay)
{
    Text t;
    Canvas c(200, 40);
    const gdip::RectF box{0, 0, 200, 40};
    // Sets the prefix mode on the shared format and leaves it set, so each call names its own mode
    // and does not depend on the one before.
    const auto widthWith = [&](int prefix, const QString& s) {
        gdip::setStringFormatHotkeyPrefix(t.format, prefix);
        return t.measure(c, s, box).Width;
    };
    gdip::setStringFormatHotkeyPrefix(t.format, 0);
    const float plain = t.measure(c, QStringLiteral("File"), box).Width;
    const float amp = t.measure(c, QStringLiteral("&File"), box).Width;
    EXPECT_GT(amp, plain);
    EXPECT_FLOAT_EQ(widthWith(0, QStringLiteral("&File")), amp);
    EXPECT_FLOAT_EQ(widthWith(1, QStringLiteral("&File")), plain);
    EXPECT_FLOAT_EQ(widthWith(2, QStringLiteral("&File")), plain);
    // Compared with amp, the width of "&File" taken literally in mode 0, so exactly one ampersand
    // must remain.
    EXPECT_FLOAT_EQ(widthWith(2, QStringLiteral("&&File")), amp) << "&& is one &";
    // Shown, the prefixed letter is underlined: ink below the hidden one's.
    QRect ink[3];
    for (int prefix : {1, 2}) {
        Canvas d(200, 40);
        gdip::setStringFormatHotkeyPrefix(t.format, prefix);
        // No letter of "Fax" goes below the baseline, so only an underline can lower the bottom of
        // the ink.
        ASSERT_EQ(gdip::drawString(d.graphics, QStringLiteral("&Fax"), -1, t.font, box, t.format, t.brush), Status::Ok);
        ink[prefix] = inkOf(d, 200, 40);
    }
    EXPECT_GT(ink[1].bottom(), ink[2].bottom());
    EXPECT_NEAR(ink[1].left(), ink[2].left(), 3) << "the underline spans the letter's advance";
}

TEST_F(GdipTest, TabStopsPlaceTheTextAfterATab)
{
    Text t;
    const gdip::RectF box{0, 0, 300, 40};
    float lefts[2] = {};
    // One tab from the line's start reaches only the first stop, so the first values, 60 and 150,
    // decide where the text lands.
    const float stops[2][2] = {{60, 20}, {150, 20}};
    for (int i = 0; i < 2; ++i) {
        Canvas c(300, 40);
        gdip::setStringFormatTabStops(t.format, 0, stops[i]);
        ASSERT_EQ(gdip::drawString(c.graphics, QStringLiteral("\tX"), -1, t.font, box, t.format, t.brush), Status::Ok);
        // The tab leaves no ink, so the left edge of all the ink is the left edge of the X. The
        // tolerance of 6 below allows for the space between a glyph's origin and its ink.
        lefts[i] = float(inkOf(c, 300, 40).left());
    }
    EXPECT_NEAR(lefts[0], 60, 6);
    EXPECT_NEAR(lefts[1], 150, 6);
}

TEST_F(GdipTest, NationalDigitsReplaceTheLatinOnes)
{
    Text t("DejaVu Sans");
    Canvas c(200, 40);
    const gdip::RectF box{0, 0, 200, 40};
    // The escapes are the Arabic-Indic digits for the same number, 2024.
    const QString latin = QStringLiteral("2024"), arabic = QStringLiteral("\u0662\u0660\u0662\u0664");
    const QRectF asLatin = toQt(t.measure(c, latin, box)), asArabic = toQt(t.measure(c, arabic, box));
    // If both digit sets measured the same, the comparisons below could not tell whether a
    // substitution took place, so the test stops here.
    ASSERT_NE(asLatin, asArabic);
    gdip::setStringFormatDigitSubstitution(t.format, 0x0401, 2);  // Arabic, national
    EXPECT_EQ(toQt(t.measure(c, latin, box)), asArabic);
    // The language is still Arabic, so this shows that the mode, not the language alone, decides
    // whether digits change.
    gdip::setStringFormatDigitSubstitution(t.format, 0x0401, 1);  // none
    EXPECT_EQ(toQt(t.measure(c, latin, box)), asLatin);
    gdip::setStringFormatDigitSubstitution(t.format, 0x0409, 2);  // English has no digits of its own
    EXPECT_EQ(toQt(t.measure(c, latin, box)), asLatin);
}

TEST_F(GdipTest, TheDefaultFormatPadsTheEndsAndTheTypographicDoesNot)
{
    Text t;
    Handle typographic = 0;
    ASSERT_EQ(gdip::stringFormatGetGenericTypographic(typographic), Status::Ok);
    Canvas c(200, 40);
    gdip::RectF padded{}, tight{};
    // Format handle 0 selects the default format. The box has only a position, so the measured
    // width is that of the text and its padding.
    ASSERT_EQ(gdip::measureString(c.graphics, QStringLiteral("Label"), -1, t.font, {10, 0, 0, 0}, 0, padded),
              Status::Ok);
    ASSERT_EQ(gdip::measureString(c.graphics, QStringLiteral("Label"), -1, t.font, {10, 0, 0, 0}, typographic, tight),
              Status::Ok);
    // A sixth of 16 is about 2.67, and two ends make 5.33.
    EXPECT_NEAR(padded.Width - tight.Width, 16.0 / 3, 0.5) << "a sixth of the em at each end";
    // Padding lies inside the measured box: X stays at the given point in both formats, and only
    // the ink moves.
    EXPECT_FLOAT_EQ(padded.X, 10);
    EXPECT_FLOAT_EQ(tight.X, 10);
    // Its ink starts that padding in.
    Canvas a(200, 40), b(200, 40);
    gdip::drawString(a.graphics, QStringLiteral("Label"), -1, t.font, {10, 0, 0, 0}, 0, t.brush);
    gdip::drawString(b.graphics, QStringLiteral("Label"), -1, t.font, {10, 0, 0, 0}, typographic, t.brush);
    // Ink edges are whole pixels, so the shift of 2.67 can show up only as 2 or 3. The tolerance
    // of 1.01 accepts both and refuses 1 and 4.
    EXPECT_NEAR(inkOf(a, 200, 40).left() - inkOf(b, 200, 40).left(), 16.0 / 6, 1.01);
    // This handle does not belong to Text, so it is freed by hand before TearDown counts the live
    // ones.
    gdip::deleteStringFormat(typographic);
}

TEST_F(GdipTest, RightToLeftAndVerticalTextRunTheirOwnWays)
{
    Text t;
    const gdip::RectF box{10, 10, 200, 100};
    Canvas rtl(220, 120);
    gdip::setStringFormatFlags(t.format, gfx::textflag::kRightToLeft);
    ASSERT_EQ(gdip::drawString(rtl.graphics, QStringLiteral("Label"), -1, t.font, box, t.format, t.brush), Status::Ok);
    // The box ends at x 210, so the whole word must lie in its last 60 pixels. Left-aligned text
    // would begin near 10.
    EXPECT_GT(inkOf(rtl, 220, 120).left(), 150) << "near is the right edge";

    Canvas down(220, 120);
    gdip::setStringFormatFlags(t.format, gfx::textflag::kVertical);
    ASSERT_EQ(gdip::drawString(down.graphics, QStringLiteral("Label"), -1, t.font, box, t.format, t.brush), Status::Ok);
    const QRect ink = inkOf(down, 220, 120);
    // The word is wider than it is tall when level, so ink more than twice as tall as wide means
    // the line has turned. With the box's right edge at 210, the next check keeps it within the
    // last 30 pixels.
    EXPECT_GT(ink.height(), 2 * ink.width()) << "runs down";
    EXPECT_GT(ink.left(), 180) << "the first line at the right";
    EXPECT_LT(ink.top(), 20);
}

TEST_F(GdipTest, DriverStringsDrawGlyphsAtTheirPositions)
{
    Text t;
    Canvas c(200, 60);
    // One position for each glyph, on a shared baseline at y 40. The gap of 110 is far more than
    // the advance of an "I", so the glyphs stand apart only if both positions are used.
    const gdip::PointF apart[2] = {{10, 40}, {120, 40}};
    const int32_t cmap = gdip::driverflag::kCmapLookup;
    ASSERT_EQ(gdip::drawDriverString(c.graphics, QStringLiteral("II"), -1, t.font, t.brush, apart, cmap, 0),
              Status::Ok);
    const QRect ink = inkOf(c, 200, 60);
    EXPECT_NEAR(ink.left(), 10, 4);
    EXPECT_NEAR(ink.right(), 124, 5);
    EXPECT_LT(ink.bottom(), 41) << "positions are baselines";
    // Neither pixel between the two glyphs is ink.
    EXPECT_FALSE(isInk(c.pixel(60, 35)));
    // With realized advances one position starts the run.
    Canvas run(200, 60);
    // The span passes just the first position for two glyphs. That is valid with realized
    // advances, where the font spaces the rest. The ink is then under 30 wide instead of well over
    // 100.
    ASSERT_EQ(gdip::drawDriverString(run.graphics, QStringLiteral("II"), -1, t.font, t.brush, std::span(apart, 1),
                                     cmap | gdip::driverflag::kRealizedAdvance, 0),
              Status::Ok);
    EXPECT_LT(inkOf(run, 200, 60).width(), 30);
    // A matrix moves the glyphs.
    Handle matrix = 0;
    // The identity with a shift of 50 to the right, so the glyph placed at x 10 should appear near
    // 60.
    gdip::createMatrix2(1, 0, 0, 1, 50, 0, matrix);
    Canvas moved(200, 60);
    ASSERT_EQ(gdip::drawDriverString(moved.graphics, QStringLiteral("I"), -1, t.font, t.brush, std::span(apart, 1),
                                     cmap, matrix),
              Status::Ok);
    EXPECT_NEAR(inkOf(moved, 200, 60).left(), 60, 4);
    gdip::deleteMatrix(matrix);
    // Three glyphs with two positions and no realized advance, so the third has no place and the
    // call is refused.
    EXPECT_EQ(gdip::drawDriverString(c.graphics, QStringLiteral("III"), -1, t.font, t.brush, apart, cmap, 0),
              Status::InvalidParameter)
        << "fewer positions than glyphs";
    EXPECT_EQ(gdip::drawDriverString(c.graphics, QStringLiteral("I"), -1, t.font, t.brush, {}, cmap, 0),
              Status::InvalidParameter);
    // Vertical, the glyphs of a run stand one below the other.
    Canvas column(60, 200);
    ASSERT_EQ(gdip::drawDriverString(column.graphics, QStringLiteral("II"), -1, t.font, t.brush, std::span(apart, 1),
                                     cmap | gdip::driverflag::kVertical | gdip::driverflag::kRealizedAdvance, 0),
              Status::Ok);
    const QRect stood = inkOf(column, 60, 200);
    EXPECT_NEAR(stood.left(), 10, 4);
    EXPECT_LT(stood.width(), 15);
    // Compares with the height of one row of the same glyph on c, which the refused calls above
    // must have left as it was. For a row 11 high, the integer arithmetic asks for more than 16.
    EXPECT_GT(stood.height(), inkOf(c, 200, 60).height() * 3 / 2);
}


// CR LF, LF and CR each end a line, in drawing and measuring alike; a CR LF
// counts as two characters.
TEST_F(GdipTest, LineBreaksEndLinesInEveryForm)
{
    Text t;
    Canvas c(300, 120);
    const gdip::RectF box{10, 10, 280, 100};
    int32_t fitted = 0, lines = 0;
    const gdip::RectF one = t.measure(c, QStringLiteral("AAAA"), box, &fitted, &lines);
    ASSERT_EQ(lines, 1);
    // The height of one line sets the bands used below: the first line runs from y 10 to 10 +
    // lineHeight, the second as far again.
    const qreal lineHeight = one.Height;
    ASSERT_EQ(gdip::drawString(c.graphics, QStringLiteral("AAAA BBBB"), -1, t.font, box, t.format, t.brush),
              Status::Ok);
    // Both words on one line, as a reference: once a break takes effect, the ink must be narrower
    // than this.
    const QRect flat = inkOf(c, 300, 120);
    ASSERT_FALSE(flat.isEmpty());
    ASSERT_LT(flat.bottom(), 10 + lineHeight);
    for (const char* form : {"\r\n", "\n", "\r"}) {
        // Break characters do not show in a failure message, so the length is added: 2 for CR LF,
        // 1 for the others.
        SCOPED_TRACE(QString::fromLatin1(form).toHtmlEscaped().toStdString() + " " + std::to_string(strlen(form)));
        const QString s = QStringLiteral("AAAA") + QLatin1String(form) + QStringLiteral("BBBB");
        // kNoWrap stops lines from wrapping at the box's width but must not stop explicit breaks,
        // so both settings expect two lines.
        for (const uint32_t flags : {0u, uint32_t(gfx::textflag::kNoWrap)}) {
            gdip::setStringFormatFlags(t.format, flags);
            Canvas drawn(300, 120);
            ASSERT_EQ(gdip::drawString(drawn.graphics, s, -1, t.font, box, t.format, t.brush), Status::Ok);
            int firstBand = 0, secondBand = 0;
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 300; ++x)
                    if (isInk(drawn.pixel(x, y))) {
                        // Treating CR LF as two breaks would push the second word down to a third
                        // line, which this catches.
                        EXPECT_LT(y, 10 + 2 * lineHeight) << "no third line";
                        // Adds the pixel to the count of the line it falls in. Each line must pass
                        // 20 pixels, so a stray dot does not pass for a word.
                        ++(y < 10 + lineHeight ? firstBand : secondBand);
                    }
            EXPECT_GT(firstBand, 20);
            EXPECT_GT(secondBand, 20) << "the second word on its own line";
            EXPECT_LT(inkOf(drawn, 300, 120).width(), flat.width());
            const gdip::RectF measured = t.measure(drawn, s, box, &fitted, &lines);
            EXPECT_EQ(lines, 2);
            // The break's characters count as fitted: 10 in all for CR LF, 9 for a lone LF or CR.
            EXPECT_EQ(fitted, s.size());
            EXPECT_NEAR(measured.Height, 2 * lineHeight, 0.5);
        }
        gdip::setStringFormatFlags(t.format, 0);
    }
    t.measure(c, QStringLiteral("A\r\nB"), box, &fitted, &lines);
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(fitted, 4);
    // A box of one line shows the first: its break is fitted with it.
    gdip::setStringFormatFlags(t.format, gfx::textflag::kLineLimit);
    // One pixel more than a line leaves no room for a second whole line, and the line limit drops
    // a partial one.
    t.measure(c, QStringLiteral("AAAA\r\nBBBB"), {10, 10, 280, float(lineHeight) + 1}, &fitted, &lines);
    EXPECT_EQ(lines, 1);
    // Four letters and the two characters of CR LF.
    EXPECT_EQ(fitted, 6);
}

// A font size past any surface draws, measures and converts clamped to
// the largest size; one that is no number is refused.
TEST_F(GdipTest, FontSizesPastAnySurfaceNeverOverflow)
{
    Text t;
    Handle font = 0;
    for (const float bad : {std::numeric_limits<float>::infinity(), std::nanf(""), 0.f, -12.f}) {
        EXPECT_EQ(gdip::createFont(t.family, bad, 0, gdip::Unit::Pixel, font), Status::InvalidParameter) << bad;
        // A refused call leaves the handle at zero, so there is nothing to free.
        EXPECT_EQ(font, 0u);
    }
    for (const float huge : {1e30f, std::numeric_limits<float>::max(), 40000.f}) {
        SCOPED_TRACE(huge);
        // The unit matters at the extremes: turning points into pixels at 96 dpi multiplies by
        // 96/72, which takes the largest float past the finite range, so the size must still end
        // up clamped.
        for (const gdip::Unit unit : {gdip::Unit::Pixel, gdip::Unit::Point, gdip::Unit::World}) {
            ASSERT_EQ(gdip::createFont(t.family, huge, 0, unit, font), Status::Ok);
            Canvas c(60, 40);
            // Only the status is checked, because a glyph of this size is far larger than the 60
            // by 40 canvas.
            EXPECT_EQ(gdip::drawString(c.graphics, QStringLiteral("A"), -1, font, {0, 0, 60, 40}, 0, t.brush),
                      Status::Ok);
            gdip::RectF box{};
            EXPECT_EQ(gdip::measureString(c.graphics, QStringLiteral("A"), -1, font, {0, 0, 0, 0}, 0, box, nullptr,
                                          nullptr),
                      Status::Ok);
            EXPECT_GT(box.Height, 1000) << "drawn at the largest size, not a speck";
            gdi::LogFont lf;
            EXPECT_EQ(gdip::getLogFont(font, c.graphics, lf), Status::Ok);
            // A negative LOGFONT height means the em height rather than the cell height. Every
            // size and unit here, even 40000, ends at the same clamped value.
            EXPECT_EQ(lf.height, -32767);
            // The next pass overwrites the handle, so each of the nine fonts is freed within its
            // own pass.
            gdip::deleteFont(font);
        }
    }
}

}  // namespace pw
