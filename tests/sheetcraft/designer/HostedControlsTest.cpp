// The designer's hosted controls: in view mode each hosted-control object
// gets the real control of the control layer over its layer, registered
// with the event collection with its focus options, skinned when asked,
// moved with the page and removed with it; a data control opens its
// records as the page shows; the insert kind and the form source that
// waited for the kind.

#include "../HookFixtures.h"
#include "CollectionClient.h"
#include "DesignerPages.h"
#include "ScriptedServices.h"
#include "TestHost.h"

#include "sheetcraft/designer/HostedSkin.h"
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/kinds/WsControl.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/pPropChanges.h"
#include "sheetcraft/snapshots/MockActiveX.h"

#include "layerdeck/layers/Enums.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "platform/SystemClipboard.h"
#include "platform/controls/ControlRegistry.h"
#include "platform/controls/DataControl.h"
#include "platform/controls/Kinds.h"
#include "platform/data/Engine.h"
#include "platform/skin/SkinManager.h"
#include "platform/window/WidgetHost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <utility>

using namespace designertest;

namespace hostedcontrols {

// A host over a shown widget host whose ApplyControl makes the control
// layer's controls inside its window, hidden, as the program's host does.
class ControlHost : public TestHost {
public:
    explicit ControlHost(std::shared_ptr<pw::window::WidgetHost> window)
        : TestHost(window), widgetHost_(std::move(window))
    {
        setObject(pw::makeRef<Url>());
    }
    pw::Ref<pw::Object> ApplyControl(const QString& sProgID, const QString& sName, const QString& sAliasName) override
    {
        TestHost::ApplyControl(sProgID, sName, sAliasName);
        auto control = pw::controls::ControlRegistry::create(sProgID, widgetHost_->widget(), sName);
        if (auto windowed = pw::refCast<pw::controls::WindowedControl>(control)) windowed->LetVisible(false);
        if (control) made.push_back(control);
        return control;
    }
    std::vector<pw::Ref<pw::controls::IControl>> made;

private:
    std::shared_ptr<pw::window::WidgetHost> widgetHost_;
};

// A component snapshot of a ProgID no control class of ours answers, or a
// hostile one.
pw::Ref<MockActiveX> componentOf(const QString& progId)
{
    auto snap = pw::makeRef<Global>()->NewMockActiveX();
    snap->Parse(progId, {}, pw::makeRef<sctest::TestGrid>());
    return snap;
}

void letByName(const pw::Ref<WsControl>& control, const char* name, const pw::Variant& value)
{
    pw::invoke(control->Mock()->Object(), QString::fromLatin1(name), pw::kPropertyLet, {value});
}

pw::Ref<WsControl> hosted(const char* progId, const QString& name, int32_t l, int32_t t, int32_t w, int32_t h,
                          const QString& guid = {})
{
    auto control = pw::makeRef<Global>()->NewWsControlFromVBProgID(QString::fromLatin1(progId), -1, -1);
    if (!name.isEmpty()) control->LetControlName(name);
    control->LetGUID(guid.isEmpty() ? QStringLiteral("{%1}").arg(name) : guid);
    control->SetRect(l, t, w, h);
    return control;
}

// A data control saved on a page, its snapshot as the designer records it
// from a live control.
pw::Ref<WsControl> savedDataControl(const QString& guid, int32_t top,
                                    std::initializer_list<std::pair<const char*, QString>> properties)
{
    auto snap = pw::makeRef<Global>()->NewMockActiveX();
    auto grid = pw::makeRef<sctest::TestGrid>();
    for (const auto& [name, value] : properties)
        grid->rows().push_back(pw::refCast<sctest::TestNode>(
            grid->NewPropNode(QString::fromLatin1(name), 0, {}, {}, pw::Variant(value))));
    auto probe = pw::makeRef<pw::controls::DataControl>(nullptr, QStringLiteral("probe"));
    snap->Parse(QStringLiteral("VB.Data"), pw::Ref<pw::Object>(probe), grid);
    probe->Remove();
    auto object = pw::makeRef<WsControl>();
    object->SetMock(snap);
    object->LetName(QStringLiteral("dat") + QString(guid).remove(u'{').remove(u'}'));
    object->LetGUID(guid);
    object->SetRect(20, top, 300, 24);
    return object;
}

// A SQLite file holding the table people: (1, 'Ann'), (2, 'Bo').
QString peopleDatabase(const QTemporaryDir& dir)
{
    const QString database = dir.filePath("people.db");
    {
        QFile empty(database);  // an empty file is an empty database
        EXPECT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    auto engine = pw::data::makeEngine(pw::data::EngineKind::SQLite);
    pw::data::EngineConfig config;
    config.dataSource = database;
    QString why;
    EXPECT_TRUE(engine->open(config, &why)) << why.toStdString();
    for (const char* sql : {"CREATE TABLE people (id INTEGER, name TEXT)", "INSERT INTO people VALUES (1, 'Ann'), (2, 'Bo')"})
        EXPECT_TRUE(engine->run(QString::fromLatin1(sql)).succeeded) << sql;
    return database;
}

pw::Ref<WsControl> foreign(const QString& progId, const QString& name, const QString& guid)
{
    auto control = pw::makeRef<WsControl>();
    control->SetMock(componentOf(progId));
    control->LetName(name);
    control->LetGUID(guid);
    control->SetRect(10, 400, 100, 30);
    return control;
}

struct ShownDesigner {
    std::shared_ptr<pw::window::WidgetHost> window = pw::window::WidgetHost::create("PictureBox", QSize(1024, 768));
    pw::Ref<ControlHost> host;
    pw::Ref<UI> ui;
    QStringList events;
    int completes = 0;

    ShownDesigner()
    {
        window->show();
        QApplication::processEvents();
        host = pw::makeRef<ControlHost>(window);
        ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, pw::makeRef<UnDoReDoList>()));
        ui->eventSource().connect([this](const QString& event, pw::Args& args) {
            if (event == QLatin1String("NavigateComplete")) ++completes;
            if (!event.contains(QLatin1String("WsControl"))) return;
            const auto control = args.size() > 1 ? pw::refCast<WsControl>(args[1].toObject()) : nullptr;
            events << event + u'(' + (control ? control->GUID() : QString()) + u')';
        });
    }
    ~ShownDesigner() { ui->Destroy(); }

