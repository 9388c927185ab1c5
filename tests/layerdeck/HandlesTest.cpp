// Size handles: building, marks and cursors, and painting.

#include "FakeWorkSpace.h"
#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/layers/qoLayers.h"
#include "paintwell/gdi/cGDIGraphics.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "paintwell/global/cGDIPlusGlobal.h"

#include <gtest/gtest.h>

using layerdeck::qoLayer;
using layerdecktest::FakeWorkSpace;
using layerdecktest::makeRoot;
using pw::Ref;

namespace {

// Writes each handle as name@index:left,top widthxheight cpointer, so one list comparison covers
// order, place, size and cursor. "1@0:97,108 7x7 c9" is handle 1, first in the list, at (97,108)
// with mouse pointer 9.
QStringList handlesOf(const Ref<qoLayer>& l)
{
    QStringList out;
    for (const auto& h : l->Handles()->items()) {
        const auto r = h->Rect();
        out << QStringLiteral("%1@%2:%3,%4 %5x%6 c%7")
                   .arg(h->Name())
                   .arg(h->Index())
                   .arg(r.Left)
                   .arg(r.Top)
                   .arg(h->Width())
                   .arg(h->Height())
                   .arg(h->MousePointer());
    }
    return out;
}

}  // namespace

// The layer spans 100 to 151 across and 100 to 121 down. Handles on the left or top edge start 3
// pixels before it (97), those on the right or bottom 5 pixels before it (146 and 116). In the
// middle a handle starts 3 before the centre, with halves rounded to the even number: 107.5 gives
// 108 and 122.5 gives 122. Each name is the flag bit that switches that handle on.
TEST(LayerHandles, PositionsAndCursorsOfAllEight)
{
    auto ws = pw::makeRef<FakeWorkSpace>();
    auto root = makeRoot(ws);
    auto l = root->AppendChild3("l", 100, 100, 51, 21);
    l->RebuildHandles(false, layerdeck::qoLyFAppearanceHandle);
    EXPECT_EQ(handlesOf(l),
              QStringList({"1@0:97,108 7x7 c9", "2@1:146,108 7x7 c9", "4@2:122,97 7x7 c7", "8@3:122,116 7x7 c7",
                           "16@4:97,97 7x7 c8", "32@5:97,116 7x7 c6", "64@6:146,97 7x7 c6", "128@7:146,116 7x7 c8"}));
    for (const auto& h : l->Handles()->items()) {
        // A handle is a layer too. It has its owner as parent and shares the owner's work space,
        // but is kept in Handles.
        EXPECT_TRUE(h->IsHandle());
        EXPECT_EQ(h->Parent(), l);
        EXPECT_EQ(h->WorkSpace(), Ref<layerdeck::IWorkSpace>(ws));
        EXPECT_EQ(h->Children()->Count(), 0);
    }
    auto lower = root->AppendChild3("m", 100, 101, 51, 21);
    lower->RebuildHandles(false, layerdeck::qoLyFAppearanceHandle);
    EXPECT_EQ(handlesOf(lower).first(), "1@0:97,108 7x7 c9");  // 108.5 goes to the even 108
}

TEST(LayerHandles, FlagsOrientationLocksAndAppearance)
{
    struct Case {
        const char* what;
        // An own appearance of -1 defers to the one passed to RebuildHandles; in the last case the
        // layer's own 2 wins over the passed 1.
        int32_t flags, orientation, lockMode, appearance, ownAppearance;
        bool wsLocked;
        QStringList want;
    };
    // The index counts the handles that were built, not the bits: with flags 1 and 128 the second
    // has index 1, not 7. Pointer 0 appears when the orientation is 0, or when the layer's size or
    // the whole work space is locked. A position lock alone (mode 2) leaves the pointer as it was.
    const Case cases[] = {
        {"no handles", 0, 255, 0, 2, -1, false, {}},
        {"two handles", 1 | 128, 255, 0, 2, -1, false, {"1@0:-3,7 7x7 c9", "128@1:15,15 7x7 c8"}},
        {"no orientation", 1 | 128, 0, 0, 2, -1, false, {"1@0:-3,7 7x7 c0", "128@1:15,15 7x7 c0"}},
        {"size locked owner", 1 | 128, 255, 1, 2, -1, false, {"1@0:-3,7 7x7 c0", "128@1:15,15 7x7 c0"}},
        {"locked work space", 1, 255, 0, 2, -1, true, {"1@0:-3,7 7x7 c0"}},
        {"position lock keeps cursors", 1, 255, 2, 2, -1, false, {"1@0:-3,7 7x7 c9"}},
        {"own appearance wins", 1, 255, 0, 1, 2, false, {"1@0:-3,7 7x7 c9"}},
    };
    for (const Case& c : cases) {
        auto root = makeRoot();
        auto l = root->AppendChild("l", 0, 0, 20, 20);
        l->LetHandlesFlags(c.flags);
        l->LetSizeOrientation(c.orientation);
        l->LetLockMode(c.lockMode);
        l->LetLyFocusAppearance(c.ownAppearance);
        l->RebuildHandles(c.wsLocked, c.appearance);
        EXPECT_EQ(handlesOf(l), c.want) << c.what;
    }
}

