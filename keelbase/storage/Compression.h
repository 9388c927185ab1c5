#pragma once
// Whole-array zlib compression in place, one call per operation. The
// object remembers the two lengths of its last call.
//
// The streams are libdeflate's (valid zlib streams any zlib reader inflates);
// the statuses, sizes and buffers are those of zlib's compress2 and
// uncompress (a decompression buffer no larger than its input can inflate
// to). zlib answers whatever libdeflate refuses, so every failure is
// zlib's. Both keep their state per thread.

#include "keelbase/core/Api.h"
#include "platform/Variant.h"

namespace keelbase {

class KEELBASE_API Compression : public pw::Object {
public:
    // Replaces TheData by its zlib stream and answers zlib's status (0 on
    // success). On a failure the array stays as it was and CompressedSize is
    // 0, which package writers take for "store this chunk raw".
    int32_t CompressByteArray(pw::Variant& TheData, int32_t CompressionLevel);
    // Replaces TheData by what inflating it gives into a buffer sized for
    // OrigSize (n + n/100 + 12, halves to even) and answers zlib's status.
    // The buffer is never larger than the input can inflate to (the package
    // reader's bound for a chunk), and grows only as output arrives.
    // On success the array has the true length, which may differ from
    // OrigSize; on a failure it has the buffer's length, zeros past what zlib
    // wrote. A negative OrigSize answers zlib's buffer error, the array
    // unchanged; a buffer past 32 bits raises 6.
    int32_t DecompressByteArray(pw::Variant& TheData, int32_t OrigSize);

    // Library-internal: inflates in[0, inSize) into exactly outSize bytes at
    // out, without a work buffer. True exactly when DecompressByteArray on
    // those bytes with OrigSize outSize succeeds and gives outSize bytes.
    static bool fInflateExact(const char* in, qsizetype inSize, char* out, qsizetype outSize);
    // Library-internal: CompressByteArray at the default level on raw bytes,
    // into out (reused). False, out empty, when it fails.
    static bool fDeflate(const char* in, qsizetype size, QByteArray& out);

    int32_t CompressedSize() const { return compressedSize_; }
    int32_t OriginalSize() const { return originalSize_; }

    const pw::MemberTable* memberTable() const override;

private:
    int32_t compressedSize_ = 0;
    int32_t originalSize_ = 0;
};

}  // namespace keelbase
