#include "paintwell/gif/GifLzw.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace paintwell::gif {

namespace {

constexpr int kMaxCodes = 4096;
constexpr int kMaxBits = 12;

// The rows of a frame in the order its data gives them: top to bottom, or
// the four interlace passes (every 8th row from 0, every 8th from 4, every
// 4th from 2, every 2nd from 1).
class RowOrder {
public:
    RowOrder(int32_t height, bool interlaced) : height_(height), interlaced_(interlaced) {}
    // The next row, or -1 after the last.
    int32_t next()
    {
        if (!interlaced_) return row_ < height_ ? row_++ : -1;
        static constexpr int32_t start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
        while (pass_ < 4) {
            const int64_t y = int64_t(start[pass_]) + int64_t(step[pass_]) * row_;
            if (y < height_) {
                ++row_;
                return int32_t(y);
            }
            ++pass_;
            row_ = 0;
        }
        return -1;
    }

private:
    int32_t height_;
    bool interlaced_;
    int pass_ = 0;
    int32_t row_ = 0;
};

// The data sub-blocks in [pos, end) joined into one run of bytes: a length
// byte that claims more than is there is cut to what is, and a zero length
// ends the data.
std::vector<uint8_t> joinSubBlocks(const uint8_t* data, qsizetype pos, qsizetype end)
{
    std::vector<uint8_t> joined;
    joined.reserve(size_t(end - pos));
    while (pos < end) {
        const qsizetype claimed = data[pos++];
        const qsizetype n = std::min(claimed, end - pos);
        if (n == 0) break;
        joined.insert(joined.end(), data + pos, data + pos + n);
        pos += n;
    }
    return joined;
}

// Codes read least significant bit first from joined data.
class CodeReader {
public:
    explicit CodeReader(const std::vector<uint8_t>& data) : at_(data.data()), end_(data.data() + data.size()) {}
    // The next code of the given width; -1 when the data ends first.
    int read(int bits)
    {
        if (have_ < bits) {
            if (end_ - at_ >= 8) {
                // Whole bytes up to 56 bits at once.
                uint64_t word;
                std::memcpy(&word, at_, 8);
                acc_ |= qFromLittleEndian(word) << have_;
                at_ += (63 - have_) >> 3;
                have_ |= 56;
            } else {
                while (have_ < bits && at_ < end_) {
                    acc_ |= uint64_t(*at_++) << have_;
                    have_ += 8;
                }
                if (have_ < bits) return -1;
            }
        }
        const int code = int(acc_ & ((1u << bits) - 1));
        acc_ >>= bits;
        have_ -= bits;
        return code;
    }

private:
    const uint8_t* at_;
    const uint8_t* end_;
    uint64_t acc_ = 0;
    int have_ = 0;
};

}  // namespace

qint64 decodeFrame(QByteArrayView file, const Frame& frame, const IndexCell& cell)
{
    if (!cell.top || cell.width <= 0 || cell.height <= 0) return 0;
    const int m = frame.minCodeSize;
    if (m < 1 || m > 8) {
        for (int32_t y = 0; y < cell.height; ++y) std::memset(cell.row(y), 0, size_t(cell.width));
        return 0;
    }
    const qsizetype start = std::clamp<qsizetype>(frame.dataStart, 0, file.size());
    const qsizetype end = std::clamp<qsizetype>(frame.dataEnd, start, file.size());
    const std::vector<uint8_t> data = joinSubBlocks(reinterpret_cast<const uint8_t*>(file.data()), start, end);
    CodeReader codes(data);

    // The pixels in the order the data gives them, each code's string
    // copied from where it was written before: a code stands for the
    // string at offset at[code] of length[code] (literals for themselves).
    const qint64 total = qint64(cell.width) * cell.height;
    const std::unique_ptr<uint8_t[]> out(new uint8_t[size_t(total)]);
    std::vector<qint64> at(kMaxCodes);
    std::vector<uint16_t> length(kMaxCodes);
    const int clear = 1 << m, endCode = clear + 1;
    int bits = m + 1, next = clear + 2, prev = -1;
    qint64 written = 0, prevAt = 0;
    while (written < total) {
        const int code = codes.read(bits);
        if (code < 0 || code == endCode) break;
        if (code == clear) {
            bits = m + 1;
            next = clear + 2;
            prev = -1;
            continue;
        }
        if (prev < 0) {
            if (code > clear) break;  // the first code after a clear is a literal
        } else {
            if (code > next || (code == next && next == kMaxCodes)) break;
            if (next < kMaxCodes) {
                // The previous string and the first byte of this one, which
                // follows it in the output.
                at[size_t(next)] = prevAt;
                length[size_t(next)] = uint16_t((prev < clear ? 1 : length[size_t(prev)]) + 1);
                ++next;
            }
        }
        // Codes widen once the next free code no longer fits, checked after
        // every code as giflib does: at code size 1 the first free code (4)
        // is already past the first width (2 bits), so the second code is 3.
        if (next >= 1 << bits && bits < kMaxBits) ++bits;
        uint8_t* to = out.get() + written;
        const qint64 room = total - written;
        int n = 1;
        if (code < clear) {
            *to = uint8_t(code);
        } else {
            // The code defined just now (it was the next free code) ends in
            // the first byte of its own output: the copy goes byte by byte,
            // in order, where source and destination overlap.
            n = int(std::min<qint64>(length[size_t(code)], room));
            const uint8_t* from = out.get() + at[size_t(code)];
            if (n < 16 || from + n > to)
                for (int i = 0; i < n; ++i) to[i] = from[i];
            else
                std::memcpy(to, from, size_t(n));
        }
        prevAt = written;
        written += n;
        prev = code;
    }
    std::memset(out.get() + written, 0, size_t(total - written));

    RowOrder rows(cell.height, frame.interlaced);
    for (int32_t k = 0; k < cell.height; ++k)
        std::memcpy(cell.row(rows.next()), out.get() + qint64(k) * cell.width, size_t(cell.width));
    return written;
}