    void load(const pw::Ref<Page>& page, int32_t mode = qoView)
    {
        const int before = completes;
        ui->LoadPage(page, mode, false, {}, -1, -1);
        QElapsedTimer waited;
        waited.start();
        while (completes == before && waited.elapsed() < 10000) QApplication::processEvents();
    }
    pw::Ref<layerdeck::qoLayer> layerOf(const QString& guid)
    {
        return modUnDoReDoFuncs::FindLayerByName(ui->WorkSpaceObject()->Layer(), guid);
    }
    template <class T>
    pw::Ref<T> controlOf(const QString& guid)
    {
        const auto object = pw::refCast<WsControl>(layerOf(guid)->TagVariant().toObject());
        return object ? pw::refCast<T>(object->Host()) : nullptr;
    }
};

}  // namespace hostedcontrols

using namespace hostedcontrols;

TEST(HostedControls, AViewedPageGetsItsControlsRegisteredWithTheirFocusOptions)
{
    ShownDesigner d;
    auto page = emptyPage("P", 1100, 1500);  // it scrolls both ways
    auto text = hosted("VB.TextBox", "txtName", 20, 30, 200, 30);
    letByName(text, "AutoSelectAll", pw::Variant(true));
    letByName(text, "CapsLock", pw::Variant(true));
    letByName(text, "Text", pw::Variant(QStringLiteral("hello")));
    text->LetIMEMode(2);
    page->Children()->Add(text);
    auto combo = hosted("VB.ComboBox", {}, 20, 100, 150, 20, QStringLiteral("{cbo}"));
    page->Children()->Add(combo);
    page->Children()->Add(foreign(QStringLiteral("Foreign.Grid"), QStringLiteral("grid"), QStringLiteral("{grid}")));
    d.load(page);

    EXPECT_EQ(d.events, (QStringList{"BeforeLoadWsControl({txtName})", "AfterLoadWsControl({txtName})",
                                     "BeforeLoadWsControl({cbo})", "AfterLoadWsControl({cbo})",
                                     "BeforeLoadWsControl({grid})"}));
    EXPECT_EQ(d.host->controlCalls(), (QStringList{"VB.TextBox|pVBControl1|txtName", "VB.ComboBox|pVBControl2|",
                                                   "Foreign.Grid|pVBControl3|grid"}));
    const auto box = d.controlOf<pw::controls::TextBox>("{txtName}");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->Text(), QStringLiteral("hello"));
    EXPECT_TRUE(box->Visible());
    const auto layer = d.layerOf("{txtName}");
    const QRect geometry = box->widget()->geometry();
    EXPECT_EQ(geometry.topLeft(), QPoint(layer->left(layerdeck::qoPosRtWorkSpace), layer->Top(layerdeck::qoPosRtWorkSpace)));
    EXPECT_EQ(geometry.size(), QSize(200, 30));

    const auto events = d.ui->EventCollection();
    const auto record = events->Item(pw::Variant(QStringLiteral("txtName")));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Object().get(), static_cast<pw::Object*>(box.get()));
    EXPECT_EQ(record->IMEMode(), 2);
    EXPECT_TRUE(record->CapsLock());
    EXPECT_TRUE(bool(record->HookOf(signalry::HookSlot::GotFocus)));

    // The unnamed combo box under its layer's name, without focus options.
    const auto comboRecord = events->Item(pw::Variant(QStringLiteral("{cbo}")));
    ASSERT_TRUE(comboRecord);
    EXPECT_FALSE(bool(comboRecord->HookOf(signalry::HookSlot::GotFocus)));
    const auto cbo = d.controlOf<pw::controls::ComboBox>("{cbo}");
    ASSERT_TRUE(cbo);
    EXPECT_EQ(d.ui->ControlWrappers().size(), 2u);
    EXPECT_FALSE(d.controlOf<pw::controls::IControl>("{grid}"));

    // The wrappers follow the page as it scrolls; a combo box keeps its height.
    const int32_t comboHeight = cbo->widget()->height();
    const auto area = d.ui->WorkSpaceObject()->WorkArea();
    ASSERT_TRUE(area);
    ASSERT_TRUE(area->LetPos(0, 40));
    d.ui->RepositionPlacedWindows();
    ASSERT_GT(area->TopPos(), 0);
    EXPECT_EQ(box->widget()->pos(), QPoint(layer->left(layerdeck::qoPosRtWorkSpace) - area->LeftPos(),
                                           layer->Top(layerdeck::qoPosRtWorkSpace) - area->TopPos()));
    EXPECT_EQ(cbo->widget()->height(), comboHeight);
}