// The mark combines the owner's select mark with lock bits, 16 for size and 32 for position. It is
// worked out when the handles are built, so unlocking the owner changes nothing until the next
// rebuild. By then the locked work space supplies both bits, although the owner's own lock is 0.
TEST(LayerHandles, MarksAreASnapshotOfTheOwner)
{
    auto root = makeRoot();
    auto l = root->AppendChild("l", 0, 0, 20, 20);
    l->ParseSelectMark(7);
    l->LetInnerLockMode(2);
    l->RebuildHandles(false, 2);
    EXPECT_EQ(l->Handles()->Item(0)->HandleMark(), 7 | 32);
    l->LetInnerLockMode(0);
    EXPECT_EQ(l->Handles()->Item(0)->HandleMark(), 7 | 32);
    l->RebuildHandles(true, 2);
    EXPECT_EQ(l->Handles()->Item(0)->HandleMark(), 7 | 16 | 32);
}

TEST(LayerHandles, AppearanceWithoutHandlesKeepsTheOldOnes)
{
    auto root = makeRoot();
    auto l = root->AppendChild("l", 0, 0, 20, 20);
    l->RebuildHandles(false, 2);
    // Holding a reference keeps the old handle alive, so a new one cannot reuse its address and
    // pass for the same object below.
    Ref<qoLayer> first = l->Handles()->Item(0);
    l->RebuildHandles(false, 1);
    EXPECT_EQ(l->Handles()->Item(0), first);
    EXPECT_EQ(l->Handles()->Count(), 8);
    l->RebuildHandles(false, 2);
    EXPECT_NE(l->Handles()->Item(0), first);
}

// Lock state and appearance come from the work space here, where RebuildHandles takes them as
// arguments. Passing false skips the Relayout request that otherwise follows.
TEST(LayerHandles, AssembleHandlesAsksTheWorkSpace)
{
    auto ws = pw::makeRef<FakeWorkSpace>();
    ws->locked = true;
    auto root = makeRoot(ws);
    auto l = root->AppendChild("l", 0, 0, 20, 20);
    l->AssembleHandles(false);
    EXPECT_EQ(l->Handles()->Count(), 8);
    // 48 is both lock bits, 16 and 32, as a locked work space sets them.
    EXPECT_EQ(l->Handles()->Item(0)->HandleMark() & 48, 48);
    EXPECT_TRUE(ws->calls.isEmpty());
    l->AssembleHandles();
    EXPECT_EQ(ws->calls, QStringList({"Relayout"}));
    ws->appearance = 1;
    // A rebuild would now leave a single handle, so the count of 8 shows that none took place.
    l->LetHandlesFlags(1);
    l->AssembleHandles();
    EXPECT_EQ(l->Handles()->Count(), 8);  // no handles in that look: the old ones stay
    // With no work space to ask, nothing is built and nothing fails.
    auto loose = pw::makeRef<qoLayer>();
    loose->AssembleHandles();
    EXPECT_EQ(loose->Handles()->Count(), 0);
}

TEST(LayerHandles, HandlesMoveWithTheirOwner)
{
    auto root = makeRoot();
    auto l = root->AppendChild("l", 0, 0, 20, 20);
    l->RebuildHandles(false, 2);
    // Moving the root carries the handles along: (-3,7) plus (10,5) is (7,12).
    root->OffsetRgn(10, 5);
    EXPECT_EQ(handlesOf(l).first(), "1@0:7,12 7x7 c9");
    // After a rebuild this handle would sit at the new middle, 5 + 20 - 3 = 22 down. It stays at
    // 12, so a caller that resizes must rebuild the handles itself.
    l->SetSize(40, 40);  // not rebuilt
    EXPECT_EQ(handlesOf(l).first(), "1@0:7,12 7x7 c9");
}

