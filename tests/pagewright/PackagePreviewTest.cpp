// Previewing a package from the main window, against packages written with
// the package library, and packing a start page.

#include "ChildProcess.h"
#include "ShellFixture.h"
#include "VirtualDisplay.h"

#include "pagewright/shell/DialogSeams.h"
#include "pagewright/shell/Seams.h"

#include "pagewright/media/Application.h"
#include "keelbase/core/ArrayList.h"
#include "keelbase/core/ThreadState.h"
#include "keelbase/storage/Storage.h"
#include "keelbase/serial/StreamSerializerStatic.h"
#include "sheetcraft/model/DataStorages.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/IDataStorage.h"

#include "platform/widgets/CommandBar.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>

namespace shelltest {
namespace {

using pagewright::shell::laterDialogs;

// The preview looks for the start page under this key. writePackage stores the page bytes here,
// and a package without the item opens with no message and no preview, as the "no start page" row
// expects.
const QString kStartKey = QStringLiteral("{0F23E07F-2238-4828-B322-8B159BEB9EAE}.pg");

// Takes any object, not just a page, so a test can also store a class that the page loader has to
// refuse.
QByteArray serialised(const pw::Ref<pw::Object>& root)
{
    return keelbase::staticInstance<keelbase::StreamSerializerStatic>()->Serialize2(root).toBytes();
}

// An unset optional means the item is not written at all, which differs from an item holding an
// odd value such as "maybe". The tests fill the fields by position, as in {std::nullopt, page}, so
// the order of the fields matters.
struct PackageItems {
    std::optional<QString> canNotSaveAs;
    std::optional<QByteArray> startPage;
    QString highQuality = "1";
};

// Returns the path it was given so that calls can be nested in a row or an argument. The open is
// checked with EXPECT because gtest's ASSERT macros need a function returning void.
QString writePackage(const QString& path, const PackageItems& items)
{
    const pw::Ref<sheetcraft::IDataStorage> store = sheetcraft::newQoStorage();
    EXPECT_TRUE(store->OpenIt(path));
    store->AddText("IsHighQuality", items.highQuality, sheetcraft::qoStITypeText);
    if (items.canNotSaveAs) store->AddText("CanNotSaveAs", *items.canNotSaveAs, sheetcraft::qoStITypeText);
    if (items.startPage) {
        pw::Variant bytes = pw::Variant::fromBytes(*items.startPage);
        store->AddByteArray(kStartKey, bytes, sheetcraft::qoStITypePg);
    }
    // The package has to be complete on disk when this returns: callers preview it straight away,
    // or cut the file to half its size.
    store->Flush();
    store->CloseIt();
    return path;
}

// What preview() saw while the window was up. All fields stay false if no preview opened, so the
// other two mean something only when previewShown is true.
struct Observed {
    bool previewShown = false;
    bool saveAsVisible = false;
    bool pageLoaded = false;
};

// A loaded main window with the search and pack hooks empty. The provider's path is noted after
// load() and before any preview, which is the state expectRestored() compares with.
struct PreviewShell : ShellFixture {
    QString defaultPath;
    PreviewShell()
    {
        laterDialogs() = {};
        load();
        defaultPath = sheetcraft::uiStatic()->DataProvider()->DefaultPath();
    }
    // The hooks are global and the tests' lambdas capture locals by reference, so they must be
    // cleared before the next test runs.
    ~PreviewShell() { laterDialogs() = {}; }
    // Reads the visible flag of the tool's first placement, so the tool must be placed at least
    // once. A package whose CanNotSaveAs is "True" turns it off during its preview.
    bool saveAsVisible() const { return window->Ab().placements("btnWsSaveAs").front()->data().visible; }

