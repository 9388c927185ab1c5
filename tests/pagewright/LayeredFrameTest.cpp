// The layered window frame and slider on a work space of a fake host: the
// layers and recorded operations they build, the frame's painted pixels,
// the close and zoom buttons under the mouse, and the slider's mapping.

#include "pagewright/shell/PictureStore.h"
#include "pagewright/winlib/StorePictures.h"
#include "pagewright/winlib/cSlider.h"
#include "pagewright/winlib/cWin.h"

#include "MessageDriver.h"
#include "WidgetApp.h"

#include "layerdeck/layers/qoLayerMacro.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "paintwell/gdi/cGDIBitmap.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/Error.h"
#include "platform/window/FakeHost.h"
#include "platform/window/Messages.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

using layerdeck::qoLayer;
using layerdeck::qoWorkSpace;
using pagewright::cSlider;
using pagewright::cWin;
using pw::Ref;
using pw::window::FakeHost;

void installShippedPictures()
{
    // One store serves the whole process. The lambda needs no capture to reach it because it is
    // static, so installing the source again for each test does not load a new store.
    static const auto store = std::make_shared<pagewright::shell::PictureStore>();
    pagewright::setStorePictureSource([](const QString& name) { const auto item = store->item(name);
            return pagewright::StoreEntry{item.picture, item.rect};
        });
}

class LayeredFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(paintwell::mGDIPlus::StartGdiPlus());
        installShippedPictures();
        const auto id = form->chain().add([this](bool before, pw::window::Message& m, bool&, int32_t&) {
            // Counting only the phase before the form's own handling keeps one WM_CLOSE from being
            // counted twice.
            if (before && m.msg == pw::window::WM_CLOSE) ++closes;
        });
        form->chain().watch(id, pw::window::WM_CLOSE, pw::window::kBefore);
    }
    void TearDown() override
    {
        // A test may already have cleared and detached this work space, as the last pass of the
        // button table does, so both calls must bear being repeated. GDI+ is stopped last, after
        // the work space has let go of its window.
        if (ws->Layer()) ws->Layer()->ClearEventSinker(true);
        ws->Detach();
        paintwell::mGDIPlus::StopGdiPlus();
    }
    Ref<cWin> frame(bool zoom, bool close, int32_t width = 300, int32_t height = 200, int32_t hide = 0,
                    const QString& caption = QStringLiteral("标题"), Ref<pw::Picture> icon = {})
    {
        // The frame is built on whatever ws holds now, then that work space is attached to pic at
        // the frame's size, drawn and laid out, so callers can read pixels and click at once. A
        // test that wants another frame puts a fresh work space in ws first. A hide of 1 makes the
        // close button hide the form instead of posting a close.
        auto win = pw::makeRef<cWin>();
        win->Init(ws->Layer(), icon, caption, zoom, close, 0, 0, width, height, false, hide);
        ws->Attach(static_cast<int32_t>(pic->handle()), width, height);
        ws->Layer()->Draw();
        ws->Layout();
        return win;
    }
    static QString opType(const Ref<qoLayer>& layer, int i)
    {
        return QString::number(layer->Macros(1, false)->Parmeter(i, 0).toLong());
    }

    testsupport::ScopedWidgetApp app;
    testsupport::MessageDriver driver;
    std::shared_ptr<FakeHost> form = FakeHost::create("Form", QSize(400, 300));
    // Takes form as its parent, so form must be declared above it.
    std::shared_ptr<FakeHost> pic = FakeHost::create("PictureBox", QSize(400, 300), QPoint(), form);
    Ref<qoWorkSpace> ws = pw::makeRef<qoWorkSpace>();
    int closes = 0;
};

struct ButtonRow {
    bool zoom, close;
    int32_t width;
    int closeX, zoomX;  // INT32_MIN: not built
};

