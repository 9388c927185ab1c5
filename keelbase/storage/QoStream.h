#pragma once
// The positioned byte stream of the library. QoStream is both the creatable
// null stream (closed, every member answers its zero result) and the base
// that holds the stream algorithms once: read window, write and insert rules,
// value encodings, line reading, search, chunked copies. The memory and file
// streams supply only the primitive operations below.
//
// Values are stored raw and little-endian, without type tags or length
// prefixes; texts as code page 936 bytes. Positions are 0-based; -1 means
// the current position, a length or count of -1 means "to the end".
// Refusals are zero results (0, -1 from Instr, False, "", an empty array);
// position arithmetic that leaves the signed 32-bit range raises 6.

#include "keelbase/core/Api.h"
#include "platform/Dispatch.h"
#include "platform/SystemStream.h"
#include "platform/Variant.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <optional>

namespace keelbase {

namespace streamdetail {
// A never-sized byte array: the "empty byte array" result.
KEELBASE_API pw::Variant emptyBytes();
// The integer, raising 6 when it leaves the signed 32-bit range.
inline int32_t checked(int64_t value)
{
    if (value < INT32_MIN || value > INT32_MAX) pw::raise(pw::err::kOverflow);
    return static_cast<int32_t>(value);
}
}  // namespace streamdetail

enum qoSeekOriginEnum : int32_t { qoSeekBegin = 0, qoSeekCurrent = 1, qoSeekEnd = 2 };
enum qoCompareMethodEnum : int32_t { qoBinaryCompare = 0, qoTextCompare = 1 };

class KEELBASE_API QoStream : public virtual pw::Object {
public:
    using V = pw::Variant;

    QoStream() = default;

    // Inline: the typed reads and writes ask them for every value.
    bool IsOpen() { return isOpenNow(); }
    bool CanRead() { return IsOpen(); }
    bool CanWrite() { return IsOpen(); }
    void CloseStream();
    QString ReadLine();
    V Mid(const V& lStart = V::missing(), const V& lLength = V::missing());
    int32_t Instr(int32_t lStart, const V& toFind, const V& lCompareMethod = V::missing());
    V Replace(const V& vFind, const V& vReplace, const V& lStart = V::missing(), const V& lCount = V::missing(),
              const V& lTimes = V::missing(), const V& lCompare = V::missing());
    V ReplaceEx(int32_t lStart, int32_t lCount, const V& vReplace);
    bool Remove(int32_t lStart, int32_t lCount);

    int32_t ReadVariant(int32_t lType, V& Out, const V& lPos = V::missing(), const V& lLen = V::missing());
    int32_t WriteVariant(const V& v, const V& lPos = V::missing(), const V& lStart = V::missing(),
                         const V& lCount = V::missing());

    int32_t ReadByte(V& Out, const V& lPos = V::missing());
    int32_t ReadInteger(V& Out, const V& lPos = V::missing());
    int32_t ReadBoolean(V& Out, const V& lPos = V::missing());
    int32_t ReadSingle(V& Out, const V& lPos = V::missing());
    int32_t ReadDate(V& Out, const V& lPos = V::missing());
    int32_t ReadDouble(V& Out, const V& lPos = V::missing());
    int32_t ReadCurrency(V& Out, const V& lPos = V::missing());
    int32_t ReadString(V& Out, const V& lPos = V::missing(), const V& lLen = V::missing());
    int32_t ReadLong(V& Out, const V& lPos = V::missing());
    int32_t ReadBlock(V& Out, const V& lPos = V::missing(), const V& lLen = V::missing());
    // Library-internal: ReadBlock's bytes without a variant around them
    // (count -1: the rest); empty when the window refuses them.
    QByteArray ReadBytes(int32_t position, int32_t count);

    int32_t InsertByte(uint8_t v, const V& lPos = V::missing());
    int32_t InsertInteger(int16_t v, const V& lPos = V::missing());
    int32_t InsertBoolean(bool v, const V& lPos = V::missing());
    int32_t InsertSingle(float v, const V& lPos = V::missing());
    int32_t InsertDate(pw::Date v, const V& lPos = V::missing());
    int32_t InsertDouble(double v, const V& lPos = V::missing());
    int32_t InsertCurrency(pw::Currency v, const V& lPos = V::missing());
    int32_t InsertString(const QString& s, const V& lPos = V::missing(), const V& lStart = V::missing(),
                         const V& lCount = V::missing());
    int32_t InsertLong(int32_t v, const V& lPos = V::missing());
    int32_t InsertBlock(const V& b, const V& lPos = V::missing(), const V& lStart = V::missing(),
                        const V& lCount = V::missing());

    int32_t WriteByte(uint8_t v, const V& lPos = V::missing());
    int32_t WriteInteger(int16_t v, const V& lPos = V::missing());
    int32_t WriteBoolean(bool v, const V& lPos = V::missing());
    int32_t WriteSingle(float v, const V& lPos = V::missing());
    int32_t WriteDate(pw::Date v, const V& lPos = V::missing());
    int32_t WriteDouble(double v, const V& lPos = V::missing());
    int32_t WriteCurrency(pw::Currency v, const V& lPos = V::missing());
    int32_t WriteString(const QString& s, const V& lPos = V::missing(), const V& lStart = V::missing(),
                        const V& lCount = V::missing());
    int32_t WriteLong(int32_t v, const V& lPos = V::missing());
    int32_t WriteBlock(const V& b, const V& lPos = V::missing(), const V& lStart = V::missing(),
                       const V& lCount = V::missing());
    // Library-internal: WriteBlock of a whole byte array, without a variant.
    int32_t WriteBytes(const QByteArray& bytes, int32_t position);

