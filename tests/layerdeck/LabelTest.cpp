// Label descriptions, their drawing and the GDI drawing toolkit.

#include "DrawingFixture.h"
#include "layerdeck/layers/Global.h"
#include "layerdeck/layers/modDrawFuncs.h"
#include "layerdeck/layers/qoLabel.h"
#include "layerdeck/layers/qoLayerMacro.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"
#include "platform/OleColor.h"
#include "platform/StdFont.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiDraw.h"

using layerdeck::qoLabel;
using layerdecktest::DrawingTest;
using pw::Ref;
using pw::Variant;
namespace draw = layerdeck::modDrawFuncs;

namespace {

// Colours hold red in the lowest byte and blue in the highest, so these two read the other way
// round from a web colour.
constexpr int32_t kRed = 0x0000FF, kGreen = 0x00FF00;

class LabelTest : public DrawingTest {
protected:
    // An opaque green label with a red caption.
    Ref<qoLabel> label(int32_t x, int32_t y, int32_t w, int32_t h)
    {
        // NewLabel supplies the font that is resized below; a label made directly has none. Its
        // default alignment 3 puts the caption on one line at the top left.
        auto l = layerdeck::Global().NewLabel();
        l->Letleft(x);
        l->LetTop(y);
        l->LetWidth(w);
        l->LetHeight(h);
        l->LetBackColor(kGreen);
        l->LetForeColor(kRed);
        l->LetCaption(QStringLiteral("HHHH"));
        l->Font()->LetSize(12);
        return l;
    }
    // The box of pixels that are neither the background nor the given colour.
    QList<int> boxOfOther(int32_t fill)
    {
        // The start values lie outside any drawing, so the first pixel found replaces them all. If
        // nothing is found the right edge stays -1, which callers check before using the box. The
        // edges returned are inclusive.
        int l = 1 << 20, t = 1 << 20, r = -1, b = -1;
        for (int y = 0; y < gr->Height(); ++y)
            for (int x = 0; x < gr->Width(); ++x) {
                const int32_t c = px(x, y);
                // Smoothed glyph edges have mixed colours, so ink is recognised by what it is not,
                // instead of by the exact text colour.
                if (c == kBack || c == fill) continue;
                l = std::min(l, x);
                t = std::min(t, y);
                r = std::max(r, x);
                b = std::max(b, y);
            }
        return {l, t, r, b};
    }
};

}  // namespace

TEST(Label, NewLabelHasTheDefaults)
{
    auto l = layerdeck::Global().NewLabel();
    EXPECT_EQ(l->Alignment(), 3);
    EXPECT_EQ(l->Width(), 200);
    EXPECT_EQ(l->Height(), 25);
    EXPECT_EQ(l->left(), 0);
    EXPECT_EQ(l->Caption(), QStringLiteral("标题"));
    // The high bit marks a system colour and the low byte is its index. The cast is needed because
    // the literal does not fit a signed 32-bit integer.
    EXPECT_EQ(l->BackColor(), int32_t(0x8000000F));
    EXPECT_EQ(l->ForeColor(), int32_t(0x80000012));
    EXPECT_EQ(l->BorderColor(), int32_t(0x80000012));
    EXPECT_EQ(l->BackStyle(), 1);
    EXPECT_EQ(l->BorderStyle(), 0);
    // The border is a sum of sides, 1 left, 2 top, 4 right and 8 bottom, so 15 is all four.
    EXPECT_EQ(l->Border(), 15);
    EXPECT_TRUE(l->Enabled());
    ASSERT_TRUE(l->Font());
    EXPECT_EQ(l->Font()->Name(), QStringLiteral("宋体"));
    // The defaults come from NewLabel, not from the class: a label made directly has zero width
    // and no font, so it needs both before it is used for text.
    auto bare = pw::makeRef<qoLabel>();
    EXPECT_FALSE(bare->Font());
    EXPECT_EQ(bare->Width(), 0);
}