TEST_F(LayeredFrameTest, ButtonsStandWhereTheirTableSays)
{
    constexpr int none = INT32_MIN;
    // The right-most button stands 23 from the right edge and a second one 16 further left: at
    // width 300 that is 277 and 261. Zoom without close takes the 277 place. Nothing is clamped,
    // so width 30 gives 7 and -9.
    const ButtonRow rows[] = {{true, true, 300, 277, 261},
                              {true, false, 300, none, 277},
                              {false, true, 300, 277, none},
                              {false, false, 300, none, none},
                              {true, true, 30, 7, -9}};
    for (const auto& r : rows) {
        SCOPED_TRACE(QStringLiteral("zoom %1 close %2 width %3").arg(r.zoom).arg(r.close).arg(r.width).toStdString());
        ws = pw::makeRef<qoWorkSpace>();
        auto win = frame(r.zoom, r.close, r.width);
        EXPECT_EQ(win->CloseButton() ? win->CloseButton()->left() : none, r.closeX);
        EXPECT_EQ(win->ZoomButton() ? win->ZoomButton()->left() : none, r.zoomX);
        int buttons = 0;
        for (const auto& b : {win->CloseButton(), win->ZoomButton()}) {
            // A button that was not asked for is an empty Ref. Counting the others lets the check
            // below prove that the body has no further children.
            if (!b) continue;
            ++buttons;
            EXPECT_EQ(b->Top(), 8);
            EXPECT_EQ(b->Width(), 16);
            EXPECT_FALSE(b->CanGetFocus());
            EXPECT_EQ(b->TagLong(), 1);
            const auto list = b->Macros(1, false);
            ASSERT_EQ(list->Count(), 2);
            EXPECT_EQ(list->Parmeter(0, 7).toLong(), -2) << "the picture's mask";
        }
        EXPECT_EQ(win->Body()->Children()->Count(), buttons);
        EXPECT_EQ(win->Body()->DragDropMode(), 4);
        EXPECT_EQ(win->Body()->HandlesFlags(), 0);
        EXPECT_TRUE(win->Body()->HasDc());
        // The same pic serves each row, so this work space lets go of it before the next one
        // attaches.
        ws->Layer()->ClearEventSinker(true);
        ws->Detach();
    }
}

TEST_F(LayeredFrameTest, TheCaptionStartsAfterTheIconOnlyWhenTheIconHasAHandle)
{
    QImage icon(16, 16, QImage::Format_RGB32);
    icon.fill(Qt::red);
    struct Row {
        Ref<pw::Picture> icon;
        QString caption;
        // The icon and the caption are one operation each, which gives 2, 1, 1 and 0 for the rows.
        // A picture made from a null image exists but has no handle, and counts as no icon.
        int ops;
        int captionLeft;  // -1: no caption recorded
    } rows[] = {{pw::Picture::fromImage(icon), QStringLiteral("文本及样式"), 2, 22},
                {pw::Picture::fromImage(QImage()), QStringLiteral("文本及样式"), 1, 8},
                {{}, QStringLiteral("文本及样式"), 1, 8},
                {{}, QString(), 0, -1}};
    for (auto& r : rows) {
        ws = pw::makeRef<qoWorkSpace>();
        auto win = frame(false, true, 300, 200, 0, r.caption, r.icon);
        const auto list = win->Body()->Macros(1, false);
        ASSERT_EQ(list->Count(), r.ops);
        // The row without a caption is the last one, so the clean-up skipped here is done by
        // TearDown.
        if (r.captionLeft < 0) continue;
        // The caption is recorded last: index 1 behind an icon, index 0 alone. Only its left
        // changes with the icon, from 8 to 22.
        const int s = r.ops - 1;
        EXPECT_EQ(list->Parmeter(s, 0).toString(), r.caption);
        EXPECT_EQ(list->Parmeter(s, 1).toString(), QStringLiteral("宋体"));
        EXPECT_EQ(list->Parmeter(s, 2).toLong(), 12);
        EXPECT_EQ(list->Parmeter(s, 3).toLong(), 1);
        EXPECT_EQ(list->Parmeter(s, 7).toLong(), r.captionLeft);
        EXPECT_EQ(list->Parmeter(s, 8).toLong(), 8);
        EXPECT_EQ(list->Parmeter(s, 9).toLong(), 200);
        EXPECT_EQ(list->Parmeter(s, 10).toLong(), 20);
        ws->Layer()->ClearEventSinker(true);
        ws->Detach();
    }
}

