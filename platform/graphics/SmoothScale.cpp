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

// The source pixels each destination pixel of one axis reads: from first[i]
// on, the weights weights[start[i]] … weights[start[i + 1] − 1], which sum
// to kOne.
// spread holds each weight in four 16-bit lanes, a pixel's.
struct Taps {
    std::vector<int> first, start;
    std::vector<uint16_t> weights;
    std::vector<uint64_t> spread;

    Taps(int from, int to) : first(size_t(to)), start(size_t(to) + 1)
    {
        for (int i = 0; i < to; ++i) {
            start[size_t(i)] = int(weights.size());
            if (to <= from)
                average(i, from, to);
            else
                interpolate(i, from, to);
        }
        start[size_t(to)] = int(weights.size());
        spread.reserve(weights.size());
        for (const uint16_t w : weights) spread.push_back(w * 0x0001000100010001ull);
    }

private:
    // Measured in units of which a source pixel spans `to` and a
    // destination pixel `from`: pixel i covers [i × from, (i + 1) × from).
    // Each weight is the rounded running total less the one before, so
    // that no rounding error adds up.
    void average(int i, int64_t from, int64_t to)
    {
        const int64_t begin = i * from, end = begin + from;
        first[size_t(i)] = int(begin / to);
        int64_t covered = 0, given = 0;
        for (int64_t j = begin / to; j * to < end; ++j) {
            covered += std::min(end, (j + 1) * to) - std::max(begin, j * to);
            const int64_t total = (covered * kOne + from / 2) / from;
            weights.push_back(uint16_t(total - given));
            given = total;
        }
    }

    // Between the two source pixels nearest to the destination pixel's
    // centre, (2i + 1) × from / (2 × to) − ½ in source pixels.
    void interpolate(int i, int64_t from, int64_t to)
    {
        const int64_t twice = (2 * i + 1) * from - to, over = 2 * to;
        const int64_t centre = twice <= 0 ? 0 : (twice / over << kWeightBits) + (twice % over << kWeightBits) / over;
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
    // Two rows a pass: the sums are read and written half as often.
    const uchar* row = src + qsizetype(down.first[size_t(y)]) * srcStride;
    for (int k = from; k < to; k += 2, row += 2 * srcStride) {
        const uint16_t weight = down.weights[size_t(k)];
        if (k + 1 < to) {
            const uchar* next = row + srcStride;
            const uint16_t nextWeight = down.weights[size_t(k) + 1];
            if (k == from)
                for (size_t x = 0; x < rowBytes; ++x) sums[x] = row[x] * weight + next[x] * nextWeight;
            else
                for (size_t x = 0; x < rowBytes; ++x) sums[x] += row[x] * weight + next[x] * nextWeight;
        } else if (k == from) {
            for (size_t x = 0; x < rowBytes; ++x) sums[x] = row[x] * weight;
        } else {
            for (size_t x = 0; x < rowBytes; ++x) sums[x] += row[x] * weight;
        }
    }
    for (size_t x = 0; x < rowBytes; ++x)
        column[x] = uint16_t((sums[x] + (1u << (kColumnShift - 1))) >> kColumnShift);
}

// One destination row filtered across from its column values. Where the
// processor has SSE2, a tap is a pixel's four 16-bit values times its
// weight in four lanes, each product made of its low and high halves, two
// taps a step. A three-byte pixel is read as four values (the row has one
// spare), the fourth written over with 0xFF.
[[gnu::always_inline]] inline void filterAcross(const uint16_t* column, int srcPixelBytes, const Taps& across,
                                                uchar* out, int dw, bool opaque)
{
    constexpr int kShift = kWeightBits + 8;
#if defined(__SSE2__)
    const bool fourBytes = srcPixelBytes == 4;
    const __m128i half = _mm_set1_epi32(1 << (kShift - 1));
    for (int x = 0; x < dw; ++x, out += 4) {
        const uint16_t* in = column + size_t(across.first[size_t(x)]) * size_t(srcPixelBytes);
        int k = across.start[size_t(x)];
        const int end = across.start[size_t(x) + 1];
        __m128i sum = half;
        for (; k + 2 <= end; k += 2, in += 2 * srcPixelBytes) {
            const __m128i values =
                fourBytes ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(in))
                          : _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in)),
                                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 3)));
            const __m128i weights = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&across.spread[size_t(k)]));
            const __m128i low = _mm_mullo_epi16(values, weights), high = _mm_mulhi_epu16(values, weights);
            sum = _mm_add_epi32(sum, _mm_add_epi32(_mm_unpacklo_epi16(low, high), _mm_unpackhi_epi16(low, high)));
        }
        for (; k < end; ++k, in += srcPixelBytes) {
            const __m128i values = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
            const __m128i weights = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&across.spread[size_t(k)]));
            const __m128i low = _mm_mullo_epi16(values, weights), high = _mm_mulhi_epu16(values, weights);
            sum = _mm_add_epi32(sum, _mm_unpacklo_epi16(low, high));
        }
        const __m128i words = _mm_packs_epi32(_mm_srli_epi32(sum, kShift), _mm_setzero_si128());
        const uint32_t bytes = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
        std::memcpy(out, &bytes, 4);
        if (opaque) out[kAlphaByte] = 0xFF;
    }
#else
    const bool threeBytes = srcPixelBytes == 3;
    for (int x = 0; x < dw; ++x, out += 4) {
        Pixel sum = {};
        const uint16_t* in = column + size_t(across.first[size_t(x)]) * size_t(srcPixelBytes);
        for (int k = across.start[size_t(x)]; k < across.start[size_t(x) + 1]; ++k, in += srcPixelBytes) {
            const Pixel channels = threeBytes ? Pixel{in[0], in[1], in[2], 0} : Pixel{in[0], in[1], in[2], in[3]};
            sum += channels * uint32_t(across.weights[size_t(k)]);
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
    // One destination row at a time: the memory is one source row's.
    const size_t rowBytes = size_t(w) * size_t(srcPixelBytes);
    std::vector<uint32_t> sums(rowBytes);
    std::vector<uint16_t> column(rowBytes + 1);  // one spare: filterAcross
    for (int y = 0; y < dh; ++y) {
        filterDown(src, srcStride, rowBytes, down, y, sums.data(), column.data());
        filterAcross(column.data(), srcPixelBytes, across, dst + y * dstStride, dw, opaque);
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
    std::vector<uint32_t> sums(rowBytes);
    out.values.resize(rowBytes * size_t(dh) + 1);  // one spare: filterAcross
    for (int y = 0; y < dh; ++y)
        filterDown(src, srcStride, rowBytes, down, y, sums.data(), out.values.data() + rowBytes * size_t(y));
    return out;
}

PW_SMOOTH_SCALE_CLONES
void scaleAcross(const ScaledColumns& columns, uchar* dst, qsizetype dstStride, int dw, bool opaque)
{
    if (columns.values.empty() || dw < 1) return;
    const Taps across(columns.width, dw);
    opaque = opaque || columns.pixelBytes == 3;
    const size_t rowBytes = columns.rowValues();
    for (int y = 0; y < columns.height; ++y)
        filterAcross(columns.values.data() + rowBytes * size_t(y), columns.pixelBytes, across, dst + y * dstStride, dw,
                     opaque);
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