TEST(HostedControls, AClickIntoAHostedTextBoxReachesFormCodeAndSelectsItsText)
{
    ShownDesigner d;
    auto page = emptyPage("P", 1000, 700);
    auto text = hosted("VB.TextBox", "txtCity", 20, 30, 200, 30);
    letByName(text, "AutoSelectAll", pw::Variant(true));
    letByName(text, "CapsLock", pw::Variant(true));
    letByName(text, "Text", pw::Variant(QStringLiteral("Beijing")));
    page->Children()->Add(text);
    auto plain = hosted("VB.TextBox", "txtPlain", 20, 100, 200, 30);
    letByName(plain, "Text", pw::Variant(QStringLiteral("plain")));
    page->Children()->Add(plain);
    d.load(page);
    testsupport::CollectionClient client(*d.ui->EventCollection());

    const auto box = d.controlOf<pw::controls::TextBox>("{txtCity}");
    const auto other = d.controlOf<pw::controls::TextBox>("{txtPlain}");
    ASSERT_TRUE(box && other);
    auto* edit = qobject_cast<QLineEdit*>(box->widget());
    auto* otherEdit = qobject_cast<QLineEdit*>(other->widget());
    ASSERT_TRUE(edit && otherEdit);
    auto clickInto = [](QLineEdit* into) {
        QTest::mouseClick(into, Qt::LeftButton, Qt::NoModifier, QPoint(into->width() - 5, into->height() / 2));
        QElapsedTimer waited;
        waited.start();
        while (!into->hasFocus() && waited.elapsed() < 2000) QApplication::processEvents();
        // The hook selects once more after the click has placed the caret.
        QApplication::processEvents();
    };

    // The click's focus reaches the collection through the control's sink:
    // form code hears GotFocus, and the hook selects the whole text.
    clickInto(edit);
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_TRUE(client.lines().join(u';').contains(QStringLiteral("GotFocus#")));
    EXPECT_TRUE(client.lines().join(u';').contains(QStringLiteral("(txtCity, GotFocusEventArgs")));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("Beijing"));
    EXPECT_EQ(box->capsLockWish(), std::optional<bool>(true));
    // Typing replaces the selection, cased as the snapshot asks.
    QTest::keyClicks(edit, QStringLiteral("ab"));
    EXPECT_EQ(edit->text(), QStringLiteral("AB"));

    // A box without AutoSelectAll keeps the caret where the click put it;
    // the first box's wish ends with its focus.
    client.clear();
    clickInto(otherEdit);
    ASSERT_TRUE(otherEdit->hasFocus());
    EXPECT_TRUE(otherEdit->selectedText().isEmpty());
    EXPECT_EQ(box->capsLockWish(), std::nullopt);
    EXPECT_TRUE(client.lines().join(u';').contains(QStringLiteral("(txtPlain, GotFocusEventArgs")));
}

