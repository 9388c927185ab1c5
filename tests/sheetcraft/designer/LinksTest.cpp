/*
 * Clicks links on shown pages and checks where they lead: the page loaded, the list of pages to go
 * back to, the host's events, the dialogs and the launcher. The fixture shows a page with an empty
 * log, either from a file or from memory, and clickOn then aims at a link by name. A followed page
 * link adds an entry "address|{object}|left|top", which a back link takes off the list and reads.
 * Targets come from local files, from items of a package and from a fake remote store, the last
 * through a fixture derived from the first.
 */
#include "DesignerPages.h"
#include "TestHost.h"

#include "sheetcraft/model/RemoteFileGet.h"
#include "sheetcraft/model/modCreator.h"
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/IDataStorage.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/pPropChanges.h"

#include "../FakeFileStore.h"
#include "GuiApp.h"
#include "MessageDriver.h"
#include "ScriptedServices.h"
#include "TestFiles.h"
#include "TestSupport.h"

#include "keelbase/core/ArrayList.h"
#include "keelbase/core/ThreadState.h"
#include "keelbase/serial/StreamSerializerStatic.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "platform/graphics/HandleTable.h"
#include "platform/window/Messages.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace designertest;
using Mouse = testsupport::MessageDriver::Button;
using Answer = testsupport::ScriptedDialogService::Answer;

namespace {

// Items of a package by key, with their types; writes record their names.
class LinkedItems : public IDataStorage {
public:
    // An unknown key gives empty bytes rather than an error.
    pw::Variant GetItemBytes(const pw::Variant& index) override
    {
        return pw::Variant::fromBytes(items.value(index.toString()));
    }
    // A key without an entry has type 0, as item "8" does in the test of package items.
    int32_t GetItemType(const pw::Variant& index) override { return types.value(index.toString()); }
    bool SaveItemToFile(const pw::Variant& index, const QString& sFile) override
    {
        // The path is noted before the lookup, so an empty list proves that no write was even
        // tried.
        written << sFile;
        if (!items.contains(index.toString())) return false;
        testsupport::writeFileBytes(sFile, items.value(index.toString()));
        return true;
    }
    QMap<QString, QByteArray> items;
    QMap<QString, int32_t> types;
    QStringList written;
};

// Gives the bytes a package would hold for this object, or an empty array when serializing yields
// no byte array.
QByteArray pageItemBytesOf(const pw::Ref<pw::Object>& root)
{
    const pw::Variant v = keelbase::staticInstance<keelbase::StreamSerializerStatic>()->Serialize2(root);
    return v.isByteArray() ? v.toBytes() : QByteArray();
}

struct Linked {
    QString name;
    int32_t action;
    QString target;
};

// A page as wide as the host's client beside its vertical bar and taller
// than the host, so it scrolls down only, with a hot area per link, named
// as given, side by side.
pw::Ref<Page> linkPage(const QString& caption, std::initializer_list<Linked> links, const QString& password = {},
                       QSize size = {1007, 1000})
{
    auto page = emptyPage(caption, size.width(), size.height());
    page->LetPassWord(password);
    // Each area is 100 wide and the next starts 120 further on, so six links reach from 10 to 710,
    // within the default width of 1007. On the 300 wide pages of the long runs two links end at
    // 230.
    int32_t left = 10;
    for (const Linked& l : links) {
        auto hot = hotAreaObject(l.name, left, 60, 100, 50);
        hot->SetSuperLink(modCreator::NewSuperLink(l.action, l.target));
        page->Children()->Add(hot);
        left += 120;
    }
    return page;
}

struct LinkFixture : ::testing::Test {
    testsupport::ScopedGuiApp app;
    testsupport::MessageDriver driver;
    testsupport::ScopedScriptedServices services;
    QTemporaryDir dir;
    // Must stay above ui: members are initialised in the order of declaration, whatever the
    // constructor's list says, and ui is made with this host.
    pw::Ref<TestHost> host;
    pw::Ref<UI> ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, {}));
    QStringList log;

    explicit LinkFixture(QSize hostSize = {1024, 768})
        : host(TestHost::onFakeWindow(hostSize.width(), hostSize.height()))
    {
        // Only four events are logged, the two of navigation and the two that go to the host, so
        // an empty log means that none of them came.
        ui->eventSource().connect([this](const QString& event, pw::Args& args) {
            if (event != QLatin1String("BeforeNavigate") && event != QLatin1String("NavigateComplete") &&
                event != QLatin1String("LaunchALink") && event != QLatin1String("LaunchATag"))
                return;
            QStringList shown;
            for (const pw::Variant& a : args) {
                if (!a.isObject()) {
                    // A page is shown by its caption, so this cast has to come before the general
                    // one below, which would log a name.
                    shown << a.toString();
                } else if (const auto page = pw::refCast<Page>(a.toObject())) {
                    shown << page->Caption();
                } else {
                    const auto w = pw::refCast<IWSObject>(a.toObject());
                    shown << (w ? w->Name() : QStringLiteral("object"));
                }
            }
            log << QStringLiteral("%1(%2)").arg(event, shown.join(u','));
        });
    }
    // Closes the designer while the log and the scripted services still exist.
    ~LinkFixture() override { ui->Destroy(); }

    QString path(const QString& name) { return dir.filePath(name); }
    QString write(const QString& name, const pw::Ref<Page>& page)
    {
        modCreator::writePageFile(path(name), page);
        return path(name);
    }
    void settle()
    {
        driver.rest(20);
        driver.rest(20);
    }
    void open(const QString& file)
    {
        // Navigate reads the page from its file, so the page knows its address and a later back
        // entry can name it. The other helper, show, hands over a page built in memory.
        ui->Navigate(pw::Variant(file), qoView);
        settle();
        log.clear();
    }
    void show(const pw::Ref<Page>& page, bool preplay = false)
    {
        ui->LoadPage(page, qoView, preplay, {}, -1, -1);
        settle();
        log.clear();
    }
    pw::Ref<layerdeck::qoLayer> layerOf(const QString& name)
    {
        return modUnDoReDoFuncs::FindLayerByName(ui->WorkSpaceObject()->Layer(), QStringLiteral("{%1}").arg(name));
    }
    void clickOn(const QString& name)
    {
        const auto layer = layerOf(name);
        // A failed assertion leaves just this helper. The test is marked as failed, but the caller
        // goes on with its next line.
        ASSERT_TRUE(layer) << name.toStdString();
        const auto area = ui->WorkSpaceObject()->WorkArea();
        const pw::Variant ws(int32_t(1));
        // The scroll position is taken off to get client coordinates: with the area scrolled down
        // to 40, a link whose middle is at 85 is clicked at 45.
        const QPoint at(layer->left(ws) + layer->Width() / 2 - area->LeftPos(),
                        layer->Top(ws) + layer->Height() / 2 - area->TopPos());
        driver.move(*host->window(), at);
        driver.click(*host->window(), Mouse::Left, at);
        settle();
    }
    // The designer has no page after Destroy, which gives an empty caption.
    QString shown() { return ui->Page() ? ui->Page()->Caption() : QString(); }
    // Entries run from the oldest to the newest; a back link takes the last.
    QStringList backList()
    {
        QStringList out;
        const auto list = ui->LastPageUrls();
        for (int32_t i = 0; i < list->Count(); ++i) out << list->Item(i).toString();
        return out;
    }
    QString selected()
    {
        const auto first = ui->WorkSpaceObject()->FirstSelect();
        return first ? first->Name() : QString();
    }
};

