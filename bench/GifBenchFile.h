#pragma once
// The GIF the GIF benchmarks load: 100 frames of 400 × 300 written with
// giflib (full-canvas frames of gradients, flat areas and noise; a
// 256-colour global table, a few local tables, some transparent frames).

#include <QRandomGenerator>
#include <QString>

#include <gif_lib.h>

#include <cstdlib>
#include <vector>

namespace gifbench {

constexpr int kW = 400, kH = 300, kFrames = 100;

inline ColorMapObject* palette(int shift)
{
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i)
        map->Colors[i] = {GifByteType((i + shift) & 0xFF), GifByteType((i * 3) & 0xFF), GifByteType(255 - i)};
    return map;
}

// Frame k's pixels: a gradient band, a flat block and a noisy band.
inline void fillFrame(int k, std::vector<GifPixelType>& px, QRandomGenerator& noise)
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

inline QString writeFile(const QString& path)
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

}  // namespace gifbench