    int32_t WriteFromStream(const pw::Ref<QoStream>& oStream, const V& lPos = V::missing(),
                            const V& lStartPos = V::missing(), const V& lLength = V::missing(),
                            const V& lChunkSize = V::missing());
    int32_t InsertFromStream(const pw::Ref<QoStream>& oStream, const V& lPos = V::missing(),
                             const V& lStartPos = V::missing(), const V& lLength = V::missing(),
                             const V& lChunkSize = V::missing());

    bool MoveTo(const V& lPos = V::missing());
    int32_t SeekPosition(int32_t Offset, int32_t Loc);
    bool IsOutOfRange();
    int32_t Length() { return isOpenNow() ? streamdetail::checked(sizeNow()) : 0; }
    int32_t Position() { return isOpenNow() ? streamdetail::checked(offsetNow()) : 0; }
    void LetPosition(int32_t v) { MoveTo(v); }

    int32_t ReadChunk(V& bOutChunk, const V& lLimitMin = V::missing(), const V& lLimitMax = V::missing(),
                      const V& lChunkSize = V::missing());
    int32_t WriteChunck(const V& bChunk, const V& lPos = V::missing(), const V& lStartPos = V::missing(),
                        const V& lLength = V::missing(), const V& lChunkSize = V::missing());
    int32_t InsertChunck(const V& bChunk, const V& lPos = V::missing(), const V& lStartPos = V::missing(),
                         const V& lLength = V::missing(), const V& lChunkSize = V::missing());
    V ToArray();

    const pw::MemberTable* memberTable() const override;

protected:
    // Primitive operations of a concrete stream. The null stream is closed,
    // so the algorithms never reach them through it.
    virtual bool isOpenNow() { return false; }
    virtual int64_t sizeNow() { return 0; }
    virtual int64_t offsetNow() { return 0; }
    virtual void seekTo(int32_t position) {}
    // Reads up to count bytes at the current position into out and moves
    // past them; answers how many it read (fewer only if the content shrank).
    virtual int32_t readHere(char* out, int32_t count) { return 0; }
    // Writes at the current position, zero-filling any gap before it, and moves past.
    virtual void writeHere(const char* data, int32_t count) {}
    // The same for whole arrays: a stream may keep the caller's shared bytes.
    virtual void writeHere(const QByteArray& bytes) { writeHere(bytes.constData(), int32_t(bytes.size())); }
    virtual void insertHere(const char* data, int32_t count) {}
    virtual void removeRange(int32_t start, int32_t count) {}
    // The whole content; called only on an open, non-empty stream.
    virtual QByteArray wholeContent() { return {}; }
    virtual void closeNow() {}

    // Class rules. Streams that do not edit answer 0 from Instr, Replace,
    // ReplaceEx, Remove and every insert.
    virtual bool editable() const { return false; }
    // The file stream clips a text range where the memory stream refuses it.
    virtual bool clipsTextRange() const { return false; }
    virtual bool writesDecimal() const { return false; }

    // A system stream holding the content, its pointer after the bytes.
    pw::Ref<pw::SystemStream> contentAsSystemStream();
    // Adds members of the stream interface to a class's own table: all of
    // them, or the named ones in the order given.
    static void addStreamMembers(pw::MemberTable& table);
    static void addStreamMembers(pw::MemberTable& table, std::initializer_list<const char*> names);

private:
    static const pw::MemberTable& allMembers();

    struct Window {
        int32_t start;
        int32_t count;
    };
    // The read window of count bytes at lPos (-1: Position; count -1: the rest).
    std::optional<Window> readWindow(int32_t lPos, int32_t count);
    QByteArray readAt(const Window& w);
    // A value's little-endian bytes read onto the stack and made into Out;
    // the byte count read, 0 (Out unchanged) when the window refuses them.
    template <class T, class Make>
    int32_t readFixed(V& Out, const V& lPos, Make make);
    // Moves to where count bytes at lPos are written or inserted; false
    // when refused.
    bool startWrite(qsizetype count, int32_t lPos);
    bool startInsert(qsizetype count, int32_t lPos);
    int32_t putBytes(const QByteArray& bytes, const V& lPos, bool insert);
    // A value's little-endian bytes written or inserted from the stack.
    template <class T>
    int32_t putFixed(T value, const V& lPos, bool insert);
    // The bytes of the characters or bytes lStart..lStart+lCount-1 of a
    // text or byte array; nullopt when the range is refused.
    std::optional<QByteArray> rangeBytes(const V& value, const V& lStart, const V& lCount);
    int32_t putValue(const V& value, const V& lPos, bool insert);
    int32_t putRange(const V& value, const V& lPos, const V& lStart, const V& lCount, bool insert);
    int32_t copyFrom(const pw::Ref<QoStream>& source, const V& lPos, const V& lStartPos, const V& lLength,
                     const V& lChunkSize, bool insert);
    int32_t copyFromBytes(const V& bChunk, const V& lPos, const V& lStartPos, const V& lLength, const V& lChunkSize,
                          bool insert);
};

}  // namespace keelbase
