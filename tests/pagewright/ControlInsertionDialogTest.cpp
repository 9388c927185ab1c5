// The control-insertion dialog over a registry holding test classes: the
// sorted list of insertable entries, the record a line finds, OK's snapshot
// and its failures, and the main window's tool inserting the choice into
// the page in front as one undoable step.

#include "ShellFixture.h"
#include "../paintwell/GifBuilder.h"

#include "pagewright/media/ProgramControls.h"
#include "pagewright/media/qoGifPlayer.h"
#include "pagewright/shell/DialogSeams.h"
#include "pagewright/shell/frmIncludeActiveX.h"

#include "platform/Error.h"
#include "platform/Picture.h"
#include "platform/controls/Component.h"
#include "platform/controls/ControlRegistry.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/PropertyGrid.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "sheetcraft/kinds/WsControl.h"
#include "sheetcraft/model/PropGrid.h"
#include "sheetcraft/model/UnDoReDoList.h"
#include "sheetcraft/snapshots/MockActiveX.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace shelltest {
namespace insertion {

using pagewright::shell::frmIncludeActiveX;
using pw::controls::ControlEntry;
using pw::controls::ControlRegistry;

// A component with two writable properties and a read-only one.
class InsertGauge : public pw::controls::Component {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption DESIGNABLE true)
    Q_PROPERTY(int Level READ level WRITE setLevel DESIGNABLE true)
    Q_PROPERTY(int Peak READ peak DESIGNABLE true)

public:
    InsertGauge() : Component({}) {}
    QWidget* createWidget(QWidget* parent) override { return new QLabel(QStringLiteral("gauge"), parent); }
    QString caption() const { return caption_; }
    void setCaption(const QString& v) { caption_ = v; }
    int level() const { return level_; }
    void setLevel(int v) { level_ = v; }
    // With no WRITE accessor, this property is the one whose snapshot entry must be marked
    // read-only.
    int peak() const { return 9; }

private:
    // The snapshot test expects these starting values, "g" and 3, so changing them here means
    // changing them there.
    QString caption_ = QStringLiteral("g");
    int level_ = 3;
};

// Its properties cannot be listed.
class InsertFaulty : public InsertGauge {
    Q_OBJECT
public:
    // The control itself can be made; the failure comes only when its members are listed. That
    // puts it in the later stage of OK, where the error is reported, and the description raised
    // here is the text the message box must show.
    const pw::MemberTable* memberTable() const override
    {
        pw::raise(pw::err::kInvalidCall, QStringLiteral("Faulty"), QStringLiteral("刻度表坏了"));
    }
};

// The library name InsertTests becomes the front of the ProgID, as in InsertTests.Gauge, and is
// what testEntries() filters by.
template <class C>
ControlEntry entry(const char* className, const char* description, bool insertable = true)
{
    return pw::controls::componentEntry<C>(QStringLiteral("InsertTests"), QString::fromUtf8(className),
                                           QString::fromUtf8(description), insertable);
}

// An entry whose factory cannot deliver a control, filled in by hand because there is no component
// class behind it. With raises set the factory throws; otherwise it returns a null reference. OK
// has to treat both as a quiet failure.
ControlEntry failingEntry(const char* className, const char* description, bool raises)
{
    ControlEntry e;
    e.library = QStringLiteral("InsertTests");
    e.className = QString::fromUtf8(className);
    e.progId = e.library + u'.' + e.className;
    e.description = QString::fromUtf8(description);
    e.insertable = true;
    e.make = [raises](QWidget*, const QString&) -> pw::Ref<pw::controls::IControl> {
        if (raises) pw::raise(pw::err::kInvalidCall, QStringLiteral("Broken"));
        return {};
    };
    return e;
}

