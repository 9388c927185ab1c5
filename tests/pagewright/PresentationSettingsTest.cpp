// The presentation settings dialog over slide sources of PDF pages written
// with QPdfWriter (a stand-in converter hands them back as LibreOffice
// would): loading the slide pictures, the strip and its shown slides, the
// play-mode toggle, the seconds slider, scrolling, closing, a source that
// fails; with LibreOffice, a real presentation; and through the real page
// window, a presentation inserted from a file.

#include "pagewright/media/DocumentConverter.h"
#include "pagewright/media/frmPPTSetting.h"

#include "../media/DocumentFixtures.h"
#include "MessageDriver.h"
#include "ShellFixture.h"
#include "ScriptedServices.h"
#include "WidgetApp.h"

#include "keelbase/core/ThreadState.h"
#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/layers/qoLayerMacro.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "sheetcraft/kinds/SlideList.h"
#include "sheetcraft/kinds/SlideShow.h"
#include "sheetcraft/designer/InsertKinds.h"
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/model/WsObjects.h"
#include "sheetcraft/model/modCreator.h"
#include "pagewright/shell/DialogSeams.h"
#include "pagewright/shell/PictureStore.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using pagewright::frmPPTSetting;
using pw::Ref;
using Button = pw::window::input::Button;

// Runs the event loop until done() holds, passUpToMs at a time (0: one
// pass of it between two looks).
template <class Done>
bool waitFor(Done done, int ms = 20000, int passUpToMs = 10)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms) {
        if (passUpToMs > 0) {
            QApplication::processEvents(QEventLoop::AllEvents, passUpToMs);
        } else {
            QApplication::processEvents();
            if (!done()) QThread::msleep(1);
        }
    }
    return done();
}

// The first text recorded in a layer's normal-state list.
QString textOf(const Ref<layerdeck::qoLayer>& layer, int index = 0)
{
    const auto list = layer->Macros(layerdeck::qoMAWNormarl, false);
    if (index >= list->Count()) return {};
    for (const layerdeck::MacroParam& p : list->GetMacro(index).Params)
        if (p.Kind == layerdeck::kParamText) return p.Value.toString();
    return {};
}

// Near enough to a slide's colour (the rendering smooths a little).
bool near(QRgb a, const QColor& b)
{
    return std::abs(qRed(a) - b.red()) < 12 && std::abs(qGreen(a) - b.green()) < 12 && std::abs(qBlue(a) - b.blue()) < 12;
}

class SlideSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(root.path()).mkdir(QStringLiteral("Temporary"));
        QFile::setPermissions(root.filePath("Temporary"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        keelbase::ThreadState::current().mainPath = root.path();
        pagewright::shell::installPictureStoreSource();  // as start-up does
    }
    void TearDown() override
    {
        dialogs.clear();
        keelbase::ThreadState::current().mainPath = savedMain;
    }
    // A presentation of n slides: a ".ppt" file the stand-in converter
    // makes into a PDF of n coloured pages (ids 256 + index).
    Ref<sheetcraft::PPT> presentation(int slides, const QString& name = QStringLiteral("deck"))
    {
        const QString folder = root.filePath(name);
        QDir().mkpath(folder);
        const QString pdf = QDir(folder).filePath("pages.pdf");
        EXPECT_TRUE(doctest::writePdf(pdf, slides));
        converter.setProgram(doctest::writeStandInConverter(folder, pdf));
        const QString file = QDir(folder).filePath(name + ".ppt");
        doctest::writeFile(file, "a presentation " + name.toUtf8());
        return sheetcraft::modCreator::NewPPTFromFile(file, 280, 260);
    }
    frmPPTSetting& open(const Ref<sheetcraft::PPT>& ppt, bool waitForTheEnd = true)
    {
        dialogs.push_back(std::make_unique<frmPPTSetting>());
        frmPPTSetting& d = *dialogs.back();
        d.setConverter(&converter);
        d.SetPPT(ppt);
        d.Load();
        if (waitForTheEnd) EXPECT_TRUE(waitFor([&] { return d.loadEnded() || d.started() && !d.loading(); }));
        return d;
    }
    static Ref<layerdeck::qoLayer> thumbnail(frmPPTSetting& d, int i)
    {
        return d.WorkSpace()->Layer()->Children()->Item(pw::Variant(i));
    }
    static QPoint centreOf(const Ref<layerdeck::qoLayer>& layer, int leftPos = 0)
    {
        return QPoint(layer->left(layerdeck::qoPosRtWorkSpace) - leftPos + layer->Width() / 2,
                      layer->Top(layerdeck::qoPosRtWorkSpace) + layer->Height() / 2);
    }
    // The hand comes over the layer, then clicks.
    void clickToggle(frmPPTSetting& d)
    {
        const QPoint at = centreOf(d.PlayModeLayer(), d.WorkSpace()->WorkArea()->LeftPos());
        driver.move(d.pic(), at);
        driver.click(d.pic(), Button::Left, at);
    }
    void doubleClick(frmPPTSetting& d, const Ref<layerdeck::qoLayer>& layer)
    {
        driver.move(d.pic(), centreOf(layer));
        driver.doubleClick(d.pic(), Button::Left, centreOf(layer));
    }

    testsupport::ScopedWidgetApp app;
    testsupport::MessageDriver driver;
    testsupport::ScopedScriptedServices services;
    QTemporaryDir root;
    QString savedMain = keelbase::ThreadState::current().mainPath;
    pagewright::DocumentConverter converter;
    std::vector<std::unique_ptr<frmPPTSetting>> dialogs;
};

TEST_F(SlideSettings, ThreeSlidesLoadInOrderIntoTheStrip)
{
    const auto ppt = presentation(3);
    frmPPTSetting& d = open(ppt);
    EXPECT_EQ(d.size(), QSize(715, 480));
    EXPECT_EQ(d.windowTitle(), "deck");
    EXPECT_EQ(d.Frame()->Body()->Width(), 715);
    EXPECT_TRUE(ppt->Loaded());
    EXPECT_EQ(ppt->SlideIds(), "256,257,258");
    EXPECT_EQ(ppt->SlideIDsToDisplay(), "256,257,258");
    EXPECT_EQ(d.renderedSlides(), 3);
    EXPECT_EQ(d.containerRect(), QRect(200, 8, 300, 300));
    EXPECT_FALSE(d.containerShown());
    EXPECT_TRUE(d.statusText().isEmpty()) << "the loading text went";
    const auto list = ppt->ImageList();
    ASSERT_EQ(list->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(thumbnail(d, i)->left(), 8 + 120 * i);
        EXPECT_EQ(thumbnail(d, i)->Top(), 328);
        // Each picture shows its own slide: large fitted on white, small 100 × 100.
        const QImage large = list->GetImageO(i)->image();
        const QImage small = list->GetSmallImageO(i)->image();
        EXPECT_EQ(large.size(), QSize(280, 256));
        EXPECT_EQ(small.size(), QSize(100, 100));
        EXPECT_TRUE(near(large.pixel(140, 128), doctest::pageColours()[size_t(i)]));
        EXPECT_TRUE(near(small.pixel(50, 50), doctest::pageColours()[size_t(i)]));
    }
    d.grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/presentation-settings.png"));
}

TEST_F(SlideSettings, ALoadedObjectOpensWithItsStripAtOnce)
{
    const auto ppt = presentation(3);
    open(ppt).close();
    frmPPTSetting& again = open(ppt);
    EXPECT_TRUE(again.started());
    EXPECT_EQ(again.renderedSlides(), 0);
    EXPECT_FALSE(again.containerShown());
    EXPECT_EQ(again.containerRect(), QRect(208, 8, 300, 300));
    EXPECT_EQ(thumbnail(again, 2)->left(), 248);
}

