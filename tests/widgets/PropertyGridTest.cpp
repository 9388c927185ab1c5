// The property grid: rows by category, one editor per row type, the three
// events only for the user's edits, the object lister and hostile rows.

#include "platform/widgets/PropertyGrid.h"

#include "platform/Error.h"
#include "platform/Picture.h"
#include "platform/StdFont.h"

#include "WidgetApp.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace pw::widgets;

namespace {

// Makes a row that belongs to no list yet, so nothing set here can reach a grid. The type goes in
// as its number because setType takes an int32_t.
pw::Ref<PropertyRow> makeRow(const QString& name, RowType type, const pw::Variant& value,
                             const QString& category = {}, const QString& description = {})
{
    auto row = pw::makeRef<PropertyRow>();
    row->setName(name);
    row->setType(int32_t(type));
    row->setValue(value);
    row->setCategory(category);
    row->setDescription(description);
    return row;
}

// A shown grid whose handlers count each event, so that a test can tell which were raised and how
// often. The application is declared before the grid because it must exist first and go last. The
// handlers hold this, so the fixture must not be moved.
struct GridFixture {
    testsupport::ScopedWidgetApp app;
    PropertyGrid grid;
    int changed = 0, changing = 0, buttons = 0;
    // Not an owner: the row may be gone once its event is over. The tests compare the address and
    // do not dereference it.
    PropertyRow* lastRow = nullptr;
    // Stays in force for every later edit until it is set back, despite its name.
    bool cancelNext = false;

    GridFixture()
    {
        grid.resize(300, 400);
        grid.show();
        QObject::connect(&grid, &PropertyGrid::valueChanged, [this](PropertyRow* row) {
            ++changed;
            lastRow = row;
        });
        // Raised before the value is written, so changing also counts the edits that are then
        // refused, while changed counts only those that went through.
        QObject::connect(&grid, &PropertyGrid::valueChanging, [this](PropertyRow*, pw::Variant*, bool* cancel) {
            ++changing;
            *cancel = cancelNext;
        });
        QObject::connect(&grid, &PropertyGrid::buttonClicked, [this](PropertyRow* row) {
            ++buttons;
            lastRow = row;
        });
    }
    // Makes the row current, opens its editor if none is open, and returns the editor's outer
    // widget. Null means that the row cannot be edited, which some tests expect.
    QWidget* openEditor(PropertyRow* row)
    {
        const QModelIndex at = grid.indexOf(row);
        grid.view()->setCurrentIndex(at);
        // Making the row current may already have opened its editor, so edit() is called only when
        // none is open.
        if (!grid.view()->isPersistentEditorOpen(at)) grid.view()->edit(at);
        // The open editor is the viewport's child over the row's value.
        const QRect cell = grid.view()->visualRect(at);
        // Direct children only, so that a label or button inside a composite editor is not
        // returned in place of the editor. The overlap with the cell sorts out editors of other
        // rows.
        for (QWidget* w : grid.view()->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible() && w->geometry().intersects(cell)) return w;
        return nullptr;
    }
    // Reads the displayed text through the model, as the view does. The row is counted within its
    // category and not over the whole grid; column 0 is the name and column 1 the value.
    QString shown(int category, int row, int column) const
    {
        const QAbstractItemModel* m = grid.view()->model();
        return m->index(row, column, m->index(category, 0)).data().toString();
    }
};

// Four rows in three categories. Groups stand in the order in which their categories were first
// added, and a row that comes later under a known category joins that group.
TEST(PropertyGrid, ShowsRowsUnderCategoriesInTheOrderFirstSeenWithTheSelectedRowsDescription)
{
    GridFixture f;
    auto align = makeRow("对齐", RowType::Enum, pw::Variant(int32_t(1)), "样式", "文字的水平对齐");
    align->addEnum(pw::Variant(int32_t(0)), "左对齐");
    align->addEnum(pw::Variant(int32_t(1)), "居中");
    f.grid.items()->add(makeRow("名称", RowType::String, pw::Variant(QStringLiteral("标题")), "杂项", "对象的名称"));
    f.grid.items()->add(align);
    f.grid.items()->add(makeRow("文本", RowType::String, pw::Variant(QStringLiteral("hello")), "内容"));
    // Added fourth, but its category came first, so it becomes the second row of group 0 while its
    // position in items() is 3.
    f.grid.items()->add(makeRow("锁定", RowType::Boolean, pw::Variant(true), "杂项"));

    const QAbstractItemModel* m = f.grid.view()->model();
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->index(0, 0).data().toString(), "杂项");
    EXPECT_EQ(m->index(1, 0).data().toString(), "样式");
    EXPECT_EQ(m->index(2, 0).data().toString(), "内容");
    EXPECT_EQ(f.shown(0, 0, 0), "名称");
    EXPECT_EQ(f.shown(0, 1, 0), "锁定");
    EXPECT_EQ(f.shown(0, 1, 1), "True");
    // The enumeration holds 1, and the cell shows the text entered for 1.
    EXPECT_EQ(f.shown(1, 0, 1), "居中");
    // The adapters' positions are the order added, whatever the category.
    EXPECT_EQ(f.grid.items()->item(1)->name(), "对齐");