TEST_F(LayeredFrameTest, TheFramePaintsItsFillBandAndOutlineExactly)
{
    auto win = frame(false, true, 300, 200);
    const auto gr = win->Body()->Graphics();
    ASSERT_TRUE(gr);
    EXPECT_EQ(gr->GetPixel(100, 100), 0xFCEBDD);  // RGB(221, 235, 252)
    // Pixels come as 0xBBGGRR with red in the low byte, so the outline colour 0x962D00 below is
    // RGB(0, 45, 150).
    EXPECT_EQ(gr->GetPixel(0, 0), 0x962D00);
    // The last column and row of a 300 by 200 frame: the outline lies inside the frame's size, not
    // one pixel beyond it.
    EXPECT_EQ(gr->GetPixel(299, 199), 0x962D00);
    EXPECT_EQ(gr->GetPixel(150, 3), 0x962D00) << "the band's outline";
    // Rows 4 … 24 inside the band: the vertical gradient from its top (y 3)
    // to its excluded bottom (y 26), per 16-bit channel, then the high byte.
    const int top = 3, n = 23;
    const int c0[] = {232, 242, 253}, c1[] = {128, 167, 225};
    for (int y = 4; y <= 24; ++y) {
        uint32_t expected = 0;
        for (int c = 0; c < 3; ++c) {
            const int v0 = c0[c] << 8, v1 = c1[c] << 8;
            // Red at row 4: 232 and 128 become 59392 and 32768, the step is -26624 * 1 / 23 =
            // -1157, and 58235 >> 8 is 227. Dropping the low byte only at the end matters, as the
            // comparison is exact.
            const int v = v0 + (v1 - v0) * (y - top) / n;
            expected |= uint32_t((v >> 8) & 0xFF) << (8 * c);
        }
        EXPECT_EQ(uint32_t(gr->GetPixel(150, y)), expected) << "row " << y;
    }
    // The result is the same colour as the top of the band's gradient above. A weight of 255
    // leaves the first colour unmixed, as the last call shows: blended with black, it still gives
    // full white.
    EXPECT_EQ(cWin::BlendColor(cWin::kBaseColor, 0xFFFFFF, 100), 0xFDF2E8);  // RGB(232, 242, 253)
    EXPECT_EQ(cWin::BlendColor(0x80000015, 0xFFFFFF, 255), 0x404040) << "system colours translated first";
    EXPECT_EQ(cWin::BlendColor(0x7FFFFFFF, 0, 255), 0xFFFFFF) << "an untranslatable colour counts as white";
}

