#include "keelbase/serial/PropBag.h"

#include "keelbase/core/ObjectDefaults.h"
#include "keelbase/serial/ValueCodec.h"
#include "keelbase/serial/modSerializeFuncs.h"
#include "keelbase/storage/modFuncsForStorage.h"
#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace keelbase {

using codec::ByteReader;
using codec::ByteWriter;
using pw::Variant;
namespace vt = pw::vt;

namespace {

const pw::ClassRegistration propBagClass{"Keelbase", "PropBag",
                                         [] { return pw::Ref<pw::Object>(pw::makeRef<PropBag>()); }};

QString source() { return QString::fromUtf16(PropBag::kSource); }

[[noreturn]] void refuse() { pw::raise(pw::err::kInvalidCall, source()); }
[[noreturn]] void tooDeep() { pw::raise(codec::kTooDeep, source(), QStringLiteral("Out of stack space")); }
[[noreturn]] void refuseRecord()
{
    pw::raise(pw::kObjectErrorBase, source(), QStringLiteral("UDT is not persistable!"));
}

QString typeNameOf(const pw::Object& o)
{
    const char* raw = typeid(o).name();
    int status = 0;
    char* readable = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && readable ? readable : raw);
    std::free(readable);
    return name.mid(name.lastIndexOf(u':') + 1);
}

bool isArrayCode(uint16_t code) { return (code & 0xF000) == vt::Array; }

bool persistable(const pw::Ref<pw::Object>& o)
{
    return pw::refCast<IPersistPropertyBag>(o) || pw::refCast<pw::IStreamPersistence>(o) ||
           pw::refCast<IPersistStreamInit>(o) ||
           (pw::refCast<pw::IPersistStream>(o) && !StandardObjects::streamClassOf(*o).isNull());
}

void checkArrayShape(const pw::Array& a)
{
    const uint16_t e = a.elementType();
    if (e == vt::Record) refuseRecord();
    if (e == vt::Unknown || !codec::readableElementType(e) || codec::descriptorElementSize(e) == 0) refuse();
    if (a.dims() > codec::kMaxDimensions) refuse();
}

void checkValue(const Variant& v, int depth)
{
    if (depth > codec::kMaxDepth) tooDeep();
    const uint16_t code = modSerializeFuncs::TypeCodeOf(v);
    if (code == vt::Record) refuseRecord();
    if (code == vt::Date && !codec::validDate(v.toDate().days)) refuse();
    if (code == vt::Variant) refuse();
    if (!v.isArray()) return;
    checkArrayShape(v.array());
    if (v.array().elementType() == vt::Variant)
        for (int64_t i = 0; i < v.array().size(); ++i) checkValue(v.array().at(i), depth + 1);
}

void writeText(ByteWriter& w, const QString& text)
{
    w.i32(int32_t(text.size() * 2));
    w.raw(codec::utf16Bytes(text));
}

QString readText(ByteReader& r)
{
    const int32_t n = r.i32();
    return n <= 0 ? QString() : codec::utf16Text(r.take(n));
}

}  // namespace

struct PropBag::Codec {
    PropBag& bag;
    const SerialAllowList* allow = nullptr;

    pw::Ref<PropBag> makeChild(int depth)
    {
        auto child = pw::makeRef<PropBag>();
        child->s_.sideBag = bag.s_.sideBag;
        child->s_.allow = bag.s_.allow;
        child->s_.depth = depth + 1;
        return child;
    }

    // --- writing

    void writeValue(ByteWriter& w, uint16_t code, const Variant& v, int depth)
    {
        if (depth > codec::kMaxDepth) tooDeep();
        switch (code) {
            case vt::Empty:
            case vt::Null:
            case vt::Error: return;
            case vt::String: writeText(w, v.toString()); return;
            case vt::Object:
            case vt::Unknown: writeObject(w, v.toObject(), depth); return;
            case vt::Variant: refuse();
            case vt::Record: refuseRecord();
            default:
                if (codec::hasRawForm(code))
                    codec::writeRaw(w, code, v);
                else if (isArrayCode(code) && v.isArray())
                    writeArray(w, v.array(), depth);
        }
    }

