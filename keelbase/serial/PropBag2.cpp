#include "keelbase/serial/PropBag2.h"

#include "keelbase/core/ObjectDefaults.h"
#include "keelbase/serial/modSerializeFuncs.h"
#include "keelbase/storage/modFuncsForStorage.h"
#include "platform/Binding.h"
#include "platform/CastCache.h"
#include "platform/Cp936.h"

#include <QtEndian>

#include <cstring>
#include <string>

namespace keelbase {

using codec::ByteReader;
using codec::ByteWriter;
using pw::Variant;
namespace vt = pw::vt;

namespace {

// Every read names it: a view of the literal, with no copy to make.
QString source()
{
    return QString::fromRawData(reinterpret_cast<const QChar*>(PropBag2::kSource),
                                qsizetype(std::char_traits<char16_t>::length(PropBag2::kSource)));
}

enum : uint8_t {
    kNullRecord = 1,
    kNamedRecord = 2,
    kStreamRecord = 4,
    kStreamInitRecord = 8,
    kBagRecord = 16,
    kOpaqueRecord = 32,
    kBackReference = 0x40,
};

// The record an object is written as; id takes the class identifier of
// the standard-object kinds.
uint8_t recordTypeOf(const pw::Ref<pw::Object>& o, QUuid& id)
{
    if (!o) return kNullRecord;
    if (pw::cachedRefCast<pw::IStreamPersistence>(o) || pw::cachedRefCast<pw::IStreamPersistence2>(o))
        return kNamedRecord;
    if (pw::cachedRefCast<pw::IPersistStream>(o)) {
        id = StandardObjects::streamClassOf(*o);
        if (!id.isNull()) return kStreamRecord;
    }
    if (auto init = pw::cachedRefCast<IPersistStreamInit>(o)) {
        id = init->GetClassID();
        return kStreamInitRecord;
    }
    if (auto bag = pw::cachedRefCast<IPersistPropertyBag>(o)) {
        id = bag->GetClassID();
        return kBagRecord;
    }
    return kOpaqueRecord;
}

QString classNameOf(const pw::Ref<pw::Object>& o)
{
    if (auto p = pw::cachedRefCast<pw::IStreamPersistence>(o)) return p->ClassName();
    return pw::cachedRefCast<pw::IStreamPersistence2>(o)->ClassName();
}

// Type codes with a row in the value table.
bool hasValueRow(uint16_t code)
{
    switch (code) {
        case vt::Empty:
        case vt::Null:
        case vt::Error:
        case vt::String:
        case vt::Object:
        case vt::Unknown: return true;
        default: return codec::hasRawForm(code) || codec::isArrayCode(code);
    }
}

[[noreturn]] void refuse() { pw::raise(pw::err::kInvalidCall, source()); }

// What the contents cannot carry so that it reads back: these raise
// instead of writing bytes that would read back empty or not at all.
void checkArrayShape(const pw::Array& a)
{
    const uint16_t e = a.elementType();
    if (e == vt::Record) codec::raiseRecord(source());
    if (e == vt::Unknown || !codec::readableElementType(e)) refuse();
    if (!a.isSized()) return;
    if (a.dims() > codec::kMaxDimensions) refuse();
    if (a.dims() == 1) {
        if (a.ubound() == -1 && a.size() > 0) refuse();
        if (!codec::rawElementSize1D(e) && e != vt::String && e != vt::Variant && e != vt::Object) refuse();
    } else if (e == vt::String || codec::descriptorElementSize(e) == 0) {
        refuse();
    }
}

void checkValue(const Variant& v, int depth)
{
    if (depth > codec::kMaxDepth) codec::raiseTooDeep(source());
    const uint16_t code = modSerializeFuncs::TypeCodeOf(v);
    if (code == vt::Record) codec::raiseRecord(source());
    if (code == vt::Date && !codec::validDate(v.toDate().days)) refuse();
    if (!hasValueRow(code) || code == vt::Variant) refuse();
    if (!v.isArray()) return;
    const pw::Array& a = v.array();
    checkArrayShape(a);
    if (a.elementType() == vt::Variant)
        for (int64_t i = 0; i < a.size(); ++i) checkValue(a.at(i), depth + 1);
}

// A count: tag 0 and a byte, tag 1 and 16 bits, or tag 2 and 32 bits.
int countTag(int32_t v) { return v >= 0 && v <= 255 ? 0 : v >= INT16_MIN && v <= INT16_MAX ? 1 : 2; }

void writeCount(ByteWriter& w, int32_t v)
{
    const int tag = countTag(v);
    w.u8(uint8_t(tag));
    if (tag == 0)
        w.u8(uint8_t(v));
    else if (tag == 1)
        w.i16(int16_t(v));
    else
        w.i32(v);
}

// Sets the count written at at, for the value was, to v, widening its field
// when v needs a larger tag.
void rewriteCount(ByteWriter& w, qsizetype at, int32_t was, int32_t v)
{
    const int tag = countTag(v);
    if (tag == countTag(was)) {
        if (tag == 0)
            w.patch(at + 1, uint8_t(v));
        else if (tag == 1)
            w.patch(at + 1, int16_t(v));
        else
            w.patch(at + 1, v);
        return;
    }
    char field[5] = {char(tag)};
    qToLittleEndian(v, field + 1);
    const int widths[] = {2, 3, 5};
    w.replace(at, widths[countTag(was)], field, widths[tag]);
}

int32_t readCount(ByteReader& r)
{
    switch (r.u8()) {
        case 0: return r.u8();
        case 1: return r.i16();
        case 2: return r.i32();
        default: r.fail();  // no writer makes another tag
    }
}

// The position a name "0" to "99" gives, as records name their entries by
// position (positionName, so that reading such a name allocates nothing);
// -1 for other names.
int smallPosition(std::string_view bytes)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (bytes.size() == 1 && digit(bytes[0])) return bytes[0] - '0';
    if (bytes.size() == 2 && digit(bytes[0]) && bytes[0] != '0' && digit(bytes[1]))
        return (bytes[0] - '0') * 10 + bytes[1] - '0';
    return -1;
}

int32_t checked32(qsizetype size)
{
    if (size > INT32_MAX) pw::raise(pw::err::kOverflow, source());
    return int32_t(size);
}

// Byte strings compared a word at a time, without a call: class names are
// short, and many differ only past the library's prefix they share.
bool sameBytes(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    const size_t n = a.size();
    if (n < sizeof(uint64_t)) return a == b;
    const auto word = [](const char* at) {
        uint64_t w;
        std::memcpy(&w, at, sizeof w);
        return w;
    };
    // The last word first, overlapping the one before it when n is not a multiple of eight.
    if (word(a.data() + n - 8) != word(b.data() + n - 8)) return false;
    for (size_t i = 0; i + 8 < n; i += 8)
        if (word(a.data() + i) != word(b.data() + i)) return false;
    return true;
}

}  // namespace

