#include "keelbase/storage/Compression.h"

#include "keelbase/storage/modFuncsForStorage.h"
#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>

namespace keelbase {

namespace {
const pw::ClassRegistration compressionClass{"Keelbase", "Compression",
                                             [] { return pw::Ref<pw::Object>(pw::makeRef<Compression>()); }};

// The byte count of a byte-array argument; 0 when it was never sized.
int32_t countOf(const pw::Variant& bytes)
{
    if (!bytes.isEmpty() && !bytes.isByteArray()) pw::raise(pw::err::kTypeMismatch);
    return modFuncsForStorage::IsArrayEmpty(bytes) ? 0 : int32_t(bytes.array().bytes().size());
}

// n + n / 100 + 12 for n >= 0, the fraction kept and the sum rounded half to even.
uLongf capacityFor(int32_t n)
{
    const int64_t hundredths = int64_t(n) * 101 + 1200;
    int64_t whole = hundredths / 100;
    const int64_t rest = hundredths % 100;
    if (rest > 50 || (rest == 50 && whole % 2 != 0)) ++whole;
    if (whole > std::numeric_limits<int32_t>::max()) pw::raise(pw::err::kOverflow);
    return uLongf(whole);
}

// Sizes come from callers and files: running out of memory is an error, not an abort.
QByteArray workBuffer(uLongf size)
{
    try {
        return QByteArray(qsizetype(size), Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        pw::raise(pw::err::kOutOfMemory);
    }
}

const Bytef* bytesOf(const QByteArray& a) { return reinterpret_cast<const Bytef*>(a.constData()); }
}  // namespace

int32_t Compression::CompressByteArray(pw::Variant& TheData, int32_t CompressionLevel)
{
    originalSize_ = compressedSize_ = 0;
    originalSize_ = countOf(TheData);
    if (originalSize_ == 0) return 0;

    const QByteArray source = TheData.toBytes();
    uLongf length = capacityFor(originalSize_);
    QByteArray buffer = workBuffer(length);
    const int status = compress2(reinterpret_cast<Bytef*>(buffer.data()), &length, bytesOf(source),
                                 uLong(source.size()), CompressionLevel);
    if (status != Z_OK) return status;
    // A copy of the exact length: the array may live long, the buffer is about n.
    TheData = pw::Variant::fromBytes(buffer.left(qsizetype(length)));
    compressedSize_ = int32_t(length);
    return Z_OK;
}

int32_t Compression::DecompressByteArray(pw::Variant& TheData, int32_t OrigSize)
{
    compressedSize_ = 0;
    originalSize_ = OrigSize;
    if (OrigSize == 0) return 0;
    compressedSize_ = countOf(TheData);
    if (compressedSize_ == 0) return 0;
    if (OrigSize < 0) return Z_BUF_ERROR;

    const QByteArray source = TheData.toBytes();
    const uLongf capacity = capacityFor(OrigSize);
    uLongf length = capacity;
    QByteArray buffer = workBuffer(capacity);
    const int status =
        uncompress(reinterpret_cast<Bytef*>(buffer.data()), &length, bytesOf(source), uLong(source.size()));
    if (status == Z_OK) {
        buffer.truncate(qsizetype(length));
    } else {
        // zlib reports how much it wrote; the rest must not leak old memory.
        std::fill(buffer.begin() + qsizetype(std::min(length, capacity)), buffer.end(), '\0');
    }
    TheData = pw::Variant::fromBytes(buffer);
    return status;
}

const pw::MemberTable* Compression::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable table = pw::MemberTable()
                                             .method("CompressByteArray", member(&Compression::CompressByteArray))
                                             .method("DecompressByteArray", member(&Compression::DecompressByteArray))
                                             .get("CompressedSize", member(&Compression::CompressedSize))
                                             .get("OriginalSize", member(&Compression::OriginalSize));
    return &table;
}

}  // namespace keelbase
