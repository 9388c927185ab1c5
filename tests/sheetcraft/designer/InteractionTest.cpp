/*
 * Sends made-up mouse and key messages to a designer on a fake host window and checks the events,
 * selection and flags that result. The fixture writes the designer's events and those of watched
 * objects into one list of strings, so a test can compare their order across sources. A test
 * builds a page and hands it to load, which empties the log once the page is up. It then aims
 * through pointOf, which needs the layers that loading makes. Layers go by the object's name in
 * braces, the page's own layer by UI.
 */
#include "DesignerPages.h"
#include "TestHost.h"

#include "sheetcraft/designer/UI.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/pPropChanges.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/Url.h"

#include "CollectionClient.h"
#include "GuiApp.h"
#include "MessageDriver.h"
#include "TestFiles.h"
#include "TestSupport.h"

#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "signalry/hub/EventCollection.h"
#include "platform/window/Messages.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace designertest;
using Mouse = testsupport::MessageDriver::Button;

namespace {

// A designer over a fake host window, its events and the pointer events of
// the objects it shows logged in one sequence.
struct InteractionFixture : ::testing::Test {
    // Members are built in this order and destroyed in reverse, so the application object is there
    // before the window and the designer and outlasts both.
    testsupport::ScopedGuiApp app;
    testsupport::MessageDriver driver;
    pw::Ref<TestHost> host = TestHost::onFakeWindow(1024, 768);
    pw::Ref<UI> ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, {}));
    QStringList log;

    InteractionFixture()
    {
        // Turns an event into text: objects by name, or as "object" when they are no IWSObject,
        // other values by toString. A plain click on hot area H with a qoSLAClose link reads
        // "LaunchALink(0,H,3,)", the last field being the empty address.
        ui->eventSource().connect([this](const QString& event, pw::Args& args) {
            QStringList shown;
            for (const pw::Variant& a : args) {
                if (a.isObject()) {
                    const auto w = pw::refCast<IWSObject>(a.toObject());
                    shown << (w ? w->Name() : QStringLiteral("object"));
                } else {
                    shown << a.toString();
                }
            }
            // Events of loading and navigation are dropped before anything is logged, so that an
            // expected sequence holds only what the input caused.
            if (event == QLatin1String("NavigateComplete") || event == QLatin1String("BeforeNavigate") ||
                event.startsWith(QLatin1String("BeforeLoad")) || event.startsWith(QLatin1String("AfterLoad")))
                return;
            // An event without arguments is logged bare, which lets log.count("SetContent") match
            // it as a whole string.
            log << (shown.isEmpty() ? event : QStringLiteral("%1(%2)").arg(event, shown.join(u',')));
        });
    }
    // Destroy runs in the destructor's body, while log is still alive, so an event raised on
    // closing still has a list to go to.
    ~InteractionFixture() override { ui->Destroy(); }

    // Loads the page and lets its tick pass; the log starts empty.
    void load(const pw::Ref<Page>& page, int32_t mode, bool preplay = false)
    {
        ui->LoadPage(page, mode, preplay, {}, -1, -1);
        driver.rest(20);
        log.clear();
    }
    // Logs the pointer events of an object under its name.
    template <class K>
    void watch(const pw::Ref<K>& object, const QString& name)
    {
        // The connection outlives this call, so name is captured by value.
        object->eventSource().connect([this, name](const QString& event, pw::Args&) { log << name + u'.' + event; });
    }
    pw::Ref<layerdeck::qoLayer> layerOf(const QString& name)
    {
        // The braces are added here: pass "T" for the layer "{T}". The page's layer, "UI", has
        // none and can't be found this way.
        return modUnDoReDoFuncs::FindLayerByName(ui->WorkSpaceObject()->Layer(), QStringLiteral("{%1}").arg(name));
    }
    pw::window::HostWindow& window() { return *host->window(); }
    // The middle of a layer in the host's client area.
    QPoint pointOf(const pw::Ref<layerdeck::qoLayer>& layer)
    {
        // Taking off the work area's scroll position turns a place on the workspace into one in
        // the client area: a layer at 10 of width 40, with the area scrolled to 5, is aimed at 10
        // + 20 - 5 = 25.
        const auto area = ui->WorkSpaceObject()->WorkArea();
        const pw::Variant ws(int32_t(1));
        return {layer->left(ws) + layer->Width() / 2 - area->LeftPos(),
                layer->Top(ws) + layer->Height() / 2 - area->TopPos()};
    }
    QPoint pointOf(const QString& name) { return pointOf(layerOf(name)); }
    // Replaces the selection. If something was selected before, AfterSelChanged comes twice, once
    // for the clearing and once for the new selection.
    void select(const pw::Ref<layerdeck::qoLayer>& layer) { ui->WorkSpaceObject()->SelectLayer(layer, false); }
    QString firstSelected()
    {
        // FirstSelect is null when nothing is selected; the empty string then fails a comparison
        // instead of crashing the test.
        const auto first = ui->WorkSpaceObject()->FirstSelect();
        return first ? first->Name() : QString();
    }
};

