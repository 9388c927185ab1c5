// What a new user sees: the program shows the bundled sample page in a page
// window of its main window as pgtool renders it, its links lead to the
// pages written beside it and back (on a relative start path too), and a
// second start hands its page to the running window.

#include "ShellFixture.h"

#include "ChildProcess.h"

#include "PageRender.h"
#include "SamplePage.h"

#include "keelbase/core/ArrayList.h"
#include "layerdeck/layers/Enums.h"
#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "pagewright/shell/CommandLine.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/window/WidgetHost.h"
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/kinds/Button.h"
#include "sheetcraft/kinds/HotArea.h"
#include "sheetcraft/model/IWSObject.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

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

// The layer that draws the loaded page's first object of kind T.
template <class T>
pw::Ref<layerdeck::qoLayer> layerOfFirst(frmPageViewer* viewer)
{
    std::vector<pw::Ref<layerdeck::qoLayer>> open{viewer->UserInterface()->Layer()};
    while (!open.empty()) {
        const pw::Ref<layerdeck::qoLayer> layer = open.back();
        open.pop_back();
        const pw::Variant tag = layer->TagVariant();
        if (tag.isObject())
            if (const auto object = pw::refCast<sheetcraft::IWSObject>(tag.toObject()))
                if (pw::refCast<T>(object->Object())) return layer;
        const auto children = layer->Children();
        // Pushed last to first, so that the page's order comes off first.
        for (int i = children->Count() - 1; i >= 0; --i) open.push_back(children->Item(pw::Variant(i)));
    }
    return {};
}

// A click of the left button in the middle of a layer, as the reader's hand
// gives it to the page window.
void clickOn(frmPageViewer* viewer, const pw::Ref<layerdeck::qoLayer>& layer)
{
    const auto space = pw::refCast<layerdeck::qoWorkSpace>(viewer->UserInterface()->WorkSpace());
    const pw::Ref<layerdeck::qoWorkArea> area = space->WorkArea();
    const QPoint middle(layer->left(layerdeck::qoPosRtWorkSpace) + layer->Width() / 2 - (area ? area->LeftPos() : 0),
                        layer->Top(layerdeck::qoPosRtWorkSpace) + layer->Height() / 2 - (area ? area->TopPos() : 0));
    QWidget* widget = viewer->picRoot()->widget();
    QTest::mouseMove(widget, middle);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, middle);
}

// True once the viewer shows a page of that caption, its load finished.
bool showsPage(frmPageViewer* viewer, const QString& caption)
{
    return ShellFixture::waitFor([&] {
        const pw::Ref<sheetcraft::Page> page = viewer->LoadedPage();
        return page && page->Caption() == caption && !viewer->UserInterface()->LoadTimer();
    });
}

// Clicks the layer and waits until the viewer shows the page of that caption.
void follow(frmPageViewer* viewer, const pw::Ref<layerdeck::qoLayer>& layer, const QString& caption)
{
    ASSERT_TRUE(layer);
    clickOn(viewer, layer);
    ASSERT_TRUE(showsPage(viewer, caption))
        << "still on " << (viewer->LoadedPage() ? viewer->LoadedPage()->Caption().toStdString() : "no page");
}

// The sample's links: the layer clicked, the page it leads to, that page's
// caption and a pixel of its title bar.
struct SampleLink {
    const char* what;
    pw::Ref<layerdeck::qoLayer> (*from)(frmPageViewer*);
    const char* file;
    const char* caption;
    QRgb title;
};
const SampleLink kSampleLinks[] = {
    {"the button", layerOfFirst<sheetcraft::Button>, samplepage::kNextPage, samplepage::kNextCaption,
     qRgb(0x1F, 0x6A, 0x2F)},
    {"the hot area", layerOfFirst<sheetcraft::HotArea>, samplepage::kMorePage, samplepage::kMoreCaption,
     qRgb(0x7A, 0x4A, 0x1F)},
};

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

    winlibtest::ChildProcess later(QStringLiteral(SHELL_CHILD_PATH), {"program", second},
                                   {"XDG_RUNTIME_DIR=" + runtime.path(), "QT_QPA_PLATFORM=offscreen"});
    ShellFixture::waitFor([&] { return !later.running(); }, 20000);
    ASSERT_FALSE(later.running());
    const int status = later.wait();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "; its standard error:\n"
                                   << later.standardError().toStdString();
    EXPECT_EQ(WEXITSTATUS(status), 0) << later.standardError().toStdString();
    ASSERT_TRUE(ShellFixture::waitFor([&] { return main.tabWorkArea().count() == 2; }));
    EXPECT_EQ(main.tabWorkArea().selected()->caption(), "Second");
    EXPECT_TRUE(ShellFixture::loaded(main.SelectedPageWindow()));
}

