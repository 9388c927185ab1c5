// The music window offscreen: loading once, hiding and saving on
// deactivation and close requests, unloading, Quit, the relayout on mouse
// movement, the modal wait and the report of a failed save.

#include "pagewright/media/frmMusic.h"

#include "layerdeck/layers/qoLayers.h"
#include "platform/media/MediaPlayer.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/UIStatic.h"

#include "MusicFixture.h"
#include "ScriptedServices.h"
#include "WidgetApp.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

using pagewright::frmMusic;

namespace {

struct WindowFixture {
    testsupport::ScopedWidgetApp app;
    testsupport::ScopedScriptedServices services;
    QTemporaryDir root;
    pw::Ref<pagewright::Application> state = pw::makeRef<pagewright::Application>();
    QString lastFolder;
    std::unique_ptr<frmMusic> window = std::make_unique<frmMusic>();
    WindowFixture()
    {
        musictest::installTestStore();
        sheetcraft::uiStatic()->DataProvider()->LoadPath(root.path());
        frmMusic::resetSaveFailureReport();
    }
    ~WindowFixture()
    {
        window.reset();
        sheetcraft::uiStatic()->DataProvider()->LoadPath(QString());
    }
    QString stateFile() const { return sheetcraft::uiStatic()->DataProvider()->Path(); }
    void settle()
    {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
};

}  // namespace

TEST(MusicWindowTest, ShowingTwiceBuildsOnceAndThePlayerIsNeverSeen)
{
    WindowFixture f;
    f.window->Show(f.state, &f.lastFolder, false);
    f.window->Show(f.state, &f.lastFolder, false);
    EXPECT_EQ(f.window->BuildCount(), 1);
    EXPECT_TRUE(f.window->isVisible());
    EXPECT_EQ(f.window->windowTitle(), QStringLiteral("Form1"));
    EXPECT_EQ(f.window->size(), QSize(290, 260));
    ASSERT_TRUE(f.window->Player());
    EXPECT_FALSE(f.window->Player()->widget()->isVisible());
    EXPECT_FALSE(f.window->Player()->frame()->widget()->isVisible());
    EXPECT_EQ(f.window->TmrForPlayer()->Interval(), 100);
    EXPECT_FALSE(f.window->TmrForPlayer()->Enabled());
    ASSERT_TRUE(f.state->MusicList());
    EXPECT_EQ(f.state->MusicList()->RowCount(), 9);
    EXPECT_EQ(f.window->Frame()->Body()->Children()->Count() >= 2, true);
}

TEST(MusicWindowTest, AnotherWindowOfTheProgramHidesItAndSaves)
{
    WindowFixture f;
    f.window->Show(f.state, &f.lastFolder, false);
    QApplication::setActiveWindow(f.window.get());
    f.settle();
    // No window of the program active afterwards: nothing changes.
    QApplication::setActiveWindow(nullptr);
    f.settle();
    EXPECT_TRUE(f.window->isVisible());
    EXPECT_FALSE(QFileInfo::exists(f.stateFile()));
    QWidget other;
    other.show();
    QApplication::setActiveWindow(f.window.get());
    f.settle();
    QApplication::setActiveWindow(&other);
    f.settle();
    EXPECT_FALSE(f.window->isVisible());
    EXPECT_TRUE(f.window->Loaded());
    EXPECT_TRUE(QFileInfo(f.stateFile()).isFile());
}

TEST(MusicWindowTest, CloseRequestsHideThenUnloadAndQuitSavesNothing)
{
    WindowFixture f;
    f.window->Show(f.state, &f.lastFolder, false);
    f.window->close();
    EXPECT_TRUE(f.window->Loaded());
    EXPECT_FALSE(f.window->isVisible());
    ASSERT_TRUE(QFileInfo(f.stateFile()).isFile());
    QFile::remove(f.stateFile());
    EXPECT_TRUE(f.window->RequestUnload());
    EXPECT_FALSE(f.window->Loaded());
    EXPECT_FALSE(f.window->Player());
    EXPECT_TRUE(QFileInfo(f.stateFile()).isFile());
    // The next show builds again around the same list.
    const auto list = f.state->MusicList();
    f.window->Show(f.state, &f.lastFolder, false);
    EXPECT_EQ(f.window->BuildCount(), 2);
    EXPECT_EQ(f.state->MusicList().get(), list.get());

    QFile::remove(f.stateFile());
    f.window->Quit();
    EXPECT_FALSE(f.window->Loaded());
    EXPECT_FALSE(QFileInfo::exists(f.stateFile()));
}

TEST(MusicWindowTest, EveryMouseMoveLaysTheSurfaceOut)
{
    WindowFixture f;
    f.window->Show(f.state, &f.lastFolder, false);
    const auto ws = f.window->WorkSpace();
    for (int i = 1; i <= 3; ++i) {
        pw::Args args{pw::Variant(int16_t(0)), pw::Variant(int16_t(0)), pw::Variant(int32_t(20 + i)),
                      pw::Variant(int32_t(40))};
        ws->eventSource().raise(QStringLiteral("MouseMove"), args);
        EXPECT_EQ(f.window->MouseLayoutCount(), i);
    }
}

TEST(MusicWindowTest, ShownModallyTheCloseButtonEndsTheWait)
{
    WindowFixture f;
    bool visibleInside = false;
    QTimer::singleShot(50, [&] {
        visibleInside = f.window->isVisible();
        const auto frame = f.window->Frame();
        frame->MouseUp(frame->CloseButton(), 1, 0, 1, 1);
    });
    QElapsedTimer clock;
    clock.start();
    f.window->Show(f.state, &f.lastFolder, true);
    EXPECT_TRUE(visibleInside);
    EXPECT_FALSE(f.window->isVisible());
    EXPECT_TRUE(f.window->Loaded());
    EXPECT_LT(clock.elapsed(), 10000);
}

TEST(MusicWindowTest, AFailedSaveIsReportedOnceAndTheWindowGoesOn)
{
    WindowFixture f;
    // The Auto folder's place is taken by a regular file.
    QFile blocker(f.root.filePath("Auto"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    f.window->Show(f.state, &f.lastFolder, false);
    f.window->close();
    EXPECT_FALSE(f.window->isVisible());
    f.settle();
    ASSERT_EQ(f.services.dialogs->boxes.size(), 1u);
    EXPECT_TRUE(f.services.dialogs->boxes[0].text.startsWith(QStringLiteral("背景音乐列表无法保存：")));
    f.window->Show(f.state, &f.lastFolder, false);
    f.window->close();
    f.settle();
    EXPECT_EQ(f.services.dialogs->boxes.size(), 1u);
    EXPECT_TRUE(f.window->Loaded());
}