    // Previews the package; while the preview runs, notes what it shows,
    // runs during(), then closes it with its exit tool.
    Observed preview(const QString& path, const std::function<void()>& during = {})
    {
        Observed seen;
        // PreviewPackage returns only when the preview is over, so everything done during it has
        // to come from this timer. For a refused package the window never appears, the ticks do
        // nothing, and the timer ends with this function.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            frmPageViewer* shown = window->PackagePreviewWindow();
            // The window can exist before its page has loaded; the next tick, 10 ms later, tries
            // again.
            if (!shown || !shown->loadComplete()) return;
            // Stopped before the rest, so that a tick arriving in a nested event loop cannot run
            // this body a second time.
            poll.stop();
            seen.previewShown = true;
            seen.pageLoaded = shown->LoadedPage() != nullptr;
            seen.saveAsVisible = saveAsVisible();
            if (during) during();
            // Closes the preview and so lets PreviewPackage return; without it the test would
            // hang.
            window->OnToolClick("btnPPExitPrelay");
        });
        poll.start();
        window->PreviewPackage(path);
        return seen;
    }
    // Call this after a preview has ended or been refused: the provider must have its old path and
    // no storage, and the main window must have no preview.
    void expectRestored()
    {
        const pw::Ref<sheetcraft::DataProvider> provider = sheetcraft::uiStatic()->DataProvider();
        EXPECT_EQ(provider->DefaultPath(), defaultPath);
        EXPECT_EQ(provider->Storage(), nullptr);
        EXPECT_EQ(window->PackagePreviewWindow(), nullptr);
        // Lets queued closing work finish first. The loop then looks through all top-level
        // widgets, since a viewer could outlive the main window's pointer to it.
        QApplication::processEvents();
        for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<frmPageViewer*>(w), nullptr);
    }
};

// Packages end in one of three ways: a preview, the message about a damaged file, or nothing at
// all when only the start page is absent. Whichever it is, the provider and the save-as tool must
// be as they were before.
TEST(PackagePreview, EachPackageEndsWithTheProviderBackAndNoPreviewLeft)
{
    const QString corrupt = "所选择的文件已损坏，或是格式不正确！预演失败！";
    const QByteArray page = serialised(ShellFixture::page("Start"));
    // 512 bytes drawn anew on each run, each from 0 to 255 because bounded() excludes its limit.
    // They go under the start key of a well-formed package, so it is the page bytes that fail, not
    // the package.
    const QByteArray random = [] {
        QByteArray b(512, '\0');
        for (char& c : b) c = char(QRandomGenerator::global()->bounded(256));
        return b;
    }();
    // The program's own state, a class no page may hold.
    const auto otherClass = pw::makeRef<pagewright::Application>();
    // make is a function because its folder belongs to the shell that the loop creates for the
    // row. Of the CanNotSaveAs rows, only "True" hides the tool; an absent value and "maybe" leave
    // it visible.
    const struct {
        const char* name;
        std::function<QString(const QString& folder)> make;
        QStringList messages;
        bool previewShown;
        bool saveAsDuring;
    } rows[] = {
        {"not a package",
         [](const QString& folder) {
             QFile f(folder + "/notes.pgst");
             f.open(QIODevice::WriteOnly);
             f.write("plain text");
             // The file is flushed and closed when f goes out of scope here, before the preview
             // opens it.
             return f.fileName();
         },
         {corrupt}, false, true},
        {"a cut package",
         [&](const QString& folder) {
             const QString path = writePackage(folder + "/cut.pgst", {std::nullopt, page});
             QFile f(path);
             // ReadWrite keeps the content, where WriteOnly alone would empty the file. The resize
             // then leaves the first half: 3000 bytes would become 1500.
             f.open(QIODevice::ReadWrite);
             f.resize(f.size() / 2);
             return path;
         },
         {corrupt}, false, true},
        {"a package with a password",
         [](const QString& folder) {
             const QString path = folder + "/locked.pgst";
             // Uses the storage class directly because writePackage sets no password. This package
             // has no start page either, but the expected message sets it apart from the "no start
             // page" row, which shows none.
             auto storage = pw::makeRef<keelbase::Storage>();
             storage->OpenIt(path);
             storage->Letpassword("secret");
             storage->Flush();
             storage->CloseIt();
             return path;
         },
         {corrupt}, false, true},
        {"CanNotSaveAs True", [&](const QString& folder) { return writePackage(folder + "/a.pgst", {"True", page}); },
         {}, true, false},
        {"no CanNotSaveAs", [&](const QString& folder) { return writePackage(folder + "/b.pgst", {std::nullopt, page}); },
         {}, true, true},
        {"CanNotSaveAs maybe", [&](const QString& folder) { return writePackage(folder + "/c.pgst", {"maybe", page}); },
         {}, true, true},
        {"no start page", [&](const QString& folder) { return writePackage(folder + "/d.pgst", {"True", std::nullopt}); },
         {}, false, true},
        {"random start-page bytes",
         [&](const QString& folder) { return writePackage(folder + "/e.pgst", {std::nullopt, random}); }, {corrupt},
         false, true},
        {"a class outside the allow-list",
         [&](const QString& folder) { return writePackage(folder + "/f.pgst", {std::nullopt, serialised(otherClass)}); },
         {corrupt}, false, true},
        {"a start page cut in half",
         [&](const QString& folder) { return writePackage(folder + "/g.pgst", {std::nullopt, page.left(page.size() / 2)}); },
         {corrupt}, false, true},
    };
    // A new shell for each row, so neither messages nor a changed provider can carry over to the
    // next one.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PreviewShell f;
        const QString path = row.make(f.root.path());
        const Observed seen = f.preview(path);
        QStringList messages;
        for (const MessageShown& m : f.shown->messages) messages << m.text;
        EXPECT_EQ(messages, row.messages);
        EXPECT_EQ(seen.previewShown, row.previewShown);
        // Where no preview is expected, the row's saveAsDuring is not compared with anything.
        if (row.previewShown) {
            EXPECT_TRUE(seen.pageLoaded);
            EXPECT_EQ(seen.saveAsVisible, row.saveAsDuring);
        }
        // Checked for every row: a tool hidden by "True" must be back once the preview has closed.
        EXPECT_TRUE(f.saveAsVisible());
        f.expectRestored();
    }
}