TEST_F(SlideSettings, AOneSlideSourceEndsAfterOneRendering)
{
    const auto ppt = presentation(1);
    frmPPTSetting& d = open(ppt);
    EXPECT_EQ(d.renderedSlides(), 1);
    EXPECT_EQ(d.slidePosition(), 0);
    EXPECT_TRUE(ppt->Loaded());
    EXPECT_EQ(ppt->SlideIds(), "256");
}

TEST_F(SlideSettings, DoubleClicksAndDragsSetTheShownSlides)
{
    const auto ppt = presentation(3);
    frmPPTSetting& d = open(ppt);
    doubleClick(d, thumbnail(d, 1));
    EXPECT_EQ(ppt->SlideIDsToDisplay(), "256,258");
    doubleClick(d, thumbnail(d, 1));
    EXPECT_EQ(ppt->SlideIDsToDisplay(), "256,257,258");

    const QPoint from = centreOf(thumbnail(d, 2)), to = centreOf(thumbnail(d, 0));
    driver.move(d.pic(), from);
    driver.press(d.pic(), Button::Left, from);
    for (int step = 1; step <= 8; ++step) driver.move(d.pic(), from + (to - from) * step / 8);
    driver.release(d.pic(), Button::Left, to);
    EXPECT_EQ(ppt->SlideIDsToDisplay(), "258,256,257");
}

TEST_F(SlideSettings, HidingEverySlideAndClosingPlaysByHand)
{
    const auto ppt = presentation(3);
    ppt->LetPlayMode(0);
    frmPPTSetting& d = open(ppt);
    for (int i = 0; i < 3; ++i) doubleClick(d, thumbnail(d, i));
    EXPECT_EQ(ppt->SlideIDsToDisplay(), "");
    EXPECT_EQ(ppt->PlayMode(), 0);
    d.close();
    EXPECT_EQ(ppt->PlayMode(), 1);
}

TEST_F(SlideSettings, TheToggleSwitchesThePlayModeAndScrollsOnlyALongStrip)
{
    for (const int slides : {3, 7}) {
        SCOPED_TRACE(slides);
        const auto ppt = presentation(slides, QStringLiteral("deck%1").arg(slides));
        ppt->LetPlayMode(0);
        frmPPTSetting& d = open(ppt);
        const auto area = d.WorkSpace()->WorkArea();
        EXPECT_EQ(textOf(d.PlayModeLayer()), "自动播放");
        EXPECT_TRUE(d.SecondsLayer()->Visible());
        EXPECT_TRUE(d.Slider()->Visible());

        clickToggle(d);
        EXPECT_EQ(ppt->PlayMode(), 1);
        EXPECT_EQ(textOf(d.PlayModeLayer()), "手动播放");
        EXPECT_FALSE(d.SecondsLayer()->Visible());
        EXPECT_FALSE(d.Slider()->Visible());
        EXPECT_EQ(area->LeftPos(), slides > 5 ? 10 : 0);

        clickToggle(d);
        EXPECT_EQ(ppt->PlayMode(), 0);
        EXPECT_EQ(textOf(d.PlayModeLayer()), "自动播放");
        EXPECT_TRUE(d.SecondsLayer()->Visible());
        EXPECT_TRUE(d.Slider()->Visible());
        EXPECT_EQ(area->LeftPos(), slides > 5 ? 20 : 0);
    }
}

TEST_F(SlideSettings, TheSlidersEndsStoreOneAndFifty)
{
    const auto ppt = presentation(3);
    ppt->LetPlayMode(0);
    ppt->LetPlayTimePerPage(5);
    frmPPTSetting& d = open(ppt);
    EXPECT_EQ(textOf(d.SecondsLayer()), "页面时长：5秒");
    const auto drag = [&](int dx) {
        const QPoint from = centreOf(d.Slider()->Slider());
        driver.move(d.pic(), from);
        driver.press(d.pic(), Button::Left, from);
        for (int step = 1; step <= 4; ++step) driver.move(d.pic(), from + QPoint(dx * step / 4, 0));
        driver.release(d.pic(), Button::Left, from + QPoint(dx, 0));
    };
    drag(200);
    EXPECT_EQ(ppt->PlayTimePerPage(), 50);
    EXPECT_EQ(textOf(d.SecondsLayer()), "页面时长：50秒");
    drag(-200);
    EXPECT_EQ(ppt->PlayTimePerPage(), 1);
    EXPECT_EQ(textOf(d.SecondsLayer()), "页面时长：1秒");
}