// One write or read of contents: the bag whose values it codes, the object
// list it shares with child bags, and for reads the allow-list, whether it
// only walks (skipped payloads: nothing is made, positions are reserved) and
// where its unit starts (end offsets count from there).
struct PropBag2::Codec {
    PropBag2& bag;
    ObjectList& list;
    const SerialAllowList* allow = nullptr;
    bool walkOnly = false;
    qsizetype unitBase = 0;

    void writeText(ByteWriter& w, const QString& text)
    {
        if (bag.s_.inUnicode) {
            writeCount(w, checked32(text.size() * 2));
            return w.utf16(text);
        }
        // The byte count comes first: its field is written for the fewest
        // bytes the text can take, one per unit, and widened when more came.
        const qsizetype at = w.size();
        const int32_t least = checked32(text.size());
        writeCount(w, least);
        rewriteCount(w, at, least, checked32(w.ansi(text)));
    }

    void writeElementText(ByteWriter& w, const QString& text) { writeText(w, text); }

    static void writeTypeField(ByteWriter& w, uint16_t code)
    {
        if (code <= 36) {
            w.u8(uint8_t(code));
        } else {
            w.u8(0xFF);
            w.i16(int16_t(code));
        }
    }

    std::string_view readTextBytes(ByteReader& r)
    {
        const int32_t n = readCount(r);
        if (n < 0) r.fail();
        return {r.skip(n), size_t(n)};
    }

