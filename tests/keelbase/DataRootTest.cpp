// The one data-root rule the program, pgtool and the tests share.

#include "keelbase/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct XdgDataHome {
    explicit XdgDataHome(const QByteArray& value)
        : old_(qgetenv("XDG_DATA_HOME")), had_(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
    {
        if (value.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", value);
    }
    ~XdgDataHome()
    {
        if (had_)
            qputenv("XDG_DATA_HOME", old_);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    QByteArray old_;
    bool had_;
};

}  // namespace

TEST(DataRootTest, FilesBesideTheProgramWhenWritableElseTheUsersDataFolder)
{
    QTemporaryDir program, data;
    ASSERT_TRUE(program.isValid() && data.isValid());
    const XdgDataHome xdg(data.path().toUtf8());
    const QString userRoot = QDir(data.path()).filePath("pagewright");

    // No "Files" folder: the user's data folder.
    EXPECT_EQ(keelbase::paths::dataRoot(program.path()), userRoot);
    // A file named "Files" is no folder.
    {
        QFile file(QDir(program.path()).filePath("Files"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(keelbase::paths::dataRoot(program.path()), userRoot);
    ASSERT_TRUE(QFile::remove(QDir(program.path()).filePath("Files")));
    // A writable folder beside the program.
    const QString beside = QDir(program.path()).filePath("Files");
    ASSERT_TRUE(QDir().mkdir(beside));
    EXPECT_EQ(keelbase::paths::dataRoot(program.path()), beside);
    // A folder the user cannot write (root writes everywhere: skip that case).
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(QFile::encodeName(beside).constData(), 0500), 0);
        EXPECT_EQ(keelbase::paths::dataRoot(program.path()), userRoot);
        ::chmod(QFile::encodeName(beside).constData(), 0700);
    }
    // Nothing is created.
    EXPECT_FALSE(QFileInfo::exists(userRoot));
}

TEST(DataRootTest, WithoutXdgDataHomeTheHomesLocalShare)
{
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    const XdgDataHome xdg(QByteArray{});
    EXPECT_EQ(keelbase::paths::dataRoot(program.path()), QDir::home().filePath(".local/share/pagewright"));
}