// The sample's button and hot area lead to the pages written beside it, each
// shown in the same page window as pgtool renders it, and each page's button
// "返回 Back" leads back along the back list to the sample as it was. (The
// renders in between leave the program's graphics layer running.)
TEST(ShellMilestone, TheSamplesLinksShowTheirPagesAndLeadBack)
{
    ShellFixture f;
    const QString sample = samplepage::writeSamplePage(f.root.path());
    const QString users = sheetcraft::uiStatic()->DataProvider()->UsersPath();
    frmMain& main = f.load();
    main.resize(1600, 1200);
    QApplication::processEvents();
    frmPageViewer* viewer = main.OpenPageFile(sample, false);
    ASSERT_TRUE(ShellFixture::loaded(viewer));
    const QString sampleCaption = viewer->LoadedPage()->Caption();
    ASSERT_EQ(viewer->UserInterface()->EditMode(), sheetcraft::qoView);
    // A pixel of each page's title bar, left of its text.
    const QPoint inTitle(50, 30);
    const QImage sampleRendered =
        pgtool::renderPage(sheetcraft::modCreator::ReadPageFile(sample, false)).convertToFormat(QImage::Format_RGB32);

    for (const SampleLink& link : kSampleLinks) {
        SCOPED_TRACE(link.what);
        ASSERT_NO_FATAL_FAILURE(follow(viewer, link.from(viewer), QString::fromUtf8(link.caption)));
        EXPECT_EQ(main.tabWorkArea().count(), 1) << "followed in the same page window";
        const QString file = users + QString::fromLatin1(link.file);
        EXPECT_EQ(QFileInfo(viewer->LoadedPage()->Url()).absoluteFilePath(), QFileInfo(file).absoluteFilePath());
        const QImage shown = shownPage(viewer);
        EXPECT_EQ(shown.pixel(inTitle), link.title);
        const QImage rendered =
            pgtool::renderPage(sheetcraft::modCreator::ReadPageFile(file, false)).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), rendered.size());
        EXPECT_LE(largestChannelDifference(shown, rendered), 2) << "as pgtool renders it, texts and all";
        EXPECT_EQ(viewer->UserInterface()->LastPageUrls()->Count(), 1);

        ASSERT_NO_FATAL_FAILURE(follow(viewer, layerOfFirst<sheetcraft::Button>(viewer), sampleCaption));
        EXPECT_EQ(QFileInfo(viewer->LoadedPage()->Url()).absoluteFilePath(), QFileInfo(sample).absoluteFilePath());
        EXPECT_LE(largestChannelDifference(shownPage(viewer), sampleRendered), 2) << "the sample as before";
        EXPECT_EQ(viewer->UserInterface()->LastPageUrls()->Count(), 0);
    }
}

// Started from a shell on a relative path (the data root's folder named from
// its parent), as the user did: the button and the hot area lead on,
// and "返回 Back" on each page leads back to the sample, as it does for a page
// named by its absolute path.
TEST(ShellMilestone, StartedOnARelativePathBackLeadsBackToTheSample)
{
    ShellFixture f;
    const QString sample = samplepage::writeSamplePage(f.root.path());
    const QFileInfo rootFolder(f.root.path());
    const QByteArray relative = (rootFolder.fileName() + u'/' + QString::fromLatin1(samplepage::kPageFile)).toUtf8();
    struct CurrentFolder {
        QString before = QDir::currentPath();
        ~CurrentFolder() { QDir::setCurrent(before); }
    } current;
    ASSERT_TRUE(QDir::setCurrent(rootFolder.absolutePath()));
    const char* const argv[] = {"pagewright", relative.constData()};
    const pagewright::shell::CommandLine line = pagewright::shell::parseCommandLine(2, argv);
    ASSERT_TRUE(line.error.isEmpty()) << line.error.toStdString();
    ASSERT_TRUE(QDir::isRelativePath(line.file));

    frmMain& main = f.load(line.file);
    main.resize(1600, 1200);
    ASSERT_TRUE(ShellFixture::waitFor([&] { return main.tabWorkArea().count() == 1; }));
    frmPageViewer* viewer = main.SelectedPageWindow();
    ASSERT_TRUE(ShellFixture::loaded(viewer));
    const QString sampleCaption = viewer->LoadedPage()->Caption();
    ASSERT_EQ(viewer->UserInterface()->EditMode(), sheetcraft::qoView);

    for (const SampleLink& link : kSampleLinks) {
        SCOPED_TRACE(link.what);
        ASSERT_NO_FATAL_FAILURE(follow(viewer, link.from(viewer), QString::fromUtf8(link.caption)));
        ASSERT_EQ(viewer->UserInterface()->LastPageUrls()->Count(), 1);

        ASSERT_NO_FATAL_FAILURE(follow(viewer, layerOfFirst<sheetcraft::Button>(viewer), sampleCaption));
        EXPECT_EQ(viewer->UserInterface()->LastPageUrls()->Count(), 0);
        EXPECT_EQ(viewer->LoadedPage()->Url(), QFileInfo(sample).absoluteFilePath());
    }
}