    // Column 0 is the name: clicking it is enough to select the row and bring up its description,
    // with no editor needed.
    const QRect rect = f.grid.view()->visualRect(f.grid.indexOf(align.get(), 0));
    QTest::mouseClick(f.grid.view()->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(f.grid.descriptionLabel()->text(), "文字的水平对齐");
}

// One grid holds a row of each kind, and changed is a running total: 1 after the text, 2 and 3
// after the combo boxes, 4 and 5 after the choosers. An editor that raised twice, or not at all,
// would upset each later count.
TEST(PropertyGrid, EachEditorRaisesOneChangeWithItsRowAndALabelDoesNotEdit)
{
    GridFixture f;
    auto font = pw::makeRef<pw::StdFont>();
    font->LetName("宋体");
    auto chosenFont = pw::makeRef<pw::StdFont>();
    chosenFont->LetName("黑体");
    PropertyGridChoosers choosers;
    int asked = 0;
    // Answers with a fixed colour in place of a dialog, so nothing waits for a user. An empty
    // optional would be the other possible answer.
    choosers.color = [&](int32_t) -> std::optional<int32_t> {
        ++asked;
        return 0x0000FF;
    };
    // Gets the row's present font and answers with a different object, so the name checked later
    // can only have come from the answer.
    choosers.font = [&](const pw::Ref<pw::StdFont>& in) {
        ++asked;
        EXPECT_EQ(in->Name(), "宋体");
        return chosenFont;
    };
    f.grid.setChoosers(choosers);

    auto text = makeRow("文本", RowType::String, pw::Variant(QStringLiteral("a")));
    auto kind = makeRow("对齐", RowType::Enum, pw::Variant(int32_t(0)));
    kind->addEnum(pw::Variant(int32_t(0)), "左");
    kind->addEnum(pw::Variant(int32_t(1)), "中");
    auto flag = makeRow("锁定", RowType::Boolean, pw::Variant(true));
    auto color = makeRow("颜色", RowType::Color, pw::Variant(int32_t(0xFFFFFF)));
    auto fontRow = makeRow("字体", RowType::Font, pw::Variant(pw::Ref<pw::Object>(font)));
    auto button = makeRow("模板", RowType::Button, pw::Variant(QStringLiteral("x")));
    auto label = makeRow("地址", RowType::Label, pw::Variant(QStringLiteral("fixed")));
    // None of these rows has a category, so all stand in one group in the order added, which is
    // why shown(0, 1, 1) below is the enumeration's value.
    for (const auto& r : {text, kind, flag, color, fontRow, button, label}) f.grid.items()->add(r);

    // String: typed, then Enter.
    auto* line = qobject_cast<QLineEdit*>(f.openEditor(text.get()));
    ASSERT_NE(line, nullptr);
    // Selects the old "a" so that the typing replaces it instead of adding to it.
    line->selectAll();
    QTest::keyClicks(line, "new text");
    EXPECT_EQ(line->text(), "new text");
    QTest::keyClick(line, Qt::Key_Return);
    QCoreApplication::processEvents();  // the view commits on its next turn
    EXPECT_EQ(f.changed, 1);
    EXPECT_EQ(f.lastRow, text.get());
    EXPECT_EQ(text->value().toString(), "new text");

    // Enum and Boolean: a pick in the combo box.
    for (const auto& [row, expect] : {std::pair{kind, 2}, std::pair{flag, 3}}) {
        auto* box = qobject_cast<QComboBox*>(f.openEditor(row.get()));
        ASSERT_NE(box, nullptr) << row->name().toStdString();
        // Down moves one entry on: the enumeration goes from 0 to 1, and the Boolean, which starts
        // at True, goes to False. The change is counted without Enter and without leaving the
        // editor.
        QTest::keyClick(box, Qt::Key_Down);
        EXPECT_EQ(f.changed, expect) << row->name().toStdString();
        EXPECT_EQ(f.lastRow, row.get());
        f.grid.view()->closePersistentEditor(f.grid.indexOf(row.get()));
    }
    EXPECT_EQ(kind->value().toLong(), 1);
    EXPECT_EQ(f.shown(0, 1, 1), "中");
    EXPECT_FALSE(flag->value().toBool());

    // Colour and font through the choosers.
    for (const auto& [row, expect] : {std::pair{color, 4}, std::pair{fontRow, 5}}) {
        QWidget* editor = f.openEditor(row.get());
        ASSERT_NE(editor, nullptr);
        // The editor's button is found by its object name "choose", which the colour, font,
        // picture and button editors share. Renaming it would leave these clicks without a target.
        QTest::mouseClick(editor->findChild<QToolButton*>("choose"), Qt::LeftButton);
        EXPECT_EQ(f.changed, expect);
        EXPECT_EQ(f.lastRow, row.get());
    }
    // One question to each chooser, so neither click asked twice.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(color->value().toLong(), 0x0000FF);
    EXPECT_EQ(pw::refCast<pw::StdFont>(fontRow->value().toObject())->Name(), "黑体");

    // The button raises its own event, not a change.
    QWidget* editor = f.openEditor(button.get());
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(editor->findChild<QToolButton*>("choose"), Qt::LeftButton);
    EXPECT_EQ(f.buttons, 1);
    EXPECT_EQ(f.lastRow, button.get());
    // Still the total from the font row; clicking the button left the row's value out of it.
    EXPECT_EQ(f.changed, 5);

    // No editor opens for a label even when the view is asked for one, and the model does not
    // offer the cell as editable either.
    EXPECT_EQ(f.openEditor(label.get()), nullptr);
    EXPECT_FALSE(f.grid.view()->model()->flags(f.grid.indexOf(label.get())).testFlag(Qt::ItemIsEditable));
    // One valueChanging for each of the five changes, and none for the button or the label.
    EXPECT_EQ(f.changing, 5);
}

// Refuses an edit made through a chooser and one made by typing. In both cases the row must keep
// its value, and the editor, still open, must go back to showing it.
TEST(PropertyGrid, ACancelledEditKeepsTheOldValueInTheRowAndInTheOpenEditor)
{
    GridFixture f;
    PropertyGridChoosers choosers;
    // Offers another colour than the row's, so that there is a real change to refuse.
    choosers.color = [](int32_t) -> std::optional<int32_t> { return 0x00FF00; };
    f.grid.setChoosers(choosers);
    auto color = makeRow("颜色", RowType::Color, pw::Variant(int32_t(0x0000FF)));
    auto text = makeRow("文本", RowType::String, pw::Variant(QStringLiteral("old")));
    f.grid.items()->add(color);
    f.grid.items()->add(text);
    f.cancelNext = true;

    QWidget* editor = f.openEditor(color.get());
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(editor->findChild<QToolButton*>("choose"), Qt::LeftButton);
    EXPECT_EQ(f.changing, 1);
    EXPECT_EQ(f.changed, 0);
    EXPECT_EQ(color->value().toLong(), 0x0000FF);
    // The old value, 0x0000FF, written as eight hexadecimal digits between &H and &.
    EXPECT_EQ(editor->findChild<QLabel*>("value")->text(), "&H000000FF&");

    auto* line = qobject_cast<QLineEdit*>(f.openEditor(text.get()));
    ASSERT_NE(line, nullptr);
    line->setText("refused");
    // Hands the text over as the view does on a commit, but directly. No key press or event loop
    // turn is needed, and the line edit stays open, so its text can be read afterwards.
    f.grid.view()->itemDelegate()->setModelData(line, f.grid.view()->model(), f.grid.indexOf(text.get()));
    EXPECT_EQ(text->value().toString(), "old");
    // The refused text must not linger in the editor, where it would be offered again at the next
    // commit.
    EXPECT_EQ(line->text(), "old");
    EXPECT_EQ(f.changed, 0);
}

// Writing to a row from code is not a user's edit: the grid shows the new value but raises none of
// the three events.
TEST(PropertyGrid, ValuesSetThroughTheRowsRaiseNothingAndShowAtOnce)
{
    GridFixture f;
    auto row = makeRow("文本", RowType::String, pw::Variant(QStringLiteral("a")), "内容");
    f.grid.items()->add(row);
    row->setValue(pw::Variant(QStringLiteral("b")));
    row->setName("正文");
    // Added under the row and changed only afterwards, from 3 to 4, so the last check needs
    // changes in nested rows to reach the view as well.
    auto child = makeRow("子", RowType::String, pw::Variant(int32_t(3)));
    row->children()->add(child);
    child->setValue(pw::Variant(int32_t(4)));
    EXPECT_EQ(f.shown(0, 0, 0), "正文");
    EXPECT_EQ(f.shown(0, 0, 1), "b");
    const QAbstractItemModel* m = f.grid.view()->model();
    // From the inside out: the category, its first row, then that row's first child, in the value
    // column.
    EXPECT_EQ(m->index(0, 1, m->index(0, 0, m->index(0, 0))).data().toString(), "4");
    // The counters only go up, so a sum of 0 means that each of them is 0.
    EXPECT_EQ(f.changed + f.changing + f.buttons, 0);
}

TEST(PropertyGrid, ListsTheReadablePropertiesOfAnObjectTypedByValue)
{
    GridFixture f;
    auto font = pw::makeRef<pw::StdFont>();
    font->LetName("Arial");
    font->LetSize(12);
    font->LetBold(true);
    // A row put in by hand, which selecting an object must sweep away.
    f.grid.items()->add(makeRow("gone", RowType::String, pw::Variant(int32_t(1))));
    f.grid.selectObject(font);
    // The same collection is kept for the whole test, so the last check sees it emptied through
    // this reference.
    const pw::Ref<PropertyRows> rows = f.grid.items();
    // A lower bound, so that a font may list more properties than the ones looked at here.
    ASSERT_GE(rows->count(), 5);
    std::map<QString, pw::Ref<PropertyRow>> byName;
    for (int i = 0; i < rows->count(); ++i) byName[rows->item(i)->name()] = rows->item(i);
    EXPECT_EQ(byName.count("gone"), 0u);
    ASSERT_TRUE(byName.count("Name") && byName.count("Size") && byName.count("Bold"));
    EXPECT_EQ(rows->item(0)->name(), "Name");
    EXPECT_EQ(byName["Name"]->value().toString(), "Arial");
    EXPECT_EQ(byName["Name"]->type(), int32_t(RowType::String));
    EXPECT_EQ(byName["Size"]->value().toDouble(), 12.0);
    // A number has no row type of its own without a description: it is listed as a String row
    // whose value is still numeric.
    EXPECT_EQ(byName["Size"]->type(), int32_t(RowType::String));
    EXPECT_TRUE(byName["Bold"]->value().toBool());
    EXPECT_EQ(byName["Bold"]->type(), int32_t(RowType::Boolean));
    // Selecting null empties the grid instead of leaving the last object's rows.
    f.grid.selectObject(nullptr);
    EXPECT_EQ(rows->count(), 0);
}

TEST(PropertyGrid, RemovalTakesOnlyAPositionInRange)
{
    GridFixture f;
    f.grid.items()->add(makeRow("a", RowType::String, pw::Variant(int32_t(1)), "x"));
    f.grid.items()->add(makeRow("b", RowType::String, pw::Variant(int32_t(2)), "y"));
    // A name is no position, 2 is one past the last row, and -1 lies before the first. 1.0 is
    // refused for its type, although as a whole number it would be in range.
    for (const pw::Variant& bad : {pw::Variant(QStringLiteral("a")), pw::Variant(int32_t(2)), pw::Variant(int32_t(-1)),
                                   pw::Variant(1.0)}) {
        try {
            f.grid.items()->remove(bad);
            // Reached only when remove() returns normally, which would otherwise pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const pw::Error& e) {
            EXPECT_EQ(e.number(), 9);
        }
    }
    EXPECT_EQ(f.grid.items()->count(), 2);
    f.grid.items()->remove(pw::Variant(int32_t(0)));
    EXPECT_EQ(f.grid.items()->count(), 1);
    // "a" was the only row of category "x", so the empty group goes with it and "y" moves up to
    // position 0.
    EXPECT_EQ(f.grid.view()->model()->rowCount(), 1);
    EXPECT_EQ(f.grid.view()->model()->index(0, 0).data().toString(), "y");
}

// Each case runs on a grid of its own that already holds the row "keep" at position 0. The checks
// after the run are common to all, so a case must leave that row first, unchanged and displayed.
TEST(PropertyGrid, HostileRowsGiveAClearResultAndLeaveTheRestAlone)
{
    struct Case {
        const char* name;
        std::function<void(GridFixture&, const pw::Ref<PropertyRow>& keep)> run;
    };
    const std::vector<Case> cases = {
        {"a name of 10,000 characters",
         [](GridFixture& f, const pw::Ref<PropertyRow>&) {
             const QString longName(10000, QChar(u'名'));
             f.grid.items()->add(makeRow(longName, RowType::String, pw::Variant(int32_t(1))));
             // The model gives the whole name; any shortening to fit the column is left to the
             // drawing.
             EXPECT_EQ(f.shown(0, 1, 0), longName);
         }},
        {"an enumeration value with no entry",
         [](GridFixture& f, const pw::Ref<PropertyRow>&) {
             auto row = makeRow("e", RowType::Enum, pw::Variant(int32_t(7)));
             row->addEnum(pw::Variant(int32_t(0)), "零");
             f.grid.items()->add(row);
             // With no entry for 7 to take a text from, the number itself is shown.
             EXPECT_EQ(f.shown(0, 1, 1), "7");
         }},
        {"a font row and a colour row holding text",
         [](GridFixture& f, const pw::Ref<PropertyRow>&) {
             auto fontRow = makeRow("f", RowType::Font, pw::Variant(QStringLiteral("not a font")));
             auto colorRow = makeRow("c", RowType::Color, pw::Variant(QStringLiteral("red")));
             f.grid.items()->add(fontRow);
             f.grid.items()->add(colorRow);
             // Position 1 and not 0, because "keep" has no category either and stands first in the
             // same group.
             EXPECT_EQ(f.shown(0, 1, 1), "not a font");
             EXPECT_EQ(f.shown(0, 2, 1), "red");
             // The values are neither a font nor a colour, so there is nothing for these editors
             // to start from and none opens.
             EXPECT_EQ(f.openEditor(fontRow.get()), nullptr);
             EXPECT_EQ(f.openEditor(colorRow.get()), nullptr);
         }},
        {"the same row added twice",
         [](GridFixture& f, const pw::Ref<PropertyRow>& keep) {
             try {
                 // The row is already in this very list; a second entry is refused with error 5.
                 f.grid.items()->add(keep);
                 ADD_FAILURE() << "no error";
             } catch (const pw::Error& e) {
                 EXPECT_EQ(e.number(), 5);
             }
             try {
                 // A row among its own children would make the tree endless, so this is refused
                 // with the same error.
                 keep->children()->add(keep);
                 ADD_FAILURE() << "no error";
             } catch (const pw::Error& e) {
                 EXPECT_EQ(e.number(), 5);
             }
         }},
        {"a row removed while its own change event runs",
         [](GridFixture& f, const pw::Ref<PropertyRow>&) {
             auto row = makeRow("r", RowType::String, pw::Variant(QStringLiteral("a")));
             f.grid.items()->add(row);
             // Removes the row from inside its own event, while commitUserEdit is still at work on
             // it.
             const auto connection = QObject::connect(&f.grid, &PropertyGrid::valueChanged, [&f](PropertyRow* r) {
                 f.grid.items()->remove(pw::Variant(f.grid.items()->indexOf(r)));
             });
             // The test gives up its own reference, so that the list's is no longer backed by one
             // here and the removal can be the row's end. The commit must still return true, and
             // raw must not be used after it.
             PropertyRow* raw = row.get();
             row = nullptr;
             EXPECT_TRUE(f.grid.commitUserEdit(raw, pw::Variant(QStringLiteral("b"))));
             QObject::disconnect(connection);
             // Only "keep" is left.
             EXPECT_EQ(f.grid.items()->count(), 1);
         }},
        {"10,000 rows added and the grid emptied",
         [](GridFixture& f, const pw::Ref<PropertyRow>& keep) {
             for (int i = 0; i < 10000; ++i)
                 f.grid.items()->add(makeRow(QString::number(i), RowType::String, pw::Variant(int32_t(i)),
                                             i % 2 ? "odd" : "even"));
             // The 10,000 new rows and "keep".
             EXPECT_EQ(f.grid.items()->count(), 10001);
             f.grid.clear();
             EXPECT_EQ(f.grid.items()->count(), 0);
             EXPECT_EQ(f.grid.view()->model()->rowCount(), 0);
             // Clearing must also detach the rows. One that still named its old list could not be
             // added again, as the case above shows.
             EXPECT_EQ(keep->list(), nullptr);
             // Put back because the common checks expect it at position 0.
             f.grid.items()->add(keep);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new grid for each case, so that no case sees what an earlier one left behind.
        GridFixture f;
        auto keep = makeRow("keep", RowType::String, pw::Variant(QStringLiteral("kept")));
        f.grid.items()->add(keep);
        c.run(f, keep);
        EXPECT_EQ(f.grid.items()->item(0).get(), keep.get());
        EXPECT_EQ(keep->value().toString(), "kept");
        EXPECT_EQ(f.shown(0, 0, 0), "keep");
    }
}

// First a picture row takes the file its chooser names, then a row is used after its grid has
// gone.
TEST(PropertyGrid, RowsOutliveTheGridAndAPictureRowTakesAChosenFile)
{
    GridFixture f;
    QTemporaryDir dir;
    const QString file = dir.filePath("p.png");
    // The width and height differ so that the text "8×6" also proves their order.
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(file));
    PropertyGridChoosers choosers;
    choosers.pictureFile = [&] { return file; };
    f.grid.setChoosers(choosers);
    // Starts with an empty value, which for a picture must still give an editor, unlike text in a
    // font or colour row.
    auto row = makeRow("图片", RowType::Picture, pw::Variant());
    f.grid.items()->add(row);
    QWidget* editor = f.openEditor(row.get());
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(editor->findChild<QToolButton*>("choose"), Qt::LeftButton);
    EXPECT_EQ(f.changed, 1);
    EXPECT_EQ(row->displayText(), "Bitmap 8×6");

    // Declared outside the block so that it still holds the row when the grid in there is
    // destroyed.
    pw::Ref<PropertyRow> survivor;
    {
        PropertyGrid other;
        survivor = makeRow("s", RowType::String, pw::Variant(int32_t(1)));
        other.items()->add(survivor);
    }
    // The row's link to its grid must have been cut by now; otherwise this write would notify a
    // destroyed object.
    survivor->setValue(pw::Variant(int32_t(2)));
    EXPECT_EQ(survivor->value().toLong(), 2);
}

}  // namespace

// The header measures its captions in its own font (Qt's measures them in
// bold, loading the bold faces even while the grid is hidden), keeps Qt's
// height and draws exactly as a tree view's own header.
TEST(PropertyGrid, TheHeaderMeasuresCaptionsInItsOwnFontAndLooksAsATreeViewsOwn)
{
    GridFixture f;
    f.grid.items()->add(makeRow("Caption", RowType::String, pw::Variant(QStringLiteral("x")), "外观"));
    QTreeView plain;
    // Both headers read the same model and are given the same widths and size, so any difference
    // in the images comes from how they draw.
    plain.setModel(f.grid.view()->model());
    plain.header()->setSectionResizeMode(0, QHeaderView::Interactive);
    // 110 is also the width at which the grid's name column starts.
    plain.header()->resizeSection(0, 110);
    plain.header()->setStretchLastSection(true);
    plain.resize(f.grid.view()->size());
    plain.show();
    // Waits until the window is really on screen, so that the grab below is of a finished layout.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    QHeaderView* ours = f.grid.view()->header();
    EXPECT_EQ(ours->sizeHint().height(), plain.header()->sizeHint().height());
    EXPECT_EQ(ours->defaultAlignment(), plain.header()->defaultAlignment());
    EXPECT_EQ(ours->sectionsMovable(), plain.header()->sectionsMovable());
    EXPECT_EQ(ours->grab().toImage(), plain.header()->grab().toImage());

    // A long caption of wide letters, so that bold and regular type clearly differ in width.
    QStandardItemModel captions(0, 1);
    captions.setHorizontalHeaderLabels({QStringLiteral("Wide Bold Caption WWW")});
    ours->setModel(&captions);
    QHeaderView qtHeader(Qt::Horizontal);
    qtHeader.setModel(&captions);
    // Works out the expected width as the style would, but with the metrics of the header's own
    // font.
    QStyleOptionHeader regular;
    regular.initFrom(ours);
    regular.fontMetrics = ours->fontMetrics();
    regular.text = QStringLiteral("Wide Bold Caption WWW");
    const QSize expected = ours->style()->sizeFromContents(QStyle::CT_HeaderSection, &regular, QSize(), ours);
    EXPECT_EQ(ours->sectionSizeHint(0), expected.width());
    // Strictly less: Qt's header measures the same caption in bold and so asks for more room.
    EXPECT_LT(ours->sectionSizeHint(0), qtHeader.sectionSizeHint(0));
    // Gives the grid's header its own model back before the local one is destroyed.
    ours->setModel(f.grid.view()->model());
}

// Names are read whole: the name column is as wide as the longest shown
// name needs, never under its first width and never over two thirds of the
// grid, and the values take the rest.
TEST(PropertyGrid, TheNameColumnFitsTheLongestNameUpToTwoThirdsOfTheGrid)
{
    // The three outcomes: the first width of 110, a width between the limits that suits the name,
    // and the upper limit.
    enum Fit { First, Fits, Most };
    const struct {
        const char* longest;
        Fit fit;
    } cases[] = {
        {"Tag", First}, {"FontStrikethruUnderline", Fits}, {"OLEDropModeAndAVeryLongNameIndeedThatGoesOn", Most}};
    for (const auto& c : cases) {
        GridFixture f;
        f.grid.resize(400, 300);
        f.grid.items()->add(makeRow("Name", RowType::String, pw::Variant(QStringLiteral("x")), "杂项"));
        auto longest = makeRow(QString::fromUtf8(c.longest), RowType::Boolean, pw::Variant(true), "外观");
        f.grid.items()->add(longest);
        // Lets the pending layout work run, so that the widths read next are the final ones.
        QApplication::processEvents();
        QTreeView* view = f.grid.view();
        const int width = view->header()->sectionSize(0);
        // Multiplied before dividing, so that only the final result is rounded down: a viewport
        // 400 wide gives 266.
        const int most = view->viewport()->width() * 2 / 3;
        // With a limit of 110 or less the three outcomes could not be told apart.
        ASSERT_GT(most, 110);
        // The item view's text stands inside a margin on each side.
        const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const int needed = view->fontMetrics().horizontalAdvance(QString::fromUtf8(c.longest)) + 2 * margin;
        // The cell is narrower than its column because the tree's indentation comes off it. The
        // text has to fit this width, so this is what is compared with needed.
        const int cell = view->visualRect(f.grid.indexOf(longest.get(), 0)).width();
        switch (c.fit) {
            case First: EXPECT_EQ(width, 110) << c.longest; break;
            case Fits:
                EXPECT_GE(cell, needed) << c.longest;
                EXPECT_LT(width, most) << c.longest;
                break;
            case Most: EXPECT_EQ(width, most) << c.longest; break;
        }
        // The two columns together fill the viewport exactly, leaving neither a gap nor anything
        // to scroll to sideways.
        EXPECT_EQ(width + view->header()->sectionSize(1), view->viewport()->width()) << c.longest;
    }
}

// A system colour shows by name over the colour it stands for, any other
// colour by number over its own; the chooser starts from the colour shown,
// and answered with it the row keeps its number.
TEST(PropertyGrid, AColourRowShowsASystemColourByNameAndKeepsItsNumber)
{
    const struct {
        uint32_t value;
        const char* shown;
        QColor swatch;
    } cases[] = {
        {0x8000000Fu, "按钮表面", QColor(0xD4, 0xD0, 0xC8)},
        {0x80000005u, "窗口背景", QColor(0xFF, 0xFF, 0xFF)},
        {0x80000018u, "工具提示背景", QColor(0xFF, 0xFF, 0xE1)},
        {0x000000FFu, "&H000000FF&", QColor(0xFF, 0, 0)},
        {0x800000FFu, "&H800000FF&", QColor(0xFF, 0, 0)},  // no such system colour
    };
    for (const auto& c : cases) {
        GridFixture f;
        // A value that no swatch below packs to, so a chooser that was not called shows up.
        int32_t asked = -1;
        PropertyGridChoosers choosers;
        // Notes the colour it was offered and answers with the same one, like a user who accepts
        // without choosing.
        choosers.color = [&](int32_t initial) -> std::optional<int32_t> { return asked = initial; };
        f.grid.setChoosers(choosers);
        auto row = makeRow("颜色", RowType::Color, pw::Variant(int32_t(c.value)));
        f.grid.items()->add(row);
        const QModelIndex at = f.grid.indexOf(row.get());
        EXPECT_EQ(at.data().toString(), QString::fromUtf8(c.shown));
        EXPECT_EQ(at.data(Qt::DecorationRole).value<QColor>(), c.swatch) << c.shown;

        QWidget* editor = f.openEditor(row.get());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->findChild<QLabel*>("value")->text(), QString::fromUtf8(c.shown));
        QTest::mouseClick(editor->findChild<QToolButton*>("choose"), Qt::LeftButton);
        // Packs the swatch with red in the lowest byte: D4, D0, C8 becomes 0x00C8D0D4. The chooser
        // gets this plain colour and not the system colour's number.
        EXPECT_EQ(asked, int32_t(c.swatch.red() | c.swatch.green() << 8 | c.swatch.blue() << 16)) << c.shown;
        // The answer was 0x00C8D0D4 in the first case, yet the row still holds 0x8000000F:
        // accepting the shown colour must not turn a system colour into a fixed one.
        EXPECT_EQ(uint32_t(row->value().toLong()), c.value) << c.shown;
        // An answer equal to the colour shown is no edit, so not even valueChanging is raised.
        EXPECT_EQ(f.changing, 0) << c.shown;
    }
}

