// The drags of the windowed controls: OLE drops taken as events, OLE drags
// from a control through a scripted drag service, and manual drags of a
// control over the others.

#include "ControlDriver.h"
#include "RecordingListener.h"
#include "WidgetApp.h"

#include "platform/DragData.h"
#include "platform/SystemClipboard.h"
#include "platform/controls/ControlRegistry.h"
#include "platform/controls/DragService.h"
#include "platform/controls/Kinds.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace pw;
using namespace pw::controls;
using testsupport::ControlDriver;
using testsupport::RecordingListener;

namespace {

// Looks the control up by progId and narrows it to the windowed type; the tests call through the
// result at once, so progId has to name a registered windowed control.
Ref<WindowedControl> made(const char* progId, QWidget* parent, const char* name = "c")
{
    return refCast<WindowedControl>(ControlRegistry::create(progId, parent, name));
}

// The drag events of one enter, move and leave, or of an enter, move and
// drop; the drop's acceptance and action.
struct QtDrag {
    // The Qt events hold only a pointer to this, so it is a member and outlives each of the events
    // sent below.
    QMimeData mime;
    // Copy and move together are 1 + 2 = 3, the Effect the tests expect to see in the control's
    // events.
    Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;

    // The move lands one pixel further on both axes, so a test can tell the two events apart: {20,
    // 30} gives 20, 30 and then 21, 31. Only the move's acceptance is returned.
    bool enterAndMove(QWidget* w, QPoint at)
    {
        QDragEnterEvent enter(at, offered, &mime, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(w, &enter);
        QDragMoveEvent move(at + QPoint(1, 1), offered, &mime, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(w, &move);
        return move.isAccepted();
    }
    void leave(QWidget* w)
    {
        QDragLeaveEvent leave;
        QApplication::sendEvent(w, &leave);
    }
    // Qt hands a drop to the widget that accepted the enter, so the enter and move go first and a
    // listener hears their events before the drop. Shift is up by now, which makes the drop's
    // Shift argument 0 where the moves had 1.
    std::pair<bool, Qt::DropAction> drop(QWidget* w, QPoint at)
    {
        enterAndMove(w, at);
        QDropEvent drop(QPointF(at), offered, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &drop);
        return {drop.isAccepted(), drop.dropAction()};
    }
};

}  // namespace

TEST(OleDrop, EnterMoveLeaveAndDropBecomeTheControlsEvents)
{
    testsupport::ScopedWidgetApp app;
    ControlDriver driver;
    const auto box = made("VB.PictureBox", &driver.form());
    box->Move(10, 10, Variant(200), Variant(100));
    RecordingListener heard(box->eventSource());
    QtDrag drag;
    drag.mime.setText("moved");

    // Taking no drops, the box raises nothing.
    EXPECT_FALSE(box->widget()->acceptDrops());
    drag.enterAndMove(box->widget(), {20, 30});
    EXPECT_TRUE(heard.events().empty());

    box->LetOLEDropMode(1);
    EXPECT_TRUE(box->widget()->acceptDrops());
    EXPECT_TRUE(drag.enterAndMove(box->widget(), {20, 30}));
    drag.leave(box->widget());
    // Data, Effect (the source's copy and move), Button, Shift, X, Y, State.
    EXPECT_EQ(heard.lines(), (QStringList{"OLEDragOver(Object, 3, 1, 1, 20, 30, 0)",
                                          "OLEDragOver(Object, 3, 1, 1, 21, 31, 2)",
                                          "OLEDragOver(Object, 0, 0, 0, 0, 0, 1)"}));
    // The data object is taken from the first event after the drag has left, while the QtDrag with
    // its mime data is still in scope.
    const auto data = refCast<DragData>(heard.events()[0].args[0].toObject());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetData(clipboard::kFormatText).toString(), "moved");

    heard.clear();
    EXPECT_TRUE(drag.drop(box->widget(), {40, 50}).first);
    // Two OLEDragOver events, for the enter and the move, come before the OLEDragDrop.
    ASSERT_EQ(heard.events().size(), 3u);
    EXPECT_EQ(heard.lines().last(), "OLEDragDrop(Object, 3, 1, 0, 40, 50)");

