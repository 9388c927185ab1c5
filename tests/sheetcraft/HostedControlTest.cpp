// The hosted-control kind: its snapshot and default sizes, its record, its
// placeholder, its grid rows and direct edits, its copies, the factory's
// constructors and the focus hook, over real layers, the real snapshot
// classes and real controls of the control layer.

#include "HookFixtures.h"
#include "SheetcraftTestSupport.h"

#include "ControlDriver.h"
#include "WidgetApp.h"
#include "platform/StdFont.h"
#include "platform/controls/ControlRegistry.h"
#include "platform/controls/Kinds.h"
#include "platform/window/Dialogs.h"
#include "sheetcraft/kinds/WsControl.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/PersistFields.h"
#include "sheetcraft/model/WsObjects.h"
#include "sheetcraft/model/modCreator.h"
#include "sheetcraft/snapshots/MockActiveX.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

using namespace sheetcraft;
using namespace sctest;
using testsupport::errorOf;

namespace hostedtest {

using V = pw::Variant;

// Every operation on the normal-state list: type and parameters.
QStringList normalOps(layerdeck::qoLayer& layer)
{
    // Unlike recorded(), this reads one list and leaves out the state prefix, so a background fill
    // reads "4(0,0,-1,-1,65280)".
    QStringList out;
    const auto list = layer.Macros(1, false);
    for (int32_t i = 0; i < list->Count(); ++i) {
        const layerdeck::MacroRecord r = list->GetMacro(i);
        QStringList params;
        for (int32_t p = 0; p < r.ParamCount; ++p) params << list->Parmeter(i, p).toString();
        out << QStringLiteral("%1(%2)").arg(r.Type).arg(params.join(u','));
    }
    return out;
}

// A grid that lists the selected object's readable properties, one row
// each, as the program's grid does.
class MemberGrid : public TestGrid {
public:
    void SelectObject(const pw::Ref<pw::Object>& o) override
    {
        // Stored before the null check, so the field always shows the last selection, even an
        // empty one.
        selected = o;
        if (!o) return;
        for (const pw::Member& m : o->memberTable()->members()) {
            // Write-only properties have nothing to show and get no row.
            if (!m.get) continue;
            auto row = pw::makeRef<TestNode>();
            row->name = m.name;
            // A marker category: a row that still carries it after the hook has run was not
            // recategorised.
            row->category = QStringLiteral("grid");
            row->val = pw::invoke(o, m.name, pw::kPropertyGet);
            // Rows are appended without clearing, so selecting a second object would add to the
            // rows of the first.
            nodes->rows.push_back(row);
        }
    }
    QStringList names() const
    {
        QStringList out;
        for (const auto& r : nodes->rows) out << r->name;
        return out;
    }
    // The lookup ignores case and gives null when there is no such row, so tests assert the row
    // before using it.
    pw::Ref<TestNode> row(const QString& name)
    {
        const int at = nodes->find(V(name));
        return at < 0 ? nullptr : nodes->rows[at];
    }
    // Stays empty when the hook fills the grid by itself instead of selecting the snapshot's
    // object.
    pw::Ref<pw::Object> selected;
};

// The open chooser answers from its script and keeps what it was asked.
class ChooserScript final : public pw::window::dialogs::DialogService {
public:
    pw::window::dialogs::Answer messageBox(const QString&, const QString&, pw::window::dialogs::Buttons,
                                           pw::window::dialogs::Icon, int32_t) override
    {
        return pw::window::dialogs::Answer::Cancel;
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&, bool, int32_t) override
    {
        return {};
    }
    pw::window::dialogs::OpenResult open(const pw::window::dialogs::OpenRequest& request) override
    {
        // The request is kept before the answer is looked at, so cancelled dialogs are counted
        // too.
        requests.push_back(request);
        pw::window::dialogs::OpenResult result;
        // An empty answer leaves the file list empty, which is how the test plays a cancelled
        // dialog.
        if (!answer.isEmpty()) result.files << answer;
        return result;
    }
    pw::window::dialogs::SaveResult save(const pw::window::dialogs::SaveRequest&) override { return {}; }
    std::optional<QString> folder(const QString&, int32_t) override { return {}; }
    pw::window::dialogs::ColorResult color(QRgb, const std::array<QRgb, 16>&, int32_t) override { return {}; }
    pw::Ref<pw::StdFont> font(const pw::Ref<pw::StdFont>&, int32_t) override { return {}; }

    QString answer;
    std::vector<pw::window::dialogs::OpenRequest> requests;
};

// Puts the script in place of the dialog service for one scope. The reset matters because the
// service is global, and a later test would otherwise get this script's answers.
struct ScopedChooser {
    ScopedChooser() { pw::window::dialogs::install(script); }
    ~ScopedChooser() { pw::window::dialogs::reset(); }
    // The member initialiser runs before the constructor body, so install() is handed a finished
    // script.
    std::shared_ptr<ChooserScript> script = std::make_shared<ChooserScript>();
};

// Goes through the factory by bare class name, as an object made from a page would; an unknown
// name gives null.
pw::Ref<IMockControl> snapshotOf(const char* className)
{
    return pw::refCast<IMockControl>(pw::makeRef<Global>()->NewInstance(QString::fromLatin1(className)));
}

// Sets a property on the object inside the snapshot by name, so one helper serves every snapshot
// class.
void letByName(const pw::Ref<IMockControl>& mock, const char* name, const V& value)
{
    pw::invoke(mock->Object(), QString::fromLatin1(name), pw::kPropertyLet, {value});
}

// A component snapshot of that ProgID, with no class information and no rows.
pw::Ref<MockActiveX> componentOf(const QString& progId)
{
    auto snap = pw::makeRef<Global>()->NewMockActiveX();
    snap->Parse(progId, {}, pw::makeRef<TestGrid>());
    return snap;
}

// SetMock overwrites width and height with the class's defaults, so a test that wants another size
// calls SetRect afterwards.
pw::Ref<WsControl> controlOf(const char* className)
{
    auto control = pw::makeRef<WsControl>();
    control->SetMock(snapshotOf(className));
    return control;
}

}  // namespace hostedtest

