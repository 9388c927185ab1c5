/*
 * Turns package directories and trailers into bytes and back, and checks what was read before it
 * is used. Encoding goes through Writer, which appends little-endian fields to one buffer;
 * decoding goes through Reader, which walks a block with a cursor and remembers its first fault.
 * The bytes carry no field names, so both sides must handle the same fields in the same order. A
 * decoded record is only well formed: recordIsSound then tests its sizes against the data area,
 * and readRange fetches stored bytes.
 */
#include "keelbase/storage/StorageFormat.h"

#include "keelbase/storage/modCrypt.h"
#include "platform/Cp936.h"

#include <QtEndian>

#include <bit>
#include <limits>

namespace keelbase::storageformat {

namespace {

// The least bytes an element can take: a record of empty texts, zero
// numbers and an unsized chunk table; a chunk entry.
constexpr qsizetype kMinRecordBytes = 9 * 2 + 6 * 4 + 4 * 8 + 2 + 4;
// A chunk entry is two 32-bit lengths, as putSection writes them.
constexpr qsizetype kMinSectionBytes = 8;

class Writer {
public:
    void putLong(int32_t v)
    {
        char b[4];
        qToLittleEndian(v, b);
        out_.append(b, 4);
    }
    void putInteger(int16_t v)
    {
        char b[2];
        qToLittleEndian(v, b);
        out_.append(b, 2);
    }
    // The bit pattern of the double is stored, so a date comes back exactly as it was.
    void putDate(pw::Date d) { putUInt64(std::bit_cast<uint64_t>(d.days)); }
    void putText(const QString& text)
    {
        const QByteArray bytes = pw::cp936::encode(text);
        // The limit applies to the encoded bytes, not the characters, and is tested before the
        // count is written: a longer text would wrap in the 16-bit count.
        if (bytes.size() > kMaxTextBytes) pw::raise(pw::err::kInvalidCall);
        putInteger(int16_t(uint16_t(bytes.size())));
        out_.append(bytes);
    }
    // An empty array is written unsized: dimension count 0.
    template <class T, class F>
    void putArray(const std::vector<T>& items, F putOne)
    {
        if (items.empty()) {
            putInteger(0);
            return;
        }
        // One dimension, the element count, a lower bound of 0, then the elements: two chunk
        // entries take 2 + 4 + 4 + 16 = 26 bytes.
        putInteger(1);
        putLong(int32_t(items.size()));
        putLong(0);
        for (const T& item : items) putOne(*this, item);
    }
    // Moves the buffer out, so this is the last call on a Writer.
    QByteArray take() { return std::move(out_); }

private:
    void putUInt64(uint64_t v)
    {
        char b[8];
        qToLittleEndian(v, b);
        out_.append(b, 8);
    }
    QByteArray out_;
};

// Reads fields off a block; the first fault is kept and every later read is
// skipped, so a caller checks once at the end.
class Reader {
public:
    explicit Reader(const QByteArray& block) : data_(block) {}

    int32_t fault() const { return fault_; }
    bool ok() const { return fault_ == 0; }
    void fail(int32_t result)
    {
        if (fault_ == 0) fault_ = result;
    }

