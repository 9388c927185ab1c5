// What a new user sees: the program shows the bundled sample page in a page
// window of its main window as pgtool renders it, and a second start hands
// its page to the running window.

#include "ShellFixture.h"

#include "ChildProcess.h"

#include "PageRender.h"
#include "SamplePage.h"

#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/window/WidgetHost.h"

#include <sys/wait.h>

using namespace shelltest;

namespace {

int largestChannelDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max(
                {worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

}  // namespace

TEST(ShellMilestone, TheSamplePageShowsInAPageWindowAsPgtoolRendersIt)
{
    ShellFixture f;
    // Skinned, as the program shows it.
    pagewright::mSkinner::SkinEnabled = true;
    const QString sample = samplepage::writeSamplePage(f.root.path());
    frmMain& main = f.load();
    main.resize(1600, 1200);
    QApplication::processEvents();
    frmPageViewer* viewer = main.OpenPageFile(sample, false);
    ASSERT_TRUE(ShellFixture::loaded(viewer));
    QApplication::processEvents();

    const pw::Ref<sheetcraft::Page> page = viewer->LoadedPage();
    const pw::Ref<layerdeck::qoLayer> layer = viewer->UserInterface()->Layer();
    const auto space = pw::refCast<layerdeck::qoWorkSpace>(viewer->UserInterface()->WorkSpace());
    ASSERT_TRUE(page && layer && space);
    const pw::Ref<layerdeck::qoWorkArea> area = space->WorkArea();
    const QRect placed(layer->left(layerdeck::qoPosRtWorkSpace) - (area ? area->LeftPos() : 0),
                       layer->Top(layerdeck::qoPosRtWorkSpace) - (area ? area->TopPos() : 0), page->Width(),
                       page->Height());
    const QSize box = viewer->picRoot()->windowSize();
    ASSERT_TRUE(QRect(QPoint(0, 0), box).contains(placed)) << box.width() << "x" << box.height();
    const QImage shown = viewer->picRoot()->widget()->grab(placed).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage rendered =
        pgtool::renderPage(sheetcraft::modCreator::ReadPageFile(sample, false)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), rendered.size());
    EXPECT_LE(largestChannelDifference(shown, rendered), 2);
    f.window.reset();
    pagewright::mSkinner::SkinEnabled = false;
}

TEST(ShellMilestone, ASecondStartShowsItsPageInANewTabOfTheFirst)
{
    ShellFixture f;
    QTemporaryDir runtime(QDir::tempPath() + "/pwrt-XXXXXX");
    pw::desktop::instance::LocalInstanceChannel channel(runtime.path(), "Pagewright_Main_MUTEX.lock",
                                                        "Pagewright_Main");
    ASSERT_TRUE(channel.becomeFirst());
    const QString first = f.write("first.pg", ShellFixture::page("First"));
    const QString second = f.write("second.pg", ShellFixture::page("Second"));
    f.window = std::make_unique<frmMain>(first, &channel);
    frmMain& main = *f.window;
    main.Form_Load();
    ASSERT_TRUE(ShellFixture::waitFor([&] { return main.tabWorkArea().count() == 1; }));

    winlibtest::ChildProcess later(QStringLiteral(PAGEWRIGHT_PATH), {second},
                                   {"XDG_RUNTIME_DIR=" + runtime.path(), "QT_QPA_PLATFORM=offscreen"});
    ShellFixture::waitFor([&] { return !later.running(); }, 20000);
    ASSERT_FALSE(later.running());
    const int status = later.wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(ShellFixture::waitFor([&] { return main.tabWorkArea().count() == 2; }));
    EXPECT_EQ(main.tabWorkArea().selected()->caption(), "Second");
    EXPECT_TRUE(ShellFixture::loaded(main.SelectedPageWindow()));
}
