// The replay of recorded lists onto the GDI surface and the GDI+ graphics.

#include "DrawingFixture.h"
#include "layerdeck/layers/modDrawFuncs.h"
#include "layerdeck/layers/qoLayerMacro.h"
#include "platform/OleColor.h"

using layerdeck::qoLayer;
using layerdeck::qoLayerMacro;
using layerdecktest::DrawingTest;
using pw::Ref;
using pw::Variant;

namespace {

// Records drawing commands in a layer's macro list, replays the list onto a canvas and checks
// single pixels, the count of inked pixels or whole images. The fixture's layer covers x 20 to 119
// and y 10 to 59, so coordinates in its records turn up on the canvas moved by (20, 10), and the
// expected numbers are worked out from that geometry. The 3D border is also drawn directly,
// without a list, to pin its pixels one by one.
const Variant m = Variant::missing();
constexpr int32_t kRed = 0x0000FF, kGreen = 0x00FF00;
// 0x80 in the top byte marks a system colour index, which has to be translated before it can be
// compared with a pixel.
const uint32_t kLight = *pw::translateOleColor(0x80000014), kDark = *pw::translateOleColor(0x80000015);

class ReplayTest : public DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        root = layerdecktest::makeRoot();
        layer = root->AppendChild("l", 20, 10, 100, 50);
        list = layer->Macros();
    }
    Ref<qoLayer> root, layer;
    Ref<qoLayerMacro> list;
};

}  // namespace

