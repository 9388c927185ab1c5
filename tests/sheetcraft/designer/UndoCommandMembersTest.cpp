// The undo commands reached by name: their shared members, and each record
// field as a read-write property.

#include "DesignerEdit.h"

#include "sheetcraft/designer/ContentCommands.h"
#include "sheetcraft/designer/UndoCommands.h"

#include "platform/Dispatch.h"
#include "platform/Error.h"

using namespace designertest;

namespace {

// Wraps pw::invoke() for the three kinds of access by name and builds one sample command of each
// class. The builders fill a record through Init() without running the command, and each call
// returns a new object, so a test can overwrite a record without affecting the next sample.
struct UndoCommandByName : DesignerEdit {
    pw::Variant get(const pw::Ref<pw::Object>& o, const char* name) { return pw::invoke(o, name, pw::kPropertyGet); }
    // The value travels as the only argument of a property let; a conversion that fails surfaces
    // here as an error.
    void let(const pw::Ref<pw::Object>& o, const char* name, pw::Variant v)
    {
        pw::invoke(o, name, pw::kPropertyLet, {std::move(v)});
    }
    // Methods such as GetType, Clone, Rebirth and DoIt go through here, while tips, positions and
    // record fields are properties and go through get().
    pw::Variant call(const pw::Ref<pw::Object>& o, const char* name, pw::Args args = {})
    {
        return pw::invoke(o, name, pw::kMethod, std::move(args));
    }

    // Init() takes the old size 100 by 50, the new size 70 by 40 and then the offsets -20 and 0.
    // The numbers all differ, so two swapped fields would show up in the field test.
    pw::Ref<pRDUserSize> size()
    {
        auto c = pw::makeRef<pRDUserSize>();
        c->Init(ui, "{A}:3|3|", 100, 50, 70, 40, -20, 0);
        return c;
    }
    // A move by 30 across and 12 down. The Rebirth test relies on these offsets for its expected
    // position.
    pw::Ref<pRDUserDrag> drag()
    {
        auto c = pw::makeRef<pRDUserDrag>();
        c->Init(ui, "{A}:3|3|", 30, 12);
        return c;
    }
    // Two layers with one offset each. The record keeps the lists as comma-joined text, so {12,
    // -3} reads back as "12,-3", and an offset belongs to the layer at the same place in the list.
    pw::Ref<pRDUserAlign> align()
    {
        auto c = pw::makeRef<pRDUserAlign>();
        c->Init(ui, "{A},{B}", 2, {"{A}", "{B}"}, {12, -3}, {0, 0});
        return c;
    }
    // Two layers are selected but only {B} changes, from 100 by 50 to 120 by 60. Count is
    // therefore 1, Lys is "{B}" and LysSelected is "{A},{B}".
    pw::Ref<pRDUserAdjustSameSize> sameSize()
    {
        auto c = pw::makeRef<pRDUserAdjustSameSize>();
        c->Init(ui, "{A},{B}", 1, {"{B}"}, {100}, {50}, {120}, {60});
        return c;
    }
    // The flag true means to the back: {C} goes from last in the old order to first in the new
    // one.
    pw::Ref<pRDBringTo> bringTo()
    {
        auto c = pw::makeRef<pRDBringTo>();
        c->Init(ui, "{C}", true, "{A},{B},{C}", "{C},{A},{B}");
        return c;
    }
    // The order command for a single layer. It shows the same tip as bringTo() but has a type
    // number of its own.
    pw::Ref<pRDBringTo2> bringTo2()
    {
        auto c = pw::makeRef<pRDBringTo2>();
        c->Init(ui, "{C}:3|3|", 2, 0);
        return c;
    }
};

}  // namespace

