// The video player over the real media-player control (no file played) and
// a timer control of the control layer on the thread's manual clock; the
// package items it plays, written into the private temporary folder.

#include "HookFixtures.h"

#include "TestSupport.h"
#include "WidgetApp.h"

#include "keelbase/core/ThreadState.h"
#include "platform/Clock.h"
#include "platform/controls/ControlRegistry.h"
#include "platform/controls/Kinds.h"
#include "platform/media/MediaPlayer.h"
#include "sheetcraft/kinds/IWSPlayer.h"
#include "sheetcraft/kinds/VideoPlayer.h"
#include "sheetcraft/kinds/WsPlayer.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/DataStorages.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/IDataStorage.h"
#include "sheetcraft/model/ItemFiles.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/modCreator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace sheetcraft;

namespace {

// A private temporary folder of the test's own while it lives.
class OwnTempFolder {
public:
    // Makes the folder and points the thread's main path at its parent, from which
    // modMain::GetTempFolder gets its answer while this object lives.
    OwnTempFolder()
    {
        QDir(root_.path()).mkdir(QStringLiteral("Temporary"));
        // Read, write and enter are left to the owner alone, so the folder is private whatever the
        // process's default mode is.
        QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        keelbase::ThreadState::current().mainPath = root_.path();
    }
    // The body runs before the members are destroyed, so the main path is put back before root_
    // removes the directory it pointed to.
    ~OwnTempFolder() { keelbase::ThreadState::current().mainPath = saved_; }
    QString folder() const { return root_.filePath(QStringLiteral("Temporary")); }
    QString root() const { return root_.path(); }

private:
    QTemporaryDir root_;
    // Initialised before the constructor's body runs, and so it holds the path from before the
    // change.
    QString saved_ = keelbase::ThreadState::current().mainPath;
};

// Members are built from top to bottom and destroyed in reverse. The application comes first
// because a QWidget needs one, and the controls and the player let go of their references while
// the surface they were created on still exists.
struct VideoFixture : ::testing::Test {
    testsupport::ScopedWidgetApp app;
    std::shared_ptr<pw::ManualClock> clock = std::make_shared<pw::ManualClock>();
    QWidget surface;
    pw::Ref<pw::media::MediaPlayer> media;
    pw::Ref<pw::controls::TimerControl> timer;
    pw::Ref<pVideoPlayer> player = pw::makeRef<pVideoPlayer>();

    VideoFixture()
    {
        // The clock has to be in place before the timer is created and started, so that tests can
        // count its interval with advance() instead of waiting.
        pw::installClock(clock);
        surface.resize(800, 600);
        timer = pw::refCast<pw::controls::TimerControl>(
            pw::controls::ControlRegistry::create("VB.Timer", &surface, "Player1"));
        media = pw::refCast<pw::media::MediaPlayer>(
            pw::controls::ControlRegistry::create("WMPlayer.OCX.7", &surface, "Player2"));
        // From here on the timer is running; each test starts with a player that is already
        // initialised.
        player->Init(media, timer);
    }
    ~VideoFixture() override
    {
        // Stops the timer while the manual clock is still installed, and only then is the thread's
        // clock reset.
        player->Unload();
        pw::resetClock();
    }
    // The media control sits in a container of its own. The player moves and hides that container,
    // while the control inside stays at 0, 0.
    pw::Ref<pw::controls::WindowedControl> frame() const
    {
        return pw::refCast<pw::controls::WindowedControl>(media->Container());
    }
};

// Builds a video item whose Url names the file; the source type is a file on disk unless the
// caller says otherwise.
pw::Ref<WsPlayer> video(const QString& file, int32_t source = qoSrcFile)
{
    auto o = modCreator::NewWsPlayer(320, 240);
    o->Init(qoIWSPVideo, QString());
    o->Url()->SetValue(source, file);
    return o;
}

}  // namespace

TEST(VideoPlayer, TheBarePlayerInterfaceDoesNothing)
{
    auto bare = pw::makeRef<IWSPlayer>();
    bare->Move(pw::Variant(1), pw::Variant(2), pw::Variant(3), pw::Variant(4));
    // Setting a value is accepted but not remembered: Visible() below still answers false, and
    // Layer() stays null after SetLayer.
    bare->LetVisible(true);
    bare->SetLayer(pw::makeRef<layerdeck::qoLayer>());
    bare->LoadFile({}, {}, 1, 2, 3, 4, 5);
    bare->Unload();
    EXPECT_FALSE(bare->Visible());
    EXPECT_FALSE(bare->Layer());
}

