// The messages about a top-level window's place and visibility, the same on
// the widget host and the fake host: WM_CREATE, WM_SHOWWINDOW,
// WM_WINDOWPOSCHANGED with its record read from the window, and WM_SIZE.

#include "WidgetApp.h"

#include "platform/window/AdoptedWidget.h"
#include "platform/window/FakeHost.h"
#include "platform/window/Subclasser.h"
#include "platform/window/WidgetHost.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

using namespace pw::window;

namespace {

// One message as seen, with the place record when it is WM_WINDOWPOSCHANGED.
struct TopSeen {
    uint32_t msg;
    int32_t wParam, lParam;
    WindowPos pos;
    // The comparison takes in the place record as well, including the window handle in it, so an
    // expected record must name the window under test.
    bool operator==(const TopSeen&) const = default;
};

// gtest prints a mismatch through this. The message number is in hex, as message tables list it,
// and std::dec is needed after it because std::hex would stick to the numbers that follow. The
// record's first two members are not printed, so two lines that look alike can still differ there.
std::ostream& operator<<(std::ostream& os, const TopSeen& s)
{
    return os << std::hex << s.msg << std::dec << "(" << s.wParam << ", " << s.lParam << ") at " << s.pos.x << ","
              << s.pos.y << " " << s.pos.cx << "x" << s.pos.cy << " flags " << s.pos.flags;
}

using MakeTopLevel = std::function<std::shared_ptr<HostWindow>()>;

struct TopLevelKind {
    const char* name;
    MakeTopLevel make;
};

}  // namespace