TEST(HostedControls, ASecondControlUnderARegisteredKeyGetsNoFocusOptions)
{
    ShownDesigner d;
    auto page = emptyPage("P", 1000, 700);
    auto first = hosted("VB.TextBox", "dup", 20, 30, 200, 30, QStringLiteral("{first}"));
    auto second = hosted("VB.TextBox", "dup", 20, 100, 200, 30, QStringLiteral("{second}"));
    letByName(second, "AutoSelectAll", pw::Variant(true));
    letByName(second, "CapsLock", pw::Variant(true));
    page->Children()->Add(first);
    page->Children()->Add(second);
    d.load(page);
    const auto record = d.ui->EventCollection()->Item(pw::Variant(QStringLiteral("dup")));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Object().get(), static_cast<pw::Object*>(first->Host().get()));
    EXPECT_FALSE(bool(record->HookOf(signalry::HookSlot::GotFocus)));
    EXPECT_FALSE(record->CapsLock());
    // The second still has its control, attached.
    EXPECT_TRUE(second->Host());
    d.ui->ApplyFocusOptions({}, second);  // nothing to give options to
}

TEST(HostedControls, TheLibrarysOwnSkinnerSkinsControlsOnlyWhenAsked)
{
    for (bool skinned : {false, true}) {
        SCOPED_TRACE(skinned);
        ShownDesigner d;
        d.ui->LetUseSkinnerForControls(skinned);
        auto page = emptyPage("P", 1000, 700);
        page->Children()->Add(hosted("VB.CommandButton", "cmdGo", 20, 30, 80, 30));
        const int countBefore = hostedSkin::Manager().SkinnedWindowCount();
        d.load(page);
        const auto button = d.controlOf<pw::controls::IControl>("{cmdGo}");
        ASSERT_TRUE(button);
        EXPECT_EQ(hostedSkin::Manager().state(button->widget()) != nullptr, skinned);
        EXPECT_EQ(hostedSkin::Manager().SkinnedWindowCount() > countBefore, skinned);
        EXPECT_EQ(hostedSkin::SkinEnabled, skinned || hostedSkin::SkinEnabled);
    }
}

