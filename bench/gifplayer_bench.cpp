// The GIF player beside giflib, the GIF viewer and QMovie (Paired.h):
//   1. LoadAnimatedGIF_Array of the 100-frame 400 × 300 GIF of gif_bench,
//      everything at once in user mode (parsing, both stages, composition
//      surfaces), beside giflib's DGifOpen from memory + DGifSlurp, and
//      beside the viewer's LoadGIF of the same file;
//   2. EncodeFrameGif of a noisy 400 × 300 frame, beside giflib writing the
//      same indices and table to memory;
//   3. playing that GIF with composition and Stretch 2 into an 800 × 600
//      control under a manual clock, beside QMovie playing the same file
//      into a QLabel of that size with scaling: one shown frame each pair
//      (cpu_ratio is the figure to read).

#include "GifBenchFile.h"
#include "Paired.h"
#include "pagewright/media/qoGifPlayer.h"
#include "paintwell/gdi/cGIFViewer.h"
#include "platform/Clock.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/Surface.h"
#include "platform/window/WidgetHost.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMovie>
#include <QTemporaryDir>

#include <cstring>

namespace {

using namespace gifbench;

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) std::abort();
    return f.readAll();
}

struct MemoryInput {
    const QByteArray& bytes;
    qsizetype at = 0;
};

int readMemory(GifFileType* gif, GifByteType* out, int n)
{
    auto* in = static_cast<MemoryInput*>(gif->UserData);
    const int k = int(std::min<qsizetype>(n, in->bytes.size() - in->at));
    std::memcpy(out, in->bytes.constData() + in->at, size_t(k));
    in->at += k;
    return k;
}

int writeMemory(GifFileType* gif, const GifByteType* data, int n)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), n);
    return n;
}

// One frame of those indices under the benchmark's palette, written by giflib.
QByteArray egifOneFrame(const std::vector<GifPixelType>& px)
{
    QByteArray out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, writeMemory, &error);
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = palette(0);
    EGifPutScreenDesc(gif, kW, kH, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, kW, kH, false, nullptr);
    for (int y = 0; y < kH; ++y) EGifPutLine(gif, const_cast<GifPixelType*>(px.data()) + size_t(y) * kW, kW);
    GifFreeMapObject(map);
    EGifCloseFile(gif, &error);
    return out;
}

constexpr pw::gdi::WindowId kOwner = 9301;

// The players' container, a window of the window layer: each player is a
// child window over it, transparent where it draws nothing, as on a page.
std::shared_ptr<pw::window::WidgetHost>& container()
{
    static std::shared_ptr<pw::window::WidgetHost> host =
        pw::window::WidgetHost::create(QStringLiteral("BenchContainer"), QSize(800, 600));
    return host;
}

pw::Ref<pagewright::qoGifPlayer> loadedPlayer(const QByteArray& bytes, int width, int height, int stretch)
{
    auto p = pw::makeRef<pagewright::qoGifPlayer>(container()->widget(), QStringLiteral("Player"));
    p->setParentWindow(int32_t(kOwner));
    p->LetStretch(stretch);
    p->resize(width, height);
    p->LetDelayAnimation(0);
    if (!p->LoadAnimatedGIF_Array(pw::Variant::fromBytes(bytes)) || p->FrameCount() != kFrames) std::abort();
    return p;
}

void BM_PlayerLoadBesideDGifSlurp(benchmark::State& state)
{
    QTemporaryDir dir;
    const QByteArray bytes = fileBytes(writeFile(dir.filePath("bench.gif")));
    bench::runPaired(
        state, [&] { benchmark::DoNotOptimize(loadedPlayer(bytes, kW, kH, 1).get()); },
        [&] {
            MemoryInput in{bytes};
            int error = 0;
            GifFileType* gif = DGifOpen(&in, readMemory, &error);
            if (!gif || DGifSlurp(gif) != GIF_OK || gif->ImageCount != kFrames) std::abort();
            benchmark::DoNotOptimize(gif->SavedImages[kFrames - 1].RasterBits);
            DGifCloseFile(gif, &error);
        });
}
PAIRED_BENCHMARK(BM_PlayerLoadBesideDGifSlurp)->Iterations(8);

void BM_PlayerLoadBesideViewer(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("bench.gif"));
    const QByteArray bytes = fileBytes(path);
    bench::runPaired(
        state, [&] { benchmark::DoNotOptimize(loadedPlayer(bytes, kW, kH, 1).get()); },
        [&] {
            paintwell::cGIFViewer viewer;
            if (viewer.LoadGIF(path, 1) != -int32_t(kFrames)) std::abort();
            benchmark::DoNotOptimize(viewer.Width());
        });
}
PAIRED_BENCHMARK(BM_PlayerLoadBesideViewer)->Iterations(8);

void BM_PlayerEncodeBesideEGif(benchmark::State& state)
{
    std::vector<GifPixelType> px(size_t(kW) * kH);
    QRandomGenerator noise(7);
    for (auto& v : px) v = GifPixelType(noise.bounded(256));
    const QByteArray one = egifOneFrame(px);
    auto p = pw::makeRef<pagewright::qoGifPlayer>(container()->widget(), QStringLiteral("Player"));
    p->setParentWindow(int32_t(kOwner));
    p->resize(kW, kH);
    if (!p->LoadAnimatedGIF_Array(pw::Variant::fromBytes(one))) std::abort();
    bench::runPaired(
        state, [&] { benchmark::DoNotOptimize(p->EncodeFrameGif(1).get()); },
        [&] { benchmark::DoNotOptimize(egifOneFrame(px).data()); });
}
PAIRED_BENCHMARK(BM_PlayerEncodeBesideEGif)->Iterations(4);

void BM_PlayerFrameBesideQMovie(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("bench.gif"));
    const auto p = loadedPlayer(fileBytes(path), 800, 600, 2);
    auto& clock = static_cast<pw::ManualClock&>(pw::clock());
    QMovie movie(path);
    QLabel label;
    label.resize(800, 600);
    label.setScaledContents(true);
    label.setMovie(&movie);
    label.show();  // a hidden label's repaint() paints nothing
    movie.setCacheMode(QMovie::CacheNone);
    movie.jumpToFrame(0);
    bench::runPaired(
        state,
        [&] {
            clock.advance(50);  // one frame shown: the tick draws it into the control
        },
        [&] {
            if (!movie.jumpToNextFrame()) movie.jumpToFrame(0);
            label.repaint();
        });
}
PAIRED_BENCHMARK(BM_PlayerFrameBesideQMovie)->Iterations(100);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    pw::installClock(std::make_shared<pw::ManualClock>());
    QImage owner(8, 8, QImage::Format_RGB32);
    pw::gdi::registerWindow(kOwner, {std::make_shared<pw::gfx::Surface>(owner), [](const QRect&) {}});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    container()->destroy();
    container().reset();
    pw::gdi::unregisterWindow(kOwner);
    pw::resetClock();
    return 0;
}