    int32_t getLong()
    {
        // take() has already moved the cursor past the field, so the value starts 4 bytes behind
        // at_. The other getters read backwards in the same way.
        if (!take(4)) return 0;
        return qFromLittleEndian<int32_t>(data_.constData() + at_ - 4);
    }
    int16_t getInteger()
    {
        if (!take(2)) return 0;
        return qFromLittleEndian<int16_t>(data_.constData() + at_ - 2);
    }
    pw::Date getDate()
    {
        if (!take(8)) return {};
        return pw::Date{std::bit_cast<double>(qFromLittleEndian<uint64_t>(data_.constData() + at_ - 8))};
    }
    QString getText()
    {
        // The count is unsigned but travels as a signed 16-bit number: 40000 is read as -25536,
        // and the cast restores it.
        const qsizetype n = uint16_t(getInteger());
        if (!take(n)) return {};
        return pw::cp936::decode(data_.constData() + at_ - n, n);
    }
    // The element count of an array: 0 for an unsized one. The count must
    // leave room for that many of the smallest element.
    qsizetype getArrayCount(qsizetype minElementBytes)
    {
        const int16_t dims = getInteger();
        if (!ok() || dims == 0) return 0;
        if (dims != 1) return fail(kOpenNotPackage), 0;
        const int32_t count = getLong();
        getLong();  // the lower bound: elements are read in order whatever it is
        if (!ok()) return 0;
        if (count < 0) return fail(kOpenNotPackage), 0;
        // Tested before the caller sizes a vector by the count. With 1000 bytes left and records
        // of at least 80 bytes, 12 can fit, so a count of 13 is refused without allocating
        // anything.
        if (count > (data_.size() - at_) / minElementBytes) return fail(kOpenDirectoryCut), 0;
        return count;
    }

private:
    bool take(qsizetype n)
    {
        if (!ok()) return false;
        // Comparing with the bytes left avoids a sum that could overflow. On a fault the cursor
        // stays where it was.
        if (n > data_.size() - at_) return fail(kOpenDirectoryCut), false;
        at_ += n;
        return true;
    }
    // A reference, not a copy: the block must outlive the Reader.
    const QByteArray& data_;
    qsizetype at_ = 0;
    int32_t fault_ = 0;
};

void putSection(Writer& w, const qoStorageSectionType& s)
{
    w.putLong(s.OriginalSize);
    w.putLong(s.CompressedSize);
}

// The order of these calls is the record layout. A field added, dropped or moved here needs the
// same change in getRecord and in kMinRecordBytes.
void putRecord(Writer& w, const qoStorageRecordInfoType& r)
{
    w.putText(r.guid);
    w.putText(r.Key);
    w.putLong(r.Type);
    w.putLong(r.ItemData);
    w.putDate(r.CreatedDate);
    w.putDate(r.LastModifiedDate);
    w.putText(r.Category);
    w.putText(r.Memo);
    w.putLong(r.Flags);
    w.putText(r.CRC);
    w.putText(r.SecretKey);
    w.putDate(r.FileCreatedDate);
    w.putDate(r.FileLastModifiedDate);
    w.putText(r.FileOriginalPath);
    w.putText(r.FileMime);
    w.putText(r.FileMemo);
    w.putLong(r.Start);
    w.putLong(r.OriginalSize);
    w.putLong(r.CompressedSize);
    w.putArray(r.CompressedSections.Items, putSection);
    w.putLong(r.CompressedSections.Count);
}

// Runs to its end even after a fault, since later reads then give zeros and empty texts. The
// caller must test the Reader before using the record.
void getRecord(Reader& in, qoStorageRecordInfoType& r)
{
    r.guid = in.getText();
    r.Key = in.getText();
    r.Type = in.getLong();
    r.ItemData = in.getLong();
    r.CreatedDate = in.getDate();
    r.LastModifiedDate = in.getDate();
    r.Category = in.getText();
    r.Memo = in.getText();
    r.Flags = in.getLong();
    r.CRC = in.getText();
    r.SecretKey = in.getText();
    r.FileCreatedDate = in.getDate();
    r.FileLastModifiedDate = in.getDate();
    r.FileOriginalPath = in.getText();
    r.FileMime = in.getText();
    r.FileMemo = in.getText();
    r.Start = in.getLong();
    r.OriginalSize = in.getLong();
    r.CompressedSize = in.getLong();
    const qsizetype chunks = in.getArrayCount(kMinSectionBytes);
    r.CompressedSections.Items.resize(size_t(chunks));
    for (qoStorageSectionType& s : r.CompressedSections.Items) {
        s.OriginalSize = in.getLong();
        s.CompressedSize = in.getLong();
    }
    r.CompressedSections.Count = in.getLong();
    // The table length is stored twice, before the entries and after them; a difference means the
    // fields are out of step.
    if (in.ok() && r.CompressedSections.Count != chunks) in.fail(kOpenNotPackage);
}

QByteArray fixedField(QByteArray field, qsizetype width)
{
    // Pads with zero bytes or cuts, so that the numbers behind the field keep their fixed offsets.
    field.resize(width, '\0');
    return field;
}

}  // namespace

// The short cut holds up to 16383 units, which take at most 65532 bytes; only longer texts are
// encoded to be measured.
bool fitsText(const QString& text)
{
    // No UTF-16 unit takes more than four bytes: a short text fits unencoded.
    return text.size() <= kMaxTextBytes / 4 || pw::cp936::encode(text).size() <= kMaxTextBytes;
}

QByteArray encodeTrailer(const Trailer& t)
{
    QByteArray out = fixedField(t.signature, 32) + fixedField(t.version, 2);
    // The order sets the offsets decodeTrailer reads: 34, 38, 42, 46 and 50. The directory's end
    // comes before its start.
    for (int32_t v : {t.itemCount, t.directoryEnd, t.directoryStart, t.totalLength, t.crcFlag}) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    }
    return out;
}