TEST_F(LayeredFrameTest, ZoomRollsUpAndBackToTheInitHeight)
{
    auto win = frame(true, true, 300, 200);
    const auto zoom = win->ZoomButton();
    auto imageOf = [](const Ref<layerdeck::qoLayerMacro>& list) {
        auto b = pw::refCast<paintwell::cGDIBitmap>(list->Parmeter(0, 0).toObject());
        // Converted to one format because QImage's comparison also takes the format into account.
        // An entry that holds no bitmap gives a null image.
        return b && b->Native() ? b->Native()->image().convertToFormat(QImage::Format_RGB32) : QImage();
    };
    auto recorded = [&](const QString& name) {
        auto list = pw::makeRef<layerdeck::qoLayerMacro>();
        // The expected picture goes through the same recording call as a layer's own, so both
        // sides of the comparison are read back in the same way.
        list->DrawPicture(pagewright::storeLayerPicture(name));
        return imageOf(list);
    };
    const QImage minPicture = recorded(QStringLiteral("imgMin")), maxPicture = recorded(QStringLiteral("imgMax"));
    // If both were missing they would be equal null images, and the comparisons below would prove
    // nothing.
    ASSERT_NE(minPicture, maxPicture);
    auto shown = [&] { return imageOf(zoom->Macros(1, false)); };
    EXPECT_EQ(shown(), minPicture);
    // The middle of the 16-wide button. The point is computed once and used for both clicks, so it
    // also requires the button to stay in place while the frame is rolled up.
    const QPoint at(zoom->left(1) + 8, zoom->Top(1) + 8);
    driver.click(*pic, testsupport::MessageDriver::Button::Left, at);
    EXPECT_EQ(win->Body()->Height(), 30);
    EXPECT_EQ(win->Body()->Graphics()->Height(), 30);
    EXPECT_EQ(shown(), maxPicture);
    // Still 2 operations after the change of picture: the recording was replaced, not added to.
    EXPECT_EQ(zoom->Macros(1, false)->Count(), 2);
    win->Body()->LetHeight(120);  // whatever it had between
    driver.click(*pic, testsupport::MessageDriver::Button::Left, at);
    EXPECT_EQ(win->Body()->Height(), 200);
    EXPECT_EQ(shown(), minPicture);
    EXPECT_EQ(closes, 0);
}

TEST_F(LayeredFrameTest, TheCloseButtonPostsCloseOnAnyButtonOrHides)
{
    for (auto button : {testsupport::MessageDriver::Button::Left, testsupport::MessageDriver::Button::Right}) {
        ws = pw::makeRef<qoWorkSpace>();
        auto win = frame(false, true, 300, 200);
        const auto close = win->CloseButton();
        driver.click(*pic, button, QPoint(close->left(1) + 8, close->Top(1) + 8));
        // The count is read before events are processed. A close sent directly would already show
        // here, while a posted one arrives with processEvents below.
        EXPECT_EQ(closes, 0) << "posted, not sent";
        QCoreApplication::processEvents();
        EXPECT_EQ(closes, 1);
        closes = 0;
        ws->Layer()->ClearEventSinker(true);
        ws->Detach();
    }
    ws = pw::makeRef<qoWorkSpace>();
    // Shown first, so that being invisible at the end is the work of the click.
    form->show();
    auto win = frame(false, true, 300, 200, 1);
    driver.click(*pic, testsupport::MessageDriver::Button::Left,
                 QPoint(win->CloseButton()->left(1) + 8, win->CloseButton()->Top(1) + 8));
    // Events run before the count is checked, otherwise a posted close could still be waiting
    // unseen.
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->visible());
    EXPECT_EQ(closes, 0);
}

class LayeredSliderTest : public LayeredFrameTest {
protected:
    Ref<cSlider> slider(int32_t min, int32_t max, int32_t value)
    {
        auto s = pw::makeRef<cSlider>();
        // The slider needs only the work space's root layer, so ws is never attached to a window
        // here.
        s->Init(ws->Layer(), 10, 10, min, max, value);
        return s;
    }
    // The thumb put at x and reported dragging, as the work space does.
    static void dragTo(cSlider& s, int32_t x)
    {
        // The left is set before the report because the value is worked out from where the thumb
        // stands. The two zeros are the same for each x and carry no position.
        s.Slider()->Letleft(pw::Variant::missing(), x);
        s.Draging(s.Slider(), 0, 0);
    }
    // The fill is the third of the track's three operations, and its parameter 3 is the width.
    static int32_t fillWidth(cSlider& s) { return s.Track()->Macros(1, false)->Parmeter(2, 3).toLong(); }
};

