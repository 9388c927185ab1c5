/*
 * Turns GIF bytes into a strip of palette indices and reads such bytes from disk. Layout comes
 * first, fixing the cells and allocating zeroed indices; decoding then writes each frame through
 * the cell that FrameStrip::cell computes.
 */
#include "paintwell/gif/GifStrip.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace paintwell::gif {

IndexCell FrameStrip::cell(size_t frame)
{
    const Frame& f = file.frames.at(frame);
    uint8_t* topRow = indices.data() + qsizetype(height - 1) * width;
    // For widths 10, 20 and 5 and height 4, the top row starts at 3 × 35 = 105, so frame 2 starts
    // at 135 and its next row at 100.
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
    if (layOutFrameStrip(strip, std::move(file), limits))
        decodeFrames(strip, bytes, 0, strip.file.frames.size(), decoded);
}

bool layOutFrameStrip(FrameStrip& strip, GifFile file, const Limits& limits, size_t frames)
{
    strip = {};
    if (file.frames.empty()) return false;
    if (frames == 0 || frames > file.frames.size()) frames = file.frames.size();
    qsizetype width = 0;
    int32_t height = 0;
    for (size_t k = 0; k < frames; ++k) {
        width += file.frames[k].width;
        height = std::max(height, file.frames[k].height);
    }
    // Checked before anything is allocated: a few bytes may claim frames of
    // 65,535 × 65,535 pixels.
    const qint64 pixels = qint64(width) * height;
    if (pixels == 0 || pixels > limits.maxStripPixels) return false;
    // Moved only after the checks, so a refused file leaves the strip empty.
    strip.file = std::move(file);
    for (size_t k = 0; k < frames; ++k) {
        strip.cellLeft.push_back(strip.width);
        strip.width += strip.file.frames[k].width;
    }
    strip.height = height;
    strip.indices.assign(size_t(pixels), 0);
    return true;
}

void decodeFrames(FrameStrip& strip, QByteArrayView bytes, size_t first, size_t end, const FrameDecoded& decoded)
{
    end = std::min(end, strip.cellLeft.size());
    for (size_t k = first; k < end; ++k) {
        decodeFrame(bytes, strip.file.frames[k], strip.cell(k));
        // Counts from the strip's start: a call with first = 3 reports 4 first.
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
    // QFile answers -1 on failure, which is raised to 0; a short read trims the buffer.
    bytes.resize(qsizetype(std::max<qint64>(file.read(bytes.data(), size), 0)));
    // One byte past the cap is enough to tell: with a cap of 100, a file grown from 80 to 150
    // yields 101 bytes and is refused.
    if (!file.atEnd()) bytes += file.read(limits.maxFileBytes + 1 - bytes.size());
    if (bytes.size() > limits.maxFileBytes) return std::nullopt;
    return bytes;
}

}  // namespace paintwell::gif
