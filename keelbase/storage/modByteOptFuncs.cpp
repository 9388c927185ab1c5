#include "keelbase/storage/modByteOptFuncs.h"

#include "platform/Cp936.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace keelbase::modByteOptFuncs {

namespace {
// What the picture loader reports for data it cannot read.
constexpr int32_t kInvalidPicture = 481;
}  // namespace

namespace {

constexpr int32_t kByteArray = pw::vt::Array | pw::vt::Byte;

// Array bounds are 32-bit: a larger result would wrap.
qsizetype checkedSize(qint64 size)
{
    if (size > std::numeric_limits<int32_t>::max()) pw::raise(pw::err::kOverflow);
    return static_cast<qsizetype>(size);
}

QByteArray bytesOf(const pw::Variant& array)
{
    if (array.isEmpty()) return {};
    return array.toBytes();  // 13 for anything but a byte array
}

pw::Variant resultOf(const QByteArray& bytes)
{
    if (bytes.isEmpty()) return pw::Array(pw::vt::Byte);
    checkedSize(bytes.size());
    return pw::Variant::fromBytes(bytes);
}

void store(pw::Variant& target, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        target = pw::Array(pw::vt::Byte);
    else if (target.isByteArray())
        target.editArray([&](pw::Array& held) { held.setBytes(bytes); });
    else
        target = pw::Variant::fromBytes(bytes);
}

// Sets dst's length to position + n (zero-filling a gap) and copies n bytes there.
void writeAt(QByteArray& dst, qint64 position, const char* data, qsizetype n)
{
    qsizetype end = checkedSize(position + n);
    if (end > dst.size()) {
        // A far position asks for a large gap: report it as a numbered error.
        try {
            dst.append(QByteArray(end - dst.size(), '\0'));
        } catch (const std::bad_alloc&) {
            pw::raise(pw::err::kOutOfMemory);
        }
    } else {
        dst.truncate(end);
    }
    std::memcpy(dst.data() + position, data, n);
}

bool sameAt(const QByteArray& data, qsizetype at, const QByteArray& other, qsizetype n, bool fold)
{
    if (!fold) return std::memcmp(data.constData() + at, other.constData(), n) == 0;
    for (qsizetype i = 0; i < n; ++i)
        if (LowerAscii(uint8_t(data[at + i])) != LowerAscii(uint8_t(other[i]))) return false;
    return true;
}

// First occurrence at or after a non-negative start; -1 when none.
qsizetype findIn(qsizetype start, const QByteArray& hay, const QByteArray& needle, bool fold)
{
    if (needle.isEmpty() || start > hay.size() - 1) return -1;
    if (!fold) return hay.indexOf(needle, start);
    for (qsizetype p = start; p + needle.size() <= hay.size(); ++p)
        if (sameAt(hay, p, needle, needle.size(), true)) return p;
    return -1;
}

int32_t search(int32_t start, const QByteArray& hay, const QByteArray& needle, int32_t compareMode)
{
    if (needle.isEmpty() || hay.isEmpty() || start > hay.size() - 1) return -1;
    if (start < 0) pw::raise(compareMode == 0 ? pw::err::kInvalidCall : pw::err::kSubscriptOutOfRange);
    return static_cast<int32_t>(findIn(start, hay, needle, compareMode != 0));
}

template <class T>
QByteArray littleEndian(T v)
{
    T le = qToLittleEndian(v);
    return QByteArray(reinterpret_cast<const char*>(&le), sizeof le);
}

}  // namespace

uint8_t LowerAscii(uint8_t b) { return b >= 0x41 && b <= 0x5A ? uint8_t(b + 0x20) : b; }

int32_t BytInStr(int32_t start, const pw::Variant& data, const QString& findWhat, int32_t compareMode)
{
    QByteArray hay = bytesOf(data);
    if (findWhat.isEmpty() || (compareMode != 0 && compareMode != 1)) return -1;
    return search(start, hay, pw::cp936::encode(findWhat), compareMode);
}

int32_t FindBytes(int32_t start, const pw::Variant& haystack, const pw::Variant& needle, int32_t compareMode)
{
    return search(start, bytesOf(haystack), bytesOf(needle), compareMode);
}

bool BytesEqualAt(const pw::Variant& data, const pw::Variant& other, int32_t compareMode, int32_t start, int32_t length)
{
    QByteArray a = bytesOf(data), b = bytesOf(other);
    bool fold = compareMode != 0;
    if (start == -1 && length == -1) return !a.isEmpty() && a.size() == b.size() && sameAt(a, 0, b, b.size(), fold);
    if (a.isEmpty() || b.isEmpty()) return false;
    qint64 from = start == -1 ? a.size() - b.size() : start;
    qint64 n = length == -1 ? b.size() : length;
    if (n < 0) return false;  // a negative range would otherwise compare nothing and succeed
    qint64 end = from + n - 1;
    if (from < 0 || from > a.size() - 1 || end < 0 || end > a.size() - 1) return false;
    if (n > b.size()) pw::raise(pw::err::kSubscriptOutOfRange);
    return sameAt(a, from, b, n, fold);
}

