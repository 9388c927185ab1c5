// The property grid of the real main window over a hosted label inserted
// through the control-insertion dialog: every name reads whole by default
// while the values keep the rest, a width the user drags stays through
// edits, selections and resizes, a text the dragged border cuts reads whole
// in its tool tip, the fixed and the listed rows share one
// "杂项" group, and a system colour shows its name and swatch and is saved
// as the number it was.

#include "ShellFixture.h"

#include "pagewright/shell/frmIncludeActiveX.h"

#include "layerdeck/workspace/qoWorkSpace.h"
#include "platform/widgets/PropertyGrid.h"
#include "sheetcraft/kinds/WsControl.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/snapshots/MockActiveX.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>

#include <algorithm>

namespace shelltest {
namespace gridwindow {

using pw::widgets::PropertyGrid;
using pw::widgets::PropertyRow;

constexpr int32_t kButtonFace = int32_t(0x8000000F);  // the label's own back colour

// A label as the insertion dialog makes it: the snapshot of its properties.
pw::Ref<sheetcraft::WsControl> insertedLabel()
{
    pagewright::shell::frmIncludeActiveX d;
    QString line;
    for (const auto& record : d.Records())
        if (record.ProgID == u"VB.Label") line = record.Description;
    const auto found = d.lst()->findItems(line, Qt::MatchExactly);
    EXPECT_FALSE(found.isEmpty());
    if (found.isEmpty()) return {};
    d.lst()->setCurrentItem(found.front());
    d.cmdOk_Click();
    EXPECT_TRUE(d.Result());
    if (!d.Result()) return {};
    auto control = pw::makeRef<sheetcraft::Global>()->NewWsControlFromMockActiveX(
        pw::Variant(pw::Ref<pw::Object>(d.Result())), -1, -1);
    control->LetGUID(QStringLiteral("{label}"));
    control->SetRect(40, 80, 200, 60);
    return control;
}

struct GridWindow : ShellFixture {
    frmMain* main = nullptr;
    frmPageViewer* viewer = nullptr;
    QString file;

    GridWindow()
    {
        auto page = ShellFixture::page(QStringLiteral("Grid"));
        page->Children()->Add(insertedLabel());
        file = write(QStringLiteral("Users/grid.pg"), page);
        main = &load();
        main->resize(1024, 700);
        main->setNavigatorVisible(true);
        main->tabNavigator().tab("PropList")->setSelected(true);
        viewer = main->OpenPageFile(file, true);
        EXPECT_TRUE(loaded(viewer));
        select(QStringLiteral("{label}"));
    }
    void select(const QString& layer)
    {
        pw::refCast<layerdeck::qoWorkSpace>(viewer->UserInterface()->WorkSpace())->SelectLayer2(layer, true);
        settle();
    }
    static void settle()
    {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    PropertyGrid& grid() const { return *main->propertyGrid(); }
    QTreeView& view() const { return *grid().view(); }
    int nameWidth() const { return view().header()->sectionSize(0); }
    pw::Ref<PropertyRow> row(const QString& name) const
    {
        for (int i = 0; i < grid().items()->count(); ++i)
            if (grid().items()->item(i)->name() == name) return grid().items()->item(i);
        return {};
    }
    // The group texts, top to bottom.
    QStringList groups() const
    {
        QStringList shown;
        for (int c = 0; c < view().model()->rowCount(); ++c) shown << view().model()->index(c, 0).data().toString();
        return shown;
    }
    // The open editor over a row's value, opened as a click opens it.
    QWidget* editorOf(PropertyRow* row) const
    {
        const QModelIndex at = grid().indexOf(row);
        view().setCurrentIndex(at);
        const QRect cell = view().visualRect(at);
        for (QWidget* w : view().viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible() && w->geometry().intersects(cell)) return w;
        return nullptr;
    }
    // The navigator, and so the grid, made that wide, as its splitter is dragged.
    void navigatorWidth(int width) const
    {
        for (auto* split : main->findChildren<QSplitter*>()) {
            if (split->widget(0) != &main->tabNavigator()) continue;
            const int total = split->sizes().value(0) + split->sizes().value(1);
            split->setSizes({width, total - width});
        }
        settle();
    }
    // The user drags the border between the two columns by dx.
    void dragNameBorder(int dx) const
    {
        QHeaderView* header = view().header();
        const int y = header->height() / 2;
        const QPoint border(header->sectionViewportPosition(0) + header->sectionSize(0) - 1, y);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, border);
        QTest::mouseMove(header->viewport(), border + QPoint(dx / 2, 0));
        QTest::mouseMove(header->viewport(), border + QPoint(dx, 0));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, border + QPoint(dx, 0));
        settle();
    }
};

}  // namespace gridwindow