// Goes through the record fields one by one: read the recorded value by name, write another, then
// check the record and a second reading.
TEST_F(UndoCommandByName, EachRecordFieldReadsAndWritesByName)
{
    load();
    // make is a function rather than a finished command, so each row starts from an untouched
    // record even where rows share a class.
    struct Row {
        std::function<pw::Ref<pw::Object>()> make;
        const char* field;
        pw::Variant recorded, written;
        std::function<pw::Variant(const pw::Ref<pw::Object>&)> stored;  // what the record now holds
    };
    // These helpers reach the record through the typed class instead of by name, giving the test a
    // second view that does not depend on the property getter.
    const auto sizeRec = [](const pw::Ref<pw::Object>& o) { return pw::refCast<pRDUserSize>(o)->GetRecord(); };
    const auto dragRec = [](const pw::Ref<pw::Object>& o) { return pw::refCast<pRDUserDrag>(o)->GetRecord(); };
    const auto alignRec = [](const pw::Ref<pw::Object>& o) { return pw::refCast<pRDUserAlign>(o)->GetRecord(); };
    const auto sameRec = [](const pw::Ref<pw::Object>& o) {
        return pw::refCast<pRDUserAdjustSameSize>(o)->GetRecord();
    };
    const auto orderRec = [](const pw::Ref<pw::Object>& o) { return pw::refCast<pRDBringTo>(o)->GetRecord(); };
    const Row rows[] = {
        {[&] { return size(); }, "Ly", pw::Variant(QString("{A}:3|3|")), pw::Variant(QString("{B}")),
         [&](auto& o) { return pw::Variant(sizeRec(o).Ly); }},
        {[&] { return size(); }, "OldWidth", pw::Variant(100), pw::Variant(7),
         [&](auto& o) { return pw::Variant(sizeRec(o).OldWidth); }},
        {[&] { return size(); }, "OldHeight", pw::Variant(50), pw::Variant(8),
         [&](auto& o) { return pw::Variant(sizeRec(o).OldHeight); }},
        {[&] { return size(); }, "NewWidth", pw::Variant(70), pw::Variant(9),
         [&](auto& o) { return pw::Variant(sizeRec(o).NewWidth); }},
        {[&] { return size(); }, "NewHeight", pw::Variant(40), pw::Variant(10),
         [&](auto& o) { return pw::Variant(sizeRec(o).NewHeight); }},
        {[&] { return size(); }, "offsetX", pw::Variant(-20), pw::Variant(-1),
         [&](auto& o) { return pw::Variant(sizeRec(o).offsetX); }},
        {[&] { return size(); }, "OFFSETY", pw::Variant(0), pw::Variant(-2),  // names ignore case
         [&](auto& o) { return pw::Variant(sizeRec(o).offsetY); }},
        {[&] { return drag(); }, "Lys", pw::Variant(QString("{A}:3|3|")), pw::Variant(QString("{A},{B}")),
         [&](auto& o) { return pw::Variant(dragRec(o).Lys); }},
        {[&] { return drag(); }, "offsetX", pw::Variant(30), pw::Variant(31),
         [&](auto& o) { return pw::Variant(dragRec(o).offsetX); }},
        {[&] { return drag(); }, "offsetY", pw::Variant(12), pw::Variant(13),
         [&](auto& o) { return pw::Variant(dragRec(o).offsetY); }},
        {[&] { return align(); }, "Count", pw::Variant(2), pw::Variant(1),
         [&](auto& o) { return pw::Variant(alignRec(o).Count); }},
        {[&] { return align(); }, "Lys", pw::Variant(QString("{A},{B}")), pw::Variant(QString("{A}")),
         [&](auto& o) { return pw::Variant(alignRec(o).Lys); }},
        {[&] { return align(); }, "LysSelected", pw::Variant(QString("{A},{B}")), pw::Variant(QString("{B}")),
         [&](auto& o) { return pw::Variant(alignRec(o).LysSelected); }},
        {[&] { return align(); }, "OffsetXs", pw::Variant(QString("12,-3")), pw::Variant(QString("5")),
         [&](auto& o) { return pw::Variant(alignRec(o).OffsetXs); }},
        {[&] { return align(); }, "OffsetYs", pw::Variant(QString("0,0")), pw::Variant(QString("6")),
         [&](auto& o) { return pw::Variant(alignRec(o).OffsetYs); }},
        {[&] { return sameSize(); }, "Count", pw::Variant(1), pw::Variant(2),
         [&](auto& o) { return pw::Variant(sameRec(o).Count); }},
        {[&] { return sameSize(); }, "Lys", pw::Variant(QString("{B}")), pw::Variant(QString("{C}")),
         [&](auto& o) { return pw::Variant(sameRec(o).Lys); }},
        {[&] { return sameSize(); }, "LysSelected", pw::Variant(QString("{A},{B}")), pw::Variant(QString("{A}")),
         [&](auto& o) { return pw::Variant(sameRec(o).LysSelected); }},
        {[&] { return sameSize(); }, "OldWidths", pw::Variant(QString("100")), pw::Variant(QString("1")),
         [&](auto& o) { return pw::Variant(sameRec(o).OldWidths); }},
        {[&] { return sameSize(); }, "OldHeights", pw::Variant(QString("50")), pw::Variant(QString("2")),
         [&](auto& o) { return pw::Variant(sameRec(o).OldHeights); }},
        {[&] { return sameSize(); }, "NewWidths", pw::Variant(QString("120")), pw::Variant(QString("3")),
         [&](auto& o) { return pw::Variant(sameRec(o).NewWidths); }},
        {[&] { return sameSize(); }, "NewHeights", pw::Variant(QString("60")), pw::Variant(QString("4")),
         [&](auto& o) { return pw::Variant(sameRec(o).NewHeights); }},
        {[&] { return bringTo(); }, "LysSelected", pw::Variant(QString("{C}")), pw::Variant(QString("{A}")),
         [&](auto& o) { return pw::Variant(orderRec(o).LysSelected); }},
        {[&] { return bringTo(); }, "IsBringSeledToBack", pw::Variant(true), pw::Variant(false),
         [&](auto& o) { return pw::Variant(orderRec(o).IsBringSeledToBack); }},
        {[&] { return bringTo(); }, "OldIndexLys", pw::Variant(QString("{A},{B},{C}")), pw::Variant(QString("{B}")),
         [&](auto& o) { return pw::Variant(orderRec(o).OldIndexLys); }},
        {[&] { return bringTo(); }, "NewIndexLys", pw::Variant(QString("{C},{A},{B}")), pw::Variant(QString("{C}")),
         [&](auto& o) { return pw::Variant(orderRec(o).NewIndexLys); }},
    };
    // For OldWidth the steps are: read 100, write 7, find 7 in the record, read 7 by name.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.field);
        const pw::Ref<pw::Object> command = r.make();
        const pw::Variant read = get(command, r.field);
        // The types are compared separately because text alone cannot tell a number from a string:
        // OldWidth holds the number 100 and OldWidths the string "100".
        EXPECT_EQ(read.type(), r.recorded.type());
        EXPECT_EQ(read.toString(), r.recorded.toString());
        let(command, r.field, r.written);
        // Looking in the record itself shows that the write arrived there. Reading back by name
        // alone would also pass if getter and setter shared some other storage.
        EXPECT_EQ(r.stored(command).toString(), r.written.toString());
        EXPECT_EQ(get(command, r.field).toString(), r.written.toString());
    }
    // A text field takes what a text converts from, as any by-name argument.
    const auto command = drag();
    // The string "44" converts to the number 44, whereas "abc" below has no numeric value and
    // raises a type mismatch.
    let(command, "offsetX", pw::Variant(QString("44")));
    EXPECT_EQ(command->GetRecord().offsetX, 44);
    EXPECT_EQ(testsupport::errorOf([&] { let(command, "offsetX", pw::Variant(QString("abc"))); }),
              pw::err::kTypeMismatch);
    // The conversion fails before anything is stored, so the earlier 44 is still there.
    EXPECT_EQ(command->GetRecord().offsetX, 44);
}

