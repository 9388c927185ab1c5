#pragma once
// What both property bags encode values with: bounded byte reading and
// writing, the value table, the raw scalar forms, array descriptors, class
// identifiers and the limits that keep hostile contents from costing more
// than they hold.

#include "interfaces/Persistence.h"
#include "keelbase/core/Api.h"
#include "keelbase/serial/modSerializeFuncs.h"
#include "platform/Error.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace keelbase::codec {

// Contents that are cut short or damaged raise this error (with the
// source of the bag that reads them) and leave the bag empty.
inline constexpr int32_t kMalformedContents = 321;
inline constexpr const char* kMalformedText = "Invalid file format";
// Writing refuses what reading would refuse for its depth.
inline constexpr int32_t kTooDeep = 28;

inline constexpr int kMaxDimensions = 60;
// Nesting of objects and Variant arrays, counted together.
inline constexpr int kMaxDepth = 256;
// Elements that carry no bytes of their own (multi-dimensional text arrays,
// one-dimensional arrays of kinds without a raw form) per top-level read.
inline constexpr int64_t kBytelessBudget = 65536;

[[noreturn]] KEELBASE_API void raiseMalformed(const QString& source);
[[noreturn]] KEELBASE_API void raiseTooDeep(const QString& source);
// Records (user-defined types) are never written.
[[noreturn]] KEELBASE_API void raiseRecord(const QString& source);

// Runs f when the scope ends, on success and on error alike.
template <class F>
class OnExit {
public:
    explicit OnExit(F f) : f_(std::move(f)) {}
    ~OnExit() { f_(); }
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;

private:
    F f_;
};

// The bag a persistence call left in the reference it was handed: the
// serialiser goes on with it, so it must still be a bag of the same kind.
template <class Bag>
pw::Ref<Bag> bagLeftBehind(const pw::Ref<pw::IProperties>& handed, const QString& source)
{
    if (!handed) pw::raise(pw::err::kObjectNotSet, source);
    pw::Ref<Bag> bag = pw::refCast<Bag>(handed);
    if (!bag) pw::raise(pw::err::kTypeMismatch, source);
    return bag;
}

// A long text a ByteWriter keeps instead of encoding it: where its bytes
// belong in the writer's buffer, and their count.
struct KeptText {
    qsizetype at = 0;
    QString text;
    qsizetype bytes = 0;
};

// What a ByteWriter wrote, read out forward a piece at a time: the long
// texts the writer kept are encoded only as reading reaches them, so
// contents that hold a large text are never held whole as bytes.
class KEELBASE_API WrittenBytes {
public:
    qsizetype size() const { return size_; }
    // How many bytes were read out since the start.
    qsizetype pos() const { return pos_; }
    // Copies the next bytes, at most n, to out; answers how many (0 at the end).
    qsizetype read(char* out, qsizetype n);
    void rewind();

private:
    friend class ByteWriter;
    QByteArray buffer_;
    std::vector<KeptText> kept_;
    qsizetype size_ = 0;
    // Where reading stands: the byte, the buffer's byte, the kept text it
    // is in or comes to next, that text's next unit, and the bytes encoded
    // from it that are not read out yet.
    qsizetype pos_ = 0, inBuffer_ = 0;
    size_t text_ = 0;
    qsizetype unit_ = 0;
    QByteArray encoded_;
    qsizetype encodedPos_ = 0;
};

// Fields are the host's bytes: little-endian, checked at compile time.
// The buffer runs ahead of the bytes written, so a field is one copy.
// Positions (size, patch, replace) count the bytes of kept texts too.
class KEELBASE_API ByteWriter {
public:
    // Texts of this many units and more are kept rather than encoded.
    static constexpr qsizetype kKeptText = 65536;