using namespace hostedtest;

// Each case starts from the rectangle 7, 9, 33, 44. Setting a snapshot replaces only the size, so
// a text box ends at 7, 9, 200, 30, and setting null leaves 33 by 44 as it was.
TEST(HostedControl, SetMockGivesEachClassItsDefaultSizeAndKeepsThePosition)
{
    struct Case {
        const char* className;
        int32_t width, height;
    };
    const Case cases[] = {
        {"MockVBCheckBox", 200, 25},      {"MockVBComboBox", 200, 20},     {"MockVbCommandButton", 80, 30},
        {"MockVBListBox", 150, 150},      {"MockVBOptionButton", 200, 25}, {"MockVBPictureBox", 150, 150},
        {"MockVBTextBox", 200, 30},       {"MockActiveX", 200, 150},       {nullptr, 33, 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className ? c.className : "none");
        auto control = pw::makeRef<WsControl>();
        // Must come before SetMock, or it would overwrite the default size under test.
        control->SetRect(7, 9, 33, 44);
        control->SetMock(c.className ? snapshotOf(c.className) : nullptr);
        EXPECT_EQ(control->Width(), c.width);
        EXPECT_EQ(control->Height(), c.height);
        EXPECT_EQ(control->Left(), 7);
        EXPECT_EQ(control->Top(), 9);
    }
}

// The base object is given another kind's type on purpose: the control must answer 0x100000 from
// itself, both now and after its record has been written and read.
TEST(HostedControl, GetTypeIsAlwaysTheHostedKind)
{
    auto control = controlOf("MockVBTextBox");
    auto base = pw::makeRef<WsObjectCore>();
    base->SetType(qoIWSText);
    control->SetWsObject(base);
    EXPECT_EQ(control->GetType(), 0x100000);
    EXPECT_FALSE(control->IsContainer());
    EXPECT_EQ(control->TypeAccept(), 0);
    auto read = roundTrip(control);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetType(), 0x100000);
}

TEST(HostedControl, RecordRoundTripsWithItsSnapshotAndOldRecordsReadAsATextBox)
{
    auto control = controlOf("MockVBComboBox");
    control->LetControlName(QStringLiteral("cboCity"));
    control->SetRect(10, 20, 120, 20);
    letByName(control->Mock(), "Text", V(QStringLiteral("北京")));
    auto written_ = written(control);
    // Record "0" holds the object base and "1" the snapshot; "Version" tells the reader that a
    // snapshot may be there.
    EXPECT_EQ(written_->names, QStringList({"0", "1", "Version"}));
    auto read = roundTrip(control);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->ProgID(), QStringLiteral("VB.ComboBox"));
    EXPECT_EQ(read->Name(), QStringLiteral("cboCity"));
    // The name is held twice, in the base and in the snapshot, and both must come back.
    EXPECT_EQ(read->Mock()->Name(), QStringLiteral("cboCity"));
    EXPECT_EQ(pw::invoke(read->Mock()->Object(), QStringLiteral("Text"), pw::kPropertyGet).toString(),
              QStringLiteral("北京"));
    EXPECT_EQ(read->Left(), 10);
    EXPECT_EQ(read->Width(), 120);

    // A record without "Version": a text box with an empty name.
    auto old = pw::makeRef<WsControl>();
    auto b = bagOf({{"0", V(pw::Ref<pw::Object>(object(QStringLiteral("old"))))}});
    auto op = props(b);
    old->ReadProperties(op);
    ASSERT_TRUE(old->Mock());
    EXPECT_EQ(old->ProgID(), QStringLiteral("VB.TextBox"));
    EXPECT_EQ(old->Name(), QString());
}

