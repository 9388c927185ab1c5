// The sample tree of every kind of recorded drawing, rendered without a
// display: pixels where they are pinned, ink inside its boxes, and stable
// renders that leak no graphics handles.

#include "DemoTree.h"
#include "GuiApp.h"
#include "layerdeck/layers/qoLayers.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/OleColor.h"
#include "platform/graphics/HandleTable.h"

#include <QTemporaryDir>

#include <climits>
#include <tuple>

#include <gtest/gtest.h>

using namespace layerdemo;

namespace {

const QRgb kFace = 0xFF000000 | [] {
    const uint32_t c = *pw::translateOleColor(uint32_t(kButtonFace));
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}();
QRgb fromRef(uint32_t c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

class SampleTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(paintwell::mGDIPlus::StartGdiPlus());
        tree = buildDemoTree(folder.path());
        image = renderTree(tree);
        ASSERT_EQ(image.size(), QSize(1024, 768));
    }
    void TearDown() override
    {
        tree = {};
        paintwell::mGDIPlus::StopGdiPlus();
    }
    QRgb at(int x, int y) const { return image.pixel(x, y) | 0xFF000000; }
    QRgb at(int x, int y, const QImage& from) const { return from.pixel(x, y) | 0xFF000000; }
    bool near(QRgb a, QRgb b, int tolerance = 1) const
    {
        return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
               std::abs(qBlue(a) - qBlue(b)) <= tolerance;
    }
    // Pixels of (b) that differ from back, and those of the ring around it.
    int inkIn(Box b, QRgb back) const
    {
        int n = 0;
        for (int y = b.y; y < b.y + b.h; ++y)
            for (int x = b.x; x < b.x + b.w; ++x) n += at(x, y) != back;
        return n;
    }

    testsupport::ScopedGuiApp app;
    QTemporaryDir folder;
    DemoTree tree;
    QImage image;
};

}  // namespace

TEST_F(SampleTreeTest, FillsFramesGridAndGradientArePixelExact)
{
    EXPECT_EQ(at(500, 45), kFace);
    // Grid points every 10 pixels from (0, 50) until y 100.
    EXPECT_EQ(at(20, 60), qRgb(0, 0, 0));
    EXPECT_EQ(at(21, 60), kFace);
    EXPECT_EQ(at(20, 61), kFace);
    EXPECT_EQ(at(20, 100), kFace);
    // The frame on the box's outermost pixels.
    for (auto [x, y] : {std::pair{10, 110}, std::pair{309, 110}, std::pair{10, 169}, std::pair{309, 169}})
        EXPECT_EQ(at(x, y), qRgb(255, 0, 0)) << x << "," << y;
    EXPECT_EQ(at(11, 111), kFace);
    EXPECT_EQ(at(310, 110), kFace);
    // Sides 5 of a frame 10 pixels narrower than the layer: left at 0, right at 1014.
    EXPECT_EQ(at(0, 200), qRgb(0, 255, 0));
    EXPECT_EQ(at(0, 229), qRgb(0, 255, 0));
    EXPECT_EQ(at(1014, 215), qRgb(0, 255, 0));
    EXPECT_EQ(at(1013, 215), kFace);
    EXPECT_EQ(at(5, 200), kFace);  // no top side
    // The gradient runs between its two colours across the band.
    const QRgb first = at(0, 20), last = at(1023, 20);
    EXPECT_TRUE(near(first, qRgb(255, 0, 0)) || near(first, qRgb(0, 0, 255))) << std::hex << first;
    EXPECT_TRUE(near(last, qRgb(255, 0, 0)) || near(last, qRgb(0, 0, 255))) << std::hex << last;
    EXPECT_NE(first, last);
}

