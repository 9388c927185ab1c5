#include "paintwell/gif/GifFile.h"

#include <algorithm>

namespace paintwell::gif {

namespace {

// The readers' end of data: it ends the walk, never leaves parseGif.
struct EndOfData {};

class Reader {
public:
    explicit Reader(QByteArrayView bytes) : bytes_(bytes) {}
    qsizetype pos() const { return pos_; }
    void seek(qsizetype at) { pos_ = at; }
    qsizetype left() const { return pos_ < bytes_.size() ? bytes_.size() - pos_ : 0; }

    uint8_t byte()
    {
        if (left() < 1) throw EndOfData{};
        return uint8_t(bytes_[pos_++]);
    }
    int32_t word()
    {
        if (left() < 2) throw EndOfData{};
        const int32_t w = uint8_t(bytes_[pos_]) | uint8_t(bytes_[pos_ + 1]) << 8;
        pos_ += 2;
        return w;
    }
    // n bytes, or nothing (and no move) when fewer are left.
    QByteArrayView take(qsizetype n)
    {
        if (left() < n) return {};
        const QByteArrayView v = bytes_.sliced(pos_, n);
        pos_ += n;
        return v;
    }
    // A table of n entries; the table's bytes and one more must be there.
    void table(ColorTable& out, int n)
    {
        if (left() < 3 * qsizetype(n) + 1) throw EndOfData{};
        out.fill(0);
        for (int i = 0; i < n; ++i) {
            const auto* p = reinterpret_cast<const uint8_t*>(bytes_.data()) + pos_ + 3 * i;
            out[size_t(i)] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
        pos_ += 3 * qsizetype(n);
    }
    // Past the sub-blocks at the position; lengths may point past the end,
    // which the next read then finds (skipSubBlocksToEnd stops there). Each length byte says where the next
    // one is, so the walk waits on memory at every block: the bytes a few
    // blocks ahead are asked for early (a hint that never faults).
    void skipSubBlocks()
    {
        for (uint8_t n = byte(); n != 0; n = byte()) {
            pos_ += n;
            __builtin_prefetch(bytes_.data() + pos_ + 2048);
        }
    }

    // The same, but running out of bytes stops the walk at the end instead
    // of failing. True when the zero length was found.
    bool skipSubBlocksToEnd()
    {
        while (left() > 0) {
            const uint8_t n = uint8_t(bytes_[pos_++]);
            if (n == 0) return true;
            pos_ += n;
        }
        pos_ = bytes_.size();
        return false;
    }

private:
    QByteArrayView bytes_;
    qsizetype pos_ = 0;
};

bool isSignature(QByteArrayView head)
{
    const QByteArray lower = head.toByteArray().toLower();
    return lower == "gif89a" || lower == "gif87a";
}

// Application extension, after its label: the loop count of a NETSCAPE2.0 block.
void readApplication(Reader& in, GifFile& file)
{
    const uint8_t n = in.byte();
    const QByteArrayView id = in.take(n);
    if (id.toByteArray().toUpper() == "NETSCAPE2.0") {
        if (in.byte() == 3) {
            in.byte();
            file.loopCount = in.word();
        } else {
            in.seek(in.pos() - 1);
        }
    }
    in.skipSubBlocks();
}

// Graphic control extension, after its label: a new pending frame record.
Frame readControl(Reader& in, GifFile& file, qsizetype introducer, const ParseOptions& options)
{
    Frame f;
    f.position = int32_t(introducer);
    in.byte();  // block size, not trusted
    const uint8_t packed = in.byte();
    f.disposal = (packed >> 2) & 3;
    if (f.disposal == 3 && options.firstRestoreReadsAsNone && file.frames.empty()) f.disposal = 0;
    if (f.disposal == 3) file.restorePreviousUsed = true;
    f.delay = in.word() * 10;
    f.transparent = packed & 1;
    if (f.transparent)
        f.transparentIndex = in.byte();
    else
        in.seek(introducer + 7);
    in.skipSubBlocks();
    return f;
}

// Image, after its separator. False when the file must fail as a whole.
bool readImage(Reader& in, GifFile& file, Frame f, qsizetype separator, int32_t& localTables,
               const ParseOptions& options)
{
    if (f.position == 0) f.position = int32_t(separator);
    f.separator = int32_t(separator);
    f.left = in.word();
    f.top = in.word();
    f.width = in.word();
    f.height = in.word();
    const uint8_t packed = in.byte();
    f.interlaced = packed & 0x40;
    if (packed & 0x80) {
        f.palette = localTables + 1;
        const int entries = 1 << ((packed & 7) + 1);
        file.tables.resize(size_t(f.palette) + 1);
        file.tableEntries.resize(size_t(f.palette) + 1);
        in.table(file.tables[size_t(f.palette)], entries);
        file.tableEntries[size_t(f.palette)] = entries;
        ++localTables;
    } else if (!file.hasGlobalTable) {
        return false;
    }
    f.minCodeSize = in.byte();
    f.dataStart = int32_t(in.pos());
    if (options.keepFrameCutInData)
        in.skipSubBlocksToEnd();
    else
        in.skipSubBlocks();
    f.dataEnd = int32_t(in.pos());
    f.blockLength = int32_t(in.pos() - separator);
    if (f.blockLength >= 3) {
        file.frames.push_back(f);
        file.canvasWidth = std::max(file.canvasWidth, f.left + f.width);
        file.canvasHeight = std::max(file.canvasHeight, f.top + f.height);
    }
    return true;
}

}  // namespace

GifFile parseGif(QByteArrayView bytes, const Limits& limits, const ParseOptions& options)
{
    GifFile file;
    if (bytes.size() < 20 || bytes.size() > limits.maxFileBytes || !isSignature(bytes.first(6))) return {};
    Reader in(bytes);
    file.tables.resize(1);
    file.tableEntries.resize(1);
    int32_t localTables = 0;
    Frame pending;
    try {
        in.seek(10);
        const uint8_t packed = in.byte();
        file.background = in.byte();
        in.seek(13);
        if (packed & 0x80) {
            in.table(file.tables[0], 1 << ((packed & 7) + 1));
            file.tableEntries[0] = 1 << ((packed & 7) + 1);
            file.hasGlobalTable = true;
        }
        while (int32_t(file.frames.size()) < limits.maxFrames) {
            const qsizetype at = in.pos();
            const uint8_t introducer = in.byte();
            if (introducer == 0x00) continue;
            if (introducer == 0x21) {
                const uint8_t label = in.byte();
                if (label == 0xFF)
                    readApplication(in, file);
                else if (label == 0xF9)
                    pending = readControl(in, file, at, options);
                else
                    in.skipSubBlocks();
            } else if (introducer == 0x2C) {
                if (!readImage(in, file, pending, at, localTables, options)) return {};
                pending = Frame{};
            } else {
                break;
            }
        }
    } catch (const EndOfData&) {
    }
    return file;
}

qint64 stripPixels(const GifFile& file)
{
    qint64 width = 0, height = 0;
    for (const Frame& f : file.frames) {
        width += f.width;
        height = std::max<qint64>(height, f.height);
    }
    return width * height;
}

}  // namespace paintwell::gif