// Writes records with wrong or missing parts into a real page file and reads them back. Whatever
// was wrong, the page keeps its one child, which comes back as a nameless text box of the hosted
// kind.
TEST(HostedControl, HostileRecordsReadToADefinedObject)
{
    struct Case {
        const char* what;
        std::function<void(pw::Ref<pw::IProperties>&)> write;
        // True where record "1" is present under version 1 but holds the wrong kind of value.
        // Another version, or no snapshot record, leads to the same text box without a damage
        // entry.
        bool damaged;
    };
    auto base = [] { return V(pw::Ref<pw::Object>(object(QStringLiteral("n")))); };
    const Case cases[] = {
        {"another class as the snapshot",
         [&](pw::Ref<pw::IProperties>& op) {
             op->WriteProperty(QStringLiteral("0"), base());
             op->WriteProperty(QStringLiteral("1"), V(pw::Ref<pw::Object>(url(3, "x"))));
             op->WriteProperty(QStringLiteral("Version"), V(int16_t(1)));
         },
         true},
        {"a text as the snapshot",
         [&](pw::Ref<pw::IProperties>& op) {
             op->WriteProperty(QStringLiteral("0"), base());
             op->WriteProperty(QStringLiteral("1"), V(QStringLiteral("VB.TextBox")));
             op->WriteProperty(QStringLiteral("Version"), V(int16_t(1)));
         },
         true},
        {"version 2",
         [&](pw::Ref<pw::IProperties>& op) {
             op->WriteProperty(QStringLiteral("0"), base());
             op->WriteProperty(QStringLiteral("1"), V(pw::Ref<pw::Object>(snapshotOf("MockVBListBox"))));
             op->WriteProperty(QStringLiteral("Version"), V(int16_t(2)));
         },
         false},
        {"no snapshot record",
         [&](pw::Ref<pw::IProperties>& op) {
             op->WriteProperty(QStringLiteral("0"), base());
             op->WriteProperty(QStringLiteral("Version"), V(int16_t(1)));
         },
         false},
    };
    // Replaces only what is written. It keeps the class name of WsControl, so the reader makes an
    // ordinary WsControl and runs its real reading code on the chosen record.
    class Written : public WsControl {
    public:
        explicit Written(std::function<void(pw::Ref<pw::IProperties>&)> write) : write_(std::move(write)) {}
        void WriteProperties(pw::Ref<pw::IProperties>& op) override { write_(op); }

    private:
        std::function<void(pw::Ref<pw::IProperties>&)> write_;
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto page = modCreator::NewPage(QStringLiteral("{P}"), QStringLiteral("p"), 100, 100, 0);
        page->Children()->Add(pw::makeRef<Written>(c.write));
        const QString file = dir.filePath(QStringLiteral("hostile.pg"));
        // The same file is written anew for each case, so it has to be read before the next turn
        // of the loop.
        modCreator::writePageFile(file, page);
        const modCreator::PageFileRead read = modCreator::readPageFile(file, false);
        ASSERT_TRUE(read.page);
        ASSERT_EQ(read.page->Children()->Count(), 1);
        const auto control = pw::refCast<WsControl>(read.page->Children()->Item(0));
        ASSERT_TRUE(control);
        EXPECT_EQ(control->ProgID(), QStringLiteral("VB.TextBox"));
        EXPECT_EQ(control->GetType(), 0x100000);
        EXPECT_EQ(control->Name(), QString());
        // A damage entry names the class and the record at fault, so a case that only falls back
        // must leave the list empty.
        ASSERT_EQ(read.damage.size(), c.damaged ? 1u : 0u);
        if (c.damaged) {
            EXPECT_EQ(read.damage[0].objectClass, QStringLiteral("WsControl"));
            EXPECT_EQ(read.damage[0].record, QStringLiteral("1"));
        }
    }

    // A component's ProgID holding a quote and a line break reads back as it was.
    auto odd = pw::makeRef<WsControl>();
    odd->SetMock(componentOf(QStringLiteral("VB.TextBox\"\nEnd Sub")));
    auto oddBack = roundTrip(odd);
    ASSERT_TRUE(oddBack);
    EXPECT_EQ(oddBack->ProgID(), QStringLiteral("VB.TextBox\"\nEnd Sub"));

    // An input mode outside the table is kept as stored and harms nothing.
    auto control = controlOf("MockVBTextBox");
    control->LetIMEMode(7);
    auto read = roundTrip(control);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->ProgID(), QStringLiteral("VB.TextBox"));
}

// Compares the recorded operations as text. The placeholder is a background fill followed by a
// label, and the numbers in the label come from the snapshot's colours and font and from the 200
// by 30 size.
TEST(HostedControl, EditModeDrawsThePlaceholderAndViewModeOnlyForUnknownControls)
{
    testsupport::ScopedWidgetApp app;
    TestDesigner edit(qoEdit);
    auto control = controlOf("MockVBTextBox");
    letByName(control->Mock(), "FontBold", V(true));
    letByName(control->Mock(), "FontUnderline", V(true));
    letByName(control->Mock(), "BackColor", V(int32_t(0xFFFFFF)));
    letByName(control->Mock(), "ForeColor", V(int32_t(0x102030)));
    auto layer = edit.place(control, 200, 30);
    // The hook is called directly, not through RedrawLayer, so the list holds only what the
    // control draws, without the designer's own background and frame.
    control->DrawOnUI(pw::Ref<pw::Object>(&edit), layer, qoEdit);
    // 16777215 is the back colour 0xFFFFFF in decimal and 1056816 is the fore colour 0x102030.
    EXPECT_EQ(normalOps(*layer),
              QStringList({QStringLiteral("4(0,0,-1,-1,16777215)"),
                           QStringLiteral("10(Control: VB.TextBox,宋体,12,5,1056816,0,0,1,1,200,30,-1)")}));

    auto activeLike = controlOf("MockVBCheckBox");
    auto checkLayer = edit.place(activeLike, 200, 25);
    activeLike->DrawOnUI(pw::Ref<pw::Object>(&edit), checkLayer, qoNew);
    // Asserted because the next line reads the second entry.
    ASSERT_EQ(normalOps(*checkLayer).size(), 2);
    EXPECT_TRUE(normalOps(*checkLayer)[1].startsWith(QStringLiteral("10(Control: VB.CheckBox,")));

    TestDesigner view(qoView);
    auto shown = controlOf("MockVBTextBox");
    auto shownLayer = view.place(shown, 200, 30);
    shown->DrawOnUI(pw::Ref<pw::Object>(&view), shownLayer, qoView);
    // In view mode a control of a known class records nothing, not even a background.
    EXPECT_TRUE(normalOps(*shownLayer).isEmpty());

    auto none = pw::makeRef<WsControl>();
    auto noneLayer = view.place(none, 10, 10);
    // Edit mode is passed because it draws a placeholder for any control with a snapshot, so an
    // empty list can only come from the missing snapshot.
    none->DrawOnUI(pw::Ref<pw::Object>(&view), noneLayer, qoEdit);
    EXPECT_TRUE(normalOps(*noneLayer).isEmpty());
    EXPECT_EQ(none->ProgID(), QString());
    EXPECT_EQ(none->TypeName(), QString());
    EXPECT_EQ(none->IMEMode(), 0);
    // With no snapshot the value is dropped: 2 goes in and 0 is still read back.
    none->LetIMEMode(2);
    EXPECT_EQ(none->IMEMode(), 0);
}