Trailer decodeTrailer(const QByteArray& plain)
{
    Q_ASSERT(plain.size() == kTrailerSize);
    auto longAt = [&](qsizetype at) { return qFromLittleEndian<int32_t>(plain.constData() + at); };
    Trailer t;
    t.signature = plain.left(32);
    t.version = plain.mid(32, 2);
    t.itemCount = longAt(34);
    t.directoryEnd = longAt(38);
    t.directoryStart = longAt(42);
    t.totalLength = longAt(46);
    t.crcFlag = longAt(50);
    return t;
}

bool hasSignature(const Trailer& trailer)
{
    return pw::cp936::decode(trailer.signature).compare(QLatin1StringView(kSignature), Qt::CaseInsensitive) == 0;
}

int32_t versionNumber(const Trailer& trailer)
{
    int32_t value = 0;
    for (char c : trailer.version) {
        // Stops at the first character that is not a digit: "06" gives 6, "6x" gives 6 and "x6"
        // gives 0.
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Both Count fields, the directory's and each chunk table's, are written as the caller set them.
// They must equal the sizes of their Items, or decodeDirectory will refuse the block.
QByteArray encodeDirectory(const qoStorageRecordsInfoType& directory)
{
    Writer w;
    w.putText(directory.password);
    w.putArray(directory.Items, putRecord);
    w.putLong(directory.Count);
    return w.take();
}

int32_t decodeDirectory(const QByteArray& block, qoStorageRecordsInfoType& out)
{
    Reader in(block);
    // Decoded into a local and moved out only at full success, so a refused block leaves the
    // caller's directory as it was.
    qoStorageRecordsInfoType d;
    d.password = in.getText();
    const qsizetype count = in.getArrayCount(kMinRecordBytes);
    d.Items.resize(size_t(count));
    for (qoStorageRecordInfoType& r : d.Items) {
        getRecord(in, r);
        // Once a fault is set, the remaining records could only be filled with zeros.
        if (!in.ok()) break;
    }
    d.Count = in.getLong();
    if (in.ok() && d.Count != count) in.fail(kOpenNotPackage);
    if (!in.ok()) return in.fault();
    out = std::move(d);
    return kOpenOk;
}

bool recordIsSound(const qoStorageRecordInfoType& r, int32_t dataLength)
{
    if (r.OriginalSize < 0 || r.CompressedSize < 0) return false;
    // Summed in 64 bits, because many valid 32-bit chunk lengths can add up to more than 32 bits
    // hold.
    int64_t stored = 0;
    for (const qoStorageSectionType& s : r.CompressedSections.Items) {
        if (s.OriginalSize < 0 || s.CompressedSize < 0) return false;
        if (r.Flags == qoStorageFlagCompressed) {
            // For 10 stored bytes the limit is 10 * 1032 + 1032 = 11352 decoded bytes. This bounds
            // what a small chunk can make a reader allocate.
            if (s.OriginalSize > int64_t(s.CompressedSize) * kMaxInflateRatio + kMaxInflateSlack) return false;
        } else if (s.OriginalSize != s.CompressedSize) {
            return false;
        }
        stored += s.CompressedSize;
    }
    if (stored != r.CompressedSize) return false;
    // Without chunks CompressedSize is 0 by now and Start points at nothing, so it is not tested.
    if (r.CompressedSections.Items.empty()) return true;
    return r.Start >= 0 && int64_t(r.Start) + stored <= dataLength;
}

QByteArray cipherBlock(const QByteArray& bytes) { return modCrypt::rc4(bytes, QString::fromUtf16(kPackagePassPhrase)); }

bool readRange(QoStream& stream, int64_t position, int32_t length, QByteArray& out)
{
    out.clear();
    if (length == 0) return true;
    // ReadBytes takes a 32-bit position, so the end of the range must fit as well; the sum is made
    // in 64 bits.
    if (position < 0 || length < 0 || position + length > std::numeric_limits<int32_t>::max()) return false;
    try {
        out = stream.ReadBytes(int32_t(position), length);
    } catch (const pw::Error&) {
        return false;  // an I/O fault reads as no data
    }
    // A stream that ends early gives fewer bytes, which counts as a failure; out is then of no use
    // to the caller.
    return out.size() == length;
}

pw::Date dateOf(const QDateTime& moment)
{
    // One epoch computation for the whole system: the platform's date
    // reader's, to the whole second as the text form keeps it.
    const QDateTime local = moment.toLocalTime();
    const QDate day = local.date();
    // The division drops the milliseconds: 10:30:15.900 is 37815900 ms and gives second 37815.
    return pw::text::calendarDate(day.year(), day.month(), day.day(), local.time().msecsSinceStartOfDay() / 1000)
        .value_or(pw::Date{});
}

}  // namespace keelbase::storageformat