pw::Ref<Page> pageWithObjects(std::initializer_list<pw::Ref<IWSObject>> objects)
{
    auto page = emptyPage("P");
    // The order given becomes the child order, which the arrow keys use: the first object is child
    // 0, and of two equally near ones the earlier wins.
    for (const auto& o : objects) page->Children()->Add(o);
    return page;
}

}  // namespace

// --- Click and hover -----------------------------------------------------------

TEST_F(InteractionFixture, AClickRaisesTheObjectsOwnClickForTextPictureAndButtonInEveryMode)
{
    struct Case {
        pw::Ref<IWSObject> object;
        bool raises;
    };
    for (const int32_t mode : {qoEdit, qoView}) {
        SCOPED_TRACE(mode);
        // New objects for each mode: watching the same ones again would add a second connection,
        // and the single click counted below would become two.
        auto text = textObject("T", 10, 10);
        auto picture = pictureObject("P", 200, 10);
        auto button = buttonObject("B", 300, 10);
        auto hot = hotAreaObject("H", 400, 10);
        auto group = groupObject("G", 500, 10, 100, 50);
        load(pageWithObjects({text, picture, button, hot, group}), mode);
        watch(text, "T");
        watch(picture, "P");
        watch(button, "B");
        for (const QString name : {"T", "P", "B", "H", "G"}) {
            log.clear();
            driver.click(window(), Mouse::Left, pointOf(name));
            // H and G aren't watched. Clicking them checks that the click reaches none of the
            // three watched objects.
            const bool raises = name == "T" || name == "P" || name == "B";
            EXPECT_EQ(log.contains(name + ".Click"), raises) << name.toStdString() << log.join(' ').toStdString();
            EXPECT_EQ(log.filter(".Click").size(), raises ? 1 : 0) << log.join(' ').toStdString();
        }
    }
}

TEST_F(InteractionFixture, OnlyALeftPressLeadsToTheLinkRoutine)
{
    auto hot = hotAreaObject("H", 10, 10);
    hot->SetSuperLink(modCreator::NewSuperLink(qoSLAClose, {}));
    auto text = textObject("T", 200, 10);
    text->SetSuperLink(modCreator::NewSuperLink(qoSLANewPage, {}));
    load(pageWithObjects({hot, text}), qoView);
    watch(text, "T");

    driver.click(window(), Mouse::Left, pointOf("H"));
    // Selecting the clicked object raises AfterSelChanged as well. It is taken out so that the
    // rest can be compared as one exact sequence.
    log.removeAll("AfterSelChanged");
    EXPECT_EQ(log.join(" | "), "LaunchALink(0,H,3,)");
    log.clear();
    driver.click(window(), Mouse::Right, pointOf("T"));
    // A right click still raises the object's Click; it is the link that doesn't follow.
    EXPECT_TRUE(log.contains("T.Click")) << log.join(' ').toStdString();
    EXPECT_TRUE(log.filter("LaunchALink").isEmpty()) << log.join(' ').toStdString();
    log.clear();
    // The first argument of LaunchALink tells the held keys: 0 for the plain click above, 1 with
    // Shift. The key goes up again after the click so that it affects nothing later.
    driver.holdKey(pw::window::VK_SHIFT, true);
    driver.click(window(), Mouse::Left, pointOf("T"));
    driver.holdKey(pw::window::VK_SHIFT, false);
    log.removeAll("AfterSelChanged");
    EXPECT_EQ(log.join(" | "), "T.Click | LaunchALink(1,T,4,)");
}

