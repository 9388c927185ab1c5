/*
 * Stores named values in a binary format and reads them back, objects included. WriteProperty
 * checks a value before appending it, encode writes the entries through a Codec, and decode reads
 * them through another, which needs an allow-list to create standard classes by id. Objects that
 * save as properties write into a child bag, lent to this bag for the duration of the call, and
 * the child's encoded contents are nested as a Byte array. With a side bag set, objects go there
 * once and the entries hold text keys to them.
 */
#include "keelbase/serial/PropBag.h"

#include "keelbase/core/ObjectDefaults.h"
#include "keelbase/serial/ValueCodec.h"
#include "keelbase/serial/modSerializeFuncs.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

#include <cxxabi.h>

#include <cstdlib>
#include <string>
#include <typeinfo>

namespace keelbase {

using codec::ByteReader;
using codec::ByteWriter;
using pw::Variant;
namespace vt = pw::vt;

namespace {

const pw::ClassRegistration propBagClass{"Keelbase", "PropBag",
                                         [] { return pw::Ref<pw::Object>(pw::makeRef<PropBag>()); }};

// Every read names it: a view of the literal, with no copy to make.
QString source()
{
    return QString::fromRawData(reinterpret_cast<const QChar*>(PropBag::kSource),
                                qsizetype(std::char_traits<char16_t>::length(PropBag::kSource)));
}

[[noreturn]] void refuse() { pw::raise(pw::err::kInvalidCall, source()); }

QString typeNameOf(const pw::Object& o)
{
    // Demangles the dynamic type and keeps what follows the last colon: keelbase::PropBag gives
    // PropBag. Without a colon lastIndexOf returns -1, so mid(0) keeps the whole name. The
    // demangled buffer comes from malloc and is copied into the QString before it is freed.
    const char* raw = typeid(o).name();
    int status = 0;
    char* readable = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && readable ? readable : raw);
    std::free(readable);
    return name.mid(name.lastIndexOf(u':') + 1);
}

// Must accept the same kinds as writeObject, so that WriteProperty refuses an object at once
// rather than encode failing on it later. IPersistStream alone is not enough: the class must also
// have a stream class id among the standard objects.
bool persistable(const pw::Ref<pw::Object>& o)
{
    return pw::refCast<IPersistPropertyBag>(o) || pw::refCast<pw::IStreamPersistence>(o) ||
           pw::refCast<IPersistStreamInit>(o) ||
           (pw::refCast<pw::IPersistStream>(o) && !StandardObjects::streamClassOf(*o).isNull());
}

void checkArrayShape(const pw::Array& a)
{
    const uint16_t e = a.elementType();
    // Records are tested first because they have an error of their own; the other unsuitable types
    // share the general one.
    if (e == vt::Record) codec::raiseRecord(source());
    if (e == vt::Unknown || !codec::readableElementType(e) || codec::descriptorElementSize(e) == 0) refuse();
    if (a.dims() > codec::kMaxDimensions) refuse();
}

void checkValue(const Variant& v, int depth)
{
    if (depth > codec::kMaxDepth) codec::raiseTooDeep(source());
    const uint16_t code = modSerializeFuncs::TypeCodeOf(v);
    if (code == vt::Record) codec::raiseRecord(source());
    if (code == vt::Date && !codec::validDate(v.toDate().days)) refuse();
    if (code == vt::Variant) refuse();
    if (!v.isArray()) return;
    checkArrayShape(v.array());
    // Elements of a Variant array may be arrays again, so they are checked in turn, one level
    // deeper; the depth test at the top ends the descent.
    if (v.array().elementType() == vt::Variant)
        for (int64_t i = 0; i < v.array().size(); ++i) checkValue(v.array().at(i), depth + 1);
}

}  // namespace

// The state of one pass over a bag. It is handed to the codec functions and supplies what is
// particular to this format: the layout of texts, arrays and objects. allow stays null when
// writing.
struct PropBag::Codec {
    PropBag& bag;
    const SerialAllowList* allow = nullptr;

    pw::Ref<PropBag> makeChild(int depth)
    {
        auto child = pw::makeRef<PropBag>();
        // The child shares the side bag, so objects nested at different levels get their numbers
        // from one place. Its depth continues the parent's count: a child made at depth 0 checks
        // its own values from depth 1, so nesting bags does not restart the cap.
        child->s_.sideBag = bag.s_.sideBag;
        child->s_.allow = bag.s_.allow;
        child->s_.depth = depth + 1;
        return child;
    }

    // --- writing

    static void writeText(ByteWriter& w, QStringView text)
    {
        // The length counts bytes, not characters: "AB" is written as 4, then its two UTF-16
        // units.
        w.i32(int32_t(text.size() * 2));
        w.utf16(text);
    }