    QString decodeText(std::string_view bytes) const
    {
        const auto n = qsizetype(bytes.size());
        return bag.s_.inUnicode ? codec::utf16Text(bytes.data(), n) : pw::cp936::decode(bytes.data(), n);
    }

    // Piece by piece: a long text is never held whole as bytes.
    QString readText(ByteReader& r)
    {
        const int32_t n = readCount(r);
        if (n < 0) r.fail();
        return bag.s_.inUnicode ? codec::readUtf16Text(r, n) : codec::readAnsiText(r, n);
    }

    QString readName(ByteReader& r)
    {
        const std::string_view bytes = readTextBytes(r);
        if (!bag.s_.inUnicode)
            if (const int position = smallPosition(bytes); position >= 0) return positionName(position);
        return decodeText(bytes);
    }

    static uint16_t readTypeField(ByteReader& r)
    {
        const uint8_t first = r.u8();
        return first == 0xFF ? uint16_t(r.i16()) : first;
    }

    pw::Ref<PropBag2> makeChild(int depth)
    {
        auto child = pw::makeRef<PropBag2>();
        const State& s = bag.s_;
        child->fInitChild(false, s.storePropName, s.inUnicode, s.objectList, s.extraArg);
        child->fSetLibInfos(s.libInfos);
        child->s_.allow = s.allow;
        child->s_.depth = depth + 1;
        return child;
    }

    // --- writing

    void writeArray(ByteWriter& w, const pw::Array& a, int depth)
    {
        checkArrayShape(a);
        if (!a.isSized()) {
            w.i16(0);
            return;
        }
        const int dims = a.dims();
        w.i16(int16_t(dims));
        if (dims == 1) {
            writeCount(w, a.ubound());
            if (a.ubound() == -1) return;
            writeCount(w, a.lbound());
        } else {
            codec::writeDescriptor(w, a);
        }
        codec::writeElements(*this, w, a, depth);
    }

    void writeObject(ByteWriter& w, const pw::Ref<pw::Object>& o, int depth)
    {
        if (depth > codec::kMaxDepth) codec::raiseTooDeep(source());
        QUuid id;
        const uint8_t t = recordTypeOf(o, id);
        if (t == kNullRecord || t == kOpaqueRecord) {
            w.u8(t);
            return;
        }
        if (auto found = list.positions.find(o.get()); found != list.positions.end()) {
            if (found->second > INT16_MAX) pw::raise(pw::err::kOverflow, source());
            w.u8(t | kBackReference);
            w.i16(int16_t(found->second));
            return;
        }
        w.u8(t);
        list.positions.emplace(o.get(), int32_t(list.items.size()));
        list.items.push_back(o);
        if (t == kNamedRecord)
            writeText(w, classNameOf(o));
        else
            codec::writeClassId(w, id);
        const qsizetype endOffsetAt = w.size();
        w.i32(0);

        if (t == kNamedRecord || t == kBagRecord) {
            pw::Ref<PropBag2> child = makeChild(depth);
            auto lent = bag.lendChild(child);
            pw::Ref<pw::IProperties> handed = child;
            if (t == kBagRecord)
                pw::cachedRefCast<IPersistPropertyBag>(o)->Save(bag, false, true);
            else if (auto p = pw::cachedRefCast<pw::IStreamPersistence>(o))
                p->WriteProperties(handed);
            else
                pw::cachedRefCast<pw::IStreamPersistence2>(o)->WriteProperties(handed, bag.s_.extraArg);
            // The child's contents go straight after their length, which is
            // set (and widened when needed) once they are written: a large
            // text is copied into the page's bytes once, not once a level.
            const pw::Ref<PropBag2> nested = codec::bagLeftBehind<PropBag2>(handed, source());
            const qsizetype lengthAt = w.size();
            writeCount(w, 0);
            const qsizetype start = w.size();
            nested->encodeInto(w);
            rewriteCount(w, lengthAt, 0, checked32(w.size() - start));
        } else {
            auto stream = pw::makeRef<pw::SystemStream>();
            if (t == kStreamRecord)
                pw::cachedRefCast<pw::IPersistStream>(o)->Save(*stream);
            else
                pw::cachedRefCast<IPersistStreamInit>(o)->Save(*stream, false);
            w.raw(stream->bytes());
        }
        w.patch(endOffsetAt, checked32(w.size() - unitBase));
    }

