/*
 * Turns typed values, text, byte arrays and other streams into operations on a few virtual hooks
 * (seekTo, readHere, writeHere, insertHere, wholeContent) that the concrete streams supply. A call
 * first settles its position, where a missing argument or -1 stands for the current Position,
 * checks it against the stream, and only then seeks and moves bytes. Checks that fail mostly
 * answer 0, false or an empty result instead of raising. Writes and inserts share one path told
 * apart by a flag; an insert also needs an editable stream and an existing byte to go in front of.
 * Numbers are stored little-endian and text in code page 936.
 */
#include "keelbase/storage/QoStream.h"

#include "keelbase/storage/QoMemoryStream.h"
#include "keelbase/storage/modByteOptFuncs.h"
#include "keelbase/storage/modFuncsForStorage.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/Cp936.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <limits>

namespace keelbase {

namespace bytes = modByteOptFuncs;
using pw::Variant;

namespace streamdetail {

// Failing calls answer this, so their callers still receive a byte array, only without elements.
Variant emptyBytes() { return Variant(pw::Array(pw::vt::Byte)); }

}  // namespace streamdetail

using streamdetail::checked;
using streamdetail::emptyBytes;

namespace {

const pw::ClassRegistration qoStreamClass{"Keelbase", "QoStream",
                                          [] { return pw::Ref<pw::Object>(pw::makeRef<QoStream>()); }};

// Used by ReadChunk and copyFrom when the caller gives no chunk size.
constexpr int32_t kDefaultChunkSize = 1024;
// ReadLine scans for the line end in blocks of this size.
constexpr int32_t kLineBlock = 128;
// The type tag of a byte array Variant; constexpr because it serves as a case label.
constexpr uint16_t kByteArray = pw::vt::Array | pw::vt::Byte;

// Only a missing argument takes the fallback; an explicit value is converted, so a caller may also
// pass -1 outright.
int32_t opt(const Variant& v, int32_t fallback) { return v.isMissing() ? fallback : v.toLong(); }

QByteArray rawBytes(const Variant& value)
{
    // An empty array becomes an empty QByteArray, which startWrite and startInsert refuse by its
    // size of 0.
    Variant b = bytes::VariantToBytes(value);
    return modFuncsForStorage::IsArrayEmpty(b) ? QByteArray() : b.toBytes();
}

}  // namespace

// ---------------------------------------------------------------- state

void QoStream::CloseStream() { closeNow(); }

bool QoStream::IsOutOfRange()
{
    // A closed stream answers false. An open but empty one answers true at position 0, since its
    // Length() - 1 is -1.
    if (!IsOpen()) return false;
    const int32_t at = Position();
    return at < 0 || at > Length() - 1;
}

bool QoStream::MoveTo(const Variant& lPos)
{
    // There is no upper limit: a position beyond the end is handed to seekTo as it is. -1 keeps
    // the current position, and lower values are refused.
    int32_t at = opt(lPos, -1);
    if (!IsOpen() || at < -1) return false;
    if (at == -1) at = Position();
    seekTo(at);
    return true;
}

int32_t QoStream::SeekPosition(int32_t Offset, int32_t Loc)
{
    if (!IsOpen()) return 0;
    // An empty stream answers 0 without moving.
    const int32_t length = Length();
    if (length == 0) return 0;
    int64_t target;
    switch (Loc) {
        case qoSeekBegin: target = Offset; break;
        case qoSeekCurrent: target = int64_t(Position()) + Offset; break;
        // Counts back from the last byte: with a length of 10, Offset 0 gives 9 and Offset 9 gives
        // 0. A negative Offset goes past the last byte, so -1 gives 10.
        case qoSeekEnd: target = int64_t(length) - Offset - 1; break;
        default: return 0;
    }
    // The target is formed in 64 bits so that the addition cannot wrap before checked() narrows
    // it.
    const int32_t at = checked(target);
    // A target before the start moves nothing and answers the position as it was.
    if (at < 0) return Position();
    seekTo(at);
    return at;
}

// ---------------------------------------------------------------- reading

std::optional<QoStream::Window> QoStream::readWindow(int32_t lPos, int32_t count)
{
    // Settles and checks a read range without moving the stream. The range must start on an
    // existing byte and lie wholly inside the stream; it is refused, not clipped.
    if (!IsOpen()) return std::nullopt;
    const int32_t length = Length();
    const int32_t start = lPos == -1 ? Position() : lPos;
    if (start < 0 || start > length - 1) return std::nullopt;
    // With a length of 10 and start 8, -1 becomes 2. An explicit 2 also passes, as 8 + 2 is not
    // above 10, but 3 gives 11 and no window.
    if (count == -1) count = length - start;
    if (count < 1 || checked(int64_t(start) + count) > length) return std::nullopt;
    return Window{start, count};
}

QByteArray QoStream::readAt(const Window& w)
{
    // Leaves the position behind the bytes read. The array is cut to what readHere delivered, so
    // no uninitialized bytes reach the caller.
    seekTo(w.start);
    QByteArray out(w.count, Qt::Uninitialized);
    out.truncate(readHere(out.data(), w.count));
    return out;
}

template <class T, class Make>
int32_t QoStream::readFixed(Variant& Out, const Variant& lPos, Make make)
{
    // The value must fit completely: a 4-byte read at position 7 of 10 would end at 11, so it
    // answers 0, and neither Out nor the position changes.
    std::optional<Window> w = readWindow(opt(lPos, -1), sizeof(T));
    if (!w) return 0;
    seekTo(w->start);
    // Bytes missing from a file that shrank meanwhile read as zeros.
    char raw[sizeof(T)] = {};
    const int32_t read = readHere(raw, sizeof(T));
    // Out is assigned only when something was read, so a caller's old value survives a result of
    // 0.
    if (read > 0) Out = make(qFromLittleEndian<T>(raw));
    return read;
}

int32_t QoStream::ReadVariant(int32_t lType, Variant& Out, const Variant& lPos, const Variant& lLen)
{
    // The fixed-size types take their length from the type and ignore lLen; only strings and byte
    // arrays go on to the code below the switch.
    switch (lType) {
        case pw::vt::Byte: return ReadByte(Out, lPos);
        case pw::vt::Integer: return ReadInteger(Out, lPos);
        case pw::vt::Boolean: return ReadBoolean(Out, lPos);
        case pw::vt::Single: return ReadSingle(Out, lPos);
        case pw::vt::Date: return ReadDate(Out, lPos);
        case pw::vt::Double: return ReadDouble(Out, lPos);
        case pw::vt::Currency: return ReadCurrency(Out, lPos);
        case pw::vt::Long: return ReadLong(Out, lPos);
        case pw::vt::String:
        case kByteArray: break;
        default: return 0;
    }
    // lLen and the result count bytes, not characters, so a double-byte character of the code page
    // counts as two. Without lLen everything from the position to the end is read.
    const QByteArray read = ReadBytes(opt(lPos, -1), opt(lLen, -1));
    if (read.isEmpty()) return 0;
    Out = lType == pw::vt::String ? Variant(pw::cp936::decode(read)) : Variant::fromBytes(read);
    return static_cast<int32_t>(read.size());
}

int32_t QoStream::ReadByte(Variant& Out, const Variant& lPos)
{
    return readFixed<uint8_t>(Out, lPos, [](uint8_t v) { return Variant(v); });
}
int32_t QoStream::ReadInteger(Variant& Out, const Variant& lPos)
{
    return readFixed<int16_t>(Out, lPos, [](int16_t v) { return Variant(v); });
}
int32_t QoStream::ReadBoolean(Variant& Out, const Variant& lPos)
{
    // The stored word as it is.
    return readFixed<int16_t>(Out, lPos, [](int16_t v) { return Variant::booleanFromRaw(v); });
}
int32_t QoStream::ReadSingle(Variant& Out, const Variant& lPos)
{
    // The bytes are put in order as an integer of the same width and then reinterpreted as a
    // float, so the bit pattern is kept with no numeric conversion.
    return readFixed<uint32_t>(Out, lPos, [](uint32_t v) { return Variant(std::bit_cast<float>(v)); });
}
int32_t QoStream::ReadDate(Variant& Out, const Variant& lPos)
{
    return readFixed<uint64_t>(Out, lPos, [](uint64_t v) { return Variant(pw::Date{std::bit_cast<double>(v)}); });
}
int32_t QoStream::ReadDouble(Variant& Out, const Variant& lPos)
{
    return readFixed<uint64_t>(Out, lPos, [](uint64_t v) { return Variant(std::bit_cast<double>(v)); });
}
int32_t QoStream::ReadCurrency(Variant& Out, const Variant& lPos)
{
    // The stored 64-bit integer goes into the Currency unscaled, matching v.scaled that
    // InsertCurrency and WriteCurrency store.
    return readFixed<int64_t>(Out, lPos, [](int64_t v) { return Variant(pw::Currency{v}); });
}
int32_t QoStream::ReadLong(Variant& Out, const Variant& lPos)
{
    return readFixed<int32_t>(Out, lPos, [](int32_t v) { return Variant(v); });
}
int32_t QoStream::ReadString(Variant& Out, const Variant& lPos, const Variant& lLen)
{
    return ReadVariant(pw::vt::String, Out, lPos, lLen);
}
int32_t QoStream::ReadBlock(Variant& Out, const Variant& lPos, const Variant& lLen)
{
    return ReadVariant(kByteArray, Out, lPos, lLen);
}

QByteArray QoStream::ReadBytes(int32_t position, int32_t count)
{
    // A refused range gives an empty array, the same as a read that delivers nothing; callers
    // can't tell the two apart.
    const std::optional<Window> w = readWindow(position, count);
    return w ? readAt(*w) : QByteArray();
}

QString QoStream::ReadLine()
{
    // A blank line also comes back as an empty string, so a caller that loops has to look at the
    // position, for instance through IsOutOfRange, to recognise the end.
    if (!IsOpen()) return {};
    const int32_t length = Length();
    const int32_t start = Position();
    if (start < 0 || start > length - 1) return {};
    seekTo(start);
    QByteArray line;
    int32_t at = start;
    while (at < length) {
        char buffer[kLineBlock];
        // The array only wraps buffer without copying it. It must not outlive this round of the
        // loop, and the append to line makes the lasting copy.
        const QByteArray block = QByteArray::fromRawData(buffer, readHere(buffer, std::min(kLineBlock, length - at)));
        if (block.isEmpty()) break;
        const auto end = std::find_if(block.begin(), block.end(), [](char c) { return c == '\r' || c == '\n'; });
        const int32_t endIndex = static_cast<int32_t>(end - block.begin());
        line += block.left(endIndex);
        // No line end in this block: its bytes are already in line, and the stream stands at the
        // start of the next block.
        if (end == block.end()) {
            at += static_cast<int32_t>(block.size());
            continue;
        }
        // next is the first byte after the line end. For "ab", CR, LF, "cd" read from 0, endIndex
        // is 2 and next is 3; the LF found there moves it to 4.
        int32_t next = at + endIndex + 1;
        if (*end == '\r' && next < length) {
            // The byte after a CR may lie in the next block.
            char after = 0;
            // If the CR is the block's last byte, the stream stands directly behind it, so reading
            // one byte more gives its successor.
            if (endIndex + 1 < block.size())
                after = block[endIndex + 1];
            else
                readHere(&after, 1);
            if (after == '\n') ++next;
        }
        // The block was usually read beyond the line end, so the position is set back to where the
        // next line starts.
        seekTo(next);
        return pw::cp936::decode(line);
    }
    // Text after the last line end is not a line.
    seekTo(length);
    return {};
}

Variant QoStream::Mid(const Variant& lStart, const Variant& lLength)
{
    std::optional<Window> w = readWindow(opt(lStart, -1), opt(lLength, -1));
    if (!w) return emptyBytes();
    // Unlike the Read methods, this one puts the position back where it was.
    const int32_t saved = Position();
    const QByteArray read = readAt(*w);
    seekTo(saved);
    return Variant::fromBytes(read);
}

int32_t QoStream::ReadChunk(Variant& bOutChunk, const Variant& lLimitMin, const Variant& lLimitMax,
                            const Variant& lChunkSize)
{
    if (!IsOpen()) return 0;
    const int32_t length = Length();
    const int32_t at = Position();
    // Both limits are inclusive. A missing lower limit is the current position and a missing upper
    // one the last byte; at the end of the stream the first therefore fails the check and the call
    // answers 0, which ends a reading loop.
    int32_t low = opt(lLimitMin, -1);
    if (low == -1) low = at;
    if (low < 0 || low > length - 1) return 0;
    int32_t high = opt(lLimitMax, -1);
    if (high == -1) high = length - 1;
    if (high < 0 || high > length - 1 || high < low) return 0;
    const int32_t chunk = opt(lChunkSize, kDefaultChunkSize);
    // The position has to lie within the limits already; the call does not move it there.
    if (at < low || at > high || chunk < 0) return 0;
    int32_t size = chunk;
    // The last chunk is cut at the upper limit. With high 9 and chunks of 4, a read at 4 takes
    // bytes 4 to 7; at 8 the end would be 11, so size becomes 2. A chunk size of 0 takes all that
    // is left up to high.
    if (chunk == 0 || checked(int64_t(at) + chunk - 1) > high) size = high - at + 1;
    bOutChunk = Variant::fromBytes(readAt(Window{at, size}));
    return size;
}

Variant QoStream::ToArray()
{
    if (!IsOpen() || Length() == 0) return emptyBytes();
    return Variant::fromBytes(wholeContent());
}

pw::Ref<pw::SystemStream> QoStream::contentAsSystemStream()
{
    // A closed or empty stream still gives a system stream, one with nothing written to it.
    auto stream = pw::makeRef<pw::SystemStream>();
    if (IsOpen() && Length() > 0) stream->write(wholeContent());
    return stream;
}

// ---------------------------------------------------------------- search and edit

int32_t QoStream::Instr(int32_t lStart, const Variant& toFind, const Variant& lCompareMethod)
{
    // 0 stands for a stream that can't be searched; -1 for a closed stream, a start outside the
    // content or nothing to find.
    if (!editable()) return 0;
    if (!IsOpen()) return -1;
    const int32_t length = Length();
    if (lStart < 0 || lStart > length - 1) return -1;
    Variant needle = bytes::VariantToBytes(toFind);
    if (modFuncsForStorage::IsArrayEmpty(needle)) return -1;
    return bytes::FindBytes(lStart, Variant::fromBytes(wholeContent()), needle, opt(lCompareMethod, 0));
}

Variant QoStream::Replace(const Variant& vFind, const Variant& vReplace, const Variant& lStart, const Variant& lCount,
                          const Variant& lTimes, const Variant& lCompare)
{
    if (!editable() || !IsOpen() || Length() == 0) return emptyBytes();
    // The result is a new array built from the content; the stream itself is not changed. By
    // default the call passes start 0 and -1 for both count and times.
    return bytes::ReplaceBytes(Variant::fromBytes(wholeContent()), vFind, vReplace, opt(lStart, 0), opt(lCount, -1),
                               opt(lTimes, -1), opt(lCompare, 0));
}

Variant QoStream::ReplaceEx(int32_t lStart, int32_t lCount, const Variant& vReplace)
{
    if (!editable() || !IsOpen() || Length() == 0) return emptyBytes();
    // As with Replace, the result is returned and not stored. The range is passed on as given,
    // without a check here.
    return bytes::ReplaceRange(Variant::fromBytes(wholeContent()), lStart, lCount, vReplace);
}

bool QoStream::Remove(int32_t lStart, int32_t lCount)
{
    if (!editable() || !IsOpen()) return false;
    const int32_t length = Length();
    // The whole range must exist: in 10 bytes, removing 2 at 8 works, while 3 at 8 gives 11 and
    // answers false. Unlike Replace, this changes the stream.
    if (lStart < 0 || lStart > length - 1 || lCount < 1 || checked(int64_t(lStart) + lCount) > length) return false;
    removeRange(lStart, lCount);
    return true;
}

// ---------------------------------------------------------------- writing and inserting

bool QoStream::startWrite(qsizetype count, int32_t lPos)
{
    // An empty write is refused before the seek, so it answers 0 and leaves the position alone.
    if (!IsOpen() || count == 0) return false;
    const int32_t at = lPos == -1 ? Position() : lPos;
    // Only negative positions are refused; a write may start at the end or beyond it.
    if (at < 0) return false;
    // Called only for its check on the end of the write, and before the seek, so that the position
    // has not yet moved.
    checked(int64_t(at) + count);
    seekTo(at);
    return true;
}

bool QoStream::startInsert(qsizetype count, int32_t lPos)
{
    if (!editable() || !IsOpen() || count == 0) return false;
    const int32_t length = Length();
    const int32_t at = lPos == -1 ? Position() : lPos;
    // An insert goes in front of an existing byte: 10 bytes allow 0 to 9. Position 10 is refused,
    // as is every position in an empty stream; appending is done with a write.
    if (at < 0 || at > length - 1) return false;
    // The whole content grows by count wherever the insert lands, so the new length is checked and
    // not the end of the inserted part.
    checked(int64_t(length) + count);
    seekTo(at);
    return true;
}

int32_t QoStream::putBytes(const QByteArray& data, const Variant& lPos, bool insert)
{
    const int32_t at = opt(lPos, -1);
    // startInsert and startWrite also seek, so the hooks below act at the settled position and
    // take none themselves.
    if (insert ? !startInsert(data.size(), at) : !startWrite(data.size(), at)) return 0;
    if (insert)
        insertHere(data.constData(), int32_t(data.size()));
    else
        writeHere(data);
    return int32_t(data.size());
}

template <class T>
int32_t QoStream::putFixed(T value, const Variant& lPos, bool insert)
{
    // The size of T decides how many bytes are stored, so callers must pass the exact type. An
    // int32_t of 258 becomes the bytes 02 01 00 00.
    char raw[sizeof(T)];
    qToLittleEndian(value, raw);
    const int32_t at = opt(lPos, -1);
    if (insert ? !startInsert(sizeof(T), at) : !startWrite(sizeof(T), at)) return 0;
    if (insert)
        insertHere(raw, sizeof(T));
    else
        writeHere(raw, sizeof(T));
    return sizeof(T);
}

int32_t QoStream::putValue(const Variant& value, const Variant& lPos, bool insert)
{
    // Tested ahead of putBytes so that a stream that can't take the value answers 0 without
    // converting it.
    if (insert ? !editable() || !IsOpen() : !IsOpen()) return 0;
    return putBytes(rawBytes(value), lPos, insert);
}

std::optional<QByteArray> QoStream::rangeBytes(const Variant& value, const Variant& lStart, const Variant& lCount)
{
    const int32_t start = opt(lStart, 0);
    const int32_t count = opt(lCount, -1);
    // Here start and count are in characters of the text, applied before encoding. "abcdef" with
    // start 4 and count 10 gives "ef", and a start at or past the end gives no bytes.
    if (value.isString() && clipsTextRange()) {
        // Out-of-range arguments raise on this branch instead of answering 0; only -1 is accepted
        // as a negative count, meaning the rest of the text.
        if (start < 0 || count < -1) pw::raise(pw::err::kInvalidCall);
        const QString text = value.toString();
        if (start >= text.size()) return QByteArray();
        return pw::cp936::encode(text.mid(start, count));
    }
    Variant out;
    int32_t outCount = 0;
    // nullopt marks a range the conversion refused, while an empty array is a valid range without
    // bytes. Both end as 0 in putRange.
    if (!bytes::ValueRangeToBytes(out, outCount, value, 0, start, count)) return std::nullopt;
    if (outCount == 0 || modFuncsForStorage::IsArrayEmpty(out)) return QByteArray();
    return out.toBytes();
}

int32_t QoStream::putRange(const Variant& value, const Variant& lPos, const Variant& lStart, const Variant& lCount,
                           bool insert)
{
    // Comes before rangeBytes, so a closed stream answers 0 even for arguments that would raise
    // there.
    if (insert ? !editable() || !IsOpen() : !IsOpen()) return 0;
    std::optional<QByteArray> data = rangeBytes(value, lStart, lCount);
    return data ? putBytes(*data, lPos, insert) : 0;
}

int32_t QoStream::InsertByte(uint8_t v, const Variant& lPos) { return putFixed(v, lPos, true); }
int32_t QoStream::InsertInteger(int16_t v, const Variant& lPos) { return putFixed(v, lPos, true); }
// A Boolean takes two bytes, the same width ReadBoolean reads. The cast matters: without it
// putFixed would store an int.
int32_t QoStream::InsertBoolean(bool v, const Variant& lPos) { return putFixed(int16_t(v ? -1 : 0), lPos, true); }
int32_t QoStream::InsertSingle(float v, const Variant& lPos)
{
    // Passes the bit pattern as an integer, the reverse of what ReadSingle does.
    return putFixed(std::bit_cast<uint32_t>(v), lPos, true);
}
int32_t QoStream::InsertDate(pw::Date v, const Variant& lPos)
{
    return putFixed(std::bit_cast<uint64_t>(v.days), lPos, true);
}
int32_t QoStream::InsertDouble(double v, const Variant& lPos)
{
    return putFixed(std::bit_cast<uint64_t>(v), lPos, true);
}
int32_t QoStream::InsertCurrency(pw::Currency v, const Variant& lPos) { return putFixed(v.scaled, lPos, true); }
int32_t QoStream::InsertLong(int32_t v, const Variant& lPos) { return putFixed(v, lPos, true); }
int32_t QoStream::InsertString(const QString& s, const Variant& lPos, const Variant& lStart, const Variant& lCount)
{
    return putRange(Variant(s), lPos, lStart, lCount, true);
}
int32_t QoStream::InsertBlock(const Variant& b, const Variant& lPos, const Variant& lStart, const Variant& lCount)
{
    // Other types are refused instead of being converted to bytes.
    if (!b.isByteArray()) return 0;
    return putRange(b, lPos, lStart, lCount, true);
}

// True is the word FF FF.
int32_t QoStream::WriteByte(uint8_t v, const Variant& lPos) { return putFixed(v, lPos, false); }
int32_t QoStream::WriteInteger(int16_t v, const Variant& lPos) { return putFixed(v, lPos, false); }
int32_t QoStream::WriteBoolean(bool v, const Variant& lPos) { return putFixed(int16_t(v ? -1 : 0), lPos, false); }
int32_t QoStream::WriteSingle(float v, const Variant& lPos)
{
    return putFixed(std::bit_cast<uint32_t>(v), lPos, false);
}
int32_t QoStream::WriteDate(pw::Date v, const Variant& lPos)
{
    return putFixed(std::bit_cast<uint64_t>(v.days), lPos, false);
}
int32_t QoStream::WriteDouble(double v, const Variant& lPos)
{
    return putFixed(std::bit_cast<uint64_t>(v), lPos, false);
}
int32_t QoStream::WriteCurrency(pw::Currency v, const Variant& lPos) { return putFixed(v.scaled, lPos, false); }
int32_t QoStream::WriteLong(int32_t v, const Variant& lPos) { return putFixed(v, lPos, false); }
int32_t QoStream::WriteString(const QString& s, const Variant& lPos, const Variant& lStart, const Variant& lCount)
{
    return putRange(Variant(s), lPos, lStart, lCount, false);
}
int32_t QoStream::WriteBlock(const Variant& b, const Variant& lPos, const Variant& lStart, const Variant& lCount)
{
    if (!b.isByteArray()) return 0;
    return putRange(b, lPos, lStart, lCount, false);
}

// The position becomes a Variant on the way, so -1 means the current position here too.
int32_t QoStream::WriteBytes(const QByteArray& bytes, int32_t position) { return putBytes(bytes, position, false); }

int32_t QoStream::WriteVariant(const Variant& v, const Variant& lPos, const Variant& lStart, const Variant& lCount)
{
    // Start and count apply to strings and byte arrays only; for the scalar types they are ignored
    // and the whole value is written.
    switch (v.type()) {
        case pw::vt::Integer:
        case pw::vt::Long:
        case pw::vt::Single:
        case pw::vt::Double:
        case pw::vt::Currency:
        case pw::vt::Date:
        case pw::vt::Boolean:
        case pw::vt::Byte: return putValue(v, lPos, false);
        // Depends on the concrete stream; where writesDecimal() is false the value is not written
        // and the answer is 0.
        case pw::vt::Decimal: return writesDecimal() ? putValue(v, lPos, false) : 0;
        case pw::vt::String: return WriteString(v.toString(), lPos, lStart, lCount);
        case kByteArray: return WriteBlock(v, lPos, lStart, lCount);
        default: return 0;
    }
}

// ---------------------------------------------------------------- copies between streams

int32_t QoStream::copyFrom(const pw::Ref<QoStream>& source, const Variant& lPos, const Variant& lStartPos,
                           const Variant& lLength, const Variant& lChunkSize, bool insert)
{
    // Both streams must be open, and both are moved by the copy: each ends up behind the last byte
    // it read or wrote.
    if ((insert && !editable()) || !IsOpen() || !source || !source->IsOpen()) return 0;
    const int32_t sourceLength = source->Length();
    int32_t first = opt(lStartPos, -1);
    if (first == -1) first = source->Position();
    if (first < 0 || first > sourceLength - 1) return 0;
    int32_t count = opt(lLength, -1);
    // A missing length means up to the end, whatever the start: the surplus this gives is cut off
    // when last is computed.
    if (count == -1) count = sourceLength;
    if (count < 0) return 0;
    // The last source byte to copy, inclusive. With 10 source bytes, first 4 and count 10, 4 + 10
    // - 1 is 13, which is cut to 9, so 6 bytes are copied.
    const int32_t last = std::min(checked(int64_t(first) + count - 1), sourceLength - 1);

    int32_t at = opt(lPos, -1);
    if (at == -1) at = Position();
    // Tested here as well as in startInsert, so that a refused insert leaves the source's position
    // alone.
    if (at < 0 || (insert && at > Length() - 1)) return 0;
    // The target is placed once. Each putBytes in the loop gets no position and carries on where
    // the previous one stopped, which keeps the chunks in order.
    seekTo(at);
    // ReadChunk demands a position between its limits, so the source has to stand on first before
    // the loop.
    source->MoveTo(first);

    int64_t total = 0;
    Variant chunk;
    const Variant chunkSize(opt(lChunkSize, kDefaultChunkSize));
    // With first 4, last 9 and chunks of 4, the rounds read bytes 4 to 7 and 8 to 9. The position
    // is then 10, above the limit, so ReadChunk answers 0 and the loop ends. A negative chunk size
    // ends it at once.
    while (source->ReadChunk(chunk, first, last, chunkSize) > 0) {
        total += putBytes(chunk.toBytes(), Variant::missing(), insert);
    }
    return checked(total);
}

int32_t QoStream::WriteFromStream(const pw::Ref<QoStream>& oStream, const Variant& lPos, const Variant& lStartPos,
                                  const Variant& lLength, const Variant& lChunkSize)
{
    return copyFrom(oStream, lPos, lStartPos, lLength, lChunkSize, false);
}

int32_t QoStream::InsertFromStream(const pw::Ref<QoStream>& oStream, const Variant& lPos, const Variant& lStartPos,
                                   const Variant& lLength, const Variant& lChunkSize)
{
    return copyFrom(oStream, lPos, lStartPos, lLength, lChunkSize, true);
}

int32_t QoStream::copyFromBytes(const Variant& bChunk, const Variant& lPos, const Variant& lStartPos,
                                const Variant& lLength, const Variant& lChunkSize, bool insert)
{
    if ((insert && !editable()) || !bChunk.isByteArray() || modFuncsForStorage::IsArrayEmpty(bChunk)) return 0;
    // A temporary memory stream lets copyFrom do the work. It is new and so stands at 0, which
    // makes a missing lStartPos mean the first byte.
    auto source = pw::makeRef<QoMemoryStream>();
    source->InitFromBytes(bChunk.toBytes());
    return copyFrom(source, lPos, lStartPos, lLength, lChunkSize, insert);
}

int32_t QoStream::WriteChunck(const Variant& bChunk, const Variant& lPos, const Variant& lStartPos,
                              const Variant& lLength, const Variant& lChunkSize)
{
    return copyFromBytes(bChunk, lPos, lStartPos, lLength, lChunkSize, false);
}

int32_t QoStream::InsertChunck(const Variant& bChunk, const Variant& lPos, const Variant& lStartPos,
                               const Variant& lLength, const Variant& lChunkSize)
{
    return copyFromBytes(bChunk, lPos, lStartPos, lLength, lChunkSize, true);
}

// ---------------------------------------------------------------- members by name

namespace {

template <class T, class Convert>
pw::MemberCall valueWrite(int32_t (QoStream::*fn)(T, const Variant&), Convert convert)
{
    // Adapts a write or insert whose value type needs its own conversion from a Variant. The call
    // takes the value and an optional position; any other number of arguments raises. The cast to
    // a reference throws when self is not a QoStream.
    return [fn, convert](pw::Object& self, pw::Args& args) -> Variant {
        if (args.empty() || args.size() > 2) pw::raise(pw::err::kWrongArgumentCount);
        QoStream& stream = dynamic_cast<QoStream&>(self);
        return Variant((stream.*fn)(convert(args[0]), args.size() > 1 ? args[1] : Variant::missing()));
    };
}

}  // namespace

const pw::MemberTable* QoStream::memberTable() const { return &allMembers(); }

const pw::MemberTable& QoStream::allMembers()
{
    using pw::bind::member;
    using S = QoStream;
    // Built on the first call and shared by all streams afterwards; the reference stays valid
    // because the static is never replaced.
    static const pw::MemberTable& table = pw::permanentTable([] {
        // Date and Currency values go through valueWrite with these converters; the other members
        // are bound directly.
        auto date = [](const Variant& v) { return v.toDate(); };
        auto currency = [](const Variant& v) { return v.toCurrency(); };
        pw::MemberTable t;
        // The strings are the names by which members are looked up, so a changed spelling breaks
        // whoever calls by the old one. Position is entered twice, once for reading and once for
        // assigning.
        t.get("IsOpen", member(&S::IsOpen))
            .method("ReadLine", member(&S::ReadLine))
            .get("CanRead", member(&S::CanRead))
            .get("CanWrite", member(&S::CanWrite))
            .method("CloseStream", member(&S::CloseStream))
            .method("Mid", member(&S::Mid))
            .method("Instr", member(&S::Instr))
            .method("Replace", member(&S::Replace))
            .method("ReplaceEx", member(&S::ReplaceEx))
            .method("Remove", member(&S::Remove))
            .method("ReadVariant", member(&S::ReadVariant))
            .method("WriteVariant", member(&S::WriteVariant))
            .method("ReadByte", member(&S::ReadByte))
            .method("ReadInteger", member(&S::ReadInteger))
            .method("ReadBoolean", member(&S::ReadBoolean))
            .method("ReadSingle", member(&S::ReadSingle))
            .method("ReadDate", member(&S::ReadDate))
            .method("ReadDouble", member(&S::ReadDouble))
            .method("ReadCurrency", member(&S::ReadCurrency))
            .method("ReadString", member(&S::ReadString))
            .method("ReadLong", member(&S::ReadLong))
            .method("ReadBlock", member(&S::ReadBlock))
            .method("InsertByte", member(&S::InsertByte))
            .method("InsertInteger", member(&S::InsertInteger))
            .method("InsertBoolean", member(&S::InsertBoolean))
            .method("InsertSingle", member(&S::InsertSingle))
            .method("InsertDate", valueWrite(&S::InsertDate, date))
            .method("InsertDouble", member(&S::InsertDouble))
            .method("InsertCurrency", valueWrite(&S::InsertCurrency, currency))
            .method("InsertString", member(&S::InsertString))
            .method("InsertLong", member(&S::InsertLong))
            .method("InsertBlock", member(&S::InsertBlock))
            .method("WriteByte", member(&S::WriteByte))
            .method("WriteInteger", member(&S::WriteInteger))
            .method("WriteBoolean", member(&S::WriteBoolean))
            .method("WriteSingle", member(&S::WriteSingle))
            .method("WriteDate", valueWrite(&S::WriteDate, date))
            .method("WriteDouble", member(&S::WriteDouble))
            .method("WriteCurrency", valueWrite(&S::WriteCurrency, currency))
            .method("WriteString", member(&S::WriteString))
            .method("WriteLong", member(&S::WriteLong))
            .method("WriteBlock", member(&S::WriteBlock))
            .method("WriteFromStream", member(&S::WriteFromStream))
            .method("InsertFromStream", member(&S::InsertFromStream))
            .method("MoveTo", member(&S::MoveTo))
            .method("SeekPosition", member(&S::SeekPosition))
            .method("IsOutOfRange", member(&S::IsOutOfRange))
            .get("Length", member(&S::Length))
            .get("Position", member(&S::Position))
            .let("Position", member(&S::LetPosition))
            .method("ReadChunk", member(&S::ReadChunk))
            .method("WriteChunck", member(&S::WriteChunck))
            .method("InsertChunck", member(&S::InsertChunck))
            .method("ToArray", member(&S::ToArray));
        return t;
    }());
    return table;
}

namespace {
void copyMember(pw::MemberTable& table, const pw::Member& m)
{
    // A member may carry several of these at once, as Position does with get and let, so each is
    // tested on its own.
    if (m.method) table.method(m.name, m.method);
    if (m.get) table.get(m.name, m.get);
    if (m.let) table.let(m.name, m.let);
}
}  // namespace

void QoStream::addStreamMembers(pw::MemberTable& table)
{
    // Lets a derived class put the common members at a chosen place among its own, as
    // QoMemoryStream does between Encrypt and WriteObject.
    for (const pw::Member& m : allMembers().members()) copyMember(table, m);
}

void QoStream::addStreamMembers(pw::MemberTable& table, std::initializer_list<const char*> names)
{
    // Adds only the listed members, in the order of the list. A name that is not in the table is
    // passed over silently, so a misspelled one simply stays absent.
    for (const char* name : names)
        if (const pw::Member* m = allMembers().find(QString::fromLatin1(name))) copyMember(table, *m);
}

}  // namespace keelbase
