// Loading a 100-frame 400 × 300 GIF written with giflib (full-canvas frames
// of gradients, flat areas and noise; a 256-colour global table, a few local
// tables, some transparent frames): the viewer's LoadGIF without a client
// (read the file, parse, one strip of indices, every frame decoded into its
// cell) beside giflib's DGifOpenFileName + DGifSlurp + DGifCloseFile on the
// same file (Paired.h). Each repetition times eight back-to-back pairs, so
// that the per-pair median rests on forty pairs; run the program several
// times on a shared machine and take the range.

#include "Paired.h"
#include "paintwell/gdi/cGIFViewer.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gif_lib.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr int kW = 400, kH = 300, kFrames = 100;

ColorMapObject* palette(int shift)
{
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i)
        map->Colors[i] = {GifByteType((i + shift) & 0xFF), GifByteType((i * 3) & 0xFF), GifByteType(255 - i)};
    return map;
}

// Frame k's pixels: a gradient band, a flat block and a noisy band.
void fillFrame(int k, std::vector<GifPixelType>& px, QRandomGenerator& noise)
{
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            GifPixelType v;
            if (y < kH / 3)
                v = GifPixelType((x + k) & 0xFF);
            else if (y < 2 * kH / 3)
                v = GifPixelType(x < kW / 2 ? k & 0xFF : (k * 7) & 0xFF);
            else
                v = GifPixelType(noise.bounded(256));
            px[size_t(y) * kW + x] = v;
        }
}

QString writeFile(const QString& path)
{
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.toLocal8Bit().constData(), false, &error);
    if (!gif) std::abort();
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = palette(0);
    EGifPutScreenDesc(gif, kW, kH, 8, 0, global);
    QRandomGenerator noise(42);
    std::vector<GifPixelType> px(size_t(kW) * kH);
    for (int k = 0; k < kFrames; ++k) {
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSE_DO_NOT;
        gcb.DelayTime = 5;
        gcb.TransparentColor = k % 10 == 3 ? 7 : NO_TRANSPARENT_COLOR;
        GifByteType ext[4];
        const size_t n = EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext);
        ColorMapObject* local = k % 25 == 5 ? palette(k) : nullptr;
        EGifPutImageDesc(gif, 0, 0, kW, kH, false, local);
        fillFrame(k, px, noise);
        for (int y = 0; y < kH; ++y) EGifPutLine(gif, px.data() + size_t(y) * kW, kW);
        if (local) GifFreeMapObject(local);
    }
    GifFreeMapObject(global);
    EGifCloseFile(gif, &error);
    return path;
}

void BM_LoadGifBesideDGifSlurp(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("bench.gif"));
    const QByteArray name = path.toLocal8Bit();
    bench::runPaired(
        state,
        [&] {
            paintwell::cGIFViewer viewer;
            if (viewer.LoadGIF(path, 1) != -int32_t(kFrames)) std::abort();
            benchmark::DoNotOptimize(viewer.Width());
        },
        [&] {
            int error = 0;
            GifFileType* gif = DGifOpenFileName(name.constData(), &error);
            if (!gif || DGifSlurp(gif) != GIF_OK || gif->ImageCount != kFrames) std::abort();
            benchmark::DoNotOptimize(gif->SavedImages[kFrames - 1].RasterBits);
            DGifCloseFile(gif, &error);
        });
}
PAIRED_BENCHMARK(BM_LoadGifBesideDGifSlurp)->Iterations(8);

}  // namespace

BENCHMARK_MAIN();