using namespace gridwindow;

TEST(PropertyGridWindow, EveryNameReadsWholeByDefaultAndTheValuesTakeTheRest)
{
    GridWindow f;
    ASSERT_TRUE(f.row("ToolTipText") && f.row("OLEDropMode") && f.row("BackColor"));
    QTreeView& view = f.view();
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    int shown = 0;
    for (int c = 0; c < view.model()->rowCount(); ++c) {
        const QModelIndex group = view.model()->index(c, 0);
        for (int r = 0; r < view.model()->rowCount(group); ++r) {
            const QModelIndex name = view.model()->index(r, 0, group);
            const QString text = name.data().toString();
            EXPECT_GE(view.visualRect(name).width(), view.fontMetrics().horizontalAdvance(text) + 2 * margin)
                << text.toStdString();
            ++shown;
        }
    }
    EXPECT_EQ(shown, f.grid().items()->count());
    // The value column takes what is left, and that is a fair share.
    QHeaderView* header = view.header();
    EXPECT_EQ(header->sectionSize(0) + header->sectionSize(1), view.viewport()->width())
        << header->sectionSize(0) << " " << header->sectionSize(1) << " " << header->minimumSectionSize() << " "
        << header->length() << " " << view.horizontalScrollBar()->isVisible();
    EXPECT_GE(header->sectionSize(1), view.viewport()->width() / 3);

    // One look at the grid, kept beside the test program.
    f.grid().grab().save(QCoreApplication::applicationDirPath() + "/property-grid-names.png");
}

TEST(PropertyGridWindow, ADraggedNameWidthStaysThroughEditsSelectionsAndResizes)
{
    GridWindow f;
    const int fitted = f.nameWidth();
    f.dragNameBorder(50);
    const int dragged = f.nameWidth();
    ASSERT_NE(dragged, fitted) << "the drag reached the header";

    // An edit typed into the grid.
    const pw::Ref<PropertyRow> tag = f.row("Tag");
    ASSERT_TRUE(tag);
    auto* line = qobject_cast<QLineEdit*>(f.editorOf(tag.get()));
    ASSERT_TRUE(line);
    line->setText(QStringLiteral("标记"));
    QTest::keyClick(line, Qt::Key_Return);
    f.settle();
    ASSERT_EQ(tag->value().toString(), QStringLiteral("标记"));
    EXPECT_EQ(f.nameWidth(), dragged) << "after an edit";

    // Another selection, and the label again.
    f.select(QStringLiteral("{text-Grid}"));
    f.select(QStringLiteral("{label}"));
    ASSERT_TRUE(f.row("BackColor"));
    EXPECT_EQ(f.nameWidth(), dragged) << "after selections";

    // The grid made wider and narrower.
    for (const int width : {400, 260}) {
        const int before = f.grid().width();
        f.navigatorWidth(width);
        ASSERT_NE(f.grid().width(), before) << width;
        EXPECT_EQ(f.nameWidth(), dragged) << "after a resize to " << width;
    }

    // A second drag is kept in its turn.
    f.dragNameBorder(-30);
    const int again = f.nameWidth();
    EXPECT_NE(again, dragged);
    f.select(QStringLiteral("{text-Grid}"));
    f.select(QStringLiteral("{label}"));
    EXPECT_EQ(f.nameWidth(), again);
}