// In registry order: the twins' lower-case "twin gauge" comes first.
const bool registered = [] {
    // Runs during static initialization, so the entries are in the process's registry before the
    // first test starts, and they are added once however many tests use them.
    ControlRegistry::add(entry<InsertGauge>("Gauge", "Gauge"));
    // Registered but not insertable: the dialog has to leave it out of its list.
    ControlRegistry::add(entry<InsertGauge>("Hidden", "A hidden gauge", false));
    // The three twins differ only in case, so a search that ignores case finds them all equal and
    // must settle on TwinA, the first one registered.
    ControlRegistry::add(entry<InsertGauge>("TwinA", "twin gauge"));
    ControlRegistry::add(entry<InsertGauge>("TwinB", "Twin Gauge"));
    ControlRegistry::add(entry<InsertGauge>("TwinC", "Twin Gauge"));
    ControlRegistry::add(entry<InsertGauge>("Blank", ""));
    ControlRegistry::add(entry<InsertGauge>("Able", "able meter"));
    ControlRegistry::add(entry<InsertFaulty>("Faulty", "Faulty gauge"));
    ControlRegistry::add(failingEntry("Broken", "Broken gauge", true));
    ControlRegistry::add(failingEntry("Hollow", "Hollow gauge", false));
    // The description is replaced after the entry is built, since the helper takes a plain
    // character string. It has 602 characters, and its leading "zz" sorts it behind all the other
    // test entries.
    ControlEntry long_ = entry<InsertGauge>("Long", "");
    long_.description = QStringLiteral("zz") + QString(600, u'长');
    ControlRegistry::add(long_);
    return true;
}();

// The registry's entries of these tests alone, in registry order.
std::vector<ControlEntry> testEntries()
{
    std::vector<ControlEntry> own = ControlRegistry::entries();
    // The registry is shared by the process, and the last test calls registerProgramControls().
    // Without this filter the expected lists would depend on which tests had run before. Erasing
    // keeps the remaining order, on which the twins' test relies.
    std::erase_if(own, [](const ControlEntry& e) { return e.library != u"InsertTests"; });
    return own;
}

QStringList lines(const frmIncludeActiveX& d)
{
    QStringList made;
    for (int i = 0; i < d.lst()->count(); ++i) made << d.lst()->item(i)->text();
    return made;
}

// The line of that text, selected.
void chooseLine(frmIncludeActiveX& d, const QString& text)
{
    // Several lines can carry the same text; the first of them is taken. A failed ASSERT leaves
    // only this helper, so the caller goes on with the selection it had.
    const auto found = d.lst()->findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    d.lst()->setCurrentItem(found.front());
}

// The search goes through all levels below the dialog, so a control left under an inner container
// is found as well.
bool testControlLeft(const frmIncludeActiveX& d)
{
    return d.findChild<QWidget*>(QStringLiteral("Test")) != nullptr;
}

struct InsertionShell : ShellFixture {
    // The hooks registered on the way are the process's: none is left behind.
    ~InsertionShell() { pagewright::shell::laterDialogs() = {}; }
};

