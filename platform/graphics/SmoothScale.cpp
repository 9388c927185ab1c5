#include "platform/graphics/SmoothScale.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pw::gfx {

namespace {

// Weights are fixed point, each at most kOne: 16 bits, so that the column
// loop multiplies 16-bit lanes, and two passes' sums fit 32 bits.
constexpr int kWeightBits = 15;
constexpr int64_t kOne = int64_t(1) << kWeightBits;
// The four channels of a pixel as one vector, for the row loop.
using Pixel = uint32_t __attribute__((vector_size(16)));
constexpr int kAlphaByte = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 3 : 0;

// Quotients by one divisor: a multiplication by its reciprocal, corrected
// by one, for numbers a double holds exactly (64-bit divisions took most of
// the time of laying the taps out).
class Divisor {
public:
    explicit Divisor(int64_t d) : d_(d), reciprocal_(1.0 / double(d)) {}
    int64_t operator()(int64_t n) const
    {
        if (n < 0 || n >= int64_t(1) << 52) return n / d_;
        const int64_t q = int64_t(double(n) * reciprocal_);
        return q * d_ > n ? q - 1 : (q + 1) * d_ <= n ? q + 1 : q;
    }

private:
    int64_t d_;
    double reciprocal_;
};

// The source pixels each destination pixel of one axis reads: from first[i]
// on, the weights weights[start[i]] … weights[start[i + 1] − 1], which sum
// to kOne.
struct Taps {
    std::vector<int> first, start;
    std::vector<uint16_t> weights;

    Taps(int from, int to) : first(size_t(to)), start(size_t(to) + 1)
    {
        const Divisor byFrom(from), byTo(to), byTwiceTo(2 * int64_t(to));
        weights.reserve(to <= from ? size_t(to) + size_t(from) : 2 * size_t(to));
        for (int i = 0; i < to; ++i) {
            start[size_t(i)] = int(weights.size());
            if (to <= from)
                average(i, from, to, byFrom, byTo);
            else
                interpolate(i, from, to, byTwiceTo);
        }
        start[size_t(to)] = int(weights.size());
    }

private:
    // Measured in units of which a source pixel spans `to` and a
    // destination pixel `from`: pixel i covers [i × from, (i + 1) × from).
    // Each weight is the rounded running total less the one before, so
    // that no rounding error adds up.
    void average(int i, int64_t from, int64_t to, const Divisor& byFrom, const Divisor& byTo)
    {
        const int64_t begin = i * from, end = begin + from;
        first[size_t(i)] = int(byTo(begin));
        int64_t covered = 0, given = 0;
        for (int64_t j = first[size_t(i)]; j * to < end; ++j) {
            covered += std::min(end, (j + 1) * to) - std::max(begin, j * to);
            const int64_t total = byFrom(covered * kOne + from / 2);
            weights.push_back(uint16_t(total - given));
            given = total;
        }
    }

    // Between the two source pixels nearest to the destination pixel's
    // centre, (2i + 1) × from / (2 × to) − ½ in source pixels.
    void interpolate(int i, int64_t from, int64_t to, const Divisor& byOver)
    {
        const int64_t twice = (2 * i + 1) * from - to, over = 2 * to;
        const int64_t whole = twice <= 0 ? 0 : byOver(twice);
        const int64_t centre = twice <= 0 ? 0 : (whole << kWeightBits) + byOver((twice - whole * over) << kWeightBits);
        if (centre <= 0 || centre >= (from - 1) << kWeightBits) {
            first[size_t(i)] = centre <= 0 ? 0 : int(from - 1);
            weights.push_back(uint16_t(kOne));
            return;
        }
        const int64_t fraction = centre & (kOne - 1);
        first[size_t(i)] = int(centre >> kWeightBits);
        weights.push_back(uint16_t(kOne - fraction));
        weights.push_back(uint16_t(fraction));
    }
};

// One destination row filtered down the columns from the source rows its
// taps name: the sums at kOne times the byte values, then kept at 256 times
// them in column. Inlined into each processor's copy of its callers.
[[gnu::always_inline]] inline void filterDown(const uchar* src, qsizetype srcStride, size_t rowBytes, const Taps& down,
                                              int y, uint32_t* __restrict sums, uint16_t* __restrict column)
{
    constexpr int kColumnShift = kWeightBits - 8;
    const int from = down.start[size_t(y)], to = down.start[size_t(y) + 1];
    const uchar* const top = src + qsizetype(down.first[size_t(y)]) * srcStride;
    size_t done = 0;
#if defined(__SSE2__)
    // Sixteen columns at a time over all the taps, two source rows a step
    // (pmaddwd on their bytes interleaved), the sums held in registers. A
    // weight of kOne does not fit its signed 16 bits: that row (of one tap)
    // takes the loops below.
    if (std::find(down.weights.begin() + from, down.weights.begin() + to, uint16_t(kOne)) ==
        down.weights.begin() + to) {
        const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi32(1 << (kColumnShift - 1));
        const __m128i bias32 = _mm_set1_epi32(32768), bias16 = _mm_set1_epi16(int16_t(0x8000));
        done = rowBytes / 16 * 16;
        for (size_t x = 0; x < done; x += 16) {
            __m128i s0 = zero, s1 = zero, s2 = zero, s3 = zero;
            const uchar* row = top + x;
            for (int k = from; k < to; k += 2, row += 2 * srcStride) {
                const bool two = k + 1 < to;
                const __m128i w =
                    _mm_set1_epi32(int(down.weights[size_t(k)]) | (two ? int(down.weights[size_t(k) + 1]) << 16 : 0));
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
                const __m128i b = two ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + srcStride)) : zero;
                const __m128i lo = _mm_unpacklo_epi8(a, b), hi = _mm_unpackhi_epi8(a, b);
                s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), w));
                s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), w));
                s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), w));
                s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), w));
            }
            // Rounded, less 32768 to pack as signed, and back.
            auto rounded = [&](__m128i sum) {
                return _mm_sub_epi32(_mm_srli_epi32(_mm_add_epi32(sum, half), kColumnShift), bias32);
            };
            _mm_storeu_si128(reinterpret_cast<__m128i*>(column + x),
                             _mm_xor_si128(_mm_packs_epi32(rounded(s0), rounded(s1)), bias16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(column + x + 8),
                             _mm_xor_si128(_mm_packs_epi32(rounded(s2), rounded(s3)), bias16));
        }
    }