    void writeArray(ByteWriter& w, const pw::Array& a, int depth)
    {
        checkArrayShape(a);
        if (!a.isSized()) {
            w.i16(0);
            return;
        }
        const uint16_t e = a.elementType();
        const int dims = a.dims();
        w.i16(int16_t(dims));
        w.i16(int16_t(codec::descriptorFeatures(e)));
        w.i32(codec::descriptorElementSize(e));
        w.i32(0);
        w.i32(0);
        for (int d = dims - 1; d >= 0; --d) {
            w.i32(a.bounds()[size_t(d)].count);
            w.i32(a.bounds()[size_t(d)].lower);
        }
        const int64_t n = a.size();
        switch (e) {
            case vt::Byte: w.raw(a.bytes()); break;
            case vt::String:
                for (int64_t i = 0; i < n; ++i) {
                    const QString text = a.at(i).toString();
                    writeText(w, text.left(text.indexOf(QChar(0)) < 0 ? text.size() : text.indexOf(QChar(0))));
                }
                break;
            case vt::Variant:
                for (int64_t i = 0; i < n; ++i) {
                    const Variant item = a.at(i);
                    const uint16_t code = modSerializeFuncs::TypeCodeOf(item);
                    w.i16(int16_t(code));
                    writeValue(w, code, item, depth + 1);
                }
                break;
            case vt::Object:
                for (int64_t i = 0; i < n; ++i) writeObject(w, a.at(i).toObject(), depth + 1);
                break;
            default:
                for (int64_t i = 0; i < n; ++i) codec::writeRawElement(w, e, a.at(i));
        }
    }

    void writeChildContents(ByteWriter& w, const pw::Ref<PropBag>& child, int depth)
    {
        writeArray(w, pw::Array::fromBytes(child->encode()), depth);
    }

    void writeObject(ByteWriter& w, const pw::Ref<pw::Object>& o, int depth)
    {
        if (depth > codec::kMaxDepth) tooDeep();
        if (!o) return writeText(w, QStringLiteral("N"));
        if (auto p = pw::refCast<pw::IStreamPersistence>(o)) {
            writeText(w, p->ClassName());
            pw::Ref<PropBag> child = makeChild(depth);
            bag.s_.childBag = child;
            codec::OnExit dropChild([this] { bag.s_.childBag = nullptr; });
            pw::Ref<pw::IProperties> handed = child;
            p->WriteProperties(handed);
            return writeChildContents(w, codec::bagLeftBehind<PropBag>(handed, source()), depth);
        }
        const QUuid streamId = pw::refCast<pw::IPersistStream>(o) ? StandardObjects::streamClassOf(*o) : QUuid();
        auto init = pw::refCast<IPersistStreamInit>(o);
        auto persist = pw::refCast<IPersistPropertyBag>(o);
        if (streamId.isNull() && !init && !persist)
            pw::raise(pw::err::kInvalidCall, source(),
                      QStringLiteral("The object class isn't persistable: ") + typeNameOf(*o));
        writeText(w, QStringLiteral("O"));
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
        bag.s_.childBag = child;
        codec::OnExit dropChild([this] { bag.s_.childBag = nullptr; });
        persist->Save(bag, false, true);
        writeChildContents(w, child, depth);
    }

    // --- reading

