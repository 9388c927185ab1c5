// The control-insertion dialog over a registry holding test classes: the
// sorted list of insertable entries, the record a line finds, OK's snapshot
// and its failures, and the main window's tool inserting the choice into
// the page in front as one undoable step.

#include "ShellFixture.h"

#include "pagewright/shell/DialogSeams.h"
#include "pagewright/shell/frmIncludeActiveX.h"

#include "platform/Error.h"
#include "platform/controls/Component.h"
#include "platform/controls/ControlRegistry.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/PropertyGrid.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "sheetcraft/kinds/WsControl.h"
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
    int peak() const { return 9; }

private:
    QString caption_ = QStringLiteral("g");
    int level_ = 3;
};

// Its properties cannot be listed.
class InsertFaulty : public InsertGauge {
    Q_OBJECT
public:
    const pw::MemberTable* memberTable() const override
    {
        pw::raise(pw::err::kInvalidCall, QStringLiteral("Faulty"), QStringLiteral("刻度表坏了"));
    }
};

template <class C>
ControlEntry entry(const char* className, const char* description, bool insertable = true)
{
    return pw::controls::componentEntry<C>(QStringLiteral("InsertTests"), QString::fromUtf8(className),
                                           QString::fromUtf8(description), insertable);
}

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
    ControlRegistry::add(entry<InsertGauge>("Gauge", "Gauge"));
    ControlRegistry::add(entry<InsertGauge>("Hidden", "A hidden gauge", false));
    ControlRegistry::add(entry<InsertGauge>("TwinA", "twin gauge"));
    ControlRegistry::add(entry<InsertGauge>("TwinB", "Twin Gauge"));
    ControlRegistry::add(entry<InsertGauge>("TwinC", "Twin Gauge"));
    ControlRegistry::add(entry<InsertGauge>("Blank", ""));
    ControlRegistry::add(entry<InsertGauge>("Able", "able meter"));
    ControlRegistry::add(entry<InsertFaulty>("Faulty", "Faulty gauge"));
    ControlRegistry::add(failingEntry("Broken", "Broken gauge", true));
    ControlRegistry::add(failingEntry("Hollow", "Hollow gauge", false));
    ControlEntry long_ = entry<InsertGauge>("Long", "");
    long_.description = QStringLiteral("zz") + QString(600, u'长');
    ControlRegistry::add(long_);
    return true;
}();

QStringList lines(const frmIncludeActiveX& d)
{
    QStringList made;
    for (int i = 0; i < d.lst()->count(); ++i) made << d.lst()->item(i)->text();
    return made;
}

// The line of that text, selected.
void chooseLine(frmIncludeActiveX& d, const QString& text)
{
    const auto found = d.lst()->findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    d.lst()->setCurrentItem(found.front());
}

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
    frmIncludeActiveX d;
    EXPECT_EQ(d.windowTitle(), "插入ActiveX控件");
    EXPECT_EQ(d.size(), QSize(504, 516));
    EXPECT_EQ(d.cmdOk()->text(), "确定");
    EXPECT_TRUE(d.cmdOk()->isDefault());
    EXPECT_EQ(d.cmdCancel()->text(), "取消");
    EXPECT_GE(d.Pl()->x(), d.width()) << "the grid lies right of the client area";

    // Only the insertable ones; the layer's own kinds and the hidden gauge
    // are not listed. A missing description is an empty line.
    const QStringList listed = lines(d);
    EXPECT_FALSE(listed.contains("A hidden gauge"));
    EXPECT_FALSE(listed.contains("Text box"));
    // A long description shows whole: there is no fixed buffer to overflow.
    const QString longOne = QStringLiteral("zz") + QString(600, u'长');
    EXPECT_EQ(listed, (QStringList{"", "able meter", "Broken gauge", "Faulty gauge", "Gauge", "Hollow gauge",
                                   "twin gauge", "Twin Gauge", "Twin Gauge", longOne}));
    EXPECT_EQ(d.lst()->currentRow(), 0) << "the first line starts selected";

    // Every twin finds the first of them in registry order.
    const auto& records = d.Records();
    const int32_t twin = d.FindControl("TWIN GAUGE");
    ASSERT_GE(twin, 0);
    EXPECT_EQ(records[size_t(twin)].ProgID, "InsertTests.TwinA");
    EXPECT_EQ(d.FindControl("Twin Gauge"), twin);
    EXPECT_EQ(d.FindControl("no such gauge"), -1);

    chooseLine(d, "Gauge");
    EXPECT_EQ(d.fm()->title(), "Gauge");
    const QString server = d.lbDir()->text();
    EXPECT_TRUE(QFileInfo(server).isAbsolute() && QFileInfo(server).exists()) << server.toStdString();
    EXPECT_EQ(records[size_t(d.FindControl("Gauge"))].ClassID, QString());
    d.show();
    QApplication::processEvents();
    d.grab().save(QCoreApplication::applicationDirPath() + "/insertion-dialog.png");
}

