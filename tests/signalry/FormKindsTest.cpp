// Frames, scroll bars, the drive, folder and file lists, shapes, lines and
// the data control on a form, driven as a user would: each event reaches
// form code through the hub with its arguments, form code wires the three
// lists, and the data control walks a SQLite table and writes an edited
// field back.

#include "signalry/args/ArgumentClasses.h"
#include "signalry/hub/EventCollection.h"

#include "CollectionClient.h"
#include "ControlDriver.h"
#include "TestSupport.h"
#include "WidgetApp.h"

#include "platform/controls/ControlRegistry.h"
#include "platform/controls/DataControl.h"
#include "platform/controls/MoreKinds.h"
#include "platform/data/Recordset.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace pw::controls;
using signalry::EventCollection;

namespace {

// Common ground for the tests: a form to place controls on, a hub they are registered with, a
// client that logs what the hub raises, and a temporary folder. The client is built on the hub, so
// the hub must be declared before it.
class FormKinds : public ::testing::Test {
protected:
    testsupport::ScopedWidgetApp app;
    testsupport::ControlDriver driver{{600, 400}};
    EventCollection hub;
    testsupport::CollectionClient client{hub};
    QTemporaryDir dir;

    // Creates the control by its class name, as a form would, and registers it under the name it
    // has on the form. Registering comes last, so events raised by the placing itself are not
    // heard. T must fit the kind created.
    template <class T>
    pw::Ref<T> place(const char* progId, const QString& name, QRect at = {10, 10, 160, 120})
    {
        auto c = pw::refCast<T>(ControlRegistry::create(QString::fromLatin1(progId), &driver.form(), name));
        EXPECT_TRUE(c) << progId;
        c->Move(at.x(), at.y(), pw::Variant(at.width()), pw::Variant(at.height()));
        EXPECT_TRUE(hub.Add2(name, c));
        return c;
    }
    // What form code heard, without the catch-all repeats and dispatch ids.
    QStringList heard()
    {
        QStringList out;
        // Turns a line such as KeyPress#22(t, ...) into KeyPress(t, ...), so that expected lists
        // need not know the ids.
        for (QString line : client.lines())
            if (!line.startsWith(u"EventFire")) out << line.remove(QRegularExpression(QStringLiteral("#\\d+")));
        // Reading also empties the log, so each call gives only what came since the last one.
        client.clear();
        return out;
    }
    QString folder(const QString& relative)
    {
        // Makes missing parents too and succeeds when the folder exists, so tests also call this
        // just to spell a path. Asking for a folder that was deleted would bring it back.
        EXPECT_TRUE(QDir(dir.path()).mkpath(relative));
        return QDir(dir.path()).filePath(relative);
    }
    void touch(const QString& relative)
    {
        // Opening for writing creates an empty file but no folders, so the parent must have been
        // made with folder() first.
        QFile f(QDir(dir.path()).filePath(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The rectangle is in the viewport's coordinates, so clicks have to go to list->viewport() and
    // not to the list. A row scrolled out of sight lies outside it, which is why the lists are
    // placed tall enough.
    static QPoint rowCentre(QListWidget* list, int row) { return list->visualItemRect(list->item(row)).center(); }
    static void doubleClickRow(QListWidget* list, int row)
    {
        testsupport::ControlDriver::doubleClick(list->viewport(), rowCentre(list, row));
    }
};

TEST_F(FormKinds, EachKindIsHeardUnderItsCode)
{
    const std::pair<const char*, int32_t> rows[] = {
        {"VB.Frame", signalry::qoObjVBFrame},         {"VB.HScrollBar", signalry::qoObjVBHScrollBar},
        {"VB.VScrollBar", signalry::qoObjVBVScrollBar}, {"VB.DriveListBox", signalry::qoObjVBDriveListBox},
        {"VB.DirListBox", signalry::qoObjVBDirListBox}, {"VB.FileListBox", signalry::qoObjVBFileListBox},
        {"VB.Shape", signalry::qoObjVBShape},         {"VB.Line", signalry::qoObjVBLine},
        {"VB.Data", signalry::qoObjVBData},
    };
    for (const auto& [progId, code] : rows) {
        const QString key = QString::fromLatin1(progId);
        // The class name doubles as the key, which keeps the keys distinct. The result is dropped
        // because the next line fetches the control's record from the hub.
        place<WindowedControl>(progId, key);
        EXPECT_EQ(hub.Item(pw::Variant(key))->GetType(), code) << progId;
    }
}

TEST_F(FormKinds, FrameRaisesItsMouseEventsAndCarriesItsChildren)
{
    auto frame = place<Frame>("VB.Frame", "fra");
    frame->LetCaption(QStringLiteral("选项"));
    EXPECT_EQ(frame->groupBox()->title(), QStringLiteral("选项"));
    auto inside = ControlRegistry::create(QStringLiteral("VB.CommandButton"), frame->widget(), QStringLiteral("b"));
    auto button = pw::refCast<WindowedControl>(inside);
    button->Move(20, 30, pw::Variant(60), pw::Variant(24));
    // Both sides are brought to IControl before comparing, so this asks whether the container is
    // the very same object as the frame.
    EXPECT_EQ(button->Container().get(), pw::Ref<IControl>(frame).get());
    client.clear();
    // The button covers 20 to 80 across and 30 to 54 down, so a click at 100, 100 lands on the
    // frame itself.
    testsupport::ControlDriver::click(*frame, {100, 100});
    testsupport::ControlDriver::doubleClick(*frame, {100, 100});
    // The single click gives the first three lines and the double click the other five. Its second
    // press arrives as DblClick in place of MouseDown and Click, yet its release still raises
    // MouseUp.
    EXPECT_EQ(heard(), (QStringList{
                           "MouseDown(fra, MouseEventArgs[1, 0, 100, 100])",
                           "MouseUp(fra, MouseEventArgs[1, 0, 100, 100])",
                           "Click(fra, ClickEventArgs[])",
                           "MouseDown(fra, MouseEventArgs[1, 0, 100, 100])",
                           "MouseUp(fra, MouseEventArgs[1, 0, 100, 100])",
                           "Click(fra, ClickEventArgs[])",
                           "DblClick(fra, DblClickEventArgs[])",
                           "MouseUp(fra, MouseEventArgs[1, 0, 100, 100])",
                       }));
    // Moving the frame moves what it holds.
    const QPoint before = button->widget()->mapTo(&driver.form(), QPoint());
    // Only left and top are given. The frame goes from 10, 10 to 110, 60, so the button shifts by
    // 100 and 50 on the form, while its own Left, counted from the frame, stays 20.
    frame->Move(110, 60);
    EXPECT_EQ(button->widget()->mapTo(&driver.form(), QPoint()), before + QPoint(100, 50));
    EXPECT_EQ(button->Left(), 20);
}

TEST_F(FormKinds, ScrollBarsRaiseChangeAndScrollWithTheirArguments)
{
    struct Row {
        const char* progId;
        Qt::Key key;
        int16_t keyCode;
    };
    for (const Row& row : {Row{"VB.HScrollBar", Qt::Key_Right, 39}, Row{"VB.VScrollBar", Qt::Key_Down, 40}}) {
        SCOPED_TRACE(row.progId);
        // Both rounds use the name sb, so the first round's entry has to leave the hub before the
        // second is added.
        hub.Clear();
        auto bar = place<ScrollBar>(row.progId, "sb", {10, 10, 120, 120});
        bar->LetMax(100);
        bar->LetSmallChange(2);
        bar->LetLargeChange(10);
        client.clear();
        // The value goes from 5 by code to 7 by one SmallChange of 2 and to 30 by dragging.
        // Setting it in code raises Change just as the key does, and the key's Change falls
        // between its KeyDown and KeyUp.
        bar->LetValue(5);
        EXPECT_EQ(bar->Value(), 5);
        QTest::keyClick(bar->widget(), row.key);
        EXPECT_EQ(bar->Value(), 7);
        // The thumb dragged: Scroll per move, one Change when let go.
        QScrollBar* q = bar->scrollBar();
        q->setSliderDown(true);
        q->setSliderPosition(20);
        q->setSliderPosition(30);
        q->setSliderDown(false);
        EXPECT_EQ(bar->Value(), 30);
        EXPECT_EQ(heard(), (QStringList{
                               "Change(sb, ChangeEventArgs[])",
                               QStringLiteral("KeyDown(sb, KeyEventArgs[%1, 0])").arg(row.keyCode),
                               "Change(sb, ChangeEventArgs[])",
                               QStringLiteral("KeyUp(sb, KeyEventArgs[%1, 0])").arg(row.keyCode),
                               "Scroll(sb, ScrollEventArgs[])",
                               "Scroll(sb, ScrollEventArgs[])",
                               "Change(sb, ChangeEventArgs[])",
                           }));
        // Takes the bar off the form, so that the next round can place its own sb there.
        bar->Remove();
    }
}

TEST_F(FormKinds, ScrollBarRangeRules)
{
    auto bar = place<ScrollBar>("VB.HScrollBar", "sb");
    bar->LetMax(10);
    bar->LetValue(8);
    client.clear();
    // A Max below the Value brings it in, with its Change.
    bar->LetMax(6);
    EXPECT_EQ(bar->Value(), 6);
    EXPECT_EQ(heard(), QStringList{"Change(sb, ChangeEventArgs[])"});
    // Min above Max runs the bar the other way; Value stays between them.
    bar->LetMin(20);
    // With Min 20 and Max 6 the allowed values are still 6 to 20, so the 6 stays where it is and
    // 15 is accepted below.
    EXPECT_EQ(bar->Value(), 6);
    EXPECT_TRUE(bar->scrollBar()->invertedAppearance());
    bar->LetValue(15);
    EXPECT_EQ(bar->Value(), 15);
    // 21 lies just past the larger end. The steps must be positive: 0 and -1 are refused with the
    // same error, 380, invalid property value.
    for (auto let : {std::function<void()>([&] { bar->LetValue(21); }), std::function<void()>([&] { bar->LetSmallChange(0); }),
                     std::function<void()>([&] { bar->LetLargeChange(-1); })})
        EXPECT_EQ(testsupport::errorOf(let), 380);
}

TEST_F(FormKinds, DriveListListsHomeFirstAndRaisesChange)
{
    const QByteArray oldHome = qgetenv("HOME");
    // The control reads HOME while it is being created, so the variable is changed for that moment
    // only and put back before anything else can see it.
    qputenv("HOME", QFile::encodeName(dir.path()));
    auto drives = place<DriveListBox>("VB.DriveListBox", "drv");
    qputenv("HOME", oldHome);
    EXPECT_EQ(drives->List(0), dir.path());
    EXPECT_EQ(drives->Drive(), dir.path());
    ASSERT_GE(drives->ListCount(), 2);  // home and the root's volume at least
    for (int32_t i = 1; i < drives->ListCount(); ++i) EXPECT_TRUE(QFileInfo(drives->List(i)).isReadable());
    client.clear();
    // Leaves home first, so that choosing it again is a change. These two steps give the two
    // Change events expected below.
    drives->LetListIndex(1);
    // A folder chooses the volume it lies on.
    drives->LetDrive(folder("a/b"));
    // The folder a/b lies both under home and on the root's volume. Home is the nearer of the two
    // and wins.
    EXPECT_EQ(drives->Drive(), dir.path());
    EXPECT_EQ(heard(), (QStringList{"Change(drv, ChangeEventArgs[])", "Change(drv, ChangeEventArgs[])"}));
    // Error 68 is device unavailable: a name that fits no entry is refused and not ignored.
    EXPECT_EQ(testsupport::errorOf([&] { drives->LetDrive(QStringLiteral("no such drive")); }), 68);
}

TEST_F(FormKinds, DirListShowsTheChainAndSubfoldersAndRaisesClickAndChange)
{
    folder("top/alpha");
    folder("top/Beta");
    folder("top/.hidden");
    auto dirs = place<DirListBox>("VB.DirListBox", "dir", {10, 10, 200, 300});
    client.clear();
    dirs->LetPath(folder("top"));
    EXPECT_EQ(dirs->Path(), folder("top"));
    EXPECT_EQ(dirs->ListIndex(), -1);
    // Indexes run both ways from the open folder: -1 is the folder itself, -2 its parent, and 0
    // upwards its subfolders. The hidden one is left out, which makes two, and alpha comes before
    // Beta because letter case does not count.
    EXPECT_EQ(dirs->List(-1), folder("top"));
    EXPECT_EQ(dirs->List(-2), dir.path());
    EXPECT_EQ(dirs->ListCount(), 2);
    EXPECT_EQ(dirs->List(0), folder("top/alpha"));
    EXPECT_EQ(dirs->List(1), folder("top/Beta"));
    QListWidget* list = dirs->listWidget();
    // The widget shows the chain of parents first and the subfolders last. With two subfolders the
    // first is at count - 2, so firstSub + 1 is Beta, index 1.
    const int firstSub = list->count() - 2;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(list, firstSub + 1));
    EXPECT_EQ(dirs->ListIndex(), 1);
    doubleClickRow(list, firstSub + 1);
    EXPECT_EQ(dirs->Path(), folder("top/Beta"));
    // Enter opens the parent chosen above.
    dirs->LetListIndex(-2);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(dirs->Path(), folder("top"));
    const QStringList lines = heard();
    // Mouse and key events are in the log as well and are filtered out here. The double click on
    // the row already chosen adds no second Click before its Change.
    EXPECT_EQ(lines.filter(QRegularExpression("^(Change|Click)")),
              (QStringList{"Change(dir, ChangeEventArgs[])", "Click(dir, ClickEventArgs[])",
                           "Change(dir, ChangeEventArgs[])", "Click(dir, ClickEventArgs[])",
                           "Change(dir, ChangeEventArgs[])"}));
    // The missing path is joined by hand, because folder() would create it. Error 76 is path not
    // found.
    EXPECT_EQ(testsupport::errorOf([&] { dirs->LetPath(folder("top") + "/none"); }), 76);
    // A folder gone since it was listed opens nothing; the list shows what is there.
    ASSERT_TRUE(QDir(folder("top")).rmdir(QStringLiteral("alpha")));
    // The row for alpha is still shown, since nothing has read the folder again. The double click
    // finds it gone, keeps the path and lists afresh, leaving Beta alone.
    doubleClickRow(list, list->count() - 2);
    EXPECT_EQ(dirs->Path(), folder("top"));
    EXPECT_EQ(dirs->ListCount(), 1);
    EXPECT_EQ(dirs->List(0), folder("top/Beta"));
}

TEST_F(FormKinds, FileListFiltersByPatternsAndAttributesAndRaisesItsEvents)
{
    const QString top = folder("files");
    for (const char* name : {"files/a.txt", "files/b.TXT", "files/c.png", "files/d", "files/.e.txt", "files/f.txt"})
        touch(QString::fromLatin1(name));
    // Without write permission f.txt counts as read-only, which the ReadOnly switch below filters
    // on.
    QFile::setPermissions(QDir(top).filePath("f.txt"), QFileDevice::ReadOwner);
    auto files = place<FileListBox>("VB.FileListBox", "fil", {10, 10, 200, 300});
    client.clear();
    files->LetPath(top);
    auto listed = [&] {
        QStringList names;
        for (int32_t i = 0; i < files->ListCount(); ++i) names << files->List(i);
        return names;
    };
    EXPECT_EQ(listed(), (QStringList{"a.txt", "b.TXT", "c.png", "d", "f.txt"}));
    // Patterns are split at the semicolon and the blank after it is dropped. The file d has no
    // extension and matches neither pattern.
    files->LetPattern(QStringLiteral("*.txt; *.png"));
    EXPECT_EQ(listed(), (QStringList{"a.txt", "b.TXT", "c.png", "f.txt"}));  // in any letter case
    // Turning ReadOnly off removes f.txt, and turning Hidden on adds .e.txt at the front.
    files->LetReadOnly(false);
    files->LetHidden(true);
    EXPECT_EQ(listed(), (QStringList{".e.txt", "a.txt", "b.TXT", "c.png"}));
    // With Normal and Archive both off, only the hidden file is left. Normal alone brings the
    // ordinary files back, so below row 0 is .e.txt, row 1 a.txt and row 2 b.TXT.
    files->LetNormal(false);
    files->LetArchive(false);
    EXPECT_EQ(listed(), QStringList{".e.txt"});
    files->LetNormal(true);
    QListWidget* list = files->listWidget();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(list, 1));
    EXPECT_EQ(files->FileName(), "a.txt");
    doubleClickRow(list, 2);
    EXPECT_EQ(files->FileName(), "b.TXT");
    // A name with a folder part and wildcards sets both.
    files->LetFileName(dir.path() + "/*.none");
    EXPECT_EQ(files->Path(), dir.path());
    EXPECT_EQ(files->Pattern(), "*.none");
    // The attribute switches raise neither PathChange nor PatternChange. The double click meets a
    // row not yet chosen, so a Click comes before its DblClick, and the file name raises
    // PathChange before PatternChange.
    EXPECT_EQ(heard().filter(QRegularExpression("^(PathChange|PatternChange|Click|DblClick)")),
              (QStringList{"PathChange(fil, PathChangeEventArgs[])", "PatternChange(fil, PatternChangeEventArgs[])",
                           "Click(fil, ClickEventArgs[])", "Click(fil, ClickEventArgs[])",
                           "DblClick(fil, DblClickEventArgs[])", "PathChange(fil, PathChangeEventArgs[])",
                           "PatternChange(fil, PatternChangeEventArgs[])"}));
}

TEST_F(FormKinds, FormCodeWiresDriveFolderAndFileLists)
{
    folder("home/docs");
    touch("home/readme.txt");
    touch("home/docs/plan.txt");
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(folder("home")));
    auto drives = place<DriveListBox>("VB.DriveListBox", "Drive1", {10, 10, 200, 24});
    qputenv("HOME", oldHome);
    auto dirs = place<DirListBox>("VB.DirListBox", "Dir1", {10, 40, 200, 200});
    auto files = place<FileListBox>("VB.FileListBox", "File1", {220, 40, 200, 200});
    // The form's code, as forms have always wired them.
    client.answer([&](const QString& event, pw::Ref<signalry::ObjectInfo>& sender, pw::Ref<signalry::EventArgs>&) {
        // Setting a path in here raises the next Change while this one is still being handled: the
        // drive sets the folder list, whose Change sets the file list. One pick has thus reached
        // all three before the call that made it returns.
        if (event != "Change") return;
        if (sender->Key() == "Drive1") dirs->LetPath(drives->Drive());
        if (sender->Key() == "Dir1") files->LetPath(dirs->Path());
    });
    ASSERT_GE(drives->ListCount(), 2);
    // Picks an entry other than home, so that going home afterwards is a real change. This needs
    // the two entries asserted above.
    drives->LetListIndex(drives->ListCount() - 1);
    EXPECT_EQ(dirs->Path(), QDir::cleanPath(drives->Drive()));
    EXPECT_EQ(files->Path(), dirs->Path());
    QTest::keyClick(drives->widget(), Qt::Key_Home);  // the user picks home, the first entry
    EXPECT_EQ(drives->Drive(), folder("home"));
    EXPECT_EQ(dirs->Path(), folder("home"));
    EXPECT_EQ(files->Path(), folder("home"));
    // The subfolder docs would sort before readme.txt, so this also shows that folders are not
    // listed as files.
    EXPECT_EQ(files->List(0), "readme.txt");
    QListWidget* list = dirs->listWidget();
    // Subfolders come last in the widget, and docs is the only one here, so it is the last row.
    doubleClickRow(list, list->count() - 1);
    EXPECT_EQ(dirs->Path(), folder("home/docs"));
    EXPECT_EQ(files->Path(), folder("home/docs"));
    EXPECT_EQ(files->List(0), "plan.txt");
}

TEST_F(FormKinds, ShapeAndLineDrawAndRaiseNothing)
{
    auto shape = place<Shape>("VB.Shape", "shp", {10, 10, 80, 40});
    auto line = place<Line>("VB.Line", "lin");
    EXPECT_EQ(hub.Item(pw::Variant(QStringLiteral("shp")))->GetType(), signalry::qoObjVBShape);
    EXPECT_EQ(hub.Item(pw::Variant(QStringLiteral("lin")))->GetType(), signalry::qoObjVBLine);
    shape->LetShapeKind(3);
    shape->LetFillStyle(0);
    shape->LetFillColor(0x0000FF);  // red, as OLE colours go
    shape->LetBorderWidth(2);
    line->LetX1(100);
    line->LetY1(200);
    line->LetX2(300);
    line->LetY2(200);
    line->LetBorderWidth(3);
    // The line keeps room for its width of 3 at both ends: the left edge is 100 - 3 = 97 and the
    // width 200 + 2 * 3 = 206.
    EXPECT_EQ(line->Left(), 97);
    EXPECT_EQ(line->Width(), 206);
    const QImage form = driver.form().grab().toImage();
    // The shape's box is 80 by 40 at 10, 10, so its middle is 50, 30. A circle fits the shorter
    // side and spans 30 to 70 across, which leaves the point 12, 12 in the box but uncoloured.
    EXPECT_EQ(form.pixelColor(50, 30), QColor(Qt::red));  // the circle's middle
    EXPECT_NE(form.pixelColor(12, 12), QColor(Qt::red));  // outside the circle
    EXPECT_EQ(form.pixelColor(200, 200).lightness(), 0);  // the line, black
    // The shape kinds run from 0 to 5, and these two are the first values beyond either end.
    for (int16_t bad : {int16_t(-1), int16_t(6)}) EXPECT_EQ(testsupport::errorOf([&] { shape->LetShapeKind(bad); }), 380);
    client.clear();
    testsupport::ControlDriver::click(*shape);
    EXPECT_TRUE(heard().isEmpty());
}

// Adds a data control bound to a small table of three people, made anew in the temporary folder
// for each test, so that edits in one test cannot reach another.
class DataControlOnSqlite : public FormKinds {
protected:
    QString database;
    pw::Ref<DataControl> data;