TEST_F(ReplayTest, OnlyEnabledRecordsOnAnExistingTargetDraw)
{
    struct Case {
        const char* name;
        std::function<void(qoLayer&, qoLayerMacro&)> setUp;
        int ink;
    };
    // A drawn 10 by 10 square gives an ink of 100, a skipped one 0. The 5 by 5 projection
    // rectangle still yields 100, so it supplies the origin and does not clip the drawing. In the
    // last case the offset of -500 would cancel the rectangle's 500 and land on the canvas;
    // nothing appears because the target itself lies outside the clip.
    const Case cases[] = {
        {"layer rectangle", [](qoLayer&, qoLayerMacro& l) { l.DrawBackGround(0, 0, 10, 10, kRed); }, 100},
        {"disabled",
         [](qoLayer&, qoLayerMacro& l) {
             l.DrawBackGround(0, 0, 10, 10, kRed);
             l.DisableMacro(0);
         },
         0},
        {"no projection rectangle 0", [](qoLayer&, qoLayerMacro& l) { l.DrawBackGround(0, 0, 10, 10, kRed, 0); }, 0},
        {"below -1", [](qoLayer&, qoLayerMacro& l) { l.DrawBackGround(0, 0, 10, 10, kRed, -2); }, 0},
        {"projection rectangle 0",
         [](qoLayer& ly, qoLayerMacro& l) {
             ly.AddProjectRgn(0, 0, 5, 5);
             l.DrawBackGround(0, 0, 10, 10, kRed, 0);
         },
         100},
        {"past the projection rectangles",
         [](qoLayer& ly, qoLayerMacro& l) {
             ly.AddProjectRgn(0, 0, 5, 5);
             l.DrawBackGround(0, 0, 10, 10, kRed, 1);
         },
         0},
        {"a target outside the clip",
         [](qoLayer& ly, qoLayerMacro& l) {
             ly.AddProjectRgn(500, 500, 5, 5);
             l.DrawBackGround(-500, -500, 10, 10, kRed, 0);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gr->Clear(kBack);
        auto l = root->AppendChild("c", 20, 10, 100, 50);
        auto macros = l->Macros();
        c.setUp(*l, *macros);
        replay(*l, *macros);
        EXPECT_EQ(ink(0, 0, 200, 150), c.ink);
    }
}

TEST_F(ReplayTest, AFixedProjectionStaysPutWhileTheLayerRectangleMoves)
{
    layer->AddProjectRgn(150, 100, 10, 10, true);
    list->DrawBackGround(0, 0, 10, 10, kGreen, 0);
    list->DrawBackGround(0, 0, 10, 10, kRed);
    // With the origin at (7, 3) the red square moves from (20, 10) to (13, 7) while the green one
    // stays at (150, 100). They do not overlap, so the ink is 100 + 100 both times.
    for (auto [ox, oy] : {std::pair{0, 0}, std::pair{7, 3}}) {
        SCOPED_TRACE(ox);
        gr->Clear(kBack);
        replay(*layer, *list, ox, oy);
        EXPECT_EQ(px(150, 100), kGreen);
        EXPECT_EQ(px(159, 109), kGreen);
        EXPECT_EQ(px(20 - ox, 10 - oy), kRed);
        EXPECT_EQ(px(29 - ox, 19 - oy), kRed);
        EXPECT_EQ(ink(0, 0, 200, 150), 200);
    }
}

TEST_F(ReplayTest, FramesBySidesWidthsAndLayerRelativeSizes)
{
    struct Case {
        const char* name;
        Variant w, borderWidth, border;
        QList<int> box;  // l, t, r, b of the ink
        int ink;
    };
    // A frame around the whole layer has 2 * 100 + 2 * 50 - 4 = 296 pixels. Width -1 means the
    // layer's full 100, while -10 takes ten off: 2 * 90 + 2 * 50 - 4 = 276. The side bits add up,
    // so 5 is left and right, 2 is the top and 15 all four. A box of -1 values stands for no ink
    // found.
    const Case cases[] = {
        {"all sides", -1, 1, 15, {20, 10, 119, 59}, 296},
        {"width -10", -10, 1, 15, {20, 10, 109, 59}, 276},
        {"no border width", -1, 0, 15, {-1, -1, -1, -1}, 0},
        {"no sides", -1, 1, 0, {-1, -1, -1, -1}, 0},
        // Side lines keep the one past the box: the right side lies at x + w.
        {"left and right", -1, 1, 5, {20, 10, 120, 59}, 100},
        {"top", -1, 1, 2, {20, 10, 119, 10}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gr->Clear(kBack);
        list->Clear();
        list->DrawFrame(0, 0, c.w, -1, 0, c.borderWidth, kRed, c.border);
        replay(*layer, *list);
        EXPECT_EQ(inkBox(), c.box);
        EXPECT_EQ(ink(0, 0, 200, 150), c.ink);
    }
}

TEST_F(ReplayTest, AGridEndsAtItsEndPlusTheOriginNotAtTheLayersSize)
{
    // The right end of -2 is a plain coordinate here, not the layer's width less two, whereas the
    // bottom end of -1 reaches to the layer's height.
    list->DrawGrid(kRed, -30, 0, -2, -1, 10, 10);
    replay(*layer, *list);
    // x from -10 while below -2 + 20: columns 0 and 10; rows 10 to 50.
    EXPECT_EQ(px(0, 10), kRed);
    EXPECT_EQ(px(10, 50), kRed);
    EXPECT_EQ(px(20, 10), kBack);
    EXPECT_EQ(ink(0, 0, 200, 150), 10);
}

TEST_F(ReplayTest, ButtonLooksFollowTheLayerStateAndTheRadioTag)
{
    enum Look { None, Raised, Sunken };
    struct Case {
        int type;
        bool down, over;
        uint8_t radioTag;
        Look look;
    };
    // Being pressed beats being hovered, and hovering raises the border. The radio tag counts for
    // type 15 alone, where it keeps the border sunken even under the mouse; type 14 ignores it.
    const Case cases[] = {
        {14, false, false, 0, None},  {14, false, true, 0, Raised}, {14, true, false, 0, Sunken},
        {14, true, true, 0, Sunken},  {14, false, false, 1, None},  {15, false, false, 0, None},
        {15, false, true, 0, Raised}, {15, true, false, 0, Sunken}, {15, false, false, 1, Sunken},
        {15, false, true, 1, Sunken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << c.down << c.over << int(c.radioTag));
        gr->Clear(kBack);
        list->Clear();
        c.type == 14 ? list->ActAsButton() : list->ActAsRadioButton();
        list->LetRadioTag(c.radioTag);
        layer->LetOnDown(c.down);
        layer->LetOnTrack(c.over);
        replay(*layer, *list);
        if (c.look == None) {
            EXPECT_EQ(ink(0, 0, 200, 150), 0);
            continue;
        }
        const uint32_t topLeft = c.look == Raised ? kLight : kDark, bottomRight = c.look == Raised ? kDark : kLight;
        EXPECT_EQ(uint32_t(px(20, 10)), topLeft);
        EXPECT_EQ(uint32_t(px(20, 58)), topLeft);
        EXPECT_EQ(uint32_t(px(118, 10)), topLeft);
        EXPECT_EQ(uint32_t(px(119, 11)), bottomRight);
        EXPECT_EQ(uint32_t(px(21, 59)), bottomRight);
        EXPECT_EQ(px(20, 59), kBack);  // each line leaves its end point out
        // The right and bottom limits are exclusive, so this covers x 21 to 118 and y 11 to 58,
        // the inside without the border lines.
        EXPECT_EQ(ink(21, 11, 119, 59), 0);
    }
}

TEST(Draw3DBorder, RaisedSunkenAndNothingHaveThePinnedPixels)
{
    ASSERT_TRUE(paintwell::mGDIPlus::StartGdiPlus());
    paintwell::cGDIPlusGlobal factory;
    // One flag alone, whichever it is, gives the raised look; both give the sunken one, and with
    // neither nothing is drawn.
    for (auto [first, pressed] :
         {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}, std::pair{false, false}}) {
        SCOPED_TRACE(testing::Message() << first << pressed);
        // Two pixels larger than the 10 by 10 border each way, so drawing past its right or bottom
        // edge would be seen.
        auto gr = factory.NewcGDIGraphicsFromSize2(12, 12);
        gr->Clear(0x563412);
        layerdeck::modDrawFuncs::Draw3DBorder(gr->Native(), {.Left = 0, .Top = 0, .Right = 10, .Bottom = 10}, first,
                                              pressed);
        const bool none = !first && !pressed, sunken = first && pressed;
        const uint32_t a = sunken ? kDark : kLight, b = sunken ? kLight : kDark;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                uint32_t want = 0x563412;
                if (!none) {
                    // The ranges leave out (9, 0) and (0, 9), so those two corners keep the
                    // background, while (9, 9) belongs to the bottom line.
                    if ((x == 0 && y >= 1 && y <= 8) || (y == 0 && x <= 8)) want = a;
                    if ((x == 9 && y >= 1 && y <= 8) || (y == 9 && x >= 1 && x <= 9)) want = b;
                }
                EXPECT_EQ(uint32_t(gr->GetPixel(x, y)), want) << x << "," << y;
            }
    }
    paintwell::mGDIPlus::StopGdiPlus();
}

TEST_F(ReplayTest, ABlendWashesTheLayerWithOneColour)
{
    // White over black gives alpha itself as the channel value: 255 * 128 / 255 = 128. The
    // tolerance of 1 allows for rounding.
    for (auto [alpha, want] : {std::pair{0, 0}, std::pair{255, 255}, std::pair{128, 128}}) {
        SCOPED_TRACE(alpha);
        list->Clear();
        list->DrawBackGround(0, 0, -1, -1, 0);
        list->OutputBlendly(0xFFFFFF, uint8_t(alpha));
        replay(*layer, *list);
        for (auto [x, y] : {std::pair{20, 10}, std::pair{119, 59}}) {
            const int32_t c = px(x, y);
            for (int shift : {0, 8, 16}) EXPECT_NEAR((c >> shift) & 0xFF, want, 1) << x;
        }
        EXPECT_EQ(px(19, 10), kBack);
        EXPECT_EQ(px(120, 59), kBack);
    }
}

TEST_F(ReplayTest, RichTextIsPlacedAtWholePixelsRoundedHalfToEven)
{
    const QString rtf = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\f0\fs40 W|\par})";
    auto pixels = [&] {
        QList<int32_t> all;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) all << px(x, y);
        return all;
    };
    auto direct = [&](float left) {
        gr->Clear(kBack);
        gr->DrawRitchText(rtf, left, 0.0f, 50.0f, 40.0f);
        return pixels();
    };
    const auto at2 = direct(2), at3 = direct(3), at4 = direct(4);
    // Without a visible shift between whole positions the comparisons below would prove nothing.
    ASSERT_NE(at2, at3);
    // Both halves go to the even neighbour: 2.5 to 2 and 3.5 to 4. Rounding up would turn 2.5 into
    // 3, and truncating would turn 3.5 into 3.
    for (auto [left, want] : {std::pair{2.5f, &at2}, std::pair{3.5f, &at4}, std::pair{2.4f, &at2}}) {
        SCOPED_TRACE(left);
        gr->Clear(kBack);
        auto top = root->Macros();
        top->Clear();
        top->DrawRitchText(rtf, left, 0.0f, 50.0f, 40.0f);
        replay(*root, *top);
        EXPECT_EQ(pixels(), *want);
    }
}