// The source is read through its property names, and not everything is taken over as it stands.
// Alignments 1 and 2 change places, since the source's numbering has right and centre the other
// way round, and 0, 3 and -1 all become 0.
TEST(Label, NewLabelReadsASourceByName)
{
    auto source = layerdeck::Global().NewLabel();
    source->LetForeColor(0);
    source->LetBorderLine(3);
    source->LetEscapement(30);
    source->LetTag("t");
    source->Letleft(7);
    for (auto [from, to] : {std::pair{0, 0}, std::pair{1, 2}, std::pair{2, 1}, std::pair{3, 0}, std::pair{-1, 0}}) {
        source->LetAlignment(from);
        auto l = layerdeck::Global().NewLabel(Variant(Ref<pw::Object>(source)));
        EXPECT_EQ(l->Alignment(), to) << from;
        // The source's fore colour was set to 0, and the new label gets 64 in its place.
        EXPECT_EQ(l->ForeColor(), 64);
        // The border line and the escapement are not taken from the source: its 3 and 30 come out
        // as 0, while the tag and the left position are kept.
        EXPECT_EQ(l->BorderLine(), 0);
        EXPECT_EQ(l->Escapement(), 0);
        EXPECT_EQ(l->Tag(), "t");
        EXPECT_EQ(l->left(), 7);
        // The new label must have a font object of its own, or resizing one label's text would
        // resize the other's.
        EXPECT_NE(l->Font(), source->Font());
    }
    // A source without those properties lets its error through.
    Ref<pw::Object> global = pw::makeRef<layerdeck::Global>();
    auto labelGlobal = pw::makeRef<layerdeck::Global>();
    try {
        // The macro list lacks the properties of a label, so the look-up by name raises 438.
        // NewLabel passes it on and does not fall back to its defaults.
        labelGlobal->NewLabel(Variant(pw::Ref<pw::Object>(pw::makeRef<layerdeck::qoLayerMacro>())));
        FAIL() << "no error";
    } catch (const pw::Error& e) {
        EXPECT_EQ(e.number(), 438);
    }
}

TEST(Label, ACloneHasItsOwnFont)
{
    auto l = layerdeck::Global().NewLabel();
    auto c = l->Clone();
    EXPECT_EQ(c->Caption(), l->Caption());
    c->Font()->LetSize(30);
    EXPECT_EQ(l->Font()->Size(), 9);
    // Reading Font by name hands out the label's own font object, not a copy, so a late-bound
    // caller changes the label through it.
    Variant font = pw::invoke(Ref<pw::Object>(l), QStringLiteral("Font"), pw::kPropertyGet);
    EXPECT_EQ(font.toObject(), Ref<pw::Object>(l->Font()));
}

// From 3 to 11 the value less 3 splits into a column and a row: divided by 3 it gives left, centre
// or right (0, 1, 2), and the remainder top, middle or bottom (0, 4, 8), on top of 32 for a single
// line. Alignment 7 gives 4, so column 1 and remainder 1: 32 + 1 + 4 = 37. Values above 11 fall
// back to 32 and -1 to 0.
TEST(Label, TextFormatFlags)
{
    auto l = pw::makeRef<qoLabel>();
    const std::pair<int32_t, uint32_t> table[] = {{-1, 0}, {0, 0},   {1, 1},   {2, 2},   {3, 32},
                                                  {4, 36}, {5, 40},  {6, 33},  {7, 37},  {8, 41},
                                                  {9, 34}, {10, 38}, {11, 42}, {12, 32}, {99, 32}};
    for (auto [alignment, flags] : table) {
        l->LetAlignment(alignment);
        l->LetWordWrap(false);
        EXPECT_EQ(draw::LabelTextFormat(*l), flags) << alignment;
        // Word wrap adds 16 for alignments up to 2. The others are single-line formats, and there
        // the wrap setting changes nothing.
        l->LetWordWrap(true);
        EXPECT_EQ(draw::LabelTextFormat(*l), alignment <= 2 ? flags | 16 : flags) << alignment;
    }
}

TEST_F(LabelTest, ALabelFillsItsBoxAndWritesInsideIt)
{
    auto l = label(10, 5, 100, 20);
    // The offset is added to the label's own position: 10 + 3 = 13 and 5 + 4 = 9. With 100 by 20
    // pixels the last column is 112 and the last row 28.
    draw::DrawLabel(gr->Native(), 3, 4, *l, true);
    EXPECT_EQ(inkBox(), (QList<int>{13, 9, 112, 28}));
    EXPECT_EQ(ink(0, 0, 200, 150), 100 * 20);
    const QList<int> text = boxOfOther(kGreen);
    ASSERT_GE(text[2], 0) << "no caption";
    // The caption keeps one pixel away from each edge of the label, so its box is 14 to 111 by 10
    // to 27.
    EXPECT_GE(text[0], 14);
    EXPECT_GE(text[1], 10);
    EXPECT_LE(text[2], 111);
    EXPECT_LE(text[3], 27);
    int red = 0;
    for (int y = 9; y < 29; ++y)
        for (int x = 13; x < 113; ++x) red += px(x, y) == kRed;
    EXPECT_GT(red, 10);
}

