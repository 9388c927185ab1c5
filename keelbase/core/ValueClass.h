#pragma once
// The value-class protocol: every value class and keyed list of the library
// keeps its whole state in one record and gets from this template its text
// form, hash, equality (identity), Clone, Rebirth and the persistence of a
// fixed list of named fields.
//
//   class ErrInfo : public ValueClass<ErrInfo, ErrInfoRecord> { ... };
//
// The derived class provides
//   static constexpr const char16_t* kClassName = u"ErrInfo";
//   static const std::vector<Field<Record>>& fields();
// and builds its member table with withProtocol(...) from ValueClassTable.h,
// which adds the protocol's rows after the class's own.

#include "interfaces/Persistence.h"
#include "keelbase/core/ObjectDefaults.h"
#include "keelbase/core/UpperLayers.h"
#include "platform/Dispatch.h"

#include <functional>
#include <vector>

namespace keelbase {

// One persisted field of a record: its property name and how it converts.
template <class R>
struct Field {
    QString name;
    std::function<pw::Variant(const R&)> get;
    std::function<void(R&, const pw::Variant&)> set;
    // Written only when writeIf answers true, read only when readIf answers
    // true on the record as read so far; empty means always.
    std::function<bool(const R&)> writeIf;
    std::function<bool(const R&)> readIf;
};

// The stream serializer's first-format pair with this library's objects as
// the root. Reading fills self in place and creates nested objects only of
// this library's own value classes.
inline pw::Variant serializeToStream(const pw::Ref<pw::Object>& self, const pw::Variant& sFile,
                                     const pw::Variant& bToStream)
{
    PW_ASSERT(upperLayers().serializeToStream, "the serializer registers its entries as the library loads");
    return upperLayers().serializeToStream(self, sFile, bToStream);
}
inline void deserializeFromStream(const pw::Ref<pw::Object>& self, const pw::Variant& vFrom)
{
    PW_ASSERT(upperLayers().deserializeFromStream, "the serializer registers its entries as the library loads");
    upperLayers().deserializeFromStream(self, vFrom);
}
// The XML serializer's text of the object, and the reading of such a text
// into it (nested objects only of this library's value classes).
inline QString serializeToXml(const pw::Ref<pw::Object>& self)
{
    PW_ASSERT(upperLayers().serializeToXml, "the serializer registers its entries as the library loads");
    return upperLayers().serializeToXml(self);
}
inline void deserializeFromXml(const pw::Ref<pw::Object>& self, const QString& sXML)
{
    PW_ASSERT(upperLayers().deserializeFromXml, "the serializer registers its entries as the library loads");
    upperLayers().deserializeFromXml(self, sXML);
}

namespace detail {
template <class M>
M fromVariant(const pw::Variant& v)
{
    if constexpr (std::is_same_v<M, pw::Variant>)
        return v;
    else if constexpr (std::is_same_v<M, QString>)
        return v.toString();
    else if constexpr (std::is_same_v<M, int32_t>)
        return v.toLong();
    else if constexpr (std::is_same_v<M, bool>)
        return v.toBool();
    else if constexpr (std::is_same_v<M, double>)
        return v.toDouble();
    else {
        using T = typename M::element_type;  // Ref<T>: another class fails the read
        pw::Ref<pw::Object> obj = v.toObject();
        M cast = pw::refCast<T>(obj);
        if (obj && !cast) pw::raise(pw::err::kTypeMismatch);
        return cast;
    }
}
}  // namespace detail

// A field stored in a record member of a plain kind (QString, int32_t, bool,
// double, Variant or Ref<T>).
template <class R, class M>
Field<R> field(QString name, M R::*member)
{
    return Field<R>{std::move(name),
                    [member](const R& r) { return pw::Variant(r.*member); },
                    [member](R& r, const pw::Variant& v) { r.*member = detail::fromVariant<M>(v); },
                    {},
                    {}};
}

template <class Derived, class Record>
class ValueClass : public virtual pw::IObject,
                   public virtual pw::ICloneable,
                   public virtual pw::IStreamPersistence,
                   public virtual pw::IStreamSerializable,
                   public virtual pw::IXMLPersistence,
                   public virtual pw::IXmlSerializable {
public:
    // "Keelbase." and the class name.
    QString ToString() override { return libraryText(Derived::kClassName); }
    int32_t GetHashCode() const { return identityHash(this); }
    // Reference identity: true when Value holds this very object.
    bool Equals(pw::Variant& Value) override { return identityEquals(this, Value); }
    // Takes over r's record; Nothing leaves this object unchanged.
    void Rebirth(const pw::Ref<Derived>& r)
    {
        if (r) record_ = static_cast<const ValueClass&>(*r).record_;
    }
    // A new object with a copy of the record. Objects held in the record
    // are shared with the copy.
    pw::Ref<pw::Object> Clone() override { return cloned(); }
    pw::Ref<Derived> cloned() const
    {
        pw::Ref<Derived> copy = pw::makeRef<Derived>();
        static_cast<ValueClass&>(*copy).record_ = record_;
        return copy;
    }

    // The first-format bytes of this object (a QoMemoryStream over them when
    // bToStream is true), also written to sFile when one is given; Empty
    // when writing fails.
    pw::Variant SerializeToStream(const pw::Variant& sFile = pw::Variant::missing(),
                                  const pw::Variant& bToStream = pw::Variant::missing())
    {
        return serializeToStream(self(), sFile, bToStream);
    }
    // Fills this object from a Byte array or a stream written by
    // SerializeToStream; unreadable input leaves it unchanged.
    void DeserializeFromStream(const pw::Variant& vFrom) { deserializeFromStream(self(), vFrom); }
    // The object as the XML serializer's text, and read from such a text
    // (errors of the reading pass to the caller).
    QString Serialize() override { return serializeToXml(self()); }
    void Deserialize(const QString& sXML) override { deserializeFromXml(self(), sXML); }

    pw::Variant Serialize(bool bToStream) override
    {
        return SerializeToStream(pw::Variant::missing(), pw::Variant(bToStream));
    }
    void Deserialize(const pw::Variant& vFrom) override { DeserializeFromStream(vFrom); }

    // The class's own rows followed by the protocol's (ValueClassTable.h,
    // included by the class's .cpp that builds its table).
    static pw::MemberTable withProtocol(pw::MemberTable& own);

    int32_t GetHashcode() override { return GetHashCode(); }
    QString ClassName() override { return ToString(); }
    QString Classname() override { return ToString(); }

    // Each field is read under its own guard: a missing or unreadable one
    // stays at its empty value and reading goes on.
    // Without a bag every field is missing.
    void ReadProperties(pw::Ref<pw::IProperties>& op) override
    {
        record_ = Record{};
        if (op) readFields(*op);
    }
    void WriteProperties(pw::Ref<pw::IProperties>& op) override
    {
        if (op) writeFields(*op);
    }
    // IXMLPersistence: the same reader and writer.
    void ReadProperties(pw::IProperties& op) override
    {
        record_ = Record{};
        readFields(op);
    }
    void WriteProperties(pw::IProperties& op) override { writeFields(op); }

protected:
    void readFields(pw::IProperties& op)
    {
        for (const Field<Record>& f : Derived::fields()) {
            if (f.readIf && !f.readIf(record_)) continue;
            try {
                pw::Variant v = op.ReadProperty(f.name);
                if (!v.isMissing()) f.set(record_, v);
            } catch (const pw::Error&) {
            }
        }
    }
    void writeFields(pw::IProperties& op)
    {
        for (const Field<Record>& f : Derived::fields()) {
            if (f.writeIf && !f.writeIf(record_)) continue;
            try {
                pw::Variant v = f.get(record_);
                op.WriteProperty(f.name, v);
            } catch (const pw::Error&) {
            }
        }
    }

    Record record_;

private:
    pw::Ref<pw::Object> self() { return pw::Ref<pw::Object>(static_cast<pw::IObject*>(this)); }
};

}  // namespace keelbase