    // Texts in arrays end at their first NUL.
    static void writeElementText(ByteWriter& w, QStringView text)
    {
        const qsizetype nul = text.indexOf(QChar(0));
        writeText(w, nul < 0 ? text : text.left(nul));
    }

    static void writeTypeField(ByteWriter& w, uint16_t code) { w.i16(int16_t(code)); }

    void writeArray(ByteWriter& w, const pw::Array& a, int depth)
    {
        checkArrayShape(a);
        if (!a.isSized()) {
            // A dimension count of 0 stands for an array without storage and ends the record;
            // readArray turns it back into one.
            w.i16(0);
            return;
        }
        w.i16(int16_t(a.dims()));
        codec::writeDescriptor(w, a);
        codec::writeElements(*this, w, a, depth);
    }

    void writeChildContents(ByteWriter& w, const pw::Ref<PropBag>& child, int depth)
    {
        writeArray(w, pw::Array::fromBytes(child->encode()), depth);
    }

    void writeObject(ByteWriter& w, const pw::Ref<pw::Object>& o, int depth)
    {
        if (depth > codec::kMaxDepth) codec::raiseTooDeep(source());
        // An object record opens with a text that tells the reader what follows: "N" for null with
        // nothing after it, "O" for a class id and its data, otherwise a class name and a child
        // bag.
        if (!o) return writeText(w, QStringLiteral("N"));
        if (auto p = pw::refCast<pw::IStreamPersistence>(o)) {
            writeText(w, p->ClassName());
            pw::Ref<PropBag> child = makeChild(depth);
            // The guard has to live until the object has finished writing, because Write on this
            // bag reaches the child only that long.
            auto lent = bag.lendChild(child);
            pw::Ref<pw::IProperties> handed = child;
            p->WriteProperties(handed);
            // The contents are taken from handed after the call, not from child, since the object
            // was given that reference to work with.
            return writeChildContents(w, codec::bagLeftBehind<PropBag>(handed, source()), depth);
        }
        const QUuid streamId = pw::refCast<pw::IPersistStream>(o) ? StandardObjects::streamClassOf(*o) : QUuid();
        auto init = pw::refCast<IPersistStreamInit>(o);
        auto persist = pw::refCast<IPersistPropertyBag>(o);
        if (streamId.isNull() && !init && !persist)
            pw::raise(pw::err::kInvalidCall, source(),
                      QStringLiteral("The object class isn't persistable: ") + typeNameOf(*o));
        writeText(w, QStringLiteral("O"));
        // Stream saving is preferred to a property bag, and a registered stream class to
        // IPersistStreamInit. The stream's bytes follow the class id without a length, so a loader
        // must consume exactly what was saved.
        if (!streamId.isNull() || init) {
            auto stream = pw::makeRef<pw::SystemStream>();
            if (!streamId.isNull()) {
                codec::writeClassId(w, streamId);
                pw::refCast<pw::IPersistStream>(o)->Save(*stream);
            } else {
                codec::writeClassId(w, init->GetClassID());
                init->Save(*stream, false);
            }
            return w.raw(stream->bytes());
        }
        codec::writeClassId(w, persist->GetClassID());
        pw::Ref<PropBag> child = makeChild(depth);
        auto lent = bag.lendChild(child);
        // The object gets this bag, not the child: its calls to Write are passed on to the lent
        // child, whose contents are then written.
        persist->Save(bag, false, true);
        writeChildContents(w, child, depth);
    }

    // --- reading

    static QString readText(ByteReader& r)
    {
        const int32_t n = r.i32();
        return n <= 0 ? QString() : codec::utf16Text(r.skip(n), n);
    }

    static uint16_t readTypeField(ByteReader& r) { return uint16_t(r.i16()); }

    // The descriptor after the dimension count: the bounds, first dimension
    // first, and the number of elements, which the bytes present must hold.
    static std::vector<pw::ArrayBound> readShape(ByteReader& r, uint16_t e, int16_t dims, int64_t& n)
    {
        if (dims < 1 || dims > codec::kMaxDimensions || e == vt::Unknown || !codec::readableElementType(e)) r.fail();
        std::vector<pw::ArrayBound> bounds = codec::readDescriptor(r, e, dims);
        n = codec::elementCount(r, bounds);
        // The fewest bytes one element can take: texts and object records a
        // length, Variants a type code.
        const int64_t least = e == vt::String || e == vt::Object ? 4
                              : e == vt::Variant                 ? 2
                                                                 : codec::descriptorElementSize(e);
        // Checked before readArray allocates the array: 1000 texts need at least 4000 bytes still
        // to come, so a wrong count fails here and not in a huge allocation.
        r.need(n * least);
        return bounds;
    }

