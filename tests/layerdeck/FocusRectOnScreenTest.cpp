// Thick focus rectangles in screen pixels: drawn on each shown window of the
// thread that they cross, in that window's client pixels, and gone again
// when drawn a second time.

#include "GuiApp.h"

#include "layerdeck/layers/modDrawFuncs.h"
#include "platform/window/FakeHost.h"

#include <gtest/gtest.h>

namespace {

namespace draw = layerdeck::modDrawFuncs;

QImage shown(pw::window::FakeHost& host) { return host.surface()->image().convertToFormat(QImage::Format_RGB32); }

TEST(FocusRectOnScreen, CrossesWindowsSideBySideAndUndoesItself)
{
    testsupport::ScopedGuiApp app;
    auto left = pw::window::FakeHost::create("PictureBox", QSize(200, 150), QPoint(100, 50));
    auto right = pw::window::FakeHost::create("PictureBox", QSize(200, 150), QPoint(300, 50));
    auto hidden = pw::window::FakeHost::create("PictureBox", QSize(200, 150), QPoint(250, 50));
    left->show();
    right->show();
    const QImage leftBefore = shown(*left), rightBefore = shown(*right), hiddenBefore = shown(*hidden);
    const QPoint l = left->clientOrigin(), r = right->clientOrigin();
    ASSERT_EQ(r.x() - l.x(), 200);
    // From 40 pixels inside the left window to 60 inside the right one.
    const paintwell::RECT rect{.Left = l.x() + 160, .Top = l.y() + 20, .Right = r.x() + 60, .Bottom = l.y() + 80};

    draw::DrawThickFocusRectOnScreen(rect, -1);
    EXPECT_EQ(shown(*left), leftBefore);
    EXPECT_EQ(shown(*right), rightBefore);

    draw::DrawThickFocusRectOnScreen(rect, 1);
    const QImage leftNow = shown(*left), rightNow = shown(*right);
    EXPECT_NE(leftNow.pixel(160, 20), leftBefore.pixel(160, 20)) << "the outer corner, in the left window";
    EXPECT_NE(leftNow.pixel(161, 21), leftBefore.pixel(161, 21)) << "the inner rectangle's corner";
    EXPECT_EQ(leftNow.pixel(170, 50), leftBefore.pixel(170, 50)) << "inside both";
    EXPECT_NE(rightNow.pixel(59, 79), rightBefore.pixel(59, 79)) << "the outer corner, in the right window";
    EXPECT_NE(rightNow.pixel(58, 78), rightBefore.pixel(58, 78));
    EXPECT_EQ(rightNow.pixel(61, 79), rightBefore.pixel(61, 79)) << "beyond the rectangle";
    EXPECT_EQ(shown(*hidden), hiddenBefore) << "a window not shown is not drawn on";

    draw::DrawThickFocusRectOnScreen(rect, 1);
    EXPECT_EQ(shown(*left), leftBefore);
    EXPECT_EQ(shown(*right), rightBefore);
}

}  // namespace