    // --- reading

    void readEntries(ByteReader& r, std::vector<BagEntry>& out, int depth)
    {
        const int32_t n = readCount(r);
        // Every entry takes at least its type byte.
        if (n < 0 || n > r.remaining()) r.fail();
        out.reserve(size_t(n));
        for (int32_t i = 0; i < n; ++i) {
            BagEntry e;
            if (bag.s_.storePropName) e.name = readName(r);
            e.typeCode = readTypeField(r);
            e.value = codec::readValue(*this, r, e.typeCode, depth);
            out.push_back(std::move(e));
        }
    }

    void spendByteless(ByteReader& r, int64_t n)
    {
        list.bytelessBudget -= n;
        if (list.bytelessBudget < 0) r.fail();
    }

    Variant readArray(ByteReader& r, uint16_t e, int depth)
    {
        const int16_t dims = r.i16();
        if (dims < 0 || dims > codec::kMaxDimensions || e == vt::Unknown || !codec::readableElementType(e)) r.fail();
        if (dims == 0) return Variant(pw::Array(e));
        std::vector<pw::ArrayBound> bounds;
        if (dims == 1) {
            const int32_t upper = readCount(r);
            if (upper == -1) return Variant(pw::Array::sized(e, 0, 0));
            const int32_t lower = readCount(r);
            const int64_t count = int64_t(upper) - lower + 1;
            if (count < 0 || count > INT32_MAX) r.fail();
            bounds.push_back({lower, int32_t(count)});
        } else {
            bounds = codec::readDescriptor(r, e, dims);
        }
        const int64_t n = codec::elementCount(r, bounds);
        // Every element is paid for by bytes present, or by the budget of
        // elements that carry none.
        const bool carried =
            dims == 1 ? (codec::rawElementSize1D(e) || e == vt::String || e == vt::Variant || e == vt::Object)
                      : e != vt::String;
        const int64_t width = e == vt::String || e == vt::Variant || e == vt::Object ? 1
                              : dims == 1                                            ? codec::rawElementSize1D(e)
                                                                                     : codec::descriptorElementSize(e);
        if (!carried)
            spendByteless(r, n);
        else
            r.need(n * width);

        pw::Array a = pw::Array::sized(e, std::move(bounds));
        if (!carried) return Variant(std::move(a));
        return codec::readElements(*this, r, std::move(a), depth);
    }

    QString resolveAlias(const QString& name) const
    {
        const qsizetype dot = name.indexOf(u'.');
        if (dot < 0) return name;
        const QString library = name.left(dot);
        for (const LibInfo& info : bag.s_.libInfos)
            if (info.name.compare(library, Qt::CaseInsensitive) == 0) return info.alias + name.mid(dot);
        return name;
    }

    // The class a stored name makes, looked up by the name's bytes; a walk
    // only passes over the name (nullptr).
    const modSerializeFuncs::ClassByName* readClassName(ByteReader& r)
    {
        const std::string_view key = readTextBytes(r);
        if (walkOnly) return nullptr;
        for (const auto& [name, found] : list.recentClasses)
            if (found && sameBytes(name, key)) return found;
        auto known = list.classes.find(key);
        if (known == list.classes.end()) {
            const QString name = resolveAlias(decodeText(key));
            modSerializeFuncs::ClassByName found = modSerializeFuncs::FindClassByName(name, allow);
            // Not kept: a library not registered yet may be by the next record.
            if (!found.lib && allow && allow->allowsClass(name)) return nullptr;
            known = list.classes.emplace(std::string(key), std::move(found)).first;
        }
        // The map's nodes stay where they are, and so do the names they key.
        list.recentClasses[list.nextRecentClass++ % list.recentClasses.size()] = {known->first, &known->second};
        return &known->second;
    }

