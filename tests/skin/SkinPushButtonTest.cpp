// Skinned push buttons on the manual clock: the four pictures, the fade,
// the rounded corners, the focus rectangle and the disabled caption.

#include "SkinTestSupport.h"
#include "platform/skin/SkinManager.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace pw::skin;
using skintest::rgbAt;

namespace {

class SkinPushButtonTest : public ::testing::Test, public skintest::SkinFixtureBase {
protected:
    SkinPushButtonTest()
    {
        manager.setEnabled(true);
        QPalette p = form.palette();
        p.setColor(QPalette::Window, QColor(200, 30, 40));
        form.setPalette(p);
        form.setAutoFillBackground(true);
        form.resize(160, 80);
        button = new QPushButton("OK", &form);
        button->setGeometry(20, 20, 80, 24);
        manager.AttachSkin(&form);
    }
    const SkinState& s() const { return *manager.state(button); }
    QImage picture(int n) const { return s().pictures[size_t(n)].image(); }
    QImage shown() const { return s().shown.image(); }
    bool fading() const { return s().timerId != 0; }
    // The picture laid over what was shown at that alpha.
    static QImage blended(const QImage& under, const QImage& over, int alpha)
    {
        QImage out = under.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                const QRgb d = out.pixel(x, y), o = over.pixel(x, y);
                auto mixed = [alpha](int src, int dst) { return (src * alpha + dst * (255 - alpha) + 127) / 255; };
                out.setPixel(x, y,
                             qRgb(mixed(qRed(o), qRed(d)), mixed(qGreen(o), qGreen(d)), mixed(qBlue(o), qBlue(d))));
            }
        return out;
    }
    // Ticks until the fade stops; -1 when it runs past the limit.
    int ticksToFinish(int limit = 200)
    {
        for (int n = 1; n <= limit; ++n) {
            tick();
            if (!fading()) return n;
        }
        return -1;
    }

    SkinManager manager;
    QWidget form;
    QPushButton* button = nullptr;
};

TEST_F(SkinPushButtonTest, AttachRendersFourPicturesAndShowsTheNormalOne)
{
    for (int n = 0; n < 4; ++n) EXPECT_EQ(picture(n).size(), QSize(80, 24));
    EXPECT_NE(picture(0), picture(1));
    EXPECT_EQ(shown(), picture(0));
    EXPECT_FALSE(fading());
}

TEST_F(SkinPushButtonTest, EnteringFadesToHotIn86Ticks)
{
    skintest::sendMouse(button, QEvent::MouseMove, QPoint(5, 5));
    EXPECT_TRUE(s().mouseFlag);
    EXPECT_EQ(s().oldState, kHot);
    EXPECT_EQ(ticksToFinish(), 86);
    EXPECT_EQ(shown(), picture(kHot));
    EXPECT_EQ(s().alphaLevel, 0);
}

TEST_F(SkinPushButtonTest, LeavingLaysTheHotPictureAt140ThenFadesToNormal)
{
    const QImage before = shown();
    skintest::sendLeave(button);
    EXPECT_EQ(shown(), blended(before, picture(kHot), 140));
    EXPECT_EQ(s().oldState, kNormal);
    EXPECT_EQ(ticksToFinish(), 86);
    EXPECT_EQ(shown(), picture(kNormal));
}