TEST(HostedControls, AReloadAndDestroyRemoveOnlyTheHostedControls)
{
    ShownDesigner d;
    QPointer<QLabel> own = new QLabel(QStringLiteral("the window's own"), d.window->widget());
    auto page = emptyPage("P", 1000, 700);
    page->Children()->Add(hosted("VB.TextBox", "txtA", 20, 30, 200, 30));
    page->Children()->Add(hosted("VB.ListBox", "lstB", 20, 100, 150, 150));
    d.load(page);
    ASSERT_EQ(d.host->made.size(), 2u);
    QPointer<QWidget> a = d.host->made[0]->widget(), b = d.host->made[1]->widget();
    ASSERT_TRUE(a && b);

    d.load(emptyPage("Q", 1000, 700));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    EXPECT_TRUE(own);
    EXPECT_TRUE(d.ui->ControlWrappers().empty());

    auto again = emptyPage("R", 1000, 700);
    again->Children()->Add(hosted("VB.CheckBox", "chkC", 20, 30, 200, 25));
    d.load(again);
    ASSERT_EQ(d.host->made.size(), 3u);
    QPointer<QWidget> c = d.host->made[2]->widget();
    EXPECT_TRUE(c);
    d.ui->Destroy();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(c);
    EXPECT_TRUE(own);
}

// A data control saved on a page opens its records when the page shows,
// as on a form that loads: its bar names the caption and the record's
// place, and its buttons move.
TEST(HostedControls, ADataControlOnAViewedPageOpensItsRecords)
{
    QTemporaryDir dir;
    const QString database = peopleDatabase(dir);
    ASSERT_FALSE(::testing::Test::HasFailure());
    ShownDesigner d;
    auto page = emptyPage("P", 1000, 700);
    page->Children()->Add(savedDataControl(
        QStringLiteral("{dat}"), 30,
        {{"DatabaseName", database}, {"RecordSource", QStringLiteral("people")}, {"Caption", QStringLiteral("人员")}}));
    d.load(page);
    const auto data = d.controlOf<pw::controls::DataControl>("{dat}");
    ASSERT_TRUE(data);
    ASSERT_TRUE(data->Recordset());
    EXPECT_EQ(data->Recordset()->value(1).toString(), QStringLiteral("Ann"));
    const QLabel* bar = data->widget()->findChild<QLabel*>();
    EXPECT_EQ(bar->text(), QStringLiteral("人员  1/2"));
    auto* next = data->widget()->findChild<QToolButton*>(QStringLiteral("move%1").arg(int(pw::controls::DataControl::Next)));
    ASSERT_TRUE(next && next->isVisible());
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(data->Recordset()->value(1).toString(), QStringLiteral("Bo"));
    EXPECT_EQ(bar->text(), QStringLiteral("人员  2/2"));
}

// Three data controls whose sources would each take a time limit of 10 s:
// the page shows within its budget of 300 ms, the first control stopped
// when the budget ends and the others refused unrun, each by its error.
TEST(HostedControls, APagesDataControlsOpenWithinThePageBudget)
{
    QTemporaryDir dir;
    const QString database = peopleDatabase(dir);
    ASSERT_FALSE(::testing::Test::HasFailure());
    const pw::data::RecordSourceLimits before = pw::data::recordSourceLimits();
    pw::data::RecordSourceLimits limits = before;
    limits.timeLimit = std::chrono::seconds(10);
    limits.pageBudget = std::chrono::milliseconds(300);
    pw::data::setRecordSourceLimits(limits);
    testsupport::ScopedScriptedServices services;
    const QString slow = QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                                        "SELECT x FROM c ORDER BY x DESC");
    ShownDesigner d;
    auto page = emptyPage("P", 1000, 700);
    const QStringList guids{"{d1}", "{d2}", "{d3}"};
    for (int i = 0; i < guids.size(); ++i)
        page->Children()->Add(
            savedDataControl(guids[i], 30 + 40 * i, {{"DatabaseName", database}, {"RecordSource", slow}}));
    QElapsedTimer clock;
    clock.start();
    d.load(page);
    // Well under one control's time limit, let alone the three's.
    EXPECT_LT(clock.elapsed(), limits.timeLimit.count());
    pw::data::setRecordSourceLimits(before);
    for (const QString& guid : guids) {
        const auto data = d.controlOf<pw::controls::DataControl>(guid);
        ASSERT_TRUE(data) << guid.toStdString();
        EXPECT_FALSE(data->Recordset()) << guid.toStdString();
    }
    ASSERT_EQ(services.dialogs->boxes.size(), 3u);
    EXPECT_TRUE(services.dialogs->boxes[0].text.contains(QStringLiteral("time limit")));
    for (size_t i = 1; i < 3; ++i) EXPECT_TRUE(services.dialogs->boxes[i].text.contains(QStringLiteral("ran out")));
}