    Variant readValue(ByteReader& r, uint16_t code, int depth)
    {
        if (depth > codec::kMaxDepth) r.fail();
        switch (code) {
            case vt::Empty: return {};
            case vt::Null: return Variant::null();
            case vt::Error: return Variant::missing();
            case vt::String: return Variant(readText(r));
            case vt::Object:
            case vt::Unknown: {
                pw::Ref<pw::Object> o = readObject(r, depth);
                return o ? Variant(o) : Variant(nullptr);
            }
            case vt::Variant: r.fail();
            default:
                if (codec::hasRawForm(code)) return codec::readRaw(r, code);
                if (isArrayCode(code)) return readArray(r, code & 0x0FFF, depth);
                return {};
        }
    }

    // The descriptor after the dimension count: the bounds, first dimension
    // first, and the number of elements, which the bytes present must hold.
    static std::vector<pw::ArrayBound> readShape(ByteReader& r, uint16_t e, int16_t dims, int64_t& n)
    {
        if (dims < 1 || dims > codec::kMaxDimensions || e == vt::Unknown || !codec::readableElementType(e)) r.fail();
        r.i16();  // features
        const int32_t elementSize = r.i32();
        r.i32();  // lock count
        r.i32();  // data address
        if (elementSize != codec::descriptorElementSize(e)) r.fail();
        std::vector<pw::ArrayBound> bounds(static_cast<size_t>(dims));
        for (int d = dims - 1; d >= 0; --d) {
            bounds[size_t(d)].count = r.i32();
            bounds[size_t(d)].lower = r.i32();
        }
        n = 1;
        for (const pw::ArrayBound& b : bounds) {
            if (b.count < 0 || int64_t(b.lower) + b.count - 1 > INT32_MAX) r.fail();
            n *= b.count;
            if (n > INT32_MAX) r.fail();
        }
        // The fewest bytes one element can take: texts and object records a
        // length, Variants a type code.
        const int64_t least = e == vt::String || e == vt::Object ? 4 : e == vt::Variant ? 2 : elementSize;
        r.need(n * least);
        return bounds;
    }

    Variant readArray(ByteReader& r, uint16_t e, int depth)
    {
        const int16_t dims = r.i16();
        if (dims == 0 && codec::readableElementType(e) && e != vt::Unknown) return Variant(pw::Array(e));
        int64_t n = 0;
        std::vector<pw::ArrayBound> bounds = readShape(r, e, dims, n);

        pw::Array a = pw::Array::sized(e, std::move(bounds));
        if (e == vt::Byte && dims == 1) {
            a.setBytes(r.take(n));
            return Variant(std::move(a));
        }
        for (int64_t i = 0; i < n; ++i) {
            switch (e) {
                case vt::String: a.setAt(i, Variant(readText(r))); break;
                case vt::Variant: {
                    const uint16_t code = uint16_t(r.i16());
                    a.setAt(i, readValue(r, code, depth + 1));
                    break;
                }
                case vt::Object: {
                    pw::Ref<pw::Object> o = readObject(r, depth + 1);
                    a.setAt(i, o ? Variant(o) : Variant(nullptr));
                    break;
                }
                default: a.setAt(i, codec::readRawElement(r, e));
            }
        }
        return Variant(std::move(a));
    }

    // Child contents are a Byte array value: the child reads them in place.
    void readChild(ByteReader& r, const pw::Ref<PropBag>& child)
    {
        int64_t n = 0;
        if (const int16_t dims = r.i16()) readShape(r, vt::Byte, dims, n);
        const qsizetype begin = r.pos();
        if (child) child->decode(r.bytes(), begin, begin + n, allow);
        r.seek(begin + n);
    }