// Categories that differ only in blanks about them are one group, shown
// without the blanks; the rows keep the categories they were given.
TEST(PropertyGrid, CategoriesDifferingOnlyInBlanksAreOneGroup)
{
    GridFixture f;
    f.grid.items()->add(makeRow("Name", RowType::String, pw::Variant(QStringLiteral("a")), QStringLiteral(" 杂项")));
    f.grid.items()->add(makeRow("Enabled", RowType::Boolean, pw::Variant(true), QStringLiteral(" 行为")));
    // Given no category at all; it is expected in the 杂项 group below.
    f.grid.items()->add(makeRow("Shape", RowType::String, pw::Variant(QStringLiteral("b"))));
    f.grid.items()->add(makeRow("Visible", RowType::Boolean, pw::Variant(true), QStringLiteral("行为")));
    const QAbstractItemModel* m = f.grid.view()->model();
    // Four rows but two groups: " 行为" and "行为" count as one.
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->index(0, 0).data().toString(), "杂项");
    EXPECT_EQ(m->index(1, 0).data().toString(), "行为");
    EXPECT_EQ(f.shown(0, 1, 0), "Shape");
    EXPECT_EQ(f.shown(1, 1, 0), "Visible");
    // The blank is dropped for grouping and display only; the row gives back the category exactly
    // as it was set.
    EXPECT_EQ(f.grid.items()->item(0)->category(), " 杂项");
    // A lookup ignores the blanks too, so a row's own category text can be passed in as it is.
    EXPECT_EQ(f.grid.categoryIndex(" 行为"), m->index(1, 0));
}