TEST(ControlInsertionDialog, ListsTheInsertableEntriesSortedAndShowsTheChosenRecord)
{
    InsertionShell f;
    ASSERT_TRUE(registered);
    // Handing over the tests' own entries keeps the program's components out, so the whole list
    // can be compared line by line.
    frmIncludeActiveX d(nullptr, testEntries());
    EXPECT_EQ(d.windowTitle(), "插入ActiveX控件");
    EXPECT_EQ(d.size(), QSize(504, 516));
    EXPECT_EQ(d.cmdOk()->text(), "确定");
    EXPECT_TRUE(d.cmdOk()->isDefault());
    EXPECT_EQ(d.cmdCancel()->text(), "取消");
    EXPECT_GE(d.Pl()->x(), d.width()) << "the grid lies right of the client area";

    // Only the insertable ones; the hidden gauge is not listed. A missing
    // description is an empty line.
    const QStringList listed = lines(d);
    EXPECT_FALSE(listed.contains("A hidden gauge"));
    // A long description shows whole: there is no fixed buffer to overflow.
    const QString longOne = QStringLiteral("zz") + QString(600, u'长');
    // Eleven entries less the hidden one give ten lines. The order ignores case, or "able meter"
    // would come after the capitals, and the twins, equal in that order, stand as registered. The
    // empty description sorts first. The twins therefore occupy rows 6 to 8, which the next test
    // uses by number.
    EXPECT_EQ(listed, (QStringList{"", "able meter", "Broken gauge", "Faulty gauge", "Gauge", "Hollow gauge",
                                   "twin gauge", "Twin Gauge", "Twin Gauge", longOne}));
    EXPECT_EQ(d.lst()->currentRow(), 0) << "the first line starts selected";

    // Every twin finds the first of them in registry order.
    const auto& records = d.Records();
    // FindControl() answers an index into Records(), or -1 when no description matches. Capitals
    // in the query make no difference.
    const int32_t twin = d.FindControl("TWIN GAUGE");
    // Must stop the test here: -1 cast to size_t below would index far outside the records.
    ASSERT_GE(twin, 0);
    EXPECT_EQ(records[size_t(twin)].ProgID, "InsertTests.TwinA");
    EXPECT_EQ(d.FindControl("Twin Gauge"), twin);
    EXPECT_EQ(d.FindControl("no such gauge"), -1);

    chooseLine(d, "Gauge");
    EXPECT_EQ(d.fm()->title(), "Gauge");
    // The path depends on where the tests run, so only its form is checked: absolute, and naming
    // something that exists.
    const QString server = d.lbDir()->text();
    EXPECT_TRUE(QFileInfo(server).isAbsolute() && QFileInfo(server).exists()) << server.toStdString();
    EXPECT_EQ(records[size_t(d.FindControl("Gauge"))].ClassID, QString());
    // Shown and given a turn of the event loop so that it is laid out before it is pictured. The
    // image is for looking at; whether it was saved is not checked.
    d.show();
    QApplication::processEvents();
    d.grab().save(QCoreApplication::applicationDirPath() + "/insertion-dialog.png");
}