    pw::Ref<pw::Object> readObject(ByteReader& r, int depth)
    {
        if (depth > codec::kMaxDepth) r.fail();
        const uint8_t t = r.u8();
        if (t == kNullRecord || t == kOpaqueRecord) return {};
        if (t & kBackReference) {
            const uint8_t kind = t & ~kBackReference;
            if (kind != kNamedRecord && kind != kStreamRecord && kind != kStreamInitRecord && kind != kBagRecord)
                r.fail();
            const int16_t at = r.i16();
            if (at < 0 || size_t(at) >= list.items.size()) r.fail();
            return list.items[size_t(at)];
        }

        pw::Ref<pw::Object> o;
        std::optional<StandardClass> standard;
        if (t == kNamedRecord) {
            const modSerializeFuncs::ClassByName* found = readClassName(r);
            if (found) o = modSerializeFuncs::CreateObjectOf(*found);
        } else if (t == kStreamRecord || t == kStreamInitRecord || t == kBagRecord) {
            const QUuid id = codec::readClassId(r);
            if (!walkOnly && allow && allow->allowsClassId(id)) standard = StandardObjects::find(id);
            if (standard && t != kStreamRecord && standard->create) o = standard->create();
        } else {
            r.fail();  // no writer makes another record type
        }
        // Back-references name positions in 16 bits: an object past them is
        // never asked for again, so the list does not hold it.
        const size_t position = list.recordsRead++;
        const bool referable = position <= size_t(INT16_MAX);
        if (referable) list.items.push_back(o);

        const int64_t end = unitBase + int64_t(r.i32());
        if (end < r.pos() || end > r.end()) r.fail();

        if (t == kStreamRecord) {
            auto payload = pw::makeRef<pw::SystemStream>(r.take(end - r.pos()));
            if (standard && standard->load) o = standard->load(*payload);
            if (referable) list.items[position] = o;
            return o;
        }
        if (t == kStreamInitRecord) {
            auto payload = pw::makeRef<pw::SystemStream>(r.take(end - r.pos()));
            if (!o) return {};
            auto init = pw::cachedRefCast<IPersistStreamInit>(o);
            if (!init) pw::raise(pw::err::kTypeMismatch, source());
            init->Load(*payload);
            return o;
        }

        const int32_t length = readCount(r);
        if (length < 0 || length > end - r.pos()) r.fail();
        if (r.pos() + length != end) r.fail();
        // The child reads its contents in place: a unit of its own.
        pw::Ref<PropBag2> child = makeChild(depth);
        PropBag2& into = *child;
        auto readChild = [&](bool walk) {
            if (into.decode(r.window(), r.pos(), end, allow, walk) != end) r.fail();
            r.seek(end);
        };
        if (!o) {
            // Walk the skipped payload so that the records inside it keep
            // their positions and later back-references still match.
            readChild(true);
            return {};
        }
        // A standard object loads through this bag, which lends it the
        // child; a named one is handed the child. Either holds it from here
        // on and o holds the object: a page reads thousands of records, and
        // each count taken and dropped on the way costs.
        if (t == kBagRecord) {
            auto lent = bag.lendChild(std::move(child));
            readChild(false);
            auto* persist = pw::cachedCast<IPersistPropertyBag>(o.get());
            if (!persist) pw::raise(pw::err::kTypeMismatch, source());
            persist->Load(bag, &bag);
            return o;
        }
        pw::Ref<pw::IProperties> handed(std::move(child));
        readChild(false);
        try {
            if (auto* p = pw::cachedCast<pw::IStreamPersistence>(o.get()))
                p->ReadProperties(handed);
            else if (auto* p2 = pw::cachedCast<pw::IStreamPersistence2>(o.get()))
                p2->ReadProperties(handed, bag.s_.extraArg);
        } catch (const pw::Error&) {
            // Its unit is read through already, so the enclosing record can
            // go on without it.
            if (depth == 0 || !dynamic_cast<pw::IStandaloneRecord*>(o.get())) throw;
            if (referable) list.items[position] = nullptr;
            return {};
        }
        return o;
    }
};

// ---------------------------------------------------------------- contents

QByteArray PropBag2::encode()
{
    ByteWriter w;
    encodeInto(w);
    return w.bytes();
}

codec::WrittenBytes PropBag2::contentsWritten()
{
    ByteWriter w;
    encodeInto(w);
    return w.take();
}

