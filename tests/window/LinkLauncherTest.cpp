/*
 * Checks launchLinkedFile by the string it returns, the boxes it shows and the calls that reach
 * the launcher service, with dialogs and launcher both scripted. The fixture writes real files
 * into a temporary directory, because the choice between opening, asking and starting depends on a
 * file's name, content and permissions. An empty string comes back after a success, a refusal by
 * the user and a path that names nothing; a failed launch gives its description. The last test
 * does without the scripted services and asks the service itself to start a file.
 */
#include "platform/window/LinkLauncher.h"

#include "ScriptedServices.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pw::window;

namespace {

struct LauncherFixture : ::testing::Test {
    testsupport::ScopedScriptedServices services;
    QTemporaryDir dir;

    QString file(const QString& name, const QByteArray& bytes, bool executable = false)
    {
        const QString path = dir.filePath(name);
        testsupport::writeFileBytes(path, bytes);
        // The bits are added to the present permissions, so the file stays readable for the check
        // of its content.
        if (executable)
            QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
        return path;
    }
    QStringList calls() const { return services.launcher->calls; }
};

}  // namespace

TEST_F(LauncherFixture, DocumentsAndFoldersOpenWithTheDesktopHandlerWithoutAQuestion)
{
    const QString doc = file("notes.txt", "plain words\n");
    const QString picture = file("photo.png", QByteArray("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(launcher::launchLinkedFile(doc, -1), QString());
    EXPECT_EQ(launcher::launchLinkedFile(picture, -1), QString());
    EXPECT_EQ(launcher::launchLinkedFile(dir.path(), -1), QString());
    // Files are passed on by the path given, while a folder is expected as its absolute path.
    EXPECT_EQ(calls(), (QStringList{"open " + doc, "open " + picture, "open " + QDir(dir.path()).absolutePath()}));
    EXPECT_TRUE(services.dialogs->boxes.empty());
}

TEST_F(LauncherFixture, ProgramsAndScriptsAskFirstAndNoRunsNothing)
{
    // The explicit length 4 keeps the zero byte that ends two of the samples. JOB.CMD in capitals
    // shows that the suffix is matched without regard to case.
    struct Case {
        const char* name;
        QByteArray bytes;
        bool executable;
    } cases[] = {
        {"run", "#!/bin/sh\necho hi\n", true},             // the executable bit alone
        {"tool.sh", "echo hi\n", false},                    // a shell script by name
        {"noext", "#!/usr/bin/env python3\nprint(1)\n", false},  // a script by content
        {"setup.exe", QByteArray("MZ\x90\0", 4), false},    // a Windows program
        {"lib.dll", QByteArray("MZ\x90\0", 4), false},
        {"app.desktop", "[Desktop Entry]\nType=Application\nExec=x\n", false},
        {"job.bat", "@echo off\n", false},
        {"JOB.CMD", "@echo off\n", false},
        {"tool.pl", "#!/usr/bin/perl\nprint 1;\n", false},
        {"app.jar", QByteArray("PK\x03\x04", 4), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(c.name, c.bytes, c.executable);
        // The services live as long as the test, so boxes and calls of the previous case must go
        // before exactly one box can be expected.
        services.dialogs->boxes.clear();
        services.launcher->calls.clear();
        services.dialogs->answers = {testsupport::ScriptedDialogService::Answer::No};
        EXPECT_EQ(launcher::launchLinkedFile(path, -1), QString());
        ASSERT_EQ(services.dialogs->boxes.size(), 1u);
        EXPECT_TRUE(services.dialogs->boxes[0].text.contains(path));
        EXPECT_EQ(services.dialogs->boxes[0].buttons, dialogs::Buttons::YesNo);
        EXPECT_TRUE(calls().isEmpty());
    }
}

TEST_F(LauncherFixture, AfterYesAnExecutableStartsDirectlyInItsFolderAndAScriptGoesToTheDesktop)
{
    const QString program = file("run", "#!/bin/sh\necho hi\n", true);
    const QString script = file("tool.sh", "echo hi\n", false);
    // Two launches show two boxes, so two answers are queued. The program has the executable bit
    // and is started with its folder as working directory; the script lacks it and is opened
    // instead.
    services.dialogs->answers = {testsupport::ScriptedDialogService::Answer::Yes,
                                 testsupport::ScriptedDialogService::Answer::Yes};
    EXPECT_EQ(launcher::launchLinkedFile(program, -1), QString());
    EXPECT_EQ(launcher::launchLinkedFile(script, -1), QString());
    EXPECT_EQ(calls(), (QStringList{"start " + program + " in " + QDir(dir.path()).absolutePath(), "open " + script}));
}

TEST_F(LauncherFixture, AFailureComesBackAsItsDescriptionAndNothingNamedDoesNothing)
{
    services.launcher->failure = QStringLiteral("cannot open it");
    EXPECT_EQ(launcher::launchLinkedFile(file("a.txt", "x"), -1), QStringLiteral("cannot open it"));
    // The scripted failure stays set, so the empty answers below also show that the launcher was
    // not asked.
    services.launcher->calls.clear();
    EXPECT_EQ(launcher::launchLinkedFile(dir.filePath("missing.txt"), -1), QString());
    EXPECT_EQ(launcher::launchLinkedFile(QString(), -1), QString());
    EXPECT_TRUE(calls().isEmpty());
}

TEST(LinkLauncherService, TheDesktopServiceReportsAFailureNamingThePath)
{
    launcher::reset();
    // Starting something that is not a program fails without a shell to fall back on.
    QTemporaryDir dir;
    const QString path = dir.filePath("not-a-program");
    testsupport::writeFileBytes(path, "plain words\n");
    const QString failure = launcher::service().startProgram(path, dir.path());
    // The rest of the wording can differ between systems, so just the path is looked for.
    EXPECT_TRUE(failure.contains(path)) << failure.toStdString();
}