TEST(ControlInsertionDialog, EitherTwinInsertsTheFirstRegistered)
{
    InsertionShell f;
    // Rows of the sorted list, counted from 0 with the empty description. OK closes the dialog, so
    // each row gets a new one.
    for (int line : {6, 7, 8}) {
        frmIncludeActiveX d(nullptr, testEntries());
        d.lst()->setCurrentRow(line);
        // Calling the handler directly does without a modal loop; the outcome is read from
        // Result() and result() afterwards.
        d.cmdOk_Click();
        ASSERT_TRUE(d.Result()) << line;
        EXPECT_EQ(d.Result()->ProgID(), "InsertTests.TwinA") << line;
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
}

TEST(ControlInsertionDialog, OkMakesASnapshotOfTheControlsReadableProperties)
{
    InsertionShell f;
    // No entries are handed over here, so the dialog has to find "Gauge" in the registry by
    // itself.
    frmIncludeActiveX d;
    chooseLine(d, "Gauge");
    d.cmdOk_Click();
    ASSERT_TRUE(d.Result());
    // The record keeps parallel arrays, one index per property: 0 is Caption with "g", 1 is Level
    // with 3, and 2 is Peak, the only one marked read-only. The names come in the order the
    // properties are declared.
    const auto& r = d.Result()->record();
    EXPECT_EQ(r.ProgID, "InsertTests.Gauge");
    EXPECT_EQ(r.PropNames, (std::vector<QString>{"Caption", "Level", "Peak"}));
    ASSERT_EQ(r.PropValues.size(), 3u);
    EXPECT_EQ(r.PropValues[0].toString(), "g");
    EXPECT_EQ(r.PropValues[1].toLong(), 3);
    EXPECT_EQ(r.PropReadOnly, (std::vector<bool>{false, false, true}));
    EXPECT_FALSE(testControlLeft(d)) << "the control made for the snapshot is gone";
    EXPECT_TRUE(d.isHidden());
}

TEST(ControlInsertionDialog, FailuresCloseTheDialogWithoutAResult)
{
    // The first two entries yield no control, one by raising and one by returning null, and the
    // dialog closes silently. The third yields a control whose properties then fail to list, and
    // that error is shown.
    struct Case {
        const char* line;
        bool reported;  // a failure after the control was made is shown
    } cases[] = {{"Broken gauge", false}, {"Hollow gauge", false}, {"Faulty gauge", true}};
    for (const Case& c : cases) {
        // A new shell for each case starts with an empty message list, so exactly one message, or
        // none, belongs to this case.
        InsertionShell f;
        frmIncludeActiveX d;
        // Shown first, so that finding it hidden later means that OK closed it.
        d.show();
        chooseLine(d, c.line);
        d.cmdOk_Click();
        EXPECT_FALSE(d.Result()) << c.line;
        EXPECT_EQ(d.result(), QDialog::Rejected) << c.line;
        EXPECT_TRUE(d.isHidden()) << c.line;
        EXPECT_FALSE(testControlLeft(d)) << c.line;
        if (c.reported) {
            ASSERT_EQ(f.shown->messages.size(), 1u) << c.line;
            EXPECT_EQ(f.shown->messages[0].text, "刻度表坏了");
            EXPECT_EQ(f.shown->messages[0].title, "插入ActiveX控件");
        } else {
            EXPECT_TRUE(f.shown->messages.empty()) << c.line;
        }
    }
}

TEST(ControlInsertionDialog, WithNoEntriesOkIsDisabledAndCancelGivesNothing)
{
    InsertionShell f;
    // An empty list handed over explicitly gives no lines, unlike the constructor without
    // arguments, which falls back on the registry.
    frmIncludeActiveX d(nullptr, {});
    EXPECT_EQ(d.lst()->count(), 0);
    EXPECT_FALSE(d.cmdOk()->isEnabled());
    EXPECT_EQ(d.fm()->title(), QString());
    d.show();
    d.cmdCancel()->click();
    EXPECT_TRUE(d.isHidden());
    EXPECT_FALSE(d.Result());
    // The handler is called directly because click() on a disabled button does nothing and would
    // leave the handler's own check for an empty selection untested.
    d.cmdOk_Click();
    EXPECT_FALSE(d.Result()) << "OK with nothing listed answers nothing";
}

// The tool, the registered dialog and the hosted-control kind together.
TEST(ControlInsertionDialog, TheMainWindowsToolInsertsTheChoiceAsOneUndoableStep)
{
    InsertionShell f;
    // The undo list is shared through uiStatic(). Clearing it first lets the later count of 1 mean
    // this insertion alone; clearing it at the end keeps steps for this page from reaching other
    // tests.
    const auto list = sheetcraft::uiStatic()->UnDoReDoList();
    list->Clear();
    // Emptied first so that the dialog which opens below must come from registerProgramDialogs()
    // and not from a hook set earlier.
    pagewright::shell::laterDialogs().chooseActiveX = nullptr;
    pagewright::shell::registerProgramDialogs();
    frmMain& main = f.load();
    frmPageViewer* viewer = main.ShowPage(ShellFixture::page(QStringLiteral("I")), true, true);
    ASSERT_TRUE(ShellFixture::loaded(viewer));
    const auto root = pw::refCast<layerdeck::qoWorkSpace>(viewer->UserInterface()->WorkSpace())->Layer();
    // Walks the layer tree anew at each call, so the same helper tells the state before the
    // insertion, after it and after the undo.
    const auto inserted = [&]() -> pw::Ref<sheetcraft::WsControl> {
        // The lambda has to call itself, which it can do only through a named std::function
        // captured by reference.
        std::function<pw::Ref<sheetcraft::WsControl>(const pw::Ref<layerdeck::qoLayer>&)> find =
            [&](const pw::Ref<layerdeck::qoLayer>& layer) -> pw::Ref<sheetcraft::WsControl> {
            // A layer's own tag is looked at before its children, depth first. A tag holding some
            // other kind of object fails the cast, and the search goes on below it.
            if (layer->TagVariant().isObject())
                if (auto c = pw::refCast<sheetcraft::WsControl>(layer->TagVariant().toObject())) return c;
            const auto children = layer->Children();
            for (int i = 0; i < children->Count(); ++i)
                if (auto c = find(children->Item(pw::Variant(i)))) return c;
            return {};
        };
        return find(root);
    };
    ASSERT_FALSE(inserted());

    bool answered = false;
    // Must be queued before the tool is clicked: the click stays inside the dialog's modal loop
    // until the dialog closes, and this callback runs within that loop. A failed ASSERT leaves
    // only the lambda, so answered tells the test whether the choice was really made.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<frmIncludeActiveX*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        chooseLine(*d, "Gauge");
        d->cmdOk()->click();
        answered = true;
    });
    main.Ab().toolClicked(QStringLiteral("btnCtlActiveX"));
    ASSERT_TRUE(answered);
    const auto control = inserted();
    ASSERT_TRUE(control);
    // In design mode the object carries the dialog's snapshot as its Mock(), not a running
    // control.
    const auto snapshot = pw::refCast<sheetcraft::MockActiveX>(control->Mock());
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->ProgID(), "InsertTests.Gauge");
    ASSERT_EQ(list->Count(), 1);
    list->DoIt(true);
    EXPECT_FALSE(inserted()) << "undo takes the control back";

    // Cancel inserts nothing.
    QTimer::singleShot(0, [&] {
        // The same queued answer, this time pressing Cancel.
        if (auto* d = qobject_cast<frmIncludeActiveX*>(QApplication::activeModalWidget())) d->cmdCancel()->click();
    });
    main.Ab().toolClicked(QStringLiteral("btnCtlActiveX"));
    EXPECT_FALSE(inserted());
    // The count stayed at 1 after the undo, because the undone step is still in the list; a
    // cancelled dialog must not add a second one.
    EXPECT_EQ(list->Count(), 1) << "nothing more to undo";
    list->Clear();
}