TEST_F(ReplayTest, GdiPlusColoursTakeTheLowBytesWhileGdiFillsTranslate)
{
    // GDI+ records drop the top byte, so 0x8000000F draws as 0x00000F; the GDI fill treats the
    // same value as a system colour and translates it.
    const int32_t system = int32_t(0x8000000F);
    list->DrawLinePlus(0, 5, 50, 5, 0, 3, system);
    list->DrawLinePlus(0, 20, 50, 20, 0, 3);  // default: opaque white
    list->DrawBackGround(60, 0, 10, 10, system);
    list->DrawString(QStringLiteral("■"), "Arial", 30.0f, 1, system, 0, 0, 0.0f, 25.0f, 60.0f, 40.0f);
    replay(*layer, *list);
    EXPECT_EQ(px(45, 15), 0x00000F);
    EXPECT_EQ(px(45, 30), 0xFFFFFF);
    EXPECT_EQ(uint32_t(px(85, 15)), *pw::translateOleColor(uint32_t(system)));
    int textInk = 0, exact = 0;
    for (int y = 35; y < 75; ++y)
        for (int x = 20; x < 80; ++x) {
            if (px(x, y) == kBack) continue;
            ++textInk;
            if (px(x, y) == 0x00000F) ++exact;
        }
    EXPECT_GT(textInk, 0);
    EXPECT_GT(exact, 0);
}