// The password here belongs to the start page, not to the package. One wrong answer ends the
// attempt with a message and no second question.
TEST(PackagePreview, APasswordAsksOnceAndARefusalRestoresTheProvider)
{
    PreviewShell f;
    const QByteArray locked = serialised(ShellFixture::page("Locked", "Secret"));
    const QString path = writePackage(f.root.path() + "/locked.pgst", {std::nullopt, locked});
    f.shown->inputAnswers = {QStringLiteral("nope")};
    EXPECT_FALSE(f.preview(path).previewShown);
    ASSERT_EQ(f.shown->messages.size(), 1u);
    EXPECT_EQ(f.shown->messages[0].text, "密码不正确，拒绝访问！");
    f.expectRestored();

    // The page was made with "Secret", so this answer also shows that letter case does not count.
    f.shown->inputAnswers = {QStringLiteral("SECRET")};
    EXPECT_TRUE(f.preview(path).previewShown);
    // Two previews and two questions in total: one for the refusal, one for the success.
    EXPECT_EQ(f.shown->inputs.size(), 2u);
    EXPECT_TRUE(f.shown->inputs[1].masked);
    f.expectRestored();
}

// The second package is handed over from inside the first one's preview. It must be dropped
// silently, with the same window still up, and the search tool must then act on that window.
TEST(PackagePreview, AHandedOverPackageDuringAPreviewIsIgnoredAndToolsReachThePreview)
{
    PreviewShell f;
    const QByteArray page = serialised(ShellFixture::page("Start"));
    const QString first = writePackage(f.root.path() + "/one.pgst", {std::nullopt, page});
    const QString second = writePackage(f.root.path() + "/two.pgst", {std::nullopt, page});
    int searches = 0;
    laterDialogs().search = [&](const pagewright::shell::SearchRequest& r) {
        ++searches;
        // Compared while the preview is running; after it has closed, PackagePreviewWindow() is
        // null.
        EXPECT_EQ(r.window, f.window->PackagePreviewWindow());
    };
    frmPageViewer* during = nullptr;
    const Observed seen = f.preview(first, [&] {
        during = f.window->PackagePreviewWindow();
        f.window->handOver(second);
        EXPECT_EQ(f.window->PackagePreviewWindow(), during);
        f.window->OnToolClick("btnPPSearch");
    });
    EXPECT_TRUE(seen.previewShown);
    EXPECT_EQ(searches, 1);
    EXPECT_TRUE(f.shown->messages.empty());
    f.expectRestored();
}

// The search tools of a preview: none, tags of the page, and the history
// shown without a search.
TEST(PackagePreview, TheSearchToolsPassTheirKinds)
{
    PreviewShell f;
    const QString path = writePackage(f.root.path() + "/one.pgst", {std::nullopt, serialised(ShellFixture::page("Start"))});
    QStringList asked;
    // Kept outside the hook so that the list can still be counted after the preview has closed.
    pw::Ref<keelbase::ArrayList> history;
    laterDialogs().search = [&](const pagewright::shell::SearchRequest& r) {
        // Joins kind, title and whether a list came along. An empty title leaves two spaces, hence
        // "-1  none" for the plain search.
        asked << QStringLiteral("%1 %2 %3").arg(r.kind).arg(r.title).arg(r.list ? "list" : "none");
        if (r.list) history = r.list;
    };
    const Observed seen = f.preview(path, [&] {
        for (const char* tool : {"btnPPSearch", "btnPPSearchTags", "btnPPHistory"}) f.window->OnToolClick(tool);
    });
    EXPECT_TRUE(seen.previewShown);
    EXPECT_EQ(asked, (QStringList{"-1  none", "0 Tag 匹配结果 none", "-1 历史 list"}));
    ASSERT_TRUE(history);
    EXPECT_GE(history->Count(), 1);
}

