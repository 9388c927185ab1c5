// The tip window: its stem at the point, sides chosen to stay on the
// screen, the plain rectangle's corner at the point, and its state.

#include "WidgetApp.h"

#include "platform/graphics/BalloonShape.h"
#include "platform/widgets/Balloon.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

using pw::widgets::Balloon;

TEST(Balloon, TheStemPointsAtThePointOnEverySide)
{
    testsupport::ScopedWidgetApp app;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    Balloon tip(&owner, true);
    tip.setTitle("Title", Balloon::Icon::Warning);
    tip.setText("A text of the tip");
    const QPoint points[] = {screen.topLeft() + QPoint(40, 40), screen.topRight() + QPoint(-5, 40),
                             screen.bottomLeft() + QPoint(40, -5), screen.bottomRight() + QPoint(-5, -5)};
    for (const QPoint& point : points) {
        SCOPED_TRACE(point.x() * 10000 + point.y());
        tip.showAt(point);
        EXPECT_TRUE(tip.tipShown());
        EXPECT_EQ(tip.point(), point);
        const QPoint local = point - tip.geometry().topLeft();
        EXPECT_TRUE(tip.mask().contains(local));
        // The stem's tip is its one pixel on the edge row.
        const int edgeRow = local.y();
        EXPECT_TRUE(edgeRow == 0 || edgeRow == tip.height() - 1);
        EXPECT_EQ(tip.height(), (tip.mask().boundingRect().height()));
        // The box lies towards the screen's middle.
        EXPECT_EQ(tip.geometry().center().x() < point.x(), point.x() > screen.center().x());
        EXPECT_EQ(tip.geometry().center().y() < point.y(), point.y() > screen.center().y());
    }
    EXPECT_EQ(tip.owner(), &owner);
    EXPECT_EQ(tip.title(), QStringLiteral("Title"));
    EXPECT_EQ(tip.icon(), Balloon::Icon::Warning);
    tip.hideTip();
    EXPECT_FALSE(tip.tipShown());
    EXPECT_FALSE(tip.isVisible());
}

TEST(Balloon, TheRectangleStyleHasItsCornerAtThePoint)
{
    testsupport::ScopedWidgetApp app;
    Balloon tip(nullptr, false);
    tip.setText("plain");
    tip.setColors(QColor(1, 2, 3), QColor(250, 240, 230));
    tip.showAt(QPoint(30, 40));
    EXPECT_EQ(tip.geometry().topLeft(), QPoint(30, 40));
    EXPECT_TRUE(tip.mask().isEmpty());
    EXPECT_EQ(tip.grab().toImage().pixelColor(tip.width() / 2, 1), QColor(250, 240, 230));
    EXPECT_EQ(tip.grab().toImage().pixelColor(0, tip.height() / 2), QColor(1, 2, 3));
    EXPECT_EQ(tip.owner(), nullptr);
}

TEST(Balloon, TheShapeIsEmptyForARectangleOrAnEmptyBox)
{
    EXPECT_TRUE(pw::gfx::balloonShape(100, 40, 1, 17, false).isEmpty());
    EXPECT_TRUE(pw::gfx::balloonShape(0, 40, 1, 17, true).isEmpty());
    const QRegion above = pw::gfx::balloonShape(100, 40, 1, 17, true);
    EXPECT_TRUE(above.contains(QPoint(18, 0)));   // the stem's tip
    EXPECT_FALSE(above.contains(QPoint(17, 0)));
    EXPECT_FALSE(above.contains(QPoint(0, 17)));  // a rounded corner
    EXPECT_TRUE(above.contains(QPoint(50, 30)));
}