TEST_F(ReplayTest, ARecordWhoseValuesDoNotConvertDrawsNothingAndTheNextDraws)
{
    list->DrawBackGround(QStringLiteral("x"), 0, 10, 10, kGreen);
    list->DrawIImage({}, 0, 0);
    list->LetParmeter(1, 0, 42);  // an image parameter that holds a number
    list->DrawBackGround(30, 0, 10, 10, kRed);
    list->DrawLine(0, 40, 10, 40, 0, 1, kGreen);
    // Replaces the line's colour, its seventh argument, with a text that is no number, which
    // spoils record 3, counted from 0.
    list->LetParmeter(3, 6, QStringLiteral("green"));
    replay(*layer, *list);
    // The 100 pixels are the red square of record 2, so the spoiled records before and after it
    // draw nothing and do not stop the replay.
    EXPECT_EQ(ink(0, 0, 200, 150), 100);
    EXPECT_EQ(px(50, 10), kRed);
}

TEST_F(ReplayTest, LinesTakeTheGdiPenWithoutTheirEndPoint)
{
    list->DrawLine(0, 0, 10, 0, 0, 1, kRed);
    list->DrawLine(0, 5, 10, 5, 2, 1, kGreen);  // dotted
    replay(*layer, *list);
    EXPECT_EQ(ink(20, 10, 30, 11), 10);
    EXPECT_EQ(px(30, 10), kBack);
    EXPECT_EQ(px(20, 15), kGreen);
    // A dotted line has gaps, so some but not all of its ten pixels are inked.
    EXPECT_GT(ink(20, 15, 31, 16), 0);
    EXPECT_LT(ink(20, 15, 31, 16), 10);
}

TEST_F(ReplayTest, ATextWithAnEmptyFaceNameDrawsInTheDefaultFace)
{
    // The face a name not installed falls back to, for an empty name too.
    const auto inkOf = [&](const QString& face, const QString& text) {
        gr->Clear(kBack);
        list->Clear();
        list->DrawString(text, face, 16.0f, 0, 0, 0, 0, 0.0f, 0.0f, 180.0f, 100.0f);
        replay(*layer, *list);
        QList<int32_t> all;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) all << px(x, y);
        return all;
    };
    const QString text = QStringLiteral("Wide text");
    const QList<int32_t> fallback = inkOf(QStringLiteral("No Such Face 42"), text);
    // An empty text gives the blank picture, which guards against two blank results passing as
    // equal.
    ASSERT_NE(fallback, inkOf(QStringLiteral("No Such Face 42"), QString())) << "the fallback face inks";
    EXPECT_EQ(inkOf(QString(), text), fallback);
}
