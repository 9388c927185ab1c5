// cGraphics' text members: every DrawString form from equivalent input
// draws the same pixels, the measuring members give the box drawn in.

#include "GuiApp.h"
#include "WrapperTestSupport.h"
#include "paintwell/gdiplus/cBrush.h"
#include "paintwell/gdiplus/cColor.h"
#include "paintwell/gdiplus/cFont.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/gdiplus/cMatrix.h"
#include "paintwell/gdiplus/cPoint.h"
#include "paintwell/gdiplus/cRect.h"
#include "paintwell/gdiplus/cSize.h"
#include "paintwell/gdiplus/cStringFormat.h"
#include "platform/Binding.h"

#include <QImage>
#include <QRect>

#include <functional>

using namespace paintwell;
using pw::makeRef;
using pw::Ref;
using wrappertest::Canvas;

namespace {
// Both are opaque colours in 0xAARRGGBB order. The wrapper takes colours as signed 32-bit values,
// hence the int32_t casts at the calls.
constexpr uint32_t kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

// The members are built from the top down and destroyed in reverse, so the GUI application exists
// before the font is created and outlives it. Keep app first.
struct Tools {
    testsupport::ScopedGuiApp app;
    Ref<cFont> font = makeRef<cFont>();
    Ref<cSolidBrush> ink = makeRef<cSolidBrush>();
    Ref<cStringFormat> format = makeRef<cStringFormat>();
    Tools(const QString& face = QStringLiteral("Arial"), float pixels = 16)
    {
        font->Create(face, pixels, 0, pw::Variant(int32_t(2)));
        ink->CreateN(int32_t(kBlack));
        format->Create();
    }
    // The native handles of the font and the brush, for the forms ending in N. They are fetched at
    // each call and belong to the wrappers, so a Tools must stay alive while they are in use.
    int32_t f() const { return font->Native(); }
    int32_t b() const { return ink->Native(); }
};

Ref<cPointF> pointF(float x, float y)
{
    auto p = makeRef<cPointF>();
    p->Create(pw::Variant(x), pw::Variant(y));
    return p;
}

// The last two values are a width and a height, not a right and a bottom edge.
Ref<cRectF> rectF(float x, float y, float w, float h)
{
    auto r = makeRef<cRectF>();
    r->Create(x, y, w, h);
    return r;
}

// Copies the canvas into a QImage so that two drawings can be compared whole with ==, alpha
// included. The caller gives the canvas size again, and it must not exceed the real one.
QImage pixels(const Canvas& c, int w, int h)
{
    QImage out(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.setPixel(x, y, c.pixel(x, y));
    return out;
}

// The smallest rectangle around the dark pixels, or an empty one if there are none. The threshold
// leaves out pale antialiased edges, so the result can be slightly smaller than the glyphs. Pure
// red still counts as ink: its grey value is 255 * 11 / 32 = 87, below 128.
QRect inkOf(const Canvas& c, int w, int h)
{
    QRect inked;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (qGray(c.pixel(x, y)) < 128) inked |= QRect(x, y, 1, 1);
    return inked;
}

// Pixels a drawing call puts down on a new white canvas; its status must be 0
// and kept.
QImage drawn(const std::function<int32_t(cGraphics&)>& draw, int w = 160, int h = 60)
{
    Canvas c(w, h);
    c.g->ClearN(int32_t(kWhite));
    const int32_t status = draw(*c.g);
    EXPECT_EQ(status, qoOk);
    // The last status is read straight after the draw, before another call on the same graphics
    // could replace it.
    EXPECT_EQ(c.g->GetLastStatus(), status);
    return pixels(c, w, h);
}
}  // namespace

TEST_F(WrapperTest, EveryDrawStringFormDrawsAlikeFromEquivalentInput)
{
    Tools t;
    const QString s = QStringLiteral("Ab 文字");
    const auto origin = pointF(10, 10);
    // The same point as origin, as the plain record the N forms take.
    const PointF originRecord{10, 10};
    // The forms below are meant to be interchangeable, so a new one belongs here only if its input
    // also comes down to the text starting at 10, 10 with default formatting.
    const std::function<int32_t(cGraphics&)> fromOrigin[] = {
        [&](cGraphics& g) { return g.DrawStringF(s, t.font, t.ink->Brush(), pw::Variant(10.f), pw::Variant(10.f)); },
        [&](cGraphics& g) { return g.DrawStringFN(s, t.f(), t.b(), pw::Variant(10.f), pw::Variant(10.f)); },
        [&](cGraphics& g) { return g.DrawStringPointF(s, t.font, t.ink->Brush(), origin); },
        [&](cGraphics& g) { return g.DrawStringPointFN(s, t.f(), t.b(), originRecord); },
        [&](cGraphics& g) { return g.DrawStringPointF2(s, t.font, t.ink->Brush(), origin, t.format); },
        [&](cGraphics& g) { return g.DrawStringPointFN2(s, t.f(), t.b(), originRecord, t.format->Native()); },
        [&](cGraphics& g) { return g.DrawStringF2(s, t.font, t.ink->Brush(), 10, 10, t.format); },
        [&](cGraphics& g) { return g.DrawStringFN2(s, t.f(), t.b(), 10, 10); },
        [&](cGraphics& g) { return g.DrawStringRectF(s, t.font, t.ink->Brush(), {}, rectF(10, 10, 0, 0)); },
        [&](cGraphics& g) {
            // A width and height of 0 set no bounds, so the rectangle acts as the bare origin 10,
            // 10 and nothing wraps or is cut. The 0 before it stands where a format handle would
            // go.
            return g.DrawStringRectFN(s, t.f(), t.b(), 0, RECTF{10, 10, 0, 0});
        },
    };
    const QImage reference = drawn(fromOrigin[0]);
    // Without this check a text that draws nothing would pass the loop below, since blank images
    // are equal too. The empty lambda gives the untouched white canvas to compare with.
    ASSERT_NE(reference, drawn([](cGraphics&) { return qoOk; })) << "the text shows";
    // Starts at 1 because form 0 made the reference. The index in the message is the form's place
    // in the array.
    for (size_t i = 1; i < std::size(fromOrigin); ++i) EXPECT_EQ(drawn(fromOrigin[i]), reference) << "form " << i;

    // Into a rectangle: the record is in origin-size form.
    const QImage boxed = drawn(
        [&](cGraphics& g) { return g.DrawStringRectF(s, t.font, t.ink->Brush(), t.format, rectF(20, 5, 40, 50)); });
    EXPECT_EQ(drawn([&](cGraphics& g) {
                  // Right and Bottom of the record carry the width 40 and the height 50 here, to
                  // match the rectF(20, 5, 40, 50) above.
                  return g.DrawStringRectFN(s, t.f(), t.b(), t.format->Native(), RECTF{20, 5, 40, 50});
              }),
              boxed);
    // Shows that the rectangle has an effect: it starts at another point and is just 40 wide.
    EXPECT_NE(boxed, reference);
}

TEST_F(WrapperTest, TheConvenienceDrawStringUsesItsDefaults)
{
    Tools t(QStringLiteral("Arial"), 9);
    // Into a box large enough for the text, so its clip does not hide a
    // wrong size; the defaults are the font, colour, alpha and alignment.
    const QImage plain = drawn([&](cGraphics& g) {
        // Black 9-pixel Arial in a 10 x 10 box at 0, 0. The call below that gives nothing but the
        // text must match it pixel for pixel, which pins down the defaults.
        return g.DrawStringRectF(QStringLiteral("Hi"), t.font, t.ink->Brush(), t.format, rectF(0, 0, 10, 10));
    });
    EXPECT_EQ(drawn([](cGraphics& g) { return g.DrawString(QStringLiteral("Hi")); }), plain);
    const QImage larger = drawn([](cGraphics& g) {
        // The same face, size and colour spelled out, but in a box of 60 x 30. It has to differ
        // from the plain drawing, as checked at the end, so the small default box does limit what
        // shows.
        return g.DrawString(QStringLiteral("Hi"), pw::Variant(QStringLiteral("Arial")), pw::Variant(9.f),
                            pw::Variant(int32_t(0)), pw::Variant(int32_t(0)), pw::Variant(int32_t(255)),
                            pw::Variant(int32_t(0)), pw::Variant(int32_t(0)), pw::Variant(int32_t(0)),
                            pw::Variant(int32_t(0)), pw::Variant(int32_t(60)), pw::Variant(int32_t(30)));
    });
    // A red, centred, bold label draws elsewhere and in red.
    Canvas c(160, 60);
    c.g->ClearN(int32_t(kWhite));
    // The colour argument has red in its low byte, unlike the ARGB values elsewhere in these
    // tests, so 0x0000FF must come out as the pixel 0xFFFF0000.
    ASSERT_EQ(c.g->DrawString(QStringLiteral("Label"), pw::Variant(QStringLiteral("Arial")), pw::Variant(20.f),
                              pw::Variant(int32_t(1)), pw::Variant(int32_t(0x0000FF)), pw::Variant(int32_t(255)),
                              pw::Variant(int32_t(1)), pw::Variant(int32_t(1)), pw::Variant(int32_t(0)),
                              pw::Variant(int32_t(0)), pw::Variant(int32_t(160)), pw::Variant(int32_t(60))),
              qoOk);
    const QRect ink = inkOf(c, 160, 60);
    // The box is the whole canvas, so centred text has its middle near 160 / 2 = 80 and 60 / 2 =
    // 30. The tolerances allow for glyph shapes that do not fill their line evenly.
    EXPECT_NEAR(ink.center().x(), 80, 4);
    EXPECT_NEAR(ink.center().y(), 30, 5);
    // The mask drops the blue byte and compares alpha, red and green. The middle of the ink must
    // lie inside a glyph stroke for this to hold, so another label, face or size may need another
    // sample point.
    EXPECT_EQ(c.pixel(ink.center().x(), ink.center().y()) & 0xFFFFFF00u, 0xFFFF0000u) << "RGB red is 0x0000FF";
    EXPECT_NE(larger, plain);
}

TEST_F(WrapperTest, TextFromAnOriginAnchorsItsAlignmentThere)
{
    Tools t;
    Canvas c;
    t.format->LetAlignment(1);
    Ref<cRectF> box;
    // The box reference goes in null and the call supplies the object, which is why it is checked
    // before use.
    ASSERT_EQ(c.g->MeasureStringPointFormat(QStringLiteral("Centred"), t.font, pointF(5, 5), t.format, box), qoOk);
    ASSERT_TRUE(box);
    // Centred text has its middle, not its left edge, at the origin. With a width of 50 the box
    // would start at 5 - 25 = -20, so a negative Left is expected here.
    EXPECT_NEAR(box->Left() + box->Width() / 2, 5, 0.01);
    EXPECT_NEAR(box->Top(), 5, 0.01);
    Canvas on(160, 40);
    on.g->ClearN(int32_t(kWhite));
    ASSERT_EQ(on.g->DrawStringF2(QStringLiteral("Centred"), t.font, t.ink->Brush(), 80, 5, t.format), qoOk);
    // Drawing has to agree with measuring. The tolerance is wider than for the box because ink
    // does not reach both sides of the box equally.
    EXPECT_NEAR(inkOf(on, 160, 40).center().x(), 80, 3);
    // Far alignment puts the whole box to the left of the origin. The box from the centred
    // measurement is passed in again and takes the new values.
    t.format->LetAlignment(2);
    ASSERT_EQ(c.g->MeasureStringPointFormat(QStringLiteral("Far"), t.font, pointF(5, 5), t.format, box), qoOk);
    EXPECT_NEAR(box->Left() + box->Width(), 5, 0.01) << "far-aligned text ends at the origin";
}

TEST_F(WrapperTest, AZeroCharacterEndsTheTextOfLengthMinusOne)
{
    Tools t;
    // Five characters in all: A, B, the zero, C and D. QString stores its length, so the zero is
    // an ordinary character to it and the rest is not lost before the wrapper sees it.
    const QString withZero = QStringLiteral("AB") + QChar(0) + QStringLiteral("CD");
    EXPECT_EQ(drawn([&](cGraphics& g) { return g.DrawStringF(withZero, t.font, t.ink->Brush()); }),
              drawn([&](cGraphics& g) { return g.DrawStringF(QStringLiteral("AB"), t.font, t.ink->Brush()); }));
    Canvas c(40, 40);
    // Wide enough for the text to stay on one line, so the widths below depend on the characters
    // alone. It is wider than the canvas, which is no obstacle to measuring.
    const auto layout = rectF(0, 0, 200, 40);
    Ref<cRectF> cut, whole;
    ASSERT_EQ(c.g->MeasureStringRect(withZero, t.font, layout, cut), qoOk);
    ASSERT_EQ(c.g->MeasureStringRect(QStringLiteral("AB"), t.font, layout, whole), qoOk);
    EXPECT_FLOAT_EQ(cut->Width(), whole->Width());
    // An explicit length of 5 takes in the zero and the CD behind it. This overwrites whole, while
    // cut keeps the width of AB for the comparison.
    ASSERT_EQ(c.g->MeasureStringRect(withZero, t.font, layout, whole, pw::Variant(int32_t(5))), qoOk);
    EXPECT_GT(whole->Width(), cut->Width()) << "a length counts past the zero";
    // A length of 6 is one more than the string holds, so the call is refused.
    EXPECT_EQ(c.g->DrawStringF(withZero, t.font, t.ink->Brush(), {}, {}, pw::Variant(int32_t(6))), qoInvalidParameter);
    EXPECT_EQ(c.g->GetLastStatus(), qoInvalidParameter);
}

TEST_F(WrapperTest, MeasuringGivesTheBoxTheTextIsDrawnIn)
{
    Tools t;
    const QString s = QStringLiteral("A wrapped label of words 文字 that needs several lines");
    Canvas c(200, 160);
    c.g->ClearN(int32_t(kWhite));
    const auto layout = rectF(10, 10, 120, 140);
    // The text is drawn first with the same font, format and layout that are measured next, so the
    // ink on the canvas can be held against the box.
    ASSERT_EQ(c.g->DrawStringRectF(s, t.font, t.ink->Brush(), t.format, layout), qoOk);
    Ref<cRectF> box;
    // Starting at -1 makes a count that was not written back fail the checks below.
    int32_t fitted = -1, lines = -1;
    ASSERT_EQ(c.g->MeasureStringRectFormat(s, t.font, layout, t.format, box, pw::Variant::missing(), &fitted, &lines),
              qoOk);
    const QRect ink = inkOf(c, 200, 160);
    ASSERT_FALSE(ink.isEmpty());
    // One pixel of slack on each side allows for antialiasing and for fractional box edges.
    EXPECT_TRUE(QRectF(box->Left(), box->Top(), box->Width(), box->Height()).adjusted(-1, -1, 1, 1).contains(ink));
    // The layout is tall enough for the whole text, so the fitted count is its full length.
    EXPECT_EQ(fitted, s.size());
    EXPECT_GE(lines, 3);
    // The N form and the size form agree; a short box fits fewer.
    RECTF record{};
    ASSERT_EQ(c.g->MeasureStringRectFormatN(s, t.f(), RECTF{10, 10, 120, 140}, t.format->Native(), record), qoOk);
    // The record's Right holds a width, so it is compared with Width() and not with an edge. These
    // two checks must come before the next measurement, which writes to the same box.
    EXPECT_FLOAT_EQ(record.Right, box->Width());
    EXPECT_FLOAT_EQ(record.Left, box->Left());
    int32_t shortFitted = 0, shortLines = 0;
    // The layout keeps its width but has a height of 20 instead of 140, so the lines break as
    // before and fewer of them fit.
    ASSERT_EQ(c.g->MeasureStringRectFormat(s, t.font, rectF(10, 10, 120, 20), t.format, box, pw::Variant::missing(),
                                           &shortFitted, &shortLines),
              qoOk);
    EXPECT_LT(shortFitted, fitted);
    EXPECT_LT(shortLines, lines);

    // The size of a centred layout is the box's width, not less its x.
    auto size = makeRef<cSizeF>();
    // A width of 200 with a height of 0, which leaves the height open.
    size->Create(200, 0);
    Ref<cSizeF> near, centred;
    ASSERT_EQ(c.g->MeasureStringSizeFormat(QStringLiteral("Label"), t.font, size, t.format, near), qoOk);
    t.format->LetAlignment(1);
    ASSERT_EQ(c.g->MeasureStringSizeFormat(QStringLiteral("Label"), t.font, size, t.format, centred), qoOk);
    // Centring moves the box but does not change its width. A label 40 wide would start at 80 in a
    // layout of 200, and subtracting that x would give -40.
    EXPECT_FLOAT_EQ(near->Width(), centred->Width());
    // Well under 200, so the result is the width of the text and not of the layout.
    EXPECT_LT(near->Width(), 100);
}

TEST_F(WrapperTest, MeasuringRefusesWhatItCannotMeasure)
{
    Tools t;
    // Starts at 7 to show that a refused call on the N form sets the record to zero.
    SIZEF size{7, 7};
    // This graphics has not been attached to a canvas, so it has no native object to measure with.
    EXPECT_EQ(makeRef<cGraphics>()->MeasureStringSizeFormatN(QStringLiteral("x"), t.f(), SIZEF{100, 100},
                                                             t.format->Native(), size),
              qoInvalidParameter);
    EXPECT_FLOAT_EQ(size.CX, 0);
    EXPECT_FLOAT_EQ(size.CY, 0);
    Canvas c;
    auto kept = rectF(1, 2, 3, 4);
    // Two references to one object: the checks below can tell a replaced box from one that was
    // kept. Unlike the record above, a box given as an object stays as it was when the call is
    // refused.
    Ref<cRectF> box = kept;
    EXPECT_EQ(c.g->MeasureStringPoint(QStringLiteral("x"), {}, pointF(0, 0), box), qoInvalidParameter) << "no font";
    EXPECT_EQ(box, kept);
    EXPECT_FLOAT_EQ(box->Width(), 3);
    EXPECT_EQ(c.g->MeasureStringPoint(QStringLiteral("x"), t.font, {}, box), qoInvalidParameter) << "no origin";
    EXPECT_EQ(c.g->MeasureStringRect(QStringLiteral("x"), t.font, {}, box), qoInvalidParameter);
    Ref<cSizeF> sized;
    EXPECT_EQ(c.g->MeasureStringSizeFormat(QStringLiteral("x"), t.font, {}, t.format, sized), qoInvalidParameter);
    // A null reference stays null after a refusal, so callers must check the status before using
    // the result.
    EXPECT_FALSE(sized);
    EXPECT_EQ(c.g->GetLastStatus(), qoInvalidParameter);
}

TEST_F(WrapperTest, LateBoundMeasuringWritesTheCountsBack)
{
    Tools t;
    Canvas c;
    // The arguments go by position: the null object at index 4 receives the box, the -1 after it
    // is the length and means the whole text, and indices 6 and 7 receive the counts.
    pw::Args args{pw::Variant(QStringLiteral("two words")),
                  pw::Variant(pw::Ref<pw::Object>(t.font)),
                  pw::Variant(pw::Ref<pw::Object>(rectF(0, 0, 300, 40))),
                  pw::Variant(pw::Ref<pw::Object>(t.format)),
                  pw::Variant(pw::Ref<pw::Object>()),
                  pw::Variant(int32_t(-1)),
                  pw::Variant(int32_t(0)),
                  pw::Variant(int32_t(0))};
    ASSERT_EQ(pw::invoke(*c.g, QStringLiteral("MeasureStringRectFormat"), pw::kMethod, args).toLong(), qoOk);
    // "two words" has nine characters, and a width of 300 holds them on one line.
    EXPECT_EQ(args[6].toLong(), 9);
    EXPECT_EQ(args[7].toLong(), 1);
    EXPECT_TRUE(args[4].toObject()) << "a new box";
}

TEST_F(WrapperTest, DriverStringsNeedAPositionPerGlyphUnlessAdvancesAreRealized)
{
    Tools t;
    Canvas c(100, 40);
    c.g->ClearN(int32_t(kWhite));
    const auto at = pointF(10, 30);
    EXPECT_EQ(c.g->DrawDriverString(QStringLiteral("I"), pw::Variant::missing(), t.font, t.ink->Brush(), at,
                                    pw::Variant(int32_t(1))),
              qoOk);
    // The tolerance covers the gap between a glyph's origin and its first dark pixel.
    EXPECT_NEAR(inkOf(c, 100, 40).left(), 10, 4);
    // Two glyphs but one position, so the call is refused.
    EXPECT_EQ(c.g->DrawDriverString(QStringLiteral("II"), pw::Variant::missing(), t.font, t.ink->Brush(), at,
                                    pw::Variant(int32_t(1))),
              qoInvalidParameter);
    // 5 is the flag 1 used above plus 4. With the added bit the single point is the start of the
    // run and the font's advances place the second glyph.
    EXPECT_EQ(c.g->DrawDriverString(QStringLiteral("II"), pw::Variant::missing(), t.font, t.ink->Brush(), at,
                                    pw::Variant(int32_t(5))),
              qoOk);
    pw::Array positions = pw::Array::sized(pw::vt::Record, 0, 2);
    positions.setAt(0, recordVariant(PointF{10, 30}));
    positions.setAt(1, recordVariant(PointF{60, 30}));
    // A separate canvas, so the ink drawn above does not count in the measurement below.
    Canvas n(100, 40);
    n.g->ClearN(int32_t(kWhite));
    EXPECT_EQ(n.g->DrawDriverStringN(QStringLiteral("II"), pw::Variant(positions), pw::Variant::missing(),
                                     pw::Variant(t.f()), pw::Variant(t.b()), pw::Variant(int32_t(1))),
              qoOk);
    // The right edge comes from the second I, placed at x = 60; the few pixels beyond that are the
    // glyph itself.
    EXPECT_NEAR(inkOf(n, 100, 40).right(), 63, 4);
    // The array still has two positions, one short of the three glyphs.
    EXPECT_EQ(n.g->DrawDriverStringN(QStringLiteral("III"), pw::Variant(positions), pw::Variant::missing(),
                                     pw::Variant(t.f()), pw::Variant(t.b()), pw::Variant(int32_t(1))),
              qoInvalidParameter);
}