// The hosted-control object of a page window's page; null when it has none.
pw::Ref<sheetcraft::WsControl> hostedControlOf(frmPageViewer* viewer)
{
    // The same depth-first search as in the test above, but starting from a page window, so that
    // it serves both the window that designs the page and the one that shows it.
    std::function<pw::Ref<sheetcraft::WsControl>(const pw::Ref<layerdeck::qoLayer>&)> find =
        [&](const pw::Ref<layerdeck::qoLayer>& layer) -> pw::Ref<sheetcraft::WsControl> {
        if (layer->TagVariant().isObject())
            if (auto c = pw::refCast<sheetcraft::WsControl>(layer->TagVariant().toObject())) return c;
        const auto children = layer->Children();
        for (int i = 0; i < children->Count(); ++i)
            if (auto c = find(children->Item(pw::Variant(i)))) return c;
        return {};
    };
    return find(pw::refCast<layerdeck::qoWorkSpace>(viewer->UserInterface()->WorkSpace())->Layer());
}

// The placement of a tool on a band, which must exist.
pw::widgets::Tool* placed(frmMain& main, const char* band, const char* tool)
{
    // A band that does not exist gives a null tool instead of a crash. EXPECT only records the
    // failure, so callers must check the pointer before using it.
    pw::widgets::Band* b = main.Ab().band(QString::fromLatin1(band));
    pw::widgets::Tool* t = b ? b->tool(QString::fromLatin1(tool)) : nullptr;
    EXPECT_TRUE(t) << band << " " << tool;
    return t;
}

