#pragma once
// Class-library descriptors, class metadata, usability, asynchronous life and
// delegates.

#include "interfaces/ObjectProtocol.h"
#include "platform/Api.h"

namespace pw {

class PW_PLATFORM_API ILib : public virtual Object {
public:
    static constexpr const char* kIID = "{F89317D4-3B2B-4907-9F94-3DD42E51B208}";
    virtual void Abount() = 0;
    virtual QString Name() = 0;
    virtual Ref<Object> NewInstance(const QString& sClassName) = 0;
    virtual Ref<Object> Convert(Variant& oToConvert, const QString& sClassName) = 0;
    virtual Ref<Object> NullInstance(const QString& sClassName) = 0;
    virtual Ref<Object> Host() = 0;
    virtual Ref<Object> Classes() = 0;
};

class PW_PLATFORM_API ILibs : public virtual Object {
public:
    static constexpr const char* kIID = "{B070DC54-E9D0-42F8-A5E5-A3C7E599B285}";
    virtual bool Add(const Ref<ILib>& o) = 0;
    virtual Ref<ILib> Item(const Variant& Index) = 0;
    virtual void Remove(const Variant& Index) = 0;
    virtual void RemoveAll() = 0;
    virtual void RemoveAt(int32_t Index) = 0;
    virtual int32_t Count() = 0;
    virtual int32_t IndexOf(const Variant& Index) = 0;
};

class PW_PLATFORM_API IClass : public virtual Object {
public:
    static constexpr const char* kIID = "{D53C455D-35F8-4D59-B8F6-0529EB17F3B5}";
    virtual QString Name() = 0;
    virtual Ref<ILib> Parent() = 0;
    virtual Ref<Object> Host() = 0;
    virtual Ref<Object> NewInstance() = 0;
    virtual Ref<Object> NewInstances() = 0;
    virtual Ref<Object> NullInstance() = 0;
    virtual Ref<Object> NullInstances() = 0;
    virtual bool WithInstanceMember() = 0;
    virtual bool IsTypeOf(Variant& o) = 0;
    virtual Ref<Object> Convert(Variant& o) = 0;
    virtual QString ToString() = 0;
};

// A data library's class descriptors, answered by its ILib.Classes.
class PW_PLATFORM_API IClasses : public virtual Object {
public:
    static constexpr const char* kIID = "{5E0C2B7A-91D4-4F0B-A6C3-2F8E7D1B4C60}";
    // The class of that name, or Nothing.
    virtual Ref<IClass> Item(const QString& className) = 0;
};

class PW_PLATFORM_API IUsable : public virtual Object {
public:
    static constexpr const char* kIID = "{7923C739-E20E-41A7-AAFF-881ED7A88C71}";
    // oErrInfos is optional (the missing marker); when given, the implementer
    // replaces it with a new, empty ErrInfos.
    virtual bool Usable(Variant& oErrInfos) = 0;
    virtual bool IsNull() = 0;
    virtual bool IsError(Variant& oErrInfos) = 0;
};

class PW_PLATFORM_API IObjectInMemory : public virtual Object {
public:
    static constexpr const char* kIID = "{4017AF34-C719-478E-BDC6-84D5CCBEC405}";
    virtual int32_t Index() = 0;
    virtual void LetIndex(int32_t value) = 0;
    virtual Ref<Object> Host() = 0;
};

// A callable delegate. Its one member, published as "Invoke", is the call
// operator here (C++ reserves a class's own name for its constructors).
class PW_PLATFORM_API Invoke : public virtual Object {
public:
    static constexpr const char* kIID = "{A523AFFE-7EA4-42C5-848B-16398A4DB760}";
    // args: an array of tagged values, by reference.
    virtual Variant operator()(Variant& args) = 0;
};

}  // namespace pw