TEST_F(VideoFixture, InitStartsTheFittingTimerAndMovePlacesTheFrame)
{
    // Nothing is started in the test itself, since the fixture's constructor has already called
    // Init.
    EXPECT_EQ(timer->Interval(), 100);
    EXPECT_TRUE(timer->Enabled());
    player->Move(pw::Variant(10), pw::Variant(20), pw::Variant(320), pw::Variant(240));
    EXPECT_EQ(frame()->widget()->geometry(), QRect(10, 20, 320, 240));
    // The control is one unit smaller than its frame on each axis: a frame of 320 by 240 gives 319
    // by 239.
    EXPECT_EQ(media->widget()->geometry(), QRect(0, 0, 319, 239));
    // The surface itself never moves.
    EXPECT_EQ(surface.size(), QSize(800, 600));
    player->LetVisible(false);
    EXPECT_FALSE(frame()->Visible());
    EXPECT_FALSE(player->Visible());
    player->LetVisible(true);
    EXPECT_TRUE(frame()->Visible());
    EXPECT_TRUE(player->Visible());
}

TEST_F(VideoFixture, ATickFitsAPlayerWrongInOneSide)
{
    player->Move(pw::Variant(0), pw::Variant(0), pw::Variant(320), pw::Variant(240));
    // The fitting size is 319 by 239. The first size is wrong in both sides, the second only in
    // height and the third only in width, so a check of one side alone would miss a case.
    for (const QSize wrong : {QSize(640, 480), QSize(319, 480), QSize(100, 239)}) {
        SCOPED_TRACE(wrong.width());
        media->Move(0, 0, pw::Variant(wrong.width()), pw::Variant(wrong.height()));
        // One unit short of the interval of 100 nothing may change; the next unit brings the tick.
        // Each round uses up exactly 100, so the following one starts level with a tick again.
        clock->advance(99);
        EXPECT_EQ(QSize(media->Width(), media->Height()), wrong);
        clock->advance(1);
        EXPECT_EQ(QSize(media->Width(), media->Height()), QSize(319, 239));
    }
}

TEST_F(VideoFixture, NoTickAfterUnload)
{
    player->Move(pw::Variant(0), pw::Variant(0), pw::Variant(320), pw::Variant(240));
    player->SetLayer(pw::makeRef<layerdeck::qoLayer>());
    player->Unload();
    EXPECT_FALSE(timer->Enabled());
    EXPECT_FALSE(player->Layer());
    // The control gets a wrong size on purpose. With the timer still running, the first of the ten
    // intervals below would set it back to 319 by 239.
    media->Move(0, 0, pw::Variant(640), pw::Variant(480));
    clock->advance(1000);
    EXPECT_EQ(QSize(media->Width(), media->Height()), QSize(640, 480));
    EXPECT_EQ(media->mediaPlayer()->source(), QUrl());
}

TEST_F(VideoFixture, InFileModeTheUrlIsHandedOverUnchanged)
{
    auto designer = pw::makeRef<sctest::TestDesigner>(qoView);
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("v.avi"));
    // An empty file is enough, since the test looks at the path handed over and not at any
    // playback. The temporary QFile closes it at the end of the statement.
    QFile(clip).open(QIODevice::WriteOnly);
    player->LoadFile(pw::Ref<pw::Object>(designer), pw::Ref<pw::Object>(video(clip)), 1, 2, 3, 4, 5);
    EXPECT_EQ(player->LastPath(), clip);
    EXPECT_EQ(media->URL(), clip);
    EXPECT_EQ(media->mediaPlayer()->source(), QUrl::fromLocalFile(clip));
    // A relative name is passed on as it is and opens nothing.
    player->LoadFile(pw::Ref<pw::Object>(designer), QStringLiteral("v.avi"));
    // URL() keeps the text as given, whereas the source of the underlying player is emptied, so
    // the clip loaded before is gone from it.
    EXPECT_EQ(media->URL(), QStringLiteral("v.avi"));
    EXPECT_EQ(media->mediaPlayer()->source(), QUrl());
}