int32_t UpperIndex(const pw::Variant& data) { return static_cast<int32_t>(bytesOf(data).size()) - 1; }

void WriteBytesAt(pw::Variant& target, int32_t position, const pw::Variant& source, int32_t count)
{
    QByteArray dst = bytesOf(target), src = bytesOf(source);
    // Checked before the target is touched, so a refused write leaves it whole.
    if (count < 1 || src.size() < count || position < 0) pw::raise(pw::err::kSubscriptOutOfRange);
    writeAt(dst, position, src.constData(), count);
    store(target, dst);
}

int32_t WriteValueAt(pw::Variant& target, const pw::Variant& value, int32_t position, int32_t start, int32_t count)
{
    QByteArray dst = bytesOf(target);
    pw::Variant bytes;
    int32_t n = 0;
    if (position < 0 || !ValueRangeToBytes(bytes, n, value, position, start, count) || n == 0) return 0;
    writeAt(dst, position, bytes.array().bytes().constData(), n);
    store(target, dst);
    return n;
}

int32_t AppendValue(pw::Variant& target, const pw::Variant& value, int32_t start, int32_t count)
{
    return WriteValueAt(target, value, UpperIndex(target) + 1, start, count);
}

void AppendString(pw::Variant& target, const QString& text) { AppendValue(target, text, 0, -1); }

void AppendBytes(pw::Variant& target, const pw::Variant& source)
{
    bytesOf(source);  // byte arrays only
    AppendValue(target, source, 0, -1);
}

void InsertBytes(pw::Variant& target, int32_t position, const pw::Variant& source, int32_t sourceStart, int32_t count)
{
    QByteArray dst = bytesOf(target), src = bytesOf(source);
    if (dst.isEmpty() || position < 0 || position > dst.size() - 1 || sourceStart < 0 || count < 0 ||
        qint64(sourceStart) + count > src.size())
        pw::raise(pw::err::kSubscriptOutOfRange);
    checkedSize(qint64(dst.size()) + count);
    dst.insert(position, src.constData() + sourceStart, count);
    store(target, dst);
}

int32_t InsertValueAt(pw::Variant& target, int32_t position, const pw::Variant& value, int32_t start, int32_t count)
{
    QByteArray dst = bytesOf(target);
    if (position < 0 || dst.isEmpty() || position > dst.size() - 1) return 0;
    pw::Variant bytes;
    int32_t n = 0;
    if (!ValueRangeToBytes(bytes, n, value, position, start, count) || n == 0) return 0;
    checkedSize(qint64(dst.size()) + n);
    dst.insert(position, bytes.array().bytes());
    store(target, dst);
    return n;
}

void CutBytes(pw::Variant& target, int32_t start, int32_t count)
{
    QByteArray dst = bytesOf(target);
    if (start < 0 || count <= 0 || qint64(start) + count > dst.size()) return;
    dst.remove(start, count);
    store(target, dst);
}

bool RemoveBytes(pw::Variant& target, int32_t start, int32_t count)
{
    qsizetype size = bytesOf(target).size();
    if (size > 0 && start >= 0 && start <= size - 1 && qint64(start) + count - 1 <= size - 1)
        CutBytes(target, start, count);
    return false;
}

pw::Variant ReplaceRange(const pw::Variant& data, int32_t start, int32_t length, const pw::Variant& value)
{
    QByteArray out = bytesOf(data);
    if (start < 0 || length < 1 || out.isEmpty() || start > out.size() - 1 ||
        qint64(start) + length - 1 > out.size() - 1)
        return resultOf(out);
    out.replace(start, length, bytesOf(VariantToBytes(value)));
    return resultOf(out);
}