// Long runs of links use a small window and small pages: what they test is
// the bookkeeping, not the painting. A suite of their own, so that ctest runs
// them (most of this file's time) beside the rest.
struct LinkRuns : LinkFixture {
    LinkRuns() : LinkFixture({320, 240}) {}
};

}  // namespace

// --- The host's actions and tags ---------------------------------------------------

TEST_F(LinkFixture, CloseNewPageAndPreviewGoToTheHost)
{
    show(linkPage("A", {{"X", qoSLAClose, {}}, {"Y", qoSLANewPage, {}}, {"Z", qoSLAPreplay, {}}}));
    clickOn("X");
    clickOn("Y");
    driver.holdKey(pw::window::VK_CONTROL, true);
    clickOn("Z");
    driver.holdKey(pw::window::VK_CONTROL, false);
    // The first number is the key state, 0 for none and 2 for Ctrl, and the number after the name
    // is the link's action. The empty last field is the target, which these links lack.
    EXPECT_EQ(log.join(" | "), "LaunchALink(0,X,3,) | LaunchALink(0,Y,4,) | LaunchALink(2,Z,5,)") << log.join(" | ").toStdString();
}

TEST_F(LinkFixture, ATagTextInAPreviewGoesToTheHostAndIsFollowedOnlyInOrdinaryViewMode)
{
    const QString next = write("next.pg", emptyPage("Next"));
    // Builds a new page at each call, since the test loads it three times in different modes.
    const auto tagged = [&] {
        auto page = emptyPage("A", 800, 1000);
        auto tag = textObject("T", 10, 60, 100, 40);
        tag->LetText(QStringLiteral("the tag"));
        tag->LetIsTag(true);
        tag->SetSuperLink(modCreator::NewSuperLink(qoSLALaunchAFile, next));
        page->Children()->Add(tag);
        return page;
    };
    show(tagged(), true);
    clickOn("T");
    // In a preview the tag's text goes to the host in place of the link's target, and the page
    // stays.
    EXPECT_EQ(log.join(" | "), "LaunchATag(T,the tag)");
    EXPECT_EQ(shown(), "A");

    show(tagged(), false);
    clickOn("T");
    EXPECT_EQ(shown(), "Next");

    ui->LoadPage(tagged(), qoEdit, false, {}, -1, -1);
    settle();
    clickOn("T");
    EXPECT_EQ(shown(), "A");  // in edit mode a link only gets its click
    // The one entry comes from the link followed in ordinary view mode; the clicks in the preview
    // and in edit mode added none.
    EXPECT_TRUE(backList().size() == 1);
}

