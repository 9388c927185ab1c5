/*
 * Drives the designer in an offscreen-size window through real mouse clicks on links between three
 * page files, and watches the window's pixels while pages change. Each page is filled with one
 * colour, so a look at the surface tells which pages are visible at that moment. The effect's
 * finishes and the designer's NavigateComplete events go into one list, which makes their order
 * checkable. The list is emptied before a new navigation is awaited, because the wait ends as soon
 * as the caption is found in it.
 */
#include "DesignerPages.h"
#include "TestHost.h"

#include "sheetcraft/designer/UI.h"
#include "sheetcraft/designer/UITransitionEffect.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/SuperLink.h"

#include "ScriptedServices.h"
#include "WidgetApp.h"

#include "keelbase/runtime/ClassLoader.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/window/WidgetHost.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace designertest;

namespace {

constexpr QRgb kPageA = qRgb(240, 40, 40), kPageB = qRgb(40, 200, 40), kPageC = qRgb(40, 40, 230);
// The 800 wide page is centred in the 1024 wide window, which gives (1024 - 800) / 2 = 112 on the
// left; nothing is added at the top. Half of the 100 × 50 hot area is then added, so the link to B
// is clicked at 262,125.
const QPoint kLinkToB(112 + 100 + 50, 100 + 25), kLinkToC(112 + 300 + 50, 100 + 25), kBack(112 + 100 + 50, 300 + 25);

pw::Ref<Page> colouredPage(const QString& caption, QRgb colour, const QString& password = {})
{
    auto page = emptyPage(caption, 800, 600);
    // The page's colour has red in the lowest byte and blue in the third, the reverse of QRgb.
    // Page A's 240, 40, 40 becomes 0x2828F0.
    page->Image()->LetBackColor(int32_t(qRed(colour) | qGreen(colour) << 8 | qBlue(colour) << 16));
    page->LetPassWord(password);
    return page;
}

void addLink(const pw::Ref<Page>& page, const QString& name, int32_t left, int32_t top, int32_t action,
             const QString& target)
{
    auto hot = hotAreaObject(name, left, top, 100, 50);
    hot->SetSuperLink(modCreator::NewSuperLink(action, target));
    page->Children()->Add(hot);
}

struct Seen {
    bool a = false, b = false, c = false;
};

// What one look at the window shows, sampled on a coarse grid.
Seen look(const QImage& shown)
{
    Seen s;
    // A step of 8 keeps a look cheap enough to repeat during the effect, and still hits any patch
    // of at least 8 × 8 pixels.
    for (int y = 0; y < shown.height(); y += 8)
        for (int x = 0; x < shown.width(); x += 8) {
            // The constants made by qRgb have full alpha, so the pixel is given the same before
            // the exact comparison.
            const QRgb p = shown.pixel(x, y) | 0xFF000000;
            s.a = s.a || p == kPageA;
            s.b = s.b || p == kPageB;
            s.c = s.c || p == kPageC;
        }
    return s;
}

}  // namespace