TEST_F(InteractionFixture, AClickOnTheBackgroundRaisesTheBackgroundPicturesClick)
{
    auto page = pageWithObjects({textObject("T", 10, 10)});
    const auto background = pw::refCast<Picture>(page->Image());
    ASSERT_TRUE(background);
    load(page, qoEdit);
    watch(background, "bkg");
    // Down and right of the page's middle, clear of the text in the upper left corner, so that
    // only the background lies under the pointer.
    driver.click(window(), Mouse::Left, pointOf(ui->Layer()) + QPoint(100, 100));
    EXPECT_EQ(log.filter(".Click").join(" | "), "bkg.Click");
}

TEST_F(InteractionFixture, HoverRaisesTheNewObjectsEnterBeforeTheOldOnesLeave)
{
    auto a = textObject("A", 10, 10);
    auto b = buttonObject("B", 200, 10);
    auto page = pageWithObjects({a, b, hotAreaObject("H", 400, 10)});
    const auto background = pw::refCast<Picture>(page->Image());
    load(page, qoView);
    watch(a, "A");
    watch(b, "B");
    watch(background, "bkg");

    driver.move(window(), pointOf("A"));
    EXPECT_EQ(log.join(" | "), "A.MouseEnter");  // nothing before: no leave
    log.clear();
    driver.move(window(), pointOf("B"));
    EXPECT_EQ(log.join(" | "), "B.MouseEnter | A.MouseLeave");
    log.clear();
    driver.move(window(), pointOf("H"));  // a hot area raises nothing of its own
    EXPECT_EQ(log.join(" | "), "B.MouseLeave");
    log.clear();
    // The pointer comes from the hot area, which raises no leave, so the background's enter stands
    // alone.
    driver.move(window(), pointOf(ui->Layer()) + QPoint(100, 200));
    EXPECT_EQ(log.join(" | "), "bkg.MouseEnter");
}