pw::Variant ReplaceBytes(const pw::Variant& data, const pw::Variant& findValue, const pw::Variant& replaceValue,
                         int32_t start, int32_t length, int32_t times, int32_t compareMode)
{
    QByteArray src = bytesOf(data);
    QByteArray find = bytesOf(VariantToBytes(findValue)), replacement = bytesOf(VariantToBytes(replaceValue));
    if (start < 0 || length == 0 || length < -1 || times == 0 || times < -1 || src.isEmpty() ||
        start > src.size() - 1 || find.isEmpty() || find.size() > src.size())
        return resultOf(src);
    bool fold = compareMode != 0;
    if (find.size() == src.size())
        return resultOf(start == 0 && sameAt(src, 0, find, find.size(), fold) ? replacement : src);

    qint64 last = src.size() - 1;
    qint64 end = length == -1 ? last : std::min(last, qint64(start) + length - 1);
    // Occurrences are all found on the unchanged input, then spliced in one pass.
    std::vector<qsizetype> hits;
    for (qsizetype p = start; p <= end;) {
        p = findIn(p, src, find, fold);
        if (p < 0 || p + find.size() - 1 > end) break;
        hits.push_back(p);
        if (times > 0 && hits.size() == size_t(times)) break;
        p += find.size();
    }
    QByteArray out;
    qsizetype from = 0;
    for (qsizetype p : hits) {
        out.append(src.constData() + from, p - from).append(replacement);
        from = p + find.size();
    }
    out.append(src.constData() + from, src.size() - from);
    return resultOf(out);
}

int32_t TypeCode(const pw::Variant& value)
{
    return value.isObject() ? int32_t(pw::vt::Object) : int32_t(value.type());
}

pw::Variant VariantToBytes(const pw::Variant& value)
{
    int32_t code = TypeCode(value);
    if (QByteArray raw = RawBytesOf(value, code); !raw.isEmpty()) return resultOf(raw);
    if (code == pw::vt::String) return resultOf(pw::cp936::encode(value.toString()));
    if (code == kByteArray) return value;
    return PersistToBytes(value);
}

pw::Variant PersistToBytes(const pw::Variant& value)
{
    int32_t code = TypeCode(value);
    if (code == pw::vt::Object) {
        auto persist = pw::refCast<pw::IPersistStream>(value.toObject());
        if (!persist) return pw::Array(pw::vt::Byte);
        auto stream = pw::makeRef<pw::SystemStream>();
        persist->Save(*stream);
        return StreamToBytes(stream);
    }
    if (code == pw::vt::String) {
        QString text = value.toString();
        QByteArray out = littleEndian(int32_t(checkedSize(qint64(text.size()) * 2)));
        for (QChar c : text) out += littleEndian(uint16_t(c.unicode()));
        return resultOf(out);
    }
    if (QByteArray raw = RawBytesOf(value, code); !raw.isEmpty()) return resultOf(raw);
    return pw::Array(pw::vt::Byte);
}

pw::Variant StreamToBytes(const pw::Ref<pw::SystemStream>& stream)
{
    return resultOf(stream ? stream->bytes() : QByteArray());
}

bool ValueRangeToBytes(pw::Variant& bytes, int32_t& byteCount, const pw::Variant& value, int32_t position,
                       int32_t start, int32_t count)
{
    if (position < 0) return false;
    int32_t code = TypeCode(value);
    QByteArray out = RawBytesOf(value, code);
    if (code == pw::vt::String || code == kByteArray) {
        bool isText = code == pw::vt::String;
        QString text = isText ? value.toString() : QString();
        QByteArray array = isText ? QByteArray() : value.toBytes();
        qint64 size = isText ? text.size() : array.size();
        if (size > 0) {
            if (start < 0 || start > size - 1) return false;
            qint64 n = count == -1 ? size - start : count;
            if (n < 1 || start + n > size) return false;
            out = isText ? pw::cp936::encode(text.mid(start, n)) : array.mid(start, n);
        }
    } else if (out.isEmpty()) {
        return false;
    }
    bytes = resultOf(out);
    byteCount = static_cast<int32_t>(out.size());
    return true;
}

void BytesToVariant(const pw::Variant& source, pw::Variant& value, int32_t typeCode, int32_t position, int32_t length)
{
    QByteArray src = bytesOf(source);
    int width = FixedWidthOf(typeCode);
    bool variable = typeCode == pw::vt::String || typeCode == kByteArray;
    if (width == 0 && !variable) return;
    if (length < 0) pw::raise(pw::err::kSubscriptOutOfRange);
    if (variable && length == 0) {
        value = typeCode == pw::vt::String ? pw::Variant(QString()) : pw::Variant(pw::Array(pw::vt::Byte));
        return;
    }
    if (position < 0 || position > src.size() - 1) pw::raise(pw::err::kSubscriptOutOfRange);
    // Never past the end of the source, nor past the kind's width.
    qint64 n = std::min<qint64>(length, src.size() - position);
    if (variable) {
        QByteArray part = src.mid(position, n);
        value = typeCode == pw::vt::String ? pw::Variant(pw::cp936::decode(part)) : resultOf(part);
        return;
    }
    char raw[8] = {};
    std::memcpy(raw, src.constData() + position, std::min<qint64>(n, width));
    value = RawBytesToVariant(raw, typeCode);
}