TEST(HostedControls, EditModeMakesNoControlsAndShowsPlaceholders)
{
    ShownDesigner d;
    auto page = emptyPage("P", 1000, 700);
    page->Children()->Add(hosted("VB.TextBox", "txtA", 20, 30, 200, 30));
    d.load(page, qoEdit);
    EXPECT_TRUE(d.host->controlCalls().isEmpty());
    EXPECT_TRUE(d.events.isEmpty());
    const QStringList records = normalRecords(*d.layerOf("{txtA}"));
    EXPECT_TRUE(records.join(u';').contains(QStringLiteral("Control: VB.TextBox")));
}

TEST(HostedControls, InsertKindSixteenInsertsAHostedControlAsOneCommand)
{
    ShownDesigner d;
    d.load(emptyPage("P", 1000, 700), qoEdit);
    const auto list = d.ui->UnDoReDoList();
    const int32_t commands = list->Count();
    const auto layer = d.ui->NewWsObject(qoIWControl);
    ASSERT_TRUE(layer);
    const auto object = pw::refCast<WsControl>(layer->TagVariant().toObject());
    ASSERT_TRUE(object);
    EXPECT_EQ(object->Width(), 200);
    EXPECT_EQ(object->Height(), 20);
    EXPECT_FALSE(object->Mock());
    EXPECT_EQ(list->Count(), commands + 1);
    d.ui->UnDo();
    EXPECT_FALSE(d.layerOf(layer->Name()));
}

TEST(HostedControls, TheFormSourceTakesWellFormedHostedControlsOnly)
{
    ShownDesigner d;
    auto page = emptyPage("P", 1000, 700);
    page->Children()->Add(hosted("VB.ComboBox", "cboCity", 20, 30, 200, 20));
    page->Children()->Add(hosted("VB.TextBox", {}, 20, 100, 200, 30, QStringLiteral("{unnamed}")));
    page->Children()->Add(foreign(QStringLiteral("VB.TextBox\"\nEnd Sub"), QStringLiteral("txtBad"), QStringLiteral("{bad}")));
    d.load(page, qoEdit);
    pw::clipboard::Empty();
    d.ui->OutputControlsInfo();
    const QString text = pw::clipboard::GetText(pw::clipboard::kFormatText).value_or(QString());
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    EXPECT_TRUE(lines.contains(
        QStringLiteral("    Set This.cboCity  = zUI.FindWsObjectByName(zUI.WorkSpace.Layer,\"cboCity\",qoIWControl).Object.Host")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Public Property Get cboCity() As VB.ComboBox")));
    EXPECT_TRUE(lines.contains(QStringLiteral("    cboCity") + QString(78, u' ') + QStringLiteral("  As VB.ComboBox")));
    EXPECT_FALSE(text.contains(QStringLiteral("txtBad")));
    EXPECT_FALSE(text.contains(QStringLiteral("{unnamed}")));
    EXPECT_EQ(text.count(QStringLiteral("Set This.")), 1);
}

TEST(HostedControls, TheDesignersCompareAndApplyPathRecordsNothingForAHostedControl)
{
    ShownDesigner d;
    auto page = emptyPage("P", 1000, 700);
    auto text = hosted("VB.TextBox", "txtA", 20, 30, 200, 30);
    page->Children()->Add(text);
    d.load(page, qoEdit);
    const auto list = d.ui->UnDoReDoList();
    const int32_t commands = list->Count();
    const auto layer = d.layerOf("{txtA}");
    ASSERT_TRUE(layer);
    const pw::Ref<IWSObject> copy = text->Clone(true);
    copy->SetRect(50, 60, 70, 80);
    d.ui->ApplyWsObjectChanges(layer->Parent(), layer, text, copy, false);
    EXPECT_EQ(list->Count(), commands);
    EXPECT_EQ(text->Left(), 20);
}
