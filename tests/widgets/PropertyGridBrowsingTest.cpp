// The grid over a selected object: rows typed by the member table's
// descriptions, the choices of an enumeration, and the user's edits written
// to the object, or refused by it.

#include "platform/widgets/PropertyGrid.h"

#include "platform/Binding.h"
#include "platform/Error.h"

#include "WidgetApp.h"

#include <QComboBox>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace pw::widgets;

namespace {

// A small object whose table describes some of its properties, with lets
// that refuse some values.
class Gauge : public virtual pw::Object {
public:
    // The value of face has its top bit set, so in an int32_t it is negative, -2147483633. The
    // other starting values matter too: the tests count on mode 0, level 1 and text "t".
    int32_t mode = 0, level = 1, face = 0x8000000F;
    bool on = false;
    QString text = QStringLiteral("t");

    const pw::MemberTable* memberTable() const override
    {
        using Kind = pw::PropertyDescription::Kind;
        // Built once, on the first call, and shared by every Gauge. The accessors therefore take
        // the object as a parameter and must not capture this.
        static const pw::MemberTable& table = pw::permanentTable([] {
            // Object is a virtual base, and C++ does not allow a static_cast down from one, so the
            // cast has to be dynamic. An object of another type would throw std::bad_cast.
            const auto self = [](pw::Object& o) -> Gauge& { return dynamic_cast<Gauge&>(o); };
            pw::MemberTable t;
            // The order of this chain is the order of the rows in the grid. A let finds the new
            // value last in its arguments; the short ones use the comma operator to assign first
            // and then return an empty Variant.
            t.get("Mode", [=](pw::Object& o, pw::Args&) { return pw::Variant(self(o).mode); })
                .let("Mode", [=](pw::Object& o, pw::Args& a) { return self(o).mode = a.back().toLong(), pw::Variant(); })
                .describe("Mode", {Kind::Enumeration, {{"左", 0}, {"中", 1}, {"右", 2}}, false})
                .get("On", [=](pw::Object& o, pw::Args&) { return pw::Variant(self(o).on); })
                .let("On", [=](pw::Object& o, pw::Args& a) { return self(o).on = a.back().toBool(), pw::Variant(); })
                .describe("On", {Kind::Boolean, {}, false})
                .get("Face", [=](pw::Object& o, pw::Args&) { return pw::Variant(self(o).face); })
                .let("Face", [=](pw::Object& o, pw::Args& a) { return self(o).face = a.back().toLong(), pw::Variant(); })
                .describe("Face", {Kind::OleColor, {}, false})
                .get("Count", [](pw::Object&, pw::Args&) { return pw::Variant(int32_t(3)); })
                .get("Level", [=](pw::Object& o, pw::Args&) { return pw::Variant(self(o).level); })
                .let("Level",
                     [=](pw::Object& o, pw::Args& a) {
                         const int32_t v = a.back().toLong();  // 13 for a text that is no number
                         // Raised before the assignment, so a refused value leaves level as it
                         // was. 10 is still accepted, 11 is not.
                         if (v > 10) pw::raise(pw::err::kInvalidPropertyValue, QStringLiteral("Gauge"));
                         self(o).level = v;
                         return pw::Variant();
                     })
                .get("Text", [=](pw::Object& o, pw::Args&) { return pw::Variant(self(o).text); })
                .let("Text", [=](pw::Object& o, pw::Args& a) {
                    const QString v = a.back().toString();
                    // Checked on the local copy first, so a text holding a bar never reaches the
                    // member.
                    if (v.contains(u'|')) pw::raise(pw::err::kInvalidCall, QStringLiteral("Gauge"));
                    self(o).text = v;
                    return pw::Variant();
                });
            return t;
        }());
        return &table;
    }
};

// The members' order matters: the application is built before the grid, since a widget needs one,
// and destroyed after it. The constructor's handler holds this, so a Browsing must stay where it
// was built.
struct Browsing {
    testsupport::ScopedWidgetApp app;
    PropertyGrid grid;
    pw::Ref<Gauge> gauge = pw::makeRef<Gauge>();
    int changed = 0;

    Browsing()
    {
        grid.resize(300, 400);
        grid.show();
        QObject::connect(&grid, &PropertyGrid::valueChanged, [this](PropertyRow*) { ++changed; });
        grid.selectObject(gauge);
    }
    // Returns the first row of that name, or an empty Ref when there is none. Most callers
    // dereference the result directly, so the name must exist.
    pw::Ref<PropertyRow> row(const QString& name) const
    {
        for (int i = 0; i < grid.items()->count(); ++i)
            if (grid.items()->item(i)->name() == name) return grid.items()->item(i);
        return {};
    }
};

}  // namespace