TEST(PropertyGridWindow, ATextCutByADraggedBorderIsReadWholeInItsToolTip)
{
    // Names dragged wide cut the values; dragged narrow, the names.
    const struct {
        int drag;
        const char* row;
        int column;
        const char* whole;
    } cases[] = {
        {60, "ProgID", 1, "VB.Label"}, {60, "BackColor", 1, "按钮表面"}, {-60, "OLEDropMode", 0, "OLEDropMode"}};
    for (const auto& c : cases) {
        GridWindow f;
        f.dragNameBorder(c.drag);
        const pw::Ref<PropertyRow> row = f.row(QString::fromUtf8(c.row));
        ASSERT_TRUE(row);
        const QModelIndex at = f.grid().indexOf(row.get(), c.column);
        const QRect cell = f.view().visualRect(at);
        ASSERT_LT(cell.width(), f.view().fontMetrics().horizontalAdvance(QString::fromUtf8(c.whole))) << c.row;
        QHelpEvent ask(QEvent::ToolTip, cell.center(), f.view().viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(f.view().viewport(), &ask);
        EXPECT_TRUE(QToolTip::isVisible()) << c.row;
        EXPECT_EQ(QToolTip::text(), QString::fromUtf8(c.whole)) << c.row;
        QToolTip::hideText();
    }
}

TEST(PropertyGridWindow, TheFixedAndTheListedRowsShareOneMiscellanyGroup)
{
    GridWindow f;
    const QStringList groups = f.groups();
    // The fixed rows come as " 杂项", the listed ones with no category.
    EXPECT_EQ(std::count_if(groups.begin(), groups.end(), [](const QString& g) { return g.trimmed() == u"杂项"; }), 1)
        << groups.join(u'|').toStdString();
    for (const QString& group : groups) EXPECT_EQ(group, group.trimmed()) << group.toStdString();
    EXPECT_EQ(groups.size(), QSet<QString>(groups.begin(), groups.end()).size());
    EXPECT_EQ(f.grid().categoryIndex(QStringLiteral(" 杂项")), f.grid().categoryIndex(QStringLiteral("杂项")));
    // The rows keep the categories they were given.
    EXPECT_EQ(f.row("Name")->category(), QStringLiteral(" 杂项"));
}

TEST(PropertyGridWindow, ASystemColourShowsItsNameAndSwatchAndIsSavedAsItsNumber)
{
    GridWindow f;
    const pw::Ref<PropertyRow> back = f.row("BackColor");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->value().toLong(), kButtonFace);
    const QModelIndex value = f.grid().indexOf(back.get());
    EXPECT_EQ(value.data().toString(), QStringLiteral("按钮表面"));
    // The swatch is the colour the button face stands for.
    const QColor swatch = value.data(Qt::DecorationRole).value<QColor>();
    EXPECT_EQ(swatch, QColor(0xD4, 0xD0, 0xC8));
    f.view().scrollTo(value);
    f.settle();
    const QImage shot = f.view().viewport()->grab().toImage();
    const QRect cell = f.view().visualRect(value);
    const QColor drawn = shot.pixelColor(cell.left() + 8, cell.center().y());
    EXPECT_EQ(drawn, swatch) << drawn.name().toStdString();

    // The colour editor shows it the same way; its chooser answered with
    // the colour shown changes nothing.
    QRgb asked = 0;
    f.shown->colorAnswer = [&](QRgb initial) {
        asked = initial;
        return std::optional<QRgb>(initial);
    };
    QWidget* editor = f.editorOf(back.get());
    ASSERT_TRUE(editor);
    auto* shownText = editor->findChild<QLabel*>(QStringLiteral("value"));
    ASSERT_TRUE(shownText);
    EXPECT_EQ(shownText->text(), QStringLiteral("按钮表面"));
    QTest::mouseClick(editor->findChild<QToolButton*>(QStringLiteral("choose")), Qt::LeftButton);
    EXPECT_EQ(asked, qRgb(0xD4, 0xD0, 0xC8));
    EXPECT_EQ(back->value().toLong(), kButtonFace);

    // Another row edited, and the page saved: the file holds the same number.
    ASSERT_TRUE(f.grid().commitUserEdit(f.row("Tag").get(), pw::Variant(QStringLiteral("t"))));
    f.main->OnToolClick(QStringLiteral("btnFSave"));
    const sheetcraft::modCreator::PageFileRead read = sheetcraft::modCreator::readPageFile(f.file, false);
    ASSERT_TRUE(read.page);
    pw::Ref<sheetcraft::MockActiveX> saved;
    for (int32_t i = 0; i < read.page->Children()->Count() && !saved; ++i)
        if (const auto control = pw::refCast<sheetcraft::WsControl>(read.page->Children()->Item(i)))
            saved = pw::refCast<sheetcraft::MockActiveX>(control->Mock());
    ASSERT_TRUE(saved);
    const auto& rec = saved->record();
    const auto at = std::find(rec.PropNames.begin(), rec.PropNames.end(), QStringLiteral("BackColor"));
    ASSERT_NE(at, rec.PropNames.end());
    EXPECT_EQ(rec.PropValues[size_t(at - rec.PropNames.begin())].toLong(), kButtonFace);
    EXPECT_EQ(saved->Tag(), QStringLiteral("t"));
}

}  // namespace shelltest
