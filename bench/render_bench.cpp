// A 1024 × 768 page of 200 objects (120 pictures stretched from 12 JPEG and
// PNG files, 70 plain texts in Chinese and Latin on back colours, 10
// buttons with a caption) opened and rendered to an image, beside drawing
// the same directly with QPainter: decoding each file once, drawing each
// picture into its rectangle, filling the back colours and drawing the
// texts in the same fonts. PNG encoding is left out of both.
// A second case opens the same page file in a page window: the designer's
// Navigate in view mode over a 1024 × 768 widget host shown offscreen, until
// the load's tick has laid the page out into the window's backing image.

#include "PageRender.h"
#include "Paired.h"
#include "RenderFixture.h"

#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/MallocArena.h"
#include "platform/window/WidgetHost.h"
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/IUIHost.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdlib>

namespace {

using namespace renderfixture;

void startApp()
{
    static int argc = 1;
    static char name[] = "render_bench";
    static char* argv[] = {name, nullptr};
    // As the program starts: the peer shares the process and its heap.
    pw::useOneMallocArena();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets for the page window's case; the render needs only the GUI part.
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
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

// A page window's host over its widget.
class BenchHost : public sheetcraft::IUIHost {
public:
    explicit BenchHost(std::shared_ptr<pw::window::WidgetHost> window) : window_(std::move(window)) {}
    int32_t hwnd() override { return static_cast<int32_t>(window_->handle()); }
    int32_t Width() override { return window_->windowSize().width(); }
    int32_t Height() override { return window_->windowSize().height(); }

private:
    std::shared_ptr<pw::window::WidgetHost> window_;
};

// One page window: each open navigates to the page file and waits for the
// load's tick to lay it out.
struct PageWindow {
    std::shared_ptr<pw::window::WidgetHost> window = pw::window::WidgetHost::create(QStringLiteral("PictureBox"),
                                                                                    QSize(kWidth, kHeight));
    pw::Ref<UI> ui;
    bool complete = false;

    PageWindow()
    {
        paintwell::mGDIPlus::StartGdiPlus();
        window->show();
        QApplication::processEvents();
        ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(pw::makeRef<BenchHost>(window), {}));
        ui->eventSource().connect([this](const QString& event, pw::Args&) {
            if (event == QLatin1String("NavigateComplete")) complete = true;
        });
    }
    ~PageWindow()
    {
        ui->Destroy();
        window->destroy();
        paintwell::mGDIPlus::StopGdiPlus();
    }
    void open(const QString& file)
    {
        complete = false;
        ui->Navigate(pw::Variant(file), qoView);
        QElapsedTimer waited;
        waited.start();
        while (!complete && waited.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 1);
        if (!complete) std::abort();
    }
};

void BM_PageOpenToFirstFrameVsDirectQPainter(benchmark::State& state)
{
    startApp();
    static const Fixture fixture;
    PageWindow pageWindow;
    bench::runPaired(
        state, [&] { pageWindow.open(fixture.pageFile); }, [&] { benchmark::DoNotOptimize(direct(fixture)); });
}

}  // namespace

PAIRED_BENCHMARK(BM_RenderPageVsDirectQPainter);
PAIRED_BENCHMARK(BM_PageOpenToFirstFrameVsDirectQPainter);
BENCHMARK_MAIN();
