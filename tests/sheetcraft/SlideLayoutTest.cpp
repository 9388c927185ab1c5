// The slide list's row of thumbnails over a real work space: the recorded
// operations, the frame and eye switched before drawing, the preview of the
// current slide, focus, the visible flag and moving a slide by dragging its
// thumbnail onto another.

#include "sheetcraft/kinds/SlideList.h"

#include "GuiApp.h"
#include "MessageDriver.h"

#include "platform/window/FakeHost.h"

#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/layers/qoLayerMacro.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "paintwell/gdi/cGDIBitmap.h"
#include "paintwell/gdi/cGDIGraphics.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "paintwell/global/cGDIPlusGlobal.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace sheetcraft;
using layerdeck::qoLayer;

namespace {

// Fills every pixel with one colour, so that a picture can be recognised later by comparing whole
// images.
pw::Ref<pw::Picture> solid(QRgb colour, int w = 8, int h = 6)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return pw::Picture::fromImage(image);
}

// A list of n entries, ids 100 + i, each with pictures of its own.
pw::Ref<cImageList> listOf(int n)
{
    // The channel that depends on i keeps the entries apart: entry 2 has (20, 200, 30) as its
    // large picture and (40, 40, 90) as its small one, so a mix-up of entries or of sizes shows in
    // a comparison.
    auto list = pw::makeRef<cImageList>();
    for (int i = 0; i < n; ++i) {
        list->Add(100 + i, {}, {});
        list->SetImageO(i, solid(qRgb(10 * i, 200, 30)));
        list->SetSmallImageO(i, solid(qRgb(20 * i, 40, 90)));
    }
    return list;
}

// The work space is attached to a fake host, so that its mouse layer is
// the one the test sets.
struct Row : ::testing::Test {
    testsupport::ScopedGuiApp app;
    testsupport::MessageDriver driver;
    std::shared_ptr<pw::window::FakeHost> host = pw::window::FakeHost::create("PictureBox", QSize(800, 600));
    pw::Ref<layerdeck::qoWorkSpace> ws = pw::makeRef<layerdeck::qoWorkSpace>();
    // Built from ws, so it has to stay declared after it: members are initialised in the order of
    // their declaration.
    pw::Ref<qoLayer> row = ws->Layer()->AppendChild3(QStringLiteral("row"), 0, 0, 800, 600);
    pw::Ref<cImageList> list;
    // Filled in by RecalLayout. It starts at a value no layout here gives, so that an untouched
    // variable is noticed.
    int32_t rightEdge = -1;

    Row() { ws->Attach(static_cast<int32_t>(host->handle())); }
    ~Row() override
    {
        // The work space and the parent layer let go of the thumbnails while the host still
        // exists; the members themselves are destroyed only after this body.
        ws->SetMouseLayer({});
        row->Children()->Clear();
        host->destroy();
    }

    // Lays a fresh list out with the first thumbnail at (10, 5), each 80 by 60, and the corner of
    // the preview at (300, 200). The old children of the row are not cleared here, so a test that
    // calls this twice clears them first.
    void layOut(int n)
    {
        list = listOf(n);
        list->RecalLayout(row, 10, 5, 80, 60, 300, 200, 320, 240, rightEdge);
    }
    pw::Ref<qoLayer> thumb(int i) { return row->Children()->Item(pw::Variant(int32_t(i))); }
    // Reads one recorded operation of a thumbnail. The parameter list is the number of the
    // operation list and hides the fixture's member of that name.
    layerdeck::MacroRecord op(int thumbnail, int index, int32_t list = layerdeck::qoMAWNormarl)
    {
        return thumb(thumbnail)->Macros(list, false)->GetMacro(index);
    }
    pw::Variant param(const layerdeck::MacroRecord& r, int i) { return r.Params.at(size_t(i)).Value; }
    // The picture a recorded operation draws, by its pixels.
    static QImage drawn(const pw::Variant& v)
    {
        // A value without an object, or a bitmap without a picture, ends as a null image. Two null
        // images compare equal, so the picture on the other side of a comparison has to exist.
        const auto bitmap = v.isObject() ? pw::refCast<paintwell::cGDIBitmap>(v.toObject()) : nullptr;
        const pw::Ref<pw::Picture> picture = bitmap ? bitmap->Native() : nullptr;
        return picture ? picture->image().convertToFormat(QImage::Format_RGB32) : QImage();
    }
    // Converts to the same format as drawn(), because QImage's comparison also looks at the
    // format.
    static QImage of(const pw::Ref<pw::Picture>& p) { return p ? p->image().convertToFormat(QImage::Format_RGB32) : QImage(); }
    QList<int32_t> ids()
    {
        QList<int32_t> out;
        for (int32_t i = 0; i < list->Count(); ++i) out << list->GetID(i);
        return out;
    }
    // Calls the list's hook directly. With the default empty graphics a test sees just the
    // operations being switched, with no preview painted.
    void beforeLayout(int i, const pw::Ref<paintwell::cGDIGraphics>& gr = {})
    {
        int32_t blend = 0;
        list->BeforeLayout(thumb(i), gr, {}, blend);
    }
};

}  // namespace