TEST(HostedControl, AnUnknownProgIdShowsItsPlaceholderWhenShown)
{
    testsupport::ScopedWidgetApp app;
    // A component no control class of ours answers, as an old page may hold.
    TestDesigner view(qoView);
    auto control = pw::makeRef<WsControl>();
    control->SetMock(componentOf(QStringLiteral("Foreign.Grid")));
    auto layer = view.place(control, 200, 150);
    control->DrawOnUI(pw::Ref<pw::Object>(&view), layer, qoView);
    // The label stops after "Control: " although the ProgID is Foreign.Grid, because this snapshot
    // was parsed without class information. The colour is white, 16777215.
    EXPECT_EQ(normalOps(*layer), QStringList({QStringLiteral("4(0,0,-1,-1,16777215)"),
                                              QStringLiteral("10(Control: ,Arial,12,1,0,0,0,1,1,200,150,-1)")}));
}

// The two load hooks share the work: BeforeLoad corrects the object's rectangle before its layer
// is made from it, and AfterLoad limits the layer once it exists.
TEST(HostedControl, AComboBoxIsTwentyHighAndSizedOnlySideways)
{
    TestDesigner edit(qoEdit);
    auto combo = controlOf("MockVBComboBox");
    combo->SetRect(5, 6, 120, 30);
    // The height goes from 30 to 20, while the width of 120 and the position stay as set.
    combo->BeforeLoad(pw::Ref<pw::Object>(&edit), edit.root_);
    EXPECT_EQ(combo->Height(), 20);
    EXPECT_EQ(combo->Width(), 120);
    EXPECT_EQ(combo->Left(), 5);
    auto layer = edit.place(combo, 120, 20);
    combo->AfterLoad(pw::Ref<pw::Object>(&edit), layer);
    EXPECT_EQ(layer->SizeOrientation(), 3);

    // The text box is the counter-case: its height of 30 must pass through BeforeLoad unchanged.
    auto text = controlOf("MockVBTextBox");
    text->SetRect(0, 0, 100, 30);
    text->BeforeLoad(pw::Ref<pw::Object>(&edit), edit.root_);
    EXPECT_EQ(text->Height(), 30);
}

// PlAfterLoad first selects the snapshot's object, which fills the grid with one row for each
// readable property. It then takes out the six single font rows, gives rows their categories and
// types, and adds one Font row.
TEST(HostedControl, TheGridListsTheSnapshotWithItsCategoriesAndOneFontRow)
{
    TestDesigner edit(qoEdit);
    auto control = controlOf("MockVBTextBox");
    letByName(control->Mock(), "fontname", V(QStringLiteral("黑体")));
    letByName(control->Mock(), "FontSize", V(14.0f));
    letByName(control->Mock(), "FontItalic", V(true));
    auto layer = edit.place(control, 200, 30);
    auto grid = pw::makeRef<MemberGrid>();
    control->PlAfterLoad(pw::Ref<pw::Object>(&edit), layer, grid);
    EXPECT_EQ(grid->selected.get(), control->Mock()->Object().get());
    const QStringList names = grid->names();
    for (const char* gone : {"FontBold", "FontItalic", "FontName", "FontSize", "FontStrikethru", "FontUnderline"})
        EXPECT_FALSE(names.contains(QString::fromLatin1(gone), Qt::CaseInsensitive)) << gone;
    // Counted rather than looked up, since a lookup stops at the first match and would miss a
    // second row.
    EXPECT_EQ(names.count(QStringLiteral("ProgID")), 1);
    ASSERT_TRUE(grid->row("ProgID"));
    EXPECT_EQ(grid->row("ProgID")->type, qoPTLabel);
    // The leading blank is part of the category text and the comparison is exact, so trimming it
    // on either side would fail.
    EXPECT_EQ(grid->row("ProgID")->category, QStringLiteral(" 杂项"));
    EXPECT_EQ(grid->row("ProgID")->val.toString(), QStringLiteral("VB.TextBox"));
    struct Expected {
        const char* row;
        QString category;
    };
    const Expected categories[] = {
        {"Text", QStringLiteral(" 杂项")},    {"BackColor", QStringLiteral("外观")},
        {"Locked", QStringLiteral(" 行为")},   {"AutoSelectAll", QStringLiteral(" 行为")},
        {"IMEMode", QStringLiteral(" 行为")},  {"MaxLength", QStringLiteral(" 行为")},
    };
    for (const Expected& e : categories) {
        SCOPED_TRACE(e.row);
        ASSERT_TRUE(grid->row(QString::fromLatin1(e.row)));
        EXPECT_EQ(grid->row(QString::fromLatin1(e.row))->category, e.category);
    }
    const auto fontRow = grid->row("Font");
    ASSERT_TRUE(fontRow);
    // The Font row is added after the others and so must be the last.
    EXPECT_EQ(grid->rows().back()->name, QStringLiteral("Font"));
    EXPECT_EQ(fontRow->type, qoPTFont);
    EXPECT_EQ(fontRow->description, QStringLiteral("字体"));
    EXPECT_EQ(fontRow->category, QStringLiteral("字体"));
    // The row's value is a font object put together from the snapshot's separate font properties:
    // name, size 14 and italic as set above, with bold left off.
    auto font = pw::refCast<pw::StdFont>(fontRow->val.toObject());
    ASSERT_TRUE(font);
    EXPECT_EQ(font->Name(), QStringLiteral("黑体"));
    EXPECT_DOUBLE_EQ(font->Size(), 14.0);
    EXPECT_TRUE(font->Italic());
    EXPECT_FALSE(font->Bold());

    // The picture box's picture is a button row.
    auto picture = controlOf("MockVBPictureBox");
    auto pictureGrid = pw::makeRef<MemberGrid>();
    picture->PlAfterLoad(pw::Ref<pw::Object>(&edit), edit.place(picture, 150, 150), pictureGrid);
    ASSERT_TRUE(pictureGrid->row("Picture"));
    EXPECT_EQ(pictureGrid->row("Picture")->type, qoPTButton);
    EXPECT_EQ(pictureGrid->row("Picture")->category, QStringLiteral("外观"));

    // A component fills the grid itself, with no font row.
    auto component = pw::makeRef<WsControl>();
    component->SetMock(componentOf(QStringLiteral("SnapTests.Any")));
    auto componentGrid = pw::makeRef<MemberGrid>();
    component->PlAfterLoad(pw::Ref<pw::Object>(&edit), edit.place(component, 200, 150), componentGrid);
    // The grid was never given an object to select, so the rows found below were put in by the
    // hook itself.
    EXPECT_FALSE(componentGrid->selected);
    ASSERT_TRUE(componentGrid->row("Name"));
    ASSERT_TRUE(componentGrid->row("ProgID"));
    EXPECT_EQ(componentGrid->row("ProgID")->val.toString(), QStringLiteral("SnapTests.Any"));
    EXPECT_FALSE(componentGrid->row("Font"));

    // No snapshot: nothing.
    auto none = pw::makeRef<WsControl>();
    auto emptyGrid = pw::makeRef<MemberGrid>();
    none->PlAfterLoad(pw::Ref<pw::Object>(&edit), edit.place(none, 10, 10), emptyGrid);
    EXPECT_TRUE(emptyGrid->rows().empty());
}