    void u8(uint8_t v) { put(v); }
    void i16(int16_t v) { put(v); }
    void i32(int32_t v) { put(v); }
    void raw(const QByteArray& b) { raw(b.constData(), b.size()); }
    void raw(const char* data, qsizetype n)
    {
        if (n == 0) return;  // an empty text may have no data at all
        std::memcpy(room(n), data, size_t(n));
        size_ += n;
    }
    // A text's bytes: UTF-16, or ANSI (code page 936 widened to GB18030, a
    // lone surrogate written as U+FFFD). ansi answers the byte count; a long
    // text is kept (shared, not copied) and encoded when the bytes are taken.
    void utf16(QStringView text) { raw(reinterpret_cast<const char*>(text.utf16()), text.size() * 2); }
    qsizetype ansi(const QString& text);
    // Overwrites a field written before.
    template <class T>
    void patch(qsizetype at, T v)
    {
        std::memcpy(bytes_.data() + inBuffer(at), &v, sizeof v);
    }
    // Replaces n bytes at at with size bytes, moving what follows.
    void replace(qsizetype at, qsizetype n, const char* data, qsizetype size);
    qsizetype size() const { return size_ + keptBytes_; }
    // Every byte written, the kept texts encoded in place.
    const QByteArray& bytes();
    // The bytes written, to be read out a piece at a time; the writer is
    // left empty.
    WrittenBytes take();

private:
    char* room(qsizetype n)
    {
        if (size_ + n > bytes_.size()) grow(size_ + n);
        return bytes_.data() + size_;
    }
    void grow(qsizetype need);
    template <class T>
    void put(T v)
    {
        std::memcpy(room(sizeof v), &v, sizeof v);
        size_ += sizeof v;
    }
    // The buffer offset of a position; a field never lies inside a kept text.
    qsizetype inBuffer(qsizetype at) const { return kept_.empty() ? at : inBufferPastKept(at); }
    qsizetype inBufferPastKept(qsizetype at) const;
    QByteArray bytes_;
    qsizetype size_ = 0;  // in bytes_
    std::vector<KeptText> kept_;
    qsizetype keptBytes_ = 0;
};

// The bytes a reader walks: one array, or a forward window over data that
// comes a run at a time (a large item read without ever holding it whole).
// Readers only move forward, so bytes before the position asked for are
// let go; a view from at() lasts until the next call.
class KEELBASE_API ByteWindow {
public:
    explicit ByteWindow(const QByteArray& bytes) : data_(bytes.constData()), held_(bytes.size()), size_(bytes.size()) {}
    // fill appends the next run to its buffer; false when none is left.
    using Fill = std::function<bool(QByteArray& buffer)>;
    ByteWindow(qsizetype size, Fill fill) : size_(size), fill_(std::move(fill)) {}
    ByteWindow(const ByteWindow&) = delete;
    ByteWindow& operator=(const ByteWindow&) = delete;

    qsizetype size() const { return size_; }
    // [pos, pos + n) in one piece; null when the data ends first.
    const char* at(qsizetype pos, qsizetype n)
    {
        if (pos >= base_ && n <= base_ + held_ - pos) return data_ + (pos - base_);
        return fetch(pos, n);
    }
    // How many bytes from pos on lie in one piece, fetching when fewer than
    // least do (0 when the data ends first).
    qsizetype heldFrom(qsizetype pos, qsizetype least) { return at(pos, least) ? base_ + held_ - pos : 0; }

private:
    const char* fetch(qsizetype pos, qsizetype n);
    const char* data_ = nullptr;
    qsizetype base_ = 0, held_ = 0, size_ = 0;
    QByteArray buffer_;
    Fill fill_;
};

// Reads within [begin, end) of a byte array or window; running past the
// end raises the malformed-contents error.
class KEELBASE_API ByteReader {
public:
    ByteReader(const QByteArray& bytes, qsizetype begin, qsizetype end, QString source);
    ByteReader(ByteWindow& window, qsizetype begin, qsizetype end, QString source);
    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;

