// The focus view, offscreen with the thread's clock moved by hand: the
// wheel, the discs, the holes, the shape that follows the clear area, and
// closing.

#include "ShellFixture.h"

#include "pagewright/shell/frmFocus.h"

#include "platform/Clock.h"
#include "platform/window/WidgetHost.h"

#include <QKeyEvent>
#include <QTest>

namespace shelltest {
namespace focusview {

using pagewright::shell::frmFocus;

struct FocusShell {
    testsupport::ScopedWidgetApp app;
    std::shared_ptr<pw::ManualClock> clock = std::make_shared<pw::ManualClock>();
    std::unique_ptr<frmFocus> view;
    QPoint mouse{200, 150};

    explicit FocusShell(bool holes)
    {
        pw::installClock(clock);
        view = std::make_unique<frmFocus>();
        view->setGeometry(0, 0, 640, 480);
        view->mousePosition = [this] { return mouse; };
        view->Init(holes);
        view->show();
        QApplication::processEvents();
    }
    ~FocusShell()
    {
        view.reset();
        pw::resetClock();
    }
    QRegion disc(QPoint at, int32_t diameter = 100) const
    {
        return QRegion(frmFocus::PlusDiscBox(at, diameter), QRegion::Ellipse);
    }
    void tick(int n = 1) { clock->advance(int64_t(frmFocus::kTickMs) * n); }
};

TEST(FocusView, TheWheelKeepsTheDiameterBetween100And800)
{
    FocusShell f(false);
    EXPECT_EQ(f.view->Diameter(), 100);
    for (int i = 0; i < 6; ++i) f.view->m_Ws_MouseWheel(false);
    EXPECT_EQ(f.view->Diameter(), 280);
    const struct {
        int32_t from;
        bool toward;
        int32_t to;
    } cases[] = {{790, false, 800}, {800, false, 800}, {110, true, 100}, {100, true, 100}, {400, true, 370}};
    for (const auto& c : cases) {
        f.view->LetDiameter(c.from);
        f.view->m_Ws_MouseWheel(c.toward);
        EXPECT_EQ(f.view->Diameter(), c.to) << c.from;
    }
}

TEST(FocusView, TheDiscsBoxesAroundTheMouse)
{
    const QPoint mouse(300, 200);
    EXPECT_EQ(frmFocus::PlusDiscBox(mouse, 130), QRect(300 - 65, 200 - 65, 130, 130));
    EXPECT_EQ(frmFocus::GdiDiscBox(mouse, 130), QRect(300 - 63, 200 - 63, 126, 126));
    EXPECT_EQ(frmFocus::PlusDiscBox(mouse, 101), QRect(250, 150, 101, 101));
}

TEST(FocusView, HolesModeCombinesDragsAndIgnoresTheWheel)
{
    FocusShell f(true);
    EXPECT_EQ(f.view->windowOpacity(), frmFocus::kAlpha / 255.0);
    EXPECT_TRUE(f.view->windowState() & Qt::WindowMaximized);
    f.view->m_Ws_AfterDragSelect(10, 10, 100, 80);
    f.view->m_Ws_AfterDragSelect(60, 50, 100, 80);
    const QRegion expected = QRegion(10, 10, 100, 80).united(QRegion(60, 50, 100, 80));
    EXPECT_EQ(f.view->ClearArea(), expected);
    EXPECT_EQ(f.view->mask(), QRegion(f.view->rect()).subtracted(expected));
    f.view->m_Ws_MouseWheel(false);
    f.tick(5);
    EXPECT_EQ(f.view->ClearArea(), expected);
    // The holes are white on the surface.
    const QImage shown = f.view->pic().widget()->grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(100, 70)), QColor(Qt::white));
    EXPECT_NE(QColor(shown.pixel(300, 300)), QColor(Qt::white));
}

TEST(FocusView, WipingClearsOneDiscAtRestAndAChainWhileMoving)
{
    FocusShell f(false);
    // Every layout draws the disc, the first one's included; a drag
    // selection adds no hole.
    f.view->m_Ws_AfterDragSelect(10, 10, 100, 80);
    EXPECT_EQ(f.view->ClearArea(), f.disc(f.mouse));
    f.tick(4);
    EXPECT_EQ(f.view->ClearArea(), f.disc(f.mouse));
    QRegion chain = f.disc(f.mouse);
    for (int i = 1; i <= 3; ++i) {
        f.mouse += QPoint(120, 0);
        f.tick();
        chain += f.disc(f.mouse);
        EXPECT_EQ(f.view->ClearArea(), chain) << i;
        EXPECT_EQ(f.view->mask(), QRegion(f.view->rect()).subtracted(chain)) << i;
    }
    // Every disc of the chain stays clear on the surface, and the veil
    // between two discs stays dark.
    const QImage shown = f.view->pic().widget()->grab().toImage();
    for (int i = 0; i <= 3; ++i)
        EXPECT_EQ(QColor(shown.pixel(f.mouse - QPoint(120 * i, 0))), QColor(Qt::white)) << i;
    EXPECT_NE(QColor(shown.pixel(f.mouse - QPoint(60, 0))), QColor(Qt::white));
    // A disc off the window changes neither the surface nor the shape.
    const QRegion shape = f.view->mask();
    f.mouse = QPoint(-500, -500);
    f.tick();
    EXPECT_EQ(f.view->mask(), shape);
}

TEST(FocusView, EscOnKeyUpAndADoubleClickCloseAndUnloadRestoresTheWindow)
{
    {
        FocusShell f(false);
        f.tick();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(f.view.get(), &press);
        EXPECT_FALSE(f.view->Unloaded());
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(f.view.get(), &release);
        EXPECT_TRUE(f.view->Unloaded());
        EXPECT_EQ(f.view->windowOpacity(), 1.0);
        EXPECT_TRUE(f.view->mask().isEmpty());
        EXPECT_EQ(f.clock->activeTimers(), 0);
    }
    {
        FocusShell f(true);
        QTest::mouseDClick(f.view->pic().widget(), Qt::LeftButton, {}, QPoint(50, 50));
        ShellFixture::waitFor([&] { return f.view->Unloaded(); }, 2000);
        EXPECT_TRUE(f.view->Unloaded());
    }
}

}  // namespace focusview
}  // namespace shelltest
