// The animation-layer players (Paired.h):
//   1. one capture pair (ResetBackGround then ResetForeGround) of a
//      400 × 300 animation layer in the middle of a 1024 × 768 page of 50
//      layers (fills, gradients, frames, labels), beside the work space's
//      own Layout of the same rectangle;
//   2. one frame of the 100-frame 400 × 300 GIF of gif_bench shown by qoGif
//      between its two copies (the tick draws it, the control repaints with
//      its background copy, the GIF and the overlay), beside QMovie
//      stepping the same GIF on a QLabel of that size.

#include "GifBenchFile.h"
#include "Paired.h"
#include "pagewright/media/AnimationLayerPlayers.h"
#include "pagewright/media/ProgramControls.h"
#include "pagewright/media/qoGifPlayer.h"

#include "layerdeck/layers/Global.h"
#include "layerdeck/layers/qoLabel.h"
#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/layers/qoLayerMacro.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/Clock.h"
#include "platform/controls/ControlRegistry.h"
#include "platform/controls/Kinds.h"
#include "platform/window/WidgetHost.h"

#include <QApplication>
#include <QLabel>
#include <QMovie>
#include <QTemporaryDir>

namespace {

using pw::Ref;

constexpr QRect kAnimation{312, 234, 400, 300};

// A page of 50 layers over and around the animation layer, on a box.
struct Page {
    Ref<pw::controls::PictureBox> box;
    Ref<layerdeck::qoWorkSpace> ws = pw::makeRef<layerdeck::qoWorkSpace>();
    Ref<layerdeck::qoLayer> animation;

    Page()
    {
        box = pw::refCast<pw::controls::PictureBox>(
            pw::controls::ControlRegistry::create("VB.PictureBox", nullptr, "picRoot"));
        box->host()->resize(QSize(1024, 768));
        box->host()->show();
        const auto root = ws->Layer();
        root->SetSize(1024, 768);
        for (int i = 0; i < 50; ++i) {
            if (i == 25) {
                animation = root->AppendChild3("anim", kAnimation.x(), kAnimation.y(), kAnimation.width(),
                                               kAnimation.height());
                animation->LetIsAnimationLayer(true);
            }
            const int x = (i * 97) % 900, y = (i * 61) % 650, w = 120 + (i % 5) * 40, h = 60 + (i % 4) * 30;
            auto l = root->AppendChild3("r", x, y, w, h);
            auto m = l->Macros();
            m->DrawBackGround(0, 0, -1, -1, 0x101010 * (i % 15));
            m->DrawGradientBackGround(0, 0, -1, h / 3, 0xFF8000, 0x0080FF, i % 2 == 0);
            m->DrawFrame(0, 0, -1, -1, 0, 1, 0x404040, 15);
            auto label = layerdeck::Global().NewLabel();
            label->LetWidth(w);
            label->LetHeight(24);
            label->LetCaption(QStringLiteral("第 %1 个对象 object").arg(i));
            m->DrawLabel(label);
        }
        ws->Attach(box->hWnd(), 1024, 768);
        ws->Layout();
    }
    ~Page() { ws->Detach(); }
    // A GIF player over the animation layer, as the designer makes it; the
    // layer does not know it, so the work space's layouts never call it.
    Ref<pagewright::qoGif> player()
    {
        auto p = pw::refCast<pagewright::qoGif>(
            pw::controls::ControlRegistry::create("Sheetcraft.qoGif", box->widget(), "Lb1"));
        if (!p) std::abort();
        p->Initial(ws, animation);
        p->Move(kAnimation.x() - 1, kAnimation.y() - 1, kAnimation.width(), kAnimation.height());
        p->Draw();
        p->ZOrder();
        return p;
    }
};

void BM_CapturePairBesideLayout(benchmark::State& state)
{
    Page page;
    const Ref<pagewright::qoGif> p = page.player();
    bench::runPaired(
        state,
        [&] {
            p->ResetBackGround();
            p->ResetForeGround();
        },
        [&] { page.ws->Layout(kAnimation.x(), kAnimation.y(), kAnimation.width(), kAnimation.height()); });
    p->Remove();
}
PAIRED_BENCHMARK(BM_CapturePairBesideLayout)->Iterations(40);

void BM_GifFrameBesideQMovie(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = gifbench::writeFile(dir.filePath("bench.gif"));
    Page page;
    const Ref<pagewright::qoGif> p = page.player();
    p->Gif()->player().LetDelayAnimation(0);  // every frame decoded before timing
    p->Play({}, path);
    if (p->Gif()->player().FrameCount() != gifbench::kFrames) std::abort();
    auto& clock = static_cast<pw::ManualClock&>(pw::clock());
    QMovie movie(path);
    QLabel label;
    label.resize(kAnimation.size());
    label.setScaledContents(true);
    label.setMovie(&movie);
    movie.setCacheMode(QMovie::CacheNone);
    movie.jumpToFrame(0);
    bench::runPaired(
        state,
        [&] {
            clock.advance(50);  // the tick draws the next frame into the GIF child
            p->widget()->repaint();
        },
        [&] {
            if (!movie.jumpToNextFrame()) movie.jumpToFrame(0);
            label.repaint();
        });
    p->Remove();
}
PAIRED_BENCHMARK(BM_GifFrameBesideQMovie)->Iterations(100);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    pw::installClock(std::make_shared<pw::ManualClock>());
    paintwell::mGDIPlus::StartGdiPlus();
    pagewright::registerProgramControls();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    paintwell::mGDIPlus::StopGdiPlus();
    pw::resetClock();
    return 0;
}