// Follows three kinds of row through PlPropertyChanged: a plain property, the font and a
// component's property. None of them may leave an undo entry, so these edits cannot be taken back
// through the designer.
TEST(HostedControl, EditsApplyToTheSnapshotAndMarkThePageWithoutUndo)
{
    TestDesigner edit(qoEdit);
    auto control = controlOf("MockVBTextBox");
    auto layer = edit.place(control, 200, 30);
    // Moved off 0,0 so that the position used for the layout below is not zero by accident.
    layer->Move(40, 50);
    auto grid = pw::makeRef<MemberGrid>();
    control->PlAfterLoad(pw::Ref<pw::Object>(&edit), layer, grid);
    // Loading the grid may have touched the flag, so it is cleared to make sure that the check
    // below sees this edit alone.
    edit.page_->LetIsChanged(false);

    auto back = grid->row("BackColor");
    ASSERT_TRUE(back);
    // The colour is put into the snapshot first, as a grid bound to the object would do, and the
    // row keeps its old value. The redraw must therefore take 0x00FF00, or 65280, from the
    // snapshot.
    letByName(control->Mock(), "BackColor", V(int32_t(0x00FF00)));
    control->PlPropertyChanged(pw::Ref<pw::Object>(&edit), layer, back);
    EXPECT_EQ(edit.redraws, 1);
    ASSERT_FALSE(normalOps(*layer).isEmpty());
    EXPECT_TRUE(normalOps(*layer).join(u';').contains(QStringLiteral("4(0,0,-1,-1,65280)")));
    const int32_t left = layer->left(layerdeck::qoPosRtWorkSpace), top = layer->Top(layerdeck::qoPosRtWorkSpace);
    ASSERT_EQ(edit.layouts.size(), 1u);
    // The area laid out again is the layer's rectangle grown by 10 on each side: 200 by 30 becomes
    // 220 by 50, starting 10 further left and 10 higher.
    EXPECT_EQ(edit.layouts[0], (std::array<int32_t, 4>{left - 10, top - 10, 220, 50}));
    EXPECT_TRUE(edit.page_->IsChanged());
    EXPECT_TRUE(edit.undo.empty());

    // The font row sets the snapshot's font.
    auto fontRow = grid->row("Font");
    auto font = pw::makeRef<pw::StdFont>();
    font->LetName(QStringLiteral("楷体"));
    font->LetSize(20);
    font->LetBold(true);
    // Here the hook does the writing: it takes the font object from the row and spreads it over
    // the snapshot's single font properties.
    fontRow->val = V(pw::Ref<pw::Object>(font));
    control->PlPropertyChanged(pw::Ref<pw::Object>(&edit), layer, fontRow);
    EXPECT_EQ(pw::invoke(control->Mock()->Object(), QStringLiteral("fontname"), pw::kPropertyGet).toString(),
              QStringLiteral("楷体"));
    EXPECT_TRUE(pw::invoke(control->Mock()->Object(), QStringLiteral("FontBold"), pw::kPropertyGet).toBool());
    // Still 1 from the colour edit, since a change of the font row does not redraw. The font
    // button does that.
    EXPECT_EQ(edit.redraws, 1);
    EXPECT_TRUE(edit.undo.empty());

    // A component's row goes to the snapshot by name.
    auto component = pw::makeRef<WsControl>();
    auto snap = componentOf(QStringLiteral("SnapTests.Any"));
    component->SetMock(snap);
    auto componentLayer = edit.place(component, 200, 150);
    auto tag = pw::makeRef<TestNode>();
    tag->name = QStringLiteral("Tag");
    tag->val = V(QStringLiteral("tagged"));
    edit.page_->LetIsChanged(false);
    // Nothing has written the tag into the snapshot beforehand, so the value found there was
    // carried over from the row by this call.
    component->PlPropertyChanged(pw::Ref<pw::Object>(&edit), componentLayer, tag);
    EXPECT_EQ(snap->Tag(), QStringLiteral("tagged"));
    EXPECT_TRUE(edit.page_->IsChanged());
    EXPECT_TRUE(edit.undo.empty());
}