TEST(PackagePreview, TheChooserAndPacking)
{
    PreviewShell f;
    // An empty result stands for a cancelled chooser, so the click returns with no preview to
    // close.
    f.shown->openResult = {};
    f.window->OnToolClick("btnFPreplay");
    ASSERT_EQ(f.shown->opens.size(), 1u);
    EXPECT_EQ(f.shown->opens[0].title, "选择打包文件");
    EXPECT_EQ(f.shown->opens[0].filter, "打包文档|*.pgst;*.pgst2");
    EXPECT_EQ(f.shown->opens[0].view, dialogs::FileView::Thumbnails);
    const QString before = pagewright::shell::values().lastFileFolder;

    QStringList packed;
    // Starts as true, so the later EXPECT_FALSE holds only if the pack hook ran and found the
    // window disabled.
    bool enabledDuring = true;
    QString answer;
    // The returned text is the outcome: empty means success and gives "打包完毕", and any other text
    // is shown to the user as it is.
    laterDialogs().pack = [&](const QString& start, const QString& target, bool allow) {
        packed << start + " -> " + QFileInfo(target).fileName() + (allow ? " True" : " False");
        enabledDuring = f.window->isEnabled();
        return answer;
    };
    f.shown->saveResult.file = f.root.path() + "/out.pgst";
    f.window->mFolderView_CompileFile("/start.pg");
    ASSERT_EQ(f.shown->saves.size(), 1u);
    EXPECT_EQ(f.shown->saves[0].title, "请选择打包文件存放路径");
    EXPECT_EQ(f.shown->saves[0].filter, "打包文档|*.pgst");
    EXPECT_EQ(packed, QStringList{"/start.pg -> out.pgst True"});
    EXPECT_FALSE(enabledDuring);
    EXPECT_TRUE(f.window->isEnabled());
    ASSERT_EQ(f.shown->messages.size(), 1u);
    EXPECT_EQ(f.shown->messages[0].text, "打包完毕");
    answer = "磁盘已满";
    f.window->mFolderView_CompileFile("/start.pg");
    EXPECT_EQ(f.shown->messages.back().text, "磁盘已满");
    EXPECT_EQ(f.shown->messages.back().title, "提示");
    // Both packings chose a target in the test's folder, yet the remembered folder must not follow
    // it.
    EXPECT_EQ(pagewright::shell::values().lastFileFolder, before);

    // An empty file name stands for a cancelled save chooser: the hook is not called, so packed
    // stays at the two earlier entries.
    f.shown->saveResult.file.clear();
    f.window->mFolderView_CompileFile("/start.pg");
    EXPECT_EQ(packed.size(), 2);
}

