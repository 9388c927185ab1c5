#include "keelbase/serial/ValueCodec.h"

#include "keelbase/http/modByteOptFuncs.h"

#include "platform/Cp936.h"

#include <bit>
#include <cstring>

namespace keelbase::codec {

static_assert(std::endian::native == std::endian::little, "the stored forms are the host's little-endian bytes");

void raiseMalformed(const QString& source)
{
    pw::raise(kMalformedContents, source, QString::fromLatin1(kMalformedText));
}

void ByteWriter::put(const void* v, int n) { bytes_.append(static_cast<const char*>(v), n); }

void ByteWriter::patchI32(qsizetype at, int32_t v) { std::memcpy(bytes_.data() + at, &v, 4); }

ByteReader::ByteReader(const QByteArray& bytes, qsizetype begin, qsizetype end, QString source)
    : bytes_(bytes), pos_(begin), end_(end), source_(std::move(source))
{
    if (begin < 0 || begin > end || end > bytes.size()) fail();
}

void ByteReader::need(qsizetype n) const
{
    if (n < 0 || n > remaining()) fail();
}

void ByteReader::get(void* v, int n)
{
    need(n);
    std::memcpy(v, bytes_.constData() + pos_, size_t(n));
    pos_ += n;
}

uint8_t ByteReader::u8()
{
    uint8_t v;
    get(&v, 1);
    return v;
}
int16_t ByteReader::i16()
{
    int16_t v;
    get(&v, 2);
    return v;
}
int32_t ByteReader::i32()
{
    int32_t v;
    get(&v, 4);
    return v;
}
int64_t ByteReader::i64()
{
    int64_t v;
    get(&v, 8);
    return v;
}
float ByteReader::f32()
{
    float v;
    get(&v, 4);
    return v;
}
double ByteReader::f64()
{
    double v;
    get(&v, 8);
    return v;
}

QByteArray ByteReader::take(qsizetype n)
{
    need(n);
    QByteArray out(bytes_.constData() + pos_, n);  // a copy of its own, never a view
    pos_ += n;
    return out;
}

void ByteReader::seek(qsizetype position)
{
    if (position < pos_ || position > end_) fail();
    pos_ = position;
}

int32_t descriptorElementSize(uint16_t elementType)
{
    switch (elementType) {
        case pw::vt::Byte: return 1;
        case pw::vt::Integer:
        case pw::vt::Boolean: return 2;
        case pw::vt::Long:
        case pw::vt::Single:
        case pw::vt::Error:
        case pw::vt::String:
        case pw::vt::Object: return 4;
        case pw::vt::Double:
        case pw::vt::Currency:
        case pw::vt::Date: return 8;
        case pw::vt::Variant:
        case pw::vt::Decimal: return 16;
        default: return 0;
    }
}

int32_t rawElementSize1D(uint16_t elementType) { return modByteOptFuncs::FixedWidthOf(elementType); }

uint16_t descriptorFeatures(uint16_t elementType)
{
    // FADF_HAVEVARTYPE, plus the element-kind flag the descriptor carries.
    switch (elementType) {
        case pw::vt::String: return 0x0180;
        case pw::vt::Unknown: return 0x0280;
        case pw::vt::Object: return 0x0480;
        case pw::vt::Variant: return 0x0880;
        default: return 0x0080;
    }
}

bool readableElementType(uint16_t elementType)
{
    switch (elementType) {
        case pw::vt::Integer:
        case pw::vt::Long:
        case pw::vt::Single:
        case pw::vt::Double:
        case pw::vt::Currency:
        case pw::vt::Date:
        case pw::vt::String:
        case pw::vt::Object:
        case pw::vt::Error:
        case pw::vt::Boolean:
        case pw::vt::Variant:
        case pw::vt::Unknown:
        case pw::vt::Decimal:
        case pw::vt::Byte: return true;
        default: return false;
    }
}

bool hasRawForm(uint16_t type)
{
    switch (type) {
        case pw::vt::Byte:
        case pw::vt::Integer:
        case pw::vt::Boolean:
        case pw::vt::Long:
        case pw::vt::Single:
        case pw::vt::Double:
        case pw::vt::Currency:
        case pw::vt::Date:
        case pw::vt::Decimal: return true;
        default: return false;
    }
}

bool validDate(double days) { return days >= -657434.0 && days < 2958466.0; }

namespace {
void writeDecimal(ByteWriter& w, const pw::Decimal& d, int16_t reserved)
{
    w.i16(reserved);
    w.u8(d.scale);
    w.u8(d.negative ? 0x80 : 0);
    w.i32(static_cast<int32_t>(d.hi));
    w.i64(static_cast<int64_t>(d.lo));
}

pw::Decimal readDecimal(ByteReader& r)
{
    r.i16();
    pw::Decimal d;
    d.scale = r.u8();
    d.negative = (r.u8() & 0x80) != 0;
    d.hi = static_cast<uint32_t>(r.i32());
    d.lo = static_cast<uint64_t>(r.i64());
    if (d.scale > 28) r.fail();
    return d;
}
}  // namespace

void writeRaw(ByteWriter& w, uint16_t type, const pw::Variant& v)
{
    switch (type) {
        case pw::vt::Byte: w.u8(v.toByte()); break;
        case pw::vt::Integer: w.i16(v.toInteger()); break;
        case pw::vt::Boolean: w.i16(v.toBool() ? -1 : 0); break;
        case pw::vt::Long: w.i32(v.toLong()); break;
        case pw::vt::Single: w.f32(v.toSingle()); break;
        case pw::vt::Double: w.f64(v.toDouble()); break;
        case pw::vt::Currency: w.i64(v.toCurrency().scaled); break;
        case pw::vt::Date: {
            const double days = v.toDate().days;
            if (!validDate(days)) pw::raise(pw::err::kInvalidCall);
            w.f64(days);
            break;
        }
        case pw::vt::Decimal: writeDecimal(w, v.toDecimal(), pw::vt::Decimal); break;
        case pw::vt::Error: w.i32(v.errorCode().scode); break;
        default: pw::raise(pw::err::kInvalidCall);
    }
}

pw::Variant readRaw(ByteReader& r, uint16_t type)
{
    switch (type) {
        case pw::vt::Byte: return pw::Variant(r.u8());
        case pw::vt::Integer: return pw::Variant(r.i16());
        case pw::vt::Boolean: return pw::Variant(r.i16() != 0);
        case pw::vt::Long: return pw::Variant(r.i32());
        case pw::vt::Single: return pw::Variant(r.f32());
        case pw::vt::Double: return pw::Variant(r.f64());
        case pw::vt::Currency: return pw::Variant(pw::Currency{r.i64()});
        case pw::vt::Date: {
            const double days = r.f64();
            if (!validDate(days)) r.fail();
            return pw::Variant(pw::Date{days});
        }
        case pw::vt::Decimal: return pw::Variant(readDecimal(r));
        case pw::vt::Error: return pw::Variant(pw::ErrorCode{r.i32()});
        default: r.fail();
    }
}

void writeRawElement(ByteWriter& w, uint16_t type, const pw::Variant& v)
{
    if (type == pw::vt::Decimal)
        writeDecimal(w, v.toDecimal(), 0);
    else
        writeRaw(w, type, v);
}

pw::Variant readRawElement(ByteReader& r, uint16_t type) { return readRaw(r, type); }

QByteArray ansiBytes(const QString& text)
{
    QString clean = text;
    for (qsizetype i = 0; i < clean.size(); ++i) {
        QChar c = clean[i];
        if (c.isHighSurrogate() && i + 1 < clean.size() && clean[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            clean[i] = QChar(0xFFFD);
    }
    return pw::cp936::encode(clean);
}

QString utf16Text(const QByteArray& bytes)
{
    return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

QByteArray utf16Bytes(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.constData()), text.size() * 2);
}

void writeClassId(ByteWriter& w, const QUuid& id)
{
    w.i32(static_cast<int32_t>(id.data1));
    w.i16(static_cast<int16_t>(id.data2));
    w.i16(static_cast<int16_t>(id.data3));
    w.raw(QByteArray(reinterpret_cast<const char*>(id.data4), 8));
}

QUuid readClassId(ByteReader& r)
{
    uint32_t d1 = static_cast<uint32_t>(r.i32());
    uint16_t d2 = static_cast<uint16_t>(r.i16());
    uint16_t d3 = static_cast<uint16_t>(r.i16());
    QByteArray d4 = r.take(8);
    const auto* b = reinterpret_cast<const uchar*>(d4.constData());
    return QUuid(d1, d2, d3, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
}

}  // namespace keelbase::codec
