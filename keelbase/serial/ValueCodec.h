#pragma once
// The pieces both property bags encode values with: bounded byte reading
// and writing, the raw scalar forms, element sizes, class identifiers and
// the limits that keep hostile contents from costing more than they hold.

#include "interfaces/Persistence.h"
#include "platform/Error.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <utility>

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

[[noreturn]] void raiseMalformed(const QString& source);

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

class ByteWriter {
public:
    void u8(uint8_t v) { bytes_.append(char(v)); }
    void i16(int16_t v) { put(&v, 2); }
    void i32(int32_t v) { put(&v, 4); }
    void i64(int64_t v) { put(&v, 8); }
    void f32(float v) { put(&v, 4); }
    void f64(double v) { put(&v, 8); }
    void raw(const QByteArray& b) { bytes_.append(b); }
    void patchI32(qsizetype at, int32_t v);
    qsizetype size() const { return bytes_.size(); }
    const QByteArray& bytes() const { return bytes_; }

private:
    void put(const void* v, int n);  // little-endian host assumed, checked at compile time
    QByteArray bytes_;
};

// Reads within [begin, end) of a byte array; running past the end raises
// the malformed-contents error.
class ByteReader {
public:
    ByteReader(const QByteArray& bytes, qsizetype begin, qsizetype end, QString source);

    uint8_t u8();
    int16_t i16();
    int32_t i32();
    int64_t i64();
    float f32();
    double f64();
    QByteArray take(qsizetype n);
    void need(qsizetype n) const;
    void seek(qsizetype position);  // within [pos, end]
    qsizetype pos() const { return pos_; }
    qsizetype end() const { return end_; }
    qsizetype remaining() const { return end_ - pos_; }
    const QByteArray& bytes() const { return bytes_; }
    [[noreturn]] void fail() const { raiseMalformed(source_); }
    const QString& source() const { return source_; }

private:
    void get(void* v, int n);
    const QByteArray& bytes_;
    qsizetype pos_, end_;
    QString source_;
};

// The element size a 32-bit array descriptor keeps for an element kind;
// 0 for kinds that have none.
int32_t descriptorElementSize(uint16_t elementType);
// Element kinds whose one-dimensional arrays carry raw element bytes.
int32_t rawElementSize1D(uint16_t elementType);
// The descriptor's features word for an element kind.
uint16_t descriptorFeatures(uint16_t elementType);
// Element kinds an array read from contents may have.
bool readableElementType(uint16_t elementType);

// Scalars with a fixed raw form (17, 2, 11, 3, 4, 5, 6, 7, 14): their bytes,
// and the value read back. The Decimal form is the 16-byte VARIANT. A Date
// outside the years 100 to 9999 is refused (5) and malformed when read.
bool hasRawForm(uint16_t type);
// The years 100 to 9999.
bool validDate(double days);
void writeRaw(ByteWriter& w, uint16_t type, const pw::Variant& v);
pw::Variant readRaw(ByteReader& r, uint16_t type);
// Array elements: the same, except that a Decimal's reserved word is 0.
void writeRawElement(ByteWriter& w, uint16_t type, const pw::Variant& v);
pw::Variant readRawElement(ByteReader& r, uint16_t type);

// ANSI texts: code page 936 widened to GB18030; a lone surrogate is
// written as U+FFFD.
QByteArray ansiBytes(const QString& text);
QString utf16Text(const QByteArray& bytes);  // an odd last byte is dropped
QByteArray utf16Bytes(const QString& text);

// The 16 bytes of a class identifier as the platform's class-stream writer
// puts them (three little-endian fields, then eight bytes).
void writeClassId(ByteWriter& w, const QUuid& id);
QUuid readClassId(ByteReader& r);

}  // namespace keelbase::codec
