/*
 * Encodes and decodes the parts that stored values are made of: texts, raw scalars, array
 * descriptors and class ids. A ByteReader checks its range and draws bytes from a ByteWindow,
 * which refills on demand and drops what has been passed, so reading goes forwards only. A
 * ByteWriter collects bytes but sets long texts aside unencoded; take() moves both into
 * WrittenBytes, which encodes those texts when reading reaches them. Write and read functions come
 * in pairs and must keep the same field order and widths.
 */
#include "keelbase/serial/ValueCodec.h"

#include "keelbase/storage/modByteOptFuncs.h"

#include "platform/Cp936.h"
#include "platform/LargePages.h"

#include <algorithm>
#include <bit>

namespace keelbase::codec {

// No function here swaps bytes; readUtf16Text, for one, copies units straight into the string.
static_assert(std::endian::native == std::endian::little, "the stored forms are the host's little-endian bytes");

void raiseMalformed(const QString& source)
{
    pw::raise(kMalformedContents, source, QString::fromLatin1(kMalformedText));
}

void raiseTooDeep(const QString& source) { pw::raise(kTooDeep, source, QStringLiteral("Out of stack space")); }

void raiseRecord(const QString& source)
{
    pw::raise(pw::kObjectErrorBase, source, QStringLiteral("UDT is not persistable!"));
}

// Gives a pointer to n bytes at pos. The buffer covers base_ up to base_ + held_. With base_ 100,
// held_ 50 and a request for 40 bytes at 130, 30 bytes are dropped, base_ becomes 130 and held_
// 20, and filling goes on until 40 are held. The pointer lasts until the next fetch, which may
// move the buffer.
const char* ByteWindow::fetch(qsizetype pos, qsizetype n)
{
    // Written as n > size_ - pos so that a huge n cannot overflow a sum. Positions before base_
    // are gone and cannot be served.
    if (!fill_ || pos < base_ || n < 0 || n > size_ - pos) return nullptr;
    for (;;) {
        // What lies before pos is not read again.
        const qsizetype passed = std::min(pos - base_, held_);
        if (passed > 0) {
            std::memmove(buffer_.data(), buffer_.constData() + passed, size_t(held_ - passed));
            buffer_.truncate(held_ - passed);
            base_ += passed;
            held_ -= passed;
        }
        // Taken anew on every round, because filling may have reallocated the buffer.
        data_ = buffer_.constData();
        if (pos + n <= base_ + held_) return data_ + (pos - base_);
        // A source that ends early or delivers more than size_ promised is given up for good: with
        // fill_ cleared, later fetches fail at the top.
        if (!fill_(buffer_) || buffer_.size() > size_ - base_) {
            fill_ = nullptr;
            return nullptr;
        }
        held_ = buffer_.size();
    }
}

// Reads an array through a window of its own, so both kinds of reader share one path. The array is
// kept by address and must outlive the reader.
ByteReader::ByteReader(const QByteArray& bytes, qsizetype begin, qsizetype end, QString source)
    : bytes_(&bytes), own_(std::in_place, bytes), window_(&*own_), pos_(begin), end_(end), source_(std::move(source))
{
    if (begin < 0 || begin > end || end > bytes.size()) fail();
}

ByteReader::ByteReader(ByteWindow& window, qsizetype begin, qsizetype end, QString source)
    : window_(&window), pos_(begin), end_(end), source_(std::move(source))
{
    if (begin < 0 || begin > end || end > window.size()) fail();
}

QByteArray ByteReader::take(qsizetype n)
{
    return QByteArray(skip(n), n);  // a copy of its own, never a view
}

// Gives at least least and at most most bytes, as many as the window already holds in between. It
// does not advance; the caller seeks past what it used before asking again.
std::string_view ByteReader::piece(qsizetype most, qsizetype least)
{
    need(most);
    const qsizetype held = std::min(window_->heldFrom(pos_, least), most);
    if (held < least) fail();
    return {window_->at(pos_, held), size_t(held)};
}

void ByteReader::seek(qsizetype position)
{
    // Never backwards, as the window may have dropped those bytes. The end itself is a valid
    // position.
    if (position < pos_ || position > end_) fail();
    pos_ = position;
}

QString readAnsiText(ByteReader& r, qsizetype n)
{
    // One unit per byte at most. A sequence a piece cuts short is decoded
    // whole at the start of the next piece. The length is checked against
    // what is left before anything is allocated for it.
    r.need(n);
    QString text(n, Qt::Uninitialized);
    char16_t* const out = reinterpret_cast<char16_t*>(text.data());
    pw::adviseLargePages(out, size_t(n) * 2);
    qsizetype written = 0;
    for (qsizetype left = n; left > 0;) {
        // Asking for one longest sequence, or all that is left, ensures that each round can decode
        // something.
        const std::string_view p = r.piece(left, std::min(left, pw::cp936::kLongestSequence));
        const bool last = qsizetype(p.size()) == left;
        qsizetype used = 0;
        // When a piece ends inside a sequence, used stops before it and those bytes open the next
        // piece. On the last piece nothing follows, and the decoder is told so.
        written += pw::cp936::decodeTo(out + written, p.data(), qsizetype(p.size()), last, used);
        r.seek(r.pos() + used);
        left -= used;
    }
    text.truncate(written);
    return text;
}

QString readUtf16Text(ByteReader& r, qsizetype n)
{
    r.need(n);
    // An odd length loses its last byte: 7 bytes give 3 units, and the skip at the end passes the
    // seventh so the reader still lands after the text.
    QString text(n / 2, Qt::Uninitialized);
    char* const out = reinterpret_cast<char*>(text.data());
    const qsizetype units = text.size() * 2;
    pw::adviseLargePages(out, size_t(units));
    for (qsizetype copied = 0; copied < units;) {
        const std::string_view p = r.piece(units - copied, 1);
        std::memcpy(out + copied, p.data(), p.size());
        copied += qsizetype(p.size());
        r.seek(r.pos() + qsizetype(p.size()));
    }
    r.skip(n - units);
    return text;
}

// The element width stored in a descriptor, not the host's: strings and objects count 4, as 32-bit
// addresses do. Types not listed give 0.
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

// 0x0080 is part of each result; a String adds 0x0100 and gives 0x0180.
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

// Wider than hasRawForm: strings, objects, errors, Variants and Unknown are accepted as elements
// too, though they have no raw form.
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

// Writes 14 fixed bytes and 8 for each dimension, so 30 for two dimensions. The two zeros stand
// where readDescriptor expects the lock count and the data address.
void writeDescriptor(ByteWriter& w, const pw::Array& a)
{
    const uint16_t e = a.elementType();
    w.i16(int16_t(descriptorFeatures(e)));
    w.i32(descriptorElementSize(e));
    w.i32(0);
    w.i32(0);
    // The last dimension goes first; readDescriptor runs the same way to put the bounds back in
    // order.
    for (int d = a.dims() - 1; d >= 0; --d) {
        w.i32(a.bounds()[size_t(d)].count);
        w.i32(a.bounds()[size_t(d)].lower);
    }
}

std::vector<pw::ArrayBound> readDescriptor(ByteReader& r, uint16_t e, int dims)
{
    r.i16();  // features
    const int32_t elementSize = r.i32();
    r.i32();  // lock count
    r.i32();  // data address
    // The only fixed field that is checked; the other three are read just to get past them.
    if (elementSize != descriptorElementSize(e)) r.fail();
    std::vector<pw::ArrayBound> bounds(static_cast<size_t>(dims));
    for (int d = dims - 1; d >= 0; --d) {
        bounds[size_t(d)].count = r.i32();
        bounds[size_t(d)].lower = r.i32();
    }
    return bounds;
}

int64_t elementCount(ByteReader& r, const std::vector<pw::ArrayBound>& bounds)
{
    int64_t n = 1;
    for (const pw::ArrayBound& b : bounds) {
        // The highest index must fit 32 bits: lower 2147483647 with count 1 passes, with count 2
        // it fails.
        if (b.count < 0 || int64_t(b.lower) + b.count - 1 > INT32_MAX) r.fail();
        // Cannot overflow 64 bits, since both factors are at most INT32_MAX. A count of 0 makes
        // the total 0, but later bounds are still checked.
        n *= b.count;
        if (n > INT32_MAX) r.fail();
    }
    return n;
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

// The upper limit is exclusive: 2958465.5 is valid, 2958466 is not. NaN fails the comparisons and
// is invalid.
bool validDate(double days) { return days >= -657434.0 && days < 2958466.0; }

void writeRaw(ByteWriter& w, uint16_t type, const pw::Variant& v)
{
    switch (type) {
        case pw::vt::Boolean: return w.i16(v.toBool() ? -1 : 0);  // True or False, whatever word it holds
        case pw::vt::Error: return w.i32(v.errorCode().scode);    // array elements only
        case pw::vt::Date:
            // Refused on writing because readRaw would reject the same date as malformed.
            if (!validDate(v.toDate().days)) pw::raise(pw::err::kInvalidCall);
            break;
    }
    if (!hasRawForm(type)) pw::raise(pw::err::kInvalidCall);
    // Room for the widest raw form, a Decimal of 16 bytes.
    char raw[16];
    w.raw(raw, modByteOptFuncs::RawBytesInto(v, type, raw));
}

pw::Variant readRaw(ByteReader& r, uint16_t type)
{
    switch (type) {
        // Any non-zero word reads as True, although writeRaw stores only -1 or 0.
        case pw::vt::Boolean: return pw::Variant(r.i16() != 0);
        case pw::vt::Error: return pw::Variant(pw::ErrorCode{r.i32()});
    }
    if (!hasRawForm(type)) r.fail();
    // A raw form is as wide as the element a descriptor counts.
    const pw::Variant v = modByteOptFuncs::RawBytesToVariant(r.skip(descriptorElementSize(type)), type);
    if (type == pw::vt::Date && !validDate(v.toDate().days)) r.fail();
    if (type == pw::vt::Decimal && v.toDecimal().scale > 28) r.fail();
    return v;
}

void writeRawElement(ByteWriter& w, uint16_t type, const pw::Variant& v)
{
    // The place is noted before writing, since the patch has to hit the first two bytes of this
    // very element.
    const qsizetype at = w.size();
    writeRaw(w, type, v);
    if (type == pw::vt::Decimal) w.patch(at, int16_t(0));
}

// At least doubling keeps repeated small writes cheap: 1000 bytes in use and a need of 1010 give
// 2000. bytes_ is thus larger than the contents, and size_ marks their end.
void ByteWriter::grow(qsizetype need) { bytes_.resize(std::max({need, 2 * size_, qsizetype(256)})); }

qsizetype ByteWriter::ansi(const QString& text)
{
    if (text.size() >= kKeptText) {
        // Only the size is worked out now, so positions and size() are right before the text is
        // encoded. The replacement character must be the one WrittenBytes::read uses, or the sizes
        // would disagree.
        const qsizetype n = pw::cp936::encodedSize(text, u'\uFFFD');
        kept_.push_back({size_, text, n});
        keptBytes_ += n;
        return n;
    }
    // Straight into the room ahead: four bytes per unit at most.
    char* const start = room(text.size() * 4);
    const qsizetype n = pw::cp936::encodeTo(start, text, u'\uFFFD') - start;
    size_ += n;
    return n;
}

// Turns a position in the whole contents into one in the buffer. With a kept text of 500 bytes at
// buffer offset 100, position 650 gives 150. The position must not lie inside a kept text.
qsizetype ByteWriter::inBufferPastKept(qsizetype at) const
{
    // Less the kept texts that end before it.
    qsizetype before = 0;
    for (const KeptText& k : kept_) {
        if (k.at + before + k.bytes > at) break;
        before += k.bytes;
    }
    return at - before;
}

void ByteWriter::replace(qsizetype at, qsizetype n, const char* data, qsizetype size)
{
    at = inBuffer(at);
    // Growing may move the buffer, so the base pointer is taken only after this.
    if (size > n) room(size - n);
    char* base = bytes_.data();
    std::memmove(base + at + size, base + at + n, size_t(size_ - at - n));
    std::memcpy(base + at, data, size_t(size));
    size_ += size - n;
    // Kept texts behind the replaced run move with it: when 4 bytes at 20 become 10, a text at 50
    // goes to 56.
    for (KeptText& k : kept_)
        if (k.at >= at + n) k.at += size - n;
}

const QByteArray& ByteWriter::bytes()
{
    if (!kept_.empty()) {
        // take() empties this writer, so the buffer and size_ are set again from the joined
        // contents. No kept texts remain, and a second call does not encode again.
        WrittenBytes all = take();
        bytes_ = QByteArray(all.size(), Qt::Uninitialized);
        size_ = all.read(bytes_.data(), all.size());
    }
    bytes_.truncate(size_);
    return bytes_;
}

WrittenBytes ByteWriter::take()
{
    WrittenBytes out;
    // Asked before the members are reset, as size() counts the kept texts too.
    out.size_ = size();
    bytes_.truncate(size_);
    out.buffer_ = std::exchange(bytes_, {});
    out.kept_ = std::exchange(kept_, {});
    size_ = keptBytes_ = 0;
    return out;
}

qsizetype WrittenBytes::read(char* out, qsizetype n)
{
    // A kept text is encoded this many units at a time.
    constexpr qsizetype kUnits = 65536;
    qsizetype done = 0;
    // Each round serves one of three sources: bytes already encoded, the next kept text, or the
    // buffer up to that text. Fewer than n bytes come back only at the end of the contents.
    while (done < n && pos_ < size_) {
        qsizetype k = 0;
        if (encodedPos_ < encoded_.size()) {
            k = std::min(encoded_.size() - encodedPos_, n - done);
            std::memcpy(out + done, encoded_.constData() + encodedPos_, size_t(k));
            encodedPos_ += k;
        } else if (text_ < kept_.size() && inBuffer_ == kept_[text_].at) {
            const QString& text = kept_[text_].text;
            // A finished text gives no bytes itself; the next one may sit at the same buffer
            // offset and then follows directly.
            if (unit_ == text.size()) {
                ++text_;
                unit_ = 0;
                continue;
            }
            // A text of 100000 units is encoded as 65536 and then 34464, so only one piece is held
            // in encoded form at a time.
            qsizetype stop = std::min(text.size(), unit_ + kUnits);
            // A pair stays within one piece.
            if (stop < text.size() && text[stop - 1].isHighSurrogate()) ++stop;
            encoded_.resize((stop - unit_) * 4);
            const char* end =
                pw::cp936::encodeTo(encoded_.data(), QStringView(text).sliced(unit_, stop - unit_), u'\uFFFD');
            encoded_.truncate(end - encoded_.constData());
            encodedPos_ = 0;
            unit_ = stop;
            continue;
        } else {
            const qsizetype runEnd = text_ < kept_.size() ? kept_[text_].at : buffer_.size();
            k = std::min(runEnd - inBuffer_, n - done);
            std::memcpy(out + done, buffer_.constData() + inBuffer_, size_t(k));
            inBuffer_ += k;
        }
        done += k;
        pos_ += k;
    }
    return done;
}

void WrittenBytes::rewind()
{
    // Reading never uses up the buffer or the texts, so resetting the places is enough; the texts
    // are encoded anew.
    pos_ = inBuffer_ = 0;
    text_ = 0;
    unit_ = 0;
    encoded_.clear();
    encodedPos_ = 0;
}

QString utf16Text(const char* data, qsizetype n)
{
    // The bytes need not be aligned for char16_t.
    QString text(n / 2, Qt::Uninitialized);
    std::memcpy(text.data(), data, size_t(text.size()) * 2);
    return text;
}

void writeClassId(ByteWriter& w, const QUuid& id)
{
    w.i32(static_cast<int32_t>(id.data1));
    w.i16(static_cast<int16_t>(id.data2));
    w.i16(static_cast<int16_t>(id.data3));
    w.raw(reinterpret_cast<const char*>(id.data4), 8);
}

QUuid readClassId(ByteReader& r)
{
    // Read in separate statements because the order in which constructor arguments are evaluated
    // is not fixed.
    uint32_t d1 = static_cast<uint32_t>(r.i32());
    uint16_t d2 = static_cast<uint16_t>(r.i16());
    uint16_t d3 = static_cast<uint16_t>(r.i16());
    const auto* b = reinterpret_cast<const uchar*>(r.skip(8));
    return QUuid(d1, d2, d3, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
}

}  // namespace keelbase::codec