TEST_F(Row, AnEmptyListLaysOutNothing)
{
    layOut(0);
    EXPECT_EQ(row->Children()->Count(), 0);
    // With no thumbnail the right edge is the starting left edge.
    EXPECT_EQ(rightEdge, 10);
}

TEST_F(Row, ThreeThumbnailsStandInARowWithTheirOperations)
{
    layOut(3);
    ASSERT_EQ(row->Children()->Count(), 3);
    // Each thumbnail takes 80 plus a gap of 20, and the gap after the last one counts too: 10 + 3
    // * 100 = 310.
    EXPECT_EQ(rightEdge, 310);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const pw::Ref<qoLayer> t = thumb(i);
        EXPECT_EQ(t->left(0), 10 + 100 * i);
        EXPECT_EQ(t->Top(0), 5);
        EXPECT_EQ(QSize(t->Width(), t->Height()), QSize(80, 60));
        EXPECT_EQ(t->TagLong(), 4);
        EXPECT_EQ(t->DragDropMode(), 1);
        EXPECT_EQ(t->LyFocusAppearance(), 0);
        EXPECT_EQ(t->EventSinker(), pw::Ref<layerdeck::ILayerEventSinker>(list));
        const auto normal = t->Macros(layerdeck::qoMAWNormarl, false);
        ASSERT_EQ(normal->Count(), 5);
        // In order: the small picture, the dark frame, the light frame, the eye mark and the
        // slide's number. BeforeLayout and the moving of slides address them by these positions,
        // so the order matters.
        const int32_t types[] = {6, 8, 8, 6, 10};
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(normal->GetMacro(k).Type, types[k]) << k;
            EXPECT_EQ(normal->GetMacro(k).DrawOn, -1) << k;
        }
        const auto small = op(i, 0);
        EXPECT_EQ(drawn(param(small, 0)), of(list->GetSmallImageO(i)));
        EXPECT_EQ(param(op(i, 1), 6).toLong(), 0x942C00);
        EXPECT_EQ(param(op(i, 2), 6).toLong(), 0xFF8284);
        EXPECT_EQ(drawn(param(op(i, 3), 0)), of(slideEyeMark()));
        // The label counts from one, while the entries count from zero.
        EXPECT_EQ(param(op(i, 4), 0).toString(), QString::number(i + 1));
        // The list used under the mouse holds a single operation, which draws the large picture of
        // the same entry.
        const auto track = t->Macros(layerdeck::qoMAWMouseTrack, false);
        ASSERT_EQ(track->Count(), 1);
        EXPECT_EQ(track->GetMacro(0).Type, 6);
        EXPECT_EQ(track->GetMacro(0).DrawOn, 0);
        EXPECT_EQ(drawn(param(track->GetMacro(0), 0)), of(list->GetImageO(i)));
    }
    EXPECT_EQ(list->LargeLeft(), 300);
    EXPECT_EQ(list->LargeTop(), 200);
    EXPECT_EQ(slideEyeMark()->image().size(), QSize(17, 12));
}

TEST_F(Row, BeforeLayoutSwitchesTheFramesAndTheEye)
{
    // The dark frame follows the current slide. The light one needs the mouse and a slide that is
    // not current, so the two are never on together in these cases. The eye follows the visible
    // flag alone.
    struct Case {
        const char* what;
        bool current, hovered, visible;
        bool dark, light, eye;
    } cases[] = {
        {"current", true, false, true, true, false, true},
        {"current and hovered", true, true, false, true, false, false},
        {"hovered", false, true, true, false, true, true},
        {"neither", false, false, false, false, false, false},
    };
    layOut(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Index 0 moves the current slide away from thumbnail 1. All three states are set for each
        // case, so nothing carries over from the one before.
        list->LetCurrentIndex(c.current ? 1 : 0);
        thumb(1)->LetOnTrack(c.hovered);
        list->SetVisible(1, c.visible);
        beforeLayout(1);
        EXPECT_EQ(op(1, 1).Enabled, c.dark);
        EXPECT_EQ(op(1, 2).Enabled, c.light);
        EXPECT_EQ(op(1, 3).Enabled, c.eye);
    }
}

TEST_F(Row, WithNoThumbnailHoveredTheLastOneDrawsTheCurrentSlide)
{
    ASSERT_TRUE(paintwell::mGDIPlus::StartGdiPlus());
    layOut(3);
    // Replaced after the layout, so the blue pixel below can come only from the list as it stands
    // when the hook runs.
    list->SetImageO(2, solid(qRgb(0, 0, 255), 20, 10));
    list->LetCurrentIndex(2);
    paintwell::cGDIPlusGlobal factory;
    const pw::Ref<paintwell::cGDIGraphics> gr = factory.NewcGDIGraphicsFromSize2(700, 500);
    gr->Clear(0xFFFFFF);
    beforeLayout(1, gr);  // not the last: nothing drawn
    // (305, 205) lies just inside the preview, whose corner is (300, 200); (299, 205), tested
    // below, lies one pixel to its left.
    EXPECT_EQ(gr->GetPixel(305, 205), 0xFFFFFF);
    beforeLayout(2, gr);
    EXPECT_EQ(gr->GetPixel(305, 205), 0xFF0000);  // a COLORREF: blue
    EXPECT_EQ(gr->GetPixel(299, 205), 0xFFFFFF);
    // With a thumbnail of the row under the mouse, its own preview shows instead.
    gr->Clear(0xFFFFFF);
    ws->SetMouseLayer(thumb(0));
    beforeLayout(2, gr);
    EXPECT_EQ(gr->GetPixel(305, 205), 0xFFFFFF);
    ws->SetMouseLayer({});
}