TEST_F(SlideSettings, ScrollingKeepsTheSettingsBarInView)
{
    const auto ppt = presentation(9);
    ppt->LetPlayMode(0);
    frmPPTSetting& d = open(ppt);
    const auto area = d.WorkSpace()->WorkArea();
    for (const int pos : {60, 200, 0}) {
        area->LetLeftPos(pos);
        ASSERT_EQ(area->LeftPos(), pos);
        EXPECT_EQ(d.PlayModeLayer()->left() - pos, 8);
        EXPECT_EQ(d.SecondsLayer()->left() - pos, 8);
        EXPECT_EQ(d.Slider()->Body()->left() - pos, 121);
    }
}

TEST_F(SlideSettings, ACloseDuringLoadingIsRefusedAndAfterItCloses)
{
    const auto ppt = presentation(5);
    frmPPTSetting& d = open(ppt, false);
    // The slides are captured one step per pass of the event loop: a wait
    // that runs the loop for a while at a time may pass them all at once.
    ASSERT_TRUE(waitFor([&] { return d.loading(); }, 20000, 0)) << d.started() << d.loadEnded();
    d.close();
    EXPECT_TRUE(d.isVisible());
    ASSERT_EQ(services.dialogs->boxes.size(), 1u);
    EXPECT_EQ(services.dialogs->boxes[0].text, "正在加载过程中，不能关闭");
    EXPECT_EQ(services.dialogs->boxes[0].buttons, pw::window::dialogs::Buttons::Ok);
    ASSERT_TRUE(waitFor([&] { return d.loadEnded(); }));
    d.close();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(services.dialogs->boxes.size(), 1u);
}

// Every way a location fails to open: the text says why, and the object
// keeps its lists and stays unloaded, so a later opening tries again.
TEST_F(SlideSettings, AFailedLoadingLeavesTheObjectUnloaded)
{
    const auto ppt = presentation(3);
    const QString pdf = root.filePath("deck/pages.pdf");
    // Each case's converter in a folder of its own.
    const auto standIn = [&](const QString& name, const QString& behaviour = {}) {
        const QString folder = root.filePath(name);
        QDir().mkpath(folder);
        return doctest::writeStandInConverter(folder, pdf, behaviour);
    };
    const struct {
        const char* what;
        QString location;
        QString program;
        QString text;
    } cases[] = {
        {"missing file", root.filePath("none.ppt"), standIn("c1"), frmPPTSetting::kNoSlides},
        {"failed conversion", ppt->Url()->value(), standIn("c2", "fail"), frmPPTSetting::kNoSlides},
        {"no converter", ppt->Url()->value(), QString(), frmPPTSetting::kNeedsConverter},
        {"not a presentation", pdf, standIn("c3"), frmPPTSetting::kNoSlides},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto object = sheetcraft::modCreator::NewPPTFromFile(c.location, 280, 260);
        const auto list = object->ImageList();
        converter.setProgram(c.program);
        frmPPTSetting& d = open(object);
        EXPECT_EQ(d.statusText(), c.text);
        EXPECT_FALSE(object->Loaded());
        EXPECT_EQ(object->ImageList(), list);
        EXPECT_EQ(object->SlideIds(), "");
        EXPECT_FALSE(d.loading());
        d.close();
        EXPECT_FALSE(d.isVisible()) << "the window can be closed";
    }
}

TEST_F(SlideSettings, ACloseBeforeTheDocumentArrivesDropsTheRequest)
{
    const auto ppt = presentation(3);
    frmPPTSetting& d = open(ppt, false);
    d.close();
    EXPECT_FALSE(d.isVisible());
    // The converter answers in request order: once a later request of the
    // same file is answered, the dialog's own would have been.
    QObject requester;
    bool answered = false;
    converter.convert(
        ppt->Url()->value(), &requester, [&](const pagewright::DocumentConverter::Result&) { answered = true; }, true);
    ASSERT_TRUE(waitFor([&] { return answered; }));
    for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(ppt->Loaded());
    EXPECT_EQ(d.renderedSlides(), 0);
}