TEST_F(InteractionFixture, NamedObjectsOfAShownPageReachTheCollectionThroughTheirEvents)
{
    load(pageWithObjects({textObject("T", 10, 10), pictureObject("P", 200, 10), buttonObject("B", 400, 10)}), qoView);
    const pw::Ref<signalry::EventCollection> events = ui->EventCollection();
    // Three entries for three named objects: the background isn't among them, so the last move of
    // this test, onto the background, brings B's MouseLeave and nothing else.
    ASSERT_EQ(events->Count(), 3);
    for (const char* name : {"T", "P", "B"})
        EXPECT_EQ(events->Item(pw::Variant(QString::fromLatin1(name)))->GetType(), 22) << name;
    testsupport::CollectionClient client(*events);
    // Each event as "Name(sender" and each EventFire with the name it carries.
    const auto heard = [&] {
        // Object numbers such as "#12" are cut out, as they are no part of what is compared. A
        // line then ends at its first ", ", or at the second for EventFire, so that "EventFire(T,
        // MouseEnter, ..." keeps both the object and the event name.
        QStringList out;
        for (QString line : client.lines()) {
            line.remove(QRegularExpression(QStringLiteral("#-?\\d+")));
            out << line.section(QStringLiteral(", "), 0, line.startsWith(QLatin1String("EventFire")) ? 1 : 0);
        }
        // Clearing makes each call return just what came since the last one.
        client.clear();
        return out;
    };

    driver.move(window(), pointOf("T"));
    EXPECT_EQ(heard(), QStringList{"EventFire(T, MouseEnter"});
    driver.click(window(), Mouse::Left, pointOf("T"));
    // The object's own event comes before the EventFire that repeats it.
    EXPECT_EQ(heard(), (QStringList{"Click(T", "EventFire(T, Click"}));
    driver.move(window(), pointOf("P"));
    EXPECT_EQ(heard(), (QStringList{"EventFire(P, MouseEnter", "EventFire(T, MouseLeave"}));
    driver.click(window(), Mouse::Left, pointOf("P"));
    EXPECT_EQ(heard(), (QStringList{"Click(P", "EventFire(P, Click"}));
    driver.move(window(), pointOf("B"));
    EXPECT_EQ(heard(), (QStringList{"EventFire(B, MouseEnter", "EventFire(P, MouseLeave"}));
    driver.click(window(), Mouse::Left, pointOf("B"));
    EXPECT_EQ(heard(), (QStringList{"Click(B", "EventFire(B, Click"}));
    driver.move(window(), pointOf(ui->Layer()) + QPoint(100, 200));
    EXPECT_EQ(heard(), QStringList{"EventFire(B, MouseLeave"});
}

TEST_F(InteractionFixture, DoubleClickAndEnterAskForContentInNewAndEditModeOnly)
{
    for (const int32_t mode : {qoNew, qoEdit, qoView}) {
        SCOPED_TRACE(mode);
        load(pageWithObjects({textObject("T", 10, 10)}), mode);
        const QPoint at = mode == qoNew ? pointOf(ui->Layer()) : pointOf("T");
        driver.doubleClick(window(), Mouse::Left, at);
        EXPECT_EQ(log.count("SetContent"), mode == qoView ? 0 : 1) << log.join(' ').toStdString();
        log.clear();
        int16_t keyAsciiAfter = 0;
        // Every KeyPress overwrites the value, so after Enter and then "a" it holds the letter.
        const int cookie = ui->WorkSpaceObject()->eventSource().connect([&](const QString& event, pw::Args& args) {
            if (event == QLatin1String("KeyPress")) keyAsciiAfter = int16_t(args[0].toLong());
        });
        driver.character(window(), QStringLiteral("\r"));
        driver.character(window(), QStringLiteral("a"));
        // The handler holds a reference to keyAsciiAfter, which ends with this turn of the loop.
        // Left connected, it would write to a dead variable on the next turn's keys.
        ui->WorkSpaceObject()->eventSource().disconnect(cookie);
        // Enter accounts for the one request and "a" for none; the double click's own request was
        // cleared from the log before.
        EXPECT_EQ(log.count("SetContent"), mode == qoView ? 0 : 1) << log.join(' ').toStdString();
        EXPECT_EQ(keyAsciiAfter, 'a');
    }
}

TEST_F(InteractionFixture, EnterLeavesKeyAsciiAsItWas)
{
    load(pageWithObjects({textObject("T", 10, 10)}), qoEdit);
    QList<int32_t> seen;
    ui->WorkSpaceObject()->eventSource().connect([&](const QString& event, pw::Args& args) {
        if (event == QLatin1String("KeyPress")) seen << args[0].toLong();
    });
    driver.character(window(), QStringLiteral("\r"));
    // A listener still reads 13, not 0, although the same key led to SetContent.
    EXPECT_EQ(seen, QList<int32_t>{13});
    EXPECT_EQ(log.count("SetContent"), 1);
}

// --- Arrow keys -----------------------------------------------------------------

