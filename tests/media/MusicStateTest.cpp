// The application state and the program's library descriptor: the state
// file's content, its save and its read, and the descriptor's answers.

#include "pagewright/media/Application.h"
#include "pagewright/media/ExeGlobal.h"

#include "keelbase/core/Lib.h"
#include "keelbase/core/pLibs.h"
#include "keelbase/serial/SerialAllowList.h"
#include "keelbase/serial/StreamSerializerStatic.h"
#include "platform/Error.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/UIStatic.h"

#include "MemoryBag.h"
#include "WidgetApp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using pagewright::Application;
using pagewright::cMusicList;
using pagewright::ExeGlobal;

namespace {

const keelbase::SerialAllowList& stateClasses()
{
    static const keelbase::SerialAllowList allowed{QStringLiteral("Pagewright.Application"),
                                                   QStringLiteral("Pagewright.cMusicList")};
    return allowed;
}

// A data root of the test's own, handed to the page library.
struct StateFixture {
    testsupport::ScopedWidgetApp app;
    QTemporaryDir root;
    StateFixture()
    {
        pagewright::registerProgramLibrary();
        sheetcraft::uiStatic()->DataProvider()->LoadPath(root.path());
    }
    ~StateFixture() { sheetcraft::uiStatic()->DataProvider()->LoadPath(QString()); }
    QString stateFile() const { return sheetcraft::uiStatic()->DataProvider()->Path(); }
    QByteArray bytes() const
    {
        QFile f(stateFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    pw::Ref<Application> read() const
    {
        try {
            return pw::refCast<Application>(pw::makeRef<keelbase::Lib>()->StreamSerializer()->Deserialize2(
                pw::Variant(QFileInfo(stateFile()).absoluteFilePath()), &stateClasses()));
        } catch (const pw::Error&) {
            return {};
        }
    }
};

// A list of two rows in random mode, as if the user had made it.
pw::Ref<cMusicList> twoRows()
{
    auto bag = pw::makeRef<MemoryBag>();
    bag->entries = {{"3", pw::Variant(true)},
                    {"4", pw::Variant(int32_t(40))},
                    {"0", pw::Variant(int32_t(9))},
                    {"1", pw::Variant(int32_t(1))},
                    {"2", pw::Variant(int32_t(2))},
                    {"s0", pw::Variant(QStringLiteral("/music/a.wav"))},
                    {"s1", pw::Variant(QStringLiteral("b.mp3"))}};
    auto list = pw::makeRef<cMusicList>();
    pw::Ref<pw::IProperties> props(bag);
    list->ReadProperties(props);
    return list;
}

}  // namespace

TEST(MusicStateTest, ANewStateHasAnEmptyListAndNoWindow)
{
    StateFixture f;
    auto app = pw::makeRef<Application>();
    EXPECT_FALSE(app->IsMusicBoxLoaded());
    ASSERT_TRUE(app->MusicList());
    EXPECT_EQ(app->MusicList()->RowCount(), 0);
    EXPECT_EQ(app->MusicList()->playList().Count(), 0);
    EXPECT_EQ(app->ClassName(), QStringLiteral("Pagewright.Application"));
    EXPECT_EQ(app->MusicList()->ClassName(), QStringLiteral("Pagewright.cMusicList"));
}

TEST(MusicStateTest, SavedStateReadsBackWithTheSameListAndFreshParts)
{
    StateFixture f;
    auto app = pw::makeRef<Application>();
    app->setMusicList(twoRows());
    app->LetIsMusicBoxLoaded(true);
    // No Auto folder yet: the save makes it.
    ASSERT_FALSE(QFileInfo(f.root.filePath("Auto")).exists());
    EXPECT_TRUE(app->SaveState().isEmpty());
    ASSERT_TRUE(QFileInfo(f.stateFile()).isFile());
    const QByteArray once = f.bytes();
    EXPECT_TRUE(app->SaveState().isEmpty());
    EXPECT_EQ(f.bytes(), once);
    // The two stored class names, nothing else.
    EXPECT_TRUE(once.contains("Pagewright.Application"));
    EXPECT_TRUE(once.contains("Pagewright.cMusicList"));
    EXPECT_EQ(QDir(f.root.filePath("Auto")).entryList(QDir::Files | QDir::Hidden), QStringList{"App.qo"});

    const auto back = f.read();
    ASSERT_TRUE(back);
    EXPECT_NE(back.get(), app.get());
    EXPECT_FALSE(back->IsMusicBoxLoaded());
    EXPECT_NE(&back->IME(), &app->IME());
    const auto list = back->MusicList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->FilePaths().mid(0, 2), (QStringList{"/music/a.wav", "b.mp3"}));
    EXPECT_EQ(list->playList().PlayMode(), 1);
    EXPECT_EQ(list->Volume(), 40);
    EXPECT_TRUE(list->IsMuted());
    EXPECT_EQ(list->RowCount(), 9);

