// Property snapshots in the program's own property grid: a text box's
// snapshot selected through the program's adapters shows its rows with
// their editors, and choices made in those editors reach the snapshots and
// their stored forms.

#include "ShellFixture.h"

#include "pagewright/project/PropList.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/snapshots/MockControls.h"

#include "platform/widgets/PropertyGrid.h"

#include <QComboBox>
#include <QTest>
#include <QTreeView>

namespace shelltest {
namespace {

using pw::widgets::PropertyGrid;
using pw::widgets::PropertyRow;
using pw::widgets::RowType;

pw::Ref<PropertyRow> rowNamed(PropertyGrid& grid, const QString& name)
{
    for (int i = 0; i < grid.items()->count(); ++i)
        if (grid.items()->item(i)->name() == name) return grid.items()->item(i);
    return {};
}

// Opens the row's editor and answers it as the combo box it is.
QComboBox* comboEditorOf(PropertyGrid& grid, PropertyRow* row)
{
    const QModelIndex at = grid.indexOf(row);
    grid.view()->scrollTo(at);
    grid.view()->setCurrentIndex(at);
    if (!grid.view()->isPersistentEditorOpen(at)) grid.view()->edit(at);
    const QRect cell = grid.view()->visualRect(at);
    for (auto* box : grid.view()->viewport()->findChildren<QComboBox*>())
        if (box->isVisible() && box->geometry().intersects(cell)) return box;
    return nullptr;
}

QStringList choicesOf(QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

pw::Ref<sheetcraft::MockFormControl> snapshotOf(const char* className)
{
    return pw::refCast<sheetcraft::MockFormControl>(
        pw::makeRef<sheetcraft::Global>()->NewInstance(QString::fromLatin1(className)));
}

TEST(SnapshotGridMilestone, ChoicesInTheProgramsGridChangeTheSnapshotsAndTheirStoredForms)
{
    ShellFixture f;
    frmMain& main = f.load();
    main.resize(1280, 800);
    main.setNavigatorVisible(true);
    main.tabNavigator().tab("PropList")->setSelected(true);
    QApplication::processEvents();
    PropertyGrid& grid = *main.propertyGrid();
    const pw::Ref<sheetcraft::IPropList> list = main.PropList();

    auto text = snapshotOf("MockVBTextBox");
    list->SelectObject(text->Object());
    QApplication::processEvents();
    // Its properties in their order, each typed for its editor.
    ASSERT_TRUE(rowNamed(grid, "Alignment"));
    EXPECT_EQ(grid.items()->item(0)->name(), QStringLiteral("Name"));
    EXPECT_EQ(rowNamed(grid, "Alignment")->type(), int32_t(RowType::Enum));
    EXPECT_EQ(rowNamed(grid, "BackColor")->type(), int32_t(RowType::Color));
    EXPECT_EQ(rowNamed(grid, "Enabled")->type(), int32_t(RowType::Boolean));
    EXPECT_EQ(rowNamed(grid, "IMEMode")->type(), int32_t(RowType::Enum));
    EXPECT_EQ(rowNamed(grid, "Text")->type(), int32_t(RowType::String));
    EXPECT_EQ(rowNamed(grid, "ProgID")->type(), int32_t(RowType::Label));

    QComboBox* alignment = comboEditorOf(grid, rowNamed(grid, "Alignment").get());
    ASSERT_TRUE(alignment);
    EXPECT_EQ(choicesOf(alignment), (QStringList{"居左", "居中", "居右"}));
    QTest::keyClick(alignment, Qt::Key_End);  // the last choice, 居右
    QApplication::processEvents();
    EXPECT_EQ(text->value(text->fieldIndex(u"Alignment")).toLong(), 2);
    EXPECT_EQ(text->storedText().split(u'|').at(10), QStringLiteral("2"));
    EXPECT_EQ(rowNamed(grid, "Alignment")->displayText(), QStringLiteral("居右"));

    // One picture of the grid with the text box's rows, beside the test program.
    grid.grab().save(QCoreApplication::applicationDirPath() + "/snapshot-grid.png");

    auto check = snapshotOf("MockVBCheckBox");
    list->SelectObject(check->Object());
    QApplication::processEvents();
    QComboBox* value = comboEditorOf(grid, rowNamed(grid, "value").get());
    ASSERT_TRUE(value);
    EXPECT_EQ(choicesOf(value), (QStringList{"未选", "已选", "变灰"}));
    QTest::keyClick(value, Qt::Key_End);  // 变灰
    QApplication::processEvents();
    EXPECT_EQ(check->value(check->fieldIndex(u"value")).toLong(), 2);
    EXPECT_EQ(check->storedText().split(u'|').last(), QStringLiteral("2"));
}

}  // namespace
}  // namespace shelltest
