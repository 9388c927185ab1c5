#include "pagewright/winlib/modEnumWins.h"
#include "pagewright/winlib/modProcess.h"
#include "platform/desktop/ProcessTable.h"
#include "platform/desktop/WindowList.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>
#include <csignal>

#include "ChildProcess.h"
#include "WidgetApp.h"

using namespace pagewright;
using pw::desktop::ProcessEntry;

namespace {

class FakeProcessTable final : public pw::desktop::ProcessTable {
public:
    explicit FakeProcessTable(std::vector<ProcessEntry> entries) : entries_(std::move(entries)) {}
    std::vector<ProcessEntry> processes() const override { return entries_; }
    bool kill(int64_t id) override
    {
        killed.push_back(id);
        return true;
    }
    std::vector<int64_t> killed;

private:
    std::vector<ProcessEntry> entries_;
};

struct ScopedProcessTable {
    explicit ScopedProcessTable(std::shared_ptr<pw::desktop::ProcessTable> table)
    {
        pw::desktop::processes::install(std::move(table));
    }
    ~ScopedProcessTable() { pw::desktop::processes::reset(); }
};

// A copy of sleep under a name no other process has.
class UniqueSleep {
public:
    UniqueSleep()
    {
        name_ = QStringLiteral("pwsleep%1").arg(::getpid());
        path_ = folder_.filePath(name_);
        EXPECT_TRUE(QFile::copy("/bin/sleep", path_));
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::ExeOwner);
    }
    const QString& name() const { return name_; }
    const QString& path() const { return path_; }

private:
    QTemporaryDir folder_;
    QString name_;
    QString path_;
};

TEST(modProcess, FindsAChildByItsExecutableWithoutRegardToCase)
{
    UniqueSleep sleep;
    EXPECT_EQ(modProcess::FindProcessByExeName(sleep.name().toUpper()), 0);
    winlibtest::ChildProcess child(sleep.path(), {"30"});
    ASSERT_GT(child.pid(), 0);
    EXPECT_EQ(modProcess::FindProcessByExeName(sleep.name().toUpper()), child.pid());
    EXPECT_EQ(modProcess::FindProcessByExeName(sleep.name()), child.pid());

    modProcess::TerminateProcessById(child.pid());
    const int status = child.wait();
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(modProcess::FindProcessByExeName(sleep.name()), 0);
}

TEST(modProcess, AnIdThatNamesNoProcessChangesNothing)
{
    UniqueSleep sleep;
    winlibtest::ChildProcess child(sleep.path(), {"30"});
    ASSERT_GT(child.pid(), 0);
    for (int64_t id : {int64_t(0), int64_t(-1), int64_t(0x7FFFFFF0), int64_t(1) << 40})
        modProcess::TerminateProcessById(id);
    EXPECT_TRUE(child.running());
}

TEST(modProcess, TheFirstMatchInIdOrderIsFound)
{
    auto table = std::make_shared<FakeProcessTable>(std::vector<ProcessEntry>{
        {4, ::getuid(), "systemd"}, {40, ::getuid(), "winword.EXE"}, {50, ::getuid(), "WINWORD.exe"}});
    ScopedProcessTable scoped(table);
    EXPECT_EQ(modProcess::FindProcessByExeName("WinWord.exe"), 40);
    EXPECT_EQ(modProcess::FindProcessByExeName("WinWord"), 0);
    EXPECT_EQ(modProcess::FindProcessByExeName(""), 0);
}

TEST(modProcess, AnotherUsersProcessIsNeverSignalled)
{
    const uid_t other = ::getuid() + 1;
    auto table = std::make_shared<FakeProcessTable>(
        std::vector<ProcessEntry>{{10, other, "editor"}, {11, ::getuid(), "editor"}});
    ScopedProcessTable scoped(table);
    modProcess::TerminateProcessById(10);
    modProcess::TerminateProcessById(12);
    EXPECT_TRUE(table->killed.empty());
    modProcess::TerminateProcessById(11);
    EXPECT_EQ(table->killed, std::vector<int64_t>{11});
}

// Two instances of one executable: the one that ends itself ends, with
// status 0 and its buffered output written, and the other runs on.
TEST(modProcess, KillOwnProcessEndsTheCallerNeverAnotherInstance)
{
    winlibtest::ChildProcess waiting(WINLIB_CHILD_PATH, {"wait"}, {}, true);
    ASSERT_GT(waiting.pid(), 0);
    winlibtest::ChildProcess ending(WINLIB_CHILD_PATH, {"kill-own"});
    ASSERT_GT(ending.pid(), 0);
    const int status = ending.wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ending.standardOutput(), "ending myself");
    EXPECT_TRUE(waiting.running());
    waiting.closeInput();
    const int waitingStatus = waiting.wait();
    ASSERT_TRUE(WIFEXITED(waitingStatus));
    EXPECT_EQ(WEXITSTATUS(waitingStatus), 3);
}

class FakeWindowList final : public pw::desktop::WindowList {
public:
    explicit FakeWindowList(std::vector<pw::desktop::ListedWindow> windows) : windows_(std::move(windows)) {}
    std::vector<pw::desktop::ListedWindow> topLevelWindows() const override { return windows_; }

private:
    std::vector<pw::desktop::ListedWindow> windows_;
};

TEST(modEnumWins, TheTitleMatchIgnoresCaseAndStopsAtTheFirst)
{
    pw::desktop::windows::install(std::make_shared<FakeWindowList>(std::vector<pw::desktop::ListedWindow>{
        {101, "Pagewright"}, {102, "notes.TXT - Editor"}, {103, "Notes.txt - Viewer"}}));
    struct Case {
        const char* part;
        int32_t found;
    };
    const Case cases[] = {{"notes.txt", 102}, {"VIEWER", 103}, {"", 101}, {"missing", 0}, {"Pagewright ", 0}};
    for (const Case& c : cases) {
        modEnumWins::FoundWindow = 77;
        EXPECT_EQ(modEnumWins::FindWindowByTitlePart(c.part), c.found) << c.part;
        EXPECT_EQ(modEnumWins::FoundWindow, c.found) << c.part;
    }
    EXPECT_EQ(modEnumWins::GetWindowTitle(102), "notes.TXT - Editor");
    EXPECT_EQ(modEnumWins::GetWindowTitle(999), "");

    modEnumWins::SearchTitlePart = "editor";
    modEnumWins::FoundWindow = 0;
    EXPECT_EQ(modEnumWins::TitleMatchProc(101, 0), 1);
    EXPECT_EQ(modEnumWins::FoundWindow, 0);
    EXPECT_EQ(modEnumWins::TitleMatchProc(102, 0), 0);
    EXPECT_EQ(modEnumWins::FoundWindow, 102);
    pw::desktop::windows::reset();
}

TEST(modEnumWins, TheQtListFindsTheProgramsOwnTitledWindow)
{
    testsupport::ScopedWidgetApp app;
    QWidget other;
    other.setWindowTitle("Another window");
    other.show();
    QWidget window;
    window.setWindowTitle(QStringLiteral("x.pg - 超文本编辑"));
    window.show();
    const int32_t found = modEnumWins::FindWindowByTitlePart(QStringLiteral("X.PG - 超文本"));
    ASSERT_NE(found, 0);
    EXPECT_EQ(modEnumWins::GetWindowTitle(found), window.windowTitle());
    EXPECT_EQ(modEnumWins::FindWindowByTitlePart("no such title"), 0);
}

}  // namespace