    // A mode out of range throws; going back to 0 must then silence a box that was taking drops.
    EXPECT_THROW(box->LetOLEDropMode(2), Error);
    box->LetOLEDropMode(0);
    heard.clear();
    drag.drop(box->widget(), {40, 50});
    EXPECT_TRUE(heard.events().empty());
}

TEST(OleDrop, TheEffectTheHandlersLeaveDecides)
{
    testsupport::ScopedWidgetApp app;
    ControlDriver driver;
    const auto box = made("VB.PictureBox", &driver.form());
    box->Move(0, 0, Variant(200), Variant(100));
    box->LetOLEDropMode(1);
    int32_t answer = 0;
    RecordingListener heard(box->eventSource());
    // Effect is the second argument of both OLEDragOver and OLEDragDrop, so one handler answers
    // for either. It captures answer by reference, and each case only has to change that variable.
    heard.answer([&](const QString&, Args& args) { args[1] = Variant(answer); });
    // With both bits set, as in 3, copy wins over move. In 0x80000002 the high bit is ignored and
    // the remaining 2 means move. The action is compared only where the drop was taken.
    const struct {
        int32_t effect;
        bool taken;
        Qt::DropAction action;
    } cases[] = {
        {0, false, Qt::IgnoreAction},
        {1, true, Qt::CopyAction},
        {2, true, Qt::MoveAction},
        {3, true, Qt::CopyAction},
        {int32_t(0x80000002), true, Qt::MoveAction},  // scrolling aside
    };
    for (const auto& c : cases) {
        answer = c.effect;
        QtDrag drag;
        drag.mime.setText("x");
        const auto [taken, action] = drag.drop(box->widget(), {5, 5});
        EXPECT_EQ(taken, c.taken) << c.effect;
        if (c.taken) EXPECT_EQ(action, c.action) << c.effect;
    }
}

TEST(OleDrop, ADroppedFileIsInTheFileListAndASourceFillsItsOwn)
{
    testsupport::ScopedWidgetApp app;
    ControlDriver driver;
    QTemporaryDir dir;
    // The file is never created: only its path travels in the drag.
    const QString file = dir.filePath("a.png");
    const auto box = made("VB.TextBox", &driver.form());
    box->LetOLEDropMode(1);
    RecordingListener heard(box->eventSource());
    QtDrag drag;
    drag.mime.setUrls({QUrl::fromLocalFile(file)});
    drag.drop(box->widget(), {3, 3});
    ASSERT_FALSE(heard.events().empty());
    const auto data = refCast<DragData>(heard.events().back().args[0].toObject());
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->GetFormat(clipboard::kFormatFileList));
    // Item counts from 1.
    EXPECT_EQ(data->Files()->Item(1), file);

    // A source's data: its one file list changes the data.
    const auto own = makeRef<DragData>();
    EXPECT_FALSE(own->GetFormat(clipboard::kFormatFileList));
    // Each call gives the same list object, so what is added through one call shows in the next.
    EXPECT_EQ(own->Files().get(), own->Files().get());
    own->Files()->Add(file);
    EXPECT_TRUE(own->GetFormat(clipboard::kFormatFileList));
    EXPECT_EQ(clipboard::localFilesOf(own->mimeData()), QStringList{file});
    // The index inserts before that entry: b.txt becomes 1 and a.png moves to 2. With two entries,
    // adding at 4 is out of range and throws.
    own->Files()->Add(dir.filePath("b.txt"), Variant(int32_t(1)));
    EXPECT_EQ(own->Files()->Item(1), dir.filePath("b.txt"));
    EXPECT_THROW(own->Files()->Add(file, Variant(int32_t(4))), Error);
    // This takes out b.txt and leaves a.png.
    own->Files()->Remove(1);
    EXPECT_EQ(own->Files()->Count(), 1);
    own->Files()->Clear();
    EXPECT_FALSE(own->GetFormat(clipboard::kFormatFileList));
    // With no format given, a string is stored as text.
    own->SetData(Variant(QStringLiteral("t")));
    EXPECT_EQ(own->GetData(clipboard::kFormatText).toString(), "t");
    // An empty value with a format declares the format without data, and GetFormat already answers
    // True for it.
    own->SetData(Variant(), Variant(int32_t(clipboard::kFormatRichText)));
    EXPECT_TRUE(own->GetFormat(clipboard::kFormatRichText));
    own->Clear();
    EXPECT_FALSE(own->GetFormat(clipboard::kFormatText));
    EXPECT_FALSE(own->GetFormat(clipboard::kFormatRichText));
}

namespace {

// A drag service that plays a target's script: the actions it proposes
// in turn, the formats it asks for, and the effect it takes at the end.
class ScriptedDrag : public DragService {
public:
    std::vector<int32_t> proposed;
    std::vector<int32_t> asked;
    int32_t taken = 0;
    int runs = 0;
    QString askedText;

    // Everything happens inside this call, so the source's feedback and data events have all been
    // raised when it returns.
    int32_t run(const DragSourceSession& session) override
    {
        ++runs;
        // No script here proposes -1, so the first effect is always reported: {1, 1, 2, 0} gives
        // feedback for 1, 2 and 0.
        int32_t last = -1;
        for (int32_t effect : proposed) {
            if (effect == last) continue;  // told only of changes
            last = effect;
            session.feedback(effect);
        }
        for (int32_t format : asked) {
            // A format that was only declared has no data yet, so supply must run before GetData;
            // it makes the source raise OLESetData.
            if (session.data->declaredFormats().count(format)) session.supply(format);
            askedText = session.data->GetData(format).toString();
        }
        // An effect the source did not allow is masked out: 2 under an allowed 3 stays 2, under an
        // allowed 1 it would be 0.
        return taken & session.allowedEffects;
    }
};

// The destructor takes the fake out again even when a failed assertion leaves the test early, so
// later tests don't drag through it.
struct ScopedDragService {
    explicit ScopedDragService(std::shared_ptr<DragService> s) { dragservice::install(std::move(s)); }
    ~ScopedDragService() { dragservice::reset(); }
};

}  // namespace

