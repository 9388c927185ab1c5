#include "platform/graphics/GifWriter.h"

#include <gif_lib.h>

#include <QHash>

#include <cstring>

namespace pw::gfx {

namespace {
int appendBytes(GifFileType* gif, const GifByteType* bytes, int size)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), size);
    return size;
}

struct Indexed {
    std::vector<GifColorType> colours;
    std::vector<GifByteType> pixels;
    int transparent = -1;
};

constexpr int kLevels[3] = {6, 7, 6};

int level(int value, int levels) { return (value * (levels - 1) + 127) / 255; }

Indexed toIndexed(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    Indexed out;
    out.pixels.resize(size_t(w) * h);
    QHash<QRgb, int> exact;
    bool fits = true;
    bool anyTransparent = false;
    for (int y = 0; y < h && fits; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb c = qAlpha(row[x]) == 0 ? 0u : (row[x] | 0xFF000000u);
            if (c == 0) anyTransparent = true;
            if (!exact.contains(c)) {
                if (exact.size() == 256) {
                    fits = false;
                    break;
                }
                exact.insert(c, int(exact.size()));
            }
        }
    }
    if (fits) {
        out.colours.resize(exact.size());
        for (auto it = exact.begin(); it != exact.end(); ++it)
            out.colours[it.value()] = {GifByteType(qRed(it.key())), GifByteType(qGreen(it.key())),
                                       GifByteType(qBlue(it.key()))};
        if (anyTransparent) out.transparent = exact.value(0);
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < w; ++x)
                out.pixels[size_t(y) * w + x] =
                    GifByteType(exact.value(qAlpha(row[x]) == 0 ? 0u : (row[x] | 0xFF000000u)));
        }
        return out;
    }
    // The cube, and one more index for transparency.
    for (int r = 0; r < kLevels[0]; ++r)
        for (int g = 0; g < kLevels[1]; ++g)
            for (int b = 0; b < kLevels[2]; ++b)
                out.colours.push_back({GifByteType(r * 255 / (kLevels[0] - 1)), GifByteType(g * 255 / (kLevels[1] - 1)),
                                       GifByteType(b * 255 / (kLevels[2] - 1))});
    out.transparent = int(out.colours.size());
    out.colours.push_back({0, 0, 0});
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb c = row[x];
            out.pixels[size_t(y) * w + x] =
                qAlpha(c) == 0 ? GifByteType(out.transparent)
                               : GifByteType((level(qRed(c), kLevels[0]) * kLevels[1] + level(qGreen(c), kLevels[1])) *
                                                 kLevels[2] +
                                             level(qBlue(c), kLevels[2]));
        }
    }
    return out;
}

// The colour map GIF needs: a power of two of at least 2 entries.
ColorMapObject* colourMap(const std::vector<GifColorType>& colours)
{
    int size = 2;
    while (size < int(colours.size())) size *= 2;
    ColorMapObject* map = GifMakeMapObject(size, nullptr);
    if (!map) return nullptr;
    std::memset(map->Colors, 0, sizeof(GifColorType) * size);
    std::memcpy(map->Colors, colours.data(), sizeof(GifColorType) * colours.size());
    return map;
}
}  // namespace

QByteArray writeGif(const std::vector<QImage>& frames, int delayCentiseconds)
{
    if (frames.empty() || frames.front().isNull() || !fitsGif(frames.front().size())) return {};
    QByteArray out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, appendBytes, &error);
    if (!gif) return {};
    const int w = frames.front().width(), h = frames.front().height();
    bool ok = EGifPutScreenDesc(gif, w, h, 8, 0, nullptr) != GIF_ERROR;
    if (ok && frames.size() > 1) {
        // The looping extension: NETSCAPE2.0, loop forever.
        const GifByteType app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        const GifByteType loop[] = {1, 0, 0};
        ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
             EGifPutExtensionBlock(gif, sizeof app, app) != GIF_ERROR &&
             EGifPutExtensionBlock(gif, sizeof loop, loop) != GIF_ERROR && EGifPutExtensionTrailer(gif) != GIF_ERROR;
    }
    for (const QImage& frame : frames) {
        if (!ok) break;
        const QImage sized = frame.size() == QSize(w, h) ? frame : frame.copy(0, 0, w, h);
        Indexed indexed = toIndexed(sized);
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSE_BACKGROUND;
        gcb.DelayTime = frames.size() > 1 ? delayCentiseconds : 0;
        gcb.TransparentColor = indexed.transparent;
        GifByteType ext[4];
        const size_t extLen = EGifGCBToExtension(&gcb, ext);
        ColorMapObject* map = colourMap(indexed.colours);
        ok = map && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(extLen), ext) != GIF_ERROR &&
             EGifPutImageDesc(gif, 0, 0, w, h, false, map) != GIF_ERROR;
        for (int y = 0; ok && y < h; ++y) ok = EGifPutLine(gif, indexed.pixels.data() + size_t(y) * w, w) != GIF_ERROR;
        GifFreeMapObject(map);
    }
    if (EGifCloseFile(gif, &error) == GIF_ERROR) ok = false;
    return ok ? out : QByteArray();
}

}  // namespace pw::gfx