// Mode, On and Face take their row type from their descriptions. The rest have none: Count has a
// get but no let and becomes a Label, while Level and Text can be written and become String,
// although Level holds a number.
TEST(PropertyGridBrowsing, RowsAreTypedByTheTablesDescriptions)
{
    Browsing b;
    ASSERT_EQ(b.grid.items()->count(), 6);
    const struct {
        const char* name;
        RowType type;
    } expected[] = {{"Mode", RowType::Enum},  {"On", RowType::Boolean},   {"Face", RowType::Color},
                    {"Count", RowType::Label}, {"Level", RowType::String}, {"Text", RowType::String}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(b.grid.items()->item(i)->name(), QString::fromLatin1(expected[i].name));
        EXPECT_EQ(b.grid.items()->item(i)->type(), int32_t(expected[i].type)) << expected[i].name;
    }
    const std::vector<EnumEntry>& choices = b.row("Mode")->enums();
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[2].description, QStringLiteral("右"));
    EXPECT_EQ(choices[2].value.toLong(), 2);
    // The row displays the entry's text for the value 0, not the number itself.
    EXPECT_EQ(b.row("Mode")->displayText(), QStringLiteral("左"));
}

TEST(PropertyGridBrowsing, AnEditReachesTheObjectBeforeItsChangeIsRaised)
{
    Browsing b;
    int32_t seenByHandler = -1;
    // Reads the object while the event is being raised. Seeing 2 here and not 0 shows that the let
    // ran before valueChanged.
    QObject::connect(&b.grid, &PropertyGrid::valueChanged, [&](PropertyRow*) { seenByHandler = b.gauge->mode; });
    // Through the enumeration's own editor: the last choice.
    const QModelIndex at = b.grid.indexOf(b.row("Mode").get());
    b.grid.view()->setCurrentIndex(at);
    b.grid.view()->edit(at);
    QComboBox* box = nullptr;
    // An open editor is a child of the view's viewport. Only a visible combo box counts, which
    // leaves out one that is hidden.
    for (auto* w : b.grid.view()->viewport()->findChildren<QComboBox*>())
        if (w->isVisible()) box = w;
    ASSERT_TRUE(box);
    // End moves from the first choice to the last, from 0 to 2, and the pick is written at once,
    // without Enter.
    QTest::keyClick(box, Qt::Key_End);
    EXPECT_EQ(b.gauge->mode, 2);
    EXPECT_EQ(seenByHandler, 2);
    EXPECT_EQ(b.row("Mode")->displayText(), QStringLiteral("右"));

    EXPECT_TRUE(b.grid.commitUserEdit(b.row("On").get(), pw::Variant(true)));
    EXPECT_TRUE(b.gauge->on);
    // The row shows what the object holds after the let.
    EXPECT_TRUE(b.grid.commitUserEdit(b.row("Level").get(), pw::Variant(QStringLiteral("7"))));
    EXPECT_EQ(b.gauge->level, 7);
    // The edit was the text "7", but the let turned it into a number and the row read it back
    // through the get, so its value is now a Long.
    EXPECT_EQ(b.row("Level")->value().type(), pw::vt::Long);
}

TEST(PropertyGridBrowsing, ARefusedEditLeavesTheRowAndTheObject)
{
    Browsing b;
    const struct {
        const char* row;
        pw::Variant value;
    } refused[] = {
        {"Level", pw::Variant(int32_t(99))},              // 380
        {"Level", pw::Variant(QStringLiteral("many"))},   // 13
        {"Text", pw::Variant(QStringLiteral("a|b"))},     // 5
    };
    for (const auto& c : refused) {
        const pw::Ref<PropertyRow> row = b.row(QString::fromLatin1(c.row));
        // Taken before the edit, to compare with what the row holds after the refusal.
        const pw::Variant before = row->value();
        EXPECT_FALSE(b.grid.commitUserEdit(row.get(), c.value)) << c.row;
        EXPECT_EQ(row->value().toString(), before.toString()) << c.row;
    }
    EXPECT_EQ(b.gauge->level, 1);
    EXPECT_EQ(b.gauge->text, QStringLiteral("t"));
    // A refused edit raises no valueChanged, so the counter has not moved for any of the three.
    EXPECT_EQ(b.changed, 0);

    // Rows added by hand are the owner's to write: the object never sees them.
    auto own = pw::makeRef<PropertyRow>();
    // Bears the same name as one of the object's rows on purpose: a shared name must not be enough
    // to bind a row to the object.
    own->setName(QStringLiteral("Level"));
    b.grid.items()->add(own);
    // 99 is over the limit of 10 that the object's own Level row met above. It is accepted here
    // because no let is called, and gauge->level stays 1.
    EXPECT_TRUE(b.grid.commitUserEdit(own.get(), pw::Variant(int32_t(99))));
    EXPECT_EQ(b.gauge->level, 1);
    // The edit of a row added by hand still raises the event, once.
    EXPECT_EQ(b.changed, 1);
}
