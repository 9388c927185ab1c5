#include "paintwell/gif/GifLzw.h"

#include <algorithm>
#include <cstring>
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

// Codes read least significant bit first from the data sub-blocks in
// [pos, end); a length byte that claims more than is there is cut to what is.
class CodeReader {
public:
    CodeReader(const uint8_t* data, qsizetype pos, qsizetype end) : data_(data), pos_(pos), end_(end) {}
    // The next code of the given width; -1 when the data ends first.
    int read(int bits)
    {
        while (have_ < bits) {
            if (blockLeft_ == 0) {
                if (pos_ >= end_) return -1;
                blockLeft_ = data_[pos_++];
                if (blockLeft_ == 0) {
                    end_ = pos_;  // the terminator: nothing follows
                    return -1;
                }
            }
            if (pos_ >= end_) return -1;
            acc_ |= uint32_t(data_[pos_++]) << have_;
            have_ += 8;
            --blockLeft_;
        }
        const int code = int(acc_ & ((1u << bits) - 1));
        acc_ >>= bits;
        have_ -= bits;
        return code;
    }

private:
    const uint8_t* data_;
    qsizetype pos_, end_;
    int blockLeft_ = 0;
    uint32_t acc_ = 0;
    int have_ = 0;
};

// Writes decoded strings into the cell row by row; full once the last row
// is written, after which it takes nothing more.
class CellWriter {
public:
    CellWriter(const IndexCell& cell, bool interlaced) : cell_(cell), rows_(cell.height, interlaced) { nextRow(); }
    bool full() const { return row_ == nullptr; }
    qint64 written() const { return written_; }
    // Room for n bytes in the current row, or nullptr when they would not
    // fit; advance(n) then takes them as written.
    uint8_t* room(int n) const { return n <= cell_.width - x_ ? row_ + x_ : nullptr; }
    void advance(int n)
    {
        x_ += n;
        written_ += n;
        if (x_ == cell_.width) nextRow();
    }
    void put(const uint8_t* s, int n)
    {
        while (n > 0 && row_) {
            const int k = std::min(n, cell_.width - x_);
            std::memcpy(row_ + x_, s, size_t(k));
            x_ += k;
            s += k;
            n -= k;
            written_ += k;
            if (x_ == cell_.width) nextRow();
        }
    }

private:
    void nextRow()
    {
        x_ = 0;
        const int32_t y = rows_.next();
        row_ = y < 0 ? nullptr : cell_.row(y);
    }
    const IndexCell& cell_;
    RowOrder rows_;
    uint8_t* row_ = nullptr;
    int x_ = 0;
    qint64 written_ = 0;
};

}  // namespace

qint64 decodeFrame(QByteArrayView file, const Frame& frame, const IndexCell& cell)
{
    if (!cell.top || cell.width <= 0 || cell.height <= 0) return 0;
    for (int32_t y = 0; y < cell.height; ++y) std::memset(cell.row(y), 0, size_t(cell.width));
    const int m = frame.minCodeSize;
    if (m < 1 || m > 8) return 0;
    const qsizetype start = std::clamp<qsizetype>(frame.dataStart, 0, file.size());
    const qsizetype end = std::clamp<qsizetype>(frame.dataEnd, start, file.size());
    CodeReader codes(reinterpret_cast<const uint8_t*>(file.data()), start, end);
    CellWriter out(cell, frame.interlaced);

    // Each code's string: its prefix code, its last byte, its first byte
    // and its length.
    std::vector<uint16_t> prefix(kMaxCodes), length(kMaxCodes);
    std::vector<uint8_t> last(kMaxCodes), first(kMaxCodes), string(kMaxCodes);
    const int clear = 1 << m, endCode = clear + 1;
    for (int i = 0; i < clear; ++i) {
        last[size_t(i)] = first[size_t(i)] = uint8_t(i);
        length[size_t(i)] = 1;
    }
    int bits = m + 1, next = clear + 2, prev = -1;
    while (!out.full()) {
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
                const size_t n = size_t(next);
                prefix[n] = uint16_t(prev);
                last[n] = code < next ? first[size_t(code)] : first[size_t(prev)];
                first[n] = first[size_t(prev)];
                length[n] = uint16_t(length[size_t(prev)] + 1);
                if (++next == 1 << bits && bits < kMaxBits) ++bits;
            }
        }
        // The string is built from its end: straight into the row when it
        // fits there, else in a buffer that the writer spreads over rows.
        const int n = length[size_t(code)];
        uint8_t* to = out.room(n);
        uint8_t* s = to ? to : string.data();
        int c = code;
        for (int i = n - 1; i >= 0; --i) {
            s[i] = last[size_t(c)];
            c = prefix[size_t(c)];
        }
        if (to)
            out.advance(n);
        else
            out.put(string.data(), n);
        prev = code;
    }
    return out.written();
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