#endif
    if (done == rowBytes) return;
    // Two rows a pass: the sums are read and written half as often.
    const uchar* row = top;
    for (int k = from; k < to; k += 2, row += 2 * srcStride) {
        const uint16_t weight = down.weights[size_t(k)];
        if (k + 1 < to) {
            const uchar* next = row + srcStride;
            const uint16_t nextWeight = down.weights[size_t(k) + 1];
            if (k == from)
                for (size_t x = done; x < rowBytes; ++x) sums[x] = row[x] * weight + next[x] * nextWeight;
            else
                for (size_t x = done; x < rowBytes; ++x) sums[x] += row[x] * weight + next[x] * nextWeight;
        } else if (k == from) {
            for (size_t x = done; x < rowBytes; ++x) sums[x] = row[x] * weight;
        } else {
            for (size_t x = done; x < rowBytes; ++x) sums[x] += row[x] * weight;
        }
    }
    for (size_t x = done; x < rowBytes; ++x)
        column[x] = uint16_t((sums[x] + (1u << (kColumnShift - 1))) >> kColumnShift);
}

// The taps across laid out for filterAcross: every destination pixel reads
// the same number of source pixels (the most any reads; the others' weights
// padded with zeros, their first pixel moved back so that all stay in the
// row), so the loops take the same turns for each pixel. Weights are in
// pairs, each pair four times over, one per channel, as pmaddwd takes them:
// 16-bit signed, so a weight of kOne (a pixel of one tap) is kept as −kOne
// and that pixel's sum negated.
struct AcrossTaps {
    int taps = 0, pairs = 0;
    std::vector<int> offset;         // in values, per destination pixel
    std::vector<int16_t> weights;    // by blocks of four pixels, pair after pair, 8 a pixel
    std::vector<int32_t> negate;     // 4 lanes per destination pixel: −1 or 0
    bool anyNegated = false;

    AcrossTaps(const Taps& t, int from, int to, int pixelBytes) : offset(size_t(blocks(to)) * 4)
    {
        for (int i = 0; i < to; ++i) taps = std::max(taps, t.start[size_t(i) + 1] - t.start[size_t(i)]);
        pairs = (taps + 1) / 2;
        const size_t padded = offset.size();
        weights.assign(padded * size_t(pairs) * 8, 0);
        negate.assign(padded * 4, 0);
        for (int i = 0; i < to; ++i) {
            const int first = std::min(t.first[size_t(i)], from - taps);
            offset[size_t(i)] = first * pixelBytes;
            for (int k = t.start[size_t(i)]; k < t.start[size_t(i) + 1]; ++k) {
                const int tap = t.first[size_t(i)] - first + (k - t.start[size_t(i)]);
                const int w = t.weights[size_t(k)];
                if (w == kOne) {
                    anyNegated = true;
                    for (int c = 0; c < 4; ++c) negate[size_t(i) * 4 + size_t(c)] = -1;
                }
                int16_t* pair = &weights[((size_t(i / 4) * size_t(pairs) + size_t(tap / 2)) * 4 + size_t(i % 4)) * 8];
                for (int c = 0; c < 4; ++c) pair[c * 2 + tap % 2] = int16_t(w == kOne ? -kOne : w);
            }
        }
    }
    static int blocks(int to) { return (to + 3) / 4; }
};