TEST_F(SlideSettings, ARealPresentationWithAHiddenSlideGivesEveryThumbnailInOrder)
{
    if (pagewright::DocumentConverter::findProgram().isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
    converter.setProgram(pagewright::DocumentConverter::findProgram());
    const QString file = root.filePath("real.fodp");
    const QByteArray deck = doctest::flatPresentation(3);  // its second slide hidden
    doctest::writeFile(file, deck);
    auto ppt = sheetcraft::modCreator::NewPPTFromFile(file, 280, 260);
    frmPPTSetting& d = open(ppt, false);
    ASSERT_TRUE(waitFor([&] { return d.loadEnded(); }, 150000));
    EXPECT_TRUE(ppt->Loaded());
    EXPECT_EQ(ppt->SlideIds(), "256,257,258");
    EXPECT_EQ(ppt->ImageList()->Count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(thumbnail(d, i)->left(), 8 + 120 * i);
}

// Through the real page window: a presentation inserted from a file opens
// the settings; closed, the page is changed and the slide show shows its
// first slide, also after saving and opening the page again for design.
TEST(SlideSettingsMilestone, APresentationInsertedFromAFileTakesItsSlidesAndKeepsThem)
{
    shelltest::ShellFixture f;
    const QString savedMain = keelbase::ThreadState::current().mainPath;
    keelbase::ThreadState::current().mainPath = f.root.path();
    QDir(f.root.path()).mkdir(QStringLiteral("Temporary"));
    pagewright::shell::laterDialogs() = {};
    pagewright::shell::registerProgramDialogs();  // as start-up does
    const QString pdf = f.root.filePath(QStringLiteral("pages.pdf"));
    ASSERT_TRUE(doctest::writePdf(pdf, 3));
    const QString savedProgram = pagewright::DocumentConverter::shared().program();
    pagewright::DocumentConverter::shared().setProgram(doctest::writeStandInConverter(f.root.path(), pdf));
    const QString talk = f.root.filePath(QStringLiteral("talk.ppt"));
    doctest::writeFile(talk, "a talk");

    shelltest::frmMain& main = f.load();
    const QString file = f.write(QStringLiteral("A.pg"), shelltest::ShellFixture::page(QStringLiteral("A"), {}, 500, 400));
    shelltest::frmPageViewer* viewer = main.OpenPageFile(file, true);
    ASSERT_TRUE(shelltest::ShellFixture::loaded(viewer));
    viewer->LoadedPage()->LetIsChanged(false);

    // The program's hook, and which object it was given.
    pw::Ref<sheetcraft::PPT> ppt;
    const auto hook = pagewright::shell::laterDialogs().presentationSettings;
    ASSERT_TRUE(hook);
    pagewright::shell::laterDialogs().presentationSettings = [&](const pw::Ref<sheetcraft::IWSObject>& object) {
        ppt = pw::refCast<sheetcraft::PPT>(object->Object());
        hook(object);
    };
    // The dialog is modal: it is watched from the event loop it runs.
    int opened = 0;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<frmPPTSetting*>(w);
            if (!d || !d->isVisible() || !d->loadEnded()) continue;
            ++opened;
            d->close();
        }
    });
    watcher.start(20);
    const pw::Ref<sheetcraft::UI> ui = viewer->UserInterface();
    ASSERT_TRUE(ui->InsertWsObject(ui->Layer(), 20, 150, 6, sheetcraft::qoWOFromFile, talk, {}, 0));
    watcher.stop();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(viewer->LoadedPage()->IsChanged());
    ASSERT_TRUE(ppt);
    EXPECT_TRUE(ppt->Loaded());
    EXPECT_EQ(ppt->SlideIds(), "256,257,258");
    const QPoint middle(ppt->Left() + ppt->Width() / 2, ppt->Top() + ppt->Height() / 2);
    QApplication::processEvents();
    const QImage before = shelltest::shownPage(viewer);
    EXPECT_TRUE(near(before.pixel(middle), doctest::pageColours()[0])) << std::hex << before.pixel(middle);

    ASSERT_TRUE(viewer->SavePage(QString()));
    viewer->close();
    QApplication::processEvents();
    shelltest::frmPageViewer* again = main.OpenPageFile(file, true);
    ASSERT_TRUE(shelltest::ShellFixture::loaded(again));
    QApplication::processEvents();
    const QImage after = shelltest::shownPage(again);
    EXPECT_TRUE(near(after.pixel(middle), doctest::pageColours()[0])) << std::hex << after.pixel(middle);
    after.save(QCoreApplication::applicationDirPath() + QStringLiteral("/presentation-reopened.png"));

    pagewright::shell::laterDialogs() = {};
    pagewright::DocumentConverter::shared().setProgram(savedProgram);
    keelbase::ThreadState::current().mainPath = savedMain;
}

}  // namespace

