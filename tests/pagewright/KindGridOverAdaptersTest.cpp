// The kinds' grid hooks once more, with the program's adapters over the real
// property grid in place of the kinds' test grid: rows, validation through
// the grid's own event, edits as one undo step each, the picture's and
// button's rename, the group's address, the hot area's nothing.

#include "../sheetcraft/HookFixtures.h"

#include "pagewright/project/PropList.h"

#include "sheetcraft/kinds/Button.h"
#include "sheetcraft/kinds/Combination.h"
#include "sheetcraft/kinds/HotArea.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/Url.h"

#include "platform/widgets/PropertyGrid.h"

#include "WidgetApp.h"

#include <QTreeView>

#include <gtest/gtest.h>

namespace {

using pw::widgets::PropertyGrid;
using pw::widgets::PropertyRow;
using sctest::TestDesigner;

// The grid and its adapter, with the grid's edits wired to an object's
// hooks as the page window wires them.
struct AdaptedGrid {
    testsupport::ScopedWidgetApp app;
    PropertyGrid grid;
    // The members depend on this order: the application scope comes before the grid, and the
    // adapter is given the grid's address. Destruction runs the other way, so the adapter's Ref is
    // released while the grid still exists.
    pw::Ref<sheetcraft::IPropList> list = pagewright::modPropList::NewPropList(&grid);

