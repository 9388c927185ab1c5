// The work space on a fake host of 1024 × 768 (virtual area the same, no
// bars) holding 200 layers of the kinds pages are made of: 150 with recorded
// fills, gradients, frames and a label of 10–20 characters, 40 with their own
// surface, 10 drawing a picture through the bitmap cache; overlapping, some
// nested two deep. Each case is timed alternately with a plain
// QPainter::fillRect of the same area on a QImage of the back buffer's
// format.

#include "Paired.h"
#include "layerdeck/layers/Global.h"
#include "layerdeck/layers/qoLabel.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "paintwell/gdi/cGDIBrush.h"
#include "paintwell/gdi/cGDISolidBrush.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "paintwell/global/cGDIPlusGlobal.h"
#include "platform/window/FakeHost.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using layerdeck::qoLayer;
using pw::Ref;

namespace {

constexpr int kWidth = 1024, kHeight = 768;

void startApp()
{
    static int argc = 1;
    static char name[] = "workspace_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    benchmark::DoNotOptimize(app);
}

class OwnFill : public layerdeck::IDraw {
public:
    void Draw(const Ref<qoLayer>&, const Ref<paintwell::cGDIGraphics>& gr, const Ref<paintwell::cGraphics>&) override
    {
        paintwell::cGDIPlusGlobal factory;
        gr->FillRectangle(factory.NewcGDISolidBrush(0x2080C0)->Brush(), 0, 0, gr->Width(), gr->Height() / 2);
        gr->FillRectangle(factory.NewcGDISolidBrush(0xC08020)->Brush(), 0, gr->Height() / 2, gr->Width(),
                          gr->Height() - gr->Height() / 2);
    }
};

QString caption(int i)
{
    static const QString latin = QStringLiteral("Layer caption %1");
    static const QString chinese = QStringLiteral("版面第%1层的标题文字");
    return (i % 2 ? chinese : latin).arg(i);
}

struct Page {
    std::shared_ptr<pw::window::FakeHost> host = pw::window::FakeHost::create("PictureBox", QSize(kWidth, kHeight));
    Ref<layerdeck::qoWorkSpace> ws = pw::makeRef<layerdeck::qoWorkSpace>();
    QTemporaryDir dir;
    Ref<qoLayer> moved;

    Page()
    {
        const QString picture = dir.filePath("picture.png");
        QImage image(120, 80, QImage::Format_RGB32);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x) image.setPixel(x, y, qRgb(x * 2, y * 3, 128));
        image.save(picture, "PNG");
        auto root = ws->Layer();
        auto page = root->AppendChild3("page", 0, 0, kWidth, kHeight);
        page->Macros()->DrawBackGround(0, 0, -1, -1, 0xF4F4F4);
        Ref<qoLayer> last;
        for (int i = 0; i < 200; ++i) {
            const int x = (i * 89) % (kWidth - 180), y = (i * 53) % (kHeight - 120);
            const int w = 60 + (i * 7) % 120, h = 30 + (i * 11) % 90;
            // Every fifth layer sits inside the one before it.
            const bool nested = i % 5 == 4 && last;
            Ref<qoLayer> parent = nested ? last : root;
            const int px = nested ? 4 : x, py = nested ? 4 : y;
            const int pw = nested ? std::max(10, last->Width() - 8) : w,
                      ph = nested ? std::max(10, last->Height() - 8) : h;
            Ref<qoLayer> l;
            if (i < 150) {
                l = nested ? parent->AppendChild("r", px, py, pw, ph) : parent->AppendChild3("r", px, py, pw, ph);
                auto m = l->Macros();
                m->DrawBackGround(0, 0, -1, -1, 0x101010 * (i % 15));
                m->DrawGradientBackGround(0, 0, -1, ph / 3, 0xFF8000, 0x0080FF, i % 2 == 0);
                m->DrawFrame(0, 0, -1, -1, 0, 1, 0x404040, 15);
                auto label = layerdeck::Global().NewLabel();
                label->LetWidth(pw);
                label->LetHeight(std::min(ph, 24));
                label->LetCaption(caption(i));
                m->DrawLabel(label);
            } else if (i < 190) {
                l = nested ? parent->AppendChild("s", px, py, pw, ph, true)
                           : parent->AppendChild3("s", px, py, pw, ph, true);
                l->SetDrawer(pw::makeRef<OwnFill>());
                l->Macros()->DrawLine(0, 0, 1, 0, 0, 1, 0);  // a list: the surface shows
                l->Draw();
            } else {
                l = nested ? parent->AppendChild("p", px, py, pw, ph) : parent->AppendChild3("p", px, py, pw, ph);
                l->Macros()->DrawImagePlusFromFile(picture, 0, 0, pw, ph);
            }
            last = l;
        }
        // An opaque 100 × 100 layer with nothing above it.
        moved = root->AppendChild3("moved", 400, 300, 100, 100);
        moved->Macros()->DrawBackGround(0, 0, -1, -1, 0x00C000);
        ws->Attach(static_cast<int32_t>(host->handle()));
        ws->RecalEffectMode(false);
    }
    ~Page() { ws->Detach(); }
};

void BM_FullRepaintVsFillRect(benchmark::State& state)
{
    startApp();
    paintwell::mGDIPlus::StartGdiPlus();
    {
        Page page;
        QImage peer(kWidth, kHeight, QImage::Format_RGB32);
        bench::runPaired(
            state, [&] { page.ws->Layout(); },
            [&] {
                QPainter p(&peer);
                p.fillRect(0, 0, kWidth, kHeight, QColor(0xF4, 0xF4, 0xF4));
            });
    }
    paintwell::mGDIPlus::StopGdiPlus();
}
PAIRED_BENCHMARK(BM_FullRepaintVsFillRect);

void BM_MovedLayerRepaintVsFillRect(benchmark::State& state)
{
    startApp();
    paintwell::mGDIPlus::StartGdiPlus();
    {
        Page page;
        QImage peer(kWidth, kHeight, QImage::Format_RGB32);
        int step = 10;
        bench::runPaired(
            state,
            [&] {
                const paintwell::RECT old = page.moved->Rect();
                page.moved->OffsetRgn(step, step);
                step = -step;
                const paintwell::RECT now = page.moved->Rect();
                page.ws->Layout(old.Left, old.Top, old.Right - old.Left, old.Bottom - old.Top);
                page.ws->Layout(now.Left, now.Top, now.Right - now.Left, now.Bottom - now.Top);
            },
            [&] {
                QPainter p(&peer);
                p.fillRect(400, 300, 100, 100, QColor(0xF4, 0xF4, 0xF4));
                p.fillRect(410, 310, 100, 100, QColor(0, 0xC0, 0));
            });
    }
    paintwell::mGDIPlus::StopGdiPlus();
}
PAIRED_BENCHMARK(BM_MovedLayerRepaintVsFillRect);

}  // namespace

BENCHMARK_MAIN();