// Checks the members that all six command classes have in common, plus the two ways of calling
// Clone.
TEST_F(UndoCommandByName, TheSharedMembersAnswerByName)
{
    load();
    // Puts the work area at a known position before the commands are built, which is what makes 0
    // the expected answer for LeftPos and TopPos.
    ws()->WorkArea()->LetPos(0, 0);
    // Only the undo tip is listed. The redo tip is derived from it by swapping the leading word,
    // so "撤销 对齐" becomes "重做 对齐".
    struct Row {
        pw::Ref<pw::Object> command;
        int32_t type;
        const char* undoTip;
    } rows[] = {
        {size(), qoURUserSize, "撤销 调整尺寸"},     {drag(), qoURUserDragDrop, "撤销 位置移动"},
        {align(), qoURUserAlign, "撤销 对齐"},       {sameSize(), qoURUserAdjustSameSize, "撤销 统一尺寸"},
        {bringTo(), qoURUserBringTo, "撤销 置后"}, {bringTo2(), qoURUserBringTo2, "撤销 置后"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        EXPECT_EQ(call(r.command, "GetType").toLong(), r.type);
        EXPECT_EQ(get(r.command, "UnDoTip").toString(), QString::fromUtf8(r.undoTip));
        EXPECT_EQ(get(r.command, "ReDoTip").toString(), QString::fromUtf8(r.undoTip).replace("撤销", "重做"));
        EXPECT_EQ(get(r.command, "LeftPos").toLong(), 0);
        EXPECT_EQ(get(r.command, "TopPos").toLong(), 0);
        // Compares object identity: the command must answer with the very designer and page it was
        // recorded in, not with equal ones.
        EXPECT_EQ(get(r.command, "UI").toObject(), pw::Ref<pw::Object>(ui));
        EXPECT_EQ(get(r.command, "Page").toObject(), pw::Ref<pw::Object>(page));
        // A shallow copy by name is a new command of the same class and record.
        const pw::Ref<pw::Object> copy = call(r.command, "Clone", {pw::Variant(true)}).toObject();
        ASSERT_TRUE(copy);
        EXPECT_NE(copy, r.command);
        // typeid needs the objects themselves to report their dynamic class. Applied to the Ref
        // handles it would give the handle type for both, and the comparison would prove nothing.
        const pw::Object &copied = *copy, &source = *r.command;
        EXPECT_EQ(typeid(copied), typeid(source));
        EXPECT_EQ(get(copy, "UnDoTip").toString(), get(r.command, "UnDoTip").toString());
        // Clone takes a flag for a shallow copy. Passing false asks for a deep one, which these
        // commands refuse with an invalid-call error.
        EXPECT_EQ(testsupport::errorOf([&] { call(r.command, "Clone", {pw::Variant(false)}); }),
                  pw::err::kInvalidCall);
    }
    // The order command of one layer keeps its record to itself.
    EXPECT_EQ(testsupport::errorOf([&] { get(bringTo2(), "LyInfo"); }), pw::err::kMemberNotFound);
}

// Copies a record into an empty command with Rebirth, then redoes and undoes the move through the
// copy.
TEST_F(UndoCommandByName, RebirthAndDoItByNameActOnTheRecord)
{
    load();
    select({"A"});
    const auto recorded = drag();
    // Made without Init(), so the designer, the layer and the offsets it has afterwards can only
    // have come from Rebirth.
    const auto other = pw::makeRef<pRDUserDrag>();
    call(other, "Rebirth", {pw::Variant(pw::Ref<pw::Object>(recorded))});
    EXPECT_EQ(other->GetRecord().Lys, recorded->GetRecord().Lys);
    EXPECT_EQ(other->GetRecord().offsetX, 30);
    EXPECT_EQ(get(other, "UI").toObject(), pw::Ref<pw::Object>(ui));
    // A command of another class is no command to copy from.
    EXPECT_EQ(testsupport::errorOf([&] { call(other, "Rebirth", {pw::Variant(pw::Ref<pw::Object>(size()))}); }),
              pw::err::kTypeMismatch);
    // Redo then undo by name move the recorded layer and write it back.
    call(other, "DoIt", {pw::Variant(false)});
    // DoIt(false) is redo: from 10,10 the layer moves by 30 and 12 to 40,22, with its size
    // unchanged. It also shows that the refused Rebirth above left the drag record intact.
    EXPECT_EQ(rect("A"), "40,22,100,50");
    call(other, "DoIt", {pw::Variant(true)});
    // DoIt(true) is undo and takes the same offsets off again.
    EXPECT_EQ(rect("A"), "10,10,100,50");
}

// Covers commands that record content changes, reading and writing their text fields only. The
// commands are not run, so empty change lists are enough to build them.
TEST_F(UndoCommandByName, ContentCommandsAnswerTheirTextFieldsByName)
{
    load();
    auto props = pw::makeRef<pRDPropChanges>();
    props->Init(ui, "{A}", 0, {});
    auto link = pw::makeRef<pRDChangeSuperLink>();
    link->Init(ui, "{A}:3|3|", {}, {});
    auto removed = pw::makeRef<pRDDelete>();
    // The parent comes first, then the deleted layer, an empty object set and the order of the
    // parent's layers.
    removed->InitDelete(ui, "{P}", "{A}", WsObjSet{}, "{A},{B}");
    auto added = pw::makeRef<pRDAdd>();
    // The first two texts are the selection before and after the add, and the third is the parent.
    added->InitOne(ui, "{A}", "{B}", "{P}", {});
    // Unlike the field test above, several rows share one command here, and a write stays in place
    // for later rows. The stored functions capture the commands by reference, so those must
    // outlive the table.
    struct Row {
        pw::Ref<pw::Object> command;
        const char* field;
        QString recorded;
        std::function<QString()> stored;
    } rows[] = {
        {props, "LysSelected", "{A}", [&] { return props->GetRecord().LysSelected; }},
        {link, "LayerInfo", "{A}:3|3|", [&] { return link->GetRecord().LayerInfo; }},
        {removed, "LyParent", "{P}", [&] { return removed->GetRecord().LyParent; }},
        {removed, "LysSelected", "{A}", [&] { return removed->GetRecord().LysSelected; }},
        {removed, "LysParentOrder", "{A},{B}", [&] { return removed->GetRecord().LysParentOrder; }},
        {added, "LysSelectedFore", "{A}", [&] { return added->GetRecord().LysSelectedFore; }},
        {added, "LysSelectedAfter", "{B}", [&] { return added->GetRecord().LysSelectedAfter; }},
        {added, "LyParent", "{P}", [&] { return added->GetRecord().LyParent; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.field);
        EXPECT_EQ(get(r.command, r.field).toString(), r.recorded);
        // No command was built with "{Z}", so finding it can only be the result of this write. A
        // later row on the same command still expects its own recorded text, which shows that a
        // write changes just the field it names.
        let(r.command, r.field, pw::Variant(QString("{Z}")));
        EXPECT_EQ(r.stored(), QString("{Z}"));
        // The copy is taken after the write and must carry the changed text, not the one given at
        // Init().
        const pw::Ref<pw::Object> copy = call(r.command, "Clone", {pw::Variant(true)}).toObject();
        ASSERT_TRUE(copy);
        EXPECT_EQ(get(copy, r.field).toString(), QString("{Z}"));
        EXPECT_EQ(call(copy, "GetType").toLong(), call(r.command, "GetType").toLong());
    }
}