// The size is first rounded to a whole point, halves to the even number, then multiplied by 96/72
// and rounded again; the minus sign asks for character height. So 10.5 becomes 10, then 13.33,
// then -13, while 11.5 becomes 12 and -16, and 7.5 becomes 8 and -11. Scaling the fraction
// directly would give 14 for 10.5.
TEST(Label, FontToLogFontIsThePointSizeAt96DpiNeverItalic)
{
    struct Case {
        double size;
        bool bold;
        int32_t height, weight;
    };
    for (const Case& c : {Case{9, false, -12, 400}, Case{10.5, true, -13, 700}, Case{11.5, false, -16, 400},
                          Case{7.5, false, -11, 400}, Case{72, true, -96, 700}}) {
        auto font = pw::makeRef<pw::StdFont>();
        font->LetName(QStringLiteral("宋体"));
        font->LetSize(c.size);
        font->LetBold(c.bold);
        // Italic, underline and strikethrough are switched on so that the zeros expected below
        // show they are dropped, not just unset.
        font->LetItalic(true);
        font->LetUnderline(true);
        font->LetStrikethrough(true);
        font->LetCharset(134);
        const pw::gdi::LogFont lf = draw::FontToLogFont(*font);
        EXPECT_EQ(lf.height, c.height) << c.size;
        EXPECT_EQ(lf.weight, c.weight) << c.size;
        EXPECT_EQ(lf.italic + lf.underline + lf.strikeOut, 0) << c.size;
        EXPECT_EQ(lf.charSet, 134);
        EXPECT_EQ(lf.quality, 4);
        EXPECT_EQ(lf.faceName, QStringLiteral("宋体"));
        EXPECT_EQ(lf.escapement, 0);
    }
}

TEST_F(LabelTest, ATurnedLabelWritesOneTurnedLineRisingFromItsBottomLeft)
{
    auto l = label(0, 0, 150, 90);
    l->LetCaption(QStringLiteral("HHHHHH"));
    // Drawn flat first, to have a measured starting point and size for the turned text.
    l->LetAlignment(5);  // one line at the bottom left: where the turned line starts
    draw::DrawLabel(gr->Native(), 0, 0, *l, true);
    const QList<int> flat = boxOfOther(kGreen);
    ASSERT_GE(flat[2], 0) << "no caption";
    gr->Clear(kBack);
    l->LetAlignment(0);  // a turned label keeps to one line at the bottom left whatever its alignment
    l->LetEscapement(45);
    draw::DrawLabel(gr->Native(), 0, 0, *l, true);
    const QList<int> turned = boxOfOther(kGreen);
    ASSERT_GE(turned[2], 0) << "no caption";
    // Inside the label, starting where the flat line starts, rising to the right.
    EXPECT_GE(turned[0], 1);
    EXPECT_GE(turned[1], 1);
    EXPECT_LE(turned[3], 88);
    EXPECT_GE(turned[0], flat[0]);  // the glyphs' height leans right of the start
    EXPECT_LE(turned[0], flat[0] + 8);
    // At 45 degrees a line covers about 0.7 of its length in both directions, so the ink must
    // become clearly taller and also narrower than the flat line.
    EXPECT_GT(turned[3] - turned[1], flat[3] - flat[1] + 20);
    EXPECT_LT(turned[2] - turned[0], flat[2] - flat[0]);
    int lowLeft = 0, lowRight = 0;
    // Just the lower half of the ink is scanned. A line rising to the right has its start there,
    // on the left; one that fell to the right would have its end there instead. The added 5 in the
    // check below keeps two empty counts from passing.
    for (int y = (turned[1] + turned[3]) / 2; y <= turned[3]; ++y)
        for (int x = turned[0]; x <= turned[2]; ++x)
            if (px(x, y) == kRed) (x < (turned[0] + turned[2]) / 2 ? lowLeft : lowRight)++;
    EXPECT_GT(lowLeft, 3 * lowRight + 5);  // the lower half of the ink is its start
}

TEST_F(LabelTest, ADisabledLabelWritesInTheDarkShadowColour)
{
    auto l = label(0, 0, 100, 30);
    l->LetEnabled(false);
    draw::DrawLabel(gr->Native(), 0, 0, *l, false);
    int dark = 0, red = 0;
    // The pixels hold real colours, so the system colour has to be resolved before it can be
    // compared.
    const int32_t shadow = int32_t(*pw::translateOleColor(0x80000015));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x) {
            dark += px(x, y) == shadow;
            red += px(x, y) == kRed;
        }
    EXPECT_GT(dark, 10);
    EXPECT_EQ(red, 0);
}

