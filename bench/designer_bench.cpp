// The designer's saving and its undo list, each beside the work it stands
// for done plainly.
//
// Saving: the rendering benchmark's page, loaded for editing on a windowless
// host, written with SaveAs (read back from its layers, thumbnail drawn from
// the layers, serialised, packaged, renamed over the target), beside the
// page-file writer alone writing the same page with a thumbnail painted
// directly with QPainter, scaled with QImage::scaled and encoded as a JPEG of
// quality 80 by QImageWriter. Both write into the same folder; pictures are
// decoded before timing on both sides.
//
// Undo and redo: 1,000 recorded moves of 10 of the page's 200 layers undone
// and redone through the undo list, beside a QUndoStack whose commands do
// the same work on the same layers and objects (offset, write-back, the
// same redraw), layout off on both sides, so the ratio is the list's own
// cost: finding layers by name, reselecting, the tools.

#include "Paired.h"
#include "RenderFixture.h"

#include "layerdeck/layers/qoLayers.h"
#include "platform/graphics/GdipText.h"
#include "platform/window/FakeHost.h"
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/designer/UndoCommands.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/IUIHost.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageWriter>
#include <QUndoStack>

#include <memory>

#include <benchmark/benchmark.h>

namespace {

using namespace sheetcraft;

void startApp()
{
    static int argc = 1;
    static char name[] = "designer_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    benchmark::DoNotOptimize(app);
}

class BenchHost : public IUIHost {
public:
    BenchHost() : window_(pw::window::FakeHost::create(QStringLiteral("PictureBox"), QSize(1000, 700)))
    {
        window_->show();
    }
    ~BenchHost() override { window_->destroy(); }
    int32_t hwnd() override { return static_cast<int32_t>(window_->handle()); }
    int32_t Width() override { return 1000; }
    int32_t Height() override { return 700; }

private:
    std::shared_ptr<pw::window::FakeHost> window_;
};

// A designer with the bench page loaded for editing, its load finished.
struct Editing {
    renderfixture::Fixture page;
    pw::Ref<BenchHost> host = pw::makeRef<BenchHost>();
    pw::Ref<UnDoReDoList> list = pw::makeRef<UnDoReDoList>();
    pw::Ref<UI> ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, list));
    std::vector<QImage> decoded;

    Editing()
    {
        ui->Navigate(pw::Variant(page.pageFile), qoEdit);
        bool done = false;
        ui->eventSource().connect([&done](const QString& e, pw::Args&) { done = done || e == "NavigateComplete"; });
        for (int i = 0; i < 1000 && !done; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        for (const QString& file : page.files) decoded.emplace_back(file);
    }
    ~Editing() { ui->Destroy(); }
};

// One editing designer for both benchmarks, ended before the process ends
// (its windows and Qt's state must still be there).
std::unique_ptr<Editing>& editingInstance()
{
    static std::unique_ptr<Editing> instance;
    if (!instance) instance = std::make_unique<Editing>();
    return instance;
}

// The page painted straight onto an image, as a thumbnail source.
QImage painted(const renderfixture::Fixture& f, const std::vector<QImage>& decoded)
{
    QImage out(renderfixture::kWidth, renderfixture::kHeight, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (const renderfixture::Drawn& d : f.drawn) {
        if (d.kind == renderfixture::Drawn::Picture) {
            p.drawImage(d.rect, decoded[size_t(d.file)]);
            continue;
        }
        if (d.back != -1) p.fillRect(d.rect, QColor(renderfixture::rgbOf(d.back)));
        QFont font(pw::gdip::resolveFamily(d.font));
        font.setPointSizeF(d.size);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(d.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, d.text);
    }
    return out;
}

void BM_SaveAsVsPageFileWriter(benchmark::State& state)
{
    startApp();
    Editing& editing = *editingInstance();
    const QString ours = editing.page.dir.filePath(QStringLiteral("ours.pg"));
    const QString peer = editing.page.dir.filePath(QStringLiteral("peer.pg"));
    bench::runPaired(
        state, [&] { benchmark::DoNotOptimize(editing.ui->SaveAs(ours, true)); },
        [&] {
            const QImage thumb =
                painted(editing.page, editing.decoded).scaled(100, 100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            writer.setQuality(80);
            writer.write(thumb);
            modCreator::writePageFile(peer, editing.ui->Page(), jpeg);
        });
}

// The peer's command: the same offsets, write-backs and redraw on layers it holds.
class MoveCommand : public QUndoCommand {
public:
    MoveCommand(UI& ui, std::vector<pw::Ref<layerdeck::qoLayer>> layers) : ui_(ui), layers_(std::move(layers)) {}
    void undo() override { move(-1); }
    void redo() override { move(1); }

private:
    void move(int32_t dx)
    {
        for (const auto& layer : layers_) {
            layer->OffsetRgn(dx, 0);
            ui_.WriteBackLayer(layer);
        }
        ui_.RedrawLayers({});
        ui_.WorkSpaceObject()->Layout();
    }
    UI& ui_;
    std::vector<pw::Ref<layerdeck::qoLayer>> layers_;
};

void BM_UndoRedoVsQUndoStack(benchmark::State& state)
{
    startApp();
    Editing& editing = *editingInstance();
    UI& ui = *editing.ui;
    const pw::Ref<layerdeck::qoWorkSpace> ws = ui.WorkSpaceObject();
    ws->LetCanLayOut(false);
    std::vector<pw::Ref<layerdeck::qoLayer>> ten;
    const auto children = ui.Layer()->Children()->snapshot();
    for (size_t i = 0; i < 10; ++i) ten.push_back(children[i * 20]);
    ws->SelectLayer(ten[0], false);
    for (size_t i = 1; i < ten.size(); ++i) ws->AddLayerToSelection(ten[i], false);
    const QString names = ui.Layer()->Children()->SelectedLayers()->GetNamesList(true, ",");
    editing.list->Clear();
    QUndoStack stack;
    for (int i = 0; i < 1000; ++i) {
        auto drag = pw::makeRef<pRDUserDrag>();
        drag->Init(editing.ui, names, 1, 0);
        editing.list->Add(drag);
        stack.push(new MoveCommand(ui, ten));  // push runs redo: the layers move 2 pixels per pair
    }
    bench::runPaired(
        state,
        [&] {
            for (int i = 0; i < 1000; ++i) ui.UnDo();
            for (int i = 0; i < 1000; ++i) ui.ReDo();
        },
        [&] {
            for (int i = 0; i < 1000; ++i) stack.undo();
            for (int i = 0; i < 1000; ++i) stack.redo();
        });
}

}  // namespace

PAIRED_BENCHMARK(BM_SaveAsVsPageFileWriter);
PAIRED_BENCHMARK(BM_UndoRedoVsQUndoStack);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    editingInstance().reset();
    benchmark::Shutdown();
    return 0;
}
