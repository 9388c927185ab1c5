// The property grid following the selection: the render benchmark's page in
// a design page window of the main window; each change empties the grid,
// fills it through the selected object's grid hook and the adapters, and
// paints it once. The peer fills a QStandardItemModel with the same rows
// (category parents, name and value text) in a plain QTreeView of the same
// size and paints it once per change. A second case adds each change's two
// flag refreshes of the bar.

#include "Paired.h"
#include "RenderFixture.h"

#include "pagewright/shell/ProgramValues.h"
#include "pagewright/shell/frmMain.h"
#include "pagewright/shell/frmPageViewer.h"
#include "pagewright/winlib/mSkinner.h"

#include "layerdeck/workspace/qoWorkSpace.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/UIStatic.h"

#include "platform/widgets/PropertyGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTreeView>

namespace {

using pagewright::shell::frmMain;
using pagewright::shell::frmPageViewer;

void startGridApp()
{
    static int argc = 1;
    static char name[] = "grid_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    benchmark::DoNotOptimize(app);
}

struct Row {
    QString category, name, value;
};

// The main window with the page in a design tab, and the rows each
// object's hook gives, for the peer.
struct GridScene {
    renderfixture::Fixture fixture;
    QTemporaryDir root;
    std::unique_ptr<frmMain> main;
    frmPageViewer* viewer = nullptr;
    std::vector<frmPageViewer::Selection> objects;
    std::vector<std::vector<Row>> rows;

    GridScene()
    {
        pagewright::shell::values().dataRoot = root.path() + u'/';
        pagewright::mSkinner::SkinEnabled = false;
        sheetcraft::uiStatic()->DataProvider()->LoadPath(root.path() + u'/');
        frmMain::setProcessEnder([] {});
        main = std::make_unique<frmMain>(QString(), nullptr);
        main->Form_Load();
        main->setNavigatorVisible(true);
        viewer = main->OpenPageFile(fixture.pageFile, true);
        QElapsedTimer waited;
        waited.start();
        while (viewer && !viewer->loadComplete() && waited.elapsed() < 20000) QApplication::processEvents();
        if (!viewer || !viewer->loadComplete()) std::abort();
        const auto ws = pw::refCast<layerdeck::qoWorkSpace>(viewer->UserInterface()->WorkSpace());
        const pw::Ref<sheetcraft::Page> page = viewer->LoadedPage();
        for (int32_t i = 0; i < page->Children()->Count(); ++i) {
            ws->SelectLayer2(page->Children()->Item(i)->GUID(), false);
            objects.push_back(viewer->GetSelectedObject());
            fill(i);
            std::vector<Row> shown;
            const auto& items = main->propertyGrid()->items();
            for (int32_t r = 0; r < items->count(); ++r)
                shown.push_back({items->item(r)->category().isEmpty() ? pw::widgets::PropertyGrid::defaultCategory()
                                                                      : items->item(r)->category(),
                                 items->item(r)->name(), items->item(r)->displayText()});
            rows.push_back(std::move(shown));
        }
    }
    // One change as the page window makes it: empty, fill through the hook.
    void fill(size_t i)
    {
        main->propertyGrid()->clear();
        const frmPageViewer::Selection& s = objects[i];
        if (s.object && s.object->Events())
            s.object->Events()->PlAfterLoad(viewer->UserInterface(), s.layer, main->PropList());
    }
};

// One scene for every repetition, ended in main while the application
// still runs (not among the statics at exit).
std::unique_ptr<GridScene>& sceneSlot()
{
    static std::unique_ptr<GridScene> scene;
    return scene;
}

GridScene& gridScene()
{
    if (!sceneSlot()) sceneSlot() = std::make_unique<GridScene>();
    return *sceneSlot();
}

void peerPass(GridScene& scene, QStandardItemModel& model, QTreeView& view)
{
    for (const std::vector<Row>& rows : scene.rows) {
        model.clear();
        model.setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("值")});
        std::vector<std::pair<QString, QStandardItem*>> categories;
        for (const Row& row : rows) {
            QStandardItem* parent = nullptr;
            for (const auto& [name, item] : categories)
                if (name == row.category) parent = item;
            if (!parent) {
                parent = new QStandardItem(row.category);
                model.appendRow(parent);
                categories.emplace_back(row.category, parent);
            }
            parent->appendRow({new QStandardItem(row.name), new QStandardItem(row.value)});
        }
        view.expandAll();
        benchmark::DoNotOptimize(view.grab());
    }
}

void runGridBench(benchmark::State& state, bool withFlags)
{
    startGridApp();
    GridScene& scene = gridScene();
    QStandardItemModel model;
    QTreeView view;
    view.setModel(&model);
    view.resize(scene.main->propertyGrid()->size());
    view.show();
    bench::runPaired(
        state, [] {},
        [&] {
            for (size_t i = 0; i < scene.objects.size(); ++i) {
                scene.fill(i);
                if (withFlags) {
                    scene.viewer->ApplyToolFlags();
                    scene.viewer->ApplyPopToolFlags();
                }
                benchmark::DoNotOptimize(scene.main->propertyGrid()->grab());
            }
        },
        [&] { peerPass(scene, model, view); });
}

void BM_GridFollowsSelectionVsStandardModel(benchmark::State& state) { runGridBench(state, false); }
void BM_GridAndBarFlagsVsStandardModel(benchmark::State& state) { runGridBench(state, true); }

}  // namespace

PAIRED_BENCHMARK(BM_GridFollowsSelectionVsStandardModel);
PAIRED_BENCHMARK(BM_GridAndBarFlagsVsStandardModel);
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sceneSlot().reset();
    return 0;
}