    Variant readArray(ByteReader& r, uint16_t e, int depth)
    {
        const int16_t dims = r.i16();
        // An unreadable element type with a count of 0 is not let through: it goes on to
        // readShape, which fails it.
        if (dims == 0 && codec::readableElementType(e) && e != vt::Unknown) return Variant(pw::Array(e));
        int64_t n = 0;
        std::vector<pw::ArrayBound> bounds = readShape(r, e, dims, n);

        return codec::readElements(*this, r, pw::Array::sized(e, std::move(bounds)), depth);
    }

    // Child contents are a Byte array value: the child reads them in place.
    void readChild(ByteReader& r, const pw::Ref<PropBag>& child)
    {
        int64_t n = 0;
        // A count of 0 leaves n at 0, and the child then decodes an empty range, which leaves it
        // empty.
        if (const int16_t dims = r.i16()) readShape(r, vt::Byte, dims, n);
        const qsizetype begin = r.pos();
        if (child) child->decode(r.bytes(), begin, begin + n, allow);
        // Goes to the end of the array whatever the child consumed, so the outer reader stays in
        // step even when the record is skipped.
        r.seek(begin + n);
    }

    // Loads from the rest of the contents: no length says where the
    // object's own stream data ends, so it moves the reader on by what the
    // loader took. The stream shares the contents rather than copying the
    // rest for every object.
    template <class Load>
    void loadFromRest(ByteReader& r, Load load)
    {
        auto stream = pw::makeRef<pw::SystemStream>(r.bytes(), r.pos(), r.end());
        load(*stream);
        // The stream starts at the reader's place and counts from 0: with the reader at 40 and 12
        // bytes taken by the loader, reading goes on at 52.
        r.seek(r.pos() + stream->pos());
    }

    pw::Ref<pw::Object> readObject(ByteReader& r, int depth)
    {
        if (depth > codec::kMaxDepth) r.fail();
        const QString name = readText(r);
        if (name == u"N") return {};
        pw::Ref<pw::Object> o;
        bool loaded = false;
        if (name == u"O") {
            const QUuid id = codec::readClassId(r);
            std::optional<StandardClass> standard;
            // Without an allow-list no class id is accepted, and the read fails below.
            if (allow && allow->allowsClassId(id)) standard = StandardObjects::find(id);
            // An unknown class leaves nothing to skip its data by.
            if (!standard || (!standard->load && !standard->create)) r.fail();
            // A class with load builds the object straight from the data; one with create gives an
            // empty object, which is filled through its own interface further down.
            if (standard->load) {
                loadFromRest(r, [&](pw::SystemStream& s) { o = standard->load(s); });
                loaded = true;
                // The reader has already moved past the data, so a loader that returns null gives
                // a null object and reading goes on.
                if (!o) return {};
            } else {
                o = standard->create();
                if (!o) r.fail();
            }
        } else {
            o = modSerializeFuncs::CreateObjectByName(name, allow);
            if (!o) {
                // A named record carries its properties as a Byte array: skip it.
                readChild(r, nullptr);
                return {};
            }
        }

        if (auto p = pw::refCast<pw::IStreamPersistence>(o)) {
            pw::Ref<PropBag> child = makeChild(depth);
            // The child is filled completely before it is lent, so the object finds its properties
            // there when it asks.
            readChild(r, child);
            auto lent = bag.lendChild(child);
            pw::Ref<pw::IProperties> handed = child;
            p->ReadProperties(handed);
        } else if (loaded) {
        } else if (pw::refCast<pw::IPersistStream>(o)) {
            r.fail();  // made by name, but only the registry knows how to load it
        } else if (auto init = pw::refCast<IPersistStreamInit>(o)) {
            loadFromRest(r, [&](pw::SystemStream& s) { init->Load(s); });
        } else if (auto persist = pw::refCast<IPersistPropertyBag>(o)) {
            pw::Ref<PropBag> child = makeChild(depth);
            readChild(r, child);
            auto lent = bag.lendChild(child);
            // This bag serves as both the property bag, whose reads reach the child, and the error
            // log, whose AddError raises the event.
            persist->Load(bag, &bag);
        }
        return o;
    }
};

// ---------------------------------------------------------------- contents

QByteArray PropBag::encode()
{
    Codec c{*this};
    ByteWriter w;
    // The layout is a four-byte mark, the entry count, then a type code, name and value for each
    // entry; an empty bag takes 8 bytes. The type code is worked out again from the value rather
    // than taken from the entry.
    w.raw(QByteArrayLiteral("EMPB"));
    w.i32(Count());
    for (const BagEntry& e : s_.entries.items()) {
        const uint16_t code = modSerializeFuncs::TypeCodeOf(e.value);
        c.writeTypeField(w, code);
        c.writeText(w, e.name);
        codec::writeValue(c, w, code, e.value, s_.depth);
    }
    return w.bytes();
}