TEST_F(LabelTest, BorderSidesAndFrames)
{
    auto l = label(0, 0, 50, 20);
    // Without a fill or a caption, any pixel that differs from the background belongs to the
    // border.
    l->LetBackStyle(0);
    l->LetCaption("");
    l->LetBorderStyle(1);
    l->LetBorderColor(kRed);
    // 5 is left (1) plus right (4). Both sides are 20 pixels long and lose their end point, hence
    // 2 * 19.
    l->LetBorder(5);
    draw::DrawLabel(gr->Native(), 10, 10, *l, true);
    // Each side leaves its end point out: left from the bottom up, right from the top down.
    EXPECT_EQ(ink(0, 0, 200, 150), 2 * 19);
    EXPECT_EQ(px(10, 11), kRed);
    EXPECT_EQ(px(10, 10), kBack);
    EXPECT_EQ(px(59, 10), kRed);
    EXPECT_EQ(px(59, 29), kBack);
    EXPECT_EQ(px(30, 10), kBack);

    gr->Clear(kBack);
    draw::DrawFrame(gr->Native(), 0, 1, kGreen, 10, 10, 50, 20);
    EXPECT_EQ(inkBox(), (QList<int>{10, 10, 59, 29}));
    // A whole frame counts each corner once: two rows of 50 and two columns of 18 between them.
    EXPECT_EQ(ink(0, 0, 200, 150), 2 * 50 + 2 * 18);
    gr->Clear(kBack);
    // Top (2) runs from left to right and bottom (8) from right to left. With left going up and
    // right going down, the sides follow one another round the box, and the end point one leaves
    // out is where the next begins.
    draw::DrawFrameSides(gr->Native(), 0, 1, kGreen, 10, 10, 50, 20, 2 | 8);
    EXPECT_EQ(ink(0, 0, 200, 150), 2 * 49);
    EXPECT_EQ(px(10, 10), kGreen);
    EXPECT_EQ(px(59, 29), kGreen);
    gr->Clear(kBack);
    draw::DrawFrameSides(gr->Native(), 0, 1, kGreen, 10, 10, 50, 20, 0);
    EXPECT_EQ(ink(0, 0, 200, 150), 0);
}

TEST_F(LabelTest, ThickFocusRectanglesUndoThemselves)
{
    const paintwell::RECT r{.Left = 10, .Top = 10, .Right = 60, .Bottom = 40};
    // A thickness of n draws n + 1 rectangles, each one pixel further in: -1 draws none, and 2
    // draws three, at 10, 11 and 12. The area from 13 inwards stays untouched.
    draw::DrawThickFocusRect(gr->Native(), r, -1);
    EXPECT_EQ(ink(0, 0, 200, 150), 0);
    draw::DrawThickFocusRect(gr->Native(), r, 2);
    EXPECT_GT(ink(10, 10, 60, 11), 0);  // the outer rectangle
    EXPECT_GT(ink(12, 12, 58, 13), 0);  // the third
    EXPECT_EQ(ink(13, 13, 57, 37), 0);
    // The rectangles invert what is under them, so the same call with the same values restores the
    // picture. Erasing with another rectangle or thickness would leave marks.
    draw::DrawThickFocusRect(gr->Native(), r, 2);
    EXPECT_EQ(ink(0, 0, 200, 150), 0);
}

TEST_F(LabelTest, PDrawLabelTintsFramesAndWritesThroughGdiPlus)
{
    auto l = label(10, 5, 100, 20);
    l->LetBackStyle(0);  // transparent: the tint alone
    l->LetBorderStyle(1);
    l->LetBorderColor(kRed);
    l->LetBorder(2);
    // Black text can be told by brightness from the green tint and the red border, which is how
    // the caption is counted below.
    l->LetForeColor(0x000000);
    auto list = pw::makeRef<layerdeck::qoLayerMacro>();
    list->pDrawLabel(grPlus, 3, 4, l);
    const int32_t tint = px(108, 12);  // right of the caption
    EXPECT_NE(tint, kBack);
    // The shift picks out the green byte. It must be above that of the background but well below
    // full green, so the tint is partly transparent.
    EXPECT_GT((tint >> 8) & 0xFF, 0x34 + 8);  // a faint green over the back
    EXPECT_LT((tint >> 8) & 0xFF, 0x80);
    EXPECT_EQ(px(12, 8), kBack);
    EXPECT_EQ(px(60, 9), kRed);   // the top side
    EXPECT_NE(px(13, 20), kRed);  // no left side
    EXPECT_NE(px(13, 20), kBack);
    int ink = 0, outside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 130; ++x) {
            const int32_t c = px(x, y);
            // The three colour bytes are added up. A pure red border pixel gives 255, so a sum
            // under 60 leaves just the near-black caption pixels.
            if ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) < 60) {  // the black caption
                const bool inside = x >= 14 && x < 112 && y >= 10 && y < 28;
                (inside ? ink : outside)++;
            }
        }
    EXPECT_GT(ink, 10);
    EXPECT_EQ(outside, 0);

    gr->Clear(kBack);
    l->LetBackStyle(1);
    list->pDrawLabel(grPlus, 3, 4, l);
    EXPECT_EQ(px(112, 28), kGreen);  // opaque, then tinted with itself
    // An empty label reference is passed over without an error.
    EXPECT_NO_THROW(list->pDrawLabel(grPlus, 0, 0, {}));
}