    uint8_t u8() { return get<uint8_t>(); }
    int16_t i16() { return get<int16_t>(); }
    int32_t i32() { return get<int32_t>(); }
    QByteArray take(qsizetype n);
    // Passes over n bytes; answers where they start (a view valid until the
    // next read). Inline: every value read passes here.
    const char* skip(qsizetype n)
    {
        need(n);
        const char* at = window_->at(pos_, n);
        if (!at) fail();
        pos_ += n;
        return at;
    }
    // The next bytes, at most most of them, as many as lie in one piece but
    // at least least; the position stays.
    std::string_view piece(qsizetype most, qsizetype least);
    void need(qsizetype n) const
    {
        if (n < 0 || n > remaining()) fail();
    }
    void seek(qsizetype position);  // within [pos, end]
    qsizetype pos() const { return pos_; }
    qsizetype end() const { return end_; }
    qsizetype remaining() const { return end_ - pos_; }
    ByteWindow& window() { return *window_; }
    // The array read, for readers of arrays only (the other bag's stream
    // records share it).
    const QByteArray& bytes() const { return *bytes_; }
    [[noreturn]] void fail() const { raiseMalformed(source_); }
    const QString& source() const { return source_; }

private:
    template <class T>
    T get()
    {
        T v;
        std::memcpy(&v, skip(sizeof v), sizeof v);
        return v;
    }
    const QByteArray* bytes_ = nullptr;
    std::optional<ByteWindow> own_;
    ByteWindow* window_;
    qsizetype pos_, end_;
    QString source_;
};

// A text of n bytes read piece by piece as the window holds them, so a long
// one is never held whole as bytes: ANSI (code page 936), or UTF-16 (an odd
// last byte dropped).
KEELBASE_API QString readAnsiText(ByteReader& r, qsizetype n);
KEELBASE_API QString readUtf16Text(ByteReader& r, qsizetype n);

// The element size a 32-bit array descriptor keeps for an element kind;
// 0 for kinds that have none.
KEELBASE_API int32_t descriptorElementSize(uint16_t elementType);
// Element kinds whose one-dimensional arrays carry raw element bytes.
KEELBASE_API int32_t rawElementSize1D(uint16_t elementType);
// The descriptor's features word for an element kind.
KEELBASE_API uint16_t descriptorFeatures(uint16_t elementType);
// Element kinds an array read from contents may have.
KEELBASE_API bool readableElementType(uint16_t elementType);
inline bool isArrayCode(uint16_t code) { return (code & 0xF000) == pw::vt::Array; }

// The descriptor after the dimension count, as a 32-bit process keeps it:
// the features, the element size, no locks, no data address, then the
// bounds, the last dimension first.
KEELBASE_API void writeDescriptor(ByteWriter& w, const pw::Array& a);
// Reads it for dims dimensions of element kind e (an element size of
// another kind is malformed); the bounds, first dimension first.
KEELBASE_API std::vector<pw::ArrayBound> readDescriptor(ByteReader& r, uint16_t e, int dims);
// The number of elements the bounds hold; malformed past 32 bits.
KEELBASE_API int64_t elementCount(ByteReader& r, const std::vector<pw::ArrayBound>& bounds);

// Scalars with a fixed raw form (17, 2, 11, 3, 4, 5, 6, 7, 14): their bytes,
// and the value read back. The Decimal form is the 16-byte VARIANT. A Date
// outside the years 100 to 9999 is refused (5) and malformed when read. A
// Boolean is written and read as True or False.
KEELBASE_API bool hasRawForm(uint16_t type);
// The years 100 to 9999.
KEELBASE_API bool validDate(double days);
KEELBASE_API void writeRaw(ByteWriter& w, uint16_t type, const pw::Variant& v);
// Also reads array elements.
KEELBASE_API pw::Variant readRaw(ByteReader& r, uint16_t type);
// Array elements: as writeRaw, except that a Decimal's reserved word is 0.
KEELBASE_API void writeRawElement(ByteWriter& w, uint16_t type, const pw::Variant& v);