    void wire(const pw::Ref<TestDesigner>& designer, const pw::Ref<layerdeck::qoLayer>& layer,
              const pw::Ref<sheetcraft::IWSObject>& object)
    {
        // Both lambdas copy ui, layer and object, so those Refs are held until the grid, as
        // sender, is destroyed and its connections go.
        const pw::Ref<pw::Object> ui(designer);
        QObject::connect(&grid, &PropertyGrid::valueChanging, [=](PropertyRow* row, pw::Variant* value, bool* cancel) {
            const auto node = pagewright::modPropList::NewPropNode(pw::Ref(row));
            // Passing the dereferenced value and cancel lets a refusal by the hook travel back
            // through the signal, which is how commitUserEdit comes to return false.
            object->Events()->PlPropertyValidate(ui, layer, node, node->value(), *value, *cancel);
        });
        QObject::connect(&grid, &PropertyGrid::valueChanged, [=](PropertyRow* row) {
            object->Events()->PlPropertyChanged(ui, layer, pagewright::modPropList::NewPropNode(pw::Ref(row)));
        });
    }
    pw::Ref<PropertyRow> row(const QString& name) const
    {
        // The first row whose label matches wins. An unknown label gives an empty Ref, and the
        // tests mostly use the result unchecked, so a mistyped label is a null access rather than
        // a failed expectation.
        for (int i = 0; i < grid.items()->count(); ++i)
            if (grid.items()->item(i)->name() == name) return grid.items()->item(i);
        return {};
    }
};

pw::Ref<sheetcraft::Text> titleText()
{
    auto t = pw::makeRef<sheetcraft::Text>();
    t->LetText(QStringLiteral("你好 Hello"));
    t->Letfontname(QStringLiteral("宋体"));
    t->LetSize(14);
    t->LetName(QStringLiteral("标题"));
    // Alignment 1 is what the grid test expects to see as 居中, and the border width of 2 below is
    // the value that must survive the refused edits.
    t->LetAlignment(1);
    t->LetLineAlignment(2);
    t->LetBorderWidth(2);
    t->LetBackColor(0x00FF00);
    return t;
}

TEST(KindGridOverAdapters, ATextsTenRowsValidationAndEditsAsOneUndoStepEach)
{
    AdaptedGrid g;
    auto designer = pw::makeRef<TestDesigner>();
    auto t = titleText();
    auto layer = designer->place(t, 200, 100);
    t->PlAfterLoad(pw::Ref<pw::Object>(designer), layer, g.list);
    // An assertion, not an expectation: the loop below reads items 0 to 9 and must not run on a
    // shorter list.
    ASSERT_EQ(g.grid.items()->count(), 10);
    const char16_t* names[] = {u"名称", u"文本", u"字体", u"水平对齐", u"垂直对齐",
                               u"背景色", u"前景色", u"边框宽度", u"边框样式", u"边框颜色"};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(g.grid.items()->item(i)->name(), QString::fromUtf16(names[i]));
    // The row is read through the view's model, so this checks the text a user sees for alignment
    // 1, not the stored number.
    EXPECT_EQ(g.grid.indexOf(g.row("水平对齐").get()).data().toString(), "居中");
    EXPECT_TRUE(pw::refCast<pw::StdFont>(g.row("字体")->value().toObject()));
    // Wired only after PlAfterLoad has filled the list, so nothing the grid emits while rows are
    // added can reach the object's hooks or the undo list.
    g.wire(designer, layer, t);

    // Refused values keep the row and the object; nothing is recorded.
    for (const auto& [name, value] : {std::pair{u"边框宽度", pw::Variant(QStringLiteral("abc"))},
                                      std::pair{u"边框宽度", pw::Variant(QStringLiteral("101"))},
                                      std::pair{u"名称", pw::Variant(QStringLiteral("a|b"))}}) {
        const pw::Ref<PropertyRow> row = g.row(QString::fromUtf16(name));
        // Taken before the commit, because the row must show the same text after the refusal.
        const QString before = row->displayText();
        EXPECT_FALSE(g.grid.commitUserEdit(row.get(), value));
        EXPECT_EQ(row->displayText(), before);
    }
    // The edits below also rely on this: their step count starts at 0, so a record left by a
    // refused edit would shift each later size.
    EXPECT_TRUE(designer->undo.empty());
    EXPECT_EQ(t->BorderWidth(), 2);

    const struct {
        const char16_t* row;
        pw::Variant value;
        // Reads the object and not the row, so an edit that changed the grid alone would fail. The
        // colour 0xABCDEF, for example, must come back as decimal 11259375, and the typed text "7"
        // as the number 7.
        std::function<QString()> read;
        const char* expected;
    } edits[] = {
        {u"文本", pw::Variant(QStringLiteral("新文本")), [&] { return t->GetText(); }, "新文本"},
        {u"水平对齐", pw::Variant(int32_t(2)), [&] { return QString::number(t->Alignment()); }, "2"},
        {u"边框宽度", pw::Variant(QStringLiteral("7")), [&] { return QString::number(t->BorderWidth()); }, "7"},
        {u"背景色", pw::Variant(int32_t(0xABCDEF)), [&] { return QString::number(t->BackColor()); }, "11259375"},
        {u"名称", pw::Variant(QStringLiteral("新名")), [&] { return t->Name(); }, "新名"},
    };
    size_t steps = 0;
    for (const auto& e : edits) {
        SCOPED_TRACE(QString::fromUtf16(e.row).toStdString());
        EXPECT_TRUE(g.grid.commitUserEdit(g.row(QString::fromUtf16(e.row)).get(), e.value));
        EXPECT_EQ(e.read(), QString::fromUtf8(e.expected));
        // The counter goes up before the comparison: the first edit expects 1 record and the fifth
        // expects 5. An edit recorded twice or not at all fails under its own trace.
        EXPECT_EQ(designer->undo.size(), ++steps);
    }
}

TEST(KindGridOverAdapters, PictureAndButtonRenameGroupAddressHotAreaNothing)
{
    // Each object gets an AdaptedGrid of its own, so an edit in one grid cannot run another
    // object's hooks. The designer is shared, so undo records add up: 1 after the picture's
    // rename, 2 after the button's. Several ScopedWidgetApp objects are alive at once here.
    AdaptedGrid g;
    auto designer = pw::makeRef<TestDesigner>();
    const pw::Ref<pw::Object> ui(designer);

    auto picture = pw::makeRef<sheetcraft::Picture>();
    picture->LetName(QStringLiteral("old"));
    auto pictureLayer = designer->place(picture, 10, 10);
    picture->PlAfterLoad(ui, pictureLayer, g.list);
    ASSERT_EQ(g.grid.items()->count(), 1);
    EXPECT_EQ(g.row("名称")->category(), "杂项");
    g.wire(designer, pictureLayer, picture);
    EXPECT_TRUE(g.grid.commitUserEdit(g.row("名称").get(), pw::Variant(QStringLiteral("new"))));
    EXPECT_EQ(picture->Name(), "new");
    EXPECT_EQ(designer->undo.size(), 1u);

    AdaptedGrid b;
    auto button = pw::makeRef<sheetcraft::Button>();
    auto buttonLayer = designer->place(button, 40, 20);
    button->PlAfterLoad(ui, buttonLayer, b.list);
    ASSERT_TRUE(b.row("名称"));
    b.wire(designer, buttonLayer, button);
    EXPECT_TRUE(b.grid.commitUserEdit(b.row("名称").get(), pw::Variant(QStringLiteral("go"))));
    EXPECT_EQ(button->Name(), "go");
    EXPECT_EQ(designer->undo.size(), 2u);

    AdaptedGrid c;
    auto group = pw::makeRef<sheetcraft::Combination>();
    // The address is set before PlAfterLoad, since the row built there must already carry it.
    group->Url()->Init(sheetcraft::qoSrcFile, QStringLiteral("/pages/part.pg"));
    group->PlAfterLoad(ui, designer->place(group, 80, 30), c.list);
    ASSERT_EQ(c.grid.items()->count(), 1);
    EXPECT_EQ(c.row("模板地址")->type(), sheetcraft::qoPTLabel);
    EXPECT_EQ(c.row("模板地址")->value().toString(), "/pages/part.pg");
    // The label type alone does not prove that the view refuses editing, so the model's flags are
    // asked as well.
    EXPECT_FALSE(c.grid.view()->model()->flags(c.grid.indexOf(c.row("模板地址").get())).testFlag(Qt::ItemIsEditable));

    AdaptedGrid h;
    auto hot = pw::makeRef<sheetcraft::HotArea>();
    hot->PlAfterLoad(ui, designer->place(hot, 80, 30), h.list);
    EXPECT_EQ(h.grid.items()->count(), 0);
}

}  // namespace