TEST_F(VideoFixture, InStorageModeAKeyIsWrittenOnceIntoThePrivateFolder)
{
    OwnTempFolder temp;
    const QString folder = modMain::GetTempFolder();
    // The rest of the test writes and compares below this path, so it stops here if the model does
    // not use the private folder.
    ASSERT_EQ(folder, temp.folder() + u'/');
    auto writePackage = [&](const QString& path, const QByteArray& content) {
        const pw::Ref<IDataStorage> store = newQoStorage();
        EXPECT_TRUE(store->OpenIt(path));
        for (const QString key : {"{v}.avi", "..\\..\\x", "{w}.avi"}) {
            // The content names both package and key, for example "first {v}.avi", so a file read
            // later shows which item it came from.
            pw::Variant bytes = pw::Variant::fromBytes(content + key.toUtf8());
            store->AddByteArray(key, bytes, qoStITypeFile);
        }
        // Flushed before closing, because the package is opened again from its path further down.
        store->Flush();
        store->CloseIt();
    };
    const QString first = temp.root() + QStringLiteral("/a.pgst"), second = temp.root() + QStringLiteral("/b.pgst");
    writePackage(first, "first ");
    writePackage(second, "second ");
    auto designer = pw::makeRef<sctest::TestDesigner>(qoView);
    const pw::Ref<DataProvider> provider = designer->Page()->DataProvider();
    // Loading a package into the page's provider is what makes the player take names as keys of
    // items from here on.
    ASSERT_TRUE(provider->LoadStorage(first));
    const pw::Ref<pw::Object> ui(designer);

    // Something put a file of the name there first: it is replaced.
    {
        QFile planted(folder + QStringLiteral("{v}.avi"));
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
        planted.write("planted");
    }
    player->LoadFile(ui, QStringLiteral("{v}.avi"));
    const QString written = folder + QStringLiteral("{v}.avi");
    EXPECT_EQ(player->LastPath(), written);
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The package's bytes, with nothing left of "planted": a file already there is not taken for
    // the item when this player has not written it.
    EXPECT_EQ(file.readAll(), QByteArray("first {v}.avi"));
    file.close();
    // The mask keeps the group and other bits only, and none of them may be set.
    EXPECT_EQ(QFileInfo(written).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                                  QFile::WriteOther),
              QFile::Permissions());
    // The second load writes nothing.
    const QDateTime stamp = QFileInfo(written).lastModified();
    QFile::setPermissions(written, QFile::ReadOwner);  // a rewrite would have to replace it
    player->LoadFile(ui, QStringLiteral("{v}.avi"));
    EXPECT_EQ(player->LastPath(), written);
    EXPECT_EQ(QFileInfo(written).permissions() & QFile::WriteOwner, QFile::Permissions());
    EXPECT_EQ(QFileInfo(written).lastModified(), stamp);

    // A key cannot leave the private folder.
    player->LoadFile(ui, QStringLiteral("..\\..\\x"));
    // Only the part after the last backslash is used as the file name, so "..\..\x" ends up as x
    // inside the folder.
    EXPECT_EQ(player->LastPath(), folder + QStringLiteral("x"));
    EXPECT_FALSE(QFileInfo::exists(temp.root() + QStringLiteral("/x")));

    // The same key from a second package open at the same time: its own file.
    const pw::Ref<IDataStorage> other = newQoStorage();
    ASSERT_TRUE(other->OpenIt(second));
    // Asks for the item's file directly, without the player, as the second package is not the one
    // loaded in the designer.
    const QString beside = packageItemFile(other, QStringLiteral("{v}.avi"));
    ASSERT_FALSE(beside.isEmpty());
    EXPECT_NE(beside, written);
    EXPECT_TRUE(beside.startsWith(folder));
    // The name differs from the first package's file, but the extension is kept.
    EXPECT_TRUE(beside.endsWith(QStringLiteral(".avi")));
    QFile otherFile(beside);
    ASSERT_TRUE(otherFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(otherFile.readAll(), QByteArray("second {v}.avi"));
    QFile mine(written);
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    // Writing the second package's item must leave the first one's file as it was.
    EXPECT_EQ(mine.readAll(), QByteArray("first {v}.avi"));
    // Asking again for the same item of the same open package gives the same path, not another new
    // name.
    EXPECT_EQ(packageItemFile(other, QStringLiteral("{v}.avi")), beside);

    // Nothing loads for a missing absolute path, a key with no usable name
    // or a missing item.
    for (const QString& name : {QStringLiteral("/no/such/v.avi"), QStringLiteral(".."), QStringLiteral("{none}")}) {
        SCOPED_TRACE(name.toStdString());
        // A load that works comes first, so LastPath holds a known value; a failed load has to
        // leave it alone rather than clear it.
        player->LoadFile(ui, QStringLiteral("{w}.avi"));
        const QString before = player->LastPath();
        player->LoadFile(ui, name);
        EXPECT_EQ(player->LastPath(), before);
    }
}