TEST_F(Row, FocusMakesTheSlideCurrentAndADoubleClickTogglesItsFlag)
{
    layOut(3);
    list->GotFocus(thumb(2), {});
    EXPECT_EQ(list->CurrentIndex(), 2);
    list->DblClick(thumb(1), 0, 0);
    EXPECT_FALSE(list->GetVisible(1));
    list->DblClick(thumb(1), 0, 0);
    EXPECT_TRUE(list->GetVisible(1));
    // A layer of the parent that stands for no entry changes nothing.
    const auto extra = row->AppendChild(QStringLiteral("extra"), 0, 0, 5, 5, false);
    list->GotFocus(extra, {});
    list->DblClick(extra, 0, 0);
    EXPECT_EQ(list->CurrentIndex(), 2);
}

TEST_F(Row, DroppingAThumbnailOnAnotherMovesItsSlide)
{
    // Slide 0 is dropped on position 2. When it is the current slide, the current index goes with
    // it from 0 to 2. When the index is 1 it stays 1, although that position then holds id 102
    // instead of 101.
    for (const int32_t current : {0, 1}) {
        SCOPED_TRACE(current);
        // Without this thumb(i) would still find the thumbnails of the previous round, which
        // belong to the previous list.
        row->Children()->Clear();
        layOut(4);
        list->LetCurrentIndex(current);
        std::vector<pw::Ref<pw::Picture>> small;
        for (int i = 0; i < 4; ++i) small.push_back(list->GetSmallImageO(i));
        // The layer under the mouse is the drop target; AfterDrag itself receives only the dragged
        // layer.
        ws->SetMouseLayer(thumb(2));
        list->AfterDrag(thumb(0), 0, 0);
        EXPECT_EQ(ids(), QList<int32_t>({101, 102, 100, 103}));
        EXPECT_EQ(list->CurrentIndex(), current == 0 ? 2 : 1);
        // The thumbnails stay in place and their operations are rewritten from the entries now at
        // their positions. The count of five shows that operations are replaced, not appended.
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(drawn(param(op(k, 0), 0)), of(list->GetSmallImageO(k))) << k;
            EXPECT_EQ(drawn(param(op(k, 0, layerdeck::qoMAWMouseTrack), 0)), of(list->GetImageO(k))) << k;
            EXPECT_EQ(param(op(k, 4), 0).toString(), QString::number(k + 1)) << k;
            EXPECT_EQ(thumb(k)->Macros(layerdeck::qoMAWNormarl, false)->Count(), 5) << k;
        }
        // Thumbnail 3 lies outside the moved range 0 to 2 and keeps the picture noted before the
        // drop.
        EXPECT_EQ(drawn(param(op(3, 0), 0)), of(small[3]));
    }
    ws->SetMouseLayer({});
}

TEST_F(Row, DropsThatMoveNothing)
{
    layOut(4);
    const auto other = ws->Layer()->AppendChild3(QStringLiteral("other"), 0, 300, 100, 100);
    const auto stranger = other->AppendChild(QStringLiteral("s"), 0, 0, 10, 10, false);
    const auto extra = row->AppendChild(QStringLiteral("extra"), 500, 0, 10, 10, false);
    // Carries the same tag as a real thumbnail, so only its position, 4 with entries 0 to 3, tells
    // it apart.
    extra->LetTagLong(4);
    struct Case {
        const char* what;
        pw::Ref<qoLayer> sender, mouse;
    } cases[] = {
        {"on itself", thumb(1), thumb(1)},
        {"on empty space", thumb(1), nullptr},
        {"on another parent's layer", thumb(1), stranger},
        {"onto a layer past the entries", thumb(1), extra},
        {"from a layer past the entries", extra, thumb(1)},
        {"from a layer that is no thumbnail", row, thumb(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ws->SetMouseLayer(c.mouse);
        list->AfterDrag(c.sender, 0, 0);
        EXPECT_EQ(ids(), QList<int32_t>({100, 101, 102, 103}));
    }
    // The tag marks a layer as a thumbnail. With it cleared, the very drop that moves a slide in
    // the test above does nothing.
    thumb(0)->LetTagLong(0);
    ws->SetMouseLayer(thumb(2));
    list->AfterDrag(thumb(0), 0, 0);
    EXPECT_EQ(ids(), QList<int32_t>({100, 101, 102, 103}));
    ws->SetMouseLayer({});
}