TEST(DesignerTransitionMilestone, LinksPlayTheEffectBetweenPagesAndARefusedPasswordShowsNothingOfItsPage)
{
    testsupport::ScopedWidgetApp app;
    testsupport::ScopedScriptedServices services;
    ASSERT_TRUE(paintwell::mGDIPlus::StartGdiPlus());
    QTemporaryDir dir;
    const QString a = dir.filePath("a.pg"), b = dir.filePath("b.pg"), c = dir.filePath("c.pg");
    auto pageA = colouredPage("A", kPageA);
    addLink(pageA, "toB", 100, 100, qoSLALaunchAFile, b);
    addLink(pageA, "toC", 300, 100, qoSLALaunchAFile, c);
    // Links hold file paths, so the three paths are fixed before any page is built, and A can
    // point to files not written yet.
    modCreator::writePageFile(a, pageA);
    auto pageB = colouredPage("B", kPageB);
    addLink(pageB, "back", 100, 300, qoSLAPrev, {});
    modCreator::writePageFile(b, pageB);
    modCreator::writePageFile(c, colouredPage("C", kPageC, QStringLiteral("open")));

    const auto window = pw::window::WidgetHost::create("PictureBox", QSize(1024, 768));
    window->show();
    QApplication::processEvents();
    const auto host = pw::makeRef<TestHost>(window);
    const pw::Ref<UI> ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, {}));
    const QString library =
        QDir(keelbase::modCreateObj::libraryFolder()).filePath(QStringLiteral(PW_GRAPHICS_LIBRARY));
    const auto effect = pw::refCast<UITransitionEffect>(
        pw::makeRef<Global>()->NewUITransitionEffect(library, QStringLiteral("cEffect")));
    ASSERT_TRUE(effect);
    QStringList order;
    effect->setFinishListener([&](const UITransitionEffect::FinishReport& r) { order << "finish " + r.call.method; });
    ui->eventSource().connect([&](const QString& event, pw::Args& args) {
        if (event != QLatin1String("NavigateComplete")) return;
        const auto page = pw::refCast<Page>(args[0].toObject());
        order << "NavigateComplete " + (page ? page->Caption() : QString());
    });
    const auto shown = [&] { return window->surface()->image().convertToFormat(QImage::Format_RGB32); };
    // Runs the events until the load completes, looking at the window meanwhile.
    const auto watchLoad = [&](const QString& caption, std::vector<Seen>& looks) {
        const QDeadlineTimer patience(30000);
        // The time limit turns a load that never completes into a failed assertion instead of a
        // hang. Looks are gathered between short runs of events, so frames in the middle of the
        // effect are caught.
        while (!order.contains("NavigateComplete " + caption) && !patience.hasExpired()) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            looks.push_back(look(shown()));
        }
        QApplication::processEvents();
        return order.contains("NavigateComplete " + caption);
    };
    const auto click = [&](QPoint at) {
        QTest::mouseMove(window->widget(), at);
        QTest::mouseClick(window->widget(), Qt::LeftButton, {}, at);
    };

    // No effect is set for this first load; it only brings A up as the page to leave.
    ui->Navigate(pw::Variant(a), qoView);
    std::vector<Seen> looks;
    ASSERT_TRUE(watchLoad("A", looks));
    // The effect's warm-up call finishes in its own time (late on a busy
    // machine): wait for it, so that only the link's calls count below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.contains("finish Dummy"); }, 30000));
    ui->SetTransitionEffect(effect);
    // Chooses the kind of transition and its settings without playing it: A must still be shown,
    // and the click below starts it.
    effect->DoBarsMove(5, 1, 30, 1, true);
    ASSERT_TRUE(look(shown()).a);

    // A to B: frames with parts of both, then B whole, then the load completes.
    order.clear();
    looks.clear();
    click(kLinkToB);
    ASSERT_TRUE(watchLoad("B", looks));
    // One look holding both colours proves a mixed frame; A and B in separate looks would also
    // come from a plain switch.
    EXPECT_TRUE(std::any_of(looks.begin(), looks.end(), [](const Seen& s) { return s.a && s.b; }));
    const Seen atEnd = look(shown());
    EXPECT_TRUE(atEnd.b && !atEnd.a);
    EXPECT_EQ(order.join(" | "), "finish BarsMove | NavigateComplete B");

    // Back to A, the linked object selected again.
    order.clear();
    looks.clear();
    click(kBack);
    ASSERT_TRUE(watchLoad("A", looks));
    EXPECT_TRUE(look(shown()).a);
    // The history brings back more than the page: the hot area that was clicked to leave A is
    // selected again.
    ASSERT_TRUE(ui->WorkSpaceObject()->FirstSelect());
    EXPECT_EQ(ui->WorkSpaceObject()->FirstSelect()->Name(), "{toB}");

    // A protected page answered wrongly: nothing of it ever shows.
    order.clear();
    services.dialogs->typed = {QStringLiteral("wrong")};
    click(kLinkToC);
    // A refused page sends no completion to wait for, so the window is watched for a full second.
    // One sight of C, or one look without A, is enough to fail.
    const QDeadlineTimer settle(1000);
    bool cSeen = false, aKept = true;
    while (!settle.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        const Seen s = look(shown());
        cSeen = cSeen || s.c;
        aKept = aKept && s.a;
    }
    EXPECT_FALSE(cSeen);
    EXPECT_TRUE(aKept);
    ASSERT_EQ(services.dialogs->boxes.size(), 1u);
    EXPECT_EQ(services.dialogs->boxes[0].text, QStringLiteral("密码不正确，拒绝访问！"));
    EXPECT_EQ(ui->Page()->Caption(), "A");

    // Answered rightly, it shows.
    services.dialogs->typed = {QStringLiteral("OPEN")};
    looks.clear();
    // The page was written with the password "open" and the answer is "OPEN", so letter case must
    // not matter.
    click(kLinkToC);
    ASSERT_TRUE(watchLoad("C", looks));
    EXPECT_TRUE(look(shown()).c);

    // The designer is taken down while GDI+ is still running, and only then is GDI+ stopped.
    ui->Destroy();
    paintwell::mGDIPlus::StopGdiPlus();
}