TEST_F(InteractionFixture, ArrowKeysStartAtThePageThenItsBottomMostChild)
{
    // A is added first and so is child 0, though it lies below and to the right of B. The step
    // from the page thus goes by child order, not by place.
    load(pageWithObjects({textObject("A", 300, 300), textObject("B", 10, 10)}), qoEdit);
    ui->WorkSpaceObject()->ClearSelection(false);
    // With nothing selected, the first press selects the page itself.
    driver.keyDown(window(), pw::window::VK_RIGHT);
    EXPECT_EQ(firstSelected(), "UI");
    for (const int vk : {pw::window::VK_UP, pw::window::VK_DOWN, pw::window::VK_LEFT, pw::window::VK_RIGHT}) {
        select(ui->Layer());
        driver.keyDown(window(), vk);
        EXPECT_EQ(firstSelected(), "{A}") << vk;  // child 0, whatever the direction
    }
}

TEST_F(InteractionFixture, ArrowKeysChooseTheNearestCentreStrictlyOnThePressedSide)
{
    // Centres: C (100, 100); N (100, 40); S (100, 170); W (30, 100); E (180, 100);
    // S2 is as near below as S, later in child order; F lies far right, level with C.
    auto page = pageWithObjects({textObject("C", 80, 90, 40, 20), textObject("N", 80, 30, 40, 20),
                        textObject("S", 80, 160, 40, 20), textObject("W", 10, 90, 40, 20),
                        textObject("E", 160, 90, 40, 20), textObject("S2", 300, 160, 40, 20),
                        textObject("F", 600, 90, 40, 20)});
    load(page, qoEdit);
    struct Case {
        const char* from;
        int vk;
        const char* to;
    } cases[] = {
        {"C", pw::window::VK_UP, "N"},    {"C", pw::window::VK_DOWN, "S"},   // S before S2 at equal distance
        {"C", pw::window::VK_LEFT, "W"},  {"C", pw::window::VK_RIGHT, "E"},  //
        {"N", pw::window::VK_UP, "N"},                                      // nothing above: stays
        {"F", pw::window::VK_RIGHT, "F"},                                   // nothing right
        {"S2", pw::window::VK_LEFT, "E"},                                   // the nearest centre on the left
        {"W", pw::window::VK_DOWN, "S"},                                    // vertical distance only
    };
    // Only the distance along the pressed axis counts. Left from S2, whose centre is (320, 170), E
    // is 320 - 180 = 140 away and S, though level with S2, is 220 away, so E wins. Down from W, S
    // and S2 both lie 70 lower and S comes first in child order.
    for (const Case& c : cases) {
        // Each case sets its own start, so none depends on where the one before ended.
        select(layerOf(c.from));
        driver.keyDown(window(), c.vk);
        EXPECT_EQ(firstSelected(), QStringLiteral("{%1}").arg(c.to)) << c.from << " " << c.vk;
    }
}

TEST_F(InteractionFixture, ArrowKeysWithShiftOrCtrlHeldMoveNoSelection)
{
    load(pageWithObjects({textObject("A", 10, 10), textObject("B", 10, 200)}), qoView);
    for (const int modifier : {pw::window::VK_SHIFT, pw::window::VK_CONTROL}) {
        select(layerOf("A"));
        driver.holdKey(modifier, true);
        driver.keyDown(window(), pw::window::VK_DOWN);
        // The key must be up again before the last press of the test, which shows that Down
        // without a modifier does move from A to B.
        driver.holdKey(modifier, false);
        EXPECT_EQ(firstSelected(), "{A}") << modifier;
    }
    driver.keyDown(window(), pw::window::VK_DOWN);  // in view mode too
    EXPECT_EQ(firstSelected(), "{B}");
}