// The value table both bags code values by: Empty, Null and Error carry no
// bytes, scalars their raw form; texts, objects and arrays each bag codes
// its own way, through its codec c (writeText, writeObject and writeArray,
// readText, readObject and readArray; c.bag is the bag). A Variant or a
// record is refused; kinds without a row carry no bytes and read as Empty.
template <class Codec>
void writeValue(Codec& c, ByteWriter& w, uint16_t code, const pw::Variant& v, int depth)
{
    if (depth > kMaxDepth) raiseTooDeep(QString::fromUtf16(c.bag.kSource));
    switch (code) {
        case pw::vt::Empty:
        case pw::vt::Null:
        case pw::vt::Error: return;
        case pw::vt::String: c.writeText(w, v.toString()); return;
        case pw::vt::Object:
        case pw::vt::Unknown: c.writeObject(w, v.toObject(), depth); return;
        case pw::vt::Variant: pw::raise(pw::err::kInvalidCall, QString::fromUtf16(c.bag.kSource));
        case pw::vt::Record: raiseRecord(QString::fromUtf16(c.bag.kSource));
        default:
            if (hasRawForm(code))
                writeRaw(w, code, v);
            else if (isArrayCode(code) && v.isArray())
                c.writeArray(w, v.array(), depth);
    }
}

template <class Codec>
pw::Variant readValue(Codec& c, ByteReader& r, uint16_t code, int depth)
{
    if (depth > kMaxDepth) r.fail();
    switch (code) {
        case pw::vt::Empty: return {};
        case pw::vt::Null: return pw::Variant::null();
        case pw::vt::Error: return pw::Variant::missing();
        case pw::vt::String: return pw::Variant(c.readText(r));
        case pw::vt::Object:
        case pw::vt::Unknown: {
            pw::Ref<pw::Object> o = c.readObject(r, depth);
            return pw::Variant(std::move(o));
        }
        case pw::vt::Variant: r.fail();
        default:
            if (hasRawForm(code)) return readRaw(r, code);
            if (isArrayCode(code)) return c.readArray(r, code & 0x0FFF, depth);
            return {};
    }
}

// The elements of a sized array in order: a Byte array as its bytes, texts
// as c.writeElementText writes them, each Variant after the bag's type field
// (c.writeTypeField, c.readTypeField), objects as records, the rest raw.
template <class Codec>
void writeElements(Codec& c, ByteWriter& w, const pw::Array& a, int depth)
{
    const uint16_t e = a.elementType();
    const int64_t n = a.size();
    if (e == pw::vt::Byte) return w.raw(a.bytes());
    for (int64_t i = 0; i < n; ++i) {
        const pw::Variant item = a.at(i);
        switch (e) {
            case pw::vt::String: c.writeElementText(w, item.toString()); break;
            case pw::vt::Variant: {
                const uint16_t code = modSerializeFuncs::TypeCodeOf(item);
                c.writeTypeField(w, code);
                writeValue(c, w, code, item, depth + 1);
                break;
            }
            case pw::vt::Object: c.writeObject(w, item.toObject(), depth + 1); break;
            default: writeRawElement(w, e, item);
        }
    }
}

// Reads them back into a, sized by the bag.
template <class Codec>
pw::Variant readElements(Codec& c, ByteReader& r, pw::Array a, int depth)
{
    const uint16_t e = a.elementType();
    const int64_t n = a.size();
    if (e == pw::vt::Byte && a.dims() == 1) {
        a.setBytes(r.take(n));
        return pw::Variant(std::move(a));
    }
    for (int64_t i = 0; i < n; ++i) {
        switch (e) {
            case pw::vt::String: a.setAt(i, pw::Variant(c.readText(r))); break;
            case pw::vt::Variant: {
                const uint16_t code = c.readTypeField(r);
                a.setAt(i, readValue(c, r, code, depth + 1));
                break;
            }
            case pw::vt::Object: {
                a.setAt(i, pw::Variant(c.readObject(r, depth + 1)));
                break;
            }
            default: a.setAt(i, readRaw(r, e));
        }
    }
    return pw::Variant(std::move(a));
}

// The text of n bytes of UTF-16; an odd last byte is dropped.
KEELBASE_API QString utf16Text(const char* data, qsizetype n);

// The 16 bytes of a class identifier as the platform's class-stream writer
// puts them (three little-endian fields, then eight bytes).
KEELBASE_API void writeClassId(ByteWriter& w, const QUuid& id);
KEELBASE_API QUuid readClassId(ByteReader& r);

}  // namespace keelbase::codec