TEST_F(SampleTreeTest, PicturesKeysAlphaCutsAndTextures)
{
    // The keyed picture leaves its magenta out.
    for (int y = kKeyed.y; y < kKeyed.y + kKeyed.h; ++y)
        for (int x = kKeyed.x; x < kKeyed.x + kKeyed.w; ++x) {
            const bool square = x >= kKeyed.x + 10 && x < kKeyed.x + 30 && y >= kKeyed.y + 10 && y < kKeyed.y + 30;
            ASSERT_EQ(at(x, y), square ? qRgb(0, 0, 255) : fromRef(kPicturesBack)) << x << "," << y;
        }
    // The PNG's alpha: opaque red on the left, the layer's back on the right.
    EXPECT_EQ(at(kAlpha.x + 5, kAlpha.y + 5), qRgb(255, 0, 0));
    EXPECT_EQ(at(kAlpha.x + 30, kAlpha.y + 5), fromRef(kPicturesBack));
    // The ramp cut from column 10, unscaled.
    EXPECT_EQ(at(kCut.x, kCut.y), qRgb(10, 0, 0));
    EXPECT_EQ(at(kCut.x + 49, kCut.y + 39), qRgb(59, 39, 0));
    EXPECT_EQ(at(kCut.x + 50, kCut.y + 39), fromRef(kPicturesBack));
    // The nine-part texture's corners, copied 1:1.
    EXPECT_EQ(at(kPanel.x + 1, kPanel.y + 1), qRgb(1, 1, 0));
    EXPECT_EQ(at(kPanel.x + kPanel.w - 1, kPanel.y + kPanel.h - 1), qRgb(29, 29, 0));
}

TEST_F(SampleTreeTest, ButtonsBlendAndTheWalksOrder)
{
    const QRgb light = fromRef(*pw::translateOleColor(0x80000014)), dark = fromRef(*pw::translateOleColor(0x80000015));
    EXPECT_EQ(at(kButton.x, kButton.y), light);  // raised: the mouse is over it
    EXPECT_EQ(at(kButton.x + kButton.w - 1, kButton.y + 1), dark);
    EXPECT_EQ(at(kRadio.x, kRadio.y), dark);  // sunken: RadioTag 1
    EXPECT_EQ(at(kRadio.x + kRadio.w - 1, kRadio.y + 1), light);
    EXPECT_TRUE(near(at(kBlend.x + 50, kBlend.y + 20), qRgb(128, 128, 128))) << std::hex << at(kBlend.x + 50, 480);
    EXPECT_EQ(at(kHidden.x + 10, kHidden.y + 10), kFace);          // hidden: not drawn
    EXPECT_EQ(at(kLater.x + 10, kLater.y + 10), qRgb(0, 0, 255));  // the priority layer lies over it
    EXPECT_EQ(at(kLater.x + 40, kLater.y + 40), qRgb(0, 255, 0));
    // The own surface: white left out, the drawer's red, the new surface's black.
    EXPECT_EQ(at(kOwn.x + 10, kOwn.y + 10), kFace);
    EXPECT_EQ(at(kOwn.x + 50, kOwn.y + 10), qRgb(255, 0, 0));
    EXPECT_EQ(at(kOwn.x + 50, kOwn.y + 40), qRgb(0, 0, 0));
    EXPECT_EQ(at(kOwn.x + 10, kOwn.y + kOwn.h - 1), qRgb(255, 255, 0));  // the after list over it
    // The first-selected layer's handle has the black centre.
    const auto handle = tree.selected->Handles()->Item(0);
    ASSERT_TRUE(handle);
    EXPECT_EQ(at(handle->Rect().Left + 3, handle->Rect().Top + 3), qRgb(0, 0, 0));
    // The focus rectangle just outside it inverts every other pixel.
    EXPECT_NE(at(kSelected.x + 20, kSelected.y - 1) == kFace, at(kSelected.x + 21, kSelected.y - 1) == kFace);
    // The fixed projection rectangle.
    EXPECT_EQ(at(kFixed.x, kFixed.y), qRgb(0, 128, 128));
    EXPECT_EQ(at(kFixed.x + kFixed.w, kFixed.y), kFace);
}