    // The Application bag holds the one entry "1".
    auto bag = pw::makeRef<MemoryBag>();
    pw::Ref<pw::IProperties> props(bag);
    app->WriteProperties(props);
    EXPECT_EQ(bag->names, QStringList{"1"});
}

TEST(MusicStateTest, EntryOneOfAnotherClassFailsTheRead)
{
    StateFixture f;
    auto app = pw::makeRef<Application>();
    auto bag = pw::makeRef<MemoryBag>();
    bag->entries = {{"1", pw::Variant(pw::Ref<pw::Object>(pw::makeRef<Application>()))}};
    pw::Ref<pw::IProperties> props(bag);
    try {
        app->ReadProperties(props);
        FAIL() << "no type mismatch";
    } catch (const pw::Error& e) {
        EXPECT_EQ(e.number(), pw::err::kTypeMismatch);
    }
    // No object: no list, and the getters make none.
    auto empty = pw::makeRef<MemoryBag>();
    pw::Ref<pw::IProperties> none(empty);
    app->ReadProperties(none);
    EXPECT_FALSE(app->MusicList());
    EXPECT_FALSE(app->MusicList());
}

TEST(MusicStateTest, DamagedFilesReadAsNothingAndAFailedSaveKeepsTheOldFile)
{
    StateFixture f;
    auto app = pw::makeRef<Application>();
    app->setMusicList(twoRows());
    ASSERT_TRUE(app->SaveState().isEmpty());
    const QByteArray good = f.bytes();
    for (const QByteArray& damaged : {good.left(good.size() / 2), QByteArray(good.size(), 'x')}) {
        QFile out(f.stateFile());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(damaged);
        out.close();
        EXPECT_FALSE(f.read());
    }
    // Restore the good file, then make the write fail: the Auto folder's
    // place is taken by a regular file in a second data root.
    {
        QFile g(f.stateFile());
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write(good);
    }
    // Writing over a folder named like the file fails; the folder is untouched.
    QTemporaryDir other;
    sheetcraft::uiStatic()->DataProvider()->LoadPath(other.path());
    QFile blocker(other.filePath("Auto"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();
    EXPECT_FALSE(app->SaveState().isEmpty());
    EXPECT_EQ(QFileInfo(other.filePath("Auto")).size(), 12);
    // The state file itself as a folder: the write fails and nothing is lost.
    sheetcraft::uiStatic()->DataProvider()->LoadPath(f.root.path());
    const QString path = f.stateFile();
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path + "/keep"));
    EXPECT_FALSE(app->SaveState().isEmpty());
    EXPECT_TRUE(QFileInfo(path + "/keep").isDir());
    // No data root: nothing written, nothing reported.
    sheetcraft::uiStatic()->DataProvider()->LoadPath(QString());
    EXPECT_TRUE(app->SaveState().isEmpty());
}

TEST(MusicStateTest, TheDescriptorsAnswers)
{
    StateFixture f;
    const auto descriptor = pw::makeRef<ExeGlobal>();
    ExeGlobal& d = *descriptor;
    struct Case {
        const char* name;
        bool list, app;
    } cases[] = {
        {"cMusicList", true, false},          {"Pagewright.cMusicList", true, false},
        {"Application", false, true},          {"Pagewright.Application", false, true},
        {"cmusiclist", false, false},          {"application", false, false},
        {"APPLICATION", false, false},         {"Pagewright.application", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto a = d.NewInstance(QString::fromUtf8(c.name));
        const auto b = d.NewInstance(QString::fromUtf8(c.name));
        EXPECT_EQ(bool(pw::refCast<cMusicList>(a)), c.list);
        EXPECT_EQ(bool(pw::refCast<Application>(a)), c.app);
        if (a) EXPECT_NE(a.get(), b.get());
    }
    // The registry finds it whatever the letter case.
    const auto libs = keelbase::threadLibs();
    const int32_t at = libs->IndexOf(pw::Variant(QStringLiteral("PAGEWRIGHT")));
    ASSERT_GE(at, 0);
    EXPECT_EQ(libs->Item(pw::Variant(at))->Name(), QStringLiteral("Pagewright"));

    pw::Variant list(pw::Ref<pw::Object>(pw::makeRef<cMusicList>()));
    EXPECT_TRUE(pw::refCast<cMusicList>(d.Convert(list, QStringLiteral("Pagewright.cMusicList"))));
    EXPECT_TRUE(pw::refCast<cMusicList>(d.Convert(list, QStringLiteral("cMusicList"))));
    const auto raises = [&](pw::Variant& o, const char* name) {
        try {
            d.Convert(o, QString::fromUtf8(name));
        } catch (const pw::Error& e) {
            return e.number();
        }
        return 0;
    };
    EXPECT_EQ(raises(list, "Pagewright.x.cMusicList"), pw::err::kMemberNotFound);
    EXPECT_EQ(raises(list, "Pagewright.Application"), pw::err::kTypeMismatch);
    pw::Variant nothing(pw::Ref<pw::Object>{});
    EXPECT_FALSE(d.Convert(nothing, QStringLiteral("cMusicList")));
    EXPECT_FALSE(d.NullInstance(QStringLiteral("Application")));
    EXPECT_FALSE(d.Classes());
    d.Abount();
    EXPECT_EQ(d.Host().get(), d.Host().get());
}