// --- Forward, password and back ------------------------------------------------------

TEST_F(LinkFixture, AForwardLinkLogsTheBackEntryBeforeAskingAndAWrongAnswerKeepsThePage)
{
    const QString c = write("c.pg", linkPage("C", {}, QStringLiteral("Secret")));
    const QString a = write("a.pg", linkPage("A", {{"G", qoSLALaunchAFile, c}}));
    open(a);
    // A scroll position other than 0 shows up in the back entry as its last field.
    ui->WorkSpaceObject()->WorkArea()->LetPos(0, 40);
    const pw::Ref<Page> before = ui->Page();
    QStringList listWhenAsked;
    // Keeps the list as it was at the first question. The second turn of the loop asks again, when
    // a second entry is already there.
    services.dialogs->whenAsked = [&] {
        if (listWhenAsked.isEmpty()) listWhenAsked = backList();
    };

    // The second turn supplies no answer at all, which is refused with the same message as a wrong
    // one.
    for (const std::optional<QString>& answer : {std::optional<QString>(QStringLiteral("wrong")),
                                                std::optional<QString>()}) {
        services.dialogs->typed = {answer};
        // Boxes and inputs pile up over the clicks, so both are emptied for the counts of one
        // below.
        services.dialogs->boxes.clear();
        services.dialogs->inputs.clear();
        clickOn("G");
        ASSERT_EQ(services.dialogs->inputs.size(), 1u);
        const auto& input = services.dialogs->inputs[0];
        EXPECT_EQ(input.prompt, QStringLiteral("该页面需要密码才能访问，请输入密码"));
        EXPECT_EQ(input.title, QStringLiteral("输入密码"));
        EXPECT_TRUE(input.text.isEmpty());
        EXPECT_TRUE(input.masked);
        ASSERT_EQ(services.dialogs->boxes.size(), 1u);
        EXPECT_EQ(services.dialogs->boxes[0].text, QStringLiteral("密码不正确，拒绝访问！"));
        EXPECT_EQ(services.dialogs->boxes[0].title, QStringLiteral("警告"));
        EXPECT_EQ(services.dialogs->boxes[0].icon, pw::window::dialogs::Icon::Critical);
        EXPECT_EQ(services.dialogs->boxes[0].buttons, pw::window::dialogs::Buttons::Ok);
        EXPECT_EQ(ui->Page(), before);
        EXPECT_TRUE(log.isEmpty()) << log.join(" | ").toStdString();  // no BeforeNavigate
        EXPECT_TRUE(host->window()->enabled());
    }
    EXPECT_EQ(listWhenAsked, QStringList{a + "|{G}|0|40"});
    // A refused password doesn't take the entry back, so two attempts leave two equal entries.
    EXPECT_EQ(backList(), (QStringList{a + "|{G}|0|40", a + "|{G}|0|40"}));
}

TEST_F(LinkFixture, TheRightAnswerInAnotherCaseLoadsThePageWhichKeepsItsPasswordAndIsMarkedUnlocked)
{
    const QString c = write("c.pg", linkPage("C", {}, QStringLiteral("Secret")));
    const QString a = write("a.pg", linkPage("A", {{"G", qoSLALaunchAFile, c}}));
    // Loaded as a preview so that the checks below can show that the followed link keeps both the
    // mode and the preview flag.
    ui->LoadPage(modCreator::ReadPageFile(a, false, pw::Variant::missing()), qoView, true, {}, -1, -1);
    settle();
    // Letter case doesn't count: this is accepted for "Secret".
    services.dialogs->typed = {QStringLiteral("sECRET")};
    clickOn("G");
    ASSERT_EQ(shown(), "C");
    EXPECT_EQ(ui->EditMode(), qoView);
    EXPECT_TRUE(ui->IsPreplay());
    EXPECT_EQ(ui->Page()->PassWord(), QStringLiteral("Secret"));
    EXPECT_TRUE(ui->Page()->IsUnlocked());
    EXPECT_TRUE(services.dialogs->boxes.empty());
    // The unlocked mark belongs to the page in the designer; the same file read again comes out
    // locked.
    EXPECT_FALSE(modCreator::ReadPageFile(c, false, pw::Variant::missing())->IsUnlocked());

    // Another forward link to the same file reads it anew and asks again.
    ui->LoadPage(modCreator::ReadPageFile(a, false, pw::Variant::missing()), qoView, false, {}, -1, -1);
    settle();
    services.dialogs->typed = {QStringLiteral("secret")};
    clickOn("G");
    // The count covers both visits, as the inputs weren't cleared in between.
    EXPECT_EQ(services.dialogs->inputs.size(), 2u);
    EXPECT_EQ(shown(), "C");
}