TEST_F(SampleTreeTest, TextInkStaysInsideItsBoxes)
{
    const QRgb white = qRgb(255, 255, 255);
    EXPECT_GT(inkIn(kStringBox, white), 100);
    EXPECT_GT(inkIn(kRichBox, white), 100);
    int outside = 0, blueInk = 0;
    for (int y = kText.y; y < kText.y + kText.h; ++y)
        for (int x = kText.x; x < kText.x + kText.w; ++x) {
            const bool inString = x >= kStringBox.x && x < kStringBox.x + kStringBox.w && y >= kStringBox.y &&
                                  y < kStringBox.y + kStringBox.h;
            const bool inRich =
                x >= kRichBox.x && x < kRichBox.x + kRichBox.w && y >= kRichBox.y && y < kRichBox.y + kRichBox.h;
            const bool inTurned =
                x >= kTurned.x && x < kTurned.x + kTurned.w && y >= kTurned.y && y < kTurned.y + kTurned.h;
            const QRgb c = at(x, y);
            if (!inString && !inRich && !inTurned && c != white) ++outside;
            if (inRich && c != white) blueInk += qBlue(c) > qRed(c) + 60;
            if (inString && c != white) { EXPECT_LE(std::abs(qRed(c) - qBlue(c)), 40) << x << "," << y; }  // grey ink
        }
    EXPECT_GT(blueInk, 50);
    // The label: its border on the outermost pixels, its fill, its caption inside.
    const QRgb border = fromRef(*pw::translateOleColor(0x80000012)), fill = fromRef(kLabelBack);
    EXPECT_EQ(at(kLabel.x, kLabel.y), border);
    EXPECT_EQ(at(kLabel.x + kLabel.w - 1, kLabel.y + kLabel.h - 1), border);
    EXPECT_EQ(at(kLabel.x + 1, kLabel.y + 1), fill);
    const int caption = inkIn({kLabel.x + 1, kLabel.y + 1, kLabel.w - 2, kLabel.h - 2}, fill);
    EXPECT_GT(caption, 20);
    EXPECT_EQ(outside, 2 * kLabel.w + 2 * kLabel.h - 4 + (kLabel.w - 2) * (kLabel.h - 2));
}

TEST_F(SampleTreeTest, TheTurnedLabelRisesFromItsBottomLeftInsideItsBox)
{
    // Red ink: the turned caption's, and none of the layer's other ink.
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1, leftY = 0, topX = 0;
    for (int y = kText.y; y < kText.y + kText.h; ++y)
        for (int x = kText.x; x < kText.x + kText.w; ++x) {
            const QRgb c = at(x, y);
            if (qRed(c) < qGreen(c) + 60 || qRed(c) < qBlue(c) + 60) continue;
            ASSERT_TRUE(x > kTurned.x && x < kTurned.x + kTurned.w - 1 && y > kTurned.y &&
                        y < kTurned.y + kTurned.h - 1)
                << "red ink outside the turned label's box at " << x << "," << y;
            if (x < left) std::tie(left, leftY) = std::pair{x, y};
            if (y < top) std::tie(top, topX) = std::pair{y, x};
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, 0) << "no turned caption";
    // One line at 45 degrees: as tall as it is wide, its start low on the
    // left and its end high on the right.
    EXPECT_GT(bottom - top, 25);
    EXPECT_LT(std::abs((right - left) - (bottom - top)), 20);
    EXPECT_LE(left, kTurned.x + 8);
    EXPECT_GT(leftY, (top + bottom) / 2);
    EXPECT_GT(topX, (left + right) / 2);
}

TEST_F(SampleTreeTest, RendersAreStableSaveToPngAndLeakNoHandles)
{
    const QString file = folder.filePath("tree.png");
    ASSERT_TRUE(image.save(file));
    EXPECT_EQ(QImage(file).convertToFormat(QImage::Format_RGB32), image);

    const size_t live = pw::gfx::HandleTable::instance().liveCount();
    EXPECT_EQ(renderTree(tree), image);
    EXPECT_EQ(pw::gfx::HandleTable::instance().liveCount(), live);

    // One layer alone, at (0, 0), as it is in the whole render.
    const QImage pictures = renderLayer(tree.pictures);
    ASSERT_EQ(pictures.size(), QSize(kPictures.w, kPictures.h));
    ASSERT_TRUE(pictures.save(folder.filePath("pictures.png")));
    EXPECT_EQ(pictures, image.copy(kPictures.x, kPictures.y, kPictures.w, kPictures.h));
    EXPECT_EQ(pw::gfx::HandleTable::instance().liveCount(), live);

    // A fresh tree renders the same pixels.
    const DemoTree again = buildDemoTree(folder.path());
    EXPECT_EQ(renderTree(again), image);
}
