// A 1024 × 768 page of 200 objects (120 pictures stretched from 12 JPEG and
// PNG files, 70 plain texts in Chinese and Latin on back colours, 10
// buttons with a caption) opened and rendered to an image, beside drawing
// the same directly with QPainter: decoding each file once, drawing each
// picture into its rectangle, filling the back colours and drawing the
// texts in the same fonts. PNG encoding is left out of both.

#include "PageRender.h"
#include "Paired.h"
#include "RenderFixture.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

namespace {

using namespace renderfixture;

void startApp()
{
    static int argc = 1;
    static char name[] = "render_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    benchmark::DoNotOptimize(app);
}

// Ours: the page file read, its layers built and drawn.
QImage ours(const Fixture& f)
{
    const pw::Ref<Page> page = modCreator::ReadPageFile(f.pageFile, false);
    return pgtool::renderPage(page);
}

void BM_RenderPageVsDirectQPainter(benchmark::State& state)
{
    startApp();
    static const Fixture fixture;
    bench::runPaired(
        state, [&] { benchmark::DoNotOptimize(ours(fixture)); }, [&] { benchmark::DoNotOptimize(direct(fixture)); });
}

}  // namespace

PAIRED_BENCHMARK(BM_RenderPageVsDirectQPainter);
BENCHMARK_MAIN();