TEST_F(InteractionFixture, InsideACombinationTheMoveStaysAmongItsChildren)
{
    auto group = groupObject("G", 10, 10, 300, 200);
    group->Children()->Add(textObject("X", 10, 10, 40, 20));
    group->Children()->Add(textObject("Y", 10, 100, 40, 20));
    load(pageWithObjects({group, textObject("Z", 10, 400)}), qoEdit);
    const auto ws = ui->WorkSpaceObject();
    ASSERT_TRUE(layerOf("G")->IsCombinationContainer());
    // Selects the group and marks X inside it. The arrow key then moves the inner mark to Y while
    // G stays the first selected layer.
    ws->SelectLayerWithLyInCombination(layerOf("G"), layerOf("X"), false);
    driver.keyDown(window(), pw::window::VK_DOWN);
    EXPECT_EQ(firstSelected(), "{G}");
    ASSERT_TRUE(ws->FirstSelectedInCombination());
    EXPECT_EQ(ws->FirstSelectedInCombination()->Name(), "{Y}");
    driver.keyDown(window(), pw::window::VK_DOWN);  // Z lies outside: no candidate inside
    EXPECT_EQ(ws->FirstSelectedInCombination()->Name(), "{Y}");
}

TEST(DesignerAxisCentres, HalvesGoToTheEvenNeighbour)
{
    auto root = pw::makeRef<layerdeck::qoLayer>();
    const auto a = root->AppendChild("a", 10, 3, 5, 5, false);   // 12.5 -> 12, 5.5 -> 6
    const auto b = root->AppendChild("b", 10, 4, 7, 5, false);   // 13.5 -> 14, 6.5 -> 6
    int32_t c = 0, cur = 0;
    // False asks for the horizontal centres, true for the vertical ones; the results come back in
    // the last two arguments, those of the first layer first. Rounding halves up would give 13 for
    // 12.5 here and, below, 7 for 6.5.
    UI::GetAxisCentres(*a, *b, false, c, cur);
    EXPECT_EQ(c, 12);
    EXPECT_EQ(cur, 14);
    UI::GetAxisCentres(*a, *b, true, c, cur);
    EXPECT_EQ(c, 6);
    EXPECT_EQ(cur, 6);
}

// --- Tool flags -------------------------------------------------------------------

TEST_F(InteractionFixture, ToolFlagsFollowTheSelectionInEditMode)
{
    load(pageWithObjects({textObject("A", 10, 10), textObject("B", 10, 200)}), qoEdit);
    const auto ws = ui->WorkSpaceObject();
    ws->ClearSelection(false);
    select(ui->Layer());
    EXPECT_EQ(ui->ToolFlags(), 2);
    // The last two entries pin the order in edit mode: the toolbar is refreshed first, then the
    // changed selection is announced.
    EXPECT_EQ(log.mid(log.size() - 2).join(" | "), "RefreshToolBar | AfterSelChanged");
    select(layerOf("A"));
    EXPECT_EQ(ui->ToolFlags(), 31);
    ws->SelectLys2(ui->Layer(), QStringLiteral("{A},{B}"), false);
    // The 31 of a single object is 1 + 2 + 4 + 8 + 16; with two objects selected only 8 and 16
    // remain.
    EXPECT_EQ(ui->ToolFlags(), 24);
    log.clear();
    ws->ClearSelection(false);
    // With nothing selected the old value stays, yet RefreshToolBar is still raised.
    // RecalPopToolFlags differs: it falls back to 0 in that case.
    ui->RecalToolFlags();  // nothing selected
    EXPECT_EQ(ui->ToolFlags(), 24);
    EXPECT_EQ(log.last(), "RefreshToolBar");
}

TEST_F(InteractionFixture, InViewModeToolFlagsKeepTheirValueAndOnlyAfterSelChangedComes)
{
    load(pageWithObjects({textObject("A", 10, 10), textObject("B", 10, 200)}), qoView);
    const int32_t held = ui->ToolFlags();
    // These are layer names as they stand, since the page's "UI" has no braces and layerOf would
    // add them.
    for (const QString name : {"{A}", "UI", "{B}"}) {
        select(modUnDoReDoFuncs::FindLayerByName(ui->WorkSpaceObject()->Layer(), name));
        EXPECT_EQ(firstSelected(), name);
        EXPECT_EQ(ui->ToolFlags(), held);
    }
    EXPECT_FALSE(log.contains("RefreshToolBar"));
    EXPECT_EQ(log.count("AfterSelChanged"), 5);  // clearing, then selecting, after the first
}