TEST(TopLevelMessages, MoveResizeShowAndHideSendTheSameMessagesOnEveryHost)
{
    // Qt needs its application object before the first QWidget is made, so this stays ahead of the
    // factories being called.
    testsupport::ScopedWidgetApp app;
    const TopLevelKind kinds[] = {
        {"fake host", [] { return std::shared_ptr<HostWindow>(FakeHost::create("TopFake", QSize(100, 80))); }},
        {"widget host",
         [] {
             return std::shared_ptr<HostWindow>(
                 WidgetHost::create("TopWidget", QSize(100, 80), nullptr, Qt::Window | Qt::FramelessWindowHint));
         }},
        {"adopted dialog",
         [] {
             // This dialog has no parent to delete it, so the test deletes it at the end of its
             // pass.
             auto* dialog = new QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
             // Hiding is not closing, so this attribute does not end the dialog when the test
             // hides it.
             dialog->setAttribute(Qt::WA_DeleteOnClose);
             // The size has to equal the one the other two kinds are created with, because one
             // expected list serves all three.
             dialog->resize(100, 80);
             return std::shared_ptr<HostWindow>(AdoptedWidget::adopt(dialog));
         }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        auto w = kind.make();
        const Handle h = w->handle();
        // Moving before the subclass is attached keeps this move out of the list and fixes the
        // place, 10,20, that the record for the show must report.
        w->moveTo(QPoint(10, 20));
        std::vector<TopSeen> seen;
        // The subclass is registered for all messages, so the choice is made here. The place
        // record can be read only while WM_WINDOWPOSCHANGED is being handled, so it is copied into
        // the list at once and the pointer is not kept.
        Subclasser sub([&](bool, Message& m, bool&, int32_t&) {
            if (m.msg != WM_SHOWWINDOW && m.msg != WM_WINDOWPOSCHANGED && m.msg != WM_SIZE) return;
            const WindowPos* rec = w->windowPosRecord();
            EXPECT_EQ(rec != nullptr, m.msg == WM_WINDOWPOSCHANGED);
            seen.push_back({m.msg, m.wParam, m.lParam, rec ? *rec : WindowPos{}});
        });
        ASSERT_TRUE(sub.attach(h));
        sub.addMsg(h, kAllMessages, kBefore);

        w->show();
        w->moveTo(QPoint(30, 40));
        w->resize(QSize(120, 90));
        w->hide();
        // Showing changes no size, so it gives no WM_SIZE, and a plain move gives only its record
        // with flags 0. The resize sends the record first and then WM_SIZE, with the width in the
        // low word: 90 * 65536 + 120 = 5898360. Hiding reports the last place and size again with
        // SWP_HIDEWINDOW.
        const std::vector<TopSeen> expected = {
            {WM_SHOWWINDOW, 1, 0, {}},
            {WM_WINDOWPOSCHANGED, 0, 0, {h, 0, 10, 20, 100, 80, SWP_SHOWWINDOW}},
            {WM_WINDOWPOSCHANGED, 0, 0, {h, 0, 30, 40, 100, 80, 0}},
            {WM_WINDOWPOSCHANGED, 0, 0, {h, 0, 30, 40, 120, 90, 0}},
            {WM_SIZE, SIZE_RESTORED, makeLong(120, 90), {}},
            {WM_SHOWWINDOW, 0, 0, {}},
            {WM_WINDOWPOSCHANGED, 0, 0, {h, 0, 30, 40, 120, 90, SWP_HIDEWINDOW}},
        };
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(w->windowPosRecord(), nullptr);
        // Only the adopted dialog passes the cast. Its widget goes first, while w still holds the
        // adapter on which destroy is called next.
        if (auto* a = dynamic_cast<AdoptedWidget*>(w.get())) delete a->widget();
        w->destroy();
    }
}

// One subclass listens to four windows, a top-level one and a child of each widget kind. None of
// them is shown, so the messages may not depend on visibility.
TEST(TopLevelMessages, DisplayAndThemeChangesReachEveryTopLevelWidgetAndNoChild)
{
    testsupport::ScopedWidgetApp app;
    auto host = WidgetHost::create("TopWidget", QSize(40, 40), nullptr, Qt::Window);
    auto hostChild = WidgetHost::create("ChildWidget", QSize(10, 10), host);
    QDialog dialog;
    // The dialog is the parent and deletes the field, so the field needs no clean-up of its own.
    auto* field = new QLineEdit(&dialog);
    const std::shared_ptr<HostWindow> windows[] = {host, hostChild, AdoptedWidget::adopt(&dialog),
                                                   AdoptedWidget::adopt(field)};
    // Matched to the windows array by index, so the two must be changed together.
    const bool topLevel[] = {true, false, true, false};
    std::map<Handle, std::vector<Message>> heard;
    Subclasser sub([&](bool, Message& m, bool&, int32_t&) {
        if (m.msg == WM_DISPLAYCHANGE || m.msg == WM_THEMECHANGED) heard[m.hWnd].push_back(m);
    });
    for (const auto& w : windows) {
        sub.attach(w->handle());
        sub.addMsg(w->handle(), kAllMessages, kBefore);
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QSize size = screen->geometry().size();
    // The geometry sent is the current one. The message is therefore expected on the signal
    // itself, not only when the size differs, and the second signal below must give an equal
    // message.
    emit screen->geometryChanged(screen->geometry());  // as the platform tells a new mode
    emit qApp->primaryScreenChanged(screen);           // as when another screen becomes the primary one
    const QPalette before = QApplication::palette();
    QPalette changed = before;
    changed.setColor(QPalette::Window, QColor(1, 2, 3));
    QApplication::setPalette(changed);
    QApplication::processEvents();  // Qt posts the palette's news
    // This restores the application's palette and is also the second theme change that the count
    // below relies on. The events are processed between the two changes so that each is delivered
    // separately.
    QApplication::setPalette(before);
    QApplication::processEvents();
    for (size_t i = 0; i < std::size(windows); ++i) {
        SCOPED_TRACE(windows[i]->className().toStdString());
        // Indexing the map makes an empty list for a window that heard nothing, which is what the
        // children must show.
        const auto& seen = heard[windows[i]->handle()];
        if (!topLevel[i]) {
            EXPECT_TRUE(seen.empty());
            continue;
        }
        // Two display messages and two theme messages. The assertion also guards the indexing that
        // follows.
        ASSERT_EQ(seen.size(), 4u);
        // wParam carries the colour depth, lParam the screen's width in the low word and its
        // height in the high word.
        const Message display{windows[i]->handle(), WM_DISPLAYCHANGE, screen->depth(),
                              makeLong(size.width(), size.height())};
        EXPECT_EQ(seen[0], display);
        EXPECT_EQ(seen[1], display);
        EXPECT_EQ(seen[2].msg, WM_THEMECHANGED);
        EXPECT_EQ(seen[3].msg, WM_THEMECHANGED);
    }
}

TEST(LayeredWindows, AnAdoptedTopLevelTakesAnOpacityAndReadsItBack)
{
    testsupport::ScopedWidgetApp app;
    QDialog dialog;
    auto* field = new QLineEdit(&dialog);
    auto top = AdoptedWidget::adopt(&dialog);
    ASSERT_TRUE(top->setOpacity(170 / 255.0));
    EXPECT_DOUBLE_EQ(top->opacity(), 170 / 255.0);
    // The host must give its own value back exactly, while the widget may round it: a step of
    // 1/255 is about 0.004, well within 0.01.
    EXPECT_NEAR(dialog.windowOpacity(), 170 / 255.0, 0.01);
    // The line edit is a child of the dialog, and opacity is refused for it.
    EXPECT_FALSE(AdoptedWidget::adopt(field)->setOpacity(0.5));
}

TEST(TopLevelMessages, CreateReachesTheOwnProcedureAndChildrenHearNoPlaceMessages)
{
    auto top = FakeHost::create("TopFake", QSize(50, 50));
    ASSERT_FALSE(top->received().empty());
    EXPECT_EQ(top->received().front().msg, WM_CREATE);
    auto child = FakeHost::create("ChildFake", QSize(10, 10), QPoint(1, 1), top);
    child->show();
    child->moveTo(QPoint(5, 5));
    // The list was not cleared after creation, so this covers what the child heard while being
    // made as well as the show and the move.
    for (const auto& m : child->received()) {
        EXPECT_NE(m.msg, WM_WINDOWPOSCHANGED);
        EXPECT_NE(m.msg, WM_SHOWWINDOW);
        EXPECT_NE(m.msg, WM_CREATE);
    }
}

TEST(TopLevelMessages, AUsersMoveOfTheWidgetIsToldOnce)
{
    testsupport::ScopedWidgetApp app;
    auto w = WidgetHost::create("TopWidget", QSize(40, 40), nullptr, Qt::Window | Qt::FramelessWindowHint);
    // Shown before the subclass is attached, so the record for the show is not counted.
    w->show();
    int changed = 0;
    Subclasser sub([&](bool, Message&, bool&, int32_t&) { ++changed; });
    sub.attach(w->handle());
    sub.addMsg(w->handle(), WM_WINDOWPOSCHANGED, kBefore);
    // This goes to the QWidget directly and not through moveTo, so the host has to notice it from
    // Qt's own event.
    w->widget()->move(70, 80);  // as the desktop would, from outside
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(w->position(), QPoint(70, 80));
    w->moveTo(QPoint(70, 80));  // no change
    EXPECT_EQ(changed, 1);
    w->destroy();
}

TEST(LayeredWindows, AnUpdateShowsTheImageWithItsAlphaAndTheConstantAlphaOnTop)
{
    testsupport::ScopedWidgetApp app;
    auto owner = WidgetHost::create("LayerOwner", QSize(50, 50), nullptr, Qt::Window);
    // Created empty, so the 4x3 size checked below can only come from the image.
    auto w = WidgetHost::create("LayerStrip", QSize(0, 0), nullptr,
                                Qt::Window | Qt::FramelessWindowHint | Qt::Tool | Qt::WindowTransparentForInput);
    QImage content(4, 3, QImage::Format_ARGB32_Premultiplied);
    content.fill(qRgba(0, 0, 0, 0));
    // Each channel is scaled by 128/255: 44 becomes 22 and 148 becomes 74.
    content.setPixel(1, 1, qRgba(0, 22, 74, 128));  // premultiplied half of (0, 44, 148)
    ASSERT_TRUE(w->updateLayered(content, QPoint(60, 70), 255));
    EXPECT_EQ(w->position(), QPoint(60, 70));
    EXPECT_EQ(w->windowSize(), QSize(4, 3));
    EXPECT_TRUE(w->layered());
    QImage shown = w->widget()->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(qAlpha(shown.pixel(1, 1)), 128);
    EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);

    // A null image keeps the earlier picture, and the point passed with it is ignored: the place
    // stays 60,70. The pixel's alpha is then 128 * 120 / 255 = 60, with one step allowed for
    // rounding.
    ASSERT_TRUE(w->updateLayered(QImage(), QPoint(), 120));  // the constant alpha alone
    EXPECT_EQ(w->layeredAlpha(), 120);
    EXPECT_EQ(w->position(), QPoint(60, 70));
    shown = w->widget()->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_NEAR(qAlpha(shown.pixel(1, 1)), 128 * 120 / 255, 1);

    ASSERT_TRUE(w->setOwner(owner->handle()));
    EXPECT_EQ(w->owner(), owner->handle());
    ASSERT_TRUE(w->widget()->windowHandle());
    EXPECT_EQ(w->widget()->windowHandle()->transientParent(), owner->widget()->windowHandle());
    // A window is refused as its own owner.
    EXPECT_FALSE(w->setOwner(w->handle()));

    ASSERT_TRUE(owner->setOpacity(170 / 255.0));
    EXPECT_DOUBLE_EQ(owner->opacity(), 170 / 255.0);
    EXPECT_NEAR(owner->widget()->windowOpacity(), 170 / 255.0, 0.01);
    w->destroy();
    owner->destroy();
}

TEST(LayeredWindows, ChildWindowsRefuseAndTheFakeHostKeepsWhatWasSet)
{
    auto top = FakeHost::create("LayerFake", QSize(20, 20));
    auto child = FakeHost::create("LayerChild", QSize(5, 5), QPoint(), top);
    QImage img(3, 2, QImage::Format_ARGB32_Premultiplied);
    img.fill(0);
    EXPECT_FALSE(child->updateLayered(img, QPoint(), 255));
    EXPECT_FALSE(child->setOpacity(0.5));
    // As on the widget host, the update moves the window and gives it the image's size.
    EXPECT_TRUE(top->updateLayered(img, QPoint(7, 8), 200));
    EXPECT_EQ(top->pos(), QPoint(7, 8));
    EXPECT_EQ(top->windowSize(), QSize(3, 2));
    EXPECT_EQ(top->layeredAlpha(), 200);
    EXPECT_TRUE(top->setOpacity(0.25));
    EXPECT_DOUBLE_EQ(top->opacity(), 0.25);
}
