#include "platform/data/RecordsetForm.h"

#include "platform/data/DataErrors.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace pw::data {

// The binary form, little-endian throughout:
//
//   record set
//     4   "PWRS"
//     2   version, 1
//     1   state: 0 closed (no rows follow), 1 open
//     4   field count F
//         F fields: text name, i32 type, i32 defined size, u8 flags (bit 0: may be Null)
//     4   row count R
//         R rows of F values, in the order of the fields
//
//   text: u32 count n of UTF-16 units, then the n units
//
//   value: u8 tag, then
//     0x00 Empty           -
//     0x01 Null            -
//     0x02 16-bit integer  i16
//     0x03 32-bit integer  i32
//     0x04 single          f32
//     0x05 double          f64
//     0x06 currency        i64 ten-thousandths
//     0x07 date            f64 days since 1899-12-30
//     0x08 text            text
//     0x0B Boolean         u8, 0 or 1
//     0x0E decimal         u32 high, u64 low, u8 scale (0..28), u8 negative
//     0x11 byte            u8
//     0x80 bytes           u32 length, the bytes
//     0x81 chapter         a record set in this form (at most 16 deep)
//
// Every count and length is checked against the bytes that remain before
// anything is made, so a cut or hostile form costs no more than its size.

namespace {

constexpr char kMagic[4] = {'P', 'W', 'R', 'S'};
constexpr uint16_t kVersion = 1;
constexpr int kMaxChapterDepth = 16;
constexpr qsizetype kMinFieldBytes = 4 + 4 + 4 + 1;

enum Tag : uint8_t {
    TagEmpty = 0x00,
    TagNull = 0x01,
    TagInteger = 0x02,
    TagLong = 0x03,
    TagSingle = 0x04,
    TagDouble = 0x05,
    TagCurrency = 0x06,
    TagDate = 0x07,
    TagString = 0x08,
    TagBoolean = 0x0B,
    TagDecimal = 0x0E,
    TagByte = 0x11,
    TagBytes = 0x80,
    TagChapter = 0x81,
};

[[noreturn]] void refuseForm(const QString& why)
{
    raise(kErrBadRecordsetForm, kDataSource, QStringLiteral("Not a record set of this program: %1.").arg(why));
}

// ---------------------------------------------------------------- writing

class FormWriter {
public:
    template <class T>
    void put(T value)
    {
        char bytes[sizeof(T)];
        qToLittleEndian(value, bytes);
        out.append(bytes, sizeof(T));
    }
    void putText(const QString& text)
    {
        put<uint32_t>(static_cast<uint32_t>(text.size()));
        for (QChar c : text) put<uint16_t>(c.unicode());
    }

    void putSet(bool open, const std::vector<FieldInfo>& fields, const std::vector<const std::vector<Variant>*>& rows,
                int depth)
    {
        if (depth > kMaxChapterDepth) raise(kErrBadArguments, kDataSource, QStringLiteral("Chapters nest too deeply."));
        out.append(kMagic, 4);
        put<uint16_t>(kVersion);
        put<uint8_t>(open ? 1 : 0);
        put<uint32_t>(static_cast<uint32_t>(fields.size()));
        for (const FieldInfo& f : fields) {
            putText(f.name);
            put<int32_t>(f.type);
            put<int32_t>(f.size);
            put<uint8_t>(f.nullable ? 1 : 0);
        }
        put<uint32_t>(open ? static_cast<uint32_t>(rows.size()) : 0);
        if (!open) return;
        for (const auto* row : rows)
            for (const Variant& v : *row) putValue(v, depth);
    }

    void putValue(const Variant& v, int depth);

    QByteArray out;
};

}  // namespace

// Reaches a chapter's rows; a friend of the record set.
class RecordsetFormAccess {
public:
    static void putChapter(FormWriter& writer, const Recordset& child, int depth)
    {
        std::vector<const std::vector<Variant>*> rows;
        child.holdAll();
        if (child.open_)
            for (size_t index : child.view_) rows.push_back(&child.rows_[index].cells);
        writer.putSet(child.open_, *child.fields_, rows, depth + 1);
    }
};

namespace {

void FormWriter::putValue(const Variant& v, int depth)
{
    switch (v.type()) {
        case vt::Empty: put<uint8_t>(TagEmpty); return;
        case vt::Null: put<uint8_t>(TagNull); return;
        case vt::Integer: put<uint8_t>(TagInteger), put<int16_t>(v.toInteger()); return;
        case vt::Long: put<uint8_t>(TagLong), put<int32_t>(v.toLong()); return;
        case vt::Single: put<uint8_t>(TagSingle), put<float>(v.toSingle()); return;
        case vt::Double: put<uint8_t>(TagDouble), put<double>(v.toDouble()); return;
        case vt::Currency: put<uint8_t>(TagCurrency), put<int64_t>(v.toCurrency().scaled); return;
        case vt::Date: put<uint8_t>(TagDate), put<double>(v.toDate().days); return;
        case vt::String: put<uint8_t>(TagString), putText(v.toString()); return;
        case vt::Boolean: put<uint8_t>(TagBoolean), put<uint8_t>(v.toBool() ? 1 : 0); return;
        case vt::Decimal: {
            Decimal d = v.toDecimal();
            put<uint8_t>(TagDecimal), put<uint32_t>(d.hi), put<uint64_t>(d.lo), put<uint8_t>(d.scale);
            put<uint8_t>(d.negative ? 1 : 0);
            return;
        }
        case vt::Byte: put<uint8_t>(TagByte), put<uint8_t>(v.toByte()); return;
        default: break;
    }
    if (v.isByteArray()) {
        QByteArray bytes = v.toBytes();
        put<uint8_t>(TagBytes), put<uint32_t>(static_cast<uint32_t>(bytes.size()));
        out.append(bytes);
        return;
    }
    if (v.isObject())
        if (auto child = refCast<Recordset>(v.toObject())) {
            put<uint8_t>(TagChapter);
            RecordsetFormAccess::putChapter(*this, *child, depth);
            return;
        }
    raise(kErrBadArguments, kDataSource, QStringLiteral("A value of kind %1 cannot be saved in a record set.").arg(v.type()));
}

// ---------------------------------------------------------------- reading

class FormReader {
public:
    explicit FormReader(QByteArrayView bytes) : bytes_(bytes) {}