TEST_F(InteractionFixture, ARightReleaseInEditModeComputesThePopUpFlagsThenPopsTheEditMenu)
{
    auto page = pageWithObjects({textObject("T", 10, 10)});
    load(page, qoEdit);
    const auto background = pw::refCast<Picture>(page->Image());
    ASSERT_TRUE(background);
    // Without a valid background picture: 20.
    driver.click(window(), Mouse::Right, pointOf(ui->Layer()) + QPoint(200, 200));
    EXPECT_EQ(firstSelected(), "UI");
    EXPECT_EQ(ui->PopToolFlags(), 20);
    EXPECT_EQ(log.mid(log.size() - 2).join(" | "), "RefreshPopTools | PopMenu(0)");

    log.clear();
    driver.click(window(), Mouse::Right, pointOf("T"));
    // The sum is 15 for a single object, 8192 for one without a link and 512 for a text.
    EXPECT_EQ(ui->PopToolFlags(), 8719);
    EXPECT_EQ(log.mid(log.size() - 2).join(" | "), "RefreshPopTools | PopMenu(0)");

    log.clear();
    const int32_t before = ui->PopToolFlags();
    // Starting from the page's middle, its whole width plus 100 leads past the right edge. There
    // no menu pops up and the flags keep their value.
    driver.click(window(), Mouse::Right, pointOf(ui->Layer()) + QPoint(ui->Layer()->Width() + 100, 10));
    EXPECT_TRUE(log.filter("PopMenu").isEmpty()) << log.join(' ').toStdString();
    EXPECT_FALSE(log.contains("RefreshPopTools"));
    EXPECT_EQ(ui->PopToolFlags(), before);
}

TEST_F(InteractionFixture, APageLayerWithAValidBackgroundOffersSaveAs)
{
    auto page = pageWithObjects({});
    const auto background = pw::refCast<Picture>(page->Image());
    ASSERT_TRUE(background);
    background->Url()->SetValue(qoSrcFile, QStringLiteral("/pictures/background.png"));
    ASSERT_TRUE(background->IsValid());
    load(page, qoEdit);
    select(ui->Layer());
    ui->RecalPopToolFlags();
    // This is the 20 of a page without a valid background plus 2 for saving the picture.
    EXPECT_EQ(ui->PopToolFlags(), 22);
}

TEST_F(InteractionFixture, WithNoFirstSelectionThePopUpFlagsAreZero)
{
    load(pageWithObjects({textObject("T", 10, 10)}), qoEdit);
    select(layerOf("T"));
    ui->RecalPopToolFlags();
    // The flags must differ from 0 here, or the 0 checked below would prove nothing.
    ASSERT_NE(ui->PopToolFlags(), 0);
    ui->WorkSpaceObject()->ClearSelection(false);
    log.clear();
    ui->RecalPopToolFlags();
    EXPECT_EQ(ui->PopToolFlags(), 0);
    EXPECT_EQ(log.join(" | "), "RefreshPopTools");
}

TEST_F(InteractionFixture, ViewModeAndPreviewPopTheirOwnMenusWithoutRecomputing)
{
    for (const bool preplay : {false, true}) {
        load(pageWithObjects({textObject("T", 10, 10)}), qoView, preplay);
        driver.click(window(), Mouse::Right, pointOf("T"));
        EXPECT_EQ(log.filter("PopMenu").join(" | "), QString(preplay ? "PopMenu(2)" : "PopMenu(1)"));
        EXPECT_FALSE(log.contains("RefreshPopTools"));
        // The view menus come without computing the flags, so these still have their starting 0.
        EXPECT_EQ(ui->PopToolFlags(), 0);
    }
}

