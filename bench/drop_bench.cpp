// 10,000 drag-over decisions at points spread over a 200-object page while
// a ".png" file is dragged, beside the work space's own hit test at the
// same points: the dropped file is checked once per drag, not per move.

#include "Paired.h"

#include "layerdeck/workspace/qoWorkSpace.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/DragData.h"
#include "platform/window/FakeHost.h"
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/modCreator.h"

#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

namespace {

using namespace sheetcraft;

// Both sides go through this same number of points in a round.
constexpr int kDragMoves = 10000;

class DropBenchHost : public IUIHost {
public:
    DropBenchHost() : window_(pw::window::FakeHost::create(QStringLiteral("PictureBox"), QSize(1000, 700)))
    {
        window_->show();
    }
    ~DropBenchHost() override { window_->destroy(); }
    int32_t hwnd() override { return static_cast<int32_t>(window_->handle()); }
    int32_t Width() override { return 1000; }
    int32_t Height() override { return 700; }

private:
    std::shared_ptr<pw::window::FakeHost> window_;
};

// Member order matters: host is built before ui, whose initialiser passes it to NewDesigner. The
// destructor calls ui->Destroy() before any member goes, so the host's window is still there then.
struct DropPage {
    QTemporaryDir dir;
    pw::Ref<DropBenchHost> host = pw::makeRef<DropBenchHost>();
    pw::Ref<UI> ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, pw::makeRef<UnDoReDoList>()));
    pw::Ref<pw::Object> data;
    std::vector<std::pair<int32_t, int32_t>> points;

    DropPage()
    {
        paintwell::mGDIPlus::StartGdiPlus();
        auto page = modCreator::NewPage(QStringLiteral("{drop-bench}"), QStringLiteral("D"), 800, 600, 0xFFFFFF);
        for (int i = 0; i < 200; ++i) {
            auto text = modCreator::NewTextFromString(QStringLiteral("t%1").arg(i), false, 30, 20);
            // Twenty columns and ten rows: object 0 sits at (10, 10) and object 199 at (751, 532),
            // ending at (781, 552) inside the 800 × 600 page. The gaps of 9 and 38 between objects
            // let some points hit and others miss.
            text->SetRect(10 + (i % 20) * 39, 10 + (i / 20) * 58, 30, 20);
            page->Children()->Add(text);
        }
        ui->LoadPage(page, qoEdit, false, {}, -1, -1);
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::red);
        // A real image on disk, since the drag carries only a file URL. It lies in dir, so it
        // exists as long as the page does.
        const QString png = dir.filePath(QStringLiteral("drag.png"));
        image.save(png, "PNG");
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(png)});
        data = pw::makeRef<pw::DragData>(&mime);
        // The steps 37 and 53 scatter neighbouring moves: point 0 is (25, 25), point 1 (62, 78).
        // The pairs repeat after 2,400 moves, so a round passes each point about four times.
        for (int i = 0; i < kDragMoves; ++i) points.emplace_back(25 + (i * 37) % 800, 25 + (i * 53) % 600);
    }
    ~DropPage() { ui->Destroy(); }
    // Raises the work space's own event, so the designer's handler runs as in a real drag. The
    // arguments go by position, and the last is the drag state: 1 before each round, 2 for the
    // moves.
    void raise(int32_t x, int32_t y, int32_t state)
    {
        pw::Args args{pw::Variant(data), int32_t(1), int32_t(1), int32_t(0), x, y, state};
        ui->WorkSpaceObject()->eventSource().raise(QStringLiteral("OLEDragOver"), args);
        benchmark::DoNotOptimize(args[1]);
    }
};

// Built on the first call, when the application already exists. It returns the pointer itself, so
// main can empty it.
std::unique_ptr<DropPage>& dropPage()
{
    static std::unique_ptr<DropPage> instance;
    if (!instance) instance = std::make_unique<DropPage>();
    return instance;
}

void BM_DragOverVsHitTest(benchmark::State& state)
{
    DropPage& p = *dropPage();
    const pw::Ref<layerdeck::qoWorkSpace> ws = p.ui->WorkSpaceObject();
    bench::runPaired(
        state, [&] { p.raise(0, 0, 1); },  // each round is a new drag
        [&] {
            for (const auto& [x, y] : p.points) p.raise(x, y, 2);
        },
        [&] {
            for (const auto& [x, y] : p.points) {
                // The peer also selects the layer it hits, so its time is that of hit test and
                // selection together.
                const pw::Ref<layerdeck::qoLayer> hit = ws->HitTestAt(x, y, true);
                if (hit) ws->SelectLayer(hit, true);
                benchmark::DoNotOptimize(hit.get());
            }
        });
}

}  // namespace

PAIRED_BENCHMARK(BM_DragOverVsHitTest);

int main(int argc, char** argv)
{
    // Qt gets an argument list of its own, which leaves the real command line whole for the
    // benchmark library.
    static int qtArgc = 1;
    static char name[] = "drop_bench";
    static char* qtArgv[] = {name, nullptr};
    // Must come before the application is made, since Qt picks its platform plugin then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(qtArgc, qtArgv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    // Left to static destruction, the page would go after main had returned and the
    // QGuiApplication was gone.
    dropPage().reset();
    benchmark::Shutdown();
    return 0;
}