TEST(ControlInsertionDialog, EitherTwinInsertsTheFirstRegistered)
{
    InsertionShell f;
    for (int line : {6, 7, 8}) {
        frmIncludeActiveX d;
        d.lst()->setCurrentRow(line);
        d.cmdOk_Click();
        ASSERT_TRUE(d.Result()) << line;
        EXPECT_EQ(d.Result()->ProgID(), "InsertTests.TwinA") << line;
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
}

TEST(ControlInsertionDialog, OkMakesASnapshotOfTheControlsReadableProperties)
{
    InsertionShell f;
    frmIncludeActiveX d;
    chooseLine(d, "Gauge");
    d.cmdOk_Click();
    ASSERT_TRUE(d.Result());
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
    struct Case {
        const char* line;
        bool reported;  // a failure after the control was made is shown
    } cases[] = {{"Broken gauge", false}, {"Hollow gauge", false}, {"Faulty gauge", true}};
    for (const Case& c : cases) {
        InsertionShell f;
        frmIncludeActiveX d;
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
    frmIncludeActiveX d(nullptr, {});
    EXPECT_EQ(d.lst()->count(), 0);
    EXPECT_FALSE(d.cmdOk()->isEnabled());
    EXPECT_EQ(d.fm()->title(), QString());
    d.show();
    d.cmdCancel()->click();
    EXPECT_TRUE(d.isHidden());
    EXPECT_FALSE(d.Result());
    d.cmdOk_Click();
    EXPECT_FALSE(d.Result()) << "OK with nothing listed answers nothing";
}

// The tool, the registered dialog and the hosted-control kind together.
TEST(ControlInsertionDialog, TheMainWindowsToolInsertsTheChoiceAsOneUndoableStep)
{
    InsertionShell f;
    const auto list = sheetcraft::uiStatic()->UnDoReDoList();
    list->Clear();
    pagewright::shell::laterDialogs().chooseActiveX = nullptr;
    pagewright::shell::registerProgramDialogs();
    frmMain& main = f.load();
    frmPageViewer* viewer = main.ShowPage(ShellFixture::page(QStringLiteral("I")), true, true);
    ASSERT_TRUE(ShellFixture::loaded(viewer));
    const auto root = pw::refCast<layerdeck::qoWorkSpace>(viewer->UserInterface()->WorkSpace())->Layer();
    const auto inserted = [&]() -> pw::Ref<sheetcraft::WsControl> {
        std::function<pw::Ref<sheetcraft::WsControl>(const pw::Ref<layerdeck::qoLayer>&)> find =
            [&](const pw::Ref<layerdeck::qoLayer>& layer) -> pw::Ref<sheetcraft::WsControl> {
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
    const auto snapshot = pw::refCast<sheetcraft::MockActiveX>(control->Mock());
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->ProgID(), "InsertTests.Gauge");
    ASSERT_EQ(list->Count(), 1);
    list->DoIt(true);
    EXPECT_FALSE(inserted()) << "undo takes the control back";

    // Cancel inserts nothing.
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<frmIncludeActiveX*>(QApplication::activeModalWidget())) d->cmdCancel()->click();
    });
    main.Ab().toolClicked(QStringLiteral("btnCtlActiveX"));
    EXPECT_FALSE(inserted());
    EXPECT_EQ(list->Count(), 1) << "nothing more to undo";
    list->Clear();
}

}  // namespace insertion
}  // namespace shelltest

#include "ControlInsertionDialogTest.moc"