#if defined(__SSE2__)
// Four destination pixels at a time, each pixel's four channel sums in one
// register over all its taps. Values are biased to signed 16 bits (less
// 32768); as the weights sum to kOne, the bias comes back as 32768 × kOne.
template <bool kNegate>
[[gnu::always_inline]] inline void filterAcrossBlocks(const uint16_t* column, int pixelBytes, const AcrossTaps& across,
                                                      uchar* out, int dw, bool opaque)
{
    constexpr int kShift = kWeightBits + 8;
    const __m128i bias = _mm_set1_epi16(int16_t(0x8000));
    const __m128i back = _mm_set1_epi32((1 << 30) + (1 << (kShift - 1)));
    const __m128i alpha = opaque ? _mm_set1_epi32(int(0xFFu << (kAlphaByte * 8))) : _mm_setzero_si128();
    const int pairs = across.pairs, whole = pairs - across.taps % 2;
    const qsizetype step = pixelBytes;
    const __m128i* w = reinterpret_cast<const __m128i*>(across.weights.data());
    // Two taps of one pixel: its values and the next pixel's interleaved.
    auto pair = [&](const uint16_t* in, const __m128i* weights) {
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + step));
        return _mm_madd_epi16(_mm_xor_si128(_mm_unpacklo_epi16(a, b), bias), _mm_loadu_si128(weights));
    };
    auto last = [&](const uint16_t* in, const __m128i* weights) {
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
        return _mm_madd_epi16(_mm_xor_si128(_mm_unpacklo_epi16(a, a), bias), _mm_loadu_si128(weights));
    };
    auto finish = [&](__m128i s, int x) {
        if constexpr (kNegate) {
            const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&across.negate[size_t(x) * 4]));
            s = _mm_sub_epi32(_mm_xor_si128(s, n), n);
        }
        return _mm_srli_epi32(_mm_add_epi32(s, back), kShift);
    };
    for (int x = 0; x < dw; x += 4, out += 16) {
        const uint16_t* in0 = column + across.offset[size_t(x)];
        const uint16_t* in1 = column + across.offset[size_t(x) + 1];
        const uint16_t* in2 = column + across.offset[size_t(x) + 2];
        const uint16_t* in3 = column + across.offset[size_t(x) + 3];
        __m128i s0 = _mm_setzero_si128(), s1 = s0, s2 = s0, s3 = s0;
        int p = 0;
        for (; p < whole; ++p, w += 4) {
            const qsizetype at = 2 * p * step;
            s0 = _mm_add_epi32(s0, pair(in0 + at, w));
            s1 = _mm_add_epi32(s1, pair(in1 + at, w + 1));
            s2 = _mm_add_epi32(s2, pair(in2 + at, w + 2));
            s3 = _mm_add_epi32(s3, pair(in3 + at, w + 3));
        }
        if (p < pairs) {
            const qsizetype at = 2 * p * step;
            s0 = _mm_add_epi32(s0, last(in0 + at, w));
            s1 = _mm_add_epi32(s1, last(in1 + at, w + 1));
            s2 = _mm_add_epi32(s2, last(in2 + at, w + 2));
            s3 = _mm_add_epi32(s3, last(in3 + at, w + 3));
            w += 4;
        }
        const __m128i bytes = _mm_or_si128(_mm_packus_epi16(_mm_packs_epi32(finish(s0, x), finish(s1, x + 1)),
                                                            _mm_packs_epi32(finish(s2, x + 2), finish(s3, x + 3))),
                                           alpha);
        if (dw - x >= 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
        } else {
            alignas(16) uchar part[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(part), bytes);
            std::memcpy(out, part, size_t(dw - x) * 4);
        }
    }
}
#endif