// The name the packing chooser's user types, against the files already in
// the folder: the pair's extension is appended to a name without it, and
// the question is about the final name.
TEST(PackagePreview, ThePackingChoosersExtensionRule)
{
    // typed holds several names because answering No brings the chooser back. In "No, then another
    // name", "out" becomes "out.pgst", which exists; after No, "other" becomes "other.pgst" and is
    // packed. When no name follows the No, nothing is packed.
    struct Row {
        const char* label;
        QStringList existing;
        QStringList typed;
        std::vector<dialogs::Answer> answers;
        QString question;  // the file asked about; empty: none
        QString packed;    // empty: nothing packed
    } rows[] = {
        {"no extension", {}, {"out"}, {}, {}, "out.pgst"},
        {"with the extension", {}, {"out.pgst"}, {}, {}, "out.pgst"},
        {"the extension in capitals", {}, {"OUT.PGST"}, {}, {}, "OUT.PGST"},
        {"another extension", {}, {"out.tar"}, {}, {}, "out.tar.pgst"},
        {"only the typed name exists", {"out"}, {"out"}, {}, {}, "out.pgst"},
        {"final name exists, Yes", {"out.pgst"}, {"out"}, {dialogs::Answer::Yes}, "out.pgst", "out.pgst"},
        {"final name exists, No", {"out.pgst"}, {"out"}, {dialogs::Answer::No}, "out.pgst", {}},
        {"No, then another name", {"out.pgst"}, {"out", "other"}, {dialogs::Answer::No}, "out.pgst", "other.pgst"},
        {"typed with the extension, exists, Yes",
         {"out.pgst"},
         {"out.pgst"},
         {dialogs::Answer::Yes},
         "out.pgst",
         "out.pgst"},
    };
    // One shell serves all rows, so each row gets its own folder, and the messages and packed
    // targets are cleared before each run.
    PreviewShell f;
    QStringList packed;
    laterDialogs().pack = [&](const QString&, const QString& target, bool) {
        packed << target;
        return QString();
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        const QString folder = f.root.path() + QStringLiteral("/pack%1/").arg(n++);
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QString& name : r.existing) {
            QFile file(folder + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("old");
        }
        for (const QString& name : r.typed) f.shown->typedNames.push_back(folder + name);
        f.shown->answers.assign(r.answers.begin(), r.answers.end());
        f.shown->messages.clear();
        packed.clear();

        f.window->mFolderView_CompileFile("/start.pg");

        // Joining also checks the count, since a second packing would add a comma and another
        // path.
        EXPECT_EQ(packed.join(u','), r.packed.isEmpty() ? QString() : folder + r.packed);
        QStringList shown;
        for (const MessageShown& m : f.shown->messages) shown << m.text;
        QStringList expected;
        // The question names the final file without its folder. With "out" on disk and "out" typed
        // there is no question, because "out.pgst" is still free.
        if (!r.question.isEmpty()) expected << r.question + QStringLiteral(" 已存在。\n要替换它吗？");
        if (!r.packed.isEmpty()) expected << QStringLiteral("打包完毕");
        EXPECT_EQ(shown.join(u'|'), expected.join(u'|'));
        if (!r.question.isEmpty()) {
            EXPECT_EQ(f.shown->messages.front().buttons, dialogs::Buttons::YesNo);
            EXPECT_EQ(f.shown->messages.front().title, QStringLiteral("请选择打包文件存放路径"));
        }
        // Every scripted name and answer must be used up. A leftover means the chooser asked less
        // often than expected, and it would also spill into the next row.
        EXPECT_TRUE(f.shown->typedNames.empty());
        EXPECT_TRUE(f.shown->answers.empty());
        // Holds after a Yes as well: replacing the file is left to the packing, and the hook here
        // writes nothing.
        for (const QString& name : r.existing) {
            QFile file(folder + name);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QByteArray("old")) << "the chooser itself writes nothing";
        }
    }
}

// A preview of an 800 × 600 page on a 1024 × 768 screen that lists that
// mode: the program's own window switches the display, and closing it puts
// the desktop's mode back. The program runs on a virtual X server with
// RandR, in a child (one process has one Qt platform).
TEST(PackagePreview, ClosingThePreviewPutsTheDisplayModeBack)
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        GTEST_SKIP() << "Xvfb is not installed (tools/setup-debian.sh installs it)";
    // The plain fixture is enough: it supplies the folder and the page, while the preview itself
    // runs in the child.
    ShellFixture f;
    const QString package = writePackage(f.root.path() + "/big.pgst",
                                         {.startPage = serialised(ShellFixture::page("Big", {}, 800, 600))});
    winlibtest::VirtualDisplay display(24, QStringLiteral("1024x768"));
    ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not start";
    winlibtest::RandrPeer randr(display.name());
    if (!randr.ready()) GTEST_SKIP() << "this X server has no RandR 1.2 output to add modes to";
    // The mode has to be listed before the child starts, as the preview can switch only to a mode
    // the screen offers.
    ASSERT_TRUE(randr.addMode(800, 600, 60));

    // Private runtime and config folders keep the child apart from the user's own session and
    // settings. They must live until the child has ended.
    QTemporaryDir runtime(QDir::tempPath() + "/pwrt-XXXXXX"), config;
    winlibtest::ChildProcess child(QStringLiteral(SHELL_CHILD_PATH),
                                   {"preplay", package, "-platform", "xcb", "-display", display.name()},
                                   {"DISPLAY=" + display.name(), "XDG_RUNTIME_DIR=" + runtime.path(),
                                    "XDG_CONFIG_HOME=" + config.path(), "ASAN_OPTIONS=detect_leaks=0"});
    const int status = child.wait();
    // Tells a normal exit from death by a signal, and shows the child's error output if it
    // crashed.
    ASSERT_TRUE(WIFEXITED(status)) << child.standardError().toStdString();
    EXPECT_EQ(child.standardOutput().toStdString(), "shown 800x600\nclosed 1024x768\n")
        << child.standardError().toStdString();
    // Asks the display itself once the child has ended, so the result does not rest on the child's
    // own report alone.
    EXPECT_EQ(randr.shown(), "1024x768");
}

}  // namespace
}  // namespace shelltest