// Three solid 4 × 4 frames, red, green and blue, 100 ms each, looping.
QByteArray redGreenBlueGif()
{
    gifbuild::Builder b("GIF89a", 1);
    // Four palette entries of three bytes each: red, green, blue and white. The frames use indices
    // 0 to 2, so white at the player's centre would not be a frame's colour.
    const uint8_t colours[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    // A GIF's global colour table follows the 6-byte signature and the 7-byte screen descriptor,
    // so it starts at byte 13; the 12 bytes here fill 13 to 24.
    for (int i = 0; i < 12; ++i) b.b[13 + i] = char(colours[i]);
    b.netscape(3, 0);
    for (uint8_t index : {0, 1, 2}) {
        gifbuild::Indices frame(4, 4);
        std::fill(frame.px.begin(), frame.px.end(), index);
        // GIF delays count hundredths of a second, so 10 gives the 100 ms.
        b.control(0, 10).image(0, 0, frame);
    }
    return b.end();
}

// The program's own components, from the insert menu of the real main
// window: the GIF player goes onto a page, which is saved, opened again to
// be shown, and plays there.
TEST(ControlInsertionDialog, TheInsertMenuInsertsTheGifPlayerWhichPlaysOnTheSavedPage)
{
    InsertionShell f;
    // Has to come before the dialog opens, since the components are offered from the registry.
    pagewright::registerProgramControls();
    pagewright::shell::laterDialogs().chooseActiveX = nullptr;
    pagewright::shell::registerProgramDialogs();
    frmMain& main = f.load();
    // The page starts as a file because the same path is saved to and opened again further down.
    const QString path = f.write(QStringLiteral("gif.pg"), ShellFixture::page(QStringLiteral("G")));
    frmPageViewer* designing = main.OpenPageFile(path, true);
    ASSERT_TRUE(ShellFixture::loaded(designing));

    // Insert (menu bar) → 控件 → ActiveX, each shown and enabled, each
    // opening the next.
    pw::widgets::Tool* insertMenu = placed(main, "mnu", "miInsert");
    pw::widgets::Tool* controls = placed(main, "popInsert", "btnInsertControl");
    pw::widgets::Tool* activeX = placed(main, "popInsertControls", "btnCtlActiveX");
    // placed() may have returned null, and all three tools are dereferenced from here on.
    ASSERT_TRUE(insertMenu && controls && activeX);
    for (pw::widgets::Tool* tool : {insertMenu, controls, activeX})
        EXPECT_TRUE(tool->action()->isVisible() && tool->action()->isEnabled()) << tool->name().toStdString();
    EXPECT_EQ(insertMenu->action()->menu(), main.Ab().band(QStringLiteral("popInsert"))->menu());
    EXPECT_EQ(controls->action()->menu(), main.Ab().band(QStringLiteral("popInsertControls"))->menu());

    // Each listed once, with its icon.
    const char* const kComponents[] = {"GIF 动画播放器", "媒体播放器", "演示文稿播放器", "文档播放器", "Flash 播放器",
                                       "文本框",         "组合框",     "列表框",         "图片框",     "命令按钮",
                                       "复选框",         "单选按钮",   "标签",           "图像"};
    // Filled while the dialog is open and examined after it has closed, when its list widget can
    // no longer be asked.
    QStringList listed;
    bool answered = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<frmIncludeActiveX*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        for (int i = 0; i < d->lst()->count(); ++i) listed << d->lst()->item(i)->text();
        for (const char* component : kComponents) {
            const auto found = d->lst()->findItems(QString::fromUtf8(component), Qt::MatchExactly);
            EXPECT_EQ(found.size(), 1) << component;  // not ASSERT: the dialog must still close
            if (!found.isEmpty()) EXPECT_FALSE(found.front()->icon().isNull()) << component;
        }
        d->grab().save(QCoreApplication::applicationDirPath() + "/insertion-dialog-program.png");
        chooseLine(*d, QStringLiteral("GIF 动画播放器"));
        d->cmdOk()->click();
        answered = true;
    });
    // Triggering the menu's action, instead of emitting toolClicked as the test above does, also
    // covers the way from the menu item to the tool.
    activeX->action()->trigger();
    ASSERT_TRUE(answered);
    // What has no place on a page is not offered: the timer, the players of
    // animation layers, which need their layer.
    for (const char* other : {"计时器", "GIF 动画层", "Flash 动画层"})
        EXPECT_FALSE(listed.contains(QString::fromUtf8(other))) << other;

    // The author gives it a GIF of three frames (red, green, blue), as the
    // property grid's picture row does, and saves.
    const pw::Ref<sheetcraft::WsControl> inserted = hostedControlOf(designing);
    ASSERT_TRUE(inserted);
    const auto snapshot = pw::refCast<sheetcraft::MockActiveX>(inserted->Mock());
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->ProgID(), "Sheetcraft.qoGifPlayer");
    EXPECT_EQ(inserted->TypeName(), "Sheetcraft.qoGifPlayer");
    // Its own writable properties, not its place; the picture as a picture row.
    const auto& rows = snapshot->record().PropNames;
    const auto gifRow = std::find(rows.begin(), rows.end(), QStringLiteral("AnimatedGIF"));
    ASSERT_NE(gifRow, rows.end());
    // PropTypes runs parallel to PropNames, so the distance of the found name from the start is
    // the index of its type. The ASSERT above keeps the end iterator out of this sum.
    EXPECT_EQ(snapshot->record().PropTypes[size_t(gifRow - rows.begin())], sheetcraft::qoPTPicture);
    for (const char* absent : {"Left", "Top", "Width", "Height", "hWnd", "CurrentFrame", "Container"})
        EXPECT_EQ(std::find(rows.begin(), rows.end(), QString::fromLatin1(absent)), rows.end()) << absent;
    const pw::Ref<pw::Picture> gif = pw::Picture::load(redGreenBlueGif());
    ASSERT_TRUE(gif);
    // The picture goes into the design-time snapshot, and no player is running here. It reaches
    // the player only by being saved with the page and read back.
    snapshot->SetPropertyValue(QStringLiteral("AnimatedGIF"), pw::Variant(pw::Ref<pw::Object>(gif)));
    ASSERT_TRUE(designing->SavePage(path));

    frmPageViewer* shown = main.OpenPageFile(path, false);
    ASSERT_TRUE(ShellFixture::loaded(shown));
    const pw::Ref<sheetcraft::WsControl> reopened = hostedControlOf(shown);
    ASSERT_TRUE(reopened);
    pw::Ref<pagewright::qoGifPlayer> player;
    // The host may appear only some time after the page has loaded, so it is polled for. The
    // assignment inside the predicate keeps the player once the cast succeeds.
    ASSERT_TRUE(ShellFixture::waitFor([&] { return bool(player = pw::refCast<pagewright::qoGifPlayer>(reopened->Host())); }));
    EXPECT_TRUE(player->Visible());
    EXPECT_EQ(player->FrameCount(), 3);
    // Each frame as it is shown: the colour at the player's centre.
    std::vector<QRgb> frames;
    // The player may already be running when this connects, so the first frame recorded can be any
    // of the three. The checks below therefore compare neighbours and look colours up, and do not
    // expect red first.
    player->events().connect([&](const QString& name, pw::Args&) {
        if (name != u"FrameChanged") return;
        const QImage drawn = player->rendered();
        // Forcing the alpha byte to FF lets the pixel be compared with the opaque colours below,
        // whatever alpha the rendered image carries.
        frames.push_back(drawn.pixel(drawn.width() / 2, drawn.height() / 2) | 0xFF000000u);
    });
    ASSERT_TRUE(ShellFixture::waitFor([&] { return frames.size() >= 3; }));
    const std::vector<QRgb> colours{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    // Three recorded frames give two neighbouring pairs, 0 with 1 and 1 with 2. Each later frame
    // must differ from the one before it and be one of the GIF's colours.
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_NE(frames[i], frames[i - 1]) << "the frames change";
        EXPECT_NE(std::find(colours.begin(), colours.end(), frames[i]), colours.end()) << std::hex << frames[i];
    }
}

}  // namespace insertion
}  // namespace shelltest

#include "ControlInsertionDialogTest.moc"
