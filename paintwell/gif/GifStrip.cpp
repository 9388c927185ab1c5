#include "paintwell/gif/GifStrip.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace paintwell::gif {

IndexCell FrameStrip::cell(size_t frame)
{
    const Frame& f = file.frames.at(frame);
    uint8_t* topRow = indices.data() + qsizetype(height - 1) * width;
    return {topRow + cellLeft.at(frame), -width, f.width, f.height};
}

FrameStrip buildFrameStrip(QByteArrayView bytes, const Limits& limits, const FrameDecoded& decoded)
{
    FrameStrip strip;
    fillFrameStrip(strip, bytes, parseGif(bytes, limits), limits, decoded);
    return strip;
}

void fillFrameStrip(FrameStrip& strip, QByteArrayView bytes, GifFile file, const Limits& limits,
                    const FrameDecoded& decoded)
{
    strip = {};
    // Checked before anything is allocated: a few bytes may claim frames of
    // 65,535 × 65,535 pixels.
    if (file.frames.empty() || !fitsStrip(file, limits) || stripPixels(file) == 0) return;
    strip.file = std::move(file);
    for (const Frame& f : strip.file.frames) {
        strip.cellLeft.push_back(strip.width);
        strip.width += f.width;
        strip.height = std::max(strip.height, f.height);
    }
    strip.indices.assign(size_t(strip.width) * size_t(strip.height), 0);
    for (size_t k = 0; k < strip.file.frames.size(); ++k) {
        decodeFrame(bytes, strip.file.frames[k], strip.cell(k));
        if (decoded) decoded(k + 1);
    }
}

std::optional<QByteArray> readGifFile(const QString& localPath, const Limits& limits)
{
    // isFile is false for directories, FIFOs, sockets and devices.
    const QFileInfo info(localPath);
    if (localPath.isEmpty() || !info.isFile() || info.size() > limits.maxFileBytes) return std::nullopt;
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // A buffer of the file's size; what a file that grew meanwhile has
    // beyond it is read on, up to the cap.
    const qint64 size = std::min(file.size(), limits.maxFileBytes);
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    bytes.resize(qsizetype(std::max<qint64>(file.read(bytes.data(), size), 0)));
    if (!file.atEnd()) bytes += file.read(limits.maxFileBytes + 1 - bytes.size());
    if (bytes.size() > limits.maxFileBytes) return std::nullopt;
    return bytes;
}

}  // namespace paintwell::gif
