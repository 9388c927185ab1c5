// The arranging commands: what moves, by how much, and that AfterAlign and
// AfterAdjustSameSize report exactly the changed layers.

#include "WorkSpaceFixture.h"

#include "layerdeck/layers/qoLayers.h"
#include "platform/Dispatch.h"

#include <gtest/gtest.h>

namespace workspacetest {
namespace {

struct Spot {
    const char* name;
    int32_t x, y, w, h;
};

class WorkSpaceArrangeTest : public WorkSpaceTest {
protected:
    void SetUp() override
    {
        WorkSpaceTest::SetUp();
        ws->Attach(hWnd());
    }

    // A parent at (px, py) with the layers; the first listed is first-selected.
    Ref<qoLayer> place(int32_t px, int32_t py, std::initializer_list<Spot> spots)
    {
        auto parent = ws->Layer()->AppendChild3("parent", px, py, 600, 400);
        QStringList names;
        for (const auto& s : spots) {
            parent->AppendChild3(s.name, s.x, s.y, s.w, s.h);
            names << s.name;
        }
        ws->SelectLys2(parent, names.join(','), false);
        listener.clear();
        return parent;
    }
    static paintwell::RECT rectOf(const Ref<qoLayer>& parent, const char* name)
    {
        return parent->Children()->Item(QString(name))->Rect();
    }
    // The one event of that name, its arrays checked for bounds and length.
    QStringList reported(const char* event)
    {
        QStringList out;
        for (const auto& e : listener.events()) {
            if (e.name != event) continue;
            const int32_t count = e.args[0].toLong();
            for (size_t i = 1; i < e.args.size(); ++i) {
                const pw::Array& a = e.args[i].array();
                EXPECT_EQ(a.lbound(), 0);
                EXPECT_EQ(a.size(), count);
            }
            for (int32_t k = 0; k < count; ++k) {
                QStringList parts;
                for (size_t i = 1; i < e.args.size(); ++i) parts << e.args[i].array().get(k).toString();
                out << parts.join(' ');
            }
        }
        return out;
    }
};

TEST_F(WorkSpaceArrangeTest, AlignmentMovesOthersAgainstTheFirstSelected)
{
    struct Case {
        int kind;
        Spot ref, other;
        int32_t d;  // the other layer's offset along the kind's axis
    };
    const Case cases[] = {
        {0, {"r", 0, 0, 11, 11}, {"o", 20, 30, 4, 4}, -20},
        {1, {"r", 0, 0, 11, 11}, {"o", 20, 30, 4, 4}, -16},  // centres 5.5 and 22: -16.5 to even
        {1, {"r", 0, 0, 13, 11}, {"o", 20, 30, 4, 4}, -16},  // 6.5 and 22: -15.5 to even
        {1, {"r", 40, 0, 4, 4}, {"o", 0, 0, 11, 4}, 36},     // 42 and 5.5: 36.5 to even
        {2, {"r", 0, 0, 11, 11}, {"o", 20, 30, 4, 4}, -13},
        {3, {"r", 0, 0, 11, 11}, {"o", 20, 30, 4, 4}, -30},
        {4, {"r", 0, 0, 11, 11}, {"o", 20, 30, 4, 4}, -26},  // 5.5 and 32: -26.5 to even
        {5, {"r", 0, 0, 11, 11}, {"o", 20, 30, 4, 4}, -23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ws->Layer()->Children()->Clear();
        auto parent = place(0, 0, {c.ref, c.other, {"same", c.ref.x, c.ref.y, c.ref.w, c.ref.h}});
        const auto before = rectOf(parent, "o");
        EXPECT_EQ(ws->AlignSelected(c.kind, false), 1);  // "same" needs no move and is not reported
        const bool across = c.kind <= 2;
        const auto after = rectOf(parent, "o");
        EXPECT_EQ(after.Left - before.Left, across ? c.d : 0);
        EXPECT_EQ(after.Top - before.Top, across ? 0 : c.d);
        EXPECT_EQ(reported("AfterAlign"), QStringList{QString("o %1 %2").arg(across ? c.d : 0).arg(across ? 0 : c.d)});
        EXPECT_EQ(rectOf(parent, "r").Left, c.ref.x);  // the reference stays
    }
}

TEST_F(WorkSpaceArrangeTest, NothingToDoReturnsZeroWithoutEvent)
{
    auto parent = place(0, 0, {{"r", 0, 0, 10, 10}});
    EXPECT_EQ(ws->AlignToLeft(true), 0);
    EXPECT_EQ(ws->AdjustSameSizeHV(true), 0);
    ws->Layer()->Children()->Clear();
    place(0, 0, {{"r", 0, 0, 10, 10}, {"o", 50, 0, 10, 10}});
    EXPECT_EQ(ws->AdjustCenterSpace(false, true), 0);  // two layers
    EXPECT_EQ(ws->AlignToTop(true), 0);                 // already aligned
    ws->ClearSelection(false);
    listener.clear();
    EXPECT_EQ(ws->AlignToGrid(true), 0);
    EXPECT_EQ(ws->AdjustCenter(true, true), 0);
    EXPECT_TRUE(listener.events().empty());
}

TEST_F(WorkSpaceArrangeTest, GridCutsRelativePositionsTowardZero)
{
    auto parent = place(100, 50, {{"a", 123, 97, 10, 10}, {"b", 93, 65, 10, 10}, {"c", 120, 97, 10, 10}});
    EXPECT_EQ(ws->AlignToGrid(false), 2);
    EXPECT_EQ(reported("AfterAlign"), (QStringList{"a -3 -7", "b 7 -5"}));
    EXPECT_EQ(rectOf(parent, "a").Left, 120);
    EXPECT_EQ(rectOf(parent, "a").Top, 90);
    EXPECT_EQ(rectOf(parent, "b").Left, 100);
    EXPECT_EQ(rectOf(parent, "b").Top, 60);
    EXPECT_EQ(rectOf(parent, "c").Top, 97);  // a horizontal remainder of 0 leaves it alone
}

TEST_F(WorkSpaceArrangeTest, CentringMovesTheFirstSelectedToo)
{
    // The parent (0, 0, 600, 400) has its centre at (300, 200).
    auto parent = place(0, 0, {{"a", 500, 10, 11, 10}, {"b", 295, 10, 10, 10}, {"c", 10, 10, 9, 10}});
    EXPECT_EQ(ws->AdjustCenter(false, true), 2);
    EXPECT_EQ(reported("AfterAlign"), (QStringList{"a -206 0", "c 285 0"}));
    EXPECT_EQ(qoWorkSpace::LayerCentre(parent->Children()->Item(QString("a")), false), 300);
}

TEST_F(WorkSpaceArrangeTest, CentreSpacingStepsFromTheLowest)
{
    struct Case {
        std::vector<int32_t> centres;
        QStringList moved;
    };
    const Case cases[] = {
        {{100, 0, 10}, {"l10 0 40"}},            // step 49.5 to even: 50
        {{0, 30, 60, 90}, {}},                   // already even
        {{0, 20, 61}, {"l20 0 10", "l61 0 -1"}},  // step 30: the last need not reach hi
        {{0, 40, 81, 50}, {"l40 0 -13", "l50 0 4"}},  // step 26.67 to 27, in centre order
    };
    for (const auto& c : cases) {
        ws->Layer()->Children()->Clear();
        auto parent = ws->Layer()->AppendChild3("parent", 0, 0, 600, 400);
        QStringList names;
        for (const int32_t centre : c.centres) {
            const QString name = QString("l%1").arg(centre);
            parent->AppendChild3(name, 5, centre - 5, 10, 10);
            names << name;
        }
        ws->SelectLys2(parent, names.join(','), false);
        listener.clear();
        EXPECT_EQ(ws->AdjustCenterSpace(true, false), int32_t(c.moved.size()));
        EXPECT_EQ(reported("AfterAlign"), c.moved);
    }
}

TEST_F(WorkSpaceArrangeTest, SameSizeReportsOldAndNewOfTheChangedOnly)
{
    auto parent = place(0, 0, {{"r", 0, 0, 40, 30}, {"w", 100, 0, 40, 10}, {"same", 200, 0, 40, 30},
                               {"both", 300, 0, 5, 5}});
    EXPECT_EQ(ws->AdjustSameSizeHV(false), 2);
    EXPECT_EQ(reported("AfterAdjustSameSize"), (QStringList{"w 40 10 40 30", "both 5 5 40 30"}));
    EXPECT_EQ(rectOf(parent, "both").Left, 300);
    EXPECT_EQ(rectOf(parent, "both").Bottom, 30);
    listener.clear();
    parent->Children()->Item(QString("w"))->LetRect({.Left = 100, .Top = 0, .Right = 110, .Bottom = 10});
    EXPECT_EQ(ws->AdjustSameSizeV(false), 1);
    EXPECT_EQ(reported("AfterAdjustSameSize"), (QStringList{"w 10 10 10 30"}));
    EXPECT_EQ(ws->AdjustSameSizeH(false), 1);
}

TEST_F(WorkSpaceArrangeTest, LockedLayersAreMovedAndResized)
{
    auto parent = place(0, 0, {{"r", 0, 0, 40, 30}, {"locked", 100, 50, 10, 10}});
    parent->Children()->Item(QString("locked"))->LetLockMode(3);
    EXPECT_EQ(ws->AlignToLeft(false), 1);
    EXPECT_EQ(ws->AdjustSameSizeHV(false), 1);
    EXPECT_EQ(rectOf(parent, "locked").Left, 0);
    EXPECT_EQ(rectOf(parent, "locked").Right, 40);
}

TEST_F(WorkSpaceArrangeTest, TheComparerOrdersBySortKey)
{
    auto parent = place(0, 0, {{"a", 0, 50, 10, 10}, {"b", 30, 0, 10, 10}});
    pw::Variant a(parent->Children()->Item(QString("a"))), b(parent->Children()->Item(QString("b")));
    const struct {
        int32_t key, expected;
    } cases[] = {{0, 1}, {1, -1}, {2, -1}, {7, 0}};
    for (const auto& c : cases) {
        ws->LetSortKey(c.key);
        pw::Args args{a, b};
        EXPECT_EQ(pw::invoke(*ws, "IComparer_Compare", pw::kMethod, args).toLong(), c.expected) << c.key;
    }
    for (const char* name : {"AlignToLeft", "AlignToHCenter", "AlignToRight", "AlignToTop", "AlignToVCenter",
                             "AlignToBottom", "AlignToGrid", "AdjustCenter", "AdjustCenterSpace", "AdjustSameSizeH",
                             "AdjustSameSizeV", "AdjustSameSizeHV"})
        EXPECT_TRUE(ws->memberTable()->find(name)) << name;
}

}  // namespace
}  // namespace workspacetest