namespace {

// The real window under QTest's mouse, with no driver standing in for the
// desktop: a click on the close button the frame draws in its caption band.
class SlideSettingsWindow : public ::testing::Test {
protected:
    void SetUp() override { pagewright::shell::installPictureStoreSource(); }
    // A location that does not open: loading ends at once and the window
    // may be closed.
    frmPPTSetting& open()
    {
        dialog = std::make_unique<frmPPTSetting>();
        dialog->SetPPT(sheetcraft::modCreator::NewPPTFromFile(root.filePath("none.ppt"), 280, 260));
        dialog->Load();
        EXPECT_TRUE(waitFor([&] { return dialog->loadEnded(); }));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return *dialog;
    }
    // The pointer goes to the window's point and clicks there, on whatever
    // child lies under it, as a real mouse does.
    static void clickAt(QWidget& window, QPoint at)
    {
        QWidget* target = window.childAt(at);
        if (!target) target = &window;
        const QPoint local = target->mapFrom(&window, at);
        QCursor::setPos(target->mapToGlobal(local));
        QTest::mouseMove(target, local);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, local);
    }
    static QPoint closeButton() { return QPoint(frmPPTSetting::kClientWidth - 15, 16); }

    testsupport::ScopedWidgetApp app;
    testsupport::ScopedScriptedServices services;
    QTemporaryDir root;
    std::unique_ptr<frmPPTSetting> dialog;
};

TEST_F(SlideSettingsWindow, TheDrawnCloseButtonClosesTheWindow)
{
    const struct {
        const char* what;
        QPoint dragged;  // the caption band pressed and dragged by this much first
        QPoint moved;    // then the window moved by this much, as a window manager would
    } cases[] = {
        {"where it opened", {}, {}},
        {"after a drag on its caption", {60, 40}, {}},
        {"after moving it", {60, 40}, {60, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frmPPTSetting& d = open();
        ASSERT_TRUE(d.isVisible());
        if (!c.dragged.isNull()) {
            const QPoint caption(100, 12);
            QWidget* band = d.childAt(caption);
            ASSERT_TRUE(band);
            const QPoint from = band->mapFrom(&d, caption);
            QCursor::setPos(band->mapToGlobal(from));
            QTest::mouseMove(band, from);
            QTest::mousePress(band, Qt::LeftButton, Qt::NoModifier, from);
            QCursor::setPos(band->mapToGlobal(from + c.dragged));
            QTest::mouseMove(band, from + c.dragged);
            QTest::mouseRelease(band, Qt::LeftButton, Qt::NoModifier, from + c.dragged);
        }
        if (!c.moved.isNull()) d.move(d.pos() + c.moved);
        QApplication::processEvents();
        clickAt(d, closeButton());
        EXPECT_TRUE(waitFor([&] { return !d.isVisible(); }, 5000));
    }
}

}  // namespace