    qsizetype consumed() const { return at_; }
    qsizetype left() const { return bytes_.size() - at_; }

    template <class T>
    T take()
    {
        need(sizeof(T));
        T value = qFromLittleEndian<T>(bytes_.data() + at_);
        at_ += sizeof(T);
        return value;
    }
    QString takeText()
    {
        uint32_t units = take<uint32_t>();
        if (units > static_cast<uint64_t>(left()) / 2) refuseForm(QStringLiteral("a text runs past the end"));
        QString text(static_cast<qsizetype>(units), Qt::Uninitialized);
        for (uint32_t i = 0; i < units; ++i) text[i] = QChar(take<uint16_t>());
        return text;
    }

    Ref<Recordset> takeSet(int depth)
    {
        if (depth > kMaxChapterDepth) refuseForm(QStringLiteral("chapters nest too deeply"));
        need(4);
        if (std::memcmp(bytes_.data() + at_, kMagic, 4) != 0) refuseForm(QStringLiteral("the mark is missing"));
        at_ += 4;
        if (take<uint16_t>() != kVersion) refuseForm(QStringLiteral("an unknown version"));
        uint8_t state = take<uint8_t>();
        if (state > 1) refuseForm(QStringLiteral("an unknown state"));
        uint32_t fieldCount = take<uint32_t>();
        if (fieldCount > static_cast<uint64_t>(left()) / kMinFieldBytes) refuseForm(QStringLiteral("too many fields"));
        std::vector<FieldInfo> fields(fieldCount);
        for (FieldInfo& f : fields) {
            f.name = takeText();
            f.type = take<int32_t>();
            f.size = take<int32_t>();
            f.nullable = (take<uint8_t>() & 1) != 0;
        }
        uint32_t rowCount = take<uint32_t>();
        if (rowCount != 0 && (state == 0 || fieldCount == 0 || rowCount > static_cast<uint64_t>(left()) / fieldCount))
            refuseForm(QStringLiteral("too many rows"));
        std::vector<std::vector<Variant>> rows(rowCount);
        for (auto& row : rows) {
            row.reserve(fieldCount);
            for (uint32_t i = 0; i < fieldCount; ++i) row.push_back(takeValue(depth));
        }
        if (state == 1) return Recordset::fromRows(std::move(fields), std::move(rows));
        auto closed = makeRef<Recordset>();
        for (FieldInfo& f : fields) closed->appendField(std::move(f));
        return closed;
    }

private:
    void need(qsizetype n)
    {
        if (n > left()) refuseForm(QStringLiteral("the bytes end early"));
    }

    Variant takeValue(int depth)
    {
        switch (take<uint8_t>()) {
            case TagEmpty: return {};
            case TagNull: return Variant::null();
            case TagInteger: return take<int16_t>();
            case TagLong: return take<int32_t>();
            case TagSingle: return take<float>();
            case TagDouble: return take<double>();
            case TagCurrency: return Currency{take<int64_t>()};
            case TagDate: {
                double days = take<double>();
                if (!std::isfinite(days)) refuseForm(QStringLiteral("a date is not a number"));
                return Date{days};
            }
            case TagString: return takeText();
            case TagBoolean: return take<uint8_t>() != 0;
            case TagDecimal: {
                Decimal d;
                d.hi = take<uint32_t>();
                d.lo = take<uint64_t>();
                d.scale = take<uint8_t>();
                d.negative = take<uint8_t>() != 0;
                if (d.scale > 28) refuseForm(QStringLiteral("a decimal's scale is past 28"));
                return d;
            }
            case TagByte: return take<uint8_t>();
            case TagBytes: {
                uint32_t length = take<uint32_t>();
                need(length);
                QByteArray bytes(bytes_.data() + at_, length);
                at_ += length;
                return Variant::fromBytes(bytes);
            }
            case TagChapter: return takeSet(depth + 1);
            default: refuseForm(QStringLiteral("an unknown kind of value"));
        }
    }

    QByteArrayView bytes_;
    qsizetype at_ = 0;
};

}  // namespace

void RecordsetForm::write(SystemStream& stream, bool open, const std::vector<FieldInfo>& fields,
                          const std::vector<const std::vector<Variant>*>& rows)
{
    FormWriter writer;
    writer.putSet(open, fields, rows, 0);
    stream.write(writer.out);
}

Ref<Recordset> RecordsetForm::read(SystemStream& stream)
{
    qint64 start = stream.pos();
    QByteArray bytes = stream.read(stream.size() - start);
    FormReader reader(bytes);
    try {
        Ref<Recordset> rs = reader.takeSet(0);
        stream.seek(start + reader.consumed());
        return rs;
    } catch (...) {
        stream.seek(start);
        throw;
    }
}

}  // namespace pw::data
