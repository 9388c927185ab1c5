#pragma once
// The main window with its project explorer over a temporary users folder:
// scripted dialogs, a recording launcher, and helpers to find nodes, click
// tools and read the tree.

#include "ShellFixture.h"

#include "pagewright/project/ExplorerNodes.h"
#include "pagewright/shell/FolderView.h"

#include "platform/window/LinkLauncher.h"

#include "../support/ScriptedServices.h"

#include <QFile>
#include <QTreeWidget>

namespace shelltest {

using pagewright::shell::ProjectExplorer;

// A listing in a fixed order for some folders, the disk's for the rest.
class FixedListing final : public pagewright::project::FolderListing {
public:
    QStringList folders(const QString& folder) override
    {
        return fixedFolders.contains(folder) ? fixedFolders.value(folder) : disk().folders(folder);
    }
    QStringList files(const QString& folder) override
    {
        return fixedFiles.contains(folder) ? fixedFiles.value(folder) : disk().files(folder);
    }
    QHash<QString, QStringList> fixedFolders, fixedFiles;

private:
    static pagewright::project::FolderListing& disk()
    {
        static const std::shared_ptr<pagewright::project::FolderListing> listing = pagewright::project::diskListing();
        return *listing;
    }
};

struct ExplorerShell : ShellFixture {
    QString users;
    std::shared_ptr<testsupport::RecordingLaunchService> launched =
        std::make_shared<testsupport::RecordingLaunchService>();

    ExplorerShell()
    {
        users = root.path() + QStringLiteral("/Users/");
        QDir().mkpath(users);
        pw::window::launcher::install(launched);
    }
    ~ExplorerShell()
    {
        window.reset();
        pw::window::launcher::reset();
        pagewright::project::installFolderListing(nullptr);
        sheetcraft::uiStatic()->LetIsInDebugMode(false);
        ProjectExplorer::setDragRunner(nullptr);
    }
    ProjectExplorer& explorer() const
    {
        auto* e = dynamic_cast<ProjectExplorer*>(window->FolderView());
        EXPECT_TRUE(e);
        return *e;
    }
    QTreeWidget& tree() const { return *window->tvw1(); }
    QTreeWidgetItem* rootNode() const { return explorer().rootNode(); }
    // A file under the users folder with those bytes; its full path.
    QString file(const QString& name, const QByteArray& bytes = "x") const
    {
        const QString path = users + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QString folder(const QString& name) const
    {
        QDir().mkpath(users + name);
        return users + name;
    }
    // The node of a path under the users folder (a file, else a folder).
    QTreeWidgetItem* node(const QString& name) const
    {
        const QString path = users + name;
        if (QTreeWidgetItem* n = explorer().FindNode(nullptr, path, 2)) return n;
        return explorer().FindNode(nullptr, path, 1);
    }
    static QStringList texts(QTreeWidgetItem* n)
    {
        QStringList out;
        for (int i = 0; n && i < n->childCount(); ++i) out << n->child(i)->text(0);
        return out;
    }
    static QString imageKey(QTreeWidgetItem* n) { return n->data(0, ProjectExplorer::kImageKeyRole).toString(); }
    static QString tag(QTreeWidgetItem* n) { return n->data(0, ProjectExplorer::kTagRole).toString(); }
    void select(QTreeWidgetItem* n) const { tree().setCurrentItem(n); }
    void click(const QString& tool) const { emit window->Ab().toolClicked(tool); }
    void clickOn(QTreeWidgetItem* n, const QString& tool) const
    {
        select(n);
        click(tool);
    }
    std::vector<QString> messageTexts() const
    {
        std::vector<QString> out;
        for (const MessageShown& m : shown->messages) out.push_back(m.text);
        return out;
    }
};

}  // namespace shelltest