qsizetype PropBag::decode(const QByteArray& bytes, qsizetype begin, qsizetype end, const SerialAllowList* allow)
{
    Clear();
    ByteReader r(bytes, begin, end, source());
    // Data without the mark is not an error: the bag stays cleared, and returning begin tells the
    // caller that nothing was consumed.
    if (r.remaining() < 4 || r.take(4) != QByteArrayLiteral("EMPB")) return begin;
    const int32_t n = r.i32();
    // Every entry takes at least its type code and name length.
    if (n < 0 || int64_t(n) * 6 > r.remaining()) r.fail();
    Codec c{*this, allow};
    // Entries gather here and enter the bag only when the last one has been read, so a failure
    // halfway leaves it empty, not half filled.
    std::vector<BagEntry> entries;
    // The count has just been held against the bytes left, at 6 per entry: 60 bytes allow at most
    // 10 entries, which bounds this reservation.
    entries.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        BagEntry e;
        e.typeCode = c.readTypeField(r);
        e.name = c.readText(r);
        e.value = codec::readValue(c, r, e.typeCode, s_.depth);
        entries.push_back(std::move(e));
    }
    s_.entries.assign(std::move(entries));
    return r.pos();
}

// ---------------------------------------------------------------- entries

Variant PropBag::ReadProperty(const Variant& Index, const Variant& DefaultValue)
{
    const BagEntry* e = s_.entries.find(Index);
    if (!e) return DefaultValue.isMissing() ? Variant() : DefaultValue;
    // With a side bag, a text starting with {Obj} is taken as a key into it; other values are
    // returned as stored.
    if (!s_.sideBag || !e->value.isString() || e->value.toString().left(5).compare(u"{Obj}", Qt::CaseInsensitive) != 0)
        return e->value;
    const Variant key = e->value;
    if (s_.sideBag->Contains(key)) return s_.sideBag->ReadProperty(key, DefaultValue);
    // A key the side bag lacks is not returned as text: the caller gets its default if that holds
    // an object, otherwise Variant(nullptr).
    return DefaultValue.isObject() ? DefaultValue : Variant(nullptr);
}

Variant PropBag::ReadProperty(const QString& Name, const Variant& vDefault)
{
    // An absent name gives vDefault back unchanged, even the missing marker, which the overload by
    // index would turn into an empty Variant.
    if (IndexOf(Variant(Name)) < 0) return vDefault;
    return ReadProperty(Variant(Name), vDefault);
}

int32_t PropBag::objectNumber(const pw::Ref<pw::Object>& o)
{
    if (!o) return 0;
    // Numbers start at 1 in order of first sight, and an object met again keeps its own: A, B, A
    // gives 1, 2, 1. Null is 0, so it never shares a number with an object.
    auto [at, added] = numbers_.try_emplace(o.get(), int32_t(numbered_.size()) + 1);
    if (added) numbered_.push_back(o);  // keeps the object, so its address is not reused
    return at->second;
}

bool PropBag::WriteProperty(const QString& Name, Variant& Value)
{
    if (Value.isObject() && !Value.isNothing() && !persistable(Value.toObject())) refuse();
    checkValue(Value, s_.depth);
    if (Value.isObject() && s_.sideBag) {
        const Variant key(QStringLiteral("{Obj}%1").arg(s_.sideBag->objectNumber(Value.toObject())));
        // An object written under several names is stored once: the first write puts it into the
        // side bag as {Obj}1, say, and later ones add just another entry with that key. Reading
        // them then leads back to the same entry.
        if (!s_.sideBag->Contains(key)) s_.sideBag->WriteProperty(key.toString(), Value);
        s_.entries.append(Name, key, modSerializeFuncs::TypeCodeOf(key));
    } else {
        // Appends without looking for the name, so writing it twice makes two entries, of which
        // look-ups by name find the first.
        s_.entries.append(Name, Value, modSerializeFuncs::TypeCodeOf(Value));
    }
    return true;
}

// ---------------------------------------------------------------- object protocol

QString PropBag::ToString() { return libraryText(u"PropBag"); }

const pw::MemberTable* PropBag::memberTable() const
{
    // Built at the first call and shared by all PropBag objects; the rows come from BagFace, entry
    // rows first.
    static const pw::MemberTable& table = pw::permanentTable([] {
        pw::MemberTable t;
        addEntryRows(t);
        addPropertyRows(t);
        return t;
    }());
    return &table;
}

}  // namespace keelbase
