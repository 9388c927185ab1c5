#include "DesignerPages.h"
#include "TestHost.h"

#include "sheetcraft/designer/UI.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/pPropChanges.h"

#include "MessageDriver.h"

#include "layerdeck/layers/Enums.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

using namespace designertest;

namespace {

struct PlacedHost {
    testsupport::MessageDriver driver;
    pw::Ref<TestHost> host;
    pw::Ref<UI> ui;
    PlacedHost(int32_t w, int32_t h) : host(TestHost::onFakeWindow(w, h))
    {
        ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, {}));
    }
    ~PlacedHost() { ui->Destroy(); }
};

}  // namespace

TEST(DesignerPlacement, ViewModeCentresThePageHorizontallyWithHalvesToEven)
{
    struct Case {
        int32_t hostWidth;
        bool verticalBar;
        int32_t left;
    };
    const Case cases[] = {
        {1025, false, 0}, {1027, false, 2}, {1041, true, 0}, {1043, true, 1}, {1000, false, -12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hostWidth);
        PlacedHost p(c.hostWidth, 768);
        p.ui->LoadPage(emptyPage("P", 1024, 700), qoView, false, {}, -1, -1);
        const pw::Ref<layerdeck::qoWorkArea> area = p.ui->WorkSpaceObject()->WorkArea();
        ASSERT_TRUE(area);
        // A virtual height beyond the viewport is what shows the vertical bar.
        area->SetSize(1024, c.verticalBar ? 5000 : 700);
        ASSERT_EQ(area->MaxV() > area->MinV(), c.verticalBar);
        p.ui->SizeWorkSpaceToPage();
        EXPECT_EQ(p.ui->Layer()->left(layerdeck::qoPosRtWorkSpace), c.left);
        EXPECT_EQ(p.ui->Layer()->Top(layerdeck::qoPosRtWorkSpace), 0);
        EXPECT_EQ(p.ui->Alignment(), qoUIStrAlignmentCenter);
        EXPECT_EQ(p.ui->LineAlignment(), qoUIStrAlignmentCenter);
    }
}

TEST(DesignerPlacement, TheRootHoldsThePageAndItsMarginOrTheHost)
{
    struct Case {
        const char* what;
        int32_t mode;
        bool preview;
        int32_t pageW, pageH;
        QSize root;
    };
    const Case cases[] = {
        {"previewing", qoView, true, 1024, 768, QSize(1024, 768)},
        {"view", qoView, false, 1024, 768, QSize(1324, 1068)},
        {"edit", qoEdit, false, 1024, 768, QSize(1324, 1068)},
        {"small page, edit", qoEdit, false, 200, 100, QSize(800, 600)},
        {"small page, view", qoView, false, 200, 100, QSize(800, 600)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlacedHost p(800, 600);
        p.ui->LoadPage(emptyPage("P", c.pageW, c.pageH), c.mode, c.preview, {}, -1, -1);
        const pw::Ref<layerdeck::qoLayer> root = p.ui->WorkSpaceObject()->Layer();
        EXPECT_EQ(QSize(root->Width(), root->Height()), c.root);
    }
}

TEST(DesignerPlacement, AScrollInViewModeMovesEveryPlacedWindowAndOneFailingStopsNone)
{
    PlacedHost p(400, 300);
    auto page = emptyPage("P", 1024, 768);
    page->Children()->Add(textObject("T", 100, 200, 50, 20));
    p.ui->LoadPage(page, qoView, false, {}, -1, -1);
    p.driver.rest(20);
    const pw::Ref<layerdeck::qoLayer> t =
        modUnDoReDoFuncs::FindLayerByName(p.ui->Layer(), QStringLiteral("{T}"));
    ASSERT_TRUE(t);
    std::vector<QRect> moved;
    const auto mover = [&](int32_t l, int32_t tp, int32_t w, int32_t h) { moved.emplace_back(l, tp, w, h); };
    p.ui->Players().push_back({t, [](int32_t, int32_t, int32_t, int32_t) {
                                   pw::raise(pw::err::kObjectNotSet, QStringLiteral("player"));
                               }});
    p.ui->Players().push_back({t, mover});
    p.ui->ControlWrappers().push_back({{}, mover});
    p.ui->AnimationControls().push_back({t, mover});
    const pw::Ref<layerdeck::qoWorkArea> area = p.ui->WorkSpaceObject()->WorkArea();
    area->LetPos(30, 40);
    ASSERT_EQ(area->LeftPos(), 30);
    // The scroll's own events move them.
    const int32_t x = t->left(layerdeck::qoPosRtWorkSpace) - 30, y = t->Top(layerdeck::qoPosRtWorkSpace) - 40;
    EXPECT_EQ(moved, (std::vector<QRect>{QRect(x, y, 50, 20), QRect(x, y, 50, 20)}));
}

TEST(DesignerPlacement, InEditModeNothingIsMoved)
{
    PlacedHost p(400, 300);
    auto page = emptyPage("P", 1024, 768);
    page->Children()->Add(textObject("T", 100, 200, 50, 20));
    p.ui->LoadPage(page, qoEdit, false, {}, -1, -1);
    int moves = 0;
    p.ui->Players().push_back({p.ui->Layer(), [&](int32_t, int32_t, int32_t, int32_t) { ++moves; }});
    p.host->window()->resize(QSize(500, 400));
    p.ui->RepositionPlacedWindows();
    EXPECT_EQ(moves, 0);
}