// The hook looks at the extension and at whether the path is an existing file, not at the
// contents: the files made here are empty, yet the .JPG and .gif ones are accepted.
TEST(HostedControl, PictureValidationAcceptsOnlyLoadableFiles)
{
    QTemporaryDir dir;
    auto touch = [&](const char* name) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return f.fileName();
    };
    struct Case {
        QString value;
        bool cancelled;
    };
    // An empty value passes. The .PNG file exists but has the wrong extension, missing.bmp has a
    // right one but no file, and the last value is a directory.
    const Case cases[] = {
        {QString(), false},
        {touch("a.JPG"), false},
        {touch("b.gif"), false},
        {touch("c.PNG"), true},
        {dir.filePath("missing.bmp"), true},
        {dir.path(), true},
    };
    TestDesigner edit(qoEdit);
    auto picture = controlOf("MockVBPictureBox");
    auto layer = edit.place(picture, 150, 150);
    auto row = pw::makeRef<TestNode>();
    // Written in lower case to show that the row name is matched without regard to case; were it
    // not, the three bad values would pass.
    row->name = QStringLiteral("picture");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        // Starts as false for every case, so an earlier refusal cannot carry over.
        bool cancel = false;
        picture->PlPropertyValidate(pw::Ref<pw::Object>(&edit), layer, row, V(), V(c.value), cancel);
        EXPECT_EQ(cancel, c.cancelled);
    }
    // Another class's "Picture" row, and another row, pass.
    auto text = controlOf("MockVBTextBox");
    bool cancel = false;
    text->PlPropertyValidate(pw::Ref<pw::Object>(&edit), layer, row, V(), V(dir.filePath("missing.bmp")), cancel);
    EXPECT_FALSE(cancel);
}

// The button hook compares the chosen path with the row's present value, letter by letter, and
// acts only on a difference. No file is made at either path, so the choice is taken without asking
// whether it exists.
TEST(HostedControl, APathDifferingInCaseIsANewPicture)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.bmp");
    TestDesigner edit(qoEdit);
    auto picture = controlOf("MockVBPictureBox");
    auto layer = edit.place(picture, 150, 150);
    auto row = pw::makeRef<TestNode>();
    row->name = QStringLiteral("Picture");
    row->val = V(path);
    ScopedChooser chooser;

    // Cancelled, then the same path: nothing changes.
    edit.page_->LetIsChanged(false);
    // The script's answer is still empty, so this first click plays a cancelled dialog.
    picture->PlButtonClick(pw::Ref<pw::Object>(&edit), layer, row);
    chooser.script->answer = path;
    picture->PlButtonClick(pw::Ref<pw::Object>(&edit), layer, row);
    EXPECT_FALSE(edit.page_->IsChanged());
    // Both clicks must have opened the chooser; the second changed nothing only because it
    // returned the path already in the row.
    ASSERT_EQ(chooser.script->requests.size(), 2u);
    const auto& request = chooser.script->requests[0];
    EXPECT_EQ(request.title, QStringLiteral("设置图片"));
    EXPECT_EQ(request.filter, QStringLiteral("图片文件|*.bmp;*.jpg;*.jpeg;*.gif"));
    EXPECT_EQ(request.filterIndex, 1);
    EXPECT_TRUE(request.mustExist);
    EXPECT_FALSE(request.multiSelect);
    EXPECT_EQ(request.folder, edit.page_->DataProvider()->UsersPath());

    // The same path in other letters is another file here.
    const QString other = dir.filePath("P.BMP");
    chooser.script->answer = other;
    picture->PlButtonClick(pw::Ref<pw::Object>(&edit), layer, row);
    // A real change reaches three places: the row, the snapshot's Picture property and the page's
    // changed flag.
    EXPECT_EQ(row->val.toString(), other);
    EXPECT_EQ(pw::invoke(picture->Mock()->Object(), QStringLiteral("Picture"), pw::kPropertyGet).toString(), other);
    EXPECT_TRUE(edit.page_->IsChanged());
}

TEST(HostedControl, TheFontButtonSetsTheFontAndRedrawsWithoutMarkingThePage)
{
    TestDesigner edit(qoEdit);
    auto control = controlOf("MockVbCommandButton");
    auto layer = edit.place(control, 80, 30);
    auto row = pw::makeRef<TestNode>();
    row->name = QStringLiteral("Font");
    auto font = pw::makeRef<pw::StdFont>();
    font->LetName(QStringLiteral("Arial"));
    font->LetItalic(true);
    // The row already holds the chosen font when the button hook runs, and the hook's part is to
    // carry it into the snapshot.
    row->val = V(pw::Ref<pw::Object>(font));
    edit.page_->LetIsChanged(false);
    control->PlButtonClick(pw::Ref<pw::Object>(&edit), layer, row);
    EXPECT_EQ(pw::invoke(control->Mock()->Object(), QStringLiteral("fontname"), pw::kPropertyGet).toString(),
              QStringLiteral("Arial"));
    // One redraw and one layout, where PlPropertyChanged on a font row gives no redraw. The page
    // flag works the other way round: the button leaves it clear.
    EXPECT_EQ(edit.redraws, 1);
    EXPECT_EQ(edit.layouts.size(), 1u);
    EXPECT_FALSE(edit.page_->IsChanged());
}

