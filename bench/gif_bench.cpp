// Loading a 100-frame 400 × 300 GIF written with giflib (full-canvas frames
// of gradients, flat areas and noise; a 256-colour global table, a few local
// tables, some transparent frames): the viewer's LoadGIF without a client
// (read the file, parse, one strip of indices, every frame decoded into its
// cell) beside giflib's DGifOpenFileName + DGifSlurp + DGifCloseFile on the
// same file (Paired.h). Each repetition times eight back-to-back pairs, so
// that the per-pair median rests on forty pairs; run the program several
// times on a shared machine and take the range.

#include "GifBenchFile.h"
#include "Paired.h"
#include "paintwell/gdi/cGIFViewer.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gif_lib.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using namespace gifbench;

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