TEST_F(LabelTest, ARecordedLabelShowsItsLaterChanges)
{
    auto root = layerdecktest::makeRoot();
    auto layer = root->AppendChild("l", 20, 10, 100, 50);
    auto l = label(0, 0, 30, 10);
    l->LetCaption("");
    // The macro list records a reference to the label, not a snapshot of it, so the changes made
    // below show on the next replay without recording again.
    layer->Macros()->DrawLabel(l);
    replay(*layer, *layer->Macros());
    EXPECT_EQ(px(20, 10), kGreen);
    l->LetBackColor(kRed);
    l->Letleft(40);
    replay(*layer, *layer->Macros());
    // The layer starts at 20 and the label now at 40 inside it, so its left edge is drawn at 60.
    EXPECT_EQ(px(60, 10), kRed);
    EXPECT_EQ(layer->Macros()->GetMacro(0).Params[0].Kind, layerdeck::kParamLabel);
    // A label parameter that holds something else draws nothing.
    gr->Clear(kBack);
    layer->Macros()->LetParmeter(0, 0, Variant(Ref<pw::Object>(pw::makeRef<layerdeck::qoLayerMacro>())));
    replay(*layer, *layer->Macros());
    EXPECT_EQ(ink(0, 0, 200, 150), 0);
}

TEST_F(LabelTest, TheCaptionBoxIsTheLabelLessOnePixelEachSideForEveryAlignment)
{
    // On an opaque background mode the caption's lines are filled with the
    // background colour, clipped to the caption's box: a caption wider and
    // taller than the box fills exactly that box.
    const uint32_t dc = uint32_t(gr->Native());
    // The text background is switched on in the device context itself; DrawLabel has to leave that
    // mode as it is for the measurement to work.
    pw::gdi::setBkMode(dc, pw::gdi::OPAQUE);
    pw::gdi::setBkColor(dc, 0xFFFFFF);
    for (int32_t alignment = 0; alignment <= 11; ++alignment)
        for (const bool wrap : {false, true}) {
            if (wrap && alignment > 2) continue;  // one line whatever the wrap
            SCOPED_TRACE(testing::Message() << "alignment " << alignment << (wrap ? ", wrapped" : ""));
            gr->Clear(kBack);
            // At the offset 3, 4 the label starts at 13, 9. With a height of 12 its caption box is
            // 98 by 10 pixels, columns 14 to 111 and rows 10 to 19, which is lower than the
            // 16-pixel font. The wrapped rows use 40, so their box ends at row 47.
            auto l = label(10, 5, 100, wrap ? 40 : 12);
            // The label's own fill would cover its whole area and hide the extent of the caption
            // box.
            l->LetBackStyle(0);
            l->LetAlignment(alignment);
            l->LetWordWrap(wrap);
            // Both texts are far too large for the box. A shorter one would measure the text and
            // not the clipping.
            l->LetCaption(wrap ? QStringLiteral("WWWW ").repeated(20) : QStringLiteral("W").repeated(30));
            draw::DrawLabel(gr->Native(), 3, 4, *l, true);
            const QList<int> box = inkBox();
            if (!wrap) {
                EXPECT_EQ(box, (QList<int>{14, 10, 111, 19}));
                continue;
            }
            // Wrapped lines are as wide as their words: the rows are exact.
            EXPECT_EQ(box[1], 10);
            EXPECT_EQ(box[3], 9 + 40 - 2);
            EXPECT_GE(box[0], 14);
            EXPECT_LE(box[2], 111);
        }
}