void PropBag2::encodeInto(ByteWriter& w)
{
    if (s_.withHeader || !s_.objectList) s_.objectList = std::make_shared<ObjectList>();
    codec::OnExit dropList([this] { s_.objectList.reset(); });
    Codec c{*this, *s_.objectList, nullptr, false, w.size()};
    if (s_.withHeader) {
        w.u8(0x51);
        w.u8(0x6F);
        w.u8(0x01);
        w.u8(s_.storePropName ? 1 : 0);
        w.u8(s_.inUnicode ? 1 : 0);
    }
    writeCount(w, Count());
    for (const BagEntry& e : s_.entries.items()) {
        if (s_.storePropName) c.writeText(w, e.name);
        c.writeTypeField(w, e.typeCode);
        codec::writeValue(c, w, e.typeCode, e.value, s_.depth);
    }
}

qsizetype PropBag2::decode(const QByteArray& bytes, qsizetype begin, qsizetype end, const SerialAllowList* allow)
{
    codec::ByteWindow window(bytes);
    return decode(window, begin, end, allow);
}

void PropBag2::readContents(codec::ByteWindow& window, const SerialAllowList* allow)
{
    decode(window, 0, window.size(), allowFor(allow));
}

qsizetype PropBag2::decode(codec::ByteWindow& window, qsizetype begin, qsizetype end, const SerialAllowList* allow,
                           bool walkOnly)
{
    Clear();
    ByteReader r(window, begin, end, source());
    if (s_.withHeader) {
        // Contents without the two header letters make an empty bag.
        if (r.remaining() < 1 || r.u8() != 0x51) return r.pos();
        if (r.remaining() < 1 || r.u8() != 0x6F) return r.pos();
        r.u8();
        s_.storePropName = r.u8() == 1;
        s_.inUnicode = r.u8() == 1;
    }
    if (s_.withHeader || !s_.objectList) s_.objectList = std::make_shared<ObjectList>();
    codec::OnExit dropList([this] { s_.objectList.reset(); });
    Codec c{*this, *s_.objectList, allow, walkOnly, begin};
    std::vector<BagEntry> entries;
    c.readEntries(r, entries, s_.depth);
    s_.entries.assign(std::move(entries));
    return r.pos();
}

// ---------------------------------------------------------------- argument lists and single values

Variant PropBag2::fWriteToByteArray(const Variant& v)
{
    s_.objectList = std::make_shared<ObjectList>();
    codec::OnExit dropList([this] { s_.objectList.reset(); });
    Codec c{*this, *s_.objectList};
    ByteWriter w;
    const uint16_t code = modSerializeFuncs::TypeCodeOf(v);
    c.writeTypeField(w, code);
    codec::writeValue(c, w, code, v, s_.depth);
    return Variant::fromBytes(w.bytes());
}

Variant PropBag2::fReadFromByteArray(const Variant& bData, const SerialAllowList* allow)
{
    if (modFuncsForStorage::IsArrayEmpty(bData)) return {};
    const QByteArray bytes = bData.toBytes();
    s_.objectList = std::make_shared<ObjectList>();
    codec::OnExit dropList([this] { s_.objectList.reset(); });
    Codec c{*this, *s_.objectList, allowFor(allow)};
    ByteReader r(bytes, 0, bytes.size(), source());
    const uint16_t code = c.readTypeField(r);
    return codec::readValue(c, r, code, s_.depth);
}

Variant PropBag2::fArgsToBinary()
{
    if (Count() > INT16_MAX) pw::raise(pw::err::kOverflow, source());
    ByteWriter body;
    for (const BagEntry& e : s_.entries.items()) body.raw(fWriteToByteArray(e.value).toBytes());
    const qsizetype total = body.size() + 4;
    if (total > INT16_MAX) pw::raise(pw::err::kOverflow, source());
    ByteWriter w;
    w.i16(int16_t(total));
    w.i16(int16_t(Count()));
    w.raw(body.bytes());
    return Variant::fromBytes(w.bytes());
}