TEST_F(SkinPushButtonTest, PressShowsThePressedPictureAtOnceAndReleaseFadesFrom60In66Ticks)
{
    skintest::sendMouse(button, QEvent::MouseMove, QPoint(5, 5));
    tick(10);
    skintest::sendMouse(button, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(fading());
    EXPECT_EQ(shown(), picture(kPressed));
    const QImage pressed = shown();
    skintest::sendMouse(button, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(s().mouseFlag);
    ASSERT_TRUE(fading());
    tick();
    EXPECT_EQ(shown(), blended(pressed, picture(kNormal), 60));
    EXPECT_EQ(ticksToFinish() + 1, 66);
    EXPECT_EQ(shown(), picture(kNormal));
    // The next movement fades to hot again.
    skintest::sendMouse(button, QEvent::MouseMove, QPoint(6, 5));
    EXPECT_EQ(s().oldState, kHot);
    EXPECT_TRUE(fading());
}

TEST_F(SkinPushButtonTest, MovingOutsideWhilePressedShowsTheCurrentPictureOpaque)
{
    skintest::sendMouse(button, QEvent::MouseMove, QPoint(5, 5));
    tick(5);
    EXPECT_TRUE(fading());
    skintest::sendMouse(button, QEvent::MouseMove, QPoint(-10, 5), Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(fading());
    EXPECT_EQ(shown(), picture(kHot));
}

TEST_F(SkinPushButtonTest, SpaceBarPressesAndReleasesLikeThePointer)
{
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(button, &down);
    EXPECT_EQ(shown(), picture(kPressed));
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(button, &up);
    EXPECT_EQ(s().oldState, kNormal);
    EXPECT_EQ(ticksToFinish(), 86);
    EXPECT_EQ(shown(), picture(kNormal));
}

TEST_F(SkinPushButtonTest, DisabledCaptionIsGreyAndEnablingShowsTheNormalPicture)
{
    button->setEnabled(false);
    EXPECT_EQ(shown(), picture(kDisabled));
    const QImage image = picture(kDisabled);
    int grey = 0, black = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            grey += rgbAt(image, x, y) == 0x798A96;
            black += rgbAt(image, x, y) == 0;
        }
    EXPECT_GT(grey, 10);
    EXPECT_EQ(black, 0);
    EXPECT_GT(
        [&] {
            int n = 0;
            const QImage normal = picture(kNormal);
            for (int y = 0; y < normal.height(); ++y)
                for (int x = 0; x < normal.width(); ++x) n += rgbAt(normal, x, y) == 0;
            return n;
        }(),
        10);
    button->setEnabled(true);
    EXPECT_EQ(s().oldState, kNormal);
    EXPECT_EQ(shown(), picture(kNormal));
}

TEST_F(SkinPushButtonTest, FocusRendersTheFocusRectangleInsetTwoAndFades)
{
    form.show();
    QApplication::setActiveWindow(&form);
    button->setFocus();
    ASSERT_TRUE(button->hasFocus());
    // The pictures as they were without focus, with the focus rectangle.
    MemorySurface expected(80, 24);
    RenderButtonPicture(expected, *manager.bitmaps(), kNormal, "OK", button->font(), false);
    DrawFocusBox(expected.dc(), 2, 2, 76, 20);
    EXPECT_EQ(picture(kNormal), expected.image());
    EXPECT_EQ(s().alphaLevel, 0);
    EXPECT_TRUE(fading());
    EXPECT_EQ(ticksToFinish(), 86);
    EXPECT_EQ(shown(), picture(kNormal));
    button->clearFocus();
    RenderButtonPicture(expected, *manager.bitmaps(), kNormal, "OK", button->font(), false);
    EXPECT_EQ(picture(kNormal), expected.image());
    form.hide();
}

TEST_F(SkinPushButtonTest, ResizingRendersAllFourPicturesAgain)
{
    form.show();
    button->resize(100, 30);
    for (int n = 0; n < 4; ++n) {
        MemorySurface expected(100, 30);
        RenderButtonPicture(expected, *manager.bitmaps(), n, "OK", button->font(), false);
        EXPECT_EQ(picture(n), expected.image()) << n;
    }
    EXPECT_EQ(shown(), picture(kNormal));
    form.hide();
}

TEST_F(SkinPushButtonTest, APendingResizeIsRenderedBeforeTheButtonIsDrawn)
{
    button->resize(90, 28);
    const QImage image = skintest::grabOf(button);
    EXPECT_EQ(picture(kNormal).size(), QSize(90, 28));
    EXPECT_EQ(rgbAt(image, 45, 14), rgbAt(picture(kNormal), 45, 14));
}

TEST_F(SkinPushButtonTest, CornerPixelsShowTheParent)
{
    const QImage image = skintest::grabOf(&form);
    const uint32_t parent = 0xC81E28;
    for (QPoint corner : {QPoint(20, 20), QPoint(99, 20), QPoint(20, 43), QPoint(99, 43)})
        EXPECT_EQ(rgbAt(image, corner.x(), corner.y()), parent) << corner.x() << "," << corner.y();
    // Beside the corners, the face.
    EXPECT_EQ(rgbAt(image, 21, 20), rgbAt(picture(kNormal), 1, 0));
    EXPECT_EQ(rgbAt(image, 60, 32), rgbAt(picture(kNormal), 40, 12));
}

TEST_F(SkinPushButtonTest, DetachStopsTheFadeAndRestoresTheLook)
{
    skintest::sendMouse(button, QEvent::MouseMove, QPoint(5, 5));
    ASSERT_EQ(clock().activeTimers(), 1);
    manager.DetachSkin(&form);
    EXPECT_EQ(clock().activeTimers(), 0);
    EXPECT_EQ(button->style(), QApplication::style());
}

TEST_F(SkinPushButtonTest, AnAutomaticRadioButtonIsNeverSkinnedAsAPushButton)
{
    // It keeps its option behaviour: no pictures, no fade, and a click checks it.
    auto* option = new QRadioButton("one", &form);
    option->setAutoExclusive(true);
    manager.DetachSkin(&form);
    manager.AttachSkin(&form);
    ASSERT_NE(manager.state(option), nullptr);
    EXPECT_EQ(manager.state(option)->kind, SkinKind::OptionButton);
    EXPECT_FALSE(manager.state(option)->shown);
    const QPoint inside(6, option->height() / 2);
    skintest::sendMouse(option, QEvent::MouseButtonPress, inside, Qt::LeftButton, Qt::LeftButton);
    skintest::sendMouse(option, QEvent::MouseButtonRelease, inside, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(option->isChecked());
    EXPECT_EQ(clock().activeTimers(), 0);
}

TEST_F(SkinPushButtonTest, TheFadeStepsOnlyOnItsOwnTimer)
{
    skintest::sendMouse(button, QEvent::MouseMove, QPoint(5, 5));
    tick(3);
    const int alpha = s().alphaLevel;
    const QImage before = shown();
    // Another timer of the button (its auto-repeat, say) is not a fade step.
    QTimerEvent stray(12345);
    QApplication::sendEvent(button, &stray);
    EXPECT_EQ(s().alphaLevel, alpha);
    EXPECT_EQ(shown(), before);
}

}  // namespace
