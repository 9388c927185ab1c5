// The page window and the designer's host: set-up once, the host without a
// tab, the preplay window, the surface and the host's units.

#include "ShellFixture.h"

#include "pagewright/project/pUIHostPic.h"
#include "platform/controls/Kinds.h"
#include "signalry/hub/EventCollection.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "layerdeck/workspace/qoWorkSpace.h"

#include "keelbase/core/ArrayList.h"
#include "platform/desktop/DisplayModes.h"
#include "platform/widgets/KeyedTabStrip.h"
#include "platform/window/WidgetHost.h"

#include <QGuiApplication>
#include <QScreen>

using namespace shelltest;

namespace {

// Records every change; the current mode and the list are fixed.
class RecordingDisplay : public pw::desktop::DisplayModeProvider {
public:
    std::vector<pw::desktop::DisplayMode> modes() const override
    {
        ++reads;
        return {{1024, 768, 32, 60}, {320, 200, 32, 60}};
    }
    pw::desktop::DisplayMode current() const override
    {
        ++reads;
        return {1024, 768, 32, 60};
    }
    // Records the request and reports success, but current() keeps answering 1024x768 afterwards.
    // The mode a window puts back on unload can therefore be told apart from the one it asked for.
    bool change(const pw::desktop::DisplayMode& mode) override
    {
        changes.push_back(mode);
        return true;
    }
    // Counts modes() and current() together. It is mutable because both are const, and it lets a
    // test show that the display was not even queried, let alone changed.
    mutable int reads = 0;
    std::vector<pw::desktop::DisplayMode> changes;
};

// Installs the recorder for one scope and takes it out again at the end, so later tests do not
// inherit it. Declare it before the viewer: locals are destroyed in reverse order, so a viewer
// torn down after a failed ASSERT still reaches the recorder.
struct ScopedDisplay {
    std::shared_ptr<RecordingDisplay> display = std::make_shared<RecordingDisplay>();
    ScopedDisplay() { pw::desktop::displaymodes::install(display); }
    ~ScopedDisplay() { pw::desktop::displaymodes::reset(); }
};

}  // namespace

TEST(PageWindowTest, ASecondInitDesignerChangesNothing)
{
    ShellFixture f;
    pw::widgets::KeyedTabStrip strip;
    pw::widgets::KeyedTab* first = strip.add("a", "A");
    pw::widgets::KeyedTab* second = strip.add("b", "B");
    frmPageViewer viewer;
    viewer.InitDesigner(first);
    const pw::Ref<sheetcraft::UI> designer = viewer.UserInterface();
    const pw::Ref<pagewright::pUIHostPic> host = viewer.host();
    // The second call passes a different tab on purpose. The same designer and host must come
    // back, and the caption "A" shows that the host is still bound to the first tab.
    viewer.InitDesigner(second);
    EXPECT_EQ(viewer.UserInterface(), designer);
    EXPECT_EQ(viewer.DesignerUI(), designer);
    EXPECT_EQ(viewer.host(), host);
    EXPECT_EQ(host->Caption(), "A");
    EXPECT_EQ(host->LibName(), "Sheetcraft");
}

TEST(PageWindowTest, AHostWithoutATabAnswersEmptyAndIgnoresItsSetters)
{
    ShellFixture f;
    frmPageViewer viewer;
    viewer.InitDesigner(nullptr);
    pagewright::pUIHostPic& host = *viewer.host();
    EXPECT_EQ(host.Caption(), "");
    EXPECT_FALSE(host.Selected());
    // With no tab to write to, both setters must do nothing: the values are not kept in the host
    // and do not show up in the getters below.
    host.LetCaption("X");
    host.LetSelected(true);
    EXPECT_EQ(host.Caption(), "");
    EXPECT_FALSE(host.Selected());
    EXPECT_EQ(host.hwnd(), int32_t(viewer.picRoot()->handle()));
}

TEST(PageWindowTest, AHostWithATabReadsAndSetsItsCaptionAndSelection)
{
    ShellFixture f;
    pw::widgets::KeyedTabStrip strip;
    strip.add("a", "A");
    pw::widgets::KeyedTab* tab = strip.add("b", "B");
    frmPageViewer viewer;
    viewer.InitDesigner(tab);
    pagewright::pUIHostPic& host = *viewer.host();
    EXPECT_FALSE(host.Selected());
    host.LetSelected(true);
    EXPECT_TRUE(tab->selected());
    host.LetCaption("B2");
    EXPECT_EQ(tab->caption(), "B2");
    // A closed tab is no tab.
    strip.remove("b");
    // From here the test asks only the host and leaves the tab pointer alone. The host has to
    // notice the removal itself and answer as it does when it was given no tab.
    EXPECT_EQ(host.Caption(), "");
    EXPECT_FALSE(host.Selected());
}

