/*
 * Cuts a file into numbered transfer chunks and puts each chunk together or takes it apart:
 * boundsOf finds the byte range, make appends the trailer, and parse reads that trailer back on
 * the receiving side.
 */
#include "filecourier/ChunkFormat.h"

#include "keelbase/storage/StoreText.h"
#include "platform/Error.h"

#include <QtEndian>

#include <cstring>

namespace filecourier::chunks {

Bounds boundsOf(int64_t length, int32_t n)
{
    if (n < 0) pw::raise(pw::err::kInvalidCall);
    if (length > kMaxFileBytes) pw::raise(pw::err::kOverflow);
    Bounds b;
    b.start = int64_t(n) * kChunkSize;
    if (b.start + kChunkSize - 1 > kMaxPosition) pw::raise(pw::err::kOverflow);
    // The end is inclusive, so an empty file gives end -1, count 0 and last true for chunk 0. For
    // 2,000,000 bytes, chunk 1 starts at 1,572,864 and holds 427,136 bytes.
    const int64_t end = std::min(b.start + kChunkSize - 1, length - 1);
    b.count = end - b.start + 1;
    if (b.count < 0 || (b.count == 0 && length > 0)) pw::raise(pw::err::kInvalidCall);  // past the last chunk
    b.last = length - end == 1;
    return b;
}

QByteArray make(const QByteArray& data, bool last, int64_t utcSeconds)
{
    QByteArray chunk;
    chunk.reserve(data.size() + (last ? kTrailerSize + 1 : 1));
    chunk.append(data);
    if (last) {
        // The time as its text reads back: whole seconds.
        const double days = keelbase::storeText::oleDateOf(utcSeconds);
        char bytes[kTrailerSize];
        qToLittleEndian(days, bytes);
        chunk.append(bytes, kTrailerSize);
    }
    chunk.append(char(last ? 1 : 0));
    return chunk;
}

std::optional<Parsed> parse(const QByteArray& chunk)
{
    if (chunk.isEmpty()) return std::nullopt;
    Parsed p;
    p.last = chunk.back() != 0;
    if (!p.last) {
        p.dataBytes = chunk.size() - 1;
        return p;
    }
    // A last chunk needs its 8 time bytes and the mark; exactly 9 bytes means no data.
    if (chunk.size() < kTrailerSize + 1) return std::nullopt;
    p.dataBytes = chunk.size() - kTrailerSize - 1;
    const double days = qFromLittleEndian<double>(chunk.constData() + p.dataBytes);
    p.utcSeconds = keelbase::storeText::secondsOfOleDate(days);
    return p;
}

}  // namespace filecourier::chunks