QByteArray RawBytesOf(const pw::Variant& value, int32_t typeCode)
{
    char raw[16];
    return QByteArray(raw, RawBytesInto(value, typeCode, raw));
}

namespace {
template <class T>
int32_t putLittleEndian(T v, char* out)
{
    qToLittleEndian(v, out);
    return sizeof v;
}
}  // namespace

int32_t RawBytesInto(const pw::Variant& value, int32_t typeCode, char* out)
{
    switch (typeCode) {
        case pw::vt::Integer: return putLittleEndian(value.toInteger(), out);
        case pw::vt::Long: return putLittleEndian(value.toLong(), out);
        case pw::vt::Single: return putLittleEndian(std::bit_cast<uint32_t>(value.toSingle()), out);
        case pw::vt::Double: return putLittleEndian(std::bit_cast<uint64_t>(value.toDouble()), out);
        case pw::vt::Currency: return putLittleEndian(value.toCurrency().scaled, out);
        case pw::vt::Date: return putLittleEndian(std::bit_cast<uint64_t>(value.toDate().days), out);
        case pw::vt::Boolean: return putLittleEndian(int16_t(value.toLong()), out);  // the stored word as it is
        case pw::vt::Byte: return putLittleEndian(value.toByte(), out);
        case pw::vt::Decimal: {
            // As a variant holds it: its kind code fills the reserved word.
            const pw::Decimal d = value.toDecimal();
            putLittleEndian(uint16_t(pw::vt::Decimal), out);
            out[2] = char(d.scale);
            out[3] = char(d.negative ? 0x80 : 0);
            putLittleEndian(d.hi, out + 4);
            putLittleEndian(d.lo, out + 8);
            return 16;
        }
        default: return 0;
    }
}

pw::Variant RawBytesToVariant(const char* raw, int32_t typeCode)
{
    switch (typeCode) {
        case pw::vt::Byte: return uint8_t(raw[0]);
        case pw::vt::Integer: return qFromLittleEndian<int16_t>(raw);
        case pw::vt::Boolean: return pw::Variant::booleanFromRaw(qFromLittleEndian<int16_t>(raw));
        case pw::vt::Long: return qFromLittleEndian<int32_t>(raw);
        case pw::vt::Single: return std::bit_cast<float>(qFromLittleEndian<uint32_t>(raw));
        case pw::vt::Double: return std::bit_cast<double>(qFromLittleEndian<uint64_t>(raw));
        case pw::vt::Currency: return pw::Currency{qFromLittleEndian<int64_t>(raw)};
        case pw::vt::Date: return pw::Date{std::bit_cast<double>(qFromLittleEndian<uint64_t>(raw))};
        case pw::vt::Decimal: {
            pw::Decimal d;
            d.scale = uint8_t(raw[2]);
            d.negative = (uint8_t(raw[3]) & 0x80) != 0;
            d.hi = qFromLittleEndian<uint32_t>(raw + 4);
            d.lo = qFromLittleEndian<uint64_t>(raw + 8);
            return d;
        }
        default: return {};
    }
}

int32_t FixedWidthOf(int32_t code)
{
    switch (code) {
        case pw::vt::Byte: return 1;
        case pw::vt::Integer:
        case pw::vt::Boolean: return 2;
        case pw::vt::Long:
        case pw::vt::Single: return 4;
        case pw::vt::Double:
        case pw::vt::Currency:
        case pw::vt::Date: return 8;
        default: return 0;
    }
}

QByteArray PictureBlock(const QByteArray& imageBytes)
{
    QByteArray block(8, '\0');
    qToLittleEndian<quint32>(pw::Picture::kHeaderMarker, block.data());
    qToLittleEndian<quint32>(quint32(imageBytes.size()), block.data() + 4);
    return block + imageBytes;
}

pw::Ref<pw::Picture> BytesToPicture(const pw::Variant& bytes)
{
    const QByteArray image = bytes.isByteArray() ? bytes.toBytes() : QByteArray();
    if (image.isEmpty()) return pw::Picture::fromImage(QImage());
    pw::Ref<pw::Picture> picture = pw::Picture::load(PictureBlock(image));
    if (!picture) pw::raise(kInvalidPicture, u"modByteOptFuncs.BytesToPicture"_qs, u"Invalid picture"_qs);
    return picture;
}

pw::Ref<pw::Picture> LoadPictureFromBytes(const pw::Variant& bytes)
{
    return bytes.isByteArray() ? pw::Picture::load(bytes.toBytes()) : nullptr;
}

}  // namespace keelbase::modByteOptFuncs