// The control's own Name and LetControlName write to the base and to the snapshot, while LetName
// of the common interface reaches the base alone, so the two names can differ.
TEST(HostedControl, NameAlsoNamesTheSnapshotAndARefusalChangesNeither)
{
    auto control = controlOf("MockVBTextBox");
    pw::invoke(pw::Ref<pw::Object>(control), QStringLiteral("Name"), pw::kPropertyLet, {V(QStringLiteral("txtA"))});
    EXPECT_EQ(control->Name(), QStringLiteral("txtA"));
    EXPECT_EQ(control->Mock()->Name(), QStringLiteral("txtA"));
    // The bar makes the name invalid. Both names are read afterwards because the refusal has to
    // come before either is written, or they would no longer match.
    EXPECT_EQ(errorOf([&] { control->LetControlName(QStringLiteral("a|b")); }), 5);
    EXPECT_EQ(control->Name(), QStringLiteral("txtA"));
    EXPECT_EQ(control->Mock()->Name(), QStringLiteral("txtA"));
    // Through the common interface only the object base is named.
    static_cast<IWSObject&>(*control).LetName(QStringLiteral("base"));
    // The base now says "base" while the snapshot keeps "txtA".
    EXPECT_EQ(control->Name(), QStringLiteral("base"));
    EXPECT_EQ(control->Mock()->Name(), QStringLiteral("txtA"));
}

// A shallow clone shares the snapshot and the live control but has a base of its own; a deep clone
// has its own snapshot and no live control. Code that edits a shallow clone's snapshot therefore
// edits the original's too.
TEST(HostedControl, ClonesShareOrCopyAndNoChangeSetIsMade)
{
    // Declared first so that it outlives the form and the controls, since Qt widgets need the
    // application object for as long as they exist.
    testsupport::ScopedWidgetApp app;
    testsupport::ControlDriver driver;
    auto control = controlOf("MockVBTextBox");
    auto live = pw::controls::ControlRegistry::create(QStringLiteral("VB.TextBox"), &driver.form(), "t");
    control->AttachHost(pw::Ref<pw::Object>(live));
    auto shallow = pw::refCast<WsControl>(control->Clone(true));
    ASSERT_TRUE(shallow);
    EXPECT_EQ(shallow->Mock().get(), control->Mock().get());
    EXPECT_EQ(shallow->Host().get(), control->Host().get());
    // The separate base lets the clone be moved or renamed without touching the original.
    EXPECT_NE(shallow->WsObject().get(), control->WsObject().get());
    auto deep = pw::refCast<WsControl>(control->Clone(false));
    ASSERT_TRUE(deep);
    ASSERT_TRUE(deep->Mock());
    EXPECT_NE(deep->Mock().get(), control->Mock().get());
    EXPECT_EQ(deep->ProgID(), QStringLiteral("VB.TextBox"));
    EXPECT_FALSE(deep->Host());

    // The comparison gives no set, and applying or cancelling one is refused, whether it is null
    // or empty.
    EXPECT_FALSE(control->CompareChanges(shallow, false));
    EXPECT_FALSE(control->ApplyChanges(nullptr));
    EXPECT_FALSE(control->ApplyChanges(pw::makeRef<pPropChanges>()));
    EXPECT_FALSE(control->CancelApplyChanges(pw::makeRef<pPropChanges>()));

    // The designer's compare-and-apply path records nothing for it.
    TestDesigner edit(qoEdit);
    auto layer = edit.place(control, 200, 30);
    auto copy = control->Clone(true);
    // The rectangle is changed so that there is a real difference to find, and still no undo entry
    // may result.
    copy->SetRect(1, 2, 3, 4);
    edit.ApplyWsObjectChanges(edit.root_, layer, control, copy, false);
    EXPECT_TRUE(edit.undo.empty());

    // Rebirth takes base, snapshot and control; Rebirth2 the parts asked for.
    auto other = controlOf("MockVBComboBox");
    other->SetRect(11, 12, 130, 20);
    auto reborn = controlOf("MockVBTextBox");
    // Only the size is taken over: the width becomes 130, while the left edge stays 0 although the
    // source is at 11.
    reborn->Rebirth2(other, qoWOCPartSize);
    EXPECT_EQ(reborn->Width(), 130);
    EXPECT_EQ(reborn->Left(), 0);
    reborn->Rebirth(other);
    // Rebirth shares the other control's snapshot and does not copy it.
    EXPECT_EQ(reborn->Mock().get(), other->Mock().get());
    EXPECT_EQ(reborn->Left(), 11);
}

TEST(HostedControl, SetFocusAndAttachHostReachTheLiveControl)
{
    testsupport::ScopedWidgetApp app;
    testsupport::ControlDriver driver;
    auto control = controlOf("MockVBTextBox");
    control->SetFocus();  // nothing attached: nothing happens
    // Set before a control is attached, so the text can only reach the live control through
    // AttachHost.
    letByName(control->Mock(), "Text", V(QStringLiteral("copied")));
    auto live = pw::refCast<pw::controls::TextBox>(
        pw::controls::ControlRegistry::create(QStringLiteral("VB.TextBox"), &driver.form(), "t"));
    ASSERT_TRUE(live);
    // A widget that is not shown cannot hold the keyboard focus, which the last check depends on.
    live->widget()->show();
    control->AttachHost(pw::Ref<pw::Object>(live));
    EXPECT_EQ(live->Text(), QStringLiteral("copied"));
    control->SetFocus();
    EXPECT_TRUE(live->widget()->hasFocus());
}