    void SetUp() override
    {
        database = QDir(dir.path()).filePath("people.db");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                  nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE people (id INTEGER, name TEXT);"
                               "INSERT INTO people VALUES (1, 'Ann'), (2, 'Bo'), (3, 'Cy');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // Closed before the control is placed, so that this connection holds no lock on the file
        // while the tests write to it.
        sqlite3_close(db);
        data = place<DataControl>("VB.Data", "dat", {10, 10, 300, 24});
        data->LetDatabaseName(database);
        // Nothing is read yet. A test calls Refresh itself, which leaves it free to change the
        // source or the client's answers beforehand.
        data->LetRecordSource(QStringLiteral("people"));
    }
    // Column 1 is the name only while the source gives id first, as the whole table does. The
    // value comes from the current record, edits included, and not from the file.
    QString name() const { return data->Recordset()->value(1).toString(); }
    void exec(const char* sql)
    {
        sqlite3* db = nullptr;
        // Opened without the create flag, so a wrong path fails here instead of leaving a new
        // empty database behind.
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(db);
    }
    void answerErrorsQuietly()
    {
        client.answer([](const QString& event, pw::Ref<signalry::ObjectInfo>&, pw::Ref<signalry::EventArgs>& e) {
            // The cast gives null for the arguments of other events. The log still shows the
            // Response as 1, because the line is written before this answer sets it to 0.
            if (auto err = pw::refCast<signalry::ErrorEventArgs>(e); err && event == "Error") err->LetResponse(0);
        });
    }
    QString barText() const { return data->widget()->findChild<QLabel*>()->text(); }
    void press(DataControl::Action action)
    {
        // Each button is named after the number of its action, so Next, which is 3, is found as
        // move3.
        auto* button = data->widget()->findChild<QToolButton*>(QStringLiteral("move%1").arg(int(action)));
        ASSERT_TRUE(button->isVisible());  // shown with the bar, not a turn of the loop later
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The names as the database holds them now (or what another reading
    // source answers, its first column).
    QStringList stored(const QString& source = QStringLiteral("SELECT name FROM people ORDER BY id"))
    {
        // A control of its own reads the file anew, so an edit still pending in the tested control
        // does not show. It is not registered with the hub and leaves no events in the log.
        auto check = pw::makeRef<DataControl>(nullptr, QStringLiteral("check"));
        check->LetDatabaseName(database);
        check->LetRecordSource(source);
        check->Refresh();
        QStringList out;
        EXPECT_TRUE(check->Recordset()) << source.toStdString();
        // The check above records a failure but does not stop, so a missing recordset has to end
        // the reading here.
        if (!check->Recordset()) return out;
        for (auto rows = check->Recordset(); !rows->IsEOF(); rows->MoveNext()) out << rows->value(0).toString();
        return out;
    }
};

TEST_F(DataControlOnSqlite, MovesThroughTheTableAndWritesAnEditedFieldBack)
{
    data->Refresh();
    EXPECT_EQ(name(), "Ann");
    press(DataControl::Next);
    EXPECT_EQ(name(), "Bo");
    // Form code edits the record; the next move writes it back, bound.
    data->Recordset()->GetFields()->Item(pw::Variant(QStringLiteral("name")))->SetValue(pw::Variant(QStringLiteral("O'Brien")));
    press(DataControl::Next);
    EXPECT_EQ(name(), "Cy");
    press(DataControl::Next);  // past the last stays on it
    EXPECT_EQ(name(), "Cy");
    press(DataControl::First);
    EXPECT_EQ(name(), "Ann");
    press(DataControl::Previous);
    EXPECT_EQ(name(), "Ann");
    press(DataControl::Last);
    EXPECT_EQ(name(), "Cy");
    // Validate2 carries the action and whether there is an edit to save. The actions are 1 First,
    // 2 Previous, 3 Next and 4 Last, and -1 stands for True, seen only on the move that leaves the
    // edited record. Moves that end where they began raise both events too.
    EXPECT_EQ(heard(), (QStringList{
                           "Reposition(dat, RepositionEventArgs[])",
                           "Validate2(dat, Validate2EventArgs[3, 0])",
                           "Reposition(dat, RepositionEventArgs[])",
                           "Validate2(dat, Validate2EventArgs[3, -1])",
                           "Reposition(dat, RepositionEventArgs[])",
                           "Validate2(dat, Validate2EventArgs[3, 0])",
                           "Reposition(dat, RepositionEventArgs[])",
                           "Validate2(dat, Validate2EventArgs[1, 0])",
                           "Reposition(dat, RepositionEventArgs[])",
                           "Validate2(dat, Validate2EventArgs[2, 0])",
                           "Reposition(dat, RepositionEventArgs[])",
                           "Validate2(dat, Validate2EventArgs[4, 0])",
                           "Reposition(dat, RepositionEventArgs[])",
                       }));
    EXPECT_EQ(stored(), (QStringList{"Ann", "O'Brien", "Cy"}));
}

TEST_F(DataControlOnSqlite, ValidateCancelsTheMoveOrDropsTheChange)
{
    data->Refresh();
    int16_t action = DataControl::Next;
    bool save = true;
    client.answer([&](const QString& event, pw::Ref<signalry::ObjectInfo>&, pw::Ref<signalry::EventArgs>& e) {
        // Both answers are captured by reference, so the test can change them between presses
        // without installing a new handler.
        if (auto v = pw::refCast<signalry::Validate2EventArgs>(e); v && event == "Validate2") {
            v->LetAction(action);
            v->LetSave(save);
        }
    });
    auto edit = [&] { data->Recordset()->GetFields()->Item(pw::Variant(int32_t(1)))->SetValue(pw::Variant(QStringLiteral("Zed"))); };
    edit();
    action = DataControl::Cancel;
    press(DataControl::Next);
    EXPECT_EQ(name(), "Zed");  // still on it, still edited
    action = DataControl::Next;
    save = false;
    press(DataControl::Next);
    EXPECT_EQ(name(), "Bo");
    // Writes whatever edit is still pending. The unchanged names show that the refused one is gone
    // and was not carried over to Bo.
    data->UpdateRecord();
    EXPECT_EQ(stored(), (QStringList{"Ann", "Bo", "Cy"}));
    press(DataControl::Previous);
    EXPECT_EQ(name(), "Ann");  // the dropped change is gone from the record too
}

TEST_F(DataControlOnSqlite, FailuresRaiseErrorWithTheirNumbers)
{
    client.answer([&](const QString& event, pw::Ref<signalry::ObjectInfo>&, pw::Ref<signalry::EventArgs>& e) {
        if (auto err = pw::refCast<signalry::ErrorEventArgs>(e); err && event == "Error") err->LetResponse(0);
    });
    struct Row {
        QString databaseName, source;
        int16_t number;
    };
    for (const Row& row : {Row{dir.path() + "/none.db", "people", kDataErrCannotOpen},
                           Row{"Provider=Nobody;Data Source=x", "people", kDataErrCannotOpen},
                           Row{database, "nothing_here", kDataErrNoSuchTable},
                           Row{database, "SELECT FROM WHERE", kDataErrStatement}}) {
        SCOPED_TRACE(row.source.toStdString());
        data->LetDatabaseName(row.databaseName);
        data->LetRecordSource(row.source);
        data->Refresh();
        EXPECT_FALSE(data->Recordset());
        // The whole log is this one line: a source that fails to open raises no Reposition and
        // leaves no recordset.
        EXPECT_EQ(heard(), QStringList{QStringLiteral("Error(dat, ErrorEventArgs[%1, 1])").arg(row.number)});
    }
    // A source of two tables reads, but cannot be written back.
    data->LetDatabaseName(database);
    data->LetRecordSource("SELECT a.name FROM people a, people b WHERE a.id = b.id");
    data->Refresh();
    data->Recordset()->GetFields()->Item(pw::Variant(int32_t(0)))->SetValue(pw::Variant(QStringLiteral("X")));
    client.clear();
    data->UpdateRecord();
    // Only the last line is compared, since the attempt to write may raise other events before its
    // error.
    EXPECT_EQ(heard().last(), QStringLiteral("Error(dat, ErrorEventArgs[%1, 1])").arg(kDataErrReadOnly));
    EXPECT_EQ(stored(), (QStringList{"Ann", "Bo", "Cy"}));
}

// Rows alike in every value the source reads (duplicates, or rows that
// differ only in a column it leaves out) all match the write: none of them
// changes, and the conflict is raised.
TEST_F(DataControlOnSqlite, AnEditOfRowsAlikeWritesNothingAndRaisesTheConflict)
{
    exec("INSERT INTO people VALUES (2, 'Bo'), (4, 'Cy');");
    answerErrorsQuietly();
    const QStringList before{"Ann", "Bo", "Bo", "Cy", "Cy"};
    ASSERT_EQ(stored(), before);
    struct Row {
        const char* source;
        int at;  // the record edited, from 0
    };
    // The first source edits record 1, a Bo with an exact double. The second edits record 3, the
    // first Cy, whose twin differs only in the id that this source does not read.
    for (const Row& row : {Row{"SELECT * FROM people ORDER BY id", 1}, Row{"SELECT name FROM people ORDER BY id", 3}}) {
        SCOPED_TRACE(row.source);
        // A control of its own each: the refused edit stays in its record.
        const QString name = QStringLiteral("dat%1").arg(row.at);
        auto control = place<DataControl>("VB.Data", name, {10, 40, 300, 24});
        control->LetDatabaseName(database);
        control->LetRecordSource(QString::fromLatin1(row.source));
        control->Refresh();
        ASSERT_TRUE(control->Recordset());
        control->Recordset()->Move(row.at);
        control->move(DataControl::Cancel);  // lands there, as read
        // The name is the last column in both sources: field 1 of two in the first, field 0 of one
        // in the second.
        const auto field = int32_t(control->Recordset()->fieldInfos().size()) - 1;
        control->Recordset()->GetFields()->Item(pw::Variant(field))->SetValue(pw::Variant(QStringLiteral("Zed")));
        client.clear();
        control->UpdateRecord();
        EXPECT_EQ(heard().last(), QStringLiteral("Error(%1, ErrorEventArgs[%2, 1])").arg(name).arg(kDataErrConflict));
        EXPECT_EQ(stored(), before);
    }
}

// A saved source may only read: a statement that would write, or answers
// no records, is refused before it runs, and the database stays as it was.
TEST_F(DataControlOnSqlite, ASourceThatWouldWriteIsRefusedUnrun)
{
    answerErrorsQuietly();
    const QStringList before{"Ann", "Bo", "Cy"};
    for (const char* source :
         {"DELETE FROM people", "UPDATE people SET name = 'X' RETURNING id", "INSERT INTO people VALUES (9, 'X') RETURNING id",
          "WITH gone AS (SELECT 1) DELETE FROM people", "CREATE TABLE copied AS SELECT * FROM people",
          "DROP TABLE people", "PRAGMA user_version = 7", "BEGIN IMMEDIATE", "SAVEPOINT here",
          "EXPLAIN DELETE FROM people"}) {
        SCOPED_TRACE(source);
        data->LetRecordSource(QString::fromLatin1(source));
        client.clear();
        data->Refresh();
        EXPECT_FALSE(data->Recordset());
        EXPECT_EQ(heard(), QStringList{QStringLiteral("Error(dat, ErrorEventArgs[%1, 1])").arg(kDataErrStatement)});
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(stored(QStringLiteral("PRAGMA user_version")), QStringList{"0"});
        EXPECT_EQ(stored(QStringLiteral("SELECT count(*) FROM sqlite_schema")), QStringList{"1"});
    }
    // Reading sources of every kind still read.
    for (const char* source : {"people", "SELECT name FROM people WHERE id > 1", "VALUES (1), (2)",
                               "WITH n AS (SELECT name FROM people) SELECT * FROM n"}) {
        SCOPED_TRACE(source);
        // The same control is used after all the refusals, so this also shows that a refused
        // source does not keep a later one from opening.
        data->LetRecordSource(QString::fromLatin1(source));
        data->Refresh();
        EXPECT_TRUE(data->Recordset());
    }
}

TEST_F(DataControlOnSqlite, TheBarShowsTheCaptionAndTheRecordsPlace)
{
    data->LetCaption(QStringLiteral("人员"));
    // Before the first Refresh there is no record to count, so the bar shows the caption alone.
    EXPECT_EQ(barText(), QStringLiteral("人员"));
    data->Refresh();
    EXPECT_EQ(barText(), QStringLiteral("人员  1/3"));
    press(DataControl::Next);
    EXPECT_EQ(barText(), QStringLiteral("人员  2/3"));
    press(DataControl::Last);
    EXPECT_EQ(barText(), QStringLiteral("人员  3/3"));
    data->LetRecordSource(QStringLiteral("SELECT * FROM people WHERE id > 9"));
    data->Refresh();
    // No id is above 9. An empty result is not an error: the place reads 0 of 0, where otherwise
    // it counts from 1.
    EXPECT_EQ(barText(), QStringLiteral("人员  0/0"));
}

}  // namespace