namespace {

// Codes packed into 254-byte data sub-blocks: byte 0 of the block buffer is
// the length, bytes 1 to 254 the data.
class CodeWriter {
public:
    explicit CodeWriter(QByteArray& out) : out_(out) {}
    void put(int code, int bits)
    {
        acc_ |= uint32_t(code) << have_;
        have_ += bits;
        while (have_ > 7) {
            block_[count_] = uint8_t(acc_);
            acc_ >>= 8;
            have_ -= 8;
            if (count_ == 254) {
                block_[0] = 254;
                out_.append(reinterpret_cast<const char*>(block_), 255);
                count_ = 0;
            }
            ++count_;
        }
    }
    // The pending bits as one more byte, the last sub-block and the zero length.
    void finish()
    {
        if (have_ > 0) block_[count_++] = uint8_t(acc_);
        if (count_ > 1) {
            block_[0] = uint8_t(count_ - 1);
            out_.append(reinterpret_cast<const char*>(block_), count_);
        }
        out_.append('\0');
    }

private:
    QByteArray& out_;
    uint8_t block_[255] = {};
    int count_ = 1;
    uint32_t acc_ = 0;
    int have_ = 0;
};

}  // namespace

void encodeFrame(const IndexCell& cell, QByteArray& out)
{
    if (!cell.top || cell.width <= 0 || cell.height <= 0) return;
    constexpr int kSlots = 5003, kClear = 256, kEnd = 257, kFirstFree = 258, kStartBits = 9;
    // 5,003 doubled to 65,536 or more takes 4 steps: the hash shift is 8 - 4.
    constexpr int kShift = 4;
    std::vector<int32_t> keys(kSlots, -1), codes(kSlots, 0);
    CodeWriter w(out);
    int bits = kStartBits, limit = (1 << bits) - 1, next = kFirstFree;
    w.put(kClear, bits);
    int32_t prefix = cell.row(0)[0];
    for (int32_t y = 0; y < cell.height; ++y) {
        const uint8_t* row = cell.row(y);
        for (int32_t x = y == 0 ? 1 : 0; x < cell.width; ++x) {
            const int32_t c = row[x];
            const int32_t key = (c << 12) + prefix;
            int32_t slot = (c << kShift) ^ prefix;
            if (slot > kSlots - 1) slot = 0;
            if (keys[size_t(slot)] == key) {
                prefix = codes[size_t(slot)];
                continue;
            }
            if (keys[size_t(slot)] >= 0) {
                const int32_t step = slot == 0 ? 1 : kSlots - slot;
                bool found = false;
                do {
                    slot -= step;
                    if (slot < 0) slot += kSlots;
                    if (keys[size_t(slot)] == key) {
                        prefix = codes[size_t(slot)];
                        found = true;
                        break;
                    }
                } while (keys[size_t(slot)] > 0);
                if (found) continue;
            }
            w.put(prefix, bits);
            prefix = c;
            codes[size_t(slot)] = next;
            keys[size_t(slot)] = key;
            if (next > limit) {
                if (next == kMaxCodes) {
                    w.put(kClear, bits);
                    std::fill(keys.begin(), keys.end(), -1);
                    next = kEnd;
                    bits = kStartBits;
                } else {
                    ++bits;
                }
                limit = (1 << bits) - 1;
            }
            ++next;
        }
    }
    w.put(prefix, bits);
    w.put(kEnd, bits);
    w.finish();
}

}  // namespace paintwell::gif