TEST_F(LinkFixture, BackLinksReturnThroughThePagesWithoutAskingAndRestoreSelectionAndScroll)
{
    const QString c = path("c.pg"), b = path("B.PG"), a = path("a.pg");
    write("c.pg", linkPage("C", {{"K", qoSLAPrev, {}}}, QStringLiteral("pw")));
    write("B.PG", linkPage("B", {{"K", qoSLAPrev, {}}, {"H", qoSLALaunchAFile, c}}, QStringLiteral("pw")));
    write("a.pg", linkPage("A", {{"G", qoSLALaunchAFile, b}}));
    open(a);
    ui->WorkSpaceObject()->WorkArea()->LetPos(0, 40);
    // Two answers for the two forward links. The ways back use none, so the count of inputs is
    // still 2 at the end.
    services.dialogs->typed = {QStringLiteral("pw"), QStringLiteral("pw")};
    clickOn("G");  // "B.PG": a page link too
    ASSERT_EQ(shown(), "B");
    clickOn("H");
    ASSERT_EQ(shown(), "C");
    // Each entry names the page that was left and the link clicked on it. Going back takes the
    // last one: from C the "{H}" entry leads to B with H selected, and then the "{G}" entry leads
    // to A, scrolled to 40 again.
    EXPECT_EQ(backList(), (QStringList{a + "|{G}|0|40", b + "|{H}|0|0"}));

    clickOn("K");
    EXPECT_EQ(shown(), "B");
    EXPECT_EQ(selected(), "{H}");
    EXPECT_EQ(backList(), QStringList{a + "|{G}|0|40"});
    clickOn("K");
    EXPECT_EQ(shown(), "A");
    EXPECT_EQ(selected(), "{G}");
    EXPECT_EQ(ui->WorkSpaceObject()->WorkArea()->TopPos(), 40);
    EXPECT_TRUE(backList().isEmpty());
    EXPECT_EQ(services.dialogs->inputs.size(), 2u);  // forward only

    show(linkPage("D", {{"K", qoSLAPrev, {}}}));
    clickOn("K");  // an empty list
    EXPECT_EQ(shown(), "D");
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(LinkFixture, BackEntriesThatAreShortOrHoldNoNumbersBehaveAsTheirFieldsAllow)
{
    // H has no action of its own; it is there so that the entries' "{H}" names a layer of the
    // page.
    const QString b = write("b.pg", linkPage("B", {{"H", qoSLANone, {}}}));
    struct Case {
        QString entry;
        bool loads;
        int32_t top;
    } cases[] = {
        {b + "|{H}", false, 0},                         // fewer than four fields: removed, nothing else
        {b + "|{H}|abc|abc", true, 0},                  // no numbers: no scroll
        {b + "|{H}|0|99999999999", true, 0},            // past 32 bits: no scroll
        {b + "|{H}|0|100.5", true, 100},                // half to even
        {b + "|{H}|0|101.5", true, 102},
        {path("gone.pg") + "|{H}|0|0", false, 0},       // the page is gone: the entry still goes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        // Starts from page A each time, since a case before may have ended on B, and puts one raw
        // entry in place of the list.
        show(linkPage("A", {{"K", qoSLAPrev, {}}}));
        ui->LastPageUrls()->Clear();
        ui->LastPageUrls()->Add(pw::Variant(c.entry));
        clickOn("K");
        EXPECT_EQ(shown(), c.loads ? "B" : "A");
        // The entry is used up in every case, whether or not a page came of it.
        EXPECT_TRUE(backList().isEmpty());
        if (c.loads) {
            EXPECT_EQ(ui->WorkSpaceObject()->WorkArea()->TopPos(), c.top);
        }
        EXPECT_TRUE(host->window()->enabled());
    }
}

// --- Sources ---------------------------------------------------------------------------

TEST_F(LinkFixture, InAPackageAPageLinkReadsTheItemAndKeepsTheProvider)
{
    auto store = pw::makeRef<LinkedItems>();
    auto provider = pw::makeRef<DataProvider>();
    provider->useOpenedStorage(store);
    store->items.insert("{next}.pg", pageItemBytesOf(linkPage("Next", {})));
    // The first 40 bytes of a good item, so it begins well and breaks off.
    store->items.insert("damaged.pg", pageItemBytesOf(linkPage("Next", {})).left(40));
    // A sound item whose root is a text rather than a page.
    store->items.insert("text.pg", pageItemBytesOf(textObject("T")));
    {
        // A page whose group holds the page's own list: a cycle.
        auto cyclic = emptyPage("Cycle");
        auto group = groupObject("G");
        cyclic->Children()->Add(group);
        // The page's list holds the group and the group now holds that list, so a reader that
        // simply went down the children would never end.
        group->WsObject()->SetChildren(cyclic->Children());
        store->items.insert("cycle.pg", pageItemBytesOf(cyclic));
        group->WsObject()->SetChildren(pw::makeRef<WsObjects>());  // the test's own cycle, broken
        // A page naming a class off the allow-list.
        auto foreign = emptyPage("Foreign");
        foreign->Children()->Add(hotAreaObject("E"));
        QByteArray bytes = pageItemBytesOf(foreign);
        // If the bytes didn't contain the class name, the replacement below would change nothing.
        // The new name has the same length, so the layout of the item stays intact and the name is
        // all that differs.
        ASSERT_TRUE(bytes.contains("Sheetcraft.HotArea"));
        store->items.insert("foreign.pg", bytes.replace("Sheetcraft.HotArea", "Sheetcraft.HotAreb"));
    }
    auto page = linkPage("A", {{"N", qoSLALaunchAFile, "{next}.pg"}, {"D", qoSLALaunchAFile, "damaged.pg"},
                               {"T", qoSLALaunchAFile, "text.pg"}, {"M", qoSLALaunchAFile, "missing.pg"},
                               {"C", qoSLALaunchAFile, "cycle.pg"}, {"F", qoSLALaunchAFile, "foreign.pg"}});
    // The provider is what makes the links look in the package, so it is set before the page is
    // shown.
    page->SetDataProvider(provider);
    show(page);
    // The refused links come first, because the good one leaves page A. None of them may replace
    // the page or leave a back entry.
    for (const char* refused : {"D", "T", "M", "C", "F"}) {
        clickOn(refused);
        EXPECT_EQ(ui->Page(), page) << refused;
    }
    EXPECT_TRUE(backList().isEmpty());
    clickOn("N");
    ASSERT_EQ(shown(), "Next");
    EXPECT_EQ(ui->Page()->DataProvider(), provider);
    // The new page's address is its item key, and it carries the same provider, so its own links
    // can be looked up in the package too.
    EXPECT_EQ(ui->Page()->Url(), "{next}.pg");
    EXPECT_EQ(backList().size(), 1);
}

TEST_F(LinkFixture, APlainFileLinkInRemoteModeSaysItIsNotSupportedAndFocusesTheHost)
{
    auto provider = pw::makeRef<DataProvider>();
    // A provider with a fetch pool puts the page's links in remote mode.
    provider->SetRemoteFileGetPool(sheetcraft::modCreator::NewRemoteFileGetPool(QString(), QString(), QString(), 0));
    auto page = linkPage("A", {{"F", qoSLALaunchAFile, "doc.txt"}});
    page->SetDataProvider(provider);
    show(page);
    clickOn("F");
    ASSERT_EQ(services.dialogs->boxes.size(), 1u);
    EXPECT_EQ(services.dialogs->boxes[0].text, QStringLiteral("远程模式下暂时不支持普通文件的连接"));
    EXPECT_EQ(services.dialogs->boxes[0].title, modMain::ApplicationTitle());
    // Once the message has been shown, the keyboard focus is on the host's window.
    EXPECT_EQ(pw::window::HostWindow::getFocus(), host->window()->handle());
    EXPECT_TRUE(services.launcher->calls.isEmpty());
}

TEST_F(LinkFixture, PackageItemsOpenAsFreshFilesOfTheirOwnInThePrivateFolder)
{
    const QString folder = modMain::GetTempFolder();
    ASSERT_FALSE(folder.isEmpty());
    auto store = pw::makeRef<LinkedItems>();
    auto provider = pw::makeRef<DataProvider>();
    provider->useOpenedStorage(store);
    const QString evilKey = QStringLiteral("{..\\..\\evil.sh");
    store->items.insert(evilKey, "echo fresh\n");
    store->items.insert("7", "picture bytes");
    store->types.insert("7", qoStITypeImage);
    store->items.insert("8", "other bytes");
    store->items.insert("plain", "not a key");
    auto page = linkPage("A", {{"E", qoSLALaunchAFile, evilKey}, {"P", qoSLALaunchAFile, "7"},
                               {"O", qoSLALaunchAFile, "8"}, {"K", qoSLALaunchAFile, "plain"}});
    page->SetDataProvider(provider);
    show(page);

    // Only the part after the last backslash is used, with the brace in front: "{..\..\evil.sh"
    // becomes "{evil.sh". The name is appended directly, as the folder's path already ends with
    // its separator.
    const QString safe = folder + QStringLiteral("{evil.sh");
    testsupport::writeFileBytes(safe, "echo planted\n");  // an older file of that name
    services.dialogs->answers = {Answer::No};
    clickOn("E");
    EXPECT_EQ(store->written, QStringList{safe});
    // The item's bytes have replaced the older content of that name.
    EXPECT_EQ(testsupport::fileBytes(safe), QByteArray("echo fresh\n"));
    ASSERT_EQ(services.dialogs->boxes.size(), 1u);  // a script: asked, and No runs nothing
    EXPECT_TRUE(services.dialogs->boxes[0].text.contains(safe));
    EXPECT_TRUE(services.launcher->calls.isEmpty());
    // The folder belongs to the program and not to the test's temporary directory, so files
    // written there are removed by hand.
    QFile::remove(safe);

    store->written.clear();
    clickOn("P");
    ASSERT_EQ(store->written.size(), 1);
    const QString picture = store->written[0];
    // An item with a number as its key and the image type gets a name ending in .jpg, directly in
    // the folder.
    EXPECT_TRUE(picture.startsWith(folder) && picture.endsWith(".jpg")) << picture.toStdString();
    EXPECT_FALSE(picture.mid(folder.size()).contains(u'/'));
    EXPECT_EQ(services.launcher->calls, QStringList{"open " + picture});
    QFile::remove(picture);

    store->written.clear();
    services.launcher->calls.clear();
    for (const char* none : {"O", "K"}) clickOn(none);  // a number of no picture type, not a key
    EXPECT_TRUE(store->written.isEmpty());
    EXPECT_TRUE(services.launcher->calls.isEmpty());
}

TEST_F(LinkFixture, FilesAndFoldersGoToTheLauncherAndItsFailureIsShown)
{
    const QString doc = path("notes.txt");
    testsupport::writeFileBytes(doc, "words\n");
    const QString program = path("run");
    testsupport::writeFileBytes(program, "#!/bin/sh\necho hi\n");
    // The execute permission makes the difference: this file is started, with its own folder as
    // the working folder and after a Yes, while the text file is just opened.
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
    show(linkPage("A", {{"D", qoSLALaunchAFile, doc}, {"F", qoSLALaunchAFile, dir.path()},
                        {"X", qoSLALaunchAFile, program}, {"M", qoSLALaunchAFile, path("missing.txt")},
                        {"E", qoSLALaunchAFile, {}}, {"R", qoSLALaunchAFile, "notes.txt"}}));
    clickOn("D");
    clickOn("F");
    services.dialogs->answers = {Answer::Yes};
    clickOn("X");
    EXPECT_EQ(services.launcher->calls,
              (QStringList{"open " + doc, "open " + QDir(dir.path()).absolutePath(),
                           "start " + program + " in " + QDir(dir.path()).absolutePath()}));
    services.launcher->calls.clear();
    // A missing file, an empty target and a relative name all do nothing, even though notes.txt
    // lies in the test's folder.
    for (const char* nothing : {"M", "E", "R"}) clickOn(nothing);
    EXPECT_TRUE(services.launcher->calls.isEmpty());

    services.dialogs->boxes.clear();
    // The launcher's own words are shown unchanged in a box, and the page stays.
    services.launcher->failure = QStringLiteral("no handler for it");
    clickOn("D");
    ASSERT_EQ(services.dialogs->boxes.size(), 1u);
    EXPECT_EQ(services.dialogs->boxes[0].text, QStringLiteral("no handler for it"));
    EXPECT_EQ(services.dialogs->boxes[0].title, modMain::ApplicationTitle());
    EXPECT_EQ(services.dialogs->boxes[0].buttons, pw::window::dialogs::Buttons::Ok);
    EXPECT_EQ(shown(), "A");
}

// --- Hostile links ----------------------------------------------------------------------

TEST_F(LinkFixture, RelativeDriveMissingAndNonPageLinksLoadNothing)
{
    const QString notAPage = path("notes.pg");
    testsupport::writeFileBytes(notAPage, "not a page at all");
    // Page files of the relative and literal names in the working folder.
    QTemporaryDir work;
    const QString oldWork = QDir::currentPath();
    // The working folder is shared by the whole process, so it is set back at the end of the test.
    QDir::setCurrent(work.path());
    QDir(work.path()).mkpath("inner/deeper");
    modCreator::writePageFile(work.filePath("outside.pg"), emptyPage("Outside"));
    // A file with this literal name exists, and so does one with the backslashes below. A refusal
    // therefore can't be put down to a file that isn't there.
    modCreator::writePageFile(work.filePath("E:\\x.pg"), emptyPage("Drive"));
    modCreator::writePageFile(work.filePath("..\\..\\outside.pg"), emptyPage("Backslashed"));
    const QString a = write("a.pg", linkPage("A", {}));
    show(linkPage("A", {{"R", qoSLALaunchAFile, "../../outside.pg"},
                        {"B", qoSLALaunchAFile, "..\\..\\outside.pg"},
                        {"D", qoSLALaunchAFile, "E:\\x.pg"},
                        {"N", qoSLALaunchAFile, notAPage},
                        {"M", qoSLALaunchAFile, path("missing.pg")},
                        {"O", qoSLALaunchAFile, "outside.pg"}}));
    const pw::Ref<Page> shownPage = ui->Page();
    for (const char* hostile : {"R", "B", "D", "N", "M", "O"}) {
        clickOn(hostile);
        EXPECT_EQ(ui->Page(), shownPage) << hostile;
    }
    // Targets that can't be loaded leave no entry, unlike a page refused for its password.
    EXPECT_TRUE(backList().isEmpty());
    EXPECT_TRUE(log.isEmpty()) << log.join(" | ").toStdString();
    EXPECT_TRUE(host->window()->enabled());
    QDir::setCurrent(oldWork);
    (void)a;
}

TEST_F(LinkRuns, APageLinkingToItselfAThousandTimesAndBackAgainLeavesNothingBehind)
{
    const QString self = path("self.pg");
    write("self.pg", linkPage("Self", {{"S", qoSLALaunchAFile, self}, {"K", qoSLAPrev, {}}}, {}, {300, 200}));
    open(self);
    // Weak references, so that the test itself doesn't keep the pages alive whose release it
    // checks.
    const pw::WeakRef<Page> opened(ui->Page());
    clickOn("S");
    const pw::WeakRef<Page> firstRead(ui->Page());
    // The baseline is taken after the first link has been followed, so handles made once and kept
    // aren't counted as a leak.
    const size_t handlesAfterFirst = pw::gfx::HandleTable::instance().liveCount();
    for (int i = 1; i < 1000; ++i) {
        // Holding the old page keeps its memory in use. Otherwise a new page could get the same
        // address and look like the old one.
        const pw::Ref<Page> before = ui->Page();
        clickOn("S");
        ASSERT_NE(ui->Page(), before) << i;  // read anew each time
    }
    EXPECT_EQ(pw::gfx::HandleTable::instance().liveCount(), handlesAfterFirst);
    EXPECT_FALSE(opened.lock());  // the pages left are freed
    EXPECT_FALSE(firstRead.lock());
    // One click before the loop and 999 in it make 1000 entries, which as many back links use up.
    EXPECT_EQ(backList().size(), 1000);
    for (int i = 0; i < 1000; ++i) clickOn("K");
    EXPECT_TRUE(backList().isEmpty());
    EXPECT_EQ(shown(), "Self");
    EXPECT_TRUE(host->window()->enabled());
}

TEST_F(LinkRuns, ALoopBetweenTwoPagesGoesAndComesBack)
{
    const QString a = path("a.pg"), b = path("b.pg");
    write("a.pg", linkPage("A", {{"G", qoSLALaunchAFile, b}, {"K", qoSLAPrev, {}}}, {}, {300, 200}));
    write("b.pg", linkPage("B", {{"G", qoSLALaunchAFile, a}, {"K", qoSLAPrev, {}}}, {}, {300, 200}));
    open(a);
    // An even number of steps ends where it began, on A.
    for (int i = 0; i < 100; ++i) clickOn("G");
    EXPECT_EQ(shown(), "A");
    EXPECT_EQ(backList().size(), 100);
    for (int i = 0; i < 100; ++i) clickOn("K");
    EXPECT_EQ(shown(), "A");
    EXPECT_TRUE(backList().isEmpty());
}

TEST_F(LinkFixture, ATargetNestedToThePageModelsLimitLoads)
{
    auto page = linkPage("Deep", {});
    pw::Ref<WsObjects> level = page->Children();
    // Nests each group in the one before, down to the limit itself. The list returned by Children
    // is shared with its group, so adding to it later still reaches the page.
    for (int32_t depth = 1; depth <= kMaxNesting; ++depth) {
        auto group = groupObject(QStringLiteral("N%1").arg(depth), 1, 1, 500, 500);
        level->Add(group);
        level = group->Children();
    }
    const QString deep = write("deep.pg", page);
    show(linkPage("A", {{"G", qoSLALaunchAFile, deep}}));
    clickOn("G");
    ASSERT_EQ(shown(), "Deep");
    // Finding the innermost layer shows that the whole depth was loaded and displayed, not just
    // the top.
    EXPECT_TRUE(layerOf(QStringLiteral("N%1").arg(kMaxNesting)));
}

// --- Pages of the remote file store --------------------------------------------------

namespace {

struct RemoteLinks : LinkFixture {
    fakestore::Installed fake;
    QTemporaryDir cache;
    pw::Ref<DataProvider> provider = pw::makeRef<DataProvider>();
    std::vector<bool> hostEnabledDuringFetch;

    RemoteLinks()
    {
        // The pool is what puts pages with this provider in remote mode; fetched files get a cache
        // folder that goes away with the fixture.
        provider->SetRemoteFileGetPool(modCreator::NewRemoteFileGetPool(QString(), cache.path(), u"h"_qs, 1));
    }
    void serve(const QString& name, const pw::Ref<Page>& page)
    {
        // Pages are written through a file, so the bytes take a short detour and are in the store
        // before the scratch folder is deleted.
        QTemporaryDir scratch;
        modCreator::writePageFile(scratch.filePath("p.pg"), page);
        fake.store().put(name, testsupport::fileBytes(scratch.filePath("p.pg")));
    }
    void showRemote(const pw::Ref<Page>& page)
    {
        // Set before the page is shown, because its pictures start to fetch through the provider
        // on loading.
        page->SetDataProvider(provider);
        show(page);
    }
    // Looks at the host window while the next fetch waits.
    void watchHostDuringFetch(const QString& name)
    {
        // The fetch takes 150 ms and the timer fires after 60, so the window is looked at in the
        // middle of the wait. The timer can fire there only because the wait goes on handling
        // events.
        fake.store().delayMs[name] = 150;
        QTimer::singleShot(60, [this] { hostEnabledDuringFetch.push_back(host->window()->enabled()); });
    }
};

}  // namespace

TEST_F(RemoteLinks, APageLinkOpensTheFetchedPageWithTheHostDisabledMeanwhile)
{
    serve(u"sub\\next.pg"_qs, linkPage("Next", {}, QStringLiteral("Secret")));
    showRemote(linkPage("A", {{"N", qoSLALaunchAFile, "sub\\next.pg"}, {"M", qoSLALaunchAFile, "sub\\gone.pg"}}));
    // A failed fetch: the page stays, the host is enabled again.
    watchHostDuringFetch(u"sub\\gone.pg"_qs);
    // The link that fails is clicked first, as the other one leaves the page.
    clickOn("M");
    EXPECT_EQ(shown(), "A");
    EXPECT_TRUE(host->window()->enabled());
    ASSERT_EQ(hostEnabledDuringFetch, std::vector<bool>{false});
    // The page comes, after its password, as in File mode.
    services.dialogs->typed = {QStringLiteral("secret")};
    watchHostDuringFetch(u"sub\\next.pg"_qs);
    clickOn("N");
    ASSERT_EQ(shown(), "Next");
    // One look per fetch, and the host was disabled at both.
    EXPECT_EQ(hostEnabledDuringFetch, (std::vector<bool>{false, false}));
    EXPECT_TRUE(host->window()->enabled());
    // The failed fetch asked for no password; the one question belongs to the fetched page.
    EXPECT_EQ(services.dialogs->inputs.size(), 1u);
    EXPECT_EQ(ui->Page()->Url(), u"sub\\next.pg"_qs);
    EXPECT_TRUE(ui->Page()->DataProvider() == provider);
    EXPECT_EQ(backList().size(), 1);
}

TEST_F(RemoteLinks, RefusedNamesFetchNothing)
{
    showRemote(linkPage("A", {{"U", qoSLALaunchAFile, "..\\x.pg"}, {"C", qoSLALaunchAFile, "C:\\x.pg"}}));
    clickOn("U");
    clickOn("C");
    EXPECT_EQ(shown(), "A");
    // Both names are turned down before the pool is used, so the store is never called and the
    // pool stays empty.
    EXPECT_EQ(fake.store().callCount(), 0);
    EXPECT_EQ(provider->RemoteFileGetPool()->Count(), 0);
}

TEST_F(RemoteLinks, LeavingARemotePageCancelsItsFetches)
{
    fake.store().put(u"slow.png"_qs, "x");
    // The store holds this fetch back, so it is still pending when the page is left.
    fake.store().blocking.insert(u"slow.png"_qs);
    auto page = linkPage("A", {});
    auto picture = modCreator::NewPictureFromFile({});
    picture->Url()->Init(qoSrcFile, u"slow.png"_qs);
    picture->SetRect(0, 0, 40, 40);
    page->Children()->Add(picture);
    showRemote(page);
    // Waits until the fetch is really running; leaving any earlier might find nothing to cancel.
    ASSERT_TRUE(fake.store().awaitRunning(1));
    show(linkPage("B", {}));
    EXPECT_FALSE(picture->IsFetchPending());
    // The fetch ends in its own time after the cancel, so the count is polled, with a bound that
    // makes a stuck fetch fail the check instead of hanging the test.
    for (int i = 0; i < 200 && fake.store().running.load() > 0; ++i) settle();
    EXPECT_EQ(fake.store().running.load(), 0);
}

TEST_F(RemoteLinks, ADestroyDuringTheFetchEndsTheLinkAfterTheWait)
{
    serve(u"next.pg"_qs, linkPage("Next", {}));
    showRemote(linkPage("A", {{"N", qoSLALaunchAFile, "next.pg"}}));
    fake.store().delayMs[u"next.pg"_qs] = 150;
    // Fires at 50 ms of a 150 ms fetch, so the designer is destroyed while the link routine still
    // waits. On its return there is no page to load into, yet the host must be enabled again. The
    // fixture's destructor calls Destroy once more, so it has to bear a second call.
    QTimer::singleShot(50, [this] { ui->Destroy(); });
    clickOn("N");
    EXPECT_FALSE(ui->Page());
    EXPECT_TRUE(host->window()->enabled());
}