TEST(PageWindowTest, APreplayLoadShowsThePageCentredFullScreenAndRestoresOnUnload)
{
    ShellFixture f;
    ScopedDisplay display;
    auto viewer = std::make_unique<frmPageViewer>();
    viewer->InitDesigner(nullptr);
    // Setting up the designer alone does not query the display; that is left to the preplay load
    // below.
    EXPECT_EQ(display.display->reads, 0);
    pw::Ref<sheetcraft::Page> page = ShellFixture::page("Play", {}, 320, 200);
    // The page is 320x200, one of the two modes the recorder offers, so the load has a matching
    // mode to switch to. The true after the view mode is what sets this load apart from the plain
    // ones in the other tests, which pass false.
    viewer->LoadPageIntoViewer(page, sheetcraft::qoView, true, QString(), -1, -1);
    viewer->show();
    ASSERT_TRUE(ShellFixture::loaded(viewer.get()));
    const pw::Ref<keelbase::ArrayList> history = viewer->UserInterface()->History();
    ASSERT_TRUE(history);
    ASSERT_EQ(history->Count(), 2);
    EXPECT_EQ(history->Item(0).toLong(), 1);
    EXPECT_EQ(history->Item(1).toString(), "{page-Play}.pg");
    ASSERT_EQ(display.display->changes.size(), 1u);
    EXPECT_EQ(display.display->changes[0].width, 320);
    EXPECT_EQ(display.display->changes[0].height, 200);
    EXPECT_TRUE(viewer->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(viewer->keyPreview());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(viewer->geometry(), screen);
    EXPECT_EQ(viewer->picRoot()->windowSize(), QSize(320, 200));
    // The recorder changes no real mode, so the screen keeps its own size and the box is centred
    // in that. On an 800x600 screen it would sit at (240, 200), from (800 - 320) / 2 and (600 -
    // 200) / 2.
    EXPECT_EQ(viewer->picRoot()->position(), QPoint((screen.width() - 320) / 2, (screen.height() - 200) / 2));
    const QImage shown = viewer->grab().toImage();
    // On a screen larger than the page the corner pixel lies outside the centred box, so this
    // checks the black surround and not the page.
    EXPECT_EQ(QColor(shown.pixel(0, 0)), QColor(Qt::black));
    // Destroying the viewer is the unload. It must send exactly one more change, back to the 1024
    // wide mode that current() reported.
    viewer.reset();
    ASSERT_EQ(display.display->changes.size(), 2u);
    EXPECT_EQ(display.display->changes[1].width, 1024);
}

TEST(PageWindowTest, OtherModesNeverTouchTheDisplay)
{
    ShellFixture f;
    ScopedDisplay display;
    for (const int32_t mode : {sheetcraft::qoNew, sheetcraft::qoEdit, sheetcraft::qoView}) {
        auto viewer = std::make_unique<frmPageViewer>();
        viewer->InitDesigner(nullptr);
        pw::Ref<sheetcraft::Page> page = ShellFixture::page("P");
        viewer->LoadPageIntoViewer(page, mode, false, QString(), -1, -1);
        ShellFixture::loaded(viewer.get());
        EXPECT_EQ(viewer->screen(), nullptr);
        EXPECT_FALSE(viewer->keyPreview());
        // The viewer goes before the final checks, so a mode restored on unload would be recorded
        // too.
        viewer.reset();
    }
    EXPECT_EQ(display.display->reads, 0);
    EXPECT_TRUE(display.display->changes.empty());
}

TEST(PageWindowTest, TheSurfaceIsTheWindowLessItsBottomStripWhateverTheMode)
{
    ShellFixture f;
    for (const int32_t mode : {sheetcraft::qoEdit, sheetcraft::qoView}) {
        frmPageViewer viewer;
        viewer.resize(500, 400);
        viewer.show();
        // Before the designer the box stays where it is.
        const QSize before = viewer.picRoot()->windowSize();
        // Without a designer a resize leaves the box alone; only after InitDesigner does the box
        // follow the window.
        viewer.resize(510, 410);
        EXPECT_EQ(viewer.picRoot()->windowSize(), before);
        viewer.InitDesigner(nullptr);
        pw::Ref<sheetcraft::Page> page = ShellFixture::page("P");
        viewer.LoadPageIntoViewer(page, mode, false, QString(), -1, -1);
        viewer.resize(640, 480);
        // The box takes the full width and leaves 25 pixels at the bottom: 480 - 25 = 455. The
        // host must report this size, not the window's.
        EXPECT_EQ(viewer.picRoot()->windowSize(), QSize(640, 455));
        EXPECT_EQ(viewer.host()->Width(), 640);
        EXPECT_EQ(viewer.host()->Height(), 455);
    }
}

TEST(PageWindowTest, UnloadingWithoutADesignerIsQuiet)
{
    ShellFixture f;
    auto viewer = std::make_unique<frmPageViewer>();
    EXPECT_FALSE(viewer->designerReady());
    viewer.reset();
    SUCCEED();
}

TEST(PageWindowTest, TheHostsUnitsRoundHalvesToEven)
{
    ShellFixture f;
    frmPageViewer viewer;
    viewer.InitDesigner(nullptr);
    pagewright::pUIHostPic& host = *viewer.host();
    // Pins the resolution so the expected pixels do not depend on the machine. For the first row,
    // 10 / 25.4 * 96 = 37.795, which rounds to 38.
    host.setDpiForTests(96);
    const struct {
        int32_t value, from, to, expected;
    } rows[] = {
        {10, 6, 3, 38},    // millimetres to pixels: 37.795
        {1440, 1, 3, 96},  // twips to pixels
        {96, 3, 1, 1440},  // pixels to twips
        {1, 5, 3, 96},     // an inch
        {72, 2, 3, 96},    // points
        {1, 7, 3, 38},     // a centimetre: 37.795
        {15, 1, 3, 1},     // a pixel in twips
        {36, 2, 3, 48},    // points to pixels
    };
    for (const auto& r : rows)
        EXPECT_EQ(host.ScaleX(r.value, r.from, r.to), r.expected) << r.value << " " << r.from << "->" << r.to;
    // Unit 4 differs by axis: 240 twips make 1 down but 2 across, which fits a cell 240 twips high
    // and 120 wide. Swapping ScaleX and ScaleY shows up here.
    EXPECT_EQ(host.ScaleY(240, 1, 4), 1);
    EXPECT_EQ(host.ScaleX(240, 1, 4), 2);
    // Halves go to the even neighbour: 641.5 goes up and 640.5 goes down. Rounding halves away
    // from zero would give 641 for the second and -1 for -0.5.
    EXPECT_EQ(pagewright::pUIHostPic::roundUnits(641.5), 642);
    EXPECT_EQ(pagewright::pUIHostPic::roundUnits(640.5), 640);
    EXPECT_EQ(pagewright::pUIHostPic::roundUnits(-0.5), 0);
}

TEST(PageWindowTest, ApplyControlWithAnUnknownProgIdAnswersNothing)
{
    ShellFixture f;
    frmPageViewer viewer;
    viewer.InitDesigner(nullptr);
    EXPECT_FALSE(viewer.host()->ApplyControl("No.SuchControl", "c1", ""));
    // A familiar library prefix is not enough; a name the host cannot make gives an empty
    // reference, like a wholly unknown one.
    EXPECT_FALSE(viewer.host()->ApplyControl("Sheetcraft.qoGif", "c2", ""));
    EXPECT_TRUE(viewer.picRoot()->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size() <= 2);
}

TEST(PageWindowTest, TheHostsObjectIsThePictureBoxAndItMakesControlsInsideIt)
{
    ShellFixture f;
    frmPageViewer viewer;
    viewer.InitDesigner(nullptr);
    const auto box = pw::refCast<pw::controls::PictureBox>(viewer.host()->Object());
    ASSERT_TRUE(box);
    // Both routes must lead to one and the same object, not to two wrappers around the same
    // window.
    EXPECT_EQ(box, viewer.picRootBox());
    EXPECT_EQ(box->host(), viewer.picRoot());
    EXPECT_EQ(box->kind(), pw::controls::ControlKind::PictureBox);
    const auto text = pw::refCast<pw::controls::TextBox>(viewer.host()->ApplyControl("VB.TextBox", "pVBControl1", ""));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Name(), QStringLiteral("pVBControl1"));
    // A new control starts hidden, in its own property as well as in the Qt widget.
    EXPECT_FALSE(text->Visible());
    EXPECT_FALSE(text->widget()->isVisible());
    // The control hangs in two trees, Qt's widgets and the platform's windows, and both must name
    // the picture box as parent.
    EXPECT_EQ(text->widget()->parentWidget(), viewer.picRoot()->widget());
    EXPECT_EQ(text->window()->parent(), viewer.picRoot());
    EXPECT_FALSE(viewer.host()->ApplyControl("VB.NoSuchControl", "pVBControl2", ""));
}

TEST(PageWindowTest, APageOpenedInAPageWindowRegistersItsPictureBoxUnderOne)
{
    ShellFixture f;
    auto viewer = std::make_unique<frmPageViewer>();
    viewer->InitDesigner(nullptr);
    pw::Ref<sheetcraft::Page> page = ShellFixture::page("Boxed", {}, 320, 200);
    viewer->LoadPageIntoViewer(page, sheetcraft::qoView, false, QString(), -1, -1);
    viewer->show();
    ASSERT_TRUE(ShellFixture::loaded(viewer.get()));
    const auto extension = pw::refCast<signalry::EventCollection>(
        viewer->UserInterface()->WorkSpaceObject()->WorkArea()->ExtendEventSinker());
    ASSERT_TRUE(extension);
    // The key is passed as the text "1", not as a number. The entry is asserted first because the
    // next line dereferences it.
    ASSERT_TRUE(extension->Item(pw::Variant(QStringLiteral("1"))));
    EXPECT_EQ(extension->Item(pw::Variant(QStringLiteral("1")))->Object(), pw::Ref<pw::Object>(viewer->picRootBox()));
}