    // Loads from the rest of the contents: no length says where the
    // object's own stream data ends, so it moves the reader on by what the
    // loader took.
    template <class Load>
    void loadFromRest(ByteReader& r, Load load)
    {
        auto stream = pw::makeRef<pw::SystemStream>(r.bytes().mid(r.pos(), r.remaining()));
        load(*stream);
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
            if (allow && allow->allowsClassId(id)) standard = StandardObjects::find(id);
            // An unknown class leaves nothing to skip its data by.
            if (!standard || (!standard->load && !standard->create)) r.fail();
            if (standard->load) {
                loadFromRest(r, [&](pw::SystemStream& s) { o = standard->load(s); });
                loaded = true;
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
            readChild(r, child);
            bag.s_.childBag = child;
            codec::OnExit dropChild([this] { bag.s_.childBag = nullptr; });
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
            bag.s_.childBag = child;
            codec::OnExit dropChild([this] { bag.s_.childBag = nullptr; });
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
    w.raw(QByteArrayLiteral("EMPB"));
    w.i32(Count());
    for (const BagEntry& e : s_.entries.items) {
        const uint16_t code = modSerializeFuncs::TypeCodeOf(e.value);
        w.i16(int16_t(code));
        writeText(w, e.name);
        c.writeValue(w, code, e.value, s_.depth);
    }
    return w.bytes();
}

qsizetype PropBag::decode(const QByteArray& bytes, qsizetype begin, qsizetype end, const SerialAllowList* allow)
{
    Clear();
    ByteReader r(bytes, begin, end, source());
    if (r.remaining() < 4 || r.take(4) != QByteArrayLiteral("EMPB")) return begin;
    const int32_t n = r.i32();
    // Every entry takes at least its type code and name length.
    if (n < 0 || int64_t(n) * 6 > r.remaining()) r.fail();
    Codec c{*this, allow};
    std::vector<BagEntry> entries;
    entries.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        BagEntry e;
        e.typeCode = uint16_t(r.i16());
        e.name = readText(r);
        e.value = c.readValue(r, e.typeCode, s_.depth);
        entries.push_back(std::move(e));
    }
    s_.entries.items = std::move(entries);
    return r.pos();
}

Variant PropBag::Contents() { return Variant::fromBytes(encode()); }

void PropBag::ReadContents(Variant& bDataTo, int32_t lPosWriteIn)
{
    modSerializeFuncs::StreamIntoByteArray(ContentsStream(), bDataTo, lPosWriteIn);
}

void PropBag::LetContents(const Variant& Newval, const SerialAllowList* allow)
{
    if (Newval.type() != (vt::Array | vt::Byte))
        modSerializeFuncs::raiseArgumentError(source(), QStringLiteral("Contents(Let)只接受Byte型的数组"),
                                              QStringLiteral("Newval"));
    if (modFuncsForStorage::IsArrayEmpty(Newval)) return Clear();
    const QByteArray bytes = Newval.array().bytes();
    decode(bytes, 0, bytes.size(), allowFor(allow));
}

pw::Ref<pw::SystemStream> PropBag::ContentsStream() { return pw::makeRef<pw::SystemStream>(encode()); }

void PropBag::LetContentsStream(const pw::Ref<pw::SystemStream>& Newval, const SerialAllowList* allow)
{
    if (!Newval) return Clear();
    const qint64 start = Newval->pos();
    const QByteArray bytes = Newval->bytes();
    Newval->seek(decode(bytes, start, bytes.size(), allowFor(allow)));
}

// ---------------------------------------------------------------- entries

void PropBag::Remove(const Variant& Index) { s_.entries.remove(Index, source()); }

Variant PropBag::ReadProperty(const Variant& Index, const Variant& DefaultValue)
{
    const BagEntry* e = s_.entries.find(Index);
    if (!e) return DefaultValue.isMissing() ? Variant() : DefaultValue;
    if (!s_.sideBag || !e->value.isString() || e->value.toString().left(5).compare(u"{Obj}", Qt::CaseInsensitive) != 0)
        return e->value;
    const Variant key = e->value;
    if (s_.sideBag->Contains(key)) return s_.sideBag->ReadProperty(key, DefaultValue);
    return DefaultValue.isObject() ? DefaultValue : Variant(nullptr);
}

Variant PropBag::ReadProperty(const QString& Name, const Variant& vDefault)
{
    if (IndexOf(Variant(Name)) < 0) return vDefault;
    return ReadProperty(Variant(Name), vDefault);
}

int32_t PropBag::objectNumber(const pw::Ref<pw::Object>& o)
{
    if (!o) return 0;
    auto [at, added] = numbers_.try_emplace(o.get(), int32_t(numbered_.size()) + 1);
    if (added) numbered_.push_back(o);  // keeps the object, so its address is not reused
    return at->second;
}

bool PropBag::WriteProperty(const QString& Name, Variant& Value)
{
    if (Value.isObject() && !Value.isNothing() && !persistable(Value.toObject())) refuse();
    checkValue(Value, s_.depth);
    BagEntry e{Name, Value, 0};
    if (Value.isObject() && s_.sideBag) {
        const QString key = QStringLiteral("{Obj}%1").arg(s_.sideBag->objectNumber(Value.toObject()));
        if (!s_.sideBag->Contains(Variant(key))) s_.sideBag->WriteProperty(key, Value);
        e.value = Variant(key);
    }
    e.typeCode = modSerializeFuncs::TypeCodeOf(e.value);
    s_.entries.items.push_back(std::move(e));
    return true;
}

// ---------------------------------------------------------------- object protocol

QString PropBag::ToString() { return libraryText(u"PropBag"); }

const pw::MemberTable* PropBag::memberTable() const
{
    using pw::bind::member;
    using B = PropBag;
    // Late-bound reads pass no allow-list: they create no objects from data.
    static const pw::MemberTable table =
        pw::MemberTable()
            .method("Clear", member(&B::Clear))
            .method("Remove", member(&B::Remove))
            .method("RemoveAt", member(&B::RemoveAt))
            .get("Count", member(&B::Count))
            .method("IndexOf", member(&B::IndexOf))
            .method("Contains", member(&B::Contains))
            .get("Contents", member(&B::Contents))
            .let("Contents",
                 [](pw::Object& self, pw::Args& args) {
                     dynamic_cast<B&>(self).LetContents(args.empty() ? Variant() : args.back());
                     return Variant();
                 })
            .method("ReadContents", member(&B::ReadContents))
            .get("ContentsStream", member(&B::ContentsStream))
            .method("ReadProperty",
                    member(static_cast<Variant (B::*)(const Variant&, const Variant&)>(&B::ReadProperty)))
            .method("WriteProperty", member(static_cast<bool (B::*)(const QString&, Variant&)>(&B::WriteProperty)))
            .method("ToString", member(&B::ToString))
            .method("GetHashCode", member(&B::GetHashCode))
            .method("Equals", member(&B::Equals))
            .method("Clone", member(&B::Clone));
    return &table;
}
int32_t PropBag::GetHashCode() const { return identityHash(this); }
bool PropBag::Equals(Variant& Value) { return identityEquals(this, Value); }

void PropBag::Rebirth(const pw::Ref<PropBag>& r)
{
    if (r) s_ = r->s_;
}

pw::Ref<pw::Object> PropBag::Clone()
{
    auto copy = pw::makeRef<PropBag>();
    copy->s_ = s_;
    return copy;
}

void PropBag::Read(const QString& pszPropName, Variant& pVar, IErrorLog*)
{
    if (!s_.childBag) pw::raise(pw::err::kObjectNotSet, source());
    pVar = s_.childBag->ReadProperty(pszPropName, Variant::missing());
}

void PropBag::Write(const QString& pszPropName, Variant& pVar)
{
    if (!s_.childBag) pw::raise(pw::err::kObjectNotSet, source());
    s_.childBag->WriteProperty(pszPropName, pVar);
}

void PropBag::AddError(const QString& pszPropName, const ExcepInfo& pExcepInfo)
{
    events_.raise(QStringLiteral("AddError"),
                  pw::Args{Variant(pszPropName), Variant(pExcepInfo.scode), Variant(pExcepInfo.description)});
}

}  // namespace keelbase
