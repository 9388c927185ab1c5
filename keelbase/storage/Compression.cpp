#include "keelbase/storage/Compression.h"

#include "keelbase/storage/StorageFormat.h"
#include "keelbase/storage/modFuncsForStorage.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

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

// n + n / 100 + 12 for n >= 0, the fraction kept and the sum rounded half to
// even; nothing when that passes 32 bits.
std::optional<uLongf> capacityOf(int64_t n)
{
    const int64_t hundredths = n * 101 + 1200;
    int64_t whole = hundredths / 100;
    const int64_t rest = hundredths % 100;
    if (rest > 50 || (rest == 50 && whole % 2 != 0)) ++whole;
    if (whole > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return uLongf(whole);
}

uLongf capacityFor(int32_t n)
{
    const std::optional<uLongf> capacity = capacityOf(n);
    if (!capacity) pw::raise(pw::err::kOverflow);
    return *capacity;
}

// The most a zlib stream of n bytes can inflate to, as the package reader
// bounds its chunks.
int64_t inflatedBound(int64_t n) { return n * storageformat::kMaxInflateRatio + storageformat::kMaxInflateSlack; }

// Gives the buffer size bytes, those past its old size unset. Sizes come
// from callers and files: running out of memory is an error, not an abort.
void resizeBuffer(QByteArray& buffer, qsizetype size)
{
    try {
        buffer.reserve(size);  // exactly: resize alone may round the allocation up
        buffer.resize(size);
    } catch (const std::bad_alloc&) {
        pw::raise(pw::err::kOutOfMemory);
    }
}

// compress2 and uncompress set up and free a zlib state on every call (some
// 270 KiB for deflate). glibc hands that memory back to the system and the
// next call faults it in again, which costs more than a small chunk's
// compression. So each thread keeps one state per direction and resets it:
// zlib documents a reset as equal to End followed by Init, so the bytes are
// the same.
class Deflater {
public:
    Deflater() = default;
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater()
    {
        if (ready_) deflateEnd(&stream_);
    }

    // compress2(dest, destLen, source, sourceLen, level), answering as it does.
    int compress(Bytef* dest, uLongf* destLen, const Bytef* source, uLong sourceLen, int level)
    {
        const uLongf capacity = *destLen;
        *destLen = 0;
        if (const int status = prepare(level); status != Z_OK) return status;
        stream_.next_in = const_cast<Bytef*>(source);  // zlib never writes through it
        stream_.avail_in = uInt(sourceLen);
        stream_.next_out = dest;
        stream_.avail_out = uInt(capacity);
        const int status = deflate(&stream_, Z_FINISH);
        *destLen = stream_.total_out;
        // Z_OK means the output is full before the end: compress2's buffer error.
        return status == Z_STREAM_END ? Z_OK : status == Z_OK ? Z_BUF_ERROR : status;
    }

private:
    int prepare(int level)
    {
        if (ready_ && level == level_ && deflateReset(&stream_) == Z_OK) return Z_OK;
        if (ready_) deflateEnd(&stream_);
        ready_ = false;
        stream_ = z_stream{};
        const int status = deflateInit(&stream_, level);
        if (status != Z_OK) return status;
        ready_ = true;
        level_ = level;
        return Z_OK;
    }

    z_stream stream_{};
    bool ready_ = false;
    int level_ = 0;
};

class Inflater {
public:
    Inflater() = default;
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    ~Inflater()
    {
        if (ready_) inflateEnd(&stream_);
    }

    // uncompress(out, limit, source, sourceLen) for limit > 0, answering as
    // it does; out holds what zlib wrote. The buffer grows as output arrives
    // instead of taking all of limit at once.
    int uncompress(QByteArray& out, qsizetype limit, const Bytef* source, uLong sourceLen)
    {
        out.clear();
        if (const int status = prepare(); status != Z_OK) return status;
        resizeBuffer(out, std::min(limit, kFirstBuffer));
        start(source, sourceLen, reinterpret_cast<Bytef*>(out.data()), uLong(out.size()));
        int status;
        do {
            status = inflate(&stream_, Z_NO_FLUSH);
            // Out of room while there is more: what a larger buffer would have gone on with.
            if (status == Z_BUF_ERROR && stream_.avail_out == 0 && out.size() < limit) {
                const qsizetype written = qsizetype(stream_.total_out);
                resizeBuffer(out, std::min(limit, out.size() * 2));
                stream_.next_out = reinterpret_cast<Bytef*>(out.data()) + written;
                stream_.avail_out = uInt(out.size() - written);
                status = Z_OK;
            }
        } while (status == Z_OK);
        out.truncate(qsizetype(stream_.total_out));
        if (status == Z_STREAM_END) return Z_OK;
        if (status == Z_NEED_DICT || (status == Z_BUF_ERROR && stream_.avail_out != 0)) return Z_DATA_ERROR;
        return status;
    }

    // Whether the stream ends having given exactly outSize (> 0) bytes.
    bool inflatesTo(const Bytef* source, uLong sourceLen, Bytef* out, uLong outSize)
    {
        if (prepare() != Z_OK) return false;
        start(source, sourceLen, out, outSize);
        // Once out is full, one spare byte tells a stream ending there from a longer one.
        Bytef spare = 0;
        int status;
        do {
            status = inflate(&stream_, Z_NO_FLUSH);
            if (status != Z_STREAM_END && stream_.avail_out == 0 && stream_.total_out == outSize) {
                stream_.next_out = &spare;
                stream_.avail_out = 1;
                if (status == Z_BUF_ERROR) status = Z_OK;
            }
        } while (status == Z_OK);
        return status == Z_STREAM_END && stream_.total_out == outSize;
    }

private:
    static constexpr qsizetype kFirstBuffer = 64 * 1024;

    int prepare()
    {
        if (ready_ && inflateReset(&stream_) == Z_OK) return Z_OK;
        if (ready_) inflateEnd(&stream_);
        ready_ = false;
        stream_ = z_stream{};
        const int status = inflateInit(&stream_);
        ready_ = status == Z_OK;
        return status;
    }

    void start(const Bytef* source, uLong sourceLen, Bytef* out, uLong outSize)
    {
        stream_.next_in = const_cast<Bytef*>(source);  // zlib never writes through it
        stream_.avail_in = uInt(sourceLen);
        stream_.next_out = out;
        stream_.avail_out = uInt(outSize);
    }

    z_stream stream_{};
    bool ready_ = false;
};

Deflater& threadDeflater()
{
    thread_local Deflater deflater;
    return deflater;
}

// libdeflate makes a whole zlib stream in one call, several times faster
// than zlib, and checks and inflates one as fast. Its level for zlib's
// default keeps stored sizes within 1% of zlib's level 6 on page data,
// text and pictures at the package's chunk sizes.
constexpr int kDefaultLevel = 6;

// One compressor (for the level last asked for) and one decompressor per
// thread, made on first use.
class DeflateCodec {
public:
    DeflateCodec() = default;
    DeflateCodec(const DeflateCodec&) = delete;
    DeflateCodec& operator=(const DeflateCodec&) = delete;
    ~DeflateCodec()
    {
        libdeflate_free_compressor(compressor_);
        libdeflate_free_decompressor(decompressor_);
    }

    // The stream's length, 0 when it does not fit capacity (or memory ran out).
    size_t compress(const char* in, size_t n, char* out, size_t capacity, int level)
    {
        if (!compressor_ || level != level_) {
            libdeflate_free_compressor(compressor_);
            compressor_ = libdeflate_alloc_compressor(level);
            level_ = level;
            if (!compressor_) return 0;
        }
        // libdeflate needs some spare room while it writes, more than a short
        // stream ends up taking: a short input goes through a scratch buffer
        // of its bound, so it is not handed on to zlib for want of room.
        const size_t bound = libdeflate_zlib_compress_bound(compressor_, n);
        if (capacity >= bound || bound > sizeof(scratch_)) {
            const size_t written = libdeflate_zlib_compress(compressor_, in, n, out, capacity);
            if (n >= kKeepCompressorBelow) {
                libdeflate_free_compressor(compressor_);
                compressor_ = nullptr;
            }
            return written;
        }
        const size_t written = libdeflate_zlib_compress(compressor_, in, n, scratch_, bound);
        if (written == 0 || written > capacity) return 0;
        std::memcpy(out, scratch_, written);
        return written;
    }

    // Inflates one stream into out; bytes after the stream are ignored, as
    // uncompress does. With written null the stream must fill out exactly.
    bool decompress(const char* in, size_t n, char* out, size_t outSize, size_t* written)
    {
        if (!decompressor_) decompressor_ = libdeflate_alloc_decompressor();
        size_t used = 0;
        return decompressor_ &&
               libdeflate_zlib_decompress_ex(decompressor_, in, n, out, outSize, &used, written) == LIBDEFLATE_SUCCESS;
    }

private:
    // The compressor (0.6 MiB at level 6) is let go after an input this
    // large: making it again is lost in the time such an input takes, and a
    // thread that wrote one big stream (a screenshot) does not keep it.
    static constexpr size_t kKeepCompressorBelow = 1 << 20;

    libdeflate_compressor* compressor_ = nullptr;
    libdeflate_decompressor* decompressor_ = nullptr;
    int level_ = 0;
    char scratch_[4096];
};

DeflateCodec& threadCodec()
{
    thread_local DeflateCodec codec;
    return codec;
}

// compress2 with the capacity *destLen, answering as it does: libdeflate
// when it can, zlib for what it refuses (a bad level, a stream that does not
// fit), so every status and size is zlib's.
int compressStream(char* dest, uLongf* destLen, const char* source, uLong sourceLen, int level)
{
    if (level >= Z_DEFAULT_COMPRESSION && level <= Z_BEST_COMPRESSION) {
        const size_t written = threadCodec().compress(source, sourceLen, dest, *destLen,
                                                      level == Z_DEFAULT_COMPRESSION ? kDefaultLevel : level);
        if (written != 0) {
            *destLen = uLongf(written);
            return Z_OK;
        }
    }
    return threadDeflater().compress(reinterpret_cast<Bytef*>(dest), destLen, reinterpret_cast<const Bytef*>(source),
                                     sourceLen, level);
}

// Above this a buffer is grown as zlib's output arrives instead of being
// taken whole for libdeflate: a hostile OrigSize then costs no more than
// the data is worth.
constexpr qsizetype kWholeBufferLimit = 64 << 20;

Inflater& threadInflater()
{
    thread_local Inflater inflater;
    return inflater;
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
    QByteArray buffer;
    resizeBuffer(buffer, qsizetype(length));
    const int status =
        compressStream(buffer.data(), &length, source.constData(), uLong(source.size()), CompressionLevel);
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
    // OrigSize comes from the caller or a file: never more room than the
    // input can inflate to.
    const qsizetype room = qsizetype(std::min<int64_t>(capacityFor(OrigSize), inflatedBound(source.size())));
    QByteArray buffer;
    if (room <= kWholeBufferLimit) {
        resizeBuffer(buffer, room);
        size_t written = 0;
        if (threadCodec().decompress(source.constData(), size_t(source.size()), buffer.data(), size_t(room),
                                     &written)) {
            buffer.truncate(qsizetype(written));
            buffer.squeeze();  // the array may live long
            TheData = pw::Variant::fromBytes(buffer);
            return Z_OK;
        }
    }
    // zlib tells what went wrong and gives what inflated before it.
    const int status = threadInflater().uncompress(buffer, room, bytesOf(source), uLong(source.size()));
    if (status == Z_OK) {
        buffer.squeeze();  // the array may live long
    } else {
        // A failure answers the whole buffer: zeros past what zlib wrote.
        const qsizetype written = buffer.size();
        resizeBuffer(buffer, room);
        std::fill(buffer.begin() + written, buffer.end(), '\0');
    }
    TheData = pw::Variant::fromBytes(buffer);
    return status;
}

bool Compression::fInflateExact(const char* in, qsizetype inSize, char* out, qsizetype outSize)
{
    // DecompressByteArray inflates nothing when either side is empty; the
    // bytes are then read as they are.
    if (outSize <= 0 || inSize <= 0) return outSize == 0 && inSize == 0;
    // Where DecompressByteArray raises 6 for its buffer, it fails here too.
    if (outSize > std::numeric_limits<int32_t>::max() || !capacityOf(outSize)) return false;
    if (threadCodec().decompress(in, size_t(inSize), out, size_t(outSize), nullptr)) return true;
    // zlib decides what libdeflate refuses, so both ways answer alike.
    return threadInflater().inflatesTo(reinterpret_cast<const Bytef*>(in), uLong(inSize), reinterpret_cast<Bytef*>(out),
                                       uLong(outSize));
}

bool Compression::fDeflate(const char* in, qsizetype size, QByteArray& out)
{
    const std::optional<uLongf> capacity = capacityOf(size);
    if (size <= 0 || !capacity) {
        out.resize(0);
        return false;
    }
    uLongf length = *capacity;
    try {
        out.resize(qsizetype(length));  // keeps a large enough allocation
    } catch (const std::bad_alloc&) {
        out.resize(0);
        return false;
    }
    const bool ok = compressStream(out.data(), &length, in, uLong(size), Z_DEFAULT_COMPRESSION) == Z_OK;
    out.resize(ok ? qsizetype(length) : 0);
    return ok;
}

const pw::MemberTable* Compression::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("CompressByteArray", member(&Compression::CompressByteArray))
                               .method("DecompressByteArray", member(&Compression::DecompressByteArray))
                               .get("CompressedSize", member(&Compression::CompressedSize))
                               .get("OriginalSize", member(&Compression::OriginalSize)));
    return &table;
}

}  // namespace keelbase
