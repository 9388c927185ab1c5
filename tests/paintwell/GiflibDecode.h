#pragma once
// A GIF stream decoded by giflib's DGifSlurp straight from memory: the
// yardstick our writer's streams are held to.

#include <QByteArray>

#include <gif_lib.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace giflibdecode {

struct Frame {
    int width = 0, height = 0;
    std::vector<uint8_t> indices;  // top row first
    std::vector<uint32_t> colors;  // the table giflib reads for the frame, as 0x00RRGGBB
    int transparentIndex = -1;     // from the frame's graphic control extension
};

// Every frame of the stream, or nothing when giflib refuses it.
inline std::optional<std::vector<Frame>> slurp(const QByteArray& bytes)
{
    struct Source {
        const QByteArray& bytes;
        qsizetype at = 0;
    } source{bytes};
    const InputFunc read = [](GifFileType* gif, GifByteType* out, int n) {
        auto* s = static_cast<Source*>(gif->UserData);
        const int k = int(std::min<qsizetype>(n, s->bytes.size() - s->at));
        std::memcpy(out, s->bytes.constData() + s->at, size_t(k));
        s->at += k;
        return k;
    };
    int error = 0;
    GifFileType* gif = DGifOpen(&source, read, &error);
    if (!gif) return std::nullopt;
    std::optional<std::vector<Frame>> frames;
    if (DGifSlurp(gif) == GIF_OK) {
        frames.emplace();
        for (int k = 0; k < gif->ImageCount; ++k) {
            const SavedImage& image = gif->SavedImages[k];
            Frame f;
            f.width = image.ImageDesc.Width;
            f.height = image.ImageDesc.Height;
            f.indices.assign(image.RasterBits, image.RasterBits + size_t(f.width) * size_t(f.height));
            const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
            for (int i = 0; map && i < map->ColorCount; ++i) {
                const GifColorType c = map->Colors[i];
                f.colors.push_back(uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue);
            }
            GraphicsControlBlock gcb;
            if (DGifSavedExtensionToGCB(gif, k, &gcb) == GIF_OK) f.transparentIndex = gcb.TransparentColor;
            frames->push_back(std::move(f));
        }
    }
    DGifCloseFile(gif, &error);
    return frames;
}

}  // namespace giflibdecode