// One destination row filtered across from its column values. A three-byte
// pixel is read as four values (the row has one spare), the fourth written
// over with 0xFF.
[[gnu::always_inline]] inline void filterAcross(const uint16_t* column, int srcPixelBytes, const Taps& taps,
                                                const AcrossTaps& across, uchar* out, int dw, bool opaque)
{
#if defined(__SSE2__)
    (void)taps;
    if (across.anyNegated)
        filterAcrossBlocks<true>(column, srcPixelBytes, across, out, dw, opaque);
    else
        filterAcrossBlocks<false>(column, srcPixelBytes, across, out, dw, opaque);
#else
    constexpr int kShift = kWeightBits + 8;
    (void)across;
    const bool threeBytes = srcPixelBytes == 3;
    for (int x = 0; x < dw; ++x, out += 4) {
        Pixel sum = {};
        const uint16_t* in = column + size_t(taps.first[size_t(x)]) * size_t(srcPixelBytes);
        for (int k = taps.start[size_t(x)]; k < taps.start[size_t(x) + 1]; ++k, in += srcPixelBytes) {
            const Pixel channels = threeBytes ? Pixel{in[0], in[1], in[2], 0} : Pixel{in[0], in[1], in[2], in[3]};
            sum += channels * uint32_t(taps.weights[size_t(k)]);
        }
        sum = (sum + (1u << (kShift - 1))) >> kShift;
        for (int c = 0; c < 4; ++c) out[c] = uchar(sum[c]);
        if (opaque) out[kAlphaByte] = 0xFF;
    }
#endif
}

bool scalable(int w, int h, int dw, int dh, int srcPixelBytes)
{
    return w >= 1 && h >= 1 && dw >= 1 && dh >= 1 && (srcPixelBytes == 3 || srcPixelBytes == 4);
}

}  // namespace

// The loops are most of the work: where the processor has them, they run
// on 256-bit lanes.
#if defined(__GNUC__) && defined(__x86_64__)
#define PW_SMOOTH_SCALE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define PW_SMOOTH_SCALE_CLONES
#endif

PW_SMOOTH_SCALE_CLONES
void smoothScale(const uchar* src, qsizetype srcStride, int srcPixelBytes, int w, int h, uchar* dst,
                 qsizetype dstStride, int dw, int dh, bool opaque)
{
    if (!scalable(w, h, dw, dh, srcPixelBytes)) return;
    opaque = opaque || srcPixelBytes == 3;
    const Taps across(w, dw), down(h, dh);
    const AcrossTaps laidOut(across, w, dw, srcPixelBytes);
    // One destination row at a time: the memory is one source row's.
    const size_t rowBytes = size_t(w) * size_t(srcPixelBytes);
    std::vector<uint32_t, UnsetAllocator<uint32_t>> sums(rowBytes);
    std::vector<uint16_t> column(rowBytes + 1);  // one spare: filterAcross
    for (int y = 0; y < dh; ++y) {
        filterDown(src, srcStride, rowBytes, down, y, sums.data(), column.data());
        filterAcross(column.data(), srcPixelBytes, across, laidOut, dst + y * dstStride, dw, opaque);
    }
}

PW_SMOOTH_SCALE_CLONES
ScaledColumns scaleColumns(const uchar* src, qsizetype srcStride, int srcPixelBytes, int w, int h, int dh)
{
    ScaledColumns out;
    if (!scalable(w, h, 1, dh, srcPixelBytes)) return out;
    out.width = w;
    out.sourceHeight = h;
    out.height = dh;
    out.pixelBytes = srcPixelBytes;
    const Taps down(h, dh);
    const size_t rowBytes = out.rowValues();
    std::vector<uint32_t, UnsetAllocator<uint32_t>> sums(rowBytes);
    out.values.resize(rowBytes * size_t(dh) + 1);  // one spare: filterAcross
    out.values.back() = 0;
    for (int y = 0; y < dh; ++y)
        filterDown(src, srcStride, rowBytes, down, y, sums.data(), out.values.data() + rowBytes * size_t(y));
    return out;
}

PW_SMOOTH_SCALE_CLONES
void scaleAcross(const ScaledColumns& columns, uchar* dst, qsizetype dstStride, int dw, bool opaque)
{
    if (columns.values.empty() || dw < 1) return;
    const Taps across(columns.width, dw);
    const AcrossTaps laidOut(across, columns.width, dw, columns.pixelBytes);
    opaque = opaque || columns.pixelBytes == 3;
    const size_t rowBytes = columns.rowValues();
    for (int y = 0; y < columns.height; ++y)
        filterAcross(columns.values.data() + rowBytes * size_t(y), columns.pixelBytes, across, laidOut,
                     dst + y * dstStride, dw, opaque);
}

QImage smoothScaled(const QImage& image, int w, int h)
{
    if (image.isNull() || w < 1 || h < 1) return {};
    const bool opaque = image.format() == QImage::Format_RGB32;
    const QImage source = opaque || image.format() == QImage::Format_ARGB32_Premultiplied
                              ? image
                              : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage scaled(w, h, source.format());
    if (source.isNull() || scaled.isNull()) return {};
    smoothScale(source.constBits(), source.bytesPerLine(), 4, source.width(), source.height(), scaled.bits(),
                scaled.bytesPerLine(), w, h, opaque);
    return scaled;
}

}  // namespace pw::gfx