TEST_F(InteractionFixture, PopUpFlagsOfObjectSelections)
{
    QTemporaryDir dir;
    const QString templateFile = dir.filePath("component.pg");
    // The file has to exist: Tpl, whose template address names it, gets 2048, while Mis names a
    // file that isn't there and goes without.
    testsupport::writeFileBytes(templateFile, QByteArray("x"));

    auto button = buttonObject("Btn", 10, 10);
    // Children that aren't aggregated add 65536 to a button's flags; Agg, where they are, lacks
    // it.
    button->LetIsChildrenAggregated(false);
    auto aggregated = buttonObject("Agg", 10, 60);
    aggregated->LetIsChildrenAggregated(true);
    auto linked = textObject("Lnk", 10, 120);
    linked->SetSuperLink(modCreator::NewSuperLink(qoSLALaunchAFile, "/nowhere/x.pg"));
    auto group = groupObject("Grp", 300, 10, 200, 100);
    group->Children()->Add(textObject("In", 10, 10));
    auto templated = groupObject("Tpl", 300, 200, 200, 100);
    templated->LetTemplete(QStringLiteral("{tpl}"));
    templated->Url()->SetValue(qoSrcFile, templateFile);
    auto missingTemplate = groupObject("Mis", 300, 400, 200, 100);
    missingTemplate->LetTemplete(QStringLiteral("{tpl}"));
    missingTemplate->Url()->SetValue(qoSrcFile, dir.filePath("gone.pg"));
    load(pageWithObjects({button, aggregated, linked, group, templated, missingTemplate}), qoEdit);

    const int32_t base = 1 + 2 + 4 + 8;  // single: bring singly, save as, format, set link
    // Two selected objects lose the 1 and 8 of a single one and gain 128 and 32768, and the link
    // part follows the first name: 8192 for Btn, which has no link, but 16384 + 1024 for Lnk.
    // "{Btn},{Lnk}" thus gives 2 + 4 + 8192 + 128 + 32768 = 41094.
    struct Case {
        QString selection;
        int32_t flags;
    } cases[] = {
        {"{Btn}", base + 8192 + 64 + 65536},
        {"{Agg}", base + 8192 + 64},
        {"{Lnk}", base + 16384 + 512 + 1024},
        {"{Grp}", base + 8192 + 128 + 256},
        {"{Tpl}", base + 8192 + 128 + 256 + 2048},
        {"{Mis}", base + 8192 + 128 + 256},
        {"{Btn},{Lnk}", 2 + 4 + 8192 + 128 + 32768},  // the first is the link object
        {"{Lnk},{Btn}", 2 + 4 + 16384 + 512 + 1024 + 128 + 32768},
    };
    for (const Case& c : cases) {
        // SelectLys2 takes the names as one comma-separated string, and their order decides which
        // layer counts as the first.
        const QStringList names = c.selection.split(u',');
        if (names.size() == 1)
            select(modUnDoReDoFuncs::FindLayerByName(ui->Layer(), names[0]));
        else
            ui->WorkSpaceObject()->SelectLys2(ui->Layer(), c.selection, false);
        ui->RecalPopToolFlags();
        EXPECT_EQ(ui->PopToolFlags(), c.flags) << c.selection.toStdString();
    }
    // Inside a combination, the inner object is the link object.
    ui->WorkSpaceObject()->SelectLayerWithLyInCombination(layerOf("Grp"), layerOf("In"), false);
    // The inner text adds its 512 to the group's 128 and 256, so the sum is 15 + 8192 + 512 + 128
    // + 256 = 9103.
    ui->RecalPopToolFlags();
    EXPECT_EQ(ui->PopToolFlags(), base + 8192 + 512 + 128 + 256);
}