namespace {

class PaintHandleTest : public ::testing::Test {
protected:
    // Differs from the black, white and grey that handles are painted with, so any other value
    // counts as ink.
    static constexpr int32_t kBack = 0x00FF00;
    void SetUp() override
    {
        // GDI+ must run before any graphics object is made, and TearDown releases them before
        // stopping it. The GDI+ graphics goes first because it draws on the device context of the
        // other surface.
        ASSERT_TRUE(paintwell::mGDIPlus::StartGdiPlus());
        gr = factory.NewcGDIGraphicsFromSize2(40, 40);
        grPlus = factory.NewcGraphicsFromHDC(gr->Native());
        grPlus->SetSmoothingMode(4);
        gr->Clear(kBack);
    }
    void TearDown() override
    {
        grPlus.reset();
        gr.reset();
        paintwell::mGDIPlus::StopGdiPlus();
    }
    // A handle at (10, 10) with the owner's marks.
    Ref<qoLayer> handle(int32_t selectMark, int32_t lockMode, bool wsLocked = false)
    {
        // Kept in the fixture so that the owner outlives this call while the test paints its
        // handle.
        owner = makeRoot();
        owner->Init("o", 13, 13, 20, 20, false, false);
        owner->ParseSelectMark(selectMark);
        owner->LetLockMode(lockMode);
        // Builds just the top left handle, which is therefore item 0. It starts 3 before the
        // owner's corner: 13 - 3 = 10.
        owner->LetHandlesFlags(16);
        owner->RebuildHandles(wsLocked, 2);
        return owner->Handles()->Item(0);
    }
    void paint(const qoLayer& h, paintwell::RECT clip = {.Left = 0, .Top = 0, .Right = 40, .Bottom = 40},
               int32_t ox = 0, int32_t oy = 0)
    {
        h.PaintHandle({}, *gr, *grPlus, ox, oy, clip);
    }
    int32_t px(int x, int y) { return gr->GetPixel(x, y); }
    // The sum of the three colour channels, from 0 for black to 765 for white.
    static int brightness(int32_t c) { return (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF); }
    // Pixels outside the handle's box at (bx, by) that are not the
    // background. The outline of the 7 x 7 ellipse is centred on its path
    // from bx to bx + 7, so its ink reaches pixel bx + 7: the box drawn on
    // spans 8 pixels, as a GDI+ ellipse outline of that size does.
    int inkOutside(int bx, int by)
    {
        constexpr int kSpan = 8;
        int n = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if ((x < bx || x >= bx + kSpan || y < by || y >= by + kSpan) && px(x, y) != kBack) ++n;
        return n;
    }

    paintwell::cGDIPlusGlobal factory;
    Ref<paintwell::cGDIGraphics> gr;
    Ref<paintwell::cGraphics> grPlus;
    Ref<qoLayer> owner;
};

}  // namespace

// Select mark 3 gives a black centre of 2 x 2 pixels, (13,13) to (14,14), on a white fill. The
// loop stays within 12 to 15, clear of the outline, so colours can be compared exactly.
TEST_F(PaintHandleTest, TheFirstSelectedHandleHasExactlyTheBlackCentre)
{
    auto h = handle(3, 0);
    ASSERT_EQ(h->Rect().Left, 10);
    paint(*h);

    for (int y = 12; y <= 15; ++y)
        for (int x = 12; x <= 15; ++x) {
            const bool centre = x >= 13 && x <= 14 && y >= 13 && y <= 14;
            EXPECT_EQ(px(x, y) == 0, centre) << x << "," << y;
            if (!centre) {
                EXPECT_EQ(px(x, y), 0xFFFFFF) << x << "," << y;
            }
        }
    EXPECT_EQ(inkOutside(10, 10), 0);
}

TEST_F(PaintHandleTest, FillShowsTheSizeLock)
{
    paint(*handle(1, 0));
    EXPECT_EQ(px(13, 13), 0xFFFFFF);
    EXPECT_EQ(inkOutside(10, 10), 0);
    gr->Clear(kBack);
    paint(*handle(1, 1));
    EXPECT_EQ(px(13, 13), 0xC0C0C0);
    gr->Clear(kBack);
    paint(*handle(1, 0, true));  // a locked work space locks size and position
    // Read at (12,14), which neither line of the cross touches; the position lock draws that cross
    // through (13,13).
    EXPECT_EQ(px(12, 14), 0xC0C0C0);
}

TEST_F(PaintHandleTest, APositionLockDrawsACrossAndNoCentre)
{
    paint(*handle(3, 2));
    // Along the first diagonal, (12, 12) to (15, 15).
    for (int i = 12; i <= 15; ++i) EXPECT_LT(brightness(px(i, i)), 400) << i;
    // Along the second, (12, 16) to (15, 12): some ink in each column.
    for (int x = 13; x <= 14; ++x) {
        // Starts at white, so a column without ink fails. The pixel where x equals y is skipped
        // because the first diagonal's ink would otherwise satisfy the check.
        int darkest = 765;
        for (int y = 12; y <= 16; ++y)
            if (y != x) darkest = std::min(darkest, brightness(px(x, y)));
        EXPECT_LT(darkest, 400) << x;
    }
    EXPECT_EQ(px(12, 14), 0xFFFFFF);  // white: not size-locked
    EXPECT_EQ(inkOutside(10, 10), 0);
}

TEST_F(PaintHandleTest, AHandleHalfOutsideTheClipStartsAtTheVisiblePart)
{
    auto h = handle(1, 0);
    // The handle covers 10 to 17 and the clip starts at (13,12), so the visible part starts there
    // too. Less the origin (2,1) that gives (11,11).
    paint(*h, {.Left = 13, .Top = 12, .Right = 40, .Bottom = 40}, 2, 1);
    // The box starts at the visible part's top left, less the origin: (11, 11).
    EXPECT_EQ(px(14, 14), 0xFFFFFF);
    EXPECT_EQ(inkOutside(11, 11), 0);
    gr->Clear(kBack);
    // The handle's right edge, 17, is not part of it, so a clip starting at 17 leaves nothing to
    // paint.
    paint(*h, {.Left = 17, .Top = 0, .Right = 40, .Bottom = 40});  // wholly outside
    // A box at (40,40) lies off the surface, so this counts ink on the whole of it.
    EXPECT_EQ(inkOutside(40, 40), 0);
}