TEST_F(LayeredSliderTest, TheShippedPicturesGiveTheGeometry)
{
    auto s = slider(1, 50, 1);
    // Travel is the thumb's way in pixels: value 50 of 1..50 puts it at 47. The move limit of 59
    // equals the body's width and so is not the same as Travel.
    EXPECT_EQ(s->Travel(), 47);
    EXPECT_EQ(s->Body()->Width(), 59);
    EXPECT_EQ(s->Body()->Height(), 13);
    EXPECT_EQ(s->Track()->left(), 4);
    EXPECT_EQ(s->Slider()->Width(), 10);
    EXPECT_EQ(s->Slider()->Height(), 14);
    EXPECT_EQ(s->Slider()->MoveLimit(1, false), 59);
    EXPECT_EQ(s->Slider()->MoveOrientation(), 1);
    EXPECT_EQ(s->Slider()->DragDropMode(), 2);
    EXPECT_EQ(s->Slider()->Macros(2, false)->Count(), 1);
    EXPECT_EQ(s->Track()->Macros(1, false)->Count(), 3);
}

TEST_F(LayeredSliderTest, InitPlacesTheThumbAndKeepsTheValueGiven)
{
    struct Row {
        // The thumb's x agrees with 47 * (value - min) / (max - min), rounded: 26 in 1..50 gives
        // 47 * 25 / 49 = 23.98, so 24. Init does not clamp, so -10 gives -10.55 and the thumb
        // stands at -11. An empty range gives 0.
        int32_t min, max, value, x, fill;
    } rows[] = {{1, 50, 1, 0, 0},      {1, 50, 50, 47, 47}, {1, 50, 26, 24, 24}, {0, 0, 7, 0, 0},
                {0, 3, 1, 16, 16},     {1, 50, -10, -11, -11}, {1, 50, 60, 57, 57}};
    for (const auto& r : rows) {
        auto s = slider(r.min, r.max, r.value);
        EXPECT_EQ(s->Slider()->left(), r.x) << r.min << ".." << r.max << " at " << r.value;
        EXPECT_EQ(fillWidth(*s), r.fill);
        EXPECT_EQ(s->Value(), r.value);
    }
    // A value outside the range: the first drag maps it back into the range.
    auto below = slider(1, 50, -10);
    EXPECT_EQ(below->Value(), -10);
    dragTo(*below, 0);
    EXPECT_EQ(below->Value(), 1);
    EXPECT_EQ(fillWidth(*below), 0);
}

TEST_F(LayeredSliderTest, DragsMapToWholePercentSteps)
{
    struct Row {
        // In whole percent, x 24 of 47 is 51, and 51 percent of 49 steps is 24.99, rounded to 25,
        // plus the minimum 1 is 26. Positions 48 and 49 lie past Travel: the value stays at 50
        // while the fill still follows. At -5 both stop at their lowest.
        int32_t x, value, fill;
    } rows[] = {{24, 26, 24}, {0, 1, 0}, {-5, 1, 0}, {47, 50, 47}, {48, 50, 48}, {49, 50, 49}, {1, 2, 1}};
    auto s = slider(1, 50, 10);
    for (const auto& r : rows) {
        dragTo(*s, r.x);
        EXPECT_EQ(s->Value(), r.value) << "x " << r.x;
        EXPECT_EQ(fillWidth(*s), r.fill) << "x " << r.x;
    }
    auto flat = slider(0, 0, 5);
    dragTo(*flat, 30);
    EXPECT_EQ(flat->Value(), 0) << "a drag of an empty range answers the minimum";
}

TEST_F(LayeredSliderTest, AnOverflowingProductKeepsTheValueAndRaises)
{
    // The span of 4,000,000,000 is beyond an int32's 2,147,483,647, yet Init accepts it. The error
    // is raised only when a drag works out a value.
    auto s = slider(-2000000000, 2000000000, 0);
    const int32_t before = s->Value();
    // The steps of dragTo are written out so that EXPECT_THROW covers the drag report alone, not
    // the placing of the thumb.
    s->Slider()->Letleft(pw::Variant::missing(), 47);
    EXPECT_THROW(s->Draging(s->Slider(), 0, 0), pw::Error);
    EXPECT_EQ(s->Value(), before);
}

}  // namespace
