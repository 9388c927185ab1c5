// Opening the selected object's link target for editing: page files in a
// design tab, files and folders through the link launcher (programs ask
// first), package items written only into the private temporary folder.

#include "ShellFixture.h"

#include "keelbase/core/ArrayList.h"
#include "keelbase/core/Paths.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "sheetcraft/model/RemoteFileGet.h"
#include "sheetcraft/model/modCreator.h"
#include "sheetcraft/model/DataStorages.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/IDataStorage.h"
#include "sheetcraft/model/ItemFiles.h"
#include "sheetcraft/model/SuperLink.h"

#include "platform/window/LinkLauncher.h"

#include <QFile>
#include <QImage>
#include <QBuffer>

namespace shelltest {
namespace {

namespace launcher = pw::window::launcher;

// Stands in for the service that opens link targets, so that following a link leaves a path in a
// list and starts nothing on the desktop. LinkShell installs it, opens a page whose text carries
// the link and selects that text. The tests then press the tool for editing the linked object or
// call NavigateToPage, and read the lists. The package test also reads back the files written to
// the temporary folder, which outlives the fixture, so it removes the files named after its keys
// at the end.
class RecordingLauncher final : public launcher::LaunchService {
public:
    QString openWithDesktop(const QString& path) override
    {
        opened << path;
        return {};
    }
    QString startProgram(const QString& path, const QString&) override
    {
        started << path;
        return {};
    }
    // Paths in the order of the calls. Tests clear opened between steps, so a size counts from the
    // last clearing.
    QStringList opened, started;
};

struct LinkShell : ShellFixture {
    // The fixture keeps its own share of the recorder it installs; the tests read the lists
    // through it.
    std::shared_ptr<RecordingLauncher> launched = std::make_shared<RecordingLauncher>();
    frmPageViewer* viewer = nullptr;
    LinkShell() { launcher::install(launched); }
    ~LinkShell()
    {
        // The window goes first, while the recorder and the loaded storage are still in place. The
        // data provider belongs to uiStatic() and outlives the fixture, so a package loaded by a
        // test must be replaced by the data root here, or the next test would start with it.
        window.reset();
        sheetcraft::uiStatic()->DataProvider()->LoadPath(pagewright::shell::values().dataRoot);
        launcher::reset();
    }
    // A design page whose text links to the target, with the text selected.
    frmPageViewer* openLinkingTo(const QString& target, bool design = true)
    {
        // A second call reuses the window that the first one loaded.
        if (!window) load();
        auto p = ShellFixture::page("L");
        p->Children()->Item(0)->SetSuperLink(sheetcraft::modCreator::NewSuperLink(2, target));
        viewer = window->OpenPageFile(write("L.pg", p), design);
        // An ASSERT needs a function returning void, so here a failed load is reported and the
        // function goes on.
        EXPECT_TRUE(loaded(viewer));
        const auto ws = pw::refCast<layerdeck::qoWorkSpace>(viewer->UserInterface()->WorkSpace());
        // page("L") names its text after its argument, hence "{text-L}".
        ws->SelectLayer2("{text-L}", true);
        QApplication::processEvents();
        return viewer;
    }
};

TEST(LinkTargets, PageFilesFoldersAndPrograms)
{
    LinkShell f;
    // The extension is in capitals, so the page must be recognised whatever the case of ".pg".
    const QString other = f.write("Other.PG", ShellFixture::page("Other"));
    f.openLinkingTo(other);
    const int tabs = f.window->tabWorkArea().count();
    f.viewer->ObjectCommand("btnWsEditLinked");
    EXPECT_EQ(f.window->tabWorkArea().count(), tabs + 1);
    EXPECT_EQ(f.window->tabWorkArea().selected()->caption(), "Other(设计)");

    // The linked page's tab is the selected one now. Tabs are found by the GUID of their page,
    // which brings the linking page back to the front.
    f.window->tabWorkArea().tab(f.viewer->LoadedPage()->GUID())->setSelected(true);
    f.viewer->NavigateToPage(f.root.path() + "/missing.pg");
    EXPECT_EQ(f.window->tabWorkArea().count(), tabs + 1);

    const QString folder = f.root.path() + "/docs";
    QDir().mkpath(folder);
    f.viewer->NavigateToPage(folder);
    // Comparing the whole list also shows that neither page file, present or missing, went to the
    // launcher.
    EXPECT_EQ(f.launched->opened, QStringList{folder});

    const QString script = f.root.path() + "/run.sh";
    {
        QFile s(script);
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
        s.write("#!/bin/sh\necho hi\n");
        s.setPermissions(s.permissions() | QFileDevice::ExeOwner);
    }
    // With the answer No neither list may grow: opened still holds just the folder from above.
    f.shown->answers = {dialogs::Answer::No};
    f.viewer->NavigateToPage(script);
    EXPECT_TRUE(f.launched->started.isEmpty());
    EXPECT_EQ(f.launched->opened.size(), 1);
    EXPECT_EQ(f.shown->messages.size(), 1u);  // the question

    // In view mode the tool does nothing.
    LinkShell g;
    // The folder lies under f.root and f is still alive, so a missing folder cannot be the reason
    // for the empty list.
    g.openLinkingTo(folder, false);
    g.viewer->ObjectCommand("btnWsEditLinked");
    EXPECT_TRUE(g.launched->opened.isEmpty());
}

TEST(LinkTargets, ARemotePageOpensNothing)
{
    LinkShell f;
    const QString folder = f.root.path() + "/docs";
    QDir().mkpath(folder);
    f.openLinkingTo(folder);
    auto remote = pw::makeRef<sheetcraft::DataProvider>();
    remote->SetRemoteFileGetPool(sheetcraft::modCreator::NewRemoteFileGetPool(QString(), QString(), QString(), 0));
    // Swapped in only after the page was opened and its text selected, so those steps still ran
    // with the provider the page came with.
    f.viewer->LoadedPage()->SetDataProvider(remote);
    f.viewer->ObjectCommand("btnWsEditLinked");
    EXPECT_TRUE(f.launched->opened.isEmpty());
}

TEST(LinkTargets, PackageItemsAreWrittenOnlyIntoThePrivateFolder)
{
    LinkShell f;
    // The link itself is not followed here; the test passes its own keys to NavigateToPage.
    f.openLinkingTo("{x}");
    // File names are appended to this path without a separator, so it has to end with one.
    const QString temp = sheetcraft::modMain::GetTempFolder();
    ASSERT_FALSE(temp.isEmpty());

    QByteArray jpeg;
    {
        QImage image(16, 12, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
    }
    // Both kinds of slash, parent folders, a colon and a control character try to break out of a
    // plain file name. The literal with \x01 is split because "b" is a hex digit and would
    // otherwise be read as part of the escape.
    const QStringList keys = {"{doc}", "{../../x}", "{a\\b}", "{a/b}", "{c:x}", QString("{a\x01" "b}"), "{..}",
                              "{planted}"};
    const QString package = f.root.path() + "/items.pgst";
    {
        const pw::Ref<sheetcraft::IDataStorage> store = sheetcraft::newQoStorage();
        ASSERT_TRUE(store->OpenIt(package));
        pw::Variant bytes = pw::Variant::fromBytes(jpeg);
        store->AddByteArray("0", bytes, sheetcraft::qoStITypeImage);
        for (const QString& key : keys) {
            // Each item's content is its own key, so a file read back tells which item it was
            // written from.
            pw::Variant text = pw::Variant::fromBytes(key.toUtf8());
            store->AddByteArray(key, text, sheetcraft::qoStITypeFile);
        }
        // The package is written out and closed before LoadStorage opens the same path below.
        store->Flush();
        store->CloseIt();
    }
    // Something else put a file of an item's name there first.
    {
        QFile planted(temp + "{planted}");
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
        planted.write("planted");
    }
    const pw::Ref<sheetcraft::DataProvider> provider = sheetcraft::uiStatic()->DataProvider();
    f.viewer->LoadedPage()->SetDataProvider(provider);
    ASSERT_TRUE(provider->LoadStorage(package));

    // A picture item by number: a new file each time.
    f.viewer->NavigateToPage("0");
    f.viewer->NavigateToPage("0");
    ASSERT_EQ(f.launched->opened.size(), 2);
    for (const QString& opened : f.launched->opened) {
        EXPECT_TRUE(opened.startsWith(temp)) << opened.toStdString();
        EXPECT_TRUE(opened.endsWith(".jpg"));
        // Decoding the file shows that the whole picture arrived, not just a name ending in
        // ".jpg".
        EXPECT_EQ(QImage(opened).size(), QSize(16, 12));
    }
    EXPECT_NE(f.launched->opened[0], f.launched->opened[1]);

    for (const QString& key : keys) {
        SCOPED_TRACE(key.toStdString());
        f.launched->opened.clear();
        f.viewer->NavigateToPage(key);
        // A key may also open nothing; the loop then has nothing to check. Whatever is opened must
        // lie directly in the temporary folder, not in a subfolder, and hold the item's bytes.
        for (const QString& opened : f.launched->opened) {
            EXPECT_EQ(QFileInfo(opened).absolutePath(), QDir(temp).absolutePath());
            QFile written(opened);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            EXPECT_EQ(written.readAll(), key.toUtf8());  // the item, never what lay there
        }
    }
    // "{doc}" is written once and the same file is reused.
    QFile::remove(temp + "{doc}");
    f.launched->opened.clear();
    f.viewer->NavigateToPage("{doc}");
    ASSERT_EQ(f.launched->opened.size(), 1);
    {
        // Marked, so that a second write would show.
        QFile mark(f.launched->opened[0]);
        // Append keeps what the item wrote; WriteOnly alone would empty the file.
        ASSERT_TRUE(mark.open(QIODevice::WriteOnly | QIODevice::Append));
        mark.write("+edited");
    }
    f.viewer->NavigateToPage("{doc}");
    ASSERT_EQ(f.launched->opened.size(), 2);
    EXPECT_EQ(f.launched->opened[1], f.launched->opened[0]);
    QFile reused(f.launched->opened[1]);
    ASSERT_TRUE(reused.open(QIODevice::ReadOnly));
    // "{doc}" comes from the item and "+edited" from the mark. A second write would have left
    // "{doc}" alone.
    EXPECT_EQ(reused.readAll(), QByteArray("{doc}+edited"));
    for (const QString& key : keys) QFile::remove(temp + sheetcraft::itemFileNameOf(key));
}

}  // namespace
}  // namespace shelltest
