#pragma once
// Persistence: the property bag handed to objects, and the object-level
// entry points of the stream and XML serialisers.

#include "platform/Api.h"
#include "interfaces/ObjectProtocol.h"

namespace pw {

class PW_PLATFORM_API IProperties : public virtual Object {
public:
    static constexpr const char* kIID = "{8BA3EF08-00DF-45E8-92A2-0DE649A65B00}";
    // The stored value, or vDefault (missing when not given) when absent.
    virtual Variant ReadProperty(const QString& name, const Variant& vDefault) = 0;
    virtual bool WriteProperty(const QString& name, Variant& value) = 0;
    virtual int32_t Count() = 0;
    virtual bool Contains(const Variant& nameOrPosition) = 0;
    // The stored value of that name, or nullptr when absent: a reader's way
    // to look at a value without a copy. A bag that keeps its values as they
    // were read answers its own (valid while the bag is unchanged); any other
    // reads the value into holder.
    virtual const Variant* FindProperty(const QString& name, Variant& holder)
    {
        holder = ReadProperty(name, Variant::missing());
        return holder.isMissing() ? nullptr : &holder;
    }

    Variant ReadProperty(const QString& name) { return ReadProperty(name, Variant::missing()); }
    bool WriteProperty(const QString& name, Variant&& value) { return WriteProperty(name, value); }
};

// The bag is handed over by reference to the owning pointer: a writer may
// leave another bag there, and the serialiser goes on with that one.
class PW_PLATFORM_API IStreamPersistence : public virtual Object {
public:
    static constexpr const char* kIID = "{F9CA8FE1-9D2F-4B89-9625-789C8DDE0C50}";
    virtual QString ClassName() = 0;
    virtual void ReadProperties(Ref<IProperties>& op) = 0;
    virtual void WriteProperties(Ref<IProperties>& op) = 0;
};

class PW_PLATFORM_API IStreamPersistence2 : public virtual Object {
public:
    static constexpr const char* kIID = "{82A9349B-2F9F-4A49-B1EB-AF6098534D1F}";
    virtual void ReadProperties(Ref<IProperties>& op, Variant& vAnyArg) = 0;
    virtual void WriteProperties(Ref<IProperties>& op, Variant& vAnyArg) = 0;
    virtual QString ClassName() = 0;
};

// Marks a class whose record stands alone inside another object's: when its
// own read fails while it is read nested in another record, it reads as
// Nothing and the enclosing record goes on (its reader keeps its default).
// Read on its own, the failure stays an error.
class PW_PLATFORM_API IStandaloneRecord : public virtual Object {};

class PW_PLATFORM_API IXMLPersistence : public virtual Object {
public:
    static constexpr const char* kIID = "{91A19621-9C96-4632-9C75-20C672AB0604}";
    virtual QString Classname() = 0;
    virtual void ReadProperties(IProperties& op) = 0;
    virtual void WriteProperties(IProperties& op) = 0;
};

class PW_PLATFORM_API IStreamSerializable : public virtual Object {
public:
    static constexpr const char* kIID = "{EF772F9E-7288-4853-861A-E9D571683666}";
    virtual Variant Serialize(bool bToStream) = 0;
    virtual void Deserialize(const Variant& vFrom) = 0;
};

class PW_PLATFORM_API IXmlSerializable : public virtual Object {
public:
    static constexpr const char* kIID = "{AAAD9FB1-5DCC-4F54-A36A-408442859794}";
    virtual QString Serialize() = 0;
    virtual void Deserialize(const QString& sXML) = 0;
};

}  // namespace pw