TEST(OleDragSource, TheDragRunsThroughTheServiceWithTheSourcesEvents)
{
    testsupport::ScopedWidgetApp app;
    ControlDriver driver;
    const auto fake = std::make_shared<ScriptedDrag>();
    ScopedDragService installed(fake);
    const auto text = made("VB.TextBox", &driver.form());
    RecordingListener heard(text->eventSource());
    int32_t allowed = 0;
    // The start handler only declares text, which forces the service to ask for it; the OLESetData
    // handler then provides "late". The recorded lines show the arguments as the handler left
    // them.
    heard.answer([&](const QString& event, Args& args) {
        if (event == "OLEStartDrag") {
            args[1] = Variant(allowed);
            refCast<DragData>(args[0].toObject())->SetData(Variant(), Variant(int32_t(clipboard::kFormatText)));
        }
        if (event == "OLESetData") refCast<DragData>(args[0].toObject())->SetData(Variant(QStringLiteral("late")));
    });

    // AllowedEffects 0 starts nothing.
    text->OLEDrag();
    EXPECT_EQ(fake->runs, 0);
    EXPECT_EQ(heard.lines(), QStringList{"OLEStartDrag(Object, 0)"});

    heard.clear();
    allowed = 3;
    fake->proposed = {1, 1, 2, 0};
    fake->asked = {clipboard::kFormatText};
    fake->taken = 2;
    text->OLEDrag();
    EXPECT_EQ(fake->runs, 1);
    EXPECT_EQ(heard.lines(), (QStringList{"OLEStartDrag(Object, 3)", "OLEGiveFeedback(1, True)",
                                          "OLEGiveFeedback(2, True)", "OLEGiveFeedback(0, True)",
                                          "OLESetData(Object, 1)", "OLECompleteDrag(2)"}));
    EXPECT_EQ(fake->askedText, "late");

    // Automatic: a left drag over the control starts it.
    heard.clear();
    text->LetOLEDragMode(1);
    QTest::mousePress(text->widget(), Qt::LeftButton, {}, {3, 3});
    // Twice the start distance is clearly past the threshold. The allowed effects are still 3, so
    // this second drag reaches the service too.
    QTest::mouseMove(text->widget(), {3 + 2 * QApplication::startDragDistance(), 3});
    EXPECT_EQ(fake->runs, 2);
    QTest::mouseRelease(text->widget(), Qt::LeftButton, {}, {30, 3});
}

TEST(ManualDrag, AControlDraggedAcrossAnotherGivesItDragOverAndDragDrop)
{
    testsupport::ScopedWidgetApp app;
    ControlDriver driver;
    const auto source = made("VB.CommandButton", &driver.form(), "source");
    source->Move(10, 10, Variant(60), Variant(30));
    source->LetDragMode(1);
    const auto target = made("VB.TextBox", &driver.form(), "target");
    target->Move(150, 10, Variant(100), Variant(30));
    QApplication::processEvents();
    RecordingListener heard(target->eventSource());
    RecordingListener fromSource(source->eventSource());

    QWidget* s = source->widget();
    // The pressed source receives the mouse moves, so points over the target are given in the
    // source's coordinates. Form point (170, 20) is (160, 10) there, and (20, 10) within the
    // target at (150, 10).
    const QPoint over = s->mapFrom(&driver.form(), QPoint(170, 20));
    // The target spans 100 by 30 from (150, 10), so this point is outside it.
    const QPoint beyond = s->mapFrom(&driver.form(), QPoint(300, 200));
    QTest::mousePress(s, Qt::LeftButton, {}, {5, 5});
    QTest::mouseMove(s, over);
    // Still inside the target, so this gives State 2; moving beyond gives 1, and coming back
    // starts again with 0.
    QTest::mouseMove(s, over + QPoint(3, 0));
    QTest::mouseMove(s, beyond);
    QTest::mouseMove(s, over);
    QTest::mouseRelease(s, Qt::LeftButton, {}, over);
    QApplication::processEvents();
    QStringList names;
    // The fourth argument, State, is read for DragOver only; DragDrop gets an empty string, which
    // leaves the trailing space in the expected name.
    for (const auto& e : heard.events())
        names << QStringLiteral("%1 %2").arg(e.name, e.name == "DragOver" ? e.args[3].toString() : QString());
    EXPECT_EQ(names, (QStringList{"DragOver 0", "DragOver 2", "DragOver 1", "DragOver 0", "DragDrop "}));
    const auto& drop = heard.events().back();
    // The first argument is the dragged control itself, compared by identity; the position after
    // it is in the target's coordinates.
    EXPECT_EQ(drop.args[0].toObject().get(), Ref<Object>(source).get());
    EXPECT_EQ(drop.args[1].toSingle(), 20.f);
    EXPECT_EQ(drop.args[2].toSingle(), 10.f);
    // The source, dragged automatically, clicks no Click.
    for (const auto& e : fromSource.events()) EXPECT_NE(e.name, "Click");
}