// The focus hook gets its control from the connection record of the event's ObjectInfo, so each
// control is wrapped in one before the call.
TEST(HostedControl, SelectAllOnFocusSelectsTextBoxesAndEditableComboBoxes)
{
    testsupport::ScopedWidgetApp app;
    testsupport::ControlDriver driver;
    pw::Ref<signalry::EventArgs> args;
    auto infoOf = [](const pw::Ref<pw::controls::IControl>& c) {
        auto info = pw::makeRef<signalry::ObjectInfo>();
        info->SetConnectionRecord({pw::Ref<pw::Object>(c), QStringLiteral("k"), {}, {}});
        return info;
    };
    auto text = pw::refCast<pw::controls::TextBox>(
        pw::controls::ControlRegistry::create(QStringLiteral("VB.TextBox"), &driver.form(), "t"));
    text->LetText(QStringLiteral("hello"));
    auto info = infoOf(text);
    modMain::SelectAllOnFocus(info, args);
    // The selection runs from the start over the whole text, 5 characters for "hello" and 3 for
    // "abc" below.
    EXPECT_EQ(text->SelStart(), 0);
    EXPECT_EQ(text->SelLength(), 5);

    auto combo = pw::refCast<pw::controls::ComboBox>(
        pw::controls::ControlRegistry::create(QStringLiteral("VB.ComboBox"), &driver.form(), "c"));
    combo->LetText(QStringLiteral("abc"));
    auto comboInfo = infoOf(combo);
    modMain::SelectAllOnFocus(comboInfo, args);
    EXPECT_EQ(combo->SelStart(), 0);
    EXPECT_EQ(combo->SelLength(), 3);

    auto check = pw::controls::ControlRegistry::create(QStringLiteral("VB.CheckBox"), &driver.form(), "k");
    auto checkInfo = infoOf(check);
    // A control without text to select, and an empty info, both return 0 and raise no error.
    EXPECT_EQ(modMain::SelectAllOnFocus(checkInfo, args), 0);
    pw::Ref<signalry::ObjectInfo> none;
    EXPECT_EQ(modMain::SelectAllOnFocus(none, args), 0);
}

// Checks how the requested size and the class's default size combine, where -1 stands for a side
// that was not given.
TEST(HostedControlFactory, ConstructorsByProgIdAndSnapshot)
{
    auto g = pw::makeRef<Global>();
    // For a combo box the given width of 120 holds and the height is its default 20. The text box
    // below gets the same arguments and takes its default 200 by 30, so its width of 120 is not
    // used.
    auto combo = g->NewWsControlFromVBProgID(QStringLiteral("VB.ComboBox"), 120, -1);
    EXPECT_EQ(combo->Width(), 120);
    EXPECT_EQ(combo->Height(), 20);
    EXPECT_EQ(combo->ProgID(), QStringLiteral("VB.ComboBox"));
    auto text = g->NewWsControlFromVBProgID(QStringLiteral("VB.TextBox"), 120, -1);
    EXPECT_EQ(text->Width(), 200);
    EXPECT_EQ(text->Height(), 30);
    // ProgIDs are matched with their case, so this spelling finds no snapshot class. The control
    // is still made, with the size asked for and no snapshot.
    auto unknown = g->NewWsControlFromVBProgID(QStringLiteral("vb.textbox"), 100, 30);
    EXPECT_FALSE(unknown->Mock());
    EXPECT_EQ(unknown->Width(), 100);
    EXPECT_EQ(unknown->Height(), 30);

    auto component = g->NewWsControlFromMockActiveX(V(pw::Ref<pw::Object>(g->NewMockActiveX())), -1, -1);
    EXPECT_EQ(component->Width(), 200);
    EXPECT_EQ(component->Height(), 150);
    auto button = g->NewWsControlFromMockActiveX(V(pw::Ref<pw::Object>(snapshotOf("MockVbCommandButton"))), -1, -1);
    EXPECT_EQ(button->Width(), 80);
    // When both sides are given they replace the defaults: 60 by 70 in place of the list box's 150
    // by 150.
    auto sized = g->NewWsControlFromMockActiveX(V(pw::Ref<pw::Object>(snapshotOf("MockVBListBox"))), 60, 70);
    EXPECT_EQ(sized->Left(), 0);
    EXPECT_EQ(sized->Width(), 60);
    EXPECT_EQ(sized->Height(), 70);
    // A Url is an object but no snapshot, so it is refused with error 13, type mismatch.
    EXPECT_EQ(errorOf([&] { g->NewWsControlFromMockActiveX(V(pw::Ref<pw::Object>(url(3, "x"))), -1, -1); }), 13);

    auto made = modCreator::NewWsControl(280, 20);
    EXPECT_FALSE(made->Mock());
    EXPECT_EQ(made->Width(), 280);

    for (const char* name : {"WsControl", "Sheetcraft.WsControl", "Sheetwork.WsControl"})
        EXPECT_TRUE(pw::refCast<WsControl>(g->NewInstance(QString::fromLatin1(name)))) << name;
    V asVariant{pw::Ref<pw::Object>(combo)};
    // The casts by method, by name and through modMain must all return the object itself. A Url is
    // refused with 13, and an empty reference comes back empty.
    EXPECT_EQ(g->CWsControl(asVariant).get(), combo.get());
    EXPECT_EQ(g->Convert(asVariant, QStringLiteral("Sheetwork.WsControl")).get(), combo.get());
    EXPECT_EQ(errorOf([&] { g->CWsControl(V(pw::Ref<pw::Object>(url(3, "x")))); }), 13);
    EXPECT_EQ(modMain::AsWsControl(asVariant).get(), combo.get());
    EXPECT_FALSE(g->CWsControl(V(pw::Ref<pw::Object>())));
}