int32_t PropBag2::fArgsReadFromBinary(const Variant& bData, const SerialAllowList* allow)
{
    Clear();
    if (modFuncsForStorage::IsArrayEmpty(bData)) return 0;
    const QByteArray bytes = bData.toBytes();
    ByteReader head(bytes, 0, bytes.size(), source());
    const int16_t length = head.i16();
    const int16_t count = head.i16();
    if (length < 4 || length > bytes.size() || count < 0) head.fail();
    ByteReader r(bytes, 4, length, source());
    if (count > r.remaining()) r.fail();

    codec::OnExit dropList([this] { s_.objectList.reset(); });
    std::vector<BagEntry> entries;
    entries.reserve(size_t(count));
    int64_t budget = codec::kBytelessBudget;
    for (int16_t i = 0; i < count; ++i) {
        // Each argument was written as a unit of its own: its own object
        // list, end offsets counted from its first byte.
        s_.objectList = std::make_shared<ObjectList>();
        s_.objectList->bytelessBudget = budget;
        Codec c{*this, *s_.objectList, allowFor(allow), false, r.pos()};
        BagEntry e;
        e.typeCode = c.readTypeField(r);
        e.value = codec::readValue(c, r, e.typeCode, s_.depth);
        budget = s_.objectList->bytelessBudget;
        entries.push_back(std::move(e));
    }
    s_.entries.assign(std::move(entries));
    return length;
}

// ---------------------------------------------------------------- entries

void PropBag2::RegisterLibInfo(const QString& sName, const QString& sAliasName)
{
    s_.libInfos.push_back({sName, sAliasName});
}

Variant PropBag2::ReadProperty(const Variant& Index, const Variant& DefaultValue)
{
    if (const BagEntry* e = s_.entries.find(Index)) return e->value;
    return DefaultValue.isMissing() ? Variant() : DefaultValue;
}

Variant PropBag2::ReadProperty(const QString& Name, const Variant& vDefault)
{
    Variant unused;
    const Variant* found = FindProperty(Name, unused);
    return found ? *found : vDefault;
}

const Variant* PropBag2::FindProperty(const QString& Name, Variant&)
{
    const int32_t at = s_.entries.indexOfName(Name);
    return at < 0 ? nullptr : &s_.entries.items()[size_t(at)].value;
}

bool PropBag2::WriteProperty(const QString& Name, Variant& Value)
{
    QUuid id;
    if (Value.isObject() && recordTypeOf(Value.toObject(), id) == kOpaqueRecord) refuse();
    checkValue(Value, s_.depth);
    s_.entries.append(Name, Value, modSerializeFuncs::TypeCodeOf(Value));
    return true;
}

// ---------------------------------------------------------------- object protocol

QString PropBag2::ToString() { return libraryText(u"PropBag2"); }

void PropBag2::Init(bool bStorePropName, bool bInUnicode)
{
    s_.storePropName = bStorePropName;
    s_.inUnicode = bInUnicode;
    s_.withHeader = true;
}

void PropBag2::fInitChild(bool bHeader, bool bStorePropName, bool bInUnicode, std::shared_ptr<ObjectList> oObjectList,
                          const Variant& vExtraArg)
{
    s_.withHeader = bHeader;
    s_.storePropName = bStorePropName;
    s_.inUnicode = bInUnicode;
    s_.objectList = std::move(oObjectList);
    s_.extraArg = vExtraArg;
}

const pw::MemberTable* PropBag2::memberTable() const
{
    using pw::bind::member;
    using B = PropBag2;
    static const pw::MemberTable& table = pw::permanentTable([] {
        pw::MemberTable t;
        t.method("RegisterLibInfo", member(&B::RegisterLibInfo))
            .get("StorePropName", member(&B::StorePropName))
            .get("InUnicode", member(&B::InUnicode));
        addEntryRows(t);
        t.method("fArgsToBinary", member(&B::fArgsToBinary))
            .method("fArgsReadFromBinary",
                    [](pw::Object& self, pw::Args& args) {
                        return Variant(dynamic_cast<B&>(self).fArgsReadFromBinary(args.empty() ? Variant() : args[0]));
                    })
            .method("fWriteToByteArray", member(&B::fWriteToByteArray))
            .method("fReadFromByteArray", [](pw::Object& self, pw::Args& args) {
                return dynamic_cast<B&>(self).fReadFromByteArray(args.empty() ? Variant() : args[0]);
            });
        addPropertyRows(t);
        return t;
    }());
    return &table;
}

}  // namespace keelbase
